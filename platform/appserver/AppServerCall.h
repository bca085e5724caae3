#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace platform::appserver {

// The remote calls of the vendor's application server.
enum class CallKind {
    OpenData, // FOnOpenData: a SELECT, answered with a table
    GetMax, // FOnGetMax: a statement whose first value is a number (max(id)); no value counts as 0
    ExecData, // FOnExecData: a statement that changes data, answered with the rows affected
    IsHmd, // FIsHmd: is an identity number on the blacklist
};

// The wire name of a call ("FOnOpenData" ...).
QString CallName(CallKind kind);

// One call: the statement and its parameters travel separately; the server binds them.
struct Call
{
    CallKind kind = CallKind::OpenData;
    QString sql; // with '?' placeholders; empty for IsHmd
    QVariantList params; // in placeholder order; for IsHmd the identity number
};

Call FOnOpenData(const QString &sql, const QVariantList &params = {});
Call FOnGetMax(const QString &sql, const QVariantList &params = {});
Call FOnExecData(const QString &sql, const QVariantList &params = {});
Call FIsHmd(const QString &idNumber);

// A result set: column names and rows of values in column order. Integral numbers read as qlonglong, NULL as an
// invalid QVariant.
struct Table
{
    QStringList columns;
    QList<QVariantList> rows;

    int columnIndex(const QString &name) const; // without regard to case; -1 when absent
    QVariant value(int row, const QString &column) const;
};

enum class CallStatus {
    Ok,
    NotConfigured, // no address set: nothing was sent
    InvalidSettings, // address or port unusable: nothing was sent
    ConnectFailed, // refused, unreachable, unknown host, TLS failure
    ConnectTimeout,
    CallTimeout, // connected, but no complete answer in time
    Refused, // the server answered with an error (a statement it rejects, an unknown server name ...)
    BadAnswer, // an HTTP error status or an answer that is not the protocol's
    Cancelled, // the client went away before the answer came
};

struct CallResult
{
    CallStatus status = CallStatus::Ok;
    QString error; // what went wrong, ready to show; empty when ok
    Table table; // OpenData
    qint64 max = 0; // GetMax
    qint64 rowsAffected = 0; // ExecData
    QString answer; // IsHmd: "1" means listed

    bool ok() const { return status == CallStatus::Ok; }
    bool isListed() const { return answer == QStringLiteral("1"); } // IsHmd
    static CallResult Failure(CallStatus status, const QString &error);
};

// The request body of a call.
QByteArray EncodeRequest(const Call &call, const QString &serverName);

// The result carried by a 200 answer's body.
CallResult DecodeAnswer(CallKind kind, const QByteArray &body);

} // namespace platform::appserver
