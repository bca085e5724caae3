/*
 * Tests for the client's tenancy code: the record-editor controller that adds, edits, saves,
 * cancels and deletes rows of the shared baseinfo table, and the room and tenant picker windows.
 * Each test gets a fresh ClientFixture from init(), inserts its own rows with testsql, and drives
 * the controller or a picker the way a window would. It then checks the dataset state, the stored
 * rows, the recorded messages and the selection fields in AppState. Pickers are shown
 * non-blocking, so a test can type into their edits and click their buttons by object name.
 */
#include "ClientFixture.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/tenancy/ctr_baseinfo.h"
#include "client/tenancy/uSel_client.h"
#include "client/tenancy/uSel_fw.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <algorithm>

namespace {

using State = platform::Dataset::State;

// A record window in miniature: its input group is enabled only while editing, its browse button only while
// browsing.
struct EditorWindow
{
    // Owns the two child widgets below, so they are destroyed with it when the test's EditorWindow
    // goes out of scope.
    QWidget window;
    // Passed to the controller only through window, so the test reads the controller's enable and
    // disable calls back from these two widgets.
    QGroupBox *input = new QGroupBox(&window);
    QPushButton *browse = new QPushButton(&window);

    // A new QPushButton is enabled, so disabling the group here makes a fresh window start in the
    // browse state that browsing() expects.
    EditorWindow() { input->setEnabled(false); }
    // Both conditions are required, so a controller that enables the group but leaves the browse
    // button on is caught.
    bool editing() const { return input->isEnabled() && !browse->isEnabled(); }
    bool browsing() const { return !input->isEnabled() && browse->isEnabled(); }
};

// Reads the id column of every row and sorts it, so comparisons do not depend on query order. For
// example, rows 103 and 101 give {101, 103}.
QList<qint64> ids(platform::Dataset &ds)
{
    QList<qint64> out;
    for (int row = 0; row < ds.RecordCount(); ++row)
        out << ds.Value(row, ds.FieldIndex(QStringLiteral("id"))).toLongLong();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The methods in private Q_SLOTS run as separate tests, each wrapped by init() and cleanup().
class TenancyTest : public QObject
{
    Q_OBJECT

private:
    // Created in init() and reset in cleanup(), so no test sees another test's fixture.
    std::unique_ptr<ClientFixture> m_fx;
    // Owned here: it is replaced by list() and freed in cleanup(), so at most one such query
    // exists at a time.
    platform::Dataset *m_query = nullptr;

    RecordingMessages &messages() { return m_fx->env().messages(); }
    Tclass_ctr_Baseinfo &ctr() { return GetCtrBaseinfo(); }

    // The rows of one kind, in a query of the test's own.
    platform::Dataset &list(const QString &sql)
    {
        // The previous query is freed first, so a reference returned by an earlier call must not
        // be used after the next call.
        delete m_query;
        m_query = new platform::Dataset;
        m_query->SetSql(sql);
        m_query->Open();
        return *m_query;
    }

    // The where text is appended as given, and values in params bind to its ? placeholders. Tests
    // with quoted codes therefore pass those codes as params.
    QVariant count(const QString &where, const QVariantList &params = {})
    {
        return testsql::scalar(QStringLiteral("select count(*) from baseinfo where ") + where, params);
    }

    // With blocking turned off in init(), ShowForm returns at once. The window is then fetched as
    // the last shown form. qobject_cast yields null if that form is of another type, so callers
    // QVERIFY the result.
    template <class Picker> Picker *showPicker()
    {
        GetAllClass().FormBase().ShowForm<Picker>();
        auto *picker = qobject_cast<Picker *>(LastShownForm().data());
        if (picker) {
            // A fixed size gives the grid a known viewport, which the double-click test relies on
            // when it clicks below the last row.
            picker->resize(700, 400);
            QCoreApplication::processEvents(); // laid out at that size
        }
        return picker;
    }

    // QVERIFY2 in a helper only returns from the helper. The missing name is logged and the test
    // is marked failed, but the caller's next line still runs.
    static void click(QWidget *window, const char *name)
    {
        auto *button = window->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        button->click();
    }

    static void type(QWidget *window, const char *name, const QString &text)
    {
        auto *edit = window->findChild<QLineEdit *>(QString::fromLatin1(name));
        QVERIFY2(edit, name);
        edit->setText(text);
    }

private Q_SLOTS:
    // Non-blocking display lets picker tests keep control after ShowForm instead of waiting in a
    // modal loop.
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        SetShowFormBlocking(false);
    }
    // Top-level dialogs left by picker tests are deleted before blocking is restored and the query
    // and fixture are released.
    void cleanup()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            if (qobject_cast<QDialog *>(w))
                delete w;
        SetShowFormBlocking(true);
        delete m_query;
        m_query = nullptr;
        m_fx.reset();
    }

    // --- the record-editor controller ---

    void addCancelAddConsumesTheFirstId()
    {
        // A controller-shaped round trip: add, cancel, add again, save. The window state and
        // dataset state are checked after each step.
        EditorWindow w;
        platform::Dataset &q = list(QStringLiteral("select * from baseinfo where flag=4"));
        const QString first = ctr().AddRow(q, nullptr, 4, &w.window, false);
        QCOMPARE(q.state(), State::Insert);
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsString(), first);
        QCOMPARE(q.FieldByName(QStringLiteral("flag")).AsInteger(), 4);
        QVERIFY(w.editing());

        // Cancelling an insert leaves the list empty again and puts the window back into browse
        // mode.
        ctr().CancelRow(q, &w.window, false);
        QCOMPARE(q.state(), State::Browse);
        QVERIFY(q.IsEmpty());
        QVERIFY(w.browsing());

        const QString second = ctr().AddRow(q, nullptr, 4, &w.window, false);
        // The second AddRow yields the first id plus one. If the first call returned 5, this one
        // returns 6, so an id handed out for a cancelled row is not handed out again.
        QCOMPARE(second.toLongLong(), first.toLongLong() + 1);
        q.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("A#101"));
        // A new row is saved with an empty old code, since it has no earlier code to exempt from
        // the duplicate check.
        QVERIFY(ctr().SaveRow(4, q, QStringLiteral("A#101"), QString(), QStringLiteral("房屋信息"), &w.window, false));
        QVERIFY(w.browsing());
        QCOMPARE(q.state(), State::Browse);
        QCOMPARE(ids(q), QList<qint64> {second.toLongLong()}); // the list was read again
        // After the save, clientflag holds this fixed value for the new row.
        QCOMPARE(testsql::scalar(QStringLiteral("select clientflag from baseinfo where id = ?"), {second}).toString(),
            QStringLiteral("6666666666"));
        QVERIFY(messages().entries().isEmpty());
    }

    // Editing keeps the row's own code allowed but refuses a code that another row of the same
    // flag already has.
    void editSavesItsOwnCodeAndRefusesAnotherRowsCode()
    {
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into baseinfo (id, flag, code) values (101, 4, 'A#101'), (102, 4, 'A#102'), (103, 2, 'X')")));
        EditorWindow w;
        platform::Dataset &q = list(QStringLiteral("select * from baseinfo where flag=4 order by id"));
        q.Locate(QStringLiteral("id"), 102);
        QVERIFY(ctr().EditRow(q, nullptr, &w.window, false));
        // EditRow records the current row's code as the old code, which SaveRow later uses to tell
        // the row's own code from another row's.
        QCOMPARE(appState().OldCode, QStringLiteral("A#102"));
        QVERIFY(w.editing());
        // Saving an unchanged code passes, because it equals the old code.
        QVERIFY(ctr().SaveRow(
            4, q, QStringLiteral("A#102"), appState().OldCode, QStringLiteral("房屋信息"), &w.window, false));
        QVERIFY(w.browsing());

        // another room's code, in other letter case: refused, the row stays in edit
        QVERIFY(ctr().EditRow(q, nullptr, &w.window, false));
        // Only the letter case differs from the stored 'A#101', so the test expects the duplicate
        // check to ignore case.
        q.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("a#101"));
        QVERIFY(!ctr().SaveRow(
            4, q, QStringLiteral("a#101"), appState().OldCode, QStringLiteral("房屋信息"), &w.window, false));
        QCOMPARE(q.state(), State::Edit);
        QVERIFY(w.editing());
        QCOMPARE(messages().entries().size(), 1);
        QCOMPARE(messages().entries().at(0).title, QStringLiteral("提示信息"));
        QCOMPARE(messages().entries().at(0).text, QStringLiteral("房屋信息已经存在,请输入其他房屋信息"));
        // The refused save wrote nothing: the edited row still holds 'A#102' in the table.
        QCOMPARE(count(QStringLiteral("flag=4 and code='A#102'")).toInt(), 1);

        // a tenant's code is no room's code
        q.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("X"));
        // Row 103 already has code 'X' but flag 2, so the duplicate check is limited to rows with
        // the same flag as the save.
        QVERIFY(
            ctr().SaveRow(4, q, QStringLiteral("X"), appState().OldCode, QStringLiteral("房屋信息"), &w.window, false));
        QCOMPARE(count(QStringLiteral("flag=4 and code='X'")).toInt(), 1);
    }

    // A duplicate that contains a quote is refused while inserting. After a cancel, a new quoted
    // code saves.
    void newRowDuplicateRefusedThenCancelled()
    {
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code) values (101, 4, 'O''Neil#1')")));
        EditorWindow w;
        platform::Dataset &q = list(QStringLiteral("select * from baseinfo where flag=4"));
        const QString id = ctr().AddRow(q, nullptr, 4, &w.window, false);
        // Differs from the stored 'O''Neil#1' only in case, so the check must both handle the
        // quote and ignore case.
        q.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("o'neil#1"));
        QVERIFY(
            !ctr().SaveRow(4, q, QStringLiteral("o'neil#1"), QString(), QStringLiteral("房屋信息"), &w.window, false));
        // The refusal is reported as a "box" message, not as an "error" message.
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("房屋信息已经存在,请输入其他房屋信息")});
        QCOMPARE(messages().texts(QStringLiteral("error")), QStringList());
        QCOMPARE(q.state(), State::Insert);
        QVERIFY(w.editing());
        // The refused insert stored nothing under the id that AddRow handed out.
        QCOMPARE(count(QStringLiteral("id = ?"), {id}).toInt(), 0);

        ctr().CancelRow(q, &w.window, false);
        QCOMPARE(q.state(), State::Browse);
        QCOMPARE(ids(q), QList<qint64> {101});
        QVERIFY(w.browsing());

        // a code with a quote that no room has yet is saved
        ctr().AddRow(q, nullptr, 4, &w.window, false);
        q.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("O'Neil#2"));
        QVERIFY(
            ctr().SaveRow(4, q, QStringLiteral("O'Neil#2"), QString(), QStringLiteral("房屋信息"), &w.window, false));
        QCOMPARE(count(QStringLiteral("flag=4 and code=?"), {QStringLiteral("O'Neil#2")}).toInt(), 1);
    }

    // For flag 16, the duplicate check compares expand4 rather than code.
    void buildingNumbersAreTheBuildingsKey()
    {
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand4) values "
                                             "(101, 16, '东路1号', 'B1'), (102, 16, '东路2号', 'B2')")));
        EditorWindow w;
        platform::Dataset &q = list(QStringLiteral("select * from baseinfo where flag=16"));
        QVERIFY(q.Locate(QStringLiteral("id"), 102));
        QVERIFY(ctr().EditRow(q, nullptr, &w.window, false));
        // EditRow stores the code column as the old code, so the test sets the building number
        // itself.
        appState().OldCode = QStringLiteral("B2"); // the building page keeps the old building number
        // 'b1' matches row 101's 'B1' when case is ignored, so the save is refused.
        q.FieldByName(QStringLiteral("expand4")).SetValue(QStringLiteral("b1"));
        QVERIFY(!ctr().SaveRow(
            16, q, QStringLiteral("b1"), appState().OldCode, QStringLiteral("楼栋号"), &w.window, false));
        QCOMPARE(
            messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("楼栋号已经存在,请输入其他楼栋号")});
        QCOMPARE(q.state(), State::Edit);

        // the same address under another number is fine: the address is not the key
        q.FieldByName(QStringLiteral("expand4")).SetValue(QStringLiteral("B3"));
        // Row 101 already has this code. The save below still passes because the check compares
        // expand4, which is now 'B3'.
        q.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("东路1号"));
        QVERIFY(
            ctr().SaveRow(16, q, QStringLiteral("B3"), appState().OldCode, QStringLiteral("楼栋号"), &w.window, false));
        QCOMPARE(count(QStringLiteral("flag=16 and expand4='B3'")).toInt(), 1);
    }

    // A save whose insert fails reports one error message and keeps the row in insert mode for
    // correction.
    void failingPostIsShownAndTheRowStaysPending()
    {
        EditorWindow w;
        platform::Dataset &q = list(QStringLiteral("select * from baseinfo where flag=4"));
        const QString id = ctr().AddRow(q, nullptr, 4, &w.window, false);
        q.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("A#1"));
        // Id 2 is already taken in the table, so posting this row fails.
        q.FieldByName(QStringLiteral("id")).SetValue(2); // a room type's id: the insert fails
        QVERIFY(!ctr().SaveRow(4, q, QStringLiteral("A#1"), QString(), QStringLiteral("房屋信息"), &w.window, false));
        QCOMPARE(messages().texts(QStringLiteral("error")).size(), 1);
        QCOMPARE(q.state(), State::Insert);
        QVERIFY(w.editing());
        // The failed post stored no row with this code.
        QCOMPARE(count(QStringLiteral("code='A#1'")).toInt(), 0);

        // nothing was left open: the corrected row saves
        q.FieldByName(QStringLiteral("id")).SetValue(id);
        QVERIFY(ctr().SaveRow(4, q, QStringLiteral("A#1"), QString(), QStringLiteral("房屋信息"), &w.window, false));
        QCOMPARE(count(QStringLiteral("id = ? and code='A#1'"), {id}).toInt(), 1);
        QVERIFY(w.browsing());
    }

    // A room type referenced by a room's expand8 is refused deletion. Once it is unused, deletion
    // follows the answer to the confirmation question.
    void roomTypeInUseIsNotDeleted()
    {
        // room type 2 (单间) is used by a room
        QVERIFY(
            testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand8) values (101, 4, 'A#1', 2)")));
        platform::Dataset &q = list(QStringLiteral("select * from baseinfo where flag=13"));
        QVERIFY(q.Locate(QStringLiteral("id"), 2));
        // Refused before any question is asked: the only message is the in-use notice.
        QVERIFY(!ctr().DeleteRow(13, q, QStringLiteral("房屋类型"), true));
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("房屋类型已经使用,不能进行删除!")});
        QCOMPARE(messages().entries().at(0).title, QStringLiteral("提示信息"));
        QCOMPARE(count(QStringLiteral("id=2")).toInt(), 1);

        QVERIFY(testsql::exec(QStringLiteral("delete from baseinfo where id=101")));
        messages().clear();
        // Queued answers reply to the controller's question in order, first no, then yes.
        messages().queueAnswer(false);
        QVERIFY(!ctr().DeleteRow(13, q, QStringLiteral("房屋类型"), true));
        QCOMPARE(count(QStringLiteral("id=2")).toInt(), 1);
        messages().queueAnswer(true);
        QVERIFY(ctr().DeleteRow(13, q, QStringLiteral("房屋类型"), true));
        // The question was asked once for the refused attempt and once for the accepted one.
        QCOMPARE(messages().texts(QStringLiteral("ask")), QStringList(2, QStringLiteral("是否要删除该房屋类型")));
        QCOMPARE(count(QStringLiteral("id=2")).toInt(), 0);
    }

    // On an empty list, delete and edit return false, show no message and leave the old code
    // untouched.
    void emptyListEditAndDeleteDoNothing()
    {
        EditorWindow w;
        appState().OldCode = QStringLiteral("kept");
        platform::Dataset &q = list(QStringLiteral("select * from baseinfo where flag=13 and id < 0"));
        QVERIFY(!ctr().DeleteRow(13, q, QStringLiteral("房屋类型"), true));
        QVERIFY(!ctr().EditRow(q, nullptr, &w.window, false));
        QVERIFY(messages().entries().isEmpty());
        QCOMPARE(q.state(), State::Browse);
        QVERIFY(q.IsEmpty());
        QVERIFY(w.browsing());
        QCOMPARE(appState().OldCode, QStringLiteral("kept"));
    }

    // --- the pickers ---

    void roomFiltersMatchTypedTextLiterally_data()
    {
        // Each row gives the text for Edit1 (code) and Edit2 (dxze) and the room ids expected
        // after filtering. The texts are chosen so that any SQL wildcard or quote meaning would
        // change the result.
        QTest::addColumn<QString>("roomCode");
        QTest::addColumn<QString>("internalCode");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("empty lists all, nulls too") << ""
                                                    << "" << QList<qint64> {101, 102, 103, 104, 105};
        QTest::newRow("quote") << "'"
                               << "" << QList<qint64> {102};
        // Used as a LIKE wildcard, '_' would also match 105 'CA1\3'. Only 103 is expected, so the
        // underscore must be taken literally.
        QTest::newRow("underscore") << "C_1"
                                    << "" << QList<qint64> {103};
        QTest::newRow("percent") << ""
                                 << "%" << QList<qint64> {102};
        QTest::newRow("backslash") << "\\"
                                   << "" << QList<qint64> {105};
        // Both filters apply together: '#' appears in every room code, but only 103 has 'y' in
        // dxze when case is ignored.
        QTest::newRow("both") << "#"
                              << "y" << QList<qint64> {103};
        QTest::newRow("case") << "a#"
                              << "" << QList<qint64> {101};
    }
    void roomFiltersMatchTypedTextLiterally()
    {
        QFETCH(QString, roomCode);
        QFETCH(QString, internalCode);
        QFETCH(QList<qint64>, expected);
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, dxze, expand10) values (101, 4, 'A#1', 'X1', 1), "
                           "(102, 4, 'B''1#2', '50%off', 0), (103, 4, 'C_1#3', 'Y_2', 0), (104, 4, NULL, NULL, 0), "
                           "(105, 4, 'CA1\\3', 'Z', 0), (106, 2, 'A#1', 'X1', 0)")));
        auto *picker = showPicker<TfrmSel_fw>();
        QVERIFY(picker);
        QCOMPARE(picker->windowTitle(), QStringLiteral("房屋选择窗体"));
        // Row 106 has flag 2 and is never listed.
        QCOMPARE(ids(*picker->cdsFw), (QList<qint64> {101, 102, 103, 104, 105})); // occupied rooms too
        type(picker, "Edit1", roomCode);
        type(picker, "Edit2", internalCode);
        click(picker, "BitBtn22");
        QCOMPARE(ids(*picker->cdsFw), expected);
        QVERIFY(messages().entries().isEmpty());
        click(picker, "btnRefresh");
        // After a refresh, all five rooms are listed again.
        QCOMPARE(picker->cdsFw->RecordCount(), 5);
    }

    void clientFiltersListRegisteredTenantsOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<qint64>>("expected");
        // Tenant filter data: 203 has istrue 0, and 206 is a flag-4 row with the same name.
        // Neither ever appears.
        QTest::newRow("empty") << "" << QList<qint64> {201, 202, 204, 205};
        QTest::newRow("quote") << "'" << QList<qint64> {201};
        // '张X三' (204) would match '_' as a wildcard. Only 202, whose name holds a real underscore,
        // is expected.
        QTest::newRow("underscore") << "_" << QList<qint64> {202};
        QTest::newRow("percent") << "%" << QList<qint64> {};
        QTest::newRow("deregistered left out") << "张" << QList<qint64> {202, 204};
    }
    void clientFiltersListRegisteredTenantsOnly()
    {
        QFETCH(QString, name);
        QFETCH(QList<qint64>, expected);
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, name, istrue) values (201, 2, 'O''Brien', 1), "
                           "(202, 2, '张_三', 1), (203, 2, '张三', 0), (204, 2, '张X三', 1), (205, 2, NULL, 1), "
                           "(206, 4, '张三', 1)")));
        auto *picker = showPicker<TfrmSel_client>();
        QVERIFY(picker);
        QCOMPARE(picker->windowTitle(), QStringLiteral("客户选择窗体"));
        type(picker, "Edit1", name);
        click(picker, "BitBtn22");
        QCOMPARE(ids(*picker->cdsClient), expected);
        QVERIFY(messages().entries().isEmpty());
    }

    void roomPickerShowsLookupsAndHandsOverTheChosenRoom()
    {
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, expand4) values (100, 16, '东路1号', 'B1')")));
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into baseinfo (id, flag, code, expand7, expand8, expand30, dxze, expand6, zdb, expand5) values "
            "(101, 4, 'B1#101', 'B1', 2, '一处', 'N101', '水表1', '电表1', '800'), (102, 4, 'B1#102', 'B1', 3, '', '', "
            "'', '', '')")));
        // Requeried after the inserts above, so this dataset includes them.
        m_fx->dm().cdsAdd->Requery();
        AppState &app = appState();
        // Both ids are preset so the test can see which one a picker clears or sets.
        app.SelectedRoomId = QStringLiteral("7");
        app.SelectedClientId = QStringLiteral("9");

        // "返回": the id is cleared by showing, nothing else changes
        auto *picker = showPicker<TfrmSel_fw>();
        QVERIFY(picker);
        // Showing the room picker clears the room id before anything is chosen.
        QVERIFY(app.SelectedRoomId.isEmpty());
        app.SelectedRoomCode = QStringLiteral("earlier");
        click(picker, "btnCancel");
        QVERIFY(app.SelectedRoomId.isEmpty());
        QCOMPARE(app.SelectedRoomCode, QStringLiteral("earlier"));
        QVERIFY(!picker->isVisible());

        picker = showPicker<TfrmSel_fw>();
        const platform::DataGrid::Table table
            = picker->findChild<platform::DataGrid *>(QStringLiteral("cxGrid2"))->exportTable();
        QCOMPARE(table.captions,
            (QStringList {"管理处", "楼栋号", "房号", "内部编码", "出租类型", "房屋类型", "房屋租金", "已入住"}));
        QCOMPARE(table.rows.value(0).value(1).toString(), QStringLiteral("B1"));
        // Room 101 has expand8 2, and the room-type column shows 单间 for it.
        QCOMPARE(table.rows.value(0).value(5).toString(), QStringLiteral("单间"));
        QVERIFY(picker->cdsFw->Locate(QStringLiteral("id"), 101));
        click(picker, "btnOk");
        QCOMPARE(app.SelectedRoomId, QStringLiteral("101"));
        QCOMPARE(app.SelectedRoomCode, QStringLiteral("B1#101"));
        QCOMPARE(app.SelectedRoomOffice, QStringLiteral("一处"));
        QCOMPARE(app.SelectedRoomInternalCode, QStringLiteral("N101"));
        QCOMPARE(app.SelectedRoomWaterMeter, QStringLiteral("水表1"));
        QCOMPARE(app.SelectedRoomPowerMeter, QStringLiteral("电表1"));
        // Choosing a room leaves the client id from the other picker alone.
        QCOMPARE(app.SelectedClientId, QStringLiteral("9")); // the other picker's value
        QVERIFY(!picker->isVisible());

        // a double click below the last row chooses the current row
        picker = showPicker<TfrmSel_fw>();
        QVERIFY(picker->cdsFw->Locate(QStringLiteral("id"), 102));
        QTableView *view = picker->findChild<QTableView *>(QStringLiteral("cxGridDBTableView2"));
        QVERIFY(view);
        // The point lies near the bottom of the 400-pixel picker's viewport, below the two rows.
        // The current row 102 is still chosen.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 3));
        QCOMPARE(app.SelectedRoomId, QStringLiteral("102"));
        // Room 102's expand30 is empty, and that empty value overwrites the office that room 101
        // set.
        QCOMPARE(app.SelectedRoomOffice, QString()); // all values of the chosen room, empty ones too

        // an empty list chooses nothing
        picker = showPicker<TfrmSel_fw>();
        // No room matches this text, so the list is empty when OK is clicked.
        type(picker, "Edit1", QStringLiteral("nothing like it"));
        click(picker, "BitBtn22");
        click(picker, "btnOk");
        QVERIFY(app.SelectedRoomId.isEmpty());
        // The id was cleared by showing the picker. The code keeps the previous choice because
        // nothing was chosen.
        QCOMPARE(app.SelectedRoomCode, QStringLiteral("B1#102"));
        QVERIFY(!picker->isVisible());
    }

    void clientPickerHandsOverTheChosenTenant()
    {
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code) values (101, 4, 'B1#101')")));
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, name, expand1, expand2, expand4, expand8, istrue) values "
                           "(201, 2, '王五', '男', '110101199001011234', '13800000000', 101, 1)")));
        AppState &app = appState();
        app.SelectedRoomId = QStringLiteral("7");
        app.SelectedClientId = QStringLiteral("9");
        auto *picker = showPicker<TfrmSel_client>();
        QVERIFY(picker);
        // As with rooms, showing the client picker clears the client id.
        QVERIFY(app.SelectedClientId.isEmpty());
        const platform::DataGrid::Table table
            = picker->findChild<platform::DataGrid *>(QStringLiteral("cxGrid3"))->exportTable();
        QCOMPARE(table.captions, (QStringList {"房号", "客户名称", "性别", "身份证号"}));
        // The room column shows the code of the room whose id is in the tenant's expand8, here
        // 101.
        QCOMPARE(table.rows.value(0).value(0).toString(), QStringLiteral("B1#101"));
        click(picker, "btnOk");
        QCOMPARE(app.SelectedClientId, QStringLiteral("201"));
        QCOMPARE(app.SelectedClientName, QStringLiteral("王五"));
        // The phone comes from expand4 and the id number from expand2.
        QCOMPARE(app.SelectedClientPhone, QStringLiteral("13800000000"));
        QCOMPARE(app.SelectedClientIdNumber, QStringLiteral("110101199001011234"));
        // Choosing a tenant leaves the room id from the other picker alone.
        QCOMPARE(app.SelectedRoomId, QStringLiteral("7"));
    }
};

// Creates the QApplication and runs TenancyTest. The .moc include supplies the meta-object code
// that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_MAIN(TenancyTest)
#include "test_tenancy.moc"
