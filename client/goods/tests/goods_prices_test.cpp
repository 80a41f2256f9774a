// SPDX-License-Identifier: GPL-3.0-or-later
// The price area: the texts of the formula builder and of the stored rules, and against
// a real server on both backends the goods list's batch price change through the
// formula dialog, and the stored rules with their run over the total stock's ticked
// goods; the server computes every price.
#include "client/common/queryhelpers.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/goods/pricerules.h"
#include "client/main/sessionsettings.h"
#include "goodstest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace goodstest;
using namespace vendrel::client::goods;
using vendrel::client::frames::PagedList;

namespace {

TEST(PriceFormula, TheBuilderWritesOneSetItemTheServerReads)
{
    struct Case {
        const char *op, *operand, *formula;
    };
    const Case cases[] = {
        {"*", "1.2", "sprice=pprice*1.2"},
        {"+", "5", "sprice=pprice+5"},
        {"-", "-1", "sprice=pprice+1"}, // never "--", which would start a comment
        {"+", "-2.5", "sprice=pprice-2.5"},
        {"*", "-1", "sprice=pprice*(-1)"},
        {"/", "4", "sprice=pprice/4"},
        {"*", "abc", "sprice=pprice*0"},  // not a number: 0, as when leaving the field
        {"*", "1e2", "sprice=pprice*100"}, // no exponent reaches the server
        {"+", " 7 ", "sprice=pprice+7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formulaText("sprice", "pprice", QString::fromLatin1(c.op), QString::fromLatin1(c.operand)),
                  QString::fromLatin1(c.formula))
            << c.op << c.operand;
}

TEST(PriceFormula, ChecksComeInTheOrderOfTheFields)
{
    struct Case {
        int target, base, op;
        const char *sign, *operand, *message;
        int control;
    };
    const Case cases[] = {
        {-1, -1, -1, "", "", "调价字段不能为空！", 0},
        {0, -1, 0, "+", "1", "调价参考字段不能为空！", 1},
        {0, 0, -1, "", "1", "加减符号不能为空！", 2},
        {0, 0, 0, "+", " ", "参数不能为空！", 3},
        {0, 0, 3, "/", "0", "不能除零！", 3},
        {0, 0, 3, "/", "0.00", "不能除零！", 3}, // any zero, not only the text "0"
        {0, 0, 0, "+", "0", "", -1},
        {0, 0, 3, "/", "0.5", "", -1},
    };
    for (const Case &c : cases) {
        const FormulaRefusal r = checkFormula(c.target, c.base, c.op, QString::fromLatin1(c.sign), QString::fromLatin1(c.operand));
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.operand;
        EXPECT_EQ(r.control, c.control) << c.operand;
    }
}

TEST(PriceFormula, TwoCostsAddTheOutOfWarrantyCostAndRenameTheCost)
{
    const auto captions = [](const QVector<PriceEntry> &l) {
        QStringList out;
        for (const PriceEntry &e : l)
            out << e.caption + QLatin1Char(':') + e.column;
        return out;
    };
    EXPECT_EQ(formulaTargets(false).size(), 15);
    EXPECT_EQ(captions(formulaTargets(false)).last(), "节能补贴:highenvironmental");
    EXPECT_FALSE(captions(formulaTargets(false)).contains("保外成本价:costprice2"));
    EXPECT_EQ(captions(formulaTargets(true)).mid(14), (QStringList{"保外成本价:costprice2", "节能补贴:highenvironmental"}));
    EXPECT_EQ(captions(formulaBases(false)).first(), "成本价:costprice");
    EXPECT_EQ(captions(formulaBases(true)).first(), "保内成本价:costprice");
    EXPECT_EQ(formulaBases(false).size(), 16);
}

TEST(PriceRules, ChangesSendWhatChangedAndTheFormulaLast)
{
    const PriceRule start{"参考售价", "成本单价", "*", "1.2", true};
    EXPECT_EQ(ruleFormula(start), "sprice=isnull(costprice,0)*1.2");
    EXPECT_EQ(ruleValues(start), "-1,'参考售价','成本单价','*',1.2,'sprice=isnull(costprice,0)*1.2'");
    EXPECT_EQ(ruleFormula({"以旧换新", "最新进价", "+", "3", false}), "highchange=isnull(by_newprice,0)+3");
    EXPECT_EQ(ruleFormula({"无此价格", "参考进价", "*", "-2", false}), "sprice=isnull(pprice,0)*0");
    // The operand as the stored rule keeps it (four places, half up): the list shows, and
    // the batch runs, the rule the server stored.
    const QPair<QString, QString> kept[] = {{"1.23456", "1.2346"}, {"2.99995", "3"}, {"0.00004", "0"},
                                            {"1.2345", "1.2345"},  {"1.20", "1.20"}, {"7", "7"}};
    for (const auto &[typed, operand] : kept) {
        EXPECT_EQ(ruleOperandText(typed), operand) << typed.toStdString();
        EXPECT_EQ(ruleFormula({"参考售价", "参考进价", "*", typed, true}), "sprice=isnull(pprice,0)*" + operand);
    }

    PriceRule operand = start;
    operand.operand = "1.20";
    EXPECT_FALSE(ruleChanged(operand, start)); // the same number
    operand.operand = "1.5";
    EXPECT_TRUE(ruleChanged(operand, start));
    EXPECT_EQ(ruleSetList(operand, start), "price=1.5,formula='sprice=isnull(costprice,0)*1.5'");
    EXPECT_EQ(ruleDuplicate(operand, start), "goodsadjustconfigid<0");

    PriceRule all{"批发价1", "参考进价", "+", "2", false};
    EXPECT_EQ(ruleSetList(all, start), "pricename1='批发价1',pricename2='参考进价',separator='+',price=2,selectflag=0,"
                                       "formula='lprice1=isnull(pprice,0)+2'");
    EXPECT_EQ(ruleDuplicate(all, start), "pricename1='批发价1'");
}

class GoodsPrices : public GoodsFormTest {
protected:
    void SetUp() override
    {
        GoodsFormTest::SetUp();
        m_settings = sessionSettings();
        if (!server)
            return;
        g1 = goods("G1", "冰箱", {{"pprice", 100}});
        g2 = goods("G2", "洗衣机", {{"pprice", 50}});
        g3 = goods("G3", "空调", {{"pprice", 10}, {"sprice", 7}});
    }
    void TearDown() override
    {
        sessionSettings() = m_settings;
        GoodsFormTest::TearDown();
    }
    double price(qint64 goods, const char *column = "sprice")
    {
        return server->scalar(QStringLiteral("select %1 from aa_goods where goodsid=?").arg(QString::fromLatin1(column)),
                              {goods})
            .toDouble();
    }
    static void choose(QDialog *d, const char *box, const QString &caption)
    {
        auto *c = d->findChild<QComboBox *>(QString::fromLatin1(box));
        ASSERT_NE(c, nullptr) << box;
        c->setCurrentIndex(c->findText(caption));
        ASSERT_GE(c->currentIndex(), 0) << caption.toStdString();
    }
    std::unique_ptr<PagedList> list(const QString &formClass)
    {
        return frametest::open<PagedList>(formClass);
    }
    static void tickGoods(PagedList &l, const QStringList &codes)
    {
        for (int r = 0; r < l.rows().rowCount(); ++r)
            if (codes.contains(l.rows().value(r, u"tablecode").toString()))
                l.setMark(r, true);
    }

    qint64 g1 = 0, g2 = 0, g3 = 0;

private:
    SessionSettings m_settings;
};

// 批量调价 of the goods list: the formula dialog first, then the ticked goods, each
// computed by the server; the rows done are unticked and the list reloaded.
TEST_P(GoodsPrices, TheGoodsListChangesTheTickedGoodsByTheFormula)
{
    auto l = list("TForm_AA_GoodsItem");
    ASSERT_TRUE(l);
    const auto formula = [](const char *op, const QString &operand) {
        return [op, operand](QDialog *d) {
            choose(d, "ComboBox1", "参考售价");
            choose(d, "ComboBox2", "参考进价");
            choose(d, "ComboBox3", QString::fromUtf8(op));
            d->findChild<QLineEdit *>("Edit1")->setText(operand);
            frametest::press(d, "BitBtn1");
            return int(QDialog::Accepted);
        };
    };

    // No ticked goods: the dialog still comes first.
    h.drivers.push_back(formula("加", "1"));
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_AA_GoodsFormula"});
    EXPECT_EQ(h.last(), "请先选择您要更新的记录！");

    // A cancelled dialog ends the action without a word.
    tickGoods(*l, {"G1", "G2"});
    h.clear();
    h.drivers.push_back([](QDialog *d) {
        frametest::press(d, "BitBtn2");
        return int(QDialog::Rejected);
    });
    trigger(l.get(), "adjustPrices");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(l->markedCount(), 2);

    // "减" a negative number adds it.
    h.clear();
    h.drivers.push_back(formula("减", "-5"));
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(h.last(), "批量调价成功！");
    EXPECT_EQ(price(g1), 105.0);
    EXPECT_EQ(price(g2), 55.0);
    EXPECT_EQ(price(g3), 7.0);
    EXPECT_EQ(l->markedCount(), 0);
    EXPECT_EQ(server->scalar("select count(*) from aa_goods where updateopid is not null").toInt(), 2);

    // "除" by a zero is refused in the dialog, whatever zero is typed.
    h.clear();
    h.drivers.push_back([&](QDialog *d) {
        choose(d, "ComboBox1", "参考售价");
        choose(d, "ComboBox2", "参考进价");
        choose(d, "ComboBox3", "除");
        d->findChild<QLineEdit *>("Edit1")->setText("0.0");
        frametest::press(d, "BitBtn1");
        EXPECT_EQ(h.last(), "不能除零！");
        EXPECT_EQ(d->property("FormulaText").toString(), QString());
        frametest::press(d, "BitBtn2");
        return int(QDialog::Rejected);
    });
    tickGoods(*l, {"G3"});
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(price(g3), 7.0);
}

// The stored rules: a new rule from the defaults changed to another base, the ticked
// rules run over the total stock's ticked goods; a second rule for the same price is
// refused by the server and the list keeps one.
TEST_P(GoodsPrices, StoredRulesRunOverTheTickedGoodsOfTheTotalStock)
{
    auto l = list("TForm_AA_GoodsItem_TotalStock");
    ASSERT_TRUE(l);
    tickGoods(*l, {"G1", "G3"});
    QStringList formulas;
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->findChild<QLabel *>("Label1")->text(), "您选择了2条产品记录进行调价。");
        frametest::press(d, "BitBtn1");
        EXPECT_EQ(h.last(), "调价设置不能为空，请新增！");
        frametest::press(d, "btnAdd");
        auto *rules = d->findChild<RowSet *>("ClientDataSet2");
        formulas = column(*rules, "formula");
        frametest::press(d, "btnAdd"); // the same price again
        EXPECT_EQ(rules->rowCount(), 1);
        frametest::press(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->findChild<QComboBox *>("ComboBox1")->currentText(), "参考售价");
        EXPECT_EQ(d->findChild<QComboBox *>("ComboBox2")->currentText(), "成本单价");
        EXPECT_EQ(frametest::text(d, "Edit1"), "1.2");
        choose(d, "ComboBox2", "参考进价");
        d->findChild<QLineEdit *>("Edit1")->setText("2");
        frametest::press(d, "BitBtn2");
        return int(QDialog::Accepted);
    });
    h.drivers.push_back([&](QDialog *d) {
        const int before = int(h.shown.size());
        frametest::press(d, "BitBtn1"); // 保存新增: refused, the editor stays
        EXPECT_EQ(h.shown.size(), before + 1);
        EXPECT_TRUE(h.last().contains("需调价的价格")) << h.last().toStdString();
        frametest::press(d, "BitBtn3");
        return int(QDialog::Rejected);
    });
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(formulas, QStringList{"sprice=isnull(pprice,0)*2"});
    EXPECT_EQ(server->scalar("select formula from aa_goodsadjustconfig").toString(), "sprice=isnull(pprice,0)*2");
    EXPECT_EQ(server->scalar("select count(*) from aa_goodsadjustconfig").toInt(), 1);
    EXPECT_EQ(price(g1), 200.0);
    EXPECT_EQ(price(g2), 0.0);
    EXPECT_EQ(price(g3), 20.0);
    EXPECT_EQ(l->markedCount(), 0);
}

// A change of the operand only sends no condition on the price; the unchanged rule
// sends nothing at all.
TEST_P(GoodsPrices, ARuleChangedInPlaceKeepsItsPrice)
{
    server->exec("insert into aa_goodsadjustconfig (selectflag, pricename1, pricename2, separator, price, formula) "
                 "values (1, '参考售价', '参考进价', '*', 2, 'sprice=isnull(pprice,0)*2')");
    auto l = list("TForm_AA_GoodsItem_TotalStock");
    ASSERT_TRUE(l);
    tickGoods(*l, {"G2"});
    h.drivers.push_back([&](QDialog *d) {
        frametest::press(d, "btnEdit");
        frametest::press(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->findChild<QComboBox *>("ComboBox2")->currentText(), "参考进价");
        EXPECT_EQ(frametest::text(d, "Edit1"), "2");
        d->findChild<QLineEdit *>("Edit1")->setText("3");
        frametest::press(d, "BitBtn2");
        return int(QDialog::Accepted);
    });
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(server->scalar("select formula from aa_goodsadjustconfig").toString(), "sprice=isnull(pprice,0)*3");
    EXPECT_EQ(price(g2), 150.0);
    EXPECT_TRUE(h.texts().filter("失败").isEmpty()) << h.texts().join('|').toStdString();
}

// A rule is ticked by keys as by a click: Space on the current rule ticks it, and the
// run applies it.
TEST_P(GoodsPrices, SpaceTicksTheCurrentRule)
{
    server->exec("insert into aa_goodsadjustconfig (selectflag, pricename1, pricename2, separator, price, formula) "
                 "values (0, '参考售价', '参考进价', '*', 2, 'sprice=isnull(pprice,0)*2')");
    auto l = list("TForm_AA_GoodsItem_TotalStock");
    ASSERT_TRUE(l);
    tickGoods(*l, {"G2"});
    h.drivers.push_back([&](QDialog *d) {
        d->show();
        auto *view = d->findChild<QTableView *>();
        EXPECT_NE(view, nullptr);
        if (!view)
            return int(QDialog::Rejected);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 1));
        QTest::keyClick(view, Qt::Key_Space);
        frametest::press(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(price(g2), 100.0) << h.texts().join('|').toStdString();
}

// Rows the server refuses are listed in the result dialog with its message; with the prompt setting a
// run that went well asks whether to go on.
TEST_P(GoodsPrices, RefusedRowsStayTickedAndAreReported)
{
    // A rule stored past the rule editor: the server refuses it in every goods update.
    server->exec("insert into aa_goodsadjustconfig (selectflag, pricename1, pricename2, separator, price, formula) "
                 "values (1, '参考售价', '参考进价', '*', 2, 'name=upper(name)')");
    auto l = list("TForm_AA_GoodsItem_TotalStock");
    ASSERT_TRUE(l);
    tickGoods(*l, {"G1", "G2"});
    QString okLines = "<none>", failedLines;
    h.drivers.push_back([&](QDialog *d) {
        frametest::press(d, "BitBtn1");
        return int(QDialog::Accepted);
    });
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_AA_ShowBillInfo");
        okLines = d->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
        failedLines = d->findChild<QPlainTextEdit *>("Memo2")->toPlainText();
        return int(QDialog::Rejected);
    });
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(okLines, "");
    EXPECT_EQ(failedLines.split(QRegularExpression("\\r?\\n")),
              (QStringList{"需调价价格重复(G1)：保存失败！", "需调价价格重复(G2)：保存失败！"}));
    EXPECT_EQ(server->scalar("select name from aa_goods where goodsid=?", {g1}).toString(), "冰箱");
    EXPECT_EQ(l->markedCount(), 0) << "the view reloads after every run";

    server->exec("update aa_goodsadjustconfig set formula='sprice=isnull(pprice,0)*2'");
    sessionSettings().showprompt = true;
    tickGoods(*l, {"G1", "G2"});
    h.clear();
    h.drivers.push_back([&](QDialog *d) {
        frametest::press(d, "BitBtn1");
        EXPECT_TRUE(d->isVisible()) << "answered yes: it stays";
        frametest::press(d, "BitBtn2");
        return int(QDialog::Accepted);
    });
    h.answers = {QMessageBox::Yes};
    trigger(l.get(), "adjustPrices");
    EXPECT_EQ(h.texts(), QStringList{"当前产品调价已操作成功，是否继续操作？"});
    EXPECT_EQ(price(g1), 200.0);
    EXPECT_EQ(price(g2), 100.0);
    EXPECT_EQ(l->markedCount(), 0);
}

// Closing the rule editor with a change asks first: Cancel stays, Yes saves and closes.
TEST_P(GoodsPrices, TheRuleEditorAsksBeforeAChangeIsLost)
{
    RowSet rules;
    ASSERT_TRUE(OpenQuery(rules, queryRequest(0, 0, 157, 1, QString())));
    auto e = frametest::open<QDialog>("TForm_AA_GoodsItem_Adjust2",
                                      {{"EditMode", 0}, {"DataSource2", QVariant::fromValue<QObject *>(&rules)}});
    ASSERT_TRUE(e);
    e->close();
    EXPECT_TRUE(h.shown.isEmpty()) << "nothing changed: no question";
    e->show();
    type(e.get(), "Edit1", "1.5");
    h.answers = {QMessageBox::Cancel, QMessageBox::Yes};
    e->close();
    EXPECT_TRUE(e->isVisible());
    e->close();
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(h.texts(), (QStringList{"当前数据已更改，是否保存？", "当前数据已更改，是否保存？"}));
    EXPECT_EQ(server->scalar("select formula from aa_goodsadjustconfig").toString(), "sprice=isnull(costprice,0)*1.5");
    EXPECT_EQ(column(rules, "pricename1"), QStringList{"参考售价"});
}

// A new rule whose save's answer is lost after the server wrote it, its price changed
// before it is saved again: the same save, refused, and one rule stands.
TEST_P(GoodsPrices, ANewRuleChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    frametest::LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    RowSet rules;
    ASSERT_TRUE(OpenQuery(rules, queryRequest(0, 0, 157, 1, QString())));
    auto e = frametest::open<QDialog>("TForm_AA_GoodsItem_Adjust2",
                                      {{"EditMode", 0}, {"DataSource2", QVariant::fromValue<QObject *>(&rules)}});
    ASSERT_TRUE(e);
    ASSERT_TRUE(scene.lose(AA_Insert1, [&] { press(e.get(), "BitBtn1"); }));
    EXPECT_EQ(h.last(), lostAnswerText());
    auto *target = e->findChild<QComboBox *>("ComboBox1");
    ASSERT_GT(target->count(), 1);
    const QString first = target->currentText();
    target->setCurrentIndex(target->currentIndex() == 0 ? 1 : 0);
    h.clear();
    press(e.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(count("select count(*) from aa_goodsadjustconfig"), 1);
    EXPECT_EQ(count("select count(*) from aa_goodsadjustconfig where pricename1 = ?", {first}), 1);
    EXPECT_TRUE(column(rules, "pricename1").isEmpty()) << "neither save is listed as stored";
}

// The formula builder by the keyboard: Enter from the price on to 确定, and Enter there
// builds the formula.
TEST_P(GoodsPrices, EnterLeadsThroughTheFormulaToItsConfirm)
{
    auto d = frametest::open<QDialog>("TForm_AA_GoodsFormula");
    ASSERT_TRUE(d);
    d->show();
    QApplication::setActiveWindow(d.get());
    choose(d.get(), "ComboBox1", "参考售价");
    choose(d.get(), "ComboBox2", "参考进价");
    choose(d.get(), "ComboBox3", "乘");
    d->findChild<QComboBox *>("ComboBox1")->setFocus();
    QApplication::processEvents();
    for (const char *next : {"ComboBox2", "ComboBox3", "Edit1", "BitBtn1"}) {
        QWidget *f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        if (f->objectName() == "Edit1")
            static_cast<QLineEdit *>(f)->setText("1.5x");
        QTest::keyClick(f, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
    }
    EXPECT_EQ(frametest::text(d.get(), "Edit1"), "0") << "leaving by Enter repairs the operand";
    d->findChild<QLineEdit *>("Edit1")->setText("1.5");
    d->findChild<QPushButton *>("BitBtn1")->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(d->property("FormulaText").toString(), "sprice=pprice*1.5");
    EXPECT_FALSE(d->isVisible());
}

// Enter runs through the rule's boxes to the first save button, and Enter there saves.
TEST_P(GoodsPrices, EnterLeadsThroughTheRuleToItsSaveAndSaves)
{
    RowSet rules;
    ASSERT_TRUE(OpenQuery(rules, queryRequest(0, 0, 157, 1, QString())));
    auto e = frametest::open<QDialog>("TForm_AA_GoodsItem_Adjust2",
                                      {{"EditMode", 0}, {"DataSource2", QVariant::fromValue<QObject *>(&rules)}});
    ASSERT_TRUE(e);
    e->show();
    QApplication::setActiveWindow(e.get());
    QApplication::processEvents();
    const auto enter = [] {
        QWidget *f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, Qt::Key_Return);
        QApplication::processEvents();
    };
    for (const char *next : {"ComboBox2", "ComboBox3", "Edit1", "BitBtn1"}) {
        enter();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
    }
    enter();
    EXPECT_EQ(server->scalar("select formula from aa_goodsadjustconfig").toString(), "sprice=isnull(costprice,0)*1.2");
    EXPECT_EQ(column(rules, "pricename1"), QStringList{"参考售价"});
    EXPECT_TRUE(e->isVisible()) << "保存新增 stays open";
}

} // namespace

VENDREL_LIVE_BACKENDS(GoodsPrices);
