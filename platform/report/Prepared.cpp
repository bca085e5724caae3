/*
 * Builds drawing operations from template objects and writes prepared pages as text. ObjectDrawOp
 * copies the properties of each object kind onto a DrawOp moved by an offset, with its font
 * resolved by ObjectFont. dumpPage and dumpReport write one line per operation with millimetres to
 * one decimal and escaped quoted text, so two layouts can be compared as strings.
 */
#include "platform/report/Prepared.h"

namespace platform::report {

namespace {

QString mm(double v)
{
    QString s = QString::number(v, 'f', 1);
    // Tiny negatives such as -0.02 round to "-0.0"; writing "0.0" keeps one position printing the
    // same either way.
    return s == QLatin1String("-0.0") ? QStringLiteral("0.0") : s;
}

QString box(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()));
}

QString quoted(const QString &text)
{
    QString s = text;
    // Backslashes are doubled first, so the backslashes added for quotes and line breaks are not
    // doubled again: a"b followed by a newline becomes "a\"b\n".
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

FontSpec ObjectFont(const Template &report, const ReportObject &object)
{
    FontSpec font = object.font;
    // An empty family or a size of zero or less takes the template's value.
    if (font.family.isEmpty())
        font.family = report.font.family;
    if (font.size <= 0)
        font.size = report.font.size;
    return font;
}

DrawOp ObjectDrawOp(
    const Template &report, const ReportObject &o, const QPointF &offset, const QString &text, const QImage &image)
{
    DrawOp op;
    op.name = o.name;
    op.rect = o.rect.translated(offset);
    switch (o.type) {
    case ObjectType::Memo:
        op.kind = DrawOp::Kind::Text;
        op.text = text;
        op.font = ObjectFont(report, o);
        op.align = o.align;
        op.valign = o.valign;
        op.wordWrap = o.wordWrap;
        op.frame = o.frame;
        op.fill = o.fill;
        break;
    case ObjectType::Line:
        op.kind = DrawOp::Kind::Line;
        // The line runs from the rectangle's top-left to its bottom-right corner, so a horizontal
        // line has a rectangle of height 0.
        op.line = QLineF(op.rect.topLeft(), op.rect.bottomRight());
        op.lineWidth = o.lineWidth;
        op.color = o.color;
        op.lineStyle = o.lineStyle;
        break;
    case ObjectType::Rectangle:
        op.kind = DrawOp::Kind::Rect;
        op.lineWidth = o.lineWidth;
        op.color = o.color;
        op.lineStyle = o.lineStyle;
        op.fill = o.fill;
        break;
    case ObjectType::Picture:
        op.kind = DrawOp::Kind::Image;
        op.image = image;
        op.keepAspect = o.keepAspect;
        break;
    }
    return op;
}

QString dumpPage(const PreparedPage &page)
{
    QString out;
    for (const DrawOp &op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            out += QStringLiteral("text %1 %2 %3\n").arg(op.name, box(op.rect), quoted(op.text));
            break;
        case DrawOp::Kind::Line:
            out += QStringLiteral("line %1 (%2,%3)-(%4,%5)\n")
                       .arg(op.name, mm(op.line.x1()), mm(op.line.y1()), mm(op.line.x2()), mm(op.line.y2()));
            break;
        case DrawOp::Kind::Rect:
            out += QStringLiteral("rect %1 %2\n").arg(op.name, box(op.rect));
            break;
        // Only the image's size in pixels is written, not its content.
        case DrawOp::Kind::Image:
            out += QStringLiteral("image %1 %2 %3x%4\n")
                       .arg(op.name, box(op.rect))
                       .arg(op.image.width())
                       .arg(op.image.height());
            break;
        }
    }
    return out;
}

QString dumpReport(const PreparedReport &report)
{
    QString out;
    for (int i = 0; i < report.pages.size(); ++i) {
        const PreparedPage &page = report.pages.at(i);
        out += QStringLiteral("page %1 (%2 x %3 mm)\n").arg(i + 1).arg(mm(page.size.width()), mm(page.size.height()));
        out += dumpPage(page);
    }
    return out;
}

} // namespace platform::report
