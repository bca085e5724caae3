#pragma once

#include "client/core/EditMode.h"
#include "platform/data/Dataset.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QMenu;
class QWidget;

// Record helpers shared by the record windows. They work on the data module's connection and its scratch query
// cdsPublic. Every value is bound as a parameter.

// Issues the next id of a table ("baseinfo", "baseinfo1", "client_into", "cb", "tf") and records the issue in
// maxvalue, atomically: two workstations never get the same id, and no id is handed out unless it was recorded
// (raises SqlError otherwise).
qint64 NextId(const QString &tableName);
qint64 NextIdOn(const QSqlDatabase &db, const QString &tableName);
// The first of `count` consecutive ids issued at once (a batch of rows), recorded the same way.
qint64 NextIdBlockOn(const QSqlDatabase &db, const QString &tableName, int count);

// Runs a statement with its values on a connection, forward only, the query on before its first row; when it fails
// the statement is logged and raised as SqlError.
QSqlQuery RunQueryOrRaise(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Runs a statement that returns no rows on cdsPublic; when it fails the statement is logged and raised as
// SqlError (for operations that must not go on after a failed step).
void ExecSqlOrRaise(const QString &sql, const QVariantList &params = {});

// The save stamp every saved row carries in clientflag.
inline const QString kSaveStamp = QStringLiteral("6666666666");

// Stamps clientflag and posts the query.
void PostRecord(platform::Dataset &query);
// Closes and opens the query (back on its first row).
void ReopenQuery(platform::Dataset &query);
void PostAndReopen(platform::Dataset &query);
// Asks "是否要删除该" + name; on yes deletes the current row (when there is one). The answer (true for yes).
bool ConfirmDelete(platform::Dataset &query, const QString &name);
// Deletes the rows of a table matching a condition ("where ..." with '?' placeholders, or empty for all rows).
// False when the statement failed.
bool DeleteWhere(const QString &table, const QString &condition, const QVariantList &params = {});

// label + "不能为空!" when the value is blank.
bool CheckNotEmpty(const QString &value, const QString &label);
// Stops at the first blank value, with its label's message only.
bool CheckAllNotEmpty(const QStringList &values, const QStringList &labels);
// An empty text counts as a number; otherwise "输入不正确,请输入数值型!" when it does not read as a finite one
// (platform::NumberFromText), "数值超出可以计算的范围,请核对!" when it is beyond what the program computes with.
bool IsNumber(const QString &text);

void SetPopupItemsEnabled(QMenu *menu, bool enabled);

// " collate nocase" where the engine needs it after comparing a code column with a bound text (codes compare without
// regard to case on both engines).
QString NoCaseSql();
// Inside the current write transaction: every other workstation's code check and save of the same kind waits until
// this transaction ends, so a code checked free stays free until it is posted.
void LockCodesOf(int flag);
// No row of that kind has the code (buildings, flag 16, are keyed by expand4). Codes compare without regard to case.
bool IsCodeFree(int flag, const QString &code);
// No other row of that kind has the new code.
bool IsCodeFreeExcept(int flag, const QString &code, const QString &oldCode);
// Nothing refers to the row: for room types (13), no room has that type; other kinds are always free.
bool IsUnreferenced(int flag, const QString &id);
// The room exists and is not occupied.
bool IsRoomVacant(const QString &roomId);
// The payment type (jzlx) of the first tenancy matching the condition ("where ..." with placeholders). When it is
// empty or there is no row: the message, and result stays as it was.
void GetPaymentType(const QString &condition, const QVariantList &params, QString &result);
// The rental type (expand18) and category (tp1) of the building with that number; empty when none.
QString GetBuildingRentalType(const QString &code);
QString GetBuildingCategory(const QString &code);
// Year and month/day parts with their leading digits; see the kinds in the implementation.
void PadDatePart(int kind, const QString &text, bool normalise, QString &result);
// Ends the current user's processes with that program name. The last termination's success; 0 when none ran.
int KillProcessByName(const QString &exeName);
