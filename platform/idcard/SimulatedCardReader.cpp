/*
 * Stands in for the reader library with a card file. InitComm opens the port only for kPort, and
 * the status of each call depends on that open flag and on whether the file exists. ReadBaseMsg
 * returns the file's raw bytes and copies the card's photo. ReadBaseInfos slices the same bytes
 * into the library's nine fields, while the wide record and the SAM id are fixed values.
 */
#include "platform/idcard/SimulatedCardReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::idcard {

namespace {

constexpr int kReadOk = 1;
constexpr int kNoCard = 2;
constexpr int kPortClosed = 0;

// ReadBaseInfos order and where each field lies in the record.
constexpr struct
{
    int offset;
    // Same order and widths as kInfoSizes, so the identity number at 124 comes before the address
    // at 53; the last two fields take the record's final 18 bytes, from 174 to 192.
    int width;
} kInfoFields[9] = {{0, 31}, {31, 3}, {34, 10}, {44, 9}, {124, 19}, {53, 71}, {143, 31}, {174, 9}, {183, 9}};

} // namespace

SimulatedCardReader::SimulatedCardReader(const QString &cardFile, const QString &photoFolder)
    : IdCardReader(photoFolder)
    , m_cardFile(cardFile)
{ }

int SimulatedCardReader::InitComm(int port)
{
    // Any other port closes a port that was open.
    m_open = port == kPort;
    return m_open ? kReadOk : kPortClosed;
}

int SimulatedCardReader::Authenticate()
{
    if (!m_open)
        return kPortClosed;
    return QFileInfo(m_cardFile).isFile() ? kReadOk : kNoCard;
}

QByteArray SimulatedCardReader::cardBytes() const
{
    QFile file(m_cardFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(kRecordSize + 1); // one byte more shows a record that is too long
}

int SimulatedCardReader::ReadBaseMsg(QByteArray &record, int &length)
{
    removeOldPhoto();
    record = cardBytes();
    // Length is the file's byte count, up to 193, so a card file that is too long or too short
    // reaches decodeIdCardRecord as it is and is rejected there.
    length = int(record.size());
    if (!m_open || record.isEmpty())
        return kNoCard;
    const QFileInfo card(m_cardFile);
    // Example: card1.rec looks for card1.bmp; completeBaseName strips only the last suffix, so
    // a.b.rec looks for a.b.bmp.
    const QString photo = card.dir().filePath(card.completeBaseName() + QStringLiteral(".bmp"));
    if (QFileInfo(photo).isFile())
        QFile::copy(photo, photoPath());
    return kReadOk;
}

int SimulatedCardReader::ReadBaseMsgW(QByteArray &record, int &length)
{
    record = QByteArray(kWideRecordSize, '\0');
    length = 0;
    return m_open ? kReadOk : kNoCard;
}

int SimulatedCardReader::ReadBaseInfos(QList<QByteArray> &fields)
{
    // Padded with zeros or cut to 192 bytes, so the fixed offsets below never read past the end.
    const QByteArray record = cardBytes().leftJustified(kRecordSize, '\0', true);
    fields.clear();
    for (const auto &field : kInfoFields)
        fields.append(record.mid(field.offset, field.width));
    return m_open ? kReadOk : kNoCard;
}

int SimulatedCardReader::GetSAMIDToStr(QByteArray &samId)
{
    samId = QByteArray("SIMULATED").leftJustified(kSamIdSize, '\0');
    return m_open ? kReadOk : kNoCard;
}

int SimulatedCardReader::CloseComm()
{
    m_open = false;
    return kReadOk;
}

} // namespace platform::idcard
