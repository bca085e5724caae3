/*
 * Builds, once, a fixed catalogue of the record kinds stored in the generic baseinfo and baseinfo1
 * tables, each told apart by its table and an integer flag, and answers lookups against it. Each
 * EntityKind carries its columns, each with the caption its editing window shows or with an
 * English description. It also holds the editor class name, the openings that reach it under a
 * function number, and the query that shows it, owned by the data module or by the window. Two
 * builders are joined by buildAll, and the result is held in a function-local static, so every
 * pointer or reference the lookups return stays valid for the rest of the run.
 */
#include "client/core/EntityKinds.h"

namespace core {

namespace {

// Short names for the value types, so each column fits on one line; Text is the default type of
// cap and note.
constexpr auto Text = ValueType::Text;
constexpr auto Integer = ValueType::Integer;
constexpr auto Number = ValueType::Number;
constexpr auto Money = ValueType::Money;
constexpr auto Date = ValueType::Date;
constexpr auto YesNo = ValueType::YesNo;
constexpr auto Memo = ValueType::Memo;

// A column with the label its editing window shows.
KindColumn cap(const char *column, const char *caption, ValueType type = Text)
{
    // The third member tells a caption (true here) from an English description (false in note);
    // the strings are UTF-8 literals, hence fromUtf8.
    return {QString::fromUtf8(column), QString::fromUtf8(caption), true, type};
}

// A column without a label of its own, described in English.
KindColumn note(const char *column, const char *description, ValueType type = Text)
{
    return {QString::fromUtf8(column), QString::fromUtf8(description), false, type};
}

// Returns a reference into the vector, which is good only until the next add because emplace_back
// may reallocate. Each block below finishes filling its k before the next block adds another kind.
EntityKind &add(std::vector<EntityKind> &kinds, KindTable table, int flag)
{
    EntityKind &k = kinds.emplace_back();
    k.table = table;
    k.flag = flag;
    return k;
}

KindOpening opens(int functionNo, const char *action, const char *actionText, const char *editor, int page = -1)
{
    // The page stays -1 unless given. Page values repeat between editors: 10 is kind 9's page
    // under TfrmBaseinfo and kind 33's under TfrmBaseinfo1, so a page is read together with the
    // opening's editor.
    return {functionNo, QString::fromUtf8(action), QString::fromUtf8(actionText), QString::fromUtf8(editor), page};
}

// The money records beside the rent business write their amount again in Chinese capital numerals.
KindColumn amountInWords()
{
    // Used by kinds 6, 8, 23, 29, 110 and 116. Kind 117 writes its own dxze note, and kinds 2 and
    // 4 use dxze for unrelated captioned columns, so a column name means something only within its
    // kind.
    return note("dxze", "the amount in Chinese capital numerals");
}

std::vector<EntityKind> buildBaseinfo()
{
    const auto B = KindTable::Baseinfo;
    const auto DM = QueryOwner::DataModule;
    // DM marks queries that name a TDM member; W marks queries that belong to the window which
    // opens the kind.
    const auto W = QueryOwner::Window;
    const QString kBaseinfo = QStringLiteral("TfrmBaseinfo");
    const QString kBaseinfo1 = QStringLiteral("TfrmBaseinfo1");

    std::vector<EntityKind> kinds;

    {
        EntityKind &k = add(kinds, B, 2);
        k.kind = QStringLiteral("tenant");
        k.chineseName = QStringLiteral("客户资料");
        k.editor = QStringLiteral("TfrmClient");
        k.openings = {opens(13, "act_client_lr", "客户资料", "TfrmClient")};
        // cdsClient, like every query marked DM here, is also the name of a TDM member, so the two
        // lists must change together.
        k.query = QStringLiteral("cdsClient");
        k.queryOwner = DM;
        k.columns = {
            note("code", "the tenant's own id as decimal text (empty for imported tenants)"),
            cap("name", "客户名称"),
            cap("expand1", "性别"),
            cap("expand2", "身份证号"),
            cap("expand3", "联系人"),
            cap("expand4", "联系电话"),
            cap("expand5", "籍贯"),
            cap("expand9", "出生日期", Date),
            cap("expand15", "登记时间", Date),
            note("expand16", "date of deregistration", Date),
            cap("expand19", "银行账号"),
            cap("expand20", "详细说明", Memo),
            cap("dxze", "企业类型"),
            note("expand7", "company name at creation"),
            note("expand8", "current room id (1 when created, 0 after check-out)", Integer),
            note("zdb", "current room code"),
            note("expand6", "building code of the current room"),
            note("tp", "photo path"),
            note("istrue", "current row (false once deregistered)", YesNo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 4);
        k.kind = QStringLiteral("room");
        k.chineseName = QStringLiteral("房屋信息");
        k.editor = QStringLiteral("TfrmFw");
        k.openings = {opens(14, "act_client_fw", "房屋信息", "TfrmFw")};
        k.query = QStringLiteral("cdsFw");
        k.queryOwner = DM;
        // Each custom fee fieldN pairs with an is_fieldN flag, and expand13/expand14 pair with
        // expand21/expand22. The is_field names reappear in kinds 9 and 59 with unrelated
        // meanings.
        k.columns = {
            cap("code", "房号"),
            note("expand23", "room number within the building"),
            cap("expand7", "楼栋号"),
            cap("dxze", "内部编码"),
            cap("expand8", "房屋类型", Integer),
            note("fwlx", "room type name"),
            cap("expand18", "出租类型"),
            note("tp1", "category of the building"),
            cap("expand30", "管理处"),
            cap("expand1", "面积"),
            cap("expand2", "租金单价"),
            cap("ckzj", "管理费单价", Money),
            cap("expand5", "房屋租金"),
            note("expand13", "fixed monthly fee 1 (caption field0 of fields.ini)", Money),
            note("expand14", "fixed monthly fee 2 (caption field01 of fields.ini)", Money),
            note("expand21", "charge fixed fee 1 at check-in", YesNo),
            note("expand22", "charge fixed fee 2 at check-in", YesNo),
            note("field1", "custom monthly fee 1 (caption field1 of fields.ini)", Money),
            note("field2", "custom monthly fee 2 (caption field2 of fields.ini)", Money),
            note("field3", "custom monthly fee 3 (caption field3 of fields.ini)", Money),
            note("field4", "custom monthly fee 4 (caption field4 of fields.ini)", Money),
            note("field5", "custom monthly fee 5 (caption field5 of fields.ini)", Money),
            note("field6", "custom monthly fee 6 (caption field6 of fields.ini)", Money),
            note("is_field1", "charge custom fee 1 at check-in", YesNo),
            note("is_field2", "charge custom fee 2 at check-in", YesNo),
            note("is_field3", "charge custom fee 3 at check-in", YesNo),
            note("is_field4", "charge custom fee 4 at check-in", YesNo),
            note("is_field5", "charge custom fee 5 at check-in", YesNo),
            note("is_field6", "charge custom fee 6 at check-in", YesNo),
            cap("z1", "热水单价", Number),
            cap("z2", "冷水单价", Number),
            cap("z3", "电表单价", Number),
            cap("z4", "煤气单价", Number),
            cap("yj1", "房屋押金", Money),
            cap("yj2", "水电押金", Money),
            cap("yj3", "设备押金", Money),
            cap("yj4", "其他押金", Money),
            cap("expand4", "押金合计"),
            cap("expand6", "总水表"),
            cap("zdb", "总电表"),
            note("name", "company name at creation"),
            cap("expand3", "设备简称"),
            cap("expand10", "已入住", YesNo),
            cap("expand9", "退房日期", Date),
            cap("zjyxq", "租金有效期", Date),
            cap("yskye", "预收款余额", Money),
            cap("expand11", "平摊冷水费：", YesNo),
            note("expand12", "cold-water amount per person", Money),
            cap("expand17", "固定长期公共费用：", YesNo),
            note("expand19", "amount of the fixed long-term public fee (\"0\" when empty)"),
            cap("expand20", "详细说明", Memo),
            cap("bm_id", "顺序序号", Integer),
        };
    }

    {
        EntityKind &k = add(kinds, B, 5);
        // No editor, opening or query, so functionNo() gives 0 and FindKindByFunction never
        // returns this kind. It is reached only by table and flag through FindEntityKind, like
        // kinds 14, 27 and 118.
        k.kind = QStringLiteral("numeric amount summed by catalogue case 47");
        // Set to false for kinds 5, 14 and 27; every other kind keeps the value the struct starts
        // with.
        k.idsFromNextId = false;
        k.columns = {note("name", "the amount as text")};
    }

    {
        EntityKind &k = add(kinds, B, 6);
        k.kind = QStringLiteral("rent received in advance");
        k.chineseName = QStringLiteral("租金预收");
        k.editor = kBaseinfo;
        // The fifth argument, 0, is this kind's page under TfrmBaseinfo; no other TfrmBaseinfo
        // kind here uses page 0.
        k.openings = {opens(16, "act_other_wx", "租金预收", "TfrmBaseinfo", 0)};
        k.query = QStringLiteral("cdsWx");
        k.queryOwner = DM;
        k.columns = {
            cap("name", "预收标题"),
            cap("code", "房号"),
            note("bm_id", "room id", Integer),
            note("expand30", "management office of the room"),
            cap("expand1", "金额"),
            amountInWords(),
            cap("expand9", "登记日期", Date),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 8);
        k.kind = QStringLiteral("other income");
        k.chineseName = QStringLiteral("其他收入");
        k.editor = kBaseinfo;
        k.openings = {opens(17, "act_other_sbpc", "其他收入", "TfrmBaseinfo", 1)};
        k.query = QStringLiteral("cdsSbpc");
        k.queryOwner = DM;
        k.columns = {
            cap("name", "收费项目"),
            note("main_tree", "income type (id of a kind-114 row)", Integer),
            note("expand2", "code of the income type"),
            cap("expand12", "金额", Money),
            amountInWords(),
            cap("expand9", "收费日期", Date),
            note("expand30", "operator's name when added"),
            cap("expand20", "详细说明", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 9);
        k.kind = QStringLiteral("operator with rights");
        k.chineseName = QStringLiteral("操作员管理");
        k.editor = kBaseinfo;
        k.openings = {opens(35, "act_opr_edit", "操作员管理", "TfrmBaseinfo", 10)};
        k.query = QStringLiteral("cdsOpr");
        k.queryOwner = DM;
        // The code column holds the operator and expand1 the password, both plain Text. Every
        // column after them is a YesNo right shown under its own caption.
        k.columns = {
            cap("code", "操作员"),
            note("name", "operator name"),
            cap("expand1", "密码"),
            cap("expand10", "控制台", YesNo),
            cap("expand11", "数据浏览", YesNo),
            cap("expand17", "收支明细帐", YesNo),
            cap("expand21", "客户资料", YesNo),
            cap("expand22", "费用纠正", YesNo),
            cap("expand25", "房屋信息", YesNo),
            cap("is_field1", "每月抄表", YesNo),
            cap("is_field2", "租户交钱", YesNo),
            cap("is_field3", "操作员管理", YesNo),
            cap("is_field4", "月收费报表", YesNo),
            cap("isby1", "盈利分析图解", YesNo),
            cap("isby2", "其他收入", YesNo),
            cap("isby3", "补入住费用", YesNo),
            cap("isby4", "其他支出", YesNo),
            cap("isby5", "客户事件", YesNo),
            cap("isby6", "补收租费用", YesNo),
            cap("isby7", "订房登记", YesNo),
            cap("isby8", "信息综合查询", YesNo),
            cap("isby9", "日收费报表", YesNo),
            cap("isby21", "公告管理", YesNo),
            cap("isby22", "领导任务下达", YesNo),
            cap("isby23", "工作审批", YesNo),
            cap("isby24", "工作周报查看", YesNo),
            cap("isby25", "房屋信息强行变更", YesNo),
            cap("isby26", "短信群发收费通知", YesNo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 10);
        k.kind = QStringLiteral("client event");
        k.chineseName = QStringLiteral("客户事件");
        k.editor = kBaseinfo;
        k.openings = {opens(18, "act_other_khsj", "客户事件", "TfrmBaseinfo", 2)};
        k.query = QStringLiteral("cdsKhsj");
        k.queryOwner = DM;
        k.columns = {
            cap("code", "事件标题"),
            cap("expand8", "客户名称", Integer),
            cap("expand9", "登记日期", Date),
            cap("expand20", "详细说明", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 13);
        k.kind = QStringLiteral("room type");
        k.chineseName = QStringLiteral("房屋类型");
        k.editor = kBaseinfo;
        k.openings = {opens(66, "act_base_hx", "房屋类型", "TfrmBaseinfo", 3)};
        k.query = QStringLiteral("cdsHx");
        k.queryOwner = DM;
        // Kinds 13, 21, 22, 114 and 115 share this shape: a lone captioned code column that holds
        // the type name.
        k.columns = {cap("code", "类型名称")};
    }

    {
        EntityKind &k = add(kinds, B, 14);
        k.kind = QStringLiteral("tenant top-up");
        // Only a room id, a date and an amount; with no query or editor, these rows are read and
        // written by code elsewhere.
        k.idsFromNextId = false;
        k.columns = {
            note("expand8", "room id", Integer),
            note("expand9", "date", Date),
            note("expand12", "amount", Money),
        };
    }

    {
        EntityKind &k = add(kinds, B, 15);
        k.kind = QStringLiteral("employee");
        k.editor = kBaseinfo;
        // Opening 72 has an empty action and action text, and chineseName is left unset, so
        // FindOpening(72) returns an opening with no menu action name.
        k.openings = {opens(72, "", "", "TfrmBaseinfo")};
        k.query = QStringLiteral("cdsEmp");
        k.queryOwner = DM;
        k.columns = {
            cap("code", "员工名称"),
            cap("name", "身份证号"),
            cap("expand1", "性别"),
            cap("expand2", "联系电话"),
            cap("expand8", "年龄", Integer),
            cap("expand12", "工资", Money),
            cap("expand9", "登记日期", Date),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 16);
        k.kind = QStringLiteral("building");
        k.chineseName = QStringLiteral("房屋楼栋");
        k.editor = kBaseinfo;
        k.openings = {opens(81, "act_base_add", "房屋楼栋", "TfrmBaseinfo", 5)};
        k.query = QStringLiteral("cdsAdd");
        k.queryOwner = DM;
        // keyColumn is set only for this kind; it names expand4, which has the same caption as the
        // room kind's expand7.
        k.keyColumn = QStringLiteral("expand4");
        k.columns = {
            cap("code", "房屋地址"),
            cap("expand4", "楼栋号"),
            cap("expand18", "出租类型"),
            cap("tp1", "房屋类型"),
        };
    }

    {
        EntityKind &k = add(kinds, B, 21);
        k.kind = QStringLiteral("repair type");
        k.editor = kBaseinfo;
        // The kind has an editor and a DM query but no openings, so functionNo() returns 0 for it.
        k.query = QStringLiteral("cdsWxtype");
        k.queryOwner = DM;
        k.columns = {cap("code", "类型名称")};
    }

    {
        EntityKind &k = add(kinds, B, 22);
        k.kind = QStringLiteral("expense type");
        k.chineseName = QStringLiteral("支出类型");
        k.editor = kBaseinfo;
        k.openings = {opens(83, "act_other_whtype", "支出类型", "TfrmBaseinfo", 7)};
        k.query = QStringLiteral("cdsWhtype");
        k.queryOwner = DM;
        k.columns = {cap("code", "类型名称")};
    }

    {
        EntityKind &k = add(kinds, B, 23);
        k.kind = QStringLiteral("other expense");
        k.chineseName = QStringLiteral("其他支出");
        k.editor = kBaseinfo;
        k.openings = {opens(84, "act_other_wh", "其他支出", "TfrmBaseinfo", 8)};
        k.query = QStringLiteral("cdsWh");
        k.queryOwner = DM;
        k.columns = {
            cap("name", "支出标题"),
            note("main_tree", "expense type (id of a kind-22 row)", Integer),
            note("expand2", "code of the expense type"),
            cap("expand12", "金额", Money),
            amountInWords(),
            cap("expand9", "支出日期", Date),
            note("expand30", "operator's name when added"),
            cap("expand20", "详细说明", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 27);
        k.kind = QStringLiteral("room-bound row closed at check-in");
        k.idsFromNextId = false;
        k.columns = {
            note("main_tree", "room id", Integer),
            note("expand11", "closed (set by the room's next check-in)", YesNo),
            note("expand1", "closing note written by the check-in"),
        };
    }

    {
        EntityKind &k = add(kinds, B, 28);
        k.kind = QStringLiteral("depreciation and amortisation");
        k.chineseName = QStringLiteral("资产折旧及摊销");
        k.editor = kBaseinfo;
        k.openings = {opens(104, "act_zc", "资产折旧及摊销", "TfrmBaseinfo", 9)};
        k.query = QStringLiteral("cdsZj");
        k.queryOwner = DM;
        k.columns = {
            cap("name", "折旧摊销名称"),
            cap("expand12", "减少金额", Money),
            cap("expand9", "登记日期", Date),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 29);
        k.kind = QStringLiteral("booking");
        k.chineseName = QStringLiteral("订房登记");
        k.editor = kBaseinfo;
        k.openings = {opens(4, "act_df", "订房登记", "TfrmBaseinfo", 11)};
        k.query = QStringLiteral("cdsDf");
        k.queryOwner = DM;
        k.columns = {
            cap("code", "预定房号"),
            note("bm_id", "room id", Integer),
            cap("name", "定房人"),
            cap("expand1", "联系电话"),
            cap("expand12", "金额", Money),
            amountInWords(),
            cap("expand9", "登记日期", Date),
            note("expand30", "management office of the room"),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 33);
        k.kind = QStringLiteral("service company");
        k.chineseName = QStringLiteral("服务公司登记");
        k.editor = kBaseinfo1;
        k.openings = {opens(100, "act_wy_fwgs", "服务公司登记", "TfrmBaseinfo1", 10)};
        k.query = QStringLiteral("cdsFwGs");
        // Kinds 33, 59, 60, 88 and 99 are stored in the baseinfo table but edited by
        // TfrmBaseinfo1, so the editor class does not tell which table a kind lives in.
        k.queryOwner = W;
        k.columns = {
            cap("name", "公司名称"),
            cap("expand1", "服务标题"),
            cap("expand2", "联系人"),
            cap("expand3", "联系电话"),
            cap("expand4", "公司地址"),
            cap("expand5", "提成（%）"),
            cap("expand6", "介绍人"),
            cap("expand7", "登记人"),
            cap("expand9", "登记日期", Date),
            cap("expand11", "是否使用", YesNo),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 59);
        k.kind = QStringLiteral("owner who entrusts the premises");
        k.chineseName = QStringLiteral("委托人信息登记表");
        k.editor = kBaseinfo1;
        k.openings = {opens(190, "act_wtr", "委托人信息登记表", "TfrmBaseinfo1", 0)};
        k.query = QStringLiteral("cdsWtr");
        k.queryOwner = W;
        k.columns = {
            cap("name", "委托人名称"),
            cap("expand1", "地址"),
            cap("expand2", "联系电话"),
            cap("expand3", "法定代表人："),
            note("expand4", "phone of the legal representative"),
            cap("expand5", "租赁事务负责人："),
            note("expand6", "phone of the person in charge of leasing"),
            cap("expand7", "财务负责人："),
            note("expand18", "phone of the person in charge of finance"),
            cap("expand19", "水电负责人："),
            note("zdb", "phone of the person in charge of water and electricity"),
            // A name, in the column that holds a date for rooms.
            cap("zjyxq", "安全负责人："),
            note("expand23", "phone of the person in charge of safety"),
            cap("expand30", "委托管理面积："),
            cap("is_field1", "住宅", YesNo),
            cap("is_field2", "宿舍", YesNo),
            cap("is_field3", "商铺", YesNo),
            cap("is_field4", "办公", YesNo),
            cap("expand9", "登记日期", Date),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 60);
        k.kind = QStringLiteral("safety check");
        k.chineseName = QStringLiteral("安全隐患检查");
        k.editor = kBaseinfo1;
        k.openings = {opens(191, "act_aq", "安全隐患检查", "TfrmBaseinfo1", 1)};
        k.query = QStringLiteral("cdsAq");
        k.queryOwner = W;
        k.columns = {
            cap("code", "房号"),
            note("expand8", "room id", Integer),
            cap("expand5", "客户名称"),
            cap("expand6", "联系电话"),
            cap("expand1", "员工人数"),
            cap("expand2", "检查人姓名"),
            cap("expand3", "检查人身份"),
            cap("expand4", "检查人电话"),
            note("expand20", "hazards found", Memo),
            cap("name", "已整改项目"),
            cap("expand9", "登记日期", Date),
        };
    }

    {
        EntityKind &k = add(kinds, B, 69);
        k.kind = QStringLiteral("announcement");
        k.chineseName = QStringLiteral("公告管理");
        k.editor = kBaseinfo1;
        k.openings = {opens(160, "act_sq_gg", "公告管理", "TfrmBaseinfo1", 4)};
        k.query = QStringLiteral("cdsSq_gg");
        // Unlike the other TfrmBaseinfo1 kinds in this builder, this one's query is owned by the
        // data module.
        k.queryOwner = DM;
        k.columns = {
            cap("code", "公告标题"),
            cap("expand1", "发布部门"),
            cap("name", "发布人"),
            cap("expand15", "发布时间", Date),
            cap("expand16", "有效截止日期", Date),
            cap("expand20", "公告内容", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 88);
        k.kind = QStringLiteral("decoration deposit");
        k.chineseName = QStringLiteral("装修押金收入");
        k.editor = kBaseinfo1;
        k.openings = {opens(19, "act_zxyj", "装修押金收入", "TfrmBaseinfo1", 2)};
        k.query = QStringLiteral("cdszx");
        k.queryOwner = W;
        k.columns = {
            cap("code", "房号"),
            note("bm_id", "room id", Integer),
            cap("expand1", "客户名称"),
            cap("expand3", "金额"),
            cap("expand11", "已退回", YesNo),
            cap("expand9", "登记日期", Date),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 99);
        k.kind = QStringLiteral("client change");
        k.chineseName = QStringLiteral("客户异动登记");
        k.editor = kBaseinfo1;
        k.openings = {opens(204, "act_khyd", "客户异动登记", "TfrmBaseinfo1", 3)};
        k.query = QStringLiteral("cdsKhyd");
        k.queryOwner = W;
        k.columns = {
            cap("code", "异动类型"),
            cap("name", "客户名称"),
            cap("expand1", "房号"),
            cap("expand2", "负责人"),
            cap("expand3", "联系电话"),
            cap("expand9", "登记日期", Date),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 110);
        k.kind = QStringLiteral("deposit refund during a tenancy");
        k.chineseName = QStringLiteral("中途退押金");
        k.editor = kBaseinfo;
        k.openings = {opens(8, "act_tyj", "中途退押金", "TfrmBaseinfo", 12)};
        k.query = QStringLiteral("cdsTyj");
        k.queryOwner = DM;
        // orderBy is set only for this kind, to expand9, its Date-typed registration column.
        k.orderBy = QStringLiteral("expand9");
        k.columns = {
            cap("code", "房号"),
            note("bm_id", "room id", Integer),
            cap("name", "押金项目"),
            cap("expand5", "客户名称"),
            cap("expand1", "房屋押金"),
            cap("expand2", "门卡押金"),
            cap("expand3", "设备押金"),
            cap("expand4", "其他押金"),
            cap("expand12", "退还金额", Money),
            amountInWords(),
            cap("expand9", "登记日期", Date),
            note("expand30", "management office of the room"),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 112);
        k.kind = QStringLiteral("equipment");
        k.chineseName = QStringLiteral("设备资料管理");
        k.editor = kBaseinfo;
        k.openings = {opens(200, "act_sbxx", "设备资料管理", "TfrmBaseinfo", 14)};
        k.query = QStringLiteral("cdsSbxx");
        k.queryOwner = DM;
        k.columns = {
            cap("code", "设备名称"),
            cap("name", "单价"),
            note("expand12", "amount (0 when added)", Money),
            note("expand20", "notes", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 114);
        k.kind = QStringLiteral("income type");
        k.chineseName = QStringLiteral("收入类型");
        k.editor = kBaseinfo;
        k.openings = {opens(203, "act_qtsr_type", "收入类型", "TfrmBaseinfo", 13)};
        k.query = QStringLiteral("cdsQtsr_type");
        k.queryOwner = DM;
        k.columns = {cap("code", "类型名称")};
    }

    {
        EntityKind &k = add(kinds, B, 115);
        k.kind = QStringLiteral("tenant type");
        k.chineseName = QStringLiteral("企业类型");
        k.editor = kBaseinfo;
        k.openings = {opens(11, "act_zhlx", "企业类型", "TfrmBaseinfo", 15)};
        k.query = QStringLiteral("cdszh_type");
        k.queryOwner = DM;
        k.columns = {cap("code", "类型名称")};
    }

    {
        EntityKind &k = add(kinds, B, 116);
        k.kind = QStringLiteral("supplementary check-in payment");
        k.chineseName = QStringLiteral("补入住费用");
        k.editor = QStringLiteral("TfrmRz2");
        // Kinds 116 and 117 each have their own editor, and their openings give no page, so it
        // stays -1.
        k.openings = {opens(205, "act_rzyskjs", "补入住费用", "TfrmRz2")};
        k.query = QStringLiteral("cdsRzysk");
        k.queryOwner = DM;
        k.columns = {
            cap("name", "收费项目"),
            note("bm_id", "tenancy (id of the client_into row)", Integer),
            note("expand8", "room id", Integer),
            note("expand2", "room code followed by the charge item"),
            cap("expand12", "金额", Money),
            amountInWords(),
            cap("expand9", "收费日期", Date),
            cap("expand20", "详细说明", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B, 117);
        k.kind = QStringLiteral("arrears collection");
        k.chineseName = QStringLiteral("补收租费用");
        k.editor = QStringLiteral("TfrmSf2");
        k.openings = {opens(206, "act_szyskjs", "补收租费用", "TfrmSf2")};
        k.query = QStringLiteral("cdsSzysk");
        k.queryOwner = DM;
        k.columns = {
            cap("name", "收费项目"),
            note("bm_id", "bill row (id of the cb row)", Integer),
            note("expand8", "room id", Integer),
            note("expand2", "room code followed by the charge item"),
            cap("expand12", "收取金额", Money),
            cap("expand13", "欠费余额", Money),
            note("dxze", "expand12 in Chinese capital numerals"),
            cap("expand9", "收费日期", Date),
            cap("expand20", "详细说明", Memo),
        };
    }

    {
        // written by the arrears late fee, read by the ledger and the daily statistics
        EntityKind &k = add(kinds, B, 118);
        k.kind = QStringLiteral("arrears late fee");
        k.chineseName = QStringLiteral("滞纳金");
        // Only columns are set: no editor, opening, query or chineseName-based window, so the kind
        // is found only as table baseinfo with flag 118.
        k.columns = {
            note("name", "charge item, always the same"),
            note("bm_id", "bill row (id of the cb row)", Integer),
            note("expand8", "room id", Integer),
            note("expand2", "room code followed by the charge item"),
            note("expand12", "late fee charged", Money),
            note("expand9", "day it was charged", Date),
        };
    }

    // Flags are distinct within this list, which FindEntityKind depends on because it returns the
    // first match.
    return kinds;
}

std::vector<EntityKind> buildBaseinfo1()
{
    // Every kind here belongs to baseinfo1, and its flags (61, 85, 87, 89) are matched only
    // against that table.
    const auto B1 = KindTable::Baseinfo1;
    const auto W = QueryOwner::Window;
    const QString kBaseinfo1 = QStringLiteral("TfrmBaseinfo1");

    std::vector<EntityKind> kinds;

    {
        EntityKind &k = add(kinds, B1, 61);
        k.kind = QStringLiteral("weekly work report");
        k.chineseName = QStringLiteral("工作周报录入");
        k.editor = kBaseinfo1;
        // Functions 192 and 193 both reach this kind, on pages 6 and 7; functionNo() reports 192,
        // the first.
        k.openings = {
            opens(192, "act_gzzb", "工作周报录入", "TfrmBaseinfo1", 6),
            opens(193, "act_gzzb1", "工作周报查看", "TfrmBaseinfo1", 7),
        };
        k.query = QStringLiteral("cdsGzzb");
        k.queryOwner = W;
        k.columns = {
            cap("code", "岗位"),
            cap("name", "姓名"),
            cap("expand9", "登记日期", Date),
            cap("memo1", "本周工作完成情况", Memo),
            note("memo2", "plan for next week", Memo),
            note("memo3", "open items", Memo),
            note("memo4", "details", Memo),
            note("memo5", "leader's comment", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B1, 85);
        k.kind = QStringLiteral("work request for approval");
        k.chineseName = QStringLiteral("工作请示");
        k.editor = kBaseinfo1;
        // The second opening names TfrmTscl1 rather than the kind's editor, so a caller that opens
        // a window takes the editor from the opening. Kind 87 does the same with TfrmTscl2.
        k.openings = {
            opens(176, "act_base_gzqk", "工作请示", "TfrmBaseinfo1", 5),
            opens(177, "act_base_gzqksp", "工作审批", "TfrmTscl1"),
        };
        k.query = QStringLiteral("cdsGzqk");
        k.queryOwner = W;
        k.columns = {
            cap("code", "工作标题"),
            cap("name", "起草人"),
            cap("expand2", "请示领导"),
            cap("expand9", "登记日期", Date),
            note("memo1", "the request", Memo),
            cap("expand1", "审批人"),
            cap("expand10", "审批日期", Date),
            cap("expand11", "已审批", YesNo),
            cap("memo2", "审批结果", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B1, 87);
        k.kind = QStringLiteral("leader task");
        k.chineseName = QStringLiteral("领导任务下达");
        k.editor = kBaseinfo1;
        k.openings = {
            opens(196, "act_ldrwxd", "领导任务下达", "TfrmBaseinfo1", 8),
            opens(197, "act_ygckrw", "员工查看任务", "TfrmTscl2"),
        };
        k.query = QStringLiteral("cdsLdrw");
        k.queryOwner = W;
        k.columns = {
            cap("code", "任务标题"),
            cap("name", "领导"),
            cap("expand2", "任务执行人"),
            cap("expand9", "登记日期", Date),
            note("memo1", "the task", Memo),
            cap("expand1", "执行人"),
            cap("expand10", "执行日期", Date),
            cap("expand11", "已执行", YesNo),
            cap("memo2", "执行结果", Memo),
        };
    }

    {
        EntityKind &k = add(kinds, B1, 89);
        k.kind = QStringLiteral("work contact note");
        k.chineseName = QStringLiteral("工作联系单");
        k.editor = kBaseinfo1;
        k.openings = {opens(199, "act_gzlxd", "工作联系单", "TfrmBaseinfo1", 9)};
        k.query = QStringLiteral("cdsGzlxd");
        k.queryOwner = W;
        k.columns = {
            cap("code", "主题"),
            cap("expand1", "拟文部门"),
            cap("expand2", "拟文人"),
            cap("expand3", "办文部门"),
            cap("expand4", "收文人"),
            cap("expand5", "事由"),
            cap("expand9", "登记日期", Date),
            cap("expand10", "反馈日期", Date),
            note("memo1", "content", Memo),
            note("memo2", "requirements", Memo),
            note("memo3", "feedback", Memo),
        };
    }

    return kinds;
}

std::vector<EntityKind> buildAll()
{
    // Baseinfo kinds come first. Every function number and every table-and-flag pair appears once
    // across both lists, so the order changes only iteration, not which kind a lookup returns.
    std::vector<EntityKind> all = buildBaseinfo();
    std::vector<EntityKind> second = buildBaseinfo1();
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

} // namespace

QString TableName(KindTable table)
{
    // Any value other than Baseinfo1 maps to baseinfo.
    return table == KindTable::Baseinfo1 ? QStringLiteral("baseinfo1") : QStringLiteral("baseinfo");
}

std::optional<KindTable> TableFromName(QStringView name)
{
    // The match is exact but case-insensitive: "BaseInfo1" gives Baseinfo1, while "baseinfo2" or
    // an empty view gives nullopt.
    if (name.compare(u"baseinfo", Qt::CaseInsensitive) == 0)
        return KindTable::Baseinfo;
    if (name.compare(u"baseinfo1", Qt::CaseInsensitive) == 0)
        return KindTable::Baseinfo1;
    return std::nullopt;
}

const KindColumn *EntityKind::findColumn(QStringView name) const
{
    // A linear, case-insensitive scan that returns the first column with the name, or nullptr. The
    // pointer stays valid because the catalogue is never changed after it is built.
    for (const KindColumn &c : columns) {
        if (name.compare(c.column, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

int EntityKind::functionNo() const
{
    // The first opening's number: 192 for kind 61 even though 193 also opens it, and 0 for a kind
    // with no openings.
    return openings.empty() ? 0 : openings.front().functionNo;
}

const std::vector<EntityKind> &AllEntityKinds()
{
    // Built on the first call. The language guarantees the initialisation runs once even under
    // concurrent first calls, and nothing modifies the vector afterwards.
    static const std::vector<EntityKind> kinds = buildAll();
    return kinds;
}

const EntityKind *FindEntityKind(KindTable table, int flag)
{
    // A linear search; nullptr when nothing matches, for example Baseinfo with flag 61, which
    // exists only under Baseinfo1.
    for (const EntityKind &k : AllEntityKinds()) {
        if (k.table == table && k.flag == flag)
            return &k;
    }
    return nullptr;
}

const EntityKind *FindEntityKind(QStringView table, int flag)
{
    const std::optional<KindTable> t = TableFromName(table);
    // An unknown table name gives nullptr rather than falling back to baseinfo.
    return t ? FindEntityKind(*t, flag) : nullptr;
}

const EntityKind *FindKindByFunction(int functionNo)
{
    // Zero and negative numbers never match, so a window with no function number finds no kind.
    if (functionNo <= 0)
        return nullptr;
    for (const EntityKind &k : AllEntityKinds()) {
        for (const KindOpening &o : k.openings) {
            if (o.functionNo == functionNo)
                return &k;
        }
    }
    return nullptr;
}

const KindOpening *FindOpening(int functionNo)
{
    // Resolves the kind first, then the matching opening within it: FindOpening(193) finds kind 61
    // and returns its second opening, page 7.
    const EntityKind *k = FindKindByFunction(functionNo);
    if (!k)
        return nullptr;
    for (const KindOpening &o : k->openings) {
        if (o.functionNo == functionNo)
            return &o;
    }
    return nullptr;
}

const std::vector<KindColumn> &KindColumns(KindTable table, int flag)
{
    // A static empty vector lets the function return a reference even for an unknown kind; the
    // caller then sees an empty list.
    static const std::vector<KindColumn> none;
    const EntityKind *k = FindEntityKind(table, flag);
    return k ? k->columns : none;
}

} // namespace core
