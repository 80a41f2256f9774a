// SPDX-License-Identifier: GPL-3.0-or-later
// The customer and logistics editors' other roles: a role flag ticked by a clerk who may
// not add companies of that role is refused by the editor with the right's message
// before anything is sent, on both backends.
#include "client/customers/companyeditor.h"
#include "client/frames/pagedlist.h"
#include "customertest.h"
#include "server/core/testing/serverfixture.h"

#include <QCheckBox>

using namespace customertest;
using vendrel::client::customers::CompanyEditor;
using vendrel::client::frames::PagedList;

namespace {

class CompanyRoles : public CustomerFormTest {
protected:
    std::unique_ptr<PagedList> directory(const QString &formClass)
    {
        auto list = make<PagedList>(formClass);
        if (list)
            list->show();
        return list;
    }
    static std::unique_ptr<CompanyEditor> editor(const QString &formClass, PagedList &list, int mode)
    {
        auto e = make<CompanyEditor>(formClass,
                                     {{"editMode", mode}, {"listRows", QVariant::fromValue<QObject *>(&list.rows())}});
        if (e)
            e->show();
        return e;
    }
    QString errorLog() const { return server->fixture().errorLogLines().join("\n"); }
};

// 同为厂商标志 and 同为物流标志 of a customer, 同为客户标志 of a logistics company: ticked
// without the add right of that role, the save says the right is wanting and puts the
// focus on the box; nothing reaches the server (no line in its error log). A role the
// company plays already, or the right held, saves.
TEST_P(CompanyRoles, ARoleTheClerkMayNotGiveIsRefusedBeforeTheSave)
{
    const qint64 both = customer("K1", "已是厂商", "provider", {1});
    logistics("W1", "快运");
    const struct {
        const char *directory, *editor;
        QStringList rights;
        const char *box;
        int mode;
        bool allowed;
    } cases[] = {
        {"TForm_AA_CustomerItem",
         "TForm_AA_CustomerItem_Edit",
         {"0200202", "0200203", "0200204"},
         "CheckBox1",
         0,
         false},
        {"TForm_AA_CustomerItem",
         "TForm_AA_CustomerItem_Edit",
         {"0200202", "0200203", "0200204"},
         "CheckBox5",
         0,
         false},
        {"TForm_AA_CustomerItem",
         "TForm_AA_CustomerItem_Edit",
         {"0200202", "0200203", "0200204", "0200503"},
         "CheckBox1",
         0,
         true},
        {"TForm_AA_ExpressItem", "TForm_AA_ExpressItem_Edit", {"0200702", "0200703", "0200704"}, "CheckBox1", 0, false},
        {"TForm_AA_ExpressItem", "TForm_AA_ExpressItem_Edit", {"0200702", "0200703", "0200704"}, "CheckBox1", 1, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.editor) + " " + c.box + " mode " + std::to_string(c.mode));
        loginOperator(c.rights);
        h.clear();
        auto list = directory(c.directory);
        ASSERT_TRUE(list);
        auto e = editor(c.editor, *list, c.mode);
        ASSERT_TRUE(e);
        const QString name = QStringLiteral("新公司%1").arg(++n);
        if (c.mode == 0)
            frametest::type(e.get(), "Edit1", name);
        else
            frametest::type(e.get(), "Edit14", name);
        auto *box = e->findChild<QCheckBox *>(c.box);
        ASSERT_TRUE(box);
        box->setChecked(true);
        const qint64 companies = count("select count(*) from aa_company");
        EXPECT_EQ(e->saveRecord(c.mode), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(count("select count(*) from aa_company"), companies + 1);
            continue;
        }
        EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
        EXPECT_EQ(e->focusWidget(), box);
        EXPECT_EQ(count("select count(*) from aa_company"), companies);
        EXPECT_EQ(count("select count(*) from aa_company where remark = ? or fullname = ?", {name, name}), 0);
        EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
    }
    // The manufacturer a customer is already: his other fields save without the right.
    loginOperator({"0200202", "0200203", "0200204"});
    h.clear();
    auto list = directory("TForm_AA_CustomerItem");
    ASSERT_TRUE(list->rows().locate(u"companyid", both));
    auto e = editor("TForm_AA_CustomerItem_Edit", *list, 1);
    ASSERT_TRUE(e->findChild<QCheckBox *>("CheckBox1")->isChecked());
    frametest::type(e.get(), "Edit14", "改备注");
    EXPECT_TRUE(e->saveRecord(1)) << h.last().toStdString();
    EXPECT_EQ(server->scalar("select remark from aa_company where companyid = ?", {both}).toString(), "改备注");
}

VENDREL_LIVE_BACKENDS(CompanyRoles);

} // namespace
