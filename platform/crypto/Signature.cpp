/*
 * Decodes a base64 Ed25519 public key and checks detached signatures with libsodium. Input of the
 * wrong size or format gives an empty key or false, and nothing is raised.
 */
#include "platform/crypto/Signature.h"

#include <sodium.h>

namespace platform::crypto {

// Ties the header's sizes to libsodium's, so the build fails if they ever differ.
static_assert(SignaturePublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(SignatureBytes == crypto_sign_BYTES);

QByteArray decodeSignaturePublicKey(const QString &text)
{
    const auto decoded
        = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // AbortOnBase64DecodingErrors makes any character outside base64 fail the decode; any decoded
    // length other than the key size also gives an empty array.
    if (!decoded || decoded.decoded.size() != SignaturePublicKeyBytes)
        return {};
    return decoded.decoded;
}

bool verifyDetachedSignature(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    if (signature.size() != SignatureBytes || publicKey.size() != SignaturePublicKeyBytes)
        return false;
    // sodium_init may be called on every check; a failed initialisation verifies nothing.
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

} // namespace platform::crypto
