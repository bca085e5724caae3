#pragma once

#include "client/billing/UntCosms.h"
#include "client/core/SqlCatalogue.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {
class Dataset;
}

// The SMS payment notices without a window: the bill lists, the notice text, the settings of the SMS window and
// the sending run.
namespace notices {

// The unpaid bills of current tenancies (cdsBill).
SqlStatement UnpaidBillsSql();
// The ticked ones among them, to be sent.
SqlStatement TickedBillsSql();
// The notices sent (cdsStat).
SqlStatement HistorySql();
// Ticks ("选择群发") or unticks every unpaid bill of a current tenancy. Raises SqlError on failure.
void SetAllTicks(bool ticked);
// Empties the notice history. Raises SqlError on failure.
void ClearHistory();

// The per-machine settings file of the SMS window.
QString DxIniPath();
// The remembered account texts (not the password, which is never stored) and the gateway's address.
QString StoredText(const QString &key);
void StoreText(const QString &key, const QString &value);
inline const QString kCorpIdKey = QStringLiteral("edtCheck.Text");
inline const QString kAccountKey = QStringLiteral("Edit1.Text");
inline const QString kGatewayKey = QStringLiteral("GatewayAddress");

// The notice pieces of fields.ini (section Ffield, keys dx1 and dx2); empty when absent.
QString NoticePiece(const QString &key);

// One ticked bill as the run reads it, every text trimmed.
struct NoticeBill
{
    qint64 Id = 0;
    QString Month; // thismonth
    QString Office; // glc
    QString Room; // fw_code
    QString Tenant; // lxr
    QString Phone; // lxdh
    double AmountDue = 0; // ysje
};
QList<NoticeBill> ReadNoticeBills(platform::Dataset &bills);

// Room, tenant, "你好,", month, dx1, the amount, "元,", dx2, run together.
QString NoticeText(const NoticeBill &bill, const QString &dx1, const QString &dx2);

// Records an accepted notice: its dx row and one more on the bill's notice count, both or neither. Raises SqlError.
void RecordAcceptedNotice(const NoticeBill &bill, const QString &sender, const QDate &day);

// The account a run sends with.
struct Account
{
    QString CorpId;
    QString LoginName;
    QString Password;
};

// One sending run over the ticked bills: one notice at a time, without blocking; cancel stops before the next.
class NoticeRun : public QObject
{
    Q_OBJECT

public:
    NoticeRun(sms::Gateway &gateway, const Account &account, const QList<NoticeBill> &bills, QObject *parent = nullptr);

    void start();
    void cancel();
    bool running() const { return m_running; }
    int total() const { return int(m_bills.size()); }
    int accepted() const { return m_accepted; }

Q_SIGNALS:
    // Bills done so far.
    void progressed(int done);
    // A line for the result memo: a bill not sent, not accepted or not recorded.
    void noted(const QString &line);
    void finished(bool cancelled);

private:
    void sendNext();
    void received(const NoticeBill &bill, const sms::MtResult &result);
    void end(bool cancelled);

    QPointer<sms::Gateway> m_gateway;
    Account m_account;
    QList<NoticeBill> m_bills;
    QString m_dx1;
    QString m_dx2;
    int m_next = 0;
    int m_accepted = 0;
    bool m_running = false;
};

} // namespace notices
