/*
 * Supplies the SQL and ini helpers for the SMS notice dialog and runs the sending itself.
 * NoticeRun sends one bill at a time without blocking: start reads the text pieces and schedules
 * sendNext. sendNext skips bills without a phone, sends one message and returns. received notes
 * the outcome, records an accepted notice, and schedules the next call. end clears m_running and
 * emits finished, so results arriving after cancel are ignored.
 */
#include "client/billing/uDxData.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "lib/Money.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"
#include "platform/ini/IniFile.h"

#include <QTimer>

namespace notices {

namespace {

// TickedBillsSql and SetAllTicks repeat the isover=0 and istrue=1 condition, so the ticked set
// never holds a bill that the grid does not list.
const QString kUnpaid = QStringLiteral("select * from cb where isover=0 and istrue=1");
const QString kSection = QStringLiteral("TfrmDx");

} // namespace

SqlStatement UnpaidBillsSql()
{
    return {kUnpaid, {}};
}

SqlStatement TickedBillsSql()
{
    return {QStringLiteral("select * from cb where isqdtf=1 and isover=0 and istrue=1"), {}};
}

SqlStatement HistorySql()
{
    return {QStringLiteral("select * from dx"), {}};
}

// Only unpaid rows change; ticks on other rows keep their values.
void SetAllTicks(bool ticked)
{
    ExecSqlOrRaise(QStringLiteral("update cb set isqdtf=? where isover=0 and istrue=1"), {ticked ? 1 : 0});
}

void ClearHistory()
{
    ExecSqlOrRaise(QStringLiteral("delete from dx"));
}

QString DxIniPath()
{
    return platform::paths::machineFolder() + QStringLiteral("Pradel_mf_dx.ini");
}

QString StoredText(const QString &key)
{
    return platform::ini::readString(DxIniPath(), kSection, key);
}

void StoreText(const QString &key, const QString &value)
{
    platform::ini::writeString(DxIniPath(), kSection, key, value);
}

// The text pieces come from fields.ini under the application path, section Ffield, not from the
// per-machine notice ini.
QString NoticePiece(const QString &key)
{
    return platform::ini::readString(appState().AppPath + QStringLiteral("fields.ini"), QStringLiteral("Ffield"), key);
}

// Walks from the first row to Eof and leaves the cursor at the end; every text is trimmed.
QList<NoticeBill> ReadNoticeBills(platform::Dataset &bills)
{
    QList<NoticeBill> out;
    bills.First();
    while (!bills.Eof()) {
        NoticeBill b;
        b.Id = bills.FieldByName(QStringLiteral("id")).AsLargeInt();
        b.Month = bills.FieldByName(QStringLiteral("thismonth")).AsString().trimmed();
        b.Office = bills.FieldByName(QStringLiteral("glc")).AsString().trimmed();
        b.Room = bills.FieldByName(QStringLiteral("fw_code")).AsString().trimmed();
        b.Tenant = bills.FieldByName(QStringLiteral("lxr")).AsString().trimmed();
        b.Phone = bills.FieldByName(QStringLiteral("lxdh")).AsString().trimmed();
        b.AmountDue = bills.FieldByName(QStringLiteral("ysje")).AsFloat();
        out << b;
        bills.Next();
    }
    return out;
}

// Pieces are joined with no separator between room and tenant. For room 101, tenant T and month
// 202405 the text is 101T你好,202405, then dx1, the amount as money::FloatToText writes it, 元, and
// dx2.
QString NoticeText(const NoticeBill &bill, const QString &dx1, const QString &dx2)
{
    return bill.Room + bill.Tenant + QStringLiteral("你好,") + bill.Month + dx1 + money::FloatToText(bill.AmountDue)
        + QStringLiteral("元,") + dx2;
}

// The history row and the raised notice count share one transaction, and commit is reached only if
// both statements succeed. An empty month is stored as NULL, and a non-numeric one as 0 through
// toLongLong. coalesce makes a NULL count become 1.
void RecordAcceptedNotice(const NoticeBill &bill, const QString &sender, const QDate &day)
{
    platform::Transaction tx(DM().cdsPublic->Database());
    ExecSqlOrRaise(QStringLiteral("insert into dx(thismonth,glc,fw_code,lxr,lxdh,ysje,fbr,fbrq) "
                                  "values(?,?,?,?,?,?,?,?)"),
        {bill.Month.isEmpty() ? QVariant() : QVariant(bill.Month.toLongLong()), bill.Office, bill.Room, bill.Tenant,
            bill.Phone, bill.AmountDue, sender, day.toString(Qt::ISODate)});
    ExecSqlOrRaise(QStringLiteral("update cb set otherfy_dq=coalesce(otherfy_dq,0)+1 where id=?"), {bill.Id});
    tx.commit();
}

NoticeRun::NoticeRun(sms::Gateway &gateway, const Account &account, const QList<NoticeBill> &bills, QObject *parent)
    : QObject(parent)
    , m_gateway(&gateway)
    , m_account(account)
    , m_bills(bills)
{ }

// The pieces are read once per run. singleShot(0) defers the first send, so start returns before
// any signal is emitted.
void NoticeRun::start()
{
    m_dx1 = NoticePiece(QStringLiteral("dx1"));
    m_dx2 = NoticePiece(QStringLiteral("dx2"));
    m_next = 0;
    m_accepted = 0;
    m_running = true;
    QTimer::singleShot(0, this, [this] { sendNext(); });
}

// Does nothing once the run has ended, so finished is never emitted twice.
void NoticeRun::cancel()
{
    if (!m_running)
        return;
    if (m_gateway)
        m_gateway->abort();
    end(true);
}

// Only bills without a phone are passed over in this loop; a bill that is sent returns here, and
// received continues the run. Past the last bill, or with an empty list, the run ends with
// finished(false).
void NoticeRun::sendNext()
{
    if (!m_running)
        return;
    while (m_next < m_bills.size()) {
        const NoticeBill bill = m_bills.at(m_next);
        if (bill.Phone.isEmpty()) {
            Q_EMIT noted(QStringLiteral("房号：") + bill.Room + QStringLiteral("联系电话为空，不发送"));
            ++m_next;
            Q_EMIT progressed(m_next);
            continue;
        }
        if (!m_gateway) {
            end(true);
            return;
        }
        sms::MtMessage message;
        message.CorpId = m_account.CorpId;
        message.LoginName = m_account.LoginName;
        message.Password = m_account.Password;
        message.MsgFormat = QStringLiteral("2");
        message.Mobs = bill.Phone;
        message.Msg = NoticeText(bill, m_dx1, m_dx2);
        m_gateway->SendMt(message, [this, bill](const sms::MtResult &result) { received(bill, result); });
        return;
    }
    end(false);
}

void NoticeRun::received(const NoticeBill &bill, const sms::MtResult &result)
{
    if (!m_running)
        return;
    if (!result.Accepted) {
        // a gateway's refusal is its own business; a failed exchange tells the operator why
        Q_EMIT noted(QStringLiteral("房号：") + bill.Room + QStringLiteral("发送失败！")
            + (result.Answered ? QString() : result.Reply));
    } else {
        // Counted as accepted even when saving the record fails below; that failure is noted, and
        // the run goes on.
        ++m_accepted;
        try {
            RecordAcceptedNotice(bill, appState().OperatorName, platform::clock().today());
        } catch (const platform::AppError &error) {
            Q_EMIT noted(QStringLiteral("房号：") + bill.Room + QStringLiteral("短信已发送，发送记录保存失败：")
                + error.message());
        }
    }
    ++m_next;
    Q_EMIT progressed(m_next);
    // Deferred rather than called directly, so the gateway's callback returns before the next send
    // begins.
    QTimer::singleShot(0, this, [this] { sendNext(); });
}

void NoticeRun::end(bool cancelled)
{
    // Cleared before emitting, so the finished handler sees the run as stopped.
    m_running = false;
    Q_EMIT finished(cancelled);
}

} // namespace notices
