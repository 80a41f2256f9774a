// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of inbound serial entry, outside the widgets: the numbers already used
// on the serial bill, the range generator and the import of a stocktaking device's text
// files. Each answers the rows it adds (a first number with its second numbers) and
// what it refused; the editor shows the messages.
//
// Rules: a first number is new when no first number of the bill has it, a second number
// when no first or second number has it (whole values, letter case ignored); no number
// holds a comma; typed and generated numbers take at most 100 bytes (GBK). The generator
// makes second numbers only for i ≤ end 2 − start 2 and refuses an end below its start
// for either range; the import skips empty lines and cuts a line at its first blank.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace vendrel::client::stock {

// The numbers already on the bill.
class UsedNumbers {
public:
    bool firstUsed(const QString &sn1) const;
    bool secondUsed(const QString &sn2) const; // against first and second numbers
    void addFirst(const QString &sn1) { m_first << sn1.toLower(); }
    void addSecond(const QString &sn2) { m_second << sn2.toLower(); }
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

// The lines of a device's text file, read as GBK (CR LF, CR or LF ending a line); false
// when the file cannot be read.
bool readDeviceFile(const QString &path, QStringList *lines);

} // namespace vendrel::client::stock
