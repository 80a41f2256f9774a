// SPDX-License-Identifier: GPL-3.0-or-later
// Every catalogue of this area through a real server, from one table: a new row with
// an apostrophe saved and listed without a reload, a duplicate refused with the
// caption's message, 保存退出 of an unchanged row sending nothing, a change of one
// field sending that field alone with the "key<0" duplicate condition, 删除 and 全部删除
// changing the list locally, and the right codes that enable each command and button.
#include "cataloguetest.h"

#include <functional>

using namespace cattest;

namespace {

using Fill = std::function<void(QDialog *)>;

struct Member {
    QString form, table, key, item;
    QString seed;          // one row already there
    Fill fillNew;          // a new record whose text holds an apostrophe
    QString newWhere;      // finds it in the table
    Fill fillDuplicate;    // a new record clashing with the seeded row
    QString duplicateText; // the server's refusal
    Fill changeOne;        // on the seeded row: one field changed
    QString set;           // the SET list it sends
    bool deleteAll = true; // the list has 全部删除
};

Fill typed(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    QVector<std::pair<QString, QString>> f;
    for (const auto &[k, v] : fields)
        f.append({QString::fromUtf8(k), QString::fromUtf8(v)});
    return [f](QDialog *d) {
        for (const auto &[k, v] : f)
            type(d, k, v);
    };
}

Fill ticked(const char *field)
{
    return [field = QString::fromLatin1(field)](QDialog *d) { tick(d, field, true); };
}

QVector<Member> members()
{
    return {
        {"TForm_AA_Worktype", "aa_worktype", "worktypeid", "01011",
         "insert into aa_worktype (name, namecode, dispatchamount) values ('上门', 'SM', 5)",
         typed({{"name", "O'Neil"}, {"dispatchamount", "12.5"}}), "name='O''Neil' and dispatchamount=12.5",
         typed({{"name", "上门"}}), "【类别】已存在，请重新输入！", ticked("useflag"), "useflag=-1"},
        {"TForm_AA_Installmode", "aa_installmode", "installmodeid", "01010",
         "insert into aa_installmode (name, namecode) values ('送装', 'SZ')", typed({{"name", "O'Neil"}}),
         "name='O''Neil' and visit=0", typed({{"name", "送装"}}), "【方式】已存在，请重新输入！", ticked("visit"),
         "visit=-1"},
        {"TForm_AA_Repairmode", "aa_repairmode", "repairmodeid", "01009",
         "insert into aa_repairmode (name, namecode) values ('上门', 'SM')", typed({{"name", "O'Neil"}}),
         "name='O''Neil'", typed({{"name", "上门"}}), "【方式】已存在，请重新输入！", ticked("defaultflag"),
         "defaultflag=-1"},
        {"TForm_AA_InstallContent", "aa_installcontent", "installcontentid", "01021",
         "insert into aa_installcontent (name) values ('挂机')", typed({{"name", "O'Neil"}}),
         "name='O''Neil' and repairtypeid is null", typed({{"name", "挂机"}}), "【内容】已存在，请重新输入！",
         [](QDialog *d) { choose(d, "repairtypeid", "空调"); }, "repairtypeid=%type"},
        {"TForm_AA_RepairGoodsType", "aa_repairtype", "repairtypeid", "01006",
         "insert into aa_repairtype (name, namecode) values ('冰箱', 'BX')", typed({{"name", "O'Neil"}}),
         "name='O''Neil' and brandid is null", typed({{"name", "冰箱"}}), "【类别】已存在，请重新输入！",
         ticked("useflag"), "useflag=-1"},
        {"TForm_AA_RepairGoodsModal", "aa_repairmodal", "repairmodalid", "01007",
         "insert into aa_repairmodal (name, namecode) values ('KFR', 'KFR')", typed({{"name", "O'Neil"}}),
         "name='O''Neil' and providerdays=0", typed({{"name", "KFR"}}), "【型号】已存在，请重新输入！",
         ticked("useflag"), "useflag=-1", false},
        {"TForm_AA_Trouble", "aa_trouble", "troubleid", "01008",
         "insert into aa_trouble (tablecode, name, namecode) values ('GZ0001', '不制冷', 'BZL')",
         typed({{"tablecode", "G'1"}, {"name", "O'Neil"}}), "tablecode='G''1' and name='O''Neil'",
         typed({{"tablecode", "GZ0001"}, {"name", "漏水"}}), "【编号】已存在，请重新输入！", typed({{"remark", "x"}}),
         "remark='x'"},
        {"TForm_AA_Serviceitem", "aa_service", "serviceid", "01013",
         "insert into aa_service (tablecode, name, namecode) values ('FW0001', '清洗', 'QX')",
         typed({{"tablecode", "F'1"}, {"name", "O'Neil"}}), "tablecode='F''1' and name='O''Neil' and typeflag=0",
         typed({{"tablecode", "FW0001"}}), "【编号】已存在，请重新输入！", ticked("useflag"), "useflag=-1"},
        {"TForm_AA_Store", "aa_store", "storeid", "01005",
         "insert into aa_store (name, namecode) values ('总仓', 'ZC')", typed({{"name", "O'Neil"}}),
         "name='O''Neil' and typeflag=0 and companyflag=0", typed({{"name", "总仓"}}), "【仓库】已存在，请重新输入！",
         ticked("useflag"), "useflag=-1"},
    };
}

class Members : public CataloguesTest {};

} // namespace

TEST_P(Members, AddRefuseChangeAndDeleteThroughEveryList)
{
    const qint64 type = machineType(QStringLiteral("空调"));
    for (const Member &m : members()) {
        SCOPED_TRACE(m.form.toStdString());
        server->exec(m.seed);
        auto list = open(m.form);
        ASSERT_TRUE(list);
        const int before = rowsOf(list.get()).rowCount();
        ASSERT_GE(before, 1);
        const qint64 stored = count("select count(*) from " + m.table);
        ScriptedCalls calls(*session);
        h.clear();

        // 新增: saved, listed; the duplicate refused with the caption's message.
        h.drivers.push_back([&](QDialog *d) {
            m.fillNew(d);
            press(d, "saveNew");
            m.fillDuplicate(d);
            press(d, "saveNew");
            EXPECT_TRUE(d->isVisible());
            d->findChild<QPushButton *>("cancelExit")->click();
            return d->result();
        });
        trigger(list.get(), frames::cmd::add);
        EXPECT_EQ(h.texts(), QStringList{m.duplicateText});
        EXPECT_EQ(count("select count(*) from " + m.table + " where " + m.newWhere), 1);
        EXPECT_EQ(rowsOf(list.get()).rowCount(), before + 1);
        EXPECT_TRUE(column(list.get(), "name").contains("O'Neil"));

        // 修改 of the seeded row: unchanged sends nothing; one field sends that field.
        rowsOf(list.get()).setCurrentRow(0);
        h.drivers.push_back([](QDialog *d) {
            press(d, "saveExit");
            EXPECT_FALSE(d->isVisible());
            return d->result();
        });
        trigger(list.get(), frames::cmd::edit);
        EXPECT_EQ(calls.count(AA_Update1), 0);
        h.drivers.push_back([&](QDialog *d) {
            m.changeOne(d);
            press(d, "saveExit");
            return d->result();
        });
        trigger(list.get(), frames::cmd::edit);
        const QString id = rowsOf(list.get()).value(0, m.key).toString();
        EXPECT_EQ(calls.lastRequest(AA_Update1).mid(0, 6),
                  (QStringList{m.table, QString(m.set).replace("%type", QString::number(type)), m.key + "=" + id,
                               m.key + "<0", m.key + "=" + id, "0"}));

        // 删除 and 全部删除 change the loaded rows without a reload.
        calls.clear();
        trigger(list.get(), frames::cmd::remove);
        EXPECT_EQ(rowsOf(list.get()).rowCount(), before);
        EXPECT_EQ(count("select count(*) from " + m.table), stored);
        EXPECT_EQ(enabled(list.get(), frames::cmd::removeAll), m.deleteAll);
        if (m.deleteAll) {
            trigger(list.get(), frames::cmd::removeAll);
            EXPECT_EQ(rowsOf(list.get()).rowCount(), 0);
            EXPECT_EQ(count("select count(*) from " + m.table), 0);
        }
        EXPECT_EQ(calls.count(AA_Query), 0);
        server->exec("delete from " + m.table);
    }
}

// Each right code of the item enables its commands of the list and its save button of
// the editor, and nothing else: one operator holds add and delete, another change and
// export.
TEST_P(Members, EachRightEnablesItsCommandsAndButton)
{
    struct Grant {
        QStringList ops;
        QStringList commands; // enabled on the list
        QString opens;        // the command that opens the editor
    };
    const Grant grants[] = {{{"03", "05"}, {"add", "delete", "deleteAll"}, "add"},
                            {{"04", "06"}, {"edit", "export"}, "edit"}};
    const QStringList writing = {"add", "edit", "delete", "deleteAll", "export"};
    machineType(QStringLiteral("空调"));
    for (const Member &m : members())
        server->exec(m.seed);
    int n = 0;
    for (const Grant &g : grants) {
        for (const Member &m : members()) {
            SCOPED_TRACE(m.form.toStdString() + " " + g.opens.toStdString());
            QStringList codes = {m.item + "02"};
            for (const QString &op : g.ops)
                codes << m.item + op;
            loginOperator(codes, QStringLiteral("操作员%1").arg(++n));
            auto list = open(m.form);
            ASSERT_TRUE(list);
            for (const QString &c : writing)
                if (list->findChild<QAction *>(c))
                    EXPECT_EQ(enabled(list.get(), c), g.commands.contains(c)) << c.toStdString();
            h.drivers.push_back([&](QDialog *d) {
                EXPECT_EQ(buttonEnabled(d, "saveNew"), g.opens == "add");
                EXPECT_EQ(buttonEnabled(d, "saveExit"), g.opens == "edit");
                d->close();
                return d->result();
            });
            trigger(list.get(), g.opens);
            EXPECT_EQ(h.dialogsRun.size(), 1);
            h.clear();
        }
    }
}

VENDREL_LIVE_BACKENDS(Members);
