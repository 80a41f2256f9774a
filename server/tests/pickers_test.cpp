// SPDX-License-Identifier: GPL-3.0-or-later
// The server side of the shared pickers, trees and order pictures on both backends:
// AA_Tree1 writes only the six classification trees, each under its kind's rights;
// a class with children or named by a record is never deleted, and a tree is not
// cleared while a record names one of its classes; full-length names and codes fit,
// and a code is the same code with trailing blanks;
// order pictures are stored only as whole JPEG pictures and only for holders of the
// kind's 图片管理 codes, and are changed and shown only for orders on file inside the
// operator's order-list scope or on one of whose work orders he is a technician (a
// cancelled work order gives its technicians nothing).
#include "common/protocol.h"
#include "server/core/admission.h"
#include "server/core/gatecache.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/jpegsample.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/queries/catalogue.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <memory>
#include <thread>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::jpegSample;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kHasChildren = QStringLiteral("该类别包含下级分类，请先删除下级分类！");
const QString kClassInUse = QStringLiteral("该类别已被使用，不能删除！");

struct TreeKind {
    const char *table;
    const char *key;
    const char *item; // add item+"03", modify "04", delete "05"
};
const TreeKind kTrees[] = {
    {"aa_servicetype", "servicetypeid", "01012"},   {"aa_customertype", "customertypeid", "02001"},
    {"aa_providertype", "providertypeid", "02004"}, {"aa_goodstype", "goodstypeid", "22001"},
    {"oa_studytype", "studytypeid", "24019"},       {"st_assetstype", "assetstypeid", "22025"},
};

class PickersServer : public MethodTest {
protected:
    void prepare() override { keepFilesInHome(); }

    struct Answer {
        qint32 status = 0;
        QStringList result;
    };
    Answer call(int dispid, QVariantList args)
    {
        Answer a;
        a.status = fx->call(dispid, args).status;
        for (const auto &v : args.last().toList())
            a.result << v.toString();
        return a;
    }
    // AA_Tree1 with the one array its mode names.
    Answer tree(int mode, const QStringList &request)
    {
        return call(AA_Tree1,
                    {mode, texts(mode == 0 ? request : QStringList(6)), texts(mode == 1 ? request : QStringList(8)),
                     texts(mode == 2 ? request : QStringList(2)), QVariant()});
    }
    Answer insertNode(const QString &table, const QString &key, const QString &name, const QString &code,
                      qint64 parent = -1)
    {
        auto q = [](QString s) {
            return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        };
        return tree(0, {table,
                        q(name) + QLatin1Char(',') + q(name.left(10)) + QLatin1Char(',') + q(code) + QLatin1Char(',') +
                            QString::number(parent),
                        QStringLiteral("tablecode=") + q(code), key, QString::number(parent), ""});
    }
    Answer deleteRows(const QString &table, const QString &condition)
    {
        return call(AA_Delete1, {texts({table, condition, ""}), QVariant()});
    }
    Answer editPicture(const QStringList &request, const QByteArray &bytes)
    {
        return call(AA_EditPic, {texts(request), QVariant(bytes), QVariant()});
    }
    // A work order of billtype (0 installation, 1 repair) for order with the technician on
    // it, in state (0 open, 1 completed, 20 cancelled).
    void dispatch(qint64 technician, int billtype, qint64 order, int state = 0)
    {
        const qint64 work =
            acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, ?, ?)",
                         {billtype, state, order}, QStringLiteral("workdetailid"));
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {work, technician});
    }
    // Where the operator works as technician beside an order that is not his: on one of
    // its work orders (open, completed, or cancelled), on a work order of another order of
    // its kind, or on a work order of the other kind whose order has the same number.
    enum class Works { Nowhere, OnIt, OnItCompleted, OnItCancelled, OnAnother, OnTheOtherKind };
    void dispatchAs(Works w, qint64 technician, int billtype, const char *table, const char *key, qint64 order)
    {
        if (w == Works::OnIt)
            dispatch(technician, billtype, order);
        else if (w == Works::OnItCompleted)
            dispatch(technician, billtype, order, 1);
        else if (w == Works::OnItCancelled)
            dispatch(technician, billtype, order, 20);
        else if (w == Works::OnTheOtherKind)
            dispatch(technician, 1 - billtype, order);
        else if (w == Works::OnAnother)
            dispatch(technician, billtype,
                     acc().insert(QStringLiteral("insert into %1 (billcode) values ('Y')").arg(QLatin1String(table)), {},
                                  QLatin1String(key)));
    }
    qint64 idOf(const QString &table, const QString &key, const QString &code)
    {
        return count(QStringLiteral("select %1 from %2 where tablecode=?").arg(key, table), {code});
    }

    // A staff member in a group of his own holding the codes; the session acts as him.
    using MethodTest::actAs;
    void actAs(const QStringList &codes) { actAs(operatorWith(codes)); }
};

} // namespace

TEST_P(PickersServer, TreeWritesNameOnlyTheClassificationTrees)
{
    for (const char *table : {"aa_worktype", "aa_company", "xt_authority", "aa_goods"}) {
        SCOPED_TRACE(table);
        const int before = logLines();
        const Answer a = tree(2, {table, ""});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("删除失败！"));
        EXPECT_EQ(logLines(), before + 1) << "one line naming the refusal";
    }
    acc().exec("insert into aa_worktype (name) values ('上门')");
    EXPECT_EQ(count("select count(*) from aa_worktype"), 1);
    EXPECT_EQ(tree(0, {"aa_worktype", "'x','x','x',-1", "tablecode='x'", "worktypeid", "-1", ""}).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_worktype"), 1);
}

TEST_P(PickersServer, EachTreeIsWrittenUnderItsOwnKindsRights)
{
    for (const TreeKind &k : kTrees) {
        SCOPED_TRACE(k.table);
        const QString item = QString::fromLatin1(k.item);
        // Another kind's rights let nothing through.
        const QString other = QString::fromLatin1(&k == &kTrees[0] ? kTrees[1].item : kTrees[0].item);
        actAs({other + "03", other + "04", other + "05"});
        EXPECT_EQ(insertNode(k.table, k.key, "甲", "A").status, E_FAIL_);
        actAs({item + "03"});
        ASSERT_EQ(insertNode(k.table, k.key, "甲", "A").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const QString id = QString::number(idOf(k.table, k.key, "A"));
        const QStringList rename = {"0", k.table, "name='乙',namecode='Y',tablecode='A'", "'~'", k.key, id, "-1", ""};
        EXPECT_EQ(tree(1, rename).status, E_FAIL_);
        EXPECT_EQ(deleteRows(k.table, QString::fromLatin1(k.key) + "=" + id).status, E_FAIL_);
        actAs({item + "04"});
        EXPECT_EQ(tree(1, rename).status, S_OK_);
        EXPECT_EQ(deleteRows(k.table, QString::fromLatin1(k.key) + "=" + id).status, E_FAIL_);
        EXPECT_EQ(tree(2, {k.table, ""}).status, E_FAIL_);
        actAs({item + "05"});
        EXPECT_EQ(deleteRows(k.table, QString::fromLatin1(k.key) + "=" + id).status, S_OK_);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(k.table)), 0);
    }
}

TEST_P(PickersServer, ClassesWithChildrenOrRecordsAreKept)
{
    ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "家电", "A").status, S_OK_);
    const qint64 top = idOf("aa_goodstype", "goodstypeid", "A");
    ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "冰箱", "A1", top).status, S_OK_);
    const qint64 child = idOf("aa_goodstype", "goodstypeid", "A1");
    ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "其他", "B").status, S_OK_);
    const qint64 spare = idOf("aa_goodstype", "goodstypeid", "B");

    // A node with a child: refused with the children's text, no log line.
    int before = logLines();
    Answer a = deleteRows("aa_goodstype", QStringLiteral("goodstypeid=%1").arg(top));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), kHasChildren);
    EXPECT_EQ(logLines(), before);
    // A class named by a goods record: refused, and the whole tree is not cleared.
    acc().exec("insert into aa_goods (name, goodstypeid) values ('冰箱一号', ?)", {child});
    a = deleteRows("aa_goodstype", QStringLiteral("goodstypeid=%1").arg(child));
    EXPECT_EQ(a.result.value(0), kClassInUse);
    a = tree(2, {"aa_goodstype", ""});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), kClassInUse);
    EXPECT_EQ(count("select count(*) from aa_goodstype"), 3);
    // A subtree deleted with its root leaves no child behind; an unused leaf goes.
    acc().exec("delete from aa_goods");
    EXPECT_EQ(deleteRows("aa_goodstype", QStringLiteral("goodstypeid=%1").arg(spare)).status, S_OK_);
    const QString level = acc().scalar("select levelcode from aa_goodstype where goodstypeid=?", {top}).toString();
    EXPECT_EQ(deleteRows("aa_goodstype", "levelcode like '" + level + "%'").status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_goodstype"), 0);

    // Customers and manufacturers keep their classes; an unused tree is cleared.
    ASSERT_EQ(insertNode("aa_customertype", "customertypeid", "零售", "C").status, S_OK_);
    ASSERT_EQ(insertNode("aa_providertype", "providertypeid", "厂家", "P").status, S_OK_);
    acc().exec("insert into aa_company (name, customertypeid, providertypeid) values ('张三', ?, ?)",
               {idOf("aa_customertype", "customertypeid", "C"), idOf("aa_providertype", "providertypeid", "P")});
    for (const char *table : {"aa_customertype", "aa_providertype"}) {
        a = tree(2, {table, ""});
        EXPECT_EQ(a.result.value(0), kClassInUse) << table;
    }
    EXPECT_EQ(count("select count(*) from aa_customertype") + count("select count(*) from aa_providertype"), 2);
    acc().exec("update aa_company set customertypeid=null");
    EXPECT_EQ(tree(2, {"aa_customertype", ""}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_customertype"), 0);
}

// Every record that files itself under a class keeps it with the class text: a single
// delete and the clearing of the tree alike, whatever table names the class.
TEST_P(PickersServer, ClassesNamedByOrdersAndSmsRulesAreKeptWithTheClassText)
{
    const struct {
        const char *table, *key, *by, *column;
    } namers[] = {
        {"aa_servicetype", "servicetypeid", "rp_repair", "servicetypeid"},
        {"aa_servicetype", "servicetypeid", "is_install", "servicetypeid"},
        {"aa_servicetype", "servicetypeid", "ex_express", "servicetypeid"},
        {"aa_customertype", "customertypeid", "oa_smstacticsdetail", "customertypeid"},
        {"aa_providertype", "providertypeid", "oa_smstacticsdetail", "providertypeid"},
    };
    for (const auto &n : namers) {
        SCOPED_TRACE(QStringLiteral("%1 by %2").arg(QLatin1String(n.table), QLatin1String(n.by)).toStdString());
        ASSERT_EQ(insertNode(n.table, n.key, "安装", "K").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const qint64 id = idOf(n.table, n.key, "K");
        const bool rule = QLatin1String(n.by) == QLatin1String("oa_smstacticsdetail");
        acc().exec(QStringLiteral("insert into %1 (%2%3) values (?%4)")
                       .arg(QLatin1String(n.by), QLatin1String(n.column), rule ? QStringLiteral(", smstacticsid") : QString(),
                            rule ? QStringLiteral(", 1") : QString()),
                   {id});
        const int before = logLines();
        Answer a = deleteRows(n.table, QStringLiteral("%1=%2").arg(QLatin1String(n.key)).arg(id));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), kClassInUse);
        a = tree(2, {n.table, ""});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), kClassInUse);
        EXPECT_EQ(logLines(), before);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(n.table))), 1);
        acc().exec(QStringLiteral("delete from %1").arg(QLatin1String(n.by)));
        EXPECT_EQ(deleteRows(n.table, QStringLiteral("%1=%2").arg(QLatin1String(n.key)).arg(id)).status, S_OK_);
    }
    // A tree's refusal is its reference's text as it stands: each is a whole sentence.
    for (const tables::Rule &r : tables::Registry::instance().rules())
        if (r.tree)
            for (const tables::Reference &ref : tables::Registry::instance().references(r.table))
                EXPECT_TRUE(ref.use.endsWith(QStringLiteral("！"))) << (r.table + " by " + ref.by).toStdString();
}

TEST_P(PickersServer, FullLengthNamesAndCodesFit)
{
    // 25 Chinese characters and 50 ASCII bytes with apostrophes doubled on the way.
    const QString name(25, QChar(0x51B0));
    const QString code = QStringLiteral("O'") + QString(48, QLatin1Char('9'));
    Answer a = insertNode("aa_servicetype", "servicetypeid", name, code);
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 id = count("select servicetypeid from aa_servicetype where name=?", {name});
    const QString quoted = QStringLiteral("'O''") + QString(48, QLatin1Char('9')) + QLatin1Char('\'');
    a = tree(1, {"0", "aa_servicetype", "name='" + name + "',namecode='BBBBBBBBBB',tablecode=" + quoted, quoted,
                 "servicetypeid", QString::number(id), "-1", ""});
    EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(acc().scalar("select tablecode from aa_servicetype").toString(), code);
}

// A name or code one byte over the node editor's 50 (a Chinese character counting two)
// is refused with the editor's message, added or changed, in every tree; nothing is
// written and no error-log line.
TEST_P(PickersServer, NamesAndCodesOverTheEditorsBytesAreRefused)
{
    const QString over = QString(25, QChar(0x51B0)) + QLatin1Char('x');
    const QString tooLongName = QStringLiteral("名称太长，请重新输入！"),
                  tooLongCode = QStringLiteral("编号太长，请重新输入！");
    const int lines = logLines();
    for (const TreeKind &t : kTrees) {
        SCOPED_TRACE(t.table);
        const QString table = QString::fromLatin1(t.table), key = QString::fromLatin1(t.key);
        for (const auto &[name, code, refusal] : {std::tuple{over, QStringLiteral("01"), tooLongName},
                                                  std::tuple{QStringLiteral("空调"), over, tooLongCode}}) {
            const Answer a = insertNode(table, key, name, code);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), refusal);
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), 0);

        ASSERT_EQ(insertNode(table, key, QStringLiteral("空调"), QStringLiteral("01")).status, S_OK_);
        const qint64 id = idOf(table, key, QStringLiteral("01"));
        for (const auto &[set, refusal] :
             {std::pair{"name='" + over + "'", tooLongName}, std::pair{"tablecode='" + over + "'", tooLongCode}}) {
            const Answer a = tree(1, {"0", table, set, "'" + over + "'", key, QString::number(id), "-1", ""});
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), refusal);
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where name = '空调' and tablecode = '01'").arg(table)),
                  1);
    }
    EXPECT_EQ(logLines(), lines);
}

TEST(JpegCheck, WholePicturesOnly)
{
    const QByteArray good = jpegSample();
    ASSERT_TRUE(storage::isJpegPicture(good));
    EXPECT_TRUE(storage::isJpegPicture(jpegSample("a comment")));
    const qsizetype sof = good.indexOf(QByteArray("\xff\xc0", 2));
    const qsizetype sos = good.indexOf(QByteArray("\xff\xda", 2));
    ASSERT_GT(sof, 0);
    ASSERT_GT(sos, sof);
    QByteArray zeroWidth = good;
    zeroWidth[sof + 7] = 0;
    zeroWidth[sof + 8] = 0;
    QByteArray noFrame = good;
    noFrame[sof + 1] = char(0xe1); // the frame header becomes an application segment
    QByteArray longSegment = good;
    longSegment[4] = char(0x7f); // the first segment's length runs past the data
    const struct {
        const char *what;
        QByteArray bytes;
    } bad[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not a picture at all")},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"the start marker alone", QByteArray("\xff\xd8\xff", 3)},
        {"cut before the scan", good.left(sos)},
        {"cut inside the scan", good.left(good.size() - 4)},
        {"no end marker", good.left(good.size() - 2)},
        {"zero width", zeroWidth},
        {"no frame header", noFrame},
        {"a segment past the end", longSegment},
    };
    for (const auto &b : bad)
        EXPECT_FALSE(storage::isJpegPicture(b.bytes)) << b.what;
}

TEST_P(PickersServer, OrderPicturesNeedWholeJpegsAndThePictureRight)
{
    const QByteArray jpeg = jpegSample();
    // Kinds and the codes that let an operator change their pictures.
    const struct {
        const char *kind;
        const char *owner;
        QStringList codes;
    } kinds[] = {
        {"0", "repairid", {"1500112", "1600106", "1700114", "1800107", "1900105"}},
        {"1", "installid", {"1000111", "1100113", "1200107", "1300105"}},
    };
    acc().exec("insert into rp_repair (repairid, billcode) values (7, 'WX7'), (8, 'WX8')");
    acc().exec("insert into is_install (installid, billcode) values (7, 'AZ7')");
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        const QString owned = QStringLiteral("select count(*) from aa_pic where %1=7").arg(QLatin1String(k.owner));
        // Without a code of the kind (the other kind's codes do not count).
        actAs(k.codes == kinds[0].codes ? kinds[1].codes : kinds[0].codes);
        int before = logLines();
        Answer a = editPicture({k.kind, "0", "7", "0", "a.jpg", "1", ""}, jpeg);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
        EXPECT_EQ(logLines(), before + 1);
        EXPECT_EQ(count(owned), 0);
        for (const QString &code : k.codes) {
            actAs({code});
            a = editPicture({k.kind, "0", "7", "0", "a.jpg", "1", ""}, jpeg);
            EXPECT_EQ(a.status, S_OK_) << code.toStdString();
        }
        EXPECT_EQ(count(owned), k.codes.size());
        // Not a JPEG, or a JPEG cut short: nothing stored, one line.
        for (const QByteArray &bytes : {QByteArray("GIF89a....."), jpeg.left(jpeg.size() / 2)}) {
            before = logLines();
            a = editPicture({k.kind, "0", "7", "0", "b.jpg", "1", ""}, bytes);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("图片有误，只能保存JPEG格式的图片！"));
            EXPECT_EQ(logLines(), before + 1);
        }
        const qint64 first =
            count(QStringLiteral("select min(picid) from aa_pic where %1=7").arg(QLatin1String(k.owner)));
        a = editPicture({k.kind, "1", "7", QString::number(first), "c.jpg", "1", ""}, QByteArray("\xff\xd8\xff", 3));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(acc().scalar("select name from aa_pic where picid=?", {first}).toString(), "a.jpg");
        // A name the column cannot hold is refused with its own text.
        a = editPicture({k.kind, "0", "7", "0", QString(26, QChar(0x56FE)) + ".jpg", "1", ""}, jpeg);
        EXPECT_EQ(a.result.value(0), QStringLiteral("图片名称太长，请修改文件名后重新导入！"));
        EXPECT_EQ(count(owned), k.codes.size());
        // Deleting needs the right as well; with it, everything of the order goes.
        actAs({});
        EXPECT_EQ(editPicture({k.kind, "3", "7", "0", "", "1", ""}, {}).status, E_FAIL_);
        actAs({k.codes.first()});
        EXPECT_EQ(editPicture({k.kind, "3", "7", "0", "", "1", ""}, {}).status, S_OK_);
        EXPECT_EQ(count(owned), 0);
    }
    // Administrators pass.
    fx->session().operatorId = 1;
    fx->session().isAdministrator = true;
    EXPECT_EQ(editPicture({"0", "0", "8", "0", "a.jpg", "1", ""}, jpeg).status, S_OK_);
}

// A picture of an order changes only while the order is on file and the operator's
// order list shows it to him (his own orders under 2700202, else his departments'), or
// he is a technician on one of its work orders that is not cancelled: otherwise the
// refusal says so, no picture row or file changes and no log line is written.
TEST_P(PickersServer, OrderPicturesChangeOnlyForOrdersOnFileInTheOperatorsScope)
{
    const QByteArray before = jpegSample("before"), after = jpegSample("after");
    const qint64 salesman = operatorWith({}), department = 3;
    const struct {
        const char *kind, *table, *key, *folder, *right; // key: the order's, as aa_pic names it too
        int workBilltype;                                  // its work orders' billtype
    } kinds[] = {
        {"0", "rp_repair", "repairid", "repairpic", "1500112", 1},
        {"1", "is_install", "installid", "installpic", "1000111", 0},
    };
    // The operator's scope: his own orders (2700202), or his departments' orders.
    enum class Viewer { Own, Department };
    const struct {
        const char *what;
        Viewer viewer;
        bool onFile, mine;
        QString refusal; // empty: the change is made
        Works works = Works::Nowhere;
    } cases[] = {
        {"his own order", Viewer::Own, true, true, {}},
        {"another salesman's order", Viewer::Own, true, false, QStringLiteral("您无权操作该服务单！")},
        {"his department's order", Viewer::Department, true, true, {}},
        {"another department's order", Viewer::Department, true, false, QStringLiteral("您无权操作该服务单！")},
        {"an order not on file", Viewer::Own, false, true, QStringLiteral("该服务单不存在，请刷新后重试！")},
        {"another salesman's order he works on", Viewer::Own, true, false, {}, Works::OnIt},
        {"another department's order he works on", Viewer::Department, true, false, {}, Works::OnIt},
        {"another salesman's order he completed his work on", Viewer::Own, true, false, {}, Works::OnItCompleted},
        {"another salesman's order whose work order of his was cancelled", Viewer::Own, true, false,
         QStringLiteral("您无权操作该服务单！"), Works::OnItCancelled},
        {"another department's order whose work order of his was cancelled", Viewer::Department, true, false,
         QStringLiteral("您无权操作该服务单！"), Works::OnItCancelled},
        {"another salesman's order, working on another order", Viewer::Own, true, false,
         QStringLiteral("您无权操作该服务单！"), Works::OnAnother},
        {"another salesman's order, working on the other kind's order of its number", Viewer::Own, true, false,
         QStringLiteral("您无权操作该服务单！"), Works::OnTheOtherKind},
        {"an order not on file that he worked on", Viewer::Own, false, false,
         QStringLiteral("该服务单不存在，请刷新后重试！"), Works::OnIt},
    };
    for (const auto &k : kinds) {
        const QString folder =
            QDir(fx->home()).filePath(QStringLiteral("files/%1/%2").arg(fx->accountDbName(), QLatin1String(k.folder)));
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("kind %1, %2").arg(QLatin1String(k.kind), QLatin1String(c.what)).toStdString());
            const qint64 op = c.viewer == Viewer::Own ? operatorWith({k.right, "2700202"}) : operatorWith({k.right});
            if (c.viewer == Viewer::Department)
                acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {op, department});
            const qint64 order =
                acc().insert(QStringLiteral("insert into %1 (billcode, salesmanid, departmentid) values ('X', ?, ?)")
                                 .arg(QLatin1String(k.table)),
                             {c.mine ? op : salesman, c.mine ? department : department + 1}, QLatin1String(k.key));
            dispatchAs(c.works, op, k.workBilltype, k.table, k.key, c.onFile ? order : order + 1000);
            // A picture the administrator put there, to replace and delete.
            actAs(1, true);
            Answer a = editPicture({k.kind, "0", QString::number(order), "0", "a.jpg", "1", ""}, before);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            const QString pic = a.result.value(1), file = folder + "/" + pic + ".jpg";
            const QString sent = QString::number(c.onFile ? order : order + 1000);
            if (!c.onFile)
                acc().exec(QStringLiteral("update aa_pic set %1 = ? where picid = ?").arg(QLatin1String(k.key)),
                           {sent, pic});
            actAs(op);
            const QString owned =
                QStringLiteral("select count(*) from aa_pic where %1 = %2").arg(QLatin1String(k.key), sent);
            const struct {
                const char *action, *pic, *name;
                QByteArray bytes;
            } actions[] = {{"0", "0", "b.jpg", after}, {"1", "", "c.jpg", after}, {"2", "", "", {}}, {"3", "0", "", {}}};
            for (const auto &act : actions) {
                SCOPED_TRACE(act.action);
                const int lines = logLines();
                const qint64 rows = count(owned);
                a = editPicture({k.kind, act.action, sent, *act.pic ? QString::fromLatin1(act.pic) : pic,
                                 QString::fromLatin1(act.name), "1", ""},
                                act.bytes);
                if (c.refusal.isEmpty()) {
                    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
                    continue;
                }
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_EQ(a.result.value(0), c.refusal);
                EXPECT_EQ(logLines(), lines);
                EXPECT_EQ(count(owned), rows);
                EXPECT_EQ(acc().scalar("select name from aa_pic where picid = ?", {pic}).toString(), "a.jpg");
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), before);
            }
        }
    }
}

// A picture of an order is shown, by its id (AA_ViewPic) and in the list of the order's
// pictures (88), only to those whom the order list shows the order (his own orders under
// 2700202, else his departments' orders, and to a holder of the kind's audit right
// every order in audit too) and to the technicians on one of its work orders that is not
// cancelled. A picture of no order on file, or asked for as a picture of the other
// kind, is shown to no one, administrators included: the viewer answers as
// for a picture that is not there, without its name.
TEST_P(PickersServer, OrderPicturesShowOnlyForOrdersOnFileInTheOperatorsScope)
{
    const QByteArray bytes = jpegSample("shown");
    const qint64 salesman = operatorWith({}), department = 3;
    const struct {
        const char *kind, *otherKind, *table, *key, *audit;
        int inAudit;      // the state of an order in audit
        int workBilltype; // its work orders' billtype
    } kinds[] = {
        {"0", "1", "rp_repair", "repairid", "1800103", 3, 1},
        {"1", "0", "is_install", "installid", "1200103", 2, 0},
    };
    enum class Viewer { Own, OwnAuditor, Department, Administrator };
    const struct {
        const char *what;
        Viewer viewer;
        bool onFile, mine, inAudit, shown;
        Works works = Works::Nowhere;
    } cases[] = {
        {"his own order", Viewer::Own, true, true, false, true},
        {"another salesman's order", Viewer::Own, true, false, false, false},
        {"his department's order", Viewer::Department, true, true, false, true},
        {"another department's order", Viewer::Department, true, false, false, false},
        {"an order not on file", Viewer::Own, false, true, false, false},
        {"another salesman's order in audit, to the audit right", Viewer::OwnAuditor, true, false, true, true},
        {"another salesman's order out of audit, to the audit right", Viewer::OwnAuditor, true, false, false, false},
        {"another salesman's order, to an administrator", Viewer::Administrator, true, false, false, true},
        {"an order not on file, to an administrator", Viewer::Administrator, false, true, false, false},
        {"another salesman's order he works on", Viewer::Own, true, false, false, true, Works::OnIt},
        {"another department's order he works on", Viewer::Department, true, false, false, true, Works::OnIt},
        {"another salesman's order he completed his work on", Viewer::Own, true, false, false, true,
         Works::OnItCompleted},
        {"another salesman's order whose work order of his was cancelled", Viewer::Own, true, false, false, false,
         Works::OnItCancelled},
        {"another department's order whose work order of his was cancelled", Viewer::Department, true, false, false,
         false, Works::OnItCancelled},
        {"another salesman's order out of audit he works on, to the audit right", Viewer::OwnAuditor, true, false,
         false, true, Works::OnIt},
        {"another salesman's order, working on another order", Viewer::Own, true, false, false, false,
         Works::OnAnother},
        {"another salesman's order, working on the other kind's order of its number", Viewer::Own, true, false, false,
         false, Works::OnTheOtherKind},
        {"an order not on file that he worked on", Viewer::Own, false, false, false, false, Works::OnIt},
    };
    auto view = [&](const char *kind, const QString &pic) {
        return MethodTest::call(AA_ViewPic, {texts({QString::fromLatin1(kind), pic}), QVariant(), QVariant()});
    };
    auto listed = [&](const char *key, const QString &order) {
        QVariantList args{texts({"0", "0", "88", "1", QStringLiteral(" a.%1=%2").arg(QLatin1String(key), order), ""}),
                          QVariant()};
        EXPECT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        QStringList pics;
        for (const auto &row : fx->session().queryClt.rows)
            pics << row.value(0).toString();
        return pics;
    };
    for (const auto &k : kinds) {
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("kind %1, %2").arg(QLatin1String(k.kind), QLatin1String(c.what)).toStdString());
            qint64 op = 1;
            if (c.viewer == Viewer::Own)
                op = operatorWith({"2700202"});
            else if (c.viewer == Viewer::OwnAuditor)
                op = operatorWith({"2700202", k.audit});
            else if (c.viewer == Viewer::Department)
                op = operatorWith({});
            if (c.viewer == Viewer::Department)
                acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {op, department});
            const qint64 order = acc().insert(
                QStringLiteral("insert into %1 (billcode, billstate, salesmanid, departmentid) values ('X', ?, ?, ?)")
                    .arg(QLatin1String(k.table)),
                {c.inAudit ? k.inAudit : 0, c.mine ? op : salesman, c.mine ? department : department + 1},
                QLatin1String(k.key));
            actAs(1, true);
            const Answer added = editPicture({k.kind, "0", QString::number(order), "0", "正面.jpg", "1", ""}, bytes);
            ASSERT_EQ(added.status, S_OK_) << added.result.value(0).toStdString();
            const QString pic = added.result.value(1);
            const QString owner = QString::number(c.onFile ? order : order + 1000);
            dispatchAs(c.works, op, k.workBilltype, k.table, k.key, owner.toLongLong());
            if (!c.onFile)
                acc().exec(QStringLiteral("update aa_pic set %1 = ? where picid = ?").arg(QLatin1String(k.key)),
                           {owner, pic});
            actAs(op, c.viewer == Viewer::Administrator);
            const int lines = logLines();
            const MethodTest::Answer v = view(k.kind, pic);
            EXPECT_EQ(v.status, S_OK_);
            if (c.shown) {
                EXPECT_EQ(v.result.mid(0, 3), (QStringList{"1", pic, "正面.jpg"}));
                EXPECT_EQ(v.args.value(1).toByteArray(), bytes);
                EXPECT_EQ(listed(k.key, owner), QStringList{pic});
            } else {
                EXPECT_EQ(v.result.value(0), "0");
                EXPECT_EQ(v.result.value(1), "0");
                EXPECT_EQ(v.result.value(2), "") << "the picture's name stays unknown";
                EXPECT_TRUE(v.args.value(1).toByteArray().isEmpty());
                EXPECT_EQ(listed(k.key, owner), QStringList{});
            }
            const MethodTest::Answer other = view(k.otherKind, pic);
            EXPECT_EQ(other.status, S_OK_);
            EXPECT_EQ(other.result.value(0), "0") << "not a picture of the other kind";
            EXPECT_EQ(other.result.value(2), "");
            EXPECT_EQ(logLines(), lines);
        }
    }
}

// The company picker's customers (query 44 under " a.customer=1", as the customer boxes
// open it, in the order of their code): the first page and the one after it read the
// customers from an index in that order, without sorting every customer of the years
// (the planner told to avoid full scans), and hold the rows of that order.
TEST_P(PickersServer, TheCustomerPickersPagesReadTheCustomersInTheirOrder)
{
    db::Connection &db = acc();
    const bool pg = db.dialect().isPostgres();
    db.exec("insert into aa_company (name, tablecode, customer, provider) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
            "select 'c' || i, case when i % 7 = 0 then null else 'K' || (i % 500) end, "
            "case when i % 10 = 0 then 0 else 1 end, case when i % 10 = 0 then 1 else 0 end from n");
    db.exec("analyze");
    if (pg)
        db.exec("set enable_seqscan = off");
    auto g = gatecache::forConnection(db);
    const queries::Entry e = queries::forOperator(*queries::Catalogue::instance().find(44), 1);
    const QStringList expected = [&] {
        QStringList out;
        const RowPacket all =
            db.query(QStringLiteral("select companyid from aa_company where customer = 1 order by %1, companyid")
                         .arg(pg ? QStringLiteral("tablecode nulls first") : QStringLiteral("tablecode")));
        for (const auto &r : all.rows)
            out << r.value(0).toString();
        return out;
    }();
    const QString condition = QStringLiteral(" a.customer=1");
    const queries::Statement s = queries::build(e, *g, 0, condition);
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QString sql = s.select + QStringLiteral(" limit 50 offset %1").arg((page - 1) * 50);
        const QString plan = vendrel::server::testing::planLines(db, sql, s.params).join(QLatin1Char('\n'));
        EXPECT_TRUE(plan.contains(QLatin1String("aa_company_customercode"))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE")) || plan.contains(QLatin1String("Sort Key")))
            << plan.toStdString();
        QStringList ids;
        const queries::Page rows = queries::run(db, *g, e, true, 0, page, condition, 50);
        const int col = rows.rows.fieldIndex(QStringLiteral("companyid"));
        for (const auto &r : rows.rows.rows)
            ids << r.value(col).toString();
        EXPECT_EQ(ids, expected.mid((page - 1) * 50, 50));
    }
    if (pg)
        db.exec("reset enable_seqscan");
}

TEST_P(PickersServer, PickerQueriesListTheirColumns)
{
    acc().exec("insert into aa_company (tablecode, name, fullname, customer, shop, adr) values "
               "('C1', '张三', '张三家电', 1, 0, '解放路 shop=1 号'), ('S1', '国美', '国美电器', 0, 1, '')");
    acc().exec("insert into rp_repair (repairid, billcode) values (5, 'WX5'), (6, 'WX6')");
    acc().exec("insert into aa_pic (name, repairid) values ('a.jpg', 5), ('b.jpg', 6)");
    const struct {
        int query;
        QString condition;
        QStringList columns;
        int rows;
    } cases[] = {
        {36, "", {"staffid", "tablecode", "name", "namecode", "useflag", "departmentid", "by_department"}, -1},
        {44, " a.shop=1", {"companyid", "tablecode", "name", "fullname", "adr", "customer", "provider", "shop"}, 1},
        // A searched text may hold "shop=1": it is a text, not a filter.
        {44, " (a.name like '%shop=1%' or a.adr like '%shop=1%')", {"companyid"}, 1},
        {88, " a.repairid=5", {"picid", "name", "repairid", "installid"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        QVariantList args{texts({"0", "0", QString::number(c.query), "1", c.condition, ""}), QVariant()};
        ASSERT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &rows = fx->session().queryClt;
        for (const QString &col : c.columns)
            EXPECT_GE(rows.fieldIndex(col), 0) << col.toStdString();
        if (c.rows >= 0)
            EXPECT_EQ(rows.rows.size(), c.rows);
        EXPECT_LT(rows.fieldIndex("loginpwd"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PickersServer, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

// A class's code is unique within its tree and never blank, whatever duplicate test
// the request carries; a new class sits under the parent its path code is made from.
TEST_P(PickersServer, ClassCodesAreUniqueAndNodesSitUnderTheirPathParent)
{
    const QString dup = QStringLiteral("该编号已经存在，请重新输入！");
    ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "空调", "01").status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "冰箱", "02").status, S_OK_);
    const qint64 fridge = idOf("aa_goodstype", "goodstypeid", "02");
    struct Case {
        const char *what;
        int mode;
        QStringList request;
        QString message;
    } cases[] = {
        {"insert whose duplicate test finds nothing",
         0,
         {"aa_goodstype", "'重复','CF','01',-1", "tablecode='zz'", "goodstypeid", "-1", ""},
         dup},
        {"update to another class's code with the unchanged-code sentinel",
         1,
         {"0", "aa_goodstype", "tablecode='01'", "'~'", "goodstypeid", QString::number(fridge), "-1", ""},
         dup},
        {"insert of a blank code",
         0,
         {"aa_goodstype", "'空白','KB','  ',-1", "", "goodstypeid", "-1", ""},
         "编号不能为空！"},
        {"update to an empty code",
         1,
         {"0", "aa_goodstype", "tablecode=''", "''", "goodstypeid", QString::number(fridge), "-1", ""},
         "编号不能为空！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = logLines();
        const Answer a = tree(c.mode, c.request);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(logLines(), before) << "a business refusal";
        EXPECT_EQ(count("select count(*) from aa_goodstype"), 2);
        EXPECT_EQ(count("select count(*) from aa_goodstype where tablecode='01'"), 1);
        EXPECT_EQ(count("select count(*) from aa_goodstype where tablecode='02'"), 1);
    }

    // The value list names another parent than the one the path code is made from:
    // refused with one log line, nothing written.
    const int before = logLines();
    const Answer a = tree(0, {"aa_goodstype", QStringLiteral("'挂机','GJ','0201',%1").arg(fridge), "tablecode='0201'",
                              "goodstypeid", "-1", ""});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("新增失败！"));
    EXPECT_EQ(logLines(), before + 1);
    EXPECT_EQ(count("select count(*) from aa_goodstype"), 2);
    // A class added by the generic insert would have no path code: refused, one log line.
    const int lines = logLines();
    const Answer generic = call(AA_Insert1, {texts({"aa_goodstype", "name,namecode,tablecode", "'散件','SJ','09'",
                                                    "tablecode='09'", "编号", "goodstypeid", ""}),
                                             QVariant()});
    EXPECT_EQ(generic.status, E_FAIL_);
    EXPECT_EQ(logLines(), lines + 1);
    EXPECT_EQ(count("select count(*) from aa_goodstype"), 2);
    // The same node under its own parent is a child of the fridges.
    ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "挂机", "0201", fridge).status, S_OK_);
    const QString fridgeLevel =
        acc().scalar("select levelcode from aa_goodstype where goodstypeid=?", {fridge}).toString();
    EXPECT_EQ(acc().scalar("select levelcode from aa_goodstype where tablecode='0201'").toString(),
              fridgeLevel + "001");
    EXPECT_EQ(count("select parentid from aa_goodstype where tablecode='0201'"), fridge);
}

// A class's code is the same code with blanks after it, in every tree: "A01 " is added
// and changed to as "A01" and refused where "A01" is on file (also as "A01 " from
// before), a class keeping its own code is no clash, and a code of blanks only, spaces
// or ideographic blanks, is no code: neither added nor changed to.
TEST_P(PickersServer, ClassCodesLoseTheirTrailingBlanksAndClashWithoutThem)
{
    const QString dup = QStringLiteral("该编号已经存在，请重新输入！");
    enum class Step { Add, Change, OnFile };
    const struct {
        const char *what;
        Step step;
        const char *node; // the class added, changed, or given a code on file
        QString code;
        QString message; // empty: done
        QString stored;  // the class's code afterwards (a refused add: none)
    } steps[] = {
        {"a first class", Step::Add, "甲", "A01", "", "A01"},
        {"its code and a blank", Step::Add, "乙", "A01 ", dup, ""},
        {"its code and an ideographic blank", Step::Add, "乙", QStringLiteral("A01\u3000"), dup, ""},
        {"a new code loses its blanks", Step::Add, "乙", QStringLiteral("B01 \u3000 "), "", "B01"},
        {"a change to a code on file", Step::Change, "乙", "A01 ", dup, "B01"},
        {"a change loses its blanks", Step::Change, "乙", "C01  ", "", "C01"},
        {"a class keeps its own code", Step::Change, "乙", "C01 ", "", "C01"},
        {"a code from before with a blank", Step::OnFile, "甲", "D01 ", "", "D01 "},
        {"an add clashes with it", Step::Add, "丙", "D01", dup, ""},
        {"a change clashes with it", Step::Change, "乙", "D01", dup, "C01"},
        {"its class keeps it, losing the blank", Step::Change, "甲", "D01", "", "D01"},
        {"spaces only are no code", Step::Add, "丙", "   ", "编号不能为空！", ""},
        {"ideographic blanks only are no code", Step::Add, "丙", QStringLiteral("\u3000\u3000"), "编号不能为空！", ""},
        {"nor is a change to them", Step::Change, "乙", QStringLiteral("\u3000"), "编号不能为空！", "C01"},
        {"nor to both blanks", Step::Change, "乙", QStringLiteral(" \u3000 "), "编号不能为空！", "C01"},
    };
    for (const TreeKind &k : kTrees) {
        const QString table = QString::fromLatin1(k.table), key = QString::fromLatin1(k.key);
        const QString rows = QStringLiteral("select count(*) from %1").arg(table);
        QHash<QString, qint64> ids;
        for (const auto &s : steps) {
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(table, QString::fromUtf8(s.what)).toStdString());
            const QString node = QString::fromUtf8(s.node);
            const qint64 before = count(rows);
            const int lines = logLines();
            Answer a;
            if (s.step == Step::Add) {
                a = insertNode(table, key, node, s.code);
                if (a.status == S_OK_)
                    ids[node] = count(QStringLiteral("select max(%1) from %2").arg(key, table));
            } else if (s.step == Step::Change) {
                // As the node editor sends a changed code: the SET list and the code to test.
                const QString quoted = QLatin1Char('\'') + s.code + QLatin1Char('\'');
                a = tree(1,
                         {"0", table, "tablecode=" + quoted, quoted, key, QString::number(ids.value(node)), "-1", ""});
            } else {
                acc().exec(QStringLiteral("update %1 set tablecode=? where %2=?").arg(table, key),
                           {s.code, ids.value(node)});
            }
            EXPECT_EQ(a.status, s.message.isEmpty() ? S_OK_ : E_FAIL_);
            EXPECT_EQ(a.result.value(0).toStdString(), s.message.toStdString());
            EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(count(rows), before + (s.step == Step::Add && s.message.isEmpty() ? 1 : 0));
            if (!s.stored.isEmpty())
                EXPECT_EQ(acc()
                              .scalar(QStringLiteral("select tablecode from %1 where %2=?").arg(table, key),
                                      {ids.value(node)})
                              .toString()
                              .toStdString(),
                          s.stored.toStdString());
        }
    }
}

// Two clerks adding one code to a tree at the same moment add it once: every write of
// the server takes the write lock before it reads, so that the later add finds the
// earlier's class and is refused as a code on file, never both added. Each round on a
// fresh code, the clerks on threads and connections of their own started together.
TEST_P(PickersServer, TwoClerksAddingOneCodeAtOnceAddItOnce)
{
    constexpr int kRounds = 12;
    std::barrier<> start(3), done(3);
    std::array<qint32, 2> status{};
    std::array<QString, 2> message;
    std::vector<std::thread> clerks;
    for (int i = 0; i < 2; ++i)
        clerks.emplace_back([&, i] {
            std::unique_ptr<Session> s = fx->newSession();
            s->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
            server::bindOperator(*s, 1, QStringLiteral("管理员"), true, QString());
            for (int r = 0; r < kRounds; ++r) {
                start.arrive_and_wait();
                const QString code = QStringLiteral("'R%1'").arg(r);
                QVariantList args{0,
                                  texts({"aa_goodstype", QStringLiteral("'类%1','L',%2,-1").arg(i).arg(code),
                                         "tablecode=" + code, "goodstypeid", "-1", ""}),
                                  texts(QStringList(8)), texts(QStringList(2)), QVariant()};
                status[i] = fx->dispatcher().invoke(*s, AA_Tree1, args).status;
                message[i] = args.last().toList().value(0).toString();
                done.arrive_and_wait();
            }
            s.reset();
        });
    for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE(r);
        start.arrive_and_wait();
        done.arrive_and_wait();
        EXPECT_EQ(int(status[0] == S_OK_) + int(status[1] == S_OK_), 1);
        for (int i = 0; i < 2; ++i)
            if (status[i] != S_OK_)
                EXPECT_EQ(message[i], QStringLiteral("该编号已经存在，请重新输入！"));
        EXPECT_EQ(count("select count(*) from aa_goodstype where tablecode = ?", {QStringLiteral("R%1").arg(r)}), 1);
    }
    for (auto &t : clerks)
        t.join();
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// Two clerks adding at the same moment, each a class of his own code under one parent
// and a service item whose code the server draws, get classes with path codes of
// their own under that parent and items with codes of their own: the next path code and
// the next number of the series are each read and taken inside one write.
TEST_P(PickersServer, TwoClerksAddingAtOnceGetPathsAndCodesOfTheirOwn)
{
    ASSERT_EQ(insertNode("aa_servicetype", "servicetypeid", "维修", "W").status, S_OK_);
    const qint64 parent = idOf("aa_servicetype", "servicetypeid", "W");
    constexpr int kRounds = 12;
    std::barrier<> start(3), done(3);
    std::array<std::array<qint32, 2>, 2> status{};
    std::vector<std::thread> clerks;
    for (int i = 0; i < 2; ++i)
        clerks.emplace_back([&, i] {
            std::unique_ptr<Session> s = fx->newSession();
            s->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
            server::bindOperator(*s, 1, QStringLiteral("管理员"), true, QString());
            for (int r = 0; r < kRounds; ++r) {
                start.arrive_and_wait();
                const QString code = QStringLiteral("'W%1%2'").arg(r).arg(QChar(u'a' + i));
                QVariantList node{
                    0,
                    texts({"aa_servicetype", QStringLiteral("'类%1','L',%2,%3").arg(i).arg(code).arg(parent),
                           "tablecode=" + code, "servicetypeid", QString::number(parent), ""}),
                    texts(QStringList(8)), texts(QStringList(2)), QVariant()};
                status[i][0] = fx->dispatcher().invoke(*s, AA_Tree1, node).status;
                QVariantList item{texts({"aa_service", "name,namecode,servicetypeid,tablecode",
                                         QStringLiteral("'项目%1%2','XM',%3").arg(r).arg(i).arg(parent), "tablecode=''",
                                         "编号", "serviceid", "1", "14", "1", ""}),
                                  QVariant()};
                status[i][1] = fx->dispatcher().invoke(*s, AA_Insert2, item).status;
                done.arrive_and_wait();
            }
            s.reset();
        });
    for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE(r);
        start.arrive_and_wait();
        done.arrive_and_wait();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(status[i][0], S_OK_) << "class of clerk " << i;
            EXPECT_EQ(status[i][1], S_OK_) << "item of clerk " << i;
        }
    }
    for (auto &t : clerks)
        t.join();
    EXPECT_EQ(count("select count(*) from aa_servicetype where parentid = ?", {parent}), 2 * kRounds);
    EXPECT_EQ(count("select count(distinct levelcode) from aa_servicetype where parentid = ?", {parent}), 2 * kRounds);
    EXPECT_EQ(count("select count(*) from aa_service"), 2 * kRounds);
    EXPECT_EQ(count("select count(distinct tablecode) from aa_service"), 2 * kRounds);
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// A class's path code holds 66 levels: a class added below the 66th, or a subtree moved
// so that its deepest class would lie below it, is refused in the operator's words on
// both backends, nothing written, no log line; a move that stays within 66 levels is done.
TEST_P(PickersServer, ClassesGoNoDeeperThanTheirPathCodesHold)
{
    const QString tooDeep = QStringLiteral("类别层次太多，不能再增加！");
    qint64 parent = -1;
    QList<qint64> chain;
    for (int level = 1; level <= 66; ++level) {
        const QString code = QStringLiteral("L%1").arg(level);
        ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "层", code, parent).status, S_OK_) << level;
        parent = idOf("aa_goodstype", "goodstypeid", code);
        chain << parent;
    }
    ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "顶", "T").status, S_OK_);
    const qint64 top = idOf("aa_goodstype", "goodstypeid", "T");
    ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "子", "T1", top).status, S_OK_);
    ASSERT_EQ(insertNode("aa_goodstype", "goodstypeid", "叶", "Y").status, S_OK_);
    const qint64 leaf = idOf("aa_goodstype", "goodstypeid", "Y");
    const auto move = [&](qint64 node, qint64 under) {
        return tree(1, {"1", "aa_goodstype", "namecode='M'", "'~'", "goodstypeid", QString::number(node),
                        QString::number(under), ""});
    };
    const int lines = logLines();
    const qint64 rows = count("select count(*) from aa_goodstype");
    Answer a = insertNode("aa_goodstype", "goodstypeid", "层", "L67", chain.last());
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), tooDeep);
    a = move(top, chain[64]); // its child would be the 67th level
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), tooDeep);
    EXPECT_EQ(count("select parentid from aa_goodstype where goodstypeid=?", {top}), -1);
    EXPECT_EQ(count("select count(*) from aa_goodstype"), rows);
    EXPECT_EQ(logLines(), lines);
    // A single class under the 65th is the 66th level.
    EXPECT_EQ(move(leaf, chain[64]).status, S_OK_);
    EXPECT_EQ(acc().scalar("select length(levelcode) from aa_goodstype where goodstypeid=?", {leaf}).toInt(), 198);
}
