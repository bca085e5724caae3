/*
 * Opens a workbook file and picks its reader from its first bytes: kOleSignature sends the path to
 * readXlsWorkbook once the file is closed, kZipSignature sends the open file to readZipWorkbook,
 * and anything else is unsupported. readZipWorkbook reads the archive's directory, refuses what
 * its members state before unpacking, and picks .xlsx or .ods by the member it finds. One
 * UnpackBudget callback applies the test pause and asks the caller's wait before each piece is
 * unpacked. The messages shared by the readers name the file only.
 */
#include "platform/workbook/WorkbookReader.h"

#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/ZipDirectory.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <limits>

namespace platform {

namespace {

using namespace workbook_formats;

// Far above any workbook of rooms or tenants; keeps a hostile file from filling memory while it is unpacked.
constexpr qint64 kMaxFileSize = 128LL * 1024 * 1024;

const QByteArray kOleSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
const QByteArray kZipSignature("PK\x03\x04", 4);

[[noreturn]] void unsupported(const QString &path)
{
    throw WorkbookError(
        QStringLiteral("不是可以读取的Excel工作簿（支持 .xlsx、.xls、.ods 格式）：%1").arg(QFileInfo(path).fileName()));
}

// A function-local atomic, so setUnpackPause on a test's thread and the budget's callback on the
// reading thread share it without a data race.
std::atomic_int &unpackPause()
{
    static std::atomic_int milliseconds = 0;
    return milliseconds;
}

void readZipWorkbook(QFile &file, const QString &path, WorksheetCells &cells, const WorkbookWait &wait)
{
    const std::optional<ZipDirectory> directory = readZipDirectory(file);
    if (!directory)
        throw WorkbookError(damagedMessage(path));
    // Decided from the directory alone, before any member is unpacked.
    if (directory->hasLargeMembers || directory->unpackedSize > kMaxStatedSize)
        throw WorkbookError(tooLargeMessage(path));
    UnpackBudget budget(kMaxUnpackedSize, [&wait] {
        if (const int pause = unpackPause().load())
            QThread::msleep(ulong(pause));
        if (wait && !wait())
            throw WorkbookCancelled(cancelledMessage());
    });
    // An archive holding both members reads as .xlsx.
    if (directory->find(QStringLiteral("xl/workbook.xml")))
        readXlsxWorkbook(file, *directory, budget, path, cells);
    else if (directory->find(QStringLiteral("content.xml")))
        readOdsWorkbook(file, *directory, budget, path, cells);
    else
        unsupported(path);
}

} // namespace

WorksheetCells readFirstWorksheet(const QString &path, const WorksheetLimits &limits, const WorkbookWait &wait)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw WorkbookError(QStringLiteral("找不到工作簿文件：%1").arg(path));
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("无法打开工作簿文件：%1").arg(path));
    if (file.size() > kMaxFileSize)
        throw WorkbookError(tooLargeMessage(path));

    WorksheetCells cells(limits);
    // A file shorter than the signature gives a shorter head, which may still start with
    // kZipSignature but never equals kOleSignature.
    const QByteArray head = file.read(kOleSignature.size());
    if (head == kOleSignature) {
        file.close();
        readXlsWorkbook(path, cells, wait);
    } else if (head.startsWith(kZipSignature)) {
        readZipWorkbook(file, path, cells, wait);
    } else {
        unsupported(path);
    }
    return cells;
}

namespace workbook_formats {

void setUnpackPause(int milliseconds)
{
    unpackPause() = milliseconds;
}

qint64 clampedNumber(QStringView digits, qint64 most)
{
    // With most below a tenth of the maximum, n * 10 + 9 cannot overflow while n is under most.
    // Example: "12345" with most 100 gives 1, then 12, then 123 clamped to 100; the 4 and 5 are
    // only checked, and "100x" still gives -1.
    Q_ASSERT(most >= 0 && most < std::numeric_limits<qint64>::max() / 10);
    if (digits.isEmpty())
        return -1;
    qint64 n = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        if (n < most) // once at the clamp, only the digits are checked
            n = qMin(most, n * 10 + (c.unicode() - '0'));
    }
    return n;
}

QString damagedMessage(const QString &path)
{
    return QStringLiteral("工作簿文件已损坏或无法读取：%1").arg(QFileInfo(path).fileName());
}

QString tooLargeMessage(const QString &path)
{
    return QStringLiteral("工作簿文件过大，无法读取：%1").arg(QFileInfo(path).fileName());
}

QString noSheetMessage(const QString &path)
{
    return QStringLiteral("工作簿中没有工作表：%1").arg(QFileInfo(path).fileName());
}

QString cancelledMessage()
{
    return QStringLiteral("已取消读取工作簿，没有导入任何数据。");
}

} // namespace workbook_formats

} // namespace platform
