// SPDX-License-Identifier: GPL-3.0-or-later
// The goods editor against a real server on both backends: new records with a drawn
// code and their store rows, copies, changes that send only what changed, the
// server's refusals, the picture, the question before a change is lost, and names
// added to a lookup's table on the fly.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/frames/categorytree.h"
#include "client/frames/chooser.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/pictureslot.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/goods/goodseditor.h"
#include "goodstest.h"
#include "server/core/clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace goodstest;
using vendrel::client::frames::PagedList;
using vendrel::client::frames::PickerCombo;
using vendrel::client::goods::GoodsEditor;

namespace {

class GoodsEditorTest : public GoodsFormTest {
protected:
    std::unique_ptr<PagedList> catalogue()
    {
        auto list = make<PagedList>("TForm_AA_GoodsItem");
        if (list)
            list->show();
        return list;
    }
    // The editor on the list: mode 0 new, 1 its current row; shown.
    static std::unique_ptr<GoodsEditor> editor(PagedList &list, int mode)
    {
        auto e = make<GoodsEditor>("TForm_AA_GoodsItem_Edit",
                                   {{"editMode", mode}, {"listRows", QVariant::fromValue<QObject *>(&list.rows())}});
        if (e)
            e->show();
        return e;
    }
    static PickerCombo *box(QWidget *w, const QString &name) { return w->findChild<PickerCombo *>(name); }
    static bool locate(RowSet &rows, const QString &code) { return rows.locate(u"tablecode", code); }
};

// A new record: every store in use gets a row; the code is drawn and shown; the limits
// typed go with the record; with "复制基本信息" the next record starts as a copy but
// the code, and a new copy is a second record; without it the dialog is blank again.
TEST_P(GoodsEditorTest, NewRecordsTakeADrawnCodeTheirStoreRowsAndCopies)
{
    const qint64 main = store("主仓"), waste = store("废品仓", 1);
    store("停用仓", 0, 1);
    auto list = catalogue();
    ASSERT_TRUE(list);
    auto e = editor(*list, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(column(e->stores(), "by_store"), (QStringList{"主仓", "废品仓"}));
    EXPECT_EQ(column(e->stores(), "by_storetype"), (QStringList{"良品", "废品"}));
    EXPECT_FALSE(e->isChanged()) << "store rows of a new record are no change";
    EXPECT_TRUE(frametest::text(e.get(), "Edit10") == "0");

    type(e.get(), "Edit1", "双门冰箱");
    type(e.get(), "Edit10", "0.00");
    box(e.get(), "BoxStock1")->setChosen(main, "主仓");
    e->stores().setValue(1, u"maxstock", 5);
    frametest::tick(e.get(), "CheckBox8", true);
    frametest::tick(e.get(), "CheckBox7", true);
    press(e.get(), "BitBtn1");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    const qint64 first = count("select goodsid from aa_goods where tablecode='CP0001'");
    ASSERT_GT(first, 0);
    EXPECT_EQ(server->scalar("select fullname from aa_goods where goodsid=?", {first}).toString(), "双门冰箱");
    EXPECT_EQ(count("select install from aa_goods where goodsid=?", {first}), 1) << "ticked flags are stored as 1";
    EXPECT_EQ(count("select storeid from aa_goods where goodsid=?", {first}), main);
    EXPECT_EQ(count("select count(*) from aa_partstore where goodsid=?", {first}), 2);
    EXPECT_EQ(count("select maxstock from aa_partstore where goodsid=? and storeid=?", {first, waste}), 5);
    ASSERT_TRUE(locate(list->rows(), "CP0001"));
    EXPECT_EQ(list->rows().fieldValue(u"by_goodsstore").toString(), "主仓");

    // The copy: all but the code on screen, nothing changed yet, the store rows anew.
    EXPECT_EQ(e->editMode(), 0);
    EXPECT_EQ(frametest::text(e.get(), "Edit1"), "双门冰箱");
    EXPECT_EQ(frametest::text(e.get(), "Edit2"), "");
    EXPECT_FALSE(e->isChanged());
    EXPECT_EQ(column(e->stores(), "maxstock"), (QStringList{"0", "0"}));
    press(e.get(), "BitBtn1");
    const qint64 second = count("select goodsid from aa_goods where tablecode='CP0002'");
    ASSERT_GT(second, 0);
    EXPECT_EQ(server->scalar("select fullname from aa_goods where goodsid=?", {second}).toString(), "双门冰箱");

    frametest::tick(e.get(), "CheckBox8", false);
    press(e.get(), "BitBtn1");
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode='CP0003'"), 1);
    EXPECT_EQ(frametest::text(e.get(), "Edit1"), "") << "blank again";
    EXPECT_EQ(box(e.get(), "BoxStock1")->chosenId(), 0);
}

// The drawn code passes over one typed before (the series never jams on it); a typed
// code that exists gets the server's duplicate message, nothing stored, the dialog
// keeps what was typed; a change to another record's code is refused the same way.
TEST_P(GoodsEditorTest, DuplicateCodesAreRefusedAndNothingIsStored)
{
    const qint64 main = store("主仓");
    goods("CP0001", "旧冰箱", {{"storeid", main}});
    goods("G2", "洗衣机", {{"storeid", main}});
    auto list = catalogue();
    auto e = editor(*list, 0);
    ASSERT_TRUE(e);
    type(e.get(), "Edit1", "新冰箱");
    box(e.get(), "BoxStock1")->setChosen(main, "主仓");
    ASSERT_TRUE(e->saveRecord(0)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode='CP0002'"), 1);
    h.clear();
    type(e.get(), "Edit1", "又一个冰箱");
    type(e.get(), "Edit2", "CP0001");
    box(e.get(), "BoxStock1")->setChosen(main, "主仓");
    EXPECT_FALSE(e->saveRecord(0));
    ASSERT_FALSE(h.shown.isEmpty());
    EXPECT_TRUE(h.last().contains("编号")) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_goods"), 3);
    EXPECT_EQ(frametest::text(e.get(), "Edit1"), "又一个冰箱");

    ASSERT_TRUE(locate(list->rows(), "G2"));
    auto change = editor(*list, 1);
    type(change.get(), "Edit2", "CP0001");
    h.clear();
    EXPECT_FALSE(change->saveRecord(1));
    EXPECT_EQ(h.last(), "记录重复，请重新输入！");
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode='G2'"), 1);
}

// A change sends only what changed: 10.00 over 10 is nothing and no call; a store limit
// alone goes without the goods row; a lookup cleared becomes NULL; the list row takes
// the saved values and the operator who saved them.
TEST_P(GoodsEditorTest, AChangeSendsOnlyWhatChanged)
{
    const qint64 main = store("主仓");
    const qint64 brand = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    const qint64 g = goods("G1", "冰箱", {{"storeid", main}, {"sprice", 10}, {"brandid", brand}});
    server->exec("insert into aa_partstore (goodsid, storeid, maxstock, minstock) values (?, ?, 0, 0)", {g, main});
    auto list = catalogue();
    ASSERT_TRUE(locate(list->rows(), "G1"));
    ScriptedCalls calls(*clientContext().server);
    auto e = editor(*list, 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(box(e.get(), "BoxBand")->currentText(), "海尔");
    EXPECT_EQ(column(e->stores(), "by_store"), QStringList{"主仓"});
    type(e.get(), "Edit10", "10.00");
    EXPECT_FALSE(e->isChanged());
    EXPECT_TRUE(e->saveRecord(1));
    EXPECT_EQ(calls.count(AA_MutliTB), 0);

    e->stores().setValue(0, u"minstock", 2);
    EXPECT_TRUE(e->isChanged());
    ASSERT_TRUE(e->saveRecord(1)) << h.texts().join('|').toStdString();
    ASSERT_EQ(calls.count(AA_MutliTB), 1);
    EXPECT_EQ(calls.callsOf(AA_MutliTB).last().args.value(1).toInt(), 0) << "no goods row";
    EXPECT_EQ(count("select minstock from aa_partstore where goodsid=?", {g}), 2);

    box(e.get(), "BoxBand")->setChosen(0, QString());
    type(e.get(), "Edit10", "12.5");
    ASSERT_TRUE(e->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(calls.callsOf(AA_MutliTB).last().args.value(1).toInt(), 1);
    EXPECT_TRUE(server->scalar("select brandid from aa_goods where goodsid=?", {g}).isNull());
    EXPECT_DOUBLE_EQ(server->scalar("select sprice from aa_goods where goodsid=?", {g}).toDouble(), 12.5);
    EXPECT_EQ(calls.lastRequest(AA_MutliTB, 6).value(3), "goodsid<0");
    EXPECT_DOUBLE_EQ(list->rows().fieldValue(u"sprice").toDouble(), 12.5);
    EXPECT_TRUE(list->rows().fieldValue(u"brandid").isNull());
    EXPECT_FALSE(e->isChanged());
    // The list row and the change log name the operator who saved last.
    const QString op = clientContext().op().name;
    ASSERT_FALSE(op.isEmpty());
    EXPECT_EQ(list->rows().fieldValue(u"by_updateop").toString(), op);
    EXPECT_TRUE(e->findChild<QLabel *>("LB_UpdateLog")->text().startsWith(op + "最后更新于"))
        << e->findChild<QLabel *>("LB_UpdateLog")->text().toStdString();
}

// A saved goods' list row and change log show the time of the change the server
// stamped, when the workstation's clock is a day behind or ahead of the server's.
TEST_P(GoodsEditorTest, ASavedGoodsShowsTheChangeTimeTheServerStamped)
{
    const qint64 main = store("主仓");
    const qint64 g = goods("G1", "冰箱", {{"storeid", main}, {"sprice", 10}});
    const QDateTime serverTime(QDate(2026, 7, 1), QTime(16, 20, 5));
    server->clock().set(serverTime);
    auto list = catalogue();
    ASSERT_TRUE(locate(list->rows(), "G1"));
    for (const int off : {-1, 1}) {
        const ClockStandsStill clock(serverTime.addDays(off));
        auto e = editor(*list, 1);
        ASSERT_TRUE(e);
        type(e.get(), "Edit10", off < 0 ? "11" : "12");
        ASSERT_TRUE(e->saveRecord(1)) << h.texts().join('|').toStdString();
        EXPECT_EQ(server->scalar("select updatetime from aa_goods where goodsid=?", {g})
                      .toDateTime()
                      .toString(Qt::ISODate)
                      .toStdString(),
                  serverTime.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(list->rows().fieldValue(u"updatetime").toDateTime().toString(Qt::ISODate).toStdString(),
                  serverTime.toString(Qt::ISODate).toStdString())
            << off;
        EXPECT_TRUE(e->findChild<QLabel *>("LB_UpdateLog")->text().endsWith("最后更新于2026-07-01 16:20:05"))
            << e->findChild<QLabel *>("LB_UpdateLog")->text().toStdString();
    }
}

// 选择仓位 of the store grid through the real storage-place chooser: it offers the row's
// store's places and those of no store, never another store's (which the save refuses),
// and the chosen place's own key (not its store's, not the stock row's) is saved on the
// stock row of that store.
TEST_P(GoodsEditorTest, TheStoragePlaceChooserSetsThePlaceOfTheCurrentStoreRow)
{
    const qint64 main = store("主仓"), other = store("二仓");
    for (const char *name : {"甲1", "甲2", "甲3", "甲4"})
        add("insert into aa_storearea (storeid, name) values (?, ?)", {main, QString::fromUtf8(name)}, "storeareaid");
    const qint64 area = add("insert into aa_storearea (storeid, name) values (?, 'B区')", {other}, "storeareaid");
    add("insert into aa_storearea (name) values ('公共区')", {}, "storeareaid");
    const qint64 before = goods("G0", "旧机");
    const qint64 g = goods("G1", "冰箱", {{"storeid", main}});
    for (const qint64 s : {main, other})
        server->exec("insert into aa_partstore (goodsid, storeid, maxstock, minstock) values (?, ?, 0, 0)",
                     {before, s});
    for (const qint64 s : {main, other})
        server->exec("insert into aa_partstore (goodsid, storeid, maxstock, minstock) values (?, ?, 0, 0)", {g, s});
    auto list = catalogue();
    ASSERT_TRUE(locate(list->rows(), "G1"));
    auto e = editor(*list, 1);
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->stores().locate(u"storeid", other));
    const int row = e->stores().currentRow();
    h.drivers.push_back([](QDialog *d) {
        d->show();
        auto *chooser = qobject_cast<vendrel::client::frames::ChooserDialog *>(d);
        EXPECT_TRUE(chooser && column(chooser->rows(), "name") == (QStringList{"B区", "公共区"}));
        EXPECT_TRUE(chooser && chooser->rows().locate(u"name", QStringLiteral("B区")));
        trigger(d, "confirm");
        return d->result();
    });
    press(e.get(), "SpeedButtonArea");
    EXPECT_TRUE(h.drivers.empty()) << "the real chooser was opened";
    EXPECT_EQ(e->stores().value(row, u"storeareaid").toLongLong(), area);
    EXPECT_EQ(e->stores().value(row, u"by_storearea").toString(), "B区");
    ASSERT_TRUE(e->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select storeareaid from aa_partstore where goodsid = ? and storeid = ?", {g, other}), area);
    EXPECT_TRUE(
        server->scalar("select storeareaid from aa_partstore where goodsid = ? and storeid = ?", {g, main}).isNull());
}

// The picture: stored with a new record, the same bytes again are no change, a
// picture that shares the stored one's first bytes is, removing it removes the
// stored one; a save the server refuses stores no picture.
TEST_P(GoodsEditorTest, APictureIsStoredReplacedAndRemovedWithTheRecord)
{
    const qint64 main = store("主仓");
    goods("CP0001", "旧冰箱", {{"storeid", main}});
    QTemporaryDir dir;
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString red = dir.filePath("red.jpg");
    ASSERT_TRUE(img.save(red, "JPG"));
    QFile f(red);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The same picture with bytes after its end: it decodes, and shares the prefix.
    const QString longer = dir.filePath("longer.jpg");
    QFile l(longer);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.write(bytes + QByteArray(16, '\0'));
    l.close();
    auto pictures = [&] { return count("select count(*) from aa_pic where goodsid is not null"); };

    auto list = catalogue();
    auto e = editor(*list, 0);
    type(e.get(), "Edit1", "冰箱");
    box(e.get(), "BoxStock1")->setChosen(main, "主仓");
    h.files.push_back(red);
    e->picture().importFile();
    type(e.get(), "Edit2", "CP0001");
    EXPECT_FALSE(e->saveRecord(0)) << "the typed code exists";
    EXPECT_EQ(pictures(), 0);
    type(e.get(), "Edit2", "P1");
    ASSERT_TRUE(e->saveRecord(0)) << h.texts().join('|').toStdString();
    const qint64 g = count("select goodsid from aa_goods where tablecode='P1'");
    EXPECT_EQ(count("select count(*) from aa_pic where goodsid=?", {g}), 1);
    e.reset();

    ASSERT_TRUE(locate(list->rows(), "P1"));
    e = editor(*list, 1);
    EXPECT_FALSE(e->findChild<QLabel *>("Image1")->pixmap().isNull());
    h.files.push_back(red);
    e->picture().importFile();
    EXPECT_FALSE(e->picture().changed()) << "the stored picture again";
    h.files.push_back(longer);
    e->picture().importFile();
    EXPECT_TRUE(e->picture().changed()) << "same first bytes, another size";
    ASSERT_TRUE(e->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_pic where goodsid=?", {g}), 1);

    e->picture().remove();
    EXPECT_TRUE(e->picture().changed());
    ASSERT_TRUE(e->saveRecord(1));
    EXPECT_EQ(count("select count(*) from aa_pic where goodsid=?", {g}), 0);
}

// 浏览图片: the stored picture under its name, scaled to the window as it is resized;
// a goods without one shows the bare label.
TEST_P(GoodsEditorTest, ThePictureViewerShowsTheStoredPictureScaledToItsWindow)
{
    const qint64 main = store("主仓");
    QTemporaryDir dir;
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString red = dir.filePath("red.jpg");
    ASSERT_TRUE(img.save(red, "JPG"));
    auto list = catalogue();
    auto e = editor(*list, 0);
    type(e.get(), "Edit1", "冰箱");
    type(e.get(), "Edit2", "P1");
    box(e.get(), "BoxStock1")->setChosen(main, "主仓");
    h.files.push_back(red);
    e->picture().importFile();
    ASSERT_TRUE(e->saveRecord(0)) << h.texts().join('|').toStdString();
    e.reset();
    const qint64 bare = goods("P2", "洗衣机");

    auto viewer = make<QDialog>("TForm_AA_GoodsItem_Pic1",
                                {{"goodsId", count("select goodsid from aa_goods where tablecode='P1'")}});
    ASSERT_TRUE(viewer);
    viewer->show();
    QCoreApplication::processEvents();
    auto *image = viewer->findChild<QLabel *>("Image1");
    EXPECT_TRUE(viewer->findChild<QLabel *>("Label1")->text().startsWith("图片名称："));
    ASSERT_FALSE(image->pixmap().isNull());
    const int before = image->pixmap().width();
    EXPECT_LE(before, image->width());
    viewer->resize(1200, 800);
    QCoreApplication::processEvents();
    EXPECT_GT(image->pixmap().width(), before) << "the picture follows the window";
    EXPECT_LE(image->pixmap().width(), image->width());
    EXPECT_LE(image->pixmap().height(), image->height());
    viewer->resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->width(), 600) << "and the window shrinks back";
    EXPECT_EQ(image->pixmap().width(), before);
    EXPECT_TRUE(h.shown.isEmpty());

    viewer = make<QDialog>("TForm_AA_GoodsItem_Pic1", {{"goodsId", bare}});
    ASSERT_TRUE(viewer);
    viewer->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewer->findChild<QLabel *>("Image1")->pixmap().isNull());
    EXPECT_EQ(viewer->findChild<QLabel *>("Label1")->text(), "图片名称：");
}

// A new record by the keyboard: Enter runs the fields of the basic page in their order
// to 保存新增, and Enter there saves the record.
TEST_P(GoodsEditorTest, EnterRunsTheBasicFieldsToSaveAndSaves)
{
    const qint64 main = store("主仓");
    auto list = catalogue();
    auto e = editor(*list, 0);
    QApplication::setActiveWindow(e.get());
    type(e.get(), "Edit1", "冰箱");
    type(e.get(), "Edit2", "P9");
    box(e.get(), "BoxStock1")->setChosen(main, "主仓");
    e->findChild<QWidget *>("Edit1")->setFocus();
    QCoreApplication::processEvents();
    QStringList path;
    for (int i = 0; i < 40 && QApplication::focusWidget(); ++i) {
        QWidget *f = QApplication::focusWidget();
        path << f->objectName();
        if (qobject_cast<QAbstractButton *>(f))
            break;
        QTest::keyClick(f, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(path.join(' '),
              "Edit1 Edit2 Edit3 Edit19 BoxGoodsFlag BoxType BoxProducingarea Edit4 BoxUnit BoxBand "
              "BoxGrade BoxColor ComboBox2 BoxStock1 BoxDispatchFlag Edit5 Edit6 BoxPRebatesFlag Edit24 "
              "Edit25 BoxSRebatesFlag Edit26 Edit27 Edit28 Edit23 Edit7 Edit8 BitBtn1");
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode='P9'"), 1) << h.texts().join('|').toStdString();
    EXPECT_TRUE(e->isVisible()) << "保存新增 stays open for the next record";
}

// Closing asks only when something changed; Cancel keeps the dialog, No drops the
// change; 取消退出 never asks.
TEST_P(GoodsEditorTest, CloseAsksBeforeAChangeIsLost)
{
    const qint64 main = store("主仓");
    goods("G1", "冰箱", {{"storeid", main}, {"sprice", 10}});
    auto list = catalogue();
    ASSERT_TRUE(locate(list->rows(), "G1"));
    auto e = editor(*list, 1);
    e->close();
    EXPECT_TRUE(h.shown.isEmpty());

    e = editor(*list, 1);
    type(e.get(), "Edit8", "样机");
    h.answers.push_back(QMessageBox::Cancel);
    e->close();
    EXPECT_EQ(h.last(), "当前数据已更改，是否保存？");
    EXPECT_TRUE(e->isVisible());
    h.answers.push_back(QMessageBox::No);
    e->close();
    EXPECT_FALSE(e->isVisible());
    EXPECT_TRUE(server->scalar("select remark from aa_goods where tablecode='G1'").isNull());

    e = editor(*list, 1);
    type(e.get(), "Edit8", "样机");
    h.clear();
    press(e.get(), "BitBtn3");
    EXPECT_TRUE(h.shown.isEmpty());
}

// A stored row may hold an amount or a rate its mode closes (another writer's): the
// editor shows it as 0, and closing the row untouched asks nothing; a save of a change
// writes the values as shown.
TEST_P(GoodsEditorTest, ValuesAModeClosesAreNoChangeOfTheUsers)
{
    goods("G1", "冰箱",
          {{"storeid", store("主仓")},
           {"dispatchflag", 2},
           {"dispatchamount", 5},
           {"dispatchrate", 3},
           {"prebatesflag", 1},
           {"prebatesamount", 4},
           {"prebatesrate", 6},
           {"srebatesflag", 0},
           {"srebatesamount", 2},
           {"srebatesrate", 7}});
    auto list = catalogue();
    ASSERT_TRUE(locate(list->rows(), "G1"));
    auto e = editor(*list, 1);
    EXPECT_EQ(text(e.get(), "Edit5"), "0");
    EXPECT_EQ(text(e.get(), "Edit6"), "3");
    EXPECT_EQ(text(e.get(), "Edit24"), "4");
    EXPECT_EQ(text(e.get(), "Edit25"), "0");
    e->close();
    EXPECT_FALSE(e->isVisible());
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();

    e = editor(*list, 1);
    type(e.get(), "Edit8", "样机");
    ASSERT_TRUE(e->saveRecord(1)) << h.texts().join('|').toStdString();
    const auto stored = [&](const char *column) {
        return server->scalar(QStringLiteral("select %1 from aa_goods where tablecode='G1'").arg(column)).toDouble();
    };
    EXPECT_EQ(stored("dispatchamount"), 0);
    EXPECT_EQ(stored("dispatchrate"), 3);
    EXPECT_EQ(stored("prebatesamount"), 4);
    EXPECT_EQ(stored("prebatesrate"), 0);
    EXPECT_EQ(stored("srebatesamount"), 0);
    EXPECT_EQ(stored("srebatesrate"), 0);
}

// The kind and the rebate modes are lists of fixed items: a change of one is stored as
// its number, the mode's other value cleared with it.
TEST_P(GoodsEditorTest, AChangedKindOrModeIsStoredAsItsNumber)
{
    goods("G1", "冰箱", {{"storeid", store("主仓")}, {"goodsflag", 0}, {"dispatchflag", 1}, {"dispatchamount", 5}});
    auto list = catalogue();
    ASSERT_TRUE(locate(list->rows(), "G1"));
    auto e = editor(*list, 1);
    ASSERT_TRUE(e);
    auto choose = [&](const char *name, int item) {
        auto *c = e->findChild<QComboBox *>(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        c->setCurrentIndex(c->findData(item));
        ASSERT_EQ(c->currentData().toInt(), item) << name;
    };
    choose("BoxGoodsFlag", 3);
    choose("BoxDispatchFlag", 2);
    type(e.get(), "Edit6", "4");
    ASSERT_TRUE(e->saveRecord(1)) << h.texts().join('|').toStdString();
    const auto stored = [&](const char *column) {
        return server->scalar(QStringLiteral("select %1 from aa_goods where tablecode='G1'").arg(column)).toDouble();
    };
    EXPECT_EQ(stored("goodsflag"), 3);
    EXPECT_EQ(stored("dispatchflag"), 2);
    EXPECT_EQ(stored("dispatchamount"), 0);
    EXPECT_EQ(stored("dispatchrate"), 4);
    EXPECT_EQ(list->rows().fieldValue(u"goodsflag").toInt(), 3);
}

// A colour typed that is in no list: added with its name code when the operator
// agrees and holds the basic-data add right; refused without the right (the text
// stays, no id); a name of the list typed but not picked is cleared.
TEST_P(GoodsEditorTest, NamesTypedIntoALookupAreAddedOnTheFly)
{
    store("主仓");
    server->exec("insert into aa_color (name, namecode) values ('白', 'B')");
    struct Case {
        QStringList codes;
        QString typed;
        bool added;
        QString kept, message;
    };
    const QVector<Case> cases = {
        {{"2200202", "2200203", "2200204", "0100103"}, "象牙白", true, "象牙白", "该颜色不存在，是否新增？"},
        {{"2200202", "2200203", "2200204"}, "珍珠白", false, "珍珠白", "您没有此项权限，请联系管理员！"},
        {{"2200202", "2200203", "2200204", "0100103"}, "白", false, "", ""},
    };
    for (const Case &c : cases) {
        loginOperator(c.codes);
        auto list = catalogue();
        auto e = editor(*list, 0);
        ASSERT_TRUE(e);
        PickerCombo *colour = box(e.get(), "BoxColor");
        colour->setEditText(c.typed);
        h.clear();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(colour, &out);
        const QString who = c.codes.join(',') + " " + c.typed;
        EXPECT_EQ(colour->currentText(), c.kept) << who.toStdString();
        EXPECT_EQ(colour->chosenId() != 0, c.added) << who.toStdString();
        EXPECT_EQ(count("select count(*) from aa_color where name=?", {c.typed}), c.typed == "白" || c.added ? 1 : 0)
            << who.toStdString();
        EXPECT_EQ(h.last(), c.message) << who.toStdString();
        if (c.added)
            EXPECT_EQ(server->scalar("select namecode from aa_color where name=?", {c.typed}).toString(), "XYB");
    }
}

// A name added on the fly whose answer is lost after the server wrote it, typed again
// otherwise (a slip mended) and added again: the same add, refused, and one name stands.
TEST_P(GoodsEditorTest, ANameAddedOnTheFlyIsNotAddedTwiceAfterItsAnswerWasLost)
{
    store("主仓");
    frametest::LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto list = catalogue();
    auto e = editor(*list, 0);
    ASSERT_TRUE(e);
    PickerCombo *colour = box(e.get(), "BoxColor");
    const auto add = [&](const QString &typed) {
        colour->setEditText(typed);
        h.clear();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(colour, &out);
    };
    ASSERT_TRUE(scene.lose(AA_Insert1, [&] { add("象牙白"); }));
    EXPECT_EQ(h.last(), lostAnswerText());
    add("象牙白色");
    EXPECT_EQ(h.last(), "该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(colour->chosenId(), 0);
    EXPECT_EQ(count("select count(*) from aa_color where name in ('象牙白', '象牙白色')"), 1);
    EXPECT_EQ(count("select count(*) from aa_color where name = '象牙白'"), 1);

    // The refusal spends the key: a name added next is added.
    add("珍珠白");
    EXPECT_NE(colour->chosenId(), 0);
    EXPECT_EQ(count("select count(*) from aa_color where name = '珍珠白'"), 1);
}

// A new goods whose save is written but whose answer is lost, saved again: the same
// save, answered as it was the first time; one goods with one drawn code and its store
// row, and the list shows it once.
TEST_P(GoodsEditorTest, ANewGoodsIsNotSavedTwiceAfterItsAnswerWasLost)
{
    const qint64 main = store("主仓");
    frametest::LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto list = catalogue();
    auto e = editor(*list, 0);
    ASSERT_TRUE(e);
    type(e.get(), "Edit1", "双门冰箱");
    box(e.get(), "BoxStock1")->setChosen(main, "主仓");
    h.clear();
    ASSERT_TRUE(scene.lose(AA_MutliTB, [&] { press(e.get(), "BitBtn1"); }));
    EXPECT_EQ(h.last(), lostAnswerText());
    h.clear();
    press(e.get(), "BitBtn1");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_goods where fullname = '双门冰箱'"), 1);
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode = 'CP0001'"), 1);
    EXPECT_EQ(count("select count(*) from aa_partstore"), 1);
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{"CP0001"});
    EXPECT_EQ(frametest::text(e.get(), "Edit1"), "") << "blank for the next record";
}

// The "..." beside the class picks a class in the class tree; the model's label opens
// the machine models filtered by the brand shown (a brand typed and not picked settled
// first), and their pick brings the model and its brand.
TEST_P(GoodsEditorTest, ClassTreeAndMachineModelsFillTheirBoxes)
{
    server->exec("insert into aa_goodstype (name, namecode, tablecode, levelcode, parentid) values ('冰箱', 'BX', 'L1', '001', -1)");
    const qint64 fridges = count("select goodstypeid from aa_goodstype where name='冰箱'");
    const qint64 haier = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    const qint64 gree = server->insert("insert into aa_brand (name, namecode) values ('格力', 'GL')", {}, "brandid");
    auto list = catalogue();
    ASSERT_TRUE(list);
    auto e = editor(*list, 0);
    ASSERT_TRUE(e);

    h.drivers.push_back([](QDialog *d) {
        auto *tree = qobject_cast<frames::CategoryTreeForm *>(d);
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return int(QDialog::Rejected);
        const auto items = tree->tree()->findItems("冰箱", Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(items.size(), 1);
        if (!items.isEmpty())
            tree->tree()->setCurrentItem(items.first());
        trigger(d, "startUpdate");
        return int(QDialog::Accepted);
    });
    e->findChild<QToolButton *>("SpeedButton3")->click();
    EXPECT_EQ(box(e.get(), "BoxType")->chosenId(), fridges);
    EXPECT_EQ(box(e.get(), "BoxType")->currentText(), "冰箱");

    // The machine models are another screen's: a stand-in records its filters and
    // answers one picked row.
    QVariantMap filters;
    const FormFactory previous = FormRegistry::find(QString(), "TForm_AA_RepairGoodsModal_Select1");
    if (previous)
        FormRegistry::unregisterForm("TForm_AA_RepairGoodsModal_Select1");
    FormRegistry::registerForm("TForm_AA_RepairGoodsModal_Select1", [&](const FormRequest &r, QWidget *owner) -> QWidget * {
        filters = r.args;
        auto *d = new QDialog(owner);
        auto *rows = new RowSet(d);
        rows->setObjectName("ClientDataSet1");
        RowPacket p;
        p.fields = {{"name", FieldType::String, 50}, {"brandid", FieldType::Integer}, {"by_brand", FieldType::String, 50}};
        p.rows = {{QVariant("KFR-35GW"), QVariant(gree), QVariant("格力")}};
        rows->load(p);
        d->setProperty("Confirmed", true);
        return d;
    });
    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    box(e.get(), "BoxBand")->setChosen(haier, "海尔");
    press(e.get(), "Panel_HintRepairmodal");
    EXPECT_EQ(filters.value("FilterRepairTypeId").toLongLong(), 0);
    EXPECT_EQ(filters.value("FilterBrandId").toLongLong(), haier);
    EXPECT_EQ(frametest::text(e.get(), "Edit4"), "KFR-35GW");
    EXPECT_EQ(box(e.get(), "BoxBand")->chosenId(), gree);
    EXPECT_EQ(box(e.get(), "BoxBand")->currentText(), "格力");

    // The label takes no focus, which stays in the brand box: a brand typed there and not
    // picked is offered as a new one first, and the models are those of the brand added.
    frametest::typeUnpicked(box(e.get(), "BoxBand"), "美的");
    h.clear();
    h.answers = {QMessageBox::Yes};
    h.drivers.push_back([](QDialog *) { return int(QDialog::Accepted); });
    press(e.get(), "Panel_HintRepairmodal");
    FormRegistry::unregisterForm("TForm_AA_RepairGoodsModal_Select1");
    if (previous)
        FormRegistry::registerForm("TForm_AA_RepairGoodsModal_Select1", previous);
    EXPECT_EQ(h.texts().value(0), "该品牌不存在，是否新增？");
    const qint64 midea = count("select brandid from aa_brand where name='美的'");
    EXPECT_NE(midea, 0);
    EXPECT_EQ(filters.value("FilterBrandId").toLongLong(), midea);
}

// 前一记录 and 后一记录 step through the list's rows, the last row loaded again at the
// end; a change asks first, Cancel keeps it on screen, No drops it. 保存新增 in a
// dialog opened to change a record stores a new record and leaves the dialog in new
// mode: a following 保存退出 inserts again and leaves the record first shown as it was.
TEST_P(GoodsEditorTest, StepsThroughTheListAndSavesNewRecordsFromAChange)
{
    const qint64 main = store("主仓");
    for (const char *code : {"G1", "G2", "G3"})
        goods(code, QStringLiteral("冰箱") + code, {{"storeid", main}});
    auto list = catalogue();
    ASSERT_TRUE(locate(list->rows(), "G2"));
    auto e = editor(*list, 1);
    ASSERT_TRUE(e);
    press(e.get(), "SpeedButton2");
    EXPECT_EQ(text(e.get(), "Edit2"), "G3");
    press(e.get(), "SpeedButton2");
    EXPECT_EQ(text(e.get(), "Edit2"), "G3");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    press(e.get(), "SpeedButton1");
    EXPECT_EQ(text(e.get(), "Edit2"), "G2");

    type(e.get(), "Edit8", "样机");
    h.answers.push_back(QMessageBox::Cancel);
    press(e.get(), "SpeedButton1");
    EXPECT_EQ(h.last(), "当前数据已更改，是否保存？");
    EXPECT_EQ(text(e.get(), "Edit2"), "G2");
    EXPECT_EQ(text(e.get(), "Edit8"), "样机");
    h.answers.push_back(QMessageBox::No);
    press(e.get(), "SpeedButton1");
    EXPECT_EQ(text(e.get(), "Edit2"), "G1");
    EXPECT_EQ(text(e.get(), "Edit8"), "");
    EXPECT_TRUE(server->scalar("select remark from aa_goods where tablecode='G2'").isNull());

    h.clear();
    type(e.get(), "Edit2", "G9");
    type(e.get(), "Edit8", "新款");
    press(e.get(), "BitBtn1");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select remark from aa_goods where tablecode='G9'").toString(), "新款");
    EXPECT_EQ(e->editMode(), 0);
    type(e.get(), "Edit1", "双门冰箱");
    type(e.get(), "Edit2", "G10");
    box(e.get(), "BoxStock1")->setChosen(main, "主仓");
    press(e.get(), "BitBtn2");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select fullname from aa_goods where tablecode='G10'").toString(), "双门冰箱");
    EXPECT_EQ(server->scalar("select fullname from aa_goods where tablecode='G1'").toString(), "冰箱G1");
    EXPECT_TRUE(server->scalar("select remark from aa_goods where tablecode='G1'").isNull());
    EXPECT_EQ(count("select count(*) from aa_goods"), 5);
}

// A whole number of days beyond what its column holds is refused with the number
// message, in a change and in a new record, on both backends; nothing is stored and
// the dialog keeps what was typed.
TEST_P(GoodsEditorTest, DaysBeyondTheirColumnAreRefusedAsTooLarge)
{
    const qint64 main = store("主仓");
    goods("G1", "冰箱", {{"storeid", main}, {"providerdays", 30}});
    auto list = catalogue();
    ASSERT_TRUE(locate(list->rows(), "G1"));
    auto e = editor(*list, 1);
    ASSERT_TRUE(e);
    type(e.get(), "Edit28", "99999999999");
    EXPECT_FALSE(e->saveRecord(1));
    EXPECT_EQ(h.texts(), QStringList{"输入的数值太大，请重新输入！"});
    EXPECT_EQ(count("select providerdays from aa_goods where tablecode='G1'"), 30);
    EXPECT_EQ(text(e.get(), "Edit28"), "99999999999");
    type(e.get(), "Edit28", "365");
    EXPECT_TRUE(e->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select providerdays from aa_goods where tablecode='G1'"), 365);

    h.clear();
    auto n = editor(*list, 0);
    type(n.get(), "Edit1", "洗衣机");
    type(n.get(), "Edit2", "G2");
    box(n.get(), "BoxStock1")->setChosen(main, "主仓");
    type(n.get(), "Edit31", "4000000000");
    EXPECT_FALSE(n->saveRecord(0));
    EXPECT_EQ(h.texts(), QStringList{"输入的数值太大，请重新输入！"});
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode='G2'"), 0);
    EXPECT_EQ(count("select count(*) from aa_partstore"), 0);
}

} // namespace

VENDREL_LIVE_BACKENDS(GoodsEditorTest);

// A brand or unit typed and not picked while the focus stays in its box: 保存新增 (its
// button or its key) and the Yes of the close question settle the box as leaving it
// does, the save waiting on the quick add's question. Yes adds the name and the goods
// is saved with it; No clears the box and the editor stays open, nothing saved.
TEST_P(GoodsEditorTest, ASaveSettlesABrandOrUnitTypedAndNotPicked)
{
    const qint64 main = store("主仓");
    struct Case {
        const char *road; // "button", "key" (Alt+S) or "close"
        const char *boxName, *table, *key, *question;
        QMessageBox::StandardButton add;
    };
    const Case cases[] = {
        {"button", "BoxBand", "aa_brand", "brandid", "该品牌不存在，是否新增？", QMessageBox::Yes},
        {"button", "BoxBand", "aa_brand", "brandid", "该品牌不存在，是否新增？", QMessageBox::No},
        {"key", "BoxUnit", "aa_unit", "unitid", "该单位不存在，是否新增？", QMessageBox::Yes},
        {"close", "BoxUnit", "aa_unit", "unitid", "该单位不存在，是否新增？", QMessageBox::Yes},
        {"close", "BoxBand", "aa_brand", "brandid", "该品牌不存在，是否新增？", QMessageBox::No},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString code = QStringLiteral("S%1").arg(++n), typed = QStringLiteral("新名%1").arg(n);
        const QString who = QStringLiteral("%1 %2 %3").arg(c.road, c.boxName, c.add == QMessageBox::Yes ? "Yes" : "No");
        SCOPED_TRACE(who.toStdString());
        auto list = catalogue();
        auto e = editor(*list, 0);
        ASSERT_TRUE(e);
        QApplication::setActiveWindow(e.get());
        type(e.get(), "Edit1", "冰箱");
        type(e.get(), "Edit2", code);
        box(e.get(), "BoxStock1")->setChosen(main, "主仓");
        PickerCombo *b = box(e.get(), c.boxName);
        b->setFocus();
        b->lineEdit()->setText(typed);
        emit b->lineEdit()->textEdited(typed);
        ASSERT_EQ(b->chosenId(), 0);
        h.clear();
        QStringList asked{c.question};
        if (QLatin1String(c.road) == "close") {
            h.answers = {QMessageBox::Yes, c.add};
            asked.prepend("当前数据已更改，是否保存？");
            e->close();
        } else {
            h.answers = {c.add};
            if (QLatin1String(c.road) == "key") {
                QTest::keyClick(b, Qt::Key_S, Qt::AltModifier);
                QTRY_COMPARE_WITH_TIMEOUT(h.texts().size(), 1, 10000);
            } else {
                press(e.get(), "BitBtn1");
            }
        }
        EXPECT_EQ(h.texts(), asked);
        const QString table = QString::fromLatin1(c.table);
        const qint64 added =
            count(QStringLiteral("select coalesce(max(%1), 0) from %2 where name=?").arg(c.key, table), {typed});
        const qint64 saved = count("select count(*) from aa_goods where tablecode=?", {code});
        if (c.add == QMessageBox::Yes) {
            EXPECT_GT(added, 0) << "the typed name added on the spot";
            ASSERT_EQ(saved, 1) << "the goods saved with it";
            EXPECT_EQ(count(QStringLiteral("select %1 from aa_goods where tablecode=?").arg(c.key), {code}), added);
            ASSERT_TRUE(locate(list->rows(), code));
            EXPECT_EQ(QLatin1String(c.road) == "close", !e->isVisible());
        } else {
            EXPECT_EQ(added, 0);
            EXPECT_EQ(saved, 0) << "a No is a refused save";
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(b->currentText(), QString());
            EXPECT_EQ(e->focusWidget(), b);
        }
    }
}
