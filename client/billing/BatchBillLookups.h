#pragma once

#include "client/billing/BillLookups.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>

#include <map>

// The look-ups of a batch of bills, read ahead for every room of the batch in a few statements of many rows each
// (a server answers each in one round trip): the rooms, their current tenancies and tenants, and their current
// bills from a year before the batch's first month on, with the newest bill before that year. Whatever lies outside
// what was read ahead is asked of the database one row at a time, as DbBillLookups asks it.
class BatchBillLookups : public BillLookups
{
public:
    // For bills of these reading months.
    BatchBillLookups(const QSqlDatabase &db, const QList<int> &months);
    ~BatchBillLookups() override;

    // Reads ahead for the occupied rooms of these codes (the first by id of each code), locked until the
    // transaction ends, and notes which codes' rooms already hold a current bill of one of the months. Codes
    // compare as the database compares them (without regard to case); no two codes may be the same under CodeKey.
    void ReadByRoomCodes(const QStringList &codes);
    // Reads ahead for the rooms of these ids.
    void ReadByRoomIds(const QList<qint64> &ids);

    // The occupied room of a code given to ReadByRoomCodes.
    std::optional<BillRoom> OccupiedRoomByCode(const QString &code) const;
    // A room of the code (occupied or not) holds a current bill of the month (one of the months given).
    bool HasBillOfMonth(const QString &code, int month) const;

    // Two codes that may be the same room number to the database have the same key.
    static QString CodeKey(const QString &code);

    BillSettings Settings() override;
    std::optional<BillTenancy> Tenancy(qint64 roomId) override;
    std::optional<BillRoom> Room(qint64 roomId) override;
    TenantContact Tenant(qint64 tenantId) override;
    std::optional<PreviousBill> BillOfMonth(qint64 roomId, int month) override;
    std::optional<PreviousBill> BillBefore(qint64 roomId, int month) override;

private:
    struct KnownBill
    {
        qint64 id = 0;
        PreviousBill values;
    };
    // the bills of a room by (month, id), newest last
    using RoomBills = std::map<std::pair<int, qint64>, PreviousBill>;

    void readAhead(const QList<qint64> &roomIds);
    bool inWindow(int month) const { return month >= m_firstMonth && month <= m_lastMonth; }

    QSqlDatabase m_db;
    DbBillLookups m_fallback;
    int m_firstMonth = 0; // the bills read ahead: these months and those between
    int m_lastMonth = 0;
    QList<int> m_months;
    QHash<QString, BillRoom> m_roomsByCode; // by CodeKey
    QSet<QPair<QString, int>> m_billsOfMonth; // (CodeKey, month)
    QHash<qint64, BillRoom> m_rooms;
    QHash<qint64, std::optional<BillTenancy>> m_tenancies; // by room id; empty: none
    QHash<qint64, TenantContact> m_tenants;
    QHash<qint64, RoomBills> m_bills; // by room id, within the window
    QHash<qint64, std::optional<KnownBill>> m_billBeforeWindow; // by room id; empty: none
};
