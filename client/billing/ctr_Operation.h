#pragma once

class QWidget;

namespace platform {
class Dataset;
}

// The reading windows' controller.
class Tclass_ctr_Operation
{
public:
    // Drops the query's pending insert or edit (a failing cancel is ignored), then flips the window's edit mode.
    void CancelEdit(platform::Dataset &query, QWidget *form, bool byTag);
};

Tclass_ctr_Operation &GetCtrOperation();
