#pragma once

#include <QByteArray>

// The server's side of PostgreSQL's start-up, as far as the fake servers of the route tests go: asking for the
// password and taking a SCRAM exchange far enough that a client sends its proof.
namespace pgwire {

// An authentication request ('R') of the given kind with its data.
QByteArray authentication(qint32 kind, const QByteArray &data = QByteArray());
// The request for the password: in clear (kind 3), or by SASL with the mechanisms listed (kind 10).
QByteArray askForClearPassword();
QByteArray askForScram(bool withChannelBinding);
// The answer to the client's first SASL message (the body of its 'p'): the client's nonce with the server's part, a
// salt and an iteration count, so that the client goes on to send its proof.
QByteArray scramServerFirst(const QByteArray &clientFirstBody);
// The request for TLS a client may send first, in place of its start-up message (length 8, code 80877103).
bool isTlsRequest(const QByteArray &firstEightBytes);

} // namespace pgwire
