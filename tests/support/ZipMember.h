#pragma once

#include <QByteArray>
#include <QString>

// One member of a zip file (e.g. "xl/worksheets/sheet1.xml" of a workbook), read with unzip; "<unreadable>" when
// it cannot be read.
QByteArray zipMember(const QString &zip, const QString &member);

// The first worksheet of a workbook with its shared strings after it, so its texts can be looked for.
QString worksheetXml(const QString &workbook);
