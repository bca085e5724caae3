#pragma once

#include <QString>

namespace platform::crypto {

// A salted, slow hash of the password in libsodium's self-describing text form ("$argon2id$...").
// Raises AppError when hashing fails (out of memory).
QString hashPassword(const QString &password);

// True when the password matches the stored value: the stored value is a hash made by hashPassword, or empty
// (no password set), which only the empty password matches. Any other stored text matches nothing, and so does a
// hash whose own cost settings (memory, passes, lanes) exceed those hashPassword uses: it is refused unhashed.
bool verifyPassword(const QString &stored, const QString &password);

// Takes as long as verifyPassword against a hash made by hashPassword and matches nothing: for a look-up that found
// no hash, so that its time does not tell whether the name it looked for exists.
void verifyAgainstDummy(const QString &password);

} // namespace platform::crypto
