#pragma once

#include <QByteArray>
#include <QString>

namespace skelvan {

// Skelvan's settings: "skelvan.ini" in the installation folder, section [update]:
//   server=host or host:port of the vendor's download server
//   publickey=the vendor's Ed25519 public key in base64; updates signed with its secret key are installed
struct UpdateSettings
{
    QString server;
    QString publicKeyText;
    QByteArray publicKey; // decoded; empty when missing or not a key

    static QString FileName(const QString &installationFolder);
    static UpdateSettings Read(const QString &installationFolder);
};

} // namespace skelvan
