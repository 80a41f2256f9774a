// SPDX-License-Identifier: GPL-3.0-or-later
// Bill codes from a numbering rule: the one composition that the settings dialog's
// example and the server's numbering (xt_createbillid) both use, so the example is the
// code the server draws. A code is the mark, the separator, the date part of the day
// and the separator again (when the rule has a date part), then the running number at
// the width of the rule's start number.
//
//   BillCodeRule r = normalisedBillRule({.billconfigid = 16, .mark = "HF", .codetype = "年月日", .startno = "0001"});
//   billCode(r, QDate(2009, 12, 3), 1) == "HF-2009-12-03-0001"
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace vendrel {

struct BillCodeRule {
    qint64 billconfigid = 0;
    QString mark;      // billmark, with the department's mark after it when the rule counts per department
    QString codetype;  // one of kBillCodeTypes
    QString separator; // one of kBillSeparators
    QString startno;   // one of kBillStartNumbers: the first number, its length the width
};

extern const QStringList kBillCodeTypes;    // 年, 年月, 月年, 年月日, 月日年, 自定义
extern const QStringList kBillSeparators;   // none, "-", "."
extern const QStringList kBillStartNumbers; // 01 ... 00000001

// The rule as it is kept: an unknown code type becomes "自定义", an unknown start
// number "0001", and the kinds 16 and 21 take "-" when they have no separator.
BillCodeRule normalisedBillRule(BillCodeRule r);
// The date part of a code type on a day, its pieces joined by the separator; empty for
// "自定义" and anything unknown.
QString billDatePart(const QString &codetype, const QString &separator, const QDate &day);
// The code with the given running number (at least the width of startno, zero-padded).
QString billCode(const BillCodeRule &rule, const QDate &day, qint64 number);
// The first code of the rule on a day: the example the settings dialog shows.
QString billCodeExample(const BillCodeRule &rule, const QDate &day);

} // namespace vendrel
