// SPDX-License-Identifier: GPL-3.0-or-later
// Finding sale bills in 销售查询 headless through a real server on both backends: the
// periods of 高级查询 up to the last day its date pickers hold, and the rights of 导出Excel
// and 打印.
#include "client/common/gridexport.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QScopeGuard>
#include <QTemporaryDir>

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

} // namespace

VENDREL_LIVE_BACKENDS(SaleListFind);
