#include "SqlTestHelpers.h"
#include "TestEnvironment.h"

#include "client/core/Schema.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Declared type of a column ("" when the column is missing); schema "temp" for the work tables.
QString declaredType(
    const QSqlDatabase &db, const QString &table, const QString &column, const QString &schema = QStringLiteral("main"))
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table));
    while (q.next()) {
        if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            return q.value(2).toString().isEmpty() ? QStringLiteral("<untyped>") : q.value(2).toString();
    }
    return {};
}

QSet<QString> lower(const QStringList &names)
{
    QSet<QString> set;
    for (const QString &n : names)
        set.insert(n.toLower());
    return set;
}

const char *const kWorkTables[] = {"dzday", "stat_yb1", "cb1",  "sfyk", "stat_qt",
                                   "tmp_xzt", "wcb",     "wcb1", "ycfx", "plcb"};

} // namespace

class SchemaTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;
    QString m_path;
    QSqlDatabase m_db;

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_path = m_env->dataFolder() + QStringLiteral("fw.db");
        core::CreateDatabaseFile(m_path);
        m_db = platform::data::openDatabase(m_path);
        core::CreateWorkTables(m_db);
    }
    void cleanup()
    {
        m_db = QSqlDatabase();
        platform::data::closeDatabase();
        platform::data::closeDatabase(QStringLiteral("second"));
        m_env.reset();
    }

    void fileHoldsExactlyTheRequiredTables()
    {
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table'")));
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString();
        QCOMPARE(lower(tables), lower(core::RequiredTables()));
        for (const char *work : kWorkTables)
            QVERIFY2(!tables.contains(QString::fromLatin1(work), Qt::CaseInsensitive), work);
    }

    void columnsOtherPartsRelyOn_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("type"); // part of the declared type every column must have
        // Every settings column the settings load reads; a missing one fails the login.
        QTest::newRow("cs loaded texts") << "cs"
                                         << "comp znl fday khbh start_n mrjz ls2 rs2 df2 mq2 rs3 ls3 df3 mq3 md1 md2"
                                         << "";
        QTest::newRow("cs loaded booleans")
            << "cs"
            << "md3 dd3 kf rz sf tf mx xjl rs1 ls1 db1 mq1 rs11 ls11 db11 mq11 iszc ismoney iscb"
            << "INTEGER";
        QTest::newRow("cs others") << "cs"
                                   << "dd1 dd2 lxdh rs ls df mq start_y ClientFlag"
                                   << "";
        QTest::newRow("cs currdate") << "cs"
                                     << "currdate"
                                     << "DATE";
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

    void columnsOtherPartsRelyOn()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(QString, type);
        for (const QString &t : table.split(QLatin1Char(' '))) {
            for (const QString &c : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString declared = declaredType(m_db, t, c);
                QVERIFY2(!declared.isEmpty(), qPrintable(t + QLatin1Char('.') + c + QStringLiteral(" missing")));
                QVERIFY2(declared.contains(type, Qt::CaseInsensitive),
                    qPrintable(t + QLatin1Char('.') + c + QStringLiteral(" is ") + declared));
            }
        }
    }

    void workTablesHaveTheirColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("dzday") << "dzday"
                               << "thismonth glc czy sfr field1 field6 yj zj dsf qtf ssje ysje czf gz wx wh zjtx pcf "
                                  "cqgf lsf rsf df mqf znj wyj tyj";
        QTest::newRow("stat_yb1") << "stat_yb1"
                                  << "fw_code lxdh khname thismonth ys_zj ys_sd ys_qt ys_hj ss_zj ss_sd ss_qt ss_hj "
                                     "qf_zj qf_sd qf_qt qf_hj";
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

    void workTablesHaveTheirColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        for (const QString &c : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QVERIFY2(!declaredType(m_db, table, c, QStringLiteral("temp")).isEmpty(),
                qPrintable(table + QLatin1Char('.') + c));
    }

    void defaultsOfBareRows()
    {
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO client_into (id, fw_id) VALUES (1, 20)")));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT istrue FROM client_into WHERE id = 1")).toInt(), 1);
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT isdsf + isswf + isls + isrs + isdf + ismq FROM client_into"))
                     .toInt(),
            0);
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
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM stat_yb1 GROUP BY fw_code HAVING sum(qf_hj) = 0"))
                     .toInt(),
            1);
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT ys_hj + ss_hj + qf_zj + qf_sd + qf_qt FROM stat_yb1")).toInt(), 0);
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO dzday (thismonth, ssje) VALUES ('20100405', 50)")));
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT sum(yj+lsf+rsf+df+mqf+pcf+zj+czf+dsf+qtf-cqgf+znj+field1+field2+"
                                           "field3+field4+field5+field6-gz-tyj-wx-wh-zjtx) FROM dzday"))
                .toInt(),
            0);
    }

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
        QCOMPARE(
            testsql::scalar(
                QStringLiteral("SELECT id FROM baseinfo WHERE flag = 9 AND code = ? AND coalesce(expand1, '') = ?"),
                { QStringLiteral("system"), QString(QLatin1String("")) })
                .toInt(),
            1);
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
                testsql::scalar(QStringLiteral("SELECT count(*) FROM baseinfo WHERE flag = ?"), { flag }).toInt() > 0,
                qPrintable(QString::number(flag)));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT expand4 FROM baseinfo WHERE flag = 16")).toString(),
            QStringLiteral("A"));
    }

    void settingsRowHasWorkingDefaults()
    {
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM cs")).toInt(), 1);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM cs")) && q.next());
        for (const char *zero : {"znl", "fday", "khbh", "start_n"})
            QCOMPARE(q.value(QLatin1String(zero)).toString(), QStringLiteral("0"));
        QCOMPARE(q.value(QStringLiteral("mrjz")).toInt(), 0);
        QCOMPARE(q.value(QStringLiteral("ClientFlag")).toString(), QStringLiteral("6666666666"));
        for (const char *flag : {"ismoney", "iscb", "md3", "rs1", "mq11", "iszc"})
            QCOMPARE(q.value(QLatin1String(flag)).toInt(), 0);
    }

    void codesCompareWithoutCase()
    {
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO baseinfo (id, flag, code, dxze) VALUES (20, 4, 'a#101', 'a101')")));
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO cb (id, fw_id, fw_code, thismonth) VALUES (1, 20, 'a#101', 201004)")));
        QCOMPARE(testsql::scalar(
                     QStringLiteral("SELECT id FROM baseinfo WHERE flag = 4 AND code = ?"), { QStringLiteral("A#101") })
                     .toInt(),
            20);
        QCOMPARE(testsql::scalar(
                     QStringLiteral("SELECT id FROM baseinfo WHERE flag = 4 AND dxze = ?"), { QStringLiteral("A101") })
                     .toInt(),
            20);
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT count(*) FROM cb WHERE fw_code = ?"), { QStringLiteral("A#101") })
                .toInt(),
            1);
        QCOMPARE(testsql::scalar(
                     QStringLiteral("SELECT max(id) FROM maxvalue WHERE tablename = ?"), { QStringLiteral("BaseInfo") })
                     .toInt(),
            12);
        // The operator password is the one text that must match exactly.
        QVERIFY(testsql::exec(QStringLiteral("UPDATE baseinfo SET expand1 = 'Secret' WHERE id = 1")));
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT count(*) FROM baseinfo WHERE flag = 9 AND code = ? AND expand1 = ?"),
                { QStringLiteral("SYSTEM"), QStringLiteral("secret") })
                .toInt(),
            0);
    }

    void workTablesBelongToTheirConnection()
    {
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO dzday (thismonth, ssje) VALUES ('201004', 10)")));
        core::CreateWorkTables(m_db); // again: nothing is lost
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM dzday")).toInt(), 1);

        QSqlDatabase second = platform::data::openDatabase(m_path, QStringLiteral("second"));
        QVERIFY(testsql::scalar(QStringLiteral("SELECT count(*) FROM dzday"), {}, QStringLiteral("second")).toString()
            == QStringLiteral("<none>"));
        core::CreateWorkTables(second);
        QCOMPARE(
            testsql::scalar(QStringLiteral("SELECT count(*) FROM dzday"), {}, QStringLiteral("second")).toInt(), 0);
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO dzday (thismonth, ssje) VALUES ('201005', 20)"), {}, QStringLiteral("second")));
        QCOMPARE(testsql::scalar(QStringLiteral("SELECT sum(ssje) FROM dzday")).toInt(), 10);
        for (const char *work : kWorkTables)
            QCOMPARE(testsql::scalar(QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE name = ?"),
                         { QString::fromLatin1(work) }, QStringLiteral("second"))
                         .toInt(),
                0);
    }

    void schemaIsOneTransaction()
    {
        // A database that already has one of the tables: nothing of the failed run stays behind.
        const QString path = m_env->dataFolder() + QStringLiteral("partial.db");
        {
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

    void createRefusesAnExistingFile()
    {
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

    void failedCreateLeavesNoFile()
    {
        // No folder to create the file in.
        const QString nowhere = m_env->dataFolder() + QStringLiteral("missing/fw.db");
        QVERIFY_THROWS_EXCEPTION(platform::AppError, core::CreateDatabaseFile(nowhere));
        QVERIFY(!QFile::exists(nowhere));

        // The file is created but the schema cannot be written (its journal cannot be made).
        const QString path = m_env->dataFolder() + QStringLiteral("broken.db");
        QVERIFY(QDir().mkpath(path + QStringLiteral("-journal")));
        QVERIFY_THROWS_EXCEPTION(platform::AppError, core::CreateDatabaseFile(path));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("kelvora_schema_create")));

        // Afterwards a good create at that place works.
        QVERIFY(QDir().rmdir(path + QStringLiteral("-journal")));
        core::CreateDatabaseFile(path);
        QVERIFY(QFile::exists(path));
    }

    void fileIsReadableByItsOwnerOnly()
    {
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }
};

QTEST_GUILESS_MAIN(SchemaTest)
#include "test_schema.moc"
