/*
 * Creates the DatetimeDiff member that its accessor dereferences unchecked.
 */
#include "lib/FormBase.h"

TclassFormBase::TclassFormBase()
{
    if (!m_datetimeDiff)
        m_datetimeDiff = std::make_unique<TclassFormBase_DatetimeDiff>();
}
