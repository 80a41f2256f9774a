// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer and application forms through a real server: the bills' own choice of the
// rows' columns (我的配置列), which the entry form and its editor share under the entry's
// title, apart from every other bill's editor (all titled 修改单据); the link 在线帮助？
// of 调拨开单 and 调拨查询.
#include "client/stock/tests/stockforms.h"

#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTreeWidget>

using namespace vendrel;
using namespace stockforms;

namespace {

class TransferWindows : public StockFormTest {
protected:
    // Whether the rows' column of that field is hidden.
    static bool hidden(BillForm &f, const char *field)
    {
        DataGrid *grid = f.detail().grid();
        return !grid->isColumnVisible(grid->findColumn(QString::fromLatin1(field)));
    }
    // 我的配置列 on the form's rows, unticking the column of that title.
    void hideColumn(BillForm &f, const QString &title)
    {
        h.drivers.push_back([title](QDialog *d) {
            auto *list = d->findChild<QTreeWidget *>();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(1) == title)
                    list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            press(d, "BitBtn1");
            return d->result();
        });
        trigger(&f, "ownColumns");
    }
    // A new bill, or an editor on a stored bill of that stock type (1 waste).
    std::unique_ptr<BillForm> openBill(const QString &formClass, int type = 0)
    {
        const auto bill = [&](const char *table, const char *key, const char *code) {
            const QString sql = QStringLiteral("insert into %1 (billcode, billdate, billtype) values ('%2', "
                                               "'2024-06-01', ?)")
                                    .arg(QLatin1String(table), QLatin1String(code));
            return QVariantMap{{"billId", server->insert(sql, {type}, key)}, {"viewOnly", 0}};
        };
        QVariantMap args;
        if (formClass == "TForm_ST_Allot_Edit1")
            args = bill("st_allot", "allotid", "DB1");
        else if (formClass == "TForm_ST_ApplyAllot_Edit1")
            args = bill("st_applyallot", "applyallotid", "SQ1");
        else if (formClass == "TForm_ST_Shortstock_Edit1")
            args = bill("st_shortstock", "shortstockid", "QJ1");
        else if (formClass == "TForm_ST_Inout_Edit1")
            args = bill("st_inout", "inoutid", "CR1");
        return open<BillForm>(formClass, args);
    }
};

} // namespace

// A column hidden on the entry or on its editor stays hidden on both, and on no other
// bill's editor.
TEST_P(TransferWindows, TheEntryAndItsEditorShareTheirOwnColumns)
{
    const char *remark = "remark";
    const struct {
        const char *hiddenOn;
        QStringList alsoHidden, notHidden;
    } cases[] = {
        {"TForm_ST_Allot_Edit1",
         {"TForm_ST_Allot", "TForm_ST_Allot_Edit1"},
         {"TForm_ST_ApplyAllot_Edit1", "TForm_ST_Shortstock_Edit1", "TForm_ST_Inout_Edit1"}},
        {"TForm_ST_ApplyAllot_Edit1",
         {"TForm_ST_ApplyAllot", "TForm_ST_ApplyAllot_Edit1"},
         {"TForm_ST_Allot_Edit1", "TForm_ST_Shortstock_Edit1", "TForm_ST_Inout_Edit1"}},
        {"TForm_ST_ApplyAllot", {"TForm_ST_ApplyAllot_Edit1"}, {"TForm_ST_Allot", "TForm_ST_Shortstock"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hiddenOn);
        server->exec("delete from aa_colconfig");
        auto f = openBill(QString::fromLatin1(c.hiddenOn));
        ASSERT_TRUE(f);
        ASSERT_FALSE(hidden(*f, remark));
        hideColumn(*f, QStringLiteral("备注"));
        EXPECT_TRUE(hidden(*f, remark)) << h.texts().join('|').toStdString();
        for (const QString &other : c.alsoHidden) {
            auto o = openBill(other);
            ASSERT_TRUE(o) << other.toStdString();
            EXPECT_TRUE(hidden(*o, remark)) << other.toStdString();
        }
        for (const QString &other : c.notHidden) {
            auto o = openBill(other);
            ASSERT_TRUE(o) << other.toStdString();
            EXPECT_FALSE(hidden(*o, remark)) << other.toStdString();
        }
    }
}

// 在线帮助？ of the entry and of the list searches the form's caption; the editor, the
// application forms and 申请查询 have no link.
TEST_P(TransferWindows, TheHelpLinkSearchesTheCaption)
{
    QStringList searched;
    const auto saved = sharedWindows().knowledgeRetrieval;
    sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    const auto restore = qScopeGuard([&saved] { sharedWindows().knowledgeRetrieval = saved; });
    const struct {
        const char *form, *link, *caption;
    } cases[] = {
        {"TForm_ST_Allot", "Label5", "调拨开单"},         {"TForm_ST_Allot_Query1", "Label3", "调拨查询"},
        {"TForm_ST_Allot_Edit1", nullptr, nullptr},       {"TForm_ST_ApplyAllot", nullptr, nullptr},
        {"TForm_ST_ApplyAllot_Query1", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        const QString form = QString::fromLatin1(c.form);
        std::unique_ptr<QWidget> w;
        if (form.endsWith("Query1"))
            w = openList(form);
        else
            w = openBill(form);
        ASSERT_TRUE(w);
        QStringList links;
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("在线帮助？"))
                links << l->objectName();
        if (!c.link) {
            EXPECT_EQ(links, QStringList());
            continue;
        }
        ASSERT_EQ(links, QStringList{QString::fromLatin1(c.link)});
        auto *help = w->findChild<QLabel *>(QString::fromLatin1(c.link));
        ASSERT_TRUE(help->isVisibleTo(w.get()));
        searched.clear();
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_EQ(searched, QStringList{QString::fromUtf8(c.caption)});
    }
}

// The editor of a waste transfer or application shows its type, which cannot change,
// and its store boxes offer the waste stores only.
TEST_P(TransferWindows, AnEditorOffersTheStoresOfItsBillsType)
{
    const struct {
        const char *form;
        QStringList stores;
    } cases[] = {
        {"TForm_ST_Allot_Edit1", {"outstoreid", "instoreid"}},
        {"TForm_ST_ApplyAllot_Edit1", {"inoutstoreid"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto f = openBill(QString::fromLatin1(c.form), 1);
        ASSERT_TRUE(f);
        auto *type = qobject_cast<QComboBox *>(f->control("billtype"));
        ASSERT_TRUE(type);
        EXPECT_EQ(type->currentText(), QStringLiteral("调拨废品"));
        EXPECT_FALSE(type->isEnabled());
        for (const QString &store : c.stores) {
            SCOPED_TRACE(store.toStdString());
            ScriptedCalls calls(*clientContext().server);
            f->picker(store)->showPopup();
            EXPECT_TRUE(calls.lastRequest(vendrel::AA_Query).value(4).contains("a.typeflag=1"))
                << calls.lastRequest(vendrel::AA_Query).value(4).toStdString();
            f->picker(store)->hidePopup();
        }
    }
}

VENDREL_LIVE_BACKENDS(TransferWindows);
