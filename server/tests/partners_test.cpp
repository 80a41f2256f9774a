// SPDX-License-Identifier: GPL-3.0-or-later
// Manufacturers and shops on both backends: the road-subsidy bands' rules and their
// 全部删除, a manufacturer saved with its brands and contacts in one call (series 2
// code, a brand without category), what keeps a manufacturer from being deleted, the
// directory's brand search that lists a company once, and the flag columns.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class PartnersTest : public MethodTest {
protected:
    QString log() const { return fx->errorLogLines().join('\n'); }
    QString text(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toString(); }

    void prepare() override
    {
        // The walk-in customer, which every account set holds as company 1, under this suite's code.
        acc().exec("update aa_company set tablecode='LS', name='LS', specialrepair=1 where companyid=1");
        ASSERT_EQ(count("select count(*) from aa_company where companyid=1 and customer=1"), 1);
    }
    qint64 company(const QString &code, const QString &roles = QStringLiteral("provider"), int specialrepair = 1)
    {
        const QStringList r = roles.split(',');
        return acc().insert(QStringLiteral("insert into aa_company (tablecode, name, specialrepair, %1) values (?, ?, ?%2)")
                                .arg(r.join(','), QStringLiteral(", 1").repeated(r.size())),
                            {code, code, specialrepair}, "companyid");
    }
    static QString id(const char *key, qint64 v) { return QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(v); }

    // A band through AA_Insert1 as the band editor sends it; its new id or 0.
    Answer insertBand(qint64 provider, const QString &start, const QString &end, const QString &subsidy = "5",
                      const QString &dispatch = "2")
    {
        const QString cols = provider ? QStringLiteral("providerid,startroad,endroad,subsidyamount,dispatchamount")
                                      : QStringLiteral("startroad,endroad,subsidyamount,dispatchamount");
        QStringList values;
        if (provider)
            values << QString::number(provider);
        values << start << end << subsidy << dispatch;
        return simple(AA_Insert1, {"aa_roadsubsidy", cols, values.join(','), "1=2", "1", "roadsubsidyid"});
    }
    qint64 bands() { return count("select count(*) from aa_roadsubsidy"); }

    // A manufacturer's save through AA_MutliTB with its two detail tables.
    struct Save {
        int updateFlag = 0, updateMaster = 0;
        QStringList numbering{"1", "2", "1"};
        QStringList insert, update;
        QStringList brandInserts, contactInserts, brandDeletes; // 5, 5 and 1 texts per row
    };
    Answer save(const Save &s)
    {
        const auto n = [](const QStringList &rows, int per) { return QString::number(rows.size() / per); };
        return call(AA_MutliTB,
                    {s.updateFlag, s.updateMaster, texts({"", "", "", "", "", ""}), QVariant(), texts(s.numbering),
                     texts(s.insert), texts(s.update), 2, texts({"aa_brandtype", "aa_provideritemlinkman"}),
                     texts({n(s.brandInserts, 5), n(s.contactInserts, 5)}), texts(s.brandInserts + s.contactInserts),
                     texts({"0", "0"}), texts({}), texts({n(s.brandDeletes, 1), "0"}), texts(s.brandDeletes),
                     QVariant()},
                    15);
    }
};

// The bands of one manufacturer are [start, end) ranges that never overlap; each
// refusal names the broken rule and writes nothing, without a log line.
TEST_P(PartnersTest, RoadSubsidyBandsAreValidatedOnTheServer)
{
    const qint64 gree = company("C1"), midea = company("C2");
    const qint64 shop = company("S1", "shop");
    actAs(operatorWith({"0200603", "0200604", "0200605"}));
    ASSERT_EQ(insertBand(gree, "0", "10").status, S_OK_) << log().toStdString();
    const qint64 first = count("select max(roadsubsidyid) from aa_roadsubsidy");

    struct Case {
        const char *what;
        qint64 provider;
        QString start, end, subsidy, dispatch;
        QString refusal; // empty: stored
    };
    const Case cases[] = {
        {"touching the band above", gree, "10", "20", "5", "2", ""},
        {"the same range for another manufacturer", midea, "0", "10", "5", "2", ""},
        {"reversed", gree, "40", "30", "5", "2", "起始里程应小于截止里程！"},
        {"empty", gree, "50", "50", "5", "2", "起始里程应小于截止里程！"},
        {"negative start", gree, "-5", "0", "5", "2", "起始里程不能小于0！"},
        {"negative subsidy", gree, "60", "70", "-1", "2", "补贴金额和提成金额不能小于0！"},
        {"negative commission", gree, "60", "70", "1", "-2", "补贴金额和提成金额不能小于0！"},
        {"overlapping", gree, "5", "15", "5", "2", "该厂商的里程区间与已有区间重叠，请重新输入！"},
        {"inside another", gree, "12", "13", "5", "2", "该厂商的里程区间与已有区间重叠，请重新输入！"},
        {"a shop is no manufacturer", shop, "0", "10", "5", "2", "该厂商名称不存在，请重新选择！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = bands();
        const int lines = logLines();
        const Answer a = insertBand(c.provider, c.start, c.end, c.subsidy, c.dispatch);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << log().toStdString();
            EXPECT_EQ(bands(), before + 1);
        } else {
            EXPECT_NE(a.status, S_OK_);
            EXPECT_EQ(a.result.value(0), c.refusal);
            EXPECT_EQ(bands(), before);
            EXPECT_EQ(logLines(), lines);
        }
    }
    EXPECT_EQ(bands(), 3);

    // A change may overlap its own old values; it may not move onto its neighbour.
    const QString own = id("roadsubsidyid", first);
    const auto change = [&](const QString &set) {
        return simple(AA_Update1, {"aa_roadsubsidy", set, own, "roadsubsidyid<0", own, "0"});
    };
    EXPECT_EQ(change("startroad=2,endroad=9").status, S_OK_) << log().toStdString();
    const Answer moved = change("endroad=11");
    EXPECT_NE(moved.status, S_OK_);
    EXPECT_EQ(moved.result.value(0), QStringLiteral("该厂商的里程区间与已有区间重叠，请重新输入！"));
    EXPECT_EQ(count("select endroad from aa_roadsubsidy where roadsubsidyid=?", {first}), 9);
    EXPECT_NE(change("providerid=" + QString::number(shop)).status, S_OK_);
}

// A required column left without a value, by an insert or a change, is refused before
// the write with the column's caption, without a log line, and nothing is written.
TEST_P(PartnersTest, RequiredColumnsAreRefusedWithTheirCaption)
{
    const qint64 gree = company("C1");
    acc().exec("insert into aa_provideritemlinkman (companyid, name) values (?, '王经理')", {gree});
    actAs(operatorWith({"0200603", "0200604", "0200504"}));
    ASSERT_EQ(insertBand(gree, "0", "10").status, S_OK_) << log().toStdString();
    const QString band = id("roadsubsidyid", count("select max(roadsubsidyid) from aa_roadsubsidy"));
    const QString provider = QString::number(gree);
    const auto insert = [](const QString &cols, const QString &values) {
        return QStringList{"aa_roadsubsidy", cols, values, "1=2", "1", "roadsubsidyid"};
    };
    const auto update = [&](const QString &table, const QString &set, const QString &own) {
        return QStringList{table, set, own, table == "aa_roadsubsidy" ? "roadsubsidyid<0" : "provideritemlinkmanid<0",
                           own, "0"};
    };
    const QString contact = id("provideritemlinkmanid", count("select max(provideritemlinkmanid) from aa_provideritemlinkman"));
    struct Case {
        const char *what;
        int method;
        QStringList args;
        QString refusal;
    };
    const Case cases[] = {
        {"no manufacturer named", AA_Insert1, insert("startroad,endroad,subsidyamount,dispatchamount", "20,30,5,2"),
         "厂商名称不能为空！"},
        {"manufacturer null", AA_Insert1,
         insert("providerid,startroad,endroad,subsidyamount,dispatchamount", "null,20,30,5,2"), "厂商名称不能为空！"},
        {"manufacturer 0", AA_Insert1,
         insert("providerid,startroad,endroad,subsidyamount,dispatchamount", "0,20,30,5,2"), "厂商名称不能为空！"},
        {"start null", AA_Insert1,
         insert("providerid,startroad,endroad,subsidyamount,dispatchamount", provider + ",null,30,5,2"),
         "起始里程不能为空！"},
        {"commission not named", AA_Insert1, insert("providerid,startroad,endroad,subsidyamount", provider + ",20,30,5"),
         "提成金额不能为空！"},
        {"manufacturer changed to null", AA_Update1, update("aa_roadsubsidy", "providerid=null", band),
         "厂商名称不能为空！"},
        {"manufacturer changed to -1", AA_Update1, update("aa_roadsubsidy", "startroad=1,providerid=-1", band),
         "厂商名称不能为空！"},
        {"end changed to a null expression", AA_Update1, update("aa_roadsubsidy", "endroad=endroad+null", band),
         "截止里程不能为空！"},
        {"contact name blank", AA_Update1, update("aa_provideritemlinkman", "name='  '", contact), "联系人不能为空！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = simple(c.method, c.args);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), c.refusal);
        EXPECT_EQ(logLines(), lines) << log().toStdString();
    }
    EXPECT_EQ(bands(), 1);
    EXPECT_EQ(count("select providerid + startroad * 0 + endroad from aa_roadsubsidy"), gree + 10);
    EXPECT_EQ(text("select name from aa_provideritemlinkman"), QStringLiteral("王经理"));
    // A change that leaves the required columns alone, or fills them, goes through.
    EXPECT_EQ(simple(AA_Update1, update("aa_roadsubsidy", "subsidyamount=7", band)).status, S_OK_) << log().toStdString();
    EXPECT_EQ(simple(AA_Update1, update("aa_provideritemlinkman", "name='李工'", contact)).status, S_OK_)
        << log().toStdString();
}

// 全部删除 empties the bands for holders of 0200605 only; an empty delete condition on
// a table without whole-table deletes is refused to everyone.
TEST_P(PartnersTest, DeleteAllOfBandsNeedsTheDeleteRight)
{
    const qint64 gree = company("C1");
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad) values (?, 0, 10), (?, 10, 20)",
               {gree, gree});
    actAs(operatorWith({"0200603", "0200604"}));
    EXPECT_NE(simple(AA_Delete1, {"aa_roadsubsidy", ""}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_roadsubsidy"), 2);
    actAs(operatorWith({"0200605", "0200505"}));
    EXPECT_NE(simple(AA_Delete1, {"aa_company", ""}).status, S_OK_);
    EXPECT_NE(simple(AA_Delete1, {"aa_provideritemlinkman", ""}).status, S_OK_);
    EXPECT_EQ(simple(AA_Delete1, {"aa_roadsubsidy", ""}).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from aa_roadsubsidy"), 0);
}

// A new manufacturer draws its code from series 2 and keeps two brands (one without a
// category, stored with none) and a contact; a brand row without a brand undoes the
// whole save; deleting the manufacturer takes its rows along.
TEST_P(PartnersTest, ManufacturerSavedWithBrandsAndContacts)
{
    const qint64 gree = acc().insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 aircon = acc().insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
    actAs(operatorWith({"0200503", "0200504", "0200505"}));
    Save s;
    s.insert = {"aa_company",
                "fullname,name,namecode,oldchangenew,provider,startdate,updatetime,updateopid,tablecode",
                "'格力电器','格力','GL',-1,1,'2026-12-17','2026-12-17 10:00:00',1",
                "tablecode=''",
                "编号",
                "companyid",
                "0"};
    s.brandInserts = {"brandid,repairtypeid,remark", QStringLiteral("%1,%2,'主营'").arg(gree).arg(aircon),
                      "brandtypeid=0", "", "brandtypeid",
                      "brandid,repairtypeid", QStringLiteral("%1,null").arg(gree), "brandtypeid=0", "", "brandtypeid"};
    s.contactInserts = {"name,department,phone", "'王经理','售后','0756-1'", "provideritemlinkmanid=0", "",
                        "provideritemlinkmanid"};
    Answer a = save(s);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const qint64 id = a.result.value(1).toLongLong();
    EXPECT_EQ(a.result.value(2), QStringLiteral("CS0001"));
    EXPECT_EQ(text("select tablecode from aa_company where companyid=?", {id}), QStringLiteral("CS0001"));
    EXPECT_EQ(count("select oldchangenew from aa_company where companyid=?", {id}), 1);
    EXPECT_EQ(count("select count(*) from aa_brandtype where companyid=?", {id}), 2);
    EXPECT_EQ(count("select count(*) from aa_brandtype where companyid=? and repairtypeid is null", {id}), 1);
    EXPECT_EQ(count("select count(*) from aa_provideritemlinkman where companyid=?", {id}), 1);

    // The rows come back through their queries.
    EXPECT_EQ(simple(AA_Query, {"0", "0", "167", "1", QStringLiteral(" a.companyid=%1").arg(id)}).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 2);
    EXPECT_EQ(simple(AA_Query, {"0", "0", "199", "1", QStringLiteral(" a.companyid=%1").arg(id)}).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);

    // A brand row without a brand: nothing of the save stays.
    Save bad = s;
    bad.brandInserts = {"repairtypeid", QString::number(aircon), "brandtypeid=0", "", "brandtypeid"};
    const qint64 companies = count("select count(*) from aa_company");
    a = save(bad);
    EXPECT_NE(a.status, S_OK_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("机器品牌不能为空！"));
    EXPECT_EQ(count("select count(*) from aa_company"), companies);
    EXPECT_EQ(count("select count(*) from aa_brandtype"), 2);

    // A brand or a category not on file (the dialog offers none; a category below 0 is
    // none on file either): the save's text, one log line each, nothing of the save
    // stays; a brand row changed to one is refused too.
    const int lines = int(fx->errorLogLines().size());
    for (const QString &row :
         {QStringLiteral("%1,null").arg(gree + 100), QStringLiteral("%1,%2").arg(gree).arg(aircon + 100),
          QStringLiteral("%1,-5").arg(gree)}) {
        bad.brandInserts = {"brandid,repairtypeid", row, "brandtypeid=0", "", "brandtypeid"};
        a = save(bad);
        EXPECT_NE(a.status, S_OK_) << row.toStdString();
        EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
    }
    EXPECT_EQ(count("select count(*) from aa_company"), companies);
    EXPECT_EQ(count("select count(*) from aa_brandtype"), 2);
    const QString brandRow =
        "brandtypeid=" + QString::number(count("select min(brandtypeid) from aa_brandtype where companyid=?", {id}));
    EXPECT_NE(simple(AA_Update1, {"aa_brandtype", "brandid=" + QString::number(gree + 100), brandRow, "brandtypeid<0",
                                  brandRow, "0"})
                  .status,
              S_OK_);
    EXPECT_EQ(int(fx->errorLogLines().size()), lines + 4);
    EXPECT_EQ(count("select count(*) from aa_brandtype where brandid=?", {gree}), 2);

    ASSERT_EQ(simple(AA_Delete1, {"aa_company", QStringLiteral("companyid=%1").arg(id)}).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from aa_brandtype"), 0);
    EXPECT_EQ(count("select count(*) from aa_provideritemlinkman"), 0);
}

// A brand or contact row is a manufacturer's or a shop's on file, written on its own or
// in a save: one of a customer, of a logistics company or of no company on file is
// refused with the method's text and one log line, nothing written.
TEST_P(PartnersTest, BrandAndContactRowsBelongToAPartner)
{
    const qint64 maker = company("C1"), shop = company("S1", "shop"), customer = company("K1", "customer");
    const qint64 carrier = company("W1", "express");
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 contact = acc().insert("insert into aa_provideritemlinkman (companyid, name) values (?, '王经理')",
                                        {maker}, "provideritemlinkmanid");
    actAs(operatorWith({"0200503", "0200504", "0200505"}));
    const auto addContact = [&](qint64 company) {
        return simple(AA_Insert1, {"aa_provideritemlinkman", "companyid,name", QStringLiteral("%1,'李工'").arg(company),
                                   "", "", "provideritemlinkmanid"});
    };
    const auto addBrand = [&](qint64 company) {
        return simple(AA_Insert1, {"aa_brandtype", "companyid,brandid", QStringLiteral("%1,%2").arg(company).arg(brand),
                                   "", "", "brandtypeid"});
    };
    const QString own = id("provideritemlinkmanid", contact);
    const auto moveContact = [&](qint64 company) {
        return simple(AA_Update1, {"aa_provideritemlinkman", QStringLiteral("companyid=%1").arg(company), own,
                                   "provideritemlinkmanid<0", own, "0"});
    };
    struct Case {
        const char *what;
        std::function<Answer()> run;
        bool allowed;
    };
    const Case cases[] = {
        {"a manufacturer's contact", [&] { return addContact(maker); }, true},
        {"a shop's contact", [&] { return addContact(shop); }, true},
        {"a customer's contact", [&] { return addContact(customer); }, false},
        {"a logistics company's contact", [&] { return addContact(carrier); }, false},
        {"a contact of no company on file", [&] { return addContact(99999); }, false},
        {"a contact moved to a customer", [&] { return moveContact(customer); }, false},
        {"a contact moved to a shop", [&] { return moveContact(shop); }, true},
        {"a manufacturer's brand", [&] { return addBrand(maker); }, true},
        {"a customer's brand", [&] { return addBrand(customer); }, false},
        {"a brand of no company on file", [&] { return addBrand(99999); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 rows =
            count("select count(*) from aa_provideritemlinkman") * 1000 + count("select count(*) from aa_brandtype");
        const qint64 placed =
            count("select companyid from aa_provideritemlinkman where provideritemlinkmanid=?", {contact});
        const int lines = int(fx->errorLogLines().size());
        const Answer a = c.run();
        EXPECT_EQ(a.status == S_OK_, c.allowed) << log().toStdString();
        if (c.allowed)
            continue;
        EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
        EXPECT_EQ(int(fx->errorLogLines().size()), lines + 1);
        EXPECT_EQ(count("select count(*) from aa_provideritemlinkman") * 1000 +
                      count("select count(*) from aa_brandtype"),
                  rows);
        EXPECT_EQ(count("select companyid from aa_provideritemlinkman where provideritemlinkmanid=?", {contact}),
                  placed);
    }
    EXPECT_EQ(count("select count(*) from aa_provideritemlinkman a where not exists (select 1 from aa_company c where "
                    "c.companyid = a.companyid and (c.provider = 1 or c.shop = 1))"),
              0);
}

// The texts of a contact person and of a brand row keep their byte limits on the server
// too (a Chinese character counting two), whether saved with the record or changed on
// their own: a longer one is refused in the dialog's words, without a log line, and
// nothing of the save stays. The database's widths count characters on PostgreSQL and
// nothing on SQLite.
TEST_P(PartnersTest, ContactAndBrandTextsKeepTheirByteLimits)
{
    const qint64 maker = company("C1");
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    const qint64 contact = acc().insert("insert into aa_provideritemlinkman (companyid, name) values (?, '王经理')",
                                        {maker}, "provideritemlinkmanid");
    actAs(operatorWith({"0200503", "0200504", "0200505"}));
    const auto han = [](int n) { return QString(n, QChar(0x4E2D)); };
    const QString own = id("provideritemlinkmanid", contact);
    const auto addContact = [&](const QString &column, const QString &value) {
        const QString cols = column == QLatin1String("name") ? QStringLiteral("companyid,name")
                                                             : QStringLiteral("companyid,name,") + column;
        QString values = QString::number(maker);
        if (column != QLatin1String("name"))
            values += QStringLiteral(",'李工'");
        values += QStringLiteral(",'") + value + QLatin1Char('\'');
        return simple(AA_Insert1, {"aa_provideritemlinkman", cols, values, "", "", "provideritemlinkmanid"});
    };
    const auto changeContact = [&](const QString &column, const QString &value) {
        return simple(AA_Update1, {"aa_provideritemlinkman", column + QStringLiteral("='") + value + QLatin1Char('\''),
                                   own, "provideritemlinkmanid<0", own, "0"});
    };
    const auto addBrand = [&](const QString &, const QString &value) {
        return simple(AA_Insert1,
                      {"aa_brandtype", "companyid,brandid,remark",
                       QStringLiteral("%1,%2,'%3'").arg(maker).arg(brand).arg(value), "", "", "brandtypeid"});
    };
    const auto withRecord = [&](const QString &column, const QString &value) {
        Save s;
        s.updateFlag = 1;
        s.updateMaster = 0;
        s.update = {"aa_company",           "",          id("companyid", maker), "companyid<0",
                    id("companyid", maker), "companyid", QString::number(maker)};
        s.contactInserts = {"name," + column, QStringLiteral("'李工','%1'").arg(value), "provideritemlinkmanid=0", "",
                            "provideritemlinkmanid"};
        return save(s);
    };
    struct Case {
        const char *what;
        std::function<Answer(const QString &, const QString &)> run;
        const char *column;
        QString value;
        const char *refusal; // empty: stored
    };
    const Case cases[] = {
        {"a name of 25 Chinese characters", addContact, "name", han(25), ""},
        {"a name of 26", addContact, "name", han(26), "联系人太长，请重新输入！"},
        {"a department of 10 Chinese characters", addContact, "department", han(10), ""},
        {"a department of 11", addContact, "department", han(11), "部门内容太长，请重新输入！"},
        {"a department of 11 with the record", withRecord, "department", han(11), "部门内容太长，请重新输入！"},
        {"a department changed to 11", changeContact, "department", han(11), "部门内容太长，请重新输入！"},
        {"a phone of 50 Chinese characters", addContact, "phone", han(50), ""},
        {"a phone of 51", changeContact, "phone", han(51), "联系方式内容太长，请重新输入！"},
        {"a remark of 250 Chinese characters", addContact, "remark", han(250), ""},
        {"a remark of 251", addContact, "remark", han(251), "备注内容太长，请重新输入！"},
        {"a brand remark of 100 Chinese characters", addBrand, "remark", han(100), ""},
        {"a brand remark of 101", addBrand, "remark", han(101), "备注太长，请重新输入！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 rows =
            count("select count(*) from aa_provideritemlinkman") * 1000 + count("select count(*) from aa_brandtype");
        const QString before =
            text(QStringLiteral("select %1 from aa_provideritemlinkman where provideritemlinkmanid=?")
                     .arg(QLatin1String(c.column)),
                 {contact});
        const int lines = logLines();
        const Answer a = c.run(QString::fromLatin1(c.column), c.value);
        if (!*c.refusal) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            continue;
        }
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_EQ(logLines(), lines) << log().toStdString();
        EXPECT_EQ(count("select count(*) from aa_provideritemlinkman") * 1000 +
                      count("select count(*) from aa_brandtype"),
                  rows);
        EXPECT_EQ(text(QStringLiteral("select %1 from aa_provideritemlinkman where provideritemlinkmanid=?")
                           .arg(QLatin1String(c.column)),
                       {contact}),
                  before);
    }
}

// Every company plays a role: a shop that is no manufacturer keeps its shop flag through
// the directory's flag update (one row or the marked rows at once), an insert names a
// role, and a customer's or a logistics company's save keeps its own; a row that plays
// another role gives one up. Each refusal writes nothing, without a log line.
TEST_P(PartnersTest, ACompanyPlaysARole)
{
    const qint64 shop = company("S1", "shop"), both = company("S2", "provider,shop"), shop2 = company("S3", "shop");
    const qint64 customer = company("K1", "customer"), carrier = company("W1", "express,customer");
    actAs(operatorWith({"0200203", "0200204", "0200503", "0200504", "0200703", "0200704"}));
    const auto own = [](qint64 id) { return QStringLiteral("companyid=%1").arg(id); };
    const auto change = [&](qint64 id, const QString &set) {
        return simple(AA_Update1, {"aa_company", set, own(id), "companyid<0", own(id), "0"});
    };
    const auto marked = [&](const QString &set, const QList<qint64> &ids) {
        QStringList keys;
        for (qint64 id : ids)
            keys << QString::number(id);
        return simple(AA_Update1, {"aa_company", set, "", "companyid<0", "", "0", "", "", "", "", keys.join(',')});
    };
    const auto customerSave = [&](qint64 id, const QString &set) {
        return call(AA_MutliTB,
                    {1, 1, texts({"", "", "", "", "", ""}), QVariant(), texts({"0", "1", "1"}), texts({}),
                     texts({"aa_company", set, own(id), "companyid<0", own(id), "companyid", QString::number(id)}), 0,
                     texts({}), texts({}), texts({}), texts({}), texts({}), texts({}), texts({}), QVariant()},
                    15);
    };
    struct Case {
        const char *what;
        std::function<Answer()> run;
        bool allowed;
    };
    const Case cases[] = {
        {"a shop alone loses its shop flag", [&] { return change(shop, "shop=0"); }, false},
        {"marked shops, one a shop alone",
         [&] {
             return marked("shop=0", {both, shop2});
         },
         false},
        {"a shop and manufacturer loses its shop flag", [&] { return change(both, "shop=0"); }, true},
        {"a shop alone made a customer instead", [&] { return change(shop, "shop=0,customer=-1"); }, true},
        {"an insert of no role",
         [&] {
             return simple(AA_Insert1, {"aa_company", "tablecode,name", "'N1','无名'", "", "", "companyid"});
         },
         false},
        {"a customer's save giving up his role", [&] { return customerSave(customer, "customer=0"); }, false},
        {"a customer's save of his other flags", [&] { return customerSave(customer, "visit=-1,provider=0"); }, true},
        {"a logistics company no longer a customer", [&] { return change(carrier, "customer=0"); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 companies = count("select count(*) from aa_company");
        const QString roles =
            text("select sum(customer + 2 * provider + 4 * shop + 8 * express + 16 * companyid) from aa_company");
        const Answer a = c.run();
        EXPECT_EQ(a.status == S_OK_, c.allowed) << log().toStdString();
        if (c.allowed)
            continue;
        EXPECT_EQ(a.result.value(0), QStringLiteral("请确定单位标志！"));
        EXPECT_EQ(count("select count(*) from aa_company"), companies);
        EXPECT_EQ(text("select sum(customer + 2 * provider + 4 * shop + 8 * express + 16 * companyid) from aa_company"),
                  roles);
    }
    EXPECT_EQ(count("select count(*) from aa_company where customer = 0 and provider = 0 and shop = 0 and express = 0"),
              0);
    EXPECT_EQ(count("select shop from aa_company where companyid=?", {shop2}), 1);
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A manufacturer named by bands, goods, orders or delivery orders stays, with the use in the message;
// the walk-in customer is neither changed nor deleted by a partner clerk.
TEST_P(PartnersTest, ReferencedManufacturerAndCompanyOneStay)
{
    const qint64 banded = company("C1"), supplier = company("C2"), informer = company("C3"), maker = company("C4");
    acc().exec("insert into aa_roadsubsidy (providerid, startroad, endroad) values (?, 0, 10)", {banded});
    acc().exec("insert into ex_express (billcode, providerid) values ('PS1', ?)", {maker});
    acc().exec("insert into aa_goods (tablecode, name, providerid) values ('G1', '压缩机', ?)", {supplier});
    acc().exec("insert into rp_repair (billcode, providerinfoid) values ('WX1', ?)", {informer});
    actAs(operatorWith({"0200503", "0200504", "0200505"}));
    struct Case {
        qint64 company;
        const char *use;
    };
    for (const Case &c :
         {Case{banded, "厂商里程补贴"}, Case{supplier, "商品"}, Case{informer, "维修单"}, Case{maker, "配送单"}}) {
        SCOPED_TRACE(c.use);
        const Answer a = simple(AA_Delete1, {"aa_company", QStringLiteral("companyid=%1").arg(c.company)});
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("该记录已在【%1】中使用，不能删除！").arg(QString::fromUtf8(c.use)));
        EXPECT_EQ(count("select count(*) from aa_company where companyid=?", {c.company}), 1);
    }
    EXPECT_NE(simple(AA_Update1, {"aa_company", "useflag=1", "companyid=1", "companyid<0", "companyid=1", "0"}).status,
              S_OK_);
    EXPECT_NE(simple(AA_Delete1, {"aa_company", "companyid=1"}).status, S_OK_);
    EXPECT_EQ(count("select useflag from aa_company where companyid=1"), 0);
}

// The directory lists a manufacturer once however many of its brands match; the flag
// columns of manufacturers are stored as 0/1.
TEST_P(PartnersTest, BrandSearchListsACompanyOnceAndFlagsAreZeroOrOne)
{
    const qint64 c1 = company("C1"), c2 = company("C2");
    company("S1", "shop");
    const qint64 b1 = acc().insert("insert into aa_brand (name, namecode) values ('海尔', 'HE')", {}, "brandid");
    const qint64 b2 = acc().insert("insert into aa_brand (name, namecode) values ('海信', 'HX')", {}, "brandid");
    acc().exec("insert into aa_brandtype (companyid, brandid) values (?, ?), (?, ?), (?, ?)", {c1, b1, c1, b2, c2, b2});
    const auto codes = [&](const QString &condition) {
        const Answer a = simple(AA_Query, {"0", "0", "32", "1", condition});
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << log().toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (const auto &r : rows.rows)
            out << r.value(rows.fieldIndex(QStringLiteral("tablecode"))).toString();
        return out;
    };
    const QString tail = QStringLiteral(" and (a.provider=1 or a.shop=1) and a.companyid>1");
    EXPECT_EQ(codes(" 1=1" + tail), (QStringList{"C1", "C2", "S1"}));
    // The brand search is built by the server from the text alone: a name or its
    // initials, any case, %, _ and \ matching themselves.
    const qint64 odd = acc().insert("insert into aa_brand (name, namecode) values ('100%_纯', 'B\\1')", {}, "brandid");
    acc().exec("insert into aa_brandtype (companyid, brandid) values (?, ?)", {c2, odd});
    struct Case {
        const char *text;
        QStringList codes;
    };
    const Case cases[] = {
        {"海", {"C1", "C2"}}, {"HE", {"C1"}}, {"hx", {"C1", "C2"}}, {"%", {"C2"}}, {"_", {"C2"}}, {"\\", {"C2"}}, {"0%", {"C2"}}, {"1_", {}},
        {"'", {}},          {"", {"C1", "C2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Answer a = simple(AA_Query, {"0", "0", "32", "1", " 1=1" + tail, "brand", QString::fromUtf8(c.text)});
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (const auto &r : rows.rows)
            out << r.value(rows.fieldIndex(QStringLiteral("tablecode"))).toString();
        EXPECT_EQ(out, c.codes);
    }
    // A search the query does not have is refused.
    for (const char *q : {"32", "31"}) {
        const int lines = logLines();
        EXPECT_NE(simple(AA_Query, {"0", "0", q, "1", " 1=1", q == QLatin1String("32") ? "nosuch" : "brand", "海"}).status,
                  S_OK_);
        EXPECT_EQ(logLines(), lines + 1);
    }

    actAs(operatorWith({"0200504"}));
    const QString own = id("companyid", c2);
    ASSERT_EQ(simple(AA_Update1, {"aa_company", "countryside=-1,ichargeflag1=1,rchargeflag2=0,specialrepair=0", own,
                                  "companyid<0", own, "0"})
                  .status,
              S_OK_)
        << log().toStdString();
    EXPECT_EQ(count("select countryside + ichargeflag1 * 10 + rchargeflag2 * 100 + specialrepair * 1000 from aa_company "
                    "where companyid=?",
                    {c2}),
              11);
    // A customer's row is not the partner clerk's.
    const qint64 k = company("K1", "customer");
    EXPECT_NE(simple(AA_Update1, {"aa_company", "useflag=1", id("companyid", k), "companyid<0", id("companyid", k), "0"})
                  .status,
              S_OK_);
}

// A company's customer or manufacturer class is one on file (or none: null or 0, as the
// class updates send the picker's root): the class updates of the lists and the record
// save refuse one that is not, an id below 0 too, nothing written.
TEST_P(PartnersTest, ACompanyClassIsOneOnFile)
{
    const qint64 customer = company("K1", "customer"), maker = company("C1");
    const qint64 ctype = acc().insert("insert into aa_customertype (name, tablecode, parentid, levelcode) "
                                      "values ('大客户', '01', -1, '001')",
                                      {}, "customertypeid");
    const qint64 ptype = acc().insert("insert into aa_providertype (name, tablecode, parentid, levelcode) "
                                      "values ('空调厂', '01', -1, '001')",
                                      {}, "providertypeid");
    struct Case {
        QString set;
        qint64 row;
        bool allowed;
    };
    const Case cases[] = {
        {QStringLiteral("customertypeid=%1").arg(ctype), customer, true},
        {"customertypeid=null", customer, true},
        {"customertypeid=0", customer, true},
        {"customertypeid=-1", customer, false},
        {QStringLiteral("customertypeid=%1").arg(ctype + 1000), customer, false},
        {QStringLiteral("providertypeid=%1").arg(ptype), maker, true},
        {QStringLiteral("providertypeid=%1").arg(ptype + 1000), maker, false},
        {"providertypeid=-5", maker, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        const QString own = id("companyid", c.row);
        const QString before =
            text("select coalesce(customertypeid,0) || '/' || coalesce(providertypeid,0) from aa_company where "
                 "companyid=?",
                 {c.row});
        const Answer a = simple(AA_Update1, {"aa_company", c.set, own, "companyid<0", own, "0"});
        EXPECT_EQ(a.status == S_OK_, c.allowed) << log().toStdString();
        if (!c.allowed) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("该类别不存在，请重新选择！"));
            EXPECT_EQ(text("select coalesce(customertypeid,0) || '/' || coalesce(providertypeid,0) from aa_company "
                           "where companyid=?",
                           {c.row}),
                      before);
        }
    }
    // A new customer of a class that is not on file is not saved.
    const qint64 companies = count("select count(*) from aa_company");
    const Answer a =
        simple(AA_Insert1, {"aa_company", "tablecode,name,customer,customertypeid",
                            QStringLiteral("'K9','新客户',1,%1").arg(ctype + 1000), "", "编号", "companyid"});
    EXPECT_NE(a.status, S_OK_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该类别不存在，请重新选择！"));
    EXPECT_EQ(count("select count(*) from aa_company"), companies);
}

// AA_Update1 on its own changes in a company only what the flag updates, the class
// updates and the logistics editor send, by the roles of every row it selects; the
// record save (AA_MutliTB) still changes the rest. A refusal is a failed save with one
// log line and nothing written.
TEST_P(PartnersTest, LoneCompanyChangesNameOnlyTheColumnsOfTheRowsRoles)
{
    const qint64 customer = company("K1", "customer"), maker = company("C1"), both = company("B1", "customer,provider");
    const qint64 carrier = company("E1", "express");
    const qint64 type = acc().insert("insert into aa_providertype (name, tablecode, parentid, levelcode) "
                                     "values ('空调厂', '01', -1, '001')",
                                     {}, "providertypeid");
    actAs(operatorWith({"0200204", "0200504", "0200704"}));
    struct Case {
        QString set;
        qint64 row; // 0: every company but the walk-in customer
        bool allowed;
    };
    const Case cases[] = {
        {"visit=1,memberflag=1,useflag=0", customer, true},
        {"customertypeid=null,updatetime='2026-12-17 10:00:00',updateopid=1", customer, true},
        {"name='改名'", customer, false},
        {"oldchangenew=1", customer, false},
        {"membercode='M1'", customer, false}, // a column no role changes on its own
        {"oldchangenew=1,countryside=0,shop=0,ichargeflag2=1", maker, true},
        {QStringLiteral("providertypeid=%1").arg(type), maker, true},
        {"name='改名'", maker, false},
        {"memberflag=1", maker, false},
        {"memberflag=1,oldchangenew=1", both, true},
        {"name='改名'", both, false},
        {"name='快运',phone='0756-2',customer=0,creditdays=3", carrier, true},
        {"visit=1", carrier, false},
        {"useflag=0", 0, true},
        {"visit=1", 0, false},
    };
    const char *written = "select count(*) || '/' || sum(visit) || '/' || max(name) || '/' || "
                          "coalesce(max(membercode), '') from aa_company";
    for (const Case &c : cases) {
        const QString &set = c.set;
        SCOPED_TRACE(set.toStdString());
        const QString own = c.row ? id("companyid", c.row) : QStringLiteral("companyid>1");
        const QString before = text(written);
        const int lines = logLines();
        const Answer a = simple(AA_Update1, {"aa_company", set, own, "companyid<0", own, "0"});
        EXPECT_EQ(a.status == S_OK_, c.allowed) << log().toStdString();
        if (!c.allowed) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
            EXPECT_EQ(logLines(), lines + 1);
            EXPECT_EQ(text(written), before);
        }
    }
    EXPECT_EQ(count("select providertypeid from aa_company where companyid=?", {maker}), type);
    EXPECT_EQ(text("select name from aa_company where companyid=?", {carrier}), QStringLiteral("快运"));

    // The manufacturer's record save changes its name.
    Save s;
    s.updateFlag = 1;
    s.updateMaster = 1;
    s.update = {"aa_company", "name='格力电器',namecode='GLDQ'", id("companyid", maker), "companyid<0",
                id("companyid", maker), "companyid", QString::number(maker)};
    ASSERT_EQ(save(s).status, S_OK_) << log().toStdString();
    EXPECT_EQ(text("select name from aa_company where companyid=?", {maker}), QStringLiteral("格力电器"));
}

// A role's add right is taken by a write that gives a company a role it did not play:
// the record editor's change, which always sends provider=1, and the flag update of
// 商场标志 on a manufacturer (the same partners' role) pass with the change right
// alone; making a manufacturer a customer, or a customer a manufacturer, still takes
// that role's add right. A refusal is a failed save with one log line, nothing written.
TEST_P(PartnersTest, ARoleAlreadyPlayedTakesNoAddRight)
{
    const qint64 maker = company("C1"), customer = company("K1", "customer"), both = company("B1", "customer,provider");
    const qint64 shop = company("S1", "shop");
    struct Case {
        const char *what;
        QStringList rights;
        qint64 row;
        QString set;
        bool allowed;
    };
    const Case cases[] = {
        {"the editor's change of a manufacturer", {"0200504"}, maker, "remark='改',provider=1", true},
        {"the editor's change of a shop", {"0200504"}, shop, "remark='改',provider=1", true},
        {"商场标志 on a manufacturer", {"0200504"}, maker, "shop=1", true},
        {"同为客户标志 set again", {"0200504"}, both, "customer=1,useflag=0", true},
        {"同为客户标志 on a manufacturer", {"0200504"}, maker, "customer=1", false},
        {"同为客户标志 with the customers' add right", {"0200504", "0200203"}, maker, "customer=1", true},
        {"a customer made a manufacturer", {"0200204"}, customer, "provider=1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(operatorWith(c.rights));
        const QString own = id("companyid", c.row);
        const QString before =
            text("select remark || '/' || customer || provider || shop from aa_company where companyid=?", {c.row});
        const int lines = logLines();
        const Answer a =
            c.set.startsWith("remark") ? save([&] {
                Save s;
                s.updateFlag = 1;
                s.updateMaster = 1;
                s.update = {"aa_company", c.set, own, "companyid<0", own, "companyid", QString::number(c.row)};
                return s;
            }())
                                       : simple(AA_Update1, {"aa_company", c.set, own, "companyid<0", own, "0"});
        EXPECT_EQ(a.status == S_OK_, c.allowed) << a.result.value(0).toStdString() << log().toStdString();
        if (!c.allowed) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
            EXPECT_EQ(logLines(), lines + 1);
            EXPECT_EQ(
                text("select remark || '/' || customer || provider || shop from aa_company where companyid=?", {c.row}),
                before);
        }
    }
    EXPECT_EQ(count("select provider from aa_company where companyid=?", {shop}), 1);
    EXPECT_EQ(count("select shop + customer * 10 from aa_company where companyid=?", {maker}), 11);
}

// The caller-ID lookup finds a manufacturer or shop whose numbers a clerk typed in the
// full-width mode of his input method (digits, plus, dash, brackets, ideographic
// blanks), as it finds one typed in half width, an international form among them.
TEST_P(PartnersTest, ACallerIsFoundWhateverWidthHisNumbersWereTypedIn)
{
    acc().exec("insert into aa_company (name, provider, tablecode, phone, mobile, fax) values "
               "('格力', 1, 'C1', '（０７５６）８６６１－２３４５', '＋８６　１３９　１２３４　５６７８', null), "
               "('国美', 1, 'C2', '0086 (20) 1111 2222', null, '８０２')");
    acc().exec("update aa_company set shop = 1, provider = 0 where tablecode = 'C2'");
    const struct {
        const char *search, *number, *found;
    } cases[] = {
        {"callerNumber", "075686612345", "格力"}, {"callerNumber", "86612345", "格力"},
        {"callerNumber", "13912345678", "格力"},  {"callerNumber", "02011112222", "国美"},
        {"callerExtension", "802", "国美"},       {"callerExtension", "8661", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.search) + " " + c.number);
        const Answer a = call(
            AA_Query,
            {texts({"0", "0", "44", "1", "", QString::fromLatin1(c.search), QString::fromUtf8(c.number)}), QVariant()},
            1);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList names;
        for (const auto &r : rows.rows)
            names << r.value(rows.fieldIndex(QStringLiteral("name"))).toString();
        EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8(c.found));
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, PartnersTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
