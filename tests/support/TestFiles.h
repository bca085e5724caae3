#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

// Files a test writes and reads back whole.
namespace testfiles {

// The file's bytes; "<unreadable>" when it cannot be read (missing among others).
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes the bytes as the whole file; fails the test when it cannot.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace testfiles
