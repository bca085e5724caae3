#pragma once

#include "platform/report/Prepared.h"
#include "platform/report/Template.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QVariant>

namespace platform {
class Dataset;
}

namespace platform::report::detail {

// What a preparation reads besides the template.
struct LayoutInputs
{
    QList<QPair<QString, Dataset *>> datasets;
    QList<QPair<QString, QVariant>> variables;
    QList<QPair<QString, QString>> memoTexts; // literal texts of named memos
    bool twoPass = false;
    QDateTime now;
};

PreparedReport layOut(const Template &report, const LayoutInputs &inputs);

} // namespace platform::report::detail
