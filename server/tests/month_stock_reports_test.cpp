// SPDX-License-Identifier: GPL-3.0-or-later
// The stock reports of a mixed month on both backends, against the stock ledger and
// against one another: a month of June built through the real methods (purchase
// receipts and a return, retail and wholesale sales with a gift, a partial sale return,
// a transfer, a scrap, a dismantle, a count with surplus and shortage, a cost price
// adjustment), bills before the month and after it, bills on the month's first and last
// instants, and bills left open, un-audited or deleted. The test keeps, for every bill
// that moved stock, whether it belongs before, in or after June, and computes the
// figures it expects from those bills' own journal lines; the reports must give them:
// the stock summary (family 2, report 0), the stock in and out summaries and lines (5 to
// 8) and the movements behind a summary row (9), the distribution of the present stock
// (1 to 4), and the same reports for an operator bound to a store, one bound to a
// department and one under 2702602; and on a day of purchases and sales of two
// departments, that their stock bills carry their department and salesman.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/schema_step.h"

#include <gtest/gtest.h>

#include <QMap>
#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

// The browse codes of the stock report windows.
const QStringList kReportWindows = {"2504602", "2504702", "2504802", "2504902", "2505002", "2505102"};

const QString kGood = QStringLiteral(" and a.typeflag=0");
const QString kJune = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");

// The movement types of the stock summary's two lists, in list order.
const QStringList kInTypes = {"其它入库",   "采购入库",   "零售退货",   "批发退货", "配送拉货入库", "配送送货入库",
                              "调拨入库",   "盘点入库",   "拆卸入库",   "组装入库", "报废入库",     "翻新入库",
                              "领良品入库", "退良品入库", "退废品入库", "调价入库"};
const QStringList kOutTypes = {"其它出库",     "采购退货", "零售出库",   "批发出库",   "配送送货出库",
                               "配送拉货出库", "调拨出库", "盘点出库",   "组装出库",   "拆卸出库",
                               "翻新出库",     "报废出库", "领良品出库", "退良品出库", "安装使用出库",
                               "维修使用出库", "核销出库", "调价出库"};

// The summary's type condition of these types, as its 查询 builds it.
QString typeCondition(const QStringList &types)
{
    QString list;
    for (const QString &t : types)
        list += (list.isEmpty() ? QStringLiteral(" billtype='") : QStringLiteral(" or billtype='")) + t + '\'';
    return QStringLiteral(" and (") + list + ')';
}

const QString kSaleColumns = QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,payamount,"
                                            "chargetypeid,chargedate,discamount");
const QString kSaleRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                               "discamount,qift,deliver,typeflag,referbilltype,referbillid");
using livestest::kPurchaseRowColumns;

// The header table and key of each kind of stock bill.
const QMap<int, std::pair<const char *, const char *>> kHeaders = {{0, {"st_inout", "inoutid"}},
                                                                   {1, {"st_allot", "allotid"}},
                                                                   {2, {"st_bal", "balid"}},
                                                                   {3, {"st_discombin", "discombinid"}},
                                                                   {4, {"st_disrecondition", "disreconditionid"}},
                                                                   {5, {"st_adjust", "adjustid"}},
                                                                   {6, {"st_wastemanage", "wastemanageid"}},
                                                                   {8, {"st_draw", "drawid"}}};

enum class When { Before, June, After };

// A bill whose journal lines count: its family, kind and id, and where it belongs.
struct Moved {
    int family, kind;
    qint64 id;
    When when;
};

// The figures of one goods: opening, in, out and closing quantity and value.
struct Figures {
    Decimal sq, sa, iq, ia, oq, oa;
    QString text(const QString &code) const
    {
        const auto f = [](Decimal q, Decimal a) { return q.rounded(2).toString() + '/' + a.rounded(4).toString(); };
        return code + QStringLiteral(": ") + f(sq, sa) + ' ' + f(iq, ia) + ' ' + f(oq, oa) + ' ' +
               f(sq + iq - oq, sa + ia - oa);
    }
};

std::string joined(const QStringList &lines) { return lines.join('\n').toStdString(); }
std::string joined(const QMap<QString, QString> &sums)
{
    QStringList out;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        out << it.key() + ' ' + it.value();
    return joined(out);
}

class MonthStockReports : public MethodTest {
protected:
    void prepare() override
    {
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                            "chargetypeid");
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        staffStore =
            acc().insert("insert into aa_store (name, typeflag, companyflag) values ('员工仓', 0, 1)", {}, "storeid");
        // 李四 sees his own business only (2700202).
        salesman = salesmanWith(QStringList{"2700202"} + kReportWindows, QStringLiteral("李四"));
        east = acc().insert("insert into aa_department (name) values ('东店')", {}, "departmentid");
        west = acc().insert("insert into aa_department (name) values ('西店')", {}, "departmentid");
        const qint64 big =
            acc().insert("insert into aa_goodstype (name, levelcode) values ('大家电', '001')", {}, "goodstypeid");
        const qint64 cool =
            acc().insert("insert into aa_goodstype (name, parentid, levelcode) values ('空调类', ?, '001001')", {big},
                         "goodstypeid");
        brand = acc().insert("insert into aa_brand (name) values ('海风')", {}, "brandid");
        aircon =
            acc().insert("insert into aa_goods (tablecode, name, goodstypeid, brandid) values ('K1', '空调', ?, ?)",
                         {cool, brand}, "goodsid");
        fridge = acc().insert("insert into aa_goods (tablecode, name, goodstypeid) values ('B2', '冰箱', ?)", {big},
                              "goodsid");
        set =
            acc().insert("insert into aa_goods (tablecode, name, dismounting) values ('T1', '套机', 1)", {}, "goodsid");
        indoor = acc().insert("insert into aa_goods (tablecode, name) values ('N1', '内机')", {}, "goodsid");
        outdoor = acc().insert("insert into aa_goods (tablecode, name) values ('W1', '外机')", {}, "goodsid");
        acc().exec("update xt_accountset set purchaseinout = 1, saleinout = 1");
        liveTheMonth();
    }

    void at(int month, int day, int h = 9, int m = 0, int s = 0)
    {
        fx->clock().set(QDateTime(QDate(2026, month, day), QTime(h, m, s)));
    }
    static QString dayOf(int month, int day) { return QDate(2026, month, day).toString(u"''yyyy-MM-dd''"); }

    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    qint64 saved(const char *what, const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << what << ": " << a.result.value(0).toStdString()
                                   << fx->errorLogLines().join('\n').toStdString();
        return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0;
    }
    void done(const char *what, const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << what << ": " << a.result.value(0).toStdString()
                                   << fx->errorLogLines().join('\n').toStdString();
    }
    qint64 firstRow(const char *table, const char *rowKey, const char *key, qint64 id)
    {
        return acc()
            .scalar(QStringLiteral("select min(%1) from %2 where %3 = ?")
                        .arg(QString::fromLatin1(rowKey), QString::fromLatin1(table), QString::fromLatin1(key)),
                    {id})
            .toLongLong();
    }
    // The stock bill a purchase or sale generated.
    qint64 generated(std::initializer_list<int> types, qint64 source)
    {
        QStringList t;
        for (int i : types)
            t << QString::number(i);
        return acc()
            .scalar(QStringLiteral("select inoutid from st_inout where referbilltype in (%1) and referbillid = ?")
                        .arg(t.join(',')),
                    {source})
            .toLongLong();
    }

    // An in/out bill (0 in, 1 out) of one row, of a department, audited or not.
    qint64 inout(int billType, int month, int day, qint64 goods, qint64 store, const char *qty, const char *price,
                 qint64 department, int audit)
    {
        return saved(
            "in/out bill",
            save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype,departmentid",
                        QStringLiteral("%1,57,%2,%3").arg(dayOf(month, day)).arg(billType).arg(department), 1, audit),
                 row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                     QStringLiteral("%1,%2,%3,%4,0,0").arg(goods).arg(store).arg(qty, price))));
    }
    // The department and salesman of the purchases and sales saved while they are set.
    struct Parties {
        qint64 department = 0, salesman = 0;
    } parties;
    QString partyColumns() const { return parties.department ? QStringLiteral(",departmentid,salesmanid") : QString(); }
    QString partyValues() const
    {
        return parties.department ? QStringLiteral(",%1,%2").arg(parties.department).arg(parties.salesman) : QString();
    }

    // An audited purchase (0 receipt, 1 return) of one row of air conditioners or fridges.
    qint64 purchase(int billType, int month, int day, qint64 goods, qint64 store, const char *qty, const char *price,
                    int referType = 0, qint64 referId = 0)
    {
        return saved(
            "purchase",
            save(header(0, 1, 1, 0, "purchaseid", "billdate,opid,billtype,providerid,totalamount" + partyColumns(),
                        QStringLiteral("%1,57,%2,%3,0").arg(dayOf(month, day)).arg(billType).arg(provider) +
                            partyValues(),
                        1, 1),
                 row("purchasedetailid", kPurchaseRowColumns,
                     QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,%5,%6")
                         .arg(store)
                         .arg(goods)
                         .arg(qty, price)
                         .arg(referType)
                         .arg(referId))));
    }
    struct SaleRow {
        qint64 goods, store;
        QString qty, price;
        int gift = 0, referType = 0;
        qint64 referId = 0;
    };
    // An audited sale (typeflag 0 retail, 1 wholesale; billtype 0 sale-out, 1 return) on credit.
    qint64 sale(int typeflag, int billType, int month, int day, const QList<SaleRow> &rows)
    {
        QStringList ins;
        for (const SaleRow &r : rows)
            ins << row("saledetailid", kSaleRowColumns,
                       QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,%5,0,0,%6,%7")
                           .arg(r.goods)
                           .arg(r.store)
                           .arg(r.qty, r.price)
                           .arg(r.gift)
                           .arg(r.referType)
                           .arg(r.referId));
        return saved("sale", save(header(1, 1, 1, 0, "saleid", kSaleColumns + partyColumns(),
                                         QStringLiteral("%1,0,%2,%3,57,%4,0,%5,%2,0")
                                                 .arg(billType)
                                                 .arg(dayOf(month, day))
                                                 .arg(typeflag)
                                                 .arg(customer)
                                                 .arg(cash) +
                                             partyValues(),
                                         int(rows.size()), 1),
                                  ins));
    }
    // A new stock bill of family 2 of these header columns and rows, audited or not.
    qint64 stockBill(int kind, const char *key, const char *rowKey, const QString &cols, const QString &vals,
                     const QString &rowCols, const QStringList &rowVals, int audit = 1)
    {
        QStringList ins;
        for (const QString &v : rowVals)
            ins << row(rowKey, rowCols, v);
        return saved(key, save(header(2, kind, 1, 0, key, cols, vals, int(rowVals.size()), audit), ins));
    }
    Answer stockState(int kind, int op, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"2", QString::number(op), QString::number(kind), QString::number(id), "57"});
    }
    void moved(int kind, qint64 id, When when) { bills << Moved{2, kind, id, when}; }

    void liveTheMonth()
    {
        // Before June: 10 空调 at 100 and 2 套机 at 300 into 甲仓 and 6 冰箱 at 50 into 乙仓 (东店),
        // 2 空调 at 100 received on May's last instant; an in/out bill of May left open.
        at(5, 20);
        moved(0, inout(0, 5, 20, aircon, storeA, "10", "100", east, 1), When::Before);
        moved(0, inout(0, 5, 20, set, storeA, "2", "300", east, 1), When::Before);
        moved(0, inout(0, 5, 20, fridge, storeB, "6", "50", west, 1), When::Before);
        inout(0, 5, 25, aircon, storeA, "5", "90", east, 0);
        at(5, 31, 23, 59, 59);
        const qint64 late = purchase(0, 5, 31, aircon, storeA, "2", "100");
        moved(0, generated({1}, late), When::Before);

        // June's first instant: 12 空调 at 130 received; two of them go back on the 3rd.
        at(6, 1, 0, 0, 0);
        const qint64 receipt = purchase(0, 6, 1, aircon, storeA, "12", "130");
        moved(0, generated({1}, receipt), When::June);
        at(6, 3);
        const qint64 back = purchase(1, 6, 3, aircon, storeA, "2", "130", 2,
                                     firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt));
        moved(0, generated({21}, back), When::June);

        // A retail sale of 5 空调 and one given away from 甲仓 and a 冰箱 from 乙仓; one 空调 comes back.
        at(6, 5);
        const qint64 retail = sale(
            0, 0, 6, 5, {{aircon, storeA, "5", "200"}, {aircon, storeA, "1", "0", 1}, {fridge, storeB, "1", "80"}});
        moved(0, generated({2}, retail), When::June);
        at(6, 8);
        const qint64 returned =
            sale(0, 1, 6, 8,
                 {{aircon, storeA, "1", "200", 0, 2, firstRow("ss_saledetail", "saledetailid", "saleid", retail)}});
        moved(0, generated({22}, returned), When::June);

        // Wholesale without 销售审核后直接出入库: one sale's stock bill is audited by the stock
        // keeper, the other one's is left open.
        acc().exec("update xt_accountset set saleinout = 0");
        at(6, 10);
        sale(1, 0, 6, 10, {{aircon, storeA, "2", "180"}});
        at(6, 11);
        const qint64 wholesale = sale(1, 0, 6, 11, {{aircon, storeA, "1", "180"}});
        done("the stock keeper's audit", save({"2", "0", "0", QString::number(generated({3}, wholesale)), "inoutid", "",
                                               "", "0", "0", "0", "57", "1", ""}));
        moved(0, generated({3}, wholesale), When::June);
        acc().exec("update xt_accountset set saleinout = 1");

        // 3 空调 move from 甲仓 to 乙仓 (西店), one is scrapped, a 套机 is taken apart.
        at(6, 12);
        moved(1,
              stockBill(1, "allotid", "allotdetailid", "billdate,opid,billtype,outstoreid,instoreid,departmentid",
                        QStringLiteral("%1,57,0,%2,%3,%4").arg(dayOf(6, 12)).arg(storeA).arg(storeB).arg(west),
                        "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                        {QStringLiteral("%1,3,0,0,0,0").arg(aircon)}),
              When::June);
        // 李四 takes 2 空调 of 甲仓 with him on the 13th and brings one back on the 14th.
        for (const auto &[day, kind, out, in, qty] :
             {std::tuple{13, 0, storeA, staffStore, "2"}, std::tuple{14, 1, staffStore, storeA, "1"}}) {
            at(6, day);
            moved(8,
                  stockBill(
                      8, "drawid", "drawdetailid", "billdate,opid,billtype,outstoreid,instoreid,salesmanid",
                      QStringLiteral("%1,57,%2,%3,%4,%5").arg(dayOf(6, day)).arg(kind).arg(out).arg(in).arg(salesman),
                      "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                      {QStringLiteral("%1,%2,0,0,0,0").arg(aircon).arg(QString::fromLatin1(qty))}),
                  When::June);
        }
        at(6, 15);
        moved(4,
              stockBill(4, "disreconditionid", "disreconditiondetailid",
                        "billdate,opid,billtype,outstoreid,instoreid,departmentid",
                        QStringLiteral("%1,57,0,%2,%3,%4").arg(dayOf(6, 15)).arg(storeA).arg(waste).arg(east),
                        "goodsid,qty,price,goodsamount", {QStringLiteral("%1,1,0,0").arg(aircon)}),
              When::June);
        at(6, 18);
        moved(3,
              stockBill(3, "discombinid", "discombindetailid", "billdate,opid,billtype,storeid,goodsid,qty",
                        QStringLiteral("%1,57,0,%2,%3,1").arg(dayOf(6, 18)).arg(storeA).arg(set),
                        "goodsid,storeid,qty,price,goodsamount",
                        {QStringLiteral("%1,%2,1,180,180").arg(indoor).arg(storeA),
                         QStringLiteral("%1,%2,1,120,120").arg(outdoor).arg(storeA)}),
              When::June);

        // The count of 乙仓 finds 4 冰箱 of 5 and 4 空调 of 3; 冰箱 then cost 60.
        at(6, 20);
        moved(2,
              stockBill(2, "balid", "baldetailid", "billdate,opid,billtype,storeid,departmentid",
                        QStringLiteral("%1,57,0,%2,%3").arg(dayOf(6, 20)).arg(storeB).arg(west),
                        "goodsid,qty,accqty,price,plqty,plamount",
                        {QStringLiteral("%1,4,0,0,0,0").arg(fridge), QStringLiteral("%1,4,0,0,0,0").arg(aircon)}),
              When::June);
        at(6, 22);
        moved(5,
              stockBill(5, "adjustid", "adjustdetailid", "billdate,opid,disc",
                        QStringLiteral("%1,57,1").arg(dayOf(6, 22)), "goodsid,accqty,oldprice,disc,newprice,plamount",
                        {QStringLiteral("%1,0,0,1,60,0").arg(fridge)}),
              When::June);

        // 空调 then cost 120 in every store of good goods; the scrapped one in the waste
        // store keeps its 115.
        at(6, 24);
        moved(5,
              stockBill(5, "adjustid", "adjustdetailid", "billdate,opid,disc",
                        QStringLiteral("%1,57,1").arg(dayOf(6, 24)), "goodsid,accqty,oldprice,disc,newprice,plamount",
                        {QStringLiteral("%1,0,0,1,120,0").arg(aircon)}),
              When::June);

        // An issue of 甲仓 audited, taken back and deleted; another one left open.
        at(6, 25);
        const qint64 undone = inout(1, 6, 25, aircon, storeA, "1", "0", east, 1);
        done("un-audit", stockState(0, 0, undone));
        done("delete", stockState(0, 1, undone));
        const qint64 open = inout(1, 6, 26, aircon, storeA, "1", "0", east, 0);
        const QString line =
            QStringLiteral("inoutdetailid=%1").arg(firstRow("st_inoutdetail", "inoutdetailid", "inoutid", open));
        done("a row of the open issue changed",
             call(AA_EditBill,
                  {texts(header(2, 0, 2, open, "inoutid", {}, {}, 0, 0, 1, 0)), texts({QString()}),
                   texts({"qty=2", line, "inoutdetailid=0", line, QString()}), texts({QString()}), QVariant()},
                  4));

        // A retail sale audited, taken back and deleted; a receipt of 2 冰箱 taken back and
        // audited again, then sent back whole.
        at(6, 27);
        const qint64 cancelled = sale(0, 0, 6, 27, {{fridge, storeB, "1", "80"}});
        done("the sale un-audited", simple(AA_NoPassDelBill, {"1", "0", "1", QString::number(cancelled), "57"}));
        done("the sale deleted", simple(AA_NoPassDelBill, {"1", "1", "1", QString::number(cancelled), "57"}));
        const qint64 again = purchase(0, 6, 27, fridge, storeB, "2", "60");
        done("the receipt un-audited", simple(AA_NoPassDelBill, {"0", "0", "1", QString::number(again), "57"}));
        done("the receipt audited again", save(header(0, 1, 0, again, "purchaseid", {}, {}, 0, 1)));
        moved(0, generated({1}, again), When::June);
        at(6, 28);
        const qint64 whole = purchase(1, 6, 28, fridge, storeB, "2", "60", 2,
                                      firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", again));
        moved(0, generated({21}, whole), When::June);

        // June's last instant: 2 冰箱 at 60 into 乙仓; July's first: 3 more; July 2nd an issue of 甲仓.
        at(6, 30, 23, 59, 59);
        const qint64 last = purchase(0, 6, 30, fridge, storeB, "2", "60");
        moved(0, generated({1}, last), When::June);
        at(7, 1, 0, 0, 0);
        const qint64 july = purchase(0, 7, 1, fridge, storeB, "3", "60");
        moved(0, generated({1}, july), When::After);
        at(7, 2);
        moved(0, inout(1, 7, 2, aircon, storeA, "1", "0", east, 1), When::After);
        // The scrapped 空调 written off.
        moved(6,
              stockBill(6, "wastemanageid", "wastemanagedetailid", "billdate,opid,providerid,storeid",
                        QStringLiteral("%1,57,%2,%3").arg(dayOf(7, 2)).arg(provider).arg(waste),
                        "goodsid,qty,price,goodsamount", {QStringLiteral("%1,1,0,0").arg(aircon)}),
              When::After);
        at(7, 3, 10);
    }

    // A purchase or sale of July 6th with the stock bill it generated (audited with it)
    // and the department and salesman it was saved with.
    struct Sourced {
        int referType;
        qint64 source, department, salesman;
    };
    // July 6th: a receipt and a retail return of 东店 by 李四; a retail and a wholesale
    // sale and a purchase return of 西店 by 赵六, whom it answers in other.
    QList<Sourced> julyOfTwoDepartments(qint64 &other)
    {
        other = salesmanWith(QStringList{"2700202"} + kReportWindows, QStringLiteral("赵六"));
        at(7, 6);
        parties = {east, salesman};
        const qint64 receipt = purchase(0, 7, 6, aircon, storeA, "4", "120");
        parties = {west, other};
        const qint64 retail = sale(0, 0, 7, 6, {{aircon, storeA, "1", "200"}});
        const qint64 wholesale = sale(1, 0, 7, 6, {{fridge, storeB, "1", "90"}});
        const qint64 back = purchase(1, 7, 6, aircon, storeA, "1", "120", 2,
                                     firstRow("pp_purchasedetail", "purchasedetailid", "purchaseid", receipt));
        parties = {east, salesman};
        const qint64 returned =
            sale(0, 1, 7, 6,
                 {{aircon, storeA, "1", "200", 0, 2, firstRow("ss_saledetail", "saledetailid", "saleid", retail)}});
        parties = {};
        return {{1, receipt, east, salesman},
                {2, retail, west, other},
                {3, wholesale, west, other},
                {21, back, west, other},
                {22, returned, east, salesman}};
    }
    // The header's department and salesman of in/out bill id, as "department/salesman" (0: none).
    std::string partiesOf(qint64 id)
    {
        const RowPacket r = acc().query(
            "select coalesce(departmentid, 0), coalesce(salesmanid, 0) from st_inout where inoutid = ?", {id});
        return r.rows.isEmpty() ? "no bill" : named(r.rows[0].value(0).toLongLong(), r.rows[0].value(1).toLongLong());
    }
    static std::string named(qint64 department, qint64 salesman)
    {
        return std::to_string(department) + '/' + std::to_string(salesman);
    }

    RowPacket report(int number, const QString &from, const QString &to, const QString &goods, const QString &moves)
    {
        return reportRows({"2", QString::number(number), from, to, goods, moves, "", "", ""});
    }
    RowPacket summary(const QString &moves, const QString &to = QStringLiteral("2026-06-30"))
    {
        return report(0, "2026-06-01", to, "", moves);
    }
    static Decimal dec(const RowPacket &rows, int r, const char *field)
    {
        return Decimal::fromVariant(rows.value(r, QString::fromLatin1(field)));
    }
    // Each summary row as "code: start qty/amount, in, out, end".
    static QStringList figures(const RowPacket &rows)
    {
        QStringList out;
        for (int r = 0; r < rows.rows.size(); ++r) {
            const auto f = [&](const char *q, const char *a) {
                return dec(rows, r, q).rounded(2).toString() + '/' + dec(rows, r, a).rounded(4).toString();
            };
            out << rows.value(r, "by_name").toString() + QStringLiteral(": ") + f("by_start_qty", "by_start_amt") +
                       ' ' + f("by_curin_qty", "by_curin_amt") + ' ' + f("by_curout_qty", "by_curout_amt") + ' ' +
                       f("by_end_qty", "by_end_amt");
        }
        return out;
    }

    // What June's summary must show, from the journal lines of the bills this test moved
    // stock with and its own note of where each belongs: the lines of the store kind (and
    // the one store, when named) of the bills kept (all, when none is named), in or out by
    // the sign of the quantity, a revaluation's by the sign of its change of value.
    QStringList expected(int typeflag, qint64 onlyStore = 0, const std::function<bool(const Moved &)> &kept = {})
    {
        QMap<QString, Figures> byCode;
        for (const auto &r : acc()
                                 .query("select j.family, j.kind, j.billid, j.qty, j.amount, g.tablecode, j.storeid "
                                        "from st_stockjournal j join aa_goods g on g.goodsid = j.goodsid where "
                                        "j.storeid <> 0 and j.typeflag = ?",
                                        {typeflag})
                                 .rows) {
            const Moved *m = billOf(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toLongLong());
            if (!m) {
                ADD_FAILURE() << "a journal line of a bill the month did not move stock with: " << r.value(0).toInt()
                              << '/' << r.value(1).toInt() << '/' << r.value(2).toLongLong();
                continue;
            }
            if (onlyStore && r.value(6).toLongLong() != onlyStore)
                continue;
            const Decimal qty = Decimal::fromVariant(r.value(3)), amount = Decimal::fromVariant(r.value(4));
            const bool in = qty.isZero() ? amount.isPositive() : qty.isPositive();
            if (m->when == When::After || (kept && !kept(*m)))
                continue;
            Figures &f = byCode[r.value(5).toString()];
            if (m->when == When::Before) {
                f.sq += qty;
                f.sa += amount;
            } else if (in) {
                f.iq += qty;
                f.ia += amount;
            } else {
                f.oq -= qty;
                f.oa -= amount;
            }
        }
        QStringList out;
        for (auto it = byCode.cbegin(); it != byCode.cend(); ++it)
            out << it->text(it.key());
        return out;
    }
    const Moved *billOf(int family, int kind, qint64 id) const
    {
        for (const Moved &m : bills)
            if (m.family == family && m.kind == kind && m.id == id)
                return &m;
        return nullptr;
    }
    // A report's rows per goods code: quantity/amount of its columns.
    static QMap<QString, QString> perGoods(const RowPacket &rows, const char *code, const char *qty, const char *amount)
    {
        QMap<QString, std::pair<Decimal, Decimal>> sums;
        for (int r = 0; r < rows.rows.size(); ++r) {
            auto &s = sums[rows.value(r, QString::fromLatin1(code)).toString()];
            s.first += dec(rows, r, qty);
            s.second += dec(rows, r, amount);
        }
        QMap<QString, QString> out;
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            out[it.key()] = it->first.rounded(2).toString() + '/' + it->second.rounded(4).toString();
        return out;
    }

    qint64 provider = 0, customer = 0, cash = 0, storeA = 0, storeB = 0, waste = 0, staffStore = 0, salesman = 0;
    qint64 east = 0, west = 0, brand = 0;
    qint64 aircon = 0, fridge = 0, set = 0, indoor = 0, outdoor = 0;
    QList<Moved> bills;
};

// The month as the stock keeper knows it: the opening stock of June is what came before
// it, the receipts and issues are those of its bills, from its first instant to its last,
// and neither the open nor the deleted bills count.
TEST_P(MonthStockReports, TheMonthsSummaryIsTheLedgersMovementsOfTheMonth)
{
    ASSERT_EQ(stock::check(acc()).join('\n').toStdString(), "");
    ASSERT_EQ(livestest::storeProblems(acc()).join('\n').toStdString(), "");
    // What the test itself moved, by hand: 空调 12 at 100 before June, in 12 at 130 received,
    // 1 back from the customer, 3 transferred in and 1 found at 115, and 80 of value as it
    // rose to 120, and 3 moved in by 李四's requisitions; out 2 sent back, 6 sold, 1 sold
    // wholesale, 3 transferred, 3 requisitioned and 1 scrapped at 115. 冰箱 6 at 50, in 2 at 60 received and sent back
    // whole, 2 at 60 on the last instant and 40 of value, out 1 sold and 1 short at 50.
    const QStringList june = expected(0);
    ASSERT_EQ(june.size(), 5);
    EXPECT_EQ(june[1], QStringLiteral("K1: 12/1200 20/2560 16/1840 16/1920"));
    EXPECT_EQ(june[0], QStringLiteral("B2: 6/300 4/280 4/220 6/360"));

    EXPECT_EQ(joined(figures(summary(kGood))), joined(june));
    // With every type of both lists ticked every movement counts, as with none.
    EXPECT_EQ(joined(figures(summary(kGood + typeCondition(kInTypes + kOutTypes)))), joined(june));
    // The waste store's month: the scrapped 空调, at the 115 it left 甲仓 at.
    EXPECT_EQ(joined(figures(summary(" and a.typeflag=1"))), joined(expected(1)));
    EXPECT_EQ(figures(summary(" and a.typeflag=1")), QStringList{"K1: 0/0 1/115 0/0 1/115"});
    // One store and one type at a time.
    const QString inB = " and (a.storeid=" + QString::number(storeB) + " or a.storeid is null)";
    EXPECT_EQ(joined(figures(summary(inB + kGood))), joined(expected(0, storeB)));
    EXPECT_EQ(joined(figures(summary(kGood + typeCondition({"盘点入库", "盘点出库"})))),
              joined(expected(0, 0, [](const Moved &m) { return m.kind == 2; })));
}

// The month's first and last days and the next month's first are periods of their own:
// a receipt on the first instant of a day is of that day, one on its last instant too,
// whether the summary reads the journal's totals (no type ticked) or the movements (every
// type ticked).
TEST_P(MonthStockReports, TheEdgesOfTheMonthAreDaysOfTheirOwn)
{
    const struct {
        QString day;
        QStringList rows;
    } cases[] = {
        {"2026-06-01", {"B2: 6/300 0/0 0/0 6/300", "K1: 12/1200 12/1560 0/0 24/2760", "T1: 2/600 0/0 0/0 2/600"}},
        {"2026-06-30",
         {"B2: 4/240 2/120 0/0 6/360", "K1: 16/1920 0/0 0/0 16/1920", "N1: 1/180 0/0 0/0 1/180",
          "T1: 1/300 0/0 0/0 1/300", "W1: 1/120 0/0 0/0 1/120"}},
        {"2026-07-01",
         {"B2: 6/360 3/180 0/0 9/540", "K1: 16/1920 0/0 0/0 16/1920", "N1: 1/180 0/0 0/0 1/180",
          "T1: 1/300 0/0 0/0 1/300", "W1: 1/120 0/0 0/0 1/120"}},
    };
    for (const auto &c : cases)
        for (const QString &moves : {kGood, kGood + typeCondition(kInTypes + kOutTypes)}) {
            SCOPED_TRACE((c.day + moves).toStdString());
            EXPECT_EQ(joined(figures(report(0, c.day, c.day, "", moves))), joined(c.rows));
        }
}

// A summary up to a day after the last bill closes on the store rows the ledger keeps now.
TEST_P(MonthStockReports, TheClosingStockIsTheStoreRowsOfTheLedger)
{
    const RowPacket rows = summary(kGood, "2026-07-31");
    QMap<QString, QString> closing;
    for (int r = 0; r < rows.rows.size(); ++r)
        closing[rows.value(r, "by_name").toString()] =
            dec(rows, r, "by_end_qty").rounded(2).toString() + '/' + dec(rows, r, "by_end_amt").rounded(2).toString();
    QMap<QString, QString> ledger;
    for (const auto &r : acc()
                             .query("select g.tablecode, sum(b.stock), sum(b.stock * b.costprice) from aa_partstore b "
                                    "join aa_store s on s.storeid = b.storeid join aa_goods g on g.goodsid = "
                                    "b.goodsid where s.typeflag = 0 group by g.tablecode")
                             .rows)
        ledger[r.value(0).toString()] = Decimal::fromVariant(r.value(1)).rounded(2).toString() + '/' +
                                        Decimal::fromVariant(r.value(2)).rounded(2).toString();
    EXPECT_EQ(joined(closing), joined(ledger));
    EXPECT_EQ(closing.value("K1").section('/', 0, 0), QStringLiteral("15"));
    EXPECT_EQ(closing.value("B2").section('/', 0, 0), QStringLiteral("9"));
    // The waste store's: the scrapped 空调 written off in July.
    EXPECT_EQ(figures(summary(" and a.typeflag=1", "2026-07-31")), QStringList{"K1: 0/0 1/115 1/115 0/0"});

    // The 出入库明细 of the goods stock lists: every movement of a store row adds up to its stock.
    const RowPacket storeRows = acc().query("select b.goodsid, b.storeid, s.typeflag, b.stock from aa_partstore b "
                                            "join aa_store s on s.storeid = b.storeid order by b.goodsid, b.storeid");
    ASSERT_EQ(storeRows.rows.size(), 8);
    for (const auto &r : storeRows.rows) {
        SCOPED_TRACE(
            QStringLiteral("goods %1 in store %2").arg(r.value(0).toString(), r.value(1).toString()).toStdString());
        const RowPacket moves = report(9, "", "",
                                       QStringLiteral(" and a.typeflag=%1 and a.goodsid=%2 and a.storeid=%3")
                                           .arg(r.value(2).toString(), r.value(0).toString(), r.value(1).toString()),
                                       "");
        Decimal qty;
        for (int m = 0; m < moves.rows.size(); ++m)
            qty += moves.value(m, "by_inoutflag").toString() == QStringLiteral("入库") ? dec(moves, m, "by_inout_qty")
                                                                                       : -dec(moves, m, "by_inout_qty");
        EXPECT_EQ(qty.rounded(2).toString(), Decimal::fromVariant(r.value(3)).rounded(2).toString());
    }
}

// 入库汇总表 and 出库汇总表 give the summary's receipts and issues of the month but for the
// value changes of the cost price adjustments, which their type lists do not offer; their
// lines add up to them, one line per journal line of the month; and the movements behind
// each summary row (its 明细) add up to its closing figures.
TEST_P(MonthStockReports, TheInAndOutReportsAgreeWithTheSummaryAndTheirLines)
{
    const QString filter = kGood + kJune;
    QStringList plain = kInTypes + kOutTypes;
    plain.removeAll(QStringLiteral("调价入库"));
    plain.removeAll(QStringLiteral("调价出库"));
    const RowPacket sum = summary(kGood + typeCondition(plain));
    QMap<QString, QString> inSum, outSum;
    for (int r = 0; r < sum.rows.size(); ++r) {
        const QString code = sum.value(r, "by_name").toString();
        const auto f = [&](const char *q, const char *a) {
            return dec(sum, r, q).rounded(2).toString() + '/' + dec(sum, r, a).rounded(4).toString();
        };
        if (!dec(sum, r, "by_curin_qty").isZero())
            inSum[code] = f("by_curin_qty", "by_curin_amt");
        if (!dec(sum, r, "by_curout_qty").isZero())
            outSum[code] = f("by_curout_qty", "by_curout_amt");
    }
    ASSERT_EQ(inSum.value("K1").section('/', 0, 0), QStringLiteral("20"));
    ASSERT_EQ(outSum.value("K1").section('/', 0, 0), QStringLiteral("16"));

    const auto journalLines = [&](bool in) {
        int n = 0;
        for (const auto &r : acc()
                                 .query("select family, kind, billid, qty from st_stockjournal where typeflag = 0 "
                                        "and qty <> 0")
                                 .rows) {
            const Moved *m = billOf(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toLongLong());
            if (m && m->when == When::June && Decimal::fromVariant(r.value(3)).isPositive() == in)
                ++n;
        }
        return n;
    };
    struct Side {
        int summary, lines;
        QMap<QString, QString> sums;
        bool in;
    } sides[] = {{5, 6, inSum, true}, {7, 8, outSum, false}};
    for (const Side &s : sides) {
        SCOPED_TRACE(s.summary);
        EXPECT_EQ(joined(perGoods(report(s.summary, "", "", "", filter), "by_name", "by_inout_qty", "by_inout_amt")),
                  joined(s.sums));
        const RowPacket lines = report(s.lines, "", "", filter, "");
        EXPECT_EQ(joined(perGoods(lines, "by_goodsno", "by_inout_qty", "by_inout_amt")), joined(s.sums));
        EXPECT_EQ(lines.rows.size(), journalLines(s.in));
        // By the day of the audit the month is the same: every bill of June was audited in
        // June, the last one on its last instant, and July's first on July's first.
        const RowPacket audited = report(s.lines, "", "",
                                         kGood + " and convert(varchar,a.empdate,23)>='2026-06-01' and "
                                                 "convert(varchar,a.empdate,23)<='2026-06-30'",
                                         "");
        EXPECT_EQ(joined(perGoods(audited, "by_goodsno", "by_inout_qty", "by_inout_amt")), joined(s.sums));
        // The lines of purchases and sales name their provider or customer.
        for (int r = 0; r < lines.rows.size(); ++r) {
            const QString type = lines.value(r, "by_billtype").toString();
            const QString company = lines.value(r, "by_company").toString();
            if (type.startsWith(u"采购"))
                EXPECT_EQ(company, QStringLiteral("海风电器")) << type.toStdString();
            else if (type.startsWith(u"零售") || type.startsWith(u"批发"))
                EXPECT_EQ(company, QStringLiteral("王五")) << type.toStdString();
            else
                EXPECT_TRUE(company.isEmpty()) << type.toStdString() << ' ' << company.toStdString();
        }
    }

    // The 明细 of each row: every movement of its goods up to the period's end.
    const RowPacket rows = summary(kGood);
    for (int r = 0; r < rows.rows.size(); ++r) {
        SCOPED_TRACE(rows.value(r, "by_name").toString().toStdString());
        const RowPacket moves =
            report(9, "", "",
                   " and a.billdate<='2026-06-30'" + kGood + " and a.goodsid=" + rows.value(r, "by_id").toString(), "");
        Decimal qty, amount;
        for (int m = 0; m < moves.rows.size(); ++m) {
            const bool in = moves.value(m, "by_inoutflag").toString() == QStringLiteral("入库");
            qty += in ? dec(moves, m, "by_inout_qty") : -dec(moves, m, "by_inout_qty");
            amount += in ? dec(moves, m, "by_inout_amt") : -dec(moves, m, "by_inout_amt");
        }
        EXPECT_EQ(qty.rounded(2), dec(rows, r, "by_end_qty").rounded(2));
        EXPECT_EQ(amount.rounded(4), dec(rows, r, "by_end_amt").rounded(4));
    }
}

// The distribution spreads the stock the store rows hold now, whatever group it is
// spread over, and its store columns are the summary of each store.
TEST_P(MonthStockReports, TheDistributionIsTheStockOfTheStoreRows)
{
    const auto total = [&](const RowPacket &rows, const char *field) {
        Decimal s;
        for (int r = 0; r < rows.rows.size(); ++r)
            s += dec(rows, r, field);
        return s.rounded(2).toString();
    };
    // The stock of the store rows, and the value the ledger's journal booked for them.
    const auto ledger = [&](int typeflag, bool value) {
        return Decimal::fromVariant(acc().scalar(QStringLiteral("select sum(%1) from aa_partstore b join aa_store s on "
                                                                "s.storeid = b.storeid left join st_stocktotal t on "
                                                                "t.goodsid = b.goodsid and t.storeid = b.storeid "
                                                                "where s.typeflag = ? and b.stock <> 0")
                                                     .arg(value ? "t.amount" : "b.stock"),
                                                 {typeflag}))
            .rounded(2)
            .toString();
    };
    for (int number : {1, 3, 4}) {
        SCOPED_TRACE(number);
        const RowPacket spread = report(number, "", "", "", "");
        EXPECT_EQ(total(spread, "by_goodstock"), ledger(0, false));
        EXPECT_EQ(total(spread, "by_amt"), ledger(0, true));
        EXPECT_EQ(total(spread, "by_wastestock"), ledger(1, false));
    }
    // Spread by hand: 空调 15 good at 120, the scrapped one written off; 冰箱 9 at 60; 套机, 内机 and 外机 one
    // each at 300, 180 and 120.
    const struct {
        int number;
        QStringList rows;
    } spreads[] = {{1, {"海风 15/1800/0", " 12/1140/0"}},
                   {3, {"大家电 24/2340/0", " 3/600/0"}},
                   {4, {"大家电 9/540/0", "空调类 15/1800/0", " 3/600/0"}}};
    for (const auto &c : spreads) {
        SCOPED_TRACE(c.number);
        const RowPacket rows = report(c.number, "", "", "", "");
        QStringList got;
        for (int r = 0; r < rows.rows.size(); ++r)
            got << rows.value(r, "by_name").toString() + ' ' + dec(rows, r, "by_goodstock").rounded(2).toString() +
                       '/' + dec(rows, r, "by_amt").rounded(2).toString() + '/' +
                       dec(rows, r, "by_wastestock").rounded(2).toString();
        EXPECT_EQ(joined(got), joined(c.rows));
    }
    const RowPacket byStore = report(2, "", "", "", "");
    for (const auto &[store, name] :
         {std::pair{storeA, "甲仓"}, std::pair{storeB, "乙仓"}, std::pair{staffStore, "员工仓"}}) {
        SCOPED_TRACE(name);
        const RowPacket closing = summary(" and (a.storeid=" + QString::number(store) +
                                              " or a.storeid is null) and a.typeflag=" + (store == waste ? "1" : "0"),
                                          "2026-07-31");
        QMap<QString, QString> fromSummary, fromColumn;
        for (int r = 0; r < closing.rows.size(); ++r)
            if (!dec(closing, r, "by_end_qty").isZero())
                fromSummary[closing.value(r, "by_name").toString()] =
                    dec(closing, r, "by_end_qty").rounded(2).toString();
        for (int r = 0; r < byStore.rows.size(); ++r)
            if (const Decimal q = Decimal::fromVariant(byStore.value(r, QString::fromUtf8(name))); !q.isZero())
                fromColumn[byStore.value(r, "by_name").toString()] = q.rounded(2).toString();
        EXPECT_EQ(joined(fromColumn), joined(fromSummary));
        EXPECT_FALSE(fromColumn.isEmpty());
    }
}

// An operator bound to 乙仓 gets what the administrator gets for 乙仓; one of 西店 the
// movements of 西店's bills; one under 2702602 the quantities without the amounts.
TEST_P(MonthStockReports, ARestrictedOperatorSeesHisScopeOnly)
{
    const qint64 administrator = fx->session().operatorId;
    const QString inB = " and (a.storeid=" + QString::number(storeB) + " or a.storeid is null)";
    const QStringList adminB = figures(summary(inB + kGood));
    const RowPacket adminIn = report(5, "", "", "", kGood + kJune + " and a.storeid=" + QString::number(storeB));
    const RowPacket adminLines = report(8, "", "", kGood + kJune + " and a.departmentid=" + QString::number(west), "");
    ASSERT_FALSE(adminB.isEmpty());
    ASSERT_FALSE(adminLines.rows.isEmpty());

    const qint64 keeper = operatorWith(kReportWindows);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {keeper, storeB});
    actAs(keeper);
    EXPECT_EQ(joined(figures(summary(kGood))), joined(adminB));
    EXPECT_EQ(joined(figures(summary(kGood + typeCondition(kInTypes + kOutTypes)))), joined(adminB));
    EXPECT_EQ(joined(perGoods(report(5, "", "", "", kGood + kJune), "by_name", "by_inout_qty", "by_inout_amt")),
              joined(perGoods(adminIn, "by_name", "by_inout_qty", "by_inout_amt")));
    const RowPacket columns = report(2, "", "", "", "");
    QStringList names;
    for (const auto &f : columns.fields)
        names << f.name;
    EXPECT_TRUE(names.contains(QStringLiteral("乙仓")));
    EXPECT_FALSE(names.contains(QStringLiteral("甲仓")));

    const qint64 clerk = operatorWith(kReportWindows);
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, west});
    actAs(clerk);
    const RowPacket westLines = report(8, "", "", kGood + kJune, "");
    EXPECT_EQ(joined(perGoods(westLines, "by_goodsno", "by_inout_qty", "by_inout_amt")),
              joined(perGoods(adminLines, "by_goodsno", "by_inout_qty", "by_inout_amt")));
    const RowPacket westSum = summary(kGood);
    EXPECT_EQ(joined(figures(westSum)), joined(expected(0, 0, [&](const Moved &m) {
                  const auto [table, key] = kHeaders.value(m.kind);
                  return count(QStringLiteral("select count(*) from %1 where %2 = ? and departmentid = ?")
                                   .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                               {m.id, west}) > 0;
              })));

    // 李四's own business: the requisitions he is the salesman of.
    actAs(salesman);
    EXPECT_EQ(joined(figures(summary(kGood))), joined(expected(0, 0, [](const Moved &m) { return m.kind == 8; })));
    const RowPacket his = report(6, "", "", kGood + kJune, "");
    ASSERT_EQ(his.rows.size(), 2);
    for (int r = 0; r < his.rows.size(); ++r)
        EXPECT_EQ(his.value(r, "by_salesman").toString(), QStringLiteral("李四"));

    const qint64 blind = operatorWith(QStringList{"2702602"} + kReportWindows);
    actAs(blind);
    const RowPacket masked = summary(kGood);
    ASSERT_EQ(masked.rows.size(), 5);
    QStringList quantities, adminQuantities;
    actAs(administrator, true);
    const RowPacket full = summary(kGood);
    for (int r = 0; r < masked.rows.size(); ++r) {
        EXPECT_TRUE(masked.value(r, "by_end_amt").isNull());
        EXPECT_TRUE(masked.value(r, "by_curin_amt").isNull());
        quantities << dec(masked, r, "by_end_qty").toString();
        adminQuantities << dec(full, r, "by_end_qty").toString();
    }
    EXPECT_EQ(quantities, adminQuantities);
}

// The stock bill a purchase or a sale generates names the department and salesman of its
// source, so that the in and out lines show them and an operator of a department, or a
// salesman on his own business, sees the movements of his bills there and their stock
// bills in 出入库查询, and no others.
TEST_P(MonthStockReports, GeneratedBillsCarryTheirSourcesDepartmentAndSalesman)
{
    qint64 other = 0;
    const QList<Sourced> sources = julyOfTwoDepartments(other);
    for (const Sourced &s : sources) {
        SCOPED_TRACE(s.referType);
        const qint64 bill = generated({s.referType}, s.source);
        ASSERT_GT(bill, 0);
        EXPECT_EQ(acc().scalar("select billstate from st_inout where inoutid = ?", {bill}).toInt(), 1);
        EXPECT_EQ(partiesOf(bill), named(s.department, s.salesman));
    }
    // The month's purchases and sales named neither: their stock bills name none either.
    for (const auto &r : acc()
                             .query("select i.inoutid, i.referbilltype from st_inout i where i.referbilltype in (1, "
                                    "21) and i.referbillid in (select purchaseid from pp_purchase where departmentid "
                                    "is null) or i.referbilltype in (2, 3, 22, 23) and i.referbillid in (select "
                                    "saleid from ss_sale where departmentid is null)")
                             .rows)
        EXPECT_EQ(partiesOf(r.value(0).toLongLong()), "0/0") << r.value(1).toInt();

    const QString day = kGood + " and a.billdate>='2026-07-06' and a.billdate<='2026-07-06'";
    // The in (6) and out (8) lines of July 6th as "type department salesman goods qty", sorted.
    const auto lines = [&](int number) {
        const RowPacket r = report(number, "", "", day, "");
        QStringList out;
        for (int i = 0; i < r.rows.size(); ++i)
            out << QStringList{r.value(i, "by_billtype").toString(), r.value(i, "by_department").toString(),
                               r.value(i, "by_salesman").toString(), r.value(i, "by_goodsno").toString(),
                               dec(r, i, "by_inout_qty").rounded(2).toString()}
                       .join(' ');
        out.sort();
        return joined(out);
    };
    const std::string eastIn = joined(QStringList{"采购入库 东店 李四 K1 4", "零售退货 东店 李四 K1 1"});
    const std::string westOut =
        joined(QStringList{"批发出库 西店 赵六 B2 1", "采购退货 西店 赵六 K1 1", "零售出库 西店 赵六 K1 1"});
    EXPECT_EQ(lines(6), eastIn);
    EXPECT_EQ(lines(8), westOut);
    const qint64 eastClerk = operatorWith(kReportWindows);
    const qint64 westClerk = operatorWith(kReportWindows);
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {eastClerk, east});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {westClerk, west});
    // 出入库查询 (70): the generated bills the operator sees, by id.
    const auto generatedBills = [&] {
        fx->session().queryClt = RowPacket();
        EXPECT_EQ(call(AA_Query, {texts({"0", "0", "70", "1", " a.referbilltype>0"}), QVariant()}, 1).status, S_OK_);
        const RowPacket &r = fx->session().queryClt;
        QList<qint64> ids;
        for (int i = 0; i < r.rows.size(); ++i)
            ids << r.value(i, "inoutid").toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const struct {
        const char *who;
        qint64 staff;
        std::string in, out;
        bool east;
    } scopes[] = {{"东店's clerk", eastClerk, eastIn, "", true},
                  {"西店's clerk", westClerk, "", westOut, false},
                  {"李四 on his own business", salesman, eastIn, "", true},
                  {"赵六 on his own business", other, "", westOut, false}};
    for (const auto &c : scopes) {
        SCOPED_TRACE(c.who);
        actAs(c.staff);
        EXPECT_EQ(lines(6), c.in);
        EXPECT_EQ(lines(8), c.out);
        QList<qint64> his;
        for (const Sourced &s : sources)
            if ((s.department == east) == c.east)
                his << generated({s.referType}, s.source);
        std::sort(his.begin(), his.end());
        EXPECT_EQ(generatedBills(), his);
    }
}

// An account set upgraded past the step that gives the stock bills generated before their
// source's department and salesman: each column that is empty takes its source's, any
// other value stays, and the bills of no source keep theirs.
TEST_P(MonthStockReports, TheUpgradeGivesOldGeneratedBillsTheirSourcesDepartmentAndSalesman)
{
    qint64 other = 0;
    const QList<Sourced> sources = julyOfTwoDepartments(other);
    const QString all = QStringLiteral("select inoutid, coalesce(departmentid, 0), coalesce(salesmanid, 0) from "
                                       "st_inout order by inoutid");
    const auto bills = [&] {
        QMap<QString, QString> out;
        for (const auto &r : acc().query(all).rows)
            out[r.value(0).toString()] = r.value(1).toString() + '/' + r.value(2).toString();
        return out;
    };
    QMap<QString, QString> expected = bills();
    ASSERT_GT(count("select count(*) from st_inout where referbilltype = 0 and departmentid is not null"), 0);
    // As the server generated them before: no department, no salesman; one of them
    // since given a department by hand, which stays.
    acc().exec("update st_inout set departmentid = null, salesmanid = null where referbilltype > 0");
    const qint64 kept = generated({2}, sources[1].source);
    acc().exec("update st_inout set departmentid = ? where inoutid = ?", {east, kept});
    expected[QString::number(kept)] = QStringLiteral("%1/%2").arg(east).arg(other);

    applyAccountSetStep(acc(), "1481-stock-generated-bill-parties");
    EXPECT_EQ(joined(bills()), joined(expected));
    for (const Sourced &s : sources)
        if (generated({s.referType}, s.source) != kept)
            EXPECT_EQ(partiesOf(generated({s.referType}, s.source)), named(s.department, s.salesman)) << s.referType;
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthStockReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
