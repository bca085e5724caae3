/*
 * Builds the helper library's root object and three standalone singletons. The root constructor
 * creates one of each of its eleven helpers, in the order of its members. GetAllClass and the
 * three other getters each create their object on the first call and return that same object
 * afterwards.
 */
#include "lib/AllClass.h"

TclassAllClass::TclassAllClass()
{
    if (!m_dataBase)
        m_dataBase = std::make_unique<TclassDataBase>();
    if (!m_dataType)
        m_dataType = std::make_unique<TclassDataType>();
    if (!m_datetimeBase)
        m_datetimeBase = std::make_unique<TclassDatetimeBase>();
    if (!m_fileBase)
        m_fileBase = std::make_unique<TclassFileBase>();
    if (!m_form)
        m_form = std::make_unique<TclassForm>();
    if (!m_formBase)
        m_formBase = std::make_unique<TclassFormBase>();
    if (!m_internetBase)
        m_internetBase = std::make_unique<TclassInternetBase>();
    if (!m_restrictBase)
        m_restrictBase = std::make_unique<TclassRestrictBase>();
    if (!m_system)
        m_system = std::make_unique<TclassSystem>();
    if (!m_systemBase)
        m_systemBase = std::make_unique<TclassSystemBase>();
    if (!m_typeChangeBase)
        m_typeChangeBase = std::make_unique<TclassTypeChangeBase>();
}

// The objects live until the process ends; they are never freed.
TclassAllClass &GetAllClass()
{
    // A function-local static is initialized once, even with concurrent first calls, so only one
    // root is ever made.
    static TclassAllClass *root = new TclassAllClass;
    return *root;
}

TclassDataType &GetDataType()
{
    // This TclassDataType is a different object from GetAllClass().DataType(); the same holds for
    // the file and restrict getters below.
    static TclassDataType *instance = new TclassDataType;
    return *instance;
}

TclassFileBase &GetFileBase()
{
    static TclassFileBase *instance = new TclassFileBase;
    return *instance;
}

TclassRestrictBase &GetRestrictBase()
{
    static TclassRestrictBase *instance = new TclassRestrictBase;
    return *instance;
}
