#pragma once

#include <QByteArray>
#include <QString>
#include <QVersionNumber>

#include <optional>

namespace skelvan {

// What the vendor signs for one published executable: which program it is, its version, and its size and SHA-256,
// so the signature binds the file to its place and version. As text, one "key=value" per line:
//   target=kelvora
//   version=1.4.0
//   size=123456
//   sha256=<64 hexadecimal digits>
// All four are required, each once; other keys are ignored.
struct UpdateManifest
{
    QString target;
    QVersionNumber version;
    qint64 size = 0;
    QByteArray sha256; // 32 bytes

    // Nothing, with the reason in *error, when the text is not such a manifest.
    static std::optional<UpdateManifest> Parse(const QByteArray &text, QString *error);
    QByteArray Text() const;

    // True when content is the file this manifest describes.
    bool Describes(const QByteArray &content) const;

    // A manifest is at most this long; a longer download is refused before it is read.
    static constexpr qint64 MaxTextSize = 4096;
};

// "1", "1.4" or "1.4.0": numbers of at most nine digits joined by dots. Nothing for any other text.
std::optional<QVersionNumber> ParseVersion(const QString &text);

} // namespace skelvan
