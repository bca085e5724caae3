#pragma once

#include <QDate>
#include <QString>

#include <memory>

class QWidget;

class TclassFileBase_File
{
public:
    // Renames (moves) a file. On failure: the message "文件改名失败！" + old + " To " + new, and false.
    bool FileRename(const QString &oldPath, const QString &newPath);
    // The text after the last '\', '/' or ':'.
    QString FileNameOf(const QString &path);
    // From the last '.' after the last separator to the end, dot included; empty when none.
    QString FileExtOf(const QString &path);
};

class TclassFileBase_Copy
{
public:
    // Copies one file. When the destination exists, the copy gets another name in the destination's
    // folder and the existing file is left as it is. True on success.
    bool FileCopy(const QString &source, const QString &destination, QWidget *owner = nullptr);
};

class TclassFileBase
{
public:
    TclassFileBase();
    TclassFileBase_File &File() { return *m_file; }
    TclassFileBase_Copy &Copy() { return *m_copy; }

    // Appends text + CR LF to the daily log "yyyy-M-d" + "Log.Txt" in the machine folder, then raises a
    // platform::SqlError carrying that text. When the log cannot be written, a platform::FileError is raised.
    [[noreturn]] void LogErrorAndRaise(const QString &text);
    // The value, or an empty text when the file, section or key is missing.
    QString ReadIniString(const QString &fileName, const QString &section, const QString &key);
    // Writes one value; on failure shows "写InI文件错误，请查看输入信息是否正确！".
    void WriteIniString(const QString &fileName, const QString &section, const QString &key, const QString &value);

    // The path of the error log for a given day.
    static QString DailyLogPath(const QDate &day);

private:
    std::unique_ptr<TclassFileBase_File> m_file;
    std::unique_ptr<TclassFileBase_Copy> m_copy;
};
