/*
 * Cancels a dataset's pending edit, ignoring any exception the cancel throws, then leaves edit
 * mode; GetCtrOperation returns one shared controller instance.
 */
#include "client/billing/ctr_Operation.h"

#include "client/core/RecordHelpers.h"
#include "platform/data/Dataset.h"

void Tclass_ctr_Operation::CancelEdit(platform::Dataset &query, QWidget *form, bool byTag)
{
    try {
        query.Cancel();
    } catch (const std::exception &) {
        // the row is dropped either way
    }
    LeaveEditMode(form, byTag);
}

Tclass_ctr_Operation &GetCtrOperation()
{
    static Tclass_ctr_Operation instance;
    return instance;
}
