// Questions the bill desks ask before they save: the service terms of the contract
// that covers a machine, and the promotion terms of a goods item.
#include "server/core/procedures.h"

#include "common/serialtext.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

// What the dispatch desks read as "no service contract".
constexpr int kNoContract = 5;
// What the sales bill reads as "the promotion sets nothing here".
constexpr double kNoTerm = -99;

} // namespace

// aa_contracttype: the service type (0 all free, 1 materials free, 2 service free)
// of the audited contract in force that covers the customer device with serial
// number @SN1 (as sent, or as numbers are kept: Ａ００１ is A001): an installation
// contract (billtype 2) for an installation order asking (@iFlag 0), a repair contract
// (billtype 1) for a repair order (@iFlag 1); among several, the one that runs longest.
// A contract is in force from the day it starts to the whole of the day it ends, as the
// registrations that quote it count it.
// Answers kNoContract in @iReferbilltype when no contract covers the machine, so that
// an uncovered machine is never taken for "all free".
VENDREL_PROCEDURE(aa_contracttype)
{
    const QString sn = p.text(QStringLiteral("@SN1")).trimmed();
    const qint64 kind = p.integer(QStringLiteral("@iFlag"));
    int type = kNoContract;
    if (!sn.isEmpty() && (kind == 0 || kind == 1)) {
        const QDateTime today(p.now().date(), QTime(0, 0));
        const RowPacket r = p.db.query(
            QStringLiteral("select d.servicetype from oa_draftcontractdetail d "
                           "join oa_draftcontract c on c.draftcontractid = d.draftcontractid "
                           "join aa_devicedetail m on m.devicedetailid = d.devicedetailid "
                           "where m.sn1 in (?, ?) and c.billstate = 1 and c.billtype = ? and c.startdate < ? "
                           "and c.enddate >= ? "
                           "order by c.enddate desc, c.draftcontractid desc"),
            {sn, keptSerial(sn), kind == 0 ? 2 : 1, today.addDays(1), today}, 1);
        if (!r.rows.isEmpty())
            type = r.rows.first().value(0).toInt();
    }
    p.out(QStringLiteral("@iReferbilltype"), type);
    return 0;
}

// aa_authorization: the promotion terms of goods @iGoodsid for a sale of department
// @iDepartment (@iType: the sale's bill type, @iFlag 0). The audited plan in use
// whose period includes now, for that department or for all, that names the goods
// (by goods) or its brand (by brand); among several, the one that began last. A plan
// by unit price answers @price and @disc -99, a plan by discount @disc and @price
// -99; no plan answers -99 for both. A plan runs to the second, through the whole of
// its last one: now is taken without its milliseconds, as the retail bill's promotion
// period (getdate()) and SQLite's stored texts take it.
VENDREL_PROCEDURE(aa_authorization)
{
    const qint64 goods = p.integer(QStringLiteral("@iGoodsid"));
    const qint64 department = p.integer(QStringLiteral("@iDepartment"));
    const QDateTime exact = p.now();
    const QDateTime now = exact.addMSecs(-exact.time().msec());
    const RowPacket r = p.db.query(
        QStringLiteral("select a.billtype, coalesce(b.price, a.price), coalesce(b.disc, a.disc), a.remark "
                       "from sp_promotionplan a "
                       "left join sp_promotionplandetail b on a.promotiontype = 0 and b.promotionplanid = a.promotionplanid "
                       "and b.goodsid = ? "
                       "where a.billstate = 1 and a.useflag = 0 and a.startdate <= ? and a.enddate >= ? "
                       "and (a.departmentid is null or a.departmentid = 0 or a.departmentid = ?) "
                       "and ((a.promotiontype = 0 and b.promotionplandetailid is not null) or "
                       "(a.promotiontype = 1 and a.brandid = (select g.brandid from aa_goods g where g.goodsid = ?))) "
                       "order by a.startdate desc, a.promotionplanid desc"),
        {goods, now, now, department, goods}, 1);
    double price = kNoTerm, disc = kNoTerm;
    if (!r.rows.isEmpty()) {
        const auto &row = r.rows.first();
        if (row.value(0).toInt() == 0)
            price = row.value(1).toDouble();
        else
            disc = row.value(2).toDouble();
    }
    p.out(QStringLiteral("@price"), price);
    p.out(QStringLiteral("@disc"), disc);
    return 0;
}
