/*
 * Finds report templates in the report folder under the program's path, and prepares them with a
 * dataset, the office's caption variables, memo texts and an optional notice. The pages are then
 * shown in the one shared preview window. PrintTemplate first opens job.Sql into job.Data and
 * stops when no row comes back. Before preparing, it may run the notice dialog registered through
 * SetPrintNoticeDialog.
 */
#include "client/core/PrintReport.h"

#include "client/core/AppState.h"
#include "client/core/uPreView.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Messages.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QWidget>

#include <iterator>

namespace {

// Empty until a dialog is registered; PrintTemplate then skips the question.
std::function<void()> s_noticeDialog;

// The name the template's master band reads its rows by.
QString masterDatasetName(const platform::report::Template &report)
{
    const platform::report::Band *master = report.band(platform::report::BandType::MasterData);
    // "frDBDataSet1" when the template has no master band or its band names no dataset.
    return master && !master->dataset.isEmpty() ? master->dataset : QStringLiteral("frDBDataSet1");
}

// The office's meter and fee names of fields.ini, as variables named after their keys ("Ffield_rs",
// "Ffield_field0", ...), so a template prints the captions the windows show.
void setCaptionVariables(platform::report::Report &report)
{
    static const char *const meterKeys[] = {"rs", "ls", "db", "mq"};
    static const char *const feeKeys[]
        = {"field0", "field01", "field1", "field2", "field3", "field4", "field5", "field6"};
    // Key i gets caption i, so the order matters: "rs" gets MeterCaption(0) and "field0" gets
    // FeeCaption(0).
    for (std::size_t i = 0; i < std::size(meterKeys); ++i)
        report.SetVariable(QStringLiteral("Ffield_") + QLatin1String(meterKeys[i]), MeterCaption(i));
    for (std::size_t i = 0; i < std::size(feeKeys); ++i)
        report.SetVariable(QStringLiteral("Ffield_") + QLatin1String(feeKeys[i]), FeeCaption(i));
}

// The print job's name as the printer's queue shows it: the window that prints, else the template.
QString documentName(const QString &templateFile)
{
    // A modal dialog is preferred, as it is the window that prints while it is open.
    const QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    const QString title = window ? window->windowTitle().trimmed() : QString();
    return title.isEmpty() ? templateFile : title;
}

} // namespace

QString TemplatePath(const QString &templateFile)
{
    // Falls back to the data folder when AppPath is empty.
    QString folder = appState().AppPath;
    if (folder.isEmpty())
        folder = platform::paths::dataFolder();
    return platform::paths::withTrailingSeparator(folder) + QStringLiteral("report/") + templateFile;
}

void SetPrintNoticeDialog(std::function<void()> dialog)
{
    s_noticeDialog = std::move(dialog);
}

platform::report::PreparedReport PrepareTemplate(const PrintJob &job)
{
    platform::report::Report report;
    report.LoadFromFile(TemplatePath(job.TemplateFile));
    report.SetTwoPass(true);
    setCaptionVariables(report);
    if (job.Data) {
        // A dataset name in the job overrides the name the master band reads by.
        const QString name = job.DatasetName.isEmpty() ? masterDatasetName(report.GetTemplate()) : job.DatasetName;
        report.SetDataset(name, job.Data);
    }
    for (const auto &[memo, text] : job.Memos)
        report.SetMemoText(memo, text);
    // Set after the job's memos, so the notice text wins over a job memo of the same name.
    if (job.Notice)
        report.SetMemoText(PrintNoticeMemo, appState().PrintNoticeText);
    return report.Prepare();
}

bool PrintTemplate(const PrintJob &job)
{
    if (!job.Data)
        return false;
    if (!job.Sql.isEmpty())
        GetDataType().OpenSql(job.Sql, *job.Data, job.Params);
    if (!job.Data->Active() || job.Data->IsEmpty()) {
        if (!job.NoRowMessage.isEmpty())
            platform::messages().messageBox(job.NoRowMessage);
        return false;
    }
    // The dialog runs only when the job has a notice, the setting is "1" and a dialog is
    // registered. It runs before PrepareTemplate reads PrintNoticeText.
    if (job.Notice && appState().AskNoticeOnPrint == QLatin1String("1") && s_noticeDialog)
        s_noticeDialog();

    platform::report::PreparedReport pages;
    try {
        pages = PrepareTemplate(job);
    } catch (const platform::AppError &e) {
        platform::messages().messageBox(e.message());
        return false;
    }

    pages.title = documentName(job.TemplateFile);
    // The preview window is reused when one exists.
    TFrmPreView *preview = FrmPreView();
    if (!preview)
        preview = new TFrmPreView(); // kept for the rest of the run, like the main block's
    preview->ShowReport(pages);
    return true;
}
