// SPDX-License-Identifier: GPL-3.0-or-later
// The records taken over from the program the dealer used before (Dunwyck): six
// read-only lists of one pattern, each over its query with the old program's Chinese
// column names; a search names one column, or several for 模糊查询, and keeps only the
// rows with a 流水号. The sales and the accounts show the selected row's lines below.
#include "client/office/desk/desk.h"

#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"

#include <QVector>

namespace vendrel::client::office {

namespace {

using frames::Column;
using frames::PagedListDecl;
using frames::SearchMode;

// One column of a list or of its lines. The pointers are to string literals, which live as long as
// the program, so nothing owns or frees them.
struct Col {
    const char *field;
    // columnsOf falls back to the field: {"联系人"} is headed 联系人, while {"保修", "保修情况"} reads 保修 and
    // is headed 保修情况.
    const char *title = nullptr; // the field's name when null
};
// One entry of the search choice. legacySearch turns its columns into the condition, so the list
// must name at least one; an empty one would give " ()", which is no SQL condition.
struct Mode {
    const char *caption;
    // The names are the query's own and differ between lists under the same caption: 按联系电话查询
    // searches 客户电话 in the repairs, 联系电话 in the installations and 电话 in the accounts.
    QStringList columns; // several: one search over all of them
};
// The lower list that follows the selected master row. Its two names may differ: the sales match
// 单据编号 of the lines with ID of the master, the accounts use 跟踪编号 on both sides.
struct Detail {
    // 0 means no lower list; declOf adds the tab only for a number above 0.
    int query = 0;
    const char *column = nullptr; // of the lines, naming the master's link
    // Read from the row set and not from the shown columns, so the master query has to deliver it
    // even where it is not displayed, as with ID of the sales.
    const char *link = nullptr;   // of the master row
    const char *caption = nullptr;
    QVector<Col> columns;
};
// All that sets one list apart from the others; what they share is filled in by declOf. The
// entries use designated initialisers, which C++ accepts only in the order of declaration, so
// moving a field here means moving it in each entry.
struct LegacyView {
    const char *formClass, *caption;
    int query;
    const char *table;
    QVector<Col> columns;
    QVector<Mode> modes;
    // Entries that leave this out get query 0 and so no lower tab.
    Detail detail{};
};

// The table is built on the first call and kept, so the reference stays valid, and a call during
// static initialisation finds it complete.
const QVector<LegacyView> &views()
{
    static const QVector<LegacyView> v = {
    {.formClass = "TForm_OA_Dunwyck_Repair",
     .caption = "Dunwyck-维修",
     .query = 173,
     .table = "lg_repair",
     .columns = {{"业务编号"}, {"接修日期"}, {"接修时间"}, {"当前状态"}, {"保修", "保修情况"}, {"经办人"}, {"客户", "客户名称"}, {"联系人"}, {"客户地址"}, {"客户电话"}, {"修品型号"}, {"修品类别"}, {"修品品牌"}, {"修品序列号"}, {"序列号2"}, {"业绩点"}, {"优先级"}, {"随机附件"}, {"故障描述"}, {"维修小结"}, {"维修情况"}, {"部门"}, {"厂商工单号"}, {"自编号"}, {"购机发票"}, {"配件费用"}, {"维修费用"}, {"附加费用"}, {"已处理天数"}, {"费用合计"}, {"预付款"}, {"结算金额"}, {"发票号码"}, {"出库单据"}, {"返回日期"}, {"退款"}, {"客户确认"}, {"技术员"}, {"配件成本"}, {"毛利"}, {"附加费说明"}, {"送修类别"}, {"维修项目"}, {"取消维修原因"}, {"已经派工"}, {"预约日期"}, {"预约时间"}, {"收费方式"}, {"折扣"}, {"材料费折扣"}, {"维修费折扣"}, {"已返还"}, {"返还方式"}, {"预报价"}, {"收款日期"}, {"收款人"}, {"审核"}, {"外观"}, {"开票日期"}, {"开票金额"}, {"送修费用"}, {"送修状态"}, {"提成"}, {"购买日期"}, {"购买商场"}, {"额外成本"}, {"特约厂商"}, {"厂商结算金额"}, {"结束日期"}, {"修品配置"}, {"报价人"}, {"现收金额"}, {"上门日期"}, {"上门时间"}, {"抵达日期"}, {"抵达时间"}, {"完工日期"}, {"完工时间"}, {"开始日期"}, {"开始时间"}, {"在途时间"}, {"响应时间"}, {"等待时间"}, {"工作时间"}, {"合同类型"}, {"合同编号"}, {"维修保修截至"}, {"保修范围"}, {"质检员"}, {"备注"}},
     .modes = {{"按经办人查询", {"经办人"}}, {"按优先级查询", {"优先级"}}, {"按送修类别查询", {"送修类别"}}, {"按客户名称查询", {"客户"}}, {"按联系人查询", {"联系人"}}, {"按联系电话查询", {"客户电话"}}, {"按地址查询", {"客户地址"}}, {"按产品品牌查询", {"修品品牌"}}, {"按产品类别查询", {"修品类别"}}, {"按产品型号查询", {"修品型号"}}, {"按序列号1查询", {"修品序列号"}}, {"按序列号2查询", {"序列号2"}}, {"按购买商场查询", {"购买商场"}}, {"按厂商单号查询", {"厂商工单号"}}, {"按自编号查询", {"自编号"}}, {"按业务部门查询", {"部门"}}, {"按审核人查询", {"审核"}}, {"按取消原因查询", {"取消维修原因"}}, {"按单据备注查询", {"备注"}}, {"按技术员查询", {"技术员"}}, {"模糊查询", {"业务编号", "技术员", "联系人", "客户", "客户电话", "客户地址", "部门", "自编号", "序列号2", "修品序列号"}}}},
    {.formClass = "TForm_OA_Dunwyck_Installation",
     .caption = "Dunwyck-安装",
     .query = 174,
     .table = "lg_install",
     .columns = {{"业务编号"}, {"开单日期"}, {"开单时间"}, {"当前状态"}, {"经办人"}, {"客户名称"}, {"联系人"}, {"客户地址"}, {"联系电话"}, {"产品型号"}, {"产品类别"}, {"产品品牌"}, {"已处理天数"}, {"技术员"}, {"序列号1"}, {"序列号2"}, {"附件"}, {"外观"}, {"业绩点"}, {"部门"}, {"厂商单号"}, {"施工小结"}, {"安装状态"}, {"材料费"}, {"安装费"}, {"其它费用"}, {"额外成本"}, {"合计应收"}, {"费用说明"}, {"结算金额"}, {"收费方式"}, {"结算人"}, {"结算日期"}, {"发票号码"}, {"开票日期"}, {"开票金额"}, {"取消原因"}, {"材料成本"}, {"特约厂商"}, {"厂商结算金额"}, {"完工日期"}, {"审核"}, {"结束日期"}, {"现收金额"}, {"毛利"}, {"安装方式"}, {"业务员"}, {"规格"}, {"预约日期"}, {"预约时间"}, {"折扣"}, {"购买日期"}, {"购买商场"}, {"备注"}},
     .modes = {{"按经办人查询", {"经办人"}}, {"按安装方式查询", {"安装方式"}}, {"按客户名称查询", {"客户名称"}}, {"按联系人查询", {"联系人"}}, {"按联系电话查询", {"联系电话"}}, {"按地址查询", {"客户地址"}}, {"按产品品牌查询", {"产品品牌"}}, {"按产品类别查询", {"产品类别"}}, {"按产品型号查询", {"产品型号"}}, {"按序列号1查询", {"序列号1"}}, {"按序列号2查询", {"序列号2"}}, {"按购买商场查询", {"购买商场"}}, {"按厂商单号查询", {"厂商单号"}}, {"按业务部门查询", {"部门"}}, {"按审核人查询", {"审核"}}, {"按取消原因查询", {"取消原因"}}, {"按单据备注查询", {"备注"}}, {"按技术员查询", {"技术员"}}, {"模糊查询", {"业务编号", "技术员", "联系人", "客户名称", "联系电话", "客户地址", "部门", "序列号2", "序列号1"}}}},
    {.formClass = "TForm_OA_Dunwyck_Sale",
     .caption = "Dunwyck-销售",
     .query = 175,
     .table = "lg_sale",
     .columns = {{"类型"}, {"状态"}, {"业务编号"}, {"日期"}, {"经办人"}, {"业务员"}, {"客户类别"}, {"客户名称"}, {"联系人"}, {"客户电话"}, {"地址"}, {"邮编"}, {"传真"}, {"部门"}, {"应收款"}, {"实收款"}, {"折扣"}, {"毛利"}, {"收款方式"}, {"发票号码"}, {"开票日期"}, {"开票金额"}, {"结算日期"}, {"结算人"}, {"发货日期"}, {"发货人"}, {"仓库"}, {"结算金额"}, {"备注"}},
     .modes = {{"按经办人查询", {"经办人"}}, {"按业务编号查询", {"业务编号"}}, {"按客户名称查询", {"客户名称"}}, {"按联系人查询", {"联系人"}}, {"按联系电话查询", {"客户电话"}}, {"按地址查询", {"地址"}}, {"模糊查询", {"业务编号", "联系人", "客户名称", "客户电话", "地址", "部门"}}},
     .detail = {.query = 176, .column = "单据编号", .link = "ID", .caption = "商品明细", .columns = {{"商品编号"}, {"商品名称"}, {"单位"}, {"规格"}, {"数量"}, {"单价"}, {"金额"}, {"保修期"}, {"SN", "序列号"}, {"备注"}}}},
    {.formClass = "TForm_OA_Dunwyck_Customer",
     .caption = "Dunwyck-客户",
     .query = 177,
     .table = "lg_customer",
     .columns = {{"登记时间"}, {"类别"}, {"客户名称"}, {"客户单位"}, {"联系人"}, {"联系电话"}, {"手机号码"}, {"地址"}, {"备用电话"}, {"邮编"}, {"传真"}, {"物资主管"}, {"电子邮件"}, {"地域"}, {"税号"}, {"账号"}, {"QQ号码"}, {"乘车路线"}, {"网址"}, {"生日"}, {"风格"}, {"购买力"}, {"价格敏感"}, {"印象"}, {"所属业务员"}, {"自编号"}, {"备注"}},
     .modes = {{"按类别查询", {"类别"}}, {"按客户名称查询", {"客户名称"}}, {"按联系人查询", {"联系人"}}, {"按联系电话查询", {"联系电话"}}, {"按地址查询", {"地址"}}, {"按所属业务员查询", {"所属业务员"}}, {"按自编号查询", {"自编号"}}, {"模糊查询", {"客户名称", "联系人", "联系电话", "地址", "手机号码", "备用电话", "自编号"}}}},
    {.formClass = "TForm_OA_Dunwyck_Equipment",
     .caption = "Dunwyck-设备",
     .query = 178,
     .table = "lg_device",
     .columns = {{"客户"}, {"品牌"}, {"类别"}, {"型号"}, {"序列号"}, {"配置"}, {"外观"}, {"购买日期"}, {"购买商场"}, {"保修状态"}, {"保修期"}, {"联系人"}, {"联系电话"}, {"地址"}, {"客户类别"}, {"序列号2"}, {"安装日期"}, {"最近维修"}, {"维修次数"}, {"维修保修期"}, {"保养状态"}, {"厂家保修截至"}, {"维修保修截至"}, {"保养周期"}, {"维修合同编号"}, {"保养合同编号"}, {"购机发票"}, {"Mac地址"}, {"备注"}},
     .modes = {{"按客户名称查询", {"客户"}}, {"按联系人查询", {"联系人"}}, {"按联系电话查询", {"联系电话"}}, {"按地址查询", {"地址"}}, {"按品牌查询", {"品牌"}}, {"按类别查询", {"类别"}}, {"按型号查询", {"型号"}}, {"按序列号1查询", {"序列号"}}, {"按序列号2查询", {"序列号2"}}, {"模糊查询", {"客户", "联系人", "联系电话", "地址", "品牌", "类别", "型号", "序列号", "序列号2"}}}},
    {.formClass = "TForm_OA_Dunwyck_Credit",
     .caption = "Dunwyck-应收应付",
     .query = 179,
     .table = "lg_credit",
     .columns = {{"跟踪编号"}, {"客户名称"}, {"联系人"}, {"电话"}, {"累计应收"}, {"实际已收"}, {"累计应付"}, {"实际已付"}, {"备注"}},
     .modes = {{"按客户名称查询", {"客户名称"}}, {"按联系人查询", {"联系人"}}, {"按联系电话查询", {"电话"}}, {"模糊查询", {"客户名称", "联系人", "电话", "备注"}}},
     .detail = {.query = 180, .column = "跟踪编号", .link = "跟踪编号", .caption = "往来明细", .columns = {{"类别"}, {"日期"}, {"金额"}, {"经办人"}, {"业务编号"}, {"摘要"}, {"业务类别"}, {"提醒日期"}, {"开票金额"}, {"发票号码"}, {"开票日期"}, {"收付金额"}}}},
    };
    return v;
}

// Keeps the order given, which serves the master lists and the lower lists alike, and gives each
// column the same width. The texts are UTF-8 literals and have to be converted as such.
QVector<Column> columnsOf(const QVector<Col> &cols)
{
    QVector<Column> out;
    for (const Col &c : cols)
        out.append({.field = QString::fromUtf8(c.field),
                    .title = c.title ? QString::fromUtf8(c.title) : QString::fromUtf8(c.field),
                    .width = 90});
    return out;
}

} // namespace

// " a.客户名称 like '%%1%' escape '\'" (a typed % or _ matches itself), or for several columns one bracket of them joined by " or ".
QString legacySearch(const QStringList &columns)
{
    QStringList parts;
    // The alias a is written in front here, so the table above holds bare names, and each query
    // has to call its main table a.
    for (const QString &c : columns)
        parts << likeColumn(QStringLiteral("a.") + c);
    // The leading space keeps the condition apart from the SQL text before it.
    if (parts.size() == 1)
        return QLatin1Char(' ') + parts.first();
    // The bracket is needed because "and" binds tighter than "or": without it " and a.流水号>0" would
    // restrict the last column alone, and a hit in an earlier one would let rows without a 流水号
    // through.
    return QStringLiteral(" (") + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

namespace {

// Turns one table entry into the declaration the paged list works from. Form class and table name
// are plain ASCII and go through fromLatin1; captions and column names need fromUtf8.
PagedListDecl declOf(const LegacyView &v)
{
    PagedListDecl d;
    d.formClass = QString::fromLatin1(v.formClass);
    d.caption = QString::fromUtf8(v.caption);
    d.query = v.query;
    // Goes behind the conditions built by legacySearch, hence the leading " and".
    d.searchSuffix = QStringLiteral(" and a.流水号>0");
    d.table = QString::fromLatin1(v.table);
    // In none of the column lists above, so it identifies a row without being shown.
    d.key = QStringLiteral("流水号");
    d.codeField = QString();
    // The same for all the lists here, so access to them is not told apart by list.
    d.rightItem = QStringLiteral("24025");
    d.exportRight = QStringLiteral("2402509"); // the office area's 06 is 打印, 09 导出
    d.columns = columnsOf(v.columns);
    for (const Mode &m : v.modes)
        d.searchModes.append(SearchMode{.caption = QString::fromUtf8(m.caption), .condition = legacySearch(m.columns)});
    d.markField = QString();
    d.readOnly = true;
    // Belongs to the escape '\' clause in the search conditions: the two have to change together,
    // or a typed % or _ would no longer match itself.
    d.likeEscape = true;
    d.popupName = QStringLiteral("AutoResfreshPop1");
    // The lambda below captures its two names by value, because it is called long after this
    // function and its locals are gone.
    if (v.detail.query > 0)
        d.lowerTabs = {
            {.name = QStringLiteral("TabSheet1"),
             .caption = QString::fromUtf8(v.detail.caption),
             .query = v.detail.query,
             .link = QString::fromUtf8(v.detail.link),
             // The key is taken over text: quoted, a quote in it doubled.
             .conditionOf =
                 [column = QString::fromUtf8(v.detail.column),
                  link = QString::fromUtf8(v.detail.link)](frames::PagedList &list) {
                     const RowSet &rows = list.rows();
                     // With no row selected there is no key to compare with, and the condition is
                     // empty.
                     if (rows.isEmpty() || rows.currentRow() < 0)
                         return QString();
                     // Both values go into one arg call, so a % followed by a digit in the key is
                     // not taken for a place marker. A sale with ID 57 gives " a.单据编号='57'".
                     return QStringLiteral(" a.%1='%2'").arg(column, QuoteSql(rows.fieldValue(link).toString()));
                 },
             .key = QStringLiteral("流水号"),
             .columns = columnsOf(v.detail.columns),
             .rowsName = QStringLiteral("ClientDataSet2"),
             .gridName = QStringLiteral("DBGridEh2")}};
    return d;
}

// The lambda is called on the spot, so the lists are registered during static initialisation; the
// bool exists to carry that call. A further list needs just another entry in views().
const bool registered = [] {
    for (const LegacyView &v : views())
        frames::PagedListRegistrar{declOf(v)};
    return true;
}();

} // namespace

} // namespace vendrel::client::office
