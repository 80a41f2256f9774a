// SPDX-License-Identifier: GPL-3.0-or-later
// References that keep a row alive, on both backends: every column that names the key
// of a table the generic methods delete from (by its name or one of the other names
// listed here) is a declared reference of that table or is listed here as
// deliberately free, with the reason; lookup rows a company names
// and stores named by places, goods, work-order materials or the stock journal are
// not deleted, one by one or all at once.
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

// Columns that carry another table's key name but keep no row of it alive.
struct Free {
    const char *table, *column, *reason;
};
const Free kFree[] = {
    {"xt_authoritydetail", "authorityid", "a rights group's delete takes its codes along"},
    {"aa_staffauthority", "authorityid", "a rights group's delete takes its memberships along"},
    {"aa_staffauthority", "staffid", "a staff member's delete takes his memberships along"},
    {"aa_staffdepartment", "staffid", "a staff member's delete takes his departments along"},
    {"aa_staffprice", "staffid", "a staff member's delete takes his price levels along"},
    {"aa_staffstore", "staffid", "a staff member's delete takes his stores along"},
    {"aa_partstore", "goodsid", "a goods' delete takes its store rows along (one with stock is not deleted)"},
    {"st_stocktotal", "storeid",
     "the journal's totals of a store: one is deleted only when no journal line names it, and its totals, all 0, "
     "go with it"},
    {"st_stocktotal", "goodsid",
     "the journal's totals of a goods: one is deleted only when no journal line names it, and its totals, all 0, "
     "go with it"},
    {"ac_cashtotal", "chargeaccountid",
     "the cash bills' totals of an account: one is deleted only when no cash bill names it, and its totals, all 0, "
     "go with it"},
    {"aa_dismountingconfig", "goodsid", "a goods' delete takes its parts list along"},
    {"aa_brandtype", "companyid", "a manufacturer's delete takes its brand rows along"},
    {"aa_provideritemlinkman", "companyid", "a manufacturer's delete takes its contacts along"},
    {"xt_griddetail", "gridid", "a layout's delete takes its columns along"},
    {"xt_griduser", "gridid", "a layout's delete takes its assignments along"},
    {"aa_pic", "goodsid", "a picture is its record's own, not a use that keeps the record"},
    {"aa_pic", "staffid", "a picture is its record's own, not a use that keeps the record"},
    {"xt_billno", "departmentid",
     "a numbering counter's former department (0 since they count per mark), not a document"},
    {"oa_smstacticsdetail", "smstacticsid", "an SMS rule's delete takes its type rows along"},
    {"aa_visitprogrammedetail", "visitprogrammeid", "a programme's delete takes its steps along"},
    {"aa_visitpromotionaldetail", "visitpromotionalid", "a promotional-visit bill's delete takes its visit days along"},
    {"aa_pic", "opid", "a picture's uploader is not shown by the picture lists; the picture is its record's own"},
    {"xt_griduser", "opid", "a staff member's delete takes the layouts given to him along"},
    {"aa_colconfig", "opid", "a staff member's delete takes his column settings along"},
    {"aa_opcustomquery", "opid", "a staff member's delete takes his search modes along"},
    {"xt_toolsbar", "opid", "a staff member's delete takes his tool bar along"},
    {"oa_checkingin_deleted", "staffid",
     "the day of a deleted attendance row, which the preparation does not open again: no use of the staff member"},
};

// The other names under which tables name the rows of a deletable table: the staff as
// operators, auditors, salesmen, technicians, senders; the stores a transfer moves
// between; the companies as customers, manufacturers, shops, carriers; the brands and
// units of assets; the goods as parts of other goods.
struct Alias {
    const char *table;
    QStringList columns;
};
const Alias kAliases[] = {
    {"aa_staff",
     {"opid", "empid", "salesmanid", "updateopid", "auditid", "qcid", "endempid", "accreditstaffid", "technicianid",
      "visitmanid", "resultid", "senderid", "recerid", "signmanid"}},
    {"aa_store", {"instoreid", "outstoreid", "inoutstoreid"}},
    {"aa_company", {"customerid", "providerid", "shopid", "providerinfoid", "deliveryid"}},
    {"aa_brand", {"assetsbrandid"}},
    {"aa_unit", {"assetsunitid"}},
    {"aa_goods", {"goodsid2"}},
};

class ReferencesTest : public MethodTest {
protected:
    QString log() const { return fx->errorLogLines().join('\n'); }
    qint64 lookup(const QString &table, const QString &key, const QString &name)
    {
        return acc().insert(QStringLiteral("insert into %1 (name) values (?)").arg(table), {name}, key);
    }
};

bool declared(const QString &table, const QString &by, const QString &column)
{
    for (const tables::Reference &r : tables::Registry::instance().references(table))
        if (r.by.compare(by, Qt::CaseInsensitive) == 0 && r.column.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The walk: a table whose rows a generic method deletes, and every column of another
// table (or its own, a tree's parent aside) that bears its key's name.
TEST_P(ReferencesTest, EveryColumnNamingADeletableKeyIsDeclaredOrFree)
{
    const auto g = gatecache::forConnection(acc());
    const gate::Catalogue &cat = g->catalogue();
    QStringList missing, stale;
    QSet<QString> freeUsed;
    for (const tables::Rule &rule : tables::Registry::instance().rules()) {
        if (rule.remove.isEmpty() && !rule.tree)
            continue;
        const gate::Catalogue::Table *t = cat.table(rule.table.toLower());
        if (!t || t->columns.isEmpty())
            continue;
        const QString key = t->columns.first().name.toLower();
        if (!key.endsWith(QStringLiteral("id")))
            continue;
        QStringList names{key};
        for (const Alias &a : kAliases)
            if (rule.table.compare(QLatin1String(a.table), Qt::CaseInsensitive) == 0)
                names << a.columns;
        for (const QString &other : cat.tableNames()) {
            const gate::Catalogue::Table *u = cat.table(other);
            // The table itself; a table whose first column bears the key's name without
            // being its key (the journals' totals by goods, by account) is walked too.
            if (!u || u->columns.isEmpty() || u->name.compare(t->name, Qt::CaseInsensitive) == 0)
                continue;
            for (const QString &column : names) {
                if (!u->column(column) || declared(rule.table, u->name, column))
                    continue;
                bool isFree = false;
                for (const Free &f : kFree)
                    if (u->name.compare(QLatin1String(f.table), Qt::CaseInsensitive) == 0 &&
                        column == QLatin1String(f.column)) {
                        isFree = true;
                        freeUsed.insert(u->name.toLower() + '.' + column);
                    }
                if (!isFree)
                    missing << QStringLiteral("%1.%2 -> %3").arg(u->name, column, rule.table);
            }
        }
    }
    for (const Free &f : kFree) {
        EXPECT_STRNE(f.reason, "");
        if (!freeUsed.contains(QLatin1String(f.table) + '.' + QLatin1String(f.column)))
            stale << QStringLiteral("%1.%2").arg(QLatin1String(f.table), QLatin1String(f.column));
    }
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "neither a reference nor free:\n" << missing.join('\n').toStdString();
    EXPECT_TRUE(stale.isEmpty()) << "listed free but no such naming column:\n" << stale.join('\n').toStdString();
}

// The lookup rows a company names stay: one by one and by 全部删除; an unused row goes.
TEST_P(ReferencesTest, LookupRowsNamedByACompanyStay)
{
    struct Case {
        const char *table, *key;
    };
    const Case cases[] = {{"aa_area", "areaid"},
                          {"aa_source", "sourceid"},
                          {"aa_traffic", "trafficid"},
                          {"aa_invoice", "invoiceid"},
                          {"aa_chargetype", "chargetypeid"}};
    for (const Case &x : cases) {
        SCOPED_TRACE(x.table);
        const QString table = QLatin1String(x.table), key = QLatin1String(x.key);
        const qint64 used = lookup(table, key, QStringLiteral("用的")), unused = lookup(table, key, QStringLiteral("空的"));
        acc().exec(QStringLiteral("insert into aa_company (tablecode, name, customer, %1) values ('K', 'K', 1, ?)").arg(key),
                   {used});
        const QString one = QStringLiteral("%1=%2").arg(key).arg(used);
        for (const QString &condition : {one, QString()}) {
            const Answer a = simple(AA_Delete1, {table, condition});
            EXPECT_EQ(a.status, E_FAIL_) << condition.toStdString();
            EXPECT_EQ(a.result.value(0), QStringLiteral("该记录已在【客户】中使用，不能删除！"));
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), 2);
        }
        EXPECT_EQ(simple(AA_Delete1, {table, QStringLiteral("%1=%2").arg(key).arg(unused)}).status, S_OK_)
            << log().toStdString();
        acc().exec("delete from aa_company where tablecode='K'");
        EXPECT_EQ(simple(AA_Delete1, {table, one}).status, S_OK_) << log().toStdString();
    }
}

// A staff member stays while a return visit names him as its visitor.
TEST_P(ReferencesTest, AVisitorOfAVisitStays)
{
    const qint64 visitor = acc().insert("insert into aa_staff (tablecode, name) values ('Y1', '回访员')", {}, "staffid");
    const qint64 other = acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '别人')", {}, "staffid");
    acc().exec("insert into aa_visit (billcode, billtype, referbillid, visitmanid) values ('HF1', 1, 1, ?)", {visitor});
    const Answer a = simple(AA_Delete1, {QStringLiteral("aa_staff"), QStringLiteral("staffid=%1").arg(visitor)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该员工已在【回访单】中使用，不能删除；员工离职请设置离职标志！"));
    EXPECT_EQ(count("select count(*) from aa_staff where staffid = ?", {visitor}), 1);
    EXPECT_EQ(simple(AA_Delete1, {QStringLiteral("aa_staff"), QStringLiteral("staffid=%1").arg(other)}).status, S_OK_)
        << log().toStdString();
}

// A staff member stays while a bill names him as its salesman, its author or its
// auditor: the bill lists show his name.
TEST_P(ReferencesTest, AStaffMemberNamedByABillStays)
{
    struct Case {
        const char *table, *column, *use;
    };
    const Case cases[] = {
        {"st_inout", "salesmanid", "出入库单"},
        {"st_inout", "opid", "出入库单"},
        {"st_allot", "salesmanid", "调拨单"},
        {"st_allot", "opid", "调拨单"},
        {"st_applyallot", "salesmanid", "调拨申请单"},
        {"st_applyallot", "opid", "调拨申请单"},
        {"st_shortstock", "salesmanid", "缺件申请单"},
        {"st_shortstock", "opid", "缺件申请单"},
        {"st_draw", "salesmanid", "领用单"},
        {"st_draw", "opid", "领用单"},
        {"st_wastemanage", "salesmanid", "废品核销单"},
        {"st_wastemanage", "opid", "废品核销单"},
        {"st_bal", "salesmanid", "盘点单"},
        {"st_bal", "opid", "盘点单"},
        {"st_adjust", "salesmanid", "成本调价单"},
        {"st_adjust", "opid", "成本调价单"},
        {"st_discombin", "salesmanid", "拆卸组装单"},
        {"st_discombin", "opid", "拆卸组装单"},
        {"st_disrecondition", "salesmanid", "报废翻新单"},
        {"st_disrecondition", "opid", "报废翻新单"},
        {"st_assetsin", "salesmanid", "资产入库单"},
        {"st_assetsin", "opid", "资产入库单"},
        {"st_assetsborrow", "salesmanid", "资产借用单"},
        {"st_assetsborrow", "opid", "资产借用单"},
        {"ep_engineering", "salesmanid", "工程单"},
        {"ep_engineering", "opid", "工程单"},
        {"ep_engineering", "auditid", "工程单"},
        {"rp_repair", "auditid", "维修单"},
        {"is_install", "auditid", "安装单"},
        {"ac_rebate", "opid", "返利单"},
        {"oa_draftcontract", "salesmanid", "合同草稿"},
        {"oa_draftcontract", "opid", "合同草稿"},
        // The auditors (empid), approvers, checkers and finishers of bills and orders.
        {"pp_order", "empid", "采购订单"},
        {"pp_purchase", "empid", "采购单"},
        {"st_inout", "empid", "出入库单"},
        {"st_allot", "empid", "调拨单"},
        {"st_applyallot", "empid", "调拨申请单"},
        {"st_shortstock", "empid", "缺件申请单"},
        {"st_draw", "empid", "领用单"},
        {"st_wastemanage", "empid", "废品核销单"},
        {"st_bal", "empid", "盘点单"},
        {"st_adjust", "empid", "成本调价单"},
        {"st_discombin", "empid", "拆卸组装单"},
        {"st_disrecondition", "empid", "报废翻新单"},
        {"st_assetsin", "empid", "资产入库单"},
        {"st_assetsborrow", "empid", "资产借用单"},
        {"ep_engineering", "empid", "工程单"},
        {"ac_rebate", "empid", "返利单"},
        {"sp_promotionplan", "empid", "促销方案"},
        {"oa_draftcontract", "empid", "合同草稿"},
        {"ss_sale", "accreditstaffid", "销售单"},
        {"ss_order", "accreditstaffid", "销售订单"},
        {"rp_repair", "empid", "维修单"},
        {"rp_repair", "qcid", "维修单"},
        {"rp_repair", "endempid", "维修单"},
        {"is_install", "empid", "安装单"},
        {"is_install", "qcid", "安装单"},
        {"is_install", "endempid", "安装单"},
        {"ex_express", "empid", "配送单"},
        {"ex_express", "endempid", "配送单"},
        // The operator of a call record, and the author and approver of a job.
        {"oa_teldetail", "opid", "来电记录"},
        {"oa_jobdetail", "opid", "事务"},
        {"oa_jobdetail", "empid", "事务"},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(std::string(x.table) + "." + x.column);
        const qint64 named =
            acc().insert("insert into aa_staff (tablecode, name) values ('Y1', '被引用')", {}, "staffid");
        acc().exec(
            QStringLiteral("insert into %1 (%2) values (?)").arg(QLatin1String(x.table), QLatin1String(x.column)),
            {named});
        const Answer a = simple(AA_Delete1, {QStringLiteral("aa_staff"), QStringLiteral("staffid=%1").arg(named)});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(
            a.result.value(0),
            QStringLiteral("该员工已在【%1】中使用，不能删除；员工离职请设置离职标志！").arg(QString::fromUtf8(x.use)));
        EXPECT_EQ(count("select count(*) from aa_staff where staffid = ?", {named}), 1);
        acc().exec(QStringLiteral("delete from %1").arg(QLatin1String(x.table)));
        EXPECT_EQ(simple(AA_Delete1, {QStringLiteral("aa_staff"), QStringLiteral("staffid=%1").arg(named)}).status,
                  S_OK_)
            << log().toStdString();
    }
}

// A staff member stays while a visit, a confirmation, an open item, a points or
// commission line, an engineering settlement or a job names him as its author or
// handler: those lists show his name.
TEST_P(ReferencesTest, AStaffMemberNamedByARecordStays)
{
    struct Case {
        const char *table, *column, *others, *values, *use;
    };
    const Case cases[] = {
        {"aa_visit", "opid", "billcode, billtype, referbillid", "'HF1', 1, 1", "回访单"},
        {"aa_callconfirm", "opid", "billcode", "'HF1'", "回访单"},
        {"aa_visitpromotional", "opid", "billcode, customerid, startdate, enddate",
         "'CX1', 9, '2026-01-01', '2026-02-01'", "促销拜访"},
        {"ac_counteract", "opid", "billcode", "'WL1'", "往来单据"},
        {"aa_integraldetail", "opid", "companyid, flag, qty", "9, 0, 5", "积分明细"},
        {"aa_dispatchdetail", "opid", "remark", "'提成'", "提成明细"},
        {"ep_engineeringsettlement", "opid", "engineeringid", "9", "工程结算"},
        {"oa_jobdetail", "resultid", "billcode", "'SW1'", "事务"},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(std::string(x.table) + "." + x.column);
        const qint64 named =
            acc().insert("insert into aa_staff (tablecode, name) values ('Y1', '被引用')", {}, "staffid");
        acc().exec(QStringLiteral("insert into %1 (%2, %3) values (?, %4)")
                       .arg(QLatin1String(x.table), QLatin1String(x.column), QLatin1String(x.others),
                            QString::fromUtf8(x.values)),
                   {named});
        const QString one = QStringLiteral("staffid=%1").arg(named);
        const Answer a = simple(AA_Delete1, {QStringLiteral("aa_staff"), one});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(
            a.result.value(0),
            QStringLiteral("该员工已在【%1】中使用，不能删除；员工离职请设置离职标志！").arg(QString::fromUtf8(x.use)));
        EXPECT_EQ(count("select count(*) from aa_staff where staffid = ?", {named}), 1);
        acc().exec(QStringLiteral("delete from %1").arg(QLatin1String(x.table)));
        EXPECT_EQ(simple(AA_Delete1, {QStringLiteral("aa_staff"), one}).status, S_OK_) << log().toStdString();
    }
}

// A staff member stays while a journal, the operation log, a serial record, a message,
// an author's own record or a master names him as its operator, author or last
// editor: those lists show his name. His personal settings do not keep him.
TEST_P(ReferencesTest, AStaffMemberNamedByAJournalLogOrMasterStays)
{
    struct Case {
        const char *table, *column, *others, *values, *use;
    };
    const Case cases[] = {
        {"st_stockjournal", "opid", "family, kind, billid, goodsid, storeid, qty", "1, 1, 1, 9, 9, 1", "库存流水"},
        {"ac_accountjournal", "opid", "chargeaccountid, amount, family, kind, billid", "9, 10, 3, 0, 1", "账户流水"},
        {"xt_oplog", "opid", "billid, logflag, opcontent", "1, 0, '登录'", "操作日志"},
        {"ep_engineeringruler", "opid", "billid, opcontent", "9, '审核'", "工程单"},
        {"aa_batchcharge", "opid", "billtype", "0", "结算批次"},
        {"st_goodssn", "opid", "billcode", "'XL1'", "序列号"},
        {"st_goodssn", "empid", "billcode", "'XL1'", "序列号"},
        {"aa_expressprint", "opid", "reportno, backid", "1000, 9", "快递单"},
        {"oa_sms", "opid", "mobile, content", "'13900000000', '您好'", "短信"},
        {"oa_checkingindetail", "empid", "billdate, staffid", "'2026-01-05', 0", "考勤明细"},
        {"oa_notice", "senderid", "recerid, title", "0, '通知'", "内部消息"},
        {"oa_notice", "recerid", "senderid, title", "0, '通知'", "内部消息"},
        {"oa_note", "opid", "title", "'记事'", "记事本"},
        {"oa_study", "opid", "studytypeid, title", "0, '知识'", "知识库"},
        {"oa_sharedoc", "opid", "name, filename", "'文档', 'a.txt'", "共享文档"},
        {"aa_company", "opid", "tablecode, name, customer", "'K1', '客户', 1", "客户"},
        {"aa_company", "updateopid", "tablecode, name, customer", "'K1', '客户', 1", "客户"},
        {"aa_devicedetail", "updateopid", "customerid, sn1", "9, 'SN1'", "客户机器"},
        {"aa_goods", "updateopid", "tablecode, name", "'G1', '冰箱'", "商品"},
        {"st_assets", "updateopid", "tablecode, name, fullname", "'ZC1', '电脑', '电脑'", "资产目录"},
        {"oa_vehicle", "salesmanid", "carno", "'京A1'", "车辆档案"},
        {"oa_vehicle", "opid", "carno", "'京A1'", "车辆档案"},
        {"oa_vehicle", "updateopid", "carno", "'京A1'", "车辆档案"},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(std::string(x.table) + "." + x.column);
        const qint64 named =
            acc().insert("insert into aa_staff (tablecode, name) values ('Y1', '被引用')", {}, "staffid");
        acc().exec(QStringLiteral("insert into %1 (%2, %3) values (?, %4)")
                       .arg(QLatin1String(x.table), QLatin1String(x.column), QLatin1String(x.others),
                            QString::fromUtf8(x.values)),
                   {named});
        const QString one = QStringLiteral("staffid=%1").arg(named);
        const Answer a = simple(AA_Delete1, {QStringLiteral("aa_staff"), one});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(
            a.result.value(0),
            QStringLiteral("该员工已在【%1】中使用，不能删除；员工离职请设置离职标志！").arg(QString::fromUtf8(x.use)));
        EXPECT_EQ(count("select count(*) from aa_staff where staffid = ?", {named}), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?")
                            .arg(QLatin1String(x.table), QLatin1String(x.column)),
                        {named}),
                  1);
        acc().exec(QStringLiteral("delete from %1 where %2 = ?").arg(QLatin1String(x.table), QLatin1String(x.column)),
                   {named});
        EXPECT_EQ(simple(AA_Delete1, {QStringLiteral("aa_staff"), one}).status, S_OK_) << log().toStdString();
        EXPECT_EQ(count("select count(*) from aa_staff where staffid = ?", {named}), 0);
    }
}

// A staff member's personal settings go with him: the layouts given to him, his column
// settings, search modes and tool bar; another member's and a setting of no member stay.
TEST_P(ReferencesTest, AStaffMembersPersonalSettingsGoWithHim)
{
    const qint64 gone = acc().insert("insert into aa_staff (tablecode, name) values ('Y1', '走的')", {}, "staffid");
    const qint64 kept = acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '留的')", {}, "staffid");
    const qint64 grid =
        acc().insert("insert into xt_grid (formid, formname, name) values (1, 'F', '我的')", {}, "gridid");
    const QStringList inserts{
        QStringLiteral("insert into xt_griduser (gridid, opid) values (%1, ?)").arg(grid),
        QStringLiteral("insert into aa_colconfig (opid, formname, gridname, indexid) values (?, 'F', 'G', 1)"),
        QStringLiteral("insert into aa_opcustomquery (opid, formname) values (?, 'F')"),
        QStringLiteral("insert into xt_toolsbar (opid, btnno) values (?, 1)"),
    };
    for (const QString &insert : inserts)
        for (const qint64 op : {gone, kept, qint64(0)})
            acc().exec(insert, {op});
    EXPECT_EQ(simple(AA_Delete1, {QStringLiteral("aa_staff"), QStringLiteral("staffid=%1").arg(gone)}).status, S_OK_)
        << log().toStdString();
    for (const char *table : {"xt_griduser", "aa_colconfig", "aa_opcustomquery", "xt_toolsbar"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where opid = ?").arg(QLatin1String(table)), {gone}), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where opid = ?").arg(QLatin1String(table)), {kept}), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where opid = 0").arg(QLatin1String(table))), 1);
    }
}

// Every declared reference, a row per table and referring column: a row named there is
// not deleted, with a refusal that names the use, and once nothing names it it goes.
// The rows are made with their not-null columns filled and nothing else.
TEST_P(ReferencesTest, EveryDeclaredReferenceKeepsItsRow)
{
    const auto g = gatecache::forConnection(acc());
    const gate::Catalogue &cat = g->catalogue();
    int serial = 0;
    // A row of a table with every not-null column but its key filled (and the given ones).
    auto makeRow = [&](const gate::Catalogue::Table &t, const QString &column, const QVariant &value) {
        QStringList names, marks;
        QVariantList values;
        for (qsizetype i = 1; i < t.columns.size(); ++i) {
            const gate::Column &c = t.columns.at(i);
            const QString name = c.name.toLower();
            if (name == column) {
                names << name;
                values << value;
            } else if (c.notNull) {
                names << name;
                switch (c.type) {
                case gate::ValueType::Text:
                    values << QStringLiteral("R%1").arg(++serial);
                    break;
                case gate::ValueType::Date:
                case gate::ValueType::DateTime:
                    values << QStringLiteral("2026-01-05");
                    break;
                default:
                    values << 0;
                }
            } else
                continue;
            marks << QStringLiteral("?");
        }
        return acc().insert(QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(t.name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                            values, t.columns.first().name);
    };
    int checked = 0;
    for (const tables::Rule &rule : tables::Registry::instance().rules()) {
        if (rule.remove.isEmpty())
            continue;
        const gate::Catalogue::Table *master = cat.table(rule.table.toLower());
        if (!master || master->columns.isEmpty())
            continue;
        const QString key = master->columns.first().name.toLower();
        for (const tables::Reference &ref : tables::Registry::instance().references(rule.table)) {
            const gate::Catalogue::Table *by = cat.table(ref.by.toLower());
            if (!by || !by->column(ref.column.toLower()) || by == master)
                continue;
            SCOPED_TRACE(QStringLiteral("%1 <- %2.%3").arg(rule.table, ref.by, ref.column).toStdString());
            qint64 row = -1, naming = -1;
            try {
                row = makeRow(*master, QString(), QVariant());
                naming = makeRow(*by, ref.column.toLower(), row);
            } catch (const std::exception &e) {
                ADD_FAILURE() << "the rows could not be made: " << e.what();
                continue;
            }
            ++checked;
            const QString one = QStringLiteral("%1=%2").arg(key).arg(row);
            const Answer a = simple(AA_Delete1, {rule.table, one});
            EXPECT_EQ(a.status, E_FAIL_);
            // The goods name a movement and a disassembly header in texts of their own.
            QString use = ref.use;
            if (rule.table == QLatin1String("aa_goods") && ref.by == QLatin1String("st_stockjournal"))
                use = QStringLiteral("已有出入库记录");
            else if (rule.table == QLatin1String("aa_goods") && ref.by == QLatin1String("st_discombin"))
                use = QStringLiteral("已被拆卸单");
            EXPECT_TRUE(a.result.value(0).contains(use)) << a.result.value(0).toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(master->name, key), {row}), 1);
            acc().exec(QStringLiteral("delete from %1 where %2 = ?").arg(by->name, by->columns.first().name), {naming});
            const Answer b = simple(AA_Delete1, {rule.table, one});
            EXPECT_EQ(b.status, S_OK_) << b.result.value(0).toStdString() << log().toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(master->name, key), {row}), 0);
            acc().exec(QStringLiteral("delete from %1 where %2 = ?").arg(master->name, key), {row});
        }
    }
    EXPECT_GT(checked, 300);
}

// A customer stays while a call record names him: the call list shows his name.
TEST_P(ReferencesTest, ACustomerOfACallRecordStays)
{
    const qint64 caller = acc().insert(
        "insert into aa_company (tablecode, name, customer) values ('K1', '来电客户', 1)", {}, "companyid");
    acc().exec("insert into oa_teldetail (telno, customerid) values ('13900000000', ?)", {caller});
    const QString one = QStringLiteral("companyid=%1").arg(caller);
    const Answer a = simple(AA_Delete1, {QStringLiteral("aa_company"), one});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该记录已在【来电记录】中使用，不能删除！"));
    EXPECT_EQ(count("select count(*) from aa_company where companyid = ?", {caller}), 1);
    acc().exec("delete from oa_teldetail");
    EXPECT_EQ(simple(AA_Delete1, {QStringLiteral("aa_company"), one}).status, S_OK_) << log().toStdString();
}

// A staff member stays while a company names him as its salesman; once no company
// does he goes.
TEST_P(ReferencesTest, ASalesmanOfACompanyStays)
{
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name) values ('Y1', '业务员')", {}, "staffid");
    acc().exec("insert into aa_company (tablecode, name, customer, salesmanid) values ('K1', '客户', 1, ?)",
               {salesman});
    const QString own = QStringLiteral("staffid=%1").arg(salesman);
    const Answer a = simple(AA_Delete1, {QStringLiteral("aa_staff"), own});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该员工已在【客户】中使用，不能删除；员工离职请设置离职标志！"));
    EXPECT_EQ(count("select count(*) from aa_staff where staffid = ?", {salesman}), 1);
    acc().exec("update aa_company set salesmanid = null where tablecode = 'K1'");
    EXPECT_EQ(simple(AA_Delete1, {QStringLiteral("aa_staff"), own}).status, S_OK_) << log().toStdString();
}

// A store stays while a storage place, a goods record, a work order's material line or
// a line of the stock journal names it.
TEST_P(ReferencesTest, StoreNamedAnywhereStays)
{
    const qint64 goods = acc().insert("insert into aa_goods (tablecode, name) values ('G1', '冰箱')", {}, "goodsid");
    struct Case {
        const char *use, *insert;
    };
    const Case cases[] = {
        {"仓库货位", "insert into aa_storearea (storeid, name) values (?, '一排')"},
        {"商品", "update aa_goods set storeid=? where tablecode='G1'"},
        {"派工单用料", "insert into aa_goodsdetail (workdetailid, storeid, goodsid) values (1, ?, %1)"},
        {"库存流水", "insert into st_stockjournal (family, kind, billid, goodsid, storeid, qty) values (1, 1, 1, %1, ?, 1)"},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.use);
        const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
        acc().exec(QString::fromUtf8(x.insert).arg(goods), {store});
        const QString one = QStringLiteral("storeid=%1").arg(store);
        for (const QString &condition : {one, QString()}) {
            const Answer a = simple(AA_Delete1, {"aa_store", condition});
            EXPECT_EQ(a.status, E_FAIL_) << condition.toStdString();
            EXPECT_EQ(a.result.value(0), QStringLiteral("该记录已在【%1】中使用，不能删除！").arg(QString::fromUtf8(x.use)));
            EXPECT_EQ(count("select count(*) from aa_store where storeid=?", {store}), 1);
        }
        for (const char *clear : {"delete from aa_storearea", "update aa_goods set storeid=null", "delete from aa_goodsdetail",
                                  "delete from st_stockjournal"})
            acc().exec(QString::fromLatin1(clear));
        EXPECT_EQ(simple(AA_Delete1, {"aa_store", one}).status, S_OK_) << log().toStdString();
    }
}

// The journals' totals of a goods, a store or a settlement account that is deleted go
// with it: once no journal line or cash bill names it they are all 0 (as a taken-back
// movement or un-audited bill leaves them), and a total of a key that is gone would be
// taken over by the next record given that key. Totals of others stay, and so do the
// cash totals of bills without an account.
TEST_P(ReferencesTest, TheTotalsOfADeletedGoodsStoreOrAccountGoWithIt)
{
    const qint64 kept = acc().insert("insert into aa_goods (tablecode, name) values ('G1', '冰箱')", {}, "goodsid");
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    acc().exec("insert into st_stocktotal (goodsid, storeid, qty, amount, lines) values (?, ?, 0, 0, 0)",
               {kept, store});
    acc().exec("insert into ac_cashtotal (chargeaccountid, hedgingflag, month, amount) values (0, 0, '2026-01', 0)");
    acc().exec("insert into ac_cashtotal (chargeaccountid, hedgingflag, month, amount) values (?, 0, '2026-01', 0)",
               {account});
    struct Case {
        const char *what, *table, *key, *totals, *column;
        qint64 id;
    };
    const qint64 goods = acc().insert("insert into aa_goods (tablecode, name) values ('G2', '空调')", {}, "goodsid");
    const qint64 other = acc().insert("insert into aa_store (name) values ('分仓')", {}, "storeid");
    acc().exec("insert into st_stocktotal (goodsid, storeid, qty, amount, lines) values (?, ?, 0, 0, 0)",
               {goods, store});
    acc().exec("insert into st_stocktotal (goodsid, storeid, qty, amount, lines) values (?, ?, 0, 0, 0)",
               {kept, other});
    const Case cases[] = {
        {"goods", "aa_goods", "goodsid", "st_stocktotal", "goodsid", goods},
        {"store", "aa_store", "storeid", "st_stocktotal", "storeid", other},
        {"account", "aa_chargeaccount", "chargeaccountid", "ac_cashtotal", "chargeaccountid", account},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.what);
        const Answer a = simple(AA_Delete1, {QLatin1String(x.table), QStringLiteral("%1=%2").arg(x.key).arg(x.id)});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(x.totals, x.column), {x.id}), 0);
    }
    EXPECT_EQ(count("select count(*) from st_stocktotal where goodsid = ? and storeid = ?", {kept, store}), 1);
    EXPECT_EQ(count("select count(*) from st_stocktotal"), 1);
    EXPECT_EQ(count("select count(*) from ac_cashtotal where chargeaccountid = 0"), 1);
    EXPECT_EQ(count("select count(*) from ac_cashtotal"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReferencesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
