#pragma once

#include "platform/base/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::idcard {

// A card that could not be read or a reader that could not be opened; the message is shown as it stands.
class IdCardError : public AppError
{
public:
    using AppError::AppError;
};

// The identity-card reader library's operations, named and used as the reader dialog uses them. Results are the
// library's status codes: InitComm gives 1 when the port is open; Authenticate gives 1 when a card is ready and 0
// when the port must be reopened. Each read fills buffers of the library's fixed sizes. The photo of the card just
// read ends up as photo.bmp in the photo folder.
class IdCardReader
{
public:
    static constexpr int kPort = 1001;
    static constexpr int kRecordSize = 192; // ReadBaseMsg, texts in GBK
    static constexpr int kWideRecordSize = 256; // ReadBaseMsgW
    static constexpr int kSamIdSize = 36; // GetSAMIDToStr
    // ReadBaseInfos: name, sex, nation, birth, identity number, address, issuer, valid from, valid until.
    static constexpr int kInfoSizes[9] = {31, 3, 10, 9, 19, 71, 31, 9, 9};

    explicit IdCardReader(const QString &photoFolder);
    virtual ~IdCardReader();
    IdCardReader(const IdCardReader &) = delete;
    IdCardReader &operator=(const IdCardReader &) = delete;

    virtual int InitComm(int port) = 0;
    virtual int Authenticate() = 0;
    // record gets kRecordSize bytes; length receives what the library reports there.
    virtual int ReadBaseMsg(QByteArray &record, int &length) = 0;
    virtual int ReadBaseMsgW(QByteArray &record, int &length) = 0;
    // fields gets nine buffers of kInfoSizes.
    virtual int ReadBaseInfos(QList<QByteArray> &fields) = 0;
    virtual int GetSAMIDToStr(QByteArray &samId) = 0;
    virtual int CloseComm() = 0;

    QString photoFolder() const { return m_photoFolder; }
    QString photoPath() const; // <photo folder>/photo.bmp

protected:
    // Before each read, so a card without a photo never shows the previous card's.
    void removeOldPhoto() const;

private:
    QString m_photoFolder;
};

} // namespace platform::idcard
