/*
 * Works with rooms, which are the flag 4 rows of baseinfo. It builds the list statements, splits
 * and composes the "building#number" room codes and the internal codes kept in dxze, and turns
 * number texts into products and sums. Before a save, delete, check-in or check-out, it checks the
 * room; on a refusal it shows a message and returns false. CreateBatchRooms inserts a whole
 * comma-separated list of rooms in one transaction and records an outcome for each piece, which
 * BatchResultMessage turns into one message. Queries run on DM().cdsPublic through the class
 * library's data type helpers.
 */
#include "client/tenancy/RoomRecords.h"
#include "platform/data/LikePattern.h"

#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/base/FloatText.h"
#include "platform/base/Values.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Messages.h"

#include <QRegularExpression>
#include <QSet>

namespace rooms {

namespace {

// Every room list starts from this statement, and other statements append "and" clauses or the
// bm_id order to it.
const QString kAllRooms = QStringLiteral("select * from baseinfo where flag=4");
const QString kByOrder = QStringLiteral(" order by bm_id");

TclassDataType &data()
{
    return GetAllClass().DataType();
}

QString text(platform::Dataset &row, const char *field)
{
    return row.FieldByName(QString::fromLatin1(field)).AsString();
}

bool hasCurrentRoom(platform::Dataset &rooms)
{
    // A current room needs an open, non-empty dataset positioned on a valid row.
    return rooms.Active() && !rooms.IsEmpty() && rooms.Row() >= 0;
}

// The current room's code; "请选择房号!" when there is no room or it has no code.
bool roomChosen(platform::Dataset &rooms, QString &code)
{
    code = hasCurrentRoom(rooms) ? text(rooms, "code") : QString();
    if (code.isEmpty()) {
        platform::messages().messageBox(QStringLiteral("请选择房号!"));
        return false;
    }
    return true;
}

// expand10 marks a room as let; VacantRoomsSql selects the rooms where it is 0.
bool roomLet(platform::Dataset &rooms)
{
    return rooms.FieldByName(QStringLiteral("expand10")).AsBoolean();
}

bool rowExists(const QString &sql, const QVariantList &params)
{
    // Each existence check runs on DM().cdsPublic with bound parameters and only asks whether any
    // row came back.
    return data().HasRows(sql, *DM().cdsPublic, params);
}

} // namespace

// --- Lists -------------------------------------------------------------------------------------------------------

SqlStatement AllRoomsSql(bool ordered)
{
    return {ordered ? kAllRooms + kByOrder : kAllRooms, {}};
}

SqlStatement VacantRoomsSql()
{
    return {kAllRooms + QStringLiteral(" and expand10=0") + kByOrder, {}};
}

SqlStatement RoomFilterSql(const QString &roomText, const QString &internalText, bool ordered)
{
    // The parameters follow the placeholders' order: the room text is matched against code, and
    // the internal code text against dxze.
    QString sql = kAllRooms + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("code"))
        + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("dxze"));
    if (ordered)
        sql += kByOrder;
    return {sql, {platform::LikeContains(roomText), platform::LikeContains(internalText)}};
}

SqlStatement CurrentTenanciesSql()
{
    // A current tenancy is a client_into row with istrue=1.
    return {QStringLiteral("select fw_id,zkhname,jzlx,jfdate from client_into where istrue=1"), {}};
}

void OpenStatement(platform::Dataset &query, const SqlStatement &statement)
{
    data().OpenSql(statement.Sql, query, statement.Params);
}

// --- Codes -------------------------------------------------------------------------------------------------------

QString RoomNumberOf(const QString &code)
{
    // Example: "3#201" gives "201"; a code without '#' is returned whole.
    const qsizetype hash = code.indexOf(QLatin1Char('#'));
    return hash < 0 ? code : code.mid(hash + 1);
}

QString ComposeRoomCode(const QString &buildingNo, const QString &code)
{
    // Example: building "3" and code "201" give "3#201"; "5#201" is returned unchanged, whatever
    // the building.
    if (code.contains(QLatin1Char('#')))
        return code;
    return buildingNo + QLatin1Char('#') + code;
}

QString DefaultInternalCode(const QString &buildingNo, const QString &code)
{
    // The internal code drops the '#'. Example: "3#201" gives "3201", while "201" with building
    // "3" also gives "3201".
    const qsizetype hash = code.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return buildingNo + code;
    return code.left(hash) + code.mid(hash + 1);
}

// --- Amounts -----------------------------------------------------------------------------------------------------

std::optional<QString> ProductText(const QString &a, const QString &b)
{
    // Example: "2.5" and "4" give FloatToText(10). Either text that is not a number gives no
    // result.
    const std::optional<double> x = platform::NumberFromText(a);
    const std::optional<double> y = platform::NumberFromText(b);
    if (!x || !y)
        return std::nullopt;
    return platform::FloatToText(*x * *y);
}

std::optional<QString> SumText(const QStringList &values)
{
    // Blank entries are skipped, and any other non-number gives no result. Example: "1", "" and
    // "2.5" give FloatToText(3.5); an empty list gives FloatToText(0).
    double sum = 0;
    for (const QString &value : values) {
        if (value.trimmed().isEmpty())
            continue;
        const std::optional<double> n = platform::NumberFromText(value);
        if (!n)
            return std::nullopt;
        sum += *n;
    }
    return platform::FloatToText(sum);
}

// --- Saving, deleting, check-in and check-out ---------------------------------------------------------------------

bool IsInternalCodeFree(const QString &internalCode, bool newRoom, const QString &oldInternalCode)
{
    // On an existing room, rows holding its old internal code are excluded, so keeping the same
    // code passes. Example: editing a room from "3201" to "3201" finds nothing and is free.
    // NoCaseSql's clause follows each comparison.
    QString sql = QStringLiteral("select id from baseinfo where flag=4 and dxze = ?") + NoCaseSql();
    QVariantList params {internalCode};
    if (!newRoom) {
        sql += QStringLiteral(" and dxze <> ?") + NoCaseSql();
        params << oldInternalCode;
    }
    return !rowExists(sql, params);
}

bool CheckInternalCodeFree(const QString &internalCode, bool newRoom, const QString &oldInternalCode)
{
    if (IsInternalCodeFree(internalCode, newRoom, oldInternalCode))
        return true;
    platform::messages().messageBox(QStringLiteral("内部编码已经存在,请输入其他编码!"));
    return false;
}

bool PrepareRoomSave(platform::Dataset &room, const RoomShown &shown)
{
    // the rental type comes with the building, which is named first: the form shows no rental type to fill in
    const QStringList values {shown.RoomText, shown.RoomTypeName, shown.BuildingNo, text(room, "expand18"),
        shown.Address, text(room, "expand30"), text(room, "expand6"), text(room, "zdb")};
    const QStringList labels {QStringLiteral("房号"), QStringLiteral("房屋类型"), QStringLiteral("楼栋号"),
        QStringLiteral("出租类型"), QStringLiteral("房屋地址"), QStringLiteral("管理处"), QStringLiteral("总水表"),
        QStringLiteral("总电表")};
    if (!CheckAllNotEmpty(values, labels))
        return false;

    const QString internalCode = shown.InternalCode.trimmed();
    const bool newRoom = room.state() == platform::Dataset::State::Insert;
    // An empty internal code is not checked for clashes.
    if (!internalCode.isEmpty() && !CheckInternalCodeFree(internalCode, newRoom, shown.OldInternalCode))
        return false;

    // Example: code "201" with building "3" stores "201" in expand23 and "3#201" in code. A code
    // already holding '#' keeps its code, and its room number is the part after the '#'.
    const QString code = text(room, "code");
    room.FieldByName(QStringLiteral("expand23")).SetValue(RoomNumberOf(code));
    if (!code.contains(QLatin1Char('#')))
        room.FieldByName(QStringLiteral("code")).SetValue(ComposeRoomCode(shown.BuildingNo, code));
    if (text(room, "expand19").trimmed().isEmpty())
        room.FieldByName(QStringLiteral("expand19")).SetValue(QStringLiteral("0"));
    room.FieldByName(QStringLiteral("fwlx")).SetValue(shown.RoomTypeName);
    // bm_id, the lists' order key, becomes the room's own id; ResetRoomOrder sets every room's
    // bm_id back to 9999.
    room.FieldByName(QStringLiteral("bm_id")).SetValue(room.FieldByName(QStringLiteral("id")).AsLargeInt());
    return true;
}

bool RoomMayBeDeleted(platform::Dataset &rooms)
{
    // Without a current room, deletion is refused with no message.
    if (!hasCurrentRoom(rooms))
        return false;
    if (roomLet(rooms)) {
        platform::messages().messageBox(QStringLiteral("该房屋已经租出,不能删除,请先进行退房处理,再进行删除!"));
        return false;
    }
    return true;
}

bool RoomMayCheckIn(platform::Dataset &rooms)
{
    QString code;
    if (!roomChosen(rooms, code))
        return false;
    // Check-in needs a vacant room, and check-out (below) a let one. Both show the room code in
    // the refusal.
    if (roomLet(rooms)) {
        platform::messages().messageBox(code + QStringLiteral("房号已出租,请核对!"));
        return false;
    }
    return true;
}

bool RoomMayCheckOut(platform::Dataset &rooms)
{
    QString code;
    if (!roomChosen(rooms, code))
        return false;
    if (!roomLet(rooms)) {
        platform::messages().messageBox(code + QStringLiteral("房号") + QStringLiteral("还没出租，请核对!"));
        return false;
    }
    return true;
}

void LockRoom(const QVariant &roomId)
{
    // The engine's row-locking clause is appended to the select of this one room. The local
    // dataset that ran it is dropped when the function returns.
    platform::Dataset lock;
    GetAllClass().DataType().OpenSql(QStringLiteral("select id from baseinfo where flag=4 and id=?")
            + platform::data::lockRowsSql(platform::data::currentEngine()),
        lock, {roomId});
}

// --- Batch creation ----------------------------------------------------------------------------------------------

const QStringList &BatchNumberColumns()
{
    // The sixteen number inputs of a batch; the first three are also the text columns.
    static const QStringList columns {QStringLiteral("expand1"), QStringLiteral("expand4"), QStringLiteral("expand5"),
        QStringLiteral("ckzj"), QStringLiteral("expand13"), QStringLiteral("expand14"), QStringLiteral("field1"),
        QStringLiteral("field2"), QStringLiteral("field3"), QStringLiteral("field4"), QStringLiteral("field5"),
        QStringLiteral("field6"), QStringLiteral("z1"), QStringLiteral("z2"), QStringLiteral("z3"),
        QStringLiteral("z4")};
    return columns;
}

namespace {

// The columns stored as texts; the others are REAL.
bool isTextColumn(const QString &column)
{
    return column == QLatin1String("expand1") || column == QLatin1String("expand4")
        || column == QLatin1String("expand5");
}

QString numberText(const BatchRoomInput &input, const QString &column)
{
    // The first pair naming the column wins. A column with no pair reads as empty, which counts as
    // 0.
    for (const auto &n : input.Numbers)
        if (n.first == column)
            return n.second.trimmed();
    return {};
}

// The value bound for a number column: an empty input counts 0.
QVariant numberValue(const BatchRoomInput &input, const QString &column)
{
    // Example: an empty expand4 binds "0", and an empty z1 binds 0.0. A typed value that is not a
    // number throws AppError, even though CheckBatchInput normally refuses it first.
    const QString typed = numberText(input, column);
    if (typed.isEmpty())
        return isTextColumn(column) ? QVariant(QStringLiteral("0")) : QVariant(0.0);
    const std::optional<double> n = platform::NumberFromText(typed);
    if (!n)
        throw platform::AppError(QStringLiteral("输入不正确,请输入数值型!"));
    if (isTextColumn(column))
        return platform::NumberTextFromInput(typed).value_or(typed);
    return *n;
}

QString roomTypeId(const QString &item)
{
    // A room type item is "id$name". Example: "12$Flat" gives id "12" and name "Flat"; "12$A$B"
    // gives name "A$B", because the name is everything after the first '$'.
    return item.section(QLatin1Char('$'), 0, 0);
}

QString roomTypeName(const QString &item)
{
    return item.section(QLatin1Char('$'), 1);
}

} // namespace

// Splits on both the ASCII and the full-width comma and trims each piece. Empty pieces between
// commas are kept, so that they can be reported. Example: " 101,，102, " gives "101", "" and "102";
// the trailing empty rest is dropped, and empty text gives an empty list.
QStringList SplitRoomNumbers(const QString &text)
{
    QStringList pieces;
    QString rest = text.trimmed();
    static const QRegularExpression commas(QStringLiteral("[,，]"));
    for (;;) {
        const qsizetype comma = rest.indexOf(commas);
        if (comma < 0)
            break;
        pieces << rest.left(comma).trimmed();
        rest = rest.mid(comma + 1).trimmed();
    }
    if (!rest.isEmpty())
        pieces << rest;
    return pieces;
}

bool CheckBatchInput(const BatchRoomInput &input, QString *invalidColumn)
{
    auto refuse = [](const QString &message) {
        platform::messages().messageBox(message);
        return false;
    };
    // The checks run in order and stop at the first failure, which is reported in a message. The
    // room type must have a numeric id before its '$'.
    if (input.BuildingNo.trimmed().isEmpty())
        return refuse(QStringLiteral("楼栋号不能为空!"));
    if (input.RoomNumbers.trimmed().isEmpty())
        return refuse(QStringLiteral("房号不能为空!"));
    if (input.RoomType.trimmed().isEmpty() || roomTypeId(input.RoomType).isEmpty())
        return refuse(QStringLiteral("房屋类型不能为空!"));
    if (!platform::NumberFromText(roomTypeId(input.RoomType)))
        return refuse(QStringLiteral("房屋类型不能为空!"));
    for (const QString &column : BatchNumberColumns()) {
        const QString typed = numberText(input, column);
        // Only the first bad column is reported, through invalidColumn when the caller passed one.
        // Its label gets a full-width colon unless it already ends with one.
        if (!typed.isEmpty() && !platform::NumberFromText(typed)) {
            if (invalidColumn)
                *invalidColumn = column;
            QString label = input.NumberLabels.value(column);
            if (!label.isEmpty() && !label.endsWith(QStringLiteral("：")))
                label += QStringLiteral("：");
            return refuse(label + QStringLiteral("输入不正确,请输入数值型!"));
        }
    }
    return true;
}

QList<BatchPiece> CreateBatchRooms(const BatchRoomInput &input)
{
    const QString building = input.BuildingNo.trimmed();
    const QString rentalType = GetBuildingRentalType(building);
    const QString typeId = roomTypeId(input.RoomType);
    const QString typeName = roomTypeName(input.RoomType);

    // Thirty columns; the values list in the loop below must name them in this exact order.
    const QStringList columns {QStringLiteral("id"), QStringLiteral("expand7"), QStringLiteral("code"),
        QStringLiteral("expand8"), QStringLiteral("expand18"), QStringLiteral("expand1"), QStringLiteral("expand2"),
        QStringLiteral("expand4"), QStringLiteral("expand5"), QStringLiteral("expand13"), QStringLiteral("expand14"),
        QStringLiteral("field1"), QStringLiteral("field2"), QStringLiteral("field3"), QStringLiteral("field4"),
        QStringLiteral("field5"), QStringLiteral("field6"), QStringLiteral("expand11"), QStringLiteral("expand12"),
        QStringLiteral("expand30"), QStringLiteral("expand6"), QStringLiteral("zdb"), QStringLiteral("ckzj"),
        QStringLiteral("flag"), QStringLiteral("z1"), QStringLiteral("z2"), QStringLiteral("z3"), QStringLiteral("z4"),
        QStringLiteral("fwlx"), QStringLiteral("dxze")};
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("insert into baseinfo(%1) values(%2)")
                               .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));

    QList<BatchPiece> pieces;
    QSet<QString> taken; // codes and internal codes of this batch, case folded as the database compares them
    platform::Transaction tx(DM().cdsPublic->Database());
    LockCodesOf(kRoomFlag); // no other workstation saves a room code until this batch ends
    const QStringList numbers = SplitRoomNumbers(input.RoomNumbers);
    // Each piece gets the first outcome that applies: empty, repeated in this batch, code already
    // stored, or internal code taken. Example: building "3" with "101,102,101" inserts 3#101 and
    // 3#102, and marks the third piece Repeated. The insert branch sets no Result, so a created
    // piece keeps the one BatchPiece starts with.
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        BatchPiece piece;
        piece.Position = int(i) + 1;
        piece.RoomNumber = numbers.at(i);
        piece.Code = building + QLatin1Char('#') + piece.RoomNumber;
        piece.InternalCode = building + piece.RoomNumber;
        if (piece.RoomNumber.isEmpty()) {
            piece.Result = BatchPiece::Outcome::Empty;
        } else if (taken.contains(piece.Code.toCaseFolded())) {
            piece.Result = BatchPiece::Outcome::Repeated;
        } else if (rowExists(QStringLiteral("select id from baseinfo where flag=4 and code = ?") + NoCaseSql(),
                       {piece.Code})) {
            piece.Result = BatchPiece::Outcome::CodeExists;
        } else if (taken.contains(QStringLiteral("\n") + piece.InternalCode.toCaseFolded())
            || !IsInternalCodeFree(piece.InternalCode, true, QString())) {
            piece.Result = BatchPiece::Outcome::InternalCodeExists;
        } else {
            // The id is taken on the same database as the transaction, so it is drawn inside the
            // batch.
            const qint64 id = NextIdOn(DM().cdsPublic->Database(), QStringLiteral("baseinfo"));
            // Values follow the column list position by position. expand11 and expand12 start at
            // 0, and flag is kRoomFlag.
            const QVariantList values {id, building, piece.Code, typeId.toLongLong(), rentalType,
                numberValue(input, QStringLiteral("expand1")), input.Orientation,
                numberValue(input, QStringLiteral("expand4")), numberValue(input, QStringLiteral("expand5")),
                numberValue(input, QStringLiteral("expand13")), numberValue(input, QStringLiteral("expand14")),
                numberValue(input, QStringLiteral("field1")), numberValue(input, QStringLiteral("field2")),
                numberValue(input, QStringLiteral("field3")), numberValue(input, QStringLiteral("field4")),
                numberValue(input, QStringLiteral("field5")), numberValue(input, QStringLiteral("field6")), 0, 0,
                input.Office, input.WaterMeter, input.PowerMeter, numberValue(input, QStringLiteral("ckzj")), kRoomFlag,
                numberValue(input, QStringLiteral("z1")), numberValue(input, QStringLiteral("z2")),
                numberValue(input, QStringLiteral("z3")), numberValue(input, QStringLiteral("z4")), typeName,
                piece.InternalCode};
            ExecSqlOrRaise(insert, values);
            // Codes are recorded only after a successful insert, so skipped pieces never block
            // later ones.
            taken.insert(piece.Code.toCaseFolded());
            taken.insert(QStringLiteral("\n") + piece.InternalCode.toCaseFolded());
        }
        pieces << piece;
    }
    // The commit comes only after every piece is handled. An exception from an insert or from
    // numberValue leaves before it.
    tx.commit();
    return pieces;
}

QString BatchResultMessage(const QList<BatchPiece> &pieces)
{
    QStringList created;
    QStringList skipped;
    for (const BatchPiece &p : pieces) {
        switch (p.Result) {
        case BatchPiece::Outcome::Created:
            created << p.Code;
            break;
        case BatchPiece::Outcome::Empty:
            skipped << QStringLiteral("第%1个房号为空").arg(p.Position);
            break;
        case BatchPiece::Outcome::Repeated:
            skipped << p.Code + QStringLiteral("(重复输入)");
            break;
        case BatchPiece::Outcome::CodeExists:
            skipped << p.Code + QStringLiteral("(房号已经存在)");
            break;
        case BatchPiece::Outcome::InternalCodeExists:
            skipped << p.Code + QStringLiteral("(内部编码") + p.InternalCode + QStringLiteral("已经存在)");
            break;
        }
    }
    const QString separator = QStringLiteral("、");
    // With nothing skipped, only the created count and codes are shown. Example: three created
    // gives the "3" count and the codes joined by the list separator. With skips, the created part
    // is replaced by a none-created line when nothing was inserted, and the skipped count and
    // reasons follow.
    if (skipped.isEmpty())
        return QStringLiteral("批量增加完毕!\n已增加%1间：").arg(created.size()) + created.join(separator);
    QString message = created.isEmpty()
        ? QStringLiteral("没有增加任何房间!")
        : QStringLiteral("批量增加完毕!\n已增加%1间：").arg(created.size()) + created.join(separator);
    message += QStringLiteral("\n未增加%1个：").arg(skipped.size()) + skipped.join(separator);
    return message;
}

// --- Display order -----------------------------------------------------------------------------------------------

void ResetRoomOrder()
{
    // Every room's bm_id becomes 9999, so the rooms lose their display order until each one is
    // saved again and gets its own id.
    ExecSqlOrRaise(QStringLiteral("update baseinfo set bm_id=9999 where flag=4"));
}

} // namespace rooms
