// A hand-built catalogue shaped like the account-set tables the client forms use.
#pragma once

#include "server/gate/gate.h"

namespace vendrel::gate::testing {

// Builds the fixed schema and alias scopes that the gate's tests check conditions against.
// testCatalogue returns a filled Catalogue whose columns are all made by col, and the scope
// functions say which table an alias stands for in a statement. Every table a scope names has to
// be one that testCatalogue adds, under the same spelling. scopeNamed turns a word into a scope,
// so that a test can name its scope as text. Each call builds its result anew, and nothing is kept
// between tests.
inline Column col(const char *name, ValueType t, int size = 0, int scale = -1)
{
    // Size and scale are both int, so swapping them still compiles. Text columns pass a size
    // alone; Decimal columns pass size 0 and then their scale.
    return Column{QString::fromLatin1(name), t, size, scale};
}

inline Catalogue testCatalogue()
{
    using V = ValueType;
    Catalogue c;
    c.addTable("ss_sale", {col("saleid", V::Integer), col("billcode", V::Text, 30), col("billdate", V::DateTime),
                           col("billstate", V::Integer), col("billtype", V::Integer), col("customerid", V::Integer),
                           col("salesmanid", V::Integer), col("remark", V::Text, 200),
                           col("totalamount", V::Decimal, 0, 2), col("useflag", V::Integer)});
    // The two Decimal scales differ on purpose of the data: qty keeps 4 places and price 2, as
    // stock and costprice do in aa_goods.
    c.addTable("ss_saledetail", {col("saledetailid", V::Integer), col("saleid", V::Integer), col("goodsid", V::Integer),
                                 col("qty", V::Decimal, 0, 4), col("install", V::Integer), col("price", V::Decimal, 0, 2)});
    c.addTable("is_install", {col("installid", V::Integer), col("referbilltype", V::Integer), col("referbillid", V::Integer),
                              col("empdate", V::DateTime), col("ordertime", V::DateTime)});
    c.addTable("aa_customer", {col("companyid", V::Integer), col("name", V::Text, 100), col("namecode", V::Text, 50),
                               col("birthday", V::DateTime), col("useflag", V::Integer), col("customer", V::Integer),
                               col("brandid", V::Integer), col("phone", V::Text, 30)});
    c.addTable("aa_goods", {col("goodsid", V::Integer), col("name", V::Text, 100), col("namecode", V::Text, 50),
                            col("goodsmodal", V::Text, 100), col("costprice", V::Decimal, 0, 2),
                            col("sprice", V::Decimal, 0, 2), col("stock", V::Decimal, 0, 4), col("useflag", V::Integer)});
    c.addTable("aa_staff", {col("staffid", V::Integer), col("name", V::Text, 50), col("loginpwd", V::Text, 50),
                            col("checkinginpwd", V::Text, 50), col("technician", V::Integer), col("useflag", V::Integer)});
    // The catalogue holds no aa_store table, so storeid can be tested here only as a plain integer
    // column.
    c.addTable("aa_staffstore", {col("staffstoreid", V::Integer), col("staffid", V::Integer), col("storeid", V::Integer)});
    c.addTable("aa_workdetail", {col("workdetailid", V::Integer), col("billcode", V::Text, 30), col("billdate", V::DateTime),
                                 col("billstate", V::Integer), col("billtype", V::Integer), col("worktypeid", V::Integer),
                                 col("referbillid", V::Integer), col("remark", V::Text, 200)});
    c.addTable("aa_worktechnician", {col("worktechnicianid", V::Integer), col("workdetailid", V::Integer),
                                     col("technicianid", V::Integer)});
    c.addTable("rp_repair", {col("repairid", V::Integer), col("billcode", V::Text, 30), col("billdate", V::DateTime),
                             col("ordertime", V::DateTime), col("timelimit", V::Integer), col("billstate", V::Integer),
                             col("sn1", V::Text, 50), col("qcadvice", V::Text, 200), col("brandid", V::Integer)});
    c.addTable("sp_promotionplan", {col("promotionplanid", V::Integer), col("startdate", V::DateTime),
                                    col("enddate", V::DateTime), col("useflag", V::Integer), col("billstate", V::Integer)});
    c.addTable("xt_accountset", {col("accountsetid", V::Integer), col("memberuser", V::Text, 50),
                                 col("memberpwd", V::Text, 50), col("repairpic", V::Text, 200),
                                 col("hidezerostock", V::Integer)});
    c.addTable("aa_goodstype", {col("goodstypeid", V::Integer), col("name", V::Text, 50), col("levelcode", V::Text, 50)});
    c.addTable("xt_authority", {col("authorityid", V::Integer), col("name", V::Text, 50)});
    c.addTable("aa_staffauthority", {col("staffauthorityid", V::Integer), col("staffid", V::Integer),
                                     col("authorityid", V::Integer)});
    // This is the one function the catalogue knows; a test that needs another call accepted has to
    // add it here.
    c.addFunction({QStringLiteral("aa_getnamecode"), 1, 1, ValueType::Text});
    return c;
}

// Scopes of the statements the tests' conditions go into.
inline Scope saleScope() { return {{"a", "ss_sale"}, {"f", "aa_customer"}}; }
// Alias a means a different table in each scope, so a condition on a.sn1 fits this one and not the
// sale scope.
inline Scope repairScope() { return {{"a", "rp_repair"}}; }
// Here aa_customer goes by a, while saleScope has it as f; a condition has to use the alias of its
// own scope.
inline Scope customerScope() { return {{"a", "aa_customer"}}; }
inline Scope planScope() { return {{"a", "sp_promotionplan"}}; }
// testCatalogue gives aa_goods neither by_ column, so their types come from this list alone.
inline Scope pickScope()
{
    // A numbered query whose alias a carries computed "by_" columns.
    return {{"a", "aa_goods", {col("by_billname", ValueType::Text), col("by_billdate", ValueType::DateTime)}}};
}
// Names are matched exactly, case included. A new scope needs its own line here, or its tests run
// against the sale tables without any error.
inline Scope scopeNamed(const QString &name)
{
    if (name == QLatin1String("repair")) return repairScope();
    if (name == QLatin1String("customer")) return customerScope();
    if (name == QLatin1String("plan")) return planScope();
    if (name == QLatin1String("pick")) return pickScope();
    // The fallback takes "sale", an empty name and a misspelt one such as "Repair" alike.
    return saleScope();
}

} // namespace vendrel::gate::testing
