#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::idcard {
class IdCardReader;
}

// The identity-card dialog: reads a resident identity card, shows what it holds and creates a tenant from it,
// handing the new tenant over through the SelectedClient... values. One instance lives for the whole run; each
// showing opens the reader's port and each closing closes it.
class Tfrm_sfz : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_sfz(QWidget *parent = nullptr);
    ~Tfrm_sfz() override;

    // "读身份证": up to four attempts, then the focus goes to the phone.
    void ReadCard();
    // "保存信息".
    void SaveTenant();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void clearFields();
    bool readOnce(QString &failure);
    void openPort();
    void closePort();

    QLineEdit *lab_esName;
    QLabel *lab_esSex;
    QLabel *lab_esFolk;
    QLabel *lab_esBirth;
    QLabel *lab_esAddr;
    QLabel *lab_esID;
    QLabel *lab_esIssue;
    QLabel *Lab_jg;
    QLabel *Image1;
    QLineEdit *Edit2;
    QLineEdit *Edit1;
    QLineEdit *Edit3;
    QComboBox *ComboBox1;
    QPushButton *RzBitBtn5;
    QPushButton *RzBitBtn1;

    std::unique_ptr<platform::idcard::IdCardReader> m_reader;
    QString m_readerError; // why there is no reader
};

// The instance the main block made for the run.
void SetIdCardDialog(Tfrm_sfz *dialog);
// Shows that instance modally (open and return at once when ShowForm is non-blocking); nothing without one. After
// a save, appState().SelectedClientId holds the new tenant's id.
void OpenIdCardDialog();
