/*
 * Turns typed or pasted texts into SQL fragments, GBK bytes, dates and numbers, and tests the
 * rights of the current operator. The rights tests ask the shared client context at each call and
 * keep no state here. The number readers form a chain: numberInput cleans the text, typedNumber
 * and typedWholeNumber parse it, and typedInt narrows the result. A text for a like pattern must
 * pass through QuoteSql before likeContains, which escapes wildcards but leaves quotes alone.
 */
#include "textutil.h"

#include "clientcontext.h"
#include "messages.h"

#include "common/codepage.h"
#include "common/namecode.h"
#include "common/sms.h"
#include "common/text.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vendrel::client {

// ---------------------------------------------------------------- rights

bool HasRight(const QString &code)
{
    const ClientContext &ctx = clientContext();
    if (ctx.op().administrator)
        return true;
    return !code.isEmpty() && ctx.holdsRightCode(code);
}

// Not the negation of HasRight: for an administrator HasRight answers true and this answers false,
// whatever the code. Holding the code narrows what an ordinary operator may do.
bool RestrictionApplies(const QString &code)
{
    const ClientContext &ctx = clientContext();
    return !ctx.op().administrator && !code.isEmpty() && ctx.holdsRightCode(code);
}

bool CheckRight(const QString &code, QWidget *parent)
{
    if (HasRight(code))
        return true;
    ShowMessage(parent, kNoRightText);
    return false;
}

// ---------------------------------------------------------------- SQL text

QString QuoteSql(const QString &text)
{
    if (!text.contains(QLatin1Char('\'')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString SqlLiteral(const QString &text)
{
    return QLatin1Char('\'') + QuoteSql(text) + QLatin1Char('\'');
}

// Quote doubling and this escaping touch different characters, so neither disturbs the other:
// 50%_a becomes 50\%\_a.
QString likeEscaped(const QString &quoted)
{
    QString t;
    t.reserve(quoted.size() + 8);
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            t += QLatin1Char('\\');
        t += c;
    }
    return t;
}

QString likeContains(const QString &quoted)
{
    // The pattern's own quotes are written here, so a single quote left undoubled in the argument
    // would end the literal early. For 5% the result is: like '%5\%%' escape '\'.
    return QStringLiteral(" like '%") + likeEscaped(quoted) + QStringLiteral("%'") + kLikeEscape;
}

QString BoolToIntText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// ---------------------------------------------------------------- GBK

QByteArray toGbk(const QString &text) { return toCodePage("GBK", text, true).value_or(text.toLatin1()); }

// Bytes that do not convert are read as Latin-1, one character per byte, so the caller still gets
// a text.
QString fromGbk(const QByteArray &bytes) { return fromCodePage("GBK", bytes).value_or(QString::fromLatin1(bytes)); }

std::optional<QDateTime> typedDateTime(const QString &text)
{
    // Runs of inner spaces shrink to one, because the formats below match exactly one space
    // between date and time.
    const QString t = text.simplified();
    for (const char *f : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m:s", "yyyy/M/d H:m"})
        if (const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f)); d.isValid())
            return d;
    // Tried after the forms with a time; each format must match the whole text, so a date with a
    // malformed time fails here too.
    for (const char *f : {"yyyy-M-d", "yyyy/M/d"})
        if (const QDate d = QDate::fromString(t, QString::fromLatin1(f)); d.isValid())
            return d.startOfDay();
    return std::nullopt;
}

QString numberInput(const QString &text)
{
    QString t = vendrel::halfWidth(text.trimmed(), u"\u3000");
    t.replace(u'\uFFE5', u'¥');
    // One sign is dropped and the rest trimmed again, so "¥ 1,200.00" gives "1,200.00". In "-¥5"
    // the currency sign is not in front, so it stays and the number readers refuse the text.
    if (t.startsWith(u'¥') || t.startsWith(u'$'))
        t = t.mid(1).trimmed();
    return t;
}

std::optional<double> typedNumber(const QString &text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(numberInput(text), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> typedWholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = QLocale::c().toLongLong(numberInput(text), &ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

int typedInt(const QString &text, int otherwise)
{
    const std::optional<qint64> n = typedWholeNumber(text);
    // The range is compared in 64 bits before the cast: 3000000000 parses as a whole number but
    // yields otherwise, not a wrapped int.
    return n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max() ? int(*n) : otherwise;
}

// ---------------------------------------------------------------- name codes

char detail::gb2312Initial(int area, int position)
{
    if (area < 1 || area > 94 || position < 1 || position > 94)
        return 0;
    // Area and position are joined as decimal digits, so area 16, position 1 is 1601. Values from
    // 1601 to 5589 are looked up by boundary; a value below the lowest boundary would give 0.
    const int d = 100 * area + position;
    if (d > 1600 && d < 5590) {
        char letter = 0;
        for (int i = 22; i >= 0; --i) // the highest boundary not above d
            if (kLevel1Boundaries[i].from <= d) {
                letter = kLevel1Boundaries[i].letter;
                break;
            }
        return letter;
    }
    // A running index with 94 places to an area: area 56, position 1 gives 5264 + 1 - 5265 = 0,
    // and area 87, position 94 gives 3007, the last entry. Area 55, position 94 gives -1 and so
    // has no initial.
    const int p = 94 * area + position - 5265;
    if (p >= 0 && p <= 3007)
        return kLevel2Initials[p];
    return 0;
}

QString GetNameCode(const QString &text)
{
    // One table with the server's aa_getnamecode, so that stored codes and searches agree.
    return nameCode(text);
}

// ---------------------------------------------------------------- text utilities

int CountWideChars(const QString &text)
{
    // A character outside the basic plane is a surrogate pair and counts 2.
    return int(text.size());
}

bool IsAllDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString ExtractMobileNumber(const QString &text)
{
    return QString::fromLatin1(vendrel::sms::mobileNumberIn(toGbk(text)));
}

QString GetWeekdayName(const QDate &date)
{
    static const char16_t *const names[] = {u"星期天", u"星期一", u"星期二", u"星期三",
                                            u"星期四", u"星期五", u"星期六"};
    if (!date.isValid())
        return {};
    return QString::fromUtf16(names[date.dayOfWeek() % 7]); // Qt: Monday 1 ... Sunday 7
}

} // namespace vendrel::client
