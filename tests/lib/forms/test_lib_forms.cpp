/*
 * Tests the form helpers of TclassFormBase and TclassForm, along with FirstColumnToList and
 * ExportGridToExcel. ShowForm creates a window, sets its caption and shows it either as a modal
 * dialog or as an MDI child. Which one depends on the window's type and on the global blocking and
 * main-window settings. LastShownForm hands back a guarded pointer to the last window ShowForm
 * made, so a test can see whether it has been freed. Each test runs with a fresh TestEnvironment,
 * which records messages and URL openings, and a fresh database on the test server.
 */
#include "SqlTestHelpers.h"
#include "TestEnvironment.h"
#include "TestServer.h"
#include "ZipMember.h"

#include "lib/Form.h"
#include "lib/FormBase.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

namespace {

// A dialog whose modal loop is stood in for: it records what it was shown with and returns (or fails).
class RecordingDialog : public QDialog
{
public:
    // Static because ShowForm constructs the dialog itself, so the test can reach what exec saw
    // only through class-wide fields; init resets execs and failInLoop before each test, while
    // seenTitle and seenGeometry are overwritten by every exec.
    static inline int execs = 0;
    static inline QString seenTitle;
    static inline QRect seenGeometry;
    static inline bool failInLoop = false;

    RecordingDialog()
    {
        setWindowTitle(QStringLiteral("抄表"));
        resize(200, 100);
    }
    // Replaces the modal loop so the test does not block; title and geometry are taken at the
    // moment ShowForm enters the loop, showing what it set up beforehand.
    int exec() override
    {
        ++execs;
        seenTitle = windowTitle();
        seenGeometry = geometry();
        if (failInLoop)
            throw platform::AppError(QStringLiteral("抄表出错"));
        return Accepted;
    }
};

class PlainDialog : public QDialog
{
public:
    PlainDialog() { setWindowTitle(QStringLiteral("抄表")); }
};

// A plain QWidget rather than a QDialog, so ShowForm places it in the main window's MDI area
// instead of running it as a dialog.
class ListWindow : public QWidget
{
public:
    ListWindow() { setWindowTitle(QStringLiteral("房间列表")); }
};

} // namespace

class LibFormsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;
    QString m_schema; // on the test server
    TclassFormBase m_formBase;

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_schema = testserver::openTestDatabase(m_env->dataFolder() + QStringLiteral("forms.db"));
        RecordingDialog::execs = 0;
        RecordingDialog::failInLoop = false;
    }
    // The blocking flag and main window are global settings that outlive a test; the main window
    // is a local of the test, so leaving the pointer set would leave it pointing at a destroyed
    // window in the next test.
    void cleanup()
    {
        SetShowFormBlocking(true);
        SetShowFormMainWindow(nullptr);
        testserver::closeTestDatabase(m_schema);
        m_schema.clear();
        m_env.reset();
    }

    void dialogIsShownModallyCentredAndFreed_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        // A null caption keeps the title set in the constructor; a given caption replaces it.
        QTest::newRow("designed caption kept") << QString() << QStringLiteral("抄表");
        QTest::newRow("caption given") << QStringLiteral("每月抄表") << QStringLiteral("每月抄表");
    }
    void dialogIsShownModallyCentredAndFreed()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QMainWindow main;
        main.setGeometry(100, 50, 800, 600);
        main.show();
        SetShowFormMainWindow(&main);

        m_formBase.ShowForm<RecordingDialog>(caption);
        QCOMPARE(RecordingDialog::execs, 1);
        QCOMPARE(RecordingDialog::seenTitle, shown);
        // The size stays as the constructor set it, so ShowForm moves the dialog without resizing
        // it; the centre may differ from the main window's frame centre by at most 2 pixels summed
        // over both axes, allowing for rounding.
        QCOMPARE(RecordingDialog::seenGeometry.size(), QSize(200, 100));
        QVERIFY2((RecordingDialog::seenGeometry.center() - main.frameGeometry().center()).manhattanLength() <= 2,
            qPrintable(
                QStringLiteral("%1,%2").arg(RecordingDialog::seenGeometry.x()).arg(RecordingDialog::seenGeometry.y())));
        // In blocking mode the dialog is already freed by the time ShowForm returns.
        QVERIFY(LastShownForm().isNull()); // freed once it closed
    }

    void errorsReachTheCaller()
    {
        // an error in the modal loop frees the window and goes on
        RecordingDialog::failInLoop = true;
        // The exception leaves ShowForm after the loop ran once, and the window is still freed.
        QVERIFY_THROWS_EXCEPTION(platform::AppError, m_formBase.ShowForm<RecordingDialog>());
        QCOMPARE(RecordingDialog::execs, 1);
        QVERIFY(LastShownForm().isNull());

        // an error while creating the window: nothing is shown
        const auto failing = []() -> QWidget * { throw platform::AppError(QStringLiteral("无法创建窗口")); };
        // This overload takes a factory; when the factory throws, the error reaches the caller and
        // no window is shown.
        QVERIFY_THROWS_EXCEPTION(platform::AppError, m_formBase.ShowForm(failing, QStringLiteral("每月抄表")));
    }

    void nonBlockingDialogReturnsAndIsDeletedOnClose()
    {
        // In non-blocking mode ShowForm returns while the dialog is still open and modal.
        SetShowFormBlocking(false);
        m_formBase.ShowForm<PlainDialog>(QStringLiteral("每月抄表"));
        const QPointer<QWidget> form = LastShownForm();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(form->isModal());
        QCOMPARE(form->windowTitle(), QStringLiteral("每月抄表"));
        static_cast<QDialog *>(form.data())->reject();
        // QTRY_VERIFY keeps processing events until the pointer clears, so the window may be freed
        // by deferred deletion after reject closes it.
        QTRY_VERIFY(form.isNull());
    }

    void mdiChildIgnoresCaptionAndStaysOpen()
    {
        QMainWindow main;
        auto *area = new QMdiArea;
        main.setCentralWidget(area);
        main.show();
        SetShowFormMainWindow(&main);

        // The caption argument is ignored for a non-dialog window: the designed title stays, and
        // the window is wrapped in exactly one MDI subwindow.
        m_formBase.ShowForm<ListWindow>(QStringLiteral("每月抄表"));
        const QPointer<QWidget> child = LastShownForm();
        QVERIFY(child);
        QCOMPARE(child->windowTitle(), QStringLiteral("房间列表"));
        QCOMPARE(area->subWindowList().size(), 1);
        QCOMPARE(area->subWindowList().first()->widget(), child.data());
        // Lets pending events run before checking that the child is still open after ShowForm
        // returned.
        QCoreApplication::processEvents();
        QVERIFY(child && child->isVisible());

        // closing the child frees it
        area->subWindowList().first()->close();
        QTRY_VERIFY(child.isNull());
    }

    void firstColumnToList()
    {
        // Row 2 holds NULLs and row 3 an empty name, so the two cases can be told apart in the
        // output.
        QVERIFY(testsql::exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL)")));
        QVERIFY(testsql::exec(QStringLiteral("INSERT INTO t VALUES (1, '一号', 1.5), (2, NULL, NULL), (3, '', 12)")));
        platform::Dataset query;
        // A NULL comes back as a single blank while an empty string stays empty; only the first
        // selected column is used, numbers are turned into text, and the same Dataset is reused
        // across calls.
        QCOMPARE(m_formBase.FirstColumnToList(QStringLiteral("select name from t order by id"), query),
            (QStringList {"一号", " ", ""}));
        // The list {3} binds the ? placeholder, leaving rows 1 and 2, and row 2's NULL amount
        // again becomes a blank.
        QCOMPARE(m_formBase.FirstColumnToList(
                     QStringLiteral("select amount, name from t where id <> ? order by id"), query, {3}),
            (QStringList {"1.5", " "}));
        QVERIFY(m_formBase.FirstColumnToList(QStringLiteral("select name from t where id > 9"), query).isEmpty());
        // A failing query throws SqlError rather than returning an empty list.
        QVERIFY_THROWS_EXCEPTION(
            platform::SqlError, m_formBase.FirstColumnToList(QStringLiteral("select nosuch from t"), query));
    }

    void exportGridToExcel()
    {
        QVERIFY(
            testsql::exec(QStringLiteral("CREATE TABLE fw (id INTEGER PRIMARY KEY, roomno TEXT, rent REAL, rq DATE)")));
        QVERIFY(testsql::exec(
            QStringLiteral("INSERT INTO fw VALUES (1, '101', 1234.5, '2010-04-05'), (2, '102', 800, NULL), "
                           "(3, '103', NULL, '2011-01-02')")));
        platform::Dataset rooms(QStringLiteral("cdsFw"), QStringLiteral("select * from fw order by id"), 1);
        rooms.Open();
        platform::DataGrid grid;
        // Only the grid's columns are exported, under their captions, so rq is left out; the money
        // column's values are stored as numbers, checked below as <v> elements.
        grid.setDataset(&rooms);
        platform::GridColumn no;
        no.field = QStringLiteral("roomno");
        no.caption = QStringLiteral("房间编号");
        platform::GridColumn rent;
        rent.field = QStringLiteral("rent");
        rent.caption = QStringLiteral("月租金");
        rent.kind = platform::GridColumn::Kind::Money;
        rent.format = QStringLiteral("#,##0.00");
        grid.setColumns({no, rent});

        TclassForm form;
        const QString path = m_env->machineFolder() + QStringLiteral("book1.xlsx");
        QVERIFY(form.ExportGridToExcel(grid));
        // After writing the file the export asks once to open it, as a file URL that the
        // environment records.
        QCOMPARE(m_env->messages().texts(QStringLiteral("url")), QStringList {QUrl::fromLocalFile(path).toString()});
        QString xml = worksheetXml(path);
        for (const char *expected : {"房间编号", "月租金", "101", "102", "103", "<v>1234.5</v>", "<v>800</v>"})
            QVERIFY2(xml.contains(QString::fromUtf8(expected)), expected);

        // the next export replaces the file
        QVERIFY(testsql::exec(QStringLiteral("UPDATE fw SET roomno = 'A' || roomno")));
        // Requery reloads the changed rows; the second export to the same path must show the new
        // values and only the new caption.
        rooms.Requery();
        grid.setCaption(QStringLiteral("roomno"), QStringLiteral("房号"));
        QVERIFY(form.ExportGridToExcel(grid));
        xml = worksheetXml(path);
        QVERIFY(xml.contains(QStringLiteral("A103")));
        QVERIFY(xml.contains(QStringLiteral("房号")));
        QVERIFY(!xml.contains(QStringLiteral("房间编号")));

        // nothing to open it with: the file stays, the user is told
        m_env->messages().clear();
        m_env->messages().setOpenSucceeds(false);
        // When opening fails the export returns false; the second recorded entry is a message box
        // giving the native path of the file, which is not removed.
        QVERIFY(!form.ExportGridToExcel(grid));
        QCOMPARE(m_env->messages().entries().size(), 2);
        QCOMPARE(m_env->messages().entries().at(1).kind, QStringLiteral("box"));
        QCOMPARE(m_env->messages().entries().at(1).title, QStringLiteral("提示信息"));
        QCOMPARE(m_env->messages().entries().at(1).text,
            QStringLiteral("未发现安装了 Excel !\n导出的文件：") + QDir::toNativeSeparators(path));
        QVERIFY(QFile::exists(path));

        // the file cannot be written: an error naming it, nothing opened
        m_env->messages().clear();
        // Replacing the file with a folder of the same name makes writing fail.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        // Caught by hand rather than with QVERIFY_THROWS_EXCEPTION so the message can be checked
        // to name the file.
        try {
            form.ExportGridToExcel(grid);
            QFAIL("no error raised");
        } catch (const platform::FileError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("book1.xlsx")), qPrintable(e.message()));
        }
        // Nothing was opened or reported after the failed write.
        QVERIFY(m_env->messages().entries().isEmpty());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(LibFormsTest)
#include "test_lib_forms.moc"
