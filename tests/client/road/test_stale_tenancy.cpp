/*
 * Tests windows for room A#201's tenancy and check-out against changes another desk makes before
 * 保存, plus the 其它收入 and 其他支出 rows and two desks collecting instalments on one tenancy. A case
 * checks in through the rooms window, checks out first when the operation needs it, and moves the
 * clock forward. begin() then opens and fills the window, and happen() applies the other desk's
 * change. A snapshot of every row of client_into, baseinfo, tf and cb is taken, and save() must
 * produce exactly one refusal box. The snapshot must be unchanged, the room's balance must equal
 * its live tenancies and settled bills, and the window's list must hold listedNow() rows.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "RoomA201.h"
#include "SqlTestHelpers.h"

#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// A window that read a tenancy or a check-out, while another desk changes it before 保存: the save reads the rows
// again under its locks and refuses in its own words, writes nothing and shows its list as it now stands. The rooms
// then owe exactly what their tenancies and bills owe.
using namespace desk;

namespace {

using testsql::cents;

// The room and tenant ids clicked in the windows. Several SQL strings below repeat the room id 500
// literally, so the two must stay in step.
constexpr qint64 kRoom = 500;
constexpr qint64 kTenant = 510;

// What a stale window was doing.
enum class Operation {
    Instalment, // 补入住费用: 新增 100, 保存
    CheckInCorrection, // 客户入住纠正: 编辑, 欠费余额 700, 保存
    CheckInDeletion, // 客户入住纠正: 删除
    CheckOutCorrection, // 退房信息纠正: 编辑, 财务退还金额 300, 保存
    CheckOutDeletion, // 退房信息纠正: 删除
};

// What another desk did meanwhile.
enum class Meanwhile {
    CheckedOut, // 退房处理 of the room, through the windows
    LetAgain, // checked out, then 王芳 checked in at another workstation (owing 208.01)
    PaidElsewhere, // 200 of the check-in's balance taken at another workstation
    CorrectedElsewhere, // the check-out's refund corrected at another workstation
    DeletedElsewhere, // the check-out deleted at another workstation
};

// Every row of the tables a tenancy's money touches, one line each.
QStringList snapshot()
{
    // Reads every column of the four tables, each ordered by id, so a refused save is shown to
    // have changed no value anywhere.
    QStringList lines;
    for (const char *sql : {"select * from client_into order by id", "select * from baseinfo order by id",
             "select * from tf order by id", "select * from cb order by id"}) {
        QSqlQuery q(QString::fromLatin1(sql));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            lines << values.join(QLatin1Char('|'));
        }
    }
    return lines;
}

} // namespace

// Registering the enums lets the data table hold Operation and Meanwhile columns directly and
// QFETCH return them typed.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Meanwhile)

class StaleTenancyTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;

    RecordingMessages &messages() { return m_fx->env().messages(); }
    void setToday(int year, int month, int day)
    {
        m_fx->env().clock().setNow(QDateTime(QDate(year, month, day), QTime(9, 0)));
    }

    // The room owes, to the cent, what its current tenancy and that tenancy's paid bills owe (nothing when empty).
    void expectRoomOwes(double expected)
    {
        // Checks both sides in cents. The room's own yskye must equal the expected amount, and so
        // must the sum of its live tenancies plus settled live bills; with no tenancy the sum is
        // 0. Example: let again gives 208.01 → 20801 on both sides.
        QCOMPARE(cents(scalar("select yskye from baseinfo where id = 500")), qRound64(expected * 100));
        qint64 owed = 0;
        QSqlQuery tenancies(QStringLiteral("select yskye from client_into where istrue = 1 and fw_id = 500"));
        while (tenancies.next())
            owed += cents(tenancies.value(0));
        QSqlQuery bills(QStringLiteral("select yskye from cb where istrue = 1 and isover = 1 and fw_id = 500"));
        while (bills.next())
            owed += cents(bills.value(0));
        QCOMPARE(owed, qRound64(expected * 100));
    }

    // "入住登记" of A#201 for 陈静 on 1 December: 1500 of the 2219.35 due received, 719.35 owed.
    void checkIn()
    {
        // Clicks the room, opens frmRz with BitBtn3, picks the tenant and types 1500 received. The
        // window derives 2219.35 − 1500 = 719.35 owed before BitBtn3 saves it. QTRY_VERIFY waits
        // for the QPointer to become null, which happens once the window is deleted after a
        // successful save.
        setToday(2026, 12, 1);
        QPointer<QWidget> rooms = m_desk->runAction("act_client_fw");
        QVERIFY(rooms);
        WALK(clickRow(rooms, "cxGrid2", "id", kRoom));
        press(rooms, "BitBtn3");
        QPointer<QWidget> window = opened("frmRz");
        QVERIFY(window);
        WALK(pickRow(window, "BitBtn1", "frmSel_client", "cxGrid3", "id", kTenant));
        type(window, "hj", QStringLiteral("1500"));
        QCOMPARE(control<QLineEdit>(window, "yskye")->text(), QStringLiteral("719.35"));
        press(window, "BitBtn3");
        QTRY_VERIFY(!window);
        QCOMPARE(messages().texts(), QStringList());
        shut(rooms);
    }

    // "退房处理" of A#201 with the final readings as found: the 719.35 owed comes off the deposit's refund.
    void checkOut()
    {
        // Opening frmSfTf also shows the final-readings dialog. It is accepted as found with
        // BitBtn1, which must leave 719.35 in the owed field, and then the check-out is committed.
        // Only "box" messages must be empty; the rest are cleared. Afterwards no live tenancy may
        // remain.
        setToday(2027, 1, 10);
        QPointer<QWidget> rooms = m_desk->runAction("act_client_fw");
        QVERIFY(rooms);
        WALK(clickRow(rooms, "cxGrid2", "id", kRoom));
        press(rooms, "BitBtn6");
        QPointer<QWidget> window = opened("frmSfTf");
        QVERIFY(window);
        QWidget *finalReadings = &m_desk->finalReadings();
        // The final-readings dialog may appear asynchronously, so it is polled for up to 2000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(finalReadings->isVisible(), 2000);
        press(finalReadings, "BitBtn1");
        QTRY_VERIFY(!finalReadings->isVisible());
        QCOMPARE(exact(control<QLineEdit>(window, "edtyskye")->text().toDouble()), exact(719.35));
        press(window, "BitBtn1");
        QTRY_VERIFY(!window);
        QCOMPARE(messages().texts("box"), QStringList());
        messages().clear();
        shut(rooms);
        QCOMPARE(scalar("select count(*) from client_into where istrue = 1").toInt(), 0);
    }

    // Opens the operation's window, chooses A#201's row and begins the work as far as 保存.
    QPointer<QWidget> begin(Operation op)
    {
        // Returns a null QPointer at once if the action opened nothing, which the caller's QVERIFY
        // reports. Otherwise the room's row is chosen by fw_id and the edit is typed up to, but
        // not including, the save.
        QPointer<QWidget> w;
        switch (op) {
        case Operation::Instalment:
            w = m_desk->runAction("act_rzyskjs");
            if (!w)
                return w;
            clickRow(w, "cxGrid1", "fw_id", kRoom);
            press(w, "btnAdd");
            type(w, "expand12", QStringLiteral("100"));
            break;
        case Operation::CheckInCorrection:
        case Operation::CheckInDeletion:
            w = m_desk->runAction("act_client_into");
            if (!w)
                return w;
            clickRow(w, "cxGrid1", "fw_id", kRoom);
            if (op == Operation::CheckInCorrection) {
                press(w, "btnEdit");
                type(w, "yskye", QStringLiteral("700"));
            }
            break;
        case Operation::CheckOutCorrection:
        case Operation::CheckOutDeletion:
            w = m_desk->runAction("act_sftf");
            if (!w)
                return w;
            clickRow(w, "cxGrid3", "fw_id", kRoom);
            if (op == Operation::CheckOutCorrection) {
                press(w, "btnEdit");
                type(w, "edttfje", QStringLiteral("300"));
            }
            break;
        }
        return w;
    }

    void happen(Meanwhile meanwhile)
    {
        switch (meanwhile) {
        case Meanwhile::CheckedOut:
            WALK(checkOut());
            break;
        case Meanwhile::LetAgain:
            WALK(checkOut());
            // Let again: tenancy 9000 for tenant 511 owes 1708.01 − 1500 = 208.01. The room is
            // marked let with that same balance, and the tenant is linked to the room, so the room
            // stays consistent.
            QVERIFY(testsql::exec(QStringLiteral(
                "insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, startdate, ysje, hj, yskye, "
                "istrue) "
                "values (9000, 500, 'A#201', 511, '王芳', '月交租', '2027-01-15', 1708.01, 1500, 208.01, 1)")));
            QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand10 = 1, yskye = 208.01 where id = 500")));
            QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand8 = 500 where id = 511")));
            break;
        case Meanwhile::PaidElsewhere:
            // Paid elsewhere: a flag-116 row of 200 is linked to the live tenancy through bm_id.
            // The tenancy then owes 719.35 − 200 = 519.35 with hj 1500 + 200 = 1700, and the room
            // follows.
            QVERIFY(testsql::exec(QStringLiteral(
                "insert into baseinfo (id, flag, name, expand12, bm_id, expand8) values (9500, 116, '补入住费用', 200, "
                "(select id from client_into where fw_id = 500 and istrue = 1), 500)")));
            QVERIFY(testsql::exec(
                QStringLiteral("update client_into set yskye = 519.35, hj = 1700 where fw_id = 500 and istrue = 1")));
            QVERIFY(testsql::exec(QStringLiteral("update baseinfo set yskye = 519.35 where id = 500")));
            break;
        case Meanwhile::CorrectedElsewhere:
            // The refund, its amount in words and wyj all change, so the row no longer matches
            // what the check-out window read.
            QVERIFY(testsql::exec(
                QStringLiteral("update tf set tfje = 250, dxze = '贰佰伍拾元整', wyj = 30 where fw_id = 500")));
            break;
        case Meanwhile::DeletedElsewhere:
            QVERIFY(testsql::exec(QStringLiteral("delete from tf where fw_id = 500")));
            break;
        }
    }

    // The instalment and both deletions confirm first, so a yes is queued before the click.
    void save(QWidget *w, Operation op)
    {
        switch (op) {
        case Operation::Instalment:
            messages().queueAnswer(true);
            press(w, "btnSave");
            break;
        case Operation::CheckInCorrection:
        case Operation::CheckOutCorrection:
            press(w, "btnSave");
            break;
        case Operation::CheckInDeletion:
        case Operation::CheckOutDeletion:
            messages().queueAnswer(true);
            press(w, "btnDel");
            break;
        }
    }

    // How many rows the window's list shows when read now.
    static int listedNow(Operation op)
    {
        switch (op) {
        case Operation::Instalment:
            return scalar("select count(*) from client_into where istrue = 1 and yskye <> 0").toInt();
        case Operation::CheckInCorrection:
        case Operation::CheckInDeletion:
            return scalar("select count(*) from client_into where istrue = 1").toInt();
        case Operation::CheckOutCorrection:
        case Operation::CheckOutDeletion:
            return scalar("select count(*) from tf").toInt();
        }
        return -1;
    }

private Q_SLOTS:
    void init()
    {
        // The fixture runs in the "office" folder and connects through the data module. Rounding
        // is turned off so amounts such as 719.35 stay exact in the checks.
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        appState().OperatorName = s("张会计");
        appState().DefaultSettlementDay = QStringLiteral("1");
        appState().RoundMoney = false;
        for (const char *sql : kRoomA201Premises)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        // Lists that are already open are requeried so they include the premises rows inserted
        // just above. The desk is created afterwards.
        for (platform::Dataset *list : {DM().cdsAdd, DM().cdsHx})
            if (list->Active())
                list->Requery();
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    void cleanup()
    {
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    // roomOwes is the balance expected after the refusal. It is 0 once the room is checked out,
    // 208.01 when let again, and 519.35 after the other desk's 200. The check-out cases are 0
    // because the room was already vacated.
    void staleWindowRefusesAndWritesNothing_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<double>("roomOwes");
        const QString instalment
            = s("该租户已退房或入住信息已被删除,欠费已在退房时结算,本次补入住费用不能保存,请重新查询!");
        const QString tenancySave = s("该租户的入住信息已有变化（已退房或已被其他操作员修改）,请重新选择后再保存!");
        const QString tenancyDelete = s("该租户的入住信息已有变化（已退房或已被其他操作员修改）,请重新选择后再删除!");
        const QString checkOutSave = s("该退房信息已有变化（已被其他操作员修改或删除）,请重新查询后再保存!");
        const QString checkOutDelete = s("该退房信息已有变化（已被其他操作员修改或删除）,请重新查询后再删除!");
        using O = Operation;
        using M = Meanwhile;
        QTest::newRow("instalment, checked out") << O::Instalment << M::CheckedOut << instalment << 0.0;
        QTest::newRow("instalment, let again") << O::Instalment << M::LetAgain << instalment << 208.01;
        QTest::newRow("correction, checked out") << O::CheckInCorrection << M::CheckedOut << tenancySave << 0.0;
        QTest::newRow("correction, let again") << O::CheckInCorrection << M::LetAgain << tenancySave << 208.01;
        QTest::newRow("correction, paid elsewhere")
            << O::CheckInCorrection << M::PaidElsewhere << tenancySave << 519.35;
        QTest::newRow("check-in deleted, checked out") << O::CheckInDeletion << M::CheckedOut << tenancyDelete << 0.0;
        QTest::newRow("check-in deleted, let again") << O::CheckInDeletion << M::LetAgain << tenancyDelete << 208.01;
        QTest::newRow("check-in deleted, paid elsewhere")
            << O::CheckInDeletion << M::PaidElsewhere << tenancyDelete << 519.35;
        QTest::newRow("check-out corrected, corrected elsewhere")
            << O::CheckOutCorrection << M::CorrectedElsewhere << checkOutSave << 0.0;
        QTest::newRow("check-out corrected, deleted elsewhere")
            << O::CheckOutCorrection << M::DeletedElsewhere << checkOutSave << 0.0;
        QTest::newRow("check-out deleted, corrected elsewhere")
            << O::CheckOutDeletion << M::CorrectedElsewhere << checkOutDelete << 0.0;
    }
    void staleWindowRefusesAndWritesNothing()
    {
        QFETCH(Operation, op);
        QFETCH(Meanwhile, meanwhile);
        QFETCH(QString, refusal);
        QFETCH(double, roomOwes);

        WALK(checkIn());
        // Check-out operations need a finished check-out for their window to list. The clock then
        // moves past both events.
        if (op == Operation::CheckOutCorrection || op == Operation::CheckOutDeletion)
            WALK(checkOut());
        setToday(2027, 1, 20);
        QPointer<QWidget> window = begin(op);
        QVERIFY(window);
        if (QTest::currentTestFailed())
            return;
        WALK(happen(meanwhile));
        // Messages from the setup and from the other desk are cleared, so only the save's own box
        // is compared.
        messages().clear();

        const QStringList before = snapshot();
        save(window, op);
        QCOMPARE(messages().texts("box"), QStringList {refusal});
        QCOMPARE(snapshot(), before);
        WALK(expectRoomOwes(roomOwes));
        // the window browses its list as it now stands
        QVERIFY(window);
        QVERIFY(!control<QPushButton>(window, "btnSave")->isEnabled());
        // The check-out windows list their rows in cxGrid3; the tenancy windows use cxGrid1.
        const char *grid
            = op == Operation::CheckOutCorrection || op == Operation::CheckOutDeletion ? "cxGrid3" : "cxGrid1";
        QCOMPARE(control<platform::DataGrid>(window, grid)->dataset()->RecordCount(), listedNow(op));
        shut(window);
    }

    // "其它收入" and "其他支出": a row another desk corrected or deleted since the list was read is not written over
    // (its amount in words would no longer be its amount); the list shows the rows as they now stand.
    void otherMoneyRowsChangedElsewhereAreNotWrittenOver_data()
    {
        // flag 8 selects the income window and 23 the expense window. meanwhile is the SQL the
        // other desk runs on row 800: it either raises the amount with its words or deletes the
        // row.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("meanwhile");
        const QString corrected
            = QStringLiteral("update baseinfo set expand12 = 120, dxze = '壹佰贰拾元整' where id = 800");
        const QString deleted = QStringLiteral("delete from baseinfo where id = 800");
        QTest::newRow("income, corrected elsewhere") << "act_other_sbpc" << s("其它收入输入框") << 8 << corrected;
        QTest::newRow("income, deleted elsewhere") << "act_other_sbpc" << s("其它收入输入框") << 8 << deleted;
        QTest::newRow("expense, corrected elsewhere") << "act_other_wh" << s("其他支出输入框") << 23 << corrected;
    }
    void otherMoneyRowsChangedElsewhereAreNotWrittenOver()
    {
        QFETCH(QString, action);
        QFETCH(QString, box);
        QFETCH(int, flag);
        QFETCH(QString, meanwhile);
        // Creates the two type rows and then row 800 under the case's flag, pointing main_tree and
        // expand2 at the matching type, so the window can show and edit it.
        QVERIFY(testsql::exec(s("insert into baseinfo (id, flag, code, name) values (60, 114, '场地', '场地'), "
                                "(70, 22, '维修费', '维修费')")));
        QVERIFY(testsql::exec(s("insert into baseinfo (id, flag, name, main_tree, expand2, expand12, dxze, expand9) "
                                "values (800, ?, '场地费', ?, ?, 100, '壹佰元整', '2026-12-05')"),
            {flag, flag == 8 ? 60 : 70, flag == 8 ? s("场地") : s("维修费")}));
        // Type lists already open are requeried so the new types appear in the input box.
        for (platform::Dataset *types : {DM().cdsQtsr_type, DM().cdsWhtype})
            if (types->Active())
                types->Requery();
        QPointer<QWidget> window = m_desk->runAction(action.toLatin1().constData());
        QVERIFY(window);
        platform::DataGrid *grid = nullptr;
        // The list grid is found by type among the visible ones; if several are visible, the last
        // one found is used.
        for (platform::DataGrid *g : window->findChildren<platform::DataGrid *>())
            if (g->isVisible())
                grid = g;
        QVERIFY(grid);
        WALK(clickRow(window, grid->objectName().toLatin1().constData(), "id", 800));
        press(window, "btnEdit");
        // The amount field sits inside the group box titled box, so typing targets that box rather
        // than the whole window.
        QWidget *input = groupBox(window, box);
        QVERIFY(input);
        type(input, "expand12", QStringLiteral("150"));
        QVERIFY(testsql::exec(meanwhile));
        messages().clear();

        const QStringList before = snapshot();
        press(window, "btnSave");
        QCOMPARE(
            messages().texts("box"), QStringList {s("该记录已有变化（已被其他操作员修改或删除）,请重新查询后再保存!")});
        QCOMPARE(snapshot(), before);
        QVERIFY(!control<QPushButton>(window, "btnSave")->isEnabled());
        // After the refusal the list must match the table as it now stands, for example one row
        // fewer when the other desk deleted row 800.
        QCOMPARE(
            grid->dataset()->RecordCount(), scalar("select count(*) from baseinfo where flag = ?", {flag}).toInt());
        shut(window);
    }

    // Another desk's instalment on the same tenancy is money received too: a supplementary payment saved after it adds
    // to it, and the room owes what the tenancy still owes.
    void instalmentsOfTwoDesksAddUp()
    {
        // The other desk's 200 lands after the window has read the tenancy, then the window saves
        // its 100, and both must count. Owed becomes 719.35 − 200 − 100 = 419.35, hj becomes 1500
        // + 200 + 100 = 1800, and there are two flag-116 rows.
        WALK(checkIn());
        QPointer<QWidget> window = begin(Operation::Instalment);
        QVERIFY(window);
        WALK(happen(Meanwhile::PaidElsewhere));
        messages().clear();
        save(window, Operation::Instalment);
        QCOMPARE(messages().texts("box"), QStringList());
        QCOMPARE(exact(scalar("select yskye from client_into where fw_id = 500").toDouble()), exact(419.35));
        QCOMPARE(exact(scalar("select hj from client_into where fw_id = 500").toDouble()), exact(1800));
        QCOMPARE(scalar("select count(*) from baseinfo where flag = 116").toInt(), 2);
        WALK(expectRoomOwes(419.35));
        shut(window);
    }
};

QTEST_MAIN(StaleTenancyTest)
#include "test_stale_tenancy.moc"
