// SPDX-License-Identifier: GPL-3.0-or-later
// Who may run each report of RE_AllReport (servicerules::reportRights): for every report
// family and number the client's windows send, the right codes any one of which lets
// the operator run it. Administrators run every report; a report not in the table (no
// shipped window sends it) is theirs alone.
//
// Rules:
// - A report window of the menu 统计报表 is gated by its browse code ("25" + item + "02",
//   the menu's right): the codes below are its codes, and a summary whose 统计类型 or
//   date kind chooses the number gives the window's code to each of its numbers.
// - A drill-down (明细) runs with the right of every window that opens it: its own
//   number carries the codes of the summaries, day and month reports that drill into
//   it, beside the code of the menu's detail window of the same report.
// - The cash summaries (3: 2 to 5) and bill rows (3: 6) are shared by the receipt and the
//   payment windows; what each operator reads of them is further kept to the direction
//   his windows show (server/queries/cash_reports.cpp).
// - Windows outside the reports open some: the stock views 总库存 (2200302) and 分仓库存
//   (2200402) open the stock movements (2, 9); the asset list 资产目录 (2202602) its
//   receipt (2, 12) and borrow rows (2, 13); the purchase order's entry 采购订单
//   (0300102) the short-stock picker 当前缺件产品 (9, 0).
// - The navigation page shows everyone its reminder counts (100, 0) and the service-
//   plan warnings (10, 0): every operator runs them (tables::kAnyOperator). Its order
//   reminders open the order lines for every operator whom area 27 does not restrict:
//   到/过期采购订单明细 (0, 3) unless 2701202, 到/过期销售订单明细 (1, 3) unless 2701302,
//   销售订货到货明细 with 确认提醒 (1, 25) unless 2701202 ("!code").
#include "server/core/servicerules.h"

#include "server/core/tableregistry.h"

#include <QHash>
#include <QPair>

namespace vendrel::server::servicerules {

namespace {

struct ReportRight {
    int family;
    int first, last;   // the report numbers first .. last
    const char *codes; // separated by blanks
};

// clang-format off
const ReportRight kReportRights[] = {
    // 采购业务报表
    {0, 0, 0, "2500302"},                     // 采购月份分析报表
    {0, 1, 1, "2500402"},                     // 采购价格波动分析
    {0, 2, 2, "2500502"},                     // 采购订单汇总表
    {0, 3, 3, "2500602 2500502 !2701202"},    // 采购订单明细表, its drill-down, the reminder
    {0, 4, 5, "2500702"},                     // 采购入库汇总表 by goods, by maker
    {0, 6, 7, "2500902"},                     // 采购退货汇总表
    {0, 8, 8, "2500802 2500702"},             // 采购入库明细表, 采购明细 of the receipts
    {0, 9, 9, "2501002 2500902"},             // 采购退货明细表, 采购明细 of the returns
    {0, 10, 10, "2500302"},                   // 采购明细 of a month row
    {0, 11, 11, "2500402"},                   // 采购明细 of a price row
    {0, 12, 13, "2501102"},                   // 采购返利汇总表
    {0, 14, 14, "2501202 2501102"},           // 采购返利明细表, its drill-down
    // 销售业务报表
    {1, 0, 0, "2501302"},                     // 销售日报表
    {1, 1, 1, "2501402"},                     // 销售月报表
    {1, 2, 2, "2501702"},                     // 销售订单汇总表
    {1, 3, 3, "2501802 2501702 !2701302"},    // 销售订单明细表, its drill-down, the reminder
    {1, 4, 10, "2501502"},                    // 销售排行榜, by each 排行类型
    {1, 11, 12, "2501902"},                   // 销售出库汇总表
    {1, 13, 14, "2502102"},                   // 销售退货汇总表
    {1, 15, 15, "2502002 2501902"},           // 销售出库明细表, 销售明细 of the sales
    {1, 16, 16, "2502202 2502102"},           // 销售退货明细表, 销售明细 of the returns
    {1, 17, 17, "2501302 2501402 2501502"},   // 销售明细 of a day, month or ranked row
    {1, 18, 19, "2502302"},                   // 销售返利汇总表
    {1, 20, 20, "2502402 2502302"},           // 销售返利明细表, its drill-down
    {1, 21, 21, "2502502"},                   // 换新/下乡/节能对帐汇总表
    {1, 22, 22, "2502602 2502502"},           // 对帐明细表, 对帐明细 of a partner
    {1, 23, 23, "2501602"},                   // 销售单品分析
    {1, 25, 25, "!2701202"},                  // 销售订货到货明细 (确认提醒)
    // 仓库业务报表, the stock views and the asset list
    {2, 0, 0, "2504602"},                     // 库存汇总表
    {2, 1, 4, "2504702"},                     // 库存状况分布
    {2, 5, 5, "2504802"},                     // 入库汇总表
    {2, 6, 6, "2504902 2504802"},             // 入库明细表, 明细 of an in row
    {2, 7, 7, "2505002"},                     // 出库汇总表
    {2, 8, 8, "2505102 2505002"},             // 出库明细表, 明细 of an out row
    {2, 9, 9, "2504602 2200302 2200402"},     // 明细 of 库存汇总表, 总库存, 分仓库存
    {2, 10, 11, "2506202"},                   // 领用汇总表, its 明细
    {2, 12, 13, "2202602"},                   // 资产目录's 入库明细, 借用归还明细
    {2, 14, 14, "2506402"},                   // 外购汇总表
    {2, 15, 15, "2506502 2506402"},           // 外购明细表, 明细 of an outside-purchase row
    // 账款业务报表
    {3, 0, 0, "2505202"},                     // 收支日报表
    {3, 1, 1, "2505302"},                     // 收支月报表
    {3, 2, 5, "2505402 2505602"},             // 收款单汇总表, 付款单汇总表
    {3, 6, 6, "2505502 2505702 2505202 2505302 2505402 2505602"}, // 收款单, 付款单明细表, 明细
    {3, 7, 8, "2505902"},                     // 应收应付帐龄表, its 明细
    {3, 9, 9, "2505802"},                     // 应收应付对帐表
    {3, 11, 11, "2506302"},                   // 收支流水表
    // 经营历程报表: by bill date, by audit date
    {4, 0, 0, "2500102"}, {4, 4, 4, "2500102"}, // 日营业额汇总表
    {4, 1, 1, "2500202"}, {4, 5, 5, "2500202"}, // 月营业额汇总表
    {4, 3, 3, "2500102 2500202"}, {4, 6, 6, "2500102 2500202"}, // their 明细
    // 维修业务报表
    {5, 0, 0, "2503802"}, {5, 14, 14, "2503802"}, // 维修日报表
    {5, 1, 1, "2503902"}, {5, 15, 15, "2503902"}, // 维修月报表
    {5, 2, 5, "2504002"},                     // 维修汇总表
    {5, 7, 8, "2504202"},                     // 修品分布图表
    {5, 9, 10, "2504302"},                    // 故障分布图表
    {5, 11, 12, "2504402"},                   // 维修分布图表
    {5, 13, 13, "2504502"},                   // 取消维修分布图表
    {5, 16, 16, "2506602"},                   // 维修技术员效率统计
    // 安装业务报表
    {6, 0, 0, "2503202"}, {6, 10, 10, "2503202"}, // 安装日报表
    {6, 1, 1, "2503302"}, {6, 11, 11, "2503302"}, // 安装月报表
    {6, 2, 5, "2503402"},                     // 安装汇总表
    {6, 7, 8, "2503602"},                     // 安装分布图表
    {6, 9, 9, "2503702"},                     // 取消安装分布图表
    // 配送业务报表
    {7, 0, 0, "2502702"},                     // 配送日报表
    {7, 1, 1, "2502802"},                     // 配送月报表
    {7, 2, 5, "2502902"},                     // 配送汇总表
    {7, 7, 7, "2503102"},                     // 取消配送分布图表
    // 回访汇总表
    {8, 0, 2, "2506002"},
    // 当前缺件产品 of the purchase order's entry
    {9, 0, 0, "0300102"},
    // 预警服务配件 of the navigation page
    {10, 0, 0, "*"},
    // 工程业务报表
    {11, 0, 1, "2506702"},                    // 工程日报表
    {11, 2, 3, "2506802"},                    // 工程月报表
    {11, 4, 5, "2506902"},                    // 工程汇总表
    // the navigation page's reminder counts
    {100, 0, 0, "*"},
};
// clang-format on

using Key = QPair<int, int>;

QHash<Key, QStringList> reportRightsTable()
{
    QHash<Key, QStringList> out;
    for (const ReportRight &r : kReportRights) {
        QStringList codes = QString::fromLatin1(r.codes).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString &c : codes)
            if (c == QLatin1String("*"))
                c = tables::kAnyOperator;
        for (int n = r.first; n <= r.last; ++n)
            out.insert(Key(r.family, n), codes);
    }
    return out;
}

} // namespace

QStringList reportRights(int family, int number)
{
    static const QHash<Key, QStringList> table = reportRightsTable();
    return table.value(Key(family, number));
}

} // namespace vendrel::server::servicerules
