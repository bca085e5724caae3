#pragma once

#include "client/core/EntityKinds.h"
#include "platform/grid/DataGrid.h"

#include <QList>
#include <QString>
#include <QStringList>

// The pages of the two record editors: the master-data editor TfrmBaseinfo and the office-record editor
// TfrmBaseinfo1. Each page keeps one entity kind; the catalogue of entity kinds (core::EntityKind) gives its table,
// flag, query and key, the page adds what the window shows and does. Plain data, built once.
namespace baseinfo {

enum class Editor { Baseinfo, Baseinfo1 };

// How an input field shows its column.
enum class FieldKind {
    Line, // one line of text
    Number, // a number typed as text, refused on leaving and on save when it is not one
    Memo, // several lines
    Date,
    Check, // a yes/no column, the label is the check box's text
    List, // chosen from a fixed list
    FreeList, // chosen from a list or typed
    Lookup, // the id of a row of another query, shown by its code
    Room, // a room code, read-only, set by the room picker ("选")
    Display, // read-only text
    Password, // the operators' new password: masked, not bound, stored hashed
};

struct PageField
{
    QString label; // as the input box shows it ("房号：")
    QString column;
    FieldKind kind = FieldKind::Line;
    QStringList items; // List, FreeList
    QString lookupQuery; // Lookup: the data module's query over the rows chosen from (key id, shown code)
    QString suffix; // text after the control ("(元)")
    bool besidePrevious = false; // on the row of the field before it
    QString button; // Room: objectName of the "选" button
};

// A page's list column.
struct ListColumn
{
    QString caption;
    QString field;
    platform::GridColumn::Kind kind = platform::GridColumn::Kind::Text;
};

// What a new row starts with.
enum class DefaultKind { Today, Text, Zero, Off, OperatorName, WeeklyReportTemplate };

struct PageDefault
{
    QString column;
    DefaultKind kind;
    QString text; // DefaultKind::Text
};

// A field that must not be empty on save, with the label of the message.
struct RequiredField
{
    QString column;
    QString label;
};

struct PrintButton
{
    QString name; // "BitBtn1"
    QString caption; // "打印定金单"
    QString templateFile; // "Deposit.frf"
};

// The "领导审批" box of the weekly-report pages, beside the input box and never switched with it.
enum class CommentBox { None, ReadOnly, Editable };

struct PageDescriptor
{
    Editor editor = Editor::Baseinfo;
    int functionNo = 0;
    const core::EntityKind *kind = nullptr; // table, flag, query, key column
    int page = 0; // of the window's page control

    QString boxTitle; // the input group box
    bool boxSwitched = true; // the input box is enabled only while editing
    QList<PageField> fields;
    QList<ListColumn> list;
    QString listNote; // a line under the list
    CommentBox comment = CommentBox::None;

    QList<PageDefault> defaults;
    QString focusColumn; // receives the focus after add and edit
    bool addThroughController = false; // AddRow of the record-editor controller; else the window's own insert
    bool saveThroughController = false; // SaveRow with the kind's key and saveLabel; else PostAndReopen
    QString saveLabel;
    QList<RequiredField> required; // checked in this order
    QString deleteLabel;
    PrintButton print; // name empty: no print button

    // Per-page work.
    QString roomIdColumn; // Room field: the column the chosen room's id goes into
    bool roomOffice = false; // the chosen room's management office goes into expand30
    bool tenancyDeposits = false; // the chosen room's current deposits and tenant are copied (expand1..expand5)
    bool roomMustExist = false; // save refused while the row's room (bm_id) is no room
    QString amountColumn; // dxze := the amount of this column in Chinese capital numerals
    bool lookupTextToExpand2 = false; // expand2 := the text the main_tree lookup shows
    bool approvalLock = false; // rows with expand11 set are neither edited nor deleted
    bool operatorPage = false; // password and the operator rules

    bool hasPrint() const { return !print.name.isEmpty(); }
};

// The pages of an editor, by page number.
const QList<PageDescriptor> &Pages(Editor editor);
// The page a function number opens; null when neither editor serves it.
const PageDescriptor *FindPage(int functionNo);
// Every function number an editor serves.
QList<int> FunctionNumbers(Editor editor);

// The operator rights as the operator page lists them: caption and column.
const QList<QPair<QString, QString>> &OperatorRightColumns();

} // namespace baseinfo
