// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_ranges.h"

#include "server/core/gatecache.h"

namespace vendrel::server::queries {

namespace {
const QString kDay = QStringLiteral("yyyy-MM-dd");
// The last year a four-digit date text holds.
constexpr int kLastYear = 9999;
}

QDate reportDay(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), kDay);
    if (!d.isValid())
        throw FragmentRefused(QStringLiteral("not a day: ") + text.left(20));
    return d;
}

QDate reportMonth(const QString &text)
{
    const QString t = text.trimmed();
    bool digits = t.size() == 5 || t.size() == 6;
    for (const QChar c : t)
        digits = digits && c.isDigit();
    const int year = digits ? t.left(4).toInt() : 0;
    const int month = digits ? t.mid(4).toInt() : 0;
    if (!digits || month < 1 || month > 12 || (t.size() == 6 && month < 10))
        throw FragmentRefused(QStringLiteral("not a month: ") + t.left(20));
    return QDate(year, month, 1);
}

QString rangeCondition(const QString &dayExpression, RangeKind kind, const QString &from, const QString &to)
{
    const QDate first = kind == RangeKind::Days ? reportDay(from) : reportMonth(from);
    const QDate bound = kind == RangeKind::Days ? reportDay(to).addDays(1) : reportMonth(to);
    return rangeCondition(dayExpression, first, bound);
}

QString rangeCondition(const QString &dayExpression, const QDate &first, const QDate &bound)
{
    if (bound <= first)
        throw FragmentRefused(QStringLiteral("the range runs backwards"));
    return QStringLiteral("%1 >= '%2' and %3")
        .arg(dayExpression, first.toString(kDay), beforeDay(dayExpression, bound));
}

QString beforeDay(const QString &dayExpression, const QDate &bound)
{
    if (bound.year() > kLastYear)
        return QStringLiteral("%1 is not null").arg(dayExpression);
    return QStringLiteral("%1 < '%2'").arg(dayExpression, bound.toString(kDay));
}

} // namespace vendrel::server::queries
