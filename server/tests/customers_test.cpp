// SPDX-License-Identifier: GPL-3.0-or-later
// Customers, devices and logistics companies on both backends: the directory's
// searches over query 31, a customer saved with his devices in one call (numbering,
// changed columns, contract terms of 4000 bytes, a serial number that another device
// has), who may write which company by its roles, the one rule of first serial
// numbers on every path, the warranty refresh and the birthday window on the server's
// date.
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/queries/catalogue.h"

#include <functional>
#include <gtest/gtest.h>
#include <tuple>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::planLines;
using vendrel::server::testing::texts;
using vendrel::server::testing::withParamsWritten;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kDuplicateSn1 = QStringLiteral("【SN1】已存在，请重新输入！");

class CustomersTest : public MethodTest {
protected:
    QString text(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toString(); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    // The codes of query 31's rows for a condition, in key order.
    QStringList list(int number, const QString &condition)
    {
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << "\n" << log().toStdString();
        QStringList codes;
        const RowPacket &rows = fx->session().queryClt;
        const int col = rows.fieldIndex(number == 74 ? QStringLiteral("sn1") : QStringLiteral("tablecode"));
        for (const auto &r : rows.rows)
            codes << r.value(col).toString();
        return codes;
    }


    // The walk-in customer, which every account set holds as company 1, under this suite's code.
    void walkIn()
    {
        acc().exec("update aa_company set tablecode='LS', name='LS' where companyid=1");
        ASSERT_EQ(count("select count(*) from aa_company where companyid=1 and customer=1"), 1);
    }
    qint64 company(const QString &code, const QStringList &roles = {QStringLiteral("customer")})
    {
        return acc().insert(QStringLiteral("insert into aa_company (tablecode, name, %1) values (?, ?%2)")
                                .arg(roles.join(','), QStringLiteral(", 1").repeated(roles.size())),
                            {code, code}, "companyid");
    }
    qint64 device(qint64 customer, const QString &sn1)
    {
        return acc().insert("insert into aa_devicedetail (customerid, sn1) values (?, ?)", {customer, sn1},
                            "devicedetailid");
    }

    // A customer's save: insert (updateFlag 0) with his code drawn or not, or change.
    struct Save {
        int updateFlag = 0, updateMaster = 0;
        QStringList numbering{"0", "1", "1"};
        QStringList insert, update;
        QStringList inserted, changed, deleted; // device rows: 5, 4 and 1 strings each
    };
    Answer save(const Save &s)
    {
        const auto n = [](const QStringList &rows, int per) { return QString::number(rows.size() / per); };
        return call(AA_MutliTB,
                    {s.updateFlag, s.updateMaster, texts({"0", "0", "0", "0", "", "0"}), QVariant(), texts(s.numbering),
                     texts(s.insert), texts(s.update), 1, texts({"aa_devicedetail", ""}),
                     texts({n(s.inserted, 5), ""}), texts(s.inserted), texts({n(s.changed, 4), ""}), texts(s.changed),
                     texts({n(s.deleted, 1), ""}), texts(s.deleted), QVariant()},
                    15);
    }
    static QStringList newDevice(const QString &sn1)
    {
        return {"sn1,linkman", QStringLiteral("'%1','张三'").arg(sn1), "devicedetailid=0", "", "devicedetailid"};
    }
};

// The directory's search modes and tree click over query 31; the scope the server
// keeps for an operator bound to departments in the directory (1031) and its print:
// the customers whose salesman he is, while the pickers' 31 lists every customer.
TEST_P(CustomersTest, DirectorySearchesAndDepartmentFilter)
{
    walkIn();
    const qint64 east = acc().insert("insert into aa_customertype (name, levelcode) values ('华东', '001')", {},
                                     "customertypeid");
    const qint64 shanghai = acc().insert("insert into aa_customertype (name, levelcode) values ('上海', '001001')", {},
                                         "customertypeid");
    const qint64 dept = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    // Operators who may log in: a member who may not acts with no rights.
    const qint64 seller = acc().insert(
        "insert into aa_staff (tablecode, name, namecode, loginflag) values ('Y1', '王五', 'WW', 1)", {}, "staffid");
    const qint64 viewer =
        acc().insert("insert into aa_staff (tablecode, name, loginflag) values ('Y2', '赵六', 1)", {}, "staffid");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?), (?, ?)",
               {seller, dept, viewer, dept});
    // Both may print the directory (0200206), so that the print shows what the scope leaves.
    const qint64 printers = acc().insert("insert into xt_authority (name, sysflag) values ('打印', 0)", {}, "authorityid");
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '0200206')", {printers});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?), (?, ?)",
               {seller, printers, viewer, printers});
    acc().exec("insert into aa_company (tablecode, name, namecode, fullname, customer, phone, membercode, memberflag, "
               "totalintegral, customertypeid, salesmanid) values ('K1', 'O''Neil', 'ON', '上海奥尼尔', 1, '021-555', "
               "'M100', 1, 150, ?, ?)",
               {shanghai, seller});
    acc().exec("insert into aa_company (tablecode, name, namecode, customer, phone, totalintegral, customertypeid) "
               "values ('K2', '李四', 'LS', 1, '0571-888', 99, ?)",
               {east});
    acc().exec("insert into aa_company (tablecode, name, provider) values ('C1', '格力', 1)");
    device(count("select companyid from aa_company where tablecode='K2'"), "SN-777");

    const QString customers = QStringLiteral(" and a.customer=1 and a.companyid>1");
    struct Case {
        QString condition;
        QStringList codes;
    };
    const Case cases[] = {
        {" 1=1" + customers, {"K1", "K2"}},
        {" a.tablecode like '%K2%'" + customers, {"K2"}},
        {" a.membercode like '%M1%' and memberflag=1" + customers, {"K1"}},
        {" (a.name like '%O''Neil%' or a.namecode like '%O''Neil%' or a.fullname like '%O''Neil%')" + customers, {"K1"}},
        {" (a.name like '%奥尼%' or a.namecode like '%奥尼%' or a.fullname like '%奥尼%')" + customers, {"K1"}},
        {" (f.name like '%WW%' or f.namecode like '%WW%')" + customers, {"K1"}},
        {" a.phone like '%0571%'" + customers, {"K2"}},
        {" exists (select 1 from aa_devicedetail aa where a.companyid=aa.customerid and aa.sn1 like '%777%')" + customers,
         {"K2"}},
        {" a.totalintegral>=100" + customers, {"K1"}},
        {" 1=1 and e.levelcode like '001001%'" + customers, {"K1"}},
        {" (a.customer=1 and e.levelcode like '001%' and a.companyid>1)", {"K1", "K2"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(list(31, c.condition), c.codes) << c.condition.toStdString();
        EXPECT_EQ(list(1031, c.condition), c.codes) << "an administrator has no scope";
    }
    // The print of the listed customers holds the list's rows; the walk-in customer
    // never, whatever the condition.
    const auto printed = [&](const QString &condition) {
        QStringList codes;
        const Answer a = call(PR_Print, {texts({"7", "802", "0", "0", condition, "1", ""})}, -1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        for (const auto &r : rows.rows)
            codes << r.value(rows.fieldIndex(QStringLiteral("tablecode"))).toString();
        return codes;
    };
    const QString all = QStringLiteral(" (a.customer=1 and a.companyid>1)");
    EXPECT_EQ(printed(all), (QStringList{"K1", "K2"}));
    EXPECT_EQ(printed(" a.companyid<=1"), QStringList{});
    // A print that reads a bounded number of rows (the request's eighth text) gets the
    // first of them in the list's order, read as the list's first page; a bound that is
    // empty or no number reads them all, as an older client's request does.
    struct Bound {
        const char *bound;
        QStringList codes;
    } const bounds[] = {
        {"1", {"K1"}}, {"2", {"K1", "K2"}}, {"9", {"K1", "K2"}}, {"", {"K1", "K2"}}, {"x", {"K1", "K2"}}};
    for (const Bound &b : bounds) {
        const Answer a = call(PR_Print, {texts({"7", "802", "0", "0", all, "1", "", b.bound})}, -1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        QStringList codes;
        const RowPacket &rows = fx->session().queryClt;
        for (const auto &r : rows.rows)
            codes << r.value(rows.fieldIndex(QStringLiteral("tablecode"))).toString();
        EXPECT_EQ(codes, b.codes) << "bound " << b.bound;
    }
    // Bound to a department, the seller sees his own customers in the directory and its
    // print, the viewer none; both find every customer through the pickers' query.
    for (const auto &[who, own] : {std::pair{seller, QStringList{"K1"}}, std::pair{viewer, QStringList{}}}) {
        actAs(who);
        EXPECT_EQ(list(1031, all), own);
        EXPECT_EQ(list(1031, " 1=1" + customers), own);
        EXPECT_EQ(printed(all), own);
        EXPECT_EQ(list(31, all), (QStringList{"K1", "K2"}));
    }
    actAs(seller, true);
    EXPECT_EQ(list(1031, all), (QStringList{"K1", "K2"}));
    EXPECT_EQ(call(PR_Print, {texts({"7", "802", "0", "0", " a.companyid=1; drop table aa_company", "1", ""})}, -1)
                  .status,
              E_FAIL_);
    EXPECT_EQ(simple(AA_Query, {"0", "0", "31", "1", " a.companyid=1; drop table aa_company"}).status, E_FAIL_);

    // The partner picker's tree and the logistics directory read their own roles.
    EXPECT_EQ(list(32, " a.useflag=0 and (a.provider=1 or a.shop=1) and a.companyid>1"), QStringList{"C1"});
    EXPECT_EQ(list(33, " 1=1 and a.express=1 and a.companyid>1"), QStringList{});
}

// A new customer draws his code from series 1 and keeps his devices; a change sends
// only what changed; a change of devices alone leaves the customer as he was; the
// contract terms hold 4000 bytes within a full save.
TEST_P(CustomersTest, CustomerSavedWithHisDevicesInOneCall)
{
    walkIn();
    const QString terms(2000, QChar(0x6761)); // 条, 4000 bytes
    Save s;
    s.numbering = {"1", "1", "1"};
    QStringList columns, values;
    for (const char *c : {"fullname", "linkman", "phone", "mobile", "adr", "fax", "e_mail", "membercode", "zip", "url",
                          "qq", "remark", "bank", "bankno", "taxno", "userdef1", "userdef2", "userdef3", "userdef4",
                          "userdef5"}) {
        columns << QString::fromLatin1(c);
        const int length = c == QByteArray("remark") ? 250 : c == QByteArray("zip") ? 5 : 25;
        values << QStringLiteral("'%1'").arg(QString(length, QChar(0x5ba2)));
    }
    s.insert = {"aa_company",
                columns.join(',') + ",name,namecode,visit,memberflag,content,customer,startdate,updatetime,updateopid,"
                                    "tablecode",
                values.join(',') + ",'客户A','KHA',-1,0,'" + terms + "',1,'2026-12-17','2026-12-17 10:00:00',1",
                "tablecode=''", "编号", "companyid", "0"};
    s.inserted = newDevice("SN-1") + newDevice("SN-2");
    Answer a = save(s);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const qint64 id = a.result[1].toLongLong();
    EXPECT_EQ(a.result[2], QStringLiteral("KH0001"));
    EXPECT_EQ(text("select tablecode from aa_company where companyid=?", {id}), QStringLiteral("KH0001"));
    EXPECT_EQ(text("select content from aa_company where companyid=?", {id}), terms);
    EXPECT_EQ(count("select visit from aa_company where companyid=?", {id}), 1);
    EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid=?", {id}), 2);

    // A whole change with the terms of 4000 bytes fits the master's SET list.
    Save change;
    change.updateFlag = 1;
    change.updateMaster = 1;
    QStringList set;
    for (int i = 0; i < columns.size(); ++i)
        set << columns[i] + '=' + values[i];
    change.update = {"aa_company",
                     set.join(',') + ",memberflag=-1,updatetime='2026-12-17 10:00:00',updateopid=1,content='" + terms +
                         "'",
                     QStringLiteral("companyid=%1").arg(id), "companyid<0", QStringLiteral("companyid=%1").arg(id),
                     "companyid", QString::number(id)};
    a = save(change);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select memberflag from aa_company where companyid=?", {id}), 1);

    // Deleting one device alone: the SET list travels but is not run.
    const qint64 first = count("select min(devicedetailid) from aa_devicedetail where customerid=?", {id});
    Save devices;
    devices.updateFlag = 1;
    devices.update = {"aa_company", "name='改名'", QStringLiteral("companyid=%1").arg(id), "companyid<0",
                      QStringLiteral("companyid=%1").arg(id), "companyid", QString::number(id)};
    devices.deleted = {QStringLiteral("devicedetailid=%1").arg(first)};
    a = save(devices);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    EXPECT_EQ(text("select name from aa_company where companyid=?", {id}), QStringLiteral("客户A"));
    EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid=?", {id}), 1);

    // A serial number that another device has, in the grid: nothing of the save stays.
    const qint64 other = company("K9");
    device(other, "SN-OTHER");
    Save clash = devices;
    clash.updateMaster = 1;
    clash.deleted.clear();
    clash.inserted = newDevice("SN-3") + newDevice("SN-OTHER");
    a = save(clash);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], kDuplicateSn1);
    EXPECT_EQ(text("select name from aa_company where companyid=?", {id}), QStringLiteral("客户A"));
    EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid=?", {id}), 1);
    // Two new rows of the grid with one serial number clash with each other too.
    clash.inserted = newDevice("SN-4") + newDevice("SN-4");
    EXPECT_EQ(save(clash).status, E_FAIL_);
    // A changed row taking another's number as well.
    clash.inserted.clear();
    const qint64 kept = count("select devicedetailid from aa_devicedetail where customerid=?", {id});
    clash.changed = {"sn1='SN-OTHER'", QStringLiteral("devicedetailid=%1").arg(kept), "devicedetailid=0",
                     QStringLiteral("devicedetailid=%1").arg(kept)};
    EXPECT_EQ(save(clash).status, E_FAIL_);
    EXPECT_EQ(text("select sn1 from aa_devicedetail where devicedetailid=?", {kept}), QStringLiteral("SN-2"));
}

// Balances and points are never written by a client; the walk-in customer stays.
TEST_P(CustomersTest, ServerKeptColumnsAndTheWalkInCustomer)
{
    walkIn();
    const qint64 k = company("K1");
    const QString own = QStringLiteral("companyid=%1").arg(k);
    for (const char *set : {"ar=5", "ap=5", "balance=5", "totalintegral=5"}) {
        const Answer a = simple(AA_Update1, {"aa_company", QString::fromLatin1(set), own, "companyid<0", own, "0"});
        EXPECT_EQ(a.status, E_FAIL_) << set;
    }
    EXPECT_EQ(simple(AA_Insert1, {"aa_company", "name,customer,balance", "'X',1,9", "", "", "companyid"}).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_company where balance <> 0 or totalintegral <> 0"), 0);
    EXPECT_EQ(simple(AA_Delete1, {"aa_company", "companyid=1"}).status, E_FAIL_);
    EXPECT_EQ(simple(AA_Delete1, {"aa_company", "companyid<=1"}).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_company where companyid=1"), 1);
}

// A company's opening date (startdate) is the server's day of its insert, whatever the
// editor's clock says: the customer editor's save with devices, the quick add's insert
// and the partner editor's all send their own day; no change moves it afterwards.
TEST_P(CustomersTest, TheOpeningDateIsTheServersDayOfTheInsert)
{
    fx->clock().set(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 30)));
    const auto opened = [&](qint64 id) {
        return count("select count(*) from aa_company where companyid=? and startdate >= '2026-12-17' and "
                     "startdate < '2026-12-17 00:00:01'",
                     {id});
    };
    Save withDevices;
    withDevices.insert = {"aa_company", "name,customer,startdate,updatetime,updateopid,tablecode",
                          "'客户A',1,'2001-01-01','2001-01-01 10:00:00',1,'KA'", "tablecode='KA'", "编号", "companyid", "0"};
    withDevices.inserted = newDevice("SN-OPEN");
    Answer a = save(withDevices);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const qint64 customer = a.result[1].toLongLong();
    const struct {
        const char *what, *columns, *values;
    } inserts[] = {
        {"the quick add", "name,customer,startdate", "'客户B',1,'2030-05-05'"},
        {"the partner editor", "name,provider,startdate,tablecode", "'厂商C',1,'2001-01-01','CC'"},
        {"an insert without the date", "name,customer", "'客户D',1"},
    };
    QList<qint64> ids{customer};
    for (const auto &i : inserts) {
        SCOPED_TRACE(i.what);
        a = simple(AA_Insert1, {"aa_company", QString::fromLatin1(i.columns), QString::fromUtf8(i.values), "", "",
                                "companyid"});
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
        ids << a.result[1].toLongLong();
    }
    for (qint64 id : ids)
        EXPECT_EQ(opened(id), 1) << id;

    // The editor's save of a change that names the date changes the rest; the date stays.
    fx->clock().set(QDateTime(QDate(2027, 1, 3), QTime(8, 0)));
    const QString own = QStringLiteral("companyid=%1").arg(customer);
    Save change;
    change.updateFlag = 1;
    change.updateMaster = 1;
    change.update = {"aa_company", "name='客户E',startdate='2001-01-01'", own, "companyid<0", own, "companyid",
                     QString::number(customer)};
    a = save(change);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    EXPECT_EQ(text("select name from aa_company where companyid=?", {customer}), QStringLiteral("客户E"));
    EXPECT_EQ(opened(customer), 1);
}

// A company's author (opid) is the operator who added it, on every road a company is
// added by (the customer editor's save with devices, the partner editor's insert, the
// logistics editor's insert with a drawn code); what a request sends there is dropped,
// and no change moves it afterwards. A member named as a company's author is kept from
// deletion, so no client names one.
TEST_P(CustomersTest, TheAuthorIsTheOperatorWhoAddedTheCompany)
{
    const qint64 other = acc().insert("insert into aa_staff (tablecode, name) values ('Y9', '旁人')", {}, "staffid");
    const qint64 clerk = operatorWith({"0200203", "0200204", "0200303", "0200503", "0200504", "0200703", "0200704"});
    actAs(clerk);
    const QString stranger = QString::number(other);
    QList<qint64> ids;
    Save customer;
    customer.insert = {
        "aa_company", "name,customer,opid,tablecode", "'客户A',1," + stranger, "tablecode=''", "编号", "companyid",
        "0"};
    customer.numbering = {"1", "1", "1"};
    customer.inserted = newDevice("SN-AUTHOR");
    Answer a = save(customer);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    ids << a.result[1].toLongLong();
    a = simple(AA_Insert1,
               {"aa_company", "name,provider,tablecode,opid", "'厂商B',1,'CB'," + stranger, "", "", "companyid"});
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    ids << a.result[1].toLongLong();
    a = simple(AA_Insert2, {"aa_company", "name,express,opid,tablecode", "'物流C',1," + stranger, "tablecode=''",
                            "编号", "companyid", "1", "3", QString::number(clerk)});
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    ids << a.result[1].toLongLong();
    for (qint64 id : ids)
        EXPECT_EQ(count("select opid from aa_company where companyid=?", {id}), clerk) << id;

    // A change naming the author changes the rest; the author stays.
    for (qint64 id : ids) {
        const QString own = QStringLiteral("companyid=%1").arg(id);
        a = simple(AA_Update1, {"aa_company", "useflag=1,opid=" + stranger, own, "companyid<0", own, "0"});
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
        EXPECT_EQ(count("select useflag from aa_company where companyid=?", {id}), 1);
        EXPECT_EQ(count("select opid from aa_company where companyid=?", {id}), clerk) << id;
    }
    actAs(1, true);
    EXPECT_EQ(simple(AA_Delete1, {"aa_staff", "staffid=" + stranger}).status, S_OK_) << log().toStdString();
}

// 积分明细 over query 62: a customer's ledger rows (" a.customerid=" + the customer)
// with the kind's name, the customer's name and card number and the operator, oldest
// first and paged; conditions may name the customer (b) too. An operator bound to
// departments sees the points of his own customers only, as in the directory.
TEST_P(CustomersTest, PointsLedgerOfOneCustomerWithinTheDirectoryScope)
{
    const qint64 dept = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 clerk = operatorWith({"0200203"}, QStringLiteral("积分员"));
    const qint64 seller = operatorWith({}, QStringLiteral("王五"));
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {seller, dept});
    const qint64 mine = acc().insert("insert into aa_company (tablecode, name, customer, membercode, memberflag, "
                                     "salesmanid) values ('K1', '张三', 1, 'M100', 1, ?)",
                                     {seller}, "companyid");
    const qint64 other = company("K2");
    actAs(clerk);
    for (const auto &[customer, type, points] :
         {std::tuple{mine, "0", "100"}, std::tuple{mine, "1", "30"}, std::tuple{other, "0", "5"}}) {
        const QStringList r = {type, QString::number(customer), type, "0", points, "", "2024-05-01", "0", ""};
        ASSERT_EQ(call(AA_Insert3, {texts(r)}, -1).status, S_OK_) << log().toStdString();
    }
    const QString ofMine = QStringLiteral(" a.customerid=%1").arg(mine);
    const QString ofOther = QStringLiteral(" a.customerid=%1").arg(other);
    // The rows' points in order, each with its kind's name.
    const auto ledger = [&](const QString &condition, int paged = 0, int page = 1) {
        const Answer a = simple(AA_Query, {QString::number(paged), "0", "62", QString::number(page), condition});
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << "\n" << log().toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, QStringLiteral("qty")).toString().section('.', 0, 0) + " " +
                       rows.value(r, QStringLiteral("by_billtype")).toString();
        return out;
    };
    const QStringList minePoints = {"100 手工增加", "-30 手工减少"};
    const QStringList otherPoints = {"5 手工增加"};
    struct Case {
        QString condition;
        QStringList rows;
    };
    const Case cases[] = {
        {ofMine, minePoints},
        {ofOther, otherPoints},
        {" 1=1", minePoints + otherPoints},
        {" b.membercode like '%M10%'", minePoints},
        {ofMine + " and a.referbilltype=1", {"-30 手工减少"}},
        {" a.qty<0", {"-30 手工减少"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ledger(c.condition), c.rows) << c.condition.toStdString();

    // A row as the history shows it.
    ledger(ofMine);
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.value(0, QStringLiteral("customerid")).toLongLong(), mine);
    EXPECT_EQ(rows.value(0, QStringLiteral("by_customer")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(rows.value(0, QStringLiteral("by_membercode")).toString(), QStringLiteral("M100"));
    EXPECT_EQ(rows.value(1, QStringLiteral("by_op")).toString(), QStringLiteral("积分员"));
    EXPECT_EQ(rows.value(1, QStringLiteral("opid")).toLongLong(), clerk);
    EXPECT_EQ(rows.value(1, QStringLiteral("referbilltype")).toInt(), 1);
    EXPECT_EQ(rows.value(1, QStringLiteral("referbillid")).toInt(), 0);
    EXPECT_EQ(rows.value(1, QStringLiteral("billcode")).toString(), QString());

    // One row a page: the second page holds the later row, with exact counts.
    acc().exec("update xt_accountset set pagecount = 1");
    EXPECT_EQ(ledger(ofMine, 1, 2), QStringList{"-30 手工减少"});
    const Answer counted = simple(AA_Query, {"1", "0", "62", "2", ofMine});
    EXPECT_EQ(counted.result.mid(0, 2), (QStringList{"2", "2"}));
    acc().exec("update xt_accountset set pagecount = 30");

    // Bound to a department, the seller sees his own customer's points only; an operator
    // bound to none sees every customer's.
    actAs(seller);
    EXPECT_EQ(ledger(" 1=1"), minePoints);
    EXPECT_EQ(ledger(ofOther), QStringList{});
    actAs(clerk);
    EXPECT_EQ(ledger(ofOther), otherPoints);

    // The ledger's company column is named customerid in the list; its table's own
    // name and statements are refused.
    for (const QString &refused : {QStringLiteral(" a.companyid=1"), ofMine + "; delete from aa_integraldetail"})
        EXPECT_EQ(simple(AA_Query, {"0", "0", "62", "1", refused}).status, E_FAIL_) << refused.toStdString();
    EXPECT_EQ(count("select count(*) from aa_integraldetail"), 3);
}

// Who writes a company: the add right of every role it is given, the change or delete
// right of a role it plays.
TEST_P(CustomersTest, RolesDecideWhoWritesACompany)
{
    const qint64 customerClerk = operatorWith({"0200203", "0200204", "0200205"});
    const qint64 partnerClerk = operatorWith({"0200503", "0200504", "0200505"});
    const qint64 expressClerk = operatorWith({"0200703", "0200704"});
    walkIn();
    const qint64 k = company("K1"), c = company("C1", {"provider"}), both = company("B1", {"customer", "provider"});
    const auto id = [](qint64 x) { return QStringLiteral("companyid=%1").arg(x); };
    struct Case {
        qint64 op;
        int dispid;
        QStringList request;
        bool allowed;
        // The answer of a refusal: the method's default text when a role's right is wanting,
        // the missing right when the clerk holds no such right for any role.
        const char *refusal = nullptr;
    };
    const Case cases[] = {
        {customerClerk, AA_Insert1, {"aa_company", "name,customer", "'新客',1", "", "", "companyid"}, true},
        {customerClerk,
         AA_Insert1,
         {"aa_company", "name,customer,provider", "'新客',1,-1", "", "", "companyid"},
         false},
        {expressClerk, AA_Insert1, {"aa_company", "name,express", "'快运',1", "", "", "companyid"}, true},
        {expressClerk, AA_Insert1, {"aa_company", "name,customer", "'快运',1", "", "", "companyid"}, false},
        {partnerClerk, AA_Insert1, {"aa_company", "name,shop", "'商场',1", "", "", "companyid"}, true},
        {customerClerk, AA_Update1, {"aa_company", "visit=1", id(k), "companyid<0", id(k), "0"}, true},
        {customerClerk, AA_Update1, {"aa_company", "provider=-1", id(k), "companyid<0", id(k), "0"}, false},
        {customerClerk, AA_Update1, {"aa_company", "useflag=1", id(c), "companyid<0", id(c), "0"}, false},
        {partnerClerk, AA_Update1, {"aa_company", "useflag=1", id(both), "companyid<0", id(both), "0"}, true},
        {expressClerk, AA_Update1, {"aa_company", "useflag=1", id(k), "companyid<0", id(k), "0"}, false},
        {customerClerk,
         AA_Update1,
         {"aa_company", "useflag=1", "companyid>1", "companyid<0", "companyid>1", "0"},
         false},
        {customerClerk, AA_Delete1, {"aa_company", id(c)}, false},
        {expressClerk, AA_Delete1, {"aa_company", id(k)}, false, "您没有此项权限，请联系管理员！"},
        {partnerClerk, AA_Delete1, {"aa_company", id(c)}, true},
        {customerClerk, AA_Delete1, {"aa_company", id(k)}, true},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.request.join('|').toStdString());
        actAs(x.op);
        const qint64 before = count("select count(*) from aa_company");
        const Answer a = simple(x.dispid, x.request);
        EXPECT_EQ(a.status == S_OK_, x.allowed) << log().toStdString();
        if (!x.allowed) {
            EXPECT_EQ(a.result.value(0), x.refusal                ? QString::fromUtf8(x.refusal)
                                         : x.dispid == AA_Delete1 ? QStringLiteral("删除失败！")
                                                                  : kSaveFailed);
            EXPECT_EQ(count("select count(*) from aa_company"), before);
            EXPECT_EQ(count("select count(*) from aa_company where provider=1 and customer=1"), 1);
        }
    }
}

// An operator bound to departments sees in the customer directory only his own
// customers: he changes and deletes only those, one by one or as marked rows; a
// customer that is also a manufacturer stays the partner directory's too.
TEST_P(CustomersTest, ABoundOperatorChangesOnlyTheCustomersOfHisDirectory)
{
    const qint64 bound = operatorWith({"0200204", "0200205"}, QStringLiteral("业务员甲"));
    const qint64 other = operatorWith({}, QStringLiteral("业务员乙"));
    const qint64 department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, department});
    walkIn();
    const qint64 mine = company("K1"), theirs = company("K2"), nobodys = company("K3"),
                 both = company("B1", {"customer", "provider"});
    acc().exec("update aa_company set salesmanid=? where companyid=?", {bound, mine});
    acc().exec("update aa_company set salesmanid=? where companyid in (?, ?)", {other, theirs, both});
    const auto id = [](qint64 x) { return QStringLiteral("companyid=%1").arg(x); };
    actAs(bound);
    struct Case {
        int dispid;
        QStringList request;
        bool allowed;
    };
    const QString marked = QStringLiteral("%1,%2").arg(mine).arg(theirs);
    const Case cases[] = {
        {AA_Update1, {"aa_company", "visit=1", id(theirs), "companyid<0", id(theirs), "0"}, false},
        {AA_Update1, {"aa_company", "visit=1", id(nobodys), "companyid<0", id(nobodys), "0"}, false},
        {AA_Update1, {"aa_company", "visit=1", "", "", "", "0", "", "", "", "", marked}, false},
        {AA_Delete1, {"aa_company", id(theirs)}, false},
        {AA_Update1, {"aa_company", "visit=1", id(mine), "companyid<0", id(mine), "0"}, true},
        {AA_Update1, {"aa_company", "useflag=1", id(both), "companyid<0", id(both), "0"}, true},
        {AA_Delete1, {"aa_company", id(mine)}, true},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.request.join('|').toStdString());
        const QString before = acc().scalar("select count(*) || '/' || sum(visit) from aa_company").toString();
        const Answer a = simple(x.dispid, x.request);
        EXPECT_EQ(a.status == S_OK_, x.allowed) << log().toStdString();
        if (!x.allowed) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
            EXPECT_EQ(acc().scalar("select count(*) || '/' || sum(visit) from aa_company").toString(), before);
        }
    }
}

// A non-empty first serial number belongs to one device, on insert and change;
// empty and blank ones never clash.
TEST_P(CustomersTest, OneDevicePerFirstSerialNumber)
{
    const qint64 k = company("K1");
    const QString c = QString::number(k);
    struct Case {
        QStringList request;
        int dispid;
        bool allowed;
    };
    device(k, "A-1");
    const qint64 second = device(k, "B-2");
    const QString own = QStringLiteral("devicedetailid=%1").arg(second);
    const Case cases[] = {
        {{"aa_devicedetail", "customerid,sn1", c + ",'A-1'", "devicedetailid<0", "SN1", "devicedetailid"}, AA_Insert1, false},
        {{"aa_devicedetail", "customerid,sn1", c + ",'A-10'", "devicedetailid<0", "SN1", "devicedetailid"}, AA_Insert1, true},
        {{"aa_devicedetail", "customerid,sn1", c + ",''", "devicedetailid<0", "SN1", "devicedetailid"}, AA_Insert1, true},
        {{"aa_devicedetail", "customerid,sn1", c + ",''", "devicedetailid<0", "SN1", "devicedetailid"}, AA_Insert1, true},
        {{"aa_devicedetail", "customerid,sn1", c + ",' '", "devicedetailid<0", "SN1", "devicedetailid"}, AA_Insert1, true},
        {{"aa_devicedetail", "customerid,sn1", c + ",' '", "devicedetailid<0", "SN1", "devicedetailid"}, AA_Insert1, true},
        {{"aa_devicedetail", "sn1='A-1'", own, "devicedetailid<0", own, "0"}, AA_Update1, false},
        {{"aa_devicedetail", "sn1='B-2',remark='同号'", own, "devicedetailid<0", own, "0"}, AA_Update1, true},
    };
    for (const Case &x : cases) {
        const Answer a = simple(x.dispid, x.request);
        EXPECT_EQ(a.status == S_OK_, x.allowed) << x.request.join('|').toStdString() << log().toStdString();
        if (!x.allowed)
            EXPECT_EQ(a.result.value(0), kDuplicateSn1);
    }
    EXPECT_EQ(count("select count(*) from aa_devicedetail where sn1='A-1'"), 1);
}

// A non-blank company code belongs to one company, whatever duplicate test the request
// carries ("companyid<0" tests none): on insert, change and a customer's save, for
// customers, manufacturers and logistics companies alike; blank codes never clash.
TEST_P(CustomersTest, OneCompanyPerCode)
{
    walkIn();
    // other: a logistics company, whose editor changes it through AA_Update1.
    const qint64 k = company("K1"), other = company("K2", {"express"});
    company("C1", {"provider"});
    company("KH5");
    company(QStringLiteral("ＷＬ９"), {"express"}); // filed in full width before
    const QString own = QStringLiteral("companyid=%1").arg(other);
    struct Case {
        int dispid;
        QStringList request;
        bool allowed;
    };
    const Case cases[] = {
        {AA_Insert1,
         {"aa_company", "tablecode,name,customer", "'K1','新客',1", "companyid<0", "编号", "companyid"},
         false},
        {AA_Insert1, {"aa_company", "tablecode,name,express", "'C1','快运',1", "", "", "companyid"}, false},
        {AA_Insert1,
         {"aa_company", "tablecode,name,customer", "'K10','新客',1", "companyid<0", "编号", "companyid"},
         true},
        {AA_Insert1,
         {"aa_company", "tablecode,name,customer", "'','空一',1", "companyid<0", "编号", "companyid"},
         true},
        {AA_Insert1,
         {"aa_company", "tablecode,name,customer", "'','空二',1", "companyid<0", "编号", "companyid"},
         true},
        {AA_Insert1,
         {"aa_company", "tablecode,name,customer", "' ','空三',1", "companyid<0", "编号", "companyid"},
         true},
        {AA_Insert1,
         {"aa_company", "tablecode,name,customer", "' ','空四',1", "companyid<0", "编号", "companyid"},
         true},
        // The same letters and digits in the other width (an input method's full-width
        // mode), wholly or in part, are the same code.
        {AA_Insert1,
         {"aa_company", "tablecode,name,customer", "'Ｋ１','宽一',1", "companyid<0", "编号", "companyid"},
         false},
        {AA_Insert1,
         {"aa_company", "tablecode,name,customer", "'KＨ５','宽二',1", "companyid<0", "编号", "companyid"},
         false},
        {AA_Insert1,
         {"aa_company", "tablecode,name,express", "'WL9','宽三',1", "companyid<0", "编号", "companyid"},
         false},
        {AA_Insert1,
         {"aa_company", "tablecode,name,customer", "'Ｋ１０１','宽四',1", "companyid<0", "编号", "companyid"},
         true},
        {AA_Update1, {"aa_company", "tablecode='Ｋ１'", own, "companyid<0", own, "0"}, false},
        {AA_Update1, {"aa_company", "tablecode='K1'", own, "companyid<0", own, "0"}, false},
        {AA_Update1, {"aa_company", "tablecode='K2',remark='原号'", own, "companyid<0", own, "0"}, true},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.request.join('|').toStdString());
        const qint64 before = count("select count(*) from aa_company");
        const Answer a = simple(x.dispid, x.request);
        EXPECT_EQ(a.status == S_OK_, x.allowed) << log().toStdString();
        if (!x.allowed) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("【编号】已存在，请重新输入！"));
            EXPECT_EQ(count("select count(*) from aa_company"), before);
        }
    }
    EXPECT_EQ(text("select tablecode from aa_company where companyid=?", {other}), QStringLiteral("K2"));

    // A customer's save typing a code another company has, with its devices: nothing stays.
    Save typed;
    typed.insert = {"aa_company", "tablecode,name,customer", "'K1','同号',1", "companyid<0", "编号", "companyid", "0"};
    typed.inserted = newDevice("SN-K1");
    Answer a = save(typed);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("【编号】已存在，请重新输入！"));
    EXPECT_EQ(count("select count(*) from aa_company where name='同号'"), 0);
    EXPECT_EQ(count("select count(*) from aa_devicedetail"), 0);
    // Companies without a code are on file (the cases above): the editors' test of their
    // empty code box finds them, yet a code the server draws is no duplicate of theirs.
    // A code filed in full width that the series draws next is passed over: the save
    // takes the code after it, and so does the next one (the series never jams on it).
    ASSERT_GE(count("select count(*) from aa_company where tablecode=''"), 1);
    a = simple(AA_Insert2, {"aa_company", "name,express,tablecode", "'编号物流',1", "tablecode=''", "编号", "companyid",
                            "1", "3", "1"});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(a.result.value(2), QStringLiteral("WL0001"));
    company(QStringLiteral("ＫＨ０００１"));
    for (const char *expected : {"KH0002", "KH0003"}) {
        Save drawn;
        drawn.numbering = {"1", "1", "1"};
        drawn.insert = {"aa_company", "name,customer,tablecode", "'编号新客',1", "tablecode=''", "编号", "companyid",
                        "0"};
        a = save(drawn);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(a.result.value(2), QString::fromLatin1(expected));
    }
    // A change of his code to another's within his save, in either width.
    for (const QString &code : {QStringLiteral("C1"), QStringLiteral("Ｃ１")}) {
        SCOPED_TRACE(code.toStdString());
        Save change;
        change.updateFlag = 1;
        change.updateMaster = 1;
        change.update = {"aa_company",
                         "tablecode='" + code + "'",
                         QStringLiteral("companyid=%1").arg(k),
                         "companyid<0",
                         QStringLiteral("companyid=%1").arg(k),
                         "companyid",
                         QString::number(k)};
        a = save(change);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("【编号】已存在，请重新输入！"));
        EXPECT_EQ(text("select tablecode from aa_company where companyid=?", {k}), QStringLiteral("K1"));
    }
}

// A member card number belongs to one customer: the retail desk takes the first customer
// holding the number it is given. A save naming a number another company holds is
// refused with nothing of it written (its devices neither); blanks hold no number; a
// pair filed before does not stop a save that leaves the numbers as they are.
TEST_P(CustomersTest, OneCustomerPerMemberCard)
{
    walkIn();
    const qint64 holder = company("K1"), other = company("K2"), old1 = company("K3"), old2 = company("K4");
    acc().exec("update aa_company set membercode='M1', memberflag=1 where companyid=?", {holder});
    acc().exec("update aa_company set membercode='M9' where companyid in (?, ?)", {old1, old2});
    const auto change = [&](qint64 id, const QString &set) {
        Save s;
        s.updateFlag = 1;
        s.updateMaster = 1;
        const QString own = QStringLiteral("companyid=%1").arg(id);
        s.update = {"aa_company", set, own, "companyid<0", own, "companyid", QString::number(id)};
        return save(s);
    };
    const auto insert = [&](const QString &code, const QString &card) {
        Save s;
        s.insert = {"aa_company",
                    "tablecode,name,customer,membercode,memberflag",
                    QStringLiteral("'%1','新客',1,'%2',1").arg(code, card),
                    "tablecode='" + code + "'",
                    "编号",
                    "companyid",
                    "0"};
        s.inserted = newDevice("SN-" + code);
        return save(s);
    };
    struct Case {
        const char *what;
        std::function<Answer()> run;
        bool allowed;
    };
    const Case cases[] = {
        {"a new customer with a held number", [&] { return insert("N1", "M1"); }, false},
        {"a new customer with a free number", [&] { return insert("N2", "M2"); }, true},
        {"a second customer without a number", [&] { return insert("N3", " "); }, true},
        {"a third customer without a number", [&] { return insert("N4", " "); }, true},
        {"a change to a held number", [&] { return change(other, "membercode='M1',memberflag=1"); }, false},
        {"a change to a free number", [&] { return change(other, "membercode='M3'"); }, true},
        {"a customer naming his own number", [&] { return change(holder, "membercode='M1',remark='卡'"); }, true},
        {"a pair filed before, its remark changed", [&] { return change(old1, "remark='旧'"); }, true},
        {"a pair filed before, its number named", [&] { return change(old2, "membercode='M9'"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 companies = count("select count(*) from aa_company");
        const qint64 devices = count("select count(*) from aa_devicedetail");
        const QString cards = text("select count(*) || '/' || sum(length(coalesce(membercode, ''))) from aa_company");
        const Answer a = c.run();
        EXPECT_EQ(a.status == S_OK_, c.allowed) << log().toStdString();
        if (c.allowed)
            continue;
        EXPECT_EQ(a.result.value(0), QStringLiteral("【会员卡号】已存在，请重新输入！"));
        EXPECT_EQ(count("select count(*) from aa_company"), companies);
        EXPECT_EQ(count("select count(*) from aa_devicedetail"), devices);
        EXPECT_EQ(text("select count(*) || '/' || sum(length(coalesce(membercode, ''))) from aa_company"), cards);
    }
    EXPECT_EQ(count("select count(*) from aa_company where membercode='M1'"), 1);
    EXPECT_EQ(text("select membercode from aa_company where companyid=?", {other}), QStringLiteral("M3"));
    EXPECT_EQ(text("select remark from aa_company where companyid=?", {old1}), QStringLiteral("旧"));
}

// The retail desk reads a card typed or scanned without the blanks around it, and in
// half width when no card holds it in full width: a card that reads so as another
// company's card is that card, refused as a held number, also against a card filed
// before in such a form.
TEST_P(CustomersTest, AMemberCardReadAsAnothersByTheDeskIsHeld)
{
    walkIn();
    const qint64 holder = company("K1"), other = company("K2"), legacy1 = company("K3"), legacy2 = company("K4");
    acc().exec("update aa_company set membercode='M1', memberflag=1 where companyid=?", {holder});
    // Filed before the rule: a card with a leading blank, one in full width.
    acc().exec("update aa_company set membercode=' M7' where companyid=?", {legacy1});
    acc().exec("update aa_company set membercode=? where companyid=?", {QStringLiteral("Ｍ８"), legacy2});
    const auto insert = [&](const QString &code, const QString &card) {
        Save s;
        s.insert = {"aa_company",
                    "tablecode,name,customer,membercode,memberflag",
                    QStringLiteral("'%1','新客',1,'%2',1").arg(code, card),
                    "tablecode='" + code + "'",
                    "编号",
                    "companyid",
                    "0"};
        return save(s);
    };
    const auto change = [&](qint64 id, const QString &card) {
        Save s;
        s.updateFlag = 1;
        s.updateMaster = 1;
        const QString own = QStringLiteral("companyid=%1").arg(id);
        s.update = {"aa_company", "membercode='" + card + "'", own, "companyid<0", own,
                    "companyid",  QString::number(id)};
        return save(s);
    };
    const struct {
        const char *what;
        QString card;
        bool allowed;
    } cases[] = {
        {"a blank before", QStringLiteral(" M1"), false},
        {"a blank after", QStringLiteral("M1 "), false},
        {"an ideographic blank after", QStringLiteral("M1\u3000"), false},
        {"in full width", QStringLiteral("Ｍ１"), false},
        {"partly in full width", QStringLiteral("M１"), false},
        {"a plain card of a legacy one with a blank", QStringLiteral("M7"), false},
        {"a plain card of a legacy one in full width", QStringLiteral("M8"), false},
        {"another card", QStringLiteral("M12"), true},
        {"another card in full width", QStringLiteral("Ｍ２"), true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString code = QStringLiteral("N%1").arg(++n);
        const qint64 companies = count("select count(*) from aa_company");
        Answer a = insert(code, c.card);
        EXPECT_EQ(a.status == S_OK_, c.allowed) << log().toStdString();
        if (!c.allowed) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("【会员卡号】已存在，请重新输入！"));
            EXPECT_EQ(count("select count(*) from aa_company"), companies);
            a = change(other, c.card);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("【会员卡号】已存在，请重新输入！"));
            EXPECT_EQ(text("select coalesce(membercode, '') from aa_company where companyid=?", {other}), QString());
        } else {
            acc().exec("update aa_company set membercode=null where tablecode=?", {code});
        }
    }
    // A customer keeps his own card, written again in another form.
    EXPECT_EQ(change(holder, QStringLiteral("M1 ")).status, S_OK_) << log().toStdString();
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A machine's row carries the performance points of its model's machine type, which
// the registration takes with the machine; a machine without a model has none.
TEST_P(CustomersTest, AMachineCarriesThePerformancePointsOfItsType)
{
    const qint64 k = company("K1");
    const qint64 type = acc().insert("insert into aa_repairtype (name, performancepoint) values ('空调', 2.5)", {},
                                     "repairtypeid");
    const qint64 model = acc().insert("insert into aa_repairmodal (name, repairtypeid) values ('KF-1', ?)", {type},
                                      "repairmodalid");
    const qint64 typed = device(k, "P-1");
    acc().exec("update aa_devicedetail set repairmodalid = ? where devicedetailid = ?", {model, typed});
    device(k, "P-2");
    ASSERT_EQ(list(74, QStringLiteral(" a.customerid=%1").arg(k)), (QStringList{"P-1", "P-2"}));
    const RowPacket &rows = fx->session().queryClt;
    EXPECT_DOUBLE_EQ(rows.value(0, "by_performancepoint").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(rows.value(1, "by_performancepoint").toDouble(), 0);
}

// The warranty refresh as the reminder sends it: any operator moves expired devices
// to their next state by the server's date, which also stamps them.
TEST_P(CustomersTest, WarrantyRefreshByTheServersDate)
{
    fx->clock().set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const qint64 k = company("K1");
    struct Device {
        const char *sn1;
        int state;
        const char *providerEnd, *repairEnd;
        int useflag;
        int kind0, kind1; // the state after kind 0's refresh, then after kind 1's
    };
    const Device devices[] = {
        {"P-YESTERDAY-R-NEXTYEAR", 1, "2026-12-16", "2027-12-16", 0, 2, 2},
        {"P-YESTERDAY-R-TODAY", 1, "2026-12-16", "2026-12-17", 0, 0, 0},
        {"P-YESTERDAY-R-NONE", 1, "2026-12-16", nullptr, 0, 0, 0},
        {"P-TODAY", 1, "2026-12-17", "2027-12-16", 0, 1, 1},
        {"P-YESTERDAY-STOPPED", 1, "2026-12-16", nullptr, 1, 1, 1},
        {"R-TODAY", 2, nullptr, "2026-12-17", 0, 2, 2},
        {"R-YESTERDAY", 2, nullptr, "2026-12-16 18:00:00", 0, 2, 0},
    };
    for (const Device &d : devices)
        acc().exec("insert into aa_devicedetail (customerid, sn1, devicestate, providerenddate, repairenddate, useflag) "
                   "values (?, ?, ?, ?, ?, ?)",
                   {k, QString::fromLatin1(d.sn1), d.state, d.providerEnd ? QVariant(d.providerEnd) : QVariant(),
                    d.repairEnd ? QVariant(d.repairEnd) : QVariant(), d.useflag});
    // The reminder lists (N = 0): what ends today and what has ended.
    const QString window0 = QStringLiteral(
        " ((datediff(d,convert(varchar,getdate(),23),a.providerenddate) between 0 and 0) or "
        "(datediff(d,convert(varchar,getdate(),23),a.providerenddate)<0 and a.providerenddate is not null)) and "
        "a.devicestate=1 and a.useflag=0");
    EXPECT_EQ(list(74, window0).size(), 4);

    const qint64 anyone = operatorWith({});
    actAs(anyone);
    const QString set = QStringLiteral("devicestate=%1,updateopid=999,updatetime=getdate()");
    const QString inUse = QStringLiteral("useflag=0 and ");
    const QString providerExpired =
        QStringLiteral("devicestate=1 and datediff(d,convert(varchar,getdate(),23),providerenddate)<0");
    const QString repairAfterToday = QStringLiteral("datediff(d,convert(varchar,getdate(),23),repairenddate)>0");
    auto refresh = [&](int state, const QString &condition) {
        const Answer a = simple(AA_Update1, {"aa_devicedetail", set.arg(state), "devicedetailid<0",
                                             "devicedetailid<0", condition, "0"});
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << log().toStdString();
    };
    refresh(2, inUse + providerExpired + " and " + repairAfterToday);
    refresh(0, inUse + providerExpired);
    for (const Device &d : devices)
        EXPECT_EQ(count("select devicestate from aa_devicedetail where sn1=?", {QString::fromLatin1(d.sn1)}), d.kind0)
            << d.sn1;
    refresh(0, inUse + "devicestate=2 and datediff(d,convert(varchar,getdate(),23),repairenddate)<0");
    for (const Device &d : devices)
        EXPECT_EQ(count("select devicestate from aa_devicedetail where sn1=?", {QString::fromLatin1(d.sn1)}), d.kind1)
            << d.sn1;
    EXPECT_EQ(count("select count(*) from aa_devicedetail where updateopid=?", {anyone}), 4);
    EXPECT_EQ(text("select min(updatetime) from aa_devicedetail where updateopid is not null").replace('T', ' ').left(16),
              QStringLiteral("2026-12-17 09:30"));
    // A state refresh is no licence for other columns.
    EXPECT_EQ(simple(AA_Update1, {"aa_devicedetail", "devicestate=1,remark='x'", "devicestate=0", "devicedetailid<0",
                                  "devicestate=0", "0"})
                  .status,
              E_FAIL_);
}

// A change of the state alone is open to every operator as the warranty reminders'
// move, and only that: out of a warranty that has ended by the server's date, to the
// maintenance warranty while it still runs, else out of warranty. Setting any other
// state (保内 above all, which bills the manufacturer) takes the device change right.
TEST_P(CustomersTest, AStateAloneMovesOnlyOutOfAnEndedWarrantyWithoutTheChangeRight)
{
    fx->clock().set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const qint64 k = company("K1");
    struct Device {
        const char *sn1;
        int state;
        const char *providerEnd, *repairEnd;
        int to;
        bool allowed;
    };
    const Device devices[] = {
        {"OUT-TO-PROVIDER", 0, "2027-12-16", nullptr, 1, false},
        {"OUT-TO-REPAIR", 0, "2026-12-16", "2027-12-16", 2, false},
        {"PROVIDER-RUNNING-TO-OUT", 1, "2027-12-16", nullptr, 0, false},
        {"PROVIDER-TODAY-TO-REPAIR", 1, "2026-12-17", "2027-12-16", 2, false},
        {"PROVIDER-ENDED-TO-REPAIR", 1, "2026-12-16", "2027-12-16", 2, true},
        {"PROVIDER-ENDED-NO-REPAIR-TO-REPAIR", 1, "2026-12-16", nullptr, 2, false},
        {"PROVIDER-ENDED-TO-OUT", 1, "2026-12-16 18:00:00", nullptr, 0, true},
        {"REPAIR-RUNNING-TO-OUT", 2, nullptr, "2026-12-17", 0, false},
        {"REPAIR-ENDED-TO-OUT", 2, nullptr, "2026-12-16", 0, true},
        {"REPAIR-ENDED-TO-PROVIDER", 2, nullptr, "2026-12-16", 1, false},
    };
    const qint64 anyone = operatorWith({}), clerk = operatorWith({"0200304"});
    for (const Device &d : devices) {
        SCOPED_TRACE(d.sn1);
        const qint64 id = acc().insert(
            "insert into aa_devicedetail (customerid, sn1, devicestate, providerenddate, repairenddate) "
            "values (?, ?, ?, ?, ?)",
            {k, QString::fromLatin1(d.sn1), d.state, d.providerEnd ? QVariant(d.providerEnd) : QVariant(),
             d.repairEnd ? QVariant(d.repairEnd) : QVariant()},
            "devicedetailid");
        const QString own = QStringLiteral("devicedetailid=%1").arg(id);
        const QStringList request = {"aa_devicedetail", QStringLiteral("devicestate=%1").arg(d.to), own,
                                     "devicedetailid<0", own, "0"};
        actAs(anyone);
        const Answer a = simple(AA_Update1, request);
        EXPECT_EQ(a.status == S_OK_, d.allowed) << log().toStdString();
        EXPECT_EQ(count("select devicestate from aa_devicedetail where devicedetailid=?", {id}),
                  d.allowed ? d.to : d.state);
        if (!d.allowed) {
            EXPECT_EQ(a.result.value(0), kSaveFailed);
            actAs(clerk); // the device change right sets any state
            EXPECT_EQ(simple(AA_Update1, request).status, S_OK_) << log().toStdString();
            EXPECT_EQ(count("select devicestate from aa_devicedetail where devicedetailid=?", {id}), d.to);
        }
    }
}

// The birthday window as the reminder sends it, on the server's date: today to N days
// ahead across the turn of the year, 29 February on the 28th in other years, a birthday
// held with a time of day on its day, also the window's last; the reminder's count is
// the number of rows the list shows.
TEST_P(CustomersTest, BirthdayWindowByTheServersDate)
{
    walkIn();
    acc().exec("update aa_company set birthday = '1980-12-28' where companyid = 1");
    const struct {
        const char *code, *birthday;
        int useflag;
    } people[] = {{"DEC28", "1980-12-28", 0},
                  {"JAN02", "1990-01-02 00:00:00", 0},
                  {"JAN05", "1985-01-05", 0},
                  {"FEB29", "2024-02-29", 0},
                  {"STOPPED", "1980-12-28", 1},
                  {"NONE", nullptr, 0},
                  {"JAN02-EVENING", "1990-01-02 18:30:00", 0},
                  {"FEB29-NOON", "2024-02-29 12:00:00", 0}};
    for (const auto &p : people)
        acc().exec("insert into aa_company (tablecode, name, customer, birthday, useflag) values (?, ?, 1, ?, ?)",
                   {QString::fromLatin1(p.code), QString::fromLatin1(p.code),
                    p.birthday ? QVariant(p.birthday) : QVariant(), p.useflag});
    const auto window = [](int n) {
        const QString ahead = QStringLiteral("convert(varchar,getdate()+%1,23)").arg(n);
        return QStringLiteral(" a.birthday is not null and a.companyid>1 and a.useflag=0 and "
                              "(dateadd(year,datediff(year,a.birthday,convert(varchar,getdate(),23)),a.birthday) "
                              "between convert(varchar,getdate(),23) and %1 or "
                              "dateadd(year,datediff(year,a.birthday,%1),a.birthday) between "
                              "convert(varchar,getdate(),23) and %1)")
            .arg(ahead);
    };
    struct Case {
        QDate today;
        int n;
        QStringList codes;
    };
    const Case cases[] = {
        {QDate(2026, 12, 28), 0, {"DEC28"}},
        {QDate(2026, 12, 28), 5, {"DEC28", "JAN02", "JAN02-EVENING"}},
        {QDate(2026, 12, 28), 7, {"DEC28", "JAN02", "JAN02-EVENING"}},
        {QDate(2026, 12, 29), 7, {"JAN02", "JAN05", "JAN02-EVENING"}},
        {QDate(2027, 1, 2), 0, {"JAN02", "JAN02-EVENING"}},
        {QDate(2027, 2, 28), 0, {"FEB29", "FEB29-NOON"}},
        {QDate(2027, 2, 27), 1, {"FEB29", "FEB29-NOON"}},
        {QDate(2027, 3, 1), 0, {}},
        {QDate(2028, 2, 29), 0, {"FEB29", "FEB29-NOON"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " N=" + std::to_string(c.n));
        fx->clock().set(QDateTime(c.today, QTime(15, 0)));
        EXPECT_EQ(list(31, window(c.n)), c.codes);
        acc().exec("update xt_accountset set birthdayahead = ?", {c.n});
        ASSERT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_) << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.value(0, "CustomerBirthday").toLongLong(), c.codes.size());
    }
    // The window reads the customers of its days from the month-day index rather than
    // computing every customer's anniversary (the planner told to avoid full scans; the
    // window alone, since over a handful of customers the key range of "a.companyid>1"
    // is as good).
    db::Connection &db = acc();
    const bool pg = db.dialect().isPostgres();
    if (pg) {
        db.exec("set enable_seqscan = off");
        db.exec("set enable_indexscan = off"); // else the key's index, for the list's order
    }
    const gate::ScopedNow now(QDateTime(QDate(2026, 12, 28), QTime(15, 0)));
    const queries::Statement s = queries::build(queries::forOperator(*queries::Catalogue::instance().find(31), 1),
                                                *gatecache::forConnection(db), 0,
                                                window(7).mid(window(7).indexOf(QLatin1String("(dateadd"))));
    const QString sql = withParamsWritten(s.select, s.params);
    const QStringList lines = planLines(db, s.select, s.params);
    if (pg) {
        db.exec("reset enable_seqscan");
        db.exec("reset enable_indexscan");
    }
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QLatin1String("aa_company_birthdaymd")))
        << lines.join(QLatin1Char('\n')).toStdString() << "\n" << sql.toStdString();
}

// Every text of a customer and of a device holds to its column in bytes as the editors
// count them (GBK, a Chinese character two), on the customer's save and on the device
// editor's writes: a text of the column's width is stored, one byte more is refused
// with the editor's message and nothing of the save stays.
TEST_P(CustomersTest, TextsHoldToTheirColumnsInGbkBytes)
{
    walkIn();
    const qint64 k = company("K1");
    const qint64 d = device(k, "D-1");
    const QString ownK = QStringLiteral("companyid=%1").arg(k), ownD = QStringLiteral("devicedetailid=%1").arg(d);
    struct Case {
        const char *table, *column;
        int bytes;
        const char *tooLong;
    };
    const Case cases[] = {
        {"aa_company", "phone", 50, "常用电话太长，请重新输入！"},
        {"aa_company", "mobile", 50, "手机号码太长，请重新输入！"},
        {"aa_company", "name", 100, "客户简称太长，请重新输入！"},
        {"aa_company", "fullname", 100, "客户全称太长，请重新输入！"},
        {"aa_company", "zip", 10, "邮编太长，请重新输入！"},
        {"aa_company", "remark", 500, "备注太长，请重新输入！"},
        {"aa_devicedetail", "phone", 50, "联系电话太长！"},
        {"aa_devicedetail", "face", 50, "外观太长！"},
        {"aa_devicedetail", "sn1", 100, "SN1太长！"},
        {"aa_devicedetail", "remark", 500, "备注太长！"},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.column);
        const bool isCompany = x.table == QByteArray("aa_company");
        const QString own = isCompany ? ownK : ownD;
        const QString column = QLatin1String(x.column);
        const QString fits(x.bytes / 2, QChar(0x5ba2)); // 客
        const auto write = [&](const QString &value) {
            const QString set = QStringLiteral("%1='%2'").arg(column, value);
            if (!isCompany)
                return simple(AA_Update1, {"aa_devicedetail", set, own, "devicedetailid<0", own, "0"});
            Save s;
            s.updateFlag = 1;
            s.updateMaster = 1;
            s.update = {"aa_company", set, own, "companyid<0", own, "companyid", QString::number(k)};
            return save(s);
        };
        const QString stored = QStringLiteral("select %1 from %2 where %3").arg(column, QLatin1String(x.table), own);
        ASSERT_EQ(write(fits).status, S_OK_) << log().toStdString();
        EXPECT_EQ(text(stored), fits);
        const Answer a = write(fits + QLatin1Char('a'));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(x.tooLong));
        EXPECT_EQ(text(stored), fits);
    }

    // A new customer whose device's serial number is too long: neither stays.
    Save typed;
    typed.insert = {"aa_company", "tablecode,name,customer", "'K2','新客',1", "companyid<0", "编号", "companyid", "0"};
    typed.inserted = newDevice(QString(51, QChar(0x5ba2)));
    const Answer a = save(typed);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("SN1太长！"));
    EXPECT_EQ(count("select count(*) from aa_company where tablecode='K2'"), 0);
    EXPECT_EQ(count("select count(*) from aa_devicedetail"), 1);
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A device belongs to a customer on file and was bought at a shop on file, whatever
// the request: a device added for nobody or for a company that is gone or plays no
// customer role, or moved to one, is refused with the editor's message and stays with
// its customer, where the archive and his grid list it.
TEST_P(CustomersTest, ADeviceBelongsToACustomerOnFile)
{
    walkIn();
    const qint64 k = company("K1"), other = company("K2"), maker = company("C1", {"provider"});
    const qint64 shop = company("S1", {"shop"});
    const qint64 d = device(k, "D-1");
    const QString own = QStringLiteral("devicedetailid=%1").arg(d);
    const QString noCustomer = QStringLiteral("该客户名称不存在，请重新选择！");
    const QString noShop = QStringLiteral("该购买商场不存在，请重新选择！");
    const QString none = QStringLiteral("客户名称不能为空！");
    struct Case {
        QString set;
        QString refusal; // empty: allowed
    };
    const Case changes[] = {
        {"customerid=99999", noCustomer},
        {QStringLiteral("customerid=%1").arg(maker), noCustomer},
        {"customerid=NULL", none},
        {"customerid=0", none},
        {"shopid=99999", noShop},
        {QStringLiteral("shopid=%1").arg(k), noShop},
        {QStringLiteral("shopid=%1").arg(shop), {}},
        {"shopid=NULL", {}},
        {"shopid=0", {}},
        {"shopid=-5", noShop},
        {QStringLiteral("customerid=%1").arg(other), {}},
    };
    for (const Case &x : changes) {
        SCOPED_TRACE(x.set.toStdString());
        const qint64 before = count("select customerid from aa_devicedetail where devicedetailid=?", {d});
        const Answer a = simple(AA_Update1, {"aa_devicedetail", x.set, own, "devicedetailid<0", own, "0"});
        EXPECT_EQ(a.status == S_OK_, x.refusal.isEmpty()) << log().toStdString();
        if (!x.refusal.isEmpty()) {
            EXPECT_EQ(a.result.value(0), x.refusal);
            EXPECT_EQ(count("select customerid from aa_devicedetail where devicedetailid=?", {d}), before);
        }
    }
    EXPECT_EQ(count("select customerid from aa_devicedetail where devicedetailid=?", {d}), other);

    const QString insert = QStringLiteral("devicedetailid<0");
    const Case inserts[] = {
        {"99999", noCustomer}, {QString::number(maker), noCustomer}, {QString(), none}, {QString::number(k), {}}};
    for (const Case &x : inserts) {
        SCOPED_TRACE(x.set.toStdString());
        const qint64 before = count("select count(*) from aa_devicedetail");
        const Answer a = simple(AA_Insert1, {"aa_devicedetail", x.set.isEmpty() ? "sn1" : "sn1,customerid",
                                             x.set.isEmpty() ? "'N-0'" : "'N-" + x.set + "'," + x.set, insert, "SN1",
                                             "devicedetailid"});
        EXPECT_EQ(a.status == S_OK_, x.refusal.isEmpty()) << log().toStdString();
        if (!x.refusal.isEmpty()) {
            EXPECT_EQ(a.result.value(0), x.refusal);
            EXPECT_EQ(count("select count(*) from aa_devicedetail"), before);
        }
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A device that a contract draft names stays with the contract's customer: moving it to
// another customer is refused with the editor's message, on its own and among other
// devices, nothing written; its other columns still change, and once no contract of
// another customer names it, it moves.
TEST_P(CustomersTest, ADeviceOfAContractStaysWithTheContractsCustomer)
{
    walkIn();
    const qint64 k = company("K1"), other = company("K2");
    const qint64 d = device(k, "D-1"), free = device(k, "D-2");
    const qint64 contract =
        acc().insert("insert into oa_draftcontract (billcode, customerid) values ('HT-1', ?)", {k}, "draftcontractid");
    const qint64 row =
        acc().insert("insert into oa_draftcontractdetail (draftcontractid, devicedetailid) values (?, ?)",
                     {contract, d}, "draftcontractdetailid");
    const QString kept = QStringLiteral("该机器已在【合同草稿】中使用，不能转给其他客户！");
    const QString own = QStringLiteral("devicedetailid=%1").arg(d);
    const QString both = QStringLiteral("devicedetailid in (%1,%2)").arg(d).arg(free);
    const QString move = QStringLiteral("customerid=%1").arg(other);
    for (const QString &which : {own, both}) {
        SCOPED_TRACE(which.toStdString());
        const Answer a = simple(AA_Update1, {"aa_devicedetail", move, which, "devicedetailid<0", which, "0"});
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), kept);
        EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid=?", {k}), 2);
    }
    EXPECT_EQ(simple(AA_Update1, {"aa_devicedetail", "remark='换过压缩机'", own, "devicedetailid<0", own, "0"}).status,
              S_OK_)
        << log().toStdString();
    EXPECT_EQ(simple(AA_Update1,
                     {"aa_devicedetail", QStringLiteral("customerid=%1").arg(k), own, "devicedetailid<0", own, "0"})
                  .status,
              S_OK_)
        << log().toStdString();
    acc().exec("delete from oa_draftcontractdetail where draftcontractdetailid=?", {row});
    EXPECT_EQ(simple(AA_Update1, {"aa_devicedetail", move, both, "devicedetailid<0", both, "0"}).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid=?", {other}), 2);
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// A device names a model on file or none, and one of the editor's three states (保外 0,
// 保内 1, 维保 2), whatever the request: another model is refused with the model box's
// message, another state as no editor sends it (the method's text and one log line);
// nothing is written.
TEST_P(CustomersTest, ADeviceNamesAModelOnFileAndAStateOfTheList)
{
    const qint64 k = company("K1");
    const qint64 model = acc().insert("insert into aa_repairmodal (name) values ('KFR-35')", {}, "repairmodalid");
    const qint64 d = device(k, "D-1");
    const QString own = QStringLiteral("devicedetailid=%1").arg(d);
    const QString noModel = QStringLiteral("该机器型号不存在，请重新选择！");
    struct Case {
        QString column, value, refusal; // refusal empty: allowed
        bool logged = false;
    };
    const Case cases[] = {
        {"repairmodalid", "99999", noModel},
        {"repairmodalid", "-5", noModel},
        {"repairmodalid", "0", {}},
        {"repairmodalid", QString::number(model), {}},
        {"devicestate", "3", kSaveFailed, true},
        {"devicestate", "-1", kSaveFailed, true},
        {"devicestate", "2", {}},
        {"devicestate", "0", {}},
    };
    int n = 0;
    for (const Case &x : cases) {
        SCOPED_TRACE((x.column + '=' + x.value).toStdString());
        const QString before = text(
            QStringLiteral("select coalesce(%1, 0) from aa_devicedetail where devicedetailid=?").arg(x.column), {d});
        const int logged = fx->errorLogLines().size();
        Answer a = simple(AA_Update1, {"aa_devicedetail", x.column + '=' + x.value, own, "devicedetailid<0", own, "0"});
        EXPECT_EQ(a.status == S_OK_, x.refusal.isEmpty()) << log().toStdString();
        if (!x.refusal.isEmpty()) {
            EXPECT_EQ(a.result.value(0), x.refusal);
            EXPECT_EQ(
                text(QStringLiteral("select coalesce(%1, 0) from aa_devicedetail where devicedetailid=?").arg(x.column),
                     {d}),
                before);
        }
        const qint64 devices = count("select count(*) from aa_devicedetail");
        a = simple(AA_Insert1, {"aa_devicedetail", "customerid,sn1," + x.column,
                                QStringLiteral("%1,'N-%2',%3").arg(k).arg(++n).arg(x.value), "devicedetailid<0", "SN1",
                                "devicedetailid"});
        EXPECT_EQ(a.status == S_OK_, x.refusal.isEmpty()) << log().toStdString();
        if (!x.refusal.isEmpty()) {
            EXPECT_EQ(a.result.value(0), x.refusal);
            EXPECT_EQ(count("select count(*) from aa_devicedetail"), devices);
        }
        EXPECT_EQ(fx->errorLogLines().size(), logged + (x.logged ? 2 : 0));
    }
}

// A company names the lookups and the salesman its editor's boxes offer: an area,
// source, freight mode, settlement method or invoice kind on file, a salesman on file
// who has not left; its service and sales discounts are not below 0 (the editor
// repairs them so; credit amounts and days are taken as typed). Whatever the request,
// by insert or in the customer's save, anything else is refused with the box's
// message, nothing written and no error-log line.
TEST_P(CustomersTest, ACompanyNamesWhatItsEditorOffers)
{
    walkIn();
    const qint64 k = company("K1");
    const qint64 area = acc().insert("insert into aa_area (name) values ('东区')", {}, "areaid");
    const qint64 salesman = acc().insert("insert into aa_staff (tablecode, name) values ('Y1', '在职')", {}, "staffid");
    const qint64 left =
        acc().insert("insert into aa_staff (tablecode, name, useflag) values ('Y2', '离职', 1)", {}, "staffid");
    const qint64 department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    struct Case {
        QString set;         // as a SET list; the insert names the same column and value
        const char *refusal; // empty: allowed
    };
    const Case cases[] = {
        {"areaid=99999", "该区域不存在，请重新选择！"},
        {"sourceid=99999", "该来源不存在，请重新选择！"},
        {"trafficid=99999", "该货运方式不存在，请重新选择！"},
        {"chargetypeid=99999", "该结算方式不存在，请重新选择！"},
        {"invoiceid=99999", "该发票类别不存在，请重新选择！"},
        {"salesmanid=99999", "该业务员不存在，请重新选择！"},
        {"departmentid=99999", "该业务部门不存在，请重新选择！"},
        // An id below 0 is no box's choice: refused as one not on file; 0 is none.
        {"areaid=-5", "该区域不存在，请重新选择！"},
        {"chargetypeid=-1", "该结算方式不存在，请重新选择！"},
        {"salesmanid=-5", "该业务员不存在，请重新选择！"},
        {"sourceid=0", ""},
        {QStringLiteral("salesmanid=%1").arg(left), "该业务员不存在，请重新选择！"},
        {"srate1=-0.5", "服务折扣不能小于0，请重新输入！"},
        {"srate2=-1", "销售折扣不能小于0，请重新输入！"},
        {QStringLiteral("areaid=%1").arg(area), ""},
        {QStringLiteral("salesmanid=%1").arg(salesman), ""},
        {QStringLiteral("departmentid=%1").arg(department), ""},
        {"sprice=13", ""},
        {"srate1=0", ""},
        {"srate2=0.85", ""},
        {"creditdays=-3", ""},
        {"creditamount=-100", ""},
    };
    const QString own = QStringLiteral("companyid=%1").arg(k);
    int n = 0;
    for (const Case &x : cases) {
        SCOPED_TRACE(x.set.toStdString());
        const QString refusal = QString::fromUtf8(x.refusal);
        const QString column = x.set.section('=', 0, 0), value = x.set.section('=', 1);
        const QString before = text(QStringLiteral("select coalesce(cast(%1 as varchar(20)), '') from aa_company "
                                                   "where companyid=?")
                                        .arg(column),
                                    {k});
        Save change;
        change.updateFlag = 1;
        change.updateMaster = 1;
        change.update = {"aa_company", x.set, own, "companyid<0", own, "companyid", QString::number(k)};
        Answer a = save(change);
        EXPECT_EQ(a.status == S_OK_, refusal.isEmpty()) << log().toStdString();
        if (!refusal.isEmpty()) {
            EXPECT_EQ(a.result.value(0), refusal);
            EXPECT_EQ(text(QStringLiteral("select coalesce(cast(%1 as varchar(20)), '') from aa_company "
                                          "where companyid=?")
                               .arg(column),
                           {k}),
                      before);
        }
        const qint64 companies = count("select count(*) from aa_company");
        a = simple(AA_Insert1,
                   {"aa_company", "tablecode,name,customer," + column,
                    QStringLiteral("'N%1','新客',1,%2").arg(++n).arg(value), "companyid<0", "编号", "companyid"});
        EXPECT_EQ(a.status == S_OK_, refusal.isEmpty()) << log().toStdString();
        if (!refusal.isEmpty()) {
            EXPECT_EQ(a.result.value(0), refusal);
            EXPECT_EQ(count("select count(*) from aa_company"), companies);
        }
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, CustomersTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
