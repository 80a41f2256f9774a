// SPDX-License-Identifier: GPL-3.0-or-later
// Engineering orders as the order entry writes them: the contract, invoice, prepayment
// and confirm columns of the header, the goods columns of the rows; who saves,
// confirms, takes back and deletes them (bill family 7 kind 0) and who writes their
// progress log (ep_engineeringruler, insert only: the order in the writer's scope, the
// order's code, the operator and the server's time).
#include "server/core/billregistry.h"
#include "server/core/tableregistry.h"
#include "server/procs/service_engine.h"

#include "common/text.h"

using vendrel::db::Connection;

namespace {

namespace tables = vendrel::server::tables;
namespace orders = vendrel::server::orders;

const QString kProgressTooLong = QStringLiteral("进度内容太长，请重新输入！");
const QString kNoOrder = QStringLiteral("工程单不存在，请刷新后重试！");

// A progress entry names an order the writer sees, and says at most 50 bytes.
QString progressOfOrderInScope(const tables::RowWrite &w)
{
    for (const QVariant &key : w.keys) {
        const vendrel::RowPacket r =
            w.p.db.query(QStringLiteral("select billid, opcontent from ep_engineeringruler where "
                                        "engineeringrulerid = ?"),
                         {key});
        if (r.rows.isEmpty())
            continue;
        if (vendrel::textWidth(r.rows.first().value(1).toString()) > 50)
            return kProgressTooLong;
        const qint64 order = r.rows.first().value(0).toLongLong();
        const auto &k = orders::kindOf(orders::Kind::Engineering);
        if (!orders::loadOrder(w.p, k, order))
            return kNoOrder;
        if (!orders::inScope(w.p, k, order))
            return orders::kOutOfScope;
    }
    return QString();
}

// The entry carries its order's code, whatever the client sent.
void stampOrderCode(Connection &db, tables::Op op, const QVariantList &keys)
{
    if (op != tables::Op::Add)
        return;
    for (const QVariant &key : keys)
        db.exec(QStringLiteral("update ep_engineeringruler set billcode = (select e.billcode from ep_engineering e "
                               "where e.engineeringid = ep_engineeringruler.billid) where engineeringrulerid = ?"),
                {key});
}

const tables::Registrar progressLog({
    {.table = "ep_engineeringruler",
     .add = {"2900108", "3000113", "3100109", "3200105"},
     .stamps = {"opid", "opdate"},
     .dropped = {"billcode"},
     .follow = stampOrderCode,
     .checkAfter = progressOfOrderInScope},
});

// 工程开单 adds (2800103) and confirms with the save (2800104); the confirm desk
// confirms alone (2900103), takes back (2900104) and deletes (2900107); the order
// editor changes (2900105).
// The entry form's 确定 creates and confirms with 2800104 alone (auditedSave), and that
// right confirms no order on file: the desk's 工程确定 and the order editor's 确定 test
// 2900103, so that an order on file is confirmed under 2900103 only, and a changed one
// confirmed in its save needs 2900105 beside it.
const tables::Registrar engineeringBills({tables::BillRule{.family = vendrel::server::bills::Engineering,
                                                           .kind = 0,
                                                           .add = {"2800103"},
                                                           .change = {"2900105"},
                                                           .remove = {"2900107"},
                                                           .audit = {"2900103"},
                                                           .unaudit = {"2900104"},
                                                           .auditedSave = {"2800104"},
                                                           .auditedSaveNewOnly = true}});

const tables::ReferenceRegistrar engineeringRefs({
    {.table = "aa_goods", .by = "ep_engineeringdetail", .column = "goodsid", .use = "工程单"},
    {.table = "aa_store", .by = "ep_engineeringdetail", .column = "storeid", .use = "工程单"},
    {.table = "aa_chargetype", .by = "ep_engineering", .column = "chargetypeid", .use = "工程单"},
    {.table = "aa_invoice", .by = "ep_engineering", .column = "invoiceid", .use = "工程单"},
    {.table = "aa_staff", .by = "ep_engineering", .column = "salesmanid", .use = "工程单"},
    {.table = "aa_staff", .by = "ep_engineering", .column = "opid", .use = "工程单"},
    {.table = "aa_staff", .by = "ep_engineering", .column = "auditid", .use = "工程单"},
});

} // namespace
