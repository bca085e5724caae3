/*
 * Tests DataGrid against a scratch database built fresh for each test. `init` creates a room table
 * `fw` and a type table `hx`, wraps them in two Datasets, and `cleanup` tears everything down
 * again. Most tests attach the room dataset to a DataGrid with the columns from `roomColumns`,
 * then read cells, headers and footers through the grid's model, the helpers below and
 * `footerText`. Changes made through the dataset must show in the grid, and edits made through the
 * model's `setData` must reach the dataset and the table. The gridformat number and Excel pattern
 * functions are checked on their own, without a grid.
 */
#include "SqlTestHelpers.h"
#include "TestEnvironment.h"

#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridFormat.h"
#include "platform/grid/GridModel.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using platform::DataGrid;
using platform::Dataset;
using platform::GridColumn;
using platform::GridRowStyle;

namespace {

// Builds a column with only field, caption, kind and format set; every other member keeps
// GridColumn's defaults, so callers set summaries, lookups, visibility or editability afterwards.
GridColumn column(const QString &field, const QString &caption, GridColumn::Kind kind = GridColumn::Kind::Text,
    const QString &format = {})
{
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.kind = kind;
    c.format = format;
    return c;
}

QColor background(const DataGrid &grid, int row, int col)
{
    // Asks the model for the background role of a visible cell and turns it into a colour; when no
    // style applies the variant is invalid, so tests that expect no style check isValid instead of
    // calling this.
    return grid.model()->data(grid.model()->index(row, col), Qt::BackgroundRole).value<QBrush>().color();
}

QColor foreground(const DataGrid &grid, int row, int col)
{
    return grid.model()->data(grid.model()->index(row, col), Qt::ForegroundRole).value<QBrush>().color();
}

QString text(const DataGrid &grid, int row, int col)
{
    // Reads the display role, so this is the formatted text shown in the cell, not the stored
    // value.
    return grid.model()->data(grid.model()->index(row, col)).toString();
}

} // namespace

class GridTest : public QObject
{
    Q_OBJECT

private:
    // Created again in every `init` and released last in `cleanup`, because the database file
    // lives in its data folder.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<Dataset> m_rooms;
    std::unique_ptr<Dataset> m_types;

    // Rooms with a room type looked up in another table; the third room has no rent and an unknown type.
    QList<GridColumn> roomColumns() const
    {
        // The field `hx` holds a type id; the lookup shows `hx.name` for the matching `hx.id`, and
        // type 9 of the third room has no match.
        GridColumn type = column(QStringLiteral("hx"), QStringLiteral("房型"));
        type.lookupDataset = m_types.get();
        type.lookupKey = QStringLiteral("id");
        type.lookupResult = QStringLiteral("name");
        GridColumn no = column(QStringLiteral("roomno"), QStringLiteral("房号"));
        no.summary = GridColumn::Summary::Count;
        no.summaryText = QStringLiteral("共%1间");
        GridColumn rent = column(
            QStringLiteral("rent"), QStringLiteral("租金"), GridColumn::Kind::Money, QStringLiteral("#,##0.00"));
        rent.summary = GridColumn::Summary::Sum;
        rent.editable = true;
        GridColumn hidden = column(QStringLiteral("id"), QStringLiteral("编号"));
        hidden.visible = false;
        GridColumn used = column(QStringLiteral("istrue"), QStringLiteral("在用"), GridColumn::Kind::Check);
        used.editable = true;
        // The hidden id comes first, so the visible model columns are: 0 room number, 1 type, 2
        // rent, 3 date, 4 in-use check, 5 area. The tests below index by these positions.
        return {hidden, no, type, rent,
            column(QStringLiteral("rq"), QStringLiteral("日期"), GridColumn::Kind::Date, QStringLiteral("yyyy-MM-dd")),
            used,
            column(QStringLiteral("area"), QStringLiteral("面积"), GridColumn::Kind::Number, QStringLiteral("0"))};
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        // The type table is created and filled before the room table, and `m_types` is opened
        // before `m_rooms`, so the lookup column has data as soon as a grid shows rooms.
        platform::data::createDatabase(m_env->dataFolder() + QStringLiteral("grid.db"));
        QVERIFY(testsql::exec(QStringLiteral("CREATE TABLE hx (id INTEGER PRIMARY KEY, name TEXT)")));
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO hx VALUES (1, '单间'), (2, '套房')")));
        // The CHECK on rent is what makes the database refuse the negative values written later.
        // The NOT NULL DEFAULT 0 gives appended rows, which never set istrue, an unchecked value.
        QVERIFY(testsql::exec(QStringLiteral("CREATE TABLE fw (id INTEGER PRIMARY KEY, roomno TEXT, hx INTEGER, "
                                             "rent REAL CHECK (rent IS NULL OR rent >= 0), rq DATE, "
                                             "istrue INTEGER NOT NULL DEFAULT 0, area REAL)")));
        // Row 3 is the edge case for most tests: unknown type 9, NULL rent, a date with a time
        // part, and NULL area.
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO fw VALUES (1, '101', 1, 1234.5, '2010-04-05', 1, 20.5), "
                           "(2, '102', 2, 800, NULL, 0, 35), (3, '103', 9, NULL, '2011-12-31 08:30:00', 1, NULL)")));
        m_types = std::make_unique<Dataset>(QStringLiteral("cdsHx"), QStringLiteral("select * from hx"), 0);
        m_types->Open();
        m_rooms = std::make_unique<Dataset>(QStringLiteral("cdsFw"), QStringLiteral("select * from fw order by id"), 1);
        m_rooms->Open();
    }
    void cleanup()
    {
        // Both datasets are released before the database is closed, and the environment goes after
        // that.
        m_rooms.reset();
        m_types.reset();
        platform::data::closeDatabase();
        m_env.reset();
    }

    void numberFormats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped") << 1234567.891 << "#,##0.00"
                                 << "1,234,567.89";
        QTest::newRow("small grouped") << 12.5 << "#,##0.00"
                                       << "12.50";
        // 2.675 is stored in binary slightly below 2.675; the expected "2.68" means rounding works
        // on the decimal digits as written, not on the binary value.
        QTest::newRow("half up on the written digits") << 2.675 << "0.00"
                                                       << "2.68";
        // Rounding 999.995 to two places carries all the way into the integer part, giving
        // 1000.00.
        QTest::newRow("carry into integer") << 999.995 << "0.00"
                                            << "1000.00";
        QTest::newRow("whole") << 0.5 << "0"
                               << "1";
        // Halves round away from zero on both signs: 0.5 gives 1 and -2.5 gives -3.
        QTest::newRow("negative whole") << -2.5 << "0"
                                        << "-3";
        // -0.004 rounds to zero and must lose its sign rather than print as "-0.00".
        QTest::newRow("no negative zero") << -0.004 << "0.00"
                                          << "0.00";
        QTest::newRow("optional decimals") << 3.1 << "0.##"
                                           << "3.1";
        QTest::newRow("literal suffix") << 5.0 << "0.00元"
                                        << "5.00元";
        // An empty format writes the value as stored, with no padding or grouping.
        QTest::newRow("as stored") << 12.5 << ""
                                   << "12.5";
        // 1e20 must come out as every digit, grouped, with no exponent notation.
        QTest::newRow("large") << 1e20 << "#,##0"
                               << "100,000,000,000,000,000,000";
        QTest::newRow("tiny") << 0.0001 << "0.00"
                              << "0.00";
    }
    void numberFormats()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(platform::gridformat::formatNumber(value, format), expected);
    }

    void excelFormats()
    {
        namespace fmt = platform::gridformat;
        QCOMPARE(fmt::excelNumberFormat(QStringLiteral("#,##0.00")), QStringLiteral("#,##0.00"));
        // A literal suffix such as the currency character is wrapped in double quotes so Excel
        // reads it as text.
        QCOMPARE(fmt::excelNumberFormat(QStringLiteral("0.00元")), QStringLiteral("0.00\"元\""));
        // Qt's "MM" for the month becomes Excel's lower-case "mm".
        QCOMPARE(fmt::excelDateFormat(QStringLiteral("yyyy-MM-dd"), false), QStringLiteral("yyyy-mm-dd"));
        QCOMPARE(
            fmt::excelDateFormat(QStringLiteral("yyyy年M月d日"), false), QStringLiteral("yyyy\"年\"m\"月\"d\"日\""));
        // With an empty pattern and the flag set, the result is the full date-and-time pattern.
        QCOMPARE(fmt::excelDateFormat(QString(), true), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    }

    void modelStaysConsistent()
    {
        DataGrid grid;
        // The tester is attached before the dataset is set, so it checks every model signal raised
        // by each step below: setting data, requery, append, delete, close and reopen.
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setDataset(m_rooms.get());
        grid.setColumns(roomColumns());
        m_rooms->Requery();
        m_rooms->Append();
        m_rooms->FieldByName(QStringLiteral("roomno")).SetValue(QStringLiteral("104"));
        m_rooms->Post();
        // Three rooms plus the appended 104; the Delete after this removes the current row again.
        QCOMPARE(grid.model()->rowCount(), 4);
        m_rooms->Delete();
        m_rooms->Close();
        // A closed dataset shows no rows, but the grid keeps its column setup.
        QCOMPARE(grid.model()->rowCount(), 0);
        m_rooms->Open();
        grid.setColumns({});
        // An empty column list falls back to one column per field of `select * from fw`, including
        // id.
        QCOMPARE(grid.model()->columnCount(), 7); // every field
    }

    void showsCaptionsFormatsAndLookups()
    {
        DataGrid grid;
        grid.setDataset(m_rooms.get());
        grid.setColumns(roomColumns());
        auto *model = grid.model();
        // Seven columns are defined; only the hidden id drops out.
        QCOMPARE(model->columnCount(), 6); // the hidden id is not shown
        QStringList captions;
        for (int c = 0; c < model->columnCount(); ++c)
            captions << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions, (QStringList {"房号", "房型", "租金", "日期", "在用", "面积"}));

        QCOMPARE(text(grid, 0, 2), QStringLiteral("1,234.50"));
        QCOMPARE(text(grid, 1, 2), QStringLiteral("800.00"));
        QCOMPARE(text(grid, 2, 2), QString()); // null stays empty
        QCOMPARE(text(grid, 0, 3), QStringLiteral("2010-04-05"));
        // The stored date-time '2011-12-31 08:30:00' is shown through "yyyy-MM-dd", so the time
        // part disappears.
        QCOMPARE(text(grid, 2, 3), QStringLiteral("2011-12-31"));
        QCOMPARE(text(grid, 0, 5), QStringLiteral("21")); // 20.5 rounds half up
        QCOMPARE(text(grid, 0, 1), QStringLiteral("单间"));
        QCOMPARE(text(grid, 1, 1), QStringLiteral("套房"));
        QCOMPARE(text(grid, 2, 1), QString()); // no such type
        QCOMPARE(model->data(model->index(0, 4), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model->data(model->index(1, 4), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Money cells are right-aligned; only that flag is tested, not the whole alignment value.
        QVERIFY(model->data(model->index(0, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);

        grid.setCaption(QStringLiteral("rent"), QStringLiteral("月租"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("月租"));
        // The lookup by field name ignores case, and a caption change shows both in the header and
        // on the column found.
        QCOMPARE(grid.column(QStringLiteral("RENT"))->caption, QStringLiteral("月租"));
        // `column` returns null for a hidden column, even though it was defined.
        QVERIFY(!grid.column(QStringLiteral("id"))); // hidden

        // the lookup follows its dataset once that is read again
        QVERIFY(testsql::exec(QStringLiteral("UPDATE hx SET name = '大套房' WHERE id = 2")));
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO hx VALUES (9, '车位')")));
        // Changing the type table in the database alone does not change the grid; the lookup text
        // stays as read until its dataset is read again.
        QCOMPARE(text(grid, 1, 1), QStringLiteral("套房"));
        m_types->Requery();
        QCOMPARE(text(grid, 1, 1), QStringLiteral("大套房"));
        // Type 9 had no match before, so the same lookup now finds the newly inserted row.
        QCOMPARE(text(grid, 2, 1), QStringLiteral("车位"));

        // without columns every field shows under its name, or a caption set for it
        DataGrid plain;
        // The caption is set before any dataset is attached and still applies once the fields are
        // known.
        plain.setCaption(QStringLiteral("roomno"), QStringLiteral("房号"));
        plain.setDataset(m_rooms.get());
        QCOMPARE(plain.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("id"));
        QCOMPARE(plain.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("房号"));
        // Field order follows the table, so column 3 is rent; with no column formats the raw value
        // 1234.5 is shown as stored.
        QCOMPARE(text(plain, 0, 3), QStringLiteral("1234.5"));
    }

    void footerSummaries()
    {
        DataGrid grid;
        grid.setDataset(m_rooms.get());
        grid.setColumns(roomColumns());
        // Count applies the summary text "共%1间" to 3 rooms.
        QCOMPARE(grid.footerText(QStringLiteral("roomno")), QStringLiteral("共3间"));
        // Sum of rent: 1234.5 + 800 + NULL (skipped) = 2034.5, formatted with the column's
        // "#,##0.00".
        QCOMPARE(grid.footerText(QStringLiteral("rent")), QStringLiteral("2,034.50"));
        // A column without a summary has an empty footer.
        QCOMPARE(grid.footerText(QStringLiteral("rq")), QString());

        m_rooms->SetRow(2);
        m_rooms->Edit();
        m_rooms->FieldByName(QStringLiteral("rent")).SetValue(1000.25);
        m_rooms->Post();
        // Posting an edit updates the footer: 2034.5 + 1000.25 for the third room gives 3034.75.
        QCOMPARE(grid.footerText(QStringLiteral("rent")), QStringLiteral("3,034.75"));

        m_rooms->SetSql(QStringLiteral("select * from fw where id = 1"));
        m_rooms->Open();
        // Changing the query and reopening also recomputes every footer, here over the single room
        // 101.
        QCOMPARE(grid.footerText(QStringLiteral("roomno")), QStringLiteral("共1间"));
        QCOMPARE(grid.footerText(QStringLiteral("rent")), QStringLiteral("1,234.50"));
        // The footer is shown while at least one column has a summary.
        QVERIFY(!grid.findChild<QWidget *>(QStringLiteral("gridFooter"))->isHidden());

        grid.setColumns({column(QStringLiteral("roomno"), QStringLiteral("房号"))});
        // The only remaining column has no summary, so the footer hides.
        QVERIFY(grid.findChild<QWidget *>(QStringLiteral("gridFooter"))->isHidden());
    }

    // The third room has no rent: a cell count leaves it out, a row count does not.
    void footerCountsCellsOrRows()
    {
        DataGrid grid;
        grid.setDataset(m_rooms.get());
        GridColumn cells = column(QStringLiteral("rent"), QStringLiteral("租金"));
        cells.summary = GridColumn::Summary::Count;
        GridColumn rows = column(QStringLiteral("area"), QStringLiteral("面积"));
        rows.summary = GridColumn::Summary::RowCount;
        rows.summaryText = QStringLiteral("房间数：%1");
        grid.setColumns({cells, rows});
        // Count counts non-null cells: rents 1234.5 and 800, but not the NULL of room 103, gives
        // 2.
        QCOMPARE(grid.footerText(QStringLiteral("rent")), QStringLiteral("2"));
        QCOMPARE(grid.footerText(QStringLiteral("area")), QStringLiteral("房间数：3"));

        m_rooms->Append();
        m_rooms->FieldByName(QStringLiteral("roomno")).SetValue(QStringLiteral("104"));
        m_rooms->Post();
        // The appended room has only a room number, so it adds a row but no rent cell.
        QCOMPARE(grid.footerText(QStringLiteral("area")), QStringLiteral("房间数：4"));
        m_rooms->SetRow(0);
        m_rooms->Delete();
        QCOMPARE(grid.footerText(QStringLiteral("area")), QStringLiteral("房间数：3"));
        // Deleting room 101 removes its rent, which leaves only 800 among the three rows left.
        QCOMPARE(grid.footerText(QStringLiteral("rent")), QStringLiteral("1"));
    }

    void rowStylesFirstMatchWins()
    {
        // The low byte of a BGR integer is red: 128 gives red 128, and 0x0080FFFF gives red 0xFF,
        // green 0xFF, blue 0x80.
        QCOMPARE(GridRowStyle::fromBgr(128), QColor(128, 0, 0));
        QCOMPARE(GridRowStyle::fromBgr(12639424), QColor(0xC0, 0xDC, 0xC0));
        QCOMPARE(GridRowStyle::fromBgr(0x0080FFFF), QColor(0xFF, 0xFF, 0x80));

        DataGrid grid;
        grid.setDataset(m_rooms.get());
        grid.setColumns(roomColumns());
        // Each style is listed as background, then text colour, as the `background` and `text`
        // members used below show.
        const GridRowStyle green {GridRowStyle::fromBgr(12639424), GridRowStyle::fromBgr(128)};
        const GridRowStyle pink {GridRowStyle::fromBgr(14010865), GridRowStyle::fromBgr(128)};
        const GridRowStyle key {QColor(Qt::lightGray), QColor(Qt::blue)};
        // Reads a field by name at the given row, so the rules do not depend on column positions.
        const auto field = [](Dataset &ds, int row, const char *name) {
            return ds.Value(row, ds.FieldIndex(QString::fromLatin1(name)));
        };
        // Rules are checked in the order added. Rent above 1000 matches only room 101; istrue = 1
        // matches rooms 101 and 103.
        grid.addRowStyle([&](Dataset &ds, int row) { return field(ds, row, "rent").toDouble() > 1000; }, green);
        grid.addRowStyle([&](Dataset &ds, int row) { return field(ds, row, "istrue").toInt() == 1; }, pink);
        grid.setColumnStyle(QStringLiteral("roomno"), key);

        QCOMPARE(background(grid, 0, 2), green.background); // both rules hold: the first wins
        QCOMPARE(foreground(grid, 0, 2), QColor(128, 0, 0));
        QCOMPARE(background(grid, 2, 2), pink.background);
        // The row style wins over the column style set on the room number column.
        QCOMPARE(background(grid, 0, 0), green.background); // a row style covers the key column too
        QCOMPARE(background(grid, 1, 0), key.background); // no row style: the column's
        QCOMPARE(foreground(grid, 1, 0), key.text);
        // Room 102 matches no rule, and rent has no column style, so no background is returned at
        // all.
        QVERIFY(!grid.model()->data(grid.model()->index(1, 2), Qt::BackgroundRole).isValid());

        // styles follow edits
        m_rooms->SetRow(1);
        m_rooms->Edit();
        m_rooms->FieldByName(QStringLiteral("rent")).SetValue(5000);
        m_rooms->Post();
        // Rent 5000 now satisfies the first rule, and the cell reports the new colour after the
        // post.
        QCOMPARE(background(grid, 1, 2), green.background);
    }

    void editableColumnsWriteThroughTheDataset()
    {
        DataGrid grid;
        grid.setDataset(m_rooms.get());
        grid.setColumns(roomColumns());
        auto *model = grid.model();
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable)); // read-only unless set
        // Room number is not editable, and setData on it fails without writing anything.
        QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("999")));
        QVERIFY(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
        // The edit role gives the stored value without formatting, so an editor starts from 1234.5
        // and not "1,234.50".
        QCOMPARE(model->data(model->index(0, 2), Qt::EditRole).toString(), QStringLiteral("1234.5"));

        // The typed text may carry group separators; "2,000.5" is parsed to 2000.5 and posted
        // straight to the table.
        QVERIFY(model->setData(model->index(1, 2), QStringLiteral("2,000.5")));
        QCOMPARE(testsql::scalar(QStringLiteral("select rent from fw where id = 2")).toDouble(), 2000.5);
        QCOMPARE(text(grid, 1, 2), QStringLiteral("2,000.50"));
        QCOMPARE(m_rooms->state(), Dataset::State::Browse);
        // The footer follows the write: 1234.5 + 2000.5 = 3235.00.
        QCOMPARE(grid.footerText(QStringLiteral("rent")), QStringLiteral("3,235.00"));

        // the database refuses: the error is shown and the row is put back
        QVERIFY(!model->setData(model->index(1, 2), QStringLiteral("-5")));
        // The CHECK constraint refuses the negative rent; one error message is recorded, and the
        // cell and table keep 2000.5.
        QCOMPARE(m_env->messages().texts(QStringLiteral("error")).size(), 1);
        QCOMPARE(text(grid, 1, 2), QStringLiteral("2,000.50"));
        QCOMPARE(testsql::scalar(QStringLiteral("select rent from fw where id = 2")).toDouble(), 2000.5);
        QCOMPARE(m_rooms->state(), Dataset::State::Browse);

        // not a number: refused before anything is written
        QVERIFY(!model->setData(model->index(1, 2), QStringLiteral("abc")));
        // A second error message, while the dataset stays in Browse, shows that parsing fails
        // before any edit starts.
        QCOMPARE(m_env->messages().texts(QStringLiteral("error")).size(), 2);
        QCOMPARE(m_rooms->state(), Dataset::State::Browse);

        // an emptied number is stored as null
        QVERIFY(model->setData(model->index(0, 2), QString()));
        QVERIFY(testsql::scalar(QStringLiteral("select rent from fw where id = 1")).isNull());

        // check boxes
        QVERIFY(model->flags(model->index(1, 4)) & Qt::ItemIsUserCheckable);
        // The check column is written with the check-state role, and the result is stored as 1 or
        // 0.
        QVERIFY(model->setData(model->index(1, 4), int(Qt::Checked), Qt::CheckStateRole));
        QCOMPARE(testsql::scalar(QStringLiteral("select istrue from fw where id = 2")).toInt(), 1);
        QVERIFY(model->setData(model->index(0, 4), int(Qt::Unchecked), Qt::CheckStateRole));
        QCOMPARE(testsql::scalar(QStringLiteral("select istrue from fw where id = 1")).toInt(), 0);
    }

    void exportHasEveryRowAsShown()
    {
        DataGrid grid;
        grid.setDataset(m_rooms.get());
        grid.setColumns(roomColumns());
        // The small widget shows about one row, yet the export below must still have all three, so
        // it does not depend on what is on screen.
        grid.resize(300, 60); // room for about one row
        grid.show();
        const DataGrid::Table table = grid.exportTable();
        QCOMPARE(table.captions, (QStringList {"房号", "房型", "租金", "日期", "在用", "面积"}));
        QCOMPARE(table.formats.at(2), QStringLiteral("#,##0.00"));
        QCOMPARE(table.kinds.at(3), GridColumn::Kind::Date);
        QCOMPARE(table.rows.size(), 3);
        const QVariantList first = table.rows.at(0);
        QCOMPARE(first.at(0), QVariant(QStringLiteral("101")));
        QCOMPARE(first.at(1), QVariant(QStringLiteral("单间")));
        // Money cells are exported as doubles, not as their formatted text.
        QCOMPARE(first.at(2).typeId(), int(QMetaType::Double));
        QCOMPARE(first.at(2).toDouble(), 1234.5);
        QCOMPARE(first.at(3), QVariant(QDate(2010, 4, 5)));
        QCOMPARE(first.at(4), QVariant(true));
        const QVariantList last = table.rows.at(2);
        // An unmatched lookup and a NULL rent are both exported as null values rather than empty
        // strings.
        QVERIFY(last.at(1).isNull()); // lookup without a match
        QVERIFY(last.at(2).isNull());
        // A Date column exports a QDate even when the stored value has a time part.
        QCOMPARE(last.at(3), QVariant(QDate(2011, 12, 31))); // shown as a date, exported as one
    }

    void currentRowFollowsBothWays()
    {
        DataGrid grid;
        grid.setDataset(m_rooms.get());
        grid.setColumns(roomColumns());
        grid.show();
        // Lets the shown view settle before its current row is read.
        QCoreApplication::processEvents();
        QCOMPARE(grid.currentRow(), 0);

        m_rooms->SetRow(2);
        // The grid follows the dataset's row through QTRY_COMPARE, which allows the change to
        // arrive later; the other direction, below, is checked at once.
        QTRY_COMPARE(grid.currentRow(), 2);

        grid.view()->setCurrentIndex(grid.model()->index(1, 1));
        QCOMPARE(m_rooms->Row(), 1);
        QCOMPARE(m_rooms->FieldByName(QStringLiteral("roomno")).AsString(), QStringLiteral("102"));

        // a new row becomes the current one; after a reread the grid stays on the dataset's row
        m_rooms->Append();
        // The appended row is at index 3, after the three rooms.
        QTRY_COMPARE(grid.currentRow(), 3);
        m_rooms->Cancel();
        QTRY_COMPARE(grid.currentRow(), 2);
        m_rooms->SetRow(1);
        m_rooms->Requery();
        QTRY_COMPARE(grid.currentRow(), 1);
        QCOMPARE(m_rooms->Row(), 1);
        // Deleting room 102 moves room 103 into index 1, in the dataset and in the grid alike.
        m_rooms->Delete(); // the next row takes its place in both
        QCOMPARE(m_rooms->FieldByName(QStringLiteral("roomno")).AsString(), QStringLiteral("103"));
        QTRY_COMPARE(grid.currentRow(), 1);
        QCOMPARE(m_rooms->Row(), 1);

        // clicking a row
        const QRect cell = grid.view()->visualRect(grid.model()->index(0, 1));
        // A real click on row 0 must move the dataset the same way `setCurrentIndex` does.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(m_rooms->Row(), 0);

        // a pending change that cannot be written keeps both on the row
        m_rooms->Edit();
        m_rooms->FieldByName(QStringLiteral("rent")).SetValue(-1);
        // Moving the view tries to post the pending rent of -1. The CHECK refuses it, so the
        // dataset stays on row 0, one error is shown, and the view returns to row 0.
        grid.view()->setCurrentIndex(grid.model()->index(1, 1));
        QCOMPARE(m_rooms->Row(), 0);
        QCOMPARE(m_env->messages().texts(QStringLiteral("error")).size(), 1);
        QTRY_COMPARE(grid.currentRow(), 0);
        // Drops the edit that could not be written.
        m_rooms->Cancel();
    }

    void activationAndContextMenu()
    {
        DataGrid grid;
        grid.setDataset(m_rooms.get());
        grid.setColumns(roomColumns());
        grid.show();
        QSignalSpy activated(&grid, &DataGrid::rowActivated);

        const QRect cell = grid.view()->visualRect(grid.model()->index(1, 0));
        // A full click before the double click makes sure that a single click does not emit
        // rowActivated; only the double click counts, so the total is one.
        QTest::mousePress(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(activated.size(), 1);
        // The signal carries the dataset row of the cell that was double-clicked.
        QCOMPARE(activated.at(0).at(0).toInt(), 1);

        m_rooms->SetRow(2);
        QTRY_COMPARE(grid.currentRow(), 2);
        // Return activates the current row, which has just moved to row 2 from the dataset.
        QTest::keyClick(grid.view(), Qt::Key_Return);
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated.at(1).at(0).toInt(), 2);

        // -2 is neither a row nor -1, so the check below proves the hook ran and got the row
        // passed in.
        int hookRow = -2;
        grid.setContextMenuHook([&](QMenu &menu, int row) {
            hookRow = row;
            menu.addAction(QStringLiteral("退房"));
        });
        QMenu menu;
        // Calls the menu setup directly, without a right click; the hook's action is the only
        // entry expected in the menu.
        grid.populateContextMenu(menu, 1);
        QCOMPARE(hookRow, 1);
        QCOMPARE(menu.actions().size(), 1);
    }

    void staysFastOnManyRows()
    {
        // The recursive query adds ids 4 through 100003, which is 100000 rooms on top of the 3
        // from `init`, so 100003 in all.
        QVERIFY(testsql::exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 100003) "
                           "INSERT INTO fw (id, roomno, hx, rent, rq, istrue) "
                           "SELECT i, 'R' || i, 1 + i % 3, i % 100, '2020-01-01', i % 2 FROM n")));
        DataGrid grid;
        grid.setColumns(roomColumns());
        // Column 3 of fw is rent, so this rule is evaluated for every row that gets painted.
        grid.addRowStyle([](Dataset &ds, int row) { return ds.Value(row, 3).toDouble() > 50; },
            {QColor(Qt::yellow), QColor(Qt::red)});
        grid.resize(800, 600);
        grid.show();

        QElapsedTimer timer;
        timer.start();
        // The timer covers attaching the dataset, rereading it, footer, scrolling, moving to the
        // last row, painting and exporting.
        grid.setDataset(m_rooms.get());
        m_rooms->Requery();
        QCOMPARE(grid.model()->rowCount(), 100003);
        QCOMPARE(grid.footerText(QStringLiteral("roomno")), QStringLiteral("共100003间"));
        grid.view()->scrollToBottom();
        m_rooms->Last();
        // The last of 100003 rows is index 100002.
        QTRY_COMPARE(grid.currentRow(), 100002);
        grid.repaint();
        const DataGrid::Table table = grid.exportTable();
        QCOMPARE(table.rows.size(), 100003);
        // far inside what a user would wait for, even on a slow machine; a per-row cost would blow it
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_MAIN(GridTest)
#include "test_grid.moc"
