// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of the two bill-row imports (从Excel导入单据明细, 从盘点机导入单据明细), written by
// hand (pages stacked in one place fit no frame): goods rows for the stocktaking bill
// (mode 0: a goods and its counted quantity, in the counted store) or the cost price
// adjustment (mode 1: a goods and its new unit price, in any store) read from a workbook
// or a stocktaking device's file. Each goods is looked up in query 100, where the server
// adds the operator's stores; the rows that pass land in "ClientDataSet1", which holds
// the bill's own detail columns (query 99 or 111 with a key that matches nothing), the
// others are listed with their reason. 完成 sets the property "done"; the bill then
// merges the rows by its own rules. The windows write nothing to the server.
//
// Arguments (the bill's public fields): "mode" 0 or 1; "storeId" and "store" the counted
// store of mode 0.
//
// A window adds its pages (newPage, the result page last) and its controls, and runs the
// rows it read through takeRows: per row an empty key or value, a negative value, one no
// bill row holds (10^14 and above), or a goods not found is listed and the next row read; a value that is no number
// ends the read with a message naming its row, the rows taken before it kept.
#pragma once

#include "client/frames/framecore.h"

#include <QVector>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace vendrel::client {
class DataGrid;
class RowSet;
} // namespace vendrel::client

namespace vendrel::client::dataimport {

// What a window reads its goods by.
struct BillRowKey {
    QString noun;   // in the messages: 编号 (the goods' code) or 条码 (its barcode)
    QString goods;  // the goods' column looked up: tablecode or barcode
    QString column; // the column of the result rows that keeps the key as read
};

// The condition of query 100 for a goods in use by its key: in the counted store for a
// count (mode 0), in any store for an adjustment (mode 1).
QString goodsCondition(int mode, qint64 storeId, const QString &goodsColumn, const QString &key);

// The barcode and quantity of a line of a stocktaking device's file: fields separated by
// the separator, counted from 1, taken as they stand. The field after the last separator
// (the whole line without one) is the one of its position; at neither position it fills
// whichever of the two is still empty after the positions, the barcode first. It never
// stands for both, so a line without its barcode (",5") has an empty one.
struct DeviceLine {
    QString barcode, quantity;
};
DeviceLine deviceLine(const QString &line, const QString &separator, int barcodeAt, int quantityAt);
// The lines of a device's file (GBK, or what its byte-order mark names): each ends at
// CR LF, LF or CR; the break after the last line starts no further line.
QStringList deviceLines(const QByteArray &bytes);
// The same of a device file's text, decoded (client/common/devicefile.h).
QStringList deviceTextLines(QString text);

// One row as read: its number in the file (the messages name it), its key and value,
// and the text its failure line shows between brackets.
struct ReadRow {
    int number = 0;
    QString key, value, text;
};

class BillRowImport : public frames::FrameWindow {
public:
    struct Decl {
        QString formClass;
        QString caption;
        BillRowKey key;
        QString keyTitle;  // the result grid's first column
        QString errorList; // object name of the failure list
    };
    BillRowImport(const Decl &decl, const QVariantMap &args, QWidget *owner);

protected:
    int mode() const { return m_mode; }
    // 数量 for a count, 调后单价 for an adjustment.
    QString valueNoun() const;

    // A page at the pages' place, hidden until shown; the first is page 1.
    QWidget *newPage(const char *name);
    // The result page: the rows taken over the list of failures.
    QWidget *newResultPage(const char *name);
    void showPage(QWidget *page);
    QWidget *currentPage() const { return m_current; }
    // Rows of page 1: 请选择文件 (Edit1, its "..." SpeedButton1), the label 文件模板 and the
    // counted store (ComboBox3: the bill's store, disabled).
    void addFileRow(QGridLayout *g, int row);
    void addTemplateLabel(QGridLayout *g, int row);
    void addStoreRow(QGridLayout *g, int row);
    QLineEdit *fileBox() const { return m_file; }
    // The file is chosen through "..." (the box only shows the path): the focus goes there.
    void focusFileChoice();
    QComboBox *storeBox() const { return m_store; }
    // The chosen file, checked: an empty box or a file that is gone is refused with its
    // message (the focus on "...").
    bool fileChosen();

    QPushButton *priorButton() const { return m_prior; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *finishButton() const { return m_finish; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The file's "..." button.
    virtual void chooseFile() = 0;
    virtual void next() = 0;
    virtual void back() = 0;
    virtual void finish() = 0;

    // The rows and failures of an earlier read dropped, then each row looked up and taken
    // or listed, with the progress window; false when a value was no number.
    bool takeRows(const QVector<ReadRow> &rows);
    // 完成: "done" set and the window closed.
    void accepted();

    void showEvent(QShowEvent *e) override;

private:
    enum class Outcome { Taken, Listed, NoNumber };
    Outcome takeRow(const ReadRow &row);
    void openRows();
    void appendRow(const ReadRow &row, double value);

    const Decl &m_d;
    int m_mode = 0;
    qint64 m_storeId = 0;
    QString m_storeName;
    bool m_opened = false;

    QWidget *m_pages = nullptr, *m_current = nullptr;
    QLineEdit *m_file = nullptr;
    QToolButton *m_browse = nullptr;
    QComboBox *m_store = nullptr;
    DataGrid *m_grid = nullptr;
    QTreeWidget *m_failures = nullptr;
    QPushButton *m_prior = nullptr, *m_next = nullptr, *m_finish = nullptr, *m_cancel = nullptr;
    RowSet *m_rows = nullptr;  // ClientDataSet1
    RowSet *m_found = nullptr; // the look-up's rows
};

} // namespace vendrel::client::dataimport
