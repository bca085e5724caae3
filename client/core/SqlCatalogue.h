#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// A statement of the catalogue with its values, ready for OpenSql / ExecSql.
struct SqlStatement
{
    QString Sql; // empty for a case the catalogue does not know
    QVariantList Params;
};

// The shared statements by case number. A and B are bound as parameters, never spliced into the text;
// today, the stamp and the operator's name come from the clock and AppState.
SqlStatement GetSql(int caseNo, const QVariant &A = QVariant(), const QVariant &B = QVariant());
