#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace platform::appserver {

// The memory that reading one answer may take: the parsed JSON document and the table made from it, together.
// An answer within the byte cap can still hold millions of tiny rows, each costing far more once read than its
// few bytes on the wire.
inline constexpr qint64 AnswerMemoryBudget = 48 * 1024 * 1024;

// What reading this JSON text would take in memory, reckoned without reading it: a price per array or object, per
// value and per byte of text, each set above what the document and the table really take.
qint64 AnswerWeight(QByteArrayView json);

} // namespace platform::appserver
