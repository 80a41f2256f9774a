// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/stock/serialentry.h"

#include "client/common/textutil.h"

#include <QFile>
#include <QRegularExpression>

namespace vendrel::client::stock {

namespace {

const QString kTooMany = QStringLiteral("已生成和将要生成的序列号之和大于实际使用数量，请重新填写！");
const QString kTooManyTyped = QStringLiteral("已输入和将要输入的序列号之和大于实际使用数量，请重新填写！");
constexpr int kMaxBytes = 100;

bool tooLong(const QString &s) { return toGbk(s).size() > kMaxBytes; }

// Why a generated value is passed over, or empty.
QString fault(const QString &value, bool first, const UsedNumbers &used)
{
    if (value.contains(QLatin1Char(',')))
        return QStringLiteral("，含有逗号字符！");
    if (tooLong(value))
        return QStringLiteral("，太长！");
    if (first ? used.firstUsed(value) : used.secondUsed(value))
        return QStringLiteral("，重复！");
    return {};
}

std::optional<qint64> whole(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

SerialEntryResult refused(const QString &why, const char *focus)
{
    SerialEntryResult r;
    r.refusal = why;
    r.focus = QString::fromLatin1(focus);
    return r;
}

QString numbered(const QString &prefix, qint64 n, int width, const QString &suffix)
{
    return prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')) + suffix;
}

// A line up to its first blank.
QString cut(const QString &line)
{
    const int blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

} // namespace

bool UsedNumbers::firstUsed(const QString &sn1) const { return m_first.contains(sn1.toLower()); }

bool UsedNumbers::secondUsed(const QString &sn2) const
{
    return m_first.contains(sn2.toLower()) || m_second.contains(sn2.toLower());
}

void UsedNumbers::removeFirst(const QString &sn1) { m_first.removeOne(sn1.toLower()); }

void UsedNumbers::removeSecond(const QString &sn2) { m_second.removeOne(sn2.toLower()); }

SerialEntryResult generateSerials(const SerialRange &g, int rowsNow, int rowQty, UsedNumbers &used)
{
    const auto start1 = whole(g.start1);
    if (!start1)
        return refused(QStringLiteral("序列号1起始有误，请重新填写！"), "start1");
    const auto end1 = whole(g.end1);
    if (!end1)
        return refused(QStringLiteral("序列号1截止有误，请重新填写！"), "end1");
    const qint64 span1 = *end1 - *start1;
    if (span1 < 0)
        return refused(QStringLiteral("序列号1起始和截止有误，请重新填写！"), "start1");
    if (rowsNow + span1 + 1 > rowQty)
        return refused(kTooMany, "start1");
    qint64 start2 = 0, span2 = -1; // -1: no second numbers
    if (!g.start2.trimmed().isEmpty() && !g.end2.trimmed().isEmpty()) {
        const auto s2 = whole(g.start2);
        if (!s2)
            return refused(QStringLiteral("序列号2起始有误，请重新填写！"), "start2");
        const auto e2 = whole(g.end2);
        if (!e2)
            return refused(QStringLiteral("序列号2截止有误，请重新填写！"), "end2");
        if (*e2 < *s2)
            return refused(QStringLiteral("序列号2起始和截止有误，请重新填写！"), "start2");
        if (*e2 - *s2 > span1)
            return refused(QStringLiteral("序列号2所生成数量大于序列号1数量，请重新填写！"), "end2");
        start2 = *s2;
        span2 = *e2 - *s2;
    }
    const int width1 = int(std::max(g.start1.size(), g.end1.size()));
    const int width2 = int(std::max(g.start2.size(), g.end2.size()));
    SerialEntryResult r;
    for (qint64 i = 0; i <= span1; ++i) {
        const QString sn1 = numbered(g.prefix1, *start1 + i, width1, g.suffix1);
        if (const QString why = fault(sn1, true, used); !why.isEmpty()) {
            r.listed << QStringLiteral("序列号1：") + sn1 + why;
            continue;
        }
        used.addFirst(sn1);
        SerialRow row{sn1, {}};
        if (i <= span2) {
            const QString sn2 = numbered(g.prefix2, start2 + i, width2, g.suffix2);
            if (const QString why = fault(sn2, false, used); !why.isEmpty()) {
                r.listed << QStringLiteral("序列号2：") + sn2 + why;
            } else {
                used.addSecond(sn2);
                row.sn2 << sn2;
            }
        }
        r.rows << row;
    }
    return r;
}

SerialEntryResult importSerials(const QStringList &firstLines, const QStringList *secondLines, int rowsNow, int rowQty,
                                UsedNumbers &used)
{
    SerialEntryResult r;
    int rows = rowsNow;
    for (int i = 0; i < firstLines.size(); ++i) {
        const QString sn1 = cut(firstLines[i]);
        if (sn1.trimmed().isEmpty())
            continue; // an empty line is no serial number
        const auto stop = [&](const QString &why, const char *focus) {
            r.refusal = why;
            r.focus = QString::fromLatin1(focus);
            return r;
        };
        if (sn1.contains(QLatin1Char(',')))
            return stop(QStringLiteral("序列号1中含有逗号字符，请查询！"), "file1");
        if (rows + 1 > rowQty)
            return stop(kTooManyTyped, "file1");
        if (used.firstUsed(sn1))
            return stop(QStringLiteral("序列号1：") + sn1 + QStringLiteral("，重复！"), "file1");
        used.addFirst(sn1);
        ++rows;
        r.rows << SerialRow{sn1, {}};
        const QString sn2 = secondLines ? cut(secondLines->value(i)) : QString();
        if (sn2.trimmed().isEmpty())
            continue;
        if (sn2.contains(QLatin1Char(',')))
            return stop(QStringLiteral("序列号2中含有逗号字符，请查询！"), "file2");
        if (used.secondUsed(sn2))
            return stop(QStringLiteral("序列号2：") + sn2 + QStringLiteral("，重复！"), "file2");
        used.addSecond(sn2);
        r.rows.last().sn2 << sn2;
    }
    return r;
}

bool readDeviceFile(const QString &path, QStringList *lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression ends(QStringLiteral("\r\n|\r|\n"));
    *lines = fromGbk(f.readAll()).split(ends);
    return true;
}

} // namespace vendrel::client::stock
