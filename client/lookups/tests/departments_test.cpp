// SPDX-License-Identifier: GPL-3.0-or-later
// Departments: the bill mark's eight bytes and the mark in a drawn bill code; the
// department picker's ticks as its opener reads them.
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/frames/chooser.h"
#include "lookupstest.h"

#include <QDialog>
#include <QTableView>

using namespace vendrel;
using namespace lookupstest;

namespace {

// Works the department list and its picker against a live server. The first test adds one
// department per mark through a queued driver, checks the stored row and the messages, then gives
// the operator the department marked SH and draws a bill code. The second opens a new picker for
// each way of leaving it and compares the Confirmed flag and the chosen rows.
class Departments : public LookupForms {};

} // namespace

// The limit counts bytes, not characters: 一二三四 fills all eight, two for each character, and a
// fifth is refused, while ABCDEFGH still fits. In UTF-8 the four characters would already take
// twelve.
TEST_P(Departments, BillMarkHoldsEightBytesAndGoesIntoBillCodes)
{
    auto list = open<CatalogueList>("TForm_AA_Department");
    ASSERT_TRUE(list);
    const struct {
        const char *mark;
        bool saved;
    } cases[] = {{"SH", true}, {"ABCDEFGH", true}, {"一二三四", true}, {"ABCDEFGHI", false}, {"一二三四五", false}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mark);
        h.clear();
        // A new name each round lets the count below find this round's row only. 部门1 is the one
        // saved with SH, which the bill code at the end relies on.
        const QString name = QStringLiteral("部门%1").arg(++n);
        h.drivers.push_back([&](QDialog *d) {
            type(d, "name", name);
            type(d, "billmark", QString::fromUtf8(c.mark));
            press(d, "saveNew");
            if (!c.saved)
                EXPECT_EQ(d->focusWidget(), d->findChild<QLineEdit *>("billmark"));
            // saveNew leaves the dialog open whether it saved or refused, so each round has to
            // close it here.
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), cmd::add);
        EXPECT_EQ(
            count("select count(*) from aa_department where name=? and billmark=?", {name, QString::fromUtf8(c.mark)}),
            c.saved ? 1 : 0);
        EXPECT_EQ(h.texts(), c.saved ? QStringList() : QStringList{"部门单据代号太长，请重新输入！"});
    }
    // A rule counted per department: the operator's department mark follows the rule's.
    server->exec("update aa_staff set departmentid = (select departmentid from aa_department where name='部门1') "
                 "where staffid = 1");
    // Both updates must come before the code is drawn: GZ is followed by the SH of the operator's
    // department, then the first number, 0001.
    server->exec("update xt_billconfig set departmentlimit = 1 where billconfigid = 13");
    EXPECT_EQ(GetNewBillCode(13), "GZSH0001");
}

TEST_P(Departments, PickerHandsTheTickedRowsToItsOpener)
{
    for (const char *n : {"一部", "二部", "三部"})
        seed("aa_department", "departmentid", QString::fromUtf8(n));
    // Every call opens a fresh picker, so no tick carries over. Each picked row is written as
    // name#id, and the ids 1 to 3 follow the order of seeding.
    auto pick = [&](const std::function<void(ChooserDialog &)> &steps) {
        auto p = open<ChooserDialog>("TForm_AA_Department_Select1");
        EXPECT_TRUE(p);
        // Shows that a later true comes from the steps and not from the start.
        EXPECT_FALSE(p->property("Confirmed").toBool());
        steps(*p);
        QStringList picked;
        for (const QVariant &row : p->property("chosenRows").toList())
            picked << row.toMap().value("name").toString() + "#" + row.toMap().value("departmentid").toString();
        return std::make_pair(p->property("Confirmed").toBool(), picked);
    };
    // A click in the first column ticks a row; elsewhere it does not.
    auto click = [](ChooserDialog &p, int row, int column) {
        QTableView *view = p.findChild<DataGrid *>("DBGridEh1")->view();
        // The view's signal is emitted directly, so no mouse position has to be worked out.
        emit view->pressed(view->model()->index(row, column));
    };
    EXPECT_EQ(pick([&](ChooserDialog &p) {
                  click(p, 0, 0);
                  click(p, 1, 1);
                  click(p, 2, 0);
                  trigger(&p, "confirm");
              }),
              std::make_pair(true, QStringList{"一部#1", "三部#3"}));
    // Confirmed is true with an empty list here, which the opener can tell from a closed picker,
    // where it is false.
    EXPECT_EQ(pick([&](ChooserDialog &p) { trigger(&p, "confirm"); }), std::make_pair(true, QStringList{}))
        << "nothing ticked confirms, handing back nothing";
    EXPECT_EQ(pick([&](ChooserDialog &p) {
                  click(p, 0, 0);
                  trigger(&p, cmd::refresh);
                  trigger(&p, "confirm");
              }),
              std::make_pair(true, QStringList{}))
        << "刷新 drops the ticks";
    EXPECT_EQ(pick([&](ChooserDialog &p) {
                  click(p, 1, 0);
                  QTableView *view = p.findChild<DataGrid *>("DBGridEh1")->view();
                  // The double click confirms by itself, without the confirm command. The row was
                  // already ticked and still comes back once.
                  emit view->doubleClicked(view->model()->index(1, 1));
              }),
              std::make_pair(true, QStringList{"二部#2"}));
    EXPECT_EQ(pick([&](ChooserDialog &p) {
                  // The tick is set first to show that closing the window hands back no rows even
                  // when some are ticked.
                  click(p, 1, 0);
                  p.close();
              }),
              std::make_pair(false, QStringList{}));
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

VENDREL_LIVE_BACKENDS(Departments);
