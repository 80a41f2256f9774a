// SPDX-License-Identifier: GPL-3.0-or-later
// The incoming-call desk with a caller not on file, and the call records list's
// window, against a real server on both backends.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "client/main/formregistry.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::clientContext;
using vendrel::client::frames::PagedList;

namespace {

class CallDeskCaller : public AreaFormTest {
protected:
    std::unique_ptr<QWidget> desk(const QString &number, qint64 record, QWidget *parent)
    {
        auto d = make<QWidget>(QStringLiteral("TForm_OA_TelReg"),
                               {{QStringLiteral("number"), number}, {QStringLiteral("teldetailid"), record}});
        if (d)
            d->setParent(parent, Qt::Window);
        if (d)
            d->show();
        return d;
    }
};

// A caller the desk finds no record of starts with the number he calls from: a mobile
// number in 手机号码, any other in 常用电话, both as the desk looks him up.
TEST_P(CallDeskCaller, ACallerNotOnFileStartsWithTheNumberHeCallsFrom)
{
    add("insert into aa_company (name, customer, tablecode, phone, mobile, linkman) "
        "values ('王五', 1, 'K1', '027-88886666', '13912345678', '赵六')",
        {}, "companyid");
    server->exec("update aa_company set phone = '55554444' where companyid = 1");
    const struct {
        const char *number, *phone, *mobile;
    } cases[] = {
        {"66660000", "66660000", ""},
        {"027-6666 0000", "02766660000", ""},
        {"139 1234 5679", "", "13912345679"},
        {"013912345679", "", "13912345679"},            // a mobile from another city, reported with a 0
        {"55554444", "55554444", ""},                   // found only on the walk-in customer
        {"13912345678", "027-88886666", "13912345678"}, // a registered customer keeps his own
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        QWidget mainWindow;
        auto d = desk(QString::fromUtf8(c.number), 0, &mainWindow);
        ASSERT_TRUE(d);
        EXPECT_EQ(text(d.get(), QStringLiteral("Edit13")), QString::fromUtf8(c.phone));
        EXPECT_EQ(text(d.get(), QStringLiteral("Edit14")), QString::fromUtf8(c.mobile));
        EXPECT_TRUE(text(d.get(), QStringLiteral("Edit15")).isEmpty());
    }
    // The kind chosen by hand starts the caller again, with his number; a desk opened
    // from the menu has none.
    QWidget mainWindow;
    auto d = desk(QStringLiteral("13912345678"), 0, &mainWindow);
    ASSERT_TRUE(d);
    for (const char *kind : {"RadioButton2", "RadioButton1"}) {
        SCOPED_TRACE(kind);
        press(d.get(), QString::fromLatin1(kind));
        EXPECT_TRUE(text(d.get(), QStringLiteral("Edit13")).isEmpty());
        EXPECT_EQ(text(d.get(), QStringLiteral("Edit14")), QStringLiteral("13912345678"));
        EXPECT_TRUE(text(d.get(), QStringLiteral("Edit12")).isEmpty());
    }
    auto menuDesk = desk(QString(), 0, &mainWindow);
    ASSERT_TRUE(menuDesk);
    press(menuDesk.get(), QStringLiteral("RadioButton2"));
    EXPECT_TRUE(text(menuDesk.get(), QStringLiteral("Edit13")).isEmpty());
    EXPECT_TRUE(text(menuDesk.get(), QStringLiteral("Edit14")).isEmpty());
}

// Saved as a new customer with nothing typed but his name, the caller is found by the
// number of his next call, and his call is completed with him.
TEST_P(CallDeskCaller, ACallerSavedFromTheDeskIsFoundWhenHeCallsAgain)
{
    const qint64 first = add("insert into oa_teldetail (billdate, telno, tellineno, billtype, opid, billstate) "
                             "values ('2013-11-13 09:30:05', '13900001111', 1, 0, ?, 0)",
                             {clientContext().currentStaffId()}, "teldetailid");
    qint64 id = 0;
    {
        QWidget mainWindow;
        auto d = desk(QStringLiteral("13900001111"), first, &mainWindow);
        ASSERT_TRUE(d);
        type(d.get(), QStringLiteral("BoxCustomer"), QStringLiteral("新来电"));
        h.clear();
        press(d.get(), QStringLiteral("BitBtn3"));
        ASSERT_EQ(h.last(), QStringLiteral("新增客户成功！")) << h.texts().join('|').toStdString();
        id = count("select companyid from aa_company where name = '新来电' and mobile = '13900001111'");
        ASSERT_GT(id, 1);
        press(d.get(), QStringLiteral("BitBtn4"));
        EXPECT_EQ(mainWindow.property("CallerData").toMap().value("phone").toString(), QStringLiteral("13900001111"));
        d->close();
    }
    EXPECT_EQ(count("select customerid from oa_teldetail where teldetailid = ? and billstate = 1", {first}), id);
    QWidget mainWindow;
    auto again = desk(QStringLiteral("013900001111"), 0, &mainWindow);
    ASSERT_TRUE(again);
    EXPECT_EQ(text(again.get(), QStringLiteral("BoxCustomer")), QStringLiteral("新来电"));
}

// 电话查询's menu stands in its groups, 其它操作 before 退出 at the right of the top bar
// drops it down, and the window can be made as narrow as 820 pixels.
TEST_P(CallDeskCaller, TheCallRecordsMenuIsGroupedAndDropsFromItsButton)
{
    auto calls = open<PagedList>(QStringLiteral("TForm_OA_TelQuery1"));
    ASSERT_TRUE(calls);
    auto *menu = calls->findChild<QMenu *>(QStringLiteral("AutoResfreshPop1"));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction *a : menu->actions())
        if (a->isVisible())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items.join(QLatin1Char('|')), QStringLiteral("播放录音|停止播放|-|默认播放器|-|导出Excel|-|刷新"));
    auto *others = calls->findChild<QToolButton *>(QStringLiteral("SpdOperator"));
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(others->text(), QStringLiteral("其它操作"));
    auto *close = calls->findChild<QToolButton *>(QStringLiteral("SpBtClose"));
    ASSERT_NE(close, nullptr);
    auto *bar = qobject_cast<QBoxLayout *>(others->parentWidget()->layout());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->indexOf(others) + 1, bar->indexOf(close));
    EXPECT_GT(bar->indexOf(others), bar->indexOf(calls->findChild<QWidget *>(QStringLiteral("SpeedButton3"))));
    others->click();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    EXPECT_EQ(calls->minimumSize(), QSize(820, 500));
}

// A right click on the panel of the data boxes drops the menu of 更多操作; Esc closes the
// desk, which completes its call.
TEST_P(CallDeskCaller, TheBoxesPanelDropsTheMoreMenuAndEscClosesTheDesk)
{
    const qint64 record = add("insert into oa_teldetail (billdate, telno, tellineno, billtype, opid, billstate) "
                              "values ('2013-11-13 09:30:05', '13900001111', 1, 0, ?, 0)",
                              {clientContext().currentStaffId()}, "teldetailid");
    QWidget mainWindow;
    auto d = desk(QStringLiteral("13900001111"), record, &mainWindow);
    ASSERT_TRUE(d);
    auto *more = d->findChild<QMenu *>(QStringLiteral("PopupMenu4"));
    ASSERT_NE(more, nullptr);
    QLabel *label = nullptr;
    for (QLabel *l : d->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("客户名称："))
            label = l;
    ASSERT_NE(label, nullptr);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &click);
    EXPECT_TRUE(more->isVisible());
    more->hide();

    press(d.get(), QStringLiteral("RadioButton2"));
    d->activateWindow();
    auto *contact = d->findChild<QLineEdit *>(QStringLiteral("Edit12"));
    contact->setFocus();
    QTest::keyClick(contact, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(count("select customerid from oa_teldetail where teldetailid = ? and billstate = 1", {record}), 1);
}

// The link 地址 shows its balloon tip when the mouse enters it and is bold with the hand
// while the mouse is over it; a click opens the address picker, whose address goes into
// the address box.
TEST_P(CallDeskCaller, TheAddressLinkTellsWhatItDoesAndTakesThePickedAddress)
{
    QWidget mainWindow;
    auto d = desk(QStringLiteral("66660000"), 0, &mainWindow);
    ASSERT_TRUE(d);
    auto *link = d->findChild<QLabel *>(QStringLiteral("Panel_HintAdr"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("地址"));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(link, &enter);
    ASSERT_FALSE(vendrel::client::CurrentBalloonTip().isNull());
    EXPECT_EQ(vendrel::client::CurrentBalloonTip()->text(), QStringLiteral("点击选择详细地址"));
    EXPECT_TRUE(link->font().bold());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().bold());
    vendrel::client::DestroyCurrentBalloonTip();

    using vendrel::client::FormRegistry;
    int opened = 0;
    FormRegistry::registerForm(QStringLiteral("TForm_AA_Adr_Select1"),
                               [&](const vendrel::client::FormRequest &, QWidget *owner) -> QWidget * {
                                   ++opened;
                                   auto *picker = new QDialog(owner);
                                   picker->setProperty("confirmed", true);
                                   picker->setProperty("addressText", QStringLiteral("湖北省武汉市江汉区"));
                                   return picker;
                               });
    const auto unregister = qScopeGuard([] { FormRegistry::unregisterForm(QStringLiteral("TForm_AA_Adr_Select1")); });
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(text(d.get(), QStringLiteral("Edit16")), QStringLiteral("湖北省武汉市江汉区"));
}

VENDREL_LIVE_BACKENDS(CallDeskCaller);

} // namespace
