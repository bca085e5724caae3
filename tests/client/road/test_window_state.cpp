#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "RefusedWrites.h"
#include "SqlTestHelpers.h"

#include "client/AllWindows.h"
#include "client/billing/uSf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/EditMode.h"
#include "client/core/FunctionWindows.h"
#include "client/core/uMain.h"
#include "client/core/uPreView.h"
#include "lib/FormBase.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>

// Windows that keep their own state: driven by keys and clicks through the main window's actions, then the database
// read back.

using namespace desk;

namespace {

using testsql::exec;
using testsql::scalar;
using State = platform::Dataset::State;

// A monthly tenant in A#101 (id 101) since 15 January 2010 with an unpaid February bill; a second let room A#102
// (id 102) with its own unpaid February bill; a vacant room A#103.
bool seed()
{
    return exec("insert into baseinfo (id, flag, code, expand4) values (90, 16, 'A', 'A')")
        && exec("insert into baseinfo (id, flag, code, expand7, expand10, expand5, expand13, expand14, field1, z1, z2, "
                "z3, z4, zjyxq, expand30) values (101, 4, 'A#101', 'A', 1, 1500, 30, 20, 10, 5, 3.5, 1.2, 0, "
                "'2010-03-15', '一处'), (102, 4, 'A#102', 'A', 1, 900, 0, 0, 0, 1, 1, 1, 1, '2010-03-15', '一处'), "
                "(103, 4, 'A#103', 'A', 0, 800, 0, 0, 0, 1, 1, 1, 1, '', '一处')")
        && exec("insert into baseinfo (id, flag, name, expand4, istrue) values (301, 2, '张三', '13800000000', 1), "
                "(302, 2, '李四', '13900000000', 1)")
        && exec("insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, jfdate, startdate, jznum, ls, df, "
                "cs_cb_date, istrue) values (401, 101, 'A#101', 301, '张三', '月交租', 15, '2010-01-15', 2, 50, 1000, "
                "'2010-01-15', 1), (402, 102, 'A#102', 302, '李四', '月交租', 15, '2010-01-15', 1, 0, 0, "
                "'2010-01-15', 1)")
        && exec("insert into cb (id, fw_id, fw_code, lxr, thismonth, cb_year, cb_month, jzlx, ls, df, upls, upydl, "
                "lsyl, ydl, fwzj, zj, ysje, ssje, istrue, isover, iscb, cbdatetime, jfdate1, oprman_cb) values "
                "(501, 101, 'A#101', '张三', 201002, '2010', '02', '月交租', 100, 2000, 88, 1850, 12, 150, 1500, 1400, "
                "1400, 1400, 1, 0, 1, '2010-02-15', '15', '操作员'), "
                "(502, 102, 'A#102', '李四', 201002, '2010', '02', '月交租', 0, 0, 0, 0, 0, 0, 900, 900, 950, 900, 1, "
                "0, 1, '2010-02-15', '15', '操作员')")
        && exec("insert into maxvalue (tablename, id) values ('cb', 600)");
}

} // namespace

class WindowStateTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;

    RecordingMessages &messages() { return m_fx->env().messages(); }
    QPointer<QWidget> runAction(const char *action) { return m_desk->runAction(action); }
    // Chooses a room in the room picker that the last "选" opened.
    static void pickRoom(const QString &code)
    {
        QPointer<QWidget> picker = opened("frmSel_fw");
        QVERIFY(picker);
        clickRow(picker, "cxGrid2", "code", code);
        press(picker, "btnOk");
    }

    // As the program runs them: the window the action opens runs its own modal loop (the steps run inside it, then
    // it is closed), and every box runs an event loop while it is open.
    void insideModalWindow(const char *action, const std::function<void(QWidget *)> &steps)
    {
        messages().setRunsEventLoop(true);
        SetShowFormBlocking(true);
        bool ran = false;
        QTimer::singleShot(0, [&ran, &steps] {
            QPointer<QWidget> window = QApplication::activeModalWidget();
            if (!window)
                return;
            ran = true;
            steps(window);
            if (window)
                window->close();
        });
        m_desk->runAction(action);
        SetShowFormBlocking(false);
        messages().setRunsEventLoop(false);
        QVERIFY2(ran, action);
    }

    static void expectBrowsing(QWidget *window)
    {
        QVERIFY(!InEditMode(window, true));
        QVERIFY(control<QPushButton>(window, "btnAdd")->isEnabled());
        QVERIFY(!control<QPushButton>(window, "btnSave")->isEnabled());
        QVERIFY(!control<QPushButton>(window, "btnCancel")->isEnabled());
    }

private Q_SLOTS:
    void init()
    {
        // an office's folder, with its print templates
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        seatOperator();
        QVERIFY(seed());
        m_fx->env().clock().setNow(QDateTime(QDate(2010, 4, 2), QTime(9, 0)));
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    void cleanup()
    {
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    // Room window, the tenant window over it, the tenant types over that, both closed: the room window still
    // switches its own controls, and a new room cannot be posted by moving to another row.
    void nestedWindowsLeaveTheRoomWindowItsOwnControls()
    {
        appState().FunctionNo = 0;
        QPointer<QWidget> rooms = runAction("act_client_fw");
        QVERIFY(rooms);
        QCOMPARE(appState().FunctionNo, 14);
        QPointer<QWidget> tenants = runAction("act_client_lr");
        QVERIFY(tenants);
        QCOMPARE(appState().FunctionNo, 13);
        press(tenants, "BitBtn3"); // 企业类型
        QPointer<QWidget> tenantTypes = LastShownForm();
        QVERIFY(tenantTypes && tenantTypes != tenants);
        QCOMPARE(appState().FunctionNo, 11);
        shut(tenantTypes);
        QCOMPARE(appState().FunctionNo, 13);
        shut(tenants);
        QCOMPARE(appState().FunctionNo, 14);

        press(rooms, "btnAdd"); // 新增房间
        QVERIFY(control<QGroupBox>(rooms, "GroupBox1")->isEnabled());
        QVERIFY(control<QPushButton>(rooms, "btnSave")->isEnabled());
        QVERIFY(control<QPushButton>(rooms, "btnCancel")->isEnabled());
        QVERIFY(!control<QPushButton>(rooms, "btnAdd")->isEnabled());
        // the list is off while the new room is typed: no click can post it half made
        auto *grid = control<platform::DataGrid>(rooms, "cxGrid2");
        QVERIFY(grid && !grid->isEnabled());
        press(rooms, "btnCancel");
        press(rooms, "btnAdd");
        shut(rooms);
        QCOMPARE(appState().FunctionNo, 0);
        QCOMPARE(scalar("select count(*) from baseinfo where flag = 4").toInt(), 3);
        QCOMPARE(scalar("select count(*) from baseinfo where flag = 4 and coalesce(code, '') = ''").toInt(), 0);
    }

    // 2 April: the March reading of A#101, the room chosen with "选", the month typed back to March.
    void aReadingOfLastMonthForARoomChosenWithTheButton()
    {
        QPointer<QWidget> reading = runAction("act_sf_cb");
        QVERIFY(reading);
        press(reading, "btnAdd"); // 单个抄表
        QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 4);
        press(reading, "btnSel"); // 选
        pickRoom(QStringLiteral("A#101"));
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(control<QLineEdit>(reading, "DBEdtRoom")->text(), QStringLiteral("A#101"));
        typeSpin(reading, "seMonth", 3);
        QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 3);
        QCOMPARE(control<QSpinBox>(reading, "seYear")->value(), 2010);
        // the previous readings are those of February's bill
        QCOMPARE(control<QLineEdit>(reading, "edtUpls")->text(), QStringLiteral("100"));
        type(reading, "edtLs", QStringLiteral("112"));
        type(reading, "edtDf", QStringLiteral("2150"));
        press(reading, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(testsql::row(QStringLiteral("select cb_year, cb_month, lsyl, ydl from cb "
                                             "where fw_id = 101 and thismonth = 201003"),
                     QStringLiteral(" ")),
            QStringLiteral("2010 03 12 150"));
        QCOMPARE(scalar("select count(*) from cb where thismonth = 201004").toInt(), 0);
        // browsing again: the entry buttons are back, the input group is off
        QVERIFY(control<QPushButton>(reading, "btnAdd")->isEnabled());
        QVERIFY(!control<QGroupBox>(reading, "GroupBox1")->isEnabled());
    }

    // A bill of a month before October ("02") is edited and saved again.
    void aBillOfFebruarySavesAfterEdit()
    {
        QPointer<QWidget> reading = runAction("act_sf_cb");
        QVERIFY(reading);
        clickRow(reading, "cxGrid1", "fw_code", QStringLiteral("A#101"));
        press(reading, "btnEdit");
        QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 2);
        type(reading, "edtDf", QStringLiteral("2010"));
        press(reading, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(testsql::row(QStringLiteral("select df, ydl, cb_month from cb where id = 501"), QStringLiteral(" ")),
            QStringLiteral("2010 160 02"));
    }

    // "编辑", then "收费": the payment re-reads the list onto the other bill; "保存" is then off and that bill stays
    // as it was.
    void aPaymentEndsTheEditItsBillWasIn()
    {
        QPointer<QWidget> payments = runAction("act_sf");
        QVERIFY(payments);
        clickRow(payments, "cxGrid3", "fw_code", QStringLiteral("A#101"));
        press(payments, "btnEdit");
        QVERIFY(control<QPushButton>(payments, "btnSave")->isEnabled());
        press(payments, "btnPay"); // 收费
        QVERIFY(m_desk->payment().isVisible());
        press(&m_desk->payment(), "btnOk");
        QTRY_VERIFY(!control<QPushButton>(payments, "btnSave")->isEnabled());
        QVERIFY(control<QPushButton>(payments, "btnEdit")->isEnabled());
        QCOMPARE(scalar("select isover from cb where id = 501").toInt(), 1);
        QCOMPARE(DM().cdsCb->FieldByName(QStringLiteral("id")).AsInteger(), 502);
        QVERIFY(!control<QPushButton>(payments, "btnSave")->isEnabled());
        QCOMPARE(testsql::row(QStringLiteral("select ssje, isover, coalesce(clientflag, '') from cb where id = 502"),
                     QStringLiteral(" ")),
            QStringLiteral("900 0 "));
    }

    // A new room type whose save is posted but refused at the commit: the error box is shown, nothing is stored,
    // and the window is back to browsing, not left in edit mode with no row to save.
    void aSaveRefusedAtTheCommitEndsInBrowsing()
    {
        QVERIFY(testsql::refuseCommits(QStringLiteral("refuse_type"), QStringLiteral("baseinfo")));
        insideModalWindow("act_base_hx", [this](QWidget *window) {
            QWidget *box = groupBox(window, s("房屋类型输入框"));
            QVERIFY(box);
            press(window, "btnAdd");
            type(box, "code", s("跃层公寓"));
            press(window, "btnSave");
            QCOMPARE(messages().texts().size(), 1);
            expectBrowsing(window);
        });
        QVERIFY(testsql::allowCommits(QStringLiteral("refuse_type"), QStringLiteral("baseinfo")));
        QCOMPARE(scalar("select count(*) from baseinfo where code = ?", {s("跃层公寓")}).toInt(), 0);
    }

    // An instalment saved with its charge sheet shown in the (modal) preview: the window ends browsing.
    void aSupplementaryPaymentWithItsPreviewEndsInBrowsing()
    {
        QVERIFY(exec("update client_into set hj = 500, yskye = 100 where id = 401"));
        QVERIFY(exec("update baseinfo set yskye = 100 where id = 101"));
        bool previewShown = false;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, this, [this, &previewShown] {
            if (m_desk->preview().isVisible()) {
                previewShown = true;
                m_desk->preview().close();
            }
        });
        insideModalWindow("act_rzyskjs", [&closer](QWidget *window) {
            press(window, "btnAdd");
            type(window, "expand12", QStringLiteral("40"));
            closer.start();
            press(window, "btnSave");
            closer.stop();
            expectBrowsing(window);
        });
        QCOMPARE(messages().texts("box"), QStringList());
        QVERIFY(previewShown);
        QCOMPARE(messages().texts("ask"), QStringList {s("此功能将关联很多数据的变化，是否确认输入正确？")});
        QCOMPARE(scalar("select yskye from baseinfo where id = 101").toString(), QStringLiteral("60"));
        QCOMPARE(scalar("select hj from client_into where id = 401").toString(), QStringLiteral("540"));
    }
};

QTEST_MAIN(WindowStateTest)
#include "test_window_state.moc"
