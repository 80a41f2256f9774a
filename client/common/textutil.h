// Text and rights helpers: the rights test made before every
// action, the quoting of texts put into SQL literals, pinyin initials (`namecode`),
// and the small text utilities of the text-message and date displays.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

class QWidget;

namespace vendrel::client {

// True when the operator is an administrator (the explicit flag of the login result)
// or holds exactly this right code. An empty code is never held.
bool HasRight(const QString &code);
// An area-27 restriction ("2700202": own bills only) binds the operator: he holds the
// code and is not an administrator.
bool RestrictionApplies(const QString &code);
// HasRight, else shows "您没有此项权限，请联系管理员！" (caption "提示") and answers false.
bool CheckRight(const QString &code, QWidget *parent = nullptr);

// Doubles every single quote; adds nothing else.
QString QuoteSql(const QString &text);
// The text as a quoted SQL literal: "'" + QuoteSql(text) + "'".
QString SqlLiteral(const QString &text);
// A text that QuoteSql has quoted with its \, % and _ escaped, for a like pattern that
// kLikeEscape follows.
QString likeEscaped(const QString &quoted);
inline const QString kLikeEscape = QStringLiteral(" escape '\\'");
// " like '%T%' escape '\'" for a text T that QuoteSql has quoted: T's \, % and _
// escaped, so that the pattern finds the text as typed anywhere in a column.
QString likeContains(const QString &quoted);
// A flag as the conditions write it: "1" when set, "0" when not.
QString BoolToIntText(bool on);

// Pinyin initials of a text: ASCII characters copied (case kept), GB2312 level-1
// characters by the boundary table, level-2 characters by the level-2 table ("[" for
// the radical components), every other character copied unchanged. No length limit.
QString GetNameCode(const QString &text);

// The text's length in UTF-16 units (a Chinese character counts 1).
int CountWideChars(const QString &text);
// True when the text is not empty and every character is "0" to "9".
bool IsAllDigits(const QString &text);
// An 11-digit mobile number found in a text of telephone fields (a byte-based search
// over the text's GBK bytes), or the empty text.
QString ExtractMobileNumber(const QString &text);
// "星期天", "星期一" ... "星期六"; the empty text for an invalid date.
QString GetWeekdayName(const QDate &date);

// The text in the GBK code page (unmappable characters become "?"), and back.
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

// A date and time as a clerk types it: "yyyy-mm-dd hh:mm:ss", with single-digit parts,
// without seconds or with "/" between the date's parts, or a date alone (its midnight);
// nothing for any other text.
std::optional<QDateTime> typedDateTime(const QString &text);

// A number as typed or pasted, in the form the C locale reads: the full-width digits and
// signs of a Chinese input method or spreadsheet ("１２．５") as their ASCII forms, and
// the spaces around it and one leading currency sign of a copied money cell ("¥1,200.00")
// dropped. Any other text comes back as it was, but trimmed.
QString numberInput(const QString &text);
// The number a typed text holds, read by the C locale after numberInput: "1,200" is 1200,
// "1.200" is 1.2; nothing for an empty text, any other word or sign ("12元", "1,2"),
// infinities and NaN. Every reader of a typed number reads it through this.
std::optional<double> typedNumber(const QString &text);
// A whole number typed, read as typedNumber reads it ("１，２００" is 1200); nothing for
// any other text, a fraction ("1.5") included.
std::optional<qint64> typedWholeNumber(const QString &text);
// The same within an int (a count of days, a position): otherwise for any other text.
int typedInt(const QString &text, int otherwise = 0);

namespace detail {
struct NameCodeBoundary {
    char letter;
    int from;
};
extern const NameCodeBoundary kLevel1Boundaries[23];
extern const char kLevel2Initials[3008 + 1];
// The initial of one GB2312 character given by area and position (1..94 each), or 0
// when the character has none (areas 1 to 15, unassigned places).
char gb2312Initial(int area, int position);
} // namespace detail

} // namespace vendrel::client
