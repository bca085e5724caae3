#pragma once

#include "client/billing/BillLookups.h"
#include "client/billing/BillRow.h"

#include <QDate>
#include <QString>

// The bill engine: turns one meter reading of a rented room into its bill, on plain values.
//
// It fills a BillRow from the room, its current tenancy, the tenant and earlier bills, read through BillLookups;
// it never writes the database. A refused reading raises platform::AppError with the message for the operator
// and leaves the row unfit to post: a room without a current tenancy, an empty settlement day, an empty unit
// price of a charged meter, a reading of a charged meter outside what a meter shows (meter::IsReading), a reading
// below the previous one of a meter whose "换表" box is not ticked, or an amount too large to hold (the sums are
// checked, never clamped or wrapped).
//
// Dates are composed from the settlement day clamped to the month's end (31 in April is 30 April; 0 is the month's
// last day). Amounts are exact to 1/10000 yuan; each metered fee is money to the cent, and the total, amount due
// and amount received are rounded as money (whole yuan with the RoundMoney setting).

// Which reading window completes a row.
enum class ReadingWindow {
    Monthly, // every month's reading: the room's date only moves forward
    Combined, // reading and charging: a bill with rent moves the room's date to the bill's
    Batch, // the batch reading: as Monthly, cb_month without leading zero
};

// What a completed row does to its room's rent-valid-until date.
struct RoomDateMove
{
    bool move = false;
    QDate date;
    QDate paidTo; // the room's date the row was completed against
};

class Tclass_ctr_CB
{
public:
    explicit Tclass_ctr_CB(BillLookups &lookups);

    BillLookups &Lookups() { return *m_lookups; }

    // Previous reading month, previous readings (and the current ones preset to them), previous usages and
    // date, and the rent period of a new reading of month M (yyyymm).
    void FillPreviousReadings(
        BillRow &row, int readingMonth, qint64 roomId, const QString &settlementDay, const QString &paymentType);

    // Fills the bill part of the row (fees, rent, contact, meters, totals) for the room and month; the row's
    // current readings and meter-change boxes must be set.
    void CalcBillRow(BillRow &row, qint64 roomId, int readingMonth);

    // The rent-valid-until date a reading on readingDate moves the room to: the settlement day one payment cycle
    // later, clamped to that month's end; a null date for "按天交租" and any text that is no payment type.
    static QDate NextRentValidDate(const QString &paymentType, const QString &settlementDay, const QDate &readingDate);

    // Completes a computed row the way the window does before posting it (reading date, settlement day used,
    // rent period of a new row, month texts, operator, amount in words, rent-valid-until date) and says what
    // happens to the room's date.
    RoomDateMove CompleteBillRow(BillRow &row, int readingMonth, ReadingWindow window, const QString &operatorName);

    // The steps of CalcBillRow.
    double ScaleFeeByPayCycle(bool notCharged, const QString &paymentType, double monthlyAmount);
    double ScaleByPayCycle(const QString &paymentType, double monthlyAmount);
    void CalcHeadcountWaterFee(bool sharedByHeadcount, bool coldWaterNotCharged, double amountPerPerson, int persons,
        const QString &paymentType);
    double CalcMonthRent(
        const BillTenancy &tenancy, const BillRoom &room, int readingMonth, const QString &paymentType);
    void FillTenantContact(BillRow &row, qint64 tenantId);
    void CalcMetersAndTotal(BillRow &row, const BillTenancy &tenancy, const BillRoom &room);

    // The working values of the last calls.
    double HeadcountWaterFee() const { return m_headcountFee; }
    int PreviousMonth() const { return m_previousMonth; }

    // Cold water shared by head count: amount per person × persons × the cycle multiplier, exact in 1/10000 yuan.
    static double HeadcountFee(double amountPerPerson, int persons, int multiplier);

    // The month count back to the previous reading (1, or the payment cycle when not read every month).
    static int CycleBackMonths(const QString &paymentType, bool readEveryMonth);
    // yyyymm moved by a number of months.
    static int ShiftMonth(int yyyymm, int months);

private:
    int feeMultiplier(const QString &paymentType);
    BillTenancy requireTenancy(qint64 roomId);

    BillLookups *m_lookups;
    double m_headcountFee = 0;
    int m_previousMonth = 0;
};
