/*
 * Qt Test suite that drives the tenant list window (TfrmClient) and the tenancy overview window
 * (TfrmClient1) through their widgets, against a fresh ClientFixture database for each test. Each
 * test opens a window through the form registry, types into bound edits the way a user would,
 * clicks buttons, then checks dataset fields, rows in baseinfo and the messages the fixture
 * recorded. Blacklist tests first write the address of a FakeAppServer or HostileHttpPeer into
 * appState, so the save path calls that peer. init and cleanup rebuild and tear down the fixture,
 * region table, hooks and server around every test.
 */
#include "BoxWatch.h"
#include "ClientFixture.h"
#include "FakeAppServer.h"
#include "HostileHttpPeer.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/tenancy/TenancyWindows.h"
#include "client/tenancy/ascidnum.h"
#include "client/tenancy/uClient.h"
#include "client/tenancy/uClient1.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/base/PeerText.h"
#include "platform/bound/BoundComboBox.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QAction>
#include <QFocusEvent>
#include <QGroupBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

using State = platform::Dataset::State;

// Identity number used by most tests; they expect it to pass the check character and to resolve
// through the entries init puts in RegionTable.
const QString kIdNumber = QStringLiteral("11010519491231002X");
// Compared whole against the box text when the server reports the number as listed, so any change
// in the window's wording fails the listed row.
const QString kListed = QStringLiteral("此客户已列入Halsgrove的黑名单,不可入住");

// The three server behaviours that blacklist_data feeds to blacklist.
enum class Server { Listed, NotListed, Down };

} // namespace

// Registered so QTest::addColumn and QFETCH can carry Server as row data.
Q_DECLARE_METATYPE(Server)

class TenantsTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init and reset last in cleanup; messages() and the testsql helpers rely on it
    // existing.
    std::unique_ptr<ClientFixture> m_fx;
    // Set only by useServer; tests that never call it leave no server in appState, which makes the
    // save path skip the blacklist question.
    std::unique_ptr<FakeAppServer> m_server;

    // Boxes and questions go to the fixture's recorder, so they return at once and can be asserted
    // afterwards.
    RecordingMessages &messages() { return m_fx->env().messages(); }

    // FunctionNo 13 is the number bothFunctionsAreRegistered expects for this window. ShowForm
    // returns without blocking because init turned blocking off, and qobject_cast yields null if
    // the last form was another type, which every caller checks.
    TfrmClient *openClients()
    {
        appState().LastFunctionNo = 0;
        appState().FunctionNo = 13;
        GetAllClass().FormBase().ShowForm<TfrmClient>();
        return qobject_cast<TfrmClient *>(LastShownForm().data());
    }

    // The address, port (as text) and name must be in appState before openClients, since the
    // window reads them when it calls the server.
    void useServer()
    {
        m_server = std::make_unique<FakeAppServer>();
        QVERIFY(m_server->start());
        const auto settings = m_server->settings();
        appState().AppServerAddress = settings.address;
        appState().AppServerPort = QString::number(settings.port);
        appState().AppServerName = settings.serverName;
    }

    template <class T> static T *control(QWidget *window, const char *name)
    {
        // Looked up by object name; a missing control logs its name and comes back null.
        auto *c = window->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qWarning("no control %s", name);
        return c;
    }
    static QPushButton *button(QWidget *window, const char *name) { return control<QPushButton>(window, name); }
    static void type(QWidget *window, const char *name, const QString &text)
    {
        auto *edit = control<platform::BoundLineEdit>(window, name);
        edit->setText(text);
        // setText alone does not emit textEdited, so the signal is raised by hand to reach code
        // that listens for user edits.
        Q_EMIT edit->textEdited(text); // as typing does
    }
    static void leave(QWidget *window, const char *name)
    {
        // A synthetic FocusOut runs the code that reacts to leaving a field without needing real
        // window focus.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(control<QWidget>(window, name), &out);
    }
    static bool editing(QWidget *window)
    {
        // All three must hold: the input group and Save enabled while Add is off.
        return control<QGroupBox>(window, "GroupBox1")->isEnabled() && button(window, "btnSave")->isEnabled()
            && !button(window, "btnAdd")->isEnabled();
    }
    static QString field(TfrmClient *w, const char *name)
    {
        return w->cdsClient()->FieldByName(QString::fromLatin1(name)).AsString();
    }
    QVariant tenant(const QString &column, const QVariant &id)
    {
        // The column is spliced into the SQL and only test literals are passed; the id is bound as
        // a parameter.
        return testsql::scalar(QStringLiteral("select %1 from baseinfo where id = ?").arg(column), {id});
    }
    // Tenants are flag=2 rows; the overview test seeds rooms as flag 4, so they are not counted.
    int tenantCount() { return testsql::scalar(QStringLiteral("select count(*) from baseinfo where flag=2")).toInt(); }

    // A new tenant with a name and the identity number, not yet saved.
    QString addTenant(TfrmClient *w, const QString &idNumber)
    {
        // Add must come first so the typed text lands on a new pending row.
        button(w, "btnAdd")->click();
        type(w, "name2", QStringLiteral("张三"));
        type(w, "RzDBEdit3", idNumber);
        // Leaving the number edit is what triggers the fill from the identity number.
        leave(w, "RzDBEdit3");
        // The id the window gave the pending row, used to read baseinfo after saving.
        return field(w, "id");
    }

private Q_SLOTS:
    void init()
    {
        // The fixture is built first because everything after it writes into its state.
        m_fx = std::make_unique<ClientFixture>();
        SetShowFormBlocking(false);
        // The expected native place joins the names of the first and third entries; the middle one
        // is not part of it.
        RegionTable() = {{QStringLiteral("110000"), QStringLiteral("北京市")},
            {QStringLiteral("110100"), QStringLiteral("市辖区")}, {QStringLiteral("110105"), QStringLiteral("朝阳区")}};
        appState().CompanyName = QStringLiteral("东方物业");
    }
    void cleanup()
    {
        // QPointer lets a dialog deleted along with its parent turn null instead of dangling, and
        // qDeleteAll then deletes null harmlessly.
        QList<QPointer<QDialog>> dialogs;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialogs << dialog;
        qDeleteAll(dialogs);
        SetShowFormBlocking(true);
        // The opener hooks are static, so clearing them keeps one test's lambdas out of the next.
        TfrmClient::SetCardDialogOpener({});
        TfrmClient::SetPhotoOpener({});
        // The server goes before the fixture, with the fixture reset last.
        m_server.reset();
        RegionTable().clear();
        m_fx.reset();
    }

    void bothFunctionsAreRegistered()
    {
        // The function registry is global, so it is cleared both before and after to leave other
        // tests unaffected.
        ClearFunctionWindows();
        RegisterTenancyWindows();
        QVERIFY(HasFunctionWindow(1));
        QVERIFY(HasFunctionWindow(13));
        ClearFunctionWindows();
    }

    // no server configured: the question is skipped; the number fills birth date, sex and native place
    void newTenantIsFilledFromItsNumberAndSaved()
    {
        TfrmClient *w = openClients();
        QVERIFY(w);
        QVERIFY(!editing(w));
        const QString id = addTenant(w, kIdNumber);
        QVERIFY(editing(w));
        QCOMPARE(field(w, "code"), id);
        QCOMPARE(field(w, "expand7"), QStringLiteral("东方物业"));
        QCOMPARE(field(w, "expand15"), QStringLiteral("2026-03-15"));
        QCOMPARE(field(w, "expand9"), QStringLiteral("1949-12-31"));
        QCOMPARE(field(w, "expand1"), QStringLiteral("女"));
        QCOMPARE(field(w, "expand5"), QStringLiteral("北京市朝阳区"));
        // The sex combo must show the same value the fill wrote into expand1.
        QCOMPARE(control<platform::BoundComboBox>(w, "RzDBComboBox1")->text(), QStringLiteral("女"));

        // No server is configured, so saving makes no call and records no message.
        button(w, "btnSave")->click();
        QCOMPARE(messages().entries().size(), 0);
        QVERIFY(!editing(w));
        QCOMPARE(w->cdsClient()->state(), State::Browse);
        QCOMPARE(tenant(QStringLiteral("expand2"), id).toString(), kIdNumber);
        // Saving sets istrue and expand8 to 1 on the new row.
        QCOMPARE(tenant(QStringLiteral("istrue"), id).toInt(), 1);
        QCOMPARE(tenant(QStringLiteral("expand8"), id).toInt(), 1);
        QCOMPARE(tenant(QStringLiteral("expand5"), id).toString(), QStringLiteral("北京市朝阳区"));
        QCOMPARE(w->cdsClient()->RecordCount(), 1);
        // The footer under the name column counts the rows in the list.
        QCOMPARE(w->grid()->footerText(QStringLiteral("name")), QStringLiteral("客户数：1"));
    }

    // a number that does not check fills nothing, says nothing, and can still be saved
    void wrongCheckCharacterFillsNothing()
    {
        TfrmClient *w = openClients();
        QVERIFY(w);
        // Differs from kIdNumber only in the last character, so the check fails and no field is
        // filled.
        const QString id = addTenant(w, QStringLiteral("110105194912310021"));
        QCOMPARE(field(w, "expand9"), QString());
        QCOMPARE(field(w, "expand1"), QString());
        QCOMPARE(field(w, "expand5"), QString());
        button(w, "btnSave")->click();
        QCOMPARE(messages().entries().size(), 0);
        QCOMPARE(tenant(QStringLiteral("expand2"), id).toString(), QStringLiteral("110105194912310021"));
    }

    void emptyIdNumberIsRefusedBeforeAnyCall()
    {
        useServer();
        TfrmClient *w = openClients();
        QVERIFY(w);
        addTenant(w, QString());
        button(w, "btnSave")->click();
        // The empty number is refused by the window itself: one box, no request to the server,
        // still editing and no row written.
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("身份证号不能为空!")});
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(editing(w));
        QCOMPARE(tenantCount(), 0);
    }

    void blacklist_data()
    {
        QTest::addColumn<Server>("server");
        QTest::newRow("listed") << Server::Listed;
        QTest::newRow("not listed") << Server::NotListed;
        QTest::newRow("down") << Server::Down;
    }
    // For Down, the server is started and then stopped, so appState holds a port that refuses
    // connections.
    void blacklist()
    {
        QFETCH(Server, server);
        useServer();
        if (server == Server::Listed)
            m_server->setBlacklist({kIdNumber});
        if (server == Server::Down)
            m_server->stop();
        TfrmClient *w = openClients();
        QVERIFY(w);
        const QString id = addTenant(w, kIdNumber);
        button(w, "btnSave")->click();

        if (server == Server::NotListed) {
            QCOMPARE(messages().entries().size(), 0);
            // Exactly one request carries the call name and the identity number; a successful
            // check is not repeated.
            QCOMPARE(m_server->requests().size(), 1);
            QCOMPARE(m_server->requests().at(0).value(QStringLiteral("call")).toString(), QStringLiteral("FIsHmd"));
            QCOMPARE(m_server->requests().at(0).value(QStringLiteral("idNumber")).toString(), kIdNumber);
            QCOMPARE(tenant(QStringLiteral("name"), id).toString(), QStringLiteral("张三"));
            QVERIFY(!editing(w));
            return;
        }
        if (server == Server::Listed) {
            QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {kListed});
            QCOMPARE(messages().entries().at(0).title, QStringLiteral("提示信息"));
        } else {
            QCOMPARE(messages().texts(QStringLiteral("error")).size(), 1);
            QVERIFY(messages().texts(QStringLiteral("error")).at(0).startsWith(QStringLiteral("连接不上应用服务器")));
            // The connection error text must not carry the identity number.
            QVERIFY(!messages().texts(QStringLiteral("error")).at(0).contains(kIdNumber));
        }
        // nothing saved, the row stays pending for Cancel or another try
        QCOMPARE(tenantCount(), 0);
        // The row stays in Insert with its typed values, so Cancel or a second Save can follow.
        QCOMPARE(w->cdsClient()->state(), State::Insert);
        QVERIFY(editing(w));
        QCOMPARE(field(w, "name"), QStringLiteral("张三"));

        if (server == Server::Down) {
            // Restarting on the same port keeps appState's address valid, so the retry reaches the
            // server and saves.
            QVERIFY(m_server->start(m_server->port()));
            button(w, "btnSave")->click();
            QCOMPARE(tenant(QStringLiteral("name"), id).toString(), QStringLiteral("张三"));
            QVERIFY(!editing(w));
        } else {
            // For a listed number, Cancel discards the pending row and writes nothing.
            button(w, "btnCancel")->click();
            QVERIFY(!editing(w));
            QCOMPARE(w->cdsClient()->state(), State::Browse);
            QCOMPARE(tenantCount(), 0);
        }
    }

    // A server's error text of 8 MB: the box shows its start, the window goes on answering, nothing is saved.
    void aLongServerErrorIsCutShort()
    {
        HostileHttpPeer peer;
        // The error is padded to 8 MiB minus 64 bytes; the 23 bytes of JSON around it keep the
        // body under 8 MiB.
        const QByteArray error = QByteArray("黑名单查询失败 ").leftJustified(8 * 1024 * 1024 - 64, 'x');
        peer.answer(200, {}, R"({"ok":false,"error":")" + error + R"("})");
        appState().AppServerAddress = QStringLiteral("127.0.0.1");
        appState().AppServerPort = QString::number(peer.port());
        appState().AppServerName = QStringLiteral("AppServer");
        TfrmClient *w = openClients();
        QVERIFY(w);
        addTenant(w, kIdNumber);
        // Created just before Save so it records the box text and the longest stall while the call
        // runs.
        BoxWatch boxes;
        button(w, "btnSave")->click();

        const QString start = QStringLiteral("应用服务器拒绝了请求：");
        QVERIFY2(
            boxes.shown.startsWith(start + QStringLiteral("黑名单查询失败 xxx")), qPrintable(boxes.shown.left(80)));
        // The shown text is the fixed prefix plus PeerTextLength characters of the server text
        // plus two more.
        QCOMPARE(boxes.shown.size(), start.size() + platform::PeerTextLength + 2);
        QVERIFY2(boxes.longestStall < 2000, qPrintable(QString::number(boxes.longestStall)));
        QCOMPARE(tenantCount(), 0);
        QVERIFY(editing(w));
    }

    // the list cannot be read again over a typed row, which would lose it
    void pendingRowKeepsTheListButtonsOff()
    {
        TfrmClient *w = openClients();
        QVERIFY(w);
        // Both list buttons start enabled on a window with no pending row.
        QVERIFY(button(w, "BitBtn2")->isEnabled());
        QVERIFY(button(w, "BitBtn22")->isEnabled());
        addTenant(w, kIdNumber);
        QVERIFY(!button(w, "BitBtn2")->isEnabled());
        QVERIFY(!button(w, "BitBtn22")->isEnabled());
        QVERIFY(!w->popupMenu()->actions().at(0)->isEnabled());
        // Handlers called directly, not through the disabled buttons, must still leave the pending
        // row alone.
        w->BitBtn2Click();
        w->BitBtn22Click();
        QCOMPARE(w->cdsClient()->state(), State::Insert);
        QCOMPARE(field(w, "name"), QStringLiteral("张三"));

        button(w, "btnCancel")->click();
        QVERIFY(button(w, "BitBtn2")->isEnabled());
        QVERIFY(button(w, "BitBtn22")->isEnabled());
        // Cancel turns the reload buttons and the first popup action back on.
        QVERIFY(w->popupMenu()->actions().at(0)->isEnabled());
    }

    void deregisteringKeepsTheRow()
    {
        QVERIFY(
            testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand2) values "
                                         "(101, 2, '101', '李四', '110105491231001'), (102, 2, '102', '王五', '')")));
        TfrmClient *w = openClients();
        QVERIFY(w);
        QCOMPARE(w->cdsClient()->RecordCount(), 2);
        QVERIFY(w->cdsClient()->Locate(QStringLiteral("id"), 101));

        // The first deregister question is answered no, so 101 stays active.
        messages().queueAnswer(false);
        button(w, "btnDel")->click();
        QCOMPARE(tenant(QStringLiteral("istrue"), 101).toInt(), 1);

        // No answer is queued for the second question, and the asserts show it goes ahead: the row
        // stays with istrue 0 and expand16 set, drops out of the list, and the cursor moves to
        // 102.
        button(w, "btnDel")->click();
        QCOMPARE(messages().texts(QStringLiteral("ask")), QStringList(2, QStringLiteral("是否要注销该客户资料!")));
        QCOMPARE(tenant(QStringLiteral("istrue"), 101).toInt(), 0);
        QCOMPARE(tenant(QStringLiteral("expand16"), 101).toString(), QStringLiteral("2026-03-15"));
        QCOMPARE(tenant(QStringLiteral("name"), 101).toString(), QStringLiteral("李四"));
        QCOMPARE(w->cdsClient()->RecordCount(), 1);
        QCOMPARE(field(w, "id"), QStringLiteral("102"));
        QCOMPARE(tenant(QStringLiteral("istrue"), 102).toInt(), 1);
    }

    void nameFilterTakesAnyText()
    {
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name) values "
                                             "(101, 2, '101', 'O''Neil'), (102, 2, '102', '王五'), "
                                             "(103, 2, '103', '王五一')")));
        // 103 is deregistered, so only 101 and 102 are listed at first.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set istrue = 0 where id = 103")));
        TfrmClient *w = openClients();
        QVERIFY(w);
        QCOMPARE(w->cdsClient()->RecordCount(), 2);
        // The quote checks that filter text reaches the query intact; "'ne" matches "O'Neil", so
        // matching ignores case.
        control<QLineEdit>(w, "Edit3")->setText(QStringLiteral("'ne"));
        button(w, "BitBtn22")->click();
        QCOMPARE(messages().entries().size(), 0);
        QCOMPARE(w->cdsClient()->RecordCount(), 1);
        QCOMPARE(field(w, "id"), QStringLiteral("101"));
        control<QLineEdit>(w, "Edit3")->setText(QStringLiteral("王"));
        button(w, "BitBtn22")->click();
        // "王" matches 102 and 103, but 103 is deregistered.
        QCOMPARE(w->cdsClient()->RecordCount(), 1); // the deregistered one is not listed
        // BitBtn2 reloads the full list without the name filter.
        button(w, "BitBtn2")->click();
        QCOMPARE(w->cdsClient()->RecordCount(), 2);
    }

    void cardButtonOpensTheDialogThroughItsHook()
    {
        TfrmClient *w = openClients();
        QVERIFY(w);
        button(w, "BitBtn4")->click();
        // With no hook set, the card button only shows the not-available box.
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("没有该功能,请于供应商联系!")});

        QVERIFY(
            testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name) values (101, 2, '101', '甲')")));
        // The window clears SelectedClientId before calling the hook, so the hook sees an empty
        // id.
        appState().SelectedClientId = QStringLiteral("101"); // an earlier choice is not taken for the dialog's
        QString idWhenOpened = QStringLiteral("unset");
        TfrmClient::SetCardDialogOpener([&idWhenOpened] {
            idWhenOpened = appState().SelectedClientId;
            QVERIFY(testsql::exec(
                QStringLiteral("insert into baseinfo (id, flag, code, name) values (102, 2, '102', '乙')")));
            appState().SelectedClientId = QStringLiteral("102");
        });
        button(w, "BitBtn4")->click();
        QCOMPARE(idWhenOpened, QString());
        // After the hook, the list is reloaded and positioned on the id the hook left in
        // SelectedClientId.
        QCOMPARE(w->cdsClient()->RecordCount(), 2);
        QCOMPARE(field(w, "id"), QStringLiteral("102"));
    }

    void photoButtonTakesTheCapturedFile()
    {
        TfrmClient *w = openClients();
        QVERIFY(w);
        addTenant(w, kIdNumber);
        // The hook stands in for the photo window; its CapturedPhotoPath is copied into the tp
        // field.
        TfrmClient::SetPhotoOpener([] { appState().CapturedPhotoPath = QStringLiteral("image/1.jpg"); });
        QVERIFY(control<QWidget>(w, "SpeedButton1")->isEnabled());
        w->SpeedButton1Click();
        QCOMPARE(field(w, "tp"), QStringLiteral("image/1.jpg"));
        // A hook that sets nothing must leave tp as it was.
        TfrmClient::SetPhotoOpener([] {}); // nothing saved in the photo window
        w->SpeedButton1Click();
        QCOMPARE(field(w, "tp"), QStringLiteral("image/1.jpg"));
    }

    void overviewShowsTheFirstTenancyAndItsOwnBills()
    {
        // Rooms are flag 4 rows; client_into links rooms to tenants, and a row with istrue 0 must
        // be ignored.
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, name, yskye) values (201, 4, 'A#101', null, 12.5), "
                           "(202, 4, 'B#201', null, 0)")));
        QVERIFY(
            testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand2) values "
                                         "(301, 2, '301', 'O''Neil', '110105491231001'), (302, 2, '302', '乙', '')")));
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into client_into (id, fw_id, fw_code, kh_id, zkhname, istrue) values "
            "(1, 201, 'A#101', 301, 'O''Neil', 1), (2, 202, 'B#201', 302, '乙', 1), (3, 202, 'B#201', 301, '旧', 0)")));
        // Bills for room 201: only ids 1 and 4 are active and name O'Neil, the first room's
        // tenant.
        QVERIFY(testsql::exec(QStringLiteral("insert into cb (id, fw_id, lxr, thismonth, istrue) values "
                                             "(1, 201, 'O''Neil', 202602, 1), (2, 201, '前任', 202601, 1), "
                                             "(3, 201, 'O''Neil', 202512, 0), (4, 201, 'O''Neil', 202601, 1)")));
        appState().FunctionNo = 1;
        GetAllClass().FormBase().ShowForm<TfrmClient1>();
        auto *w = qobject_cast<TfrmClient1 *>(LastShownForm().data());
        QVERIFY(w);
        QCOMPARE(w->cdsBill->RecordCount(), 2);
        QCOMPARE(w->ADOQuery1->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("A#101"));
        QCOMPARE(w->ADOQuery2->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("O'Neil"));
        QCOMPARE(w->ADOQuery3->RecordCount(), 2);
        // 202601 comes first although id 1 (202602) was inserted first, so the bills are not
        // listed in insertion order.
        QCOMPARE(w->ADOQuery3->FieldByName(QStringLiteral("thismonth")).AsInteger(), 202601);
        QCOMPARE(messages().entries().size(), 0);

        // The lower-case "b#" matches "B#201", so the room filter also ignores case.
        w->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("b#"));
        w->findChild<QPushButton *>(QStringLiteral("BitBtn22"))->click();
        QCOMPARE(w->cdsBill->RecordCount(), 1);
        // Filtering does not refresh the tenant pane; only a tenancy cell click does.
        QCOMPARE(w->ADOQuery2->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("O'Neil")); // kept
        w->TenancyCellClick();
        QCOMPARE(w->ADOQuery2->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("乙"));
        // The cb table holds no bills for room 202, so the bill query comes back empty.
        QVERIFY(w->ADOQuery3->IsEmpty());
        delete w;
        // Destroying the overview window leaves FunctionNo as it was.
        QCOMPARE(appState().FunctionNo, 1);
    }
};

QTEST_MAIN(TenantsTest)
#include "test_tenants.moc"
