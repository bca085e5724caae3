#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds a zip archive in memory, the way a well-behaved writer does, or bent the way a hostile one might bend it.
class ZipBytes
{
public:
    // Adds a member, deflated; returns its index.
    int add(const QString &name, const QByteArray &content);
    // Adds a member of head, `times` copies of unit and tail, deflated piece by piece so it is never held whole.
    int addRepeated(
        const QString &name, const QByteArray &head, const QByteArray &unit, qint64 times, const QByteArray &tail);
    // One more directory entry, under another name, for the local entry of an existing member.
    void alias(const QString &name, int member);
    // Makes the directory state another unpacked size for a member.
    void claimSize(int member, quint32 size);

    QByteArray archive() const;

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc = 0;
        quint32 packed = 0;
        quint32 unpacked = 0;
        quint32 offset = 0;
    };

    QList<Entry> m_entries;
    QByteArray m_body; // the local entries
};

// A minimal .xlsx whose first sheet is the given worksheet part, and a minimal .ods whose content.xml holds the
// given table rows (or, for the fully written forms, exactly the given part).
QByteArray xlsxWithSheet(const QByteArray &sheetXml);
QByteArray odsWithRows(const QByteArray &rowsXml);
QByteArray odsWithContent(const QByteArray &contentXml);
// A worksheet part around the given rows, and a content.xml around the given table rows.
QByteArray sheetWithRows(const QByteArray &rowsXml);
QByteArray contentWithRows(const QByteArray &rowsXml);
