// SPDX-License-Identifier: GPL-3.0-or-later
// The goods on both backends: the goods save through AA_MutliTB (drawn codes,
// duplicates, limits, flags, lookups, pictures, rights), deletes that name the use,
// price SET lists and stored price rules, the stock figures of the goods queries
// from two sources of open lines, the short-stock report, the store scope of the
// stock lists, labels and the goods tasks of AA_InitData; the reserved stock and the
// short-stock report read at one moment.
#include "one_moment.h"

#include "common/protocol.h"
#include "server/admin/backup.h"
#include "platform/testing/backends.h"
#include "platform/testing/pgcluster.h"
#include "server/core/openlines.h"
#include "server/core/schema.h"
#include "server/core/stockledger.h"
#include "server/core/testing/jpegsample.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/catalogue.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QByteArray kJpeg = server::testing::jpegSample("goods picture");
const QByteArray kJpeg2 = server::testing::jpegSample("another one");

class GoodsTest : public MethodTest {
protected:
    void prepare() override
    {
        keepFilesInHome();
        store1 = acc().insert("insert into aa_store (name, typeflag) values ('主仓', 0)", {}, "storeid");
        store2 = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
    }

    // A change of a goods' serial flag, by the editor's save or the flag batch, with
    // the refusal it gets (empty: taken) and the flag it leaves; the goods' remark
    // shows whether anything of the change was written.
    struct FlagCase {
        qint64 goods;
        std::function<Answer()> send;
        const char *refusal;
        int flagAfter;
    };
    Answer flagBatch(qint64 goods, const QString &set)
    {
        return simple(AA_Update1, {"aa_goods", set + QStringLiteral(",updatetime='2024-05-01 09:00:00',updateopid=1"),
                                   QStringLiteral("goodsid=%1").arg(goods), " goodsid<0",
                                   QStringLiteral("goodsid=%1").arg(goods), "0"});
    }
    void expectFlagCase(const FlagCase &c)
    {
        SCOPED_TRACE(::testing::Message() << c.goods << " " << c.refusal);
        acc().exec("update aa_goods set remark='前' where goodsid=?", {c.goods});
        const Answer a = c.send();
        EXPECT_EQ(a.status, *c.refusal ? E_FAIL_ : S_OK_) << a.result.join('|').toStdString();
        if (*c.refusal)
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_EQ(value("select checksn from aa_goods where goodsid=?", {c.goods}).toInt(), c.flagAfter);
        EXPECT_EQ(value("select remark from aa_goods where goodsid=?", {c.goods}).toString(),
                  QString::fromUtf8(*c.refusal ? "前" : "改"));
    }

    // One goods save as the editor sends it.
    struct Save {
        int updateFlag = 0, updateMaster = 0;
        QStringList pic = {"", "", "", "", "", ""};
        QByteArray picData;
        QStringList code = {"0", "8", "1"};
        QStringList insert, update;
        QStringList tables = {"aa_partstore", "aa_dismountingconfig"};
        QStringList insCounts = {"0", "0"}, ins, updCounts = {"0", "0"}, upd, delCounts = {"0", "0"}, del;
    };
    Answer save(const Save &s)
    {
        QVariantList args{s.updateFlag,        s.updateMaster,    texts(s.pic),       QVariant(s.picData),
                          texts(s.code),       texts(s.insert),   texts(s.update),    int(s.tables.size()),
                          texts(s.tables),     texts(s.insCounts), texts(s.ins),      texts(s.updCounts),
                          texts(s.upd),        texts(s.delCounts), texts(s.del),      QVariant()};
        return call(AA_MutliTB, std::move(args));
    }
    // A new goods with the editor's columns, the code typed or (empty) drawn.
    Save newGoods(const QString &code, const QString &columns, const QString &values)
    {
        Save s;
        QString cols = columns, vals = values;
        if (code.isEmpty()) {
            s.code = {"1", "8", "1"};
            cols += QStringLiteral(",tablecode");
        } else {
            cols += QStringLiteral(",tablecode");
            vals += QStringLiteral(",'") + QString(code).replace("'", "''") + QLatin1Char('\'');
        }
        s.insert = {"aa_goods", cols, vals, "tablecode='" + QString(code).replace("'", "''") + "'", "编号", "goodsid", "0", ""};
        return s;
    }
    Save change(qint64 goods, const QString &set, const QString &duplicate = QStringLiteral("goodsid<0"))
    {
        Save s;
        s.updateFlag = 1;
        s.updateMaster = set.isEmpty() ? 0 : 1;
        const QString own = QStringLiteral("goodsid=%1").arg(goods);
        s.update = {"aa_goods", set, own, duplicate, own, "goodsid", QString::number(goods), ""};
        return s;
    }
    // A value of a goods column saved twice: a new goods of code (columns, values) and a
    // change of goods g (set, with a remark); refused by refusal (nothing written, the
    // remark kept) or taken (null refusal); no error-log line either way.
    void expectNewAndChange(qint64 g, const QString &code, const QString &columns, const QString &values,
                            const QString &set, const char *refusal)
    {
        const int lines = logLines();
        Answer r = save(newGoods(code, columns, values));
        EXPECT_EQ(r.status, refusal ? E_FAIL_ : S_OK_) << r.result.value(0).toStdString();
        if (refusal)
            EXPECT_EQ(r.result.value(0), QString::fromUtf8(refusal));
        EXPECT_EQ(count("select count(*) from aa_goods where tablecode=?", {code}), refusal ? 0 : 1);

        acc().exec("update aa_goods set remark='前' where goodsid=?", {g});
        r = save(change(g, set + QStringLiteral(",remark='后'")));
        EXPECT_EQ(r.status, refusal ? E_FAIL_ : S_OK_) << r.result.value(0).toStdString();
        if (refusal)
            EXPECT_EQ(r.result.value(0), QString::fromUtf8(refusal));
        EXPECT_EQ(value("select remark from aa_goods where goodsid=?", {g}).toString(),
                  QString::fromUtf8(refusal ? "前" : "后"));
        EXPECT_EQ(logLines(), lines);
    }
    qint64 goodsNamed(const QString &name, const QString &code = QString())
    {
        return acc().insert("insert into aa_goods (name, fullname, tablecode) values (?, ?, ?)",
                            {name, name, code.isEmpty() ? QVariant() : QVariant(code)}, "goodsid");
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params); }
    QString pictureFolder() const
    {
        return QDir(fx->home()).filePath(QStringLiteral("files/") + fx->accountDbName() + QStringLiteral("/goodspic"));
    }
    // Stock moved in by the ledger, as a posted bill would.
    void stockIn(qint64 goods, qint64 store, const char *qty, const char *price = "10")
    {
        stock::Ledger l(acc(), stock::Actor{-1, true, QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
        static qint64 bill = 0;
        const QString why = l.post({.family = 99, .kind = 0, .billId = ++bill, .rowId = 1, .goodsId = goods,
                                    .storeId = store, .qty = Decimal::parse(QString::fromLatin1(qty)),
                                    .price = Decimal::parse(QString::fromLatin1(price))});
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }
    RowPacket query(int number, const QString &condition, int paged = 0)
    {
        QVariantList args{texts({QString::number(paged), "0", QString::number(number), "1", condition}), QVariant()};
        const auto o = fx->call(AA_Query, args);
        EXPECT_EQ(o.status, S_OK_) << number << " " << condition.toStdString() << " "
                                   << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    QString text(const RowPacket &rows, int row, const char *field) { return rows.value(row, QString::fromLatin1(field)).toString(); }
    double number(const RowPacket &rows, int row, const char *field)
    {
        return rows.value(row, QString::fromLatin1(field)).toDouble();
    }

    qint64 store1 = 0, store2 = 0, waste = 0;
};

// ------------------------------------------------------------------ the save

TEST_P(GoodsTest, SaveDrawsChecksAndStoresTheGoodsRecord)
{
    // New with an automatic code: the code is answered and stored, flags -1 read 1,
    // the server stamps the change, the store rows go with it.
    Save s = newGoods(QString(), "fullname,name,namecode,storeid,useflag,losestock,updatetime,updateopid",
                      QStringLiteral("'格力空调KFR-35','格力空调','GLKT',%1,-1,-1,'2001-01-01 00:00:00',77").arg(store1));
    s.insCounts = {"2", "0"};
    s.ins = {"storeid,stock,maxstock,minstock", QStringLiteral("%1,0,10,2").arg(store1), "partstoreid=0", "", "partstoreid",
             "storeid,maxstock,minstock", QStringLiteral("%1,5,1").arg(store2), "partstoreid=0", "", "partstoreid"};
    Answer a = save(s);
    ASSERT_EQ(a.status, E_FAIL_) << "the grid must not send the stock, which is the ledger's";
    s.ins[0] = QStringLiteral("storeid,maxstock,minstock");
    s.ins[1] = QStringLiteral("%1,10,2").arg(store1);
    a = save(s);
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 first = a.result[1].toLongLong();
    EXPECT_EQ(a.result[2], QStringLiteral("CP0001"));
    EXPECT_EQ(value("select tablecode from aa_goods where goodsid=?", {first}).toString(), QStringLiteral("CP0001"));
    EXPECT_EQ(count("select useflag + losestock from aa_goods where goodsid=?", {first}), 2);
    EXPECT_EQ(count("select updateopid from aa_goods where goodsid=?", {first}), 1);
    EXPECT_NE(value("select updatetime from aa_goods where goodsid=?", {first}).toString().left(4), QStringLiteral("2001"));
    EXPECT_EQ(count("select count(*) from aa_partstore where goodsid=?", {first}), 2);

    // Typed codes that the numbering would draw next: the draw passes over them in the
    // same save, and the series goes on from there (it never jams on a taken code).
    ASSERT_EQ(save(newGoods("CP0002", "fullname", "'手填编号'")).status, S_OK_);
    ASSERT_EQ(save(newGoods("CP0003", "fullname", "'又一个手填编号'")).status, S_OK_);
    const int lines = logLines();
    a = save(newGoods(QString(), "fullname", "'自动编号'"));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(a.result[2], QStringLiteral("CP0004"));
    EXPECT_EQ(value("select tablecode from aa_goods where fullname='自动编号'").toString(), QStringLiteral("CP0004"));
    a = save(newGoods(QString(), "fullname", "'下一个自动编号'"));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(a.result[2], QStringLiteral("CP0005"));
    EXPECT_EQ(logLines(), lines);
    // A typed code that exists is still refused with the duplicate message.
    a = save(newGoods("CP0005", "fullname", "'重复编号'"));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("【编号】已存在，请重新输入！"));

    // A changed code that exists is refused; an apostrophe in a code is a code.
    a = save(change(first, "tablecode='CP0002'", "tablecode='CP0002'"));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_FALSE(a.result[0].isEmpty());
    ASSERT_EQ(save(change(first, "tablecode='O''Neil'", "tablecode='O''Neil'")).status, S_OK_);
    EXPECT_EQ(value("select tablecode from aa_goods where goodsid=?", {first}).toString(), QStringLiteral("O'Neil"));

    // A store limit alone: no goods update (its stamp stays), one store row changed.
    acc().exec("update aa_goods set updatetime='2002-02-02 02:02:02' where goodsid=?", {first});
    const qint64 row = count("select partstoreid from aa_partstore where goodsid=? and storeid=?", {first, store1});
    Save limit = change(first, QString());
    limit.updCounts = {"1", "0"};
    limit.upd = {"maxstock=30", QStringLiteral("partstoreid=%1").arg(row), "partstoreid=0", QStringLiteral("partstoreid=%1").arg(row)};
    ASSERT_EQ(save(limit).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select maxstock from aa_partstore where partstoreid=?", {row}), 30);
    EXPECT_TRUE(value("select updatetime from aa_goods where goodsid=?", {first}).toString().startsWith(QStringLiteral("2002")));

    // Lookups cleared to NULL.
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 grade = acc().insert("insert into aa_grade (name) values ('一级')", {}, "gradeid");
    ASSERT_EQ(save(change(first, QStringLiteral("brandid=%1,gradeid=%2").arg(brand).arg(grade))).status, S_OK_);
    ASSERT_EQ(save(change(first, "brandid=NULL,gradeid=NULL")).status, S_OK_);
    EXPECT_TRUE(value("select brandid from aa_goods where goodsid=?", {first}).isNull());
    EXPECT_TRUE(value("select gradeid from aa_goods where goodsid=?", {first}).isNull());

    // Rights: adding needs 2200203, changing 2200204.
    actAs(operatorWith({"2200204"}));
    EXPECT_EQ(save(newGoods("X1", "fullname", "'无权新增'")).status, E_FAIL_);
    EXPECT_EQ(save(change(first, "remark='改'")).status, S_OK_);
    actAs(operatorWith({"2200203"}));
    EXPECT_EQ(save(newGoods("X2", "fullname", "'可以新增'")).status, S_OK_);
    EXPECT_EQ(save(change(first, "remark='再改'")).status, E_FAIL_);
    EXPECT_EQ(value("select remark from aa_goods where goodsid=?", {first}).toString(), QStringLiteral("改"));
}

// A goods has one row per store: a save carrying two rows for a store, or a row for a
// store the goods has one for, is refused naming the store, with nothing of it stored
// and no error-log line (the database's own index answered "保存失败！" with one).
TEST_P(GoodsTest, TwoRowsForOneStoreAreRefusedNamingTheStore)
{
    const int lines = logLines();
    const auto rowsFor = [this](qint64 store, qint64 other) {
        return QStringList{
            "storeid,maxstock,minstock", QStringLiteral("%1,10,2").arg(store), "partstoreid=0", "", "partstoreid",
            "storeid,maxstock,minstock", QStringLiteral("%1,5,1").arg(other),  "partstoreid=0", "", "partstoreid"};
    };
    Save twice = newGoods("T01", "fullname,name,storeid", QStringLiteral("'两行同仓','两行同仓',%1").arg(store1));
    twice.insCounts = {"2", "0"};
    twice.ins = rowsFor(store1, store1);
    Answer a = save(twice);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("仓库【主仓】重复，请修改！"));
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode='T01'"), 0);
    EXPECT_EQ(count("select count(*) from aa_partstore"), 0);

    Save once = twice;
    once.ins = rowsFor(store1, store2);
    a = save(once);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    const qint64 goods = a.result[1].toLongLong();

    // A change adding a row for a store the goods has one for.
    Save again = change(goods, QString());
    again.insCounts = {"1", "0"};
    again.ins = rowsFor(store2, store2).mid(0, 5);
    a = save(again);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("仓库【二仓】重复，请修改！"));
    EXPECT_EQ(count("select count(*) from aa_partstore where goodsid=?", {goods}), 2);
    again.ins = rowsFor(waste, waste).mid(0, 5);
    ASSERT_EQ(save(again).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from aa_partstore where goodsid=?", {goods}), 3);
    EXPECT_EQ(logLines(), lines);
}

TEST_P(GoodsTest, TheLongestGoodsListsPassAtEveryLimit)
{
    // Every text column at its byte limit in Chinese (2 bytes a character), quotes
    // doubled where a text holds them; every number, flag and lookup present.
    const auto cn = [](int chars, bool quote = false) {
        QString s;
        for (int i = 0; i < chars; ++i)
            s += (quote && i % 5 == 0) ? QStringLiteral("'") : QStringLiteral("货");
        return s;
    };
    const auto q = [](const QString &s) { return QLatin1Char('\'') + QString(s).replace("'", "''") + QLatin1Char('\''); };
    struct Col {
        const char *name;
        QString value;
    };
    const QList<Col> texts_ = {{"name", cn(50, true)},       {"namecode", QString(50, 'N')}, {"fullname", cn(50, true)},
                               {"providerno", QString(50, 'P')}, {"producingarea", cn(50)},   {"goodsmodal", cn(50, true)},
                               {"barcode", QString(50, '9')},  {"usedevice", cn(250, true)}, {"remark", cn(250, true)},
                               {"userdef1", cn(25)},           {"userdef2", cn(25)},          {"userdef3", cn(25)},
                               {"userdef4", cn(25)},           {"userdef5", cn(25, true)}};
    QStringList cols, vals, set;
    for (const Col &c : texts_) {
        cols << QString::fromLatin1(c.name);
        vals << q(c.value);
    }
    for (const char *n : {"goodsflag", "dispatchflag", "prebatesflag", "srebatesflag"}) {
        cols << QString::fromLatin1(n);
        vals << QStringLiteral("'1'");
    }
    for (const char *n : {"providerdays", "warningdays"}) {
        cols << QString::fromLatin1(n);
        vals << QStringLiteral("12345");
    }
    // The class, brand, unit, grade, colour and manufacturer a goods names exist.
    cols << QStringLiteral("goodstypeid") << QStringLiteral("brandid") << QStringLiteral("unitid")
         << QStringLiteral("gradeid") << QStringLiteral("colorid") << QStringLiteral("providerid");
    vals << QString::number(acc().insert("insert into aa_goodstype (name) values ('类别')", {}, "goodstypeid"))
         << QString::number(acc().insert("insert into aa_brand (name) values ('品牌')", {}, "brandid"))
         << QString::number(acc().insert("insert into aa_unit (name) values ('台')", {}, "unitid"))
         << QString::number(acc().insert("insert into aa_grade (name) values ('一级')", {}, "gradeid"))
         << QString::number(acc().insert("insert into aa_color (name) values ('白色')", {}, "colorid"))
         << QString::number(
                acc().insert("insert into aa_company (name, provider) values ('厂商', 1)", {}, "companyid"));
    cols << QStringLiteral("storeid");
    vals << QString::number(store1);
    for (const char *n : {"dispatchamount", "dispatchrate", "prebatesamount", "prebatesrate", "srebatesamount",
                          "srebatesrate", "pprice", "sprice", "highprice", "lowprice", "lprice1", "lprice2", "lprice3",
                          "lprice4", "lprice5", "providerprice", "expressprice1", "expressprice2", "highsubsidy",
                          "highchange", "highenvironmental"}) {
        cols << QString::fromLatin1(n);
        vals << QStringLiteral("123456789.99");
    }
    for (const char *n : {"useflag", "losestock", "dismounting", "pull", "deliver", "install", "qift", "checksn"}) {
        cols << QString::fromLatin1(n);
        vals << QStringLiteral("-1");
    }
    cols << QStringLiteral("updatetime") << QStringLiteral("updateopid");
    vals << QStringLiteral("'2024-05-01 10:00:00'") << QStringLiteral("1");
    const QString code = cn(25);
    Save s = newGoods(code, cols.join(','), vals.join(','));
    ASSERT_GT(s.insert[1].size(), 500);
    Answer a = save(s);
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 id = a.result[1].toLongLong();
    for (const Col &c : texts_)
        EXPECT_EQ(value(QStringLiteral("select %1 from aa_goods where goodsid=?").arg(QString::fromLatin1(c.name)), {id}).toString(),
                  c.value)
            << c.name;
    EXPECT_EQ(value("select tablecode from aa_goods where goodsid=?", {id}).toString(), code);
    EXPECT_EQ(count("select checksn + qift + pull from aa_goods where goodsid=?", {id}), 3);
    EXPECT_DOUBLE_EQ(value("select highenvironmental from aa_goods where goodsid=?", {id}).toDouble(), 123456789.99);

    // The same texts changed at their limits in one SET list.
    for (const Col &c : texts_)
        set << QString::fromLatin1(c.name) + QLatin1Char('=') + q(QString(c.value).replace(QStringLiteral("货"), QStringLiteral("品")));
    set << QStringLiteral("updatetime='2024-05-02 10:00:00'") << QStringLiteral("updateopid=1");
    a = save(change(id, set.join(',')));
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(value("select remark from aa_goods where goodsid=?", {id}).toString(),
              QString(cn(250, true)).replace(QStringLiteral("货"), QStringLiteral("品")));
    // A text longer than its column is refused, nothing stored.
    a = save(change(id, "remark=" + q(QString(501, 'x'))));
    EXPECT_EQ(a.status, E_FAIL_);
}

TEST_P(GoodsTest, PicturesAreJpegFilesWrittenOnlyAfterTheCommit)
{
    Answer a = save(newGoods("P1", "fullname", "'带图产品'"));
    ASSERT_EQ(a.status, S_OK_);
    const qint64 goods = a.result[1].toLongLong();
    const auto files = [&] { return QDir(pictureFolder()).entryList(QDir::Files).size(); };

    struct Step {
        const char *what;
        QStringList pic; // action, stored id ("{id}" the stored picture)
        QByteArray bytes;
        bool ok;
        qsizetype filesAfter;
    };
    QString stored;
    const Step steps[] = {
        {"not a JPEG", {"0", "0"}, QByteArray("GIF89a..."), false, 0},
        {"no bytes", {"0", "0"}, QByteArray(), false, 0},
        {"a JPEG's start marker with no picture after it", {"0", "0"}, QByteArray("\xff\xd8\xff\xe0" "goods picture", 17),
         false, 0},
        {"a JPEG cut short", {"0", "0"}, kJpeg.left(kJpeg.size() / 2), false, 0},
        {"add", {"0", "0"}, kJpeg, true, 1},
        {"replace", {"1", "{id}"}, kJpeg2, true, 1},
        {"remove", {"2", "{id}"}, QByteArray(), true, 0},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        Save s = change(goods, "remark='图'");
        s.pic = {"2", st.pic[0], QString::number(goods), QString(st.pic[1]).replace("{id}", stored), "front.jpg", "1"};
        s.picData = st.bytes;
        a = save(s);
        EXPECT_EQ(a.status, st.ok ? S_OK_ : E_FAIL_);
        if (!st.ok)
            EXPECT_EQ(a.result[0], QStringLiteral("图片错误，请重新导入！"));
        if (st.ok && stored.isEmpty())
            stored = a.result[3];
        EXPECT_EQ(files(), st.filesAfter);
    }
    // A save that fails after its picture step leaves no file behind.
    Save s = newGoods("P1", "fullname", "'重复编号'");
    s.pic = {"2", "0", "0", "0", "new.jpg", "1"};
    s.picData = kJpeg;
    a = save(s);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(count("select count(*) from aa_pic where name='new.jpg'"), 0);
}

// A picture's file name is kept in its row (50 bytes): a longer one refuses the save
// with a text that says what to do, as an order picture's does, instead of taking a
// sound picture for a broken one ("图片错误，请重新导入！", which importing it again never
// mends); a name that fits, Chinese counted two bytes, is stored as it came.
TEST_P(GoodsTest, APictureNameBeyondItsRowIsRefusedForWhatItIs)
{
    const QString longName = QString(24, QChar(0x56fe)) + QStringLiteral(".jpg"); // 52 bytes
    const QString fitting = QString(23, QChar(0x56fe)) + QStringLiteral(".jpg");  // 50 bytes
    const auto files = [&] { return QDir(pictureFolder()).entryList(QDir::Files).size(); };
    // A new goods with its picture: nothing of it is stored.
    Save s = newGoods("N1", "fullname", "'带图新品'");
    s.pic = {"2", "0", "0", "0", longName, "1"};
    s.picData = kJpeg;
    const int lines = logLines();
    Answer a = save(s);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("图片名称太长，请修改文件名后重新导入！"));
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode='N1'"), 0);
    EXPECT_EQ(count("select count(*) from aa_pic"), 0);
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(logLines(), lines);
    s.pic[4] = fitting;
    a = save(s);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    const qint64 goods = a.result[1].toLongLong();
    EXPECT_EQ(value("select name from aa_pic where goodsid=?", {goods}).toString(), fitting);
    EXPECT_EQ(files(), 1);
    // Replacing it under a long name: the stored picture and its name stay.
    Save r = change(goods, "remark='换图'");
    r.pic = {"2", "1", QString::number(goods), a.result[3], longName, "1"};
    r.picData = kJpeg2;
    a = save(r);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("图片名称太长，请修改文件名后重新导入！"));
    EXPECT_EQ(value("select name from aa_pic where goodsid=?", {goods}).toString(), fitting);
    EXPECT_TRUE(value("select remark from aa_goods where goodsid=?", {goods}).isNull());
    EXPECT_EQ(logLines(), lines);
}

// ------------------------------------------------------------------ delete

TEST_P(GoodsTest, DeleteRefusesAGoodsInUseNamingTheUse)
{
    acc().exec("create table tt_openline (lineid integer, goodsid integer, storeid integer, qty numeric(18,2), "
               "billcode varchar(20), billstate integer)");
    const openlines::ScopedSource open({.name = "tt_open", .kind = openlines::Kind::Reserved, .referBillType = 3,
                                        .from = "tt_openline d", .where = "d.billstate = 0", .goods = "d.goodsid",
                                        .store = "d.storeid", .qty = "d.qty", .billId = "d.lineid",
                                        .billCode = "d.billcode", .billDate = "null", .billType = "'零售出库'"});
    struct Case {
        const char *code;
        std::function<void(qint64)> use;
        const char *message; // null: deleted
    };
    const qint64 other = goodsNamed("整机", "Z1");
    const Case cases[] = {
        {"S1", [&](qint64 g) { stockIn(g, store1, "2"); }, "产品【S1】还有库存，不能删除！"},
        {"J1",
         [&](qint64 g) {
             stockIn(g, store1, "2");
             stock::Ledger(acc(), {-1, true, {}}).post({.family = 98, .billId = 1, .goodsId = g, .storeId = store1,
                                                        .qty = Decimal::parse(QStringLiteral("-2"))});
         },
         "产品【J1】已有出入库记录，不能删除！"},
        {"O1", [&](qint64 g) { acc().exec("insert into tt_openline values (1, ?, ?, 3, 'XS001', 0)", {g, store1}); },
         "产品【O1】已被零售出库【XS001】使用，不能删除！"},
        {"M1", [&](qint64 g) { acc().exec("insert into aa_repairmodal (name, goodsid) values ('KFR', ?)", {g}); },
         "产品【M1】已被机器型号使用，不能删除！"},
        {"P1",
         [&](qint64 g) { acc().exec("insert into aa_dismountingconfig (goodsid, goodsid2, qty) values (?, ?, 1)", {other, g}); },
         "产品【P1】已被其他产品的拆装关系使用，不能删除！"},
        {"F1",
         [&](qint64 g) {
             acc().exec("insert into aa_partstore (goodsid, storeid) values (?, ?)", {g, store1});
             acc().exec("insert into aa_dismountingconfig (goodsid, goodsid2, qty) values (?, ?, 1)", {g, other});
             acc().exec("insert into tt_openline values (2, ?, ?, 3, 'XS002', 1)", {g, store1}); // posted: not open
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const qint64 g = goodsNamed(QString::fromLatin1(c.code), QString::fromLatin1(c.code));
        c.use(g);
        const int lines = logLines();
        const Answer a = simple(AA_Delete1, {"aa_goods", QStringLiteral("goodsid=%1").arg(g)});
        if (c.message) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result[0], QString::fromUtf8(c.message));
            EXPECT_EQ(count("select count(*) from aa_goods where goodsid=?", {g}), 1);
            EXPECT_EQ(logLines(), lines);
        } else {
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(count("select count(*) from aa_goods where goodsid=?", {g}), 0);
            EXPECT_EQ(count("select count(*) from aa_partstore where goodsid=?", {g}), 0);
            EXPECT_EQ(count("select count(*) from aa_dismountingconfig where goodsid=?", {g}), 0);
        }
    }
    // A store row with stock is not deleted by the editor's grid either.
    const qint64 g = count("select goodsid from aa_goods where tablecode='S1'");
    Save s = change(g, QString());
    s.delCounts = {"1", "0"};
    s.del = {QStringLiteral("goodsid=%1 and storeid=%2").arg(g).arg(store1)};
    const Answer a = save(s);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("仓库【主仓】中还有该产品的库存，不能删除！"));
}

// A goods or a staff member deleted takes its pictures along: their rows and files go
// once the delete committed, and only then. They stayed behind, and once the key
// counters were set back (初始化主键值) the next record took the deleted one's key and
// showed its picture as its own.
TEST_P(GoodsTest, ADeletedGoodsOrMemberTakesItsPicturesAlong)
{
    struct Owner {
        const char *table, *key, *folder, *kind;
    };
    const Owner owners[] = {{"aa_goods", "goodsid", "goodspic", "2"}, {"aa_staff", "staffid", "staffpic", "3"}};
    int n = 0;
    for (const Owner &o : owners) {
        SCOPED_TRACE(o.table);
        const QString table = QString::fromLatin1(o.table), key = QString::fromLatin1(o.key);
        const QString folder =
            QDir(fx->home())
                .filePath(QStringLiteral("files/%1/%2").arg(fx->accountDbName(), QString::fromLatin1(o.folder)));
        const auto files = [&] { return QDir(folder).entryList(QDir::Files).size(); };
        const auto create = [&](bool picture) {
            const QString code = QStringLiteral("D%1").arg(++n);
            Save s;
            s.tables.clear();
            s.insCounts.clear();
            s.insert = {
                table, "name,tablecode", "'带图记录','" + code + "'", "tablecode='" + code + "'", "编号", key, "0", ""};
            if (picture) {
                s.pic = {QString::fromLatin1(o.kind), "0", "0", "0", "front.jpg", "1"};
                s.picData = kJpeg;
            }
            const Answer a = save(s);
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString()
                                       << fx->errorLogLines().join('\n').toStdString();
            return a.result.value(1).toLongLong();
        };
        const auto picture = [&](qint64 id) {
            return call(AA_ViewPic, {texts({QString::fromLatin1(o.kind), QString::number(id)}), QVariant(), QVariant()},
                        2)
                .result.value(0);
        };
        const qint64 id = create(true);
        ASSERT_EQ(files(), 1);
        ASSERT_EQ(picture(id), QStringLiteral("1"));
        const Answer d = simple(AA_Delete1, {table, QStringLiteral("%1=%2").arg(key).arg(id)});
        ASSERT_EQ(d.status, S_OK_) << d.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from aa_pic where %1=?").arg(key), {id}), 0);
        EXPECT_EQ(files(), 0);
        // The next record after the counters were set back: the deleted one's key, no picture.
        QVariantList rekey{3, QVariant()};
        ASSERT_EQ(fx->call(AA_InitData, rekey).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const qint64 next = create(false);
        EXPECT_EQ(next, id);
        EXPECT_EQ(picture(next), QStringLiteral("0"));
    }
    // A delete refused keeps the picture with its record.
    const qint64 kept = [&] {
        Save s = newGoods("K1", "fullname,name", "'在用','在用'");
        s.pic = {"2", "0", "0", "0", "front.jpg", "1"};
        s.picData = kJpeg;
        return save(s).result.value(1).toLongLong();
    }();
    stockIn(kept, store1, "1");
    EXPECT_EQ(simple(AA_Delete1, {"aa_goods", QStringLiteral("goodsid=%1").arg(kept)}).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_pic where goodsid=?", {kept}), 1);
    EXPECT_EQ(QDir(pictureFolder()).entryList(QDir::Files).size(), 1);
}

TEST_P(GoodsTest, PartsAreOtherGoodsWithAPositiveQuantity)
{
    const qint64 goods = goodsNamed("整机", "Z1"), part = goodsNamed("压缩机", "Y1");
    struct Case {
        QString row;
        bool ok;
        const char *message;
    };
    const Case cases[] = {
        {QStringLiteral("%1,0").arg(part), false, "拆装关系中的额定数量必须大于0！"},
        {QStringLiteral("%1,1").arg(goods), false, "拆装关系中的配件不能是产品本身！"},
        {QStringLiteral("%1,2").arg(part), true, nullptr},
        {QStringLiteral("%1,3").arg(part), false, nullptr}, // the same part twice
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        Save s = change(goods, QString());
        s.insCounts = {"0", "1"};
        s.ins = {"goodsid2,qty", c.row, "dismountingconfigid=0", "", "dismountingconfigid"};
        const Answer a = save(s);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_);
        if (c.message)
            EXPECT_EQ(a.result[0], QString::fromUtf8(c.message));
    }
    const RowPacket rows = query(38, QStringLiteral(" a.goodsid=%1").arg(goods));
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(text(rows, 0, "by_goodsno"), QStringLiteral("Y1"));
    EXPECT_EQ(number(rows, 0, "qty"), 2.0);
}

// A goods is never among the parts of its own parts: a goods made of 压缩机 was taken as
// a part of 压缩机 (or of a part further down), so that each was assembled from the
// other. Such a row is refused by name, new or changed, nothing of the save written,
// no error-log line; a part shared by two goods, or a chain without a way back, stands.
TEST_P(GoodsTest, APartNeverHoldsItsOwnHead)
{
    const qint64 machine = goodsNamed("整机", "Z1"), unit = goodsNamed("室外机", "W1"),
                 part = goodsNamed("压缩机", "Y1"), other = goodsNamed("另一整机", "Z2");
    const auto addPart = [&](qint64 head, qint64 p) {
        Save s = change(head, QString());
        s.insCounts = {"0", "1"};
        s.ins = {"goodsid2,qty", QStringLiteral("%1,1").arg(p), "dismountingconfigid=0", "", "dismountingconfigid"};
        return save(s);
    };
    ASSERT_EQ(addPart(machine, unit).status, S_OK_);
    ASSERT_EQ(addPart(unit, part).status, S_OK_);
    ASSERT_EQ(addPart(other, part).status, S_OK_); // shared by two goods
    ASSERT_EQ(addPart(other, unit).status, S_OK_);
    const int lines = logLines();
    const qint64 rows = count("select count(*) from aa_dismountingconfig");
    struct Case {
        qint64 head, part;
        const char *refusal;
    };
    const Case cases[] = {
        {unit, machine, "配件【Z1】的拆装关系中已有产品【W1】，不能互为配件！"},
        {part, machine, "配件【Z1】的拆装关系中已有产品【Y1】，不能互为配件！"},
        {part, other, "配件【Z2】的拆装关系中已有产品【Y1】，不能互为配件！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal);
        const Answer a = addPart(c.head, c.part);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
    }
    // A row changed to a part that holds its goods.
    const qint64 row =
        count("select dismountingconfigid from aa_dismountingconfig where goodsid=? and goodsid2=?", {unit, part});
    Save s = change(unit, QString());
    s.updCounts = {"0", "1"};
    s.upd = {QStringLiteral("goodsid2=%1").arg(other), QStringLiteral("dismountingconfigid=%1").arg(row),
             "dismountingconfigid=0", QStringLiteral("dismountingconfigid=%1").arg(row)};
    Answer a = save(s);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("配件【Z2】的拆装关系中已有产品【W1】，不能互为配件！"));
    EXPECT_EQ(count("select goodsid2 from aa_dismountingconfig where dismountingconfigid=?", {row}), part);
    EXPECT_EQ(count("select count(*) from aa_dismountingconfig"), rows);
    EXPECT_EQ(logLines(), lines);
    // A new goods whose parts are goods on file: no way back to a goods not yet there.
    Save n = newGoods("Z3", "fullname", "'第三整机'");
    n.insCounts = {"0", "2"};
    n.ins = {"goodsid2,qty", QStringLiteral("%1,1").arg(machine), "dismountingconfigid=0", "", "dismountingconfigid",
             "goodsid2,qty", QStringLiteral("%1,2").arg(part),    "dismountingconfigid=0", "", "dismountingconfigid"};
    a = save(n);
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from aa_dismountingconfig where goodsid=?", {a.result.value(1).toLongLong()}), 2);
}

// The store and parts grids offer stores, their storage places and goods on file; the
// server took a store row for a store that is not there, a storage place that is not
// there or belongs to another store, and a part that is no goods, so that stock limits
// and places stood for nothing and a dismantling listed a part that does not exist.
// Such a row is refused by name, new or changed, nothing of the save written, no
// error-log line.
TEST_P(GoodsTest, GridRowsNameStoresPlacesAndPartsOnFile)
{
    const qint64 g = goodsNamed("空调", "K1"), part = goodsNamed("压缩机", "Y1");
    const qint64 area1 =
        acc().insert("insert into aa_storearea (name, storeid) values ('A区', ?)", {store1}, "storeareaid");
    const qint64 area2 =
        acc().insert("insert into aa_storearea (name, storeid) values ('B区', ?)", {store2}, "storeareaid");
    const auto storeRow = [&](const QString &columns, const QString &values) {
        Save s = change(g, QString());
        s.insCounts = {"1", "0"};
        s.ins = {columns, values, "partstoreid=0", "", "partstoreid"};
        return save(s);
    };
    const auto partRow = [&](qint64 goods) {
        Save s = change(g, QString());
        s.insCounts = {"0", "1"};
        s.ins = {"goodsid2,qty", QStringLiteral("%1,1").arg(goods), "dismountingconfigid=0", "", "dismountingconfigid"};
        return save(s);
    };
    const int lines = logLines();
    struct Case {
        std::function<Answer()> send;
        const char *refusal;
    };
    const Case cases[] = {
        {[&] { return storeRow("storeid,maxstock", QStringLiteral("%1,5").arg(waste + 100)); },
         "该仓库不存在，请重新选择！"},
        {[&] { return storeRow("storeid,storeareaid", QStringLiteral("%1,%2").arg(store1).arg(area2)); },
         "仓位不属于该仓库，请重新选择！"},
        {[&] { return storeRow("storeid,storeareaid", QStringLiteral("%1,%2").arg(store1).arg(area2 + 100)); },
         "仓位不属于该仓库，请重新选择！"},
        {[&] { return storeRow("storeid,storeareaid", QStringLiteral("%1,-5").arg(store1)); },
         "仓位不属于该仓库，请重新选择！"},
        {[&] { return partRow(part + 100); }, "拆装关系中的配件不存在，请重新选择！"},
        // Stock limits: none below 0, the minimum not above a maximum that is set.
        {[&] { return storeRow("storeid,maxstock,minstock", QStringLiteral("%1,-1,0").arg(store1)); },
         "最大库存和最小库存不能小于0！"},
        {[&] { return storeRow("storeid,minstock", QStringLiteral("%1,-0.5").arg(store1)); },
         "最大库存和最小库存不能小于0！"},
        {[&] { return storeRow("storeid,maxstock,minstock", QStringLiteral("%1,5,8").arg(store1)); },
         "最小库存不能大于最大库存！"},
        {[&] { return storeRow("storeid,maxstock,minstock", QStringLiteral("%1,5,5.01").arg(store1)); },
         "最小库存不能大于最大库存！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal);
        const Answer a = c.send();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
    }
    EXPECT_EQ(count("select count(*) from aa_partstore where goodsid=?", {g}), 0);
    EXPECT_EQ(count("select count(*) from aa_dismountingconfig where goodsid=?", {g}), 0);
    EXPECT_EQ(logLines(), lines);

    // The store's own place, none, a place of no store (the lookup window's, every
    // store's) and a part on file stand; a place changed to another store's is refused
    // and the row keeps its own.
    const qint64 shared = acc().insert("insert into aa_storearea (name) values ('公共区')", {}, "storeareaid");
    const Answer sharedRow = storeRow("storeid,storeareaid", QStringLiteral("%1,%2").arg(waste).arg(shared));
    ASSERT_EQ(sharedRow.status, S_OK_) << sharedRow.result.value(0).toStdString();
    EXPECT_EQ(count("select storeareaid from aa_partstore where goodsid=? and storeid=?", {g, waste}), shared);
    ASSERT_EQ(storeRow("storeid,storeareaid", QStringLiteral("%1,%2").arg(store1).arg(area1)).status, S_OK_);
    ASSERT_EQ(storeRow("storeid,maxstock", QStringLiteral("%1,5").arg(store2)).status, S_OK_);
    ASSERT_EQ(partRow(part).status, S_OK_);
    const qint64 row = count("select partstoreid from aa_partstore where goodsid=? and storeid=?", {g, store1});
    Save s = change(g, QString());
    s.updCounts = {"1", "0"};
    s.upd = {QStringLiteral("storeareaid=%1").arg(area2), QStringLiteral("partstoreid=%1").arg(row), "partstoreid=0",
             QStringLiteral("partstoreid=%1").arg(row)};
    Answer a = save(s);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("仓位不属于该仓库，请重新选择！"));
    EXPECT_EQ(count("select storeareaid from aa_partstore where partstoreid=?", {row}), area1);
    s.upd[0] = QStringLiteral("storeareaid=NULL");
    EXPECT_EQ(save(s).status, S_OK_);
    EXPECT_TRUE(value("select storeareaid from aa_partstore where partstoreid=?", {row}).isNull());
    s.upd[0] = QStringLiteral("storeareaid=%1").arg(shared);
    EXPECT_EQ(save(s).status, S_OK_);
    EXPECT_EQ(count("select storeareaid from aa_partstore where partstoreid=?", {row}), shared);

    // Limits changed on a row on file: a minimum above the maximum or one below 0 is
    // refused and the row keeps its limits; a minimum equal to the maximum, or any
    // minimum under a maximum of 0 (no maximum), stands.
    acc().exec("update aa_partstore set minstock=2, maxstock=10 where partstoreid=?", {row});
    struct Limits {
        const char *set;
        const char *refusal; // null: it stands
        double min, max;
    };
    const Limits limits[] = {
        {"minstock=11", "最小库存不能大于最大库存！", 2, 10},
        {"maxstock=1", "最小库存不能大于最大库存！", 2, 10},
        {"maxstock=-10", "最大库存和最小库存不能小于0！", 2, 10},
        {"minstock=10", nullptr, 10, 10},
        {"maxstock=0,minstock=40", nullptr, 40, 0},
        {"maxstock=50", nullptr, 40, 50},
    };
    for (const Limits &l : limits) {
        SCOPED_TRACE(l.set);
        s.upd[0] = QString::fromLatin1(l.set);
        a = save(s);
        if (l.refusal) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(l.refusal));
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        }
        EXPECT_EQ(value("select minstock from aa_partstore where partstoreid=?", {row}).toDouble(), l.min);
        EXPECT_EQ(value("select maxstock from aa_partstore where partstoreid=?", {row}).toDouble(), l.max);
    }
    EXPECT_EQ(logLines(), lines);
}

TEST_P(GoodsTest, OpeningFiguresOfAStoreRowPostAnOpeningMovement)
{
    const qint64 goods = goodsNamed("空调", "K1");
    Save s = change(goods, QString());
    s.insCounts = {"1", "0"};
    s.ins = {"storeid,startstock,startcost", QStringLiteral("%1,4,25").arg(store1), "partstoreid=0", "", "partstoreid"};
    ASSERT_EQ(save(s).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select stock from aa_partstore where goodsid=?", {goods}), 4);
    EXPECT_EQ(count("select costprice from aa_goods where goodsid=?", {goods}), 25);
    EXPECT_EQ(count("select count(*) from st_stockjournal where goodsid=? and family=0", {goods}), 1);
    // Changed: the opening movement is taken back and posted anew; unchanged: nothing.
    const qint64 row = count("select partstoreid from aa_partstore where goodsid=?", {goods});
    for (const char *set : {"startstock=6", "maxstock=3"}) {
        Save u = change(goods, QString());
        u.updCounts = {"1", "0"};
        u.upd = {QString::fromLatin1(set), QStringLiteral("partstoreid=%1").arg(row), "partstoreid=0",
                 QStringLiteral("partstoreid=%1").arg(row)};
        ASSERT_EQ(save(u).status, S_OK_) << set << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select stock from aa_partstore where partstoreid=?", {row}), 6);
        EXPECT_EQ(count("select goodstock from aa_goods where goodsid=?", {goods}), 6);
        EXPECT_EQ(count("select count(*) from st_stockjournal where goodsid=?", {goods}), 1);
    }
    // The stock itself is never the client's.
    Save u = change(goods, QString());
    u.updCounts = {"1", "0"};
    u.upd = {"stock=100", QStringLiteral("partstoreid=%1").arg(row), "partstoreid=0", QStringLiteral("partstoreid=%1").arg(row)};
    EXPECT_EQ(save(u).status, E_FAIL_);
    EXPECT_EQ(count("select stock from aa_partstore where partstoreid=?", {row}), 6);
    // An opening cost below zero is refused by name: the store's cost would be below zero.
    Save negative = change(goods, QString());
    negative.updCounts = {"1", "0"};
    negative.upd = {"startcost=-25", QStringLiteral("partstoreid=%1").arg(row), "partstoreid=0",
                    QStringLiteral("partstoreid=%1").arg(row)};
    const Answer refused = save(negative);
    EXPECT_EQ(refused.status, E_FAIL_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("产品【空调】的单价不能小于零！"));
    EXPECT_EQ(count("select costprice from aa_partstore where partstoreid=?", {row}), 25);
    EXPECT_EQ(count("select startcost from aa_partstore where partstoreid=?", {row}), 25);
}

// The store grid receives the opening cost as null under 2702602 (query 37): such an
// operator saves the rest of a store row, but a save naming the opening cost, changed
// or new, is refused and writes nothing; whoever reads the cost writes it.
TEST_P(GoodsTest, TheOpeningCostIsWrittenOnlyByThoseWhoReadIt)
{
    const qint64 goods = goodsNamed("空调", "K1");
    Save s = change(goods, QString());
    s.insCounts = {"1", "0"};
    s.ins = {"storeid,startstock,startcost", QStringLiteral("%1,4,25").arg(store1), "partstoreid=0", "", "partstoreid"};
    ASSERT_EQ(save(s).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 row = count("select partstoreid from aa_partstore where goodsid=?", {goods});
    const auto update = [&](const char *set) {
        Save u = change(goods, QString());
        u.updCounts = {"1", "0"};
        u.upd = {QString::fromLatin1(set), QStringLiteral("partstoreid=%1").arg(row), "partstoreid=0",
                 QStringLiteral("partstoreid=%1").arg(row)};
        return save(u);
    };
    const auto insert = [&](const QString &columns, const QString &values) {
        Save i = change(goods, QString());
        i.insCounts = {"1", "0"};
        i.ins = {columns, values, "partstoreid=0", "", "partstoreid"};
        return save(i);
    };
    const QString stores[] = {QStringLiteral("storeid,startstock,startcost"), QStringLiteral("storeid,startstock")};
    const struct {
        const char *who;
        QStringList codes;
        bool administrator;
        bool writesCost;
    } writers[] = {
        {"restricted", {"2200204", "2702602"}, false, false},
        {"not restricted", {"2200204"}, false, true},
        {"administrator", {"2702602"}, true, true},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.who);
        actAs(operatorWith(w.codes), w.administrator);
        const int lines = logLines();
        EXPECT_EQ(update("maxstock=7").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        for (const char *set : {"startcost=30", "startcost=25", "startstock=5,startcost=30"}) {
            SCOPED_TRACE(set);
            const Answer a = update(set);
            if (!w.writesCost) {
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
                EXPECT_EQ(count("select startcost from aa_partstore where partstoreid=?", {row}), 25);
                EXPECT_EQ(count("select startstock from aa_partstore where partstoreid=?", {row}), 4);
                EXPECT_EQ(count("select stock from aa_partstore where partstoreid=?", {row}), 4);
            } else {
                EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            }
        }
        // A new store row with an opening cost, in a store of the goods' own.
        const qint64 other = acc().insert("insert into aa_store (name, typeflag) values (?, 0)",
                                          {QString::fromLatin1(w.who)}, "storeid");
        const Answer added = insert(stores[0], QStringLiteral("%1,2,40").arg(other));
        EXPECT_EQ(added.status, w.writesCost ? S_OK_ : E_FAIL_);
        EXPECT_EQ(count("select count(*) from aa_partstore where goodsid=? and storeid=?", {goods, other}),
                  w.writesCost ? 1 : 0);
        if (!w.writesCost) {
            EXPECT_EQ(added.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
            // Without the cost the row is his to add.
            EXPECT_EQ(insert(stores[1], QStringLiteral("%1,2").arg(other)).status, S_OK_)
                << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(logLines(), lines);
        }
        // Back to 4 × 25 for the next writer.
        actAs(1, true);
        ASSERT_EQ(update("startstock=4,startcost=25").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    }
    actAs(1, true);
}

// Clearing the account set takes a store row's opening figures with its stock: an
// edit of the row afterwards posts no opening stock that the cleared set never had.
TEST_P(GoodsTest, ClearingTakesTheOpeningFiguresWithTheStock)
{
    const qint64 goods = goodsNamed("空调", "K1");
    Save s = change(goods, QString());
    s.insCounts = {"1", "0"};
    s.ins = {"storeid,startstock,startcost", QStringLiteral("%1,4,25").arg(store1), "partstoreid=0", "", "partstoreid"};
    ASSERT_EQ(save(s).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 row = count("select partstoreid from aa_partstore where goodsid=?", {goods});
    ASSERT_EQ(count("select stock from aa_partstore where partstoreid=?", {row}), 4);

    vendrel::server::admin::installClearingBackup(fx->app());
    QVariantList clear{1, QVariant()};
    ASSERT_EQ(fx->call(AA_InitData, clear).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from aa_partstore where partstoreid=? and stock=0 and startstock=0 and "
                    "startcost=0",
                    {row}),
              1);

    Save u = change(goods, QString());
    u.updCounts = {"1", "0"};
    u.upd = {"maxstock=3", QStringLiteral("partstoreid=%1").arg(row), "partstoreid=0",
             QStringLiteral("partstoreid=%1").arg(row)};
    ASSERT_EQ(save(u).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select stock from aa_partstore where partstoreid=?", {row}), 0);
    EXPECT_EQ(count("select goodstock from aa_goods where goodsid=?", {goods}), 0);
    EXPECT_EQ(count("select count(*) from st_stockjournal where goodsid=?", {goods}), 0);
}

// A store row keeps its goods and store; its opening figures close with the goods'
// first other movement in that store.
TEST_P(GoodsTest, StoreRowsKeepTheirPlaceAndOpeningFiguresCloseAtTheFirstMovement)
{
    const qint64 goods = goodsNamed("空调", "K1");
    const qint64 other = goodsNamed("冰箱", "K2");
    Save s = change(goods, QString());
    s.insCounts = {"2", "0"};
    s.ins = {"storeid,startstock,startcost", QStringLiteral("%1,4,25").arg(store1), "partstoreid=0", "", "partstoreid",
             "storeid,maxstock", QStringLiteral("%1,9").arg(store2), "partstoreid=0", "", "partstoreid"};
    ASSERT_EQ(save(s).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 row1 = count("select partstoreid from aa_partstore where goodsid=? and storeid=?", {goods, store1});
    const qint64 row2 = count("select partstoreid from aa_partstore where goodsid=? and storeid=?", {goods, store2});
    auto storeRow = [&](qint64 row, const QString &set) {
        Save u = change(goods, QString());
        u.updCounts = {"1", "0"};
        u.upd = {set, QStringLiteral("partstoreid=%1").arg(row), "partstoreid=0", QStringLiteral("partstoreid=%1").arg(row)};
        return save(u);
    };

    // Re-pointed rows, by the goods save or a lone update: refused, the stock stays put.
    const QString repoints[] = {QStringLiteral("storeid=%1").arg(waste), QStringLiteral("goodsid=%1").arg(other),
                                QStringLiteral("maxstock=5,storeid=%1").arg(waste)};
    for (const QString &set : repoints) {
        SCOPED_TRACE(set.toStdString());
        EXPECT_EQ(storeRow(row1, set).status, E_FAIL_);
        EXPECT_EQ(simple(AA_Update1, {"aa_partstore", set, QStringLiteral("partstoreid=%1").arg(row1), "partstoreid<0",
                                      QStringLiteral("partstoreid=%1").arg(row1), "0"})
                      .status,
                  E_FAIL_);
        EXPECT_EQ(count("select count(*) from aa_partstore where partstoreid=? and goodsid=? and storeid=? and stock=4",
                        {row1, goods, store1}),
                  1);
    }

    // Opening figures change freely before any other movement of the goods in the store.
    ASSERT_EQ(storeRow(row1, "startstock=6").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select stock from aa_partstore where partstoreid=?", {row1}), 6);
    stockIn(goods, store1, "2", "10");
    const int lines = logLines();
    for (const char *set : {"startstock=8", "startcost=30", "startstock=0"}) {
        SCOPED_TRACE(set);
        const Answer a = storeRow(row1, QString::fromLatin1(set));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("产品【空调】在仓库【主仓】中已有出入库记录，不能再修改期初库存！"));
        EXPECT_EQ(count("select stock from aa_partstore where partstoreid=?", {row1}), 8);
        EXPECT_EQ(count("select startstock from aa_partstore where partstoreid=?", {row1}), 6);
    }
    EXPECT_EQ(logLines(), lines);
    // What is not an opening figure still changes; the other store's row still opens.
    EXPECT_EQ(storeRow(row1, "maxstock=20").status, S_OK_);
    ASSERT_EQ(storeRow(row2, "startstock=3,startcost=7").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select stock from aa_partstore where partstoreid=?", {row2}), 3);
    EXPECT_EQ(count("select goodstock from aa_goods where goodsid=?", {goods}), 11);

    // A row deleted and added again after movements takes no opening figures either.
    stockIn(other, store1, "1");
    stock::Ledger l(acc(), stock::Actor{-1, true, QDateTime(QDate(2024, 5, 2), QTime(9, 0))});
    ASSERT_EQ(l.post({.family = 99, .kind = 0, .billId = 900, .rowId = 1, .goodsId = other, .storeId = store1,
                      .qty = Decimal::parse(QStringLiteral("-1"))}),
              QString());
    ASSERT_EQ(simple(AA_Delete1, {"aa_partstore", QStringLiteral("goodsid=%1").arg(other)}).status, S_OK_);
    Save again = change(other, QString());
    again.insCounts = {"1", "0"};
    again.ins = {"storeid,startstock,startcost", QStringLiteral("%1,5,1").arg(store1), "partstoreid=0", "", "partstoreid"};
    EXPECT_EQ(save(again).result.value(0), QStringLiteral("产品【冰箱】在仓库【主仓】中已有出入库记录，不能再修改期初库存！"));
    EXPECT_EQ(count("select goodstock from aa_goods where goodsid=?", {other}), 0);
}

// ------------------------------------------------------------------ prices

TEST_P(GoodsTest, PriceSetListsTakeFormulasOfPricesOnly)
{
    const qint64 g = goodsNamed("空调", "K1");
    acc().exec("update aa_goods set pprice=100, sprice=150, lprice1=0 where goodsid=?", {g});
    stockIn(g, store1, "1", "80"); // costprice 80
    acc().exec("create table tt_purchase (goodsid integer, price numeric(18,4), billdate varchar(20))");
    struct Case {
        const char *set;
        const char *column; // null: refused
        double expected;
    };
    const Case cases[] = {
        {"sprice=isnull(costprice,0)*1.2", "sprice", 96},
        {"sprice=pprice-(-1)", "sprice", 101},
        {"lprice1=sprice/4", "lprice1", 25.25},
        {"lprice2=isnull(by_newprice,0)+5", "lprice2", 5}, // no purchase price yet: 0
        {"lprice3=by_newprice*2", "lprice3", 0},
        {"highenvironmental=isnull(costprice,0)*0.1", "highenvironmental", 8},
        {"costprice2=costprice+1.5", "costprice2", 81.5},
        {"name='新名',sprice=12.5", "sprice", 12.5},
        {"sprice=pprice/0.0", nullptr, 0},
        {"sprice=pprice/0", nullptr, 0},
        {"nosuch=pprice*2", nullptr, 0},
        {"warningdays=warningdays+1", nullptr, 0},
        {"providerdays=pprice*2", nullptr, 0},
        {"sprice=remark*2", nullptr, 0},
        {"sprice=(select max(pprice) from aa_goods)", nullptr, 0},
        {"sprice=pprice*(select 2)", nullptr, 0},
        {"name=upper(name)", nullptr, 0},
        {"remark=aa_getnamecode(name)", nullptr, 0},
        {"costprice=1", nullptr, 0},
        {"goodstock=1", nullptr, 0},
        {"sprice=lprice1*lprice2", nullptr, 0},
        // A formula on a figure that is no price.
        {"sprice=goodstock*2", nullptr, 0},
        {"highenvironmental=warningdays*0.1", nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        const Answer a = simple(AA_Update1, {"aa_goods", QString::fromLatin1(c.set), QStringLiteral("goodsid=%1").arg(g),
                                             " goodsid<0", QStringLiteral("goodsid=%1").arg(g), "0"});
        if (!c.column) {
            EXPECT_EQ(a.status, E_FAIL_);
            continue;
        }
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_DOUBLE_EQ(value(QStringLiteral("select %1 from aa_goods where goodsid=?").arg(QString::fromLatin1(c.column)), {g})
                             .toDouble(),
                         c.expected);
    }
    EXPECT_EQ(value("select costprice from aa_goods where goodsid=?", {g}).toDouble(), 80.0);

    // The latest purchase price once purchasing registers its source.
    acc().exec("insert into tt_purchase values (?, 60, '2024-01-01')", {g});
    acc().exec("insert into tt_purchase values (?, 70, '2024-03-01')", {g});
    openlines::setLatestPurchasePrice(
        "select p.price from tt_purchase p where p.goodsid = {goods} order by p.billdate desc limit 1");
    const Answer a = simple(AA_Update1, {"aa_goods", "sprice=isnull(by_newprice,0)*1.1", QStringLiteral("goodsid=%1").arg(g),
                                         " goodsid<0", QStringLiteral("goodsid=%1").arg(g), "0"});
    EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(value("select sprice from aa_goods where goodsid=?", {g}).toDouble(), 77.0);
    const RowPacket rows = query(43, QStringLiteral(" a.goodsid=%1").arg(g));
    EXPECT_DOUBLE_EQ(number(rows, 0, "by_newprice"), 70.0);
    openlines::setLatestPurchasePrice(QString());

    // Holders of 2200307 alone change prices, nothing else.
    actAs(operatorWith({"2200307"}));
    const auto update = [&](const char *set) {
        return simple(AA_Update1, {"aa_goods", QString::fromLatin1(set), QStringLiteral("goodsid=%1").arg(g), " goodsid<0",
                                   QStringLiteral("goodsid=%1").arg(g), "0"})
            .status;
    };
    EXPECT_EQ(update("sprice=isnull(pprice,0)*2,updatetime='2024-01-01 00:00:00',updateopid=5"), S_OK_);
    EXPECT_EQ(count("select sprice from aa_goods where goodsid=?", {g}), 200);
    EXPECT_EQ(count("select updateopid from aa_goods where goodsid=?", {g}), fx->session().operatorId);
    EXPECT_EQ(update("remark='不是价格'"), E_FAIL_);
    EXPECT_EQ(update("goodstypeid=3,sprice=1"), E_FAIL_);
    actAs(operatorWith({"2200302"}));
    EXPECT_EQ(update("sprice=1"), E_FAIL_);
}

// A goods change with a value beyond its column (a name of 101 characters, a price of 17
// whole digits) is the operator's to mend: refused in his words, nothing written and no
// log line, as the other tables' changes are.
TEST_P(GoodsTest, AChangeBeyondItsColumnIsRefusedInTheOperatorsWords)
{
    const qint64 g = goodsNamed("空调", "K1");
    struct Case {
        QString set;
        const char *message;
    };
    const Case cases[] = {
        {QStringLiteral("name='%1'").arg(QString(101, QLatin1Char('x'))), "输入内容太长，请重新输入！"},
        {QStringLiteral("sprice=12345678901234567"), "输入的数值太大，请重新输入！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.left(20).toStdString());
        const Answer a = simple(AA_Update1, {"aa_goods", c.set, QStringLiteral("goodsid=%1").arg(g), " goodsid<0",
                                             QStringLiteral("goodsid=%1").arg(g), "0"});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(value("select name from aa_goods where goodsid=?", {g}).toString(), QStringLiteral("空调"));
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// A price formula whose result a price column cannot hold (16 whole digits, 14 for the
// out-of-warranty cost) is refused for the whole change, one goods or a batch, with the
// goods and the price named and no log line: PostgreSQL failed the statement as a
// database error, SQLite stored the figure as it came.
TEST_P(GoodsTest, PriceFormulasKeepTheirResultsWithinTheirColumns)
{
    const qint64 g = goodsNamed("空调", "K1"), h = goodsNamed("冰箱", "K2");
    acc().exec("update aa_goods set pprice=12345678, sprice=1, lprice3=9999999999990000 where goodsid=?", {g});
    acc().exec("update aa_goods set pprice=2, sprice=1, lprice3=10000 where goodsid=?", {h});
    struct Case {
        const char *set;
        const char *message; // null: taken
    };
    const Case cases[] = {
        {"sprice=pprice*100000000", nullptr},                               // 1234567800000000: 16 digits
        {"sprice=pprice*1000000000", "产品【空调】调价后的参考售价太大！"}, // 17 digits
        {"lprice1=isnull(pprice,0)*-1000000000", "产品【空调】调价后的批发价1太大！"},
        {"lprice4=lprice3+10000", "产品【空调】调价后的批发价4太大！"},
        {"lprice4=lprice3-10000", nullptr},
        {"costprice2=pprice*10000000", "产品【空调】调价后的保外成本价太大！"}, // 15 digits, 14 held
        {"costprice2=pprice*1000000", nullptr},
        {"highenvironmental=pprice*1000000000", "产品【空调】调价后的节能补贴太大！"},
        {"sprice=2,lprice2=pprice*1000000000", "产品【空调】调价后的批发价2太大！"},
        // Below 0 after its rounding: refused; 0 is a price.
        {"lprice1=sprice-2", "产品【空调】调价后的批发价1小于0！"},
        {"sprice=sprice/-2", "产品【空调】调价后的参考售价小于0！"},
        {"lprice2=isnull(sprice,0)-1.006", "产品【空调】调价后的批发价2小于0！"},
        {"lprice2=isnull(sprice,0)-1.004", nullptr},
        {"lprice1=sprice-1", nullptr},
    };
    const auto one = [&](const QString &set) {
        return simple(AA_Update1, {"aa_goods", set, QStringLiteral("goodsid=%1").arg(g), " goodsid<0",
                                   QStringLiteral("goodsid=%1").arg(g), "0"});
    };
    const auto both = [&](const QString &set) {
        return simple(AA_Update1, {"aa_goods", set, "", " goodsid<0", "", "0", "", "", "", "",
                                   QStringLiteral("%1,%2").arg(h).arg(g)});
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        for (const std::function<Answer(const QString &)> &send :
             {std::function<Answer(const QString &)>(one), std::function<Answer(const QString &)>(both)}) {
            acc().exec(
                "update aa_goods set sprice=1, lprice1=0, lprice2=0, lprice4=0, costprice2=0, highenvironmental=0");
            const int lines = logLines();
            const Answer a = send(QString::fromLatin1(c.set));
            EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
            if (!c.message) {
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
                continue;
            }
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
            EXPECT_EQ(count("select count(*) from aa_goods where sprice=1 and lprice1=0 and lprice2=0 and lprice4=0 "
                            "and costprice2=0 and highenvironmental=0"),
                      2);
        }
    }
    EXPECT_EQ(value("select costprice2 from aa_goods where goodsid=?", {g}).toDouble(), 0.0);
    // One goods of a batch below 0 refuses the batch, naming it; the others keep theirs.
    acc().exec("update aa_goods set sprice=1");
    Answer a = both("sprice=pprice-5");
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("产品【冰箱】调价后的参考售价小于0！"));
    EXPECT_EQ(count("select count(*) from aa_goods where sprice=1"), 2);
    ASSERT_EQ(one("sprice=pprice-5").status, S_OK_);
    EXPECT_EQ(value("select sprice from aa_goods where goodsid=?", {g}).toDouble(), 12345673.0);
    ASSERT_EQ(one("sprice=pprice*100000000").status, S_OK_);
    EXPECT_EQ(value("select sprice from aa_goods where goodsid=?", {g}).toDouble(), 1234567800000000.0);
}

// The goods list's batch changes name a class, a brand and an attribute of the goods:
// a class or brand that does not exist (deleted since the picker was filled, or made
// up) and an attribute outside 配件 整机 材料 工具 are refused, one goods or many;
// none (null, 0) is taken, and a goods whose class went astray before keeps taking its
// other changes.
TEST_P(GoodsTest, BatchChangesTakeOnlyAnExistingClassAndBrandAndAKnownAttribute)
{
    const qint64 g = goodsNamed("空调", "K1"), h = goodsNamed("冰箱", "K2");
    const qint64 type = acc().insert("insert into aa_goodstype (name) values ('家电')", {}, "goodstypeid");
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const auto one = [&](const QString &set) {
        return simple(AA_Update1, {"aa_goods", set, QStringLiteral("goodsid=%1").arg(g), " goodsid<0",
                                   QStringLiteral("goodsid=%1").arg(g), "0"});
    };
    const auto both = [&](const QString &set) {
        return simple(AA_Update1, {"aa_goods", set, "", " goodsid<0", "", "0", "", "", "", "",
                                   QStringLiteral("%1,%2").arg(g).arg(h)});
    };
    struct Case {
        QString set;
        bool taken;
    };
    const Case cases[] = {
        {QStringLiteral(" goodstypeid=%1").arg(type), true},
        {QStringLiteral(" goodstypeid=%1").arg(type + 100), false},
        {QStringLiteral(" goodstypeid=null"), true},
        {QStringLiteral(" goodstypeid=-5"), false},
        {QStringLiteral(" brandid=%1").arg(brand), true},
        {QStringLiteral(" brandid=%1").arg(brand + 100), false},
        {QStringLiteral(" brandid=null"), true},
        {QStringLiteral(" brandid=0"), true},
        {QStringLiteral(" brandid=-1"), false},
        {QStringLiteral(" goodsflag=3"), true},
        {QStringLiteral(" goodsflag=4"), false},
        {QStringLiteral(" goodsflag=-1"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        acc().exec("update aa_goods set remark='前' where goodsid in (?, ?)", {g, h});
        for (const std::function<Answer(const QString &)> &send :
             {std::function<Answer(const QString &)>(one), std::function<Answer(const QString &)>(both)}) {
            const Answer a = send(c.set + QStringLiteral(",remark='后'"));
            EXPECT_EQ(a.status, c.taken ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
            if (!c.taken)
                EXPECT_FALSE(a.result.value(0).isEmpty());
            EXPECT_EQ(value("select remark from aa_goods where goodsid=?", {g}).toString(),
                      QString::fromUtf8(c.taken ? "后" : "前"));
            acc().exec("update aa_goods set remark='前' where goodsid in (?, ?)", {g, h});
        }
    }
    // A class lost before this check: other changes of that goods stand.
    acc().exec("update aa_goods set goodstypeid=? where goodsid=?", {type + 200, g});
    EXPECT_EQ(one(QStringLiteral(" sprice=12")).status, S_OK_);
}

// The serial-number flag (序列号管理标志) says whether the goods' stock is kept by serial
// records: switched on while the goods had stock, that stock had no records to leave by;
// switched off, the records of its stock stayed in stock for good. The server took
// either from the editor and the flag batch. A goods with stock in any store now keeps
// its flag, refused by name, nothing of the save written, no error-log line; a save that
// sends the flag as it stands, any other change of that goods, and a goods without
// stock (moved before or not) take the flag as they did.
TEST_P(GoodsTest, AGoodsWithStockKeepsItsSerialNumberFlag)
{
    const qint64 g = goodsNamed("空调", "K1"), h = goodsNamed("冰箱", "K2"), e = goodsNamed("彩电", "K3");
    stockIn(g, store1, "3");
    stockIn(h, store2, "2");
    stockIn(h, store2, "-2");
    acc().exec("update aa_goods set checksn = 1 where goodsid = ?", {e});
    stockIn(e, store2, "1");
    const int lines = logLines();
    const FlagCase cases[] = {
        {g, [&] { return save(change(g, "checksn=-1,remark='改'")); }, "产品【K1】还有库存，不能修改序列号管理标志！",
         0},
        {g, [&] { return flagBatch(g, " checksn=1"); }, "产品【K1】还有库存，不能修改序列号管理标志！", 0},
        {e, [&] { return flagBatch(e, " checksn=0"); }, "产品【K3】还有库存，不能修改序列号管理标志！", 1},
        {g, [&] { return flagBatch(g, " checksn=0,remark='改'"); }, "", 0},
        {e, [&] { return flagBatch(e, " checksn=1,remark='改'"); }, "", 1},
        {g, [&] { return save(change(g, "remark='改'")); }, "", 0},
        {h, [&] { return save(change(h, "checksn=-1,remark='改'")); }, "", 1},
        {h, [&] { return flagBatch(h, " checksn=0,remark='改'"); }, "", 0},
    };
    for (const FlagCase &c : cases)
        expectFlagCase(c);
    EXPECT_EQ(logLines(), lines);
}

// A unit of serialised goods may leave by a bill before its outbound serial bill is
// entered: the goods' stock is then 0 while its serial record is still in stock. The flag
// was cleared all the same, and the record could never go out (a serial bill takes only
// goods with the flag). Clearing it is refused while a record of the goods is in stock,
// nothing written; a record gone out holds nothing, and setting the flag on a goods
// without stock (the way such records go out again) stays open.
TEST_P(GoodsTest, AGoodsWithSerialRecordsInStockKeepsItsSerialNumberFlag)
{
    const qint64 held = goodsNamed("空调", "K1"), gone = goodsNamed("冰箱", "K2"), stray = goodsNamed("彩电", "K3");
    acc().exec("update aa_goods set checksn = 1 where goodsid in (?, ?)", {held, gone});
    for (const qint64 g : {held, gone, stray}) {
        stockIn(g, store1, "1");
        stockIn(g, store1, "-1");
    }
    const auto record = [&](qint64 goods, const char *sn, int state) {
        acc().exec("insert into st_goodssn1detail (goodssnid, goodsid, sn1, inreferbilltype, inreferbillid, "
                   "inreferdetailid, billstate) values (1, ?, ?, 10, 1, 1, ?)",
                   {goods, QString::fromLatin1(sn), state});
    };
    record(held, "SN-1", 0);
    record(gone, "SN-2", 1);
    record(stray, "SN-3", 0);
    const int lines = logLines();
    const FlagCase cases[] = {
        {held, [&] { return save(change(held, "checksn=0,remark='改'")); },
         "产品【K1】还有在库序列号，不能取消序列号管理标志！", 1},
        {held, [&] { return flagBatch(held, " checksn=0,remark='改'"); },
         "产品【K1】还有在库序列号，不能取消序列号管理标志！", 1},
        {held, [&] { return flagBatch(held, " checksn=1,remark='改'"); }, "", 1},
        {gone, [&] { return flagBatch(gone, " checksn=0,remark='改'"); }, "", 0},
        {stray, [&] { return save(change(stray, "checksn=-1,remark='改'")); }, "", 1},
    };
    for (const FlagCase &c : cases)
        expectFlagCase(c);
    EXPECT_EQ(logLines(), lines);
}

// The editor refuses a goods without a full name, a code or a default store; the
// server took a save that left them out of the row all the same (a change to
// tablecode=NULL, fullname='' or storeid=NULL, a new goods naming storeid=0 or a store
// that is not there), so that goods lost their code and the bills their default store.
// Such a save is refused by name, nothing written, no error-log line; a code or full
// name of blanks is a text, as the editor sends it, and a goods whose store went astray
// before keeps taking its other changes.
TEST_P(GoodsTest, ASaveKeepsTheCodeTheFullNameAndAnExistingDefaultStore)
{
    const qint64 g = goodsNamed("空调", "K1");
    acc().exec("update aa_goods set storeid=? where goodsid=?", {store1, g});
    struct Case {
        QString set;
        const char *refusal; // null: taken
    };
    const Case cases[] = {
        {QStringLiteral("tablecode=NULL"), "产品编号不能为空！"},
        {QStringLiteral("tablecode=''"), "产品编号不能为空！"},
        {QStringLiteral("tablecode='   '"), "产品编号不能为空！"},
        {QStringLiteral("fullname=NULL"), "产品全称不能为空！"},
        {QStringLiteral("fullname=''"), "产品全称不能为空！"},
        {QStringLiteral("storeid=NULL"), "默认仓库不能为空，请重新输入！"},
        {QStringLiteral("storeid=0"), "默认仓库不能为空，请重新输入！"},
        {QStringLiteral("storeid=%1").arg(waste + 100), "该仓库不存在，请重新选择！"},
        {QStringLiteral("fullname='  '"), nullptr},
        {QStringLiteral("tablecode='K9'"), nullptr},
        {QStringLiteral("storeid=%1").arg(store2), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        acc().exec("update aa_goods set remark='前' where goodsid=?", {g});
        const int lines = logLines();
        // A changed code carries its duplicate condition, as the editor sends it.
        const QString duplicate =
            c.set.startsWith("tablecode") ? QString(c.set).replace("NULL", "''") : QStringLiteral("goodsid<0");
        const Answer a = save(change(g, c.set + QStringLiteral(",remark='后'"), duplicate));
        EXPECT_EQ(a.status, c.refusal ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        if (c.refusal)
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_EQ(value("select remark from aa_goods where goodsid=?", {g}).toString(),
                  QString::fromUtf8(c.refusal ? "前" : "后"));
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(value("select tablecode from aa_goods where goodsid=?", {g}).toString(), QStringLiteral("K9"));

    // New goods: the same columns named empty, or a store that is not there.
    const struct {
        const char *code, *columns, *values, *refusal;
    } news[] = {
        {"N1", "fullname,storeid", "'',%1", "产品全称不能为空！"},
        {"N2", "fullname,storeid", "'新品',0", "默认仓库不能为空，请重新输入！"},
        {"N3", "fullname,storeid", "'新品',%2", "该仓库不存在，请重新选择！"},
        {"N4", "fullname,storeid", "' ',%1", nullptr},
    };
    for (const auto &n : news) {
        SCOPED_TRACE(n.code);
        const int lines = logLines();
        const Answer a = save(newGoods(QString::fromLatin1(n.code), QString::fromLatin1(n.columns),
                                       QString::fromLatin1(n.values)
                                           .replace("%1", QString::number(store1))
                                           .replace("%2", QString::number(waste + 100))));
        EXPECT_EQ(a.status, n.refusal ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        if (n.refusal)
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(n.refusal));
        EXPECT_EQ(count("select count(*) from aa_goods where tablecode=?", {QString::fromLatin1(n.code)}),
                  n.refusal ? 0 : 1);
        EXPECT_EQ(logLines(), lines);
    }

    // A store lost before this check: other changes of that goods stand.
    acc().exec("update aa_goods set storeid=? where goodsid=?", {waste + 200, g});
    EXPECT_EQ(save(change(g, QStringLiteral("sprice=12"))).status, S_OK_);
}

// The unit, grade, colour and default manufacturer a goods names are rows on file, or none:
// a clerk's editor offered a unit that another clerk deleted meanwhile (nothing named it
// yet, so the delete was taken), and the save stored a goods naming a unit that is not
// there, shown without one in its lists and bills. Refused by name, nothing written, no error-log
// line; a row on file, 0 and null are taken, and the row the goods then names stays.
TEST_P(GoodsTest, ASaveNamesAUnitGradeColourAndManufacturerOnFile)
{
    const qint64 g = goodsNamed("空调", "K1");
    acc().exec("update aa_goods set storeid=? where goodsid=?", {store1, g});
    const auto lookup = [&](const char *table, const char *key, const char *name) {
        return acc().insert(QStringLiteral("insert into %1 (name) values (?)").arg(QLatin1String(table)),
                            {QString::fromUtf8(name)}, QLatin1String(key));
    };
    struct Picked {
        const char *column, *table, *key, *name, *refusal;
        qint64 id = 0;
    };
    Picked picked[] = {
        {"unitid", "aa_unit", "unitid", "台", "该单位不存在，请重新选择！"},
        {"gradeid", "aa_grade", "gradeid", "一级", "该等级不存在，请重新选择！"},
        {"colorid", "aa_color", "colorid", "白色", "该颜色不存在，请重新选择！"},
        {"providerid", "aa_company", "companyid", "海风电器", "该默认厂商不存在，请重新选择！"},
    };
    for (Picked &p : picked) {
        SCOPED_TRACE(p.column);
        p.id = QLatin1String(p.table) == QLatin1String("aa_company")
                   ? acc().insert("insert into aa_company (name, provider) values (?, 1)", {QString::fromUtf8(p.name)},
                                  "companyid")
                   : lookup(p.table, p.key, p.name);
        // Another clerk deletes the row the editor offered: nothing names it yet.
        const QString doomed = QStringLiteral("%1=%2").arg(QLatin1String(p.key)).arg(p.id);
        ASSERT_EQ(simple(AA_Delete1, {p.table, doomed}).status, S_OK_);
        const int lines = logLines();
        acc().exec("update aa_goods set remark='前' where goodsid=?", {g});
        Answer a = save(change(g, QStringLiteral("%1=%2,remark='后'").arg(QLatin1String(p.column)).arg(p.id)));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(p.refusal));
        EXPECT_EQ(value("select remark from aa_goods where goodsid=?", {g}).toString(), QStringLiteral("前"));
        a = save(newGoods(QStringLiteral("N-%1").arg(QLatin1String(p.column)),
                          QStringLiteral("fullname,storeid,%1").arg(QLatin1String(p.column)),
                          QStringLiteral("'新品',%1,%2").arg(store1).arg(p.id)));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(p.refusal));
        EXPECT_EQ(count("select count(*) from aa_goods where tablecode=?",
                        {QStringLiteral("N-%1").arg(QLatin1String(p.column))}),
                  0);
        EXPECT_EQ(logLines(), lines);

        // None, and a row on file: taken; the row named is then kept.
        for (const QString &none : {QStringLiteral("0"), QStringLiteral("null")})
            EXPECT_EQ(save(change(g, QStringLiteral("%1=%2").arg(QLatin1String(p.column), none))).status, S_OK_);
        p.id = QLatin1String(p.table) == QLatin1String("aa_company")
                   ? acc().insert("insert into aa_company (name, provider) values (?, 1)", {QString::fromUtf8(p.name)},
                                  "companyid")
                   : lookup(p.table, p.key, p.name);
        a = save(change(g, QStringLiteral("%1=%2").arg(QLatin1String(p.column)).arg(p.id)));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(value(QStringLiteral("select %1 from aa_goods where goodsid=?").arg(QLatin1String(p.column)), {g})
                      .toLongLong(),
                  p.id);
        EXPECT_EQ(simple(AA_Delete1, {p.table, QStringLiteral("%1=%2").arg(QLatin1String(p.key)).arg(p.id)}).status,
                  E_FAIL_);
        EXPECT_EQ(
            count(
                QStringLiteral("select count(*) from %1 where %2=?").arg(QLatin1String(p.table), QLatin1String(p.key)),
                {p.id}),
            1);
    }
    // A row lost before this check: other changes of that goods stand.
    acc().exec("update aa_goods set unitid=? where goodsid=?", {picked[0].id + 500, g});
    EXPECT_EQ(save(change(g, QStringLiteral("sprice=12"))).status, S_OK_);
}

// The commission and rebate modes are the editor's lists (0 none, 1 按金额, 2 按比例); the
// server took any number, and a purchase bill then took a goods of mode 9 at its rate.
// A mode outside the list is refused by name, a new goods or a change, nothing written.
TEST_P(GoodsTest, CommissionAndRebateModesAreThoseOfTheirLists)
{
    const qint64 g = goodsNamed("空调", "K1");
    const struct {
        const char *set, *refusal;
    } cases[] = {
        {"dispatchflag=3", "提成方式不正确，请重新选择！"},
        {"prebatesflag=-1", "采购返利不正确，请重新选择！"},
        {"srebatesflag=9", "批发返利不正确，请重新选择！"},
        {"dispatchflag=2,prebatesflag=1,srebatesflag=0", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        acc().exec("update aa_goods set remark='前' where goodsid=?", {g});
        const int lines = logLines();
        const Answer a = save(change(g, QString::fromLatin1(c.set) + QStringLiteral(",remark='后'")));
        EXPECT_EQ(a.status, c.refusal ? E_FAIL_ : S_OK_) << a.result.value(0).toStdString();
        if (c.refusal)
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_EQ(value("select remark from aa_goods where goodsid=?", {g}).toString(),
                  QString::fromUtf8(c.refusal ? "前" : "后"));
        EXPECT_EQ(logLines(), lines);
    }
    const Answer a = save(newGoods("N1", "fullname,srebatesflag", "'新品','5'"));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("批发返利不正确，请重新选择！"));
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode='N1'"), 0);
}

TEST_P(GoodsTest, StoredPriceRulesSayWhatTheirFieldsSay)
{
    const auto insert = [&](const QString &values) {
        return simple(AA_Insert1, {"aa_goodsadjustconfig", "selectflag,pricename1,pricename2,separator,price,formula", values,
                                   "pricename1='x'", "需调价的价格", "goodsadjustconfigid"});
    };
    struct Case {
        const char *values;
        const char *message; // null: stored
        const char *stored;  // the canonical formula
    };
    const Case cases[] = {
        {"-1,'参考售价','成本单价','*',1.20,'sprice=isnull(costprice,0)*1.20'", nullptr,
         "sprice=isnull(costprice,0)*1.2"},
        {"0,'批发价1','参考进价','+',5,'lprice1 = pprice + 5'", nullptr, "lprice1=isnull(pprice,0)+5"},
        {"0,'批发价2','最新进价','*',1.1,'lprice2=isnull(by_newprice,0)*1.1'", nullptr,
         "lprice2=isnull(by_newprice,0)*1.1"},
        {"0,'批发价3','参考进价','*',1.2,'lprice3=isnull(costprice,0)*1.2'", "调价公式与调价设置不一致！", nullptr},
        {"0,'批发价3','参考进价','*',1.2,'lprice3=isnull(pprice,0)*1.3'", "调价公式与调价设置不一致！", nullptr},
        {"0,'批发价3','参考进价','*',1.2,'lprice3=isnull(pprice,0)*1.2,sprice=1'", "调价公式与调价设置不一致！",
         nullptr},
        {"0,'批发价3','参考进价','/',2,'lprice3=isnull(pprice,0)/2'", "运算符只能是“+”或“*”！", nullptr},
        {"0,'批发价3','参考进价','*',-1,'lprice3=isnull(pprice,0)*-1'", "运算值不能小于0！", nullptr},
        {"0,'成本单价','参考进价','*',1,'costprice=isnull(pprice,0)*1'", "需调价的价格不正确！", nullptr},
        {"0,'批发价3','库存','*',1,'lprice3=isnull(goodstock,0)*1'", "使用基准价格不正确！", nullptr},
        // The operand is kept to four places, and the formula with it.
        {"0,'批发价4','参考进价','*',1.23456,'lprice4=isnull(pprice,0)*1.23456'", nullptr,
         "lprice4=isnull(pprice,0)*1.2346"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values);
        const Answer a = insert(QString::fromUtf8(c.values));
        if (c.message) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result[0], QString::fromUtf8(c.message));
            continue;
        }
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(value("select formula from aa_goodsadjustconfig where goodsadjustconfigid=?", {a.result[1]}).toString(),
                  QString::fromUtf8(c.stored));
    }
    // One rule per price; a change that contradicts the stored fields is refused.
    EXPECT_EQ(insert("0,'参考售价','参考进价','*',2,'sprice=isnull(pprice,0)*2'").status, E_FAIL_);
    const QString id = value("select goodsadjustconfigid from aa_goodsadjustconfig where pricename1='参考售价'").toString();
    const auto update = [&](const QString &set) {
        return simple(AA_Update1, {"aa_goodsadjustconfig", set, "goodsadjustconfigid=" + id, "goodsadjustconfigid<0",
                                   "goodsadjustconfigid=" + id, "0"});
    };
    EXPECT_EQ(update("price=1.5,formula='sprice=isnull(costprice,0)*1.5'").status, S_OK_);
    EXPECT_EQ(update("price=1.6,formula='sprice=isnull(costprice,0)*1.5'").status, E_FAIL_);
    EXPECT_EQ(value("select price from aa_goodsadjustconfig where goodsadjustconfigid=?", {id}).toDouble(), 1.5);
    // The rule list: its tick as a Boolean.
    acc().exec("delete from aa_goodsadjustconfig where pricename1='批发价4'");
    const RowPacket rules = query(157, QString());
    ASSERT_EQ(rules.rows.size(), 3);
    EXPECT_EQ(rules.fields[rules.fieldIndex("selectflag")].type, FieldType::Boolean);
    EXPECT_EQ(rules.value(0, "selectflag").toBool(), true);
    // The rules of a batch, joined, as one goods SET list.
    const qint64 g = goodsNamed("空调", "K1");
    acc().exec("update aa_goods set pprice=100 where goodsid=?", {g});
    QStringList formulas;
    for (const auto &r : rules.rows)
        formulas << r.value(rules.fieldIndex("formula")).toString();
    const Answer a = simple(AA_Update1, {"aa_goods", formulas.join(','), QStringLiteral("goodsid=%1").arg(g), " goodsid<0",
                                         QStringLiteral("goodsid=%1").arg(g), "0"});
    EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select lprice1 from aa_goods where goodsid=?", {g}), 105);
    // Rules need 2200307.
    actAs(operatorWith({"2200204"}));
    EXPECT_EQ(update("price=2,formula='sprice=isnull(costprice,0)*2'").status, E_FAIL_);
}

// The database's aa_getnamecode gives the client's name code, so the goods list's
// 按名称规格查询 (the name's stored initials followed by the model's) finds goods by
// what is typed; AA_InitData 0 stores the same codes the editors do.
TEST_P(GoodsTest, SearchesMatchTheInitialsTheDatabaseComputes)
{
    const struct {
        QString text;
        QVariant code;
    } functionCases[] = {
        {QStringLiteral("张三abc"), QStringLiteral("ZSabc")},
        {QStringLiteral("KFR-35GW/挂机 (白)"), QStringLiteral("KFR-35GW/GJ (B)")},
        {QStringLiteral("丨，丟"), QStringLiteral("[，丟")}, // a radical component; area 3 and GBK-only copied
        {QStringLiteral("张😀三鿦"), QStringLiteral("Z😀S鿦")},
        {QString(300, QChar(u'王')), QString(300, QChar(u'W'))},
        {QStringLiteral(""), QStringLiteral("")},
        {QString(), QVariant()},
    };
    for (const auto &c : functionCases) {
        const QVariant got = value("select aa_getnamecode(?)", {c.text.isNull() ? QVariant() : c.text});
        EXPECT_EQ(got.isNull(), c.code.isNull()) << c.text.toStdString();
        EXPECT_EQ(got.toString(), c.code.toString()) << c.text.toStdString();
    }

    const qint64 fridge = goodsNamed("海尔冰箱", "F1"), aircon = goodsNamed("格力空调", "A1"), bare = goodsNamed("海尔电视", "T1");
    acc().exec("update aa_goods set namecode='HEBX', goodsmodal='BCD-215 双门' where goodsid=?", {fridge});
    acc().exec("update aa_goods set namecode='GLKT', goodsmodal='KFR-35GW/挂机' where goodsid=?", {aircon});
    acc().exec("update aa_goods set namecode='HEDS', goodsmodal=null where goodsid=?", {bare});
    const struct {
        const char *typed;
        QList<qint64> found;
    } searches[] = {
        {"HEBXBCD-215 SM", {fridge}}, {"bcd-215 sm", {fridge}}, {"KTKFR-35GW/GJ", {aircon}},
        {"GJ", {aircon}},             {"HE", {fridge}},        {"双门", {}},
    };
    for (const auto &s : searches) {
        const RowPacket rows = query(43, QStringLiteral(" a.namecode+dbo.aa_getnamecode(a.goodsmodal) like '%%1%' ")
                                             .arg(QString::fromUtf8(s.typed)), 1);
        QList<qint64> ids;
        for (int r = 0; r < rows.rows.size(); ++r)
            ids << rows.value(r, QStringLiteral("goodsid")).toLongLong();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, s.found) << s.typed;
    }

    acc().exec("update aa_goods set name='kfr-35 格力', namecode='' where goodsid=?", {aircon});
    QVariantList initNameCodes{0, QVariant()};
    EXPECT_EQ(fx->call(AA_InitData, initNameCodes).status, S_OK_);
    EXPECT_EQ(value("select namecode from aa_goods where goodsid=?", {aircon}).toString(), QStringLiteral("kfr-35 GL"));
}

// ------------------------------------------------------------------ stock figures

class GoodsStockTest : public GoodsTest {
protected:
    void prepare() override
    {
        GoodsTest::prepare();
        // Bill dates as bills keep them, so that these lines join the other areas' lines.
        acc().exec(typedSql(acc(), "create table tt_saleline (lineid integer, saleid integer, goodsid integer, "
                                   "storeid integer, qty numeric(18,2), billcode varchar(20), billdate {dt}, billstate integer)"));
        acc().exec(typedSql(acc(), "create table tt_orderline (lineid integer, orderid integer, goodsid integer, "
                                   "storeid integer, qty numeric(18,2), billcode varchar(20), billdate {dt}, billstate integer)"));
        sales = std::make_unique<openlines::ScopedSource>(openlines::Source{
            .name = "tt_sale", .kind = openlines::Kind::Reserved, .referBillType = 3, .from = "tt_saleline d",
            .where = "d.billstate = 0", .goods = "d.goodsid", .store = "d.storeid", .qty = "d.qty",
            .billId = "d.saleid", .billCode = "d.billcode", .billDate = "d.billdate", .billType = "'零售出库'"});
        orders = std::make_unique<openlines::ScopedSource>(openlines::Source{
            .name = "tt_order", .kind = openlines::Kind::OnOrder, .referBillType = 1, .from = "tt_orderline d",
            .where = "d.billstate = 0", .goods = "d.goodsid", .store = "d.storeid", .qty = "d.qty",
            .billId = "d.orderid", .billCode = "d.billcode", .billDate = "d.billdate", .billType = "'采购订单'"});
        // a: 10 in store 1, 2 in store 2, reserved 5 + 9 (store 1) and 1 (store 2),
        //    on order 4; b: 3 in store 1, reserved 2; c: nothing, 1 on order; d: good
        //    -1 (negative stock allowed), waste 0.
        a = goodsNamed("空调", "A");
        b = goodsNamed("冰箱", "B");
        c = goodsNamed("洗衣机", "C");
        d = goodsNamed("热水器", "D");
        acc().exec("update aa_goods set losestock=1 where goodsid=?", {d});
        stockIn(a, store1, "10", "100");
        stockIn(a, store2, "2", "130");
        stockIn(b, store1, "3", "20");
        stockIn(d, store1, "1", "5");
        stock::Ledger(acc(), {-1, true, {}}).post({.family = 97, .billId = 1, .goodsId = d, .storeId = store1,
                                                   .qty = Decimal::parse(QStringLiteral("-2"))});
        int line = 0;
        for (const auto &[g, s, q, state] : {std::tuple{a, store1, "5", 0}, {a, store1, "9", 0}, {a, store2, "1", 0},
                                             {a, store1, "50", 1}, {b, store1, "2", 0}})
            acc().exec("insert into tt_saleline values (?, ?, ?, ?, ?, ?, '2024-05-01', ?)",
                       {++line, 100 + line, g, s, q, QStringLiteral("XS%1").arg(line), state});
        for (const auto &[g, q] : {std::pair{a, "4"}, {c, "1"}})
            acc().exec("insert into tt_orderline values (?, ?, ?, ?, ?, ?, '2024-05-02', 0)",
                       {++line, 200 + line, g, store1, q, QStringLiteral("CD%1").arg(line)});
    }
    void TearDown() override
    {
        sales.reset();
        orders.reset();
        GoodsTest::TearDown();
    }
    std::unique_ptr<openlines::ScopedSource> sales, orders;
    qint64 a = 0, b = 0, c = 0, d = 0;
};

TEST_P(GoodsStockTest, GoodsRowsCarryReservedOrderedAndValue)
{
    const RowPacket rows = query(43, " a.goodsid>0", 1);
    ASSERT_EQ(rows.rows.size(), 4);
    EXPECT_EQ(rows.fields[rows.fieldIndex("selectflag")].type, FieldType::Boolean);
    struct Expect {
        qint64 goods;
        double stock, used, ordered, total, cost;
    };
    for (const Expect &e : {Expect{a, 12, 15, 4, 1260, 105}, Expect{b, 3, 2, 0, 60, 20}, Expect{c, 0, 0, 1, 0, 0},
                            Expect{d, -1, 0, 0, -5, 5}}) {
        int i = 0;
        while (i < rows.rows.size() && rows.value(i, "goodsid").toLongLong() != e.goods)
            ++i;
        ASSERT_LT(i, rows.rows.size());
        SCOPED_TRACE(text(rows, i, "tablecode").toStdString());
        EXPECT_DOUBLE_EQ(number(rows, i, "goodstock"), e.stock);
        EXPECT_DOUBLE_EQ(number(rows, i, "by_usedstock"), e.used);
        EXPECT_DOUBLE_EQ(number(rows, i, "by_orderstock"), e.ordered);
        EXPECT_DOUBLE_EQ(number(rows, i, "costprice"), e.cost);
        EXPECT_DOUBLE_EQ(number(rows, i, "by_total"), e.total);
        EXPECT_FALSE(rows.value(i, "selectflag").toBool());
    }
    // The hiding conditions of the stock views: zero stock, and negative good or waste stock.
    EXPECT_EQ(query(43, " a.useflag=0 and (a.goodstock<>0 or wastestock<>0)", 1).rows.size(), 3);
    const RowPacket shown = query(43, " a.useflag=0 and (a.goodstock>=0 and a.wastestock>=0)", 1);
    EXPECT_EQ(shown.rows.size(), 3);
    for (int i = 0; i < shown.rows.size(); ++i)
        EXPECT_NE(shown.value(i, "goodsid").toLongLong(), d);

    // Per store (37) and stock by store (116): reservations of that store.
    const RowPacket perStore = query(37, QStringLiteral(" a.goodsid=%1").arg(a));
    ASSERT_EQ(perStore.rows.size(), 2);
    EXPECT_DOUBLE_EQ(number(perStore, 0, "by_usedstock"), 14);
    EXPECT_DOUBLE_EQ(number(perStore, 1, "by_usedstock"), 1);
    EXPECT_EQ(text(perStore, 0, "by_storetype"), QStringLiteral("良品"));
    EXPECT_EQ(text(perStore, 0, "by_companyflag"), QStringLiteral("公司库"));
    const RowPacket byStore = query(116, QStringLiteral(" b.useflag=0 and a.storeid=%1 and d.useflag=0").arg(store2), 1);
    ASSERT_EQ(byStore.rows.size(), 1);
    EXPECT_DOUBLE_EQ(number(byStore, 0, "by_usedstock"), 1);
    EXPECT_DOUBLE_EQ(number(byStore, 0, "by_total"), 260);
    EXPECT_EQ(text(byStore, 0, "by_goodsno"), QStringLiteral("A"));

    // The lines behind the figures, of all stores and of one.
    const RowPacket used = query(155, QStringLiteral(" a.goodsid=%1").arg(a));
    ASSERT_EQ(used.rows.size(), 3);
    EXPECT_EQ(text(used, 0, "by_billtype"), QStringLiteral("零售出库"));
    EXPECT_EQ(used.value(0, "by_referbilltype").toInt(), 3);
    EXPECT_EQ(query(155, QStringLiteral(" a.goodsid=%1 and a.storeid=%2").arg(a).arg(store1)).rows.size(), 2);
    const RowPacket ordered = query(154, QStringLiteral(" a.goodsid=%1").arg(a));
    ASSERT_EQ(ordered.rows.size(), 1);
    EXPECT_DOUBLE_EQ(number(ordered, 0, "by_qty"), 4);
    EXPECT_EQ(ordered.value(0, "by_referbilltype").toInt(), 1);
}

// The value of a goods' good stock is what its good stores hold, each its stock at
// its own cost, as the rows of stock by store and the stock distribution show it; the
// goods' cost is an average over the stores holding stock only, rounded to 4 places.
// A store that owes units (negative stock allowed) took them out at its cost, and the
// goods' good stock times that average counted them at the others' cost; a rounded
// average times thousands of units left the value a few tenths off its stores'. Waste
// stock has no part in it.
TEST_P(GoodsStockTest, StockValueIsTheSumOfTheGoodStoresValues)
{
    const qint64 owed = goodsNamed("电视", "E");
    acc().exec("update aa_goods set losestock=1 where goodsid=?", {owed});
    stockIn(owed, store1, "10", "100");
    stockIn(owed, store2, "1", "130");
    stock::Ledger(acc(), {-1, true, {}})
        .post({.family = 97,
               .billId = 3,
               .goodsId = owed,
               .storeId = store2,
               .qty = Decimal::parse(QStringLiteral("-3"))});
    const qint64 many = goodsNamed("风扇", "F");
    stockIn(many, store1, "7000", "1.2345");
    stockIn(many, store2, "3000", "1.2346");
    stockIn(many, waste, "5", "1");
    struct Case {
        qint64 goods;
        double goodStock, cost, value;
    };
    for (const Case &c :
         {Case{a, 12, 105, 1260}, Case{owed, 8, 100, 740}, Case{many, 10000, 1.2345, 12345.3}, Case{d, -1, 5, -5}}) {
        SCOPED_TRACE(c.goods);
        const RowPacket goods = query(43, QStringLiteral(" a.goodsid=%1").arg(c.goods), 1);
        ASSERT_EQ(goods.rows.size(), 1);
        EXPECT_DOUBLE_EQ(number(goods, 0, "goodstock"), c.goodStock);
        EXPECT_DOUBLE_EQ(number(goods, 0, "costprice"), c.cost);
        EXPECT_DOUBLE_EQ(number(goods, 0, "by_total"), c.value);
        const RowPacket stores = query(116, QStringLiteral(" b.typeflag=0 and a.goodsid=%1").arg(c.goods), 0);
        Decimal sum;
        for (int i = 0; i < stores.rows.size(); ++i)
            sum += Decimal::fromVariant(stores.value(i, "by_total"));
        EXPECT_DOUBLE_EQ(sum.toDouble(), c.value);
    }
}

TEST_P(GoodsStockTest, ShortStockAcceptsOnlyTheFourFormsOfItsList)
{
    acc().exec("update aa_partstore set minstock=10 where goodsid=? and storeid=?", {b, store1});
    const auto report = [&](const QString &x, const QString &condition) {
        QVariantList args{texts({"9", "0", "", "", x, condition})};
        const qint32 st = fx->call(RE_AllReport, args).status;
        QStringList shortRows;
        if (st == S_OK_) {
            const RowPacket &r = fx->session().queryClt;
            for (int i = 0; i < r.rows.size(); ++i)
                shortRows << r.value(i, "tablecode").toString() + QLatin1Char(':') +
                                 QString::number(r.value(i, "by_shortstock").toDouble());
        }
        return std::pair{st, shortRows.join(' ')};
    };
    const auto form = [](bool m, bool o) {
        const QString ms = m ? QStringLiteral("a.by_minstock") : QStringLiteral("0");
        const QString os = o ? QStringLiteral("a.by_orderstock") : QStringLiteral("0");
        return std::pair{QStringLiteral(" (a.by_usedstock+%1)-(a.goodstock+%2)").arg(ms, os),
                         QStringLiteral(" (a.goodstock+%1<a.by_usedstock+%2)").arg(os, ms)};
    };
    struct Case {
        bool minStock, onOrder;
        const char *rows;
    };
    for (const Case &c : {Case{false, false, "A:3 D:1"}, Case{false, true, "D:1"}, Case{true, false, "A:3 B:9 D:1"},
                          Case{true, true, "B:9 D:1"}}) {
        const auto [x, cond] = form(c.minStock, c.onOrder);
        const auto [st, rows] = report(x, cond);
        EXPECT_EQ(st, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(rows, QString::fromLatin1(c.rows)) << c.minStock << c.onOrder;
    }
    EXPECT_EQ(report(" (a.by_usedstock)-(a.goodstock)", " (a.goodstock<a.by_usedstock)").second, QStringLiteral("A:3 D:1"));
    const RowPacket &r = fx->session().queryClt;
    EXPECT_EQ(r.fields[r.fieldIndex("selectflag")].type, FieldType::Boolean);
    for (const char *field : {"goodsid", "name", "goodsmodal", "by_goodsunit", "goodstock", "by_orderstock", "by_usedstock",
                              "by_minstock", "by_goodsprovider"})
        EXPECT_GE(r.fieldIndex(QString::fromLatin1(field)), 0) << field;
    // Anything else is refused with one log line.
    const int lines = logLines();
    EXPECT_EQ(report(" (a.by_usedstock)-(a.goodstock)", " (a.goodstock<a.by_usedstock) or 1=1").first, E_FAIL_);
    EXPECT_EQ(report(" 1", " a.goodsid>0").first, E_FAIL_);
    EXPECT_EQ(logLines(), lines + 2);
}

// A row of the short-stock list shows the goods' minimum and its goods on order also
// when the form does not count them: the boxes change which goods are short and by how
// much, not what the columns say.
TEST_P(GoodsStockTest, ShortStockRowsShowMinimumAndGoodsOnOrderInEveryForm)
{
    // a: 12 good, 15 reserved, 4 on order, now a minimum of 1.
    acc().exec("update aa_partstore set minstock=1 where goodsid=? and storeid=?", {a, store1});
    struct Case {
        const char *expression, *condition;
        double shortQty;
    };
    for (const Case &c : {Case{" (a.by_usedstock)-(a.goodstock)", " (a.goodstock<a.by_usedstock)", 3},
                          Case{" (a.by_usedstock+0)-(a.goodstock+0)", " (a.goodstock+0<a.by_usedstock+0)", 3},
                          Case{" (a.by_usedstock+a.by_minstock)-(a.goodstock+0)",
                               " (a.goodstock+0<a.by_usedstock+a.by_minstock)", 4}}) {
        SCOPED_TRACE(c.condition);
        QVariantList args{texts({"9", "0", "", "", c.expression, c.condition})};
        ASSERT_EQ(fx->call(RE_AllReport, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &r = fx->session().queryClt;
        int i = 0;
        while (i < r.rows.size() && r.value(i, "goodsid").toLongLong() != a)
            ++i;
        ASSERT_LT(i, r.rows.size());
        EXPECT_DOUBLE_EQ(number(r, i, "goodstock"), 12);
        EXPECT_DOUBLE_EQ(number(r, i, "by_usedstock"), 15);
        EXPECT_DOUBLE_EQ(number(r, i, "by_orderstock"), 4);
        EXPECT_DOUBLE_EQ(number(r, i, "by_minstock"), 1);
        EXPECT_DOUBLE_EQ(number(r, i, "by_shortstock"), c.shortQty);
    }
}

// The report's statement sums with a margin; the exact figures decide at the edge, and
// the lines of every source of reserved stock add up for one goods.
TEST_P(GoodsStockTest, ShortStockWeighsTheEdgeExactlyOverEverySource)
{
    const openlines::ScopedSource held(openlines::Source{
        .name = "tt_held", .kind = openlines::Kind::Reserved, .referBillType = 3, .from = "tt_saleline d",
        .where = "d.billstate = 2", .goods = "d.goodsid", .store = "d.storeid", .qty = "d.qty", .billId = "d.saleid",
        .billCode = "d.billcode", .billDate = "d.billdate", .billType = "'零售出库'"});
    // b: 3 in stock, 2 reserved by the first source.
    struct Case {
        const char *held, *minimum, *rows;
    };
    for (const Case &c : {Case{"0.75", "0", "A:3 D:1"}, Case{"0.75", "0.25", "A:3 D:1"},
                          Case{"0.75", "0.26", "A:3 B:0.01 D:1"}, Case{"0", "1.5", "A:3 B:0.5 D:1"},
                          Case{"1.25", "0", "A:3 B:0.25 D:1"}}) {
        acc().exec("delete from tt_saleline where billstate = 2");
        acc().exec("insert into tt_saleline values (90, 190, ?, ?, ?, 'XS90', '2024-05-01', 2)", {b, store1, c.held});
        acc().exec("update aa_partstore set minstock=? where goodsid=? and storeid=?", {c.minimum, b, store1});
        QVariantList args{texts({"9", "0", "", "", " (a.by_usedstock+a.by_minstock)-(a.goodstock+0)",
                                 " (a.goodstock+0<a.by_usedstock+a.by_minstock)"})};
        ASSERT_EQ(fx->call(RE_AllReport, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &r = fx->session().queryClt;
        QStringList rows;
        for (int i = 0; i < r.rows.size(); ++i)
            rows << r.value(i, "tablecode").toString() + QLatin1Char(':') +
                        QString::number(r.value(i, "by_shortstock").toDouble());
        EXPECT_EQ(rows.join(' '), QString::fromLatin1(c.rows)) << c.held << " held, minimum " << c.minimum;
    }
}

// A transfer between two good stores and a requisition from a company store into a
// staff store hold their goods in the out store until the audit, but take none out of
// the goods' good stock: the short-stock list counted them as what good stock must
// cover, and a goods whose stock covered its sales was bought again. They remain in the
// goods list's reserved stock, the stock of the out store that they hold. b: 3 good
// units for 2 reserved by a sale.
TEST_P(GoodsStockTest, ShortStockLeavesOutMovesBetweenGoodStores)
{
    acc().exec("insert into st_allot (allotid, billcode, billtype, outstoreid, instoreid, billstate) "
               "values (501, 'DB1', 0, ?, ?, 0)",
               {store1, store2});
    acc().exec("insert into st_allotdetail (allotid, goodsid, qty) values (501, ?, 3)", {b});
    acc().exec("insert into st_draw (drawid, billcode, billtype, outstoreid, instoreid, billstate) "
               "values (502, 'LY1', 0, ?, ?, 0)",
               {store1, store2});
    acc().exec("insert into st_drawdetail (drawid, goodsid, qty) values (502, ?, 1)", {b});
    QVariantList args{texts({"9", "0", "", "", " (a.by_usedstock)-(a.goodstock)", " (a.goodstock<a.by_usedstock)"})};
    ASSERT_EQ(fx->call(RE_AllReport, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket &r = fx->session().queryClt;
    QStringList rows;
    for (int i = 0; i < r.rows.size(); ++i)
        rows << r.value(i, "tablecode").toString() + QLatin1Char(':') +
                    QString::number(r.value(i, "by_shortstock").toDouble());
    EXPECT_EQ(rows.join(QLatin1Char(' ')).toStdString(), "A:3 D:1");
    // A sale of 2 more makes b short by 1, whatever the moves.
    acc().exec("insert into tt_saleline values (95, 195, ?, ?, 2, 'XS95', '2024-05-01', 0)", {b, store2});
    ASSERT_EQ(fx->call(RE_AllReport, args).status, S_OK_);
    rows.clear();
    for (int i = 0; i < fx->session().queryClt.rows.size(); ++i)
        rows << fx->session().queryClt.value(i, "tablecode").toString() + QLatin1Char(':') +
                    QString::number(fx->session().queryClt.value(i, "by_shortstock").toDouble());
    EXPECT_EQ(rows.join(QLatin1Char(' ')).toStdString(), "A:3 B:1 D:1");
    const RowPacket goods = query(43, QStringLiteral(" a.goodsid=%1").arg(b), 1);
    ASSERT_EQ(goods.rows.size(), 1);
    EXPECT_DOUBLE_EQ(number(goods, 0, "by_usedstock"), 2 + 3 + 1 + 2);
    const RowPacket perStore = query(37, QStringLiteral(" a.goodsid=%1 and a.storeid=%2").arg(b).arg(store1));
    ASSERT_EQ(perStore.rows.size(), 1);
    EXPECT_DOUBLE_EQ(number(perStore, 0, "by_usedstock"), 2 + 3 + 1);
}

// The minimum that good stock must keep with 含最小库存 ticked is that of the good
// stores in use, as the navigation page's reminder of stock below its minimum counts
// them: a stopped store takes no stock, and its minimum left every goods it named short
// for good. b: 3 good units for 2 reserved.
TEST_P(GoodsStockTest, ShortStockCountsTheMinimumsOfTheGoodStoresInUse)
{
    const qint64 stopped =
        acc().insert("insert into aa_store (name, typeflag, useflag) values ('旧仓', 0, 1)", {}, "storeid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, minstock) values (?, ?, 0, 10)", {b, stopped});
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, minstock) values (?, ?, 0, 7)", {b, waste});
    acc().exec("update aa_partstore set minstock=1.5 where goodsid=? and storeid=?", {b, store1});
    QVariantList args{texts({"9", "0", "", "", " (a.by_usedstock+a.by_minstock)-(a.goodstock+0)",
                             " (a.goodstock+0<a.by_usedstock+a.by_minstock)"})};
    ASSERT_EQ(fx->call(RE_AllReport, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket &r = fx->session().queryClt;
    QStringList rows;
    for (int i = 0; i < r.rows.size(); ++i) {
        rows << r.value(i, "tablecode").toString() + QLatin1Char(':') +
                    QString::number(r.value(i, "by_shortstock").toDouble());
        if (r.value(i, "goodsid").toLongLong() == b)
            EXPECT_DOUBLE_EQ(number(r, i, "by_minstock"), 1.5);
    }
    EXPECT_EQ(rows.join(QLatin1Char(' ')).toStdString(), "A:3 B:0.5 D:1");
}

// Good stock covers what bills hold in good stores and is met by what comes into good
// stores: an open waste handling or refurbishing bill holds defective units of the
// waste store, and a purchase into the waste store brings none that a bill may take.
// b holds 3 good units for 2 reserved in store 1, and 5 in the waste store; the waste
// store's reservations made it short and put it on the purchase order, and goods on
// order for the waste store kept it off. A line that names no store (or a store not
// on file) still counts.
TEST_P(GoodsStockTest, ShortStockWeighsGoodStockAgainstTheLinesOfGoodStores)
{
    stockIn(b, waste, "5", "1");
    struct Case {
        const char *wasteHeld, *storeless, *wasteOrdered, *goodOrdered;
        const char *rows;
    };
    for (const Case &c :
         {Case{"4", nullptr, nullptr, nullptr, "A:3 D:1"}, Case{"5", "0.5", nullptr, nullptr, "A:3 D:1"},
          Case{"5", "1.5", nullptr, nullptr, "A:3 B:0.5 D:1"}, Case{"5", "1.5", "5", nullptr, "B:0.5 D:1"},
          Case{"5", "1.5", "5", "0.25", "B:0.25 D:1"}}) {
        SCOPED_TRACE(::testing::Message() << c.wasteHeld << " held in the waste store, " << c.storeless
                                          << " without a store, on order " << c.wasteOrdered << " " << c.goodOrdered);
        acc().exec("delete from tt_saleline where lineid >= 90");
        acc().exec("delete from tt_orderline where lineid >= 90");
        acc().exec("insert into tt_saleline values (90, 190, ?, ?, ?, 'XS90', '2024-05-01', 0)",
                   {b, waste, c.wasteHeld});
        if (c.storeless)
            acc().exec("insert into tt_saleline values (91, 191, ?, null, ?, 'XS91', '2024-05-01', 0)",
                       {b, c.storeless});
        if (c.wasteOrdered)
            acc().exec("insert into tt_orderline values (92, 292, ?, ?, ?, 'CD92', '2024-05-02', 0)",
                       {b, waste, c.wasteOrdered});
        if (c.goodOrdered)
            acc().exec("insert into tt_orderline values (93, 293, ?, ?, ?, 'CD93', '2024-05-02', 0)",
                       {b, store2, c.goodOrdered});
        const bool onOrder = c.wasteOrdered != nullptr;
        QVariantList args{
            texts({"9", "0", "", "",
                   onOrder ? " (a.by_usedstock+0)-(a.goodstock+a.by_orderstock)" : " (a.by_usedstock)-(a.goodstock)",
                   onOrder ? " (a.goodstock+a.by_orderstock<a.by_usedstock+0)" : " (a.goodstock<a.by_usedstock)"})};
        ASSERT_EQ(fx->call(RE_AllReport, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &r = fx->session().queryClt;
        QStringList rows;
        for (int i = 0; i < r.rows.size(); ++i) {
            rows << r.value(i, "tablecode").toString() + QLatin1Char(':') +
                        QString::number(r.value(i, "by_shortstock").toDouble());
            // The columns are the figures good stock is weighed against and met by.
            if (r.value(i, "goodsid").toLongLong() == b) {
                EXPECT_DOUBLE_EQ(number(r, i, "by_usedstock"), 2 + QString::fromLatin1(c.storeless).toDouble());
                EXPECT_DOUBLE_EQ(number(r, i, "by_orderstock"), QString::fromLatin1(c.goodOrdered).toDouble());
            }
        }
        EXPECT_EQ(rows.join(QLatin1Char(' ')).toStdString(), c.rows);
    }
    // The goods list still shows the lines of every store.
    const RowPacket goods = query(43, QStringLiteral(" a.goodsid=%1").arg(b), 1);
    ASSERT_EQ(goods.rows.size(), 1);
    EXPECT_DOUBLE_EQ(number(goods, 0, "by_usedstock"), 2 + 5 + 1.5);
    EXPECT_DOUBLE_EQ(number(goods, 0, "by_orderstock"), 5 + 0.25);
    EXPECT_DOUBLE_EQ(number(goods, 0, "wastestock"), 5);
}

// The short-stock report reads the reservations and the stock at one moment. Another
// clerk posts the sale that reserves 2 of b once the reservations are read (on
// PostgreSQL while the report waits for the goods' stock, which he holds): b is short
// neither before (3 for 2 reserved) nor after (1 for none), and the report lists it not.
TEST_P(GoodsStockTest, ShortStockReadsTheReservationsAndTheStockAtOneMoment)
{
    const auto shortRows = [&] {
        QVariantList args{
            texts({"9", "0", "", "", " (a.by_usedstock)-(a.goodstock)", " (a.goodstock<a.by_usedstock)"})};
        EXPECT_EQ(fx->call(RE_AllReport, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &r = fx->session().queryClt;
        QStringList rows;
        for (int i = 0; i < r.rows.size(); ++i)
            rows << r.value(i, "tablecode").toString() + QLatin1Char(':') +
                        QString::number(r.value(i, "by_shortstock").toDouble());
        return rows.join(' ').toStdString();
    };
    ASSERT_EQ(shortRows(), "A:3 D:1");
    const std::string during = onemoment::readWhileAClerkCommits<std::string>(
        acc(), fx->app().databaseSettings(fx->accountDbName()), {.after = "tt_saleline", .table = "aa_goods"},
        [&](db::Connection &clerk) {
            // The sale posted: its goods leave the store and its line holds them no more.
            const QString why = stock::Ledger(clerk, {-1, true, {}})
                                    .post({.family = 97,
                                           .billId = 2,
                                           .goodsId = b,
                                           .storeId = store1,
                                           .qty = Decimal::parse(QStringLiteral("-2"))});
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
            clerk.exec("update tt_saleline set billstate = 1 where goodsid = ? and billstate = 0", {b});
        },
        shortRows);
    EXPECT_EQ(during, "A:3 D:1");
    EXPECT_EQ(shortRows(), "A:3 D:1");
    EXPECT_DOUBLE_EQ(number(query(43, QStringLiteral(" a.goodsid=%1").arg(b), 1), 0, "goodstock"), 1);
}

// A goods' reserved stock is what the open lines of every source hold, read at one
// moment. Another clerk's bill takes over a booking's lines in one commit (as a sale bill
// takes over its sales order's) once the bookings are read (on PostgreSQL while the goods
// list, its reading of the bookings begun, waits for them, which he holds): c's 4 count
// once, not twice.
TEST_P(GoodsStockTest, ReservedStockReadsEverySourceAtOneMoment)
{
    acc().exec(typedSql(acc(),
                        "create table tt_bookline (lineid integer, bookid integer, goodsid integer, "
                        "storeid integer, qty numeric(18,2), billcode varchar(20), billdate {dt}, billstate integer)"));
    const openlines::ScopedSource booked(openlines::Source{.name = "tt_booked",
                                                           .kind = openlines::Kind::Reserved,
                                                           .referBillType = 2,
                                                           .from = "tt_bookline d",
                                                           .where = "d.billstate = 1",
                                                           .goods = "d.goodsid",
                                                           .store = "d.storeid",
                                                           .qty = "d.qty",
                                                           .billId = "d.bookid",
                                                           .billCode = "d.billcode",
                                                           .billDate = "d.billdate",
                                                           .billType = "'销售订单'"});
    acc().exec("insert into tt_bookline values (1, 300, ?, ?, 4, 'DD1', '2024-05-03', 1)", {c, store1});
    const auto reserved = [&] {
        return number(query(43, QStringLiteral(" a.goodsid=%1").arg(c), 1), 0, "by_usedstock");
    };
    ASSERT_DOUBLE_EQ(reserved(), 4);
    const double during = onemoment::readWhileAClerkCommits<double>(
        acc(), fx->app().databaseSettings(fx->accountDbName()), {.after = "tt_bookline", .table = "tt_bookline"},
        [&](db::Connection &clerk) {
            clerk.exec("delete from tt_bookline where bookid = 300");
            clerk.exec("insert into tt_saleline values (90, 190, ?, ?, 4, 'XS90', '2024-05-04', 0)", {c, store1});
        },
        reserved);
    EXPECT_DOUBLE_EQ(during, 4);
    EXPECT_DOUBLE_EQ(reserved(), 4);
}

TEST_P(GoodsStockTest, AnOperatorBoundToStoresSeesOnlyThoseWhateverHeSends)
{
    const qint64 clerk = operatorWith({"2200302", "2200402"});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, store2});
    actAs(clerk);
    struct Case {
        int number;
        QString condition;
        qsizetype rows;
    };
    const Case cases[] = {
        {37, QStringLiteral(" a.goodsid=%1").arg(a), 1},
        {100, QStringLiteral(" b.useflag=0 and c.useflag=0 and a.storeid=%1").arg(store1), 0},
        {100, QStringLiteral(" a.storeid=%1").arg(store2), 1},
        {116, QStringLiteral(" d.useflag=0"), 1},
        {116, QString(), 1},
        // A condition that tries to widen the list stays inside his stores.
        {100, QStringLiteral(" a.storeid=%1 or 1=1").arg(store1), 1},
        {116, QStringLiteral(" 1=1 or a.storeid<>%1").arg(store2), 1},
        {37, QStringLiteral(" a.goodsid=%1 or a.storeid in (select x.storeid from aa_store x)").arg(a), 1},
        // A subquery reads the stock rows of his stores only.
        {116, QStringLiteral(" exists(select 1 from aa_partstore x where x.storeid=%1)").arg(store1), 0},
        // The reservations and goods on order behind the figures: the lines of his
        // stores, as the goods' stock per store shows him only those.
        {155, QStringLiteral(" a.goodsid=%1").arg(a), 1},
        {155, QStringLiteral(" a.goodsid=%1 and a.storeid=%2").arg(a).arg(store1), 0},
        {155, QStringLiteral(" a.goodsid=%1 or 1=1").arg(a), 1},
        {154, QStringLiteral(" a.goodsid=%1").arg(a), 0},
        {154, QStringLiteral(" 1=1 or a.storeid<>%1").arg(store2), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        SCOPED_TRACE(c.condition.toStdString());
        EXPECT_EQ(query(c.number, c.condition, c.number == 154 || c.number == 155 ? 0 : 1).rows.size(), c.rows);
    }
    // What is left of a reservation of his store adds up to the figure of that store.
    const RowPacket own = query(155, QStringLiteral(" a.goodsid=%1").arg(a));
    ASSERT_EQ(own.rows.size(), 1);
    EXPECT_DOUBLE_EQ(number(own, 0, "by_qty"),
                     number(query(37, QStringLiteral(" a.goodsid=%1").arg(a)), 0, "by_usedstock"));
    if (queries::Catalogue::instance().find(24))
        for (int i = 0; i < query(24, QString()).rows.size(); ++i)
            EXPECT_EQ(query(24, QString()).value(i, "storeid").toLongLong(), store2);
    // Head products to dismantle, one row per stock row: those of his stores.
    acc().exec("update aa_goods set dismounting = 1");
    const RowPacket heads = query(103, QString(), 1);
    ASSERT_FALSE(heads.rows.isEmpty());
    for (int i = 0; i < heads.rows.size(); ++i)
        EXPECT_EQ(heads.value(i, "storeid").toLongLong(), store2);
    // Administrators and operators without store rows see every store.
    actAs(operatorWith({"2200402"}));
    EXPECT_EQ(query(116, QString(), 1).rows.size(), 4);
    EXPECT_EQ(query(155, QStringLiteral(" a.goodsid=%1").arg(a)).rows.size(), 3);
    actAs(1, true);
    EXPECT_EQ(query(116, QString(), 1).rows.size(), 4);
    EXPECT_EQ(query(155, QStringLiteral(" a.goodsid=%1").arg(a)).rows.size(), 3);
    EXPECT_EQ(query(154, QStringLiteral(" a.goodsid=%1").arg(a)).rows.size(), 1);
}

// The total stock of an operator bound to stores gives the figures of his stores, so
// that every goods' figures add up to what its drill-downs list him: the good and waste
// stock to its stock per store (37), the value to stock by store (116), the reservations
// and goods on order to the lines behind them (155, 154). The hiding of zero stock takes
// his figures as well, and a condition that tries to widen them changes nothing. The
// catalogue (43), which the pickers and the cost adjustment read, keeps the company's
// figures; operators bound to no store and administrators read the total stock as the
// catalogue.
TEST_P(GoodsStockTest, TheTotalStockOfAnOperatorBoundToStoresAddsUpToItsDrillDowns)
{
    stockIn(a, waste, "3", "1");
    stockIn(b, waste, "4", "1");
    const qint64 otherWaste =
        acc().insert("insert into aa_store (name, typeflag) values ('废品二仓', 1)", {}, "storeid");
    stockIn(a, otherWaste, "7", "1");
    acc().exec("insert into tt_saleline values (90, 190, ?, ?, 2, 'XS90', '2024-05-03', 0)", {a, waste});
    acc().exec("insert into tt_orderline values (91, 191, ?, ?, 6, 'CD91', '2024-05-04', 0)", {a, store2});
    const RowPacket company = query(43, " a.useflag=0", 1);
    const qint64 clerk = operatorWith({"2200302", "2200402"});
    // A store given him twice counts once.
    for (qint64 s : {store2, waste, store2})
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, s});
    actAs(clerk);
    const auto sum = [&](const RowPacket &rows, const char *field, const std::function<bool(int)> &take) {
        Decimal total;
        for (int i = 0; i < rows.rows.size(); ++i)
            if (take(i))
                total += Decimal::fromVariant(rows.value(i, field));
        return total.toDouble();
    };
    const auto all = [](int) { return true; };
    struct Expect {
        qint64 goods;
        double good, waste, used, ordered, total;
    };
    for (const QString &condition : {QStringLiteral(" a.useflag=0"), QStringLiteral(" a.useflag=0 or 1=1")}) {
        SCOPED_TRACE(condition.toStdString());
        const RowPacket rows = query(1043, condition, 1);
        ASSERT_EQ(rows.rows.size(), 4);
        for (const Expect &e : {Expect{a, 2, 3, 3, 6, 260}, Expect{b, 0, 4, 0, 0, 0}, Expect{c, 0, 0, 0, 0, 0},
                                Expect{d, 0, 0, 0, 0, 0}}) {
            int i = 0;
            while (i < rows.rows.size() && rows.value(i, "goodsid").toLongLong() != e.goods)
                ++i;
            ASSERT_LT(i, rows.rows.size());
            SCOPED_TRACE(text(rows, i, "tablecode").toStdString());
            EXPECT_DOUBLE_EQ(number(rows, i, "goodstock"), e.good);
            EXPECT_DOUBLE_EQ(number(rows, i, "wastestock"), e.waste);
            EXPECT_DOUBLE_EQ(number(rows, i, "by_usedstock"), e.used);
            EXPECT_DOUBLE_EQ(number(rows, i, "by_orderstock"), e.ordered);
            EXPECT_DOUBLE_EQ(number(rows, i, "by_total"), e.total);
            const QString goods = QStringLiteral(" a.goodsid=%1").arg(e.goods);
            const RowPacket perStore = query(37, goods);
            const auto kind = [&](const char *k) {
                return [&perStore, k](int r) {
                    return perStore.value(r, "by_storetype").toString() == QString::fromUtf8(k);
                };
            };
            EXPECT_DOUBLE_EQ(sum(perStore, "stock", kind("良品")), e.good);
            EXPECT_DOUBLE_EQ(sum(perStore, "stock", kind("废品")), e.waste);
            EXPECT_DOUBLE_EQ(sum(perStore, "by_usedstock", all), e.used);
            EXPECT_DOUBLE_EQ(sum(query(155, goods), "by_qty", all), e.used);
            EXPECT_DOUBLE_EQ(sum(query(154, goods), "by_qty", all), e.ordered);
            EXPECT_DOUBLE_EQ(sum(query(116, QStringLiteral(" b.typeflag=0 and") + goods, 0), "by_total", all), e.total);
        }
    }
    // Zero and negative stock are hidden by his figures: b holds waste stock in his store,
    // d owes a unit in a store not his.
    EXPECT_EQ(query(1043, " a.useflag=0 and (a.goodstock<>0 or a.wastestock<>0)", 1).rows.size(), 2);
    EXPECT_EQ(query(1043, " a.useflag=0 and (a.goodstock>=0 and a.wastestock>=0)", 1).rows.size(), 4);
    EXPECT_EQ(query(1043, QStringLiteral(" a.goodsid=%1 and a.goodstock=2").arg(a), 1).rows.size(), 1);
    EXPECT_TRUE(query(1043, QStringLiteral(" a.goodsid=%1 and a.goodstock=12").arg(a), 1).rows.isEmpty());
    // The stock views name the waste stock without its alias.
    EXPECT_EQ(query(1043, " a.useflag=0 and (a.goodstock<>0 or wastestock<>0) and wastestock=3", 1).rows.size(), 1);
    // Page by page (two rows a page), his figures and his hiding hold on every page.
    const QVariant pageSize = acc().scalar("select pagecount from xt_accountset");
    acc().exec("update xt_accountset set pagecount = 2");
    const auto page = [&](int n, const QString &condition) {
        QVariantList args{texts({"1", "0", "1043", QString::number(n), condition}), QVariant()};
        EXPECT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << text(rows, i, "tablecode") + QLatin1Char(' ') + QString::number(number(rows, i, "goodstock")) +
                       QLatin1Char('/') + QString::number(number(rows, i, "wastestock"));
        return out;
    };
    const QString hidden = QStringLiteral(" a.useflag=0 and (a.goodstock<>0 or a.wastestock<>0)");
    EXPECT_EQ(page(1, " a.useflag=0"), (QStringList{"A 2/3", "B 0/4"}));
    EXPECT_EQ(page(2, " a.useflag=0"), (QStringList{"C 0/0", "D 0/0"}));
    EXPECT_EQ(page(1, hidden), (QStringList{"A 2/3", "B 0/4"}));
    EXPECT_EQ(page(2, hidden), QStringList());
    acc().exec("update xt_accountset set pagecount = ?", {pageSize});
    // The catalogue keeps the company's figures for him.
    const RowPacket catalogue = query(43, " a.useflag=0", 1);
    EXPECT_EQ(catalogue.rows, company.rows);
    // Not bound, or an administrator: the total stock is the catalogue, row for row.
    for (const auto &[op, administrator] : {std::pair{operatorWith({"2200302"}), false}, {qint64(1), true}}) {
        actAs(op, administrator);
        EXPECT_EQ(query(1043, " a.useflag=0", 1).rows, company.rows);
        EXPECT_EQ(query(1043, " a.useflag=0 and (a.goodstock<>0 or a.wastestock<>0)", 1).rows,
                  query(43, " a.useflag=0 and (a.goodstock<>0 or a.wastestock<>0)", 1).rows);
    }
    // A count kept for his hiding follows his stores' stock: c brought into his store
    // shows, a store taken from him hides b's waste.
    actAs(clerk);
    const QString nonZero = QStringLiteral(" a.useflag=0 and (a.goodstock<>0 or a.wastestock<>0)");
    EXPECT_EQ(query(1043, nonZero, 1).rows.size(), 2);
    stockIn(c, store2, "1", "10");
    EXPECT_EQ(query(1043, nonZero, 1).rows.size(), 3);
    acc().exec("delete from aa_staffstore where staffid = ? and storeid = ?", {clerk, waste});
    EXPECT_EQ(query(1043, nonZero, 1).rows.size(), 2);
}

// The goods short for an operator bound to stores are those his good stores are short
// of: their stock against their reservations (and, counted, their minimums) with their
// goods on order; a transfer out of his stores into one not his takes from them, one
// between his stores or into his does not. Everyone else weighs the company's, where a
// transfer between good stores changes nothing.
TEST_P(GoodsStockTest, ShortStockOfAnOperatorBoundToStoresIsThatOfHisStores)
{
    acc().exec("update aa_partstore set minstock=3 where goodsid=? and storeid=?", {a, store2});
    acc().exec("create table tt_moveline (lineid integer, goodsid integer, outstoreid integer, instoreid integer, "
               "qty numeric(18,2), billstate integer)");
    const openlines::ScopedSource moves(openlines::Source{.name = "tt_move",
                                                          .kind = openlines::Kind::Reserved,
                                                          .referBillType = 5,
                                                          .from = "tt_moveline d",
                                                          .where = "d.billstate = 0",
                                                          .goods = "d.goodsid",
                                                          .store = "d.outstoreid",
                                                          .qty = "d.qty",
                                                          .billId = "d.lineid",
                                                          .billCode = "'DB'",
                                                          .billDate = "null",
                                                          .billType = "'调拨单'",
                                                          .betweenStoresOfOneKind = true,
                                                          .inStore = "d.instoreid"});
    acc().exec("insert into tt_moveline values (1, ?, ?, ?, 3, 0), (2, ?, ?, ?, 1, 0)",
               {a, store1, store2, b, store2, store1});
    const auto shortRows = [&](const char *expression, const char *condition) {
        QVariantList args{texts({"9", "0", "", "", expression, condition})};
        EXPECT_EQ(fx->call(RE_AllReport, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &r = fx->session().queryClt;
        QStringList out;
        for (int i = 0; i < r.rows.size(); ++i)
            out << QStringLiteral("%1 %2/%3/%4/%5 %6")
                       .arg(text(r, i, "tablecode"))
                       .arg(number(r, i, "goodstock"))
                       .arg(number(r, i, "by_usedstock"))
                       .arg(number(r, i, "by_orderstock"))
                       .arg(number(r, i, "by_minstock"))
                       .arg(number(r, i, "by_shortstock"));
        return out;
    };
    const qint64 clerk1 = operatorWith({"0300102"}), clerk2 = operatorWith({"0300102"}),
                 both = operatorWith({"0300102"});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk1, store1});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk2, store2});
    for (qint64 s : {store1, store2})
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {both, s});
    struct Case {
        qint64 op;
        bool administrator;
        const char *expression, *condition;
        QStringList rows;
    };
    const char *plain = " (a.by_usedstock)-(a.goodstock)";
    const char *plainCondition = " (a.goodstock<a.by_usedstock)";
    const char *minimum = " (a.by_usedstock+a.by_minstock)-(a.goodstock+0)";
    const char *minimumCondition = " (a.goodstock+0<a.by_usedstock+a.by_minstock)";
    for (const Case &c : {
             Case{1, true, plain, plainCondition, {"A 12/15/4/3 3", "D -1/0/0/0 1"}},
             Case{clerk1, false, plain, plainCondition, {"A 10/17/4/0 7", "D -1/0/0/0 1"}},
             Case{clerk2, false, plain, plainCondition, {"B 0/1/0/0 1"}},
             Case{clerk2, false, minimum, minimumCondition, {"A 2/1/0/3 2", "B 0/1/0/0 1"}},
             Case{both, false, plain, plainCondition, {"A 12/15/4/3 3", "D -1/0/0/0 1"}},
             Case{1, true, minimum, minimumCondition, {"A 12/15/4/3 6", "D -1/0/0/0 1"}},
         }) {
        SCOPED_TRACE(c.op);
        SCOPED_TRACE(c.condition);
        actAs(c.op, c.administrator);
        EXPECT_EQ(shortRows(c.expression, c.condition), c.rows);
    }
}

// A goods label shows the goods' code, name, model, unit, reference sale price and bar
// code, and none of the list's stock or cost figures; the labels of the list's
// condition come in key order, a bounded print gets the first of them, a condition the
// gate refuses fails the print with one error-log line, and an operator without
// 2200206 gets none.
TEST_P(GoodsStockTest, LabelsShowWhatALabelNeedsForTheListsCondition)
{
    const qint64 unit = acc().insert("insert into aa_unit (name) values ('台')", {}, "unitid");
    acc().exec("update aa_goods set goodsmodal = 'KFR-35', unitid = ?, sprice = 2999.5, barcode = '6901234567892', "
               "costprice = 1800 where goodsid = ?",
               {unit, a});
    const auto labels = [&](const QString &condition, const QString &bound = QString()) {
        QStringList request{"7", "801", "0", "0", condition, "1", ""};
        if (!bound.isNull())
            request << bound;
        QVariantList args{texts(request)};
        return fx->call(PR_Print, args).status;
    };
    ASSERT_EQ(labels(QStringLiteral(" a.goodsid=%1").arg(a)), S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket &rows = fx->session().queryClt;
    QStringList fields;
    for (const FieldDesc &f : rows.fields)
        fields << f.name.toLower();
    EXPECT_EQ(fields, (QStringList{"tablecode", "name", "goodsmodal", "by_goodsunit", "sprice", "barcode"}));
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.value(0, "tablecode").toString(), QStringLiteral("A"));
    EXPECT_EQ(rows.value(0, "name").toString(), QStringLiteral("空调"));
    EXPECT_EQ(rows.value(0, "goodsmodal").toString(), QStringLiteral("KFR-35"));
    EXPECT_EQ(rows.value(0, "by_goodsunit").toString(), QStringLiteral("台"));
    EXPECT_EQ(Decimal::fromVariant(rows.value(0, "sprice")).toString(), QStringLiteral("2999.5"));
    EXPECT_EQ(rows.value(0, "barcode").toString(), QStringLiteral("6901234567892"));

    const auto codes = [&] {
        QStringList out;
        for (int i = 0; i < fx->session().queryClt.rows.size(); ++i)
            out << fx->session().queryClt.value(i, "tablecode").toString();
        return out;
    };
    const struct {
        const char *condition, *bound;
        QStringList codes;
    } cases[] = {
        {" a.goodsid>0", nullptr, {"A", "B", "C", "D"}},
        {" a.goodsid>0", "2", {"A", "B"}},
        {" a.goodsid>0", "0", {}},
        {" a.goodsid>0", "9", {"A", "B", "C", "D"}},
        {" (a.goodsid>0 and a.name like '%机%')", nullptr, {"C"}},
        {"", nullptr, {"A", "B", "C", "D"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " / " + (c.bound ? c.bound : "-"));
        ASSERT_EQ(labels(QString::fromUtf8(c.condition), c.bound ? QString::fromLatin1(c.bound) : QString()), S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(codes(), c.codes);
    }
    for (const char *hostile : {" a.goodsid>0 union select * from sm_staff", " a.goodsid=1; delete from aa_goods"}) {
        SCOPED_TRACE(hostile);
        const qsizetype lines = fx->errorLogLines().size();
        EXPECT_EQ(labels(QString::fromLatin1(hostile)), E_FAIL_);
        EXPECT_EQ(fx->errorLogLines().size(), lines + 1);
        EXPECT_EQ(value("select count(*) from aa_goods").toInt(), 4);
    }
    // The costs stay closed to an operator under 2702602, in his condition too.
    actAs(operatorWith({"2200206", "2702602"}));
    EXPECT_EQ(labels(QStringLiteral(" a.goodsid=%1").arg(a)), S_OK_);
    EXPECT_EQ(labels(QStringLiteral(" a.costprice>1000")), E_FAIL_);
    actAs(operatorWith({"2200202"}));
    EXPECT_EQ(labels(QStringLiteral(" a.goodsid=%1").arg(a)), E_FAIL_);
}

TEST_P(GoodsStockTest, LabelsAndGoodsTasks)
{
    QVariantList args{texts({"7", "801", "0", "0", QStringLiteral(" a.goodsid=%1").arg(a), "1"})};
    EXPECT_EQ(fx->call(PR_Print, args).status, S_OK_);
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    EXPECT_EQ(fx->session().queryClt.value(0, "tablecode").toString(), QStringLiteral("A"));
    args = {texts({"7", "801", "0", "0", " b.levelcode like '-1%' or 1=1", "1"})};
    EXPECT_EQ(fx->call(PR_Print, args).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 4);
    args = {texts({"7", "801", "0", "0", " a.goodsid=1; delete from aa_goods", "1"})};
    EXPECT_EQ(fx->call(PR_Print, args).status, E_FAIL_);

    // Store rows and machine models: 2200204 on the server.
    acc().exec("update aa_goods set goodsflag=1, goodsmodal='KFR-35' where goodsid in (?, ?)", {a, b});
    const auto init = [&](int flag) {
        QVariantList x{flag, QVariant()};
        return fx->call(AA_InitData, x).status;
    };
    actAs(operatorWith({"2200202"}));
    EXPECT_EQ(init(2), E_FAIL_);
    EXPECT_EQ(init(4), E_FAIL_);
    actAs(operatorWith({"2200204"}));
    EXPECT_EQ(init(2), S_OK_);
    EXPECT_EQ(count("select count(*) from aa_partstore"), 4 * 3);
    EXPECT_EQ(init(4), S_OK_);
    EXPECT_EQ(count("select count(*) from aa_repairmodal where name='KFR-35'"), 1);
    EXPECT_EQ(init(4), S_OK_);
    EXPECT_EQ(count("select count(*) from aa_repairmodal"), 1);
}

// 将产品属性为整机的规格型号添加到机器型号中 adds a model by its name without the blanks
// around it, but asked whether the name was taken with the blanks: a machine whose
// model read "KFR-50 " beside the model KFR-50 broke the models' unique name, and the
// whole task failed as 添加失败！ with an error-log line, no model added. The name is now
// looked for as it is added: the task passes over that goods and adds the others.
TEST_P(GoodsStockTest, MachineModelsAreLookedForByTheNameTheyWouldTake)
{
    acc().exec("insert into aa_repairmodal (name) values ('KFR-50')");
    acc().exec("update aa_goods set goodsflag=1, goodsmodal='KFR-50 ' where goodsid=?", {a});
    acc().exec("update aa_goods set goodsflag=1, goodsmodal=? where goodsid=?", {QStringLiteral("\u3000KFR-50"), b});
    acc().exec("update aa_goods set goodsflag=1, goodsmodal=' KFR-60 ' where goodsid=?", {c});
    acc().exec("update aa_goods set goodsflag=1, goodsmodal='KFR-60' where goodsid=?", {d});
    const int lines = logLines();
    QVariantList x{4, QVariant()};
    EXPECT_EQ(fx->call(AA_InitData, x).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(count("select count(*) from aa_repairmodal where name='KFR-50'"), 1);
    EXPECT_EQ(count("select count(*) from aa_repairmodal where name='KFR-60'"), 1);
    EXPECT_EQ(count("select goodsid from aa_repairmodal where name='KFR-60'"), c);
    EXPECT_EQ(count("select count(*) from aa_repairmodal"), 2);
}

// ------------------------------------------------------------------ migration

class GoodsMigrationTest : public ::testing::TestWithParam<db::Backend> {};

// An account set made before the goods range keeps its goods under the new names.
TEST_P(GoodsMigrationTest, TheFirstStepsPlaceholdersBecomeTheEditorsColumns)
{
    QString why;
    db::ConnectionSettings s;
    if (!vendrel::testing::freshDatabase(GetParam(), "goodsmigration", &s, &why))
        VENDREL_SKIP_OR_FAIL(GetParam(), why);
    auto db = db::Connection::open(s, db::uniqueConnectionName("goodsmigration"));
    SchemaRegistry before;
    for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        if (step->id < QLatin1String("0800"))
            before.add(*step);
    ASSERT_TRUE(applySchema(*db, SchemaTarget::AccountSet, before).ok());
    db->exec("insert into aa_unit (name) values ('台')");
    db->exec("insert into aa_goods (goodsid, tablecode, name, unitid, model, goodskind, saleprice, wholesaleprice, "
             "costprice, snflag, remark) values (7, 'G7', '空调', 1, 'KFR-35', '整机', 3000, 2800, 2500.5, 1, '旧')");
    db->exec("insert into aa_goods (goodsid, tablecode, name, goodskind) values (8, 'G8', '螺丝', '材料')");
    db->exec("insert into aa_partstore (goodsid, storeid, stock, minstock) values (7, 1, 3, 1)");
    const SchemaReport rep = applySchema(*db, SchemaTarget::AccountSet);
    ASSERT_TRUE(rep.ok()) << rep.failedStep.toStdString() << ": " << rep.error.toStdString();
    const RowPacket g = db->query("select goodsid, unitid, goodsmodal, goodsflag, sprice, lprice1, costprice, checksn, remark "
                                  "from aa_goods order by goodsid");
    ASSERT_EQ(g.rows.size(), 2);
    EXPECT_EQ(g.value(0, "unitid").toInt(), 1);
    EXPECT_EQ(g.value(0, "goodsmodal").toString(), QStringLiteral("KFR-35"));
    EXPECT_EQ(g.value(0, "goodsflag").toInt(), 1);
    EXPECT_EQ(g.value(1, "goodsflag").toInt(), 2);
    EXPECT_EQ(g.value(0, "sprice").toDouble(), 3000.0);
    EXPECT_EQ(g.value(0, "lprice1").toDouble(), 2800.0);
    EXPECT_EQ(g.value(0, "costprice").toDouble(), 2500.5);
    EXPECT_EQ(g.value(0, "checksn").toInt(), 1);
    EXPECT_EQ(g.value(0, "remark").toString(), QStringLiteral("旧"));
    EXPECT_FALSE(db->columns("aa_goods").contains("goodskind", Qt::CaseInsensitive));
    EXPECT_EQ(db->scalar("select stock from aa_partstore where goodsid = 7").toDouble(), 3.0);
    // New keys continue after the kept ones; codes are unique now.
    EXPECT_GT(db->insert("insert into aa_goods (name) values ('新')", {}, "goodsid"), 8);
    EXPECT_THROW(db->exec("insert into aa_goods (name, tablecode) values ('重', 'G7')"), db::DbError);
}


// A save changes the one record it names: its own condition came from the client, and
// one naming every goods ("goodsid>0") or another goods changed them all or that one
// with this record's SET list, its store rows going to the record named. Such a save
// is refused, nothing written; the record's own condition is taken.
TEST_P(GoodsTest, ASaveChangesItsOwnRecordAlone)
{
    const qint64 a = goodsNamed("空调", "K1"), b = goodsNamed("冰箱", "K2");
    acc().exec("update aa_goods set storeid=?, sprice=5", {store1});
    const QString others[] = {QStringLiteral("goodsid>0"), QStringLiteral("goodsid=%1").arg(b),
                              QStringLiteral("goodsid in (%1,%2)").arg(a).arg(b),
                              QStringLiteral("goodsid=%1 or tablecode='K2'").arg(a)};
    for (const QString &own : others) {
        SCOPED_TRACE(own.toStdString());
        Save s = change(a, QStringLiteral("sprice=99"));
        s.update[2] = own;
        s.update[4] = own;
        const int lines = logLines();
        const Answer r = save(s);
        EXPECT_EQ(r.status, E_FAIL_);
        EXPECT_EQ(r.result.value(0), QStringLiteral("保存失败！"));
        EXPECT_LE(logLines(), lines + 1);
        EXPECT_EQ(count("select count(*) from aa_goods where sprice = 99"), 0);
    }
    ASSERT_EQ(save(change(a, QStringLiteral("sprice=99"))).status, S_OK_);
    EXPECT_EQ(value("select sprice from aa_goods where goodsid=?", {a}).toDouble(), 99.0);
    EXPECT_EQ(value("select sprice from aa_goods where goodsid=?", {b}).toDouble(), 5.0);
}

// A price below 0 is no price: a typed 参考售价 of -5 was stored and put the goods on a
// bill at a price paid to the customer (a formula giving one was refused already). A
// new goods or a change naming one is refused by the editor's caption, nothing written,
// no error-log line; 0 and a price above it are taken, and a price stored below 0 before
// does not hold up a change of other columns.
TEST_P(GoodsTest, APriceBelowZeroIsRefusedByItsCaption)
{
    const qint64 g = goodsNamed("空调", "K1");
    acc().exec("update aa_goods set storeid=? where goodsid=?", {store1, g});
    const struct {
        const char *column, *value, *refusal;
    } cases[] = {
        {"pprice", "-5", "参考进价不能小于0，请重新输入！"},
        {"sprice", "-0.01", "参考售价不能小于0，请重新输入！"},
        {"lprice5", "-1", "批发价5不能小于0，请重新输入！"},
        {"expressprice2", "-3", "物流配送价不能小于0，请重新输入！"},
        {"highchange", "-2", "换新补贴不能小于0，请重新输入！"},
        {"highenvironmental", "-2", "节能补贴不能小于0，请重新输入！"},
        {"costprice2", "-7", "保外成本价不能小于0，请重新输入！"},
        {"sprice", "0", nullptr},
        {"lowprice", "0.00", nullptr},
        {"pprice", "12.5", nullptr},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + c.value);
        expectNewAndChange(g, QStringLiteral("N%1").arg(++n),
                           QStringLiteral("fullname,storeid,%1").arg(QLatin1String(c.column)),
                           QStringLiteral("'新品',%1,%2").arg(store1).arg(QLatin1String(c.value)),
                           QStringLiteral("%1=%2").arg(QLatin1String(c.column), QLatin1String(c.value)), c.refusal);
    }
    acc().exec("update aa_goods set sprice=-5 where goodsid=?", {g});
    EXPECT_EQ(save(change(g, QStringLiteral("remark='再改'"))).status, S_OK_);
}

// A lookup or a count of days is a whole number: a unit of 1.5 named no unit on SQLite
// and unit 2 on PostgreSQL, warranty days of 1.5 stayed 1.5 in an integer column on
// SQLite and became 2 on PostgreSQL, and warranty days of -5 (which the editor never
// keeps) were stored. Each is refused by name, a new goods or a change, nothing
// written, no error-log line; whole values, 7.0 among them, are taken.
TEST_P(GoodsTest, LookupsAndDaysAreWholeAndTheWarrantyNotNegative)
{
    const qint64 g = goodsNamed("空调", "K1");
    acc().exec("update aa_goods set storeid=? where goodsid=?", {store1, g});
    const qint64 unit = acc().insert("insert into aa_unit (name) values ('台')", {}, "unitid");
    const struct {
        QString column, value;
        const char *refusal;
    } cases[] = {
        {"unitid", QStringLiteral("%1.5").arg(unit), "该单位不存在，请重新选择！"},
        {"storeid", QStringLiteral("%1.4").arg(store1), "该仓库不存在，请重新选择！"},
        {"brandid", "2.5", "该品牌不存在，请重新选择！"},
        {"goodstypeid", "0.5", "该类别不存在，请重新选择！"},
        {"providerid", "3.3", "该默认厂商不存在，请重新选择！"},
        {"providerdays", "1.5", "保修期(天)必须是整数，请重新输入！"},
        {"warningdays", "0.5", "预警天数必须是整数，请重新输入！"},
        {"providerdays", "-5", "保修期(天)不能小于0，请重新输入！"},
        {"providerdays", "7.0", nullptr},
        {"warningdays", "-3", nullptr},
        {"unitid", QString::number(unit), nullptr},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE((c.column + "=" + c.value).toStdString());
        const bool store = c.column == QLatin1String("storeid");
        expectNewAndChange(g, QStringLiteral("N%1").arg(++n),
                           store ? QStringLiteral("fullname,storeid") : QStringLiteral("fullname,storeid,") + c.column,
                           store ? QStringLiteral("'新品',%1").arg(c.value)
                                 : QStringLiteral("'新品',%1,%2").arg(store1).arg(c.value),
                           QStringLiteral("%1=%2").arg(c.column, c.value), c.refusal);
    }
    EXPECT_EQ(value("select providerdays from aa_goods where goodsid=?", {g}).toString(), QStringLiteral("7"));
    EXPECT_EQ(value("select unitid from aa_goods where goodsid=?", {g}).toLongLong(), unit);
}

// The default store and manufacturer are the editor's offer: a store or manufacturer in
// use. A stopped one (stopped by another clerk while the editor was open, or named by
// a crafted save) and a customer as manufacturer were stored, and new bills of the
// goods then defaulted to a store nobody books into. Refused by name, a new goods or a
// change, nothing written, no error-log line; a goods whose store was stopped after it
// was saved still takes changes of other columns.
TEST_P(GoodsTest, TheDefaultStoreAndManufacturerAreInUse)
{
    const qint64 g = goodsNamed("空调", "K1");
    acc().exec("update aa_goods set storeid=? where goodsid=?", {store1, g});
    const qint64 stopped =
        acc().insert("insert into aa_store (name, typeflag, useflag) values ('停仓', 0, 1)", {}, "storeid");
    const qint64 maker = acc().insert("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
    const qint64 gone =
        acc().insert("insert into aa_company (name, provider, useflag) values ('旧厂', 1, 1)", {}, "companyid");
    const qint64 customer = acc().insert("insert into aa_company (name, provider) values ('张三', 0)", {}, "companyid");
    const struct {
        const char *column;
        qint64 id;
        const char *refusal;
    } cases[] = {
        {"storeid", stopped, "该仓库已停用，请重新选择！"},
        {"providerid", gone, "该默认厂商已停用，请重新选择！"},
        {"providerid", customer, "该默认厂商不存在，请重新选择！"},
        {"providerid", maker, nullptr},
        {"storeid", store2, nullptr},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + std::to_string(c.id));
        const bool store = QLatin1String(c.column) == QLatin1String("storeid");
        expectNewAndChange(g, QStringLiteral("N%1").arg(++n),
                           store ? QStringLiteral("fullname,storeid") : QStringLiteral("fullname,storeid,providerid"),
                           store ? QStringLiteral("'新品',%1").arg(c.id)
                                 : QStringLiteral("'新品',%1,%2").arg(store1).arg(c.id),
                           QStringLiteral("%1=%2").arg(QLatin1String(c.column)).arg(c.id), c.refusal);
    }
    // Stopped after the goods named them: other changes stand.
    acc().exec("update aa_store set useflag=1 where storeid=?", {store2});
    acc().exec("update aa_company set useflag=1 where companyid=?", {maker});
    EXPECT_EQ(save(change(g, QStringLiteral("sprice=12"))).status, S_OK_);
}

INSTANTIATE_TEST_SUITE_P(Backends, GoodsMigrationTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
INSTANTIATE_TEST_SUITE_P(Backends, GoodsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
INSTANTIATE_TEST_SUITE_P(Backends, GoodsStockTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
