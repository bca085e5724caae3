#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class WaitPas;
namespace core {
enum class SealState;
}

// The administration dialog of password change (40), backup (42) and restore (43). It serves the function number
// that was current when it was created; its page and its OK button follow that number.
class TfrmSmallForm : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSmallForm(QWidget *parent = nullptr);

    int FunctionNumber() const { return m_functionNo; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildPages();
    void showPageOfFunction();
    void fillOperators();
    void okClicked();
    void changePassword();
    void backup();
    void restore();
    // Waits for the worker with a busy progress window; the user interface keeps running meanwhile.
    void waitFor(WaitPas &worker);
    void refuseRestore(const QString &reason);
    // Says where the replaced data are kept and ends the program.
    void restored(const QString &kept);
    // True when the backup's seal matches, or the operator chooses to restore it all the same.
    bool sealAccepted(core::SealState seal, const QString &file);

    const int m_functionNo;
    QTabWidget *m_pages = nullptr;
    QComboBox *m_opr = nullptr;
    QLineEdit *m_oldPwd = nullptr;
    QLineEdit *m_pwd = nullptr;
    QLineEdit *m_pwd1 = nullptr;
    QLineEdit *m_edtbackopr = nullptr;
    QLineEdit *m_edtbackdate = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
};

// Registers TfrmSmallForm as the window of functions 40, 42 and 43.
void RegisterAdminWindows();

// What ends the program after a restore (by default the event loops stop, without the main window's close steps);
// an empty handler puts the default back. Tests record it instead.
void SetRestoreEndHandler(std::function<void()> end);
