// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of inbound serial entry, outside the widgets: the numbers already used
// on the serial bill, the range generator and the import of a stocktaking device's text
// files. Each answers the rows it adds (a first number with its second numbers) and
// what it refused; the editor shows the messages.
//
// Rules: a number, first or second, is new when no first or second number of the bill
// has it, as the save refuses one (whole values as the server keeps them: in one
// width, without blanks at the end, letter case ignored); no number is blank, holds a
// comma or holds a character no list shows (a tab, a line break inside it); typed and
// generated numbers take at most 100 bytes (GBK, as kept). The generator
// makes second numbers only for i ≤ end 2 − start 2 and refuses an end below its start
// for either range; the import skips empty lines and cuts a line at its first blank.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

namespace vendrel::client::stock {

// The window that shows the document of a serial code (a stock bill's editor view-only,
// a work order's editor), opened over parent; nothing for an unknown code.
void openSerialDocument(QWidget *parent, int code, qint64 id);

// The numbers already on the bill.
class UsedNumbers {
public:
    bool firstUsed(const QString &sn1) const;  // against first and second numbers
    bool secondUsed(const QString &sn2) const; // the same
    void addFirst(const QString &sn1);
    void addSecond(const QString &sn2);
    void removeFirst(const QString &sn1);
    void removeSecond(const QString &sn2);

private:
    QStringList m_first, m_second;
};

struct SerialRow {
    QString sn1;
    QStringList sn2;
};

// What a generation or an import did: the rows added (in order), the values passed over
// with their reasons (one line each), and a refusal that stopped it with the field to
// focus (empty when it ran).
struct SerialEntryResult {
    QVector<SerialRow> rows;
    QStringList listed;
    QString refusal;
    QString focus;
    bool several = false; // a pasted list: the fields are emptied whatever was listed
};

struct SerialRange {
    QString prefix1, suffix1, start1, end1;
    QString prefix2, suffix2, start2, end2;
};

// 批量生成序列号 with rowsNow rows already on the bill row and rowQty its quantity.
SerialEntryResult generateSerials(const SerialRange &range, int rowsNow, int rowQty, UsedNumbers &used);

// 盘点机导出文本导入: the first file's lines, and the second's when second numbers are
// imported (line i belongs to line i). Stops at the first refusal; rows before it stay.
SerialEntryResult importSerials(const QStringList &firstLines, const QStringList *secondLines, int rowsNow, int rowQty,
                                UsedNumbers &used);

// 手工/扫描输入序列号: one first number with its second number (null when only first
// numbers are typed). A refusal with a focus ("sn1", "sn2") changes nothing; a first
// number in use is refused with an empty focus (both fields keep their text); a second
// number in use is listed and the row is added without it.
SerialEntryResult typeSerial(const QString &sn1, const QString *sn2, int rowsNow, int rowQty, UsedNumbers &used);

// 手工/扫描输入序列号 of the fields' texts as they stand. One number (a line break ending
// it, as a copied cell of a sheet ends, no part of it) is typed as typeSerial takes it.
// A list pasted into the fields (a column of a sheet: a number a line, line i of the
// second field the second number of line i, empty lines none) is entered at once as a
// range is generated: refused whole when the quantity cannot take every number,
// otherwise each number added or listed with why it was passed over (several set).
SerialEntryResult typeSerials(const QString &sn1Text, const QString *sn2Text, int rowsNow, int rowQty,
                              UsedNumbers &used);

// A field's text less the line break that ends it (a copied cell of a sheet).
QString withoutLineEnd(const QString &text);

// The numbers in a field of one number (输入序列号2, the outbound search): its text less
// the line break that ends it, or, for a column pasted, its lines without the empty ones.
QStringList numbersOfField(const QString &text);

// 输入序列号2: one second number for a row; the refusal, or empty when it is new.
QString secondNumberRefusal(const QString &sn2, const UsedNumbers &used);

// 确定 of either serial editor: a list of rowCount rows for a bill row of rowQty
// units; empty when accepted (none at all, or exactly rowQty).
QString serialAcceptRefusal(int rowCount, int rowQty, bool inbound);

// The display text of a row's serial numbers: "[A001,B1,B2]、[A002]", each second-number
// text as the editor answered it.
QString serialDisplayText(const QVector<std::pair<QString, QString>> &firstWithSeconds);

// The second-number text cut at its commas, empty pieces left out.
QStringList secondPieces(const QString &joined);

// ---------------------------------------------------------------- the serial bill

// A quoted stock row of the serial bill.
struct SerialBillRow {
    int type = 0;
    qint64 bill = 0, detail = 0, goods = 0;
    double qty = 0;
};

// One serial record of the bill: inbound a new number (no id), outbound a chosen record
// in stock (its id, the chosen second numbers' ids joined by ",").
struct SerialRecord {
    qint64 id = 0;
    int type = 0;
    qint64 bill = 0, detail = 0, goods = 0;
    QString sn1, sn2, sn2id;
};

// What keeps the bill from being saved, in the order the user meets it; empty when it
// may be sent. Each row must hold exactly its whole quantity of numbers.
QString serialSaveRefusal(const QString &remark, const QVector<SerialBillRow> &rows,
                          const QVector<SerialRecord> &records);

// The save request's header (element 12 left empty) and its row list: inbound five
// entries per record (columns, values, key condition, second numbers, key), outbound
// four (the out row, the second numbers' ids, the record's id, its key condition).
QStringList serialSaveHeader(bool inbound, const QString &remark, const QDate &today, qint64 staffId, int records);
QStringList serialSaveRows(const QVector<SerialRecord> &records, bool inbound);

// The lines of a device's text file, read as GBK unless a byte-order mark names its
// encoding (CR LF, CR or LF ending a line); false when the file cannot be opened
// (`refusal` left empty), or, with the refusal to show, when it is no device's text:
// larger than a device writes (told by its size, nothing read) or with a NUL.
bool readDeviceFile(const QString &path, QStringList *lines, QString *refusal = nullptr);

} // namespace vendrel::client::stock
