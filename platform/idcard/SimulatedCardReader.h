#pragma once

#include "platform/idcard/IdCardReader.h"

namespace platform::idcard {

// A reader without a device: the card is a file holding the 192-byte record (docs/idcard-simulator.md), with its
// photo as a .bmp of the same name beside it. Authenticate gives 1 while the port is open and the card file exists,
// 2 when there is no card, 0 when the port is closed.
class SimulatedCardReader : public IdCardReader
{
public:
    SimulatedCardReader(const QString &cardFile, const QString &photoFolder);

    int InitComm(int port) override;
    int Authenticate() override;
    int ReadBaseMsg(QByteArray &record, int &length) override;
    int ReadBaseMsgW(QByteArray &record, int &length) override;
    int ReadBaseInfos(QList<QByteArray> &fields) override;
    int GetSAMIDToStr(QByteArray &samId) override;
    int CloseComm() override;

private:
    // The card file's bytes, at most a little more than a record; empty when it cannot be read.
    QByteArray cardBytes() const;

    QString m_cardFile;
    bool m_open = false;
};

} // namespace platform::idcard
