#include "client/common/detaillists.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace vendrel;
using namespace vendrel::client;

namespace {
// A worked example: fields saledetailid, goodsid, by_goodsname, qty,
// price, remark, billdate.
RowPacket saleDetail()
{
    RowPacket p;
    p.fields = {{"saledetailid", FieldType::Integer, 0}, {"goodsid", FieldType::Integer, 0},
                {"by_goodsname", FieldType::String, 50}, {"qty", FieldType::Decimal, 0},
                {"price", FieldType::Decimal, 0},        {"remark", FieldType::String, 100},
                {"billdate", FieldType::DateTime, 0}};
    const QDateTime d(QDate(2013, 11, 1), QTime(8, 0));
    p.rows = {{qint64(345), qint64(10), QStringLiteral("冰箱"), 1.0, 100.0, QString(), d},
              {qint64(346), qint64(11), QStringLiteral("空调"), 2.0, 200.0, QStringLiteral("x"), d},
              {qint64(347), qint64(12), QStringLiteral("彩电"), 3.0, 300.0, QStringLiteral("y"), d}};
    return p;
}

struct BatchScope {
    ~BatchScope() { ClearBatch(); }
};
} // namespace

TEST(DetailChangeLists, WorkedExampleOfThePart)
{
    BatchScope scope;
    RowSet rs;
    rs.load(saleDetail());
    const int r = rs.appendRow();
    rs.setValue(r, u"goodsid", 12);
    rs.setValue(r, u"by_goodsname", QStringLiteral("显示列"));
    rs.setValue(r, u"qty", 2);
    rs.setValue(r, u"price", 15.5);
    rs.setValue(r, u"remark", QStringLiteral("it's"));
    rs.setValue(r, u"billdate", QStringLiteral("2013-11-13 09:30:00"));
    rs.setValue(0, u"qty", 3);
    rs.deleteRow(1);

    BuildDetailChangeLists(rs, QStringLiteral("saledetailid"));
    const DetailBatch &b = detailBatch();
    EXPECT_EQ(b.insertCount, 1);
    EXPECT_EQ(b.updateCount, 1);
    EXPECT_EQ(b.deleteCount, 1);
    EXPECT_EQ(b.insertStrings(),
              (QStringList{"goodsid,qty,price,remark,billdate", "12,2,15.5,'it''s','2013-11-13 09:30:00'",
                           "saledetailid=0", "", "saledetailid"}));
    EXPECT_EQ(b.updateStrings(), (QStringList{"qty=3", "saledetailid=345", "saledetailid=0", "saledetailid=345"}));
    EXPECT_EQ(b.deleteStrings(), (QStringList{"saledetailid=346"}));
    // What the server's parser reads back.
    const auto ins = parseInserted(b.insertStrings(), b.insertCount);
    ASSERT_TRUE(ins);
    EXPECT_EQ(ins->at(0).values, QStringLiteral("12,2,15.5,'it''s','2013-11-13 09:30:00'"));
    ASSERT_TRUE(parseUpdated(b.updateStrings(), b.updateCount));
    ASSERT_TRUE(parseDeleted(b.deleteStrings(), b.deleteCount));
    // The rows' own pending changes are untouched.
    EXPECT_TRUE(rs.hasChanges());
}

TEST(DetailChangeLists, NoPendingChangesAddsNothing)
{
    BatchScope scope;
    RowSet rs;
    rs.load(saleDetail());
    BuildDetailChangeLists(rs, QStringLiteral("saledetailid"));
    EXPECT_EQ(detailBatch().insertCount + detailBatch().updateCount + detailBatch().deleteCount, 0);
    EXPECT_TRUE(detailBatch().lists.isEmpty());
}

TEST(DetailChangeLists, NullsClearedAndEmptyLists)
{
    BatchScope scope;
    RowSet rs;
    rs.load(saleDetail());
    rs.setValue(1, u"remark", QVariant()); // cleared to NULL: sent as null
    rs.setValue(2, u"by_goodsname", QStringLiteral("只改显示列")); // only a display column: no entry
    const int r = rs.appendRow(); // all fields null: nothing to insert, no empty lists
    Q_UNUSED(r);
    BuildDetailChangeLists(rs, QStringLiteral("saledetailid"));
    const DetailBatch &b = detailBatch();
    EXPECT_EQ(b.insertCount, 0);
    EXPECT_EQ(b.updateCount, 1);
    EXPECT_EQ(b.updateStrings(),
              (QStringList{"remark=null", "saledetailid=346", "saledetailid=0", "saledetailid=346"}));
    for (const auto &u : b.lists.updated)
        EXPECT_FALSE(u.setList.isEmpty());
}

TEST(DetailChangeLists, TwoBuildsAppendAndCountTheSecond)
{
    BatchScope scope;
    RowSet a, b;
    a.load(saleDetail());
    b.load(saleDetail());
    a.deleteRow(0);
    a.deleteRow(0);
    b.deleteRow(2);
    BuildDetailChangeLists(a, QStringLiteral("saledetailid"));
    BuildDetailChangeLists(b, QStringLiteral("saledetailid"));
    EXPECT_EQ(detailBatch().deleteCount, 1);
    EXPECT_EQ(detailBatch().deleteStrings(),
              (QStringList{"saledetailid=345", "saledetailid=346", "saledetailid=347"}));
    bool hooked = false;
    setClearBatchHook([&] { hooked = true; });
    ClearBatch();
    setClearBatchHook({});
    EXPECT_TRUE(hooked);
    EXPECT_TRUE(detailBatch().lists.isEmpty());
    EXPECT_EQ(detailBatch().deleteCount, 0);
}

TEST(DetailChangeLists, IdColumnsWhoseZeroIsNull)
{
    BatchScope scope;
    RowPacket p;
    p.fields = {{"devicedetailid", FieldType::Integer, 0}, {"repairmodalid", FieldType::Integer, 0},
                {"shopid", FieldType::Integer, 0},         {"repairtypeid", FieldType::Integer, 0},
                {"isvalid", FieldType::Boolean, 0},        {"buydate", FieldType::Date, 0}};
    p.rows = {{qint64(9), qint64(5), qint64(6), qint64(7), false, QDate(2013, 1, 1)}};
    RowSet rs;
    rs.load(p);
    const int r = rs.appendRow({QVariant(), qint64(0), qint64(0), qint64(0), true, QDate(2013, 11, 13)});
    Q_UNUSED(r);
    rs.setValue(0, u"repairmodalid", 0);
    rs.setValue(0, u"isvalid", true);
    BuildDetailChangeLists(rs, QStringLiteral("devicedetailid"));
    EXPECT_EQ(detailBatch().insertStrings().mid(0, 2),
              (QStringList{"repairmodalid,shopid,repairtypeid,isvalid,buydate", "null,null,0,1,'2013-11-13 00:00:00'"}));
    EXPECT_EQ(detailBatch().updateStrings().at(0), QStringLiteral("repairmodalid=null,isvalid=1"));
    ClearBatch();

    // The same fields with another key are numbers.
    const ChangeLists c = buildChangeLists(rs, QStringLiteral("saledetailid"));
    EXPECT_EQ(c.inserted.at(0).values, QStringLiteral("0,0,0,1,'2013-11-13 00:00:00'"));
    // With key brandtypeid only repairtypeid is null at 0.
    const ChangeLists d = buildChangeLists(rs, QStringLiteral("brandtypeid"));
    EXPECT_EQ(d.inserted.at(0).values, QStringLiteral("0,0,null,1,'2013-11-13 00:00:00'"));
}

TEST(DetailChangeLists, ValueFormsInTheCLocale)
{
    EXPECT_EQ(sqlValueForm(1234567.5, FieldType::Decimal, "price", "k"), QStringLiteral("1234567.5"));
    EXPECT_EQ(sqlValueForm(0.000001, FieldType::Float, "x", "k"), QStringLiteral("0.000001"));
    EXPECT_EQ(sqlValueForm(1e21, FieldType::Float, "x", "k"), QStringLiteral("1000000000000000000000"));
    EXPECT_EQ(sqlValueForm(-0.0, FieldType::Float, "x", "k"), QStringLiteral("0"));
    EXPECT_EQ(sqlValueForm(qint64(-3), FieldType::Integer, "x", "k"), QStringLiteral("-3"));
    EXPECT_EQ(sqlValueForm(QStringLiteral("a'b''c"), FieldType::String, "x", "k"), QStringLiteral("'a''b''''c'"));
    EXPECT_EQ(sqlValueForm(QVariant(), FieldType::String, "x", "k"), QStringLiteral("null"));
    EXPECT_EQ(sqlValueForm(false, FieldType::Boolean, "x", "k"), QStringLiteral("0"));
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(sqlValueForm(15.5, FieldType::Decimal, "x", "k"), QStringLiteral("15.5"));
    QLocale::setDefault(old);
}

TEST(DetailChangeLists, ChangedKeyUsesTheLoadedKey)
{
    BatchScope scope;
    RowSet rs;
    rs.load(saleDetail());
    rs.setValue(0, u"goodsid", 99);
    rs.setValue(0, u"saledetailid", 999); // the first field is never sent
    rs.setValue(2, u"saledetailid", 1000);
    rs.deleteRow(2);
    const ChangeLists c = buildChangeLists(rs, QStringLiteral("saledetailid"));
    ASSERT_EQ(c.updated.size(), 1);
    EXPECT_EQ(c.updated[0].setList, QStringLiteral("goodsid=99"));
    EXPECT_EQ(c.updated[0].condition, QStringLiteral("saledetailid=345"));
    EXPECT_EQ(c.deleted.at(0).condition, QStringLiteral("saledetailid=347"));
}

TEST(DetailChangeLists, RequestArrayEndsWithAnEmptyElement)
{
    const QVariantList a = requestArray({"a", "b"});
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[2].toString(), QString());
    EXPECT_EQ(requestArray({}).size(), 1);
}
