// SPDX-License-Identifier: GPL-3.0-or-later
#include "billcode.h"

#include "datetext.h"

#include <algorithm>

namespace vendrel {

const QStringList kBillCodeTypes = {QStringLiteral("年"),     QStringLiteral("年月"),   QStringLiteral("月年"),
                                    QStringLiteral("年月日"), QStringLiteral("月日年"), QStringLiteral("自定义")};
const QStringList kBillSeparators = {QString(), QStringLiteral("-"), QStringLiteral(".")};
const QStringList kBillStartNumbers = {QStringLiteral("01"),      QStringLiteral("001"),    QStringLiteral("0001"),
                                       QStringLiteral("00001"),   QStringLiteral("000001"), QStringLiteral("0000001"),
                                       QStringLiteral("00000001")};

BillCodeRule normalisedBillRule(BillCodeRule r)
{
    if (!kBillCodeTypes.contains(r.codetype))
        r.codetype = QStringLiteral("自定义");
    if (!kBillStartNumbers.contains(r.startno))
        r.startno = QStringLiteral("0001");
    if (r.separator.isEmpty() && (r.billconfigid == 16 || r.billconfigid == 21))
        r.separator = QStringLiteral("-");
    return r;
}

QString billDatePart(const QString &codetype, const QString &separator, const QDate &day)
{
    // The parts of "yyyy-MM-dd" (as QDate::toString writes them).
    const QString text = dateText(day);
    const bool whole = text.size() == 10;
    const QString y = whole ? text.left(4) : day.toString(QStringLiteral("yyyy")),
                  m = whole ? text.mid(5, 2) : day.toString(QStringLiteral("MM")),
                  d = whole ? text.mid(8, 2) : day.toString(QStringLiteral("dd")), s = separator;
    // In kBillCodeTypes' order; "自定义" has none. Never a null text: the numbering
    // keys its running numbers by the date part.
    const QString none = QStringLiteral("");
    const QString parts[] = {y, y + s + m, m + s + y, y + s + m + s + d, m + s + d + s + y, none};
    const qsizetype at = kBillCodeTypes.indexOf(codetype);
    return at < 0 ? none : parts[at];
}

QString billCode(const BillCodeRule &rule, const QDate &day, qint64 number)
{
    const QString date = billDatePart(rule.codetype, rule.separator, day);
    QString code = rule.mark + rule.separator;
    if (!date.isEmpty())
        code += date + rule.separator;
    return code + QStringLiteral("%1").arg(number, int(rule.startno.size()), 10, QLatin1Char('0'));
}

QString billCodeExample(const BillCodeRule &rule, const QDate &day)
{
    return billCode(rule, day, std::max<qint64>(1, rule.startno.toLongLong()));
}

} // namespace vendrel
