#pragma once

// Catalogue of the entity kinds held in the polymorphic master-data tables baseinfo and baseinfo1.
// Every row of those tables is one kind, named by its integer `flag`; the generic columns mean different things
// for different kinds. This catalogue is the one place that says, per kind, which function numbers and windows
// edit it, which query lists it, and what each generic column holds. It is plain data, built once.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace core {

// The two polymorphic tables.
enum class KindTable { Baseinfo, Baseinfo1 };

// "baseinfo" or "baseinfo1".
QString TableName(KindTable table);
// The table of a name as statements write it; none for any other name.
std::optional<KindTable> TableFromName(QStringView name);

// What a generic column holds for one kind (the column's own kind may differ: baseinfo zjyxq holds a date for
// rooms and a name for owners).
enum class ValueType { Text, Integer, Number, Money, Date, YesNo, Memo };

// One generic column as one kind uses it.
struct KindColumn
{
    QString column; // column name, e.g. "expand9"
    QString meaning; // the label the editing window shows ("登记日期") or, without one, an English note
    bool isCaption = false; // meaning is the window's label, usable as is
    ValueType type = ValueType::Text;
};

// One function number that opens a kind.
struct KindOpening
{
    int functionNo = 0;
    QString action; // the main window's action ("act_df"); empty when no action carries the number
    QString actionText; // the action's button text ("订房登记"); empty without an action
    QString editor; // window class that opens ("TfrmBaseinfo", "TfrmTscl1")
    int page = -1; // page of that window shown for the number; -1 when the window has no such page
};

// Whose query lists the rows of a kind.
enum class QueryOwner { None, DataModule, Window };

struct EntityKind
{
    KindTable table = KindTable::Baseinfo;
    int flag = 0;
    QString kind; // English name of the kind ("room")
    QString chineseName; // text the system names it by ("房屋信息"); empty where it has none
    QString editor; // window class that keeps the rows; empty when rows come from elsewhere
    std::vector<KindOpening> openings; // function numbers that open it; the editing one first
    QString query; // query over the kind ("cdsFw"); empty when none
    QueryOwner queryOwner = QueryOwner::None;
    QString orderBy; // column the query orders by; empty for the database's order
    QString keyColumn = QStringLiteral("code"); // column unique within the kind ("expand4" for buildings)
    bool idsFromNextId = true; // new rows take their id from NextId(table name)
    std::vector<KindColumn> columns; // generic columns the kind uses; the others stay empty for it

    // The column of that name, or null when the kind does not use it.
    const KindColumn *findColumn(QStringView name) const;
    // Number of the editing function; 0 when no function opens the kind.
    int functionNo() const;
};

// Every kind, baseinfo first, each table by ascending flag.
const std::vector<EntityKind> &AllEntityKinds();

// The kind of a flag in a table; null when the table has no such kind.
const EntityKind *FindEntityKind(KindTable table, int flag);
const EntityKind *FindEntityKind(QStringView table, int flag);

// The kind a function number opens, and how it opens it; null when the number opens no kind.
const EntityKind *FindKindByFunction(int functionNo);
const KindOpening *FindOpening(int functionNo);

// The generic columns of a kind; empty for an unknown kind.
const std::vector<KindColumn> &KindColumns(KindTable table, int flag);

} // namespace core
