#pragma once

#include <QByteArray>
#include <QString>

// One member of a zip file (e.g. "xl/worksheets/sheet1.xml" of a workbook), read with unzip; "<unreadable>" when
// it cannot be read.
QByteArray zipMember(const QString &zip, const QString &member);
