#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <optional>

class QLabel;

// The about window: the supplier's contact texts from login.ini.
class TfrmWelcome : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmWelcome(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_image1;
    QLabel *m_web;
};

// The address of the supplier's web site when it is an http or https link (a bare host name such as
// "www.example.com" counts as http); nothing for any other text.
std::optional<QUrl> SupplierLinkUrl(const QString &text);
// Opens the link in the browser; anything but an http or https address is refused. True when it was opened.
bool OpenSupplierLink(const QString &text);
