// SPDX-License-Identifier: GPL-3.0-or-later
// Serial numbers of goods: the stock-bill rows that brought goods needing serial
// numbers (checksn 1) into the company or took them out, by the codes the serial
// records keep: in/out bills 10 by hand, 1 purchases, 2 retail, 3 wholesale, 11 delivery
// and engineering; 5 stocktaking; 6 dismantle, 7 assemble; 9 waste handed in
// (requisitions 退废品, inbound); 12 installation and 13 repair work orders (outbound;
// the row's bill is its work order line, aa_workdetail). Moves inside the company
// (transfers, scrap/refurbish, requisitions between stores) change no serial record.
#pragma once

#include <QString>

namespace vendrel::server::serials {

// A select over the stock journal: one row per audited movement row of the direction
// (inbound: quantity in), with by_referbilltype, by_referbillid, by_referdetailid,
// by_goodsid, by_storeid, by_qty (positive), by_billname, by_billcode, by_billdate, by_company,
// by_linkman, by_phone, by_invoiceno. Every goods, not only serialised ones. inJournalOrder:
// the lines' kinds are tested on each line rather than sought through the journal's
// indexes of the kinds, so that a list of the movements in the journal's order reads the
// journal from its key (by its indexes of the kinds, SQLite would read and sort every
// movement of the kinds for one page).
QString movementRows(bool inbound, bool inJournalOrder = false);

// The partner of a generated in/out bill (alias inout): the customer of the sale or the
// provider of the purchase it was made for, joined as <prefix>sa (ss_sale), <prefix>pu
// (pp_purchase) and <prefix>co (aa_company); nothing for a bill made by hand or by
// another source. With a work-order alias (aa_workdetail) the customers of the orders
// join too: of the delivery (<prefix>xe, ex_express) or engineering order (<prefix>pe,
// ep_engineering) an in/out bill was made for, and of the installation (<prefix>wi,
// is_install) or repair order (<prefix>wr, rp_repair) of the work order.
QString partnerJoins(const QString &inout, const QString &prefix, const QString &work = QString());
// The partner's name, contact, phone and invoice number (empty when none), over the
// aliases of partnerJoins (withOrders: joined with a work-order alias): the document's
// own contact and phone before the company's.
struct PartnerColumns {
    QString name, linkman, phone, invoiceno;
};
PartnerColumns partnerColumns(const QString &prefix, bool withOrders = false);

// Registers the serial bill's procedures, steps and rights (done at start; a test that
// lends kind 9 to its own procedures registers them again after).
void registerSerialKind();

} // namespace vendrel::server::serials
