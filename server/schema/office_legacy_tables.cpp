// SPDX-License-Identifier: GPL-3.0-or-later
// The records taken over from the program the dealer used before (repairs,
// installations, sales with their goods lines, customers, machine records, accounts
// with their movements): tables whose columns keep that program's Chinese names,
// filled by the take-over import and only read here, through queries 173 to 180.
// Every table is keyed by 流水号; the sales' goods lines name their sale by 单据编号
// (the sale's ID), the account movements their account by 跟踪编号.
#include "server/core/schema.h"
#include "server/queries/catalogue.h"

#include <QStringList>

namespace {

struct LegacyTable {
    int query;
    const char *table;
    QStringList columns; // 流水号 first
};

const QList<LegacyTable> &legacyTables()
{
    static const QList<LegacyTable> t = {
        {173, "lg_repair", {"流水号", "业务编号", "接修日期", "接修时间", "当前状态", "保修", "经办人", "客户", "联系人", "客户地址", "客户电话", "修品型号", "修品类别", "修品品牌", "修品序列号", "序列号2", "业绩点", "优先级", "随机附件", "故障描述", "维修小结", "维修情况", "部门", "厂商工单号", "自编号", "购机发票", "配件费用", "维修费用", "附加费用", "已处理天数", "费用合计", "预付款", "结算金额", "发票号码", "出库单据", "返回日期", "退款", "客户确认", "技术员", "配件成本", "毛利", "附加费说明", "送修类别", "维修项目", "取消维修原因", "已经派工", "预约日期", "预约时间", "收费方式", "折扣", "材料费折扣", "维修费折扣", "已返还", "返还方式", "预报价", "收款日期", "收款人", "审核", "外观", "开票日期", "开票金额", "送修费用", "送修状态", "提成", "购买日期", "购买商场", "额外成本", "特约厂商", "厂商结算金额", "结束日期", "修品配置", "报价人", "现收金额", "上门日期", "上门时间", "抵达日期", "抵达时间", "完工日期", "完工时间", "开始日期", "开始时间", "在途时间", "响应时间", "等待时间", "工作时间", "合同类型", "合同编号", "维修保修截至", "保修范围", "质检员", "备注"}},
        {174, "lg_install", {"流水号", "业务编号", "开单日期", "开单时间", "当前状态", "经办人", "客户名称", "联系人", "客户地址", "联系电话", "产品型号", "产品类别", "产品品牌", "已处理天数", "技术员", "序列号1", "序列号2", "附件", "外观", "业绩点", "部门", "厂商单号", "施工小结", "安装状态", "材料费", "安装费", "其它费用", "额外成本", "合计应收", "费用说明", "结算金额", "收费方式", "结算人", "结算日期", "发票号码", "开票日期", "开票金额", "取消原因", "材料成本", "特约厂商", "厂商结算金额", "完工日期", "审核", "结束日期", "现收金额", "毛利", "安装方式", "业务员", "规格", "预约日期", "预约时间", "折扣", "购买日期", "购买商场", "备注"}},
        {175, "lg_sale", {"流水号", "类型", "状态", "业务编号", "日期", "经办人", "业务员", "客户类别", "客户名称", "联系人", "客户电话", "地址", "邮编", "传真", "部门", "应收款", "实收款", "折扣", "毛利", "收款方式", "发票号码", "开票日期", "开票金额", "结算日期", "结算人", "发货日期", "发货人", "仓库", "结算金额", "备注", "ID"}},
        {176, "lg_saledetail", {"流水号", "商品编号", "商品名称", "单位", "规格", "数量", "单价", "金额", "保修期", "SN", "备注", "单据编号"}},
        {177, "lg_customer", {"流水号", "登记时间", "类别", "客户名称", "客户单位", "联系人", "联系电话", "手机号码", "地址", "备用电话", "邮编", "传真", "物资主管", "电子邮件", "地域", "税号", "账号", "QQ号码", "乘车路线", "网址", "生日", "风格", "购买力", "价格敏感", "印象", "所属业务员", "自编号", "备注"}},
        {178, "lg_device", {"流水号", "客户", "品牌", "类别", "型号", "序列号", "配置", "外观", "购买日期", "购买商场", "保修状态", "保修期", "联系人", "联系电话", "地址", "客户类别", "序列号2", "安装日期", "最近维修", "维修次数", "维修保修期", "保养状态", "厂家保修截至", "维修保修截至", "保养周期", "维修合同编号", "保养合同编号", "购机发票", "Mac地址", "备注"}},
        {179, "lg_credit", {"流水号", "跟踪编号", "客户名称", "联系人", "电话", "累计应收", "实际已收", "累计应付", "实际已付", "备注"}},
        {180, "lg_creditdetail", {"流水号", "类别", "日期", "金额", "经办人", "业务编号", "摘要", "业务类别", "提醒日期", "开票金额", "发票号码", "开票日期", "收付金额", "跟踪编号"}},
    };
    return t;
}

vendrel::server::queries::Entry legacyQuery(int number)
{
    vendrel::server::queries::Entry e;
    for (const LegacyTable &t : legacyTables()) {
        if (t.query != number)
            continue;
        const QString table = QString::fromLatin1(t.table);
        e.number = number;
        e.select = QStringLiteral("a.*");
        e.from = table + QStringLiteral(" a");
        e.aliases = {{QStringLiteral("a"), table}};
        // Newest first by the key. The lists of records page by it (years of them);
        // the lines of one sale or account are read under their record's link.
        if (number == 176 || number == 180)
            e.orderBy = QStringLiteral("a.流水号 desc");
        else
            e.sortKey = QStringLiteral("a.流水号 desc");
        e.columns = t.columns;
        // The views are open to the holders of the browse right of Dunwyck数据 only.
        e.readRights = {QStringLiteral("2402502")};
    }
    return e;
}

const vendrel::server::queries::Registrar legacyQueries({legacyQuery(173), legacyQuery(174), legacyQuery(175),
                                                         legacyQuery(176), legacyQuery(177), legacyQuery(178),
                                                         legacyQuery(179), legacyQuery(180)});

} // namespace

// Texts of at most 200 characters each: the old program's values are kept as they were.
VENDREL_SCHEMA_STEP(acc_1022_office_legacy, AccountSet, "1022-office-legacy-views")
{
    for (const LegacyTable &t : legacyTables()) {
        QStringList columns{QStringLiteral("流水号 %1").arg(db.dialect().idColumn())};
        for (const QString &c : t.columns.mid(1))
            columns << c + QStringLiteral(" varchar(200)");
        db.exec(QStringLiteral("create table %1 (%2)").arg(QString::fromLatin1(t.table), columns.join(QStringLiteral(", "))));
    }
}

// The lines of a sale and the movements of an account are read at every move of their
// list's row: by the sale's ID (单据编号) and the account's 跟踪编号, not by a scan of them all.
VENDREL_SCHEMA_STEP(acc_1415_office_legacy_line_indexes, AccountSet, "1415-office-legacy-line-indexes")
{
    db.exec(QStringLiteral("create index if not exists lg_saledetail_sale on lg_saledetail (单据编号)"));
    db.exec(QStringLiteral("create index if not exists lg_creditdetail_account on lg_creditdetail (跟踪编号)"));
}
