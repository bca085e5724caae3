#pragma once

#include <QString>

namespace platform {

// The pattern of "column LIKE ? ESCAPE '\'" that finds the text anywhere in the column, the text taken literally:
// '%', '_' and '\' in it match only themselves.
QString LikeContains(const QString &text);

// The condition "the column contains the bound pattern" that goes with it, letters compared without regard to case:
// NULL reads as an empty text, so an empty filter matches every row.
QString LikeContainsSql(const QString &column);

} // namespace platform
