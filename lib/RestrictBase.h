#pragma once

#include <QString>

class TclassRestrictBase
{
public:
    // Cuts value to width characters, then puts pad in front while it is shorter than width. Characters are
    // code points: a character outside the basic plane counts once and is never cut in half.
    // An empty pad counts as one blank; a pad of several characters goes in front whole.
    QString PadLeft(const QString &value, const QString &pad, int width);
};
