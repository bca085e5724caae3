#include "client/billing/BatchReading.h"

#include "client/billing/BillLookups.h"
#include "client/billing/ReadingStore.h"
#include "client/billing/ctr_CB.h"
#include "client/core/AppState.h"
#include "client/core/RecordHelpers.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/XlsxWriter.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

QSqlQuery run(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        GetAllClass().FileBase().LogErrorAndRaise(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        GetAllClass().FileBase().LogErrorAndRaise(sql);
    return q;
}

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

QString line(int n, const QString &text)
{
    return QStringLiteral("第") + QString::number(n) + QStringLiteral("条数据：") + text;
}

} // namespace

QStringList BatchColumnCaptions(const std::array<QString, 4> &meterNames)
{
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
    platform::Transaction tx;
    run(QStringLiteral("delete from plcb"));
    run(QStringLiteral("insert into plcb (ts, fw_id, fw_code, zkhname, glc, jzlx) "
                       "select ?, a.fw_id, a.fw_code, a.zkhname, b.expand30, a.jzlx from client_into a, baseinfo b "
                       "where a.fw_id = b.id and b.flag = 4 and a.istrue = 1 "
                       "and %1 = ? "
                       "and a.fw_id not in (select fw_id from cb where thismonth = ? and fw_id is not null)")
            .arg(platform::data::monthNumberSql(platform::data::currentEngine(), QStringLiteral("b.zjyxq"))),
        {month, month, month});
    QList<QPair<qint64, QString>> rooms;
    {
        QSqlQuery q = run(QStringLiteral("select fw_id, jzlx from plcb order by rid"));
        while (q.next())
            rooms.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    DbBillLookups lookups;
    Tclass_ctr_CB engine(lookups);
    report(progress, 0, int(rooms.size()));
    int done = 0;
    for (const auto &[roomId, payType] : rooms) {
        BillRow row;
        const std::optional<BillTenancy> tenancy = lookups.Tenancy(roomId);
        try {
            engine.FillPreviousReadings(row, month, roomId, tenancy ? tenancy->jfdate : QString(), payType);
        } catch (const platform::SqlError &) {
            throw;
        } catch (const platform::AppError &) {
            // no settlement day: the readings taken at check-in; the review refuses the row
            for (const Meter m : kMeters)
                row.meter(m).previous = tenancy ? tenancy->initialReadings[std::size_t(m)] : 0;
        }
        QVariantList values;
        for (const Meter m : kMeters)
            values << row.meter(m).previous;
        values = values + values;
        values << roomId;
        run(QStringLiteral("update plcb set rsyl = ?, lsyl = ?, ydl = ?, mqyl = ?, rs = ?, ls = ?, df = ?, mq = ? "
                           "where fw_id = ?"),
            values);
        report(progress, ++done, int(rooms.size()));
    }
    tx.commit();
    return int(rooms.size());
}

qint64 LastStagedRowId()
{
    QSqlQuery q = run(QStringLiteral("select coalesce(max(rid), 0) from plcb"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

void ExportBatchWorkbook(const QString &path, const std::array<QString, 4> &meterNames, qint64 afterRowId)
{
    const QStringList columns = BatchStagingColumns();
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

platform::WorkbookImportCount ImportBatchWorkbook(const QString &path, const BatchProgress &progress)
{
    constexpr int kLastRow = kBatchLastRow;
    const platform::WorksheetCells cells = platform::readFirstWorksheet(path, {kLastRow, 12});
    platform::WorkbookImportCount count;
    count.cutOff = cells.cutOff();
    const QStringList columns = BatchStagingColumns();
    const QString sql
        = QStringLiteral("insert into plcb (%1) values (?,?,?,?,?,?,?,?,?,?,?,?)").arg(columns.join(QLatin1Char(',')));
    platform::Transaction tx;
    const int last = std::min(kLastRow, cells.rowCount());
    for (int r = kBatchFirstRow; r <= last; ++r) {
        if (platform::RowHoldsData(cells, r, 12))
            ++count.read;
        const QString month = cells.text(r, 1).trimmed();
        if (!month.isEmpty()) {
            QVariantList values {month, cells.text(r, 2).trimmed(), cells.text(r, 3).trimmed()};
            for (int c = 4; c <= 11; ++c) {
                const std::optional<double> reading = readingOf(cells.cell(r, c));
                const bool previous = c % 2 == 0;
                values << (reading ? QVariant(*reading) : previous ? QVariant() : QVariant(0.0));
            }
            values << cells.text(r, 12).trimmed();
            run(sql, values);
            ++count.staged;
        }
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

BatchResult ReviewBatch(const QList<StagedReading> &rows, const BatchProgress &progress)
{
    BatchResult result;
    const QSqlDatabase db = QSqlDatabase::database();
    DbBillLookups lookups(db);
    Tclass_ctr_CB engine(lookups);
    const std::array<QString, 4> meterNames = lookups.Settings().MeterNames;
    const QString operatorName = appState().OperatorName;
    QSqlQuery alreadyRead(db);
    alreadyRead.setForwardOnly(true);
    const QString alreadyReadSql = QStringLiteral("select 1 from cb where istrue = 1 and thismonth = ? and fw_id in "
                                                  "(select id from baseinfo where flag = 4 and code = ?) limit 1");
    alreadyRead.prepare(alreadyReadSql);
    const Meter checkOrder[] = {Meter::Hot, Meter::Cold, Meter::Power, Meter::Gas};

    // one transaction for the whole batch, each bill in a savepoint of its own: a refused row leaves the others,
    // and the batch lands with one commit
    platform::Transaction batch(db);
    report(progress, 0, int(rows.size()));
    int n = 0;
    for (const StagedReading &staged : rows) {
        ++n;
        report(progress, n - 1, int(rows.size()));
        const QString room = staged.fw_code.trimmed();
        if (room.isEmpty()) {
            result.lines << line(n, QStringLiteral("没房号，处理失败"));
            continue;
        }
        const std::optional<int> month = MonthFromText(staged.ts);
        if (!month) {
            result.lines << line(n, room + QStringLiteral("没抄表月份或抄表月份格式错误，处理失败"));
            continue;
        }
        const auto unread = std::find_if(std::begin(checkOrder), std::end(checkOrder),
            [&staged](Meter m) { return staged.previousUnread[std::size_t(m)]; });
        if (unread != std::end(checkOrder)) {
            result.lines << line(n,
                room + QStringLiteral("的") + meterNames[std::size_t(*unread)]
                    + QStringLiteral("前刻度不是数字，处理失败"));
            continue;
        }
        bool below = false;
        for (const Meter m : checkOrder) {
            const auto i = std::size_t(m);
            if (staged.previous[i] > staged.current[i]) {
                result.lines << line(n,
                    room + QStringLiteral("的") + meterNames[i]
                        + QStringLiteral("现刻度小于前刻度，处理失败，此数据如果是换表，则要单个抄表处理"));
                below = true;
                break;
            }
        }
        if (below)
            continue;
        alreadyRead.bindValue(0, *month);
        alreadyRead.bindValue(1, room);
        if (!alreadyRead.exec())
            GetAllClass().FileBase().LogErrorAndRaise(alreadyReadSql);
        const bool read = alreadyRead.next();
        alreadyRead.finish();
        if (read) {
            result.lines << line(n,
                room + QStringLiteral("的") + QString::number(*month) + QStringLiteral("已经抄过表，不能再生成数据"));
            continue;
        }
        const std::optional<BillRoom> found = lookups.OccupiedRoomByCode(room);
        const std::optional<BillTenancy> tenancy = found ? lookups.Tenancy(found->id) : std::nullopt;
        if (!found || !tenancy) {
            result.lines << line(n, room + QStringLiteral("无法识别"));
            continue;
        }

        BillRow row;
        row.thismonth = *month;
        row.cb_year = QString::number(*month / 100);
        row.cb_month = QString::number(*month % 100);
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
            engine.FillPreviousReadings(row, *month, found->id, tenancy->jfdate, tenancy->jzlx);
            for (const Meter m : kMeters) {
                row.meter(m).previous = staged.previous[std::size_t(m)];
                row.meter(m).current = staged.current[std::size_t(m)];
            }
            engine.CalcBillRow(row, found->id, *month);
            const RoomDateMove move = engine.CompleteBillRow(row, *month, ReadingWindow::Batch, operatorName);
            PostBillRow(db, row, move, false);
            ++result.posted;
        } catch (const platform::SqlError &) {
            throw;
        } catch (const platform::AppError &refused) {
            result.lines << line(n, room + QStringLiteral("，") + refused.message() + QStringLiteral("处理失败"));
        }
    }
    batch.commit();
    report(progress, int(rows.size()), int(rows.size()));
    return result;
}
