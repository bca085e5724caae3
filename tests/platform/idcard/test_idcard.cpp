/*
 * Tests ID card reading in three layers. decodeIdCardRecord turns a fixed-size record into an
 * IdCard, formats the birth date as yyyy-MM-dd, and refuses bad records by throwing IdCardError.
 * readIdCard is then driven through SimulatedCardReader, which takes its record and photo from
 * files, and through LibraryCardReader, which loads the library whose path the build supplies.
 * recordOf lays CardTexts out at the offsets and widths of record_layout, and errorOf turns a
 * thrown IdCardError into its message, so rows can check only for an expected fragment of text.
 */
#include "platform/idcard/LibraryCardReader.h"
#include "platform/idcard/ReadCard.h"
#include "platform/idcard/SimulatedCardReader.h"
#include "platform/text/Gb18030.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::idcard;

namespace {

// birth and idNumber are written as Latin-1 bytes and the other texts as GB18030.
struct CardTexts
{
    QString name, sex, nation, birth, address, idNumber, issuer;
};

void put(QByteArray &record, RecordField field, const QByteArray &bytes)
{
    // Replaces exactly as many bytes as it writes, truncated to the field's width, so the record
    // keeps its size and the rest of the field keeps its padding.
    record.replace(field.offset, qMin<qsizetype>(bytes.size(), field.width), bytes.left(field.width));
}

// A record laid out as the reader library delivers it: GBK texts padded with spaces within their widths.
QByteArray recordOf(const CardTexts &card, char padding = ' ')
{
    // The padding fills the whole record, so "zero padded" rows leave NULs after each text instead
    // of spaces.
    QByteArray record(IdCardReader::kRecordSize, padding);
    const auto gbk = [](const QString &text) { return platform::text::toGb18030(text); };
    put(record, record_layout::name, gbk(card.name));
    put(record, record_layout::sex, gbk(card.sex));
    put(record, record_layout::nation, gbk(card.nation));
    put(record, record_layout::birth, card.birth.toLatin1());
    put(record, record_layout::address, gbk(card.address));
    put(record, record_layout::idNumber, card.idNumber.toLatin1());
    put(record, record_layout::issuer, gbk(card.issuer));
    return record;
}

// Birth 19850229 is not a real date, since 1985 was no leap year; the malformed-record row relies
// on this, and rows that must decode overwrite it.
const CardTexts kCard {QStringLiteral("欧阳娜娜"), QStringLiteral("女"), QStringLiteral("维吾尔"),
    QStringLiteral("19850229"), QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区解放南路100号"),
    QStringLiteral("65010219850228002X"), QStringLiteral("乌鲁木齐市公安局天山分局")};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns an empty string when nothing is thrown; exceptions other than IdCardError pass through.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const IdCardError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// m_dir lives as long as the test object, so the file written during
// refusesAMissingOrWrongLibrary_data still exists when its rows run.
class IdCardTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void decodesTheRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nation");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("nativePlace");

        // 1988 is a leap year, so 19880229 decodes and must come out as 1988-02-29.
        CardTexts card = kCard;
        card.birth = QStringLiteral("19880229");
        QTest::newRow("space padded") << recordOf(card) << kCard.name << kCard.nation << QStringLiteral("1988-02-29")
                                      << kCard.address << QString();
        card.address = QStringLiteral("河南省郑州市金水区文化路1号");
        QTest::newRow("zero padded") << recordOf(card, '\0') << kCard.name << kCard.nation
                                     << QStringLiteral("1988-02-29") << card.address << QStringLiteral("河南");
        // a 4-byte GB18030 character in a name of 30 bytes, one short of its width
        card.name = QStringLiteral("李㐀") + QString(12, QChar(0x4E00));
        QTest::newRow("full width") << recordOf(card) << card.name << kCard.nation << QStringLiteral("1988-02-29")
                                    << card.address << QStringLiteral("河南");
    }

    void decodesTheRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, name);
        QFETCH(QString, nation);
        QFETCH(QString, birth);
        QFETCH(QString, address);
        QFETCH(QString, nativePlace);

        // sex, idNumber and issuer are the same in every row, so they are checked against fixed
        // values.
        const IdCard card = decodeIdCardRecord(record);
        QCOMPARE(card.name, name);
        QCOMPARE(card.sex, QStringLiteral("女"));
        QCOMPARE(card.nation, nation);
        QCOMPARE(card.birth, birth);
        QCOMPARE(card.address, address);
        QCOMPARE(card.idNumber, QStringLiteral("65010219850228002X"));
        QCOMPARE(card.issuer, QStringLiteral("乌鲁木齐市公安局天山分局"));
        QCOMPARE(nativePlaceOf(card.address), nativePlace);
    }

    void refusesMalformedRecords_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("message");

        CardTexts leapless = kCard;
        leapless.birth = QStringLiteral("19850229");
        CardTexts letters = kCard;
        letters.birth = QStringLiteral("1985O101");
        CardTexts short_ = kCard;
        short_.birth = QStringLiteral("1985011");
        QByteArray badText = recordOf(kCard);
        // 0x81 opens a GB18030 multi-byte character, but 0x20 cannot follow it, so the address
        // cannot be decoded.
        badText[record_layout::address.offset] = '\x81';
        badText[record_layout::address.offset + 1] = '\x20';

        // One byte short, one byte over and empty are all refused as incomplete, so the size must
        // match exactly.
        QTest::newRow("short") << recordOf(kCard).left(191) << QStringLiteral("身份证信息不完整");
        QTest::newRow("long") << recordOf(kCard) + 'x' << QStringLiteral("身份证信息不完整");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("身份证信息不完整");
        // A record of only NULs or only spaces has the right size but is reported as nothing read
        // rather than as incomplete.
        QTest::newRow("nothing read") << QByteArray(192, '\0') << QStringLiteral("没有读到身份证信息");
        QTest::newRow("only spaces") << QByteArray(192, ' ') << QStringLiteral("没有读到身份证信息");
        QTest::newRow("no such day") << recordOf(leapless) << QStringLiteral("出生日期");
        QTest::newRow("letter in birth") << recordOf(letters) << QStringLiteral("出生日期");
        QTest::newRow("seven digits") << recordOf(short_) << QStringLiteral("出生日期");
        QTest::newRow("not GBK") << badText << QStringLiteral("住址");
    }

    void refusesMalformedRecords()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, message);
        const QString error = errorOf([&] { decodeIdCardRecord(record); });
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void theSimulatorReadsACardFile()
    {
        QTemporaryDir dir;
        const QString photos = dir.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(photos));
        const QString cardFile = dir.filePath(QStringLiteral("card.bin"));
        CardTexts texts = kCard;
        texts.birth = QStringLiteral("19850228");
        QVERIFY(writeFile(cardFile, recordOf(texts)));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("card.bmp")), "BM card photo"));

        SimulatedCardReader reader(cardFile, photos);
        // Authenticate gives 0 before the port is opened, and readIdCard must open it itself.
        QCOMPARE(reader.Authenticate(), 0); // port not open yet: the read reopens it
        const IdCard card = readIdCard(reader);
        QCOMPARE(card.name, kCard.name);
        QCOMPARE(card.address, kCard.address);
        QCOMPARE(card.birth, QStringLiteral("1985-02-28"));
        QCOMPARE(readFile(reader.photoPath()), QByteArray("BM card photo"));

        QList<QByteArray> infos;
        // All nine fields must come back at the widths in kInfoSizes, with field 4 starting with
        // the ID number.
        QCOMPARE(reader.ReadBaseInfos(infos), 1);
        QCOMPARE(infos.size(), 9);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(infos.at(i).size(), IdCardReader::kInfoSizes[i]);
        QVERIFY(infos.at(4).startsWith("65010219850228002X"));

        // the next card has no photo: the previous one's must not stay
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("card.bmp"))));
        // With the card's photo gone, the read must remove the previous copy at photoPath.
        readIdCard(reader);
        QVERIFY(!QFile::exists(reader.photoPath()));

        // a card file cut short, then none at all
        QVERIFY(writeFile(cardFile, recordOf(texts).left(100)));
        QVERIFY(errorOf([&] { readIdCard(reader); }).contains(QStringLiteral("身份证信息不完整")));
        QVERIFY(QFile::remove(cardFile));
        // With the card file removed, Authenticate gives 2, and reading reports that no card was
        // read.
        QCOMPARE(reader.Authenticate(), 2);
        QVERIFY(errorOf([&] { readIdCard(reader); }).contains(QStringLiteral("没有读到身份证")));
        QCOMPARE(reader.CloseComm(), 1);
    }

    void loadsTheReaderLibrary()
    {
        QTemporaryDir dir;
        const QString photos = dir.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(photos));
        // the library writes its photo into the working directory
        struct CurrentFolder
        {
            QString previous = QDir::currentPath();
            ~CurrentFolder() { QDir::setCurrent(previous); }
        } restore;
        QVERIFY(QDir::setCurrent(dir.path()));
        {
            // The inner block destroys the reader before the working directory is restored.
            LibraryCardReader reader(QStringLiteral(FAKE_READER_LIBRARY), photos);
            QCOMPARE(reader.InitComm(IdCardReader::kPort), 1);
            const IdCard card = readIdCard(reader);
            QCOMPARE(card.name, QStringLiteral("张三"));
            QCOMPARE(card.sex, QStringLiteral("男"));
            QCOMPARE(card.nation, QStringLiteral("汉"));
            QCOMPARE(card.birth, QStringLiteral("1990-01-01"));
            QCOMPARE(card.address, QStringLiteral("河南省郑州市金水区文化路1号"));
            QCOMPARE(card.idNumber, QStringLiteral("410105199001011234"));
            QCOMPARE(card.issuer, QStringLiteral("郑州市公安局金水分局"));
            QCOMPARE(readFile(reader.photoPath()), QByteArray("BM fake photo"));

            QList<QByteArray> infos;
            QCOMPARE(reader.ReadBaseInfos(infos), 1);
            // Field 5 is the address at its width of 71 bytes, with the terminator not counted.
            QCOMPARE(infos.at(5), QByteArray(71, 'x'));
            QByteArray samId;
            QCOMPARE(reader.GetSAMIDToStr(samId), 1);
            QCOMPARE(samId, QByteArray(36, '5'));
            QCOMPARE(reader.CloseComm(), 1);
            // After CloseComm the port counts as closed, so Authenticate gives 0.
            QCOMPARE(reader.Authenticate(), 0);
        }
    }

    void refusesAMissingOrWrongLibrary_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("not set") << QString() << QStringLiteral("没有设置身份证阅读器的驱动库");
        QTest::newRow("no file") << QStringLiteral("/nonexistent/libsdtapi.so")
                                 << QStringLiteral("找不到身份证阅读器的驱动库");
        // A bare file name is reported as not found, like a missing absolute path.
        QTest::newRow("relative") << QStringLiteral("libsdtapi.so") << QStringLiteral("找不到身份证阅读器的驱动库");
        const QString text = m_dir.filePath(QStringLiteral("libsdtapi.so"));
        // A text file under the library's name must fail at loading, not at finding.
        QVERIFY(writeFile(text, "not a library"));
        QTest::newRow("not a library") << text << QStringLiteral("无法加载身份证阅读器的驱动库");
        QTest::newRow("lacks a function")
            << QStringLiteral(INCOMPLETE_READER_LIBRARY) << QStringLiteral("缺少函数 GetSAMIDToStr");
    }

    void refusesAMissingOrWrongLibrary()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        // Only construction is needed, since a missing or unusable library makes the constructor
        // throw.
        const QString error = errorOf([&] { LibraryCardReader reader(path, QDir::tempPath()); });
        QVERIFY2(error.contains(message), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(IdCardTest)
#include "test_idcard.moc"
