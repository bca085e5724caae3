/*
 * Turns the [database] section of login.ini into a DatabaseChoice, and for the schema command
 * opens the server it names, creates the tables and checks that every required one is there. The
 * schema step works on one named connection, which is closed both when it succeeds and when it
 * raises AppError.
 */
#include "client/core/DatabaseChoice.h"

#include "client/core/Schema.h"
#include "lib/AllClass.h"
#include "lib/FileBase.h"
#include "platform/base/Error.h"
#include "platform/data/Dialect.h"

#include <QFileInfo>
#include <QStringList>

DatabaseChoice ReadDatabaseChoice(const QString &loginIniPath)
{
    TclassFileBase &files = GetAllClass().FileBase();
    const QString section = QStringLiteral("database");
    auto read = [&](const char *key) {
        return files.ReadIniString(loginIniPath, section, QString::fromLatin1(key)).trimmed();
    };
    DatabaseChoice choice;
    // The engine is trimmed and compared case-insensitively. Any value other than postgres, an
    // absent key included, leaves server false and stops before any other key is read.
    choice.server = read("engine").compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0;
    if (!choice.server)
        return choice;
    choice.settings.host = read("host");
    bool ok = false;
    const int port = read("port").toInt(&ok);
    // For example, "5432" gives 5432, while "", "abc", "0" or "-1" all give 0.
    choice.settings.port = ok && port > 0 ? port : 0; // libpq's own default otherwise
    choice.settings.database = read("dbname");
    choice.settings.user = read("user");
    choice.settings.service = read("service");
    choice.settings.rootCertificate = read("sslrootcert");
    choice.settings.serverUser = read("serveruser");
    // The absolute folder of login.ini, the base for a relative sslrootcert.
    choice.settings.dataFolder = QFileInfo(loginIniPath).absolutePath();
    return choice;
}

void CreateChosenSchema(const QString &dataFolder)
{
    // The folder is joined without a separator, so it must end with one: "/data/" gives
    // "/data/login.ini".
    const QString login = dataFolder + QStringLiteral("login.ini");
    const DatabaseChoice choice = ReadDatabaseChoice(login);
    if (!choice.server)
        throw platform::AppError(login + QStringLiteral(" 没有指定数据库服务器（[database] 一节的 engine=postgres），"
                                                        "没有建立数据表。"));
    const QString connection = QStringLiteral("kelvora_create_schema");
    try {
        const QSqlDatabase db = platform::data::openServerDatabase(choice.settings, connection);
        core::EnsureServerSchema(db);
        QStringList missing;
        for (const QString &table : core::RequiredTables())
            if (!platform::data::tableExists(db, table))
                missing << table;
        if (!missing.isEmpty())
            throw platform::AppError(
                QStringLiteral("数据库中缺少数据表：") + missing.join(QStringLiteral(", ")));
    } catch (const platform::AppError &) {
        platform::data::closeDatabase(connection);
        throw;
    }
    platform::data::closeDatabase(connection);
}
