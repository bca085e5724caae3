/*
 * Rules of the record editors that need the database but no window: an amount in capital numerals,
 * a room's current deposits and tenant, whether a room row exists, when an operator row may be
 * deleted, and the text a weekly report starts with. The database lookups all go through the data
 * module's cdsPublic dataset.
 */
#include "client/tenancy/BaseinfoRules.h"

#include "client/core/DataModule.h"
#include "lib/AllClass.h"
#include "lib/DataType.h"
#include "lib/FormBase.h"
#include "lib/Money.h"

#include <QStringList>

namespace baseinfo {

QString AmountInWords(double amount)
{
    return GetAllClass().FormBase().MoneyToChinese(money::FloatToText(amount));
}

TenancyDeposits CurrentTenancyDeposits(const QString &roomCode)
{
    platform::Dataset &q = *DM().cdsPublic;
    TenancyDeposits d;
    // The fields are read from q after HasRows, so they come from the first current tenancy
    // (istrue = 1) of that room code that the query returns.
    if (!GetAllClass().DataType().HasRows(
            QStringLiteral("select * from client_into where istrue = 1 and fw_code = ?"), q, {roomCode}))
        return d;
    d.yj1 = q.FieldByName(QStringLiteral("yj1")).AsString();
    d.yj2 = q.FieldByName(QStringLiteral("yj2")).AsString();
    d.yj3 = q.FieldByName(QStringLiteral("yj3")).AsString();
    d.yj4 = q.FieldByName(QStringLiteral("yj4")).AsString();
    d.tenant = q.FieldByName(QStringLiteral("zkhname")).AsString();
    return d;
}

bool RoomExists(const QVariant &roomId)
{
    // A null id, or one that is blank as text, is no room, and the database is not asked.
    if (roomId.isNull() || roomId.toString().trimmed().isEmpty())
        return false;
    return GetAllClass().DataType().HasRows(
        QStringLiteral("select id from baseinfo where flag = 4 and id = ?"), *DM().cdsPublic, {roomId});
}

QString OperatorDeleteRefusal(const QString &code, const QVariant &id)
{
    if (code == QLatin1String("system"))
        return QStringLiteral("system操作员不能删除,只能修改密码!");
    TclassDataType &data = GetAllClass().DataType();
    platform::Dataset &q = *DM().cdsPublic;
    // Refused only when this operator has the right (is_field3 <> 0) and no other operator row has
    // it: with managers A and B, deleting A finds B and passes; with A alone it is refused. Apart
    // from system, an operator without the right is not refused here.
    const bool manages
        = data.HasRows(QStringLiteral("select id from baseinfo where flag = 9 and id = ? and is_field3 <> 0"), q, {id});
    if (manages
        && !data.HasRows(
            QStringLiteral("select id from baseinfo where flag = 9 and id <> ? and is_field3 <> 0"), q, {id}))
        return QStringLiteral("至少要保留一个有操作员管理权限的操作员!");
    return {};
}

QString WeeklyReportTemplate()
{
    // Each heading is followed by two empty lines to write under; the last line has none.
    const QStringList lines = {QStringLiteral("租户动态分析:(欠租金和管理费/欠薪/生产情况/设备投入等)"), QString(),
        QString(), QStringLiteral("本周日常工作完成情况:(保洁/安全管理/设备设施情况/事务处理等)"), QString(), QString(),
        QStringLiteral("其他：")};
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace baseinfo
