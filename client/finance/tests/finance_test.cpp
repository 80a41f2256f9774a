// SPDX-License-Identifier: GPL-3.0-or-later
// The partner-account forms: the drill-down from an open item to its source, the due
// list over the server's date and chargeahead, the opening balances' requests, the
// account balances, and the reminder editor's SET lists; the forms against a real
// server on both backends.
#include "client/common/clock.h"
#include "client/finance/drilldown.h"
#include "client/finance/finance.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/common/statuspanels.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/frametest.h"
#include "server/core/clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QTableView>
#include <gtest/gtest.h>
#include <optional>

using namespace frametest;
using vendrel::client::frames::PagedList;
namespace finance = vendrel::client::finance;
using finance::Side;

namespace {

// ---------------------------------------------------------------- the source of an item

TEST(SourceOfAnItem, EachKindOpensItsFormOrNothing)
{
    struct Case {
        Side side;
        int kind;
        const char *form; // null: nothing opens
        const char *member;
        bool billState;
    };
    const Case cases[] = {
        {Side::Receivable, 0, "TForm_AC_Cash_Edit1", "cashid", true},
        {Side::Payable, 20, "TForm_AC_Cash_Edit1", "cashid", true},
        {Side::Receivable, 3, "TForm_SS_Sale1_Edit1", "saleid", true},
        {Side::Receivable, 15, "TForm_SS_Sale2_Edit1", "saleid", true},
        {Side::Payable, 33, "TForm_SS_Sale1_Edit1", "saleid", true},
        {Side::Payable, 34, "TForm_EX_Detail", "expressid", false},
        {Side::Receivable, 44, "TForm_EX_Detail", "expressid", false},
        {Side::Payable, 44, "TForm_EX_Detail", "expressid", false},
        {Side::Receivable, 6, "TForm_SS_Checkaccount_Edit1", "checkaccountid", true},
        {Side::Receivable, 11, "TForm_RP_Detail", "repairid", false},
        {Side::Payable, 29, "TForm_RP_Detail", "repairid", false},
        {Side::Payable, 27, "TForm_IS_Detail", "installid", false},
        {Side::Receivable, 14, "TForm_ST_Wastemanage_Edit1", "wastemanageid", true},
        {Side::Payable, 36, "TForm_AC_Rebate_Edit1", "rebateid", true},
        // Kinds of one side never open on the other.
        {Side::Receivable, 20, nullptr, nullptr, false},
        {Side::Payable, 0, nullptr, nullptr, false},
        {Side::Payable, 3, nullptr, nullptr, false},
        // Opening balances and engineering open nothing.
        {Side::Receivable, 8, nullptr, nullptr, false},
        {Side::Receivable, 13, nullptr, nullptr, false},
        {Side::Payable, 30, nullptr, nullptr, false},
        {Side::Payable, 37, nullptr, nullptr, false},
        {Side::Receivable, 18, nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.side) << "/" << c.kind);
        const finance::SourceForm *f = finance::sourceFormOf(c.side, c.kind);
        if (!c.form) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->formClass, c.form);
        EXPECT_STREQ(f->member, c.member);
        EXPECT_EQ(f->billState, c.billState);
    }
}

// The source opens modally with the bill's view-only arguments, its member and, for a
// bill editor, billstate 1; a kind without a form opens nothing and says nothing.
TEST(SourceOfAnItem, OpensTheFormWithTheSourceReadOnly)
{
    Headless h;
    QVariantMap seen;
    QStringList opened;
    for (const char *form : {"TForm_SS_Sale1_Edit1", "TForm_RP_Detail"})
        FormRegistry::registerForm(QString::fromLatin1(form), [&](const FormRequest &r, QWidget *) -> QWidget * {
            opened << r.formClass;
            seen = r.args;
            auto *d = new QDialog;
            d->setObjectName(r.formClass);
            return d;
        });
    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_TRUE(finance::openSource(nullptr, Side::Receivable, 3, 41));
    EXPECT_EQ(opened, QStringList{"TForm_SS_Sale1_Edit1"});
    EXPECT_EQ(seen.value("saleid").toLongLong(), 41);
    EXPECT_EQ(seen.value("billstate").toInt(), 1);
    EXPECT_EQ(vendrel::client::frames::billOpening(seen).id, 41);
    EXPECT_TRUE(vendrel::client::frames::billOpening(seen).viewOnly);

    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_TRUE(finance::openSource(nullptr, Side::Payable, 28, 7));
    EXPECT_EQ(seen.value("repairid").toLongLong(), 7);
    EXPECT_FALSE(seen.contains("billstate")) << "the viewers are read-only anyway";

    EXPECT_FALSE(finance::openSource(nullptr, Side::Receivable, 13, 7));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(h.shown.isEmpty());
    FormRegistry::unregisterForm("TForm_SS_Sale1_Edit1");
    FormRegistry::unregisterForm("TForm_RP_Detail");
}

// ---------------------------------------------------------------- requests without widgets

TEST(ItemNotes, TheSetListNamesTheChangedValuesOnly)
{
    struct Case {
        finance::ItemNote loaded, edited;
        std::optional<QString> set;
    };
    const Case cases[] = {
        {{"2026-03-01", "a"}, {"2026-03-01", "a"}, std::nullopt},
        {{"2026-03-01", "a"}, {"", "a"}, "warndate=NULL"},
        {{"", "a"}, {"2026-03-05", "a"}, "warndate='2026-03-05'"},
        {{"", "a"}, {"", "O'Neil"}, "remark='O''Neil'"},
        {{"2026-03-01", "a"}, {"2026-03-02", ""}, "warndate='2026-03-02',remark=''"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edited.date.toStdString() + "|" + c.edited.remark.toStdString());
        EXPECT_EQ(finance::itemNoteSet(c.loaded, c.edited), c.set);
    }
}

TEST(OpeningBalances, TheRequestCarriesEveryListedRowAnEmptyElementAndTheAmountsAsRead)
{
    vendrel::client::RowSet rows;
    rows.setFields({{"companyid", vendrel::FieldType::Integer},
                    {"startar", vendrel::FieldType::Decimal},
                    {"startap", vendrel::FieldType::Decimal}});
    rows.appendRow({5, 100.5, QVariant()});
    rows.appendRow({9, 0, 20});
    rows.acceptChanges(); // as read from the server
    rows.setValue(1, u"startar", 7.25);
    const finance::StartBalanceRequest save = finance::startBalanceRequest(rows, false, 3);
    EXPECT_EQ(texts(save.master), (QStringList{"1", "0", "2", "3", ""}));
    EXPECT_EQ(texts(save.partners), (QStringList{"5", "9", ""}));
    // After the empty element: the amounts as read.
    EXPECT_EQ(texts(save.receivables), (QStringList{"100.5", "7.25", "", "100.5", "0"}));
    EXPECT_EQ(texts(save.payables), (QStringList{"0", "20", "", "0", "20"}));
    EXPECT_EQ(texts(finance::startBalanceRequest(rows, true, 3).master), (QStringList{"0", "1", "2", "3", ""}));
}

// ---------------------------------------------------------------- the forms on a server

class FinanceForms : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        if (!server)
            return;
        server->clock().set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }
    vendrel::client::ClockStandsStill m_clock{QDate(2026, 3, 10)}; // the workstation's day while a test runs
    qint64 partner(const QString &code, const QString &roles = QStringLiteral("customer"))
    {
        return add(QStringLiteral("insert into aa_company (tablecode, name, %1) values (?, ?, 1)").arg(roles),
                   {code, code}, "companyid");
    }
    // An open item of a side and kind; warndate empty: none.
    qint64 item(qint64 company, int side, int kind, const QString &code, double total, double settled,
                const QString &warndate = {}, int state = 0, int baddebt = 0)
    {
        return add("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, referbillid, "
                   "totalamount, referamount, warndate, billstate, baddebt) values (?, ?, ?, '2026-03-01', ?, ?, ?, ?, "
                   "?, ?, ?)",
                   {side, kind, code, company, ++m_source, total, settled, warndate.isEmpty() ? QVariant() : QVariant(QDate::fromString(warndate, Qt::ISODate)),
                    state, baddebt},
                   "counteractid");
    }
    void setAhead(int days) { server->exec("update xt_accountset set chargeahead = ?", {days}); }

    qint64 m_source = 0; // one item per source and kind
};

// The due list of each side over chargeahead 0, 7 and -3: due today or overdue, or within
// the days ahead; never settled, audited or dateless items; overdue rows in red.
TEST_P(FinanceForms, DueListFollowsTheDaysAheadAndTheSide)
{
    const qint64 k = partner("K1");
    item(k, 0, 3, "today", 100, 0, "2026-03-10");
    item(k, 0, 3, "yesterday", 100, 0, "2026-03-09");
    item(k, 0, 3, "in7", 100, 0, "2026-03-17");
    item(k, 0, 3, "in8", 100, 0, "2026-03-18");
    item(k, 0, 3, "nodate", 100, 0);
    item(k, 0, 3, "settled", 100, 100, "2026-03-09");
    item(k, 0, 3, "audited", 100, 0, "2026-03-09", 1);
    item(k, 1, 21, "payable", 100, 0, "2026-03-09");
    struct Case {
        int kind, ahead;
        QStringList codes;
    };
    const Case cases[] = {
        {0, 0, {"yesterday", "today"}},
        {0, 7, {"yesterday", "today", "in7"}},
        {1, 7, {"payable"}},
        // A negative setting is 0 days ahead, as the navigation page's count takes it.
        {0, -3, {"yesterday", "today"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.ahead);
        setAhead(c.ahead);
        auto list = make<PagedList>("TForm_AC_Counteract_Query2", {{"kind", c.kind}});
        ASSERT_TRUE(list);
        list->show();
        EXPECT_EQ(column(list->rows(), "billcode"), c.codes);
        if (c.kind == 0 && c.ahead == 0) {
            auto *style = dynamic_cast<vendrel::client::frames::RowStyle *>(
                list->grid()->view()->itemDelegate());
            ASSERT_NE(style, nullptr);
            EXPECT_TRUE(style->isRed(0)) << "yesterday's item is overdue";
            EXPECT_FALSE(style->isRed(1)) << "today's item is due, not overdue";
            EXPECT_FALSE(style->background(0).isValid());
            EXPECT_EQ(style->background(1), vendrel::client::frames::listStripe()) << "even record numbers striped";
        }
    }
}

// The due list pages under the loading window, gone when the rows are in: the first
// page, then its count, and the next page after its last row; the footers sum every
// item listed, on every page; 全部 reads the list whole with the rows' own sums.
TEST_P(FinanceForms, DueListPagesAndItsFootersSumEveryItem)
{
    const qint64 k = partner("K1"), m = partner("K2");
    item(k, 0, 3, "a", 120.5, 20, "2026-03-01");
    item(m, 0, 3, "b", 80.25, 0, "2026-03-10");
    item(k, 0, 3, "c", 300, 299.99, "2026-02-01");
    item(k, 0, 3, "later", 999, 0, "2026-04-01");
    setAhead(0);
    server->exec("update xt_accountset set pagecount = 2");
    ScriptedCalls calls(*clientContext().server);
    auto list = make<PagedList>("TForm_AC_Counteract_Query2", {{"kind", 0}});
    ASSERT_TRUE(list);
    list->show();
    auto loads = [&] {
        QVector<ScriptedCalls::Call> out;
        for (const ScriptedCalls::Call &c : calls.callsOf(vendrel::AA_Query))
            if (c.args.value(0).toList().value(2).toString() == "151")
                out << c;
        return out;
    };
    ASSERT_EQ(loads().size(), 2) << "the first page, then its count";
    EXPECT_EQ(loads()[0].args.value(0).toList().value(0).toString(), "1") << "paged";
    EXPECT_EQ(loads()[0].args.value(0).toList().value(7).toString(), "1") << "the page alone";
    EXPECT_EQ(loads()[1].args.value(0).toList().value(7).toString(), "2") << "the counts";
    EXPECT_TRUE(loads()[0].busy) << "the rows are read under the loading window";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (const QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "Form_ShowLoadData" && w->isVisible()) << "the loading window stays up";
    auto *panels = list->findChild<vendrel::client::StatusPanels *>();
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(panels->panelText(0), "总记录：3");
    EXPECT_EQ(panels->panelText(1), "总页数：2");
    auto *grid = list->grid();
    auto sumsShown = [&] {
        for (const auto &[field, sum] : {std::pair{"totalamount", "500.75"}, std::pair{"referamount", "319.99"},
                                         std::pair{"by_shouldamount", "180.76"}})
            EXPECT_EQ(grid->footerText(grid->findColumn(field)), sum) << field;
    };
    EXPECT_EQ(column(list->rows(), "billcode"), (QStringList{"c", "a"}));
    sumsShown();
    trigger(list.get(), "next");
    EXPECT_EQ(column(list->rows(), "billcode"), QStringList{"b"});
    EXPECT_EQ(panels->panelText(2), "当前页：2");
    sumsShown();
    EXPECT_EQ(loads().size(), 3) << "a step keeps the sums and the counts kept on the server";
    trigger(list.get(), "all");
    EXPECT_EQ(column(list->rows(), "billcode"), (QStringList{"c", "a", "b"}));
    sumsShown();
    // A new item is in the footers after 刷新.
    item(m, 0, 3, "d", 10, 0, "2026-03-02");
    trigger(list.get(), "refresh");
    EXPECT_EQ(grid->footerText(grid->findColumn("totalamount")), "510.75");
}

// 单据 opens the item's source by the row's own side and kind.
TEST_P(FinanceForms, DueListOpensTheSourceOfTheCurrentItem)
{
    item(partner("K1"), 1, 28, "fee", 50, 0, "2026-03-10");
    setAhead(0);
    QStringList opened;
    FormRegistry::registerForm("TForm_RP_Detail", [&](const FormRequest &r, QWidget *) -> QWidget * {
        opened << r.args.value("repairid").toString();
        return new QDialog;
    });
    h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
    auto list = make<PagedList>("TForm_AC_Counteract_Query2", {{"kind", 1}});
    ASSERT_TRUE(list);
    list->show();
    // The bar: 单据, 导出 and 退出.
    for (const auto &[button, caption] :
         {std::pair{"SpeedButton1", "单据"}, std::pair{"SpeedButton2", "导出"}, std::pair{"SpBtClose", "退出"}}) {
        auto *b = list->findChild<QAbstractButton *>(button);
        ASSERT_NE(b, nullptr) << button;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << button;
    }
    trigger(list.get(), "document");
    EXPECT_EQ(opened, QStringList{"1"});
    FormRegistry::unregisterForm("TForm_RP_Detail");
}

// The account balances: every account, in use or not, named by its type; a negative
// balance red and in the sum.
TEST_P(FinanceForms, AccountBalancesNameTheirTypesAndRedden)
{
    server->exec("delete from aa_chargeaccount");
    for (const auto &[name, type, use, amount] :
         {std::tuple{"现金柜", 0, 0, 300.0}, std::tuple{"工行", 1, 1, -50.0}, std::tuple{"支付宝", 2, 0, 0.0}})
        server->exec("insert into aa_chargeaccount (name, typeflag, useflag, amount) values (?, ?, ?, ?)",
                     {QString::fromUtf8(name), type, use, amount});
    auto list = make<PagedList>("TForm_AC_Chargeaccountamount");
    ASSERT_TRUE(list);
    list->show();
    EXPECT_EQ(column(list->rows(), "by_typeflag"), (QStringList{"现金", "银行", "其它"}));
    auto *style = dynamic_cast<vendrel::client::frames::RowStyle *>(list->grid()->view()->itemDelegate());
    ASSERT_NE(style, nullptr);
    EXPECT_FALSE(style->isRed(0));
    EXPECT_TRUE(style->isRed(1));
    EXPECT_EQ(style->background(1), vendrel::client::frames::listStripe()) << "even record numbers striped";
    EXPECT_EQ(list->grid()->footerText(list->grid()->findColumn("amount")).toDouble(), 250.0);
}

// 刷新 reads the balances the server holds now: nothing is kept between loads.
TEST_P(FinanceForms, AccountBalancesRefreshShowsTheServersAmountsNow)
{
    server->exec("delete from aa_chargeaccount");
    for (const auto &[name, amount] : {std::pair{"现金柜", 300.0}, std::pair{"工行", 100.0}})
        server->exec("insert into aa_chargeaccount (name, typeflag, amount) values (?, 0, ?)",
                     {QString::fromUtf8(name), amount});
    auto list = make<PagedList>("TForm_AC_Chargeaccountamount");
    ASSERT_TRUE(list);
    list->show();
    const int sum = list->grid()->findColumn("amount");
    EXPECT_EQ(list->grid()->footerText(sum), "400.00");
    // A transfer of 120.25 from one to the other, and a payment of 0.01.
    server->exec("update aa_chargeaccount set amount = amount - 120.26 where name = '现金柜'");
    server->exec("update aa_chargeaccount set amount = amount + 120.25 where name = '工行'");
    trigger(list.get(), "refresh");
    EXPECT_EQ(column(list->rows(), "amount"), (QStringList{"179.74", "220.25"}));
    EXPECT_EQ(list->grid()->footerText(sum), "399.99");
}

// The opening balances: searches keep to partners in use and not initialised; 保存 sends
// every listed row with its amounts, 初始化 takes the listed partners off the list; a
// refusal shows the server's message, which names the partner.
TEST_P(FinanceForms, OpeningBalancesStoreAndInitialiseTheListedRows)
{
    const qint64 a = partner("P1");
    const qint64 b = partner("P2", "provider");
    partner("P3");
    server->exec("update aa_company set useflag = 1 where tablecode = 'P3'");
    auto list = make<PagedList>("TForm_AC_StartBalance");
    ASSERT_TRUE(list);
    list->show();
    EXPECT_EQ(list->listCondition(), " useflag=0 and startstate=0");
    const QStringList codes = column(list->rows(), "tablecode");
    EXPECT_TRUE(codes.contains("P1") && codes.contains("P2"));
    EXPECT_FALSE(codes.contains("P3")) << "a partner no longer in use";

    searchList(list.get(), 5, "abc");
    EXPECT_EQ(h.last(), "金额应为数字，请重新输入！");
    searchList(list.get(), 0, "P");
    EXPECT_EQ(list->listCondition(), " tablecode like '%P%' escape '\\' and useflag=0 and startstate=0");
    EXPECT_EQ(column(list->rows(), "tablecode"), (QStringList{"P1", "P2"}));

    vendrel::client::RowSet &rows = list->rows();
    // A row the server refuses: its message names the partner, and nothing is stored.
    rows.setValue(1, u"startap", -1);
    h.clear();
    trigger(list.get(), "save");
    EXPECT_EQ(h.last(), "往来单位【P2】的期初金额不能小于0！");
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "initialise");
    EXPECT_EQ(h.last(), "往来单位【P2】的期初金额不能小于0！");
    EXPECT_EQ(count("select count(*) from aa_company where startstate <> 0 or startap <> 0"), 0);

    rows.setValue(0, u"startar", 120.5);
    rows.setValue(1, u"startap", 30);
    h.clear();
    trigger(list.get(), "save");
    EXPECT_EQ(h.last(), "保存成功！");
    EXPECT_EQ(server->scalar("select startar from aa_company where companyid = ?", {a}).toDouble(), 120.5);
    EXPECT_EQ(server->scalar("select startap from aa_company where companyid = ?", {b}).toDouble(), 30.0);
    EXPECT_EQ(column(list->rows(), "tablecode"), (QStringList{"P1", "P2"})) << "stored, not initialised";

    h.answers.push_back(QMessageBox::No);
    trigger(list.get(), "initialise");
    EXPECT_EQ(count("select count(*) from aa_company where startstate <> 0"), 0) << "No sends nothing";
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "initialise");
    EXPECT_EQ(h.last(), "初始化成功！");
    EXPECT_EQ(count("select count(*) from aa_company where startstate <> 0 and companyid in (?, ?)", {a, b}), 2);
    EXPECT_TRUE(list->rows().isEmpty()) << "initialised partners leave the list";
    // An empty list: neither asks nor tells anything.
    h.clear();
    trigger(list.get(), "initialise");
    trigger(list.get(), "save");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

// 保存 and 初始化 act on the partners listed: a page sends only its own rows, and a
// partner on another page keeps what it had; after 全部 they cover every partner the
// condition finds.
TEST_P(FinanceForms, OpeningBalancesActOnTheListedPartnersOnly)
{
    for (const char *code : {"P1", "P2", "P3"})
        partner(code);
    server->exec("update xt_accountset set pagecount = 2");
    auto list = make<PagedList>("TForm_AC_StartBalance");
    ASSERT_TRUE(list);
    list->show();
    searchList(list.get(), 0, "P");
    vendrel::client::RowSet &rows = list->rows();
    ASSERT_EQ(column(rows, "tablecode"), (QStringList{"P1", "P2"}));
    server->exec("update aa_company set startar = 7 where tablecode = 'P3'");
    rows.setValue(0, u"startar", 11);
    rows.setValue(1, u"startap", 22);
    h.clear();
    trigger(list.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！");
    const auto of = [&](const char *column, const char *code) {
        return server
            ->scalar(QStringLiteral("select %1 from aa_company where tablecode = ?").arg(QLatin1String(column)),
                     {QString::fromLatin1(code)})
            .toDouble();
    };
    EXPECT_EQ(of("startar", "P1"), 11.0);
    EXPECT_EQ(of("startap", "P2"), 22.0);
    EXPECT_EQ(of("startar", "P3"), 7.0) << "a partner on another page is not touched";

    trigger(list.get(), "all");
    ASSERT_EQ(column(rows, "tablecode"), (QStringList{"P1", "P2", "P3"}));
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(list.get(), "initialise");
    ASSERT_EQ(h.last(), "初始化成功！");
    for (const char *code : {"P1", "P2", "P3"})
        EXPECT_EQ(of("startstate", code), 1.0) << code;
    EXPECT_EQ(count("select count(*) from ac_counteract where chargetype in (8, 30)"), 3)
        << "the opening items of the amounts above 0";
    EXPECT_TRUE(rows.isEmpty());
}

// A store or initialisation whose answer never came may have been done: it is told as such,
// not as 保存失败！ or 初始化失败！, and the list keeps the amounts typed and every partner;
// one that never reached the server failed. The same store or initialisation again works.
TEST_P(FinanceForms, OpeningBalancesWhoseAnswerNeverCameKeepTheTypedAmounts)
{
    const qint64 a = partner("P1");
    auto list = make<PagedList>("TForm_AC_StartBalance");
    ASSERT_TRUE(list);
    list->show();
    searchList(list.get(), 0, "P1");
    vendrel::client::RowSet &rows = list->rows();
    ASSERT_EQ(column(rows, "tablecode"), QStringList{"P1"});
    const auto stored = [&] {
        return server->scalar("select startar from aa_company where companyid = ?", {a}).toDouble();
    };
    const auto initialised = [&] { return count("select count(*) from aa_company where startstate <> 0"); };
    struct Write {
        const char *command;
        const char *failed, *done;
    };
    const Write writes[] = {{"save", "保存失败！", "保存成功！"}, {"initialise", "初始化失败！", "初始化成功！"}};
    double typed = 10;
    for (const Write &w : writes) {
        for (const auto &l : ScriptedCalls::kLosses) {
            SCOPED_TRACE(std::string(w.command) + ", " + l.what);
            server->exec("update aa_company set startar = 0, startstate = 0 where companyid = ?", {a});
            list->openPage();
            ASSERT_EQ(rows.rowCount(), 1);
            typed += 1;
            rows.setValue(0, u"startar", typed);
            const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
            const bool initialise = QLatin1String(w.command) == QLatin1String("initialise");
            {
                ScriptedCalls calls(*session);
                calls.breakOn(vendrel::AC_StartBalance, 1, l.loss);
                h.clear();
                if (initialise)
                    h.answers.push_back(QMessageBox::Yes);
                trigger(list.get(), w.command);
                EXPECT_EQ(h.last(), l.lost ? lostAnswerText() : QString::fromUtf8(w.failed));
                EXPECT_EQ(calls.count(vendrel::AC_StartBalance), 1);
            }
            EXPECT_EQ(stored(), written ? typed : 0.0);
            EXPECT_EQ(initialised(), written && initialise ? 1 : 0);
            ASSERT_EQ(rows.rowCount(), 1) << "the partner stays listed";
            EXPECT_EQ(rows.value(0, u"startar").toDouble(), typed) << "the amount typed is kept";
            if (written && initialise)
                continue;
            h.clear();
            if (initialise)
                h.answers.push_back(QMessageBox::Yes);
            trigger(list.get(), w.command);
            EXPECT_EQ(h.last(), QString::fromUtf8(w.done));
            EXPECT_EQ(stored(), typed);
        }
    }
}

// The opening balances keep the list frame's search mode memory, 导出Excel and 刷新, and
// shade rows with an even record number: the amounts on the list stripe, the other
// columns on the button face; selected, the amounts on the selection colour.
TEST_P(FinanceForms, OpeningBalancesRememberTheSearchModeAndShadeEvenRows)
{
    partner("P1");
    partner("P2");
    auto list = make<PagedList>("TForm_AC_StartBalance");
    ASSERT_TRUE(list);
    list->show();
    EXPECT_TRUE(enabled(list.get(), "export"));
    EXPECT_TRUE(enabled(list.get(), "refresh"));
    auto *mode = list->findChild<QComboBox *>("ComboBox1");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->currentIndex(), 0);
    mode->setCurrentIndex(3);
    list->close();

    auto again = make<PagedList>("TForm_AC_StartBalance");
    ASSERT_TRUE(again);
    again->show();
    EXPECT_EQ(again->findChild<QComboBox *>("ComboBox1")->currentIndex(), 3) << "the mode is remembered";
    ASSERT_GE(again->rows().rowCount(), 2);

    using vendrel::client::frames::EditedRowStyle;
    auto *style = dynamic_cast<EditedRowStyle *>(again->grid()->view()->itemDelegate());
    ASSERT_NE(style, nullptr);
    const QAbstractItemModel *m = again->grid()->view()->model();
    const int name = again->grid()->findColumn("name"), amount = again->grid()->findColumn("startar");
    EXPECT_FALSE(style->coloursOf(m->index(0, name), false).background.isValid());
    EXPECT_FALSE(style->coloursOf(m->index(0, amount), false).background.isValid());
    EXPECT_EQ(style->coloursOf(m->index(1, name), false).background, EditedRowStyle::buttonFace());
    EXPECT_EQ(style->coloursOf(m->index(1, amount), false).background, vendrel::client::frames::listStripe());
    EXPECT_EQ(style->coloursOf(m->index(0, name), true).background, EditedRowStyle::buttonFace());
    EXPECT_EQ(style->coloursOf(m->index(0, amount), true).text, QColor(Qt::white));
}

VENDREL_LIVE_BACKENDS(FinanceForms);

} // namespace
