// SPDX-License-Identifier: GPL-3.0-or-later
// A company record (a customer, a logistics company) as its editor saves it, without
// widgets: the columns each kind of company writes, the checks of a save with their
// messages, and the column, value and SET lists of an insert and a change.
//
// Rules:
// - A new record sends a text only when not empty, an id only when not 0, the birthday
//   only when ticked, the price level only when not 0, a discount only when not "1",
//   an amount only when not "0" and a flag only when ticked (-1). With the code empty
//   (blanks count as empty) and "系统默认编号" ticked, "tablecode" closes the column
//   list without a value: the server draws the code of the kind's series.
// - A change sends only what differs from the values loaded: an emptied text as '', a
//   cleared id as NULL, a cleared birthday as NULL, numbers compared as numbers; the
//   short name always with its pinyin initials. The stamps close every SET list (the
//   server fills them with its own clock and operator).
// - Receivables, payables, the balance and the points are shown only, never written.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>

namespace vendrel::client::customers {

// The values of a company by column: texts as typed; ids in decimal ("0" none); the
// birthday "yyyy-mm-dd" or ""; the price level in decimal; numbers as typed; flags
// "1" or "0".
using CompanyRecord = QHash<QString, QString>;

enum class CompanyColumnKind { Name, Code, Text, Id, Birthday, Level, Discount, Amount, Flag };

struct CompanyColumn {
    QString column; // as written ("E_Mail", "QQ"); read back without regard to case
    CompanyColumnKind kind;
};

// One length check of a save: the control, the column, its byte limit, the message and
// the editor page shown when it fails (-1: the head above the pages).
struct CompanyCheck {
    QString control;
    QString column;
    int bytes = 0;
    QString message;
    int page = -1;
};

// What a kind of company writes and how it is numbered.
struct CompanyKind {
    QString roleFlag;            // "customer", "express": set on every insert
    int numberingSeries = 0;     // the series of drawn codes (1 customers, 3 logistics)
    QString fullNameCaption;     // "客户全称"
    QString codeCaption;         // "客户编号"
    QVector<CompanyColumn> columns; // in the order of the lists
    QVector<CompanyCheck> checks;   // after the full name and the code, in order
    bool withStartDate = true;
};

const CompanyKind &customerKind();
const CompanyKind &logisticsKind();

// Whether two records hold the same values (numbers compared as numbers).
bool sameCompany(const CompanyKind &k, const CompanyRecord &a, const CompanyRecord &b);

// The number boxes as a save repairs them: discounts that are no number become "1",
// amounts and days that are no (whole) number "0".
void repairNumbers(const CompanyKind &k, CompanyRecord &r);
// A discount left in its box: no number or a negative one is "1"; days: no whole
// number or a negative one is "0".
QString discountText(const QString &typed);
QString daysText(const QString &typed);

// True when the code box counts as empty: nothing but blanks.
bool codeIsEmpty(const QString &code);
// Whether an insert asks the server to draw the code.
bool drawsCode(const CompanyRecord &r, bool autoCode);

// The first check a save fails (message, control, page), empty when all pass.
CompanyCheck checkCompany(const CompanyKind &k, const CompanyRecord &r, int mode, bool autoCode);

struct CompanyInsert {
    QString columns;
    QString values;
};
// The column and value lists of a new company (with the role flag, the start date and
// the stamps; "tablecode" last without a value when the server draws it).
CompanyInsert companyInsertLists(const CompanyKind &k, const CompanyRecord &r, bool autoCode);
// The SET list of a change: the changed columns, then the stamps.
QString companySetList(const CompanyKind &k, const CompanyRecord &now, const CompanyRecord &loaded);
// The duplicate condition: the code when it changed (or on an insert), else one no row
// meets.
QString companyDuplicateCondition(const CompanyRecord &now, const CompanyRecord *loaded);

} // namespace vendrel::client::customers
