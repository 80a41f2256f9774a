// SPDX-License-Identifier: GPL-3.0-or-later
// A customer's points against a real server on both backends: 积分明细 opened from the
// customer directory, adjustments through 调整积分 shown at once (the row, its colour,
// the footer's total) and the same after 刷新; the adjustments the dialog or the server
// refuses leave the dialog open and write nothing; the request without widgets.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/customers/points.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "customertest.h"
#include "server/core/testing/serverfixture.h"

#include <QDialog>

using namespace customertest;
using vendrel::client::customers::PointsAdjustment;
using vendrel::client::frames::PagedList;
using vendrel::client::frames::PaintedRowStyle;

namespace {

const QString kHistory = QStringLiteral("TForm_AA_Integralnorm_Query1");
const QString kAdjust = QStringLiteral("TForm_AA_Integralnorm_Edit");

class Points : public CustomerFormTest {
protected:
    // The next 调整积分 the history opens: the type chosen, the points typed, 确定.
    // Records the message shown, whether the dialog stayed open and the box's text.
    struct Outcome {
        QString message;
        bool open = false;
        QString points;
    };
    void adjustWith(int type, const QString &typed, Outcome *outcome = nullptr)
    {
        h.drivers.push_back([this, type, typed, outcome](QDialog *d) {
            const int shown = int(h.shown.size());
            d->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(type);
            d->findChild<QLineEdit *>("Edit1")->setText(typed);
            d->findChild<QPushButton *>("BitBtn1")->click();
            if (outcome)
                *outcome = {int(h.shown.size()) > shown ? h.shown.last().text : QString(), d->isVisible(),
                            d->findChild<QLineEdit *>("Edit1")->text()};
            return d->result();
        });
    }
    // The history's rows as shown: points, kind, customer, card, operator and whether the
    // row is red; then the footer's total.
    static QStringList shown(PagedList &history)
    {
        QStringList out;
        RowSet &rows = history.rows();
        for (int r = 0; r < rows.rowCount(); ++r) {
            const bool red =
                PaintedRowStyle::coloursOf(history.declaration().painter, rows, r, false).text == QColor(Qt::red);
            const bool redSelected =
                PaintedRowStyle::coloursOf(history.declaration().painter, rows, r, true).text == QColor(Qt::red);
            out << QStringList{QString::number(rows.value(r, u"qty").toDouble()),
                               rows.value(r, u"by_billtype").toString(),
                               rows.value(r, u"by_customer").toString(),
                               rows.value(r, u"by_membercode").toString(),
                               rows.value(r, u"by_op").toString(),
                               red && redSelected ? "red" : "black"}
                       .join('|');
        }
        out << history.grid()->footerText(history.grid()->findColumn("qty"));
        return out;
    }
};

TEST_P(Points, AdjustmentsShowInTheHistoryAtOnceAndAfterRefresh)
{
    const qint64 k1 = customer("K1", "张三", "membercode, memberflag", {"M100", 1});
    customer("K2", "李四");
    auto directory = make<PagedList>("TForm_AA_CustomerItem");
    ASSERT_TRUE(directory);
    directory->show();
    ASSERT_TRUE(directory->rows().locate(u"tablecode", "K1"));
    const QString me = clientContext().op().name;
    const QStringList expected = {"100|手工增加|张三|M100|" + me + "|black", "-10|手工减少|张三|M100|" + me + "|red",
                                  "90.00"};
    QStringList atOnce, refreshed;
    QString condition;
    h.drivers.push_back([&](QDialog *d) {
        auto *history = qobject_cast<PagedList *>(d);
        if (!history) {
            ADD_FAILURE() << "the history is no paged list: " << d->objectName().toStdString();
            return int(QDialog::Rejected);
        }
        condition = history->listCondition();
        EXPECT_EQ(history->windowTitle(), "积分明细");
        EXPECT_TRUE(history->rows().isEmpty());
        adjustWith(0, "100");
        trigger(history, "adjust");
        adjustWith(1, "-10"); // typed negative or not, a decrease takes 10 off
        trigger(history, "adjust");
        atOnce = shown(*history);
        EXPECT_EQ(history->rows().currentRow(), 1) << "the new row is the current one";
        trigger(history, "refresh");
        refreshed = shown(*history);
        return int(QDialog::Rejected);
    });
    trigger(directory.get(), "points");
    EXPECT_EQ(h.dialogsRun, (QStringList{kHistory, kAdjust, kAdjust}));
    EXPECT_EQ(condition, " a.customerid=" + QString::number(k1));
    EXPECT_EQ(atOnce, expected);
    EXPECT_EQ(refreshed, expected) << "the server's rows are the ones shown";
    EXPECT_EQ(server->scalar("select totalintegral from aa_company where companyid = ?", {k1}).toDouble(), 90.0);
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(Points, RefusedAdjustmentsKeepTheDialogOpenAndWriteNothing)
{
    const qint64 k1 = customer("K1", "张三");
    auto history = make<PagedList>(kHistory, {{"CustomerId", k1}, {"CustomerName", "张三"}, {"MemberCode", ""}});
    ASSERT_TRUE(history);
    history->show();
    struct Case {
        int type;
        const char *typed;
        const char *message;
        const char *points; // the box's text afterwards
    };
    const Case cases[] = {
        {0, "0", "调整积分不能为0！", "0"},
        {1, "abc", "调整积分不能为0！", "0"},    // no number: 0
        {1, "10", "调整积分失败！", "10"},       // the server refuses a balance below zero
        {0, "0.001", "调整积分失败！", "0.001"}, // and points that round to 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Outcome o;
        adjustWith(c.type, QString::fromUtf8(c.typed), &o);
        trigger(history.get(), "adjust");
        EXPECT_EQ(o.message, QString::fromUtf8(c.message));
        EXPECT_TRUE(o.open);
        EXPECT_EQ(o.points, QString::fromUtf8(c.points));
        EXPECT_TRUE(history->rows().isEmpty());
        EXPECT_EQ(count("select count(*) from aa_integraldetail"), 0);
    }
}

// An adjustment whose answer never came may have been written: it is told as such, not as
// 调整积分失败！, and the dialog stays open with the points typed; one that never reached the
// server failed.
TEST_P(Points, AnAdjustmentWhoseAnswerNeverCameIsToldAsSuch)
{
    const qint64 k1 = customer("K1", "张三");
    auto history = make<PagedList>(kHistory, {{"CustomerId", k1}, {"CustomerName", "张三"}, {"MemberCode", ""}});
    ASSERT_TRUE(history);
    history->show();
    const QString failed = QStringLiteral("调整积分失败！");
    for (const auto &l : ScriptedCalls::kLosses) {
        const QString told = l.lost ? lostAnswerText() : failed;
        SCOPED_TRACE(l.what);
        ScriptedCalls calls(*clientContext().server);
        calls.breakOn(AA_Insert3, 1, l.loss);
        Outcome o;
        adjustWith(0, QStringLiteral("10"), &o);
        trigger(history.get(), "adjust");
        EXPECT_EQ(o.message, told);
        EXPECT_TRUE(o.open);
        EXPECT_EQ(o.points, QStringLiteral("10"));
        EXPECT_EQ(calls.count(AA_Insert3), 1);
    }
}

// An adjustment whose answer is lost after the server wrote it, its points changed before
// 确定 again: the same adjustment, refused as done before, and so is every later 确定 of
// that dialog; one adjustment stands.
TEST_P(Points, AnAdjustmentChangedAfterItsAnswerWasLostIsNotMadeTwice)
{
    const qint64 k1 = customer("K1", "张三");
    frametest::LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto history = make<PagedList>(kHistory, {{"CustomerId", k1}, {"CustomerName", "张三"}, {"MemberCode", ""}});
    ASSERT_TRUE(history);
    history->show();
    QStringList told;
    h.drivers.push_back([&](QDialog *d) {
        const auto confirm = [&](const char *points) {
            d->findChild<QLineEdit *>("Edit1")->setText(QString::fromLatin1(points));
            h.clear();
            d->findChild<QPushButton *>("BitBtn1")->click();
            told << h.last();
        };
        EXPECT_TRUE(scene.lose(AA_Insert3, [&] { confirm("100"); }));
        confirm("120");
        confirm("130");
        EXPECT_TRUE(d->isVisible());
        d->reject();
        return d->result();
    });
    trigger(history.get(), "adjust");
    const QString doneBefore = QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(told, (QStringList{lostAnswerText(), doneBefore, doneBefore}));
    EXPECT_EQ(count("select count(*) from aa_integraldetail"), 1);
    EXPECT_EQ(server->scalar("select totalintegral from aa_company where companyid = ?", {k1}).toDouble(), 100.0);
    EXPECT_TRUE(history->rows().isEmpty()) << "no adjustment is shown as made";
}

VENDREL_LIVE_BACKENDS(Points);

// The request carries the points as typed (in the C locale) with the type twice; the
// row shown carries the type's sign and the ledger's two places.
TEST(PointsAdjustment, RequestCarriesTheTypedPointsAndTheRowTheTypesSign)
{
    using vendrel::client::customers::pointsAdjustmentRequest;
    using vendrel::client::customers::signedPoints;
    struct Case {
        PointsAdjustment type;
        double typed;
        const char *sent;
        double shown;
    };
    const Case cases[] = {
        {PointsAdjustment::Increase, 10, "10", 10},
        {PointsAdjustment::Increase, -10, "-10", 10},
        {PointsAdjustment::Decrease, 10, "10", -10},
        {PointsAdjustment::Decrease, -2.5, "-2.5", -2.5},
        // The row shows what the ledger stores: two places, rounded half up.
        {PointsAdjustment::Increase, 1.005, "1.005", 1.01},
        {PointsAdjustment::Decrease, 2.344, "2.344", -2.34},
        {PointsAdjustment::Decrease, -0.125, "-0.125", -0.13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent);
        const QString type = QString::number(int(c.type));
        EXPECT_EQ(frametest::texts(pointsAdjustmentRequest(c.type, 7, c.typed, QDate(2024, 6, 3), 3)),
                  (QStringList{type, "7", type, "0", c.sent, "", "2024-06-03", "3", ""}));
        EXPECT_DOUBLE_EQ(signedPoints(c.type, c.typed), c.shown);
    }
}

} // namespace
