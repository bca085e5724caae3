#include "platform/report/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

namespace platform::report {

namespace {

const char *const preferredSans[]
    = {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Source Han Sans SC", "Noto Sans SC", "Droid Sans Fallback"};
const char *const preferredSerif[] = {"Noto Serif CJK SC", "Source Han Serif SC", "Noto Serif SC"};

QString firstInstalled(const char *const *names, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        // Returns the first name that the font database knows, or an empty string when none is
        // installed.
        if (QFontDatabase::hasFamily(name))
            return name;
    }
    return QString();
}

// An installed stand-in for a family that the template names but this machine lacks.
QString standIn(const QString &family)
{
    static const char *const serif[] = {"宋体", "新宋体", "SimSun", "NSimSun", "仿宋", "仿宋_GB2312", "FangSong",
        "楷体", "楷体_GB2312", "KaiTi", "STSong", "Times New Roman"};
    for (const char *name : serif) {
        // Serif-like Windows names map to the first installed CJK serif family, or to the default
        // family when there is none. Every other missing family maps to the default family.
        if (family.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) {
            const QString found = firstInstalled(preferredSerif, std::size(preferredSerif));
            return found.isEmpty() ? defaultFamily() : found;
        }
    }
    return defaultFamily();
}

// Measurements are taken at a fixed, fine resolution.
constexpr int measureDpi = 720;

const QImage &measureDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        // 0.0254 metres per inch, so the image reports 720 dots per inch and font metrics come out
        // in units of 1/720 inch.
        i.setDotsPerMeterX(qRound(measureDpi / 0.0254));
        i.setDotsPerMeterY(qRound(measureDpi / 0.0254));
        return i;
    }();
    return image;
}

} // namespace

QString defaultFamily()
{
    static const QString family = [] {
        QString found = firstInstalled(preferredSans, std::size(preferredSans));
        if (found.isEmpty())
            found = firstInstalled(preferredSerif, std::size(preferredSerif));
        if (found.isEmpty())
            found = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        return found;
    }();
    return family;
}

QFont makeFont(const FontSpec &style)
{
    // The cache is per thread, so no locking is needed; each thread resolves a family name once.
    thread_local QHash<QString, QStringList> resolved;
    auto found = resolved.find(style.family);
    if (found == resolved.end()) {
        QStringList list;
        if (!style.family.isEmpty())
            list << (QFontDatabase::hasFamily(style.family) ? style.family : standIn(style.family));
        list << defaultFamily();
        for (const char *name : preferredSans) {
            const QString n = QString::fromUtf8(name);
            if (QFontDatabase::hasFamily(n))
                list << n;
        }
        // Keeps the first occurrence of each family, so the preferred order survives when the
        // default also appears among the sans names.
        list.removeDuplicates();
        found = resolved.insert(style.family, list);
    }
    const QStringList &families = *found;

    QFont font;
    font.setFamilies(families);
    // A size of zero or less falls back to 10.5 points.
    font.setPointSizeF(style.size > 0 ? style.size : 10.5);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double textHeightMm(const FontSpec &style, const QString &text, double widthMm, bool wordWrap)
{
    // 720 / 25.4 is about 28.35 measuring units per millimetre.
    const double unitsPerMm = measureDpi / 25.4;
    const QFontMetricsF metrics(makeFont(style), &measureDevice());
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    const QRectF box = metrics.boundingRect(
        QRectF(0, 0, qMax(widthMm, 0.0) * unitsPerMm, 1e7), flags, text.isEmpty() ? QStringLiteral(" ") : text);
    return box.height() / unitsPerMm;
}

} // namespace platform::report
