// SPDX-License-Identifier: GPL-3.0-or-later
// A small .xlsx reader: unzips the package with zlib and reads the sheets' XML (names,
// cells with their type and value, any formula elements). The import windows read
// their workbooks with it, the export tests the workbooks they wrote. A package is
// untrusted: sizes are bounded and a damaged part fails the read, never the program.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>
#include <optional>

namespace vendrel::client {

struct XlsxCell {
    QString type;  // "inlineStr", "s", "n" (numbers, also when absent), "b", "str" ...
    QString value; // the text (inline or shared) or the number as written
    bool formula = false;
    int style = 0;
};

struct XlsxSheet {
    QString name;
    QMap<QPair<int, int>, XlsxCell> cells; // (row, column), 0-based
    int rowCount() const;                  // highest row + 1
    QString text(int row, int col) const { return cells.value({row, col}).value; }
    QMap<int, double> colWidths;           // 0-based column -> width
};

struct XlsxBook {
    QMap<QString, QByteArray> files;
    QVector<XlsxSheet> sheets;
    int formulaCount = 0;
};

std::optional<QMap<QString, QByteArray>> unzip(const QByteArray &zip, QString *error = nullptr);
std::optional<XlsxBook> readXlsx(const QString &path, QString *error = nullptr);

} // namespace vendrel::client
