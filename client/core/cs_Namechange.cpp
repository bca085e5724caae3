/*
 * Holds the client's fixed list of functions and answers lookups into it. The list is built once
 * on first use, and a hash from action name to list position is built once from that list. Name
 * lookups go through the hash, and number lookups scan the list. Every lookup returns a pointer
 * into the same static list, so a returned entry stays valid for the rest of the run. The
 * dictionary object itself holds no data.
 */
#include "client/core/cs_Namechange.h"

#include <QHash>

namespace {

using O = FunctionOpens;

// Numbers run in ascending order with gaps (1 to 11, then 13, 14, 16…). None of them is 0, the
// value ActionNumber keeps for an unknown name. Each number and each action name occurs once.
QList<FunctionEntry> buildTable()
{
    // Action names and shortcuts are converted as Latin-1 and the two captions as UTF-8, since
    // only the captions hold non-ASCII text.
    const auto e = [](int number, const char *action, const char *caption, const char *text, const char *key,
                       FunctionOpens opens) {
        return FunctionEntry {number, QString::fromLatin1(action), QString::fromUtf8(caption), QString::fromUtf8(text),
            QString::fromLatin1(key), opens};
    };
    // number, action, window caption, action caption (empty: no action), shortcut, what it opens
    return {
        e(1, "act_client_fh", "信息综合查询", "信息综合查询", "", O::Window),
        e(2, "act_stat_mx", "收支明细帐", "收支明细帐", "", O::Window),
        e(3, "act_cbsf", "抄表收费合并", "抄表收费合并", "", O::Window),
        e(4, "act_df", "订房", "订房登记", "", O::Window),
        e(5, "act_start_system", "基本设置", "基本设置", "", O::WindowOwnCaption),
        e(6, "act_qtfy", "其他费用统计", "其他费用统计", "", O::Window),
        e(7, "act_sdyc", "水电异常分析", "水电异常分析", "", O::Window),
        e(8, "act_tyj", "中途退押金", "中途退押金", "", O::Window),
        e(9, "act_plcb", "批量抄表", "批量抄表", "", O::Window),
        e(10, "act_ylfx", "盈利分析图解", "盈利分析图解", "", O::Window),
        e(11, "act_zhlx", "企业类型设置", "企业类型", "", O::Window),
        e(13, "act_client_lr", "客户资料", "客户资料", "", O::Window),
        e(14, "act_client_fw", "房屋信息", "房屋信息", "Ctrl+F", O::Window),
        e(16, "act_other_wx", "租金预收", "租金预收", "", O::Window),
        e(17, "act_other_sbpc", "其它收入", "其他收入", "", O::Window),
        e(18, "act_other_khsj", "客户事件", "客户事件", "", O::Window),
        e(19, "act_zxyj", "装修押金", "装修押金收入", "", O::Window),
        e(22, "act_help_about", "供应商", "供应商", "", O::WindowOwnCaption),
        e(23, "act_email", "", "", "", O::Nothing),
        e(24, "act_help", "", "", "", O::Nothing),
        e(26, "act_client_into", "客户入住纠正", "客户入住纠正", "Ctrl+R", O::Window),
        e(27, "act_sf_cb", "每月抄表", "每月抄表", "F2", O::Window),
        e(28, "act_sf", "租户交钱", "租户交钱", "Ctrl+M", O::Window),
        e(35, "act_opr_edit", "操作员", "操作员管理", "", O::Window),
        e(40, "act_change_pwd", "更改密码", "更改密码", "", O::Window),
        e(41, "act_close", "退出", "退出", "", O::CloseAll),
        e(42, "act_databack", "数据备份", "数据备份", "Ctrl+B", O::Window),
        e(43, "act_datarestore", "数据恢复", "数据恢复", "", O::Window),
        e(52, "act_qry_cb", "抄表数据浏览", "抄表浏览", "", O::Window),
        e(53, "act_qry_money", "房屋收费浏览", "收费浏览", "", O::Window),
        e(66, "act_base_hx", "房屋类型", "房屋类型", "", O::Window),
        e(68, "act_base_maintp", "主页...", "主页...", "", O::HomePage),
        e(74, "act_stat_yb", "经营月报表", "", "", O::Window),
        e(75, "act_stat_day", "每天经营情况", "", "", O::Window),
        e(81, "act_base_add", "房屋楼栋设置", "房屋楼栋", "", O::Window),
        e(83, "act_other_whtype", "支出类型", "支出类型", "", O::Window),
        e(84, "act_other_wh", "支出", "其他支出", "", O::Window),
        e(87, "act_sftf", "退房信息纠正", "退房信息纠正", "", O::Window),
        e(90, "act_qry_tf", "退房浏览", "退房浏览", "", O::Window),
        e(100, "act_wy_fwgs", "服务公司", "服务公司登记", "", O::Window),
        e(103, "act_yl_wcb", "当月未抄表房号分析", "", "", O::Nothing),
        e(104, "act_zc", "折旧及摊销", "资产折旧及摊销", "", O::Window),
        e(105, "act_fy", "", "", "", O::Nothing),
        e(106, "act_xjll", "", "", "", O::Nothing),
        e(109, "act_kzt", "控制台", "控制台", "", O::Window),
        e(110, "act_qry1", "数据浏览", "数据浏览", "", O::Window),
        e(111, "act_cwjz", "错误纠正", "错误纠正", "", O::Window),
        e(112, "act_sf1", "收费数据纠正", "收费数据纠正", "", O::Window),
        e(113, "act_qry_rz", "客户入住浏览", "客户入住浏览", "", O::Window),
        e(115, "act_yb", "月收费报表", "月收费报表", "", O::Window),
        e(116, "act_sd", "收费统计表", "收费统计表", "", O::Window),
        e(117, "act_sfykbb", "总水表合计", "总水表合计", "", O::Window),
        e(118, "act_zdb", "总电表合计", "总电表合计", "", O::Window),
        e(119, "act_qry_day", "日收费报表", "日收费报表", "", O::Window),
        e(160, "act_sq_gg", "公告", "公告管理", "", O::Window),
        e(176, "act_base_gzqk", "工作请示", "工作请示", "", O::Window),
        e(177, "act_base_gzqksp", "工作审批", "工作审批", "", O::Window),
        e(190, "act_wtr", "委托人", "委托人信息登记表", "", O::Window),
        e(191, "act_aq", "安全检查", "安全隐患检查", "", O::Window),
        e(192, "act_gzzb", "工作周报", "工作周报录入", "", O::Window),
        e(193, "act_gzzb1", "工作周报查看", "工作周报查看", "", O::Window),
        e(196, "act_ldrwxd", "领导任务下达", "领导任务下达", "", O::Window),
        e(197, "act_ygckrw", "员工查看任务", "员工查看任务", "", O::Window),
        e(199, "act_gzlxd", "工作联系单", "工作联系单", "", O::Window),
        e(200, "act_sbxx", "设备资料管理", "设备资料管理", "", O::Window),
        e(201, "act_fwsb", "房屋设备查看", "房屋设备查看", "", O::Nothing),
        e(203, "act_qtsr_type", "其他收入类型", "收入类型", "", O::Window),
        e(204, "act_khyd", "客户异动", "客户异动登记", "", O::Window),
        e(205, "act_rzyskjs", "补入住费用", "补入住费用", "", O::Window),
        e(206, "act_szyskjs", "补收租费用", "补收租费用", "", O::Window),
        e(300, "act_dx", "短信群发收费通知", "短信群发收费通知", "", O::Window),
    };
}

const QList<FunctionEntry> &table()
{
    // A function-local static is built once, on the first call, even when first calls come from
    // several threads at once.
    static const QList<FunctionEntry> entries = buildTable();
    return entries;
}

const QHash<QString, qsizetype> &indexByName()
{
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byName;
        for (qsizetype i = 0; i < table().size(); ++i)
            byName.insert(table()[i].Action, i);
        return byName;
    }();
    return index;
}

} // namespace

const QList<FunctionEntry> &TclassNameChange::Entries() const
{
    return table();
}

const FunctionEntry *TclassNameChange::Find(const QString &name) const
{
    const auto it = indexByName().constFind(name);
    // The hash holds positions, not pointers, so the entry is taken from the table itself and the
    // pointer refers to the one static list.
    return it == indexByName().constEnd() ? nullptr : &table()[*it];
}

const FunctionEntry *TclassNameChange::FindNumber(int number) const
{
    // This is a linear scan. Numbers are unique, so the first match is the only one: 109 yields
    // act_kzt, and 12, which has no entry, yields nullptr.
    for (const FunctionEntry &entry : Entries())
        if (entry.Number == number)
            return &entry;
    return nullptr;
}

int TclassNameChange::ActionNumber(const QString &name) const
{
    const FunctionEntry *entry = Find(name);
    // An unknown name gives 0 because no entry has number 0; the dispatcher treats 0 as "no such
    // function".
    return entry ? entry->Number : 0;
}

QString TclassNameChange::ActionCaption(const QString &name) const
{
    const FunctionEntry *entry = Find(name);
    // Entries 23, 24, 105 and 106 have empty captions, so they give the same empty text as an
    // unknown name. Entries 74 and 75 have a caption but no action text.
    return entry ? entry->Caption : QString();
}

TclassNameChange &GetNameChange()
{
    // The instance is created on first call and never destroyed; it holds no data, since every
    // answer comes from the static table.
    static TclassNameChange *instance = new TclassNameChange;
    return *instance;
}
