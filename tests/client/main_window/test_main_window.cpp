/*
 * Tests the main frame window: its table of function names, numbers and captions; the actions,
 * shortcuts, toolbar and status bar it builds; the dispatcher that takes a function's number,
 * checks rights and opens the registered window; and the closing and start sequences. Each test
 * starts with an empty function-window registry, a fixture not connected to the database, and a
 * new main window set as the parent for shown forms. Forms are shown without blocking, so an
 * opened window returns at once and is read back through LastShownForm. Actions stay disabled
 * until a window is registered for their number and RefreshActionStates runs. Cleanup deletes the
 * dialogs, restores the display settings and resets the registry and application state.
 */
#include "ClientFixture.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/Load.h"
#include "client/core/Rights.h"
#include "client/core/cs_Namechange.h"
#include "client/core/ctr_form.h"
#include "client/core/uMain.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// A stand-in for a function's window, titled like its design.
QWidget *dummyWindow(const QString &designTitle = QStringLiteral("设计标题"))
{
    // Created without a parent; cleanup finds it among the top-level dialogs and deletes it.
    auto *dialog = new QDialog;
    dialog->setWindowTitle(designTitle);
    return dialog;
}

QString panel0(const QString &caption)
{
    // Status panel 0 for a caption: the design prefix followed by the caption, e.g. "当前窗体：每月抄表".
    return QStringLiteral("当前窗体：") + caption;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    // The fixture is handed this window, so cleanup frees the window before the fixture.
    std::unique_ptr<TfrmMain> m_main;

    // Runs an action; the window it opened, if any.
    QWidget *run(const QString &name)
    {
        // LastShownForm is compared before and after the trigger, so an action that opens nothing
        // returns null, and so does a name with no action.
        QWidget *before = LastShownForm();
        QAction *action = m_main->FindAction(name);
        if (!action)
            return nullptr;
        action->trigger();
        QWidget *after = LastShownForm();
        return after == before ? nullptr : after;
    }

    // The rights of the seed operator after the assignments (e.g. "expand22 = 0").
    static void loadOperatorRights(const QString &assignments)
    {
        // The assignments become the SET clause, e.g. "expand22 = 0" gives "update baseinfo set
        // expand22 = 0 where flag = 9"; exactly one operator row must exist for LoadRights to
        // read.
        QSqlQuery update;
        QVERIFY(update.exec(QStringLiteral("update baseinfo set %1 where flag = 9").arg(assignments)));
        platform::Dataset operatorRow;
        operatorRow.SetSql(QStringLiteral("select * from baseinfo where flag = 9"));
        operatorRow.Open();
        QCOMPARE(operatorRow.RecordCount(), 1);
        LoadRights(operatorRow);
    }

    void registerWindow(int number, const QString &designTitle = QStringLiteral("设计标题"))
    {
        // The factory builds a fresh dummy with the design title on each call; RefreshActionStates
        // has to follow so that the action for this number becomes enabled.
        RegisterFunctionWindow(number, [designTitle] { return dummyWindow(designTitle); });
        m_main->RefreshActionStates();
    }

private Q_SLOTS:
    void init()
    {
        // Cleared before the fixture is built, so no factory from an earlier test survives.
        ClearFunctionWindows();
        // Not connected: tests that need the database connect it themselves.
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().notConnected());
        m_main = std::make_unique<TfrmMain>();
        m_fx->dm().SetMainWindow(m_main.get());
        SetShowFormMainWindow(m_main.get());
        // Without blocking, run() sees the opened window right after the trigger instead of
        // waiting for it to close.
        SetShowFormBlocking(false);
    }
    void cleanup()
    {
        // the windows the test opened, the login among them
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            if (qobject_cast<QDialog *>(w))
                delete w;
        // Display settings go back to their defaults before the main window and the fixture are
        // freed.
        SetShowFormBlocking(true);
        SetShowFormMainWindow(nullptr);
        m_main.reset();
        m_fx.reset();
        ClearFunctionWindows();
        // The shared application state is reset last, after everything that writes to it is gone.
        resetAppState();
    }

    // --- the name dictionary ---

    void dictionary_data()
    {
        // Each row gives a name, its function number and the caption the dictionary returns; some
        // names have an empty caption.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("caption");
        const struct
        {
            int number;
            const char *name;
            const char *caption;
        } rows[] = {
            {1, "act_client_fh", "信息综合查询"},
            {2, "act_stat_mx", "收支明细帐"},
            {3, "act_cbsf", "抄表收费合并"},
            {4, "act_df", "订房"},
            {5, "act_start_system", "基本设置"},
            {6, "act_qtfy", "其他费用统计"},
            {7, "act_sdyc", "水电异常分析"},
            {8, "act_tyj", "中途退押金"},
            {9, "act_plcb", "批量抄表"},
            {10, "act_ylfx", "盈利分析图解"},
            {11, "act_zhlx", "企业类型设置"},
            {13, "act_client_lr", "客户资料"},
            {14, "act_client_fw", "房屋信息"},
            {16, "act_other_wx", "租金预收"},
            {17, "act_other_sbpc", "其它收入"},
            {18, "act_other_khsj", "客户事件"},
            {19, "act_zxyj", "装修押金"},
            {22, "act_help_about", "供应商"},
            {23, "act_email", ""},
            {24, "act_help", ""},
            {26, "act_client_into", "客户入住纠正"},
            {27, "act_sf_cb", "每月抄表"},
            {28, "act_sf", "租户交钱"},
            {35, "act_opr_edit", "操作员"},
            {40, "act_change_pwd", "更改密码"},
            {41, "act_close", "退出"},
            {42, "act_databack", "数据备份"},
            {43, "act_datarestore", "数据恢复"},
            {52, "act_qry_cb", "抄表数据浏览"},
            {53, "act_qry_money", "房屋收费浏览"},
            {66, "act_base_hx", "房屋类型"},
            {68, "act_base_maintp", "主页..."},
            {74, "act_stat_yb", "经营月报表"},
            {75, "act_stat_day", "每天经营情况"},
            {81, "act_base_add", "房屋楼栋设置"},
            {83, "act_other_whtype", "支出类型"},
            {84, "act_other_wh", "支出"},
            {87, "act_sftf", "退房信息纠正"},
            {90, "act_qry_tf", "退房浏览"},
            {100, "act_wy_fwgs", "服务公司"},
            {103, "act_yl_wcb", "当月未抄表房号分析"},
            {104, "act_zc", "折旧及摊销"},
            {105, "act_fy", ""},
            {106, "act_xjll", ""},
            {109, "act_kzt", "控制台"},
            {110, "act_qry1", "数据浏览"},
            {111, "act_cwjz", "错误纠正"},
            {112, "act_sf1", "收费数据纠正"},
            {113, "act_qry_rz", "客户入住浏览"},
            {115, "act_yb", "月收费报表"},
            {116, "act_sd", "收费统计表"},
            {117, "act_sfykbb", "总水表合计"},
            {118, "act_zdb", "总电表合计"},
            {119, "act_qry_day", "日收费报表"},
            {160, "act_sq_gg", "公告"},
            {176, "act_base_gzqk", "工作请示"},
            {177, "act_base_gzqksp", "工作审批"},
            {190, "act_wtr", "委托人"},
            {191, "act_aq", "安全检查"},
            {192, "act_gzzb", "工作周报"},
            {193, "act_gzzb1", "工作周报查看"},
            {196, "act_ldrwxd", "领导任务下达"},
            {197, "act_ygckrw", "员工查看任务"},
            {199, "act_gzlxd", "工作联系单"},
            {200, "act_sbxx", "设备资料管理"},
            {201, "act_fwsb", "房屋设备查看"},
            {203, "act_qtsr_type", "其他收入类型"},
            {204, "act_khyd", "客户异动"},
            {205, "act_rzyskjs", "补入住费用"},
            {206, "act_szyskjs", "补收租费用"},
            {300, "act_dx", "短信群发收费通知"},
        };
        // The name also serves as the row tag.
        for (const auto &row : rows)
            QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.number << QString::fromUtf8(row.caption);
        // unknown names, compared exactly
        QTest::newRow("unknown") << QStringLiteral("act_unknown") << 0 << QString();
        QTest::newRow("other case") << QStringLiteral("ACT_SF_CB") << 0 << QString();
        QTest::newRow("padded") << QStringLiteral("act_sf_cb ") << 0 << QString();
        QTest::newRow("empty") << QString() << 0 << QString();
    }
    void dictionary()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, caption);
        // Unknown names give number 0 and an empty caption.
        QCOMPARE(GetNameChange().ActionNumber(name), number);
        QCOMPARE(GetNameChange().ActionCaption(name), caption);
    }

    void dictionaryHasEveryNameOnce()
    {
        QSet<QString> names;
        QSet<int> numbers;
        for (const FunctionEntry &entry : GetNameChange().Entries()) {
            names.insert(entry.Action);
            numbers.insert(entry.Number);
        }
        // Sets drop repeats, so this asks for 71 distinct names and 71 distinct numbers, as many
        // as the data table has rows.
        QCOMPARE(names.size(), 71);
        QCOMPARE(numbers.size(), 71);
    }

    // --- the window ---

    void mainWindowHasTheTablesActionsAndControls()
    {
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Kelvora(Dunmere)"));
        QVERIFY(m_main->windowState() & Qt::WindowMaximized);
        QVERIFY(qobject_cast<QMdiArea *>(m_main->centralWidget()));

        // every name with an action caption, and no others
        QStringList withoutAction;
        // Walks the dictionary in entry order, so the names without an action collect in that
        // order.
        for (const FunctionEntry &entry : GetNameChange().Entries()) {
            QAction *action = m_main->FindAction(entry.Action);
            if (!entry.HasAction()) {
                QVERIFY2(!action, qPrintable(entry.Action));
                withoutAction << entry.Action;
                continue;
            }
            QVERIFY2(action, qPrintable(entry.Action));
            QCOMPARE(action->text(), entry.ActionText);
            QVERIFY(m_main->actions().contains(action));
        }
        // 64 is the 71 names minus the 7 without an action.
        QCOMPARE(m_main->Actions().size(), 64);
        QCOMPARE(withoutAction,
            (QStringList {"act_email", "act_help", "act_stat_yb", "act_stat_day", "act_yl_wcb", "act_fy", "act_xjll"}));
        // The action text can differ from the caption: this action reads 操作员管理, while the
        // dictionary caption used by the status bar and window title is 操作员.
        QCOMPARE(m_main->FindAction(QStringLiteral("act_opr_edit"))->text(), QStringLiteral("操作员管理"));

        // the five shortcuts and no others
        QMap<QString, QKeySequence> keys;
        // A QMap makes the comparison independent of action order.
        for (QAction *action : m_main->Actions())
            if (!action->shortcut().isEmpty())
                keys.insert(action->objectName(), action->shortcut());
        QCOMPARE(keys,
            (QMap<QString, QKeySequence> {{"act_sf_cb", QKeySequence(Qt::Key_F2)},
                {"act_sf", QKeySequence(Qt::CTRL | Qt::Key_M)}, {"act_client_fw", QKeySequence(Qt::CTRL | Qt::Key_F)},
                {"act_client_into", QKeySequence(Qt::CTRL | Qt::Key_R)},
                {"act_databack", QKeySequence(Qt::CTRL | Qt::Key_B)}}));

        // the toolbar from left to right
        auto *toolBar = m_main->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
        QVERIFY(toolBar);
        QStringList layout;
        for (QAction *item : toolBar->actions()) {
            if (item->isSeparator()) {
                layout << QStringLiteral("|");
                continue;
            }
            // Each item that is not a separator must be a text-under-icon tool button, recorded as
            // button name = action name.
            auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(item));
            QVERIFY(button);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            layout << button->objectName() + QLatin1Char('=') + button->defaultAction()->objectName();
        }
        QCOMPARE(layout,
            (QStringList {"ToolButton17=act_opr_edit", "ToolButton16=act_change_pwd", "|", "ToolButton6=act_kzt", "|",
                "ToolButton4=act_yb", "ToolButton5=act_qry_day", "ToolButton3=act_sd", "ToolButton18=act_qtfy",
                "ToolButton19=act_sfykbb", "ToolButton20=act_zdb", "ToolButton2=act_stat_mx", "|",
                "ToolButton21=act_cbsf", "ToolButton22=act_sdyc", "ToolButton23=act_tyj", "ToolButton24=act_other_wx",
                "ToolButton25=act_zc", "ToolButton26=act_sbxx", "|", "ToolButton1=act_qry1", "|",
                "ToolButton8=act_cwjz", "|", "ToolButton14=act_close"}));

        // the status bar's design texts
        QCOMPARE((QStringList {
                     m_main->statusPanel(0), m_main->statusPanel(1), m_main->statusPanel(2), m_main->statusPanel(3)}),
            (QStringList {"当前窗体：", "操作员：", "登录时间：", "服务器："}));
        auto *statusBar = m_main->findChild<QStatusBar *>(QStringLiteral("StatusBar1"));
        QVERIFY(statusBar);
        QCOMPARE(statusBar->height(), 28);
        QList<int> widths;
        for (int i = 0; i < 4; ++i)
            widths << statusBar->findChild<QLabel *>(QStringLiteral("Panel%1").arg(i))->width();
        QCOMPARE(widths, (QList<int> {300, 150, 250, 150}));
        auto *btnStart = m_main->findChild<QWidget *>(QStringLiteral("btnStart"));
        QVERIFY(btnStart && btnStart->isHidden());
    }

    void actionsWithoutAWindowStayDisabledUntilRegistered()
    {
        // Only three actions are enabled while no window is registered, and the toolbar button
        // follows its disabled action.
        QStringList enabled;
        for (QAction *action : m_main->Actions())
            if (action->isEnabled())
                enabled << action->objectName();
        // quit, home page and the equipment view need no window
        QCOMPARE(enabled, (QStringList {"act_close", "act_base_maintp", "act_fwsb"}));
        auto *button = m_main->findChild<QToolButton *>(QStringLiteral("ToolButton17"));
        QVERIFY(!button->isEnabled());

        // a disabled action does nothing, not even the status bar
        m_main->FindAction(QStringLiteral("act_opr_edit"))->trigger();
        // FunctionNo staying 0 shows that the dispatcher never ran.
        QCOMPARE(appState().FunctionNo, 0);

        // Registering 35 enables only its own action; act_sf_cb (27) stays off.
        registerWindow(35);
        QVERIFY(m_main->FindAction(QStringLiteral("act_opr_edit"))->isEnabled());
        QVERIFY(button->isEnabled());
        QVERIFY(!m_main->FindAction(QStringLiteral("act_sf_cb"))->isEnabled());
    }

    // --- the dispatcher ---

    void monthlyReadingOpensWithTheFunctionsCaption()
    {
        // act_fwsb runs first, so running act_sf_cb moves 201 into LastFunctionNo and sets
        // FunctionNo to 27.
        registerWindow(27);
        run(QStringLiteral("act_fwsb"));
        QWidget *window = run(QStringLiteral("act_sf_cb"));
        QVERIFY(window);
        // The function caption replaces the dummy's design title.
        QCOMPARE(window->windowTitle(), QStringLiteral("每月抄表"));
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("每月抄表")));
        const AppState &app = appState();
        QCOMPARE(app.FunctionNo, 27);
        QCOMPARE(app.LastFunctionNo, 201);
        QCOMPARE(app.FunctionCaption, QStringLiteral("每月抄表"));
        // No message of any kind is recorded.
        QVERIFY(m_fx->env().messages().entries().isEmpty());
    }

    void captionIsTheWindowCaptionNotTheButtonText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("title");
        // The action text is 操作员管理, but the window and status bar take the caption 操作员.
        QTest::newRow("operators") << QStringLiteral("act_opr_edit") << 35 << QStringLiteral("操作员");
        QTest::newRow("other income") << QStringLiteral("act_other_sbpc") << 17 << QStringLiteral("其它收入");
        // settings and the about window keep their own captions
        QTest::newRow("settings") << QStringLiteral("act_start_system") << 5 << QStringLiteral("设计标题");
        QTest::newRow("about") << QStringLiteral("act_help_about") << 22 << QStringLiteral("设计标题");
    }
    void captionIsTheWindowCaptionNotTheButtonText()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, title);
        registerWindow(number);
        QWidget *window = run(name);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), title);
        // The status bar always takes the dictionary caption, even where the window keeps its
        // design title.
        QCOMPARE(m_main->statusPanel(0), panel0(GetNameChange().ActionCaption(name)));
        QCOMPARE(appState().FunctionNo, number);
    }

    // the keys reach the dispatcher also while the focus is in the home page
    void shortcutKeysRunTheirFunctions_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("title");
        QTest::newRow("F2") << QKeySequence(Qt::Key_F2) << 27 << QStringLiteral("每月抄表");
        QTest::newRow("Ctrl+M") << QKeySequence(Qt::CTRL | Qt::Key_M) << 28 << QStringLiteral("租户交钱");
        QTest::newRow("Ctrl+F") << QKeySequence(Qt::CTRL | Qt::Key_F) << 14 << QStringLiteral("房屋信息");
        QTest::newRow("Ctrl+R") << QKeySequence(Qt::CTRL | Qt::Key_R) << 26 << QStringLiteral("客户入住纠正");
        QTest::newRow("Ctrl+B") << QKeySequence(Qt::CTRL | Qt::Key_B) << 42 << QStringLiteral("数据备份");
    }
    void shortcutKeysRunTheirFunctions()
    {
        QFETCH(QKeySequence, key);
        QFETCH(int, number);
        QFETCH(QString, title);
        registerWindow(number);
        // Showing the main window runs the start: the login appears without blocking, and the home
        // page becomes current as function 68.
        auto *home = new QLineEdit;
        m_main->setHomePage(home);
        m_main->show();
        QTRY_VERIFY(qobject_cast<TLoadForm *>(LastShownForm()));
        // The login is deleted so that LastShownForm later points at the function window.
        delete LastShownForm();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        home->setFocus();
        QTRY_VERIFY(home->hasFocus());
        // Function 68 before the key lets LastFunctionNo show that the home page was the previous
        // function.
        QCOMPARE(appState().FunctionNo, 68);

        QTest::keySequence(m_main.get(), key);
        QWidget *window = LastShownForm();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(appState().FunctionNo, number);
        QCOMPARE(appState().LastFunctionNo, 68);
        QCOMPARE(m_main->statusPanel(0), panel0(title));
    }

    // a closed window's caption gives way to the window that is current again, at any depth
    void statusBarNamesTheWindowThatIsCurrent()
    {
        registerWindow(27);
        registerWindow(28);
        // The home page is made current first, so once both windows are gone the status bar falls
        // back to its caption.
        run(QStringLiteral("act_base_maintp"));
        QPointer<QWidget> reading = run(QStringLiteral("act_sf_cb"));
        QVERIFY(reading);
        QPointer<QWidget> payment = run(QStringLiteral("act_sf"));
        QVERIFY(payment);
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("租户交钱")));
        // Deleting the top window brings back the caption of the one under it.
        delete payment;
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("每月抄表")));
        delete reading;
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("主页...")));
    }

    void equipmentViewOnlySetsTheNumberAndStatusBar()
    {
        // act_fwsb opens no window, so run returns null, yet its number 201 and its caption are
        // taken.
        QVERIFY(!run(QStringLiteral("act_fwsb")));
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("房屋设备查看")));
        QCOMPARE(appState().FunctionNo, 201);
        QVERIFY(m_fx->env().messages().entries().isEmpty());
    }

    void unknownActionNameIsRefused()
    {
        run(QStringLiteral("act_fwsb"));
        // An action missing from the dictionary, handed straight to the dispatcher.
        QAction stray(QStringLiteral("陌生"), m_main.get());
        stray.setObjectName(QStringLiteral("act_stray"));
        GetCtrForm().ActionExecute(&stray);
        QCOMPARE(m_fx->env().messages().entries().size(), 1);
        QCOMPARE(m_fx->env().messages().entries().first().kind, QStringLiteral("box"));
        QCOMPARE(m_fx->env().messages().entries().first().title, QStringLiteral("提示信息"));
        QCOMPARE(m_fx->env().messages().entries().first().text, QStringLiteral("没有该功能,请于供应商联系!"));
        // FunctionNo drops to 0, while LastFunctionNo keeps 201 from the earlier act_fwsb.
        QCOMPARE(appState().FunctionNo, 0);
        QCOMPARE(appState().LastFunctionNo, 201);
        // the previous function stays in the status bar
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("房屋设备查看")));
    }

    void functionRefusedByTheRightsDoesNotOpen()
    {
        // Rights come from the seed operator with is_field1 = 0, which governs function 27 but not
        // 28.
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        QSqlQuery update;
        QVERIFY(update.exec(QStringLiteral("update baseinfo set is_field1 = 0 where flag = 9")));
        platform::Dataset operatorRow;
        operatorRow.SetSql(QStringLiteral("select * from baseinfo where flag = 9"));
        operatorRow.Open();
        QCOMPARE(operatorRow.RecordCount(), 1);
        LoadRights(operatorRow);
        registerWindow(27);
        registerWindow(28);

        // run returns null: the window for 27 is registered, but the refusal comes before it
        // opens.
        QVERIFY(!run(QStringLiteral("act_sf_cb")));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("您没有使用该功能的权限!")});
        // the number and the status bar are taken before the check
        QCOMPARE(appState().FunctionNo, 27);
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("每月抄表")));

        // the operator's other functions open
        QWidget *payment = run(QStringLiteral("act_sf"));
        QVERIFY(payment);
        QCOMPARE(payment->windowTitle(), QStringLiteral("租户交钱"));
        ClearRights();
    }

    // a shortcut does not go around the right of the launcher window whose button runs the function
    void shortcutToAFunctionBehindALauncherNeedsTheLaunchersRight()
    {
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        registerWindow(26);
        m_main->show();
        QTRY_VERIFY(qobject_cast<TLoadForm *>(LastShownForm()));
        delete LastShownForm();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));

        // expand22 governs the corrections launcher; with it off, Ctrl+R (function 26) opens
        // nothing and shows the no-right box, although the window is registered.
        loadOperatorRights(QStringLiteral("expand22 = 0"));
        QWidget *before = LastShownForm();
        QTest::keySequence(m_main.get(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(LastShownForm(), before);
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("您没有使用该功能的权限!")});

        // With the right on, the same key opens the window, and the box count stays at one, so
        // there is no new refusal.
        loadOperatorRights(QStringLiteral("expand22 = 1"));
        QTest::keySequence(m_main.get(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QVERIFY(LastShownForm() && LastShownForm() != before);
        QCOMPARE(LastShownForm()->windowTitle(), QStringLiteral("客户入住纠正"));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")).size(), 1);
        ClearRights();
    }

    void everyFunctionBehindALauncherNeedsItsRight_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QList<int>>("functions");
        // Each column governs the functions its launcher's buttons run, e.g. expand11 covers 113,
        // 53, 52 and 90, the four actions of the browser launcher.
        QTest::newRow("console") << "expand10" << QList<int> {66, 83, 203, 42, 43};
        QTest::newRow("data browsers") << "expand11" << QList<int> {113, 53, 52, 90};
        QTest::newRow("corrections") << "expand22" << QList<int> {26, 87, 112};
    }
    void everyFunctionBehindALauncherNeedsItsRight()
    {
        QFETCH(QString, column);
        QFETCH(QList<int>, functions);
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        // Rights are reloaded from the row after each change of the column.
        loadOperatorRights(column + QStringLiteral(" = 0"));
        for (int number : functions)
            QVERIFY2(!HasRight(number), qPrintable(QString::number(number)));
        QVERIFY(HasRight(27)); // not behind a launcher
        loadOperatorRights(column + QStringLiteral(" = 1"));
        for (int number : functions)
            QVERIFY2(HasRight(number), qPrintable(QString::number(number)));
        ClearRights();
    }

    void rightsOnToolbarButtonsOutlastChangesOfTheirActions()
    {
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        QSqlQuery update;
        // With expand10 off, logging in as system disables the console's toolbar button.
        QVERIFY(update.exec(QStringLiteral("update baseinfo set expand10 = 0 where flag = 9")));
        registerWindow(109);
        TLoadForm login;
        login.code9()->setText(QStringLiteral("system"));
        login.accept();
        QCOMPARE(login.result(), int(QDialog::Accepted));
        auto *console = m_main->findChild<QToolButton *>(QStringLiteral("ToolButton6"));
        QVERIFY(console && !console->isEnabled());
        // any later change of the action (e.g. a window registered) leaves the right in force
        m_main->FindAction(QStringLiteral("act_kzt"))->setEnabled(false);
        // Refreshing enables act_kzt again because 109 is registered, yet the button stays off, so
        // the right is kept apart from the action's state.
        m_main->RefreshActionStates();
        QVERIFY(m_main->FindAction(QStringLiteral("act_kzt"))->isEnabled());
        QVERIFY(!console->isEnabled());
        ClearRights();
    }

    void anErrorOfTheOpenedWindowIsShownAndContained()
    {
        // A factory that throws: the dispatcher must catch the error, show its text as an error
        // message and open nothing, while FunctionNo already reads 27.
        RegisterFunctionWindow(27, []() -> QWidget * { throw platform::AppError(QStringLiteral("窗口出错")); });
        m_main->RefreshActionStates();
        QVERIFY(!run(QStringLiteral("act_sf_cb")));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("error")), QStringList {QStringLiteral("窗口出错")});
        QCOMPARE(appState().FunctionNo, 27);
    }

    void homePageComesToTheFront()
    {
        // The object name is given before setHomePage, in case the main window looks for it.
        auto *home = new QWidget;
        home->setObjectName(QStringLiteral("frmMain_tp"));
        m_main->setHomePage(home);
        QCOMPARE(m_main->homePage(), home);
        // setHomePage puts the page in the first MDI sub-window.
        QMdiSubWindow *homeWindow = m_main->mdiArea()->subWindowList().value(0);
        QVERIFY(homeWindow);
        // no close button (a system menu brings one)
        QVERIFY(!(homeWindow->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
        QMdiSubWindow *other = m_main->mdiArea()->addSubWindow(new QWidget);
        other->show();
        // Home is minimized and another window made active, so the action has to restore and
        // activate it.
        homeWindow->showMinimized();
        m_main->mdiArea()->setActiveSubWindow(other);

        // act_base_maintp opens no form; it maximizes and activates the home sub-window and takes
        // number 68.
        QVERIFY(!run(QStringLiteral("act_base_maintp")));
        QCOMPARE(appState().FunctionNo, 68);
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("主页...")));
        QVERIFY(homeWindow->isMaximized());
        QCOMPARE(m_main->mdiArea()->activeSubWindow(), homeWindow);
    }

    // --- closing ---

    void closingShowsTheBackupPageFirst()
    {
        // The reading window is opened and freed so that LastShownForm later shows only the backup
        // page.
        registerWindow(42);
        registerWindow(27);
        run(QStringLiteral("act_sf_cb"));
        delete LastShownForm();
        // Set by hand to show that closing leaves LastFunctionNo alone.
        appState().LastFunctionNo = 5;

        // close() succeeds and opens the backup page (42) on the way.
        QVERIFY(m_main->close());
        QWidget *backup = LastShownForm();
        QVERIFY(backup);
        QCOMPARE(backup->windowTitle(), QStringLiteral("数据备份"));
        QCOMPARE(appState().FunctionNo, 42);
        QCOMPARE(appState().FunctionCaption, QStringLiteral("数据备份"));
        QCOMPARE(appState().LastFunctionNo, 5);
    }

    void quitClosesTheHomePageThenTheWindowWithTheBackupPage()
    {
        registerWindow(42);
        m_main->setHomePage(new QWidget);
        QMdiSubWindow *homeWindow = m_main->mdiArea()->subWindowList().value(0);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        // act_fwsb first, so act_close leaves 201 as LastFunctionNo.
        run(QStringLiteral("act_fwsb"));

        // act_close hides the main window and the home sub-window, and opens the backup page as
        // the new form.
        QWidget *backup = run(QStringLiteral("act_close"));
        QVERIFY(backup);
        QCOMPARE(backup->windowTitle(), QStringLiteral("数据备份"));
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("退出")));
        QCOMPARE(appState().FunctionNo, 42);
        QCOMPARE(appState().LastFunctionNo, 201);
        QVERIFY(!m_main->isVisible());
        // the home page was closed, not destroyed
        QVERIFY(homeWindow && homeWindow->isHidden());
        QVERIFY(m_main->homePage());
    }

    void closingWithoutABackupPageStillCloses()
    {
        // With no window registered for 42, the close still goes through and sets FunctionNo 42
        // without any message.
        QVERIFY(m_main->close());
        QCOMPARE(appState().FunctionNo, 42);
        QVERIFY(m_fx->env().messages().entries().isEmpty());
    }

    // --- start ---

    void firstShowRunsTheLoginThenTheHomePage()
    {
        auto *home = new QWidget;
        m_main->setHomePage(home);
        // Records whether the hook that runs after login was called.
        bool stepRan = false;
        m_main->addAfterLoginStep([&stepRan] { stepRan = true; });
        m_main->show();
        // the login is not modal here, so the start goes on at once
        QTRY_VERIFY(qobject_cast<TLoadForm *>(LastShownForm()));
        QVERIFY(stepRan);
        QCOMPARE(appState().FunctionNo, 68);
        QCOMPARE(m_main->statusPanel(0), panel0(QStringLiteral("主页...")));
        // The home page's sub-window is the active one.
        QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), home);
        // the maximised home page leaves the frame's caption alone
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Kelvora(Dunmere)"));
    }

    void cancelledLoginEndsWithoutHomePageOrBackup()
    {
        registerWindow(42);
        auto *home = new QWidget;
        m_main->setHomePage(home);
        QMdiSubWindow *other = m_main->mdiArea()->addSubWindow(new QWidget);
        other->show();
        m_main->mdiArea()->setActiveSubWindow(other);
        bool stepRan = false;
        m_main->addAfterLoginStep([&stepRan] { stepRan = true; });
        // the login is modal: cancel it as soon as it shows
        SetShowFormBlocking(true);
        bool cancelled = false;
        // Polls every 10 ms for the modal login and clicks its close button, since a blocking show
        // would otherwise never return.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&cancelled] {
            if (auto *login = qobject_cast<TLoadForm *>(QApplication::activeModalWidget())) {
                login->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
                cancelled = true;
            }
        });
        poll.start(10);
        m_main->show();
        QTRY_VERIFY(cancelled);
        QTRY_VERIFY(!LastShownForm()); // the login window was freed
        // A short wait lets any queued start steps run, so their absence means something.
        QTest::qWait(50);

        QVERIFY(appState().LoginCancelled);
        QVERIFY(!stepRan);
        // FunctionNo 0 and the bare panel prefix show that the home page never became current.
        QCOMPARE(appState().FunctionNo, 0);
        QCOMPARE(m_main->statusPanel(0), QStringLiteral("当前窗体："));
        QCOMPARE(m_main->mdiArea()->activeSubWindow(), other);
        // the main window is not closed, so there is no backup page
        QVERIFY(m_main->isVisible());
        QVERIFY(m_fx->env().messages().entries().isEmpty());
        // the program was asked to end: an event loop started now returns at once
        QEventLoop loop;
        // QEventLoop::exec gives -1 when the application was already asked to quit.
        QCOMPARE(loop.exec(), -1);
        // let the later tests run event loops again
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        // Running the application loop uses up the pending quit; the queued exit(0) then ends it,
        // so later tests' event loops run normally.
        QCoreApplication::exec();
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
