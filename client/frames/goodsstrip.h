// SPDX-License-Identifier: GPL-3.0-or-later
// What the goods bill forms share under their grid: the barcode panel
// (TForm_AA_Barcode_Input, another area's frame made by class) with its 条码扫描 button,
// and the row choosers of the grid's cell buttons (选择仓库, 选择单价).
//
// Rules: the panel shows at the start when the setting showbarcode is on; 条码扫描 hides
// it or shows it with the focus in its barcode box; Enter in the barcode box (or Tab after
// a code, as a scanner may end it) reaches the panel's look-up only when the form's ready
// hook agrees (the code then stays in the box), the code without the blanks around it; a
// look-up that found nothing says "该产品条码不存在！"; the panel's quantity is read as the
// panel keeps it (no number, or not above 0, is 1). A chooser touches only a row that has
// its goods, of a bill that may still be changed.
#pragma once

#include "common/decimal.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QBoxLayout;
class QWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::frames {

class BillForm;

inline const QString kNoSuchBarcode = QStringLiteral("该产品条码不存在！");

struct BarcodeHooks {
    // Asked before a look-up; false keeps the code in the box (the hook says why).
    std::function<bool()> ready;
    // The first goods row a look-up found (query 43's columns) and the quantity.
    std::function<void(const QVariantMap &goods, double qty)> scanned;
};

// Enter in the panel's barcode box reaches the panel's look-up only while ready agrees;
// otherwise the code stays in the box (ready says why). The code is trimmed first.
void guardBarcodeLookUp(QWidget *panel, std::function<bool()> ready);

// Embeds the barcode panel in `column` (above the buttons) and puts 条码扫描 into
// `buttons`; null when the panel's class is not registered.
QWidget *addBarcodePanel(BillForm &f, QWidget *strip, QBoxLayout *column, QBoxLayout *buttons, BarcodeHooks hooks);

// A bill's rows may be changed from its form (not view-only, not audited, read).
bool billRowsEditable(BillForm &f);

// A row's quantity kept to 2 places, rounded half up, as the bill saves it (the barcode
// panel's 数量 takes any): set back into the row when it had more, and answered, so
// that the row's amounts follow the quantity kept.
Decimal keepQuantityPlaces(RowSet &rows, int row);

// The row a chooser opened by class hands back: a chooser frame's "chosenRow" once
// confirmed, else the current row of its ClientDataSet1 once it is marked picked; empty
// when none.
QVariantMap chosenRowOf(QWidget *chooser);

// 选择仓库: the chosen store's storeid and name into the row's storeid and
// by_goodsstore, and the row is posted.
void chooseRowStore(BillForm &f, int row);

// 选择单价: a named price (TForm_AA_Price_Select1) of the row's goods for the bill kind
// (0 purchase order, 1 purchase bill, 3 sale ...), the price column (0 list, 1
// business) and the partner; none when nothing was chosen.
struct PriceChoice {
    int billKind = 0;
    int column = 0;
    qint64 partnerId = 0;
};
std::optional<double> chooseRowPrice(BillForm &f, int row, const PriceChoice &c);

} // namespace vendrel::client::frames
