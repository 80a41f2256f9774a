// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed assets on both backends through the real methods: the catalogue written as a
// table (codes, duplicates, server counts, flags, deletes, rights), the receipts and
// borrow/return bills by state and right, the counts in store and on loan their audits
// move (never below 0), and the two reports of one asset's rows.
#include "common/protocol.h"
#include "server/core/billregistry.h"
#include "server/core/procedures.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse code of the window that sends these reports: 资产目录 (入库明细, 借用归还明细).
const QStringList kReportWindows = {"2202602"};

// Fixture that gives each test a small world of its own and wraps the client calls it needs.
// prepare() writes the starting rows straight into the tables, and the helpers below go through
// the server's methods with the arguments a client would send. Their Answer carries the message in
// result slot 0, empty on success. An asset save answers the new id in slot 1 and the code in slot
// 2, while a bill save answers its id in slot 2, which is why billOf() exists for bills only.
class AssetTest : public MethodTest {
protected:
    // The class has to be inserted first, because assetNamed() writes the member type into each
    // asset. maker has the provider role and customer has only the customer role, so a test can
    // offer a company that is on file yet is no provider. Both assets start with nothing in store
    // and nothing on loan.
    void prepare() override
    {
        type = acc().insert("insert into st_assetstype (name, tablecode, levelcode, parentid) values "
                            "('办公设备', 'A', '0001', -1)",
                            {}, "assetstypeid");
        maker = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        pc = assetNamed("电脑", "ZC-PC");
        desk = assetNamed("办公桌", "ZC-DESK");
    }

    // Inserts directly, so none of the editor's checks run and the session's rights don't matter.
    // The name doubles as the full name. Both strings are UTF-8 literals, hence fromUtf8 and not
    // fromLatin1, which would garble the Chinese names that the messages are compared with.
    qint64 assetNamed(const char *name, const char *code)
    {
        return acc().insert("insert into st_assets (tablecode, name, fullname, assetstypeid) values (?, ?, ?, ?)",
                            {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(name), type},
                            "assetsid");
    }

    // The catalogue's editor save: a master row only, the code typed or drawn.
    Answer saveAsset(const QString &code, const QString &columns, const QString &values)
    {
        // tablecode is added to the columns in both cases, but a value follows only when a code is
        // typed. With code ZC-9, columns "fullname" and values "'文件柜'" the lists become
        // "fullname,tablecode" and "'文件柜','ZC-9'". With an empty code the columns run one longer
        // than the values, and numbering[0] = "1" asks the server to draw the code that is left
        // out.
        QString cols = columns, vals = values;
        QStringList numbering{"0", "40", "1"};
        cols += QStringLiteral(",tablecode");
        if (code.isEmpty())
            numbering[0] = QStringLiteral("1");
        else
            vals += QStringLiteral(",'") + code + QLatin1Char('\'');
        // Carries the condition that finds another asset with the typed code, followed by the
        // label 编号, which comes back inside the duplicate message 【编号】已存在. The code is pasted
        // between quotes as it stands, so test codes must not contain an apostrophe.
        const QStringList insert{"st_assets", cols, vals, "tablecode='" + code + "'", "编号", "assetsid", "0", ""};
        // An insert fills the sixth argument and leaves eight empty strings in the seventh;
        // changeAsset() does it the other way round, with 1 and 1 in front where this has 0 and 0.
        // The 15 passed to call() is the index of the last argument, the empty QVariant, so adding
        // or dropping an argument here means changing that number too.
        QVariantList args{0,           0,         texts({"", "", "", "", "", ""}), QVariant(QByteArray()),
                          texts(numbering), texts(insert), texts(QStringList(8)), 0,
                          texts({}),   texts({}), texts({}), texts({}),
                          texts({}),   texts({}), texts({}), QVariant()};
        return call(AA_MutliTB, args, 15);
    }
    // Sends set as the raw SET list, so several columns can change in one call
    // ("assetstypeid=NULL,value=8") and text values must bring their own quotes. No code is drawn
    // or checked against a typed one here: the fourth entry, "assetsid<0", matches no asset with
    // an ordinary positive id.
    Answer changeAsset(qint64 id, const QString &set)
    {
        // The same condition goes in twice, in the third and the fifth place, and the bare id once
        // more near the end; all three have to name the same asset.
        const QString own = QStringLiteral("assetsid=%1").arg(id);
        const QStringList update{"st_assets", set, own, "assetsid<0", own, "assetsid", QString::number(id), ""};
        QVariantList args{1,          1,         texts({"", "", "", "", "", ""}), QVariant(QByteArray()),
                          texts({"0", "40", "1"}), texts(QStringList(8)), texts(update), 0,
                          texts({}),  texts({}), texts({}), texts({}),
                          texts({}),  texts({}), texts({}), QVariant()};
        return call(AA_MutliTB, args, 15);
    }
    // Serves both the assets and their classes. The condition is raw SQL and selects the rows to
    // delete, so a test names exactly one id.
    Answer deleteRows(const QString &table, const QString &condition)
    {
        return call(AA_Delete1, {texts({table, condition, ""}), QVariant()});
    }

    // A bill save of kind 10 (receipt) or 11 (borrow/return).
    static QStringList header(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int audit)
    {
        // Thirteen fields whose positions matter. Mode 1 makes a bill from cols and vals, mode 2
        // changes the header with vals as a SET list and cols empty, and mode 0 leaves the header
        // alone, for an audit or for adding rows. Field 7 is the number of rows inserted, 1 for a
        // new bill and 0 otherwise; a test that sends another number of rows overwrites head[7].
        // The two zeros after it count changed and deleted rows.
        return {"2",
                QString::number(kind),
                QString::number(mode),
                QString::number(id),
                kind == 10 ? "assetsinid" : "assetsborrowid",
                cols,
                vals,
                mode == 1 ? "1" : "0",
                "0",
                "0",
                "57",
                QString::number(audit),
                ""};
    }
    // A row is five consecutive strings in a flat list, not a list of its own. Two rows are
    // therefore sent as row(...) + row(...), ten strings, and the header's field 7 has to say 2
    // for them. The detail key differs by kind and appears both in the third string and in the
    // last.
    static QStringList row(int kind, const QString &cols, const QString &values)
    {
        const QString key = kind == 10 ? QStringLiteral("assetsindetailid") : QStringLiteral("assetsborrowdetailid");
        return {cols, values, key + QStringLiteral("=0"), QString(), key};
    }
    // Takes inserted rows only. With ins left out it is a header change or an audit, so the
    // header's mode and row count must agree with what is passed here.
    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    // A receipt of qty pieces of an asset at a price, audited or not.
    Answer receipt(qint64 asset, const char *qty, const char *price = "10", int audit = 1, qint64 provider = -1)
    {
        // provider has three meanings: below 0, the default, stands for maker; 0 leaves the column
        // out altogether, so the receipt names no provider; a positive number is sent as it is,
        // whether or not such a company exists.
        QString cols = QStringLiteral("billdate,opid"), vals = QStringLiteral("'2024-06-01',57");
        if (provider != 0) {
            cols += QStringLiteral(",providerid");
            vals += QStringLiteral(",%1").arg(provider < 0 ? maker : provider);
        }
        // The amount is sent as 999 whatever the quantity and price are. A server that stored the
        // client's figure would be noticed at once: 3 pieces at 2.5 must come out as 7.5. The
        // quantity and price stay text so that "0", "-2" or "2.5" reach the server exactly as a
        // test wrote them.
        QStringList rows;
        for (const QStringList &r : {row(10, QStringLiteral("assetsid,qty,newprice,amount"),
                                         QStringLiteral("%1,%2,%3,999").arg(asset).arg(QString::fromLatin1(qty),
                                                                                       QString::fromLatin1(price)))})
            rows += r;
        return save(header(10, 1, 0, cols, vals, audit), rows);
    }
    // A borrow (type 0) or return (type 1) of qty pieces by the administrator (staff 1).
    Answer borrow(int type, qint64 asset, const char *qty, int audit = 1)
    {
        // Goes through the same save as a receipt, but with a billtype in the header and no price
        // in the row. With audit left at 1 the save moves the counts at once, so a borrow needs
        // the pieces in store beforehand and a return needs them on loan.
        return save(header(11, 1, 0, QStringLiteral("billdate,opid,billtype,salesmanid"),
                           QStringLiteral("'2024-06-02',57,%1,%2").arg(type).arg(staff), audit),
                    row(11, QStringLiteral("assetsid,qty"),
                        QStringLiteral("%1,%2").arg(asset).arg(QString::fromLatin1(qty))));
    }
    // Answers 0 for a refused save, so ASSERT_GT(id, 0) stops a test before it goes on with a bill
    // that doesn't exist. The status is checked first because a refusal need not have a third
    // result to read.
    qint64 billOf(const Answer &a) { return a.status == S_OK_ ? a.result[2].toLongLong() : 0; }
    // Un-audit and delete are one server method told apart by the second field: "0" here, "1" in
    // removeBill(). An un-audit leaves the bill open, with its rows, and takes back what its audit
    // moved; a delete is accepted on open bills only.
    Answer unaudit(int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"2", "0", QString::number(kind), QString::number(id), "57"});
    }
    Answer removeBill(int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"2", "1", QString::number(kind), QString::number(id), "57"});
    }
    // An audit on its own is a save in mode 0 with no columns, values or rows and the audit field
    // set to 1, the same path that a form takes when it saves and audits together.
    Answer audit(int kind, qint64 id) { return save(header(kind, 0, id, {}, {}, 1)); }
    // Gives both counts as one string, "2/1" for 2 in store and 1 on loan, so a single comparison
    // shows a move that touched only one side. Going through double drops trailing zeros, which
    // lets both backends be compared with the same text. The asset must exist, since the first row
    // is read without a check.
    QString counts(qint64 asset)
    {
        const RowPacket r = acc().query("select instock, outstock from st_assets where assetsid = ?", {asset});
        return QStringLiteral("%1/%2").arg(r.rows.first().value(0).toDouble()).arg(r.rows.first().value(1).toDouble());
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    // The ids are 0 until prepare() fills them. staff is fixed at 1, the administrator, and is the
    // applicant that borrow() writes.
    qint64 type = 0, maker = 0, customer = 0, pc = 0, desk = 0, staff = 1;
};

// ---------------------------------------------------------------- the catalogue

TEST_P(AssetTest, CatalogueSaveDrawsCodesAndKeepsTheCountsAndStampsTheServers)
{
    // A drawn code: answered, stored, the flag -1 read 1, the stamps the server's.
    Answer a = saveAsset({}, "fullname,name,assetstypeid,useflag,updateopid,updatetime",
                         QStringLiteral("'投影仪甲型','投影仪',%1,-1,77,'2001-01-01 00:00:00'").arg(type));
    // The later lines read the id and the code from this answer, so a refusal has to end the test
    // here rather than produce misleading failures below.
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const QString drawn = a.result.value(2);
    // ZC-PC and ZC-DESK are already in the table, and the first drawn code is still number 1.
    EXPECT_EQ(drawn, QStringLiteral("ZC0001"));
    const qint64 id = a.result.value(1).toLongLong();
    const RowPacket r = acc().query("select tablecode, useflag, updateopid, updatetime, instock, outstock from "
                                    "st_assets where assetsid = ?",
                                    {id});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0].value(0).toString(), drawn);
    EXPECT_EQ(r.rows[0].value(1).toInt(), 1);
    // The client sent operator 77 and a date in 2001. The checks only ask that neither was stored,
    // so they depend neither on the clock nor on which operator id the session has.
    EXPECT_NE(r.rows[0].value(2).toInt(), 77);
    EXPECT_NE(r.rows[0].value(3).toDateTime().date().year(), 2001);
    EXPECT_EQ(counts(id), QStringLiteral("0/0"));

    // Each case but the first breaks exactly one rule, and its code is new except where the
    // duplicate is the point. The expected text is compared whole, so a case refused for the wrong
    // reason fails as well.
    struct Case {
        const char *what;
        QString code, columns, values;
        const char *message; // empty: saved
    } cases[] = {
        {"a typed code", "ZC-9", "fullname", "'文件柜'", ""},
        {"a code another asset holds", "ZC-PC", "fullname", "'另一台电脑'", "【编号】已存在，请重新输入！"},
        {"the count in store sent along", "ZC-10", "fullname,instock", "'打印机',5", "保存失败！"},
        {"no full name", "ZC-11", "name", "'无全称'", "资产全称不能为空！"},
    };
    // The number of assets is taken anew for each case, because the saved one raises it. A refusal
    // must leave it unchanged, which catches a row that was inserted before the check spoke.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from st_assets");
        a = saveAsset(c.code, c.columns, c.values);
        // *c.message looks at the first character, so an empty expected message means that the
        // save must succeed.
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        if (*c.message)
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from st_assets"), before + (*c.message ? 0 : 1));
    }

    // A change may not set the counts either; the catalogue's rights hold for everyone.
    EXPECT_EQ(changeAsset(pc, "instock=9").status, E_FAIL_);
    // The refusal alone would not show that nothing was written, so the counts are read back.
    EXPECT_EQ(counts(pc), QStringLiteral("0/0"));
    // From here on the session is a clerk with the change right alone. The change goes through,
    // while the new asset and the delete are refused, so neither of those follows from being
    // allowed to change.
    actAs(operatorWith({"2202604"}));
    EXPECT_EQ(changeAsset(pc, "remark='改'").status, S_OK_) << log().toStdString();
    EXPECT_EQ(saveAsset("ZC-12", "fullname", "'无权新增'").status, E_FAIL_);
    EXPECT_EQ(deleteRows("st_assets", QStringLiteral("assetsid=%1").arg(desk)).status, E_FAIL_);
    // Counted by its code, because the refused save has no id to look for.
    EXPECT_EQ(count("select count(*) from st_assets where tablecode = 'ZC-12'"), 0);
}

// The editor's new asset names its counts as 0 and 0, as every new asset starts; an
// asset written names a class, unit and brand on file, or none (null or 0; an id below 0
// is none on file), and a value not below 0.
TEST_P(AssetTest, CatalogueWritesNameLookupsOnFileAndStartWithNoCounts)
{
    // Real ids are needed for the accepted case, and again for the change at the end of the test,
    // which sets both of them.
    const qint64 unit = acc().insert("insert into aa_unit (name) values ('台')", {}, "unitid");
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('联想')", {}, "brandid");
    // The five columns pair with a name followed by the four values of stamps. A case that adds a
    // column appends its value after them: "'投影仪'," + stamps + ",99999" gives six values for six
    // columns, and saveAsset() then adds the code to both lists.
    const QString editor = QStringLiteral("fullname,updatetime,updateopid,instock,outstock");
    const QString stamps = QStringLiteral("'2024-01-01 00:00:00',57,0,0");
    // A new asset may name its counts as long as both are 0; 5,0 and 0,2 are refused one at a
    // time, so each column has its own check. For the class and the unit, 0 and null mean none,
    // whereas -1 and -5 are treated like the unknown 99999 and get the same message. The value is
    // tried just under its limit, at -0.01.
    struct Case {
        const char *what;
        QString columns, values;
        const char *message; // empty: saved
    } cases[] = {
        {"the editor's new asset", editor, "'扫描仪'," + stamps, ""},
        {"with class, unit, brand and value", editor + ",assetstypeid,assetsunitid,assetsbrandid,value",
         QStringLiteral("'复印机',%1,%2,%3,%4,1200.5").arg(stamps).arg(type).arg(unit).arg(brand), ""},
        {"a class of 0 and no unit", editor + ",assetstypeid,assetsunitid", "'白板'," + stamps + ",0,null", ""},
        {"counts in store", editor, "'投影仪','2024-01-01 00:00:00',57,5,0", "保存失败！"},
        {"counts on loan", editor, "'投影仪','2024-01-01 00:00:00',57,0,2", "保存失败！"},
        {"an unknown class", editor + ",assetstypeid", "'投影仪'," + stamps + ",99999", "该类别不存在，请重新选择！"},
        {"an unknown unit", editor + ",assetsunitid", "'投影仪'," + stamps + ",99999", "该单位不存在，请重新选择！"},
        {"an unknown brand", editor + ",assetsbrandid", "'投影仪'," + stamps + ",99999", "该品牌不存在，请重新选择！"},
        {"a class below 0", editor + ",assetstypeid", "'投影仪'," + stamps + ",-1", "该类别不存在，请重新选择！"},
        {"a unit below 0", editor + ",assetsunitid", "'投影仪'," + stamps + ",-5", "该单位不存在，请重新选择！"},
        {"a brand below 0", editor + ",assetsbrandid", "'投影仪'," + stamps + ",-5", "该品牌不存在，请重新选择！"},
        {"a value below 0", editor + ",value", "'投影仪'," + stamps + ",-0.01", "资产价值不能小于0！"},
    };
    // Numbers the codes ZC-N1, ZC-N2 and so on, so that no case can be refused as a duplicate of
    // an earlier one.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from st_assets");
        const Answer a = saveAsset(QStringLiteral("ZC-N%1").arg(++n), c.columns, c.values);
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from st_assets"), before + (*c.message ? 0 : 1));
        // Reads the counts only if the save was expected to succeed and did. On a refusal there is
        // no new asset, and counts() would read a row that isn't there.
        if (!*c.message && a.status == S_OK_)
            EXPECT_EQ(counts(a.result.value(1).toLongLong()), QStringLiteral("0/0"));
    }

    // The same rules on an existing asset, with one difference: outstock=0 is refused here
    // although 0 is what the asset already has. A new asset may state its zero counts, but a
    // change may not mention them at all.
    const struct {
        const char *set, *message;
    } changes[] = {
        {"assetstypeid=99999", "该类别不存在，请重新选择！"},
        {"assetsunitid=99999", "该单位不存在，请重新选择！"},
        {"assetsbrandid=99999", "该品牌不存在，请重新选择！"},
        {"assetstypeid=-5", "该类别不存在，请重新选择！"},
        {"assetsbrandid=-1", "该品牌不存在，请重新选择！"},
        {"value=-1", "资产价值不能小于0！"},
        {"outstock=0", "保存失败！"},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.set);
        const Answer a = changeAsset(pc, QString::fromLatin1(c.set));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    const RowPacket r =
        acc().query("select assetstypeid, assetsunitid, assetsbrandid, value from st_assets where assetsid = ?", {pc});
    EXPECT_EQ(r.rows.first().value(0).toLongLong(), type);
    EXPECT_TRUE(r.rows.first().value(1).isNull());
    EXPECT_TRUE(r.rows.first().value(2).isNull());
    EXPECT_DOUBLE_EQ(r.rows.first().value(3).toDouble(), 0);
    // A class can be taken away with NULL while unit, brand and value are set in the same change.
    // This also shows that the refusals above came from the ids and not from the columns.
    EXPECT_EQ(changeAsset(
                  pc, QStringLiteral("assetstypeid=NULL,assetsunitid=%1,assetsbrandid=%2,value=8").arg(unit).arg(brand))
                  .status,
              S_OK_)
        << log().toStdString();
}

// An asset with pieces on loan is not stopped: the bills name assets in use only, so
// its loan could never be returned. Pieces in store do not keep it in use.
TEST_P(AssetTest, AnAssetOnLoanStaysInUseUntilItComesBack)
{
    // Leaves pc at 1/1 and desk at 1/0. One has a loan and the other only stock, and that
    // difference is what the rest of the test turns on.
    ASSERT_EQ(receipt(pc, "2").status, S_OK_) << log().toStdString();
    ASSERT_EQ(receipt(desk, "1").status, S_OK_) << log().toStdString();
    ASSERT_EQ(borrow(0, pc, "1").status, S_OK_) << log().toStdString();
    // Reads the stored flag: 0 in use, 1 stopped. The client sends a ticked box as -1, and that
    // has to arrive in the table as 1.
    const auto stopped = [&](qint64 asset) {
        return count("select useflag from st_assets where assetsid = ?", {asset});
    };
    Answer a = changeAsset(pc, "useflag=-1");
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该资产【ZC-PC】尚有借用数量，不能停用！"));
    EXPECT_EQ(stopped(pc), 0);
    // The batch update reaches the flag by another method than the editor, so it needs the same
    // rule. It names both assets, and one of them on loan must hold back the whole batch: the sum
    // of 0 shows that desk was not stopped along the way.
    a = simple(AA_Update1,
               {"st_assets", "useflag=1", "", "", QStringLiteral("assetsid in (%1,%2)").arg(pc).arg(desk), "0"});
    EXPECT_EQ(a.status, E_FAIL_) << "a batch that takes in a lent asset";
    EXPECT_EQ(stopped(pc) + stopped(desk), 0);
    // desk alone is accepted with its one piece still in store, so the batch was refused because
    // of pc.
    EXPECT_EQ(changeAsset(desk, "useflag=-1").status, S_OK_) << log().toStdString();
    EXPECT_EQ(stopped(desk), 1);
    EXPECT_EQ(changeAsset(pc, "remark='借出'").status, S_OK_) << "other changes of a lent asset";
    // The return has to come while pc is still in use. It brings the loan to 0, and then the same
    // stop that was refused above goes through.
    ASSERT_EQ(borrow(1, pc, "1").status, S_OK_) << log().toStdString();
    EXPECT_EQ(changeAsset(pc, "useflag=-1").status, S_OK_) << log().toStdString();
    EXPECT_EQ(stopped(pc), 1);
}

// The un-audit of a return puts its pieces back on loan: not of an asset stopped since,
// whose loan no bill could then bring back.
TEST_P(AssetTest, AReturnOfAnAssetStoppedSinceStaysAudited)
{
    // The counts run 2/0, 1/1 and, after the return, 2/0 again. With nothing left on loan the
    // asset can be stopped, which sets up the case: taking the return back would put a piece on
    // loan of a stopped asset.
    ASSERT_EQ(receipt(pc, "2").status, S_OK_) << log().toStdString();
    ASSERT_EQ(borrow(0, pc, "1").status, S_OK_) << log().toStdString();
    const qint64 back = billOf(borrow(1, pc, "1"));
    ASSERT_GT(back, 0) << log().toStdString();
    ASSERT_EQ(changeAsset(pc, "useflag=-1").status, S_OK_) << log().toStdString();
    // The refusal is an ordinary answer to the user, so it must add nothing to the error log.
    const int lines = logLines();
    const Answer a = unaudit(11, back);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("资产【电脑】已停用！"));
    // Counts and bill state are checked together. An un-audit that moved the pieces before it met
    // the stopped asset would show 1/1 here, and one that only reopened the bill would show state
    // 0.
    EXPECT_EQ(counts(pc), "2/0");
    EXPECT_EQ(count("select billstate from st_assetsborrow where assetsborrowid = ?", {back}), 1);
    EXPECT_EQ(logLines(), lines);
    // Once the asset is in use again the very same call succeeds and gives 1/1, so the bill was
    // held by the flag and not by something lasting in its own state.
    ASSERT_EQ(changeAsset(pc, "useflag=0").status, S_OK_) << log().toStdString();
    EXPECT_EQ(unaudit(11, back).status, S_OK_) << "in use again" << log().toStdString();
    EXPECT_EQ(counts(pc), "1/1");
}

TEST_P(AssetTest, AssetsInStoreOnLoanOrOnABillAndTheirClassesStay)
{
    // used will stand on an open receipt only, so its counts stay at 0 and just the reference from
    // the bill can hold it. free has neither counts nor bills and is the one that may go.
    const qint64 used = assetNamed("传真机", "ZC-FAX");
    const qint64 free = assetNamed("碎纸机", "ZC-SHRED");
    ASSERT_GT(billOf(receipt(pc, "2")), 0) << log().toStdString();
    ASSERT_GT(billOf(receipt(used, "1", "10", 0)), 0) << log().toStdString();
    // Written directly so that desk has a loan with no stock and no bill behind it. Through the
    // methods a loan would leave a bill too, and it would not be clear which of the two kept the
    // asset.
    acc().exec("update st_assets set outstock = 1 where assetsid = ?", {desk});
    // pc is both in store and on an audited receipt, and the message expected for it is the one
    // about counts, so that check speaks before the one about use on a bill. Swapping the two on
    // the server would change what the user reads.
    struct Case {
        qint64 asset;
        const char *message;
    } cases[] = {
        {pc, "该资产【ZC-PC】尚有在库或借用数量，不能删除！"},
        {desk, "该资产【ZC-DESK】尚有在库或借用数量，不能删除！"},
        {used, "该资产已被使用，不能删除！"},
        {free, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asset);
        const Answer a = deleteRows("st_assets", QStringLiteral("assetsid=%1").arg(c.asset));
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from st_assets where assetsid = ?", {c.asset}), *c.message ? 1 : 0);
    }
    // Three assets are still in the class after free was deleted, so the class has to stay.
    const Answer a = deleteRows("st_assetstype", QStringLiteral("assetstypeid=%1").arg(type));
    EXPECT_EQ(a.result.value(0), QStringLiteral("该类别已被使用，不能删除！"));
    EXPECT_EQ(count("select count(*) from st_assetstype"), 1);
}

// ---------------------------------------------------------------- the bills

TEST_P(AssetTest, BillActionsFollowTheStateAndTheRights)
{
    // Each case makes one bill and has a clerk holding a single right try one action on it. That
    // way a pass shows that this right is enough by itself, and a refusal that it is not enough.
    // An audit is accepted on either of two rights, the entry's or the list's, and each is tried
    // alone. stateAfter is 0 open, 1 audited, and -1 when the bill must be gone.
    enum Action { Change, Audit, Unaudit, Delete };
    struct Case {
        const char *what;
        int kind;
        bool audited;
        Action action;
        const char *right;
        int stateAfter;
        const char *message;
    } cases[] = {
        {"change an open receipt", 10, false, Change, "2202704", 0, ""},
        {"change a receipt without the right", 10, false, Change, "2202703", 0, "您没有此项权限，请联系管理员！"},
        {"change an audited receipt", 10, true, Change, "2202704", 1, "单据已审核，不能修改！"},
        {"audit a receipt on the entry's right", 10, false, Audit, "2202707", 1, ""},
        {"audit a receipt on the list's right", 10, false, Audit, "2202807", 1, ""},
        {"audit a receipt without a right", 10, false, Audit, "2202808", 0, "您没有此项权限，请联系管理员！"},
        {"un-audit a receipt", 10, true, Unaudit, "2202808", 0, ""},
        {"un-audit a receipt without the right", 10, true, Unaudit, "2202807", 1, "您没有此项权限，请联系管理员！"},
        {"delete an open receipt", 10, false, Delete, "2202805", -1, ""},
        {"delete an audited receipt", 10, true, Delete, "2202805", 1, "单据已审核，不能删除！"},
        {"change an open borrow", 11, false, Change, "2202904", 0, ""},
        {"audit a borrow on the list's right", 11, false, Audit, "2203007", 1, ""},
        {"audit a borrow without a right", 11, false, Audit, "2202904", 0, "您没有此项权限，请联系管理员！"},
        {"un-audit a borrow", 11, true, Unaudit, "2203008", 0, ""},
        {"delete an open borrow", 11, false, Delete, "2203005", -1, ""},
        {"delete a borrow without the right", 11, false, Delete, "2203008", 0, "您没有此项权限，请联系管理员！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left a clerk acting who could not make these bills, so each round
        // starts again as the administrator.
        actAs(1, true);
        // Five more pieces each round keep stock from deciding a case: the borrow finds its piece,
        // and the un-audit of a receipt has enough left to take back.
        ASSERT_EQ(receipt(pc, "5").status, S_OK_) << log().toStdString();
        const qint64 id = billOf(c.kind == 10 ? receipt(pc, "1", "10", c.audited) : borrow(0, pc, "1", c.audited));
        ASSERT_GT(id, 0) << log().toStdString();
        // The clerk is created only after the bill exists, so the single right is used on the
        // action under test and on nothing before it.
        actAs(operatorWith({QString::fromLatin1(c.right)}));
        Answer a;
        switch (c.action) {
        case Change:
            a = save(header(c.kind, 2, id, {}, QStringLiteral("remark='改'"), 0));
            break;
        case Audit:
            a = audit(c.kind, id);
            break;
        case Unaudit:
            a = unaudit(c.kind, id);
            break;
        case Delete:
            a = removeBill(c.kind, id);
            break;
        }
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        const QString table = c.kind == 10 ? QStringLiteral("st_assetsin") : QStringLiteral("st_assetsborrow");
        const QString key = c.kind == 10 ? QStringLiteral("assetsinid") : QStringLiteral("assetsborrowid");
        const QString where = QStringLiteral(" from %1 where %2 = ?").arg(table, key);
        // Asks first whether the row is there, and only then for its state, turning a deleted bill
        // into -1. Without that step a missing row could not be told reliably from an open bill.
        EXPECT_EQ(count("select count(*)" + where, {id}) ? count("select billstate" + where, {id}) : -1,
                  c.stateAfter);
    }
    EXPECT_EQ(bills::logKind(bills::Stock, 10), 27);
    EXPECT_EQ(bills::logKind(bills::Stock, 11), 28);
}

// The forms' 审核 creates and audits a receipt or a borrow with the form's audit right
// alone, and saves an editor's changes with the audit; that right saves nothing without
// the audit, and the list's audit right creates nothing.
TEST_P(AssetTest, TheFormsAuditRightAloneSavesAndAudits)
{
    // Both loops draw on this stock: the borrows made further down take one piece each and, when
    // audited, need it to be there.
    ASSERT_EQ(receipt(pc, "20").status, S_OK_) << log().toStdString(); // assets in store to borrow
    // For each kind, entry is the audit right of the form, list the audit right of the bill list,
    // and add the right to make a bill. These three are what the shared check tells apart.
    const struct {
        int kind;
        const char *table, *key, *entry, *list, *add;
    } kinds[] = {{10, "st_assetsin", "assetsinid", "2202707", "2202807", "2202703"},
                 {11, "st_assetsborrow", "assetsborrowid", "2202907", "2203007", "2202903"}};
    for (const auto &k : kinds) {
        const QString entry = QString::fromLatin1(k.entry), list = QString::fromLatin1(k.list),
                      add = QString::fromLatin1(k.add);
        const QString stated = QStringLiteral("select billstate from %1 where %2 = ?")
                                   .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key));
        // Makes a bill of the current kind as whoever is acting, so the same callable works for
        // the administrator and for each operator of the shared check. It refers to k and must not
        // outlive this round.
        auto make = [&](int audit) { return k.kind == 10 ? receipt(pc, "1", "10", audit) : borrow(0, pc, "1", audit); };
        expectAuditedSaveRights(QString::fromLatin1(k.table), QString::fromLatin1(k.key), entry, list, add, make);
        // The shared check works with operators of its own, so the administrator is set again
        // before the open bill is made.
        actAs(1, true);
        const qint64 id = billOf(make(0));
        ASSERT_GT(id, 0) << log().toStdString();
        actAs(operatorWith({entry}));
        // The clerk has neither the right to make nor the right to change bills. The header change
        // is accepted because it comes in the same save as the audit.
        const Answer a = save(header(k.kind, 2, id, {}, QStringLiteral("remark='改'"), 1));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(count(stated, {id}), 1);
    }
}

TEST_P(AssetTest, ReceiptSaveRefusesWhatIsNotAReceiptAndTotalsItself)
{
    // desk is stopped from here on and serves as the stopped asset of the cases.
    acc().exec("update st_assets set useflag = 1 where assetsid = ?", {desk});
    const qint64 stopped =
        acc().insert("insert into aa_company (name, provider, useflag) values ('停用厂商', 1, 1)", {}, "companyid");
    // Company 1 is given the provider role on purpose. Without it the refusal could be put down to
    // the missing role, and the rule that leaves out company 1 would go untested.
    acc().exec("update aa_company set provider = 1 where companyid = 1");
    // The provider box lists providers in use other than company 1.
    const char *const notListed = "该厂商名称不存在，请重新选择！";
    // A provider of -1 means maker, as in receipt(), so those cases can fail only on the asset or
    // the figures. An id that is on no file has its own message, 厂商不存在, apart from the one for
    // companies that exist but are not offered. In the last case 10^8 pieces at 10^8 make 10^16.
    struct Case {
        const char *what;
        qint64 asset, provider;
        const char *qty, *price, *message;
    } cases[] = {
        {"a customer as provider", pc, customer, "1", "2", notListed},
        {"a stopped provider", pc, stopped, "1", "2", notListed},
        {"company 1 as provider", pc, 1, "1", "2", notListed},
        {"a provider not on file", pc, 999999, "1", "2", "厂商不存在！"},
        {"a stopped asset", desk, -1, "1", "2", "资产【办公桌】已停用！"},
        {"a zero quantity", pc, -1, "0", "2", "资产【电脑】的数量必须大于零！"},
        {"a price below 0", pc, -1, "1", "-2", "资产【电脑】的单价不能小于零！"},
        // Each figure fits its column, their product would not (and wrapped in 64 bits).
        {"an amount beyond what a column holds", pc, -1, "100000000", "100000000",
         "资产【电脑】的数量、单价或金额太大！"},
    };
    // Sent without an audit, so the rules are shown to hold when the receipt is saved and not only
    // when it is audited. The table has to be empty after every case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = receipt(c.asset, c.qty, c.price, 0, c.provider);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from st_assetsin"), 0);
    }
    // No provider is fine; amounts and the total are the server's.
    const qint64 id = billOf(receipt(pc, "3", "2.5", 0, 0));
    ASSERT_GT(id, 0) << log().toStdString();
    // The row was sent with an amount of 999; 3 × 2.5 = 7.5 must be what is stored, both in the
    // row and as the total in the header.
    EXPECT_DOUBLE_EQ(acc().scalar("select amount from st_assetsindetail where assetsinid = ?", {id}).toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(acc().scalar("select totalamount from st_assetsin where assetsinid = ?", {id}).toDouble(), 7.5);
    // The total belongs to the server, so a header change that names it is refused outright rather
    // than ignored.
    EXPECT_EQ(save(header(10, 2, id, {}, QStringLiteral("totalamount=1"), 0)).status, E_FAIL_);
    // A changed provider in the header's SET list is kept, and checked.
    EXPECT_EQ(save(header(10, 2, id, {}, QStringLiteral("providerid=%1").arg(maker), 0)).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(count("select providerid from st_assetsin where assetsinid = ?", {id}), maker);
    // The rule about listed providers holds for a header change as for a new receipt, and the
    // refused change must leave maker in place.
    EXPECT_EQ(save(header(10, 2, id, {}, QStringLiteral("providerid=%1").arg(customer), 0)).result.value(0),
              QString::fromUtf8(notListed));
    EXPECT_EQ(count("select providerid from st_assetsin where assetsinid = ?", {id}), maker);
    // None of the header changes touched the rows, so the total must still be their sum.
    EXPECT_DOUBLE_EQ(acc().scalar("select totalamount from st_assetsin where assetsinid = ?", {id}).toDouble(), 7.5);
}

// Rows whose amounts each fit and whose total does not (2 × 9·10^13) are refused for
// what they are, whether the receipt is made, made and audited, or given its second row
// later: SQLite kept a total of 1.8·10^14, PostgreSQL failed the save with a log line.
TEST_P(AssetTest, AReceiptTotalNoFigureHoldsIsRefused)
{
    // Each row is 9 × 10^13 and is accepted alone, as the second half of the test shows. Only the
    // sum of both is too much, so the refusal can't come from the check on a single row. Two
    // different assets are used, so the rows aren't a repetition either.
    const QString pcRow = QStringLiteral("%1,9,10000000000000").arg(pc),
                  deskRow = QStringLiteral("%1,9,10000000000000").arg(desk);
    const QString tooLarge = QStringLiteral("单据的总金额太大！");
    for (const int audit : {0, 1}) {
        SCOPED_TRACE(audit);
        QStringList head = header(10, 1, 0, QStringLiteral("billdate,opid"), QStringLiteral("'2024-06-01',57"), audit);
        // header() counts one inserted row for a new bill; two are sent here, and the count has to
        // match the ten strings that follow.
        head[7] = QStringLiteral("2");
        const int lines = logLines();
        // The amount column is left out, so the total can be made up only from the quantity and
        // price of each row.
        const Answer a = save(head, row(10, QStringLiteral("assetsid,qty,newprice"), pcRow) +
                                        row(10, QStringLiteral("assetsid,qty,newprice"), deskRow));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), tooLarge);
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(count("select count(*) from st_assetsin"), 0);
        // Matters for the round with audit 1: the refusal must come before any pieces are moved
        // into store.
        EXPECT_EQ(counts(pc), QStringLiteral("0/0"));
    }
    const qint64 id = billOf(save(header(10, 1, 0, QStringLiteral("billdate,opid"), QStringLiteral("'2024-06-01',57"), 0),
                                  row(10, QStringLiteral("assetsid,qty,newprice"), pcRow)));
    ASSERT_GT(id, 0) << log().toStdString();
    // Mode 0 with a bill id and one inserted row adds to an existing receipt and leaves its header
    // alone. header() writes 0 rows for this mode, so field 7 is set by hand.
    QStringList more = header(10, 0, id, {}, {}, 0);
    more[7] = QStringLiteral("1");
    const int lines = logLines();
    const Answer a = save(more, row(10, QStringLiteral("assetsid,qty,newprice"), deskRow));
    EXPECT_EQ(a.result.value(0), tooLarge);
    EXPECT_EQ(logLines(), lines);
    // The second row must be gone again and the total still that of the first, 9 × 10^13. A new
    // row kept beside the old total would be a receipt that contradicts itself.
    EXPECT_EQ(count("select count(*) from st_assetsindetail where assetsinid = ?", {id}), 1);
    EXPECT_DOUBLE_EQ(acc().scalar("select totalamount from st_assetsin where assetsinid = ?", {id}).toDouble(), 9e13);
}

// A clerk bound to his own bills (2700202) holding every right of both kinds touches no
// other applicant's receipt or borrow in any step, and enters none for another.
TEST_P(AssetTest, EveryStepKeepsToTheOperatorsScope)
{
    // The clerk has the rights for each step tried below, so a refusal can only come from 2700202,
    // which ties him to his own bills. The id serves both as the operator acting and as the
    // salesman written on a bill.
    const qint64 own = salesmanWith({"2202703", "2202704", "2202805", "2202707", "2202808", "2202903", "2202904",
                                     "2203005", "2202907", "2203008", "2700202"});
    const qint64 other = salesmanWith({});
    ASSERT_EQ(receipt(pc, "5").status, S_OK_) << log().toStdString(); // assets in store to borrow
    // receipt() names no salesman and borrow() always the administrator, so this test builds its
    // own bills with the salesman as a parameter. Whoever is acting at the time of the call is the
    // one who saves.
    const auto bill = [&](int kind, qint64 salesman, int audit) {
        const QString cols = kind == 10 ? QStringLiteral("billdate,opid,salesmanid")
                                        : QStringLiteral("billdate,opid,billtype,salesmanid");
        const QString vals = kind == 10 ? QStringLiteral("'2024-06-01',57,%1").arg(salesman)
                                        : QStringLiteral("'2024-06-02',57,0,%1").arg(salesman);
        const QStringList rows = kind == 10 ? row(10, "assetsid,qty,newprice", QStringLiteral("%1,1,10").arg(pc))
                                            : row(11, "assetsid,qty", QStringLiteral("%1,1").arg(pc));
        return save(header(kind, 1, 0, cols, vals, audit), rows);
    };
    for (const int kind : {10, 11}) {
        SCOPED_TRACE(kind);
        actAs(1, true);
        // The administrator makes both bills for the other clerk, one open and one audited,
        // because change, audit and delete need an open bill while un-audit needs an audited one.
        const qint64 open = billOf(bill(kind, other, 0)), audited = billOf(bill(kind, other, 1));
        // A failed save gives 0, and the product is then 0 as well, so one check covers both
        // bills.
        ASSERT_GT(open * audited, 0) << log().toStdString();
        actAs(own);
        const qint64 mine = billOf(bill(kind, own, 0));
        ASSERT_GT(mine, 0) << "his own bill" << log().toStdString();
        const QString table = kind == 10 ? QStringLiteral("st_assetsin") : QStringLiteral("st_assetsborrow");
        const QString key = kind == 10 ? QStringLiteral("assetsinid") : QStringLiteral("assetsborrowid");
        // Taken after the bills are made, since the audited one has moved the counts already. In
        // the second round that is 5/1: 5 received, 1 more from the first round's receipt, 1 lent.
        const QString counts0 = counts(pc);
        const qint64 bills = count("select count(*) from " + table);
        // A bill he would write for another is refused by that cause; one of another's
        // that he may not touch, as a right he lacks.
        const QString othersBusiness = QStringLiteral("您没有其他业务员业务的操作权限！");
        const QString noRight = QStringLiteral("您没有此项权限，请联系管理员！");
        // The steps are kept as callables so that each runs inside its own trace and after the
        // figures above were taken. refusal is a reference to one of the two strings declared just
        // before, which have to stay in scope as long as this array.
        const struct {
            const char *name;
            std::function<Answer()> step;
            const QString &refusal;
        } steps[] = {
            {"enter for another", [&] { return bill(kind, other, 0); }, othersBusiness},
            {"give his own away",
             [&] { return save(header(kind, 2, mine, {}, QStringLiteral("salesmanid=%1").arg(other), 0)); },
             othersBusiness},
            {"change the header", [&] { return save(header(kind, 2, open, {}, "remark='改'", 0)); }, noRight},
            {"audit", [&] { return audit(kind, open); }, noRight},
            {"un-audit", [&] { return unaudit(kind, audited); }, noRight},
            {"delete", [&] { return removeBill(kind, open); }, noRight},
        };
        for (const auto &st : steps) {
            SCOPED_TRACE(st.name);
            const Answer a = st.step();
            EXPECT_NE(a.status, S_OK_);
            EXPECT_EQ(a.result.value(0), st.refusal) << log().toStdString();
        }
        // The number of bills shows that none was entered or deleted. The lines after it show that
        // his own bill is still his, the other's two bills kept their states, no remark was
        // written, and no pieces moved.
        EXPECT_EQ(count("select count(*) from " + table), bills);
        EXPECT_EQ(count(QStringLiteral("select salesmanid from %1 where %2 = ?").arg(table, key), {mine}), own);
        EXPECT_EQ(count(QStringLiteral("select billstate from %1 where %2 = ?").arg(table, key), {open}), 0);
        EXPECT_EQ(count(QStringLiteral("select billstate from %1 where %2 = ?").arg(table, key), {audited}), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where remark = '改'").arg(table)), 0);
        EXPECT_EQ(counts(pc), counts0);
    }
}

// A clerk kept to one department (or, under 2700202, to his own business) who writes a
// receipt or a borrow that his list would not show him reads what to change: the
// department or salesman left empty, or one not his. Nothing of such a save is kept, and
// what lies inside his scope is saved.
TEST_P(AssetTest, ABillOutsideTheClerksScopeIsRefusedByItsCause)
{
    const QStringList rights{"2202703", "2202704", "2202707", "2202903", "2202904", "2202907"};
    const qint64 his = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    // Two clerks with different limits. bound gets a department in the next lines and lacks
    // 2700202, so his department decides; own has 2700202 and no department, so the salesman on
    // the bill decides. Keeping the limits apart lets each message be traced to one of them.
    const qint64 bound = salesmanWith(rights), own = salesmanWith(QStringList{"2700202"} + rights);
    const qint64 other = salesmanWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, his});
    ASSERT_EQ(receipt(pc, "5").status, S_OK_) << log().toStdString(); // assets in store to borrow
    const QString noDepartment = QStringLiteral("业务部门不能为空，请重新选择！");
    const QString notHis = QStringLiteral("您没有该业务部门的操作权限！");
    const QString noSalesman = QStringLiteral("业务员不能为空，请重新选择！");
    const QString othersBusiness = QStringLiteral("您没有其他业务员业务的操作权限！");
    // header is written as column=value because it is used twice: split at the equals sign for the
    // new bill, and whole as an SQL condition when the bill is checked afterwards. An empty one
    // sends neither column nor value, which is the case of a field left blank.
    const struct {
        const char *name;
        qint64 clerk;
        QString header;  // the header's columns beyond the date, the maker (and the borrow's type)
        QString refusal; // empty: saved
    } cases[] = {
        {"no department", bound, {}, noDepartment},
        {"another department", bound, QStringLiteral("departmentid=%1").arg(away), notHis},
        {"his department", bound, QStringLiteral("departmentid=%1").arg(his), {}},
        {"no salesman", own, {}, noSalesman},
        {"another salesman", own, QStringLiteral("salesmanid=%1").arg(other), othersBusiness},
        {"himself", own, QStringLiteral("salesmanid=%1").arg(own), {}},
    };
    for (const int kind : {10, 11}) {
        const QString table = kind == 10 ? QStringLiteral("st_assetsin") : QStringLiteral("st_assetsborrow");
        const QString key = kind == 10 ? QStringLiteral("assetsinid") : QStringLiteral("assetsborrowid");
        const QStringList rows = kind == 10 ? row(10, "assetsid,qty,newprice", QStringLiteral("%1,1,10").arg(pc))
                                            : row(11, "assetsid,qty", QStringLiteral("%1,1").arg(pc));
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(kind).arg(QString::fromUtf8(c.name)).toStdString());
            actAs(c.clerk);
            QString cols = kind == 10 ? QStringLiteral("billdate,opid") : QStringLiteral("billdate,opid,billtype");
            QString vals = kind == 10 ? QStringLiteral("'2024-06-01',57") : QStringLiteral("'2024-06-02',57,0");
            // "departmentid=2" is cut into ",departmentid" for the columns and ",2" for the
            // values, which keeps both lists the same length.
            if (!c.header.isEmpty()) {
                cols += QLatin1Char(',') + c.header.section(QLatin1Char('='), 0, 0);
                vals += QLatin1Char(',') + c.header.section(QLatin1Char('='), 1);
            }
            const qint64 before = count("select count(*) from " + table);
            // Tried saved only and then saved with audit. A case that is accepted therefore leaves
            // two bills, an open one and an audited one, while a refused case must leave the table
            // as it was both times.
            for (const int audit : {0, 1}) {
                const Answer a = save(header(kind, 1, 0, cols, vals, audit), rows);
                if (c.refusal.isEmpty()) {
                    EXPECT_EQ(a.status, S_OK_) << log().toStdString();
                    continue;
                }
                EXPECT_NE(a.status, S_OK_);
                EXPECT_EQ(a.result.value(0), c.refusal) << log().toStdString();
                EXPECT_EQ(count("select count(*) from " + table), before);
            }
            // A refused case has no bill of its own to move, so only accepted ones go on.
            if (!c.refusal.isEmpty())
                continue;
            // His own open bill moved outside by a header change is refused by the same cause.
            const qint64 mine = count(QStringLiteral("select max(%1) from %2 where billstate = 0").arg(key, table));
            const QString elsewhere = c.clerk == bound ? QStringLiteral("departmentid=%1").arg(away)
                                                       : QStringLiteral("salesmanid=%1").arg(other);
            const QString gone =
                c.clerk == bound ? QStringLiteral("departmentid=null") : QStringLiteral("salesmanid=null");
            // Two ways out of the clerk's scope: to another's department or name, and to none at
            // all. Each has its own message, the same one that a new bill gets.
            for (const auto &[set, refusal] : {std::pair{elsewhere, c.clerk == bound ? notHis : othersBusiness},
                                               std::pair{gone, c.clerk == bound ? noDepartment : noSalesman}}) {
                SCOPED_TRACE(set.toStdString());
                const Answer a = save(header(kind, 2, mine, {}, set, 0));
                EXPECT_NE(a.status, S_OK_);
                EXPECT_EQ(a.result.value(0), refusal) << log().toStdString();
                // Uses c.header as a condition, for example "departmentid=2", so the count is 1
                // only if the bill still has the value that it was saved with.
                EXPECT_EQ(
                    count(QStringLiteral("select count(*) from %1 where %2 = ? and (%3)").arg(table, key, c.header),
                          {mine}),
                    1);
            }
        }
    }
}

// Counts as "in store/on loan" after each step.
TEST_P(AssetTest, AuditsMoveTheCountsInStoreAndOnLoanNeverBelowZero)
{
    const qint64 in = billOf(receipt(pc, "3"));
    ASSERT_GT(in, 0) << log().toStdString();
    EXPECT_EQ(counts(pc), QStringLiteral("3/0"));

    // The steps build on each other, so their order is part of the test. From 3/0, a borrow of 4
    // is refused, a borrow of 2 gives 1/2, a return of 3 is refused, and a return of 1 gives 2/1.
    // after is the state following the step, and for a refused step it repeats the one before.
    struct Step {
        const char *what;
        int type; // 0 borrow, 1 return
        const char *qty;
        const char *message;
        const char *after;
    } steps[] = {
        {"borrow more than in store", 0, "4", "资产【电脑】在库数量不足！", "3/0"},
        {"borrow two", 0, "2", "", "1/2"},
        {"return more than on loan", 1, "3", "资产【电脑】借用数量不足！", "1/2"},
        {"return one", 1, "1", "", "2/1"},
    };
    QList<qint64> audited;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const Answer a = borrow(s.type, pc, s.qty);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(s.message)) << log().toStdString();
        EXPECT_EQ(counts(pc), QString::fromLatin1(s.after));
        // Only accepted bills are kept, so audited[0] is the borrow of two and audited[1] the
        // return of one. The un-audits below rely on those positions; another accepted step in the
        // table would shift them.
        if (!*s.message)
            audited << billOf(a);
    }
    // Un-audit of the receipt: 2 in store, 3 to take back.
    Answer a = unaudit(10, in);
    EXPECT_EQ(a.result.value(0), QStringLiteral("资产在库数量不足，不能反审核！"));
    EXPECT_EQ(counts(pc), QStringLiteral("2/1"));
    // Un-auditing the borrow of two would take two off loan where one is: refused;
    // the return first, then the borrow, then the receipt.
    a = unaudit(11, audited[0]);
    EXPECT_EQ(a.result.value(0), QStringLiteral("资产【电脑】借用数量不足！"));
    // Backwards the counts run 2/1, 1/2 after the return, 3/0 after the borrow, and 0/0 after the
    // receipt. Each un-audit makes room for the next one.
    ASSERT_EQ(unaudit(11, audited[1]).status, S_OK_) << log().toStdString();
    EXPECT_EQ(counts(pc), QStringLiteral("1/2"));
    ASSERT_EQ(unaudit(11, audited[0]).status, S_OK_) << log().toStdString();
    EXPECT_EQ(counts(pc), QStringLiteral("3/0"));
    ASSERT_EQ(unaudit(10, in).status, S_OK_) << log().toStdString();
    EXPECT_EQ(counts(pc), QStringLiteral("0/0"));

    // Clearing the business data drops the bills and sets the counts back.
    ASSERT_GT(billOf(receipt(desk, "2")), 0);
    // The procedure is called directly, not through a client method. Its result isn't examined;
    // what the tables hold afterwards is the test.
    const ProcResult r =
        callProcedure(QStringLiteral("xt_cleardata"), acc(), ProcArgs(), QString(), &fx->session(), nullptr);
    (void)r;
    EXPECT_EQ(count("select count(*) from st_assetsin"), 0);
    EXPECT_EQ(counts(desk), QStringLiteral("0/0"));
}

// Each step sent twice (its answer lost) moves the counts once: the audit, the un-audit
// and the delete of a receipt and of a borrow, the second of each refused with the
// bill's state and nothing moved.
TEST_P(AssetTest, AStepSentTwiceMovesTheCountsOnce)
{
    // Stock for the borrow case. The receipt case works on the other asset, so the two don't
    // disturb each other's counts.
    ASSERT_GT(billOf(receipt(desk, "5")), 0) << log().toStdString();
    // The counts expected after the audit and after the un-audit. The receipt takes pc from 0/0 to
    // 2/0 and back, the borrow takes desk from 5/0 to 3/2 and back. A second audit that went
    // through would show as 4/0 or 1/4.
    const struct {
        int kind;
        qint64 asset;
        const char *audited, *unaudited;
    } cases[] = {{10, pc, "2/0", "0/0"}, {11, desk, "3/2", "5/0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString before = counts(c.asset);
        const qint64 id = billOf(c.kind == 10 ? receipt(pc, "2", "10", 0) : borrow(0, desk, "2", 0));
        ASSERT_GT(id, 0) << log().toStdString();
        EXPECT_EQ(counts(c.asset), before) << "an open bill moves nothing";
        ASSERT_EQ(audit(c.kind, id).status, S_OK_) << log().toStdString();
        EXPECT_EQ(counts(c.asset), QString::fromLatin1(c.audited));
        Answer again = audit(c.kind, id);
        EXPECT_EQ(again.status, E_FAIL_);
        EXPECT_TRUE(again.result.value(0).contains(QStringLiteral("已审核"))) << again.result.value(0).toStdString();
        EXPECT_EQ(counts(c.asset), QString::fromLatin1(c.audited));
        // Deleting while audited must be refused, because the pieces that the bill moved would
        // otherwise stay moved with no bill to explain them.
        again = removeBill(c.kind, id);
        EXPECT_EQ(again.result.value(0), QStringLiteral("单据已审核，不能删除！"));
        EXPECT_EQ(counts(c.asset), QString::fromLatin1(c.audited));
        ASSERT_EQ(unaudit(c.kind, id).status, S_OK_) << log().toStdString();
        EXPECT_EQ(counts(c.asset), QString::fromLatin1(c.unaudited));
        // A second un-audit of the borrow that went through would read 7/-2. The wording isn't
        // fixed here, only that the user is told something.
        again = unaudit(c.kind, id);
        EXPECT_EQ(again.status, E_FAIL_);
        EXPECT_FALSE(again.result.value(0).isEmpty());
        EXPECT_EQ(counts(c.asset), QString::fromLatin1(c.unaudited));
        ASSERT_EQ(removeBill(c.kind, id).status, S_OK_) << log().toStdString();
        // The bill no longer exists, and a repeated delete has to be answered with a refusal, not
        // with a success or a change of the counts.
        again = removeBill(c.kind, id);
        EXPECT_EQ(again.status, E_FAIL_);
        EXPECT_EQ(counts(c.asset), QString::fromLatin1(c.unaudited));
    }
    // All the refusals in this test are expected answers, so the error log must be empty at the
    // end.
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A remark holds 500 bytes and a receipt's freight-bill number 20, a Chinese character
// counting two, whether the bill is made or its header changed; the columns hold more
// characters than that.
TEST_P(AssetTest, HeaderTextsKeepToTheirWidthsInBytes)
{
    ASSERT_EQ(receipt(pc, "5").status, S_OK_) << log().toStdString();
    // 250 characters at two bytes each are exactly 500, the limit of a remark, and 20 letters are
    // the limit of the freight-bill number. The cases add one character to each: "x" makes 501 or
    // 21, a Chinese one makes 502. Eleven Chinese characters are 22 bytes, too long although they
    // are fewer than 20 characters.
    const QString chinese250(250, QChar(0x4e2d)), letters20(20, QLatin1Char('x'));
    struct Case {
        const char *what;
        int kind;
        const char *column;
        QString text;
        const char *message; // empty: saved
    } cases[] = {
        {"a receipt remark of 500 bytes", 10, "remark", chinese250, ""},
        {"a receipt remark of 501 bytes", 10, "remark", chinese250 + "x", "备注内容太长！"},
        {"a borrow remark of 500 bytes", 11, "remark", chinese250, ""},
        {"a borrow remark of 502 bytes", 11, "remark", chinese250 + QChar(0x6587), "备注内容太长！"},
        {"a freight-bill number of 20 bytes", 10, "express", letters20, ""},
        {"a freight-bill number of 21 bytes", 10, "express", letters20 + "x", "货运单号太长！"},
        {"a freight-bill number of 11 Chinese", 10, "express", QString(11, QChar(0x4e2d)), "货运单号太长！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = c.kind == 10 ? QStringLiteral("st_assetsin") : QStringLiteral("st_assetsborrow");
        const QString column = QString::fromLatin1(c.column);
        // A borrow gets a billtype between the fixed columns and the tested one, and its value 0
        // at the same place in the list below. A receipt has no such column.
        const QString cols = QStringLiteral("billdate,opid,%1%2").arg(c.kind == 11 ? "billtype," : "", column);
        const QString vals = QStringLiteral("'2024-06-01',57,%1'%2'").arg(c.kind == 11 ? "0," : "", c.text);
        const QString rowCols = c.kind == 10 ? QStringLiteral("assetsid,qty,newprice") : QStringLiteral("assetsid,qty");
        const QString rowVals = QString::fromLatin1(c.kind == 10 ? "%1,1,1" : "%1,1").arg(pc);
        const qint64 before = count("select count(*) from " + table);
        Answer a = save(header(c.kind, 1, 0, cols, vals, 0), row(c.kind, rowCols, rowVals));
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from " + table), before + (*c.message ? 0 : 1));
        // The same text set by a header change of an open bill.
        const qint64 id =
            billOf(save(header(c.kind, 1, 0, QStringLiteral("billdate,opid"), QStringLiteral("'2024-06-01',57"), 0),
                        row(c.kind, rowCols, rowVals)));
        ASSERT_GT(id, 0) << log().toStdString();
        a = save(header(c.kind, 2, id, {}, QStringLiteral("%1='%2'").arg(column, c.text), 0));
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        const QString key = c.kind == 10 ? QStringLiteral("assetsinid") : QStringLiteral("assetsborrowid");
        // After a refusal the column must still be empty, so a text cut to fit and stored would
        // fail here. A null reads as an empty string and compares equal.
        EXPECT_EQ(
            acc().scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(column, table, key), {id}).toString(),
            *c.message ? QString() : c.text);
    }
}

TEST_P(AssetTest, ABorrowNamesAnyStaffInUseOrNobody)
{
    ASSERT_GT(billOf(receipt(pc, "5")), 0) << log().toStdString();
    // Marked as no salesman on purpose: whoever works here can borrow, so the salesman role must
    // not be asked for. The other one has left and may not be named.
    const qint64 clerk =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('C1', '李四', 0)", {}, "staffid");
    const qint64 gone =
        acc().insert("insert into aa_staff (tablecode, name, useflag) values ('C2', '王五', 1)", {}, "staffid");
    const QString remark(250, QChar(0x5907)); // 500 bytes
    // The cases share one stock of 5 and each accepted one lends a piece: 4/1, 3/2, 2/3. The two
    // refused ones must leave 2/3 standing. Reordering or inserting a case means working out the
    // after column again.
    const struct {
        const char *what;
        QString columns, values;
        const char *message, *after;
    } cases[] = {
        {"nobody named", QString(), QString(), "", "4/1"},
        {"a clerk who is no salesman", QStringLiteral(",salesmanid"), QStringLiteral(",%1").arg(clerk), "", "3/2"},
        {"a remark of 500 bytes", QStringLiteral(",remark"), QStringLiteral(",'%1'").arg(remark), "", "2/3"},
        {"a stopped member of staff", QStringLiteral(",salesmanid"), QStringLiteral(",%1").arg(gone),
         "该申请人不存在，请重新选择！", "2/3"},
        {"an unknown member of staff", QStringLiteral(",salesmanid"), QStringLiteral(",99999"),
         "该申请人不存在，请重新选择！", "2/3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = save(header(11, 1, 0, QStringLiteral("billdate,opid,billtype") + c.columns,
                                     QStringLiteral("'2024-06-02',57,0") + c.values, 1),
                              row(11, QStringLiteral("assetsid,qty"), QStringLiteral("%1,1").arg(pc)));
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(counts(pc), QString::fromLatin1(c.after));
    }
    // Two of the three accepted borrows have no applicant: the first case and the one with the
    // remark, which names nobody either. They are stored as null, not as 0.
    EXPECT_EQ(count("select count(*) from st_assetsborrow where billstate = 1 and salesmanid is null"), 2);
    EXPECT_EQ(count("select count(*) from st_assetsborrow where remark = ?", {remark}), 1);
    const qint64 in = billOf(save(header(10, 1, 0, QStringLiteral("billdate,opid,providerid,remark"),
                                         QStringLiteral("'2024-06-01',57,%1,'%2'").arg(maker).arg(remark), 0),
                                  row(10, QStringLiteral("assetsid,qty,newprice"), QStringLiteral("%1,1,1").arg(pc))));
    ASSERT_GT(in, 0) << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_assetsin where remark = ?", {remark}), 1);
}

// A bill that is neither a borrow nor a return is refused: its audit would move the
// counts one way or the other.
TEST_P(AssetTest, ABorrowBillIsABorrowOrAReturn)
{
    ASSERT_GT(billOf(receipt(pc, "5")), 0) << log().toStdString();
    // Sent with the audit in the same save, so a bill let through with type 2 would have moved
    // pieces, and the counts below would show it.
    const Answer neither = save(header(11, 1, 0, QStringLiteral("billdate,opid,billtype"), "'2024-06-02',57,2", 1),
                                row(11, QStringLiteral("assetsid,qty"), QStringLiteral("%1,1").arg(pc)));
    EXPECT_EQ(neither.result.value(0), QStringLiteral("单据类型错误！")) << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_assetsborrow"), 0);
    EXPECT_EQ(counts(pc), QStringLiteral("5/0"));
}

// The applicant box lists the staff in use: a header change that names one who left is
// refused and writes nothing; a bill whose applicant left since it was saved keeps him
// through its other changes and its audit.
TEST_P(AssetTest, ABorrowsApplicantWhoLeftSinceKeepsItsBillEditable)
{
    ASSERT_GT(billOf(receipt(pc, "5")), 0) << log().toStdString();
    // In use when the bill is saved and stopped further down. gone has left from the start and
    // serves as the name that nobody may newly choose.
    const qint64 member = acc().insert("insert into aa_staff (tablecode, name) values ('C1', '李四')", {}, "staffid");
    const qint64 gone =
        acc().insert("insert into aa_staff (tablecode, name, useflag) values ('C2', '王五', 1)", {}, "staffid");
    const qint64 id = billOf(save(header(11, 1, 0, QStringLiteral("billdate,opid,billtype,salesmanid"),
                                         QStringLiteral("'2024-06-02',57,0,%1").arg(member), 0),
                                  row(11, QStringLiteral("assetsid,qty"), QStringLiteral("%1,1").arg(pc))));
    ASSERT_GT(id, 0) << log().toStdString();
    // Reads the applicant from the table each time it is called; a bill without one reads as 0,
    // which differs from every staff id used here.
    const auto applicant = [&] {
        return count("select coalesce(salesmanid, 0) from st_assetsborrow where assetsborrowid = ?", {id});
    };
    // Applicant and remark are sent in one change. The refusal has to drop both, which is why the
    // remark is looked for as well.
    Answer a = save(header(11, 2, id, {}, QStringLiteral("salesmanid=%1,remark='换人'").arg(gone), 0));
    EXPECT_EQ(a.result.value(0), QStringLiteral("该申请人不存在，请重新选择！"));
    EXPECT_EQ(applicant(), member);
    EXPECT_EQ(count("select count(*) from st_assetsborrow where remark = '换人'"), 0);
    acc().exec("update aa_staff set useflag = 1 where staffid = ?", {member});
    // The header is sent again with the applicant it already has, as an editor does with an
    // unchanged field. It passes although he has left by now, because naming the same person is
    // not a new choice.
    a = save(header(11, 2, id, {}, QStringLiteral("salesmanid=%1,remark='留用'").arg(member), 0));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_assetsborrow where remark = '留用'"), 1);
    // The audit must not ask again whether the applicant is still in use, or this bill could never
    // be finished.
    a = save(header(11, 0, id, {}, {}, 1));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select billstate from st_assetsborrow where assetsborrowid = ?", {id}), 1);
    EXPECT_EQ(applicant(), member);
}

// A receipt's provider is asked for the role where a save puts him there: one who lost
// it since, or was stopped, keeps his open receipts editable and auditable.
TEST_P(AssetTest, AReceiptsProviderWhoLostTheRoleSinceKeepsItsBillEditableAndAuditable)
{
    for (const char *since : {"provider = 0", "useflag = 1"}) {
        SCOPED_TRACE(since);
        // Restores both flags at the start of each round. The first round leaves the company
        // without its role, and the second receipt could not be made otherwise.
        acc().exec("update aa_company set provider = 1, useflag = 0 where companyid = ?", {maker});
        const qint64 id = billOf(receipt(pc, "1", "10", 0));
        ASSERT_GT(id, 0) << log().toStdString();
        acc().exec(QStringLiteral("update aa_company set %1 where companyid = ?").arg(QLatin1String(since)), {maker});
        // Changes only the remark and doesn't mention the provider, so the company's present role
        // has no bearing on the save.
        Answer a = save(header(10, 2, id, {}, QStringLiteral("remark='改'"), 0));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        a = audit(10, id);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(count("select billstate from st_assetsin where assetsinid = ?", {id}), 1);
        EXPECT_EQ(count("select providerid from st_assetsin where assetsinid = ?", {id}), maker);
    }
    // Two rounds, each with an audited receipt of one piece.
    EXPECT_EQ(counts(pc), QStringLiteral("2/0"));
}

// ---------------------------------------------------------------- reports

TEST_P(AssetTest, ReportsListTheAuditedRowsOfOneAsset)
{
    ASSERT_GT(billOf(receipt(pc, "2", "100")), 0) << log().toStdString();
    // A row of another asset, which the report on pc has to leave out.
    ASSERT_GT(billOf(receipt(desk, "4", "50")), 0);
    ASSERT_GT(billOf(receipt(pc, "7", "100", 0)), 0); // open: not listed
    const qint64 lent = billOf(borrow(0, pc, "1"));
    ASSERT_GT(lent, 0) << log().toStdString();
    ASSERT_GT(billOf(borrow(0, desk, "1")), 0);
    // Runs the report as the current operator and returns the rows that the server left in the
    // session. They are returned by value, so a later report can't change what a test is still
    // looking at. Number 12 lists receipts and 13 borrows and returns; the condition picks the
    // asset.
    const auto report = [&](int number, qint64 asset) {
        const qint32 st = call(RE_AllReport,
                               {texts({"2", QString::number(number), "", "", QStringLiteral(" and b.assetsid=%1").arg(asset),
                                       ""})},
                               kNoResult)
                              .status;
        EXPECT_EQ(st, S_OK_) << log().toStdString();
        return fx->session().queryClt;
    };
    RowPacket rows = report(12, pc);
    // Three receipts were made, and one row must remain: the receipt of desk falls to the
    // condition, and the open one of 7 pieces to its state.
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, "qty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(rows.value(0, "amount").toDouble(), 200);
    EXPECT_EQ(rows.value(0, "by_provider").toString(), QStringLiteral("厂商乙"));
    EXPECT_EQ(rows.value(0, "by_goodsno").toString(), QStringLiteral("ZC-PC"));
    // The receipt drill-down's columns.
    EXPECT_EQ(rows.value(0, "by_company").toString(), QStringLiteral("厂商乙"));
    EXPECT_DOUBLE_EQ(rows.value(0, "by_qty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(rows.value(0, "by_amt").toDouble(), 200);
    EXPECT_FALSE(rows.value(0, "by_billcode").toString().isEmpty());
    EXPECT_FALSE(rows.value(0, "by_op").toString().isEmpty());
    rows = report(13, pc);
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.value(0, "by_referbillid").toLongLong(), lent);
    EXPECT_EQ(rows.value(0, "by_referbilltype").toInt(), 100);
    EXPECT_EQ(rows.value(0, "by_billtype").toString(), QStringLiteral("借用"));
    // The columns of the stock movement drill-down that shows these rows: the bill's
    // date, code, maker and auditor, its type as 单据属性 and the row's quantity.
    const RowPacket lentBill =
        acc().query("select billcode, billdate, empdate from st_assetsborrow where assetsborrowid = ?", {lent});
    EXPECT_EQ(rows.value(0, "by_billcode").toString(), lentBill.rows.first().value(0).toString());
    EXPECT_EQ(rows.value(0, "by_billdate").toString(), lentBill.rows.first().value(1).toString());
    EXPECT_FALSE(rows.value(0, "by_billcode").toString().isEmpty());
    EXPECT_FALSE(rows.value(0, "by_op").toString().isEmpty());
    EXPECT_FALSE(rows.value(0, "by_emp").toString().isEmpty());
    EXPECT_FALSE(rows.value(0, "by_empdate").isNull());
    EXPECT_EQ(rows.value(0, "by_inoutflag").toString(), QStringLiteral("借用"));
    EXPECT_DOUBLE_EQ(rows.value(0, "by_inout_qty").toDouble(), 1);
    // The return comes after the borrow and is listed second. Its quantity is a positive 1 like
    // the borrow's, so only by_inoutflag tells the direction.
    ASSERT_GT(billOf(borrow(1, pc, "1")), 0) << log().toStdString();
    rows = report(13, pc);
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.value(1, "by_inoutflag").toString(), QStringLiteral("归还"));
    EXPECT_DOUBLE_EQ(rows.value(1, "by_inout_qty").toDouble(), 1);
    // A condition outside the gate is refused.
    EXPECT_EQ(call(RE_AllReport, {texts({"2", "12", "", "", " and 1=1; delete from st_assets", ""})}, kNoResult).status,
              E_FAIL_);
    // Both assets are still there, so the second statement in that condition was not run.
    EXPECT_EQ(count("select count(*) from st_assets"), 2);
}

TEST_P(AssetTest, ReportsKeepToTheOperatorsScope)
{
    // Both clerks may open the reports; only own is tied to his own business by 2700202. The
    // differences in the rows below therefore come from the scope and not from the right to the
    // window.
    const qint64 own = salesmanWith(QStringList{"2700202"} + kReportWindows), other = salesmanWith(kReportWindows);
    // Always audited, because the reports list audited bills only.
    const auto bill = [&](int kind, qint64 salesman) {
        const QString cols = kind == 10 ? QStringLiteral("billdate,opid,salesmanid")
                                        : QStringLiteral("billdate,opid,billtype,salesmanid");
        const QString vals = kind == 10 ? QStringLiteral("'2024-06-01',57,%1").arg(salesman)
                                        : QStringLiteral("'2024-06-02',57,0,%1").arg(salesman);
        const QStringList rows = kind == 10 ? row(10, "assetsid,qty,newprice", QStringLiteral("%1,3,10").arg(pc))
                                            : row(11, "assetsid,qty", QStringLiteral("%1,1").arg(pc));
        return billOf(save(header(kind, 1, 0, cols, vals, 1), rows));
    };
    // The receipts are declared before the borrows, and they are saved in that order: 3 + 3 pieces
    // come in before 1 + 1 go out.
    const qint64 mine = bill(10, own), others = bill(10, other), lent = bill(11, own), lentOther = bill(11, other);
    ASSERT_GT(mine * others * lent * lentOther, 0) << log().toStdString();
    // Collects the bill ids of the rows in the order of the report. The rows are read through a
    // reference to the session's result, so the ids have to be copied out before the next report
    // runs.
    const auto billsOf = [&](int number) {
        EXPECT_EQ(
            call(RE_AllReport,
                 {texts({"2", QString::number(number), "", "", QStringLiteral(" and b.assetsid=%1").arg(pc), ""})},
                 kNoResult)
                .status,
            S_OK_)
            << log().toStdString();
        QList<qint64> out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, "by_referbillid").toLongLong();
        return out;
    };
    // The administrator sees the bills of both clerks. This comes first to show that the rows
    // exist, so a shorter list afterwards is the work of the scope.
    EXPECT_EQ(billsOf(12), (QList<qint64>{mine, others}));
    EXPECT_EQ(billsOf(13), (QList<qint64>{lent, lentOther}));
    actAs(own);
    EXPECT_EQ(billsOf(12), QList<qint64>{mine});
    EXPECT_EQ(billsOf(13), QList<qint64>{lent});

    // A clerk bound to a department reads that department's lines only: not another's,
    // nor those of a bill that names none.
    actAs(1, true);
    const qint64 his = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 bound = operatorWith(kReportWindows);
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, his});
    // Departments are written straight into the tables, after the bills were audited. The result
    // crosses the two salesmen on purpose: his department holds a receipt of own and a borrow of
    // other, while the borrow lent is left without any.
    acc().exec("update st_assetsin set departmentid = ? where assetsinid = ?", {his, mine});
    acc().exec("update st_assetsin set departmentid = ? where assetsinid = ?", {away, others});
    acc().exec("update st_assetsborrow set departmentid = ? where assetsborrowid = ?", {his, lentOther});
    actAs(bound);
    // He sees the borrow of other and not that of own, so for this clerk the department counts and
    // the salesman doesn't. lent names no department and is left out rather than shown to
    // everyone.
    EXPECT_EQ(billsOf(12), QList<qint64>{mine});
    EXPECT_EQ(billsOf(13), QList<qint64>{lentOther});
}

// Runs every test of the fixture once per backend, with the backend in the test's name. Both must
// give the same counts and messages, so an expectation that holds on one of them only will fail
// here.
INSTANTIATE_TEST_SUITE_P(Backends, AssetTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
