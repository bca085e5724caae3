/*
 * Describes, as data, every page of the two baseinfo editors: the input box fields, the list
 * columns, the defaults, the required fields and the behaviour flags for each function number.
 * Small builders turn UTF-8 literals into PageField, ListColumn, PageDefault and RequiredField
 * values. page() appends a descriptor and fills in its kind and tab page from the core function
 * tables. Pages() builds each editor's list once into function-local statics, and FindPage and
 * FunctionNumbers read from those lists. OperatorRightColumns pairs each operator right caption
 * with its column, and the operator page builds one check field and one list column from each
 * pair.
 */
#include "client/tenancy/BaseinfoPages.h"

#include <QPair>

namespace baseinfo {

namespace {

using Kind = platform::GridColumn::Kind;

// Labels and columns are decoded from UTF-8 so the Chinese literals keep their characters. A plain
// field is a one-line edit unless another kind is passed.
PageField field(const char *label, const char *column, FieldKind kind = FieldKind::Line)
{
    PageField f;
    f.label = QString::fromUtf8(label);
    f.column = QString::fromUtf8(column);
    f.kind = kind;
    return f;
}

// Marks the field to be laid out beside the one before it. Page 190 uses this to put each 联系电话
// next to the person it belongs to.
PageField beside(PageField f)
{
    f.besidePrevious = true;
    return f;
}

// The suffix is text shown after the field, such as "(元)" on the deposit amounts or "（%）" on the
// commission.
PageField withSuffix(PageField f, const char *suffix)
{
    f.suffix = QString::fromUtf8(suffix);
    return f;
}

// The items are the choices for List and FreeList kinds. 81 uses both kinds: a fixed rental type
// and a free house type.
PageField list(const char *label, const char *column, FieldKind kind, QStringList items)
{
    PageField f = field(label, column, kind);
    f.items = std::move(items);
    return f;
}

// Lookup fields take their choices from the named query, for example "cdsQtsr_type" for the income
// type on page 17.
PageField lookup(const char *label, const char *column, const char *query)
{
    PageField f = field(label, column, FieldKind::Lookup);
    f.lookupQuery = QString::fromUtf8(query);
    return f;
}

// A room picker always edits "code". The button is the name of the picker button on that page,
// such as "SpeedButton5".
PageField room(const char *label, const char *button)
{
    PageField f = field(label, "code", FieldKind::Room);
    f.button = QString::fromUtf8(button);
    return f;
}

// Columns are plain text unless a kind such as Money, Date or Check is given.
ListColumn col(const char *caption, const char *field, Kind kind = Kind::Text)
{
    return {QString::fromUtf8(caption), QString::fromUtf8(field), kind};
}

// Each default builder fills column and kind. Only text() also carries a value; the rest leave it
// empty.
PageDefault today(const char *column)
{
    return {QString::fromUtf8(column), DefaultKind::Today, {}};
}

PageDefault text(const char *column, const char *value)
{
    return {QString::fromUtf8(column), DefaultKind::Text, QString::fromUtf8(value)};
}

PageDefault zero(const char *column)
{
    return {QString::fromUtf8(column), DefaultKind::Zero, {}};
}

PageDefault off(const char *column)
{
    return {QString::fromUtf8(column), DefaultKind::Off, {}};
}

PageDefault operatorName(const char *column)
{
    return {QString::fromUtf8(column), DefaultKind::OperatorName, {}};
}

// The column is checked; the label is the name shown for it.
RequiredField required(const char *column, const char *label)
{
    return {QString::fromUtf8(column), QString::fromUtf8(label)};
}

// The returned reference points into pages, so a later append can invalidate it. Every caller here
// therefore finishes filling p, at the end of its block or inside typeListPage, before the next
// page() call.
PageDescriptor &page(QList<PageDescriptor> &pages, Editor editor, int functionNo, const char *boxTitle)
{
    PageDescriptor &p = pages.emplace_back();
    p.editor = editor;
    p.functionNo = functionNo;
    p.kind = core::FindKindByFunction(functionNo);
    const core::KindOpening *opening = core::FindOpening(functionNo);
    // The function number must be known to both core tables with a page index of zero or more,
    // since the tab page is copied from the opening.
    Q_ASSERT(p.kind && opening && opening->page >= 0);
    p.page = opening->page;
    p.boxTitle = QString::fromUtf8(boxTitle);
    return p;
}

// A page whose only field is a type name, saved with its uniqueness within the kind.
void typeListPage(QList<PageDescriptor> &pages, int functionNo, const char *boxTitle, const char *requiredLabel,
    const char *saveLabel, const char *deleteLabel)
{
    // Both add and save go through the controller. The required and delete labels are separate
    // parameters: 66, 83 and 203 pass one text for all three, while 11 gives its required check a
    // longer label.
    PageDescriptor &p = page(pages, Editor::Baseinfo, functionNo, boxTitle);
    p.fields = {field("类型名称：", "code")};
    p.list = {col("类型名称", "code")};
    p.focusColumn = QStringLiteral("code");
    p.addThroughController = true;
    p.saveThroughController = true;
    p.saveLabel = QString::fromUtf8(saveLabel);
    p.required = {required("code", requiredLabel)};
    p.deleteLabel = QString::fromUtf8(deleteLabel);
}

// Converts each UTF-8 literal in order, so list choices appear as written.
QStringList items(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Pages keep the order in which they are appended here. That order is what FunctionNumbers
// returns, and FindPage takes the first match.
QList<PageDescriptor> buildBaseinfo()
{
    const Editor E = Editor::Baseinfo;
    QList<PageDescriptor> pages;

    {
        // The amount lives in expand1 here, not expand12 as on 17, 84, 4 and 8, so both
        // amountColumn and the text default "0" name expand1. The room id is kept in bm_id, and
        // roomOffice is set, as on 4 and 8.
        PageDescriptor &p = page(pages, E, 16, "租金预收输入框");
        p.fields = {room("房号：", "SpeedButton5"), field("预收标题：", "name"),
            field("金额：", "expand1", FieldKind::Number), field("登记日期：", "expand9", FieldKind::Date),
            field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("管理处", "expand30"), col("房号", "code"), col("预收标题", "name"),
            col("金额", "expand1", Kind::Money), col("登记日期", "expand9", Kind::Date)};
        p.defaults = {today("expand9"), text("expand1", "0"), operatorName("expand30")};
        p.focusColumn = QStringLiteral("name");
        p.addThroughController = true;
        p.required = {required("code", "房号")};
        p.deleteLabel = QStringLiteral("租金预收");
        p.print = {QStringLiteral("BitBtn4"), QStringLiteral("打印租金预收"), QStringLiteral("Other2.frf")};
        p.roomIdColumn = QStringLiteral("bm_id");
        p.roomOffice = true;
        p.amountColumn = QStringLiteral("expand1");
    }
    {
        PageDescriptor &p = page(pages, E, 17, "其它收入输入框");
        // The type field edits main_tree, but the list shows the type from expand2.
        // lookupTextToExpand2 is set on both pages with this pairing, 17 and 84.
        p.fields = {field("收费项目：", "name"), field("金额：", "expand12", FieldKind::Number),
            lookup("收入类型：", "main_tree", "cdsQtsr_type"), field("收费日期：", "expand9", FieldKind::Date),
            field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("收费项目", "name"), col("收入类型", "expand2"), col("金额", "expand12", Kind::Money),
            col("收费日期", "expand9", Kind::Date), col("详细说明", "expand20")};
        p.defaults = {today("expand9"), zero("expand12"), operatorName("expand30")};
        p.focusColumn = QStringLiteral("name");
        p.addThroughController = true;
        p.required = {required("name", "收费项目"), required("main_tree", "收入类型")};
        p.deleteLabel = QStringLiteral("其它收入");
        p.print = {QStringLiteral("BitBtn2"), QStringLiteral("打印其他收入"), QStringLiteral("Other.frf")};
        p.amountColumn = QStringLiteral("expand12");
        p.lookupTextToExpand2 = true;
    }
    {
        // Uses neither the controller add nor the controller save, and has no print button, amount
        // or room.
        PageDescriptor &p = page(pages, E, 18, "客户事件输入框");
        p.fields = {field("事件标题：", "code"), field("登记日期：", "expand9", FieldKind::Date),
            field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("事件标题", "code"), col("登记日期", "expand9", Kind::Date), col("详细说明", "expand20")};
        p.defaults = {today("expand9")};
        p.focusColumn = QStringLiteral("code");
        p.required = {required("code", "事件标题")};
        p.deleteLabel = QStringLiteral("客户事件");
    }
    // House types: one code field that must be unique within the kind.
    typeListPage(pages, 66, "房屋类型输入框", "房屋类型", "房屋类型", "房屋类型");
    {
        PageDescriptor &p = page(pages, E, 81, "房屋楼栋输入框");
        // expand18 is a fixed List and tp1 is a FreeList. expand18 starts as 房屋出租, so its required
        // check passes unless the user clears it.
        p.fields = {field("楼栋号：", "expand4"),
            list("出租类型：", "expand18", FieldKind::List, items({"房屋出租", "商铺出租"})),
            list("房屋类型：", "tp1", FieldKind::FreeList,
                items({"住宅", "商住楼", "商铺", "民房", "写字楼", "厂房", "宿舍"})),
            field("房屋地址：", "code")};
        p.list
            = {col("楼栋号", "expand4"), col("出租类型", "expand18"), col("房屋类型", "tp1"), col("房屋地址", "code")};
        p.defaults = {text("expand18", "房屋出租")};
        p.focusColumn = QStringLiteral("expand4");
        p.addThroughController = true;
        p.saveThroughController = true;
        p.saveLabel = QStringLiteral("楼栋号");
        p.required = {required("expand4", "楼栋号"), required("tp1", "房屋类型"), required("expand18", "出租类型"),
            required("code", "房屋地址")};
        p.deleteLabel = QStringLiteral("房屋地址");
    }
    // Expense types, the choices that the cdsWhtype lookup on page 84 presumably reads.
    typeListPage(pages, 83, "支出类型输入框", "支出类型", "支出类型", "支出类型");
    {
        PageDescriptor &p = page(pages, E, 84, "其他支出输入框");
        p.fields = {field("支出标题：", "name"), lookup("支出类型：", "main_tree", "cdsWhtype"),
            field("金额：", "expand12", FieldKind::Number), field("支出日期：", "expand9", FieldKind::Date),
            field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("支出标题", "name"), col("支出类型", "expand2"), col("金额", "expand12", Kind::Money),
            col("支出日期", "expand9", Kind::Date), col("详细说明", "expand20")};
        p.defaults = {zero("expand12"), today("expand9"), operatorName("expand30")};
        p.focusColumn = QStringLiteral("name");
        p.required = {required("name", "支出"), required("main_tree", "支出类型")};
        p.deleteLabel = QStringLiteral("支出信息");
        p.print = {QStringLiteral("BitBtn3"), QStringLiteral("打印其他支出"), QStringLiteral("Other1.frf")};
        p.amountColumn = QStringLiteral("expand12");
        p.lookupTextToExpand2 = true;
    }
    {
        // A reduction entry with an amount field but no amountColumn and no print button.
        PageDescriptor &p = page(pages, E, 104, "资产折旧及摊销输入框");
        p.fields = {field("折旧摊销名称：", "name"), field("减少金额：", "expand12", FieldKind::Number),
            field("登记日期：", "expand9", FieldKind::Date), field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("折旧摊销名称", "name"), col("减少金额", "expand12", Kind::Money),
            col("登记日期", "expand9", Kind::Date)};
        p.defaults = {zero("expand12"), today("expand9")};
        p.focusColumn = QStringLiteral("name");
        p.required = {required("name", "折旧及摊销")};
        p.deleteLabel = QStringLiteral("折旧及摊销");
    }
    {
        PageDescriptor &p = page(pages, E, 35, "操作员输入框");
        // The password field binds no column, and it is the only field built with an empty column.
        p.fields = {field("操作员：", "code"), field("新密码：", "", FieldKind::Password)};
        p.list = {col("操作员", "code")};
        // Adds one check field and one check list column per right, in table order, after the
        // operator and password fields.
        for (const auto &[caption, column] : OperatorRightColumns()) {
            PageField right;
            right.label = caption;
            right.column = column;
            right.kind = FieldKind::Check;
            p.fields << right;
            p.list << ListColumn {caption, column, Kind::Check};
        }
        // Only these twelve columns start off on a new operator. They include is_field5 and
        // is_field6, which are not among the rights; the isby columns get no default here.
        for (const char *column : {"expand10", "expand11", "expand17", "expand21", "expand22", "expand25", "is_field1",
                 "is_field2", "is_field3", "is_field4", "is_field5", "is_field6"})
            p.defaults << off(column);
        p.focusColumn = QStringLiteral("code");
        p.addThroughController = true;
        p.saveThroughController = true;
        p.saveLabel = QStringLiteral("操作员");
        p.required = {required("code", "操作员")};
        p.deleteLabel = QStringLiteral("操作员");
        p.operatorPage = true;
    }
    {
        // The note under the list states that deposits stay out of the financial reports.
        PageDescriptor &p = page(pages, E, 4, "订金输入框");
        p.fields = {field("定房人：", "name"), field("联系电话：", "expand1"), room("预定房号：", "SpeedButton3"),
            field("金额：", "expand12", FieldKind::Number), field("登记日期：", "expand9", FieldKind::Date),
            field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("管理处", "expand30"), col("定房人", "name"), col("联系电话", "expand1"), col("预定房号", "code"),
            col("金额", "expand12", Kind::Money), col("登记日期", "expand9", Kind::Date)};
        p.listNote = QStringLiteral("订房金额不纳入财务报表，如缴纳订金不来住，则要在其他收入记录。");
        p.defaults = {zero("expand12"), today("expand9")};
        p.focusColumn = QStringLiteral("name");
        p.required = {required("name", "定房人"), required("code", "房号")};
        p.deleteLabel = QStringLiteral("订房");
        p.print = {QStringLiteral("BitBtn1"), QStringLiteral("打印定金单"), QStringLiteral("Deposit.frf")};
        p.roomIdColumn = QStringLiteral("bm_id");
        p.roomOffice = true;
        p.amountColumn = QStringLiteral("expand12");
    }
    {
        PageDescriptor &p = page(pages, E, 8, "中途退押金输入框");
        // The four deposit amounts and the tenant name are Display fields. Only the item, amount,
        // date and note are edited, and the list repeats the deposit columns after the refund.
        p.fields = {room("房号：", "SpeedButton2"),
            withSuffix(field("房屋押金：", "expand1", FieldKind::Display), "(元)"),
            withSuffix(field("门卡押金：", "expand2", FieldKind::Display), "(元)"),
            withSuffix(field("设备押金：", "expand3", FieldKind::Display), "(元)"),
            withSuffix(field("其他押金：", "expand4", FieldKind::Display), "(元)"),
            field("客户名称：", "expand5", FieldKind::Display),
            list("押金项目：", "name", FieldKind::FreeList, items({"门卡押金", "设备押金", "其他押金", "房屋押金"})),
            field("退还金额：", "expand12", FieldKind::Number), field("登记日期：", "expand9", FieldKind::Date),
            field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("管理处", "expand30"), col("房号", "code"), col("客户名称", "expand5"), col("押金项目", "name"),
            col("退还金额", "expand12", Kind::Money), col("登记日期", "expand9", Kind::Date),
            col("房屋押金", "expand1", Kind::Money), col("门卡押金", "expand2", Kind::Money),
            col("设备押金", "expand3", Kind::Money), col("其他押金", "expand4", Kind::Money)};
        p.defaults = {zero("expand12"), today("expand9")};
        p.focusColumn = QStringLiteral("name");
        p.required = {required("name", "押金项目")};
        p.deleteLabel = QStringLiteral("退押金信息");
        p.print = {QStringLiteral("BitBtn5"), QStringLiteral("打印退押金单"), QStringLiteral("tyj.frf")};
        p.roomIdColumn = QStringLiteral("bm_id");
        p.roomOffice = true;
        // tenancyDeposits and roomMustExist are set only on this page. Only the item is a required
        // field; the room is checked through roomMustExist.
        p.tenancyDeposits = true;
        p.roomMustExist = true;
        p.amountColumn = QStringLiteral("expand12");
    }
    // Other income types, the choices the cdsQtsr_type lookup on page 17 presumably reads.
    typeListPage(pages, 203, "其他收入类型输入框", "其他收入类型", "其他收入类型", "其他收入类型");
    {
        PageDescriptor &p = page(pages, E, 200, "设备信息输入框");
        // The unit price is stored in column "name" as a Number field. The list shows it as plain
        // text, not Money.
        p.fields = {field("设备名称：", "code"), field("单价：", "name", FieldKind::Number),
            field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("设备名称", "code"), col("单价", "name")};
        p.defaults = {zero("expand12")};
        p.focusColumn = QStringLiteral("code");
        p.required = {required("code", "设备名称")};
        p.deleteLabel = QStringLiteral("设备信息");
    }
    // Company types; the required label 企业类型名称 differs from the save and delete labels.
    typeListPage(pages, 11, "企业类型输入框", "企业类型名称", "企业类型", "企业类型");
    return pages;
}

// Same pattern for the second editor. None of these pages sets addThroughController or
// saveThroughController.
QList<PageDescriptor> buildBaseinfo1()
{
    const Editor E = Editor::Baseinfo1;
    QList<PageDescriptor> pages;

    {
        PageDescriptor &p = page(pages, E, 190, "委托人登记输入框");
        // Six people with phone fields, five of those phones laid out beside their person. The
        // check boxes record which property uses the entrusted area covers.
        p.fields = {field("委托人名称：", "name"), field("地址：", "expand1"), field("联系电话：", "expand2"),
            field("法定代表人：", "expand3"), beside(field("联系电话：", "expand4")),
            field("租赁事务负责人：", "expand5"), beside(field("联系电话：", "expand6")),
            field("财务负责人：", "expand7"), beside(field("联系电话：", "expand18")),
            field("水电负责人：", "expand19"), beside(field("联系电话：", "zdb")), field("安全负责人：", "zjyxq"),
            beside(field("联系电话：", "expand23")), field("委托管理面积：", "expand30"),
            field("住宅", "is_field1", FieldKind::Check), field("宿舍", "is_field2", FieldKind::Check),
            field("商铺", "is_field3", FieldKind::Check), field("办公", "is_field4", FieldKind::Check),
            field("登记日期：", "expand9", FieldKind::Date), field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("委托人名称", "name"), col("联系电话", "expand2"), col("登记日期", "expand9", Kind::Date),
            col("地址", "expand1")};
        p.defaults = {today("expand9")};
        p.focusColumn = QStringLiteral("name");
        p.required = {required("name", "委托人")};
        p.deleteLabel = QStringLiteral("委托人");
    }
    {
        PageDescriptor &p = page(pages, E, 191, "安全隐患检查和整改情况输入框");
        // The room id goes into expand8 here, not bm_id. The staff count starts at the text "1".
        p.fields = {room("房号：", "SpeedButton2"), field("客户名称：", "expand5"), field("联系电话：", "expand6"),
            field("员工人数：", "expand1"), field("安全隐患：", "expand20", FieldKind::Memo),
            field("已整改项目：", "name"), field("检查人姓名：", "expand2"), field("检查人身份：", "expand3"),
            field("检查人电话：", "expand4"), field("登记日期：", "expand9", FieldKind::Date)};
        p.list = {col("房号", "code"), col("登记日期", "expand9", Kind::Date), col("客户名称", "expand5"),
            col("联系电话", "expand6"), col("员工人数", "expand1"), col("已整改项目", "name"),
            col("检查人姓名", "expand2"), col("检查人身份", "expand3"), col("检查人电话", "expand4")};
        p.defaults = {today("expand9"), text("expand1", "1")};
        p.focusColumn = QStringLiteral("expand5");
        p.required = {required("code", "房号")};
        p.deleteLabel = QStringLiteral("安全检查");
        p.roomIdColumn = QStringLiteral("expand8");
    }
    {
        PageDescriptor &p = page(pages, E, 19, "装修押金收入输入框");
        // expand11 is an editable check here (已退回), unlike 176 and 196, where it appears only in
        // the list.
        p.fields = {room("房号：", "SpeedButton3"), field("客户名称：", "expand1"),
            field("金额：", "expand3", FieldKind::Number), field("登记日期：", "expand9", FieldKind::Date),
            field("详细说明：", "expand20", FieldKind::Memo), field("已退回", "expand11", FieldKind::Check)};
        p.list = {col("房号", "code"), col("客户名称", "expand1"), col("金额", "expand3", Kind::Money),
            col("登记日期", "expand9", Kind::Date), col("已退回", "expand11", Kind::Check)};
        p.defaults = {today("expand9"), text("expand3", "0")};
        p.focusColumn = QStringLiteral("expand1");
        p.required = {required("code", "房号")};
        p.deleteLabel = QStringLiteral("装修押金");
        p.roomIdColumn = QStringLiteral("bm_id");
    }
    {
        PageDescriptor &p = page(pages, E, 204, "客户异动信息输入框");
        p.fields = {field("客户名称：", "name"), field("异动类型：", "code"), field("房号：", "expand1"),
            field("负责人：", "expand2"), field("联系电话：", "expand3"),
            field("登记日期：", "expand9", FieldKind::Date), field("详细说明：", "expand20", FieldKind::Memo)};
        p.list = {col("客户名称", "name"), col("异动类型", "code"), col("房号", "expand1"), col("负责人", "expand2"),
            col("联系电话", "expand3"), col("登记日期", "expand9", Kind::Date)};
        p.defaults = {today("expand9")};
        p.focusColumn = QStringLiteral("name");
        p.required = {required("name", "客户名称")};
        p.deleteLabel = QStringLiteral("客户异动");
    }
    {
        PageDescriptor &p = page(pages, E, 160, "公告输入框");
        // The dates are in expand15 and expand16 instead of expand9, and both start as today.
        p.fields = {field("公告标题：", "code"), field("发布人：", "name"),
            field("登记日期：", "expand15", FieldKind::Date), field("发布部门：", "expand1"),
            field("有效截止日期：", "expand16", FieldKind::Date), field("公告内容：", "expand20", FieldKind::Memo)};
        p.list = {col("公告标题", "code"), col("发布部门", "expand1"), col("发布人", "name"),
            col("登记日期", "expand15", Kind::Date), col("有效截止日期", "expand16", Kind::Date)};
        p.defaults = {today("expand15"), today("expand16")};
        p.focusColumn = QStringLiteral("code");
        p.required = {required("code", "公告")};
        p.deleteLabel = QStringLiteral("公告");
    }
    {
        PageDescriptor &p = page(pages, E, 176, "工作情况输入框");
        // The drafter is a Display field that starts as the operator's name. The list also shows
        // approver, approval date, result and the expand11 mark, which this page's fields do not
        // edit; approvalLock is set only here.
        p.fields = {field("工作标题：", "code"), field("起草人：", "name", FieldKind::Display),
            field("请示领导：", "expand2"), field("登记日期：", "expand9", FieldKind::Date),
            field("工作内容：", "memo1", FieldKind::Memo)};
        p.list = {col("工作标题", "code"), col("起草人", "name"), col("请示领导", "expand2"),
            col("登记日期", "expand9", Kind::Date), col("审批人", "expand1"), col("审批日期", "expand10", Kind::Date),
            col("审批结果", "memo2"), col("已审批", "expand11", Kind::Check)};
        p.defaults = {today("expand9"), operatorName("name")};
        p.focusColumn = QStringLiteral("code");
        p.required = {required("code", "工作标题")};
        p.deleteLabel = QStringLiteral("工作情况信息");
        p.approvalLock = true;
    }
    // Shared by 192 and 193, and copied into each descriptor, so later changes to one page do not
    // reach the other.
    const QList<ListColumn> weeklyList = {col("岗位", "code"), col("姓名", "name"),
        col("登记日期", "expand9", Kind::Date), col("本周工作完成情况", "memo1")};
    const QList<PageDefault> weeklyDefaults
        = {today("expand9"), operatorName("name"), {QStringLiteral("memo1"), DefaultKind::WeeklyReportTemplate, {}}};
    {
        PageDescriptor &p = page(pages, E, 192, "工作周报信息录入");
        p.fields = {field("岗位", "code"), field("姓名", "name"), field("登记日期", "expand9", FieldKind::Date),
            field("本周工作完成情况", "memo1", FieldKind::Memo), field("下周工作计划", "memo2", FieldKind::Memo),
            field("待协调处理及未完成事项", "memo3", FieldKind::Memo), field("详细说明", "memo4", FieldKind::Memo)};
        p.list = weeklyList;
        // The entry page shows the comment box read-only.
        p.comment = CommentBox::ReadOnly;
        p.defaults = weeklyDefaults;
        p.focusColumn = QStringLiteral("memo1");
        p.required = {required("memo1", "本周工作完成情况")};
        p.deleteLabel = QStringLiteral("工作周报");
    }
    {
        PageDescriptor &p = page(pages, E, 193, "工作周报信息");
        // The viewing page keeps boxSwitched off. Post, name and date are Display only, and the
        // comment box is editable here.
        p.boxSwitched = false;
        p.fields = {field("岗位", "code", FieldKind::Display), field("姓名", "name", FieldKind::Display),
            field("登记日期", "expand9", FieldKind::Display), field("本周工作完成情况", "memo1", FieldKind::Memo),
            field("下周工作计划", "memo2", FieldKind::Memo), field("待协调处理及未完成事项", "memo3", FieldKind::Memo),
            field("详细说明", "memo4", FieldKind::Memo)};
        p.list = weeklyList;
        p.comment = CommentBox::Editable;
        p.defaults = weeklyDefaults;
        p.focusColumn = QStringLiteral("memo5");
        p.required = {required("memo1", "本周工作完成情况")};
        p.deleteLabel = QStringLiteral("工作周报查看");
    }
    {
        PageDescriptor &p = page(pages, E, 196, "领导下达任务输入框");
        // Same list layout as 176, but approvalLock is not set.
        p.fields = {field("任务标题：", "code"), field("领导：", "name"), field("执行人：", "expand2"),
            field("登记日期：", "expand9", FieldKind::Date), field("任务内容：", "memo1", FieldKind::Memo)};
        p.list = {col("任务标题", "code"), col("领导", "name"), col("执行人", "expand2"),
            col("登记日期", "expand9", Kind::Date), col("执行人", "expand1"), col("执行日期", "expand10", Kind::Date),
            col("执行结果", "memo2"), col("已执行", "expand11", Kind::Check)};
        p.defaults = {today("expand9"), operatorName("name")};
        p.focusColumn = QStringLiteral("code");
        p.required = {required("code", "任务标题")};
        p.deleteLabel = QStringLiteral("领导任务信息");
    }
    {
        PageDescriptor &p = page(pages, E, 199, "工作联系单输入框");
        p.fields = {field("拟文部门：", "expand1"), field("拟文人：", "expand2"), field("办文部门：", "expand3"),
            field("收文人：", "expand4"), field("主题：", "code"), field("事由：", "expand5"),
            field("登记日期：", "expand9", FieldKind::Date), field("反馈日期：", "expand10", FieldKind::Date),
            field("办事内容：", "memo1", FieldKind::Memo), field("工作要求：", "memo2", FieldKind::Memo),
            field("跟踪结果反馈：", "memo3", FieldKind::Memo)};
        p.list = {col("主题", "code"), col("拟文人", "expand2"), col("登记日期", "expand9", Kind::Date),
            col("拟文部门", "expand1"), col("收文人", "expand4"), col("办文部门", "expand3"),
            col("反馈日期", "expand10", Kind::Date), col("事由", "expand5")};
        // Both the registration date and the feedback date start as today.
        p.defaults = {today("expand9"), today("expand10")};
        p.focusColumn = QStringLiteral("expand1");
        p.required = {required("code", "主题")};
        p.deleteLabel = QStringLiteral("工作联系单");
    }
    {
        PageDescriptor &p = page(pages, E, 100, "服务公司输入框");
        p.fields = {field("公司名称：", "name"), field("服务标题：", "expand1"), field("联系人：", "expand2"),
            field("联系电话：", "expand3"), field("公司地址：", "expand4"),
            withSuffix(field("物业提成：", "expand5"), "（%）"), field("介绍人：", "expand6"),
            field("登记人：", "expand7"), field("登记日期：", "expand9", FieldKind::Date),
            field("服务内容：", "expand20", FieldKind::Memo)};
        p.list = {col("公司名称", "name"), col("服务标题", "expand1"), col("联系人", "expand2"),
            col("联系电话", "expand3"), col("公司地址", "expand4"), col("提成（%）", "expand5"),
            col("介绍人", "expand6"), col("登记人", "expand7"), col("登记日期", "expand9", Kind::Date)};
        p.defaults = {today("expand9")};
        p.focusColumn = QStringLiteral("name");
        // Four required fields, checked for name, title, contact and phone.
        p.required = {required("name", "公司名称"), required("expand1", "服务标题"), required("expand2", "联系人"),
            required("expand3", "联系电话")};
        p.deleteLabel = QStringLiteral("服务公司");
    }
    return pages;
}

} // namespace

const QList<QPair<QString, QString>> &OperatorRightColumns()
{
    // Built once by an immediately invoked lambda into 25 caption and column pairs. The table
    // order is the order of the operator page's check fields.
    static const QList<QPair<QString, QString>> rights = [] {
        const char *const table[][2] = {{"操作员管理", "is_field3"}, {"控制台", "expand10"}, {"客户资料", "expand21"},
            {"月收费报表", "is_field4"}, {"信息综合查询", "isby8"}, {"数据浏览", "expand11"},
            {"收支明细帐", "expand17"}, {"费用纠正", "expand22"}, {"房屋信息", "expand25"}, {"每月抄表", "is_field1"},
            {"租户交钱", "is_field2"}, {"其他收入", "isby2"}, {"其他支出", "isby4"}, {"客户事件", "isby5"},
            {"订房登记", "isby7"}, {"日收费报表", "isby9"}, {"公告管理", "isby21"}, {"领导任务下达", "isby22"},
            {"工作审批", "isby23"}, {"工作周报查看", "isby24"}, {"房屋信息强行变更", "isby25"},
            {"盈利分析图解", "isby1"}, {"补入住费用", "isby3"}, {"补收租费用", "isby6"},
            {"短信群发收费通知", "isby26"}};
        QList<QPair<QString, QString>> out;
        for (const auto &row : table)
            out.append({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        return out;
    }();
    return rights;
}

const QList<PageDescriptor> &Pages(Editor editor)
{
    // Both statics are initialised on the first call, whichever editor is asked for, and live for
    // the program. Any editor other than Baseinfo gets the Baseinfo1 list.
    static const QList<PageDescriptor> baseinfoPages = buildBaseinfo();
    static const QList<PageDescriptor> baseinfo1Pages = buildBaseinfo1();
    return editor == Editor::Baseinfo ? baseinfoPages : baseinfo1Pages;
}

const PageDescriptor *FindPage(int functionNo)
{
    // Searches Baseinfo before Baseinfo1. The pointer stays valid because it points into the
    // static lists, and nullptr means no page has that number.
    for (Editor editor : {Editor::Baseinfo, Editor::Baseinfo1})
        for (const PageDescriptor &p : Pages(editor))
            if (p.functionNo == functionNo)
                return &p;
    return nullptr;
}

QList<int> FunctionNumbers(Editor editor)
{
    // Returns the numbers in page order; for Baseinfo the first are 16, 17, 18, 66 and 81.
    QList<int> out;
    for (const PageDescriptor &p : Pages(editor))
        out << p.functionNo;
    return out;
}

} // namespace baseinfo
