/*
 * Supplies paper sizes, page geometry and the file side of report templates. Loading reads a
 * size-capped regular file and parses it, saving replaces the file content, and lookups find bands
 * and objects. validate checks a whole template in one pass and throws at the first error it
 * meets, naming the template, the band and the object.
 */
#include "platform/report/Template.h"

#include "platform/base/ChosenFile.h"
#include "platform/base/Error.h"
#include "platform/report/Expression.h"
#include "platform/report/Format.h"
#include "platform/report/RegularFile.h"

#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <algorithm>

namespace platform::report {

namespace {

struct PaperSize
{
    const char *name;
    double width;
    double height;
};

// Portrait width and height in millimetres; names match ignoring case.
const PaperSize paperSizes[] = {
    {"A3", 297, 420},
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"B5", 176, 250},
    {"Letter", 215.9, 279.4},
};

const PaperSize *paper(const QString &name)
{
    for (const PaperSize &p : paperSizes) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

} // namespace

bool PageSetup::knownSize(const QString &name)
{
    return paper(name) != nullptr;
}

QSizeF PageSetup::sizeMm() const
{
    const PaperSize *p = paper(size);
    // Named sizes use the table and ignore width and height. The result is transposed when the
    // landscape flag disagrees with the shape: A4 with landscape set gives 297 x 210.
    QSizeF s = p ? QSizeF(p->width, p->height) : QSizeF(width, height);
    if (landscape != (s.width() > s.height()))
        s.transpose();
    return s;
}

void PageSetup::setCustomSize(const QSizeF &printedMm)
{
    size = QStringLiteral("custom");
    // Stores the size as portrait with the orientation taken from the shape, so sizeMm returns the
    // size given: 297 x 210 is stored as 210 x 297 landscape.
    width = std::min(printedMm.width(), printedMm.height());
    height = std::max(printedMm.width(), printedMm.height());
    landscape = printedMm.width() > printedMm.height();
}

Template Template::load(const QString &path)
{
    const QFileInfo info(path);
    // Checked first so a missing file gets its own message before any read.
    if (!info.exists())
        throw AppError(QStringLiteral("报表模板文件不存在: %1").arg(path));
    QString reason;
    const std::optional<QByteArray> content = readRegularFile(path, maxTemplateFileBytes, reason);
    if (!content)
        throw AppError(QStringLiteral("报表模板文件无法读取: %1 (%2)").arg(path, reason));
    Template t = fromJson(*content, path);
    // Set after parsing, from the file's absolute folder, so relative picture files resolve there.
    t.baseDir = info.absolutePath();
    return t;
}

QString Template::picturePath(const ReportObject &picture) const
{
    // A template from memory has no baseDir, so its relative paths are returned unchanged.
    return QFileInfo(picture.file).isRelative() && !baseDir.isEmpty() ? baseDir + QLatin1Char('/') + picture.file
                                                                      : picture.file;
}

void Template::save(const QString &path) const
{
    // never through a link planted where the template is saved
    try {
        paths::replaceFileContent(path, toJson());
    } catch (const FileError &e) {
        // Rewraps the error so the message names the template file.
        throw FileError(QStringLiteral("报表模板文件无法写入: %1 (%2)").arg(path, e.message()));
    }
}

QString Template::describe() const
{
    return origin.isEmpty() ? QStringLiteral("报表模板") : QStringLiteral("报表模板 ") + origin;
}

const Band *Template::band(BandType type) const
{
    // Returns the first band of the type, since group bands may repeat.
    for (const Band &b : bands) {
        if (b.type == type)
            return &b;
    }
    return nullptr;
}

ReportObject *Template::findObject(const QString &name)
{
    for (Band &b : bands) {
        for (ReportObject &o : b.objects) {
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
        }
    }
    return nullptr;
}

const ReportObject *Template::findObject(const QString &name) const
{
    return const_cast<Template *>(this)->findObject(name);
}

void Template::validate() const
{
    auto fail = [this](const QString &where, const QString &what) {
        throw AppError(QStringLiteral("%1 格式错误: %2: %3").arg(describe(), where, what));
    };

    if (!PageSetup::knownSize(page.size) && page.size.compare(QLatin1String("custom"), Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("page"),
            QStringLiteral("纸张 \"%1\" 不正确 (可用: A3, A4, A5, B5, Letter, custom)").arg(page.size));
    const QSizeF size = page.sizeMm();
    const QMarginsF &m = page.margins;
    if (size.width() <= 0 || size.height() <= 0)
        fail(QStringLiteral("page"), QStringLiteral("纸张宽度和高度应大于 0"));
    // Each margin pair must leave room on the page: on A4 portrait, left and right margins of 105
    // mm each add to 210 and fail.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 || m.left() + m.right() >= size.width()
        || m.top() + m.bottom() >= size.height())
        fail(QStringLiteral("page"), QStringLiteral("页边距不正确"));
    if (font.size <= 0)
        fail(QStringLiteral("font"), QStringLiteral("字号应大于 0"));

    QHash<BandType, int> counts;
    QSet<QString> names;
    int groupHeaders = 0;
    int groupFooters = 0;
    for (int i = 0; i < bands.size(); ++i) {
        const Band &b = bands.at(i);
        const QString where
            = QStringLiteral("bands[%1]").arg(i) + (b.name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(b.name));
        // Only group headers and footers may occur more than once.
        const int count = ++counts[b.type];
        if (count > 1 && b.type != BandType::GroupHeader && b.type != BandType::GroupFooter)
            fail(where, QStringLiteral("同一种栏只能有一个"));
        if (b.height < 0)
            fail(where, QStringLiteral("高度不能为负"));
        if (b.type == BandType::MasterData && b.dataset.isEmpty())
            fail(where, QStringLiteral("主数据栏缺少 \"dataset\""));
        if (b.type == BandType::GroupHeader) {
            ++groupHeaders;
            if (b.condition.isEmpty())
                fail(where, QStringLiteral("分组头缺少 \"condition\""));
            QList<ExprPtr> aggregates;
            try {
                // The condition must parse, and aggregate functions are refused in it.
                for (const TextPart &part : parseText(b.condition))
                    collectAggregates(part.expr, aggregates);
            } catch (const AppError &e) {
                fail(where, e.message());
            }
            if (!aggregates.isEmpty())
                fail(where, QStringLiteral("分组条件中不能使用聚合函数"));
        }
        if (b.type == BandType::GroupFooter)
            ++groupFooters;

        for (const ReportObject &o : b.objects) {
            const QString at = where + QStringLiteral(": ") + (o.name.isEmpty() ? QStringLiteral("对象") : o.name);
            if (o.name.isEmpty())
                fail(where, QStringLiteral("对象缺少 \"name\""));
            // Names are unique ignoring case across all bands, since the names set is shared by
            // every band; findObject relies on this to find one object.
            if (names.contains(o.name.toLower()))
                fail(where, QStringLiteral("对象名 \"%1\" 重复").arg(o.name));
            names.insert(o.name.toLower());
            // Lines may have a negative width or height, since a line runs corner to corner in
            // either direction.
            if (o.type != ObjectType::Line && (o.rect.width() < 0 || o.rect.height() < 0))
                fail(at, QStringLiteral("宽度和高度不能为负"));
            if (o.type == ObjectType::Memo) {
                try {
                    parseText(o.text);
                    checkFormatLength(o.format);
                } catch (const AppError &e) {
                    fail(at, e.message());
                }
            }
            if (o.type == ObjectType::Picture) {
                if (o.file.isEmpty() && o.imageData.isEmpty())
                    fail(at, QStringLiteral("图片缺少 \"file\" 或 \"data\""));
                // Embedded bytes must decode to an image.
                if (!o.imageData.isEmpty() && QImage::fromData(o.imageData).isNull())
                    fail(at, QStringLiteral("\"data\" 不是图片"));
            }
        }
    }
    const bool master = counts.value(BandType::MasterData) > 0;
    // Group bands need a master data band, and footers may not outnumber headers.
    if ((groupHeaders > 0 || groupFooters > 0) && !master)
        fail(QStringLiteral("bands"), QStringLiteral("分组栏需要主数据栏"));
    if (groupFooters > groupHeaders)
        fail(QStringLiteral("bands"), QStringLiteral("分组尾多于分组头"));
}

} // namespace platform::report
