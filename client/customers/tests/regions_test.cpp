// SPDX-License-Identifier: GPL-3.0-or-later
// The address picker over the shipped city.db and the import of a division list: the
// work region preselected, the cascade, the joined text; the login's fallback work
// region is a province and its city of the shipped file; a list that breaks a rule
// leaves the old file as it was, a good one replaces it with its towns, and the picker
// walks down to them also where the ids are twelve-digit codes.
#include "client/customers/regions.h"
#include "client/print/districts.h"
#include "client/print/printreport.h"
#include "client/testing/headless.h"
#include "common/workregion.h"
#include "platform/db/database.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace vendrel::client;
using vendrel::client::customers::AddressPicker;
using vendrel::client::customers::importRegions;

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

TEST(AddressPicker, WorkRegionPreselectedAndTheLevelsJoined)
{
    vendrel::client::testing::Headless h;
    AddressPicker p(QStringLiteral(VENDREL_CITY_DB), {330000, 330100}, nullptr);
    p.show();
    EXPECT_EQ(p.list(1)->currentText(), "浙江省");
    EXPECT_EQ(p.list(2)->currentText(), "杭州市");
    EXPECT_GT(p.list(3)->count(), 1);
    EXPECT_EQ(p.list(3)->currentIndex(), -1);
    EXPECT_EQ(p.addressText(), "浙江省杭州市");
    p.choose(3, "西湖区");
    p.findChild<QLineEdit *>("Edit1")->setText("文三路1号");
    EXPECT_EQ(p.addressText(), "浙江省杭州市西湖区文三路1号");
    // The empty province empties every level below it.
    p.choose(1, QString());
    EXPECT_EQ(p.list(2)->count(), 0);
    EXPECT_EQ(p.addressText(), "文三路1号");
    p.confirm();
    EXPECT_TRUE(p.property("confirmed").toBool());
    EXPECT_EQ(p.property("addressText").toString(), "文三路1号");
    EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
}

// A regions file that is missing, is no database or lacks its table is told once when
// the picker opens; the lists hold only their empty item and the street alone goes back.
TEST(AddressPicker, AnUnreadableRegionsFileIsToldAndTheStreetAloneGoesBack)
{
    QTemporaryDir dir;
    const QString notDb = writeFile(dir, "garbled.db", QByteArray(4096, 'x'));
    const QString empty = dir.filePath("empty.db");
    {
        // A database without the table District.
        auto c = vendrel::db::Connection::open(
            [&] {
                vendrel::db::ConnectionSettings s;
                s.path = empty;
                return s;
            }(),
            vendrel::db::uniqueConnectionName("regionstest"));
        c->exec("create table Other (a int)");
    }
    const struct {
        const char *what;
        QString path;
        const char *told;
    } cases[] = {
        {"missing", dir.filePath("none.db"), "找不到地区文件"},
        {"not a database", notDb, "不能读取地区文件"},
        {"no table", empty, "地区文件中没有地区表"},
    };
    for (const auto &c : cases) {
        vendrel::client::testing::Headless h;
        AddressPicker p(c.path, {330000, 330100}, nullptr);
        p.show();
        ASSERT_EQ(h.shown.size(), 1) << c.what;
        EXPECT_TRUE(h.last().startsWith(QString::fromUtf8(c.told))) << c.what << ": " << h.last().toStdString();
        EXPECT_EQ(p.list(1)->count(), 1) << c.what;
        p.findChild<QLineEdit *>("Edit1")->setText("文三路1号");
        p.confirm();
        EXPECT_EQ(p.property("addressText").toString(), "文三路1号") << c.what;
        p.hide();
        p.show(); // told once
        EXPECT_EQ(h.shown.size(), 1) << c.what;
    }
}

TEST(AddressPicker, TheFallbackWorkRegionIsAProvinceAndItsCityOfTheShippedFile)
{
    DistrictBook book(QStringLiteral(VENDREL_CITY_DB));
    const auto nameIn = [](const QVector<District> &list, qint64 id) {
        for (const District &d : list)
            if (d.id == id)
                return d.name;
        return QString();
    };
    EXPECT_EQ(nameIn(book.provinces(), vendrel::kFallbackWorkProvinceId), "北京市");
    EXPECT_FALSE(nameIn(book.children(2, vendrel::kFallbackWorkProvinceId), vendrel::kFallbackWorkCityId).isEmpty());

    vendrel::client::testing::Headless h;
    AddressPicker p(QStringLiteral(VENDREL_CITY_DB), {vendrel::kFallbackWorkProvinceId, vendrel::kFallbackWorkCityId},
                    nullptr);
    p.show();
    EXPECT_EQ(p.list(1)->currentData().toLongLong(), vendrel::kFallbackWorkProvinceId);
    EXPECT_EQ(p.list(2)->currentData().toLongLong(), vendrel::kFallbackWorkCityId);
    EXPECT_GT(p.list(3)->findText("东城区"), 0);
}

// A work city that is not one of the work province's cities, or a work province that
// names no row, selects no city, and the county list then holds only its empty item:
// no county of a city that is not shown can be joined under the province shown.
TEST(AddressPicker, AWorkCityOutsideTheWorkProvinceOffersNoCounties)
{
    const struct {
        const char *what;
        int province, city;
        const char *provinceText;
    } cases[] = {
        {"another province's city", 330000, vendrel::kFallbackWorkCityId, "浙江省"},
        {"no province", 0, 330100, ""},
        {"a city that names no row", 330000, 999999, "浙江省"},
    };
    for (const auto &c : cases) {
        vendrel::client::testing::Headless h;
        AddressPicker p(QStringLiteral(VENDREL_CITY_DB), {c.province, c.city}, nullptr);
        p.show();
        EXPECT_EQ(p.list(1)->currentText(), QString::fromUtf8(c.provinceText)) << c.what;
        EXPECT_EQ(p.list(2)->currentIndex(), -1) << c.what;
        EXPECT_EQ(p.list(3)->count(), 1) << c.what;
        EXPECT_EQ(p.list(3)->itemData(0).toLongLong(), 0) << c.what;
        EXPECT_EQ(p.addressText(), QString::fromUtf8(c.provinceText)) << c.what;
        // Picking a city of the province shown brings its own counties.
        if (c.province == 330000) {
            p.choose(2, "杭州市");
            EXPECT_GT(p.list(3)->findText("西湖区"), 0) << c.what;
        }
        EXPECT_TRUE(h.shown.isEmpty()) << c.what << ": " << h.last().toStdString();
    }
}

TEST(RegionImport, ABrokenListKeepsTheOldFileAGoodOneBringsTowns)
{
    QTemporaryDir dir;
    const QString city = dir.filePath("city.db");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VENDREL_CITY_DB), city));
    const QByteArray good = "id,name,level,upid\n"
                            "1,甲省,1,\n2,乙市,2,1\n3,丙县,3,2\n4,丁镇,4,3\n5,戊镇,4,3\n";
    struct Case {
        const char *what;
        QByteArray csv;
        const char *line; // the offending line the refusal names; null: none
    };
    // A region whose parent is wrong comes before the lines that follow it: its own
    // line is named, not the last one read.
    const Case bad[] = {
        {"upid one level too high", good + "6,己镇,4,2\n", "第7行"},
        {"upid missing", good + "6,己镇,4,99\n", "第7行"},
        {"upid missing, lines after it", "id,name,level,upid\n1,甲省,1,\n2,乙市,2,9\n3,丙县,3,2\n", "第3行"},
        {"duplicate id", good + "5,庚镇,4,3\n", "第7行"},
        {"level 5", good + "6,辛村,5,4\n", "第7行"},
        {"not UTF-8", QByteArray("1,\xbc\xd7,1,\n"), nullptr},
        {"three columns", QByteArray("1,甲省,1\n"), "第1行"},
        {"a quote left open", QByteArray("1,\"甲省,1,\n"), "第1行"},
    };
    for (const Case &c : bad) {
        QString error;
        EXPECT_FALSE(importRegions(writeFile(dir, "bad.csv", c.csv), city, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        if (c.line)
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.line))) << c.what << ": " << error.toStdString();
        DistrictBook book(city);
        EXPECT_GT(book.provinces().size(), 30) << c.what; // the shipped file still stands
    }
    EXPECT_FALSE(QFile::exists(city + ".import"));
    QString error;
    ASSERT_TRUE(importRegions(writeFile(dir, "good.csv", good), city, &error)) << error.toStdString();
    DistrictBook book(city);
    ASSERT_EQ(book.provinces().size(), 1);
    const auto towns = book.children(4, 3);
    ASSERT_EQ(towns.size(), 2);
    EXPECT_EQ(towns[0].name, "丁镇");

    // The same list as a spreadsheet writes it with its texts quoted.
    const QByteArray quoted = "\"id\",\"name\",\"level\",\"upid\"\r\n"
                              "1,\"甲省\",1,\"\"\r\n2,\"乙市\",2,1\r\n";
    ASSERT_TRUE(importRegions(writeFile(dir, "quoted.csv", quoted), city, &error)) << error.toStdString();
    DistrictBook again(city);
    ASSERT_EQ(again.provinces().size(), 1);
    EXPECT_EQ(again.provinces()[0].name, "甲省");
}

// Twelve-digit codes (beyond 32 bits) down to the towns: every level lists the
// children of the one picked above it, the towns by pinyin, and a new county brings
// its own towns.
TEST(RegionImport, TownsOfAnImportedListAreReachedInThePicker)
{
    QTemporaryDir dir;
    const QString city = dir.filePath("city.db");
    const QByteArray csv = "330000000000,浙江省,1,0\n"
                           "330100000000,杭州市,2,330000000000\n"
                           "330106000000,西湖区,3,330100000000\n"
                           "330102000000,上城区,3,330100000000\n"
                           "330106001000,北山街道,4,330106000000\n"
                           "330106109000,转塘街道,4,330106000000\n"
                           "330106004000,灵隐街道,4,330106000000\n"
                           "330102001000,清波街道,4,330102000000\n";
    QString error;
    ASSERT_TRUE(importRegions(writeFile(dir, "towns.csv", csv), city, &error)) << error.toStdString();

    vendrel::client::testing::Headless h;
    AddressPicker p(city, {0, 0}, nullptr);
    p.show();
    p.choose(1, "浙江省");
    p.choose(2, "杭州市");
    p.choose(3, "西湖区");
    QStringList towns;
    for (int i = 1; i < p.list(4)->count(); ++i)
        towns << p.list(4)->itemText(i);
    EXPECT_EQ(towns, QStringList({"北山街道", "灵隐街道", "转塘街道"}));
    p.choose(4, "灵隐街道");
    EXPECT_EQ(p.list(4)->currentData().toLongLong(), 330106004000LL);
    p.findChild<QLineEdit *>("Edit1")->setText("法云弄1号");
    EXPECT_EQ(p.addressText(), "浙江省杭州市西湖区灵隐街道法云弄1号");
    p.choose(3, "上城区");
    EXPECT_EQ(p.list(4)->count(), 2);
    EXPECT_EQ(p.list(4)->itemText(1), "清波街道");

    // The operator's work province and city given in such codes, as his login answers
    // them, preselect the picker that the forms open.
    PrintHost &host = printHost();
    const QString folder = host.dataFolder;
    host.dataFolder = dir.path();
    host.workRegion = [] { return std::pair<qint64, qint64>{330000000000LL, 330100000000LL}; };
    FormRequest req;
    req.formClass = QStringLiteral("TForm_AA_Adr_Select1");
    const FormFactory make = FormRegistry::find(QString(), req.formClass);
    ASSERT_TRUE(bool(make));
    std::unique_ptr<QWidget> opened(make(req, nullptr));
    auto *picker = qobject_cast<AddressPicker *>(opened.get());
    ASSERT_NE(picker, nullptr);
    picker->show();
    EXPECT_EQ(picker->list(1)->currentText(), "浙江省");
    EXPECT_EQ(picker->list(2)->currentText(), "杭州市");
    EXPECT_EQ(picker->list(3)->count(), 3);
    EXPECT_EQ(picker->addressText(), "浙江省杭州市");
    host.workRegion = nullptr;
    host.dataFolder = folder;
}

} // namespace
