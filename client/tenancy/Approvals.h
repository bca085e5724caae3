#pragma once

#include <QString>

namespace platform {
class Dataset;
}

// One kind of office record that a leader or an employee marks as done in an approval window: the work requests
// (approved in "工作审批") and the leader tasks (executed in "员工查看任务"). Both windows are the same window with
// these texts.
struct ApprovalKind
{
    int flag; // kind in baseinfo1
    QString queryName; // the window's query
    QString title;
    // list and read-only box: code, name, expand9 (登记日期), memo1; list only: expand2, expand11
    QString codeCaption;
    QString nameCaption;
    QString contentCaption;
    QString expand2Caption;
    QString doneCaption;
    QString infoBox;
    // editable box: memo2, expand1, expand10
    QString workBox;
    QString resultCaption;
    QString byCaption;
    QString dateCaption;
    // buttons and their messages
    QString doButton;
    QString undoButton;
    QString nothingToDo;
    QString nothingToUndo;
    QString done;
    QString undone;
};

// Work requests (85), function 177.
const ApprovalKind &WorkRequestApproval();
// Leader tasks (87), function 197.
const ApprovalKind &LeaderTaskExecution();

// Opens the kind's records, unordered, on the first row.
void OpenApprovalList(platform::Dataset &query, const ApprovalKind &kind);

// Marks the current record done (expand11 true) or not done again, with everything typed into it, posts it with the
// save stamp, reads the list again (back on the first row) and says so. An empty list only gets its message (false).
// A failed post raises with nothing reported as done: the record keeps its previous mark and what was typed stays
// pending.
bool SetRecordDone(platform::Dataset &query, const ApprovalKind &kind, bool done);
