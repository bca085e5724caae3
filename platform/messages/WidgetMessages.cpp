#include "platform/messages/WidgetMessages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace platform {

namespace {
QWidget *owner()
{
    return QApplication::activeWindow();
}
} // namespace

void WidgetMessages::showMessage(const QString &text)
{
    QMessageBox::information(owner(), applicationTitle(), text, QMessageBox::Ok);
}

void WidgetMessages::messageBox(const QString &text, const QString &title)
{
    QMessageBox::information(owner(), title, text, QMessageBox::Ok);
}

bool WidgetMessages::ask(const QString &text, const QString &title)
{
    return QMessageBox::question(owner(), title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

Messages::Answer WidgetMessages::askYesNoCancel(const QString &text, const QString &title)
{
    switch (QMessageBox::question(
        owner(), title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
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
    return QMessageBox::question(owner(), title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void WidgetMessages::showError(const QString &text)
{
    QMessageBox::critical(owner(), applicationTitle(), text, QMessageBox::Ok);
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
    return QFileDialog::getOpenFileName(owner(), caption, folder, filter);
}

QString WidgetMessages::chooseSaveFile(const QString &caption, const QString &folder, const QString &filter)
{
    // the callers decide themselves what may be replaced (a backup only replaces a backup)
    return QFileDialog::getSaveFileName(owner(), caption, folder, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

bool WidgetMessages::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace platform
