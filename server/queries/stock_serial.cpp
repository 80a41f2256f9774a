// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the serial numbers: the stock rows that may take serial numbers,
// inbound (137) and outbound (141), over the stock journal (server/procs/stock_serial.h);
// the serial records with their in and out documents (140); the records (164) and
// their second numbers (165) with their state.
#include "catalogue.h"

#include "server/procs/stock_serial.h"

namespace {

using vendrel::server::queries::Alias;
using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
namespace gate = vendrel::gate;

// The names of the serial codes over a column holding one.
QString codeName(const QString &column)
{
    return QStringLiteral("case %1 when 1 then '采购' when 2 then '零售' when 3 then '批发' when 10 then '出入库' "
                          "when 11 then '配送工程' when 5 then '盘点' when 6 then '拆卸' when 7 then '组装' when 9 then "
                          "'退废品' when 12 then '安装工单' when 13 then '维修工单' else '' end")
        .arg(column);
}

// 选择明细: a the movement row, b its goods, u the goods' unit.
Entry stockRows(int number, bool inbound)
{
    Entry e;
    e.number = number;
    e.select = QStringLiteral(
        "a.by_journalid, a.by_referbilltype, a.by_referbillid, a.by_referdetailid, a.by_goodsid, a.by_qty, "
        "a.by_billname, a.by_billcode, a.by_billdate, a.by_company, a.by_linkman, a.by_phone, a.by_invoiceno, "
        "b.tablecode as by_goodsno, b.name as by_goodsname, b.goodsmodal as by_goodsmodal, u.name as by_goodsunit");
    // "+a.by_goodsid": the goods are joined to each movement, never the movements looked
    // up by goods. The picker's condition repeats "b.checksn=1" as a parameter, which
    // SQLite takes for a rare value: it then read the movements goods by goods and
    // sorted all of them for one page (1.3 s over a million lines) where reading the
    // journal from its end gives a page in milliseconds; so the page's movements test
    // their kinds on each line (the kinds' indexes would give every movement to sort). A
    // count sorts nothing: it joins plainly, so that a search by goods reads the
    // movements of the goods found through the journal's goods index instead of the
    // whole journal.
    const auto movements = [inbound](bool inJournalOrder) {
        return QStringLiteral("(") + vendrel::server::serials::movementRows(inbound, inJournalOrder) +
               QStringLiteral(") a");
    };
    const QString units = QStringLiteral(" left join aa_unit u on u.unitid = b.unitid");
    e.from = movements(true) + QStringLiteral(" join aa_goods b on b.goodsid = +a.by_goodsid") + units;
    e.countFrom = movements(false) + QStringLiteral(" join aa_goods b on b.goodsid = a.by_goodsid") + units;
    e.where = QStringLiteral("b.checksn = 1");
    // An operator bound to stores sees their movements only, as his serial bill takes.
    e.scopes = {vendrel::server::queries::storeScope(QStringLiteral("a.by_storeid"))};
    const auto col = [](const char *name, gate::ValueType type) { return gate::Column{QString::fromLatin1(name), type}; };
    gate::Column journal = col("by_journalid", gate::ValueType::Integer);
    journal.notNull = true; // the journal's key: the list pages by it
    e.aliases = {
        Alias{QStringLiteral("a"),
              QString(),
              {journal, col("by_referbilltype", gate::ValueType::Integer),
               col("by_referbillid", gate::ValueType::Integer), col("by_referdetailid", gate::ValueType::Integer),
               col("by_goodsid", gate::ValueType::Integer), col("by_storeid", gate::ValueType::Integer),
               col("by_qty", gate::ValueType::Decimal), col("by_billname", gate::ValueType::Text),
               col("by_billcode", gate::ValueType::Text), col("by_billdate", gate::ValueType::DateTime),
               col("by_company", gate::ValueType::Text), col("by_linkman", gate::ValueType::Text),
               col("by_phone", gate::ValueType::Text), col("by_invoiceno", gate::ValueType::Text)}},
        Alias{QStringLiteral("b"), QStringLiteral("aa_goods")}};
    // Newest movements first by the journal's own key, so that a page reads back from the
    // journal's end rather than sorting every movement; pages next to a row read by it.
    e.sortKey = QStringLiteral("a.by_journalid desc");
    e.columns = {"by_referbilltype", "by_referbillid", "by_referdetailid", "by_goodsid",    "by_qty",
                 "by_billname",      "by_billcode",    "by_billdate",      "by_company",    "by_linkman",
                 "by_phone",         "by_invoiceno",   "by_goodsno",       "by_goodsname",  "by_goodsmodal",
                 "by_goodsunit"};
    return e;
}

// The code, date and name of the document a serial record names, by its code; the
// joined documents' aliases begin with the side's letter (i in, o out).
QString documentJoins(const char *side, const char *letter)
{
    return QStringLiteral(
               " left join st_inout %2a on r.%1referbilltype in (1, 2, 3, 10, 11) and %2a.inoutid = "
               "r.%1referbillid left join st_bal %2b on r.%1referbilltype = 5 and %2b.balid = r.%1referbillid "
               "left join st_discombin %2c on r.%1referbilltype in (6, 7) and %2c.discombinid = "
               "r.%1referbillid left join st_draw %2d on r.%1referbilltype = 9 and %2d.drawid = "
               "r.%1referbillid left join aa_workdetail %2e on r.%1referbilltype in (12, 13) and "
               "%2e.workdetailid = r.%1referbillid ")
               .arg(QLatin1String(side), QLatin1String(letter)) +
           vendrel::server::serials::partnerJoins(QLatin1String(letter) + QLatin1Char('a'), QLatin1String(letter),
                                                  QLatin1String(letter) + QLatin1Char('e'));
}

QString document(const char *letter, const char *column)
{
    return QStringLiteral("coalesce(%1a.%2, %1b.%2, %1c.%2, %1d.%2, %1e.%2)")
        .arg(QLatin1String(letter), QLatin1String(column));
}

// 序列号查询: a the serial record with its goods and documents (a derived table, so that
// every search names alias a). Second numbers in are the record's own list, out those
// that left with it (aa_getoutsn2: a record may leave without some of them); the partners
// are the customers and providers of the sales and purchases, and the customers of the
// deliveries and engineering orders, whose generated in/out bills the record names, and
// of the installation and repair orders of its work orders (empty for other documents).
Entry records()
{
    namespace serials = vendrel::server::serials;
    const serials::PartnerColumns in = serials::partnerColumns(QStringLiteral("i"), true);
    const serials::PartnerColumns out = serials::partnerColumns(QStringLiteral("o"), true);
    Entry e;
    e.number = 140;
    e.from =
        QStringLiteral("(select r.goodssn1detailid, r.goodssnid, r.goodsid, r.sn1, r.sn2, r.billstate, "
                       "r.inreferbilltype, r.inreferbillid, r.inreferdetailid, r.outreferbilltype, "
                       "r.outreferbillid, r.outreferdetailid, r.sn2 as by_insn2, case when r.billstate = 1 then "
                       "aa_getoutsn2(r.goodssn1detailid) else '' end as by_outsn2, case r.billstate when 0 then '在库' else '离库' end as "
                       "by_billstate, g.tablecode as by_goodsno, g.name as by_goodsname, g.goodsmodal as "
                       "by_goodsmodal, u.name as by_goodsunit, %1 as by_inbillcode, %2 as by_inbilldate, %3 as "
                       "by_inbilltype, %7 as by_inprovider, %4 as by_outbillcode, %5 as by_outbilldate, %6 as "
                       "by_outbilltype, %8 as by_outcustomer, %9 as by_outlinkman, %10 as by_outphone, %11 as "
                       "by_outinvoiceno from st_goodssn1detail r join aa_goods g on g.goodsid = r.goodsid left "
                       "join aa_unit u on u.unitid = g.unitid")
            .arg(document("i", "billcode"), document("i", "billdate"), codeName(QStringLiteral("r.inreferbilltype")),
                 document("o", "billcode"), document("o", "billdate"), codeName(QStringLiteral("r.outreferbilltype")),
                 in.name, out.name, out.linkman)
            .arg(out.phone, out.invoiceno) +
        documentJoins("in", "i") + documentJoins("out", "o") + QStringLiteral(") a");
    const auto col = [](const char *name, gate::ValueType type) { return gate::Column{QString::fromLatin1(name), type}; };
    QList<gate::Column> columns;
    for (const char *n : {"goodssn1detailid", "goodssnid", "goodsid", "billstate", "inreferbilltype", "inreferbillid",
                          "inreferdetailid", "outreferbilltype", "outreferbillid", "outreferdetailid"})
        columns << col(n, gate::ValueType::Integer);
    columns.first().notNull = true; // the record's key: the list pages by it
    for (const char *n : {"sn1", "sn2", "by_insn2", "by_outsn2", "by_billstate", "by_goodsno", "by_goodsname",
                          "by_goodsmodal", "by_goodsunit", "by_inbillcode", "by_inbilltype", "by_inprovider",
                          "by_outbillcode", "by_outbilltype", "by_outcustomer", "by_outlinkman", "by_outphone",
                          "by_outinvoiceno"})
        columns << col(n, gate::ValueType::Text);
    // The numbers and second numbers: a search typed in full width finds them as kept.
    for (gate::Column &c : columns)
        c.serial = c.name == QLatin1String("sn1") || c.name == QLatin1String("sn2") ||
                   c.name == QLatin1String("by_insn2") || c.name == QLatin1String("by_outsn2");
    for (const char *n : {"by_inbilldate", "by_outbilldate"})
        columns << col(n, gate::ValueType::DateTime);
    QStringList select;
    for (const gate::Column &c : columns)
        select << QStringLiteral("a.") + c.name;
    e.select = select.join(QStringLiteral(", "));
    e.aliases = {Alias{QStringLiteral("a"), QString(), columns}};
    e.sortKey = QStringLiteral("a.goodssn1detailid desc");
    e.columns = {"goodssn1detailid", "sn1",           "billstate",      "inreferbilltype", "inreferbillid",
                 "outreferbilltype", "outreferbillid", "by_insn2",      "by_outsn2",       "by_billstate",
                 "by_goodsno",       "by_goodsname",  "by_goodsmodal",  "by_goodsunit",    "by_inbillcode",
                 "by_inbilldate",    "by_inbilltype", "by_inprovider",  "by_outbillcode",  "by_outbilldate",
                 "by_outbilltype",   "by_outcustomer", "by_outlinkman", "by_outphone",     "by_outinvoiceno"};
    return e;
}

// The serial records of goods (164) and their second numbers (165), with their state.
Entry firstNumbers()
{
    Entry e;
    e.number = 164;
    e.select = QStringLiteral("a.goodssn1detailid, a.goodsid, a.sn1, a.sn2, a.billstate, a.inreferbilltype, "
                              "a.inreferbillid, a.inreferdetailid, a.outreferbilltype, a.outreferbillid, "
                              "a.outreferdetailid");
    e.from = QStringLiteral("st_goodssn1detail a");
    e.aliases = {{"a", "st_goodssn1detail"}};
    e.orderBy = QStringLiteral("a.goodssn1detailid");
    e.columns = {"goodssn1detailid", "goodsid", "sn1", "sn2", "billstate"};
    return e;
}

Entry secondNumbers()
{
    Entry e;
    e.number = 165;
    e.select = QStringLiteral("a.goodssn2detailid, a.ingoodssn1detailid, a.sn2, a.outgoodssn1detailid, a.billstate, "
                              "b.sn1 as by_sn1, b.goodsid as by_goodsid");
    e.from = QStringLiteral("st_goodssn2detail a join st_goodssn1detail b on b.goodssn1detailid = a.ingoodssn1detailid");
    e.aliases = {{"a", "st_goodssn2detail"}, {"b", "st_goodssn1detail"}};
    e.orderBy = QStringLiteral("a.goodssn2detailid");
    e.columns = {"goodssn2detailid", "ingoodssn1detailid", "sn2", "outgoodssn1detailid", "billstate"};
    return e;
}

const Registrar reg({stockRows(137, true), stockRows(141, false), records(), firstNumbers(), secondNumbers()});

} // namespace
