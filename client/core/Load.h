#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QWidget;

// The login window.
class TLoadForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLoadForm(QWidget *parent = nullptr);
    ~TLoadForm() override;

    QLineEdit *code9() const { return m_code9; }
    QLineEdit *name9() const { return m_name9; }

    void done(int result) override;

private:
    bool tryLogin();

    QLineEdit *m_code9;
    QLineEdit *m_name9;
    QPushButton *m_btnLogin;
    QPushButton *m_btnClose;
};

// Looks the operator up by code and checks the password against its hash. On success sets the operator's name
// and applies the rights. The name is returned through name (empty when not found).
bool CheckLogin(const QString &code, const QString &password, QString *name = nullptr);
// Changes an operator's password. True when refused (no operator with that code and old password).
// Raises SqlError when the new password could not be stored.
bool ChangePassword(const QString &code, const QString &newPassword, const QString &oldPassword);
