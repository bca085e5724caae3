/*
 * Runs each of six writers (PDF export, printing to a PDF file, workbook, template, daily log,
 * whole-content replacement) against each of five things placed at its target path, as one
 * data-driven Qt test. writeWith reduces any writer's outcome to one string, empty on success, so
 * the test body can treat all writers alike. Each row plants its object, lists the target's
 * folder, writes, and then checks that the database and the link target are unchanged, that the
 * absent path is still absent and that no new entry appeared. A regular file must be written with
 * no reason given. Every other plant must yield a reason with the matching refusal text, and a
 * planted link must still be a link afterwards.
 */
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "platform/base/ChosenFile.h"
#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/report/Render.h"
#include "platform/report/Template.h"
#include "platform/workbook/XlsxWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using testfiles::readAll;
using testfiles::writeFile;

namespace {

// Writes what the writer writes at the path; empty when it wrote, else the reason it gave.
QString writeWith(const QString &writer, const QString &path)
{
    // One empty page sized 210 by 297 gives both report writers something to write.
    platform::report::PreparedReport report;
    report.pages.append(platform::report::PreparedPage {QSizeF(210, 297), {}});
    try {
        if (writer == QLatin1String("PDF")) {
            platform::report::exportPdf(report, path);
        } else if (writer == QLatin1String("print to file")) {
            // The printer is given the path beforehand. Afterwards its output file name must read
            // the same, so printTo must leave the name as it found it even when it refuses the
            // path.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            platform::report::printTo(report, printer);
            if (printer.outputFileName() != path)
                return QStringLiteral("the printer's file name was not put back");
        } else if (writer == QLatin1String("workbook")) {
            QString error;
            // A one-column sheet headed "a" with one row holding 1. writeXlsx signals failure by
            // its return value and may leave the text empty, which becomes "failed" so the caller
            // still sees a non-empty reason.
            if (!platform::writeXlsx(path, {QStringLiteral("a")}, {{1}}, &error))
                return error.isEmpty() ? QStringLiteral("failed") : error;
        } else if (writer == QLatin1String("template")) {
            platform::report::Template().save(path);
        } else if (writer == QLatin1String("daily log")) {
            // The daily log ignores path and appends to the file dailyLogPath names for today,
            // which is why the test plants its object at that path for this writer.
            platform::appendToDailyLog(QStringLiteral("a line of the log"));
        } else {
            // Any writer name not matched above lands here, which covers the "whole content" row.
            platform::paths::replaceFileContent(path, "content");
        }
    } catch (const platform::AppError &e) {
        return e.message().isEmpty() ? QStringLiteral("failed") : e.message();
    }
    return {};
}

} // namespace

// Every write to a path an operator or a folder chose: a link planted there (to another file, to a file not there
// yet), a pipe, or the database under another name is refused and nothing is written anywhere; a regular file is
// replaced (the log appended to).
class ChosenFileTest : public QObject
{
    Q_OBJECT

private:
    // Built anew by init before each row and released by cleanup after it.
    std::unique_ptr<TestEnvironment> m_env;

private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void noWriteFollowsWhatWasPlanted_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("planted");
        const QStringList writers {QStringLiteral("PDF"), QStringLiteral("print to file"), QStringLiteral("workbook"),
            QStringLiteral("template"), QStringLiteral("daily log"), QStringLiteral("whole content")};
        const QStringList planted {QStringLiteral("link to a file"), QStringLiteral("link to nothing"),
            QStringLiteral("pipe"), QStringLiteral("the database"), QStringLiteral("regular file")};
        // Crosses the two lists: 6 writers by 5 plants gives 30 rows, named like "PDF, pipe".
        for (const QString &writer : writers)
            for (const QString &kind : planted)
                QTest::newRow(qPrintable(writer + QStringLiteral(", ") + kind)) << writer << kind;
    }
    void noWriteFollowsWhatWasPlanted()
    {
        QFETCH(QString, writer);
        QFETCH(QString, planted);
        // The database, the link target and the never-created absent path sit directly in the data
        // folder, apart from the shared folder the writers aim at.
        const QString database = m_env->dataFolder() + QStringLiteral("fw.db");
        writeFile(database, "the database");
        const QString victim = m_env->dataFolder() + QStringLiteral("victim.txt");
        writeFile(victim, "the victim");
        const QString absent = m_env->dataFolder() + QStringLiteral("absent.txt");
        const QString folder = m_env->dataFolder() + QStringLiteral("shared/");
        QVERIFY(QDir().mkpath(folder));
        // The daily log writes only to its own dated path, so for that writer the plant goes there
        // instead of into the shared folder.
        const QString path = writer == QLatin1String("daily log") ? platform::dailyLogPath(m_env->clock().today())
                                                                  : folder + QStringLiteral("out.file");
        const QFileInfo at(path);

        // Each plant occupies the write target. It is a symbolic link to the victim, or a dangling
        // link to the absent path, or a named pipe readable and writable only by its owner, or a
        // hard link that gives the database file a second name (a regular file sharing the
        // database's content), or an ordinary file holding "before".
        if (planted == QLatin1String("link to a file"))
            QVERIFY(QFile::link(victim, path));
        else if (planted == QLatin1String("link to nothing"))
            QVERIFY(QFile::link(absent, path));
        else if (planted == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (planted == QLatin1String("the database"))
            QCOMPARE(::link(QFile::encodeName(database).constData(), QFile::encodeName(path).constData()), 0);
        else
            writeFile(path, "before");
        // Listed before the write, hidden entries included, so a temporary file or folder a writer
        // leaves behind shows up as a difference.
        const QStringList folderBefore
            = QDir(at.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const QString reason = writeWith(writer, path);

        // Whatever was planted, the write must not have reached the database or the link target,
        // nor created the missing target of the dangling link.
        QCOMPARE(readAll(database), QByteArray("the database"));
        QCOMPARE(readAll(victim), QByteArray("the victim"));
        QVERIFY(!QFileInfo::exists(absent));
        // nothing left beside it: no temporary, no private folder
        QCOMPARE(
            QDir(at.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), folderBefore);
        // On a regular file every writer succeeds. The log appends rather than replaces, so it
        // must hold the old "before" followed by the line and CRLF, while every other writer must
        // leave something other than "before".
        if (planted == QLatin1String("regular file")) {
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
            const QByteArray now = readAll(path);
            QVERIFY(now != "before" || writer == QLatin1String("daily log"));
            QVERIFY(writer != QLatin1String("daily log") || now == "beforea line of the log\r\n");
            return;
        }
        QVERIFY(!reason.isEmpty());
        // a folder chosen by the operator hears why (the log's own failure is only warned about by its callers)
        if (writer != QLatin1String("daily log")) {
            // Picks the refusal text the reason must contain: either kind of link gives the link
            // message, the pipe gives the non-regular-file message, and the hard-linked database
            // gives the database message.
            const QString expected = planted.startsWith(QLatin1String("link")) ? platform::paths::linkRefusal(path)
                : planted == QLatin1String("pipe") ? platform::paths::nonRegularFileRefusal(path)
                                                   : platform::paths::databaseFileRefusal(path);
            QVERIFY2(reason.contains(expected), qPrintable(reason));
        }
        // A refusal leaves the plant as it was: links stay links, and the pipe and the hard link
        // do not become links.
        QVERIFY(QFileInfo(path).isSymLink() == planted.startsWith(QLatin1String("link")));
    }
};

QTEST_MAIN(ChosenFileTest)
#include "test_chosen_file.moc"
