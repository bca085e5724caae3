#pragma once

#include <QDialog>
#include <QHash>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The batch room dialog: many rooms of one building from a comma-separated list of room numbers, all with the same
// type, area, prices, fees and meters. One instance lives for the whole run; what was typed stays for the next use.
class TfrmPlfh : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPlfh(QWidget *parent = nullptr);
    ~TfrmPlfh() override;

    // Shows the dialog modally (or open, when ShowForm is non-blocking).
    void Execute();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void BitBtn4Click();
    QLineEdit *edit(const char *objectName, const QString &text);

    QComboBox *m_building;
    QComboBox *m_roomType;
    QComboBox *m_orientation;
    QPlainTextEdit *m_roomNumbers;
    QLineEdit *m_office;
    QLineEdit *m_waterMeter;
    QLineEdit *m_powerMeter;
    QHash<QString, QLineEdit *> m_numbers; // by column
    std::array<QLabel *, 8> m_feeLabels {};
    std::array<QLabel *, 4> m_meterLabels {};
};

// The dialog of the run (created by the main block); nullptr when there is none.
TfrmPlfh *frmPlfh();
