#pragma once

#include <QString>

class TclassRestrictBase
{
public:
    // Cuts value to width characters, then puts pad in front while it is shorter than width.
    // An empty pad counts as one blank; a pad of several characters goes in front whole.
    QString PadLeft(const QString &value, const QString &pad, int width);
};
