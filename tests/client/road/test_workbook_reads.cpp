#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "SqlTestHelpers.h"
#include "WorkbookWaitCanceller.h"
#include "XlsFixture.h"
#include "ZipBytes.h"

#include "client/billing/BatchReading.h"
#include "client/core/AppState.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridFooter.h"
#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/XlsxWriter.h"

#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <functional>

// Workbooks read through the tenant import and the batch reading as an operator reads them: off the window's
// thread with the busy dialog, and a reading that is cancelled or refused leaves nothing to save.

using namespace desk;
using platform::GridColumn;

namespace {

using testsql::exec;

// Room A#101 (id 101) let monthly to 张三 and paid up to 15 March 2010; its February bill holds the readings.
bool seedRoom()
{
    return exec("insert into baseinfo (id, flag, code, expand10, expand5, z1, z2, z3, z4, zjyxq, expand30) "
                "values (101, 4, 'A#101', 1, 1500, 5, 3.5, 1.2, 0, '2010-03-15', '一处')")
        && exec("insert into baseinfo (id, flag, name, expand4, istrue) values (301, 2, '张三', '13800000000', 1)")
        && exec("insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, jfdate, startdate, jznum, ls, df, "
                "cs_cb_date, istrue) values (401, 101, 'A#101', 301, '张三', '月交租', 15, '2010-01-15', 1, 50, "
                "1000, '2010-01-15', 1)")
        && exec("insert into cb (id, fw_id, fw_code, lxr, thismonth, ls, df, istrue, isover, iscb, cbdatetime) "
                "values (501, 101, 'A#101', '张三', 201002, 100, 2000, 1, 0, 1, '2010-02-15')")
        && exec("insert into maxvalue (tablename, id) values ('cb', 600)");
}

int tenants()
{
    return scalar("select count(*) from baseinfo where flag = 2").toInt();
}

int bills()
{
    return scalar("select count(*) from cb where thismonth = 201003").toInt();
}

// The footer under a grid column shows its whole text, as the footer draws it (4 pixels inside each edge).
void footerShownWhole(QWidget *window, const char *gridName, const QString &field, const QString &text)
{
    auto *grid = control<platform::DataGrid>(window, gridName);
    QVERIFY(grid);
    QCOMPARE(grid->footerText(field), text);
    auto *footer = grid->findChild<platform::GridFooter *>(QStringLiteral("gridFooter"));
    QVERIFY(footer && footer->isVisible());
    const QHeaderView *header = grid->view()->horizontalHeader();
    const GridColumn *shown = grid->column(field);
    QVERIFY(shown);
    int column = -1;
    for (int c = 0; c < header->count(); ++c)
        if (header->model()->headerData(c, Qt::Horizontal).toString() == shown->caption)
            column = c;
    QVERIFY(column >= 0);
    const int room = header->sectionSize(column) - 8;
    QCOMPARE(footer->fontMetrics().elidedText(text, Qt::ElideRight, room), text);
}

} // namespace

class WorkbookReadsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;

    RecordingMessages &messages() { return m_fx->env().messages(); }
    QString data() const { return m_fx->dataFolder(); }

    // The tenant import, opened from the tenant window's button.
    QPointer<QWidget> openTenantImport()
    {
        QPointer<QWidget> list = m_desk->runAction("act_client_lr");
        if (!list)
            return {};
        press(list, "BitBtn5");
        return opened("frmClient_dr");
    }

    // Tenants of one short name in rows 2 on.
    QString goodTenantBook(int count)
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= count; ++i)
            rows << QVariantList {QStringLiteral("张三"), QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
                QStringLiteral("41010519900101%1").arg(i, 4, 10, QLatin1Char('0'))};
        const QString path = data() + QStringLiteral("tenants%1.xlsx").arg(count);
        QString error;
        return platform::writeXlsx(path,
                   {QStringLiteral("客户名称"), QStringLiteral("联系电话"), QStringLiteral("身份证号")}, rows, &error)
            ? path
            : QString();
    }

    // Readings of A#101 for March 2010; the review would bill the first.
    QString goodReadingBook(int count)
    {
        QList<QVariantList> rows;
        for (int i = 0; i < count; ++i)
            rows << QVariantList {QStringLiteral("201003"), QStringLiteral("A#101"), QStringLiteral("张三"), 0, 0, 100,
                112, 2000, 2150, 0, 0, QStringLiteral("一处")};
        const QString path = data() + QStringLiteral("readings%1.xlsx").arg(count);
        QString error;
        return platform::writeXlsx(path, BatchColumnCaptions(appState().MeterNames), rows, &error) ? path : QString();
    }

    // The workbook the bad reading gets, set up as its case needs: read slowly and cancelled, or damaged.
    QString badBook(const QString &kind)
    {
        if (kind == QLatin1String("damaged")) {
            const QString path = data() + QStringLiteral("damaged.xlsx");
            QFile::remove(path);
            if (!QFile::copy(goodTenantBook(9), path))
                return {};
            QFile f(path);
            if (!f.open(QIODevice::ReadWrite) || !f.resize(f.size() / 2))
                return {};
            return path;
        }
        if (kind == QLatin1String("cancelled xls")) {
            const QString program = writeSlowXlsReader(data());
            platform::workbook_formats::setXlsHelperProgram(program);
            return program.isEmpty() ? QString() : QStringLiteral(WORKBOOK_TEST_DATA "/tenants.xls");
        }
        // a few MB of long names within the rows read, every piece of it slowed
        QList<QVariantList> rows;
        for (int i = 0; i < 999; ++i)
            rows << QVariantList {QString::number(i) + QString(5000, QLatin1Char('x'))};
        const QString path = data() + QStringLiteral("slow.xlsx");
        QString error;
        if (!platform::writeXlsx(path, {QStringLiteral("客户名称")}, rows, &error))
            return {};
        platform::workbook_formats::setUnpackPause(60);
        return path;
    }

    // What the operator is told about a bad reading, and that it ended soon after "取消".
    void badReadingSaid(const QString &kind, const WorkbookWaitCanceller &operatorAtDesk)
    {
        const QStringList said = messages().texts(QStringLiteral("box"));
        QCOMPARE(said.size(), 1);
        if (kind == QLatin1String("damaged")) {
            QCOMPARE(said.first(), QStringLiteral("请选择EXCEL数据表格！\n工作簿文件已损坏或无法读取：damaged.xlsx"));
            return;
        }
        QCOMPARE(said.first(), QStringLiteral("已取消读取工作簿，没有导入任何数据。"));
        QVERIFY(operatorAtDesk.cancelled());
        QCOMPARE(operatorAtDesk.label(), QStringLiteral("正在读取工作簿…"));
        QVERIFY(operatorAtDesk.ticks() >= 3); // the window's thread went on while the workbook was read
        QVERIFY2(operatorAtDesk.sinceCancel() < 1500, qPrintable(QString::number(operatorAtDesk.sinceCancel())));
    }

    // The import's button pressed for good workbooks of the counts, each listed in full with its whole footer
    // ("<caption>：<count>"), then for the bad one of the kind, which is said and leaves the list empty.
    void goodThenBad(QWidget *window, const char *button, const char *gridName, const QString &footerField,
        const QString &footerCaption, const std::function<QString(int)> &goodBook, std::initializer_list<int> counts,
        const QString &kind)
    {
        auto *grid = control<platform::DataGrid>(window, gridName);
        QVERIFY(grid);
        for (const int count : counts) {
            messages().queueFile(goodBook(count));
            press(window, button);
            QCOMPARE(grid->dataset()->RecordCount(), count);
            footerShownWhole(window, gridName, footerField, footerCaption + QStringLiteral("：%1").arg(count));
            if (QTest::currentTestFailed())
                return;
        }

        const QString bad = badBook(kind);
        QVERIFY(!bad.isEmpty());
        messages().clear();
        WorkbookWaitCanceller operatorAtDesk;
        messages().queueFile(bad);
        press(window, button);
        badReadingSaid(kind, operatorAtDesk);
        QCOMPARE(grid->dataset()->RecordCount(), 0);
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        seatOperator();
        QVERIFY(seedRoom());
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    void cleanup()
    {
        platform::workbook_formats::setUnpackPause(0);
        platform::workbook_formats::setXlsHelperProgram(QString());
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    void badReadings_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"cancelled xlsx", "cancelled xls", "damaged"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    // 999 tenants staged and listed in full; then a reading that is cancelled or refused empties the list, and
    // "审核并保存" saves nobody.
    void tenantImportAfterABadReading_data() { badReadings_data(); }
    void tenantImportAfterABadReading()
    {
        QFETCH(QString, kind);
        const int before = tenants();
        QPointer<QWidget> import = openTenantImport();
        QVERIFY(import);
        goodThenBad(
            import, "BitBtn1", "cxGrid", QStringLiteral("glc"), QStringLiteral("客户数"),
            [this](int count) { return goodTenantBook(count); }, {9, 999}, kind);
        if (QTest::currentTestFailed())
            return;
        auto *grid = control<platform::DataGrid>(import, "cxGrid");
        QCOMPARE(grid->footerText(QStringLiteral("glc")), QStringLiteral("客户数：0"));

        messages().clear();
        press(import, "BitBtn2");
        QCOMPARE(tenants(), before);
        QCOMPARE(control<QPlainTextEdit>(import, "Memo1")->toPlainText(), QString());
    }

    // 1,000 readings staged and counted in full; then a reading that is cancelled or refused empties the list, and
    // the review bills nothing.
    void batchReadingAfterABadReading_data() { badReadings_data(); }
    void batchReadingAfterABadReading()
    {
        QFETCH(QString, kind);
        QPointer<QWidget> batch = m_desk->runAction("act_plcb");
        QVERIFY(batch);
        goodThenBad(
            batch, "btnImport", "cxGrid1", QStringLiteral("ts"), QStringLiteral("房间数"),
            [this](int count) { return goodReadingBook(count); }, {9, 1000}, kind);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(scalar("select count(*) from plcb").toInt(), 1009); // only the good workbooks' rows

        press(batch, "btnReview");
        QCOMPARE(bills(), 0);
        QCOMPARE(control<QPlainTextEdit>(batch, "Memo1")->toPlainText(), QString());
    }

    // The operator's .xls reads as the spreadsheet showed it: each formula gives the result it was saved with; a
    // formula that failed refuses its row, naming its cell, and the review bills the other row.
    void batchReadingTakesTheSavedResultsOfXlsFormulas()
    {
        XlsFixture book;
        const QStringList captions = BatchColumnCaptions(appState().MeterNames);
        for (int c = 0; c < captions.size(); ++c)
            book.text(1, c + 1, captions.at(c));
        for (const int row : {2, 3}) {
            book.textFormula(row, 1, QStringLiteral("201003"));
            book.text(row, 2, QStringLiteral("A#101"));
            book.text(row, 3, QStringLiteral("张三"));
            for (const int c : {4, 5, 10, 11})
                book.number(row, c, 0);
            book.number(row, 6, 100);
            book.formula(row, 7, 112);
            book.number(row, 8, 2000);
            if (row == 2)
                book.number(row, 9, 2150);
            else
                book.errorFormula(row, 9, 0x07); // #DIV/0!
            book.textFormula(row, 12, QStringLiteral("一处"));
        }
        const QString path = data() + QStringLiteral("readings.xls");
        QVERIFY(book.save(path));

        QPointer<QWidget> batch = m_desk->runAction("act_plcb");
        QVERIFY(batch);
        messages().queueFile(path);
        press(batch, "btnImport");
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("数据导入完毕！\n读取 2 行，导入 1 行，跳过 0 行（第一列为空）。\n"
                                        "有 1 行没有导入，见处理结果。")});
        QCOMPARE(control<QPlainTextEdit>(batch, "Memo1")->toPlainText(),
            QStringLiteral("第3行第9列（") + appState().MeterNames[2]
                + QStringLiteral("现刻度）是错误值 #DIV/0!，该行没有导入；请改正后重新导入。"));
        QCOMPARE(testsql::row(QStringLiteral("select ts, fw_code, lsyl, ls, df, glc from plcb"), QStringLiteral(",")),
            QStringLiteral("201003,A#101,100,112,2150,一处"));

        press(batch, "btnReview");
        QCOMPARE(bills(), 1);
        QCOMPARE(
            testsql::row(QStringLiteral("select upls, ls, df from cb where thismonth = 201003"), QStringLiteral(",")),
            QStringLiteral("100,112,2150"));
    }

    // An .ods whose identity numbers come from a formula: one with the empty text as its result reads as a blank, as
    // in .xls and .xlsx, and the tenant is saved without an identity number.
    void tenantImportTakesAnEmptyTextFormulaResultAsBlank()
    {
        const auto row = [](const char *name, const char *phone, const QByteArray &identity) {
            return QByteArray("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>") + name
                + "</text:p></table:table-cell><table:table-cell office:value-type=\"string\"><text:p>" + phone
                + "</text:p></table:table-cell>" + identity + "</table:table-row>";
        };
        const QByteArray formula = "table:formula=\"of:=IF([.D3]=&quot;&quot;;&quot;&quot;;[.D3])\"";
        const QByteArray rows = row("客户名称", "联系电话", "<table:table-cell/>")
            + row("张三", "13800000001", "<table:table-cell " + formula + "><text:p/></table:table-cell>")
            + row("李四", "13800000002",
                "<table:table-cell " + formula + "><text:p/><office:annotation/></table:table-cell>")
            + row("王五", "13800000003",
                "<table:table-cell " + formula
                    + " office:value-type=\"string\" office:string-value=\"410105199001010011\">"
                      "<text:p>410105199001010011</text:p></table:table-cell>");
        const QString path = data() + QStringLiteral("tenants.ods");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(odsWithRows(rows)) > 0);
        file.close();

        QPointer<QWidget> import = openTenantImport();
        QVERIFY(import);
        messages().queueFile(path);
        press(import, "BitBtn1");
        QCOMPARE(control<platform::DataGrid>(import, "cxGrid")->dataset()->RecordCount(), 3);
        press(import, "BitBtn2");
        QCOMPARE(control<QPlainTextEdit>(import, "Memo1")->toPlainText(), QString());
        QStringList saved;
        QSqlQuery q(QStringLiteral("select name, expand4, coalesce(expand2, '') from baseinfo "
                                   "where flag = 2 and id <> 301 order by expand4"));
        while (q.next())
            saved << q.value(0).toString() + QLatin1Char(',') + q.value(1).toString() + QLatin1Char(',')
                    + q.value(2).toString();
        QCOMPARE(saved,
            QStringList({QStringLiteral("张三,13800000001,"), QStringLiteral("李四,13800000002,"),
                QStringLiteral("王五,13800000003,410105199001010011")}));
    }
};

QTEST_MAIN(WorkbookReadsTest)
#include "test_workbook_reads.moc"
