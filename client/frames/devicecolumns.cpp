// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/devicecolumns.h"

namespace vendrel::client::frames {

// Builds the column list that device grids share, as a new vector on each call, so a caller may
// change its copy freely. The order of the appends is the order of the columns. The flag decides
// two things only: whether the customer's two columns lead the list, and how wide by_shop is.
QVector<Column> deviceColumns(bool withCustomer)
{
    QVector<Column> out;
    // Appended first so that they lead: the vector has 22 columns with them and 20 without, and an
    // index counted from the front shifts by two.
    if (withCustomer)
        out << Column{.field = "by_customerno", .title = "客户编号", .width = 80}
            << Column{.field = "by_customer", .title = "客户名称", .width = 120};
    // Designated initialisers must follow the member order of Column, and a member left out keeps
    // its default: text display, sortable, not editable, no footer.
    out << Column{.field = "linkman", .title = "联系人", .width = 80}
        << Column{.field = "phone", .title = "联系电话", .width = 80}
        << Column{.field = "adr", .title = "地址", .width = 120}
        << Column{.field = "by_brand", .title = "品牌", .width = 80}
        << Column{.field = "by_repairtype", .title = "类别", .width = 80}
        << Column{.field = "by_repairmodal", .title = "型号", .width = 120}
        << Column{.field = "face", .title = "外观", .width = 80}
        << Column{.field = "sn1", .title = "序列号1", .width = 80}
        << Column{.field = "sn2", .title = "序列号2", .width = 80}
        << Column{.field = "by_shop", .title = "购买商场", .width = withCustomer ? 100 : 60}
        << Column{.field = "buydate", .title = "购买日期", .width = 75, .display = Display::Date}
        << Column{.field = "invoiceno", .title = "发票号码", .width = 80}
        << Column{.field = "producedate", .title = "生产日期", .width = 75, .display = Display::Date}
        << Column{.field = "installdate", .title = "安装日期", .width = 75, .display = Display::Date}
        << Column{.field = "providerenddate", .title = "保内截止", .width = 80, .display = Display::Date}
        << Column{.field = "repairenddate", .title = "维保截止", .width = 80, .display = Display::Date}
        << Column{.field = "by_lastrepairdate", .title = "最近维修", .width = 75, .display = Display::Date}
        << Column{.field = "by_repairqty", .title = "维修次数", .width = 80, .display = Display::Number}
        << Column{.field = "by_devicestate", .title = "机器状态", .width = 80}
        << Column{.field = "remark", .title = "备注", .width = 120};
    return out;
}

} // namespace vendrel::client::frames
