// SPDX-License-Identifier: GPL-3.0-or-later
// The paged catalogues' own rules through a real server: the machine models' batch
// delete and batch brand change, 刷新 back to the row, the search modes; the troubles'
// tree, search and 全部删除; the service items' classes by the levelcode prefix.
#include "cataloguetest.h"

#include "client/frames/pagedlist.h"
#include "client/testing/batchresult.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace cattest;
using vendrel::client::testing::BatchResult;
using vendrel::client::testing::readBatchResult;

namespace {

class Lists : public CataloguesTest {
protected:
    frames::PagedList *paged(QWidget *w) { return qobject_cast<frames::PagedList *>(w); }
    // The condition of the last list query.
    static QString condition(ScriptedCalls &calls) { return calls.lastRequest(AA_Query).value(4); }
    // How many times a numbered query was asked for.
    static int queries(const ScriptedCalls &calls, int number)
    {
        int n = 0;
        for (const ScriptedCalls::Call &c : calls.calls)
            n += c.dispid == AA_Query && c.args.value(0).toList().value(2).toInt() == number;
        return n;
    }
};

QString likeAny(const QString &t, std::initializer_list<const char *> columns)
{
    QStringList any;
    for (const char *c : columns)
        any << QString::fromLatin1(c) + " like '%" + t + "%' escape '\\'";
    return any.join(" or ");
}

} // namespace

// A batch delete visits every marked row: a row still named by a device stays, with
// one line in the result dialog; the others go; the cursor ends on the first row.
TEST_P(Lists, ModelBatchDeleteReportsTheRowsItCouldNotDelete)
{
    for (const char *n : {"A", "B", "C", "D"})
        model(QString::fromLatin1(n));
    const qint64 customer = add("insert into aa_company (name, customer) values ('张三', 1)", {}, "companyid");
    server->exec("insert into aa_devicedetail (customerid, repairmodalid) values (?, (select repairmodalid from "
                 "aa_repairmodal where name = 'B'))",
                 {customer});
    auto list = open("TForm_AA_RepairGoodsModal");
    ASSERT_TRUE(list);
    for (int r : {0, 1, 2})
        paged(list.get())->setMark(r, true);
    rowsOf(list.get()).setCurrentRow(3);
    QString failed, succeeded;
    h.drivers.push_back([&](QDialog *d) {
        succeeded = d->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
        failed = d->findChild<QPlainTextEdit *>("Memo2")->toPlainText();
        press(d, "BitBtn3");
        return d->result();
    });
    trigger(list.get(), frames::cmd::remove);
    EXPECT_EQ(h.texts().value(0), "您当前选中3条记录，是否确定删除？");
    EXPECT_EQ(failed, "(B)该记录已在【客户机器】中使用，不能删除！");
    EXPECT_EQ(succeeded, "A\nC");
    EXPECT_EQ(column(list.get(), "name"), (QStringList{"B", "D"}));
    EXPECT_TRUE(paged(list.get())->isMarked(0)) << "a failed row keeps its mark";
    EXPECT_EQ(rowsOf(list.get()).currentRow(), 0);
    EXPECT_EQ(count("select count(*) from aa_repairmodal"), 2);
}

// 更新品牌 with no mark only says so; with the empty entry, confirmed after the
// question, it clears the brand of every marked row, one AA_Update1 each, then
// reloads and returns to the row that was current.
TEST_P(Lists, ModelBatchBrandChangeClearsTheMarkedRowsBrand)
{
    const qint64 gree = brand(QStringLiteral("格力"));
    for (const char *n : {"A", "B", "C"})
        model(QString::fromLatin1(n), 0, gree);
    auto list = open("TForm_AA_RepairGoodsModal");
    ASSERT_TRUE(list);
    trigger(list.get(), "updateBrand");
    EXPECT_EQ(h.texts(), QStringList{"请先选择您要更新的记录！"});
    paged(list.get())->setMark(0, true);
    paged(list.get())->setMark(2, true);
    rowsOf(list.get()).setCurrentRow(1);
    ScriptedCalls calls(*session);
    h.clear();
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->findChild<QLabel *>("Label2")->text(), "您选择了2条记录进行更新。");
        press(d, "BitBtn2"); // the empty entry, untouched
        return d->result();
    });
    trigger(list.get(), "updateBrand");
    EXPECT_EQ(h.texts(), (QStringList{"您选择了空白项，所选记录的品牌将被清空，是否继续？", "品牌更新成功！"}));
    // The two marked rows go in one call, by their keys.
    ASSERT_EQ(calls.count(AA_Update1), 1);
    const QString a = QString::number(count("select repairmodalid from aa_repairmodal where name = 'A'"));
    const QString c = QString::number(count("select repairmodalid from aa_repairmodal where name = 'C'"));
    EXPECT_EQ(calls.lastRequest(AA_Update1).mid(0, 11),
              (QStringList{"aa_repairmodal", " brandid=null", "", " repairmodalid<0", "", "0", "", "", "", "",
                           a + "," + c}));
    EXPECT_EQ(queries(calls, 49), 1) << "reloaded once: a page that came short brings its counts";
    EXPECT_EQ(column(list.get(), "by_brand"), (QStringList{"", "格力", ""}));
    EXPECT_EQ(rowsOf(list.get()).fieldValue(u"name").toString(), "B");
    EXPECT_EQ(paged(list.get())->markedCount(), 0);
}

// 更新品牌 and 更新类别 with an entry chosen in the real attribute dialog: the marked rows
// get that entry's key (not its place in the list), the unmarked row keeps its own.
TEST_P(Lists, ModelBatchChangesWriteTheChosenEntrysKey)
{
    // Entries removed first, so that keys and places in the list differ.
    for (const char *gone : {"旧1", "旧2"}) {
        brand(QString::fromUtf8(gone));
        machineType(QString::fromUtf8(gone));
    }
    server->exec("delete from aa_brand");
    server->exec("delete from aa_repairtype");
    brand(QStringLiteral("海尔"));
    const qint64 gree = brand(QStringLiteral("格力"));
    machineType(QStringLiteral("冰箱"));
    const qint64 aircon = machineType(QStringLiteral("空调"));
    struct Case {
        const char *command, *column, *entry;
        qint64 id;
    };
    for (const Case &c :
         {Case{"updateBrand", "brandid", "格力", gree}, Case{"updateType", "repairtypeid", "空调", aircon}}) {
        SCOPED_TRACE(c.command);
        server->exec("delete from aa_repairmodal");
        for (const char *n : {"A", "B", "C"})
            model(QString::fromLatin1(n));
        auto list = open("TForm_AA_RepairGoodsModal");
        ASSERT_TRUE(list);
        paged(list.get())->setMark(0, true);
        paged(list.get())->setMark(2, true);
        h.clear();
        h.drivers.push_back([&](QDialog *d) {
            auto *box = d->findChild<QComboBox *>("BoxGoodsFlag");
            const int at = box ? box->findText(QString::fromUtf8(c.entry)) : -1;
            if (at < 0)
                return int(QDialog::Rejected);
            EXPECT_NE(at, c.id) << "the place differs from the key";
            box->setCurrentIndex(at);
            press(d, "BitBtn2");
            return d->result();
        });
        trigger(list.get(), QString::fromLatin1(c.command));
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(count("select count(*) from aa_repairmodal where name in ('A', 'C') and " + column + " = ?", {c.id}),
                  2)
            << h.texts().join('|').toStdString();
        EXPECT_EQ(count("select count(*) from aa_repairmodal where name = 'B' and " + column + " is null"), 1);
    }
}

// 更新品牌 sends the marked rows in one call. One the server had closed the connection
// before never ran: each row is sent alone and done. One whose answer never came leaves
// every row in doubt: told as such, neither done nor failed, and none is sent again. A
// refusal sends each row alone, and a row refused again keeps the server's message.
TEST_P(Lists, ModelBatchBrandChangeWhoseAnswerWasLostOrRefused)
{
    const qint64 gree = brand(QStringLiteral("格力"));
    struct Case {
        const char *what;
        std::function<void(ScriptedCalls &)> script;
        int calls;
        QStringList told;
        QString failed, doubt;
        int cleared; // rows whose brand is gone
    };
    const auto doubt = QString("(A)" + lostAnswerText() + "\n(C)" + lostAnswerText());
    std::vector<Case> cases;
    for (const auto &l : ScriptedCalls::kLosses) {
        const ScriptedCalls::Loss loss = l.loss;
        cases.push_back({l.what, [loss](ScriptedCalls &c) { c.breakOn(AA_Update1, 1, loss); }, l.lost ? 1 : 3,
                         l.lost ? QStringList{} : QStringList{"品牌更新成功！"}, QString(), l.lost ? doubt : QString(),
                         l.lost && loss == ScriptedCalls::Loss::Answer ? 0 : 2});
    }
    cases.push_back({"refused",
                     [](ScriptedCalls &c) { c.refuse(AA_Update1, "该品牌已停用！", 2); },
                     3,
                     {},
                     "更新品牌失败(A)：该品牌已停用！",
                     QString(),
                     1});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server->exec("delete from aa_repairmodal");
        for (const char *n : {"A", "B", "C"})
            model(QString::fromLatin1(n), 0, gree);
        auto list = open("TForm_AA_RepairGoodsModal");
        ASSERT_TRUE(list);
        paged(list.get())->setMark(0, true);
        paged(list.get())->setMark(2, true);
        ScriptedCalls calls(*session);
        c.script(calls);
        h.clear();
        h.drivers.push_back([&](QDialog *d) {
            press(d, "BitBtn2"); // the empty entry
            return d->result();
        });
        BatchResult shown;
        h.drivers.push_back(readBatchResult(&shown));
        trigger(list.get(), "updateBrand");
        EXPECT_EQ(h.texts().mid(1), c.told);
        EXPECT_EQ(calls.count(AA_Update1), c.calls);
        EXPECT_EQ(shown.failed, c.failed);
        EXPECT_EQ(shown.doubt, c.doubt);
        EXPECT_EQ(count("select count(*) from aa_repairmodal where brandid is null"), c.cleared);
    }
}

// 刷新 loads the page again and returns to the row that was current.
TEST_P(Lists, RefreshReturnsToTheCurrentRow)
{
    for (const char *n : {"A", "B", "C"})
        model(QString::fromLatin1(n));
    auto list = open("TForm_AA_RepairGoodsModal");
    ASSERT_TRUE(list);
    rowsOf(list.get()).setCurrentRow(2);
    server->exec("insert into aa_repairmodal (name) values ('0')");
    trigger(list.get(), frames::cmd::refresh);
    EXPECT_EQ(rowsOf(list.get()).rowCount(), 4);
    EXPECT_EQ(rowsOf(list.get()).fieldValue(u"name").toString(), "C");
}

// The four search modes: an empty text lists all (" 1=1", in every mode), 显示全部 with
// a text sends nothing; a selected machine type is appended; typed % and _ match
// themselves; the mode chosen is remembered.
TEST_P(Lists, ModelSearchModes)
{
    const qint64 typeId = machineType(QStringLiteral("空调"));
    model(QStringLiteral("50%"), typeId);
    model(QStringLiteral("500"), typeId);
    model(QStringLiteral("K'F"));
    auto list = open("TForm_AA_RepairGoodsModal");
    ASSERT_TRUE(list);
    auto *mode = list->findChild<QComboBox *>("ComboBox1");
    ScriptedCalls calls(*session);
    struct Case {
        int mode;
        const char *text;
        QString condition; // empty: nothing sent
        int rows;
        int calls; // the page: a first page that comes short brings its counts
    };
    const Case cases[] = {
        {0, "", " 1=1", 3, 1},
        {3, "", " 1=1", 3, 1},
        {3, "x", QString(), 3, 0},
        {0, "K'F", " (" + likeAny("K''F", {"a.name", "a.namecode"}) + ")", 1, 1},
        {0, "50%", " (" + likeAny("50\\%", {"a.name", "a.namecode"}) + ")", 1, 1},
        {1, "_", " (c.brandid>0 and (" + likeAny("\\_", {"c.name", "c.namecode"}) + "))", 0, 1},
        {2, "空", " (b.repairtypeid>0 and (" + likeAny("空", {"b.name", "b.namecode"}) + "))", 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in mode " + std::to_string(c.mode));
        calls.clear();
        mode->setCurrentIndex(c.mode);
        search(list.get(), QString::fromUtf8(c.text));
        EXPECT_EQ(calls.count(AA_Query), c.calls);
        if (!c.condition.isEmpty())
            EXPECT_EQ(condition(calls), c.condition);
        EXPECT_EQ(rowsOf(list.get()).rowCount(), c.rows);
    }
    clickNode(list.get(), "空调");
    EXPECT_EQ(condition(calls), " a.repairtypeid=" + QString::number(typeId));
    mode->setCurrentIndex(0);
    search(list.get(), "5");
    EXPECT_EQ(condition(calls),
              " (" + likeAny("5", {"a.name", "a.namecode"}) + ") and a.repairtypeid=" + QString::number(typeId));
    EXPECT_EQ(calls.lastRequest(AA_Query).value(3), "1");
    mode->setCurrentIndex(2);
    list->close();
    auto again = open("TForm_AA_RepairGoodsModal");
    EXPECT_EQ(again->findChild<QComboBox *>("ComboBox1")->currentIndex(), 2) << "remembered as 机器型号";
}

// The troubles' tree: a type lists its troubles and is proposed by 新增; a search
// keeps the type and goes to page 1; 全部删除 empties the table whatever is shown.
TEST_P(Lists, TroublesByMachineType)
{
    const qint64 aircon = machineType(QStringLiteral("空调"));
    const qint64 fridge = machineType(QStringLiteral("冰箱"));
    machineType(QStringLiteral("停用类别"), 1);
    server->exec("update xt_accountset set pagecount = 2");
    for (int i = 1; i <= 5; ++i)
        server->exec("insert into aa_trouble (tablecode, name, repairtypeid) values (?, ?, ?)",
                     {QStringLiteral("GZ%1").arg(i), QStringLiteral("故障%1").arg(i), aircon});
    server->exec("insert into aa_trouble (tablecode, name, repairtypeid) values ('GZ9', '不制冷', ?)", {fridge});
    auto list = open("TForm_AA_Trouble");
    ASSERT_TRUE(list);
    auto *tree = list->findChild<QTreeWidget *>("TreeView1");
    EXPECT_TRUE(tree->findItems("停用类别", Qt::MatchRecursive).isEmpty()) << "stopped types are not in the tree";
    ScriptedCalls calls(*session);
    clickNode(list.get(), "空调");
    EXPECT_EQ(condition(calls), " a.repairtypeid=" + QString::number(aircon));
    trigger(list.get(), "next");
    EXPECT_EQ(calls.lastRequest(AA_Query).value(3), "2");
    search(list.get(), "故障");
    EXPECT_EQ(condition(calls),
              " a.repairtypeid=" + QString::number(aircon) + " and (" +
                  likeAny("故障", {"a.name", "a.namecode", "a.tablecode", "b.name", "a.repairmeasure", "b.namecode"}) +
                  ")");
    EXPECT_EQ(calls.lastRequest(AA_Query).value(3), "1") << "a search goes to page 1";
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(text(d, "repairtypeid"), "空调");
        d->close();
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    clickNode(list.get(), "全部");
    EXPECT_EQ(condition(calls), "");
    trigger(list.get(), frames::cmd::removeAll);
    EXPECT_EQ(rowsOf(list.get()).rowCount(), 0);
    EXPECT_EQ(count("select count(*) from aa_trouble"), 0);
}

// The service items' classes: a class lists its subtree by the levelcode prefix, in a
// click and in a search alike (a class whose code merely contains it is not listed);
// the business type is named on the client.
TEST_P(Lists, ServiceItemsByClassPrefix)
{
    const qint64 cleaning = serviceClass(QStringLiteral("清洗"), QStringLiteral("001"));
    const qint64 deep = serviceClass(QStringLiteral("深度清洗"), QStringLiteral("001001"), cleaning);
    const qint64 mounting = serviceClass(QStringLiteral("安装"), QStringLiteral("002"));
    const qint64 other = serviceClass(QStringLiteral("其他"), QStringLiteral("002001"), mounting);
    int n = 0;
    for (const auto &[cls, typeflag] : {std::pair{cleaning, 0}, std::pair{deep, 1}, std::pair{other, 2}})
        server->exec("insert into aa_service (tablecode, name, servicetypeid, typeflag) values (?, ?, ?, ?)",
                     {QStringLiteral("FW%1").arg(++n), QStringLiteral("项目%1").arg(n), cls, typeflag});
    auto list = open("TForm_AA_Serviceitem");
    ASSERT_TRUE(list);
    EXPECT_EQ(column(list.get(), "by_billtype"), (QStringList{"安装", "维修", "不限"}));
    ScriptedCalls calls(*session);
    clickNode(list.get(), "清洗");
    EXPECT_EQ(condition(calls), " (b.levelcode like '001%')");
    EXPECT_EQ(column(list.get(), "tablecode"), (QStringList{"FW1", "FW2"}));
    search(list.get(), "");
    EXPECT_EQ(condition(calls), " (b.levelcode like '001%') and (" +
                                    likeAny("", {"a.tablecode", "a.name", "a.typeflag", "a.remark", "a.namecode"}) +
                                    ")");
    EXPECT_EQ(column(list.get(), "tablecode"), (QStringList{"FW1", "FW2"}));
    clickNode(list.get(), "全部");
    search(list.get(), "项目3");
    EXPECT_EQ(column(list.get(), "tablecode"), QStringList{"FW3"});
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(text(d, "servicetypeid"), "");
        d->close();
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
}

VENDREL_LIVE_BACKENDS(Lists);
