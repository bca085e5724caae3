/*
 * Supplies the two fixed approval kinds, plus the list query and the done-marking that both
 * approval windows share. Each kind is built once as a function-local static, so callers can hold
 * the returned references for the life of the program. OpenApprovalList filters baseinfo1 by the
 * kind's flag. SetRecordDone then works on that query's current row: it writes expand11, posts,
 * reads the list again and reports, using the kind's texts.
 */
#include "client/tenancy/Approvals.h"

#include "client/core/RecordHelpers.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QVariant>

const ApprovalKind &WorkRequestApproval()
{
    // Built on the first call only. Flag 85 is the value OpenApprovalList binds into its where
    // clause for this kind.
    static const ApprovalKind kind {
        .flag = 85,
        .queryName = QStringLiteral("cdsGzqk"),
        .title = QStringLiteral("工作审批"),
        .codeCaption = QStringLiteral("工作标题"),
        .nameCaption = QStringLiteral("起草人"),
        .contentCaption = QStringLiteral("工作内容"),
        .expand2Caption = QStringLiteral("请示领导"),
        .doneCaption = QStringLiteral("已审批"),
        .infoBox = QStringLiteral("工作情况信息框"),
        .workBox = QStringLiteral("工作情况审批处理"),
        .resultCaption = QStringLiteral("审批结果"),
        .byCaption = QStringLiteral("审批人"),
        .dateCaption = QStringLiteral("审批日期"),
        .doButton = QStringLiteral("审批"),
        .undoButton = QStringLiteral("取消审批"),
        .nothingToDo = QStringLiteral("没有需要审批的工作!"),
        .nothingToUndo = QStringLiteral("没有需要取消审批的工作!"),
        .done = QStringLiteral("审批完毕!"),
        .undone = QStringLiteral("取消审批完毕!"),
    };
    return kind;
}

const ApprovalKind &LeaderTaskExecution()
{
    // Same layout as the work requests, with flag 87 and the texts of the task window.
    static const ApprovalKind kind {
        .flag = 87,
        .queryName = QStringLiteral("cdsLdrw"),
        .title = QStringLiteral("员工查看任务"),
        .codeCaption = QStringLiteral("任务标题"),
        .nameCaption = QStringLiteral("领导"),
        .contentCaption = QStringLiteral("任务内容"),
        .expand2Caption = QStringLiteral("任务执行人"),
        .doneCaption = QStringLiteral("已执行"),
        .infoBox = QStringLiteral("员工任务信息框"),
        .workBox = QStringLiteral("任务执行情况录入"),
        .resultCaption = QStringLiteral("执行结果"),
        .byCaption = QStringLiteral("执行人"),
        .dateCaption = QStringLiteral("执行日期"),
        .doButton = QStringLiteral("确定"),
        .undoButton = QStringLiteral("取消执行"),
        .nothingToDo = QStringLiteral("没有执行的工作!"),
        .nothingToUndo = QStringLiteral("没有需要取消执行的工作!"),
        .done = QStringLiteral("执行完毕!"),
        .undone = QStringLiteral("取消执行完毕!"),
    };
    return kind;
}

void OpenApprovalList(platform::Dataset &query, const ApprovalKind &kind)
{
    // The flag is bound as a parameter, so both kinds run the same statement text.
    query.SetSql(QStringLiteral("select * from baseinfo1 where flag = ?"));
    query.SetParams({kind.flag});
    query.Open();
}

bool SetRecordDone(platform::Dataset &query, const ApprovalKind &kind, bool done)
{
    // A negative Row() is treated like an empty list, because there is no current record to mark.
    if (!query.Active() || query.IsEmpty() || query.Row() < 0) {
        platform::messages().messageBox(done ? kind.nothingToDo : kind.nothingToUndo);
        return false;
    }
    // Read before Edit(), because afterwards the dataset is in editing either way and the catch
    // could no longer tell a record the user was typing into from one only being browsed.
    const bool typedInto = query.state() != platform::Dataset::State::Browse;
    query.Edit();
    platform::Field mark = query.FieldByName(QStringLiteral("expand11"));
    const QVariant before = mark.Value();
    try {
        mark.SetValue(done ? 1 : 0);
        PostRecord(query);
    } catch (...) {
        // not saved: the mark shows what the database holds, the typed texts wait for the next try
        if (typedInto)
            mark.SetValue(before);
        else
            query.Cancel();
        // Passed on to the caller, so a failed post shows no done message and does not return
        // false.
        throw;
    }
    // the record is saved even if the list cannot be read again
    platform::guarded([&query] { ReopenQuery(query); });
    // Shown only after the post succeeded; a failed reopen does not stop it.
    platform::messages().messageBox(done ? kind.done : kind.undone);
    return true;
}
