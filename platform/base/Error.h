#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// Base of the errors the system raises on purpose; the message is shown to the user as it stands.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A statement that failed; the message is the statement text (with its placeholders).
class SqlError : public AppError
{
public:
    using AppError::AppError;
};

// A file that could not be created, opened or written.
class FileError : public AppError
{
public:
    using AppError::AppError;
};

} // namespace platform
