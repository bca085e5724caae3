/*
 * Implements the INI calls by loading the whole file into a list of lines that keep their own
 * endings. Each call finds the first matching section header and the first matching pair inside
 * it. Writes edit only the affected lines and then save the whole list back. Lookups go through
 * findSection, sectionEnd and findKey, so a section ends at the next header line of any name.
 * Saving always produces UTF-8, keeps a UTF-8 BOM only when one was read, and gives new lines the
 * file's first line ending.
 */
#include "platform/ini/IniFile.h"

#include "platform/text/Gb18030.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <optional>

namespace platform::ini {

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

struct Line
{
    QString text; // without its line ending
    QString ending; // "\n", "\r\n" or empty for a last line without one
};

struct Document
{
    QList<Line> lines;
    // Used for inserted lines; it comes from the first line break read, or stays \n for a new file
    // or one without any break.
    QString newLineEnding = QStringLiteral("\n");
    bool utf8Bom = false;
};

bool isBlank(QChar c)
{
    // \r counts as blank, so a carriage return left inside a line's text is trimmed away.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Only ASCII white space: an ideographic space belongs to the text.
QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[name]" line.
std::optional<QStringView> sectionName(QStringView line)
{
    const QStringView text = trimmed(line);
    if (!text.startsWith(u'['))
        return std::nullopt;
    // Text after the ']' is ignored, and an unclosed '[' is no header; example: "[ Db ] ; note"
    // gives Db.
    const qsizetype close = text.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return trimmed(text.sliced(1, close - 1));
}

struct Pair
{
    QStringView key;
    qsizetype valueStart; // index in the line where the value text begins
};

// A "key=value" line; sections, comments and lines without '=' or without a key are not pairs.
std::optional<Pair> keyValue(QStringView line)
{
    const QStringView text = trimmed(line);
    if (text.startsWith(u'[') || text.startsWith(u';'))
        return std::nullopt;
    // The '=' is searched in the untrimmed line, so valueStart indexes the stored text directly,
    // as writeString's in-place edit needs.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QStringView key = trimmed(line.first(equals));
    if (key.isEmpty())
        return std::nullopt;
    qsizetype valueStart = equals + 1;
    // Example: "Port =  8080" gives the key Port and a valueStart at the 8.
    while (valueStart < line.size() && isBlank(line[valueStart]))
        ++valueStart;
    return Pair {key, valueStart};
}

QString unquoted(QStringView value)
{
    value = trimmed(value);
    // Only a matching pair is removed: 'a' gives a, while a value that opens with a double quote
    // and closes with a single quote is kept whole.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

// A value that would not read back as written gets quotes.
QString quotedForWrite(const QString &value)
{
    if (value.isEmpty())
        return value;
    // A value with a blank at either end, or one already wrapped in matching quotes, is written
    // inside double quotes, so unquoted strips exactly the added pair and returns the value as
    // given.
    const bool padded = isBlank(value.front()) || isBlank(value.back());
    const bool enclosed
        = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    if (padded || enclosed)
        return u'"' + value + u'"';
    return value;
}

// Missing and Failed differ because a write creates a missing file and a delete treats it as
// success, while a write never replaces a file that exists but could not be read.
enum class ReadResult { Ok, Missing, Failed };

ReadResult load(const QString &fileName, Document &document)
{
    QFile file(fileName);
    if (!file.exists())
        return ReadResult::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Failed;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return ReadResult::Failed;

    // The BOM is remembered only when the whole file is valid UTF-8, and save writes it back in
    // that case.
    document.utf8Bom = bytes.startsWith(utf8Bom) && text::isValidUtf8(bytes);
    const QString content = text::decodeLegacyText(bytes);
    qsizetype start = 0;
    bool endingKnown = false;
    // A file that ends with a line break yields no empty last line, and an empty file yields no
    // lines at all.
    while (start < content.size()) {
        const qsizetype newLine = content.indexOf(u'\n', start);
        if (newLine < 0) {
            document.lines.append({content.sliced(start), QString()});
            break;
        }
        // Only a \r directly before \n makes a CRLF ending; other carriage returns stay in the
        // text.
        const bool crlf = newLine > start && content[newLine - 1] == u'\r';
        const qsizetype textEnd = crlf ? newLine - 1 : newLine;
        document.lines.append(
            {content.sliced(start, textEnd - start), crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")});
        if (!endingKnown) {
            document.newLineEnding = document.lines.back().ending;
            endingKnown = true;
        }
        start = newLine + 1;
    }
    return ReadResult::Ok;
}

bool save(const QString &fileName, const Document &document)
{
    QString content;
    for (const Line &line : document.lines)
        content += line.text + line.ending;
    // Output is always UTF-8, so a file read as GB18030 is converted on its first write.
    QByteArray bytes = content.toUtf8();
    if (document.utf8Bom)
        bytes.prepend(utf8Bom);

    const QFileInfo info(fileName);
    // A directory or read-only file is refused before QSaveFile is opened.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // Cancelling discards the partial write and leaves the old file as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Index of the header line of the first section with this name.
std::optional<qsizetype> findSection(const Document &document, QStringView section)
{
    for (qsizetype i = 0; i < document.lines.size(); ++i) {
        const auto name = sectionName(document.lines[i].text);
        if (name && sameName(*name, section))
            return i;
    }
    return std::nullopt;
}

// One past the last line of the section whose header is at headerIndex.
qsizetype sectionEnd(const Document &document, qsizetype headerIndex)
{
    qsizetype i = headerIndex + 1;
    // Any header ends the section, even a later one with the same name, so the keys of a repeated
    // section are never found.
    while (i < document.lines.size() && !sectionName(document.lines[i].text))
        ++i;
    return i;
}

std::optional<qsizetype> findKey(const Document &document, qsizetype headerIndex, QStringView key)
{
    const qsizetype end = sectionEnd(document, headerIndex);
    for (qsizetype i = headerIndex + 1; i < end; ++i) {
        const auto pair = keyValue(document.lines[i].text);
        if (pair && sameName(pair->key, key))
            return i;
    }
    return std::nullopt;
}

void insertLine(Document &document, qsizetype index, const QString &text)
{
    // A last line without an ending gets one first, or the new line would be joined onto it when
    // saved.
    if (index > 0 && document.lines[index - 1].ending.isEmpty())
        document.lines[index - 1].ending = document.newLineEnding;
    document.lines.insert(index, {text, document.newLineEnding});
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

bool isWritableName(QStringView name)
{
    // An '=' in a key would split the pair elsewhere and a ']' in a section name would end its
    // header early, so neither could be found again after writing.
    return !name.isEmpty() && !name.contains(u'=') && !name.contains(u']') && !name.contains(u'\n')
        && !name.contains(u'\r');
}

} // namespace

QString readString(const QString &fileName, const QString &section, const QString &key, const QString &defaultValue)
{
    Document document;
    if (load(fileName, document) != ReadResult::Ok)
        return defaultValue;
    const auto header = findSection(document, trimmed(section));
    if (!header)
        return defaultValue;
    const auto index = findKey(document, *header, trimmed(key));
    if (!index)
        return defaultValue;
    const QString &line = document.lines[*index].text;
    // findKey matched this line through keyValue, so parsing it again cannot fail.
    return unquoted(QStringView(line).sliced(keyValue(line)->valueStart));
}

bool writeString(const QString &fileName, const QString &section, const QString &key, const QString &value)
{
    const QStringView sectionText = trimmed(section);
    const QStringView keyText = trimmed(key);
    // A key starting with '[' or ';' would read back as a section or a comment.
    if (!isWritableName(sectionText) || !isWritableName(keyText) || keyText.startsWith(u'[') || keyText.startsWith(u';')
        || hasLineBreak(value))
        return false;

    Document document;
    // A missing file continues with an empty document, which save then creates.
    if (load(fileName, document) == ReadResult::Failed)
        return false;

    const QString stored = quotedForWrite(value);
    const auto header = findSection(document, sectionText);
    if (!header) {
        // Example: a file ending in a=1 gets an empty line, then the header, then the pair; an
        // empty file, or one ending in a blank line, gets no extra gap.
        if (!document.lines.isEmpty() && !trimmed(document.lines.back().text).isEmpty())
            insertLine(document, document.lines.size(), QString());
        insertLine(document, document.lines.size(), u'[' + sectionText.toString() + u']');
        insertLine(document, document.lines.size(), keyText.toString() + u'=' + stored);
    } else if (const auto index = findKey(document, *header, keyText)) {
        QString &line = document.lines[*index].text;
        // Everything before valueStart stays, so the spacing and the key's spelling survive: "Port
        // = 1" written with 2 becomes "Port = 2".
        line = line.first(keyValue(line)->valueStart) + stored;
    } else {
        qsizetype after = *header;
        const qsizetype end = sectionEnd(document, *header);
        // A new pair goes after the section's last pair, so comments and blank lines that follow
        // it stay below; in a section without pairs it goes right after the header.
        for (qsizetype i = *header + 1; i < end; ++i) {
            if (keyValue(document.lines[i].text))
                after = i;
        }
        insertLine(document, after + 1, keyText.toString() + u'=' + stored);
    }
    return save(fileName, document);
}

QStringList readKeys(const QString &fileName, const QString &section)
{
    Document document;
    if (load(fileName, document) != ReadResult::Ok)
        return {};
    const auto header = findSection(document, trimmed(section));
    if (!header)
        return {};
    QStringList keys;
    const qsizetype end = sectionEnd(document, *header);
    for (qsizetype i = *header + 1; i < end; ++i) {
        const auto pair = keyValue(document.lines[i].text);
        // Duplicates are compared without regard to case and the first spelling is kept, matching
        // readString, which reads only the first.
        if (pair && !keys.contains(pair->key, Qt::CaseInsensitive))
            keys.append(pair->key.toString());
    }
    return keys;
}

bool deleteKey(const QString &fileName, const QString &section, const QString &key)
{
    Document document;
    switch (load(fileName, document)) {
    case ReadResult::Missing:
        // No file means no such key, which is what the caller asked for.
        return true;
    case ReadResult::Failed:
        return false;
    case ReadResult::Ok:
        break;
    }
    const auto header = findSection(document, trimmed(section));
    if (!header)
        return true;
    // A later duplicate would otherwise take the deleted key's place.
    bool removed = false;
    while (const auto index = findKey(document, *header, trimmed(key))) {
        document.lines.removeAt(*index);
        removed = true;
    }
    // When nothing was removed there is nothing to write, so a read-only file without the key
    // still succeeds.
    return !removed || save(fileName, document);
}

} // namespace platform::ini
