// SPDX-License-Identifier: GPL-3.0-or-later
// Who may do what, on both backends: a deleted rights group stops granting its codes
// at the member's next call, a deleted staff member's lists go with him; devices are written with the device rights alone (also
// inside a customer's save), never all at once; a customer's save writes only his own
// device rows; print data goes only to holders of the print's right codes; a record's
// save changes only its own picture, with the rights of that record.
#include "common/protocol.h"
#include "server/core/admission.h"
#include "server/core/refusals.h"
#include "server/core/testing/jpegsample.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class AccessTest : public MethodTest {
protected:
    void prepare() override
    {
        m_admin = fx->session().operatorId;
        customerA = company(QStringLiteral("KA"));
        customerB = company(QStringLiteral("KB"));
    }
    void asAdministrator() { actAs(m_admin, true); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 company(const QString &code)
    {
        return acc().insert("insert into aa_company (tablecode, name, customer) values (?, ?, 1)", {code, code},
                            "companyid");
    }
    qint64 device(qint64 customer, const QString &sn1)
    {
        return acc().insert("insert into aa_devicedetail (customerid, sn1) values (?, ?)", {customer, sn1},
                            "devicedetailid");
    }
    qint64 devices(const QString &where = QStringLiteral("1=1"))
    {
        return count(QStringLiteral("select count(*) from aa_devicedetail where ") + where);
    }

    // The device rows of a customer's save of an existing customer whose own row is
    // unchanged: inserted rows 5 strings each, changed rows 4, deleted rows 1.
    struct DeviceRows {
        QStringList inserted, changed, deleted;
    };
    Answer saveDevices(qint64 customer, const DeviceRows &d)
    {
        const auto n = [](const QStringList &rows, int per) { return QString::number(rows.size() / per); };
        const QString own = QStringLiteral("companyid=%1").arg(customer);
        return call(AA_MutliTB,
                    {1, 0, texts({"0", "0", "0", "0", "", "0"}), QVariant(), texts({"0", "1", "1"}), texts({}),
                     texts({"aa_company", "", own, "", own, "companyid", QString::number(customer)}), 1,
                     texts({"aa_devicedetail", ""}), texts({n(d.inserted, 5), ""}), texts(d.inserted),
                     texts({n(d.changed, 4), ""}), texts(d.changed), texts({n(d.deleted, 1), ""}), texts(d.deleted),
                     QVariant()},
                    15);
    }
    static QStringList newDevice(const QString &sn1)
    {
        return {"sn1", QStringLiteral("'%1'").arg(sn1), "devicedetailid=0", "", "devicedetailid"};
    }
    static QString id(qint64 device) { return QStringLiteral("devicedetailid=%1").arg(device); }

    qint64 customerA = 0, customerB = 0;

private:
    qint64 m_admin = 0;
};

// An operator's codes come from his groups: deleting a group removes its codes and
// memberships in the same call, and the member loses the codes at his next call.
TEST_P(AccessTest, DeletedGroupStopsGrantingItsCodes)
{
    const qint64 member = operatorWith({"0101103"}, QStringLiteral("录入员"));
    const qint64 group = count("select authorityid from xt_authority where name='录入员'");
    const QStringList addWorktype{"aa_worktype", "name", "'上门'", "", "", "worktypeid"};
    actAs(member);
    ASSERT_EQ(simple(AA_Insert1, addWorktype).status, S_OK_) << log().toStdString();

    asAdministrator();
    ASSERT_EQ(simple(AA_Delete1, {"xt_authority", QStringLiteral("authorityid=%1").arg(group)}).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(count("select count(*) from xt_authoritydetail where authorityid=?", {group}), 0);
    EXPECT_EQ(count("select count(*) from aa_staffauthority where authorityid=?", {group}), 0);

    actAs(member);
    const Answer again = simple(AA_Insert1, {"aa_worktype", "name", "'送修'", "", "", "worktypeid"});
    EXPECT_EQ(again.status, E_FAIL_);
    EXPECT_EQ(again.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    EXPECT_EQ(count("select count(*) from aa_worktype where name='送修'"), 0);
    EXPECT_TRUE(buildRightsTexts(acc(), member).codes.isEmpty());
}

// Codes and memberships that an older server left behind a deleted group grant nothing
// at login, and the clean-up removes them without touching a living group's rows.
TEST_P(AccessTest, RowsOfAGroupThatIsGoneGrantNothing)
{
    const qint64 member = operatorWith({"0200302"}, QStringLiteral("查询员"));
    const qint64 gone = count("select max(authorityid) from xt_authority") + 10;
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '0200305')", {gone});
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {member, gone});
    const OperatorRights before = buildRightsTexts(acc(), member);
    EXPECT_EQ(before.codes, QStringLiteral("0200302"));
    EXPECT_EQ(before.role, QStringLiteral("查询员"));

    dropDeletedGroupRows(acc());
    EXPECT_EQ(count("select count(*) from xt_authoritydetail where authorityid=?", {gone}), 0);
    EXPECT_EQ(count("select count(*) from aa_staffauthority where authorityid=?", {gone}), 0);
    EXPECT_EQ(buildRightsTexts(acc(), member).codes, QStringLiteral("0200302"));
}

// A staff member's delete takes his memberships, stores, departments and price levels
// along, so that nobody later inherits them.
TEST_P(AccessTest, DeletedStaffTakesHisListsAlong)
{
    const qint64 member = operatorWith({"0200302"}, QStringLiteral("离职员"));
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 dept = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {member, store});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {member, dept});
    acc().exec("insert into aa_staffprice (staffid, pricetype) values (?, 1)", {member});
    ASSERT_EQ(simple(AA_Delete1, {"aa_staff", QStringLiteral("staffid=%1").arg(member)}).status, S_OK_)
        << log().toStdString();
    for (const char *table : {"aa_staffauthority", "aa_staffstore", "aa_staffdepartment", "aa_staffprice"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where staffid=?").arg(QLatin1String(table)), {member}), 0)
            << table;
}

// Devices: added with 0200303, changed with 0200304, deleted with 0200305, each alone;
// a customer's rights write no device, in his save neither; the archive is never
// emptied at once, by administrators neither.
TEST_P(AccessTest, DeviceRightsByMethod)
{
    const qint64 adder = operatorWith({"0200303"}), changer = operatorWith({"0200304"}),
                 remover = operatorWith({"0200305"}),
                 customerClerk = operatorWith({"0200202", "0200203", "0200204", "0200205"});
    constexpr qint64 kAdministrator = -1;
    enum Method { Insert, Update, DeleteOne, DeleteAll, SaveInsert, SaveUpdate, SaveDelete };
    struct Case {
        qint64 op;
        Method method;
        bool allowed;
    };
    const Case cases[] = {
        {adder, Insert, true},          {changer, Insert, false},       {remover, Insert, false},
        {customerClerk, Insert, false}, {changer, Update, true},        {adder, Update, false},
        {customerClerk, Update, false}, {remover, DeleteOne, true},     {changer, DeleteOne, false},
        {customerClerk, DeleteOne, false}, {remover, DeleteAll, false}, {kAdministrator, DeleteAll, false},
        {adder, SaveInsert, true},      {customerClerk, SaveInsert, false}, {changer, SaveUpdate, true},
        {customerClerk, SaveUpdate, false}, {remover, SaveDelete, true}, {customerClerk, SaveDelete, false},
    };
    const char *names[] = {"AA_Insert1", "AA_Update1", "AA_Delete1 one", "AA_Delete1 all",
                           "AA_MutliTB insert", "AA_MutliTB change", "AA_MutliTB delete"};
    for (const Case &x : cases) {
        SCOPED_TRACE(QStringLiteral("%1 by %2").arg(QLatin1String(names[x.method])).arg(x.op).toStdString());
        asAdministrator();
        const qint64 d = device(customerA, QStringLiteral("SN-%1-%2").arg(x.method).arg(x.op));
        if (x.op == kAdministrator)
            asAdministrator();
        else
            actAs(x.op);
        const qint64 before = devices();
        const QString c = QString::number(customerA);
        Answer a;
        switch (x.method) {
        case Insert:
            a = simple(AA_Insert1, {"aa_devicedetail", "customerid,sn1", c + ",'NEW'", "", "", "devicedetailid"});
            break;
        case Update:
            a = simple(AA_Update1, {"aa_devicedetail", "remark='改'", id(d), "devicedetailid<0", id(d), "0"});
            break;
        case DeleteOne:
            a = simple(AA_Delete1, {"aa_devicedetail", id(d)});
            break;
        case DeleteAll:
            a = simple(AA_Delete1, {"aa_devicedetail", ""});
            break;
        case SaveInsert:
            a = saveDevices(customerA, {.inserted = newDevice(QStringLiteral("NEW"))});
            break;
        case SaveUpdate:
            a = saveDevices(customerA, {.changed = {"remark='改'", id(d), "devicedetailid=0", id(d)}});
            break;
        case SaveDelete:
            a = saveDevices(customerA, {.deleted = {id(d)}});
            break;
        }
        EXPECT_EQ(a.status == S_OK_, x.allowed) << a.result.value(0).toStdString() << "\n" << log().toStdString();
        const qint64 changed = count("select count(*) from aa_devicedetail where remark='改'");
        const qint64 added = devices("sn1='NEW'");
        if (x.allowed) {
            EXPECT_EQ(devices() + (x.method == DeleteOne || x.method == SaveDelete ? 1 : 0) -
                          (x.method == Insert || x.method == SaveInsert ? 1 : 0),
                      before);
        } else {
            EXPECT_EQ(devices(), before);
            EXPECT_EQ(changed, 0);
            EXPECT_EQ(added, 0);
            // Emptying the table is no write of the device file at all; the rest lack a right.
            EXPECT_EQ(a.result.value(0), x.method == DeleteAll ? QStringLiteral("删除失败！")
                                                               : QStringLiteral("您没有此项权限，请联系管理员！"));
        }
        asAdministrator();
        acc().exec("delete from aa_devicedetail where sn1='NEW'");
        acc().exec("update aa_devicedetail set remark=null");
    }
}

// A customer's save writes his own device rows only: a change or delete that selects
// a row of another customer, a change that moves a row to another customer and an
// insert that names the customer itself are refused and write nothing, administrators'
// saves included.
TEST_P(AccessTest, CustomerSaveWritesOnlyHisOwnDevices)
{
    const qint64 mine = device(customerA, QStringLiteral("A-1")), theirs = device(customerB, QStringLiteral("B-1"));
    const QString b = QString::number(customerB);
    struct Case {
        const char *what;
        DeviceRows rows;
    };
    const Case refused[] = {
        {"delete another customer's device", {.deleted = {id(theirs)}}},
        {"delete a condition reaching another customer",
         {.deleted = {id(mine) + QStringLiteral(" or ") + id(theirs)}}},
        {"delete by serial number", {.deleted = {"sn1 like 'B%'"}}},
        {"change another customer's device", {.changed = {"remark='改'", id(theirs), "devicedetailid=0", id(theirs)}}},
        {"move a device to another customer", {.changed = {"customerid=" + b, id(mine), "devicedetailid=0", id(mine)}}},
        {"insert naming the customer", {.inserted = {"customerid,sn1", b + ",'X-1'", "devicedetailid=0", "",
                                                     "devicedetailid"}}},
        {"a good row beside a bad one",
         {.changed = {"remark='改'", id(mine), "devicedetailid=0", id(mine)}, .deleted = {id(theirs)}}},
    };
    for (const Case &x : refused) {
        SCOPED_TRACE(x.what);
        const Answer a = saveDevices(customerA, x.rows);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
        EXPECT_EQ(devices(QStringLiteral("customerid=%1").arg(customerA)), 1);
        EXPECT_EQ(devices(QStringLiteral("customerid=%1").arg(customerB)), 1);
        EXPECT_EQ(devices("remark is not null or sn1='X-1'"), 0);
    }
    // His own rows go as they came.
    ASSERT_EQ(saveDevices(customerA, {.inserted = newDevice(QStringLiteral("A-2")),
                                      .changed = {"remark='改'", id(mine), "devicedetailid=0", id(mine)}})
                  .status,
              S_OK_)
        << log().toStdString();
    EXPECT_EQ(devices(QStringLiteral("customerid=%1 and (sn1='A-2' or remark='改')").arg(customerA)), 2);
    ASSERT_EQ(saveDevices(customerA, {.deleted = {id(mine)}}).status, S_OK_) << log().toStdString();
    EXPECT_EQ(devices(QStringLiteral("customerid=%1").arg(customerA)), 1);
    EXPECT_EQ(devices(QStringLiteral("customerid=%1").arg(customerB)), 1);
}

// Print data goes to holders of one of the print's right codes; anyone else gets the
// method's failure with the no-right text in the request's [6], no rows and, being no
// error, nothing in the error log.
TEST_P(AccessTest, PrintDataNeedsThePrintRight)
{
    struct Case {
        QStringList codes;
        int kind, report;
        bool allowed;
    };
    const Case cases[] = {
        {{"1900102"}, 4, 500, false},            // reads the orders, may not print them
        {{"1900106"}, 4, 500, true},             // 维修查询 打印
        {{"1400104"}, 4, 501, true},             // 维修登记 打印凭证
        {{"1300106"}, 4, 500, false},            // an installation desk's print right
        {{"1300106"}, 5, 602, true},
        {{"1900106"}, 5, 602, false},
        {{"0200206"}, 7, 802, true},             // customer records
        {{"0200206"}, 7, 801, false},
        {{"2200206"}, 7, 801, true},             // goods labels
        {{"2100103"}, 10, 1003, true},           // waybills
        {{"2000107"}, 10, 1000, true},
        {{"0200206", "1900102"}, 10, 1000, false},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(QStringLiteral("%1 printing %2/%3").arg(x.codes.join('+')).arg(x.kind).arg(x.report).toStdString());
        actAs(operatorWith(x.codes));
        fx->session().queryClt = RowPacket();
        const int lines = logLines();
        const QString condition = x.report == 801   ? QStringLiteral("a.goodsid<0")
                                  : x.report == 802 ? QStringLiteral("a.companyid<0")
                                                    : QString();
        const Answer a = call(
            PR_Print, {texts({QString::number(x.kind), QString::number(x.report), "0", "0", condition, "0", ""})},
            kNoResult);
        EXPECT_FALSE(a.fault) << a.faultText.toStdString();
        EXPECT_EQ(a.status == S_OK_, x.allowed) << log().toStdString();
        EXPECT_EQ(logLines(), lines) << log().toStdString();
        EXPECT_EQ(a.args.value(0).toList().value(6).toString(), x.allowed ? QString() : kNoRight);
        if (!x.allowed)
            EXPECT_TRUE(fx->session().queryClt.fields.isEmpty());
    }
}

// A picture travels with a record's save: a goods picture or a staff photo only with
// the save of that very record and its add or change right, an order picture with one
// of the order desks' 图片管理 codes. A save that brings nothing else (no master
// change, no detail rows) is held to the same rights. A refusal answers the missing
// right ("保存失败！" for a picture that is not the saved record's) with one log line
// and changes no picture.
TEST_P(AccessTest, RecordSavePicturesNeedTheRightsOfTheirRecord)
{
    keepFilesInHome();
    const qint64 goods = acc().insert("insert into aa_goods (name) values ('空调')", {}, "goodsid");
    const qint64 otherGoods = acc().insert("insert into aa_goods (name) values ('冰箱')", {}, "goodsid");
    const qint64 staff = operatorWith({}, QStringLiteral("照片员"));
    const qint64 goodsPicture =
        acc().insert("insert into aa_pic (name, goodsid) values ('goods.jpg', ?)", {goods}, "picid");
    acc().exec("insert into rp_repair (repairid, billcode) values (41, 'WX41')");
    acc().exec("insert into is_install (installid, billcode) values (42, 'AZ42')");
    struct Case {
        QStringList codes;
        int kind, action;
        const char *master; // the table of the record saved (new: inserted, else changed)
        qint64 masterId, owner;
        bool allowed;
        bool newRecord = false;
        const char *refusal = "您没有此项权限，请联系管理员！";
    };
    const char *const notItsRecord = "保存失败！";
    const Case cases[] = {
        {{}, 2, 2, "aa_goods", goods, goods, false},                                    // deletes the goods picture
        {{"2200307"}, 2, 1, "aa_goods", goods, goods, false},                           // prices only
        {{"0101704"}, 2, 1, "aa_goods", goods, goods, false},                           // another record's right
        {{"2200204"}, 2, 1, "aa_goods", otherGoods, goods, false, false, notItsRecord}, // another goods' picture
        {{"2200204"}, 2, 1, "aa_staff", staff, goods, false, false, notItsRecord},      // not saved with its goods
        {{"2200204"}, 2, 1, "aa_goods", goods, goods, true},
        {{"2200204"}, 3, 0, "aa_staff", staff, staff, false},
        {{"0101704"}, 3, 0, "aa_staff", staff, staff, true},
        {{}, 0, 0, "aa_goods", goods, 41, false}, // a repair order's picture
        {{"1500112"}, 0, 0, "aa_goods", goods, 41, true},
        {{"1900105"}, 1, 0, "aa_goods", goods, 42, false}, // a repair desk's code
        {{"1300105"}, 1, 0, "aa_goods", goods, 42, true},
        {{"0101103"}, 2, 0, "aa_worktype", 0, 0, false, true, notItsRecord}, // a new work type with a goods picture
        {{"2200203"}, 2, 0, "aa_goods", 0, 0, true, true},
    };
    int n = 0;
    for (const Case &x : cases) {
        const QString name = QStringLiteral("case%1.jpg").arg(++n);
        SCOPED_TRACE(QStringLiteral("%1: %2 kind %3 action %4 with %5")
                         .arg(n)
                         .arg(x.codes.join('+'))
                         .arg(x.kind)
                         .arg(x.action)
                         .arg(QLatin1String(x.master))
                         .toStdString());
        actAs(operatorWith(x.codes));
        const QString key = QString::fromLatin1(x.master).mid(3) + QStringLiteral("id");
        const qint64 pic = x.kind == 2 && x.action != 0 ? goodsPicture : 0;
        const QStringList picture{QString::number(x.kind), QString::number(x.action), QString::number(x.owner),
                                  QString::number(pic), name, "1"};
        const QStringList inserted =
            x.newRecord ? QStringList{x.master, "name", QStringLiteral("'新%1'").arg(n), "", "", key} : QStringList{};
        const QStringList changed = x.newRecord ? QStringList{}
                                                : QStringList{x.master, "", "", "", "", key, QString::number(x.masterId)};
        const qint64 pictures = count("select count(*) from aa_pic");
        const qint64 records = count(QStringLiteral("select count(*) from %1").arg(QLatin1String(x.master)));
        const int lines = logLines();
        const Answer a = call(AA_MutliTB,
                              {x.newRecord ? 0 : 1, 0, texts(picture), QVariant(server::testing::jpegSample()),
                               texts({"0", "0", "1"}), texts(inserted), texts(changed), 0, texts({}), texts({}),
                               texts({}), texts({}), texts({}), texts({}), texts({}), QVariant()},
                              15);
        EXPECT_FALSE(a.fault) << a.faultText.toStdString();
        EXPECT_EQ(a.status == S_OK_, x.allowed) << log().toStdString();
        if (x.allowed)
            continue;
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(x.refusal));
        EXPECT_EQ(logLines(), lines + 1);
        EXPECT_EQ(count("select count(*) from aa_pic"), pictures);
        EXPECT_EQ(count("select count(*) from aa_pic where name=?", {name}), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(x.master))), records);
    }
    EXPECT_EQ(count("select count(*) from aa_pic where picid=? and goodsid=?", {goodsPicture, goods}), 1);
}

// A change of a record's save names a record on file: one another clerk deleted while
// the editor was open (or any id a client names) is refused as a record gone, with no
// log line and nothing written, as its detail rows and picture would belong to no
// record and the record that next took its key would show them as its own. The same
// save of a record on file is stored.
TEST_P(AccessTest, ARecordsSaveChangesARecordOnFile)
{
    keepFilesInHome();
    acc().exec("insert into aa_store (name) values ('主仓')");
    const qint64 goods = acc().insert("insert into aa_goods (name) values ('空调')", {}, "goodsid");
    const qint64 staff = operatorWith({}, QStringLiteral("照片员"));
    actAs(operatorWith({"2200204", "0101704"}));
    struct Case {
        int kind; // the picture's kind; -1: a store row of the goods instead
        const char *master;
        qint64 id;
        bool onFile;
    };
    const Case cases[] = {{2, "aa_goods", goods + 1000, false},  {3, "aa_staff", staff + 1000, false},
                          {-1, "aa_goods", goods + 1000, false}, {2, "aa_goods", goods, true},
                          {3, "aa_staff", staff, true},          {-1, "aa_goods", goods, true}};
    for (const Case &x : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 kind %3").arg(QLatin1String(x.master)).arg(x.id).arg(x.kind).toStdString());
        const QString key = QString::fromLatin1(x.master).mid(3) + QStringLiteral("id");
        const QStringList picture =
            x.kind < 0 ? QStringList{"", "", "", "", "", ""}
                       : QStringList{QString::number(x.kind), "0", QString::number(x.id), "0", "front.jpg", "1"};
        const bool rows = x.kind < 0;
        const qint64 pictures = count("select count(*) from aa_pic");
        const qint64 stores = count("select count(*) from aa_partstore");
        const int lines = logLines();
        const Answer a = call(
            AA_MutliTB,
            {1, 0, texts(picture), QVariant(server::testing::jpegSample()), texts({"0", "0", "1"}), texts({}),
             texts({x.master, "", "", "", "", key, QString::number(x.id)}), rows ? 1 : 0,
             texts(rows ? QStringList{"aa_partstore"} : QStringList{}), texts(rows ? QStringList{"1"} : QStringList{}),
             texts(rows ? QStringList{"storeid,maxstock", "1,5", "", "", "partstoreid"} : QStringList{}),
             texts(rows ? QStringList{"0"} : QStringList{}), texts({}), texts(rows ? QStringList{"0"} : QStringList{}),
             texts({}), QVariant()},
            15);
        EXPECT_FALSE(a.fault) << a.faultText.toStdString();
        EXPECT_EQ(a.status == S_OK_, x.onFile) << log().toStdString();
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(count("select count(*) from aa_pic"), pictures + (x.onFile && !rows ? 1 : 0));
        EXPECT_EQ(count("select count(*) from aa_partstore"), stores + (x.onFile && rows ? 1 : 0));
        if (!x.onFile)
            EXPECT_EQ(a.result.value(0), QStringLiteral("该记录不存在，请刷新后重试！"));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, AccessTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
