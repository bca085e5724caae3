/*
 * Checks the catalogue of entity kinds against itself and against a newly created database. Each
 * kind is keyed by a table and a flag. It carries openings (function number, editor, page, action,
 * button text), columns with value types and meanings, a key column, a query and naming strings.
 * The tests walk core::AllEntityKinds() and require FindEntityKind, FindKindByFunction,
 * FindOpening, KindColumns and findColumn to return the catalogue's own objects, compared by
 * address. initTestCase must run first: it opens the connection named entity_kinds, on a test
 * server schema or on a new database file, and only columnsExistInTheirTableWithItsValueType reads
 * it.
 */
#include "TestEnvironment.h"
#include "TestServer.h"

#include "client/core/EntityKinds.h"
#include "client/core/Schema.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>

#include <map>
#include <memory>

using core::EntityKind;
using core::KindColumn;
using core::KindOpening;
using core::KindTable;
using core::ValueType;

// These declarations let QTest::addColumn and QFETCH carry KindTable and ValueType values through
// the QVariant-based data rows of the _data methods.
Q_DECLARE_METATYPE(KindTable)
Q_DECLARE_METATYPE(ValueType)

namespace {

// Gives a readable name so that QCOMPARE on two names reports a type mismatch as words rather than
// as enum numbers.
const char *typeName(ValueType t)
{
    switch (t) {
    case ValueType::Text:
        return "Text";
    case ValueType::Integer:
        return "Integer";
    case ValueType::Number:
        return "Number";
    case ValueType::Money:
        return "Money";
    case ValueType::Date:
        return "Date";
    case ValueType::YesNo:
        return "YesNo";
    case ValueType::Memo:
        return "Memo";
    }
    // Reached only for a value that no case of the switch lists.
    return "?";
}

// Builds a label such as "baseinfo1/61" from the table name and the flag. It is the uniqueness key
// in everyFlagIsUniquePerTable and starts every failure message.
QString where(const EntityKind &k)
{
    return core::TableName(k.table) + QLatin1Char('/') + QString::number(k.flag);
}

// How the database stores a column; the storage each kind of value needs.
enum class Storage { Missing, Text, Integer, YesNo, Real, Date };

// Names each storage the way a failure message describes it; the tests compare these strings so
// that a mismatch prints the names.
const char *storageName(Storage s)
{
    switch (s) {
    case Storage::Missing:
        return "missing";
    case Storage::Text:
        return "TEXT";
    case Storage::Integer:
        return "INTEGER";
    case Storage::YesNo:
        // YesNo is no separate SQL type: tableColumns classifies an INTEGER column as YesNo only
        // when it is NOT NULL and has a non-empty default.
        return "INTEGER NOT NULL with a default";
    case Storage::Real:
        return "REAL";
    case Storage::Date:
        return "DATE";
    }
    return "?";
}

// Maps a value type to the storage its column must have. Text and Memo share TEXT, and Number and
// Money share REAL, so a Money column passes against any REAL column.
Storage storageFor(ValueType t)
{
    switch (t) {
    case ValueType::Text:
    case ValueType::Memo:
        return Storage::Text;
    case ValueType::Integer:
        return Storage::Integer;
    case ValueType::YesNo:
        return Storage::YesNo;
    case ValueType::Number:
    case ValueType::Money:
        return Storage::Real;
    case ValueType::Date:
        return Storage::Date;
    }
    return Storage::Missing;
}

// The columns of the two tables as a new database file declares them.
QHash<QString, Storage> tableColumns(const QSqlDatabase &db, KindTable table)
{
    // a server's translated types count as the declared ones
    static const QHash<QString, QString> declared {{QStringLiteral("CITEXT"), QStringLiteral("TEXT")},
        {QStringLiteral("BIGINT"), QStringLiteral("INTEGER")}, {QStringLiteral("NUMERIC"), QStringLiteral("REAL")},
        {QStringLiteral("DOUBLE PRECISION"), QStringLiteral("REAL")},
        {QStringLiteral("DATE_TEXT"), QStringLiteral("DATE")}};
    // Keyed by the lower-cased column name, so callers look up c.column.toLower(); if the listing
    // repeated a name, insert would keep only the last entry.
    QHash<QString, Storage> columns;
    for (const platform::data::ColumnInfo &column : platform::data::tableColumns(db, core::TableName(table))) {
        // Upper-cases the reported type and swaps a server's translated type for the declared one:
        // "numeric" becomes NUMERIC and then REAL. A type not in the map stays as it is,
        // upper-cased.
        const QString type = declared.value(column.type.toUpper(), column.type.toUpper());
        // Only the text form of the default is checked, so a default reported as an empty string
        // counts as no default.
        const bool hasDefault = !column.defaultText.isEmpty();
        // Starts as Missing, so a column whose type is none of the four recognised ones, such as
        // VARCHAR, is still recorded, as Missing.
        Storage s = Storage::Missing;
        // An INTEGER column becomes YesNo only when it is both NOT NULL and defaulted; a nullable
        // INTEGER, or one without a default, is plain Integer.
        if (type == QLatin1String("TEXT"))
            s = Storage::Text;
        else if (type == QLatin1String("INTEGER"))
            s = column.notNull && hasDefault ? Storage::YesNo : Storage::Integer;
        else if (type == QLatin1String("REAL"))
            s = Storage::Real;
        else if (type == QLatin1String("DATE"))
            s = Storage::Date;
        columns.insert(column.name.toLower(), s);
    }
    return columns;
}

// True when any character is an ASCII letter (a to z, A to Z). Digits, punctuation and non-ASCII
// letters do not count, and an empty string gives false.
bool hasAsciiLetter(const QString &s)
{
    for (QChar ch : s) {
        if (ch.unicode() < 128 && ch.isLetter())
            return true;
    }
    return false;
}

// True when every UTF-16 unit is below 128, so an empty string counts as ASCII; blank meanings are
// rejected by noKindListsAColumnTwice, not by this check.
bool isAscii(const QString &s)
{
    for (QChar ch : s) {
        if (ch.unicode() >= 128)
            return false;
    }
    return true;
}

// Keeps the openings' stored order, so namedKinds compares the whole list, order included, against
// its data row.
QList<int> functionNumbers(const EntityKind &k)
{
    QList<int> out;
    for (const KindOpening &o : k.openings)
        out << o.functionNo;
    return out;
}

} // namespace

// Every slot checks the same static catalogue; only the column test needs the database opened in
// initTestCase.
class TestEntityKinds : public QObject
{
    Q_OBJECT

private:
    // In file mode it supplies the folder that holds the database file; cleanupTestCase frees it
    // last, after the connection is closed.
    std::unique_ptr<TestEnvironment> m_env;
    // cleanupTestCase releases this handle before it closes the connection by name.
    QSqlDatabase m_db;
    // Stays empty when no test server is wanted; cleanupTestCase passes it to dropSchema in either
    // case.
    QString m_schema; // on the test server

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyFlagIsUniquePerTable();
    void namedKinds_data();
    void namedKinds();
    void functionLookupsAgreeWithTheTable();
    void numbersThatOpenNoKind_data();
    void numbersThatOpenNoKind();
    void pagesOfASharedEditorAreDistinct();
    void noKindListsAColumnTwice();
    void columnsExistInTheirTableWithItsValueType();
    void columnsTheSchemaAssignsToKinds_data();
    void columnsTheSchemaAssignsToKinds();
    void captionsAreChineseAndNotesEnglish();
    void kindsWithoutEditorHaveNoFunctionQueryOrIds();
    void keyColumnIsOneOfTheKindsColumns();
    void lookupByTableName();
};

// Both setups use the connection name entity_kinds. With a test server, the schema is built
// through core::CreateSchema on the server connection and the function returns early. Otherwise a
// new fw.db is created in the environment's data folder and then opened.
void TestEntityKinds::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    if (testserver::wanted()) {
        m_schema = testserver::createSchema();
        m_db = testserver::open(QStringLiteral("entity_kinds"));
        core::CreateSchema(m_db);
        return;
    }
    const QString path = m_env->dataFolder() + QStringLiteral("fw.db");
    core::CreateDatabaseFile(path);
    m_db = platform::data::openDatabase(path, QStringLiteral("entity_kinds"));
}

void TestEntityKinds::cleanupTestCase()
{
    // Teardown order: release the handle, close the named connection, drop the server schema, then
    // free the environment and its data folder.
    m_db = QSqlDatabase();
    platform::data::closeDatabase(QStringLiteral("entity_kinds"));
    testserver::dropSchema(m_schema);
    m_env.reset();
}

// A repeated table/flag label fails at once. The flags gathered per table must then equal the
// listed sequences exactly, so a kind added, removed or moved breaks the test.
void TestEntityKinds::everyFlagIsUniquePerTable()
{
    std::map<KindTable, QList<int>> flags;
    QSet<QString> seen;
    for (const EntityKind &k : core::AllEntityKinds()) {
        QVERIFY2(!seen.contains(where(k)), qPrintable(where(k) + " twice"));
        seen.insert(where(k));
        flags[k.table] << k.flag;
        // Comparing addresses proves the lookup returns this catalogue entry itself, and not an
        // earlier entry with the same key.
        QCOMPARE(core::FindEntityKind(k.table, k.flag), &k);
    }
    // Nothing missing, nothing extra.
    QCOMPARE(flags[KindTable::Baseinfo],
        (QList<int> {2, 4, 5, 6, 8, 9, 10, 13, 14, 15, 16, 21, 22, 23, 27, 28, 29, 33, 59, 60, 69, 88, 99, 110, 112,
            114, 115, 116, 117, 118}));
    // QList equality also fixes the catalogue order: within each table the kinds must be listed by
    // ascending flag, as both expected lists are.
    QCOMPARE(flags[KindTable::Baseinfo1], (QList<int> {61, 85, 87, 89}));
}

// Each row names one kind by table and flag. It gives the kind's function numbers in opening order
// and, at the same index, the editor each opening uses; the first editor is also the kind's own
// editor.
void TestEntityKinds::namedKinds_data()
{
    QTest::addColumn<KindTable>("table");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QList<int>>("functions");
    QTest::addColumn<QStringList>("editors");

    const auto B = KindTable::Baseinfo;
    const auto B1 = KindTable::Baseinfo1;
    const QString frm = QStringLiteral("TfrmBaseinfo");
    const QString frm1 = QStringLiteral("TfrmBaseinfo1");
    QTest::newRow("tenant") << B << 2 << QList<int> {13} << QStringList {QStringLiteral("TfrmClient")};
    QTest::newRow("room") << B << 4 << QList<int> {14} << QStringList {QStringLiteral("TfrmFw")};
    QTest::newRow("operator") << B << 9 << QList<int> {35} << QStringList {frm};
    QTest::newRow("room type") << B << 13 << QList<int> {66} << QStringList {frm};
    QTest::newRow("employee") << B << 15 << QList<int> {72} << QStringList {frm};
    QTest::newRow("building") << B << 16 << QList<int> {81} << QStringList {frm};
    QTest::newRow("expense type") << B << 22 << QList<int> {83} << QStringList {frm};
    QTest::newRow("other expense") << B << 23 << QList<int> {84} << QStringList {frm};
    QTest::newRow("booking") << B << 29 << QList<int> {4} << QStringList {frm};
    QTest::newRow("announcement") << B << 69 << QList<int> {160} << QStringList {frm1};
    QTest::newRow("deposit refund") << B << 110 << QList<int> {8} << QStringList {frm};
    QTest::newRow("supplementary check-in") << B << 116 << QList<int> {205} << QStringList {QStringLiteral("TfrmRz2")};
    QTest::newRow("arrears collection") << B << 117 << QList<int> {206} << QStringList {QStringLiteral("TfrmSf2")};
    // Kinds opened by two numbers, the second by a window of its own.
    QTest::newRow("weekly report") << B1 << 61 << QList<int> {192, 193} << QStringList {frm1, frm1};
    // Here the second opening uses a window other than the kind's editor, which is why namedKinds
    // checks the editor opening by opening.
    QTest::newRow("work request") << B1 << 85 << QList<int> {176, 177}
                                  << QStringList {frm1, QStringLiteral("TfrmTscl1")};
    QTest::newRow("leader task") << B1 << 87 << QList<int> {196, 197}
                                 << QStringList {frm1, QStringLiteral("TfrmTscl2")};
}

// functionNo() must equal the first opening's number, and editor the first opening's editor. Every
// listed number must resolve back to this kind, and to an opening with that number and editor. For
// "work request", 176 resolves to an opening on TfrmBaseinfo1 and 177 to one on TfrmTscl1, both
// belonging to the baseinfo1/85 kind.
void TestEntityKinds::namedKinds()
{
    QFETCH(KindTable, table);
    QFETCH(int, flag);
    QFETCH(QList<int>, functions);
    QFETCH(QStringList, editors);

    const EntityKind *k = core::FindEntityKind(table, flag);
    QVERIFY(k);
    QCOMPARE(functionNumbers(*k), functions);
    QCOMPARE(k->functionNo(), functions.first());
    QCOMPARE(k->editor, editors.first());
    for (qsizetype i = 0; i < functions.size(); ++i) {
        QCOMPARE(core::FindKindByFunction(functions[i]), k);
        const KindOpening *o = core::FindOpening(functions[i]);
        QVERIFY(o);
        QCOMPARE(o->functionNo, functions[i]);
        QCOMPARE(o->editor, editors[i]);
    }
}

// Maps each function number to the label of the kind that owns it. A number used by two openings
// then fails with both owners named, as in "function 13 opens baseinfo/2 and ...".
void TestEntityKinds::functionLookupsAgreeWithTheTable()
{
    QHash<int, QString> owner;
    for (const EntityKind &k : core::AllEntityKinds()) {
        for (const KindOpening &o : k.openings) {
            // For a kind with no openings, functionNo() reports 0, so no opening may use 0 or a
            // negative number.
            QVERIFY2(o.functionNo > 0, qPrintable(where(k)));
            QVERIFY2(!owner.contains(o.functionNo),
                qPrintable(QStringLiteral("function %1 opens %2 and %3")
                               .arg(o.functionNo)
                               .arg(owner.value(o.functionNo), where(k))));
            owner.insert(o.functionNo, where(k));
            QCOMPARE(core::FindKindByFunction(o.functionNo), &k);
            // FindOpening must return the opening object itself, and not only one with the same
            // number.
            QCOMPARE(core::FindOpening(o.functionNo), &o);
            QVERIFY2(!o.editor.isEmpty(), qPrintable(where(k)));
            // An action always comes with its button text, and a number without an action has neither.
            QCOMPARE(o.action.isEmpty(), o.actionText.isEmpty());
        }
    }
}

// The rows are zero, a negative number, two small positive numbers that no opening uses, and a
// large unused one.
void TestEntityKinds::numbersThatOpenNoKind_data()
{
    QTest::addColumn<int>("functionNo");
    QTest::newRow("none") << 0;
    QTest::newRow("negative") << -4;
    QTest::newRow("tenancy overview") << 1;
    QTest::newRow("monthly reading") << 27;
    QTest::newRow("unknown") << 999;
}

// Both lookups must give null for these numbers, and never a default entry.
void TestEntityKinds::numbersThatOpenNoKind()
{
    QFETCH(int, functionNo);
    QCOMPARE(core::FindKindByFunction(functionNo), nullptr);
    QCOMPARE(core::FindOpening(functionNo), nullptr);
}

// An opening of any other editor must have page -1. An opening of a shared editor with no action
// is skipped without a page check. Every remaining opening needs a page of 0 or more, and no two
// openings of the same editor may share a page.
void TestEntityKinds::pagesOfASharedEditorAreDistinct()
{
    QHash<QString, QHash<int, int>> pages; // editor -> page -> function
    for (const EntityKind &k : core::AllEntityKinds()) {
        for (const KindOpening &o : k.openings) {
            const bool shared = o.editor == QLatin1String("TfrmBaseinfo") || o.editor == QLatin1String("TfrmBaseinfo1");
            // Every reachable number of the shared editors selects a page; windows of their own have none.
            if (!shared || o.action.isEmpty()) {
                if (!shared)
                    QCOMPARE(o.page, -1);
                continue;
            }
            QVERIFY2(o.page >= 0, qPrintable(QString::number(o.functionNo)));
            QVERIFY2(!pages[o.editor].contains(o.page),
                qPrintable(QStringLiteral("%1 page %2: functions %3 and %4")
                               .arg(o.editor)
                               .arg(o.page)
                               .arg(pages[o.editor].value(o.page))
                               .arg(o.functionNo)));
            // Records the function number so that a later clash on this page can name both
            // functions.
            pages[o.editor].insert(o.page, o.functionNo);
        }
    }
    // The repeat check above means these counts are the numbers of reachable openings, 14 and 11;
    // any new action opening on either editor changes them.
    QCOMPARE(pages.value(QStringLiteral("TfrmBaseinfo")).size(), 14);
    QCOMPARE(pages.value(QStringLiteral("TfrmBaseinfo1")).size(), 11);
}

// Column names are compared without regard to case, because findColumn must also find a column by
// its upper-cased name. Each kind also needs at least one column and a non-empty kind string.
void TestEntityKinds::noKindListsAColumnTwice()
{
    for (const EntityKind &k : core::AllEntityKinds()) {
        QVERIFY2(!k.columns.empty(), qPrintable(where(k)));
        QVERIFY2(!k.kind.isEmpty(), qPrintable(where(k)));
        QSet<QString> seen;
        for (const KindColumn &c : k.columns) {
            const QString name = c.column.toLower();
            QVERIFY2(!seen.contains(name), qPrintable(where(k) + " lists " + c.column + " twice"));
            seen.insert(name);
            QVERIFY2(!c.meaning.trimmed().isEmpty(), qPrintable(where(k) + " " + c.column));
            QCOMPARE(k.findColumn(c.column), &c);
            // A column listed as "expand12" must be found as "EXPAND12", and as the same object.
            QCOMPARE(k.findColumn(c.column.toUpper()), &c);
        }
        // id and clientflag are columns of the whole table that no kind describes, so findColumn
        // gives null for them.
        QCOMPARE(k.findColumn(u"id"), nullptr);
        QCOMPARE(k.findColumn(u"clientflag"), nullptr);
        // KindColumns must return a reference to the kind's stored column list, so the addresses
        // match.
        QCOMPARE(&core::KindColumns(k.table, k.flag), &k.columns);
    }
}

// Reads the declared columns of both tables, then checks each kind column. It must exist under its
// lower-cased name, must not be id, flag or clientflag, and must have the storage its value type
// needs.
void TestEntityKinds::columnsExistInTheirTableWithItsValueType()
{
    // Index 0 holds baseinfo and index 1 baseinfo1, matching the choice made on k.table below.
    const QHash<QString, Storage> columns[]
        = {tableColumns(m_db, KindTable::Baseinfo), tableColumns(m_db, KindTable::Baseinfo1)};
    // Stops early if a table read came back empty, which would otherwise make every column fail as
    // absent.
    QVERIFY(columns[0].size() > 0 && columns[1].size() > 0);
    for (const EntityKind &k : core::AllEntityKinds()) {
        const QHash<QString, Storage> &table = columns[k.table == KindTable::Baseinfo1 ? 1 : 0];
        for (const KindColumn &c : k.columns) {
            const QString at = where(k) + " " + c.column;
            QVERIFY2(table.contains(c.column.toLower()), qPrintable(at + " is no column of the table"));
            QVERIFY2(c.column != QLatin1String("id") && c.column != QLatin1String("flag")
                    && c.column != QLatin1String("clientflag"),
                qPrintable(at + " is no generic column"));
            // Owners keep a person's name in the date column of rooms; every other use fits the column's storage.
            const bool nameInDateColumn = k.table == KindTable::Baseinfo && k.flag == 59 && c.column == u"zjyxq";
            const Storage stored = table.value(c.column.toLower());
            if (nameInDateColumn) {
                QCOMPARE(storageName(stored), storageName(Storage::Date));
                QCOMPARE(typeName(c.type), typeName(ValueType::Text));
                continue;
            }
            // A Money column stored as TEXT would fail with "...: Money needs REAL, the table has
            // TEXT".
            QVERIFY2(storageFor(c.type) == stored,
                qPrintable(at
                    + QStringLiteral(": %1 needs %2, the table has %3")
                          .arg(typeName(c.type), storageName(storageFor(c.type)), storageName(stored))));
        }
    }
}

// Rows fix the value type of given baseinfo columns for given flags. The loops add one row per
// flag, named with it: "amount 110" expects expand12 typed Money on flag 110.
void TestEntityKinds::columnsTheSchemaAssignsToKinds_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("column");
    QTest::addColumn<ValueType>("type");

    // The money kinds write their amount in capital numerals.
    for (int flag : {6, 8, 23, 29, 110, 116, 117})
        QTest::addRow("words %d", flag) << flag << QStringLiteral("dxze") << ValueType::Text;
    for (int flag : {8, 14, 15, 23, 28, 29, 110, 116, 117})
        QTest::addRow("amount %d", flag) << flag << QStringLiteral("expand12") << ValueType::Money;
    // One column can carry different types in different kinds: name is Text for flags 5 and 112,
    // and zjyxq is Text for 59 but a Date for 4.
    QTest::newRow("amount as text 6") << 6 << QStringLiteral("expand1") << ValueType::Text;
    QTest::newRow("amount as text 5") << 5 << QStringLiteral("name") << ValueType::Text;
    QTest::newRow("outstanding 117") << 117 << QStringLiteral("expand13") << ValueType::Money;
    for (int flag : {6, 29, 88, 110, 116, 117})
        QTest::addRow("bm_id %d", flag) << flag << QStringLiteral("bm_id") << ValueType::Integer;
    for (int flag : {14, 60, 116, 117})
        QTest::addRow("room %d", flag) << flag << QStringLiteral("expand8") << ValueType::Integer;
    for (int flag : {8, 23, 27})
        QTest::addRow("owner %d", flag) << flag << QStringLiteral("main_tree") << ValueType::Integer;
    QTest::newRow("age") << 15 << QStringLiteral("expand8") << ValueType::Integer;
    QTest::newRow("unit price") << 112 << QStringLiteral("name") << ValueType::Text;
    QTest::newRow("safety officer") << 59 << QStringLiteral("zjyxq") << ValueType::Text;
    QTest::newRow("rent paid until") << 4 << QStringLiteral("zjyxq") << ValueType::Date;
    QTest::newRow("building number") << 16 << QStringLiteral("expand4") << ValueType::Text;
    QTest::newRow("password") << 9 << QStringLiteral("expand1") << ValueType::Text;
    QTest::newRow("tenant current") << 2 << QStringLiteral("istrue") << ValueType::YesNo;
}

// Looks only in the baseinfo table, and compares types by name so a failure prints "Text" against
// "Money".
void TestEntityKinds::columnsTheSchemaAssignsToKinds()
{
    QFETCH(int, flag);
    QFETCH(QString, column);
    QFETCH(ValueType, type);

    const EntityKind *k = core::FindEntityKind(KindTable::Baseinfo, flag);
    QVERIFY(k);
    const KindColumn *c = k->findColumn(column);
    QVERIFY2(c, qPrintable(where(*k) + " lacks " + column));
    QCOMPARE(typeName(c->type), typeName(type));
}

// Captions may hold digits and punctuation but no ASCII letter, while notes must be wholly ASCII.
// An empty chineseName passes hasAsciiLetter, which the kinds without an editor rely on.
void TestEntityKinds::captionsAreChineseAndNotesEnglish()
{
    for (const EntityKind &k : core::AllEntityKinds()) {
        for (const KindColumn &c : k.columns) {
            const QString at = where(k) + " " + c.column + ": " + c.meaning;
            if (c.isCaption)
                QVERIFY2(!hasAsciiLetter(c.meaning), qPrintable(at));
            else
                QVERIFY2(isAscii(c.meaning), qPrintable(at));
        }
        QVERIFY2(isAscii(k.kind), qPrintable(where(k)));
        QVERIFY2(!hasAsciiLetter(k.chineseName), qPrintable(where(k)));
    }
}

// The three baseinfo flags in noEditor must have an empty editor and query, queryOwner None, no
// openings, no Chinese name, functionNo() 0 and idsFromNextId false. Every other kind except 118
// must have an editor, a query and an owner, and idsFromNextId true.
void TestEntityKinds::kindsWithoutEditorHaveNoFunctionQueryOrIds()
{
    const QSet<int> noEditor {5, 14, 27};
    for (const EntityKind &k : core::AllEntityKinds()) {
        // Flag 118 is handled first because it has no editor yet takes ids from next id, a mix the
        // general rule below would reject.
        if (k.table == KindTable::Baseinfo && k.flag == 118) {
            // the arrears late fees: written by the arrears window beside its own rows, ids issued as for them
            QVERIFY(k.editor.isEmpty() && k.query.isEmpty() && k.openings.empty());
            QVERIFY(k.idsFromNextId);
            continue;
        }
        const bool none = k.table == KindTable::Baseinfo && noEditor.contains(k.flag);
        QCOMPARE(k.editor.isEmpty(), none);
        QCOMPARE(k.query.isEmpty(), none);
        QCOMPARE(k.queryOwner == core::QueryOwner::None, none);
        QCOMPARE(k.idsFromNextId, !none);
        if (none) {
            QVERIFY(k.openings.empty());
            QVERIFY(k.chineseName.isEmpty());
            QCOMPARE(k.functionNo(), 0);
        } else if (!k.openings.empty()) {
            // The first opening is the editing one.
            QCOMPARE(k.openings.front().editor, k.editor);
        }
        // Every reachable kind is named the way its action's button names it.
        if (!k.openings.empty() && !k.openings.front().action.isEmpty())
            QCOMPARE(k.chineseName, k.openings.front().actionText);
    }
    // The one kind with an editor but no function number at all.
    const EntityKind *repairType = core::FindEntityKind(KindTable::Baseinfo, 21);
    // Flag 21 is the counterpart case: it has an editor but no opening, so the else-if above skips
    // it.
    QVERIFY(repairType && repairType->openings.empty() && !repairType->editor.isEmpty());
}

// Only the listed flags are checked. Each one's keyColumn must be among its own columns; since
// findColumn was shown to ignore case, the key's case is not checked.
void TestEntityKinds::keyColumnIsOneOfTheKindsColumns()
{
    // The kinds whose editors refuse a key another row of the kind already has.
    for (int flag : {4, 9, 13, 16, 22, 114, 115}) {
        const EntityKind *k = core::FindEntityKind(KindTable::Baseinfo, flag);
        QVERIFY(k);
        QVERIFY2(k->findColumn(k->keyColumn), qPrintable(where(*k)));
    }
    // Pins two actual key columns, so a key moved to another of the kind's columns is caught.
    QCOMPARE(core::FindEntityKind(KindTable::Baseinfo, 16)->keyColumn, QStringLiteral("expand4"));
    QCOMPARE(core::FindEntityKind(KindTable::Baseinfo, 13)->keyColumn, QStringLiteral("code"));
}

// Table names match without regard to case, so "BaseInfo1" resolves; an unknown name gives
// nullopt, and TableName returns the lower-case name.
void TestEntityKinds::lookupByTableName()
{
    QCOMPARE(core::TableFromName(u"baseinfo"), std::optional(KindTable::Baseinfo));
    QCOMPARE(core::TableFromName(u"BaseInfo1"), std::optional(KindTable::Baseinfo1));
    QCOMPARE(core::TableFromName(u"cb"), std::nullopt);
    QCOMPARE(core::TableName(KindTable::Baseinfo1), QStringLiteral("baseinfo1"));

    QCOMPARE(core::FindEntityKind(u"baseinfo1", 61), core::FindEntityKind(KindTable::Baseinfo1, 61));
    // Without this, two null results would also satisfy the comparison above.
    QVERIFY(core::FindEntityKind(u"baseinfo1", 61));
    // A flag belongs to one table only.
    QCOMPARE(core::FindEntityKind(u"baseinfo", 61), nullptr);
    QCOMPARE(core::FindEntityKind(u"baseinfo1", 4), nullptr);
    // An unknown table name gives null, even for a flag the baseinfo table has.
    QCOMPARE(core::FindEntityKind(u"client_into", 4), nullptr);
    QCOMPARE(core::FindEntityKind(KindTable::Baseinfo, 3), nullptr);
    // For a flag no kind has, KindColumns gives an empty list rather than failing.
    QVERIFY(core::KindColumns(KindTable::Baseinfo, 3).empty());
}

// Runs the tests under a core application with no GUI; the generated moc file supplies the slot
// metadata that QtTest calls.
QTEST_GUILESS_MAIN(TestEntityKinds)
#include "test_entity_kinds.moc"
