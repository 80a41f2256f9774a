// SPDX-License-Identifier: GPL-3.0-or-later
// The imports of the look-up files beside the program (VendrelClt --import-regions,
// --import-phonecodes): a CSV read whole as UTF-8 into its lines, checked by the caller,
// then written into a new file that is renamed over the old one, so that a bad list
// never spoils a good file.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace vendrel::db {
class Connection;
}

namespace vendrel::client {

struct CsvLine {
    int number = 0; // from 1
    QString text;   // without its line end; the first line without a byte-order mark
};

// The file's lines that are not blank; none, with the reason, when the file cannot be
// opened, is larger than any list (told by its size, nothing read) or is not UTF-8.
std::optional<QVector<CsvLine>> readCsvLines(const QString &path, QString *error);

// The fields of a line, separated by commas. A field in double quotes (as a spreadsheet
// writes one when asked to quote its texts) may hold commas, and "" stands for one quote;
// the quotes are no part of the field. None when a quote is left open or text follows a
// closing one.
std::optional<QStringList> csvFields(const QString &line);
// The message of a line whose quotes do not pair.
QString csvQuotesError(int line);

// "第N行：what".
QString csvLineError(int line, const QString &what);

// Writes the new file through fill and renames it over path. what names the file in the
// messages ("地区": "写入地区文件失败：…", "不能替换地区文件：…").
bool replaceLookupFile(const QString &path, const QString &connectionPrefix,
                       const std::function<void(db::Connection &)> &fill, const QString &what, QString *error);

// The end of an import on the command line: the error on standard error (answers 1),
// or done on standard output (answers 0).
int finishImport(bool ok, const QString &error, const QString &done);

} // namespace vendrel::client
