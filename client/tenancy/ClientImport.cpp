/*
 * Imports tenants from a workbook in two stages. StageTenantRows reads rows 2 to 1000 of the first
 * worksheet into staged name, phone and identity-number rows, and counts the rows read, refused
 * and staged. SaveStagedTenants checks each staged row and inserts the accepted ones into baseinfo
 * as kind 2. It uses one transaction on the connection of cdsPublic and commits only after the
 * last row. Both stages report their progress through the same callback type.
 */
#include "client/tenancy/ClientImport.h"

#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "platform/data/Connection.h"
#include "platform/base/Error.h"
#include "platform/data/Transaction.h"
#include "platform/workbook/WorkbookReader.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// A tenant on file already holds this identity number (an empty one belongs to nobody).
bool tenantOnFile(const QSqlDatabase &db, const QString &idNumber)
{
    // An empty number matches no one, so rows without a number are never rejected as duplicates.
    if (idNumber.isEmpty())
        return false;
    // Both sides are upper-cased, and the stored value is trimmed, so 'x' and 'X' count as the
    // same number.
    const QString sql
        = QStringLiteral("select 1 from baseinfo where flag = 2 and upper(trim(expand2)) = upper(?) limit 1");
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(idNumber);
    if (!query.exec())
        throw platform::data::statementError(db, query.lastError(), sql);
    return query.next();
}

} // namespace

TenantWorkbook StageTenantRows(const platform::WorksheetCells &cells, const ImportProgress &progress)
{
    TenantWorkbook result;
    result.count.cutOff = cells.cutOff();
    const QStringList captions {QStringLiteral("客户名称"), QStringLiteral("联系电话"), QStringLiteral("身份证号")};
    for (int row = kImportFirstRow; row <= kImportLastRow; ++row) {
        // Counts every row with data in any of the three columns, including rows skipped below for
        // a blank name.
        if (platform::RowHoldsData(cells, row, 3))
            ++result.count.read;
        const QString name = cells.text(row, 1);
        // A name cell without a value is still taken, so a formula whose result is missing reaches
        // the refusal check instead of passing as blank.
        const bool taken = !name.trimmed().isEmpty() || cells.cell(row, 1).lacksValue();
        if (!taken) {
            // a blank name: skipped
        } else if (const std::optional<QString> refusal = platform::FormulaRefusal(cells, row, captions)) {
            result.count.refused << *refusal;
        } else {
            result.rows.append({name, cells.text(row, 2), cells.text(row, 3)});
        }
        // Progress is reported for every row from 2 to 1000, whether the row was taken or not.
        if (progress)
            progress(row);
    }
    result.count.staged = int(result.rows.size());
    return result;
}

TenantWorkbook ReadTenantWorkbook(
    const QString &path, const ImportProgress &progress, const platform::WorkbookWait &wait)
{
    return StageTenantRows(platform::readFirstWorksheet(path, kTenantWorkbookLimits, wait), progress);
}

TenantImportResult SaveStagedTenants(
    const QList<StagedTenant> &rows, const QDate &today, const ImportProgress &progress)
{
    TenantImportResult result;
    const QSqlDatabase db = DM().cdsPublic->Database();
    // The commit comes only after the last row; a statement error throws before it is reached.
    platform::Transaction tx(db);
    QSqlQuery insert(db);
    const QString sql
        = QStringLiteral("insert into baseinfo (id, flag, expand15, name, expand4, expand2) values (?, 2, ?, ?, ?, ?)");
    for (int i = 0; i < rows.size(); ++i) {
        const StagedTenant &row = rows.at(i);
        // Numbered from 1 by position in the staged list, not by worksheet row.
        const QString number = QString::number(i + 1);
        if (row.name.trimmed().isEmpty()) {
            result.rejected << QStringLiteral("第") + number + QStringLiteral("条数据，客户名称不能为空！");
        } else if (row.phone.trimmed().isEmpty()) {
            result.rejected << QStringLiteral("第") + number + QStringLiteral("条数据，联系电话不能为空！");
        } else if (tenantOnFile(db, row.idNumber.trimmed())) {
            result.rejected << QStringLiteral("第") + number + QStringLiteral("条数据，身份证号")
                    + row.idNumber.trimmed() + QStringLiteral("已有客户资料，没有重复保存！");
        } else {
            const qint64 id = NextIdOn(db, QStringLiteral("baseinfo"));
            insert.prepare(sql);
            for (const QVariant &value :
                QVariantList {id, today.toString(Qt::ISODate), row.name, row.phone, row.idNumber})
                insert.addBindValue(value);
            if (!insert.exec())
                throw platform::data::statementError(db, insert.lastError(), QStringLiteral("客户资料保存失败"));
            ++result.saved;
        }
        // Reported after each staged row, whether it was saved or rejected.
        if (progress)
            progress(i + 1);
    }
    tx.commit();
    return result;
}
