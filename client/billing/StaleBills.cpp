/*
 * Detects bills and tenancies that changed after a window read them, raising Changed with the
 * window's refusal text. ReadBill takes the row's old values of id, then the two flags, then the
 * amounts. RequireBillsAsRead selects the same columns in the same order and compares them
 * position by position, so both sides must keep one order. Flags compare as zero or non-zero and
 * amounts compare in money units. ReloadWhenChanged wraps a save so that a Changed refusal first
 * reloads the rows and then propagates.
 */
#include "client/billing/StaleBills.h"

#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "lib/Money.h"
#include "platform/base/Values.h"
#include "platform/data/BatchInsert.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace stale {

namespace {

// Paid, current tenancy, then every fee and amount of the bill.
const QStringList kFlags {QStringLiteral("isover"), QStringLiteral("istrue")};
// The order matters: each amount's position in Values is kFlags.size() plus its index here.
const QStringList kAmounts {QStringLiteral("fwzj"), QStringLiteral("rsfy"), QStringLiteral("lsfy"),
    QStringLiteral("ydfy"), QStringLiteral("mqfy"), QStringLiteral("dsf"), QStringLiteral("swf"),
    QStringLiteral("field1"), QStringLiteral("field2"), QStringLiteral("field3"), QStringLiteral("field4"),
    QStringLiteral("field5"), QStringLiteral("field6"), QStringLiteral("znj"), QStringLiteral("ysje"),
    QStringLiteral("ssje"), QStringLiteral("yskye")};

// A value that is no number counts as 0, so null and 0 are both false.
bool flagOf(const QVariant &value)
{
    return platform::NumberFromValue(value).value_or(0) != 0;
}

// Amounts compare in money units; a null or non-numeric amount counts as 0.
std::int64_t unitsOf(const QVariant &value)
{
    return money::ToUnits(platform::NumberFromValue(value).value_or(0));
}

// column is the position in kFlags followed by kAmounts: positions 0 and 1 are flags, and 2 (fwzj)
// onward are amounts.
bool same(int column, const QVariant &a, const QVariant &b)
{
    if (column < kFlags.size())
        return flagOf(a) == flagOf(b);
    return unitsOf(a) == unitsOf(b);
}

} // namespace

BillAsRead ReadBill(platform::Dataset &bills)
{
    BillAsRead read;
    // OldValue gives what was read, ignoring any pending edit of the row.
    read.Id = bills.OldValue(bills.FieldIndex(QStringLiteral("id")));
    // Flags first, then amounts: the order the select in RequireBillsAsRead returns them in, which
    // same() relies on.
    for (const QStringList *columns : {&kFlags, &kAmounts})
        for (const QString &column : *columns)
            read.Values << bills.OldValue(bills.FieldIndex(column));
    return read;
}

void RequireBillAsRead(const BillAsRead &read, const QString &refusal)
{
    RequireBillsAsRead({read}, refusal);
}

void RequireBillsAsRead(const QList<BillAsRead> &read, const QString &refusal)
{
    // Caps the placeholders of one statement: 1200 bills run as three selects of 500, 500 and 200
    // ids.
    constexpr int kBillsPerStatement = 500;
    for (const QList<BillAsRead> &chunk : platform::data::chunksOf(read, kBillsPerStatement)) {
        QVariantList ids;
        for (const BillAsRead &bill : chunk)
            ids << bill.Id;
        QSqlQuery now = RunQueryOrRaise(DM().cdsPublic->Database(),
            QStringLiteral("select id, %1, %2 from cb where id in (%3)")
                .arg(kFlags.join(QStringLiteral(", ")), kAmounts.join(QStringLiteral(", ")),
                    platform::data::placeholders(int(ids.size()))),
            ids);
        QHash<qint64, QVariantList> stored;
        while (now.next()) {
            QVariantList values;
            // Column 0 is the id; the rest line up with BillAsRead::Values.
            for (int i = 1; i < now.record().count(); ++i)
                values << now.value(i);
            stored.insert(now.value(0).toLongLong(), values);
        }
        for (const BillAsRead &bill : chunk) {
            const auto found = stored.constFind(bill.Id.toLongLong());
            // No stored row with that id means the bill was deleted.
            if (found == stored.constEnd())
                throw Changed(refusal);
            for (int i = 0; i < bill.Values.size(); ++i)
                if (!same(i, bill.Values.at(i), found->at(i)))
                    throw Changed(refusal);
        }
    }
}

void RequireTenancyAsRead(
    const QVariant &roomId, const QVariant &tenantId, const QDate &startDate, const QString &refusal)
{
    QSqlQuery now = RunQueryOrRaise(DM().cdsPublic->Database(),
        QStringLiteral("select kh_id, startdate from client_into where istrue = 1 and fw_id = ?"), {roomId});
    if (!now.next())
        throw Changed(refusal);
    // Only the date part of startdate counts; any time after it is ignored.
    const QDate started = QDate::fromString(platform::plainText(now.value(1)).left(10), Qt::ISODate);
    // Tenant ids compare as plain text.
    if (platform::plainText(now.value(0)) != platform::plainText(tenantId) || started != startDate)
        throw Changed(refusal);
}

void ReloadWhenChanged(const std::function<void()> &save, const std::function<void()> &reload)
{
    try {
        save();
    } catch (const Changed &) {
        platform::guarded(reload); // a failing reload is shown on its own; the refusal still goes on
        throw;
    }
}

} // namespace stale
