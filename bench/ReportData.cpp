/*
 * Fills the default connection with the report benchmark's data inside one BEGIN/COMMIT, using one
 * prepared statement per table that is reused row after row with positional binds, and runs
 * ANALYZE at the end. Each room gets a chain of two-year tenancies whose changeover month depends
 * on the room number. Each tenancy gets a tenant row and a check-in, a check-out unless it reaches
 * the end of the window, and one bill for each month it covers. After the rooms, every month gets
 * twenty money rows and twenty wage rows. numbersOf reduces an opened Dataset to its row count and
 * the total of one column, so that two results can be compared.
 */
#include "ReportData.h"

#include "platform/data/Dataset.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

namespace bench {

namespace {

// Every tenancy is 24 months long. With shift = r % 24, the changeover falls in a different month
// for each room.
constexpr int kTenancyMonths = 24;
// Month m of the window is kFirstMonth.addMonths(m), so with kReportMonths at 120 the last month
// is 2026-03.
const QDate kFirstMonth(2016, 4, 1);

QString iso(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

// A failed insert ends the process through qFatal and prints the statement and the driver's error,
// so the open transaction is never committed.
void run(QSqlQuery &q)
{
    if (!q.exec())
        qFatal("%s: %s", qPrintable(q.lastQuery()), qPrintable(q.lastError().text()));
}

} // namespace

void FillReportData(int rooms)
{
    QSqlQuery q;
    q.exec(QStringLiteral("BEGIN"));
    // Each statement's values are bound with addBindValue in the order of its question marks. For
    // example, bill has 17 placeholders and each bill row binds 17 values.
    QSqlQuery room, tenant, checkIn, checkOut, bill, money, wage;
    room.prepare(
        QStringLiteral("insert into baseinfo (id, flag, code, dxze, expand30, yskye) values (?, 4, ?, ?, ?, ?)"));
    tenant.prepare(QStringLiteral("insert into baseinfo (id, flag, name, expand4) values (?, 2, ?, ?)"));
    checkIn.prepare(QStringLiteral(
        "insert into client_into (id, fw_id, fw_code, fwcode, glc, kh_id, zkhname, kdrq, startdate, oprname, sbyj, "
        "yjfy, rzds, rzqt, field1, ysje, hj, czje, yskye, jzlx, istrue) values (?, ?, ?, ?, ?, ?, ?, ?, ?, '张会计', "
        "2000, 1500, 30, 10, 5, 3545, 3545, 0, 0, '月交租', ?)"));
    checkOut.prepare(QStringLiteral(
        "insert into tf (id, fw_id, fw_code, glc, lxr, lxdh, jzlx, fwzj, tfdate, cldate, yj, thfz, rsfy, lsfy, ydfy, "
        "mqfy, dsf, swf, tfje) values (?, ?, ?, ?, ?, ?, '月交租', 1500, ?, ?, 2000, 100, 5, 6, 7, 0, 10, 0, 1872)"));
    bill.prepare(QStringLiteral(
        "insert into cb (id, fw_id, fw_code, fwcode, glc, kh_id, lxr, lxdh, thismonth, jzlx, fwzj, rsfy, lsfy, ydfy, "
        "mqfy, dsf, swf, field1, ysje, ssje, znj, isover, cldate, oprman_sf, rsyl, lsyl, ydl, mqyl) values "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, '月交租', 1500, ?, 40, ?, 0, 30, 10, 5, ?, ?, ?, ?, ?, '张会计', 2, 8, ?, 0)"));
    money.prepare(QStringLiteral("insert into baseinfo (id, flag, code, name, expand1, expand12, expand9, expand30) "
                                 "values (?, ?, ?, ?, ?, ?, ?, '一区')"));
    wage.prepare(QStringLiteral("insert into gz (gz, isover, thismonth, oprdate) values (3000, ?, ?, ?)"));

    // Bill ids start at 1 and run across all rooms and tenancies in the order they are inserted.
    int billId = 1;
    for (int r = 1; r <= rooms; ++r) {
        const QString code = QStringLiteral("A#%1").arg(r);
        // r % 5 gives five office names. Room 7 gets "2区".
        const QString office = QStringLiteral("%1区").arg(r % 5);
        room.addBindValue(1000 + r);
        room.addBindValue(code);
        room.addBindValue(QStringLiteral("N%1").arg(r));
        room.addBindValue(office);
        // Room 7 gets 7 % 7 * 10.5 = 0, and room 9 gets 2 * 10.5 = 21.
        room.addBindValue(r % 7 * 10.5);
        run(room);
        // tenancies of two years, changing in a different month for each room
        const int shift = r % kTenancyMonths;
        // Tenancy k covers months k*24 - shift up to (k+1)*24 - shift, clipped to [0, 120). For
        // example, r = 5 has shift 5: tenancy 0 covers months 0–18 and tenancy 5 covers 115–119,
        // while k = 6 would begin at 139 and stops the loop. With shift at most 23 there are at
        // most six tenancies.
        for (int k = 0; k * kTenancyMonths - shift < kReportMonths; ++k) {
            const int begin = qMax(0, k * kTenancyMonths - shift);
            const int finish = qMin(kReportMonths, (k + 1) * kTenancyMonths - shift);
            // Tenant ids (100000 + r*10 + k) and check-in ids (r*10 + k) stay distinct only while
            // k < 10, and the six-tenancy limit keeps it there.
            const int tenantId = 100000 + r * 10 + k;
            const QString name = QStringLiteral("租户%1-%2").arg(r).arg(k);
            // The tenant id is padded to eight digits: 100051 becomes "13800100051".
            const QString phone = QStringLiteral("138%1").arg(tenantId, 8, 10, QLatin1Char('0'));
            tenant.addBindValue(tenantId);
            tenant.addBindValue(name);
            tenant.addBindValue(phone);
            run(tenant);
            // A tenancy starts r % 28 days after the first of its month, so room 5 starts on day
            // 6. Because the day never passes 28, addMonths keeps it.
            const QDate start = kFirstMonth.addMonths(begin).addDays(r % 28);
            // Only the tenancy that reaches month 120 is current. It gets istrue 1 and no
            // check-out.
            const bool current = finish >= kReportMonths;
            checkIn.addBindValue(r * 10 + k);
            checkIn.addBindValue(1000 + r);
            checkIn.addBindValue(code);
            checkIn.addBindValue(QStringLiteral("N%1").arg(r));
            checkIn.addBindValue(office);
            checkIn.addBindValue(tenantId);
            checkIn.addBindValue(name);
            checkIn.addBindValue(iso(start));
            checkIn.addBindValue(iso(start)); // contract start
            checkIn.addBindValue(current ? 1 : 0);
            run(checkIn);
            if (!current) {
                // start plus (finish - begin) months lands on the next tenancy's start date, so
                // end is the day before the next check-in and cldate is that check-in's date.
                const QDate end = start.addMonths(finish - begin).addDays(-1);
                checkOut.addBindValue(r * 10 + k);
                checkOut.addBindValue(1000 + r);
                checkOut.addBindValue(code);
                checkOut.addBindValue(office);
                checkOut.addBindValue(name);
                checkOut.addBindValue(phone);
                checkOut.addBindValue(iso(end));
                checkOut.addBindValue(iso(end.addDays(1)));
                run(checkOut);
            }
            for (int m = begin; m < finish; ++m) {
                const QDate month = kFirstMonth.addMonths(m);
                // Bills are paid except the last two months' bills of rooms divisible by 3. Those
                // get a null ssje and cldate and isover 0.
                const bool paid = m < kReportMonths - 2 || r % 3 != 0;
                const double power = 100 + (r + m) % 50;
                // due adds fwzj 1500, rsfy 20, lsfy 40, ydfy power, mqfy 0, dsf 30, swf 10 and
                // field1 5 from the statement. For r = 1, m = 0, power is 101 and due is 1716.
                const double due = 1500 + 20 + 40 + power + 45;
                bill.addBindValue(billId++);
                bill.addBindValue(1000 + r);
                bill.addBindValue(code);
                bill.addBindValue(QStringLiteral("N%1").arg(r));
                bill.addBindValue(office);
                bill.addBindValue(tenantId);
                bill.addBindValue(name);
                bill.addBindValue(phone);
                // thismonth is yyyymm: 2016-04 gives 201604.
                bill.addBindValue(month.year() * 100 + month.month());
                bill.addBindValue(20.0);
                bill.addBindValue(power);
                bill.addBindValue(due);
                bill.addBindValue(paid ? QVariant(due) : QVariant());
                bill.addBindValue(r % 10 == 0 ? 5.0 : 0.0);
                bill.addBindValue(paid ? 1 : 0);
                // Payment falls 9 + r % 15 days after the first, so between the 10th and the 24th
                // of the month.
                bill.addBindValue(paid ? QVariant(iso(month.addDays(9 + r % 15))) : QVariant());
                bill.addBindValue(power / 1.2);
                run(bill);
            }
        }
    }
    int moneyId = 200000;
    // The 14 flags cycle over 20 rows a month, so rows 14–19 repeat the first six flags.
    const int kinds[] = {6, 6, 6, 6, 23, 23, 23, 28, 28, 8, 8, 8, 110, 110};
    for (int m = 0; m < kReportMonths; ++m) {
        const QDate month = kFirstMonth.addMonths(m);
        for (int i = 0; i < 20; ++i) {
            const int flag = kinds[i % 14];
            money.addBindValue(moneyId++);
            money.addBindValue(flag);
            // The rows cycle through the room codes with (m*20 + i) % rooms + 1, which needs rooms
            // to be at least 1.
            money.addBindValue(QStringLiteral("A#%1").arg(1 + (m * 20 + i) % rooms));
            money.addBindValue(QStringLiteral("项目%1").arg(i % 4));
            // Flag 6 rows carry text such as "800.5" in expand1 and a null expand12. Every other
            // flag has a null expand1 and 100 + i in expand12.
            money.addBindValue(flag == 6 ? QVariant(QStringLiteral("%1.5").arg(800 + i)) : QVariant());
            money.addBindValue(flag == 6 ? QVariant() : QVariant(100.0 + i));
            money.addBindValue(iso(month.addDays(i)));
            run(money);
            // Rows with i at 0, 5, 10 or 15 get isover 0, so four of each month's twenty wage rows
            // are open.
            wage.addBindValue(i % 5 == 0 ? 0 : 1);
            wage.addBindValue(month.year() * 100 + month.month());
            wage.addBindValue(iso(month.addDays(i)));
            run(wage);
        }
    }
    q.exec(QStringLiteral("COMMIT"));
    // Runs after COMMIT so the statistics cover the rows just written.
    q.exec(QStringLiteral("ANALYZE"));
}

Numbers numbersOf(platform::Dataset &rows, const char *column)
{
    Numbers n;
    n.rows = rows.RecordCount();
    const int c = rows.FieldIndex(QString::fromLatin1(column));
    for (int r = 0; r < n.rows; ++r)
        n.total += rows.Value(r, c).toDouble();
    return n;
}

} // namespace bench
