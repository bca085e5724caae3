/*
 * Reads ahead, in IN lists of at most kChunk values, the rooms, tenancies, tenants and bills a
 * batch needs, then answers the BillLookups questions from those maps. ReadByRoomCodes or
 * ReadByRoomIds fill the rooms and hand their ids to readAhead. readAhead fills the tenancies, the
 * bills within the month window and the newest bill before that window, and then the tenants. The
 * overrides answer from the maps and ask m_fallback about anything left out. A room read ahead but
 * with no row found answers none rather than asking the database again. The window is fixed when
 * the object is constructed.
 */
#include "client/billing/BatchBillLookups.h"

#include "client/billing/BillLookupRows.h"
#include "client/core/RecordHelpers.h"
#include "lib/AllClass.h"
#include "platform/data/BatchInsert.h"
#include "platform/data/Dialect.h"

#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace {

// Values in one IN list.
constexpr int kChunk = 500;

// Wraps each value in a QVariant, ready to bind to the placeholders.
template <typename T>
QVariantList variants(const QList<T> &values)
{
    QVariantList out;
    out.reserve(values.size());
    for (const T &v : values)
        out << QVariant::fromValue(v);
    return out;
}

// Shifts a yyyymm month through a count of months. 202403 with -12 gives index 24278, that is 2023
// years and 2 months, hence 202303. 202401 with -1 gives 202312.
int shiftMonth(int yyyymm, int months)
{
    const int index = (yyyymm / 100) * 12 + yyyymm % 100 - 1 + months;
    return (index / 12) * 100 + index % 12 + 1;
}

} // namespace

BatchBillLookups::BatchBillLookups(const QSqlDatabase &db, const QList<int> &months)
    : m_db(db)
    , m_fallback(db)
    , m_months(months)
{
    // With no months, both bounds stay 0, so BillOfMonth and BillBefore send every question to the
    // fallback.
    if (!months.isEmpty()) {
        // a year back covers every payment cycle's previous bill
        m_firstMonth = shiftMonth(*std::min_element(months.begin(), months.end()), -12);
        m_lastMonth = *std::max_element(months.begin(), months.end());
    }
}

BatchBillLookups::~BatchBillLookups() = default;

QString BatchBillLookups::CodeKey(const QString &code)
{
    // folds at least every pair either engine holds equal (SQLite's ASCII letters, a server's lower case)
    return code.toCaseFolded();
}

void BatchBillLookups::ReadByRoomCodes(const QStringList &codes)
{
    const platform::data::Engine engine = platform::data::engineOf(m_db);
    QList<qint64> ids;
    // Each chunk's codes are bound twice: once for the rooms, and again, followed by the months,
    // for the bills query.
    for (const QStringList &chunk : platform::data::chunksOf(codes, kChunk)) {
        const QString in = platform::data::placeholders(int(chunk.size()));
        QSqlQuery rooms = RunQueryOrRaise(m_db,
            QStringLiteral("select %1 from baseinfo where flag = 4 and expand10 = 1 and code in (%2) order by id")
                    .arg(QLatin1String(kBillRoomColumns), in)
                + platform::data::lockRowsSql(engine),
            variants(chunk));
        while (rooms.next()) {
            const BillRoom room = BillRoomOf(rooms);
            const QString key = CodeKey(room.code);
            // Rows come ordered by id, so the lowest-id room of each key stays in m_roomsByCode.
            // Every room still enters m_rooms and the read-ahead.
            if (!m_roomsByCode.contains(key))
                m_roomsByCode.insert(key, room);
            m_rooms.insert(room.id, room);
            ids << room.id;
        }
        // read after the rooms are locked: no other workstation adds a bill of theirs meanwhile
        if (m_months.isEmpty())
            continue;
        QSqlQuery read = RunQueryOrRaise(m_db,
            QStringLiteral("select b.code, c.thismonth from baseinfo b join cb c on c.fw_id = b.id "
                           "where b.flag = 4 and b.code in (%1) and c.istrue = 1 and c.thismonth in (%2)")
                .arg(in, platform::data::placeholders(int(m_months.size()))),
            variants(chunk) + variants(m_months));
        // This query does not test expand10, so a code counts as billed whichever of its rooms
        // holds the bill.
        while (read.next())
            m_billsOfMonth.insert({CodeKey(read.value(0).toString()), read.value(1).toInt()});
    }
    readAhead(ids);
}

void BatchBillLookups::ReadByRoomIds(const QList<qint64> &ids)
{
    for (const QList<qint64> &chunk : platform::data::chunksOf(ids, kChunk)) {
        QSqlQuery rooms = RunQueryOrRaise(m_db,
            QStringLiteral("select %1 from baseinfo where flag = 4 and id in (%2)")
                .arg(QLatin1String(kBillRoomColumns), platform::data::placeholders(int(chunk.size()))),
            variants(chunk));
        while (rooms.next()) {
            const BillRoom room = BillRoomOf(rooms);
            m_rooms.insert(room.id, room);
        }
    }
    // An id with no room row gets no m_rooms entry, so Room asks the fallback about it; its
    // tenancies and bills are still read ahead.
    readAhead(ids);
}

void BatchBillLookups::readAhead(const QList<qint64> &roomIds)
{
    QList<qint64> tenantIds;
    for (const QList<qint64> &chunk : platform::data::chunksOf(roomIds, kChunk)) {
        const QString in = platform::data::placeholders(int(chunk.size()));
        const QVariantList ids = variants(chunk);
        for (const qint64 id : chunk) {
            // Every room of the chunk gets an entry before the queries run. A room without rows
            // then answers none from the maps instead of costing one query per question.
            m_tenancies[id].reset(); // none until read
            m_bills[id].clear();
            m_billBeforeWindow[id].reset();
        }

        // the current tenancy of each room: the newest
        QSqlQuery tenancies = RunQueryOrRaise(m_db,
            QStringLiteral("select fw_id, %1 from client_into where istrue = 1 and fw_id in (%2) order by id")
                .arg(QLatin1String(kBillTenancyColumns), in),
            ids);
        // Rows come ordered by id and insert replaces, so the highest-id tenancy is the one kept.
        while (tenancies.next()) {
            const BillTenancy tenancy = BillTenancyOf(tenancies, 1);
            m_tenancies.insert(tenancies.value(0).toLongLong(), tenancy);
            tenantIds << tenancy.kh_id;
        }

        if (m_months.isEmpty())
            continue;
        QSqlQuery bills = RunQueryOrRaise(m_db,
            QStringLiteral("select fw_id, thismonth, id, %1 from cb where istrue = 1 and thismonth >= ? and "
                           "thismonth <= ? and fw_id in (%2)")
                .arg(QLatin1String(kPreviousBillColumns), in),
            QVariantList {m_firstMonth, m_lastMonth} + ids);
        // Keys are (month, id), so several bills of one month stay apart, with the highest id
        // last.
        while (bills.next())
            m_bills[bills.value(0).toLongLong()].insert_or_assign(
                {bills.value(1).toInt(), bills.value(2).toLongLong()}, PreviousBillOf(bills, 3));

        // the newest bill before the window, for a room not read within it
        QSqlQuery older = RunQueryOrRaise(m_db,
            QStringLiteral("select fw_id, thismonth, id, %1 from cb c where istrue = 1 and fw_id in (%2) "
                           "and thismonth = (select d.thismonth from cb d where d.fw_id = c.fw_id and "
                           "d.istrue = 1 and d.thismonth < ? order by d.thismonth desc limit 1)")
                .arg(QLatin1String(kPreviousBillColumns), in),
            ids + QVariantList {m_firstMonth});
        // The subquery picks each room's latest month below m_firstMonth. Several bills of that
        // month can come back; the one with the highest id is kept.
        while (older.next()) {
            const qint64 room = older.value(0).toLongLong();
            const KnownBill bill {older.value(2).toLongLong(), PreviousBillOf(older, 3)};
            std::optional<KnownBill> &known = m_billBeforeWindow[room];
            if (!known || bill.id > known->id)
                known = bill;
        }
    }

    std::sort(tenantIds.begin(), tenantIds.end());
    // A tenant shared by several rooms is read only once.
    tenantIds.erase(std::unique(tenantIds.begin(), tenantIds.end()), tenantIds.end());
    for (const QList<qint64> &chunk : platform::data::chunksOf(tenantIds, kChunk)) {
        // An empty contact goes in first, so a tenant without a current row answers empty rather
        // than falling back.
        for (const qint64 id : chunk)
            m_tenants.insert(id, {});
        QSqlQuery tenants = RunQueryOrRaise(m_db,
            QStringLiteral("select id, %1 from baseinfo where flag = 2 and istrue = 1 and id in (%2)")
                .arg(QLatin1String(kTenantContactColumns), platform::data::placeholders(int(chunk.size()))),
            variants(chunk));
        while (tenants.next())
            m_tenants.insert(tenants.value(0).toLongLong(), TenantContactOf(tenants, 1));
    }
}

std::optional<BillRoom> BatchBillLookups::OccupiedRoomByCode(const QString &code) const
{
    const auto found = m_roomsByCode.constFind(CodeKey(code));
    if (found == m_roomsByCode.constEnd())
        return std::nullopt;
    return *found;
}

bool BatchBillLookups::HasBillOfMonth(const QString &code, int month) const
{
    return m_billsOfMonth.contains({CodeKey(code), month});
}

BillSettings BatchBillLookups::Settings()
{
    return m_fallback.Settings();
}

std::optional<BillTenancy> BatchBillLookups::Tenancy(qint64 roomId)
{
    const auto found = m_tenancies.constFind(roomId);
    // A stored empty optional is itself the answer (no tenancy); only rooms never read ahead go to
    // the fallback.
    return found != m_tenancies.constEnd() ? *found : m_fallback.Tenancy(roomId);
}

std::optional<BillRoom> BatchBillLookups::Room(qint64 roomId)
{
    const auto found = m_rooms.constFind(roomId);
    return found != m_rooms.constEnd() ? std::optional<BillRoom>(*found) : m_fallback.Room(roomId);
}

TenantContact BatchBillLookups::Tenant(qint64 tenantId)
{
    const auto found = m_tenants.constFind(tenantId);
    return found != m_tenants.constEnd() ? *found : m_fallback.Tenant(tenantId);
}

std::optional<PreviousBill> BatchBillLookups::BillOfMonth(qint64 roomId, int month)
{
    const auto bills = m_bills.constFind(roomId);
    // Rooms never read ahead, and months outside the window, are asked of the database.
    if (bills == m_bills.constEnd() || !inWindow(month))
        return m_fallback.BillOfMonth(roomId, month);
    // the newest of the month: the last at or below (month, highest id)
    auto it = bills->upper_bound({month, std::numeric_limits<qint64>::max()});
    if (it == bills->begin() || (--it)->first.first != month)
        return std::nullopt;
    return it->second;
}

std::optional<PreviousBill> BatchBillLookups::BillBefore(qint64 roomId, int month)
{
    const auto bills = m_bills.constFind(roomId);
    // Only months after m_firstMonth, up to one month past m_lastMonth, are answered here; for
    // those, every bill below the month within the window was read. With window 202303..202403,
    // 202404 is answered here and 202405 goes to the database.
    if (bills == m_bills.constEnd() || month <= m_firstMonth || month > shiftMonth(m_lastMonth, 1))
        return m_fallback.BillBefore(roomId, month);
    // the newest below the month within the window, else the newest before the window
    auto it = bills->lower_bound({month, std::numeric_limits<qint64>::min()});
    if (it != bills->begin())
        return std::prev(it)->second;
    // value gives an empty optional for a room without an entry, which reads as none.
    const std::optional<KnownBill> &older = m_billBeforeWindow.value(roomId);
    return older ? std::optional<PreviousBill>(older->values) : std::nullopt;
}
