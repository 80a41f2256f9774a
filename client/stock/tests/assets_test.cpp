// SPDX-License-Identifier: GPL-3.0-or-later
// The asset catalogue through a real server: a batch delete goes on past the asset the
// server keeps (in store) and reports it; the class tree narrows the list to a class's
// subtree; the report windows of one asset get its condition; the editor draws the
// code of a new asset and writes the saved row back into the list, copies it for the
// next one and takes a machine model with its brand; the receipt takes
// its rows from the asset picker, its audit fills the store, and its editor sends a
// changed provider.
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"
#include "client/stock/tests/stockforms.h"
#include "common/decimal.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

using namespace vendrel;
using namespace stockforms;

namespace {

// The fixture does not seed by itself: a test that needs the catalogue calls seed() first, and
// office, chairs and pc are 0 until then. RowGridsCarryTheirBillsTitles and
// ReceiptOffersTheQuickAddOfAProviderNotOnFile do without it.
class AssetForms : public StockFormTest {
protected:
    // Two top classes and three assets. Many expectations rest on these numbers: three assets in
    // the table, 2 of ZC-1 in store, nothing of ZC-2 and ZC-3. Changing them changes the counts
    // checked in the delete, refusal, receipt and borrow tests.
    void seed()
    {
        office = server->insert("insert into st_assetstype (name, tablecode, levelcode, parentid) values "
                                "('办公设备', 'A', '0001', -1)",
                                {}, "assetstypeid");
        chairs = server->insert("insert into st_assetstype (name, tablecode, levelcode, parentid) values "
                                "('桌椅', 'B', '0002', -1)",
                                {}, "assetstypeid");
        // ZC-1 is the asset the tests act on, so its key is kept. Its stock of 2 is what makes the
        // server refuse to delete it, and what a receipt adds to.
        pc = asset("ZC-1", "电脑", office, 2);
        asset("ZC-2", "打印机", office, 0);
        asset("ZC-3", "办公椅", chairs, 0);
    }
    // Writes the row straight into the table, past the editor: the code is the one given, not a
    // drawn one, and the stock has no bill behind it. The name serves as full name too. The
    // initials (namecode) are not set; tests that search by them set them with an update of their
    // own.
    qint64 asset(const char *code, const char *name, qint64 type, double instock)
    {
        // The code goes through fromLatin1 and must stay ASCII; the names are Chinese literals and
        // need fromUtf8.
        return server->insert(
            "insert into st_assets (tablecode, name, fullname, assetstypeid, instock) values (?, ?, ?, ?, ?)",
            {QString::fromLatin1(code), QString::fromUtf8(name), QString::fromUtf8(name), type, instock}, "assetsid");
    }
    // The codes in the order the list holds its rows, so that comparing with a QStringList checks
    // the order as well as the content.
    static QStringList codes(PagedList &list) { return column(list.rows(), "tablecode"); }
    qint64 office = 0, chairs = 0, pc = 0;
};

} // namespace

TEST_P(AssetForms, BatchDeleteReportsTheAssetTheServerKeeps)
{
    seed();
    auto list = open<PagedList>("TForm_ST_Assets");
    ASSERT_TRUE(list);
    // The marks below go by row index, so the order has to be certain first: row 0 is ZC-1, which
    // has stock, and row 1 is ZC-2, which has none.
    ASSERT_EQ(codes(*list), (QStringList{"ZC-1", "ZC-2", "ZC-3"}));
    list->setMark(0, true);
    list->setMark(1, true);
    // The driver is queued before the command because the result window comes up while trigger()
    // is still running; it gets that window and its return value is the window's result.
    h.drivers.push_back([&](QDialog *d) {
        // Memo1 holds the codes that were deleted, Memo2 the refused ones, each as its code in
        // brackets followed by the server's own text. ZC-1 comes first in the batch and fails, yet
        // ZC-2 is gone: one refusal does not stop the rest.
        EXPECT_EQ(d->findChild<QPlainTextEdit *>("Memo1")->toPlainText(), "ZC-2");
        EXPECT_EQ(d->findChild<QPlainTextEdit *>("Memo2")->toPlainText(),
                  "(ZC-1)该资产【ZC-1】尚有在库或借用数量，不能删除！");
        press(d, "BitBtn3");
        return d->result();
    });
    trigger(list.get(), cmd::remove);
    EXPECT_EQ(codes(*list), (QStringList{"ZC-1", "ZC-3"}));
    // Three seeded less one deleted, counted on the server, so the list cannot merely have hidden
    // the row.
    EXPECT_EQ(server->scalar("select count(*) from st_assets").toInt(), 2);
}

TEST_P(AssetForms, TreeNarrowsToTheClassAndTheReportWindowsGetTheAsset)
{
    seed();
    QVariantMap reportArgs;
    QString reportClass;
    // cls is captured by value: the loop variable has moved on by the time a factory runs, and
    // each factory must report the class it was registered for.
    for (const char *cls : {"TForm_RE_ST_Assets_Detail1", "TForm_RE_ST_Stock_Detail1"})
        FormRegistry::registerForm(cls, [&, cls](const FormRequest &r, QWidget *owner) {
            reportArgs = r.args;
            reportClass = QString::fromLatin1(cls);
            return new QDialog(owner);
        });
    auto list = open<PagedList>("TForm_ST_Assets");
    ASSERT_TRUE(list);
    QTreeWidget *tree = list->tree();
    ASSERT_TRUE(tree);
    QTreeWidgetItem *chairNode = nullptr;
    // The iterator visits nodes at every depth, so the test finds the class by its caption and
    // does not depend on where the tree hangs it.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("桌椅"))
            chairNode = *it;
    ASSERT_TRUE(chairNode);
    tree->setCurrentItem(chairNode);
    // Selecting an item from code does not emit itemClicked, so the click is emitted by hand after
    // the selection.
    emit tree->itemClicked(chairNode, 0);
    EXPECT_EQ(codes(*list), QStringList{"ZC-3"});
    // The first top node stands above the classes: a click on it lifts the condition, and all
    // three assets are back.
    tree->setCurrentItem(tree->topLevelItem(0));
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(codes(*list).size(), 3);

    // Row 0 is ZC-1 again, which is why the condition expected below carries the key pc.
    list->rows().setCurrentRow(0);
    struct Case {
        const char *command, *form;
        int reportNo;
    } cases[] = {{"N_ReceiptRows", "TForm_RE_ST_Assets_Detail1", 12}, {"N_BorrowRows", "TForm_RE_ST_Stock_Detail1", 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        trigger(list.get(), c.command);
        EXPECT_EQ(reportClass, c.form);
        EXPECT_EQ(reportArgs.value("ReportNo").toInt(), c.reportNo);
        // The condition is a piece of SQL to be appended to a query, hence the leading " and" and
        // the alias b. With pc = 1 it reads " and b.assetsid=1".
        EXPECT_EQ(reportArgs.value("ReportCondition").toString(), QStringLiteral(" and b.assetsid=%1").arg(pc));
    }
    for (const char *cls : {"TForm_RE_ST_Assets_Detail1", "TForm_RE_ST_Stock_Detail1"})
        FormRegistry::unregisterForm(cls);
}

TEST_P(AssetForms, EditorDrawsTheCodeAndWritesTheRowBack)
{
    seed();
    auto list = open<PagedList>("TForm_ST_Assets");
    ASSERT_TRUE(list);
    // Just the full name is typed. Code and short name stay as the editor opens them, so whatever
    // is stored in them was supplied by the save.
    h.drivers.push_back([&](QDialog *d) {
        type(d, "fullname", QStringLiteral("投影仪"));
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::add);
    // The code is not known beforehand, so the new row is looked up by its full name.
    const QString drawn = server->scalar("select tablecode from st_assets where fullname = '投影仪'").toString();
    // The seeded codes ZC-1 to ZC-3 do not count as drawn ones: the first code drawn is still
    // number 1, padded to four digits.
    EXPECT_EQ(drawn, QStringLiteral("ZC0001"));
    // The test does not refresh the list; the row is there because the editor put it back on
    // saving.
    EXPECT_TRUE(codes(*list).contains(drawn));
    EXPECT_EQ(server->scalar("select name from st_assets where tablecode = 'ZC0001'").toString(),
              QStringLiteral("投影仪"))
        << "the short name is taken from the full name";
}

// The editor's own refusals, the first failing one only, and nothing saved.
TEST_P(AssetForms, EditorRefusesNamesAndCodesWithItsOwnTexts)
{
    seed();
    auto list = open<PagedList>("TForm_ST_Assets");
    ASSERT_TRUE(list);
    // The lengths are counted with two bytes to a Chinese character: 51 characters make the 102
    // bytes noted here, although the string's size() is 51.
    const QString long51 = QString(51, QChar(0x7535)); // 102 bytes
    // Each case is good up to the field it is about, so the text shown tells which check stopped
    // the save. The blank code is tried with autonumber off, and as two spaces, which shows that
    // spaces alone count as empty. The code is refused at 51 plain letters, the names at 102
    // bytes.
    const struct {
        QString fullname, code, name;
        bool autonumber;
        const char *refusal;
    } cases[] = {
        {"", "ZC-9", "", true, "产品全称不能为空！"},
        {long51, "ZC-9", "", true, "产品全称太长，请重新输入！"},
        {"投影仪", "  ", "", false, "产品编号不能为空！"},
        {"投影仪", QString(51, QLatin1Char('Z')), "", true, "产品编号太长，请重新输入！"},
        {"投影仪", "ZC-9", long51, true, "产品简称太长，请重新输入！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal);
        h.drivers.push_back([&](QDialog *d) {
            type(d, "fullname", c.fullname);
            type(d, "tablecode", c.code);
            type(d, "name", c.name);
            tick(d, "autonumber", c.autonumber);
            press(d, "saveExit");
            // Read inside the driver, while the editor is still up: a refused save leaves it open,
            // so the driver has to go out by cancelExit before trigger() can return.
            EXPECT_EQ(h.last(), QString::fromUtf8(c.refusal));
            press(d, "cancelExit");
            return d->result();
        });
        trigger(list.get(), cmd::add);
        // Checked after each case, so a row saved by mistake is blamed on the case that let it
        // through.
        EXPECT_EQ(server->scalar("select count(*) from st_assets").toInt(), 3);
    }
}

// The editor shows an asset's counts in store and on loan, read-only, and sends neither:
// a change of an asset that is out saves, and a new asset saved from it (复制基本信息
// ticked) starts, in the list and in the dialog, with none.
TEST_P(AssetForms, EditorShowsTheCountsOfAnAssetThatIsOutAndSendsThemNot)
{
    seed();
    // Two different counts, one of them a fraction, so that swapped boxes or a cut-off decimal
    // would show up in the "1.5/1" expected below.
    server->exec("update st_assets set instock = 1.5, outstock = 1 where assetsid = ?", {pc});
    auto list = open<PagedList>("TForm_ST_Assets");
    ASSERT_TRUE(list);
    // locate() also makes the row current, and the edit command works on the current row.
    ASSERT_TRUE(list->rows().locate(u"assetsid", pc));
    // Gets one entry from each of the two dialogs: the counts of the asset on loan first, those of
    // the new record after saveNew second.
    QStringList shown;
    h.drivers.push_back([&](QDialog *d) {
        for (const char *count : {"instock", "outstock"}) {
            auto *box = d->findChild<QLineEdit *>(QString::fromLatin1(count));
            EXPECT_TRUE(box && !box->isEnabled()) << count;
        }
        // The boxes' text is compared, not a number, so the format is checked too: 1.5 and 1,
        // without trailing zeros.
        shown << text(d, "instock") + "/" + text(d, "outstock");
        type(d, "remark", QStringLiteral("借给销售部"));
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    EXPECT_EQ(server->scalar("select remark from st_assets where assetsid = ?", {pc}).toString(),
              QStringLiteral("借给销售部"))
        << h.texts().join('|').toStdString();
    // The second dialog must open on the same asset, so it is made current again after the first
    // save.
    ASSERT_TRUE(list->rows().locate(u"assetsid", pc));
    h.drivers.push_back([&](QDialog *d) {
        tick(d, "copybasic", true);
        // The copy needs a code of its own. saveNew here stores a second asset and leaves the
        // opened one as it was: afterwards ZC-9 has a row of its own and pc still shows 1 on loan.
        type(d, "tablecode", QStringLiteral("ZC-9"));
        press(d, "saveNew");
        // Read after saveNew, when the dialog already shows the next record. The remark was
        // carried into the saved asset, but the counts start at 0.
        shown << text(d, "instock") + "/" + text(d, "outstock");
        press(d, "cancelExit");
        return d->result();
    });
    trigger(list.get(), cmd::edit);
    EXPECT_EQ(shown, (QStringList{"1.5/1", "0/0"}));
    const RowPacket saved =
        server->account().query("select instock, outstock, remark from st_assets where tablecode = 'ZC-9'");
    ASSERT_EQ(saved.rows.size(), 1) << h.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(saved.rows[0].value(0).toDouble() + saved.rows[0].value(1).toDouble(), 0);
    EXPECT_EQ(saved.rows[0].value(2).toString(), QStringLiteral("借给销售部"));
    // The row the editor wrote back into the list is checked apart from the table: the list could
    // show the copied counts even when the server stored none.
    ASSERT_TRUE(list->rows().locate(u"tablecode", QStringLiteral("ZC-9")));
    const int row = list->rows().currentRow();
    EXPECT_DOUBLE_EQ(list->rows().value(row, u"instock").toDouble(), 0);
    EXPECT_DOUBLE_EQ(list->rows().value(row, u"outstock").toDouble(), 0);
    ASSERT_TRUE(list->rows().locate(u"assetsid", pc));
    EXPECT_DOUBLE_EQ(list->rows().value(list->rows().currentRow(), u"outstock").toDouble(), 1);
}

// 规格型号 opens the machine models of the brand shown (0: any) and takes the picked
// model with its brand; with 复制基本信息 ticked, 保存新增 starts the next asset as the
// saved one less its code, unchanged until edited.
TEST_P(AssetForms, EditorCopiesTheSavedAssetAndTakesAMachineModel)
{
    seed();
    const qint64 gree = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    // The machine models are another area's: a stand-in records the brand asked for and
    // answers one picked model.
    const QString chooser = QStringLiteral("TForm_AA_RepairGoodsModal_Select1");
    const FormFactory real = FormRegistry::find({}, chooser);
    const auto restore = qScopeGuard([&] { FormRegistry::registerForm(chooser, real); });
    QList<qint64> brandsAsked;
    FormRegistry::registerForm(chooser, [&](const FormRequest &r, QWidget *owner) -> QWidget * {
        brandsAsked << r.args.value("FilterBrandId").toLongLong();
        auto *d = new QDialog(owner);
        auto *rows = new RowSet(d);
        rows->setObjectName("ClientDataSet1");
        fillRows(*rows, {"name", "brandid", "by_brand"}, {{"G-1", gree, "格力"}});
        d->setProperty("Confirmed", true);
        return d;
    });
    auto list = open<PagedList>("TForm_ST_Assets");
    ASSERT_TRUE(list);
    // Reads the key behind the chosen entry, not the text shown, so a brand of the same name but
    // another key would fail.
    auto brand = [](QDialog *d) { return d->findChild<QComboBox *>("assetsbrandid")->currentData().toLongLong(); };
    bool unchangedAfterCopy = false;
    h.drivers.push_back([&](QDialog *d) {
        type(d, "fullname", QStringLiteral("投影仪"));
        tick(d, "copybasic", true);
        // The first press happens with no brand chosen and so asks for 0; it fills in G-1 and its
        // brand. The second press at once asks for that brand, which gives the pair {0, gree}
        // checked at the end.
        press(d, "modelLink");
        EXPECT_EQ(text(d, "assetsmodal"), "G-1");
        EXPECT_EQ(brand(d), gree);
        press(d, "modelLink");
        type(d, "remark", QStringLiteral("会议室"));
        press(d, "saveNew");
        // The code is the one field that must not be carried over: the next asset has to draw its
        // own, while name, model and brand stay.
        EXPECT_EQ(text(d, "tablecode"), "");
        EXPECT_EQ(text(d, "fullname"), QStringLiteral("投影仪"));
        EXPECT_EQ(text(d, "assetsmodal"), "G-1");
        EXPECT_EQ(brand(d), gree);
        // Taken before the next type(), which would mark the record as changed. Copied values must
        // not count as edits, or closing right after a save would ask about unsaved changes.
        unchangedAfterCopy = !static_cast<vendrel::client::frames::RecordEditor *>(d)->isChanged();
        type(d, "fullname", QStringLiteral("投影仪二"));
        press(d, "saveExit");
        return d->result();
    });
    // These two answer the model windows. Drivers are taken from the front as dialogs open: the
    // editor takes the first one, and the two presses of modelLink inside it take these.
    for (int i = 0; i < 2; ++i)
        h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    trigger(list.get(), cmd::add);
    EXPECT_EQ(brandsAsked, (QList<qint64>{0, gree})) << "no brand first, then the picked model's";
    EXPECT_TRUE(unchangedAfterCopy);
    // Both assets carry the model G-1, so one query finds them; ordering by the key puts the first
    // saved one in row 0.
    const RowPacket saved = server->account().query("select fullname, tablecode, assetsmodal, assetsbrandid, remark "
                                                    "from st_assets where assetsmodal = 'G-1' order by assetsid");
    ASSERT_EQ(saved.rows.size(), 2) << h.texts().join('|').toStdString();
    EXPECT_EQ(saved.rows[1].value(0).toString(), QStringLiteral("投影仪二"));
    EXPECT_NE(saved.rows[0].value(1), saved.rows[1].value(1)) << "each gets its own code";
    for (const auto &r : saved.rows) {
        EXPECT_EQ(r.value(3).toLongLong(), gree);
        EXPECT_EQ(r.value(4).toString(), QStringLiteral("会议室"));
    }
}

// The same pick through the real machine-model list: it offers the brand shown only, and
// the asset takes the picked row's model and brand (its brand's key, not the model's).
TEST_P(AssetForms, TheRealModelListGivesTheAssetItsModelAndBrand)
{
    seed();
    const qint64 haier = server->insert("insert into aa_brand (name) values ('海尔')", {}, "brandid");
    const qint64 gree = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    // Three models of another brand go in first, to push the key of G-1 away from the key of its
    // brand. With both tables counting from 1, gree would be brand 2 and G-1 model 4.
    for (const char *other : {"H-1", "H-2", "H-3"})
        server->exec("insert into aa_repairmodal (name, brandid) values (?, ?)", {QString::fromLatin1(other), haier});
    const qint64 model =
        server->insert("insert into aa_repairmodal (name, brandid) values ('G-1', ?)", {gree}, "repairmodalid");
    // If the two keys were equal, an editor that stored the model's key as the brand would pass
    // unnoticed, so the test stops here.
    ASSERT_NE(model, gree);
    auto list = open<PagedList>("TForm_ST_Assets");
    ASSERT_TRUE(list);
    QList<QStringList> offered;
    // Notes the models offered, then picks G-1 by its key. Without the row set or the model it
    // closes the window as rejected, so the test goes on to a failed comparison instead of using a
    // missing row.
    const auto pick = [&](QDialog *d) {
        auto *rows = d->findChild<RowSet *>("ClientDataSet1");
        offered << (rows ? column(*rows, "name") : QStringList{});
        if (!rows || !rows->locate(u"repairmodalid", model))
            return int(QDialog::Rejected);
        trigger(d, "confirm");
        return int(QDialog::Accepted);
    };
    h.drivers.push_back([&](QDialog *d) {
        type(d, "fullname", QStringLiteral("空调样机"));
        // Pushed to the front, and from inside the editor's driver: the model window is the next
        // dialog to open, so its driver has to be the next in line. It is pushed again for the
        // second press because each driver serves one dialog.
        h.drivers.push_front(pick);
        press(d, "modelLink");
        EXPECT_EQ(text(d, "assetsmodal"), "G-1");
        EXPECT_EQ(d->findChild<QComboBox *>("assetsbrandid")->currentData().toLongLong(), gree);
        h.drivers.push_front(pick);
        press(d, "modelLink");
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::add);
    // The first opening has no brand and offers all four models; the second, with the brand filled
    // in by the first pick, offers G-1 alone.
    EXPECT_EQ(offered, (QList<QStringList>{{"H-1", "H-2", "H-3", "G-1"}, {"G-1"}}))
        << "every brand, then the shown one";
    EXPECT_EQ(server->scalar("select assetsbrandid from st_assets where fullname = '空调样机'").toLongLong(), gree)
        << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select assetsmodal from st_assets where fullname = '空调样机'").toString(), "G-1");
}

// The asset picker stands in with its ticked rows while it lives.
struct AssetPicker {
    explicit AssetPicker(QVector<QVariantList> lines) : real(FormRegistry::find({}, kClass))
    {
        // The lines are captured by value: the factory runs each time a bill opens the picker,
        // long after the constructor's argument is gone.
        FormRegistry::registerForm(kClass, [lines](const FormRequest &, QWidget *owner) {
            auto *d = new QDialog(owner);
            auto *rows = new RowSet(d);
            rows->setObjectName("ClientDataSet1");
            // Each line must give its values in exactly this order: the tick, the key, the code,
            // the name, the model and the unit.
            fillRows(*rows, {"selectflag", "assetsid", "tablecode", "name", "assetsmodal", "by_goodsunit"}, lines);
            d->setProperty("Confirmed", true);
            return d;
        });
    }
    // Puts back whatever was registered when this object was made. Two pickers in one scope
    // therefore nest: the later one goes first and restores the earlier one's factory, then that
    // one restores the real window.
    ~AssetPicker() { FormRegistry::registerForm(kClass, real); }
    static inline const QString kClass = QStringLiteral("TForm_ST_AssetsItem_Select1");
    FormFactory real;
};

TEST_P(AssetForms, ReceiptTakesPickedAssetsAndItsEditorSendsAChangedProvider)
{
    seed();
    const qint64 maker = server->insert("insert into aa_company (tablecode, name, provider) values ('M1', '联想', 1)",
                                        {}, "companyid");
    const qint64 other = server->insert("insert into aa_company (tablecode, name, provider) values ('M2', '戴尔', 1)",
                                        {}, "companyid");
    AssetPicker picker({{true, pc, "ZC-1", "电脑", "", "台"}});
    auto entry = open<BillForm>("TForm_ST_AssetsIn");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(pickInBox(*entry, "providerid", "companyid", maker));
    trigger(entry.get(), "addRows");
    // The same asset is picked a second time on purpose: it must raise the quantity of its row
    // from 1 to 2, not add a second row.
    trigger(entry.get(), "addRows");
    RowSet &rows = entry->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1) << "an asset on the bill gets one more";
    EXPECT_DOUBLE_EQ(rows.value(0, u"qty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(rows.value(0, u"newprice").toDouble(), 0);
    // The bill has not been saved yet, so the audit has to store it as well; the key is read from
    // the table afterwards, which holds just this receipt.
    trigger(entry.get(), "audit");
    const qint64 id = server->scalar("select assetsinid from st_assetsin").toLongLong();
    ASSERT_GT(id, 0) << h.texts().join('\n').toStdString();
    EXPECT_EQ(server->scalar("select billstate from st_assetsin").toInt(), 1);
    // 2 seeded in store plus the 2 of the row make 4.
    EXPECT_DOUBLE_EQ(server->scalar("select instock from st_assets where assetsid=?", {pc}).toDouble(), 4);

    // An open receipt changed in its editor keeps the new provider.
    server->exec("update st_assets set instock = 2 where assetsid = ?", {pc});
    // The receipt is reopened by hand: state back to 0, auditor and date cleared, and the stock
    // set back just above. No condition is needed, as the table holds one receipt.
    server->exec("update st_assetsin set billstate = 0, empid = null, empdate = null");
    auto editor = open<BillForm>("TForm_ST_AssetsIn_Edit1", {{"billId", id}, {"viewOnly", 0}});
    ASSERT_TRUE(editor);
    ASSERT_TRUE(pickInBox(*editor, "providerid", "companyid", other));
    trigger(editor.get(), "save");
    EXPECT_EQ(server->scalar("select providerid from st_assetsin where assetsinid=?", {id}).toLongLong(), other)
        << h.texts().join('\n').toStdString();
}

// A receipt row's amount is the one the save stores: the quantity to 2 places times the
// price to 4, rounded half up to 4 places, where the product of doubles differs.
TEST_P(AssetForms, AReceiptRowsAmountIsTheOneTheSaveStores)
{
    // The shared cases, and a quantity saved as 1.01.
    const QVector<stockforms::RowProduct> cases = stockforms::halfUnitProducts()
                                                  << stockforms::RowProduct{1.005, 2, 2.02};
    seed();
    const qint64 maker =
        server->insert("insert into aa_company (tablecode, name, provider) values ('M1', '联想', 1)", {}, "companyid");
    AssetPicker picker({{true, pc, "ZC-1", "电脑", "", "台"}});
    // Each case gets a fresh entry window and so a bill of its own; the rows of earlier cases stay
    // in the table.
    for (const stockforms::RowProduct &c : cases) {
        SCOPED_TRACE(c.qty);
        auto entry = open<BillForm>("TForm_ST_AssetsIn");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(pickInBox(*entry, "providerid", "companyid", maker));
        trigger(entry.get(), "addRows");
        RowSet &rows = entry->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        // An example with the added case: 1.005 goes to 1.01 at two places, times 2 gives 2.02.
        // The plain product would be 2.01, and since the double nearest 1.005 lies a little below
        // it, rounding the double itself would give 1.00 and an amount of 2.00.
        rows.setValue(0, u"qty", c.qty);
        rows.setValue(0, u"newprice", c.price);
        // Quantity and price are both set before the row is posted; the amount is read after that,
        // as it is when the clerk leaves the row.
        entry->postRow(0);
        // Compared exactly and not within a tolerance, here and for the stored value: the point is
        // that the screen and the table agree to the last place.
        EXPECT_EQ(rows.value(0, u"amount").toDouble(), c.amount);
        trigger(entry.get(), "save");
        ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
        // The newest detail row is this case's, because each save adds one behind the earlier
        // cases'.
        const QVariant saved =
            server->scalar("select amount from st_assetsindetail order by assetsindetailid desc limit 1");
        EXPECT_EQ(Decimal::fromVariant(saved).toDouble(), c.amount);
    }
}

// The rows' grids as the storekeepers know them: the receipt counts 入库数量 under a
// 合计 and prices its rows; a borrow or return counts 数量 alone.
TEST_P(AssetForms, RowGridsCarryTheirBillsTitles)
{
    // Titles and widths belong together by position, so a column added or moved has to be entered
    // in both lists.
    const struct {
        const char *formClass;
        QStringList titles;
        QList<int> widths;
        QString firstFooter;
    } cases[] = {
        {"TForm_ST_AssetsIn",
         {"编号", "名称", "规格型号", "单位", "入库数量", "单价", "金额", "备注"},
         {100, 120, 80, 40, 55, 60, 70, 150},
         "合计"},
        {"TForm_ST_Assets_Inout",
         {"编号", "名称", "规格型号", "单位", "数量", "备注"},
         {100, 120, 80, 40, 55, 200},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formClass);
        auto bill = open<BillForm>(c.formClass);
        ASSERT_TRUE(bill);
        const DataGrid *grid = bill->detail().grid();
        QStringList titles;
        QList<int> widths;
        // Goes over all the columns of the grid and not just the visible ones, so a hidden column
        // would make the lists differ too.
        for (int i = 0; i < grid->columnCount(); ++i) {
            titles << grid->column(i).title;
            widths << grid->column(i).width;
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(widths, c.widths);
        // The label stands under the first column, 编号: 合计 on the receipt, which totals its rows,
        // and nothing on the borrow bill.
        EXPECT_EQ(grid->footerText(0), c.firstFooter);
    }
}

// The receipt's provider box searches a manufacturer's telephone too, and left with a
// typed name not on file asks "该厂商资料不存在，是否新增？": yes opens the quick add
// with the typed text and the provider role locked, a saved provider fills the box, a
// cancel or a no empties it.
TEST_P(AssetForms, ReceiptOffersTheQuickAddOfAProviderNotOnFile)
{
    // The number typed below, 8123, occurs neither in the code M1 nor in the name, so finding this
    // company proves that the telephone was searched.
    const qint64 known = server->insert(
        "insert into aa_company (tablecode, name, provider, phone) values ('M1', '联想', 1, '8123-77')", {}, "companyid");
    QVariantMap args;
    qint64 saved = 0;
    StandIns standIns;
    standIns.put("TForm_AA_CustomerItem_Edit2", [&](const FormRequest &r, QWidget *owner) {
        args = r.args;
        auto *d = new QDialog(owner);
        d->setProperty("saved", saved != 0);
        d->setProperty("companyId", saved);
        // The name the saved provider has in the quick add. The box must show this one, 李四, and
        // not the longer text that was typed.
        d->setProperty("Edit1", "李四");
        return d;
    });
    for (const char *form : {"TForm_ST_AssetsIn", "TForm_ST_AssetsIn_Edit1"}) {
        SCOPED_TRACE(form);
        auto f = open<BillForm>(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        PickerCombo *box = f->picker("providerid");
        ASSERT_TRUE(box);
        box->setFocus();
        QTest::keyClicks(box->lineEdit(), "8123");
        // The rows arrive some time after the typing, so the test waits for them, for at most ten
        // seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() == 1; }, 10000));
        EXPECT_EQ(box->rows().fieldValue(u"companyid").toLongLong(), known) << "found by the telephone";
    }
    // Saved, cancelled, and refused at the question. In the last case a provider 李四 is on file all
    // the same, and the box must still end up empty.
    const struct {
        QMessageBox::StandardButton answer;
        bool saves;
    } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::Yes, false}, {QMessageBox::No, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.answer == QMessageBox::Yes ? "yes" : "no") + (c.saves ? " saved" : " cancelled"));
        args.clear();
        saved = c.saves ? server->insert("insert into aa_company (name, provider) values ('李四', 1)", {}, "companyid")
                        : 0;
        auto f = open<BillForm>("TForm_ST_AssetsIn");
        ASSERT_TRUE(f);
        // Queued first, because the question comes up while the focus event below is being
        // delivered.
        h.answers.push_back(c.answer);
        PickerCombo *box = f->picker("providerid");
        box->lineEdit()->setText("李四6688-12");
        // The event is sent straight to the box, so leaving it does not depend on which window is
        // active on the test machine.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
        EXPECT_EQ(h.last(), "该厂商资料不存在，是否新增？");
        const bool opened = c.answer == QMessageBox::Yes;
        // args was cleared for this case, so empty values here mean that the quick add was not
        // opened at all. Opened, it gets the whole typed text, digits included.
        EXPECT_EQ(args.value("typed").toString(), opened ? "李四6688-12" : QString());
        EXPECT_EQ(args.value("lockedRole").toString(), opened ? "CheckBox2" : QString());
        const bool taken = opened && c.saves;
        EXPECT_EQ(box->chosenId(), taken ? saved : 0);
        EXPECT_EQ(box->currentText(), taken ? "李四" : QString());
    }
}

// A save the server refuses (a row of quantity 0) puts the focus on the bill's first box:
// the receipt's provider, the borrow's department.
TEST_P(AssetForms, ARefusedSaveGoesBackToTheBillsFirstBox)
{
    seed();
    AssetPicker picker({{true, pc, "ZC-1", "电脑", "", "台"}});
    for (const auto &[form, first] :
         {std::pair{"TForm_ST_AssetsIn", "providerid"}, std::pair{"TForm_ST_Assets_Inout", "departmentid"}}) {
        SCOPED_TRACE(form);
        auto f = open<BillForm>(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        trigger(f.get(), "addRows");
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1);
        // A picked row comes with a quantity of 1, which would save, so it is set to 0 to provoke
        // the refusal.
        rows.setValue(0, u"qty", 0);
        f->postRow(0);
        // The focus is first put on the remark, away from the expected box. Otherwise a save that
        // moved nothing could pass.
        f->control("remark")->setFocus();
        trigger(f.get(), "save");
        EXPECT_EQ(h.last(), "资产【电脑】的数量必须大于零！");
        EXPECT_TRUE(focusIn(f.get(), f->control(QString::fromLatin1(first))));
    }
}

// A clerk bound to one department and one store is offered his department alone in
// both bills' department boxes; a bill he saves without a department is refused by that
// cause, nothing stored, and saved once he picks his own.
TEST_P(AssetForms, AClerkBoundToADepartmentSavesBillsOfHisOwn)
{
    seed();
    const qint64 his = server->insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    // The second department is there to be left out: without it, a box that offered every
    // department would also show one row.
    server->insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 counter = store("门市仓", 0);
    const qint64 clerk = server->addOperator(QStringLiteral("柜员"), QStringLiteral("op-pw"),
                                             {"2202702", "2202703", "2202707", "2202902", "2202903", "2202907"});
    // The bindings to department and store are in place before the clerk logs in, so his session
    // starts with them.
    server->exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, his});
    server->exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, counter});
    session->logout();
    QString why;
    // The fixture's own session is replaced, so the windows opened from here on work with the
    // clerk's rights. The operator's record is read before the first of them opens.
    session = server->login(clerk, QStringLiteral("op-pw"), &why);
    ASSERT_TRUE(session) << why.toStdString();
    session->readOperatorRecord();
    AssetPicker picker({{true, pc, "ZC-1", "电脑", "", "台"}});
    for (const auto &[form, table] :
         {std::pair{"TForm_ST_AssetsIn", "st_assetsin"}, std::pair{"TForm_ST_Assets_Inout", "st_assetsborrow"}}) {
        SCOPED_TRACE(form);
        auto f = open<BillForm>(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        trigger(f.get(), "addRows");
        ASSERT_EQ(f->detail().rows().rowCount(), 1);
        // Old messages are cleared so that last() can only speak of this save.
        h.clear();
        trigger(f.get(), "save");
        EXPECT_EQ(h.last(), "业务部门不能为空，请重新选择！");
        EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong(), 0);

        PickerCombo *box = f->picker(QStringLiteral("departmentid"));
        ASSERT_TRUE(box);
        f->setChosen(QStringLiteral("departmentid"), 0, QString());
        box->showPopup();
        // Waits for any row at all and asserts the count afterwards: a list with both departments
        // then fails at once on its count instead of running into the timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000));
        ASSERT_EQ(box->rows().rowCount(), 1);
        EXPECT_EQ(box->rows().value(0, u"departmentid").toLongLong(), his);
        box->pick();
        // The key is checked before the save, so that a pick that did not take is not mistaken for
        // a refusal by the server.
        ASSERT_EQ(box->chosenId(), his);
        h.clear();
        trigger(f.get(), "save");
        EXPECT_EQ(h.last(), "保存成功！");
        EXPECT_EQ(
            server
                ->scalar(QStringLiteral("select count(*) from %1 where departmentid = ?").arg(QLatin1String(table)),
                         {his})
                .toLongLong(),
            1);
    }
}

// A picked asset whose cells the clerk empties (the quantity, the price, the remark) stays
// a row of the bill: the server refuses its quantity and nothing is written (the save took
// it for a row added and left empty, dropped it and saved the bill without it).
TEST_P(AssetForms, APickedRowEmptiedInItsCellsIsNotDropped)
{
    seed();
    // The second asset matters: with a good row beside the emptied one, a save that dropped the
    // empty row would still have a valid bill to store, and the loss would go unseen.
    const qint64 projector = asset("ZC-4", "投影仪", office, 3);
    AssetPicker picker({{true, pc, "ZC-1", "电脑", "", "台"}, {true, projector, "ZC-4", "投影仪", "", "台"}});
    for (const auto &[form, table] :
         {std::pair{"TForm_ST_AssetsIn", "st_assetsin"}, std::pair{"TForm_ST_Assets_Inout", "st_assetsborrow"}}) {
        SCOPED_TRACE(form);
        auto f = open<BillForm>(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        trigger(f.get(), "addRows");
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 2);
        // The two bills differ in their fields, so a cell whose field the row set lacks is passed
        // over. The cells get a null value, as if emptied, and not a zero.
        for (const char16_t *cell : {u"qty", u"newprice", u"remark"})
            if (rows.fieldIndex(QStringView(cell)) >= 0)
                rows.setValue(0, QStringView(cell), QVariant());
        f->postRow(0);
        h.clear();
        trigger(f.get(), "save");
        EXPECT_EQ(h.last(), "资产【电脑】的数量必须大于零！") << h.texts().join('|').toStdString();
        // Both rows must still be there: the refusal may neither drop the emptied row nor clear
        // the bill.
        EXPECT_EQ(rows.rowCount(), 2) << "the bill stays as entered";
        EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0);
    }
}

// Enter walks the asset editor in the record's order, 条码 on to 备注 and 价值, past the
// check boxes, and ends on the first save button the clerk may use: 保存新增 for a new
// asset, 保存退出 for a change by a clerk who may not add. Enter in 备注 puts no line
// break into it.
TEST_P(AssetForms, EnterWalksTheEditorInTheRecordsOrder)
{
    seed();
    // The order of this list is the expected walk itself. A field added to the editor's Enter
    // order has to be put in at its place here.
    const QStringList fields{"fullname",     "tablecode",     "name",    "assetstypeid", "assetsmodal",
                             "assetsunitid", "assetsbrandid", "barcode", "remark",       "value"};
    // The field, or the button, that holds the focus.
    auto focused = [&](QDialog *d) {
        // The focus may sit on an inner child, such as the line edit inside a combo box, so the
        // search climbs from it through its parents until it meets a known field or a button, and
        // stops at the dialog.
        for (QWidget *w = d->focusWidget(); w && w != d; w = w->parentWidget())
            if (fields.contains(w->objectName()) || qobject_cast<QAbstractButton *>(w))
                return w->objectName();
        return QStringLiteral("none");
    };
    // lastStop depends on the rights: the administrator adding an asset ends on saveNew, while a
    // clerk with the two rights given here, who may change but not add, ends on saveExit.
    const struct {
        QString command;
        QStringList rights; // empty: the administrator
        QString lastStop;
    } cases[] = {{cmd::add, {}, "saveNew"}, {cmd::edit, {"2202602", "2202604"}, "saveExit"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        if (!c.rights.isEmpty())
            loginOperator(c.rights, QStringLiteral("库管"));
        auto list = open<PagedList>("TForm_ST_Assets");
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->rows().locate(u"assetsid", pc));
        QStringList walked;
        QString remark = QStringLiteral("<none>");
        h.drivers.push_back([&](QDialog *d) {
            d->activateWindow();
            // Typing the name marks the record as changed, which is why the question about unsaved
            // changes has an answer queued below.
            type(d, "fullname", QStringLiteral("投影仪"));
            d->findChild<QWidget *>(QStringLiteral("fullname"))->setFocus();
            walked << focused(d);
            // Ten fields need nine presses from the first to the last and a tenth to the button.
            // The loop allows eleven, so a walk that goes astray ends and shows its path instead
            // of running on.
            for (int i = 0; i <= fields.size() && walked.last() != c.lastStop; ++i) {
                QTest::keyClick(d->focusWidget(), Qt::Key_Return);
                walked << focused(d);
            }
            if (auto *box = d->findChild<QWidget *>(QStringLiteral("remark")))
                remark = box->property(box->metaObject()->userProperty().name()).toString();
            return int(QDialog::Rejected);
        });
        h.answers.push_back(QMessageBox::No); // leaving the typed name unsaved
        trigger(list.get(), c.command);
        EXPECT_EQ(walked.join(QLatin1Char(' ')).toStdString(),
                  (fields + QStringList{c.lastStop}).join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(remark.toStdString(), "");
        // An answer that was not asked for must not be left over for the next case.
        h.answers.clear();
    }
}

// The picker's 新增 and 修改 ask the catalogue's rights first: without them the clerk is
// told so and no editor opens.
TEST_P(AssetForms, PickerAddsAndChangesOnlyWithTheCataloguesRights)
{
    seed();
    // Each command is tried without and with the right that opens it. The third case holds the
    // right that lets 新增 through and is still refused 修改, so one right does not stand in for the
    // other.
    const struct {
        QString command;
        QStringList rights;
        bool opens;
    } cases[] = {
        {cmd::add, {"2202702"}, false},
        {cmd::add, {"2202702", "2202603"}, true},
        {cmd::edit, {"2202702", "2202603"}, false},
        {cmd::edit, {"2202702", "2202604"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.command + " " + c.rights.join(' ')).toStdString());
        loginOperator(c.rights, QStringLiteral("库管"));
        auto picker = open<PagedList>("TForm_ST_AssetsItem_Select1");
        ASSERT_TRUE(picker);
        // 修改 needs a row to work on; with an empty picker nothing would open for a reason that has
        // nothing to do with rights.
        ASSERT_FALSE(picker->rows().isEmpty());
        h.clear();
        bool opened = false;
        // The driver records that an editor came up and lets it close without saving. Where none
        // opens it stays in the queue, so it is cleared at the end of each pass.
        h.drivers.push_back([&](QDialog *d) {
            opened = true;
            return int(d->result());
        });
        trigger(picker.get(), c.command);
        EXPECT_EQ(opened, c.opens);
        // No message at all when the editor opens, and exactly the one refusal when it does not.
        EXPECT_EQ(h.texts().join('|').toStdString(), c.opens ? "" : "您没有此项权限，请联系管理员！");
        h.drivers.clear();
    }
}

// The picker's one search box finds assets in use by code, name, barcode, model, the
// name's initials followed by the model's, and the name's initials; a quote or an
// underscore typed matches itself; a stopped asset is never offered.
TEST_P(AssetForms, PickerSearchFindsAssetsByEveryFieldItsTipNames)
{
    seed();
    server->exec("update st_assets set namecode = 'DN', assetsmodal = 'T480', barcode = '690123' where assetsid = ?",
                 {pc});
    server->exec("update st_assets set namecode = 'BGY', assetsmodal = '立式' where tablecode = 'ZC-3'");
    // A quote in the name and an underscore in the code, for the searches that must take both
    // literally.
    asset("ZC_9", "O'Neil柜", chairs, 0);
    const qint64 old = asset("ZC-8", "旧电脑", office, 0);
    // The stopped asset has 电脑 in its name and the barcode of ZC-1, so it would turn up in both of
    // those searches if its flag were not respected.
    server->exec("update st_assets set useflag = 1, barcode = '690123' where assetsid = ?", {old});
    auto picker = open<PagedList>("TForm_ST_AssetsItem_Select1");
    ASSERT_TRUE(picker);
    EXPECT_EQ(codes(*picker), (QStringList{"ZC-1", "ZC-2", "ZC-3", "ZC_9"})) << "assets in use";
    // DNT4 matches across two fields: the initials DN followed by the model T480 read DNT480. C_1
    // must find nothing: if the underscore were a wildcard it would match ZC-1. The empty text at
    // the end lifts the condition and brings back the four assets in use.
    const struct {
        QString text;
        QStringList found;
    } cases[] = {
        {"ZC-1", {"ZC-1"}},
        {"电脑", {"ZC-1"}},
        {"690123", {"ZC-1"}},
        {"T48", {"ZC-1"}},
        {"DNT4", {"ZC-1"}},
        {"DN", {"ZC-1"}},
        {QString::fromUtf8("办公椅"), {"ZC-3"}},
        {"GY" + vendrel::client::GetNameCode(QStringLiteral("立式")), {"ZC-3"}},
        {"O'Neil", {"ZC_9"}},
        {"C_9", {"ZC_9"}},
        {"C_1", {}},
        {"", {"ZC-1", "ZC-2", "ZC-3", "ZC_9"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // One picker serves all the cases, so each search also shows that the condition of the one
        // before is gone.
        type(picker.get(), "Edit1", c.text);
        trigger(picker.get(), "search");
        EXPECT_EQ(codes(*picker), c.found) << h.texts().join('|').toStdString();
    }
}

// Only ticked assets reach the bill: confirming with none ticked adds no row, whichever
// row is highlighted.
TEST_P(AssetForms, BillsTakeOnlyTheTickedAssets)
{
    seed();
    for (const char *form : {"TForm_ST_AssetsIn", "TForm_ST_Assets_Inout"}) {
        SCOPED_TRACE(form);
        AssetPicker none({{false, pc, "ZC-1", "电脑", "", "台"}});
        auto entry = open<BillForm>(form);
        ASSERT_TRUE(entry);
        trigger(entry.get(), "addRows");
        EXPECT_EQ(entry->detail().rows().rowCount(), 0) << "nothing ticked";
        const qint64 printer = server->scalar("select assetsid from st_assets where tablecode = 'ZC-2'").toLongLong();
        // The unticked row comes first and the ticked one second: a bill that took the first or
        // current row would show ZC-1 here. This picker replaces the one above while both live
        // and, being destroyed first, hands its factory back.
        AssetPicker one({{false, pc, "ZC-1", "电脑", "", "台"}, {true, printer, "ZC-2", "打印机", "", "台"}});
        trigger(entry.get(), "addRows");
        EXPECT_EQ(column(entry->detail().rows(), "by_goodsno"), QStringList{"ZC-2"});
    }
}

// A borrow is saved without an applicant or with one who is no salesman (the box lists
// all staff in use), and a return likewise; the type box names 资产借用 and 资产归还.
TEST_P(AssetForms, BorrowTakesAnyStaffOrNoneAsItsApplicant)
{
    seed();
    const qint64 clerk =
        server->insert("insert into aa_staff (tablecode, name, salesman) values ('C1', '李四', 0)", {}, "staffid");
    AssetPicker picker({{true, pc, "ZC-1", "电脑", "", "台"}});
    auto entry = open<BillForm>("TForm_ST_Assets_Inout");
    ASSERT_TRUE(entry);
    // From here to the end of the test this name hides the helper type() used elsewhere for
    // filling a box.
    auto *type = qobject_cast<QComboBox *>(entry->control("billtype"));
    ASSERT_TRUE(type);
    EXPECT_EQ((QStringList{type->itemText(0), type->itemText(1)}), (QStringList{"资产借用", "资产归还"}));
    EXPECT_EQ(type->currentIndex(), 0);
    // 0 stands for no applicant and leaves the box untouched. Both bills are made in the same
    // window, so the second pass also shows that an audited bill makes way for a new one.
    for (const qint64 applicant : {qint64(0), clerk}) {
        SCOPED_TRACE(applicant);
        if (applicant)
            ASSERT_TRUE(pickInBox(*entry, "salesmanid", "staffid", applicant));
        trigger(entry.get(), "addRows");
        h.clear();
        trigger(entry.get(), "audit");
        EXPECT_EQ(h.last(), "审核成功！") << h.texts().join('|').toStdString();
    }
    // One bill with a null applicant and one with the clerk: no applicant is stored as null and
    // not as the key 0.
    EXPECT_EQ(server->scalar("select count(*) from st_assetsborrow where billstate = 1 and salesmanid is null").toInt(),
              1);
    EXPECT_EQ(server->scalar("select count(*) from st_assetsborrow where salesmanid = ?", {clerk}).toInt(), 1);
    // Two borrowed bills of 1 each put 2 on loan, which is all that was seeded in store.
    EXPECT_DOUBLE_EQ(server->scalar("select outstock from st_assets where assetsid = ?", {pc}).toDouble(), 2);
}

// The texts of both bills as their save checks them: a freight-bill number of 20
// bytes, a remark of 500.
TEST_P(AssetForms, BillTextsAreCheckedByTheirLengthsBeforeTheSave)
{
    seed();
    AssetPicker picker({{true, pc, "ZC-1", "电脑", "", "台"}});
    // Each limit is tried at its edge and just past it. The lengths are in bytes, two to a Chinese
    // character: 11 characters are 22 bytes and too long for 20, while 250 characters are exactly
    // 500, and one more letter makes 501. An empty message means the bill saves.
    const struct {
        const char *form, *field;
        QString text;
        const char *message;
    } cases[] = {
        {"TForm_ST_AssetsIn", "express", QString(20, QLatin1Char('9')), ""},
        {"TForm_ST_AssetsIn", "express", QString(21, QLatin1Char('9')), "货运单号太长！"},
        {"TForm_ST_AssetsIn", "express", QString(11, QChar(0x5355)), "货运单号太长！"},
        {"TForm_ST_AssetsIn", "remark", QString(250, QChar(0x5907)), ""},
        {"TForm_ST_AssetsIn", "remark", QString(250, QChar(0x5907)) + QLatin1Char('x'), "备注内容太长！"},
        {"TForm_ST_Assets_Inout", "remark", QString(500, QLatin1Char('x')), ""},
        {"TForm_ST_Assets_Inout", "remark", QString(501, QLatin1Char('x')), "备注内容太长！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.field + " " + std::to_string(c.text.size()));
        auto entry = open<BillForm>(c.form);
        ASSERT_TRUE(entry);
        trigger(entry.get(), "addRows");
        entry->setValue(c.field, c.text);
        h.clear();
        trigger(entry.get(), "save");
        EXPECT_EQ(h.last(), *c.message ? QString::fromUtf8(c.message) : QStringLiteral("保存成功！"))
            << h.texts().join('|').toStdString();
        // A refusal must leave the clerk in the box at fault, and not on the bill's first box as a
        // refusal by the server does.
        if (*c.message)
            EXPECT_EQ(entry->focusWidget(), entry->control(c.field));
    }
    // The longest remarks are read back whole, so nothing was cut off on the way to the table.
    EXPECT_EQ(
        server->scalar("select count(*) from st_assetsin where remark = ?", {QString(250, QChar(0x5907))}).toInt(), 1);
    EXPECT_EQ(server->scalar("select count(*) from st_assetsborrow where remark = ?", {QString(500, QLatin1Char('x'))})
                  .toInt(),
              1);
}

// The receipt list's search modes in their order, with the freight mode and number.
TEST_P(AssetForms, ReceiptListSearchesByFreightModeAndNumber)
{
    seed();
    const qint64 road =
        server->insert("insert into aa_traffic (name, namecode) values ('汽运', 'QY')", {}, "trafficid");
    const qint64 receipt = server->insert(
        "insert into st_assetsin (billcode, billdate, trafficid, express) values ('ZR1', '2024-05-01', ?, 'HY-778')",
        {road}, "assetsinid");
    auto list = openList("TForm_ST_AssetsIn_Query");
    ASSERT_TRUE(list);
    QStringList captions;
    for (const SearchMode &m : list->declaration().searchModes)
        captions << m.caption;
    // The order matters beyond the looks: the cases below pick a mode by its index counted from 0,
    // so 5 is 按货运方式查询 and 6 is 按货运单查询.
    EXPECT_EQ(captions,
              (QStringList{"按单据编号查询", "按制单日期查询", "按制单人查询", "按业务部门查询", "按业务员查询",
                           "按货运方式查询", "按货运单查询", "按审核日期查询", "按审核人查询", "按单据备注查询",
                           "按资产编号查询", "按资产名称查询", "按资产规格查询", "显示全部"}));
    // The freight mode is found by its initials QY, the number by a part of it, 778 in HY-778. ZR1
    // is the bill's code and must not be found under the number.
    for (const auto &[mode, text, found] : {std::tuple{5, "QY", true}, std::tuple{5, "空运", false},
                                            std::tuple{6, "778", true}, std::tuple{6, "ZR1", false}}) {
        SCOPED_TRACE(std::to_string(mode) + " " + text);
        searchList(list.get(), mode, QString::fromUtf8(text));
        EXPECT_EQ(column(list->rows(), "assetsinid"), found ? QStringList{QString::number(receipt)} : QStringList{});
    }
}

// Both lists search the assets of their rows: by code under 按资产编号查询, by name or
// initials under 按资产名称查询, by model under 按资产规格查询.
TEST_P(AssetForms, BillListsFindBillsByTheirAssetsCodeNameAndModel)
{
    seed();
    server->exec("update st_assets set namecode = 'DN', assetsmodal = 'T480' where assetsid = ?", {pc});
    const qint64 receipt = server->insert("insert into st_assetsin (billcode, billdate) values ('ZR1', '2024-05-01')",
                                          {}, "assetsinid");
    server->exec("insert into st_assetsindetail (assetsinid, assetsid, qty) values (?, ?, 1)", {receipt, pc});
    const qint64 staff =
        server->insert("insert into aa_staff (tablecode, name) values ('S1', '张三')", {}, "staffid");
    const qint64 borrow = server->insert(
        "insert into st_assetsborrow (billcode, billdate, salesmanid) values ('ZJ1', '2024-05-01', ?)", {staff},
        "assetsborrowid");
    server->exec("insert into st_assetsborrowdetail (assetsborrowid, assetsid, qty) values (?, ?, 1)", {borrow, pc});
    // The cases with false use a text that does occur in the asset, but in another field: the name
    // under the code mode and the code under the name mode.
    struct Case {
        const char *mode, *text;
        bool found;
    } cases[] = {
        {"按资产编号查询", "ZC-1", true}, {"按资产编号查询", "电脑", false}, {"按资产名称查询", "电脑", true},
        {"按资产名称查询", "DN", true},   {"按资产名称查询", "ZC-1", false}, {"按资产规格查询", "T480", true},
    };
    for (const auto &[form, key, id] : {std::tuple{"TForm_ST_AssetsIn_Query", "assetsinid", receipt},
                                        std::tuple{"TForm_ST_Assets_Inout_Query", "assetsborrowid", borrow}}) {
        auto list = open<PagedList>(form);
        ASSERT_TRUE(list);
        list->findChild<QComboBox *>("ComboBox2")->setCurrentIndex(4); // 全部业务
        const QVector<SearchMode> &modes = list->declaration().searchModes;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(form) + " " + c.mode + " " + c.text);
            // The mode is looked up by its caption, so the test does not depend on its position,
            // which may differ between the two lists. -1 means the list does not offer it, and the
            // test stops there.
            int mode = -1;
            for (int i = 0; i < modes.size(); ++i)
                if (modes[i].caption == QString::fromUtf8(c.mode))
                    mode = i;
            ASSERT_GE(mode, 0);
            searchList(list.get(), mode, QString::fromUtf8(c.text));
            EXPECT_EQ(column(list->rows(), key), c.found ? QStringList{QString::number(id)} : QStringList{});
        }
    }
}

// Both lists read the bill's rows again after an audit and after an un-audit: the rows
// show the quantity audited when another clerk changed it since the list loaded them,
// and the asset's name as it stands.
TEST_P(AssetForms, BillListsReadTheRowsAgainAfterAnAuditAndAnUnaudit)
{
    seed();
    const qint64 receipt =
        server->insert("insert into st_assetsin (billcode, billdate) values ('ZR1', '2024-05-01')", {}, "assetsinid");
    server->exec("insert into st_assetsindetail (assetsinid, assetsid, qty, newprice, amount) values (?, ?, 1, 0, 0)",
                 {receipt, pc});
    const qint64 borrow =
        server->insert("insert into st_assetsborrow (billcode, billdate, billtype) values ('ZJ1', '2024-05-01', 0)", {},
                       "assetsborrowid");
    server->exec("insert into st_assetsborrowdetail (assetsborrowid, assetsid, qty) values (?, ?, 1)", {borrow, pc});
    for (const auto &[form, rowsTable, key, id] :
         {std::tuple{"TForm_ST_AssetsIn_Query", "st_assetsindetail", "assetsinid", receipt},
          std::tuple{"TForm_ST_Assets_Inout_Query", "st_assetsborrowdetail", "assetsborrowid", borrow}}) {
        SCOPED_TRACE(form);
        // Both passes use the same asset and the first one ends by renaming it, so the name is set
        // back before the second list loads its rows.
        server->exec("update st_assets set name = '电脑' where assetsid = ?", {pc});
        auto list = openList(QString::fromLatin1(form));
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->rows().locate(QString::fromLatin1(key), id));
        // Loads the rows of the bill just made current. This has to come before the change below,
        // so that the list holds the old quantity of 1.
        list->loadLowerTab();
        RowSet *rows = list->tabRows(0);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->rowCount(), 1);
        ASSERT_DOUBLE_EQ(rows->value(0, u"qty").toDouble(), 1);
        // Another clerk's change, made behind the list's back. The table has one row, so no
        // condition is needed.
        server->exec(QStringLiteral("update %1 set qty = 2").arg(QString::fromLatin1(rowsTable)));
        trigger(list.get(), "audit");
        // The bill's table is named by cutting "detail" from the rows' table: st_assetsindetail
        // gives st_assetsin. The state is asserted first, as without an audit the rows below would
        // prove nothing.
        ASSERT_EQ(server
                      ->scalar(QStringLiteral("select billstate from %1 where %2 = ?")
                                   .arg(QString::fromLatin1(rowsTable).remove(QStringLiteral("detail")),
                                        QString::fromLatin1(key)),
                               {id})
                      .toInt(),
                  1)
            << h.texts().join('|').toStdString();
        // The row set is asked for again after each command instead of relying on the pointer from
        // before it.
        rows = list->tabRows(0);
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_DOUBLE_EQ(rows->value(0, u"qty").toDouble(), 2);
        // This time the asset changes and not the row: its name is kept in the catalogue, so the
        // list shows the new one only if it reads the rows again after the un-audit.
        server->exec("update st_assets set name = '笔记本电脑' where assetsid = ?", {pc});
        trigger(list.get(), "unaudit");
        rows = list->tabRows(0);
        EXPECT_EQ(column(*rows, "by_goodsname"), QStringList{QStringLiteral("笔记本电脑")})
            << h.texts().join('|').toStdString();
    }
}

// TEST_P cases do not run until their suite is instantiated. This line does it once for the whole
// suite, so a new test of AssetForms needs nothing more.
VENDREL_LIVE_BACKENDS(AssetForms);
