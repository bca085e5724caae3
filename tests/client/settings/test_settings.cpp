/*
 * Tests the settings window (TfrmSystem2), the data reset window (TfrmSjql), the console
 * (TfrmKzt), the about window (TfrmWelcome) and the registration of their function numbers. Before
 * each test, init builds a fresh ClientFixture and turns off blocking form display so shown forms
 * return control to the test. After each test, cleanup deletes every top-level widget, drops the
 * fixture and restores blocking. Tests find controls by object name through child, setText and
 * click. They check results through the recorded messages, SQL rows read back with rows or
 * testsql, and fields of appState.
 */
#include "ClientFixture.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/RecordHelpers.h"
#include "client/core/SettingsWindows.h"
#include "client/core/uKzt.h"
#include "client/core/uSjql.h"
#include "client/core/uSystem2.h"
#include "client/core/uWelcome.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

class SettingsTest : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and reset in cleanup, so every test starts on its own database and
    // application state.
    std::unique_ptr<ClientFixture> m_fx;

    // The fixture's recorder of message boxes; tests read its texts, optionally filtered by a kind
    // such as "box", "error" or "url", and queue the answers that questions get.
    RecordingMessages &messages() { return m_fx->env().messages(); }

    // Runs the query on the default connection and returns every row as a list of column values in
    // select order; a query that fails to execute yields an empty list rather than an error, so a
    // broken query shows up as a row-count mismatch in the comparison.
    static QList<QVariantList> rows(const QString &sql)
    {
        QList<QVariantList> out;
        QSqlQuery q;
        if (!q.exec(sql))
            return out;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    }

    // Opens the settings window the way the dispatcher does (non-blocking in tests).
    TfrmSystem2 *openSettings()
    {
        // ShowForm returns at once because init turned blocking off; the window is then taken back
        // from LastShownForm, and the cast gives null if something other than the settings window
        // was shown.
        GetAllClass().FormBase().ShowForm<TfrmSystem2>();
        auto *window = qobject_cast<TfrmSystem2 *>(LastShownForm().data());
        // A zero wait lets queued events run before the caller starts inspecting the freshly shown
        // window.
        if (window)
            QTest::qWait(0);
        return window;
    }
    template <class T> static T *child(QWidget *window, const char *name)
    {
        // Looks up the named control anywhere below the window, whatever its nesting; a missing
        // name prints a warning so the failing control is identified in the test log.
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning() << "no control" << name;
        return w;
    }
    static void setText(QWidget *window, const char *name, const QString &text)
    {
        child<QLineEdit>(window, name)->setText(text);
    }
    static void click(QWidget *window, const char *name) { child<QPushButton>(window, name)->click(); }

    void denyConsoleRight()
    {
        // Recording the right as false and marking the rights as loaded makes the right check see
        // an explicit refusal for expand10.
        appState().OperatorRights.insert(QStringLiteral("expand10"), false);
        appState().RightsLoaded = true;
    }

    // Rows in every table the reset empties or keeps, with ids issued as the windows issue them.
    void fillBusinessData(int officeRecords)
    {
        // Three rooms with flag 4; the reset tests expect baseinfo to drop from 15 rows back to
        // the 12 the fixture provides, so these three are the rows the reset removes.
        for (int i = 0; i < 3; ++i)
            QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo(id, flag, code, name) values(?, 4, ?, 'room')"),
                {NextId(QStringLiteral("baseinfo")), QStringLiteral("R%1").arg(i)}));
        // Office records in baseinfo1 with flag 160; the reset test runs with 3 and with 0 of them
        // to check both that they are kept and how the id counter is rewritten when none exist.
        for (int i = 0; i < officeRecords; ++i)
            QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo1(id, flag, code) values(?, 160, 'g')"),
                {NextId(QStringLiteral("baseinfo1"))}));
        // Two check-ins, two meter readings and two fee rows, all against room 13, each with an id
        // taken from NextId.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(testsql::exec(QStringLiteral("insert into client_into(id, fw_id, kh_id) values(?, 13, 14)"),
                {NextId(QStringLiteral("client_into"))}));
            QVERIFY(testsql::exec(QStringLiteral("insert into cb(id, fw_id, thismonth) values(?, 13, 201001)"),
                {NextId(QStringLiteral("cb"))}));
            QVERIFY(testsql::exec(
                QStringLiteral("insert into tf(id, fw_id) values(?, 13)"), {NextId(QStringLiteral("tf"))}));
        }
        // Tables without issued ids get one row each; afterwards the reset test expects gz, log
        // and dzday to be empty while emp and dx still hold one row.
        QVERIFY(testsql::exec(QStringLiteral("insert into gz(gz, thismonth) values(100, 201001)")));
        QVERIFY(testsql::exec(QStringLiteral("insert into log(oprman) values('x')")));
        QVERIFY(testsql::exec(QStringLiteral("insert into emp(emptype_id, dept_id) values(1, 2)")));
        QVERIFY(testsql::exec(QStringLiteral("insert into dx(thismonth, glc) values(201001, 'g')")));
        QVERIFY(testsql::exec(QStringLiteral("insert into dzday(thismonth, czy) values('20100101', 'x')")));
    }

private Q_SLOTS:
    void init()
    {
        // Registrations left by an earlier test, such as those made by RegisterSettingsWindows,
        // are cleared before the fixture is built.
        ClearFunctionWindows();
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().connectingTo(QStringLiteral("本机")));
        // With blocking off, ShowForm and Execute return while the form stays open, so the test
        // can drive the form itself.
        SetShowFormBlocking(false);
    }
    void cleanup()
    {
        // Windows are deleted before the fixture is reset so no form outlives the data module it
        // was built on; stack windows from the test body are already gone by this point.
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
        m_fx.reset();
        SetShowFormBlocking(true);
    }

    // ---- basic settings

    void settingsSaveWritesTheRowAndEndsTheProgram()
    {
        QMainWindow main;
        // The data module learns the main window so a successful save can hide it, which the test
        // checks near its end.
        m_fx->dm().SetMainWindow(&main);
        main.show();
        // Written directly and then requeried so the dataset under the window holds a null
        // ClientFlag, a hot-water price of 3.5 and an untouched ls2 of 1.25.
        QVERIFY(testsql::exec(QStringLiteral("update cs set ClientFlag = null, rs = 3.5, ls2 = 1.25")));
        m_fx->dm().cdsCs->Requery();
        // The labels are built from these names: lblrs and ckmq1/lblmq3 take the first and fourth
        // names, ckdb11 the third.
        appState().MeterNames
            = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电"), QStringLiteral("燃气")};

        TfrmSystem2 *w = openSettings();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("基本设置"));
        auto *pages = child<QTabWidget>(w, "PageControl1");
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(pages->tabText(0), QStringLiteral("基础信息"));
        // Only the first tab, "基础信息", may be visible; every other tab index from 1 up must be
        // hidden.
        for (int i = 1; i < pages->count(); ++i)
            QVERIFY(!pages->isTabVisible(i));
        QCOMPARE(child<QLabel>(w, "lblrs")->text(), QStringLiteral("热水单价："));
        QCOMPARE(child<QLabel>(w, "lblmq3")->text(), QStringLiteral("燃气前后月用量差大于等于："));
        QCOMPARE(child<QCheckBox>(w, "ckdb11")->text(), QStringLiteral("电费用+"));
        QCOMPARE(child<QCheckBox>(w, "ckmq1")->text(), QStringLiteral("燃气费用"));
        // Opening the window already puts the settings dataset into Edit, before anything is
        // typed.
        QCOMPARE(m_fx->dm().cdsCs->state(), platform::Dataset::State::Edit);

        auto *day = child<QSpinBox>(w, "RzSpinEdit3");
        // The day spin box allows -1, which the save stores unchanged in mrjz, as row.value(2)
        // shows.
        QCOMPARE(day->minimum(), -1);
        QCOMPARE(day->maximum(), 27);
        QCOMPARE(child<QLineEdit>(w, "edtrs")->text(), QStringLiteral("3.5"));

        setText(w, "edtcomp", QStringLiteral("明光物业"));
        setText(w, "Edit2", QStringLiteral("0755-1234"));
        day->setValue(-1);
        child<QCheckBox>(w, "ckMoney")->setChecked(true);
        setText(w, "RzDBEdit1", QStringLiteral("0.02"));
        setText(w, "RzDBEdit2", QStringLiteral("5"));
        setText(w, "RzDBEdit3", QString());
        setText(w, "edtrs", QStringLiteral("  ")); // the hidden hot-water price, cleared
        click(w, "btnOk");

        // Column order fixes the indexes read below: 0 comp, 1 lxdh, 2 mrjz, 3 ismoney, 4 znl, 5
        // fday, 6 khbh, 7 rs, 8 ls2, 9 ClientFlag.
        const QVariantList row = rows(QStringLiteral("select comp, lxdh, mrjz, ismoney, znl, fday, khbh, rs, ls2, "
                                                     "ClientFlag from cs"))
                                     .value(0);
        QCOMPARE(row.value(0).toString(), QStringLiteral("明光物业"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("0755-1234"));
        QCOMPARE(row.value(2).toInt(), -1);
        QCOMPARE(row.value(3).toInt(), 1);
        QCOMPARE(row.value(4).toDouble(), 0.02);
        QCOMPARE(row.value(5).toInt(), 5);
        QVERIFY(row.value(6).isNull()); // emptied: loads as "0"
        // The price field holding only spaces was saved as 0.
        QCOMPARE(row.value(7).toDouble(), 0.0);
        QCOMPARE(row.value(8).toDouble(), 1.25); // untouched
        // The save writes this fixed ClientFlag even though the row held null before.
        QCOMPARE(row.value(9).toString(), QStringLiteral("6666666666"));
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from cs")).toInt(), 1);

        // A save shows exactly one restart notice, sets SkipCloseBackup, hides the main window,
        // closes the form and returns the dataset to Browse.
        QCOMPARE(
            messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("启动系统成功,请重新启动本系统!")});
        QVERIFY(appState().SkipCloseBackup);
        QVERIFY(!main.isVisible());
        QTRY_VERIFY(LastShownForm().isNull());
        QCOMPARE(m_fx->dm().cdsCs->state(), platform::Dataset::State::Browse);

        // the next start loads what was saved
        m_fx->dm().LoadSettings();
        QCOMPARE(appState().CompanyName, QStringLiteral("明光物业"));
        QCOMPARE(appState().RentLateRate, QStringLiteral("0.02"));
        QCOMPARE(appState().OtherLateRate, QStringLiteral("0"));
        QVERIFY(appState().RoundMoney);
    }

    void settingsSaveWithoutChangesStillEndsTheProgram()
    {
        // Company and phone are filled in beforehand so the untouched form passes the
        // required-field checks.
        QVERIFY(testsql::exec(QStringLiteral("update cs set comp = 'A', lxdh = '1'")));
        m_fx->dm().cdsCs->Requery();
        TfrmSystem2 *w = openSettings();
        QVERIFY(w);
        click(w, "btnOk");
        QCOMPARE(
            messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("启动系统成功,请重新启动本系统!")});
        QVERIFY(appState().SkipCloseBackup);
        // The stored company is still the one written before opening, so saving an unchanged form
        // keeps the values.
        QCOMPARE(testsql::scalar(QStringLiteral("select comp from cs")).toString(), QStringLiteral("A"));
    }

    void settingsSaveEndsTheProgramUnderAnotherWindow()
    {
        // the settings are reached from the rooms window, which is still open when they are saved
        QMainWindow main;
        // A main window plus a second open dialog reproduce saving while another window is still
        // on screen.
        m_fx->dm().SetMainWindow(&main);
        main.show();
        QDialog rooms;
        rooms.show();
        QVERIFY(testsql::exec(QStringLiteral("update cs set comp = 'A', lxdh = '1'")));
        m_fx->dm().cdsCs->Requery();

        // Runs once the event loop below has started, so opening and saving happen inside a real
        // QApplication::exec.
        QTimer::singleShot(0, this, [this] {
            if (TfrmSystem2 *w = openSettings())
                click(w, "btnOk");
        });
        QTimer timeout;
        timeout.setSingleShot(true);
        // A save that fails to end the program would leave exec running; the five-second timer
        // then exits with 1 so the compare on rc fails instead of hanging.
        connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        timeout.start(5000);
        const int rc = QApplication::exec();
        timeout.stop();
        // Zero means the loop was ended by the save and not by the timeout.
        QCOMPARE(rc, 0);
        QCOMPARE(
            messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("启动系统成功,请重新启动本系统!")});
        QVERIFY(!main.isVisible());
        // Ending the program hides the other open dialog as well as the main window.
        QVERIFY(!rooms.isVisible());
    }

    void settingsEnterAndLeavingANumberField()
    {
        TfrmSystem2 *w = openSettings();
        QVERIFY(w);
        w->activateWindow();
        // Focus and key tests need an active window, so the test waits until the window system has
        // activated it.
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *comp = child<QLineEdit>(w, "edtcomp");
        comp->setFocus();
        // Return in the company field moves focus to the phone field Edit2.
        QTest::keyClick(comp, Qt::Key_Return);
        QCOMPARE(w->focusWidget(), child<QLineEdit>(w, "Edit2"));

        // leaving a number field checks it and lets the focus go on; an empty one counts as 0
        auto *rate = child<QLineEdit>(w, "RzDBEdit1");
        auto *days = child<QLineEdit>(w, "RzDBEdit2");
        rate->setText(QString());
        rate->setFocus();
        // Moving focus with a tab reason triggers the leave check on RzDBEdit1; the empty field
        // passes without any message.
        days->setFocus(Qt::TabFocusReason);
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList());
        rate->setText(QStringLiteral("12a"));
        rate->setFocus();
        days->setFocus(Qt::TabFocusReason);
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("输入不正确,请输入数值型!")});
        // After the error message, focus still moves on to the days field instead of being held on
        // the bad field.
        QCOMPARE(w->focusWidget(), days);
    }

    void settingsChecksStopTheSave_data()
    {
        // An empty control means the row only sets company and phone; otherwise that control gets
        // value, and message is the single box the save must show.
        QTest::addColumn<QString>("comp");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("no company") << ""
                                    << "1"
                                    << ""
                                    << ""
                                    << "公司名称不能为空!";
        QTest::newRow("blank company") << "  "
                                       << ""
                                       << ""
                                       << ""
                                       << "公司名称不能为空!";
        QTest::newRow("no phone") << "A"
                                  << ""
                                  << ""
                                  << ""
                                  << "联系电话不能为空!";
        QTest::newRow("rate not a number") << "A"
                                           << "1"
                                           << "RzDBEdit1"
                                           << "12a"
                                           << "每天房租滞纳率：输入不正确,请输入数值型!";
        // Texts that a lenient number parser could accept as infinite, not-a-number or overflowing
        // must all be refused for the rent rate.
        for (const char *text : {"inf", "nan", "1e999", "-Infinity"})
            QTest::newRow(qPrintable(QStringLiteral("rate %1").arg(QString::fromLatin1(text))))
                << "A"
                << "1"
                << "RzDBEdit1" << QString::fromLatin1(text) << "每天房租滞纳率：输入不正确,请输入数值型!";
        QTest::newRow("non-rent rate infinite") << "A"
                                                << "1"
                                                << "RzDBEdit3"
                                                << "+inf"
                                                << "每天非房租滞纳率：输入不正确,请输入数值型!";
        // 1e300 is a finite number but cannot be a whole day count, so the days field refuses it.
        QTest::newRow("days beyond a whole number") << "A"
                                                    << "1"
                                                    << "RzDBEdit2"
                                                    << "1e300"
                                                    << "免滞纳金天数：输入不正确,请输入数值型!";
        // RzDBEdit4 reports the same label as RzDBEdit2 when given a fraction.
        QTest::newRow("days not whole") << "A"
                                        << "1"
                                        << "RzDBEdit4"
                                        << "1.5"
                                        << "免滞纳金天数：输入不正确,请输入数值型!";
        // edtls2 is not on the visible tab, yet its text is still checked on save.
        QTest::newRow("hidden price") << "A"
                                      << "1"
                                      << "edtls2"
                                      << "x"
                                      << "单价：输入不正确,请输入数值型!";
    }
    void settingsChecksStopTheSave()
    {
        QFETCH(QString, comp);
        QFETCH(QString, phone);
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Snapshot of stored numeric columns; a refused save must leave every one of them as it
        // was.
        const QString stored = QStringLiteral("select znl, fday, khbh, start_n, ls2 from cs");
        const QList<QVariantList> before = rows(stored);
        QCOMPARE(before.size(), 1);
        TfrmSystem2 *w = openSettings();
        QVERIFY(w);
        setText(w, "edtcomp", comp);
        setText(w, "Edit2", phone);
        // Object names are Latin-1, so the control name converts directly for the lookup.
        if (!control.isEmpty())
            setText(w, control.toLatin1().constData(), value);
        click(w, "btnOk");
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {message});
        // A refused save does not end the program: no skipped backup, the window stays shown,
        // nothing is written and the dataset stays in Edit.
        QVERIFY(!appState().SkipCloseBackup);
        QVERIFY(!LastShownForm().isNull());
        QCOMPARE(testsql::scalar(QStringLiteral("select comp from cs")).toString(), QString());
        QCOMPARE(rows(stored), before);
        QCOMPARE(m_fx->dm().cdsCs->state(), platform::Dataset::State::Edit);
    }

    void settingsClosedWithoutSavingDropsTheEdits()
    {
        // Function numbers set beforehand show whether closing the window touches them.
        appState().FunctionNo = 5;
        appState().LastFunctionNo = 27;
        TfrmSystem2 *w = openSettings();
        QVERIFY(w);
        setText(w, "edtcomp", QStringLiteral("不保存"));
        // Closing instead of pressing OK cancels the edit: the dataset goes back to Browse with
        // the old empty company.
        w->close();
        QTRY_VERIFY(LastShownForm().isNull());
        QCOMPARE(m_fx->dm().cdsCs->state(), platform::Dataset::State::Browse);
        QCOMPARE(m_fx->dm().cdsCs->FieldByName(QStringLiteral("comp")).AsString(), QString());
        QCOMPARE(testsql::scalar(QStringLiteral("select comp from cs")).toString(), QString());
        QCOMPARE(appState().FunctionNo, 5); // opened directly: nothing changed it
    }

    void settingsSurchargeSwitchEnablesItsFields()
    {
        TfrmSystem2 *w = openSettings();
        QVERIFY(w);
        // The edtdd3 switch starts off with edtdd1 disabled; checking it enables edtdd1 and
        // edtdd2.
        auto *on = child<QCheckBox>(w, "edtdd3");
        QVERIFY(!child<QLineEdit>(w, "edtdd1")->isEnabled());
        on->setChecked(true);
        QVERIFY(child<QLineEdit>(w, "edtdd1")->isEnabled());
        QVERIFY(child<QLineEdit>(w, "edtdd2")->isEnabled());
        // md3 has two controls that show one value
        child<QCheckBox>(w, "RzDBCheckBox9")->setChecked(true);
        QVERIFY(child<QCheckBox>(w, "edtmd3")->isChecked());
        QVERIFY(child<QLineEdit>(w, "edtmd1")->isEnabled());
    }

    // ---- data reset

    void resetEmptiesTablesAndIdsStayFresh_data()
    {
        // Runs the reset with and without office records, since the rewritten id counter for
        // baseinfo1 depends on whether any remain.
        QTest::addColumn<int>("officeRecords");
        QTest::newRow("office records kept") << 3;
        QTest::newRow("no office records") << 0;
    }
    void resetEmptiesTablesAndIdsStayFresh()
    {
        QFETCH(int, officeRecords);
        fillBusinessData(officeRecords);
        // The room dataset sees the three rooms before the reset and must be refreshed to none
        // afterwards.
        m_fx->dm().cdsFw->Open();
        QCOMPARE(m_fx->dm().cdsFw->RecordCount(), 3);

        TfrmSjql frmSjql;
        // Execute shows the window because the right is not denied; OK asks the confirmation,
        // which is answered yes here, and then reports completion.
        frmSjql.Execute();
        QVERIFY(frmSjql.isVisible());
        click(&frmSjql, "btnOk");
        QVERIFY(!frmSjql.isVisible());
        QCOMPARE(messages().texts(), (QStringList {QStringLiteral("确定要清零吗?"), QStringLiteral("数据清零完毕!")}));

        // baseinfo keeps its 12 fixture rows with ids up to 12, so only the added rooms went.
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo")).toInt(), 12);
        QCOMPARE(testsql::scalar(QStringLiteral("select max(id) from baseinfo")).toInt(), 12);
        for (const char *table : {"client_into", "cb", "tf", "gz", "log", "dzday"})
            QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0);
        for (const char *table : {"emp", "dx", "cs"})
            QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 1);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo1")).toInt(), officeRecords);

        QList<QVariantList> expected {{QStringLiteral("baseinfo"), 12}};
        if (officeRecords)
            expected << QVariantList {QStringLiteral("baseinfo1"), officeRecords};
        // maxvalue holds only the tables that still have rows, each at its current highest id:
        // baseinfo at 12 and baseinfo1 at the number of office records, with no baseinfo1 row when
        // there are none.
        QCOMPARE(rows(QStringLiteral("select tablename, id from maxvalue order by tablename")), expected);
        QCOMPARE(m_fx->dm().cdsFw->RecordCount(), 0);

        // Issued ids continue after the kept rows, e.g. 12 gives 13 and 3 office records give 4,
        // while the emptied tables start again at 1.
        QCOMPARE(NextId(QStringLiteral("baseinfo")), 13);
        QCOMPARE(NextId(QStringLiteral("baseinfo1")), officeRecords + 1);
        QCOMPARE(NextId(QStringLiteral("client_into")), 1);
        QCOMPARE(NextId(QStringLiteral("cb")), 1);
        QCOMPARE(NextId(QStringLiteral("tf")), 1);
    }

    void resetCancelledChangesNothing()
    {
        fillBusinessData(1);
        // The confirmation is answered no, so OK only asks and the 15 baseinfo rows (12 plus 3
        // rooms) and both meter readings stay.
        messages().queueAnswer(false);
        TfrmSjql frmSjql;
        frmSjql.Execute();
        click(&frmSjql, "btnOk");
        QVERIFY(!frmSjql.isVisible());
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("确定要清零吗?")});
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo")).toInt(), 15);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from cb")).toInt(), 2);
    }

    void resetRefusedWithoutTheRight()
    {
        fillBusinessData(0);
        denyConsoleRight();
        TfrmSjql frmSjql;
        // Without the right, Execute shows the refusal and does not show the window.
        frmSjql.Execute();
        QVERIFY(!frmSjql.isVisible());
        // nor through its button, however the window came up
        frmSjql.show();
        // Even a window shown by hand refuses from its OK button, giving the second refusal
        // message.
        click(&frmSjql, "btnOk");
        QCOMPARE(messages().texts(),
            (QStringList {QStringLiteral("您没有使用该功能的权限!"), QStringLiteral("您没有使用该功能的权限!")}));
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo")).toInt(), 15);
        // The sum counts one row from the fixture plus the 3, 2, 2 and 2 ids fillBusinessData(0)
        // issued for baseinfo, client_into, cb and tf, so no counter was rewritten.
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from maxvalue")).toInt(), 1 + 3 + 2 + 2 + 2);
    }

    void resetIsAllOrNothing()
    {
        fillBusinessData(0);
        // Without tf1 the reset fails partway, and the SqlError must leave every earlier step
        // undone.
        QVERIFY(testsql::exec(QStringLiteral("drop table tf1")));
        QVERIFY_THROWS_EXCEPTION(platform::SqlError, ResetData());
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo")).toInt(), 15);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from cb")).toInt(), 2);
        // The counter still continues after the 15 rows, confirming maxvalue was restored along
        // with the data.
        QCOMPARE(NextId(QStringLiteral("baseinfo")), 16);

        // through the window: the failure is shown, never reported as done
        TfrmSjql frmSjql;
        frmSjql.Execute();
        click(&frmSjql, "btnOk");
        QVERIFY(!messages().texts().contains(QStringLiteral("数据清零完毕!")));
        // Through the window the SQL error becomes exactly one error message and no completion
        // notice.
        QCOMPARE(messages().texts(QStringLiteral("error")).size(), 1);
    }

    // ---- console

    void repairPutsTenancyDataBackInLine()
    {
        // rooms 13 (vacant, but let) and 14 (occupied, but free); tenants 15 (kept) and 16 (deleted)
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo(id, flag, code, expand10) values(13, 4, 'A1', 0), (14, 4, 'A2', 1)")));
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo(id, flag, name, expand4) values(15, 2, '张三', '138')")));
        QVERIFY(testsql::exec(
            QStringLiteral("insert into client_into(id, fw_id, kh_id, zkhname, lxdh, istrue) values"
                           "(1, 13, 15, '旧名', '000', 1), (2, 13, 16, '已删', '111', 1), (3, 14, 15, '旧', '2', 0),"
                           "(4, null, 15, 'x', 'y', 1)")));
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into cb(id, fw_id, kh_id, lxr, lxdh, isover, istrue) values"
            "(1, 14, 15, '旧名', '0', 0, 1), (2, 13, 15, '付清', '0', 1, 1), (3, 13, 16, '欠', '9', 0, 1)")));

        // The action lookup returns null for every name, so no console button has a main-window
        // action here.
        TfrmKzt w([](const QString &) { return nullptr; });
        // The repair first shows its explanation and then reports completion, with the progress
        // bar ending at 3.
        click(&w, "BitBtn12");
        QCOMPARE(messages().texts(),
            (QStringList {QStringLiteral("数据整理功能将整理因改变房号或入住错误,导致的系统关联性错误进行自动修复!"),
                QStringLiteral("数据整理完成!")}));
        QCOMPARE(child<QProgressBar>(&w, "ProgressBar1")->value(), 3);

        // Room 13 becomes occupied and room 14 vacant, following their active check-ins.
        QCOMPARE(rows(QStringLiteral("select id, expand10 from baseinfo where flag = 4 order by id")),
            (QList<QVariantList> {{13, 1}, {14, 0}}));
        // Active check-ins take the tenant's current name and phone from baseinfo, even row 4
        // without a room; row 2, whose tenant is gone, is cleared; inactive row 3 keeps its old
        // values.
        QCOMPARE(rows(QStringLiteral("select id, zkhname, lxdh from client_into order by id")),
            (QList<QVariantList> {{1, QStringLiteral("张三"), QStringLiteral("138")}, {2, QString(), QString()},
                {3, QStringLiteral("旧"), QStringLiteral("2")}, {4, QStringLiteral("张三"), QStringLiteral("138")}}));
        // Unpaid readings are refreshed the same way, the paid row 2 keeps its text, and row 3
        // with the deleted tenant is cleared.
        QCOMPARE(rows(QStringLiteral("select id, lxr, lxdh from cb order by id")),
            (QList<QVariantList> {{1, QStringLiteral("张三"), QStringLiteral("138")},
                {2, QStringLiteral("付清"), QStringLiteral("0")}, {3, QString(), QString()}}));
    }

    void consoleQuestionsAnsweredNoChangeNothing()
    {
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo(id, flag, code, expand10, expand5, ckzj) values(13, 4, 'A1', 1, "
                           "'900', 5)")));
        // Every question is answered no, so both the repair and the rent copy stop before changing
        // room 13.
        messages().setDefaultAnswer(false);
        TfrmKzt w([](const QString &) { return nullptr; });
        click(&w, "BitBtn12");
        click(&w, "BitBtn1");
        // No "box" messages appear, so a declined question shows no completion notice.
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList());
        QCOMPARE(rows(QStringLiteral("select expand10, ckzj from baseinfo where id = 13")),
            (QList<QVariantList> {{1, 5.0}}));
    }

    void referenceRentTakesTheMonthlyRent()
    {
        // Reference rent comes from expand5 for rooms only: a plain number, a number padded with
        // spaces, an empty text, a non-numeric text, and a flag 2 row that must be skipped.
        QVERIFY(
            testsql::exec(QStringLiteral("insert into baseinfo(id, flag, code, expand5, ckzj) values"
                                         "(13, 4, 'A1', '1200', 1), (14, 4, 'A2', ' 850.5 ', 1), (15, 4, 'A3', '', 1),"
                                         "(16, 4, 'A4', '面议', 7), (17, 2, 'T', '99', 3)")));
        TfrmKzt w([](const QString &) { return nullptr; });
        click(&w, "BitBtn1");
        QCOMPARE(messages().texts(),
            (QStringList {QStringLiteral("此功能将自动把房屋信息功能里的参考租金,全部改为目前的房屋租金,确定要更改吗?"),
                QStringLiteral("更改完毕,请到房屋信息功能里查看!")}));
        // -1: the reference rent left empty
        QCOMPARE(rows(QStringLiteral("select id, coalesce(ckzj, -1) from baseinfo where id > 12 order by id")),
            (QList<QVariantList> {{13, 1200.0}, {14, 850.5}, {15, -1.0}, {16, 7.0}, {17, 3.0}}));
    }

    void consoleButtonsRunTheMainWindowActions()
    {
        QObject owner;
        QHash<QString, QAction *> actions;
        QStringList triggered;
        // One action per console button is created and named after it; each trigger appends its
        // name so the order of runs can be compared.
        for (const TfrmKzt::ActionButton &b : TfrmKzt::ActionButtons()) {
            if (QLatin1String(b.Action) == QLatin1String("act_datarestore"))
                continue; // the main window lacks it
            auto *a = new QAction(&owner);
            a->setObjectName(QString::fromLatin1(b.Action));
            QObject::connect(a, &QAction::triggered, [&triggered, a] { triggered << a->objectName(); });
            actions.insert(a->objectName(), a);
        }
        actions.value(QStringLiteral("act_other_whtype"))->setEnabled(false);
        // The window is built after the actions and their owner, so it is destroyed first and its
        // lookup never reaches deleted actions.
        TfrmKzt w([&actions](const QString &name) { return actions.value(name); });

        QCOMPARE(child<QPushButton>(&w, "BitBtn6")->text(), QStringLiteral("房屋类型"));
        for (const char *button : {"BitBtn6", "BitBtn7", "BitBtn3", "BitBtn9", "BitBtn10"})
            click(&w, button);
        // Five clicks give three triggers, in click order; the disabled act_other_whtype action
        // never fires.
        QCOMPARE(triggered,
            (QStringList {
                QStringLiteral("act_base_hx"), QStringLiteral("act_qtsr_type"), QStringLiteral("act_databack")}));
        // The button's enabled state follows its action, both when disabled and when enabled again
        // later.
        QVERIFY(!child<QPushButton>(&w, "BitBtn7")->isEnabled());
        actions.value(QStringLiteral("act_other_whtype"))->setEnabled(true);
        QVERIFY(child<QPushButton>(&w, "BitBtn7")->isEnabled());
    }

    // ---- about window

    void aboutShowsTheSupplierTexts()
    {
        AppState &app = appState();
        app.SupplierCompany = QStringLiteral("供应商公司");
        app.SupplierTel = QStringLiteral("0755-1");
        app.SupplierEmail = QStringLiteral("a@b.cn");
        app.SupplierWeb = QStringLiteral("www.example.cn");
        app.SupplierMobile = QStringLiteral("138");
        TfrmWelcome w;
        QCOMPARE(w.windowTitle(), QStringLiteral("关于..."));
        // The five labels show company, phone, email, web and mobile in that order.
        const QStringList expected {
            app.SupplierCompany, app.SupplierTel, app.SupplierEmail, app.SupplierWeb, app.SupplierMobile};
        QStringList shown;
        for (const char *label : {"lab_1", "lab_2", "lab_3", "lab_4", "lab_5"})
            shown << child<QLabel>(&w, label)->text();
        QCOMPARE(shown, expected);
        // Only the web label lab_4 has the pointing-hand cursor, marking it as clickable.
        QCOMPARE(child<QLabel>(&w, "lab_4")->cursor().shape(), Qt::PointingHandCursor);
    }

    void aboutOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::newRow("http") << "http://www.example.cn"
                              << "http://www.example.cn";
        QTest::newRow("https with path") << " https://example.cn/kf?a=1 "
                                         << "https://example.cn/kf?a=1";
        QTest::newRow("bare host") << "www.example.cn"
                                   << "http://www.example.cn";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("file without slashes") << "file:C:/Windows/notepad.exe"
                                              << "";
        QTest::newRow("local path") << "/usr/bin/xterm"
                                    << "";
        QTest::newRow("windows path") << "C:\\Windows\\system32\\cmd.exe"
                                      << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("ftp") << "ftp://example.cn"
                             << "";
        QTest::newRow("scheme-relative") << "//example.cn"
                                         << "";
        QTest::newRow("http without host") << "http:///etc/passwd"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void aboutOpensOnlyWebLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        // The web text is read when the window is built, so it is set before construction.
        appState().SupplierWeb = text;
        TfrmWelcome w;
        w.show();
        QTest::mouseClick(child<QLabel>(&w, "lab_4"), Qt::LeftButton);
        // An opened link is recorded as one "url" message; a refused one records none.
        QCOMPARE(messages().texts(QStringLiteral("url")), opened.isEmpty() ? QStringList() : QStringList {opened});
    }

    void aboutPictureClosesOnlyWhileTheMainWindowShows()
    {
        QMainWindow main;
        m_fx->dm().SetMainWindow(&main);
        TfrmWelcome w;
        w.show();
        // The picture click is ignored while the main window is hidden, so the window stays open
        // until the main window shows.
        QTest::mouseClick(child<QLabel>(&w, "Image1"), Qt::LeftButton);
        QVERIFY(w.isVisible());
        main.show();
        QTest::mouseClick(child<QLabel>(&w, "Image1"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // ---- registration

    void registersTheWindowsOfTheirFunctions()
    {
        // Function numbers 5, 109 and 22 must each have a factory that builds the settings,
        // console and about window classes.
        RegisterSettingsWindows();
        const QList<QPair<int, QString>> expected {
            {5, QStringLiteral("TfrmSystem2")}, {109, QStringLiteral("TfrmKzt")}, {22, QStringLiteral("TfrmWelcome")}};
        for (const auto &[number, className] : expected) {
            QVERIFY(HasFunctionWindow(number));
            // The factory returns a new window, which the unique_ptr deletes at the end of each
            // iteration.
            std::unique_ptr<QWidget> window(FunctionWindowFactory(number)());
            QCOMPARE(QString::fromLatin1(window->metaObject()->className()), className);
        }
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
