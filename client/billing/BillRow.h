#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

namespace platform {
class Dataset;
}

// The four meters, in the order of their column groups in cb.
enum class Meter { Hot = 0, Cold = 1, Power = 2, Gas = 3 };
constexpr std::array<Meter, 4> kMeters {Meter::Hot, Meter::Cold, Meter::Power, Meter::Gas};

// One meter of a bill row.
struct BillMeter
{
    double previous = 0; // uprs, upls, upydl, upmqyl
    double current = 0; // rs, ls, df, mq
    double usage = 0; // rsyl, lsyl, ydl, mqyl
    std::optional<double> price; // rsprice, sfprice, dfprice, mqprice (empty: not set)
    double fee = 0; // rsfy, lsfy, ydfy, mqfy
    double previousUsage = 0; // up_rs1, up_ls1, up_db1, up_mq1
    bool changed = false; // isrs, isls, isdb, ismq: the meter was replaced this month ("换表")
};

// The reading and bill part of one cb row, as the bill engine and the reading windows work on it.
struct BillRow
{
    qint64 id = 0; // 0 until the row is saved for the first time
    qint64 fw_id = 0;
    QString fw_code;
    QString fwcode;
    QString glc;
    QString zsb;
    QString zdb;
    qint64 kh_id = 0;
    QString lxr;
    QString lxdh;
    QString sfzh;
    int mans = 0;
    int thismonth = 0; // yyyymm
    int upthismonth = 0;
    QString cb_year;
    QString cb_month;
    QDate cbdatetime;
    QDate up_cbdatetime;
    QDate cb_update;
    QDate cb_thisdate;
    QDate zfdate;
    QString jzlx;
    std::optional<int> jfdate;
    QString jfdate1;
    QDate zjyxq;
    bool istrue = true;
    bool isover = false;
    bool iscb = false;
    std::array<BillMeter, 4> meters; // by Meter
    double fwzj = 0;
    double dsf = 0;
    double swf = 0;
    double dsf1 = 0;
    double swf1 = 0;
    std::array<double, 6> field {};
    double zj = 0;
    double ysje = 0;
    double ssje = 0;
    QString dxze;
    QString oprman_cb;
    QString clientflag;

    BillMeter &meter(Meter m) { return meters[std::size_t(m)]; }
    const BillMeter &meter(Meter m) const { return meters[std::size_t(m)]; }
};

// The cb columns a bill row holds, with their values (dates as yyyy-MM-dd, empty ones and an unset id as null).
struct BillColumns
{
    QStringList names;
    QVariantList values;
};
BillColumns BillRowColumns(const BillRow &row);

// The bill row of a dataset's current row over cb (columns missing from the result read as empty).
BillRow LoadBillRow(platform::Dataset &query);
// Writes every column of the bill row into the dataset's current row, which must be in insert or edit state.
void StoreBillRow(const BillRow &row, platform::Dataset &query);

// A month number yyyymm from its text; nothing unless it is six digits with a month 01 to 12.
std::optional<int> MonthFromText(const QString &text);
// The month of a bill's cb_month, written with two digits ("03"); every window and import writes this form.
QString ReadingMonthText(int month);
// The month 1 to 12 of a cb_month text, with or without its leading zero ("3", "03"); nothing otherwise.
std::optional<int> ReadingMonthFromText(const QString &text);
