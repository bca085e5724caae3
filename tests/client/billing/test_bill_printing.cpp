/*
 * Tests the bill printing windows against a test database, reading back the report that the
 * preview window ends up showing. Each test starts from a fresh `ClientFixture` and the shared
 * fixture rows, with non-blocking window display and one `TFrmPreView` that receives every print.
 * `textsOf` reads a report's text ops by name, which lets a test check amounts, captions and the
 * notice without a printer. The batch window works on the `isqdtf` column of `cb`: opening it,
 * selecting and printing all change or read that column. The last tests cover the notice dialog
 * that `TfrmSf` opens before printing a single bill, and what the dialog stores in
 * `PrintNoticeText`.
 */
#include "ClientFixture.h"
#include "RefusedWrites.h"
#include "SqlTestHelpers.h"

#include "client/billing/BillingWindows.h"
#include "client/billing/uPl_dysfd.h"
#include "client/billing/uPrint_Tz.h"
#include "client/billing/uSf.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/PrintReport.h"
#include "client/core/uPreView.h"
#include "lib/FormBase.h"
#include "platform/data/Dataset.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using platform::report::PreparedReport;

namespace {

// Collects the trimmed text of every op whose name matches `name`, ignoring case, page by page in
// report order. With one page per printed bill, a memo that appears once per bill yields one entry
// per bill, so a list of two equal totals means two pages.
QStringList textsOf(const PreparedReport &report, const QString &name)
{
    QStringList out;
    for (const auto &page : report.pages)
        for (const auto &op : page.ops)
            if (op.name.compare(name, Qt::CaseInsensitive) == 0)
                out << op.text.trimmed();
    return out;
}

// Three rooms: 21 and 22 with a current tenancy, 23 whose tenancy has ended although its bill is still valid.
// Bills: 40 and 41 read and unpaid; 42 unpaid but not from a reading; 43 of room 23; 44 paid, ticked long ago.
const char *const fixture[] = {
    "insert into baseinfo (id, flag, code, expand1, expand20) values (21, 4, 'JQ#101', '45', '朝南'), "
    "(22, 4, 'JQ#102', '30', ''), (23, 4, 'JQ#103', '30', '')",
    "insert into client_into (id, fw_id, startdate, enddate, istrue) values (30, 21, '2026-01-01', '2026-12-31', 1), "
    "(31, 22, '2026-01-01', '2026-12-31', 1), (32, 23, '2025-01-01', '2025-12-31', 0)",
    "insert into cb (id, fw_id, fw_code, lxr, thismonth, fwzj, ysje, istrue, isover, iscb, isqdtf) values "
    "(40, 21, 'JQ#101', '李明', 202603, 1500, 1834.5, 1, 0, 1, 1), "
    "(41, 22, 'JQ#102', '王芳', 202603, 1200, 1300.1, 1, 0, 1, 0), "
    "(42, 22, 'JQ#102', '王芳', 202602, 0, 50, 1, 0, 0, 0), "
    "(43, 23, 'JQ#103', '赵强', 202603, 900, 950.2, 1, 0, 1, 0), "
    "(44, 21, 'JQ#101', '李明', 202602, 1500, 1700, 1, 1, 1, 1)",
};

} // namespace

class BillPrintingTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<TFrmPreView> m_preview;

    // The report held by the preview's viewer; it is only meaningful after a print has reached
    // `m_preview`.
    const PreparedReport &shown() const { return m_preview->Preview()->Report(); }
    QStringList messages() { return m_fx->env().messages().texts(); }
    // Finds a push button by object name and clicks it; the `QVERIFY2` failure returns from this
    // helper only, and the calling test goes on.
    static void click(QWidget *window, const char *name)
    {
        auto *b = window->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        b->click();
    }

private Q_SLOTS:
    // The preview is created after the fixture and the SQL rows, so it exists before any print is
    // asked for. Non-blocking display lets `show()` and button clicks return while windows stay
    // open.
    void init()
    {
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        appState().OperatorName = QStringLiteral("张会计");
        for (const char *sql : fixture)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        SetShowFormBlocking(false);
        m_preview = std::make_unique<TFrmPreView>();
    }
    // Undoes the process-wide notice and blocking settings, then destroys the preview before the
    // fixture, the reverse of the order `init` created them in.
    void cleanup()
    {
        SetPrintNoticeDialog({});
        SetShowFormBlocking(true);
        m_preview.reset();
        m_fx.reset();
    }

    void batchPrintsTheTickedReadBillsWithTheirTotal()
    {
        TfrmPl_dysfd window;
        window.show();
        platform::Dataset &bills = *window.cdsBill();
        QCOMPARE(bills.RecordCount(), 4); // the unpaid bills of valid rows
        // opening cleared every tick of unpaid bills, and only those
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from cb where isqdtf = 1")).toInt(), 1);
        // Bill 44 is paid, so opening the window left its tick as it was.
        QCOMPARE(testsql::scalar(QStringLiteral("select isqdtf from cb where id = 44")).toInt(), 1);

        click(&window, "BitBtn1"); // 选择全部
        // The four unpaid bills plus the already ticked paid bill 44 give 5.
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from cb where isqdtf = 1")).toInt(), 5);
        // untick bill 40 and print without leaving the row: the untick counts
        QVERIFY(bills.Locate(QStringLiteral("id"), 40));
        // The row may already be in edit state from the grid; calling `Edit` only when it is not
        // avoids entering edit twice.
        if (bills.state() != platform::Dataset::State::Edit)
            bills.Edit();
        bills.FieldByName(QStringLiteral("isqdtf")).SetValue(0);
        // The change to bill 40 is still unposted at this click, so printing must post or read the
        // pending edit for the untick to count.
        click(&window, "BitBtn2");

        QCOMPARE(messages(), QStringList());
        QVERIFY(m_preview->isVisible());
        // bill 41 alone: 42 is not from a reading, 43's room has no current tenancy
        QCOMPARE(shown().pages.size(), qsizetype(1));
        // Bill 41's amount of 1300.1, shown with a currency sign, a thousands separator and two
        // decimals.
        QCOMPARE(textsOf(shown(), QStringLiteral("MemoDue")), QStringList {QStringLiteral("¥1,300.10")});
        QCOMPARE(textsOf(shown(), QStringLiteral("Memo_hj1")), QStringList {QStringLiteral("1,300.10")});
        // The issuer line is built from `OperatorName`, which `init` set.
        QCOMPARE(textsOf(shown(), QStringLiteral("MemoIssuer")), QStringList {QStringLiteral("开单人：张会计")});
        QCOMPARE(textsOf(shown(), QStringLiteral("MemoPrinted")),
            QStringList {QStringLiteral("打印时间：2026-03-15 10:00:00")});

        // 40 ticked again: the total is over exactly the two bills printed
        m_preview->close();
        QVERIFY(bills.Locate(QStringLiteral("id"), 40));
        bills.Edit();
        bills.FieldByName(QStringLiteral("isqdtf")).SetValue(1);
        click(&window, "BitBtn2");
        // One page per printed bill: 40 and 41.
        QCOMPARE(shown().pages.size(), qsizetype(2));
        // The total is 1834.5 + 1300.1 = 3134.60, and it is repeated on every page rather than
        // shown only on the last one.
        QCOMPARE(textsOf(shown(), QStringLiteral("Memo_hj1")),
            (QStringList {QStringLiteral("3,134.60"), QStringLiteral("3,134.60")}));
    }

    void billPrintsTheOfficesMeterAndFeeNames()
    {
        AppState &app = appState();
        // The third meter name is left empty so the printed caption must fall back to its default.
        app.MeterNames = {QStringLiteral("生活热水"), QStringLiteral("自来水"), QString(), QStringLiteral("天然气")};
        app.FeeCaptions[0] = QStringLiteral("物业费");
        app.FeeCaptions[1] = QStringLiteral("垃圾费");
        TfrmPl_dysfd window;
        window.show();
        QVERIFY(window.cdsBill()->Locate(QStringLiteral("id"), 41));
        window.cdsBill()->Edit();
        window.cdsBill()->FieldByName(QStringLiteral("isqdtf")).SetValue(1);
        click(&window, "BitBtn2");
        QCOMPARE(messages(), QStringList());
        QStringList captions;
        // Six memos read in order: four meter captions, then the two fee captions.
        for (const char *memo : {"Memo17", "Memo23", "Memo29", "Memo35", "Memo42", "Memo43"})
            captions << textsOf(shown(), QString::fromLatin1(memo));
        // electricity has no name in fields.ini: its default
        QCOMPARE(captions,
            (QStringList {QStringLiteral("生活热水"), QStringLiteral("自来水"), QStringLiteral("电表"),
                QStringLiteral("天然气"), QStringLiteral("物业费"), QStringLiteral("垃圾费")}));
    }

    void nothingTickedPrintsNothing()
    {
        TfrmPl_dysfd window;
        window.show();
        // Untick every bill before printing, so the print has no rows.
        click(&window, "BitBtn3"); // 选择取消
        click(&window, "BitBtn2");
        QCOMPARE(messages(), QStringList {QStringLiteral("没有数据打印")});
        // No report reached the preview, so it stays hidden.
        QVERIFY(!m_preview->isVisible());
    }

    void aFailingTickUpdateIsReported()
    {
        TfrmPl_dysfd window;
        window.show();
        // Refuses only updates of `isqdtf` on `cb`, after the window has opened, so the clearing
        // done at opening has already happened.
        QVERIFY(testsql::refuseWrites(
            QStringLiteral("refuse_ticks"), QStringLiteral("cb"), QStringLiteral("update of isqdtf")));
        click(&window, "BitBtn1");
        QCOMPARE(messages().size(), 1);
        QVERIFY2(
            messages().first().startsWith(QStringLiteral("选择打印标记没有改成功")), qPrintable(messages().first()));
        // Only bill 44 keeps a tick; the failed select-all left no new ticks.
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from cb where isqdtf = 1")).toInt(), 1);
    }

    void oneBillFromThePaymentWindowWithTheNotice()
    {
        // Registering the billing windows connects the notice dialog to printing; without it no
        // `TfrmPrint_Tz` would open.
        RegisterBillingWindows(); // the notice dialog is plugged into printing
        // A value of "1" makes printing ask for the notice; it is cleared below so the second
        // print does not ask again.
        appState().AskNoticeOnPrint = QStringLiteral("1");
        TfrmSf window;
        window.show();
        // `btnPrintOne` prints the current row of the shared `cdsCb` dataset, so locating bill 40
        // there picks the bill.
        QVERIFY(DM().cdsCb->Locate(QStringLiteral("id"), 40));
        click(&window, "btnPrintOne");
        // the notice dialog opened before the print; typed and taken over by "退出"
        TfrmPrint_Tz *notice = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfrmPrint_Tz *>(w); d && d->isVisible())
                notice = d;
        QVERIFY(notice);
        // The preview already holds bill 40's report while the notice dialog is still open.
        QCOMPARE(textsOf(shown(), QStringLiteral("MemoDue")), QStringList {QStringLiteral("¥1,834.50")});
        notice->memo()->setPlainText(QStringLiteral(" 周六停水 "));
        click(notice, "btnCancel");
        // The notice is stored with its prefix and the typed spaces kept; Cancel still takes over
        // the text.
        QCOMPARE(appState().PrintNoticeText, QStringLiteral("公告： 周六停水 "));
        appState().AskNoticeOnPrint.clear();
        click(&window, "btnPrintOne");
        // The second print shows the stored notice; `textsOf` trims, so the spaces are not
        // compared.
        QCOMPARE(textsOf(shown(), QStringLiteral("Memo_tz")), QStringList {QStringLiteral("公告： 周六停水")});
    }

    void noticeDialogTakesWhatWasTyped()
    {
        struct Case
        {
            const char *typed;
            const char *how; // "ok", "esc", "close"
            const char *notice;
        };
        // Each case gives the typed text, the way the dialog is left, and the expected
        // `PrintNoticeText`: OK and Escape both take the text with the prefix, whitespace only
        // gives an empty notice, and closing the window keeps the earlier notice.
        const Case cases[] = {
            {"本周六停水\n请提前储水", "ok", "公告：本周六停水\n请提前储水"},
            {"  \n ", "ok", ""},
            {"办公时间调整", "esc", "公告：办公时间调整"},
            {"办公时间调整", "close", "公告：旧通知"},
        };
        for (const Case &c : cases) {
            // Every case starts from the same earlier notice, so the close case can show that it
            // was kept.
            appState().PrintNoticeText = QStringLiteral("公告：旧通知");
            TfrmPrint_Tz dialog;
            dialog.show();
            // The memo opens empty even though an earlier notice exists.
            QVERIFY(dialog.memo()->toPlainText().isEmpty());
            dialog.memo()->setPlainText(QString::fromUtf8(c.typed));
            const QByteArray how(c.how);
            if (how == "ok")
                click(&dialog, "btnOk");
            else if (how == "esc")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
            QVERIFY(!dialog.isVisible());
            QCOMPARE(appState().PrintNoticeText, QString::fromUtf8(c.notice));
        }
    }
};

QTEST_MAIN(BillPrintingTest)
#include "test_bill_printing.moc"
