#include "client/tenancy/uBaseinfo1.h"

// Runs the shared record editor with the Baseinfo1 editor set, under the object name frmBaseinfo1.
TfrmBaseinfo1::TfrmBaseinfo1(QWidget *parent)
    : TfrmRecordEditor(baseinfo::Editor::Baseinfo1, QStringLiteral("frmBaseinfo1"), parent)
{ }
