#pragma once

#include "platform/report/Prepared.h"

#include <QStringList>

// The named texts of a prepared document, in page order: "MemoPrinted=打印时间：...".
inline QStringList printedTexts(const platform::report::PreparedReport &report)
{
    QStringList out;
    for (const auto &page : report.pages)
        for (const auto &op : page.ops)
            if (!op.name.isEmpty())
                out << op.name + QLatin1Char('=') + op.text.trimmed();
    return out;
}
