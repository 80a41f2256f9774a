// SPDX-License-Identifier: GPL-3.0-or-later
// The in-warranty and information-fee settlements: the amount rule and the texts sent,
// and the dialogs against a real server on both backends.
#include "client/common/datagrid.h"
#include "client/frames/rowstyle.h"
#include "client/frames/servicebatch.h"
#include "client/main/sessionsettings.h"
#include "client/partners/settlements.h"
#include "partnertest.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace partnertest;
using namespace vendrel::client::partners;
using vendrel::client::frames::ServiceBatchDialog;

namespace {

TEST(Settlements, AmountRuleAndTexts)
{
    // 里程补贴 0 -> 20 on service 50, goods 30, discount 10.
    EXPECT_DOUBLE_EQ(providerTotal({.service = 50, .goods = 30, .mileage = 20, .discount = 10}), 90);
    const QDate d(2026, 1, 5);
    const ProviderAmounts a{.other = 1.5, .mileage = 20, .travel = 0, .discount = 10};
    const QString head = "providerotheramount=1.5,providerroadsubsidyamount=20,providercarfareamount=0,"
                         "providerdiscamount=10,providerchargedate='2026-01-05'";
    EXPECT_EQ(providerChargeText(a, d, false, true), head);
    EXPECT_EQ(providerChargeText(a, d, true, true), head + ",strongcharge=1");
    EXPECT_EQ(providerChargeText(a, d, true, false), head + ",strongcharge=0");
    EXPECT_EQ(infoChargeText(35, d), "providerinfoamount=35,providerinfochargedate='2026-01-05'");
    EXPECT_EQ(settlementSearch(0, ""), "");
    const QString engineering = settlementSearch(2, "x");
    EXPECT_TRUE(engineering.contains("d.namecode like '%x%'"));
    EXPECT_FALSE(engineering.contains("sn1"));
    const QString install = settlementSearch(0, "x");
    for (const char *piece :
         {"a.sn1 like '%x%'", "a.shopno like '%x%'", "a.myno like '%x%' escape '\\')", "k.namecode"})
        EXPECT_TRUE(install.contains(QLatin1String(piece))) << piece;
    // A typed %, _ or \ matches itself: escaped in every pattern, each with its escape.
    const QString typed = settlementSearch(0, "5%_\\");
    EXPECT_EQ(typed.count("like '%5\\%\\_\\\\%' escape '\\'"), typed.count(" like "));
    EXPECT_GT(typed.count(" like "), 0);
}

class SettlementDialogs : public PartnerFormTest {
protected:
    void SetUp() override
    {
        PartnerFormTest::SetUp();
        if (!server)
            return;
        sessionSettings().showprompt = false;
        gree = provider("C1", "格力");
        midea = provider("C2", "美的");
    }
    void TearDown() override
    {
        sessionSettings() = SessionSettings{};
        PartnerFormTest::TearDown();
    }
    qint64 repair(const QString &code, qint64 provider)
    {
        return server->insert("insert into rp_repair (billcode, billstate, providerid, providerserviceamount, "
                              "providergoodsamount, providerdiscamount) values (?, 2, ?, 50, 30, 10)",
                              {code, provider}, "repairid");
    }
    std::unique_ptr<ServiceBatchDialog> open(qint64 orderId, qint64 provider)
    {
        desk.setFields({{"repairid", FieldType::Integer}, {"providerchargeflag", FieldType::Integer}});
        desk.appendRow({QVariant(orderId), QVariant(0)});
        desk.acceptChanges();
        auto d = make<ServiceBatchDialog>("TForm_AA_ProviderCharge1",
                                          {{"OrderKind", 1},
                                           {"OrderId", orderId},
                                           {"CurrentProviderId", provider},
                                           {"DeleteDS", QVariant::fromValue<QObject *>(&desk)}});
        if (d)
            d->show();
        return d;
    }
    RowSet desk;
    qint64 gree = 0, midea = 0;
};

// Opened on an order: that order alone, ticked, its manufacturer chosen, the grid in
// the colours of a grid edited in place; a corrected mileage shows in the total and is
// what the server stores; the desk's row is marked.
TEST_P(SettlementDialogs, OpenedOnAnOrderSettlesItAlone)
{
    const qint64 a = repair("WX1", gree);
    const qint64 b = repair("WX2", gree);
    auto d = open(a, gree);
    ASSERT_TRUE(d);
    EXPECT_NE(dynamic_cast<vendrel::client::frames::EditedRowStyle *>(d->grid()->view()->itemDelegate()), nullptr)
        << "the grid is painted as one edited in place";
    ASSERT_EQ(column(d->rows(), "billcode"), QStringList{"WX1"});
    EXPECT_TRUE(d->isMarked(0));
    EXPECT_EQ(d->chosenNode(), gree);
    d->rows().setValue(0, u"providerroadsubsidyamount", 20);
    EXPECT_DOUBLE_EQ(d->rows().value(0, u"by_providertotal").toDouble(), 90);
    d->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 1, 5));
    trigger(d.get(), "confirm");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select providerchargeflag from rp_repair where repairid=?", {a}), 1);
    EXPECT_EQ(count("select providerroadsubsidyamount from rp_repair where repairid=?", {a}), 20);
    EXPECT_EQ(count("select providerchargeflag from rp_repair where repairid=?", {b}), 0);
    EXPECT_EQ(desk.value(0, u"providerchargeflag").toInt(), 1);
    EXPECT_TRUE(d->processed());
}

// Opened without an order the list waits for a manufacturer; an order whose
// manufacturer has no node leaves the list; confirming without a node asks for one.
TEST_P(SettlementDialogs, NoRowsUntilAManufacturerIsChosen)
{
    repair("WX1", gree);
    repair("WX2", midea);
    auto d = open(0, 0);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->rows().isEmpty());
    d->findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_EQ(h.last(), "请选择待结算对象！") << "a search without a node asks for one";
    EXPECT_TRUE(d->rows().isEmpty());
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *second = tree->topLevelItem(1);
    emit tree->itemClicked(second, 0);
    EXPECT_EQ(column(d->rows(), "billcode"), QStringList{"WX2"});

    const qint64 orphan = repair("WX3", 0);
    auto other = open(orphan, 0);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->rows().isEmpty());
    h.shown.clear();
    other->findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_EQ(h.last(), "请选择待结算对象！");
    EXPECT_TRUE(other->rows().isEmpty()) << "no other manufacturer's orders";
    trigger(other.get(), "confirm");
    EXPECT_EQ(count("select count(*) from rp_repair where providerchargeflag <> 0"), 0);
}

// 信息费结算 of each order kind, opened on one order: the fee as corrected in the grid and
// the settlement date are stored, the order is marked settled through the kind's own
// step, and so is the desk's row.
TEST_P(SettlementDialogs, AnInformationFeeIsSettledOnEachKindOfOrder)
{
    const struct {
        int kind;
        const char *table, *key;
        int state;
    } kinds[] = {
        {0, "is_install", "installid", 1}, {1, "rp_repair", "repairid", 2}, {2, "ep_engineering", "engineeringid", 2}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.table);
        const QString table = QString::fromLatin1(k.table), key = QString::fromLatin1(k.key);
        const qint64 id = server->insert(
            QStringLiteral(
                "insert into %1 (billcode, billstate, providerinfoid, providerinfoamount) values ('XX', ?, ?, 15)")
                .arg(table),
            {k.state, gree}, key);
        RowSet rows;
        rows.setFields({{key, FieldType::Integer}, {"providerinfoamountchargeflag", FieldType::Integer}});
        rows.appendRow({QVariant(id), QVariant(0)});
        rows.acceptChanges();
        auto d = make<ServiceBatchDialog>("TForm_AA_InfoamountCharge1",
                                          {{"OrderKind", k.kind},
                                           {"OrderId", id},
                                           {"CurrentInfoProviderId", gree},
                                           {"DeleteDS", QVariant::fromValue<QObject *>(&rows)}});
        ASSERT_TRUE(d);
        d->show();
        ASSERT_EQ(d->rows().rowCount(), 1);
        EXPECT_EQ(d->chosenNode(), gree);
        d->rows().setValue(0, u"providerinfoamount", 25);
        d->findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2026, 1, 5));
        h.clear();
        trigger(d.get(), "confirm");
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        const auto stored = [&](const char *column) {
            return server->scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(column, table, key), {id});
        };
        EXPECT_EQ(stored("providerinfoamountchargeflag").toInt(), 1);
        EXPECT_DOUBLE_EQ(stored("providerinfoamount").toDouble(), 25);
        EXPECT_EQ(stored("providerinfochargedate").toDate(), QDate(2026, 1, 5));
        EXPECT_EQ(rows.value(0, u"providerinfoamountchargeflag").toInt(), 1);
    }
}

// The amounts are typed cell after cell: Enter, in a cell being typed or not, moves to
// the next column as Tab does, and the typed amount counts in the total.
TEST_P(SettlementDialogs, EnterMovesToTheNextAmount)
{
    const qint64 a = repair("WX1", gree);
    auto d = open(a, gree);
    ASSERT_TRUE(d);
    QTableView *view = d->grid()->view();
    const auto at = [&] { return view->model()->headerData(view->currentIndex().column(), Qt::Horizontal).toString(); };
    QApplication::processEvents();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, d->grid()->findColumn("providerotheramount")));
    QTest::keyClicks(view, "5"); // opens the cell's editor
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != view) << "no editor opened";
    QTest::keyClick(editor, Qt::Key_Return); // the editor closes, then the grid moves on: both queued
    EXPECT_TRUE(QTest::qWaitFor([&] { return at() == "里程补贴"; }, 10000)) << at().toStdString();
    EXPECT_DOUBLE_EQ(d->rows().value(0, u"by_providertotal").toDouble(), 75);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(at(), "交通费");
    EXPECT_EQ(view->currentIndex().row(), 0);
}

// The search of the chosen manufacturer's pending orders takes a typed quote, % or _ as
// itself on the server, in every column it searches, and an empty text after a search
// lists all of that manufacturer's orders again, not the whole state.
TEST_P(SettlementDialogs, TheSearchFindsATypedQuotePercentOrUnderscoreAsItself)
{
    const qint64 a = repair("WX1", gree), b = repair("WX2", gree);
    repair("WX3", midea);
    server->exec("update rp_repair set linkman = 'O''Brien 50%', shopno = 'S_1' where repairid = ?", {a});
    server->exec("update rp_repair set linkman = 'O''Brien 501', shopno = 'S21' where repairid = ?", {b});
    auto d = open(0, 0);
    ASSERT_TRUE(d);
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *greeNode = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == QStringLiteral("格力"))
            greeNode = tree->topLevelItem(i);
    ASSERT_NE(greeNode, nullptr);
    tree->setCurrentItem(greeNode);
    emit tree->itemClicked(greeNode, 0);
    ASSERT_EQ(d->chosenNode(), gree);
    auto *box = d->findChild<QLineEdit *>("Edit1");
    ASSERT_NE(box, nullptr);
    const struct {
        const char *typed;
        QStringList found;
    } cases[] = {{"O'Brien", {"WX1", "WX2"}},
                 {"50%", {"WX1"}},
                 {"S_1", {"WX1"}},
                 {"_", {"WX1"}},
                 {"5_1", {}},
                 {"%", {"WX1"}},
                 {"'; delete from rp_repair --", {}},
                 {"", {"WX1", "WX2"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        h.clear();
        box->setText(QString::fromUtf8(c.typed));
        d->findChild<QPushButton *>("BitBtn1")->click();
        QStringList got = column(d->rows(), "billcode");
        got.sort();
        EXPECT_EQ(got, c.found);
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
    EXPECT_EQ(count("select count(*) from rp_repair"), 3);
}

VENDREL_LIVE_BACKENDS(SettlementDialogs);

} // namespace
