/*
 * Main window action table and the rules applied to it. build lists every action once, in menu
 * order, with its menu, optional sub-menu, Rule and Kind. table keeps that list in a
 * function-local static built on first use, and find returns pointers into it. conditions turns
 * the current TDataModule1 state into condition bits, ruleAllows applies an action's Rule to those
 * bits, and disabledReason gives text only for a missing inventory template.
 */
#include "app/main/actionrules.h"

#include "core/datamodule.h"

#include <QStringList>

namespace MainActions {

namespace {
const QString kXtgl = QStringLiteral("系统管理");
const QString kSz = QStringLiteral("设置");
const QString kJxc = QStringLiteral("进销存管理");
const QString kFpgl = QStringLiteral("发票管理");
const QString kSjcx = QStringLiteral("数据查询");
const QString kSwgl = QStringLiteral("税务管理");
const QString kWscb = QStringLiteral("网上抄报");
const QString kSkq = QStringLiteral("税控器");

// No required and no forbidden bits, so allows returns true for any conditions.
constexpr Rule always{0, 0};
constexpr Rule r(unsigned all, unsigned none = 0) { return Rule{all, none}; }

std::vector<ActionDef> build()
{
    const Kind own = Kind::Own;
    const Kind reg = Kind::Registered;
    // Names and captions are UTF-8 literals. An empty sub places the action directly in menu, and
    // hidden defaults to false.
    auto a = [](const char* name, const char* caption, const QString& menu, Rule rule, Kind kind,
                const QString& sub = QString(), bool hidden = false) {
        return ActionDef{QString::fromUtf8(name), QString::fromUtf8(caption), menu, sub, rule, kind, hidden};
    };
    return {
        a("atCzygl", "操作员管理", kXtgl, r(S), reg),
        a("atGgmm", "更改密码", kXtgl, always, reg),
        a("atKhwh", "客户信息维护", kXtgl, r(I | S), reg),
        a("atKpxm", "开票项目维护", kXtgl, r(I | S), reg),
        a("atNsrxxsz", "纳税人信息设置", kXtgl, r(O | I | S), reg),
        // Initialisation is offered while an online device reports itself uninitialised.
        a("atcsh", "税控器初始化", kXtgl, r(O, I), own, kSkq),
        a("atLogin", "联机", kXtgl, r(0, O), own, kSkq),
        a("atDisconnect", "断开", kXtgl, r(O), own, kSkq),
        a("atJqzj", "机器自检", kXtgl, r(O), reg, kSkq),
        a("atFhgl", "分户管理", kXtgl, r(H | S), reg),
        a("atSjbf", "数据备份", kXtgl, r(S), reg),
        a("atSjhf", "数据恢复", kXtgl, r(S), reg),
        a("atXtsz", "系统设置", kXtgl, r(S), reg),
        a("atDysz", "打印设置", kXtgl, always, reg),
        a("atSzfhbh", "设置分户编号", kXtgl, r(H), reg),
        a("atopen", "更换开票模板", kXtgl, always, reg),
        a("atChangeuser", "注销登录", kXtgl, always, reg),

        a("atFhgx", "更新分户编号", kSz, r(S | O | I), own),
        a("atYhgx", "更新用户信息", kSz, r(S | O | I), own),
        a("atJqsj", "机器时间", kSz, r(S | O), reg),
        a("atSbzq", "申报周期", kSz, r(S | O | I), reg),
        a("atSbjz", "申报明细介质", kSz, r(S | O | I), reg),
        a("atBssx", "报税时限", kSz, r(S | O | I), reg),

        a("atBlwh", "商品部类维护", kJxc, r(J), reg),
        a("atBlmx", "单品维护", kJxc, r(J), reg),
        a("atJhd", "进货单录入", kJxc, r(J), reg),
        a("atJhdcx", "进货单查询", kJxc, r(J), reg),
        a("atXsqdcx", "销售清单查询", kJxc, r(J), reg),
        a("atKcpd", "库存盘点", kJxc, r(J), reg),

        a("atFpff", "发票分发", kFpgl, r(S | O | I), reg),
        a("atZckp", "正常开票", kFpgl, r(O | I), reg),
        a("atTpkj", "退票开具", kFpgl, r(O | I), reg),
        a("atFpch", "空白作废", kFpgl, r(O | I), reg),
        a("atFpsjhd", "发票数据核对", kFpgl, r(O | I), reg),
        a("atSqgmfpWS", "购买发票", kFpgl, r(N), reg),
        a("atFpjbWS", "发票真伪鉴别", kFpgl, r(N), reg),

        a("atjqccsj", "机器出厂数据", kSjcx, r(O), reg),
        a("atYhxx", "纳税用户信息", kSjcx, r(O | I), reg),
        a("atJqsjcx", "机器时间", kSjcx, r(O), own),
        a("atGzzt", "工作状态", kSjcx, r(O), own),
        a("atSzsm", "税种税目", kSjcx, r(O | I), reg),
        a("atFpxx", "发票信息", kSjcx, r(O | I), reg),
        a("atBb", "机器数据报表", kSjcx, r(O | I), reg),
        a("atRjy", "日交易与区间交易", kSjcx, r(O | I), reg),
        a("atSbcx", "申报数据查询", kSjcx, r(O | I), reg),
        a("atFpmxcx", "发票明细查询", kSjcx, always, reg),
        a("atDjfphz", "单卷发票汇总", kSjcx, r(O | I), reg),
        a("atJnsjcx", "发票打印数据查询", kSjcx, r(O | I), reg),
        a("atMxcs", "取明细测试", kSjcx, r(S | O | I), reg),

        a("atSbsj", "报税", kSwgl, r(S | O | I, N), reg),
        a("atJkxx", "完税", kSwgl, r(S | O | I, N), own),
        a("atHcsj", "核查数据写卡", kSwgl, r(S | O | I), reg),
        a("atHcsjsj", "按时间段核查数据", kSwgl, r(S | O | I), reg),

        a("atSjSbWS", "数据申报", kWscb, r(N), reg),
        a("atSbmxsjWS", "申报明细数据", kWscb, r(N), reg),
        a("atJkxxWS", "单独获取监控信息", kWscb, r(N), reg, QString(), true),
    };
}
} // namespace

// Built once, so the returned reference and the pointers from find stay valid from then on.
const std::vector<ActionDef>& table()
{
    static const std::vector<ActionDef> t = build();
    return t;
}

// Linear scan that returns the first entry with that name. It returns nullptr for an unknown name,
// which makes ruleAllows false.
const ActionDef* find(const QString& name)
{
    for (const ActionDef& s : table())
        if (s.name == name)
            return &s;
    return nullptr;
}

// A technical operator with an online, initialised device and no households gives S|O|I = 7. J
// requires InventoryEnabled to be exactly 1, and N requires DeclareMedia to be exactly "2".
unsigned conditions(const TDataModule1& dm)
{
    unsigned c = 0;
    if (dm.isTechnicalStaff()) c |= S;
    if (dm.DeviceOnline) c |= O;
    if (dm.DeviceInitialised) c |= I;
    if (dm.HouseholdCount > 0) c |= H;
    if (dm.InventoryEnabled == 1) c |= J;
    if (dm.DeclareMedia == QLatin1String("2")) c |= N;
    return c;
}

bool ruleAllows(const QString& name, unsigned conds)
{
    const ActionDef* s = find(name);
    return s && s->rule.allows(conds);
}

// Only a missing J among the required bits yields text. Every other unmet required bit, and any
// forbidden bit that is set, gives an empty string.
QString disabledReason(const ActionDef& def, unsigned conds)
{
    // The inventory actions need a template with inventory (attribute JXC="1" of its entry layout).
    if ((def.rule.all & J) && !(conds & J))
        return QStringLiteral("当前开票模板不支持进销存管理，请通过“更换开票模板”选择带进销存的开票模板");
    return QString();
}

// The same order as the groups in build, and every action's menu is one of these entries.
const QStringList& menus()
{
    static const QStringList m{kXtgl, kSz, kJxc, kFpgl, kSjcx, kSwgl, kWscb};
    return m;
}

} // namespace MainActions
