// SPDX-License-Identifier: GPL-3.0-or-later
// The bill-number rules as the settings save writes them, on both backends: a rule
// keeps to the dialog's code types and start numbers, and its example is the server's.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class RuleRowsTest : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2009, 12, 3), QTime(23, 59, 30)));
        acc().exec("update xt_billconfig set billmark='CD', codetype='年月日', separator='-', startno='0001', "
                   "example='CD-2009-12-03-0001' where billconfigid=10");
        acc().exec("update xt_accountset set pagecount=30");
    }
    int logLines() { return int(fx->errorLogLines().size()); }
    // The settings bill with the SET text of the settings row and one changed row of
    // rule 10.
    Answer saveRule(const QString &settings, const QString &rule)
    {
        const QString row = QString::number(count("select min(accountsetid) from xt_accountset"));
        const QStringList head = {
            "100", "0", settings.isEmpty() ? "0" : "2", row, "accountsetid", "", settings, "0", "1", "0", "1", "0", ""};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({rule, "", "", "billconfigid=10", ""}),
                                  texts({QString()}), QVariant()});
    }
    QString rule(const char *column)
    {
        return acc()
            .scalar(QStringLiteral("select %1 from xt_billconfig where billconfigid=10").arg(QLatin1String(column)))
            .toString();
    }
};

} // namespace

// A code type or start number that is none of the dialog's pick list (which the
// dialog's row check corrects before it saves) is refused with a message, nothing of
// the save kept and no error-log line: the draw would take another rule than the
// row showed.
TEST_P(RuleRowsTest, ARulesCodeTypeAndStartNumberAreThoseOfTheDialogsLists)
{
    const struct {
        const char *item;
        const char *message;
    } cases[] = {
        {"codetype='季度'", "编号方式不正确，请重新选择！"},      {"codetype=''", "编号方式不正确，请重新选择！"},
        {"codetype=billmark", "编号方式不正确，请重新选择！"},    {"startno='1'", "起始编号不正确，请重新选择！"},
        {"startno='0000000000'", "起始编号不正确，请重新选择！"}, {"startno='00A1'", "起始编号不正确，请重新选择！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const int lines = logLines();
        const Answer a = saveRule("pagecount=77", QStringLiteral("billmark='XS',") + QString::fromUtf8(c.item));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(rule("billmark"), "CD");
        EXPECT_EQ(rule("codetype"), "年月日");
        EXPECT_EQ(rule("startno"), "0001");
        EXPECT_EQ(count("select pagecount from xt_accountset"), 30) << "nothing of a refused save is kept";
    }
    const Answer drawn = simple(XT_CreateBill, {"0", "10", "1", "1", "1", ""});
    ASSERT_EQ(drawn.status, S_OK_);
    EXPECT_EQ(drawn.result.value(0), "CD-2009-12-03-0001");

    // Every entry of the lists is taken.
    for (const char *type : {"年", "年月", "月年", "年月日", "月日年", "自定义"}) {
        const Answer a = saveRule(QString(), QStringLiteral("codetype='%1',startno='01'").arg(QString::fromUtf8(type)));
        EXPECT_EQ(a.status, S_OK_) << type << a.result.join('|').toStdString();
        EXPECT_EQ(rule("codetype"), QString::fromUtf8(type));
    }
    for (const char *start : {"01", "001", "0001", "00001", "000001", "0000001", "00000001"}) {
        const Answer a = saveRule(QString(), QStringLiteral("startno='%1'").arg(QString::fromLatin1(start)));
        EXPECT_EQ(a.status, S_OK_) << start << a.result.join('|').toStdString();
        EXPECT_EQ(rule("startno"), QString::fromLatin1(start));
    }
}

// The example the rules' grid shows is what the rule's first code looks like on the
// server's day, whatever the client sent for it; a change of the rule alone brings it
// up to date.
TEST_P(RuleRowsTest, ARulesExampleIsTheServersFirstCodeOfTheDay)
{
    ASSERT_EQ(saveRule(QString(), "codetype='月日年',separator='.',example='XS-0001'").status, S_OK_);
    EXPECT_EQ(rule("example"), "CD.12.03.2009.0001");
    ASSERT_EQ(saveRule(QString(), "example='任意'").status, S_OK_);
    EXPECT_EQ(rule("example"), "CD.12.03.2009.0001");
    fx->clock().set(QDateTime(QDate(2009, 12, 4), QTime(0, 0, 5)));
    ASSERT_EQ(saveRule(QString(), "billmark='HF',startno='001'").status, S_OK_);
    EXPECT_EQ(rule("example"), "HF.12.04.2009.001");
    const Answer drawn = simple(XT_CreateBill, {"0", "10", "1", "1", "1", ""});
    ASSERT_EQ(drawn.status, S_OK_);
    EXPECT_EQ(drawn.result.value(0), rule("example"));
}

INSTANTIATE_TEST_SUITE_P(Backends, RuleRowsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
