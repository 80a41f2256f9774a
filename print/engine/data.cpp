/*
 * Named row sets are kept in a list in the order they were first set, and looked up by name
 * without regard to case.
 */
#include "data.h"

namespace vendrel::report {

QString dataSetName(int k) { return QStringLiteral("frxDBDataset%1").arg(k); }

QStringList PrintDataRequest::toArray() const
{
    return {QString::number(kind), QString::number(flag2), QString::number(index),
            QString::number(billId), text, QString::number(operatorId), QString()};
}

// Fetches the full result first and cuts it afterwards, so the limit does not shorten the read.
// With maxRows 2, three rows leave two and set more; exactly two leave it false. On failure more
// is not written.
bool PrintDataSource::fetchAtMost(const PrintDataRequest &request, qsizetype maxRows, RowPacket *rows, bool *more,
                                  QString *error)
{
    if (!fetch(request, rows, error))
        return false;
    *more = rows->rows.size() > maxRows;
    if (*more)
        rows->rows.resize(std::max<qsizetype>(0, maxRows));
    return true;
}

void ReportData::set(const QString &name, RowPacket rows)
{
    for (Entry &e : m_sets)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.rows = std::move(rows);
            return;
        }
    m_sets.append({name, std::move(rows)});
}

// The pointer leads into the stored entry, so a later set() can change or invalidate it.
const RowPacket *ReportData::find(const QString &name) const
{
    for (const Entry &e : m_sets)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e.rows;
    return nullptr;
}

QStringList ReportData::names() const
{
    QStringList out;
    for (const Entry &e : m_sets)
        out << e.name;
    return out;
}

} // namespace vendrel::report
