// SPDX-License-Identifier: GPL-3.0-or-later
// What an installation registration may write into a new order (is_createbill): the
// columns of the registration form's header and machine, each with its form's limit,
// read back from the row the gate wrote; and the bill rows it was registered from
// (sale, delivery and contract rows, server/core/sourcerows.h; the quantities of sale and
// delivery rows: install_sources.h).
//
// Business rules:
// - Only the listed columns; ids name an existing row (the customer is required; the
//   temporary customer is company 1); texts keep the form's byte limits (GBK: a
//   Chinese character counts two); the time limit and the performance points are
//   never below 0; the installation class is 0 保外, 1 保内 or 2 免费.
// - The order editor (is_editbill) holds the columns it shares with the registration
//   to the same limits, and its two settlement companies to a provider marked for
//   installation in-warranty settlements (保内厂商) or information fees (信息费结算对象).
// - referbilltype is 0 (typed by hand), 1 a sale row, 4 a delivery row or 5 a
//   contract, and names its row in referbillid; the live orders of a row (neither
//   cancelled nor ended cancelled) never exceed its quantity.
// - The quoted row is one the registration's pickers offer: a row to install of an
//   audited sale-out; a machine row of a 送货 order that is finished, or in audit and
//   not cancelled; an audited installation contract in force on the server's date.
#include "service_engine.h"

#include "common/text.h"
#include "server/core/sourcerows.h"
#include "server/procs/install_sources.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

enum class Value { Id, Text, Date, Number, Flag, Class, Source, SourceRow };

struct CreateColumn {
    const char *name;
    Value value;
    const char *refTable = nullptr; // Id: the table the id names (key: the column, else refKey)
    const char *refKey = nullptr;
    int bytes = 0;                 // Text: the form's limit
    const char *tooLong = nullptr; // Text: the form's message
    const char *refWhere = nullptr; // Id: what the named row must further be
    const char *unknown = nullptr;  // Id: the message of a row that is not there, else kUnknownId
};

const CreateColumn kColumns[] = {
    {"installmodeid", Value::Id, "aa_installmode"},
    {"billdate", Value::Date},
    {"customerid", Value::Id, "aa_company", "companyid"},
    {"linkman", Value::Text, nullptr, nullptr, 50, "联系人太长！"},
    {"phone", Value::Text, nullptr, nullptr, 50, "联系电话太长！"},
    {"adr", Value::Text, nullptr, nullptr, 100, "地址太长！"},
    {"billtype", Value::Class},
    {"ordertime", Value::Date},
    {"myno", Value::Text, nullptr, nullptr, 50, "自编号太长！"},
    {"sourceid", Value::Id, "aa_source"},
    {"priorityid", Value::Id, "aa_priority"},
    {"departmentid", Value::Id, "aa_department"},
    {"salesmanid", Value::Id, "aa_staff", "staffid"},
    {"remark", Value::Text, nullptr, nullptr, 500, "备注太长！"},
    {"brandid", Value::Id, "aa_brand"},
    {"repairtypeid", Value::Id, "aa_repairtype"},
    {"repairmodalid", Value::Id, "aa_repairmodal"},
    {"face", Value::Text, nullptr, nullptr, 50, "机器外观太长！"},
    {"sn1", Value::Text, nullptr, nullptr, 100, "序列号1太长！"},
    {"sn2", Value::Text, nullptr, nullptr, 100, "序列号2太长！"},
    {"installcontent", Value::Text, nullptr, nullptr, 500, "安装内容太长！"},
    {"affix", Value::Text, nullptr, nullptr, 100, "附件内容太长！"},
    {"shopid", Value::Id, "aa_company", "companyid"},
    {"shopno", Value::Text, nullptr, nullptr, 50, "商场单号太长！"},
    {"buydate", Value::Date},
    {"buyinvoiceno", Value::Text, nullptr, nullptr, 50, "发票号码太长！"},
    {"producedate", Value::Date},
    {"installdate", Value::Date},
    {"timelimit", Value::Number},
    {"performancepoint", Value::Number},
    {"needvisit", Value::Flag},
    {"referbilltype", Value::Source},
    {"referbillid", Value::SourceRow},
};

// The columns the order editor sets besides the registration's.
const CreateColumn kEditorColumns[] = {
    {"providerid", Value::Id, "aa_company", "companyid", 0, nullptr, "provider = 1 and ichargeflag1 = 1",
     "该保内厂商不存在，请重新选择！"},
    {"providerinfoid", Value::Id, "aa_company", "companyid", 0, nullptr, "provider = 1 and ichargeflag2 = 1",
     "该信息费结算对象不存在，请重新选择！"},
};

const QString kColumnRefused = QStringLiteral("安装登记不能填写【%1】！");
const QString kNoCustomer = QStringLiteral("客户名称不能为空，请重新选择！");
const QString kUnknownId = QStringLiteral("【%1】所选的记录不存在，请刷新后重试！");
const QString kNegative = QStringLiteral("【%1】不能小于0！");
const QString kBadClass = QStringLiteral("安装类别不正确！");
const QString kBadSource = QStringLiteral("引用单据不正确！");

const CreateColumn *columnOf(const QString &name)
{
    for (const CreateColumn &c : kColumns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString checkValue(ProcCall &p, const CreateColumn &c, const QVariant &v)
{
    const QString name = QString::fromLatin1(c.name);
    switch (c.value) {
    case Value::Id: {
        if (v.isNull())
            return name == QLatin1String("customerid") ? kNoCustomer : QString();
        const QString key = QString::fromLatin1(c.refKey ? c.refKey : c.name);
        const QString further = c.refWhere ? QStringLiteral(" and ") + QString::fromLatin1(c.refWhere) : QString();
        const bool found = p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?%3")
                                           .arg(QString::fromLatin1(c.refTable), key, further),
                                       {v.toLongLong()})
                               .toLongLong() > 0;
        if (found)
            return QString();
        return c.unknown ? QString::fromUtf8(c.unknown) : kUnknownId.arg(name);
    }
    case Value::Text:
        return textWidth(v.toString()) > c.bytes ? QString::fromUtf8(c.tooLong) : QString();
    case Value::Number:
        return v.toDouble() < 0 ? kNegative.arg(name) : QString();
    case Value::Class: {
        const int t = v.toInt();
        return v.isNull() || t < 0 || t > 2 ? kBadClass : QString();
    }
    case Value::Date:
    case Value::Flag:
    case Value::Source:
    case Value::SourceRow:
        break;
    }
    return QString();
}

const QString kConsumer = QStringLiteral("is_install");

// What makes a row of a source kind one the pickers offer (alias s on the row); a
// dated condition takes the start of tomorrow and of today.
struct Offered {
    int type;
    const char *condition;
    bool dated = false;
};

const Offered kOffered[] = {
    {1, "s.install = 1 and exists (select 1 from ss_sale h where h.saleid = s.saleid and h.billstate = 1 and "
        "h.billtype = 0)"},
    {4, "exists (select 1 from ex_express h where h.expressid = s.expressid and h.billtype = 0 and "
        "(h.billstate = 2 or (h.billstate = 1 and coalesce(h.cancelid, 0) = 0))) and "
        "exists (select 1 from aa_goods g where g.goodsid = s.goodsid and g.goodsflag = 1)"},
    {5, "s.billstate = 1 and s.billtype = 2 and s.startdate < ? and s.enddate >= ?", true},
};

bool isOffered(ProcCall &p, int type, qint64 id)
{
    const std::optional<sourcerows::Source> s = sourcerows::find(kConsumer, type);
    if (!s)
        return false;
    for (const Offered &o : kOffered) {
        if (o.type != type)
            continue;
        QVariantList params{id};
        if (o.dated) {
            const QDateTime today(p.now().date(), QTime(0, 0));
            params << today.addDays(1) << today;
        }
        return p.db.scalar(QStringLiteral("select count(*) from %1 s where s.%2 = ? and (%3)")
                               .arg(s->table, s->key, QString::fromLatin1(o.condition)),
                           params)
                   .toLongLong() > 0;
    }
    return false;
}

// The quoted row: a kind of 0 names none; 1, 4 and 5 name one the pickers offer,
// within its quantity.
QString checkSource(ProcCall &p, const QVariant &type, const QVariant &row)
{
    const int t = type.toInt();
    const qint64 id = row.toLongLong();
    if (t == 0)
        return id == 0 ? QString() : kBadSource;
    if ((t != 1 && t != 4 && t != 5) || id <= 0)
        return kBadSource;
    if (const QString why = sourcerows::checkQuoted(p.db, kConsumer, install::liveOrderSql(), t, id); !why.isEmpty())
        return why;
    return isOffered(p, t, id) ? QString() : kBadSource;
}

} // namespace

namespace vendrel::server::orders {

QString refuseCreatedColumns(Kind kind, const QStringList &names)
{
    if (kind != Kind::Installation)
        return QString();
    for (const QString &n : names)
        if (!columnOf(n))
            return kColumnRefused.arg(n.toLower());
    return QString();
}

QString judgeEdited(ProcCall &p, Kind kind, const QString &column, const QVariant &value)
{
    if (kind != Kind::Installation)
        return QString();
    const CreateColumn *c = columnOf(column);
    for (const CreateColumn &e : kEditorColumns)
        if (!c && column.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            c = &e;
    return c ? checkValue(p, *c, value) : QString();
}

QString checkCreated(ProcCall &p, const OrderKind &k, qint64 id)
{
    if (k.kind != Kind::Installation)
        return QString();
    QStringList select;
    for (const CreateColumn &c : kColumns)
        select << QString::fromLatin1(c.name);
    const RowPacket r = p.db.query(
        QStringLiteral("select %1 from %2 where %3 = ?").arg(select.join(QStringLiteral(", ")), k.table, k.key), {id},
        1);
    const auto &row = r.rows.first();
    QVariant type, source;
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        const QString why = checkValue(p, kColumns[i], row.value(i));
        if (!why.isEmpty())
            return why;
        if (kColumns[i].value == Value::Source)
            type = row.value(i);
        if (kColumns[i].value == Value::SourceRow)
            source = row.value(i);
    }
    return checkSource(p, type, source);
}

} // namespace vendrel::server::orders

// The bill rows an installation order may be registered from. The delivery rows come
// with the delivery orders' tables; until then a delivery row is refused.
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
