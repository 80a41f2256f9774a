// SPDX-License-Identifier: GPL-3.0-or-later
// The service catalogues on the server, both backends: who may add, change and delete
// each catalogue's rows; rows still named elsewhere are never deleted, alone or by
// 全部删除; texts as long as the forms allow pass the duplicate conditions whole;
// unique names and codes; a store's first attribute stays as saved; codes drawn from
// the troubles' and service items' series; the numbered queries' display columns.
#include "common/namecode.h"
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/catalogue.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kDeleteFailed = QStringLiteral("删除失败！");

class CataloguesTest : public MethodTest {
protected:
    Answer insert(const QString &table, const QString &cols, const QString &vals, const QString &dup,
                  const QString &caption, const QString &key)
    {
        return simple(AA_Insert1, {table, cols, vals, dup, caption, key, QString()});
    }
    Answer update(const QString &table, const QString &set, const QString &own, const QString &dup)
    {
        return simple(AA_Update1, {table, set, own, dup, own, QStringLiteral("0"), QString()});
    }
    Answer remove(const QString &table, const QString &condition)
    {
        return simple(AA_Delete1, {table, condition, QString()});
    }
};

// One row of every catalogue as its editor inserts it.
struct Member {
    const char *table, *key, *item, *columns, *values, *set;
};
const Member kMembers[] = {
    {"aa_worktype", "worktypeid", "01011", "name,namecode,useflag,dispatchamount", "'上门','SM',0,12.5", "useflag=-1"},
    {"aa_installmode", "installmodeid", "01010", "name,namecode,visit,defaultflag", "'送装','SZ',-1,0", "visit=0"},
    {"aa_repairmode", "repairmodeid", "01009", "name,namecode,visit,delivery,defaultflag,qc", "'上门','SM',0,0,0,0",
     "qc=-1"},
    {"aa_installcontent", "installcontentid", "01021", "name,repairtypeid", "'挂机安装',null", "repairtypeid=null"},
    {"aa_repairtype", "repairtypeid", "01006", "name,performancepoint,namecode,brandid,useflag",
     "'空调',1.5,'KT',null,'-1'", "performancepoint=2"},
    {"aa_repairmodal", "repairmodalid", "01007", "name,brandid,repairtypeid,namecode,useflag,providerdays,infoamount",
     "'KFR-35',null,null,'KFR-35',0,365,20", "providerdays=730"},
    {"aa_trouble", "troubleid", "01008", "name,namecode,tablecode", "'不制冷','BZL','GZ9'", "remark='x'"},
    {"aa_service", "serviceid", "01013", "name,namecode,tablecode,customeramount,typeflag", "'清洗','QX','FW9',80,1",
     "typeflag=2"},
    {"aa_store", "storeid", "01005", "name,namecode,useflag,remark,typeflag,companyflag", "'总仓','ZC',0,'',0,0",
     "companyflag=1"},
};

} // namespace

// Each catalogue is written with its own item's codes: 03 adds, 04 changes, 05
// deletes (one row and the whole table); another item's codes write nothing.
TEST_P(CataloguesTest, EachCatalogueIsWrittenUnderItsOwnItemsCodes)
{
    for (const Member &m : kMembers) {
        SCOPED_TRACE(m.table);
        const QString item = QString::fromLatin1(m.item);
        const QString other = item == QStringLiteral("01011") ? QStringLiteral("01010") : QStringLiteral("01011");
        actAs(operatorWith({other + "03", other + "04", other + "05", item + "02", item + "06"}));
        EXPECT_EQ(insert(m.table, m.columns, m.values, QString(), QString(), m.key).status, E_FAIL_);
        actAs(operatorWith({item + "03"}));
        const Answer added = insert(m.table, m.columns, m.values, QString(), QString(), m.key);
        ASSERT_EQ(added.status, S_OK_) << added.result.join('|').toStdString();
        const QString own = QStringLiteral("%1=%2").arg(QLatin1String(m.key), added.result.value(1));
        EXPECT_EQ(update(m.table, m.set, own, QStringLiteral("%1<0").arg(QLatin1String(m.key))).status, E_FAIL_);
        EXPECT_EQ(remove(m.table, own).status, E_FAIL_);
        actAs(operatorWith({item + "04"}));
        EXPECT_EQ(update(m.table, m.set, own, QStringLiteral("%1<0").arg(QLatin1String(m.key))).status, S_OK_);
        EXPECT_EQ(remove(m.table, QString()).status, E_FAIL_);
        actAs(operatorWith({item + "05"}));
        EXPECT_EQ(remove(m.table, own).status, S_OK_);
        ASSERT_EQ(insert(m.table, m.columns, m.values, QString(), QString(), m.key).status, E_FAIL_);
        actAs(1, true);
        ASSERT_EQ(insert(m.table, m.columns, m.values, QString(), QString(), m.key).status, S_OK_);
        actAs(operatorWith({item + "05"}));
        EXPECT_EQ(remove(m.table, QString()).status, S_OK_) << "全部删除";
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(m.table))), 0);
        actAs(1, true);
    }
}

// A row another table names stays: its delete, a batch's delete of it and 全部删除 of
// its table all delete nothing and say why; a row nobody names goes.
TEST_P(CataloguesTest, RowsStillNamedElsewhereAreNeverDeleted)
{
    const qint64 type = acc().insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
    const qint64 spare = acc().insert("insert into aa_repairtype (name) values ('冰箱')", {}, "repairtypeid");
    const qint64 model =
        acc().insert("insert into aa_repairmodal (name, repairtypeid) values ('KFR', ?)", {type}, "repairmodalid");
    const qint64 free = acc().insert("insert into aa_repairmodal (name) values ('BCD')", {}, "repairmodalid");
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 customer = acc().insert("insert into aa_company (name, customer) values ('张三', 1)", {}, "companyid");
    struct Case {
        const char *table, *key;
        qint64 id;
        const char *namer; // the statement that names the row, with ? for its key
        const char *use;   // what the naming rows are, in the refusal
    };
    const Case cases[] = {
        {"aa_repairmodal", "repairmodalid", model,
         "insert into aa_devicedetail (customerid, repairmodalid) values (?, %1)", "客户机器"},
        {"aa_repairmodal", "repairmodalid", model, "insert into rp_repair (customerid, repairmodalid) values (?, %1)",
         "维修单"},
        {"aa_repairmodal", "repairmodalid", model, "insert into is_install (customerid, repairmodalid) values (?, %1)",
         "安装单"},
        {"aa_repairtype", "repairtypeid", type, nullptr, "机器型号"}, // named by the model above
        {"aa_repairtype", "repairtypeid", spare, "insert into aa_trouble (name, repairtypeid) values (?, %1)",
         "常见故障"},
        {"aa_repairtype", "repairtypeid", spare, "insert into aa_installcontent (name, repairtypeid) values (?, %1)",
         "安装内容"},
        {"aa_store", "storeid", store, "insert into aa_staffstore (staffid, storeid) values (?, %1)", "职员仓库"},
        {"aa_store", "storeid", store, "insert into aa_partstore (goodsid, storeid) values (?, %1)", "配件库存"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + (c.namer ? c.namer : "model"));
        if (c.namer) {
            QString sql = QString::fromLatin1(c.namer).arg(c.id);
            acc().exec(sql, {sql.contains("aa_trouble") || sql.contains("aa_installcontent") ? QVariant("x")
                                                                                             : QVariant(customer)});
        }
        const qint64 before = count(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table)));
        const QString refusal = QStringLiteral("该记录已在【%1】中使用，不能删除！").arg(QString::fromUtf8(c.use));
        const Answer one = remove(c.table, QStringLiteral("%1=%2").arg(QLatin1String(c.key)).arg(c.id));
        EXPECT_EQ(one.status, E_FAIL_);
        EXPECT_EQ(one.result.value(0), refusal);
        const Answer all = remove(c.table, QString());
        EXPECT_EQ(all.status, E_FAIL_);
        // 全部删除 names the first use it finds, not necessarily this case's.
        EXPECT_TRUE(all.result.value(0).startsWith(QStringLiteral("该记录已在【"))) << all.result.value(0).toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table))), before);
        // Unnamed again: the namer goes, the row may go (put back for the next case).
        if (c.namer) {
            const QString namer = QString::fromLatin1(c.namer).section(' ', 2, 2);
            acc().exec(QStringLiteral("delete from %1").arg(namer));
        }
    }
    EXPECT_EQ(remove("aa_repairmodal", QStringLiteral("repairmodalid=%1").arg(free)).status, S_OK_);
    EXPECT_EQ(fx->errorLogLines().size(), 0) << "a named row is a business refusal, not an error";
}

// Texts as long as the forms allow reach the database whole in every duplicate
// condition: a 500-byte content (all quotes, doubled on the wire) is added, found as a
// duplicate, renamed; a 100-byte model name is a rename's duplicate condition.
TEST_P(CataloguesTest, LongestTextsPassTheDuplicateConditionsWhole)
{
    const QString quotes(500, QLatin1Char('\''));
    const QString quoted = QString(quotes).replace("'", "''");
    const QString content = QString(250, QChar(0x5185)); // 250 Chinese characters: 500 bytes
    for (const QString &text : {content, quotes}) {
        const QString q = QString(text).replace("'", "''");
        const Answer a = insert("aa_installcontent", "name,repairtypeid", "'" + q + "',null", "name='" + q + "'",
                                "内容", "installcontentid");
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        const Answer again = insert("aa_installcontent", "name,repairtypeid", "'" + q + "',null", "name='" + q + "'",
                                    "内容", "installcontentid");
        EXPECT_EQ(again.status, E_FAIL_);
        EXPECT_EQ(again.result.value(0), QStringLiteral("【内容】已存在，请重新输入！"));
        EXPECT_EQ(count("select count(*) from aa_installcontent where name = ?", {text}), 1);
    }
    const qint64 id = count("select installcontentid from aa_installcontent where name = ?", {content});
    const QString renamed = QString(249, QChar(0x5185)) + QStringLiteral("x");
    const Answer r = update("aa_installcontent", "name='" + renamed + "'",
                            QStringLiteral("installcontentid=%1").arg(id), "name='" + renamed + "'");
    EXPECT_EQ(r.status, S_OK_) << r.result.join('|').toStdString();
    const Answer dup = update("aa_installcontent", "name='" + quoted + "'",
                              QStringLiteral("installcontentid=%1").arg(id), "name='" + quoted + "'");
    EXPECT_EQ(dup.status, E_FAIL_);
    EXPECT_EQ(dup.result.value(0), QStringLiteral("记录重复，请重新输入！"));

    const QString model = QString(50, QChar(0x578B)); // 100 bytes
    const qint64 m = acc().insert("insert into aa_repairmodal (name) values (?)", {model}, "repairmodalid");
    acc().exec("insert into aa_repairmodal (name) values ('other')");
    const Answer rename = update("aa_repairmodal", "name='other'", QStringLiteral("repairmodalid=%1").arg(m),
                                 "name='" + model + "' or name='other'");
    EXPECT_EQ(rename.status, E_FAIL_);
    EXPECT_EQ(rename.result.value(0), QStringLiteral("记录重复，请重新输入！"));
    EXPECT_EQ(fx->errorLogLines().size(), 0);
}

// Names (codes of troubles and service items) are unique even when a save names no
// duplicate condition; trouble names repeat.
TEST_P(CataloguesTest, UniqueNamesAndCodesHoldWithoutADuplicateCondition)
{
    for (const Member &m : kMembers) {
        SCOPED_TRACE(m.table);
        ASSERT_EQ(insert(m.table, m.columns, m.values, QString(), QString(), m.key).status, S_OK_);
        EXPECT_EQ(insert(m.table, m.columns, m.values, QString(), QString(), m.key).status, E_FAIL_);
    }
    EXPECT_EQ(insert("aa_trouble", "name,tablecode", "'不制冷','GZ10'", "tablecode='GZ10'", "编号", "troubleid").status,
              S_OK_);
}

// The return-visit catalogue as its editors send it: a title's name holds 100 bytes, a
// content's 50 and its remark 500 (a Chinese character counts two), both names are required, and a content
// belongs to a title that exists, and a reward or fine is a money figure (below 10^14);
// a refusal has the editor's message and writes nothing.
TEST_P(CataloguesTest, VisitTitlesAndContentsKeepTheirNamesAndTitles)
{
    actAs(operatorWith({"0101403", "0101404"}));
    const Answer first = insert("aa_visittitle", "name,namecode,useflag", "'安装质量','AZZL',0", "name='安装质量'",
                                "回访标题", "visittitleid");
    ASSERT_EQ(first.status, S_OK_) << first.result.join('|').toStdString();
    const QString title = first.result.value(1);
    const QString wide50(50, QChar(0x4E00)), wide25(25, QChar(0x4E00));
    struct Case {
        const char *what;
        QString table, columns, values, message; // message empty: saved
    };
    const Case cases[] = {
        {"a title of 100 bytes", "aa_visittitle", "name,namecode,useflag", "'" + wide50 + "','Y',0", ""},
        {"a title of 101 bytes", "aa_visittitle", "name,namecode,useflag", "'" + wide50 + "x','Y',0",
         "输入内容太长，请重新输入！"},
        {"a title without a name", "aa_visittitle", "name,namecode,useflag", "'','',0", "输入内容不能为空！"},
        {"a content of 50 bytes", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'" + wide25 + "',-20,''," + title + ",'Y'", ""},
        {"a content of 51 bytes", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'" + wide25 + "x',5,''," + title + ",'Y'", "输入内容太长，请重新输入！"},
        {"a content's remark of 500 bytes", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'备注满',0,'" + QString(250, QChar(0x4E00)) + "'," + title + ",'BZM'", ""},
        {"a content's remark of 502 bytes", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'备注长',0,'" + QString(251, QChar(0x4E00)) + "'," + title + ",'BZC'", "备注太长，请重新输入！"},
        {"a content without a name", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "' ',5,''," + title + ",''", "输入内容不能为空！"},
        {"a content without a title", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'满意',5,'',null,'MY'", "回访标题不能为空！"},
        {"a content under a title that is gone", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'满意',5,'',9999,'MY'", "回访标题不能为空！"},
        // The amount is a money figure: the visits' rewards and fines are summed from it.
        {"a reward below 10^14", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'重奖',99999999999999,''," + title + ",'ZJ'", ""},
        {"a reward of 10^14", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'大奖',100000000000000,''," + title + ",'DJ'", "金额太大！"},
        {"a fine of 10^14", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'重罚',-100000000000000,''," + title + ",'ZF'", "金额太大！"},
        {"a reward of 10^20", "aa_visitcontent", "name,amount,remark,visittitleid,namecode",
         "'巨奖',1e20,''," + title + ",'JJ'", "输入的数值太大，请重新输入！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString key = c.table == QLatin1String("aa_visittitle") ? "visittitleid" : "visitcontentid";
        const qint64 before = count(QStringLiteral("select count(*) from %1").arg(c.table));
        const Answer a = insert(c.table, c.columns, c.values, key + "<0", "名称", key);
        if (c.message.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(c.table)), before + 1);
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), c.message);
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(c.table)), before);
        }
    }

    // A change holds to the same rules; one that leaves the name and title keeps a
    // content that was stored without its title.
    const qint64 content = count("select max(visitcontentid) from aa_visitcontent");
    const QString own = QStringLiteral("visitcontentid=%1").arg(content);
    EXPECT_EQ(update("aa_visitcontent", "visittitleid=null", own, "visitcontentid<0").result.value(0),
              QStringLiteral("回访标题不能为空！"));
    EXPECT_EQ(update("aa_visitcontent", "name='" + wide25 + "x'", own, "visitcontentid<0").result.value(0),
              QStringLiteral("输入内容太长，请重新输入！"));
    EXPECT_EQ(update("aa_visitcontent", "amount=100000000000000", own, "visitcontentid<0").result.value(0),
              QStringLiteral("金额太大！"));
    EXPECT_EQ(update("aa_visittitle", "name='" + wide50 + "x'", "visittitleid=" + title, "visittitleid<0")
                  .result.value(0),
              QStringLiteral("输入内容太长，请重新输入！"));
    EXPECT_EQ(count("select visittitleid from aa_visitcontent where visitcontentid = ?", {content}),
              title.toLongLong());
    fx->account().exec("insert into aa_visitcontent (name, amount) values ('旧结果', 0)");
    const qint64 old = count("select max(visitcontentid) from aa_visitcontent");
    EXPECT_EQ(update("aa_visitcontent", "amount=10", QStringLiteral("visitcontentid=%1").arg(old), "visitcontentid<0")
                  .status,
              S_OK_);
}

// Texts are held to the editors' limits in bytes, a Chinese character counting two, with
// the editors' messages, when added and when changed: the database's widths count
// characters on PostgreSQL and nothing on SQLite. A refusal writes nothing and no
// error-log line.
TEST_P(CataloguesTest, TextsAreHeldToTheEditorsBytes)
{
    struct Case {
        const char *table, *key, *columns, *values; // values: %1 the text
        const char *column;
        int bytes;
        const char *tooLong;
    };
    const Case cases[] = {
        {"aa_worktype", "worktypeid", "name,useflag", "%1,0", "name", 50, "类别内容太长，请重新输入！"},
        {"aa_installmode", "installmodeid", "name,visit", "%1,0", "name", 50, "方式内容太长，请重新输入！"},
        {"aa_repairmode", "repairmodeid", "name,qc", "%1,0", "name", 50, "方式内容太长，请重新输入！"},
        {"aa_installcontent", "installcontentid", "name", "%1", "name", 500, "内容太长，请重新输入！"},
        {"aa_repairtype", "repairtypeid", "name,useflag", "%1,0", "name", 50, "类别内容太长，请重新输入！"},
        {"aa_trouble", "troubleid", "name,tablecode", "%1,'GZ'", "name", 50, "故障名称太长，请重新输入！"},
        {"aa_trouble", "troubleid", "name,tablecode,repairmeasure", "'不制冷','GZ',%1", "repairmeasure", 100,
         "维修措施太长，请重新输入！"},
        {"aa_trouble", "troubleid", "name,tablecode,remark", "'不制冷','GZ',%1", "remark", 100,
         "备注内容太长，请重新输入！"},
        {"aa_service", "serviceid", "name,tablecode", "%1,'FW'", "name", 50, "名称太长，请重新输入！"},
        {"aa_service", "serviceid", "name,tablecode,remark", "'清洗','FW',%1", "remark", 500,
         "备注内容太长，请重新输入！"},
        {"aa_store", "storeid", "name,typeflag,companyflag", "%1,0,0", "name", 50, "仓库内容太长，请重新输入！"},
        {"aa_store", "storeid", "name,remark,typeflag,companyflag", "'总仓',%1,0,0", "remark", 100,
         "备注内容太长，请重新输入！"},
    };
    const int lines = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        const QString whole = "'" + QString(c.bytes / 2, QChar(0x6D4B)) + "'";
        const QString over = "'" + QString(c.bytes / 2, QChar(0x6D4B)) + "x'";
        const auto values = [&](const QString &text) { return QString::fromUtf8(c.values).arg(text); };
        const QString none = key + "<0";

        const Answer refused = insert(table, c.columns, values(over), none, "名称", key);
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0), QString::fromUtf8(c.tooLong));
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), 0);

        const Answer added = insert(table, c.columns, values(whole), none, "名称", key);
        ASSERT_EQ(added.status, S_OK_) << added.result.join('|').toStdString();
        const QString own = key + "=" + added.result.value(1);
        const Answer changed = update(table, QString::fromLatin1(c.column) + "=" + over, own, none);
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_EQ(changed.result.value(0), QString::fromUtf8(c.tooLong));
        EXPECT_EQ(acc().scalar(QStringLiteral("select %1 from %2 where %3").arg(c.column, table, own)).toString(),
                  whole.mid(1).chopped(1));
        acc().exec(QStringLiteral("delete from %1").arg(table));
    }
    EXPECT_EQ(logLines(), lines);
}

// A store's goods kind is fixed once saved; its other attribute may change.
TEST_P(CataloguesTest, AStoresFirstAttributeStaysAsSaved)
{
    const Answer a = insert("aa_store", "name,namecode,useflag,remark,typeflag,companyflag", "'废品库','FPK',0,'',1,0",
                            "name='废品库'", "仓库", "storeid");
    ASSERT_EQ(a.status, S_OK_);
    const QString own = "storeid=" + a.result.value(1);
    EXPECT_EQ(update("aa_store", "typeflag=0", own, "storeid<0").status, E_FAIL_);
    EXPECT_EQ(update("aa_store", "companyflag=1", own, "storeid<0").status, S_OK_);
    EXPECT_EQ(count("select typeflag * 10 + companyflag from aa_store where " + own), 11);
}

// Troubles and service items draw their codes from series 13 and 14 inside the insert;
// a typed code is kept; a series that cannot number refuses with its own text.
TEST_P(CataloguesTest, TroublesAndServiceItemsDrawTheirCodes)
{
    struct Case {
        const char *table, *key, *series, *prefix;
    };
    for (const Case &c : {Case{"aa_trouble", "troubleid", "13", "GZ"}, Case{"aa_service", "serviceid", "14", "FW"}}) {
        SCOPED_TRACE(c.table);
        QVariantList args{texts({c.table, "name,namecode,tablecode", "'甲','J'", "tablecode=''", "编号", c.key, "1",
                                 c.series, "1", ""}),
                          QVariant()};
        ASSERT_EQ(fx->call(AA_Insert2, args).status, S_OK_);
        const QStringList res = [&] {
            QStringList out;
            for (const QVariant &v : args[1].toList())
                out << v.toString();
            return out;
        }();
        EXPECT_TRUE(res.value(2).startsWith(QLatin1String(c.prefix))) << res.value(2).toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where tablecode = ? and %2 = ?")
                            .arg(QLatin1String(c.table), QLatin1String(c.key)),
                        {res.value(2), res.value(1)}),
                  1);
        acc().exec(QStringLiteral("delete from xt_billconfig where billconfigid = %1").arg(QLatin1String(c.series)));
        args = {texts({c.table, "name,namecode,tablecode", "'乙','Y'", "tablecode=''", "编号", c.key, "1", c.series,
                       "1", ""}),
                QVariant()};
        EXPECT_EQ(fx->call(AA_Insert2, args).status, E_FAIL_);
        EXPECT_EQ(args[1].toList().value(0).toString(), QStringLiteral("自动创建编号失败，请手动输入编号！"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table))), 1);
    }
}

// The numbered queries of the catalogues: display columns empty when nothing is named,
// the marks false, and the conditions of the lists and choosers on their aliases.
TEST_P(CataloguesTest, QueriesAnswerDisplayColumnsAndFalseMarks)
{
    const qint64 brand = acc().insert("insert into aa_brand (name, namecode) values ('格力', 'GL')", {}, "brandid");
    const qint64 type = acc().insert(
        "insert into aa_repairtype (name, brandid, performancepoint) values ('空调', ?, 2.5)", {brand}, "repairtypeid");
    acc().exec("insert into aa_repairmodal (name, namecode, brandid, repairtypeid) values ('KFR', 'KFR', ?, ?)",
               {brand, type});
    acc().exec("insert into aa_repairmodal (name, namecode) values ('BCD', 'BCD')");
    acc().exec("insert into aa_trouble (tablecode, name) values ('GZ1', '不制冷')");
    const qint64 cls =
        acc().insert("insert into aa_servicetype (name, levelcode) values ('清洗', '001')", {}, "servicetypeid");
    acc().exec("insert into aa_service (tablecode, name, servicetypeid) values ('FW1', '清洗', ?)", {cls});
    acc().exec("insert into aa_installcontent (name, repairtypeid) values ('挂机', ?)", {type});
    acc().exec("insert into aa_store (name) values ('总仓')");
    struct Case {
        int query;
        QString condition;
        int rows;
        QString column, value; // of the first row
    };
    const Case cases[] = {
        {49, " (c.name like '%格%' or c.namecode like '%格%')", 1, "by_brand", "格力"},
        {49, " a.repairmodalid > 0", 2, "by_performancepoint", "2.5"},
        {49, " a.name = 'BCD'", 1, "by_repairtype", ""},
        {49, " a.useflag=0 and a.repairtypeid=" + QString::number(type), 1, "selectflag", "0"},
        {48, " ", 1, "by_brand", "格力"},
        {48, " a.useflag=0", 1, "name", "空调"},
        {52, " (a.name like '%制%' or b.name like '%制%')", 1, "by_repairtype", ""},
        {53, " a.useflag=0 and (b.levelcode like '001%') and (a.typeflag=1 or a.typeflag=2)", 0, "", ""},
        {53, " (b.levelcode like '001%')", 1, "by_servicetype", "清洗"},
        {200, "a.repairtypeid=" + QString::number(type), 1, "by_repairtype", "空调"},
        {24, QString(), 1, "selectflag", "0"},
        {4, QString(), 1, "namecode", "GL"},
        {17, " a.defaultflag=1", 0, "", ""},
        {69, " a.defaultflag=1", 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1:%2").arg(c.query).arg(c.condition).toStdString());
        QVariantList args{texts({"0", "0", QString::number(c.query), "1", c.condition}), QVariant()};
        ASSERT_EQ(fx->call(AA_Query, args).status, S_OK_);
        const RowPacket rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), c.rows);
        if (c.column.isEmpty())
            continue;
        const int f = rows.fieldIndex(c.column);
        ASSERT_GE(f, 0);
        const QVariant v = rows.rows.first().value(f);
        if (c.column == "by_performancepoint")
            EXPECT_DOUBLE_EQ(v.toDouble(), 2.5);
        else
            EXPECT_EQ(v.toString(), c.value);
        EXPECT_FALSE(v.isNull());
    }
}

// A page of a list whose condition names a joined table (the models of a brand) is the
// same slice of the same order as the whole answer, and counted alike, from either end.
TEST_P(CataloguesTest, PagesOfAConditionOnAJoinedTableAreSlicesOfTheWhole)
{
    const qint64 a = acc().insert("insert into aa_brand (name, namecode) values ('格力', 'GL')", {}, "brandid");
    const qint64 b = acc().insert("insert into aa_brand (name, namecode) values ('美的', 'MD')", {}, "brandid");
    const qint64 type = acc().insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
    for (int i = 0; i < 75; ++i)
        acc().exec("insert into aa_repairmodal (name, brandid, repairtypeid) values (?, ?, ?)",
                   {QStringLiteral("M%1").arg(i), i % 3 ? a : b, i % 2 ? QVariant(type) : QVariant()});
    const queries::Entry *e = queries::Catalogue::instance().find(49);
    ASSERT_NE(e, nullptr);
    auto g = gatecache::forConnection(acc());
    for (const QString &condition : {QStringLiteral(" (c.brandid>0 and (c.name like '%格%' escape '\\'))"),
                                     QStringLiteral(" b.name = '空调' and c.namecode = 'GL'"), QString()}) {
        SCOPED_TRACE(condition.toStdString());
        const queries::Page all = queries::run(acc(), *g, *e, false, 0, 1, condition, 0);
        const qint64 total = all.recordCount;
        ASSERT_GT(total, 10);
        const int size = 7;
        const qint64 pages = (total + size - 1) / size;
        for (qint64 page : {qint64(1), qint64(2), pages - 1, pages}) {
            const queries::Page p = queries::run(acc(), *g, *e, true, 0, int(page), condition, size);
            EXPECT_EQ(p.recordCount, total);
            EXPECT_EQ(p.pageCount, pages);
            QStringList got, want;
            const int name = p.rows.fieldIndex("name");
            for (const auto &r : p.rows.rows)
                got << r.value(name).toString();
            for (qint64 i = (page - 1) * size; i < std::min(total, page * size); ++i)
                want << all.rows.rows[int(i)].value(all.rows.fieldIndex("name")).toString();
            EXPECT_EQ(got, want) << "page " << page;
        }
    }
}

// A machine type's brand and a model's brand and type name rows on file, as the
// registration makes them on the fly and as the catalogue editors save them: a model
// under a brand or type no row holds (an id below 0 among them) is refused and nothing
// is written; none (null or 0) is no brand or type.
TEST_P(CataloguesTest, AModelsBrandAndTypeAreRowsOnFile)
{
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('品牌甲')", {}, "brandid");
    const qint64 type = acc().insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
    const QString b = QString::number(brand), t = QString::number(type), gone = QString::number(brand + type + 50);
    const QString noBrand = QStringLiteral("该机器品牌不存在，请重新选择！"),
                  noType = QStringLiteral("该机器类别不存在，请重新选择！");
    const struct {
        const char *table, *key;
        QString columns, values, refusal;
    } cases[] = {
        {"aa_repairmodal", "repairmodalid", "name,namecode,brandid,repairtypeid", "'M1','M1'," + b + "," + t, {}},
        {"aa_repairmodal", "repairmodalid", "name,namecode", "'M2','M2'", {}},
        {"aa_repairmodal", "repairmodalid", "name,namecode,brandid,repairtypeid", "'M3','M3',0,null", {}},
        {"aa_repairmodal", "repairmodalid", "name,namecode,brandid", "'M4','M4'," + gone, noBrand},
        {"aa_repairmodal", "repairmodalid", "name,namecode,brandid,repairtypeid", "'M5','M5'," + b + "," + gone,
         noType},
        {"aa_repairtype", "repairtypeid", "name,namecode,brandid", "'冰箱','BX'," + b, {}},
        {"aa_repairtype", "repairtypeid", "name,namecode,brandid", "'洗衣机','XYJ'," + gone, noBrand},
        {"aa_repairmodal", "repairmodalid", "name,namecode,brandid", "'M6','M6',-5", noBrand},
        {"aa_repairmodal", "repairmodalid", "name,namecode,brandid,repairtypeid", "'M7','M7'," + b + ",-1", noType},
        {"aa_repairtype", "repairtypeid", "name,namecode,brandid", "'热水器','RSQ',-1", noBrand},
        {"aa_repairtype", "repairtypeid", "name,namecode,brandid", "'电视','DS',0", {}},
    };
    const int lines = logLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.values.toStdString());
        const int before = count(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table)));
        const Answer a = insert(c.table, c.columns, c.values, QStringLiteral("name='x'"), QStringLiteral("型号"),
                                QString::fromLatin1(c.key));
        EXPECT_EQ(a.status, c.refusal.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.refusal);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table))),
                  before + (c.refusal.isEmpty() ? 1 : 0));
    }
    // A change to a brand no row holds is refused the same way.
    const QString own = QStringLiteral("name='M1'");
    const Answer moved = update("aa_repairmodal", "brandid=" + gone, own, QStringLiteral("repairmodalid<0"));
    EXPECT_EQ(moved.status, E_FAIL_);
    EXPECT_EQ(moved.result.value(0), noBrand);
    EXPECT_EQ(count("select brandid from aa_repairmodal where name = 'M1'"), brand);
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

// The goods a model was made from is the server's (the models of complete machines): a
// client that named one tied a goods it may not delete to the model, or a goods that is
// not there; refused with the method's text and one error-log line, nothing written, in a
// new model and a change; a change of the model's other columns stands.
TEST_P(CataloguesTest, AModelsGoodsIsTheServers)
{
    const qint64 goods = acc().insert("insert into aa_goods (name, tablecode) values ('空调', 'K1')", {}, "goodsid");
    const qint64 model = acc().insert("insert into aa_repairmodal (name) values ('M1')", {}, "repairmodalid");
    const QString own = QStringLiteral("repairmodalid=%1").arg(model);
    for (const QString &g : {QString::number(goods), QString::number(goods + 50)}) {
        SCOPED_TRACE(g.toStdString());
        int lines = logLines();
        Answer a = insert("aa_repairmodal", "name,namecode,goodsid", "'M2','M2'," + g, QStringLiteral("name='M2'"),
                          QStringLiteral("型号"), QStringLiteral("repairmodalid"));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
        EXPECT_EQ(count("select count(*) from aa_repairmodal where name='M2'"), 0);
        EXPECT_EQ(logLines(), lines + 1);
        lines = logLines();
        a = update("aa_repairmodal", "goodsid=" + g, own, QStringLiteral("repairmodalid<0"));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_TRUE(acc().scalar("select goodsid from aa_repairmodal where repairmodalid=?", {model}).isNull());
        EXPECT_EQ(logLines(), lines + 1);
    }
    EXPECT_EQ(update("aa_repairmodal", "name='M9'", own, QStringLiteral("name='M9'")).status, S_OK_);
    EXPECT_EQ(simple(AA_Delete1, {"aa_goods", QStringLiteral("goodsid=%1").arg(goods)}).status, S_OK_);
}

// A model name is one whatever blanks follow it under its brand and machine type, as the
// registration makes models on the fly from a typed name or a goods' model: "KFR " beside
// "KFR" of the same brand and type is refused and nothing is written; under another brand
// it is added, and filed without its blanks.
TEST_P(CataloguesTest, AModelNameIsOneWhateverBlanksFollowItUnderItsBrand)
{
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('品牌甲')", {}, "brandid");
    const qint64 other = acc().insert("insert into aa_brand (name) values ('品牌乙')", {}, "brandid");
    const qint64 type = acc().insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
    // dup: the registration's duplicate condition, the exact name (none for the rows on file).
    const auto add = [&](const QString &name, qint64 b, qint64 t, bool dup = true) {
        const QString columns = QStringLiteral("name,namecode") + (b ? QStringLiteral(",brandid") : QString()) +
                                (t ? QStringLiteral(",repairtypeid") : QString());
        QString values = "'" + name + "','KFR'";
        if (b)
            values += QLatin1Char(',') + QString::number(b);
        if (t)
            values += QLatin1Char(',') + QString::number(t);
        return insert("aa_repairmodal", columns, values, dup ? "name='" + name + "'" : QString(), "型号",
                      "repairmodalid");
    };
    for (const auto &[b, t] : {std::pair{brand, qint64(0)}, std::pair{brand, type}, std::pair{qint64(0), qint64(0)}})
        ASSERT_EQ(add("KFR", b, t, false).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 models = count("select count(*) from aa_repairmodal");
    const int lines = logLines();
    const struct {
        const char *what;
        QString name;
        qint64 brand, type;
        QString filed; // empty: refused
    } cases[] = {
        {"a blank after it, same brand", "KFR ", brand, 0, {}},
        {"an ideographic blank after it, same brand and type", QStringLiteral("KFR\u3000"), brand, type, {}},
        {"blanks after it, no brand nor type", "KFR  ", 0, 0, {}},
        {"a blank after it, another brand", "KFR ", other, 0, "KFR"},
        {"a blank before it", " KFR", brand, 0, " KFR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from aa_repairmodal");
        const Answer a = add(c.name, c.brand, c.type);
        const bool added = !c.filed.isEmpty();
        EXPECT_EQ(a.status, added ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from aa_repairmodal"), before + (added ? 1 : 0));
        if (added)
            EXPECT_EQ(
                acc().scalar("select name from aa_repairmodal where repairmodalid = ?", {a.result.value(1)}).toString(),
                c.filed);
    }
    EXPECT_EQ(count("select count(*) from aa_repairmodal"), models + 2);
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

// A model name as long as its column (100 characters) is added with its initials, as
// the registration makes a model on the fly (and the take-over from a goods' model).
TEST_P(CataloguesTest, ALongModelNameIsAddedWithItsInitials)
{
    for (const QString &name : {QString(100, QChar(0x578B)), QStringLiteral("KFR-") + QString(96, QLatin1Char('9'))}) {
        SCOPED_TRACE(name.left(8).toStdString());
        const QString code = nameCode(name);
        ASSERT_EQ(code.size(), 100);
        const Answer a = insert("aa_repairmodal", "name,namecode", "'" + name + "','" + code + "'",
                                "name='" + name + "'", "型号", "repairmodalid");
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        EXPECT_EQ(acc().scalar("select namecode from aa_repairmodal where name = ?", {name}).toString(), code);
    }
    EXPECT_EQ(fx->errorLogLines().size(), 0);
}

// What the editors check is checked again on the server, whoever sends the row: a name
// (a code for troubles and service items) that is none or the empty text, an attribute
// that is not one of its list's items, a model's warranty or fee, a machine type's points or a service item's charges
// below 0, and a machine type or service-item class that no row holds are refused with a message, added or changed, and
// nothing is written; a name of blanks is the operator's.
TEST_P(CataloguesTest, RowsTheEditorsWouldRefuseAreRefusedByTheServer)
{
    // The columns, a row refused, a row its editor saves and a change of it refused.
    struct Case {
        const char *table, *key, *columns, *refused, *saved, *set, *message;
    };
    const char *store = "name,namecode,useflag,remark,typeflag,companyflag";
    const Case cases[] = {
        {"aa_store", "storeid", store, "'','',0,'',0,0", "'甲库','JK',0,'',0,0", "name=''", "仓库不能为空！"},
        {"aa_store", "storeid", store, "'甲库','JK',0,'',7,0", nullptr, nullptr, "仓库属性错误，请重新选择！"},
        {"aa_store", "storeid", store, "'甲库','JK',0,'',0,5", "'甲库','JK',0,'',1,0", "companyflag=9",
         "仓库属性错误，请重新选择！"},
        {"aa_worktype", "worktypeid", "name,namecode,useflag,dispatchamount", "'','',0,1", "'上门','SM',0,1", "name=''",
         "类别不能为空！"},
        {"aa_installmode", "installmodeid", "name,namecode,visit,defaultflag", "'','',0,0", "'送装','SZ',0,0",
         "name=''", "方式不能为空！"},
        {"aa_repairmode", "repairmodeid", "name,namecode,visit,delivery,defaultflag,qc", "'','',0,0,0,0",
         "'上门','SM',0,0,0,0", "name=''", "方式不能为空！"},
        {"aa_installcontent", "installcontentid", "name,repairtypeid", "'',null", "'挂机',null", "name=''",
         "内容不能为空！"},
        {"aa_installcontent", "installcontentid", "name,repairtypeid", "'挂机',999", "'挂机',0", "repairtypeid=999",
         "该机器类别不存在，请重新选择！"},
        {"aa_repairtype", "repairtypeid", "name,performancepoint,namecode,brandid,useflag", "'',1,'',null,0",
         "'空调',1,'KT',null,0", "name=''", "类别内容不能为空！"},
        // A machine type's performance points are never below 0 either: the orders of its
        // devices take them over.
        {"aa_repairtype", "repairtypeid", "name,performancepoint,namecode,brandid,useflag", "'空调',-3,'KT',null,0",
         "'空调',1.5,'KT',null,0", "performancepoint=-0.5", "业绩点不能小于0！"},
        {"aa_repairmodal", "repairmodalid", "name,brandid,repairtypeid,namecode,useflag", "'',null,null,'',0",
         "'KFR-35',null,null,'KFR-35',0", "name=''", "型号不能为空！"},
        // A model's warranty and information fee are never below 0 (the editor makes a
        // negative one 0).
        {"aa_repairmodal", "repairmodalid", "name,namecode,providerdays,infoamount", "'KFR-35','KFR-35',-30,0",
         "'KFR-35','KFR-35',0,0", "providerdays=-1", "保修期不能小于0！"},
        {"aa_repairmodal", "repairmodalid", "name,namecode,providerdays,infoamount", "'KFR-35','KFR-35',0,-5",
         "'KFR-35','KFR-35',365,20", "infoamount=-0.01", "信息费不能小于0！"},
        {"aa_trouble", "troubleid", "name,namecode,tablecode", "'','','G1'", "'不制冷','BZL','G1'", "name=''",
         "故障名称不能为空！"},
        {"aa_trouble", "troubleid", "name,namecode,tablecode", "'不制冷','BZL',''", "'不制冷','BZL','G1'",
         "tablecode=''", "编号不能为空！"},
        {"aa_trouble", "troubleid", "name,namecode,tablecode,repairtypeid", "'不制冷','BZL','G1',999",
         "'不制冷','BZL','G1',null", "repairtypeid=999", "该机器类别不存在，请重新选择！"},
        {"aa_service", "serviceid", "name,namecode,tablecode,typeflag", "'清洗','QX','',0", "'清洗','QX','FW1',0",
         "tablecode=null", "编号不能为空！"},
        {"aa_service", "serviceid", "name,namecode,tablecode,typeflag", "'清洗','QX','FW1',3", "'清洗','QX','FW1',2",
         "typeflag=-1", "业务类型错误，请重新选择！"},
        {"aa_service", "serviceid", "name,namecode,tablecode,typeflag,servicetypeid", "'清洗','QX','FW1',0,999",
         "'清洗','QX','FW1',0,0", "servicetypeid=999", "该类别不存在，请重新选择！"},
        // An item's charges are never below 0: the work-order lines it is ticked for take
        // them over.
        {"aa_service", "serviceid", "name,namecode,tablecode,typeflag,customeramount", "'清洗','QX','FW1',0,-5",
         "'清洗','QX','FW1',0,50", "customeramount=-0.01", "对客户收费不能小于0！"},
        {"aa_service", "serviceid", "name,namecode,tablecode,typeflag,provideramount", "'清洗','QX','FW1',0,-5",
         "'清洗','QX','FW1',0,0", "provideramount=-20", "对厂商收费不能小于0！"},
        // An id below 0 names no row on file either.
        {"aa_service", "serviceid", "name,namecode,tablecode,typeflag,servicetypeid", "'清洗','QX','FW1',0,-5",
         "'清洗','QX','FW1',0,null", "servicetypeid=-1", "该类别不存在，请重新选择！"},
        {"aa_installcontent", "installcontentid", "name,repairtypeid", "'挂机',-1", "'挂机',null", "repairtypeid=-5",
         "该机器类别不存在，请重新选择！"},
    };
    const int lines = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.refused);
        const QString table = QString::fromLatin1(c.table), columns = QString::fromLatin1(c.columns),
                      key = QString::fromLatin1(c.key);
        const Answer added = insert(table, columns, QString::fromUtf8(c.refused), QString(), QString(), key);
        EXPECT_EQ(added.status, E_FAIL_);
        EXPECT_EQ(added.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from " + table), 0);
        if (!c.saved)
            continue;
        const Answer ok = insert(table, columns, QString::fromUtf8(c.saved), QString(), QString(), key);
        ASSERT_EQ(ok.status, S_OK_) << ok.result.value(0).toStdString();
        const QString own = key + "=" + ok.result.value(1);
        const QString column = QString::fromLatin1(c.set).section('=', 0, 0);
        const QString before = acc().scalar("select " + column + " from " + table + " where " + own).toString();
        const Answer changed = update(table, QString::fromLatin1(c.set), own, QString());
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_EQ(changed.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(acc().scalar("select " + column + " from " + table + " where " + own).toString(), before);
        acc().exec("delete from " + table);
    }
    // A name of blanks is what the operator typed.
    EXPECT_EQ(insert("aa_store", store, "'  ','',0,'',1,1", "name='  '", "仓库", "storeid").status, S_OK_);
    EXPECT_EQ(logLines(), lines);
}

// A class has a name: an added or renamed class without one is refused in the node
// editor's words and nothing is written; a name of blanks is kept.
TEST_P(CataloguesTest, AClassWithoutANameIsRefused)
{
    auto tree = [&](int flag, const QStringList &ins, const QStringList &upd) {
        return call(AA_Tree1, {flag, texts(ins), texts(upd), texts({}), QVariant()}, 4);
    };
    Answer a = tree(0, {"aa_goodstype", "'','','01',-1", "tablecode='01'", "goodstypeid", "-1"}, {});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("名称不能为空！"));
    EXPECT_EQ(count("select count(*) from aa_goodstype"), 0);
    ASSERT_EQ(tree(0, {"aa_goodstype", "' ','','01',-1", "tablecode='01'", "goodstypeid", "-1"}, {}).status, S_OK_);
    const QString id = acc().scalar("select goodstypeid from aa_goodstype").toString();
    a = tree(1, {}, {"0", "aa_goodstype", "name='',namecode='',tablecode='01'", "'~'", "goodstypeid", id, "-1"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("名称不能为空！"));
    EXPECT_EQ(acc().scalar("select name from aa_goodstype").toString(), QStringLiteral(" "));
}

INSTANTIATE_TEST_SUITE_P(Backends, CataloguesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
