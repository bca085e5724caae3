/*
 * Tests two windows, TfrmTscl1 and TfrmTscl2, that share TfrmTsclBase: each data-driven test runs
 * once per Window row from addWindows. A test gets a fresh ClientFixture, inserts baseinfo1 rows
 * through addRecord, opens the window through FormBase without blocking, then drives its bound
 * controls and buttons and checks the stored columns, the dataset's state and current row, and the
 * recorded messages. cleanup deletes the windows and clears window registrations, rights and
 * program state so the next test starts empty.
 */
#include "ClientFixture.h"
#include "RefusedWrites.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/Rights.h"
#include "client/core/uMain.h"
#include "client/tenancy/TenancyWindows.h"
#include "client/tenancy/uTscl1.h"
#include "client/tenancy/uTscl2.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

namespace {

using State = platform::Dataset::State;

// The two windows are one window with different texts: every test runs on both.
struct Window
{
    // function picks the window in open (177 for TfrmTscl1, any other for TfrmTscl2); flag is the
    // baseinfo1 flag its list shows, otherFlag one it must leave out.
    int function;
    int flag;
    int otherFlag;
    // Expected message texts, compared after UTF-8 conversion through text.
    const char *done;
    const char *undone;
    const char *nothingToDo;
    const char *nothingToUndo;
};

// The two rows swap their flags, so each window's otherFlag rows are exactly the other window's
// records.
const Window kApproval {177, 85, 87, "审批完毕!", "取消审批完毕!", "没有需要审批的工作!", "没有需要取消审批的工作!"};
const Window kExecution {197, 87, 85, "执行完毕!", "取消执行完毕!", "没有执行的工作!", "没有需要取消执行的工作!"};

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Registering Window lets QTest carry it as a data column.
Q_DECLARE_METATYPE(Window)

class ApprovalsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;

    RecordingMessages &messages() { return m_fx->env().messages(); }

    static void addWindows()
    {
        QTest::addColumn<Window>("window");
        QTest::newRow("work requests") << kApproval;
        QTest::newRow("leader tasks") << kExecution;
    }

    static bool addRecord(int id, int flag, const QString &code, int done = 0, const QString &result = {},
        const QString &by = {}, const QString &date = {})
    {
        // Empty strings are stored as NULL, so tests can check isNull; done goes into expand11,
        // result into memo2, by into expand1 and date into expand10.
        return testsql::exec(QStringLiteral("insert into baseinfo1 (id, flag, code, name, expand9, memo1, expand11, "
                                            "memo2, expand1, expand10) values (?, ?, ?, '张三', '2024-03-01', "
                                            "'内容', ?, ?, ?, ?)"),
            {id, flag, code, done, result.isEmpty() ? QVariant() : result, by.isEmpty() ? QVariant() : by,
                date.isEmpty() ? QVariant() : date});
    }

    static QVariant column(int id, const char *name)
    {
        // The column name is pasted into the SQL, so only literal names from the tests belong
        // here.
        return testsql::scalar(QStringLiteral("select %1 from baseinfo1 where id = ?").arg(QLatin1String(name)), {id});
    }

    TfrmTsclBase *open(const Window &w)
    {
        if (w.function == 177)
            GetAllClass().FormBase().ShowForm<TfrmTscl1>();
        else
            GetAllClass().FormBase().ShowForm<TfrmTscl2>();
        // Null when the last shown form is not a TfrmTsclBase; callers check it with QVERIFY.
        return qobject_cast<TfrmTsclBase *>(LastShownForm().data());
    }

    // Makes a row of the list current as a click in the list does.
    static void selectRow(TfrmTsclBase *window, int row)
    {
        QTableView *view = window->grid()->view();
        view->setCurrentIndex(view->model()->index(row, 0));
        // The dataset must follow the view's current index, as it does after a click.
        QCOMPARE(window->query()->Row(), row);
    }

    template <class Control> static Control *control(TfrmTsclBase *window, const char *name)
    {
        return window->findChild<Control *>(QString::fromLatin1(name));
    }

    // Typing (also Chinese, which key clicks cannot send).
    static void type(QWidget *control, const QString &text)
    {
        QVERIFY(control);
        // A key press with Qt::Key_unknown carries only its text; sendEvent delivers it at once,
        // before the next line runs.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(control, &press);
    }

    static void click(TfrmTsclBase *window, const char *name)
    {
        auto *button = window->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        button->click();
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        // Non-blocking so ShowForm returns while the window stays open for the test to drive.
        SetShowFormBlocking(false);
    }
    void cleanup()
    {
        // deleting a window takes its popups with it
        QList<QPointer<QWidget>> windows;
        // Held as QPointer so a window deleted along with its owner becomes null rather than being
        // deleted twice.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) || qobject_cast<QMainWindow *>(w))
                windows << w;
        qDeleteAll(windows);
        SetShowFormBlocking(true);
        SetShowFormMainWindow(nullptr);
        ClearFunctionWindows();
        ClearRights();
        m_fx.reset();
        resetAppState();
    }

    void markingDonePostsWhatWasTypedWithTheMark_data() { addWindows(); }
    void markingDonePostsWhatWasTypedWithTheMark()
    {
        QFETCH(Window, window);
        // Two rows of this window and one of the other; the count of 2 shows the list filters by
        // flag.
        QVERIFY(addRecord(1, window.flag, QStringLiteral("第一")));
        QVERIFY(addRecord(2, window.flag, QStringLiteral("第二")));
        QVERIFY(addRecord(3, window.otherFlag, QStringLiteral("别的")));
        TfrmTsclBase *w = open(window);
        QVERIFY(w);
        QCOMPARE(w->query()->RecordCount(), 2);

        selectRow(w, 1);
        QCOMPARE(control<platform::BoundLineEdit>(w, "DBEditCode")->text(), QStringLiteral("第二"));
        QVERIFY(control<platform::BoundLineEdit>(w, "DBEditCode")->isReadOnly());
        control<platform::BoundTextEdit>(w, "DBMemo2")->setPlainText(QStringLiteral("同意"));
        // The memo edit alone switches the record to edit; the name and date are then typed into
        // the same record.
        QCOMPARE(w->query()->state(), State::Edit); // typing alone puts the record into edit
        type(control<platform::BoundLineEdit>(w, "DBEditBy"), QStringLiteral("李四"));
        control<platform::BoundDateEdit>(w, "DBDateEdit2")->setDate(QDate(2024, 3, 5));
        click(w, "btnSave");

        QCOMPARE(column(2, "expand11").toInt(), 1);
        QCOMPARE(column(2, "memo2").toString(), QStringLiteral("同意"));
        QCOMPARE(column(2, "expand1").toString(), QStringLiteral("李四"));
        QCOMPARE(column(2, "expand10").toString(), QStringLiteral("2024-03-05"));
        // Saving also writes clientflag, a column the window never shows.
        QCOMPARE(column(2, "clientflag").toString(), QStringLiteral("6666666666"));
        QCOMPARE(column(1, "expand11").toInt(), 0);
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {text(window.done)});
        QCOMPARE(messages().entries().constLast().title, QStringLiteral("提示信息"));
        // the list is read again and stands on its first row
        QCOMPARE(w->query()->state(), State::Browse);
        QCOMPARE(w->query()->Row(), 0);
        // Value reads row 1 of the reread list directly, without moving the current row.
        QCOMPARE(w->query()->Value(1, w->query()->FieldIndex(QStringLiteral("expand11"))).toInt(), 1);
    }

    // the record goes into edit even when nothing was typed
    void undoingTakesTheMarkBackKeepingTheTexts_data() { addWindows(); }
    void undoingTakesTheMarkBackKeepingTheTexts()
    {
        QFETCH(Window, window);
        QVERIFY(addRecord(1, window.flag, QStringLiteral("第一")));
        QVERIFY(addRecord(
            2, window.flag, QStringLiteral("第二"), 1, QStringLiteral("同意"), QStringLiteral("李四"), "2024-03-05"));
        TfrmTsclBase *w = open(window);
        QVERIFY(w);
        selectRow(w, 1);
        // Still in browse, so the undo starts without any typing.
        QCOMPARE(w->query()->state(), State::Browse);
        click(w, "BitBtn1");

        QCOMPARE(column(2, "expand11").toInt(), 0);
        QCOMPARE(column(2, "memo2").toString(), QStringLiteral("同意"));
        QCOMPARE(column(2, "expand1").toString(), QStringLiteral("李四"));
        QCOMPARE(column(2, "expand10").toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {text(window.undone)});
        QCOMPARE(w->query()->Row(), 0);

        // and done again
        selectRow(w, 1);
        // The record is saved as done again without retyping; the texts kept by the undo stay.
        click(w, "btnSave");
        QCOMPARE(column(2, "expand11").toInt(), 1);
        QCOMPARE(column(2, "memo2").toString(), QStringLiteral("同意"));
    }

    void typingThenMovingToAnotherRowPostsIt_data() { addWindows(); }
    void typingThenMovingToAnotherRowPostsIt()
    {
        QFETCH(Window, window);
        QVERIFY(addRecord(1, window.flag, QStringLiteral("第一")));
        QVERIFY(addRecord(2, window.flag, QStringLiteral("第二")));
        TfrmTsclBase *w = open(window);
        QVERIFY(w);
        // The window opens on row 0, so the typing goes into record 1; nothing is posted until the
        // row changes.
        type(control<platform::BoundLineEdit>(w, "DBEditBy"), QStringLiteral("王五"));
        QVERIFY(column(1, "expand1").isNull());
        selectRow(w, 1);

        QCOMPARE(column(1, "expand1").toString(), QStringLiteral("王五"));
        QCOMPARE(column(1, "expand11").toInt(), 0); // typing marks nothing done
        QCOMPARE(w->query()->state(), State::Browse);
        // Posting by moving rows shows no message at all.
        QVERIFY(messages().entries().isEmpty());
    }

    void anEmptyListOnlySaysSo_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        for (const Window &w : {kApproval, kExecution}) {
            // Row names come from the function number, as in "177 done" and "177 undone".
            QTest::addRow("%d done", w.function) << w << QStringLiteral("btnSave") << text(w.nothingToDo);
            QTest::addRow("%d undone", w.function) << w << QStringLiteral("BitBtn1") << text(w.nothingToUndo);
        }
    }
    void anEmptyListOnlySaysSo()
    {
        QFETCH(Window, window);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QVERIFY(addRecord(3, window.otherFlag, QStringLiteral("别的"))); // another kind is not in the list
        TfrmTsclBase *w = open(window);
        QVERIFY(w);
        QVERIFY(w->query()->IsEmpty());
        // click takes a C string, so the button name is converted from the data column.
        click(w, button.toLatin1().constData());
        QCOMPARE(messages().texts(), QStringList {message});
        QCOMPARE(messages().entries().constFirst().title, QStringLiteral("提示信息"));
        QCOMPARE(column(3, "expand11").toInt(), 0);
        // Neither button touched the other window's row: clientflag stays NULL.
        QVERIFY(column(3, "clientflag").isNull());
    }

    // a record that cannot be saved is not reported done, keeps its mark and what was typed
    void aFailedPostIsShownAndLosesNothing_data() { addWindows(); }
    void aFailedPostIsShownAndLosesNothing()
    {
        QFETCH(Window, window);
        QVERIFY(addRecord(1, window.flag, QStringLiteral("第一")));
        // Every update of baseinfo1 now fails on the database side, through the test's default
        // connection.
        QVERIFY(testsql::refuseWrites(QStringLiteral("refuse"), QStringLiteral("baseinfo1"), QStringLiteral("update")));
        TfrmTsclBase *w = open(window);
        QVERIFY(w);
        control<platform::BoundTextEdit>(w, "DBMemo2")->setPlainText(QStringLiteral("同意"));
        click(w, "btnSave");

        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList());
        QCOMPARE(messages().texts(QStringLiteral("error")).size(), 1);
        QCOMPARE(column(1, "expand11").toInt(), 0);
        platform::Dataset *query = w->query();
        // After the refusal the record stays in edit with the typed text, and the mark in the
        // record is 0 too.
        QCOMPARE(query->state(), State::Edit);
        QCOMPARE(query->FieldByName(QStringLiteral("expand11")).AsInteger(), 0);
        QCOMPARE(query->FieldByName(QStringLiteral("memo2")).AsString(), QStringLiteral("同意"));

        // nothing typed: the record is left as it was read
        query->Cancel();
        // The refusal still stands; the save leaves the dataset in browse with the mark still 0.
        click(w, "btnSave");
        QCOMPARE(query->state(), State::Browse);
        QCOMPARE(query->FieldByName(QStringLiteral("expand11")).AsInteger(), 0);

        // With the trigger gone the same typing and click now save and report done.
        QVERIFY(testsql::allowWrites(QStringLiteral("refuse"), QStringLiteral("baseinfo1")));
        control<platform::BoundTextEdit>(w, "DBMemo2")->setPlainText(QStringLiteral("同意"));
        click(w, "btnSave");
        QCOMPARE(column(1, "expand11").toInt(), 1);
        QCOMPARE(column(1, "memo2").toString(), QStringLiteral("同意"));
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {text(window.done)});
    }

    // Not data-driven: both windows are reached through the main window's actions, gated by the
    // operator's rights.
    void bothWindowsOpenThroughTheDispatcher()
    {
        QVERIFY(addRecord(1, 85, QStringLiteral("请示")));
        auto *main = new TfrmMain;
        m_fx->dm().SetMainWindow(main);
        SetShowFormMainWindow(main);
        RegisterTenancyWindows();
        main->RefreshActionStates();

        QSqlQuery update;
        // The test toggles isby23 on the operator row (flag 9): at 0 the action shows the rights
        // message and opens no form.
        QVERIFY(update.exec(QStringLiteral("update baseinfo set isby23 = 0 where flag = 9")));
        platform::Dataset operatorRow;
        operatorRow.SetSql(QStringLiteral("select * from baseinfo where flag = 9"));
        operatorRow.Open();
        LoadRights(operatorRow);
        QWidget *before = LastShownForm();
        main->FindAction(QStringLiteral("act_base_gzqksp"))->trigger();
        QCOMPARE(LastShownForm(), before);
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("您没有使用该功能的权限!")});

        QVERIFY(update.exec(QStringLiteral("update baseinfo set isby23 = 1 where flag = 9")));
        // The operator row is reread before LoadRights so the changed isby23 takes effect.
        operatorRow.Close();
        operatorRow.Open();
        LoadRights(operatorRow);
        main->FindAction(QStringLiteral("act_base_gzqksp"))->trigger();
        auto *approval = qobject_cast<TfrmTscl1 *>(LastShownForm().data());
        QVERIFY(approval);
        QCOMPARE(approval->windowTitle(), QStringLiteral("工作审批"));
        QCOMPARE(approval->cdsGzqk->RecordCount(), 1);
        QCOMPARE(approval->findChild<QPushButton *>(QStringLiteral("btnSave"))->text(), QStringLiteral("审批"));

        // the list goes to a workbook
        click(approval, "btnRefresh");
        QCOMPARE(messages().entries().constLast().kind, QStringLiteral("url"));
        QVERIFY(messages().entries().constLast().text.endsWith(QStringLiteral("book1.xlsx")));

        main->FindAction(QStringLiteral("act_ygckrw"))->trigger();
        auto *tasks = qobject_cast<TfrmTscl2 *>(LastShownForm().data());
        QVERIFY(tasks);
        QCOMPARE(tasks->windowTitle(), QStringLiteral("员工查看任务"));
        // The only record carries flag 85, so the tasks list is empty.
        QVERIFY(tasks->cdsLdrw->IsEmpty());
        QCOMPARE(tasks->findChild<QPushButton *>(QStringLiteral("btnSave"))->text(), QStringLiteral("确定"));
    }
};

// Supplies main(), which runs every slot of ApprovalsTest with init and cleanup around each.
QTEST_MAIN(ApprovalsTest)
#include "test_approvals.moc"
