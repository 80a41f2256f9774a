// SPDX-License-Identifier: GPL-3.0-or-later
// What a bill's step does, its way back undoes: for each family of bills outside the
// trade ledgers' lives, a new bill is saved, audited, un-audited and deleted through the
// real methods, on both backends, and every table of the account set is read whole
// before and after. An un-audit must leave every row as the save left it, and the delete
// of the open bill everything as it stood before the save: rows, generated bills, open
// items, journal lines, counters on the rows it quoted.
//
// Only what rightly moves on the way is left out of the comparison (kMoving below),
// each with its reason.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QMap>
#include <QSet>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

// Columns that rightly differ after a step and its way back (an empty set: the whole
// table).
const QHash<QString, QSet<QString>> kMoving = {
    // The operation log files every step, the way back too.
    {QStringLiteral("xt_updatelog"), {}},
    // The service desks' operation log (delivery and engineering orders' steps), likewise.
    {QStringLiteral("xt_oplog"), {}},
    // The code series only grow: a code once drawn is never given again.
    {QStringLiteral("xt_billno"), {}},
    // The audit takes the book figures and costs into the rows (the stock and cost at that
    // moment, the variance and value they give, a conversion's costs as the journal
    // booked them); the un-audit leaves them as the last audit's record and the next
    // audit takes them afresh.
    {QStringLiteral("st_baldetail"), {"accqty", "price", "plqty", "plamount"}},
    {QStringLiteral("st_adjustdetail"), {"accqty", "oldprice", "plamount"}},
    {QStringLiteral("st_discombin"), {"price", "goodsamount"}},
    {QStringLiteral("st_discombindetail"), {"price", "goodsamount"}},
    {QStringLiteral("st_disreconditiondetail"), {"price", "goodsamount"}},
    {QStringLiteral("st_drawdetail"), {"price", "goodsamount"}},
    {QStringLiteral("st_allotdetail"), {"price", "goodsamount"}},
    {QStringLiteral("st_inoutdetail"), {"price", "goodsamount"}}, // an outgoing row's
    // A settlement's undo clears its flag and withdraws its item; the amount settled stays
    // on the order, as the desk's own copy of the row keeps it, for the next settlement.
    {QStringLiteral("ex_express"), {"shopamount", "deliveryamount"}},
    // So does an engineering order's information fee, a figure of the order that its
    // margin reads whether settled or not.
    {QStringLiteral("ep_engineering"), {"providerinfoamount", "providerinfochargedate"}},
    // A settlement batch, once opened, stays as the number its sheet was printed under;
    // taking back a settlement removes the order's record in it.
    {QStringLiteral("aa_batchcharge"), {}},
};

// Columns that rightly differ in every table that has them: a bill header's version
// counts the writes of the bill, so the way back is one write more, never the version
// the bill had (common/billversion.h).
const QSet<QString> kMovingEverywhere = {QStringLiteral("billversion")};

// Of the tables whose first column names no row alone, how many leading columns do.
const QHash<QString, int> kKeyColumns = {{QStringLiteral("st_stocktotal"), 2}};

// A row that rightly stays once added: the stock ledger's row of a goods in a store, at
// nothing, kept as the goods' place there once a move put it there; a commission role
// the system names (sysflag 1), made the first time a commission line needs it.
bool staysOnceMade(const QString &table, const QStringList &cols, const QStringList &cells)
{
    if (table == QLatin1String("aa_roletype"))
        return cells.value(cols.indexOf(QStringLiteral("sysflag"))) == QLatin1String("1");
    static const QSet<QString> places{QStringLiteral("aa_partstore"), QStringLiteral("st_stocktotal")};
    static const QSet<QString> keys{QStringLiteral("partstoreid"), QStringLiteral("goodsid"),
                                    QStringLiteral("storeid")};
    if (!places.contains(table))
        return false;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        bool number = false;
        if (!keys.contains(cols.value(i)) && cells[i] != QLatin1String("<null>") &&
            !(cells[i].toDouble(&number) == 0 && number))
            return false;
    }
    return true;
}

// Every table of the account set, every row as text: of each table, its rows by their
// first column (a second row of the same first value gets "#2" ...), each row its
// columns' texts.
struct Snapshot {
    QMap<QString, QStringList> columns;
    QMap<QString, QMap<QString, QStringList>> rows;
};

Snapshot snapshot(db::Connection &db)
{
    const bool pg = db.dialect().isPostgres();
    const RowPacket names = db.query(
        pg ? QStringLiteral("select table_name from information_schema.tables where table_schema = current_schema() "
                            "and table_type = 'BASE TABLE' order by 1")
           : QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' "
                            "order by 1"));
    Snapshot s;
    for (const auto &n : names.rows) {
        const QString table = n.value(0).toString().toLower();
        const auto moving = kMoving.constFind(table);
        if (moving != kMoving.constEnd() && moving->isEmpty())
            continue;
        const RowPacket r = db.query(QStringLiteral("select * from %1").arg(table));
        QStringList cols;
        for (const auto &f : r.fields)
            cols << f.name.toLower();
        QList<QStringList> all;
        for (const auto &v : r.rows) {
            QStringList cells;
            for (qsizetype i = 0; i < v.size(); ++i)
                cells << ((moving != kMoving.constEnd() && moving->contains(cols[i])) ||
                                  kMovingEverywhere.contains(cols[i])
                              ? QString()
                          : v[i].isNull() ? QStringLiteral("<null>")
                                          : v[i].toString());
            all << cells;
        }
        std::sort(all.begin(), all.end(), [](const QStringList &a, const QStringList &b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
        });
        QMap<QString, QStringList> keyed;
        const int keyColumns = kKeyColumns.value(table, 1);
        for (const QStringList &cells : all) {
            const QString first = QStringList(cells.mid(0, keyColumns)).join('/');
            QString key = first;
            for (int i = 2; keyed.contains(key); ++i)
                key = first + QStringLiteral("#%1").arg(i);
            keyed.insert(key, cells);
        }
        s.columns.insert(table, cols);
        s.rows.insert(table, keyed);
    }
    return s;
}

// What differs from was to is: a row gone or added (its cells), or a column of a row
// (table, key, column, both values).
QStringList differences(const Snapshot &was, const Snapshot &is)
{
    QStringList out;
    for (auto t = is.rows.cbegin(); t != is.rows.cend(); ++t) {
        const QMap<QString, QStringList> before = was.rows.value(t.key());
        const QStringList cols = is.columns.value(t.key());
        for (auto r = before.cbegin(); r != before.cend(); ++r)
            if (!t->contains(r.key()))
                out << QStringLiteral("%1: row %2 gone (%3)").arg(t.key(), r.key(), r->join(','));
        for (auto r = t->cbegin(); r != t->cend(); ++r) {
            const auto old = before.constFind(r.key());
            if (old == before.cend()) {
                if (!staysOnceMade(t.key(), cols, *r))
                    out << QStringLiteral("%1: row %2 added (%3)").arg(t.key(), r.key(), r->join(','));
                continue;
            }
            for (qsizetype i = 0; i < r->size(); ++i)
                if (old->value(i) != r->value(i))
                    out << QStringLiteral("%1 row %2: %3 was %4, is %5")
                               .arg(t.key(), r.key(), cols.value(i), old->value(i), r->value(i));
        }
    }
    return out;
}

class UndoTest : public MethodTest {
protected:
    void prepare() override
    {
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        staffStore =
            acc().insert("insert into aa_store (name, typeflag, companyflag) values ('员工仓', 0, 1)", {}, "storeid");
        wasteStore =
            acc().insert("insert into aa_store (name, typeflag, companyflag) values ('废品仓', 1, 0)", {}, "storeid");
        goods = {acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid"),
                 acc().insert("insert into aa_goods (tablecode, name) values ('B1', '冰箱')", {}, "goodsid")};
        set =
            acc().insert("insert into aa_goods (tablecode, name, dismounting) values ('T1', '套机', 1)", {}, "goodsid");
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        technician =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张工', 1)", {}, "staffid");
        const qint64 assetType = acc().insert("insert into st_assetstype (name, tablecode, levelcode, parentid) values "
                                              "('办公设备', 'A', '0001', -1)",
                                              {}, "assetstypeid");
        asset = acc().insert("insert into st_assets (tablecode, name, fullname, assetstypeid) values ('ZC-PC', "
                             "'ZC-PC', 'ZC-PC', ?)",
                             {assetType}, "assetsid");
        fx->clock().set(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
        salesman = salesmanWith({}, QStringLiteral("李四"));
        account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        method = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                              "chargetypeid");
        // Opening stock of each goods in each store, the set's in 甲仓.
        for (qint64 g : goods)
            for (qint64 s : {storeA, storeB, staffStore, wasteStore})
                ASSERT_NO_FATAL_FAILURE(inOut(g, s, "40", "10"));
        ASSERT_NO_FATAL_FAILURE(inOut(set, storeA, "20", "100"));
    }

    void inOut(qint64 g, qint64 s, const char *qty, const char *price)
    {
        const Answer a = stockBill(2, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", "inoutdetailid",
                                   "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                   {QStringLiteral("%1,%2,%3,%4,0,0").arg(g).arg(s).arg(qty, price)}, 1);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }

    Answer save(const QStringList &head, QStringList ins = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }
    // A new bill of a family and kind through the bill save, its rows all of one shape.
    Answer stockBill(int family, int kind, const char *key, const QString &cols, const QString &vals,
                     const char *rowKey, const QString &rowCols, const QStringList &rowVals, int audit)
    {
        QStringList ins;
        for (const QString &v : rowVals)
            ins << row(rowKey, rowCols, v);
        return save(header(family, kind, 1, 0, key, cols, vals, int(rowVals.size()), audit), ins);
    }
    // A retail sale-out of 5 of the first goods at 300 from 甲仓 redeeming points, its row
    // delivered or not, with a free gift of the second goods from 乙仓 when asked.
    Answer sale(qint64 buyer, int saleType, const char *points, int deliver, int audit, bool gift = false)
    {
        const QString cols =
            QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid,discamount");
        const QString rowCols = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                               "discamount,qift,deliver,typeflag,salesmanid,referbilltype,referbillid,"
                                               "integral,subsidy");
        return save(header(1, 1, 1, 0, "saleid", cols,
                           QStringLiteral("0,%1,'2026-06-01',0,57,%2,%3,%4,0")
                               .arg(saleType)
                               .arg(buyer)
                               .arg(salesman)
                               .arg(department),
                           gift ? 2 : 1, audit),
                    QStringList{row("saledetailid", rowCols,
                                    QStringLiteral("%1,%2,5,300,1,300,0,0,0,0,0,%3,0,%4,0,0,%5,0")
                                        .arg(goods[0])
                                        .arg(storeA)
                                        .arg(deliver)
                                        .arg(salesman)
                                        .arg(QString::fromLatin1(points)))} +
                        (gift ? row("saledetailid", rowCols,
                                    QStringLiteral("%1,%2,1,0,1,0,0,0,0,0,1,0,0,%3,0,0,0,0")
                                        .arg(goods[1])
                                        .arg(storeB)
                                        .arg(salesman))
                              : QStringList()));
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    // A step's answer expected to be a success.
    static Answer done(const Answer &a, const char *what)
    {
        EXPECT_EQ(a.status, S_OK_) << what << ": " << a.result.value(0).toStdString();
        return a;
    }
    // Steps one after another, up to the first that fails.
    static Answer steps(const QList<std::function<Answer()>> &all)
    {
        Answer a;
        for (const auto &step : all)
            if (a = step(); a.status != S_OK_)
                break;
        return a;
    }
    qint64 idOf(const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0;
    }

    // One family's bill and its steps: make saves a new open bill and answers its id;
    // audit, unaudit and remove take it (no remove: a bill that is never deleted from
    // where its way back leaves it).
    struct Life {
        QString name;
        std::function<qint64()> make;
        std::function<Answer(qint64)> audit, unaudit, remove;
        // Tables whose rows this way back rightly leaves as its steps made them.
        QSet<QString> keeps = {};
    };
    // The steps of the bill save and of AA_NoPassDelBill for a family and kind.
    Life billLife(const QString &name, int family, int area, int kind, const char *key,
                  const std::function<Answer()> &make)
    {
        return {name,
                [=, this]() {
                    const Answer a = make();
                    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
                    return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0;
                },
                [=, this](qint64 id) { return save(header(family, kind, 0, id, key, {}, {}, 0, 1)); },
                [=, this](qint64 id) {
                    return simple(AA_NoPassDelBill,
                                  {QString::number(area), "0", QString::number(kind), QString::number(id), "57"});
                },
                [=, this](qint64 id) {
                    return simple(AA_NoPassDelBill,
                                  {QString::number(area), "1", QString::number(kind), QString::number(id), "57"});
                }};
    }

    // Save, audit, un-audit and delete: the un-audit leaves what the save left, the
    // delete what stood before.
    void live(const Life &l)
    {
        SCOPED_TRACE(l.name.toStdString());
        const Snapshot first = snapshot(acc());
        const qint64 id = l.make();
        ASSERT_GT(id, 0);
        const Snapshot saved = snapshot(acc());
        Answer a = l.audit(id);
        ASSERT_EQ(a.status, S_OK_) << "audit: " << a.result.value(0).toStdString() << log().toStdString();
        ASSERT_FALSE(differences(saved, snapshot(acc())).isEmpty()) << "the audit changed nothing";
        a = l.unaudit(id);
        ASSERT_EQ(a.status, S_OK_) << "un-audit: " << a.result.value(0).toStdString() << log().toStdString();
        QStringList left = differences(saved, snapshot(acc()));
        left.removeIf([&](const QString &d) { return l.keeps.contains(d.section(' ', 0, 0).remove(':')); });
        EXPECT_EQ(left.join('\n').toStdString(), "") << "after the un-audit";
        if (!l.remove)
            return;
        a = l.remove(id);
        ASSERT_EQ(a.status, S_OK_) << "delete: " << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(differences(first, snapshot(acc())).join('\n').toStdString(), "") << "after the delete";
    }

    qint64 storeA = 0, storeB = 0, staffStore = 0, wasteStore = 0, set = 0, customer = 0, provider = 0, technician = 0,
           asset = 0, department = 0, salesman = 0, account = 0, method = 0;
    QList<qint64> goods;
};

// The store-side bills of the stock family: requisitions, waste write-offs, stocktaking,
// cost price adjustments, dismantle/assemble, scrap/refurbish, asset receipts and
// borrows.
TEST_P(UndoTest, StockSideBillsUndoWhatTheirAuditDid)
{
    const QString g0 = QString::number(goods[0]), g1 = QString::number(goods[1]);
    const QList<Life> lives = {
        billLife("requisition", 2, 2, 8, "drawid",
                 [&] {
                     return stockBill(
                         2, 8, "drawid", "billdate,opid,billtype,salesmanid,outstoreid,instoreid",
                         QStringLiteral("'2026-06-01',57,0,%1,%2,%3").arg(technician).arg(storeA).arg(staffStore),
                         "drawdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid", {g0 + ",3,0,0,0,0"},
                         0);
                 }),
        billLife("waste return", 2, 2, 8, "drawid",
                 [&] {
                     return stockBill(2, 8, "drawid", "billdate,opid,billtype,salesmanid,instoreid",
                                      QStringLiteral("'2026-06-01',57,2,%1,%2").arg(technician).arg(wasteStore),
                                      "drawdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                                      {g0 + ",2,0,0,0,0"}, 0);
                 }),
        billLife("waste write-off", 2, 2, 6, "wastemanageid",
                 [&] {
                     return stockBill(2, 6, "wastemanageid", "billdate,opid,providerid,storeid",
                                      QStringLiteral("'2026-06-01',57,%1,%2").arg(provider).arg(wasteStore),
                                      "wastemanagedetailid", "goodsid,qty,price,goodsamount", {g1 + ",2,5,0"}, 0);
                 }),
        billLife("stocktaking", 2, 2, 2, "balid",
                 [&] {
                     return stockBill(2, 2, "balid", "billdate,opid,billtype,storeid",
                                      QStringLiteral("'2026-06-01',57,0,%1").arg(storeA), "baldetailid",
                                      "goodsid,qty,accqty,price,plqty,plamount",
                                      {g0 + ",37,99,1,0,0", g1 + ",44,99,1,0,0"}, 0);
                 }),
        billLife("cost price adjustment", 2, 2, 5, "adjustid",
                 [&] {
                     return stockBill(2, 5, "adjustid", "billdate,opid,disc", "'2026-06-01',57,1", "adjustdetailid",
                                      "goodsid,accqty,oldprice,disc,newprice,plamount", {g0 + ",0,0,1,12.25,0"}, 0);
                 }),
        billLife("dismantle", 2, 2, 3, "discombinid",
                 [&] {
                     return stockBill(2, 3, "discombinid", "billdate,opid,billtype,storeid,goodsid,qty",
                                      QStringLiteral("'2026-06-01',57,0,%1,%2,2").arg(storeA).arg(set),
                                      "discombindetailid", "goodsid,storeid,qty,price,goodsamount",
                                      {QStringLiteral("%1,%2,2,0,30").arg(goods[0]).arg(storeA),
                                       QStringLiteral("%1,%2,2,0,70").arg(goods[1]).arg(storeB)},
                                      0);
                 }),
        billLife("assemble", 2, 2, 3, "discombinid",
                 [&] {
                     return stockBill(2, 3, "discombinid", "billdate,opid,billtype,storeid,goodsid,qty",
                                      QStringLiteral("'2026-06-01',57,1,%1,%2,1").arg(storeB).arg(set),
                                      "discombindetailid", "goodsid,storeid,qty,price,goodsamount",
                                      {QStringLiteral("%1,%2,1,0,0").arg(goods[0]).arg(storeA),
                                       QStringLiteral("%1,%2,1,0,0").arg(goods[1]).arg(storeA)},
                                      0);
                 }),
        billLife("scrap", 2, 2, 4, "disreconditionid",
                 [&] {
                     return stockBill(2, 4, "disreconditionid", "billdate,opid,billtype,outstoreid,instoreid",
                                      QStringLiteral("'2026-06-01',57,0,%1,%2").arg(storeA).arg(wasteStore),
                                      "disreconditiondetailid", "goodsid,qty,price,goodsamount", {g0 + ",2,0,0"}, 0);
                 }),
        billLife("refurbish", 2, 2, 4, "disreconditionid",
                 [&] {
                     return stockBill(2, 4, "disreconditionid", "billdate,opid,billtype,outstoreid,instoreid",
                                      QStringLiteral("'2026-06-01',57,1,%1,%2").arg(storeA).arg(wasteStore),
                                      "disreconditiondetailid", "goodsid,qty,price,goodsamount", {g1 + ",2,0,0"}, 0);
                 }),
        billLife("asset receipt", 2, 2, 10, "assetsinid",
                 [&] {
                     return stockBill(2, 10, "assetsinid", "billdate,opid,providerid",
                                      QStringLiteral("'2026-06-01',57,%1").arg(provider), "assetsindetailid",
                                      "assetsid,qty,newprice,amount", {QStringLiteral("%1,3,200,0").arg(asset)}, 0);
                 }),
    };
    for (const Life &l : lives)
        live(l);

    // A count of the waste store.
    live(billLife("stocktaking of the waste store", 2, 2, 2, "balid", [&] {
        return stockBill(2, 2, "balid", "billdate,opid,billtype,storeid",
                         QStringLiteral("'2026-06-01',57,1,%1").arg(wasteStore), "baldetailid",
                         "goodsid,qty,accqty,price,plqty,plamount", {g1 + ",45,0,0,0,0"}, 0);
    }));
    // A requisition scrapped (折废) and brought back (反折废) before its delete.
    Life scrapped = lives.first();
    scrapped.name = QStringLiteral("requisition scrapped and brought back");
    scrapped.audit = [this](qint64 id) {
        return simple(AA_NoPassDelBill, {"2", "2", "12", QString::number(id), "57"});
    };
    scrapped.unaudit = [this](qint64 id) {
        return simple(AA_NoPassDelBill, {"2", "2", "13", QString::number(id), "57"});
    };
    live(scrapped);
    // A purchase order quoting the row of an audited shortage application.
    const qint64 shortage = idOf(stockBill(2, 7, "shortstockid", "billdate,opid,billtype", "'2026-06-01',57,0",
                                           "shortstockdetailid", "goodsid,qty", {g0 + ",6"}, 1));
    ASSERT_GT(shortage, 0);
    const qint64 shortRow =
        acc()
            .scalar("select shortstockdetailid from st_shortstockdetail where shortstockid = ?", {shortage})
            .toLongLong();
    live(billLife("purchase order quoting a shortage", 0, 0, 0, "orderid", [&] {
        return stockBill(0, 0, "orderid", "billdate,opid,providerid",
                         QStringLiteral("'2026-06-01',57,%1").arg(provider), "orderdetailid",
                         "goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referqty,notqty,"
                         "referbilltype,referbillid",
                         {QStringLiteral("%1,4,10,1,10,0,0,0,0,0,0,3,%2").arg(goods[0]).arg(shortRow)}, 0);
    }));

    // A transfer application (its lists un-audit and delete it as kind 14), and a transfer
    // quoting the row of an audited one.
    const auto application = [&](int audit) {
        return stockBill(2, 12, "applyallotid", "billdate,opid,billtype,filedtype,inoutstoreid",
                         QStringLiteral("'2026-06-01',57,0,0,%1").arg(storeB), "applyallotdetailid",
                         "goodsid,qty,price,goodsamount", {g0 + ",5,3,0"}, audit);
    };
    Life applied = billLife("transfer application", 2, 2, 12, "applyallotid", [&] { return application(0); });
    const Life applicationSteps = billLife({}, 2, 2, 14, "applyallotid", {});
    applied.unaudit = applicationSteps.unaudit;
    applied.remove = applicationSteps.remove;
    live(applied);
    const qint64 applyRow =
        acc()
            .scalar("select applyallotdetailid from st_applyallotdetail where applyallotid = ?", {idOf(application(1))})
            .toLongLong();
    live(billLife("transfer quoting an application", 2, 2, 1, "allotid", [&] {
        return stockBill(2, 1, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                         QStringLiteral("'2026-06-01',57,0,%1,%2").arg(storeA).arg(storeB), "allotdetailid",
                         "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                         {QStringLiteral("%1,3,0,0,1,%2").arg(goods[0]).arg(applyRow)}, 0);
    }));

    // A borrow and a return of an asset the receipt brought in.
    ASSERT_GT(idOf(stockBill(2, 10, "assetsinid", "billdate,opid,providerid",
                             QStringLiteral("'2026-06-01',57,%1").arg(provider), "assetsindetailid",
                             "assetsid,qty,newprice,amount", {QStringLiteral("%1,3,200,0").arg(asset)}, 1)),
              0);
    for (int type : {0, 1}) {
        if (type == 1)
            ASSERT_GT(idOf(stockBill(2, 11, "assetsborrowid", "billdate,opid,billtype,salesmanid",
                                     QStringLiteral("'2026-06-01',57,0,%1").arg(technician), "assetsborrowdetailid",
                                     "assetsid,qty", {QStringLiteral("%1,2").arg(asset)}, 1)),
                      0);
        live(billLife(type ? "asset return" : "asset borrow", 2, 2, 11, "assetsborrowid", [&, type] {
            return stockBill(2, 11, "assetsborrowid", "billdate,opid,billtype,salesmanid",
                             QStringLiteral("'2026-06-01',57,%1,%2").arg(type).arg(technician), "assetsborrowdetailid",
                             "assetsid,qty", {QStringLiteral("%1,1").arg(asset)}, 0);
        }));
    }
}

// A delivery order's desk steps and their undo: dispatch done (its stock bill made) and
// back to dispatch, the shop's and the carrier's settlements and the pass, each taken
// back in turn; the delete of the order in dispatch.
TEST_P(UndoTest, DeliveryStepsUndoWhatTheyDid)
{
    const qint64 shop = acc().insert("insert into aa_company (name, shop) values ('商场', 1)", {}, "companyid");
    const qint64 carrier = acc().insert("insert into aa_company (name, express) values ('物流', 1)", {}, "companyid");
    const qint64 signer = acc().insert(
        "insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {}, "staffid");
    const auto head = [](int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins) {
        return livestest::deliveryHeader(kind, mode, id, cols, vals, ins, kind ? 1 : 0);
    };
    const auto step = [&](int kind, qint64 id, const QString &set = {}) {
        return [=, this] { return save(head(kind, set.isEmpty() ? 0 : 2, id, {}, set, 0)); };
    };
    for (int billType : {0, 1}) {
        live({billType ? QStringLiteral("haul order") : QStringLiteral("delivery order"),
              [&, billType] {
                  return idOf(save(
                      head(0, 1, 0, "billtype,customerid,shopid,deliveryid,linkman,replaceamount",
                           QStringLiteral("%1,%2,%3,%4,'张三',30").arg(billType).arg(customer).arg(shop).arg(carrier),
                           1),
                      {QStringLiteral("goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark"),
                       QStringLiteral("%1,%2,2,1,0,0,''").arg(goods[0]).arg(storeA), "expressdetailid=0", QString(),
                       "expressdetailid"}));
              },
              [&](qint64 id) {
                  return steps(
                      {step(1, id), step(5, id, "shopamount=12.5"), step(7, id, "deliveryamount=40"), step(9, id)});
              },
              [&](qint64 id) {
                  return steps({step(13, id), step(8, id), step(6, id), step(12, id)});
              },
              [&](qint64 id) { return step(10, id)(); }});
    }

    // A return visit of an order in audit, and its delete (the order no longer visited).
    const qint64 visitType = acc().insert("insert into aa_visittype (name) values ('电话')", {}, "visittypeid");
    const qint64 title =
        acc().insert("insert into aa_visittitle (name, useflag) values ('服务态度', 0)", {}, "visittitleid");
    const qint64 content = acc().insert(
        "insert into aa_visitcontent (name, amount, visittitleid) values ('满意', 0, ?)", {title}, "visitcontentid");
    acc().exec("update aa_staff set visit = 1 where staffid = ?", {signer});
    live({"return visit of a delivery order",
          [&] {
              const qint64 id = idOf(
                  save(head(0, 1, 0, "billtype,customerid,linkman", QStringLiteral("0,%1,'张三'").arg(customer), 1),
                       {QStringLiteral("goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark"),
                        QStringLiteral("%1,%2,1,1,0,0,''").arg(goods[1]).arg(storeA), "expressdetailid=0", QString(),
                        "expressdetailid"}));
              done(step(1, id)(), "dispatch done");
              return id;
          },
          [&](qint64 id) {
              return call(AA_EditBill,
                          {texts({"5", "0", "1", "0", "visitid",
                                  "billdate,departmentid,visitmanid,visittypeid,linkman,referbillid,billtype",
                                  QStringLiteral("'2026-06-01',%1,%2,%3,'王',%4,0")
                                      .arg(department)
                                      .arg(signer)
                                      .arg(visitType)
                                      .arg(id),
                                  "1", "0", "0", "1", "0", ""}),
                           texts({"visitcontentid", QString::number(content), "visitdetailid=0", QString(),
                                  "visitdetailid", QString()}),
                           texts({QString()}), texts({QString()}), QVariant()},
                          4);
          },
          [&](qint64 id) {
              const qint64 visit =
                  acc().scalar("select visitid from aa_visit where referbillid = ?", {id}).toLongLong();
              return save({"4", "15", "0", QString::number(visit), "visitid", "", "", "0", "0", "0", "1", "1", ""});
          },
          {}});

    // An order delivering a sale's row: its stock bill audited by the stock keeper, one of
    // the two brought back at the sign-in and that return audited; undone the other way.
    const qint64 sold = idOf(sale(customer, 0, "0", 1, 1));
    ASSERT_GT(sold, 0);
    const qint64 soldRow = acc().scalar("select saledetailid from ss_saledetail where saleid = ?", {sold}).toLongLong();
    const auto generated = [&](int source, qint64 id) {
        return acc()
            .scalar("select inoutid from st_inout where referbilltype = ? and referbillid = ?", {source, id})
            .toLongLong();
    };
    const auto stockStep = [&](int operation, const std::function<qint64()> &bill) {
        return [=, this] {
            const QString id = QString::number(bill());
            return operation < 0 ? save(header(2, 0, 0, id.toLongLong(), "inoutid", {}, {}, 0, 1))
                                 : simple(AA_NoPassDelBill, {"2", QString::number(operation), "0", id, "57"});
        };
    };
    live({"delivery of a sale's row",
          [&] {
              return idOf(save(head(0, 1, 0, "billtype,customerid,shopid,deliveryid,linkman",
                                    QStringLiteral("0,%1,%2,%3,'张三'").arg(customer).arg(shop).arg(carrier), 1),
                               {QStringLiteral("goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark"),
                                QStringLiteral("%1,%2,2,1,1,%3,''").arg(goods[0]).arg(storeA).arg(soldRow),
                                "expressdetailid=0", QString(), "expressdetailid"}));
          },
          [&](qint64 id) {
              const qint64 row =
                  acc().scalar("select expressdetailid from ex_expressdetail where expressid = ?", {id}).toLongLong();
              return steps({step(1, id), stockStep(-1, [&, id] { return generated(4, id); }),
                            [=, this] {
                                return call(
                                    AA_EditBill,
                                    {texts({"4", "3", "2", QString::number(id), "expressid", "",
                                            QStringLiteral("signmanid=%1,signtime='2026-06-01 12:00:00'").arg(signer),
                                            "0", "1", "0", "1", "1", ""}),
                                     texts({QString()}),
                                     texts({"factqty=1", QString::number(row), "0",
                                            QStringLiteral("expressdetailid=%1").arg(row), QString()}),
                                     texts({QString()}), QVariant()},
                                    4);
                            },
                            stockStep(-1, [&, id] { return generated(24, id); })});
          },
          [&](qint64 id) {
              return steps({stockStep(0, [&, id] { return generated(24, id); }), step(4, id),
                            stockStep(0, [&, id] { return generated(4, id); }), step(12, id)});
          },
          [&](qint64 id) { return step(10, id)(); }});
}

// An engineering order's confirmation (工程确定) and its taking back, and the delete.
TEST_P(UndoTest, EngineeringConfirmationIsTakenBackWhole)
{
    const auto head = [](int mode, qint64 id, const QString &cols, const QString &vals, int ins, int confirm) {
        return QStringList{"7",
                           "0",
                           QString::number(mode),
                           QString::number(id),
                           "engineeringid",
                           cols,
                           vals,
                           QString::number(ins),
                           "0",
                           "0",
                           "1",
                           QString::number(confirm),
                           ""};
    };
    live(
        {"engineering order",
         [&] {
             return idOf(save(
                 head(1, 0,
                      "billdate,customerid,contract,invoiceno,discamount,payamount,factamount,totalamount,chargetypeid,"
                      "chargedate,linkman,phone,adr,departmentid,salesmanid,remark,startdate,enddate",
                      QStringLiteral("'2026-06-01',%1,'HT-1','',0,50,0,0,%2,'2026-06-01','张三','123','工地',%3,%4,'',"
                                     "'2026-06-01','2026-06-30'")
                          .arg(customer)
                          .arg(method)
                          .arg(department)
                          .arg(salesman),
                      1, 0),
                 {QStringLiteral("storeid,goodsid,qty,newprice,amount,taxrate,taxamount,goodsamount,discamount,subsidy,"
                                 "deliver"),
                  QStringLiteral("%1,%2,2,500,1,0.17,1,1,0,1,0").arg(storeA).arg(goods[0]), "engineeringdetailid=0",
                  QString(), "engineeringdetailid"}));
         },
         [&](qint64 id) { return save(head(0, id, {}, {}, 0, 1)); },
         [&](qint64 id) {
             return simple(AA_NoPassDelBill, {"4", "0", "0", QString::number(id), "1"});
         },
         [&](qint64 id) {
             return simple(AA_NoPassDelBill, {"4", "1", "0", QString::number(id), "1"});
         }});

    // In construction (its rows gone out by a generated stock-out bill): a period settled,
    // the information fee settled, the work done and the audit passed, then un-audited,
    // sent back to construction and both settlements taken back.
    const qint64 infoParty =
        acc().insert("insert into aa_company (name, provider, ichargeflag2) values ('信息方', 1, 1)", {}, "companyid");
    const auto step = [this](qint64 id, int action, const QString &set = {}) {
        return [=, this] {
            return call(ISRP_EditBill, {texts({"2", set.isEmpty() ? "0" : "2", QString::number(id), set, "1",
                                               QString::number(action)}),
                                        QVariant()});
        };
    };
    // An order in construction; its rows with delivery (deliver 1) go by delivery orders.
    const auto inConstruction = [&](const char *contract, int deliver) {
        const qint64 id = idOf(
            save(head(1, 0,
                      "billdate,customerid,contract,invoiceno,discamount,payamount,factamount,totalamount,chargetypeid,"
                      "chargedate,linkman,phone,adr,departmentid,salesmanid,remark,startdate,enddate",
                      QStringLiteral("'2026-06-01',%1,'%2','',0,0,0,0,null,null,'张三','123','工地',%3,%4,'',"
                                     "'2026-06-01','2026-06-30'")
                          .arg(customer)
                          .arg(QString::fromLatin1(contract))
                          .arg(department)
                          .arg(salesman),
                      1, 1),
                 {QStringLiteral("storeid,goodsid,qty,newprice,amount,taxrate,taxamount,goodsamount,discamount,subsidy,"
                                 "deliver"),
                  QStringLiteral("%1,%2,3,500,1,0.17,1,1,0,1,%3").arg(storeA).arg(goods[0]).arg(deliver),
                  "engineeringdetailid=0", QString(), "engineeringdetailid"}));
        done(step(id, 6)(), "construction");
        return id;
    };
    const auto generated = [&](qint64 id) {
        return acc()
            .scalar("select inoutid from st_inout where referbilltype = 26 and referbillid = ?", {id})
            .toLongLong();
    };
    // Its generated stock-out bill audited by the stock keeper and un-audited.
    live({"engineering order's generated stock-out bill",
          [&] { return inConstruction("HT-3", 0); },
          [&](qint64 id) { return save(header(2, 0, 0, generated(id), "inoutid", {}, {}, 0, 1)); },
          [&](qint64 id) {
              return simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(generated(id)), "57"});
          },
          {}});
    // A delivery order taking a row of it to the customer: dispatch done, its stock bill
    // audited; undone, and the delivery order deleted.
    const qint64 delivered = inConstruction("HT-4", 1);
    const qint64 line =
        acc()
            .scalar("select engineeringdetailid from ep_engineeringdetail where engineeringid = ?", {delivered})
            .toLongLong();
    const auto express = [](int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins) {
        return livestest::deliveryHeader(kind, mode, id, cols, vals, ins, kind ? 1 : 0);
    };
    const auto expressOut = [&](qint64 id) {
        return acc()
            .scalar("select inoutid from st_inout where referbilltype = 4 and referbillid = ?", {id})
            .toLongLong();
    };
    live({"delivery of an engineering row",
          [&] {
              return idOf(
                  save(express(0, 1, 0, "billtype,customerid,linkman", QStringLiteral("0,%1,'张三'").arg(customer), 1),
                       {QStringLiteral("goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark"),
                        QStringLiteral("%1,%2,2,1,5,%3,''").arg(goods[0]).arg(storeA).arg(line), "expressdetailid=0",
                        QString(), "expressdetailid"}));
          },
          [&](qint64 id) {
              return steps({[=, this] { return save(express(1, 0, id, {}, {}, 0)); },
                            [=, this] { return save(header(2, 0, 0, expressOut(id), "inoutid", {}, {}, 0, 1)); }});
          },
          [&](qint64 id) {
              return steps({[=, this] {
                                return simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(expressOut(id)), "57"});
                            },
                            [=, this] { return save(express(12, 0, id, {}, {}, 0)); }});
          },
          [&](qint64 id) { return save(express(10, 0, id, {}, {}, 0)); }});

    // The salesman's commission comes at the move to audit and goes with the move back to
    // construction (the salary sheet pays every line of its month).
    acc().exec("update aa_staff set epformula = '10' where staffid = ?", {salesman});
    live(
        {"engineering order in construction",
         [&] {
             const qint64 id = idOf(save(
                 head(1, 0,
                      "billdate,customerid,contract,invoiceno,discamount,payamount,factamount,totalamount,chargetypeid,"
                      "chargedate,linkman,phone,adr,departmentid,salesmanid,remark,startdate,enddate",
                      QStringLiteral("'2026-06-01',%1,'HT-2','',0,0,0,0,null,null,'张三','123','工地',%2,%3,'',"
                                     "'2026-06-01','2026-06-30'")
                          .arg(customer)
                          .arg(department)
                          .arg(salesman),
                      1, 1),
                 {QStringLiteral("storeid,goodsid,qty,newprice,amount,taxrate,taxamount,goodsamount,discamount,subsidy,"
                                 "deliver"),
                  QStringLiteral("%1,%2,2,500,1,0.17,1,1,0,1,0").arg(storeA).arg(goods[1]), "engineeringdetailid=0",
                  QString(), "engineeringdetailid"}));
             done(step(id, 6)(), "construction");
             done(step(id, 0, QStringLiteral("providerinfoid=%1").arg(infoParty))(), "information party");
             return id;
         },
         [&](qint64 id) {
             return steps(
                 {[=, this] {
                      return call(ISRP_Charge,
                                  {texts({"2", "1", "1", "5"}),
                                   texts({"pastsettlementamount=pastsettlementamount+200,customerpayamount="
                                          "customerpayamount+200,customerdiscamount=customerdiscamount+0,"
                                          "customerotheramount=customerotheramount+0",
                                          QString::number(id),
                                          QStringLiteral("null,'',%1,'2026-06-01',0,200,0,%2,1").arg(method).arg(id),
                                          QString()}),
                                   QVariant()});
                  },
                  step(id, 7, "providerinfoamount=50,providerinfochargedate='2026-06-01'"), step(id, 3), step(id, 11)});
         },
         [&](qint64 id) {
             const qint64 record =
                 acc()
                     .scalar("select engineeringsettlementid from ep_engineeringsettlement where engineeringid = ?",
                             {id})
                     .toLongLong();
             return steps({step(id, 12), step(id, 10), step(id, 9), step(record, 8)});
         }});
}

// A sales contract's approval and a promotion plan's audit, taken back, and their deletes.
TEST_P(UndoTest, ContractsAndPromotionPlansUndoTheirApproval)
{
    keepFilesInHome();
    const QDir documents(QDir(fx->home()).filePath(QStringLiteral("files/%1/contractdoc").arg(fx->accountDbName())));
    live({"sales contract with its document",
          [&] {
              const QStringList head = {
                  "0",
                  "0",
                  "1",
                  "0",
                  "draftcontractid",
                  "billtype,billdate,opid,contractno,startdate,enddate,customerid,salesmanid,adr",
                  QStringLiteral("0,'2026-06-01',57,'HT-001','2026-06-01','2026-12-31',%1,%2,'北京路1号'")
                      .arg(customer)
                      .arg(salesman),
                  "1",
                  "0",
                  "0",
                  "57",
                  "0",
                  "HT.DOC",
                  ""};
              const qint64 id =
                  idOf(call(AA_EditBillDoc,
                            {texts(head),
                             texts({"goodsid,newprice,oldprice,serviceqty,servicetype",
                                    QStringLiteral("%1,90,100,0,0").arg(goods[0]), "draftcontractdetailid=0", QString(),
                                    "draftcontractdetailid", QString()}),
                             texts({QString()}), texts({QString()}), QByteArray("document"), QVariant()},
                            5));
              EXPECT_EQ(documents.entryList(QDir::Files | QDir::Hidden).size(), 1);
              return id;
          },
          [&](qint64 id) {
              return call(
                  AA_EditBill,
                  {texts({"9", "0", "0", QString::number(id), "draftcontractid", "", "", "0", "0", "0", "57", "1", ""}),
                   texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                  4);
          },
          [&](qint64 id) {
              return simple(AA_NoPassDelBill, {"6", "0", "1", QString::number(id), "57"});
          },
          [&](qint64 id) {
              return simple(AA_NoPassDelBill, {"6", "5", "2", QString::number(id), "57"});
          }});
    // Its document went with it.
    EXPECT_EQ(documents.entryList(QDir::Files | QDir::Hidden), QStringList());
    const auto planHead = [](int mode, qint64 id, const QString &cols, const QString &vals, int ins, int audit) {
        return QStringList{"8",
                           "0",
                           QString::number(mode),
                           QString::number(id),
                           "promotionplanid",
                           cols,
                           vals,
                           QString::number(ins),
                           "0",
                           "0",
                           "57",
                           QString::number(audit),
                           "",
                           QString()};
    };
    live({"promotion plan",
          [&] {
              return idOf(
                  save(planHead(1, 0,
                                "billdate,opid,billtype,promotiontype,startdate,enddate,salesmanid,brandid,price,"
                                "disc,remark",
                                QStringLiteral("'2026-06-01',57,0,0,'2026-06-01 00:00:00','2026-06-30 23:59:59',"
                                               "%1,null,0,1,'促销'")
                                    .arg(salesman),
                                1, 0),
                       {"goodsid,price,disc", QStringLiteral("%1,90,1").arg(goods[0]), "promotionplandetailid=0",
                        QString(), "promotionplandetailid"}));
          },
          [&](qint64 id) { return save(planHead(0, id, {}, {}, 0, 1)); },
          [&](qint64 id) {
              return simple(AA_NoPassDelBill, {"5", "0", "1", QString::number(id), "57"});
          },
          [&](qint64 id) {
              return simple(AA_NoPassDelBill, {"5", "5", "2", QString::number(id), "57"});
          }});
}

// Rebate bills of every kind (receivables and payables), paid in part at the desk.
TEST_P(UndoTest, RebateBillsUndoTheirItemsAndPayments)
{
    for (int kind = 0; kind <= 13; ++kind) {
        live(billLife(QStringLiteral("rebate bill of kind %1").arg(kind), 3, 3, 2, "rebateid", [&, kind] {
            return save({"3", "2", "1", "0", "rebateid",
                         "billtype,billdate,totalamount,payamount,opid,companyid,departmentid,chargetypeid",
                         QStringLiteral("%1,'2026-06-01',40,15,57,%2,%3,%4")
                             .arg(kind)
                             .arg(provider)
                             .arg(department)
                             .arg(method),
                         "0", "0", "0", "57", "0", ""});
        }));
    }
}

// A member's retail sale redeeming points with a coupon handed in, and a reconciliation
// bill of the subsidy of a programme's retail sale.
TEST_P(UndoTest, RetailSalesAndTheirReconciliationUndoWhatTheyMoved)
{
    acc().exec("update xt_accountset set saleintegralnorm = 0.1");
    const qint64 member =
        acc().insert("insert into aa_company (name, customer, membercode, memberflag, salesmanid) values ('钱七', 1, "
                     "'M1', 1, ?)",
                     {salesman}, "companyid");
    const qint64 coupon = acc().insert(
        "insert into aa_volumediscount (name, price, remark) values ('十元券', 10, '店庆')", {}, "volumediscountid");
    ASSERT_EQ(call(AA_Insert3,
                   {texts({"0", QString::number(member), "0", "0", "50", "", "2026-06-01",
                           QString::number(fx->session().operatorId), ""})},
                   -1)
                  .status,
              S_OK_)
        << log().toStdString();
    const auto saleLife = [&](const QString &name, const std::function<qint64()> &make) {
        Life l = billLife(name, 1, 1, 1, "saleid", {});
        l.make = make;
        return l;
    };
    live(saleLife("member's retail sale", [&] {
        const qint64 id = idOf(sale(member, 0, "20", 0, 0));
        done(call(DP_EditBill2,
                  {texts({"21", QString::number(id), "57"}), texts({"1"}),
                   texts({"volumediscountid", QString::number(coupon), "salevolumeid=0", "", "salevolumeid"}),
                   texts({"0"}), texts({}), texts({"0"}), texts({}), QVariant()}),
             "coupon");
        return id;
    }));

    // A sale whose stock bill is audited with it, with a free gift and the salesman's
    // commission.
    acc().exec("update xt_accountset set saleinout = 1");
    acc().exec("update aa_staff set ssformula = '<业务总额>*0.01' where staffid = ?", {salesman});
    live(saleLife("retail sale with its stock, a gift and a commission",
                  [&] { return idOf(sale(member, 0, "0", 0, 0, true)); }));
    acc().exec("update xt_accountset set saleinout = 0");

    const qint64 programme =
        acc().insert("insert into aa_company (name, oldchangenew) values ('下乡办', 1)", {}, "companyid");
    // A sale of the programme with the goods' subsidy.
    acc().exec("update aa_goods set highsubsidy = 100 where goodsid = ?", {goods[0]});
    const qint64 sold = idOf(sale(customer, 1, "0", 0, 1));
    ASSERT_GT(sold, 0);
    const QString subsidy = acc().scalar("select subsidy from ss_saledetail where saleid = ?", {sold}).toString();
    ASSERT_GT(subsidy.toDouble(), 0);
    // Paid at the desk in part, or not.
    for (const char *paid : {"0", "30"})
        live({QStringLiteral("reconciliation bill paid %1").arg(QString::fromLatin1(paid)),
              [&, paid] {
                  return idOf(save({"1", "2", "1", "0", "checkaccountid",
                                    "billtype,billdate,opid,companyid,payamount,totalamount,chargetypeid,chargedate",
                                    QStringLiteral("0,'2026-06-02',57,%1,%2,0,%3,'2026-06-02'")
                                        .arg(programme)
                                        .arg(QString::fromLatin1(paid))
                                        .arg(method),
                                    "1", "0", "0", "57", "0", "0", QString()},
                                   {"saleid,amount,idcard,changedocno,remark",
                                    QStringLiteral("%1,%2,'110101199001011234','HX-1','备注'").arg(sold).arg(subsidy),
                                    "checkaccountdetailid=0", QString(), "checkaccountdetailid"}));
              },
              [&](qint64 id) {
                  return save({"1", "2", "0", QString::number(id), "checkaccountid", "", "", "0", "0", "0", "57", "1",
                               "0", QString()});
              },
              [&](qint64 id) {
                  return simple(AA_NoPassDelBill, {"1", "0", "2", QString::number(id), "57"});
              },
              [&](qint64 id) {
                  return simple(AA_NoPassDelBill, {"1", "1", "2", QString::number(id), "57"});
              }});
}

INSTANTIATE_TEST_SUITE_P(Backends, UndoTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
