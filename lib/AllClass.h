#pragma once

#include "lib/DataType.h"
#include "lib/DatetimeBase.h"
#include "lib/FileBase.h"
#include "lib/Form.h"
#include "lib/FormBase.h"
#include "lib/Members.h"
#include "lib/RestrictBase.h"
#include "lib/SystemBase.h"

#include <memory>

// The root of the helper library: one instance of each helper, created once, in this order.
class TclassAllClass
{
public:
    TclassAllClass();

    TclassDataBase &DataBase() { return *m_dataBase; }
    TclassDataType &DataType() { return *m_dataType; }
    TclassDatetimeBase &DatetimeBase() { return *m_datetimeBase; }
    TclassFileBase &FileBase() { return *m_fileBase; }
    TclassForm &Form() { return *m_form; }
    TclassFormBase &FormBase() { return *m_formBase; }
    TclassInternetBase &InternetBase() { return *m_internetBase; }
    TclassRestrictBase &RestrictBase() { return *m_restrictBase; }
    TclassSystem &System() { return *m_system; }
    TclassSystemBase &SystemBase() { return *m_systemBase; }
    TclassTypeChangeBase &TypeChangeBase() { return *m_typeChangeBase; }

private:
    std::unique_ptr<TclassDataBase> m_dataBase;
    std::unique_ptr<TclassDataType> m_dataType;
    std::unique_ptr<TclassDatetimeBase> m_datetimeBase;
    std::unique_ptr<TclassFileBase> m_fileBase;
    std::unique_ptr<TclassForm> m_form;
    std::unique_ptr<TclassFormBase> m_formBase;
    std::unique_ptr<TclassInternetBase> m_internetBase;
    std::unique_ptr<TclassRestrictBase> m_restrictBase;
    std::unique_ptr<TclassSystem> m_system;
    std::unique_ptr<TclassSystemBase> m_systemBase;
    std::unique_ptr<TclassTypeChangeBase> m_typeChangeBase;
};

// The root, created on the first call and kept for the whole run.
TclassAllClass &GetAllClass();
// Singletons of three member classes, independent of the root's members.
TclassDataType &GetDataType();
TclassFileBase &GetFileBase();
TclassRestrictBase &GetRestrictBase();
