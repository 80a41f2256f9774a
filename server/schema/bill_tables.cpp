// Tables that the contract-type and promotion questions of the bill methods read:
// the machines and service terms of contracts, and promotion plans with their goods.
// Their own areas extend them.
#include "server/core/schema.h"

#include <QStringList>

using vendrel::db::Connection;

// Contracts: period of validity and kind on the header; one row per goods item or
// customer device with its service terms (servicetype 0 all free, 1 materials free,
// 2 service free).
VENDREL_SCHEMA_STEP(acc_0410_bill_contract_terms, AccountSet, "0410-bill-contract-terms")
{
    for (const char *s : {
             "alter table oa_draftcontract add column startdate {dt}",
             "alter table oa_draftcontract add column enddate {dt}",
             "alter table oa_draftcontract add column billtype integer not null default 0",
             "alter table oa_draftcontract add column empid integer",
             "alter table oa_draftcontract add column empdate {dt}",
             "create table oa_draftcontractdetail (draftcontractdetailid {id}, draftcontractid integer not null, "
             "goodsid integer, devicedetailid integer, newprice {money} not null default 0, "
             "oldprice {money} not null default 0, affix varchar(100), serviceqty integer not null default 0, "
             "servicetype integer not null default 0, remark varchar(500))",
             "create index oa_draftcontractdetail_contract on oa_draftcontractdetail (draftcontractid)",
             "create index oa_draftcontractdetail_device on oa_draftcontractdetail (devicedetailid)",
             "create index if not exists aa_devicedetail_sn1 on aa_devicedetail (sn1)",
         })
        db.exec(vendrel::server::typedSql(db, QString::fromLatin1(s)));
}

// Promotion plans: by goods (promotiontype 0, rows in sp_promotionplandetail) or by
// brand (1); by unit price (billtype 0) or by discount (1); for one department or
// all (departmentid null).
VENDREL_SCHEMA_STEP(acc_0411_bill_promotion_plans, AccountSet, "0411-bill-promotion-plans")
{
    for (const char *s : {
             "create table sp_promotionplan (promotionplanid {id}, billcode varchar(50), billdate {dt}, "
             "billtype integer not null default 0, promotiontype integer not null default 0, startdate {dt}, "
             "enddate {dt}, brandid integer, price {money} not null default 0, disc {qty} not null default 1, "
             "departmentid integer, salesmanid integer, remark varchar(100), opid integer, "
             "billstate integer not null default 0, useflag integer not null default 0, empid integer, empdate {dt})",
             "create index sp_promotionplan_period on sp_promotionplan (billstate, enddate)",
             "create table sp_promotionplandetail (promotionplandetailid {id}, promotionplanid integer not null, "
             "goodsid integer not null, price {money} not null default 0, disc {qty} not null default 1)",
             "create index sp_promotionplandetail_plan on sp_promotionplandetail (promotionplanid)",
             "create index sp_promotionplandetail_goods on sp_promotionplandetail (goodsid)",
         })
        db.exec(vendrel::server::typedSql(db, QString::fromLatin1(s)));
}

// The promotion plans page by date and key, from an index in that order.
VENDREL_SCHEMA_STEP(acc_1463_promotion_plan_sort_index, AccountSet, "1463-promotion-plan-sort-index")
{
    vendrel::server::createSortIndex(db, QStringLiteral("sp_promotionplan_datekey"), QStringLiteral("sp_promotionplan"),
                                     {"billdate", "promotionplanid"});
}
