#pragma once

#include "client/tenancy/RecordEditor.h"

// The office-record editor: owners, safety checks, decoration deposits, client changes, announcements, work
// requests, weekly reports, leader tasks, liaison sheets and service companies.
class TfrmBaseinfo1 : public TfrmRecordEditor
{
    Q_OBJECT

public:
    explicit TfrmBaseinfo1(QWidget *parent = nullptr);
};
