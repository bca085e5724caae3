/*
 * Drives the client's check-in, tenancy correction, room, batch-room, settings, record-editor and
 * home-page windows the way an operator would, to check how typed numbers are read, stored or
 * refused. Before each test, init builds a fresh fixture and database connection, fixes the clock
 * at 9:00 on 10 March 2026, seeds building JQ with room JQ#101 and tenant 110, and shows the home
 * page. After each test, cleanup tears these down in reverse order and resets the shared app
 * state. The helpers in the anonymous namespace click buttons and type into edits so that each
 * window's own focus-out and save checks run. The assertions read the recorded messages and query
 * the database directly, to prove what was written and what was not.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "SqlTestHelpers.h"

#include "client/AllWindows.h"
#include "client/billing/PaidRent.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/HomePage.h"
#include "client/core/RecordHelpers.h"
#include "client/core/uMain.h"
#include "client/core/uMain_tp.h"
#include "client/tenancy/uFw.h"
#include "client/tenancy/uFwsx.h"
#include "client/tenancy/uPlfh.h"
#include "client/tenancy/uRz.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

// Numbers as operators type them into the tenancy and settings windows: grouped ("1,200") and full-width
// ("１２００") numbers are stored as the number shown; a text that is no number ("12a") is refused on save with the
// field's label, and nothing is written.
using namespace desk;

namespace {

// These ids match the room row and the tenant row inserted by kPremises. openCheckIn locates the
// room by kRoom and selects the tenant by kTenant.
constexpr int kRoom = 100;
constexpr int kTenant = 110;

// Builds the message a save shows for a field whose text is no number: the field's label as the
// window captions it, then the fixed refusal text. checkInRefusesATextThatIsNoNumber shows that
// leaving the edit shows the refusal text without the label.
QString refused(const char *label)
{
    return s(label) + s("输入不正确,请输入数值型!");
}

// Building JQ with its vacant room JQ#101 (type 单间, rent 1500, deposits 1000 + 500, fee 0 at 30 switched on),
// tenant 李明.
const char *const kPremises[] = {
    "insert into baseinfo (id, flag, code, expand4, expand18) values (90, 16, '金桥路88号', 'JQ', '房屋出租')",
    "insert into baseinfo (id, flag, code, name) values (80, 13, '单间', '单间')",
    "insert into baseinfo (id, flag, code, expand7, dxze, expand8, fwlx, expand30, expand18, expand6, zdb, expand5, "
    "expand4, yj1, yj2, yj3, yj4, expand21, expand13, expand10, yskye, bm_id) values (100, 4, 'JQ#101', 'JQ', "
    "'JQ101', 80, '单间', '一区管理处', '房屋出租', '总水表', '总电表', '1500', '1500', 1000, 500, 0, 0, 1, 30, 0, 0, "
    "'100')",
    "insert into baseinfo (id, flag, name, expand2, expand4, istrue) values (110, 2, '李明', '440101199001011234', "
    "'13800001111', 1)",
};

// A click on a button, without bringing its window to the front: the edit left before keeps its own focus events.
void click(QWidget *window, const char *name)
{
    auto *b = control<QPushButton>(window, name);
    // When the test has already failed by this point, as after this check, no click is sent.
    usable(b, name);
    if (!QTest::currentTestFailed())
        QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces an edit's text as typing would, then leaves the edit.
void typeInto(QWidget *window, const char *name, const QString &text)
{
    auto *e = control<QLineEdit>(window, name);
    QVERIFY2(e, name);
    QVERIFY2(e->isEnabled() && !e->isReadOnly(), name);
    // Focus comes first so the edit's own handlers see the typing. Selecting all and pressing one
    // Backspace clears the old text, so an empty text leaves the edit blank, as
    // correctionKeepsTheSettlementDay needs.
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    typeText(e, text);
    // The focus-out is sent straight to the edit instead of moving focus. The edit's leave
    // handling then runs even when the next action, such as click, does not take focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}

} // namespace

// Each private slot is one test. QtTest runs init before each test and cleanup after it, so no
// test sees another test's windows, rows or app state.
class TypedNumbersTest : public QObject
{
    Q_OBJECT

private:
    // The fixture owns the database and the environment that the desk and the windows use. It is
    // created first and released last.
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;
    // The home page stays shown through each test, so the counter tests can read its labels and
    // displayOrderTakesWholeNumbersFromZero can click its button.
    std::unique_ptr<TfrmMain_tp> m_home;
    // batchRoomsSplitAtEitherCommaAndTakeGroupedNumbers expects this window to be visible after
    // the room window's BitBtn4 is clicked.
    std::unique_ptr<TfrmPlfh> m_batch;

    // The messages the windows raise are recorded here. Tests clear the record before a step whose
    // messages they compare.
    RecordingMessages &messages() { return m_fx->env().messages(); }

    template <class Window> QPointer<Window> runAction(const char *action)
    {
        // The cast gives a null pointer when the action opens no window or a window of another
        // type. The callers' QVERIFY then fails.
        return qobject_cast<Window *>(m_desk->runAction(action).data());
    }

    // The check-in window of JQ#101, opened from the room window, with 李明 read from his card.
    QPointer<TfrmRz> openCheckIn()
    {
        // The callback is registered before any window opens. It fills the app state as if tenant
        // 110's card had been read.
        SetCheckInCardDialog([] {
            AppState &app = appState();
            app.SelectedClientId = QString::number(kTenant);
            app.SelectedClientName = s("李明");
            app.SelectedClientPhone = QStringLiteral("13800001111");
            app.SelectedClientIdNumber = QStringLiteral("440101199001011234");
        });
        QPointer<TfrmFw> rooms = runAction<TfrmFw>("act_client_fw");
        // Returns null when the room window did not open or row 100 was not found, so the caller
        // fails on QVERIFY(window) instead of checking in the wrong room.
        if (!rooms || !rooms->query()->Locate(QStringLiteral("id"), kRoom))
            return {};
        click(rooms, "BitBtn3");
        // The check-in window is taken as the last form shown after BitBtn3. When another form was
        // last, the cast gives null, BitBtn2 is not clicked and null is returned.
        QPointer<TfrmRz> window(qobject_cast<TfrmRz *>(LastShownForm().data()));
        if (window)
            click(window, "BitBtn2");
        return window;
    }

    // "其他支出" with the expense kind 维修费: a new row under way, its input box in `box`.
    void newOtherExpense(QPointer<QWidget> &window, QWidget *&box)
    {
        // The kind row is inserted and cdsWhtype is reopened before the window opens, so the kind
        // combo can offer it.
        QVERIFY(testsql::exec(s("insert into baseinfo (id, flag, code, name) values (70, 22, '维修费', '维修费')")));
        ReopenQuery(*DM().cdsWhtype);
        window = runAction<QWidget>("act_other_wh");
        QVERIFY(window);
        box = groupBox(window, s("其他支出输入框"));
        QVERIFY(box);
        click(window, "btnAdd");
        auto *kind = control<QComboBox>(box, "main_tree");
        QVERIFY(kind);
        // findText gives -1 when the kind is absent, and setCurrentIndex(-1) then leaves no kind
        // chosen.
        kind->setCurrentIndex(kind->findText(s("维修费")));
    }

    // Sets the room's expand10 to 1 and inserts tenancy 300 for room 100 and tenant 110. Its
    // figures are rent 1500, hj and ysje 3030 (1500 rent + 1000 + 500 deposits + 30 fee), yskye 0
    // and settlement day 10, with df left null. The correction tests compare what remains against
    // these values.
    void seedTenancy()
    {
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand10=1 where id=100")));
        QVERIFY(testsql::exec(s("insert into client_into (id, fw_id, fw_code, fwcode, kh_id, zkhname, jzlx, jzlx_old, "
                                "fwzj, hj, ysje, yskye, startdate, enddate, kdrq, zjyxq_zx, jfdate, jznum, istrue) "
                                "values (300, 100, 'JQ#101', 'JQ101', 110, '李明', '月交租', '月交租', 1500, 3030, "
                                "3030, 0, '2026-03-10', '2027-03-10', '2026-03-10', '2026-04-10', 10, 1, 1)")));
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        m_fx->createDm();
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        // The clock is fixed before any window opens, so periods and due dates come out as the
        // tests expect. monthEndCheckInOnTheLastDayPaysToTheNextMonthsEnd moves it to 31 January.
        m_fx->env().clock().setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        appState().OperatorName = s("张会计");
        // Settlement day 10 equals the clock's day, so a new check-in pays a whole month.
        // RoundMoney is off, and the tests expect amounts with cents such as 3330.45.
        appState().DefaultSettlementDay = QStringLiteral("10");
        appState().RoundMoney = false;
        for (const char *sql : kPremises)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        QVERIFY(testsql::exec(s("update cs set comp = '金水物业', lxdh = '0371-1234567'")));
        // Datasets that are already open still hold the rows read before the inserts above, so
        // each active one is reopened.
        for (platform::Dataset *q : {DM().cdsHx, DM().cdsAdd, DM().cdsCs})
            if (q->Active())
                ReopenQuery(*q);

        // The desk takes the fixture by reference, so it is built after the fixture.
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
        m_home = std::make_unique<TfrmMain_tp>();
        m_batch = std::make_unique<TfrmPlfh>();
        // as the main block wires the home page's own windows
        m_home->SetDirectWindow(QStringLiteral("TfrmFwsx"), [] { GetAllClass().FormBase().ShowForm<TfrmFwsx>(); });
        m_home->show();
    }
    void cleanup()
    {
        // Released in the reverse order of creation, so the windows go before the desk and the
        // fixture they use. resetAppState runs last, after the values the tests set.
        m_batch.reset();
        m_home.reset();
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    void checkInStoresGroupedAndFullWidthNumbers_data()
    {
        QTest::addColumn<QString>("rent");
        QTest::addColumn<QString>("received");
        // One row uses ASCII grouping commas. The other uses full-width digits and a full-width
        // comma. Both must store 1200 and 1590.
        QTest::newRow("grouping commas") << s("1,200") << s("1,590");
        QTest::newRow("full-width") << s("１２００") << s("１，５９０");
    }
    void checkInStoresGroupedAndFullWidthNumbers()
    {
        QFETCH(QString, rent);
        QFETCH(QString, received);
        QPointer<TfrmRz> window = openCheckIn();
        QVERIFY(window);
        typeInto(window, "fwzj", rent);
        typeInto(window, "hj", received);
        // No message at this point: leaving either edit accepted its text.
        QCOMPARE(messages().texts(), QStringList());
        click(window, "BitBtn3");
        QTRY_VERIFY(!window);
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(scalar("select fwzj from client_into").toDouble(), 1200.0);
        QCOMPARE(scalar("select hj from client_into").toDouble(), 1590.0);
        // dxze holds the amount received in words, as MoneyToChinese gives it for 1590, so it came
        // from the parsed number.
        QCOMPARE(scalar("select dxze from client_into").toString(),
            GetAllClass().FormBase().MoneyToChinese(QStringLiteral("1590")));
        // The room's expand5 takes the rent typed at check-in.
        QCOMPARE(scalar("select expand5 from baseinfo where id = 100").toDouble(), 1200.0);
    }

    void checkInRefusesATextThatIsNoNumber()
    {
        QPointer<TfrmRz> window = openCheckIn();
        QVERIFY(window);
        typeInto(window, "fwzj", QStringLiteral("12a"));
        // Leaving the edit already refuses the text, without the label. The save below refuses it
        // again, this time with the label.
        QCOMPARE(messages().texts(), QStringList {s("输入不正确,请输入数值型!")});
        // the field never takes a part of the text
        QCOMPARE(DM().cdsClient_into->FieldByName(QStringLiteral("fwzj")).AsFloat(), 1500.0);
        messages().clear();
        click(window, "BitBtn3");
        QCOMPARE(messages().texts(), QStringList {refused("每月租金：")});
        QVERIFY(window);
        // A refused save writes nothing: there is no tenancy row, and the room's expand10 keeps
        // the 0 set by kPremises.
        QCOMPARE(scalar("select count(*) from client_into").toInt(), 0);
        QCOMPARE(scalar("select expand10 from baseinfo where id = 100").toInt(), 0);
    }

    // Until the amount received is typed it follows the total; once typed it is the cash taken, which later fee and
    // deposit edits leave alone: they change the amount due and the balance only. What is saved is the typed amount.
    void checkInKeepsTheAmountReceivedTyped()
    {
        QPointer<TfrmRz> window = openCheckIn();
        QVERIFY(window);
        auto shown = [&window](const char *name) { return control<QLineEdit>(window, name)->text(); };
        // rent 1500 for a whole month, deposits 1500, fee 30
        QCOMPARE(shown("ysje"), QStringLiteral("3030"));
        // Fee 130 in place of 30 makes the amount due 1500 + 1500 + 130 = 3130. hj has not been
        // typed, so it follows the total, and the balance is 3130 − 3130 = 0.
        typeInto(window, "rzds", QStringLiteral("130"));
        QCOMPARE(shown("ysje"), QStringLiteral("3130"));
        QCOMPARE(shown("hj"), QStringLiteral("3130"));
        QCOMPARE(shown("yskye"), QStringLiteral("0"));

        typeInto(window, "hj", QStringLiteral("1500"));
        // With hj typed as 1500, the balance is 3130 − 1500 = 1630.
        QCOMPARE(shown("yskye"), QStringLiteral("1630"));
        typeInto(window, "rzds", QStringLiteral("230.45"));
        typeInto(window, "yj2", QStringLiteral("600"));
        // Fee 230.45 and deposit yj2 600 in place of 500 give 1500 + 1000 + 600 + 230.45 = 3330.45
        // due. hj keeps 1500, so the balance is 3330.45 − 1500 = 1830.45.
        QCOMPARE(shown("ysje"), QStringLiteral("3330.45"));
        QCOMPARE(shown("hj"), QStringLiteral("1500"));
        QCOMPARE(shown("yskye"), QStringLiteral("1830.45"));
        QCOMPARE(messages().texts(), QStringList());

        click(window, "BitBtn3");
        QTRY_VERIFY(!window);
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(exact(scalar("select hj from client_into").toDouble()), exact(1500));
        QCOMPARE(exact(scalar("select ysje from client_into").toDouble()), exact(3330.45));
        QCOMPARE(exact(scalar("select yskye from client_into").toDouble()), exact(1830.45));
        // The amount in words is that of the typed 1500, not of the amount due.
        QCOMPARE(scalar("select dxze from client_into").toString(), s("壹仟伍佰元整"));
        // The room's balance takes the tenancy's balance of 1830.45.
        QCOMPARE(exact(scalar("select yskye from baseinfo where id = 100").toDouble()), exact(1830.45));
    }

    // Fees the operator typed stay as typed when the settlement day is left again, and the amount due counts them:
    // the amount received typed to match is no longer short.
    void checkInKeepsTypedFeesWhenTheSettlementDayIsLeft()
    {
        QPointer<TfrmRz> window = openCheckIn();
        QVERIFY(window);
        // rent 1500, deposits 1500; fee 0 on at 30, fee 01 off
        typeInto(window, "rzds", QStringLiteral("50"));
        typeInto(window, "rzqt", QStringLiteral("50"));
        typeInto(window, "hj", QStringLiteral("3100"));
        typeInto(window, "jfdate", QStringLiteral("10"));
        auto shown = [&window](const char *name) { return control<QLineEdit>(window, name)->text(); };
        QCOMPARE(shown("rzds"), QStringLiteral("50"));
        QCOMPARE(shown("rzqt"), QStringLiteral("50"));
        QCOMPARE(shown("ysje"), QStringLiteral("3100"));
        QCOMPARE(shown("yskye"), QStringLiteral("0"));
        // a fee not typed follows the new period: from the 10th to the 15th of March is 6 of 31 days
        typeInto(window, "jfdate", QStringLiteral("15"));
        QCOMPARE(shown("rzds"), QStringLiteral("50"));
        // The fee that was not typed, yjfy, becomes 1500 × 6 / 31 = 290.32, while the typed rzds
        // keeps 50.
        QCOMPARE(shown("yjfy"), QStringLiteral("290.32"));
        // Going back to day 10 restores a whole month, so yjfy is 1500 again.
        typeInto(window, "jfdate", QStringLiteral("10"));
        QCOMPARE(messages().texts(), QStringList());

        click(window, "BitBtn3");
        QTRY_VERIFY(!window);
        QCOMPARE(messages().texts(), QStringList());
        // The saved row is rzds 50 and rzqt 50 as typed, yjfy 1500, ysje 1500 + 1500 + 50 + 50 =
        // 3100, hj 3100 and yskye 0.
        QCOMPARE(testsql::row(
                     QStringLiteral("select rzds, rzqt, yjfy, ysje, hj, yskye from client_into"), QStringLiteral(" ")),
            QStringLiteral("50 50 1500 3100 3100 0"));
        QCOMPARE(exact(scalar("select yskye from baseinfo where id = 100").toDouble()), exact(0));
    }

    // Settling at the month's end (0), a monthly payer in on 31 January pays a whole month, up to 28 February: the
    // January reading asks before it charges February's rent a second time.
    void monthEndCheckInOnTheLastDayPaysToTheNextMonthsEnd()
    {
        // Check-in on the last day of January, with settlement at month's end (day 0).
        m_fx->env().clock().setNow(QDateTime(QDate(2026, 1, 31), QTime(9, 0)));
        appState().DefaultSettlementDay = QStringLiteral("0");
        appState().MeterNames = {s("热水"), s("冷水"), s("电表"), s("燃气")};
        // The four meter names and the room's z1 to z4 set to 1 prepare the January reading taken
        // below.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set z1 = 1, z2 = 1, z3 = 1, z4 = 1 where id = 100")));
        QPointer<TfrmRz> window = openCheckIn();
        QVERIFY(window);
        click(window, "BitBtn3");
        QTRY_VERIFY(!window);
        QCOMPARE(messages().texts(), QStringList());
        // jfdate 0 and a whole month's yjfy of 1500. rzfzts is 31, and both zjyxq and zjyxq_zx
        // fall on 28 February, since 2026 is no leap year.
        QCOMPARE(testsql::row(QStringLiteral("select jfdate, yjfy, rzfzts, zjyxq, zjyxq_zx from client_into"),
                     QStringLiteral(" ")),
            QStringLiteral("0 1500 31 2026-02-28 2026-02-28"));
        QCOMPARE(scalar("select zjyxq from baseinfo where id = 100").toString(), QStringLiteral("2026-02-28"));

        QPointer<QWidget> reading = m_desk->runAction("act_sf_cb");
        QVERIFY(reading);
        press(reading, "btnAdd");
        typeSpin(reading, "seYear", 2026);
        typeSpin(reading, "seMonth", 1);
        WALK(pickRow(reading, "btnSel", "frmSel_fw", "cxGrid2", "code", s("JQ#101")));
        type(reading, "edtLs", QStringLiteral("10"));
        type(reading, "edtDf", QStringLiteral("100"));
        messages().clear();
        // The question is answered no, so the reading must not be saved and the cb table stays
        // empty.
        messages().queueAnswer(false);
        press(reading, "btnSave");
        QCOMPARE(messages().texts(QStringLiteral("ask")),
            QStringList {PaidRentQuestion(QDate(2026, 2, 1), QDate(2026, 2, 28))});
        QCOMPARE(scalar("select count(*) from cb").toInt(), 0);
    }

    // A settlement day cleared in the correction is refused under the window's caption of it; only a day that was
    // empty already may stay empty.
    void correctionKeepsTheSettlementDay()
    {
        seedTenancy();
        QPointer<QWidget> window = runAction<QWidget>("act_client_into");
        QVERIFY(window);
        click(window, "btnEdit");
        // An empty text clears the settlement day of the tenancy being edited.
        typeInto(window, "jfdate", QString());
        messages().clear();
        click(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList {s("结算时间不能为空!")});
        QCOMPARE(scalar("select jfdate from client_into where id = 300").toString(), QStringLiteral("10"));
        // The dataset stays in edit, so the operator can correct the day. The cancel then drops
        // the change before the next step.
        QCOMPARE(DM().cdsClient_into->state(), platform::Dataset::State::Edit);
        click(window, "btnCancel");

        // Here the day is null in the database before the window refreshes. The save with the day
        // still empty is accepted, and only the rent changes.
        QVERIFY(testsql::exec(QStringLiteral("update client_into set jfdate = null where id = 300")));
        click(window, "btnRefresh");
        click(window, "btnEdit");
        typeInto(window, "fwzj", QStringLiteral("1600"));
        messages().clear();
        click(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(
            testsql::row(QStringLiteral("select jfdate, fwzj from client_into where id = 300"), QStringLiteral(" ")),
            QStringLiteral("NULL 1600"));
    }

    // The minus sign "−" (U+2212), as some input methods and copied texts give it, is a minus: the number is
    // stored as a number and sums as one.
    void unicodeMinusReadsAsMinus()
    {
        QPointer<QWidget> window;
        QWidget *box = nullptr;
        WALK(newOtherExpense(window, box));
        typeInto(box, "name", s("退回押金差额"));
        typeInto(box, "expand12", s("−5"));
        click(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        // The sum over the flag-23 rows is −5 only when the text was stored as the number −5.
        QCOMPARE(exact(scalar("select sum(expand12) from baseinfo where flag = 23").toDouble()), exact(-5));

        seedTenancy();
        window = runAction<QWidget>("act_client_into");
        QVERIFY(window);
        click(window, "btnEdit");
        // Full-width digits, the U+2212 sign and an ASCII point must read as −75.5.
        typeInto(window, "yskye", s("−７５.５"));
        click(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(exact(scalar("select yskye + 0 from client_into where id = 300").toDouble()), exact(-75.5));
        // the room's balance moved by the corrected amount
        QCOMPARE(exact(scalar("select yskye + 0 from baseinfo where id = 100").toDouble()), exact(-75.5));
    }

    // The building is what the form asks for; the rental type it brings is not on the form.
    void roomWithoutBuildingNamesTheBuilding()
    {
        QPointer<TfrmFw> rooms = runAction<TfrmFw>("act_client_fw");
        QVERIFY(rooms);
        press(rooms, "btnAdd");
        auto *building = control<QComboBox>(rooms, "RzDBEdit12");
        // A new room starts with the building combo shown and empty.
        QVERIFY(building && building->isVisible() && building->currentText().isEmpty());
        type(rooms, "code4", QStringLiteral("201"));
        choose(rooms, "edtexpand8", s("单间"));
        press(rooms, "btnSave");
        QCOMPARE(messages().texts(), QStringList {s("楼栋号不能为空!")});
        // Only room 100 is still stored. Save stays enabled, so the operator can choose a building
        // and save again.
        QCOMPARE(scalar("select count(*) from baseinfo where flag = 4").toInt(), 1);
        QVERIFY(control<QPushButton>(rooms, "btnSave")->isEnabled());
    }

    void correctionStoresTheNumberShownOrNothing()
    {
        seedTenancy();
        QPointer<QWidget> window = runAction<QWidget>("act_client_into");
        QVERIFY(window);
        click(window, "btnEdit");
        // The grouped and full-width forms are also read in the correction window.
        typeInto(window, "fwzj", s("1,200"));
        typeInto(window, "yj1", s("１０００"));
        click(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(scalar("select fwzj from client_into where id = 300").toDouble(), 1200.0);
        QCOMPARE(scalar("select yj1 from client_into where id = 300").toDouble(), 1000.0);

        click(window, "btnEdit");
        typeInto(window, "hj", QStringLiteral("12a"));
        messages().clear();
        click(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList {refused("实收金额：")});
        // hj keeps the seeded 3030, and the dataset is still in edit.
        QCOMPARE(scalar("select hj from client_into where id = 300").toDouble(), 3030.0);
        QCOMPARE(DM().cdsClient_into->state(), platform::Dataset::State::Edit);
    }

    // The correction takes the settlement day the check-in takes (0 to 31, 0 the month's end): -1 is refused with
    // the check-in's message, the window stays in edit and the tenancy keeps its day. Readings no meter can show are
    // refused as at check-in.
    void correctionRefusesWhatTheCheckInRefuses_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("settlement day -1")
            << QByteArray("jfdate") << QStringLiteral("-1") << s("每月结算时间必须是0到31之间的整数,0表示月底结算!");
        QTest::newRow("settlement day 32")
            << QByteArray("jfdate") << QStringLiteral("32") << s("每月结算时间必须是0到31之间的整数,0表示月底结算!");
        QTest::newRow("electricity 1e300")
            << QByteArray("df") << QStringLiteral("1e300") << s("电表刻度必须是0到999999999.99之间的数!");
    }
    void correctionRefusesWhatTheCheckInRefuses()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        appState().MeterNames = {s("热水"), s("冷水"), s("电表"), s("燃气")};
        seedTenancy();
        QPointer<QWidget> window = runAction<QWidget>("act_client_into");
        QVERIFY(window);
        click(window, "btnEdit");
        typeInto(window, field.constData(), typed);
        messages().clear();
        click(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList {refusal});
        // Each row types a different field but checks both columns: jfdate must keep the seeded 10
        // and df the seeded null.
        QCOMPARE(testsql::row(QStringLiteral("select jfdate, df from client_into where id = 300"), QStringLiteral(" ")),
            QStringLiteral("10 NULL"));
        QCOMPARE(DM().cdsClient_into->state(), platform::Dataset::State::Edit);
    }

    void checkInRefusesAReadingNoMeterShows()
    {
        appState().MeterNames = {s("热水"), s("冷水"), s("电表"), s("燃气")};
        QPointer<TfrmRz> window = openCheckIn();
        QVERIFY(window);
        // -1 is below the 0 to 999999999.99 range the refusal names.
        typeInto(window, "df", QStringLiteral("-1"));
        click(window, "BitBtn3");
        QCOMPARE(messages().texts(), QStringList {s("电表刻度必须是0到999999999.99之间的数!")});
        QVERIFY(window);
        // As with a text that is no number, nothing is written: no tenancy row and expand10 still
        // 0.
        QCOMPARE(scalar("select count(*) from client_into").toInt(), 0);
        QCOMPARE(scalar("select expand10 from baseinfo where id = 100").toInt(), 0);
    }

    void roomWindowStoresTheNumberShownOrNothing()
    {
        QPointer<TfrmFw> rooms = runAction<TfrmFw>("act_client_fw");
        QVERIFY(rooms);
        QVERIFY(rooms->query()->Locate(QStringLiteral("id"), kRoom));
        click(rooms, "btnEdit");
        // Full-width rent and grouped deposit. expand5 is then read back as the text "1200" and
        // yj1 as the number 1000.
        typeInto(rooms, "edtexpand5", s("１２００"));
        typeInto(rooms, "edtyj1", s("1,000"));
        click(rooms, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(scalar("select expand5 from baseinfo where id = 100").toString(), QStringLiteral("1200"));
        QCOMPARE(scalar("select yj1 from baseinfo where id = 100").toDouble(), 1000.0);

        QVERIFY(rooms->query()->Locate(QStringLiteral("id"), kRoom));
        click(rooms, "btnEdit");
        typeInto(rooms, "edtexpand5", QStringLiteral("12a"));
        messages().clear();
        click(rooms, "btnSave");
        QCOMPARE(messages().texts(), QStringList {refused("房屋租金：")});
        // The refused save leaves the rent stored by the first save.
        QCOMPARE(scalar("select expand5 from baseinfo where id = 100").toString(), QStringLiteral("1200"));
    }

    void batchRoomsSplitAtEitherCommaAndTakeGroupedNumbers()
    {
        QPointer<TfrmFw> rooms = runAction<TfrmFw>("act_client_fw");
        QVERIFY(rooms);
        click(rooms, "BitBtn4");
        QVERIFY(m_batch->isVisible());
        auto *building = control<QComboBox>(m_batch.get(), "ComboBox1");
        // The building is chosen by the code JQ, and the type by its name.
        building->setCurrentIndex(building->findText(QStringLiteral("JQ")));
        auto *type = control<QComboBox>(m_batch.get(), "ComboBox2");
        // the type's name, its id behind it
        QCOMPARE(type->itemText(0), s("单间"));
        type->setCurrentIndex(type->findText(s("单间")));
        auto *numbers = control<QPlainTextEdit>(m_batch.get(), "Memo1");
        numbers->setFocus();
        numbers->selectAll();
        // One ASCII comma and one full-width comma, so the text splits into three room numbers.
        typeText(numbers, s("201,202，203"));
        typeInto(m_batch.get(), "edtexpand1", s("12a"));
        click(m_batch.get(), "BitBtn4");
        // The area "12a" is refused, and no room is added: room 100 is still the only flag-4 row.
        QCOMPARE(messages().texts(), QStringList {refused("面积：")});
        QCOMPARE(scalar("select count(*) from baseinfo where flag = 4").toInt(), 1);

        messages().clear();
        typeInto(m_batch.get(), "edtexpand1", s("1,200"));
        typeInto(m_batch.get(), "edtexpand5", s("３５００"));
        click(m_batch.get(), "BitBtn4");
        // All three rooms are added, each coded as the building code, "#" and the number.
        QCOMPARE(messages().texts(), QStringList {s("批量增加完毕!\n已增加3间：JQ#201、JQ#202、JQ#203")});
        QSqlQuery added(QStringLiteral("select code from baseinfo where flag = 4 and id <> 100 order by id"));
        QStringList codes;
        while (added.next())
            codes << added.value(0).toString();
        QCOMPARE(codes, (QStringList {s("JQ#201"), s("JQ#202"), s("JQ#203")}));
        // The grouped area and the full-width rent are stored as the texts "1200" and "3500".
        QCOMPARE(scalar("select expand1 from baseinfo where code = 'JQ#202'").toString(), QStringLiteral("1200"));
        QCOMPARE(scalar("select expand5 from baseinfo where code = 'JQ#202'").toString(), QStringLiteral("3500"));
        // the id of the type chosen by its name
        QCOMPARE(testsql::scalar(s("select count(*) from baseinfo t join baseinfo r on r.expand8 = t.id where r.code = "
                                   "'JQ#202' and t.flag = 13 and t.code = '单间'"))
                     .toInt(),
            1);
    }

    // Typed into the order cell: a number below 0 or with decimals is refused with a message and nothing written.
    void displayOrderTakesWholeNumbersFromZero()
    {
        click(m_home.get(), "RzBitBtn32");
        QPointer<QWidget> window = LastShownForm();
        QVERIFY(window);
        auto *grid = control<platform::DataGrid>(window, "cxGrid1");
        QVERIFY(grid && grid->isVisible());
        QTableView *view = grid->view();
        int column = -1;
        // The order column is found by its header. The last match wins, and column stays -1 when
        // there is none.
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->headerData(c, Qt::Horizontal).toString() == s("顺序序号"))
                column = c;
        QVERIFY(column >= 0);
        auto typeOrder = [view, column](const QString &text) {
            const QModelIndex cell = view->model()->index(0, column);
            auto editor = [] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); };
            activate(view);
            // the first click chooses the cell, a click on the chosen cell opens its editor
            for (int click = 0; click < 2 && !editor(); ++click) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
                // The wait exceeds the double-click interval, so the two clicks are not read as
                // one double-click.
                QTest::qWait(QApplication::doubleClickInterval() + 100);
            }
            QVERIFY(editor());
            editor()->selectAll();
            QTest::keyClicks(editor(), text);
            QCOMPARE(editor()->text(), text);
            QTest::keyClick(editor(), Qt::Key_Return);
            QTRY_VERIFY(!editor()); // the cell takes the text once its editor closes
        };
        // -1 is below zero and 1.5 has decimals. Each gives exactly one message naming the typed
        // text, and bm_id keeps the seeded "100".
        for (const QString &text : {QStringLiteral("-1"), QStringLiteral("1.5")}) {
            messages().clear();
            typeOrder(text);
            QCOMPARE(messages().texts().size(), 1);
            QVERIFY2(messages().texts().constFirst().contains(text), qPrintable(messages().texts().constFirst()));
            QCOMPARE(scalar("select bm_id from baseinfo where id = 100").toString(), QStringLiteral("100"));
        }
        // The record is cleared on each pass, so after the loop it holds only the message for 1.5.
        QVERIFY(messages().texts().constFirst().contains(s("整数")));

        messages().clear();
        typeOrder(QStringLiteral("0"));
        QCOMPARE(messages().texts(), QStringList());
        // 0, the lowest order allowed, is accepted and stored.
        QCOMPARE(scalar("select bm_id from baseinfo where id = 100").toString(), QStringLiteral("0"));
    }

    void settingsStoreTheNumberShownOrNothing()
    {
        QPointer<QWidget> window = runAction<QWidget>("act_start_system");
        QVERIFY(window);
        // RzDBEdit1 feeds cs.znl and RzDBEdit2 feeds cs.fday. The grouped and full-width forms are
        // both saved as numbers.
        typeInto(window, "RzDBEdit1", s("1,200"));
        typeInto(window, "RzDBEdit2", s("１０"));
        click(window, "btnOk");
        QCOMPARE(messages().texts(), QStringList {s("启动系统成功,请重新启动本系统!")});
        QCOMPARE(scalar("select znl from cs").toDouble(), 1200.0);
        QCOMPARE(scalar("select fday from cs").toInt(), 10);

        window = runAction<QWidget>("act_start_system");
        QVERIFY(window);
        typeInto(window, "RzDBEdit1", QStringLiteral("12a"));
        messages().clear();
        click(window, "btnOk");
        QCOMPARE(messages().texts(), QStringList {refused("每天房租滞纳率：")});
        // The refused text leaves znl at the 1200 from the first save.
        QCOMPARE(scalar("select znl from cs").toDouble(), 1200.0);
    }

    // The shared record editor, on its page of other expenses.
    void recordEditorStoresTheNumberShownOrNothing()
    {
        QPointer<QWidget> window;
        QWidget *box = nullptr;
        WALK(newOtherExpense(window, box));
        auto *type = control<QComboBox>(box, "main_tree");
        typeInto(box, "name", s("水泵维修"));
        typeInto(box, "expand12", s("1,200"));
        click(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(scalar("select expand12 from baseinfo where flag = 23").toDouble(), 1200.0);

        // A second record is started, and its kind is chosen again after btnAdd.
        click(window, "btnAdd");
        type->setCurrentIndex(type->findText(s("维修费")));
        typeInto(box, "name", s("换锁"));
        typeInto(box, "expand12", QStringLiteral("12a"));
        messages().clear();
        click(window, "btnSave");
        QCOMPARE(messages().texts(), QStringList {refused("金额：")});
        // The refused record is not written, so the first record is the only one.
        QCOMPARE(scalar("select count(*) from baseinfo where flag = 23").toInt(), 1);
    }

    // The home page's counters follow a check-in as soon as its window closes, without a change of tab.
    void homeCountersFollowACheckIn()
    {
        auto *vacant = control<QLabel>(m_home.get(), "Label12");
        QVERIFY(vacant);
        // The counters are refreshed once to read the starting count, where room 100 is the one
        // vacant room.
        RefreshHomeCountersIfShown();
        QCOMPARE(vacant->text(), s("空房数：1"));
        QPointer<TfrmRz> window = openCheckIn();
        QVERIFY(window);
        click(window, "BitBtn3");
        QTRY_VERIFY(!window);
        // The count drops to 0 with no further refresh, so closing the check-in window updates it.
        QCOMPARE(vacant->text(), s("空房数：0"));
    }

    // The batch reading's bills take the room off "五天内抄表提醒" once its window closes.
    void homeCountersFollowABatchReading()
    {
        seedTenancy();
        // The tenancy now starts on 12 February and settles on the 12th, and the room's zjyxq is
        // 12 March. With the clock at 10 March, that date lies within five days, so the counter
        // shows 1.
        QVERIFY(testsql::exec(QStringLiteral("update client_into set startdate = '2026-02-12', jfdate = 12")));
        QVERIFY(testsql::exec(QStringLiteral(
            "update baseinfo set zjyxq = '2026-03-12', z1 = 15, z2 = 3.5, z3 = 1.15, z4 = 4 where id = 100")));
        auto *due = control<QLabel>(m_home.get(), "Label1");
        QVERIFY(due);
        RefreshHomeCountersIfShown();
        QCOMPARE(due->text(), s("五天内抄表提醒：1"));

        QPointer<QWidget> batch = m_desk->runAction("act_plcb");
        QVERIFY(batch);
        click(batch, "btnQuery");
        click(batch, "btnReview");
        QCOMPARE(messages().texts(), (QStringList {s("查询完毕！"), s("处理完毕！")}));
        // On failure, the batch window's Memo1 text is printed to show what the batch did.
        QVERIFY2(scalar("select count(*) from cb where fw_id = 100 and thismonth = 202603").toInt() == 1,
            qPrintable(control<QPlainTextEdit>(batch, "Memo1")->toPlainText()));
        // The counter does not change while the batch window is still open.
        QCOMPARE(due->text(), s("五天内抄表提醒：1"));
        shut(batch);
        // Shutting the batch window updates the counter to 0.
        QCOMPARE(due->text(), s("五天内抄表提醒：0"));
    }
};

// Creates the application and runs every private slot as a test, each between init and cleanup.
QTEST_MAIN(TypedNumbersTest)
#include "test_typed_numbers.moc"
