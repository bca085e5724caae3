#pragma once

#include "client/tenancy/PickerDialog.h"

// The room picker: lists the rooms and hands the chosen one over through the SelectedRoom... values of AppState.
class TfrmSel_fw : public TfrmSelBase
{
    Q_OBJECT

public:
    explicit TfrmSel_fw(QWidget *parent = nullptr);
    ~TfrmSel_fw() override;

    platform::Dataset *cdsFw;

protected:
    void clearChoice() override;
    void loadAll() override;
    void search() override;
    void choose() override;

private:
    QLineEdit *m_edit1;
    QLineEdit *m_edit2;
};
