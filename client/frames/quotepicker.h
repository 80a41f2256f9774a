// SPDX-License-Identifier: GPL-3.0-or-later
// The quoting picker: the bills one bill may quote (open sales orders, sale-outs for a
// return ...) as a paged list of headers in pick mode, with the date ranges 今日业务,
// 本月业务 and 全部业务, over the rows of the current header with a tick column
// (by_selectflag), flipped by a click on it or by Space on the current row: 全选, 全清, 反选
// keep the current row; the ticks drop when the header
// changes. 确定 or a double click on the rows sets Picked (also Confirmed and Chosen) when there are
// rows, and closes. The caller reads the header rows (ClientDataSet1, the current one is
// the chosen bill) and the rows (ClientDataSet2, the chosen ones ticked).
//
//   const QuotePickerRegistrar orders({
//       .formClass = "TForm_SS_Order_Select1", .caption = "引用销售订单",
//       .headers = {.query = 50, .key = "orderid", .columns = {...}, .searchModes = {...}},
//       .baseClause = " and a.billstate=1 and exists(...)",
//       .rowsQuery = 51, .rowsCondition = " a.qty>a.referqty and a.escqty=0 and a.orderid=%1",
//       .rowsCaption = "订单明细", .rowColumns = {...}});
//
// The data scope is the server's: the picker sends its conditions only.
#pragma once

#include "client/frames/formdecl.h"

#include <QStringList>

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::frames {

// A button over the rows (终止): its object name, caption and work.
struct RowsButton {
    QString name;
    QString caption;
    std::function<void(FrameWindow &picker)> run;
};

struct QuotePickerDecl {
    QString formClass;
    QString caption;
    // The header list: query, key, columns, search modes (formClass and caption are the
    // picker's).
    PagedListDecl headers;
    // Appended after the date range to every load of the headers (what makes a bill
    // quotable); a function when it follows the opening arguments.
    QString baseClause;
    std::function<QString(const QWidget &picker)> clause;
    int rowsQuery = 0;
    QString rowsCondition; // %1: the current header's key (0 when there is none)
    // Put before rowsCondition when it follows the opening arguments (" a.install=1 and").
    std::function<QString(const QWidget &picker)> rowsPart;
    QString rowsCaption;   // the tab over the rows
    QVector<Column> rowColumns; // the tick column first
    int rowsFrozen = 3;         // the first columns of the rows that stay when scrolling
    QVector<RowsButton> buttons;        // after 全选 全清 反选 确定 取消
    QString reachedFrom;
    QVariantMap walkerArgs;
    // 高级查询 (SpeedButton4) after 查询: a condition of the picker's own for the list;
    // none: no such button.
    std::function<void(PagedList &list)> advanced;
    // A double click on a header takes that bill with its rows, as 确定 does (the
    // contract picker).
    bool pickOnHeaderDoubleClick = false;
};

// The date ranges of the picker and the condition of one over the header's date column
// (alias a), with a leading " and".
QStringList quoteRanges();
QString quoteRangeSuffix(int range, const QString &key, const QDate &today);

// A search of the bill lists in the name or the initials of a joined table (%1 the text).
QString nameSearch(const char *alias);

enum class Tick { All, None, Invert };
// Sets the tick column of every row (all, none, the opposite), the current row kept.
void tickRows(RowSet &rows, Tick how, const QString &field = QStringLiteral("by_selectflag"));
// The rows ticked, in order.
QVector<int> tickedRows(const RowSet &rows, const QString &field = QStringLiteral("by_selectflag"));

// The picker's header list and its rows (by the picker's object names).
PagedList *quoteHeaders(FrameWindow &picker);
RowSet *quoteRows(FrameWindow &picker);
// Reads the rows of the current header again (after a change the picker made), the
// header list first, returning to the bill that was current.
void reloadQuotePicker(FrameWindow &picker);
// 终止: the ticked rows closed one by one (AA_Update1 "escqty=notqty" on the table's row
// of that key), then the picker read again; a refusal shows its message and stops at its
// row, the picker read again when rows before it were closed.
void closeTickedRows(FrameWindow &picker, const QString &table, const QString &key);

struct QuotePickerRegistrar {
    explicit QuotePickerRegistrar(QuotePickerDecl decl);
};

} // namespace vendrel::client::frames
