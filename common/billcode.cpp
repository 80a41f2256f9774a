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
    // In kBillCodeTypes' order, the parts each type writes; "自定义" has none. Never a
    // null text: the numbering keys its running numbers by the date part.
    const qsizetype at = kBillCodeTypes.indexOf(codetype);
    if (at < 0 || at >= 5)
        return QStringLiteral("");
    // The parts of "yyyy-MM-dd" (as QDate::toString writes them).
    const QString text = dateText(day);
    const bool whole = text.size() == 10;
    QString own[3];
    if (!whole) {
        own[0] = day.toString(QStringLiteral("yyyy"));
        own[1] = day.toString(QStringLiteral("MM"));
        own[2] = day.toString(QStringLiteral("dd"));
    }
    const QStringView y = whole ? QStringView(text).left(4) : QStringView(own[0]),
                      m = whole ? QStringView(text).mid(5, 2) : QStringView(own[1]),
                      d = whole ? QStringView(text).mid(8, 2) : QStringView(own[2]);
    const QStringView parts[5][3] = {{y}, {y, m}, {m, y}, {y, m, d}, {m, d, y}};
    const int counts[5] = {1, 2, 2, 3, 3};
    QString out;
    out.reserve(10 + 2 * separator.size());
    for (int i = 0; i < counts[at]; ++i) {
        if (i)
            out += separator;
        out += parts[at][i];
    }
    return out;
}

QString billCode(const BillCodeRule &rule, const QDate &day, qint64 number)
{
    const QString date = billDatePart(rule.codetype, rule.separator, day);
    const QString digits = QString::number(number);
    if (number < 0)
        return rule.mark + rule.separator + (date.isEmpty() ? QString() : date + rule.separator) +
               QStringLiteral("%1").arg(number, int(rule.startno.size()), 10, QLatin1Char('0'));
    QString code;
    code.reserve(rule.mark.size() + 2 * rule.separator.size() + date.size() +
                 std::max(digits.size(), rule.startno.size()));
    code += rule.mark;
    code += rule.separator;
    if (!date.isEmpty()) {
        code += date;
        code += rule.separator;
    }
    // The running number as wide as the start number, zeros in front.
    for (qsizetype i = digits.size(); i < rule.startno.size(); ++i)
        code += QLatin1Char('0');
    code += digits;
    return code;
}

QString billCodeExample(const BillCodeRule &rule, const QDate &day)
{
    return billCode(rule, day, std::max<qint64>(1, rule.startno.toLongLong()));
}

} // namespace vendrel
