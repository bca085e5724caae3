/*
 * Checks the data-bound editor controls against a small SQLite table. Each control should show the
 * current row of a Dataset, write only when the dataset's state allows it, and convert values in
 * both directions. For every test function, init builds a fresh environment and database, and
 * cleanup tears them down in reverse order. The three rows of table t cover a filled row, a row of
 * nulls and defaults, and a row whose kind and place match no list item. Results are checked on
 * screen and through column values read back with SQL. The helpers in the anonymous namespace
 * stand in for the user.
 */
#include "SqlTestHelpers.h"
#include "TestEnvironment.h"

#include "platform/base/Values.h"
#include "platform/bound/BoundCheckBox.h"
#include "platform/bound/BoundComboBox.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundLookupComboBox.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/BoundTextEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtTest>

using platform::Dataset;

namespace {

// The user picks an item of a combo box.
void choose(QComboBox &combo, int index)
{
    combo.setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt keeps for user picks, so it is
    // emitted by hand and the bound combo reacts as it would to a real choice.
    Q_EMIT combo.activated(index);
}

// Typed key by key; works for Chinese text too, which QTest::keyClicks cannot send.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Each character goes as its own press and release, with Qt::Key_unknown and the character
        // as the event text, so the widget takes the character from the event text rather than
        // from a key code.
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Sends the focus-out straight to the widget without moving real focus, so the control's leave
// handling runs even when no window is shown.
void leave(QWidget &widget)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&widget, &out);
}

} // namespace

class BoundTest : public QObject
{
    Q_OBJECT

private:
    // Both are rebuilt by init for every test function. cleanup must drop the dataset before it
    // closes the database.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<Dataset> m_ds;

    // Reads the column with SQL, bypassing the dataset, so only what a Post really wrote is seen.
    // The column name is spliced into the statement, while id is bound as a parameter.
    QVariant stored(const QString &column, int id)
    {
        return testsql::scalar(QStringLiteral("select %1 from t where id = ?").arg(column), {id});
    }
    // Reads the dataset's current-row buffer, which already holds typed values that have not been
    // posted.
    QString field(const QString &name) { return m_ds->FieldByName(name).AsString(); }

private Q_SLOTS:
    void init()
    {
        // The environment comes first because the database file is created inside its data folder.
        m_env = std::make_unique<TestEnvironment>();
        platform::data::createDatabase(m_env->dataFolder() + QStringLiteral("t.db"));
        // code compares case-insensitively. flag is NOT NULL with default 0, so rows 2 and 3,
        // which omit it, read as 0.
        QVERIFY(testsql::exec(QStringLiteral(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, code TEXT COLLATE NOCASE, name TEXT, amount REAL, rq DATE, "
            "flag INTEGER NOT NULL DEFAULT 0, yes TEXT, memo TEXT, kind INTEGER, place TEXT)")));
        QVERIFY(testsql::exec(QStringLiteral("CREATE TABLE kinds (id INTEGER PRIMARY KEY, code TEXT)")));
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO kinds VALUES (1, '住宅'), (2, '商铺')")));
        // Row 1 fills every column. memo has CRLF line ends, and kind and place match items used
        // by the combo tests.
        QVERIFY(testsql::exec(QStringLiteral(
            "INSERT INTO t VALUES (1, 'A1', '一号', 12.5, '2010-04-05', 1, 'True', 'line1\r\nline2', 2, '商铺')")));
        // Row 2 leaves name, amount, rq, memo, kind and place null, which the tests use to check
        // empty display.
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t (id, code, flag, yes) VALUES (2, 'B2', 0, 'False')")));
        // Row 3 has a kind that no kinds row holds until the lookup test inserts one, and a place
        // that is not in the fixed combo's list.
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t (id, code, kind, place) VALUES (3, 'C3', 9, '仓库')")));
        // Ordered by id, so the dataset opens on row 1, and Next and Last move to rows 2 and 3.
        m_ds = std::make_unique<Dataset>(QStringLiteral("cdsT"), QStringLiteral("select * from t order by id"), 0);
        m_ds->Open();
    }
    void cleanup()
    {
        // The dataset is released before the database it reads from is closed.
        m_ds.reset();
        platform::data::closeDatabase();
        m_env.reset();
    }

    // A grouping comma is accepted only before groups of exactly three digits, so "1,200" reads as
    // 1200 while "12,00", "1,2000" and "1,5" fail. Full-width digits and punctuation and the
    // Unicode minus fold to ASCII. Non-finite results, overflow such as 1e999, and hex are
    // refused.
    void numberTextReadsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        // Literals are decoded as UTF-8 so that the full-width characters and the minus sign
        // survive.
        const auto row = [](const char *name, const char *text, bool valid, double value) {
            QTest::newRow(name) << QString::fromUtf8(text) << valid << value;
        };
        row("decimal", "12.5", true, 12.5);
        row("blanks around", " 7 ", true, 7);
        row("signs", "-3", true, -3);
        row("plus", "+0.25", true, 0.25);
        row("exponent", "1e3", true, 1000);
        row("grouped", "1,200", true, 1200);
        row("grouped twice", "1,234,567.5", true, 1234567.5);
        row("grouped negative", "-12,000", true, -12000);
        row("full-width digits", "１２００", true, 1200);
        row("full-width grouped", "１，２００．５", true, 1200.5);
        row("full-width minus", "－３", true, -3);
        row("minus sign", "−5", true, -5);
        row("minus sign, grouped", "−1,200.5", true, -1200.5);
        row("mixed commas", "1，200,000", true, 1200000);
        row("empty", "", false, 0);
        row("blank", " ", false, 0);
        row("trailing letter", "12a", false, 0);
        row("infinity", "inf", false, 0);
        row("named infinity", "-Infinity", false, 0);
        row("nan", "nan", false, 0);
        row("overflow", "1e999", false, 0);
        row("decimal comma", "1,5", false, 0);
        row("short group", "12,00", false, 0);
        row("long group", "1,2000", false, 0);
        row("comma first", ",200", false, 0);
        row("comma last", "1,200,", false, 0);
        row("comma after point", "1.200,5", false, 0);
        row("hex", "0x10", false, 0);
    }
    void numberTextReadsAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        // An empty optional means the text was refused.
        const std::optional<double> n = platform::NumberFromText(text);
        QCOMPARE(n.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(*n, value);
        // what is stored is the plain ASCII number, which both engines read as one
        const std::optional<QString> stored = platform::NumberTextFromInput(text);
        QVERIFY(stored);
        // Only ASCII digits, point, exponent letters and signs may remain. For example, "１，２００．５"
        // must come back in plain ASCII.
        QVERIFY2(!stored->contains(QRegularExpression(QStringLiteral("[^0-9.eE+-]"))), qPrintable(*stored));
        QCOMPARE(testsql::exact(stored->toDouble()), testsql::exact(value));
    }

    void showsTheCurrentRowAndFollowsIt()
    {
        platform::BoundLineEdit code;
        platform::BoundNumberEdit amount;
        platform::BoundDateEdit rq;
        platform::BoundTextEdit memo;
        platform::BoundCheckBox flag;
        // The field name is given in upper case yet finds column code, so the lookup by name here
        // ignores case.
        code.bind(m_ds.get(), QStringLiteral("CODE"));
        amount.bind(m_ds.get(), QStringLiteral("amount"));
        rq.bind(m_ds.get(), QStringLiteral("rq"));
        memo.bind(m_ds.get(), QStringLiteral("memo"));
        flag.bind(m_ds.get(), QStringLiteral("flag"));
        QCOMPARE(code.text(), QStringLiteral("A1"));
        // The REAL 12.5 is shown as "12.5", and the date as ISO text.
        QCOMPARE(amount.text(), QStringLiteral("12.5"));
        QCOMPARE(rq.shownDate(), QDate(2010, 4, 5));
        QCOMPARE(rq.text(), QStringLiteral("2010-04-05"));
        // The control shows the stored CRLF line ends as plain LF.
        QCOMPARE(memo.toPlainText(), QStringLiteral("line1\nline2"));
        QVERIFY(flag.isChecked());

        // Row 2 holds nulls, which show as empty text, an empty date and an unchecked box.
        m_ds->Next();
        QCOMPARE(code.text(), QStringLiteral("B2"));
        QCOMPARE(amount.text(), QString());
        QVERIFY(rq.isEmpty());
        QCOMPARE(memo.toPlainText(), QString());
        QVERIFY(!flag.isChecked());

        // reopened with another statement: back on its first row
        m_ds->SetSql(QStringLiteral("select * from t where id >= ? order by id desc"));
        m_ds->SetParams({2});
        m_ds->Open();
        // With id >= 2 in descending order, the first row is id 3.
        QCOMPARE(code.text(), QStringLiteral("C3"));
        // Requery reruns the same statement and lands on the first row again.
        m_ds->Requery();
        QCOMPARE(code.text(), QStringLiteral("C3"));

        // closed or empty: empty controls that write nothing
        m_ds->Close();
        QCOMPARE(code.text(), QString());
        QVERIFY(!code.canWrite());
        // No row has id 99, so the dataset opens empty.
        m_ds->SetSql(QStringLiteral("select * from t where id = 99"));
        m_ds->Open();
        QCOMPARE(code.text(), QString());
        QVERIFY(rq.isEmpty());
        // Even auto-edit cannot make an empty dataset writable.
        code.setAutoEdit(true);
        QVERIFY(!code.canWrite());

        // a dataset that goes away leaves an empty control behind
        m_ds->SetSql(QStringLiteral("select * from t order by id"));
        m_ds->Open();
        QCOMPARE(code.text(), QStringLiteral("A1"));
        // The dataset is destroyed while the controls are still bound to it. The control is
        // expected to notice, empty itself and stop writing. The later reset in cleanup is then a
        // no-op on null.
        m_ds.reset();
        QCOMPARE(code.text(), QString());
        QVERIFY(!code.canWrite());
    }

    void typingWritesOnlyWhereTheStateAllows()
    {
        platform::BoundLineEdit name;
        platform::BoundTextEdit memo;
        platform::BoundCheckBox flag;
        name.bind(m_ds.get(), QStringLiteral("name"));
        memo.bind(m_ds.get(), QStringLiteral("memo"));
        flag.bind(m_ds.get(), QStringLiteral("flag"));

        // auto-edit off: in Browse the controls only show the value
        QVERIFY(name.QLineEdit::isReadOnly());
        type(&name, QStringLiteral("x"));
        // In Browse without auto-edit, a click leaves the box ticked.
        flag.click();
        QCOMPARE(m_ds->state(), Dataset::State::Browse);
        QCOMPARE(field(QStringLiteral("name")), QStringLiteral("一号"));
        QCOMPARE(name.text(), QStringLiteral("一号"));
        QVERIFY(flag.isChecked());

        // in Edit every keystroke is written
        m_ds->Edit();
        QVERIFY(!name.QLineEdit::isReadOnly());
        // The cursor sits after the shown text, so the character is appended and the field
        // receives the whole new text at once.
        type(&name, QStringLiteral("楼"));
        QCOMPARE(field(QStringLiteral("name")), QStringLiteral("一号楼"));
        // In the text edit the cursor is at the start, so the character lands before line1.
        type(&memo, QStringLiteral("!"));
        QCOMPARE(field(QStringLiteral("memo")), QStringLiteral("!line1\r\nline2")); // its own line ends kept
        m_ds->Post();
        QCOMPARE(stored(QStringLiteral("name"), 1).toString(), QStringLiteral("一号楼"));

        // auto-edit on: typing in Browse puts the row into Edit first
        name.setAutoEdit(true);
        // Only the name control has auto-edit here.
        type(&name, QStringLiteral("2"));
        QCOMPARE(m_ds->state(), Dataset::State::Edit);
        QCOMPARE(field(QStringLiteral("name")), QStringLiteral("一号楼2"));
        // Cancel drops the unposted text, and the control shows the stored row again.
        m_ds->Cancel();
        QCOMPARE(name.text(), QStringLiteral("一号楼"));

        // a new row shows its defaults and what the new-record handler set, and takes what is typed
        platform::BoundNumberEdit amount;
        amount.bind(m_ds.get(), QStringLiteral("amount"));
        // The handler runs during Append, so the new row's amount already reads "0" when the
        // controls refresh.
        m_ds->SetOnNewRecord([](Dataset &d) { d.FieldByName(QStringLiteral("amount")).SetValue(QStringLiteral("0")); });
        m_ds->Append();
        QCOMPARE(name.text(), QString());
        QCOMPARE(amount.text(), QStringLiteral("0"));
        QVERIFY(!flag.isChecked());
        type(&name, QStringLiteral("新"));
        m_ds->Post();
        // The new row is found by its typed name, proving that the amount set by the handler
        // reached the table.
        QCOMPARE(testsql::scalar(QStringLiteral("select amount from t where name = '新'")).toDouble(), 0.0);
        // Back to row 1 for the read-only check.
        m_ds->First();

        // read-only: never writes, whatever the state
        name.setReadOnly(true);
        m_ds->Edit();
        QVERIFY(name.QLineEdit::isReadOnly());
        type(&name, QStringLiteral("3"));
        QCOMPARE(field(QStringLiteral("name")), QStringLiteral("一号楼"));
        m_ds->Cancel();
    }

    void valuesSetInCodeAreShown()
    {
        platform::BoundLineEdit name;
        platform::BoundLineEdit sameName;
        platform::BoundNumberEdit amount;
        platform::BoundNumberEdit price;
        name.bind(m_ds.get(), QStringLiteral("name"));
        // Both name controls share one field, so typing in one must refresh the other.
        sameName.bind(m_ds.get(), QStringLiteral("name"));
        amount.bind(m_ds.get(), QStringLiteral("amount"));
        price.bind(m_ds.get(), QStringLiteral("code"));

        m_ds->Edit();
        // 12.5 * 40 = 500.0, which is shown as "500" with no trailing ".0".
        m_ds->FieldByName(QStringLiteral("amount")).SetValue(12.5 * 40);
        QCOMPARE(amount.text(), QStringLiteral("500"));
        type(&name, QStringLiteral("甲"));
        QCOMPARE(sameName.text(), QStringLiteral("一号甲"));

        // typed text that is no number stays while other fields of the row change
        price.selectAll();
        // "12a" is not a number, so the code field keeps its value. The control must still keep
        // the typed text when a change to another field refreshes all bound controls.
        type(&price, QStringLiteral("12a"));
        m_ds->FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("乙"));
        QCOMPARE(name.text(), QStringLiteral("乙"));
        QCOMPARE(price.text(), QStringLiteral("12a"));

        // written from code through the control
        QVERIFY(amount.setFieldValue(QStringLiteral("25")));
        QCOMPARE(field(QStringLiteral("amount")), QStringLiteral("25"));
        QCOMPARE(amount.text(), QStringLiteral("25"));
        m_ds->Post();
        QCOMPARE(stored(QStringLiteral("amount"), 1).toDouble(), 25.0);
        // After Post the shown text stays "25" and is not reformatted.
        QCOMPARE(amount.text(), QStringLiteral("25"));
        QVERIFY(!amount.setFieldValue(QStringLiteral("26"))); // Browse without auto-edit
        QCOMPARE(amount.text(), QStringLiteral("25"));
    }

    void checkBoxTakesEitherForm()
    {
        // 1/0 (the default) in an INTEGER column
        platform::BoundCheckBox flag;
        flag.bind(m_ds.get(), QStringLiteral("flag"));
        flag.setAutoEdit(true);
        QVERIFY(flag.isChecked());
        flag.click();
        // Unticking writes the integer 0, the default unticked value.
        QCOMPARE(m_ds->FieldByName(QStringLiteral("flag")).Value(), QVariant(0));
        m_ds->Post();
        QCOMPARE(stored(QStringLiteral("flag"), 1).toInt(), 0);

        // "True"/"False" in a text column
        platform::BoundCheckBox yes;
        // Sets the texts written for ticked and unticked, so this box writes text instead of 1 and
        // 0.
        yes.setValues(QStringLiteral("True"), QStringLiteral("False"));
        yes.bind(m_ds.get(), QStringLiteral("yes"));
        yes.setAutoEdit(true);
        QVERIFY(yes.isChecked());
        yes.click();
        m_ds->Post();
        QCOMPARE(stored(QStringLiteral("yes"), 1).toString(), QStringLiteral("False"));
        // With auto-edit on, the second click in Browse starts a new edit, which is posted as
        // True.
        yes.click();
        m_ds->Post();
        QCOMPARE(stored(QStringLiteral("yes"), 1).toString(), QStringLiteral("True"));

        // reading tolerates both forms whatever is written
        const QList<QPair<QVariant, bool>> cases {{QStringLiteral("True"), true}, {QStringLiteral("true"), true},
            {QStringLiteral("False"), false}, {1, true}, {QStringLiteral("1"), true}, {0, false},
            {QStringLiteral("0"), false}, {-1, true}, {QVariant(), false}, {QString(), false}};
        // Both boxes read the same way: True, true, "1" and any nonzero number such as -1 read as
        // ticked, while null, empty text, 0, "0" and False read as unticked.
        for (const auto &[value, ticked] : cases) {
            QCOMPARE(flag.readsTicked(value), ticked);
            QCOMPARE(yes.readsTicked(value), ticked);
        }
    }

    void comboBoxesFixedAndFree()
    {
        platform::BoundComboBox fixed;
        fixed.setItems({QStringLiteral("住宅"), QStringLiteral("商铺")});
        fixed.bind(m_ds.get(), QStringLiteral("place"));
        // Row 1's place equals the second item.
        QCOMPARE(fixed.currentText(), QStringLiteral("商铺"));
        m_ds->Last();
        // Row 3's place is in no item.
        QCOMPARE(fixed.currentIndex(), -1); // not in the list: shown as it is, not lost
        QCOMPARE(fixed.text(), QStringLiteral("仓库"));
        m_ds->First();
        // In Browse the key that would move to the other item changes nothing.
        QTest::keyClick(&fixed, Qt::Key_Up); // Browse: no change
        QCOMPARE(fixed.currentText(), QStringLiteral("商铺"));
        m_ds->Edit();
        // Index 0 writes the first item's text into the field.
        choose(fixed, 0);
        QCOMPARE(field(QStringLiteral("place")), QStringLiteral("住宅"));
        m_ds->Post();

        platform::BoundComboBox free;
        free.setFreeText(true);
        free.setItems({QStringLiteral("住宅"), QStringLiteral("商铺")});
        free.bind(m_ds.get(), QStringLiteral("place"));
        QCOMPARE(free.currentText(), QStringLiteral("住宅"));
        // The free combo's edit line is read-only while the dataset is in Browse.
        QVERIFY(free.lineEdit()->isReadOnly());
        m_ds->Edit();
        free.lineEdit()->selectAll();
        // selectAll makes the typing replace the whole text. The new value is in neither list, yet
        // the fixed combo, bound to the same field, shows it too.
        type(free.lineEdit(), QStringLiteral("厂房"));
        QCOMPARE(field(QStringLiteral("place")), QStringLiteral("厂房"));
        QCOMPARE(fixed.text(), QStringLiteral("厂房"));
        m_ds->Post();
        QCOMPARE(stored(QStringLiteral("place"), 1).toString(), QStringLiteral("厂房"));
    }

    void lookupComboShowsTheCodeAndWritesTheKey()
    {
        Dataset kinds(QStringLiteral("cdsKinds"), QStringLiteral("select * from kinds order by id"), 0);
        kinds.Open();
        platform::BoundLookupComboBox kind;
        // id is the key written into the bound field, and code is the text shown. The list gets
        // one entry per kinds row.
        kind.setLookup(&kinds, QStringLiteral("id"), QStringLiteral("code"));
        kind.bind(m_ds.get(), QStringLiteral("kind"));
        QCOMPARE(kind.count(), 2);
        // Row 1's kind, 2, maps to the code of kinds row 2.
        QCOMPARE(kind.displayText(), QStringLiteral("商铺"));

        m_ds->Edit();
        choose(kind, 0);
        // The key is written as an integer, not as the shown text.
        QCOMPARE(m_ds->FieldByName(QStringLiteral("kind")).AsInteger(), 1);
        QCOMPARE(kind.displayText(), QStringLiteral("住宅"));
        m_ds->Post();
        QCOMPARE(stored(QStringLiteral("kind"), 1).toInt(), 1);

        // a key stored as text finds its row; a key no row has and no key show empty
        m_ds->Edit();
        // The text "2" still matches the integer key 2.
        m_ds->FieldByName(QStringLiteral("kind")).SetValue(QStringLiteral("2"));
        QCOMPARE(kind.displayText(), QStringLiteral("商铺"));
        m_ds->Cancel();
        // Row 3's kind, 9, has no kinds row yet, so nothing is shown.
        m_ds->Last();
        QCOMPARE(kind.displayText(), QString());
        // Row 2's kind is null.
        m_ds->Prior();
        QCOMPARE(kind.displayText(), QString());

        // the list follows the lookup dataset
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO kinds VALUES (9, '仓库')")));
        // After the new kinds row and Requery, the list grows to three and kind 9 is found.
        kinds.Requery();
        m_ds->Last();
        QCOMPARE(kind.count(), 3);
        QCOMPARE(kind.displayText(), QStringLiteral("仓库"));
    }

    void emptyDateStaysEmpty()
    {
        platform::BoundDateEdit rq;
        rq.bind(m_ds.get(), QStringLiteral("rq"));
        // Row 2's rq is null.
        m_ds->Next();
        QVERIFY(rq.isEmpty());
        m_ds->Edit();
        // Posting another field must not write a date into the null date column.
        m_ds->FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("改"));
        m_ds->Post();
        QVERIFY(rq.isEmpty());
        QVERIFY(stored(QStringLiteral("rq"), 2).isNull());

        // a picked date is written as ISO text; emptied again it is null
        rq.setAutoEdit(true);
        // The size fixes the drop-down arrow at the right edge, 6 pixels in, where the click is
        // aimed.
        rq.resize(160, 30);
        QTest::mouseClick(&rq, Qt::LeftButton, {}, QPoint(rq.width() - 6, rq.height() / 2)); // the arrow
        QVERIFY(rq.calendarWidget()->isVisible());
        QCOMPARE(rq.calendarWidget()->yearShown(), 2026); // this month, not the lowest date
        QCOMPARE(rq.calendarWidget()->monthShown(), 3);
        // Closing the popup without picking leaves the control empty.
        rq.calendarWidget()->window()->hide();
        QVERIFY(rq.isEmpty());
        // With auto-edit on, setting a date puts the row into Edit and writes ISO text.
        rq.setDate(QDate(2011, 2, 3));
        QCOMPARE(m_ds->state(), Dataset::State::Edit);
        QCOMPARE(field(QStringLiteral("rq")), QStringLiteral("2011-02-03"));
        m_ds->Post();
        QCOMPARE(stored(QStringLiteral("rq"), 2).toString(), QStringLiteral("2011-02-03"));
        rq.selectAll();
        // Selecting all and deleting empties the control, and the field becomes null.
        QTest::keyClick(&rq, Qt::Key_Delete);
        QVERIFY(rq.isEmpty());
        m_ds->Post();
        QVERIFY(stored(QStringLiteral("rq"), 2).isNull());

        // typed into an empty control: the digits go over today's date
        QTest::keyClicks(&rq, QStringLiteral("20090701"));
        QCOMPARE(rq.shownDate(), QDate(2009, 7, 1));
        QCOMPARE(field(QStringLiteral("rq")), QStringLiteral("2009-07-01"));
        // Cancel reverts the unposted date to null.
        m_ds->Cancel();
        QVERIFY(rq.isEmpty());
        QTest::keyClick(&rq, Qt::Key_Up);
        QCOMPARE(rq.shownDate(), QDate(2026, 3, 15));
        m_ds->Cancel();
    }

    // Each row is text the number control must refuse: letters, non-finite values and an
    // out-of-range exponent.
    void numberRefusesWhatIsNoNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << QStringLiteral("12a");
        QTest::newRow("inf") << QStringLiteral("inf");
        QTest::newRow("nan") << QStringLiteral("nan");
        QTest::newRow("out of range") << QStringLiteral("1e999");
    }
    void numberRefusesWhatIsNoNumber()
    {
        QFETCH(QString, typed);
        platform::BoundNumberEdit amount;
        amount.bind(m_ds.get(), QStringLiteral("amount"));
        amount.setAutoEdit(true);
        // selectAll makes the typing replace the 12.5 that is shown.
        amount.selectAll();
        type(&amount, typed);
        QCOMPARE(m_ds->state(), Dataset::State::Edit); // typing began the edit
        QVERIFY(!amount.isValidNumber());
        QVERIFY(m_env->messages().entries().isEmpty()); // nothing said while typing
        // Only leaving the control runs the check, which shows one message box with its title.
        leave(amount);
        QCOMPARE(
            m_env->messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("输入不正确,请输入数值型!")});
        QCOMPARE(m_env->messages().entries().constFirst().title, QStringLiteral("提示信息"));
        QCOMPARE(amount.text(), typed);
        // the field holds its value from before the typing, never a part of the text ("12" of "12a")
        QCOMPARE(m_ds->FieldByName(QStringLiteral("amount")).AsFloat(), 12.5);
        // checkNumber repeats the check and shows the box again, so two entries are logged.
        QVERIFY(!amount.checkNumber());
        QCOMPARE(m_env->messages().entries().size(), 2);

        // emptied it is null, and valid
        amount.clear();
        // A blank reads as empty, so the field becomes null and counts as valid.
        type(&amount, QStringLiteral(" "));
        QVERIFY(amount.isValidNumber());
        QVERIFY(m_ds->FieldByName(QStringLiteral("amount")).IsNull());
        m_ds->Post();
        QVERIFY(stored(QStringLiteral("amount"), 1).isNull());
    }

    void pendingInputPostsWhenTheRowChanges()
    {
        platform::BoundLineEdit name;
        platform::BoundNumberEdit amount;
        name.bind(m_ds.get(), QStringLiteral("name"));
        amount.bind(m_ds.get(), QStringLiteral("amount"));
        // The free function sets auto-edit in the same way as the member used for amount.
        platform::SetAutoEdit(&name, true);
        amount.setAutoEdit(true);
        type(&name, QStringLiteral("审"));
        amount.selectAll();
        type(&amount, QStringLiteral("7.25"));
        // Moving to another row posts the pending edits first, so the dataset is back in Browse
        // and both values are stored.
        m_ds->Next();
        QCOMPARE(m_ds->state(), Dataset::State::Browse);
        QCOMPARE(stored(QStringLiteral("name"), 1).toString(), QStringLiteral("一号审"));
        QCOMPARE(stored(QStringLiteral("amount"), 1).toDouble(), 7.25);
        // Row 2's name is null.
        QCOMPARE(name.text(), QString());
        m_ds->First();
        // Back on row 1, the posted 7.25 is shown as typed.
        QCOMPARE(amount.text(), QStringLiteral("7.25"));
    }

    void enterMovesToTheNextControl()
    {
        QDialog window;
        // The layout parents the widgets to the dialog, which deletes them with it.
        auto *layout = new QVBoxLayout(&window);
        auto *name = new platform::BoundLineEdit;
        auto *amount = new platform::BoundNumberEdit;
        auto *memo = new platform::BoundTextEdit;
        auto *ok = new QPushButton(QStringLiteral("保存"));
        for (QWidget *w : std::initializer_list<QWidget *> {name, amount, memo, ok})
            layout->addWidget(w);
        name->bind(m_ds.get(), QStringLiteral("name"));
        amount->bind(m_ds.get(), QStringLiteral("amount"));
        memo->bind(m_ds.get(), QStringLiteral("memo"));
        // Installed on the dialog, so Enter in its controls moves the focus on.
        platform::EnterMovesFocus::install(&window);
        // Edit is needed so that the typing below writes into the fields.
        m_ds->Edit();
        window.show();
        // Focus checks hold only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), amount);
        // a bad number is refused on the way out, and the focus still moves on
        amount->selectAll();
        type(amount, QStringLiteral("x"));
        // Keypad Enter acts like Return.
        QTest::keyClick(amount, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), memo);
        QCOMPARE(
            m_env->messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("输入不正确,请输入数值型!")});
        // a multi-line text keeps its Enter
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), memo);
        // The new line is written as CRLF, matching the line ends the memo already holds.
        QCOMPARE(field(QStringLiteral("memo")), QStringLiteral("line1\r\nline2\r\n"));
    }
};

// QTEST_MAIN creates the application and runs every test slot. The moc include is needed because
// the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(BoundTest)
#include "test_bound.moc"
