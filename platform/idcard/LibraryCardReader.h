#pragma once

#include "platform/idcard/IdCardReader.h"

#include <QDateTime>
#include <QLibrary>

namespace platform::idcard {

// The vendor's reader library (the Linux build of sdtapi), loaded at run time from the absolute path the caller
// takes from its settings. Throws IdCardError when the file is missing, cannot be loaded or lacks one of the seven
// functions. The library writes the photo as photo.bmp in the working directory or its own folder; it is copied
// into the photo folder after each read.
class LibraryCardReader : public IdCardReader
{
public:
    LibraryCardReader(const QString &libraryPath, const QString &photoFolder);
    ~LibraryCardReader() override;

    int InitComm(int port) override;
    int Authenticate() override;
    int ReadBaseMsg(QByteArray &record, int &length) override;
    int ReadBaseMsgW(QByteArray &record, int &length) override;
    int ReadBaseInfos(QList<QByteArray> &fields) override;
    int GetSAMIDToStr(QByteArray &samId) override;
    int CloseComm() override;

private:
    using IntFunction = int (*)(int);
    using VoidFunction = int (*)();
    using MessageFunction = int (*)(unsigned char *, int *);
    using InfosFunction = int (*)(char *, char *, char *, char *, char *, char *, char *, char *, char *);
    using TextFunction = int (*)(char *);

    template <typename F> F resolve(const char *name);
    void collectPhoto(const QDateTime &readStarted) const;

    QLibrary m_library;
    IntFunction m_initComm = nullptr;
    VoidFunction m_authenticate = nullptr;
    MessageFunction m_readBaseMsg = nullptr;
    MessageFunction m_readBaseMsgW = nullptr;
    InfosFunction m_readBaseInfos = nullptr;
    TextFunction m_getSamId = nullptr;
    VoidFunction m_closeComm = nullptr;
};

} // namespace platform::idcard
