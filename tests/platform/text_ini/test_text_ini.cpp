/*
 * Tests the GB18030 and UTF-8 helpers in platform::text and the line-based INI functions in
 * platform::ini with Qt Test data-driven slots. Most slots work on one file, test.ini, inside a
 * temporary directory, and init deletes that file before every slot and data row so no slot sees
 * another's leftovers. readBytes and writeBytes move raw bytes, so a slot can set exact content
 * and compare the result byte for byte. That content includes GB18030 legacy encodings, CRLF
 * endings and a BOM. The rows fix the file format: lookups ignore case, the first section and
 * first key win, quotes are stripped, untouched lines survive a write, and a refused or failed
 * write leaves the file as it was.
 */
#include "platform/ini/IniFile.h"
#include "platform/text/Gb18030.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace platform;

namespace {

// An unopenable file gives an empty array, so a missing file and an empty file compare the same
// here; slots that must tell them apart also check QFile::exists.
QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// QVERIFY and QCOMPARE in a void helper record a failure and return only from the helper, so the
// calling slot keeps running. Truncate makes shorter content fully replace a longer earlier file.
void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each private slot is a test function; slots ending in _data supply the rows that the slot of the
// same name fetches with QFETCH.
class TestTextIni : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and before each data row, which resets
    // test.ini.
    void init();

    void gb18030RoundTrip_data();
    void gb18030RoundTrip();
    void invalidGb18030BytesAreReplaced();
    void validUtf8_data();
    void validUtf8();
    void decodeLegacyText_data();
    void decodeLegacyText();

    void readString_data();
    void readString();
    void missingFileGivesDefault();
    void everyReadSeesTheFileAsItIsNow();
    void legacyGb18030FileIsReadThenWrittenAsUtf8();

    void writeString_data();
    void writeString();
    void writeCreatesNewFileWithLf();
    void writtenValuesReadBackUnchanged_data();
    void writtenValuesReadBackUnchanged();
    void refusedNamesAndValues_data();
    void refusedNamesAndValues();
    void unwritableLocationFails();

    void readKeysInFileOrder();
    void deleteKeyKeepsOtherLines();

private:
    // The path of the shared test file inside m_dir; the same name is used by every slot that
    // touches test.ini.
    QString iniPath() const { return m_dir.filePath(QStringLiteral("test.ini")); }

    // One temporary directory lives as long as the test object and is shared by all slots. Files
    // other than test.ini, such as the ones unwritableLocationFails makes, stay until the object
    // is destroyed.
    QTemporaryDir m_dir;
};

void TestTextIni::init()
{
    QVERIFY(m_dir.isValid());
    // Removing a file that does not exist is harmless, so the first slot starts the same way as
    // later ones.
    QFile::remove(iniPath());
}

void TestTextIni::gb18030RoundTrip_data()
{
    // Each row pairs a string with its expected GB18030 bytes; the slot checks both directions
    // against the same pair.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ascii") << QStringLiteral("rs=1") << QByteArray("rs=1");
    QTest::newRow("two-byte") << QStringLiteral("提示信息") << QByteArray::fromHex("cce1cabed0c5cfa2");
    // A character outside the Basic Multilingual Plane is built from UCS-4 because QString holds
    // it as a surrogate pair; the GB18030 form is four bytes.
    QTest::newRow("four-byte U+20000") << QString::fromUcs4(U"\U00020000") << QByteArray::fromHex("95328236");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray::fromHex("a2e3");
    QTest::newRow("mixed") << QStringLiteral("水电费 rs=1") << QByteArray::fromHex("cbaeb5e7b7d12072733d31");
    // QString's equality treats null and empty strings alike, so this row only asserts that
    // nothing turns into nothing.
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestTextIni::gb18030RoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(text::toGb18030(text), bytes);
    // Decoding the expected bytes must give back the exact text, so the mapping is checked as a
    // true round trip.
    QCOMPARE(text::fromGb18030(bytes), text);
}

void TestTextIni::invalidGb18030BytesAreReplaced()
{
    // A lead byte followed by an invalid trail byte must not swallow the text after it.
    const QString text = text::fromGb18030(QByteArray::fromHex("cce1") + QByteArray("\xff") + QByteArray("ab"));
    // Only the text before and after the bad byte and the presence of a replacement character are
    // asserted, not how many replacement characters appear.
    QVERIFY(text.startsWith(QStringLiteral("提")));
    QVERIFY(text.endsWith(QStringLiteral("ab")));
    QVERIFY(text.contains(QChar(QChar::ReplacementCharacter)));
}

void TestTextIni::validUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    // The empty array counts as valid, so an empty file is read as UTF-8.
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii") << QByteArray("[login1]\r\nname=a\r\n") << true;
    QTest::newRow("chinese") << QStringLiteral("提示信息").toUtf8() << true;
    QTest::newRow("four-byte") << QByteArray::fromHex("f0a08080") << true;
    QTest::newRow("U+10FFFF") << QByteArray::fromHex("f48fbfbf") << true;
    // A leading BOM is ordinary valid UTF-8 here; dropping it is left to decodeLegacyText.
    QTest::newRow("BOM") << QByteArray::fromHex("efbbbf41") << true;
    // GB18030-encoded Chinese must not pass as UTF-8, which the legacy-file slot also checks
    // before relying on it.
    QTest::newRow("gb18030 text") << QByteArray::fromHex("cce1cabed0c5cfa2") << false;
    // The rows from here down must all be rejected: overlong forms, a surrogate code point, values
    // above U+10FFFF, a lead byte that UTF-8 never uses, a stray continuation byte, a sequence cut
    // off at the end and one broken by an ASCII byte.
    QTest::newRow("overlong slash 2 bytes") << QByteArray::fromHex("c0af") << false;
    QTest::newRow("overlong 3 bytes") << QByteArray::fromHex("e080af") << false;
    QTest::newRow("overlong 4 bytes") << QByteArray::fromHex("f08080af") << false;
    QTest::newRow("surrogate") << QByteArray::fromHex("eda080") << false;
    QTest::newRow("above U+10FFFF") << QByteArray::fromHex("f4908080") << false;
    QTest::newRow("F5 lead") << QByteArray::fromHex("f5808080") << false;
    QTest::newRow("stray continuation") << QByteArray::fromHex("4180") << false;
    QTest::newRow("truncated at end") << QByteArray::fromHex("41e68f") << false;
    QTest::newRow("bad continuation") << QByteArray::fromHex("e68f41") << false;
}

void TestTextIni::validUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);

    QCOMPARE(text::isValidUtf8(bytes), valid);
}

void TestTextIni::decodeLegacyText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The rows expect valid UTF-8 to be decoded as UTF-8 with any BOM dropped, and other bytes to
    // be decoded as GB18030, including four-byte sequences.
    QTest::newRow("utf-8") << QStringLiteral("提示信息").toUtf8() << QStringLiteral("提示信息");
    QTest::newRow("utf-8 BOM dropped") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("提示").toUtf8()
                                       << QStringLiteral("提示");
    QTest::newRow("gb18030") << QByteArray::fromHex("cce1cabed0c5cfa2") << QStringLiteral("提示信息");
    QTest::newRow("gb18030 four-byte") << QByteArray::fromHex("cce195328236")
                                       << QStringLiteral("提") + QString::fromUcs4(U"\U00020000");
}

void TestTextIni::decodeLegacyText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QCOMPARE(text::decodeLegacyText(bytes), text);
}

void TestTextIni::readString_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // A marker no row's value could hold, so a missing key shows up differently from a key whose
    // value is empty.
    const QString fallback = QStringLiteral("<default>");
    // One file feeds most rows. It has a key before any section, a comment, duplicate keys
    // differing in case, quoted values, a junk line without '=', padded names, and a second
    // section whose name matches the first except for case.
    const QString sample = QStringLiteral("top=before any section\n"
                                          "[Login1]\n"
                                          "; name=commented out\n"
                                          "Name = 张三  \n"
                                          "name=second key\n"
                                          "quoted=\"  a b  \"\n"
                                          "single='x'\n"
                                          "unmatched=\"x'\n"
                                          "inner=a \"b\" c\n"
                                          "empty=\n"
                                          "emptyQuotes=\"\"\n"
                                          "junk line\n"
                                          "  spaced key  =  v=w  \n"
                                          "[ffield]\n"
                                          "rs=水\n"
                                          "[LOGIN1]\n"
                                          "later=shadowed\n");

    // "Name = 张三  " matches lookup "NAME" in section "login1"; the padding around the name and
    // value is trimmed.
    QTest::newRow("key any case") << sample << "login1"
                                  << "NAME" << QStringLiteral("张三");
    QTest::newRow("section any case") << sample << "FFIELD"
                                      << "RS" << QStringLiteral("水");
    // "name=second key" comes after "Name", so the first match in file order is returned.
    QTest::newRow("first key wins") << sample << "Login1"
                                    << "name" << QStringLiteral("张三");
    // [LOGIN1] repeats [Login1] apart from case, and only the first such section is searched, so
    // "later" is never found.
    QTest::newRow("first section wins") << sample << "login1"
                                        << "later" << fallback;
    QTest::newRow("double quotes stripped") << sample << "login1"
                                            << "quoted" << QStringLiteral("  a b  ");
    QTest::newRow("single quotes stripped") << sample << "login1"
                                            << "single" << QStringLiteral("x");
    // Quotes are stripped only when both ends carry the same quote character.
    QTest::newRow("unmatched quotes kept") << sample << "login1"
                                           << "unmatched" << QStringLiteral("\"x'");
    QTest::newRow("inner quotes kept") << sample << "login1"
                                       << "inner" << QStringLiteral("a \"b\" c");
    // A present key with nothing after '=' gives an empty string, not the default.
    QTest::newRow("empty value") << sample << "login1"
                                 << "empty" << QString();
    QTest::newRow("empty quotes") << sample << "login1"
                                  << "emptyQuotes" << QString();
    // The name is trimmed and the value starts after the first '=', so "  v=w  " yields "v=w".
    QTest::newRow("key trimmed, value after first =") << sample << "login1"
                                                      << "spaced key" << QStringLiteral("v=w");
    // Section and key arguments are trimmed too before matching.
    QTest::newRow("trimmed lookup key") << sample << " ffield "
                                        << " rs " << QStringLiteral("水");
    QTest::newRow("missing key") << sample << "login1"
                                 << "nothing" << fallback;
    QTest::newRow("missing section") << sample << "nothing"
                                     << "name" << fallback;
    // Keys above the first header belong to no section and cannot be reached even with an empty
    // section name.
    QTest::newRow("key outside sections") << sample << ""
                                          << "top" << fallback;
    // Lines starting with ';' are comments and never match, even when asked for literally.
    QTest::newRow("comment is no key") << sample << "login1"
                                       << "; name" << fallback;
    QTest::newRow("junk is no key") << sample << "login1"
                                    << "junk line" << fallback;
    QTest::newRow("crlf") << QStringLiteral("[a]\r\nk=v\r\n") << "a"
                          << "k" << QStringLiteral("v");
    QTest::newRow("no final newline") << QStringLiteral("[a]\nk=v") << "a"
                                      << "k" << QStringLiteral("v");
    // A leading BOM must not stop the first header from being recognised.
    QTest::newRow("utf-8 BOM") << QStringLiteral("\uFEFF[a]\nk=v\n") << "a"
                               << "k" << QStringLiteral("v");
    QTest::newRow("empty file") << QString() << "a"
                                << "k" << fallback;
}

void TestTextIni::readString()
{
    QFETCH(QString, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // Content goes to disk as UTF-8, so these rows test only the parsing, not the legacy decoding.
    writeBytes(iniPath(), content.toUtf8());
    QCOMPARE(ini::readString(iniPath(), section, key, QStringLiteral("<default>")), expected);
}

// A missing file gives the passed default, or a null string when none is passed, and no read
// creates the file.
void TestTextIni::missingFileGivesDefault()
{
    QCOMPARE(
        ini::readString(iniPath(), QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    QVERIFY(ini::readString(iniPath(), QStringLiteral("a"), QStringLiteral("k")).isNull());
    QVERIFY(ini::readKeys(iniPath(), QStringLiteral("a")).isEmpty());
    QVERIFY(!QFile::exists(iniPath()));
}

// The file is read again on each call, so an outside change shows up at once.
void TestTextIni::everyReadSeesTheFileAsItIsNow()
{
    QVERIFY(ini::writeString(iniPath(), QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("1")));
    QCOMPARE(ini::readString(iniPath(), QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("1"));
    writeBytes(iniPath(), "[a]\nk=2\n");
    QCOMPARE(ini::readString(iniPath(), QStringLiteral("a"), QStringLiteral("k")), QStringLiteral("2"));
}

void TestTextIni::legacyGb18030FileIsReadThenWrittenAsUtf8()
{
    const QString legacy = QStringLiteral("; 旧版配置\r\n"
                                          "[Ffield]\r\n"
                                          "rs=水费\r\n"
                                          "ls=电费\r\n"
                                          "\r\n"
                                          "[other]\r\n"
                                          "rare=%1\r\n")
                               .arg(QString::fromUcs4(U"\U00020000"));
    // The whole file, rare four-byte character included, is written in GB18030 as older files
    // were.
    const QByteArray legacyBytes = text::toGb18030(legacy);
    // Guards the premise: if these bytes happened to be valid UTF-8 the slot would not reach the
    // GB18030 path.
    QVERIFY(!text::isValidUtf8(legacyBytes));
    writeBytes(iniPath(), legacyBytes);

    QCOMPARE(ini::readString(iniPath(), QStringLiteral("ffield"), QStringLiteral("LS")), QStringLiteral("电费"));
    QCOMPARE(
        ini::readString(iniPath(), QStringLiteral("other"), QStringLiteral("rare")), QString::fromUcs4(U"\U00020000"));

    // Section spelled as in the file; the new key must land after "ls", the last key of that
    // section, and before the blank line.
    QVERIFY(ini::writeString(iniPath(), QStringLiteral("Ffield"), QStringLiteral("db"), QStringLiteral("燃气费")));

    const QByteArray written = readBytes(iniPath());
    QVERIFY(text::isValidUtf8(written));
    // After one write the whole file is UTF-8, yet the comment, CRLF endings, blank line and other
    // section are unchanged; the only difference is the inserted line.
    QCOMPARE(QString::fromUtf8(written),
        QString(legacy).replace(QStringLiteral("ls=电费\r\n"), QStringLiteral("ls=电费\r\ndb=燃气费\r\n")));
}

void TestTextIni::writeString_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");

    // Sample with comments around the keys, a blank line between sections and a key name
    // containing a space.
    const QString sample = QStringLiteral("; header comment\n"
                                          "[Login1]\n"
                                          "Server Name = old\n"
                                          "print=1\n"
                                          "; trailing comment\n"
                                          "\n"
                                          "[FFIELD]\n"
                                          "rs=水\n");

    // Matching ignores case but the line keeps its own spelling and its spaces around '='; only
    // the value text changes.
    QTest::newRow("replace in place, original spelling")
        << sample << "login1"
        << "SERVER NAME"
        << "新服务器"
        << QString(sample).replace(QStringLiteral("Server Name = old"), QStringLiteral("Server Name = 新服务器"));
    QTest::newRow("replace with empty") << sample << "login1"
                                        << "print"
                                        << ""
                                        << QString(sample).replace(QStringLiteral("print=1"), QStringLiteral("print="));
    // A new key goes right after the section's last key, ahead of the trailing comment and blank
    // line.
    QTest::newRow("new key after last key of its section")
        << sample << "LOGIN1"
        << "phone"
        << "123" << QString(sample).replace(QStringLiteral("print=1\n"), QStringLiteral("print=1\nphone=123\n"));
    QTest::newRow("new key in last section") << sample << "ffield"
                                             << "ls"
                                             << "电" << sample + "ls=电\n";
    // With no key in the section, the new line goes directly under the header, before the comment.
    QTest::newRow("new key in empty section") << QStringLiteral("[a]\n; note\n[b]\nk=1\n") << "a"
                                              << "k"
                                              << "2" << QStringLiteral("[a]\nk=2\n; note\n[b]\nk=1\n");
    // Only the first of two sections whose names differ just in case is changed.
    QTest::newRow("only first of duplicate sections") << QStringLiteral("[a]\nk=1\n[A]\nk=2\n") << "a"
                                                      << "k"
                                                      << "3" << QStringLiteral("[a]\nk=3\n[A]\nk=2\n");
    // A new section is appended at the end, set apart by one blank line.
    QTest::newRow("new section appended after blank line") << sample << "sms"
                                                           << "text"
                                                           << "您好" << sample + "\n[sms]\ntext=您好\n";
    // When the file already ends with a blank line, no second one is added.
    QTest::newRow("new section, file ends with blank line") << QStringLiteral("[a]\nk=1\n\n") << "b"
                                                            << "k"
                                                            << "2" << QStringLiteral("[a]\nk=1\n\n[b]\nk=2\n");
    // A missing final newline is supplied first, and then the blank line and new section follow.
    QTest::newRow("new section, no final newline") << QStringLiteral("[a]\nk=1") << "b"
                                                   << "k"
                                                   << "2" << QStringLiteral("[a]\nk=1\n\n[b]\nk=2\n");
    QTest::newRow("new key, no final newline") << QStringLiteral("[a]\nk=1") << "a"
                                               << "j"
                                               << "2" << QStringLiteral("[a]\nk=1\nj=2\n");
    // An empty file becomes a header and one key, ending in LF.
    QTest::newRow("empty file") << QString() << "a"
                                << "k"
                                << "1" << QStringLiteral("[a]\nk=1\n");
    // New lines copy the file's CRLF ending instead of using LF.
    QTest::newRow("crlf kept for new lines") << QStringLiteral("[a]\r\nk=1\r\n") << "a"
                                             << "j"
                                             << "2" << QStringLiteral("[a]\r\nk=1\r\nj=2\r\n");
    QTest::newRow("crlf kept for new section") << QStringLiteral("[a]\r\nk=1\r\n") << "b"
                                               << "k"
                                               << "2" << QStringLiteral("[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n");
    QTest::newRow("crlf kept on replaced line") << QStringLiteral("[a]\r\nk=1\r\n") << "a"
                                                << "K"
                                                << "2" << QStringLiteral("[a]\r\nk=2\r\n");
    // A BOM at the start of the file is written back.
    QTest::newRow("utf-8 BOM kept") << QStringLiteral("\uFEFF[a]\nk=1\n") << "a"
                                    << "k"
                                    << "2" << QStringLiteral("\uFEFF[a]\nk=2\n");
}

void TestTextIni::writeString()
{
    QFETCH(QString, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, after);

    writeBytes(iniPath(), before.toUtf8());
    QVERIFY(ini::writeString(iniPath(), section, key, value));
    QCOMPARE(readBytes(iniPath()), after.toUtf8());
    // Every row also reads the value back through readString, so writer and reader must agree.
    QCOMPARE(ini::readString(iniPath(), section, key, QStringLiteral("<default>")), value);
}

// With no file present the writer creates one using LF endings, and the second call adds to the
// section the first one made.
void TestTextIni::writeCreatesNewFileWithLf()
{
    QVERIFY(ini::writeString(iniPath(), QStringLiteral("login1"), QStringLiteral("name"), QStringLiteral("李四")));
    QVERIFY(ini::writeString(iniPath(), QStringLiteral("login1"), QStringLiteral("pwd"), QStringLiteral("x")));
    QCOMPARE(QString::fromUtf8(readBytes(iniPath())), QStringLiteral("[login1]\nname=李四\npwd=x\n"));
}

// Values that reading would otherwise trim or unquote; whatever the writer stores for them,
// readString must return them exactly.
void TestTextIni::writtenValuesReadBackUnchanged_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("padded") << QStringLiteral("  a  ");
    QTest::newRow("enclosed in double quotes") << QStringLiteral("\"a\"");
    QTest::newRow("enclosed in single quotes") << QStringLiteral("'a'");
    // A single quote character has no partner, so it must not be read back as an empty quoted
    // value.
    QTest::newRow("one quote") << QStringLiteral("\"");
    QTest::newRow("equals and semicolon") << QStringLiteral("a=b;c");
    QTest::newRow("ideographic space kept") << QStringLiteral("\u3000提示\u3000");
}

void TestTextIni::writtenValuesReadBackUnchanged()
{
    QFETCH(QString, value);

    QVERIFY(ini::writeString(iniPath(), QStringLiteral("a"), QStringLiteral("k"), value));
    QCOMPARE(ini::readString(iniPath(), QStringLiteral("a"), QStringLiteral("k")), value);
}

// Names and values that would change how the file's lines are parsed, or that are empty, must be
// refused.
void TestTextIni::refusedNamesAndValues_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("key with =") << "a"
                                << "k=x"
                                << "v";
    QTest::newRow("key with ]") << "a"
                                << "k]"
                                << "v";
    QTest::newRow("key with newline") << "a"
                                      << "k\nx"
                                      << "v";
    QTest::newRow("key starting with [") << "a"
                                         << "[k"
                                         << "v";
    QTest::newRow("key starting with ;") << "a"
                                         << ";k"
                                         << "v";
    // Per the row name, a key that is only a space counts as empty.
    QTest::newRow("empty key") << "a"
                               << " "
                               << "v";
    QTest::newRow("section with ]") << "a]b"
                                    << "k"
                                    << "v";
    QTest::newRow("section with =") << "a=b"
                                    << "k"
                                    << "v";
    QTest::newRow("section with carriage return") << "a\rb"
                                                  << "k"
                                                  << "v";
    QTest::newRow("empty section") << ""
                                   << "k"
                                   << "v";
    QTest::newRow("value with newline") << "a"
                                        << "k"
                                        << "1\n[b]";
    QTest::newRow("value with carriage return") << "a"
                                                << "k"
                                                << "1\r2";
}

void TestTextIni::refusedNamesAndValues()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    // Known content, so the slot can check that a refused write changes no byte.
    const QByteArray before("[a]\nk=1\n");
    writeBytes(iniPath(), before);
    QVERIFY(!ini::writeString(iniPath(), section, key, value));
    QCOMPARE(readBytes(iniPath()), before);
}

void TestTextIni::unwritableLocationFails()
{
    const QString missingFolder = m_dir.filePath(QStringLiteral("missing/test.ini"));
    // The parent folder does not exist; the write must fail and must not create the folder.
    QVERIFY(!ini::writeString(missingFolder, QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("v")));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("missing"))));

    // A regular file stands where a folder is needed on the path.
    writeBytes(m_dir.filePath(QStringLiteral("plain")), "x");
    QVERIFY(!ini::writeString(m_dir.filePath(QStringLiteral("plain/test.ini")), QStringLiteral("a"),
        QStringLiteral("k"), QStringLiteral("v")));

    // The target path itself is a directory.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.ini")));
    QVERIFY(!ini::writeString(
        m_dir.filePath(QStringLiteral("folder.ini")), QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("v")));

    // The superuser ignores permission bits, so the locked-folder case is skipped; the checks
    // above have already run.
    if (geteuid() == 0)
        QSKIP("permissions do not bind the superuser");
    const QString lockedFolder = m_dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("locked")));
    const QString lockedFile = lockedFolder + QStringLiteral("/test.ini");
    writeBytes(lockedFile, "[a]\nk=1\n");
    // Only the folder loses its write bit; test.ini keeps its own permissions, yet the write is
    // expected to fail and leave the bytes unchanged.
    QVERIFY(QFile::setPermissions(lockedFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool written = ini::writeString(lockedFile, QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
    // Permissions are restored before any check, because a failing QVERIFY returns at once and
    // would leave a folder the temporary directory could not clean up.
    QFile::setPermissions(lockedFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!written);
    QCOMPARE(readBytes(lockedFile), QByteArray("[a]\nk=1\n"));
}

// Keys come back in file order with their file spelling. "RS=dup" repeats "rs" and is dropped, the
// comment and junk line are skipped, "field1" with an empty value is kept, and keys of other
// sections are excluded.
void TestTextIni::readKeysInFileOrder()
{
    writeBytes(iniPath(), "[x]\nz=0\n[Ffield]\n; c=comment\nrs=1\nfield0=2\nRS=dup\njunk\nfield1=\n[y]\nq=9\n");
    QCOMPARE(ini::readKeys(iniPath(), QStringLiteral("FFIELD")),
        QStringList({QStringLiteral("rs"), QStringLiteral("field0"), QStringLiteral("field1")}));
    QVERIFY(ini::readKeys(iniPath(), QStringLiteral("none")).isEmpty());
}

void TestTextIni::deleteKeyKeepsOtherLines()
{
    writeBytes(iniPath(), "; c\r\n[a]\r\nk=1\r\nj=2\r\nK=shadowed\r\n[b]\r\nk=3\r\n");

    // Every key in section "a" matching "k" without regard to case is removed, "K=shadowed"
    // included, while "k" under [b] stays.
    QVERIFY(ini::deleteKey(iniPath(), QStringLiteral("A"), QStringLiteral("k")));
    QCOMPARE(readBytes(iniPath()), QByteArray("; c\r\n[a]\r\nj=2\r\n[b]\r\nk=3\r\n"));
    // Because the duplicate went too, no shadowed value appears in place of the deleted one.
    QCOMPARE(ini::readString(iniPath(), QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("gone")),
        QStringLiteral("gone"));

    // Deleting a missing key or section, or from a missing file, counts as success; the missing
    // file is not created and test.ini stays byte-identical.
    QVERIFY(ini::deleteKey(iniPath(), QStringLiteral("a"), QStringLiteral("missing")));
    QVERIFY(ini::deleteKey(iniPath(), QStringLiteral("missing"), QStringLiteral("k")));
    QVERIFY(ini::deleteKey(m_dir.filePath(QStringLiteral("absent.ini")), QStringLiteral("a"), QStringLiteral("k")));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("absent.ini"))));
    QCOMPARE(readBytes(iniPath()), QByteArray("; c\r\n[a]\r\nj=2\r\n[b]\r\nk=3\r\n"));
}

// Runs the tests under QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestTextIni)
#include "test_text_ini.moc"
