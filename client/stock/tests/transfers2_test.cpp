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
    expectColumnsShared(
        {
            {"TForm_ST_Allot_Edit1",
             {"TForm_ST_Allot", "TForm_ST_Allot_Edit1"},
             {"TForm_ST_ApplyAllot_Edit1", "TForm_ST_Shortstock_Edit1", "TForm_ST_Inout_Edit1"}},
            {"TForm_ST_ApplyAllot_Edit1",
             {"TForm_ST_ApplyAllot", "TForm_ST_ApplyAllot_Edit1"},
             {"TForm_ST_Allot_Edit1", "TForm_ST_Shortstock_Edit1", "TForm_ST_Inout_Edit1"}},
            {"TForm_ST_ApplyAllot", {"TForm_ST_ApplyAllot_Edit1"}, {"TForm_ST_Allot", "TForm_ST_Shortstock"}},
        },
        [this](const QString &form) { return openBill(form); });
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

// 审核 on 调拨开单 saves and audits the bill in one request: a quantity the out store lacks
// is refused with the ledger's reason, the bill kept as entered and nothing written; once
// lowered, the goods leave 甲仓 at its cost into 乙仓, the bill is stored audited with that
// cost, and an empty bill with the next code follows.
TEST_P(TransferWindows, AuditOnTheEntryMovesTheStockOnceAndStartsTheNextBill)
{
    const qint64 storeA = store("甲仓", 0), storeB = store("乙仓", 0);
    const qint64 air = goods("K1", 4);
    stockIn(air, storeA, 10, 4);
    OtherAreas areas;
    areas.picked = {{true, air, storeA, "甲仓", "K1", "产品K1", "m", "台", 4, 10}};
    auto entry = openBill("TForm_ST_Allot");
    ASSERT_TRUE(entry);
    entry->printBox()->setChecked(false);
    const QString code = entry->value("billcode");
    EXPECT_FALSE(code.isEmpty());
    entry->setChosen("outstoreid", storeA, "甲仓");
    entry->setChosen("instoreid", storeB, "乙仓");
    trigger(entry.get(), "addRows");
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    rows.setValue(0, u"qty", 11);
    ASSERT_TRUE(entry->postRow(0));
    {
        ScriptedCalls calls(*clientContext().server);
        trigger(entry.get(), "audit");
        EXPECT_EQ(h.last(), "【产品K1】库存不足！") << h.texts().join('|').toStdString();
        EXPECT_EQ(calls.count(vendrel::AA_EditBill), 1);
    }
    EXPECT_EQ(server->scalar("select count(*) from st_allot").toInt(), 0);
    EXPECT_DOUBLE_EQ(stock(air, storeA), 10);
    EXPECT_EQ(rows.rowCount(), 1) << "the bill stays as entered";
    EXPECT_EQ(entry->picker("instoreid")->chosenId(), storeB);
    EXPECT_TRUE(focusIn(entry.get(), entry->control("outstoreid")));

    rows.setValue(0, u"qty", 3);
    ASSERT_TRUE(entry->postRow(0));
    ScriptedCalls calls(*clientContext().server);
    trigger(entry.get(), "audit");
    ASSERT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    const QStringList head = calls.lastRequest(vendrel::AA_EditBill);
    EXPECT_EQ(head.value(1), "1");
    EXPECT_EQ(head.value(11), "1");
    EXPECT_EQ(server
                  ->scalar("select count(*) from st_allot where billstate = 1 and outstoreid = ? and instoreid = ?",
                           {storeA, storeB})
                  .toInt(),
              1);
    EXPECT_EQ(server->scalar("select billcode from st_allot").toString(), code);
    EXPECT_DOUBLE_EQ(stock(air, storeA), 7);
    EXPECT_DOUBLE_EQ(stock(air, storeB), 3);
    EXPECT_DOUBLE_EQ(server->scalar("select price from st_allotdetail").toDouble(), 4);
    EXPECT_DOUBLE_EQ(server->scalar("select goodsamount from st_allotdetail").toDouble(), 12);
    EXPECT_EQ(rows.rowCount(), 0) << "the next bill";
    EXPECT_EQ(entry->picker("outstoreid")->chosenId(), 0);
    EXPECT_EQ(entry->picker("instoreid")->chosenId(), 0);
    EXPECT_FALSE(entry->value("billcode").isEmpty());
    EXPECT_NE(entry->value("billcode"), code);
    EXPECT_TRUE(focusIn(entry.get(), entry->control("billtype")));
}

// Every other stock bill's entry and editor share one layout under the entry's title: a
// column hidden on the editor is hidden on the entry, and on no other bill's editor.
TEST_P(TransferWindows, EachStockBillsEntryAndEditorShareTheirOwnColumns)
{
    const struct {
        const char *entry, *editor, *table, *key;
        bool typed; // the table's billtype must be given
    } cases[] = {
        {"TForm_ST_Inout", "TForm_ST_Inout_Edit1", "st_inout", "inoutid", true},
        {"TForm_ST_Draw", "TForm_ST_Draw_Edit1", "st_draw", "drawid", true},
        {"TForm_ST_Wastemanage", "TForm_ST_Wastemanage_Edit1", "st_wastemanage", "wastemanageid", false},
        {"TForm_ST_Shortstock", "TForm_ST_Shortstock_Edit1", "st_shortstock", "shortstockid", true},
        {"TForm_ST_Bal", "TForm_ST_Bal_Edit1", "st_bal", "balid", true},
        {"TForm_ST_Adjust", "TForm_ST_Adjust_Edit1", "st_adjust", "adjustid", false},
        {"TForm_ST_Discombin", "TForm_ST_Discombin_Edit1", "st_discombin", "discombinid", true},
        {"TForm_ST_Disrecondition", "TForm_ST_Disrecondition_Edit1", "st_disrecondition", "disreconditionid", true},
    };
    using Case = std::remove_reference_t<decltype(cases[0])>;
    const auto editorOf = [&](const Case &c) {
        const QString sql = QStringLiteral("insert into %1 (billcode, billdate%2) values ('B1', '2024-06-01'%3)")
                                .arg(QLatin1String(c.table), c.typed ? QStringLiteral(", billtype") : QString(),
                                     c.typed ? QStringLiteral(", 0") : QString());
        return open<BillForm>(QString::fromLatin1(c.editor),
                              {{"billId", server->insert(sql, {}, c.key)}, {"viewOnly", 0}});
    };
    const int n = int(std::size(cases));
    for (int i = 0; i < n; ++i) {
        const Case &c = cases[i];
        const Case &other = cases[(i + 1) % n];
        SCOPED_TRACE(c.editor);
        server->exec("delete from aa_colconfig");
        auto editor = editorOf(c);
        ASSERT_TRUE(editor);
        ASSERT_FALSE(hidden(*editor, "remark"));
        hideColumn(*editor, QStringLiteral("备注"));
        ASSERT_TRUE(hidden(*editor, "remark")) << h.texts().join('|').toStdString();
        auto entry = open<BillForm>(QString::fromLatin1(c.entry));
        ASSERT_TRUE(entry);
        EXPECT_TRUE(hidden(*entry, "remark")) << c.entry;
        auto otherEditor = editorOf(other);
        ASSERT_TRUE(otherEditor);
        EXPECT_FALSE(hidden(*otherEditor, "remark")) << other.editor;
    }
}

VENDREL_LIVE_BACKENDS(TransferWindows);
