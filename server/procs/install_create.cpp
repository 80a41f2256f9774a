// SPDX-License-Identifier: GPL-3.0-or-later
// The column rules of installation and repair orders, one table per kind: what a
// registration (is_createbill, rp_createbill) may write into a new order, read back
// from the row the gate wrote, and what the order editors (is_editbill, rp_editbill,
// actions 0 and 200) may set and to which limits; and the bill rows an installation
// order is registered from (sale, delivery and contract rows, server/core/sourcerows.h;
// the quantities of sale and delivery rows: install_sources.h).
//
// Business rules:
// - Only the listed columns; ids name an existing row (the customer is required; the
//   temporary customer is company 1), 购买商场 a company marked as a shop; texts keep
//   the form's byte limits (GBK: a Chinese character counts two); the time limit and
//   the performance points are never below 0; a serial number holds no tab, line break
//   or other control character; the installation class is 0 保外,
//   1 保内 or 2 免费. A refusal names the column by the caption the registration and
//   the order editor give it.
// - The installation order editor sets the registration's columns but the quoted row
//   (never emptying the registration time nor the brand), and its two settlement
//   companies, each a provider marked for installation in-warranty settlements
//   (保内厂商) or information fees (信息费结算对象).
// - A repair order's customer is a customer (or the temporary customer) and its shop a
//   shop, as the registration's customer picker and shop box list them; the order
//   editor asks it of a company it newly names, not of the one the order already has.
// - The repair registration sets the header and the machine of its form, and a machine
//   taken from a repair contract names it; a batch row may come without a brand (a
//   contract's machine has none), so only the customer and the registration time are
//   required.
// - The repair order editor sets the repair order's header and machine, the warranty's
//   end and range, the three flags and the two settlement companies (a provider marked
//   for in-warranty repairs, or for repair information fees); the repair class is
//   0 保外, 1 保内, 2 售前 or 3 免费; the customer, the brand and the registration time
//   are never emptied.
// - A key (of a record or of the quoted row) is a whole number: one with a fraction
//   names no row and is refused as one not on file.
// - An installation order's referbilltype is 0 (typed by hand), 1 a sale row, 4 a
//   delivery row or 5 a contract, and names its row in referbillid; the live orders of
//   a row (neither cancelled nor ended cancelled) never exceed its quantity, and two
//   of them never carry one serial number (the same machine twice; a sale row's orders
//   and those of the delivery rows that delivered it are one row's). A repair
//   order's is 0 or 5, a repair contract, which its machines may be repaired under any
//   number of times.
// - The quoted row is one the registration's pickers offer: a row to install of an
//   audited sale-out; a machine row of a 送货 order that is finished, or in audit and
//   not cancelled; an audited installation (for a repair order: repair) contract in
//   force on the server's date. A sale or delivery row is of a bill the operator's list
//   of such bills shows him. The bill binds the order to its customer, a sale-out's
//   buyer, a delivery order's or a contract's customer: the order editor keeps it so.
#include "service_engine.h"

#include "common/text.h"
#include "server/core/billregistry.h"
#include "server/core/sourcerows.h"
#include "server/procs/install_sources.h"

#include <QHash>

#include <cmath>
#include <span>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::orders::Kind;

namespace {

enum class Value { Id, Text, Date, Number, Flag, Class, Source, SourceRow };

// Where a column is written: by the registration and the order editor, or by one of them.
enum class Use { Both, Registration, Editor };

struct ColumnRule {
    const char *name;
    Value value;
    const char *refTable = nullptr; // Id: the table the id names (key: the column, else refKey)
    const char *refKey = nullptr;
    const char *refWhere = nullptr; // Id: what the named row must further be
    // Id: what a row the write newly names must also be (its role among the companies);
    // the row an order already names passes, though it may have lost the role since.
    const char *roleWhere = nullptr;
    // Id: the refusal of a row on file without the role (its box's text), where it has one
    // of its own; else the row is refused as one not on file.
    const char *roleMessage = nullptr;
    int limit = 0;                  // Text: the form's byte limit; Class: the highest class
    const char *message = nullptr;  // Text: too long; Class: not a class; Id: no such row (else kUnknownId)
    const char *missing = nullptr;  // Id, Date: a value is required; the form's message for none
    Use use = Use::Both;
    bool serial = false; // Text: a serial number, one line without a control character
};

const char *const kNoCustomerText = "客户名称不能为空，请重新选择！";
// The salesman of both kinds: the salesman box lists the staff in use with the salesman flag.
constexpr ColumnRule kSalesmanColumn{.name = "salesmanid",
                                     .value = Value::Id,
                                     .refTable = "aa_staff",
                                     .refKey = "staffid",
                                     .roleWhere = "(salesman = 1 and useflag = 0)",
                                     .roleMessage = "该业务员不存在，请重新选择！"};
// An installation order: its registration's header and machine, and its editor.
const ColumnRule kInstallColumns[] = {
    {.name = "installmodeid", .value = Value::Id, .refTable = "aa_installmode"},
    // The editor never empties the registration time nor the brand.
    {.name = "billdate", .value = Value::Date, .use = Use::Registration},
    {.name = "billdate", .value = Value::Date, .missing = "登记时间不能为空！", .use = Use::Editor},
    {.name = "customerid",
     .value = Value::Id,
     .refTable = "aa_company",
     .refKey = "companyid",
     .roleWhere = "(customer <> 0 or companyid = 1)",
     .missing = kNoCustomerText},
    {.name = "linkman", .value = Value::Text, .limit = 50, .message = "联系人太长！"},
    {.name = "phone", .value = Value::Text, .limit = 50, .message = "联系电话太长！"},
    {.name = "adr", .value = Value::Text, .limit = 100, .message = "地址太长！"},
    {.name = "billtype", .value = Value::Class, .limit = 2, .message = "安装类别不正确！"},
    {.name = "ordertime", .value = Value::Date},
    {.name = "myno", .value = Value::Text, .limit = 50, .message = "自编号太长！"},
    {.name = "sourceid", .value = Value::Id, .refTable = "aa_source"},
    {.name = "priorityid", .value = Value::Id, .refTable = "aa_priority"},
    {.name = "departmentid", .value = Value::Id, .refTable = "aa_department"},
    kSalesmanColumn,
    {.name = "remark", .value = Value::Text, .limit = 500, .message = "备注太长！"},
    {.name = "brandid", .value = Value::Id, .refTable = "aa_brand", .use = Use::Registration},
    {.name = "brandid",
     .value = Value::Id,
     .refTable = "aa_brand",
     .missing = "机器品牌不能为空，请重新选择！",
     .use = Use::Editor},
    {.name = "repairtypeid", .value = Value::Id, .refTable = "aa_repairtype"},
    {.name = "repairmodalid", .value = Value::Id, .refTable = "aa_repairmodal"},
    {.name = "face", .value = Value::Text, .limit = 50, .message = "机器外观太长！"},
    {.name = "sn1", .value = Value::Text, .limit = 100, .message = "序列号1太长！", .serial = true},
    {.name = "sn2", .value = Value::Text, .limit = 100, .message = "序列号2太长！", .serial = true},
    {.name = "installcontent", .value = Value::Text, .limit = 500, .message = "安装内容太长！"},
    {.name = "affix", .value = Value::Text, .limit = 100, .message = "附件内容太长！"},
    {.name = "shopid", .value = Value::Id, .refTable = "aa_company", .refKey = "companyid", .roleWhere = "shop <> 0"},
    {.name = "shopno", .value = Value::Text, .limit = 50, .message = "商场单号太长！"},
    {.name = "buydate", .value = Value::Date},
    {.name = "buyinvoiceno", .value = Value::Text, .limit = 50, .message = "发票号码太长！"},
    {.name = "producedate", .value = Value::Date},
    {.name = "installdate", .value = Value::Date},
    {.name = "timelimit", .value = Value::Number},
    {.name = "performancepoint", .value = Value::Number},
    {.name = "needvisit", .value = Value::Flag},
    {.name = "referbilltype", .value = Value::Source, .use = Use::Registration},
    {.name = "referbillid", .value = Value::SourceRow, .use = Use::Registration},
    {.name = "providerid",
     .value = Value::Id,
     .refTable = "aa_company",
     .refKey = "companyid",
     .refWhere = "provider = 1 and ichargeflag1 = 1",
     .message = "该保内厂商不存在，请重新选择！",
     .use = Use::Editor},
    {.name = "providerinfoid",
     .value = Value::Id,
     .refTable = "aa_company",
     .refKey = "companyid",
     .refWhere = "provider = 1 and ichargeflag2 = 1",
     .message = "该信息费结算对象不存在，请重新选择！",
     .use = Use::Editor},
};

// A repair order: its registration's header and machine with the contract it quotes,
// and its editor, which adds the warranty's end and range and the two settlement
// companies; each with the form's limit. The customer and the registration time are
// required, the brand by the editor only.
const ColumnRule kRepairColumns[] = {
    {.name = "repairmodeid", .value = Value::Id, .refTable = "aa_repairmode"},
    {.name = "customerid",
     .value = Value::Id,
     .refTable = "aa_company",
     .refKey = "companyid",
     .roleWhere = "(customer <> 0 or companyid = 1)",
     .missing = kNoCustomerText},
    {.name = "linkman", .value = Value::Text, .limit = 50, .message = "联系人太长！"},
    {.name = "phone", .value = Value::Text, .limit = 50, .message = "联系电话太长！"},
    {.name = "adr", .value = Value::Text, .limit = 100, .message = "地址太长！"},
    {.name = "billtype", .value = Value::Class, .limit = 3, .message = "维修类别不正确！"},
    {.name = "myno", .value = Value::Text, .limit = 50, .message = "自编号太长！"},
    {.name = "sourceid", .value = Value::Id, .refTable = "aa_source"},
    {.name = "priorityid", .value = Value::Id, .refTable = "aa_priority"},
    {.name = "departmentid", .value = Value::Id, .refTable = "aa_department"},
    kSalesmanColumn,
    {.name = "remark", .value = Value::Text, .limit = 500, .message = "备注太长！"},
    {.name = "brandid",
     .value = Value::Id,
     .refTable = "aa_brand",
     .missing = "机器品牌不能为空，请重新选择！",
     .use = Use::Editor},
    {.name = "brandid", .value = Value::Id, .refTable = "aa_brand", .use = Use::Registration},
    {.name = "repairtypeid", .value = Value::Id, .refTable = "aa_repairtype"},
    {.name = "repairmodalid", .value = Value::Id, .refTable = "aa_repairmodal"},
    {.name = "face", .value = Value::Text, .limit = 50, .message = "机器外观太长！"},
    {.name = "sn1", .value = Value::Text, .limit = 100, .message = "序列号1太长！", .serial = true},
    {.name = "sn2", .value = Value::Text, .limit = 100, .message = "序列号2太长！", .serial = true},
    {.name = "trouble", .value = Value::Text, .limit = 500, .message = "报称故障太长！"},
    {.name = "affix", .value = Value::Text, .limit = 100, .message = "附件内容太长！"},
    {.name = "shopid", .value = Value::Id, .refTable = "aa_company", .refKey = "companyid", .roleWhere = "shop <> 0"},
    {.name = "shopno", .value = Value::Text, .limit = 50, .message = "商场单号太长！"},
    {.name = "buyinvoiceno", .value = Value::Text, .limit = 50, .message = "发票号码太长！"},
    {.name = "timelimit", .value = Value::Number},
    {.name = "repairendremark", .value = Value::Text, .limit = 100, .message = "维保范围太长！", .use = Use::Editor},
    {.name = "performancepoint", .value = Value::Number},
    {.name = "providerid",
     .value = Value::Id,
     .refTable = "aa_company",
     .refKey = "companyid",
     .refWhere = "provider = 1 and specialrepair = 1",
     .message = "该保内厂商不存在，请重新选择！",
     .use = Use::Editor},
    {.name = "providerinfoid",
     .value = Value::Id,
     .refTable = "aa_company",
     .refKey = "companyid",
     .refWhere = "provider = 1 and rchargeflag2 = 1",
     .message = "该信息费结算对象不存在，请重新选择！",
     .use = Use::Editor},
    {.name = "needdelivery", .value = Value::Flag},
    {.name = "needvisit", .value = Value::Flag},
    {.name = "repeatrepair", .value = Value::Flag},
    {.name = "billdate", .value = Value::Date, .missing = "登记时间不能为空！"},
    {.name = "ordertime", .value = Value::Date},
    {.name = "buydate", .value = Value::Date},
    {.name = "producedate", .value = Value::Date},
    {.name = "installdate", .value = Value::Date},
    {.name = "repairenddate", .value = Value::Date, .use = Use::Editor},
    {.name = "referbilltype", .value = Value::Source, .use = Use::Registration},
    {.name = "referbillid", .value = Value::SourceRow, .use = Use::Registration},
};

// The column rules of a kind (none for engineering orders, whose editor has its own).
std::span<const ColumnRule> rulesOf(Kind kind)
{
    switch (kind) {
    case Kind::Installation:
        return kInstallColumns;
    case Kind::Repair:
        return kRepairColumns;
    case Kind::Engineering:
        break;
    }
    return {};
}

// A column the kind's registration never sets.
const QString kInstallColumnRefused = QStringLiteral("安装登记不能填写【%1】！");
const QString kRepairColumnRefused = QStringLiteral("维修登记不能填写【%1】！");
const QString kUnknownId = QStringLiteral("【%1】所选的记录不存在，请刷新后重试！");
const QString kNegative = QStringLiteral("【%1】不能小于0！");
const QString kBadSource = QStringLiteral("引用单据不正确！");
const QString kSerialTaken = QStringLiteral("引用的单据明细中序列号【%1】的机器已登记，不能再登记！");

// The quoted rows that bind the order to their bill's customer (by referbilltype): a
// sold or delivered machine is installed for whom it was sold or delivered to, a
// contract's machine for the contract's customer.
struct BoundCustomer {
    int type;
    const char *customerOfRow; // the bill's customer of the quoted row (bound: its id)
    const char *message;
};
const BoundCustomer kBoundCustomers[] = {
    {1, "select h.customerid from ss_saledetail s join ss_sale h on h.saleid = s.saleid where s.saledetailid = ?",
     "客户与引用的销售出库单客户不一致，请重新选择！"},
    {4,
     "select h.customerid from ex_expressdetail s join ex_express h on h.expressid = s.expressid where "
     "s.expressdetailid = ?",
     "客户与引用的配送单客户不一致，请重新选择！"},
    {5, "select customerid from oa_draftcontract where draftcontractid = ?",
     "客户与引用的合同客户不一致，请重新选择！"},
};
constexpr int kContractSource = 5; // referbilltype of an order made from a contract
constexpr int kContractList = 209;

bool usedBy(const ColumnRule &c, Use use) { return c.use == Use::Both || c.use == use; }

const ColumnRule *columnOf(Kind kind, const QString &name, Use use)
{
    for (const ColumnRule &c : rulesOf(kind))
        if (usedBy(c, use) && name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// A key with a fraction (7.4) names no row: SQLite would keep it as it came, in an
// order that no list, count or join finds under row 7.
bool fractional(const QVariant &v)
{
    bool ok = false;
    const double d = v.isNull() ? 0 : v.toDouble(&ok);
    return ok && std::isfinite(d) && std::floor(d) != d;
}

// The refusal of a key column's value with a fraction, empty for any other value.
QString fractionRefusal(const ColumnRule &c, const QVariant &v)
{
    if (!fractional(v))
        return QString();
    switch (c.value) {
    case Value::Id:
        return c.message ? QString::fromUtf8(c.message)
                         : kUnknownId.arg(orders::referenceCaption(QString::fromLatin1(c.name)));
    case Value::Source:
    case Value::SourceRow:
        return kBadSource;
    default:
        return QString();
    }
}

// fresh: the write names the row anew (a registration, or an editor's change to another row).
QString checkValue(ProcCall &p, const ColumnRule &c, const QVariant &v, bool fresh = true)
{
    const QString name = QString::fromLatin1(c.name);
    if (const QString why = fractionRefusal(c, v); !why.isEmpty())
        return why;
    switch (c.value) {
    case Value::Id: {
        if (v.isNull())
            return c.missing ? QString::fromUtf8(c.missing) : QString();
        const QString key = QString::fromLatin1(c.refKey ? c.refKey : c.name);
        QString further = c.refWhere ? QStringLiteral(" and ") + QString::fromLatin1(c.refWhere) : QString();
        const bool role = fresh && c.roleWhere;
        if (role && !c.roleMessage)
            further += QStringLiteral(" and ") + QString::fromLatin1(c.roleWhere);
        // The row's count and, with a role of its own refusal, the count of it in the role.
        const RowPacket r = p.db.query(
            QStringLiteral("select count(*), %4 from %1 where %2 = ?%3")
                .arg(QString::fromLatin1(c.refTable), key, further,
                     role && c.roleMessage
                         ? QStringLiteral("count(case when %1 then 1 end)").arg(QString::fromLatin1(c.roleWhere))
                         : QStringLiteral("count(*)")),
            {v.toLongLong()});
        if (r.rows.value(0).value(0).toLongLong() == 0)
            return c.message ? QString::fromUtf8(c.message) : kUnknownId.arg(orders::referenceCaption(name));
        if (r.rows.value(0).value(1).toLongLong() == 0)
            return QString::fromUtf8(c.roleMessage);
        return QString();
    }
    case Value::Text:
        if (c.serial && tables::holdsAControl(v.toString()))
            return tables::kControlInText;
        return textWidth(v.toString()) > c.limit ? QString::fromUtf8(c.message) : QString();
    case Value::Number:
        return v.toDouble() < 0 ? kNegative.arg(orders::figureCaption(name)) : QString();
    case Value::Class: {
        const int t = v.toInt();
        return v.isNull() || t < 0 || t > c.limit || v.toDouble() != t ? QString::fromUtf8(c.message) : QString();
    }
    case Value::Date:
        return c.missing && bills::noBillDate(v) ? QString::fromUtf8(c.missing) : QString();
    case Value::Flag:
    case Value::Source:
    case Value::SourceRow:
        break;
    }
    return QString();
}

// The source kinds a kind's registration quotes, each with what makes a row one the
// pickers offer (alias s on the row; a dated condition takes the start of tomorrow and
// of today) and whether the row's quantity bounds its orders (the sources registered
// in sourcerows.h, with the order table as consumer).
struct Offered {
    Kind kind;
    int type;
    const char *table;
    const char *key;
    const char *condition;
    bool dated = false;
    bool counted = true;
};

const Offered kOffered[] = {
    {.kind = Kind::Installation,
     .type = 1,
     .table = "ss_saledetail",
     .key = "saledetailid",
     .condition = "s.install = 1 and exists (select 1 from ss_sale h where h.saleid = s.saleid and "
                  "h.billstate = 1 and h.billtype = 0)"},
    {.kind = Kind::Installation,
     .type = 4,
     .table = "ex_expressdetail",
     .key = "expressdetailid",
     .condition = "exists (select 1 from ex_express h where h.expressid = s.expressid and h.billtype = 0 and "
                  "(h.billstate = 2 or (h.billstate = 1 and coalesce(h.cancelid, 0) = 0))) and "
                  "exists (select 1 from aa_goods g where g.goodsid = s.goodsid and g.goodsflag = 1)"},
    {.kind = Kind::Installation,
     .type = 5,
     .table = "oa_draftcontract",
     .key = "draftcontractid",
     .condition = "s.billstate = 1 and s.billtype = 2 and s.startdate < ? and s.enddate >= ?",
     .dated = true},
    {.kind = Kind::Repair,
     .type = 5,
     .table = "oa_draftcontract",
     .key = "draftcontractid",
     .condition = "s.billstate = 1 and s.billtype = 1 and s.startdate < ? and s.enddate >= ?",
     .dated = true,
     .counted = false},
};

const Offered *sourceOf(Kind kind, int type)
{
    for (const Offered &o : kOffered)
        if (o.kind == kind && o.type == type)
            return &o;
    return nullptr;
}

bool isOffered(ProcCall &p, const Offered &o, qint64 id)
{
    QVariantList params{id};
    if (o.dated) {
        const QDateTime today(p.now().date(), QTime(0, 0));
        params << today.addDays(1) << today;
    }
    return p.db.scalar(
                   QStringLiteral("select count(*) from %1 s where s.%2 = ? and (%3)")
                       .arg(QString::fromLatin1(o.table), QString::fromLatin1(o.key), QString::fromLatin1(o.condition)),
                   params)
               .toLongLong() > 0;
}

// The orders (alias o) that quote the machines of a row: the row's own and, for a sale
// row, those of the delivery rows that delivered it, a delivery row of a sale row
// standing for that sale row; with the parameters.
std::pair<QString, QVariantList> machinesOfRow(ProcCall &p, int type, qint64 row)
{
    qint64 sale = type == 1 ? row : 0;
    if (type == 4)
        sale = p.db.scalar(QStringLiteral("select referbillid from ex_expressdetail where expressdetailid = ? and "
                                          "referbilltype = 1"),
                           {row})
                   .toLongLong();
    if (sale <= 0)
        return {QStringLiteral("o.referbilltype = ? and o.referbillid = ?"), {type, row}};
    return {QStringLiteral("((o.referbilltype = 1 and o.referbillid = ?) or (o.referbilltype = 4 and o.referbillid "
                           "in (select d.expressdetailid from ex_expressdetail d where d.referbilltype = 1 and "
                           "d.referbillid = ?)))"),
            {sale, sale}};
}

// Whether a live order of the table quoting the row's machines, other than the order,
// carries the serial number (blanks around it and the letters' case aside): the row's
// machine of that number is registered already.
bool serialTaken(ProcCall &p, const orders::OrderKind &k, int type, qint64 row, const QString &serial, qint64 order)
{
    const QString sn = serial.trimmed().toLower();
    if (sn.isEmpty())
        return false;
    auto [machines, params] = machinesOfRow(p, type, row);
    params << sn << order;
    return p.db.scalar(QStringLiteral("select count(*) from %1 o where %2 and lower(trim(o.sn1)) = ? and o.%3 <> ? "
                                      "and (%4)")
                           .arg(k.table, machines, k.key, install::liveOrderSql()),
                       params)
               .toLongLong() > 0;
}

// The quoted row of an order of the table: a kind of 0 names none; any other names a
// row the pickers offer, within its quantity where it counts, each of its machines
// (by serial number) once, and of the order's customer where its bill binds one.
QString checkSource(ProcCall &p, const orders::OrderKind &k, const QVariant &type, const QVariant &row,
                    const QVariant &customer, const QString &serial, qint64 order)
{
    const int t = type.toInt();
    const qint64 id = row.toLongLong();
    if (t == 0)
        return id == 0 ? QString() : kBadSource;
    const Offered *o = sourceOf(k.kind, t);
    if (!o || id <= 0)
        return kBadSource;
    if (o->counted)
        if (const QString why = sourcerows::checkQuoted(p.db, k.table, install::liveOrderSql(), t, id); !why.isEmpty())
            return why;
    if (o->counted && serialTaken(p, k, t, id, serial, order))
        return kSerialTaken.arg(serial.trimmed());
    if (!isOffered(p, *o, id))
        return kBadSource;
    // The pickers offer the rows of the bills the operator's sale (59) and delivery (61)
    // lists show him, and the contracts of his contract list; to him any other is not there.
    if (t == 1 && !bills::quotedBillShown(p, 59, QStringLiteral("saleid"), QStringLiteral("ss_saledetail"),
                                          QStringLiteral("saledetailid"), id))
        return kBadSource;
    if (t == 4 && !bills::quotedBillShown(p, 61, QStringLiteral("expressid"), QStringLiteral("ex_expressdetail"),
                                          QStringLiteral("expressdetailid"), id))
        return kBadSource;
    if (t == kContractSource && !bills::listShows(p, kContractList, QStringLiteral("draftcontractid"), id))
        return kBadSource;
    return orders::quotedCustomerRefusal(p, t, id, customer);
}

// The order editor's serial number of an order made from a counted row: a number it
// changes to is not one that another live order of the row carries. The number the
// order has stays (the editor sends every column again), so that orders registered
// twice before stay editable.
QString serialOfQuotedRow(ProcCall &p, Kind kind, const QString &serial, qint64 order)
{
    const orders::OrderKind &k = orders::kindOf(kind);
    const RowPacket r = p.db.query(
        QStringLiteral("select referbilltype, referbillid, sn1 from %1 where %2 = ?").arg(k.table, k.key), {order}, 1);
    if (r.rows.isEmpty() ||
        r.rows.first().value(2).toString().trimmed().compare(serial.trimmed(), Qt::CaseInsensitive) == 0)
        return QString();
    const int type = r.rows.first().value(0).toInt();
    const qint64 row = r.rows.first().value(1).toLongLong();
    const Offered *o = sourceOf(kind, type);
    return o && o->counted && serialTaken(p, k, type, row, serial, order) ? kSerialTaken.arg(serial.trimmed())
                                                                          : QString();
}

} // namespace

namespace vendrel::server::orders {

// The boxes of the registrations (安装登记, 维修登记) and of the order editor, both
// kinds' alike but for the mode.
QString referenceCaption(const QString &column)
{
    static const QHash<QString, QString> captions{{QStringLiteral("installmodeid"), QStringLiteral("安装方式")},
                                                  {QStringLiteral("repairmodeid"), QStringLiteral("维修方式")},
                                                  {QStringLiteral("customerid"), QStringLiteral("客户名称")},
                                                  {QStringLiteral("sourceid"), QStringLiteral("单据来源")},
                                                  {QStringLiteral("priorityid"), QStringLiteral("优先级")},
                                                  {QStringLiteral("departmentid"), QStringLiteral("业务部门")},
                                                  {QStringLiteral("salesmanid"), QStringLiteral("业务员")},
                                                  {QStringLiteral("brandid"), QStringLiteral("机器品牌")},
                                                  {QStringLiteral("repairtypeid"), QStringLiteral("机器类别")},
                                                  {QStringLiteral("repairmodalid"), QStringLiteral("机器型号")},
                                                  {QStringLiteral("shopid"), QStringLiteral("购买商场")}};
    return captions.value(column.toLower(), column);
}

QString quotedCustomerRefusal(ProcCall &p, int referBillType, qint64 referBillId, const QVariant &customer)
{
    for (const BoundCustomer &b : kBoundCustomers) {
        if (b.type != referBillType)
            continue;
        const RowPacket r = p.db.query(QString::fromLatin1(b.customerOfRow), {referBillId}, 1);
        // A row no longer on file binds nobody (a registration has found it on file before).
        if (r.rows.isEmpty())
            return QString();
        const QVariant billCustomer = r.rows.first().value(0);
        const bool same =
            !billCustomer.isNull() && !customer.isNull() && billCustomer.toLongLong() == customer.toLongLong();
        return same ? QString() : QString::fromUtf8(b.message);
    }
    return QString();
}

QString refuseCreatedColumns(Kind kind, const QStringList &names)
{
    if (rulesOf(kind).empty())
        return QString();
    const QString &refused = kind == Kind::Repair ? kRepairColumnRefused : kInstallColumnRefused;
    for (const QString &n : names)
        if (!columnOf(kind, n, Use::Registration))
            return refused.arg(n.toLower());
    return QString();
}

QString refuseCreatedValues(Kind kind, const QStringList &names, const QVariantList &values)
{
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        if (const ColumnRule *c = columnOf(kind, names[i], Use::Registration))
            if (const QString why = fractionRefusal(*c, values[i]); !why.isEmpty())
                return why;
    return QString();
}

QStringList editedColumns(Kind kind)
{
    QStringList l;
    for (const ColumnRule &c : rulesOf(kind))
        if (usedBy(c, Use::Editor))
            l << QString::fromLatin1(c.name);
    return l;
}

QString tooLongText(Kind kind, const QString &column)
{
    for (const ColumnRule &c : rulesOf(kind))
        if (c.value == Value::Text && column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.message);
    return QString();
}

QString judgeEdited(ProcCall &p, Kind kind, const QString &column, const QVariant &value, qint64 orderId)
{
    const ColumnRule *c = columnOf(kind, column, Use::Editor);
    if (!c)
        return QString();
    if (qstrcmp(c->name, "sn1") == 0)
        if (const QString why = serialOfQuotedRow(p, kind, value.toString(), orderId); !why.isEmpty())
            return why;
    bool fresh = true;
    if (c->roleWhere && !value.isNull()) {
        const OrderKind &k = kindOf(kind);
        const QVariant filed = p.db.scalar(
            QStringLiteral("select %1 from %2 where %3 = ?").arg(QString::fromLatin1(c->name), k.table, k.key),
            {orderId});
        fresh = filed.isNull() || filed.toLongLong() != value.toLongLong();
    }
    return checkValue(p, *c, value, fresh);
}

QString checkCreated(ProcCall &p, const OrderKind &k, qint64 id)
{
    if (rulesOf(k.kind).empty())
        return QString();
    std::vector<const ColumnRule *> rules;
    QStringList select;
    for (const ColumnRule &c : rulesOf(k.kind))
        if (usedBy(c, Use::Registration)) {
            rules.push_back(&c);
            select << QString::fromLatin1(c.name);
        }
    const RowPacket r = p.db.query(
        QStringLiteral("select %1 from %2 where %3 = ?").arg(select.join(QStringLiteral(", ")), k.table, k.key), {id},
        1);
    const auto &row = r.rows.first();
    QVariant type, source, customer;
    QString serial;
    for (int i = 0; i < int(rules.size()); ++i) {
        const QString why = checkValue(p, *rules[i], row.value(i));
        if (!why.isEmpty())
            return why;
        if (qstrcmp(rules[i]->name, "customerid") == 0)
            customer = row.value(i);
        if (qstrcmp(rules[i]->name, "sn1") == 0)
            serial = row.value(i).toString();
        if (rules[i]->value == Value::Source)
            type = row.value(i);
        if (rules[i]->value == Value::SourceRow)
            source = row.value(i);
    }
    return checkSource(p, k, type, source, customer, serial, id);
}

} // namespace vendrel::server::orders

// The bill rows an installation order may be registered from, each with the machines
// it has left for orders.
static const sourcerows::Registrar kInstallSources({
    {.consumer = "is_install",
     .referBillType = 1,
     .table = "ss_saledetail",
     .key = "saledetailid",
     .quantity = install::rowQuantitySql(1)},
    {.consumer = "is_install",
     .referBillType = 4,
     .table = "ex_expressdetail",
     .key = "expressdetailid",
     .quantity = install::rowQuantitySql(4)},
    {.consumer = "is_install",
     .referBillType = 5,
     .table = "oa_draftcontract",
     .key = "draftcontractid",
     .quantity = "(select count(*) from oa_draftcontractdetail d where d.draftcontractid = s.draftcontractid)"},
});
