// SPDX-License-Identifier: GPL-3.0-or-later
#include "rightcodes.h"

#include <iterator>

namespace vendrel::rightcodes {

namespace {

// Areas that offer the same operations share one list; the list is named after the
// first of them.
// clang-format off
constexpr QStringView kOperations01[] = {
    u"浏览", u"新增", u"修改", u"删除", u"导出", u"隐藏",
};
// The order of a list is part of the codes, since an operation's number is its position plus one:
// here 审核 stands sixth and gets 07, 反审核 gets 08 and 隐藏 09. A name put in anywhere but at the end
// renumbers those after it, and a code already granted would then name another operation.
constexpr QStringView kOperations03[] = {
    u"浏览", u"新增", u"修改", u"删除", u"打印", u"审核", u"反审核", u"隐藏",
};
// 修改提成奖惩 stands before 隐藏, so hiding is 10 in this area and 09 in area 3.
constexpr QStringView kOperations04[] = {
    u"浏览", u"新增", u"修改", u"删除", u"打印", u"审核", u"反审核", u"修改提成奖惩", u"隐藏",
};
constexpr QStringView kOperations05[] = {
    u"浏览", u"新增", u"转入审核", u"打印", u"隐藏",
};
constexpr QStringView kOperations06[] = {
    u"浏览", u"修改单据", u"调度完成", u"取消配送", u"打印", u"隐藏",
};
constexpr QStringView kOperations07[] = {
    u"浏览", u"回访客户", u"回单签收", u"回单反签收", u"商场结算", u"商场反结算", u"物流结算", u"物流反结算",
    u"审核通过", u"返回调度", u"打印", u"隐藏",
};
constexpr QStringView kOperations08[] = {
    u"浏览", u"反审核", u"删除单据", u"打印", u"导出", u"隐藏",
};
// Areas 9 and 14 share this list, as areas 1 and 2, 12 and 18, 13 and 19, and 22 and 24 share
// theirs, so an edit to such a list changes the codes of two areas at once.
constexpr QStringView kOperations09[] = {
    u"浏览", u"新增", u"打印", u"隐藏",
};
constexpr QStringView kOperations10[] = {
    u"浏览", u"修改服务单", u"调度派工", u"调度完成", u"取消安装", u"服务进度", u"上门里程", u"信息费", u"额外成本",
    u"图片管理", u"修改派工单", u"确认完工", u"反确认完工", u"取消派工", u"打印", u"隐藏",
};
constexpr QStringView kOperations11[] = {
    u"浏览", u"回访客户", u"保外结算", u"保外反结算", u"保内结算", u"保内反结算", u"信息费结算", u"信息费反结算",
    u"转入审核", u"返回调度", u"服务进度", u"图片管理", u"打印", u"隐藏",
};
constexpr QStringView kOperations12[] = {
    u"浏览", u"审核通过", u"返回结算", u"修改提成奖惩", u"服务进度", u"图片管理", u"打印", u"隐藏",
};
constexpr QStringView kOperations13[] = {
    u"浏览", u"反审核", u"删除单据", u"图片管理", u"打印", u"导出", u"隐藏",
};
// 返厂送修 in fourth place pushes the rest back by one: 调度完成 is 06 here but 05 in area 10. The
// operation digits mean nothing without the area digits before them.
constexpr QStringView kOperations15[] = {
    u"浏览", u"修改服务单", u"调度派工", u"返厂送修", u"调度完成", u"取消维修", u"服务进度", u"上门里程", u"信息费",
    u"额外成本", u"图片管理", u"修改派工单", u"确认完工", u"反确认完工", u"取消派工", u"打印", u"隐藏",
};
constexpr QStringView kOperations16[] = {
    u"浏览", u"质检完成", u"质检驳回", u"服务进度", u"图片管理", u"打印", u"隐藏",
};
constexpr QStringView kOperations17[] = {
    u"浏览", u"取机发货", u"回访客户", u"保外结算", u"保外反结算", u"保内结算", u"保内反结算", u"信息费结算",
    u"信息费反结算", u"转入审核", u"返回调度", u"服务进度", u"图片管理", u"打印", u"隐藏",
};
constexpr QStringView kOperations20[] = {
    u"浏览", u"送修发货", u"送修收货", u"送修结算", u"取消送修", u"打印", u"导出", u"隐藏",
};
constexpr QStringView kOperations21[] = {
    u"浏览", u"打印", u"导出", u"隐藏",
};
constexpr QStringView kOperations22[] = {
    u"浏览", u"新增", u"修改", u"删除", u"打印", u"审核", u"反审核", u"导出", u"隐藏",
};
// 隐藏 is not the last entry here as it is in the other lists that have it: it is 10, and 注销撤销 after
// it is 11. Code looking for the hide operation must not take the last column for it.
constexpr QStringView kOperations23[] = {
    u"浏览", u"新增", u"修改", u"删除", u"打印", u"审核", u"反审核", u"导出", u"隐藏", u"注销撤销",
};
constexpr QStringView kOperations25[] = {
    u"浏览", u"导出", u"隐藏",
};
constexpr QStringView kOperations26[] = {
    u"隐藏",
};
constexpr QStringView kOperations27[] = {
    u"限制",
};
constexpr QStringView kOperations28[] = {
    u"浏览", u"新增", u"确定", u"打印", u"隐藏",
};
constexpr QStringView kOperations29[] = {
    u"浏览", u"确定", u"反确定", u"修改", u"转入施工", u"删除", u"工程进度", u"打印", u"隐藏",
};
// The longest operation list: 22 entries, so its codes run from 02 to 23 and stay within the two
// digits that codeOf() gives them.
constexpr QStringView kOperations30[] = {
    u"浏览", u"修改服务单", u"工期结算", u"工期反结算", u"调度派工", u"施工完成", u"取消工程", u"序列号明细",
    u"序列号新增", u"序列号修改", u"序列号删除", u"工程进度", u"服务进度", u"信息费结算", u"信息费反结算", u"额外成本",
    u"修改派工单", u"确认完工", u"反确认完工", u"取消派工", u"打印", u"隐藏",
};
constexpr QStringView kOperations31[] = {
    u"浏览", u"修改服务单", u"审核通过", u"返回施工", u"质保金", u"修改提成奖惩", u"服务进度", u"工程进度", u"打印",
    u"隐藏",
};
constexpr QStringView kOperations32[] = {
    u"浏览", u"反审核", u"删除单据", u"工程进度", u"打印", u"导出", u"隐藏",
};
// Item numbers are positions too, here 001 to 021, so a new item belongs at the end. 安装内容 with 修改
// gives 0102104: area 01, item 021, third operation 04.
constexpr QStringView kItems01[] = {
    u"基础信息", u"结算项目", u"结算账户", u"结算方式", u"仓库目录", u"机器类别", u"机器型号", u"常见故障", u"维修方式",
    u"安装方式", u"工单类别", u"项目分类", u"项目目录", u"回访内容", u"技术等级", u"部门目录", u"员工目录", u"品牌列表",
    u"优惠劵目录", u"促销拜访方案", u"安装内容",
};
constexpr QStringView kItems02[] = {
    u"客户分类", u"客户目录", u"机器档案", u"厂商/商场分类", u"厂商/商场目录", u"厂商里程补贴", u"物流目录",
    u"促销拜访",
};
constexpr QStringView kItems03[] = {
    u"采购订单", u"采购订单查询", u"采购开单", u"采购查询",
};
constexpr QStringView kItems04[] = {
    u"销售订单", u"销售订单查询", u"零售开单", u"批发开单", u"销售查询", u"对帐开单", u"对帐查询", u"促销方案开单",
    u"促销方案查询",
};
// With a single item the middle digits can only be 001: 0500103 is 配送登记 with its second operation,
// 新增.
constexpr QStringView kItems05[] = {
    u"配送登记",
};
constexpr QStringView kItems06[] = {
    u"配送调度",
};
constexpr QStringView kItems07[] = {
    u"配送审核",
};
constexpr QStringView kItems08[] = {
    u"配送查询",
};
constexpr QStringView kItems09[] = {
    u"安装登记",
};
constexpr QStringView kItems10[] = {
    u"安装调度",
};
constexpr QStringView kItems11[] = {
    u"安装结算",
};
constexpr QStringView kItems12[] = {
    u"安装审核",
};
constexpr QStringView kItems13[] = {
    u"安装查询",
};
constexpr QStringView kItems14[] = {
    u"维修登记",
};
constexpr QStringView kItems15[] = {
    u"维修调度",
};
constexpr QStringView kItems16[] = {
    u"维修质检",
};
constexpr QStringView kItems17[] = {
    u"维修结算",
};
constexpr QStringView kItems18[] = {
    u"维修审核",
};
constexpr QStringView kItems19[] = {
    u"维修查询",
};
constexpr QStringView kItems20[] = {
    u"返厂送修处理",
};
constexpr QStringView kItems21[] = {
    u"收货发货查询",
};
constexpr QStringView kItems22[] = {
    u"产品分类", u"产品目录", u"总库存", u"分仓库存", u"出入库开单", u"出入库查询", u"调拨开单", u"调拨查询",
    u"盘点开单", u"盘点查询", u"拆装开单", u"拆装查询", u"报废翻新开单", u"报废翻新查询", u"调价开单", u"调价查询",
    u"核销开单", u"核销查询", u"缺件申请开单", u"缺件申请查询", u"领用开单", u"领用查询", u"序列号录入", u"序列号查询",
    u"资产分类", u"资产目录", u"资产入库", u"资产入库查询", u"借用、归还开单", u"借用、归还查询", u"调拨申请",
    u"申请查询",
};
constexpr QStringView kItems23[] = {
    u"收款开单", u"付款开单", u"收付款查询", u"期初应收应付", u"应收应付对冲", u"应收应付查询", u"账户转账",
    u"账户余款", u"补充返利开单", u"补充返利查询", u"坏账注销查询",
};
constexpr QStringView kItems24[] = {
    u"考勤设置", u"考勤签到", u"缺勤审核", u"考勤汇总", u"来电设置", u"来电受理", u"事务登记", u"事务处理", u"事务审核",
    u"电话查询", u"事务查询", u"短信模板", u"发送短信", u"短信查询", u"员工提成明细", u"员工奖惩明细", u"异常考勤明细",
    u"员工月度薪资", u"知识库分类", u"知识库目录", u"共享文档", u"内部消息", u"记事本", u"今日工单", u"Dunwyck数据",
    u"车辆档案", u"出车情况", u"合同拟订", u"合同查询", u"自定义统计", u"短信策略",
};
// The longest item list, with 70 entries: the last one, 工程明细表, with 导出 is 2507003.
constexpr QStringView kItems25[] = {
    u"日营业额汇总表", u"月营业额汇总表", u"采购月份分析报表", u"采购价格波动分析", u"采购订单汇总表",
    u"采购订单明细表", u"采购入库汇总表", u"采购入库明细表", u"采购退货汇总表", u"采购退货明细表", u"采购返利汇总表",
    u"采购返利明细表", u"销售日报表", u"销售月报表", u"销售排行榜", u"销售单品分析", u"销售订单汇总表",
    u"销售订单明细表", u"销售出库汇总表", u"销售出库明细表", u"销售退货汇总表", u"销售退货明细表", u"销售返利汇总表",
    u"销售返利明细表", u"换新/下乡/节能对帐汇总表", u"换新/下乡/节能对帐明细表", u"配送日报表", u"配送月报表",
    u"配送汇总表", u"配送明细表", u"取消配送分布图表", u"安装日报表", u"安装月报表", u"安装汇总表", u"安装明细表",
    u"安装分布图表", u"取消安装分布图表", u"维修日报表", u"维修月报表", u"维修汇总表", u"维修明细表", u"修品分布图表",
    u"故障分布图表", u"维修分布图表", u"取消维修分布图表", u"库存汇总表", u"库存状况分布", u"入库汇总表", u"入库明细表",
    u"出库汇总表", u"出库明细表", u"收支日报表", u"收支月报表", u"收款单汇总表", u"收款单明细表", u"付款单汇总表",
    u"付款单明细表", u"应收应付对帐表", u"应收应付帐龄表", u"回访汇总表", u"回访明细表", u"领用汇总表", u"收支流水表",
    u"外购汇总表", u"外购明细表", u"维修技术员效率统计", u"工程日报表", u"工程月报表", u"工程汇总表", u"工程明细表",
};
// These are the top menus, numbered by their place in this list and not by area: 仓库管理 is area 22
// but item 8 here, so the code that hides its menu is 2600802.
constexpr QStringView kItems26[] = {
    u"基础数据", u"客商管理", u"采购管理", u"销售管理", u"配送管理", u"安装管理", u"维修管理", u"仓库管理", u"账款管理",
    u"办公OA", u"统计报表", u"系统维护", u"工具", u"工程管理",
};
// The entry marked 反限制 must stay in 25th place, because the code 2702502, which grants where the
// others restrict, is tied to that position.
constexpr QStringView kItems27[] = {
    u"数据导入模板", u"查看其他业务员业务", u"查看其他技术员业务", u"基础数据导入", u"业务数据导入", u"表格布局",
    u"报表配置", u"我的配置列", u"查看维修单提醒", u"查看安装单提醒", u"查看配送单提醒", u"查看采购订单提醒",
    u"查看销售订单提醒", u"查看库存提醒", u"查看应收款提醒", u"查看应付款提醒", u"安装调度完成后修改单据",
    u"维修调度完成后修改单据", u"查看安装明细毛利", u"查看维修明细毛利", u"安装维修派工单中修改价格", u"销售折扣",
    u"查看促销拜访提醒", u"打印次数", u"授权销售最低价（反限制）", u"查看库存成本价",
};
constexpr QStringView kItems28[] = {
    u"工程开单",
};
constexpr QStringView kItems29[] = {
    u"开单确定",
};
constexpr QStringView kItems30[] = {
    u"工程施工",
};
constexpr QStringView kItems31[] = {
    u"工程审核",
};
constexpr QStringView kItems32[] = {
    u"工程查询",
};

// The place in this array is the area number, so entries may be added at the end but not
// reordered. The spans point at the constant arrays above, which last as long as the program, and
// an Area can therefore be copied freely.
constexpr Area kAreas[] = {
    {u"基础数据", kItems01, kOperations01},
    {u"客商管理", kItems02, kOperations01},
    {u"采购管理", kItems03, kOperations03},
    {u"销售管理", kItems04, kOperations04},
    {u"配送登记", kItems05, kOperations05},
    {u"配送调度", kItems06, kOperations06},
    {u"配送审核", kItems07, kOperations07},
    {u"配送查询", kItems08, kOperations08},
    {u"安装登记", kItems09, kOperations09},
    {u"安装调度", kItems10, kOperations10},
    {u"安装结算", kItems11, kOperations11},
    {u"安装审核", kItems12, kOperations12},
    {u"安装查询", kItems13, kOperations13},
    {u"维修登记", kItems14, kOperations09},
    {u"维修调度", kItems15, kOperations15},
    {u"维修质检", kItems16, kOperations16},
    {u"维修结算", kItems17, kOperations17},
    {u"维修审核", kItems18, kOperations12},
    {u"维修查询", kItems19, kOperations13},
    {u"返厂送修", kItems20, kOperations20},
    {u"发货收货", kItems21, kOperations21},
    {u"仓库管理", kItems22, kOperations22},
    {u"账款管理", kItems23, kOperations23},
    {u"办公OA", kItems24, kOperations22},
    {u"统计报表", kItems25, kOperations25},
    {u"菜单管理", kItems26, kOperations26},
    {u"其它", kItems27, kOperations27},
    {u"工程开单", kItems28, kOperations28},
    {u"开单确定", kItems29, kOperations29},
    {u"工程施工", kItems30, kOperations30},
    {u"工程审核", kItems31, kOperations31},
    {u"工程查询", kItems32, kOperations32},
};
// clang-format on

int digitsAt(QStringView code, int from, int count)
{
    // Reads a decimal number from count characters, leading zeros included: from "2200204" it
    // takes 22 at 0, 2 at 2 and 4 at 5. It checks neither length nor characters, so cellOf() must
    // have done both first.
    int n = 0;
    for (int k = from; k < from + count; ++k)
        n = n * 10 + (code[k].unicode() - u'0');
    return n;
}

} // namespace

// The view counts from 0 while area numbers count from 1, so area n is areas()[n - 1].
std::span<const Area> areas() { return kAreas; }

// Besides building codes, this holds the one bounds check of the table, which cellOf() relies on
// as well.
QString codeOf(const Cell &cell)
{
    // The area has to be checked before it serves as an index; a default Cell, all zeros, ends
    // here.
    if (cell.area < 1 || cell.area > int(std::size(kAreas)))
        return {};
    const Area &a = kAreas[cell.area - 1];
    // The limits are those of this area alone: column 9 exists in area 4 but not in area 3, which
    // has eight operations.
    if (cell.item < 1 || cell.item > int(a.items.size()) || cell.column < 1 || cell.column > int(a.operations.size()))
        return {};
    // Each number is padded with zeros to its fixed width, which is what lets cellOf() cut a code
    // by position: {22, 2, 3} becomes "22", "002" and "04".
    return QStringLiteral("%1%2%3")
        .arg(cell.area, 2, 10, QLatin1Char('0'))
        .arg(cell.item, 3, 10, QLatin1Char('0'))
        .arg(cell.column + 1, 2, 10, QLatin1Char('0'));
}

std::optional<Cell> cellOf(QStringView code)
{
    if (code.size() != 7)
        return std::nullopt;
    // Compared with the plain digits 0 to 9 because digitsAt() subtracts u'0'; digits of other
    // scripts would come out as wrong numbers.
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    // The last two digits lose one to become a column, so 00 gives -1 and 01 gives 0. Neither is a
    // column, and the check below refuses both.
    const Cell cell{digitsAt(code, 0, 2), digitsAt(code, 2, 3), digitsAt(code, 5, 2) - 1};
    // An empty code means the cell lies outside the table, so reading and writing codes cannot
    // disagree about its limits.
    if (codeOf(cell).isEmpty())
        return std::nullopt;
    return cell;
}

bool isKnown(QStringView code) { return cellOf(code).has_value(); }

} // namespace vendrel::rightcodes
