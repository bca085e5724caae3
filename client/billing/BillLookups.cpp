/*
 * Serves the bill engine's look-ups from one database connection, each through one of six
 * statements held in Queries. A statement is prepared on its first run, and later calls only bind
 * new values and execute it again. Each method runs its statement, reads at most its first row
 * through the readers of BillLookupRows, and calls finish once it has read a row. Settings come
 * from the process-wide AppState, not from the database.
 */
#include "client/billing/BillLookups.h"

#include "client/billing/BillLookupRows.h"

#include "client/core/AppState.h"
#include "lib/AllClass.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// A prepared statement kept for the connection's lifetime.
class Prepared
{
public:
    // The query is forward-only because each look-up reads its rows once, in order, and never goes
    // back.
    Prepared(const QSqlDatabase &db, const QString &sql)
        : m_query(db)
        , m_sql(sql)
    {
        m_query.setForwardOnly(true);
    }

    // Runs with the values; the query is on before its first row. Logs and raises when it fails.
    QSqlQuery &run(const QVariantList &values)
    {
        // Preparation waits for the first run and happens once; m_prepared is set only after a
        // prepare that did not fail.
        if (!m_prepared) {
            if (!m_query.prepare(m_sql))
                GetAllClass().FileBase().LogErrorAndRaise(m_sql);
            m_prepared = true;
        }
        // Values bind by position to the ? placeholders in order, so the caller passes them in the
        // statement's order: room id first, then month.
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            GetAllClass().FileBase().LogErrorAndRaise(m_sql);
        return m_query;
    }

private:
    QSqlQuery m_query;
    QString m_sql;
    bool m_prepared = false;
};

} // namespace

// The tenancy, tenant and bill statements take only rows with istrue = 1. Those that can match
// several rows sort and take one: the tenancy and the bill of a month by highest id, an occupied
// room by its code at the lowest id. For the bill before a month, the latest earlier month wins
// and then the highest id: asked for 202405, with bills of 202403 (ids 7 and 9) and 202404 (id 8),
// it returns id 8.
struct DbBillLookups::Queries
{
    explicit Queries(const QSqlDatabase &db)
        : tenancy(db,
            QStringLiteral("select %1 from client_into where istrue = 1 and fw_id = ? order by id desc limit 1")
                .arg(QLatin1String(kBillTenancyColumns)))
        , room(db, QStringLiteral("select %1 from baseinfo where flag = 4 and id = ?").arg(QLatin1String(kBillRoomColumns)))
        , roomByCode(db,
              QStringLiteral("select %1 from baseinfo where flag = 4 and expand10 = 1 and code = ? order by id limit 1")
                  .arg(QLatin1String(kBillRoomColumns)))
        , tenant(db,
              QStringLiteral("select %1 from baseinfo where flag = 2 and istrue = 1 and id = ?")
                  .arg(QLatin1String(kTenantContactColumns)))
        , billOfMonth(db,
              QStringLiteral("select %1 from cb where istrue = 1 and fw_id = ? and thismonth = ? order by id desc limit 1")
                  .arg(QLatin1String(kPreviousBillColumns)))
        , billBefore(db,
              QStringLiteral("select %1 from cb where istrue = 1 and fw_id = ? and thismonth < ? "
                             "order by thismonth desc, id desc limit 1")
                  .arg(QLatin1String(kPreviousBillColumns)))
    { }

    Prepared tenancy;
    Prepared room;
    Prepared roomByCode;
    Prepared tenant;
    Prepared billOfMonth;
    Prepared billBefore;
};

DbBillLookups::DbBillLookups(const QSqlDatabase &db)
    : m_q(std::make_unique<Queries>(db))
{ }

DbBillLookups::~DbBillLookups() = default;

BillSettings DbBillLookups::Settings()
{
    // The three settings are copied from AppState at each call, so a change to AppState shows in
    // the next call.
    const AppState &app = appState();
    BillSettings settings;
    settings.ReadEveryMonth = app.ReadEveryMonth;
    settings.RoundMoney = app.RoundMoney;
    settings.MeterNames = app.MeterNames;
    return settings;
}

std::optional<BillTenancy> DbBillLookups::Tenancy(qint64 roomId)
{
    QSqlQuery &q = m_q->tenancy.run({roomId});
    // No current tenancy for the room gives nullopt; on a hit only the first row is read before
    // finish.
    if (!q.next())
        return std::nullopt;
    BillTenancy t = BillTenancyOf(q);
    q.finish();
    return t;
}

std::optional<BillRoom> DbBillLookups::Room(qint64 roomId)
{
    QSqlQuery &q = m_q->room.run({roomId});
    if (!q.next())
        return std::nullopt;
    BillRoom room = BillRoomOf(q);
    q.finish();
    return room;
}

std::optional<BillRoom> DbBillLookups::OccupiedRoomByCode(const QString &code)
{
    QSqlQuery &q = m_q->roomByCode.run({code});
    if (!q.next())
        return std::nullopt;
    BillRoom room = BillRoomOf(q);
    q.finish();
    return room;
}

// Tenant never gives nullopt: a tenant that is missing or not current leaves every text of the
// contact empty, and finish runs on both paths.
TenantContact DbBillLookups::Tenant(qint64 tenantId)
{
    QSqlQuery &q = m_q->tenant.run({tenantId});
    TenantContact contact;
    if (q.next())
        contact = TenantContactOf(q);
    q.finish();
    return contact;
}

std::optional<PreviousBill> DbBillLookups::BillOfMonth(qint64 roomId, int month)
{
    QSqlQuery &q = m_q->billOfMonth.run({roomId, month});
    if (!q.next())
        return std::nullopt;
    PreviousBill bill = PreviousBillOf(q);
    q.finish();
    return bill;
}

std::optional<PreviousBill> DbBillLookups::BillBefore(qint64 roomId, int month)
{
    QSqlQuery &q = m_q->billBefore.run({roomId, month});
    if (!q.next())
        return std::nullopt;
    PreviousBill bill = PreviousBillOf(q);
    q.finish();
    return bill;
}
