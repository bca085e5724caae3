/*
 * Drives the tenancy room features end to end against the test database set up by ClientFixture.
 * Some tests cover rules in rooms:: without a window: code composition, amount texts, filter and
 * list statements, and batch creation. Others drive the windows TfrmFw, TfrmPlfh, TfrmYskbg and
 * TfrmFwsx through their named child widgets. Rows are seeded straight into baseinfo and
 * client_into with the testsql helpers and read back the same way, so each assertion checks what
 * reached the table. Messages are captured by the fixture's RecordingMessages, which also supplies
 * queued answers to questions. State such as appState(), the check-in and check-out openers and
 * the last shown form lives in the process, so init builds a fresh fixture and cleanup deletes
 * every window and resets all of it.
 */
#include "ClientFixture.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/SettingsWindows.h"
#include "client/core/uMain.h"
#include "client/core/uPreView.h"
#include "client/tenancy/RoomRecords.h"
#include "client/tenancy/TenancyWindows.h"
#include "client/tenancy/uFw.h"
#include "client/tenancy/uFwsx.h"
#include "client/tenancy/uPlfh.h"
#include "client/tenancy/uYskbg.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundLookupComboBox.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

using State = platform::Dataset::State;

// Decodes a UTF-8 literal; used for every Chinese text the tests compare against.
QString text(const char *s)
{
    return QString::fromUtf8(s);
}

// A room of building A (the seeded building, rental type 房屋出租).
bool addRoom(int id, const QString &code, const QString &dxze = {}, bool let = false, int order = 0)
{
    // Inserts a flag 4 room of building A with fixed type, rental type, office and meters. An
    // empty internal code is stored as NULL, let sets expand10 to 1, and a zero order makes bm_id
    // equal to the id, so rooms list in id order unless told otherwise. Example: addRoom(102,
    // "A#2", {}, true, 1) stores dxze NULL, expand10 1 and bm_id 1.
    return testsql::exec(
        QStringLiteral("insert into baseinfo (id, flag, code, dxze, expand7, expand8, fwlx, expand18, "
                       "expand30, expand6, zdb, expand10, bm_id, yskye, ckzj, expand5, clientflag) "
                       "values (?, 4, ?, ?, 'A', 2, '单间', '房屋出租', '管理处', '总水表', '总电表', ?, "
                       "?, 100, 30, '800', 'x')"),
        {id, code, dxze.isEmpty() ? QVariant() : dxze, let ? 1 : 0, order ? order : id});
}

bool addTenancy(int roomId, const QString &tenant)
{
    // Adds an active tenancy (istrue 1) with id roomId + 1000, so room 102 gets tenancy 1102 and
    // each room's tenancy id differs.
    return testsql::exec(QStringLiteral("insert into client_into (id, fw_id, kh_id, zkhname, jzlx, jfdate, istrue) "
                                        "values (?, ?, 1, ?, '月交租', 5, 1)"),
        {roomId + 1000, roomId, tenant});
}

QVariant room(int id, const char *column)
{
    // The column name is spliced into the SQL text and comes only from literals in this file,
    // while the id is bound as a value.
    return testsql::scalar(QStringLiteral("select %1 from baseinfo where id = ?").arg(QLatin1String(column)), {id});
}

QVariant roomByCode(const QString &code, const char *column)
{
    // Finds a room by its full code, such as A#101, among flag 4 rows.
    return testsql::scalar(
        QStringLiteral("select %1 from baseinfo where flag = 4 and code = ?").arg(QLatin1String(column)), {code});
}

QVariant roomCount()
{
    return testsql::scalar(QStringLiteral("select count(*) from baseinfo where flag = 4"));
}

// A whole row as name=value texts, to see what a change touched.
QStringList rowTexts(int id)
{
    // Gives every column of the row as name=value in the table's column order, or an empty list
    // when the row is missing. Comparing two such lists shows exactly which columns a save
    // changed.
    QSqlQuery q;
    q.prepare(QStringLiteral("select * from baseinfo where id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {};
    QStringList out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i) + QLatin1Char('=') + q.value(i).toString();
    return out;
}

template <class Control> Control *control(QWidget *window, const char *name)
{
    // Finds a child by object name and type; the result is null when no child of that type has the
    // name.
    return window->findChild<Control *>(QString::fromLatin1(name));
}

void click(QWidget *window, const char *name)
{
    // Fails the test, naming the button, when it is missing or disabled, so a disabled button is
    // never clicked to no effect.
    auto *b = control<QPushButton>(window, name);
    QVERIFY2(b, name);
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

// Typing (also Chinese, which key clicks cannot send).
void type(QWidget *target, const QString &s)
{
    QVERIFY(target);
    // A key press carrying text makes the widget insert s as if it had been typed, so input
    // handlers and bound fields see a user edit.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, s);
    QApplication::sendEvent(target, &press);
}

void replace(QLineEdit *edit, const QString &s)
{
    QVERIFY(edit);
    // Selecting all first makes the typed text replace the whole content rather than being
    // inserted at the cursor.
    edit->selectAll();
    type(edit, s);
}

void leave(QWidget *target)
{
    // The windows act on a focus-out when a field is left, for example by working out derived
    // amounts or the internal code.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(target, &out);
}

void choose(QComboBox *combo, const QString &item)
{
    QVERIFY(combo);
    // findText matches the displayed text exactly; a missing item fails with its text in the
    // message.
    const int index = combo->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so it is
    // emitted here by hand for windows that listen to it.
    Q_EMIT combo->activated(index);
}

} // namespace

class RoomsTest : public QObject
{
    Q_OBJECT

private:
    // Recreated in init for every slot and destroyed in cleanup, so each test gets its own
    // database and recorded messages.
    std::unique_ptr<ClientFixture> m_fx;

    RecordingMessages &messages() { return m_fx->env().messages(); }

    static TfrmFw *openRooms()
    {
        // FunctionNo 14 is set before ShowForm; the main window's action leaves the same value, as
        // settingsAndBuildingsRunTheMainWindowsActions checks.
        appState().FunctionNo = 14;
        GetAllClass().FormBase().ShowForm<TfrmFw>();
        // ShowForm does not block after init's SetShowFormBlocking(false), so the window is taken
        // from LastShownForm; the cast yields null if another kind of form was shown.
        return qobject_cast<TfrmFw *>(LastShownForm().data());
    }

    // The details group box is enabled only while a room is being added or edited, so it stands
    // for edit mode.
    static bool editing(TfrmFw *w) { return control<QGroupBox>(w, "GroupBox1")->isEnabled(); }

    // A new room of building A typed in the window, up to the save.
    static void typeNewRoom(TfrmFw *w, const QString &roomNumber)
    {
        // The building is chosen and left before the room number, because leaving code4 works out
        // the internal code from building and number, giving A101 for 101.
        click(w, "btnAdd");
        choose(control<QComboBox>(w, "RzDBEdit12"), QStringLiteral("A"));
        leave(control<QWidget>(w, "RzDBEdit12"));
        type(control<QLineEdit>(w, "code4"), roomNumber);
        leave(control<QWidget>(w, "code4"));
        choose(control<QComboBox>(w, "edtexpand8"), text("单间"));
    }

    static QStringList codes(platform::Dataset &ds)
    {
        // Collects the code of each row in dataset order.
        QStringList out;
        for (int row = 0; row < ds.RecordCount(); ++row)
            out << ds.Value(row, ds.FieldIndex(QStringLiteral("code"))).toString();
        return out;
    }

    static rooms::BatchRoomInput batch(const QString &numbers)
    {
        // RoomType has the form number$name: creating rooms from 2$单间 stores expand8 2 and fwlx
        // 单间. Every number column starts at 0, so CheckBatchInput passes unless a test changes
        // one.
        rooms::BatchRoomInput in;
        in.BuildingNo = QStringLiteral("A");
        in.RoomNumbers = numbers;
        in.RoomType = text("2$单间");
        for (const QString &column : rooms::BatchNumberColumns())
            in.Numbers.append({column, QStringLiteral("0")});
        return in;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        // With blocking off, ShowForm returns at once, so the test can drive the window it opened.
        SetShowFormBlocking(false);
    }
    void cleanup()
    {
        // Windows are gathered into QPointers first because deleting one may delete others it
        // owns; qDeleteAll then meets a null pointer, and deleting null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) || qobject_cast<QMainWindow *>(w))
                windows << w;
        qDeleteAll(windows);
        // Hooks and the shown-form settings are restored before the fixture goes, and app state
        // last, so no slot sees another slot's openers, main window or selected room.
        SetCheckInOpener({});
        SetCheckOutOpener({});
        SetShowFormBlocking(true);
        SetShowFormMainWindow(nullptr);
        ClearFunctionWindows();
        m_fx.reset();
        resetAppState();
    }

    // --- rules without a window ---

    void codesAreComposedFromBuildingAndRoomNumber_data()
    {
        // Typed text without # gets building A in front. Text with # is kept whole, even when it
        // names another building, and the room number is everything after the first #, so B#7#1
        // gives 7#1. The internal code drops only that first #, so B#7#1 becomes B7#1.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("internal");
        QTest::newRow("room number") << "101"
                                     << "A#101"
                                     << "101"
                                     << "A101";
        QTest::newRow("full code") << "A#101"
                                   << "A#101"
                                   << "101"
                                   << "A101";
        QTest::newRow("other building") << "B#7"
                                        << "B#7"
                                        << "7"
                                        << "B7";
        QTest::newRow("two hashes") << "B#7#1"
                                    << "B#7#1"
                                    << "7#1"
                                    << "B7#1";
    }
    void codesAreComposedFromBuildingAndRoomNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(QString, internal);
        QCOMPARE(rooms::ComposeRoomCode(QStringLiteral("A"), typed), code);
        QCOMPARE(rooms::RoomNumberOf(rooms::ComposeRoomCode(QStringLiteral("A"), typed)), number);
        QCOMPARE(rooms::DefaultInternalCode(QStringLiteral("A"), typed), internal);
    }

    void amountsAreWrittenAsText()
    {
        // Products are written without trailing zeros: 40 × 12.5 = 500 and 2 × 12.5 = 25.
        QCOMPARE(rooms::ProductText(QStringLiteral("40"), QStringLiteral("12.5")), QStringLiteral("500"));
        QCOMPARE(rooms::ProductText(QStringLiteral("2"), QStringLiteral("12.5")), QStringLiteral("25"));
        // a product that floating point cannot hold exactly is written as the amount it stands for
        QCOMPARE(rooms::ProductText(QStringLiteral("0.1"), QStringLiteral("3")), QStringLiteral("0.3"));
        // An empty or non-numeric factor gives no text at all rather than 0.
        QCOMPARE(rooms::ProductText(QString(), QStringLiteral("12.5")), std::nullopt);
        QCOMPARE(rooms::ProductText(QStringLiteral("12a"), QStringLiteral("12.5")), std::nullopt);
        // SumText adds the deposits, 1000 + 200 + 0 + 50 = 1250. An empty entry counts as 0, and
        // any non-number gives nullopt.
        QCOMPARE(
            rooms::SumText({QStringLiteral("1000"), QStringLiteral("200"), QStringLiteral("0"), QStringLiteral("50")}),
            QStringLiteral("1250"));
        QCOMPARE(rooms::SumText({QStringLiteral("0.1"), QStringLiteral("0.2"), QString()}), QStringLiteral("0.3"));
        QCOMPARE(rooms::SumText({QStringLiteral("1"), QStringLiteral("x")}), std::nullopt);
    }

    void filterTakesQuotesAndWildcardsAsTyped_data()
    {
        // A quote, a percent sign and an underscore must match as ordinary characters, not as SQL
        // syntax or LIKE wildcards. Matching ignores letter case on both the code and the internal
        // code. When both texts are given a room must match both, so A#1 with y leaves only
        // A#1%02.
        QTest::addColumn<QString>("roomText");
        QTest::addColumn<QString>("internalText");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("everything") << ""
                                    << "" << QStringList {"A#1'01", "A#1%02", "A#1_03", "A#104"};
        QTest::newRow("quote") << "'"
                               << "" << QStringList {"A#1'01"};
        QTest::newRow("percent") << "%"
                                 << "" << QStringList {"A#1%02"};
        QTest::newRow("underscore") << "1_"
                                    << "" << QStringList {"A#1_03"};
        QTest::newRow("letter case") << "a#104"
                                     << "" << QStringList {"A#104"};
        QTest::newRow("internal code") << ""
                                       << "x1" << QStringList {"A#1'01"};
        QTest::newRow("both") << "A#1"
                              << "y" << QStringList {"A#1%02"};
    }
    void filterTakesQuotesAndWildcardsAsTyped()
    {
        QVERIFY(addRoom(101, QStringLiteral("A#1'01"), QStringLiteral("X1")));
        QVERIFY(addRoom(102, QStringLiteral("A#1%02"), QStringLiteral("Y2")));
        QVERIFY(addRoom(103, QStringLiteral("A#1_03")));
        QVERIFY(addRoom(104, QStringLiteral("A#104")));
        QFETCH(QString, roomText);
        QFETCH(QString, internalText);
        QFETCH(QStringList, found);
        platform::Dataset list;
        // RoomFilterSql builds the statement that OpenStatement runs into the dataset. Rows come
        // out in the order the rooms were added, because bm_id equals id.
        rooms::OpenStatement(list, rooms::RoomFilterSql(roomText, internalText));
        QCOMPARE(codes(list), found);
    }

    void listsFollowTheDisplayOrder()
    {
        // Orders 3, 1 and 2 give the display order A#2, A#3, A#1. The vacant list drops A#2
        // because it is let.
        QVERIFY(addRoom(101, QStringLiteral("A#1"), {}, false, 3));
        QVERIFY(addRoom(102, QStringLiteral("A#2"), {}, true, 1));
        QVERIFY(addRoom(103, QStringLiteral("A#3"), {}, false, 2));
        platform::Dataset list;
        rooms::OpenStatement(list, rooms::AllRoomsSql());
        QCOMPARE(codes(list), (QStringList {"A#2", "A#3", "A#1"}));
        rooms::OpenStatement(list, rooms::VacantRoomsSql());
        QCOMPARE(codes(list), (QStringList {"A#3", "A#1"}));
    }

    // --- the room window: saving ---

    void newRoomIsStoredUnderItsFullCode()
    {
        TfrmFw *w = openRooms();
        QVERIFY(w);
        typeNewRoom(w, QStringLiteral("101"));
        QCOMPARE(control<QLineEdit>(w, "edtdxze")->text(), QStringLiteral("A101"));
        click(w, "btnSave");

        // An empty message list shows the save raised nothing, not even a question.
        QCOMPARE(messages().texts(), QStringList());
        QVERIFY(!editing(w));
        const int id = roomByCode(QStringLiteral("A#101"), "id").toInt();
        QVERIFY(id > 12);
        // The number alone goes to expand23, while the code keeps the building prefix.
        QCOMPARE(room(id, "expand23").toString(), QStringLiteral("101"));
        QCOMPARE(room(id, "dxze").toString(), QStringLiteral("A101"));
        // A new room's bm_id equals its own id.
        QCOMPARE(room(id, "bm_id").toInt(), id);
        QCOMPARE(room(id, "expand18").toString(), text("房屋出租"));
        QCOMPARE(room(id, "tp1").toString(), text("住宅"));
        QCOMPARE(room(id, "fwlx").toString(), text("单间"));
        QCOMPARE(room(id, "expand8").toInt(), 2);
        QCOMPARE(room(id, "expand30").toString(), text("管理处"));
        QCOMPARE(room(id, "expand19").toString(), QStringLiteral("0"));
        QCOMPARE(room(id, "expand10").toInt(), 0);
        QCOMPARE(room(id, "clientflag").toString(), QStringLiteral("6666666666"));
    }

    void typedFullCodesAreKept_data()
    {
        // Full codes are stored as typed, even for building B while A is chosen, and the number
        // after # goes to expand23.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("number");
        QTest::newRow("own building") << "A#101"
                                      << "101";
        QTest::newRow("other building") << "B#7"
                                        << "7";
    }
    void typedFullCodesAreKept()
    {
        QFETCH(QString, typed);
        QFETCH(QString, number);
        TfrmFw *w = openRooms();
        typeNewRoom(w, typed);
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(roomByCode(typed, "expand23").toString(), number);
    }

    void takenCodesAreRefusedAndEditingGoesOn_data()
    {
        // NEW1 with room 101 collides on the room code A#101. a101 with room 102 collides on the
        // internal code A101, so that check ignores letter case.
        QTest::addColumn<QString>("internal");
        QTest::addColumn<QString>("message");
        QTest::newRow("room code") << "NEW1" << text("房屋信息已经存在,请输入其他房屋信息");
        QTest::newRow("internal code") << "a101" << text("内部编码已经存在,请输入其他编码!");
    }
    void takenCodesAreRefusedAndEditingGoesOn()
    {
        QFETCH(QString, internal);
        QFETCH(QString, message);
        QVERIFY(addRoom(101, QStringLiteral("A#101"), QStringLiteral("A101")));
        TfrmFw *w = openRooms();
        click(w, "btnAdd");
        choose(control<QComboBox>(w, "RzDBEdit12"), QStringLiteral("A"));
        leave(control<QWidget>(w, "RzDBEdit12"));
        type(control<QLineEdit>(w, "edtdxze"), internal);
        type(control<QLineEdit>(w, "code4"),
            internal == QLatin1String("NEW1") ? QStringLiteral("101") : QStringLiteral("102"));
        choose(control<QComboBox>(w, "edtexpand8"), text("单间"));
        click(w, "btnSave");
        // The refusal keeps the dataset in Insert, the fields enabled and the table at one room,
        // so the user can correct the value and save again.
        QCOMPARE(messages().texts(), QStringList {message});
        QVERIFY(editing(w));
        QCOMPARE(w->query()->state(), State::Insert);
        QCOMPARE(roomCount().toInt(), 1);
    }

    void roomsMayShareAnEmptyInternalCodeAndEditKeepsTheirOwn()
    {
        // Room 101 gets bm_id 101 and the others get 5 and 6, so the list opens on A#102.
        QVERIFY(addRoom(101, QStringLiteral("A#101")));
        QVERIFY(addRoom(102, QStringLiteral("A#102"), QStringLiteral("K2"), false, 5));
        QVERIFY(addRoom(103, QStringLiteral("A#103"), {}, false, 6));
        TfrmFw *w = openRooms();
        QCOMPARE(codes(*w->query()), (QStringList {"A#102", "A#103", "A#101"}));
        click(w, "btnEdit");
        // The room's code and internal code are kept in app state when editing starts; saving
        // A#102 unchanged then does not clash with its own values.
        QCOMPARE(appState().OldCode, QStringLiteral("A#102"));
        QCOMPARE(appState().OldInternalCode, QStringLiteral("K2"));
        type(control<QWidget>(w, "edtexpand20"), text("朝南"));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(room(102, "dxze").toString(), QStringLiteral("K2"));
        QCOMPARE(room(102, "expand20").toString(), text("朝南"));
        QCOMPARE(room(102, "bm_id").toInt(), 102); // saving puts the room back to its own place

        // Room 103 has no internal code, like 101, and still saves: empty internal codes are not
        // treated as duplicates.
        QVERIFY(w->query()->Locate(QStringLiteral("id"), 103));
        click(w, "btnEdit");
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(room(103, "dxze").toString(), QString());
    }

    void changingTheBuildingKeepsTheCode()
    {
        // Building B is a flag 16 row whose expand4 holds the building number and which carries
        // its own rental type and use.
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand4, expand18, tp1) values "
                                             "(50, 16, 'B栋', 'B', '商铺出租', '商业')")));
        QVERIFY(addRoom(101, QStringLiteral("A#101"), QStringLiteral("A101")));
        // DM().cdsAdd is requeried so the new building row is read before the window opens.
        DM().cdsAdd->Requery();
        TfrmFw *w = openRooms();
        click(w, "btnEdit");
        choose(control<QComboBox>(w, "RzDBEdit12"), QStringLiteral("B"));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        // Only the building field and the values that come from the building change; the code
        // stays A#101.
        QCOMPARE(room(101, "code").toString(), QStringLiteral("A#101"));
        QCOMPARE(room(101, "expand7").toString(), QStringLiteral("B"));
        QCOMPARE(room(101, "expand18").toString(), text("商铺出租"));
        QCOMPARE(room(101, "tp1").toString(), text("商业"));
    }

    void leavingAmountsWorksOutRentFeeAndDeposits()
    {
        TfrmFw *w = openRooms();
        typeNewRoom(w, QStringLiteral("101"));
        // Area 12.5 and unit price 40 give a rent of 500 in edtexpand5 once edtexpand2 is left;
        // leaving edtckzj gives 2 × 12.5 = 25 in edtexpand13.
        auto *area = control<platform::BoundNumberEdit>(w, "edtexpand1");
        replace(area, QStringLiteral("12.5"));
        replace(control<QLineEdit>(w, "edtexpand2"), QStringLiteral("40"));
        leave(control<QWidget>(w, "edtexpand2"));
        replace(control<QLineEdit>(w, "edtckzj"), QStringLiteral("2"));
        leave(control<QWidget>(w, "edtckzj"));
        QCOMPARE(control<QLineEdit>(w, "edtexpand5")->text(), QStringLiteral("500"));
        QCOMPARE(control<QLineEdit>(w, "edtexpand13")->text(), QStringLiteral("25"));

        // The four deposits are summed into edtexpand4 as each is left: 1000 + 200 + 0 + 50 =
        // 1250.
        const char *deposits[] = {"edtyj1", "edtyj2", "edtyj3", "edtyj4"};
        const char *values[] = {"1000", "200", "0", "50"};
        for (int i = 0; i < 4; ++i) {
            replace(control<QLineEdit>(w, deposits[i]), QString::fromLatin1(values[i]));
            leave(control<QWidget>(w, deposits[i]));
        }
        QCOMPARE(control<QLineEdit>(w, "edtexpand4")->text(), QStringLiteral("1250"));

        // a wrong area is reported and nothing is worked out from it
        replace(area, QStringLiteral("12a"));
        leave(area);
        QCOMPARE(messages().texts(), QStringList {text("输入不正确,请输入数值型!")});
        QCOMPARE(control<QLineEdit>(w, "edtexpand5")->text(), QStringLiteral("500"));

        // nor saved: the room stays in edit until the number is put right
        messages().clear();
        click(w, "btnSave");
        // On save the same message is prefixed with the field's label, and no room is inserted.
        QCOMPARE(messages().texts(), QStringList {text("面积：输入不正确,请输入数值型!")});
        QVERIFY(editing(w));
        QCOMPARE(roomCount().toInt(), 0);

        // Once the area is a number again the save goes through, and the derived rent and deposit
        // sum are stored as text.
        replace(area, QStringLiteral("12.5"));
        click(w, "btnSave");
        const int id = roomByCode(QStringLiteral("A#101"), "id").toInt();
        QCOMPARE(room(id, "expand5").toString(), QStringLiteral("500"));
        QCOMPARE(room(id, "expand13").toDouble(), 25.0);
        QCOMPARE(room(id, "expand4").toString(), QStringLiteral("1250"));
        QCOMPARE(room(id, "yj1").toDouble(), 1000.0);
    }

    void requiredValuesStopTheSave()
    {
        TfrmFw *w = openRooms();
        // Saving without a room type is refused; Cancel then leaves edit mode and discards the new
        // room.
        click(w, "btnAdd");
        type(control<QLineEdit>(w, "code4"), QStringLiteral("101"));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {text("房屋类型不能为空!")});
        QVERIFY(editing(w));
        click(w, "btnCancel");
        QVERIFY(!editing(w));
        QCOMPARE(roomCount().toInt(), 0);
    }

    // --- the room window: lists, delete, check-in, check-out, contract ---

    void occupiedRoomIsNotDeleted()
    {
        // The first row, the let room A#101, is refused with a message, and both rooms stay.
        QVERIFY(addRoom(101, QStringLiteral("A#101"), {}, true));
        QVERIFY(addRoom(102, QStringLiteral("A#102"), {}, false));
        TfrmFw *w = openRooms();
        click(w, "btnDel");
        QCOMPARE(messages().texts(), QStringList {text("该房屋已经租出,不能删除,请先进行退房处理,再进行删除!")});
        QCOMPARE(roomCount().toInt(), 2);

        messages().clear();
        w->query()->Next();
        click(w, "btnDel");
        QCOMPARE(messages().texts(), QStringList {text("是否要删除该房屋信息")});
        QCOMPARE(room(102, "id").toString(), QStringLiteral("<none>"));
    }

    void filterButtonsListTheRooms()
    {
        QVERIFY(addRoom(101, QStringLiteral("A#101"), {}, true));
        QVERIFY(addRoom(102, QStringLiteral("A#102"), {}, false));
        TfrmFw *w = openRooms();
        QCOMPARE(w->query()->RecordCount(), 2);
        // BitBtn1 lists vacant rooms, BitBtn22 filters on the text in Edit1, and btnRefresh lists
        // every room again.
        click(w, "BitBtn1");
        QCOMPARE(codes(*w->query()), QStringList {"A#102"});
        type(control<QLineEdit>(w, "Edit1"), QStringLiteral("101"));
        click(w, "BitBtn22");
        QCOMPARE(codes(*w->query()), QStringList {"A#101"});
        click(w, "btnRefresh");
        QCOMPARE(w->query()->RecordCount(), 2);
    }

    void checkInAndCheckOutGuards()
    {
        QVERIFY(addRoom(101, QStringLiteral("A#101"), {}, true));
        QVERIFY(addRoom(102, QStringLiteral("A#102"), {}, false));
        int opened = 0;
        // Both openers only count calls, so a refusal must happen before either one is reached.
        SetCheckInOpener([&opened] { ++opened; });
        SetCheckOutOpener([&opened] { ++opened; });
        TfrmFw *w = openRooms();
        // Check-in on the let room A#101 and check-out on the vacant room A#102 are both refused,
        // naming the room.
        click(w, "BitBtn3");
        w->query()->Next();
        click(w, "BitBtn6");
        QCOMPARE(
            messages().texts(), (QStringList {text("A#101房号已出租,请核对!"), text("A#102房号还没出租，请核对!")}));
        QCOMPARE(opened, 0);

        messages().clear();
        click(w, "BitBtn2"); // no main window: nothing happens
        click(w, "btnRefresh");
        // With the dataset closed there is no current room, and both buttons ask for one.
        w->query()->Close();
        click(w, "BitBtn3");
        click(w, "BitBtn6");
        QCOMPARE(messages().texts(), (QStringList {text("请选择房号!"), text("请选择房号!")}));
        QCOMPARE(opened, 0);
    }

    void withoutOpenersTheButtonsSayNotAvailable()
    {
        QVERIFY(addRoom(101, QStringLiteral("A#101"), {}, true));
        QVERIFY(addRoom(102, QStringLiteral("A#102"), {}, false));
        TfrmFw *w = openRooms();
        // Without openers, both buttons report the feature as unavailable, and no room is selected
        // in app state.
        click(w, "BitBtn6");
        w->query()->Next();
        click(w, "BitBtn3");
        QCOMPARE(messages().texts(), (QStringList {text("该功能尚未开放!"), text("该功能尚未开放!")}));
        QVERIFY(appState().SelectedRoomId.isEmpty());
    }

    void checkInShowsItsTenantAtOnce()
    {
        QVERIFY(addRoom(101, QStringLiteral("A#101"), QStringLiteral("N1"), false));
        QString seen;
        // The opener records the selected room fields joined with | and then acts as a check-in
        // would, marking the room let and adding a tenancy for 张三.
        SetCheckInOpener([&seen] {
            const AppState &app = appState();
            seen = QStringList {app.SelectedRoomId, app.SelectedRoomCode, app.SelectedRoomInternalCode,
                app.SelectedRoomOffice}
                       .join(QLatin1Char('|'));
            QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand10 = 1 where id = 101")));
            QVERIFY(addTenancy(101, text("张三")));
        });
        TfrmFw *w = openRooms();
        click(w, "BitBtn3");
        QCOMPARE(seen, text("101|A#101|N1|管理处"));
        QCOMPARE(messages().texts(), QStringList());
        // After the opener returns the window rereads the room, so the current record is let and
        // grid column 4, the customer-name column, shows the new tenant.
        QVERIFY(w->query()->FieldByName(QStringLiteral("expand10")).AsBoolean());
        auto *model = w->grid()->model();
        QCOMPARE(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), text("客户名称"));
        QCOMPARE(model->data(model->index(0, 4), Qt::DisplayRole).toString(), text("张三"));
    }

    void checkOutFiltersAgainAndStaysOnTheRoom()
    {
        QVERIFY(addRoom(101, QStringLiteral("A#101"), {}, true));
        QVERIFY(addRoom(102, QStringLiteral("A#102"), {}, true));
        QVERIFY(addRoom(103, QStringLiteral("B#1"), {}, true));
        QVERIFY(addTenancy(102, text("李四")));
        // The opener marks room 102 vacant and its tenancy inactive, as a check-out would.
        SetCheckOutOpener([] {
            QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand10 = 0 where id = 102")));
            QVERIFY(testsql::exec(QStringLiteral("update client_into set istrue = 0 where fw_id = 102")));
        });
        TfrmFw *w = openRooms();
        // After check-out the list is filtered again on the A# typed in Edit1, so B#1 stays out.
        type(control<QLineEdit>(w, "Edit1"), QStringLiteral("A#"));
        QVERIFY(w->query()->Locate(QStringLiteral("id"), 102));
        click(w, "BitBtn6");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(codes(*w->query()), (QStringList {"A#101", "A#102"}));
        // The current record stays on room 102 after the requery, and the selected code is kept.
        QCOMPARE(w->query()->FieldByName(QStringLiteral("id")).AsInteger(), 102);
        QCOMPARE(appState().SelectedRoomCode, QStringLiteral("A#102"));
        QVERIFY(!w->query()->FieldByName(QStringLiteral("expand10")).AsBoolean());
        auto *model = w->grid()->model();
        // Row 1, room 102, no longer shows a tenant once its tenancy is inactive.
        QCOMPARE(model->data(model->index(1, 4), Qt::DisplayRole).toString(), QString());
    }

    void contractIsPrintedForLetRoomsOnly()
    {
        // a data folder with the report templates
        m_fx.reset();
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        // The preview exists before the clicks, so its visibility shows whether printing reached
        // it.
        TFrmPreView preview;
        QVERIFY(addRoom(101, QStringLiteral("A#101"), {}, false));
        QVERIFY(addRoom(102, QStringLiteral("A#102"), {}, true));
        TfrmFw *w = openRooms();
        click(w, "BitBtn7");
        QCOMPARE(messages().texts(), QStringList {text("房号还没入住,不能打印")});
        w->query()->Next();
        messages().clear();
        click(w, "BitBtn7"); // let, but no tenancy: nothing, silently
        QCOMPARE(messages().texts(), QStringList());
        QVERIFY(!preview.isVisible());

        // A customer row (flag 2) and an active tenancy for room 102 give the contract its data;
        // now the preview opens with no message.
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand2, expand4) values "
                                             "(60, 2, 'T1', '王五', '110101199001011234', '13800000000')")));
        QVERIFY(testsql::exec(QStringLiteral("insert into client_into (id, fw_id, kh_id, zkhname, fwzj, istrue) "
                                             "values (1, 102, 60, '王五', 800, 1)")));
        click(w, "BitBtn7");
        // Joining the messages puts any unexpected one in the failure output.
        QCOMPARE(messages().texts().join(QLatin1Char('|')), QString());
        QVERIFY(preview.isVisible());
    }

    void settingsAndBuildingsRunTheMainWindowsActions()
    {
        // A real main window with the settings and tenancy windows registered lets its actions
        // open forms through ShowForm.
        TfrmMain main;
        DM().SetMainWindow(&main);
        SetShowFormMainWindow(&main);
        RegisterSettingsWindows();
        RegisterTenancyWindows();
        main.RefreshActionStates();
        main.FindAction(QStringLiteral("act_client_fw"))->trigger();
        auto *w = qobject_cast<TfrmFw *>(LastShownForm().data());
        QVERIFY(w);
        QCOMPARE(appState().FunctionNo, 14);
        click(w, "BitBtn5");
        QVERIFY(LastShownForm());
        QCOMPARE(LastShownForm()->windowTitle(), text("基本设置"));
        QCOMPARE(appState().FunctionNo, 5);
        // The main window is local, so the data module's pointer to it is cleared before it is
        // destroyed.
        DM().SetMainWindow(nullptr);
    }

    void batchButtonShowsTheDialogAndReadsTheListAfter()
    {
        // The batch dialog is constructed here, and the room window's BitBtn4 shows this instance.
        TfrmPlfh plfh;
        TfrmFw *w = openRooms();
        QCOMPARE(w->query()->RecordCount(), 0);
        click(w, "BitBtn4");
        QVERIFY(plfh.isVisible());
        choose(control<QComboBox>(&plfh, "ComboBox1"), QStringLiteral("A"));
        choose(control<QComboBox>(&plfh, "ComboBox2"), text("单间"));
        control<QPlainTextEdit>(&plfh, "Memo1")->setPlainText(QStringLiteral("101,102"));
        click(&plfh, "BitBtn4");
        // A successful batch reports the count and the codes, hides the dialog and rereads the
        // room list.
        QCOMPARE(messages().texts(), QStringList {text("批量增加完毕!\n已增加2间：A#101、A#102")});
        QVERIFY(!plfh.isVisible());
        QCOMPARE(codes(*w->query()), (QStringList {"A#101", "A#102"}));

        // what was typed stays for the next use
        click(w, "BitBtn4");
        // Reopening the same dialog shows the previous input.
        QCOMPARE(control<QPlainTextEdit>(&plfh, "Memo1")->toPlainText(), QStringLiteral("101,102"));
        QCOMPARE(control<QComboBox>(&plfh, "ComboBox1")->currentText(), QStringLiteral("A"));
        QCOMPARE(control<QComboBox>(&plfh, "ComboBox2")->currentText(), text("单间"));
    }

    // --- batch rooms ---

    void roomNumbersAreSplitAtCommas_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("pieces");
        // Pieces are trimmed and a trailing empty piece is dropped, while an empty piece inside is
        // kept so it can be reported; full-width commas split like ASCII ones.
        QTest::newRow("list") << "101,102,103" << QStringList {"101", "102", "103"};
        QTest::newRow("trailing comma") << " 101, 102 ,103, " << QStringList {"101", "102", "103"};
        QTest::newRow("one") << "101" << QStringList {"101"};
        QTest::newRow("empty piece") << "101,,102" << QStringList {"101", "", "102"};
        QTest::newRow("full-width comma") << text("201,202，203") << QStringList {"201", "202", "203"};
        QTest::newRow("full-width only") << text("201，202，") << QStringList {"201", "202"};
    }
    void roomNumbersAreSplitAtCommas()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, pieces);
        QCOMPARE(rooms::SplitRoomNumbers(typed), pieces);
    }

    void batchCreatesTheRoomsWithTheirValues()
    {
        // The trailing comma adds no fourth room.
        rooms::BatchRoomInput in = batch(QStringLiteral("101,102,103,"));
        in.Orientation = text("南");
        // Number columns are addressed by their index in BatchNumberColumns order: 0 is stored in
        // expand1, 4 in expand13 and 12 in z1, as the reads below show.
        in.Numbers[0].second = QStringLiteral("12.5"); // area
        in.Numbers[4].second = QString(); // fee 0 left empty counts 0
        in.Numbers[12].second = QStringLiteral("3.5"); // hot water unit price
        QVERIFY(rooms::CheckBatchInput(in));
        const QList<rooms::BatchPiece> pieces = rooms::CreateBatchRooms(in);
        QCOMPARE(rooms::BatchResultMessage(pieces), text("批量增加完毕!\n已增加3间：A#101、A#102、A#103"));
        platform::Dataset list;
        // OpenStatement takes the SQL text with an empty list of bound values.
        rooms::OpenStatement(list, {QStringLiteral("select * from baseinfo where flag=4 order by id"), {}});
        QCOMPARE(codes(list), (QStringList {"A#101", "A#102", "A#103"}));
        const int id = roomByCode(QStringLiteral("A#102"), "id").toInt();
        // Each batch room gets the default internal code (A102 here), the type number and name
        // split from 2$单间, and the building's rental type and defaults.
        QCOMPARE(room(id, "dxze").toString(), QStringLiteral("A102"));
        QCOMPARE(room(id, "expand8").toInt(), 2);
        QCOMPARE(room(id, "fwlx").toString(), text("单间"));
        QCOMPARE(room(id, "expand18").toString(), text("房屋出租"));
        QCOMPARE(room(id, "expand1").toString(), QStringLiteral("12.5"));
        QCOMPARE(room(id, "expand2").toString(), text("南"));
        QCOMPARE(room(id, "expand13").toDouble(), 0.0);
        QCOMPARE(room(id, "z1").toDouble(), 3.5);
        QCOMPARE(room(id, "expand30").toString(), text("管理处"));
        QCOMPARE(room(id, "zdb").toString(), text("总电表"));
        QCOMPARE(room(id, "expand10").toInt(), 0);
    }

    void batchSkipsAndListsWhatItCannotCreate()
    {
        // A#101 already exists and C#9 already holds internal code A105. Of 101, 102, an empty
        // piece, 102 again, 105 and 106, only A#102 and A#106 are created; the rest are listed in
        // input order with their reason, the empty one by its position.
        QVERIFY(addRoom(101, QStringLiteral("A#101")));
        QVERIFY(addRoom(102, QStringLiteral("C#9"), QStringLiteral("A105")));
        const QList<rooms::BatchPiece> pieces = rooms::CreateBatchRooms(batch(QStringLiteral("101,102,,102,105,106")));
        QCOMPARE(rooms::BatchResultMessage(pieces),
            text("批量增加完毕!\n已增加2间：A#102、A#106\n未增加4个：A#101(房号已经存在)、第3个房号为空、"
                 "A#102(重复输入)、A#105(内部编码A105已经存在)"));
        // Two seeded rooms plus two created ones make four.
        QCOMPARE(roomCount().toInt(), 4);
    }

    void batchWithNothingNewSaysSo()
    {
        QVERIFY(addRoom(101, QStringLiteral("A#101")));
        const QList<rooms::BatchPiece> pieces = rooms::CreateBatchRooms(batch(QStringLiteral("101")));
        // When nothing is created the heading changes and only the list of skipped rooms follows.
        QCOMPARE(rooms::BatchResultMessage(pieces), text("没有增加任何房间!\n未增加1个：A#101(房号已经存在)"));
    }

    void batchChecksEverythingBeforeWriting_data()
    {
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("badNumber");
        QTest::addColumn<QString>("message");
        // Checks run in order: building, room numbers, type, then each number column. A room list
        // of blanks only counts as empty, and a bad number is written as 1'0.
        const QString notNumber = text("输入不正确,请输入数值型!");
        QTest::newRow("no building") << ""
                                     << "101"
                                     << "2$x" << -1 << text("楼栋号不能为空!");
        QTest::newRow("no rooms") << "A"
                                  << " "
                                  << "2$x" << -1 << text("房号不能为空!");
        QTest::newRow("no type") << "A"
                                 << "101"
                                 << "" << -1 << text("房屋类型不能为空!");
        QTest::newRow("area") << "A"
                              << "101,102"
                              << "2$x" << 0 << notNumber;
        QTest::newRow("last meter price") << "A"
                                          << "101,102"
                                          << "2$x" << 15 << notNumber;
    }
    void batchChecksEverythingBeforeWriting()
    {
        QFETCH(QString, building);
        QFETCH(QString, numbers);
        QFETCH(QString, type);
        QFETCH(int, badNumber);
        QFETCH(QString, message);
        rooms::BatchRoomInput in = batch(numbers);
        in.BuildingNo = building;
        in.RoomType = type;
        if (badNumber >= 0)
            in.Numbers[badNumber].second = QStringLiteral("1'0");
        QString invalid;
        // For a bad number the column's name is returned through the pointer (index 15 in the last
        // row) and the message is shown. Nothing is written in any case.
        QVERIFY(!rooms::CheckBatchInput(in, &invalid));
        QCOMPARE(messages().texts(), QStringList {message});
        QCOMPARE(invalid, badNumber >= 0 ? rooms::BatchNumberColumns().at(badNumber) : QString());
        QCOMPARE(roomCount().toInt(), 0);
    }

    void batchDialogRefusesABadNumberAndCreatesNothing()
    {
        TfrmPlfh plfh;
        // frmPlfh() returns the dialog constructed here, so Execute shows this instance.
        QCOMPARE(frmPlfh(), &plfh);
        plfh.Execute();
        choose(control<QComboBox>(&plfh, "ComboBox1"), QStringLiteral("A"));
        choose(control<QComboBox>(&plfh, "ComboBox2"), text("单间"));
        control<QPlainTextEdit>(&plfh, "Memo1")->setPlainText(QStringLiteral("101,102"));
        // 8OO uses the letter O, so the rent field is not a number; the whole batch is refused
        // with the field's label, and the dialog stays open.
        replace(control<QLineEdit>(&plfh, "edtexpand5"), QStringLiteral("8OO"));
        click(&plfh, "BitBtn4");
        QCOMPARE(messages().texts(), QStringList {text("房屋租金：输入不正确,请输入数值型!")});
        QVERIFY(plfh.isVisible());
        QCOMPARE(roomCount().toInt(), 0);
    }

    // --- forced change and display order ---

    void forcedChangeWritesExactlyItsFourColumns()
    {
        // The room is let and given a date in zjyxq, so all four changed columns start with
        // values.
        QVERIFY(addRoom(101, QStringLiteral("A#101"), QStringLiteral("A101"), true));
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set zjyxq = '2026-03-31' where id = 101")));
        const QStringList before = rowTexts(101);
        GetAllClass().FormBase().ShowForm<TfrmYskbg>();
        auto *w = qobject_cast<TfrmYskbg *>(LastShownForm().data());
        QVERIFY(w);
        // The forced-change window lists the one room and keeps btnSave disabled until editing
        // starts.
        QCOMPARE(w->query()->RecordCount(), 1);
        QVERIFY(!control<QPushButton>(w, "btnSave")->isEnabled());
        click(w, "btnEdit");
        replace(control<QLineEdit>(w, "edtyskye"), QStringLiteral("0"));
        replace(control<QLineEdit>(w, "edtckzj"), QStringLiteral("45.5"));
        control<platform::BoundDateEdit>(w, "edtzjyxq")->setDate(QDate(2026, 6, 30));
        control<platform::BoundDateEdit>(w, "edtexpand9")->setDate(QDate(2026, 7, 1));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QVERIFY(control<QPushButton>(w, "btnEdit")->isEnabled());

        // Every other column must keep its old text, so the save writes only yskye, ckzj, zjyxq
        // and expand9.
        QStringList expected = before;
        for (QString &item : expected) {
            const QString name = item.section(QLatin1Char('='), 0, 0);
            if (name == QLatin1String("yskye"))
                item = QStringLiteral("yskye=0");
            else if (name == QLatin1String("ckzj"))
                item = QStringLiteral("ckzj=45.5");
            else if (name == QLatin1String("zjyxq"))
                item = QStringLiteral("zjyxq=2026-06-30");
            else if (name == QLatin1String("expand9"))
                item = QStringLiteral("expand9=2026-07-01");
        }
        QCOMPARE(rowTexts(101), expected);
    }

    void forcedChangeKeepsEditingOnABadNumber()
    {
        QVERIFY(addRoom(101, QStringLiteral("A#101")));
        GetAllClass().FormBase().ShowForm<TfrmYskbg>();
        auto *w = qobject_cast<TfrmYskbg *>(LastShownForm().data());
        click(w, "btnEdit");
        // 1O0 has the letter O: the save is refused, the dataset stays in Edit, and the stored 100
        // is untouched.
        replace(control<QLineEdit>(w, "edtyskye"), QStringLiteral("1O0"));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {text("预收款余额：输入不正确,请输入数值型!")});
        QCOMPARE(w->query()->state(), State::Edit);
        QCOMPARE(room(101, "yskye").toDouble(), 100.0);
        click(w, "btnCancel");
        QCOMPARE(w->query()->state(), State::Browse);

        // Closing, refreshing and filtering on zz leaves an empty list, and edit then reports that
        // there is no room to edit.
        w->query()->Close();
        click(w, "btnRefresh");
        type(control<QLineEdit>(w, "Edit1"), QStringLiteral("zz"));
        click(w, "BitBtn22");
        messages().clear();
        click(w, "btnEdit");
        QCOMPARE(messages().texts(), QStringList {text("没有需要编辑的房屋信息！")});
    }

    void orderIsEditedAndReset()
    {
        // Orders 2 and 1 list A#102 first. Setting column 3 of row 1, A#101, to 0 and saving
        // stores bm_id 0.
        QVERIFY(addRoom(101, QStringLiteral("A#101"), {}, false, 2));
        QVERIFY(addRoom(102, QStringLiteral("A#102"), {}, false, 1));
        GetAllClass().FormBase().ShowForm<TfrmFwsx>();
        auto *w = qobject_cast<TfrmFwsx *>(LastShownForm().data());
        QVERIFY(w);
        QCOMPARE(codes(*w->query()), (QStringList {"A#102", "A#101"}));
        auto *model = w->grid()->model();
        QVERIFY(model->setData(model->index(1, 3), QStringLiteral("0"), Qt::EditRole));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {text("新序号保存成功！")});
        QCOMPARE(room(101, "bm_id").toInt(), 0);

        messages().clear();
        // A refused question leaves the orders alone; an accepted one sets bm_id to 9999 for every
        // room and relists the rooms.
        messages().queueAnswer(false);
        click(w, "BitBtn3");
        QCOMPARE(room(101, "bm_id").toInt(), 0);
        messages().queueAnswer(true);
        click(w, "BitBtn3");
        QCOMPARE(messages().texts(),
            (QStringList {
                text("确定要清除所有的顺序序号吗？"), text("确定要清除所有的顺序序号吗？"), text("序号清除成功！")}));
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo where flag = 4 and bm_id = 9999")),
            QVariant(2));
        QCOMPARE(w->query()->RecordCount(), 2);
    }

    void orderWindowOnAnEmptyListDoesNothing()
    {
        // With no rooms, both save and reset do nothing and show no message or question.
        GetAllClass().FormBase().ShowForm<TfrmFwsx>();
        auto *w = qobject_cast<TfrmFwsx *>(LastShownForm().data());
        click(w, "btnSave");
        click(w, "BitBtn3");
        QCOMPARE(messages().texts(), QStringList());
    }
};

// QTEST_MAIN creates a QApplication because these tests build real widgets.
QTEST_MAIN(RoomsTest)
#include "test_rooms.moc"
