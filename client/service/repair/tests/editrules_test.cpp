// SPDX-License-Identifier: GPL-3.0-or-later
// The order editor's save decisions: only changed columns in the SET list, in their
// forms (ids or null, quoted texts, numbers, flags, dates or null), and the checks in
// their order with the byte limits of the code page.
#include "client/service/repair/editrules.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vendrel::client::repair;

namespace {

// An order as loaded: every column with a plausible value.
Values loadedOrder()
{
    // The columns come from changeColumns(), so a column added to the rules gets a cell here by
    // its form. Each cell passes through loadedValue(), which gives the order the shape that
    // changeList() compares and checkEditedOrder() reads.
    Values v;
    for (const ChangeColumn &c : changeColumns()) {
        QVariant cell;
        switch (c.form) {
        case ValueForm::Id:
            // Not 0, or the customer and brand checks would refuse the untouched order; and not 8
            // or 9, the ids the cases below change to.
            cell = 7;
            break;
        case ValueForm::Text:
            cell = QStringLiteral("旧") + c.column;
            break;
        case ValueForm::Number:
            // The time limit case writes 2.0 again and must add nothing, while 1.5 in another
            // number column is a change.
            cell = 2.0;
            break;
        case ValueForm::Flag:
            cell = 0;
            break;
        case ValueForm::DateTime:
            cell = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
            break;
        case ValueForm::Date:
            cell = QDateTime(QDate(2026, 1, 2), QTime(0, 0));
            break;
        }
        v.insert(c.column, loadedValue(c, cell));
    }
    return v;
}

TEST(EditRules, OnlyChangedColumnsAreSentInTheirForms)
{
    const Values loaded = loadedOrder();
    struct Case {
        const char *what;
        // Laid over the loaded order. The other columns stay equal on both sides, so one that
        // turns up in the SET list unasked fails the case.
        Values change;
        QString expected;
    } cases[] = {
        {"nothing changed", {}, ""},
        {"the brand alone", {{"brandid", 9}}, "brandid=9"},
        {"a box typed into without a pick", {{"repairmodalid", 0}}, "repairmodalid=null"},
        {"a cleared date", {{"buydate", QString()}}, "buydate=null"},
        {"the registration time", {{"billdate", "2026-12-02 10:00:00"}}, "billdate='2026-12-02 10:00:00'"},
        {"a quote is doubled", {{"linkman", "O'Neil"}}, "linkman='O''Neil'"},
        {"a number by its value", {{"timelimit", 2.0}, {"performancepoint", 1.5}}, "performancepoint=1.5"},
        {"flags", {{"needvisit", true}}, "needvisit=1"},
        {"the order type", {{"billtype", 3}}, "billtype=3"},
        {"the list's order",
         {{"installdate", "2026-03-04"}, {"customerid", 8}, {"remark", ""}},
         "customerid=8,remark='',installdate='2026-03-04'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Values now = loaded;
        for (auto it = c.change.cbegin(); it != c.change.cend(); ++it)
            now.insert(it.key(), it.value());
        // The text follows the order of the column list: the last case names installdate before
        // remark, yet remark comes first in the result.
        EXPECT_EQ(changeList(loaded, now), c.expected);
    }
    // An empty loaded id and flag count as 0 and false.
    Values empty = loaded, now = loaded;
    // The null stands on the loaded side and the 0 or false on the edited side, as when a form
    // turns an empty cell into an empty box. Sending either would be a change the user never made.
    empty.insert("sourceid", QVariant());
    now.insert("sourceid", 0);
    empty.insert("needdelivery", QVariant());
    now.insert("needdelivery", false);
    EXPECT_EQ(changeList(empty, now), "");
}

TEST(EditRules, ChecksRefuseInTheirOrderWithByteLimits)
{
    Values ok = loadedOrder();
    // The untouched order must pass, or a refusal below could come from the base values and not
    // from the column under test.
    EXPECT_FALSE(checkEditedOrder(ok).has_value());
    // Where a case breaks two rules, the earlier check answers: date before customer, contact
    // before brand, brand before serial. Chinese characters count two bytes, so 25 of them fill
    // the contact's 50 bytes and 26 make 52, which is refused; so are 51 Latin letters.
    struct Case {
        const char *what;
        Values change;
        QString message, control; // empty: passes
    } cases[] = {
        {"no registration time", {{"billdate", ""}, {"customerid", 0}}, "登记时间不能为空！", "DB_BillDateTime"},
        {"no customer", {{"customerid", 0}}, "客户名称不能为空，请重新选择！", "BoxCustomer"},
        {"the temporary customer", {{"customerid", 1}}, "", ""},
        {"25 Chinese characters of contact", {{"linkman", QString(25, QChar(0x5F20))}}, "", ""},
        {"26 Chinese characters of contact", {{"linkman", QString(26, QChar(0x5F20))}}, "联系人太长！", "Edit7"},
        {"the contact before the brand",
         {{"linkman", QString(51, QLatin1Char('x'))}, {"brandid", 0}},
         "联系人太长！",
         "Edit7"},
        {"no brand before the serial",
         {{"brandid", 0}, {"sn1", QString(101, QLatin1Char('x'))}},
         "机器品牌不能为空，请重新选择！",
         "BoxBrand"},
        {"a serial of 100 bytes", {{"sn1", QString(100, QLatin1Char('x'))}}, "", ""},
        {"a serial of 101 bytes", {{"sn1", QString(101, QLatin1Char('x'))}}, "序列号1太长！", "Edit4"},
        {"500 bytes of trouble", {{"trouble", QString(500, QLatin1Char('x'))}}, "", ""},
        {"501 bytes of trouble", {{"trouble", QString(501, QLatin1Char('x'))}}, "报称故障太长！", "BoxTrouble"},
        {"the warranty range last", {{"repairendremark", QString(101, QLatin1Char('x'))}}, "维保范围太长！", "Edit13"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Values now = ok;
        for (auto it = c.change.cbegin(); it != c.change.cend(); ++it)
            now.insert(it.key(), it.value());
        const auto r = checkEditedOrder(now);
        EXPECT_EQ(r.has_value(), !c.message.isEmpty());
        // A passing case holds no refusal to look into, and the expectation above does not stop
        // the test.
        if (r) {
            EXPECT_EQ(r->message, c.message);
            EXPECT_EQ(r->control, c.control);
        }
    }
}

TEST(EditRules, NumberBoxesTurnWhatIsNoNumberIntoZero)
{
    // A thousands comma is dropped and full-width characters are read as plain ones, but a minus
    // sign or a trailing unit turns the whole entry into 0.
    const std::pair<const char *, const char *> cases[] = {{"12", "12"},      {"1.5", "1.5"},    {"-3", "0"},
                                                           {"abc", "0"},      {"", "0"},         {"0", "0"},
                                                           {"1,200", "1200"}, {"１．５", "1.5"}, {"2天", "0"}};
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(repairedNumber(QString::fromUtf8(typed)), QString::fromUtf8(kept)) << typed;
}

} // namespace
