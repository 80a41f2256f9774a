// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/dataimport/importrun.h"

#include "client/common/clock.h"
#include "client/common/servercalls.h"
#include "client/common/textutil.h"
#include "client/common/xlsxreader.h"
#include "client/session/appsrvdisp.h"
#include "common/wholefile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

namespace vendrel::client::dataimport {

namespace {

// ---------------------------------------------------------------- dates in a workbook

// The built-in number formats that show dates or times: the international ones and those
// of the Chinese editions (27-36, 50-58: "yyyy年m月d日" ...).
bool builtInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A format code shows a date or time when, outside its quoted texts, escaped characters
// and bracketed parts ([Red], [$-804]), it has a y, m, d, h or s.
bool dateFormatCode(QString code)
{
    code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]|_.|\\*.")));
    static const QRegularExpression kDatePart(QStringLiteral("[yYmMdDhHsS]"));
    return code.contains(kDatePart);
}

// The width a format of zeros alone ("00000", or such a first section of "000;-000")
// pads a whole number to, as a code typed with its leading zeros is kept and shown by
// the spreadsheet; 0 for any other format, and for a format longer than a spreadsheet
// program keeps (255 characters): a workbook of a few kilobytes could otherwise pad each
// of its numbers to millions of zeros.
int zeroPaddedWidth(const QString &code)
{
    constexpr qsizetype kMaxFormatCode = 255;
    if (code.size() > kMaxFormatCode)
        return 0;
    static const QRegularExpression kZeros(QStringLiteral("^(0+)(;|$)"));
    const QRegularExpressionMatch m = kZeros.match(code);
    return m.hasMatch() ? int(m.capturedLength(1)) : 0;
}

// What the styles (cellXfs index) of a workbook tell of its numbers: which are dates, and
// to how many digits a format of zeros pads a whole number.
struct NumberStyles {
    QSet<int> dates;
    QHash<int, int> zeroPadded;
};

NumberStyles numberStyles(const XlsxBook &book)
{
    QHash<int, QString> custom;
    QVector<int> xfFormats;
    QXmlStreamReader x(book.files.value(QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"numFmt") {
            custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                          x.attributes().value(QLatin1String("formatCode")).toString());
        } else if (x.isStartElement() && x.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (x.isEndElement() && x.name() == u"cellXfs") {
            inCellXfs = false;
        } else if (inCellXfs && x.isStartElement() && x.name() == u"xf") {
            xfFormats << x.attributes().value(QLatin1String("numFmtId")).toInt();
        }
    }
    NumberStyles out;
    for (int i = 0; i < xfFormats.size(); ++i) {
        const int id = xfFormats[i];
        if (custom.contains(id) ? dateFormatCode(custom.value(id)) : builtInDateFormat(id))
            out.dates.insert(i);
        else if (const int width = zeroPaddedWidth(custom.value(id)); width > 1)
            out.zeroPadded.insert(i, width);
    }
    return out;
}

bool date1904(const XlsxBook &book)
{
    QXmlStreamReader x(book.files.value(QStringLiteral("xl/workbook.xml")));
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"workbookPr") {
            const QString v = x.attributes().value(QLatin1String("date1904")).toString();
            return v == u"1" || v == u"true";
        }
    }
    return false;
}

// A serial date of the workbook as the server reads it, the day the workbook shows; the
// number itself when it is no day of the calendar. The 1900 system counts a 1900-02-29
// that never was (serial 60): the serials before it count from 1899-12-31, those after
// from 1899-12-30. Its serial 0 ("1900-01-00") is no day either: a time of day below 1
// is given alone, as the workbook shows it, and no date field reads it.
QString dateText(const QString &serial, bool from1904)
{
    bool ok = false;
    const double v = serial.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 2958465) // 9999-12-31 of the 1900 system
        return serial;
    const double whole = std::floor(v);
    // Seconds of the day, rounded as Excel shows them.
    int seconds = int(std::lround((v - whole) * 86400.0));
    qint64 days = qint64(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    const QTime time = QTime(0, 0).addSecs(seconds);
    if (!from1904 && (days == 0 || days == 60))
        return days == 0 && seconds > 0 ? time.toString(QStringLiteral("hh:mm:ss")) : serial;
    const QDate base = from1904 ? QDate(1904, 1, 1) : days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDate d = base.addDays(days);
    if (d > QDate(9999, 12, 31))
        return serial;
    if (seconds == 0)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return QDateTime(d, time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A cell that holds its date as a text of the calendar ("2024-03-05T08:30:00", which
// some writers give instead of a serial number) in the same form; the text itself when
// it reads as no date.
QString isoDateText(const QString &value)
{
    const QDateTime at = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (at.isValid())
        return at.time() == QTime(0, 0) ? at.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QDate day = QDate::fromString(value, Qt::ISODate);
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : value;
}

// A number as the workbook shows it: to fifteen significant digits, without an exponent,
// so that a number a program wrote as 1.3800138E10 or 30.0, or a sum's binary tail
// (0.30000000000000004), goes as the 13800138000, 30 or 0.3 the sheet shows. A number of
// more digits than that goes as it is written.
QString numberText(const QString &written)
{
    bool ok = false;
    const double v = written.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return written;
    const QString shown = QString::number(v, 'g', 15);
    return shown.contains(QLatin1Char('e')) ? written : shown;
}

// A number's text padded with the leading zeros its format shows (zeroPaddedWidth): only
// a whole number not below 0, whose digits the format shows as they are.
QString zeroPaddedText(const QString &shown, int width)
{
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
    return kDigits.match(shown).hasMatch() && shown.size() < width ? shown.rightJustified(width, QLatin1Char('0'))
                                                                   : shown;
}

bool blank(const QString &s) { return trimCell(s).isEmpty(); }

// Why a paired cell cannot be sent: its column named, the workbook to be mended.
const QString kErrorValue = QStringLiteral("【%1】的单元格为错误值%2，请修改后重新导入！");
const QString kNoFormulaResult = QStringLiteral("【%1】的公式没有计算结果，请用Excel打开并保存后重新导入！");

// ---------------------------------------------------------------- the lines

struct LineOpening {
    int kind;
    const char16_t *field;
};
constexpr LineOpening kKeyFields[] = {{0, u"产品编号"}, {1, u"编号"}, {2, u"名称"},     {3, u"编号"},
                                      {4, u"客户编号"}, {5, u"编号"}, {7, u"客户名称"}, {8, u"客户名称"},
                                      {9, u"型号"},     {10, u"编号"}};

// A key cell or a message as one line of the lists and the files: a cell typed with
// line breaks (Alt+Enter in the workbook) would otherwise split its failure line in the
// error log, the time after it on a line of its own. Line breaks and other control
// characters become spaces.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            ch = QLatin1Char(' ');
    }
    return text;
}

QString lineText(const QString &outcome, int kind, const QString &key, int row)
{
    return outcome + keyField(kind) + QLatin1Char('(') + oneLine(shownText(key)) + QStringLiteral(")行数(") +
           QString::number(row) + QLatin1Char(')');
}

// Every byte or a failure: a write the system took only in part is told by its count.
bool writeGbk(QIODevice &f, const QString &text)
{
    const QByteArray bytes = toGbk(text);
    return f.write(bytes) == bytes.size();
}

} // namespace

// ---------------------------------------------------------------- the sheet

namespace {

// A cell as the import keeps it while the sheet is read: what its text becomes depends on
// the styles, which are known once the read is done. A sheet of 100,000 rows of some
// forty columns holds four million of these.
struct ReadCell {
    int column = 0;
    int style = 0;
    enum Kind : quint8 { Number, Error, Text, CalendarDate } kind = Text;
    bool noResult = false; // a formula whose result the workbook does not keep
    QString value;
};

// The cells the rows of one sheet hold, the empty ones before a row's last text among
// them: each costs a text's place however empty, so that a sheet of sixteen thousand
// headings whose every row fills the last would take gigabytes from a file of a few
// megabytes. Twice what 100,000 rows of forty columns hold, filled to the last.
constexpr qint64 kMaxPlaces = 8 << 20;

// The zeros the formats of a sheet's cells add to its whole numbers (zeroPaddedWidth): a
// format pads a 1 to as many as 255 characters, so that a sheet of a few hundred kilobytes
// packed, each of its cells a 1 so formatted, read as gigabytes of zeros. A sheet of
// 100,000 rows whose twenty code columns are padded to thirty digits adds some sixty
// million.
constexpr qint64 kMaxPadding = 64 << 20;

ReadCell readCell(int column, XlsxCell &&cell)
{
    ReadCell c;
    c.column = column;
    c.style = cell.style;
    c.kind = cell.type == u"e"   ? ReadCell::Error
             : cell.type == u"n" ? ReadCell::Number
             : cell.type == u"d" ? ReadCell::CalendarDate
                                 : ReadCell::Text;
    c.noResult = cell.formula && cell.value.isEmpty() && (!cell.cached || cell.type != u"str");
    c.value = std::move(cell.value);
    return c;
}

} // namespace

std::optional<ImportSheet> readImportSheet(const QString &path, const QString &sheetName, QString *error,
                                           const std::function<bool(qint64, qint64)> &progress)
{
    // The cells by sheet row, each row's in the order written; the sheet keeps none, so
    // that no cell is held twice while the rows are made.
    QMap<int, QVector<ReadCell>> read;
    int lastRow = -1;
    QVector<ReadCell> *row = nullptr;
    const auto take = [&](int r, int c, XlsxCell &&cell) {
        if (r != lastRow || !row) {
            row = &read[r];
            lastRow = r;
        }
        row->append(readCell(c, std::move(cell)));
    };
    const auto book = readXlsx(path, {.only = sheetName, .progress = progress, .cells = take}, error);
    if (!book)
        return std::nullopt;
    // A sheet, or a block of cells of one: its first row holds the headings.
    int top = 0, left = 0, bottom = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::max();
    if (book->sheets.isEmpty() || book->sheets.first().name != sheetName) {
        const auto block = std::find_if(book->ranges.cbegin(), book->ranges.cend(),
                                        [&](const XlsxRange &r) { return r.name == sheetName; });
        if (block == book->ranges.cend()) {
            if (error)
                *error = kXlsxNoSheet;
            return std::nullopt;
        }
        top = block->top;
        left = block->left;
        bottom = block->bottom;
        right = block->right;
    }
    const NumberStyles styles = numberStyles(*book);
    const bool from1904 = date1904(*book);
    qint64 padding = 0; // the zeros the formats added
    const auto textOf = [&](const ReadCell &cell) {
        const bool number = cell.kind == ReadCell::Number && !cell.value.isEmpty();
        const bool isDate = number && styles.dates.contains(cell.style);
        const int padded = number && !isDate ? styles.zeroPadded.value(cell.style) : 0;
        if (padded > 0) {
            const QString shown = numberText(cell.value);
            QString text = zeroPaddedText(shown, padded);
            padding += text.size() - shown.size();
            return text;
        }
        return isDate                                ? dateText(cell.value, from1904)
               : number                              ? numberText(cell.value)
               : cell.kind == ReadCell::CalendarDate ? isoDateText(cell.value)
                                                     : cell.value;
    };

    ImportSheet out;
    QHash<int, int> headingOf; // sheet column -> heading
    qint64 places = 0;         // of the rows' cells, empty ones among them
    for (auto it = read.begin(); it != read.end(); it = read.erase(it)) {
        const int r = it.key() - top;
        if (r < 0 || it.key() > bottom)
            continue;
        // A cell written twice counts as last written.
        QVector<ReadCell> &cells = it.value();
        std::stable_sort(cells.begin(), cells.end(),
                         [](const ReadCell &a, const ReadCell &b) { return a.column < b.column; });
        const auto within = [&](int k) {
            const int c = cells[k].column;
            return c >= left && c <= right && (k + 1 == cells.size() || cells[k + 1].column != c);
        };
        if (r == 0) {
            QSet<QString> taken; // a heading met again names no second column
            for (int k = 0; k < cells.size(); ++k) {
                const QString &heading = cells[k].value;
                if (within(k) && !heading.isEmpty() && !taken.contains(heading)) {
                    taken.insert(heading);
                    headingOf.insert(cells[k].column, int(out.headings.size()));
                    out.headings << heading;
                }
            }
            continue;
        }
        ImportRow data;
        data.number = r + 1;
        bool uncalculated = false, blankRow = true;
        QVector<std::pair<int, QString>> texts; // by heading
        int width = 0;                          // up to the last heading with a text
        for (int k = 0; k < cells.size(); ++k) {
            if (!within(k))
                continue;
            const ReadCell &cell = cells[k];
            QString text = textOf(cell);
            uncalculated = uncalculated || (cell.kind != ReadCell::Error && cell.noResult);
            blankRow = blankRow && blank(text);
            const auto heading = headingOf.constFind(cell.column);
            if (heading == headingOf.cend())
                continue;
            if (cell.kind == ReadCell::Error)
                data.errorValues.insert(*heading, cell.value);
            else if (cell.noResult)
                data.noResult.insert(*heading);
            if (!text.isEmpty()) {
                width = std::max(width, *heading + 1);
                texts.append({*heading, std::move(text)});
            }
        }
        if (!uncalculated && blankRow)
            continue;
        places += width;
        if (places > kMaxPlaces || padding > kMaxPadding) {
            if (error)
                *error = kXlsxTooLarge;
            return std::nullopt;
        }
        data.cells = QStringList(width);
        for (auto &[heading, text] : texts)
            data.cells[heading] = std::move(text);
        out.rows << data;
    }
    return out;
}

// ---------------------------------------------------------------- one row

QString keyField(int kind)
{
    for (const LineOpening &o : kKeyFields)
        if (o.kind == kind)
            return QString::fromUtf16(o.field);
    return QString();
}

QString trimCell(const QString &text)
{
    qsizetype from = 0, to = text.size();
    const auto trimmed = [](QChar ch) {
        return ch.unicode() <= 0x20 || ch.isSpace() || ch.category() == QChar::Other_Control;
    };
    while (from < to && trimmed(text[from]))
        ++from;
    while (to > from && trimmed(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QString shownText(const QString &text)
{
    if (text.size() <= kShownCharacters)
        return text;
    const int cut = text.at(kShownCharacters - 1).isHighSurrogate() ? kShownCharacters - 1 : kShownCharacters;
    return text.left(cut) + QStringLiteral("…");
}

RowCall rowCall(const RunSettings &s, const ImportSheet &sheet, const ImportRow &row)
{
    const qsizetype n = s.pairs.size();
    RowCall c;
    c.header = {QString::number(s.kind),   QString::number(n),          QString::number(s.operatorId),
                QString::number(s.fourth), QString::number(row.number), QString()};
    const QString key = keyField(s.kind);
    for (const ImportPair &p : s.pairs) {
        const int column = sheet.column(p.fileField);
        const QString cell = row.cells.value(column);
        if (c.refusal.isEmpty() && row.errorValues.contains(column))
            c.refusal = kErrorValue.arg(shownText(p.fileField), shownText(row.errorValues.value(column)));
        else if (c.refusal.isEmpty() && row.noResult.contains(column))
            c.refusal = kNoFormulaResult.arg(shownText(p.fileField));
        c.fields << (s.kind == kBasicListKind ? QString::number(s.basicList) : p.systemField);
        c.values << trimCell(cell);
        if (s.kind == kBasicListKind || p.systemField == key)
            c.key = cell;
    }
    c.fields << QString();
    c.values << QString();
    return c;
}

QString successLine(int kind, const QString &key, int row)
{
    return lineText(QStringLiteral("导入成功！"), kind, key, row);
}

QString failureLine(int kind, const QString &key, int row, const QString &message)
{
    return lineText(QStringLiteral("导入失败！"), kind, key, row) + oneLine(message);
}

QString lostRowText() { return lostAnswerText() + QStringLiteral("，该行可能已导入，请查看后再导入！"); }

// ---------------------------------------------------------------- files

QString errorLogPath(const QString &folder, const QDate &day, int kind)
{
    return QDir(folder).filePath(
        QStringLiteral("ErrorLog/%1-%2.txt").arg(day.toString(QStringLiteral("yyyy-MM-dd"))).arg(kind));
}

bool appendErrorLog(const QString &folder, int kind, const QStringList &lines, const QDateTime &at)
{
    if (lines.isEmpty())
        return true;
    if (!QDir(folder).mkpath(QStringLiteral("ErrorLog")))
        return false;
    QFile f(errorLogPath(folder, at.date(), kind));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const qint64 before = f.size();
    const QString stamp =
        QStringLiteral("【") + at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("】\r\n");
    bool ok = true;
    for (const QString &l : lines)
        ok = ok && writeGbk(f, l + stamp);
    // The lines wait in the buffer until the flush, which is where a full disk shows. The
    // lines of a run that were not taken whole are cut away again, so that the log keeps
    // the earlier runs' lines and no cut-off one.
    if (ok && f.flush())
        return true;
    f.close();
    QFile::resize(f.fileName(), before);
    return false;
}

bool writeResultFile(const QString &path, const QStringList &lines)
{
    return saveWholeFile(path, [&lines](QIODevice &out) {
        bool whole = true;
        for (const QString &l : lines)
            whole = writeGbk(out, l + QStringLiteral("\r\r\n")) && whole;
        return whole;
    });
}

// ---------------------------------------------------------------- the run

net::NewRecordKey RowKeys::take(int row)
{
    const auto it = m_keys.find(row);
    if (it == m_keys.end()) {
        net::NewRecordKey key;
        key.keepAfterAnswers();
        return key;
    }
    net::NewRecordKey key = it->second;
    m_keys.erase(it);
    return key;
}

void RowKeys::keep(int row, const net::NewRecordKey &key)
{
    if (key.unknown())
        m_keys[row] = key;
}

// The outcomes waiting for the UI thread, and whether a handing-over is on its way there.
struct ImportRun::Outcomes {
    std::mutex m;
    QVector<RowOutcome> waiting;
    bool posted = false;
};

ImportRun::ImportRun(RunSettings settings, std::shared_ptr<const ImportSheet> sheet, ServerCalls *server,
                     QObject *context, RunCallbacks callbacks, std::shared_ptr<RowKeys> keys)
    : m_settings(std::move(settings)), m_sheet(std::move(sheet)), m_server(server), m_context(context),
      m_callbacks(std::move(callbacks)), m_keys(keys ? std::move(keys) : std::make_shared<RowKeys>()),
      m_outcomes(std::make_shared<Outcomes>())
{
}

ImportRun::~ImportRun()
{
    stop();
    if (m_thread)
        m_thread->wait();
}

void ImportRun::start()
{
    m_thread.reset(QThread::create([this] { work(); }));
    m_thread->start();
}

bool ImportRun::running() const { return m_thread && !m_thread->isFinished(); }

// One handing-over at a time: it takes, when the UI thread comes to it, every outcome
// that waits by then. The end is posted after the last row's outcome has joined, so it
// comes after the handing-over that carries it.
void ImportRun::handOver(const RowOutcome &o)
{
    if (!m_callbacks.rows)
        return;
    {
        std::lock_guard lock(m_outcomes->m);
        m_outcomes->waiting << o;
        if (std::exchange(m_outcomes->posted, true))
            return;
    }
    QMetaObject::invokeMethod(
        m_context,
        [cb = m_callbacks.rows, outcomes = m_outcomes] {
            QVector<RowOutcome> taken;
            {
                std::lock_guard lock(outcomes->m);
                taken.swap(outcomes->waiting);
                outcomes->posted = false;
            }
            cb(taken);
        },
        Qt::QueuedConnection);
}

// Business rules of the run:
// - every data row is one AA_InputData call, in sheet order, each waiting for its answer;
//   a row that pairs a cell holding no value (an error value, a formula without its
//   result) is not sent: its failure line names the column;
// - status 0 gives the success line; another status the failure line with the server's
//   message (element 0 of the result); a call that raised the failure line alone; the
//   run goes on with the next row in every case, until it is stopped;
// - a row goes with its request key: the one it kept from an earlier run over the sheet,
//   or a new one, which it keeps (RowKeys);
// - the failures go to the day's error log of the kind once the rows are through, all
//   with the one time of writing.
namespace {

// After a row without an answer: whether the server still answers. A connection that is
// gone stays gone during the run (the worker cannot make it again), and every later row
// would fail at once without a reason.
bool serverAnswers(AppSrvDisp &disp)
{
    try {
        disp.AA_CheckConn();
        return true;
    } catch (const ServerCallError &e) {
        return !e.broken();
    }
}

} // namespace

void ImportRun::work()
{
    AppSrvDisp disp(m_server);
    RunEnd end;
    const QVector<ImportRow> &rows = m_sheet->rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ImportRow &row = rows[i];
        if (m_stop) {
            end.stoppedAt = row.number;
            break;
        }
        const RowCall c = rowCall(m_settings, *m_sheet, row);
        QVariant in1 = c.header, in2 = c.fields, in3 = c.values, result;
        RowOutcome o;
        o.row = row.number;
        if (!c.refusal.isEmpty()) {
            o.sent = false;
            o.line = failureLine(m_settings.kind, c.key, row.number, c.refusal);
        } else {
            net::NewRecordKey key = m_keys->take(row.number);
            try {
                const net::NewRecordKey::Use save(key);
                o.status = disp.AA_InputData(in1, in2, in3, result);
                o.ok = o.status == 0;
                o.line = o.ok ? successLine(m_settings.kind, c.key, row.number)
                              : failureLine(m_settings.kind, c.key, row.number, resultText(result, 0));
            } catch (const ServerCallError &e) {
                // No answer for this row: it is reported as failed and the run goes on. One
                // whose request went out may have been imported: its line says so, so that
                // importing the failed rows again does not bring it in twice.
                o.status = E_FAIL_;
                o.line = failureLine(m_settings.kind, c.key, row.number,
                                     e.status() == CallStatus::Broken ? lostRowText() : QString());
                end.connectionLost = e.broken() && !serverAnswers(disp);
            }
            m_keys->keep(row.number, key);
            ++end.sent;
        }
        if (!o.ok)
            end.failed << o.line;
        handOver(o);
        if (end.connectionLost) {
            end.stoppedAt = i + 1 < rows.size() ? rows[i + 1].number : 0;
            break;
        }
    }
    end.logWritten = appendErrorLog(m_settings.logFolder, m_settings.kind, end.failed, workstationNow());
    if (m_callbacks.end)
        QMetaObject::invokeMethod(
            m_context, [cb = m_callbacks.end, end] { cb(end); }, Qt::QueuedConnection);
}

} // namespace vendrel::client::dataimport
