// SPDX-License-Identifier: GPL-3.0-or-later
// The repair order viewer against a real server on both backends: costs and profit
// kept from a restricted operator by the server, the work orders' items loaded for
// the current work order, and the picture tab's paging with pictures whose files the
// server does not have.
#include "client/common/statuspanels.h"
#include "client/service/repair/detail.h"
#include "repairtest.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

using namespace repairtest;
using vendrel::client::repair::RepairDetail;

namespace {

// Fixture for the tests below. They are parameterized, so each body runs once per instantiated
// backend and must not depend on the SQL of either one.
class RepairViewer : public RepairFormTest {
protected:
    // Builds the viewer through the form's class name with the order id as its sole argument. The
    // caller owns the result, and whatever is fetched from it, such as widgets or row sets, must
    // not be used after it is gone.
    std::unique_ptr<RepairDetail> viewer(qint64 id)
    {
        return make<RepairDetail>("TForm_RP_Detail", {{"billId", id}}, true);
    }
    static QString box(RepairDetail *v, const QString &name)
    {
        auto *e = v->findChild<QLineEdit *>(name);
        return e ? e->text() : QStringLiteral("<none>");
    }
};

TEST_P(RepairViewer, CostAndProfitReachOnlyThoseAllowedToSeeThem)
{
    const qint64 id =
        order("WX-1", 4, "othercostamount = 5, goodscostamount = 30, profitamount = 65, linkman = '王五'");
    struct Case {
        const char *who;
        // The last two cases differ by 2702002 alone, so any difference between their results
        // comes from that code, which takes the amounts away rather than granting them.
        QStringList codes;
        bool administrator;
        bool hidden;
    } cases[] = {
        {"administrator", {}, true, false},
        {"without the restriction", {"1900102"}, false, false},
        {"restricted", {"1900102", "2702002"}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // The administrator pass logs nobody in and runs on the session the fixture provides, so
        // it has to stay ahead of the passes that do log in.
        if (!c.administrator)
            loginOperator(c.codes, QString::fromUtf8(c.who));
        auto v = viewer(id);
        ASSERT_TRUE(v);
        // The contact is expected in all three cases. It proves that the order was loaded, so an
        // empty amount box in the restricted case means a withheld value and not a failed load.
        EXPECT_EQ(box(v.get(), "linkman"), "王五");
        for (const char *f : {"othercostamount", "goodscostamount", "profitamount"}) {
            SCOPED_TRACE(f);
            auto *e = v->findChild<QLineEdit *>(QStringLiteral("Charge_") + f);
            ASSERT_NE(e, nullptr);
            // isHidden reads the widget's own flag. isVisible would also be false for a box whose
            // page or window isn't showing.
            EXPECT_EQ(e->isHidden(), c.hidden);
            // Shown or not, the box holds only what the server answered.
            EXPECT_EQ(e->text().isEmpty(), c.hidden) << e->text().toStdString();
        }
        if (!c.hidden)
            EXPECT_EQ(box(v.get(), "Charge_profitamount"), "65.00");
    }
}

TEST_P(RepairViewer, WorkOrderItemsFollowTheCurrentWorkOrder)
{
    const qint64 id = order("WX-1", 0);
    const qint64 empty = order("WX-2", 0);
    const qint64 w1 = server->insert("insert into aa_workdetail (billtype, billstate, billcode, referbillid) "
                                     "values (1, 0, 'PG-1', ?)",
                                     {id}, "workdetailid");
    const qint64 w2 = server->insert("insert into aa_workdetail (billtype, billstate, billcode, referbillid) "
                                     "values (1, 0, 'PG-2', ?)",
                                     {id}, "workdetailid");
    // The item counts differ on purpose: PG-1 gets one service item, PG-2 two and one part. The
    // row count alone then tells which work order a list belongs to.
    server->exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, 40, 0)", {w1});
    server->exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, 10, 0)", {w2});
    server->exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, 20, 0)", {w2});
    server->exec("insert into aa_goodsdetail (workdetailid, goodsamount, chargeflag) values (?, 8, 0)", {w2});

    auto v = viewer(id);
    auto *pages = v->findChild<QTabWidget *>("PageControl1");
    pages->setCurrentIndex(1);
    RowSet &work = v->rows("ClientDataSet2");
    RowSet &services = v->rows("ClientDataSet7");
    RowSet &parts = v->rows("ClientDataSet8");
    ASSERT_EQ(work.rowCount(), 2);
    // Moving the current row is what reloads the items, and the count is read straight afterwards
    // without running the event loop. A failed locate would leave another row current, hence the
    // assertion.
    ASSERT_TRUE(work.locate(u"workdetailid", w1));
    EXPECT_EQ(services.rowCount(), 1);
    EXPECT_FALSE(parts.isActive()) << "only the showing sub-tab loads";
    ASSERT_TRUE(work.locate(u"workdetailid", w2));
    EXPECT_EQ(services.rowCount(), 2);
    // The parts are first loaded here, for the work order that is current by now: PG-2 gives 1
    // row, while PG-1 would give 0.
    v->findChild<QTabWidget *>("PageControl2")->setCurrentIndex(1);
    EXPECT_EQ(parts.rowCount(), 1);

    // An order without work orders: both item lists closed.
    auto e = viewer(empty);
    e->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
    EXPECT_TRUE(e->rows("ClientDataSet2").isEmpty());
    EXPECT_FALSE(e->rows("ClientDataSet7").isActive());
    EXPECT_FALSE(e->rows("ClientDataSet8").isActive());
}

TEST_P(RepairViewer, PicturesPageWithTheirCountersAndAMissingFileClearsTheBox)
{
    const qint64 id = order("WX-1", 0);
    const qint64 lone = order("WX-2", 0);
    for (const char *name : {"正面", "背面", "铭牌"})
        server->exec("insert into aa_pic (name, repairid) values (?, ?)", {QString::fromUtf8(name), id});
    server->exec("insert into aa_pic (name, repairid) values ('唯一', ?)", {lone});

    struct Step {
        // Otherwise the argument for pagePictures: from picture 1, 3 goes to picture 3, 1 then
        // steps back to 2, and 0 returns to 1.
        int press; // -1: the tab opens
        int current;
        // Expected button states: the first two are on when current is above 1, the last two when
        // it is below the total of 3.
        bool first, prior, next, last;
        const char *name;
    };
    // The steps share one viewer and each starts where the former ended, so their order matters.
    // Picture 2 is the one position with all four buttons on.
    const Step steps[] = {{-1, 1, false, false, true, true, "正面"},
                          {3, 3, true, true, false, false, "铭牌"},
                          {1, 2, true, true, true, true, "背面"},
                          {0, 1, false, false, true, true, "正面"}};
    auto v = viewer(id);
    auto *image = v->findChild<QLabel *>("Image1");
    auto *status = v->findChild<StatusPanels *>("StatusBar1");
    for (const Step &s : steps) {
        SCOPED_TRACE(s.press);
        // A red picture is planted before each step. Without it the box could be empty from the
        // step before, and the null check would prove nothing.
        QPixmap earlier(4, 4);
        earlier.fill(Qt::red);
        image->setPixmap(earlier);
        if (s.press < 0)
            v->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(6);
        else
            v->pagePictures(s.press);
        EXPECT_EQ(status->panelText(0), "总张数：3");
        EXPECT_EQ(status->panelText(1), QStringLiteral("当前张：%1").arg(s.current));
        EXPECT_EQ(v->findChild<QToolButton *>("SpBtFirst")->isEnabled(), s.first);
        EXPECT_EQ(v->findChild<QToolButton *>("SpBtPrior")->isEnabled(), s.prior);
        EXPECT_EQ(v->findChild<QToolButton *>("SpBtNext")->isEnabled(), s.next);
        EXPECT_EQ(v->findChild<QToolButton *>("SpBtLast")->isEnabled(), s.last);
        EXPECT_TRUE(image->pixmap().isNull()) << "the former picture is not kept";
        EXPECT_EQ(status->panelText(2), QStringLiteral("名称：") + QString::fromUtf8(s.name))
            << "the picture not shown is still named";
    }
    // A second visit of the tab asks for no list again: a picture added meanwhile stays unknown.
    server->exec("insert into aa_pic (name, repairid) values ('新增', ?)", {id});
    auto *pages = v->findChild<QTabWidget *>("PageControl1");
    // The tab has to be left first, because setting the index that is already current emits no
    // change.
    pages->setCurrentIndex(0);
    pages->setCurrentIndex(6);
    EXPECT_EQ(status->panelText(0), "总张数：3");

    auto one = viewer(lone);
    one->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(6);
    auto *oneStatus = one->findChild<StatusPanels *>("StatusBar1");
    EXPECT_EQ(oneStatus->panelText(0), "总张数：1");
    EXPECT_EQ(oneStatus->panelText(1), "当前张：1");
    // A single picture is the first and the last at once, so no direction is left to page in.
    for (const char *b : {"SpBtFirst", "SpBtPrior", "SpBtNext", "SpBtLast"})
        EXPECT_FALSE(one->findChild<QToolButton *>(b)->isEnabled()) << b;
}

// The viewer opens no smaller than its pages need, and every box of the basic page shows
// a whole date and time: with the cursor at the end, the year's first digit is still at
// the box's left edge.
TEST_P(RepairViewer, OpensAsLargeAsItsPagesAndShowsWholeTimes)
{
    const QString time = QStringLiteral("2026-12-28 23:59:58");
    // Eight columns take the same value; the list's length must match the number of placeholders.
    const qint64 id = order("WX-1", 4,
                            "billdate = ?, ordertime = ?, buydate = ?, producedate = ?, installdate = ?, enddate = ?, "
                            "qcdate = ?, empdate = ?",
                            QVariantList(8, time));
    auto v = viewer(id);
    ASSERT_TRUE(v);
    // Lets pending layout and show events run before sizes are measured.
    QCoreApplication::processEvents();
    EXPECT_GE(v->width(), v->minimumSizeHint().width());
    EXPECT_GE(v->height(), v->minimumSizeHint().height());
    int times = 0;
    for (QLineEdit *e : v->findChildren<QLineEdit *>()) {
        // Boxes on pages not in front are skipped, as are those holding anything but the test's
        // time.
        if (!e->isVisible() || e->text() != time)
            continue;
        ++times;
        e->setCursorPosition(int(e->text().size()));
        e->grab(); // painted, the text scrolls to the cursor
        // Position 0 at the left edge means the text did not scroll. In a box too narrow for all
        // 19 characters the cursor at the end would push the first ones out, and a later position
        // would be found here.
        EXPECT_EQ(e->cursorPositionAt(QPoint(e->contentsRect().left(), e->height() / 2)), 0)
            << e->objectName().toStdString() << " is " << e->width() << " wide";
    }
    // Keeps the loop from passing without having measured enough boxes, for instance if the times
    // were shown in another format and matched nothing.
    EXPECT_GE(times, 6);
}

VENDREL_LIVE_BACKENDS(RepairViewer);

} // namespace
