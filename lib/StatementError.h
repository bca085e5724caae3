#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <exception>

// A statement that failed, logged as LogErrorAndRaise logs it (the statement with its placeholders, never the values)
// and raised as platform::SqlError with what the operator needs to read: that the server connection has gone, that
// another workstation held the data too long (busy), or else the logged text.
[[noreturn]] void LogStatementErrorAndRaise(const QString &text, const QSqlDatabase &db, const QSqlError &error);
// The same when the failure is known only by its message (a query's error): that message is raised as it stands when
// it says the connection has gone or the data was busy.
[[noreturn]] void LogStatementErrorAndRaise(const QString &text, const QString &reason);

// An operation refused: the operator's sentence, followed on its own line by the reason when it is one the operator
// may read (an AppError's message; of a failed statement only the plain sentences: busy, connection lost, row changed
// meanwhile). A statement's or a driver's text is never shown: it is in the daily error log.
QString RefusalText(const QString &sentence, const std::exception &error);
