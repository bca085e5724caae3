/*
 * Tests the process helpers against real child processes. Two copies of sleep run under one
 * temporary name and a third runs under another, so finding and killing by name can be checked to
 * reach only the matching pair. A second test checks that a detached start reports false for a
 * path with no program and true for one that exists.
 */
#include "platform/process/Process.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Finding and ending the user's processes by program name, and starting one detached.
class ProcessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsOnlyTheNamedPrograms()
    {
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/kv_sleeper");
        const QString other = dir.path() + QStringLiteral("/kv_other");
        // Copying gives each child a file name of its own, so matching goes by these names and not
        // by sleep.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), other));

        QProcess a, b, keep;
        a.start(program, {QStringLiteral("30")});
        b.start(program, {QStringLiteral("30")});
        keep.start(other, {QStringLiteral("30")});
        QVERIFY(a.waitForStarted() && b.waitForStarted() && keep.waitForStarted());

        // by file name, without regard to case, or by full path
        QCOMPARE(platform::process::FindByName(QStringLiteral("KV_SLEEPER")).size(), 2);
        QCOMPARE(platform::process::FindByName(program).size(), 2);
        QCOMPARE(platform::process::KillByName(QStringLiteral("kv_sleeper")), 2);
        QVERIFY(a.waitForFinished(2000) && b.waitForFinished(2000));
        QCOMPARE(keep.state(), QProcess::Running);
        // Once both are gone, a repeated kill finds nothing and returns 0.
        QCOMPARE(platform::process::KillByName(QStringLiteral("kv_sleeper")), 0);
        keep.kill();
        keep.waitForFinished();
    }

    void startsOnlyWhatExists()
    {
        QVERIFY(!platform::process::StartDetached(QStringLiteral("/nonexistent/nuvreth")));
        QVERIFY(platform::process::StartDetached(QStringLiteral("/bin/true")));
    }
};

QTEST_GUILESS_MAIN(ProcessTest)
#include "test_process.moc"
