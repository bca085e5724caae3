/*
 * Opens the lists of unpaid bills, fills a reading's previous values from the room's tenancy, and
 * saves, bulk-posts and deletes readings. SaveReading checks the typed row and lets Tclass_ctr_CB
 * compute and complete it. It then asks about rent already paid. After that, in one transaction,
 * it locks the bill or the room, re-checks what the window read and re-checks the
 * one-reading-per-month rule under the lock. It posts the bill with any move of the room's
 * paid-until date. PostBillRows does the same for many rows, reserving ids as one block and
 * writing bills and room dates in multi-row statements.
 */
#include "client/billing/ReadingStore.h"
#include "client/billing/StaleBills.h"

#include "client/billing/PaidRent.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/LockOrder.h"
#include "client/core/RecordHelpers.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/data/BatchInsert.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Messages.h"

#include <QMap>
#include <QSqlQuery>

namespace {

void box(const QString &text)
{
    platform::messages().messageBox(text);
}

const QString kUnpaidCondition = QStringLiteral("isover = 0 and istrue = 1");

// With a keepId, that bill stays listed even after it stops matching the condition. Its id is
// appended after the condition's own parameters, matching the trailing ?.
void openBillList(platform::Dataset &bills, const QString &condition, QVariantList params, qint64 keepId)
{
    QString sql = QStringLiteral("select * from cb where ") + condition;
    if (keepId != 0) {
        sql = QStringLiteral("select * from cb where (") + condition + QStringLiteral(") or id = ?");
        params << keepId;
    }
    GetAllClass().DataType().OpenSql(sql, bills, params);
}

const QString kOneReadingPerMonth
    = QStringLiteral("一个房号,一个月只能抄表一次，如果是退房，请在退房的地方输入抄表刻度！");

// Inside the write transaction: locks the room, so another workstation's reading of it waits until this transaction
// ends, then tells whether the room already has a current bill of the month.
bool LockRoomMonth(const QSqlDatabase &db, qint64 roomId, int month)
{
    // The lock clause comes from the engine's dialect. The result is discarded, because this query
    // only takes the lock on the room's row.
    RunQueryOrRaise(db,
        QStringLiteral("select id from baseinfo where flag = 4 and id = ?")
            + platform::data::lockRowsSql(platform::data::engineOf(db)),
        {roomId});
    QSqlQuery read = RunQueryOrRaise(
        db, QStringLiteral("select id from cb where istrue = 1 and thismonth = ? and fw_id = ?"), {month, roomId});
    // One row is enough: next() answers whether a current bill of that month exists.
    return read.next();
}

} // namespace

void OpenUnpaidBills(platform::Dataset &bills, qint64 keepId)
{
    openBillList(bills, kUnpaidCondition, {}, keepId);
}

void OpenUnpaidBillsMatching(
    platform::Dataset &bills, const QString &roomCode, const QString &internalCode, qint64 keepId)
{
    // Each containsAtSql expression counts as a match when it is above 0. coalesce makes a null
    // code behave as an empty one, and the two texts bind in room-code, internal-code order.
    const platform::data::Engine engine = platform::data::engineOf(bills.Database());
    openBillList(bills,
        kUnpaidCondition
            + QStringLiteral(" and %1 > 0 and %2 > 0")
                  .arg(platform::data::containsAtSql(
                           engine, QStringLiteral("coalesce(fw_code, '')"), QStringLiteral("?")),
                      platform::data::containsAtSql(
                          engine, QStringLiteral("coalesce(fwcode, '')"), QStringLiteral("?"))),
        {roomCode, internalCode}, keepId);
}

int ReadingMonthOf(platform::Dataset &bills)
{
    // No current row gives 0, which callers treat as no month.
    if (bills.Row() < 0)
        return 0;
    const QString year = bills.FieldByName(QStringLiteral("cb_year")).AsString().trimmed();
    const std::optional<int> month = ReadingMonthFromText(bills.FieldByName(QStringLiteral("cb_month")).AsString());
    // After trimming, the year must be exactly four characters and the month must parse; otherwise
    // the result is 0.
    if (year.size() != 4 || !month)
        return 0;
    // The month is rebuilt as the year text plus the normalized month text and parsed again, and a
    // failed parse also gives 0.
    return MonthFromText(year + ReadingMonthText(*month)).value_or(0);
}

bool RefreshReadingContext(platform::Dataset &bills, Tclass_ctr_CB &engine)
{
    using State = platform::Dataset::State;
    // Only a row being inserted or edited is refilled; any other state returns false with nothing
    // changed.
    if (bills.state() != State::Insert && bills.state() != State::Edit)
        return false;
    const qint64 roomId = bills.FieldByName(QStringLiteral("fw_id")).AsLargeInt();
    const int month = ReadingMonthOf(bills);
    if (roomId <= 0 || month == 0)
        return false;
    const std::optional<BillTenancy> tenancy = engine.Lookups().Tenancy(roomId);
    // A tenancy without a payment type clears the chosen room, so the row cannot go on with it.
    if (!tenancy || tenancy->jzlx.isEmpty()) {
        box(QStringLiteral("客户入住的地方存在没有设置[收费类型]的记录,请先在客户入住功能里进行纠正,再进行处理!"));
        bills.FieldByName(QStringLiteral("fw_id")).Clear();
        return false;
    }
    if (!engine.Lookups().Room(roomId)) {
        box(QStringLiteral("该房间还未出租,不能进行抄表处理!"));
        return false;
    }
    // The tenancy's values overwrite the loaded row before the previous readings are filled, and
    // the whole row is then written back to the dataset.
    BillRow row = LoadBillRow(bills);
    row.kh_id = tenancy->kh_id;
    // An empty jfdate becomes no value. Non-empty text goes through toInt, so text that is not a
    // number gives 0.
    row.jfdate = tenancy->jfdate.isEmpty() ? std::nullopt : std::optional<int>(tenancy->jfdate.toInt());
    row.zfdate = tenancy->startdate;
    row.jzlx = tenancy->jzlx;
    engine.FillPreviousReadings(row, month, roomId, tenancy->jfdate, tenancy->jzlx);
    StoreBillRow(row, bills);
    return true;
}

void PostBillRows(const QSqlDatabase &db, QList<BillRow> &rows, const QList<RoomDateMove> &moves)
{
    // An empty list returns before any transaction opens.
    if (rows.isEmpty())
        return;
    const auto fail = [](const QString &text) { GetAllClass().FileBase().LogErrorAndRaise(text); };
    platform::Transaction tx(db);
    // One block of ids is reserved for all rows. Ids are given in list order and are written back
    // into the caller's rows.
    qint64 id = NextIdBlockOn(db, QStringLiteral("cb"), int(rows.size()));
    // a bill has many columns: 25 rows to a statement write faster than 100 on either engine
    platform::data::BatchInsert bills(db, QStringLiteral("cb"), BillRowColumns(rows.first()).names, 25, fail);
    QMap<qint64, QString> roomDates; // a room's last move wins
    for (int i = 0; i < rows.size(); ++i) {
        BillRow &row = rows[i];
        row.id = id++;
        bills.add(BillRowColumns(row).values);
        // Moves pair with rows by index, so rows past the end of a shorter moves list move no
        // date.
        if (i < moves.size() && moves.at(i).move)
            roomDates.insert(row.fw_id, moves.at(i).date.toString(QStringLiteral("yyyy-MM-dd")));
    }
    bills.finish();

    // the rooms' dates, many rooms to a statement: each room's row found by its key, as a join
    constexpr int kRoomsPerStatement = 1000;
    // QMap keys come out in ascending room id, so the chunks update rooms in that order.
    const QList<qint64> rooms = roomDates.keys();
    for (const QList<qint64> &chunk : platform::data::chunksOf(rooms, kRoomsPerStatement)) {
        QVariantList values;
        for (const qint64 room : chunk)
            values << room << roomDates.value(room);
        // The first tuple casts its room id to bigint, which gives the VALUES column its type. The
        // rest repeat "(?, ?)" once per further room: three rooms give the cast tuple plus two
        // more and six bound values.
        const QString sql
            = QStringLiteral("update baseinfo set zjyxq = v.column2 from (values (cast(? as bigint), ?)%1) "
                             "as v where baseinfo.flag = 4 and baseinfo.id = v.column1")
                  .arg(QStringLiteral(", (?, ?)").repeated(int(chunk.size()) - 1));
        RunQueryOrRaise(db, sql, values);
    }
    // The bills and the room dates commit together.
    tx.commit();
}

bool SaveReading(platform::Dataset &bills, Tclass_ctr_CB &engine, ReadingWindow window, EditKind kind)
{
    using State = platform::Dataset::State;
    // Only a row being inserted or edited can be saved.
    if (bills.state() != State::Insert && bills.state() != State::Edit)
        return false;
    const qint64 roomId = bills.FieldByName(QStringLiteral("fw_id")).AsLargeInt();
    const int month = ReadingMonthOf(bills);
    if (roomId <= 0) {
        box(QStringLiteral("请选择房号!"));
        return false;
    }
    if (month == 0) {
        box(QStringLiteral("请输入处理日期!"));
        return false;
    }
    TclassDataType &data = GetAllClass().DataType();
    platform::Dataset &scratch = *DM().cdsPublic;
    // what the window read: the tenancy a new reading was filled from when its room was chosen, the bill a
    // correction began on
    const bool isNew = bills.FieldByName(QStringLiteral("id")).IsNull();
    const QVariant tenantRead = bills.FieldByName(QStringLiteral("kh_id")).Value();
    const QDate startRead = bills.FieldByName(QStringLiteral("zfdate")).AsDate();
    // Only a new row filled from a tenancy has a tenant to compare. A correction compares its bill
    // instead, and a new row without kh_id compares neither.
    const bool tenancyRead = isNew && !tenantRead.isNull();
    const stale::BillAsRead billRead = isNew ? stale::BillAsRead {} : stale::ReadBill(bills);
    // Checked before computing, so a stale window is refused before the operator is asked
    // anything; it is checked again under the lock below.
    if (tenancyRead)
        stale::RequireTenancyAsRead(roomId, tenantRead, startRead, stale::kReadingRoomChanged);
    if (bills.state() == State::Insert) {
        // Only inserted rows get the vacancy and start-month checks. A tenancy starting in month 5
        // of year Y gives Y*100+5, so a reading month of Y*100+4 is refused.
        if (IsRoomVacant(QString::number(roomId))) {
            box(QStringLiteral("房号该房间还未出租,不能进行抄表处理!"));
            return false;
        }
        const std::optional<BillTenancy> tenancy = engine.Lookups().Tenancy(roomId);
        if (tenancy && tenancy->startdate.isValid()
            && month < tenancy->startdate.year() * 100 + tenancy->startdate.month()) {
            box(QStringLiteral("抄表月份不能小于入住开始月份!"));
            return false;
        }
    }
    // This first check has no lock, so the operator hears of a duplicate before the computation.
    // It is repeated under the room lock, because another workstation could save between the two
    // checks.
    if (kind == EditKind::New
        && data.HasRows(QStringLiteral("select id from cb where istrue = 1 and thismonth = ? and fw_id = ?"), scratch,
            {month, roomId})) {
        box(kOneReadingPerMonth);
        return false;
    }

    BillRow row = LoadBillRow(bills);
    RoomDateMove move;
    // SqlError passes straight through, while any other AppError is taken as a refusal of the
    // computed row.
    try {
        engine.CalcBillRow(row, roomId, month);
        move = engine.CompleteBillRow(row, month, window, appState().OperatorName);
    } catch (const platform::SqlError &) {
        throw;
    } catch (const platform::AppError &refused) {
        StoreBillRow(row, bills); // what was computed stays in the row, as the operator corrects it
        box(refused.message());
        return false;
    }
    // a new bill charging rent that is already paid saves only when the operator says so; "no" leaves the row
    // as typed
    if (bills.state() == State::Insert && RentPeriodAlreadyPaid(row.fwzj, row.cb_update, move.paidTo)
        && !platform::messages().ask(PaidRentQuestion(row.cb_update, move.paidTo)))
        return false;
    // The computed row is written back only once the paid-rent question is answered yes or is not
    // needed.
    StoreBillRow(row, bills);

    const QSqlDatabase db = bills.Database();
    // The transaction opens after the computation and the paid-rent question, so no lock is held
    // while that question waits on the operator.
    platform::Transaction tx(db);
    // a bill corrected here is locked before its room, as a payment locks them; then what the window read is read
    // again: a bill paid, deleted or corrected meanwhile, a room checked out or let again, is refused
    if (!isNew) {
        LockMoneyRows({.Bills = {bills.FieldByName(QStringLiteral("id")).AsLargeInt()}, .Room = roomId});
        stale::RequireBillAsRead(billRead, stale::kReadingChanged);
    } else {
        LockMoneyRows({.Room = roomId, .CurrentTenancyOfRoom = roomId});
        if (tenancyRead)
            stale::RequireTenancyAsRead(roomId, tenantRead, startRead, stale::kReadingRoomChanged);
    }
    // the check above again, now that no other workstation can read the room until this one is done
    if (kind == EditKind::New && LockRoomMonth(db, roomId, month)) {
        box(kOneReadingPerMonth);
        return false;
    }
    try {
        // The new id is taken inside the transaction, on the same connection as the post.
        if (isNew)
            bills.FieldByName(QStringLiteral("id")).SetValue(NextIdOn(db, QStringLiteral("cb")));
        if (move.move) {
            RunQueryOrRaise(db, QStringLiteral("update baseinfo set zjyxq = ? where flag = 4 and id = ?"),
                {move.date.toString(QStringLiteral("yyyy-MM-dd")), roomId});
        }
        PostRecord(bills);
        tx.commit();
    } catch (...) {
        // A failed insert has its id cleared, so the row's next save counts as new again and takes
        // a fresh id.
        if (isNew && bills.state() == State::Insert)
            bills.FieldByName(QStringLiteral("id")).Clear();
        throw;
    }
    return true;
}

void DeleteReading(platform::Dataset &bills)
{
    // What the list read is taken before the lock and compared under it, so a bill paid or changed
    // since then is not deleted.
    const stale::BillAsRead read = stale::ReadBill(bills);
    const QVariant roomId = bills.FieldByName(QStringLiteral("fw_id")).Value();
    platform::Transaction tx(bills.Database());
    LockMoneyRows({.Bills = {read.Id.toLongLong()}, .Room = roomId});
    stale::RequireBillAsRead(read, stale::kReadingDeletionChanged);
    bills.Delete();
    tx.commit();
}

QList<QPair<QString, double>> MonthlyUsage(
    const QString &column, const QString &year, const QString &roomCode, const QString &tenant, bool allBills)
{
    // The column name is spliced into the SQL text, so only these four names are accepted and any
    // other gives an empty list.
    static const QStringList allowed {
        QStringLiteral("rsyl"), QStringLiteral("lsyl"), QStringLiteral("ydl"), QStringLiteral("mqyl")};
    if (!allowed.contains(column))
        return {};
    QString sql
        = QStringLiteral("select min(cb_month), sum(coalesce(%1, 0)) as hj from cb where cb_year = ? and fw_code = ?")
              .arg(column);
    QVariantList params {year, roomCode};
    // allBills counts every bill of the room and year; otherwise only current bills of the tenant
    // named in lxr are counted.
    if (!allBills) {
        sql += QStringLiteral(" and istrue = 1 and lxr = ?");
        params << tenant;
    }
    // Casting the month to integer puts texts such as "3" and "03" in one group, with
    // min(cb_month) as its label. The order is numeric, so month 10 follows month 9.
    sql += QStringLiteral(" group by cast(cb_month as integer) order by cast(cb_month as integer)");
    platform::Dataset q;
    GetAllClass().DataType().OpenSql(sql, q, params);
    QList<QPair<QString, double>> out;
    // Each pair is a month's text and its summed usage, with nulls counted as 0.
    for (int r = 0; r < q.RecordCount(); ++r)
        out.append({q.Value(r, 0).toString(), q.Value(r, 1).toDouble()});
    return out;
}
