// SPDX-License-Identifier: GPL-3.0-or-later
// What every stock bill form adds to the bill form frame: rows that come only from the
// goods pickers (TForm_AA_GoodsItem_Select1 for goods in use, _Select2 for the stock
// of one store) or the barcode frame (TForm_AA_Barcode_Input), never typed; a store per
// row through the "…" button of the store column (TForm_AA_Store_Select1); the row
// commands 新增明细 删除明细 全部删除 我的配置列; the amount of a posted row; and the
// question before a change that empties the rows.
//
// Rules: nothing is added to, changed in or removed from a bill that cannot be saved
// (view-only, audited or not loaded); a goods already on the bill either gets a row of
// its own or more quantity on its first row, as the bill declares; quantities and
// prices are sent as entered, the server refuses what it does not take.
#pragma once

#include "client/frames/formdecl.h"
#include "common/decimal.h"

#include <QString>
#include <QVector>
#include <functional>

class QWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::stock {

// One goods as a picker or the barcode frame hands it to a bill.
struct GoodsLine {
    qint64 goodsId = 0;
    qint64 storeId = 0;
    QString store, code, name, model, unit;
    double price = 0;
    double qty = 1;
    double stock = 0; // the store's stock, where the source lists it (Select2)
};

// The ticked rows of a goods picker that answered "picked": Select1's rows (query 43:
// selectflag, the use store, costprice) or Select2's (query 100: by_selectflag,
// by_costprice, the store's own stock rows).
QVector<GoodsLine> select1Lines(const RowSet &rows);
QVector<GoodsLine> select2Lines(const RowSet &rows);
// The goods the barcode frame found: its current row alone (a code two goods carry
// finds both), with the frame's quantity.
QVector<GoodsLine> barcodeLines(const RowSet &rows, double qty);

// What a goods already on the bill gets.
enum class SameGoods {
    NewRow,      // a row of its own
    AddQuantity, // its first row gets the line's quantity more; store and price stay
    SetQuantity, // its first row's quantity becomes the line's; store and price stay
    // As AddQuantity over the rows that quote no other document's line: a quoting row
    // holds no more than its line, so a goods on quoting rows alone gets a row of its own.
    AddQuantityUnquoted,
};

// Appends the lines to the bill's rows (each row posted, so its amount follows).
void addLines(frames::BillForm &form, const QVector<GoodsLine> &lines, SameGoods same);
// False on a bill whose rows cannot be changed.
bool rowsEditable(frames::BillForm &form);

// A quantity (the field) emptied in its cell is one of 0, as the row's figures read it:
// the row stays a row of the bill for the save and the server to judge (the save drops
// a new row whose editable cells are all empty as one added and left empty, and a row
// taken from a picker or an import is none such).
void emptiedIsZero(RowSet &rows, int row, QStringView field = u"qty");
// The row rule of every stock bill row: an emptied quantity is 0, the quantity kept to
// 2 places (half up), then goodsamount = price × qty (rowAmount).
QString postAmount(frames::BillForm &form, int row);
// The row rule of a bill that computes nothing: an emptied quantity is 0.
QString postQuantity(frames::BillForm &form, int row);
// A stock row's amount as the bill's save stores it: the price to 4 places times the
// quantity (kept to its places by the caller), rounded half up to 4 places; the product
// of doubles would show 8.33325 for 2.5 × 3.3333 where the bill saves 8.3333.
Decimal rowAmount(Decimal qty, const QVariant &price);

// How a stock bill takes its rows.
struct RowSources {
    // The goods picker and its arguments; a refusal (empty: fine) before it opens (the
    // store whose stock it lists not chosen), with the header field to focus.
    QString pickerClass = QStringLiteral("TForm_AA_GoodsItem_Select1");
    std::function<QVariantMap(frames::BillForm &form)> pickerArgs;
    std::function<QString(frames::BillForm &form, QString *field)> beforePick;
    SameGoods same = SameGoods::AddQuantity;
    // The lines of a picker or the barcode frame before they are added (a price the bill
    // does not take, lines it passes over); none: as they come.
    std::function<void(frames::BillForm &form, QVector<GoodsLine> &lines)> adjust;
    // The picker's rows handed over whole, for a bill whose rows carry other fields than
    // addLines writes (book figures, store areas); none: select1Lines/select2Lines, adjust
    // and addLines.
    std::function<void(frames::BillForm &form, const RowSet &picked)> take;
    bool storeButtons = false; // the "…" of the store column (by_goodsstore) chooses the row's store
    bool barcode = true;       // 条码扫描 shows the barcode frame under the rows
    // Commands of the form that the rows' popup also holds, after a separator (查看引用单据).
    QStringList popupCommands;
};

// The row commands of the bill's popup menu: 新增明细 (Ctrl+N), 删除明细 (Ctrl+D),
// 全部删除 (Shift+Del), 我的配置列, 条码扫描 (F8).
QVector<frames::Command> rowCommands(const RowSources &s);
// The strip under the rows: 新增明细 and 删除明细, the barcode frame (hidden until
// 条码扫描) and the store buttons (the frame applies the operator's saved column choice:
// BillDecl::ownColumns). The rows' popup takes the row commands and the source's
// popupCommands.
QWidget *rowStrip(frames::BillForm &form, const RowSources &s);
// The rows from the picker (新增明细).
void pickGoods(frames::BillForm &form, const RowSources &s);
// The store of a row through the store chooser (the row must name a goods).
void pickStore(frames::BillForm &form, int row);

// The last check of every stock bill's save: the bill has rows ("明细不能为空，请新增！",
// the focus then in the rows' grid).
// For BillDecl::beforeSave; the boxes a bill requires are checked in beforeFieldChecks,
// so that a missing box is named before the remark's length and the rows.
QString rowsRequired(frames::BillForm &form, bool audit, QString *field);

// A header change that empties the rows: asks "切换单据类型将清空明细，是否继续？" when
// there are rows; true (rows cleared) or false (the caller puts the old value back).
// Rows quoting another document's line stay and ask nothing.
bool confirmRowsCleared(frames::BillForm &form);

// The fields every stock bill entry starts with (the next code of its series the frame
// previews: BillDecl::codeKind): today's date, the maker, and the print box as the
// account set's default says.
void startBill(frames::BillForm &form);
// A saved bill opened whose state is not open is only looked at: "单据明细".
void titleByState(frames::BillForm &form, const RowSet &header);
// The header fields the stock bills share: code and date first, maker and remark (of
// 100 bytes unless told) last. With the bill's rows table, Enter in the remark goes on
// into the rows' grid; without, round to the first field.
QVector<frames::EditorField> codeAndDate();
QVector<frames::EditorField> makerAndRemark(int remarkBytes = 100, const QString &rowsTable = QString());
// The goods columns of a stock bill's rows: 编号 名称 规格型号 单位 数量 [单价 金额] 备注,
// after the store column where each row keeps its own store; "合计" under the first.
QVector<frames::Column> rowColumns(bool store, bool prices);

// The search modes of a stock bill list over its query's aliases: code, date, maker
// (b), the named joined tables (caption and alias: by name or initials), audit date,
// auditor (c, or the alias given), remark, the goods of the rows (code, name, 规格)
// through the rows table linked by the key, and 显示全部.
QVector<frames::SearchMode> billSearchModes(const QVector<std::pair<QString, QString>> &named, const QString &rowsTable,
                                            const QString &key, const QString &auditor = QStringLiteral("c"));

// Prints one bill with its report; a done print raises the bill's print count on the
// server (the table's printqty, by its key). False when nothing was printed.
bool printBill(const QString &table, const QString &key, qint64 id, int report, QWidget *parent);

// The remark of a bill after quoting a source's remark: an empty one adds nothing, a
// remark already among the pieces joined by "、" is not added again.
QString joinRemark(const QString &own, const QString &added);

// The focus put into a header field.
void focusField(frames::BillForm &form, const QString &field);

// The header boxes most stock bills share: the business department (query 25), the
// salesman (query 36, the salesmen of the chosen department), and a store box (query
// 24) whose list the bill's state decides (the condition over alias a, e.g. waste
// stores in use).
frames::BillPicker departmentBox(const QString &next = QStringLiteral("salesmanid"));
frames::BillPicker salesmanBox(const QString &next = QStringLiteral("remark"));
// The applicant of a bill that lends to staff: any member of staff in use, of the chosen
// department (query 36).
frames::BillPicker applicantBox(const QString &next = QStringLiteral("remark"));
// A manufacturer in use (query of the companies, searched by name, initials or code).
frames::BillPicker providerBox(const QString &next);
frames::BillPicker storeBox(const QString &field, std::function<QString(frames::BillForm &form)> stores,
                            const QString &next);
// The id chosen in a header picker box (0: none, or no such box).
qint64 chosenId(frames::BillForm &form, const QString &field);
// A header box a save needs chosen, and the refusal that names it when it is not.
struct RequiredBox {
    QString field;
    QString missing;
};
// The first box left unchosen in the order given, the form's order: its refusal, with the
// box as the field to focus; empty when every box holds a choice. For beforeFieldChecks,
// so that a missing box is named before the lengths of the texts and the rows.
QString firstUnchosen(frames::BillForm &form, const QVector<RequiredBox> &boxes, QString *field);
// A chosen salesman brings his department (call from the fieldChanged hook).
void salesmanBringsDepartment(frames::BillForm &form, const QString &field);

// A header box whose change empties the rows (a store whose stock the rows came from):
// remember the box's choice after a load or an accepted change; on a change, ask as
// confirmRowsCleared does and put the remembered choice back on No; the first choice of
// a box that held none asks nothing. True when the change stands.
void rememberChoice(frames::BillForm &form, const QString &field);
void rememberChoices(frames::BillForm &form, const QStringList &fields);
// True when the box's choice is not the remembered one (remembered then): a box left
// without a new pick changes nothing.
bool newChoice(frames::BillForm &form, const QString &field);
bool confirmChoiceChange(frames::BillForm &form, const QString &field);
// A store box changed: the store the rows came from (rowsSource) as confirmChoiceChange,
// another store remembered without a question.
void storeChanged(frames::BillForm &form, const QString &field, const QString &rowsSource);
// A kind box changed (its choice field; the kind decides the stores or types that may
// be chosen): asks as confirmRowsCleared when there are rows, No puts the kind back; when
// the change stands the boxes named are emptied. True when the kind changed and stood.
bool confirmKindChange(frames::BillForm &form, const QString &field, const QStringList &emptied);

} // namespace vendrel::client::stock
