#pragma once

#include <QByteArray>
#include <QString>

// Files written at a path an operator or a folder chose (an export, a backup and its seal, a template, the daily
// log). No such write follows a link: whoever may write in a shared folder could plant one there, pointing at the
// database or any other file of the user. A link (whatever it points to), something that is no regular file (a
// folder, a pipe, a socket, a device) and the database itself are refused before anything is written.
namespace platform::paths {

// The operator's sentences for the refusals.
QString databaseFileRefusal(const QString &path);
QString nonRegularFileRefusal(const QString &path);
QString linkRefusal(const QString &path);

// Why nothing may be written at the path, as the operator reads it; empty when a file may be made or replaced there
// (nothing is there, or a regular file that is not the database). Told by lstat and stat alone: nothing is opened.
QString writeRefusal(const QString &path);

// What opening for writing does with a file that is there.
enum class Opening {
    Empty, // emptied first
    Append, // written after its end
    AsItIs, // kept as it is, opened for reading as well (a download that goes on where it stopped)
};
// Opens the path for writing, never through a link: made when missing (owner-only when ownerOnly, else as the umask
// lets), else opened as it stands and checked to be a regular file. The database is refused before it is opened.
// Returns the descriptor (close-on-exec); raises FileError with the refusal or the system's reason.
int openForWriting(const QString &path, Opening opening, bool ownerOnly = false);

// The whole new content of the file: written to a new file beside it, synced and renamed over it (the rename
// replaces a name, it never writes through a link). Refused as writeRefusal says. Raises FileError.
void replaceFileContent(const QString &path, const QByteArray &content);

// For writers that make their file by name (the PDF writer, the printer, the workbook library): they write to path()
// in a folder of this user's own beside the target (mode 0700, so nobody else can plant anything there), and
// commit() renames the result over the target, checked again first. The folder goes with the object. Raises
// FileError with the refusal when the target may not be written, or when the folder cannot be made.
class WrittenBeside
{
public:
    explicit WrittenBeside(const QString &target);
    ~WrittenBeside();
    WrittenBeside(const WrittenBeside &) = delete;
    WrittenBeside &operator=(const WrittenBeside &) = delete;

    QString path() const { return m_file; }
    void commit();

private:
    QString m_target;
    QString m_folder;
    QString m_file;
};

} // namespace platform::paths
