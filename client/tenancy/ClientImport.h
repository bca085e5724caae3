#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/workbook/ImportCount.h"
#include "platform/workbook/WorkbookReader.h"

// The tenant import without its window: the workbook's rows and the tenant rows made from them.

// One row of the workbook: columns A, B and C as the workbook gives them.
struct StagedTenant
{
    QString name; // glc
    QString phone; // fw_code
    QString idNumber; // zkhname
};

// Called with the row (or item) number reached, so long work can show its progress.
using ImportProgress = std::function<void(int)>;

// The first rows read: 2 to 1000 (row 1 is the heading).
constexpr int kImportFirstRow = 2;
constexpr int kImportLastRow = 1000;
// What is read of the workbook: the rows up to the last one taken, the three columns.
constexpr platform::WorksheetLimits kTenantWorkbookLimits {kImportLastRow, 3};

// The rows taken from a workbook and how many rows it held.
struct TenantWorkbook
{
    QList<StagedTenant> rows;
    platform::WorkbookImportCount count;
};

// The rows 2 to 1000 of the first worksheet whose column A holds more than blanks, in sheet order; a row with a
// formula whose result the workbook does not give is refused (count.refused). Throws WorkbookError when the file
// cannot be read, WorkbookCancelled when `wait` stops the reading.
TenantWorkbook ReadTenantWorkbook(
    const QString &path, const ImportProgress &progress = {}, const platform::WorkbookWait &wait = {});
TenantWorkbook StageTenantRows(const platform::WorksheetCells &cells, const ImportProgress &progress = {});

struct TenantImportResult
{
    int saved = 0;
    QStringList rejected; // one line per row not saved, numbered among the staged rows from 1
};

// Inserts a current tenant (kind 2) for every staged row with a name and a phone whose identity number no tenant
// on file holds yet, all in one transaction: either every such row is saved or, when the database fails
// (SqlError), none.
TenantImportResult SaveStagedTenants(
    const QList<StagedTenant> &rows, const QDate &today, const ImportProgress &progress = {});
