#pragma once

#include "platform/data/Connection.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// What the bill engine reads, as plain values.

// The current tenancy of a room (client_into, istrue).
struct BillTenancy
{
    qint64 id = 0;
    qint64 kh_id = 0;
    QString jzlx; // payment type
    QString jfdate; // settlement day as text ("0": month end); empty when not set
    QDate startdate;
    int jznum = 0; // persons
    bool isdsf = false; // fixed fee 0 not charged
    bool isswf = false; // fixed fee 01 not charged
    std::array<bool, 4> notCharged {}; // by Meter: isrs, isls, isdf, ismq
    std::array<double, 4> initialReadings {}; // by Meter: rs, ls, df, mq at check-in
    QDate cs_cb_date; // date of the initial readings
};

// A room (baseinfo kind 4) as the engine and the reading windows read it.
struct BillRoom
{
    qint64 id = 0;
    QString code; // room number
    QString dxze; // internal code
    QString expand30; // management office
    QString expand6; // master water meter
    QString zdb; // master electricity meter
    bool occupied = false; // expand10
    double rent = 0; // expand5
    double fee0 = 0; // expand13
    double fee01 = 0; // expand14
    std::array<double, 6> field {};
    bool coldByHeadcount = false; // expand11
    double coldPerPerson = 0; // expand12
    std::array<std::optional<double>, 4> prices; // by Meter: z1, z2, z3, z4 (empty when not set)
    QDate zjyxq; // rent valid until
};

// The tenant's contact (baseinfo kind 2, current); empty texts when deregistered or missing.
struct TenantContact
{
    QString name;
    QString phone;
    QString idNumber;
};

// Readings, usages and date of an earlier bill of a room.
struct PreviousBill
{
    std::array<double, 4> readings {}; // by Meter
    std::array<double, 4> usages {}; // by Meter
    QDate cbdatetime;
};

struct BillSettings
{
    bool ReadEveryMonth = false; // cs.iscb
    bool RoundMoney = false; // cs.ismoney: whole yuan
    std::array<QString, 4> MeterNames; // hot water, cold water, electricity, gas
};

class BillLookups
{
public:
    virtual ~BillLookups() = default;
    virtual BillSettings Settings() = 0;
    virtual std::optional<BillTenancy> Tenancy(qint64 roomId) = 0;
    virtual std::optional<BillRoom> Room(qint64 roomId) = 0;
    virtual TenantContact Tenant(qint64 tenantId) = 0;
    // The newest (highest id) current bill of the room for the month.
    virtual std::optional<PreviousBill> BillOfMonth(qint64 roomId, int month) = 0;
    // The newest current bill of the room for a month before the given one (latest month, then highest id).
    virtual std::optional<PreviousBill> BillBefore(qint64 roomId, int month) = 0;
};

// The look-ups on a database connection, each a prepared statement kept for the next call. Settings come from
// the process-wide settings (AppState). Failing statements raise SqlError.
class DbBillLookups : public BillLookups
{
public:
    explicit DbBillLookups(const QSqlDatabase &db = platform::data::connection());
    ~DbBillLookups() override;

    BillSettings Settings() override;
    std::optional<BillTenancy> Tenancy(qint64 roomId) override;
    std::optional<BillRoom> Room(qint64 roomId) override;
    TenantContact Tenant(qint64 tenantId) override;
    std::optional<PreviousBill> BillOfMonth(qint64 roomId, int month) override;
    std::optional<PreviousBill> BillBefore(qint64 roomId, int month) override;

    // An occupied room by its number (codes compared without regard to case).
    std::optional<BillRoom> OccupiedRoomByCode(const QString &code);

private:
    struct Queries;
    std::unique_ptr<Queries> m_q;
};
