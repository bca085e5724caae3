#pragma once

#include "client/reports/StatisticsQueries.h"

#include <QDate>
#include <QList>
#include <QString>

namespace platform {
class Dataset;
}

namespace reports {

// A let (contract start) or a check-out of a room, on a day.
struct RoomEvent
{
    QDate day;
    bool let = false;
};

// The vacant days of the month of monthStart (true = vacant, one entry per day) from the room's lets and check-outs
// ordered by day. A room is let from its start day and vacant from its check-out day; before its first let it is
// vacant. On a day with a check-out and a let the room is let (one tenant leaves, the next arrives, or both the same
// day).
QList<bool> VacantDays(const QList<RoomEvent> &events, const QDate &monthStart);

// The vacancy of every room in the month in tmp_xzt: one line per room with day1 to dayN 1 on its vacant days and
// their number hjts; opens the lines whose office contains officeFilter. progress is told after every few rooms.
void OpenVacancy(
    platform::Dataset &rows, int year, int month, const QString &officeFilter, const Progress &progress = {});

} // namespace reports
