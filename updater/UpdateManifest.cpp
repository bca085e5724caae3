/*
 * Parses and writes the signed key=value manifest and checks downloaded content against it. Parse
 * rejects oversized text, lines without a key, repeated keys and missing required keys before it
 * converts any field. A manifest is returned only with a non-empty target, a dotted version, a
 * byte count and a 32-byte digest.
 */
#include "updater/UpdateManifest.h"

#include "updater/ContentRange.h"

#include "platform/base/PeerText.h"

#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace skelvan {

std::optional<QVersionNumber> ParseVersion(const QString &text)
{
    // At most nine digits per part keeps each number within int range; "1.4.0" passes, while
    // "1..4", "1.4." and "v1" do not.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QVersionNumber::fromString(text);
}

std::optional<UpdateManifest> UpdateManifest::Parse(const QByteArray &text, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<UpdateManifest> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The size check runs before any splitting, so oversized input is never scanned.
    if (text.size() > MaxTextSize)
        return fail(QStringLiteral("升级说明超过 %1 字节").arg(MaxTextSize));

    QHash<QByteArray, QByteArray> values;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf('=');
        // The line is already trimmed, so a positive index means the key has a non-space
        // character; no '=' gives -1, and an empty key such as "=1.4" gives 0.
        if (equals <= 0)
            return fail(QStringLiteral("升级说明中有无法识别的行"));
        const QByteArray key = line.left(equals).trimmed();
        // Any key seen twice fails, including keys that are otherwise ignored.
        if (values.contains(key))
            return fail(QStringLiteral("升级说明中 %1 出现了两次").arg(platform::PeerLatin1Text(key)));
        values.insert(key, line.mid(equals + 1).trimmed());
    }
    // Keys beyond these four were stored above and are simply never read.
    for (const char *key : {"target", "version", "size", "sha256"})
        if (!values.contains(key))
            return fail(QStringLiteral("升级说明中缺少 %1").arg(QLatin1String(key)));

    UpdateManifest manifest;
    manifest.target = QString::fromUtf8(values.value("target"));
    if (manifest.target.isEmpty())
        return fail(QStringLiteral("升级说明中没有程序名"));
    const auto version = ParseVersion(QString::fromLatin1(values.value("version")));
    if (!version)
        return fail(QStringLiteral("升级说明中的版本号不正确"));
    manifest.version = *version;
    const auto size = ParseByteCount(values.value("size"));
    if (!size)
        return fail(QStringLiteral("升级说明中的文件大小不正确"));
    manifest.size = *size;
    const QByteArray hex = values.value("sha256");
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9a-fA-F]{64}$"));
    // Exactly 64 hex digits are required, so fromHex below always yields 32 bytes.
    if (!hexDigits.match(QString::fromLatin1(hex)).hasMatch())
        return fail(QStringLiteral("升级说明中的 SHA-256 不正确"));
    manifest.sha256 = QByteArray::fromHex(hex);
    return manifest;
}

QByteArray UpdateManifest::Text() const
{
    // The four keys are written in a fixed order with a trailing newline, and the digest comes out
    // in lowercase hex.
    return "target=" + target.toUtf8() + "\nversion=" + version.toString().toLatin1()
        + "\nsize=" + QByteArray::number(size) + "\nsha256=" + sha256.toHex() + '\n';
}

bool UpdateManifest::Describes(const QByteArray &content) const
{
    // The size is compared first, so content of the wrong length is rejected without being hashed.
    return content.size() == size && QCryptographicHash::hash(content, QCryptographicHash::Sha256) == sha256;
}

} // namespace skelvan
