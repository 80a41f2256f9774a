// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/steps/ordercolumns.h"

#include "client/common/datagrid.h"
#include "client/frames/framecore.h"
#include "client/frames/servicebatch.h"

namespace vendrel::client::steps {

using frames::Column;
using frames::Display;

// The order here is the order on screen. titleOrderColumns finds by_installmode and by_billtype by
// these field names, so a renamed field would leave a repair list with the installation titles and
// raise no error.
QVector<Column> orderColumns()
{
    return {{.field = "by_priority", .title = "优先级", .width = 60},
            {.field = "by_installmode", .title = "安装方式", .width = 60},
            {.field = "by_workhours", .title = "已处理时间", .width = 80},
            {.field = "by_serviceplan", .title = "服务进度", .width = 95},
            {.field = "serviceplanremark", .title = "进度备注", .width = 100},
            {.field = "by_billtype", .title = "安装类别", .width = 60},
            {.field = "billcode", .title = "服务单号", .width = 125},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "linkman", .title = "联系人", .width = 80},
            {.field = "phone", .title = "联系电话", .width = 80},
            {.field = "adr", .title = "地址", .width = 150},
            {.field = "by_brand", .title = "机器品牌", .width = 80},
            {.field = "by_repairtype", .title = "机器类别", .width = 80},
            {.field = "by_repairmodal", .title = "机器型号", .width = 100, .sortable = false},
            {.field = "sn1", .title = "序列号1", .width = 80},
            {.field = "sn2", .title = "序列号2", .width = 100},
            {.field = "face", .title = "机器外观", .width = 80, .sortable = false},
            {.field = "affix", .title = "附件", .width = 100, .sortable = false},
            {.field = "by_shop", .title = "购买商场", .width = 80},
            {.field = "shopno", .title = "商场单号", .width = 100},
            {.field = "buydate", .title = "购买日期", .width = 75},
            {.field = "buyinvoiceno", .title = "发票号码", .width = 80},
            {.field = "producedate", .title = "生产日期", .width = 75},
            {.field = "installdate", .title = "安装日期", .width = 75, .sortable = false},
            {.field = "by_op", .title = "操作员", .width = 80},
            {.field = "billdate", .title = "登记时间", .width = 125, .display = Display::DateTime},
            {.field = "ordertime", .title = "预约时间", .width = 125, .display = Display::DateTime},
            {.field = "myno", .title = "自编号", .width = 80},
            {.field = "by_department", .title = "业务部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 80},
            {.field = "timelimit", .title = "时限", .width = 60},
            {.field = "needvisit", .title = "需回访标志", .width = 65},
            {.field = "remark", .title = "备注", .width = 150}};
}

QString containsPattern(const QString &quoted) { return frames::likeContains(quoted); }

// The alternatives stand in one pair of brackets after " and ", so the result can be appended to a
// condition without its "or" parts widening that condition. The text must already be quoted, and
// the query it is added to must know the aliases a, b, i, j and k.
QString orderSearch(const QString &t, bool withRemark)
{
    // An empty text has to add nothing: a pattern of bare wildcards would still drop rows whose
    // searched columns are all null.
    if (t.isEmpty())
        return {};
    const QString like = containsPattern(t);
    // Gives " (b.name like ... or b.namecode like ...) or" for "b". The trailing "or" means that
    // another term must follow each call; the a.myno term ends the chain.
    auto named = [&like](const char *alias) {
        const QString a = QString::fromLatin1(alias);
        return QStringLiteral(" (") + a + QStringLiteral(".name") + like + QStringLiteral(" or ") + a +
               QStringLiteral(".namecode") + like + QStringLiteral(") or");
    };
    // The pieces are joined with + and not with arg(), so a % in the pattern cannot be taken for a
    // placeholder.
    return QStringLiteral(" and (a.billcode") + like + QStringLiteral(" or") + named("b") +
           QStringLiteral(" a.linkman") + like + QStringLiteral(" or a.phone") + like + QStringLiteral(" or a.adr") +
           like + QStringLiteral(" or") + named("i") + named("j") + named("k") + QStringLiteral(" a.sn1") + like +
           QStringLiteral(" or a.sn2") + like + QStringLiteral(" or a.shopno") + like +
           (withRemark ? QStringLiteral(" or a.remark") + like : QString()) + QStringLiteral(" or a.myno") + like +
           QStringLiteral(")");
}

void titleOrderColumns(frames::ServiceBatchDialog &d)
{
    // Installation and construction orders keep the titles that orderColumns gives.
    if (d.orderKind() != 1)
        return;
    DataGrid *g = d.grid();
    const int mode = g->findColumn(QStringLiteral("by_installmode"));
    if (mode >= 0) {
        GridColumn c = g->column(mode);
        c.field = QStringLiteral("by_repairmode");
        c.title = QStringLiteral("维修方式");
        // The field changes along with the title, so setColumnTitle is not enough and the whole
        // column list is set again. The other columns are copied across at their old positions,
        // which keeps their widths and settings.
        QVector<GridColumn> all;
        for (int i = 0; i < g->columnCount(); ++i)
            all << (i == mode ? c : g->column(i));
        g->setColumns(all);
    }
    // Looked up after the columns were replaced, so the index belongs to the list the grid has
    // now.
    const int type = g->findColumn(QStringLiteral("by_billtype"));
    if (type >= 0)
        g->setColumnTitle(type, QStringLiteral("维修类别"));
}

QString orderKey(int kind)
{
    static const QString keys[] = {QStringLiteral("installid"), QStringLiteral("repairid"),
                                   QStringLiteral("engineeringid")};
    // The range check guards the table: -1 or 3 gives a null string instead of reading outside it.
    // A caller that builds a condition from the key has to allow for that.
    return kind >= 0 && kind <= 2 ? keys[kind] : QString();
}

} // namespace vendrel::client::steps
