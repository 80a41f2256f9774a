// SPDX-License-Identifier: GPL-3.0-or-later
// Settlement items, accounts and methods: the type texts of the lists; a method's
// default account picked among the accounts in use when its box is opened, cleared to
// NULL, and kept when the box is never opened or no longer offers it.
#include "client/common/rowset.h"
#include "common/protocol.h"
#include "lookupstest.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

using namespace vendrel;
using namespace lookupstest;

namespace {

class Settlement : public LookupForms {
protected:
    void SetUp() override
    {
        LookupForms::SetUp();
        if (!server)
            return;
        cash = seed("aa_chargeaccount", "chargeaccountid", "现金");
        bank = seed("aa_chargeaccount", "chargeaccountid", "银行", "typeflag", {1});
        stopped = seed("aa_chargeaccount", "chargeaccountid", "旧账户", "useflag", {1});
    }
    static QStringList items(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static QComboBox *accountBox(QDialog *d) { return d->findChild<QComboBox *>("chargeaccountid"); }
    // Opens the account box's list (which refills it) and closes it again.
    static void dropDown(QComboBox *box)
    {
        box->showPopup();
        box->hidePopup();
    }
    qint64 cash = 0, bank = 0, stopped = 0;
};

} // namespace

TEST_P(Settlement, TypeTextsOfAccountsAndItems)
{
    seed("aa_chargeaccount", "chargeaccountid", "其它账户", "typeflag", {2});
    seed("aa_chargeaccount", "chargeaccountid", "怪账户", "typeflag", {7});
    for (const auto &[name, flag] : {std::pair{"收入", 0}, std::pair{"支出", 1}, std::pair{"怪项目", 5}})
        seed("aa_chargeitem", "chargeitemid", QString::fromUtf8(name), "typeflag", {flag});
    auto accounts = open<CatalogueList>("TForm_AA_ChargeAccount");
    ASSERT_TRUE(accounts);
    EXPECT_EQ(names(*accounts, "by_typeflag"), (QStringList{"现金", "银行", "现金", "其它", "其它"}));
    auto items = open<CatalogueList>("TForm_AA_ChargeItem");
    ASSERT_TRUE(items);
    EXPECT_EQ(names(*items, "by_typeflag"), (QStringList{"收", "支", "支"}));
}

TEST_P(Settlement, DefaultAccountIsPickedAmongTheAccountsInUseAndClearedToNull)
{
    seed("aa_chargetype", "chargetypeid", "转账", "chargeaccountid", {bank});
    auto list = open<CatalogueList>("TForm_AA_ChargeType");
    ASSERT_TRUE(list);
    ASSERT_EQ(names(*list, "by_chargeaccount"), QStringList{"银行"});
    ScriptedCalls calls(*session);
    QStringList offered;
    h.drivers.push_back([&](QDialog *d) {
        QComboBox *box = accountBox(d);
        EXPECT_EQ(items(box), QStringList{"银行"}) << "the row's own account until the box is opened";
        dropDown(box);
        offered = items(box);
        EXPECT_EQ(box->currentText(), "银行");
        box->setCurrentIndex(0);
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    EXPECT_EQ(offered, (QStringList{"", "现金", "银行"})) << "a stopped account is not offered";
    EXPECT_EQ(calls.lastRequest(AA_Update1).mid(1, 3),
              (QStringList{"chargeaccountid=NULL", "chargetypeid=1", "chargetypeid<0"}));
    EXPECT_TRUE(server->scalar("select chargeaccountid from aa_chargetype").isNull());
    EXPECT_EQ(names(*list, "by_chargeaccount"), QStringList{""});

    // New methods: no account unless one is picked.
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "现付");
        dropDown(accountBox(d));
        accountBox(d)->setCurrentIndex(1);
        press(d, "saveNew");
        EXPECT_EQ(accountBox(d)->currentText(), "") << "cleared for the next record";
        type(d, "name", "挂账");
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::add);
    ASSERT_EQ(calls.count(AA_Insert1), 2);
    EXPECT_EQ(calls.calls[calls.calls.size() - 2].args[0].toList().value(1).toString(),
              "name,namecode,chargeaccountid");
    EXPECT_EQ(calls.lastRequest(AA_Insert1).value(1), "name,namecode");
    EXPECT_EQ(names(*list, "by_chargeaccount"), (QStringList{"", "现金", ""}));
    EXPECT_EQ(count("select count(*) from aa_chargetype where name='现付' and chargeaccountid=?", {cash}), 1);
    EXPECT_EQ(count("select count(*) from aa_chargetype where name='挂账' and chargeaccountid is null"), 1);
}

// A method whose account was stopped keeps it: when its box is never opened, and when
// the opened box no longer offers it (it then shows no account and nothing changes).
TEST_P(Settlement, MethodKeepsAStoppedAccountUnlessAnotherIsPicked)
{
    seed("aa_chargetype", "chargetypeid", "刷卡", "chargeaccountid", {stopped});
    auto list = open<CatalogueList>("TForm_AA_ChargeType");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "刷卡机");
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    ASSERT_EQ(calls.count(AA_Update1), 1);
    EXPECT_EQ(calls.lastRequest(AA_Update1).value(1),
              "name='刷卡机',namecode='" + QuoteSql(GetNameCode("刷卡机")) + "'");
    EXPECT_EQ(names(*list, "by_chargeaccount"), QStringList{"旧账户"});

    h.drivers.push_back([&](QDialog *d) {
        dropDown(accountBox(d));
        EXPECT_EQ(accountBox(d)->currentIndex(), -1);
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    EXPECT_EQ(calls.count(AA_Update1), 1) << "nothing changed, nothing sent";
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_chargetype where chargeaccountid=?", {stopped}), 1);
    EXPECT_EQ(names(*list, "by_chargeaccount"), QStringList{"旧账户"});
}

// Enter runs from the name over the second field to the first enabled save button;
// the account's stop flag is passed over (Tab and the mouse reach it).
TEST_P(Settlement, EnterRunsFromTheNameOverTheSecondFieldToASaveButton)
{
    const struct {
        const char *list, *second;
    } cases[] = {{"TForm_AA_ChargeAccount", "typeflag"},
                 {"TForm_AA_ChargeItem", "typeflag"},
                 {"TForm_AA_ChargeType", "chargeaccountid"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        auto list = open<CatalogueList>(c.list);
        ASSERT_TRUE(list);
        QStringList path;
        h.drivers.push_back([&](QDialog *d) {
            const auto enter = [d, &path] {
                QWidget *w = d->focusWidget();
                QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(w, &e);
                path << (d->focusWidget() ? d->focusWidget()->objectName() : QString());
            };
            d->findChild<QWidget *>("name")->setFocus();
            enter();
            enter();
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), cmd::add);
        EXPECT_EQ(path, (QStringList{c.second, "saveNew"}));
    }
}

VENDREL_LIVE_BACKENDS(Settlement);
