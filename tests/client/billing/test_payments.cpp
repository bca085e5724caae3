#include "ClientFixture.h"
#include "RefusedWrites.h"
#include "SqlTestHelpers.h"
#include "TestServer.h"
#include "Workstations.h"

#include "client/billing/PaymentData.h"
#include "client/billing/ReadingStore.h"
#include "client/billing/uSf.h"
#include "client/billing/uSf1.h"
#include "client/billing/uSf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

using State = platform::Dataset::State;

// A room with its current tenancy (paid until 2026-03-01, balance 0) and its March bill, read on 2026-03-01:
// rent 1500 and 294.5 of other fees, paid until 2026-04-01 once paid, the tenancy's type changed to 双月交租.
const char *const fixture[] = {
    "insert into baseinfo (id, flag, code, dxze, expand10, yskye, zjyxq) values "
    "(21, 4, 'JQ#101', 'N-101', 1, 0, '2026-03-01')",
    "insert into baseinfo (id, flag, code, dxze, expand10, yskye, zjyxq) values "
    "(22, 4, 'JQ#102', 'N-102', 1, 7, '2026-02-01')",
    "insert into client_into (id, fw_id, fw_code, jzlx, zjyxq_zx, istrue) values "
    "(30, 21, 'JQ#101', '月交租', '2026-03-01', 1)",
    "insert into client_into (id, fw_id, fw_code, jzlx, zjyxq_zx, istrue) values "
    "(31, 22, 'JQ#102', '按天交租', '2026-02-01', 1)",
    "insert into cb (id, fw_id, fw_code, fwcode, lxr, thismonth, jzlx, cbdatetime, zjyxq, fwzj, rsfy, lsfy, ydfy, "
    "mqfy, dsf, swf, field1, zj, ysje, ssje, istrue, isover, iscb) values (40, 21, 'JQ#101', 'N-101', '李明', 202603, "
    "'双月交租', '2026-03-01', '2026-04-01', 1500, 60, 45, 180, 9.5, 0, 0, 0, 1794.5, 1794.5, 1794.5, 1, 0, 1)",
    "insert into cb (id, fw_id, fw_code, fwcode, lxr, thismonth, jzlx, cbdatetime, fwzj, ydfy, ysje, ssje, istrue, "
    "isover, iscb) values (41, 22, 'JQ#102', 'N-102', '王芳', 202603, '按天交租', '2026-03-10', 300, 20, 320, 320, 1, "
    "0, 1)",
};

QVariant value(const char *table, int id, const char *column, const QString &connection = {})
{
    return testsql::scalar(
        QStringLiteral("select %1 from %2 where id = ?").arg(QLatin1String(column), QLatin1String(table)), {id},
        connection);
}

QString lostMessage()
{
    return QStringLiteral("与数据库服务器的连接已断开，请检查网络后重试。");
}

// Another workstation collecting bill 40 in full: the bill opened for payment, then the payment recorded.
workstations::Job payJob()
{
    return {[](const QStringList &args) {
                appState().OperatorName = args.value(0);
                platform::Dataset &bills = *DM().cdsCb;
                OpenUnpaidBills(bills);
                if (!bills.Locate(QStringLiteral("id"), 40))
                    throw platform::AppError(QStringLiteral("bill 40 is not listed"));
                bills.Edit();
                bills.FieldByName(QStringLiteral("ssje")).SetValue(1794.5);
            },
        [] {
            try {
                payments::RecordPayment(*DM().cdsCb, appState().OperatorName, 0);
                return true;
            } catch (const platform::AppError &e) {
                platform::messages().messageBox(e.message());
                return false;
            }
        }};
}

} // namespace

class PaymentsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<TfrmSf_sub> m_dialog;
    std::unique_ptr<TfrmSf> m_window;

    platform::Dataset &cb() { return *DM().cdsCb; }
    QStringList messages() { return m_fx->env().messages().texts(); }
    void click(QWidget *window, const char *name)
    {
        auto *b = window->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        b->click();
    }
    template <class T> T *control(QWidget *window, const char *name)
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    // The payment dialog opened on a bill of the list.
    void openPayment(int billId)
    {
        QVERIFY(cb().Locate(QStringLiteral("id"), billId));
        click(m_window.get(), "btnPay");
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(cb().state(), State::Edit);
    }
    void typeReceived(double amount)
    {
        QVERIFY(control<platform::BoundNumberEdit>(m_dialog.get(), "edtssje")->setFieldValue(amount));
        m_dialog->edtSsjeExit();
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        appState().OperatorName = QStringLiteral("张会计");
        for (const char *sql : fixture)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        SetShowFormBlocking(false);
        m_dialog = std::make_unique<TfrmSf_sub>();
        QCOMPARE(FrmSf_sub(), m_dialog.get());
        m_window = std::make_unique<TfrmSf>();
        m_window->show();
        QCOMPARE(cb().RecordCount(), 2);
    }
    void cleanup()
    {
        m_window.reset();
        m_dialog.reset();
        SetShowFormBlocking(true);
        m_fx.reset();
    }

    void lateFeeOfOneBillAndOfAll()
    {
        appState().RentLateRate = QStringLiteral("0.001");
        appState().RentGraceDays = QStringLiteral("4");
        appState().OtherLateRate = QStringLiteral("0.01");
        appState().OtherGraceDays = QStringLiteral("20");
        // 14 days after the reading: rent 10 x 1500 x 0.001 = 15; other fees still in their free days
        QVERIFY(cb().Locate(QStringLiteral("id"), 40));
        m_window->CalcLateFee();
        QCOMPARE(messages(), QStringList {QStringLiteral("计算滞纳金处理完毕！")});
        QCOMPARE(cb().state(), State::Browse);
        QCOMPARE(value("cb", 40, "znj").toDouble(), 15.0);
        QCOMPARE(value("cb", 40, "qfday").toInt(), 10);
        QCOMPARE(value("cb", 40, "ysje").toDouble(), 1809.5);
        QCOMPARE(value("cb", 40, "ssje").toDouble(), 1809.5);
        QCOMPARE(value("cb", 40, "zj").toDouble(), 1794.5); // the stored total is not used nor changed

        // every listed bill once; the list stays, on its last row; bill 41 is inside the rent's free days
        m_fx->env().messages().clear();
        m_window->CalcLateFeesAll();
        QCOMPARE(messages(), QStringList {QStringLiteral("批量计算滞纳金处理完毕！")});
        QCOMPARE(cb().RecordCount(), 2);
        QCOMPARE(cb().Row(), 1);
        QCOMPARE(value("cb", 40, "ysje").toDouble(), 1809.5);
        QCOMPARE(value("cb", 41, "qfday").toInt(), 1);
        QCOMPARE(value("cb", 41, "znj").toDouble(), 0.3);
        QCOMPARE(value("cb", 41, "ysje").toDouble(), 320.3);
    }

    // Two workstations take the payment of the same bill at the same moment: one records it, the other is told it
    // is paid; the bill is paid once, by the first.
    void twoWorkstationsPayingTheSameBill()
    {
        const QList<workstations::Outcome> outcomes = workstations::race(
            m_fx->dataFolder(), QStringLiteral("pay"), {{QStringLiteral("甲")}, {QStringLiteral("乙")}});
        QCOMPARE(outcomes.size(), 2);
        for (const workstations::Outcome &o : outcomes)
            QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(int(outcomes[0].succeeded) + int(outcomes[1].succeeded), 1);
        const workstations::Outcome &refused = outcomes[0].succeeded ? outcomes[1] : outcomes[0];
        QCOMPARE(refused.messages, QStringList {QStringLiteral("该账单已经收费,不能重复收费,请核对!")});
        QCOMPARE(value("cb", 40, "isover").toInt(), 1);
        QCOMPARE(value("cb", 40, "oprman_sf").toString(),
            outcomes[0].succeeded ? QStringLiteral("甲") : QStringLiteral("乙"));
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from cb")).toInt(), 2);
        QCOMPARE(value("cb", 41, "isover").toInt(), 0);
        QCOMPARE(value("client_into", 30, "zjyxq_zx").toString(), QStringLiteral("2026-04-01"));
        QCOMPARE(value("baseinfo", 21, "zjyxq").toString(), QStringLiteral("2026-04-01"));
    }

    // A bill paid on another workstation since the list was opened is not paid again.
    void aBillPaidElsewhereIsRefused()
    {
        openPayment(40);
        QVERIFY(testsql::exec(QStringLiteral("update cb set isover = 1, oprman_sf = '乙' where id = 40")));
        typeReceived(1000);
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages(), QStringList {QStringLiteral("收费没有完成,数据没有保存!\n该账单已经收费,不能重复收费,请核对!")});
        QCOMPARE(value("cb", 40, "oprman_sf").toString(), QStringLiteral("乙"));
        QCOMPARE(value("cb", 40, "ssje").toDouble(), 1794.5);
        QCOMPARE(value("baseinfo", 21, "zjyxq").toString(), QStringLiteral("2026-03-01"));
    }

    void badLateFeeSettingsPostNothing()
    {
        appState().RentLateRate = QStringLiteral("0.001");
        appState().RentGraceDays = QStringLiteral("3天");
        click(m_window.get(), "btnLateFee");
        click(m_window.get(), "btnLateFeeAll");
        QCOMPARE(messages().size(), 2);
        QVERIFY2(messages().first().contains(QStringLiteral("房租免滞纳金天数")), qPrintable(messages().first()));
        QCOMPARE(cb().state(), State::Browse);
        QCOMPARE(value("cb", 40, "znj").toDouble(), 0.0);
        QCOMPARE(value("cb", 40, "ysje").toDouble(), 1794.5);
    }

    void editedLateFeeMovesTheAmounts()
    {
        QVERIFY(testsql::exec(QStringLiteral("update cb set znj = 20, ysje = 1814.5, ssje = 1814.5 where id = 40")));
        m_window->btnAllClick();
        QVERIFY(cb().Locate(QStringLiteral("id"), 40));
        click(m_window.get(), "btnEdit");
        auto *znj = control<platform::BoundNumberEdit>(m_window.get(), "edtznj");
        QVERIFY(znj->setFieldValue(30));
        m_window->edtZnjExit();
        QCOMPARE(cb().FieldByName(QStringLiteral("ysje")).AsFloat(), 1824.5);
        QCOMPARE(cb().FieldByName(QStringLiteral("ssje")).AsFloat(), 1824.5);
        m_window->edtZnjExit(); // the same late fee again changes nothing
        QCOMPARE(cb().FieldByName(QStringLiteral("ysje")).AsFloat(), 1824.5);

        click(m_window.get(), "btnSave");
        QCOMPARE(cb().state(), State::Browse);
        QCOMPARE(value("cb", 40, "ysje").toDouble(), 1824.5);
        QCOMPARE(value("client_into", 30, "jzlx").toString(), QStringLiteral("双月交租"));
    }

    void paymentMovesBillRoomAndTenancyTogether()
    {
        openPayment(40);
        QCOMPARE(m_dialog->AmountToCollect(), 1794.5);
        QCOMPARE(cb().FieldByName(QStringLiteral("cldate")).AsDate(), QDate(2026, 3, 15));
        typeReceived(1700.4);
        QCOMPARE(cb().FieldByName(QStringLiteral("yskye")).AsFloat(), 94.1);
        click(m_dialog.get(), "btnOk");

        QCOMPARE(messages(), QStringList());
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(value("cb", 40, "isover").toInt(), 1);
        QCOMPARE(value("cb", 40, "ssje").toDouble(), 1700.4);
        QCOMPARE(value("cb", 40, "yskye").toDouble(), 94.1);
        QCOMPARE(value("cb", 40, "oprman_sf").toString(), QStringLiteral("张会计"));
        QCOMPARE(value("cb", 40, "cldate").toString(), QStringLiteral("2026-03-15"));
        QCOMPARE(value("baseinfo", 21, "yskye").toDouble(), 94.1);
        QCOMPARE(value("baseinfo", 21, "zjyxq").toString(), QStringLiteral("2026-04-01"));
        QCOMPARE(value("client_into", 30, "jzlx").toString(), QStringLiteral("双月交租"));
        QCOMPARE(value("client_into", 30, "zjyxq_zx").toString(), QStringLiteral("2026-04-01"));
        QCOMPARE(cb().RecordCount(), 1); // the paid bill left the list
    }

    void lateFeeStaysOnThePaidBillBesideTheAmountThatHoldsIt()
    {
        // a computed late fee of 12, typed over with 20 before the payment
        QVERIFY(testsql::exec(
            QStringLiteral("update cb set znj = 12, qfday = 6, ysje = 1806.5, ssje = 1806.5 where id = 40")));
        m_window->btnAllClick();
        QVERIFY(cb().Locate(QStringLiteral("id"), 40));
        click(m_window.get(), "btnEdit");
        QVERIFY(control<platform::BoundNumberEdit>(m_window.get(), "edtznj")->setFieldValue(20));
        m_window->edtZnjExit();
        click(m_window.get(), "btnSave");
        openPayment(40);
        typeReceived(1900); // paid more: a negative balance
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages(), QStringList());
        // the fees 1794.5 and the late fee 20 make the amount due
        QCOMPARE(value("cb", 40, "znj").toDouble(), 20.0);
        QCOMPARE(value("cb", 40, "qfday").toInt(), 0);
        QCOMPARE(value("cb", 40, "ysje").toDouble(), 1814.5);
        QCOMPARE(value("baseinfo", 21, "yskye").toDouble(), -85.5);

        // a correction of the paid bill keeps the late fee and the amount due it is part of
        m_window.reset();
        GetAllClass().FormBase().ShowForm<TfrmSf1>();
        auto *corrections = qobject_cast<TfrmSf1 *>(LastShownForm().data());
        QVERIFY(corrections);
        QVERIFY(corrections->bills()->Locate(QStringLiteral("id"), 40));
        click(corrections, "btnEdit");
        QCOMPARE(control<platform::BoundNumberEdit>(corrections, "edtznj")->text(), QStringLiteral("20"));
        QVERIFY(control<platform::BoundNumberEdit>(corrections, "edtssje")->setFieldValue(1814.5));
        click(corrections, "btnSave");
        QCOMPARE(messages(), QStringList());
        QCOMPARE(value("cb", 40, "znj").toDouble(), 20.0);
        QCOMPARE(value("cb", 40, "ysje").toDouble(), 1814.5);
        QCOMPARE(value("cb", 40, "ssje").toDouble(), 1814.5);
        delete corrections;
    }

    void aFailingPaymentChangesNothing()
    {
        // the bill's own update, the last statement of the payment, is refused
        QVERIFY(testsql::refuseWrites(QStringLiteral("refuse_payment"), QStringLiteral("cb"), QStringLiteral("update"),
            QStringLiteral("new.isover = 1")));
        openPayment(40);
        typeReceived(1000);
        click(m_dialog.get(), "btnOk");
        // the sentence alone: the statement and the driver's reason are for the error log
        QCOMPARE(messages(), QStringList {QStringLiteral("收费没有完成,数据没有保存!")});
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(cb().state(), State::Edit);
        QCOMPARE(cb().FieldByName(QStringLiteral("isover")).AsInteger(), 0);
        QCOMPARE(cb().FieldByName(QStringLiteral("ssje")).AsFloat(), 1000.0); // what was typed stays
        QCOMPARE(value("cb", 40, "isover").toInt(), 0);
        QCOMPARE(testsql::exact(value("baseinfo", 21, "yskye").toDouble()), testsql::exact(0));
        QCOMPARE(value("baseinfo", 21, "zjyxq").toString(), QStringLiteral("2026-03-01"));
        QCOMPARE(value("client_into", 30, "jzlx").toString(), QStringLiteral("月交租"));
        QCOMPARE(value("client_into", 30, "zjyxq_zx").toString(), QStringLiteral("2026-03-01"));

        // once the fault is gone the same payment goes through
        QVERIFY(testsql::allowWrites(QStringLiteral("refuse_payment"), QStringLiteral("cb")));
        m_fx->env().messages().clear();
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages(), QStringList());
        QCOMPARE(value("cb", 40, "isover").toInt(), 1);
        QCOMPARE(value("baseinfo", 21, "yskye").toDouble(), 794.5);
    }

    // The server goes (restarted, network dropped) while the payment is being saved: the operator is told so,
    // nothing of it stays, and the same payment goes through once the server is back, on a session with its work
    // tables and settings.
    void aConnectionLostWhileSavingAPaymentLosesNothing()
    {
        if (!testserver::wanted())
            QSKIP("the file has no connection to lose");
        const QString check = QStringLiteral("check");
        ClientFixture::openConnection(check);
        // the bill's own update, the last statement of the payment, ends the session
        QVERIFY(testsql::dropSessionOnWrite(
            QStringLiteral("drop_payment"), QStringLiteral("cb"), QStringLiteral("update"), QStringLiteral("new.isover = 1")));
        openPayment(40);
        typeReceived(1000);
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages(), QStringList {QStringLiteral("收费没有完成,数据没有保存!\n") + lostMessage()});
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(value("cb", 40, "isover", check).toInt(), 0);
        QCOMPARE(value("baseinfo", 21, "yskye", check).toDouble(), 0.0);
        QCOMPARE(value("baseinfo", 21, "zjyxq", check).toString(), QStringLiteral("2026-03-01"));
        QCOMPARE(value("client_into", 30, "zjyxq_zx", check).toString(), QStringLiteral("2026-03-01"));

        QVERIFY(testsql::allowWrites(QStringLiteral("drop_payment"), QStringLiteral("cb"), check));
        m_fx->env().messages().clear();
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages(), QStringList());
        QCOMPARE(value("cb", 40, "isover", check).toInt(), 1);
        QCOMPARE(value("cb", 40, "ssje", check).toDouble(), 1000.0);
        QCOMPARE(value("baseinfo", 21, "yskye", check).toDouble(), 794.5);
        QCOMPARE(testsql::row(QStringLiteral("select count(*), current_setting('lock_timeout'), "
                                             "current_setting('idle_in_transaction_session_timeout') from dzday"),
                     QStringLiteral(" ")),
            QStringLiteral("0 30s 5min"));
        platform::data::closeDatabase(check);
    }

    // The server ends the session between two actions: the next one says so and changes nothing, the one after
    // works.
    void aConnectionLostBetweenActionsIsToldThenReopened()
    {
        if (!testserver::wanted())
            QSKIP("the file has no connection to lose");
        openPayment(40);
        typeReceived(1794.5);
        QVERIFY(testsql::endDefaultSession());
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages(), QStringList {QStringLiteral("收费没有完成,数据没有保存!\n") + lostMessage()});
        m_fx->env().messages().clear();
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages(), QStringList());
        QCOMPARE(value("cb", 40, "isover").toInt(), 1);
        QCOMPARE(testsql::exact(value("baseinfo", 21, "yskye").toDouble()), testsql::exact(0));
    }

    // Another workstation holds the bill (stopped in the middle of its own save): the payment waits no longer than
    // the server's lock wait, then says the data is busy and records nothing; once the other is done it goes through.
    void aPaymentWaitingOnAnotherWorkstationEndsBusy()
    {
        if (!testserver::wanted())
            QSKIP("the file's busy wait is another test's");
        QCOMPARE(testsql::scalar(QStringLiteral("select current_setting('lock_timeout')")).toString(),
            QStringLiteral("30s"));
        // shortened here, as a file test shortens its busy wait
        QVERIFY(testsql::exec(QStringLiteral("set lock_timeout = '1s'")));
        const QString other = QStringLiteral("other workstation");
        ClientFixture::openConnection(other);
        QVERIFY(testsql::exec(QStringLiteral("begin"), {}, other));
        QVERIFY(testsql::scalar(QStringLiteral("select id from cb where id = 40 for update"), {}, other).toInt() == 40);
        openPayment(40);
        typeReceived(1000);
        QElapsedTimer waited;
        waited.start();
        click(m_dialog.get(), "btnOk");
        QVERIFY2(waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(messages().size(), 1);
        // the plain sentence alone: the statement, the lock's context and the SQLSTATE are in the error log
        QCOMPARE(messages().first(), QStringLiteral("收费没有完成,数据没有保存!\n") + platform::kDatabaseBusyText);
        QFile log(platform::dailyLogPath(platform::clock().today()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("55P03"));
        QVERIFY(testsql::exec(QStringLiteral("rollback"), {}, other));
        platform::data::closeDatabase(other);
        QCOMPARE(value("cb", 40, "isover").toInt(), 0);
        QCOMPARE(value("baseinfo", 21, "zjyxq").toString(), QStringLiteral("2026-03-01"));

        m_fx->env().messages().clear();
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages(), QStringList());
        QCOMPARE(value("cb", 40, "isover").toInt(), 1);
    }

    // The server ends the payment's transaction for crossing another workstation's (a deadlock): the whole payment
    // runs once more and lands once. Ended so again, it says the data is busy and saves nothing; the driver's text is
    // in the error log, never in front of the operator.
    void aPaymentEndedForCrossingAnotherRunsOnceMore_data()
    {
        QTest::addColumn<int>("crossings");
        QTest::newRow("once") << 1;
        QTest::newRow("twice") << 2;
    }
    void aPaymentEndedForCrossingAnotherRunsOnceMore()
    {
        if (!testserver::wanted())
            QSKIP("the file's write transactions never cross");
        QFETCH(int, crossings);
        QVERIFY(testsql::crossOnWrite(QStringLiteral("cross_payment"), QStringLiteral("cb"), QStringLiteral("update"),
            crossings, QStringLiteral("new.isover = 1")));
        openPayment(40);
        typeReceived(1700.4);
        click(m_dialog.get(), "btnOk");
        QFile log(platform::dailyLogPath(platform::clock().today()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("40P01"));
        if (crossings == 1) {
            QCOMPARE(messages(), QStringList());
            QVERIFY(!m_dialog->isVisible());
            QCOMPARE(testsql::row(QStringLiteral("select isover, ssje, yskye, oprman_sf from cb where id = 40"),
                         QStringLiteral(" ")),
                QStringLiteral("1 1700.4 94.1 张会计"));
            // moved once, not once per run
            QCOMPARE(testsql::exact(value("baseinfo", 21, "yskye").toDouble()), testsql::exact(94.1));
            QCOMPARE(value("baseinfo", 21, "zjyxq").toString(), QStringLiteral("2026-04-01"));
            QCOMPARE(value("client_into", 30, "jzlx").toString(), QStringLiteral("双月交租"));
        } else {
            QCOMPARE(messages(), QStringList {QStringLiteral("收费没有完成,数据没有保存!\n") + platform::kDatabaseBusyText});
            QVERIFY(m_dialog->isVisible());
            QCOMPARE(cb().state(), State::Edit);
            QCOMPARE(value("cb", 40, "isover").toInt(), 0);
            QCOMPARE(testsql::exact(value("baseinfo", 21, "yskye").toDouble()), testsql::exact(0));
            QCOMPARE(value("baseinfo", 21, "zjyxq").toString(), QStringLiteral("2026-03-01"));
            QCOMPARE(value("client_into", 30, "jzlx").toString(), QStringLiteral("月交租"));
        }
    }

    void aDailyPayerKeepsTheDates()
    {
        openPayment(41);
        click(m_dialog.get(), "btnOk"); // empty balance: computed from the amount to collect
        QCOMPARE(messages(), QStringList());
        QCOMPARE(value("cb", 41, "isover").toInt(), 1);
        QCOMPARE(value("cb", 41, "yskye").toDouble(), 0.0);
        QCOMPARE(value("baseinfo", 22, "zjyxq").toString(), QStringLiteral("2026-02-01"));
        // the room still owes its 7; the bill adds nothing
        QCOMPARE(testsql::exact(value("baseinfo", 22, "yskye").toDouble()), testsql::exact(7.0));
        QCOMPARE(value("client_into", 31, "zjyxq_zx").toString(), QStringLiteral("2026-02-01"));
    }

    void refusedValuesRecordNothing()
    {
        openPayment(40);
        control<platform::BoundNumberEdit>(m_dialog.get(), "edtyskye")->setText(QStringLiteral("0 where 1=1"));
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages(), QStringList {QStringLiteral("欠费余额：输入不正确,请输入数值型!")});
        QCOMPARE(value("cb", 40, "isover").toInt(), 0);
        QCOMPARE(testsql::exact(value("baseinfo", 21, "yskye").toDouble()), testsql::exact(0));

        // a payment type outside the six
        m_fx->env().messages().clear();
        control<platform::BoundNumberEdit>(m_dialog.get(), "edtyskye")->setText(QString());
        cb().FieldByName(QStringLiteral("jzlx")).SetValue(QStringLiteral("周交租"));
        click(m_dialog.get(), "btnOk");
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().first().startsWith(QStringLiteral("收费类型不正确")));
        QCOMPARE(value("cb", 40, "isover").toInt(), 0);
    }

    void backLeavesTheBillAsItWas()
    {
        openPayment(40);
        typeReceived(100);
        click(m_dialog.get(), "btnCancel");
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(cb().state(), State::Browse);
        QCOMPARE(cb().FieldByName(QStringLiteral("ssje")).AsFloat(), 1794.5);
        QVERIFY(cb().FieldByName(QStringLiteral("yskye")).IsNull());
        QVERIFY(cb().FieldByName(QStringLiteral("cldate")).IsNull());
        // moving on posts nothing of it, and the next payment collects the whole amount again
        cb().Next();
        QVERIFY(testsql::scalar(QStringLiteral("select cldate from cb where id = 40")).isNull());
        QCOMPARE(value("cb", 40, "ssje").toDouble(), 1794.5);
        openPayment(40);
        QCOMPARE(m_dialog->AmountToCollect(), 1794.5);
        m_dialog->reject();

        // a correction begun with "编辑" stays; only what the dialog changed goes back
        click(m_window.get(), "btnEdit");
        cb().FieldByName(QStringLiteral("dsf")).SetValue(25);
        click(m_window.get(), "btnPay");
        typeReceived(50);
        click(m_dialog.get(), "btnCancel");
        QCOMPARE(cb().state(), State::Edit);
        QCOMPARE(cb().FieldByName(QStringLiteral("dsf")).AsFloat(), 25.0);
        QCOMPARE(cb().FieldByName(QStringLiteral("ssje")).AsFloat(), 1794.5);
        QVERIFY(cb().FieldByName(QStringLiteral("yskye")).IsNull());
        QVERIFY(cb().FieldByName(QStringLiteral("cldate")).IsNull());
    }

    void filtersBindWhatIsTyped()
    {
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, name, expand19) values "
                                             "(50, 2, '李明', '6222 0000'), (51, 2, '王芳', null)")));
        control<QLineEdit>(m_window.get(), "Edit1")->setText(QStringLiteral("102"));
        click(m_window.get(), "btnQuery");
        QCOMPARE(cb().RecordCount(), 1);
        QCOMPARE(cb().FieldByName(QStringLiteral("id")).AsInteger(), 41);
        control<QLineEdit>(m_window.get(), "Edit1")->setText(QStringLiteral("' or 1=1 --"));
        click(m_window.get(), "btnQuery");
        QCOMPARE(cb().RecordCount(), 0);
        control<QLineEdit>(m_window.get(), "Edit1")->clear();
        click(m_window.get(), "btnBank");
        QCOMPARE(cb().RecordCount(), 1);
        QCOMPARE(cb().FieldByName(QStringLiteral("id")).AsInteger(), 40);
        click(m_window.get(), "btnNoBank");
        QCOMPARE(cb().RecordCount(), 1);
        QCOMPARE(cb().FieldByName(QStringLiteral("id")).AsInteger(), 41);
        QCOMPARE(messages(), QStringList());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (const auto code = workstations::runIfStarted(app.arguments(), {{QStringLiteral("pay"), payJob()}}))
        return *code;
    app.setAttribute(Qt::AA_Use96Dpi, true);
    PaymentsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_payments.moc"
