#pragma once

#include <QDialog>

class QPushButton;

// The data reset window. One instance lives for the whole run and is shown again on every use.
class TfrmSjql : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSjql(QWidget *parent = nullptr);
    ~TfrmSjql() override;

    // Shows the window modally (or open, when ShowForm is non-blocking), for operators holding the reset right
    // only; others get the refusal message.
    void Execute();

private:
    void confirmAndReset();

    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
};

// The function whose right governs the data reset: the console's (system maintenance).
constexpr int kDataResetRightFunction = 109;

// Empties the business tables in one transaction, keeping the twelve seed rows of baseinfo, and seeds maxvalue
// again with the highest id each table still holds (at least 12 for baseinfo), so no new id meets a kept row.
// Raises SqlError (the statement logged) and changes nothing when a statement fails.
void ResetData();
