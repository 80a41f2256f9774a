// SPDX-License-Identifier: GPL-3.0-or-later
// The address picker over the shipped city.db and the import of a division list: the
// work region preselected, the cascade, the joined text; a list that breaks a rule
// leaves the old file as it was, a good one replaces it with its towns.
#include "client/customers/regions.h"
#include "client/print/districts.h"
#include "client/testing/headless.h"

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
    };
    const Case bad[] = {
        {"upid one level too high", good + "6,己镇,4,2\n"},
        {"upid missing", good + "6,己镇,4,99\n"},
        {"duplicate id", good + "5,庚镇,4,3\n"},
        {"level 5", good + "6,辛村,5,4\n"},
        {"not UTF-8", QByteArray("1,\xbc\xd7,1,\n")},
        {"three columns", QByteArray("1,甲省,1\n")},
    };
    for (const Case &c : bad) {
        QString error;
        EXPECT_FALSE(importRegions(writeFile(dir, "bad.csv", c.csv), city, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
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
}

} // namespace
