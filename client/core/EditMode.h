#pragma once

#include <functional>

class QWidget;

namespace platform {
class Dataset;
}

// A window's own function number, fixed when it is made. The dispatcher gives every window it opens the number it
// opened it under; a window with a number of its own sets it in its constructor. Edit mode switches the controls
// tagged with this number, whatever FunctionNo holds by then (a nested window may have changed it).
void SetWindowFunctionNo(QWidget *window, int functionNo);
// The number of the window that holds the widget; 0 when it has none.
int WindowFunctionNo(const QWidget *widget);

// The window gives back FunctionNo and LastFunctionNo as they were before it was opened when it is destroyed, so
// nested windows come back right at any depth.
void RestoreFunctionNoOnClose(QWidget *window, int foundFunctionNo, int foundLastFunctionNo);

// Edit mode flips the enabled state of the window's bitmap buttons (QPushButton), grids (QAbstractItemView, or a
// DataGrid as a whole) and group boxes; with byTag only of those whose "Tag" property equals the window's own function
// number (FunctionNo for a window that has none). Tool buttons are left alone, and so are the parts of other controls
// (a combo box's list, a table's headers, popups). The window remembers which mode it is in.
//
// Entering and leaving are idempotent: entering a window already in edit mode, or leaving one already browsing,
// changes nothing. Handlers use these, never a flip, since a modal box or preview they show may already have put the
// window back to browsing (LeaveEditModeWhenRowEnds).
void EnterEditMode(QWidget *window, bool byTag);
void LeaveEditMode(QWidget *window, bool byTag);
void SetEditMode(QWidget *window, bool byTag, bool editing);
// Flips the mode, whichever it is.
void ToggleEditMode(QWidget *window, bool byTag);
// The window (with byTag, the controls of its function) is in edit mode.
bool InEditMode(const QWidget *window, bool byTag);

// After any operation that ends the dataset's pending insert or edit (a post, a cancel, a re-read, a move to another
// row), once that operation has finished and the window still shows edit mode, leave() puts it back to browsing. With
// no callbacks: the window's edit mode by tag (InEditMode, LeaveEditMode).
void LeaveEditModeWhenRowEnds(
    QWidget *window, platform::Dataset *dataset, std::function<bool()> editing = {}, std::function<void()> leave = {});
