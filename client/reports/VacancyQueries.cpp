#include "client/reports/VacancyQueries.h"

#include "client/core/SqlDates.h"
#include "lib/AllClass.h"
#include "platform/data/BatchInsert.h"
#include "platform/data/Dataset.h"
#include "platform/data/LikePattern.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace reports {

namespace {

// Walks the events of one day: let when the day has a let, else vacant when it has a check-out.
struct DayWalk
{
    bool let = false;

    // Applies the events of events[i] onwards that fall on day; returns the index after them and whether a let was
    // among them.
    qsizetype apply(const QList<RoomEvent> &events, qsizetype i, const QDate &day, bool &letThatDay)
    {
        bool lets = false;
        bool leaves = false;
        for (; i < events.size() && events[i].day == day; ++i)
            (events[i].let ? lets : leaves) = true;
        if (lets && !leaves)
            let = true;
        else if (leaves && !lets)
            let = false;
        letThatDay = lets;
        return i;
    }
};

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        GetAllClass().FileBase().LogErrorAndRaise(sql + QStringLiteral("\r\n") + q.lastError().text());
    return q;
}

void execOrRaise(QSqlQuery &q)
{
    if (!q.exec())
        GetAllClass().FileBase().LogErrorAndRaise(q.lastQuery() + QStringLiteral("\r\n") + q.lastError().text());
}

} // namespace

QList<bool> VacantDays(const QList<RoomEvent> &events, const QDate &monthStart)
{
    DayWalk walk;
    bool letThatDay = false;
    qsizetype i = 0;
    // the state on the month's first morning
    while (i < events.size() && events[i].day < monthStart)
        i = walk.apply(events, i, events[i].day, letThatDay);
    QList<bool> vacant;
    for (int d = 0; d < monthStart.daysInMonth(); ++d) {
        const QDate day = monthStart.addDays(d);
        i = walk.apply(events, i, day, letThatDay);
        vacant << !(walk.let || letThatDay);
    }
    return vacant;
}

void OpenVacancy(platform::Dataset &rows, int year, int month, const QString &officeFilter, const Progress &progress)
{
    const QDate start(year, month, 1);
    const QString end = start.addMonths(1).toString(Qt::ISODate);
    ReportRun run(rows);
    run.exec(QStringLiteral("delete from tmp_xzt"));
    const QSqlDatabase db = rows.Database();

    // every let and check-out before the month's end, per room in day order; an ended tenancy's own check-out date
    // counts as well, the same day twice changes nothing
    QSqlQuery read = prepared(db,
        QStringLiteral(
            "select fw_id, substr(startdate, 1, 10) as day, 1 from client_into where fw_id is not null and "
            "startdate < ? union all select fw_id, substr(tfdate, 1, 10), 0 from client_into where istrue = 0 and "
            "fw_id is not null and tfdate < ? union all select fw_id, substr(tfdate, 1, 10), 0 from tf where "
            "fw_id is not null and tfdate < ? order by 1, 2"));
    read.setForwardOnly(true);
    for (int i = 0; i < 3; ++i)
        read.addBindValue(end);
    execOrRaise(read);
    QHash<qint64, QList<RoomEvent>> events;
    while (read.next()) {
        const QDate day = QDate::fromString(read.value(1).toString(), Qt::ISODate);
        if (day.isValid())
            events[read.value(0).toLongLong()].append({day, read.value(2).toInt() == 1});
    }
    read.finish();

    struct Room
    {
        qint64 id;
        QVariant office;
        QVariant code;
    };
    QList<Room> rooms;
    QSqlQuery roomQuery
        = prepared(db, QStringLiteral("select id, expand30, code from baseinfo where flag = 4 order by id"));
    roomQuery.setForwardOnly(true);
    execOrRaise(roomQuery);
    while (roomQuery.next())
        rooms.append({roomQuery.value(0).toLongLong(), roomQuery.value(1), roomQuery.value(2)});
    roomQuery.finish();

    QStringList columns {QStringLiteral("fw_id"), QStringLiteral("glc"), QStringLiteral("fw_code")};
    for (int d = 1; d <= 31; ++d)
        columns << QStringLiteral("day%1").arg(d);
    columns << QStringLiteral("hjts");
    // many rooms to a statement: a server answers each statement in one round trip
    platform::data::BatchInsert insert(db, QStringLiteral("tmp_xzt"), columns, 100,
        [](const QString &text) { GetAllClass().FileBase().LogErrorAndRaise(text); });
    const QVariant none(QMetaType::fromType<int>());
    const int total = int(rooms.size());
    for (int r = 0; r < total; ++r) {
        const Room &room = rooms[r];
        const QList<bool> vacant = VacantDays(events.value(room.id), start);
        QVariantList values {room.id, room.office, room.code};
        int days = 0;
        for (int d = 0; d < 31; ++d) {
            const bool marked = d < vacant.size() && vacant[d];
            values << (marked ? QVariant(1) : none);
            days += marked ? 1 : 0;
        }
        values << days;
        insert.add(values);
        if (progress && ((r + 1) % 250 == 0 || r + 1 == total))
            progress(r + 1, total);
    }
    insert.finish();

    run.open(QStringLiteral("select * from tmp_xzt where %1 order by fw_id")
                 .arg(platform::LikeContainsSql(QStringLiteral("glc"))),
        {platform::LikeContains(officeFilter)});
    run.commit();
}

} // namespace reports
