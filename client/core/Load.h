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

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool tryLogin();

    QLineEdit *m_code9;
    QLineEdit *m_name9;
    QPushButton *m_btnLogin;
    QPushButton *m_btnClose;
};

// How an operator code and password compare with the operator rows. Codes ignore letter case.
enum class OperatorCheck {
    Accepted, // one operator has the code, and the password is its password
    Refused, // no operator has that code and password
    SharedCode, // the password is right, but several operators have the code, so which one is meant is unknown
};

// The message for OperatorCheck::SharedCode.
QString SharedOperatorCodeMessage(const QString &code);

// Looks the operator up by code and checks the password against its hash. When accepted sets the operator's name
// and applies the rights. The name is returned through name (empty unless accepted).
OperatorCheck CheckLogin(const QString &code, const QString &password, QString *name = nullptr);
// Changes the password of the operator with that code and old password, that operator's row alone. Refused (nothing
// changed) when no operator has that code and old password. Raises SqlError when the new password could not be stored.
OperatorCheck ChangePassword(const QString &code, const QString &newPassword, const QString &oldPassword);
