// SPDX-License-Identifier: GPL-3.0-or-later
// The vehicle archive and chooser over a real server: searches find vehicles in use,
// the stopped ones are listed apart and in red, and the chooser finds the first vehicle.
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"

#include <QComboBox>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;

namespace {

class Vehicles : public frametest::AreaFormTest {
protected:
    void seed()
    {
        loginOperator({"2402602", "2402603", "2402604", "2402605"}, QStringLiteral("车管"));
        const qint64 dept =
            add("insert into aa_department (name, namecode) values ('配送部', 'PSB')", {}, "departmentid");
        const qint64 driver = add("insert into aa_staff (tablecode, name, namecode, loginpwd) values ('D', '司机甲', "
                                  "'SJJ', 'x')",
                                  {}, "staffid");
        const struct {
            const char *carno, *color, *remark;
            int useflag;
            bool inDept;
        } rows[] = {{"京A10001", "白", "100%新", 0, true},
                    {"京A10002", "红", "旧车", 0, false},
                    {"京B20001", "白", "停了", 1, true}};
        for (const auto &r : rows)
            add("insert into oa_vehicle (carno, color, remark, useflag, departmentid, salesmanid) values (?, ?, ?, ?, "
                "?, ?)",
                {QString::fromUtf8(r.carno), QString::fromUtf8(r.color), QString::fromUtf8(r.remark), r.useflag,
                 r.inDept ? QVariant(dept) : QVariant(), driver},
                "vehicleid");
    }
    static QStringList plates(frames::PagedList &list)
    {
        QStringList out = frametest::column(list.rows(), QStringLiteral("carno"));
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST_P(Vehicles, ArchiveSearchesVehiclesInUse)
{
    vendrel::client::testing::Headless h;
    seed();
    auto list = frametest::open<frames::PagedList>("TForm_OA_Vehicle");
    ASSERT_TRUE(list);
    EXPECT_EQ(plates(*list), (QStringList{"京A10001", "京A10002"}));
    const struct {
        int mode;
        const char *text;
        QStringList want;
    } cases[] = {
        {0, "A1000", {"京A10001", "京A10002"}},
        {0, "B2", {}}, // stopped: not found by a search
        {4, "白", {"京A10001"}},
        {25, "PSB", {"京A10001"}},
        {26, "司机", {"京A10001", "京A10002"}},
        {32, "100%", {"京A10001"}},
        {32, "%旧", {}}, // a typed % matches itself only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text));
        frametest::searchList(list.get(), c.mode, QString::fromUtf8(c.text));
        EXPECT_EQ(plates(*list), c.want);
    }
    auto *box = list->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 35);
    box->setCurrentIndex(33);
    emit box->activated(33);
    EXPECT_EQ(plates(*list), QStringList{"京B20001"});
    EXPECT_TRUE(list->declaration().redText(list->rows(), 0));
    box->setCurrentIndex(34);
    emit box->activated(34);
    EXPECT_EQ(plates(*list), (QStringList{"京A10001", "京A10002"}));
}

TEST_P(Vehicles, ChooserFindsTheFirstVehicleAndOnlyThoseInUse)
{
    vendrel::client::testing::Headless h;
    seed();
    auto chooser = frametest::open<frames::PagedList>("TForm_OA_Vehicle_Select1");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(plates(*chooser), (QStringList{"京A10001", "京A10002"}));
    ASSERT_EQ(count("select min(vehicleid) from oa_vehicle"), 1);
    frametest::type(chooser.get(), QStringLiteral("Edit1"), QStringLiteral("京"));
    frametest::trigger(chooser.get(), QStringLiteral("search"));
    EXPECT_EQ(plates(*chooser), (QStringList{"京A10001", "京A10002"}));
    frametest::type(chooser.get(), QStringLiteral("Edit1"), QStringLiteral("配送"));
    frametest::trigger(chooser.get(), QStringLiteral("search"));
    EXPECT_EQ(plates(*chooser), QStringList{"京A10001"});
}

VENDREL_LIVE_BACKENDS(Vehicles);
