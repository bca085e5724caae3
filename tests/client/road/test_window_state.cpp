#include "ClientFixture.h"
#include "SqlTestHelpers.h"

#include "client/AllWindows.h"
#include "client/billing/uSf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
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
#include <QtTest>

// Windows that keep their own state: driven by keys and clicks through the main window's actions, then the database
// read back.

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

template <class Control> Control *control(QWidget *window, const char *name)
{
    return window ? window->findChild<Control *>(QString::fromLatin1(name)) : nullptr;
}

// A click as the operator's: only on a button that can be seen and pressed.
bool clickButton(QWidget *window, const char *name)
{
    auto *b = control<QPushButton>(window, name);
    if (!b || !b->isVisible() || !b->isEnabled())
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// Replaces an edit's text by typing, then moves on with Tab.
void typeInto(QWidget *window, const char *name, const QString &text)
{
    auto *e = control<QLineEdit>(window, name);
    QVERIFY2(e && e->isVisible() && e->isEnabled() && !e->isReadOnly(), name);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

void typeIntoSpin(QWidget *window, const char *name, const QString &text)
{
    auto *spin = control<QSpinBox>(window, name);
    QVERIFY2(spin && spin->isVisible() && spin->isEnabled(), name);
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Tab);
}

// Clicks the list's row whose column holds the text.
bool clickRow(platform::DataGrid *grid, const QString &column, const QString &text)
{
    if (!grid || !grid->dataset())
        return false;
    platform::Dataset &rows = *grid->dataset();
    for (int r = 0; r < rows.RecordCount(); ++r) {
        if (rows.Value(r, rows.FieldIndex(column)).toString() != text)
            continue;
        QTableView *view = grid->view();
        const QRect cell = view->visualRect(view->model()->index(r, 0));
        if (!cell.isValid())
            return false;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        return rows.Row() == r;
    }
    return false;
}

} // namespace

class WindowStateTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TFrmPreView> m_preview;
    std::unique_ptr<TfrmSf_sub> m_payment;

    RecordingMessages &messages() { return m_fx->env().messages(); }

    template <class Window = QWidget> QPointer<Window> runAction(const char *action)
    {
        QAction *a = m_main->FindAction(QString::fromLatin1(action));
        if (!a || !a->isEnabled())
            return {};
        const QPointer<QWidget> before = LastShownForm();
        a->trigger();
        if (LastShownForm() == before)
            return {};
        return qobject_cast<Window *>(LastShownForm().data());
    }
    static void closeAndWait(QPointer<QWidget> window)
    {
        if (!window)
            return;
        window->close();
        QTRY_VERIFY(window.isNull());
    }
    // A picked row of the room picker that the last "选" opened.
    static bool pickRoom(const QString &code)
    {
        QPointer<QWidget> picker = LastShownForm();
        if (!picker || picker->objectName() != QStringLiteral("frmSel_fw"))
            return false;
        if (!clickRow(control<platform::DataGrid>(picker, "cxGrid2"), QStringLiteral("code"), code))
            return false;
        return clickButton(picker, "btnOk");
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        appState().OperatorName = QStringLiteral("操作员");
        appState().MeterNames
            = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电表"), QStringLiteral("燃气")};
        QVERIFY(seed());
        m_fx->env().clock().setNow(QDateTime(QDate(2010, 4, 2), QTime(9, 0)));
        ClearFunctionWindows();
        m_main = std::make_unique<TfrmMain>();
        m_fx->dm().SetMainWindow(m_main.get());
        SetShowFormMainWindow(m_main.get());
        SetShowFormBlocking(false);
        RegisterAllWindows();
        m_main->RefreshActionStates();
        m_preview = std::make_unique<TFrmPreView>();
        m_payment = std::make_unique<TfrmSf_sub>();
    }
    void cleanup()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) && w != m_preview.get() && w != m_payment.get())
                windows << w;
        qDeleteAll(windows);
        m_payment.reset();
        m_preview.reset();
        SetShowFormBlocking(true);
        SetShowFormMainWindow(nullptr);
        ClearFunctionWindows();
        m_fx->dm().SetMainWindow(nullptr);
        m_main.reset();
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
        QVERIFY(clickButton(tenants, "BitBtn3")); // 企业类型
        QPointer<QWidget> tenantTypes = LastShownForm();
        QVERIFY(tenantTypes && tenantTypes != tenants);
        QCOMPARE(appState().FunctionNo, 11);
        closeAndWait(tenantTypes);
        QCOMPARE(appState().FunctionNo, 13);
        closeAndWait(tenants);
        QCOMPARE(appState().FunctionNo, 14);

        QVERIFY(clickButton(rooms, "btnAdd")); // 新增房间
        QVERIFY(control<QGroupBox>(rooms, "GroupBox1")->isEnabled());
        QVERIFY(control<QPushButton>(rooms, "btnSave")->isEnabled());
        QVERIFY(control<QPushButton>(rooms, "btnCancel")->isEnabled());
        QVERIFY(!control<QPushButton>(rooms, "btnAdd")->isEnabled());
        // the list is off while the new room is typed: no click can post it half made
        auto *grid = control<platform::DataGrid>(rooms, "cxGrid2");
        QVERIFY(grid && !grid->isEnabled());
        QVERIFY(clickButton(rooms, "btnCancel"));
        QVERIFY(clickButton(rooms, "btnAdd"));
        closeAndWait(rooms);
        QCOMPARE(appState().FunctionNo, 0);
        QCOMPARE(scalar("select count(*) from baseinfo where flag = 4").toInt(), 3);
        QCOMPARE(scalar("select count(*) from baseinfo where flag = 4 and coalesce(code, '') = ''").toInt(), 0);
    }

    // 2 April: the March reading of A#101, the room chosen with "选", the month typed back to March.
    void aReadingOfLastMonthForARoomChosenWithTheButton()
    {
        QPointer<QWidget> reading = runAction("act_sf_cb");
        QVERIFY(reading);
        QVERIFY(clickButton(reading, "btnAdd")); // 单个抄表
        QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 4);
        QVERIFY(clickButton(reading, "btnSel")); // 选
        QVERIFY(pickRoom(QStringLiteral("A#101")));
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(control<QLineEdit>(reading, "DBEdtRoom")->text(), QStringLiteral("A#101"));
        typeIntoSpin(reading, "seMonth", QStringLiteral("3"));
        QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 3);
        QCOMPARE(control<QSpinBox>(reading, "seYear")->value(), 2010);
        // the previous readings are those of February's bill
        QCOMPARE(control<QLineEdit>(reading, "edtUpls")->text(), QStringLiteral("100"));
        typeInto(reading, "edtLs", QStringLiteral("112"));
        typeInto(reading, "edtDf", QStringLiteral("2150"));
        QVERIFY(clickButton(reading, "btnSave"));
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(scalar("select cb_year || '-' || cb_month || ' ' || lsyl || ' ' || ydl from cb "
                        "where fw_id = 101 and thismonth = 201003")
                     .toString(),
            QStringLiteral("2010-03 12.0 150.0"));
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
        QVERIFY(clickRow(control<platform::DataGrid>(reading, "cxGrid1"), QStringLiteral("fw_code"),
            QStringLiteral("A#101")));
        QVERIFY(clickButton(reading, "btnEdit"));
        QCOMPARE(control<QSpinBox>(reading, "seMonth")->value(), 2);
        typeInto(reading, "edtDf", QStringLiteral("2010"));
        QVERIFY(clickButton(reading, "btnSave"));
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(scalar("select df || ' ' || ydl || ' ' || cb_month from cb where id = 501").toString(),
            QStringLiteral("2010.0 160.0 02"));
    }

    // "编辑", then "收费": the payment re-reads the list onto the other bill; "保存" is then off and that bill stays
    // as it was.
    void aPaymentEndsTheEditItsBillWasIn()
    {
        QPointer<QWidget> payments = runAction("act_sf");
        QVERIFY(payments);
        QVERIFY(clickRow(control<platform::DataGrid>(payments, "cxGrid3"), QStringLiteral("fw_code"),
            QStringLiteral("A#101")));
        QVERIFY(clickButton(payments, "btnEdit"));
        QVERIFY(control<QPushButton>(payments, "btnSave")->isEnabled());
        QVERIFY(clickButton(payments, "btnPay")); // 收费
        QVERIFY(m_payment->isVisible());
        QVERIFY(clickButton(m_payment.get(), "btnOk"));
        QTRY_VERIFY(!control<QPushButton>(payments, "btnSave")->isEnabled());
        QVERIFY(control<QPushButton>(payments, "btnEdit")->isEnabled());
        QCOMPARE(scalar("select isover from cb where id = 501").toInt(), 1);
        QCOMPARE(DM().cdsCb->FieldByName(QStringLiteral("id")).AsInteger(), 502);
        QVERIFY(!clickButton(payments, "btnSave"));
        QCOMPARE(scalar("select ssje || ' ' || isover || ' ' || coalesce(clientflag, '') from cb where id = 502")
                     .toString(),
            QStringLiteral("900.0 0 "));
    }
};

QTEST_MAIN(WindowStateTest)
#include "test_window_state.moc"
