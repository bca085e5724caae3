#pragma once

#include "platform/base/Error.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace platform::idcard {
class IdCardReader;
}

// The identity-card dialog's work without its window: choosing the reader and turning a read card into a tenant.

// The reader the settings name, in login.ini section login1 of the data folder: sfz_lib, the absolute path of the
// vendor's reader library; without it sfz_sim, a simulator card file (a relative path is taken from the data
// folder). The card photo goes to the data folder. Throws IdCardError when neither is set or the library cannot be
// loaded.
std::unique_ptr<platform::idcard::IdCardReader> MakeCardReader(const QString &appPath);

// The codes of the tenant types (kind 115), in query order, for the type box.
QStringList LoadTenantTypes();

// What the dialog shows of the card and what the operator added.
struct CardTenantForm
{
    QString contactName; // the card's name
    QString sex;
    QString birth; // yyyy-MM-dd
    QString nativePlace;
    QString idNumber;
    QString tenantName; // as typed
    QString phone;
    QString bankAccount;
    QString tenantType;
};

// Refusal of a save, with the message for the operator; nothing was written.
class CardTenantError : public platform::AppError
{
public:
    using AppError::AppError;
};

struct SavedCardTenant
{
    qint64 id = 0;
    QString photoPath; // empty when the card had no photo or it could not be copied
    bool photoCopyFailed = false; // the card's photo exists but could not be copied
};

// Creates the tenant row (kind 2) of a read card with the number as read: the new id, the card photo
// (<appPath>photo.bmp copied to <appPath>image/<identity number>.bmp, or image/card<id>.bmp when the number is not a
// valid one) and the row, the id and the row in one transaction. Throws CardTenantError, writing nothing, when the
// tenant name is blank or the card record is incomplete (no name, no identity number, a birth date that is not a
// date); SqlError when the database fails.
SavedCardTenant SaveCardTenant(const CardTenantForm &form, const QString &appPath);
