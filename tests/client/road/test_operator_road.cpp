/*
 * Walks one operator through the rental client by clicks and keys, and checks the database after
 * each step. theOperatorsRoad runs the private step methods in order and moves the fixture clock
 * between them. addRoom, addTenant and readPreviousMonth leave their row ids in m_room, m_tenant
 * and m_bill, and later steps select by those ids, so no step can run alone. The seed includes a
 * neighbouring room with an unpaid bill; it is compared before and after steps to show they leave
 * it alone. Two more slots open toolbar functions and run the combined reading-and-charging window
 * on a separate tenancy.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "PrintedTexts.h"
#include "SqlTestHelpers.h"

#include "client/AllWindows.h"
#include "client/billing/uSf_sub.h"
#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/uMain.h"
#include "client/core/uPreView.h"
#include "client/tenancy/uFw.h"
#include "client/tenancy/uRz.h"
#include "lib/FormBase.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace desk;

namespace {

// Seed ids of the neighbour's room and bill, the rows the steps must leave unchanged.
constexpr int kOtherRoom = 200;
constexpr int kOtherBill = 900;
// The text of the message shown for a non-numeric entry; it is searched for inside longer
// messages.
const QString kBadNumber = QStringLiteral("输入不正确,请输入数值型!");

// Reads one value by SQL and passes it through exact, so the result compares directly with exact
// of the expected amount.
QString money(const char *sql, const QVariantList &params = {})
{
    return exact(scalar(sql, params).toDouble());
}

// What the office has before the operator starts: building JQ "金桥路88号" let as flats, the room type 两室一厅,
// and a neighbour, room JQ#102, let to 王芳 with an unpaid bill of its own.
const char *const kOffice[] = {
    "insert into baseinfo (id, flag, code, expand4, expand18, tp1) values (90, 16, '金桥路88号', 'JQ', '房屋出租', "
    "'住宅')",
    "insert into baseinfo (id, flag, code, name) values (91, 13, '两室一厅', '两室一厅')",
    "insert into baseinfo (id, flag, code, expand7, dxze, expand30, expand18, expand5, expand4, expand10, yskye, "
    "bm_id) values (200, 4, 'JQ#102', 'JQ', 'JQ102', '管理处', '房屋出租', '900', '0', 1, 0, '200')",
    "insert into baseinfo (id, flag, code, name, expand2, expand4, expand8, istrue) values (210, 2, '210', '王芳', "
    "'440101198505051234', '13900002222', 200, 1)",
    "insert into client_into (id, fw_id, fw_code, fwcode, kh_id, zkhname, startdate, enddate, jfdate, jzlx, "
    "jzlx_old, fwzj, istrue) values (220, 200, 'JQ#102', 'JQ102', 210, '王芳', '2026-01-10', '2027-01-10', 10, "
    "'月交租', '月交租', 900, 1)",
    "insert into cb (id, fw_id, fw_code, fwcode, kh_id, lxr, thismonth, cb_year, cb_month, cbdatetime, jzlx, zjyxq, "
    "fwzj, zj, ysje, ssje, yskye, isover, istrue, iscb) values (900, 200, 'JQ#102', 'JQ102', 210, '王芳', '202603', "
    "'2026', '03', '2026-03-10', '月交租', '2026-04-10', 900, 900, 900, 900, 0, 0, 1, 1)",
};

// Room JQ#103 (cold water 3.5 and electricity 1.15 a unit), let to 赵强 since 5 March, paid up to 5 April; its
// meters stood at 0, 50, 1000 and 0 at the check-in.
const char *const kThirdTenancy[] = {
    "insert into baseinfo (id, flag, code, expand7, dxze, expand30, expand18, expand5, expand4, expand10, yskye, "
    "bm_id, z1, z2, z3, z4, zjyxq) values (300, 4, 'JQ#103', 'JQ', 'JQ103', '管理处', '房屋出租', '1000', '0', 1, 0, "
    "'300', 0, 3.5, 1.15, 0, '2026-04-05')",
    "insert into baseinfo (id, flag, code, name, expand2, expand4, expand8, istrue) values (310, 2, '310', '赵强', "
    "'440101198808081234', '13700003333', 300, 1)",
    "insert into client_into (id, fw_id, fw_code, fwcode, kh_id, zkhname, startdate, enddate, kdrq, zjyxq_zx, jfdate, "
    "jzlx, jzlx_old, fwzj, rs, ls, df, mq, istrue) values (320, 300, 'JQ#103', 'JQ103', 310, '赵强', '2026-03-05', "
    "'2027-03-05', '2026-03-05', '2026-04-05', 5, '月交租', '月交租', 1000, 0, 50, 1000, 0, 1)",
};

} // namespace

// One operator walks the whole road by keys and clicks: a room and a tenant, the check-in, the previous month's
// reading and its correction, the payment, an arrears instalment and the check-out; the database checked at each step.
class OperatorRoadTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;
    // Both dialogs belong to the desk; the pointers are taken anew in each init and go stale once
    // cleanup drops the desk.
    TfrmSf_sub *m_payment = nullptr;
    TfrmTf_sub *m_finalReadings = nullptr;
    // Ids of the rows the road creates; they stay 0 until the step that finds them.
    qint64 m_room = 0;
    qint64 m_tenant = 0;
    qint64 m_bill = 0;

    RecordingMessages &messages() { return m_fx->env().messages(); }
    // Each day is set at 09:00, so only the date matters to the windows.
    void setToday(int year, int month, int day)
    {
        m_fx->env().clock().setNow(QDateTime(QDate(year, month, day), QTime(9, 0)));
    }

    QPointer<QWidget> runAction(const char *action) { return m_desk->runAction(action); }
    // Leaving an edit with a text that is no number: the one message says so.
    void expectBadNumberLeft()
    {
        // Exactly one message of any kind is expected; clearing it lets the next check for no
        // messages start from empty.
        const QStringList shown = messages().texts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(kBadNumber), qPrintable(shown.first()));
        messages().clear();
    }
    // A save refused over such a text: its message names the field.
    void expectBadNumberRefused(const char *label)
    {
        // Any box may carry the refusal, as long as it names both the number rule and the field's
        // label.
        const QStringList shown = messages().texts(QStringLiteral("box"));
        bool named = false;
        for (const QString &text : shown)
            named = named || (text.contains(kBadNumber) && text.contains(s(label)));
        QVERIFY2(named, qPrintable(s(label) + QStringLiteral(": ") + shown.join(QLatin1Char('|'))));
        // No question may have been asked, so the refusal came before any confirmation to save.
        QCOMPARE(messages().texts(QStringLiteral("ask")), QStringList());
        messages().clear();
    }
    QVariant room(const char *column) const
    {
        // The column name is spliced into the SQL because a placeholder binds only values; the id
        // is still bound.
        return testsql::scalar(
            QStringLiteral("select %1 from baseinfo where id = ?").arg(QLatin1String(column)), {m_room});
    }
    QVariant bill(const char *column) const
    {
        return testsql::scalar(QStringLiteral("select %1 from cb where id = ?").arg(QLatin1String(column)), {m_bill});
    }
    QString otherBill() const
    {
        // The neighbour's amounts, paid flag, client flag and paid date, joined by slashes and
        // compared whole before and after a step.
        return testsql::row(QStringLiteral("select ysje, ssje, yskye, isover, clientflag, cldate from cb where id = ?"),
            QStringLiteral("/"), {kOtherBill});
    }

    // The road's steps; they run only from theOperatorsRoad and in its order, since each needs the
    // rows the earlier ones left.
    void addRoom();
    void nestedWindowsFromTheRoomWindow();
    void addTenant();
    void checkIn();
    void readPreviousMonth();
    void correctMarchBill();
    void collectPayment();
    void collectArrears();
    void checkOut();

private Q_SLOTS:
    void init()
    {
        // The fixture works in an office folder, and the database is connected before anything is
        // inserted.
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        // The operator's name is what a payment later records in oprman_sf.
        appState().OperatorName = s("张会计");
        // With settlement on the 10th, a check-in on the clock's day takes a whole month's rent,
        // the 1200 checked in checkIn.
        appState().DefaultSettlementDay = QStringLiteral("10");
        // Amounts are left unrounded; the later checks expect cent values such as 175.95 and
        // 54.05.
        appState().RoundMoney = false;
        for (const char *sql : kOffice)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        // Shared lists that were already open before the seed are read again, so they include the
        // seeded rows.
        for (platform::Dataset *list : {DM().cdsAdd, DM().cdsHx})
            if (list->Active())
                list->Requery();

        // The desk is built last, on the connected and seeded fixture, and its payment and
        // final-readings dialogs are kept for the steps.
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
        m_payment = &m_desk->payment();
        m_finalReadings = &m_desk->finalReadings();
    }
    void cleanup()
    {
        // Desk before fixture; then the global app state, which init changed, is reset.
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    // The functions that no home page button or window reaches have a toolbar button each.
    void functionsOpenFromTheirToolbarButtons_data()
    {
        // Each row holds the main window's toolbar button, the class of the window it opens, and
        // that window's caption.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("caption");
        QTest::newRow("combined reading and charging") << "ToolButton21"
                                                       << "TfrmOperation1" << s("抄表收费合并");
        QTest::newRow("usage anomalies") << "ToolButton22"
                                         << "Tfrmsdyc" << s("水电异常分析");
        QTest::newRow("deposit refunds") << "ToolButton23"
                                         << "TfrmBaseinfo" << s("中途退押金");
        QTest::newRow("rent received in advance") << "ToolButton24"
                                                  << "TfrmBaseinfo" << s("租金预收");
        QTest::newRow("depreciation") << "ToolButton25"
                                      << "TfrmBaseinfo" << s("折旧及摊销");
        QTest::newRow("equipment") << "ToolButton26"
                                   << "TfrmBaseinfo" << s("设备资料管理");
    }
    void functionsOpenFromTheirToolbarButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, windowClass);
        QFETCH(QString, caption);
        // The button must exist and be enabled; otherwise the click would do nothing and an old
        // form would be compared.
        auto *toolButton = m_desk->main().findChild<QToolButton *>(button);
        QVERIFY(toolButton && toolButton->isEnabled());
        // The last form shown before the click is kept, so the window after it can be proved new.
        QWidget *before = LastShownForm();
        QTest::mouseClick(toolButton, Qt::LeftButton);
        QPointer<QWidget> window = LastShownForm();
        QVERIFY(window && window != before);
        // Class name and caption together tell apart the windows that share a class, as the
        // TfrmBaseinfo rows do.
        QCOMPARE(QString::fromLatin1(window->metaObject()->className()), windowClass);
        QCOMPARE(window->windowTitle(), caption);
        // While the window is open, the first status panel names it; after it is shut, only the
        // prefix stays.
        QCOMPARE(m_desk->main().statusPanel(0), s("当前窗体：") + caption);
        QCOMPARE(messages().texts(), QStringList());
        shut(window);
        QCOMPARE(m_desk->main().statusPanel(0), s("当前窗体："));
    }

    // "抄表收费合并" of JQ#103 on 5 April: found by the search buttons, read, printed, charged; the paid bill stays
    // current, so that its print is refused and the neighbour's bill is never printed in its place.
    void combinedReadingAndCharging()
    {
        // The clock includes seconds because the print carries the time it was made.
        m_fx->env().clock().setNow(QDateTime(QDate(2026, 4, 5), QTime(14, 37, 25)));
        // The third tenancy is inserted only in this slot, so only here does room 300 exist.
        for (const char *sql : kThirdTenancy)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        auto *toolButton = m_desk->main().findChild<QToolButton *>(QStringLiteral("ToolButton21"));
        QVERIFY(toolButton);
        QTest::mouseClick(toolButton, Qt::LeftButton);
        QPointer<QWidget> window = opened("frmOperation1");
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), s("抄表收费合并"));
        auto *grid = control<platform::DataGrid>(window, "cxGrid1");
        QVERIFY(grid);
        // the rooms the list shows, from its column "房号"
        auto listed = [grid] {
            // Column 2 of cxGrid1 holds the room code, read straight from the view's model.
            QStringList rooms;
            const QAbstractItemModel *model = grid->view()->model();
            for (int r = 0; r < model->rowCount(); ++r)
                rooms << model->index(r, 2).data().toString();
            return rooms;
        };
        // Only the neighbour's unpaid bill is listed; room 300 has no bill yet.
        QCOMPARE(listed(), QStringList {QStringLiteral("JQ#102")});

        // 抄表 → 选 → the readings → 保存
        press(window, "btnAdd");
        WALK(pickRow(window, "btnSel", "frmSel_fw", "cxGrid2", "id", 300));
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(control<QLineEdit>(window, "DBEdtRoom")->text(), QStringLiteral("JQ#103"));
        // The previous readings come from the tenancy's check-in: ls 50 and df 1000.
        QCOMPARE(control<QLineEdit>(window, "edtUpls")->text(), QStringLiteral("50"));
        QCOMPARE(control<QLineEdit>(window, "edtUpydl")->text(), QStringLiteral("1000"));
        type(window, "edtRs", QStringLiteral("0"));
        type(window, "edtLs", QStringLiteral("61.25"));
        type(window, "edtDf", QStringLiteral("1234.6"));
        type(window, "edtMq", QStringLiteral("0"));
        press(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        // Room 300 had no bill before, so its one row is the new one.
        m_bill = scalar("select id from cb where fw_id = 300").toLongLong();
        QVERIFY(m_bill > 0);
        // Month 4 of the clock's year.
        QCOMPARE(bill("thismonth").toString(), QStringLiteral("202604"));
        QCOMPARE(exact(bill("ls").toDouble()), exact(61.25));
        QCOMPARE(exact(bill("df").toDouble()), exact(1234.6));
        QCOMPARE(exact(bill("rs").toDouble()), exact(0));
        QCOMPARE(exact(bill("mq").toDouble()), exact(0));
        QCOMPARE(exact(bill("upls").toDouble()), exact(50));
        QCOMPARE(exact(bill("upydl").toDouble()), exact(1000));
        // 11.25 is the typed 61.25 less the 50 carried over as upls.
        QCOMPARE(exact(bill("lsyl").toDouble()), exact(11.25));
        // Saved but not charged yet.
        QCOMPARE(bill("isover").toInt(), 0);
        // the new bill is current and its amounts show in the charging group
        QCOMPARE(control<QLineEdit>(window, "DBEdtRoom")->text(), QStringLiteral("JQ#103"));
        const double due = bill("ysje").toDouble();
        QVERIFY(due > 0);
        // The charging group shows the bill's amount due.
        QCOMPARE(exact(control<QLineEdit>(window, "lbl_ysje")->text().toDouble()), exact(due));

        // the search buttons
        type(window, "Edit1", QStringLiteral("103"));
        // A search for 103 narrows the list to room 300's bill; the full list shows both unpaid
        // bills, and the new bill is chosen again so it is current when printing.
        press(window, "btnQuery");
        QCOMPARE(listed(), QStringList {QStringLiteral("JQ#103")});
        press(window, "btnAll");
        QCOMPARE(listed(), (QStringList {QStringLiteral("JQ#102"), QStringLiteral("JQ#103")}));
        WALK(clickRow(window, "cxGrid1", "id", m_bill));

        // printed before it is paid, with the time of day it was printed
        press(window, "btnPrint");
        // Printing opens the preview without any message.
        QCOMPARE(messages().texts(), QStringList());
        QVERIFY(m_desk->preview().isVisible());
        const QStringList printed = printedTexts(m_desk->preview().Preview()->Report());
        // The print carries the time from the fixture clock, to the second.
        QVERIFY2(printed.contains(s("MemoPrinted=打印时间：2026-04-05 14:37:25")), qPrintable(printed.join('\n')));
        // The preview is closed so that its visibility can be tested again after the second print.
        m_desk->preview().close();

        // 收费: the whole amount received
        const QString neighbour = otherBill();
        press(window, "btnCharge");
        QVERIFY(m_payment->isVisible());
        // The payment dialog proposes the whole amount due as received.
        QCOMPARE(exact(control<QLineEdit>(m_payment, "edtssje")->text().toDouble()), exact(due));
        press(m_payment, "btnOk");
        QTRY_VERIFY(!m_payment->isVisible());
        QCOMPARE(messages().texts(), QStringList());
        // Paid in full: the bill is over, received equals due, nothing is outstanding, the clock's
        // day and the operator are recorded, and the readings are untouched.
        QCOMPARE(bill("isover").toInt(), 1);
        QCOMPARE(exact(bill("ssje").toDouble()), exact(due));
        QCOMPARE(exact(bill("yskye").toDouble()), exact(0));
        QCOMPARE(bill("cldate").toString(), QStringLiteral("2026-04-05"));
        QCOMPARE(bill("oprman_sf").toString(), s("张会计"));
        QCOMPARE(exact(bill("ls").toDouble()), exact(61.25));
        QCOMPARE(exact(bill("df").toDouble()), exact(1234.6));

        // the paid bill is still the current row: its print is refused, the neighbour's is not printed instead
        QCOMPARE(control<QLineEdit>(window, "DBEdtRoom")->text(), QStringLiteral("JQ#103"));
        // The dataset still rests on the paid bill, checked by id.
        QCOMPARE(grid->dataset()->FieldByName(QStringLiteral("id")).AsLargeInt(), m_bill);
        press(window, "btnPrint");
        // Printing the paid bill is refused with one message, and no preview opens.
        QCOMPARE(messages().texts(), QStringList {s("没有数据打印")});
        QCOMPARE(messages().entries().first().title, s("提示信息"));
        QVERIFY(!m_desk->preview().isVisible());
        // The neighbour's row is as it was, so the refused print did not fall on it.
        QCOMPARE(otherBill(), neighbour);
        messages().clear();

        // read again, the list holds the unpaid bills only
        press(window, "btnAll");
        // After the list is read again, the paid bill drops out and only the neighbour's remains.
        QCOMPARE(listed(), QStringList {QStringLiteral("JQ#102")});
        shut(window);
    }

    // The steps share m_room, m_tenant and m_bill and must run in this order; the clock moves
    // forward between them so that each window sees the day its step needs.
    void theOperatorsRoad()
    {
        setToday(2026, 3, 10);
        WALK(addRoom());
        WALK(nestedWindowsFromTheRoomWindow());
        WALK(addTenant());
        WALK(checkIn());
        setToday(2026, 4, 5);
        WALK(readPreviousMonth());
        WALK(correctMarchBill());
        setToday(2026, 4, 8);
        WALK(collectPayment());
        setToday(2026, 4, 15);
        WALK(collectArrears());
        setToday(2026, 4, 20);
        WALK(checkOut());
    }
};

// "新增房间": building, room number, type, area and prices typed; a letter in the area is refused, grouped digits
// taken.
void OperatorRoadTest::addRoom()
{
    // The room list window, opened by its desk action.
    QPointer<QWidget> rooms = runAction("act_client_fw");
    QVERIFY(rooms);
    // Adding enables the input group; saving or cancelling disables it again.
    press(rooms, "btnAdd");
    QVERIFY(control<QGroupBox>(rooms, "GroupBox1")->isEnabled());
    // The building is chosen from a list, the number is typed, and the room type is chosen by
    // name.
    choose(rooms, "RzDBEdit12", QStringLiteral("JQ"));
    type(rooms, "code4", QStringLiteral("101"));
    choose(rooms, "edtexpand8", s("两室一厅"));
    // Leaving an edit that holds 12a shows the bad-number message at once.
    type(rooms, "edtexpand1", QStringLiteral("12a"));
    expectBadNumberLeft();
    // Saving with 12a still there is refused with a box naming 面积, and no room row is added.
    press(rooms, "btnSave");
    expectBadNumberRefused("面积");
    // Only the seed's room has flag 4 so far.
    QCOMPARE(scalar("select count(*) from baseinfo where flag = 4").toInt(), 1);

    type(rooms, "edtexpand1", QStringLiteral("50"));
    type(rooms, "edtexpand2", QStringLiteral("24"));
    // 0.6 with the area of 50 gives the 30 stored as expand13 below.
    type(rooms, "edtckzj", QStringLiteral("0.6"));
    // Typed with a group separator and taken as 1200.
    type(rooms, "edtyj1", QStringLiteral("1,200"));
    type(rooms, "edtyj2", QStringLiteral("300"));
    type(rooms, "edtz2", QStringLiteral("3.5"));
    type(rooms, "edtz3", QStringLiteral("1.15"));
    QCOMPARE(messages().texts(), QStringList());
    // worked out as the fields were left
    QCOMPARE(control<QLineEdit>(rooms, "edtexpand5")->text(), QStringLiteral("1200"));
    // 1500 is edtyj1 plus edtyj2, 1200 + 300; edtexpand5 takes the 1200 of edtyj1.
    QCOMPARE(control<QLineEdit>(rooms, "edtexpand4")->text(), QStringLiteral("1500"));
    press(rooms, "btnSave");
    QCOMPARE(messages().texts(), QStringList());
    // Saving closes the input group.
    QVERIFY(!control<QGroupBox>(rooms, "GroupBox1")->isEnabled());

    // The room code is the building and the number joined by '#'; the id is kept for every later
    // step.
    m_room = scalar("select id from baseinfo where flag = 4 and code = 'JQ#101'").toLongLong();
    QVERIFY(m_room > 0);
    // dxze holds the same code without the '#', and expand23 the number alone.
    QCOMPARE(room("dxze").toString(), QStringLiteral("JQ101"));
    QCOMPARE(room("expand23").toString(), QStringLiteral("101"));
    // expand8 keeps the seed's room-type row id 91, and fwlx its name.
    QCOMPARE(room("expand8").toInt(), 91);
    QCOMPARE(room("fwlx").toString(), s("两室一厅"));
    QCOMPARE(room("expand18").toString(), s("房屋出租"));
    QCOMPARE(exact(room("expand1").toDouble()), exact(50));
    QCOMPARE(exact(room("expand5").toDouble()), exact(1200));
    // 30 = area 50 × 0.6.
    QCOMPARE(exact(room("expand13").toDouble()), exact(30));
    QCOMPARE(exact(room("yj1").toDouble()), exact(1200));
    QCOMPARE(exact(room("expand4").toDouble()), exact(1500));
    QCOMPARE(exact(room("z2").toDouble()), exact(3.5));
    QCOMPARE(exact(room("z3").toDouble()), exact(1.15));
    // A new room starts with expand10 of 0; check-in sets it to 1.
    QCOMPARE(room("expand10").toInt(), 0);
    shut(rooms);
}

// The room window opens the tenants through the main window, the tenants the tenant types; both closed, the room
// window still switches its own controls.
void OperatorRoadTest::nestedWindowsFromTheRoomWindow()
{
    // The room window stays open while the tenants window opens from the main window and the
    // tenant types open from the tenants window.
    QPointer<QWidget> rooms = runAction("act_client_fw");
    QVERIFY(rooms);
    QPointer<QWidget> tenants = runAction("act_client_lr");
    QVERIFY(tenants);
    QCOMPARE(tenants->objectName(), QStringLiteral("frmClient"));
    press(tenants, "BitBtn3");
    // BitBtn3 of the tenants window shows a form of its own, which must differ from the tenants
    // window.
    QPointer<QWidget> types = LastShownForm();
    QVERIFY(types && types != tenants);
    QCOMPARE(messages().texts(), QStringList());
    shut(types);
    shut(tenants);

    // With the nested windows closed, the room window must still switch between browsing and
    // editing.
    press(rooms, "btnAdd");
    QVERIFY2(control<QGroupBox>(rooms, "GroupBox1")->isEnabled(), "the input box stays off");
    usable(control<QPushButton>(rooms, "btnSave"), "btnSave");
    usable(control<QPushButton>(rooms, "btnCancel"), "btnCancel");
    press(rooms, "btnCancel");
    QVERIFY(!control<QGroupBox>(rooms, "GroupBox1")->isEnabled());
    usable(control<QPushButton>(rooms, "btnAdd"), "btnAdd");
    // Cancelling wrote nothing: there are two flag-4 rows, the seed's and JQ#101.
    QCOMPARE(scalar("select count(*) from baseinfo where flag = 4").toInt(), 2);
    shut(rooms);
}

// "客户资料": a new tenant typed and saved.
void OperatorRoadTest::addTenant()
{
    QPointer<QWidget> tenants = runAction("act_client_lr");
    QVERIFY(tenants);
    press(tenants, "btnAdd");
    // Name, identity number and phone are typed; the saved row's expand2 and expand4 hold the last
    // two.
    type(tenants, "name2", s("李明"));
    type(tenants, "RzDBEdit3", QStringLiteral("440101199001011234"));
    type(tenants, "RzDBEdit4", QStringLiteral("13800001111"));
    press(tenants, "btnSave");
    QCOMPARE(messages().texts(), QStringList());
    // The new tenant's id is found by name.
    m_tenant = scalar("select id from baseinfo where flag = 2 and name = ?", {s("李明")}).toLongLong();
    QVERIFY(m_tenant > 0);
    // A new tenant's code is its own id as text.
    QCOMPARE(scalar("select code from baseinfo where id = ?", {m_tenant}).toString(), QString::number(m_tenant));
    // istrue is 1, and expand15 is the clock's day at saving.
    QCOMPARE(scalar("select expand2 || '/' || expand4 || '/' || istrue || '/' || expand15 from baseinfo where id = ?",
                 {m_tenant})
                 .toString(),
        QStringLiteral("440101199001011234/13800001111/1/2026-03-10"));
    shut(tenants);
}

// "入住登记" of JQ#101 for 李明: the tenant chosen with "选", the tenants looked at and left, the meters, the rent
// typed "1,200", 100 less received than due, then a fee added: the amount received stays as typed and the balance
// follows the total.
void OperatorRoadTest::checkIn()
{
    QPointer<QWidget> rooms = runAction("act_client_fw");
    QVERIFY(rooms);
    // The new room is chosen, and BitBtn3 opens the check-in form, found by object name.
    WALK(clickRow(rooms, "cxGrid2", "id", m_room));
    press(rooms, "BitBtn3");
    QPointer<QWidget> window = opened("frmRz");
    QVERIFY(window);

    // The tenant is picked by id in the client selection window, and its name fills zkhname.
    WALK(pickRow(window, "BitBtn1", "frmSel_client", "cxGrid3", "id", m_tenant));
    QCOMPARE(control<QLineEdit>(window, "zkhname")->text(), s("李明"));

    press(window, "BitBtn4"); // "客户资料" and back
    QPointer<QWidget> tenants = opened("frmClient");
    QVERIFY(tenants);
    // After the tenants window is shut, the check-in form must still be open with the chosen
    // tenant kept.
    shut(tenants);
    QVERIFY(window);
    QCOMPARE(control<QLineEdit>(window, "zkhname")->text(), s("李明"));

    // 10 March, settled on the 10th: a whole month's rent and the deposits
    QCOMPARE(control<QLineEdit>(window, "yjfy")->text(), QStringLiteral("1200"));
    QCOMPARE(control<QLineEdit>(window, "sbyj")->text(), QStringLiteral("1500"));
    // 2700 due = 1200 rent + 1500 deposits.
    QCOMPARE(control<QLineEdit>(window, "ysje")->text(), QStringLiteral("2700"));
    type(window, "rs", QStringLiteral("10"));
    type(window, "ls", QStringLiteral("100"));
    type(window, "df", QStringLiteral("2000"));
    type(window, "mq", QStringLiteral("5"));
    type(window, "fwzj", QStringLiteral("1,200"));
    // Receiving 2600 of 2700 leaves 100 outstanding.
    type(window, "hj", QStringLiteral("2600"));
    QCOMPARE(control<QLineEdit>(window, "yskye")->text(), QStringLiteral("100"));
    // A fee of 50 raises the amount due to 2750; the received amount is not changed, so the
    // balance becomes 150.
    type(window, "rzqt", QStringLiteral("50"));
    QCOMPARE(control<QLineEdit>(window, "ysje")->text(), QStringLiteral("2750"));
    QCOMPARE(control<QLineEdit>(window, "hj")->text(), QStringLiteral("2600")); // the cash taken stays as typed
    // The balance is checked as due less received, read back from the edits.
    const double due = control<QLineEdit>(window, "ysje")->text().toDouble();
    const double received = control<QLineEdit>(window, "hj")->text().toDouble();
    QCOMPARE(exact(control<QLineEdit>(window, "yskye")->text().toDouble()), exact(due - received));
    // Receiving 2650 of 2750 brings the balance back to 100.
    type(window, "hj", QStringLiteral("2650"));
    QCOMPARE(control<QLineEdit>(window, "yskye")->text(), QStringLiteral("100"));
    QCOMPARE(messages().texts(), QStringList());

    // BitBtn3 saves and closes the form, so the QPointer turns null.
    press(window, "BitBtn3");
    QTRY_VERIFY(!window);
    QCOMPARE(messages().texts(), QStringList());

    const QVariantList id {m_room};
    // There is one live tenancy for the room, holding every typed value.
    QCOMPARE(scalar("select count(*) from client_into where istrue = 1 and fw_id = ?", id).toInt(), 1);
    QCOMPARE(scalar("select kh_id from client_into where fw_id = ?", id).toLongLong(), m_tenant);
    QCOMPARE(money("select fwzj from client_into where fw_id = ?", id), exact(1200));
    QCOMPARE(money("select rzqt from client_into where fw_id = ?", id), exact(50));
    QCOMPARE(money("select ysje from client_into where fw_id = ?", id), exact(2750));
    QCOMPARE(money("select hj from client_into where fw_id = ?", id), exact(2650));
    QCOMPARE(money("select yskye from client_into where fw_id = ?", id), exact(100));
    QCOMPARE(money("select rs from client_into where fw_id = ?", id), exact(10));
    QCOMPARE(money("select ls from client_into where fw_id = ?", id), exact(100));
    QCOMPARE(money("select df from client_into where fw_id = ?", id), exact(2000));
    QCOMPARE(money("select mq from client_into where fw_id = ?", id), exact(5));
    // The tenancy starts on the clock's day and is paid one month ahead.
    QCOMPARE(scalar("select startdate || ' ' || zjyxq_zx from client_into where fw_id = ?", id).toString(),
        QStringLiteral("2026-03-10 2026-04-10"));
    // The room is marked let, keeps its rent, and carries the tenancy's 100 outstanding.
    QCOMPARE(room("expand10").toInt(), 1);
    QCOMPARE(exact(room("expand5").toDouble()), exact(1200));
    QCOMPARE(exact(room("yskye").toDouble()), exact(100));
    // The tenant's expand8 points back to the room.
    QCOMPARE(scalar("select expand8 from baseinfo where id = ?", {m_tenant}).toLongLong(), m_room);
    shut(rooms);
}

// 5 April, "每月抄表" of March: the month typed into its spin box stays while the room is chosen with "选" and the
// readings are typed; a letter in a reading is refused and nothing is written; saving a bill of the month whose rent
// the check-in took asks first.
void OperatorRoadTest::readPreviousMonth()
{
    QPointer<QWidget> reading = runAction("act_sf_cb");
    QVERIFY(reading);
    press(reading, "btnAdd");
    // A new reading proposes the clock's month, 4.
    QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 4);
    // Month 3 is typed before the room is picked, and it must still be 3 afterwards.
    typeSpin(reading, "seMonth", 3);
    WALK(pickRow(reading, "btnSel", "frmSel_fw", "cxGrid2", "id", m_room));
    QCOMPARE(messages().texts(), QStringList());
    QCOMPARE(control<QLineEdit>(reading, "DBEdtRoom")->text(), QStringLiteral("JQ#101"));
    QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 3);
    QCOMPARE(control<QSpinBox>(reading, "seYear")->value(), 2026);
    // the check-in's readings are the previous ones
    QCOMPARE(control<QLineEdit>(reading, "edtUpls")->text(), QStringLiteral("100"));
    QCOMPARE(control<QLineEdit>(reading, "edtUpydl")->text(), QStringLiteral("2000"));

    // 12a in the hot-water reading gives the message on leaving, then a refused save naming 热水现刻度,
    // and no bill is written.
    type(reading, "edtRs", QStringLiteral("12a"));
    expectBadNumberLeft();
    press(reading, "btnSave");
    expectBadNumberRefused("热水现刻度");
    QCOMPARE(scalar("select count(*) from cb where fw_id = ?", {m_room}).toInt(), 0);

    type(reading, "edtRs", QStringLiteral("12"));
    // Cold water 112 and electricity 2153, against the previous 100 and 2000.
    type(reading, "edtLs", QStringLiteral("112"));
    type(reading, "edtDf", QStringLiteral("2153"));
    type(reading, "edtMq", QStringLiteral("6"));
    QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 3);
    // March's rent was paid at check-in: the operator is asked and saves the bill all the same
    messages().queueAnswer(true);
    // The answer is queued before the press, since the question is asked during the save.
    press(reading, "btnSave");
    QCOMPARE(messages().texts(QStringLiteral("ask")),
        QStringList {s("本次账单的房租期从2026-03-10开始，而该房间的房租已交至2026-04-10，"
                       "已交的房租将被重复收取。是否仍要保存？")});
    // The question is the only message.
    QCOMPARE(messages().texts().size(), 1);
    messages().clear();
    // Saved: the input group is off again.
    QVERIFY(!control<QGroupBox>(reading, "GroupBox1")->isEnabled());

    m_bill = scalar("select id from cb where fw_id = ?", {m_room}).toLongLong();
    QVERIFY(m_bill > 0);
    QCOMPARE(bill("thismonth").toString(), QStringLiteral("202603"));
    QCOMPARE(bill("cb_month").toString(), QStringLiteral("03"));
    QCOMPARE(bill("cb_year").toString(), QStringLiteral("2026"));
    // lxr takes the tenant's name from the tenancy.
    QCOMPARE(bill("lxr").toString(), s("李明"));
    // 12 = 112 − 100 and 153 = 2153 − 2000.
    QCOMPARE(exact(bill("lsyl").toDouble()), exact(12));
    QCOMPARE(exact(bill("ydl").toDouble()), exact(153));
    QCOMPARE(exact(bill("lsfy").toDouble()), exact(42)); // 12 × 3.5
    QCOMPARE(exact(bill("ydfy").toDouble()), exact(175.95)); // 153 × 1.15, to the cent
    QCOMPARE(bill("isover").toInt(), 0);
    // the bill's total is its parts, and the amount due and received start from it
    const double parts = bill("fwzj").toDouble() + bill("rsfy").toDouble() + bill("lsfy").toDouble()
        + bill("ydfy").toDouble() + bill("mqfy").toDouble() + bill("dsf").toDouble() + bill("swf").toDouble()
        + bill("field1").toDouble() + bill("field2").toDouble() + bill("field3").toDouble() + bill("field4").toDouble()
        + bill("field5").toDouble() + bill("field6").toDouble();
    // Compared as two-decimal text, so rounding in the double sum cannot fail it.
    QCOMPARE(QString::number(bill("zj").toDouble(), 'f', 2), QString::number(parts, 'f', 2));
    // The amounts due and received both start at the total, while isover stays 0.
    QCOMPARE(exact(bill("ysje").toDouble()), exact(bill("zj").toDouble()));
    QCOMPARE(exact(bill("ssje").toDouble()), exact(bill("zj").toDouble()));
    shut(reading);
}

// "编辑" and "保存" of the March bill: the cold-water reading corrected, the month kept as "03".
void OperatorRoadTest::correctMarchBill()
{
    QPointer<QWidget> reading = runAction("act_sf_cb");
    QVERIFY(reading);
    // The bill made in the previous step is chosen by id.
    WALK(clickRow(reading, "cxGrid1", "id", m_bill));
    // The amount due before the edit, kept to check the change.
    const double before = bill("ysje").toDouble();
    press(reading, "btnEdit");
    QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 3);
    // Cold water 113 instead of 112.
    type(reading, "edtLs", QStringLiteral("113"));
    press(reading, "btnSave");
    QCOMPARE(messages().texts(), QStringList());
    QVERIFY(!control<QGroupBox>(reading, "GroupBox1")->isEnabled());
    // Editing updates the same bill; no second row appears.
    QCOMPARE(scalar("select count(*) from cb where fw_id = ?", {m_room}).toInt(), 1);
    QCOMPARE(bill("cb_month").toString(), QStringLiteral("03"));
    QCOMPARE(bill("thismonth").toString(), QStringLiteral("202603"));
    // 13 = 113 − 100, and 13 × 3.5 = 45.5, which is 3.5 more than before.
    QCOMPARE(exact(bill("lsyl").toDouble()), exact(13));
    QCOMPARE(exact(bill("lsfy").toDouble()), exact(45.5));
    // The amount due rises by the same 3.5, compared to two decimals.
    QCOMPARE(QString::number(bill("ysje").toDouble(), 'f', 2), QString::number(before + 3.5, 'f', 2));
    shut(reading);
}

// 8 April, "租户交钱": "编辑", "收费" in the payment dialog with 200 less than due; the list is read again and rests on
// the neighbour's bill, which "保存" leaves as it was.
void OperatorRoadTest::collectPayment()
{
    // The neighbour's bill as it stands, to be compared after the save below.
    const QString neighbour = otherBill();
    QVERIFY(neighbour != QStringLiteral("<none>"));
    QPointer<QWidget> payments = runAction("act_sf");
    QVERIFY(payments);
    // The bill is chosen in cxGrid3 by id.
    WALK(clickRow(payments, "cxGrid3", "id", m_bill));
    const double due = bill("ysje").toDouble();
    press(payments, "btnEdit");
    // btnPay shows the payment dialog, which proposes the whole amount due.
    press(payments, "btnPay");
    QVERIFY(m_payment->isVisible());
    QCOMPARE(exact(control<QLineEdit>(m_payment, "edtssje")->text().toDouble()), exact(due));
    // 12a gives the message on leaving and a refusal naming 财务实收金额; the dialog stays open and the
    // bill stays unpaid.
    type(m_payment, "edtssje", QStringLiteral("12a"));
    expectBadNumberLeft();
    press(m_payment, "btnOk");
    expectBadNumberRefused("财务实收金额");
    QVERIFY(m_payment->isVisible());
    QCOMPARE(bill("isover").toInt(), 0);

    // Paying 200 less than due makes the dialog show 200 outstanding.
    const double paid = due - 200;
    type(m_payment, "edtssje", QString::number(paid, 'f', 2));
    QCOMPARE(exact(control<QLineEdit>(m_payment, "edtyskye")->text().toDouble()), exact(200));
    press(m_payment, "btnOk");
    QTRY_VERIFY(!m_payment->isVisible());
    QCOMPARE(messages().texts(), QStringList());

    // The bill is settled with 200 still owed: it is over, paid as typed, 200 outstanding, with
    // the clock's day and the operator recorded.
    QCOMPARE(bill("isover").toInt(), 1);
    QCOMPARE(exact(bill("ssje").toDouble()), exact(paid));
    QCOMPARE(exact(bill("yskye").toDouble()), exact(200));
    QCOMPARE(bill("cldate").toString(), QStringLiteral("2026-04-08"));
    QCOMPARE(bill("oprman_sf").toString(), s("张会计"));
    // the check-in's 100 and the bill's 200
    QCOMPARE(exact(room("yskye").toDouble()), exact(300));

    // the list now rests on the neighbour's bill
    auto *save = control<QPushButton>(payments, "btnSave");
    QVERIFY(save);
    // The save button is pressed only if it can be; either way the neighbour's bill must come out
    // unchanged and this bill must stay paid.
    if (save->isVisible() && save->isEnabled())
        QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(otherBill(), neighbour);
    QCOMPARE(bill("isover").toInt(), 1);
    shut(payments);
}

// 15 April, "补收租费用": 120 of the 200 outstanding collected.
void OperatorRoadTest::collectArrears()
{
    // The action must exist in the main window and be enabled before it is run.
    QAction *action = m_desk->main().FindAction(QStringLiteral("act_szyskjs"));
    QVERIFY(action && action->isEnabled());
    QPointer<QWidget> arrears = runAction("act_szyskjs");
    QVERIFY(arrears);
    // The bill with 200 outstanding is chosen.
    WALK(clickRow(arrears, "cxGrid3", "id", m_bill));
    press(arrears, "btnAdd");
    // 12a gives the message on leaving and a refused save naming 收取金额, and no flag-117 row is
    // written.
    type(arrears, "edtexpand12", QStringLiteral("12a"));
    expectBadNumberLeft();
    press(arrears, "btnSave");
    expectBadNumberRefused("收取金额");
    QCOMPARE(scalar("select count(*) from baseinfo where flag = 117").toInt(), 0);

    type(arrears, "edtexpand12", QStringLiteral("120"));
    // 120 of 200 leaves 80, shown as soon as the amount is entered.
    QCOMPARE(control<QLineEdit>(arrears, "edtexpand13")->text(), QStringLiteral("80"));
    // The save asks for confirmation, so the yes is queued first.
    messages().queueAnswer(true);
    press(arrears, "btnSave");
    // Only the question is shown, with no box.
    QCOMPARE(messages().texts("ask"), QStringList {s("此功能将关联很多数据的变化，是否确认输入正确？")});
    QCOMPARE(messages().texts("box"), QStringList());
    messages().clear();

    // The new row is found by bm_id, the bill's id; it stores 120 and 80, the room in expand8, and
    // the amount in words in dxze.
    QCOMPARE(money("select expand12 from baseinfo where flag = 117 and bm_id = ?", {m_bill}), exact(120));
    QCOMPARE(money("select expand13 from baseinfo where flag = 117 and bm_id = ?", {m_bill}), exact(80));
    QCOMPARE(scalar("select expand8 from baseinfo where flag = 117 and bm_id = ?", {m_bill}).toLongLong(), m_room);
    QCOMPARE(
        scalar("select dxze from baseinfo where flag = 117 and bm_id = ?", {m_bill}).toString(), s("壹佰贰拾元整"));
    // The bill drops to 80 outstanding, and the room to 180: 100 from check-in plus 80.
    QCOMPARE(exact(bill("yskye").toDouble()), exact(80));
    QCOMPARE(exact(room("yskye").toDouble()), exact(180));
    shut(arrears);
}

// 20 April, "退房处理": the final readings, 100 of rent owed typed after a refused letter, the settlement confirmed.
void OperatorRoadTest::checkOut()
{
    QPointer<QWidget> rooms = runAction("act_client_fw");
    QVERIFY(rooms);
    WALK(clickRow(rooms, "cxGrid2", "id", m_room));
    // BitBtn6 opens the check-out form, and the final-readings dialog shows over it; the test
    // waits up to 2 seconds for the dialog.
    press(rooms, "BitBtn6");
    QPointer<QWidget> window = opened("frmSfTf");
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(m_finalReadings->isVisible(), 2000);
    // the March bill's readings, as corrected
    QCOMPARE(control<QLineEdit>(m_finalReadings, "upls")->text(), QStringLiteral("113"));
    QCOMPARE(control<QLineEdit>(m_finalReadings, "upydl")->text(), QStringLiteral("2153"));
    type(m_finalReadings, "rskd", QStringLiteral("12"));
    // Cold water 117 and electricity 2200 against 113 and 2153, giving usages of 4 and 47.
    type(m_finalReadings, "lskd", QStringLiteral("117"));
    type(m_finalReadings, "dbkd", QStringLiteral("2200"));
    type(m_finalReadings, "mqkd", QStringLiteral("6"));
    // BitBtn1 takes the readings and closes the dialog.
    press(m_finalReadings, "BitBtn1");
    QTRY_VERIFY(!m_finalReadings->isVisible());
    QCOMPARE(messages().texts(), QStringList());

    // what the tenancy still owes: 100 of the check-in and 80 of the March bill
    QCOMPARE(exact(control<QLineEdit>(window, "edtyskye")->text().toDouble()), exact(180));
    // deposits 1500 less cold water 4 × 3.5, electricity 47 × 1.15, the room's fee 0 of 30 and that debt
    QCOMPARE(exact(control<QLineEdit>(window, "edttfje")->text().toDouble()), exact(1221.95));
    // 12a in the rent owed gives the message on leaving and a refusal naming 应收房租; the form stays
    // open and no tf row is written.
    type(window, "edtthfz", QStringLiteral("12a"));
    expectBadNumberLeft();
    press(window, "BitBtn1");
    expectBadNumberRefused("应收房租");
    QVERIFY(window);
    QCOMPARE(scalar("select count(*) from tf").toInt(), 0);
    type(window, "edtthfz", QStringLiteral("100"));
    // 100 of rent owed lowers the refund by 100, to 1121.95.
    QCOMPARE(exact(control<QLineEdit>(window, "edttfje")->text().toDouble()), exact(1121.95));
    // BitBtn1 confirms; the form closes and no box is shown.
    press(window, "BitBtn1");
    QTRY_VERIFY(!window);
    QCOMPARE(messages().texts("box"), QStringList());

    const QVariantList id {m_room};
    // The check-out row keeps the refund, the 180 owed and the charges, and the room's outstanding
    // amount is cleared.
    QCOMPARE(money("select tfje from tf where fw_id = ?", id), exact(1121.95));
    QCOMPARE(money("select yskye from tf where fw_id = ?", id), exact(180));
    QCOMPARE(exact(room("yskye").toDouble()), exact(0));
    QCOMPARE(money("select thfz from tf where fw_id = ?", id), exact(100));
    QCOMPARE(money("select lsfy from tf where fw_id = ?", id), exact(14));
    QCOMPARE(money("select ydfy from tf where fw_id = ?", id), exact(54.05));
    QCOMPARE(scalar("select lxr || '/' || tfdate from tf where fw_id = ?", id).toString(), s("李明/2026-04-20"));
    // The tenancy is ended, the room is free again with expand9 set to the clock's day, and the
    // tenant no longer points at a room.
    QCOMPARE(scalar("select istrue from client_into where fw_id = ?", id).toInt(), 0);
    QCOMPARE(room("expand10").toInt(), 0);
    QCOMPARE(room("expand9").toString(), QStringLiteral("2026-04-20"));
    QCOMPARE(scalar("select expand8 from baseinfo where id = ?", {m_tenant}).toInt(), 0);
    // the neighbour keeps its tenancy and its bill
    QCOMPARE(scalar("select istrue from client_into where fw_id = ?", {kOtherRoom}).toInt(), 1);
    QCOMPARE(
        scalar("select istrue || '/' || isover from cb where id = ?", {kOtherBill}).toString(), QStringLiteral("1/0"));
    shut(rooms);
}

// QTEST_MAIN builds the QApplication and runs each private slot between init and cleanup.
QTEST_MAIN(OperatorRoadTest)
#include "test_operator_road.moc"
