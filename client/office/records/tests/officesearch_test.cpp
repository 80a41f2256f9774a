// SPDX-License-Identifier: GPL-3.0-or-later
// The searches of the knowledge base and the shared documents over a real server: each
// mode's condition passes the server's gate and finds what it names, a text holding an
// apostrophe or a wildcard is taken as typed, and another's private entry is found by no
// search.
#include "client/common/clientcontext.h"
#include "client/common/rowset.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;

namespace {

// Checks two office search forms by seeding rows as an operator, opening the form, running a table
// of searches on it and comparing one column of the rows left in its list. The fixture adds just
// the reading of that column. Rows go in before the form opens, and one open form serves a whole
// table, so each search must replace the result of the one before.
class OfficeSearches : public frametest::AreaFormTest {
protected:
    static QStringList column(QWidget *form, const char *field)
    {
        // A form without this row set yields "?", which equals no expected list, so the check
        // fails instead of passing where nothing was to be found.
        auto *rows = form->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        QStringList out =
            rows ? frametest::column(*rows, QString::fromLatin1(field)) : QStringList{QStringLiteral("?")};
        // QString sorts by UTF-16 code unit, so expected lists must be written in that order: 冰
        // (51B0), 洗 (6D17), 空 (7A7A).
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST_P(OfficeSearches, KnowledgeBaseModesFindWhatTheyNameAndNoOnesPrivateEntry)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402002"}, QStringLiteral("作者"));
    const qint64 me = clientContext().currentStaffId();
    const qint64 other =
        add("insert into aa_staff (tablecode, name, namecode) values ('B', '王工', 'WG')", {}, "staffid");
    // The last entry shares its content with the operator's own private one, so 先查 must return
    // 空调加氟 alone.
    const struct {
        const char *title, *content;
        qint64 op;
        int shared;
    } entries[] = {{"空调加氟", "先查压力", me, 0},
                   {"洗衣机's 门锁", "100% 拆开", other, 1},
                   {"冰箱_不制冷", "换温控器", other, 1},
                   {"王工私房", "先查压力", other, 0}};
    for (const auto &e : entries)
        add("insert into oa_study (title, content, opid, typeflag) values (?, ?, ?, ?)",
            {QString::fromUtf8(e.title), QString::fromUtf8(e.content), e.op, e.shared}, "studyid");

    auto list = frametest::open<QWidget>("TForm_OA_StudyItem");
    ASSERT_TRUE(list);
    // Mode 0 looks in the title, 2 in the author's name or namecode in either case, 3 in the
    // content. As a wildcard, "_" or "%" would match all three visible entries instead of one.
    const struct {
        int mode;
        const char *text;
        QStringList want;
    } cases[] = {
        {0, "空调", {"空调加氟"}},
        {0, "'s", {"洗衣机's 门锁"}},
        {0, "_", {"冰箱_不制冷"}},
        {0, "私房", {}},
        {2, "王工", {"冰箱_不制冷", "洗衣机's 门锁"}},
        {2, "wg", {"冰箱_不制冷", "洗衣机's 门锁"}},
        {2, "作者", {"空调加氟"}},
        {3, "先查", {"空调加氟"}},
        {3, "%", {"洗衣机's 门锁"}},
        {0, "", {"冰箱_不制冷", "洗衣机's 门锁", "空调加氟"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1, %2").arg(c.mode).arg(QString::fromUtf8(c.text)).toStdString());
        frametest::searchList(list.get(), c.mode, QString::fromUtf8(c.text));
        EXPECT_EQ(column(list.get(), "title"), c.want);
    }
}

TEST_P(OfficeSearches, SharedDocumentsAreFoundByTheirTextsAndTheirUploader)
{
    vendrel::client::testing::Headless h;
    loginOperator({"2402102"}, QStringLiteral("查阅人"));
    // The uploader is not the operator, and neither document names the operator in shareuser, yet
    // both must be found.
    const qint64 uploader =
        add("insert into aa_staff (tablecode, name, namecode) values ('B', '李会计', 'LKJ')", {}, "staffid");
    const struct {
        const char *file, *share, *users, *remark;
    } docs[] = {{"PLAN.DOC", "年度计划", "", "董事会'定稿"}, {"PRICE_2027.XLS", "价目表", "王五、赵六", "100%含税"}};
    for (const auto &d : docs)
        add("insert into oa_sharedoc (opid, filename, sharename, shareuser, remark) values (?, ?, ?, ?, ?)",
            {uploader, QString::fromUtf8(d.file), QString::fromUtf8(d.share), QString::fromUtf8(d.users),
             QString::fromUtf8(d.remark)},
            "sharedocid");
    auto list = frametest::open<QWidget>("TForm_OA_Sharedoc");
    ASSERT_TRUE(list);
    // One text is tried against file name, share name, share users, remark and uploader: "_"
    // stands only in PRICE_2027.XLS, "%" only in its remark.
    const struct {
        const char *text;
        QStringList want;
    } cases[] = {{"plan", {"PLAN.DOC"}},
                 {"价目", {"PRICE_2027.XLS"}},
                 {"赵六", {"PRICE_2027.XLS"}},
                 {"'定稿", {"PLAN.DOC"}},
                 {"%", {"PRICE_2027.XLS"}},
                 {"_", {"PRICE_2027.XLS"}},
                 {"李会计", {"PLAN.DOC", "PRICE_2027.XLS"}},
                 {"lkj", {"PLAN.DOC", "PRICE_2027.XLS"}},
                 {"无此文档", {}},
                 {"", {"PLAN.DOC", "PRICE_2027.XLS"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        frametest::type(list.get(), QStringLiteral("Edit1"), QString::fromUtf8(c.text));
        frametest::trigger(list.get(), QStringLiteral("search"));
        EXPECT_EQ(column(list.get(), "filename"), c.want);
    }
}

// GoogleTest runs TEST_P bodies only for an instantiated suite.
VENDREL_LIVE_BACKENDS(OfficeSearches);
