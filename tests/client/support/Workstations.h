#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Other workstations on a fixture's database, as separate processes: copies of the test program itself, started
// with a job name. Each connects to the same database (the data folder's login.ini; on the server the fixture's
// schema, through the PGOPTIONS it inherits), prepares its job, and waits until every copy is ready; then all of
// them commit at the same moment.
namespace workstations {

struct Job
{
    // Runs after the connection, before the others are ready (ids, pending rows). Raising ends the workstation.
    std::function<void(const QStringList &args)> prepare;
    // The write that races; true when it went through.
    std::function<bool()> commit;
};

// Called first in main(), after the application object: when the program was started as a workstation, runs the
// named job and gives the exit code to return; nothing when it runs as the test program.
std::optional<int> runIfStarted(const QStringList &arguments, const QMap<QString, Job> &jobs);

struct Outcome
{
    bool succeeded = false;
    QStringList messages; // what the workstation showed, in order
    QString error; // set when it failed to start, prepare or finish
};

// Starts one workstation per argument list, each running the job against the data folder with its arguments; each
// is prepared before the next starts, then all commit at once. Their outcomes in start order.
QList<Outcome> race(const QString &dataFolder, const QString &job, const QList<QStringList> &arguments);

} // namespace workstations
