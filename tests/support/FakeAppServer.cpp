/*
 * A fake application server for tests that takes one HTTP request per connection on localhost and
 * answers with JSON drawn from an in-memory SQLite database. Bytes collect in a per-socket
 * property until the header and the Content-Length body have arrived. `respond` then sets the
 * status and records valid requests. `answer` checks the server name and call, and `runStatement`
 * turns the query result into JSON. The reply is written after `m_delayMs`, and then the
 * connection is closed. Tests seed tables through `createVendorTables`/`exec` and call `start`
 * before the client connects.
 */
#include "FakeAppServer.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

namespace {

// A header that goes past 64 KiB without its blank line, or a Content-Length above 16 MiB, gets a
// 400 reply without any waiting.
constexpr qsizetype MaxHeaderBytes = 64 * 1024;
constexpr qsizetype MaxBodyBytes = 16 * 1024 * 1024;

QJsonObject Refusal(const QString &error)
{
    return QJsonObject {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// Whole doubles below 2^53 in magnitude bind as integers, so 3.0 becomes 3 while 2.5 stays a
// double. Booleans become 1/0, and arrays, objects and null become an invalid QVariant.
QVariant ToParam(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::floor(number) == number && std::abs(number) < 9007199254740992.0)
            return static_cast<qlonglong>(number);
        return number;
    }
    case QJsonValue::String:
        return value.toString();
    default:
        return {};
    }
}

// Every numeric column type comes back as a JSON double, and all other types come back as their
// string form.
QJsonValue ToJson(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString();
    }
}

// Parameters are bound by position in list order. `error` is only written on a prepare or exec
// failure, so callers must pass an empty string and test it afterwards.
QSqlQuery Prepared(const QSqlDatabase &db, const QString &sql, const QVariantList &params, QString *error)
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return query;
    }
    for (const QVariant &param : params)
        query.addBindValue(param);
    if (!query.exec())
        *error = query.lastError().text();
    return query;
}

} // namespace

FakeAppServer::FakeAppServer(const QString &serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(serverName)
    , m_connectionName(QStringLiteral("fake_appserver_%1").arg(reinterpret_cast<quintptr>(this)))
    , m_server(new QTcpServer(this))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // An in-memory database lives only as long as this connection, so all tables and rows are lost
    // when the server is destroyed.
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    connect(m_server, &QTcpServer::newConnection, this, &FakeAppServer::onNewConnection);
}

FakeAppServer::~FakeAppServer()
{
    stop();
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool FakeAppServer::start(quint16 port)
{
    if (m_server->isListening())
        return true;
    // Port 0 falls back to the port remembered from an earlier start. That lets a stopped server
    // come back on the same port.
    if (!m_server->listen(QHostAddress::LocalHost, port ? port : m_port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void FakeAppServer::stop()
{
    m_server->close();
    // Accepted sockets are reparented to this object, which is why findChildren reaches every open
    // connection.
    const auto sockets = findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

bool FakeAppServer::isListening() const
{
    return m_server->isListening();
}

platform::appserver::ServerSettings FakeAppServer::settings() const
{
    platform::appserver::ServerSettings settings;
    settings.address = QStringLiteral("127.0.0.1");
    settings.port = m_port;
    settings.serverName = m_serverName;
    return settings;
}

bool FakeAppServer::createVendorTables()
{
    return exec(QStringLiteral("create table wt (id integer primary key, title text, wt text, jd text, zh text, "
                               "isjd integer not null default 0)"))
        && exec(QStringLiteral("create table sys_gg (id integer primary key, gg text, ggdate text, "
                               "flag integer not null default 0)"));
}

bool FakeAppServer::exec(const QString &sql, const QVariantList &params)
{
    QString error;
    Prepared(QSqlDatabase::database(m_connectionName), sql, params, &error);
    if (!error.isEmpty())
        qWarning("fake application server: %s: %s", qPrintable(sql), qPrintable(error));
    return error.isEmpty();
}

QVariant FakeAppServer::scalar(const QString &sql, const QVariantList &params)
{
    QString error;
    QSqlQuery query = Prepared(QSqlDatabase::database(m_connectionName), sql, params, &error);
    return error.isEmpty() && query.next() ? query.value(0) : QVariant();
}

void FakeAppServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeAppServer::onReadyRead(QTcpSocket *socket)
{
    // Once a reply is queued, later bytes on the socket are ignored.
    if (socket->property("answered").toBool())
        return;
    // A request can arrive across several readyRead signals, so the partial bytes are kept in a
    // dynamic property between calls.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > MaxHeaderBytes)
            respond(socket, {}, {}, {});
        return;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    qsizetype length = 0;
    // Header names are compared without regard to case, and the last Content-Length wins. With no
    // such header the body length is 0, and an unparsable value also reads as 0.
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    if (length < 0 || length > MaxBodyBytes) {
        respond(socket, {}, {}, {});
        return;
    }
    // Waits for the rest of the body. For example, with headerEnd 100 and length 20, the buffer
    // needs at least 124 bytes.
    if (buffer.size() - headerEnd - 4 < length)
        return;
    // Any bytes after the declared length are ignored.
    respond(socket, requestLine.value(0), requestLine.value(1), buffer.mid(headerEnd + 4, length));
}

void FakeAppServer::respond(
    QTcpSocket *socket, const QByteArray &method, const QByteArray &path, const QByteArray &body)
{
    socket->setProperty("answered", true);
    QByteArray status = "200 OK";
    QJsonObject answerObject;
    // An empty method means the size limits were exceeded or the request line was blank.
    if (method.isEmpty()) {
        status = "400 Bad Request";
        answerObject = Refusal(QStringLiteral("bad request"));
    } else if (method != "POST") {
        status = "405 Method Not Allowed";
        answerObject = Refusal(QStringLiteral("only POST"));
    } else if (path != platform::appserver::EndpointPath) {
        status = "404 Not Found";
        answerObject = Refusal(QStringLiteral("no such path"));
    } else {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject()) {
            status = "400 Bad Request";
            answerObject = Refusal(QStringLiteral("body is not a JSON object"));
        } else {
            // Only well-formed POSTs to the endpoint are recorded, and they are recorded even when
            // `answer` then refuses them.
            m_requests.append(document.object());
            answerObject = answer(document.object());
        }
    }
    const QByteArray json = QJsonDocument(answerObject).toJson(QJsonDocument::Compact);
    const QByteArray response = "HTTP/1.1 " + status
        + "\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(json.size()) + "\r\n\r\n" + json;
    // Using the socket as context means the reply is dropped if the socket has already been
    // deleted by stop or disconnect.
    QTimer::singleShot(m_delayMs, socket, [socket, response] {
        socket->write(response);
        socket->disconnectFromHost();
    });
}

QJsonObject FakeAppServer::answer(const QJsonObject &request)
{
    const QString server = request.value(QStringLiteral("server")).toString();
    // The request's `server` field must equal the name given at construction.
    if (server != m_serverName)
        return Refusal(QStringLiteral("unknown server: %1").arg(server));
    const QString call = request.value(QStringLiteral("call")).toString();
    if (call == QStringLiteral("FIsHmd")) {
        // The blacklist check answers with the string "1" or "0", not a boolean.
        const bool listed = m_blacklist.contains(request.value(QStringLiteral("idNumber")).toString());
        return QJsonObject {{QStringLiteral("ok"), true}, {QStringLiteral("answer"), listed ? "1" : "0"}};
    }
    if (call != QStringLiteral("FOnOpenData") && call != QStringLiteral("FOnGetMax")
        && call != QStringLiteral("FOnExecData"))
        return Refusal(QStringLiteral("unknown call: %1").arg(call));
    const QString sql = request.value(QStringLiteral("sql")).toString();
    // Statements are matched against the allowed set by exact text.
    if (!m_allowed.contains(sql))
        return Refusal(QStringLiteral("statement not allowed: %1").arg(sql));
    QVariantList params;
    for (const QJsonValue &param : request.value(QStringLiteral("params")).toArray())
        params.append(ToParam(param));
    return runStatement(call, sql, params);
}

QJsonObject FakeAppServer::runStatement(const QString &call, const QString &sql, const QVariantList &params)
{
    QString error;
    QSqlQuery query = Prepared(QSqlDatabase::database(m_connectionName), sql, params, &error);
    if (!error.isEmpty())
        return Refusal(error);
    QJsonObject result {{QStringLiteral("ok"), true}};
    // FOnExecData reports only the affected-row count. The other two calls require a SELECT.
    if (call == QStringLiteral("FOnExecData")) {
        result.insert(QStringLiteral("rowsAffected"), query.numRowsAffected());
        return result;
    }
    if (!query.isSelect())
        return Refusal(QStringLiteral("not a query: %1").arg(sql));
    if (call == QStringLiteral("FOnGetMax")) {
        // FOnGetMax returns the first column of the first row, or null when there are no rows.
        result.insert(QStringLiteral("value"), query.next() ? ToJson(query.value(0)) : QJsonValue(QJsonValue::Null));
        return result;
    }
    const QSqlRecord record = query.record();
    QJsonArray columns;
    // Column names come from the result record, and each row array follows the same order.
    for (int i = 0; i < record.count(); ++i)
        columns.append(record.fieldName(i));
    QJsonArray rows;
    while (query.next()) {
        QJsonArray row;
        for (int i = 0; i < record.count(); ++i)
            row.append(ToJson(query.value(i)));
        rows.append(row);
    }
    result.insert(QStringLiteral("columns"), columns);
    result.insert(QStringLiteral("rows"), rows);
    return result;
}
