/*
 * Helpers for the updater tests: sampleContent gives repeatable test bytes from a seed, and
 * VendorKey makes a fresh Ed25519 key pair when built, signs content detached and exports its
 * public key as Base64.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <sodium.h>

namespace updaterTest {

// Bytes that differ for each seed and are not all alike.
inline QByteArray sampleContent(int size, int seed)
{
    QByteArray out(size, '\0');
    // Xorshift32 state offset by the seed, so each seed gives its own repeatable sequence; each
    // byte is the low eight bits of the next state.
    quint32 x = 2463534242u + quint32(seed);
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x & 0xff);
    }
    return out;
}

// A vendor's Ed25519 key pair.
struct VendorKey
{
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');

    VendorKey()
    {
        // A repeated call returns 1, not below zero, so several keys can be built.
        if (sodium_init() < 0)
            qFatal("libsodium");
        crypto_sign_keypair(
            reinterpret_cast<unsigned char *>(publicKey.data()), reinterpret_cast<unsigned char *>(secretKey.data()));
    }
    QByteArray sign(const QByteArray &content) const
    {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
            reinterpret_cast<const unsigned char *>(content.constData()), quint64(content.size()),
            reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return sig;
    }
    QString publicKeyText() const { return QString::fromLatin1(publicKey.toBase64()); }
};

} // namespace updaterTest

int runDownloadTest(int argc, char **argv);
int runUpdateTest(int argc, char **argv);
