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

// Falls back to the id in digits when the staff row is missing or its name is empty, so a message
// still identifies the person.
QString staffName(ProcCall &p, qint64 staff)
{
    const QString name = p.db.scalar(QStringLiteral("select name from aa_staff where staffid = ?"), {staff}).toString();
    return name.isEmpty() ? QString::number(staff) : name;
}

} // namespace

// The order by key carries through to correctedMembers, which names the removed members in the
// order of their lines.
QList<CorrectedLine> correctedLines(ProcCall &p, const Record &r)
{
    QList<CorrectedLine> out;
    for (const auto &row : p.db.query(QStringLiteral("select dispatchdetailid, staffid from aa_dispatchdetail where "
                                                     "autoflag = ? and referbilltype = ? and referbillid = ? order by "
                                                     "dispatchdetailid"),
                                      {int(LineKind::Corrected), r.referKind, r.id})
                               .rows)
        out.append({row.value(0).toLongLong(), row.value(1).toLongLong()});
    return out;
}

// Deletes from the database only: lines keeps its entries, so a caller must not take an id in it
// as still on file.
QSet<qint64> correctedMembers(ProcCall &p, const QList<CorrectedLine> &lines, const QSet<qint64> &members)
{
    QSet<qint64> standing;
    QStringList gone;
    for (const CorrectedLine &line : lines) {
        if (members.contains(line.staff)) {
            standing.insert(line.staff);
            continue;
        }
        p.db.exec(QStringLiteral("delete from aa_dispatchdetail where dispatchdetailid = ?"), {line.id});
        if (const QString name = staffName(p, line.staff); !gone.contains(name))
            gone << name;
    }
    // Appended, so text already in the call's message is kept.
    if (!gone.isEmpty())
        p.message += kCorrectedGone.arg(gone.join(QStringLiteral("、")));
    return standing;
}

void refuseBeyondStored(ProcCall &p, const Record &r, qint64 staff, double result)
{
    // Table and column names cannot be bound as parameters, so they go into the statement's text;
    // only the id is bound.
    const QString code =
        p.db.scalar(QStringLiteral("select billcode from %1 where %2 = ?").arg(r.table, r.key), {r.id}).toString();
    // 17 significant digits identify a double exactly.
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
