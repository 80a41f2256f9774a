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

} // namespace

TEST(DeliveredLayouts, NoTextIsCutOffRunsOverItsNeighbourOrLeavesThePage)
{
    PrintArgs a;
    a.company = QStringLiteral("维德家电");
    a.phone = QStringLiteral("0571-1234567");
    a.address = QStringLiteral("杭州市");
    a.saleRemark = QStringLiteral("货物当面点清，过后概不负责");
    for (const PrintDefinition &d : deliveredDefinitions()) {
        SCOPED_TRACE(d.printFile.toStdString());
        QString err;
        auto t = report::loadTemplate(QStringLiteral(VENDREL_TEMPLATES_DIR "/") + d.printFile, &err);
        ASSERT_TRUE(t) << err.toStdString();
        report::LayoutOptions o;
        a.reportNo = d.recId;
        o.objectTexts = namedTexts(a, d);
        const report::ReportData data = layoutData(d);
        const auto laid = report::layoutReport(*t, data, o, &err);
        ASSERT_TRUE(laid) << err.toStdString();
        const double left = t->page.left - 0.01, right = laid->pageWidth() - t->page.right + 0.01;
        for (int p = 0; p < laid->pages.size(); ++p) {
            const QVector<report::LaidItem> &items = laid->pages[p].items;
            for (int k = 0; k < items.size(); ++k) {
                const report::LaidItem &i = items[k];
                EXPECT_TRUE(i.rect.left() >= left && i.rect.right() <= right)
                    << "page " << p + 1 << ": " << i.object->name.toStdString() << " past the margins";
                if (i.object->type != report::ObjectType::Text || i.lines.isEmpty())
                    continue;
                QFont font = report::resolveFont(*laid->tpl, i.object->font);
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
                        << "page " << p + 1 << ": " << describe(i).toStdString() << " over "
                        << describe(j).toStdString();
                }
            }
        }
    }
}
