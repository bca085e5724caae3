/*
 * Declares four empty helper types and TclassSystemBase, which owns one of each through unique_ptr
 * and hands it out by reference; the constructor fills all four, so the accessors never
 * dereference null.
 */
#pragma once

#include <QString>

#include <memory>

class TclassSystemBase_EncryptOrDecrypt
{ };
class TclassSystemBase_GB_Big
{ };
class TclassSystemBase_YdateChangeYdate
{ };
class TclassSystemBase_String
{ };

class TclassSystemBase
{
public:
    TclassSystemBase();
    TclassSystemBase_EncryptOrDecrypt &EncryptOrDecrypt() { return *m_encryptOrDecrypt; }
    TclassSystemBase_GB_Big &GB_Big() { return *m_gbBig; }
    TclassSystemBase_YdateChangeYdate &YdateChangeYdate() { return *m_ydateChangeYdate; }
    TclassSystemBase_String &String() { return *m_string; }

    // This computer's name, at most 15 characters; empty when it cannot be read.
    QString ComputerName();

private:
    // Each is owned here alone; a reference returned by an accessor lives as long as this object.
    std::unique_ptr<TclassSystemBase_EncryptOrDecrypt> m_encryptOrDecrypt;
    std::unique_ptr<TclassSystemBase_GB_Big> m_gbBig;
    std::unique_ptr<TclassSystemBase_YdateChangeYdate> m_ydateChangeYdate;
    std::unique_ptr<TclassSystemBase_String> m_string;
};
