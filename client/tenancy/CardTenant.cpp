/*
 * Backs the identity-card dialog: it picks the card reader named in login.ini, lists the tenant
 * types, and turns a read card into a new tenant row. A save first checks the form. Then, in one
 * transaction, it takes the next baseinfo id, copies the card's photo under a name built from the
 * identity number or that id, and inserts the row. The photo is copied before the insert because
 * the row stores its path.
 */
#include "client/tenancy/CardTenant.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/IdNumberFileName.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/idcard/LibraryCardReader.h"
#include "platform/idcard/SimulatedCardReader.h"
#include "platform/ini/IniFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString loginSetting(const QString &appPath, const char *key)
{
    // appPath is joined to the file name directly, so it must already end with a separator.
    return platform::ini::readString(
        appPath + QStringLiteral("login.ini"), QStringLiteral("login1"), QString::fromLatin1(key))
        .trimmed();
}

// The photo's file name: the identity number when it is a valid one, else a name made from the tenant's id, so
// nothing read from a card ever reaches a path.
QString photoFileName(const QString &idNumber, qint64 tenantId)
{
    // Only a number that passes the file-name check is used; tenant 57 with an unusable number
    // gets card57.bmp.
    if (IsValidIdNumberForFileName(idNumber))
        return idNumber + QStringLiteral(".bmp");
    return QStringLiteral("card") + QString::number(tenantId) + QStringLiteral(".bmp");
}

// Copies the card photo over any earlier one of the same name; the destination's path, empty when it failed.
QString copyCardPhoto(const QString &source, const QString &appPath, const QString &fileName)
{
    // QFile::copy does not overwrite and QFile::rename does not replace an existing file, hence
    // the staged .new copy and the removals. A failed copy leaves an earlier photo in place, while
    // a failed rename after the removal leaves none.
    const QDir data(appPath);
    if (!data.mkpath(QStringLiteral("image")))
        return QString();
    const QString target = data.filePath(QStringLiteral("image/") + fileName);
    const QString staged = target + QStringLiteral(".new");
    QFile::remove(staged);
    if (!QFile::copy(source, staged))
        return QString();
    QFile::remove(target);
    if (!QFile::rename(staged, target)) {
        QFile::remove(staged);
        return QString();
    }
    return target;
}

} // namespace

std::unique_ptr<platform::idcard::IdCardReader> MakeCardReader(const QString &appPath)
{
    // A library setting wins over the simulator setting; both are read trimmed.
    const QString library = loginSetting(appPath, "sfz_lib");
    if (!library.isEmpty())
        return std::make_unique<platform::idcard::LibraryCardReader>(library, appPath);
    const QString card = loginSetting(appPath, "sfz_sim");
    if (!card.isEmpty())
        return std::make_unique<platform::idcard::SimulatedCardReader>(QDir(appPath).absoluteFilePath(card), appPath);
    throw platform::idcard::IdCardError(QStringLiteral("没有设置身份证阅读器。"));
}

QStringList LoadTenantTypes()
{
    platform::Dataset &query = *DM().cdsPublic;
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from baseinfo where flag=115"), query);
    QStringList codes;
    for (query.First(); !query.Eof(); query.Next())
        codes << query.FieldByName(QStringLiteral("code")).AsString();
    return codes;
}

SavedCardTenant SaveCardTenant(const CardTenantForm &form, const QString &appPath)
{
    if (form.tenantName.trimmed().isEmpty())
        throw CardTenantError(QStringLiteral("客户名称不能为空！"));
    const QDate birth = QDate::fromString(form.birth, Qt::ISODate);
    // The card part is checked apart from the typed name, so its message tells the operator to
    // read the card again; birth must be yyyy-MM-dd.
    if (form.contactName.trimmed().isEmpty() || form.idNumber.isEmpty() || !birth.isValid())
        throw CardTenantError(QStringLiteral("身份证信息不完整，请重新读卡！"));

    SavedCardTenant saved;
    const QSqlDatabase db = DM().cdsPublic->Database();
    platform::Transaction tx(db);
    saved.id = NextIdOn(db, QStringLiteral("baseinfo"));
    const QString photo = QDir(appPath).filePath(QStringLiteral("photo.bmp"));
    // With no photo.bmp in the data folder the row is saved without a photo, and photoCopyFailed
    // stays false.
    if (QFileInfo(photo).isFile()) {
        saved.photoPath = copyCardPhoto(photo, appPath, photoFileName(form.idNumber, saved.id));
        saved.photoCopyFailed = saved.photoPath.isEmpty();
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "insert into baseinfo (id, flag, code, expand7, expand8, expand15, expand3, expand2, expand1, expand9, "
        "expand5, expand4, name, expand19, dxze, tp, clientflag) "
        "values (?, 2, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Bound by position: id, code (the id as text), expand7 company, expand15 today, expand3
    // contact, expand2 identity number, expand1 sex, expand9 birth, expand5 native place, expand4
    // phone, name, expand19 bank account, dxze tenant type, tp photo path or null, and clientflag.
    // flag 2 and expand8 1 are literals in the statement.
    const QVariantList values = {saved.id, QString::number(saved.id), appState().CompanyName,
        platform::clock().today().toString(Qt::ISODate), form.contactName, form.idNumber, form.sex,
        birth.toString(Qt::ISODate), form.nativePlace, form.phone, form.tenantName, form.bankAccount, form.tenantType,
        saved.photoPath.isEmpty() ? QVariant() : QVariant(saved.photoPath), kSaveStamp};
    for (const QVariant &value : values)
        insert.addBindValue(value);
    if (!insert.exec())
        throw platform::data::statementError(db, insert.lastError(), QStringLiteral("客户资料保存失败"));
    // A throw before this line leaves the transaction uncommitted.
    tx.commit();
    return saved;
}
