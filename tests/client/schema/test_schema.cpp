#include "SqlTestHelpers.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include "client/core/Schema.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Declared type of a column ("" when the column is missing); schema "temp" for the work tables.
// A column's type as the one definition declares it; a server's translated types read back as declared.
QString asDeclared(const QString &type)
{
    // Server type names mapped to the declared names the checks expect, e.g. "bigint" reads as
    // "INTEGER" and "datetime_text" as "DATETIME"; both "citext" and "text" read as "TEXT".
    static const QHash<QString, QString> declared {{QStringLiteral("bigint"), QStringLiteral("INTEGER")},
        {QStringLiteral("numeric"), QStringLiteral("REAL")},
        {QStringLiteral("double precision"), QStringLiteral("REAL")},
        {QStringLiteral("date_text"), QStringLiteral("DATE")},
        {QStringLiteral("datetime_text"), QStringLiteral("DATETIME")},
        {QStringLiteral("citext"), QStringLiteral("TEXT")}, {QStringLiteral("text"), QStringLiteral("TEXT")}};
    // A type missing from the map comes back unchanged, so a name such as "varchar" stays
    // "varchar" and fails a "TEXT" check.
    return declared.value(type, type);
}

// Returns the empty string when the table or the column does not exist, which callers treat as
// "missing". A SQLite column declared with no type returns "<untyped>" instead, so it is never
// taken for a missing one.
QString declaredType(
    const QSqlDatabase &db, const QString &table, const QString &column, const QString &schema = QStringLiteral("main"))
{
    // On the server the schema argument is not used; the column is found by a case-insensitive
    // name match over tableColumns.
    if (platform::data::engineOf(db) == platform::data::Engine::Postgres) {
        for (const platform::data::ColumnInfo &c : platform::data::tableColumns(db, table))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return asDeclared(c.type);
        return {};
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table));
    while (q.next()) {
        if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            return q.value(2).toString().isEmpty() ? QStringLiteral("<untyped>") : q.value(2).toString();
    }
    return {};
}

// Lower-cases every name into a set, so two table lists compare without regard to order or letter
// case; names differing only in case collapse into one entry.
QSet<QString> lower(const QStringList &names)
{
    QSet<QString> set;
    for (const QString &n : names)
        set.insert(n.toLower());
    return set;
}

// Tables that CreateWorkTables makes per connection; they must never appear among the file's own
// tables or on a connection that has not created them.
const char *const kWorkTables[]
    = {"dzday", "stat_yb1", "cb1", "sfyk", "stat_qt", "tmp_xzt", "wcb", "wcb1", "ycfx", "plcb"};

// What a column holds, as the windows, the bill engine and the reports use it.
enum class Kind { Integer, Month, Number, Money, Date, YesNo, Text };

// found stays false in a default-constructed value, so returning {} means the column was not
// found; defaultValue holds the default as the back end reports its text.
struct ColumnInfo
{
    bool found = false;
    QString type;
    bool notNull = false;
    QString defaultValue;
};

// A column of a file table or, failing that, of this connection's work tables.
ColumnInfo columnInfo(const QSqlDatabase &db, const QString &table, const QString &column)
{
    // On the server the NOT NULL flag and default text come from tableColumns, and the type goes
    // through asDeclared like in declaredType.
    if (platform::data::engineOf(db) == platform::data::Engine::Postgres) {
        for (const platform::data::ColumnInfo &c : platform::data::tableColumns(db, table))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return {true, asDeclared(c.type), c.notNull, c.defaultText};
        return {};
    }
    // The file's main schema is searched before temp, where the work tables live, so a column of a
    // file table is found first; a work table is found only through temp.
    for (const char *schema : {"main", "temp"}) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(QLatin1String(schema), table));
        while (q.next()) {
            if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
                return {true, q.value(2).toString(), q.value(3).toInt() != 0, q.value(4).toString()};
        }
    }
    return {};
}

// "field1..field6" stands for field1 to field6.
QStringList expandColumns(const char *list)
{
    QStringList out;
    // Matches a prefix of letters or underscores, a first number, "..", the same prefix again
    // (back reference), and a last number. "field1..field6" gives prefix "field", 1 and 6;
    // "a1..b3" does not match and is kept as it is.
    static const QRegularExpression range(QStringLiteral("^([a-z_]+?)(\\d+)\\.\\.\\1(\\d+)$"));
    // Items are split on single spaces, with empty parts skipped so repeated spaces add nothing.
    for (const QString &item : QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = range.match(item);
        if (!m.hasMatch()) {
            out << item;
            continue;
        }
        // Bounds are inclusive: "day1..day31" gives 31 names and "isby21..isby26" six; a first
        // number above the last yields no names at all.
        for (int i = m.captured(2).toInt(); i <= m.captured(3).toInt(); ++i)
            out << m.captured(1) + QString::number(i);
    }
    return out;
}

using ColumnKinds = QList<std::pair<QString, Kind>>;

// One Kind and a space-separated column list, which may contain ranges, for addTable.
struct ColumnGroup
{
    Kind kind;
    const char *columns;
};

// Flattens the groups in the order given into (column, Kind) pairs and adds one data row named
// after the table, carrying the table name and that list.
void addTable(const char *table, std::initializer_list<ColumnGroup> groups)
{
    ColumnKinds columns;
    for (const ColumnGroup &g : groups) {
        for (const QString &c : expandColumns(g.columns))
            columns.append({c, g.kind});
    }
    QTest::newRow(table) << QString::fromLatin1(table) << columns;
}

} // namespace

// Registers ColumnKinds with Qt's meta-type system so that QTest::addColumn<ColumnKinds> and
// QFETCH can carry the list through a data row.
Q_DECLARE_METATYPE(ColumnKinds)

class SchemaTest : public QObject
{
    Q_OBJECT

private:
    // The test environment owns the data folder, where m_path and the other database files of the
    // tests are placed.
    std::unique_ptr<TestEnvironment> m_env;
    QString m_path;
    QSqlDatabase m_db;
    // The name createSchema returned; empty when the tests run on the SQLite file.
    QString m_schema; // on the test server

private Q_SLOTS:
    // Work tables are created last and on m_db itself, since they belong to the connection that
    // creates them.
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_path = m_env->dataFolder() + QStringLiteral("fw.db");
        // The back end is decided once per test: the server gets a new schema and then
        // CreateSchema, the file gets CreateDatabaseFile and is then opened.
        if (testserver::wanted()) {
            m_schema = testserver::createSchema();
            m_db = testserver::open();
            core::CreateSchema(m_db);
        } else {
            core::CreateDatabaseFile(m_path);
            m_db = platform::data::openDatabase(m_path);
        }
        core::CreateWorkTables(m_db);
    }
    void cleanup()
    {
        // The test's own handle is dropped first, so no QSqlDatabase object of this test still
        // holds the default connection when it is closed.
        m_db = QSqlDatabase();
        platform::data::closeDatabase();
        testserver::dropSchema(m_schema);
        m_schema.clear();
        // Closes the "second" connection that workTablesBelongToTheirConnection opens, so it does
        // not carry over into the next test.
        platform::data::closeDatabase(QStringLiteral("second"));
        m_env.reset();
    }

    // sqlite_master of main lists only the file's tables, so the temp work tables of this
    // connection must not show up there.
    void fileHoldsExactlyTheRequiredTables()
    {
        if (testserver::wanted())
            QSKIP("the tables of the SQLite file");
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table'")));
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString();
        // The file holds exactly the required tables, no more and no fewer, compared without
        // regard to case or order.
        QCOMPARE(lower(tables), lower(core::RequiredTables()));
        for (const char *work : kWorkTables)
            QVERIFY2(!tables.contains(QString::fromLatin1(work), Qt::CaseInsensitive), work);
    }

    // A row's table field may name several tables separated by spaces; each of them must have
    // every listed column.
    void columnsOtherPartsRelyOn_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("type"); // part of the declared type every column must have
        // Every settings column the settings load reads; a missing one fails the login.
        QTest::newRow("cs loaded texts") << "cs"
                                         << "comp znl fday khbh start_n mrjz ls2 rs2 df2 mq2 rs3 ls3 df3 mq3 md1 md2"
                                         << "";
        // The settings flags must be declared INTEGER, unlike the loaded texts above, which only
        // need to exist.
        QTest::newRow("cs loaded booleans")
            << "cs"
            << "md3 dd3 kf rz sf tf mx xjl rs1 ls1 db1 mq1 rs11 ls11 db11 mq11 iszc ismoney iscb"
            << "INTEGER";
        QTest::newRow("cs others") << "cs"
                                   << "dd1 dd2 lxdh rs ls df mq start_y ClientFlag"
                                   << "";
        // The check is a substring match, so a declared "DATETIME" would also pass this "DATE"
        // row.
        QTest::newRow("cs currdate") << "cs"
                                     << "currdate"
                                     << "DATE";
        // One row over five tables: clientflag must be TEXT in each of them.
        QTest::newRow("save stamps") << "baseinfo baseinfo1 client_into cb tf"
                                     << "clientflag"
                                     << "TEXT";
        QTest::newRow("client_into money")
            << "client_into"
            << "fwzj yjfy sbyj yj1 yj2 yj3 yj4 rzds rzqt field1 field2 field3 field4 field5 field6 rzzf ysje hj "
               "yskye czje"
            << "REAL";
        QTest::newRow("client_into dates") << "client_into"
                                           << "startdate enddate kdrq zjyxq zjyxq_zx zjdzrq cs_cb_date jsrq tfdate"
                                           << "DATE";
        QTest::newRow("client_into flags") << "client_into"
                                           << "isdsf isswf isls isrs isdf ismq istrue"
                                           << "INTEGER";
        QTest::newRow("cb money")
            << "cb"
            << "rsfy lsfy ydfy mqfy fwzj dsf swf dsf1 swf1 field1 field2 field3 field4 field5 field6 zj znj ysje "
               "ssje yskye up_yskye otherfy"
            << "REAL";
        QTest::newRow("cb months") << "cb"
                                   << "thismonth upthismonth"
                                   << "INTEGER";
        QTest::newRow("cb dates") << "cb"
                                  << "cbdatetime up_cbdatetime cb_update cb_thisdate zfdate zjyxq cldate"
                                  << "DATE";
        QTest::newRow("cb and tf check-out") << "cb tf"
                                             << "tfts tfzts istq"
                                             << "INTEGER";
        QTest::newRow("tf money") << "tf"
                                  << "fwzj yj yj1 yj2 yj3 yj4 yskye thfz wyj dsf swf field1 field6 rsfy lsfy ydfy "
                                     "mqfy tfje"
                                  << "REAL";
        QTest::newRow("tf readings") << "tf"
                                     << "rsyl1 lsyl1 ydl1 mqyl1 uprs upls upydl upmqyl rskd lskd dbkd mqkd"
                                     << "REAL";
        QTest::newRow("operator rights")
            << "baseinfo"
            << "expand10 expand11 expand17 expand21 expand22 expand25 is_field1 is_field2 is_field3 is_field4 "
               "isby1 isby2 isby3 isby4 isby5 isby6 isby7 isby8 isby9 isby21 isby22 isby23 isby24 isby25 isby26"
            << "INTEGER";
        QTest::newRow("baseinfo dates") << "baseinfo"
                                        << "expand9 expand15 expand16 zjyxq"
                                        << "DATE";
        QTest::newRow("baseinfo money") << "baseinfo"
                                        << "expand12 expand13 expand14 yskye ckzj z1 z4 yj1 yj4 field6"
                                        << "REAL";
        QTest::newRow("baseinfo texts") << "baseinfo"
                                        << "code name expand1 expand7 expand23 expand30 dxze zdb tp fwlx"
                                        << "TEXT";
        QTest::newRow("baseinfo1 dates") << "baseinfo1"
                                         << "expand9 expand10"
                                         << "DATE";
        QTest::newRow("baseinfo1 memos") << "baseinfo1"
                                         << "memo1 memo2 memo3 memo4 memo5 expand11"
                                         << "";
        QTest::newRow("maxvalue") << "maxvalue"
                                  << "tablename id"
                                  << "";
        QTest::newRow("wages") << "gz"
                               << "gz isover thismonth oprdate"
                               << "";
        QTest::newRow("sms") << "dx"
                             << "thismonth glc fw_code lxr lxdh ysje fbr fbrq"
                             << "";
        QTest::newRow("employees") << "emp"
                                   << "emptype_id dept_id"
                                   << "INTEGER";
        QTest::newRow("mon") << "mon"
                             << "thismonth into_rs into_je xlf czfy whfy qtfy dqgf"
                             << "";
        QTest::newRow("yb") << "yb"
                            << "thismonth field1 yj qtf czf wx gz cqgf wsfy wh zjtx"
                            << "";
    }

    // For each table of the row and each column, the declared type must exist and contain the
    // row's type, case ignored.
    void columnsOtherPartsRelyOn()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(QString, type);
        // The table field is split without skipping empty parts, so it must use single spaces
        // only.
        for (const QString &t : table.split(QLatin1Char(' '))) {
            for (const QString &c : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString declared = declaredType(m_db, t, c);
                // A missing column gives an empty declared type; the message names table and
                // column.
                QVERIFY2(!declared.isEmpty(), qPrintable(t + QLatin1Char('.') + c + QStringLiteral(" missing")));
                QVERIFY2(declared.contains(type, Qt::CaseInsensitive),
                    qPrintable(t + QLatin1Char('.') + c + QStringLiteral(" is ") + declared));
            }
        }
    }

    // Every column that the windows, the bill engine and the reports read or write, by table, with the kind of
    // value it holds: dates DATE, months INTEGER yyyymm, yes/no INTEGER NOT NULL DEFAULT 0 (istrue 1), money and
    // numbers REAL.
    void columnsTheWindowsReadAndWrite_data()
    {
        using K = Kind;
        // Each row carries the table name and its full list of (column, Kind) pairs built by
        // addTable.
        QTest::addColumn<QString>("table");
        QTest::addColumn<ColumnKinds>("columns");

        // Ranges are expanded in place, e.g. "is_field1..is_field6" adds is_field1 to is_field6 as
        // YesNo and "z1..z4" adds z1 to z4 as Number.
        addTable("baseinfo",
            {{K::Integer, "id flag expand8 bm_id main_tree"},
                {K::Text,
                    "code name expand1..expand7 expand18 expand19 expand20 expand23 expand30 dxze zdb tp tp1 fwlx "
                    "clientflag"},
                {K::Date, "expand9 expand15 expand16 zjyxq"},
                {K::YesNo,
                    "expand10 expand11 expand17 expand21 expand22 expand25 is_field1..is_field6 isby1..isby9 "
                    "isby21..isby26 istrue"},
                {K::Money, "expand12..expand14 yskye ckzj field1..field6 yj1..yj4"}, {K::Number, "z1..z4"}});
        addTable("baseinfo1",
            {{K::Integer, "id flag"}, {K::Text, "code name expand1..expand5 memo1..memo5 clientflag"},
                {K::Date, "expand9 expand10"}, {K::YesNo, "expand11"}});
        addTable("client_into",
            {{K::Integer, "id fw_id kh_id kh_id1..kh_id5 jznum jfdate jzlx_id rzfzts zpq yjfz"},
                {K::Text, "fw_code fwcode glc zkhname lxdh sfzh jzlx jzlx_old dxze kdr oprname memo clientflag"},
                {K::Date, "startdate enddate kdrq zjyxq zjyxq_zx zjdzrq cs_cb_date jsrq tfdate"},
                {K::Money, "fwzj yjfy sbyj yj1..yj4 rzds rzqt field1..field6 rzzf ysje hj yskye czje"},
                {K::Number, "rs ls df mq"}, {K::YesNo, "isdsf isswf isls isrs isdf ismq istrue"}});
        // thismonth and upthismonth are Month (INTEGER yyyymm), while cb_year, cb_month and
        // jfdate1 are texts and jfdate an integer.
        addTable("cb",
            {{K::Integer, "id fw_id kh_id mans jfdate qfday otherfy_dq tfts tfzts"},
                {K::Month, "thismonth upthismonth"},
                {K::Text,
                    "fw_code fwcode glc zsb zdb lxr lxdh sfzh cb_year cb_month jzlx jfdate1 dxze oprman_cb oprman_sf "
                    "clientflag"},
                {K::Date, "cbdatetime up_cbdatetime cb_update cb_thisdate zfdate zjyxq cldate"},
                {K::YesNo, "istrue isover iscb isqdtf isrs isls isdb ismq istq"},
                {K::Number,
                    "uprs upls upydl upmqyl rs ls df mq rsyl lsyl ydl mqyl rsprice sfprice dfprice mqprice up_rs1 "
                    "up_ls1 up_db1 up_mq1"},
                {K::Money,
                    "rsfy lsfy ydfy mqfy fwzj dsf swf dsf1 swf1 field1..field6 zj znj ysje ssje yskye "
                    "up_yskye otherfy"}});
        addTable("tf",
            {{K::Integer, "id fw_id tfts tfzts"}, {K::Text, "fw_code glc lxr lxdh jzlx dxze kdr clientflag"},
                {K::Date, "tfdate cldate"}, {K::YesNo, "istq"},
                {K::Money, "fwzj yj yj1..yj4 yskye thfz wyj dsf swf field1..field6 rsfy lsfy ydfy mqfy tfje"},
                {K::Number, "rsyl1 lsyl1 ydl1 mqyl1 uprs upls upydl upmqyl rskd lskd dbkd mqkd"}});
        // ClientFlag is written with capitals here; columnInfo matches names without case.
        addTable("cs",
            {{K::Text, "comp lxdh start_y ClientFlag"}, {K::Integer, "mrjz fday start_n md2 dd2"},
                {K::Number, "znl khbh rs ls df mq rs2 ls2 df2 mq2 md1 dd1 rs3 ls3 df3 mq3"},
                {K::YesNo, "ismoney iscb md3 dd3 rs1 ls1 db1 mq1 rs11 ls11 db11 mq11 kf rz sf tf mx xjl iszc"},
                {K::Date, "currdate"}});
        addTable("emp", {{K::Integer, "emptype_id dept_id"}});
        addTable("gz", {{K::Money, "gz"}, {K::YesNo, "isover"}, {K::Month, "thismonth"}, {K::Date, "oprdate"}});
        addTable("dx",
            {{K::Month, "thismonth"}, {K::Text, "glc fw_code lxr lxdh fbr"}, {K::Money, "ysje"}, {K::Date, "fbrq"}});
        addTable("mon",
            {{K::Month, "thismonth"}, {K::Integer, "into_rs"},
                {K::Money,
                    "into_je xlf pcf czfy whfy ysje ssje lsyl lsje rsyl rsje ydl ydje mqyl mqje zj dsf swf "
                    "qtfy dqgf"}});
        addTable("yb",
            {{K::Month, "thismonth"},
                {K::Money,
                    "field1..field6 yj zj dsf qtf ssje ysje czf wx gz pcf lsf rsf df mqf cqgf znj wsfy wh "
                    "zjtx"}});
        // Work and scratch tables. dzday and stat_yb1 keep their month (or day) key as text.
        addTable("dzday",
            {{K::Text, "thismonth glc czy sfr"},
                {K::Money,
                    "field1..field6 yj zj dsf qtf ssje ysje czf gz wx wh zjtx pcf cqgf lsf rsf df mqf znj "
                    "wyj tyj"}});
        // stat_yb1 keeps its month as text, like dzday, so month values written into it are
        // compared quoted.
        addTable("stat_yb1",
            {{K::Text, "fw_code lxdh khname thismonth"},
                {K::Money, "ys_zj ys_sd ys_qt ys_hj ss_zj ss_sd ss_qt ss_znj ss_hj qf_zj qf_sd qf_qt qf_hj"}});
        addTable("cb1",
            {{K::Text, "lxr fw_code"}, {K::Month, "thismonth"},
                {K::Money, "ysje fwzj rsfy lsfy ydfy mqfy dsf swf field1..field6 znj ssje xzje tfje"},
                {K::Number, "rs1 rs2 rsyl ls1 ls2 lsyl db1 db2 dbyl mq1 mq2 mqyl"}, {K::Date, "xzrq tfrq"}});
        addTable("sfyk", {{K::Text, "glc zsb"}, {K::Month, "thismonth"}, {K::Money, "sfsr"}});
        addTable("stat_qt", {{K::Text, "title"}, {K::Money, "qtsr zjys qtzc zj df hj"}});
        // tmp_xzt has one integer column per day, day1 to day31, plus hjts.
        addTable("tmp_xzt", {{K::Integer, "fw_id day1..day31 hjts"}, {K::Text, "glc fw_code"}});
        addTable("wcb",
            {{K::Integer, "fw_id kh_id jfdate ts"}, {K::Text, "glc fw_code zkhname jzlx"}, {K::Money, "fwzj"},
                {K::Date, "startdate enddate kdrq zjyxq"}, {K::Number, "rs ls df mq rsyl lsyl ydl mqyl"}});
        addTable("wcb1",
            {{K::Text, "glc fw_code zkhname jzlx"}, {K::Money, "fwzj"}, {K::Integer, "jfdate"},
                {K::Date, "startdate kdrq enddate zjyxq"}});
        addTable("plcb",
            {{K::Month, "ts"}, {K::Integer, "fw_id"}, {K::Text, "fw_code zkhname glc jzlx"},
                {K::Number, "rsyl lsyl ydl mqyl rs ls df mq"}});
        addTable("ycfx",
            {{K::Text, "ycfx mj lxr glc fw_code fwcode fwlx jzlx sbjc qtsm"},
                {K::Number,
                    "uprs rs rsyl upls ls lsyl upydl df ydl upmqyl mq mqyl rsyl_up lsyl_up ydl_up mqyl_up rscy lscy "
                    "dbcy mqcy"},
                {K::YesNo, "isrs isls isdb ismq"}});
    }

    // Unlike columnsOtherPartsRelyOn, the declared type must equal the Kind's type exactly (case
    // ignored): Integer, Month and YesNo map to INTEGER, Number and Money to REAL, Date to DATE,
    // Text to TEXT. A "DATETIME" column therefore fails a Date check here.
    void columnsTheWindowsReadAndWrite()
    {
        QFETCH(QString, table);
        QFETCH(ColumnKinds, columns);
        // A row whose groups expanded to nothing would otherwise pass without checking anything.
        QVERIFY(!columns.isEmpty());
        for (const auto &[column, kind] : columns) {
            const QString at = table + QLatin1Char('.') + column;
            // columnInfo also looks in temp, so the work tables listed in the data rows are found
            // on SQLite.
            const ColumnInfo info = columnInfo(m_db, table, column);
            QVERIFY2(info.found, qPrintable(at + QStringLiteral(" missing")));
            QString expected;
            switch (kind) {
            case Kind::Integer:
            case Kind::Month:
            case Kind::YesNo:
                expected = QStringLiteral("INTEGER");
                break;
            case Kind::Number:
            case Kind::Money:
                expected = QStringLiteral("REAL");
                break;
            case Kind::Date:
                expected = QStringLiteral("DATE");
                break;
            case Kind::Text:
                expected = QStringLiteral("TEXT");
                break;
            }
            QVERIFY2(info.type.compare(expected, Qt::CaseInsensitive) == 0,
                qPrintable(at + QStringLiteral(" is %1, expected %2").arg(info.type, expected)));
            // Every yes/no column needs NOT NULL and a default text of exactly "0"; istrue alone
            // needs "1", so a new row counts as valid unless told otherwise.
            if (kind == Kind::YesNo) {
                const QString defaultValue
                    = column == QLatin1String("istrue") ? QStringLiteral("1") : QStringLiteral("0");
                QVERIFY2(info.notNull && info.defaultValue == defaultValue,
                    qPrintable(at + QStringLiteral(": yes/no needs NOT NULL DEFAULT ") + defaultValue));
            }
        }
    }

    // Only a sample of each work table's columns, taking range ends such as day1, day29 and day31.
    void workTablesHaveTheirColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("dzday") << "dzday"
                               << "thismonth glc czy sfr field1 field6 yj zj dsf qtf ssje ysje czf gz wx wh zjtx pcf "
                                  "cqgf lsf rsf df mqf znj wyj tyj";
        QTest::newRow("stat_yb1") << "stat_yb1"
                                  << "fw_code lxdh khname thismonth ys_zj ys_sd ys_qt ys_hj ss_zj ss_sd ss_qt ss_znj "
                                     "ss_hj qf_zj qf_sd qf_qt qf_hj";
        QTest::newRow("cb1") << "cb1"
                             << "lxr fw_code thismonth xzje tfje rs1 rs2 dbyl mq2 xzrq tfrq";
        QTest::newRow("sfyk") << "sfyk"
                              << "glc zsb thismonth sfsr";
        QTest::newRow("stat_qt") << "stat_qt"
                                 << "title qtsr zjys qtzc zj df hj";
        QTest::newRow("tmp_xzt") << "tmp_xzt"
                                 << "fw_id glc fw_code day1 day29 day31 hjts";
        QTest::newRow("wcb") << "wcb"
                             << "fw_id kh_id jfdate startdate kdrq zjyxq rs mqyl ts";
        QTest::newRow("wcb1") << "wcb1"
                              << "glc fw_code zkhname jzlx fwzj jfdate startdate kdrq enddate zjyxq";
        QTest::newRow("plcb") << "plcb"
                              << "ts fw_id fw_code zkhname glc jzlx rsyl lsyl ydl mqyl rs ls df mq";
        QTest::newRow("ycfx") << "ycfx"
                              << "ycfx sbjc qtsm mj rsyl_up mqyl_up rscy dbcy isrs ismq";
    }

    // The temp schema is named explicitly because the work tables exist only there on SQLite; on
    // the server the schema argument is not used.
    void workTablesHaveTheirColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        for (const QString &c : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QVERIFY2(!declaredType(m_db, table, c, QStringLiteral("temp")).isEmpty(),
                qPrintable(table + QLatin1Char('.') + c));
    }

    // Rows inserted with only their keys, to read what the defaults put in the other columns.
    void defaultsOfBareRows()
    {
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO client_into (id, fw_id) VALUES (1, 20)")));
        // istrue defaults to 1 and the six client_into flags to 0.
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT istrue FROM client_into WHERE id = 1")).toInt(), 1);
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT isdsf + isswf + isls + isrs + isdf + ismq FROM client_into"))
                     .toInt(),
            0);
        // Money columns of client_into have no default, so fwzj stays NULL.
        QVERIFY(testsql::scalar(QStringLiteral("SELECT fwzj FROM client_into")).isNull());

        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO baseinfo (id, flag, code) VALUES (13, 2, '张三')")));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT istrue FROM baseinfo WHERE id = 13")).toInt(), 1);
        QCOMPARE(testsql::scalar(
                     QStringLiteral("SELECT expand10 + expand11 + expand17 + isby26 FROM baseinfo WHERE id = 13"))
                     .toInt(),
            0);

        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO cb (id, fw_id, thismonth) VALUES (1, 20, 201004)")));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT isover + iscb + isqdtf + istq FROM cb")).toInt(), 0);

        // A report row that fills only some amounts: the others are 0, so group sums never turn NULL.
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO stat_yb1 (fw_code, thismonth, ys_zj) VALUES ('A#101', '201004', 100)")));
        // Were qf_hj NULL in the inserted row, the sum would be NULL, the HAVING would drop the
        // group and the count of 1 would not come back.
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM stat_yb1 GROUP BY fw_code HAVING sum(qf_hj) = 0"))
                     .toInt(),
            1);
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT ys_hj + ss_hj + qf_zj + qf_sd + qf_qt FROM stat_yb1")).toInt(), 0);
        // Only ssje is given; every term of the sum below, incomes added and cqgf, gz, tyj, wx, wh
        // and zjtx subtracted, comes from its default.
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO dzday (thismonth, ssje) VALUES ('20100405', 50)")));
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT sum(yj+lsf+rsf+df+mqf+pcf+zj+czf+dsf+qtf-cqgf+znj+field1+field2+"
                                           "field3+field4+field5+field6-gz-tyj-wx-wh-zjtx) FROM dzday"))
                .toInt(),
            0);
    }

    // A new database holds exactly twelve baseinfo rows, ids 1 to 12, each with a flag, a code and
    // a name.
    void seedRowsAreConsistent()
    {
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT count(*) FROM baseinfo WHERE id BETWEEN 1 AND 12")).toInt(), 12);
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM baseinfo")).toInt(), 12);
        QCOMPARE(testsql::scalar(
                     QStringLiteral("SELECT count(*) FROM baseinfo WHERE flag IS NULL OR coalesce(code, '') = '' "
                                    "OR coalesce(name, '') = ''"))
                     .toInt(),
            0);
        // The next id issued for baseinfo follows the seed rows.
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT max(id) + 1 FROM maxvalue WHERE tablename = 'baseinfo'")).toInt(),
            13);
        QVERIFY(testsql::scalar(QStringLiteral("SELECT max(id) FROM baseinfo")).toInt()
            <= testsql::scalar(QStringLiteral("SELECT max(id) FROM maxvalue WHERE tablename = 'baseinfo'")).toInt());

        // The seed operator logs in as "system" with the empty password and holds every right.
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM baseinfo WHERE flag = 9")).toInt(), 1);
        // coalesce lets a NULL password match the empty one; the single operator row is id 1.
        QCOMPARE(
            testsql::scalar(
                QStringLiteral("SELECT id FROM baseinfo WHERE flag = 9 AND code = ? AND coalesce(expand1, '') = ?"),
                {QStringLiteral("system"), QString(QLatin1String(""))})
                .toInt(),
            1);
        // SELECT * lets value(name) read each right column of the operator row by its name.
        QSqlQuery op(m_db);
        QVERIFY(op.exec(QStringLiteral("SELECT * FROM baseinfo WHERE flag = 9")) && op.next());
        const QStringList rights = QStringLiteral("expand10 expand11 expand17 expand21 expand22 expand25 is_field1 "
                                                  "is_field2 is_field3 is_field4 isby1 isby2 isby3 isby4 isby5 isby6 "
                                                  "isby7 isby8 isby9 isby21 isby22 isby23 isby24 isby25 isby26")
                                       .split(QLatin1Char(' '));
        for (const QString &right : rights)
            QVERIFY2(op.value(right).toInt() == 1, qPrintable(right));

        // Each kind that a new database needs to be usable has a row: room type, building, expense, income and
        // tenant types.
        for (int flag : {13, 16, 22, 114, 115})
            QVERIFY2(
                testsql::scalar(QStringLiteral("SELECT count(*) FROM baseinfo WHERE flag = ?"), {flag}).toInt() > 0,
                qPrintable(QString::number(flag)));
        // The flag-16 seed row has expand4 "A".
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT expand4 FROM baseinfo WHERE flag = 16")).toString(),
            QStringLiteral("A"));
    }

    // The settings table holds a single row whose numeric settings and flags start at 0.
    void settingsRowHasWorkingDefaults()
    {
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM cs")).toInt(), 1);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM cs")) && q.next());
        for (const char *zero : {"znl", "fday", "khbh", "start_n"})
            QCOMPARE(q.value(QLatin1String(zero)).toString(), QStringLiteral("0"));
        QCOMPARE(q.value(QStringLiteral("mrjz")).toInt(), 0);
        // ClientFlag starts from this fixed text.
        QCOMPARE(q.value(QStringLiteral("ClientFlag")).toString(), QStringLiteral("6666666666"));
        for (const char *flag : {"ismoney", "iscb", "md3", "rs1", "mq11", "iszc"})
            QCOMPARE(q.value(QLatin1String(flag)).toInt(), 0);
    }

    // Values bound with the other type than their column's, read back the way the application's
    // statements compare them.
    void storedValuesKeepWhatTheirStatementsCompare()
    {
        // A month bound as text still compares with unquoted month numbers.
        QVERIFY(testsql::exec(
            QStringLiteral(
                "INSERT INTO cb (id, fw_id, thismonth, upthismonth, cb_year, cb_month) VALUES (?, ?, ?, ?, ?, ?)"),
            {1, 20, QStringLiteral("201004"), QStringLiteral("201003"), 2010, 4}));
        // On SQLite the INTEGER columns convert the bound texts "201004" and "201003" to integers,
        // which typeof confirms.
        if (!testserver::wanted()) // a server's column keeps its type anyway
            QCOMPARE(
                testsql::scalar(QStringLiteral("SELECT typeof(thismonth) || typeof(upthismonth) FROM cb")).toString(),
                QStringLiteral("integerinteger"));
        // The month bound as text matches unquoted numeric bounds, since it is stored as an
        // integer.
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT count(*) FROM cb WHERE thismonth >= 201004 AND thismonth <= 201004"))
                .toInt(),
            1);
        // Year and month texts compare quoted, also when bound as numbers.
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM cb WHERE cb_year = '2010' AND cb_month = '4'"))
                     .toInt(),
            1);
        // plcb.ts is a month column too: the bound text "201004" matches the number 201004.
        QVERIFY(
            testsql::exec(QStringLiteral("INSERT INTO plcb (ts, fw_id) VALUES (?, 20)"), {QStringLiteral("201004")}));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM plcb WHERE ts = 201004")).toInt(), 1);

        // Month keys of the reports: a bill month and a month key made from a date group together.
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO dzday (thismonth, ssje) SELECT thismonth, 10 FROM cb")));
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO dzday (thismonth, ssje) VALUES ('201004', 5)")));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(DISTINCT thismonth) FROM dzday")).toInt(), 1);
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT sum(ssje) FROM dzday GROUP BY thismonth")).toInt(), 15);
        // The same conversion into stat_yb1's text month makes the quoted comparison find the
        // copied row.
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO stat_yb1 (fw_code, thismonth) SELECT fw_code, thismonth FROM cb")));
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT count(*) FROM stat_yb1 WHERE thismonth = '201004'")).toInt(), 1);

        // Phone numbers, identity numbers and amounts kept as text keep their leading zeros.
        QVERIFY(testsql::exec(
            QStringLiteral(
                "INSERT INTO baseinfo (id, flag, code, expand2, expand4, zdb, expand23) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {13, 59, QStringLiteral("1"), QStringLiteral("0755123"), QStringLiteral("0755456"),
                QStringLiteral("0755789"), QStringLiteral("0755000")}));
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT expand2 || expand4 || zdb || expand23 FROM baseinfo WHERE id = 13"))
                .toString(),
            QStringLiteral("0755123075545607557890755000"));
        // lxdh and sfzh in client_into keep their leading zeros too.
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO client_into (id, fw_id, lxdh, sfzh) VALUES (1, 20, ?, ?)"),
            {QStringLiteral("013800138000"), QStringLiteral("011234567890123456")}));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT lxdh || '/' || sfzh FROM client_into")).toString(),
            QStringLiteral("013800138000/011234567890123456"));

        // Dates stay ISO texts that compare and sort as dates.
        QVERIFY(testsql::exec(QStringLiteral("UPDATE client_into SET kdrq = ?, startdate = ?"),
            {QDate(2010, 4, 5), QStringLiteral("2010-04-05")}));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM client_into WHERE kdrq = startdate AND kdrq "
                                                "BETWEEN '2010-04-01' AND '2010-04-30'"))
                     .toInt(),
            1);
    }

    // Codes stored in lower case are found by upper-case lookups: baseinfo.code, baseinfo.dxze,
    // cb.fw_code and maxvalue.tablename all compare without case.
    void codesCompareWithoutCase()
    {
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO baseinfo (id, flag, code, dxze) VALUES (20, 4, 'a#101', 'a101')")));
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO cb (id, fw_id, fw_code, thismonth) VALUES (1, 20, 'a#101', 201004)")));
        QCOMPARE(testsql::scalar(
                     QStringLiteral("SELECT id FROM baseinfo WHERE flag = 4 AND code = ?"), {QStringLiteral("A#101")})
                     .toInt(),
            20);
        QCOMPARE(testsql::scalar(
                     QStringLiteral("SELECT id FROM baseinfo WHERE flag = 4 AND dxze = ?"), {QStringLiteral("A101")})
                     .toInt(),
            20);
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM cb WHERE fw_code = ?"), {QStringLiteral("A#101")})
                     .toInt(),
            1);
        // "BaseInfo" finds the counter row written as "baseinfo", whose value is still 12.
        QCOMPARE(testsql::scalar(
                     QStringLiteral("SELECT max(id) FROM maxvalue WHERE tablename = ?"), {QStringLiteral("BaseInfo")})
                     .toInt(),
            12);
        // The operator password is the one text that must match exactly.
        QVERIFY(testsql::exec(QStringLiteral("UPDATE baseinfo SET expand1 = 'Secret' WHERE id = 1")));
        // code matches "SYSTEM" without case, but the password 'Secret' does not match 'secret',
        // so no row is counted.
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT count(*) FROM baseinfo WHERE flag = 9 AND code = ? AND expand1 = ?"),
                {QStringLiteral("SYSTEM"), QStringLiteral("secret")})
                .toInt(),
            0);
    }

    // Work tables are per connection: a second connection does not see the first one's rows, and
    // recreating them keeps what is there.
    void workTablesBelongToTheirConnection()
    {
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO dzday (thismonth, ssje) VALUES ('201004', 10)")));
        // CreateWorkTables run a second time on the same connection keeps the row already in
        // dzday.
        core::CreateWorkTables(m_db); // again: nothing is lost
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM dzday")).toInt(), 1);

        QSqlDatabase second = testserver::wanted() ? testserver::open(QStringLiteral("second"))
                                                   : platform::data::openDatabase(m_path, QStringLiteral("second"));
        QVERIFY(testsql::scalar(QStringLiteral("SELECT count(*) FROM dzday"), {}, QStringLiteral("second")).toString()
            == QStringLiteral("<none>"));
        core::CreateWorkTables(second);
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT count(*) FROM dzday"), {}, QStringLiteral("second")).toInt(), 0);
        // A row written on the second connection does not reach the first, whose sum stays 10.
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO dzday (thismonth, ssje) VALUES ('201005', 20)"), {}, QStringLiteral("second")));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT sum(ssje) FROM dzday")).toInt(), 10);
        // tableExists on the second connection reports none of the work tables, even though dzday
        // was created and filled there just above.
        for (const char *work : kWorkTables)
            QVERIFY2(!platform::data::tableExists(second, QString::fromLatin1(work)), work);
    }

    // CreateSchema over a file that already holds a cs table must throw SqlError and leave that
    // one table as the only table, so the tables it created before failing are rolled back with
    // it.
    void schemaIsOneTransaction()
    {
        if (testserver::wanted())
            QSKIP("a partial SQLite file");
        // A database that already has one of the tables: nothing of the failed run stays behind.
        const QString path = m_env->dataFolder() + QStringLiteral("partial.db");
        {
            // The block ends the db handle's life before closeDatabase removes the "partial"
            // connection.
            QSqlDatabase db = platform::data::createDatabase(path, QStringLiteral("partial"));
            QVERIFY(testsql::exec(QStringLiteral("CREATE TABLE cs (x INTEGER)"), {}, QStringLiteral("partial")));
            QVERIFY_THROWS_EXCEPTION(platform::SqlError, core::CreateSchema(db));
            QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), {},
                         QStringLiteral("partial"))
                         .toInt(),
                1);
        }
        platform::data::closeDatabase(QStringLiteral("partial"));
    }

    // Creating over any existing file throws AppError and leaves the file's bytes as they were.
    void createRefusesAnExistingFile()
    {
        if (testserver::wanted())
            QSKIP("the database file");
        const QString path = m_env->dataFolder() + QStringLiteral("existing.db");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        QVERIFY_THROWS_EXCEPTION(platform::AppError, core::CreateDatabaseFile(path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
        // The existing, open database is refused as well and keeps its rows.
        QVERIFY_THROWS_EXCEPTION(platform::AppError, core::CreateDatabaseFile(m_path));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM baseinfo")).toInt(), 12);
    }

    // A create that fails must not leave a file or its own connection behind, and must not keep a
    // later create at that path from working.
    void failedCreateLeavesNoFile()
    {
        if (testserver::wanted())
            QSKIP("the database file");
        // No folder to create the file in.
        const QString nowhere = m_env->dataFolder() + QStringLiteral("missing/fw.db");
        // The folder "missing" does not exist, so the file cannot be made.
        QVERIFY_THROWS_EXCEPTION(platform::AppError, core::CreateDatabaseFile(nowhere));
        QVERIFY(!QFile::exists(nowhere));

        // The file is created but the schema cannot be written (its journal cannot be made).
        const QString path = m_env->dataFolder() + QStringLiteral("broken.db");
        QVERIFY(QDir().mkpath(path + QStringLiteral("-journal")));
        QVERIFY_THROWS_EXCEPTION(platform::AppError, core::CreateDatabaseFile(path));
        QVERIFY(!QFile::exists(path));
        // The connection name that CreateDatabaseFile uses for its work must be gone after the
        // failure.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("kelvora_schema_create")));

        // Afterwards a good create at that place works.
        QVERIFY(QDir().rmdir(path + QStringLiteral("-journal")));
        // With the directory removed, the same path creates normally and the file exists.
        core::CreateDatabaseFile(path);
        QVERIFY(QFile::exists(path));
    }

    // The created file's permission bits must allow its owner to read and write and give nothing
    // to group or others.
    void fileIsReadableByItsOwnerOnly()
    {
        if (testserver::wanted())
            QSKIP("the database file");
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        // The mask 0777 keeps only the permission bits; 0600 is owner read and write only.
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }
};

// No widgets are used, so the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(SchemaTest)
#include "test_schema.moc"
