#pragma once

#include "client/tenancy/PickerDialog.h"

// The tenant picker: lists the registered tenants and hands the chosen one over through the SelectedClient...
// values of AppState.
class TfrmSel_client : public TfrmSelBase
{
    Q_OBJECT

public:
    explicit TfrmSel_client(QWidget *parent = nullptr);
    ~TfrmSel_client() override;

    platform::Dataset *cdsClient;

protected:
    void clearChoice() override;
    void loadAll() override;
    void search() override;
    void choose() override;

private:
    platform::Dataset *m_rooms; // what the room column shows
    QLineEdit *m_edit1;
};
