// SPDX-License-Identifier: GPL-3.0-or-later
// A small .xlsx reader: unzips the package with zlib and reads the sheets' XML (names,
// cells with their type and value, any formula elements) and the workbook's names of
// cell blocks. The import windows read
// their workbooks with it (the sheet list alone, then the one sheet chosen), the export
// tests the workbooks they wrote. A package is
// untrusted: each part, the whole and the cells a read holds are bounded, every part
// must inflate to its stated size and checksum, two parts may not share a name, and a
// damaged part (XML that is not well-formed, a cell outside the sheet, a shared text the
// table lacks) fails the read, never the program.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace vendrel::client {

// The reasons a read fails with, in the words of the windows that show them. Those that
// ask the user for something other than another file are named here, so that a window
// can tell them apart; the others say how the package is damaged.
inline const QString kXlsxUnreadable = QStringLiteral("文件无法读取（可能正被其他程序使用）");
inline const QString kXlsxTooLarge = QStringLiteral("文件太大");
inline const QString kXlsxNotPackage = QStringLiteral("文件不是Excel工作簿");
// A compound document: a workbook of Excel 97-2003 (.xls), or an .xlsx with a password.
inline const QString kXlsxCompound = QStringLiteral("文件是Excel 97-2003工作簿或已加密");
// The workbook reads, but has no sheet or block of that name (any more).
inline const QString kXlsxNoSheet = QStringLiteral("工作簿中没有这个工作表");
// The read was stopped by its progress (XlsxReadOptions); a window shows nothing for it.
inline const QString kXlsxCancelled = QStringLiteral("读取已取消");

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

// The sheets of a workbook in workbook order and its names of cell blocks, read from the
// workbook part and its relationships alone: no sheet is inflated or read, so that a
// listing costs the same however large the sheets are, and a damaged sheet is found only
// when it is read.
struct XlsxSheetList {
    QStringList sheets;
    QVector<XlsxRange> ranges;
};

// What a read takes: by default the whole book, every part inflated and every sheet read.
struct XlsxReadOptions {
    // Not empty: only the sheet of this name is read, or the sheet of the block of this
    // name (kXlsxNoSheet when there is neither); `sheets` then holds that one sheet,
    // `formulaCount` counts its formulas, and `files` holds only the workbook's own parts
    // (its relationships, the workbook, the shared texts and the styles). The parts of
    // the other sheets are neither inflated nor checked.
    QString only;
    // With `only`: of that sheet or block its first row alone; the rows after it are not
    // read (nor checked).
    bool firstRowOnly = false;
    // Told before each row of a sheet how far the read is into the sheet's part (done of
    // total bytes); answering false stops the read, which fails with kXlsxCancelled.
    std::function<bool(qint64 done, qint64 total)> progress;
    // With `only`: each cell of that sheet is handed here as it is read (its row and column
    // in the sheet, 0-based, in the order the part writes them; a cell written twice comes
    // twice), and the sheet in `sheets` keeps no cells nor `files` the shared texts' part,
    // so that a reader keeping its own form of them does not hold each cell twice. The cells of one read are bounded as
    // those kept are, and its parts may be larger (kXlsxTooLarge past 192 MiB a part): the sheet of 100,000 rows of
    // some forty columns that a customer list comes to, and its shared texts, fit.
    std::function<void(int row, int column, XlsxCell &&cell)> cells;
};

// Without a result, *error holds one of the reasons above or of a damaged package.
std::optional<QMap<QString, QByteArray>> unzip(const QByteArray &zip, QString *error = nullptr);
std::optional<XlsxSheetList> readXlsxSheetList(const QString &path, QString *error = nullptr);
std::optional<XlsxBook> readXlsx(const QString &path, QString *error = nullptr);
std::optional<XlsxBook> readXlsx(const QString &path, const XlsxReadOptions &options, QString *error = nullptr);

} // namespace vendrel::client
