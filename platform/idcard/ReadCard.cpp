/*
 * Reads one card through any IdCardReader. If Authenticate reports a closed port, the port is
 * reopened once, and any status other than 1 after that stops with an error. After the remaining
 * reads, only the ReadBaseMsg record is decoded.
 */
#include "platform/idcard/ReadCard.h"

namespace platform::idcard {

IdCard readIdCard(IdCardReader &reader)
{
    int status = reader.Authenticate();
    if (status == 0) {
        reader.CloseComm();
        status = reader.InitComm(IdCardReader::kPort);
    }
    // The simulator's status 2 (no card) ends here too, as does a reopen that fails.
    if (status != 1)
        throw IdCardError(QStringLiteral("没有读到身份证，请把身份证放在读卡器上。"));

    QByteArray record;
    QByteArray wide;
    QByteArray samId;
    QList<QByteArray> infos;
    int length = 0;
    reader.ReadBaseMsg(record, length);
    reader.ReadBaseMsgW(wide, length);
    reader.ReadBaseInfos(infos);
    reader.GetSAMIDToStr(samId);
    return decodeIdCardRecord(record);
}

} // namespace platform::idcard
