#include "client/common/rowset.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace vendrel;
using namespace vendrel::client;

namespace {
RowPacket goodsPacket()
{
    RowPacket p;
    p.fields = {{"goodsid", FieldType::Integer, 0},
                {"goodsname", FieldType::String, 50},
                {"qty", FieldType::Integer, 0},
                {"price", FieldType::Decimal, 0},
                {"billdate", FieldType::DateTime, 0},
                {"by_unit", FieldType::String, 10}};
    const QDateTime d(QDate(2013, 11, 13), QTime(9, 30));
    p.rows = {
        {qint64(1), QStringLiteral("张三冰箱"), qint64(2), 15.5, d, QStringLiteral("台")},
        {qint64(2), QStringLiteral("阿里空调"), qint64(1), 2000.0, d.addDays(1), QStringLiteral("台")},
        {qint64(3), QStringLiteral("白云洗衣机"), QVariant(), 999.99, QVariant(), QStringLiteral("台")},
        {qint64(4), QStringLiteral("李四热水器"), qint64(5), 0.1, d.addDays(-1), QStringLiteral("个")},
        {qint64(5), QVariant(), qint64(3), 0.2, d, QStringLiteral("个")},
    };
    return p;
}

QStringList column(const RowSet &rs, const char *field)
{
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, QString::fromLatin1(field)).toString();
    return out;
}
} // namespace

TEST(RowSet, LoadFieldsAndCurrentRecord)
{
    RowSet rs;
    EXPECT_FALSE(rs.isActive());
    EXPECT_TRUE(rs.eof());
    rs.load(goodsPacket());
    EXPECT_TRUE(rs.isActive());
    EXPECT_EQ(rs.rowCount(), 5);
    EXPECT_EQ(rs.fieldCount(), 6);
    EXPECT_EQ(rs.fieldIndex(u"GoodsName"), 1);
    EXPECT_EQ(rs.fieldIndex(u"nothing"), -1);
    EXPECT_EQ(rs.currentRow(), 0);
    EXPECT_EQ(rs.recNo(), 1);
    int seen = 0;
    for (rs.first(); !rs.eof(); rs.next())
        ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(rs.currentRow(), 4);
    rs.prior();
    EXPECT_EQ(rs.fieldValue(u"goodsid").toLongLong(), 4);
    rs.close();
    EXPECT_FALSE(rs.isActive());
    EXPECT_EQ(rs.rowCount(), 0);
    EXPECT_EQ(rs.currentRow(), -1);
}

TEST(RowSet, Locate)
{
    RowSet rs;
    rs.load(goodsPacket());
    EXPECT_TRUE(rs.locate(u"goodsid", 3));
    EXPECT_EQ(rs.currentRow(), 2);
    EXPECT_TRUE(rs.locate(u"goodsid", QStringLiteral("4"))); // converted to the field's type
    EXPECT_EQ(rs.currentRow(), 3);
    EXPECT_TRUE(rs.locate(u"goodsname", QStringLiteral("白云"), {false, true}));
    EXPECT_EQ(rs.currentRow(), 2);
    EXPECT_FALSE(rs.locate(u"goodsname", QStringLiteral("白云")));
    EXPECT_EQ(rs.currentRow(), 2); // unchanged after a miss
    EXPECT_TRUE(rs.locate(u"goodsname", QVariant()));
    EXPECT_EQ(rs.currentRow(), 4);
    EXPECT_TRUE(rs.locate(u"by_unit", QStringLiteral("个")));
    EXPECT_EQ(rs.currentRow(), 3);
}

TEST(RowSet, SortByPinyinNullsFirstAndBackToServerOrder)
{
    RowSet rs;
    rs.load(goodsPacket());
    rs.setCurrentRow(0); // 张三冰箱
    ASSERT_TRUE(rs.sortBy(1, Qt::AscendingOrder));
    EXPECT_EQ(column(rs, "goodsname"),
              (QStringList{"", "阿里空调", "白云洗衣机", "李四热水器", "张三冰箱"}));
    EXPECT_EQ(rs.value(rs.currentRow(), 0).toLongLong(), 1); // the current record stays
    ASSERT_TRUE(rs.sortBy(1, Qt::DescendingOrder));
    EXPECT_EQ(column(rs, "goodsname"),
              (QStringList{"张三冰箱", "李四热水器", "白云洗衣机", "阿里空调", ""}));
    rs.clearSort();
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"1", "2", "3", "4", "5"}));
}

TEST(RowSet, SortNumbersDatesAndTiesKeepServerOrder)
{
    RowSet rs;
    rs.load(goodsPacket());
    ASSERT_TRUE(rs.sortBy(rs.fieldIndex(u"price")));
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"4", "5", "1", "3", "2"}));
    ASSERT_TRUE(rs.sortBy(rs.fieldIndex(u"qty"), Qt::DescendingOrder));
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"4", "5", "1", "2", "3"})); // null last descending
    ASSERT_TRUE(rs.sortBy(rs.fieldIndex(u"billdate")));
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"3", "4", "1", "5", "2"})); // 1 and 5 tie: server order
    ASSERT_TRUE(rs.sortBy(rs.fieldIndex(u"by_unit")));
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"4", "5", "1", "2", "3"})); // 个 (ge) before 台 (tai)
}

TEST(RowSet, SortIgnoresCaseAndPutsLatinFirst)
{
    RowSet rs;
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0}, {"name", FieldType::String, 20}};
    p.rows = {{qint64(1), QStringLiteral("banana")}, {qint64(2), QStringLiteral("橙子")},
              {qint64(3), QStringLiteral("Apple")}, {qint64(4), QStringLiteral("apple")},
              {qint64(5), QStringLiteral("Cherry")}, {qint64(6), QStringLiteral("12号")},
              {qint64(7), QStringLiteral("奥克斯")}};
    rs.load(p);
    rs.sortBy(1);
    // Digits, Latin letters (case ignored, ties in server order), then Han by pinyin.
    EXPECT_EQ(column(rs, "id"), (QStringList{"6", "3", "4", "1", "5", "7", "2"}));
}

TEST(RowSet, SortOfAnEditedTextFieldSeesTheNewValue)
{
    RowSet rs;
    rs.load(goodsPacket());
    rs.sortBy(1);
    rs.setValue(rs.rowCount() - 1, 1, QStringLiteral("啊")); // 张三冰箱 -> 啊 (a, after 阿 in pinyin order)
    rs.sortBy(1);
    EXPECT_EQ(column(rs, "goodsname").mid(0, 4), (QStringList{"", "阿里空调", "啊", "白云洗衣机"}));
}

TEST(RowSet, FilterAndTextFilter)
{
    RowSet rs;
    rs.load(goodsPacket());
    rs.setFilter([](const RowSet &s, int sr) { return s.storageValue(sr, 2).toLongLong() >= 2; });
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"1", "4", "5"}));
    rs.setTextFilter({"goodsname", "by_unit"}, QStringLiteral("个"));
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"4", "5"}));
    rs.setTextFilter({"goodsname"}, QStringLiteral("冰箱"));
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"1"}));
    rs.sortBy(0, Qt::DescendingOrder); // sorting keeps the filter
    rs.setTextFilter({"by_unit"}, QStringLiteral("台"));
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"3", "2", "1"}));
    rs.clearFilter();
    EXPECT_EQ(rs.rowCount(), 5);
}

TEST(RowSet, Aggregates)
{
    RowSet rs;
    rs.load(goodsPacket());
    const int qty = rs.fieldIndex(u"qty"), price = rs.fieldIndex(u"price"), name = 1;
    EXPECT_EQ(rs.aggregate(qty, Aggregate::Sum).toLongLong(), 11);
    EXPECT_EQ(rs.aggregate(qty, Aggregate::Count).toLongLong(), 4);
    EXPECT_DOUBLE_EQ(rs.aggregate(qty, Aggregate::Avg).toDouble(), 11.0 / 4);
    EXPECT_EQ(rs.aggregate(qty, Aggregate::Min).toLongLong(), 1);
    EXPECT_EQ(rs.aggregate(qty, Aggregate::Max).toLongLong(), 5);
    EXPECT_EQ(rs.aggregate(name, Aggregate::Min).toString(), QStringLiteral("阿里空调"));
    EXPECT_EQ(rs.aggregate(name, Aggregate::Count).toLongLong(), 4);
    EXPECT_DOUBLE_EQ(rs.sum(price), 15.5 + 2000.0 + 999.99 + 0.1 + 0.2);
    rs.sortBy(1, Qt::DescendingOrder); // aggregates do not depend on the order
    EXPECT_EQ(rs.aggregate(qty, Aggregate::Sum).toLongLong(), 11);
    EXPECT_EQ(rs.aggregate(qty, Aggregate::Count).toLongLong(), 4);
    rs.setTextFilter({"by_unit"}, QStringLiteral("个"));
    EXPECT_NEAR(rs.sum(price), 0.3, 1e-15); // over the view only
    EXPECT_EQ(rs.aggregate(qty, Aggregate::Max).toLongLong(), 5);
    rs.setTextFilter({"by_unit"}, QStringLiteral("none"));
    EXPECT_EQ(rs.aggregate(qty, Aggregate::Sum).toLongLong(), 0);
    EXPECT_FALSE(rs.aggregate(qty, Aggregate::Avg).isValid());
}

TEST(RowSet, CompensatedSumOfMoney)
{
    RowSet rs;
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0}, {"amount", FieldType::Decimal, 0}};
    for (int i = 0; i < 1000; ++i)
        p.rows.append({qint64(i), 0.1});
    rs.load(p);
    EXPECT_EQ(rs.sum(1), 100.0);
}

TEST(RowSet, EditsAreConvertedAndLogged)
{
    RowSet rs;
    rs.load(goodsPacket());
    EXPECT_FALSE(rs.hasChanges());
    EXPECT_TRUE(rs.setValue(0, u"qty", QStringLiteral("7")));
    EXPECT_EQ(rs.value(0, u"qty").typeId(), QMetaType::LongLong);
    EXPECT_FALSE(rs.setValue(0, u"qty", QStringLiteral("seven"))); // refused, nothing changes
    EXPECT_FALSE(rs.setValue(0, u"qty", 1.5));
    EXPECT_TRUE(rs.setValue(0, u"price", QStringLiteral("12.25")));
    EXPECT_TRUE(rs.setValue(0, u"billdate", QStringLiteral("2014-01-02 03:04:05")));
    EXPECT_EQ(rs.value(0, u"billdate").toDateTime(), QDateTime(QDate(2014, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(rs.status(0), RowStatus::Modified);
    EXPECT_EQ(rs.originalValue(0, 2).toLongLong(), 2);
    EXPECT_TRUE(rs.isFieldChanged(0, 2));
    EXPECT_FALSE(rs.isFieldChanged(0, 1));
    EXPECT_EQ(rs.changes(), (QVector<RowSet::Change>{{RowStatus::Modified, 0}}));
    // Back to the loaded values: no change left.
    rs.setValue(0, u"qty", 2);
    rs.setValue(0, u"price", 15.5);
    rs.setValue(0, u"billdate", QDateTime(QDate(2013, 11, 13), QTime(9, 30)));
    EXPECT_EQ(rs.status(0), RowStatus::Unchanged);
    EXPECT_FALSE(rs.hasChanges());
    // An empty text clears a number to null.
    EXPECT_TRUE(rs.setValue(0, u"qty", QString()));
    EXPECT_TRUE(rs.value(0, u"qty").isNull());
    // Calculated and unknown fields cannot be set.
    EXPECT_FALSE(rs.setValue(0, u"none", 1));
}

// A text cell loaded null takes an empty text as the null it held: the row stays as
// loaded, also after a text typed there was cleared again. A text loaded non-empty and
// cleared is a change; so is an empty text in a new row's cell, which keeps it.
TEST(RowSet, AnEmptyTextInATextCellLoadedNullIsNoChange)
{
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0}, {"remark", FieldType::String, 50}};
    p.rows = {{qint64(1), QVariant()}, {qint64(2), QStringLiteral("x")}};
    RowSet rs;
    rs.load(p);
    EXPECT_TRUE(rs.setValue(0, u"remark", QStringLiteral("")));
    EXPECT_FALSE(rs.hasChanges());
    EXPECT_TRUE(rs.value(0, u"remark").isNull());
    rs.setValue(0, u"remark", QStringLiteral("abc"));
    rs.setValue(0, u"remark", QStringLiteral(""));
    EXPECT_FALSE(rs.hasChanges());
    rs.setValue(1, u"remark", QStringLiteral(""));
    EXPECT_EQ(rs.changes(), (QVector<RowSet::Change>{{RowStatus::Modified, 1}}));
    EXPECT_EQ(rs.value(1, u"remark"), QVariant(QString("")));
    const int r = rs.appendRow();
    rs.setValue(r, u"remark", QStringLiteral(""));
    EXPECT_FALSE(rs.value(r, u"remark").isNull());
}

// Numbers typed with a Chinese input method or pasted from a spreadsheet's cells are
// read as the same numbers typed in ASCII; other texts are still refused.
TEST(RowSet, NumberTextsInFullWidthOrWithACurrencySignAreRead)
{
    const struct {
        const char16_t *field;
        QString text;
        QVariant value; // invalid: refused
    } cases[] = {
        {u"price", QStringLiteral("１２．５"), 12.5},
        {u"price", QStringLiteral("¥1,200.00"), 1200.0},
        {u"price", QStringLiteral("￥１，２００．５"), 1200.5},
        {u"price", QStringLiteral("$ 8.8"), 8.8},
        {u"price", QStringLiteral("\u3000－３\u3000"), -3.0},
        {u"price", QStringLiteral("12元"), QVariant()},
        {u"price", QStringLiteral("¥"), QVariant()},
        {u"qty", QStringLiteral("１２"), qint64(12)},
        {u"qty", QStringLiteral("1,200"), qint64(1200)},
        {u"qty", QStringLiteral("１.５"), QVariant()},
        {u"qty", QStringLiteral("¥¥3"), QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        RowSet rs;
        rs.load(goodsPacket());
        const QVariant before = rs.value(0, c.field);
        EXPECT_EQ(rs.setValue(0, c.field, c.text), c.value.isValid());
        if (c.value.isValid())
            EXPECT_EQ(rs.value(0, c.field), c.value);
        else
            EXPECT_EQ(rs.value(0, c.field), before);
    }
}

TEST(RowSet, InsertDeleteAcceptAndCancel)
{
    RowSet rs;
    rs.load(goodsPacket());
    const int r = rs.appendRow({qint64(0), QStringLiteral("新"), qint64(1), 9.5, QVariant(), QVariant()});
    EXPECT_EQ(r, 5);
    EXPECT_EQ(rs.currentRow(), 5);
    rs.insertRow(0); // an empty row at the top
    EXPECT_EQ(rs.rowCount(), 7);
    EXPECT_EQ(rs.status(rs.storageRow(0)), RowStatus::Inserted);
    rs.deleteRow(0); // inserted then deleted: nothing to send
    EXPECT_EQ(rs.status(6), RowStatus::Discarded);
    rs.deleteRow(rs.rowOfStorage(1)); // a loaded row
    rs.setValue(rs.rowOfStorage(2), u"qty", 4);
    EXPECT_EQ(rs.changes(), (QVector<RowSet::Change>{{RowStatus::Inserted, 5},
                                                      {RowStatus::Deleted, 1},
                                                      {RowStatus::Modified, 2}}));
    EXPECT_EQ(rs.rowCount(), 5);

    RowSet copy;
    copy.load(goodsPacket());
    copy.appendRow();
    copy.deleteRow(0);
    copy.setValue(0, u"qty", 9);
    copy.cancelChanges();
    EXPECT_FALSE(copy.hasChanges());
    EXPECT_EQ(column(copy, "qty"), (QStringList{"2", "1", "", "5", "3"}));

    rs.acceptChanges();
    EXPECT_FALSE(rs.hasChanges());
    EXPECT_EQ(column(rs, "goodsid"), (QStringList{"1", "3", "4", "5", "0"}));
    EXPECT_EQ(rs.value(1, u"qty").toLongLong(), 4);
    EXPECT_EQ(rs.status(1), RowStatus::Unchanged);
}

// While the removal of a row is announced, the current row is one that is there: a
// grid or a lower list that reads the current row then reads a real one (the last
// row's removal used to leave the current row past the end).
TEST(RowSet, TheCurrentRowIsARealOneWhileARemovalIsAnnounced)
{
    struct Case {
        int current, removed, currentAfter;
    } const cases[] = {{4, 4, 3}, {2, 2, 2}, {3, 1, 1}, {0, 3, 3}};
    for (const Case &c : cases) {
        RowSet rs;
        rs.load(goodsPacket());
        rs.setCurrentRow(c.current);
        const QVariant before = rs.fieldValue(u"goodsid");
        QVariant heard;
        int heardAt = -9;
        QObject::connect(&rs, &RowSet::rowsRemoved, [&] {
            heardAt = rs.currentRow();
            heard = rs.fieldValue(u"goodsid");
        });
        rs.deleteRow(c.removed);
        EXPECT_GE(heardAt, 0) << c.current << "/" << c.removed;
        EXPECT_LT(heardAt, rs.rowCount()) << c.current << "/" << c.removed;
        EXPECT_FALSE(heard.isNull()) << c.current << "/" << c.removed;
        if (c.current != c.removed)
            EXPECT_EQ(heard, before) << "the current row stays itself while the removal is heard";
        EXPECT_EQ(rs.currentRow(), c.currentAfter) << c.current << "/" << c.removed;
    }
}

// The rows are kept by column: texts of a column in one buffer, edits appended to it
// and the buffer compacted when changes are accepted; a cell that is not of its
// field's type (a packet built by hand, a date the server sent as text) keeps the
// exact value it came with through edits of its row, sorts and a cancel.
TEST(RowSet, EditedTextsAndCellsOfAnotherTypeSurviveAcceptCancelAndSort)
{
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0}, {"name", FieldType::String, 20}, {"made", FieldType::Date, 0}};
    p.rows = {{qint64(1), QStringLiteral("冰箱"), QDate(2013, 1, 2)},
              {int(2), QStringLiteral("空调"), QStringLiteral("2013-02-30")},
              {qint64(3), QString(), QVariant()},
              {qint64(4), QStringLiteral("彩电"), QDate(2012, 5, 6)}};
    RowSet rs;
    rs.load(p);
    EXPECT_EQ(rs.value(1, u"id").typeId(), QMetaType::Int);
    EXPECT_EQ(rs.value(1, u"made"), QVariant(QStringLiteral("2013-02-30")));
    EXPECT_EQ(rs.value(0, u"made"), QVariant(QDate(2013, 1, 2)));

    // Many edits of one text cell, a long one, then back and forth.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(rs.setValue(0, u"name", QString(i + 1, QChar(u'冰'))));
    ASSERT_TRUE(rs.setValue(3, u"name", QStringLiteral("阿姨电视")));
    EXPECT_EQ(rs.value(0, u"name").toString(), QString(50, QChar(u'冰')));
    EXPECT_EQ(rs.value(1, u"id").typeId(), QMetaType::Int) << "a neighbour's cell keeps its type";

    // Sorted by the edited texts (pinyin, nulls first).
    rs.sortBy(1);
    EXPECT_EQ(column(rs, "id"), (QStringList{"3", "4", "1", "2"}));
    rs.clearSort();

    RowSet cancelled;
    cancelled.load(p);
    cancelled.setValue(1, u"name", QStringLiteral("变了"));
    cancelled.setValue(1, u"made", QDate(2020, 1, 1));
    cancelled.deleteRow(2);
    cancelled.cancelChanges();
    EXPECT_EQ(column(cancelled, "name"), (QStringList{"冰箱", "空调", "", "彩电"}));
    EXPECT_EQ(cancelled.value(1, u"made"), QVariant(QStringLiteral("2013-02-30")));
    EXPECT_EQ(cancelled.value(1, u"id").typeId(), QMetaType::Int);

    // Accepted with a row deleted: the kept rows keep their texts and odd cells.
    rs.deleteRow(2);
    rs.appendRow({qint64(5), QStringLiteral("新的"), QStringLiteral("2014-03-04")});
    rs.acceptChanges();
    EXPECT_EQ(column(rs, "id"), (QStringList{"1", "2", "4", "5"}));
    EXPECT_EQ(column(rs, "name"), (QStringList{QString(50, QChar(u'冰')), "空调", "阿姨电视", "新的"}));
    EXPECT_EQ(rs.value(1, u"made"), QVariant(QStringLiteral("2013-02-30")));
    EXPECT_EQ(rs.value(3, u"made"), QVariant(QDate(2014, 3, 4))) << "converted to the field's type";
    EXPECT_EQ(rs.value(1, u"id").typeId(), QMetaType::Int);
    rs.sortBy(2, Qt::DescendingOrder); // dates; the text that is no date is null to a sort
    EXPECT_EQ(column(rs, "id"), (QStringList{"5", "1", "4", "2"}));
}

TEST(RowSet, CalculatedFields)
{
    RowSet rs;
    rs.load(goodsPacket());
    const int amount = rs.addCalculatedField({"amount", FieldType::Decimal, 0}, [](const RowSet &s, int sr) {
        const QVariant q = s.storageValue(sr, 2), p = s.storageValue(sr, 3);
        return q.isNull() ? QVariant() : QVariant(q.toDouble() * p.toDouble());
    });
    EXPECT_EQ(amount, 6);
    EXPECT_TRUE(rs.isCalculated(amount));
    EXPECT_DOUBLE_EQ(rs.value(0, amount).toDouble(), 31.0);
    EXPECT_FALSE(rs.sortBy(amount));
    EXPECT_FALSE(rs.setValue(0, amount, 1));
    EXPECT_DOUBLE_EQ(rs.sum(amount), 31.0 + 2000.0 + 0.5 + 0.6000000000000001);
    rs.load(goodsPacket()); // kept across loads
    EXPECT_EQ(rs.fieldIndex(u"amount"), 6);
    // A calculated field takes the place of a data field of its name (marks computed
    // by the form where the rows carry a column "selectflag").
    RowSet marks;
    marks.addCalculatedField({"qty", FieldType::Boolean, 0}, [](const RowSet &, int) { return QVariant(true); });
    marks.load(goodsPacket());
    EXPECT_TRUE(marks.isCalculated(marks.fieldIndex(u"qty")));
    EXPECT_EQ(marks.value(0, u"qty"), QVariant(true));
}

// A row handed to a form: the view's row (sorted here), every field by its name in
// lower case, a calculated one too.
TEST(RowSet, RowValuesAreTheViewRowsFieldsByLowerCaseName)
{
    RowPacket p = goodsPacket();
    p.fields[1].name = QStringLiteral("GoodsName");
    RowSet rs;
    rs.load(p);
    rs.addCalculatedField({"double_qty", FieldType::Integer, 0},
                          [](const RowSet &s, int sr) { return QVariant(s.storageValue(sr, 2).toLongLong() * 2); });
    ASSERT_TRUE(rs.sortBy(0, Qt::DescendingOrder));
    const QVariantMap row = rs.rowValues(0);
    EXPECT_EQ(row.keys(), (QStringList{"billdate", "by_unit", "double_qty", "goodsid", "goodsname", "price", "qty"}));
    EXPECT_EQ(row.value("goodsid").toLongLong(), 5);
    EXPECT_TRUE(row.value("goodsname").isNull());
    EXPECT_EQ(row.value("double_qty").toLongLong(), 6);
    EXPECT_EQ(rs.rowValues(1).value("goodsname").toString(), QStringLiteral("李四热水器"));
}

TEST(RowSet, NotificationsAreGroupedWhileControlsAreDisabled)
{
    RowSet rs;
    rs.load(goodsPacket());
    int resets = 0, values = 0;
    QObject::connect(&rs, &RowSet::resetDone, [&] { ++resets; });
    QObject::connect(&rs, &RowSet::valueChanged, [&] { ++values; });
    rs.disableControls();
    rs.setValue(0, 2, 9);
    rs.sortBy(1);
    rs.appendRow();
    rs.enableControls();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(values, 0);
    rs.setValue(0, 2, 8);
    EXPECT_EQ(values, 1);
}

TEST(ValueText, Forms)
{
    EXPECT_EQ(valueText(15.5, FieldType::Decimal), QStringLiteral("15.5"));
    EXPECT_EQ(valueText(2.0, FieldType::Float), QStringLiteral("2"));
    EXPECT_EQ(valueText(1234567.891, FieldType::Decimal, 2, true), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(valueText(1e20, FieldType::Float), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(valueText(QDate(2013, 11, 13), FieldType::Date), QStringLiteral("2013-11-13"));
    EXPECT_EQ(valueText(QDateTime(QDate(2013, 11, 13), QTime(9, 30)), FieldType::DateTime),
              QStringLiteral("2013-11-13 09:30:00"));
    EXPECT_EQ(valueText(true, FieldType::Boolean), QStringLiteral("True"));
    EXPECT_EQ(valueText(QVariant(), FieldType::Integer), QString());
}

// A figure shown at fixed places is the one a column of that scale stores: its decimal
// text rounded half up, where the binary value of 1.005 lies just below the half.
TEST(ValueText, FixedPlacesRoundTheFiguresTextHalfUp)
{
    struct Case {
        double value;
        int places;
        bool thousands;
        const char *text;
    } const cases[] = {
        {1.005, 2, false, "1.01"},
        {-1.005, 2, false, "-1.01"},
        {2.675, 2, false, "2.68"},
        {1.00495, 2, false, "1.00"},
        {-0.001, 2, false, "0.00"},
        {12.5, 2, false, "12.50"},
        {1234.005, 2, true, "1,234.01"},
        {0.00005, 4, false, "0.0001"},
        {1e20, 2, false, "100000000000000000000.00"},
        // Figures of 12 to 14 whole digits keep the cent their column stores: their
        // doubles lie a little below (123456789012.345 is ...012.344999) or above it.
        {123456789012.345, 2, false, "123456789012.35"},
        {-123456789012.345, 2, true, "-123,456,789,012.35"},
        {9999999999999.99, 2, true, "9,999,999,999,999.99"},
        {12345678901234.5, 0, false, "12345678901235"},
        {-12345678.9, 2, true, "-12,345,678.90"},
        {0.0, 2, true, "0.00"},
        {-0.0, 2, false, "0.00"},
        {999.5, 0, true, "1,000"},
        {-1234.5, -1, true, "-1,234.5"},
        {0.3333, -1, false, "0.3333"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(valueText(c.value, FieldType::Decimal, c.places, c.thousands), QString::fromLatin1(c.text))
            << c.value;
}

// The figures of a column add up exactly: as they are (0.9999, four places shown, which
// a sum footer then rounds once), or each rounded to fixed places first (three lines of
// 0.3333 at two places add up to 0.99), and long columns of cents to the cent where a
// double sum drifts.
TEST(RowSet, FiguresAddExactlyAsTheyAreOrRoundedFirst)
{
    struct Case {
        const char *what;
        QVector<QVariant> values;
        int places;
        const char *sum;
        int placesShown;
        bool exact;
    };
    const Case cases[] = {
        {"rounded lines", {0.3333, 0.3333, 0.3333}, 2, "0.99", 2, true},
        {"lines as they are", {0.3333, 0.3333, 0.3333}, -1, "0.9999", 4, true},
        {"halves up at two places", {4.995, 4.995}, 2, "10", 0, true},
        {"whole figures", {100.0, 30.0}, -1, "130", 0, true},
        {"nulls skipped", {QVariant(), 1.5, QVariant()}, -1, "1.5", 1, true},
        {"large and negative", {99999999999.99, -12345678.9, 0.01}, 2, "99987654321.1", 2, true},
        {"beyond a stored figure", {1e15, 1.0}, 2, "1", 2, false},
        {"more places than a decimal holds", {0.123456, 1.0}, -1, "1", 0, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        RowPacket p;
        p.fields = {{"amount", FieldType::Decimal, 0}};
        for (const QVariant &v : k.values)
            p.rows.append(QVector<QVariant>{v});
        RowSet rs;
        rs.load(p);
        const RowSet::Figures f = rs.figures(0, k.places);
        EXPECT_EQ(f.sum.toString(), QString::fromLatin1(k.sum));
        EXPECT_EQ(f.exact, k.exact);
        if (k.exact && k.places < 0)
            EXPECT_EQ(f.places, k.placesShown);
    }

    RowPacket cents;
    cents.fields = {{"amount", FieldType::Decimal, 0}};
    for (int i = 0; i < 100000; ++i)
        cents.rows.append(QVector<QVariant>{i % 2 ? 0.1 : 0.2});
    RowSet rs;
    rs.load(cents);
    EXPECT_EQ(rs.figures(0, 2).sum.toString(), QStringLiteral("15000"));
    const RowSet::Spread spread = rs.spread(0, true);
    EXPECT_EQ(spread.low, 0.1);
    EXPECT_EQ(spread.high, 0.2);
    EXPECT_EQ(spread.places, 1);
}
