// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/steps/workorderlist.h"

#include "client/common/datagrid.h"
#include "client/service/steps/ordercolumns.h"

namespace vendrel::client::steps {

using frames::Column;
using frames::Display;

QVector<Column> workOrderColumns()
{
    return {{.field = "billcode", .title = "派工单号", .width = 125},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "by_worktype", .title = "工单类别", .width = 60},
            {.field = "by_road", .title = "上门里程", .width = 60},
            {.field = "by_technician", .title = "技术员", .width = 120},
            {.field = "by_brand", .title = "机器品牌", .width = 60},
            {.field = "by_repairtype", .title = "机器类别", .width = 60},
            {.field = "by_repairmodal", .title = "机器型号", .width = 120},
            {.field = "by_sn1", .title = "序列号1", .width = 100},
            {.field = "by_sn2", .title = "序列号2", .width = 100},
            {.field = "by_affix", .title = "附件", .width = 80},
            {.field = "billdate", .title = "派工时间", .width = 125, .display = Display::DateTime},
            {.field = "by_op", .title = "派工人", .width = 70},
            {.field = "by_linkman", .title = "联系人", .width = 80},
            {.field = "by_phone", .title = "联系电话", .width = 80},
            {.field = "by_adr", .title = "地址", .width = 150},
            {.field = "by_installmode", .title = "安装方式", .width = 80},
            {.field = "remark", .title = "备注", .width = 150}};
}

QString workOrderSearch(const QString &t)
{
    const QString like = containsPattern(t);
    QString s = QStringLiteral(" and (a.billcode") + like;
    for (const char *c : {"b.name", "b.namecode", "e.billcode", "e.linkman", "e.phone", "e.adr", "f.tablecode", "f.name",
                          "f.namecode"})
        s += QStringLiteral(" or ") + QString::fromLatin1(c) + like;
    return s + QLatin1Char(')');
}

frames::ServiceBatchTree technicianTree()
{
    return {.title = QStringLiteral("技术员"),
            .queries = {35, 35, 35},
            .condition = [](const frames::ServiceBatchDialog &) { return QStringLiteral(" a.useflag=0 and a.technician=1"); },
            .idField = QStringLiteral("staffid"),
            .nameField = QStringLiteral("name"),
            .rootText = QStringLiteral("全部"),
            .nodeCondition = [](const frames::ServiceBatchDialog &, qint64 id) {
                return QStringLiteral(" and exists (select 1 from aa_worktechnician aa where "
                                      "a.workdetailid=aa.workdetailid and aa.technicianid=") +
                       QString::number(id) + QLatin1Char(')');
            }};
}

void titleWorkOrderColumns(frames::ServiceBatchDialog &d)
{
    static const QStringList machine = {"by_road",  "by_brand", "by_repairtype", "by_repairmodal",
                                        "by_sn1",   "by_sn2",   "by_affix",      "by_installmode"};
    DataGrid *g = d.grid();
    if (d.orderKind() == 1) {
        const int mode = g->findColumn(QStringLiteral("by_installmode"));
        QVector<GridColumn> all;
        for (int i = 0; i < g->columnCount(); ++i) {
            GridColumn c = g->column(i);
            if (i == mode) {
                c.field = QStringLiteral("by_repairmode");
                c.title = QStringLiteral("维修方式");
            }
            all << c;
        }
        g->setColumns(all);
    } else if (d.orderKind() == 2) {
        for (const QString &f : machine)
            if (const int c = g->findColumn(f); c >= 0)
                g->setColumnVisible(c, false);
    }
}

} // namespace vendrel::client::steps
