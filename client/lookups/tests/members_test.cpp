// SPDX-License-Identifier: GPL-3.0-or-later
// Every member of the lookup forms through a real server: a name with an apostrophe
// inserted, the same name refused with the member's caption, the longest name saved
// and one byte more refused with the member's message; an unchanged 保存退出 sends
// nothing, a change of one field sends only that field (a name kept: "key<0"); 删除 and
// 全部删除 change the list without a new query.
#include "client/session/appsrvdisp.h"
#include "common/protocol.h"
#include "lookupstest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <functional>

using namespace vendrel;
using namespace lookupstest;

namespace {

class Members : public LookupForms {};

struct Member {
    QString form;
    QString list; // the lookup window's node, empty for a form of its own
    QString table, key;
    QString caption; // of the duplicate message
    int maxBytes;
    QString tooLong;
    // One field changed alone and the SET list it gives; none: the name is changed.
    std::function<void(QDialog *)> change;
    QString set;
    QString insertedCheck;   // a condition the inserted row meets besides its name
    QString deleteAll;       // the condition 全部删除 sends
    QString keptByDeleteAll; // rows it leaves (system rows, the other stock list)
};

} // namespace

TEST_P(Members, InsertDuplicateLengthsUnchangedAndChangedSavesAndDeletes)
{
    const QString tooLongLookup = QStringLiteral("输入内容太长，请重新输入！");
    const std::vector<Member> members = {
        {"TForm_AA_ChargeAccount", "", "aa_chargeaccount", "chargeaccountid", "账户名称", 50,
         "账户名称太长，请重新输入！", [](QDialog *d) { tick(d, "useflag", true); }, "useflag=-1",
         "typeflag=0 and useflag=0"},
        {"TForm_AA_ChargeItem", "", "aa_chargeitem", "chargeitemid", "项目", 50, "项目内容太长，请重新输入！",
         [](QDialog *d) { d->findChild<QComboBox *>("typeflag")->setCurrentIndex(1); }, "typeflag=1", "typeflag=0"},
        {"TForm_AA_ChargeType",
         "",
         "aa_chargetype",
         "chargetypeid",
         "方式",
         50,
         "方式内容太长，请重新输入！",
         {},
         {},
         "chargeaccountid is null"},
        {"TForm_AA_DispatchGrade", "", "aa_dispatchgrade", "dispatchgradeid", "等级", 50, "等级内容太长，请重新输入！",
         [](QDialog *d) { type(d, "dispatchrate", "0.8"); }, "dispatchrate=0.8", "dispatchrate=1 and dispatchrate2=1"},
        {"TForm_AA_Brand", "", "aa_brand", "brandid", "品牌", 50, "品牌太长，请重新输入！",
         [](QDialog *d) { type(d, "chargetimes", "15"); }, "chargetimes=15", "chargetimes=0"},
        {"TForm_AA_Department", "", "aa_department", "departmentid", "部门", 50, "部门内容太长，请重新输入！",
         [](QDialog *d) { type(d, "remark", "它's"); }, "remark='它''s'", "billmark=''"},
        {"TForm_AA_BasicInfo", "计量单位", "aa_unit", "unitid", "单位", 50, tooLongLookup},
        {"TForm_AA_BasicInfo", "产地列表", "aa_producingarea", "producingareaid", "产地", 100, tooLongLookup},
        {"TForm_AA_BasicInfo",
         "服务进度",
         "aa_serviceplan",
         "serviceplanid",
         "进度",
         50,
         tooLongLookup,
         {},
         {},
         "sysflag=0",
         "(sysflag=0 or sysflag is null)"},
        {"TForm_AA_BasicInfo",
         "出库类型",
         "aa_inouttype",
         "inouttypeid",
         "类型",
         50,
         tooLongLookup,
         {},
         {},
         "typeflag=1",
         " typeflag=1",
         "typeflag=0"},
    };
    server->exec("insert into aa_inouttype (name, typeflag) values ('采购入库', 0)");
    for (const Member &m : members) {
        SCOPED_TRACE((m.form + " " + m.list).toStdString());
        h.clear();
        auto list = open<CatalogueList>(m.form);
        ASSERT_TRUE(list);
        if (!m.list.isEmpty())
            chooseList(*list, m.list);
        ASSERT_EQ(list->rows().rowCount(), 0);
        ScriptedCalls calls(*session);
        const QString longest(m.maxBytes / 2, QChar(0x54C1)); // 品: two bytes each

        h.drivers.push_back([&](QDialog *d) {
            type(d, "name", "O'Neil");
            press(d, "saveNew");
            type(d, "name", "O'Neil");
            press(d, "saveNew");
            type(d, "name", longest);
            press(d, "saveNew");
            type(d, "name", longest + "a");
            press(d, "saveNew");
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), cmd::add);
        ASSERT_EQ(h.texts().size(), 2) << h.texts().join('|').toStdString();
        EXPECT_TRUE(h.texts()[0].contains(m.caption)) << h.texts()[0].toStdString();
        EXPECT_EQ(h.texts()[1], m.tooLong);
        EXPECT_EQ(names(*list), (QStringList{"O'Neil", longest}));
        const QString inserted = m.insertedCheck.isEmpty() ? QString() : " and " + m.insertedCheck;
        EXPECT_EQ(count("select count(*) from " + m.table + " where name='O''Neil' and namecode='O''Neil'" + inserted),
                  1);
        EXPECT_EQ(calls.count(AA_Insert1), 3) << "the name too long never reached the server";
        EXPECT_EQ(calls.lastRequest(AA_Insert1).value(3).toStdString(), ("name='" + longest + "'").toStdString());

        // 保存退出 with nothing changed sends nothing; one changed field only that field.
        list->rows().setCurrentRow(0);
        const QString id = list->rows().fieldValue(m.key).toString();
        h.drivers.push_back([](QDialog *d) {
            press(d, "saveExit");
            return d->result();
        });
        trigger(list.get(), cmd::edit);
        EXPECT_EQ(calls.count(AA_Update1), 0);
        h.drivers.push_back([&](QDialog *d) {
            if (m.change)
                m.change(d);
            else
                type(d, "name", "甲'乙");
            press(d, "saveExit");
            return d->result();
        });
        trigger(list.get(), cmd::edit);
        const QString own = m.key + "=" + id;
        const QString set = m.change ? m.set : "name='甲''乙',namecode='" + QuoteSql(GetNameCode("甲'乙")) + "'";
        const QString duplicate = m.change ? m.key + "<0" : QStringLiteral("name='甲''乙'");
        EXPECT_EQ(calls.lastRequest(AA_Update1).mid(0, 6), (QStringList{m.table, set, own, duplicate, own, "0"}));
        EXPECT_EQ(count("select count(*) from " + m.table + " where " + own), 1);
        EXPECT_TRUE(h.texts().size() == 2) << h.texts().join('|').toStdString();

        // 删除 and 全部删除: the list drops its rows at once, without a new query.
        trigger(list.get(), cmd::remove);
        EXPECT_EQ(names(*list), QStringList{longest});
        EXPECT_EQ(count("select count(*) from " + m.table + " where " + own), 0);
        trigger(list.get(), cmd::removeAll);
        EXPECT_EQ(list->rows().rowCount(), 0);
        const QString kept = m.keptByDeleteAll.isEmpty() ? QStringLiteral("1=0") : m.keptByDeleteAll;
        EXPECT_EQ(count("select count(*) from " + m.table),
                  count("select count(*) from " + m.table + " where " + kept));
        EXPECT_EQ(calls.lastRequest(AA_Delete1).value(1), m.deleteAll);
        EXPECT_EQ(calls.count(AA_Query), 0);
    }
    EXPECT_EQ(count("select count(*) from aa_inouttype where name='采购入库'"), 1);
}

// An empty name is refused with the member's own message before anything is sent; a
// name of blanks is a name.
TEST_P(Members, AnEmptyNameIsRefusedWithTheMembersMessage)
{
    const struct {
        const char *form, *message;
    } cases[] = {{"TForm_AA_ChargeAccount", "账户名称不能为空！"},
                 {"TForm_AA_ChargeItem", "项目不能为空！"},
                 {"TForm_AA_ChargeType", "方式不能为空！"},
                 {"TForm_AA_DispatchGrade", "等级不能为空！"},
                 {"TForm_AA_Department", "部门不能为空！"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        h.clear();
        auto list = open<CatalogueList>(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        ScriptedCalls calls(*session);
        h.drivers.push_back([](QDialog *d) {
            type(d, "name", "");
            press(d, "saveNew");
            type(d, "name", "  ");
            press(d, "saveNew");
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), cmd::add);
        EXPECT_EQ(h.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(calls.count(AA_Insert1), 1) << "only the name of blanks was sent";
    }
}

VENDREL_LIVE_BACKENDS(Members);
