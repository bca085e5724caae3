#pragma once

#include "client/tenancy/RecordEditor.h"

// The master-data editor: money records beside the rent business, their type lists, buildings, room and tenant
// types, client events, equipment and the operators.
class TfrmBaseinfo : public TfrmRecordEditor
{
    Q_OBJECT

public:
    explicit TfrmBaseinfo(QWidget *parent = nullptr);
};
