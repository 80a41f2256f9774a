// SPDX-License-Identifier: GPL-3.0-or-later
// Manufacturers and shops: their columns on aa_company (the settlement flags, the two
// subsidy programme flags and the purchase price kind), the brands and machine
// categories a manufacturer serves (aa_brandtype) and its contact persons
// (aa_provideritemlinkman), both saved with the company in one AA_MutliTB call, and the
// rules of the road-subsidy bands (aa_roadsubsidy).
//
// The texts of a contact person and of a brand row keep the byte limits of their dialogs
// (a Chinese character counting two) on the server too, however they are written.
//
// Rules of the bands: a band names a manufacturer (a company with provider set) and
// holds its four figures (required columns: a missing one is named in the refusal);
// 0 <= startroad < endroad; the subsidy and the commission are not negative; bands of
// one manufacturer never overlap, a band being [startroad, endroad), so touching
// bands are fine and a changed band is compared with the others only. A mileage takes
// the band it lies in, its end included; on the edge of two touching bands the one that
// starts there; a mileage of 0 (no trip) none (orders::roadBand). 全部删除 (an
// empty delete condition) empties the table for holders of 0200605.
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

using vendrel::db::Connection;

namespace {

void addMissingColumns(Connection &db, const QString &table, const QStringList &columns)
{
    const QStringList have = db.columns(table);
    for (const QString &c : columns) {
        const QString name = c.section(QLatin1Char(' '), 0, 0);
        if (!have.contains(name, Qt::CaseInsensitive))
            db.exec(vendrel::server::typedSql(db, QStringLiteral("alter table %1 add column %2").arg(table, c)));
    }
}

} // namespace

// The manufacturer columns of aa_company: installation and repair settlement flags
// (in-warranty, information fee), the subsidy programmes (家电下乡 is oldchangenew,
// 以旧换新/节能补贴 is countryside) and the purchase price kind pprice (0 none, 1 to 13
// the price list's kinds). The brand and contact rows of a company.
VENDREL_SCHEMA_STEP(acc_0640_partners, AccountSet, "0640-partners")
{
    addMissingColumns(db, QStringLiteral("aa_company"),
                      {"specialrepair integer not null default 0", "ichargeflag1 integer not null default 0",
                       "ichargeflag2 integer not null default 0", "rchargeflag2 integer not null default 0",
                       "countryside integer not null default 0", "oldchangenew integer not null default 0",
                       "pprice integer not null default 0 check (pprice between 0 and 13)"});
    vendrel::server::execTypedSql(db, {
        "create table aa_brandtype (brandtypeid {id}, companyid integer not null, brandid integer, "
        "repairtypeid integer, remark varchar(200))",
        "create index aa_brandtype_company on aa_brandtype (companyid)",
        "create index aa_brandtype_brand on aa_brandtype (brandid)",
        "create table aa_provideritemlinkman (provideritemlinkmanid {id}, companyid integer not null, "
        "name varchar(50) not null, department varchar(20), phone varchar(100), remark varchar(500))",
        "create index aa_provideritemlinkman_company on aa_provideritemlinkman (companyid)",
    });
}

// Who writes the brand and contact rows (inside the company's save, with the partner
// rights; each row a manufacturer's or a shop's on file) and the road-subsidy bands
// (厂商里程补贴 0200603-0200605).
namespace {

using vendrel::server::tables::Op;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;
using vendrel::server::tables::TextLimit;

const QString kNotAProvider = QStringLiteral("该厂商名称不存在，请重新选择！");
const QString kNegativeStart = QStringLiteral("起始里程不能小于0！");
const QString kReversedBand = QStringLiteral("起始里程应小于截止里程！");
const QString kNegativeAmount = QStringLiteral("补贴金额和提成金额不能小于0！");
const QString kOverlap = QStringLiteral("该厂商的里程区间与已有区间重叠，请重新输入！");

// The contact dialog's limits, in its order; the name within its column.
const TextLimit kContactTexts[] = {
    {"name", 0, "联系人太长，请重新输入！"},
    {"department", 20, "部门内容太长，请重新输入！"},
    {"phone", 100, "联系方式内容太长，请重新输入！"},
    {"remark", 500, "备注内容太长，请重新输入！"},
};
const TextLimit kBrandTypeTexts[] = {{"remark", 0, "备注太长，请重新输入！"}};

// Runs fn over the keys, a few hundred at a time, with "%1" the list of markers.
template <typename Fn> QString inChunks(const QVariantList &keys, Fn fn)
{
    constexpr int kChunk = 500;
    for (qsizetype at = 0; at < keys.size(); at += kChunk) {
        const QVariantList part = keys.mid(at, kChunk);
        const QString why = fn(QStringLiteral("?,").repeated(part.size()).chopped(1), part);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

bool any(const RowWrite &w, const QString &marks, const QVariantList &part, const QString &where)
{
    return w.p.db.scalar(QStringLiteral("select count(*) from %1 a where a.%2 in (%3) and (%4)")
                             .arg(w.rule.table, w.key, marks, where),
                         part)
               .toLongLong() > 0;
}

// After an insert or change of bands: the rules at the head of the file, in order (the
// manufacturer and the four figures are required columns, checked before the write).
QString bandsAfter(const RowWrite &w)
{
    struct Test {
        const char *where;
        const QString &message;
    };
    const Test tests[] = {
        {"not exists (select 1 from aa_company c where c.companyid = a.providerid and c.provider <> 0)", kNotAProvider},
        {"a.startroad < 0", kNegativeStart},
        {"a.startroad >= a.endroad", kReversedBand},
        {"a.subsidyamount < 0 or a.dispatchamount < 0", kNegativeAmount},
        {"exists (select 1 from aa_roadsubsidy b where b.providerid = a.providerid and "
         "b.roadsubsidyid <> a.roadsubsidyid and b.startroad < a.endroad and a.startroad < b.endroad)",
         kOverlap},
    };
    return inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        for (const Test &t : tests)
            if (any(w, marks, part, QString::fromLatin1(t.where)))
                return t.message;
        return QString();
    });
}

// Throws WriteRefused when a written brand or contact row is not a manufacturer's or a
// shop's on file: the record editor's pages are a manufacturer's, and a row of a
// customer, a logistics company or no company on file stands on no page and in no
// search.
void ownedByAPartner(const RowWrite &w)
{
    const QString why = inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        return any(w, marks, part,
                   QStringLiteral("not exists (select 1 from aa_company c where c.companyid = a.companyid and "
                                  "(c.provider <> 0 or c.shop <> 0))"))
                   ? QStringLiteral("x")
                   : QString();
    });
    if (!why.isEmpty())
        throw vendrel::server::tables::WriteRefused(
            QStringLiteral("%1: a row belongs to no manufacturer or shop on file").arg(w.rule.table));
}

QString contactsAfter(const RowWrite &w)
{
    ownedByAPartner(w);
    return vendrel::server::tables::overTextLimit(w, kContactTexts);
}

// After an insert or change of brand rows: the brand and the category (none: NULL or
// 0) are rows of the brand-type dialog's lists, which offer no other; a row
// naming another is lost to the manufacturer's brands.
QString brandTypesAfter(const RowWrite &w)
{
    ownedByAPartner(w);
    const QString why = inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        return any(w, marks, part,
                   QStringLiteral("not exists (select 1 from aa_brand b where b.brandid = a.brandid) or "
                                  "(a.repairtypeid <> 0 and not exists (select 1 from aa_repairtype t where "
                                  "t.repairtypeid = a.repairtypeid))"))
                   ? QStringLiteral("x")
                   : QString();
    });
    if (!why.isEmpty())
        throw vendrel::server::tables::WriteRefused(
            QStringLiteral("aa_brandtype: a row names a brand or machine category not on file"));
    return vendrel::server::tables::overTextLimit(w, kBrandTypeTexts);
}

const Registrar partnerRules({
    {.table = "aa_brandtype",
     .add = {"0200503", "0200504"},
     .change = {"0200504"},
     .remove = {"0200504"},
     .checkAfter = brandTypesAfter,
     .required = {{.column = "brandid", .caption = "机器品牌", .reference = true}}},
    {.table = "aa_provideritemlinkman",
     .add = {"0200503", "0200504"},
     .change = {"0200504"},
     .remove = {"0200504"},
     .checkAfter = contactsAfter,
     .required = {{.column = "name", .caption = "联系人"}}},
    {.table = "aa_roadsubsidy",
     .add = {"0200603"},
     .change = {"0200604"},
     .remove = {"0200605"},
     .wholeTableDelete = true,
     .checkAfter = bandsAfter,
     .required = {{.column = "providerid", .caption = "厂商名称", .reference = true},
                  {.column = "startroad", .caption = "起始里程"},
                  {.column = "endroad", .caption = "截止里程"},
                  {.column = "subsidyamount", .caption = "补贴金额"},
                  {.column = "dispatchamount", .caption = "提成金额"}}},
});

// What AA_Update1 on its own may change in a company, by the roles the company plays:
// the flags of the batch flag update of its directory and its class (customers; manufacturers
// and shops), and what the logistics editor saves (it saves through AA_Update1). Names,
// addresses and the like of customers, manufacturers and shops change only with their
// record's save (AA_MutliTB).
using vendrel::server::tables::LoneChangeRegistrar;
const LoneChangeRegistrar companyLoneChanges({
    {.table = "aa_company",
     .rows = "customer <> 0",
     .columns = {"provider", "express", "visit", "memberflag", "useflag", "customertypeid"}},
    {.table = "aa_company",
     .rows = "provider <> 0 or shop <> 0",
     .columns = {"customer", "ichargeflag1", "ichargeflag2", "specialrepair", "rchargeflag2", "oldchangenew",
                 "countryside", "shop", "useflag", "providertypeid"}},
    {.table = "aa_company",
     .rows = "express <> 0",
     .columns = {"name",     "namecode", "tablecode", "fullname", "areaid",       "salesmanid", "linkman",
                 "phone",    "mobile",   "fax",       "adr",      "zip",          "e_mail",     "url",
                 "qq",       "remark",   "bank",      "bankno",   "taxno",        "chargetypeid", "invoiceid",
                 "creditamount", "creditdays", "customer", "useflag", "userdef1", "userdef2", "userdef3",
                 "userdef4", "userdef5"}},
});

// A manufacturer stays while goods, information-fee orders or road-subsidy bands name
// it (the orders that name it as manufacturer or shop are declared with the customers).
const ReferenceRegistrar partnerReferences({
    {.table = "aa_company", .by = "aa_goods", .column = "providerid", .use = "商品"},
    {.table = "aa_company", .by = "rp_repair", .column = "providerinfoid", .use = "维修单"},
    {.table = "aa_company", .by = "is_install", .column = "providerinfoid", .use = "安装单"},
    {.table = "aa_company", .by = "ep_engineering", .column = "providerinfoid", .use = "工程单"},
    {.table = "aa_company", .by = "ep_engineering", .column = "customerid", .use = "工程单"},
    {.table = "aa_company", .by = "aa_roadsubsidy", .column = "providerid", .use = "厂商里程补贴"},
    {.table = "aa_brand", .by = "aa_brandtype", .column = "brandid", .use = "厂商品牌"},
    {.table = "aa_repairtype", .by = "aa_brandtype", .column = "repairtypeid", .use = "厂商品牌"},
});

} // namespace
