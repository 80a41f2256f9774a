// SPDX-License-Identifier: GPL-3.0-or-later
// The batch flag dialog and the amount editor: their requests without widgets, and
// their runs against a real server on both backends.
#include "client/common/queryhelpers.h"
#include "client/partners/amounteditor.h"
#include "client/partners/updateflag.h"
#include "partnertest.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

using namespace partnertest;
using namespace vendrel::client::partners;

namespace {

// Only the kind's flag columns, each 0 or 1, in the table's order; the subsidy
// programmes as the record editor stores them.
TEST(FlagTables, SetListsNameOnlyTheKindsFlags)
{
    struct Case {
        int kind;
        QVector<FlagChoice> choices;
        QString set;
    };
    const Case cases[] = {
        {1, {}, ""},
        {1, {{false, true}, {true, false}}, "ichargeflag1=0"},
        {1, {{}, {}, {}, {}, {}, {true, true}, {true, false}}, "oldchangenew=1,countryside=0"},
        {0, {{true, true}, {}, {}, {}, {true, true}}, "provider=1,useflag=1"},
        {2, {{}, {}, {}, {true, true}}, "qift=1"},
        {7, {{}, {}, {}, {true, false}}, "qift=0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(flagSetList(c.kind, c.choices), c.set) << c.kind;
    EXPECT_EQ(flagTable(1)[5].caption, "家电下乡标志");
    EXPECT_EQ(flagTable(1)[6].caption, "以旧换新标志");
    EXPECT_EQ(flagTable(1).size(), 9);
    EXPECT_EQ(frametest::texts(flagUpdateRequest(1, 7, "shop=1")),
              (QStringList{"aa_company", "shop=1", "companyid=7", " companyid<0", "companyid=7", "0", ""}));
    EXPECT_EQ(frametest::texts(flagUpdateRequest(2, 7, "qift=1")).mid(0, 4),
              (QStringList{"aa_goods", "qift=1", "goodsid=7", " goodsid<0"}));
}

TEST(AmountEditor, BoxTextsAndRequests)
{
    const QPair<QString, QString> repaired[] = {{"12.5", "12.5"},    {"-3", "0"},   {"abc", "0"},
                                                {"", "0"},           {"0", "0"},    {"1,200", "1200"},
                                                {"￥８．５", "8.5"}, {"8.5元", "0"}};
    for (const auto &[typed, kept] : repaired)
        EXPECT_EQ(repairedAmount(typed), kept) << typed.toStdString();
    EXPECT_EQ(shownColumn(3, 2), "by_road");
    EXPECT_EQ(shownColumn(2, 2), "road");
    EXPECT_EQ(shownColumn(0, 3), "");
    EXPECT_EQ(frametest::texts(amountRequest(1, 3, 42, "20", 5)),
              (QStringList{"0", "2", "42", "providerinfoamount=20", "5", "3", ""}));
}

class FlagDialogs : public PartnerFormTest {
protected:
    // The caller's rows: query 32 as the directory loads it.
    void loadCompanies(RowSet &rows)
    {
        ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 32, 1, " (a.provider=1 or a.shop=1) and a.companyid>1")));
    }
    static void clickCell(QWidget *dialog, int row, int column)
    {
        auto *view = dialog->findChild<QTableView *>();
        ASSERT_NE(view, nullptr);
        emit view->pressed(view->model()->index(row, column));
    }
};

// Ticking 家电下乡 to be set writes oldchangenew of the ticked rows only and unticks
// them; a run without a chosen flag sends nothing.
TEST_P(FlagDialogs, ManufacturerFlagsOfTheTickedRows)
{
    const qint64 a = provider("C1", "格力"), b = provider("C2", "美的");
    RowSet rows;
    loadCompanies(rows);
    ASSERT_EQ(rows.rowCount(), 2);
    rows.setValue(0, u"selectflag", 1);
    rows.acceptChanges();
    auto d = make<QWidget>("TForm_AA_UpdateFlag",
                           {{"FlagKind", 1}, {"SelectedCount", 1}, {"listRows", QVariant::fromValue<QObject *>(&rows)}});
    ASSERT_TRUE(d);
    d->show();
    EXPECT_EQ(d->findChild<QLabel *>("Label2")->text(), "您选择了1条记录进行更新。");
    press(d.get(), "BitBtn4");
    EXPECT_EQ(h.last(), "需更新标志未选择，请选择！");
    clickCell(d.get(), 5, 0); // 家电下乡标志: 需更新
    clickCell(d.get(), 5, 2); // 更新结果
    press(d.get(), "BitBtn4");
    EXPECT_EQ(count("select oldchangenew + countryside * 10 from aa_company where companyid=?", {a}), 1);
    EXPECT_EQ(count("select oldchangenew + countryside * 10 from aa_company where companyid=?", {b}), 0);
    EXPECT_FALSE(rows.value(0, u"selectflag").toBool());
    EXPECT_TRUE(d->property("confirmed").toBool());
}

// A row the server refuses (making a manufacturer a customer takes the customers' add
// right, which this operator lacks) is listed as failed with the server's word and stays
// ticked; the others are written and unticked, and the dialog closes.
TEST_P(FlagDialogs, ARefusedRowIsListedAndStaysTicked)
{
    const qint64 maker = provider("C1", "格力"), both = provider("C2", "美的");
    server->exec("update aa_company set customer = 1 where companyid = ?", {both});
    loginOperator({"0200504"});
    RowSet rows;
    loadCompanies(rows);
    ASSERT_EQ(rows.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        rows.setValue(r, u"selectflag", 1);
    rows.acceptChanges();
    auto d =
        make<QWidget>("TForm_AA_UpdateFlag",
                      {{"FlagKind", 1}, {"SelectedCount", 2}, {"listRows", QVariant::fromValue<QObject *>(&rows)}});
    ASSERT_TRUE(d);
    d->show();
    clickCell(d.get(), 0, 0); // 同为客户标志: 需更新
    clickCell(d.get(), 0, 2); // 更新结果
    bool reported = false;
    h.drivers.push_back([&](QDialog *r) {
        reported = true;
        EXPECT_EQ(r->objectName(), "TForm_AA_ShowBillInfo");
        EXPECT_EQ(r->findChild<QPlainTextEdit *>("Memo1")->toPlainText(), "C2");
        EXPECT_EQ(r->findChild<QPlainTextEdit *>("Memo2")->toPlainText(), "更新标志失败(C1)：保存失败！");
        press(r, "BitBtn3");
        return r->result();
    });
    press(d.get(), "BitBtn4");
    EXPECT_TRUE(reported);
    EXPECT_EQ(count("select customer from aa_company where companyid=?", {maker}), 0);
    EXPECT_EQ(count("select count(*) from aa_company where companyid=? and updatetime is not null", {both}), 1);
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_EQ(rows.value(r, u"selectflag").toBool(), rows.value(r, u"companyid").toLongLong() == maker)
            << rows.value(r, u"tablecode").toString().toStdString();
    EXPECT_TRUE(d->property("Changed").toBool());
    EXPECT_FALSE(d->isVisible());
}

// The same flag ticked by keys: Space in 需更新 and in 更新结果 turns over the tick of
// the current cell, a second Space turns it back; Space on the name ticks 需更新.
TEST_P(FlagDialogs, SpaceTurnsOverTheTickOfTheCurrentCell)
{
    const qint64 a = provider("C1", "格力");
    RowSet rows;
    loadCompanies(rows);
    ASSERT_EQ(rows.rowCount(), 1);
    rows.setValue(0, u"selectflag", 1);
    rows.acceptChanges();
    auto d =
        make<QWidget>("TForm_AA_UpdateFlag",
                      {{"FlagKind", 1}, {"SelectedCount", 1}, {"listRows", QVariant::fromValue<QObject *>(&rows)}});
    ASSERT_TRUE(d);
    d->show();
    auto *view = d->findChild<QTableView *>();
    ASSERT_NE(view, nullptr);
    auto *flags = view->model();
    const auto tick = [&](int row, int column) { return flags->index(row, column).data(Qt::CheckStateRole); };
    const QVariant off = tick(5, 0);
    view->setFocus();
    view->setCurrentIndex(flags->index(4, 1));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_NE(tick(4, 0), off) << "Space on the name ticks 需更新";
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(tick(4, 0), off);
    view->setCurrentIndex(flags->index(5, 0));
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_NE(tick(5, 0), off);
    EXPECT_NE(tick(5, 2), off);
    press(d.get(), "BitBtn4");
    EXPECT_EQ(count("select oldchangenew + countryside * 10 from aa_company where companyid=?", {a}), 1);
}

// The amount editor on a repair order: no change sends nothing; -3 becomes 0 and is
// stored; the desk's row follows the server.
TEST_P(FlagDialogs, AmountEditorChangesTheOrderThroughTheServer)
{
    const qint64 order = server->insert("insert into rp_repair (billcode, billstate, othercostamount) values "
                                        "('WX1', 0, 12.5)",
                                        {}, "repairid");
    RowSet rows;
    ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 89, 1, QStringLiteral(" a.repairid=%1").arg(order))));
    ASSERT_EQ(rows.rowCount(), 1);
    const QVariantMap args = {{"OrderType", 2}, {"AmountKind", 4}, {"listRows", QVariant::fromValue<QObject *>(&rows)}};
    auto d = make<QWidget>("TForm_AA_ISRP_Edit1", args);
    ASSERT_TRUE(d);
    d->show();
    EXPECT_EQ(frametest::text(d.get(), "Edit1"), "12.5");
    press(d.get(), "BitBtn1");
    EXPECT_FALSE(d->property("Changed").toBool());

    d = make<QWidget>("TForm_AA_ISRP_Edit1", args);
    d->show();
    type(d.get(), "Edit1", "-3");
    press(d.get(), "BitBtn1");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(d->property("Changed").toBool());
    EXPECT_EQ(frametest::text(d.get(), "Edit1"), "0");
    EXPECT_EQ(count("select count(*) from rp_repair where repairid=? and othercostamount=0", {order}), 1);
    EXPECT_EQ(rows.value(0, u"othercostamount").toDouble(), 0.0);
}

// An order that moved on to its settlement since the desk read it (another clerk's
// 调度完成) no longer takes a new information fee from the dispatch desk: the server's
// refusal is shown, the dialog stays open with the typed fee, and neither the order nor
// the desk's row changes.
TEST_P(FlagDialogs, AmountEditorShowsTheRefusalOfAnOrderThatMovedOn)
{
    const qint64 order = server->insert("insert into rp_repair (billcode, billstate, providerinfoamount) values "
                                        "('WX3', 0, 15)",
                                        {}, "repairid");
    RowSet rows;
    ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 89, 1, QStringLiteral(" a.repairid=%1").arg(order))));
    ASSERT_EQ(rows.rowCount(), 1);
    server->exec("update rp_repair set billstate = 2 where repairid = ?", {order});
    auto d = make<QWidget>("TForm_AA_ISRP_Edit1",
                           {{"OrderType", 2}, {"AmountKind", 3}, {"listRows", QVariant::fromValue<QObject *>(&rows)}});
    ASSERT_TRUE(d);
    d->show();
    EXPECT_EQ(frametest::text(d.get(), "Edit1"), "15");
    type(d.get(), "Edit1", "20");
    press(d.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("服务单【WX3】的状态已改变，请刷新后重试！")});
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(frametest::text(d.get(), "Edit1"), "20");
    EXPECT_FALSE(d->property("Changed").toBool());
    EXPECT_EQ(rows.value(0, u"providerinfoamount").toDouble(), 15.0);
    EXPECT_EQ(count("select count(*) from rp_repair where repairid=? and providerinfoamount=15", {order}), 1);
}

// A caller whose rows hold the mileage under another column (a work order's by_road) names
// it, and the editor opens on that column's value.
TEST_P(FlagDialogs, AmountEditorOpensOnTheColumnTheCallerNames)
{
    const qint64 order = server->insert(
        "insert into rp_repair (billcode, billstate, road, othercostamount) values ('WX2', 0, 12, 7)", {}, "repairid");
    RowSet rows;
    ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 89, 1, QStringLiteral(" a.repairid=%1").arg(order))));
    ASSERT_EQ(rows.rowCount(), 1);
    for (const auto &[named, expected] : {std::pair{"", "12"}, std::pair{"othercostamount", "7"}}) {
        SCOPED_TRACE(named);
        auto d = make<QWidget>("TForm_AA_ISRP_Edit1", {{"OrderType", 2},
                                                       {"AmountKind", 2},
                                                       {"ShownColumn", QString::fromLatin1(named)},
                                                       {"listRows", QVariant::fromValue<QObject *>(&rows)}});
        ASSERT_TRUE(d);
        d->show();
        EXPECT_EQ(frametest::text(d.get(), "Edit1"), QString::fromLatin1(expected));
    }
}

VENDREL_LIVE_BACKENDS(FlagDialogs);

} // namespace
