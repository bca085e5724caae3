/*
 * Exercises Dataset, a cursor over a query result that reads fields by name, moves between rows
 * and writes edits, appends and deletes back to the table. It also covers the Transaction guard
 * and DatasetModel, which presents a Dataset as an item model. Each test starts from a database
 * made by createDatabase that holds table t with three rows: id 1 with values set, id 2 with only
 * a code, and id 3 with a null name; code compares without case. Append switches the dataset to
 * State::Insert, Post returns it to State::Browse, and moving to another row also posts a pending
 * edit. Statements that return no rows go through ExecSql, not Open.
 */
#include "SqlTestHelpers.h"
#include "TestEnvironment.h"

#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/data/DatasetModel.h"
#include "platform/data/Transaction.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using platform::Dataset;

class DatasetTest : public QObject
{
    Q_OBJECT

private:
    // Built by init and released by cleanup once the database is closed.
    std::unique_ptr<TestEnvironment> m_env;

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        platform::data::createDatabase(m_env->dataFolder() + QStringLiteral("t.db"));
        QVERIFY(testsql::exec(
            QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code TEXT COLLATE NOCASE, name TEXT, "
                           "amount REAL DEFAULT 0, istrue INTEGER NOT NULL DEFAULT 1, flag INTEGER NOT NULL DEFAULT 0, "
                           "rq DATE, stamp DATETIME)")));
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO t (id, code, name, amount, rq) VALUES (1, 'A1', '一号', 12.5, '2010-04-05')")));
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t (id, code) VALUES (2, 'b2')")));
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t (id, code, name) VALUES (3, 'C3', NULL)")));
    }
    void cleanup()
    {
        platform::data::closeDatabase();
        m_env.reset();
    }

    void readsRowsAndToleratesNull()
    {
        // The ? is bound by SetParams before Open. With id >= 2 the result holds rows 2 and 3, and
        // the cursor starts on row 2.
        Dataset ds(QStringLiteral("cdsT"), QStringLiteral("select * from t where id >= ? order by id"), 1);
        ds.SetParams({2});
        ds.Open();
        QCOMPARE(ds.RecordCount(), 2);
        // Field names match regardless of case, so CODE finds code.
        QCOMPARE(ds.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("b2"));
        // Row 2 has no name and no rq. Every As reader turns a null into the empty value of its
        // type (empty text, 0, 0.0, false, an invalid date) instead of throwing.
        QVERIFY(ds.FieldByName(QStringLiteral("name")).IsNull());
        QCOMPARE(ds.FieldByName(QStringLiteral("name")).AsString(), QString());
        QCOMPARE(ds.FieldByName(QStringLiteral("name")).AsInteger(), 0);
        QCOMPARE(ds.FieldByName(QStringLiteral("name")).AsFloat(), 0.0);
        QCOMPARE(ds.FieldByName(QStringLiteral("name")).AsBoolean(), false);
        QVERIFY(!ds.FieldByName(QStringLiteral("rq")).AsDate().isValid());
        // istrue was not given for row 2, so its column default of 1 reads as true.
        QCOMPARE(ds.FieldByName(QStringLiteral("istrue")).AsBoolean(), true);
        // An unknown field name throws rather than yielding an empty field.
        QVERIFY_THROWS_EXCEPTION(platform::AppError, ds.FieldByName(QStringLiteral("nosuch")));

        // The new statement has no placeholder, so the earlier parameter plays no part.
        ds.SetSql(QStringLiteral("select * from t where id = 1"));
        ds.Open();
        // The REAL 12.5 reads back as the text "12.5", and the stored date text reads back as a
        // QDate.
        QCOMPARE(ds.FieldByName(QStringLiteral("amount")).AsString(), QStringLiteral("12.5"));
        QCOMPARE(ds.FieldByName(QStringLiteral("rq")).AsDate(), QDate(2010, 4, 5));

        // an empty result reads as empty values, not as an error
        ds.SetSql(QStringLiteral("select * from t where id = 99"));
        ds.Open();
        // With no rows the cursor is at both ends at once.
        QVERIFY(ds.IsEmpty() && ds.Eof() && ds.Bof());
        QCOMPARE(ds.FieldByName(QStringLiteral("code")).AsString(), QString());
    }

    void navigatesLikeAQuery()
    {
        Dataset ds(QStringLiteral("cdsT"), QStringLiteral("select * from t order by id"), 0);
        ds.Open();
        QStringList seen;
        // The loop ends when Next steps past the last row. Row still reports 2, the last index, so
        // Eof does not push the row number beyond the data.
        for (ds.First(); !ds.Eof(); ds.Next())
            seen << ds.FieldByName(QStringLiteral("code")).AsString();
        QCOMPARE(seen, (QStringList {QStringLiteral("A1"), QStringLiteral("b2"), QStringLiteral("C3")}));
        QCOMPARE(ds.Row(), 2);
        // From row 2, two Prior calls reach row 0 without setting Bof. Only a third Prior, tried
        // from the first row, sets it, and the row stays 0.
        ds.Prior();
        ds.Prior();
        QVERIFY(!ds.Bof());
        ds.Prior();
        QVERIFY(ds.Bof());
        QCOMPARE(ds.Row(), 0);
        // Last sets Eof on arriving at the final row, not only after stepping past it.
        ds.Last();
        QVERIFY(ds.Eof());
        // Locate finds "b2" when asked for "B2" and moves the cursor there; a value found nowhere
        // returns false.
        QVERIFY(ds.Locate(QStringLiteral("code"), QStringLiteral("B2")));
        QCOMPARE(ds.FieldByName(QStringLiteral("id")).AsInteger(), 2);
        QVERIFY(!ds.Locate(QStringLiteral("code"), QStringLiteral("zz")));
    }

    void appendLeavesUnsetColumnsToTheirDefaults()
    {
        Dataset ds(QStringLiteral("cdsT"), QStringLiteral("select * from t"), 1);
        ds.Open();
        // Counts state changes from here on: Append into Insert and Post back to Browse make
        // exactly two.
        QSignalSpy states(&ds, &Dataset::stateChanged);
        ds.Append();
        QCOMPARE(ds.state(), Dataset::State::Insert);
        // the new row shows the table's defaults before it is posted
        QCOMPARE(ds.FieldByName(QStringLiteral("istrue")).AsInteger(), 1);
        QCOMPARE(ds.FieldByName(QStringLiteral("amount")).AsFloat(), 0.0);
        QVERIFY(ds.FieldByName(QStringLiteral("id")).IsNull());
        ds.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("D4"));
        ds.Post();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(states.size(), 2);
        QCOMPARE(ds.RecordCount(), 4);
        // The posted row carries the id the database gave it, above the three existing ids.
        const int id = ds.FieldByName(QStringLiteral("id")).AsInteger();
        QVERIFY(id > 3);
        // Read straight from the table: flag and istrue, never set, hold their column defaults 0
        // and 1, and amount holds 0.0.
        QCOMPARE(
            testsql::scalar(QStringLiteral("select istrue || '/' || flag || '/' || amount from t where code = 'D4'"))
                .toString(),
            QStringLiteral("1/0/0.0"));

        // the new-record handler sets its own values, which are written
        ds.SetOnNewRecord([](Dataset &d) { d.FieldByName(QStringLiteral("flag")).SetValue(7); });
        // The handler runs on Append, before the caller sets code, so its flag of 7 is posted with
        // the row.
        ds.Append();
        ds.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("E5"));
        ds.Post();
        QCOMPARE(testsql::scalar(QStringLiteral("select flag from t where code = 'E5'")).toInt(), 7);

        // cancel of an appended row leaves neither a row nor a database record
        ds.Append();
        // Cancel drops the appended row from the dataset and never writes it, so both counts stay
        // at five.
        ds.Cancel();
        QCOMPARE(ds.RecordCount(), 5);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from t")).toInt(), 5);
    }

    void editPostCancelAndDelete()
    {
        Dataset ds(QStringLiteral("cdsT"), QStringLiteral("select * from t order by id"), 1);
        ds.Open();
        // Setting a field while browsing, without Edit or Append first, throws.
        QVERIFY_THROWS_EXCEPTION(
            platform::AppError, ds.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("x")));

        ds.Edit();
        ds.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("改过"));
        // Cancel restores the value read from the table, and nothing reaches the table.
        ds.Cancel();
        QCOMPARE(ds.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("一号"));
        QCOMPARE(testsql::scalar(QStringLiteral("select name from t where id = 1")).toString(), QStringLiteral("一号"));

        // a value holding quotes and SQL is stored as it stands
        const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
        ds.Edit();
        ds.FieldByName(QStringLiteral("name")).SetValue(hostile);
        ds.Next(); // moving on posts the edit
        QCOMPARE(ds.state(), Dataset::State::Browse);
        // The table holds the text unchanged and still exists for this query.
        QCOMPARE(testsql::scalar(QStringLiteral("select name from t where id = 1")).toString(), hostile);

        ds.First();
        // Deleting the first row removes it from the table and leaves the cursor on the row that
        // followed, id 2.
        ds.Delete();
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.FieldByName(QStringLiteral("id")).AsInteger(), 2);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from t where id = 1")).toInt(), 0);
    }

    void rowsWithoutKeyAreFoundByTheirValues()
    {
        // The result has no id column, so the posted change must find its row by the values it
        // read (code C3 and a null name), and exactly one row may change.
        Dataset ds(QStringLiteral("cdsT"), QStringLiteral("select code, name from t where code = 'C3'"), 1);
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("三"));
        ds.Post();
        QCOMPARE(testsql::scalar(QStringLiteral("select name from t where id = 3")).toString(), QStringLiteral("三"));
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from t where name = '三'")).toInt(), 1);
    }

    void datesAreNormalisedOnWrite_data()
    {
        // field is the column written, value is what the field is given, and stored is what the
        // table and the field must then hold; a null stored means the column must read as null.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        // Date text with a one-digit month and day is padded to the yyyy-MM-dd form.
        QTest::newRow("short text") << "rq" << QVariant(QStringLiteral("2010-4-5"))
                                    << QVariant(QStringLiteral("2010-04-05"));
        QTest::newRow("date") << "rq" << QVariant(QDate(2008, 2, 29)) << QVariant(QStringLiteral("2008-02-29"));
        // A date-time put into the DATE column keeps only its date.
        QTest::newRow("datetime into date")
            << "rq" << QVariant(QDateTime(QDate(2009, 1, 2), QTime(8, 5))) << QVariant(QStringLiteral("2009-01-02"));
        // The DATETIME column keeps the time, padded to two-digit parts.
        QTest::newRow("time kept") << "stamp" << QVariant(QStringLiteral("2010-4-5 8:05:09"))
                                   << QVariant(QStringLiteral("2010-04-05 08:05:09"));
        // Text made only of blanks becomes null.
        QTest::newRow("empty is null") << "rq" << QVariant(QStringLiteral(" ")) << QVariant();
        // 2010-2-30 is no real date, so it is stored as given, neither rejected nor altered.
        QTest::newRow("not a date kept") << "rq" << QVariant(QStringLiteral("2010-2-30"))
                                         << QVariant(QStringLiteral("2010-2-30"));
        // Normalising applies only to date columns, and name is TEXT.
        QTest::newRow("text column untouched")
            << "name" << QVariant(QStringLiteral("2010-4-5")) << QVariant(QStringLiteral("2010-4-5"));
    }
    void datesAreNormalisedOnWrite()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        Dataset ds(QStringLiteral("cdsT"), QStringLiteral("select * from t where id = 2"), 1);
        ds.Open();
        ds.Edit();
        ds.FieldByName(field).SetValue(value);
        ds.Post();
        const QVariant actual = testsql::scalar(QStringLiteral("select %1 from t where id = 2").arg(field));
        // Nullness is compared on its own, since a null and an empty text give the same string.
        QCOMPARE(actual.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(actual.toString(), stored.toString());
        // After Post the field must also show the normalised value, not the value it was given.
        QCOMPARE(ds.FieldByName(field).Value().toString(), stored.toString());
    }

    void anEmptyYesNoTakesItsDefault()
    {
        Dataset ds(QStringLiteral("cdsT"), QStringLiteral("select * from t where id = 2"), 1);
        ds.Open();
        ds.Edit();
        // Both columns are NOT NULL with defaults, so setting them to null and posting must give 0
        // and 1 rather than fail on the constraint.
        ds.FieldByName(QStringLiteral("flag")).SetValue(QVariant());
        ds.FieldByName(QStringLiteral("istrue")).SetValue(QVariant());
        ds.Post();
        QCOMPARE(ds.FieldByName(QStringLiteral("flag")).AsInteger(), 0);
        QCOMPARE(ds.FieldByName(QStringLiteral("istrue")).AsInteger(), 1);
        // The same holds for a new row.
        ds.Append();
        ds.FieldByName(QStringLiteral("flag")).SetValue(QVariant());
        ds.Post();
        QCOMPARE(ds.FieldByName(QStringLiteral("flag")).AsInteger(), 0);
    }

    void statementsRunThroughExecSqlOnly()
    {
        Dataset ds;
        ds.SetSql(QStringLiteral("update t set name = 'zz'"));
        // opening a statement without a result fails and never runs it
        QVERIFY_THROWS_EXCEPTION(platform::SqlError, ds.Open());
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from t where name = 'zz'")).toInt(), 0);

        ds.SetSql(QStringLiteral("update t set rq = ? where id = ?"));
        ds.SetParams({QDate(2011, 3, 1), 2});
        // ExecSql binds the SetParams values, here a QDate stored as 2011-03-01, and reports
        // success by its return value; RowsAffected then gives the one changed row.
        QVERIFY(ds.ExecSql());
        QCOMPARE(ds.RowsAffected(), 1);
        QCOMPARE(
            testsql::scalar(QStringLiteral("select rq from t where id = 2")).toString(), QStringLiteral("2011-03-01"));

        ds.SetSql(QStringLiteral("update nosuch set x = 1"));
        // A failing statement returns false with the reason in LastError instead of throwing,
        // unlike Open.
        QVERIFY(!ds.ExecSql());
        QVERIFY(!ds.LastError().isEmpty());
    }

    void transactionsRollBackUnlessCommitted()
    {
        {
            // Transaction rolls back at scope exit unless committed. The inner commit only closes
            // the inner scope, and the outer one ending without commit removes both rows 10 and
            // 11.
            platform::Transaction tx;
            QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t (id, code) VALUES (10, 'X')")));
            {
                platform::Transaction inner;
                QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t (id, code) VALUES (11, 'Y')")));
                inner.commit();
            }
            // no commit: everything goes
        }
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from t where id >= 10")).toInt(), 0);

        try {
            // Leaving the scope by an exception rolls back just as a plain exit does.
            platform::Transaction tx;
            QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t (id, code) VALUES (12, 'Z')")));
            throw platform::AppError(QStringLiteral("failure in the middle"));
        } catch (const platform::AppError &) { }
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from t where id = 12")).toInt(), 0);

        {
            platform::Transaction tx;
            {
                // An inner scope left without commit discards row 13 alone; the outer transaction
                // goes on, and its commit keeps row 14.
                platform::Transaction inner;
                QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t (id, code) VALUES (13, 'W')")));
                // inner rolled back, outer goes on
            }
            QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t (id, code) VALUES (14, 'V')")));
            tx.commit();
        }
        QCOMPARE(testsql::scalar(QStringLiteral("select group_concat(id) from t where id >= 10")).toString(),
            QStringLiteral("14"));
    }

    void missingDatabaseIsNeverCreated()
    {
        const QString path = m_env->dataFolder() + QStringLiteral("missing.db");
        // Opening a path with no file there throws and must not leave a file behind.
        QVERIFY_THROWS_EXCEPTION(platform::AppError, platform::data::openDatabase(path, QStringLiteral("other")));
        QVERIFY(!QFile::exists(path));
    }

    void modelFollowsTheDataset()
    {
        Dataset ds(QStringLiteral("cdsT"), QStringLiteral("select id, code, name from t order by id"), 1);
        // The model is attached before Open and must follow the dataset's changes, and the tester
        // checks each change it signals against Qt's model rules.
        platform::DatasetModel model(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Captions and editability are set by column name, and a column with no caption shows its
        // field name.
        model.setCaption(QStringLiteral("code"), QStringLiteral("编号"));
        model.setEditable(QStringLiteral("name"), true);
        ds.Open();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("编号"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("name"));
        // Row 3's null name shows as empty text.
        QCOMPARE(model.data(model.index(2, 2)).toString(), QString());

        // An appended row appears as an extra model row while in Insert and goes away on Cancel.
        ds.Append();
        QCOMPARE(model.rowCount(), 4);
        ds.Cancel();
        QCOMPARE(model.rowCount(), 3);

        // setData refuses code, which was not marked editable, and accepts name, writing it
        // straight through to the table.
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("no")));
        QVERIFY(model.setData(model.index(0, 2), QStringLiteral("新名")));
        QCOMPARE(testsql::scalar(QStringLiteral("select name from t where id = 1")).toString(), QStringLiteral("新名"));

        // SetRow moves the cursor to the second row so that Delete removes it, and Close then
        // empties the model.
        ds.SetRow(1);
        ds.Delete();
        QCOMPARE(model.rowCount(), 2);
        ds.Close();
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(DatasetTest)
#include "test_dataset.moc"
