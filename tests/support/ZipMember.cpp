/*
 * Reads single members of a zip archive by running the external unzip program, and joins a
 * workbook's first worksheet with its shared strings so tests can search its text as one string.
 */
#include "ZipMember.h"

#include <QProcess>

QByteArray zipMember(const QString &zip, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "<unreadable>";
    return p.readAllStandardOutput();
}

QString worksheetXml(const QString &workbook)
{
    return QString::fromUtf8(zipMember(workbook, QStringLiteral("xl/worksheets/sheet1.xml")))
        + QString::fromUtf8(zipMember(workbook, QStringLiteral("xl/sharedStrings.xml")));
}
