#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QPrinter;

namespace platform {

// Every message box, question, file chooser and the opening of files and links goes through this service,
// so that tests can put a recording fake in its place and assert the exact texts. Texts are shown as plain text,
// since many come from outside (a server, a file, the database).
class Messages
{
public:
    virtual ~Messages() = default;

    // The plain message: the application title and an OK button.
    virtual void showMessage(const QString &text) = 0;
    // A box with an OK button, titled "提示信息" unless another title is given.
    virtual void messageBox(const QString &text, const QString &title) = 0;
    void messageBox(const QString &text) { messageBox(text, infoTitle()); }
    // The same box with a warning icon.
    virtual void warningBox(const QString &text, const QString &title) = 0;
    void warningBox(const QString &text) { warningBox(text, infoTitle()); }
    // A yes/no question; true for yes.
    virtual bool ask(const QString &text, const QString &title) = 0;
    bool ask(const QString &text) { return ask(text, infoTitle()); }
    // A yes/no/cancel question (cancel: go back to what the user was doing). Recorded as a question like ask.
    enum class Answer { Yes, No, Cancel };
    virtual Answer askYesNoCancel(const QString &text, const QString &title) = 0;
    Answer askYesNoCancel(const QString &text) { return askYesNoCancel(text, infoTitle()); }
    // An OK/Cancel question; true for OK. Recorded as a question like ask.
    virtual bool confirm(const QString &text, const QString &title) { return ask(text, title); }
    bool confirm(const QString &text) { return confirm(text, infoTitle()); }
    // An error nobody handled, shown the way the default error display shows it.
    virtual void showError(const QString &text) = 0;
    // A line of text asked for; nothing when cancelled.
    virtual std::optional<QString> inputText(const QString &title, const QString &prompt, const QString &initial) = 0;
    // File choosers; an empty text when cancelled. The filter is Qt's ("Excel (*.xlsx *.xls)"). An empty folder
    // starts where the operator's files are: where this chooser was left last in this run, else the documents folder.
    virtual QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) = 0;
    // A file to write. A name without an extension gets the filter's one when the filter names exactly one. A file
    // that is already there is replaced only when the operator says so; 否 shows the chooser again. A caller with
    // its own rule for existing files (the backup) asks for CallerDecides and gets the name as it was chosen.
    enum class Existing { Ask, CallerDecides };
    QString chooseSaveFile(
        const QString &caption, const QString &folder, const QString &filter, Existing existing = Existing::Ask);
    // The chooser itself, as the operator left it: it asks nothing about existing files.
    virtual QString pickSaveFile(const QString &caption, const QString &folder, const QString &filter) = 0;
    // True for a name that may stand for a file; false, with a message, for one that stands for a folder (it ends
    // in "/" or names one). Asked before an extension is added to the name.
    bool namesAFile(const QString &path);
    // False, with a message, for a file nothing may write (paths::writeRefusal): a link, one of the database's
    // files, or something there that is no regular file (a folder, a pipe, a device). Nothing is opened to tell.
    bool mayWrite(const QString &path);
    // mayWrite, then asks whether a file that is there may be replaced (是/否); true when nothing is there.
    bool mayReplace(const QString &path);
    // The print dialog for a document of pageCount pages: a printer or a PDF file, copies, pages. It sets the
    // printer up and returns true to print; false when cancelled.
    virtual bool choosePrinter(QPrinter &printer, int pageCount) = 0;
    // Opens a file with the desktop's application, or a link in the browser. False when nothing opened it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Shows the folder in the desktop's file manager; when none opens it, says so and names the folder.
    void openFolder(const QString &folder);

    static QString infoTitle() { return QStringLiteral("提示信息"); }
};

// The application title shown on plain messages and error boxes ("Kelvora(Dunmere)" for the client).
QString applicationTitle();
void setApplicationTitle(const QString &title);
// Why the database or a file of SQLite's beside it is never read or written through a chooser.
QString databaseFileRefusal(const QString &path);
// Why a folder, a pipe or a device is never written as a file.
QString nonRegularFileRefusal(const QString &path);

// The service in force; the widget implementation unless a test has set another.
Messages &messages();
// Replaces the service; nullptr puts the widget implementation back.
void setMessages(std::shared_ptr<Messages> service);

} // namespace platform
