#pragma once

#include <QString>

// Whether an identity number may become part of a file name (the tenant's card photo is stored under it): 15 or 18
// ASCII characters, all digits except that the last of 18 may be 'X' or 'x'. Nothing else (no separators, no dots)
// ever reaches a path. It must also be a valid identity number.
bool IsValidIdNumberForFileName(const QString &idNumber);
