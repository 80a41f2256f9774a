// SPDX-License-Identifier: GPL-3.0-or-later
// The setting updatecustomer through the real methods on both backends: the contact,
// phone and address a repair, installation or delivery order or a sale bill is saved
// with become its customer's record; only the columns the save wrote, only with a
// value, never for the walk-in customer, never for a refused save, and nothing with the
// setting off.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <functional>

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Each test here follows one path: put a customer on file, send a save for it through one of the
// helpers below, then read its record back with contacts() and compare. The helpers hand back the
// server's Answer unjudged, so a test can expect a refusal as well as a success.
class CustomerContactsTest : public MethodTest {
protected:
    // The ids kept here are pasted into the bills that the delivery and sale helpers build, so
    // these rows must exist before either helper is called.
    void prepare() override
    {
        shop = acc().insert("insert into aa_company (name, shop) values ('商场', 1)", {}, "companyid");
        logistics = acc().insert("insert into aa_company (name, express) values ('物流', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('主仓', 0)", {}, "storeid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('G1', '空调', 100)", {}, "goodsid");
        // Company 1 gets a contact and phone that differ from the '路人' and '555' typed later, so
        // an overwrite of its record would show in the comparison.
        acc().exec("update aa_company set linkman = '门市', phone = '000' where companyid = 1");
    }

    // A customer on file with its contacts as the customer editor left them.
    qint64 newCustomer()
    {
        // The counter lives as long as the process, so names stay distinct across tests and
        // backends (客户1, 客户2, ...). The contacts are the same for each customer, which lets the
        // expected lists be written as constants.
        static int n = 0;
        return acc().insert("insert into aa_company (name, customer, linkman, phone, mobile, adr) "
                            "values (?, 1, '旧联系人', '111', '139', '旧地址')",
                            {QStringLiteral("客户%1").arg(++n)}, "companyid");
    }
    // The order is linkman, phone, mobile, adr. The expected lists rely on it, and so do the
    // lookups by index: 1 is the phone, 2 the mobile. A null column reads as an empty string.
    QStringList contacts(qint64 customer)
    {
        const RowPacket r =
            acc().query("select linkman, phone, mobile, adr from aa_company where companyid = ?", {customer});
        QStringList out;
        for (const QVariant &v : r.rows.value(0))
            out << v.toString();
        return out;
    }

    // 维修登记 / 安装登记: one order with the header columns and values.
    Answer registration(int kind, const QString &columns, const QString &values)
    {
        // kind is 1 for a repair and 0 for an installation. columns and values are parallel comma
        // lists, matched by position, and the values are SQL literals: the caller puts the quotes
        // around text.
        return call(ISRP_CreateBill,
                    {texts({QString::number(kind), "1", "1"}), texts({columns}), texts({values}), QVariant()});
    }
    // The order editor's save (action 0) of an order in dispatch made for the customer.
    Answer orderEditor(int kind, qint64 customer, const QString &set)
    {
        // Table and key column must be chosen by the same test of kind, since the id read back
        // from the insert is the one the edit names.
        const char *table = kind == 1 ? "rp_repair" : "is_install";
        const char *key = kind == 1 ? "repairid" : "installid";
        // The order is inserted directly, so making it does not go through a save that could touch
        // the customer. Its contacts differ from the customer's on purpose: if an edit of linkman
        // alone also carried over the order's other columns, the phone would become 999 instead of
        // staying 111.
        const qint64 id =
            acc().insert(QStringLiteral("insert into %1 (billcode, billstate, customerid, linkman, phone, "
                                        "adr) values ('E1', 0, ?, '单上联系人', '999', '单上地址')")
                             .arg(QLatin1String(table)),
                         {customer}, QLatin1String(key));
        // set is the text of an SQL assignment list, such as phone='222',adr='新地址'. The columns it
        // names are the ones this save writes.
        return call(ISRP_EditBill,
                    {texts({QString::number(kind), "2", QString::number(id), set, "1", "0"}), QVariant()});
    }
    // The bill save (AA_EditBill) of family 4 (delivery) or 1 (sale bill).
    Answer billSave(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    // mode 1 registers a new bill: id is 0, and cols and vals are parallel lists. mode 2 edits
    // bill id: cols is empty and vals carries the assignments. ins is 1 when a detail line to
    // insert follows the header, 0 when none does.
    static QStringList deliveryHead(int mode, qint64 id, const QString &cols, const QString &vals, int ins)
    {
        return livestest::deliveryHeader(0, mode, id, cols, vals, ins, 0);
    }
    Answer deliveryRegistration(qint64 customer, const QString &cols, const QString &vals)
    {
        // The fixed part ends in a comma, so cols and vals must each hold at least one entry; a
        // caller with no contact to write passes remark. vals is appended after the arg() calls,
        // so a percent sign in it is not taken for a placeholder.
        return billSave(deliveryHead(1, 0, QStringLiteral("billtype,customerid,shopid,deliveryid,") + cols,
                                     QStringLiteral("0,%1,%2,%3,").arg(customer).arg(shop).arg(logistics) + vals, 1),
                        {QStringLiteral("goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark"),
                         QStringLiteral("%1,%2,2,1,0,0,''").arg(goods).arg(store), QStringLiteral("expressdetailid=0"),
                         QString(), QStringLiteral("expressdetailid")});
    }
    Answer deliveryEditor(qint64 customer, const QString &set)
    {
        // The bill is first registered with a remark alone, so no contact column is written and
        // the customer still has its old record when the edit comes.
        const Answer made = deliveryRegistration(customer, QStringLiteral("remark"), QStringLiteral("'单'"));
        // EXPECT and not ASSERT, because ASSERT returns from the function without a value and
        // cannot be used in one that returns an Answer.
        EXPECT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
        // The third result of the registration is taken as the new bill's id, and the edit is sent
        // for that bill.
        return billSave(deliveryHead(2, made.result.value(2).toLongLong(), {}, set, 0));
    }
    // Takes the same mode, id, cols, vals and ins as deliveryHead: they land in places three,
    // four, six, seven and eight of the header.
    static QStringList saleHead(int mode, qint64 id, const QString &cols, const QString &vals, int ins)
    {
        return {"1",
                "1",
                QString::number(mode),
                QString::number(id),
                "saleid",
                cols,
                vals,
                QString::number(ins),
                "0",
                "0",
                "57",
                "0",
                "0",
                "2",
                "",
                "0"};
    }
    Answer saleRegistration(qint64 customer, const QString &cols, const QString &vals)
    {
        // As with the delivery, cols and vals follow a trailing comma and must not be empty. The
        // detail columns and their values are also matched by position, so a column added to one
        // list needs its value at the same place in the other.
        return billSave(saleHead(1, 0, QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,") + cols,
                                 QStringLiteral("0,0,'2026-06-01',1,57,%1,").arg(customer) + vals, 1),
                        {QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                        "discamount,qift,deliver,typeflag"),
                         QStringLiteral("%1,%2,1,200,1,200,0.17,1,1,0,0,0,0").arg(goods).arg(store),
                         QStringLiteral("saledetailid=0"), QString(), QStringLiteral("saledetailid")});
    }
    // Works as deliveryEditor does: a sale without contacts is registered first, so a change in
    // the customer's record can be put down to the edit.
    Answer saleEditor(qint64 customer, const QString &set)
    {
        const Answer made = saleRegistration(customer, QStringLiteral("remark"), QStringLiteral("'单'"));
        EXPECT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
        return billSave(saleHead(2, made.result.value(2).toLongLong(), {}, set, 0));
    }

    qint64 shop = 0, logistics = 0, store = 0, goods = 0;
};

TEST_P(CustomerContactsTest, ContactsTypedOnABillUpdateTheCustomerRecord)
{
    // These must equal what newCustomer() inserts. The typed list keeps mobile 139 because none of
    // the saves below writes a mobile column.
    const QStringList before = {"旧联系人", "111", "139", "旧地址"};
    const QStringList typed = {"新联系人", "222", "139", "新地址"};
    const QString repairColumns = QStringLiteral("billdate,customerid,billtype,linkman,phone,adr");
    auto repairValues = [](qint64 c, const char *phone) {
        return QStringLiteral("'2026-03-10 15:00:00',%1,0,'新联系人','%2','新地址'").arg(c).arg(QLatin1String(phone));
    };
    // One save with its expected outcome. ok = false expects the server to answer E_FAIL_.
    struct Case {
        const char *what;
        bool on;
        std::function<Answer(qint64)> save;
        QStringList after; // empty: as before
        bool ok = true;
    };
    const QList<Case> cases = {
        {"repair registration, off",
         false,
         [&](qint64 c) { return registration(1, repairColumns, repairValues(c, "222")); },
         {}},
        {"repair registration", true, [&](qint64 c) { return registration(1, repairColumns, repairValues(c, "222")); },
         typed},
        {"repair registration, an empty phone leaves the customer's",
         true,
         [&](qint64 c) { return registration(1, repairColumns, repairValues(c, "")); },
         {"新联系人", "111", "139", "新地址"}},
        {"installation registration", true,
         [&](qint64 c) {
             return registration(0, QStringLiteral("customerid,billtype,linkman,phone,adr"),
                                 QStringLiteral("%1,1,'新联系人','222','新地址'").arg(c));
         },
         typed},
        {"repair editor: only what it changed",
         true,
         [&](qint64 c) { return orderEditor(1, c, QStringLiteral("linkman='新联系人'")); },
         {"新联系人", "111", "139", "旧地址"}},
        {"installation editor",
         true,
         [&](qint64 c) { return orderEditor(0, c, QStringLiteral("phone='222',adr='新地址'")); },
         {"旧联系人", "222", "139", "新地址"}},
        {"installation editor, off",
         false,
         [&](qint64 c) { return orderEditor(0, c, QStringLiteral("phone='222',adr='新地址'")); },
         {}},
        {"delivery registration", true,
         [&](qint64 c) {
             return deliveryRegistration(c, QStringLiteral("linkman,phone,adr"),
                                         QStringLiteral("'新联系人','222','新地址'"));
         },
         typed},
        {"delivery registration refused (a contact too long)",
         true,
         [&](qint64 c) {
             // The contact is 26 characters long while the phone beside it is an ordinary one. A
             // 222 in the record would mean that part of a refused save had reached the customer.
             return deliveryRegistration(c, QStringLiteral("linkman,phone"),
                                         QStringLiteral("'%1','222'").arg(QString(26, QChar(0x5F20))));
         },
         {},
         false},
        {"delivery editor",
         true,
         [&](qint64 c) { return deliveryEditor(c, QStringLiteral("phone='222'")); },
         {"旧联系人", "222", "139", "旧地址"}},
        {"sale bill", true,
         [&](qint64 c) {
             return saleRegistration(c, QStringLiteral("linkman,phone,adr"),
                                     QStringLiteral("'新联系人','222','新地址'"));
         },
         typed},
        {"sale bill editor",
         true,
         [&](qint64 c) { return saleEditor(c, QStringLiteral("adr='新地址'")); },
         {"旧联系人", "111", "139", "新地址"}},
        {"sale bill, off",
         false,
         [&](qint64 c) {
             return saleRegistration(c, QStringLiteral("linkman,phone,adr"),
                                     QStringLiteral("'新联系人','222','新地址'"));
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each case, on or off, since the value left by the case before would otherwise
        // carry over.
        acc().exec("update xt_accountset set updatecustomer = ?", {c.on ? 1 : 0});
        // A fresh customer per case, so the record always starts from the same contacts and the
        // order of the cases does not matter.
        const qint64 customer = newCustomer();
        const Answer a = c.save(customer);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        // The record is compared even after an unexpected status. For "sale bill, off" the after
        // list is empty, so the old contacts must still stand.
        EXPECT_EQ(contacts(customer), c.after.isEmpty() ? before : c.after);
    }
}

// The bill forms show a customer's phone and mobile as one text ("111,139"): saved on a
// bill and carried back, that text leaves the mobile out of his phone, or his phone grew
// by the mobile with every bill ("111,139,139" on the next one).
TEST_P(CustomerContactsTest, APhoneTextWithTheMobileLeavesTheMobileOutOfThePhone)
{
    acc().exec("update xt_accountset set updatecustomer = 1");
    const QString repairColumns = QStringLiteral("billdate,customerid,billtype,phone");
    struct Case {
        const char *what;
        // The second argument is the phone text as the form would send it; each save puts it
        // between the SQL quotes itself.
        std::function<Answer(qint64, const QString &)> save;
    };
    const QList<Case> saves = {
        {"repair registration",
         [&](qint64 c, const QString &phone) {
             return registration(1, repairColumns, QStringLiteral("'2026-03-10 15:00:00',%1,0,'%2'").arg(c).arg(phone));
         }},
        {"delivery registration",
         [&](qint64 c, const QString &phone) {
             return deliveryRegistration(c, QStringLiteral("phone"), QStringLiteral("'%1'").arg(phone));
         }},
        {"delivery editor",
         [&](qint64 c, const QString &phone) { return deliveryEditor(c, QStringLiteral("phone='%1'").arg(phone)); }},
        {"sale bill",
         [&](qint64 c, const QString &phone) {
             return saleRegistration(c, QStringLiteral("phone"), QStringLiteral("'%1'").arg(phone));
         }},
    };
    // typed is what the bill is saved with, phone what the customer's record must then hold. The
    // customer's mobile is 139, so 222,139 is cut to 222, while 222,138 is kept whole.
    const struct {
        const char *typed, *phone;
    } phones[] = {
        {"111,139", "111"}, // as his record shows it
        {"222,139", "222"}, // another phone beside his mobile
        {"222", "222"},
        {"222,138", "222,138"}, // another mobile: the clerk's text as it stands
    };
    for (const Case &c : saves)
        for (const auto &ph : phones) {
            SCOPED_TRACE(std::string(c.what) + " " + ph.typed);
            const qint64 customer = newCustomer();
            // The second save meets a record that the first has already updated. With 111,139 the
            // phone must be 111 after both; a mobile added per save would show here.
            for (int twice = 0; twice < 2; ++twice) {
                const Answer a = c.save(customer, QString::fromLatin1(ph.typed));
                ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            }
            EXPECT_EQ(contacts(customer).value(1), QString::fromLatin1(ph.phone));
            // The mobile stays as it was, also for 222,138, where the text names a different one.
            EXPECT_EQ(contacts(customer).value(2), QStringLiteral("139"));
        }
}

// The walk-in customer (company 1) stands for anyone: no bill changes its record.
TEST_P(CustomerContactsTest, TheWalkInCustomerIsNeverChanged)
{
    // The setting is on, so an unchanged record cannot be explained by the update being switched
    // off.
    acc().exec("update xt_accountset set updatecustomer = 1");
    const QStringList walkIn = contacts(1);
    // Each of the three saves must succeed: a refused bill would leave the record alone too, and
    // the comparison at the end would prove nothing.
    ASSERT_EQ(registration(1, QStringLiteral("billdate,customerid,billtype,linkman,phone,adr"),
                           QStringLiteral("'2026-03-10 15:00:00',1,0,'路人','555','某路'"))
                  .status,
              S_OK_);
    const Answer sale = saleRegistration(1, QStringLiteral("linkman,phone,adr"), QStringLiteral("'路人','555','某路'"));
    ASSERT_EQ(sale.status, S_OK_) << sale.result.value(0).toStdString();
    const Answer delivery =
        deliveryRegistration(1, QStringLiteral("linkman,phone,adr"), QStringLiteral("'路人','555','某路'"));
    ASSERT_EQ(delivery.status, S_OK_) << delivery.result.value(0).toStdString();
    EXPECT_EQ(contacts(1), walkIn);
}

// Runs each test above once per backend. The last argument names the runs after the backend, where
// gtest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Backends, CustomerContactsTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
