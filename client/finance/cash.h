// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of the cash forms outside their widgets: the settlement amounts of a
// bill's rows (the clamp to an item's open part, 自动分配), the conditions of the cash
// and rebate bill lists (period and state, search modes, the advanced search), and the
// kinds of the rebate bills. Money is compared in cents (Decimal), never as doubles.
#pragma once

#include "client/frames/formdecl.h"
#include "client/frames/pickers.h"
#include "common/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::finance {

// The search of the partner boxes (receipts, payments, rebates, offsetting; "%1" for
// the typed text): the partner's name, initials, code, address and telephones, and the
// name or initials run together with a telephone; partners in use only.
QString partnerSearchCondition();

// The open items the picker lists: the partner's items of one side (0 receivable,
// 1 payable) with an open part, not audited, not written off.
QString openItemCondition(qint64 companyId, int side);
// The same after a search of the picker: the typed text over the item's code, the
// partner's name and code, the bill and reminder dates, the source's reference numbers
// and the remark (added also for an empty text; % and _ match themselves), then the
// bill dates from..to, both days whole, when the range is given (valid dates).
QString openItemSearchCondition(qint64 companyId, int side, const QString &text, const QDate &from, const QDate &to);
// Appends the picked items (the picker's chosenRows) that are not yet among a bill's
// rows, in the picker's order, each with amount 0; answers how many were appended.
int appendPicked(RowSet &rows, const QVariantList &picked);

// The settlement rows of 0 that a save leaves out (they settle nothing and the server
// takes none), each as its place and its values, so that a refused save gives them back.
// dropZeroRows removes them from rows (a row's amount in the field amount); restoreRows
// puts them back where they stood, all but the key field, the field naming the bill and
// the calculated ones. A row given back is a new row: a stored row dropped stays deleted,
// and a save sends the one given back as a row to insert, which names its bill only
// through the save (the server refuses a row list that names the bill's key).
QVariantList dropZeroRows(RowSet &rows);
void restoreRows(RowSet &rows, const QVariantList &dropped, const QString &keyField, const QString &billField);

// An amount column of the open-item lists and pickers: two decimals (an amount worked
// out by the query, as the open part, shows them as the stored ones do) and its sum in
// the footer.
frames::Column moneyColumn(const char *field, const char *title, int width = 90);

// The columns of a cash bill's settlement rows (query 45): the item's kind, code,
// maker, date, total, settled and open parts, this bill's settlement (本次结算, editable
// on entry forms, its title red with amountTitleRed) and the item's remark; "合计" under the
// kind, the sums under the amounts.
QVector<frames::Column> settlementColumns(bool amountEditable, bool amountTitleRed);

// The settlement typed on a row: above the item's open part or below 0 it becomes the
// whole open part.
Decimal clampSettlement(Decimal typed, Decimal open);

// 自动分配 over the rows in grid order, from their open parts, their settlements and
// the bill's amount due (应收款 / 应付款):
// - nothing settled yet: the rows take their open parts in order until the total is
//   used up (the total is the open sum, or the due amount when it is not 0 and smaller);
// - more settled than open: every row takes its open part, the total is the open sum;
// - otherwise the rows stay and the total is what they settle.
struct Allocation {
    QVector<Decimal> amounts;
    Decimal total;
};
Allocation autoAllocate(const QVector<Decimal> &open, const QVector<Decimal> &settled, Decimal due);

// The period and state box of the cash and rebate lists (今日业务, 本月业务, 待审核业务,
// 已审核业务, 全部业务) as the start of a condition or appended to a search; today and
// this month are the server's. keyColumn names the bill ("a.cashid").
QString periodCondition(int period, bool appended, const QString &keyColumn);

// The cash bill list's search modes (按单据编号查询 ... 显示全部) and its closing clause.
const QVector<frames::SearchMode> &cashListModes();
const QStringList &cashSearchModes();
inline const QString kNoOffsetBills = QStringLiteral(" and a.hedgingflag=0");
inline constexpr int kCashShowAll = 16;
// The condition of a search: the mode's fragment over the typed text (% and _ match
// themselves), then the period appended and the offset bills left out; an empty text
// lists the period. Nothing (and *refusal empty) for 显示全部; nothing with the
// refusal for an amount mode given no number.
std::optional<QString> cashSearchCondition(int mode, const QString &typed, int period, QString *refusal);

// The rebate list's search modes and condition (no offset clause).
const QVector<frames::SearchMode> &rebateListModes();
inline constexpr int kRebateShowAll = 13;
std::optional<QString> rebateSearchCondition(int mode, const QString &typed, int period, QString *refusal);

// The rebate kinds (billtype 0-13) of a side, in the order the kind box lists them.
struct RebateKind {
    int number;
    const char *caption;
};
const QVector<RebateKind> &rebateKinds(bool payable);
bool rebateIsPayable(int number);

// The advanced search of the cash bills: " a.cashid>0", then each criterion that was
// ticked with a usable value, in the dialog's order; the offset clause closes the
// condition (offset bills listed only when asked). Dates are whole days, amount bounds
// inclusive, texts match % and _ as themselves.
struct CashCriteria {
    QDate billFrom, billTo;   // 制单日期; invalid: not asked
    QDate auditFrom, auditTo; // 审核日期
    QString code;             // 单据编号
    std::optional<int> state; // 单据状态: 0 not audited, 1 audited
    std::optional<int> kind;  // 单据属性: billtype 0 receipt, 1 payment
    std::optional<int> type;  // 帐款类别: chargetype 0-5
    QString company;          // 往来单位 (name or code)
    std::optional<std::pair<Decimal, Decimal>> received, paid; // 实收金额, 实付金额: lower, upper
    qint64 chargetype = 0, chargeaccount = 0, invoice = 0; // ids of the lookup boxes; 0: none
    QString invoiceno;
    qint64 chargeitem = 0, op = 0, emp = 0, department = 0, salesman = 0;
    QString remark;
    bool withOffsetBills = false;
};
QString cashGroupCondition(const CashCriteria &c);
// An amount box of the advanced search left with no number or a negative one counts as 0.
Decimal searchAmount(const QString &text);

// 自动分配 of an offsetting: the amount to offset is the least of the amount typed (when
// not 0) and the open sums of the grids that have rows (0 when one has none); each grid
// takes it in order over its rows' open parts, the rows after the walk keeping theirs.
struct OffsetAllocation {
    QVector<Decimal> receivables, payables;
    Decimal total;
};
OffsetAllocation offsetAllocate(const QVector<Decimal> &receivableOpen, const QVector<Decimal> &receivableSettled,
                                const QVector<Decimal> &payableOpen, const QVector<Decimal> &payableSettled,
                                Decimal typed);

// The salesman box of the transfer and offsetting forms (frames::PickerProfile::salesmen
// of the form's department): a pick of one brings his department into departmentBox.
void linkDepartment(frames::PickerCombo *salesmanBox, frames::PickerCombo *departmentBox);

// An account transfer (账户转账) as the clerk entered it: money leaves the paying account
// and reaches the receiving one.
struct Transfer {
    qint64 outAccount = 0, inAccount = 0, chargetype = 0, chargeitem = 0, department = 0, salesman = 0;
    QString amount, date, checkno, docno, remark; // date "yyyy-MM-dd"
};
// The first check a transfer fails (its message and the field to focus), or nothing.
struct TransferRefusal {
    QString text, field;
};
std::optional<TransferRefusal> transferRefusal(const Transfer &t);
// AC_EditBill's request (mode 1): the receipt (type 6) on the receiving account and the
// payment (type 7) on the paying one, no rows.
QVariantList transferRequest(const Transfer &t, qint64 staffId, bool audit);

} // namespace vendrel::client::finance
