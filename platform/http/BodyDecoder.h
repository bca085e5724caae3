#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace platform::http {

// Undoes the content coding of an answer's body (gzip or deflate) piece by piece, as the bytes arrive, and stops
// as soon as the decoded text passes the limit, so a small body that unpacks to gigabytes never lands in memory.
class BodyDecoder
{
public:
    enum class Coding { Identity, Gzip, Deflate };

    // The coding one name of a Content-Encoding or Transfer-Encoding list stands for; none for a coding this
    // decoder cannot undo ("br", "compress" ...).
    static std::optional<Coding> FromName(const QByteArray &name);

    explicit BodyDecoder(Coding coding = Coding::Identity);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder &) = delete;
    BodyDecoder &operator=(const BodyDecoder &) = delete;

    // Appends what `data` decodes to onto `out`, stopping once `out` holds more than `limit` bytes. False when the
    // data is not valid for the coding.
    bool decode(QByteArrayView data, QByteArray &out, qint64 limit);
    // The compressed stream came to its proper end, or no byte of it came (always true without a coding).
    bool complete() const;

private:
    struct Stream;
    Coding m_coding;
    std::unique_ptr<Stream> m_stream;
};

} // namespace platform::http
