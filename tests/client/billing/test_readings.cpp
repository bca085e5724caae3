/*
 * Tests the meter-reading and billing screens against a seeded database: single readings typed
 * into TfrmOperation, batches imported from workbooks and reviewed in TfrmOperation2, and the
 * usage anomaly analysis. init gives each test a fresh ClientFixture, fixes the meter name order
 * and the operator, and seeds one tenant room with a February bill; cleanup drops the fixture. The
 * race tests ask workstations::race for jobs named read or batch. When the program runs as such a
 * job, main gives it to readJob or batchJob: their first lambda prepares a reading from the
 * arguments and their second saves or reviews it. Assertions check the tables directly through the
 * testsql helpers.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "RefusedWrites.h"
#include "SqlTestHelpers.h"
#include "TestServer.h"
#include "WorkbookWaitCanceller.h"
#include "Workstations.h"
#include "XlsFixture.h"

#include "client/billing/BatchReading.h"
#include "client/billing/UsageAnomaly.h"
#include "client/billing/uOperation.h"
#include "client/billing/uOperation2.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"
#include "platform/grid/DataGrid.h"
#include "platform/workbook/SheetFormats.h"

#include <xlsxwriter.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

using testsql::exec;
using testsql::scalar;

// A monthly tenant in room A#101 (id 101) with a February bill; the room is paid up to 15 March 2010.
bool seed()
{
    // Room 102 has a baseinfo row but no client_into tenant, so the batch tests expect it to be
    // refused. The maxvalue row at 600 is why the first new bill is expected to get id 601.
    return exec("insert into baseinfo (id, flag, code) values (201, 13, '一室一厅')")
        && exec("insert into baseinfo (id, flag, code, expand10, expand5, expand13, expand14, field1, z1, z2, z3, z4, "
                "zjyxq, expand30, expand8, expand1, dxze) values (101, 4, 'A#101', 1, 1500, 30, 20, 10, 5, 3.5, 1.2, "
                "0, '2010-03-15', '一处', 201, '45', 'N101')")
        && exec("insert into baseinfo (id, flag, code, expand10, expand5, z1, z2, z3, z4, zjyxq, expand8) "
                "values (102, 4, 'A#102', 0, 900, 1, 1, 1, 1, '2010-03-10', 201)")
        && exec("insert into baseinfo (id, flag, name, expand4, istrue) values (301, 2, '张三', '13800000000', 1)")
        && exec("insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, jfdate, startdate, jznum, ls, df, "
                "cs_cb_date, istrue) values (401, 101, 'A#101', 301, '张三', '月交租', 15, '2010-01-15', 2, 50, "
                "1000, '2010-01-15', 1)")
        && exec("insert into cb (id, fw_id, fw_code, lxr, thismonth, ls, df, lsyl, ydl, istrue, isover, iscb, "
                "cbdatetime) values (501, 101, 'A#101', '张三', 201002, 100, 2000, 12, 150, 1, 0, 1, '2010-02-15')")
        && exec("insert into maxvalue (tablename, id) values ('cb', 600)");
}

// A workbook as a spreadsheet program saves it (strings shared): captions, then the rows.
bool writeWorkbook(const QString &path, const QStringList &captions, const QList<QVariantList> &rows)
{
    // The path goes in as UTF-8 so non-ASCII folder names survive.
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // Captions fill row 0, and data row r goes to sheet row r + 1, so the first reading sits right
    // under the headings.
    for (int c = 0; c < captions.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), captions.at(c).toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant &v = rows.at(r).at(c);
            if (v.typeId() == QMetaType::QString)
                worksheet_write_string(
                    sheet, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
            else
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
        }
    // workbook_close both writes the file and frees the book, so its result is the only sign that
    // the save worked.
    return workbook_close(book) == LXW_NO_ERROR;
}

QVariant roomDate()
{
    // The room's paid-up date. Seeded at 2010-03-15, it should move one month for each posted
    // bill.
    return scalar("select zjyxq from baseinfo where id = 101");
}

QVariant billsOfMarch()
{
    // Counts March 2010 bills. The "one bill per room and month" rule is checked through this
    // count.
    return scalar("select count(*) from cb where thismonth = 201003");
}

// A new reading of A#101 for March 2010 in the monthly window, readings typed, not yet saved.
std::unique_ptr<TfrmOperation> newMarchReading(double cold, double power)
{
    // The window must be shown before the buttons are clicked, as an operator would use it.
    auto w = std::make_unique<TfrmOperation>();
    w->show();
    w->findChild<QPushButton *>("btnAdd")->click();
    w->findChild<QSpinBox *>("seYear")->setValue(2010);
    w->findChild<QSpinBox *>("seMonth")->setValue(3);
    AppState &app = appState();
    // The chosen room must be in AppState before ApplyChosenRoom reads it. Applying the room is
    // expected to fill the previous readings, such as upls = 100 from bill 501.
    app.SelectedRoomId = QStringLiteral("101");
    app.SelectedRoomCode = QStringLiteral("A#101");
    app.SelectedRoomOffice = QStringLiteral("一处");
    w->ApplyChosenRoom();
    platform::Dataset &cb = *DM().cdsCb;
    // Readings are typed only after the room is applied, so the room's defaults cannot overwrite
    // them.
    cb.FieldByName("ls").SetValue(cold);
    cb.FieldByName("df").SetValue(power);
    return w;
}

// A workstation with the March reading of A#101 typed in (cold water as given); saving it races.
workstations::Job readJob()
{
    // The window is static so the prepare lambda and the save lambda of one workstation process
    // share it.
    static std::unique_ptr<TfrmOperation> window;
    // args holds the operator name first and the cold-water reading second, so the winner's bill
    // can be told apart by oprman_cb and ls.
    return {[](const QStringList &args) {
                appState().OperatorName = args.value(0);
                window = newMarchReading(args.value(1).toDouble(), 2150);
            },
        [] {
            window->findChild<QPushButton *>("btnSave")->click();
            // The save counts as a success only when the dataset is back in Browse. A refused save
            // leaves it in Insert, as refusedReadingPostsNothing shows.
            const bool saved = DM().cdsCb->state() == platform::Dataset::State::Browse;
            window.reset(); // before the application goes
            return saved;
        }};
}

// A workstation whose batch holds the March reading of A#101 (cold water as given); reviewing it races.
workstations::Job batchJob()
{
    // Shared the same way as the window in readJob: filled from the arguments, then reviewed in
    // the racing step.
    static QList<StagedReading> rows;
    return {[](const QStringList &args) {
                appState().OperatorName = args.value(0);
                // The previous readings are 100 cold and 2000 power, matching bill 501, and the
                // new ones are the given cold value and 2150 power.
                rows = {{QStringLiteral("201003"), QStringLiteral("A#101"), {0, 100, 2000, 0},
                    {0, args.value(1).toDouble(), 2150, 0}, {}}};
            },
        [] { return ReviewBatch(rows).posted == 1; }};
}

} // namespace

// Every private slot is a QtTest case. init and cleanup run around each one, so no case sees
// another's rows or windows.
class ReadingsTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each test so every case starts from the seeded database alone.
    std::unique_ptr<ClientFixture> m_fx;

    // The fixture records every message box and file prompt, so tests read texts instead of
    // clicking dialogs.
    RecordingMessages &messages() { return m_fx->env().messages(); }

    // The batch window as an operator uses it: the chooser gives the workbook, the buttons import and review.
    QString importAndReview(TfrmOperation2 &w, const QString &path)
    {
        // The file is queued before the click because the import button asks the chooser for it.
        // The returned memo text is the review's list of refused rows.
        messages().queueFile(path);
        w.findChild<QPushButton *>("btnImport")->click();
        w.findChild<QPushButton *>("btnReview")->click();
        return w.findChild<QPlainTextEdit *>("Memo1")->toPlainText();
    }

private Q_SLOTS:
    void init()
    {
        // A new fixture for each test, dropped in cleanup.
        m_fx = std::make_unique<ClientFixture>();
        // Meter order matters: index 1 is cold water. The threshold arrays and MeterNames[1] in
        // the refusal texts rely on it.
        appState().MeterNames
            = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电表"), QStringLiteral("燃气")};
        appState().OperatorName = QStringLiteral("操作员");
        // Seeding fails the test at once, so later assertions never run against a partial
        // database.
        QVERIFY(seed());
    }
    void cleanup() { m_fx.reset(); }

    void savingReadingPostsBillAndMovesRoomDate()
    {
        // Cold 112 over the previous 100 gives a March cold usage of 12.
        auto w = newMarchReading(112, 2150);
        platform::Dataset &cb = *DM().cdsCb;
        // upls must come from bill 501's ls of 100 once the room is applied.
        QCOMPARE(cb.FieldByName("upls").AsFloat(), 100.0);
        w->findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(billsOfMarch().toInt(), 1);
        // The new id is the seeded maxvalue 600 plus one.
        QCOMPARE(scalar("select id from cb where thismonth = 201003").toInt(), 601);
        QCOMPARE(scalar("select zj from cb where thismonth = 201003").toDouble(), 1782.0);
        QCOMPARE(scalar("select clientflag from cb where thismonth = 201003").toString(), QStringLiteral("6666666666"));
        // One posted month moves the paid-up date from 2010-03-15 to 2010-04-15.
        QCOMPARE(roomDate().toString(), QStringLiteral("2010-04-15"));
        QCOMPARE(cb.state(), platform::Dataset::State::Browse);

        // one reading per room and month
        w->findChild<QPushButton *>("btnCancel")->click();
        // A second window for the same room and month must be refused, and the bill count stays at
        // 1.
        auto again = newMarchReading(120, 2200);
        again->findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(messages().texts().value(0),
            QStringLiteral("一个房号,一个月只能抄表一次，如果是退房，请在退房的地方输入抄表刻度！"));
        QCOMPARE(billsOfMarch().toInt(), 1);
    }

    // Two workstations save the March reading of the same room at the same moment: one posts the bill, the other
    // is told the month is read; the room's date moves once.
    void twoWorkstationsReadingTheSameRoomAndMonth()
    {
        // Both workstations type a reading for A#101, March 2010: one with 112 and one with 120,
        // so the stored ls shows which one won.
        const QList<workstations::Outcome> outcomes = workstations::race(m_fx->dataFolder(), QStringLiteral("read"),
            {{QStringLiteral("甲"), QStringLiteral("112")}, {QStringLiteral("乙"), QStringLiteral("120")}});
        QCOMPARE(outcomes.size(), 2);
        for (const workstations::Outcome &o : outcomes)
            QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        // Exactly one of the two may succeed.
        QCOMPARE(int(outcomes[0].succeeded) + int(outcomes[1].succeeded), 1);
        // Whichever lost must have been shown only the one-reading-per-month refusal, not a
        // database error.
        const workstations::Outcome &refused = outcomes[0].succeeded ? outcomes[1] : outcomes[0];
        QCOMPARE(refused.messages,
            QStringList {QStringLiteral("一个房号,一个月只能抄表一次，如果是退房，请在退房的地方输入抄表刻度！")});
        QCOMPARE(billsOfMarch().toInt(), 1);
        // The bill must carry both the operator and the reading of the same winner, not a mix of
        // the two saves.
        QCOMPARE(
            testsql::row(QStringLiteral("select oprman_cb, ls from cb where thismonth = 201003"), QStringLiteral(" ")),
            outcomes[0].succeeded ? QStringLiteral("甲 112") : QStringLiteral("乙 120"));
        QCOMPARE(roomDate().toString(), QStringLiteral("2010-04-15"));
    }

    // Two workstations review batches with the same room and month at the same moment: one bill, one room date.
    void twoWorkstationsBatchReadingTheSameRoom()
    {
        // Same race as above, but through ReviewBatch instead of the single-reading window.
        const QList<workstations::Outcome> outcomes = workstations::race(m_fx->dataFolder(), QStringLiteral("batch"),
            {{QStringLiteral("甲"), QStringLiteral("112")}, {QStringLiteral("乙"), QStringLiteral("120")}});
        QCOMPARE(outcomes.size(), 2);
        for (const workstations::Outcome &o : outcomes)
            QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(int(outcomes[0].succeeded) + int(outcomes[1].succeeded), 1);
        QCOMPARE(billsOfMarch().toInt(), 1);
        QCOMPARE(
            testsql::row(QStringLiteral("select oprman_cb, ls from cb where thismonth = 201003"), QStringLiteral(" ")),
            outcomes[0].succeeded ? QStringLiteral("甲 112") : QStringLiteral("乙 120"));
        QCOMPARE(roomDate().toString(), QStringLiteral("2010-04-15"));
        // The maxvalue check shows the losing review took no bill id: 600 plus one bill gives 601.
        QCOMPARE(scalar("select max(id) from maxvalue where tablename = 'cb'").toInt(), 601);
    }

    void refusedReadingPostsNothing()
    {
        // Cold 99 is below the previous 100, so the save must be refused.
        auto w = newMarchReading(99, 2150);
        w->findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("冷水刻度本月刻度不能小于上月或初始刻度,请核对!")});
        // The dataset stays in Insert so the operator can correct the reading and save again.
        QCOMPARE(DM().cdsCb->state(), platform::Dataset::State::Insert);
        QCOMPARE(billsOfMarch().toInt(), 0);
        QCOMPARE(roomDate().toString(), QStringLiteral("2010-03-15"));
    }

    void failedPostLeavesRoomDate()
    {
        // A trigger refuses inserts into cb, so the bill post fails after the window has already
        // checked the reading.
        QVERIFY(testsql::refuseWrites(QStringLiteral("refuse_cb"), QStringLiteral("cb"), QStringLiteral("insert")));
        auto w = newMarchReading(112, 2150);
        w->findChild<QPushButton *>("btnSave")->click();
        QVERIFY(!messages().texts().isEmpty());
        QCOMPARE(billsOfMarch().toInt(), 0);
        QCOMPARE(roomDate().toString(), QStringLiteral("2010-03-15"));
        // maxvalue stays at 600, so the id taken for the failed bill goes back with it, and the
        // room date is left alone too.
        QCOMPARE(scalar("select max(id) from maxvalue where tablename = 'cb'").toInt(), 600);
        QCOMPARE(DM().cdsCb->state(), platform::Dataset::State::Insert);
    }

    void stagingTakesRoomsDueWithPreviousReadings()
    {
        // Only A#101 has a tenant, so March stages one room. Its staged row carries the previous
        // readings, 100 cold and 2000 power, from bill 501.
        QCOMPARE(StageRoomsDue(201003), 1);
        QCOMPARE(testsql::row(QStringLiteral("select fw_code, lsyl, ls, ydl from plcb"), QStringLiteral(":")),
            QStringLiteral("A#101:100:100:2000"));
        // No room is staged for April 2010.
        QCOMPARE(StageRoomsDue(201004), 0);
    }

    void batchRoundTripThroughWorkbook()
    {
        const QString path = m_fx->dataFolder() + QStringLiteral("readings.xlsx");
        // Each row has the month, the room, the contact, two zero columns, previous cold 100,
        // current cold, previous power 2000, current power, two zero columns and the office.
        const auto row = [](const QString &month, const QString &room, double cold, double power) {
            return QVariantList {
                month, room, QStringLiteral("张三"), 0, 0, 100, cold, 2000, power, 0, 0, QStringLiteral("一处")};
        };
        // The six rows, in order: a good reading, a malformed month, an unknown room, a second
        // March reading, a room with no tenant, and a row with an empty first column.
        QVERIFY(writeWorkbook(path, BatchColumnCaptions(appState().MeterNames),
            {row("201003", "A#101", 112, 2150), row("20103", "A#101", 112, 2150), row("201003", "B#999", 112, 2150),
                row("201003", "A#101", 115, 2160), row("201003", "A#102", 112, 2150), row("", "A#101", 1, 1)}));
        // A leftover staging row. StagedReadings(1) still counts exactly 5, so the leftover is not
        // among the rows to review.
        QVERIFY(exec("insert into plcb (ts, fw_code) values (201003, 'left from a query')"));

        TfrmOperation2 w;
        w.show();
        // Six rows are read, and only the one with an empty first column is skipped; the bad rows
        // are left for the review to refuse.
        w.ImportStep(path);
        QCOMPARE(messages().texts().last(),
            QStringLiteral("数据导入完毕！\n读取 6 行，导入 5 行，跳过 1 行（第一列为空）。"));
        QCOMPARE(StagedReadings(1).size(), 5);
        // the list of an earlier version, readable by everyone
        const QString resultFile = appState().AppPath + QStringLiteral("cb_error.txt");
        {
            // The result list file is created beforehand with group and other read bits set, to
            // show the review does not keep those permissions.
            QFile earlier(resultFile);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            QVERIFY(earlier.setPermissions(earlier.permissions() | QFile::ReadGroup | QFile::ReadOther));
        }
        // Only row 1 is billed, and cb_month is written as the two-digit month 03.
        w.ReviewStep();
        QCOMPARE(billsOfMarch().toInt(), 1);
        QCOMPARE(testsql::row(QStringLiteral("select zj, cb_month, oprman_cb from cb where thismonth = 201003"),
                     QStringLiteral(",")),
            QStringLiteral("1782,03,操作员"));
        QCOMPARE(roomDate().toString(), QStringLiteral("2010-04-15"));
        // Rows are numbered by their place among the imported rows, so the empty-first-column row
        // has no number.
        const QStringList lines {
            QStringLiteral("第2条数据：A#101没抄表月份或抄表月份格式错误，处理失败"),
            QStringLiteral("第3条数据：B#999无法识别"),
            QStringLiteral("第4条数据：A#101的201003已经抄过表，不能再生成数据"),
            QStringLiteral("第5条数据：A#102无法识别"),
        };
        QCOMPARE(w.findChild<QPlainTextEdit *>("Memo1")->toPlainText().split(QLatin1Char('\n')), lines);
        QFile saved(resultFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The file holds the same lines as the memo, joined by newlines with no trailing newline.
        QCOMPARE(QString::fromUtf8(saved.readAll()), lines.join('\n'));
        // room codes and readings: the user's alone
        QCOMPARE(saved.permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);

        // a new list is made the same way
        QVERIFY(QFile::remove(resultFile));
        // Reviewing again after the file is removed must create the new file with the same
        // owner-only permissions.
        w.ReviewStep();
        QCOMPARE(QFileInfo(resultFile).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }

    // A room twice in one batch (its number in another letter case the second time): the April bill follows the
    // March bill of the same batch, and a second March row is refused.
    void batchBillsARoomTwiceInOrder()
    {
        // The second row writes the room as a#101, so room codes must match regardless of letter
        // case.
        const QString path = m_fx->dataFolder() + QStringLiteral("twice.xlsx");
        const auto row = [](const QString &month, const QString &room, double cold0, double cold1, double power0,
                             double power1) {
            return QVariantList {
                month, room, QStringLiteral("张三"), 0, 0, cold0, cold1, power0, power1, 0, 0, QStringLiteral("一处")};
        };
        // March goes 100 to 112 cold and 2000 to 2150 power; April goes 112 to 120 and 2150 to
        // 2200. The third row repeats March with 115.
        QVERIFY(writeWorkbook(path, BatchColumnCaptions(appState().MeterNames),
            {row("201003", "A#101", 100, 112, 2000, 2150), row("201004", "a#101", 112, 120, 2150, 2200),
                row("201003", "A#101", 100, 115, 2000, 2160)}));
        TfrmOperation2 w;
        w.show();
        // Only the repeated March row is refused, and it is refused against the March bill this
        // same batch just made.
        QCOMPARE(importAndReview(w, path), QStringLiteral("第3条数据：A#101的201003已经抄过表，不能再生成数据"));
        // March bill: usage 112 - 100 = 12. Its previous-bill fields come from seeded bill 501
        // (usage 12, month 201002, read on 2010-02-15).
        QCOMPARE(testsql::row(QStringLiteral("select thismonth, upls, ls, lsyl, up_ls1, upthismonth, up_cbdatetime, "
                                             "zjyxq from cb where id > 600 order by thismonth"),
                     QStringLiteral(",")),
            QStringLiteral("201003,100,112,12,12,201002,2010-02-15,2010-04-15"));
        // April bill: usage 120 - 112 = 8. upls 112, up_ls1 12, upthismonth 201003 and
        // up_cbdatetime 2010-03-15 all come from the March bill of the same batch, so rows must be
        // billed in order.
        QCOMPARE(testsql::row(QStringLiteral("select thismonth, upls, ls, lsyl, up_ls1, upthismonth, up_cbdatetime, "
                                             "zjyxq from cb where thismonth = 201004"),
                     QStringLiteral(",")),
            QStringLiteral("201004,112,120,8,12,201003,2010-03-15,2010-05-15"));
        // Two posted months move the room from 2010-03-15 to 2010-05-15, and maxvalue goes from
        // 600 to 602.
        QCOMPARE(roomDate().toString(), QStringLiteral("2010-05-15"));
        QCOMPARE(scalar("select count(*) from cb where id > 600").toInt(), 2);
        QCOMPARE(scalar("select max(id) from maxvalue where tablename = 'cb'").toInt(), 602);
    }

    // The server goes while a batch is being reviewed, and again between two steps: each time the operator is told
    // so and nothing is half-written; the next step works on a session with its work tables.
    void batchReadingOutlivesALostConnection()
    {
        // Needs a database server; with a file database there is no session to drop.
        if (!testserver::wanted())
            QSKIP("the file has no connection to lose");
        const QString lost = QStringLiteral("与数据库服务器的连接已断开，请检查网络后重试。");
        const QString check = QStringLiteral("check");
        // The check connection looks at the data from outside the client's session, which is the
        // one that gets dropped.
        ClientFixture::openConnection(check);
        const QString path = m_fx->dataFolder() + QStringLiteral("readings.xlsx");
        QVERIFY(writeWorkbook(path, BatchColumnCaptions(appState().MeterNames),
            {{QStringLiteral("201003"), QStringLiteral("A#101"), QStringLiteral("张三"), 0, 0, 100, 112, 2000, 2150, 0,
                0, QStringLiteral("一处")}}));
        // the room's date, written after the bill, ends the session
        QVERIFY(testsql::dropSessionOnWrite(
            QStringLiteral("drop_review"), QStringLiteral("baseinfo"), QStringLiteral("update of zjyxq")));
        TfrmOperation2 w;
        w.show();
        // The dropped session must roll back the whole review: no March bill, the old room date,
        // and maxvalue still at 600.
        importAndReview(w, path);
        QCOMPARE(messages().texts(QStringLiteral("error")), QStringList {lost});
        QCOMPARE(scalar("select count(*) from cb where thismonth = 201003", {}, check).toInt(), 0);
        QCOMPARE(scalar("select zjyxq from baseinfo where id = 101", {}, check).toString(), QStringLiteral("2010-03-15"));
        QCOMPARE(scalar("select max(id) from maxvalue where tablename = 'cb'", {}, check).toInt(), 600);
        // The dropping trigger is removed through check, because the client's session is gone.
        QVERIFY(testsql::allowWrites(QStringLiteral("drop_review"), QStringLiteral("baseinfo"), check));

        // the next step connects again
        messages().clear();
        w.findChild<QPushButton *>("btnQuery")->click();
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("查询完毕！")});

        // dropped between two steps: the staging says so, then works again and again
        messages().clear();
        // The session is ended between two steps. The first query afterwards reports the lost
        // connection, and the two after it must succeed.
        QVERIFY(testsql::endDefaultSession());
        w.findChild<QPushButton *>("btnQuery")->click();
        QCOMPARE(messages().texts(), QStringList {lost});
        for (int retry = 0; retry < 2; ++retry) {
            messages().clear();
            w.findChild<QPushButton *>("btnQuery")->click();
            QCOMPARE(messages().texts(), QStringList {QStringLiteral("查询完毕！")});
        }

        // the staged rows went with the old session: imported again, the batch is billed once
        messages().clear();
        // Staged rows belonged to the old session, so the file is imported again. Reviewing it
        // must give exactly one bill and no error box.
        QCOMPARE(importAndReview(w, path), QString());
        QCOMPARE(messages().texts(QStringLiteral("error")), QStringList());
        QCOMPARE(billsOfMarch().toInt(), 1);
        QCOMPARE(roomDate().toString(), QStringLiteral("2010-04-15"));
        platform::data::closeDatabase(check);
    }

    // Texts inline, absolute part names and a previous reading stored as text, as openpyxl saves them.
    void batchReadsAWorkbookSavedByOpenpyxl()
    {
        TfrmOperation2 w;
        w.show();
        // The openpyxl file must bill like the others: previous 100 read from text, current 112,
        // zj 1782.
        QCOMPARE(importAndReview(w, QStringLiteral(WORKBOOK_TEST_DATA "/readings_openpyxl.xlsx")), QString());
        QCOMPARE(messages().texts(QStringLiteral("box")).first(),
            QStringLiteral("数据导入完毕！\n读取 1 行，导入 1 行，跳过 0 行（第一列为空）。"));
        QCOMPARE(
            testsql::row(QStringLiteral("select upls, ls, zj from cb where thismonth = 201003"), QStringLiteral(",")),
            QStringLiteral("100,112,1782"));
    }

    // A previous reading that is no number would bill the whole meter: the row is refused instead.
    void batchRefusesAPreviousReadingThatIsText()
    {
        const QString path = m_fx->dataFolder() + QStringLiteral("text.xlsx");
        // Row 1 has "abc" as the previous cold reading. Row 2 has " 100 " with spaces and an empty
        // fourth column, and must still be read as 100.
        QVERIFY(writeWorkbook(path, BatchColumnCaptions(appState().MeterNames),
            {{"201003", "A#101", "张三", 0, 0, "abc", 112, 2000, 2150, 0, 0, "一处"},
                {"201003", "A#101", "张三", "", 0, " 100 ", 112, 2000, 2150, 0, 0, "一处"}}));
        TfrmOperation2 w;
        w.show();
        // Only row 1 is refused, and the message names the meter from MeterNames[1].
        QCOMPARE(importAndReview(w, path),
            QStringLiteral("第1条数据：A#101的") + appState().MeterNames[1]
                + QStringLiteral("前刻度不是数字，处理失败"));
        // Row 2 billed a usage of 112 - 100 = 12, not the whole reading of 112.
        QCOMPARE(testsql::row(QStringLiteral("select lsyl, zj from cb where thismonth = 201003"), QStringLiteral(",")),
            QStringLiteral("12,1782"));
    }

    void batchRefusesAFormulaItCannotRead_data()
    {
        QTest::addColumn<QString>("file");
        // The xls case is left empty and built in the test with XlsFixture.
        QTest::newRow("xls") << QString(); // made in the test
        // written by a program that calculates nothing: the second row's formula has its result all the same
        QTest::newRow("xlsx") << QStringLiteral(WORKBOOK_TEST_DATA "/formula_readings.xlsx");
        QTest::newRow("ods") << QStringLiteral(WORKBOOK_TEST_DATA "/formula_readings.ods");
    }

    // A formula the workbook does not give the result of is no reading of 0 (a previous reading of "=60" beside 65
    // would bill 65): the row is refused, naming its cell, and the other rows go on.
    void batchRefusesAFormulaItCannotRead()
    {
        QFETCH(QString, file);
        QString path = file;
        // XlsFixture's rows and columns count from 1: captions go in row 1, and the readings in
        // rows 2 and 3.
        if (path.isEmpty()) {
            path = m_fx->dataFolder() + QStringLiteral("formula.xls");
            XlsFixture book;
            const QStringList captions = BatchColumnCaptions(appState().MeterNames);
            for (int c = 0; c < captions.size(); ++c)
                book.text(1, c + 1, captions.at(c));
            for (const int row : {2, 3}) {
                book.text(row, 1, QStringLiteral("201003"));
                book.text(row, 2, QStringLiteral("A#101"));
                for (const int c : {4, 5, 10, 11})
                    book.number(row, c, 0);
                book.number(row, 8, 2000);
                book.number(row, 9, 2150);
            }
            // Row 2 gets a formula with no stored result for its previous cold reading, next to a
            // current reading of 65. Row 3 is a normal 100 to 112 reading.
            book.textFormulaWithoutString(2, 6); // cold water, previous; its text result never comes
            book.number(2, 7, 65);
            book.number(3, 6, 100);
            book.number(3, 7, 112);
            QVERIFY(book.save(path));
        }

        TfrmOperation2 w;
        w.show();
        messages().queueFile(path);
        w.findChild<QPushButton *>("btnImport")->click();
        // Two rows are read and one is imported. The box also points to the result list for the
        // row that was not imported.
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("数据导入完毕！\n读取 2 行，导入 1 行，跳过 0 行（第一列为空）。\n"
                                        "有 1 行没有导入，见处理结果。")});
        // The memo names the cell by row 2, column 6 and the meter caption.
        QCOMPARE(w.findChild<QPlainTextEdit *>("Memo1")->toPlainText(),
            QStringLiteral("第2行第6列（冷水前刻度）是公式，工作簿中没有它的计算结果，该行没有导入；"
                           "请把公式改为数值后重新导入。"));
        // Only row 3 is staged, and reviewing it bills 112 - 100 = 12.
        QCOMPARE(StagedReadings().size(), 1);
        w.findChild<QPushButton *>("btnReview")->click();
        QCOMPARE(testsql::row(QStringLiteral("select upls, ls, lsyl from cb where thismonth = 201003"),
                     QStringLiteral(",")),
            QStringLiteral("100,112,12"));
        QCOMPARE(billsOfMarch().toInt(), 1);
    }

    // A reading that takes long shows a busy dialog; the window stays alive, and "取消" stages nothing.
    void batchReadingCanBeCancelled()
    {
        // A helper program that reads xls files slowly, so the import is still waiting when the
        // canceller acts.
        const QString program = writeSlowXlsReader(m_fx->dataFolder());
        QVERIFY(!program.isEmpty());
        platform::workbook_formats::setXlsHelperProgram(program);
        // The guard clears the helper program on every exit from the test, including a failed
        // QVERIFY, so later tests use the normal reader.
        const auto restore = qScopeGuard([] { platform::workbook_formats::setXlsHelperProgram(QString()); });
        XlsFixture book;
        book.text(2, 1, QStringLiteral("201003"));
        const QString path = m_fx->dataFolder() + QStringLiteral("slow.xls");
        QVERIFY(book.save(path));

        TfrmOperation2 w;
        w.show();
        // Created before the import is clicked so it can act on the busy dialog during the wait.
        WorkbookWaitCanceller operatorAtDesk;
        messages().queueFile(path);
        w.findChild<QPushButton *>("btnImport")->click();
        QVERIFY(operatorAtDesk.cancelled());
        // At least three ticks means the event loop kept running while the helper worked.
        QVERIFY(operatorAtDesk.ticks() >= 3); // the window went on while the helper worked
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("已取消读取工作簿，没有导入任何数据。")});
        // A cancelled import must stage nothing, so the review that follows bills nothing.
        QCOMPARE(scalar("select count(*) from plcb").toInt(), 0);
        w.findChild<QPushButton *>("btnReview")->click();
        QCOMPARE(billsOfMarch().toInt(), 0);
    }

    // The system's own export read back as it left: every staged room billed with no usage.
    void batchReadsBackItsOwnExport()
    {
        // The clock is set to 20 March 2010 so the query stages the March rooms due, as in
        // stagingTakesRoomsDueWithPreviousReadings.
        m_fx->env().clock().setNow(QDateTime(QDate(2010, 3, 20), QTime(9, 0)));
        TfrmOperation2 w;
        w.show();
        w.findChild<QPushButton *>("btnQuery")->click();
        const QString path = m_fx->dataFolder() + QStringLiteral("export.xlsx");
        messages().queueFile(path);
        // The export goes to the file queued for the chooser, and that file is imported back
        // unchanged.
        w.findChild<QPushButton *>("btnExport")->click();
        QVERIFY(QFile::exists(path));
        messages().clear();
        QCOMPARE(importAndReview(w, path), QString());
        QCOMPARE(messages().texts(QStringLiteral("box")).first(),
            QStringLiteral("数据导入完毕！\n读取 1 行，导入 1 行，跳过 0 行（第一列为空）。"));
        // The exported rows carry equal previous and current readings, so the bill's usages come
        // out as 0.
        QCOMPARE(testsql::row(
                     QStringLiteral("select fw_code, lsyl, ydl from cb where thismonth = 201003"), QStringLiteral(",")),
            QStringLiteral("A#101,0,0"));
    }

    void batchSaysWhenNothingWasRead()
    {
        const QString empty = m_fx->dataFolder() + QStringLiteral("empty.xlsx");
        QVERIFY(writeWorkbook(empty, BatchColumnCaptions(appState().MeterNames), {}));
        const QString damaged = m_fx->dataFolder() + QStringLiteral("damaged.xlsx");
        // The damaged file is the empty workbook cut to half its size, so it can no longer be read
        // as a workbook.
        QFile::copy(empty, damaged);
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(f.size() / 2));
        f.close();

        TfrmOperation2 w;
        w.show();
        // Both files are imported one after another. Each gives its own box: one for no data and
        // one for an unreadable file.
        for (const QString &path : {empty, damaged}) {
            messages().queueFile(path);
            w.findChild<QPushButton *>("btnImport")->click();
        }
        QCOMPARE(messages().texts(QStringLiteral("box")),
            (QStringList {
                QStringLiteral("工作簿中没有可导入的数据：empty.xlsx\n（第一张工作表第 2 到 3000 行的第一列都是空的）"),
                QStringLiteral("请选择EXCEL数据表格！\n工作簿文件已损坏或无法读取：damaged.xlsx")}));
        // Neither import may leave staged rows.
        QCOMPARE(scalar("select count(*) from plcb").toInt(), 0);
    }

    void anomaliesStrictlyAboveThreshold()
    {
        // Bill 701: cold usage 60 against a previous usage of 20, a rise of 40. Bill 702: 50
        // against 20, a rise of 30.
        QVERIFY(exec("insert into cb (id, fw_id, fw_code, lxr, thismonth, lsyl, up_ls1, ydl, up_db1) values "
                     "(701, 101, 'A#101', '张三', 201003, 60, 20, 10, 0)"));
        QVERIFY(exec("insert into cb (id, fw_id, fw_code, lxr, thismonth, lsyl, up_ls1) values "
                     "(702, 101, 'A#101', '张三', 201003, 50, 20)"));
        const auto names = appState().MeterNames;
        // With a cold threshold of 30, only 701 (rise 40) is above it. 702's rise of 30 is not
        // strictly above 30, so one row is found.
        QCOMPARE(RunAnomalyAnalysis(201003, {0, 30, 5, 0}, names), 1);
        QCOMPARE(testsql::row(QStringLiteral("select ycfx, lscy, fwlx, rscy from ycfx"), QStringLiteral(":")),
            QStringLiteral("冷水异常用量:40:一室一厅:NULL"));
        // At 40, 701's rise equals the threshold and is not counted. At 29, both 40 and 30 are
        // above it, giving 2.
        QCOMPARE(RunAnomalyAnalysis(201003, {0, 40, 0, 0}, names), 0);
        QCOMPARE(RunAnomalyAnalysis(201003, {0, 29, 0, 0}, names), 2);
        // With every threshold at 0, nothing is found.
        QCOMPARE(RunAnomalyAnalysis(201003, {0, 0, 0, 0}, names), 0);

        // A marker row shows that a rejected threshold leaves the earlier results in ycfx.
        QVERIFY(exec("insert into ycfx (ycfx) values ('kept')"));
        // Thresholds must be whole numbers, so "3.5" throws AppError.
        QVERIFY_THROWS_EXCEPTION(platform::AppError, AnomalyThresholdsFromTexts({"0", "3.5", "0", "0"}, names));
        QCOMPARE(scalar("select count(*) from ycfx").toInt(), 1);
        // An empty text reads as 0.
        QCOMPARE(AnomalyThresholdsFromTexts({"", "30", "0", "2"}, names), (std::array<int, 4> {0, 30, 0, 2}));
    }

    // "水电异常分析" as an operator opens it: the month typed, "查询显示", the rows counted in Chinese
    void anomalyWindowCountsItsRows()
    {
        QVERIFY(exec("insert into cb (id, fw_id, fw_code, lxr, thismonth, lsyl, up_ls1) values "
                     "(701, 101, 'A#101', '张三', 201003, 60, 20)"));
        // The window takes its thresholds as texts from AppState: cold at 30, the rest 0.
        appState().AnomalyThresholds = {QStringLiteral("0"), QStringLiteral("30"), QStringLiteral("0"),
            QStringLiteral("0")};
        OperatorDesk desk(*m_fx);
        // The window is opened through its menu action, as an operator would.
        QPointer<QWidget> window = desk.runAction("act_sdyc");
        QVERIFY(window);
        desk::typeSpin(window, "seYear", 2010);
        desk::typeSpin(window, "seMonth", 3);
        desk::press(window, "btnQuery");
        QCOMPARE(messages().texts(), QStringList());
        auto *grid = desk::control<platform::DataGrid>(window, "cxGrid2");
        QVERIFY(grid);
        // Bill 701's rise of 40 is above 30, so the grid footer counts one record.
        QCOMPARE(grid->footerText(QStringLiteral("glc")), QStringLiteral("记录数：1"));
        desk::shut(window);
    }

    void anomaliesAreFoundWhileAnotherWorkstationWrites()
    {
        QVERIFY(exec("insert into cb (id, fw_id, fw_code, lxr, thismonth, lsyl, up_ls1) values "
                     "(701, 101, 'A#101', '张三', 201003, 60, 20)"));
        const QString second = QStringLiteral("second workstation");
        {
            // A second connection holds an open transaction updating room 101's baseinfo row while
            // the analysis runs.
            const QSqlDatabase otherDb = ClientFixture::openConnection(second);
            platform::Transaction write(otherDb);
            QSqlQuery other(otherDb);
            QVERIFY(other.exec(QStringLiteral("update baseinfo set expand5 = 1600 where id = 101")));
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(RunAnomalyAnalysis(201003, {0, 30, 0, 0}, appState().MeterNames), 1);
            // Finishing within 2 s shows the analysis did not wait for the other connection's
            // uncommitted write.
            QVERIFY2(timer.elapsed() < 2000, "waited for the other workstation's write");
        }
        // Closed only after the block has ended the transaction, query and database handle that
        // used the connection.
        platform::data::closeDatabase(second);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // When runIfStarted returns a code, this process is a workstation started by a race test: it
    // runs only its job, read or batch, and exits with that code instead of running the tests.
    if (const auto code = workstations::runIfStarted(
            app.arguments(), {{QStringLiteral("read"), readJob()}, {QStringLiteral("batch"), batchJob()}}))
        return *code;
    ReadingsTest test;
    // Sets the source path for QFINDTESTDATA before the tests run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_readings.moc"
