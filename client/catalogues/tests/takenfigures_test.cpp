// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the catalogues that the orders take over, through a real server: a
// machine type's points below 0 that reach the save with the focus still in their box
// (a save button's short-cut key), and a service item's charges below 0, are refused
// with the server's message, the dialog stays open with what was typed and nothing is
// written; the orders of the type's devices and the work-order lines of the item,
// which refuse such figures, never see them.
#include "cataloguetest.h"

using namespace cattest;

namespace {

class TakenFigures : public CataloguesTest {};

} // namespace

TEST_P(TakenFigures, MachineTypePointsBelowZeroSavedFromTheirBoxAreRefused)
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

TEST_P(TakenFigures, ServiceItemChargesBelowZeroAreRefused)
{
    server->exec("insert into aa_service (tablecode, name, namecode, customeramount) values ('FW1', '清洗', 'QX', 30)");
    auto list = open("TForm_AA_Serviceitem");
    ASSERT_TRUE(list);
    const struct {
        const char *field, *typed, *message;
    } cases[] = {{"customeramount", "-5", "对客户收费不能小于0！"},
                 {"provideramount", "-0.5", "对厂商收费不能小于0！"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        h.clear();
        bool stayed = false;
        h.drivers.push_back([&](QDialog *d) {
            type(d, c.field, c.typed);
            press(d, "saveExit");
            stayed = d->isVisible();
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), frames::cmd::edit);
        EXPECT_EQ(h.texts(), QStringList{c.message});
        EXPECT_TRUE(stayed);
        EXPECT_EQ(count(QStringLiteral("select count(*) from aa_service where customeramount = 30 and "
                                       "provideramount = 0")),
                  1);
    }
    // A new item alike: nothing is added.
    h.clear();
    h.drivers.push_back([&](QDialog *d) {
        type(d, "tablecode", "FW2");
        type(d, "name", "加氟");
        type(d, "customeramount", "-1");
        press(d, "saveNew");
        d->findChild<QPushButton *>("cancelExit")->click();
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(h.texts(), QStringList{"对客户收费不能小于0！"});
    EXPECT_EQ(count("select count(*) from aa_service"), 1);
}

VENDREL_LIVE_BACKENDS(TakenFigures);
