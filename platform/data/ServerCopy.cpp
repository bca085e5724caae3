/*
 * Writes rows into a PostgreSQL table with COPY FROM STDIN on the libpq connection beneath a Qt
 * SQL connection. copyRows checks the connection and its transaction state, has copyText turn the
 * flat value list into COPY text (appendValue per value, appendDouble for doubles), then starts
 * COPY, sends the whole text in one piece, ends the copy and reads its result. Every value is
 * converted before any statement is sent, so a value of an unhandled kind yields NotTaken with
 * nothing on the wire. Each path that sent a statement drains the remaining results so the driver
 * finds the connection ready.
 */
#include "platform/data/ServerCopy.h"

#include "platform/base/TabEscape.h"
#include "platform/data/Connection.h"

#include <QByteArray>
#include <QVariant>

#include <libpq-fe.h>

#include <cmath>
#include <optional>
#include <string_view>

namespace platform::data {

namespace {

// A double as the driver writes it: its shortest exact form (a whole number without a decimal point).
void appendDouble(QByteArray &out, double d)
{
    // Whole numbers below 1e15 go out without a decimal point (3.0 as "3"); negative zero is kept
    // out of that branch, so its sign is not lost to "0".
    if (std::isnan(d))
        out += "NaN";
    else if (std::isinf(d))
        out += d > 0 ? "Infinity" : "-Infinity";
    else if (d == std::trunc(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d)))
        out += QByteArray::number(qint64(d));
    else
        out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

// One value in COPY's text format; nothing for a kind the rows are not written with here.
bool appendValue(QByteArray &out, const QVariant &value)
{
    // "\N" is COPY's NULL marker in text format.
    if (value.isNull()) {
        out += "\\N";
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        // a null text is NULL, as the driver binds it
        const QString &text = *static_cast<const QString *>(value.constData());
        if (text.isNull()) {
            out += "\\N";
            return true;
        }
        const QByteArray utf8 = text.toUtf8();
        appendTabEscaped(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
        return true;
    }
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        out += QByteArray::number(value.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        out += QByteArray::number(value.toULongLong());
        return true;
    case QMetaType::Double:
        appendDouble(out, value.toDouble());
        return true;
    // Any other kind (a bool, a date, bytes) reports false, and copyText then gives up on the
    // whole batch.
    default:
        return false;
    }
}

// A row ends after every `columns` values: with 3 columns and 6 values the separators run tab,
// tab, newline, tab, tab, newline; copyRows has already refused an empty column list, so the
// modulo never divides by zero.
std::optional<QByteArray> copyText(const QVariantList &values, int columns)
{
    QByteArray out;
    out.reserve(values.size() * 6);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!appendValue(out, values.at(i)))
            return std::nullopt;
        out += (i + 1) % columns == 0 ? '\n' : '\t';
    }
    return out;
}

// The result's own message first; the connection's message when there is no result or its message
// is empty.
QString serverMessage(PGconn *conn, const PGresult *result = nullptr)
{
    const char *text = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    return QString::fromUtf8(text && *text ? text : PQerrorMessage(conn)).trimmed();
}

// libpq accepts no new command until PQgetResult has returned null.
void drainResults(PGconn *conn)
{
    while (PGresult *rest = PQgetResult(conn))
        PQclear(rest);
}

} // namespace

CopyOutcome copyRows(const QSqlDatabase &db, const QString &table, const QStringList &columns,
    const QVariantList &values, QString *error)
{
    // the driver's libpq connection (its type named by libpq's struct)
    auto *conn = static_cast<PGconn *>(driverHandle(db, "pg_conn*"));
    if (!conn || columns.isEmpty() || PQstatus(conn) != CONNECTION_OK)
        return CopyOutcome::NotTaken;
    // a statement still handing out rows (or a failed transaction) is left to the driver
    const PGTransactionStatusType state = PQtransactionStatus(conn);
    // Only an idle session or one inside a healthy transaction is used; active, failed and unknown
    // states return NotTaken.
    if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS)
        return CopyOutcome::NotTaken;
    const std::optional<QByteArray> text = copyText(values, int(columns.size()));
    if (!text)
        return CopyOutcome::NotTaken;

    const QByteArray statement
        = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    PGresult *start = PQexec(conn, statement.constData());
    // *error is written without a check, so callers must pass a valid pointer.
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        *error = serverMessage(conn, start);
        PQclear(start);
        drainResults(conn);
        return CopyOutcome::Failed;
    }
    PQclear(start);
    const bool sent = PQputCopyData(conn, text->constData(), int(text->size())) == 1;
    // Ending the copy with an error text makes the server abort the COPY when the data could not
    // be sent.
    const bool ended = PQputCopyEnd(conn, sent ? nullptr : "rows not sent") == 1;
    PGresult *end = PQgetResult(conn);
    // Written only when the data went out, the end was accepted and the single final result
    // reports success.
    const bool written = sent && ended && PQresultStatus(end) == PGRES_COMMAND_OK;
    if (!written)
        *error = serverMessage(conn, end);
    PQclear(end);
    drainResults(conn);
    return written ? CopyOutcome::Written : CopyOutcome::Failed;
}

} // namespace platform::data
