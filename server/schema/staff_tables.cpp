// SPDX-License-Identifier: GPL-3.0-or-later
// The staff record as the staff editor saves it: the price kinds a member may see
// (aa_staffprice) beside his stores and departments, one code per member, and the
// work-order tables the technician picker counts. The rules of the staff tables hold
// inside every generic write and multi-table save, whoever sends it:
// - aa_staff: rights 0101703 add, 0101704 change, 0101705 delete; administrators' rows
//   only by administrators; a name (not blanks alone); texts within their byte limits (GBK: ASCII 1, others 2);
//   discounts not below 0; every commission formula written compiles for its kind;
//   a member who leaves (useflag set) is no customer's salesman any more, in the same
//   transaction; from the commit on he acts without rights on the connection he
//   still holds, as one who loses his login or is deleted does; a non-administrator
//   does not change his own login flag; nobody deletes himself, nor a member still
//   named on orders, work orders, commission lines, bills, journals, the operation
//   log or other records (leaving is the way out); a member deleted takes his photo
//   and his personal settings along; an administrator who may log in remains; an
//   operator bound to departments changes and deletes only the members of his
//   departments (his own row aside), as the staff directory shows him only those.
// - aa_staffstore, aa_staffprice, aa_staffdepartment: the editor's rights, 0101703 for
//   the rows of a new member saved with them, 0101704 for any other write; a
//   non-administrator does not add, change or delete his own rows, nor, bound to
//   departments, the rows of a member he does not see, nor an administrator's rows.
//   A row names a member, and a store, department or price kind, on file, and stays
//   with its member; an entry his list holds already is refused naming it ("仓库【主仓】
//   重复，请修改！", no log line). An empty list means "all" (stores, price kinds,
//   departments).
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/formula.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/schema.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"
#include "server/procs/staff_prices.h"

#include <QSet>
#include <QStringList>

using vendrel::db::Connection;

// The price kinds of a member, a unique code per member, and the work orders of installation (billtype 0) and repair (billtype 1) orders with
// their technicians as far as the technician picker counts them (the service-order
// area adds the rest of their columns).
VENDREL_SCHEMA_STEP(acc_0105_staff_editor, AccountSet, "0105-staff-editor")
{
    vendrel::server::execTypedSql(
        db, {
                "create table aa_staffprice (staffpriceid {id}, staffid integer not null, pricetype integer not null)",
                "create index aa_staffprice_staff on aa_staffprice (staffid)",
                "drop index aa_staff_tablecode",
                "create unique index aa_staff_tablecode on aa_staff (tablecode)",
                "create table if not exists aa_workdetail (workdetailid {id}, billtype integer not null default 0, "
                "billstate integer not null default 0, referbillid integer)",
                "create index if not exists aa_workdetail_refer on aa_workdetail (referbillid, billtype)",
                "create table if not exists aa_worktechnician (worktechnicianid {id}, workdetailid integer not null, "
                "technicianid integer not null)",
                "create index if not exists aa_worktechnician_work on aa_worktechnician (workdetailid)",
                "create index if not exists aa_worktechnician_staff on aa_worktechnician (technicianid)",
            });
}

// What the staff forms need of tables that other areas keep, sorted after the areas'
// ranges so that each is added only where the owning area's step has not done it: the
// rule of the staff codes drawn by the server (numbering series 4), and whether a
// store is the company's or a member's own (companyflag), which the staff editor's
// store list shows.
VENDREL_SCHEMA_STEP(acc_0990_staff_neighbours, AccountSet, "0990-staff-neighbours")
{
    if (db.scalar(QStringLiteral("select count(*) from xt_billconfig where billconfigid = 4")).toLongLong() == 0)
        db.exec(QStringLiteral("insert into xt_billconfig (billconfigid, billtype, billmark, codetype, startno) "
                               "values (4, ?, 'YG', ?, '0001')"),
                {QStringLiteral("员工"), QStringLiteral("自定义")});
    if (!db.columns(QStringLiteral("aa_store")).contains(QStringLiteral("companyflag"), Qt::CaseInsensitive))
        db.exec(QStringLiteral("alter table aa_store add column companyflag integer not null default 0"));
}

namespace {

using vendrel::server::kNoRight;
using vendrel::server::tables::kAnyOperator;
using vendrel::server::tables::Op;
using vendrel::server::tables::Reference;
using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;
namespace formula = vendrel::server::formula;

const QString kFormulaInvalid = QStringLiteral("您输入的提成公式有误，请重新输入！");
const QString kOwnLoginFlag = QStringLiteral("不能修改自己的登陆标志！");
const QString kOwnLists = QStringLiteral("不能修改自己的可使用仓库、可查询产品价格和可操作业务部门！");
const QString kDeleteSelf = QStringLiteral("不能删除当前登录的员工！");
const QString kStaffReferenced = QStringLiteral("该员工已在【%1】中使用，不能删除；员工离职请设置离职标志！");
// A store, price kind or department the member's list holds already.
const QString kStoreTwice = QStringLiteral("仓库【%1】重复，请修改！");
const QString kPriceKindTwice = QStringLiteral("价格【%1】重复，请修改！");
const QString kDepartmentTwice = QStringLiteral("部门【%1】重复，请修改！");

// The text columns of a staff row with their limits in bytes and the editor's messages,
// in the order the editor checks them.
struct TextLimit {
    const char *column;
    int bytes;
    const char16_t *message;
};
constexpr TextLimit kTextLimits[] = {
    {"name", 50, u"姓名太长，请重新输入！"},         {"tablecode", 50, u"员工编号太长，请重新输入！"},
    {"place", 50, u"籍贯太长，请重新输入！"},        {"education", 50, u"学历太长，请重新输入！"},
    {"professional", 50, u"专业太长，请重新输入！"}, {"school", 100, u"毕业院校太长，请重新输入！"},
    {"job", 50, u"职务太长，请重新输入！"},          {"salaryaccount", 50, u"工资账号太长，请重新输入！"},
    {"idcard", 50, u"身份证号太长，请重新输入！"},   {"phone", 50, u"联系电话太长，请重新输入！"},
    {"mobile", 50, u"手机号码太长，请重新输入！"},   {"zip", 10, u"邮编太长，请重新输入！"},
    {"adr", 100, u"地址太长，请重新输入！"},         {"e_mail", 100, u"E_MAIL太长，请重新输入！"},
    {"remark", 100, u"备注太长，请重新输入！"},
};

struct DiscountRule {
    const char *column;
    const char16_t *message;
};
constexpr DiscountRule kDiscounts[] = {
    {"lowdisc1", u"零售折扣不能小于0，请重新输入！"},
    {"lowdisc2", u"批发折扣不能小于0，请重新输入！"},
};

bool names(const RowWrite &w, const char *column)
{
    return w.names.contains(QLatin1String(column), Qt::CaseInsensitive);
}

// The values of one column of the written staff rows.
QVariantList staffValues(const RowWrite &w, const QString &column)
{
    QVariantList out;
    const auto rows = w.p.db.query(QStringLiteral("select %1 from aa_staff where staffid in (%2)")
                                       .arg(column, vendrel::db::boundMarks(w.keys.size())),
                                   w.keys);
    for (const auto &r : rows.rows)
        out << r.value(0);
    return out;
}

QString textLimitRefusal(const RowWrite &w)
{
    for (const TextLimit &t : kTextLimits) {
        if (!names(w, t.column))
            continue;
        for (const QVariant &v : staffValues(w, QString::fromLatin1(t.column)))
            if (vendrel::textWidth(v.toString()) > t.bytes)
                return QString::fromUtf16(t.message);
    }
    return QString();
}

QString discountRefusal(const RowWrite &w)
{
    for (const DiscountRule &d : kDiscounts) {
        if (!names(w, d.column))
            continue;
        for (const QVariant &v : staffValues(w, QString::fromLatin1(d.column)))
            if (!v.isNull() && v.toDouble() < 0)
                return QString::fromUtf16(d.message);
    }
    return QString();
}

// Every formula column written compiles for its kind; an empty formula is none.
QString formulaRefusal(const RowWrite &w)
{
    for (const char *column : {"rpformula", "isformula", "ssformula", "epformula"}) {
        if (!names(w, column))
            continue;
        const formula::Kind kind = *formula::kindOfColumn(QString::fromLatin1(column));
        for (const QVariant &v : staffValues(w, QString::fromLatin1(column))) {
            const QString text = v.toString();
            if (text.trimmed().isEmpty())
                continue;
            if (!formula::compile(text, kind))
                return kFormulaInvalid;
        }
    }
    return QString();
}

// A member who has left is no customer's salesman: the customers that named him lose
// him in the same transaction (once the customers carry salesmen).
void releaseSalesman(const RowWrite &w)
{
    Connection &db = w.p.db;
    const QStringList columns = db.columns(QStringLiteral("aa_company"));
    if (!columns.contains(QStringLiteral("salesmanid"), Qt::CaseInsensitive))
        return;
    QString set = QStringLiteral("salesmanid = null");
    QVariantList params;
    if (columns.contains(QStringLiteral("updatetime"), Qt::CaseInsensitive)) {
        set += QStringLiteral(", updatetime = ?");
        params << w.p.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (columns.contains(QStringLiteral("updateopid"), Qt::CaseInsensitive)) {
        set += QStringLiteral(", updateopid = ?");
        params << (w.who.id > 0 ? QVariant(w.who.id) : QVariant());
    }
    db.exec(QStringLiteral("update aa_company set %1 where salesmanid in (select staffid from aa_staff "
                           "where useflag = 1 and staffid in (%2))")
                .arg(set, vendrel::db::boundMarks(w.keys.size())),
            params + w.keys);
}

// A member's department and technician grade are rows of the editor's lists (none:
// null or 0); no editor sends another.
void departmentAndGradeOnFile(const RowWrite &w)
{
    static const char *const kLists[][2] = {{"departmentid", "aa_department"}, {"dispatchgradeid", "aa_dispatchgrade"}};
    for (const auto &l : kLists) {
        if (!names(w, l[0]))
            continue;
        const qint64 wrong =
            w.p.db
                .scalar(QStringLiteral("select count(*) from aa_staff a where a.staffid in (%1) and a.%2 <> 0 and not "
                                       "exists (select 1 from %3 t where t.%2 = a.%2)")
                            .arg(vendrel::db::boundMarks(w.keys.size()), QLatin1String(l[0]), QLatin1String(l[1])),
                        w.keys)
                .toLongLong();
        if (wrong > 0)
            throw vendrel::server::tables::WriteRefused(
                QStringLiteral("aa_staff: %1 names no row of %2").arg(QLatin1String(l[0]), QLatin1String(l[1])));
    }
}

bool selectsOperator(const RowWrite &w)
{
    for (const QVariant &k : w.keys)
        if (w.who.id > 0 && k.toLongLong() == w.who.id)
            return true;
    return false;
}

// Base pay and allowance are the staff directory's: written only by those who may
// browse it (0101702), as only they read them.
QString payRefusal(const RowWrite &w)
{
    if ((names(w, "absepay") || names(w, "subsidy")) && !w.who.holds(QStringLiteral("0101702")))
        return kNoRight;
    return QString();
}

// An operator bound to departments sees in the staff directory only the members of his
// departments (query 1035): he changes or deletes no other member, nor another member's
// lists. His own row is his (the map's work area) as far as the rules of his own login
// flag and lists allow; a new member may be placed in any department, and a member he
// sees moved to any, as the editor's department box offers every one.
//
// The members among those that rows selects (their ids) that he does not see; none for
// an administrator or an operator bound to no department.
QSet<qint64> outsideDepartments(const RowWrite &w, const QString &rows)
{
    QSet<qint64> out;
    if (w.who.administrator || w.keys.isEmpty() ||
        w.p.db.scalar(QStringLiteral("select count(*) from aa_staffdepartment where staffid = ?"), {w.who.id})
                .toLongLong() == 0)
        return out;
    const vendrel::RowPacket found =
        w.p.db.query(QStringLiteral("select distinct coalesce(m.staffid, 0) from (%1) m where coalesce(m.staffid, "
                                    "0) <> ? and not exists (select 1 from aa_staff a join aa_staffdepartment s on "
                                    "s.departmentid = a.departmentid where a.staffid = m.staffid and s.staffid = ?)")
                         .arg(rows),
                     w.keys + QVariantList{w.who.id, w.who.id});
    for (const auto &r : found.rows)
        out.insert(r.value(0).toLongLong());
    return out;
}

// The members whose change a call's staff write let through, by the call: the lists of
// the editor's save that follow its change of the member are his, also when the change
// moved him to a department the operator does not see.
struct MembersPassed {
    quint64 call = 0;
    QSet<qint64> members;
};
thread_local MembersPassed tMembersPassed;

QString membersOutside(const RowWrite &w)
{
    const QSet<qint64> outside =
        outsideDepartments(w, QStringLiteral("select staffid from aa_staff where staffid in (%1)")
                                  .arg(vendrel::db::boundMarks(w.keys.size())));
    if (!outside.isEmpty())
        return kNoRight;
    const quint64 call = vendrel::server::tables::WriteScope::currentCall();
    if (w.op == Op::Change && call != 0) {
        if (tMembersPassed.call != call)
            tMembersPassed = MembersPassed{call, {}};
        for (const QVariant &k : w.keys)
            tMembersPassed.members.insert(k.toLongLong());
    }
    return QString();
}

// A member's list rows (keys) of members he does not see, but for the rows of a new
// member saved with them and of the member whose change the same call let through.
QString listsOutside(const RowWrite &w)
{
    if (w.op == Op::Add &&
        vendrel::server::tables::inNewRecordScope(w.rule, QStringLiteral("aa_staff"), QStringLiteral("staffid")))
        return QString();
    QSet<qint64> outside = outsideDepartments(
        w, QStringLiteral("select staffid from %1 where %2 in (%3)")
               .arg(w.p.db.dialect().quoteIdent(w.rule.table), w.key, vendrel::db::boundMarks(w.keys.size())));
    const quint64 call = vendrel::server::tables::WriteScope::currentCall();
    if (call != 0 && tMembersPassed.call == call)
        outside.subtract(tMembersPassed.members);
    return outside.isEmpty() ? QString() : kNoRight;
}

QString staffBefore(const RowWrite &w)
{
    if (const QString why = membersOutside(w); !why.isEmpty())
        return why;
    if (w.op == Op::Change)
        if (const QString why = payRefusal(w); !why.isEmpty())
            return why;
    if (w.op == Op::Delete && selectsOperator(w))
        return kDeleteSelf;
    // A member deleted takes his photo along (the delete is refused as a whole when he
    // is still named somewhere).
    if (w.op == Op::Delete)
        vendrel::server::storage::dropOwnerPictures(w.p, vendrel::server::storage::StaffPicture, w.keys);
    if (w.op == Op::Change && !w.who.administrator && names(w, "loginflag") && selectsOperator(w))
        return kOwnLoginFlag;
    // Without the change right, an operator sets only his own work area (the map's
    // province and city).
    if (w.op == Op::Change && !w.who.holds(QStringLiteral("0101704")))
        for (const QVariant &k : w.keys)
            if (k.toLongLong() != w.who.id)
                return kNoRight;
    return QString();
}

QString staffAfter(const RowWrite &w)
{
    if (w.keys.isEmpty())
        return QString();
    if (w.op == Op::Add)
        if (const QString why = payRefusal(w); !why.isEmpty())
            return why;
    for (auto check : {textLimitRefusal, discountRefusal, formulaRefusal})
        if (const QString why = check(w); !why.isEmpty())
            return why;
    departmentAndGradeOnFile(w);
    if (w.op == Op::Change && names(w, "useflag"))
        releaseSalesman(w);
    // A member who leaves or loses his login acts without rights on the connection he
    // still holds, from the commit on.
    if (w.op == Op::Change && (names(w, "useflag") || names(w, "loginflag")))
        vendrel::server::tables::rightsChanged();
    return QString();
}

// A non-administrator's own store, price-kind and department rows stay as they are.
QString ownListRows(const RowWrite &w)
{
    if (w.who.administrator || w.keys.isEmpty())
        return QString();
    const QString table = w.p.db.dialect().quoteIdent(w.rule.table);
    const qint64 own = w.p.db
                           .scalar(QStringLiteral("select count(*) from %1 where staffid = ? and %2 in (%3)")
                                       .arg(table, w.key, vendrel::db::boundMarks(w.keys.size())),
                                   QVariantList{w.who.id} + w.keys)
                           .toLongLong();
    return own > 0 ? kOwnLists : QString();
}

QString administratorRemains(Connection &db)
{
    return vendrel::server::activeAdministrators(db) > 0 ? QString() : vendrel::server::kLastAdministratorText;
}

const QString kAdministratorStaff = QStringLiteral(
    "exists (select 1 from aa_staffauthority sa join xt_authority sg on sg.authorityid = sa.authorityid "
    "where sa.staffid = aa_staff.staffid and sg.sysflag = 1)");

// After a delete of staff: his stores, price levels, departments and group memberships
// go with him (a later member must not inherit them). The memberships are rights: a
// deleted member still connected acts without them from now on.
void staffFollow(Connection &db, vendrel::server::tables::Op op, const QVariantList &)
{
    if (op != vendrel::server::tables::Op::Delete)
        return;
    for (const char *table : {"aa_staffstore", "aa_staffprice", "aa_staffdepartment", "aa_staffauthority"})
        db.exec(QStringLiteral("delete from %1 where not exists (select 1 from aa_staff s where s.staffid = "
                               "%1.staffid)")
                    .arg(QLatin1String(table)));
    // His personal settings (the layouts given to him, his column widths, search modes
    // and tool bar) are his own: they go with him, so that no later member who takes
    // the same key finds them as his. A setting of no member (0) stays.
    for (const char *table : {"xt_griduser", "aa_colconfig", "aa_opcustomquery", "xt_toolsbar"})
        if (db.tableExists(QLatin1String(table)))
            db.exec(QStringLiteral("delete from %1 where opid > 0 and not exists (select 1 from aa_staff s where "
                                   "s.staffid = %1.opid)")
                        .arg(QLatin1String(table)));
    vendrel::server::tables::rightsChanged();
}

// A member's lists are part of his record: the add right writes them only in the
// save of a new member, where they are that member's first rows (tied to him by the
// server); any other write of them, a new store's or department's save among them,
// changes an existing member and needs the change right.
QString listRightsAndOwnRows(const RowWrite &w)
{
    if (!w.who.holds(QStringLiteral("0101704")) &&
        !(w.op == Op::Add &&
          vendrel::server::tables::inNewRecordScope(w.rule, QStringLiteral("aa_staff"), QStringLiteral("staffid"))))
        throw vendrel::server::tables::WriteRefused(
            QStringLiteral("%1: the lists of an existing member need 0101704").arg(w.rule.table));
    if (const QString why = ownListRows(w); !why.isEmpty())
        return why;
    return listsOutside(w);
}

// An administrator's lists are his record, as his row is: a non-administrator writes
// none of their rows (as they stand before a change or delete, and after a write).
void administratorsLists(const RowWrite &w)
{
    if (w.who.administrator || w.keys.isEmpty())
        return;
    const qint64 rows =
        w.p.db
            .scalar(QStringLiteral("select count(*) from %1 l where l.%2 in (%3) and exists (select 1 from "
                                   "aa_staffauthority sa join xt_authority sg on sg.authorityid = sa.authorityid "
                                   "where sa.staffid = l.staffid and sg.sysflag = 1)")
                        .arg(w.p.db.dialect().quoteIdent(w.rule.table), w.key, vendrel::db::boundMarks(w.keys.size())),
                    w.keys)
            .toLongLong();
    if (rows > 0)
        throw vendrel::server::tables::WriteRefused(
            QStringLiteral("%1: an administrator's rows are the administrators'").arg(w.rule.table));
}

QString listBefore(const RowWrite &w)
{
    if (const QString why = listRightsAndOwnRows(w); !why.isEmpty())
        return why;
    if (w.op != Op::Add)
        administratorsLists(w);
    return QString();
}

// The column of a member's list that names its entry: a store, a department or a price kind.
QString entryColumn(const RowWrite &w)
{
    if (w.rule.table == QLatin1String("aa_staffstore"))
        return QStringLiteral("storeid");
    if (w.rule.table == QLatin1String("aa_staffdepartment"))
        return QStringLiteral("departmentid");
    return QStringLiteral("pricetype");
}

// A list row names a member on file and a store, department or price kind that the
// editor's pickers offer: a row of a member not (yet) on file would hand his lists to
// whoever takes the id next, and one of a store or department not on file would stand
// for nothing in the member's scope.
void listRowsOnFile(const RowWrite &w)
{
    Connection &db = w.p.db;
    const QString table = db.dialect().quoteIdent(w.rule.table);
    QString other;
    if (w.rule.table == QLatin1String("aa_staffstore")) {
        other = QStringLiteral("not exists (select 1 from aa_store t where t.storeid = l.storeid)");
    } else if (w.rule.table == QLatin1String("aa_staffdepartment")) {
        other = QStringLiteral("not exists (select 1 from aa_department t where t.departmentid = l.departmentid)");
    } else {
        QStringList kinds;
        for (const vendrel::server::staff::PriceKind &k : vendrel::server::staff::priceKinds())
            kinds << QString::number(k.type);
        other = QStringLiteral("coalesce(l.pricetype, 0) not in (%1)").arg(kinds.join(QLatin1Char(',')));
    }
    const qint64 wrong =
        db.scalar(QStringLiteral("select count(*) from %1 l where l.%2 in (%3) and (not exists (select 1 from "
                                 "aa_staff s where s.staffid = l.staffid) or %4)")
                      .arg(table, w.key, vendrel::db::boundMarks(w.keys.size()), other),
                  w.keys)
            .toLongLong();
    if (wrong > 0)
        throw vendrel::server::tables::WriteRefused(
            QStringLiteral("%1: a row names no member or no entry of the editor's list on file").arg(w.rule.table));
}

// The editor lists an entry once per member (a second pick of it adds nothing), but a
// second editor of the member, opened before the first one saved, sends an entry the
// list holds by now: refused naming the entry, as the goods editor's store rows are.
QString entryTwiceRefusal(const RowWrite &w)
{
    Connection &db = w.p.db;
    const QString table = db.dialect().quoteIdent(w.rule.table), entry = entryColumn(w);
    const vendrel::RowPacket twice = db.query(
        QStringLiteral("select l.%2 from %1 l where l.%3 in (%4) and exists (select 1 from %1 d where d.staffid = "
                       "l.staffid and d.%2 = l.%2 and d.%3 <> l.%3)")
                .arg(table, entry, w.key, vendrel::db::boundMarks(w.keys.size())) +
            db.dialect().limit(1),
        w.keys);
    if (twice.rows.isEmpty())
        return QString();
    const QVariant value = twice.rows.first().value(0);
    if (entry == QLatin1String("pricetype")) {
        for (const vendrel::server::staff::PriceKind &k : vendrel::server::staff::priceKinds())
            if (k.type == value.toInt())
                return kPriceKindTwice.arg(QString::fromUtf16(k.name));
        return kPriceKindTwice.arg(value.toString());
    }
    const bool store = entry == QLatin1String("storeid");
    const QVariant name = db.scalar(store ? QStringLiteral("select name from aa_store where storeid = ?")
                                          : QStringLiteral("select name from aa_department where departmentid = ?"),
                                    {value});
    return (store ? kStoreTwice : kDepartmentTwice).arg(name.isNull() ? value.toString() : name.toString());
}

// After the rights and scope of both members: a list row stays with the member it was
// written for. No editor changes a row in place, and a change of its member would move
// one member's stores, price kinds or departments to another.
QString listAfter(const RowWrite &w)
{
    if (const QString why = listRightsAndOwnRows(w); !why.isEmpty())
        return why;
    if (w.op == Op::Change && names(w, "staffid"))
        throw vendrel::server::tables::WriteRefused(
            QStringLiteral("%1: a list row is not moved to another member").arg(w.rule.table));
    if (w.op != Op::Delete && !w.keys.isEmpty()) {
        listRowsOnFile(w);
        administratorsLists(w);
        return entryTwiceRefusal(w);
    }
    return QString();
}

vendrel::server::tables::Rule staffList(const char *table)
{
    return {.table = QString::fromLatin1(table),
            .add = {"0101703", "0101704"},
            .change = {"0101703", "0101704"},
            .remove = {"0101703", "0101704"},
            .checkBefore = listBefore,
            .checkAfter = listAfter};
}

const Registrar staffRules({
    {.table = "aa_staff",
     .add = {"0101703"},
     .change = {"0101704"},
     .remove = {"0101705"},
     .administratorRows = kAdministratorStaff,
     .serverColumns = {"loginstate"},
     .flags = {"useflag", "loginflag", "technician", "salesman", "qc", "visit", "sign", "checkingin"},
     .unique = {{"tablecode"}},
     .codes = {"tablecode"},
     .invariant = administratorRemains,
     .follow = staffFollow,
     .checkBefore = staffBefore,
     .checkAfter = staffAfter,
     .stateColumns = {"workproid", "workcityid"},
     .stateChange = {kAnyOperator},
     .referencedText = kStaffReferenced,
     // Every list shows a member by his name, the login's among them.
     .required = {{.column = "name", .caption = "姓名"}}},
    staffList("aa_staffstore"),
    staffList("aa_staffprice"),
    staffList("aa_staffdepartment"),
});

// Where a staff member is named. Tables and columns that a later area brings count
// from the day it brings them; that area adds the references of its own bills.
const ReferenceRegistrar staffReferences({
    {.table = "aa_staff", .by = "rp_repair", .column = "staffid", .use = "维修单"},
    {.table = "aa_staff", .by = "rp_repair", .column = "salesmanid", .use = "维修单"},
    {.table = "aa_staff", .by = "rp_repair", .column = "opid", .use = "维修单"},
    {.table = "aa_staff", .by = "is_install", .column = "staffid", .use = "安装单"},
    {.table = "aa_staff", .by = "is_install", .column = "salesmanid", .use = "安装单"},
    {.table = "aa_staff", .by = "is_install", .column = "opid", .use = "安装单"},
    {.table = "aa_staff", .by = "ex_express", .column = "staffid", .use = "配送单"},
    {.table = "aa_staff", .by = "ex_express", .column = "opid", .use = "配送单"},
    {.table = "aa_staff", .by = "aa_worktechnician", .column = "technicianid", .use = "派工单"},
    {.table = "aa_staff", .by = "aa_workdetail", .column = "opid", .use = "派工单"},
    {.table = "aa_staff", .by = "aa_dispatchdetail", .column = "staffid", .use = "提成明细"},
    {.table = "aa_staff", .by = "ac_cash", .column = "salesmanid", .use = "收付款单"},
    {.table = "aa_staff", .by = "ac_cash", .column = "opid", .use = "收付款单"},
    {.table = "aa_staff", .by = "ac_cash", .column = "empid", .use = "收付款单"},
    {.table = "aa_staff", .by = "sp_promotionplan", .column = "salesmanid", .use = "促销方案"},
    {.table = "aa_staff", .by = "sp_promotionplan", .column = "opid", .use = "促销方案"},
    // The auditors (empid) of the bills and orders, the authorisers of sales, the
    // checkers and finishers of service orders: their lists show these names too.
    {.table = "aa_staff", .by = "pp_order", .column = "empid", .use = "采购订单"},
    {.table = "aa_staff", .by = "pp_purchase", .column = "empid", .use = "采购单"},
    {.table = "aa_staff", .by = "st_inout", .column = "empid", .use = "出入库单"},
    {.table = "aa_staff", .by = "st_allot", .column = "empid", .use = "调拨单"},
    {.table = "aa_staff", .by = "st_applyallot", .column = "empid", .use = "调拨申请单"},
    {.table = "aa_staff", .by = "st_shortstock", .column = "empid", .use = "缺件申请单"},
    {.table = "aa_staff", .by = "st_draw", .column = "empid", .use = "领用单"},
    {.table = "aa_staff", .by = "st_wastemanage", .column = "empid", .use = "废品核销单"},
    {.table = "aa_staff", .by = "st_bal", .column = "empid", .use = "盘点单"},
    {.table = "aa_staff", .by = "st_adjust", .column = "empid", .use = "成本调价单"},
    {.table = "aa_staff", .by = "st_discombin", .column = "empid", .use = "拆卸组装单"},
    {.table = "aa_staff", .by = "st_disrecondition", .column = "empid", .use = "报废翻新单"},
    {.table = "aa_staff", .by = "st_assetsin", .column = "empid", .use = "资产入库单"},
    {.table = "aa_staff", .by = "st_assetsborrow", .column = "empid", .use = "资产借用单"},
    {.table = "aa_staff", .by = "ep_engineering", .column = "empid", .use = "工程单"},
    {.table = "aa_staff", .by = "ac_rebate", .column = "empid", .use = "返利单"},
    {.table = "aa_staff", .by = "sp_promotionplan", .column = "empid", .use = "促销方案"},
    {.table = "aa_staff", .by = "oa_draftcontract", .column = "empid", .use = "合同草稿"},
    {.table = "aa_staff", .by = "ss_sale", .column = "accreditstaffid", .use = "销售单"},
    {.table = "aa_staff", .by = "ss_order", .column = "accreditstaffid", .use = "销售订单"},
    {.table = "aa_staff", .by = "rp_repair", .column = "empid", .use = "维修单"},
    {.table = "aa_staff", .by = "rp_repair", .column = "qcid", .use = "维修单"},
    {.table = "aa_staff", .by = "rp_repair", .column = "endempid", .use = "维修单"},
    {.table = "aa_staff", .by = "is_install", .column = "empid", .use = "安装单"},
    {.table = "aa_staff", .by = "is_install", .column = "qcid", .use = "安装单"},
    {.table = "aa_staff", .by = "is_install", .column = "endempid", .use = "安装单"},
    {.table = "aa_staff", .by = "ex_express", .column = "empid", .use = "配送单"},
    {.table = "aa_staff", .by = "ex_express", .column = "endempid", .use = "配送单"},
    // The operator who took a call, the author and the approver of a job.
    {.table = "aa_staff", .by = "oa_teldetail", .column = "opid", .use = "来电记录"},
    {.table = "aa_staff", .by = "oa_jobdetail", .column = "opid", .use = "事务"},
    {.table = "aa_staff", .by = "oa_jobdetail", .column = "empid", .use = "事务"},
    {.table = "aa_staff", .by = "oa_jobdetail", .column = "resultid", .use = "事务"},
    // The authors of visits, confirmations, open items, points and commission lines and
    // engineering settlements.
    {.table = "aa_staff", .by = "aa_visit", .column = "opid", .use = "回访单"},
    {.table = "aa_staff", .by = "aa_callconfirm", .column = "opid", .use = "回访单"},
    {.table = "aa_staff", .by = "aa_visitpromotional", .column = "opid", .use = "促销拜访"},
    {.table = "aa_staff", .by = "ac_counteract", .column = "opid", .use = "往来单据"},
    {.table = "aa_staff", .by = "aa_integraldetail", .column = "opid", .use = "积分明细"},
    {.table = "aa_staff", .by = "aa_dispatchdetail", .column = "opid", .use = "提成明细"},
    {.table = "aa_staff", .by = "ep_engineeringsettlement", .column = "opid", .use = "工程结算"},
    // The operator of the journals and the log, whose lists show his name: the stock
    // ledger, the account journal, the operation log, an engineering order's history.
    {.table = "aa_staff", .by = "st_stockjournal", .column = "opid", .use = "库存流水"},
    {.table = "aa_staff", .by = "ac_accountjournal", .column = "opid", .use = "账户流水"},
    {.table = "aa_staff", .by = "xt_oplog", .column = "opid", .use = "操作日志"},
    {.table = "aa_staff", .by = "ep_engineeringruler", .column = "opid", .use = "工程单"},
    // The authors of settlement batches, serial records (and their auditors), waybill
    // prints, SMS, the approver of an absence.
    {.table = "aa_staff", .by = "aa_batchcharge", .column = "opid", .use = "结算批次"},
    {.table = "aa_staff", .by = "st_goodssn", .column = "opid", .use = "序列号"},
    {.table = "aa_staff", .by = "st_goodssn", .column = "empid", .use = "序列号"},
    {.table = "aa_staff", .by = "aa_expressprint", .column = "opid", .use = "快递单"},
    {.table = "aa_staff", .by = "oa_sms", .column = "opid", .use = "短信"},
    {.table = "aa_staff", .by = "oa_checkingindetail", .column = "empid", .use = "考勤明细"},
    // The sender and the recipient of a message; the authors of notes, knowledge-base
    // items and shared documents, which only their author changes or deletes.
    {.table = "aa_staff", .by = "oa_notice", .column = "senderid", .use = "内部消息"},
    {.table = "aa_staff", .by = "oa_notice", .column = "recerid", .use = "内部消息"},
    {.table = "aa_staff", .by = "oa_note", .column = "opid", .use = "记事本"},
    {.table = "aa_staff", .by = "oa_study", .column = "opid", .use = "知识库"},
    {.table = "aa_staff", .by = "oa_sharedoc", .column = "opid", .use = "共享文档"},
    // The authors and last editors of masters, and a vehicle's keeper: their lists show
    // these names.
    {.table = "aa_staff", .by = "aa_company", .column = "opid", .use = "客户"},
    {.table = "aa_staff", .by = "aa_company", .column = "updateopid", .use = "客户"},
    {.table = "aa_staff", .by = "aa_devicedetail", .column = "updateopid", .use = "客户机器"},
    {.table = "aa_staff", .by = "aa_goods", .column = "updateopid", .use = "商品"},
    {.table = "aa_staff", .by = "st_assets", .column = "updateopid", .use = "资产目录"},
    {.table = "aa_staff", .by = "oa_vehicle", .column = "salesmanid", .use = "车辆档案"},
    {.table = "aa_staff", .by = "oa_vehicle", .column = "opid", .use = "车辆档案"},
    {.table = "aa_staff", .by = "oa_vehicle", .column = "updateopid", .use = "车辆档案"},
});

} // namespace
