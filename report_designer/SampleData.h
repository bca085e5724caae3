#pragma once

#include "platform/report/Prepared.h"
#include "platform/report/Template.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qorvith {

// The names a template reads, by dataset, and how it reads them, so a preview can make up values for them.
struct SampleFields
{
    struct Source
    {
        QString name; // as the template spells it first
        QStringList fields;
        QSet<QString> numeric; // lower-case field names used in sums or arithmetic or with a number format
        QSet<QString> dates; // lower-case field names shown with a date format
    };
    // Datasets by lower-case name. Names without a dataset belong to the master band's dataset; without a
    // master band they are variables.
    QMap<QString, Source> datasets;
    Source variables;
    QString master; // lower-case name of the master band's dataset; empty when there is none

    static SampleFields of(const platform::report::Template &report);
};

// Rows the master dataset gets in a preview.
constexpr int sampleRows = 3;

// The value a field gets in row `row` of a preview: a number for numeric fields (1234.5, 2469, ...), today's
// date for date fields, else the field's name.
QVariant sampleValue(const SampleFields::Source &source, const QString &field, int row);

// The template laid out over made-up data (each dataset from an in-memory database, sampleRows rows for the
// master band, one row for the others). Raises AppError as preparing the report does.
platform::report::PreparedReport prepareSample(const platform::report::Template &report);

} // namespace qorvith
