#include "client/billing/BillLookups.h"
#include "platform/base/Values.h"

#include "client/core/AppState.h"
#include "lib/AllClass.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

QDate dateOf(const QVariant &value)
{
    return QDate::fromString(value.toString().trimmed().section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
}

// A prepared statement kept for the connection's lifetime.
class Prepared
{
public:
    Prepared(const QSqlDatabase &db, const QString &sql)
        : m_query(db)
        , m_sql(sql)
    {
        m_query.setForwardOnly(true);
    }

    // Runs with the values; the query is on before its first row. Logs and raises when it fails.
    QSqlQuery &run(const QVariantList &values)
    {
        if (!m_prepared) {
            if (!m_query.prepare(m_sql))
                GetAllClass().FileBase().LogErrorAndRaise(m_sql);
            m_prepared = true;
        }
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

const char *const kRoomColumns = "id, code, dxze, expand30, expand6, zdb, expand10, expand5, expand13, expand14, "
                                 "field1, field2, field3, field4, field5, field6, expand11, expand12, z1, z2, z3, z4, "
                                 "zjyxq";

BillRoom roomOf(const QSqlQuery &q)
{
    BillRoom room;
    room.id = q.value(0).toLongLong();
    room.code = q.value(1).toString();
    room.dxze = q.value(2).toString();
    room.expand30 = q.value(3).toString();
    room.expand6 = q.value(4).toString();
    room.zdb = q.value(5).toString();
    room.occupied = q.value(6).toInt() != 0;
    room.rent = q.value(7).toDouble();
    room.fee0 = q.value(8).toDouble();
    room.fee01 = q.value(9).toDouble();
    for (int i = 0; i < 6; ++i)
        room.field[std::size_t(i)] = q.value(10 + i).toDouble();
    room.coldByHeadcount = q.value(16).toInt() != 0;
    room.coldPerPerson = q.value(17).toDouble();
    for (int i = 0; i < 4; ++i)
        room.prices[std::size_t(i)] = platform::NumberFromValue(q.value(18 + i));
    room.zjyxq = dateOf(q.value(22));
    return room;
}

PreviousBill billOf(const QSqlQuery &q)
{
    PreviousBill bill;
    for (int i = 0; i < 4; ++i) {
        bill.readings[std::size_t(i)] = q.value(i).toDouble();
        bill.usages[std::size_t(i)] = q.value(4 + i).toDouble();
    }
    bill.cbdatetime = dateOf(q.value(8));
    return bill;
}

} // namespace

struct DbBillLookups::Queries
{
    explicit Queries(const QSqlDatabase &db)
        : tenancy(db,
            QStringLiteral("select id, kh_id, jzlx, jfdate, startdate, jznum, isdsf, isswf, isrs, isls, isdf, ismq, "
                           "rs, ls, df, mq, cs_cb_date from client_into where istrue = 1 and fw_id = ? "
                           "order by id desc limit 1"))
        , room(db, QStringLiteral("select %1 from baseinfo where flag = 4 and id = ?").arg(QLatin1String(kRoomColumns)))
        , roomByCode(db,
              QStringLiteral("select %1 from baseinfo where flag = 4 and expand10 = 1 and code = ? order by id limit 1")
                  .arg(QLatin1String(kRoomColumns)))
        , tenant(db,
              QStringLiteral("select name, expand4, expand2 from baseinfo where flag = 2 and istrue = 1 and id = ?"))
        , billOfMonth(db,
              QStringLiteral("select rs, ls, df, mq, rsyl, lsyl, ydl, mqyl, cbdatetime from cb where istrue = 1 and "
                             "fw_id = ? and thismonth = ? order by id desc limit 1"))
        , billBefore(db,
              QStringLiteral("select rs, ls, df, mq, rsyl, lsyl, ydl, mqyl, cbdatetime from cb where istrue = 1 and "
                             "fw_id = ? and thismonth < ? order by thismonth desc, id desc limit 1"))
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
    if (!q.next())
        return std::nullopt;
    BillTenancy t;
    t.id = q.value(0).toLongLong();
    t.kh_id = q.value(1).toLongLong();
    t.jzlx = q.value(2).toString();
    t.jfdate = q.value(3).isNull() ? QString() : QString::number(q.value(3).toLongLong());
    t.startdate = dateOf(q.value(4));
    t.jznum = q.value(5).toInt();
    t.isdsf = q.value(6).toInt() != 0;
    t.isswf = q.value(7).toInt() != 0;
    for (int i = 0; i < 4; ++i) {
        t.notCharged[std::size_t(i)] = q.value(8 + i).toInt() != 0;
        t.initialReadings[std::size_t(i)] = q.value(12 + i).toDouble();
    }
    t.cs_cb_date = dateOf(q.value(16));
    q.finish();
    return t;
}

std::optional<BillRoom> DbBillLookups::Room(qint64 roomId)
{
    QSqlQuery &q = m_q->room.run({roomId});
    if (!q.next())
        return std::nullopt;
    BillRoom room = roomOf(q);
    q.finish();
    return room;
}

std::optional<BillRoom> DbBillLookups::OccupiedRoomByCode(const QString &code)
{
    QSqlQuery &q = m_q->roomByCode.run({code});
    if (!q.next())
        return std::nullopt;
    BillRoom room = roomOf(q);
    q.finish();
    return room;
}

TenantContact DbBillLookups::Tenant(qint64 tenantId)
{
    QSqlQuery &q = m_q->tenant.run({tenantId});
    TenantContact contact;
    if (q.next())
        contact = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    q.finish();
    return contact;
}

std::optional<PreviousBill> DbBillLookups::BillOfMonth(qint64 roomId, int month)
{
    QSqlQuery &q = m_q->billOfMonth.run({roomId, month});
    if (!q.next())
        return std::nullopt;
    PreviousBill bill = billOf(q);
    q.finish();
    return bill;
}

std::optional<PreviousBill> DbBillLookups::BillBefore(qint64 roomId, int month)
{
    QSqlQuery &q = m_q->billBefore.run({roomId, month});
    if (!q.next())
        return std::nullopt;
    PreviousBill bill = billOf(q);
    q.finish();
    return bill;
}
