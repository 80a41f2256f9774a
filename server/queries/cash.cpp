// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the partner accounts: the partners with what they owe and are
// owed (57; also the customer history's tab), the open items of ac_counteract (58: the
// receivables and payables query, the bad-debt query and the open-item picker), the
// opening balances (108) and the due list (151).
//
// Rules:
// - by_billtype is the caption of the item's source kind (openitems::captionSql()),
//   by_shouldamount the open remainder (totalamount - referamount).
// - 58 and 151 are scoped by the server whatever the client sends: an operator holding
//   2700202 sees the items he made (a.opid), one bound to departments the items of
//   partners whose salesman works in one of them (a partner's department is its
//   salesman's).
// - 151 hides the receivables from a non-administrator under 2701502 and the payables
//   under 2701602 (the due-list reminders he may not see).
// - 57 and 108 list partners for every operator: their rows carry no business of one.
// - The partner list's print (803) lists the partners of 57's condition, each with its
//   open items (not written off) within the operator's scope of 58.
#include "catalogue.h"

#include "server/core/openitems.h"
#include "server/core/servicerules.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::ScopeKind;

namespace openitems = vendrel::server::openitems;

// The open items with their partner (b), the partner's salesman (bs) and the maker (o).
QString itemsFrom() { return openitems::itemsFrom() + QStringLiteral(" left join aa_staff o on o.staffid = a.opid"); }

const QStringList kItemColumns = {"counteractid", "companyid", "billtype", "chargetype", "referbillid", "by_billtype",
                                  "billcode", "by_op", "billdate", "totalamount", "referamount", "by_shouldamount",
                                  "warndate", "remark", "baddebt", "billstate"};

const Registrar reg({
    // Partners with their receivable, payable and balance; the flags name their roles.
    {.number = 57,
     .select = "a.companyid, a.tablecode, a.name, a.namecode, a.linkman, a.phone, a.mobile, a.fax, a.ar, a.ap, "
               "a.balance, a.customer, a.provider, a.express",
     .from = "aa_company a",
     .aliases = {{"a", "aa_company"}},
     .sortKey = "a.companyid",
     .columns = {"companyid", "tablecode", "name", "linkman", "phone", "mobile", "fax", "ar", "ap", "balance"}},
    // Open items, a the item, b its partner; by_selectflag is the picker's tick.
    {.number = 58,
     .select = "a.*, " + openitems::captionSql("a.chargetype") +
               " as by_billtype, b.name as by_company, o.name as by_op, "
               "a.totalamount - a.referamount as by_shouldamount, 0 as by_selectflag",
     .from = itemsFrom(),
     .scopes = openitems::itemScopes(),
     .aliases = {{"a", "ac_counteract"}, {"b", "aa_company"}},
     .orderBy = "a.billdate, a.counteractid",
     .paged = false,
     .columns = kItemColumns + QStringList{"by_selectflag"}},
    // Partners' opening receivables and payables (startstate 1 once initialised).
    {.number = 108,
     .select = "a.companyid, a.tablecode, a.name, a.namecode, a.linkman, a.phone, a.mobile, a.startar, a.startap, "
               "a.useflag, a.startstate",
     .from = "aa_company a",
     .aliases = {{"a", "aa_company"}},
     .sortKey = "a.companyid",
     .columns = {"companyid", "tablecode", "name", "linkman", "phone", "mobile", "startar", "startap"}},
    // Open items due for a reminder, with the partner's name, contact and telephone.
    {.number = 151,
     .select = "a.*, b.name as by_company, b.linkman as by_linkman, b.phone as by_phone, " +
               openitems::captionSql("a.chargetype") + " as by_billtype, o.name as by_op, a.totalamount - a.referamount as by_shouldamount",
     .from = itemsFrom(),
     .scopes = openitems::itemScopes(),
     .aliases = {{"a", "ac_counteract"}, {"b", "aa_company"}},
     .orderBy = "a.warndate, a.counteractid",
     .columns = kItemColumns + QStringList{"by_company", "by_linkman", "by_phone"},
     .hidden = {{"2701502", "a.billtype = 0"}, {"2701602", "a.billtype = 1"}}},
});

// ------------------------------------------------------------------ print 803

// One data set: a row per open item of each partner that the text (a condition on 57's
// aliases) selects, and one row for a partner without such an item; partner first,
// then the items by date.
vendrel::RowPacket partnerItems(vendrel::db::Connection &db, const vendrel::gate::Gate &g,
                                const vendrel::server::servicerules::PrintRequest &q)
{
    namespace queries = vendrel::server::queries;
    if (q.dataSet != 0)
        throw vendrel::server::servicerules::NoRule(QStringLiteral("the partner list has one data set"));
    // The items' scope of 58 for this operator, over the item i of partner a.
    Entry scope;
    scope.scopes = {{ScopeKind::OwnBusiness, "i.opid = {op}"},
                    {ScopeKind::Departments, "exists (select 1 from aa_staff bs join aa_staffdepartment s on "
                                             "s.departmentid = bs.departmentid where bs.staffid = a.salesmanid "
                                             "and s.staffid = {op})"}};
    const QString itemScope =
        queries::forOperator(scope, queries::viewerOf(db, scope, q.operatorId, q.administrator, q.codes)).where;
    Entry e = *queries::Catalogue::instance().find(57);
    e.select = QStringLiteral("a.tablecode, a.name, a.linkman, a.phone, a.mobile, a.fax, a.ar, a.ap, a.balance, ") +
               openitems::captionSql(QStringLiteral("i.chargetype")) +
               QStringLiteral(" as by_billtype, i.billcode, o.name as by_op, i.billdate, i.totalamount, i.referamount, "
                              "i.totalamount - i.referamount as by_shouldamount, i.warndate, i.remark");
    e.from = QStringLiteral("aa_company a left join ac_counteract i on i.companyid = a.companyid and i.billstate = 0 "
                            "and i.baddebt = 0 and i.totalamount > i.referamount") +
             (itemScope.isEmpty() ? QString() : QStringLiteral(" and (") + itemScope + QLatin1Char(')')) +
             QStringLiteral(" left join aa_staff o on o.staffid = i.opid");
    e.sortKey.clear();
    e.orderBy = QStringLiteral("a.companyid, i.billdate, i.counteractid");
    return queries::run(db, g, e, false, 0, 1, q.text, 0).rows;
}

// 打印 and 打印清单 of the receivables and payables query.
const vendrel::server::servicerules::PrintDataRegistrar partnerPrint(3, 803, {QStringLiteral("2300606")}, partnerItems);

} // namespace
