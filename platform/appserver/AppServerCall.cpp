/*
 * Builds the JSON body of an application server call and turns the server's answer into a
 * CallResult. A Call made by one of the four factory functions goes through EncodeRequest. The
 * answer body goes through DecodeAnswer with the same CallKind, which checks the answer's
 * estimated memory, parses it, checks ok and passes the object to the decoder for that kind. Each
 * failure comes back as a CallResult holding a status and a message.
 */
#include "AppServerCall.h"

#include "AnswerWeight.h"

#include "platform/base/PeerText.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace platform::appserver {

namespace {

// Whole numbers up to 2^53 survive a JSON number exactly.
constexpr double ExactIntegerLimit = 9007199254740992.0;

QJsonValue ToJson(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const qint64 number = value.toLongLong();
        // Beyond 2^53 a double would lose digits, so such a number goes as its decimal text, e.g.
        // 2^60 as "1152921504606846976".
        if (std::abs(static_cast<double>(number)) <= ExactIntegerLimit)
            return static_cast<double>(number);
        return QString::number(number);
    }
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 number = value.toULongLong();
        if (static_cast<double>(number) <= ExactIntegerLimit)
            return static_cast<double>(number);
        return QString::number(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // NaN and infinities have no JSON form and go as null.
        return std::isfinite(number) ? QJsonValue(number) : QJsonValue(QJsonValue::Null);
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        // Any other type goes as QVariant::toString, empty when it has no text form.
        return value.toString();
    }
}

QVariant FromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // 3.0 comes back as the integer 3 and 2.5 as a double; arrays, objects and null give an
        // invalid QVariant.
        if (std::floor(number) == number && std::abs(number) <= ExactIntegerLimit)
            return static_cast<qlonglong>(number);
        return number;
    }
    case QJsonValue::String:
        return value.toString();
    default:
        return {};
    }
}

CallResult BadAnswer(const QString &what)
{
    return CallResult::Failure(CallStatus::BadAnswer, QStringLiteral("应用服务器的应答无法识别：%1").arg(what));
}

CallResult DecodeTable(const QJsonObject &answer)
{
    const QJsonValue columns = answer.value(QStringLiteral("columns"));
    const QJsonValue rows = answer.value(QStringLiteral("rows"));
    // Any fault rejects the whole answer: no partial table is returned.
    if (!columns.isArray() || !rows.isArray())
        return BadAnswer(QStringLiteral("没有列或行"));
    CallResult result;
    for (const QJsonValue &column : columns.toArray()) {
        if (!column.isString())
            return BadAnswer(QStringLiteral("列名不是文字"));
        result.table.columns.append(column.toString());
    }
    const QJsonArray rowArray = rows.toArray();
    result.table.rows.reserve(rowArray.size());
    for (const QJsonValue &row : rowArray) {
        const QJsonArray values = row.toArray();
        // Each row needs exactly one value per column, so Table::value can index any row by
        // column.
        if (!row.isArray() || values.size() != result.table.columns.size())
            return BadAnswer(QStringLiteral("行的值数与列数不符"));
        QVariantList out;
        out.reserve(values.size());
        for (const QJsonValue &value : values)
            out.append(FromJson(value));
        result.table.rows.append(std::move(out));
    }
    return result;
}

CallResult DecodeMax(const QJsonObject &answer)
{
    if (!answer.contains(QStringLiteral("value")))
        return BadAnswer(QStringLiteral("没有值"));
    const QJsonValue value = answer.value(QStringLiteral("value"));
    CallResult result;
    // A null value leaves max as a fresh CallResult has it.
    if (value.isNull())
        return result; // no row, or max() of an empty table
    if (value.isDouble()) {
        const double number = value.toDouble();
        // A fraction or a number past 2^53 is refused, since it cannot be taken as an exact
        // integer.
        if (std::floor(number) != number || std::abs(number) > ExactIntegerLimit)
            return BadAnswer(QStringLiteral("最大值不是整数：%1").arg(number));
        result.max = static_cast<qint64>(number);
        return result;
    }
    if (value.isString()) {
        // A number sent as text, as ToJson sends large integers, is trimmed and read; a blank text
        // counts as null.
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return result;
        bool ok = false;
        result.max = text.toLongLong(&ok);
        if (!ok)
            return BadAnswer(QStringLiteral("最大值不是整数：%1").arg(PeerText(text)));
        return result;
    }
    return BadAnswer(QStringLiteral("最大值不是整数"));
}

CallResult DecodeExec(const QJsonObject &answer)
{
    const QJsonValue rows = answer.value(QStringLiteral("rowsAffected"));
    if (!rows.isDouble())
        return BadAnswer(QStringLiteral("没有受影响的行数"));
    CallResult result;
    // The count is truncated toward zero.
    result.rowsAffected = static_cast<qint64>(rows.toDouble());
    return result;
}

CallResult DecodeHmd(const QJsonObject &answer)
{
    const QJsonValue value = answer.value(QStringLiteral("answer"));
    CallResult result;
    // A string is taken as it stands and a number as its text through FromJson, so 5 gives "5",
    // not "5.0"; null or missing leaves answer unset, and anything else is refused.
    if (value.isString())
        result.answer = value.toString();
    else if (value.isDouble())
        result.answer = FromJson(value).toString();
    else if (!value.isNull() && !value.isUndefined())
        return BadAnswer(QStringLiteral("黑名单应答不是文字"));
    return result;
}

} // namespace

QString CallName(CallKind kind)
{
    // The names sent as call in the request.
    switch (kind) {
    case CallKind::OpenData:
        return QStringLiteral("FOnOpenData");
    case CallKind::GetMax:
        return QStringLiteral("FOnGetMax");
    case CallKind::ExecData:
        return QStringLiteral("FOnExecData");
    case CallKind::IsHmd:
        return QStringLiteral("FIsHmd");
    }
    return {};
}

Call FOnOpenData(const QString &sql, const QVariantList &params)
{
    return {CallKind::OpenData, sql, params};
}

Call FOnGetMax(const QString &sql, const QVariantList &params)
{
    return {CallKind::GetMax, sql, params};
}

Call FOnExecData(const QString &sql, const QVariantList &params)
{
    return {CallKind::ExecData, sql, params};
}

Call FIsHmd(const QString &idNumber)
{
    // No statement: the identity number travels as the only parameter, which EncodeRequest sends
    // as idNumber.
    return {CallKind::IsHmd, {}, {idNumber}};
}

int Table::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        // Names match without regard to case; the first matching column wins.
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Table::value(int row, const QString &column) const
{
    const int index = columnIndex(column);
    if (row < 0 || row >= rows.size() || index < 0)
        return {};
    // A row shorter than the column list gives an invalid QVariant rather than failing.
    return rows.at(row).value(index);
}

CallResult CallResult::Failure(CallStatus status, const QString &error)
{
    CallResult result;
    result.status = status;
    result.error = error;
    return result;
}

QByteArray EncodeRequest(const Call &call, const QString &serverName)
{
    QJsonObject request;
    // Every request carries protocol 1, the call name and the server name; IsHmd sends only
    // idNumber, the others sql and params converted by ToJson.
    request.insert(QStringLiteral("protocol"), 1);
    request.insert(QStringLiteral("call"), CallName(call.kind));
    request.insert(QStringLiteral("server"), serverName);
    if (call.kind == CallKind::IsHmd) {
        request.insert(QStringLiteral("idNumber"), call.params.value(0).toString());
    } else {
        request.insert(QStringLiteral("sql"), call.sql);
        QJsonArray params;
        for (const QVariant &param : call.params)
            params.append(ToJson(param));
        request.insert(QStringLiteral("params"), params);
    }
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

CallResult DecodeAnswer(CallKind kind, const QByteArray &body)
{
    // The weight is reckoned before parsing, so an answer too heavy for AnswerMemoryBudget is
    // never parsed; the message gives the budget in MB, 48.
    if (AnswerWeight(body) > AnswerMemoryBudget) {
        return CallResult::Failure(CallStatus::BadAnswer,
            QStringLiteral("应用服务器的应答数据过多，读入需要超过 %1 MB 内存，已放弃读取")
                .arg(AnswerMemoryBudget / (1024 * 1024)));
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return BadAnswer(QStringLiteral("不是JSON对象"));
    const QJsonObject answer = document.object();
    // ok must be exactly JSON true; 1, "true" or a missing ok all count as a refusal.
    if (answer.value(QStringLiteral("ok")) != QJsonValue(true)) {
        const QString error = answer.value(QStringLiteral("error")).toString();
        return CallResult::Failure(CallStatus::Refused,
            QStringLiteral("应用服务器拒绝了请求：%1")
                .arg(error.isEmpty() ? QStringLiteral("未说明原因") : PeerText(error)));
    }
    switch (kind) {
    case CallKind::OpenData:
        return DecodeTable(answer);
    case CallKind::GetMax:
        return DecodeMax(answer);
    case CallKind::ExecData:
        return DecodeExec(answer);
    case CallKind::IsHmd:
        return DecodeHmd(answer);
    }
    // Reached only for a kind outside the four cases.
    return BadAnswer(QStringLiteral("未知的调用"));
}

} // namespace platform::appserver
