#include "client/tenancy/ClientImport.h"

#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "platform/base/Error.h"
#include "platform/data/Transaction.h"
#include "platform/workbook/WorkbookReader.h"

#include <QSqlError>
#include <QSqlQuery>

QList<StagedTenant> StageTenantRows(const platform::WorksheetCells &cells, const ImportProgress &progress)
{
    QList<StagedTenant> rows;
    for (int row = kImportFirstRow; row <= kImportLastRow; ++row) {
        const QString name = cells.text(row, 1);
        if (!name.trimmed().isEmpty())
            rows.append({name, cells.text(row, 2), cells.text(row, 3)});
        if (progress)
            progress(row);
    }
    return rows;
}

QList<StagedTenant> ReadTenantWorkbook(const QString &path, const ImportProgress &progress)
{
    return StageTenantRows(platform::readFirstWorksheet(path, platform::WorksheetLimits {kImportLastRow, 3}), progress);
}

TenantImportResult SaveStagedTenants(
    const QList<StagedTenant> &rows, const QDate &today, const ImportProgress &progress)
{
    TenantImportResult result;
    const QSqlDatabase db = DM().cdsPublic->Database();
    platform::Transaction tx(db);
    QSqlQuery insert(db);
    const QString sql
        = QStringLiteral("insert into baseinfo (id, flag, expand15, name, expand4, expand2) values (?, 2, ?, ?, ?, ?)");
    for (int i = 0; i < rows.size(); ++i) {
        const StagedTenant &row = rows.at(i);
        const QString number = QString::number(i + 1);
        if (row.name.trimmed().isEmpty()) {
            result.rejected << QStringLiteral("第") + number + QStringLiteral("条数据，客户名称不能为空！");
        } else if (row.phone.trimmed().isEmpty()) {
            result.rejected << QStringLiteral("第") + number + QStringLiteral("条数据，联系电话不能为空！");
        } else {
            const qint64 id = NextIdOn(db, QStringLiteral("baseinfo"));
            insert.prepare(sql);
            for (const QVariant &value :
                QVariantList {id, today.toString(Qt::ISODate), row.name, row.phone, row.idNumber})
                insert.addBindValue(value);
            if (!insert.exec())
                throw platform::SqlError(QStringLiteral("客户资料保存失败: ") + insert.lastError().text());
            ++result.saved;
        }
        if (progress)
            progress(i + 1);
    }
    tx.commit();
    return result;
}
