// SPDX-License-Identifier: GPL-3.0-or-later
// A list's popup laid out in its declared order through a real server on both backends:
// the commands in their groups with separators, a command declared off the popup still
// on its button, 退出 as the last entry closing the window as its button does, and each
// entry enabled as its button is; a list that declares no order keeps the frame's.
#include "client/frames/billlist.h"
#include "client/frames/pagedlist.h"
#include "frametest.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

using namespace vendrel;
using namespace frametest;

namespace {

class PopupOrder : public LiveServerTest {
protected:
    qint64 bill(const char *code, int state)
    {
        const qint64 partner =
            server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        return server->insert("insert into ac_cash (billcode, billdate, billstate, companyid) "
                              "values (?, '2013-11-20 09:00:00', ?, ?)",
                              {QString::fromLatin1(code), state, partner}, "cashid");
    }
    // The sample bill list with the given popup order, shown on every bill.
    std::unique_ptr<PagedList> list(const QStringList &order)
    {
        auto sample = make<PagedList>("TSample_CashBills");
        if (!sample)
            return nullptr;
        PagedListDecl d = sample->declaration();
        d.popupOrder = order;
        auto l = std::make_unique<PagedList>(d, nullptr);
        l->show();
        if (auto *period = l->findChild<QComboBox *>("ComboBox2")) {
            period->setCurrentIndex(period->count() - 1); // 全部业务
            emit period->activated(period->currentIndex());
        }
        return l;
    }
    static QAction *entry(const QMenu *menu, const QString &text)
    {
        for (QAction *a : menu->actions())
            if (a->text().section(QLatin1Char('\t'), 0, 0) == text)
                return a;
        return nullptr;
    }
    Headless h;
};

} // namespace

// The declared order: groups between separators, 打印 off the popup but on its button,
// 退出 last showing Esc; the frame's own order where none is declared.
TEST_P(PopupOrder, ThePopupFollowsTheDeclaredOrderWithSeparators)
{
    bill("S01", 0);
    {
        auto l = list({"audit", "unaudit", kPopupSeparator, "deleteBill", kPopupSeparator, "refresh", "export",
                       "notACommand", kPopupSeparator, cmd::close});
        ASSERT_TRUE(l);
        EXPECT_EQ(l->popup()->objectName(), QStringLiteral("AutoResfreshPop1"));
        EXPECT_EQ(popupEntries(l->popup()),
                  (QStringList{"审核", "反审核", "-", "删除", "-", "刷新\tF5", "导出Excel\tCtrl+O", "-", "退出\tEsc"}));
        EXPECT_EQ(entry(l->popup(), "打印"), nullptr);
        auto *print = l->findChild<QToolButton *>("SpeedButton1");
        ASSERT_TRUE(print);
        EXPECT_EQ(print->defaultAction(), l->command("print")) << "打印 stays on its button";
        // The entries are the commands of the buttons.
        auto *audit = l->findChild<QToolButton *>("BitBtn1");
        ASSERT_TRUE(audit);
        EXPECT_EQ(entry(l->popup(), "审核"), audit->defaultAction());
    }
    auto plain = list({});
    ASSERT_TRUE(plain);
    const QStringList frames = popupEntries(plain->popup());
    EXPECT_TRUE(frames.contains(QStringLiteral("打印"))) << frames.join(' ').toStdString();
    EXPECT_FALSE(frames.contains(QStringLiteral("-"))) << frames.join(' ').toStdString();
}

// 退出 closes the window as its button does, and follows the command: disabled or hidden
// (a list embedded in another window) as it is.
TEST_P(PopupOrder, ExitInThePopupClosesTheWindowAndFollowsItsCommand)
{
    bill("S01", 0);
    auto l = list(billListPopupOrder());
    ASSERT_TRUE(l);
    QAction *exit = entry(l->popup(), "退出");
    ASSERT_TRUE(exit);
    EXPECT_EQ(l->popup()->actions().last(), exit);
    EXPECT_TRUE(exit->isEnabled());
    l->setCommandEnabled(cmd::close, false);
    EXPECT_FALSE(exit->isEnabled());
    l->setCommandEnabled(cmd::close, true);
    EXPECT_TRUE(exit->isEnabled());
    l->command(cmd::close)->setVisible(false);
    EXPECT_FALSE(exit->isVisible());
    l->command(cmd::close)->setVisible(true);
    ASSERT_TRUE(l->isVisible());
    exit->trigger();
    EXPECT_FALSE(l->isVisible()) << "退出 closed the window";
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join(' ').toStdString();
}

// An entry is enabled as its button: an audited bill's 审核 and 删除 are off in the popup
// as on the buttons beside the list, its 反审核 on; an open bill's the other way round.
TEST_P(PopupOrder, AnEntryIsEnabledAsItsButton)
{
    bill("S01", 1);
    bill("S02", 0);
    auto l = list(billListPopupOrder());
    ASSERT_TRUE(l);
    ASSERT_EQ(l->rows().rowCount(), 2);
    const std::pair<const char *, const char *> pairs[] = {
        {"审核", "BitBtn1"}, {"反审核", "BitBtn2"}, {"删除", "BitBtn3"}};
    for (int row = 0; row < 2; ++row) {
        l->rows().setCurrentRow(row);
        const bool audited = l->rows().fieldValue(QStringLiteral("billstate")).toInt() != 0;
        SCOPED_TRACE(audited ? "audited" : "open");
        for (const auto &[caption, button] : pairs) {
            QAction *a = entry(l->popup(), QString::fromUtf8(caption));
            auto *b = l->findChild<QToolButton *>(button);
            ASSERT_TRUE(a && b) << caption;
            EXPECT_EQ(a->isEnabled(), b->isEnabled()) << caption;
            EXPECT_EQ(a->isEnabled(), QString::fromUtf8(caption) == QStringLiteral("反审核") ? audited : !audited)
                << caption;
        }
    }
}

VENDREL_LIVE_BACKENDS(PopupOrder);
