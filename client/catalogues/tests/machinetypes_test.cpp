// SPDX-License-Identifier: GPL-3.0-or-later
// The machine-type editor through a real server: points below 0 that reach the save
// with the focus still in their box (a save button's short-cut key) are refused with
// the server's message, the dialog stays open with what was typed and nothing is
// written; the orders of the type's devices, which take its points over, never see
// them.
#include "cataloguetest.h"

using namespace cattest;

namespace {

class MachineTypes : public CataloguesTest {};

} // namespace

TEST_P(MachineTypes, PointsBelowZeroSavedFromTheirBoxAreRefused)
{
    machineType(QStringLiteral("空调"));
    server->exec("update aa_repairtype set performancepoint = 2");
    auto list = open("TForm_AA_RepairGoodsType");
    ASSERT_TRUE(list);
    bool stayed = false;
    QString kept;
    h.drivers.push_back([&](QDialog *d) {
        type(d, "performancepoint", "-3");
        press(d, "saveExit");
        stayed = d->isVisible();
        kept = text(d, "performancepoint");
        d->findChild<QPushButton *>("cancelExit")->click();
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(h.texts(), QStringList{"业绩点不能小于0！"});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(kept, "-3");
    EXPECT_EQ(server->scalar("select performancepoint from aa_repairtype").toDouble(), 2.0);
    EXPECT_EQ(column(list.get(), "performancepoint"), QStringList{"2"});

    // A new type alike: nothing is added.
    h.clear();
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "冰箱");
        type(d, "performancepoint", "-0.5");
        press(d, "saveNew");
        d->findChild<QPushButton *>("cancelExit")->click();
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(h.texts(), QStringList{"业绩点不能小于0！"});
    EXPECT_EQ(count("select count(*) from aa_repairtype"), 1);
}

VENDREL_LIVE_BACKENDS(MachineTypes);
