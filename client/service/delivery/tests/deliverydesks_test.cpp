// SPDX-License-Identifier: GPL-3.0-or-later
// The delivery desks: their decisions without widgets (the audit desk's enabling and
// captions, the step request, the delivery note's report) as tables, and the desks
// through a real server on both backends: the three open from the program's registry,
// the dispatch desk's cancel needs Yes and a reason and sends its remark, and the
// audit desk follows its current order and shows the quantity of its kind.
#include "client/common/datagrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/servicebatch.h"
#include "client/service/delivery/deliverydesks.h"
#include "client/service/repair/tests/repairtest.h"
#include "client/testing/batchresult.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace repairtest;
using frames::PagedList;
using vendrel::client::testing::BatchResult;
using vendrel::client::testing::readBatchResult;
using vendrel::client::testing::ScriptedCalls;
using namespace vendrel::client::delivery;

namespace {

TEST(DeliveryDeskDecisions, TheAuditDeskFollowsCancelAndTheThreeFlags)
{
    const struct {
        AuditRow row;
        const char *enabled; // visit signIn shop delivery pass back
        const char *captions;
    } cases[] = {
        {{}, "000000", "回单签收/商场结算/物流结算"},
        {{.hasRow = true}, "111111", "回单签收/商场结算/物流结算"},
        {{.hasRow = true, .cancelId = 3}, "000010", "回单签收/商场结算/物流结算"},
        {{.hasRow = true, .cancelId = 3, .signedIn = true}, "000010", "回单签收/商场结算/物流结算"},
        {{.hasRow = true, .signedIn = true}, "111110", "回单反签收/商场结算/物流结算"},
        {{.hasRow = true, .shopSettled = true}, "111110", "回单签收/商场反结算/物流结算"},
        {{.hasRow = true, .deliverySettled = true}, "111110", "回单签收/商场结算/物流反结算"},
    };
    for (const auto &c : cases) {
        const AuditActions a = auditActions(c.row);
        const QString on = QString("%1%2%3%4%5%6").arg(a.visit).arg(a.signIn).arg(a.shop).arg(a.delivery).arg(a.pass).arg(a.back);
        SCOPED_TRACE(c.enabled);
        EXPECT_EQ(on, QString::fromLatin1(c.enabled));
        EXPECT_EQ(a.signInCaption + "/" + a.shopCaption + "/" + a.deliveryCaption, QString::fromUtf8(c.captions));
    }
}

TEST(DeliveryDeskDecisions, StepRequestsAndNotes)
{
    const QVariantList cancel = stepRequest(2, 7, cancelSetText(5, "O'Neil"), 9);
    QStringList texts;
    for (const QVariant &v : cancel)
        texts << v.toString();
    EXPECT_EQ(texts, (QStringList{"4", "2", "2", "7", "expressid", "", "cancelid=5,uncomment='O''Neil'", "0", "0", "0",
                                  "9", "1", ""}));
    EXPECT_EQ(stepRequest(9, 7, {}, 9).value(2).toString(), "0") << "a step without text changes no header";
    EXPECT_EQ(stepRequest(15, 3, {}, 9, "visitid").value(4).toString(), "visitid");
    EXPECT_EQ(noteReport(0), 700);
    EXPECT_EQ(noteReport(1), 701);
    EXPECT_EQ(noteReport(5), 700);
    EXPECT_EQ(searchModes().size(), 24);
    EXPECT_EQ(searchModes().last().caption, "显示全部");
}

class DeliveryDesks : public RepairFormTest {
protected:
    qint64 order(const QString &code, int state, const QString &set = {})
    {
        const qint64 id = server->insert("insert into ex_express (billcode, billstate, customerid, billdate) "
                                         "values (?, ?, ?, '2026-03-10 09:00:00')",
                                         {code, state, customer}, "expressid");
        if (!set.isEmpty())
            server->exec("update ex_express set " + set + " where expressid = " + QString::number(id));
        return id;
    }
    std::unique_ptr<PagedList> desk(const QString &formClass)
    {
        auto d = make<PagedList>(formClass, {}, true);
        if (d)
            QApplication::processEvents();
        return d;
    }
};

TEST_P(DeliveryDesks, TheThreeDesksListTheirStates)
{
    order("PS-0", 0);
    order("PS-1", 1);
    order("PS-2", 2);
    for (const auto &[formClass, code] : {std::pair{"TForm_EX_Control", "PS-0"}, std::pair{"TForm_EX_Finish", "PS-1"}}) {
        SCOPED_TRACE(formClass);
        auto d = desk(formClass);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->rows().rowCount(), 1);
        EXPECT_EQ(d->rows().fieldValue(u"billcode").toString(), code);
    }
    auto query = desk("TForm_EX_Query1");
    ASSERT_TRUE(query);
}

// 取消配送: No, or the reason dialog left without a reason, sends nothing; with a reason
// the order is cancelled with its remark and leaves the desk.
TEST_P(DeliveryDesks, CancellingNeedsYesAndAReason)
{
    const qint64 reason = server->insert("insert into aa_cancel (name) values ('客户不要了')", {}, "cancelid");
    const qint64 a = order("PS-C", 0);
    auto d = desk("TForm_EX_Control");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1);
    ScriptedCalls calls(*session);

    frametest::cancelAnsweredNoOrLeft(d.get(), h, "N12");
    EXPECT_EQ(calls.count(AA_EditBill), 0);
    EXPECT_EQ(d->rows().rowCount(), 1);

    frametest::cancelWithReason(d.get(), h, "N12", "客户不要了", "O'Neil");
    const QStringList sent = calls.lastRequest(AA_EditBill);
    EXPECT_EQ(sent.value(0), "4");
    EXPECT_EQ(sent.value(1), "2");
    EXPECT_EQ(sent.value(6), QStringLiteral("cancelid=%1,uncomment='O''Neil'").arg(reason));
    EXPECT_EQ(h.last(), "【取消配送】成功，转入【配送审核】中！");
    EXPECT_TRUE(d->rows().isEmpty());
    EXPECT_EQ(count("select billstate from ex_express where expressid = ?", {a}), 1);
    EXPECT_EQ(count("select cancelid from ex_express where expressid = ?", {a}), reason);
}

// The audit desk limits a cancelled order to 审核通过, its captions and flag boxes follow
// the current order.
TEST_P(DeliveryDesks, TheAuditDeskFollowsItsRow)
{
    const qint64 cancelled = order("PS-X", 1, "cancelid = 1");
    order("PS-S", 1, "signflag = 1, deliverychargeflag = 1");
    auto finish = desk("TForm_EX_Finish");
    ASSERT_TRUE(finish);
    ASSERT_TRUE(finish->rows().locate(u"expressid", cancelled));
    QApplication::processEvents();
    EXPECT_TRUE(enabled(finish.get(), "N5"));
    EXPECT_FALSE(enabled(finish.get(), "N3") || enabled(finish.get(), "N11") || enabled(finish.get(), "N1"));
    ASSERT_TRUE(finish->rows().locate(u"billcode", QStringLiteral("PS-S")));
    QApplication::processEvents();
    EXPECT_TRUE(enabled(finish.get(), "N3"));
    EXPECT_FALSE(enabled(finish.get(), "N11"));
    EXPECT_EQ(finish->command("N3")->text(), "回单反签收");
    // The flag boxes under the list show the current order's flags.
    const auto checked = [&] {
        QString out;
        for (const char *name : {"DBCheckBox1", "DBCheckBox2", "DBCheckBox3", "DBCheckBox4"}) {
            const auto *box = finish->findChild<QCheckBox *>(name);
            out += !box ? '-' : box->isChecked() ? '1' : '0';
        }
        return out;
    };
    EXPECT_EQ(checked(), "1010");
    ASSERT_TRUE(finish->rows().locate(u"expressid", cancelled));
    QApplication::processEvents();
    EXPECT_EQ(checked(), "0000");
}

// The goods grid shows what left the store of a delivery (and on an empty list), what
// came in of a collection.
TEST_P(DeliveryDesks, TheAuditDesksGoodsShowTheQuantityOfTheOrdersKind)
{
    const auto shown = [](PagedList &desk) {
        const DataGrid *grid = desk.tabGrid(0);
        QString out;
        for (const char *field : {"outqty", "inqty"}) {
            const int c = grid ? grid->findColumn(QString::fromLatin1(field)) : -1;
            out += c < 0 ? '-' : grid->isColumnVisible(c) ? '1' : '0';
        }
        return out;
    };
    {
        auto empty = desk("TForm_EX_Finish");
        ASSERT_TRUE(empty);
        ASSERT_TRUE(empty->rows().isEmpty());
        EXPECT_EQ(shown(*empty), "10");
    }
    const qint64 delivery = order("PS-D", 1, "billtype = 0"), collection = order("PS-L", 1, "billtype = 1");
    auto finish = desk("TForm_EX_Finish");
    ASSERT_TRUE(finish);
    for (const auto &[id, expected] :
         {std::pair{collection, "01"}, std::pair{delivery, "10"}, std::pair{collection, "01"}}) {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(finish->rows().locate(u"expressid", id));
        QApplication::processEvents();
        EXPECT_EQ(shown(*finish), expected);
    }
}

// The goods rows of the dispatch and the audit desk end in one footer row: "合计" under
// the store and the sums of the quantities.
TEST_P(DeliveryDesks, TheDesksGoodsEndInTheirTotals)
{
    const qint64 store = server->insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
    for (const auto &[formClass, state] : {std::pair{"TForm_EX_Control", 0}, std::pair{"TForm_EX_Finish", 1}}) {
        SCOPED_TRACE(formClass);
        const qint64 id = order(QStringLiteral("PS-%1").arg(state), state);
        for (int qty : {2, 3})
            server->exec("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outinflag) "
                         "values (?, ?, ?, ?, 0)",
                         {id, goods, store, qty});
        auto d = desk(formClass);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->rows().rowCount(), 1);
        const DataGrid *grid = d->tabGrid(0);
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->footerShown());
        EXPECT_EQ(grid->footerText(grid->findColumn("by_goodsstore")), "合计");
        EXPECT_DOUBLE_EQ(grid->footerText(grid->findColumn("qty")).toDouble(), 5.0);
    }
}

// 调度完成 over every order in dispatch: the order with a goods row moves to the audit,
// the one without is refused by the server; both lines are shown and the failed order
// stays.
TEST_P(DeliveryDesks, DispatchDoneRunsTheStepPerTickedOrder)
{
    const qint64 store = server->insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
    const qint64 full = order("PS-A", 0), empty = order("PS-B", 0);
    server->exec("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outinflag) values (?, ?, ?, 1, 0)",
                 {full, goods, store});
    auto d = make<frames::ServiceBatchDialog>("TForm_EX_Control_Finish1", {{"OrderKind", 3}}, true);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    ASSERT_EQ(d->rows().rowCount(), 2);
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), "您还未选择服务单！");
    trigger(d.get(), "markAll");
    QString done, failed;
    h.drivers.push_back([&](QDialog *dialog) {
        done = dialog->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
        failed = dialog->findChild<QPlainTextEdit *>("Memo2")->toPlainText();
        press(dialog, "BitBtn3");
        return dialog->result();
    });
    trigger(d.get(), "confirm");
    EXPECT_EQ(done, "(PS-A)转入审核");
    EXPECT_EQ(failed, "明细不能为空，请新增！(PS-B)");
    EXPECT_TRUE(d->property("Processed").toBool());
    EXPECT_EQ(count("select billstate from ex_express where expressid = ?", {full}), 1);
    EXPECT_EQ(count("select billstate from ex_express where expressid = ?", {empty}), 0);
}

// The batch dialog's search: a typed % or _ matches itself, a quote is taken as typed.
TEST_P(DeliveryDesks, TheBatchSearchMatchesTheTypedText)
{
    for (const char *code : {"PS50%1", "PS5001", "PS'7"})
        order(QString::fromLatin1(code), 0);
    auto d = make<frames::ServiceBatchDialog>("TForm_EX_Control_Finish1", {{"OrderKind", 3}}, true);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    const std::pair<const char *, QStringList> cases[] = {
        {"50%", {"PS50%1"}}, {"50_1", {}}, {"S'", {"PS'7"}}, {"S50", {"PS50%1", "PS5001"}}};
    for (const auto &[typed, found] : cases) {
        d->findChild<QLineEdit *>("Edit1")->setText(QString::fromLatin1(typed));
        frametest::press(d.get(), "BitBtn1");
        QStringList listed = frametest::column(d->rows(), "billcode");
        listed.sort();
        EXPECT_EQ(listed, found) << typed;
    }
}

// The search of 物流结算 and 商场结算 over the chosen company's orders: a typed % or _
// matches itself.
TEST_P(DeliveryDesks, TheSettlementsSearchMatchesTheTypedText)
{
    const qint64 company =
        server->insert("insert into aa_company (name, express) values ('顺路物流', 1)", {}, "companyid");
    const qint64 shop = server->insert("insert into aa_company (name, shop) values ('百货商场', 1)", {}, "companyid");
    for (const char *code : {"PS50%1", "PS5001"})
        order(QString::fromLatin1(code), 1, QStringLiteral("deliveryid = %1, shopid = %2").arg(company).arg(shop));
    const std::pair<const char *, QVariantMap> forms[] = {
        {"TForm_EX_DeliveryCharge1", {{"OrderKind", 3}, {"OrderId", 0}, {"PresetDeliveryId", company}}},
        {"TForm_EX_ShopCharge1", {{"OrderKind", 3}, {"OrderId", 0}, {"ShopId", shop}}}};
    const std::pair<const char *, QStringList> cases[] = {
        {"PS50", {"PS50%1", "PS5001"}}, {"50%", {"PS50%1"}}, {"50_1", {}}};
    for (const auto &[form, args] : forms) {
        SCOPED_TRACE(form);
        auto d = make<frames::ServiceBatchDialog>(form, args, true);
        ASSERT_TRUE(d);
        QApplication::processEvents();
        for (const auto &[typed, found] : cases) {
            d->findChild<QLineEdit *>("Edit1")->setText(QString::fromLatin1(typed));
            frametest::press(d.get(), "BitBtn1");
            QStringList listed = frametest::column(d->rows(), "billcode");
            listed.sort();
            EXPECT_EQ(listed, found) << typed;
        }
    }
}

// 调度完成 whose answer never came for an order stops there: that order is told as such,
// neither done nor failed, and the ticked orders after it are not sent but listed as not
// run. One the server had closed the connection before never ran: a plain failure, and
// the run goes on.
TEST_P(DeliveryDesks, DispatchDoneStopsWhereAnAnswerWasLost)
{
    const qint64 store = server->insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        server->exec("delete from ex_expressdetail");
        server->exec("delete from ex_express");
        for (const char *code : {"PS-A", "PS-B", "PS-C"})
            server->exec("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outinflag) values (?, ?, ?, "
                         "1, 0)",
                         {order(QString::fromLatin1(code), 0), goods, store});
        auto d = make<frames::ServiceBatchDialog>("TForm_EX_Control_Finish1", {{"OrderKind", 3}}, true);
        ASSERT_TRUE(d);
        QApplication::processEvents();
        ASSERT_EQ(d->rows().rowCount(), 3);
        trigger(d.get(), "markAll");
        const QString first = d->rows().value(0, u"billcode").toString();
        const QString second = d->rows().value(1, u"billcode").toString();
        const QString third = d->rows().value(2, u"billcode").toString();
        ScriptedCalls calls(*session);
        calls.breakOn(AA_EditBill, 1, l.loss);
        BatchResult shown;
        h.clear();
        h.drivers.push_back(readBatchResult(&shown));
        trigger(d.get(), "confirm");
        const int moved = count("select count(*) from ex_express where billstate = 1");
        if (!l.lost) {
            EXPECT_EQ(shown.failed, "完成失败！(" + first + ")");
            EXPECT_EQ(shown.done, "(" + second + ")转入审核\n(" + third + ")转入审核");
            EXPECT_EQ(shown.doubt, QString());
            EXPECT_EQ(calls.count(AA_EditBill), 3);
            EXPECT_EQ(moved, 2);
        } else {
            EXPECT_EQ(shown.failed, QString()) << "not counted as failed";
            EXPECT_EQ(shown.done, QString()) << "nor as done";
            EXPECT_EQ(shown.doubt,
                      "(" + first + ")" + lostAnswerText() + "\n(" + second + ")未执行\n(" + third + ")未执行");
            EXPECT_EQ(calls.count(AA_EditBill), 1) << "nothing more over the broken connection";
            EXPECT_EQ(moved, l.loss == ScriptedCalls::Loss::AfterRun ? 1 : 0);
        }
    }
}

// 反审核 and 删除单据 whose answer never came may have been taken: told so, the list is
// read again and shows what the server holds (the order back in audit and 反审核 off, the
// deleted order gone), where it kept the row as it was and a second try was refused as
// the order's state had changed. One that never reached the server took nothing and the
// row stays.
TEST_P(DeliveryDesks, AQueryStepWhoseAnswerNeverCameShowsWhatTheServerHolds)
{
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        const auto lostOr = [&l](const char *failed) {
            return QStringList{l.lost ? lostAnswerText() : QString::fromUtf8(failed)};
        };
        const QString tag = QString::number(++n);
        const qint64 ended = order("ENDED" + tag, 2);
        const qint64 open = order("OPEN" + tag, 0);
        auto q = desk("TForm_EX_Query1");
        ASSERT_TRUE(q);
        auto *box = q->findChild<QComboBox *>("ComboBox2");
        ASSERT_TRUE(box);
        box->setCurrentIndex(box->findText("全部业务"));
        emit box->activated(box->currentIndex());
        {
            SCOPED_TRACE("反审核");
            ASSERT_TRUE(q->rows().locate(u"expressid", ended));
            ScriptedCalls calls(*session);
            calls.breakOn(AA_EditBill, 1, l.loss);
            h.clear();
            trigger(q.get(), "N5");
            EXPECT_EQ(h.texts().mid(1), lostOr("反审核失败！"));
            EXPECT_EQ(count("select billstate from ex_express where expressid = ?", {ended}), written ? 1 : 2);
            ASSERT_EQ(q->rows().fieldValue(u"expressid").toLongLong(), ended);
            EXPECT_EQ(q->rows().fieldValue(u"billstate").toInt(), written ? 1 : 2);
            EXPECT_EQ(enabled(q.get(), "N5"), !written);
        }
        {
            SCOPED_TRACE("删除单据");
            ASSERT_TRUE(q->rows().locate(u"expressid", open));
            const int records = q->rows().rowCount();
            ScriptedCalls calls(*session);
            calls.breakOn(AA_EditBill, 1, l.loss);
            h.clear();
            trigger(q.get(), "N1");
            EXPECT_EQ(h.texts().mid(1), lostOr("删除失败！"));
            EXPECT_EQ(count("select count(*) from ex_express where expressid = ?", {open}), written ? 0 : 1);
            EXPECT_EQ(q->rows().rowCount(), written ? records - 1 : records);
            EXPECT_EQ(q->rows().locate(u"expressid", open), !written);
        }
    }
}

// The viewer fetches a page when it is shown: the header at opening, the goods rows when
// their page is chosen, and again when it is chosen anew.
TEST_P(DeliveryDesks, TheViewerFetchesThePageShown)
{
    const qint64 id = order("PS-V", 1, "billtype = 1, signflag = 1, linkman = '李四'");
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
    server->exec("insert into ex_expressdetail (expressid, goodsid, qty, outinflag) values (?, ?, 2, 1)", {id, goods});
    ScriptedCalls calls(*session);
    auto v = make<QWidget>("TForm_EX_Detail", {{"ExpressId", id}}, true);
    ASSERT_TRUE(v);
    QApplication::processEvents();
    EXPECT_EQ(calls.count(AA_Query), 1);
    EXPECT_EQ(v->findChild<QLineEdit *>("billcode")->text(), "PS-V");
    EXPECT_EQ(v->findChild<QLineEdit *>("by_billtype")->text(), "拉货");
    EXPECT_EQ(v->findChild<QLineEdit *>("linkman")->text(), "李四");
    EXPECT_TRUE(v->findChild<QCheckBox *>("signflag")->isChecked());
    auto *pages = v->findChild<QTabWidget *>("PageControl1");
    pages->setCurrentIndex(1);
    EXPECT_EQ(calls.count(AA_Query), 2);
    EXPECT_EQ(v->findChild<RowSet *>("ClientDataSet2")->rowCount(), 1);
    pages->setCurrentIndex(0);
    pages->setCurrentIndex(1);
    EXPECT_EQ(calls.count(AA_Query), 4);
}

// 物流结算 lists the chosen company's orders only; a negative charge is refused before
// anything is sent (it was settled as 0 without a word), the charge typed is the one
// settled and the payable is the server's. An order without a company is not offered.
TEST_P(DeliveryDesks, LogisticsSettlementWorksOnTheChosenCompany)
{
    const qint64 company = server->insert("insert into aa_company (name, express) values ('顺路物流', 1)", {},
                                          "companyid");
    const qint64 other = server->insert("insert into aa_company (name, express) values ('别家物流', 1)", {},
                                        "companyid");
    const qint64 a = order("PS-L", 1, "deliveryid = " + QString::number(company));
    order("PS-M", 1, "deliveryid = " + QString::number(other));
    auto d = make<frames::ServiceBatchDialog>("TForm_EX_DeliveryCharge1",
                                              {{"OrderKind", 3}, {"OrderId", a}, {"PresetDeliveryId", company}}, true);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    ASSERT_EQ(d->rows().rowCount(), 1);
    EXPECT_EQ(d->rows().value(0, u"billcode").toString(), "PS-L");
    d->rows().setValue(0, u"deliveryamount", -5);
    d->setMark(0, true);
    ScriptedCalls calls(*session);
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), "结算费用不能小于0！");
    EXPECT_EQ(calls.count(AA_EditBill), 0);
    EXPECT_FALSE(d->property("Processed").toBool());
    EXPECT_EQ(count("select deliverychargeflag from ex_express where expressid = ?", {a}), 0);

    d->rows().setValue(0, u"deliveryamount", 7.5);
    h.answers.push_back(QMessageBox::No);
    trigger(d.get(), "confirm");
    EXPECT_EQ(calls.lastRequest(AA_EditBill).value(6), "deliveryamount=7.5");
    EXPECT_DOUBLE_EQ(server->scalar("select deliveryamount from ex_express where expressid = ?", {a}).toDouble(), 7.5);
    EXPECT_EQ(count("select deliverychargeflag from ex_express where expressid = ?", {a}), 1);
    EXPECT_EQ(count("select count(*) from ac_counteract where billtype = 1 and chargetype = 25 and referbillid = ? "
                    "and companyid = ?",
                    {a, company}),
              1);

    const qint64 none = order("PS-N", 1);
    auto without = make<frames::ServiceBatchDialog>(
        "TForm_EX_DeliveryCharge1", {{"OrderKind", 3}, {"OrderId", none}, {"PresetDeliveryId", 0}}, true);
    ASSERT_TRUE(without);
    QApplication::processEvents();
    EXPECT_LT(without->chosenNode(), 0);
    EXPECT_TRUE(without->rows().isEmpty());
}

VENDREL_LIVE_BACKENDS(DeliveryDesks);

} // namespace
