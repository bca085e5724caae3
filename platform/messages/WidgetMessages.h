#pragma once

#include "platform/messages/Messages.h"

namespace platform {

// The real dialogs, parented to the active window. Message boxes show their texts as plain text.
class WidgetMessages : public Messages
{
public:
    void showMessage(const QString &text) override;
    void messageBox(const QString &text, const QString &title) override;
    void warningBox(const QString &text, const QString &title) override;
    bool ask(const QString &text, const QString &title) override;
    Answer askYesNoCancel(const QString &text, const QString &title) override;
    bool confirm(const QString &text, const QString &title) override;
    void showError(const QString &text) override;
    std::optional<QString> inputText(const QString &title, const QString &prompt, const QString &initial) override;
    QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QString pickSaveFile(const QString &caption, const QString &folder, const QString &filter) override;
    bool choosePrinter(QPrinter &printer, int pageCount) override;
    bool openUrl(const QUrl &url) override;
};

// Where the operator keeps files: the documents folder, else home.
QString operatorFolder();

} // namespace platform
