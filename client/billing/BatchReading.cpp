/*
 * Moves a batch of meter readings through the plcb staging table. StageRoomsDue fills the table
 * with the rooms due for a month and their previous readings, and ExportBatchWorkbook writes
 * staged rows to a workbook. ImportBatchWorkbook and StageBatchCells stage the rows of a filled-in
 * workbook. StagedReadings reads staged rows back, and ReviewBatch checks each row and posts the
 * bills. LastStagedRowId gives a rid that the export and StagedReadings take rows after, so a
 * caller can limit them to rows staged later. StageRoomsDue, StageBatchCells and ReviewBatch each
 * commit once, after their last row, so an exception on the way never reaches that commit.
 */
#include "client/billing/BatchReading.h"

#include "client/billing/BatchBillLookups.h"
#include "client/billing/BillLookups.h"
#include "client/billing/PaidRent.h"
#include "client/billing/ReadingStore.h"
#include "client/billing/ctr_CB.h"
#include "client/core/AppState.h"
#include "client/core/MeterReading.h"
#include "client/core/RecordHelpers.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/BatchInsert.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/XlsxWriter.h"

#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

// Every statement runs on the shared connection and raises on failure.
QSqlQuery run(const QString &sql, const QVariantList &values = {})
{
    return RunQueryOrRaise(platform::data::connection(), sql, values);
}

// A null progress callback is allowed and skipped.
void report(const BatchProgress &progress, int done, int total)
{
    if (progress)
        progress(done, total);
}

// A reading cell: a blank reads 0, a number or a number's text that number, any other text nothing.
std::optional<double> readingOf(const platform::WorkbookCell &cell)
{
    if (cell.kind == platform::WorkbookCell::Kind::Number)
        return cell.number;
    if (cell.text.trimmed().isEmpty())
        return 0.0;
    return platform::NumberFromText(cell.text.trimmed());
}

// A reading cell holding a number no meter can show (not finite, negative, too large, in a number cell or written
// as text, "inf" and "nan" included): the line that refuses its row, naming the row and the column's caption.
std::optional<QString> readingRefusal(const platform::WorksheetCells &cells, int r, const QStringList &captions)
{
    // Columns 4 to 11 hold the eight readings, a previous and a current for each meter.
    // captions.at(c - 1) is column c's caption.
    for (int c = 4; c <= 11; ++c) {
        const platform::WorkbookCell &cell = cells.cell(r, c);
        std::optional<double> value = readingOf(cell);
        if (!value) {
            bool ok = false;
            const double number = cell.text.trimmed().toDouble(&ok);
            if (ok)
                value = number;
        }
        if (value && !meter::IsReading(*value))
            return QStringLiteral("第%1行：%2%3，该行没有导入。").arg(r).arg(captions.at(c - 1), meter::ReadingRule());
    }
    return std::nullopt;
}

QString line(int n, const QString &text)
{
    return QStringLiteral("第") + QString::number(n) + QStringLiteral("条数据：") + text;
}

} // namespace

QStringList BatchColumnCaptions(const std::array<QString, 4> &meterNames)
{
    // Twelve captions, in the order of BatchStagingColumns: three, then a pair for each meter
    // name, then the office.
    QStringList captions {QStringLiteral("抄表月份"), QStringLiteral("房号"), QStringLiteral("客户名称")};
    for (const QString &name : meterNames)
        captions << name + QStringLiteral("前刻度") << name + QStringLiteral("现刻度");
    captions << QStringLiteral("管理处");
    return captions;
}

QStringList BatchStagingColumns()
{
    return {QStringLiteral("ts"), QStringLiteral("fw_code"), QStringLiteral("zkhname"), QStringLiteral("rsyl"),
        QStringLiteral("rs"), QStringLiteral("lsyl"), QStringLiteral("ls"), QStringLiteral("ydl"), QStringLiteral("df"),
        QStringLiteral("mqyl"), QStringLiteral("mq"), QStringLiteral("glc")};
}

int StageRoomsDue(int month, const BatchProgress &progress)
{
    const QSqlDatabase db = platform::data::connection();
    platform::Transaction tx(db);
    // Emptied inside the transaction, so earlier staged rows are gone once it commits.
    run(QStringLiteral("delete from plcb"));
    struct Due
    {
        qint64 roomId = 0;
        QString code, tenant, office, payType;
    };
    QList<Due> rooms;
    {
        // Takes current tenancies of rooms whose zjyxq month number is the month and that hold no
        // bill of that month. The "fw_id is not null" keeps NULL out of the NOT IN list, where it
        // would make the condition match no room at all.
        QSqlQuery q
            = run(QStringLiteral("select a.fw_id, a.fw_code, a.zkhname, b.expand30, a.jzlx "
                                 "from client_into a, baseinfo b "
                                 "where a.fw_id = b.id and b.flag = 4 and a.istrue = 1 and %1 = ? "
                                 "and a.fw_id not in (select fw_id from cb where thismonth = ? and fw_id is "
                                 "not null) order by a.id")
                      .arg(platform::data::monthNumberSql(platform::data::engineOf(db), QStringLiteral("b.zjyxq"))),
                {month, month});
        while (q.next())
            rooms.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                q.value(4).toString()});
    }
    QList<qint64> roomIds;
    for (const Due &due : std::as_const(rooms))
        roomIds << due.roomId;
    // One look-up object serves every due room. Its window starts a year before the month.
    BatchBillLookups lookups(db, {month});
    lookups.ReadByRoomIds(roomIds);
    Tclass_ctr_CB engine(lookups);
    platform::data::BatchInsert staged(db, QStringLiteral("plcb"),
        {QStringLiteral("ts"), QStringLiteral("fw_id"), QStringLiteral("fw_code"), QStringLiteral("zkhname"),
            QStringLiteral("glc"), QStringLiteral("jzlx"), QStringLiteral("rsyl"), QStringLiteral("lsyl"),
            QStringLiteral("ydl"), QStringLiteral("mqyl"), QStringLiteral("rs"), QStringLiteral("ls"),
            QStringLiteral("df"), QStringLiteral("mq")},
        100, [](const QString &text) { GetAllClass().FileBase().LogErrorAndRaise(text); });
    report(progress, 0, int(rooms.size()));
    int done = 0;
    for (const Due &due : std::as_const(rooms)) {
        BillRow row;
        const std::optional<BillTenancy> tenancy = lookups.Tenancy(due.roomId);
        try {
            engine.FillPreviousReadings(row, month, due.roomId, tenancy ? tenancy->jfdate : QString(), due.payType);
        } catch (const platform::SqlError &) {
            // A database failure propagates, so the transaction is never committed.
            throw;
        } catch (const platform::AppError &) {
            // no settlement day: the readings taken at check-in; the review refuses the row
            for (const Meter m : kMeters)
                row.meter(m).previous = tenancy ? tenancy->initialReadings[std::size_t(m)] : 0;
        }
        QVariantList values {month, due.roomId, due.code, due.tenant, due.office, due.payType};
        // The previous readings are written twice, as previous and as current, so each staged room
        // starts at zero use until its reading is filled in.
        for (int twice = 0; twice < 2; ++twice)
            for (const Meter m : kMeters)
                values << row.meter(m).previous;
        staged.add(values);
        report(progress, ++done, int(rooms.size()));
    }
    staged.finish();
    tx.commit();
    return int(rooms.size());
}

qint64 LastStagedRowId()
{
    // coalesce gives 0 for an empty table, so rid > 0 then takes every row.
    QSqlQuery q = run(QStringLiteral("select coalesce(max(rid), 0) from plcb"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

void ExportBatchWorkbook(const QString &path, const std::array<QString, 4> &meterNames, qint64 afterRowId)
{
    const QStringList columns = BatchStagingColumns();
    // One workbook row per staged row after afterRowId, in rid order, under the twelve captions.
    QSqlQuery q
        = run(QStringLiteral("select %1 from plcb where rid > ? order by rid").arg(columns.join(QLatin1Char(','))),
            {afterRowId});
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < columns.size(); ++c)
            row << q.value(c);
        rows << row;
    }
    QString error;
    if (!platform::writeXlsx(path, BatchColumnCaptions(meterNames), rows, &error))
        throw platform::FileError(error);
}

platform::WorkbookImportCount ImportBatchWorkbook(const QString &path, const std::array<QString, 4> &meterNames,
    const BatchProgress &progress, const platform::WorkbookWait &wait)
{
    // Any failure of the reading, a cancellation through wait included, ends the import before
    // anything is staged.
    return StageBatchCells(platform::readFirstWorksheet(path, kBatchWorkbookLimits, wait), meterNames, progress);
}

platform::WorkbookImportCount StageBatchCells(
    const platform::WorksheetCells &cells, const std::array<QString, 4> &meterNames, const BatchProgress &progress)
{
    constexpr int kLastRow = kBatchLastRow;
    const QStringList captions = BatchColumnCaptions(meterNames);
    platform::WorkbookImportCount count;
    count.cutOff = cells.cutOff();
    const QStringList columns = BatchStagingColumns();
    const QString sql
        = QStringLiteral("insert into plcb (%1) values (?,?,?,?,?,?,?,?,?,?,?,?)").arg(columns.join(QLatin1Char(',')));
    platform::Transaction tx;
    const int last = std::min(kLastRow, cells.rowCount());
    for (int r = kBatchFirstRow; r <= last; ++r) {
        // count.read counts every row holding data, whether it is staged, refused or skipped.
        if (platform::RowHoldsData(cells, r, 12))
            ++count.read;
        const QString month = cells.text(r, 1).trimmed();
        // A row is taken when it has month text, or when its month cell lacksValue even though the
        // text is empty.
        const bool taken = !month.isEmpty() || cells.cell(r, 1).lacksValue();
        if (!taken) {
            // no month: skipped
        } else if (const std::optional<QString> refusal = platform::FormulaRefusal(cells, r, captions)) {
            count.refused << *refusal;
        } else if (const std::optional<QString> refusal = readingRefusal(cells, r, captions)) {
            count.refused << *refusal;
        } else {
            QVariantList values {month, cells.text(r, 2).trimmed(), cells.text(r, 3).trimmed()};
            for (int c = 4; c <= 11; ++c) {
                const std::optional<double> reading = readingOf(cells.cell(r, c));
                const bool previous = c % 2 == 0;
                // An unreadable previous reading is staged as NULL, which StagedReadings marks as
                // unread and the review refuses. An unreadable current reading is staged as 0.
                values << (reading ? QVariant(*reading) : previous ? QVariant() : QVariant(0.0));
            }
            values << cells.text(r, 12).trimmed();
            run(sql, values);
            ++count.staged;
        }
        // Progress counts sheet rows, running from kBatchFirstRow up to last.
        report(progress, r, last);
    }
    tx.commit();
    return count;
}

QList<StagedReading> StagedReadings(qint64 afterRowId)
{
    QSqlQuery q = run(QStringLiteral("select ts, fw_code, rsyl, lsyl, ydl, mqyl, rs, ls, df, mq from plcb "
                                     "where rid > ? order by rid"),
        {afterRowId});
    QList<StagedReading> rows;
    while (q.next()) {
        StagedReading row;
        row.ts = q.value(0).toString();
        row.fw_code = q.value(1).toString();
        for (int i = 0; i < 4; ++i) {
            row.previousUnread[std::size_t(i)] = q.value(2 + i).isNull();
            row.previous[std::size_t(i)] = q.value(2 + i).toDouble();
            row.current[std::size_t(i)] = q.value(6 + i).toDouble();
        }
        rows << row;
    }
    return rows;
}

namespace {

// A row that passed the checks that need no database, waiting for its pass.
struct PendingReading
{
    // The row's place in the list given to ReviewBatch, plus one.
    int n = 0; // row number, from 1
    QString room;
    int month = 0;
    // Points into the list given to ReviewBatch, which outlives every pass.
    const StagedReading *staged = nullptr;
};

// The checks of a row that need no database, in order: the refusal's text, or nothing.
std::optional<QString> refusalBeforeLookups(const StagedReading &staged, const std::array<QString, 4> &meterNames)
{
    const QString room = staged.fw_code.trimmed();
    if (room.isEmpty())
        return QStringLiteral("没房号，处理失败");
    // Checks run in order: room, month, then every meter's unread previous reading before any
    // range check, then ranges, then decreases. A row with an unread hot reading and a cold
    // reading IsReading refuses gets only the unread message.
    if (!MonthFromText(staged.ts))
        return room + QStringLiteral("没抄表月份或抄表月份格式错误，处理失败");
    const Meter checkOrder[] = {Meter::Hot, Meter::Cold, Meter::Power, Meter::Gas};
    for (const Meter m : checkOrder)
        if (staged.previousUnread[std::size_t(m)])
            return room + QStringLiteral("的") + meterNames[std::size_t(m)]
                + QStringLiteral("前刻度不是数字，处理失败");
    for (const Meter m : checkOrder) {
        const auto i = std::size_t(m);
        if (!meter::IsReading(staged.previous[i]))
            return room + QStringLiteral("的") + meterNames[i] + QStringLiteral("前刻度") + meter::ReadingRule()
                + QStringLiteral("，处理失败");
        if (!meter::IsReading(staged.current[i]))
            return room + QStringLiteral("的") + meterNames[i] + QStringLiteral("现刻度") + meter::ReadingRule()
                + QStringLiteral("，处理失败");
    }
    for (const Meter m : checkOrder) {
        const auto i = std::size_t(m);
        if (staged.previous[i] > staged.current[i])
            return room + QStringLiteral("的") + meterNames[i]
                + QStringLiteral("现刻度小于前刻度，处理失败，此数据如果是换表，则要单个抄表处理");
    }
    return std::nullopt;
}

} // namespace

BatchResult ReviewBatch(const QList<StagedReading> &rows, const BatchProgress &progress)
{
    const QSqlDatabase db = platform::data::connection();
    const std::array<QString, 4> meterNames = appState().MeterNames;
    const QString operatorName = appState().OperatorName;
    const int total = int(rows.size());
    // Keyed by row number, so the lines come out in row order whichever pass refused them.
    QMap<int, QString> refused; // by row number
    int done = 0;
    report(progress, 0, total);

    // The rows are billed in passes: a room's first row in the first pass, its second in the second, and so on, so
    // that a pass reads each room once, ahead, and a later row of a room sees the bill of the earlier one.
    QList<QList<PendingReading>> passes;
    QHash<QString, int> rowsOfRoom;
    for (int i = 0; i < total; ++i) {
        const StagedReading &staged = rows.at(i);
        if (const std::optional<QString> refusal = refusalBeforeLookups(staged, meterNames)) {
            refused.insert(i + 1, line(i + 1, *refusal));
            report(progress, ++done, total);
            continue;
        }
        const QString room = staged.fw_code.trimmed();
        // Rows A, B, a, A, with a folding to A, put rows 1 and 2 in pass 0, row 3 in pass 1 and
        // row 4 in pass 2. No pass holds two codes with the same CodeKey, as ReadByRoomCodes
        // needs.
        const int pass = rowsOfRoom[BatchBillLookups::CodeKey(room)]++;
        if (passes.size() <= pass)
            passes.resize(pass + 1);
        passes[pass].append({i + 1, room, *MonthFromText(staged.ts), &staged});
    }

    // one transaction for the whole batch: a database failure posts none
    BatchResult result;
    platform::Transaction batch(db);
    for (const QList<PendingReading> &pass : std::as_const(passes)) {
        QStringList codes;
        QList<int> months;
        for (const PendingReading &p : pass) {
            codes << p.room;
            if (!months.contains(p.month))
                months << p.month;
        }
        // A fresh look-up per pass reads after the earlier passes were posted in this transaction,
        // so it sees their bills.
        BatchBillLookups lookups(db, months);
        lookups.ReadByRoomCodes(codes);
        Tclass_ctr_CB engine(lookups);
        QList<BillRow> bills;
        QList<RoomDateMove> moves;
        for (const PendingReading &p : pass) {
            const QString &room = p.room;
            const std::optional<BillRoom> found = lookups.OccupiedRoomByCode(room);
            const std::optional<BillTenancy> tenancy = found ? lookups.Tenancy(found->id) : std::nullopt;
            // A bill of the month already held refuses the row before the room and tenancy are
            // checked.
            if (lookups.HasBillOfMonth(room, p.month)) {
                refused.insert(p.n,
                    line(p.n,
                        room + QStringLiteral("的") + QString::number(p.month)
                            + QStringLiteral("已经抄过表，不能再生成数据")));
            } else if (!found || !tenancy) {
                refused.insert(p.n, line(p.n, room + QStringLiteral("无法识别")));
            } else {
                BillRow row;
                row.thismonth = p.month;
                row.cb_year = QString::number(p.month / 100);
                row.cb_month = QString::number(p.month % 100);
                row.fw_id = found->id;
                row.fwcode = found->dxze;
                row.fw_code = room;
                row.glc = found->expand30;
                row.zsb = found->expand6;
                row.zdb = found->zdb;
                row.jzlx = tenancy->jzlx;
                row.kh_id = tenancy->kh_id;
                row.zfdate = tenancy->startdate;
                try {
                    engine.FillPreviousReadings(row, p.month, found->id, tenancy->jfdate, tenancy->jzlx);
                    for (const Meter m : kMeters) {
                        // The staged readings replace the previous and current values
                        // FillPreviousReadings left in the meters.
                        row.meter(m).previous = p.staged->previous[std::size_t(m)];
                        row.meter(m).current = p.staged->current[std::size_t(m)];
                    }
                    engine.CalcBillRow(row, found->id, p.month);
                    const RoomDateMove move = engine.CompleteBillRow(row, p.month, ReadingWindow::Batch, operatorName);
                    if (RentPeriodAlreadyPaid(row.fwzj, row.cb_update, move.paidTo)) {
                        refused.insert(p.n,
                            line(p.n,
                                room + QStringLiteral("的") + QString::number(p.month)
                                    + PaidRentRefusal(row.cb_update, move.paidTo)));
                    } else {
                        // moves and bills grow together, so each posted row stays paired with its
                        // move by position.
                        moves << move;
                        bills << row;
                    }
                } catch (const platform::SqlError &) {
                    // A database failure ends the whole review uncommitted; any other AppError
                    // refuses only this row.
                    throw;
                } catch (const platform::AppError &refusal) {
                    refused.insert(
                        p.n, line(p.n, room + QStringLiteral("，") + refusal.message() + QStringLiteral("处理失败")));
                }
            }
            report(progress, ++done, total);
        }
        // Each pass is posted before the next pass's look-ups read, so those look-ups see its
        // bills.
        PostBillRows(db, bills, moves);
        result.posted += int(bills.size());
    }
    batch.commit();
    // The refusal lines, in row order.
    result.lines = refused.values();
    report(progress, total, total);
    return result;
}
