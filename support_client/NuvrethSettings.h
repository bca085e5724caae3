#pragma once

#include "platform/appserver/ServerSettings.h"

#include <QString>

namespace nuvreth {

// What Nuvreth reads once at start, all from the machine folder: the application server of server.ini
// (section login1: server1, dk, zjc) and the customer's account name of Pradel_mf_.ini (TLoadForm, RzEdit1_Text).
struct NuvrethSettings
{
    platform::appserver::ServerSettings server;
    QString accountName;
};

NuvrethSettings ReadNuvrethSettings(const QString &machineFolder);

} // namespace nuvreth
