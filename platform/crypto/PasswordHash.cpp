#include "platform/crypto/PasswordHash.h"

#include "platform/base/Error.h"

#include <sodium.h>

namespace platform::crypto {

namespace {
void ensureInitialised()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw AppError(QStringLiteral("密码模块无法初始化"));
}
} // namespace

QString hashPassword(const QString &password)
{
    ensureInitialised();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw AppError(QStringLiteral("无法生成密码摘要"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &stored, const QString &password)
{
    if (stored.isEmpty())
        return password.isEmpty();
    if (!stored.startsWith(QLatin1String("$argon2")))
        return false;
    ensureInitialised();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size()))
        == 0;
}

void verifyAgainstDummy(const QString &password)
{
    // made once, on first use, with the parameters of every stored hash
    static const QString dummy = hashPassword(QStringLiteral("kelvora: no such account"));
    (void)verifyPassword(dummy, password);
}

} // namespace platform::crypto
