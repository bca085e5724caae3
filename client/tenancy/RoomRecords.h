#pragma once

#include "client/core/SqlCatalogue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace platform {
class Dataset;
}

// The rules of the room records (baseinfo rows of kind 4) that run without a window: the room lists, the code a
// room is stored under, the amounts worked out from what was typed, the checks before a room is saved, deleted,
// checked in or out, batch creation, and the display order.
namespace rooms {

constexpr int kRoomFlag = 4;
inline const QString kRoomLabel = QStringLiteral("房屋信息");

// --- Lists -------------------------------------------------------------------------------------------------------

// Every room; ordered by the display order bm_id unless told otherwise.
SqlStatement AllRoomsSql(bool ordered = true);
// The rooms not let (expand10 off), by display order.
SqlStatement VacantRoomsSql();
// The rooms whose code contains roomText and whose internal code contains internalText (empty matches all; a null
// counts as empty). The texts match as typed: quotes, '%' and '_' are plain characters.
SqlStatement RoomFilterSql(const QString &roomText, const QString &internalText, bool ordered = true);
// The current tenancies by room (cdsStat1): fw_id, zkhname, jzlx, jfdate.
SqlStatement CurrentTenanciesSql();
// Opens a statement into a query (a failure is logged and raised as SqlError).
void OpenStatement(platform::Dataset &query, const SqlStatement &statement);

// --- Codes -------------------------------------------------------------------------------------------------------

// The room number of a code: the part after its first '#', or the whole code when it has none.
QString RoomNumberOf(const QString &code);
// The code a room is stored under: the building number, '#' and the room number; a code that already holds a '#'
// stays as it is.
QString ComposeRoomCode(const QString &buildingNo, const QString &code);
// The internal code a room gets when none was typed: its building part and room number run together (building A,
// room 101 or A#101: A101; a typed B#7 keeps its own building part: B7).
QString DefaultInternalCode(const QString &buildingNo, const QString &code);

// --- Amounts -----------------------------------------------------------------------------------------------------

// a × b written as amounts are written into texts (FloatToText); nothing when either text is empty or no number.
std::optional<QString> ProductText(const QString &a, const QString &b);
// The sum of the texts, an empty one counting 0; nothing when one is no number.
std::optional<QString> SumText(const QStringList &values);

// --- Saving, deleting, check-in and check-out ---------------------------------------------------------------------

// What the room window shows of the room being saved, beside the row itself.
struct RoomShown
{
    QString RoomText; // the 房号 input
    QString RoomTypeName; // the room type as its list shows it
    QString BuildingNo; // the building number as its list shows it
    QString Address; // the building's address as shown
    QString InternalCode; // the 内部编码 input
    QString OldInternalCode; // the internal code the edited room had
};

// No other room has the internal code: a new room's must be unused; an edited room may keep its old one.
bool IsInternalCodeFree(const QString &internalCode, bool newRoom, const QString &oldInternalCode);
// The same, with the refusal "内部编码已经存在,请输入其他编码!" shown.
bool CheckInternalCodeFree(const QString &internalCode, bool newRoom, const QString &oldInternalCode);

// The checks and computed columns before the pending room row is saved, in order: the required values, the internal
// code's uniqueness, the room number (expand23), the full code, expand19, the room type name (fwlx) and the display
// order (bm_id := id). False with the message shown when a check stops the save (nothing is changed then).
bool PrepareRoomSave(platform::Dataset &room, const RoomShown &shown);

// The current room may be deleted: there is one and it is not let ("该房屋已经租出..." otherwise).
bool RoomMayBeDeleted(platform::Dataset &rooms);
// The current room may be checked in: there is one ("请选择房号!") and it is vacant.
bool RoomMayCheckIn(platform::Dataset &rooms);
// The current room may be checked out: there is one and it is let.
bool RoomMayCheckOut(platform::Dataset &rooms);
// Inside the current write transaction: another workstation's check-in or reading of the room waits until this
// transaction ends, so what is read of the room from here on stays true until the writes land. Raises SqlError.
void LockRoom(const QVariant &roomId);

// --- Batch creation ----------------------------------------------------------------------------------------------

// What the batch window was given.
struct BatchRoomInput
{
    QString BuildingNo;
    QString RoomNumbers; // separated by "," or "，"
    QString RoomType; // the list item: type id, "$", type name
    QString Office = QStringLiteral("管理处");
    QString WaterMeter = QStringLiteral("总水表");
    QString PowerMeter = QStringLiteral("总电表");
    QString Orientation;
    // the numbers by their column: expand1 (area), expand4 (deposit), expand5 (rent), ckzj, expand13, expand14,
    // field1 .. field6, z1 .. z4
    QList<QPair<QString, QString>> Numbers;
    // the labels the window shows beside the number columns, named in the message for a bad number
    QMap<QString, QString> NumberLabels;
};

// The number columns of a batch, in the order the window shows them.
const QStringList &BatchNumberColumns();

// One piece of the room-number text and what became of it.
struct BatchPiece
{
    enum class Outcome { Created, Empty, Repeated, CodeExists, InternalCodeExists };
    int Position = 0; // 1 for the first piece
    QString RoomNumber;
    QString Code;
    QString InternalCode;
    Outcome Result = Outcome::Created;
};

// The room numbers of the text, in order: the pieces between the commas ("," or the full-width "，"), trimmed, an
// empty piece included; a comma at the end adds no piece.
QStringList SplitRoomNumbers(const QString &text);

// The required choices and every number, before anything is written: the message of the first fault and false.
// invalidColumn is set to the number column that is no number.
bool CheckBatchInput(const BatchRoomInput &input, QString *invalidColumn = nullptr);

// Creates the rooms in one transaction, skipping empty pieces, repeats and codes or internal codes that rooms
// already have. Raises SqlError when a statement fails: then no room is created.
QList<BatchPiece> CreateBatchRooms(const BatchRoomInput &input);

// "批量增加完毕!" with the rooms created, and the pieces skipped when there are any; "没有增加任何房间!" with
// the pieces skipped when nothing was created.
QString BatchResultMessage(const QList<BatchPiece> &pieces);

// --- Display order -----------------------------------------------------------------------------------------------

// Every room back to the same place (bm_id 9999). Raises SqlError when the statement fails.
void ResetRoomOrder();

} // namespace rooms
