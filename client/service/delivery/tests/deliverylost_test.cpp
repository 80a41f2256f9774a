// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of the delivery dispatch and audit desks whose answer never came, through a
// real server on both backends: 回单反签收, 商场反结算, 物流反结算, 返回调度 and 删除回访单
// of the audit desk, 取消配送 of the dispatch desk, 回单签收 whose dialog is left after
// such an answer, and the print count of 打印. The server may have taken the step: the
// clerk is told so, and the desk reads its list again and shows what the server holds,
// the order's flags and the step's caption, its visits, its print count, or the order
// gone from the desk. A step that never reached the server took nothing, and the row
// stays as it was.
#include "client/frames/billform.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/service/repair/tests/repairtest.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>

using namespace repairtest;
using frames::PagedList;
using vendrel::client::testing::ScriptedCalls;

namespace {

class DeliveryLostAnswers : public RepairFormTest {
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

TEST_P(DeliveryLostAnswers, ADeskStepWhoseAnswerNeverCameShowsWhatTheServerHolds)
{
    const qint64 reason = server->insert("insert into aa_cancel (name) values ('客户不要了')", {}, "cancelid");
    struct Undo {
        const char *command, *flag, *failed, *captionAfter;
    } const undos[] = {
        {"N3", "signflag", "回单反签收失败！", "回单签收"},
        {"N2", "shopchargeflag", "商场反结算失败！", "商场结算"},
        {"N12", "deliverychargeflag", "物流反结算失败！", "物流结算"},
        {"N11", nullptr, "返回配送调度失败！", nullptr},
    };
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        const auto told = [&l](const char *failed) {
            return QStringList{l.lost ? lostAnswerText() : QString::fromUtf8(failed)};
        };
        for (const Undo &u : undos) {
            SCOPED_TRACE(u.command);
            const QString flag = u.flag ? QString::fromLatin1(u.flag) : QString();
            const qint64 id = order(QStringLiteral("PS-L%1").arg(++n), 1, u.flag ? flag + " = 1" : QString());
            auto finish = desk("TForm_EX_Finish");
            ASSERT_TRUE(finish);
            ASSERT_TRUE(finish->rows().locate(u"expressid", id));
            QApplication::processEvents();
            ScriptedCalls calls(*session);
            calls.breakOn(AA_EditBill, 1, l.loss);
            h.clear();
            trigger(finish.get(), u.command);
            EXPECT_EQ(h.texts().mid(1), told(u.failed));
            if (!u.flag) {
                EXPECT_EQ(count("select billstate from ex_express where expressid = ?", {id}), written ? 0 : 1);
                EXPECT_EQ(finish->rows().locate(u"expressid", id), !written) << "the order back in dispatch is gone";
                continue;
            }
            EXPECT_EQ(count(QStringLiteral("select %1 from ex_express where expressid = ?").arg(flag), {id}),
                      written ? 0 : 1);
            ASSERT_TRUE(finish->rows().locate(u"expressid", id));
            QApplication::processEvents();
            EXPECT_EQ(finish->rows().fieldValue(flag).toInt(), written ? 0 : 1) << "the flag as the server holds it";
            if (written)
                EXPECT_EQ(finish->command(QString::fromLatin1(u.command))->text(), QString::fromUtf8(u.captionAfter));
        }
        {
            SCOPED_TRACE("删除回访单");
            const qint64 id = order(QStringLiteral("PS-L%1").arg(++n), 1, "visited = 1");
            server->insert("insert into aa_visit (billcode, billtype, referbillid, billdate) values "
                           "('HF1', 0, ?, '2026-03-11 09:00:00')",
                           {id}, "visitid");
            auto finish = desk("TForm_EX_Finish");
            ASSERT_TRUE(finish);
            ASSERT_TRUE(finish->rows().locate(u"expressid", id));
            QWidget *visitsTab = finish->findChild<QWidget *>("TabSheet2");
            for (QTabWidget *tabs : finish->findChildren<QTabWidget *>())
                if (visitsTab && tabs->indexOf(visitsTab) >= 0)
                    tabs->setCurrentWidget(visitsTab);
            QApplication::processEvents();
            ASSERT_TRUE(finish->tabRows(1));
            ASSERT_EQ(finish->tabRows(1)->rowCount(), 1);
            ScriptedCalls calls(*session);
            calls.breakOn(AA_EditBill, 1, l.loss);
            h.clear();
            h.answers.push_back(QMessageBox::Yes);
            trigger(finish.get(), "MenuItem2");
            EXPECT_EQ(h.texts().mid(1), told("删除失败！"));
            EXPECT_EQ(count("select count(*) from aa_visit where referbillid = ?", {id}), written ? 0 : 1);
            ASSERT_TRUE(finish->rows().locate(u"expressid", id));
            QApplication::processEvents();
            EXPECT_EQ(finish->rows().fieldValue(u"visited").toInt(), written ? 0 : 1);
            ASSERT_TRUE(finish->tabRows(1));
            EXPECT_EQ(finish->tabRows(1)->rowCount(), written ? 0 : 1) << "the visits as the server holds them";
        }
        {
            SCOPED_TRACE("取消配送");
            const qint64 id = order(QStringLiteral("PS-L%1").arg(++n), 0);
            auto control = desk("TForm_EX_Control");
            ASSERT_TRUE(control);
            ASSERT_TRUE(control->rows().locate(u"expressid", id));
            ScriptedCalls calls(*session);
            calls.breakOn(AA_EditBill, 1, l.loss);
            h.clear();
            frametest::cancelWithReason(control.get(), h, "N12", "客户不要了", "不要了");
            EXPECT_EQ(h.texts().mid(1), told("取消配送失败！"));
            EXPECT_EQ(count("select coalesce(cancelid, 0) from ex_express where expressid = ?", {id}),
                      written ? reason : 0);
            EXPECT_EQ(control->rows().locate(u"expressid", id), !written) << "the cancelled order is gone";
        }
    }
}

// 回单签收 whose answer never came, the dialog then left: the audit desk reads its list
// again and shows the order as the server holds it, signed (回单反签收, 返回调度 off) when
// the sign-in was taken, still to sign when it never reached the server.
TEST_P(DeliveryLostAnswers, ASignInWhoseAnswerNeverCameLeavesTheDeskShowingWhatTheServerHolds)
{
    const qint64 signer = server->insert(
        "insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {}, "staffid");
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        const qint64 id = order(QStringLiteral("PS-S%1").arg(++n), 1);
        auto finish = desk("TForm_EX_Finish");
        ASSERT_TRUE(finish);
        ASSERT_TRUE(finish->rows().locate(u"expressid", id));
        QApplication::processEvents();
        ASSERT_EQ(finish->command("N3")->text(), "回单签收");
        ScriptedCalls calls(*session);
        calls.breakOn(AA_EditBill, 1, l.loss);
        h.clear();
        bool shown = false;
        h.drivers.push_back([&](QDialog *d) {
            auto *f = qobject_cast<frames::BillForm *>(d);
            if (!f) {
                ADD_FAILURE() << "the sign-in is no bill form";
                return int(QDialog::Rejected);
            }
            shown = true;
            f->picker("signmanid")->setChosen(signer, QStringLiteral("签收员"));
            trigger(f, "audit");
            EXPECT_FALSE(f->property("Confirmed").toBool());
            return int(QDialog::Rejected); // the clerk leaves it
        });
        trigger(finish.get(), "N3");
        ASSERT_TRUE(shown);
        EXPECT_EQ(h.texts(), QStringList{l.lost ? lostAnswerText() : QStringLiteral("回单签收失败！")});
        EXPECT_EQ(count("select signflag from ex_express where expressid = ?", {id}), written ? 1 : 0);
        ASSERT_TRUE(finish->rows().locate(u"expressid", id));
        QApplication::processEvents();
        EXPECT_EQ(finish->rows().fieldValue(u"signflag").toInt(), written ? 1 : 0);
        EXPECT_EQ(finish->command("N3")->text(), written ? "回单反签收" : "回单签收");
        EXPECT_EQ(enabled(finish.get(), "N11"), !written);
    }
}

// 打印 of a desk counts the print first: a count whose answer never came prints nothing,
// and the desk shows the order's print count as the server holds it, so that the next
// print asks for the reprint approval when the count was taken.
TEST_P(DeliveryLostAnswers, APrintCountWhoseAnswerNeverCameShowsWhatTheServerHolds)
{
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        const qint64 id = order(QStringLiteral("PS-P%1").arg(++n), 0);
        auto control = desk("TForm_EX_Control");
        ASSERT_TRUE(control);
        ASSERT_TRUE(control->rows().locate(u"expressid", id));
        ScriptedCalls calls(*session);
        calls.breakOn(AA_Update1, 1, l.loss);
        h.clear();
        press(control.get(), "SpeedButton1");
        EXPECT_EQ(h.texts().size(), 1) << h.texts().join('|').toStdString();
        EXPECT_EQ(count("select printqty1 from ex_express where expressid = ?", {id}), written ? 1 : 0);
        ASSERT_TRUE(control->rows().locate(u"expressid", id));
        EXPECT_EQ(control->rows().fieldValue(u"printqty1").toInt(), written ? 1 : 0)
            << "the print count as the server holds it";
    }
}

VENDREL_LIVE_BACKENDS(DeliveryLostAnswers);

} // namespace
