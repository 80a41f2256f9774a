// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/customers/companysave.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"

#include <QStringList>

namespace vendrel::client::customers {

namespace {

using K = CompanyColumnKind;

// Appends the five free-text checks both kinds share. For i = 3 it gives control "ZDY3", column
// "userdef3" and a limit of 50 bytes; the caller names the page on which the boxes sit.
QVector<CompanyCheck> userDefinedChecks(int page)
{
    QVector<CompanyCheck> out;
    for (int i = 1; i <= 5; ++i)
        out.append({QStringLiteral("ZDY%1").arg(i), QStringLiteral("userdef%1").arg(i), 50,
                    QStringLiteral("客户自定义%1太长，请重新输入！").arg(i), page});
    return out;
}

double number(const QString &text)
{
    // Starting at 0 gives a defined result when toNumber() fails without setting it.
    double v = 0;
    frames::toNumber(text, &v);
    return v;
}

// A number in the C locale as the server reads it.
QString numberValue(const QString &text)
{
    // The result goes into the SQL lists without quotes, so a text that is no number must become
    // "0" here and not be passed through as typed.
    double v = 0;
    return frames::toNumber(text, &v) ? frames::numberText(v) : QStringLiteral("0");
}

bool isNumberKind(K k) { return k == K::Discount || k == K::Amount || k == K::Level; }

// Decides by kind whether two values mean something different, so that another spelling of the
// same value causes no write. sameCompany() and companySetList() both rest on it.
bool differs(K kind, const QString &a, const QString &b)
{
    // With amounts "1.50" and "1.5" the comparison is 1.5 against 1.5, which is no change.
    if (isNumberKind(kind))
        return number(a) != number(b);
    // An id missing from the record reads as 0, so "" and "0" both mean none and count as equal.
    if (kind == K::Id)
        return a.toLongLong() != b.toLongLong();
    // Any text but "1" is an unticked flag; an absent flag therefore equals "0".
    if (kind == K::Flag)
        return (a == QLatin1String("1")) != (b == QLatin1String("1"));
    return a != b;
}

// A change must send 0 for a flag that was cleared, whereas an insert simply leaves an unticked
// flag out.
QString flagValue(const QString &v) { return v == QLatin1String("1") ? QStringLiteral("-1") : QStringLiteral("0"); }

} // namespace

// Built on the first call and handed out by reference from then on, so callers share one
// unchanging description.
const CompanyKind &customerKind()
{
    static const CompanyKind k = [] {
        CompanyKind c;
        c.roleFlag = QStringLiteral("customer");
        c.numberingSeries = 1;
        c.fullNameCaption = QStringLiteral("客户全称");
        c.codeCaption = QStringLiteral("客户编号");
        // The order here is the order of the SQL lists. The role flag "customer" is missing on
        // purpose of the insert: companyInsertLists() adds it from roleFlag, and listing it here
        // as well would name the column twice.
        c.columns = {{"name", K::Name},         {"tablecode", K::Code},     {"fullname", K::Text},
                     {"areaid", K::Id},         {"customertypeid", K::Id},  {"sourceid", K::Id},
                     {"trafficid", K::Id},      {"salesmanid", K::Id},      {"linkman", K::Text},
                     {"birthday", K::Birthday}, {"phone", K::Text},         {"mobile", K::Text},
                     {"fax", K::Text},          {"adr", K::Text},           {"zip", K::Text},
                     {"E_Mail", K::Text},       {"url", K::Text},           {"QQ", K::Text},
                     {"membercode", K::Text},   {"remark", K::Text},        {"bank", K::Text},
                     {"bankno", K::Text},       {"taxno", K::Text},         {"sprice", K::Level},
                     {"srate2", K::Discount},   {"srate1", K::Discount},    {"chargetypeid", K::Id},
                     {"invoiceid", K::Id},      {"creditamount", K::Amount}, {"creditdays", K::Amount},
                     {"provider", K::Flag},     {"visit", K::Flag},         {"express", K::Flag},
                     {"useflag", K::Flag},      {"memberflag", K::Flag},    {"userdef1", K::Text},
                     {"userdef2", K::Text},     {"userdef3", K::Text},      {"userdef4", K::Text},
                     {"userdef5", K::Text},     {"content", K::Text}};
        // Checked from top to bottom, so the order decides which message the user sees when
        // several texts are too long. The full name and the code are absent because checkCompany()
        // tests them itself, with the captions of the kind.
        c.checks = {{"Edit3", "name", 50, "客户简称太长，请重新输入！", 0},
                    {"Edit17", "linkman", 50, "联系人太长，请重新输入！", 0},
                    {"Edit4", "phone", 50, "常用电话太长，请重新输入！", 0},
                    {"Edit5", "mobile", 50, "手机号码太长，请重新输入！", 0},
                    {"Edit8", "adr", 100, "地址太长，请重新输入！", 0},
                    {"Edit7", "fax", 20, "传真太长，请重新输入！", 0},
                    {"Edit9", "zip", 10, "邮编太长，请重新输入！", 0},
                    {"Edit11", "E_Mail", 50, "Email太长，请重新输入！", 0},
                    {"Edit13", "QQ", 50, "QQ太长，请重新输入！", 0},
                    {"Edit12", "url", 100, "网址太长，请重新输入！", 0},
                    {"Edit10", "membercode", 50, "会员卡号太长，请重新输入！", 0},
                    {"Edit14", "remark", 500, "备注太长，请重新输入！", 0},
                    {"Edit15", "bank", 100, "开户银行太长，请重新输入！", 1},
                    {"Edit16", "bankno", 50, "账号太长，请重新输入！", 1},
                    {"Edit18", "taxno", 50, "税号太长，请重新输入！", 1},
                    {"Memo1", "content", 4000, "合同条款太长，请重新输入！", 4}};
        // These come after the checks above, so a contract text that is too long on page 4 is
        // reported before a user-defined field on page 2.
        c.checks += userDefinedChecks(2);
        return c;
    }();
    return k;
}

// The same mechanism with fewer columns: no birthday, price level or discounts. A rule for those
// kinds in the shared functions therefore has no effect on a logistics company.
const CompanyKind &logisticsKind()
{
    static const CompanyKind k = [] {
        CompanyKind c;
        c.roleFlag = QStringLiteral("express");
        c.numberingSeries = 3;
        c.fullNameCaption = QStringLiteral("物流全称");
        c.codeCaption = QStringLiteral("物流编号");
        // Here "customer" is an ordinary flag the user may tick, while "express" is the role flag
        // and is added by the insert.
        c.columns = {{"name", K::Name},         {"tablecode", K::Code},        {"fullname", K::Text},
                     {"areaid", K::Id},         {"salesmanid", K::Id},         {"linkman", K::Text},
                     {"phone", K::Text},        {"mobile", K::Text},           {"fax", K::Text},
                     {"adr", K::Text},          {"zip", K::Text},              {"E_Mail", K::Text},
                     {"url", K::Text},          {"QQ", K::Text},               {"remark", K::Text},
                     {"bank", K::Text},         {"bankno", K::Text},           {"taxno", K::Text},
                     {"chargetypeid", K::Id},   {"invoiceid", K::Id},          {"creditamount", K::Amount},
                     {"creditdays", K::Amount}, {"customer", K::Flag},         {"useflag", K::Flag},
                     {"userdef1", K::Text},     {"userdef2", K::Text},         {"userdef3", K::Text},
                     {"userdef4", K::Text},     {"userdef5", K::Text}};
        // The limits are this kind's own and need not match those of a customer: the fax may take
        // 50 bytes here but 20 there.
        c.checks = {{"Edit3", "name", 50, "物流简称太长，请重新输入！", 0},
                    {"Edit17", "linkman", 50, "联系人太长，请重新输入！", 0},
                    {"Edit4", "phone", 50, "常用电话太长，请重新输入！", 0},
                    {"Edit5", "mobile", 50, "手机号码太长，请重新输入！", 0},
                    {"Edit8", "adr", 100, "地址太长，请重新输入！", 0},
                    {"Edit7", "fax", 50, "传真太长，请重新输入！", 0},
                    {"Edit11", "E_Mail", 50, "Email太长，请重新输入！", 0},
                    {"Edit9", "zip", 10, "邮编太长，请重新输入！", 0},
                    {"Edit12", "url", 100, "网址太长，请重新输入！", 0},
                    {"Edit13", "QQ", 50, "QQ太长，请重新输入！", 0},
                    {"Edit14", "remark", 500, "备注太长，请重新输入！", 0},
                    {"Edit15", "bank", 100, "开户银行太长，请重新输入！", 1},
                    {"Edit16", "bankno", 50, "账号太长，请重新输入！", 1},
                    {"Edit18", "taxno", 50, "税号太长，请重新输入！", 1}};
        c.checks += userDefinedChecks(2);
        return c;
    }();
    return k;
}

// Looks at the kind's columns and ignores other keys in the records. It uses the same comparison
// as companySetList(), so true means that a SET list would hold nothing but the stamps.
bool sameCompany(const CompanyKind &k, const CompanyRecord &a, const CompanyRecord &b)
{
    for (const CompanyColumn &c : k.columns)
        if (differs(c.kind, a.value(c.column), b.value(c.column)))
            return false;
    return true;
}

QString discountText(const QString &typed)
{
    double v = 0;
    // Zero passes as a discount; "-0.5" and "abc" both give "1".
    return frames::toNumber(typed, &v) && v >= 0 ? frames::typedNumberText(typed) : QStringLiteral("1");
}

QString daysText(const QString &typed)
{
    double v = 0;
    // The cast drops the fraction, so comparing with it finds whole numbers: 30.5 becomes 30,
    // differs, and gives "0".
    return frames::toNumber(typed, &v) && v >= 0 && v == double(qint64(v)) ? frames::typedNumberText(typed)
                                                                           : QStringLiteral("0");
}

// Works on the record in place. Unlike discountText() and daysText() it lets a negative number
// stand, since it tests only whether the text is a number and, for days, whether it is whole.
void repairNumbers(const CompanyKind &k, CompanyRecord &r)
{
    for (const CompanyColumn &c : k.columns) {
        // The reference writes straight into the record; for a column the record lacks, the lookup
        // adds an empty entry.
        QString &v = r[c.column];
        if (c.kind == K::Discount && !frames::toNumber(v))
            v = QStringLiteral("1");
        double n = 0;
        if (c.kind == K::Amount) {
            // "creditdays" shares the Amount kind with "creditamount" and is told apart by its
            // name: "12.5" stays as an amount but becomes "0" as days.
            const bool whole = c.column == QLatin1String("creditdays");
            if (!frames::toNumber(v, &n) || (whole && n != double(qint64(n))))
                v = QStringLiteral("0");
        }
    }
}

bool codeIsEmpty(const QString &code) { return code.trimmed().isEmpty(); }

bool drawsCode(const CompanyRecord &r, bool autoCode)
{
    return autoCode && codeIsEmpty(r.value(QStringLiteral("tablecode")));
}

// Stops at the first failure. When everything passes, the default CompanyCheck comes back, and its
// empty message is the sign of success. Lengths count bytes in the code page, not characters.
CompanyCheck checkCompany(const CompanyKind &k, const CompanyRecord &r, int mode, bool autoCode)
{
    const QString full = r.value(QStringLiteral("fullname"));
    const QString code = r.value(QStringLiteral("tablecode"));
    const QString edit1 = QStringLiteral("Edit1"), edit2 = QStringLiteral("Edit2");
    if (full.isEmpty())
        return {edit1, QStringLiteral("fullname"), 0, k.fullNameCaption + QStringLiteral("不能为空！")};
    if (frames::codePageBytes(full) > 100)
        return {edit1, QStringLiteral("fullname"), 0, k.fullNameCaption + QStringLiteral("太长，请重新输入！")};
    // An empty code passes only in mode 0 with automatic numbering, the case in which the server
    // draws one.
    if (codeIsEmpty(code) && (mode != 0 || !autoCode))
        return {edit2, QStringLiteral("tablecode"), 0, k.codeCaption + QStringLiteral("不能为空！")};
    if (frames::codePageBytes(code) > 50)
        return {edit2, QStringLiteral("tablecode"), 0, k.codeCaption + QStringLiteral("太长，请重新输入！")};
    // The limit itself is allowed: with 50, a text of 50 bytes passes and one of 51 fails.
    for (const CompanyCheck &c : k.checks)
        if (frames::codePageBytes(r.value(c.column)) > c.bytes)
            return c;
    return {};
}

CompanyInsert companyInsertLists(const CompanyKind &k, const CompanyRecord &r, bool autoCode)
{
    QStringList cols, vals;
    // Adding name and value together keeps the two lists in step, which matters because they are
    // matched by position.
    auto add = [&](const QString &c, const QString &v) {
        cols << c;
        vals << v;
    };
    // Decided once, because it is needed twice: to leave the code out of the loop and to name its
    // column at the very end.
    const bool draw = drawsCode(r, autoCode);
    for (const CompanyColumn &c : k.columns) {
        const QString v = r.value(c.column);
        switch (c.kind) {
        case K::Name:
            if (!v.isEmpty()) {
                add(c.column, SqlLiteral(v));
                add(QStringLiteral("namecode"), SqlLiteral(GetNameCode(v)));
            }
            break;
        case K::Code:
            // A code to be drawn is skipped here even if it holds blanks; otherwise "tablecode"
            // would appear twice in the column list.
            if (!draw && !v.isEmpty())
                add(c.column, SqlLiteral(v));
            break;
        case K::Text:
            if (!v.isEmpty())
                add(c.column, SqlLiteral(v));
            break;
        case K::Id:
            if (v.toLongLong() != 0)
                add(c.column, QString::number(v.toLongLong()));
            break;
        case K::Birthday:
            if (!v.isEmpty())
                add(c.column, SqlLiteral(v));
            break;
        case K::Level:
            if (v.toInt() != 0)
                add(c.column, QString::number(v.toInt()));
            break;
        case K::Discount:
            // This compares text, not numbers: "1.0" is not "1" and is therefore sent, although it
            // means the same discount.
            if (v != QLatin1String("1"))
                add(c.column, numberValue(v));
            break;
        case K::Amount:
            if (v != QLatin1String("0"))
                add(c.column, numberValue(v));
            break;
        case K::Flag:
            if (v == QLatin1String("1"))
                add(c.column, QStringLiteral("-1"));
            break;
        }
    }
    // One reading of the clock serves both the start date and the stamp, so the two cannot fall on
    // different days around midnight.
    const QDateTime now = workstationNow();
    add(k.roleFlag, QStringLiteral("1"));
    if (k.withStartDate)
        add(QStringLiteral("startdate"), SqlLiteral(now.date().toString(QStringLiteral("yyyy-MM-dd"))));
    add(QStringLiteral("updatetime"), SqlLiteral(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    add(QStringLiteral("updateopid"), QString::number(clientContext().currentStaffId()));
    // Must stay the last step, since the column has no partner among the values; anything added
    // after it would shift against its value.
    if (draw)
        cols << QStringLiteral("tablecode");
    return {cols.join(QLatin1Char(',')), vals.join(QLatin1Char(','))};
}

// Builds the assignments from the differences between the two records. The stamps are added in any
// case, so the result is not empty even when nothing changed.
QString companySetList(const CompanyKind &k, const CompanyRecord &now, const CompanyRecord &loaded)
{
    QStringList parts;
    for (const CompanyColumn &c : k.columns) {
        const QString v = now.value(c.column);
        if (!differs(c.kind, v, loaded.value(c.column)))
            continue;
        switch (c.kind) {
        case K::Name:
            // The initials are worked out again with each changed name, so that a search by them
            // keeps matching the name.
            parts << c.column + QLatin1Char('=') + SqlLiteral(v)
                  << QStringLiteral("namecode=") + SqlLiteral(GetNameCode(v));
            break;
        case K::Code:
        case K::Text:
            parts << c.column + QLatin1Char('=') + SqlLiteral(v);
            break;
        case K::Id:
            parts << c.column + QLatin1Char('=') +
                         (v.toLongLong() == 0 ? QStringLiteral("NULL") : QString::number(v.toLongLong()));
            break;
        case K::Birthday:
            parts << c.column + QLatin1Char('=') + (v.isEmpty() ? QStringLiteral("NULL") : SqlLiteral(v));
            break;
        case K::Level:
            parts << c.column + QLatin1Char('=') + QString::number(v.toInt());
            break;
        case K::Discount:
        case K::Amount:
            parts << c.column + QLatin1Char('=') + numberValue(v);
            break;
        case K::Flag:
            parts << c.column + QLatin1Char('=') + flagValue(v);
            break;
        }
    }
    parts << QStringLiteral("updatetime=") + SqlLiteral(workstationStamp())
          << QStringLiteral("updateopid=") + QString::number(clientContext().currentStaffId());
    return parts.join(QLatin1Char(','));
}

// A null loaded record stands for an insert. When the code is the one loaded, testing it would
// find the company's own row, hence the condition on a negative id.
QString companyDuplicateCondition(const CompanyRecord &now, const CompanyRecord *loaded)
{
    const QString code = now.value(QStringLiteral("tablecode"));
    if (loaded && loaded->value(QStringLiteral("tablecode")) == code)
        return QStringLiteral("companyid<0");
    return QStringLiteral("tablecode=") + SqlLiteral(code);
}

} // namespace vendrel::client::customers
