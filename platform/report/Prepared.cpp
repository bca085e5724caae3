#include "platform/report/Prepared.h"

namespace platform::report {

namespace {

QString mm(double v)
{
    QString s = QString::number(v, 'f', 1);
    return s == QLatin1String("-0.0") ? QStringLiteral("0.0") : s;
}

QString box(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()));
}

QString quoted(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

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
