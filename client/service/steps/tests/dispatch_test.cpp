// SPDX-License-Identifier: GPL-3.0-or-later
// 调度派工 and its line editor through a real server: each ticked order's work order
// carries the charge flags and prices of that order's bill type and contract, a flag
// set by hand stays, the checks before a run, a continued run that starts a new work
// order, a charge-flag change that re-prices from the catalogue, and the price
// columns locked under 2702102; the technician and item ticked in the real choosers
// reaching the saved work order.
#include "client/common/datagrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/service/steps/tests/steptest.h"
#include "client/service/steps/workorderlines.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace steptest;
using vendrel::client::steps::LineList;
using vendrel::client::steps::WorkOrderLines;

namespace {

class Dispatch : public StepTest {
public:
    struct Line {
        int flag;
        double base, disc, discounted;
        bool operator==(const Line &) const = default;
    };

protected:
    void SetUp() override
    {
        StepTest::SetUp();
        if (!server)
            return;
        workType = server->insert("insert into aa_worktype (name) values ('上门维修')", {}, "worktypeid");
        tech = technician("张工");
        service = server->insert("insert into aa_service (tablecode, name, customeramount, provideramount, typeflag) "
                                 "values ('S1', '清洗', 50, 30, 2)",
                                 {}, "serviceid");
        goods = server->insert(
            "insert into aa_goods (tablecode, name, sprice, providerprice) values ('G1', '滤网', 80, 60)", {},
            "goodsid");
        store = server->insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    }
    std::unique_ptr<ServiceBatchDialog> openDispatch(int kind, qint64 orderId = 0, QVariantMap more = {})
    {
        auto d = openDialog("TForm_AA_Dispatch", kind, orderId, more);
        if (d)
            d->findChild<PickerCombo *>("BoxWorktype")->setChosen(workType, "上门维修");
        return d;
    }
    static WorkOrderLines &lines(ServiceBatchDialog &d) { return *d.findChild<WorkOrderLines *>("PageControl2"); }
    void addLines(ServiceBatchDialog &d)
    {
        lines(d).appendTechnicians({{{"staffid", tech}, {"name", "张工"}, {"tablecode", "T1"}}});
        lines(d).appendServices({{{"serviceid", service},
                                  {"tablecode", "S1"},
                                  {"name", "清洗"},
                                  {"customeramount", 50},
                                  {"provideramount", 30}}});
        lines(d).appendGoods({{{"goodsid", goods},
                               {"storeid", store},
                               {"by_goodsstore", "总仓"},
                               {"tablecode", "G1"},
                               {"name", "滤网"},
                               {"sprice", 80},
                               {"providerprice", 60}}});
    }
    // The one service (or goods) line of a work order.
    Line lineOf(qint64 work, bool goodsLine)
    {
        const QString table = goodsLine ? "aa_goodsdetail" : "aa_servicedetail";
        const QStringList cols = goodsLine ? QStringList{"chargeflag", "oldprice", "disc", "newprice"}
                                           : QStringList{"chargeflag", "oldamount", "disc", "newamount"};
        auto v = [&](int i) {
            return server->scalar(QStringLiteral("select %1 from %2 where workdetailid = ?").arg(cols[i], table),
                                  {work});
        };
        return {v(0).toInt(), v(1).toDouble(), v(2).toDouble(), v(3).toDouble()};
    }
    qint64 workOf(qint64 orderId)
    {
        return server->scalar("select max(workdetailid) from aa_workdetail where referbillid = ?", {orderId})
            .toLongLong();
    }

    qint64 workType = 0, tech = 0, service = 0, goods = 0, store = 0;
};

} // namespace

void PrintTo(const Dispatch::Line &l, std::ostream *os);

// Two ticked repair orders of bill types 0 and 1: each work order gets its own flags
// and prices; the desk's contract order of type 1 (goods free) keeps its services.
TEST_P(Dispatch, EachOrderGetsTheFlagsAndPricesOfItsBillTypeAndContract)
{
    const Order outOfWarranty = create(1, "billtype", "0");
    const Order inWarranty = create(1, "billtype", "1");
    const Order contract = create(1, "billtype", "0");
    auto d = openDispatch(1, contract.id, {{"ContractServiceType", 1}});
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1);
    type(d.get(), "Edit1", QString());
    press(d.get(), "BitBtn1"); // the whole waiting list
    ASSERT_EQ(d->rows().rowCount(), 3);
    addLines(*d);
    lines(*d).troubleText()->setPlainText("不制冷");
    trigger(d.get(), "markAll");
    trigger(d.get(), "confirm");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join("|").toStdString();

    const qint64 w0 = workOf(outOfWarranty.id), w1 = workOf(inWarranty.id), wc = workOf(contract.id);
    ASSERT_TRUE(w0 && w1 && wc);
    EXPECT_EQ(lineOf(w0, false), (Line{0, 50, 1, 50}));
    EXPECT_EQ(lineOf(w0, true), (Line{0, 80, 1, 80}));
    EXPECT_EQ(lineOf(w1, false), (Line{1, 30, 1, 30}));
    EXPECT_EQ(lineOf(w1, true), (Line{1, 0, 1, 0})); // repair orders: no manufacturer price for goods
    EXPECT_EQ(lineOf(wc, false), (Line{0, 50, 1, 50}));
    EXPECT_EQ(lineOf(wc, true).flag, 2);
    EXPECT_DOUBLE_EQ(lineOf(wc, true).base, 0);
    for (qint64 w : {w0, w1, wc}) {
        EXPECT_EQ(work(w, "worktypeid").toLongLong(), workType);
        EXPECT_EQ(work(w, "checktrouble").toString(), "不制冷");
        EXPECT_EQ(server->scalar("select technicianid from aa_worktechnician where workdetailid = ?", {w}).toLongLong(),
                  tech);
    }
    EXPECT_TRUE(d->processed());
}

// A dispatch whose answer is lost after the server made the work order: the order, still
// waiting, dispatched again with its work order changed (in a dialog opened anew): the
// same work order, refused, and the order has one.
TEST_P(Dispatch, AnOrderDispatchedAgainAfterItsAnswerWasLostGetsOneWorkOrder)
{
    const Order a = create(1, "billtype", "0");
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    {
        auto d = openDispatch(1, a.id);
        ASSERT_TRUE(d);
        addLines(*d);
        type(d.get(), "Edit2", "第一次");
        trigger(d.get(), "markAll");
        h.drivers.push_back([](QDialog *result) { // the run stopped in doubt: closed
            press(result, "BitBtn3");
            return result->result();
        });
        ASSERT_TRUE(scene.lose(vendrel::DP_EditBill1, [&] { trigger(d.get(), "confirm"); }));
    }
    const auto works = [&](const QString &where, const QVariantList &params) {
        return server->scalar("select count(*) from aa_workdetail where " + where, params).toLongLong();
    };
    ASSERT_EQ(works("referbillid = ?", {a.id}), 1);
    auto d = openDispatch(1, a.id);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1) << "the order waits as before";
    addLines(*d);
    type(d.get(), "Edit2", "第二次");
    trigger(d.get(), "markAll");
    h.clear();
    QString failed;
    h.drivers.push_back([&](QDialog *result) {
        failed = result->findChild<QPlainTextEdit *>("Memo2")->toPlainText();
        press(result, "BitBtn3");
        return result->result();
    });
    trigger(d.get(), "confirm");
    EXPECT_EQ(failed, "该操作在连接中断前已经完成，请刷新后查看！(" + a.code + ")");
    EXPECT_EQ(works("referbillid = ?", {a.id}), 1);
    EXPECT_EQ(works("remark = ?", {"第二次"}), 0);
}

// A flag chosen by hand stays for every order; the charge-flag picker re-prices from
// the catalogue record.
TEST_P(Dispatch, AFlagSetByHandStaysAndIsRepricedFromTheCatalogue)
{
    const Order a = create(0, "billtype", "0");
    auto d = openDispatch(0, a.id);
    ASSERT_TRUE(d);
    addLines(*d);
    RowSet &services = lines(*d).rows(LineList::Services);
    h.drivers.push_back([](QDialog *picker) {
        picker->findChild<QTableWidget *>("StringGrid1")->setCurrentCell(1, 1);
        emit picker->findChild<QTableWidget *>("StringGrid1")->cellDoubleClicked(1, 1);
        return int(QDialog::Accepted);
    });
    services.setCurrentRow(0);
    pressCellButton(*lines(*d).grid(LineList::Services), 0, "by_chargeflag");
    EXPECT_EQ(services.value(0, QStringLiteral("by_chargeflag")).toString(), "保内");
    EXPECT_DOUBLE_EQ(services.value(0, QStringLiteral("oldamount")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(services.value(0, QStringLiteral("newamount")).toDouble(), 30);
    // Installation goods in warranty: the manufacturer's price.
    lines(*d).setChargeFlag(LineList::Goods, 0, 1);
    EXPECT_DOUBLE_EQ(lines(*d).rows(LineList::Goods).value(0, QStringLiteral("oldprice")).toDouble(), 60);
    trigger(d.get(), "confirm");
    EXPECT_EQ(lineOf(workOf(a.id), false), (Line{1, 30, 1, 30}));
    EXPECT_EQ(lineOf(workOf(a.id), true), (Line{1, 60, 1, 60}));
}

// The dispatch time shows whole (the box was a few characters too narrow for it, its
// first digit cut off) and the work type box shares the row with the remark.
TEST_P(Dispatch, TheTimeShowsWholeAndTheWorkTypeBoxHasRoom)
{
    const Order a = create(1);
    auto d = openDispatch(1, a.id);
    ASSERT_TRUE(d);
    d->show();
    QApplication::processEvents();
    auto *time = d->findChild<QLineEdit *>("DB_BillDateTime");
    auto *box = d->findChild<PickerCombo *>("BoxWorktype");
    auto *remark = d->findChild<QLineEdit *>("Edit2");
    ASSERT_TRUE(time && box && remark);
    ASSERT_EQ(time->text().size(), 19);
    EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance(time->text()) + 8);
    EXPECT_GE(box->width() * 2 + 4, remark->width());
    // At the dialog's least size too, within the dialog.
    d->resize(d->minimumSize());
    QApplication::processEvents();
    EXPECT_GT(time->width(), time->fontMetrics().horizontalAdvance(time->text()));
    EXPECT_LE(time->mapTo(d.get(), QPoint(time->width(), 0)).x(), d->width());
}

// 选择项目 offers the service items of the order's business type and those of both: a
// repair's dispatch was offered the installation items only.
TEST_P(Dispatch, TheItemChooserOffersTheItemsOfTheOrdersBusinessType)
{
    for (const auto &[code, typeflag] : {std::pair{"S-IS", 0}, std::pair{"S-RP", 1}})
        server->exec("insert into aa_service (tablecode, name, typeflag) values (?, ?, ?)",
                     {QString::fromLatin1(code), QString::fromLatin1(code), typeflag});
    const struct {
        int kind;
        QStringList offered;
    } cases[] = {{0, {"S-IS", "S1"}}, {1, {"S-RP", "S1"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const Order o = create(c.kind);
        auto d = openDispatch(c.kind, o.id);
        ASSERT_TRUE(d);
        QStringList offered;
        h.drivers.push_back([&offered](QDialog *chooser) {
            const RowSet *rows = chooser->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
            for (int r = 0; rows && r < rows->rowCount(); ++r)
                offered << rows->value(r, u"tablecode").toString();
            return int(QDialog::Rejected);
        });
        d->findChild<QAction *>(QStringLiteral("serviceAdd"))->trigger();
        offered.sort();
        EXPECT_EQ(offered, c.offered);
    }
}

// The technicians and items ticked in the real choosers are the ones the work order
// keeps: the technician by his staff key, the item by its key with its own amount.
// Services come first, so that no key of one table matches the other's.
TEST_P(Dispatch, TheWorkOrderKeepsTheTechnicianAndItemTickedInTheChoosers)
{
    for (const char *code : {"S2", "S3", "S4", "S5"})
        server->exec("insert into aa_service (tablecode, name, typeflag) values (?, ?, 2)",
                     {QString::fromLatin1(code), QString::fromLatin1(code)});
    const qint64 item = server->insert("insert into aa_service (tablecode, name, customeramount, provideramount, "
                                       "typeflag) values ('S9', '检修', 70, 40, 2)",
                                       {}, "serviceid");
    const qint64 other = technician("李工");
    ASSERT_NE(other, item);
    const Order o = create(1, "billtype", "0");
    auto d = openDispatch(1, o.id);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1);
    const auto tickOne = [](const char *field, const QString &value) {
        return [field, value](QDialog *chooser) {
            chooser->show();
            QApplication::processEvents();
            const RowSet *rows = chooser->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
            auto *grid = chooser->findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
            auto *list = dynamic_cast<frames::PagedList *>(static_cast<QWidget *>(chooser));
            EXPECT_TRUE(rows && (grid || list));
            for (int r = 0; rows && r < rows->rowCount(); ++r) {
                if (rows->value(r, QString::fromLatin1(field)).toString() != value)
                    continue;
                if (list)
                    list->setMark(r, true);
                else
                    emit grid->view()->pressed(grid->view()->model()->index(r, 0));
            }
            trigger(chooser, "confirm");
            return int(QDialog::Accepted);
        };
    };
    h.drivers.push_back(tickOne("name", "李工"));
    d->findChild<QAction *>(QStringLiteral("technicianAdd"))->trigger();
    h.drivers.push_back(tickOne("tablecode", "S9"));
    d->findChild<QAction *>(QStringLiteral("serviceAdd"))->trigger();
    ASSERT_EQ(lines(*d).rows(LineList::Technicians).rowCount(), 1) << h.texts().join("|").toStdString();
    ASSERT_EQ(lines(*d).rows(LineList::Services).rowCount(), 1);
    trigger(d.get(), "markAll");
    trigger(d.get(), "confirm");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join("|").toStdString();

    const qint64 w = workOf(o.id);
    ASSERT_TRUE(w);
    EXPECT_EQ(server->scalar("select technicianid from aa_worktechnician where workdetailid = ?", {w}).toLongLong(),
              other);
    EXPECT_EQ(server->scalar("select serviceid from aa_servicedetail where workdetailid = ?", {w}).toLongLong(), item);
    EXPECT_EQ(lineOf(w, false), (Line{0, 70, 1, 70}));
}

// 选择单价 asks the real price chooser for the prices of the order's work-order kind
// (5 repair, 4 installation); every price it lists has its value, and the one picked
// there is the line's.
TEST_P(Dispatch, ThePriceChooserIsAskedForTheWorkOrdersKindAndItsPriceTaken)
{
    for (const auto &[kind, billKind] : {std::pair{1, "5"}, std::pair{0, "4"}}) {
        SCOPED_TRACE(kind);
        const Order o = create(kind);
        auto d = openDispatch(kind, o.id);
        ASSERT_TRUE(d);
        addLines(*d);
        RowSet &goodsRows = lines(*d).rows(LineList::Goods);
        goodsRows.setCurrentRow(0);
        QStringList offered;
        h.drivers.push_back(frametest::confirmChooser(QStringLiteral("price"), &offered));
        ScriptedCalls calls(*session);
        pressCellButton(*lines(*d).grid(LineList::Goods), 0, "oldprice");
        ASSERT_EQ(calls.count(vendrel::AA_GetPrice), 1);
        const QStringList sent = calls.lastRequest(vendrel::AA_GetPrice);
        EXPECT_EQ(sent.value(2), billKind) << sent.join(',').toStdString();
        EXPECT_EQ(sent.value(4), QString::number(goods));
        // The goods' sale price and its maker's price, each with its price.
        EXPECT_EQ(offered, (QStringList{"80", "60"}));
        EXPECT_DOUBLE_EQ(goodsRows.value(0, QStringLiteral("oldprice")).toDouble(), 80);
    }
}

// The checks before a run, in their order; the remark's limit counts bytes.
TEST_P(Dispatch, ChecksBeforeARun)
{
    const Order a = create(1);
    auto d = openDispatch(1, a.id);
    ASSERT_TRUE(d);
    const struct {
        const char *what;
        std::function<void()> arrange;
        QString message;
    } cases[] = {
        {"no time", [&] { type(d.get(), "DB_BillDateTime", "明天"); }, "派工时间不能为空，请填写！"},
        {"no work type",
         [&] {
             type(d.get(), "DB_BillDateTime", "2026-05-06 07:08:09");
             d->findChild<PickerCombo *>("BoxWorktype")->setChosen(0, QString());
         },
         "工单类别不能为空，请重新选择！"},
        {"a work type typed and not picked (确定's key leaves the focus in the box)",
         [&] {
             auto *box = d->findChild<PickerCombo *>("BoxWorktype");
             box->setChosen(workType, "上门维修");
             box->setFocus();
             box->lineEdit()->selectAll();
             box->lineEdit()->insert("上门");
             ASSERT_EQ(box->chosenId(), 0);
         },
         "工单类别不能为空，请重新选择！"},
        {"remark of 101 bytes",
         [&] {
             d->findChild<PickerCombo *>("BoxWorktype")->setChosen(workType, "上门维修");
             type(d.get(), "Edit2", QString(50, QChar(0x4e2d)) + "x");
         },
         "备注太长，请重新输入！"},
        {"no technician", [&] { type(d.get(), "Edit2", QString(50, QChar(0x4e2d))); }, "技术员不能为空，请新增！"},
        {"fault text of 501 bytes",
         [&] {
             addLines(*d);
             lines(*d).troubleText()->setPlainText(QString(250, QChar(0x4e2d)) + "x");
         },
         "检测故障太长，请重新输入！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        h.clear();
        c.arrange();
        trigger(d.get(), "confirm");
        EXPECT_EQ(h.last(), c.message);
        EXPECT_TRUE(h.progress.isEmpty());
        auto *box = d->findChild<PickerCombo *>("BoxWorktype");
        EXPECT_TRUE(box->chosenId() != 0 || box->currentText().isEmpty()) << "a name shown with no choice";
    }
    // At the limits it goes; the remark is kept with its quote doubled.
    lines(*d).troubleText()->setPlainText(QString(250, QChar(0x4e2d)));
    type(d.get(), "Edit2", "客户's");
    sessionSettings().showprompt = true;
    h.answers.push_back(QMessageBox::Yes);
    trigger(d.get(), "confirm");
    const qint64 w = workOf(a.id);
    ASSERT_NE(w, 0);
    EXPECT_EQ(work(w, "remark").toString(), "客户's");
    EXPECT_EQ(work(w, "billdate").toDateTime().toString("yyyy-MM-dd HH:mm:ss"), "2026-05-06 07:08:09");
    // Continued: a new work order, the texts kept.
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(lines(*d).rows(LineList::Technicians).isEmpty());
    EXPECT_TRUE(lines(*d).rows(LineList::Goods).isEmpty());
    EXPECT_EQ(d->findChild<PickerCombo *>("BoxWorktype")->chosenId(), 0);
    EXPECT_EQ(text(d.get(), "Edit2"), "");
    EXPECT_EQ(lines(*d).troubleText()->toPlainText(), QString(250, QChar(0x4e2d)));
}

// Under 2702102 the price columns are read-only and a picked price is not applied;
// a flag change still re-prices.
TEST_P(Dispatch, PricesLockedUnderThePriceRestriction)
{
    const Order a = create(1);
    loginOperator({"2702102"}, "乙");
    auto d = openDispatch(1, a.id);
    ASSERT_TRUE(d);
    WorkOrderLines &l = lines(*d);
    EXPECT_TRUE(l.pricesLocked());
    for (const char *field : {"oldprice", "disc", "newprice"})
        EXPECT_TRUE(l.grid(LineList::Goods)->column(l.grid(LineList::Goods)->findColumn(field)).readOnly) << field;
    EXPECT_TRUE(l.grid(LineList::Services)->column(l.grid(LineList::Services)->findColumn("oldamount")).readOnly);
    addLines(*d);
    l.setPickedPrice(0, false, 999);
    EXPECT_DOUBLE_EQ(l.rows(LineList::Goods).value(0, QStringLiteral("oldprice")).toDouble(), 80);
    l.setChargeFlag(LineList::Goods, 0, 2);
    EXPECT_DOUBLE_EQ(l.rows(LineList::Goods).value(0, QStringLiteral("oldprice")).toDouble(), 0);
}

// The amount rule at a post and the goods totals, in the grid's rows.
TEST_P(Dispatch, LinesFollowTheAmountRuleWhenPosted)
{
    sessionSettings().salerate = 0.17;
    const Order a = create(1);
    auto d = openDispatch(1, a.id);
    ASSERT_TRUE(d);
    addLines(*d);
    WorkOrderLines &l = lines(*d);
    RowSet &g = l.rows(LineList::Goods);
    g.setValue(0, QStringLiteral("qty"), 2);
    g.setValue(0, QStringLiteral("newprice"), 50);
    l.post();
    EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("disc")).toDouble(), 0.625);
    EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("amount")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("taxamount")).toDouble(), 17);
    EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("goodsamount")).toDouble(), 117);
    // The same goods again raises the quantity only.
    l.appendGoods({{{"goodsid", goods}, {"storeid", store}, {"sprice", 80}}});
    EXPECT_EQ(g.rowCount(), 1);
    EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("qty")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("goodsamount")).toDouble(), 175.5);
    // A service item already listed adds nothing.
    l.appendServices({{{"serviceid", service}, {"customeramount", 50}}});
    EXPECT_EQ(l.rows(LineList::Services).rowCount(), 1);
}

// Keyed cell by cell: Enter in a cell keeps what was typed and goes on to the next
// column, and the line follows the amount rule as each cell is left, so a discounted
// amount typed after a new base amount stands and gives the discount.
TEST_P(Dispatch, LinesKeyedCellByCell)
{
    const Order a = create(1);
    auto d = openDispatch(1, a.id);
    ASSERT_TRUE(d);
    d->show();
    addLines(*d);
    WorkOrderLines &l = lines(*d);
    l.setCurrentIndex(1);
    DataGrid &grid = *l.grid(LineList::Services);
    RowSet &s = l.rows(LineList::Services);
    auto enter = [&](const char *field, const char *text) {
        typeInCell(grid, 0, QString::fromLatin1(field), QString::fromLatin1(text));
        QWidget *editor = grid.view()->indexWidget(grid.view()->currentIndex());
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits and closes in one posted event, the move follows in the next.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    enter("oldamount", "120");
    EXPECT_EQ(grid.column(grid.view()->currentIndex().column()).field, "disc");
    EXPECT_DOUBLE_EQ(s.value(0, u"newamount").toDouble(), 120);
    enter("newamount", "90");
    EXPECT_EQ(grid.column(grid.view()->currentIndex().column()).field, "remark");
    EXPECT_DOUBLE_EQ(s.value(0, u"oldamount").toDouble(), 120);
    EXPECT_DOUBLE_EQ(s.value(0, u"disc").toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(s.value(0, u"newamount").toDouble(), 90);
    l.post();
    EXPECT_DOUBLE_EQ(s.value(0, u"newamount").toDouble(), 90);
}

// The area tree shows on demand; an area narrows the waiting list, the search keeps
// it, the root lists all again.
TEST_P(Dispatch, AreaTreeNarrowsTheList)
{
    const qint64 east = server->insert("insert into aa_area (name) values ('东区')", {}, "areaid");
    const qint64 eastCustomer =
        server->insert("insert into aa_company (name, areaid) values ('客户东', ?)", {east}, "companyid");
    const Order near = create(1), far = create(1);
    server->exec("update rp_repair set customerid = ? where repairid = ?", {eastCustomer, far.id});
    auto d = openDispatch(1);
    ASSERT_TRUE(d);
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    EXPECT_FALSE(tree->isVisibleTo(d.get()));
    auto *areas = d->findChild<QToolButton *>("ToolButton9");
    areas->click();
    EXPECT_TRUE(tree->isVisibleTo(d.get()));
    EXPECT_EQ(areas->text(), "隐藏区域列表");
    EXPECT_EQ(codes(*d).size(), 2);
    tree->itemClicked(tree->findItems("东区", Qt::MatchRecursive).value(0), 0);
    EXPECT_EQ(codes(*d), QStringList{far.code});
    type(d.get(), "Edit1", near.code);
    press(d.get(), "BitBtn1");
    EXPECT_TRUE(codes(*d).isEmpty());
    tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(codes(*d).size(), 2);
}

// The operator's own columns of the list: the saved choice of this caption applied when
// shown (after the columns that follow the order kind), "我的配置列" in the menu between
// separators before 退出.
TEST_P(Dispatch, OwnColumnsOfTheList)
{
    create(1);
    // 选中 (0), 维修方式 (3, the repair orders' mode column), 服务单号 (8) shown and the other
    // columns hidden, saved by their field names as the column dialog saves them.
    const auto shownWidth = [](int index) { return index == 0 ? 40 : index == 3 ? 70 : index == 8 ? 130 : 0; };
    QStringList fields;
    if (auto first = openDispatch(1))
        for (int c = 0; c < first->grid()->columnCount(); ++c)
            fields << first->grid()->column(c).field;
    ASSERT_GT(fields.size(), 8);
    for (int index = 0; index < fields.size(); ++index)
        server->exec("insert into aa_colconfig (opid, formname, gridname, indexid, length, hideflag, fieldname) "
                     "values (?, '调度派工', 'DBGridEh1', ?, ?, ?, ?)",
                     {clientContext().currentStaffId(), index, shownWidth(index) > 0 ? shownWidth(index) : 80,
                      shownWidth(index) > 0 ? 0 : -1, fields[index]});
    auto d = openDispatch(1);
    ASSERT_TRUE(d);
    DataGrid *g = d->grid();
    EXPECT_EQ(g->visibleColumns(), (QVector<int>{0, 3, 8}));
    EXPECT_EQ(g->column(3).field, "by_repairmode");
    EXPECT_EQ(g->column(8).field, "billcode");
    EXPECT_EQ(g->columnWidth(8), 130);
    const QList<QAction *> menu = d->popup()->actions();
    const int at = int(menu.indexOf(d->command("ownColumns")));
    ASSERT_GT(at, 0);
    EXPECT_EQ(menu[at]->text(), "我的配置列");
    EXPECT_TRUE(menu[at - 1]->isSeparator());
    EXPECT_TRUE(menu[at + 1]->isSeparator());
    EXPECT_EQ(menu[at + 2], d->command("close"));

    // Under the restriction 2700802 the entry is refused.
    loginOperator({QStringLiteral("2700802")}, QStringLiteral("调度员"));
    trigger(d.get(), "ownColumns");
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
}

// The charge-flag chooser starts on its first row: a double click at once takes 保外.
TEST_P(Dispatch, ChargeFlagChooserStartsOnTheFirstRow)
{
    auto picker = open<QDialog>("TForm_AA_Chargeflag_Select1");
    ASSERT_TRUE(picker);
    auto *grid = picker->findChild<QTableWidget *>("StringGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->item(2, 1)->text(), "免费");
    EXPECT_FALSE(picker->property("Picked").toBool());
    emit grid->cellDoubleClicked(0, 1);
    EXPECT_TRUE(picker->property("Picked").toBool());
    EXPECT_EQ(picker->property("PickedRow").toInt(), 1);
    EXPECT_FALSE(picker->isVisible());
}

void PrintTo(const Dispatch::Line &l, std::ostream *os)
{
    *os << "{" << l.flag << ", " << l.base << ", " << l.disc << ", " << l.discounted << "}";
}

VENDREL_LIVE_BACKENDS(Dispatch);
