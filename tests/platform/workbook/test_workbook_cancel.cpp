/*
 * Reads each zip-based tenant fixture once with a callback that always answers yes, to count its
 * questions. It then reads again twice, refusing at the first question and at the last one
 * counted, and expects WorkbookCancelled with its message both times.
 */
#include "platform/workbook/WorkbookReader.h"

#include <QtTest>

// An .xlsx or .ods reading asks its caller before every piece it unpacks, and a "no" ends it with nothing read.
class WorkbookCancelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zipWorkbooksAskBetweenPieces_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *name : {"tenants_xlsxwriter.xlsx", "tenants_openpyxl.xlsx", "tenants.ods"})
            QTest::newRow(name) << QStringLiteral(WORKBOOK_TEST_DATA "/") + QString::fromLatin1(name);
    }

    void zipWorkbooksAskBetweenPieces()
    {
        QFETCH(QString, file);
        int asked = 0;
        const platform::WorksheetCells cells = platform::readFirstWorksheet(file, {}, [&asked] {
            ++asked;
            return true;
        });
        QCOMPARE(cells.text(2, 1), QStringLiteral("张三"));
        QVERIFY(asked >= 1);

        // The lambda returns false on question number stopAt, so exactly stopAt questions come
        // before the throw. stopAt equal to asked refuses only the final question.
        for (const int stopAt : {1, asked}) {
            int stopAsked = 0;
            try {
                platform::readFirstWorksheet(file, {}, [&] { return ++stopAsked < stopAt; });
                QFAIL("not stopped");
            } catch (const platform::WorkbookCancelled &e) {
                QCOMPARE(e.message(), QStringLiteral("已取消读取工作簿，没有导入任何数据。"));
            }
            QCOMPARE(stopAsked, stopAt);
        }
    }
};

QTEST_GUILESS_MAIN(WorkbookCancelTest)
#include "test_workbook_cancel.moc"
