/*
 * The constructor creates all five members, so the header's accessors, which dereference them
 * without a check, find an object.
 */
#include "lib/Form.h"

TclassForm::TclassForm()
{
    if (!m_fileSearch)
        m_fileSearch = std::make_unique<TclassForm_FileSearch>();
    if (!m_listView)
        m_listView = std::make_unique<TclassForm_ListView>();
    if (!m_memoPageChange)
        m_memoPageChange = std::make_unique<TclassForm_MemoPageChange>();
    if (!m_imageMagnifier)
        m_imageMagnifier = std::make_unique<TclassForm_ImageMagnifier>();
    if (!m_imageMiniature)
        m_imageMiniature = std::make_unique<TclassForm_ImageMiniature>();
}
