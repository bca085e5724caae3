#include "client/core/DatabaseChoice.h"

#include "client/core/Schema.h"
#include "lib/AllClass.h"
#include "lib/FileBase.h"
#include "platform/base/Error.h"

DatabaseChoice ReadDatabaseChoice(const QString &loginIniPath)
{
    TclassFileBase &files = GetAllClass().FileBase();
    const QString section = QStringLiteral("database");
    auto read = [&](const char *key) {
        return files.ReadIniString(loginIniPath, section, QString::fromLatin1(key)).trimmed();
    };
    DatabaseChoice choice;
    choice.server = read("engine").compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0;
    if (!choice.server)
        return choice;
    choice.settings.host = read("host");
    bool ok = false;
    const int port = read("port").toInt(&ok);
    choice.settings.port = ok && port > 0 ? port : 0; // libpq's own default otherwise
    choice.settings.database = read("dbname");
    choice.settings.user = read("user");
    choice.settings.service = read("service");
    choice.settings.rootCertificate = read("sslrootcert");
    return choice;
}

void CreateChosenSchema(const QString &dataFolder)
{
    const DatabaseChoice choice = ReadDatabaseChoice(dataFolder + QStringLiteral("login.ini"));
    if (!choice.server)
        return;
    const QString connection = QStringLiteral("kelvora_create_schema");
    try {
        core::EnsureServerSchema(platform::data::openServerDatabase(choice.settings, connection));
    } catch (const platform::AppError &) {
        platform::data::closeDatabase(connection);
        throw;
    }
    platform::data::closeDatabase(connection);
}
