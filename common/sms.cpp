// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/sms.h"

#include <algorithm>

namespace vendrel::sms {

const QStringList &placeholders()
{
    // The order is a contract: fillTemplate pairs names and values by index, so a name moved here
    // takes another field's value.
    static const QStringList p = {
        QStringLiteral("<客户名称>"), QStringLiteral("<联系人>"),   QStringLiteral("<联系电话>"),
        QStringLiteral("<地址>"),     QStringLiteral("<预约时间>"), QStringLiteral("<机器品牌>"),
        QStringLiteral("<机器类别>"), QStringLiteral("<机器型号>"), QStringLiteral("<序列号1>"),
        QStringLiteral("<序列号2>"),  QStringLiteral("<安装内容>"), QStringLiteral("<报称故障>"),
        QStringLiteral("<购买日期>")};
    return p;
}

QString fillTemplate(const QString &text, const QStringList &values)
{
    const QStringList &names = placeholders();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        // Each name ends in ">", so none is the beginning of another and the first match is the
        // only one. A "<" that opens no placeholder is copied as ordinary text.
        if (text.at(i) == QLatin1Char('<'))
            for (qsizetype n = 0; n < names.size(); ++n)
                if (QStringView(text).mid(i).startsWith(names.at(n))) {
                    out += values.value(n);
                    i += names.at(n).size();
                    replaced = true;
                    break;
                }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

namespace {

bool allDigits(const QByteArray &b)
{
    for (char c : b)
        if (c < '0' || c > '9')
            return false;
    return !b.isEmpty();
}

} // namespace

QByteArray mobileNumberIn(const QByteArray &bytes)
{
    if (bytes.size() < 11)
        return {};
    // The bound also keeps i + 1 in range. Digits around a match are not looked at: "013912345678"
    // gives "13912345678" from index 1, before the fallback could answer "01391234567".
    for (qsizetype i = 0; i + 11 <= bytes.size(); ++i)
        if (bytes.at(i) == '1' && bytes.at(i + 1) >= '3' && bytes.at(i + 1) <= '9' && allDigits(bytes.mid(i, 11)))
            return bytes.mid(i, 11);
    const QByteArray head = bytes.left(11);
    return allDigits(head) ? head : QByteArray();
}

bool isNumberText(const QString &number)
{
    bool digit = false, plus = false;
    for (const QChar c : number.normalized(QString::NormalizationForm_KC)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c == QLatin1Char('+')) {
            // Blanks and brackets set neither flag, so "(+86) 139" passes, while "1+2" and "++1"
            // are refused here.
            if (digit || plus)
                return false;
            plus = true;
        } else if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('(') && c != QLatin1Char(')'))
            return false;
    }
    // Signs alone, such as "+" or "()", are no number.
    return digit;
}

QString mobileNumberIn(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            bytes += char(c.unicode());
        else if (!c.isLowSurrogate())
            bytes += "??";
    }
    return QString::fromLatin1(mobileNumberIn(bytes));
}

} // namespace vendrel::sms
