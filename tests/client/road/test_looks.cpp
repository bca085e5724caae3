/*
 * Checks what an operator sees in the client's windows, against a fixture clock and a database
 * seeded with one building, two rooms, a tenancy with a paid bill, and a check-out. Each test slot
 * gets a fresh ClientFixture and OperatorDesk in init, which also seats the operator, fixes the
 * clock and runs the seed inserts. Cleanup drops both and resets the global app state. Tests open
 * windows through the desk's actions and drive them with helpers such as press, type and clickRow.
 * They judge the result from column widths, chart scene items, the recorded messages and the
 * database.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/uMain_tp.h"
#include "client/tenancy/uFw.h"
#include "client/tenancy/uRz.h"
#include "lib/FormBase.h"
#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QtTest>

#include <algorithm>

// What an operator sees: whole texts in the lists, the window's own kind of box, and a word when the program folder
// cannot be shown.
using namespace desk;

namespace {

// Building JQ, room JQ#1021 of a long-named office let to 欧阳明月 with a bill paid on 2026-03-10, and room JQ#1022
// left on 2026-02-28 with a large penalty.
const char *const kOffice[] = {
    "insert into baseinfo (id, flag, code, expand4, expand18) values (90, 16, '金桥路88号', 'JQ', '房屋出租')",
    "insert into baseinfo (id, flag, code, name) values (91, 13, '两室一厅', '两室一厅')",
    "insert into baseinfo (id, flag, code, expand7, dxze, expand30, expand18, expand5, expand4, expand10, yskye, "
    "bm_id, zjyxq) values (200, 4, 'JQ#1021', 'JQ', 'JQ1021', '金桥路第一物业服务中心管理处', '房屋出租', "
    "'1234567.89', "
    "'0', 1, 1234567.89, '200', '2026-04-10')",
    "insert into baseinfo (id, flag, code, name, expand2, expand4, expand8, istrue) values (210, 2, '210', "
    "'欧阳明月', '440101198505051234', '13900002222', 200, 1)",
    "insert into client_into (id, fw_id, fw_code, fwcode, glc, kh_id, zkhname, startdate, enddate, kdrq, jfdate, "
    "jzlx, jzlx_old, fwzj, hj, ysje, yskye, istrue) values (220, 200, 'JQ#1021', 'JQ1021', "
    "'金桥路第一物业服务中心管理处', 210, '欧阳明月', '2026-01-10', '2027-01-10', '2026-01-10', 10, '月交租', "
    "'月交租', 1234567.89, 1234567.89, 2469135.78, 1234567.89, 1)",
    "insert into cb (id, fw_id, fw_code, fwcode, glc, kh_id, lxr, thismonth, cb_year, cb_month, cbdatetime, cldate, "
    "jzlx, zjyxq, fwzj, zj, ysje, ssje, yskye, isover, istrue, iscb) values (900, 200, 'JQ#1021', 'JQ1021', "
    "'金桥路第一物业服务中心管理处', 210, '欧阳明月', '202603', '2026', '03', '2026-03-10', '2026-03-10', '月交租', "
    "'2026-04-10', 1234567.89, 1234567.89, 1234567.89, 1234567.89, 0, 1, 1, 1)",
    "insert into baseinfo (id, flag, code, expand7, dxze, expand30, expand18, expand5, expand4, expand10, yskye, "
    "bm_id) values (201, 4, 'JQ#1022', 'JQ', 'JQ1022', '金桥路第一物业服务中心管理处', '房屋出租', '900', '0', 0, 0, "
    "'201')",
    "insert into tf (id, fw_id, fw_code, glc, lxr, jzlx, fwzj, tfje, tfdate, cldate, yj, wyj, thfz) values (950, 201, "
    "'JQ#1022', '金桥路第一物业服务中心管理处', '司马长风', '月交租', 900, -1234567.89, '2026-02-28', '2026-02-28', "
    "1000, 1234567.89, 900)",
};

// Every column of every grid the window shows has room for its caption and for each of its cells: the header's
// and the cell's margins beside the text.
void gridsShowWholeTexts(QWidget *window)
{
    QTest::qWait(20); // a grid widens its columns once a change of rows is over
    int cells = 0;
    // Grids that are not visible are skipped, so only what the operator can actually see is held
    // to the rule.
    for (platform::DataGrid *grid : window->findChildren<platform::DataGrid *>()) {
        if (!grid->isVisible())
            continue;
        QTableView *view = grid->view();
        const QAbstractItemModel *model = view->model();
        // Captions are measured with the header's font and cells further down with their own font,
        // since the two can differ.
        const QFontMetrics header = view->horizontalHeader()->fontMetrics();
        // the style's margins: a header's on each side, and a cell's text margin on each side beside its frame
        const int headerMargins = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
        // Qt's common style pads an item's text by the focus-frame margin plus one pixel on each
        // side, so with a margin of 2 a cell needs its text's advance plus 6 pixels.
        const int cellMargins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        for (int c = 0; c < model->columnCount(); ++c) {
            // A hidden column has no width to check and would fail every comparison.
            if (view->isColumnHidden(c))
                continue;
            const int width = view->columnWidth(c);
            const QString caption = model->headerData(c, Qt::Horizontal).toString();
            // A column sized only to its cells still fails here when its caption plus the header
            // margins on both sides is wider.
            QVERIFY2(width >= header.horizontalAdvance(caption) + headerMargins,
                qPrintable(QStringLiteral("%1: %2 wide for its caption").arg(caption).arg(width)));
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex index = model->index(r, c);
                // A cell may carry its own font through Qt::FontRole, for example a bold one wider
                // than the view's; without one the view's font is used.
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
                const QString text = index.data().toString();
                // Every row of every visible column is checked, so one long value anywhere in a
                // column is enough to fail it.
                QVERIFY2(width >= metrics.horizontalAdvance(text) + cellMargins,
                    qPrintable(QStringLiteral("%1: %2 wide for \"%3\"").arg(caption).arg(width).arg(text)));
                ++cells;
            }
        }
    }
    // Without this count, a window whose grids were empty or hidden would pass having measured
    // nothing; the seeded rows must reach at least one grid.
    QVERIFY2(cells > 0, "no row to look at");
}

} // namespace

// Each slot builds its own fixture and desk in init and drops them in cleanup, so no window, row,
// clock setting or recorded message passes from one test to the next.
class LooksTest : public QObject
{
    Q_OBJECT

private:
    // Owns the test environment: the database, the clock and the recorder of shown messages,
    // reached through env().
    std::unique_ptr<ClientFixture> m_fx;
    // Drives the main window; it is constructed from the fixture, which is why cleanup drops it
    // first.
    std::unique_ptr<OperatorDesk> m_desk;

    // Every message the client would show is recorded here, so tests compare texts, kinds and
    // titles instead of looking for dialogs.
    RecordingMessages &messages() { return m_fx->env().messages(); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
        seatOperator();
        // The clock is fixed after the seed's bill and check-out days, so every window computes
        // its dates from the same known day.
        m_fx->env().clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
        // QVERIFY2 names the failing insert; a failure in init means the test function of that
        // slot is not run.
        for (const char *sql : kOffice)
            QVERIFY2(testsql::exec(QString::fromUtf8(sql)), sql);
    }
    void cleanup()
    {
        // The desk goes before the fixture it was built from; then the global app state is
        // cleared, so settings a test made do not reach the next one.
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    // Each row names a function in the operator's own words and carries the object name of the
    // desk action that opens it.
    void listsShowWholeTexts_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::newRow("房屋信息") << QByteArray("act_client_fw");
        QTest::newRow("退房信息纠正") << QByteArray("act_sftf");
        QTest::newRow("收费数据纠正") << QByteArray("act_sf1");
        QTest::newRow("补入住费用") << QByteArray("act_rzyskjs");
    }
    void listsShowWholeTexts()
    {
        QFETCH(QByteArray, action);
        // QPointer turns null if the window is deleted, so the QVERIFY catches an action that
        // opened nothing.
        QPointer<QWidget> window = m_desk->runAction(action.constData());
        QVERIFY(window);
        // A failed check inside the helper returns from the helper only; the failure is still
        // recorded, and the window is still shut below.
        gridsShowWholeTexts(window);
        shut(window);
    }

    // A settlement day that is none is said in a 提示信息 box, as the check-in's other refusals are.
    void checkInRefusesASettlementDayInItsOwnBox()
    {
        // Room 200 is seeded with expand10 of 1; it is set to 0, the value the road test's rooms
        // hold before check-in and after check-out, before the check-in form is opened for it.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand10 = 0 where id = 200")));
        // The lambda handed to the check-in card hook puts tenant 210 of the seed into the app
        // state's selected client.
        SetCheckInCardDialog([] {
            AppState &app = appState();
            app.SelectedClientId = QStringLiteral("210");
            app.SelectedClientName = s("欧阳明月");
        });
        QPointer<QWidget> rooms = m_desk->runAction("act_client_fw");
        QVERIFY(rooms);
        // The room's row is picked by its code in cxGrid2, then BitBtn3 opens the check-in form,
        // which LastShownForm returns.
        clickRow(rooms, "cxGrid2", "code", QStringLiteral("JQ#1021"));
        press(rooms, "BitBtn3");
        QPointer<QWidget> checkIn = LastShownForm();
        // The cast makes sure the form shown is the check-in form and not some other window.
        QVERIFY(qobject_cast<TfrmRz *>(checkIn.data()));
        // Messages from opening the form are cleared, so only the reaction to the settlement day
        // remains.
        messages().clear();
        // 40 is outside 0 to 31, the range the expected message names.
        type(checkIn, "jfdate", QStringLiteral("40"));
        // The refusal must come as a box and not as an error: exactly one box with this text.
        QCOMPARE(messages().texts(QStringLiteral("error")), QStringList());
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {s("每月结算时间必须是0到31之间的整数,0表示月底结算!")});
        // The title is read from the last entry, the one the refusal added.
        QCOMPARE(messages().entries().constLast().title, s("提示信息"));
        shut(checkIn);
        shut(rooms);
    }

    // 每月抄表: a reading being entered shows no month until it is saved, and after a reading saved with "换表"
    // ticked, "编辑" shows the replaced meter's usage as the box is still ticked.
    void aReadingShowsWhatItHolds()
    {
        // Room 200 is seeded without z1 to z4; in the road test z2 and z3 are the prices that
        // usages are multiplied by, so they are filled before a reading is made.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set z1 = 5, z2 = 3.5, z3 = 1.2, z4 = 0 where id = 200")));
        QPointer<QWidget> reading = m_desk->runAction("act_sf_cb");
        QVERIFY(reading);
        // A new reading for month 4 is started and the room is chosen through the selection
        // window's list.
        press(reading, "btnAdd");
        typeSpin(reading, "seMonth", 4);
        WALK(pickRow(reading, "btnSel", "frmSel_fw", "cxGrid2", "code", s("JQ#1021")));
        auto *grid = control<platform::DataGrid>(reading, "cxGrid1");
        QVERIFY(grid);
        const QAbstractItemModel *rows = grid->view()->model();
        // The dataset's current row is the pending, unsaved one; its index in the view's model is
        // where the month cell is read.
        const int pending = grid->dataset()->Row();
        QVERIFY(pending >= 0);
        QCOMPARE(rows->headerData(0, Qt::Horizontal).toString(), s("抄表月份"));
        // An unsaved row shows an empty month cell, not one worked out in advance.
        QCOMPARE(rows->index(pending, 0).data().toString(), QString());

        type(reading, "edtLs", QStringLiteral("10"));
        type(reading, "edtDf", QStringLiteral("35"));
        auto *usage = control<QLineEdit>(reading, "edtYdl");
        // The usage edit stays hidden until chkDb is ticked.
        QVERIFY(usage && !usage->isVisible());
        QTest::mouseClick(control<QCheckBox>(reading, "chkDb"), Qt::LeftButton);
        QVERIFY(usage->isVisible());
        type(reading, "edtYdl", QStringLiteral("80"));
        messages().clear();
        // Nothing at all may be shown on save; the failure text lists whatever was.
        press(reading, "btnSave");
        QVERIFY2(messages().texts().isEmpty(), qPrintable(messages().texts().join(QLatin1Char('\n'))));
        // Row 900 is the seed's bill, so the one other row is the reading just saved: month 4 of
        // the clock's year, the change flag set, the meter reading 35 and the typed usage 80.
        QCOMPARE(testsql::row(
                     QStringLiteral("select thismonth, isdb, df, ydl from cb where id <> 900"), QStringLiteral(",")),
            QStringLiteral("202604,1,35,80"));
        // Saving leaves edit mode and hides the usage edit again.
        QVERIFY(!usage->isVisible());

        // Edit reloads the saved row: the box comes back ticked from isdb, which shows the usage
        // edit again with its 80.
        press(reading, "btnEdit");
        QVERIFY(control<QCheckBox>(reading, "chkDb")->isChecked());
        QVERIFY(usage->isVisible());
        QCOMPARE(usage->text(), QStringLiteral("80"));
        QVERIFY(!control<QLineEdit>(reading, "edtLsyl")->isVisible()); // its box is not ticked
        press(reading, "btnCancel");
        shut(reading);
    }

    // 每月抄表's usage charts write their values whole, before a row is chosen (no usage yet) and after.
    void usageChartsShowWholeLabels()
    {
        // Adds two earlier bills of room 200, with the names bound as parameters; the usage of
        // 1300 on row 902 is a four-digit value the chart must write whole.
        QVERIFY(testsql::exec(QStringLiteral("insert into cb (id, fw_id, fw_code, lxr, thismonth, cb_year, cb_month, "
                                             "lsyl, ydl, isover, istrue, iscb) "
                                             "values (901, 200, 'JQ#1021', ?, 202602, '2026', '02', 12, 150, 0, 1, 1), "
                                             "(902, 200, 'JQ#1021', ?, 202601, '2026', '01', 10, 1300, 1, 1, 1)"),
            {s("欧阳明月"), s("欧阳明月")}));
        QPointer<QWidget> reading = m_desk->runAction("act_sf_cb");
        QVERIFY(reading);
        // a label cut short ends in "..." (or "…")
        const auto cut = [](const QStringList &texts) {
            // Qt elides with three dots or with the single ellipsis character U+2026, so both are
            // looked for.
            return std::any_of(texts.cbegin(), texts.cend(), [](const QString &text) {
                return text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026));
            });
        };
        const auto labels = [&reading] {
            QTest::qWait(50); // the charts lay out their axes
            QStringList texts;
            // Every visible text item in every chart view's scene counts as a label.
            for (const QChartView *chart : reading->findChildren<QChartView *>())
                for (const QGraphicsItem *item : chart->scene()->items())
                    if (const auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(item);
                        text && text->isVisible())
                        texts << text->toPlainText();
            return texts;
        };
        // Both chart titles must be present before any row is chosen, so charts that draw nothing
        // cannot pass the check.
        const QStringList before = labels();
        QVERIFY(before.contains(s("冷水")) && before.contains(s("电表")));
        QVERIFY2(!cut(before), qPrintable(before.join(QLatin1Char('|'))));
        // Choosing row 901 fills the charts; 1300 belongs to row 902 of the same room, so the
        // charts draw more than the clicked row.
        clickRow(reading, "cxGrid1", "id", 901);
        const QStringList after = labels();
        QVERIFY2(after.contains(QStringLiteral("1300")), qPrintable(after.join(QLatin1Char('|'))));
        QVERIFY2(!cut(after), qPrintable(after.join(QLatin1Char('|'))));
        shut(reading);
    }

    // 软件安装目录定位 without a file manager: the operator is told where the folder is.
    void theProgramFolderThatCannotBeShownIsNamed()
    {
        // The recorded attempt to open a folder fails, as on a machine without a file manager.
        messages().setOpenSucceeds(false);
        // The home page is built on the stack and is destroyed when the test returns.
        TfrmMain_tp page;
        page.show();
        press(&page, "RzBitBtn6");
        // One attempt to open the folder is recorded, as the file URL of AppPath.
        QCOMPARE(
            messages().texts(QStringLiteral("url")), QStringList {QUrl::fromLocalFile(appState().AppPath).toString()});
        // After that attempt fails, one box names the folder, with the path put through
        // QDir::cleanPath.
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {
                s("没有能打开文件夹的程序，请在文件管理器中打开：\n%1").arg(QDir::cleanPath(appState().AppPath))});
    }
};

// QTEST_MAIN builds the QApplication the widgets need and runs each private slot with init and
// cleanup around it.
QTEST_MAIN(LooksTest)
#include "test_looks.moc"
