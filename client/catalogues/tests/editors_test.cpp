// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue editors' own rules through a real server: a 500-byte installation
// content, number boxes repaired when left and compared as numbers, codes drawn by the
// server for troubles and service items, a trouble's change of name and code tested
// for both, a store's first attribute locked once saved, a machine type's brand and
// flag kept after 保存新增, the commission refused unless a number, the attribute
// dialog of the batch changes, and editors opened by class on a caller's rows.
#include "cataloguetest.h"

#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"
#include "client/frames/categorytree.h"
#include "client/frames/pickers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

using namespace cattest;

namespace {

class Editors : public CataloguesTest {};

QString lastUpdate(ScriptedCalls &calls, int element) { return calls.lastRequest(AA_Update1).value(element); }

} // namespace

// A content of 250 Chinese characters (500 bytes) is saved, renamed and refused as a
// duplicate; one character more is refused by the editor.
TEST_P(Editors, InstallationContentsOf500BytesPassWhole)
{
    const qint64 typeId = machineType(QStringLiteral("空调"));
    const QString longest(250, QChar(0x5185));
    const QString renamed = QString(249, QChar(0x5185)) + QChar(0x5916);
    server->exec("insert into aa_installcontent (name) values ('挂机')");
    auto list = open("TForm_AA_InstallContent");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", longest + QChar(0x5185));
        press(d, "saveNew");
        type(d, "name", longest);
        choose(d, "repairtypeid", "空调");
        press(d, "saveNew");
        d->findChild<QPushButton *>("cancelExit")->click();
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(h.texts(), QStringList{"内容太长，请重新输入！"});
    EXPECT_EQ(calls.lastRequest(AA_Insert1).mid(0, 6),
              (QStringList{"aa_installcontent", "name,repairtypeid", "'" + longest + "'," + QString::number(typeId),
                           "name='" + longest + "'", "内容", "installcontentid"}));
    EXPECT_EQ(column(list.get(), "by_repairtype"), (QStringList{"", "空调"}));

    for (const auto &[row, name, refusal] :
         {std::tuple{1, renamed, QString()}, std::tuple{0, renamed, QStringLiteral("记录重复，请重新输入！")}}) {
        h.clear();
        rowsOf(list.get()).setCurrentRow(row);
        h.drivers.push_back([&](QDialog *d) {
            type(d, "name", name);
            press(d, "saveExit");
            if (d->isVisible())
                d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), frames::cmd::edit);
        EXPECT_EQ(h.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    }
    EXPECT_EQ(count("select count(*) from aa_installcontent where name = ?", {renamed}), 1);
    EXPECT_EQ(count("select count(*) from aa_installcontent where name = '挂机'"), 1);
}

// Leaving a number box repairs it (days: whole and not negative; fee and points: a
// number not negative); the change test compares numbers, so "5.0" is no change.
TEST_P(Editors, NumberBoxesAreRepairedWhenLeftAndComparedAsNumbers)
{
    struct Case {
        const char *form, *field, *typed, *after;
    };
    const Case cases[] = {
        {"TForm_AA_RepairGoodsModal", "infoamount", "12.5", "12.5"},
        {"TForm_AA_RepairGoodsModal", "infoamount", "-3", "0"},
        {"TForm_AA_RepairGoodsModal", "infoamount", "abc", "0"},
        {"TForm_AA_RepairGoodsModal", "providerdays", "1.5", "0"},
        {"TForm_AA_RepairGoodsModal", "providerdays", "-1", "0"},
        {"TForm_AA_RepairGoodsModal", "providerdays", "30", "30"},
        {"TForm_AA_RepairGoodsType", "performancepoint", "abc", "0"},
        {"TForm_AA_RepairGoodsType", "performancepoint", "-3", "0"},
        {"TForm_AA_RepairGoodsType", "performancepoint", "2.5", "2.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        auto list = open(c.form);
        ASSERT_TRUE(list);
        h.drivers.push_back([&](QDialog *d) {
            auto *box = d->findChild<QLineEdit *>(c.field);
            box->setText(c.typed);
            emit box->editingFinished();
            EXPECT_EQ(box->text(), c.after);
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), frames::cmd::add);
    }

    // Saved without leaving the box: the type's points must be a number; the model's
    // boxes are repaired first.
    machineType(QStringLiteral("冰箱"));
    server->exec("update aa_repairtype set performancepoint = 5");
    auto types = open("TForm_AA_RepairGoodsType");
    ScriptedCalls calls(*session);
    h.clear();
    h.drivers.push_back([&](QDialog *d) {
        type(d, "performancepoint", "abc");
        press(d, "saveExit");
        type(d, "performancepoint", "5.0");
        press(d, "saveExit");
        EXPECT_FALSE(d->isVisible());
        return d->result();
    });
    trigger(types.get(), frames::cmd::edit);
    EXPECT_EQ(h.texts(), QStringList{"业绩点应为数字，请重新输入！"});
    EXPECT_EQ(calls.count(AA_Update1), 0) << "5 and 5.0 are the same points";

    auto models = open("TForm_AA_RepairGoodsModal");
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "KFR-35");
        type(d, "infoamount", "abc");
        type(d, "providerdays", "365");
        press(d, "saveExit");
        return d->result();
    });
    trigger(models.get(), frames::cmd::add);
    EXPECT_EQ(calls.lastRequest(AA_Insert1).value(2), "'KFR-35',null,null,'KFR-35',0,365,0");
}

// A new trouble or service item with a blank code and 系统默认编号 ticked gets the
// next code of its series, in the box and the row; unticked, or in a change, a blank
// code is refused; a series that cannot number refuses with the server's text.
TEST_P(Editors, CodesAreDrawnFromTheSeriesWhenAsked)
{
    struct Case {
        const char *form, *table, *series, *prefix;
    };
    for (const Case &c :
         {Case{"TForm_AA_Trouble", "aa_trouble", "13", "GZ"}, Case{"TForm_AA_Serviceitem", "aa_service", "14", "FW"}}) {
        SCOPED_TRACE(c.form);
        auto list = open(c.form);
        ASSERT_TRUE(list);
        ScriptedCalls calls(*session);
        h.clear();
        QStringList codes;
        h.drivers.push_back([&](QDialog *d) {
            for (const char *code : {"", "   "}) {
                type(d, "tablecode", code);
                type(d, "name", "甲");
                press(d, "saveNew");
                codes << rowsOf(list.get()).fieldValue(u"tablecode").toString();
                EXPECT_EQ(calls.lastRequest(AA_Insert2).value(6), "1");
                EXPECT_TRUE(calls.lastRequest(AA_Insert2).value(1).endsWith(",tablecode"));
            }
            tick(d, "autonumber", false);
            type(d, "name", "乙");
            press(d, "saveNew");
            tick(d, "autonumber", true);
            server->exec(QStringLiteral("delete from xt_billconfig where billconfigid = ") + c.series);
            press(d, "saveNew");
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), frames::cmd::add);
        ASSERT_EQ(codes.size(), 2);
        for (const QString &code : codes)
            EXPECT_TRUE(code.startsWith(QLatin1String(c.prefix))) << code.toStdString();
        EXPECT_NE(codes[0], codes[1]);
        EXPECT_EQ(h.texts(), (QStringList{"编号不能为空！", "自动创建编号失败，请手动输入编号！"}));
        EXPECT_EQ(count(QStringLiteral("select count(*) from ") + c.table), 2);
        EXPECT_EQ(calls.count(AA_Insert2), 3);

        h.clear();
        rowsOf(list.get()).setCurrentRow(0);
        h.drivers.push_back([&](QDialog *d) {
            type(d, "tablecode", " ");
            press(d, "saveExit");
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), frames::cmd::edit);
        EXPECT_EQ(h.texts(), QStringList{"编号不能为空！"});
    }
}

// A change of a trouble's name and code is tested for both; a change of the code alone
// for the code; of neither, for nothing.
TEST_P(Editors, ATroublesChangeTestsWhatChanged)
{
    server->exec("insert into aa_trouble (tablecode, name, namecode) values ('GZ1', '漏水', 'LS')");
    auto list = open("TForm_AA_Trouble");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    struct Case {
        const char *code, *name, *set, *duplicate;
    };
    const QString code = GetNameCode(QStringLiteral("不制冷"));
    const Case cases[] = {
        {"GZ2", "不制冷", "tablecode='GZ2',name='不制冷',namecode='%1'", "name='不制冷' or tablecode='GZ2'"},
        {"GZ3", "不制冷", "tablecode='GZ3'", "tablecode='GZ3'"},
        {"GZ3", "不制冷", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        calls.clear();
        h.drivers.push_back([&](QDialog *d) {
            type(d, "tablecode", c.code);
            type(d, "name", c.name);
            type(d, "remark", "");
            press(d, "saveExit");
            return d->result();
        });
        trigger(list.get(), frames::cmd::edit);
        if (!c.set) {
            EXPECT_EQ(calls.count(AA_Update1), 0);
            continue;
        }
        EXPECT_EQ(lastUpdate(calls, 1), QString::fromUtf8(c.set).arg(code));
        EXPECT_EQ(lastUpdate(calls, 3), QString::fromUtf8(c.duplicate));
    }
    EXPECT_EQ(count("select count(*) from aa_trouble where tablecode = 'GZ3' and name = '不制冷'"), 1);
}

// 属性1 shows a saved store's kind and cannot be changed (Enter passes it); a
// successful 保存新增 unlocks it for the next new store.
TEST_P(Editors, AStoresFirstAttributeIsLockedOnceSaved)
{
    server->exec("insert into aa_store (name, namecode, typeflag) values ('废品库', 'FPK', 1)");
    auto list = open("TForm_AA_Store");
    ASSERT_TRUE(list);
    EXPECT_EQ(column(list.get(), "by_typeflag"), QStringList{"废品"});
    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        auto *kind = d->findChild<QComboBox *>("typeflag");
        EXPECT_EQ(kind->currentText(), "废品");
        EXPECT_FALSE(kind->isEnabled());
        auto *name = d->findChild<QLineEdit *>("name");
        name->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(name, &enter);
        EXPECT_EQ(d->focusWidget(), d->findChild<QLineEdit *>("remark"));
        choose(d, "companyflag", "员工库");
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(lastUpdate(calls, 1), "companyflag=1");
    EXPECT_EQ(lastUpdate(calls, 3), "storeid<0");
    EXPECT_EQ(column(list.get(), "by_companyflag"), QStringList{"员工库"});

    h.drivers.push_back([&](QDialog *d) {
        auto *kind = d->findChild<QComboBox *>("typeflag");
        type(d, "name", "废品二库");
        press(d, "saveNew"); // a copy that keeps the locked kind of the row shown
        EXPECT_TRUE(kind->isEnabled());
        EXPECT_EQ(kind->currentText(), "良品");
        press(d, "prior");
        EXPECT_FALSE(kind->isEnabled());
        d->close();
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(count("select count(*) from aa_store where name = '废品二库' and typeflag = 1 and companyflag = 1"), 1);
}

// After 保存新增 a machine type's brand and stop flag stay chosen, remembered as cleared:
// closing at once asks whether to save. The new row's flag travels quoted.
TEST_P(Editors, AMachineTypesBrandAndFlagStayAfterSaveNew)
{
    const qint64 brandId = brand(QStringLiteral("格力"));
    auto list = open("TForm_AA_RepairGoodsType");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "空调");
        choose(d, "brandid", "格力");
        tick(d, "useflag", true);
        press(d, "saveNew");
        EXPECT_EQ(text(d, "name"), "");
        EXPECT_EQ(text(d, "performancepoint"), "0");
        EXPECT_EQ(text(d, "brandid"), "格力");
        EXPECT_TRUE(d->findChild<QCheckBox *>("useflag")->isChecked());
        h.answers = {QMessageBox::No};
        d->close();
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(h.texts(), QStringList{"当前数据已更改，是否保存？"});
    EXPECT_EQ(calls.lastRequest(AA_Insert1).mid(1, 2),
              (QStringList{"name,performancepoint,namecode,brandid,useflag",
                           "'空调',0,'" + GetNameCode("空调") + "'," + QString::number(brandId) + ",'-1'"}));
    EXPECT_EQ(column(list.get(), "by_brand"), QStringList{"格力"});
    EXPECT_EQ(count("select useflag from aa_repairtype where name = '空调'"), 1);
}

// The commission must be a number, an empty one included; it leaves the client as
// the number typed, in the C locale.
TEST_P(Editors, TheCommissionIsANumberSentAsParsed)
{
    auto list = open("TForm_AA_Worktype");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "上门");
        for (const char *amount : {"abc", "", " 12.50 "}) {
            type(d, "dispatchamount", amount);
            press(d, "saveNew");
        }
        d->findChild<QPushButton *>("cancelExit")->click();
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    EXPECT_EQ(h.texts(), QStringList(2, "提成金额应为数字，请重新输入！"));
    EXPECT_EQ(calls.lastRequest(AA_Insert1).value(2), "'上门','" + GetNameCode("上门") + "',0,12.5");
}

// After a successful 保存新增 the dialog enters new records, even when opened for 修改: a
// following 保存退出 adds another row instead of overwriting the one just added.
TEST_P(Editors, SaveNewTurnsTheDialogToNewRecords)
{
    server->exec("insert into aa_repairmode (name, namecode) values ('上门', 'SM')");
    auto list = open("TForm_AA_Repairmode");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "送修");
        press(d, "saveNew");
        type(d, "name", "寄修");
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(calls.count(AA_Insert1), 2);
    EXPECT_EQ(calls.count(AA_Update1), 0);
    EXPECT_EQ(column(list.get(), "name"), (QStringList{"上门", "送修", "寄修"}));
}

// The attribute dialog per kind: its entries, prompt and count line; confirming the
// empty entry of a brand or machine type asks first.
TEST_P(Editors, TheAttributeDialogOffersItsKindsEntries)
{
    const qint64 brandId = brand(QStringLiteral("格力"));
    machineType(QStringLiteral("空调"), 1); // stopped types are offered too
    struct Case {
        int kind;
        const char *caption, *prompt;
        QStringList entries;
        bool asks;
    };
    const Case cases[] = {{0, "更新产品属性", "更新产品属性为：", {"配件", "整机", "材料", "工具"}, false},
                          {1, "更新品牌", "更新品牌为：", {"", "格力"}, true},
                          {2, "更新类别", "更新类别为：", {"", "空调"}, true},
                          {3, "更新产品品牌", "更新产品品牌为：", {"", "格力"}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        auto d = open("TForm_AA_UpdateFlag2", {{"UpdateKind", c.kind}, {"SelectedCount", 7}});
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), c.caption);
        EXPECT_EQ(d->findChild<QLabel *>("Label4")->text(), c.prompt);
        EXPECT_EQ(d->findChild<QLabel *>("Label2")->text(), "您选择了7条记录进行更新。");
        auto *box = d->findChild<QComboBox *>("BoxGoodsFlag");
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        EXPECT_EQ(entries, c.entries);
        h.clear();
        h.answers = {QMessageBox::No};
        press(d.get(), "BitBtn2");
        EXPECT_EQ(h.shown.size(), c.asks ? 1 : 0);
        EXPECT_EQ(d->property("Confirmed").toBool(), !c.asks);
        if (c.asks) {
            EXPECT_TRUE(d->isVisible()) << "No keeps the dialog open";
            press(d.get(), "BitBtn2"); // Yes
            EXPECT_TRUE(d->property("Confirmed").toBool());
        }
        EXPECT_EQ(d->property("ChosenId").toLongLong(), 0);
    }
    auto d = open("TForm_AA_UpdateFlag2", {{"UpdateKind", 1}, {"SelectedCount", 1}});
    choose(d.get(), "BoxGoodsFlag", "格力");
    h.clear();
    press(d.get(), "BitBtn2");
    EXPECT_TRUE(h.shown.isEmpty());
    EXPECT_EQ(d->property("ChosenId").toLongLong(), brandId);
}

// The editors other forms open by class work on the caller's rows: a change edits its
// current row, a new record is appended with its new key; a proposed machine type is
// the new model's.
TEST_P(Editors, EditorsOpenedByClassWriteIntoTheCallersRows)
{
    server->exec("insert into aa_store (name, namecode) values ('总仓', 'ZC')");
    RowSet rows;
    ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 24, 1, QString())));
    for (int mode : {1, 0}) {
        auto d = open("TForm_AA_Store_Edit", {{"EditMode", mode}, {"listRows", QVariant::fromValue<QObject *>(&rows)}});
        ASSERT_TRUE(d);
        type(d.get(), "name", mode == 1 ? "主仓" : "二仓");
        press(d.get(), mode == 1 ? "saveExit" : "saveNew");
    }
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, u"name").toString(), "主仓");
    EXPECT_EQ(rows.value(1, u"name").toString(), "二仓");
    EXPECT_EQ(rows.value(1, u"storeid").toLongLong(), count("select storeid from aa_store where name = '二仓'"));

    const qint64 typeId = machineType(QStringLiteral("洗衣机"));
    auto d = open("TForm_AA_RepairGoodsModal_Edit", {{"DefaultRepairTypeId", typeId}});
    ASSERT_TRUE(d);
    EXPECT_EQ(text(d.get(), "repairtypeid"), "洗衣机");
}

// A service item's class comes from the tree form ("..."), is written with its name into
// the row, and a cleared class is sent as NULL.
TEST_P(Editors, AServiceItemsClassIsPickedFromTheTree)
{
    const qint64 cleaning = serviceClass(QStringLiteral("清洗"), QStringLiteral("001"));
    const qint64 deep = serviceClass(QStringLiteral("深度清洗"), QStringLiteral("001001"), cleaning);
    server->exec("insert into aa_service (tablecode, name, servicetypeid) values ('FW1', '清洗', ?)", {cleaning});
    auto list = open("TForm_AA_Serviceitem");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(text(d, "servicetypeid"), "清洗");
        h.drivers.push_back([](QDialog *tree) {
            clickNode(tree, "深度清洗");
            qobject_cast<frames::CategoryTreeForm *>(tree)->pick();
            return tree->result();
        });
        d->findChild<QToolButton *>("servicetypeidButton")->click();
        EXPECT_EQ(text(d, "servicetypeid"), "深度清洗");
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(lastUpdate(calls, 1), "servicetypeid=" + QString::number(deep));
    EXPECT_EQ(rowsOf(list.get()).fieldValue(u"by_servicetype").toString(), "深度清洗");

    h.drivers.push_back([&](QDialog *d) {
        qobject_cast<frames::PickerCombo *>(d->findChild<QComboBox *>("servicetypeid"))->setChosen(0, QString());
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(lastUpdate(calls, 1), "servicetypeid=NULL");
    EXPECT_EQ(count("select count(*) from aa_service where servicetypeid is null"), 1);
}

VENDREL_LIVE_BACKENDS(Editors);
