// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/repair/repairlist.h"

#include "client/common/rowset.h"

namespace vendrel::client::repair {

using frames::Column;
using frames::Display;

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. C++ guarantees that the initialisation runs once even if threads arrive together. All
// callers share the one constant list; one that needs different widths or order has to copy it.
const QVector<Column> &repairColumns()
{
    // "title|field|width"
    static const QVector<Column> columns = [] {
        // The order here is the order of the returned columns. Every entry needs all three parts,
        // since the loop below indexes them without checking the count, and a title can't contain
        // the separator itself. The array holds only pointers to literals and is needed just while
        // the list is built.
        const char *const pairs[] = {"单据状态|by_billstate|60",
                                     "单据来源|by_source|70",
                                     "优先级|by_priority|60",
                                     "维修方式|by_repairmode|70",
                                     "已处理时间|by_workhours|80",
                                     "返厂状态|by_backstate|70",
                                     "服务进度|by_serviceplan|95",
                                     "进度备注|serviceplanremark|100",
                                     "已上传图片|by_uploadingpic|70",
                                     "维修类别|by_billtype|60",
                                     "服务单号|billcode|125",
                                     "客户名称|by_customer|150",
                                     "联系人|linkman|80",
                                     "联系电话|phone|100",
                                     "地址|adr|150",
                                     "机器品牌|by_brand|80",
                                     "机器类别|by_repairtype|80",
                                     "机器型号|by_repairmodal|100",
                                     "序列号1|sn1|100",
                                     "序列号2|sn2|100",
                                     "机器外观|face|80",
                                     "附件|affix|80",
                                     "报称故障|trouble|120",
                                     "购买商场|by_shop|120",
                                     "商场单号|shopno|100",
                                     "购买日期|buydate|75",
                                     "发票号码|buyinvoiceno|80",
                                     "生产日期|producedate|75",
                                     "安装日期|installdate|75",
                                     "制单人|by_op|70",
                                     "登记时间|billdate|125",
                                     "预约时间|ordertime|125",
                                     "自编号|myno|80",
                                     "业务部门|by_department|80",
                                     "业务员|by_salesman|70",
                                     "时限|timelimit|60",
                                     "业绩点|performancepoint|60",
                                     "技术员|by_technician|100",
                                     "完工审核人|by_endemp|80",
                                     "完工时间|enddate|125",
                                     "质检员|by_qc|70",
                                     "质检日期|qcdate|125",
                                     "质检建议|qcadvice|120",
                                     "保外应收|customertotalamount|70",
                                     "保外服务费|customerserviceamount|70",
                                     "保外材料费|customergoodsamount|70",
                                     "保外其它费|customerotheramount|70",
                                     "保外现结|customerpayamount|70",
                                     "保外优惠|customerdiscamount|70",
                                     "发票类别|by_invoice|70",
                                     "保外发票号码|invoiceno|90",
                                     "保外结算方式|by_chargetype|90",
                                     "保外结算日期|chargedate|90",
                                     "厂商名称|by_provider|120",
                                     "保内应收|providertotalamount|70",
                                     "保内服务费|providerserviceamount|70",
                                     "保内材料费|providergoodsamount|70",
                                     "保内其它费|providerotheramount|70",
                                     "里程补贴|providerroadsubsidyamount|70",
                                     "交通费|providercarfareamount|70",
                                     "信息费|providerinfoamount|70",
                                     "送修费|backamount|70",
                                     "取消原因|by_cancel|100",
                                     "审核人|by_emp|70",
                                     "审核时间|empdate|125",
                                     "返修标志|repeatrepair|60",
                                     "备注|remark|150"};
        QVector<Column> out;
        for (const char *p : pairs) {
            // The literals are read as UTF-8, so the compiler must store them that way or the
            // Chinese titles come out garbled. The first entry splits into 单据状态, by_billstate and
            // 60.
            const QStringList parts = QString::fromUtf8(p).split(QLatin1Char('|'));
            // The text puts the title first but Column declares its field first, hence the crossed
            // indexes 1 and 0. Members not named here keep their defaults. A width that isn't a
            // number would become 0, as toInt reports no error by itself.
            Column c{.field = parts[1], .title = parts[0], .width = parts[2].toInt()};
            // The display is chosen by field name, so the entry can move within the list, but
            // renaming the field there without changing it here would lose the setting. Other time
            // columns, such as billdate and enddate, keep the default display.
            if (c.field == QLatin1String("ordertime"))
                c.display = Display::DateTime;
            out << c;
        }
        return out;
    }();
    return columns;
}

// Reads cancelid, which isn't among the columns above: the list shows by_cancel, so a query that
// feeds this test has to return cancelid as well. An id of 0 or below counts as no reason, and so
// does a value that toInt can't convert, because that yields 0.
bool hasCancelReason(const RowSet &rows, int row) { return rows.value(row, u"cancelid").toInt() > 0; }

} // namespace vendrel::client::repair
