// SPDX-License-Identifier: GPL-3.0-or-later
// Finding sale bills in 销售查询 headless through a real server on both backends: each
// criterion of 高级查询 and its periods up to the last day its date pickers hold; the
// rights of 导出Excel and 打印 and the report a print takes; the sale-outs 引用销售出库单
// offers a return, the search mode each sale picker keeps, and the columns of the rows
// that stay in place.
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "client/service/steps/tests/printfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class SaleListFind : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    }
    // A sale-out of that day; audited, at that time as well.
    qint64 sale(const QString &code, const QString &date, bool audited)
    {
        return add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, customerid, "
                   "empdate) values (?, ?, 0, 0, 0, ?, ?, ?)",
                   {code, date, audited ? 1 : 0, customer, audited ? QVariant(date) : QVariant()}, "saleid");
    }
    std::unique_ptr<frames::PagedList> list()
    {
        auto l = open<frames::PagedList>("TForm_SS_Sale_Query1");
        if (auto *range = l ? l->findChild<QComboBox *>("ComboBox2") : nullptr) {
            range->setCurrentIndex(range->count() - 1); // 全部业务
            emit range->activated(range->count() - 1);
        }
        return l;
    }
    qint64 customer = 0;
};

// A period of 制单日期 or 审核日期 that ends on the last day the pickers hold (9999-12-31)
// finds every bill from its first day on, as a period to any other day finds those up to
// it: the day after that last one has no date text.
TEST_P(SaleListFind, APeriodToThePickersLastDayFindsTheBillsFromItsFirstDay)
{
    sale("XS1", "2024-06-01 00:00:00", true);
    sale("XS2", "2024-07-02 10:00:00", false);
    sale("XS3", "2031-01-01 08:30:00", true);
    auto l = list();
    ASSERT_TRUE(l);
    auto *advanced = l->findChild<QAbstractButton *>("SpeedButton4");
    ASSERT_NE(advanced, nullptr);
    const QDate last(9999, 12, 31);
    const struct {
        const char *box;
        int firstPicker;
        QDate from, to;
        QStringList codes;
    } cases[] = {
        {"CheckBox1", 1, QDate(2024, 6, 2), last, {"XS2", "XS3"}},
        {"CheckBox1", 1, QDate(1752, 9, 14), last, {"XS1", "XS2", "XS3"}},
        {"CheckBox1", 1, QDate(2024, 6, 2), QDate(2030, 12, 31), {"XS2"}},
        {"CheckBox2", 3, QDate(2024, 6, 1), last, {"XS1", "XS3"}},
        {"CheckBox2", 3, QDate(2024, 6, 1), QDate(2024, 6, 1), {"XS1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.box << " " << c.from.toString().toStdString() << " to " << c.to.toString().toStdString());
        bool ran = false;
        h.drivers.push_back([&c, &ran](QDialog *d) {
            ran = true;
            for (QCheckBox *box : d->findChildren<QCheckBox *>())
                box->setChecked(false);
            d->findChild<QCheckBox *>(c.box)->setChecked(true);
            auto *from = d->findChild<QDateEdit *>(QStringLiteral("DateTimePicker%1").arg(c.firstPicker));
            auto *to = d->findChild<QDateEdit *>(QStringLiteral("DateTimePicker%1").arg(c.firstPicker + 1));
            from->setDate(c.from);
            to->setDate(c.to);
            EXPECT_EQ(to->date(), c.to) << "the picker holds the day";
            d->findChild<QAbstractButton *>("BitBtn2")->click();
            return int(QDialog::Accepted);
        });
        advanced->click();
        EXPECT_TRUE(ran);
        QStringList codes = column(l->rows(), "billcode");
        codes.sort();
        EXPECT_EQ(codes, c.codes) << l->listCondition().toStdString() << " " << h.texts().join('|').toStdString();
    }
}

// 导出Excel asks no right beyond the list's own, 打印 the print right (0400506): an
// operator who may see the list but not print it writes it to a file, and one who may
// print does so as well.
TEST_P(SaleListFind, TheListExportsUnderItsOwnRightAndPrintsUnderThePrintRight)
{
    QTemporaryDir folder;
    const QString savedFolder = exportFolder();
    exportFolder() = folder.path();
    const auto restore = qScopeGuard([savedFolder] { exportFolder() = savedFolder; });
    sale("XS1", "2024-06-01 00:00:00", false);
    const struct {
        QStringList rights;
        bool prints;
    } cases[] = {{{"0400502"}, false}, {{"0400502", "0400506"}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rights.join(',').toStdString());
        loginOperator(c.rights, c.prints ? "乙" : "甲");
        auto l = list();
        ASSERT_TRUE(l);
        ASSERT_EQ(l->rows().rowCount(), 1);
        EXPECT_EQ(enabled(l.get(), "print"), c.prints);
        ASSERT_TRUE(enabled(l.get(), "export"));
        h.clear();
        trigger(l.get(), "export");
        EXPECT_EQ(h.opened.size(), 1) << h.texts().join('|').toStdString();
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    }
}

// 引用销售出库单 for a return (retail 0, wholesale 1) offers the audited sale-outs of the
// return's kind that have units left to return: not one a return took back in full, nor
// one still open; a sale-out returned in part is offered with all its rows.
TEST_P(SaleListFind, AReturnIsOfferedTheSaleOutsWithUnitsLeftToReturn)
{
    const qint64 goods = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
    auto saleOut = [&](const char *code, int typeflag, int state, const QList<std::pair<int, int>> &rows) {
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, "
                              "customerid) values (?, '2024-06-01 00:00:00', 0, 0, ?, ?, ?)",
                              {QString::fromLatin1(code), typeflag, state, customer}, "saleid");
        for (const auto &[qty, returned] : rows)
            server->exec("insert into ss_saledetail (saleid, goodsid, qty, referqty, typeflag) values (?, ?, ?, ?, 0)",
                         {id, goods, qty, returned});
        return id;
    };
    saleOut("LS-ALL", 0, 1, {{2, 2}, {1, 1}});
    const qint64 part = saleOut("LS-PART", 0, 1, {{2, 2}, {3, 1}});
    saleOut("LS-NONE", 0, 1, {{1, 0}});
    saleOut("LS-OPEN", 0, 0, {{1, 0}});
    saleOut("PF-ALL", 1, 1, {{4, 4}});
    saleOut("PF-PART", 1, 1, {{4, 3}});
    const struct {
        int purpose;
        QStringList codes;
    } cases[] = {{0, {"LS-NONE", "LS-PART"}}, {1, {"PF-PART"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.purpose);
        auto p = open<frames::FrameWindow>("TForm_SS_Sale_Select1", {{"QuotePurpose", c.purpose}});
        ASSERT_TRUE(p);
        auto *range = p->findChild<QComboBox *>("ComboBox2");
        ASSERT_NE(range, nullptr);
        range->setCurrentIndex(2); // 全部业务
        emit range->activated(2);
        RowSet *bills = p->findChild<RowSet *>("ClientDataSet1");
        ASSERT_NE(bills, nullptr);
        QStringList codes = column(*bills, "billcode");
        codes.sort();
        EXPECT_EQ(codes, c.codes) << h.texts().join('|').toStdString();
        if (c.purpose == 0) {
            ASSERT_TRUE(bills->locate(u"saleid", part));
            EXPECT_EQ(p->findChild<RowSet *>("ClientDataSet2")->rowCount(), 2);
        }
    }
}

// 打印 prints a sale-out on report 201 and a return on 202, and counts the done print on
// the server and in the row.
TEST_P(SaleListFind, APrintTakesTheReportOfTheBillsKindAndCounts)
{
    const qint64 out = sale("XS1", "2024-06-01 00:00:00", true);
    const qint64 back = sale("XS2", "2024-06-01 00:00:00", true);
    server->exec("update ss_sale set billtype = 1 where saleid = ?", {back});
    auto l = list();
    ASSERT_TRUE(l);
    const struct {
        qint64 id;
        int report;
    } cases[] = {{out, 201}, {back, 202}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        ASSERT_TRUE(l->rows().locate(u"saleid", c.id));
        {
            steptest::PrintFolder printer(session.get(), 1, c.report);
            h.clear();
            trigger(l.get(), "print");
            EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
            EXPECT_TRUE(printer.requests().join(' ').contains(QStringLiteral(":%1:").arg(c.id)))
                << printer.requests().join(' ').toStdString();
        }
        EXPECT_EQ(count("select printqty from ss_sale where saleid = ?", {c.id}), 1);
        EXPECT_EQ(l->rows().fieldValue(u"printqty").toInt(), 1);
    }
}

// The sale pickers keep the operator's search mode, each under its own caption: chosen
// and left by 取消, Esc or 确定, it is the mode the picker opens on next time.
TEST_P(SaleListFind, ThePickersKeepTheSearchModeEachUnderItsCaption)
{
    auto opened = [&](const char *form) {
        auto p = open<frames::FrameWindow>(form, {{"QuotePurpose", 0}});
        if (p)
            QApplication::processEvents();
        return p;
    };
    auto mode = [](QWidget *p) { return p->findChild<QComboBox *>("ComboBox1"); };
    const struct {
        const char *form, *leave;
        int mode;
    } cases[] = {{"TForm_SS_Sale_Select1", "cancel", 5},
                 {"TForm_SS_Sale_Select3", "esc", 7},
                 {"TForm_SS_Sale_Select1", "confirm", 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.form << " " << c.leave);
        {
            auto p = opened(c.form);
            ASSERT_TRUE(p);
            ASSERT_NE(mode(p.get()), nullptr);
            mode(p.get())->setCurrentIndex(c.mode);
            if (qstrcmp(c.leave, "cancel") == 0)
                press(p.get(), "SpeedButton9");
            else if (qstrcmp(c.leave, "esc") == 0)
                QTest::keyClick(p.get(), Qt::Key_Escape);
            else
                press(p.get(), "SpeedButton8");
            EXPECT_FALSE(p->isVisible());
        }
        auto again = opened(c.form);
        ASSERT_TRUE(again);
        EXPECT_EQ(mode(again.get())->currentIndex(), c.mode);
    }
    // Each caption keeps its own.
    EXPECT_EQ(mode(opened("TForm_SS_Sale_Select3").get())->currentIndex(), 7);
}

// The rows of a sale picker keep 选中, 业务员, 仓库 and 编号 in place when scrolling; the
// sale-out picker shows the goods' 颜色, the return picker does not.
TEST_P(SaleListFind, ThePickersRowsKeepFourColumnsAndOnlyTheSaleOutsShowTheColour)
{
    const struct {
        const char *form;
        bool colour;
    } cases[] = {{"TForm_SS_Sale_Select1", true}, {"TForm_SS_Sale_Select3", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto p = open<frames::FrameWindow>(c.form, {{"QuotePurpose", 2}});
        ASSERT_TRUE(p);
        auto *grid = p->findChild<DataGrid *>("DBGridEh2");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->frozenColumns(), 4);
        QStringList first;
        for (int k = 0; k < 4; ++k)
            first << grid->column(k).field;
        EXPECT_EQ(first, (QStringList{"by_selectflag", "by_salesman", "by_goodsstore", "by_goodsno"}));
        EXPECT_EQ(grid->findColumn("by_goodscolor") >= 0, c.colour);
        EXPECT_EQ(grid->columnCount(), c.colour ? 27 : 26);
    }
}

// Each criterion of 高级查询 alone, through the server, finds the one bill that meets it and
// not the other: its header's kind, sale type, contact, phone, maker, auditor, shop,
// department, salesman, remark, audit day and state, and its row's store, goods code,
// name initials, model, salesman and flags.
TEST_P(SaleListFind, EachCriterionOfTheAdvancedFilterFindsItsBill)
{
    const qint64 staff =
        add("insert into aa_staff (name, loginflag, salesman, useflag) values ('张三', 1, 1, 0)", {}, "staffid");
    const qint64 dept = add("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 shop = add("insert into aa_company (name, namecode, shop) values ('国美', 'GM', 1)", {}, "companyid");
    const qint64 depot = store("东仓");
    const qint64 goods = add("insert into aa_goods (tablecode, name, namecode, goodsmodal) values "
                             "('K9', '冰箱', 'BX', 'BCD-1')",
                             {}, "goodsid");
    const qint64 met = sale("XS1", "2024-06-01 00:00:00", true);
    sale("XS2", "2024-06-01 00:00:00", false);
    server->exec("update ss_sale set opid=?, empid=?, departmentid=?, shopid=?, typeflag=1, saletype=5, "
                 "linkman='李四', phone='13912345678', remark='备注A' where saleid=?",
                 {staff, staff, dept, shop, met});
    server->exec("insert into ss_saledetail (saleid, goodsid, storeid, qty, deliver, install, qift, salesmanid, "
                 "typeflag) values (?, ?, ?, 1, 1, 1, 1, ?, 0)",
                 {met, goods, depot, staff});
    auto l = list();
    ASSERT_TRUE(l);
    auto *advanced = l->findChild<QAbstractButton *>("SpeedButton4");
    ASSERT_NE(advanced, nullptr);
    const struct {
        const char *box, *input;
        QString value;
    } cases[] = {{"CheckBox15", "BoxTypeflag", "批发"},
                 {"CheckBox17", "BoxSaleType", "节能补贴"},
                 {"CheckBox18", "Edit4", "李"},
                 {"CheckBox19", "Edit5", "1391"},
                 {"CheckBox5", "BoxStore", "东仓"},
                 {"CheckBox12", "Edit7", "K9"},
                 {"CheckBox13", "Edit8", "BX"},
                 {"CheckBox9", "Edit3", "BCD"},
                 {"CheckBox16", "BoxOP", "张三"},
                 {"CheckBox23", "BoxEMP", "张三"},
                 {"CheckBox24", "BoxShop", "GM"},
                 {"CheckBox11", "BoxDepartment", "一部"},
                 {"CheckBox14", "BoxSalesman", "张三"},
                 {"CheckBox8", "Edit6", "备注"},
                 {"CheckBox10", "", ""},
                 {"CheckBox20", "", ""},
                 {"CheckBox21", "", ""},
                 {"CheckBox2", "", ""},
                 {"CheckBox4", "BoxBillState", "已审核"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        h.clear();
        h.drivers.push_back([&c](QDialog *d) {
            for (QCheckBox *box : d->findChildren<QCheckBox *>())
                box->setChecked(false);
            d->findChild<QCheckBox *>(c.box)->setChecked(true);
            // 审核日期: the day of the audit.
            d->findChild<QDateEdit *>("DateTimePicker3")->setDate(QDate(2024, 6, 1));
            d->findChild<QDateEdit *>("DateTimePicker4")->setDate(QDate(2024, 6, 1));
            if (auto *e = d->findChild<QLineEdit *>(c.input)) {
                e->setText(c.value);
            } else if (auto *b = d->findChild<QComboBox *>(c.input)) {
                const int at = b->findText(c.value);
                if (b->isEditable() && at < 0)
                    b->setEditText(c.value);
                else
                    b->setCurrentIndex(at);
                EXPECT_EQ(b->currentText(), c.value);
            }
            d->findChild<QAbstractButton *>("BitBtn2")->click();
            return int(QDialog::Accepted);
        });
        advanced->click();
        EXPECT_EQ(column(l->rows(), "billcode"), QStringList{"XS1"})
            << l->listCondition().toStdString() << " " << h.texts().join('|').toStdString();
    }
}

// 销售明细 of 销售查询 keeps 业务员, 仓库, 编号 and 名称 in place when scrolling.
TEST_P(SaleListFind, TheListsSaleRowsKeepFourColumns)
{
    auto l = list();
    ASSERT_TRUE(l);
    auto *grid = l->findChild<DataGrid *>("DBGridEh2");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->frozenColumns(), 4);
    EXPECT_EQ(grid->column(3).field, "by_goodsname");
}

} // namespace

VENDREL_LIVE_BACKENDS(SaleListFind);
