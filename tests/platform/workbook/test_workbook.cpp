/*
 * Checks platform::writeXlsx end to end. One test writes a sheet with Chinese captions, one number
 * format, numbers, a date, a date-time, booleans and empty cells, then searches the written
 * worksheet and styles parts for the escaped text, values and format codes. The other checks that
 * a second write replaces the first and leaves no ".part" file beside it. It also checks that each
 * path that cannot be written fails with a message.
 */
#include "ZipMember.h"

#include "platform/workbook/XlsxWriter.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class WorkbookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesCaptionsNumbersDatesAndTexts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book1.xlsx"));
        platform::XlsxSheet sheet;
        sheet.captions = QStringList {
            QStringLiteral("房号"), QStringLiteral("租金"), QStringLiteral("入住日期"), QStringLiteral("在用")};
        // Only the second column is given a format; the empty string leaves the first column
        // without one.
        sheet.formats = QStringList {QString(), QStringLiteral("#,##0.00")};
        sheet.rows = {
            {QStringLiteral("一号楼<101>&"), 1234.5, QDate(2010, 4, 5), true},
            {QStringLiteral("102"), qlonglong(800), QVariant(), false},
            {QVariant(), QVariant(), QDateTime(QDate(2011, 12, 31), QTime(12, 0)), QVariant()},
        };
        QString error;
        QVERIFY2(platform::writeXlsx(path, sheet, &error), qPrintable(error));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("PK"));
        const QString xml = worksheetXml(path);
        QVERIFY2(xml.contains(QStringLiteral("房号")), qPrintable(xml.left(2000)));
        QVERIFY(xml.contains(QStringLiteral("入住日期")));
        // The text holds <, > and &, which the worksheet must carry as entities.
        QVERIFY(xml.contains(QStringLiteral("一号楼&lt;101&gt;&amp;")));
        QVERIFY(xml.contains(QStringLiteral("<v>1234.5</v>")));
        QVERIFY(xml.contains(QStringLiteral("<v>800</v>")));
        QVERIFY(xml.contains(QStringLiteral("<v>40273</v>"))); // 2010-04-05 as an Excel date
        // 12:00 is half a day, hence the .5 after the day number.
        QVERIFY(xml.contains(QStringLiteral("<v>40908.5</v>"))); // 2011-12-31 12:00
        QVERIFY(xml.contains(QStringLiteral("t=\"b\"")));
        QVERIFY(xml.contains(QStringLiteral("<cols>")));
        // Row 4 is the third data row, whose first cell is QVariant(), so no A4 cell may be
        // written.
        QVERIFY(!xml.contains(QStringLiteral("r=\"A4\""))); // empty cells are left out

        const QString styles = QString::fromUtf8(zipMember(path, QStringLiteral("xl/styles.xml")));
        QVERIFY(styles.contains(QStringLiteral("<b/>")));
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd\"")));
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"#,##0.00\"")));
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd hh:mm:ss\"")));
    }

    void replacesTheFileAndReportsFailures()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        QString error;
        QVERIFY(platform::writeXlsx(path, {QStringLiteral("甲")}, {{1}}, &error));
        // The second call writes captions only, over the same path.
        QVERIFY(platform::writeXlsx(path, {QStringLiteral("乙")}, {}, &error));
        const QString xml = worksheetXml(path);
        QVERIFY(xml.contains(QStringLiteral("乙")));
        QVERIFY(!xml.contains(QStringLiteral("甲")));
        // No file named path plus ".part" may be left behind after a successful write.
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));

        // a folder where the file should be, a folder that does not exist
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.xlsx")));
        // Both a directory already standing at the target and a parent directory that does not
        // exist must fail, set an error text and leave no .part file.
        for (const QString &bad :
            {dir.filePath(QStringLiteral("taken.xlsx")), dir.filePath(QStringLiteral("no/such.xlsx"))}) {
            error.clear();
            QVERIFY(!platform::writeXlsx(bad, {QStringLiteral("甲")}, {{1}}, &error));
            QVERIFY(!error.isEmpty());
            QVERIFY(!QFile::exists(bad + QStringLiteral(".part")));
        }
    }
};

QTEST_GUILESS_MAIN(WorkbookTest)
#include "test_workbook.moc"
