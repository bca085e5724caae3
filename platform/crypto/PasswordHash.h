#pragma once

#include <QString>

namespace platform::crypto {

// A salted, slow hash of the password in libsodium's self-describing text form ("$argon2id$...").
// Raises AppError when hashing fails (out of memory).
QString hashPassword(const QString &password);

// True when the password matches the stored value: the stored value is a hash made by hashPassword, or empty
// (no password set), which only the empty password matches. Any other stored text matches nothing.
bool verifyPassword(const QString &stored, const QString &password);

} // namespace platform::crypto
