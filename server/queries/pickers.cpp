// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the shared pickers and dialogs: the staff list (36) and the
// company list (44) that almost every entry form drops down, and the pictures of a
// repair or installation order (88); stand-ins for the store and storage-place lists.
#include "catalogue.h"

namespace {

using vendrel::server::queries::DataScope;
using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::Search;

// The companies one of whose telephone, mobile or fax numbers is the caller's, as the
// caller-ID line reports it (digits only): a stored number counts as its digits, the
// blanks, dashes and brackets it was typed with left out ("027-8888 6666",
// "(0571)86801234"). callerNumber finds a number inside a stored one (a local number
// inside one kept with its area code, one of several numbers kept together);
// callerExtension only a whole stored number (an extension, a service number).
QList<Search> callerSearches()
{
    using vendrel::server::queries::numberDigits;
    auto anyNumber = [&](const char *test) {
        QStringList tests;
        for (const char *column : {"a.phone", "a.mobile", "a.fax"})
            tests << numberDigits(QString::fromLatin1(column)) + QLatin1Char(' ') + QString::fromLatin1(test);
        return QLatin1Char('(') + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
    };
    return {{QStringLiteral("callerNumber"), anyNumber("{number}")},
            {QStringLiteral("callerExtension"), anyNumber("{text}")}};
}

// The pictures of orders (88): a picture of a repair or installation order is listed
// only while the order is on file and, for an operator under a data scope, inside the
// scope his order list (89, 75) keeps to, or when he works on one of the order's work
// orders as his work-order lists show them: the same scopes, and for the holders of
// the kind's audit right (1800103, 1200103) every order in audit, as those lists lift
// them. Pictures of no order (goods, staff) are listed as before. Each order condition
// reads the order table under alias a inside its own subquery, so that the order
// lists' scope texts serve as they stand.
Entry orderPictures()
{
    using vendrel::server::queries::worksOnOrder;
    // The picture's owner column of one order kind in the orders meeting a condition.
    auto owned = [](const char *key, const char *table, const QString &where) {
        const QString k = QString::fromLatin1(key);
        return QStringLiteral("a.%1 in (select a.%1 from %2 a%3)")
            .arg(k, QString::fromLatin1(table), where.isEmpty() ? QString() : QStringLiteral(" where ") + where);
    };
    auto ofOrders = [&](const QString &repairs, const QString &installs) {
        return QStringLiteral("(a.repairid is null or %1) and (a.installid is null or %2)")
            .arg(owned("repairid", "rp_repair", repairs), owned("installid", "is_install", installs));
    };
    // A scope's orders, and those the operator works on as technician.
    auto orWorks = [](const QString &where, int workBilltype, const char *key) {
        return QStringLiteral("(%1) or %2").arg(where, worksOnOrder(workBilltype, QString::fromLatin1(key)));
    };
    Entry e{.number = 88,
            .select = QStringLiteral("a.picid, a.name, a.repairid, a.installid"),
            .from = QStringLiteral("aa_pic a"),
            .aliases = {{QStringLiteral("a"), QStringLiteral("aa_pic")}},
            .orderBy = QStringLiteral("a.picid"),
            .paged = false,
            .columns = {"picid", "name", "repairid", "installid"}};
    e.where = ofOrders(QString(), QString());
    for (const DataScope &s : vendrel::server::queries::orderScopes())
        e.scopes << DataScope{s.kind, ofOrders(orWorks(s.where, 1, "repairid"), orWorks(s.where, 0, "installid")),
                              s.liftedBy, s.takesLifts};
    e.scopeLifts = {{QStringLiteral("1800103"), owned("repairid", "rp_repair", QStringLiteral("a.billstate = 3"))},
                    {QStringLiteral("1200103"), owned("installid", "is_install", QStringLiteral("a.billstate = 2"))}};
    return e;
}

const Registrar reg({
    // Staff with their department's name; the deny list keeps the passwords out of a.*,
    // and base pay and allowance are the staff directory's (staffPay()).
    {.number = 36,
     .select = "a.*, b.name as by_department",
     .from = "aa_staff a left join aa_department b on b.departmentid = a.departmentid",
     .aliases = {{"a", "aa_staff"}, {"b", "aa_department"}},
     .orderBy = "a.tablecode, a.staffid",
     .columns = {"staffid", "tablecode", "name", "namecode", "useflag", "departmentid", "by_department"},
     .masked = {vendrel::server::queries::staffPay()}},
    // Customers, manufacturers and shops, logistics companies: the role flags say
    // which the host lists (" a.customer=1", " a.provider=1" ...); with the names of
    // the invoice kind (j), settlement method (e), department (g) and salesman (h) that
    // a bill taking the customer proposes.
    {.number = 44,
     .select = "a.*, j.name as by_invoice, e.name as by_chargetype, g.name as by_department, h.name as by_salesman",
     .from = "aa_company a left join aa_invoice j on j.invoiceid = a.invoiceid "
             "left join aa_chargetype e on e.chargetypeid = a.chargetypeid "
             "left join aa_department g on g.departmentid = a.departmentid "
             "left join aa_staff h on h.staffid = a.salesmanid",
     .aliases =
         {{"a", "aa_company"}, {"j", "aa_invoice"}, {"e", "aa_chargetype"}, {"g", "aa_department"}, {"h", "aa_staff"}},
     .orderBy = "a.tablecode, a.companyid",
     .columns = {"companyid", "tablecode",  "name",          "namecode",      "fullname",     "linkman",    "phone",
                 "mobile",    "fax",        "adr",           "customer",      "provider",     "shop",       "express",
                 "useflag",   "membercode", "invoiceid",     "chargetypeid",  "departmentid", "salesmanid", "sprice",
                 "srate2",    "by_invoice", "by_chargetype", "by_department", "by_salesman"},
     .searches = callerSearches()},
    // The pictures of one order, by the condition on a.repairid or a.installid.
    orderPictures(),
});

} // namespace
