// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/staff/staffsave.h"

#include "client/common/textutil.h"
#include "client/frames/recorddialog.h"

namespace vendrel::client::staff {

namespace {

using K = StaffKind;

// The order here is the order of the columns in both the insert lists and the SET list, and the
// kind decides how each value is compared and written. A column added to this table takes part in
// sameRecord, staffInsertLists and staffSetList at once; its length or number check has to be
// added to kChecks separately.
constexpr StaffColumn kColumns[] = {
    {"name", K::Text},         {"tablecode", K::Code},    {"birthday", K::Date},       {"sex", K::Sex},
    {"place", K::Text},        {"education", K::Text},    {"professional", K::Text},   {"school", K::Text},
    {"job", K::Text},          {"departmentid", K::ListId}, {"dispatchgradeid", K::ListId}, {"entrydate", K::Date},
    {"salaryaccount", K::Text}, {"absepay", K::Number},   {"subsidy", K::Number},      {"lowdisc1", K::Number},
    {"lowdisc2", K::Number},   {"idcard", K::Text},       {"phone", K::Text},          {"mobile", K::Text},
    {"zip", K::Text},          {"adr", K::Text},          {"e_mail", K::Text},         {"leavedate", K::Date},
    {"remark", K::Text},       {"technician", K::Flag},   {"salesman", K::Flag},       {"qc", K::Flag},
    {"visit", K::Flag},        {"sign", K::Flag},         {"checkingin", K::Flag},     {"useflag", K::Flag},
    {"loginflag", K::Flag},    {"rpformula", K::Formula}, {"isformula", K::Formula},   {"ssformula", K::Formula},
    {"epformula", K::Formula},
};

// The checks of a save in their order (page -1 the top strip); a limit of 0: the
// column must read as a number.
constexpr frames::FieldCheck kChecks[] = {
    {"Edit2", "place", 50, u"籍贯太长，请重新输入！", 0},
    {"ComboBox1", "education", 50, u"学历太长，请重新输入！", 0},
    {"Edit4", "professional", 50, u"专业太长，请重新输入！", 0},
    {"Edit16", "school", 100, u"毕业院校太长，请重新输入！", 0},
    {"Edit17", "job", 50, u"职务太长，请重新输入！", 0},
    {"Edit5", "salaryaccount", 50, u"工资账号太长，请重新输入！", 0},
    {"Edit8", "idcard", 50, u"身份证号太长，请重新输入！", 0},
    {"Edit9", "phone", 50, u"联系电话太长，请重新输入！", 0},
    {"Edit10", "mobile", 50, u"手机号码太长，请重新输入！", 0},
    {"Edit12", "zip", 10, u"邮编太长，请重新输入！", 0},
    {"Edit13", "adr", 100, u"地址太长，请重新输入！", 0},
    {"Edit14", "e_mail", 100, u"E_MAIL太长，请重新输入！", 0},
    {"Edit19", "remark", 100, u"备注太长，请重新输入！", 0},
    {"Edit6", "absepay", 0, u"底薪应为数字，请重新输入！", 0},
    {"Edit7", "subsidy", 0, u"津贴应为数字，请重新输入！", 0},
};

double number(const QString &text)
{
    double v = 0;
    frames::toNumber(text, &v);
    return v;
}

// A number in the C locale as the server reads it; an empty text stays empty.
QString numberValue(const QString &text)
{
    double v = 0;
    return frames::toNumber(text, &v) ? frames::numberText(v) : text.trimmed();
}

// The argument none is returned without quotes, so a change can pass NULL as the SQL keyword; a
// real date comes back quoted, 1990-12-28 as '1990-12-28'.
QString dateValue(const QString &date, const char *none)
{
    return date.isEmpty() ? QString::fromLatin1(none) : QLatin1Char('\'') + date + QLatin1Char('\'');
}

// For a number, "1.50" and "1.5" are the same, but "" and "0" differ although both may read as 0:
// emptying a 0 must still reach the server as null. Other kinds are compared as exact text.
bool differs(StaffKind kind, const QString &a, const QString &b)
{
    if (kind == K::Number)
        return number(a) != number(b) || a.trimmed().isEmpty() != b.trimmed().isEmpty();
    return a != b;
}

} // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const StaffColumn> staffColumns() { return kColumns; }

bool sameRecord(const StaffRecord &a, const StaffRecord &b) { return frames::sameValues(a, b, kColumns, differs); }

// Stops at the first failure and answers its message with the control concerned; a default
// StaffCheck means that the record passed. The name and the code come before the table's checks.
StaffCheck checkStaff(const StaffRecord &r, int mode, bool autoCode)
{
    const QString name = r.value(QStringLiteral("name"));
    const QString code = r.value(QStringLiteral("tablecode"));
    if (name.isEmpty())
        return {QStringLiteral("姓名不能为空！"), QStringLiteral("Edit3")};
    if (frames::codePageBytes(name) > 50)
        return {QStringLiteral("姓名太长，请重新输入！"), QStringLiteral("Edit3")};
    // An empty code passes only for a new member with autoCode set, where the server draws one. A
    // change needs a code even when autoCode is set.
    if (code.trimmed().isEmpty() && (mode == 1 || !autoCode))
        return {QStringLiteral("员工编号不能为空！"), QStringLiteral("Edit1")};
    // The server holds the code to its column's 50 bytes too.
    if (frames::codePageBytes(code) > 50)
        return {QStringLiteral("员工编号太长，请重新输入！"), QStringLiteral("Edit1")};
    for (const frames::FieldCheck &c : kChecks) {
        const QString v = r.value(QString::fromLatin1(c.column));
        // A limit above 0 counts bytes, not characters, so a Chinese text can reach it with fewer
        // characters than its number suggests.
        const bool bad = c.bytes > 0 ? frames::codePageBytes(v) > c.bytes : !frames::toNumber(v);
        if (bad)
            return {QString::fromUtf16(c.message), QString::fromLatin1(c.control), c.page};
    }
    return {};
}

QString discountText(const QString &typed)
{
    double v = 0;
    // The sign is tested only after the text has been read as a number. "0" is kept, while "-0.5"
    // and "abc" both become "1".
    return frames::toNumber(typed, &v) && v >= 0 ? frames::typedNumberText(typed) : QStringLiteral("1");
}

// Unlike discountText, a negative number is kept here.
QString amountText(const QString &typed)
{
    return frames::toNumber(typed) ? frames::typedNumberText(typed) : QStringLiteral("0");
}

InsertLists staffInsertLists(const StaffRecord &r, bool autoCode)
{
    frames::InsertListBuilder lists;
    // Remembered until the loop ends: tablecode is second in the table, but a column without a
    // value must close the list, or the values after it would pair with the wrong columns.
    bool drawCode = false;
    for (const StaffColumn &c : kColumns) {
        const QString col = QString::fromLatin1(c.column);
        const QString v = r.value(col);
        switch (c.kind) {
        case K::Text:
        case K::Formula:
            if (!v.isEmpty())
                lists.addText(col, v);
            break;
        case K::Code:
            if (!v.isEmpty())
                lists.add(col, SqlLiteral(v));
            else
                drawCode = autoCode;
            break;
        case K::Date:
            if (!v.isEmpty())
                lists.add(col, dateValue(v, ""));
            break;
        case K::Sex:
            lists.add(col, SqlLiteral(v.isEmpty() ? QStringLiteral("0") : v));
            break;
        case K::ListId:
            // An id that does not read as a number converts to 0 and is left out as well.
            if (v.toLongLong() != 0)
                lists.add(col, QString::number(v.toLongLong()));
            break;
        case K::Number:
            if (!v.trimmed().isEmpty())
                lists.add(col, numberValue(v));
            break;
        case K::Flag: {
            const bool on = v == QLatin1String("1");
            // The test is turned round for checkingin: "0" sends 0 and "1" is left out, whereas qc
            // sends -1 for "1" and is left out for "0".
            if (col == QLatin1String("checkingin") ? !on : on)
                lists.add(col, on ? QStringLiteral("-1") : QStringLiteral("0"));
            break;
        }
        }
    }
    return lists.lists(drawCode);
}

// Uses the same comparison as sameRecord. If only phone went from empty to 0755-1, the result is
// phone='0755-1'.
QString staffSetList(const StaffRecord &now, const StaffRecord &snapshot)
{
    QStringList parts;
    for (const StaffColumn &c : kColumns) {
        const QString col = QString::fromLatin1(c.column);
        const QString v = now.value(col);
        if (!differs(c.kind, v, snapshot.value(col)))
            continue;
        switch (c.kind) {
        case K::Text:
        case K::Code:
        case K::Formula:
            // A changed name also has to carry its pinyin initials, so texts go through the helper
            // instead of a plain assignment.
            frames::addTextChange(&parts, col, v);
            break;
        case K::Date:
            parts << col + QLatin1Char('=') + dateValue(v, "NULL");
            break;
        case K::Sex:
            parts << col + QLatin1Char('=') + SqlLiteral(v);
            break;
        case K::ListId:
            // In the record 0 means that nothing is chosen, so it is stored as null and not as an
            // id.
            parts << col + QLatin1Char('=') + (v.toLongLong() == 0 ? QStringLiteral("null") : QString::number(v.toLongLong()));
            break;
        case K::Number:
            parts << col + QLatin1Char('=') + (v.trimmed().isEmpty() ? QStringLiteral("null") : numberValue(v));
            break;
        case K::Flag:
            // Both states are written here, since a flag cleared in a change must overwrite the
            // stored one; an insert can leave one state out.
            parts << col + QLatin1Char('=') + (v == QLatin1String("1") ? QStringLiteral("-1") : QStringLiteral("0"));
            break;
        }
    }
    return parts.join(QLatin1Char(','));
}

QString staffDuplicateCondition(const StaffRecord &now, const StaffRecord *snapshot)
{
    // The null pointer, not an empty text, marks a new member, so a change whose earlier code was
    // empty is still told apart. The local copy must outlive the call below, which receives its
    // address.
    const QString kept = snapshot ? snapshot->value(QStringLiteral("tablecode")) : QString();
    return frames::duplicateCodeCondition(now.value(QStringLiteral("tablecode")), snapshot ? &kept : nullptr,
                                          QStringLiteral("staffid"));
}

} // namespace vendrel::client::staff
