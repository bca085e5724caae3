// The JSON form of a template (docs/report-format.md).

#include "platform/base/Error.h"
#include "platform/report/Template.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform::report {

namespace {

// fromJson accepts versions from 1 up to this one, and toJson always writes it.
constexpr int formatVersion = 1;
// The root key whose numeric value marks a template file and holds its format version.
const char *const markerKey = "kelvoraReport";

// Pairs an enum value with its JSON text; choice reads the tables below one way and nameOf reads
// them the other way.
template <typename E> struct Name
{
    E value;
    const char *text;
};

const Name<BandType> bandNames[] = {{BandType::ReportTitle, "reportTitle"}, {BandType::PageHeader, "pageHeader"},
    {BandType::GroupHeader, "groupHeader"}, {BandType::MasterData, "masterData"},
    {BandType::GroupFooter, "groupFooter"}, {BandType::PageFooter, "pageFooter"}, {BandType::Summary, "summary"}};
const Name<ObjectType> objectNames[] = {{ObjectType::Memo, "memo"}, {ObjectType::Line, "line"},
    {ObjectType::Rectangle, "rectangle"}, {ObjectType::Picture, "picture"}};
const Name<HAlign> alignNames[]
    = {{HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}, {HAlign::Justify, "justify"}};
const Name<VAlign> valignNames[] = {{VAlign::Top, "top"}, {VAlign::Center, "center"}, {VAlign::Bottom, "bottom"}};
const Name<LineStyle> styleNames[] = {{LineStyle::Solid, "solid"}, {LineStyle::Dash, "dash"}, {LineStyle::Dot, "dot"}};

// Returns an empty string for a value missing from the table.
template <typename E, std::size_t N> QString nameOf(const Name<E> (&names)[N], E value)
{
    for (const auto &n : names) {
        if (n.value == value)
            return QLatin1String(n.text);
    }
    return QString();
}

QString colorText(const QColor &color)
{
    // Opaque colours are written as #rrggbb, others with alpha first: red at alpha 128 gives
    // #80ff0000.
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// Reads the parts of a template from JSON objects. Every getter treats a missing key or a JSON
// null as absent and returns its fallback. A value of the wrong type throws AppError naming the
// origin and the element's path, such as bands[2] (detail).objects[0].
class Reader
{
public:
    // Templates parsed from memory are named by a placeholder in messages.
    explicit Reader(const QString &origin)
        : m_origin(origin.isEmpty() ? QStringLiteral("(内存)") : origin)
    { }

    [[noreturn]] void fail(const QString &where, const QString &what) const
    {
        throw AppError(QStringLiteral("报表模板 %1 格式错误: %2: %3").arg(m_origin, where, what));
    }

    double number(const QJsonObject &o, const char *key, double fallback, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        // Only JSON numbers are taken; a number written as a string fails.
        if (!v.isDouble())
            fail(where, QStringLiteral("\"%1\" 应为数值").arg(QLatin1String(key)));
        return v.toDouble();
    }

    bool boolean(const QJsonObject &o, const char *key, bool fallback, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isBool())
            fail(where, QStringLiteral("\"%1\" 应为 true 或 false").arg(QLatin1String(key)));
        return v.toBool();
    }

    QString string(const QJsonObject &o, const char *key, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return QString();
        if (!v.isString())
            fail(where, QStringLiteral("\"%1\" 应为文字").arg(QLatin1String(key)));
        return v.toString();
    }

    // An empty string counts as absent. QColor::fromString accepts colour names as well as hex
    // forms, and anything it cannot read fails.
    QColor color(const QJsonObject &o, const char *key, const QColor &fallback, const QString &where) const
    {
        const QString text = string(o, key, where);
        if (text.isEmpty())
            return fallback;
        const QColor c = QColor::fromString(text);
        if (!c.isValid())
            fail(where, QStringLiteral("颜色 \"%1\" 不正确").arg(text));
        return c;
    }

    // A missing object yields an empty one, so the nested reads all return their fallbacks.
    QJsonObject object(const QJsonObject &o, const char *key, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return QJsonObject();
        if (!v.isObject())
            fail(where, QStringLiteral("\"%1\" 应为对象").arg(QLatin1String(key)));
        return v.toObject();
    }

    // Matches the text against the table ignoring case. An empty or missing value gives the
    // fallback, and an unknown one fails with a list of the allowed names. fail never returns, so
    // no return follows it.
    template <typename E, std::size_t N>
    E choice(const QJsonObject &o, const char *key, const Name<E> (&names)[N], E fallback, const QString &where) const
    {
        const QString text = string(o, key, where);
        if (text.isEmpty())
            return fallback;
        for (const auto &n : names) {
            if (text.compare(QLatin1String(n.text), Qt::CaseInsensitive) == 0)
                return n.value;
        }
        QStringList allowed;
        for (const auto &n : names)
            allowed << QLatin1String(n.text);
        fail(where,
            QStringLiteral("\"%1\" 的值 \"%2\" 不正确 (可用: %3)")
                .arg(QLatin1String(key), text, allowed.join(QStringLiteral(", "))));
    }

    // A size of 0 stands for the template's default size.
    FontSpec font(const QJsonObject &o, const QString &where) const
    {
        FontSpec f;
        f.family = string(o, "family", where);
        f.size = number(o, "size", 0, where);
        f.bold = boolean(o, "bold", false, where);
        f.italic = boolean(o, "italic", false, where);
        f.underline = boolean(o, "underline", false, where);
        f.color = color(o, "color", Qt::black, where);
        return f;
    }

    Frame frame(const QJsonObject &o, const QString &where) const
    {
        Frame f;
        // sides is matched ignoring case. "all" and "none" are whole words; otherwise each letter
        // sets one side in any order, so "TB" gives top and bottom and repeats are harmless. Any
        // other character fails.
        QString sides = string(o, "sides", where).toLower();
        if (sides == QLatin1String("all"))
            sides = QStringLiteral("ltrb");
        else if (sides == QLatin1String("none"))
            sides.clear();
        for (QChar c : sides) {
            if (c == QLatin1Char('l'))
                f.left = true;
            else if (c == QLatin1Char('t'))
                f.top = true;
            else if (c == QLatin1Char('r'))
                f.right = true;
            else if (c == QLatin1Char('b'))
                f.bottom = true;
            else
                fail(where, QStringLiteral("边框 \"sides\" 只能由 l、t、r、b 组成,或为 all、none"));
        }
        f.width = number(o, "width", 0.2, where);
        f.color = color(o, "color", Qt::black, where);
        return f;
    }

    ReportObject reportObject(const QJsonObject &o, const QString &at) const
    {
        ReportObject r;
        r.name = string(o, "name", at);
        const QString where = r.name.isEmpty() ? at : at + QStringLiteral(" (") + r.name + QLatin1Char(')');
        // A missing type would fall back to memo, so its presence is checked right after; an
        // unknown type fails in choice first.
        r.type = choice(o, "type", objectNames, ObjectType::Memo, where);
        if (!o.contains(QLatin1String("type")))
            fail(where, QStringLiteral("缺少 \"type\""));
        // Missing position or size fields default to 0.
        r.rect = QRectF(number(o, "x", 0, where), number(o, "y", 0, where), number(o, "width", 0, where),
            number(o, "height", 0, where));
        // Only the fields of the object's own type are read, and keys meant for other types are
        // ignored.
        switch (r.type) {
        case ObjectType::Memo:
            r.text = string(o, "text", where);
            r.format = string(o, "format", where);
            r.font = font(object(o, "font", where), where);
            r.align = choice(o, "align", alignNames, HAlign::Left, where);
            r.valign = choice(o, "valign", valignNames, VAlign::Top, where);
            r.wordWrap = boolean(o, "wordWrap", true, where);
            r.stretch = boolean(o, "stretch", false, where);
            r.frame = frame(object(o, "frame", where), where);
            r.fill = color(o, "fill", QColor(), where);
            break;
        // A rectangle reads its fill and then the line fields it shares with a line.
        case ObjectType::Rectangle:
            r.fill = color(o, "fill", QColor(), where);
            [[fallthrough]];
        case ObjectType::Line:
            r.lineWidth = number(o, "lineWidth", 0.2, where);
            r.color = color(o, "color", Qt::black, where);
            r.lineStyle = choice(o, "style", styleNames, LineStyle::Solid, where);
            break;
        case ObjectType::Picture:
            r.file = string(o, "file", where);
            // The base64 text is decoded here; validate later refuses bytes that do not form an
            // image.
            r.imageData = QByteArray::fromBase64(string(o, "data", where).toLatin1());
            r.keepAspect = boolean(o, "keepAspect", true, where);
            break;
        }
        return r;
    }

    Band band(const QJsonObject &o, const QString &at) const
    {
        Band b;
        b.name = string(o, "name", at);
        const QString where = b.name.isEmpty() ? at : at + QStringLiteral(" (") + b.name + QLatin1Char(')');
        // Here the type's presence is checked before its value is read.
        if (!o.contains(QLatin1String("type")))
            fail(where, QStringLiteral("缺少 \"type\""));
        b.type = choice(o, "type", bandNames, BandType::MasterData, where);
        b.height = number(o, "height", 0, where);
        b.dataset = string(o, "dataset", where);
        b.condition = string(o, "condition", where);
        b.pageBreakAfter = boolean(o, "pageBreakAfter", false, where);
        b.printOnFirstPage = boolean(o, "printOnFirstPage", true, where);
        const QJsonValue objects = o.value(QLatin1String("objects"));
        // A missing objects key gives a band without objects; any other value that is not an
        // array, null included, fails.
        if (!objects.isUndefined() && !objects.isArray())
            fail(where, QStringLiteral("\"objects\" 应为数组"));
        const QJsonArray list = objects.toArray();
        for (int i = 0; i < list.size(); ++i) {
            const QString objectWhere = where + QStringLiteral(".objects[%1]").arg(i);
            if (!list.at(i).isObject())
                fail(objectWhere, QStringLiteral("应为对象"));
            b.objects.append(reportObject(list.at(i).toObject(), objectWhere));
        }
        return b;
    }

private:
    QString m_origin;
};

// Writes only what differs from the defaults, so a default font gives an empty object and the
// caller leaves the key out.
QJsonObject fontJson(const FontSpec &f)
{
    QJsonObject o;
    if (!f.family.isEmpty())
        o.insert(QStringLiteral("family"), f.family);
    if (f.size > 0)
        o.insert(QStringLiteral("size"), f.size);
    if (f.bold)
        o.insert(QStringLiteral("bold"), true);
    if (f.italic)
        o.insert(QStringLiteral("italic"), true);
    if (f.underline)
        o.insert(QStringLiteral("underline"), true);
    if (f.color != QColor(Qt::black))
        o.insert(QStringLiteral("color"), colorText(f.color));
    return o;
}

// Type, name and rectangle are always written; most other fields are written only when they differ
// from the reader's defaults.
QJsonObject objectJson(const ReportObject &r)
{
    QJsonObject o;
    o.insert(QStringLiteral("type"), nameOf(objectNames, r.type));
    o.insert(QStringLiteral("name"), r.name);
    o.insert(QStringLiteral("x"), r.rect.x());
    o.insert(QStringLiteral("y"), r.rect.y());
    o.insert(QStringLiteral("width"), r.rect.width());
    o.insert(QStringLiteral("height"), r.rect.height());
    switch (r.type) {
    case ObjectType::Memo: {
        o.insert(QStringLiteral("text"), r.text);
        if (!r.format.isEmpty())
            o.insert(QStringLiteral("format"), r.format);
        const QJsonObject font = fontJson(r.font);
        if (!font.isEmpty())
            o.insert(QStringLiteral("font"), font);
        if (r.align != HAlign::Left)
            o.insert(QStringLiteral("align"), nameOf(alignNames, r.align));
        if (r.valign != VAlign::Top)
            o.insert(QStringLiteral("valign"), nameOf(valignNames, r.valign));
        if (!r.wordWrap)
            o.insert(QStringLiteral("wordWrap"), false);
        if (r.stretch)
            o.insert(QStringLiteral("stretch"), true);
        // A frame is written only when it has a side, with its sides in l, t, r, b order and its
        // width always included. A frame with no sides is left out, so its width and colour read
        // back as defaults.
        if (r.frame.any()) {
            QString sides;
            if (r.frame.left)
                sides += QLatin1Char('l');
            if (r.frame.top)
                sides += QLatin1Char('t');
            if (r.frame.right)
                sides += QLatin1Char('r');
            if (r.frame.bottom)
                sides += QLatin1Char('b');
            QJsonObject frame {{QStringLiteral("sides"), sides}, {QStringLiteral("width"), r.frame.width}};
            if (r.frame.color != QColor(Qt::black))
                frame.insert(QStringLiteral("color"), colorText(r.frame.color));
            o.insert(QStringLiteral("frame"), frame);
        }
        if (r.fill.isValid())
            o.insert(QStringLiteral("fill"), colorText(r.fill));
        break;
    }
    case ObjectType::Rectangle:
        if (r.fill.isValid())
            o.insert(QStringLiteral("fill"), colorText(r.fill));
        [[fallthrough]];
    case ObjectType::Line:
        o.insert(QStringLiteral("lineWidth"), r.lineWidth);
        if (r.color != QColor(Qt::black))
            o.insert(QStringLiteral("color"), colorText(r.color));
        if (r.lineStyle != LineStyle::Solid)
            o.insert(QStringLiteral("style"), nameOf(styleNames, r.lineStyle));
        break;
    case ObjectType::Picture:
        if (!r.file.isEmpty())
            o.insert(QStringLiteral("file"), r.file);
        // Embedded image bytes are stored as base64 text.
        if (!r.imageData.isEmpty())
            o.insert(QStringLiteral("data"), QString::fromLatin1(r.imageData.toBase64()));
        if (!r.keepAspect)
            o.insert(QStringLiteral("keepAspect"), false);
        break;
    }
    return o;
}

} // namespace

Template Template::fromJson(const QByteArray &json, const QString &origin)
{
    // Messages use the same placeholder as Reader for a template from memory.
    const QString name = origin.isEmpty() ? QStringLiteral("(内存)") : origin;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(QStringLiteral("不是报表模板文件: %1 (JSON 第 %2 个字符处: %3)")
                           .arg(name)
                           .arg(error.offset)
                           .arg(error.errorString()));
    const QJsonObject root = doc.object();
    // The root must be an object carrying the marker as a number; other JSON, such as an array, is
    // reported as not a template file.
    if (!doc.isObject() || !root.value(QLatin1String(markerKey)).isDouble())
        throw AppError(QStringLiteral("不是报表模板文件: %1 (缺少 \"%2\")").arg(name, QLatin1String(markerKey)));
    // toInt gives 0 for a number that is not whole, so a marker of 1.5 is reported as unsupported
    // version 0.
    const int version = root.value(QLatin1String(markerKey)).toInt();
    if (version < 1 || version > formatVersion)
        throw AppError(QStringLiteral("报表模板 %1 的格式版本 %2 不受支持").arg(name).arg(version));

    const Reader reader(origin);
    Template t;
    t.origin = origin;
    t.twoPass = reader.boolean(root, "twoPass", false, QStringLiteral("twoPass"));
    // Only the family and a size above 0 are taken from the root font. Otherwise the size stays at
    // 10.5, and the other font settings are not kept.
    const FontSpec font = reader.font(reader.object(root, "font", QStringLiteral("font")), QStringLiteral("font"));
    t.font.family = font.family;
    if (font.size > 0)
        t.font.size = font.size;

    const QString pageWhere = QStringLiteral("page");
    const QJsonObject page = reader.object(root, "page", pageWhere);
    // An empty or missing size keeps A4.
    const QString size = reader.string(page, "size", pageWhere);
    if (!size.isEmpty())
        t.page.size = size;
    // Width and height default to the portrait A4 values and only matter for a custom size.
    t.page.width = reader.number(page, "width", t.page.width, pageWhere);
    t.page.height = reader.number(page, "height", t.page.height, pageWhere);
    const QString orientation = reader.string(page, "orientation", pageWhere).toLower();
    // Orientation is matched ignoring case, and a missing one means portrait.
    if (!orientation.isEmpty() && orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        reader.fail(pageWhere, QStringLiteral("\"orientation\" 应为 portrait 或 landscape"));
    t.page.landscape = orientation == QLatin1String("landscape");
    // Each missing margin defaults to 10 mm.
    const QJsonObject margins = reader.object(page, "margins", pageWhere);
    t.page.margins
        = QMarginsF(reader.number(margins, "left", 10, pageWhere), reader.number(margins, "top", 10, pageWhere),
            reader.number(margins, "right", 10, pageWhere), reader.number(margins, "bottom", 10, pageWhere));

    const QJsonValue bands = root.value(QLatin1String("bands"));
    if (!bands.isUndefined() && !bands.isArray())
        reader.fail(QStringLiteral("bands"), QStringLiteral("应为数组"));
    const QJsonArray list = bands.toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("bands[%1]").arg(i);
        if (!list.at(i).isObject())
            reader.fail(where, QStringLiteral("应为对象"));
        t.bands.append(reader.band(list.at(i).toObject(), where));
    }
    // Validated before returning, so fromJson never hands back a template that validate would
    // refuse.
    t.validate();
    return t;
}

QByteArray Template::toJson() const
{
    QJsonObject root;
    root.insert(QLatin1String(markerKey), formatVersion);
    if (twoPass)
        root.insert(QStringLiteral("twoPass"), true);
    const QJsonObject fontObject = fontJson(font);
    if (!fontObject.isEmpty())
        root.insert(QStringLiteral("font"), fontObject);

    QJsonObject pageObject;
    pageObject.insert(QStringLiteral("size"), page.size);
    // Width and height are written only for sizes outside the paper table, since named sizes
    // ignore them.
    if (!PageSetup::knownSize(page.size)) {
        pageObject.insert(QStringLiteral("width"), page.width);
        pageObject.insert(QStringLiteral("height"), page.height);
    }
    // Orientation is always written, even when it is the default portrait.
    pageObject.insert(
        QStringLiteral("orientation"), page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    pageObject.insert(QStringLiteral("margins"),
        QJsonObject {{QStringLiteral("left"), page.margins.left()}, {QStringLiteral("top"), page.margins.top()},
            {QStringLiteral("right"), page.margins.right()}, {QStringLiteral("bottom"), page.margins.bottom()}});
    root.insert(QStringLiteral("page"), pageObject);

    QJsonArray bandList;
    for (const Band &b : bands) {
        QJsonObject o;
        o.insert(QStringLiteral("type"), nameOf(bandNames, b.type));
        if (!b.name.isEmpty())
            o.insert(QStringLiteral("name"), b.name);
        o.insert(QStringLiteral("height"), b.height);
        if (!b.dataset.isEmpty())
            o.insert(QStringLiteral("dataset"), b.dataset);
        if (!b.condition.isEmpty())
            o.insert(QStringLiteral("condition"), b.condition);
        if (b.pageBreakAfter)
            o.insert(QStringLiteral("pageBreakAfter"), true);
        if (!b.printOnFirstPage)
            o.insert(QStringLiteral("printOnFirstPage"), false);
        QJsonArray objects;
        for (const ReportObject &r : b.objects)
            objects.append(objectJson(r));
        o.insert(QStringLiteral("objects"), objects);
        bandList.append(o);
    }
    root.insert(QStringLiteral("bands"), bandList);
    // Written as indented JSON.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace platform::report
