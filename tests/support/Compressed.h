#pragma once

#include <QByteArray>
#include <QtGlobal>

// `zeros` zero bytes packed as a gzip stream, a zlib stream ("deflate" as meant) or a raw deflate stream: a
// few kilobytes that unpack to as much as asked, without the unpacked bytes ever being in memory.
enum class Packing { Gzip, Zlib, RawDeflate };
QByteArray packedZeros(qint64 zeros, Packing packing);

// `text` packed the same way.
QByteArray packed(const QByteArray &text, Packing packing);
