// SPDX-License-Identifier: GPL-3.0-or-later
// The corrected commission lines of a record and the refusal of a figure beyond a stored amount.
#include "server/procs/commission_lines.h"

#include "platform/db/database.h"
#include "server/core/frame.h"
#include "server/core/procedures.h"

#include <QStringList>

namespace vendrel::server::commissions {

namespace {

const QString kCorrectedGone = QStringLiteral("【%1】已不在该单中，其修改过的提成已删除！");
const QString kBeyondStored = QStringLiteral("员工【%1】的%2公式在%3【%4】上的结果超出金额范围，请修改提成公式！");

QString staffName(ProcCall &p, qint64 staff)
{
    const QString name = p.db.scalar(QStringLiteral("select name from aa_staff where staffid = ?"), {staff}).toString();
    return name.isEmpty() ? QString::number(staff) : name;
}

} // namespace

QSet<qint64> correctedMembers(ProcCall &p, const Record &r, const QSet<qint64> &members)
{
    QSet<qint64> standing;
    QStringList gone;
    const RowPacket lines = p.db.query(
        QStringLiteral("select d.dispatchdetailid, d.staffid, s.name from aa_dispatchdetail d left join aa_staff s on "
                       "s.staffid = d.staffid where d.autoflag = ? and d.referbilltype = ? and d.referbillid = ? "
                       "order by d.dispatchdetailid"),
        {int(LineKind::Corrected), r.referKind, r.id});
    for (const auto &row : lines.rows) {
        const qint64 staff = row.value(1).toLongLong();
        if (members.contains(staff)) {
            standing.insert(staff);
            continue;
        }
        p.db.exec(QStringLiteral("delete from aa_dispatchdetail where dispatchdetailid = ?"), {row.value(0)});
        const QString name = row.value(2).toString().isEmpty() ? QString::number(staff) : row.value(2).toString();
        if (!gone.contains(name))
            gone << name;
    }
    if (!gone.isEmpty())
        p.message += kCorrectedGone.arg(gone.join(QStringLiteral("、")));
    return standing;
}

void refuseBeyondStored(ProcCall &p, const Record &r, qint64 staff, double result)
{
    const QString code =
        p.db.scalar(QStringLiteral("select billcode from %1 where %2 = ?").arg(r.table, r.key), {r.id}).toString();
    throw LoggedRefusal(QStringLiteral("commission formula %1 of staff %2 gives %3 on record %4 of kind %5: beyond a "
                                       "stored amount")
                            .arg(r.formula)
                            .arg(staff)
                            .arg(result, 0, 'g', 17)
                            .arg(r.id)
                            .arg(r.referKind),
                        kBeyondStored.arg(staffName(p, staff), r.formula, r.caption, code));
}

} // namespace vendrel::server::commissions
