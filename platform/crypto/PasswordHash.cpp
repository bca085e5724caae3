#include "platform/crypto/PasswordHash.h"

#include "platform/base/Error.h"

#include <QList>
#include <QtGlobal>

#include <sodium.h>

namespace platform::crypto {

namespace {
void ensureInitialised()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw AppError(QStringLiteral("密码模块无法初始化"));
}
// The costs every hash of this program is made with.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// True when the stored text is an Argon2 hash whose own costs (memory m in KiB, passes t, lanes p) stay within the
// program's. A stored row is data anyone with the file could have written: its costs are not trusted.
bool costsWithinLimits(const QByteArray &hash)
{
    // $argon2id$v=19$m=65536,t=2,p=1$salt$digest
    const QList<QByteArray> fields = hash.split('$');
    if (fields.size() != 6 || !fields[0].isEmpty() || !fields[2].startsWith("v="))
        return false;
    const QList<QByteArray> costs = fields[3].split(',');
    if (costs.size() != 3 || !costs[0].startsWith("m=") || !costs[1].startsWith("t=") || !costs[2].startsWith("p="))
        return false;
    bool okM = false;
    bool okT = false;
    bool okP = false;
    const qulonglong memoryKiB = costs[0].mid(2).toULongLong(&okM);
    const qulonglong passes = costs[1].mid(2).toULongLong(&okT);
    const qulonglong lanes = costs[2].mid(2).toULongLong(&okP);
    return okM && okT && okP && memoryKiB <= kMemLimit / 1024 && passes <= kOpsLimit && lanes == 1;
}

} // namespace

QString hashPassword(const QString &password)
{
    ensureInitialised();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
            kOpsLimit, kMemLimit)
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
    const QByteArray hash = stored.toLatin1();
    if (!costsWithinLimits(hash)) {
        qWarning("stored password hash refused: its costs exceed the program's own");
        return false;
    }
    ensureInitialised();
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
