#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {
class Dataset;
}

// The editing protocol of the baseinfo record windows: add, edit, save with the code's uniqueness within its kind,
// cancel, and delete with the in-use check. It holds no data: every call works on the query, window and values the
// caller hands in. `window` is the window whose buttons, grids and group boxes switch between browsing and editing
// (EnterEditMode, LeaveEditMode), `byTag` restricts that to the controls of the current function.
class Tclass_ctr_Baseinfo
{
public:
    // Issues a new id (consumed even if the add is cancelled), appends a row with that id and the kind, enters edit
    // mode and focuses `focus`. The new id as decimal text.
    QString AddRow(platform::Dataset &query, QWidget *focus, int flag, QWidget *window, bool byTag);
    // Puts the current row into edit state, keeps its code in OldCode, enters edit mode and focuses `focus`.
    // Nothing happens on an empty list (false).
    bool EditRow(platform::Dataset &query, QWidget *focus, QWidget *window, bool byTag);
    // Checks `newCode` within the kind (buildings, 16: the building number) and posts the pending row with the save
    // stamp, in one transaction; a new row's list is read again. Then back to browsing, true. Refused (the
    // label + "已经存在,请输入其他" + label message) or failed to post (the error shown): false, the row stays pending
    // and the window stays in edit mode. Nothing pending: back to browsing, true.
    // `checkInside`, when given, runs first inside that transaction (another key of the kind, with its own message);
    // false refuses the save as a taken code does.
    bool SaveRow(int flag, platform::Dataset &query, const QString &newCode, const QString &oldCode,
        const QString &label, QWidget *window, bool byTag, const std::function<bool()> &checkInside = {});
    // Discards the pending row and goes back to browsing.
    void CancelRow(platform::Dataset &query, QWidget *window, bool byTag);
    // On an empty list nothing happens. A row still in use (with checkInUse) is refused with label +
    // "已经使用,不能进行删除!"; otherwise "是否要删除该" + label is asked and the row deleted on yes. True when
    // deleted; a failing delete raises SqlError.
    bool DeleteRow(int flag, platform::Dataset &query, const QString &label, bool checkInUse);

    // The code may be used by a row of the kind: a new row's code must be free; an edited row's may also stay its
    // old code.
    bool IsCodeAvailable(int flag, const QString &code, const QString &oldCode, bool newRow);
    // Nothing refers to the row.
    bool IsUnused(int flag, const QString &id);
};

// The one controller, made on first use.
Tclass_ctr_Baseinfo &GetCtrBaseinfo();
