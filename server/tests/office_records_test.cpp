// Notes, knowledge-base entries and vehicles through the generic write methods and
// their numbered queries on both backends: who sees and writes which rows, what the
// server keeps of a row, and the vehicles' plates, dates and deletes.
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");

class OfficeRecordsTest : public MethodTest {
protected:
    QString log() const { return fx->errorLogLines().join('\n'); }
    QString text(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toString(); }

    Answer insert(const QString &table, const QString &columns, const QString &values, const QString &key,
                  const QString &duplicate = QStringLiteral("1=0"), const QString &caption = {})
    {
        return simple(AA_Insert1, {table, columns, values, duplicate, caption, key});
    }
    Answer update(const QString &table, const QString &set, const QString &condition)
    {
        return simple(AA_Update1, {table, set, condition, QStringLiteral("1=0"), condition, "0"});
    }
    Answer remove(const QString &table, const QString &condition)
    {
        return call(AA_Delete1, {texts({table, condition, ""}), QVariant()});
    }
    // The keys of a numbered query's rows for a condition, in the query's order.
    QStringList keys(int number, const QString &key, const QString &condition = {})
    {
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << "\n" << log().toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        const int col = rows.fieldIndex(key);
        EXPECT_GE(col, 0) << key.toStdString();
        for (const auto &r : rows.rows)
            out << r.value(col).toString();
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A note and a knowledge-base entry: the same author rule over their own columns.
struct AuthoredTable {
    const char *table, *key, *time, *shared, *rights;
    int query;
};
const AuthoredTable kAuthored[] = {
    {"oa_note", "noteid", "opdate", "flag", "24023", 118},
    {"oa_study", "studyid", "optime", "typeflag", "24020", 123},
};

} // namespace

// Only the author changes or deletes his rows, administrators included; others see
// only what he shared; the author and the time of writing are the server's whatever
// the client sends.
TEST_P(OfficeRecordsTest, AuthoredRowsBelongToTheirAuthor)
{
    for (const AuthoredTable &t : kAuthored) {
        SCOPED_TRACE(t.table);
        const QString table = QString::fromLatin1(t.table), key = QString::fromLatin1(t.key),
                      time = QString::fromLatin1(t.time), shared = QString::fromLatin1(t.shared),
                      r = QString::fromLatin1(t.rights);
        const QStringList codes{r + "03", r + "04", r + "05"};
        const qint64 author = operatorWith(codes), reader = operatorWith(codes);
        actAs(author);
        auto add = [&](int flag) {
            const Answer a = insert(table, QStringLiteral("title,content,%1,opid,%2").arg(shared, time),
                                    QStringLiteral("'标题','正文',%1,999,'2001-01-01 00:00:00'").arg(flag), key);
            EXPECT_EQ(a.status, S_OK_) << log().toStdString();
            return a.result.value(1);
        };
        const QString mine = add(0), ours = add(1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where opid = ?").arg(table), {author}), 2);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 < '2002-01-01'").arg(table, time)), 0);

        // A forged author in a change is dropped; the author's own change stands.
        EXPECT_EQ(update(table, "title='改过',opid=999", key + "=" + mine).status, S_OK_) << log().toStdString();
        EXPECT_EQ(text(QStringLiteral("select title from %1 where %2 = ?").arg(table, key), {mine}), "改过");
        EXPECT_EQ(count(QStringLiteral("select opid from %1 where %2 = ?").arg(table, key), {mine}), author);

        // Another operator sees the shared row only, and neither he nor an
        // administrator changes or deletes the author's rows.
        EXPECT_EQ(keys(t.query, key), QStringList({mine, ours}));
        actAs(reader);
        EXPECT_EQ(keys(t.query, key), QStringList({ours}));
        EXPECT_EQ(keys(t.query, key, key + "=" + mine), QStringList());
        for (bool administrator : {false, true}) {
            actAs(administrator ? 1 : reader, administrator);
            update(table, "title='别人'", key + ">0");
            remove(table, key + ">0");
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where title = '改过'").arg(table)), 1);
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), 2);
        }
        actAs(author);
        EXPECT_EQ(remove(table, key + "=" + mine).status, S_OK_);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), 1);
    }
}

// 私有 and 共享 as the lists read them: the author's list labels any value but 0 共享,
// and so the others' lists show every such row. A value sent for it, on an insert or a
// change, is stored as 0 or 1; a row kept from before with another value is shared too.
TEST_P(OfficeRecordsTest, AnyNonZeroSharedFlagSharesTheRow)
{
    const struct {
        const char *sent;
        int stored;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 1}, {"-1", 1}, {"'true'", 1}};
    for (const AuthoredTable &t : kAuthored) {
        SCOPED_TRACE(t.table);
        const QString table = QString::fromLatin1(t.table), key = QString::fromLatin1(t.key),
                      shared = QString::fromLatin1(t.shared), r = QString::fromLatin1(t.rights);
        const qint64 author = operatorWith({r + "03", r + "04"}), reader = operatorWith({});
        for (const auto &c : cases) {
            SCOPED_TRACE(c.sent);
            actAs(author);
            const Answer added =
                insert(table, "title,content," + shared, QStringLiteral("'t','c',%1").arg(c.sent), key);
            ASSERT_EQ(added.status, S_OK_) << log().toStdString();
            const Answer changed = insert(table, "title,content," + shared, "'t','c',0", key);
            ASSERT_EQ(changed.status, S_OK_) << log().toStdString();
            ASSERT_EQ(update(table, shared + "=" + c.sent, key + "=" + changed.result[1]).status, S_OK_)
                << log().toStdString();
            QStringList both{added.result[1], changed.result[1]};
            std::sort(both.begin(), both.end());
            const QString condition = key + " in (" + both.join(',') + ")";
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 and %3 = ?").arg(table, condition, shared),
                            {c.stored}),
                      2);
            actAs(reader);
            EXPECT_EQ(keys(t.query, key, condition), c.stored ? both : QStringList());
        }
        const QString kept = QString::number(acc().insert(
            QStringLiteral("insert into %1 (title, content, opid, %2) values ('t', 'c', ?, -1)").arg(table, shared),
            {author}, key));
        actAs(reader);
        EXPECT_EQ(keys(t.query, key, key + "=" + kept), QStringList{kept});
    }
}

// A note's style: the flags are stored as 0/1, colours as the signed values sent.
TEST_P(OfficeRecordsTest, NoteStyleIsStoredAsSent)
{
    const qint64 author = operatorWith({"2402303", "2402304"});
    actAs(author);
    const Answer a = insert("oa_note", "title,content,flag", "'t','c',0", "noteid");
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    ASSERT_EQ(update("oa_note",
                     "font='宋体',fontsize=12,color=-2147483640,background=14215660,bold=-1,italic=0,underline=1,"
                     "strickout=-1",
                     "noteid=" + a.result[1])
                  .status,
              S_OK_)
        << log().toStdString();
    EXPECT_EQ(text("select font || ',' || fontsize || ',' || color || ',' || background || ',' || bold || ',' || "
                   "italic || ',' || underline || ',' || strickout from oa_note"),
              "宋体,12,-2147483640,14215660,1,0,1,1");
}

// 字体样式 and 背景颜色 need no right beyond the notepad's: the author restyles his note
// without the right to change notes, which its title and text still need; nobody
// restyles another's note.
TEST_P(OfficeRecordsTest, AuthorRestylesHisNoteWithoutTheChangeRight)
{
    const qint64 author = operatorWith({"2402302", "2402303"}), other = operatorWith({"2402302"});
    actAs(author);
    const Answer a = insert("oa_note", "title,content,flag", "'t','c',1", "noteid");
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const QString own = "noteid=" + a.result[1];
    const QString style = "select font || ',' || fontsize || ',' || color || ',' || background || ',' || bold || "
                          "',' || italic || ',' || underline || ',' || strickout from oa_note";
    EXPECT_EQ(update("oa_note", "font='宋体',color=-2147483640,fontsize=12,bold=-1,strickout=-1", own).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(update("oa_note", "background=255", own).status, S_OK_) << log().toStdString();
    EXPECT_EQ(text(style), "宋体,12,-2147483640,255,1,0,0,1");

    // The title and the text stay the change right's, also beside a style column.
    for (const char *set : {"title='改过'", "content='改过',bold=0"}) {
        SCOPED_TRACE(set);
        EXPECT_NE(update("oa_note", QString::fromUtf8(set), own).status, S_OK_);
        EXPECT_EQ(text("select title || ',' || content || ',' || bold from oa_note"), "t,c,1");
    }

    actAs(other);
    update("oa_note", "background=0,font='黑体'", own);
    EXPECT_EQ(text(style), "宋体,12,-2147483640,255,1,0,0,1");
}

TEST_P(OfficeRecordsTest, CategoryInUseIsNotDeleted)
{
    const qint64 used = acc().insert("insert into oa_studytype (name, tablecode, levelcode, parentid) values "
                                     "('家电', 'A', '001', -1)",
                                     {}, "studytypeid");
    const qint64 unused = acc().insert("insert into oa_studytype (name, tablecode, levelcode, parentid) values "
                                       "('空调', 'B', '002', -1)",
                                       {}, "studytypeid");
    actAs(operatorWith({"2402003", "2401905"}));
    ASSERT_EQ(insert("oa_study", "title,content,studytypeid", QStringLiteral("'t','c',%1").arg(used), "studyid").status,
              S_OK_)
        << log().toStdString();
    const Answer a = remove("oa_studytype", QStringLiteral("studytypeid=%1").arg(used));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该类别已被使用，不能删除！"));
    EXPECT_EQ(remove("oa_studytype", QStringLiteral("studytypeid=%1").arg(unused)).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_studytype"), 1);
    // The category's subtree as the list selects it.
    EXPECT_EQ(keys(123, "studytypeid", "b.levelcode like '001%'").size(), 1);
}

// An empty form saves the server's four columns; a filled plate is one vehicle's,
// empty plates are many; a cleared date is NULL; the stop flag is 0/1.
TEST_P(OfficeRecordsTest, VehiclesKeepPlatesDatesAndServerColumns)
{
    const qint64 clerk = operatorWith({"2402603", "2402604"});
    actAs(clerk);
    const Answer empty = insert("oa_vehicle", "updatetime,updateopid,billdate,opid",
                                "'2001-01-01 00:00:00',999,'2001-01-01',999", "vehicleid");
    ASSERT_EQ(empty.status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from oa_vehicle where opid = ? and updateopid = ? and billdate is not null and "
                    "updatetime is not null and carno is null and useflag = 0",
                    {clerk, clerk}),
              1);
    EXPECT_EQ(count("select count(*) from oa_vehicle where billdate < '2002-01-01' or updatetime < '2002-01-01'"), 0);

    ASSERT_EQ(insert("oa_vehicle", "carno", "''", "vehicleid").status, S_OK_);
    const Answer first = insert("oa_vehicle", "carno,shoppingdate,useflag", "'京A12345','2024-03-01',-1", "vehicleid");
    ASSERT_EQ(first.status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select useflag from oa_vehicle where vehicleid = ?", {first.result[1]}), 1);
    // Without the client's duplicate test the server still refuses the second plate.
    for (const QString &plate : {QStringLiteral("京A12345"), QStringLiteral("京A12345")}) {
        const Answer dup = insert("oa_vehicle", "carno", "'" + plate + "'", "vehicleid");
        EXPECT_EQ(dup.status, E_FAIL_);
        EXPECT_EQ(dup.result.value(0), QStringLiteral("【车牌号码】已存在，请重新输入！"));
    }
    const Answer second = insert("oa_vehicle", "carno", "'京B00001'", "vehicleid");
    ASSERT_EQ(second.status, S_OK_);
    EXPECT_EQ(update("oa_vehicle", "carno='京A12345'", "vehicleid=" + second.result[1]).status, E_FAIL_);
    EXPECT_EQ(update("oa_vehicle", "carno=''", "vehicleid=" + second.result[1]).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_vehicle where carno = ''"), 2);

    // A cleared date and stop flag; the change is stamped by the server.
    ASSERT_EQ(update("oa_vehicle", "shoppingdate=NULL,useflag=0,opid=999,billdate='2001-01-01'",
                     "vehicleid=" + first.result[1])
                  .status,
              S_OK_)
        << log().toStdString();
    EXPECT_EQ(count("select count(*) from oa_vehicle where vehicleid = ? and shoppingdate is null and useflag = 0 and "
                    "opid = ? and billdate is not null",
                    {first.result[1], clerk}),
              1);
}

// A plate with blanks around it (the ideographic blank too), in other letter case or in
// full-width letters and digits is the same plate, on an insert and on a change; a pair of
// vehicles already sharing a plate (rows from before the check) does not stop other
// vehicles' plates from being written, only a write of one of theirs.
TEST_P(OfficeRecordsTest, APlateIsHeldAgainstTheOtherVehiclesPlates)
{
    actAs(operatorWith({"2402603", "2402604"}));
    const Answer first = insert("oa_vehicle", "carno", "'京A12345'", "vehicleid");
    ASSERT_EQ(first.status, S_OK_) << log().toStdString();
    const Answer other = insert("oa_vehicle", "carno", "'京B1'", "vehicleid");
    ASSERT_EQ(other.status, S_OK_);
    const qint64 before = count("select count(*) from oa_vehicle");
    for (const QString &plate :
         {QStringLiteral("京A12345 "), QStringLiteral("京A12345   "), QStringLiteral(" 京A12345"),
          QStringLiteral("\u3000京A12345\u3000"), QStringLiteral("京a12345"), QStringLiteral("京Ａ１２３４５")}) {
        SCOPED_TRACE(plate.toStdString());
        const Answer added = insert("oa_vehicle", "carno", "'" + plate + "'", "vehicleid");
        EXPECT_EQ(added.status, E_FAIL_);
        EXPECT_EQ(added.result.value(0), QStringLiteral("【车牌号码】已存在，请重新输入！"));
        const Answer changed = update("oa_vehicle", "carno='" + plate + "'", "vehicleid=" + other.result[1]);
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_EQ(changed.result.value(0), QStringLiteral("【车牌号码】已存在，请重新输入！"));
    }
    EXPECT_EQ(count("select count(*) from oa_vehicle"), before);
    EXPECT_EQ(count("select count(*) from oa_vehicle where carno = '京B1'"), 1);
    // The vehicle's own plate with a blank more, or in another case, is still its own.
    EXPECT_EQ(update("oa_vehicle", "carno='京A12345 '", "vehicleid=" + first.result[1]).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(update("oa_vehicle", "carno='京a12345'", "vehicleid=" + first.result[1]).status, S_OK_)
        << log().toStdString();
    // Plates of blanks alone are no plates: any number of vehicles hold them.
    for (const QString &blank : {QStringLiteral(" "), QStringLiteral("\u3000")})
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(insert("oa_vehicle", "carno", "'" + blank + "'", "vehicleid").status, S_OK_)
                << log().toStdString();

    acc().exec("insert into oa_vehicle (carno) values ('京D9')");
    acc().exec("insert into oa_vehicle (carno) values ('京D9')");
    const Answer fresh = insert("oa_vehicle", "carno", "'京E1'", "vehicleid");
    EXPECT_EQ(fresh.status, S_OK_) << fresh.result.value(0).toStdString();
    EXPECT_EQ(update("oa_vehicle", "carno='京E2'", "vehicleid=" + other.result[1]).status, S_OK_);
    const qint64 twin = count("select max(vehicleid) from oa_vehicle where carno = '京D9'");
    EXPECT_EQ(update("oa_vehicle", "carno='京D9',remark='x'", QStringLiteral("vehicleid=%1").arg(twin)).status,
              E_FAIL_);
}

// The server holds a vehicle's texts to their limits in bytes (a Chinese character two),
// on an insert and on a change, and writes nothing of a refused one.
TEST_P(OfficeRecordsTest, VehicleTextsWithinTheirLimits)
{
    actAs(operatorWith({"2402603", "2402604"}));
    const QString wide10(10, QChar(0x7EA2)), wide11(11, QChar(0x7EA2));
    const struct {
        QString column, value;
        const char *refused; // empty: accepted
    } cases[] = {
        {"color", wide10, ""},
        {"color", wide11, "颜色太长，请重新输入！"},
        {"carno", QString(25, QChar(0x4EAC)), ""},
        {"carno", QString(26, QChar(0x4EAC)), "车牌号码太长！"},
        {"remark", QString(250, QChar(0x5907)), ""},
        {"remark", QString(251, QChar(0x5907)), "备注太长！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column.toStdString() + " " + std::to_string(c.value.size()));
        const qint64 before = count("select count(*) from oa_vehicle");
        const Answer a = insert("oa_vehicle", c.column, "'" + c.value + "'", "vehicleid");
        if (*c.refused) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refused));
            EXPECT_EQ(count("select count(*) from oa_vehicle"), before);
        } else {
            EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        }
    }
    const Answer plain = insert("oa_vehicle", "adr", "'路'", "vehicleid");
    ASSERT_EQ(plain.status, S_OK_);
    const Answer longer = update("oa_vehicle", "adr='" + QString(51, QChar(0x8DEF)) + "'", "vehicleid=" + plain.result[1]);
    EXPECT_EQ(longer.status, E_FAIL_);
    EXPECT_EQ(longer.result.value(0), QStringLiteral("地址太长，请重新输入！"));
    EXPECT_EQ(count("select count(*) from oa_vehicle where adr = '路'"), 1);
}

// A vehicle's maintenance mileage is never negative, on an insert or a change; 0 and a
// fraction are kept.
TEST_P(OfficeRecordsTest, VehicleMileageIsNotNegative)
{
    actAs(operatorWith({"2402603", "2402604"}));
    const Answer a = insert("oa_vehicle", "carno,maintenancemileage", "'京C1',0.5", "vehicleid");
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const QString id = a.result[1];
    for (const QString &mileage : {QStringLiteral("-5"), QStringLiteral("-0.01")}) {
        SCOPED_TRACE(mileage.toStdString());
        const Answer added = insert("oa_vehicle", "carno,maintenancemileage", "'京C2'," + mileage, "vehicleid");
        EXPECT_EQ(added.status, E_FAIL_);
        EXPECT_EQ(added.result.value(0), QStringLiteral("保养里程不能为负数！"));
        const Answer changed = update("oa_vehicle", "maintenancemileage=" + mileage, "vehicleid=" + id);
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_EQ(changed.result.value(0), QStringLiteral("保养里程不能为负数！"));
    }
    EXPECT_EQ(count("select count(*) from oa_vehicle"), 1);
    EXPECT_EQ(count("select count(*) from oa_vehicle where maintenancemileage = 0.5"), 1);
    EXPECT_EQ(update("oa_vehicle", "maintenancemileage=0", "vehicleid=" + id).status, S_OK_) << log().toStdString();
}

// A note's and an entry's title and text: never empty, and within their limits in bytes
// (a Chinese character two), on an insert and on a change; nothing of a refused one is
// written. An entry's text of the whole 4000 bytes its editor allows, and a note's of
// 3600 bytes of quotes, fit the value list a write carries.
TEST_P(OfficeRecordsTest, TitlesAndTextsOfNotesAndEntriesWithinTheirLimits)
{
    auto wide = [](int bytes) { return QString(bytes / 2, QChar(0x8BB0)); };
    struct Case {
        QString title, text;
        const char *refused; // empty: accepted
    };
    const struct {
        const char *table, *key, *rights;
        QList<Case> inserts, changes;
    } tables[] = {
        {"oa_note",
         "noteid",
         "24023",
         {{wide(50), wide(3600), ""},
          {"标题", QString(3600, QLatin1Char('\'')).replace("'", "''"), ""},
          {wide(52), "正文", "标题内容太长，请重新输入！"},
          {"标题", wide(3602), "内容太长！"},
          {"", "正文", "标题内容不能为空！"},
          {"标题", "  ", "内容不能为空！"}},
         {{wide(52), {}, "标题内容太长，请重新输入！"},
          {{}, wide(3602), "内容太长！"},
          {"", {}, "标题内容不能为空！"},
          {{}, "", "内容不能为空！"}}},
        {"oa_study",
         "studyid",
         "24020",
         {{wide(100), wide(4000), ""},
          {"标题", wide(4002), "内容太长！"},
          {wide(102), "正文", "标题内容太长，请重新输入！"},
          {"", "正文", "标题内容不能为空！"},
          {"标题", "  ", "内容不能为空！"}},
         {{wide(102), {}, "标题内容太长，请重新输入！"}, {" ", {}, "标题内容不能为空！"}}},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(t.table);
        const QString table = QString::fromLatin1(t.table), key = QString::fromLatin1(t.key),
                      r = QString::fromLatin1(t.rights);
        actAs(operatorWith({r + "03", r + "04"}));
        const QString rows = QStringLiteral("select count(*) from %1").arg(table);
        for (const Case &c : t.inserts) {
            SCOPED_TRACE(std::to_string(c.title.size()) + " " + std::to_string(c.text.size()));
            const qint64 before = count(rows);
            const Answer a = insert(table, "title,content", "'" + c.title + "','" + c.text + "'", key);
            if (*c.refused) {
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refused));
                EXPECT_EQ(count(rows), before);
            } else {
                EXPECT_EQ(a.status, S_OK_) << log().toStdString();
            }
        }
        const Answer plain = insert(table, "title,content", "'短','短'", key);
        ASSERT_EQ(plain.status, S_OK_) << log().toStdString();
        const QString own = key + "=" + plain.result[1];
        for (const Case &c : t.changes) {
            const QString set = c.title.isNull() ? "content='" + c.text + "'" : "title='" + c.title + "'";
            SCOPED_TRACE(set.left(20).toStdString());
            const Answer a = update(table, set, own);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refused));
        }
        EXPECT_EQ(text(QStringLiteral("select title || content from %1 where %2").arg(table, own)), "短短");
    }
}

// The editor picks an entry's category from the tree or leaves it empty: a save that
// gives it one not on file is refused with the picker's text and writes nothing.
TEST_P(OfficeRecordsTest, AnEntryIsGivenACategoryOfTheTreeOrNone)
{
    const qint64 category = acc().insert("insert into oa_studytype (name, tablecode, levelcode, parentid) values "
                                         "('家电', 'A', '001', -1)",
                                         {}, "studytypeid");
    actAs(operatorWith({"2402003", "2402004"}));
    const QString none = QStringLiteral("该类别不存在，请重新选择！");
    const struct {
        const char *what;
        QString value;
        QString refused; // empty: saved
    } cases[] = {
        {"a category of the tree", QString::number(category), {}},
        {"none", "null", {}},
        {"a category not on file", "99999", none},
        {"a category below 0", "-1", none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from oa_study");
        const Answer a = insert("oa_study", "title,content,studytypeid", "'t','c'," + c.value, "studyid");
        EXPECT_EQ(a.result.value(0), c.refused) << log().toStdString();
        EXPECT_EQ(count("select count(*) from oa_study"), before + (c.refused.isEmpty() ? 1 : 0));
        // The same category given by a change of an entry of the tree's category.
        const Answer made =
            insert("oa_study", "title,content,studytypeid", QStringLiteral("'t','c',%1").arg(category), "studyid");
        ASSERT_EQ(made.status, S_OK_) << log().toStdString();
        const QString own = "studyid=" + made.result.value(1);
        const Answer changed = update("oa_study", "studytypeid=" + c.value, own);
        EXPECT_EQ(changed.result.value(0), c.refused) << log().toStdString();
        if (!c.refused.isEmpty())
            EXPECT_EQ(count("select studytypeid from oa_study where " + own), category);
    }
}

// A vehicle's department box lists the departments, its salesman box the staff in use
// with the salesman flag: an insert or change that names another is refused with the
// box's text and writes nothing; a vehicle whose salesman lost the flag since keeps him
// through its other changes (the editor sends only what changed).
TEST_P(OfficeRecordsTest, AVehiclesDepartmentAndSalesmanAreOfThoseTheBoxesList)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('配送部')", {}, "departmentid");
    const auto member = [&](const char *code, int salesman, int useflag) {
        return acc().insert("insert into aa_staff (tablecode, name, salesman, useflag) values (?, ?, ?, ?)",
                            {QString::fromLatin1(code), QString::fromLatin1(code), salesman, useflag}, "staffid");
    };
    const qint64 salesman = member("S1", 1, 0), clerk = member("C1", 0, 0), left = member("L1", 1, 1);
    actAs(operatorWith({"2402603", "2402604"}));
    const QString noDepartment = QStringLiteral("该业务部门不存在，请重新选择！");
    const QString noSalesman = QStringLiteral("该业务员不存在，请重新选择！");
    const struct {
        const char *what, *column;
        QString value, refused; // refused empty: saved
    } cases[] = {
        {"a department on file", "departmentid", QString::number(department), {}},
        {"no department", "departmentid", "NULL", {}},
        {"a department not on file", "departmentid", "99999", noDepartment},
        {"a salesman in use", "salesmanid", QString::number(salesman), {}},
        {"no salesman", "salesmanid", "NULL", {}},
        {"a clerk without the salesman flag", "salesmanid", QString::number(clerk), noSalesman},
        {"a salesman who left", "salesmanid", QString::number(left), noSalesman},
        {"a member not on file", "salesmanid", "99999", noSalesman},
    };
    int plate = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString column = QString::fromLatin1(c.column);
        const qint64 before = count("select count(*) from oa_vehicle");
        const Answer a =
            insert("oa_vehicle", "carno," + column, QStringLiteral("'京D%1',").arg(++plate) + c.value, "vehicleid");
        EXPECT_EQ(a.result.value(0), c.refused) << log().toStdString();
        EXPECT_EQ(count("select count(*) from oa_vehicle"), before + (c.refused.isEmpty() ? 1 : 0));
        const Answer made = insert("oa_vehicle", "carno", QStringLiteral("'京E%1'").arg(plate), "vehicleid");
        ASSERT_EQ(made.status, S_OK_) << log().toStdString();
        const QString own = "vehicleid=" + made.result.value(1);
        const Answer changed = update("oa_vehicle", column + "=" + c.value + ",color='红'", own);
        EXPECT_EQ(changed.result.value(0), c.refused) << log().toStdString();
        EXPECT_EQ(count("select count(*) from oa_vehicle where color = '红' and " + own), c.refused.isEmpty() ? 1 : 0);
    }
    // He loses the flag, then leaves: his vehicle's other fields still change.
    const Answer his = insert("oa_vehicle", "carno,salesmanid", QStringLiteral("'京F1',%1").arg(salesman), "vehicleid");
    ASSERT_EQ(his.status, S_OK_) << log().toStdString();
    for (const char *lost :
         {"update aa_staff set salesman = 0 where staffid = ?", "update aa_staff set useflag = 1 where staffid = ?"}) {
        SCOPED_TRACE(lost);
        acc().exec(QString::fromLatin1(lost), {salesman});
        const Answer a = update("oa_vehicle", "color='蓝'", "vehicleid=" + his.result.value(1));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }
    EXPECT_EQ(count("select salesmanid from oa_vehicle where color = '蓝'"), salesman);
}

// The archive's search modes and the picker's: stopped or in use, by plate and names.
TEST_P(OfficeRecordsTest, VehicleSearches)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
    const qint64 salesman = operatorWith({}, QStringLiteral("王五"));
    const qint64 v1 = acc().insert("insert into oa_vehicle (carno, useflag, departmentid, salesmanid) values "
                                   "('京A1', 0, ?, ?)",
                                   {department, salesman}, "vehicleid");
    const qint64 v2 = acc().insert("insert into oa_vehicle (carno, useflag) values ('京B2', 1)", {}, "vehicleid");
    const qint64 v3 = acc().insert("insert into oa_vehicle (carno, useflag) values ('津C_3', 0)", {}, "vehicleid");
    const QString s1 = QString::number(v1), s2 = QString::number(v2), s3 = QString::number(v3);
    const struct {
        const char *condition;
        QStringList rows;
    } cases[] = {
        {"", {s1, s2, s3}},
        {" a.useflag=1", {s2}},
        {" a.useflag=0", {s1, s3}},
        {"a.carno like '%京%' and a.useflag=0", {s1}},
        {"c.name like '%售后%'", {s1}},
        {"d.name = '王五'", {s1}},
        {"a.vehicleid>0 and a.useflag=0", {s1, s3}},
    };
    for (const auto &c : cases) {
        QStringList want = c.rows;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(keys(206, "vehicleid", QString::fromUtf8(c.condition)), want) << c.condition;
    }
}

// The vehicle trips (the delivery orders that name a vehicle, with the vehicle and the
// customer), periods of the server's date, the operator's scope of delivery orders,
// and a vehicle's latest delivery in the vehicle list.
TEST_P(OfficeRecordsTest, VehicleTripsAndTheLatestDelivery)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    const qint64 own = operatorWith({"2700202"}, QStringLiteral("业务甲"));
    const qint64 customer =
        acc().insert("insert into aa_company (name, namecode, customer) values ('甲公司', 'JGS', 1)", {}, "companyid");
    const qint64 v1 = acc().insert("insert into oa_vehicle (carno, driver, useflag) values ('京A1', '老王', 0)", {},
                                   "vehicleid");
    const qint64 v2 = acc().insert("insert into oa_vehicle (carno, remark, useflag) values ('京B2', '备用车', 1)", {},
                                   "vehicleid");
    const qint64 idle = acc().insert("insert into oa_vehicle (carno) values ('京C3')", {}, "vehicleid");
    auto order = [&](const char *code, int type, const QVariant &vehicle, const QDateTime &at, qint64 salesman) {
        return QString::number(acc().insert("insert into ex_express (billcode, billtype, vehicleid, billdate, "
                                            "customerid, linkman, salesmanid) values (?, ?, ?, ?, ?, '张三', ?)",
                                            {QString::fromLatin1(code), type, vehicle, at, customer, salesman},
                                            "expressid"));
    };
    const QString today = order("PS1", 1, v1, QDateTime(QDate(2026, 3, 5), QTime(9, 30)), own);
    const QString month = order("PS2", 0, v1, QDateTime(QDate(2026, 3, 1), QTime(18, 0)), 0);
    const QString earlier = order("PS3", 0, v2, QDateTime(QDate(2026, 2, 1), QTime(8, 0)), 0);
    order("PS4", 0, QVariant(), QDateTime(QDate(2026, 3, 5), QTime(8, 0)), 0);
    order("PS5", 0, 0, QDateTime(QDate(2026, 3, 5), QTime(8, 0)), 0);

    const struct {
        const char *condition;
        QStringList rows;
    } cases[] = {
        {"", {today, month, earlier}},
        {" convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)", {today}},
        {" convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)", {today, month}},
        {" b.carno like '%A%' and a.expressid>0", {today, month}},
        {" b.remark like '%备用%'", {earlier}},
        {" (c.name like '%JG%' or c.namecode like '%JG%')", {today, month, earlier}},
        {" a.linkman like '%张%' and convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)", {today}},
    };
    for (const auto &c : cases) {
        QStringList want = c.rows;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(keys(207, "expressid", QString::fromUtf8(c.condition)), want) << c.condition;
    }
    ASSERT_EQ(keys(207, "expressid").size(), 3);
    const RowPacket &rows = fx->session().queryClt;
    for (int r = 0; r < 3; ++r)
        if (rows.value(r, QStringLiteral("expressid")).toString() == today) {
            EXPECT_EQ(rows.value(r, QStringLiteral("by_billtype")).toString(), QStringLiteral("拉货"));
            EXPECT_EQ(rows.value(r, QStringLiteral("by_billcode")).toString(), QStringLiteral("PS1"));
            EXPECT_EQ(rows.value(r, QStringLiteral("by_customer")).toString(), QStringLiteral("甲公司"));
            EXPECT_EQ(rows.value(r, QStringLiteral("driver")).toString(), QStringLiteral("老王"));
        }

    // An operator who sees only his own business sees only his own orders' trips.
    const qint64 was = fx->session().operatorId;
    const bool wasAdministrator = fx->session().isAdministrator;
    actAs(own);
    EXPECT_EQ(keys(207, "expressid"), QStringList{today});

    // The latest delivery of each vehicle; none for a vehicle without orders or with a
    // cancelled one only.
    acc().exec("insert into ex_express (billcode, vehicleid, billdate, billstate) values ('PS6', ?, ?, 20)",
               {idle, QDateTime(QDate(2026, 3, 4), QTime(8, 0))});
    actAs(was, wasAdministrator);
    EXPECT_EQ(keys(206, "vehicleid").size(), 3);
    const RowPacket &vehicles = fx->session().queryClt;
    for (int r = 0; r < int(vehicles.rows.size()); ++r) {
        const qint64 id = vehicles.value(r, QStringLiteral("vehicleid")).toLongLong();
        const QVariant latest = vehicles.value(r, QStringLiteral("by_regdate"));
        SCOPED_TRACE(id);
        if (id == idle)
            EXPECT_TRUE(latest.isNull() || latest.toString().isEmpty());
        else
            EXPECT_EQ(latest.toDateTime().date(), id == v1 ? QDate(2026, 3, 5) : QDate(2026, 2, 1));
    }
}

// Deleting one vehicle, all of them, and a vehicle still named by delivery orders.
TEST_P(OfficeRecordsTest, VehicleDeletes)
{
    actAs(operatorWith({"2402603", "2402605"}));
    for (const char *plate : {"'A'", "'B'", "'C'"})
        ASSERT_EQ(insert("oa_vehicle", "carno", QString::fromLatin1(plate), "vehicleid").status, S_OK_);
    const qint64 a = count("select vehicleid from oa_vehicle where carno = 'A'");
    EXPECT_EQ(remove("oa_vehicle", QStringLiteral("vehicleid=%1").arg(a)).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_vehicle"), 2);

    // Delivery orders name their vehicle (the column comes with the delivery orders).
    if (!acc().columns("ex_express").contains("vehicleid", Qt::CaseInsensitive))
        acc().exec("alter table ex_express add column vehicleid integer");
    gatecache::invalidateAll();
    const qint64 b = count("select vehicleid from oa_vehicle where carno = 'B'");
    acc().exec("insert into ex_express (billcode, vehicleid) values ('PS1', ?)", {b});
    const Answer kept = remove("oa_vehicle", QStringLiteral("vehicleid=%1").arg(b));
    EXPECT_EQ(kept.status, E_FAIL_);
    EXPECT_EQ(kept.result.value(0), QStringLiteral("该记录已在【配送单】中使用，不能删除！"));
    EXPECT_EQ(remove("oa_vehicle", "").status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from oa_vehicle"), 2);
    acc().exec("delete from ex_express");
    EXPECT_EQ(remove("oa_vehicle", "").status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_vehicle"), 0);
}

// Shared documents: the uploader and the upload time are the server's, only the
// uploader changes or deletes his document, and a document is fetched by those its
// share list names by whole name, its uploader, an administrator, or anyone while
// the list is empty.
TEST_P(OfficeRecordsTest, SharedDocumentsFollowUploaderAndShareList)
{
    keepFilesInHome();
    const qint64 uploader = operatorWith({"2402103", "2402104", "2402105"}, QStringLiteral("张三"));
    const qint64 named = operatorWith({"2402104", "2402105"}, QStringLiteral("李四"));
    const qint64 inside = operatorWith({}, QStringLiteral("李"));
    const QByteArray bytes("report");
    auto upload = [&](const QString &shareUser) {
        const Answer a = call(OA_ShareDoc, {texts({"0", "opid,opdate,filename,shareuser",
                                                   "999,'2001-01-01 00:00:00','R.DOC','" + shareUser + "'", "R.DOC",
                                                   "0"}),
                                            QVariant(bytes), QVariant()});
        return a.status == S_OK_ ? a.result.value(1) : QString();
    };
    actAs(named);
    EXPECT_EQ(upload(""), QString()) << "adding needs its right";
    actAs(uploader);
    const QString listed = upload(QStringLiteral("王五、李四")), open = upload(QString());
    ASSERT_FALSE(listed.isEmpty() || open.isEmpty()) << log().toStdString();
    EXPECT_EQ(count("select count(*) from oa_sharedoc where opid = ? and opdate >= '2002-01-01'", {uploader}), 2);

    auto fetched = [&](const QString &id) {
        const Answer v = call(AA_ViewPic, {texts({"4", id}), QVariant(), QVariant()});
        EXPECT_EQ(v.status, S_OK_);
        return v.result.value(0) == QStringLiteral("1") && v.args[1].toByteArray() == bytes;
    };
    const struct {
        qint64 who;
        bool administrator;
        QString doc;
        bool seen;
    } cases[] = {
        {uploader, false, listed, true}, {named, false, listed, true}, {inside, false, listed, false},
        {1, true, listed, true},         {inside, false, open, true},
    };
    for (const auto &c : cases) {
        actAs(c.who, c.administrator);
        EXPECT_EQ(fetched(c.doc), c.seen) << c.who << " " << c.doc.toStdString();
    }

    // Another operator, even one holding the rights, neither changes nor deletes it.
    actAs(named);
    EXPECT_EQ(call(OA_ShareDoc, {texts({"1", "", "remark='改'", "", listed}), QVariant(), QVariant()}).status, E_FAIL_);
    EXPECT_EQ(call(OA_ShareDoc, {texts({"2", "", "", "R.DOC", listed}), QVariant(), QVariant()}).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from oa_sharedoc where remark is null"), 2);
    // The uploader changes the share columns only.
    actAs(uploader);
    EXPECT_EQ(call(OA_ShareDoc, {texts({"1", "", "opid=999", "", listed}), QVariant(), QVariant()}).status, E_FAIL_);
    EXPECT_EQ(call(OA_ShareDoc, {texts({"1", "", "remark='改'", "", listed}), QVariant(), QVariant()}).status, S_OK_);
    EXPECT_EQ(call(OA_ShareDoc, {texts({"2", "", "", "R.DOC", listed}), QVariant(), QVariant()}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_sharedoc"), 1);
}

// A shared document's texts within the editor's limits in bytes (a Chinese character
// two): a longer one is refused with the method's text and nothing of it is written.
TEST_P(OfficeRecordsTest, SharedDocumentTextsWithinTheirLimits)
{
    keepFilesInHome();
    actAs(operatorWith({"2402103", "2402104"}));
    auto wide = [](int bytes) { return QString(bytes / 2, QChar(0x6587)); };
    auto upload = [&](const QString &column, const QString &value, const QString &file) {
        return call(OA_ShareDoc, {texts({"0", "filename," + column, "'" + file + "','" + value + "'", file, "0"}),
                                  QVariant(QByteArray("doc")), QVariant()});
    };
    const struct {
        const char *column;
        int limit;
    } limits[] = {{"filetype", 50}, {"filesize", 50}, {"sharename", 50}, {"shareuser", 500}, {"remark", 100}};
    for (const auto &l : limits) {
        SCOPED_TRACE(l.column);
        const QString column = QString::fromLatin1(l.column);
        const Answer fits = upload(column, wide(l.limit), "A.DOC");
        EXPECT_EQ(fits.status, S_OK_) << log().toStdString();
        const qint64 rows = count("select count(*) from oa_sharedoc");
        const Answer longer = upload(column, wide(l.limit + 2), "B.DOC");
        EXPECT_EQ(longer.status, E_FAIL_);
        EXPECT_EQ(longer.result, (QStringList{"保存失败！", "0", ""}));
        EXPECT_EQ(count("select count(*) from oa_sharedoc"), rows);
    }
    // The file's name, which the method takes from the request.
    EXPECT_EQ(upload("remark", "", wide(46) + ".DOC").status, S_OK_) << log().toStdString();
    const qint64 rows = count("select count(*) from oa_sharedoc");
    EXPECT_EQ(upload("remark", "", wide(48) + ".DOC").status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from oa_sharedoc"), rows);

    // A change is held to the same limits.
    const QString id = upload("remark", "短", "C.DOC").result.value(1);
    ASSERT_NE(id, QString("0"));
    for (const QString &set : {"shareuser='" + wide(502) + "'", "sharename='" + wide(52) + "',remark='改'"}) {
        const Answer a = call(OA_ShareDoc, {texts({"1", "", set, "", id}), QVariant(), QVariant()});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
    }
    EXPECT_EQ(text("select remark from oa_sharedoc where sharedocid = ?", {id}), "短");
}

// A share list typed by hand may part its names with commas or semicolons as well as
// with 、: each name it holds opens the document (a typed "王五,李四" shut out both),
// while a name that is only a part of a listed one still does not.
TEST_P(OfficeRecordsTest, ATypedShareListOpensToEachNameItHolds)
{
    keepFilesInHome();
    const qint64 uploader = operatorWith({"2402103"}, QStringLiteral("张三"));
    const qint64 named = operatorWith({}, QStringLiteral("李四"));
    const qint64 part = operatorWith({}, QStringLiteral("李"));
    const struct {
        const char *list;
        bool opens;
    } cases[] = {
        {"王五、李四", true}, {"王五,李四", true},    {"王五，李四", true},    {"王五;李四", true},
        {"王五；李四", true}, {"王五、 李四 ", true}, {"李四五、王五", false}, {"王五，李四五", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        actAs(uploader);
        const Answer up =
            call(OA_ShareDoc, {texts({"0", "filename,shareuser",
                                      QStringLiteral("'R.DOC','%1'").arg(QString::fromUtf8(c.list)), "R.DOC", "0"}),
                               QVariant(QByteArray("doc")), QVariant()});
        ASSERT_EQ(up.status, S_OK_) << log().toStdString();
        for (const auto &[who, opens] : {std::pair{named, c.opens}, std::pair{part, false}}) {
            actAs(who);
            const Answer v = call(AA_ViewPic, {texts({"4", up.result.value(1)}), QVariant(), QVariant()});
            EXPECT_EQ(v.status, S_OK_);
            EXPECT_EQ(v.result.value(0), opens ? QStringLiteral("1") : QStringLiteral("0")) << who;
        }
    }
}

// A member's name is stored as typed, a blank before or after it included, and the staff
// chooser joins the names as stored: blanks around a name count no more on his side than
// on the list's, so that he opens what was shared with him (he was shut out), while a
// name that differs by more still does not.
TEST_P(OfficeRecordsTest, AMemberWhoseNameHasBlanksAroundItOpensWhatNamesHim)
{
    keepFilesInHome();
    const qint64 uploader = operatorWith({"2402103"}, QStringLiteral("张三"));
    const struct {
        const char *member, *list;
        bool opens;
    } cases[] = {
        {"赵六 ", "王五、赵六 ", true}, {"钱二 ", "钱二 、王五", true}, {" 孙七", "王五、 孙七", true},
        {"吴九 ", "吴九十 ", false},    {"郑十 ", "王五、郑", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        const qint64 member = operatorWith({}, QString::fromUtf8(c.member));
        actAs(uploader);
        const Answer up =
            call(OA_ShareDoc, {texts({"0", "filename,shareuser",
                                      QStringLiteral("'R.DOC','%1'").arg(QString::fromUtf8(c.list)), "R.DOC", "0"}),
                               QVariant(QByteArray("doc")), QVariant()});
        ASSERT_EQ(up.status, S_OK_) << log().toStdString();
        actAs(member);
        const Answer v = call(AA_ViewPic, {texts({"4", up.result.value(1)}), QVariant(), QVariant()});
        EXPECT_EQ(v.status, S_OK_);
        EXPECT_EQ(v.result.value(0), c.opens ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// The type and size a shared document is listed with are those of the file the server
// keeps: its name's extension in capitals and its whole kilobytes ("0K" below 1024
// bytes), whatever the request says of them.
TEST_P(OfficeRecordsTest, ASharedDocumentIsListedWithItsFilesTypeAndSize)
{
    keepFilesInHome();
    actAs(operatorWith({"2402103"}));
    const struct {
        const char *file;
        int bytes;
        const char *sentType, *sentSize, *type, *size;
    } cases[] = {
        {"PLAN.DOC", 1023, ".DOC", "0K", ".DOC", "0K"}, {"PLAN.DOC", 2048, ".EXE", "0K", ".DOC", "2K"},
        {"plan.xls", 5000, "", "", ".XLS", "4K"},       {"README", 10, ".TXT", "9K", "", "0K"},
        {"A.TAR.GZ", 3072, ".TAR", "1K", ".GZ", "3K"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = QString::fromLatin1(c.file);
        const Answer a =
            call(OA_ShareDoc, {texts({"0", "filename,filetype,filesize",
                                      QStringLiteral("'%1','%2','%3'").arg(file, c.sentType, c.sentSize), file, "0"}),
                               QVariant(QByteArray(c.bytes, 'x')), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
        const RowPacket r =
            acc().query("select filetype, filesize from oa_sharedoc where sharedocid = ?", {a.result.value(1)});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0].value(0).toString(), QString::fromLatin1(c.type));
        EXPECT_EQ(r.rows[0].value(1).toString(), QString::fromLatin1(c.size));
    }
}

// A document's file name is its label only (the file is kept under the document's id):
// one holding two dots in a row, such as 报价..V2.XLS, is kept as any other name, where it
// was refused with 保存失败！ and an error-log line. "." and ".." and a name holding a
// control character are still refused.
TEST_P(OfficeRecordsTest, ADocumentNamedWithTwoDotsInARowIsKept)
{
    keepFilesInHome();
    actAs(operatorWith({"2402103"}));
    const struct {
        QString name;
        bool kept;
    } cases[] = {
        {QStringLiteral("报价..V2.XLS"), true}, {QStringLiteral("..DOC"), true},
        {QStringLiteral("A...B"), true},        {QStringLiteral(".."), false},
        {QStringLiteral("."), false},           {QStringLiteral("A") + QChar(1) + QStringLiteral("B.DOC"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const int lines = logLines();
        const Answer a = call(
            OA_ShareDoc, {texts({"0", "sharename", "'报价'", c.name, "0"}), QVariant(QByteArray("doc")), QVariant()});
        EXPECT_EQ(a.status, c.kept ? S_OK_ : E_FAIL_) << log().toStdString();
        if (!c.kept)
            continue;
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(text("select filename from oa_sharedoc where sharedocid = ?", {a.result.value(1)}), c.name);
        const Answer v = call(AA_ViewPic, {texts({"4", a.result.value(1)}), QVariant(), QVariant()});
        EXPECT_EQ(v.result.value(0), QStringLiteral("1"));
        EXPECT_EQ(v.args[1].toByteArray(), QByteArray("doc"));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OfficeRecordsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
