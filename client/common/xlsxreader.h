// SPDX-License-Identifier: GPL-3.0-or-later
// A small .xlsx reader: unzips the package with zlib and reads the sheets' XML (names,
// cells with their type and value, any formula elements) and the workbook's names of
// cell blocks. The import windows read
// their workbooks with it, the export tests the workbooks they wrote. A package is
// untrusted: each part and the whole are bounded in size, every part must inflate to
// its stated size and checksum, and a damaged part (XML that is not well-formed, a cell
// outside the sheet, a shared text the table lacks) fails the read, never the program.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>
#include <optional>

namespace vendrel::client {

struct XlsxCell {
    QString type;  // "inlineStr", "s", "n" (numbers, also when absent), "b", "str" ...
    // The text (inline or shared), with the characters written as _xHHHH_ (a CR, a
    // control character) given back and without its phonetic reading; or the number as
    // written.
    QString value;
    bool formula = false;
    bool cached = false; // a <v> element was read: a formula's result as the workbook keeps it
    int style = 0;
};

struct XlsxSheet {
    QString name;
    QMap<QPair<int, int>, XlsxCell> cells; // (row, column), 0-based
    int rowCount() const;                  // highest row + 1
    QString text(int row, int col) const { return cells.value({row, col}).value; }
    QMap<int, double> colWidths;           // 0-based column -> width
};

// A name of the workbook for a block of cells of one sheet ("Sheet1!$A$3:$D$20").
struct XlsxRange {
    QString name;
    QString sheet;
    int top = 0, left = 0, bottom = 0, right = 0; // 0-based, inclusive
};

struct XlsxBook {
    QMap<QString, QByteArray> files;
    QVector<XlsxSheet> sheets;
    QVector<XlsxRange> ranges; // the workbook's names of cell blocks (built-in names left out)
    int formulaCount = 0;
    // A sheet by its name, or the block of a range name as a sheet of its own whose
    // first row is the block's first row; null when there is neither.
    std::optional<XlsxSheet> table(const QString &name) const;
};

std::optional<QMap<QString, QByteArray>> unzip(const QByteArray &zip, QString *error = nullptr);
std::optional<XlsxBook> readXlsx(const QString &path, QString *error = nullptr);

} // namespace vendrel::client
