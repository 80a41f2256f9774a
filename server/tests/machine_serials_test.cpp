// SPDX-License-Identifier: GPL-3.0-or-later
// The machine serial numbers of customers' devices and of repair and installation orders
// on both backends: every write that sets them files them in one width (Ａ００１ and
// "A001 " are A001), as the bill serial numbers are filed, while a number the write does
// not name stays as filed; a device's first serial number stays its own in every form;
// and a search typed in full width finds the numbers as filed.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <QDateTime>

#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kDuplicateSn1 = QStringLiteral("【SN1】已存在，请重新输入！");
// A number as an input method types it: full width, an ideographic blank at its end.
const QString kTypedSn1 = QStringLiteral("Ａ００１\u3000");
const QString kTypedSn2 = QStringLiteral("Ｂ－１ ");
const QString kKeptSn1 = QStringLiteral("A001");
const QString kKeptSn2 = QStringLiteral("B-1");

class MachineSerialsTest : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (tablecode, name, customer) values ('K1', '客户甲', 1)", {},
                                "companyid");
        fx->clock().set(QDateTime(QDate(2026, 3, 10), QTime(15, 30)));
    }
    QString log() const { return fx->errorLogLines().join('\n'); }
    static QString quoted(const QString &text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

    qint64 device(const QString &sn1, const QString &sn2 = QString())
    {
        return acc().insert("insert into aa_devicedetail (customerid, sn1, sn2) values (?, ?, ?)", {customer, sn1, sn2},
                            "devicedetailid");
    }
    // An order of the kind (rp_repair or is_install) in dispatch, filed with these numbers.
    qint64 order(const char *table, const QString &sn1, const QString &sn2 = QString())
    {
        const QString key = QLatin1String(table) == QLatin1String("rp_repair") ? QStringLiteral("repairid")
                                                                               : QStringLiteral("installid");
        static int n = 0;
        return acc().insert(QStringLiteral("insert into %1 (billcode, billstate, customerid, sn1, sn2) "
                                           "values (?, 0, ?, ?, ?)")
                                .arg(QLatin1String(table)),
                            {QStringLiteral("D%1").arg(++n), customer, sn1, sn2}, key);
    }
    // The device editor's insert (AA_Insert1) with its duplicate condition.
    Answer insertDevice(const QString &sn1, const QString &sn2 = QString())
    {
        return simple(AA_Insert1, {"aa_devicedetail", "customerid,sn1,sn2",
                                   QStringLiteral("%1,%2,%3").arg(customer).arg(quoted(sn1), quoted(sn2)),
                                   QStringLiteral("sn1=") + quoted(sn1), "SN1", "devicedetailid"});
    }
    // The device editor's change (AA_Update1) of one device.
    Answer changeDevice(qint64 id, const QString &set, const QString &duplicate = QStringLiteral("devicedetailid<0"))
    {
        const QString own = QStringLiteral("devicedetailid=%1").arg(id);
        return simple(AA_Update1, {"aa_devicedetail", set, own, duplicate, own, "0"});
    }
    // A registration (维修登记 kind 1, 安装登记 kind 0) of one order.
    Answer registration(int kind, const QString &columns, const QString &values)
    {
        return call(ISRP_CreateBill,
                    {texts({QString::number(kind), "1", "1"}), texts({columns}), texts({values}), QVariant()});
    }
    // The order editor's save (action 0) of an order.
    Answer orderEditor(int kind, qint64 id, const QString &set)
    {
        return call(ISRP_EditBill,
                    {texts({QString::number(kind), "2", QString::number(id), set, "1", "0"}), QVariant()});
    }
    // One row of the spreadsheet import: [kind, columns, operator, category, row number].
    Answer importRow(int kind, const QStringList &captions, const QStringList &cells)
    {
        return call(AA_InputData,
                    {texts({QString::number(kind), QString::number(captions.size()), "1", "0", "2"}),
                     texts(captions + QStringList{QString()}), texts(cells + QStringList{QString()}), QVariant()});
    }
    qint64 newest(const char *table, const char *key)
    {
        return count(QStringLiteral("select max(%1) from %2").arg(QLatin1String(key), QLatin1String(table)));
    }
    // The rows a numbered query answers for a condition (and a search by name, when given).
    int rowsOf(int number, const QString &condition, const QString &search = {}, const QString &text = {})
    {
        QStringList request{"0", "0", QString::number(number), "1", condition};
        if (!search.isEmpty())
            request << search << text;
        const Answer a = call(AA_Query, {texts(request), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << "\n"
                                   << a.result.join(' ').toStdString() << log().toStdString();
        return int(fx->session().queryClt.rows.size());
    }

    qint64 customer = 0;
};

// Every write that sets a machine's serial numbers files them as kept: the device
// editor's insert and change, the customer editor's device grid, the device and order
// imports, both registrations and both order editors.
TEST_P(MachineSerialsTest, EveryWriteFilesTheNumbersInOneWidth)
{
    const QString typed = quoted(kTypedSn1) + QLatin1Char(',') + quoted(kTypedSn2);
    const QString set = QStringLiteral("sn1=%1,sn2=%2").arg(quoted(kTypedSn1), quoted(kTypedSn2));
    const struct Case {
        const char *what;
        const char *table;
        const char *key;
        std::function<Answer()> write; // answers the call; the row written is the newest
    } cases[] = {
        {"the device editor's insert", "aa_devicedetail", "devicedetailid",
         [&]() { return insertDevice(kTypedSn1, kTypedSn2); }},
        {"the device editor's change", "aa_devicedetail", "devicedetailid",
         [&]() { return changeDevice(device("X1", "X2"), set, "sn1=" + quoted(kTypedSn1)); }},
        {"the customer editor's device grid", "aa_devicedetail", "devicedetailid",
         [&]() {
             const QString own = QStringLiteral("companyid=%1").arg(customer);
             return call(AA_MutliTB,
                         {1, 0, texts({"0", "0", "0", "0", "", "0"}), QVariant(), texts({"0", "1", "1"}), texts({}),
                          texts({"aa_company", "name='客户甲'", own, "companyid<0", own, "companyid",
                                 QString::number(customer)}),
                          1, texts({"aa_devicedetail", ""}), texts({"1", ""}),
                          texts({"sn1,sn2", typed, "devicedetailid=0", "", "devicedetailid"}), texts({"0", ""}),
                          texts({}), texts({"0", ""}), texts({}), QVariant()},
                         15);
         }},
        {"the device import", "aa_devicedetail", "devicedetailid",
         [&]() {
             return importRow(4, {"型号", "序列号1", "序列号2"}, {"KF-35", kTypedSn1, kTypedSn2});
         }},
        {"the repair registration", "rp_repair", "repairid",
         [&]() {
             return registration(1, "billdate,customerid,billtype,sn1,sn2",
                                 QStringLiteral("'2026-03-10 15:00:00',%1,0,").arg(customer) + typed);
         }},
        {"the installation registration", "is_install", "installid",
         [&]() {
             return registration(0, "customerid,billtype,sn1,sn2", QStringLiteral("%1,1,").arg(customer) + typed);
         }},
        {"the repair order editor", "rp_repair", "repairid",
         [&]() { return orderEditor(1, order("rp_repair", "X1", "X2"), set); }},
        {"the installation order editor", "is_install", "installid",
         [&]() { return orderEditor(0, order("is_install", "X1", "X2"), set); }},
        {"the repair order import", "rp_repair", "repairid",
         [&]() {
             return importRow(8, {"客户名称", "机器品牌", "序列号1", "序列号2"},
                              {"客户甲", "北极", kTypedSn1, kTypedSn2});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = c.write();
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        const RowPacket r = acc().query(
            QStringLiteral("select sn1, sn2 from %1 where %2 = ?").arg(QLatin1String(c.table), QLatin1String(c.key)),
            {newest(c.table, c.key)});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows.first().value(0).toString(), kKeptSn1);
        EXPECT_EQ(r.rows.first().value(1).toString(), kKeptSn2);
        // Out of the next case's way: each device number is one device's.
        acc().exec(
            QStringLiteral("update %1 set sn1 = null where %2 = ?").arg(QLatin1String(c.table), QLatin1String(c.key)),
            {newest(c.table, c.key)});
    }
    EXPECT_EQ(log(), QString());
}

// A number pasted with a tab or a line break into the device editor or the customer
// editor's device grid is refused as the order forms refuse it: answered, nothing
// written, no error-log line.
TEST_P(MachineSerialsTest, ADeviceNumberHoldingAControlCharacterIsRefused)
{
    const QString texts[] = {QStringLiteral("A\t001"), QStringLiteral("A001\r\n"), QStringLiteral("A\u2028001")};
    for (const QString &typed : texts) {
        SCOPED_TRACE(typed.toStdString());
        const qint64 before = count("select count(*) from aa_devicedetail");
        const Answer inserted = insertDevice(typed);
        EXPECT_NE(inserted.status, S_OK_);
        EXPECT_EQ(inserted.result.value(0), QStringLiteral("输入内容含有非法字符，请重新输入！"));
        EXPECT_EQ(count("select count(*) from aa_devicedetail"), before);

        const qint64 id = device("X1");
        const Answer changed = changeDevice(id, QStringLiteral("sn1=") + quoted(typed));
        EXPECT_NE(changed.status, S_OK_);
        EXPECT_EQ(changed.result.value(0), QStringLiteral("输入内容含有非法字符，请重新输入！"));
        EXPECT_EQ(acc().scalar("select sn1 from aa_devicedetail where devicedetailid = ?", {id}).toString(), "X1");
        acc().exec("delete from aa_devicedetail where devicedetailid = ?", {id});
    }
    EXPECT_EQ(log(), QString());
}

// A write files only the numbers it names: a number filed in full width before stays
// as filed when a change sets another column, or the other number.
TEST_P(MachineSerialsTest, ANumberTheWriteDoesNotNameStaysAsFiled)
{
    const qint64 machine = device(kTypedSn1, kTypedSn2);
    ASSERT_EQ(changeDevice(machine, "remark='改'").status, S_OK_) << log().toStdString();
    ASSERT_EQ(changeDevice(machine, "sn2='Ｃ１'").status, S_OK_) << log().toStdString();
    EXPECT_EQ(acc().scalar("select sn1 from aa_devicedetail where devicedetailid = ?", {machine}).toString(),
              kTypedSn1);
    EXPECT_EQ(acc().scalar("select sn2 from aa_devicedetail where devicedetailid = ?", {machine}).toString(),
              QStringLiteral("C1"));
    const qint64 repair = order("rp_repair", kTypedSn1, kTypedSn2);
    ASSERT_EQ(orderEditor(1, repair, "sn2='Ｃ１',remark='改'").status, S_OK_) << log().toStdString();
    EXPECT_EQ(acc().scalar("select sn1 from rp_repair where repairid = ?", {repair}).toString(), kTypedSn1);
    EXPECT_EQ(acc().scalar("select sn2 from rp_repair where repairid = ?", {repair}).toString(), QStringLiteral("C1"));
    EXPECT_EQ(log(), QString());
}

// A device's non-empty first serial number is one device's in every width: another form
// of a number on file is refused, also against a device filed in full width before,
// on an insert and a change, nothing written and nothing logged; letter case counts
// as the database compares it, as it did before.
TEST_P(MachineSerialsTest, ADeviceNumberIsOneDevicesInEveryWidth)
{
    device(kKeptSn1);
    device(QStringLiteral("Ｇ００２"));
    device(QStringLiteral("H3 "));
    const qint64 other = device("K1");
    const struct {
        const char *what;
        QString sn1;
    } taken[] = {
        {"the full-width form of a number on file", QStringLiteral("Ａ００１")},
        {"a number on file with blanks at its end", QStringLiteral("A001 \u3000")},
        {"the half-width form of a number filed in full width", QStringLiteral("G002")},
        {"a number filed with a blank at its end", QStringLiteral("H3")},
    };
    const qint64 before = count("select count(*) from aa_devicedetail");
    for (const auto &c : taken) {
        SCOPED_TRACE(c.what);
        // The editors' duplicate condition tests none, so that the server's own rule answers.
        const Answer added = simple(AA_Insert1, {"aa_devicedetail", "customerid,sn1",
                                                 QStringLiteral("%1,%2").arg(customer).arg(quoted(c.sn1)),
                                                 "devicedetailid<0", "SN1", "devicedetailid"});
        EXPECT_EQ(added.status, E_FAIL_);
        EXPECT_EQ(added.result.value(0), kDuplicateSn1);
        EXPECT_EQ(count("select count(*) from aa_devicedetail"), before) << "nothing written";
        const Answer changed = changeDevice(other, "sn1=" + quoted(c.sn1));
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_EQ(changed.result.value(0), kDuplicateSn1);
        EXPECT_EQ(acc().scalar("select sn1 from aa_devicedetail where devicedetailid = ?", {other}).toString(), "K1");
        EXPECT_EQ(log(), QString()) << "a refusal, no fault";
    }
    EXPECT_EQ(insertDevice("a001").status, S_OK_) << "another letter case, another number";
    EXPECT_EQ(changeDevice(other, "sn1=" + quoted(QStringLiteral("Ｋ１\u3000"))).status, S_OK_)
        << "its own number in another form";
    EXPECT_EQ(acc().scalar("select sn1 from aa_devicedetail where devicedetailid = ?", {other}).toString(), "K1");
    EXPECT_EQ(log(), QString());
}

// A search typed in full width finds the numbers as filed: the device lists and the
// customer directory's search by device, the repair and installation lists with the
// machine history's condition, and the registrations' open-order test.
TEST_P(MachineSerialsTest, AFullWidthSearchFindsTheNumbersAsFiled)
{
    device(kKeptSn1, kKeptSn2);
    order("rp_repair", kKeptSn1, kKeptSn2);
    order("is_install", kKeptSn1, kKeptSn2);
    acc().exec("update rp_repair set billstate = 4");
    const qint64 open = order("rp_repair", kKeptSn1);
    const struct {
        const char *what;
        int query;
        QString condition;
    } searches[] = {
        {"the device search", 74, QStringLiteral(" a.sn1='Ａ００１' and a.useflag=0 and b.useflag=0")},
        {"the devices of a customer", 74,
         QStringLiteral(" a.useflag=0 and a.customerid=%1 and (sn1 like '%ａ００%' or sn2 like '%ａ００%')")
             .arg(customer)},
        {"a device's second number", 74, QStringLiteral(" a.sn2 like '%Ｂ－１%'")},
        {"the customer directory by device", 31,
         QStringLiteral(" exists (select 1 from aa_devicedetail aa where a.companyid=aa.customerid and aa.sn1 like "
                        "'%Ａ００１%')")},
        {"the repair history", 89, QStringLiteral(" a.sn1='Ａ００１\u3000' and a.billstate=4")},
        {"the repair history by the second number", 89, QStringLiteral(" a.sn2='Ｂ－１' and a.billstate=4")},
        {"the repair list", 89, QStringLiteral(" a.sn1 like '%Ａ００１%' and a.billstate<>4")},
        {"the installation list", 75, QStringLiteral(" a.sn1 like '%Ａ００１%' or a.sn2 like '%Ｂ%'")},
    };
    for (const auto &s : searches) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(rowsOf(s.query, s.condition), 1);
    }
    EXPECT_EQ(rowsOf(1089, QString(), "sn1", QStringLiteral("Ａ００１")), 1) << "the open repair order";
    EXPECT_EQ(rowsOf(1075, QString(), "sn1", QStringLiteral("Ａ００１")), 1) << "the open installation order";
    acc().exec("update rp_repair set billstate = 4 where repairid = ?", {open});
    EXPECT_EQ(rowsOf(1089, QString(), "sn1", QStringLiteral("Ａ００１")), 0) << "no open repair order left";
    EXPECT_EQ(rowsOf(74, QStringLiteral(" a.sn1<>'Ａ００１'")), 0) << "<> takes both forms too";
    EXPECT_EQ(log(), QString());
}

INSTANTIATE_TEST_SUITE_P(Backends, MachineSerialsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
