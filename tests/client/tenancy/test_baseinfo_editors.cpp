/*
 * Drives the base-information record-editor windows through the same dispatcher their menu actions
 * use. It checks each page's caption, fields, list columns and button states, then the
 * required-field, number, duplicate and in-use checks on save and delete, and what each write
 * leaves in the database. Every test gets a fresh ClientFixture, operator name and preview window
 * in init. Windows open without blocking, so a click returns at once and the helpers can find
 * buttons by object name and read results back with scalar SQL. Messages are recorded rather than
 * shown, so tests compare the exact texts raised.
 */
#include "ClientFixture.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/EntityKinds.h"
#include "client/core/FunctionWindows.h"
#include "client/core/cs_Namechange.h"
#include "client/core/ctr_form.h"
#include "client/core/uPreView.h"
#include "client/tenancy/BaseinfoPages.h"
#include "client/tenancy/BaseinfoRules.h"
#include "client/tenancy/TenancyWindows.h"
#include "client/tenancy/uBaseinfo.h"
#include "client/tenancy/uBaseinfo1.h"
#include "client/tenancy/uSel_fw.h"
#include "lib/FormBase.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

using State = platform::Dataset::State;

// Texts shown on a widget's labels, check boxes and group boxes.
QStringList shownTexts(QWidget *root)
{
    // findChildren searches recursively, so texts in nested group boxes are included. The
    // QAbstractButton pass also picks up check boxes, so field labels drawn as check boxes count
    // as shown.
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>())
        out << l->text();
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        out << b->text();
    for (QGroupBox *g : root->findChildren<QGroupBox *>())
        out << g->title();
    return out;
}

// Types into a line edit as the user would: the edit's own change signal writes the field.
void typeInto(QWidget *control, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(control);
    // QVERIFY inside a helper returns only from the helper; the test is already marked failed, but
    // the caller's next line still runs.
    QVERIFY(edit);
    // Selecting everything first makes the insert replace the whole text, so a default or earlier
    // value is never left in front of the new one.
    edit->selectAll();
    edit->insert(text);
}

} // namespace

// Each slot runs against its own fixture. The private helpers open windows through the dispatcher,
// press toolbar buttons, and read the database, so each test reads as a sequence of user steps.
class BaseinfoEditorsTest : public QObject
{
    Q_OBJECT

private:
    // Owns the test environment, its database and recorded messages. It is created in init and
    // dropped last in cleanup, after every window that uses it is gone.
    std::unique_ptr<ClientFixture> m_fx;
    // The report preview that print buttons show. Cleanup's dialog sweep skips it, and it is reset
    // explicitly before the fixture.
    std::unique_ptr<TFrmPreView> m_preview;

    RecordingMessages &messages() { return m_fx->env().messages(); }

    // Opens the window of a function through the dispatcher, as its action does.
    TfrmRecordEditor *open(int functionNo)
    {
        // Unknown function numbers have no opening, so open returns null and the caller's
        // QVERIFY(w) fails.
        const core::KindOpening *opening = core::FindOpening(functionNo);
        if (!opening)
            return nullptr;
        // Dispatch goes by the action's object name, so a local action carrying only the opening's
        // name is enough to reach the same code path as the real menu entry.
        QAction action;
        action.setObjectName(opening->action);
        GetCtrForm().ActionExecute(&action);
        // This works only because init turned off blocking shows: ActionExecute returns while the
        // window is still open. The cast gives null when the last form is not a record editor.
        return qobject_cast<TfrmRecordEditor *>(LastShownForm().data());
    }
    static QPushButton *button(QWidget *w, const char *name)
    {
        return w->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static void click(QWidget *w, const char *name)
    {
        QPushButton *b = button(w, name);
        // A missing or disabled button fails the test, so every click also asserts that the button
        // is available in the current state.
        QVERIFY2(b, name);
        QVERIFY2(b->isEnabled(), name);
        b->click();
    }
    static bool editing(TfrmRecordEditor *w)
    {
        // Both conditions are required. A toolbar where save is on but add is still on does not
        // count as editing.
        return button(w, "btnSave")->isEnabled() && !button(w, "btnAdd")->isEnabled();
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) { return testsql::scalar(sql, params); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        // Later checks expect this name in saved rows, such as expand30, the weekly report's name
        // field, and the slip's memo_kdr text.
        appState().OperatorName = QStringLiteral("张会计");
        // Clearing first means only the windows that RegisterTenancyWindows adds can be opened by
        // number in these tests.
        ClearFunctionWindows();
        RegisterTenancyWindows();
        // Without this, opening a window would wait for it to close, and open() would never get to
        // return it.
        SetShowFormBlocking(false);
        m_preview = std::make_unique<TFrmPreView>();
    }
    void cleanup()
    {
        // The list is copied into QPointers before any delete. Deleting one dialog can destroy
        // others it owns, and a QPointer to those turns null instead of dangling.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget> &w : windows)
            if (w && qobject_cast<QDialog *>(w.data()) && w != m_preview.get())
                delete w.data();
        // Blocking shows are restored before the function windows are cleared, so the next test
        // class starts from the default setting.
        SetShowFormBlocking(true);
        ClearFunctionWindows();
        // The preview goes before the fixture, since it may still refer to data the fixture owns.
        m_preview.reset();
        m_fx.reset();
    }

    void everyPageOpensWithItsCaptionAndFields_data()
    {
        QTest::addColumn<int>("functionNo");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("box");
        // print holds the object name of the one print button the page shows. An empty string
        // means none of BitBtn1–BitBtn5 may be visible.
        QTest::addColumn<QString>("print");

        const QString b = QStringLiteral("TfrmBaseinfo");
        const QString b1 = QStringLiteral("TfrmBaseinfo1");
        // Row 16, for example, must open a TfrmBaseinfo on page 0 whose input box has the given
        // title, with only BitBtn4 visible.
        QTest::newRow("16") << 16 << b << "租金预收" << 0 << "租金预收输入框"
                            << "BitBtn4";
        QTest::newRow("17") << 17 << b << "其它收入" << 1 << "其它收入输入框"
                            << "BitBtn2";
        QTest::newRow("18") << 18 << b << "客户事件" << 2 << "客户事件输入框"
                            << "";
        QTest::newRow("66") << 66 << b << "房屋类型" << 3 << "房屋类型输入框"
                            << "";
        QTest::newRow("81") << 81 << b << "房屋楼栋设置" << 5 << "房屋楼栋输入框"
                            << "";
        QTest::newRow("83") << 83 << b << "支出类型" << 7 << "支出类型输入框"
                            << "";
        QTest::newRow("84") << 84 << b << "支出" << 8 << "其他支出输入框"
                            << "BitBtn3";
        QTest::newRow("104") << 104 << b << "折旧及摊销" << 9 << "资产折旧及摊销输入框"
                             << "";
        QTest::newRow("35") << 35 << b << "操作员" << 10 << "操作员输入框"
                            << "";
        QTest::newRow("4") << 4 << b << "订房" << 11 << "订金输入框"
                           << "BitBtn1";
        QTest::newRow("8") << 8 << b << "中途退押金" << 12 << "中途退押金输入框"
                           << "BitBtn5";
        QTest::newRow("203") << 203 << b << "其他收入类型" << 13 << "其他收入类型输入框"
                             << "";
        QTest::newRow("200") << 200 << b << "设备资料管理" << 14 << "设备信息输入框"
                             << "";
        QTest::newRow("11") << 11 << b << "企业类型设置" << 15 << "企业类型输入框"
                            << "";
        QTest::newRow("190") << 190 << b1 << "委托人" << 0 << "委托人登记输入框"
                             << "";
        QTest::newRow("191") << 191 << b1 << "安全检查" << 1 << "安全隐患检查和整改情况输入框"
                             << "";
        QTest::newRow("19") << 19 << b1 << "装修押金" << 2 << "装修押金收入输入框"
                            << "";
        QTest::newRow("204") << 204 << b1 << "客户异动" << 3 << "客户异动信息输入框"
                             << "";
        QTest::newRow("160") << 160 << b1 << "公告" << 4 << "公告输入框"
                             << "";
        QTest::newRow("176") << 176 << b1 << "工作请示" << 5 << "工作情况输入框"
                             << "";
        QTest::newRow("192") << 192 << b1 << "工作周报" << 6 << "工作周报信息录入"
                             << "";
        QTest::newRow("193") << 193 << b1 << "工作周报查看" << 7 << "领导审批"
                             << "";
        QTest::newRow("196") << 196 << b1 << "领导任务下达" << 8 << "领导下达任务输入框"
                             << "";
        QTest::newRow("199") << 199 << b1 << "工作联系单" << 9 << "工作联系单输入框"
                             << "";
        QTest::newRow("100") << 100 << b1 << "服务公司" << 10 << "服务公司输入框"
                             << "";
    }
    void everyPageOpensWithItsCaptionAndFields()
    {
        QFETCH(int, functionNo);
        QFETCH(QString, windowClass);
        QFETCH(QString, title);
        QFETCH(int, page);
        QFETCH(QString, box);
        QFETCH(QString, print);

        // The function must be registered by RegisterTenancyWindows, or open would return null.
        QVERIFY(HasFunctionWindow(functionNo));
        // A known previous function number is set before opening, so the end of the test can check
        // that closing the window hands it back.
        appState().FunctionNo = 68;
        TfrmRecordEditor *w = open(functionNo);
        QVERIFY(w);
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), windowClass);
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(w->functionNo(), functionNo);
        auto *pages = w->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        QVERIFY(pages);
        QCOMPARE(pages->currentIndex(), page);
        // The tab bar is hidden, so each function sees only its own page and the user cannot
        // switch to another kind's page.
        QVERIFY(!pages->tabBar()->isVisible());
        QWidget *tab = pages->currentWidget();
        const QStringList texts = shownTexts(tab);
        // On failure, the message lists every text found on the page so the missing title can be
        // spotted.
        QVERIFY2(texts.contains(box), qPrintable(texts.join(QLatin1Char(' '))));
        // Every field the page's definition lists must have its label shown somewhere on the tab.
        for (const baseinfo::PageField &f : w->page()->fields)
            QVERIFY2(texts.contains(f.label), qPrintable(f.label));

        // the list, in the kind's query, shows the page's columns
        auto *grid = tab->findChild<platform::DataGrid *>();
        QVERIFY(grid);
        // The grid must be bound to the window's own query, with one column per entry of the
        // page's list definition, and the query must already be open and named as the kind's
        // query.
        QCOMPARE(grid->dataset(), w->query());
        QCOMPARE(grid->columns().size(), w->page()->list.size());
        QVERIFY(w->query()->Active());
        QCOMPARE(w->query()->objectName(), core::FindKindByFunction(functionNo)->query);

        // browsing: the input box off, save and cancel off; only the page's print button shows
        QCOMPARE(tab->findChild<QGroupBox *>()->isEnabled(), functionNo == 193);
        QVERIFY(!button(w, "btnSave")->isEnabled());
        QVERIFY(button(w, "btnAdd")->isEnabled());
        QVERIFY(!button(w, "btnRefresh")->isVisible());
        for (const char *name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"})
            if (QPushButton *b = button(w, name))
                QCOMPARE(b->isVisible(), print == QLatin1String(name));
        const QStringList menu = [&] {
            QStringList out;
            for (QAction *a : w->findChild<QMenu *>(QStringLiteral("pmenu"))->actions())
                out << a->text() + QLatin1Char('|') + a->shortcut().toString();
            return out;
        }();
        QCOMPARE(menu, (QStringList {"新增|Ctrl+A", "编辑|Ctrl+E", "删除|Ctrl+D", "|", "用Excel导出数据|"}));

        // closing gives the previous function number back
        delete w;
        QCOMPARE(appState().FunctionNo, 68);
        QCOMPARE(messages().texts(), QStringList());
    }

    void addSaveRequiredAndCancel()
    {
        // A fixed clock makes the default date of a new row predictable.
        m_fx->env().clock().setNow(QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
        TfrmRecordEditor *w = open(18);
        QVERIFY(w);
        platform::Dataset &q = *w->query();
        click(w, "btnAdd");
        QVERIFY(editing(w));
        // Add puts the query in Insert and fills the kind's defaults: flag 10 and today's date in
        // expand9.
        QCOMPARE(q.state(), State::Insert);
        QCOMPARE(q.FieldByName(QStringLiteral("flag")).AsInteger(), 10);
        QCOMPARE(q.FieldByName(QStringLiteral("expand9")).AsDate(), QDate(2026, 3, 20));
        // The context menu's first action (add) is disabled while a row is being edited.
        QVERIFY(!w->findChild<QMenu *>(QStringLiteral("pmenu"))->actions().at(0)->isEnabled());

        // Saving with an empty title raises the one required-field message and leaves the window
        // in edit mode.
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("事件标题不能为空!")});
        QVERIFY(editing(w));

        typeInto(w->control(QStringLiteral("code")), QStringLiteral("漏水报修"));
        // The id is read before saving, because it is assigned on add and is needed to find the
        // saved row.
        const qint64 id = q.FieldByName(QStringLiteral("id")).AsLargeInt();
        click(w, "btnSave");
        QVERIFY(!editing(w));
        QCOMPARE(q.state(), State::Browse);
        // The three fields are joined with '|' so a single comparison checks all of them,
        // including the default date written on add.
        QCOMPARE(value(QStringLiteral("select code || '|' || clientflag || '|' || expand9 from baseinfo where id = ? "
                                      "and flag = 10"),
                     {id})
                     .toString(),
            QStringLiteral("漏水报修|6666666666|2026-03-20"));
        QVERIFY(w->findChild<QMenu *>(QStringLiteral("pmenu"))->actions().at(0)->isEnabled());

        // a cancelled row leaves nothing behind
        click(w, "btnAdd");
        // A cancelled insert must write nothing, so the count stays at the one row saved above.
        click(w, "btnCancel");
        QVERIFY(!editing(w));
        QCOMPARE(value(QStringLiteral("select count(*) from baseinfo where flag = 10")).toInt(), 1);

        // an office-record page takes its id from the second table's sequence
        TfrmRecordEditor *w1 = open(199);
        click(w1, "btnAdd");
        QCOMPARE(w1->query()->FieldByName(QStringLiteral("expand10")).AsDate(), QDate(2026, 3, 20));
        typeInto(w1->control(QStringLiteral("code")), QStringLiteral("停电通知"));
        click(w1, "btnSave");
        QCOMPARE(value(QStringLiteral("select count(*) from baseinfo1 where flag = 89 and code = '停电通知' and id = "
                                      "(select max(id) from maxvalue where tablename = 'baseinfo1')"))
                     .toInt(),
            1);
    }

    void amountsAreCheckedAndWrittenInWords()
    {
        TfrmRecordEditor *w = open(17);
        platform::Dataset &q = *w->query();
        click(w, "btnAdd");
        typeInto(w->control(QStringLiteral("name")), QStringLiteral("停车费三月"));
        // The name is filled but main_tree is not, so only the income-type message appears.
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("收入类型不能为空!")});
        // main_tree is set on the field directly, and later checks read its effect through the
        // saved row.
        q.FieldByName(QStringLiteral("main_tree")).SetValue(8);
        // "12a" is not a number. Save refuses it with the amount message and stays in edit mode.
        typeInto(w->control(QStringLiteral("expand12")), QStringLiteral("12a"));
        // Clearing the messages lets the next comparison see only the message from this save.
        messages().clear();
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("金额：输入不正确,请输入数值型!")});
        QVERIFY(editing(w));

        typeInto(w->control(QStringLiteral("expand12")), QStringLiteral("120.5"));
        click(w, "btnSave");
        QVERIFY(!editing(w));
        // dxze holds the amount in words, so 120.5 must be stored as the matching words; expand30
        // holds the operator name from init.
        QCOMPARE(value(QStringLiteral("select expand2 || '|' || dxze || '|' || expand30 from baseinfo where flag = 8"))
                     .toString(),
            QStringLiteral("停车费|壹佰贰拾元伍角|张会计"));
    }

    void roomPagesRefuseARowWithoutRoom_data()
    {
        QTest::addColumn<int>("functionNo");
        // An empty value means the page needs nothing before the room. Booking (4) needs a name,
        // or the name's own message would appear first.
        QTest::addColumn<QString>("filled"); // a required field before the room
        QTest::newRow("rent in advance") << 16 << QString();
        QTest::newRow("booking") << 4 << QStringLiteral("name");
        QTest::newRow("safety check") << 191 << QString();
        QTest::newRow("decoration deposit") << 19 << QString();
    }
    void roomPagesRefuseARowWithoutRoom()
    {
        QFETCH(int, functionNo);
        QFETCH(QString, filled);
        TfrmRecordEditor *w = open(functionNo);
        click(w, "btnAdd");
        if (!filled.isEmpty())
            w->query()->FieldByName(filled).SetValue(QStringLiteral("陈刚"));
        click(w, "btnSave");
        // The room check must be the only refusal, and the row must stay open so it can still be
        // cancelled.
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("房号不能为空!")});
        QVERIFY(editing(w));
        click(w, "btnCancel");
        QVERIFY(!editing(w));
    }

    void duplicateBuildingNumberRefused()
    {
        TfrmRecordEditor *w = open(81);
        platform::Dataset &q = *w->query();
        click(w, "btnAdd");
        // A new building row starts with expand18 already filled.
        QCOMPARE(q.FieldByName(QStringLiteral("expand18")).AsString(), QStringLiteral("房屋出租"));
        // The lowercase "a" is refused as a duplicate of the seeded "A", so the duplicate check
        // ignores case.
        typeInto(w->control(QStringLiteral("expand4")), QStringLiteral("a"));
        q.FieldByName(QStringLiteral("tp1")).SetValue(QStringLiteral("住宅"));
        typeInto(w->control(QStringLiteral("code")), QStringLiteral("金桥路1号"));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("楼栋号已经存在,请输入其他楼栋号")});
        QVERIFY(editing(w));
        typeInto(w->control(QStringLiteral("expand4")), QStringLiteral("B"));
        click(w, "btnSave");
        QVERIFY(!editing(w));
        // The seeded building plus the one just saved.
        QCOMPARE(value(QStringLiteral("select count(*) from baseinfo where flag = 16")).toInt(), 2);

        // the seed building saved with its own number
        QVERIFY(q.Locate(QStringLiteral("id"), 5));
        // On edit, OldCode keeps the number from before the edit, so re-saving an unchanged
        // building does not count as a duplicate of itself and adds no second message.
        click(w, "btnEdit");
        QCOMPARE(appState().OldCode, QStringLiteral("A"));
        click(w, "btnSave");
        QVERIFY(!editing(w));
        QCOMPARE(messages().texts().size(), 1);
    }

    void operatorPasswordIsOnlyEverAHash()
    {
        TfrmRecordEditor *w = open(35);
        platform::Dataset &q = *w->query();
        auto *grid = w->findChild<QTabWidget *>()->currentWidget()->findChild<platform::DataGrid *>();
        // The grid must not offer expand1 as a column, so the stored hash is never listed.
        QVERIFY(!grid->column(QStringLiteral("expand1")));
        QCOMPARE(grid->columns().size(), 26);

        click(w, "btnAdd");
        // A new operator starts with each right field at 0.
        for (const char *right : {"expand10", "is_field1", "is_field3", "is_field6"})
            QCOMPARE(q.FieldByName(QString::fromLatin1(right)).Value(), QVariant(0));
        typeInto(w->control(QStringLiteral("code")), QStringLiteral("clerk"));
        auto *password = w->findChild<QLineEdit *>(QStringLiteral("edtPassword"));
        QVERIFY(password);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The password goes into a separate masked edit, not a bound field. It is cleared after
        // the save.
        password->setText(QStringLiteral("s3cret"));
        qobject_cast<QCheckBox *>(w->control(QStringLiteral("isby2")))->click();
        click(w, "btnSave");
        QVERIFY(!editing(w));
        QVERIFY(password->text().isEmpty());
        const QString stored
            = value(QStringLiteral("select expand1 from baseinfo where flag = 9 and code = 'clerk'")).toString();
        // The stored value must be an argon2 hash that verifies against the typed password, never
        // the password itself.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2")));
        QVERIFY(platform::crypto::verifyPassword(stored, QStringLiteral("s3cret")));
        QCOMPARE(value(QStringLiteral("select isby2 from baseinfo where code = 'clerk'")).toInt(), 1);

        // nothing on the window shows the hash
        QVERIFY(q.Locate(QStringLiteral("code"), QStringLiteral("clerk")));
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            QVERIFY(!e->text().contains(QStringLiteral("$argon2")));
        for (const auto &row : grid->exportTable().rows)
            for (const QVariant &cell : row)
                QVERIFY(!cell.toString().contains(QStringLiteral("$argon2")));

        // an edit without a new password keeps the hash; a new one replaces it
        click(w, "btnEdit");
        click(w, "btnSave");
        QCOMPARE(value(QStringLiteral("select expand1 from baseinfo where code = 'clerk'")).toString(), stored);
        // The row is located again before the second edit, so the edit applies to this operator.
        QVERIFY(q.Locate(QStringLiteral("code"), QStringLiteral("clerk")));
        click(w, "btnEdit");
        password->setText(QStringLiteral("n3w"));
        click(w, "btnSave");
        QVERIFY(platform::crypto::verifyPassword(
            value(QStringLiteral("select expand1 from baseinfo where code = 'clerk'")).toString(),
            QStringLiteral("n3w")));

        // a new operator without a password logs in with the empty one
        click(w, "btnAdd");
        typeInto(w->control(QStringLiteral("code")), QStringLiteral("guest"));
        click(w, "btnSave");
        QVERIFY(platform::crypto::verifyPassword(
            value(QStringLiteral("select expand1 from baseinfo where code = 'guest'")).toString(), QString()));
        QCOMPARE(messages().texts(), QStringList());
    }

    void systemAndTheLastAdministratorStay()
    {
        // Row 50 is an administrator. Row 51 differs from the system operator's name only in case.
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, is_field3) values "
                                             "(50, 9, 'boss', 1), (51, 9, 'System', 0)")));
        // With id 1 stripped of the right, row 50 becomes the only administrator.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set is_field3 = 0 where id = 1")));
        TfrmRecordEditor *w = open(35);
        platform::Dataset &q = *w->query();

        QVERIFY(q.Locate(QStringLiteral("id"), 1));
        // Each refused delete adds one message: first the system operator at id 1, then the last
        // administrator.
        click(w, "btnDel");
        QVERIFY(q.Locate(QStringLiteral("id"), 50));
        click(w, "btnDel");
        QCOMPARE(messages().texts(),
            (QStringList {QStringLiteral("system操作员不能删除,只能修改密码!"),
                QStringLiteral("至少要保留一个有操作员管理权限的操作员!")}));
        QCOMPARE(value(QStringLiteral("select count(*) from baseinfo where flag = 9")).toInt(), 3);

        // another case of the name is another operator; a second administrator frees the first
        messages().clear();
        QVERIFY(q.Locate(QStringLiteral("id"), 51));
        // The differently cased name is deleted after the usual question, so the system check
        // compares names with case.
        click(w, "btnDel");
        // Once id 1 is an administrator again, row 50 is no longer the last one and can be
        // deleted.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set is_field3 = 1 where id = 1")));
        QVERIFY(q.Locate(QStringLiteral("id"), 50));
        click(w, "btnDel");
        // Both successful deletes asked first; only id 1 is left.
        QCOMPARE(messages().texts("ask"),
            (QStringList {QStringLiteral("是否要删除该操作员"), QStringLiteral("是否要删除该操作员")}));
        QCOMPARE(value(QStringLiteral("select count(*) from baseinfo where flag = 9")).toInt(), 1);
    }

    void roomTypeInUseIsNotDeleted()
    {
        // A room row whose expand8 points at room type 2 makes that type in use.
        QVERIFY(
            testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand8) values (20, 4, 'A#101', 2)")));
        TfrmRecordEditor *w = open(66);
        QVERIFY(w->query()->Locate(QStringLiteral("id"), 2));
        click(w, "btnDel");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("房屋类型已经使用,不能进行删除!")});
        QCOMPARE(value(QStringLiteral("select count(*) from baseinfo where id = 2")).toInt(), 1);
    }

    void depositRefundCopiesTheTenancyAndNeedsARoom()
    {
        // Room 21 gets a current tenancy (istrue 1) below; room 22 has none.
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, expand30) values (21, 4, 'A#101', '一区管理处'), "
                           "(22, 4, 'A#102', '一区管理处')")));
        QVERIFY(
            testsql::exec(QStringLiteral("insert into client_into (id, fw_id, fw_code, zkhname, yj1, yj2, yj3, yj4, "
                                         "istrue) values (30, 21, 'A#101', '李明', 3000, 200, 0, 50.5, 1)")));
        TfrmRecordEditor *w = open(8);
        platform::Dataset &q = *w->query();
        click(w, "btnAdd");
        // Without a room, saving reports that the room is not let and stays in edit mode.
        q.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("门卡押金"));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("该房号还没出租，空房不可以退押金？")});
        QVERIFY(editing(w));

        // Picks a room the way the user does: the speed button opens the room picker, the row is
        // located by id, and OK closes it.
        auto chooseRoom = [&](int id) {
            w->findChild<QToolButton *>(QStringLiteral("SpeedButton2"))->click();
            auto *picker = qobject_cast<TfrmSel_fw *>(LastShownForm().data());
            QVERIFY(picker);
            QVERIFY(picker->cdsFw->Locate(QStringLiteral("id"), id));
            click(picker, "btnOk");
        };
        chooseRoom(21);
        QStringList copied;
        // Choosing a let room copies its id, code and office and the tenancy's four deposit
        // amounts and tenant name into the row.
        for (const char *c : {"bm_id", "code", "expand30", "expand1", "expand2", "expand3", "expand4", "expand5"})
            copied << q.FieldByName(QString::fromLatin1(c)).AsString();
        QCOMPARE(copied, (QStringList {"21", "A#101", "一区管理处", "3000", "200", "0", "50.5", "李明"}));

        // a room without a current tenancy empties them
        chooseRoom(22);
        QCOMPARE(q.FieldByName(QStringLiteral("expand1")).AsString(), QString());
        QCOMPARE(q.FieldByName(QStringLiteral("expand5")).AsString(), QString());
        // 200 is stored with its amount in words, and the only message in the whole test is the
        // earlier refusal.
        typeInto(w->control(QStringLiteral("expand12")), QStringLiteral("200"));
        click(w, "btnSave");
        QVERIFY(!editing(w));
        QCOMPARE(value(QStringLiteral("select code || '|' || dxze from baseinfo where flag = 110")).toString(),
            QStringLiteral("A#102|贰佰元整"));
        QCOMPARE(messages().texts().size(), 1);
    }

    void approvedRequestIsLocked()
    {
        // expand11 set to 1 marks the request as approved.
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into baseinfo1 (id, flag, code, name, expand11) values (5, 85, '申请采购', '张会计', 1)")));
        TfrmRecordEditor *w = open(176);
        // Edit and delete are both refused with the same message, and the row stays.
        click(w, "btnEdit");
        click(w, "btnDel");
        const QString locked = QStringLiteral("该工作已经审批,不能进行修改!");
        QCOMPARE(messages().texts(), (QStringList {locked, locked}));
        QVERIFY(!editing(w));
        QCOMPARE(value(QStringLiteral("select count(*) from baseinfo1 where id = 5")).toInt(), 1);

        QVERIFY(testsql::exec(QStringLiteral("update baseinfo1 set expand11 = 0 where id = 5")));
        // Refresh reloads the cleared flag, after which editing is allowed, but the name field
        // stays read-only.
        click(w, "btnRefresh");
        click(w, "btnEdit");
        QVERIFY(editing(w));
        QVERIFY(w->control(QStringLiteral("name"))->property("readOnly").toBool());
    }

    void weeklyReportStartsFromTheTemplate()
    {
        const QString form = baseinfo::WeeklyReportTemplate();
        // Counts each non-ASCII character as two bytes and each ASCII one as one, pinning the
        // template at 134 such bytes and seven CRLF line breaks.
        int gbkBytes = 0;
        for (QChar c : form)
            gbkBytes += c.unicode() < 0x80 ? 1 : 2;
        QCOMPARE(gbkBytes, 134);
        QCOMPARE(form.count(QStringLiteral("\r\n")), 7);

        TfrmRecordEditor *w = open(192);
        platform::Dataset &q = *w->query();
        click(w, "btnAdd");
        // A new report starts with the template text and the operator name. The leader's comment
        // field, memo5, is read-only here.
        QCOMPARE(q.FieldByName(QStringLiteral("memo1")).AsString(), form);
        QCOMPARE(q.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("张会计"));
        QVERIFY(qobject_cast<platform::BoundTextEdit *>(w->control(QStringLiteral("memo5")))->isReadOnly());
        // Whitespace alone counts as empty and is refused.
        q.FieldByName(QStringLiteral("memo1")).SetValue(QStringLiteral("  "));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("本周工作完成情况不能为空!")});
        q.FieldByName(QStringLiteral("memo1")).SetValue(form + QStringLiteral("完成"));
        click(w, "btnSave");
        QVERIFY(!editing(w));
        // The writer's window is closed before the leader's opens.
        delete w;

        // the leader's view: the report read-only, the comment written
        w = open(193);
        // On the leader's page the report is read-only and only the comment can be written.
        QVERIFY(qobject_cast<platform::BoundTextEdit *>(w->control(QStringLiteral("memo1")))->isReadOnly());
        click(w, "btnEdit");
        auto *comment = qobject_cast<QPlainTextEdit *>(w->control(QStringLiteral("memo5")));
        QVERIFY(!comment->isReadOnly());
        comment->setPlainText(QStringLiteral("很好"));
        click(w, "btnSave");
        QCOMPARE(
            value(QStringLiteral("select memo5 from baseinfo1 where flag = 61")).toString(), QStringLiteral("很好"));
    }

    void slipPrintsWithTheOperatorName()
    {
        // One saved booking row (flag 29) gives the print button something to print.
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, name, code, expand12, dxze, expand9) "
                                             "values (60, 29, '陈刚', 'A#102', 500, '伍佰元整', '2026-03-10')")));
        TfrmRecordEditor *w = open(4);
        click(w, "BitBtn1");
        QCOMPARE(messages().texts(), QStringList());
        QVERIFY(m_preview->isVisible());
        QStringList kdr;
        // The operator name must appear once, in the memo_kdr text, whatever case the report uses
        // for that name.
        for (const auto &page : m_preview->Preview()->Report().pages)
            for (const auto &op : page.ops)
                if (op.name.compare(QStringLiteral("memo_kdr"), Qt::CaseInsensitive) == 0)
                    kdr << op.text.trimmed();
        QCOMPARE(kdr, QStringList {QStringLiteral("张会计")});

        // a row not saved yet
        m_preview->hide();
        click(w, "btnAdd");
        // A row still being added has nothing saved to print, so printing is refused and the
        // preview stays hidden.
        click(w, "BitBtn1");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("没有数据打印")});
        QVERIFY(!m_preview->isVisible());
    }
};

QTEST_MAIN(BaseinfoEditorsTest)
#include "test_baseinfo_editors.moc"
