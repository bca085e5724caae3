/*
 * Checks BatchInsert against plain one-row inserts. Each test row goes both through the batch into
 * table batch and through a parameterised insert into table single, and the two tables must then
 * read back identically. init opens a test database through testserver and creates both tables
 * with the same columns; cleanup closes it by the schema name init got back. rowsOf renders every
 * value as text and each null as NULL, so any difference in types or escaping shows up as
 * differing strings. A second test checks that a key clash makes finish throw and that a rollback
 * leaves only the row that was there before.
 */
#include "SqlTestHelpers.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include "platform/base/Error.h"
#include "platform/data/BatchInsert.h"
#include "platform/data/Connection.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using platform::data::BatchInsert;

// Rows written many at a time (by COPY on a server) are stored as the same rows written one insert each would be.
class BatchInsertTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;
    QString m_schema;

    // Reads a table ordered by id, every value as text and nulls as "NULL". A failing query
    // returns a single row holding the error text, so a comparison fails with the reason visible
    // instead of passing on two empty lists.
    static QList<QStringList> rowsOf(const QString &table)
    {
        QList<QStringList> out;
        QSqlQuery q(QSqlDatabase::database());
        if (!q.exec(QStringLiteral("select * from %1 order by id").arg(table)))
            return {{q.lastError().text()}};
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << (q.value(c).isNull() ? QStringLiteral("NULL") : q.value(c).toString());
            out << row;
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_schema = testserver::openTestDatabase(m_env->dataFolder() + QStringLiteral("b.db"));
        for (const char *table : {"batch", "single"})
            QVERIFY(testsql::exec(
                QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, t TEXT, n REAL, k INTEGER, d DATE)")
                    .arg(QLatin1String(table))));
    }
    void cleanup()
    {
        testserver::closeTestDatabase(m_schema);
        m_schema.clear();
        m_env.reset();
    }

    void storedAsSingleInsertsStoreThem_data()
    {
        QTest::addColumn<QList<QVariantList>>("rows");
        // Nulls that carry a type (text, double) are written beside the untyped QVariant() nulls
        // in the last row, so each kind of null is covered.
        const QVariant noText(QMetaType::fromType<QString>());
        const QVariant noNumber(QMetaType::fromType<double>());
        QList<QVariantList> awkward;
        const QStringList texts {QStringLiteral("tab\there"), QStringLiteral("two\nlines\r\n"),
            QStringLiteral("back\\slash"), QStringLiteral("\\N"), QStringLiteral("租户 A#1"), QString(),
            QStringLiteral("'quoted'; drop table single --")};
        const QList<double> numbers {
            0.1 + 0.2, 1804.5, -0.0001, 123456789.1234, 1e-9, 3364.5, 1500.0, -2.0, -0.0, 1e16};
        // Ten rows with ids 1 to 10. Texts come from the list, and past its seven entries they are
        // "A#7" to "A#9"; the empty QString among them is one more null-like value. k runs 0,
        // -40000 down to -360000, and d is text from "2026-03-10" to "2026-03-19".
        for (int i = 0; i < numbers.size(); ++i)
            awkward << QVariantList {i + 1, texts.value(i, QStringLiteral("A#%1").arg(i)), numbers.at(i), -i * 40'000,
                QStringLiteral("2026-03-%1").arg(i + 10)};
        awkward << QVariantList {100, noText, noNumber, QVariant(), QVariant()};
        QTest::newRow("texts, numbers and nulls") << awkward;

        QList<QVariantList> many;
        // 2500 rows, each with a null date; n steps by 0.01 and k cycles 1, 2, 0.
        for (int i = 1; i <= 2500; ++i)
            many << QVariantList {i, QStringLiteral("A#%1").arg(i), i * 0.01, i % 3, QVariant()};
        QTest::newRow("more rows than one statement holds") << many;

        // a kind the many-row path does not write itself goes by statements, as before
        QList<QVariantList> dated = awkward;
        // Only the first row's d becomes a QDate, so one batch mixes a QDate with date text.
        dated[0][4] = QDate(2026, 3, 15);
        QTest::newRow("a date among them") << dated;
    }
    void storedAsSingleInsertsStoreThem()
    {
        QFETCH(QList<QVariantList>, rows);
        const QStringList columns {
            QStringLiteral("id"), QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("k"), QStringLiteral("d")};
        // Each row goes to the batch and, one statement at a time, to single, so both tables
        // receive the same rows in the same order.
        BatchInsert batch(QSqlDatabase::database(), QStringLiteral("batch"), columns, 7);
        for (const QVariantList &row : rows) {
            batch.add(row);
            QVERIFY(testsql::exec(QStringLiteral("insert into single (id, t, n, k, d) values (?, ?, ?, ?, ?)"), row));
        }
        batch.finish();
        const QList<QStringList> single = rowsOf(QStringLiteral("single"));
        // Checked first so that an empty or failed read of single cannot let the two tables
        // compare equal.
        QCOMPARE(single.size(), rows.size());
        QCOMPARE(rowsOf(QStringLiteral("batch")), single);
    }

    // a row the table refuses fails the whole write with the server's or the file's reason; nothing is kept
    void refusedRowRaises()
    {
        // Row 2 already exists, so the batch's second row clashes on the primary key.
        QVERIFY(testsql::exec(QStringLiteral("insert into batch (id, t) values (2, 'there')")));
        QSqlDatabase db = QSqlDatabase::database();
        // The batch runs inside an explicit transaction, so the rollback after the throw removes
        // rows 1 and 3 if they were written before the clash.
        QVERIFY(db.transaction());
        BatchInsert batch(db, QStringLiteral("batch"), {QStringLiteral("id"), QStringLiteral("t")});
        for (int id = 1; id <= 3; ++id)
            batch.add({id, QStringLiteral("new")});
        bool raised = false;
        try {
            batch.finish();
        } catch (const platform::SqlError &e) {
            raised = true;
            // The message must name the table.
            QVERIFY2(e.message().contains(QLatin1String("batch")), qPrintable(e.message()));
        }
        QVERIFY(raised);
        QVERIFY(db.rollback());
        // Only the row inserted before the transaction remains, with its unset columns null.
        QCOMPARE(rowsOf(QStringLiteral("batch")), (QList<QStringList> {{"2", "there", "NULL", "NULL", "NULL"}}));
    }
};

QTEST_GUILESS_MAIN(BatchInsertTest)
#include "test_batch_insert.moc"
