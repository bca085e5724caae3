/*
 * Runs batch meter reading as steps over the staging table plcb. The query step stages the rooms
 * due in the current month. The export step writes staged rows to a workbook, the import step
 * reads the filled-in workbook back into staging, and the review step turns staged readings into
 * bills. m_shownAfter is the boundary the steps share: query resets it to 0, import raises it to
 * the last staged rowid before reading, showStaged lists only rows above it, and export and review
 * are handed the same boundary. Review saves its result text to cb_error.txt, which is loaded into
 * the memo each time the program shows the dialog.
 */
#include "client/billing/uOperation2.h"

#include "client/billing/BatchReading.h"
#include "client/core/AppState.h"
#include "client/core/HomePage.h"
#include "lib/AllClass.h"
#include "platform/base/ChosenFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"
#include "platform/workbook/WorkbookWaitDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

using platform::GridColumn;

QString resultFile()
{
    // The file name is appended to AppPath directly, with no separator added.
    return appState().AppPath + QStringLiteral("cb_error.txt");
}

} // namespace

TfrmOperation2::TfrmOperation2(QWidget *parent)
    : QDialog(parent)
    , cdsStat(new platform::Dataset(this))
    , m_grid(new platform::DataGrid(this))
    , m_progress(new QProgressBar(this))
    , m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmOperation2"));
    setWindowTitle(QStringLiteral("批量抄表处理"));
    resize(1000, 680);
    cdsStat->setObjectName(QStringLiteral("cdsStat"));

    auto *bar = new QGroupBox(this);
    bar->setObjectName(QStringLiteral("GroupBox11"));
    auto *barLayout = new QHBoxLayout(bar);
    // The order matters: m_buttons[0] to m_buttons[4] are connected below by index in this order
    // (query, export, import, review, delete).
    const std::pair<const char *, QString> buttons[] = {
        {"btnQuery", QStringLiteral("查询抄表数据")},
        {"btnExport", QStringLiteral("导出抄表单")},
        {"btnImport", QStringLiteral("导入抄表单")},
        {"btnReview", QStringLiteral("审核并计算费用")},
        {"btnDelete", QStringLiteral("单个删除")},
    };
    for (const auto &[name, text] : buttons) {
        auto *b = new QPushButton(text, bar);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, a focused button does not become the dialog's default, so Enter
        // does not fire a step.
        b->setAutoDefault(false);
        barLayout->addWidget(b);
        m_buttons << b;
    }
    barLayout->addStretch();

    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    QList<GridColumn> columns;
    // fields and captions are walked as parallel lists with one index, so captions must have at
    // least as many entries as fields.
    const QStringList fields = BatchStagingColumns();
    const QStringList captions = BatchColumnCaptions(appState().MeterNames);
    for (int i = 0; i < fields.size(); ++i) {
        GridColumn c = GridColumn::of(
            fields.at(i), captions.at(i), i >= 3 && i <= 10 ? GridColumn::Kind::Number : GridColumn::Kind::Text);
        if (i == 0) {
            c.summary = GridColumn::Summary::RowCount;
            c.summaryText = QStringLiteral("房间数：%1");
        }
        columns << c;
    }
    m_grid->setColumns(columns);
    m_grid->setDataset(cdsStat);
    // The context menu deletes the current row directly, not through runStep, so the buttons stay
    // enabled while it runs.
    m_grid->setContextMenuHook([this](QMenu &menu, int) {
        menu.addAction(QStringLiteral("单个删除"), this, [this] { platform::guarded([this] { DeleteStagedRow(); }); });
    });

    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    auto *result = new QGroupBox(QStringLiteral("处理结果"), this);
    auto *resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(m_memo);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0..1 at value 0 shows an empty bar until a step reports progress.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    auto *note1
        = new QLabel(QStringLiteral("使用说明：先点击查询抄表数据，接着导出抄表信息，在Excel进行手工填写刻度，填写好，"
                                    "点击导入抄表单，再点审核并计算费用(Excel格式不能变)。"),
            this);
    auto *note2 = new QLabel(
        QStringLiteral("注意：批量抄表前请先进行数据备份，此功能可以导出当前windows系统月份要抄表的房间信息，"
                       "导出后在Excel改好水电刻度，再进行导入。"),
        this);
    for (QLabel *l : {note1, note2})
        l->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 3);
    layout->addWidget(m_progress);
    layout->addWidget(result, 1);
    layout->addWidget(note1);
    layout->addWidget(note2);

    connect(m_buttons[0], &QPushButton::clicked, this, [this] { runStep(&TfrmOperation2::QueryStep); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { runStep(&TfrmOperation2::ExportStep); });
    // Import cannot go through runStep because ImportStep takes a path; called with no argument,
    // it passes an empty path, which opens the file dialog.
    connect(m_buttons[2], &QPushButton::clicked, this, [this] {
        setBusy(true);
        platform::guarded([this] { ImportStep(); });
        setBusy(false);
    });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { runStep(&TfrmOperation2::ReviewStep); });
    connect(m_buttons[4], &QPushButton::clicked, this, [this] { runStep(&TfrmOperation2::DeleteStagedRow); });
}

TfrmOperation2::~TfrmOperation2()
{
    RefreshHomeCountersIfShown(); // the review may have made bills
}

void TfrmOperation2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimized window.
    // Every show the program itself makes reloads the result file, because there is no once-only
    // flag here.
    if (!event->spontaneous())
        platform::guarded([this] { FormShow(); });
}

void TfrmOperation2::FormShow()
{
    QFile file(resultFile());
    // If the file is missing or unreadable, the memo keeps its current text.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        m_memo->setPlainText(QString::fromUtf8(file.readAll()));
}

void TfrmOperation2::runStep(void (TfrmOperation2::*step)())
{
    setBusy(true);
    platform::guarded([this, step] { (this->*step)(); });
    setBusy(false);
}

void TfrmOperation2::setBusy(bool busy)
{
    for (QPushButton *b : std::as_const(m_buttons))
        b->setEnabled(!busy);
}

void TfrmOperation2::progress(int done, int total)
{
    // The total is clamped to at least 1, so the bar never gets a 0..0 range. For example,
    // progress(5, 0) sets the range to 0..1 and the value to min(5, 1) = 1.
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(std::min(done, std::max(total, 1)));
    // Repaints the bar during long steps while keyboard and mouse input stays queued, so no button
    // can be clicked mid-step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmOperation2::showStaged()
{
    GetAllClass().DataType().OpenSql(
        QStringLiteral("select * from plcb where rid > ? order by rid"), *cdsStat, {m_shownAfter});
    // ReviewStep refuses to run until this flag is set.
    m_listOpen = true;
}

void TfrmOperation2::QueryStep()
{
    const QDate today = platform::clock().today();
    progress(0, 1);
    // The month key is year*100+month, so 15 March 2024 gives 202403.
    StageRoomsDue(today.year() * 100 + today.month(), [this](int done, int total) { progress(done, total); });
    // A boundary of 0 shows the whole staging table after a query.
    m_shownAfter = 0;
    showStaged();
    platform::messages().messageBox(QStringLiteral("查询完毕！"));
}

void TfrmOperation2::ExportStep()
{
    const QString path = platform::messages().chooseSaveFile(
        QStringLiteral("导出抄表单"), QString(), QStringLiteral("Excel (*.xlsx)"));
    // Cancelling the save dialog exports nothing.
    if (path.isEmpty())
        return;
    ExportBatchWorkbook(path, appState().MeterNames, m_shownAfter);
}

void TfrmOperation2::ImportStep(const QString &chosen)
{
    progress(0, 3000);
    // The boundary is raised before the file is chosen. If the file dialog is cancelled, the list
    // already shows only rows above the new boundary.
    m_shownAfter = LastStagedRowId();
    showStaged();
    const QString path = chosen.isEmpty() ? platform::messages().chooseOpenFile(
                             QStringLiteral("导入抄表单"), QString(), QStringLiteral("Excel (*.xlsx *.xls *.ods)"))
                                          : chosen;
    if (path.isEmpty()) {
        platform::messages().messageBox(QStringLiteral("请选择EXCEL数据表格！"));
        return;
    }
    platform::WorkbookImportCount count;
    try {
        const platform::WorksheetCells cells = platform::readFirstWorksheetWaiting(this, path, kBatchWorkbookLimits);
        count = StageBatchCells(cells, appState().MeterNames, [this](int done, int total) { progress(done, total); });
    } catch (const platform::SqlError &) {
        throw;
    } catch (const platform::WorkbookCancelled &cancelled) {
        // A cancelled read resets the bar to empty and reports the cancellation without staging
        // anything.
        progress(0, 3000);
        platform::messages().messageBox(cancelled.message());
        return;
    } catch (const platform::AppError &error) {
        platform::messages().messageBox(QStringLiteral("请选择EXCEL数据表格！") + QLatin1Char('\n') + error.message());
        return;
    }
    showStaged();
    // Refused rows replace the memo text. When nothing was refused, the memo keeps its earlier
    // content.
    if (!count.refused.isEmpty())
        m_memo->setPlainText(count.refused.join(QLatin1Char('\n')));
    // The "nothing to import" message is shown only when no row was staged and none refused; it
    // names the file and the row span kBatchFirstRow to kBatchLastRow.
    platform::messages().messageBox(count.staged == 0 && count.refused.isEmpty()
            ? platform::NothingToImportMessage(path, kBatchFirstRow, kBatchLastRow)
            : platform::ImportDoneMessage(count, kBatchLastRow));
}

void TfrmOperation2::ReviewStep()
{
    // Nothing happens until a query or import has opened the list through showStaged.
    if (!m_listOpen)
        return;
    m_memo->clear();
    const BatchResult result
        = ReviewBatch(StagedReadings(m_shownAfter), [this](int done, int total) { progress(done, total); });
    // The memo is replaced by the review lines. The same text is then written to the result file
    // after the user dismisses the message.
    m_memo->setPlainText(result.lines.join(QLatin1Char('\n')));
    platform::messages().messageBox(QStringLiteral("处理完毕！"));
    // room codes and readings: the user's alone, like the rest of the data folder
    // (never through a link planted there)
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QFile file;
    int descriptor = -1;
    try {
        descriptor = platform::paths::openForWriting(resultFile(), platform::paths::Opening::Empty, true);
    } catch (const platform::FileError &e) {
        platform::messages().messageBox(
            QStringLiteral("处理结果无法保存到") + resultFile() + QLatin1Char('\n') + e.message());
        return;
    }
    // QFile takes the descriptor with AutoCloseHandle, so once open succeeds, closing the QFile
    // closes the descriptor. If setPermissions fails after that, the descriptor still closes with
    // the QFile.
    if (!file.open(descriptor, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)
        || !file.setPermissions(ownerOnly)) {
        // Only when QFile never took the descriptor must it be closed by hand; otherwise it would
        // leak.
        if (!file.isOpen())
            ::close(descriptor);
        platform::messages().messageBox(QStringLiteral("处理结果无法保存到") + resultFile());
        return;
    }
    // The temporary stream flushes when it is destroyed at the end of this statement, and the file
    // closes when the QFile leaves scope.
    QTextStream(&file) << m_memo->toPlainText();
}

void TfrmOperation2::DeleteStagedRow()
{
    // The method does nothing with no open list or no current row.
    if (!cdsStat->Active() || cdsStat->Row() < 0)
        return;
    if (!platform::messages().ask(QStringLiteral("是否要删除该信息?")))
        return;
    // The row is deleted by its rid, and the list is then reread with the same boundary.
    const qint64 rid = cdsStat->FieldByName(QStringLiteral("rid")).AsLargeInt();
    GetAllClass().DataType().ExecSql(QStringLiteral("delete from plcb where rid = ?"), *cdsStat, {rid});
    showStaged();
}
