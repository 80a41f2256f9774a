#include "gridexport.h"

#include "datagrid.h"
#include "messages.h"
#include "uihelpers.h"

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <zlib.h>

namespace vendrel::client {

QString &exportFolder()
{
    static QString folder = [] {
        const QString app = QCoreApplication::applicationDirPath();
        if (!app.isEmpty() && QFileInfo(app).isWritable())
            return app;
        QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (docs.isEmpty())
            docs = QDir::homePath();
        return docs;
    }();
    return folder;
}

QString nextFreeFileName(const QString &folder, const QString &base, const QString &ext)
{
    const QDir dir(folder);
    QString path = dir.filePath(base + ext);
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.filePath(base + QString::number(n) + ext);
    return path;
}

namespace {

const QString kBase = QStringLiteral("导出数据");
constexpr int kMaxCellChars = 32767; // Excel's limit of one cell
const QString kIncomplete = QStringLiteral("the workbook was written incompletely");
const QString kListChanged = QStringLiteral("the list was closed or its rows changed");
const QString kStopped = QStringLiteral("列表已关闭或刷新，导出已停止，没有保存文件。");
const QString kTextsCut = QStringLiteral("有%1个单元格的文字超过Excel单元格所能容纳的32767个字符，已截断。");

struct Column {
    int index;      // grid column
    int field;      // row set field, -1 when absent
    FieldType type; // of the field
    QString title;
    int width;
    int decimals;
    bool thousands;
    QString dateFormat; // the grid's, empty: the field's
    double sheetWidth;  // in the spreadsheet's characters
};

// A sheet's column is as wide as the grid's, a tenth of its pixels and two characters
// more, and a column of figures at least as wide as its widest figure with a character
// to spare: a spreadsheet shows a number too long for its column as "########".
double sheetWidth(const RowSetModel &m, int c)
{
    qsizetype widest = 0;
    for (const QString &t : m.widestFigureTexts(c))
        widest = std::max(widest, t.size());
    return std::max<double>(m.column(c).width / 10 + 2, widest > 0 ? double(widest + 2) : 0.0);
}

QVector<Column> exportColumns(DataGrid *grid)
{
    QVector<Column> cols;
    const RowSetModel *m = grid->model();
    const RowSet *rs = grid->rowSet();
    for (int c : grid->visibleColumns()) {
        const GridColumn &gc = m->column(c);
        const int f = m->fieldOfColumn(c);
        cols.append({c, f, f >= 0 ? rs->field(f).type : FieldType::String, gc.title.isEmpty() ? gc.field : gc.title,
                     gc.width, gc.decimals, gc.thousands, gc.dateFormat, sheetWidth(*m, c)});
    }
    return cols;
}

bool isText(FieldType t) { return t == FieldType::String; }

// An integer column shown at fixed places is shown as a decimal one (RowSetModel::cellText).
FieldType shownType(const Column &c)
{
    return c.type == FieldType::Integer && c.decimals >= 0 ? FieldType::Decimal : c.type;
}

// A spreadsheet keeps 15 digits of a number: an integer past them (a serial or a code the
// query gives as a number) and a value that is no figure (NaN, infinity) go as the grid's
// text instead. A figure is the one the grid shows at the column's places.
std::optional<double> figureOf(const QVariant &v, const Column &c)
{
    constexpr qint64 kExactLimit = 1'000'000'000'000'000;
    if (c.type == FieldType::Integer) {
        const qint64 i = v.toLongLong();
        if (i >= kExactLimit || i <= -kExactLimit)
            return std::nullopt;
        return double(i);
    }
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    const double shown = shownFigure(d, c.decimals);
    // So does a figure of more than 15 digits with its places (a sum of 14 whole digits
    // and its cents): the sheet would round off its last cents.
    if (std::fabs(shown) >= 1e11) {
        QString text = valueText(v, c.type, c.decimals);
        if (text.contains(QLatin1Char('.')))
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
        if (std::count_if(text.cbegin(), text.cend(), [](QChar ch) { return ch.isDigit(); }) > 15)
            return std::nullopt;
    }
    return shown;
}

QString oneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// The list under an export. The progress window lets timers and posted events run
// between rows, and one of them may close the list or load it again: the export then
// stops before it reads a row of it, since the grid, its model or its rows may be gone.
class ListWatch {
public:
    explicit ListWatch(DataGrid *grid) : m_grid(grid), m_model(grid->model()), m_rows(grid->rowSet())
    {
        const auto changed = [this] { m_changed = true; };
        RowSetModel *m = grid->model();
        QObject::connect(m, &QAbstractItemModel::modelAboutToBeReset, &m_context, changed);
        QObject::connect(m, &QAbstractItemModel::layoutAboutToBeChanged, &m_context, changed);
        QObject::connect(m, &QAbstractItemModel::rowsAboutToBeInserted, &m_context, changed);
        QObject::connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, &m_context, changed);
        QObject::connect(m, &QAbstractItemModel::columnsAboutToBeInserted, &m_context, changed);
        QObject::connect(m, &QAbstractItemModel::columnsAboutToBeRemoved, &m_context, changed);
    }
    // The grid, its model and its rows are there and hold the rows the export began with.
    bool intact() const { return !m_changed && m_grid && m_model && m_rows && m_grid->rowSet() == m_rows; }

private:
    QPointer<DataGrid> m_grid;
    QPointer<RowSetModel> m_model;
    QPointer<RowSet> m_rows;
    QObject m_context; // the connections end with the watch
    bool m_changed = false;
};

// A step of the progress window, after which the list must still be there.
bool stepOn(ProgressSink *progress, const ListWatch &watch)
{
    if (!progress)
        return true;
    progress->step();
    return watch.intact();
}

// ---------------------------------------------------------------- CSV

// Spreadsheets skip leading blanks and line breaks before they decide whether a cell
// is a formula, so the first other character counts; a leading tab or CR alone is
// guarded as well, as some programs strip it before they look.
bool looksLikeFormula(QStringView t)
{
    if (t.isEmpty())
        return false;
    if (t.front() == u'\t' || t.front() == u'\r')
        return true;
    for (const QChar c : t) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        return c == u'=' || c == u'+' || c == u'-' || c == u'@';
    }
    return false;
}

bool writeCsv(DataGrid *grid, const QVector<Column> &cols, const QString &path, ProgressSink *progress,
              const ListWatch &watch, QString *error)
{
    // Written beside its name and put in its place only when whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = f.errorString();
        return false;
    }
    const RowSetModel *m = grid->model();
    const int n = m->rowCount();
    QString line;
    QByteArray out("\xEF\xBB\xBF"); // UTF-8 byte order mark, so that Excel reads the text right
    // A title goes as it is, unless it holds what would split it or make it a formula (a
    // statistic's titles are the names its query gives): then it is quoted like a cell.
    for (const Column &c : cols) {
        QString t = oneLine(c.title);
        const bool formula = looksLikeFormula(t);
        if (formula || t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"'))) {
            if (formula)
                t.prepend(QLatin1Char('\''));
            t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            t = QLatin1Char('"') + t + QLatin1Char('"');
        }
        line += t + QLatin1Char(',');
    }
    out += oneLine(line).toUtf8() + "\r\n";
    for (int r = 0; r < n; ++r) {
        line.clear();
        for (const Column &c : cols) {
            QString t = m->cellText(r, c.index);
            // A text that a spreadsheet would read as a formula stays text.
            if (isText(c.type) && looksLikeFormula(t))
                t.prepend(QLatin1Char('\''));
            t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += QLatin1Char('"') + t + QStringLiteral("\",");
        }
        out += oneLine(line).toUtf8() + "\r\n";
        if (out.size() > (1 << 20)) {
            if (f.write(out) != out.size()) {
                *error = f.errorString();
                return false;
            }
            out.clear();
        }
        if (!stepOn(progress, watch)) {
            *error = kListChanged;
            return false;
        }
    }
    if (f.write(out) != out.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- check of the written workbook

// libxlsxwriter keeps a sheet's rows in temporary files and does not see a write to them
// fail (a full disk): it then zips what the files hold and closes the workbook without an
// error. So the written package is read back before it counts as written: each sheet's
// part is inflated as a stream (a sheet of a million rows never lies in memory whole) and
// must end its XML and hold the rows written to it.

quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint64 le64(const char *p) { return qFromLittleEndian<quint64>(p); }

struct SheetPart {
    int sheet = 0; // 1-based, from the part's name
    int method = 0;
    quint64 csize = 0;
    quint64 local = 0; // offset of its local header
};

// The sheets' parts named in the central directory, ZIP64 included; none when it is not there.
std::optional<QVector<SheetPart>> sheetParts(QFile &f)
{
    const qint64 size = f.size();
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535 + 20);
    if (!f.seek(size - tailSize))
        return std::nullopt;
    const QByteArray tail = f.read(tailSize);
    qsizetype eocd = -1;
    for (qsizetype i = tail.size() - 22; i >= 0; --i)
        if (le32(tail.constData() + i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0)
        return std::nullopt;
    quint64 count = le16(tail.constData() + eocd + 10);
    quint64 cdSize = le32(tail.constData() + eocd + 12);
    quint64 cdAt = le32(tail.constData() + eocd + 16);
    if (cdAt == 0xFFFFFFFF || count == 0xFFFF || cdSize == 0xFFFFFFFF) {
        if (eocd < 20 || le32(tail.constData() + eocd - 20) != 0x07064b50)
            return std::nullopt;
        if (!f.seek(qint64(le64(tail.constData() + eocd - 20 + 8))))
            return std::nullopt;
        const QByteArray z64 = f.read(56);
        if (z64.size() < 56 || le32(z64.constData()) != 0x06064b50)
            return std::nullopt;
        count = le64(z64.constData() + 32);
        cdSize = le64(z64.constData() + 40);
        cdAt = le64(z64.constData() + 48);
    }
    if (cdSize > quint64(size) || !f.seek(qint64(cdAt)))
        return std::nullopt;
    const QByteArray cd = f.read(qint64(cdSize));
    if (quint64(cd.size()) != cdSize)
        return std::nullopt;
    static const QRegularExpression sheetName(QStringLiteral("^xl/worksheets/sheet([0-9]+)\\.xml$"));
    QVector<SheetPart> parts;
    qsizetype p = 0;
    for (quint64 e = 0; e < count; ++e) {
        if (p + 46 > cd.size() || le32(cd.constData() + p) != 0x02014b50)
            return std::nullopt;
        const char *h = cd.constData() + p;
        const int nameLen = le16(h + 28), extraLen = le16(h + 30), commentLen = le16(h + 32);
        if (p + 46 + nameLen + extraLen > cd.size())
            return std::nullopt;
        SheetPart part;
        part.method = le16(h + 10);
        quint64 usize = le32(h + 24);
        part.csize = le32(h + 20);
        part.local = le32(h + 42);
        // The ZIP64 extra field holds, in this order, those of the three that are 0xFFFFFFFF.
        for (qsizetype x = 46 + nameLen; x + 4 <= 46 + nameLen + extraLen;) {
            const int id = le16(h + x), len = le16(h + x + 2);
            if (id == 0x0001) {
                qsizetype at = x + 4;
                for (quint64 *field : {&usize, &part.csize, &part.local})
                    if (*field == 0xFFFFFFFF && at + 8 <= x + 4 + len) {
                        *field = le64(h + at);
                        at += 8;
                    }
            }
            x += 4 + len;
        }
        const auto m = sheetName.match(QString::fromUtf8(h + 46, nameLen));
        if (m.hasMatch()) {
            part.sheet = m.captured(1).toInt();
            parts.append(part);
        }
        p += 46 + nameLen + extraLen + commentLen;
    }
    return parts;
}

// The rows of one sheet's part ("</row>" counted as it inflates), or none when the part
// cannot be read or its XML does not end.
std::optional<int> rowsOfPart(QFile &f, const SheetPart &part)
{
    if (!f.seek(qint64(part.local)))
        return std::nullopt;
    const QByteArray local = f.read(30);
    if (local.size() < 30 || le32(local.constData()) != 0x04034b50 || (part.method != 0 && part.method != 8))
        return std::nullopt;
    if (!f.seek(qint64(part.local) + 30 + le16(local.constData() + 26) + le16(local.constData() + 28)))
        return std::nullopt;
    z_stream z{};
    if (part.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    const auto end = qScopeGuard([&] {
        if (part.method == 8)
            inflateEnd(&z);
    });
    const QByteArray rowEnd("</row>");
    QByteArray carry; // the end of what came before, so that a tag across two pieces counts
    int rows = 0;
    auto take = [&](const char *data, qsizetype n) {
        const QByteArray piece = carry + QByteArray::fromRawData(data, n);
        rows += int(piece.count(rowEnd));
        carry = piece.right(16);
        if (carry.contains(rowEnd)) // counted already: keep only what cannot hold a whole one
            carry = piece.right(rowEnd.size() - 1);
    };
    quint64 left = part.csize;
    QByteArray in, out(1 << 20, Qt::Uninitialized);
    bool done = part.method == 0 && left == 0;
    while (!done) {
        if (left == 0)
            return std::nullopt; // the stream ended before its data did
        in = f.read(qint64(std::min<quint64>(left, 1 << 20)));
        if (in.isEmpty())
            return std::nullopt;
        left -= quint64(in.size());
        if (part.method == 0) {
            take(in.constData(), in.size());
            done = left == 0;
            continue;
        }
        z.next_in = reinterpret_cast<Bytef *>(in.data());
        z.avail_in = uInt(in.size());
        while (z.avail_in > 0 && !done) {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int r = inflate(&z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END)
                return std::nullopt;
            take(out.constData(), out.size() - qsizetype(z.avail_out));
            done = r == Z_STREAM_END;
        }
    }
    if (!carry.trimmed().endsWith("</worksheet>"))
        return std::nullopt;
    return rows;
}

// True when every sheet of the workbook at `path` holds the rows written to it
// (rowsOfSheet[i]: the rows of sheet i + 1, its title row included).
bool sheetsHoldTheirRows(const QString &path, const QVector<int> &rowsOfSheet)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const auto parts = sheetParts(f);
    if (!parts || parts->size() != rowsOfSheet.size())
        return false;
    for (const SheetPart &part : *parts) {
        if (part.sheet < 1 || part.sheet > rowsOfSheet.size())
            return false;
        const auto rows = rowsOfPart(f, part);
        if (!rows || *rows != rowsOfSheet[part.sheet - 1])
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- xlsx

struct WorkbookCloser {
    void operator()(lxw_workbook *wb) const
    {
        if (wb)
            workbook_close(wb);
    }
};

std::optional<lxw_datetime> excelDateTime(const QVariant &v, FieldType t)
{
    QDateTime dt;
    if (v.typeId() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else if (v.typeId() == QMetaType::QDate)
        dt = v.toDate().startOfDay();
    if (!dt.isValid() || dt.date().year() < 1900 || dt.date().year() > 9999)
        return std::nullopt;
    const QDate d = dt.date();
    const QTime tm = dt.time();
    lxw_datetime x{d.year(), d.month(), d.day(), 0, 0, 0.0};
    // The second the grid shows, without the milliseconds of a time the workstation's
    // clock stamped: a spreadsheet, and the import reading the sheet, round them to the
    // nearest second, which in a day's last half second is the next day.
    if (t == FieldType::DateTime) {
        x.hour = tm.hour();
        x.min = tm.minute();
        x.sec = tm.second();
    }
    return x;
}

// A text cell's bytes, without the blanks at its ends. A spreadsheet reads _xHHHH_ in a
// cell as the character of that code (the form the library writes control characters
// in), so an underscore that begins such a sequence in the text itself is written as
// _x005F_ and the text reads back as it was. U+FFFE and U+FFFF, which no XML part may hold
// (the library would write a sheet the spreadsheet cannot open), become the replacement
// character, and a NUL, which would end the text handed to the library, is written in the
// same escaped form as the library writes the other control characters. A text past a cell's limit is cut (*cut tells):
// the cell shows at most 32,767 characters and the library takes at most as many characters as written, an escaped
// underscore counting seven. The cut falls between two of the text's own characters,
// never inside a pair nor inside an escape, so that the cell holds the text's beginning.
QByteArray cellUtf8(QStringView text, bool *cut = nullptr)
{
    static const QRegularExpression escape(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    static const QString escapedUnderscore = QStringLiteral("_x005F_");
    const QString s = text.trimmed().toString();
    const bool escapes = s.contains(QLatin1String("_x"));
    const bool odd =
        std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() >= 0xFFFE || c.unicode() == 0; });
    if (!escapes && !odd && s.size() <= kMaxCellChars)
        return s.toUtf8();
    QVector<qsizetype> escapeAt; // in ascending order
    if (escapes)
        for (auto it = escape.globalMatch(s); it.hasNext();)
            escapeAt.append(it.next().capturedStart());
    QString out;
    out.reserve(std::min<qsizetype>(s.size(), kMaxCellChars) + 7 * escapeAt.size());
    qsizetype shown = 0, written = 0, nextEscape = 0;
    for (qsizetype i = 0; i < s.size();) {
        const bool pair = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const bool escaped = nextEscape < escapeAt.size() && escapeAt[nextEscape] == i;
        const bool nul = s[i].unicode() == 0;
        const qsizetype cost = escaped || nul ? escapedUnderscore.size() : 1;
        if (shown + units > kMaxCellChars || written + cost > kMaxCellChars) {
            if (cut)
                *cut = true;
            break;
        }
        if (escaped) {
            out += escapedUnderscore;
            ++nextEscape;
        } else if (nul) {
            out += QLatin1String("_x0000_");
        } else if (s[i].unicode() == 0xFFFE || s[i].unicode() == 0xFFFF) {
            out += QChar::ReplacementCharacter;
        } else {
            out += s.mid(i, units);
        }
        shown += units;
        written += cost;
        i += units;
    }
    return out.toUtf8();
}

// The same of a text cell on one line: its line breaks become blanks.
QByteArray lineUtf8(QStringView s, bool *cut = nullptr)
{
    QByteArray b = cellUtf8(s, cut);
    for (char &ch : b)
        if (ch == '\r' || ch == '\n')
            ch = ' ';
    return b;
}

// A date column's format: the date alone or with its time as the grid shows it (a time
// stamp shown as its day keeps its time in the cell), else as its field holds it.
QByteArray dateFormat(const Column &c)
{
    static const QHash<QString, QByteArray> shown{
        {QStringLiteral("yyyy-MM-dd"), "yyyy-mm-dd"},
        {QStringLiteral("yyyy-MM-dd HH:mm:ss"), "yyyy-mm-dd hh:mm:ss"},
        {QStringLiteral("yyyy-MM-dd hh:mm:ss"), "yyyy-mm-dd hh:mm:ss"},
    };
    if (const auto f = shown.constFind(c.dateFormat); f != shown.constEnd())
        return *f;
    return c.type == FieldType::Date ? "yyyy-mm-dd" : "yyyy-mm-dd hh:mm:ss";
}

// The number format of a column's cells: text "@", dates, and figures at the column's
// places with its group separators, as the grid shows them; General for the rest.
QByteArray numberFormat(const Column &c)
{
    switch (shownType(c)) {
    case FieldType::String:
        return "@";
    case FieldType::Date:
    case FieldType::DateTime:
        return dateFormat(c);
    case FieldType::Integer:
        return c.thousands ? "#,##0" : QByteArray();
    case FieldType::Float:
    case FieldType::Decimal: {
        if (c.decimals < 0)
            return {};
        QByteArray f = c.thousands ? "#,##0" : "0";
        if (c.decimals > 0)
            f += "." + QByteArray(c.decimals, '0');
        return f;
    }
    default:
        return {};
    }
}

bool writeXlsx(DataGrid *grid, const QVector<Column> &cols, const QString &path, int rowsPerSheet,
               ProgressSink *progress, const ListWatch &watch, int *sheetsOut, int *cutTextsOut, QString *error)
{
    const RowSetModel *m = grid->model();
    const RowSet *rs = grid->rowSet();
    const int n = m->rowCount();
    const int perSheet = std::max(1, rowsPerSheet - 1);
    const int sheets = (n + perSheet - 1) / perSheet;

    lxw_workbook_options opts{};
    opts.constant_memory = LXW_TRUE;
    opts.tmpdir = nullptr;
    // ZIP64 only where a sheet could pass 4 GB.
    opts.use_zip64 = qint64(n) * std::max<qsizetype>(1, cols.size()) > 5'000'000 ? LXW_TRUE : LXW_FALSE;
    const QByteArray pathBytes = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(pathBytes.constData(), &opts);
    if (!wb) {
        *error = QStringLiteral("cannot create the workbook");
        return false;
    }
    std::unique_ptr<lxw_workbook, WorkbookCloser> guard(wb);

    auto base = [&](lxw_format *f) {
        format_set_font_name(f, "宋体");
        format_set_font_size(f, 10);
        format_set_border(f, LXW_BORDER_THIN);
        return f;
    };
    lxw_format *titleFmt = base(workbook_add_format(wb));
    format_set_align(titleFmt, LXW_ALIGN_CENTER);
    format_set_align(titleFmt, LXW_ALIGN_VERTICAL_CENTER);
    format_set_pattern(titleFmt, LXW_PATTERN_SOLID);
    format_set_bg_color(titleFmt, 0x808080); // ColorIndex 16
    format_set_font_color(titleFmt, LXW_COLOR_BLACK);
    // One cell format per number format: text "@", numbers with the column's places,
    // dates. Columns that would have equal formats share one, as the library finds the
    // index of a format that equals an earlier one by hashing it again at every cell.
    QHash<QByteArray, lxw_format *> formatOf;
    QVector<lxw_format *> cellFmt(cols.size());
    for (int i = 0; i < cols.size(); ++i) {
        const QByteArray numFormat = numberFormat(cols[i]);
        lxw_format *&f = formatOf[numFormat];
        if (!f) {
            f = base(workbook_add_format(wb));
            if (!numFormat.isEmpty())
                format_set_num_format(f, numFormat.constData());
        }
        cellFmt[i] = f;
    }

    QVector<QByteArray> titles;
    for (const Column &c : cols)
        titles.append(cellUtf8(c.title));

    QVector<int> rowsOfSheet;
    int r = 0;
    for (int s = 1; s <= sheets; ++s) {
        const QByteArray name = (QStringLiteral("数据段") + QString::number(s)).toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        if (!ws) {
            *error = QStringLiteral("cannot add a sheet");
            return false;
        }
        for (int i = 0; i < cols.size(); ++i)
            worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), cols[i].sheetWidth, nullptr);
        for (int i = 0; i < cols.size(); ++i)
            worksheet_write_string(ws, 0, lxw_col_t(i), titles[i].constData(), titleFmt);
        if (s == sheets && progress)
            progress->setCaption(kProgressExcel);
        const int end = std::min(n, r + perSheet);
        rowsOfSheet.append(cols.isEmpty() ? 0 : 1 + end - r); // a row of no cells is not written
        for (lxw_row_t xr = 1; r < end; ++r, ++xr) {
            for (int i = 0; i < cols.size(); ++i) {
                const Column &c = cols[i];
                const lxw_col_t xc = lxw_col_t(i);
                const QVariant v = c.field >= 0 ? rs->value(r, c.field) : QVariant();
                if (!v.isValid() || v.isNull()) {
                    worksheet_write_blank(ws, xr, xc, cellFmt[i]);
                    continue;
                }
                lxw_error e = LXW_NO_ERROR;
                switch (c.type) {
                case FieldType::Integer:
                case FieldType::Float:
                case FieldType::Decimal:
                    if (const auto figure = figureOf(v, c))
                        e = worksheet_write_number(ws, xr, xc, *figure, cellFmt[i]);
                    else
                        e = worksheet_write_string(ws, xr, xc, cellUtf8(m->cellText(r, c.index)).constData(),
                                                   cellFmt[i]);
                    break;
                case FieldType::Boolean: e = worksheet_write_boolean(ws, xr, xc, v.toBool(), cellFmt[i]); break;
                case FieldType::Date:
                case FieldType::DateTime: {
                    if (const auto dt = excelDateTime(v, c.type)) {
                        lxw_datetime x = *dt;
                        e = worksheet_write_datetime(ws, xr, xc, &x, cellFmt[i]);
                    } else {
                        e = worksheet_write_string(ws, xr, xc, cellUtf8(m->cellText(r, c.index)).constData(),
                                                   cellFmt[i]);
                    }
                    break;
                }
                case FieldType::String: {
                    bool cut = false;
                    e = worksheet_write_string(ws, xr, xc, lineUtf8(v.toString(), &cut).constData(), cellFmt[i]);
                    *cutTextsOut += cut ? 1 : 0;
                    break;
                }
                default: // bytes and the like as their text: always a string cell, never a formula
                    e = worksheet_write_string(ws, xr, xc, lineUtf8(m->cellText(r, c.index)).constData(), cellFmt[i]);
                }
                if (e != LXW_NO_ERROR) {
                    *error = QString::fromUtf8(lxw_strerror(e));
                    return false;
                }
            }
            if (!stepOn(progress, watch)) {
                *error = kListChanged;
                return false;
            }
        }
    }
    const lxw_error e = workbook_close(guard.release());
    if (e != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(e));
        QFile::remove(path);
        return false;
    }
    if (!sheetsHoldTheirRows(path, rowsOfSheet)) {
        *error = kIncomplete;
        QFile::remove(path);
        return false;
    }
    *sheetsOut = sheets;
    return true;
}

// The process's file mode mask, read where it can be read without changing it (umask(2)
// sets it, for every thread at once); the usual 022 otherwise.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    return 022;
}

// A workbook is written under a temporary name beside its own and takes that name only
// when it reads back whole, so that a failed export leaves no part of a file under the
// name and a file that had the name (a path the caller chose) as it was.
bool writeXlsxInPlace(DataGrid *grid, const QVector<Column> &cols, const QString &path, int rowsPerSheet,
                      ProgressSink *progress, const ListWatch &watch, int *sheetsOut, int *cutTextsOut, QString *error)
{
    QTemporaryFile part(path + QStringLiteral(".XXXXXX"));
    if (!part.open()) {
        *error = part.errorString();
        return false;
    }
    part.close();
    // The file keeps the mode of the file it takes the place of, or gets the mode a new file
    // of the program gets (a temporary file's is the owner's alone).
    struct stat old {};
    const QByteArray target = QFile::encodeName(path);
    const mode_t mode = ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~processUmask());
    if (!writeXlsx(grid, cols, part.fileName(), rowsPerSheet, progress, watch, sheetsOut, cutTextsOut, error))
        return false;
    // rename(2) puts the whole file in the place of the old one in one step.
    const QByteArray written = QFile::encodeName(part.fileName());
    ::chmod(written.constData(), mode);
    if (std::rename(written.constData(), target.constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    part.setAutoRemove(false);
    return true;
}

} // namespace

ExportResult ExportGridToExcel(DataGrid *grid, const ExportOptions &o)
{
    ExportResult res;
    if (!grid || !grid->rowSet() || grid->model()->rowCount() == 0) {
        res.error = QStringLiteral("no rows");
        res.noRows = true;
        return res;
    }
    const ListWatch watch(grid);
    const QVector<Column> cols = exportColumns(grid);
    const int n = grid->model()->rowCount();
    const QString folder = o.folder.isEmpty() ? exportFolder() : o.folder;
    res.folder = folder;
    std::unique_ptr<ProgressSink> progress;
    const auto stopped = [&] {
        res.ok = false;
        res.listChanged = true;
        res.error = kListChanged;
        res.path.clear();
        return res;
    };
    if (o.showProgress)
        progress = StartProgress(grid->window(), n, kProgressExporting);
    if (!watch.intact())
        return stopped();

    if (!o.forceCsv) {
        const QString path = o.fileName.isEmpty() ? nextFreeFileName(folder, kBase, QStringLiteral(".xlsx")) : o.fileName;
        int sheets = 0;
        int cutTexts = 0;
        QString err;
        if (writeXlsxInPlace(grid, cols, path, o.rowsPerSheet, progress.get(), watch, &sheets, &cutTexts, &err)) {
            res.ok = true;
            res.path = path;
            res.sheets = sheets;
            res.cutTexts = cutTexts;
            res.rows = n;
        } else {
            res.error = err;
        }
    }
    if (!watch.intact())
        return stopped();
    if (!res.ok) {
        if (progress) {
            progress.reset();
            progress = StartProgress(grid->window(), n, kProgressExporting);
            if (!watch.intact())
                return stopped();
        }
        const QString path = nextFreeFileName(folder, kBase, QStringLiteral(".csv"));
        QString err;
        if (writeCsv(grid, cols, path, progress.get(), watch, &err)) {
            res.ok = true;
            res.csv = true;
            res.path = path;
            res.rows = n;
            res.sheets = 0;
        } else {
            res.error += (res.error.isEmpty() ? QString() : QStringLiteral("; ")) + err;
        }
        if (!watch.intact())
            return stopped();
    }
    progress.reset();
    if (res.ok && o.openAfter)
        OpenDesktopUrl(QUrl::fromLocalFile(res.path));
    return res;
}

bool SayIfTextsWereCut(QWidget *parent, const ExportResult &r)
{
    if (!r.ok || r.cutTexts == 0)
        return false;
    ShowMessage(parent, kTextsCut.arg(r.cutTexts));
    return true;
}

bool SayIfExportFailed(QWidget *parent, const ExportResult &r)
{
    if (r.ok || r.noRows)
        return false;
    if (r.listChanged) {
        ShowMessage(parent, kStopped);
        return true;
    }
    ShowMessage(parent, QStringLiteral("导出失败！文件夹“%1”无法写入文件。").arg(QDir::toNativeSeparators(r.folder)));
    return true;
}

} // namespace vendrel::client
