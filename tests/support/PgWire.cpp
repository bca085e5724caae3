/*
 * Builds and inspects PostgreSQL wire messages for the fake server. Every authentication request
 * is a type byte 'R', then a big-endian length that counts itself, the request kind and its data.
 */
#include "PgWire.h"

#include <QByteArrayList>
#include <QtEndian>

namespace pgwire {

namespace {
QByteArray int32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}
} // namespace

QByteArray authentication(qint32 kind, const QByteArray &data)
{
    // The length is 4 for itself, 4 for the kind, plus the data, so a clear-password request is 9
    // bytes with length 8.
    return QByteArray(1, 'R') + int32(qint32(8 + data.size())) + int32(kind) + data;
}

QByteArray askForClearPassword()
{
    return authentication(3);
}

QByteArray askForScram(bool withChannelBinding)
{
    // Explicit sizes keep the embedded NULs; the list of mechanism names ends with an empty name.
    return authentication(10,
        withChannelBinding ? QByteArray("SCRAM-SHA-256-PLUS\0SCRAM-SHA-256\0\0", 34) : QByteArray("SCRAM-SHA-256\0\0", 15));
}

QByteArray scramServerFirst(const QByteArray &clientFirstBody)
{
    // the body: the mechanism's name, its NUL, the length of the message, then "<gs2 header>n=,r=<nonce>"
    const QByteArray message = clientFirstBody.mid(clientFirstBody.indexOf('\0') + 1 + 4);
    const qsizetype at = message.indexOf(",r=");
    const QByteArray nonce = at < 0 ? QByteArray() : message.mid(at + 3).split(',').value(0);
    // The server nonce must begin with the client's nonce, so text is appended to it.
    return authentication(11, "r=" + nonce + "fakeserver,s=" + QByteArray("impostor-salt-16").toBase64() + ",i=4096");
}

bool isTlsRequest(const QByteArray &firstEightBytes)
{
    // Checks the request code in bytes 4 to 7; bytes 0 to 3 hold the length.
    return firstEightBytes.size() == 8 && qFromBigEndian<qint32>(firstEightBytes.constData() + 4) == 80877103;
}

} // namespace pgwire
