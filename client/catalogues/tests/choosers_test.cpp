// SPDX-License-Identifier: GPL-3.0-or-later
// The choosers other forms open, through a real server, as their openers use them:
// public fields as request arguments, Confirmed and the rows of ClientDataSet1 read
// back. The model chooser keeps its brand filter in every condition and hands a model
// added on the spot; the trouble and service-item choosers hand their marked rows,
// which every reload clears; the service items offered are those of the order's
// business type in use.
#include "cataloguetest.h"

#include "client/common/datagrid.h"
#include "client/frames/pagedlist.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace cattest;

namespace {

class Choosers : public CataloguesTest {
protected:
    frames::PagedList *paged(QWidget *w) { return qobject_cast<frames::PagedList *>(w); }
    static QString condition(ScriptedCalls &calls) { return calls.lastRequest(AA_Query).value(4); }
};

} // namespace

TEST_P(Choosers, ModelChooserKeepsTheBrandFilterAndHandsANewModel)
{
    const qint64 gree = brand(QStringLiteral("格力")), midea = brand(QStringLiteral("美的"));
    const qint64 aircon = machineType(QStringLiteral("空调"));
    model(QStringLiteral("KFR-1"), aircon, gree);
    model(QStringLiteral("KFR-2"), aircon, midea);
    model(QStringLiteral("BCD-1"), 0, gree);
    model(QStringLiteral("KFR-9"), aircon, gree, 1); // stopped
    ScriptedCalls calls(*session);
    auto chooser = open("TForm_AA_RepairGoodsModal_Select1", {{"FilterRepairTypeId", aircon}, {"FilterBrandId", gree}});
    ASSERT_TRUE(chooser);
    const QString brandPart = " and a.brandid=" + QString::number(gree);
    EXPECT_EQ(condition(calls), " a.useflag=0 and a.repairtypeid=" + QString::number(aircon) + brandPart);
    EXPECT_EQ(column(chooser.get(), "name"), QStringList{"KFR-1"});
    clickNode(chooser.get(), "全部");
    EXPECT_EQ(condition(calls), " a.useflag=0" + brandPart);
    EXPECT_EQ(column(chooser.get(), "name"), (QStringList{"KFR-1", "BCD-1"}));
    search(chooser.get(), "BCD");
    EXPECT_TRUE(condition(calls).endsWith(brandPart)) << condition(calls).toStdString();
    EXPECT_EQ(column(chooser.get(), "name"), QStringList{"BCD-1"});
    clickNode(chooser.get(), "空调");
    EXPECT_TRUE(condition(calls).endsWith(brandPart));

    // 新增 on the spot: the new model is the current row, handed by 确定.
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(text(d, "repairtypeid"), "空调");
        type(d, "name", "KFR-50");
        choose(d, "brandid", "格力");
        press(d, "saveExit");
        return d->result();
    });
    trigger(chooser.get(), frames::cmd::add);
    trigger(chooser.get(), "confirm");
    EXPECT_TRUE(chooser->property("Confirmed").toBool());
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(rowsOf(chooser.get()).fieldValue(u"repairmodalid").toLongLong(),
              count("select repairmodalid from aa_repairmodal where name = 'KFR-50'"));
    EXPECT_EQ(rowsOf(chooser.get()).fieldValue(u"by_repairtype").toString(), "空调");

    // 确定 on an empty list closes without a pick.
    auto empty = open("TForm_AA_RepairGoodsModal_Select1", {{"FilterBrandId", 999}});
    ASSERT_EQ(rowsOf(empty.get()).rowCount(), 0);
    trigger(empty.get(), "confirm");
    EXPECT_FALSE(empty->property("Confirmed").toBool());
    EXPECT_FALSE(empty->isVisible());
}

TEST_P(Choosers, TroubleChooserHandsTheMarkedRows)
{
    const qint64 aircon = machineType(QStringLiteral("空调"));
    const qint64 fridge = machineType(QStringLiteral("冰箱"));
    server->exec("insert into aa_trouble (tablecode, name, repairmeasure, repairtypeid) values "
                 "('GZ1', '不制冷', '加氟', ?), ('GZ2', '漏水', '换管', ?), ('GZ3', '不启动', '', ?)",
                 {aircon, aircon, fridge});
    auto chooser = open("TForm_AA_Trouble_Select1", {{"FilterRepairTypeId", aircon}});
    ASSERT_TRUE(chooser);
    EXPECT_EQ(column(chooser.get(), "name"), (QStringList{"不制冷", "漏水"}));
    EXPECT_EQ(chooser->findChild<QTreeWidget *>("TreeView1")->currentItem(), nullptr);
    paged(chooser.get())->setMark(1, true);
    trigger(chooser.get(), frames::cmd::refresh);
    EXPECT_EQ(column(chooser.get(), "selectflag"), (QStringList{"false", "false"})) << "marks are lost on reload";
    clickNode(chooser.get(), "全部");
    EXPECT_EQ(rowsOf(chooser.get()).rowCount(), 3);

    // A trouble added on the spot is listed unmarked and may be marked at once.
    h.drivers.push_back([](QDialog *d) {
        type(d, "name", "异响");
        type(d, "repairmeasure", "紧固");
        press(d, "saveExit");
        return d->result();
    });
    trigger(chooser.get(), frames::cmd::add);
    ASSERT_EQ(rowsOf(chooser.get()).rowCount(), 4);
    paged(chooser.get())->setMark(0, true);
    paged(chooser.get())->setMark(3, true);
    trigger(chooser.get(), "confirm");
    ASSERT_TRUE(chooser->property("Confirmed").toBool());
    QStringList picked;
    RowSet &rows = rowsOf(chooser.get());
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, u"selectflag").toBool())
            picked << rows.value(r, u"name").toString() + "/" + rows.value(r, u"repairmeasure").toString();
    EXPECT_EQ(picked, (QStringList{"不制冷/加氟", "异响/紧固"}));
}

// By keyboard alone: Enter in the search box searches, Down goes into the rows, Space
// marks, and Enter in the rows confirms the marked rows as 确定 does (after a title sort
// too); Enter in an empty list chooses nothing.
TEST_P(Choosers, TroubleChooserConfirmsByEnterInItsRows)
{
    const qint64 aircon = machineType(QStringLiteral("空调"));
    server->exec("insert into aa_trouble (tablecode, name, repairmeasure, repairtypeid) values "
                 "('GZ1', 'A1', '', ?), ('GZ2', 'C1', '', ?), ('GZ3', 'B1', '', ?), ('GZ4', 'X9', '', ?)",
                 {aircon, aircon, aircon, aircon});
    auto chooser = open("TForm_AA_Trouble_Select1", {{"FilterRepairTypeId", aircon}});
    ASSERT_TRUE(chooser);
    auto *box = chooser->findChild<QLineEdit *>("Edit1");
    auto *grid = chooser->findChild<DataGrid *>();
    ASSERT_TRUE(box && grid);
    QTableView *view = grid->view();
    box->setText("none");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(rowsOf(chooser.get()).rowCount(), 0);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(chooser->property("Confirmed").toBool()) << "an empty list";
    EXPECT_TRUE(chooser->isVisible());

    box->setText("1");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(rowsOf(chooser.get()).rowCount(), 3) << "Enter in the box searches";
    EXPECT_TRUE(chooser->isVisible());
    const int name = grid->findColumn("name");
    emit view->horizontalHeader()->sectionClicked(name);
    emit view->horizontalHeader()->sectionClicked(name);
    ASSERT_EQ(column(chooser.get(), "name"), (QStringList{"C1", "B1", "A1"})) << "sorted descending";
    view->setCurrentIndex(QModelIndex());
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(chooser->focusWidget(), view) << "Down in the box goes into the rows";
    ASSERT_EQ(rowsOf(chooser.get()).currentRow(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(chooser->property("Confirmed").toBool());
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(column(chooser.get(), "selectflag"), (QStringList{"false", "true", "false"}));
}

TEST_P(Choosers, ServiceChooserOffersTheOrdersBusinessTypeInUse)
{
    const qint64 cleaning = serviceClass(QStringLiteral("清洗"), QStringLiteral("001"));
    int n = 0;
    for (const auto &[typeflag, useflag] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 0}, std::pair{1, 1}})
        server->exec(
            "insert into aa_service (tablecode, name, servicetypeid, typeflag, useflag) values (?, ?, ?, ?, ?)",
            {QStringLiteral("FW%1").arg(++n), QStringLiteral("项目%1").arg(n), cleaning, typeflag, useflag});
    auto chooser = open("TForm_AA_ServiceItem_Select1", {{"BillTypeFlag", 1}});
    ASSERT_TRUE(chooser);
    const QStringList offered = {"FW2", "FW3"};
    EXPECT_EQ(column(chooser.get(), "tablecode"), offered);
    clickNode(chooser.get(), "清洗");
    EXPECT_EQ(column(chooser.get(), "tablecode"), offered);
    search(chooser.get(), "FW");
    EXPECT_EQ(column(chooser.get(), "tablecode"), offered);
    trigger(chooser.get(), frames::cmd::markAll);
    EXPECT_EQ(column(chooser.get(), "selectflag"), (QStringList{"true", "true"}));
    trigger(chooser.get(), "next"); // one page only: nothing sent, marks stay
    trigger(chooser.get(), frames::cmd::refresh);
    EXPECT_EQ(column(chooser.get(), "selectflag"), (QStringList{"false", "false"}));
    trigger(chooser.get(), "confirm");
    EXPECT_TRUE(chooser->property("Confirmed").toBool());
}

VENDREL_LIVE_BACKENDS(Choosers);
