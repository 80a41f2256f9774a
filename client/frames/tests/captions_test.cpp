// SPDX-License-Identifier: GPL-3.0-or-later
// The captions of the boxes a bill or a record needs are red, the others not, in the
// forms as the program links them: bills opened from the menu, record editors opened
// by 新增 of their list, and the hand-built bills; so is the title of the column of
// settlement rows that a cash bill fills.
#include "client/common/datagrid.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "frametest.h"

#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class RedCaptions : public LiveServerTest {
protected:
    Headless h;
};

// "red", "plain", or why the caption could not be judged.
QString colourOf(QWidget *form, const QString &caption)
{
    QStringList seen;
    for (QLabel *l : form->findChildren<QLabel *>()) {
        if (l->text() != caption)
            continue;
        l->ensurePolished();
        seen << (l->palette().color(QPalette::WindowText) == QColor(Qt::red) ? QStringLiteral("red")
                                                                             : QStringLiteral("plain"));
    }
    seen.removeDuplicates();
    return seen.size() == 1 ? seen.first() : seen.isEmpty() ? QStringLiteral("no such caption") : seen.join('/');
}

} // namespace

TEST_P(RedCaptions, TheNeededBoxesOfBillsAndRecordsHaveRedCaptions)
{
    struct Case {
        const char *form;
        const char *editor; // empty: the form itself; else the editor its 新增 opens
        QVector<std::pair<const char *, bool>> captions;
    };
    const Case cases[] = {
        {"TForm_ST_Disrecondition", "", {{"良品仓库：", true}, {"废品仓库：", true}, {"业务部门：", false}}},
        {"TForm_ST_Disrecondition_Edit1", "", {{"良品仓库：", true}, {"废品仓库：", true}, {"业务员：", false}}},
        {"TForm_ST_Discombin",
         "",
         {{"仓库名称：", true}, {"产品编号：", true}, {"数量：", true}, {"产品名称：", false}}},
        {"TForm_SS_Checkaccount", "", {{"对帐单位：", true}, {"发票类别：", false}, {"业务员：", false}}},
        {"TForm_SS_Checkaccount_Edit1", "", {{"对帐单位：", true}, {"发票类别：", false}}},
        {"TForm_PP_PromotionPlan",
         "",
         {{"促销方式：", true},
          {"促销类型：", true},
          {"开始时间：", true},
          {"截至时间：", true},
          {"品牌：", false},
          {"适用部门：", false}}},
        {"TForm_PP_PromotionPlan_Edit1", "", {{"促销方式：", true}, {"截至时间：", true}, {"单价：", false}}},
        {"TForm_SS_Order", "", {{"客户名称", true}, {"结算方式：", false}, {"购买商场：", false}}},
        {"TForm_SS_Order_Edit1", "", {{"客户名称", true}, {"合同号码：", false}}},
        {"TForm_AC_Rebate", "", {{"往来单位：", true}, {"返利金额：", true}, {"现结金额：", false}}},
        {"TForm_AC_Rebate_Edit1", "", {{"往来单位：", true}, {"返利金额：", true}, {"业务部门：", false}}},
        {"TForm_AC_Bankmove",
         "",
         {{"付款账户：", true}, {"收款账户：", true}, {"转账金额：", true}, {"结算方式：", false}, {"备注：", false}}},
        {"TForm_AC_Counteract_hedging",
         "",
         {{"往来单位：", true}, {"对冲金额：", true}, {"结算账户：", true}, {"凭证号码：", false}}},
        {"TForm_ST_Assets", "TForm_ST_Assets_Edit", {{"资产全称：", true}, {"资产编号：", true}}},
        {"TForm_AA_ProviderItem",
         "TForm_AA_ProviderItem_Edit",
         {{"厂商全称：", true}, {"厂商编号：", true}, {"厂商简称：", false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto form = open<QWidget>(QString::fromLatin1(c.form));
        ASSERT_TRUE(form) << "not registered";
        QMap<QString, QString> seen;
        const auto judge = [&](QWidget *w) {
            for (const auto &[caption, red] : c.captions)
                seen.insert(QString::fromUtf8(caption), colourOf(w, QString::fromUtf8(caption)));
        };
        if (*c.editor) {
            h.clear();
            QString editor;
            h.drivers.push_back([&](QDialog *d) {
                editor = d->objectName();
                judge(d);
                return int(QDialog::Rejected);
            });
            trigger(form.get(), QStringLiteral("add"));
            ASSERT_EQ(editor, QString::fromLatin1(c.editor));
        } else {
            judge(form.get());
        }
        for (const auto &[caption, red] : c.captions)
            EXPECT_EQ(seen.value(QString::fromUtf8(caption)).toStdString(), red ? "red" : "plain") << caption;
    }
}

// The settlement rows of the cash bills (entry, the list's lower grid, offsetting):
// "本次结算" has its title in red, "未结算金额" its title plain.
TEST_P(RedCaptions, TheSettlementColumnOfCashBillsHasItsTitleInRed)
{
    struct Case {
        const char *form;
        QVariantMap args;
        int grids; // grids with settlement rows
    };
    const Case cases[] = {
        {"TForm_AC_Cash", {{"cashFormKind", 0}}, 1},
        {"TForm_AC_Cash", {{"cashFormKind", 1}}, 1},
        {"TForm_AC_Cash_Query1", {}, 1},
        {"TForm_AC_Counteract_hedging", {}, 2},
    };
    const auto titleColour = [](const DataGrid *grid, const QString &title) {
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->column(c).title == title)
                return grid->model()->headerData(c, Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
        return QColor(Qt::transparent);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto form = open<QWidget>(QString::fromLatin1(c.form), c.args);
        ASSERT_TRUE(form) << "not registered";
        int grids = 0;
        for (const DataGrid *grid : form->findChildren<DataGrid *>()) {
            const QColor settled = titleColour(grid, QStringLiteral("本次结算"));
            if (settled == QColor(Qt::transparent))
                continue;
            ++grids;
            EXPECT_EQ(settled, QColor(Qt::red));
            EXPECT_FALSE(titleColour(grid, QStringLiteral("未结算金额")).isValid());
        }
        EXPECT_EQ(grids, c.grids);
    }
}

VENDREL_LIVE_BACKENDS(RedCaptions);
