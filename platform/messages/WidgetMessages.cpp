#include "platform/messages/WidgetMessages.h"

#include "platform/base/DatabaseFiles.h"
#include "platform/messages/FileColumns.h"
#include "platform/messages/FileIcons.h"
#include "platform/messages/PrintDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTreeView>

namespace platform {

namespace {

QWidget *owner()
{
    return QApplication::activeWindow();
}

// A box is as wide as its text, and the window manager elides a title that does not fit beside its own icon and
// buttons ("提示信息" became "提…息" over a short text): the box keeps room for the whole title.
void makeRoomForTitle(QMessageBox &box, const QString &title)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || title.isEmpty())
        return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25); // title bars often draw larger than the dialog's text
    const int titleBarExtras = 180; // the window icon and the minimise, maximise and close buttons
    const int width = QFontMetrics(font).horizontalAdvance(title) + titleBarExtras;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
        grid->columnCount());
}

// Texts often come from outside (a server's error, a file, the database): they are shown as they stand, never
// read as markup, so an image or link inside one is neither loaded nor followed.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, owner());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    makeRoomForTitle(box, title);
    box.exec();
    return box.standardButton(box.clickedButton());
}

// The folder each chooser last left, by its caption, for this run.
QHash<QString, QString> &lastFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}

// Size, type and date as wide as what they show (Qt sizes them for English texts); the name takes the rest.
void fitFileColumns(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// Qt's own widget dialog: a desktop's native one runs in this process too and reads the files it lists. Its
// icons and types come from the names alone, so no file is opened until the caller opens the one chosen.
QString chooseFile(QFileDialog::AcceptMode mode, const QString &caption, const QString &folder, const QString &filter)
{
    QString start = folder;
    if (start.isEmpty())
        start = lastFolders().value(caption);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = operatorFolder();

    FileIcons icons; // outlives the dialog
    QFileDialog dialog(owner(), caption, start, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setProxyModel(new FileColumns(&dialog)); // sizes and dates in Chinese, whatever the machine's locale
    fitFileColumns(dialog);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setFileMode(QFileDialog::AnyFile);
        // the program's own question follows the choice (Messages::chooseSaveFile), so that tests can answer it
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    while (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty())
            return {};
        // read or written by the caller, the database would lose its locks (or its content)
        if (paths::isDatabaseFile(chosen.first())) {
            messages().messageBox(databaseFileRefusal(chosen.first()));
            continue;
        }
        lastFolders().insert(caption, QFileInfo(chosen.first()).absolutePath());
        return chosen.first();
    }
    return {};
}

} // namespace

QString operatorFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void WidgetMessages::showMessage(const QString &text)
{
    showBox(QMessageBox::Information, applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetMessages::messageBox(const QString &text, const QString &title)
{
    showBox(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetMessages::warningBox(const QString &text, const QString &title)
{
    showBox(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool WidgetMessages::ask(const QString &text, const QString &title)
{
    return showBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

Messages::Answer WidgetMessages::askYesNoCancel(const QString &text, const QString &title)
{
    switch (showBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool WidgetMessages::confirm(const QString &text, const QString &title)
{
    return showBox(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void WidgetMessages::showError(const QString &text)
{
    showBox(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

std::optional<QString> WidgetMessages::inputText(const QString &title, const QString &prompt, const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner(), title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString WidgetMessages::chooseOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    return chooseFile(QFileDialog::AcceptOpen, caption, folder, filter);
}

QString WidgetMessages::pickSaveFile(const QString &caption, const QString &folder, const QString &filter)
{
    return chooseFile(QFileDialog::AcceptSave, caption, folder, filter);
}

bool WidgetMessages::choosePrinter(QPrinter &printer, int pageCount)
{
    PrintDialog dialog(printer, pageCount, owner());
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetMessages::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace platform
