#pragma once

#include "platform/report/Template.h"

#include <QFont>
#include <QString>

namespace platform::report {

// The family used when a template names none: the first installed CJK family of a preferred list
// (Noto Sans CJK SC, WenQuanYi Micro Hei, ...), else the system's general font.
QString defaultFamily();

// A font for drawing a memo: the named family first (Windows names such as "宋体" or "黑体" mapped to an
// installed CJK family when they are missing), then CJK fall-backs so Chinese text always has glyphs.
// Hinting is off so text measures the same at every resolution.
QFont makeFont(const FontSpec &style);

// Height in millimetres of the text in the font, laid out in the given width (mm).
double textHeightMm(const FontSpec &style, const QString &text, double widthMm, bool wordWrap);

} // namespace platform::report
