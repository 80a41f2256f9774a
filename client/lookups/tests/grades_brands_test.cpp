// SPDX-License-Identifier: GPL-3.0-or-later
// Technician grades: what a typed ratio sends on insert and update. Brands: the
// period's leaving rule and the checks of a save reached with the focus still in the
// box. The brand-type dialog over a test caller's rows.
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/main/formregistry.h"
#include "common/protocol.h"
#include "lookupstest.h"

#include <QComboBox>
#include <QDialog>
#include <QLocale>

using namespace vendrel;
using namespace lookupstest;

namespace {

class GradesBrands : public LookupForms {
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        LookupForms::TearDown();
    }
};

const QString kPeriodNotWhole = QStringLiteral("维修保内结算周期应为整数，请重新输入！");

} // namespace

// A ratio leaves the client as the number it is: 1 (however written) is left out of an
// insert and is no change from 1; a text that is no number becomes 1 without a word;
// a comma typed under a comma locale is the decimal sign.
TEST_P(GradesBrands, RatiosAreSentAsNumbers)
{
    const struct {
        const char *typed;
        bool commaLocale;
        const char *insertTail; // after the name and its code; empty: the ratio left out
        const char *set;        // the update's SET list; empty: nothing sent
        const char *shown;      // the box after a save
    } cases[] = {
        {"1", false, "", "", "1"},
        {"1.00", false, "", "", "1.00"},
        {"0.8", false, ",0.8", "dispatchrate=0.8", "0.8"},
        {"abc", false, "", "", "1"},
        {"-1", false, ",-1", "dispatchrate=-1", "-1"},
        {"0,8", true, ",0.8", "dispatchrate=0.8", "0,8"},
    };
    auto list = open<CatalogueList>("TForm_AA_DispatchGrade");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QLocale::setDefault(c.commaLocale ? QLocale(QLocale::German) : QLocale::c());
        const QString name = QStringLiteral("甲%1").arg(++n);
        h.drivers.push_back([&](QDialog *d) {
            type(d, "name", name);
            type(d, "dispatchrate", QString::fromUtf8(c.typed));
            press(d, "saveExit");
            return d->result();
        });
        trigger(list.get(), cmd::add);
        const QString tail = QString::fromUtf8(c.insertTail);
        EXPECT_EQ(calls.lastRequest(AA_Insert1).mid(1, 2),
                  (QStringList{tail.isEmpty() ? "name,namecode" : "name,namecode,dispatchrate",
                               "'" + name + "','" + GetNameCode(name) + "'" + tail}));

        // The same text typed over a grade of ratio 1.
        const qint64 id = seed("aa_dispatchgrade", "dispatchgradeid", QStringLiteral("乙%1").arg(n));
        trigger(list.get(), cmd::refresh);
        ASSERT_TRUE(list->rows().locate(u"dispatchgradeid", id));
        const int updates = calls.count(AA_Update1);
        QString shown;
        h.drivers.push_back([&](QDialog *d) {
            type(d, "dispatchrate", QString::fromUtf8(c.typed));
            press(d, "saveExit");
            shown = text(d, "dispatchrate");
            return d->result();
        });
        trigger(list.get(), cmd::edit);
        if (QString::fromUtf8(c.set).isEmpty()) {
            EXPECT_EQ(calls.count(AA_Update1), updates);
        } else {
            EXPECT_EQ(calls.lastRequest(AA_Update1).mid(1, 3),
                      (QStringList{c.set, "dispatchgradeid=" + QString::number(id), "dispatchgradeid<0"}));
        }
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    }
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_dispatchgrade where dispatchrate2 = 1"), 12);
}

// Leaving the period box replaces what is no whole number, or a negative one, by "0";
// a save reached with the focus still in the box refuses both with the message.
TEST_P(GradesBrands, BrandPeriodLeavingRuleAndSaveWithTheFocusInTheBox)
{
    auto list = open<CatalogueList>("TForm_AA_Brand");
    ASSERT_TRUE(list);
    h.drivers.push_back([&](QDialog *d) {
        d->close(); // opened with 新增 and closed untouched: no question
        return d->result();
    });
    trigger(list.get(), cmd::add);
    EXPECT_TRUE(h.texts().isEmpty());

    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        auto *box = d->findChild<QLineEdit *>("chargetimes");
        EXPECT_EQ(box->text(), "0");
        const struct {
            const char *typed, *left;
        } leaving[] = {{"abc", "0"}, {"-3", "0"}, {"1.5", "0"}, {"", "0"}, {"12", "12"}, {"12abc", "0"}};
        for (const auto &c : leaving) {
            box->setText(QString::fromUtf8(c.typed));
            emit box->editingFinished();
            EXPECT_EQ(box->text(), QString::fromUtf8(c.left)) << c.typed;
        }
        type(d, "name", "海尔");
        for (const char *typed : {"abc", "-3"}) {
            box->setText(QString::fromUtf8(typed));
            press(d, "saveNew");
            EXPECT_EQ(h.last(), kPeriodNotWhole) << typed;
            EXPECT_EQ(d->focusWidget(), box);
        }
        box->setText("30");
        press(d, "saveExit");
        return d->result();
    });
    trigger(list.get(), cmd::add);
    EXPECT_EQ(h.texts(), (QStringList{kPeriodNotWhole, kPeriodNotWhole}));
    ASSERT_EQ(calls.count(AA_Insert1), 1);
    EXPECT_EQ(calls.lastRequest(AA_Insert1).mid(1, 2),
              (QStringList{"name,chargetimes,namecode", "'海尔',30,'" + GetNameCode("海尔") + "'"}));
    EXPECT_EQ(names(*list, "chargetimes"), QStringList{"30"});
}

// The brand-type dialog works on its opener's rows only: it appends and changes them,
// leaves them pending for the opener's save, and sends nothing.
TEST_P(GradesBrands, BrandTypeDialogWritesTheCallersRowsOnly)
{
    seed("aa_brand", "brandid", "海尔");
    const qint64 midea = seed("aa_brand", "brandid", "美的");
    const qint64 washer = seed("aa_repairtype", "repairtypeid", "洗衣机");
    RowSet rows;
    rows.setFields({{"brandtypeid", FieldType::Integer},
                    {"brandid", FieldType::Integer},
                    {"repairtypeid", FieldType::Integer},
                    {"remark", FieldType::String},
                    {"by_brand", FieldType::String},
                    {"by_repairtype", FieldType::String}});
    ScriptedCalls calls(*session);
    auto run = [&](int mode, Headless::Driver driver) {
        FormRequest r;
        r.formClass = "TForm_AA_BrandType_Edit1";
        r.args = {{"listRows", QVariant::fromValue<QObject *>(&rows)}, {"EditMode", mode}};
        std::unique_ptr<QWidget> w(FormRegistry::find({}, r.formClass)(r, nullptr));
        auto *d = qobject_cast<QDialog *>(w.get());
        ASSERT_NE(d, nullptr);
        h.drivers.push_back(std::move(driver));
        RunDialog(d);
    };
    run(0, [&](QDialog *d) {
        auto *brand = d->findChild<QComboBox *>("brandid");
        auto *kind = d->findChild<QComboBox *>("repairtypeid");
        EXPECT_EQ(brand->count(), 3);
        EXPECT_EQ(kind->count(), 2);
        EXPECT_TRUE(d->findChild<QPushButton *>("saveNew")->isEnabled());
        EXPECT_TRUE(d->findChild<QPushButton *>("saveExit")->isEnabled());
        press(d, "saveNew");
        EXPECT_EQ(h.last(), "机器品牌不能为空！");
        brand->setCurrentIndex(brand->findText("美的"));
        press(d, "saveNew"); // no category: 0
        brand->setCurrentIndex(brand->findText("美的"));
        kind->setCurrentIndex(1);
        type(d, "remark", "上门");
        press(d, "saveNew"); // the same brand again
        EXPECT_EQ(brand->currentIndex(), 0);
        d->close();
        return d->result();
    });
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, u"brandid").toLongLong(), midea);
    EXPECT_EQ(rows.value(0, u"repairtypeid").toLongLong(), 0);
    EXPECT_EQ(rows.value(0, u"by_brand").toString(), "美的");
    EXPECT_EQ(rows.value(0, u"by_repairtype").toString(), "");
    EXPECT_EQ(rows.value(1, u"repairtypeid").toLongLong(), washer);
    EXPECT_EQ(rows.value(1, u"by_repairtype").toString(), "洗衣机");
    EXPECT_EQ(rows.value(1, u"remark").toString(), "上门");

    rows.setCurrentRow(0);
    run(1, [&](QDialog *d) {
        EXPECT_EQ(d->findChild<QComboBox *>("brandid")->currentText(), "美的");
        type(d, "remark", "保内");
        press(d, "saveExit");
        return d->result();
    });
    EXPECT_EQ(rows.value(0, u"remark").toString(), "保内");
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.changes().size(), 2) << "the rows stay pending for the opener's save";
    EXPECT_TRUE(calls.calls.size() == calls.count(AA_Query)) << "nothing but the two lists went to the server";
    EXPECT_EQ(count("select count(*) from aa_brand"), 2);
}

VENDREL_LIVE_BACKENDS(GradesBrands);
