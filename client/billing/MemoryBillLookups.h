#pragma once

#include "client/billing/BillLookups.h"

#include <QHash>
#include <QList>

// The look-ups over values held in memory (tests, timings).
class MemoryBillLookups : public BillLookups
{
public:
    struct Bill
    {
        qint64 id = 0;
        qint64 roomId = 0;
        int month = 0;
        bool current = true; // istrue
        PreviousBill values;
    };

    BillSettings settings;
    QHash<qint64, BillTenancy> tenancies; // by room id
    QHash<qint64, BillRoom> rooms; // by room id
    QHash<qint64, TenantContact> tenants; // by tenant id
    QList<Bill> bills;

    BillSettings Settings() override { return settings; }
    std::optional<BillTenancy> Tenancy(qint64 roomId) override;
    std::optional<BillRoom> Room(qint64 roomId) override;
    TenantContact Tenant(qint64 tenantId) override;
    std::optional<PreviousBill> BillOfMonth(qint64 roomId, int month) override;
    std::optional<PreviousBill> BillBefore(qint64 roomId, int month) override;
};
