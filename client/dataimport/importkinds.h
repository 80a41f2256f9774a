// SPDX-License-Identifier: GPL-3.0-or-later
// What can be imported from a workbook: the import kinds with their captions and the
// fields of the system a workbook column may fill, the required ones first (drawn red,
// needed before an import). The template editor and the import wizards share them.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace vendrel::client::dataimport {

struct ImportKind {
    int code = 0;
    QString caption;
    QStringList required; // in list order, before the others
    QStringList others;
    QStringList fields() const { return required + others; }
};

// The kinds in the order the template editor offers them: the basic data (产品资料 ...
// 常见故障), then 安装业务 (7) and 维修业务 (8).
const QVector<ImportKind> &importKinds();
// The kind of that code; null when there is none.
const ImportKind *importKind(int code);

// The headings of a sheet's first row in column order (empty cells left out), the rows
// below it not read; an empty list with the reason when the workbook or the sheet cannot
// be read.
QStringList sheetHeadings(const QString &path, const QString &sheet, QString *error = nullptr);
// The sheet names of a workbook, then its names of cell blocks (a block reads as a
// sheet whose first row is the block's), read from the workbook's sheet list alone (no
// cell is read); empty with the reason when it cannot be read.
QStringList sheetNames(const QString &path, QString *error = nullptr);

} // namespace vendrel::client::dataimport
