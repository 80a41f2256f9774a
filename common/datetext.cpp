// SPDX-License-Identifier: GPL-3.0-or-later
#include "datetext.h"

namespace vendrel {

namespace {

// n decimal digits of v, with leading zeros, at p.
char16_t *digits(char16_t *p, int v, int n)
{
    for (int i = n - 1; i >= 0; --i, v /= 10)
        p[i] = char16_t(u'0' + v % 10);
    return p + n;
}

bool handWritten(const QDate &d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999; }

char16_t *day(char16_t *p, const QDate &d)
{
    p = digits(p, d.year(), 4);
    *p++ = u'-';
    p = digits(p, d.month(), 2);
    *p++ = u'-';
    return digits(p, d.day(), 2);
}

} // namespace

QString dateText(const QDate &d)
{
    if (!handWritten(d))
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    QString s(10, Qt::Uninitialized);
    day(reinterpret_cast<char16_t *>(s.data()), d);
    return s;
}

QString dateTimeText(const QDateTime &t)
{
    const QDate d = t.date();
    if (!t.isValid() || !handWritten(d))
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QTime time = t.time();
    QString s(19, Qt::Uninitialized);
    char16_t *p = day(reinterpret_cast<char16_t *>(s.data()), d);
    *p++ = u' ';
    p = digits(p, time.hour(), 2);
    *p++ = u':';
    p = digits(p, time.minute(), 2);
    *p++ = u':';
    digits(p, time.second(), 2);
    return s;
}

QDate dayOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime timeOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    QDateTime t = v.toDateTime();
    if (t.isValid())
        return t;
    const QString text = v.toString().trimmed().left(19);
    t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
    if (!t.isValid())
        if (const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")); d.isValid())
            t = QDateTime(d, QTime(0, 0));
    return t;
}

} // namespace vendrel
