#include "client/tenancy/uBaseinfo.h"

// Runs the shared record editor with the Baseinfo editor set, under the object name frmBaseinfo.
TfrmBaseinfo::TfrmBaseinfo(QWidget *parent)
    : TfrmRecordEditor(baseinfo::Editor::Baseinfo, QStringLiteral("frmBaseinfo"), parent)
{ }
