// SPDX-License-Identifier: GPL-3.0-or-later
// Customers, their devices and the logistics companies: the columns of the customer
// and logistics editors on aa_company (one table for every role a company plays), the
// device columns, the numbering series of customer and partner codes, and the indexes
// of the directories' searches. Who writes these tables through the generic methods,
// and what keeps a company or a device from being deleted, stands at the end of the
// file.
#include "common/datetext.h"
#include "common/serialtext.h"
#include "common/text.h"
#include "server/core/insertstamps.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

#include <QDate>
#include <QStringList>

using vendrel::db::Connection;

namespace {

bool hasColumn(Connection &db, const QString &table, const QString &column)
{
    for (const QString &c : db.columns(table))
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Adds a column unless another area's step added it already (the pickers' company
// full name).
void ensureColumn(Connection &db, const QString &table, const QString &column, const QString &type)
{
    if (!hasColumn(db, table, column))
        db.exec(vendrel::server::typedSql(db, QStringLiteral("alter table %1 add column %2 %3").arg(table, column, type)));
}

} // namespace

// The customer and logistics editors' columns. Points and the opening date take their
// editors' names (totalintegral, startdate); ar, ap and balance are kept by the bills
// and cash methods; sprice is a price level 0 to 13; srate1 and srate2 are the service
// and sales discounts (1 = none). Remarks and the contract terms hold 500 and 4000
// bytes.
VENDREL_SCHEMA_STEP(acc_0630_customers_company, AccountSet, "0630-customers-company")
{
    const QString company = QStringLiteral("aa_company");
    const QList<QPair<const char *, const char *>> columns = {
        {"fullname", "varchar(100)"},
        {"sourceid", "integer"},
        {"trafficid", "integer"},
        {"salesmanid", "integer"},
        {"chargetypeid", "integer"},
        {"invoiceid", "integer"},
        {"sprice", "integer not null default 0 check (sprice between 0 and 13)"},
        {"srate1", "{qty} not null default 1"},
        {"srate2", "{qty} not null default 1"},
        {"creditamount", "{money} not null default 0"},
        {"creditdays", "integer not null default 0"},
        {"ar", "{money} not null default 0"},
        {"ap", "{money} not null default 0"},
        {"balance", "{money} not null default 0"},
        {"memberflag", "integer not null default 0"},
        {"membercode", "varchar(50)"},
        {"visit", "integer not null default 0"},
        {"url", "varchar(100)"},
        {"qq", "varchar(50)"},
        {"bank", "varchar(100)"},
        {"bankno", "varchar(50)"},
        {"taxno", "varchar(50)"},
        {"userdef1", "varchar(50)"},
        {"userdef2", "varchar(50)"},
        {"userdef3", "varchar(50)"},
        {"userdef4", "varchar(50)"},
        {"userdef5", "varchar(50)"},
        {"content", "varchar(4000)"},
        {"updatetime", "{dt}"},
        {"updateopid", "integer"},
    };
    for (const auto &[name, type] : columns)
        ensureColumn(db, company, QString::fromLatin1(name), QString::fromLatin1(type));
    db.exec(QStringLiteral("alter table aa_company rename column integral to totalintegral"));
    db.exec(QStringLiteral("alter table aa_company rename column createdate to startdate"));
    vendrel::server::widenTextColumn(db, company, QStringLiteral("remark"), 500);
    vendrel::server::execTypedSql(db, {
        "create index aa_company_membercode on aa_company (membercode)",
        "create index aa_company_customer on aa_company (customer, companyid)",
        "create index aa_company_birthday on aa_company (birthday)",
    });
}

// Device columns of the device editor: appearance, production and installation dates;
// the last change is updatetime, as on the companies. Serial numbers hold 100 bytes,
// remarks 500; a serial number is looked up on every save.
VENDREL_SCHEMA_STEP(acc_0631_customers_devices, AccountSet, "0631-customers-devices")
{
    const QString device = QStringLiteral("aa_devicedetail");
    ensureColumn(db, device, QStringLiteral("face"), QStringLiteral("varchar(50)"));
    ensureColumn(db, device, QStringLiteral("producedate"), QStringLiteral("{dt}"));
    ensureColumn(db, device, QStringLiteral("installdate"), QStringLiteral("{dt}"));
    db.exec(QStringLiteral("alter table aa_devicedetail rename column updatedate to updatetime"));
    db.exec(QStringLiteral("drop index if exists aa_devicedetail_sn1")); // made again below
    vendrel::server::widenTextColumn(db, device, QStringLiteral("sn1"), 100);
    vendrel::server::widenTextColumn(db, device, QStringLiteral("sn2"), 100);
    vendrel::server::widenTextColumn(db, device, QStringLiteral("remark"), 500);
    vendrel::server::execTypedSql(db, {
        "create index if not exists aa_devicedetail_sn1 on aa_devicedetail (sn1)",
        "create index aa_devicedetail_state on aa_devicedetail (devicestate)",
        "create index aa_devicedetail_shop on aa_devicedetail (shopid)",
    });
}

// A customer's devices by customer with their first serial number: the directory's
// search by serial number tests each customer's devices in this index alone, without
// reading the device rows. It takes the place of the index by customer alone.
VENDREL_SCHEMA_STEP(acc_0633_customers_device_serials, AccountSet, "0633-customers-device-serials")
{
    db.exec(QStringLiteral("create index aa_devicedetail_customersn1 on aa_devicedetail (customerid, sn1)"));
    db.exec(QStringLiteral("drop index if exists aa_devicedetail_customer"));
}

// The numbering series of customer codes (1) and of manufacturer and shop codes (2),
// beside the logistics companies' (3).
VENDREL_SCHEMA_STEP(acc_0632_customers_numbering, AccountSet, "0632-customers-numbering")
{
    const QList<std::tuple<int, const char *, const char *>> rules = {{1, "客户", "KH"}, {2, "厂商/商场", "CS"}};
    for (const auto &[id, type, mark] : rules)
        if (db.scalar(QStringLiteral("select count(*) from xt_billconfig where billconfigid = ?"), {id}).toLongLong() == 0)
            db.exec(QStringLiteral("insert into xt_billconfig (billconfigid, billtype, billmark, codetype, startno) "
                                   "values (?, ?, ?, ?, ?)"),
                    {id, QString::fromUtf8(type), QString::fromLatin1(mark), QStringLiteral("自定义"),
                     QStringLiteral("0001")});
}

// Who writes companies and devices through the generic methods. A company's roles
// decide: giving a row a role (a role flag in its column or SET list that it then
// plays and did not play before, manufacturer and shop counting as the one partners'
// role) takes that role's add right (customers 0200203, partners 0200503, logistics
// companies 0200703); changing or deleting a row takes the change or delete right of
// a role it plays. A non-blank code belongs to one company only, and so does a
// non-blank member card number; no text of a company or device holds more bytes (GBK,
// a Chinese character two) than its column has characters. Company 1 is the walk-in customer and stays; points,
// receivables, payables and the balance are the bills' and the cash methods'; the opening date (startdate) is the
// server's day of the insert and the author (opid) the operator who added it, whatever an editor sends, and no change
// moves either (the imports write them the same way); a company or device that orders, bills, open items or devices
// still name stays. Devices are added, changed and deleted with the device rights alone (0200303/04/05), also inside a
// customer's save, whose device rows must be that customer's; the archive is never
// emptied at once. A device belongs to a customer on file and names a shop on file
// or none; a device a contract draft names stays with the contract's customer. A non-empty first serial number belongs
// to one device only; any operator may move devices out of a warranty that has ended to their next warranty state (the
// reminders' move), and only the device change right sets a state otherwise.
namespace {

using vendrel::server::tables::kAnyOperator;
using vendrel::server::tables::Op;
using vendrel::server::tables::overTextLimit;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;
using vendrel::server::tables::TextLimit;
using vendrel::server::tables::WriteRefused;

const QString kDuplicateSn1 = QStringLiteral("【SN1】已存在，请重新输入！");
const QString kDuplicateCode = QStringLiteral("【编号】已存在，请重新输入！");
const QString kNoRole = QStringLiteral("请确定单位标志！");
const QString kDuplicateMemberCard = QStringLiteral("【会员卡号】已存在，请重新输入！");
const QString kNoCustomer = QStringLiteral("该客户名称不存在，请重新选择！");
const QString kNoShop = QStringLiteral("该购买商场不存在，请重新选择！");
const QString kNoClass = QStringLiteral("该类别不存在，请重新选择！");
const QString kNoModel = QStringLiteral("该机器型号不存在，请重新选择！");
const QString kDeviceOfAContract = QStringLiteral("该机器已在【合同草稿】中使用，不能转给其他客户！");

// The texts of a company and of a device with the editors' messages (a limit of 0: the
// column's width; the full name is held to the editor's 100 bytes).
const TextLimit kCompanyTexts[] = {
    {"fullname", 100, "客户全称太长，请重新输入！"},
    {"tablecode", 0, "客户编号太长，请重新输入！"},
    {"name", 0, "客户简称太长，请重新输入！"},
    {"namecode", 0, "客户简称太长，请重新输入！"},
    {"linkman", 0, "联系人太长，请重新输入！"},
    {"phone", 0, "常用电话太长，请重新输入！"},
    {"mobile", 0, "手机号码太长，请重新输入！"},
    {"adr", 0, "地址太长，请重新输入！"},
    {"fax", 0, "传真太长，请重新输入！"},
    {"zip", 0, "邮编太长，请重新输入！"},
    {"e_mail", 0, "Email太长，请重新输入！"},
    {"qq", 0, "QQ太长，请重新输入！"},
    {"url", 0, "网址太长，请重新输入！"},
    {"membercode", 0, "会员卡号太长，请重新输入！"},
    {"remark", 0, "备注太长，请重新输入！"},
    {"bank", 0, "开户银行太长，请重新输入！"},
    {"bankno", 0, "账号太长，请重新输入！"},
    {"taxno", 0, "税号太长，请重新输入！"},
    {"content", 0, "合同条款太长，请重新输入！"},
    {"userdef1", 0, "客户自定义1太长，请重新输入！"},
    {"userdef2", 0, "客户自定义2太长，请重新输入！"},
    {"userdef3", 0, "客户自定义3太长，请重新输入！"},
    {"userdef4", 0, "客户自定义4太长，请重新输入！"},
    {"userdef5", 0, "客户自定义5太长，请重新输入！"},
};
const TextLimit kDeviceTexts[] = {
    {"linkman", 0, "联系人太长！"},     {"phone", 0, "联系电话太长！"}, {"adr", 0, "地址太长！"},
    {"face", 0, "外观太长！"},          {"sn1", 0, "SN1太长！"},        {"sn2", 0, "SN2太长！"},
    {"invoiceno", 0, "发票号码太长！"}, {"remark", 0, "备注太长！"},
};

struct Role {
    const char *flag;
    const char *add, *change, *remove;
};
const Role kRoles[] = {{"customer", "0200203", "0200204", "0200205"},
                       {"provider", "0200503", "0200504", "0200505"},
                       {"shop", "0200503", "0200504", "0200505"},
                       {"express", "0200703", "0200704", "0200705"}};

bool holds(const RowWrite &w, const char *code)
{
    return w.who.holds(QString::fromLatin1(code));
}

// Runs sql (with "%1" for a list of markers) over the keys, a few hundred at a time.
template <typename Fn> void inChunks(const QVariantList &keys, Fn fn)
{
    constexpr int kChunk = 500;
    for (qsizetype at = 0; at < keys.size(); at += kChunk) {
        const QVariantList part = keys.mid(at, kChunk);
        fn(QStringLiteral("?,").repeated(part.size()).chopped(1), part);
    }
}

// The roles each written company plays, by key.
QHash<qint64, QList<const Role *>> rolesOf(const RowWrite &w)
{
    QHash<qint64, QList<const Role *>> out;
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        const vendrel::RowPacket rows = w.p.db.query(
            QStringLiteral("select companyid, customer, provider, shop, express from aa_company where companyid in (%1)")
                .arg(marks),
            part);
        for (const auto &r : rows.rows) {
            QList<const Role *> &plays = out[r.value(0).toLongLong()];
            for (int i = 0; i < 4; ++i)
                if (r.value(i + 1).toLongLong() != 0)
                    plays << &kRoles[i];
        }
    });
    return out;
}

// An operator bound to departments sees in the customer directory only the customers
// whose salesman he is (query 1031): he changes or deletes no other customer (a row
// that also plays another role is that role's directory's too).
QString outsideDirectory(const RowWrite &w)
{
    if (w.keys.isEmpty() || (w.op != Op::Change && w.op != Op::Delete) ||
        w.p.db.scalar(QStringLiteral("select count(*) from aa_staffdepartment where staffid = ?"), {w.who.id})
                .toLongLong() == 0)
        return QString();
    qint64 outside = 0;
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        outside +=
            w.p.db
                .scalar(QStringLiteral("select count(*) from aa_company where companyid in (%1) and customer <> 0 "
                                       "and provider = 0 and shop = 0 and express = 0 and "
                                       "coalesce(salesmanid, 0) <> ?")
                            .arg(marks),
                        part + QVariantList{w.who.id})
                .toLongLong();
    });
    return outside > 0 ? vendrel::server::kNoRight : QString();
}

// The roles the rows of a change played before it was written, noted by its check
// before the write for its check after (the same call, the same rows): only a role a
// row did not play is given by the change. Any other write (an insert) gives every
// role its rows play.
struct RolesBefore {
    const void *call = nullptr; // the call (its ProcCall)
    QVariantList keys;
    QHash<qint64, QList<const Role *>> roles;
};
thread_local RolesBefore tRolesBefore;

// Whether the row played, before the write, role r or another role under the same add
// right (a manufacturer made a shop stays in the partners' directory).
bool playedBefore(const RowWrite &w, qint64 row, const Role *r)
{
    if (w.op != Op::Change || tRolesBefore.call != &w.p || tRolesBefore.keys != w.keys)
        return false;
    for (const Role *had : tRolesBefore.roles.value(row))
        if (qstrcmp(had->add, r->add) == 0)
            return true;
    return false;
}

// Before a change or delete: a role of each row whose change or delete right the
// operator holds (a row in no role: the table's own lists, already passed).
QString companyBefore(const RowWrite &w)
{
    tRolesBefore = RolesBefore{};
    if (w.who.administrator)
        return QString();
    if (const QString why = outsideDirectory(w); !why.isEmpty())
        return why;
    const auto roles = rolesOf(w);
    if (w.op == Op::Change)
        tRolesBefore = RolesBefore{&w.p, w.keys, roles};
    for (auto it = roles.constBegin(); it != roles.constEnd(); ++it) {
        bool allowed = it->isEmpty();
        for (const Role *r : *it)
            allowed = allowed || holds(w, w.op == Op::Delete ? r->remove : r->change);
        if (!allowed)
            throw WriteRefused(QStringLiteral("operator %1 may not %2 company %3 in its roles")
                                   .arg(w.who.id)
                                   .arg(w.op == Op::Delete ? QStringLiteral("delete") : QStringLiteral("change"))
                                   .arg(it.key()));
    }
    return QString();
}

// Whether another row of the table holds the non-blank value of column (blanks count as
// empty) that a written row holds.
bool heldByAnother(const RowWrite &w, const char *table, const char *key, const char *column)
{
    bool clash = false;
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        clash = clash || w.p.db.scalar(QStringLiteral("select count(*) from %1 a where a.%2 in (%3) and trim(a.%4) <> '' "
                                                      "and exists (select 1 from %1 b where b.%4 = a.%4 and b.%2 <> a.%2)")
                                           .arg(QLatin1String(table), QLatin1String(key), marks, QLatin1String(column)),
                                       part)
                                 .toLongLong() > 0;
    });
    return clash;
}

// The full-width form of the letters, digits and signs of a text (A, 0, + as Ａ, ０, ＋;
// a blank as the ideographic blank), as an input method in full-width mode types them.
QString fullWidth(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u == u' ')
            c = QChar(char16_t(0x3000));
        else if (u > 0x20 && u < 0x7F)
            c = QChar(char16_t(u + 0xFEE0));
    }
    return out;
}

// Whether another company holds a written row's code in the other width: the code
// typed in full width (ＫＨ０００１) while the code of the same letters and digits
// (KH0001) is on file, or the other way round. Both look the same in every list, and
// the searches by code find only one of them.
bool codeHeldInAnotherWidth(const RowWrite &w)
{
    bool held = false;
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        const vendrel::RowPacket rows = w.p.db.query(
            QStringLiteral("select companyid, tablecode from aa_company where companyid in (%1)").arg(marks), part);
        for (const auto &r : rows.rows) {
            const QString code = r.value(1).toString();
            if (held || code.trimmed().isEmpty())
                continue;
            const QString half = vendrel::halfWidth(code);
            QVariantList forms;
            for (const QString &form : {half, fullWidth(half)})
                if (form != code && !forms.contains(form))
                    forms << form;
            if (forms.isEmpty())
                continue;
            held = w.p.db
                       .scalar(QStringLiteral("select count(*) from aa_company where tablecode in (%1) and "
                                              "companyid <> ?")
                                   .arg(QStringLiteral("?,").repeated(forms.size()).chopped(1)),
                               forms + QVariantList{r.value(0)})
                       .toLongLong() > 0;
        }
    });
    return held;
}

// After an insert or change naming the code: no other company has a written row's
// non-blank code (blanks count as empty), also in the other width, whatever duplicate
// test the request carried. Customers, manufacturers, shops and logistics companies
// share one set of codes, as their editors' duplicate tests do.
QString codeAfter(const RowWrite &w)
{
    if (!w.names.contains(QStringLiteral("tablecode"), Qt::CaseInsensitive))
        return QString();
    return heldByAnother(w, "aa_company", "companyid", "tablecode") || codeHeldInAnotherWidth(w) ? kDuplicateCode
                                                                                                 : QString();
}

// A member card as the retail desk reads one typed or scanned: without the blanks
// around it, in half width.
QString deskCard(const QString &card) { return vendrel::halfWidth(card).trimmed(); }

// Whether another company holds a written row's card in another form that the desk reads
// as the same card (" M1", "M1 ", "Ｍ１" for M1): the desk would find one of them for both,
// and book the other's sales and points to him. The cards filed in such a form (blanks
// around, or a character beyond ASCII) are few; each is compared as the desk reads it.
bool cardHeldInAnotherForm(const RowWrite &w)
{
    QHash<QString, qint64> written; // a written card as the desk reads it, and its company
    bool clash = false;
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        const vendrel::RowPacket rows = w.p.db.query(
            QStringLiteral("select companyid, membercode from aa_company where companyid in (%1)").arg(marks), part);
        for (const auto &r : rows.rows) {
            const QString card = deskCard(r.value(1).toString());
            if (card.isEmpty())
                continue;
            const qint64 id = r.value(0).toLongLong();
            clash = clash || (written.contains(card) && written.value(card) != id);
            written.insert(card, id);
        }
    });
    if (clash)
        return true;
    for (auto it = written.constBegin(); it != written.constEnd(); ++it)
        if (w.p.db
                .scalar(QStringLiteral("select count(*) from aa_company where membercode = ? and companyid <> ?"),
                        {it.key(), it.value()})
                .toLongLong() > 0)
            return true;
    if (written.isEmpty())
        return false;
    const QString beyondAscii = w.p.db.dialect().isPostgres()
                                    ? QStringLiteral("octet_length(membercode) > length(membercode)")
                                    : QStringLiteral("length(cast(membercode as blob)) > length(membercode)");
    const vendrel::RowPacket filed = w.p.db.query(
        QStringLiteral("select companyid, membercode from aa_company where membercode like ' %' or membercode like "
                       "'% ' or %1")
            .arg(beyondAscii));
    for (const auto &r : filed.rows) {
        const auto it = written.constFind(deskCard(r.value(1).toString()));
        if (it != written.constEnd() && it.value() != r.value(0).toLongLong())
            return true;
    }
    return false;
}

// After an insert or change naming the member card number: no other company holds a
// written row's non-blank number, also in a form the desk reads as that number. The
// retail desk finds a member by his card number alone and takes the first customer
// holding it, so a second holder would have the first one's sales and points booked to
// him, or his to the first.
QString memberCardAfter(const RowWrite &w)
{
    if (!w.names.contains(QStringLiteral("membercode"), Qt::CaseInsensitive))
        return QString();
    return heldByAnother(w, "aa_company", "companyid", "membercode") || cardHeldInAnotherForm(w) ? kDuplicateMemberCard
                                                                                                 : QString();
}

// After an insert or change: the code is the row's own, and every role the list names
// and the row now plays takes that role's add right.
// The customer and manufacturer classes a write names are on file (none: null or 0,
// the picker's root and the editors' empty box; an id below 0 names no class): a
// company of no class on file falls out of every class of the directories' trees.
QString classesOnFile(const RowWrite &w)
{
    static const char *const kClasses[][2] = {{"customertypeid", "aa_customertype"},
                                              {"providertypeid", "aa_providertype"}};
    for (const auto &c : kClasses) {
        const QString column = QString::fromLatin1(c[0]);
        if (!w.names.contains(column, Qt::CaseInsensitive))
            continue;
        qint64 wrong = 0;
        inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
            wrong += w.p.db
                         .scalar(QStringLiteral("select count(*) from aa_company a where a.companyid in (%1) and "
                                                "a.%2 <> 0 and not exists (select 1 from %3 t where t.%2 = a.%2)")
                                     .arg(marks, column, QLatin1String(c[1])),
                                 part)
                         .toLongLong();
        });
        if (wrong > 0)
            return kNoClass;
    }
    return QString();
}

// The lookups, the department and the salesman a write names are on file (none: null
// or 0), the salesman not one who has left (a member who leaves is no customer's
// salesman), with the messages of the editor's boxes: the directory's scope and search
// by salesman and the lists' names go by them, and a bill that takes the customer
// proposes his department.
QString lookupsOnFile(const RowWrite &w)
{
    static const struct {
        const char *column, *table, *key, *rows, *message;
    } kLookups[] = {
        {"areaid", "aa_area", "areaid", "", "该区域不存在，请重新选择！"},
        {"sourceid", "aa_source", "sourceid", "", "该来源不存在，请重新选择！"},
        {"trafficid", "aa_traffic", "trafficid", "", "该货运方式不存在，请重新选择！"},
        {"salesmanid", "aa_staff", "staffid", " and t.useflag = 0", "该业务员不存在，请重新选择！"},
        {"chargetypeid", "aa_chargetype", "chargetypeid", "", "该结算方式不存在，请重新选择！"},
        {"invoiceid", "aa_invoice", "invoiceid", "", "该发票类别不存在，请重新选择！"},
        {"departmentid", "aa_department", "departmentid", "", "该业务部门不存在，请重新选择！"},
    };
    for (const auto &l : kLookups) {
        const QString column = QString::fromLatin1(l.column);
        if (!w.names.contains(column, Qt::CaseInsensitive))
            continue;
        qint64 wrong = 0;
        inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
            wrong += w.p.db
                         .scalar(QStringLiteral("select count(*) from aa_company a where a.companyid in (%1) and "
                                                "a.%2 <> 0 and not exists (select 1 from %3 t where t.%4 = a.%2%5)")
                                     .arg(marks, column, QLatin1String(l.table), QLatin1String(l.key),
                                          QLatin1String(l.rows)),
                                 part)
                         .toLongLong();
        });
        if (wrong > 0)
            return QString::fromUtf8(l.message);
    }
    return QString();
}

// The service and sales discounts a write names are not below 0, as the customer
// editor repairs its boxes (credit amounts and days are taken as typed: the partner and
// logistics editors keep negative days).
QString figuresNotBelowZero(const RowWrite &w)
{
    static const struct {
        const char *column, *message;
    } kFigures[] = {
        {"srate1", "服务折扣不能小于0，请重新输入！"},
        {"srate2", "销售折扣不能小于0，请重新输入！"},
    };
    for (const auto &f : kFigures) {
        const QString column = QString::fromLatin1(f.column);
        if (!w.names.contains(column, Qt::CaseInsensitive))
            continue;
        qint64 wrong = 0;
        inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
            wrong += w.p.db
                         .scalar(QStringLiteral("select count(*) from aa_company where companyid in (%1) and %2 < 0")
                                     .arg(marks, column),
                                 part)
                         .toLongLong();
        });
        if (wrong > 0)
            return QString::fromUtf8(f.message);
    }
    return QString();
}

// After an insert, or a change naming a role flag: every written company plays a role
// (customer, manufacturer, shop or logistics company), as the quick add asks of a new
// one. A company of no role stands in no directory and no picker, where nobody finds,
// changes or deletes it again (a shop that is no manufacturer, its shop flag cleared by
// the flag update of the manufacturer directory).
QString playsARole(const RowWrite &w)
{
    bool named = w.op == Op::Add;
    for (const Role &r : kRoles)
        named = named || w.names.contains(QString::fromLatin1(r.flag), Qt::CaseInsensitive);
    if (!named)
        return QString();
    qint64 none = 0;
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        none += w.p.db
                    .scalar(QStringLiteral("select count(*) from aa_company where companyid in (%1) and customer = 0 "
                                           "and provider = 0 and shop = 0 and express = 0")
                                .arg(marks),
                            part)
                    .toLongLong();
    });
    return none > 0 ? kNoRole : QString();
}

QString companyAfter(const RowWrite &w)
{
    if (const QString why = playsARole(w); !why.isEmpty())
        return why;
    if (const QString why = overTextLimit(w, kCompanyTexts); !why.isEmpty())
        return why;
    if (const QString why = classesOnFile(w); !why.isEmpty())
        return why;
    if (const QString why = lookupsOnFile(w); !why.isEmpty())
        return why;
    if (const QString why = figuresNotBelowZero(w); !why.isEmpty())
        return why;
    if (const QString why = codeAfter(w); !why.isEmpty())
        return why;
    if (const QString why = memberCardAfter(w); !why.isEmpty())
        return why;
    if (w.who.administrator)
        return QString();
    QList<const Role *> named;
    for (const Role &r : kRoles)
        if (w.names.contains(QString::fromLatin1(r.flag), Qt::CaseInsensitive))
            named << &r;
    if (named.isEmpty())
        return QString();
    const auto roles = rolesOf(w);
    for (auto it = roles.constBegin(); it != roles.constEnd(); ++it)
        for (const Role *r : named)
            if (it->contains(r) && !playedBefore(w, it.key(), r) && !holds(w, r->add))
                throw WriteRefused(QStringLiteral("operator %1 may not give company %2 the role %3")
                                       .arg(w.who.id)
                                       .arg(it.key())
                                       .arg(QString::fromLatin1(r->flag)));
    return QString();
}

// A change of the device state alone by an operator who may not change devices: the
// move of the warranty reminders, which any operator may run. True for such a change.
bool warrantyMove(const RowWrite &w)
{
    if (w.op != Op::Change || w.who.administrator || holds(w, "0200304") || w.names.isEmpty())
        return false;
    for (const QString &n : w.names)
        if (!w.rule.stateColumns.contains(n, Qt::CaseInsensitive) && !w.rule.stamps.contains(n, Qt::CaseInsensitive))
            return false;
    return true;
}

struct DeviceState {
    qint64 id = 0;
    int state = 0;
    QDate providerEnd, repairEnd;
};

QList<DeviceState> deviceStates(const RowWrite &w)
{
    QList<DeviceState> out;
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        const vendrel::RowPacket rows =
            w.p.db.query(QStringLiteral("select devicedetailid, devicestate, providerenddate, repairenddate from "
                                        "aa_devicedetail where devicedetailid in (%1)")
                             .arg(marks),
                         part);
        for (const auto &r : rows.rows)
            out.append({r.value(0).toLongLong(), r.value(1).toInt(), vendrel::dayOf(r.value(2)), vendrel::dayOf(r.value(3))});
    });
    return out;
}

void refuseMove(const RowWrite &w, const DeviceState &d, const char *why)
{
    throw WriteRefused(QStringLiteral("operator %1 may not set the state of device %2 without the change right: %3")
                           .arg(w.who.id)
                           .arg(d.id)
                           .arg(QLatin1String(why)));
}

// Before a warranty move: every row is under a warranty (保内 1, 维保 2) that ended
// before the server's day.
QString deviceBefore(const RowWrite &w)
{
    if (!warrantyMove(w))
        return QString();
    const QDate today = w.p.now().date();
    for (const DeviceState &d : deviceStates(w)) {
        const QDate end = d.state == 1 ? d.providerEnd : d.state == 2 ? d.repairEnd : QDate();
        if (!end.isValid() || end >= today)
            refuseMove(w, d, "its warranty has not ended");
    }
    return QString();
}

// After a warranty move: out of warranty (0), or into the maintenance warranty (2)
// while that runs past the server's day.
QString warrantyMoved(const RowWrite &w)
{
    if (!warrantyMove(w))
        return QString();
    const QDate today = w.p.now().date();
    for (const DeviceState &d : deviceStates(w))
        if (d.state != 0 && !(d.state == 2 && d.repairEnd.isValid() && d.repairEnd > today))
            refuseMove(w, d, "not the next warranty state");
    return QString();
}

// Whether a written device names in column a company that does not play the role
// (its flag column); only a null or 0 names none.
bool namesNonePlaying(const RowWrite &w, const char *column, const char *role)
{
    if (!w.names.contains(QString::fromLatin1(column), Qt::CaseInsensitive))
        return false;
    bool none = false;
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        none = none ||
               w.p.db.scalar(QStringLiteral("select count(*) from aa_devicedetail d where d.devicedetailid in (%1) "
                                            "and d.%2 <> 0 and not exists (select 1 from aa_company c "
                                            "where c.companyid = d.%2 and c.%3 <> 0)")
                                 .arg(marks, QLatin1String(column), QLatin1String(role)),
                             part)
                       .toLongLong() > 0;
    });
    return none;
}

// After an insert or change naming the owner or the shop: a device belongs to a
// customer on file and was bought at a shop on file (a device tied to no customer
// left the archive and every customer's grid).
QString deviceOwners(const RowWrite &w)
{
    if (namesNonePlaying(w, "customerid", "customer"))
        return kNoCustomer;
    if (namesNonePlaying(w, "shopid", "shop"))
        return kNoShop;
    return QString();
}

// Whether a written device meets a condition over its row d.
bool anyDevice(const RowWrite &w, const QString &condition)
{
    bool any = false;
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        any = any || w.p.db.scalar(QStringLiteral("select count(*) from aa_devicedetail d where d.devicedetailid in "
                                                  "(%1) and (%2)")
                                       .arg(marks, condition),
                                   part)
                             .toLongLong() > 0;
    });
    return any;
}

// After an insert or change naming them: a device's model is on file (or none: null or
// 0), and its state one of the editor's list (保外 0, 保内 1, 维保 2), which the
// warranty lists and reminders go by; no editor sends another state.
QString deviceModelAndState(const RowWrite &w)
{
    if (w.names.contains(QStringLiteral("repairmodalid"), Qt::CaseInsensitive) &&
        anyDevice(w, QStringLiteral("d.repairmodalid <> 0 and not exists (select 1 from aa_repairmodal m where "
                                    "m.repairmodalid = d.repairmodalid)")))
        return kNoModel;
    if (w.names.contains(QStringLiteral("devicestate"), Qt::CaseInsensitive) &&
        anyDevice(w, QStringLiteral("d.devicestate not in (0, 1, 2)")))
        throw WriteRefused(QStringLiteral("operator %1 may not give a device a state outside 0, 1, 2").arg(w.who.id));
    return QString();
}

// After a change naming the owner: a device that a contract draft names stays with the
// contract's customer (the contract serves that customer's device; moved to another
// customer, the device would stand under both).
QString deviceKeptByItsContracts(const RowWrite &w)
{
    if (w.op != Op::Change || !w.names.contains(QStringLiteral("customerid"), Qt::CaseInsensitive))
        return QString();
    return anyDevice(w, QStringLiteral("exists (select 1 from oa_draftcontractdetail x join oa_draftcontract c on "
                                       "c.draftcontractid = x.draftcontractid where x.devicedetailid = "
                                       "d.devicedetailid and coalesce(c.customerid, 0) <> d.customerid)"))
               ? kDeviceOfAContract
               : QString();
}

// Whether a device filed before its numbers were kept in one width holds a written
// device's first serial number in another form (Ａ００１ or "A001 " for A001): the rows
// whose number holds a character beyond ASCII or ends in a blank, each compared as kept.
// The database cannot fold widths; such rows are few.
bool heldInAnotherForm(const RowWrite &w)
{
    const QString notKept = w.p.db.dialect().isPostgres() ? QStringLiteral("octet_length(sn1) > length(sn1)")
                                                          : QStringLiteral("length(cast(sn1 as blob)) > length(sn1)");
    const vendrel::RowPacket filed = w.p.db.query(
        QStringLiteral("select devicedetailid, sn1 from aa_devicedetail where %1 or sn1 like '% '").arg(notKept));
    if (filed.rows.isEmpty())
        return false;
    QHash<QString, QList<qint64>> written; // a written device's number as kept, and the devices holding it
    inChunks(w.keys, [&](const QString &marks, const QVariantList &part) {
        for (const auto &r :
             w.p.db
                 .query(QStringLiteral("select devicedetailid, sn1 from aa_devicedetail where devicedetailid in (%1)")
                            .arg(marks),
                        part)
                 .rows)
            if (const QString kept = vendrel::keptSerial(r.value(1).toString()); !kept.trimmed().isEmpty())
                written[kept] << r.value(0).toLongLong();
    });
    for (const auto &r : filed.rows) {
        const auto it = written.constFind(vendrel::keptSerial(r.value(1).toString()));
        if (it != written.constEnd() && (it->size() > 1 || it->first() != r.value(0).toLongLong()))
            return true;
    }
    return false;
}

// After an insert or change naming sn1: no other device has a written row's non-empty
// first serial number (blanks count as empty), as filed or, for a device filed in
// another width, as kept. A warranty move keeps to its states.
QString deviceAfter(const RowWrite &w)
{
    if (const QString why = warrantyMoved(w); !why.isEmpty())
        return why;
    if (const QString why = overTextLimit(w, kDeviceTexts); !why.isEmpty())
        return why;
    if (const QString why = deviceOwners(w); !why.isEmpty())
        return why;
    if (const QString why = deviceModelAndState(w); !why.isEmpty())
        return why;
    if (const QString why = deviceKeptByItsContracts(w); !why.isEmpty())
        return why;
    if (!w.names.contains(QStringLiteral("sn1"), Qt::CaseInsensitive))
        return QString();
    return heldByAnother(w, "aa_devicedetail", "devicedetailid", "sn1") || heldInAnotherForm(w) ? kDuplicateSn1
                                                                                                : QString();
}

// After a delete of companies: the brand and contact rows of a manufacturer go with it.
void companyFollow(Connection &db, Op op, const QVariantList &)
{
    if (op != Op::Delete)
        return;
    for (const char *table : {"aa_brandtype", "aa_provideritemlinkman"})
        if (!db.columns(QString::fromLatin1(table)).isEmpty())
            db.exec(QStringLiteral("delete from %1 where not exists (select 1 from aa_company c where c.companyid = "
                                   "%1.companyid)")
                        .arg(QString::fromLatin1(table)));
}

const Registrar customerRules({
    {.table = "aa_company",
     .add = {"0200203", "0200503", "0200703"},
     .change = {"0200204", "0200504", "0200704"},
     .remove = {"0200205", "0200505", "0200705"},
     .systemRows = "companyid = 1",
     .serverColumns = {"totalintegral", "ar", "ap", "balance", "startar", "startap", "startstate"},
     .stamps = {"updateopid", "updatetime"},
     .flags = {"customer", "provider", "shop", "express", "infoprovider", "useflag", "memberflag", "visit",
               "specialrepair", "ichargeflag1", "ichargeflag2", "rchargeflag2", "countryside", "oldchangenew"},
     .codes = {"tablecode"},
     .follow = companyFollow,
     .checkBefore = companyBefore,
     .checkAfter = companyAfter},
    {.table = "aa_devicedetail",
     .add = {"0200303"},
     .change = {"0200304"},
     .remove = {"0200305"},
     .stamps = {"updateopid", "updatetime"},
     .flags = {"useflag"},
     .checkBefore = deviceBefore,
     .checkAfter = deviceAfter,
     .stateColumns = {"devicestate"},
     .stateChange = {kAnyOperator},
     .required = {{.column = "customerid", .caption = "客户名称", .reference = true}}},
});

const vendrel::server::tables::InsertStampRegistrar customerStamps({
    {.table = "aa_company", .columns = {"startdate", "opid"}, .days = {"startdate"}},
});

// The rows that keep a company or a device: tables of other areas declare theirs as
// they come.
const ReferenceRegistrar customerReferences({
    {.table = "aa_company", .by = "aa_devicedetail", .column = "customerid", .use = "机器档案"},
    {.table = "aa_company", .by = "aa_devicedetail", .column = "shopid", .use = "机器档案"},
    {.table = "aa_company", .by = "rp_repair", .column = "customerid", .use = "维修单"},
    {.table = "aa_company", .by = "rp_repair", .column = "providerid", .use = "维修单"},
    {.table = "aa_company", .by = "rp_repair", .column = "shopid", .use = "维修单"},
    {.table = "aa_company", .by = "is_install", .column = "customerid", .use = "安装单"},
    {.table = "aa_company", .by = "is_install", .column = "providerid", .use = "安装单"},
    {.table = "aa_company", .by = "is_install", .column = "shopid", .use = "安装单"},
    {.table = "aa_company", .by = "ex_express", .column = "customerid", .use = "配送单"},
    {.table = "aa_company", .by = "ac_counteract", .column = "companyid", .use = "往来单据"},
    {.table = "aa_company", .by = "ac_cash", .column = "companyid", .use = "收付款单"},
    {.table = "aa_company", .by = "aa_callconfirm", .column = "customerid", .use = "回访单"},
    {.table = "aa_company", .by = "aa_integraldetail", .column = "companyid", .use = "积分明细"},
    {.table = "aa_company", .by = "oa_draftcontract", .column = "customerid", .use = "合同草稿"},
    {.table = "aa_company", .by = "oa_teldetail", .column = "customerid", .use = "来电记录"},
    {.table = "aa_devicedetail", .by = "oa_draftcontractdetail", .column = "devicedetailid", .use = "合同草稿"},
    {.table = "aa_staff", .by = "oa_draftcontract", .column = "salesmanid", .use = "合同草稿"},
    {.table = "aa_staff", .by = "oa_draftcontract", .column = "opid", .use = "合同草稿"},
    // The lookup rows a company names: its area, source, freight mode, invoice kind and
    // settlement method; its salesman.
    {.table = "aa_area", .by = "aa_company", .column = "areaid", .use = "客户"},
    {.table = "aa_source", .by = "aa_company", .column = "sourceid", .use = "客户"},
    {.table = "aa_traffic", .by = "aa_company", .column = "trafficid", .use = "客户"},
    {.table = "aa_invoice", .by = "aa_company", .column = "invoiceid", .use = "客户"},
    {.table = "aa_chargetype", .by = "aa_company", .column = "chargetypeid", .use = "客户"},
    // The salesman a company names: the directory's scope of an operator bound to
    // departments and its search by salesman go by him.
    {.table = "aa_staff", .by = "aa_company", .column = "salesmanid", .use = "客户"},
});

} // namespace
