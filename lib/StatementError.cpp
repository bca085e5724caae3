/*
 * Turns a failed statement into a logged error and a raised platform::SqlError, and builds the
 * text shown when an operation is refused.
 */
#include "lib/StatementError.h"

#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/messages/Guarded.h"

void LogStatementErrorAndRaise(const QString &text, const QSqlDatabase &db, const QSqlError &error)
{
    try {
        // The SqlError thrown by the log call holds the logged text; it is replaced by the
        // statement error built from db and error, with that text as its message.
        GetAllClass().FileBase().LogErrorAndRaise(text);
    } catch (const platform::SqlError &logged) {
        throw platform::data::statementError(db, error, logged.message(), false);
    }
}

void LogStatementErrorAndRaise(const QString &text, const QString &reason)
{
    try {
        GetAllClass().FileBase().LogErrorAndRaise(text);
    } catch (const platform::SqlError &) {
        // Only these two reasons replace the logged error; any other reason lets the logged error
        // pass on as thrown.
        if (reason == platform::data::connectionLostMessage() || reason.startsWith(platform::kDatabaseBusyText))
            throw platform::SqlError(reason);
        throw;
    }
}

QString RefusalText(const QString &sentence, const std::exception &error)
{
    const QString reason = platform::errorText(error); // SQLite's busy text becomes the busy sentence here
    const bool statement = dynamic_cast<const platform::SqlError *>(&error) != nullptr;
    const bool plain = !statement || reason == platform::kDatabaseBusyText
        || reason == platform::data::connectionLostMessage() || reason == platform::data::kRowChangedText;
    return plain && !reason.trimmed().isEmpty() ? sentence + QLatin1Char('\n') + reason : sentence;
}
