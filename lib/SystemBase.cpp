/*
 * Creates the four helper objects of TclassSystemBase and reads the computer's host name.
 */
#include "lib/SystemBase.h"

#include <QSysInfo>

TclassSystemBase::TclassSystemBase()
{
    if (!m_encryptOrDecrypt)
        m_encryptOrDecrypt = std::make_unique<TclassSystemBase_EncryptOrDecrypt>();
    if (!m_gbBig)
        m_gbBig = std::make_unique<TclassSystemBase_GB_Big>();
    if (!m_ydateChangeYdate)
        m_ydateChangeYdate = std::make_unique<TclassSystemBase_YdateChangeYdate>();
    if (!m_string)
        m_string = std::make_unique<TclassSystemBase_String>();
}

QString TclassSystemBase::ComputerName()
{
    // Longer host names are cut to their first 15 characters.
    return QSysInfo::machineHostName().left(15);
}
