// SPDX-License-Identifier: GPL-3.0-or-later
// How each delivered layout looks on paper, over the data sets of its tests with long values
// a clerk meets (a company's full name as the customer, a generated code): no caption or
// value cut off at its box or running over its neighbour, nothing past the page's margins.
#include "billdata.h"
#include "print/engine/layout.h"
#include "print/engine/template.h"
#include "print/lib/printconfig.h"
#include "print/lib/printjob.h"
#include "servicedata.h"

#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::print;

namespace {

// The values the layouts must show whole, by the field that holds them.
const std::pair<const char *, const char *> kLongValues[] = {
    {"by_customer", "杭州西湖区维德家电销售服务有限公司"}, // seventeen characters
    {"billcode", "WX202701010001"},
    {"by_billcode", "WX202701010001"},
    {"tablecode", "WX202701010001"},
    {"by_goodsname", "美的变频冷暖空调KFR-35GW/BP3DN8Y-PH200"}, // thirty characters
    {"goodsname", "美的变频冷暖空调KFR-35GW/BP3DN8Y-PH200"},
    {"fullname", "杭州西湖区维德家电销售服务有限公司"},
    {"adr", "浙江省杭州市西湖区文三路888号华星科技大厦东楼1201室"},
    {"by_adr", "浙江省杭州市西湖区文三路888号华星科技大厦东楼1201室"},
    {"phone", "0571-88886666"},
    {"by_phone", "0571-88886666"},
    {"linkman", "欧阳建国"},
    {"remark", "周末上午送货上门\n到达前请先电话联系"}, // a remark of two lines
};

// The partner list's partners go by their company's full name.
const std::pair<const char *, const char *> kPartnerListValues[] = {{"name", "杭州西湖区维德家电销售服务有限公司"}};
constexpr int kPartnerList = 803;

// The widest codes and amounts a dealer prints: a goods code of its fourteen characters in
// capitals and digits (the widest a code takes), a service item's and a bill's codes as
// long, and an amount of eight whole digits; a profit or loss is a loss.
const char kWidestCode[] = "KFR35GW0123456";
const std::pair<const char *, const char *> kWidestCodes[] = {{"by_goodsno", kWidestCode},
                                                              {"tablecode", kWidestCode},
                                                              {"by_serviceno", kWidestCode},
                                                              {"by_no", kWidestCode},
                                                              {"billcode", "WX202701010001"},
                                                              {"by_billcode", "WX202701010001"},
                                                              {"by_referbillcode", "WX202701010001"},
                                                              {"by_orderbillcode", "WX202701010001"}};
constexpr double kWidestAmount = 12345678;
const QStringList kOtherAmounts = {QStringLiteral("subsidy"), QStringLiteral("ar"), QStringLiteral("ap"),
                                   QStringLiteral("balance")};

void lengthen(report::ReportData &data, int reportNo)
{
    std::vector<std::pair<const char *, const char *>> values(std::begin(kLongValues), std::end(kLongValues));
    if (reportNo == kPartnerList)
        values.insert(values.end(), std::begin(kPartnerListValues), std::end(kPartnerListValues));
    for (const QString &name : data.names()) {
        RowPacket p = *data.find(name);
        for (const auto &[field, value] : values) {
            const int f = p.fieldIndex(QString::fromUtf8(field));
            if (f < 0)
                continue;
            for (QVector<QVariant> &row : p.rows)
                row[f] = QString::fromUtf8(value);
        }
        data.set(name, p);
    }
}

// Every code of the layout's data sets at its widest, every amount (a field named …amount,
// a row's subsidy, a partner's receivable, payable and balance) of eight whole digits.
void widen(report::ReportData &data)
{
    for (const QString &name : data.names()) {
        RowPacket p = *data.find(name);
        for (const auto &[field, value] : kWidestCodes)
            if (const int f = p.fieldIndex(QString::fromUtf8(field)); f >= 0)
                for (QVector<QVariant> &row : p.rows)
                    row[f] = QString::fromUtf8(value);
        for (int f = 0; f < p.fields.size(); ++f) {
            const QString field = p.fields[f].name.toLower();
            if (!field.endsWith(QLatin1String("amount")) && !kOtherAmounts.contains(field))
                continue;
            for (QVector<QVariant> &row : p.rows)
                row[f] = field == QLatin1String("plamount") ? -kWidestAmount : kWidestAmount;
        }
        data.set(name, p);
    }
}

// The layout's data sets as its tests make them, of two rows; a waybill's sender and
// addressee; one row of any columns in each data set of another layout.
report::ReportData layoutData(const PrintDefinition &d)
{
    std::optional<report::ReportData> data = test::billLayoutData(d.flag2, 2);
    if (!data)
        data = test::serviceLayoutData(d.flag2, test::serviceLayoutRowsSet(d.flag2), 2);
    if (!data) {
        data = report::ReportData{};
        for (int k = 1; k <= d.qty; ++k) {
            RowPacket p;
            if (d.flag1 == 10) {
                QVector<QVariant> row;
                for (const char *side : {"collection", "mailing"})
                    for (const auto &[field, value] : {std::pair{"country", "中国"},
                                                       {"province", "浙江省"},
                                                       {"city", "杭州市"},
                                                       {"district", "西湖区"},
                                                       {"adr", "文三路888号华星科技大厦东楼1201室"},
                                                       {"linkman", "张三丰"},
                                                       {"zip", "310000"},
                                                       {"phone", "13900001111"}}) {
                        p.fields.append({QString::fromUtf8(side) + QString::fromUtf8(field), FieldType::String, 50});
                        row << QString::fromUtf8(value);
                    }
                p.fields.append({QStringLiteral("billdate"), FieldType::Date, 0});
                row << QDate(2024, 5, 1);
                p.rows = {row};
            } else {
                p.fields = {{QStringLiteral("billid"), FieldType::Integer, 0},
                            {QStringLiteral("name"), FieldType::String, 50}};
                p.rows = {{1, QStringLiteral("甲")}};
            }
            data->set(report::dataSetName(k), p);
        }
    }
    lengthen(*data, d.flag2);
    return *data;
}

QString describe(const report::LaidItem &i)
{
    return i.object->name + QStringLiteral(" [") + i.lines.join(u'/') + u']';
}

// No text of the laid report cut off at its box, over its neighbour or past the margins.
void expectWhole(const report::LaidReport &laid)
{
    const report::PageSetup &page = laid.tpl->page;
    const double left = page.left - 0.01, right = laid.pageWidth() - page.right + 0.01;
    for (int p = 0; p < laid.pages.size(); ++p) {
        const QVector<report::LaidItem> &items = laid.pages[p].items;
        for (int k = 0; k < items.size(); ++k) {
            const report::LaidItem &i = items[k];
            EXPECT_TRUE(i.rect.left() >= left && i.rect.right() <= right)
                << "page " << p + 1 << ": " << i.object->name.toStdString() << " past the margins";
            if (i.object->type != report::ObjectType::Text || i.lines.isEmpty())
                continue;
            QFont font = report::resolveFont(*laid.tpl, i.object->font);
            font.setPointSizeF(font.pointSizeF() * i.fontScale);
            const double width = i.rect.width() - 2 * report::kTextPadX;
            double lineHeight = 0;
            for (const QString &line : i.lines)
                EXPECT_EQ(report::breakLines(line, font, width, true, &lineHeight).size(), 1)
                    << "page " << p + 1 << ": " << describe(i).toStdString() << " is cut at its width";
            EXPECT_LE(i.lines.size() * lineHeight + 2 * report::kTextPadY, i.rect.height() + 0.05)
                << "page " << p + 1 << ": " << describe(i).toStdString() << " is cut at its height";
            // A caption keeps its one line.
            if (!i.object->text.contains(u'[') && !i.object->text.contains(u'\n'))
                EXPECT_EQ(i.lines.size(), 1) << "page " << p + 1 << ": " << describe(i).toStdString();
            for (int m = k + 1; m < items.size(); ++m) {
                const report::LaidItem &j = items[m];
                if (j.object->type != report::ObjectType::Text || j.lines.isEmpty())
                    continue;
                const QRectF x = i.rect.intersected(j.rect);
                EXPECT_FALSE(x.width() > 0.01 && x.height() > 0.01)
                    << "page " << p + 1 << ": " << describe(i).toStdString() << " over " << describe(j).toStdString();
            }
        }
    }
}

std::optional<report::LaidReport> layDelivered(const PrintDefinition &d, const report::ReportData &data, QString *err)
{
    auto t = report::loadTemplate(QStringLiteral(VENDREL_TEMPLATES_DIR "/") + d.printFile, err);
    if (!t)
        return std::nullopt;
    PrintArgs a;
    a.company = QStringLiteral("维德家电");
    a.phone = QStringLiteral("0571-1234567");
    a.address = QStringLiteral("杭州市");
    a.saleRemark = QStringLiteral("货物当面点清，过后概不负责");
    a.reportNo = d.recId;
    report::LayoutOptions o;
    o.objectTexts = namedTexts(a, d);
    return report::layoutReport(*t, data, o, err);
}

} // namespace

TEST(DeliveredLayouts, NoTextIsCutOffRunsOverItsNeighbourOrLeavesThePage)
{
    for (const PrintDefinition &d : deliveredDefinitions()) {
        SCOPED_TRACE(d.printFile.toStdString());
        QString err;
        const auto laid = layDelivered(d, layoutData(d), &err);
        ASSERT_TRUE(laid) << err.toStdString();
        expectWhole(*laid);
    }
}

// The widest code and amount print at the layout's own size on one line wherever they
// show (a table's column, its totals, a header field), the long names beside them.
TEST(DeliveredLayouts, WidestCodesAndAmountsPrintAtFullSize)
{
    QStringList widest;
    for (const auto &[field, value] : kWidestCodes)
        widest << QString::fromUtf8(value);
    // As the layouts' formats write them, with and without thousands separators; the
    // sums of two rows of them.
    for (const char *amount : {"12345678.00", "12,345,678.00", "24691356.00", "24,691,356.00"})
        widest << QString::fromLatin1(amount);
    widest.removeDuplicates();
    for (const PrintDefinition &d : deliveredDefinitions()) {
        SCOPED_TRACE(d.printFile.toStdString());
        report::ReportData data = layoutData(d);
        widen(data);
        QString err;
        const auto laid = layDelivered(d, data, &err);
        ASSERT_TRUE(laid) << err.toStdString();
        expectWhole(*laid);
        for (int p = 0; p < laid->pages.size(); ++p)
            for (const report::LaidItem &i : laid->pages[p].items) {
                if (i.object->type != report::ObjectType::Text)
                    continue;
                const QString all = i.lines.join(QString());
                for (const QString &w : widest) {
                    if (!all.contains(w))
                        continue;
                    EXPECT_TRUE(
                        std::any_of(i.lines.begin(), i.lines.end(), [&](const QString &l) { return l.contains(w); }))
                        << "page " << p + 1 << ": " << describe(i).toStdString() << " breaks " << w.toStdString();
                    EXPECT_EQ(i.fontScale, 1) << "page " << p + 1 << ": " << describe(i).toStdString() << " shrinks";
                }
            }
    }
}

// The goods labels print two across the sheet, filled across then down: each label's box
// holds its texts and its bar code, and no label reaches into its neighbour's column.
TEST(DeliveredLayouts, GoodsLabelsPrintTwoAcrossTheSheet)
{
    constexpr int kLabels = 31;
    const auto d =
        std::find_if(deliveredDefinitions().begin(), deliveredDefinitions().end(),
                     [](const PrintDefinition &p) { return p.printFile == QLatin1String("aa_goods_label.json"); });
    ASSERT_NE(d, deliveredDefinitions().end());
    QString err;
    const auto laid = layDelivered(*d, *test::billLayoutData(d->flag2, kLabels), &err);
    ASSERT_TRUE(laid) << err.toStdString();
    ASSERT_EQ(laid->pages.size(), 3) << "six lines of two under the title, then seven a page";
    int label = 0;
    for (int p = 0; p < laid->pages.size(); ++p) {
        int onPage = 0;
        QVector<QRectF> boxes;
        for (const report::LaidItem &i : laid->pages[p].items)
            if (i.object->name == QLatin1String("LabelBox"))
                boxes << i.rect;
        for (const report::LaidItem &i : laid->pages[p].items) {
            if (i.object->name == QLatin1String("GoodsName")) {
                ++label;
                SCOPED_TRACE(label);
                EXPECT_EQ(i.lines.join(QString()), QStringLiteral("商品%1").arg(label));
                const QRectF box = boxes.value(onPage);
                EXPECT_NEAR(box.left(), onPage % 2 ? 107 : 10, 0.01) << "across, then down";
                EXPECT_NEAR(box.top(), (p == 0 ? 26 : 10) + onPage / 2 * 37, 0.01);
                ++onPage;
            }
            if (i.object->type == report::ObjectType::Box || i.object->name == QLatin1String("Title") ||
                i.object->name == QLatin1String("Myinfo") || i.object->name == QLatin1String("PageNo"))
                continue;
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const QRectF &b) { return b.contains(i.rect); }))
                << "page " << p + 1 << ": " << describe(i).toStdString() << " outside its label";
        }
    }
    EXPECT_EQ(label, kLabels);
}
