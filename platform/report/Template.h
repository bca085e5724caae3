#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace platform::report {

// A report template: page set-up, bands and the objects on them. Lengths are millimetres, font sizes points.
// Stored as JSON (docs/report-format.md); the file name and extension are the caller's.

enum class BandType { ReportTitle, PageHeader, GroupHeader, MasterData, GroupFooter, PageFooter, Summary };
enum class ObjectType { Memo, Line, Rectangle, Picture };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };
enum class LineStyle { Solid, Dash, Dot };

struct FontSpec
{
    QString family; // empty: the template's default family
    double size = 0; // points; 0: the template's default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    bool operator==(const FontSpec &) const = default;
};

struct Frame
{
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 0.2;
    QColor color = Qt::black;

    bool any() const { return left || top || right || bottom; }
    bool operator==(const Frame &) const = default;
};

struct ReportObject
{
    ObjectType type = ObjectType::Memo;
    QString name;
    // x from the left margin, y from the top of the band. A line runs from the top-left to the bottom-right
    // corner (width or height 0 for a straight line).
    QRectF rect;

    // Memo
    QString text;
    QString format; // display format for expressions without their own
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false; // grows downwards to fit its text; the band grows with it
    Frame frame;
    QColor fill; // invalid: transparent

    // Line and rectangle (outline)
    double lineWidth = 0.2;
    QColor color = Qt::black;
    LineStyle lineStyle = LineStyle::Solid;

    // Picture: a file (relative paths from the template's folder) or embedded image bytes (PNG)
    QString file;
    QByteArray imageData;
    bool keepAspect = true;
};

struct Band
{
    BandType type = BandType::MasterData;
    QString name;
    double height = 0;
    QString dataset; // master data: the dataset it runs over
    QString condition; // group header: text whose change starts a new group, e.g. "[glc]"
    bool pageBreakAfter = false; // the next band starts a new page
    bool printOnFirstPage = true; // page header
    QList<ReportObject> objects;
};

struct PageSetup
{
    QString size = QStringLiteral("A4"); // A3, A4, A5, B5, Letter or "custom"
    double width = 210; // custom size, portrait
    double height = 297;
    bool landscape = false;
    QMarginsF margins {10, 10, 10, 10};

    // The page as printed (landscape applied), in millimetres.
    QSizeF sizeMm() const;
    // A custom page of that size as printed: width and height kept as portrait, the orientation from its shape.
    void setCustomSize(const QSizeF &printedMm);
    static bool knownSize(const QString &name);
};

struct Template
{
    // Where the template came from (file path), for messages; its folder resolves relative picture files.
    QString origin;
    QString baseDir;

    PageSetup page;
    FontSpec font {QString(), 10.5}; // default font of memos
    bool twoPass = false;
    QList<Band> bands;

    // Raise AppError naming the file when it is missing, unreadable or not a valid template.
    static Template load(const QString &path);
    static Template fromJson(const QByteArray &json, const QString &origin = QString());
    // Written beside the file and renamed over it; a link, something that is no regular file or the database there
    // is refused. Raises FileError naming the file when it cannot be written.
    void save(const QString &path) const;
    QByteArray toJson() const;

    // Checks the structure, names and expressions; raises AppError naming the origin.
    void validate() const;

    // The file of a picture object: relative paths from the template's folder.
    QString picturePath(const ReportObject &picture) const;

    const Band *band(BandType type) const;
    ReportObject *findObject(const QString &name);
    const ReportObject *findObject(const QString &name) const;
    // "报表模板 <origin>" for messages.
    QString describe() const;
};

} // namespace platform::report
