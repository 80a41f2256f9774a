// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of ship, receive and pick-up bills of repair orders (RP_BackEditBill):
// rp_bk_createbill makes the bill (@iFlag 0) and its detail rows (@iFlag 1),
// rp_bk_processbill moves each order the bill carries.
//
// Business rules:
// - The bill's kind, state and maker are the server's: billtype is the movement of
//   the call (a column list may name it only with that value), billstate 0, opid the
//   acting operator. The client names only the header columns of kHeader, as
//   literals; the fee is never below 0 and a figure a stored amount holds; the date
//   is required (a bill without one is in no day's or month's list); the number is
//   required and unique, filed without the blanks after it and refused when a bill on
//   file holds it with or without such blanks ("FH001 " is "FH001"), as the bill
//   editor's writes are (rp_back's rule); the carrier, department and salesman it names
//   are on file, each by its whole key (a key with a fraction names none).
// - Each movement needs the right of the desk command that sends it and moves each
//   order from one state to the next: 0 shipment (backstate 1 -> 2), 1 receipt
//   (2 -> 3), both while the order is in dispatch (billstate 0); 2 pick-up (an order
//   in settlement, billstate 2, whose machine is to be delivered and is not yet:
//   deliveryed 0 -> 1). A shipment takes only orders with a manufacturer (the order
//   editor may empty it while the machine waits) and, with the setting
//   backrepairdispatch, a work order that is not cancelled.
// - Every order lies inside the operator's scope and is carried once per bill. A bill
//   names no manufacturer or customer: each order keeps its own, and its factory fee
//   is owed to its own manufacturer, so one bill may carry orders of several.
// - One operation-log line per moved order. A refusal of any order fails the whole
//   call (the method's transaction): no bill, no detail row, no move remains.
// - A bill keeps the orders it carries: such an order is not deleted (the delete step
//   asks carriedByBackBill), as no bill is.
#include "service_engine.h"

#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"
#include "server/core/refusals.h"
#include "server/core/servicerules.h"
#include "server/core/tableregistry.h"

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::orders;

namespace {

const QStringList kHeader = {"billdate", "billcode", "amount", "trafficid", "departmentid", "salesmanid", "remark"};

const QString kDuplicateCode = QStringLiteral("【收发货单号】已存在，请重新输入！");
const QString kNegativeFee = QStringLiteral("收发货费用不能小于0！");
const QString kFeeTooLarge = QStringLiteral("收发货费用太大！");
const QString kColumnRefused = QStringLiteral("收发货单不能填写【%1】！");
const QString kWrongKind = QStringLiteral("收发货单的类型不符！");
const QString kTwice = QStringLiteral("服务单【%1】在单据中重复！");
const QString kNotOnRoad = QStringLiteral("服务单【%1】的返厂状态已改变，请刷新后重试！");
const QString kNotToDeliver = QStringLiteral("服务单【%1】不需要取机发货或已发货，请刷新后重试！");
const QString kNoManufacturer = QStringLiteral("服务单【%1】没有保内厂商，不能送修发货！");
const QString kBadChange = QStringLiteral("单据内容不正确！");
const QString kRemarkTooLong = QStringLiteral("备注太长！");
const QString kCarried = QStringLiteral("服务单【%1】已被收发货单【%2】引用，不能删除！");
// Bill numbers and remarks hold 50 bytes of GBK text (a Chinese character counts two).
constexpr int kTextBytes = 50;

struct Movement {
    int kind;
    const char *right;
    int billstate;          // the state the order must be in
    const char *fromColumn; // the column that moves, its value before and after
    int from, to;
    const char *name;       // the operation-log text
    const char *number;     // the caption of the bill number
    const char *date;       // the caption of the bill date
};

const Movement kMovements[] = {
    {0, "2000103", 0, "backstate", 1, 2, "送修发货", "发货单号", "发货日期"},
    {1, "2000104", 0, "backstate", 2, 3, "送修收货", "收货单号", "收货日期"},
    {2, "1700103", 2, "deliveryed", 0, 1, "取机发货", "发货单号", "发货日期"},
};

const Movement *movement(qint64 kind)
{
    for (const Movement &m : kMovements)
        if (m.kind == kind)
            return &m;
    return nullptr;
}

int refuseWith(ProcCall &p, const QString &why) { return p.refuse(why); }

// The bill's header row: the client's literals for the header columns, then the
// server's kind, state and maker.
int createBill(ProcCall &p, const Movement &m)
{
    if (!actor(p).holds(QString::fromLatin1(m.right)))
        return refuseWith(p, kNoRight);
    auto g = gatecache::forConnection(p.db);
    gate::Fragment row = g->insertRow(QStringLiteral("rp_back"), p.text(QStringLiteral("@strFldName")),
                                      p.text(QStringLiteral("@strFldContent")));
    if (!row)
        return refuseWith(p, kBadChange);
    // The number as the bill editor files it: without the blanks after it.
    const tables::Rule *rule = tables::Registry::instance().find(QStringLiteral("rp_back"));
    if (!rule)
        throw std::logic_error("rp_back has no table rule");
    row = tables::withTrimmedCodes(*rule, row, true);
    // A carrier, department or salesman is named by its whole key (rp_back's rule).
    if (const QString why = tables::wholeKeyRefusal(*rule, tables::Op::Add, row); !why.isEmpty())
        return refuseWith(p, why);
    QStringList names;
    for (const QString &n : row.names)
        names << n.toLower();
    const bool namesKind = names.contains(QStringLiteral("billtype"));
    for (const QString &n : names)
        if (!kHeader.contains(n) && n != QLatin1String("billtype"))
            return refuseWith(p, kColumnRefused.arg(n));
    // The literals as the database reads them, in the order of the column list.
    const int valuesAt = row.sql.indexOf(QLatin1String(" values ("));
    if (valuesAt < 0 || !row.sql.endsWith(QLatin1Char(')')))
        return refuseWith(p, kBadChange);
    const QString literals = row.sql.mid(valuesAt + 9, row.sql.size() - valuesAt - 10);
    const QVariantList values = p.db.query(QStringLiteral("select ") + literals, row.params, 1).rows.value(0);
    auto valueOf = [&](const char *column) {
        const int i = names.indexOf(QString::fromLatin1(column));
        return i < 0 ? QVariant() : values.value(i);
    };
    if (namesKind && valueOf("billtype").toLongLong() != m.kind)
        return refuseWith(p, kWrongKind);
    // A bill without its day is in no day's or month's list of bills: nor is one dated by
    // an empty date text, which stands for 1900-01-01.
    if (vendrel::server::bills::noBillDate(valueOf("billdate")))
        return refuseWith(p, QString::fromUtf8(m.date) + QStringLiteral("不能为空！"));
    const QString code = valueOf("billcode").toString();
    if (code.trimmed().isEmpty())
        return refuseWith(p, QString::fromUtf8(m.number) + QStringLiteral("不能为空！"));
    if (textWidth(code) > kTextBytes)
        return refuseWith(p, QString::fromUtf8(m.number) + QStringLiteral("太长！"));
    if (textWidth(valueOf("remark").toString()) > kTextBytes)
        return refuseWith(p, kRemarkTooLong);
    // A figure a stored amount holds, the same on both backends.
    const std::optional<Decimal> fee = Decimal::fromStored(valueOf("amount"));
    if (!fee)
        return refuseWith(p, kFeeTooLarge);
    if (fee->isNegative())
        return refuseWith(p, kNegativeFee);
    // On file with or without blanks after it, it is the same number.
    if (!tables::nameRefusal(p, *rule, tables::Op::Add, row, {}, kDuplicateCode).isEmpty())
        return refuseWith(p, kDuplicateCode);
    const qint64 id = p.db.insert(QStringLiteral("insert into rp_back ") + row.sql, row.params, QStringLiteral("backid"));
    // A refusal rolls the call back, this row included.
    if (const QString why = backBillLookupRefusal(p, id); !why.isEmpty())
        return refuseWith(p, why);
    const qint64 op = p.actingOp();
    p.db.exec(QStringLiteral("update rp_back set billtype = ?, billstate = 0, opid = ? where backid = ?"),
              {m.kind, op, id});
    // The bill's date is its day, as its list's 今日业务 reads it.
    vendrel::server::bills::keepDayOf(p, QStringLiteral("rp_back"), QStringLiteral("backid"), id);
    p.out(QStringLiteral("@iTbid"), id);
    return 0;
}

// One order carried by the bill: the method names the bill and the order, each by its
// column and nothing else (the row's key is the key counter's, and a value read by its
// place would let a row with its columns swapped pass the test below); an order comes
// once.
int addDetail(ProcCall &p)
{
    auto g = gatecache::forConnection(p.db);
    const gate::Fragment row = g->insertRow(QStringLiteral("rp_backdetail"), p.text(QStringLiteral("@strFldName")),
                                            p.text(QStringLiteral("@strFldContent")));
    // Every value of a list is a literal: two names with two values, each is its name's.
    if (!row || row.names.size() != 2 || row.params.size() != 2)
        return refuseWith(p, kBadChange);
    QVariant backId, repairId;
    for (int i = 0; i < 2; ++i) {
        const QString name = row.names[i].toLower();
        if (name == QLatin1String("backid"))
            backId = row.params[i];
        else if (name == QLatin1String("repairid"))
            repairId = row.params[i];
        else
            return refuseWith(p, kBadChange);
    }
    if (backId.toLongLong() <= 0 || repairId.toLongLong() <= 0)
        return refuseWith(p, kBadChange);
    if (p.db.scalar(QStringLiteral("select count(*) from rp_backdetail where backid = ? and repairid = ?"),
                    {backId, repairId})
            .toLongLong() > 0) {
        const QString code =
            p.db.scalar(QStringLiteral("select billcode from rp_repair where repairid = ?"), {repairId}).toString();
        return refuseWith(p, kTwice.arg(code));
    }
    p.db.insert(QStringLiteral("insert into rp_backdetail (backid, repairid) values (?, ?)"), {backId, repairId},
                QStringLiteral("backdetailid"));
    return 0;
}

int moveOrder(ProcCall &p)
{
    const Movement *m = movement(p.integer(QStringLiteral("@iFlag")));
    if (!m)
        return refuseWith(p, kBadChange);
    if (!actor(p).holds(QString::fromLatin1(m->right)))
        return refuseWith(p, kNoRight);
    const OrderKind &k = kindOf(Kind::Repair);
    const qint64 id = p.integer(QStringLiteral("@iTbid2"));
    const std::optional<Order> o = loadOrder(p, k, id, {"backstate", "needdelivery", "deliveryed", "providerid"});
    if (!o)
        return refuseWith(p, kNoOrder);
    if (!inScope(p, k, id))
        return refuseWith(p, kOutOfScope);
    const QString code = o->value("billcode").toString();
    if (o->state != m->billstate)
        return refuseWith(p, kWrongState.arg(code));
    const QString column = QString::fromLatin1(m->fromColumn);
    if (o->integer(m->fromColumn) != m->from)
        return refuseWith(p, m->kind == 2 ? kNotToDeliver.arg(code) : kNotOnRoad.arg(code));
    if (m->kind == 2 && o->integer("needdelivery") != 1)
        return refuseWith(p, kNotToDeliver.arg(code));
    // Its work orders may have been cancelled since it was sent on the road, and its
    // manufacturer emptied: the machine goes to him, and the factory fee is his.
    if (m->kind == 0) {
        if (o->integer("providerid") <= 0)
            return refuseWith(p, kNoManufacturer.arg(code));
        if (const QString why = withoutInternalDispatch(p, id, code); !why.isEmpty())
            return refuseWith(p, why);
    }
    p.db.exec(QStringLiteral("update rp_repair set %1 = ? where repairid = ?").arg(column), {m->to, id});
    logStep(p, k, id, QString::fromUtf8(m->name));
    return 0;
}

} // namespace

QString vendrel::server::orders::backBillLookupRefusal(ProcCall &p, qint64 backId, std::optional<qint64> salesmanBefore)
{
    // What the named row must also be, as its box lists them: the salesman box lists the
    // staff in use with the salesman flag.
    static const struct {
        const char *column, *table, *key;
        const char *gone; // the lookup box's message
        const char *role = "1 = 1";
    } kLookups[] = {
        {"trafficid", "aa_traffic", "trafficid", "该货运方式不存在，请重新选择！"},
        {"departmentid", "aa_department", "departmentid", "该业务部门不存在，请重新选择！"},
        {"salesmanid", "aa_staff", "staffid", "该业务员不存在，请重新选择！", "salesman = 1 and useflag = 0"},
    };
    const RowPacket r = p.db.query(
        QStringLiteral("select trafficid, departmentid, salesmanid from rp_back where backid = ?"), {backId}, 1);
    if (r.rows.isEmpty())
        return QString();
    for (int i = 0; i < int(std::size(kLookups)); ++i) {
        const qint64 id = r.rows.first().value(i).toLongLong();
        const bool kept = salesmanBefore && qstrcmp(kLookups[i].column, "salesmanid") == 0 && *salesmanBefore == id;
        if (id != 0 && !p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ? and %3")
                                        .arg(QLatin1String(kLookups[i].table), QLatin1String(kLookups[i].key),
                                             QLatin1String(kept ? "1 = 1" : kLookups[i].role)),
                                    {id})
                            .toLongLong())
            return QString::fromUtf8(kLookups[i].gone);
    }
    return QString();
}

QString vendrel::server::orders::carriedByBackBill(ProcCall &p, qint64 repairId, const QString &billCode)
{
    const RowPacket r = p.db.query(QStringLiteral("select b.billcode from rp_backdetail d join rp_back b on b.backid = "
                                                  "d.backid where d.repairid = ? order by b.backid"),
                                   {repairId}, 1);
    return r.rows.isEmpty() ? QString() : kCarried.arg(billCode, r.rows.first().value(0).toString());
}

// @iFlag 0: the bill (@iKind the movement, @strFldName / @strFldContent its header;
// answers @iTbid); 1: a detail row ("backid,repairid").
VENDREL_SERVICE_RULE(rp_bk_createbill)
{
    p.message.clear();
    if (p.integer(QStringLiteral("@iFlag")) == 1)
        return addDetail(p);
    const Movement *m = movement(p.integer(QStringLiteral("@iKind")));
    if (!m)
        return refuseWith(p, kBadChange);
    return createBill(p, *m);
}

// @iFlag the movement, @iTbid1 the bill, @iTbid2 the order.
VENDREL_SERVICE_RULE(rp_bk_processbill)
{
    p.message.clear();
    return moveOrder(p);
}
