// SPDX-License-Identifier: GPL-3.0-or-later
// The manufacturer and shop directory, its record editor with the brand and contact
// dialogs, and the road-subsidy bands against a real server on both backends.
#include "client/common/clock.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "partnertest.h"

#include "client/common/clientcontext.h"
#include "server/core/clock.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace partnertest;
using vendrel::client::frames::CatalogueList;
using vendrel::client::frames::PagedList;
using vendrel::client::frames::RecordEditor;

namespace {

class PartnerForms : public PartnerFormTest {
protected:
    std::unique_ptr<PagedList> directory()
    {
        auto list = make<PagedList>("TForm_AA_ProviderItem");
        if (list)
            list->show();
        return list;
    }
    static void search(PagedList &l, int mode, const QString &text)
    {
        l.findChild<QComboBox *>("ComboBox1")->setCurrentIndex(mode);
        l.findChild<QLineEdit *>("Edit1")->setText(text);
        trigger(&l, "search");
    }
    static void choose(QWidget *form, const QString &box, const QString &itemText)
    {
        auto *c = form->findChild<QComboBox *>(box);
        ASSERT_NE(c, nullptr) << box.toStdString();
        c->showPopup(); // a list filled when it is dropped down
        c->hidePopup();
        const int i = c->findText(itemText);
        ASSERT_GE(i, 0) << itemText.toStdString();
        c->setCurrentIndex(i);
    }
};

// The twelve search modes over query 32: an empty text ignores the mode, the class and
// the provider/shop parts always follow, quotes are doubled, a brand or contact person
// finds its company once.
TEST_P(PartnerForms, DirectorySearchesBuildTheirConditions)
{
    const qint64 cls = server->insert("insert into aa_providertype (name, levelcode, tablecode, parentid) values "
                                      "('空调', '001', '001', 0)",
                                      {}, "providertypeid");
    company("provider", "C1", "格力", "providertypeid", {cls});
    const qint64 midea = provider("C2", "O'Neil");
    company("shop", "S1", "国美");
    company("customer", "K1", "张三");
    const qint64 haier = server->insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    const qint64 hisense = server->insert("insert into aa_brand (name, namecode) values ('海信', 'HX')", {}, "brandid");
    server->exec("insert into aa_brandtype (companyid, brandid) values (?, ?), (?, ?)", {midea, haier, midea, hisense});
    server->exec("insert into aa_provideritemlinkman (companyid, name, phone) values (?, '李经理', '139000')", {midea});

    auto list = directory();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->listCondition(), " ((a.provider=1 or a.shop=1) and a.companyid>1)");
    EXPECT_EQ(column(list->rows(), "tablecode"), (QStringList{"C1", "C2", "S1"}));
    const QString tail = " and (a.provider=1 or a.shop=1) and a.companyid>1";
    struct Case {
        int mode;
        const char *text;
        QString condition;
        QStringList codes;
        QString search{}; // the search the server builds, sent with the typed text
    };
    const Case cases[] = {
        {3, "", " 1=1" + tail, {"C1", "C2", "S1"}},
        {1, "O'Neil",
         " (a.name like '%O''Neil%' escape '\\' or a.namecode like '%O''Neil%' escape '\\' or a.fullname like "
         "'%O''Neil%' escape '\\')" + tail,
         {"C2"}},
        {3, "海", " 1=1" + tail, {"C2"}, "brand"},
        {3, "h'X", " 1=1" + tail, {}, "brand"},
        {3, "hx", " 1=1" + tail, {"C2"}, "brand"},
        {5, "李经理", "", {"C2"}},
        {7, "139", "", {"C2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        search(*list, c.mode, c.text);
        if (!c.condition.isEmpty())
            EXPECT_EQ(list->listCondition(), c.condition);
        EXPECT_EQ(list->listSearch(), c.search);
        EXPECT_EQ(list->listSearchText(), c.search.isEmpty() ? QString() : QString::fromUtf8(c.text));
        EXPECT_EQ(column(list->rows(), "tablecode"), c.codes) << list->listCondition().toStdString() << h.texts().join('|').toStdString();
    }
    // A class narrows every search, the brand search too.
    ASSERT_TRUE(list->selectNode(cls));
    search(*list, 3, "海");
    EXPECT_EQ(list->listCondition(), " 1=1 and e.levelcode like '001%'" + tail);
    EXPECT_EQ(list->listSearch(), "brand");
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{});
    search(*list, 0, "");
    EXPECT_TRUE(list->listSearch().isEmpty());
    EXPECT_EQ(list->listCondition(), " 1=1 and e.levelcode like '001%'" + tail);
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{"C1"});
    // 显示全部 with a text asks nothing.
    const QString before = list->listCondition();
    search(*list, 11, "abc");
    EXPECT_EQ(list->listCondition(), before);
}

// A batch delete takes the marked rows the server lets go and reports the one still in
// use.
TEST_P(PartnerForms, BatchDeleteReportsAManufacturerInUse)
{
    provider("C1", "可删");
    const qint64 used = provider("C2", "有补贴");
    server->exec("insert into aa_roadsubsidy (providerid, startroad, endroad) values (?, 0, 10)", {used});
    auto list = directory();
    ASSERT_TRUE(list);
    list->markAll(true);
    h.drivers.push_back([](QDialog *d) { return d->close() ? 0 : 0; });
    trigger(list.get(), "delete");
    EXPECT_EQ(count("select count(*) from aa_company where tablecode='C1'"), 0);
    EXPECT_EQ(count("select count(*) from aa_company where tablecode='C2'"), 1);
    EXPECT_EQ(column(list->rows(), "tablecode"), QStringList{"C2"});
}

// The editor says who changed a saved manufacturer last and when, nothing for a new
// one; a save stamps the directory's row with the operator and the workstation's clock. The
// address's label is the button of the address picker.
TEST_P(PartnerForms, EditorShowsTheLastUpdateAndHasTheAddressPicker)
{
    const qint64 op = clientContext().currentStaffId();
    const QString name = text("select name from aa_staff where staffid=?", {op});
    provider("C1", "格力");
    server->exec("update aa_company set updatetime='2026-12-01 09:30:00', updateopid=? where tablecode='C1'", {op});
    server->exec("update aa_company set provider=0, shop=1 where tablecode='C1'"); // a shop only, so far
    const QDateTime saved(QDate(2026, 12, 17), QTime(10, 0));
    const ClockStandsStill clock(saved);
    server->clock().set(saved); // the time the server stamps on the save
    auto list = directory();
    ASSERT_TRUE(list);
    ASSERT_EQ(column(list->rows(), "tablecode"), QStringList{"C1"});
    QStringList shown, tabs;
    h.drivers.push_back([&](QDialog *d) {
        auto *log = d->findChild<QLabel *>("LB_UpdateLog");
        auto *adr = d->findChild<QPushButton *>("Panel_HintAdr");
        EXPECT_TRUE(log && adr);
        if (!log || !adr)
            return 0;
        shown << (log->isHidden() ? QStringLiteral("hidden") : log->text()) << adr->text() << adr->toolTip();
        if (auto *pages = d->findChild<QTabWidget *>("PageControl1"))
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
        type(d, "phone", "0756-8");
        press(d, "saveExit");
        return 0;
    });
    trigger(list.get(), "edit");
    h.drivers.push_back([&](QDialog *d) {
        auto *log = d->findChild<QLabel *>("LB_UpdateLog");
        shown << (log && log->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"));
        d->close();
        return 0;
    });
    trigger(list.get(), "add");
    EXPECT_EQ(shown, (QStringList{name + "最后更新于2026-12-01 09:30:00", "地址", "点击选择详细地址", "hidden"}));
    EXPECT_EQ(tabs, (QStringList{"基本信息", "其它信息", "品牌类别", "自定义", "联系人列表"}));
    EXPECT_EQ(text("select phone from aa_company where tablecode='C1'"), "0756-8");
    EXPECT_EQ(count("select provider from aa_company where tablecode='C1'"), 1) << "every save keeps a manufacturer";
    EXPECT_EQ(list->rows().value(0, u"updatetime").toDateTime(), saved);
    EXPECT_EQ(server->scalar("select updatetime from aa_company where tablecode='C1'").toDateTime(), saved);
    EXPECT_EQ(list->rows().value(0, u"by_updateop").toString(), name);
}

// The record's twenty lines stand in two columns and its nine flags three to a line:
// one to a line, they made the dialog taller than the screen, its save buttons out of
// reach.
TEST_P(PartnerForms, EditorFlagsStandThreeToALine)
{
    auto list = directory();
    ASSERT_TRUE(list);
    QVector<QPoint> at;
    QVector<QRect> lines;
    h.drivers.push_back([&](QDialog *d) {
        d->show();
        for (const char *flag : {"customer", "ichargeflag1", "ichargeflag2", "specialrepair"})
            if (auto *box = d->findChild<QCheckBox *>(QString::fromLatin1(flag)))
                at << box->mapTo(d, QPoint(0, 0));
        for (const char *line : {"fullname", "mobile"})
            if (auto *box = d->findChild<QWidget *>(QString::fromLatin1(line)))
                lines << QRect(box->mapTo(d, QPoint(0, 0)), box->size());
        d->close();
        return 0;
    });
    trigger(list.get(), "add");
    ASSERT_EQ(at.size(), 4);
    EXPECT_EQ(at[1].y(), at[0].y());
    EXPECT_EQ(at[2].y(), at[0].y());
    EXPECT_GT(at[1].x(), at[0].x());
    EXPECT_GT(at[3].y(), at[0].y()) << "the fourth flag opens the next line";
    EXPECT_EQ(at[3].x(), at[0].x());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].top(), lines[0].top()) << "the page's second half of lines stands beside its first";
    EXPECT_GT(lines[1].left(), lines[0].right());
}

// Enter runs down the boxes of each page: the code goes on to the short name (not to
// 系统默认编号), the remark, the credit days and the fifth user field go on to the first
// enabled save button (the remark takes no line break), the flags take no Enter.
TEST_P(PartnerForms, EditorEnterRunsDownEachPageToTheSaveButtons)
{
    provider("C1", "格力");
    struct Case {
        QStringList rights; // empty: the administrator
        QStringList chain;
    };
    const QStringList basic = {"fullname", "tablecode", "name", "areaid", "providertypeid", "trafficid",
                               "salesmanid", "linkman", "phone", "mobile", "fax", "zip", "e_mail", "adr",
                               "qq", "url", "remark"};
    const QStringList other = {"bank", "bankno", "taxno", "pprice", "chargetypeid", "invoiceid", "creditamount",
                               "creditdays"};
    const QStringList own = {"userdef1", "userdef2", "userdef3", "userdef4", "userdef5"};
    const Case cases[] = {{{}, basic + QStringList{"saveNew"}},
                          {{}, other + QStringList{"saveNew"}},
                          {{}, own + QStringList{"saveNew"}},
                          // 保存新增 disabled: the run ends on 保存退出.
                          {{"0200502", "0200504"}, other + QStringList{"saveExit"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chain.last().toStdString() + " after " + c.chain.first().toStdString());
        if (!c.rights.isEmpty())
            loginOperator(c.rights);
        auto list = directory();
        ASSERT_TRUE(list);
        QStringList walked;
        QString remark;
        h.drivers.push_back([&](QDialog *d) {
            d->show();
            d->findChild<QWidget *>(c.chain.first())->setFocus();
            for (int i = 0; i + 1 < c.chain.size(); ++i) {
                QWidget *w = d->focusWidget();
                if (!w)
                    break;
                walked << w->objectName();
                QTest::keyClick(w, Qt::Key_Return);
            }
            if (QWidget *w = d->focusWidget())
                walked << w->objectName();
            if (auto *memo = d->findChild<QPlainTextEdit *>("remark"))
                remark = memo->toPlainText();
            press(d, "cancelExit");
            return 0;
        });
        trigger(list.get(), "edit");
        EXPECT_EQ(walked, c.chain);
        EXPECT_EQ(remark, "") << "Enter types no line break into the remark";
    }
}

// A credit amount that is no number and credit days that are no whole number are saved
// as 0, without a word.
TEST_P(PartnerForms, EditorSavesCreditThatIsNoNumberAsZero)
{
    provider("C1", "格力");
    server->exec("update aa_company set creditamount=100, creditdays=30 where tablecode='C1'");
    struct Case {
        const char *amount, *days;
        double storedAmount;
        int storedDays;
    };
    const Case cases[] = {{"abc", "1.5", 0, 0}, {"12.5", "x", 12.5, 0}, {"", "7", 0, 7}, {"8", "-2", 8, -2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " / " + c.days);
        server->exec("update aa_company set creditamount=100, creditdays=30 where tablecode='C1'");
        auto list = directory();
        ASSERT_TRUE(list);
        h.clear();
        h.drivers.push_back([&](QDialog *d) {
            type(d, "creditamount", QString::fromLatin1(c.amount));
            type(d, "creditdays", QString::fromLatin1(c.days));
            press(d, "saveExit");
            return 0;
        });
        trigger(list.get(), "edit");
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(server->scalar("select creditamount from aa_company where tablecode='C1'").toDouble(),
                         c.storedAmount);
        EXPECT_EQ(count("select creditdays from aa_company where tablecode='C1'"), c.storedDays);
    }
}

// A new manufacturer's opening date is the server's day, which it stores, when the
// workstation's clock is a day behind or ahead: the directory's row shows that day.
TEST_P(PartnerForms, ANewManufacturerShowsTheServersDayAsItsOpeningDate)
{
    const QDate serverDay(2026, 5, 6);
    server->clock().set(QDateTime(serverDay, QTime(7, 8, 9)));
    const struct {
        int workstationOff;
        const char *name;
    } cases[] = {{-1, "美的集团"}, {1, "海尔集团"}};
    for (const auto &c : cases) {
        const ClockStandsStill clock(QDateTime(serverDay.addDays(c.workstationOff), QTime(7, 8, 9)));
        const QString name = QString::fromUtf8(c.name);
        auto list = directory();
        ASSERT_TRUE(list);
        h.drivers.push_back([&](QDialog *d) {
            type(d, "fullname", name);
            press(d, "saveExit");
            return 0;
        });
        trigger(list.get(), "add");
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(server->scalar("select startdate from aa_company where fullname = ?", {name}).toDate(), serverDay);
        const RowSet &rows = list->rows();
        const int row = rows.find(rows.fieldIndex(QStringLiteral("fullname")), name);
        ASSERT_GE(row, 0) << c.workstationOff;
        EXPECT_EQ(rows.value(row, u"startdate").toDate().toString(Qt::ISODate).toStdString(),
                  serverDay.toString(Qt::ISODate).toStdString())
            << c.workstationOff;
    }
}

// 保存新增 stores a new manufacturer with a drawn code, its brand (no category) and its
// contact in one call and leaves the editor in new-record mode, so 保存退出 adds a
// second record; both rows reach the directory without a reload.
TEST_P(PartnerForms, EditorAddsTwoRecordsWithBrandsAndContacts)
{
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const ClockStandsStill clock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    server->clock().set(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9))); // the day the server stores
    auto list = directory();
    ASSERT_TRUE(list);
    bool ran = false;
    h.drivers.push_back([&](QDialog *d) {
        ran = true;
        auto *e = qobject_cast<RecordEditor *>(d);
        EXPECT_NE(e, nullptr);
        if (!e)
            return 0;
        type(e, "fullname", "珠海格力电器");
        tick(e, "oldchangenew", true);
        QWidget *brands = e->findChild<QWidget *>("aa_brandtype");
        QWidget *contacts = e->findChild<QWidget *>("aa_provideritemlinkman");
        EXPECT_TRUE(brands && contacts);
        if (!brands || !contacts)
            return 0;
        // The brand dialog is the lookups area's: its row as it writes one.
        auto *brandRows = brands->findChild<RowSet *>();
        EXPECT_NE(brandRows, nullptr);
        if (!brandRows)
            return 0;
        const int b = brandRows->appendRow();
        brandRows->setValue(b, u"brandid", brand);
        brandRows->setValue(b, u"by_brand", "格力");
        trigger(contacts, "addRow");
        press(e, "saveNew");
        EXPECT_EQ(e->editMode(), 0);
        EXPECT_EQ(frametest::text(e, "fullname"), "");
        type(e, "fullname", "美的集团");
        tick(e, "autonumber", false);
        type(e, "tablecode", "MD-1");
        press(e, "saveExit");
        return 0;
    });
    h.drivers.push_back([&](QDialog *d) { // the contact dialog
        type(d, "name", "王经理");
        type(d, "department", QString(10, QChar(0x552e))); // 20 bytes
        press(d, "saveExit");
        return 0;
    });
    trigger(list.get(), "add");
    ASSERT_TRUE(ran);
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_company where startdate is not null and startdate >= '2026-05-06' and "
                    "startdate < '2026-05-07' and provider=1"),
              2)
        << "a new manufacturer starts on the day of its save";
    EXPECT_EQ(list->rows().value(0, u"startdate").toDate(), QDate(2026, 5, 6));
    const qint64 gree = count("select companyid from aa_company where fullname='珠海格力电器'");
    EXPECT_EQ(text("select tablecode from aa_company where companyid=?", {gree}), "CS0001");
    EXPECT_EQ(text("select name from aa_company where companyid=?", {gree}), "珠海格力电器");
    EXPECT_EQ(count("select provider + oldchangenew * 10 + countryside * 100 from aa_company where companyid=?", {gree}),
              11);
    EXPECT_EQ(count("select count(*) from aa_brandtype where companyid=? and repairtypeid is null", {gree}), 1);
    EXPECT_EQ(count("select count(*) from aa_provideritemlinkman where companyid=?", {gree}), 1);
    EXPECT_EQ(count("select count(*) from aa_company where tablecode='MD-1' and provider=1"), 1);
    EXPECT_EQ(column(list->rows(), "tablecode"), (QStringList{"CS0001", "MD-1"}));
}

// A new manufacturer whose save's answer is lost after the server wrote it, renamed
// before it is saved again: the same save, refused, and one manufacturer stands.
TEST_P(PartnerForms, ANewManufacturerRenamedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    frametest::LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto list = directory();
    ASSERT_TRUE(list);
    QString lost, refused;
    h.drivers.push_back([&](QDialog *e) {
        type(e, "fullname", "甲电器");
        EXPECT_TRUE(scene.lose(AA_MutliTB, [&] { press(e, "saveNew"); }));
        lost = h.last();
        type(e, "fullname", "乙电器");
        h.clear();
        press(e, "saveNew");
        refused = h.last();
        h.answers.push_back(QMessageBox::No); // the change is not saved on leaving
        e->reject();
        return int(QDialog::Rejected);
    });
    trigger(list.get(), "add");
    EXPECT_EQ(lost, lostAnswerText());
    EXPECT_EQ(refused, "该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(count("select count(*) from aa_company where fullname in ('甲电器', '乙电器')"), 1);
    EXPECT_EQ(count("select count(*) from aa_company where fullname = '甲电器'"), 1);
}

// The bands: the server's refusal is shown and nothing is written; a sound band is
// added to the list without a reload; 全部删除 empties the table.
TEST_P(PartnerForms, RoadSubsidyBandsAreCheckedByTheServer)
{
    server->exec("insert into aa_company (tablecode, name, provider, specialrepair) values ('C1', '格力', 1, 1)");
    auto list = make<CatalogueList>("TForm_AA_RoadSubsidy");
    ASSERT_TRUE(list);
    list->show();
    h.drivers.push_back([&](QDialog *d) {
        choose(d, "providerid", "格力");
        type(d, "startroad", "20");
        type(d, "endroad", "10");
        press(d, "saveNew");
        EXPECT_EQ(h.last(), "起始里程应小于截止里程！");
        EXPECT_EQ(count("select count(*) from aa_roadsubsidy"), 0);
        type(d, "endroad", "30");
        type(d, "subsidyamount", "5");
        press(d, "saveExit");
        return 0;
    });
    trigger(list.get(), "add");
    EXPECT_EQ(count("select count(*) from aa_roadsubsidy where startroad=20 and endroad=30"), 1);
    auto *rows = list->findChild<RowSet *>();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(column(*rows, "by_provider"), QStringList{"格力"});
    trigger(list.get(), "deleteAll");
    EXPECT_EQ(count("select count(*) from aa_roadsubsidy"), 0);
    EXPECT_TRUE(rows->isEmpty());
}

// A band whose manufacturer the list no longer offers (stopped, or no longer settling
// repairs in warranty) keeps it: a change of its mileage is saved as it is, and the
// manufacturer is still the band's.
TEST_P(PartnerForms, RoadSubsidyBandKeepsAManufacturerNoLongerOffered)
{
    struct Case {
        const char *code;
        int useflag, specialrepair;
    };
    const Case cases[] = {{"C1", 1, 1}, {"C2", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        server->exec("delete from aa_roadsubsidy");
        const qint64 p = server->insert("insert into aa_company (tablecode, name, provider, specialrepair, useflag) "
                                        "values (?, '格力', 1, ?, ?)",
                                        {c.code, c.specialrepair, c.useflag}, "companyid");
        server->exec("insert into aa_roadsubsidy (providerid, startroad, endroad, subsidyamount, dispatchamount) "
                     "values (?, 0, 10, 5, 1)",
                     {p});
        auto list = make<CatalogueList>("TForm_AA_RoadSubsidy");
        ASSERT_TRUE(list);
        list->show();
        h.clear();
        QString shown;
        h.drivers.push_back([&](QDialog *d) {
            if (auto *box = d->findChild<QComboBox *>("providerid"))
                shown = box->currentText();
            type(d, "startroad", "2");
            press(d, "saveExit");
            return 0;
        });
        trigger(list.get(), "edit");
        EXPECT_EQ(shown, "格力");
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        EXPECT_EQ(count("select count(*) from aa_roadsubsidy where providerid=? and startroad=2", {p}), 1);
    }
}

// The partner picker hands back the marked rows of the page in front: the manufacturers
// and shops in use on 厂商类别, never the customers of the other page.
TEST_P(PartnerForms, PartnerPickerHandsBackTheMarkedRowsOfItsPage)
{
    company("customer", "K1", "张三");
    provider("C1", "格力");
    company("provider", "C2", "停用厂", "useflag", {1});
    company("shop", "S1", "国美");
    auto picker = make<QWidget>("TForm_AA_CustomerProvider_Select1");
    ASSERT_TRUE(picker);
    picker->show();
    auto *pages = picker->findChild<QTabWidget *>("PageControl1");
    ASSERT_NE(pages, nullptr);
    pages->setCurrentIndex(1);
    auto *partners = qobject_cast<PagedList *>(pages->widget(1));
    ASSERT_NE(partners, nullptr);
    EXPECT_EQ(column(partners->rows(), "tablecode"), (QStringList{"C1", "S1"}));
    partners->setMark(1, true);
    trigger(partners, "confirm");
    EXPECT_TRUE(picker->property("Confirmed").toBool());
    auto *rows = picker->findChild<RowSet *>("ClientDataSet1");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(column(*rows, "tablecode"), (QStringList{"C1", "S1"}));
    EXPECT_FALSE(rows->value(0, u"selectflag").toBool());
    EXPECT_TRUE(rows->value(1, u"selectflag").toBool());
}

// 更新厂商标志 takes the directory's marks: none marked is refused before the dialog;
// the dialog counts the marked manufacturers and sets the flag of those alone, and the
// directory shows what the server keeps, the marks gone.
TEST_P(PartnerForms, FlagChangeSetsTheMarkedManufacturersOnly)
{
    for (const char *code : {"C1", "C2", "C3"})
        provider(code, code);
    auto list = directory();
    ASSERT_TRUE(list);
    const auto rowOf = [&list](const QString &code) {
        return list->rows().find(list->rows().fieldIndex(u"tablecode"), code);
    };
    int dialogs = 0;
    QString counted;
    h.drivers.push_back([&](QDialog *d) {
        ++dialogs;
        counted = d->findChild<QLabel *>("Label2")->text();
        auto *view = d->findChild<QTableView *>();
        for (const int column : {0, 2}) // 商场标志: 需更新, 更新结果
            emit view->pressed(view->model()->index(7, column));
        press(d, "BitBtn4");
        return d->result();
    });
    trigger(list.get(), "updateFlags");
    EXPECT_EQ(h.last(), "请先选择您要更新的记录！");
    EXPECT_EQ(dialogs, 0);
    list->setMark(rowOf("C1"), true);
    list->setMark(rowOf("C3"), true);
    trigger(list.get(), "updateFlags");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(counted, "您选择了2条记录进行更新。");
    for (const auto &[code, shop] : {std::pair{"C1", 1}, std::pair{"C2", 0}, std::pair{"C3", 1}}) {
        EXPECT_EQ(server->scalar("select shop from aa_company where tablecode = ?", {QString(code)}).toInt(), shop)
            << code;
        const int r = rowOf(code);
        ASSERT_GE(r, 0) << code;
        EXPECT_EQ(list->rows().value(r, u"shop").toInt(), shop) << code;
    }
    EXPECT_EQ(list->markedCount(), 0);
}

// 新增 and 修改 of the partner picker follow the rights of the page in front: the
// customers' on 客户类别, the manufacturers' on 厂商类别; without them the operator is told
// so and no editor opens.
TEST_P(PartnerForms, PartnerPickerAddsAndChangesByThePagesRights)
{
    company("customer", "K1", "张三");
    provider("C1", "格力");
    struct Case {
        int page;
        QStringList rights;
        const char *command;
        const char *editor; // null: refused
    };
    const char *customerEditor = "TForm_AA_CustomerItem_Edit", *partnerEditor = "TForm_AA_ProviderItem_Edit";
    const Case cases[] = {
        {0, {}, "add", nullptr},
        {0, {"0200204"}, "add", nullptr},
        {0, {"0200203"}, "add", customerEditor},
        {0, {"0200503", "0200504"}, "edit", nullptr},
        {0, {"0200204"}, "edit", customerEditor},
        {1, {}, "edit", nullptr},
        {1, {"0200203", "0200204"}, "add", nullptr},
        {1, {"0200503"}, "add", partnerEditor},
        {1, {"0200503"}, "edit", nullptr},
        {1, {"0200504"}, "edit", partnerEditor},
    };
    for (const Case &c : cases) {
        const std::string how = std::to_string(c.page) + " " + c.rights.join(',').toStdString() + " " + c.command;
        SCOPED_TRACE(how);
        loginOperator(c.rights);
        auto picker = make<QWidget>("TForm_AA_CustomerProvider_Select1");
        ASSERT_TRUE(picker);
        picker->show();
        auto *pages = picker->findChild<QTabWidget *>("PageControl1");
        ASSERT_NE(pages, nullptr);
        pages->setCurrentIndex(c.page);
        auto *list = qobject_cast<PagedList *>(pages->widget(c.page));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->rows().rowCount(), 1);
        h.clear();
        h.drivers.push_back([](QDialog *) { return int(QDialog::Rejected); });
        trigger(list, c.command);
        // The customer editor is the customers area's, not linked here: its page shows
        // the refusal or none.
        EXPECT_EQ(h.dialogsRun.contains(QString::fromLatin1(partnerEditor)), c.editor == partnerEditor);
        EXPECT_EQ(h.last() == "您没有此项权限，请联系管理员！", c.editor == nullptr) << h.texts().join('|').toStdString();
        h.clear();
    }
}

VENDREL_LIVE_BACKENDS(PartnerForms);

} // namespace

// A change save holding, on both pages, a row added, a row changed and a row deleted
// sends them together and keeps every other row: the stored rows are those the grids
// showed, each of them once, the company's own.
TEST_P(PartnerForms, EditorSavesAddedChangedAndDeletedRowsInOneSave)
{
    const qint64 gree = provider("C1", "格力"), other = provider("C2", "美的");
    const qint64 brand = server->insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 brand2 = server->insert("insert into aa_brand (name) values ('晶弘')", {}, "brandid");
    server->exec("insert into aa_brandtype (companyid, brandid, remark) values (?, ?, '旧'), (?, ?, '删')",
                 {gree, brand, gree, brand2});
    server->exec("insert into aa_provideritemlinkman (companyid, name, phone) values (?, '甲', '1'), (?, '乙', '2'), "
                 "(?, '丁', '4'), (?, '外', '9')",
                 {gree, gree, gree, other});
    auto list = directory();
    ASSERT_TRUE(list);
    int row = -1;
    for (int r = 0; r < list->rows().rowCount(); ++r)
        if (list->rows().value(r, u"companyid").toLongLong() == gree)
            row = r;
    ASSERT_GE(row, 0);
    list->rows().setCurrentRow(row);
    bool ran = false;
    h.drivers.push_back([&](QDialog *d) {
        ran = true;
        auto *e = qobject_cast<RecordEditor *>(d);
        QWidget *brands = e ? e->findChild<QWidget *>("aa_brandtype") : nullptr;
        QWidget *contacts = e ? e->findChild<QWidget *>("aa_provideritemlinkman") : nullptr;
        RowSet *brandRows = brands ? brands->findChild<RowSet *>() : nullptr;
        RowSet *contactRows = contacts ? contacts->findChild<RowSet *>() : nullptr;
        EXPECT_TRUE(brandRows && contactRows);
        if (!brandRows || !contactRows)
            return 0;
        EXPECT_EQ(contactRows->rowCount(), 3);
        // The brand dialog is the lookups area's: its rows as it writes them.
        brandRows->setValue(0, u"remark", "改");
        brandRows->deleteRow(1);
        const int b = brandRows->appendRow();
        brandRows->setValue(b, u"brandid", brand2);
        brandRows->setValue(b, u"by_brand", "晶弘");
        contactRows->setCurrentRow(0); // 甲: its phone changed in the contact dialog
        trigger(contacts, "editRow");
        contactRows->setCurrentRow(1); // 乙: deleted
        trigger(contacts, "deleteRow");
        trigger(contacts, "addRow"); // 丙: added
        press(e, "saveExit");
        return 0;
    });
    h.drivers.push_back([&](QDialog *d) {
        type(d, "phone", "111");
        press(d, "saveExit");
        return 0;
    });
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "丙");
        type(d, "department", "售后");
        press(d, "saveExit");
        return 0;
    });
    trigger(list.get(), "edit");
    ASSERT_TRUE(ran);
    EXPECT_EQ(h.texts(), QStringList{"是否确定删除数据？"});
    const auto contactsOf = [&](qint64 company) {
        QStringList out;
        for (const char *name : {"甲", "乙", "丙", "丁", "外"})
            if (const QString phone = text("select coalesce(department, '') || '/' || coalesce(phone, '') from "
                                           "aa_provideritemlinkman where companyid=? and name=?",
                                           {company, QString::fromUtf8(name)});
                !phone.isEmpty())
                out << QString::fromUtf8(name) + ':' + phone;
        return out;
    };
    EXPECT_EQ(contactsOf(gree), (QStringList{"甲:/111", "丙:售后/", "丁:/4"}));
    EXPECT_EQ(contactsOf(other), QStringList{"外:/9"});
    EXPECT_EQ(count("select count(*) from aa_provideritemlinkman"), 4);
    EXPECT_EQ(count("select count(*) from aa_brandtype where companyid=?", {gree}), 2);
    EXPECT_EQ(text("select remark from aa_brandtype where companyid=? and brandid=?", {gree, brand}), "改");
    EXPECT_EQ(
        count("select count(*) from aa_brandtype where companyid=? and brandid=? and remark is null", {gree, brand2}),
        1);
}

// 联系人列表 on the contacts of a stored manufacturer: a change answered Yes on the way
// to the next row is written there, the last row stays shown at the end, 保存新增 on a
// shown row adds the boxes as a new contact, a department of 10 Chinese characters fits
// and one of 11 is refused; a new contact is asked about on Esc (Cancel stays, No drops
// it); an empty name refused from that question keeps the dialog open.
TEST_P(PartnerForms, ContactDialogStepsChangesAndAddsTheEditorsContacts)
{
    const qint64 gree = provider("C1", "格力");
    server->exec("insert into aa_provideritemlinkman (companyid, name, department, phone) values "
                 "(?, '甲', '售后', '1'), (?, '乙', null, '2')",
                 {gree, gree});
    auto list = directory();
    ASSERT_TRUE(list);
    list->rows().setCurrentRow(0);
    const QString eleven(11, QChar(0x552e)), ten(10, QChar(0x552e));
    QStringList shown;
    h.drivers.push_back([&](QDialog *d) {
        auto *e = qobject_cast<RecordEditor *>(d);
        QWidget *contacts = e ? e->findChild<QWidget *>("aa_provideritemlinkman") : nullptr;
        RowSet *rows = contacts ? contacts->findChild<RowSet *>() : nullptr;
        EXPECT_TRUE(rows);
        if (!rows)
            return 0;
        EXPECT_EQ(rows->rowCount(), 2);
        rows->setCurrentRow(0);
        trigger(contacts, "editRow"); // the first dialog below
        trigger(contacts, "addRow");  // the second
        trigger(contacts, "addRow");  // the third
        press(e, "saveExit");
        return 0;
    });
    h.drivers.push_back([&](QDialog *d) {
        type(d, "department", "维修");
        h.answers.push_back(QMessageBox::Yes); // save the change on the way to the next row
        press(d, "next");
        shown << frametest::text(d, "name");
        press(d, "next"); // the last row: it stays
        shown << frametest::text(d, "name");
        type(d, "name", "丙");
        type(d, "department", eleven);
        press(d, "saveNew");
        shown << h.last();
        type(d, "department", ten);
        press(d, "saveNew");
        shown << frametest::text(d, "name");
        press(d, "saveExit");
        return 0;
    });
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "丁");
        h.answers.push_back(QMessageBox::Cancel);
        QTest::keyClick(d, Qt::Key_Escape);
        shown << (d->isVisible() ? "open" : "closed");
        h.answers.push_back(QMessageBox::No);
        QTest::keyClick(d, Qt::Key_Escape);
        return 0;
    });
    h.drivers.push_back([&](QDialog *d) {
        type(d, "department", "财务");
        h.answers.push_back(QMessageBox::Yes);
        QTest::keyClick(d, Qt::Key_Escape);
        shown << h.last() << (d->isVisible() ? "open" : "closed");
        type(d, "name", "戊");
        QTest::keyClick(d, Qt::Key_Escape);
        return 0;
    });
    trigger(list.get(), "edit");
    EXPECT_EQ(shown, (QStringList{"乙", "乙", "部门内容太长，请重新输入！", "", "open", "联系人不能为空！", "open"}));
    QStringList stored;
    for (const QString &name : {"甲", "乙", "丙", "丁", "戊"})
        if (const QString dept = text("select coalesce(department, '') || '/' from aa_provideritemlinkman "
                                      "where companyid=? and name=?",
                                      {gree, name});
            !dept.isEmpty())
            stored << name + ':' + dept;
    EXPECT_EQ(stored, (QStringList{"甲:维修/", "乙:/", "丙:" + ten + "/", "戊:财务/"}));
}
