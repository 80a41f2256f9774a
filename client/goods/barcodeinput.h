// SPDX-License-Identifier: GPL-3.0-or-later
// The barcode entry frame TForm_AA_Barcode_Input: a small panel that bill forms embed
// (made by class through FormRegistry, hidden at first, shown by the host's own
// "条码扫描" button) to add goods by scanning or typing their barcode. Enter in the
// barcode box looks the code up among the goods in use and leaves what it found in
// the frame's row set ClientDataSet1 (query 43's rows); the host reads that set and
// the quantity right after, on the frame's looked-up signal.
//
// Rules:
// - The code is quoted with its single quotes doubled; an empty code sends nothing
//   and leaves the rows as they were; a failed look-up leaves the set empty. A code
//   typed in full width (an input method's ６９０１２３) that no goods holds as typed
//   is looked up once more in its half-width form.
// - The barcode box is emptied after every look-up and keeps the focus. Tab with a code
//   in the box (a scanner set to end its codes with Tab) looks it up as Enter does.
// - A quantity that is no number or not above 0 becomes "1" when the box is left.
// - A store-bound operator's goods found take his default store (DefaultStoreId and
//   DefaultStoreName of the login) in place of the goods' own, in the rows only.
#pragma once

#include <QWidget>

class QLineEdit;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::goods {

class BarcodeInput : public QWidget {
    Q_OBJECT
public:
    explicit BarcodeInput(QWidget *parent = nullptr);

    RowSet &rows() { return *m_rows; }
    // The quantity the host adds (the box's text).
    QString quantity() const;
    // The look-up of the code in the barcode box (what Enter does).
    void lookUp();

signals:
    // A look-up ran: the rows hold the goods found (none: no goods in use has the code).
    void lookedUp();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void takeOperatorStore();

    RowSet *m_rows;
    QLineEdit *m_qty;
    QLineEdit *m_code;
};

} // namespace vendrel::client::goods
