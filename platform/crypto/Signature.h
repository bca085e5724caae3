#pragma once

#include <QByteArray>
#include <QString>

namespace platform::crypto {

// Ed25519 (libsodium crypto_sign) sizes.
inline constexpr int SignaturePublicKeyBytes = 32;
inline constexpr int SignatureBytes = 64;

// The public key written as base64 text (as the signing tool prints it); empty when the text is not one.
QByteArray decodeSignaturePublicKey(const QString &text);

// True when signature is a detached Ed25519 signature of message made with the secret key of publicKey.
// A key or signature of the wrong size verifies nothing.
bool verifyDetachedSignature(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

} // namespace platform::crypto
