#pragma once

#include <QString>
#include <QStringList>

namespace platform::ini {

// INI files with the semantics of the Windows profile functions: sections and keys without regard to case,
// the first matching section and key win, values trimmed (one pair of enclosing quotes removed), lines that
// are not key=value pairs kept as they are. Every call reads the file anew; nothing is cached.
// Files are written in UTF-8 and read as UTF-8, or as GB18030 when they are not valid UTF-8.

// The value, or defaultValue when the file, section or key is missing.
QString readString(
    const QString &fileName, const QString &section, const QString &key, const QString &defaultValue = QString());

// Writes the key, creating the file and the section when missing; other lines stay as they were.
// The file is replaced atomically. False when the file cannot be written.
bool writeString(const QString &fileName, const QString &section, const QString &key, const QString &value);

// Keys of a section in file order; empty when missing.
QStringList readKeys(const QString &fileName, const QString &section);

// Removes a key; true when the file holds no such key afterwards.
bool deleteKey(const QString &fileName, const QString &section, const QString &key);

} // namespace platform::ini
