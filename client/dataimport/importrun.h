// SPDX-License-Identifier: GPL-3.0-or-later
// The import run of the data-import wizards: the chosen sheet sent to the server one row
// at a time (AA_InputData) on a worker thread of its own, each row giving one success or
// failure line, the failures appended to the day's error log of the kind beside the
// program, and the result lists exported to text files.
//
// The run works on copies: the sheet is read whole before the run starts and the pairs
// are the wizard's at that moment, so the worker never touches a widget. What it finds it
// hands to the UI thread through queued calls on a context object living there; a call
// whose context is gone is dropped. The rows' outcomes go over in batches: while one
// handing-over waits for the UI thread, the rows answered meanwhile join it, so that a
// sheet of 100,000 rows costs the window as many passes as it can take, not one a row.
// stop() ends the run after the row whose answer it waits for, and so does a lost
// connection (RunEnd::connectionLost); the destructor stops and
// waits, so a run never outlives its wizard. Each row keeps the request key its call
// carried (RowKeys) for the next run over the same loaded sheet.
//
//   ImportRun run(settings, sheet, clientContext().server, this, {.rows = ..., .end = ...});
//   run.start();
#pragma once

#include "platform/net/socketconnection.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QObject;
class QThread;

namespace vendrel::client {
class ServerCalls;
}

namespace vendrel::client::dataimport {

// The sheet as the import reads it: its headings in column order (a heading that stands
// twice counts once, for its first column; an empty heading cell is no column) and its
// data rows, each with its sheet row number (the heading row is 1) and its cells by
// heading. Numbers come as the workbook shows them (fifteen digits, no exponent, and a
// whole number with the leading zeros of a format of zeros such as "00000"); cells
// formatted as dates, and cells that hold a date as a calendar text, as "yyyy-mm-dd"
// ("yyyy-mm-dd hh:mm:ss" when they hold a time of day), the form the server reads. A row
// whose every cell is blank is no data row (a formula kept without its result is not
// blank). The sheet may also be a name of a block of cells of the workbook: the block's
// first row holds its headings. Of the workbook only that sheet is read, its cells taken
// as they are read (XlsxReadOptions::cells), so that a sheet of 100,000 rows of some
// thirty-five columns reads; `progress` is told how far the read is
// (XlsxReadOptions::progress) and may stop it (kXlsxCancelled).
struct ImportRow {
    int number = 0;
    // By heading index, up to the row's last heading with a text (value() reads those
    // after it as empty): a sheet of thousands of headings and a cell or two a row holds
    // what its rows hold, not a slot for every heading in every row.
    QStringList cells;
    // The cells that hold no value to send, by heading index: an error value (#N/A,
    // #DIV/0! ...) as it is written, and formulas whose result the workbook does not keep
    // (written by a program and never calculated). A row that pairs such a cell is not
    // sent.
    QHash<int, QString> errorValues;
    QSet<int> noResult;
};
struct ImportSheet {
    QStringList headings;
    QVector<ImportRow> rows;
    int column(const QString &heading) const { return headings.indexOf(heading); }
};
std::optional<ImportSheet> readImportSheet(const QString &path, const QString &sheet, QString *error = nullptr,
                                           const std::function<bool(qint64 done, qint64 total)> &progress = {});

struct ImportPair {
    QString fileField;
    QString systemField;
    bool operator==(const ImportPair &) const = default;
};

constexpr int kBasicListKind = 2; // 基础信息: the field captions are the basic list's index

struct RunSettings {
    int kind = 0;
    qint64 operatorId = 0; // CurrentStaffId
    // The class id of kinds 0, 1, 3 and 5; 0 new and 1 historical business for kinds 7, 8.
    qint64 fourth = 0;
    int basicList = 0; // kind 2: which basic list receives the entries
    QVector<ImportPair> pairs;
    QString logFolder; // where ErrorLog/ is (the program folder)
};

// The field whose value names a row in its result line.
QString keyField(int kind);
// The three arrays of one row's AA_InputData, and the row's key value (the cell as read).
struct RowCall {
    QVariantList header; // vInData1, 0..5
    QVariantList fields; // vInData2, 0..n
    QVariantList values; // vInData3, 0..n
    QString key;
    // Not empty: a paired cell holds no value, the row is not sent and its failure line
    // ends with this text, which names the cell's column.
    QString refusal;
};
RowCall rowCall(const RunSettings &s, const ImportSheet &sheet, const ImportRow &row);
// A cell's text as it is sent: blanks and control characters off both ends.
QString trimCell(const QString &text);
// A cell, a heading or a file's line as a result line or a failure shows it: one longer
// than any key the system keeps (a code, a name of 100 bytes) by its first
// kShownCharacters characters and "…". A workbook may name one shared text of 32,767
// characters from every cell of a sheet of a few kilobytes, and each line holds its own
// copy of what it shows: whole, such a sheet's lines took the workstation's memory (and
// its error log the disk) by the gigabyte.
constexpr int kShownCharacters = 100;
QString shownText(const QString &text);

QString successLine(int kind, const QString &key, int row);
// The server's message follows the row number; without an answer there is none.
QString failureLine(int kind, const QString &key, int row, const QString &message = QString());
// What follows the row number when the row's request went out and its answer never came:
// the server may have imported it, and the clerk who imports the failed rows again looks first.
QString lostRowText();

// The day's error log of the kind: <folder>/ErrorLog/yyyy-mm-dd-<kind>.txt.
QString errorLogPath(const QString &folder, const QDate &day, int kind);
// Appends the lines, each followed by "【yyyy-mm-dd hh:mm:ss】" and CR LF, in the GBK code
// page; the folder is made when missing. False when it could not be written.
bool appendErrorLog(const QString &folder, int kind, const QStringList &lines, const QDateTime &at);
// A result list as a text file (GBK), replaced: every entry with one CR, every line
// ending with CR LF. False when it could not be written.
bool writeResultFile(const QString &path, const QStringList &lines);

// The request keys of a loaded sheet's rows, by sheet row number. Every row a run sends
// keeps the key its call carried (net::NewRecordKey, kept after its answers), and a later
// run over the same sheet sends the row with that key again, whatever its cells and
// pairs are now. The server writes such a row at most once: a row it imported (or may
// have, its answer lost) is answered as it was then, or, when the server cannot (it
// started again since, or the row comes changed), with "该操作在连接中断前已经完成，请刷新后
// 查看！" and nothing written; a row it refused runs again. A row whose call never reached
// the server keeps what it had. The keys belong to the sheet as it was read: reading it
// again starts with none. One run at a time uses them.
class RowKeys {
public:
    // The row's key to send it with (none yet: the call's own key is kept); put back
    // with keep().
    net::NewRecordKey take(int row);
    void keep(int row, const net::NewRecordKey &key);

private:
    std::map<int, net::NewRecordKey> m_keys; // the rows sent
};

struct RowOutcome {
    int row = 0;
    bool ok = false;
    bool sent = true;  // false: refused before any call (RowCall::refusal)
    qint32 status = 0; // the call's status; E_FAIL when it raised
    QString line;
};
struct RunEnd {
    int sent = 0;       // rows sent
    int stoppedAt = 0;  // the first row not sent when the run was stopped; 0 when it ran through
    // The connection was lost: a row got no answer and the server answered no check after
    // it. The run stops there, so that the rows after it are not each listed as failed.
    bool connectionLost = false;
    QStringList failed; // the failure lines, in row order
    bool logWritten = true;
};
struct RunCallbacks {
    // The outcomes of the rows answered since the last call, in row order.
    std::function<void(const QVector<RowOutcome> &)> rows;
    std::function<void(const RunEnd &)> end;
};

class ImportRun {
public:
    // context: the object on the UI thread that receives the callbacks.
    // keys: the sheet's row keys, kept by the wizard while the sheet stays loaded (null:
    // the run's own).
    ImportRun(RunSettings settings, std::shared_ptr<const ImportSheet> sheet, ServerCalls *server, QObject *context,
              RunCallbacks callbacks, std::shared_ptr<RowKeys> keys = {});
    ~ImportRun();
    ImportRun(const ImportRun &) = delete;
    ImportRun &operator=(const ImportRun &) = delete;

    void start();
    void stop() { m_stop = true; }
    bool running() const;

private:
    struct Outcomes;
    void work();
    void handOver(const RowOutcome &o);

    RunSettings m_settings;
    std::shared_ptr<const ImportSheet> m_sheet;
    ServerCalls *m_server;
    QObject *m_context;
    RunCallbacks m_callbacks;
    std::shared_ptr<RowKeys> m_keys;
    std::atomic<bool> m_stop = false;
    std::shared_ptr<Outcomes> m_outcomes; // shared with the handing-over on its way
    std::unique_ptr<QThread> m_thread;
};

} // namespace vendrel::client::dataimport
