#pragma once

#include "platform/report/Template.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace platform::report {

// Memo text is laid out inside its rectangle less these insets (millimetres).
constexpr double textInsetX = 0.5;
constexpr double textInsetY = 0.3;

// One drawing operation of a prepared page; coordinates in millimetres from the page's top-left corner.
struct DrawOp
{
    enum class Kind { Text, Line, Rect, Image };
    Kind kind = Kind::Text;
    QString name; // the template object it comes from
    QRectF rect;

    // Text
    QString text;
    FontSpec font; // family and size resolved
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = true;
    Frame frame;
    QColor fill;

    // Line (from line.p1() to line.p2()) and rectangle outline
    QLineF line;
    double lineWidth = 0.2;
    QColor color = Qt::black;
    LineStyle lineStyle = LineStyle::Solid;

    // Image
    QImage image;
    bool keepAspect = true;
};

struct PreparedPage
{
    QSizeF size; // millimetres
    QList<DrawOp> ops;
};

struct PreparedReport
{
    QList<PreparedPage> pages;
    QString title; // the print job's name: the window's or the template's
};

// The font an object prints with: its own family and size, else the template's.
FontSpec ObjectFont(const Template &report, const ReportObject &object);

// The drawing operation of a template object moved by offset (millimetres). The caller gives a memo's text and a
// picture's image; a memo keeps the height of its rectangle.
DrawOp ObjectDrawOp(const Template &report, const ReportObject &object, const QPointF &offset, const QString &text,
    const QImage &image);

// Text form of a page for comparisons: one line per operation with its kind, object name, position and text,
// e.g. `text Memo1 (10.0,20.0 50.0x5.0) "房号：101"`.
QString dumpPage(const PreparedPage &page);
// Every page, each headed by "page N (W x H mm)".
QString dumpReport(const PreparedReport &report);

} // namespace platform::report
