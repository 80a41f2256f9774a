// SPDX-License-Identifier: GPL-3.0-or-later
// The job procedures of the bill save (family 6): registration makes a job in state 0
// with its code from bill kind 29; handling (kind 0) moves it from 0 to 1, approval
// (kind 1) from 1 to 2, deletion (kind 2) removes a registered or handled one. An
// approved job has ended: its approval is another clerk's check (a right of its own),
// which the delete right alone does not take back, as no audited bill is deleted. The
// state, the code, the maker, the handler and the approver with their times are the
// server's: a registration names only the twelve columns of the form, a handling
// changes only the advice and the result type. A registration's texts keep to their
// columns' bytes (GBK: a Chinese character counts two): the form limits only the
// remark and the content, and the gate only the characters of the contact, phone and
// address.
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/procedures.h"

#include <QSet>

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr int kJobCodeSeries = 29;
constexpr int kJobLogKind = 19;
constexpr int kAdviceBytes = 100;

const QString kNoJob = QStringLiteral("该事务单不存在，请刷新后重试！");
const QString kNotRegistered = QStringLiteral("该事务单已处理，不能再处理！");
const QString kNotHandled = QStringLiteral("该事务单未处理或已审核，不能审核！");
const QString kApproved = QStringLiteral("该事务单已审核，不能删除！");
const QString kWrongKind = QStringLiteral("不支持的操作！");
const QString kColumnRefused = QStringLiteral("该操作不能修改【%1】！");
const QString kNoJobType = QStringLiteral("事务类别不能为空！");
const QString kNoCustomer = QStringLiteral("客户名称不能为空！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
const QString kContentTooLong = QStringLiteral("内容太长！");
const QString kNoDepartment = QStringLiteral("该业务部门不存在，请重新选择！");
const QString kNoSalesman = QStringLiteral("该业务员不存在，请重新选择！");
const QString kAdviceTooLong = QStringLiteral("处理意见太长！");
const QString kNoResultType = QStringLiteral("处理结果不存在，请重新选择！");

// The texts of a registration with their byte sizes and refusals.
struct TextRule {
    const char *column;
    int bytes;
    const QString &tooLong;
};
const QString kLinkmanTooLong = QStringLiteral("联系人太长！");
const QString kPhoneTooLong = QStringLiteral("电话太长！");
const QString kAddressTooLong = QStringLiteral("地址太长！");
const TextRule kTexts[] = {{"remark", 100, kRemarkTooLong},
                           {"content", 500, kContentTooLong},
                           {"linkman", 50, kLinkmanTooLong},
                           {"phone", 50, kPhoneTooLong},
                           {"adr", 200, kAddressTooLong}};

// What a registration names; billstate and opid are sent by the form and set by the server.
const QSet<QString> kRegistered = {"billdate", "billstate", "content", "opid", "jobtypeid", "customerid",
                                   "linkman", "phone", "adr", "remark", "departmentid", "salesmanid"};

void logJob(ProcCall &p, qint64 id, const QString &text)
{
    p.db.exec(QStringLiteral("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, ?, ?, ?, ?)"),
              {id, kJobLogKind, p.actingOp(), p.now(), text});
}

std::optional<int> stateOf(ProcCall &p, qint64 id)
{
    const QVariant v = p.db.scalar(QStringLiteral("select billstate from oa_jobdetail where jobdetailid = ?"), {id});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

// The registered job as stored: a job type and a customer that exist, a department that
// exists and a salesman in use with the salesman flag when named, texts within their
// byte lengths.
void checkRegistered(ProcCall &p, qint64 id)
{
    QStringList texts;
    for (const TextRule &t : kTexts)
        texts << QString::fromLatin1(t.column);
    const RowPacket r = p.db.query(QStringLiteral("select jobtypeid, customerid, departmentid, salesmanid, %1 "
                                                  "from oa_jobdetail where jobdetailid = ?")
                                       .arg(texts.join(QStringLiteral(", "))),
                                   {id}, 1);
    const auto &row = r.rows.first();
    if (!p.onFile("aa_jobtype", "jobtypeid", row.value(0).toLongLong()))
        throw bills::BillRefused(kNoJobType);
    if (!p.onFile("aa_company", "companyid", row.value(1).toLongLong()))
        throw bills::BillRefused(kNoCustomer);
    if (row.value(2).toLongLong() != 0 && !p.onFile("aa_department", "departmentid", row.value(2).toLongLong()))
        throw bills::BillRefused(kNoDepartment);
    // The salesman box lists the staff in use with the salesman flag.
    if (row.value(3).toLongLong() != 0 &&
        !p.db.scalar(QStringLiteral("select count(*) from aa_staff where staffid = ? and salesman = 1 and useflag = 0"),
                     {row.value(3).toLongLong()})
             .toLongLong())
        throw bills::BillRefused(kNoSalesman);
    for (int i = 0; i < int(std::size(kTexts)); ++i)
        if (textWidth(row.value(4 + i).toString()) > kTexts[i].bytes)
            throw bills::BillRefused(kTexts[i].tooLong);
}

} // namespace

// oa_job_createbill: a new job (@iFlag 0) from @strFldName/@strFldContent; answers
// its code in @strBillid and its id in @iTbid.
VENDREL_PROCEDURE(oa_job_createbill)
{
    return bills::guarded(p, [&] {
        if (p.integer(QStringLiteral("@iFlag")) != 0)
            throw bills::BillRefused(kWrongKind);
        const gate::Fragment row = gatecache::require(
            bills::gateOf(p.db)->insertRow(QStringLiteral("oa_jobdetail"), p.text(QStringLiteral("@strFldName")),
                                           p.text(QStringLiteral("@strFldContent"))),
            "column or value list");
        for (const QString &n : row.names)
            if (!kRegistered.contains(n.toLower()))
                throw bills::BillRefused(kColumnRefused.arg(n.toLower()));
        const QString code = bills::drawBillCode(p, kJobCodeSeries);
        const qint64 id =
            p.db.insert(QStringLiteral("insert into oa_jobdetail ") + row.sql, row.params, QStringLiteral("jobdetailid"));
        p.db.exec(QStringLiteral("update oa_jobdetail set billcode = ?, billstate = 0, opid = ?, "
                                 "billdate = coalesce(billdate, ?) where jobdetailid = ?"),
                  {code, p.actingOp(), p.now(), id});
        checkRegistered(p, id);
        logJob(p, id, QStringLiteral("新增"));
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// oa_job_editbill: the handling's change text (@iFlag1 0, @iFlag2 0) on the
// registered job @iTbid: the advice (at most 100 bytes) and an existing result type.
// An empty text changes nothing. Jobs have no rows.
VENDREL_PROCEDURE(oa_job_editbill)
{
    return bills::guarded(p, [&] {
        if (p.integer(QStringLiteral("@iFlag1")) != 0 || p.integer(QStringLiteral("@iFlag2")) != 0)
            throw bills::BillRefused(kWrongKind);
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const std::optional<int> state = stateOf(p, id);
        if (!state)
            throw bills::BillRefused(kNoJob);
        if (*state != 0)
            throw bills::BillRefused(kNotRegistered);
        const QString text = p.text(QStringLiteral("@strFldContent"));
        if (text.trimmed().isEmpty())
            return 0;
        const gate::Assignments items = bills::gateOf(p.db)->assignments(QStringLiteral("oa_jobdetail"), text);
        if (!items)
            throw FragmentRefused(QStringLiteral("change text refused: ") + items.reason);
        QStringList set;
        QVariantList params;
        for (const gate::Assignment &a : items.items) {
            const QString column = a.column.toLower();
            if (a.kind != gate::Assignment::Kind::Value || (column != QLatin1String("advice") &&
                                                            column != QLatin1String("telresultid")))
                throw bills::BillRefused(kColumnRefused.arg(column));
            if (column == QLatin1String("advice") && textWidth(a.value.toString()) > kAdviceBytes)
                throw bills::BillRefused(kAdviceTooLong);
            if (column == QLatin1String("telresultid") &&
                !p.onFile("aa_telresult", "telresultid", a.value.toLongLong()))
                throw bills::BillRefused(kNoResultType);
            set << column + QStringLiteral(" = ?");
            params << a.value;
        }
        p.db.exec(QStringLiteral("update oa_jobdetail set ") + set.join(QStringLiteral(", ")) +
                      QStringLiteral(" where jobdetailid = ?"),
                  params + QVariantList{id});
        return 0;
    });
}

// oa_job_processbill: @iFlag 0 handles the registered job @iTbid (state 1, handler and
// time), 1 approves a handled one (state 2, approver and time), 2 deletes one not
// approved.
VENDREL_PROCEDURE(oa_job_processbill)
{
    return bills::guarded(p, [&] {
        const qint64 kind = p.integer(QStringLiteral("@iFlag"));
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const std::optional<int> state = stateOf(p, id);
        if (!state)
            throw bills::BillRefused(kNoJob);
        switch (kind) {
        case 0:
            if (*state != 0)
                throw bills::BillRefused(kNotRegistered);
            p.db.exec(QStringLiteral("update oa_jobdetail set billstate = 1, resultid = ?, resultdate = ? "
                                     "where jobdetailid = ?"),
                      {p.actingOp(), p.now(), id});
            logJob(p, id, QStringLiteral("处理完成"));
            return 0;
        case 1:
            if (*state != 1)
                throw bills::BillRefused(kNotHandled);
            p.db.exec(
                QStringLiteral("update oa_jobdetail set billstate = 2, empid = ?, empdate = ? where jobdetailid = ?"),
                {p.actingOp(), p.now(), id});
            logJob(p, id, QStringLiteral("审核通过"));
            return 0;
        case 2:
            if (*state == 2)
                throw bills::BillRefused(kApproved);
            p.db.exec(QStringLiteral("delete from oa_jobdetail where jobdetailid = ?"), {id});
            logJob(p, id, QStringLiteral("删除"));
            return 0;
        default:
            throw bills::BillRefused(kWrongKind);
        }
    });
}
