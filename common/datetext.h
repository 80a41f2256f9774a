// SPDX-License-Identifier: GPL-3.0-or-later
// The system's two date layouts, "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss", written by hand:
// Qt's format-string writer is slow where a date is written per cell, per row or per
// call. The texts are those QDate::toString and QDateTime::toString give with the same
// format (an invalid date gives an empty text; years outside 1-9999 are left to Qt).
//
//   params << dateTimeText(p.now());
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vendrel {

QString dateText(const QDate &d);
QString dateTimeText(const QDateTime &t);
// The day of a date column as either backend answers it: a date, a date and time, or
// their text ("yyyy-MM-dd..."); invalid for null and for a text of no date.
QDate dayOf(const QVariant &v);
// The time of a date-time column as either backend answers it: a date and time, a date
// (its midnight), or their text ("yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm", "yyyy-MM-dd");
// invalid for null and for a text of no date.
QDateTime timeOf(const QVariant &v);

} // namespace vendrel
