/*
 * Lets a user pick a workbook, stage its tenant rows in a temporary table on the connection, and
 * save the staged rows once. Import clears any earlier staging and reads the first worksheet under
 * a wait dialog. StageTenantRows turns the cells into rows, which are written to client_dr;
 * cdsStat is then reopened on that table for the grid, and refused lines go to Memo1. CheckAndSave
 * hands the kept copy m_staged to SaveStagedTenants with today's date. m_imported and m_saved let
 * it act only after an import and only once per import, and both steps drive ProgressBar1 through
 * the callback that progressTo returns.
 */
#include "client/tenancy/uClient_dr.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/data/Connection.h"
#include "platform/base/Clock.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/WorkbookWaitDialog.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

using platform::GridColumn;

namespace {

// Runs an unprepared statement and turns a failure into the platform's statement error, carrying
// the connection's last error and the SQL text, so callers never check a return value.
void execOrRaise(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        throw platform::data::statementError(platform::data::connection(), query.lastError(), sql);
}

// What the grid lists: a table of this connection's own, holding the rows of the last import only.
void fillStagingTable(const QList<StagedTenant> &rows)
{
    // The temporary table belongs to the connection behind cdsPublic; showStagedRows opens cdsStat
    // under that same connection name, which is how the grid can read it.
    const QSqlDatabase db = DM().cdsPublic->Database();
    // The create, the delete and every insert share this transaction, and commit is reached only
    // when none of them threw.
    platform::Transaction tx(db);
    QSqlQuery query(db);
    execOrRaise(query,
        QStringLiteral("create temp table if not exists client_dr "
                       "(n INTEGER PRIMARY KEY, glc TEXT, fw_code TEXT, zkhname TEXT)"));
    // Emptying rather than dropping keeps the table for later imports; given an empty list, as
    // clearStaged passes, the table simply ends up empty.
    execOrRaise(query, QStringLiteral("delete from client_dr"));
    const QString sql = QStringLiteral("insert into client_dr (n, glc, fw_code, zkhname) values (?, ?, ?, ?)");
    query.prepare(sql);
    // n counts from 1 in list order, so the grid's "order by n" shows rows as staged; the third
    // row gets n = 3. glc, fw_code and zkhname receive name, phone and idNumber.
    for (int i = 0; i < rows.size(); ++i) {
        query.addBindValue(i + 1);
        query.addBindValue(rows.at(i).name);
        query.addBindValue(rows.at(i).phone);
        query.addBindValue(rows.at(i).idNumber);
        // The prepared insert is executed once per row, and the first failing row aborts the loop
        // by throwing, so commit is never reached.
        if (!query.exec())
            throw platform::data::statementError(db, query.lastError(), sql);
    }
    tx.commit();
}

} // namespace

TfrmClient_dr::TfrmClient_dr(QWidget *parent)
    : QDialog(parent)
    , cdsStat(new platform::Dataset(this))
{
    setObjectName(QStringLiteral("frmClient_dr"));
    setWindowTitle(QStringLiteral("客户资料批量导入"));

    cxGrid = new platform::DataGrid(this);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    GridColumn name = GridColumn::of(QStringLiteral("glc"), QStringLiteral("客户名称"));
    // The name column's footer shows the row count through the summary text.
    name.summary = GridColumn::Summary::RowCount;
    name.summaryText = QStringLiteral("客户数：%1");
    cxGrid->setColumns({name, GridColumn::of(QStringLiteral("fw_code"), QStringLiteral("联系电话")),
        GridColumn::of(QStringLiteral("zkhname"), QStringLiteral("身份证号"))});
    cxGrid->setDataset(cdsStat);

    auto *result = new QGroupBox(QStringLiteral("处理结果"), this);
    auto *resultLayout = new QVBoxLayout(result);
    Memo1 = new QPlainTextEdit(result);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    resultLayout->addWidget(Memo1);

    BitBtn1 = new QPushButton(QStringLiteral("导入客户资料"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("审核并保存"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Without auto-default, pressing Enter in the dialog starts neither an import nor a save.
    for (QPushButton *b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // This is only the starting scale; progressTo resets the range for each step.
    ProgressBar1->setRange(0, kImportLastRow);
    ProgressBar1->setValue(0);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(ProgressBar1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(cxGrid, 3);
    layout->addWidget(result, 1);
    resize(640, 480);

    platform::OnClickGuarded(BitBtn1, this, &TfrmClient_dr::Import);
    platform::OnClickGuarded(BitBtn2, this, &TfrmClient_dr::CheckAndSave);
}

TfrmClient_dr::~TfrmClient_dr() = default;

// Resets the bar to 0..maximum and returns a callback that moves it.
ImportProgress TfrmClient_dr::progressTo(int maximum)
{
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(0);
    // The callback captures this, so it must not outlive the window; Import and CheckAndSave only
    // use it during their own call.
    return [this](int reached) {
        ProgressBar1->setValue(reached);
        // the bar moves; the buttons wait until the step is over
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

void TfrmClient_dr::Import()
{
    const QString file = platform::messages().chooseOpenFile(
        QStringLiteral("导入客户资料"), QString(), QStringLiteral("Excel (*.xlsx *.xls *.ods)"));
    // An empty path means the chooser was dismissed, and the staged rows stay as they were.
    if (file.isEmpty())
        return;
    // the rows of an earlier file go first: a reading that is cancelled or refused leaves nothing to save
    clearStaged();
    TenantWorkbook workbook;
    try {
        const platform::WorksheetCells cells = platform::readFirstWorksheetWaiting(this, file, kTenantWorkbookLimits);
        workbook = StageTenantRows(cells, progressTo(kImportLastRow));
    } catch (const platform::WorkbookCancelled &e) {
        ProgressBar1->setValue(0);
        platform::messages().messageBox(e.message());
        return;
    } catch (const platform::WorkbookError &e) {
        ProgressBar1->setValue(0);
        platform::messages().messageBox(QStringLiteral("请选择EXCEL数据表格！\n") + e.message());
        return;
    }
    // The file counts as empty only when no row was kept and none was refused; a file whose rows
    // were all refused still goes on, so the memo lists the refusals.
    if (workbook.rows.isEmpty() && workbook.count.refused.isEmpty()) {
        ProgressBar1->setValue(0);
        platform::messages().messageBox(platform::NothingToImportMessage(file, kImportFirstRow, kImportLastRow));
        return;
    }
    fillStagingTable(workbook.rows);
    // m_staged is what CheckAndSave saves; the table only feeds the grid.
    m_staged = workbook.rows;
    m_imported = true;
    m_saved = false;
    // One refused line per memo line.
    Memo1->setPlainText(workbook.count.refused.join(QLatin1Char('\n')));
    showStagedRows();
    platform::messages().messageBox(platform::ImportDoneMessage(workbook.count, kImportLastRow));
}

void TfrmClient_dr::clearStaged()
{
    m_staged.clear();
    m_imported = false;
    m_saved = false;
    fillStagingTable({});
    showStagedRows();
}

void TfrmClient_dr::showStagedRows()
{
    // The connection name is set before each reopen, so the select runs on the connection that
    // holds the temporary table.
    cdsStat->SetConnectionName(DM().cdsPublic->ConnectionName());
    cdsStat->SetSql(QStringLiteral("select glc, fw_code, zkhname from client_dr order by n"));
    cdsStat->Open();
}

void TfrmClient_dr::CheckAndSave()
{
    // Before any import, or after a cleared or failed one, the click does nothing.
    if (!m_imported)
        return;
    if (m_saved) {
        platform::messages().messageBox(QStringLiteral("这些客户资料已经保存过了，请重新导入！"));
        return;
    }
    Memo1->clear();
    const TenantImportResult result
        = SaveStagedTenants(m_staged, platform::clock().today(), progressTo(int(m_staged.size())));
    // m_saved is set whatever the result holds, so further clicks only show the "already saved"
    // message until a new import clears the flag.
    m_saved = true;
    for (const QString &line : result.rejected)
        Memo1->appendPlainText(line);
    platform::messages().messageBox(
        QStringLiteral("处理完毕！\n保存 %1 条，未保存 %2 条。").arg(result.saved).arg(result.rejected.size()));
}

void OpenClientImport()
{
    // ShowForm is given only the form type and creates the window itself.
    GetAllClass().FormBase().ShowForm<TfrmClient_dr>();
}
