/*
 * Wraps seven functions exported by a library loaded at run time behind IdCardReader. The
 * constructor checks the path, loads the library and resolves every function, throwing on the
 * first failure, so a constructed object never holds a null function pointer; each override then
 * forwards to its pointer. Reads pass zero-filled buffers that are larger than the library's sizes
 * and hand back only the expected size. ReadBaseMsg also clears the old photo before calling the
 * library and copies the new photo into the photo folder afterwards.
 */
#include "platform/idcard/LibraryCardReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace platform::idcard {

namespace {

// Room past each buffer for libraries that write a terminating zero beyond the documented size.
constexpr int kSlack = 64;

QByteArray buffer(int size)
{
    // Zero-filled, so text the library writes shorter than the buffer ends at a zero byte; callers
    // cut the result back to size with left().
    return QByteArray(size + kSlack, '\0');
}

} // namespace

LibraryCardReader::LibraryCardReader(const QString &libraryPath, const QString &photoFolder)
    : IdCardReader(photoFolder)
{
    if (libraryPath.trimmed().isEmpty())
        throw IdCardError(QStringLiteral("没有设置身份证阅读器的驱动库。"));
    const QFileInfo file(libraryPath);
    // Relative paths and directories are rejected before any load attempt, with the not-found
    // message naming the configured path.
    if (!file.isAbsolute() || !file.isFile())
        throw IdCardError(QStringLiteral("找不到身份证阅读器的驱动库：%1").arg(QDir::toNativeSeparators(libraryPath)));
    m_library.setFileName(file.absoluteFilePath());
    if (!m_library.load())
        throw IdCardError(QStringLiteral("无法加载身份证阅读器的驱动库：%1（%2）")
                              .arg(QDir::toNativeSeparators(libraryPath), m_library.errorString()));
    // The order only decides which missing function is reported first; any missing one aborts
    // construction.
    m_initComm = resolve<IntFunction>("InitComm");
    m_authenticate = resolve<VoidFunction>("Authenticate");
    m_readBaseMsg = resolve<MessageFunction>("ReadBaseMsg");
    m_readBaseMsgW = resolve<MessageFunction>("ReadBaseMsgW");
    m_readBaseInfos = resolve<InfosFunction>("ReadBaseInfos");
    m_getSamId = resolve<TextFunction>("GetSAMIDToStr");
    m_closeComm = resolve<VoidFunction>("CloseComm");
}

LibraryCardReader::~LibraryCardReader()
{
    m_library.unload();
}

template <typename F> F LibraryCardReader::resolve(const char *name)
{
    auto function = reinterpret_cast<F>(m_library.resolve(name));
    if (!function) {
        const QString path = QDir::toNativeSeparators(m_library.fileName());
        // Called only from the constructor, and a throwing constructor skips the destructor, so
        // the library is unloaded here before throwing.
        m_library.unload();
        throw IdCardError(QStringLiteral("身份证阅读器的驱动库缺少函数 %1：%2").arg(QString::fromLatin1(name), path));
    }
    return function;
}

int LibraryCardReader::InitComm(int port)
{
    return m_initComm(port);
}

int LibraryCardReader::Authenticate()
{
    return m_authenticate();
}

int LibraryCardReader::ReadBaseMsg(QByteArray &record, int &length)
{
    // One second earlier than now, so a photo whose modification time is stored in whole seconds,
    // rounded down, still counts as written by this read.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    // Cleared before the call, so collectPhoto's existence check finds only a photo written during
    // this read.
    removeOldPhoto();
    QByteArray bytes = buffer(kRecordSize);
    int reported = 0;
    const int status = m_readBaseMsg(reinterpret_cast<unsigned char *>(bytes.data()), &reported);
    // The slack bytes are dropped; length is passed on as the library reported it.
    record = bytes.left(kRecordSize);
    length = reported;
    collectPhoto(started);
    return status;
}

int LibraryCardReader::ReadBaseMsgW(QByteArray &record, int &length)
{
    QByteArray bytes = buffer(kWideRecordSize);
    int reported = 0;
    const int status = m_readBaseMsgW(reinterpret_cast<unsigned char *>(bytes.data()), &reported);
    record = bytes.left(kWideRecordSize);
    length = reported;
    return status;
}

int LibraryCardReader::ReadBaseInfos(QList<QByteArray> &fields)
{
    std::array<QByteArray, 9> buffers;
    for (size_t i = 0; i < buffers.size(); ++i)
        buffers[i] = buffer(kInfoSizes[i]);
    const int status = m_readBaseInfos(buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(),
        buffers[4].data(), buffers[5].data(), buffers[6].data(), buffers[7].data(), buffers[8].data());
    fields.clear();
    for (size_t i = 0; i < buffers.size(); ++i)
        fields.append(buffers[i].left(kInfoSizes[i]));
    return status;
}

int LibraryCardReader::GetSAMIDToStr(QByteArray &samId)
{
    QByteArray bytes = buffer(kSamIdSize);
    const int status = m_getSamId(bytes.data());
    samId = bytes.left(kSamIdSize);
    return status;
}

int LibraryCardReader::CloseComm()
{
    return m_closeComm();
}

// The photo the library has just written, from the working directory or the library's folder, unless it was
// written straight into the photo folder.
void LibraryCardReader::collectPhoto(const QDateTime &readStarted) const
{
    const QString target = photoPath();
    // A photo already at the target is taken as this read's, since ReadBaseMsg removed the old one
    // first.
    if (QFileInfo::exists(target))
        return;
    const QStringList places = {QDir::current().filePath(QStringLiteral("photo.bmp")),
        QFileInfo(m_library.fileName()).dir().filePath(QStringLiteral("photo.bmp"))};
    for (const QString &place : places) {
        const QFileInfo photo(place);
        // The working directory is tried before the library's folder. A file older than
        // readStarted belongs to an earlier read and is skipped, and a failed copy moves on to the
        // next place. With no match, the photo folder stays without a photo.
        if (photo.isFile() && photo.lastModified() >= readStarted && QFile::copy(place, target))
            return;
    }
}

} // namespace platform::idcard
