// SPDX-License-Identifier: GPL-3.0-or-later
// Text messages as the desks and the automatic rules write them: the thirteen
// placeholders of a template and their filling, and the mobile number found in a
// text of telephone fields. Shared by the client's sending dialogs and the server's
// automatic rules, so that both fill a template the same way.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vendrel::sms {

// The bytes of a queued message's number (oa_sms.mobile; GBK, a Chinese character two),
// and the refusal of a longer one, which both the sending dialog and the server give.
constexpr int kNumberBytes = 20;
inline const QString kNumberTooLong = QStringLiteral("目标号码太长，请重新输入！");
// The refusal of a blank number.
inline const QString kNoNumber = QStringLiteral("目标号码不能为空，请重新输入！");
// The refusal of a number that holds something no telephone number holds (a letter, a
// name, a letter O typed for a 0).
inline const QString kNotANumber = QStringLiteral("目标号码不正确，请重新输入！");

// Whether a typed number is written as a telephone number: digits, after at most one
// leading "+", with blanks, hyphens and brackets between them, full-width forms as the
// ASCII ones. Nothing else is sent by a modem or a gateway.
bool isNumberText(const QString &number);

// "<客户名称>", "<联系人>", ... "<购买日期>", in the order of their values.
const QStringList &placeholders();

// The template with each placeholder replaced by the value of the same position
// (missing values count as empty). One pass from left to right: a value is never
// searched again, so a value holding a placeholder's text stays as it is.
QString fillTemplate(const QString &text, const QStringList &values);

// An 11-digit mobile number (1 followed by 3 to 9) found in the bytes of a text of
// telephone fields in the local code page; failing that, the first 11 bytes when they
// are all digits; else empty.
QByteArray mobileNumberIn(const QByteArray &bytes);
// The same over a text whose characters outside ASCII count two bytes each.
QString mobileNumberIn(const QString &text);

} // namespace vendrel::sms
