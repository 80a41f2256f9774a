/*
 * Checks how the pending changes of a RowSet become the insert, update and delete lists that a
 * save sends. The tests load a small bill, edit its rows, build the lists and compare them string
 * by string with what is expected. BuildDetailChangeLists adds to one shared batch, read through
 * detailBatch() and emptied by ClearBatch, while buildChangeLists returns its lists directly.
 * Because the batch outlives a test, it has to be cleared before the next one builds. Some tests
 * also pass the strings to the parse functions to show that they can be read back.
 */
#include "client/common/detaillists.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>

using namespace vendrel;
using namespace vendrel::client;

namespace {
// A worked example: fields saledetailid, goodsid, by_goodsname, qty,
// price, remark, billdate.
RowPacket saleDetail()
{
    // Key, goodsid, qty and price rise together from row to row, so a row can be told by any of
    // them, and a descending sort by price reverses the order to 347, 346, 345.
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

// Empties the shared batch when a test ends, even when a failed ASSERT returns early. Without it
// the strings left behind would stand in front of the next test's own.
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
    // The delete comes last because it moves the later rows up by one, after which r would no
    // longer be the index of the appended row.
    rs.deleteRow(1);

    BuildDetailChangeLists(rs, QStringLiteral("saledetailid"));
    const DetailBatch &b = detailBatch();
    EXPECT_EQ(b.insertCount, 1);
    EXPECT_EQ(b.updateCount, 1);
    EXPECT_EQ(b.deleteCount, 1);
    // One insert takes five strings: field names, values, a condition on key 0, an empty string
    // and the key's name. The key and the display column by_goodsname are not among the names, and
    // the quote in it's is doubled.
    EXPECT_EQ(b.insertStrings(),
              (QStringList{"goodsid,qty,price,remark,billdate", "12,2,15.5,'it''s','2013-11-13 09:30:00'",
                           "saledetailid=0", "", "saledetailid"}));
    // One update takes four strings. Only the changed field is in the first, and the condition on
    // the loaded key 345 comes twice, around the one on key 0.
    EXPECT_EQ(b.updateStrings(), (QStringList{"qty=3", "saledetailid=345", "saledetailid=0", "saledetailid=345"}));
    EXPECT_EQ(b.deleteStrings(), (QStringList{"saledetailid=346"}));
    // What the server's parser reads back.
    const auto ins = parseInserted(b.insertStrings(), b.insertCount);
    // Stops here when parsing fails, since the next line reads through the result.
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
    // An update has to name the cleared field as remark=null, or the stored text would stay. In an
    // insert a null field is simply left out.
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
    // Rows close up after a delete, so deleting row 0 twice removes 345 and then 346.
    a.deleteRow(0);
    a.deleteRow(0);
    b.deleteRow(2);
    BuildDetailChangeLists(a, QStringLiteral("saledetailid"));
    BuildDetailChangeLists(b, QStringLiteral("saledetailid"));
    // The count covers only the latest build, here one delete, while the strings hold the three
    // keys of both builds in build order.
    EXPECT_EQ(detailBatch().deleteCount, 1);
    EXPECT_EQ(detailBatch().deleteStrings(),
              (QStringList{"saledetailid=345", "saledetailid=346", "saledetailid=347"}));
    bool hooked = false;
    setClearBatchHook([&] { hooked = true; });
    ClearBatch();
    // The hook refers to the local variable hooked, so it is removed before the test ends. scope
    // was declared earlier and is destroyed later, and its ClearBatch would otherwise write to a
    // variable that is gone.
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
    // The new row has a null key and zeros in its three id fields, so the insert shows which zeros
    // the key name turns into null.
    const int r = rs.appendRow({QVariant(), qint64(0), qint64(0), qint64(0), true, QDate(2013, 11, 13)});
    Q_UNUSED(r);
    rs.setValue(0, u"repairmodalid", 0);
    rs.setValue(0, u"isvalid", true);
    BuildDetailChangeLists(rs, QStringLiteral("devicedetailid"));
    // With this key, 0 becomes null for repairmodalid and shopid but stays 0 for repairtypeid.
    // Such a field is still named, unlike one that really holds null. A Date value is written with
    // a midnight time.
    EXPECT_EQ(detailBatch().insertStrings().mid(0, 2),
              (QStringList{"repairmodalid,shopid,repairtypeid,isvalid,buydate", "null,null,0,1,'2013-11-13 00:00:00'"}));
    EXPECT_EQ(detailBatch().updateStrings().at(0), QStringLiteral("repairmodalid=null,isvalid=1"));
    // This empties the batch only. The rows keep their pending changes, so the lists can be built
    // again below under other key names.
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
    // Large and small figures are written out in plain digits, with no exponent.
    EXPECT_EQ(sqlValueForm(1e21, FieldType::Float, "x", "k"), QStringLiteral("1000000000000000000000"));
    EXPECT_EQ(sqlValueForm(-0.0, FieldType::Float, "x", "k"), QStringLiteral("0"));
    EXPECT_EQ(sqlValueForm(qint64(-3), FieldType::Integer, "x", "k"), QStringLiteral("-3"));
    // Each single quote is doubled, so the two between b and c become four.
    EXPECT_EQ(sqlValueForm(QStringLiteral("a'b''c"), FieldType::String, "x", "k"), QStringLiteral("'a''b''''c'"));
    EXPECT_EQ(sqlValueForm(QVariant(), FieldType::String, "x", "k"), QStringLiteral("null"));
    EXPECT_EQ(sqlValueForm(false, FieldType::Boolean, "x", "k"), QStringLiteral("0"));
    const QLocale old;
    // German writes a decimal comma, and 15,5 would read as two values in a comma-separated list.
    // The old default is put back afterwards, which is reached even if the check fails, because
    // EXPECT_EQ does not return.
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
    // The delete must still find the stored row, so its condition uses the loaded key 347 and not
    // 1000.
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

// What a clerk does to the rows before he saves, and exactly what the save is sent:
// no delete lost, no row inserted or changed that the bill does not end up with.
TEST(DetailChangeLists, EditSequencesSendExactlyWhatChanged)
{
    // Each case edits freshly loaded rows and gives the full strings expected in the three lists;
    // an empty list means nothing of that kind is sent.
    struct Case {
        const char *name;
        std::function<void(RowSet &)> edit;
        QStringList inserted, updated, deleted;
    };
    const auto goods = [](RowSet &rs, int row, int id) { rs.setValue(row, u"goodsid", id); };
    const QVector<Case> cases = {
        {"a row added and deleted again",
         [&](RowSet &rs) {
             const int r = rs.appendRow();
             goods(rs, r, 20);
             rs.setValue(r, u"qty", 1);
             // The row was never loaded, so there is no stored row to delete and its insert
             // disappears too.
             rs.deleteRow(r);
         },
         {},
         {},
         {}},
        {"a row edited, then deleted",
         [&](RowSet &rs) {
             rs.setValue(1, u"qty", 9);
             rs.setValue(1, u"saledetailid", 5000);
             // The delete replaces the pending edits and goes by the loaded key 346, not the 5000
             // just entered.
             rs.deleteRow(1);
         },
         {},
         {},
         {"saledetailid=346"}},
        {"a row deleted and added again with the same goods",
         [&](RowSet &rs) {
             rs.deleteRow(1);
             // The same goods do not turn the pair into an update: the old key is deleted and a
             // new row inserted.
             const int r = rs.appendRow();
             goods(rs, r, 11);
             rs.setValue(r, u"qty", 2);
         },
         {"goodsid,qty", "11,2", "saledetailid=0", "", "saledetailid"},
         {},
         {"saledetailid=346"}},
        {"rows reordered by a sort",
         [&](RowSet &rs) { rs.sortBy(rs.fieldIndex(u"price"), Qt::DescendingOrder); },
         {},
         {},
         {}},
        {"a cell put back to its loaded value",
         [&](RowSet &rs) {
             rs.setValue(0, u"qty", 5);
             // The loaded qty is the number 1.0, so the text "1" has to count as the same value
             // for the change to vanish.
             rs.setValue(0, u"qty", QStringLiteral("1"));
         },
         {},
         {},
         {}},
        {"a cell put back while another stays changed",
         [&](RowSet &rs) {
             rs.setValue(0, u"qty", 5);
             rs.setValue(0, u"price", 99);
             rs.setValue(0, u"qty", 1.0);
         },
         {},
         {"price=99", "saledetailid=345", "saledetailid=0", "saledetailid=345"},
         {}},
        {"a row changed twice sends its last values once",
         [&](RowSet &rs) {
             rs.setValue(2, u"remark", QStringLiteral("first"));
             rs.setValue(2, u"remark", QStringLiteral("o'k"));
         },
         {},
         {"remark='o''k'", "saledetailid=347", "saledetailid=0", "saledetailid=347"},
         {}},
        {"a new row's cell cleared again is left out",
         [&](RowSet &rs) {
             const int r = rs.appendRow();
             goods(rs, r, 30);
             rs.setValue(r, u"remark", QStringLiteral("x"));
             rs.setValue(r, u"remark", QVariant());
         },
         {"goodsid", "30", "saledetailid=0", "", "saledetailid"},
         {},
         {}},
        {"a row changed in a sorted view, then deleted there",
         [&](RowSet &rs) {
             rs.sortBy(rs.fieldIndex(u"price"), Qt::DescendingOrder); // 347, 346, 345
             // Row numbers follow the sorted order, so row 0 is 347 and row 2 is 345.
             rs.setValue(0, u"qty", 7);
             rs.deleteRow(2);
         },
         {},
         {"qty=7", "saledetailid=347", "saledetailid=0", "saledetailid=347"},
         {"saledetailid=345"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BatchScope scope;
        RowSet rs;
        rs.load(saleDetail());
        c.edit(rs);
        BuildDetailChangeLists(rs, QStringLiteral("saledetailid"));
        const DetailBatch &b = detailBatch();
        EXPECT_EQ(b.insertStrings(), c.inserted);
        EXPECT_EQ(b.updateStrings(), c.updated);
        EXPECT_EQ(b.deleteStrings(), c.deleted);
        // Ties the count to the strings: one insert gives five strings, so the width must be 5,
        // and likewise 4 for an update.
        EXPECT_EQ(b.insertCount * kInsertedRowWidth, c.inserted.size());
        EXPECT_EQ(b.updateCount * kUpdatedRowWidth, c.updated.size());
        EXPECT_EQ(b.deleteCount, c.deleted.size());
        ClearBatch();
    }
}

// A bill of 500 rows: every row once, in the order entered, and the server's parser reads
// them all back; deleting every other loaded row sends each of those keys once.
TEST(DetailChangeLists, FiveHundredRows)
{
    BatchScope scope;
    RowSet rs;
    rs.load(saleDetail());
    for (int i = 0; i < 500; ++i) {
        const int r = rs.appendRow();
        rs.setValue(r, u"goodsid", 1000 + i);
        rs.setValue(r, u"qty", i + 1);
    }
    rs.deleteRow(0);
    rs.deleteRow(1); // 347, now second
    BuildDetailChangeLists(rs, QStringLiteral("saledetailid"));
    const DetailBatch &b = detailBatch();
    // The loop below reads entries 0 to 499, so a wrong count has to stop the test first.
    ASSERT_EQ(b.insertCount, 500);
    const auto ins = parseInserted(b.insertStrings(), b.insertCount);
    ASSERT_TRUE(ins);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(ins->at(i).values, QStringLiteral("%1,%2").arg(1000 + i).arg(i + 1));
    EXPECT_EQ(b.deleteStrings(), (QStringList{"saledetailid=345", "saledetailid=347"}));
    // The loaded row left, 346, was moved by the deletes but not edited, so it sends no update.
    EXPECT_EQ(b.updateCount, 0);
}
