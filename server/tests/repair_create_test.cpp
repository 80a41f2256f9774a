// SPDX-License-Identifier: GPL-3.0-or-later
// Repair registrations through the real methods on both backends: every column the
// registration sends, from its standard page and from a batch row taken from a repair
// contract, is stored; a value beyond the registration's rules (class, ids, byte
// limits, negative numbers, the quoted contract) or a column it never sends refuses
// the whole call, writes nothing and no error-log line.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class RepairCreateTest : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('商场甲', 1)", {}, "companyid");
        brand = acc().insert("insert into aa_brand (name) values ('品牌甲')", {}, "brandid");
        fx->clock().set(QDateTime(QDate(2026, 3, 10), QTime(15, 30)));
    }

    // One registration of the rows (each a column list and a value list).
    Answer create(const QList<QPair<QString, QString>> &rows)
    {
        QStringList columns, values;
        for (const auto &[c, v] : rows) {
            columns << c;
            values << v;
        }
        return call(ISRP_CreateBill,
                    {texts({"1", QString::number(rows.size()), "1"}), texts(columns), texts(values), QVariant()});
    }
    // The header every save sends (the fixture's customer and 保外 unless given), with
    // further columns.
    QPair<QString, QString> row(const QString &columns = {}, const QString &values = {}, QString customerId = {},
                                const QString &billType = QStringLiteral("0"))
    {
        if (customerId.isEmpty())
            customerId = QString::number(customer);
        return {QStringLiteral("billdate,customerid,billtype") +
                    (columns.isEmpty() ? QString() : QLatin1Char(',') + columns),
                QStringLiteral("'2026-03-10 15:00:00',%1,%2").arg(customerId, billType) +
                    (values.isEmpty() ? QString() : QLatin1Char(',') + values)};
    }
    // An audited contract of the kind (1 repair, 2 installation) from the 1st to the
    // 31st of March 2026 (the fixture's clock stands on the 10th) with one machine;
    // `set` names further columns.
    qint64 contract(int billType = 1, const QString &set = QString())
    {
        const qint64 id = acc().insert(
            "insert into oa_draftcontract (billcode, customerid, billtype, billstate, startdate, enddate) "
            "values ('HT1', ?, ?, 1, ?, ?)",
            {customer, billType, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 31), QTime(0, 0))},
            "draftcontractid");
        if (!set.isEmpty())
            acc().exec(QStringLiteral("update oa_draftcontract set %1 where draftcontractid = ?").arg(set), {id});
        acc().exec("insert into oa_draftcontractdetail (draftcontractid) values (?)", {id});
        return id;
    }
    static QString quoted(const QString &text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }
    // A text of n Chinese characters: 2n bytes, within the column's n characters, so that
    // the registration's byte limit is what refuses it.
    static QString wide(int n) { return QString(n, QChar(0x5B57)); }

    qint64 customer = 0, shop = 0, brand = 0;
};

TEST_P(RepairCreateTest, StoresEveryColumnOfTheStandardPageAndOfAContractRow)
{
    const qint64 mode = acc().insert("insert into aa_repairmode (name) values ('上门')", {}, "repairmodeid");
    const qint64 source = acc().insert("insert into aa_source (name) values ('电话')", {}, "sourceid");
    const qint64 priority = acc().insert("insert into aa_priority (name) values ('紧急')", {}, "priorityid");
    const qint64 department = acc().insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
    const qint64 salesman = acc().insert("insert into aa_staff (name, salesman) values ('张三', 1)", {}, "staffid");
    const qint64 type = acc().insert("insert into aa_repairtype (name) values ('空调')", {}, "repairtypeid");
    const qint64 modal = acc().insert("insert into aa_repairmodal (name) values ('KF-35')", {}, "repairmodalid");
    const qint64 paper = contract();
    // Every text at its limit: a Chinese character counts two bytes.
    const QString header =
        QStringLiteral("repairmodeid,billdate,customerid,linkman,phone,adr,billtype,ordertime,myno,sourceid,"
                       "priorityid,departmentid,salesmanid,remark");
    const QString headerValues = QStringList{QString::number(mode),
                                             "'2026-03-10 15:00:00'",
                                             QString::number(customer),
                                             quoted(QString(25, QChar(0x5F20))),
                                             quoted(QString(50, QLatin1Char('1'))),
                                             quoted(QString(50, QChar(0x8DEF))),
                                             "3",
                                             "'2026-03-11 09:30:00'",
                                             quoted(QString(50, QLatin1Char('M'))),
                                             QString::number(source),
                                             QString::number(priority),
                                             QString::number(department),
                                             QString::number(salesman),
                                             quoted(QString(250, QChar(0x5907)))}
                                     .join(QLatin1Char(','));
    const QString standard =
        QStringLiteral("brandid,repairtypeid,repairmodalid,face,sn1,sn2,trouble,affix,shopid,shopno,buydate,"
                       "buyinvoiceno,producedate,installdate,timelimit,performancepoint,needdelivery,needvisit,"
                       "repeatrepair");
    const QString standardValues = QStringList{QString::number(brand),
                                               QString::number(type),
                                               QString::number(modal),
                                               quoted(QString(50, QLatin1Char('F'))),
                                               quoted(QString(100, QLatin1Char('S'))),
                                               quoted(QString(100, QLatin1Char('T'))),
                                               quoted(QString(250, QChar(0x6545))),
                                               quoted(QString(100, QLatin1Char('A'))),
                                               QString::number(shop),
                                               quoted(QString(50, QLatin1Char('N'))),
                                               "'2026-01-05'",
                                               quoted(QString(50, QLatin1Char('I'))),
                                               "'2025-12-01'",
                                               "'2026-01-06'",
                                               "3",
                                               "1.5",
                                               "1",
                                               "1",
                                               "1"}
                                       .join(QLatin1Char(','));
    // A machine of the contract: no brand, flags as -1, the contract named.
    const QString batch = QStringLiteral("sn1,timelimit,needvisit,referbilltype,referbillid");
    const QString batchValues = QStringLiteral("'HT-SN',2,-1,5,%1").arg(paper);
    const Answer a = create({{header + QLatin1Char(',') + standard, headerValues + QLatin1Char(',') + standardValues},
                             {header + QLatin1Char(',') + batch, headerValues + QLatin1Char(',') + batchValues}});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket r = acc().query("select linkman, billtype, trouble, remark, brandid, shopid, needdelivery, "
                                    "repeatrepair, timelimit, performancepoint, referbilltype, referbillid, "
                                    "needvisit, sn1, billstate, opid from rp_repair order by repairid");
    ASSERT_EQ(r.rows.size(), 2);
    const auto &s = r.rows[0], &b = r.rows[1];
    EXPECT_EQ(s[0].toString(), QString(25, QChar(0x5F20)));
    EXPECT_EQ(s[1].toInt(), 3) << "免费";
    EXPECT_EQ(s[2].toString().size(), 250);
    EXPECT_EQ(s[3].toString().size(), 250);
    EXPECT_EQ(s[4].toLongLong(), brand);
    EXPECT_EQ(s[5].toLongLong(), shop);
    EXPECT_EQ(s[6].toInt(), 1);
    EXPECT_EQ(s[7].toInt(), 1);
    EXPECT_DOUBLE_EQ(s[8].toDouble(), 3);
    EXPECT_DOUBLE_EQ(s[9].toDouble(), 1.5);
    EXPECT_EQ(s[10].toInt(), 0);
    EXPECT_TRUE(b[4].isNull()) << "a contract's machine comes without a brand";
    EXPECT_EQ(b[10].toInt(), 5);
    EXPECT_EQ(b[11].toLongLong(), paper);
    EXPECT_EQ(b[12].toInt(), 1) << "the grid's -1 is stored as 1";
    EXPECT_EQ(b[13].toString(), QStringLiteral("HT-SN"));
    EXPECT_EQ(b[14].toInt(), 0);
    EXPECT_EQ(b[15].toLongLong(), 1);

    // A machine under contract is repaired as often as it breaks: the contract's
    // rows do not bound its orders.
    const QPair<QString, QString> quoting = row("referbilltype,referbillid", QStringLiteral("5,%1").arg(paper));
    const Answer again = create({quoting, quoting, quoting});
    ASSERT_EQ(again.status, S_OK_) << again.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from rp_repair where referbillid = ?", {paper}), 4);
}

TEST_P(RepairCreateTest, RefusesWhatTheRegistrationNeverWrites)
{
    const qint64 installation = contract(2);
    const qint64 unaudited = contract(1, QStringLiteral("billstate = 0"));
    const qint64 ended = contract(1, QStringLiteral("enddate = '2026-03-09 00:00:00'"));
    const qint64 others = contract(1, QStringLiteral("customerid = %1").arg(shop));
    const qint64 inForce = contract(1);
    const QString unknown = QStringLiteral("9999");
    const qint64 clerk = acc().insert("insert into aa_staff (name) values ('文员')", {}, "staffid");
    const struct Case {
        const char *what;
        QString columns, values, message;
    } cases[] = {
        {"a repair class beyond 免费", "billtype", "4", "维修类别不正确！"},
        {"a repair class of 9", "billtype", "9", "维修类别不正确！"},
        {"a customer that does not exist", "customerid", unknown, "【客户名称】所选的记录不存在，请刷新后重试！"},
        {"a repair mode that does not exist", "repairmodeid", unknown, "【维修方式】所选的记录不存在，请刷新后重试！"},
        {"a source that does not exist", "sourceid", unknown, "【单据来源】所选的记录不存在，请刷新后重试！"},
        {"a priority that does not exist", "priorityid", unknown, "【优先级】所选的记录不存在，请刷新后重试！"},
        {"a department that does not exist", "departmentid", unknown, "【业务部门】所选的记录不存在，请刷新后重试！"},
        {"a salesman who does not exist", "salesmanid", unknown, "【业务员】所选的记录不存在，请刷新后重试！"},
        // 业务员 is one the salesman box offers: a member in use with the salesman flag.
        {"a clerk without the salesman flag", "salesmanid", QString::number(clerk), "该业务员不存在，请重新选择！"},
        {"a brand that does not exist", "brandid", unknown, "【机器品牌】所选的记录不存在，请刷新后重试！"},
        {"a machine type that does not exist", "repairtypeid", unknown, "【机器类别】所选的记录不存在，请刷新后重试！"},
        {"a model that does not exist", "repairmodalid", unknown, "【机器型号】所选的记录不存在，请刷新后重试！"},
        {"a shop that does not exist", "shopid", unknown, "【购买商场】所选的记录不存在，请刷新后重试！"},
        {"26 Chinese characters of contact", "linkman", quoted(QString(26, QChar(0x5F20))), "联系人太长！"},
        {"a phone of 26 Chinese characters", "phone", quoted(wide(26)), "联系电话太长！"},
        {"an address of 51 Chinese characters", "adr", quoted(wide(51)), "地址太长！"},
        {"an own number of 26 Chinese characters", "myno", quoted(wide(26)), "自编号太长！"},
        {"a remark of 251 Chinese characters", "remark", quoted(wide(251)), "备注太长！"},
        {"a face of 51 bytes", "face", quoted(QString(51, QLatin1Char('x'))), "机器外观太长！"},
        {"a serial number 1 of 51 Chinese characters", "sn1", quoted(wide(51)), "序列号1太长！"},
        {"a serial number 2 of 51 Chinese characters", "sn2", quoted(wide(51)), "序列号2太长！"},
        {"a trouble of 251 Chinese characters", "trouble", quoted(wide(251)), "报称故障太长！"},
        {"an attachment of 101 bytes", "affix", quoted(QString(101, QLatin1Char('x'))), "附件内容太长！"},
        {"a shop number of 26 Chinese characters", "shopno", quoted(wide(26)), "商场单号太长！"},
        {"an invoice number of 26 Chinese characters", "buyinvoiceno", quoted(wide(26)), "发票号码太长！"},
        {"a negative time limit", "timelimit", "-1", "【时限】不能小于0！"},
        {"a negative performance point", "performancepoint", "-0.5", "【业绩点】不能小于0！"},
        {"the in-warranty manufacturer", "providerid", QString::number(shop), "维修登记不能填写【providerid】！"},
        {"the information-fee party", "providerinfoid", QString::number(shop), "维修登记不能填写【providerinfoid】！"},
        {"the warranty's range", "repairendremark", "'x'", "维修登记不能填写【repairendremark】！"},
        {"the warranty's end", "repairenddate", "'2027-01-01'", "维修登记不能填写【repairenddate】！"},
        {"the forced settlement", "strongcharge", "1", "维修登记不能填写【strongcharge】！"},
        {"a server-kept column", "customertotalamount", "5", "该操作不能修改【customertotalamount】！"},
        {"a source kind without its row", "referbilltype", "5", "引用单据不正确！"},
        {"a source row without its kind", "referbillid", QString::number(installation), "引用单据不正确！"},
        {"a sale row", "referbilltype,referbillid", "1,7", "引用单据不正确！"},
        {"an installation contract", "referbilltype,referbillid", QStringLiteral("5,%1").arg(installation),
         "引用单据不正确！"},
        {"an unaudited repair contract", "referbilltype,referbillid", QStringLiteral("5,%1").arg(unaudited),
         "引用单据不正确！"},
        {"a repair contract that ended yesterday", "referbilltype,referbillid", QStringLiteral("5,%1").arg(ended),
         "引用单据不正确！"},
        {"a contract that does not exist", "referbilltype,referbillid", "5,9999", "引用单据不正确！"},
        // A key with a fraction names no contract (SQLite would keep it as it came).
        {"a repair contract's key with a fraction", "referbilltype,referbillid", QStringLiteral("5,%1.4").arg(inForce),
         "引用单据不正确！"},
        {"a repair contract of another customer", "referbilltype,referbillid", QStringLiteral("5,%1").arg(others),
         "客户与引用的合同客户不一致，请重新选择！"},
    };
    const int lines = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A header column of the case takes the place of the header's own.
        const QPair<QString, QString> r = c.columns == QLatin1String("billtype")     ? row({}, {}, {}, c.values)
                                          : c.columns == QLatin1String("customerid") ? row({}, {}, c.values)
                                                                                     : row(c.columns, c.values);
        const Answer a = create({row(), r});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message) << a.result.value(0).toStdString();
    }
    // The customer is required (the registration time the server fills in).
    const Answer a = call(ISRP_CreateBill, {texts({"1", "1", "1"}), texts({"billtype"}), texts({"0"}), QVariant()});
    EXPECT_EQ(a.result.value(0), QStringLiteral("客户名称不能为空，请重新选择！"));
    EXPECT_EQ(count("select count(*) from rp_repair"), 0);
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

// A registration is registered at the time it sends; one that sends none, null or an
// empty date text (which stands for 1900-01-01) is registered at the server's now, so
// that every date range of the lists finds the order.
TEST_P(RepairCreateTest, ARegistrationWithoutItsTimeTakesTheServersNow)
{
    const QString rest = QStringLiteral("%1,0").arg(customer);
    const struct {
        const char *what;
        QString columns, values;
        QDateTime registered;
    } cases[] = {
        {"its own time", "billdate,customerid,billtype", "'2026-03-09 08:15:00'," + rest,
         QDateTime(QDate(2026, 3, 9), QTime(8, 15))},
        {"no time", "customerid,billtype", rest, QDateTime(QDate(2026, 3, 10), QTime(15, 30))},
        {"null", "billdate,customerid,billtype", "null," + rest, QDateTime(QDate(2026, 3, 10), QTime(15, 30))},
        {"an empty date text", "billdate,customerid,billtype", "''," + rest,
         QDateTime(QDate(2026, 3, 10), QTime(15, 30))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = create({{c.columns, c.values}});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const QVariant stored =
            acc().scalar("select billdate from rp_repair where repairid = (select max(repairid) from rp_repair)");
        EXPECT_EQ(stored.toDateTime(), c.registered) << stored.toString().toStdString();
    }
}

// The customer and the shop of a repair order are companies in that role, as the
// registration's customer picker and shop box list them (the temporary customer is
// company 1); the order editor is held to it for a company it newly names, never for
// the one the order already has.
TEST_P(RepairCreateTest, TheCustomerAndTheShopAreCompaniesInThatRole)
{
    const qint64 temporary =
        count("select count(*) from aa_company where companyid = 1") > 0
            ? 1
            : acc().insert("insert into aa_company (companyid, name) values (1, '临时客户')", {}, "companyid");
    ASSERT_EQ(temporary, 1);
    const qint64 maker = acc().insert("insert into aa_company (name, provider) values ('厂商甲', 1)", {}, "companyid");
    const qint64 realShop = acc().insert("insert into aa_company (name, shop) values ('商场乙', 1)", {}, "companyid");
    const QString customerRefused = QStringLiteral("【客户名称】所选的记录不存在，请刷新后重试！");
    const QString shopRefused = QStringLiteral("【购买商场】所选的记录不存在，请刷新后重试！");
    const struct {
        const char *what;
        QString customerId, columns, values, refusal; // refusal empty: saved
    } cases[] = {
        {"a manufacturer as customer", QString::number(maker), {}, {}, customerRefused},
        {"a shop as customer", QString::number(shop), {}, {}, customerRefused},
        {"a customer's machine bought at a company that is no shop", {}, "shopid", QString::number(maker), shopRefused},
        {"the temporary customer", "1", {}, {}, {}},
        {"a customer's machine bought at a shop", {}, "shopid", QString::number(realShop), {}},
    };
    const int lines = logLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("delete from rp_repair");
        const Answer a = create({row(c.columns, c.values, c.customerId)});
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from rp_repair"), 1);
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), c.refusal) << a.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from rp_repair"), 0);
        }
    }
    // The order editor: a company newly named must be in the role; the order's own
    // customer and shop pass even after they lost it.
    acc().exec("delete from rp_repair");
    ASSERT_EQ(create({row("shopid", QString::number(realShop))}).status, S_OK_);
    const qint64 id = count("select repairid from rp_repair");
    const auto edit = [&](const QString &set) {
        return call(ISRP_EditBill, {texts({"1", "2", QString::number(id), set, "1", "0"}), QVariant()});
    };
    const struct {
        QString set, refusal;
    } edits[] = {
        {QStringLiteral("customerid=%1").arg(maker), customerRefused},
        {QStringLiteral("shopid=%1").arg(maker), shopRefused},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.set.toStdString());
        const Answer a = edit(QStringLiteral("myno='mine',") + e.set);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), e.refusal) << a.result.value(0).toStdString();
        EXPECT_EQ(acc().scalar("select customerid from rp_repair").toLongLong(), customer);
        EXPECT_EQ(acc().scalar("select shopid from rp_repair").toLongLong(), realShop);
        EXPECT_TRUE(acc().scalar("select myno from rp_repair").isNull());
    }
    acc().exec("update aa_company set customer = 0, shop = 0");
    const Answer kept = edit(QStringLiteral("myno='mine',customerid=%1,shopid=%2").arg(customer).arg(realShop));
    EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
    EXPECT_EQ(acc().scalar("select myno from rp_repair").toString(), QStringLiteral("mine"));
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

// A serial number is filed as typed but for the blanks at its end: the blanks before
// it stay (a maker's number may begin with them) and a quote is the clerk's own. One
// holding a tab, a line break or another control character (pasted from a spreadsheet
// or a chat) reads as another number in every list and search, and never meets the
// machine's other orders in the open-order test or the history: the registration and
// the order editor refuse it, nothing written, no error-log line.
TEST_P(RepairCreateTest, SerialNumbersKeepLeadingBlanksAndRefuseControlCharacters)
{
    const QString refused = QStringLiteral("输入内容含有非法字符，请重新输入！");
    const int lines = logLines();
    const struct {
        const char *what;
        QString column, literal, stored; // stored empty: refused
    } cases[] = {
        {"blanks before and after", "sn1", "'  A01  '", "  A01"},
        {"a quote", "sn2", "'O''NEIL-7'", "O'NEIL-7"},
        {"a tab", "sn1", "'A0\t1'", {}},
        {"a line break at its end", "sn1", "'A01\n'", {}},
        {"a carriage return", "sn2", "'B0\r2'", {}},
        {"an escape character", "sn1", QStringLiteral("'A0") + QChar(0x1B) + QStringLiteral("1'"), {}},
        {"a line separator", "sn2", QStringLiteral("'B0") + QChar(0x2028) + QStringLiteral("2'"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("delete from rp_repair");
        const Answer a = create({row(c.column, c.literal)});
        if (c.stored.isEmpty()) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), refused) << a.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from rp_repair"), 0);
        } else {
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(acc().scalar(QStringLiteral("select %1 from rp_repair").arg(c.column)).toString(), c.stored);
        }
    }
    // The order editor, on an order of the machine A01.
    acc().exec("delete from rp_repair");
    ASSERT_EQ(create({row("sn1,sn2", "'A01','B02'")}).status, S_OK_);
    const qint64 id = count("select repairid from rp_repair");
    for (const auto &c : cases) {
        if (!c.stored.isEmpty())
            continue;
        SCOPED_TRACE(c.what);
        const Answer a =
            call(ISRP_EditBill, {texts({"1", "2", QString::number(id),
                                        QStringLiteral("myno='mine',%1=%2").arg(c.column, c.literal), "1", "0"}),
                                 QVariant()});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), refused) << a.result.value(0).toStdString();
        EXPECT_EQ(acc().scalar("select sn1 from rp_repair").toString(), QStringLiteral("A01"));
        EXPECT_EQ(acc().scalar("select sn2 from rp_repair").toString(), QStringLiteral("B02"));
        EXPECT_TRUE(acc().scalar("select myno from rp_repair").isNull());
    }
    const Answer kept =
        call(ISRP_EditBill, {texts({"1", "2", QString::number(id), "sn1=' A01'", "1", "0"}), QVariant()});
    ASSERT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
    EXPECT_EQ(acc().scalar("select sn1 from rp_repair").toString(), QStringLiteral(" A01"));
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

// A value its column cannot take (a number beyond it, a text that is no number, no day,
// a character no column stores) is the clerk's to mend: the registration says which,
// as the order editor does, writes nothing and no error-log line.
TEST_P(RepairCreateTest, AValueItsColumnCannotTakeSaysWhy)
{
    const int lines = logLines();
    const struct {
        const char *what;
        QString columns, values, message;
    } cases[] = {
        {"a time limit beyond its column", "timelimit", "1000000000000000", "输入的数值太大，请重新输入！"},
        {"performance points beyond their column", "performancepoint", "99999999999999999999",
         "输入的数值太大，请重新输入！"},
        {"a time limit that is no number", "timelimit", "'abc'", "输入的数值不正确，请重新输入！"},
        {"a purchase date that is no day", "buydate", "'2026-02-30'", "输入的日期不正确，请重新输入！"},
        {"an appointment that is no time", "ordertime", "'soon'", "输入的日期不正确，请重新输入！"},
        {"a NUL in the remark", "remark", QStringLiteral("'a") + QChar(0) + QStringLiteral("b'"),
         "输入内容含有非法字符，请重新输入！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = create({row(), row(c.columns, c.values)});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message) << a.result.value(0).toStdString();
    }
    EXPECT_EQ(count("select count(*) from rp_repair"), 0);
    // The order editor says the same of the same values.
    ASSERT_EQ(create({row()}).status, S_OK_);
    const qint64 id = count("select repairid from rp_repair");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a =
            call(ISRP_EditBill, {texts({"1", "2", QString::number(id),
                                        QStringLiteral("myno='mine',%1=%2").arg(c.columns, c.values), "1", "0"}),
                                 QVariant()});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message) << a.result.value(0).toStdString();
        EXPECT_TRUE(acc().scalar("select myno from rp_repair").isNull());
    }
    EXPECT_EQ(logLines(), lines) << "a refusal writes no error-log line";
}

INSTANTIATE_TEST_SUITE_P(Backends, RepairCreateTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
