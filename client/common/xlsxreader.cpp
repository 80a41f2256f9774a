// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/xlsxreader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtEndian>
#include <zlib.h>

namespace vendrel::client {

namespace {
quint16 u16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// A sheet of 40,000 rows by some thirty columns comes near this when its cells are kept
// in the book; a larger part is refused as too large (the windows ask for the file to be
// split) rather than read into many times its size in memory, as is a package built to
// exhaust memory.
constexpr quint32 kMaxPart = 64u << 20;
// A part of a read whose cells go to their reader as they are read (XlsxReadOptions::
// cells), which holds them in a fraction of what a kept cell costs: 100,000 rows of
// thirty-five columns come to some 130 MiB of sheet and 80 MiB of shared texts, and are
// read in about 650 MiB all told.
constexpr quint32 kMaxHandedPart = 192u << 20;
// All parts together, and the package file itself: entries of the central directory may
// share one compressed part, so that a small file states any number of large parts.
constexpr quint64 kMaxPackage = 256u << 20;
// The cells of one read: an empty cell is written in four bytes but held in a hundred, so
// that a part within its bound could still take gigabytes; a sheet the size above comes
// to some one and a half million, one of 100,000 rows of forty columns to four.
constexpr qsizetype kMaxCells = 4 << 20;

// How a package is damaged.
const QString kNoDirectory = QStringLiteral("工作簿的压缩目录已损坏");
const QString kBadPart = QStringLiteral("工作簿的压缩数据已损坏");
const QString kUnknownCompression = QStringLiteral("工作簿的压缩方式无法识别");
const QString kBadChecksum = QStringLiteral("工作簿的数据校验不符");
const QString kBadXml = QStringLiteral("工作簿的%1已损坏"); // the part's name
const QString kBadRow = QStringLiteral("工作表%1的行号不正确");
const QString kBadCell = QStringLiteral("工作表%1的单元格位置不正确");
const QString kBadSharedText = QStringLiteral("工作表%1引用的共享文本不存在");
const QString kBadSheet = QStringLiteral("工作表%1已损坏");

// The signature that opens a compound document (an .xls, an encrypted .xlsx).
const QByteArray kCompoundSignature = QByteArray::fromHex("d0cf11e0a1b11ae1");

// The part, which must inflate to exactly its stated size: a size that lies is a
// damaged package (a larger one would leave the rest of the buffer unwritten).
std::optional<QByteArray> inflateRaw(const QByteArray &in, qsizetype outSize)
{
    if (outSize < 0 || quint64(outSize) > kMaxHandedPart)
        return std::nullopt;
    QByteArray out(outSize, Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const uLong written = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || written != uLong(outSize))
        return std::nullopt;
    return out;
}

constexpr int kMaxColumns = 16384; // XFD, the last column a sheet has
constexpr int kMaxRows = 1048576;  // the last row a sheet has

// "B12" -> (11, 1)
QPair<int, int> cellRef(const QString &r)
{
    int col = 0, i = 0;
    while (i < r.size() && r[i].isLetter()) {
        col = qMin(col * 26 + (r[i].toUpper().unicode() - 'A' + 1), kMaxColumns + 1); // no overflow
        ++i;
    }
    return {r.mid(i).toInt() - 1, col - 1};
}

// A cell's own reference: one to three letters and a row number, inside the sheet.
std::optional<QPair<int, int>> cellOf(const QString &r)
{
    static const QRegularExpression kRef(QStringLiteral("^[A-Za-z]{1,3}[1-9][0-9]{0,6}$"));
    if (!kRef.match(r).hasMatch())
        return std::nullopt;
    const QPair<int, int> at = cellRef(r);
    if (at.first < 0 || at.first >= kMaxRows || at.second < 0 || at.second >= kMaxColumns)
        return std::nullopt;
    return at;
}

// A row's number, 0-based: none unless it is a row of the sheet.
std::optional<int> rowOf(const QString &r)
{
    bool ok = false;
    const int n = r.toInt(&ok);
    if (!ok || n < 1 || n > kMaxRows)
        return std::nullopt;
    return n - 1;
}
// "Sheet1!$A$3:$D$20", "'客户 资料'!A3:D20" or "Sheet1!$B$2" as a block of one sheet;
// none for anything else (a formula, a constant, a list of blocks).
std::optional<XlsxRange> rangeOf(const QString &name, QString ref)
{
    ref = ref.trimmed();
    if (ref.startsWith(QLatin1Char('=')))
        ref.remove(0, 1);
    const qsizetype bang = ref.lastIndexOf(QLatin1Char('!'));
    if (bang <= 0)
        return std::nullopt;
    QString sheet = ref.left(bang);
    if (sheet.size() >= 2 && sheet.startsWith(QLatin1Char('\'')) && sheet.endsWith(QLatin1Char('\'')))
        sheet = sheet.mid(1, sheet.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    static const QRegularExpression kCells(
        QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?(\\d{1,7})(?::\\$?([A-Za-z]{1,3})\\$?(\\d{1,7}))?$"));
    const QRegularExpressionMatch m = kCells.match(ref.mid(bang + 1));
    if (!m.hasMatch())
        return std::nullopt;
    const QPair<int, int> from = cellRef(m.captured(1) + m.captured(2));
    const QPair<int, int> to = m.capturedLength(3) > 0 ? cellRef(m.captured(3) + m.captured(4)) : from;
    XlsxRange r{name,
                sheet,
                qMin(from.first, to.first),
                qMin(from.second, to.second),
                qMax(from.first, to.first),
                qMax(from.second, to.second)};
    if (r.top < 0 || r.left < 0)
        return std::nullopt;
    return r;
}
// A text as the workbook writes it: a character the XML cannot carry (a CR, a control
// character) stands as _xHHHH_, and an underscore that would begin such a form as _x005F_.
QString unescapedText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression kEscape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    for (auto it = kEscape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.capturedView(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}
} // namespace

std::optional<XlsxSheet> XlsxBook::table(const QString &name) const
{
    for (const XlsxSheet &s : sheets)
        if (s.name == name)
            return s;
    for (const XlsxRange &r : ranges) {
        if (r.name != name)
            continue;
        for (const XlsxSheet &s : sheets) {
            if (s.name != r.sheet)
                continue;
            XlsxSheet block;
            block.name = name;
            for (auto it = s.cells.cbegin(); it != s.cells.cend(); ++it) {
                const auto [row, col] = it.key();
                if (row >= r.top && row <= r.bottom && col >= r.left && col <= r.right)
                    block.cells.insert({row - r.top, col - r.left}, it.value());
            }
            return block;
        }
    }
    return std::nullopt;
}

int XlsxSheet::rowCount() const
{
    int n = 0;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        n = std::max(n, it.key().first + 1);
    return n;
}

namespace {

// One entry of the central directory, where its data lies in the package.
struct ZipEntry {
    QString name;
    int method = 0;
    quint32 crc = 0, csize = 0, usize = 0;
    qsizetype data = 0;
};

// The entries of the central directory; none, with the reason, when it is damaged or
// states more than a workbook holds (checked before anything is inflated).
std::optional<QVector<ZipEntry>> zipEntries(const QByteArray &zip, QString *why, quint32 maxPart = kMaxPart)
{
    qsizetype eocd = -1;
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 22 - 65535; --i)
        if (u32(zip, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0) {
        *why = zip.startsWith(kCompoundSignature) ? kXlsxCompound : kXlsxNotPackage;
        return std::nullopt;
    }
    const int count = u16(zip, eocd + 10);
    qsizetype p = u32(zip, eocd + 16);
    QVector<ZipEntry> entries;
    QSet<QString> names;
    quint64 total = 0;
    for (int e = 0; e < count; ++e) {
        *why = kNoDirectory;
        if (p + 46 > zip.size() || u32(zip, p) != 0x02014b50)
            return std::nullopt;
        ZipEntry z;
        z.method = u16(zip, p + 10);
        z.crc = u32(zip, p + 16);
        z.csize = u32(zip, p + 20);
        z.usize = u32(zip, p + 24);
        const int nlen = u16(zip, p + 28), xlen = u16(zip, p + 30), clen = u16(zip, p + 32);
        const quint32 local = u32(zip, p + 42);
        if (p + 46 + nlen > zip.size())
            return std::nullopt;
        z.name = QString::fromUtf8(zip.mid(p + 46, nlen));
        p += 46 + nlen + xlen + clen;
        // Two parts of one name: which of them is the workbook's cannot be told.
        if (names.contains(z.name))
            return std::nullopt;
        names.insert(z.name);
        if (quint64(local) + 30 > quint64(zip.size()) || u32(zip, local) != 0x04034b50)
            return std::nullopt;
        z.data = local + 30 + u16(zip, local + 26) + u16(zip, local + 28);
        *why = kBadPart;
        if (quint64(z.data) + z.csize > quint64(zip.size()) || (z.method == 0 && z.csize != z.usize))
            return std::nullopt;
        total += z.usize;
        *why = kXlsxTooLarge;
        if (z.usize > maxPart || total > kMaxPackage)
            return std::nullopt;
        entries << z;
    }
    return entries;
}

} // namespace

namespace {

// A part inflated and checked: the size it states and its checksum must hold.
std::optional<QByteArray> inflatedPart(const QByteArray &zip, const ZipEntry &z, QString *why)
{
    const QByteArray raw = zip.mid(z.data, z.csize);
    std::optional<QByteArray> out;
    if (z.method == 0) {
        out = raw;
    } else if (z.method == 8) {
        out = inflateRaw(raw, z.usize);
    } else {
        *why = kUnknownCompression;
        return std::nullopt;
    }
    if (!out) {
        *why = kBadPart;
        return std::nullopt;
    }
    // A spoiled byte of a stored part (or one that still inflates) is caught here.
    if (quint32(crc32(0, reinterpret_cast<const Bytef *>(out->constData()), uInt(out->size()))) != z.crc) {
        *why = kBadChecksum;
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<QMap<QString, QByteArray>> unzip(const QByteArray &zip, QString *error)
{
    QString why;
    const std::optional<QVector<ZipEntry>> entries = zipEntries(zip, &why);
    QMap<QString, QByteArray> files;
    for (const ZipEntry &z : entries.value_or(QVector<ZipEntry>())) {
        const std::optional<QByteArray> out = inflatedPart(zip, z, &why);
        if (!out)
            break;
        files.insert(z.name, *out);
    }
    if (!entries || files.size() != entries->size()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return files;
}

namespace {

// The next token of a part. No part of a workbook declares a document type, and the
// entities such a declaration defines expand wherever the part names them, each within
// the parser's limit: a package of a few kilobytes naming a text of 4,000 characters
// millions of times read as gigabytes and took the workstation's memory. A part that
// declares one is damaged, refused before any of its entities is expanded.
void readToken(QXmlStreamReader &x)
{
    if (x.readNext() == QXmlStreamReader::DTD)
        x.raiseError(QStringLiteral("a document type is declared"));
}

// A part that is there must be well-formed XML; a missing one reads as empty. The
// parser's own words stay out of the reason.
bool partFailed(const QByteArray &part, const QString &name, const QXmlStreamReader &x, QString *error)
{
    if (part.isEmpty() || !x.hasError())
        return false;
    if (error)
        *error = kBadXml.arg(name);
    return true;
}

// A part read to its end for its well-formedness alone.
bool wellFormed(const QByteArray &part, const QString &name, QString *error)
{
    QXmlStreamReader x(part);
    while (!x.atEnd())
        readToken(x);
    return !partFailed(part, name, x, error);
}

// The parts of an opened package as the reader asks for them, by a name that a package
// compares without regard to case. Either every part was inflated when the package was
// opened (a whole book), or each is inflated when first asked for, so that the parts of
// the sheets not read are never inflated nor checked.
class Parts {
public:
    // The package file, its size bounded and its directory checked.
    static std::optional<Parts> open(const QString &path, bool all, QString *why, quint32 maxPart = kMaxPart)
    {
        // A path naming something other than a file or a folder (a device, as a link may
        // name one, or a pipe) is no workbook: a device's bytes never end, and a pipe's
        // opening waits for a writer that may never come.
        if (const QFileInfo info(path); info.exists() && !info.isFile() && !info.isDir()) {
            *why = kXlsxNotPackage;
            return std::nullopt;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *why = kXlsxUnreadable;
            return std::nullopt;
        }
        if (quint64(f.size()) > kMaxPackage) {
            *why = kXlsxTooLarge;
            return std::nullopt;
        }
        Parts p;
        p.m_zip = f.readAll();
        if (all) {
            auto files = unzip(p.m_zip, why);
            if (!files)
                return std::nullopt;
            p.files = std::move(*files);
            p.m_zip.clear();
        } else if (auto entries = zipEntries(p.m_zip, why, maxPart)) {
            p.m_entries = std::move(*entries);
        } else {
            return std::nullopt;
        }
        return p;
    }

    // The part; empty when the package lacks it, none with the reason when it is damaged.
    // A part kept stays in `files` under its own name.
    std::optional<QByteArray> get(const QString &name, bool keep, QString *why)
    {
        if (const auto it = files.constFind(name); it != files.cend())
            return *it;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return *it;
        const ZipEntry *entry = nullptr;
        for (const ZipEntry &z : m_entries)
            if (z.name == name) {
                entry = &z;
                break;
            }
        for (const ZipEntry &z : m_entries)
            if (!entry && z.name.compare(name, Qt::CaseInsensitive) == 0)
                entry = &z;
        if (!entry)
            return QByteArray();
        std::optional<QByteArray> out = inflatedPart(m_zip, *entry, why);
        if (out && keep)
            files.insert(entry->name, *out);
        return out;
    }

    QMap<QString, QByteArray> files;

private:
    QByteArray m_zip;
    QVector<ZipEntry> m_entries;
};

// The shared texts a table may hold: each takes a text's place however short (an empty
// one is written in five bytes and held in twenty-four), and no read keeps more cells
// than kMaxCells to name them. 100,000 rows of thirty-five columns share some two and a
// half million.
constexpr qsizetype kMaxSharedTexts = 2 * kMaxCells;

// The shared texts (when a writer uses them), in their order.
std::optional<QStringList> sharedStrings(const QByteArray &part, const QString &partName, QString *error)
{
    QXmlStreamReader x(part);
    QStringList shared;
    QString cur;
    bool inSi = false, inPhonetic = false;
    while (!x.atEnd()) {
        readToken(x);
        if (x.isStartElement() && x.name() == u"si") {
            inSi = true;
            cur.clear();
        } else if (x.name() == u"rPh") {
            // The reading of the text (a phonetic run) is no part of the text.
            inPhonetic = x.isStartElement();
        } else if (x.isStartElement() && x.name() == u"t" && inSi && !inPhonetic) {
            cur += unescapedText(x.readElementText());
        } else if (x.isEndElement() && x.name() == u"si") {
            if (shared.size() == kMaxSharedTexts) {
                if (error)
                    *error = kXlsxTooLarge;
                return std::nullopt;
            }
            shared << cur;
            inSi = false;
        }
    }
    if (partFailed(part, partName, x, error))
        return std::nullopt;
    return shared;
}

// The shared text a cell names by its index; none for an index the table lacks.
std::optional<QString> sharedText(const QStringList &shared, const QString &index)
{
    bool ok = false;
    const int i = index.trimmed().toInt(&ok);
    if (!ok || i < 0 || i >= shared.size())
        return std::nullopt;
    return shared[i];
}

// A cell's type as one shared text per kind, rather than a text of its own for every cell.
QString cellType(QStringView t)
{
    static const QString kKnown[] = {QStringLiteral("n"),   QStringLiteral("s"), QStringLiteral("inlineStr"),
                                     QStringLiteral("str"), QStringLiteral("b"), QStringLiteral("e"),
                                     QStringLiteral("d")};
    if (t.isEmpty())
        return kKnown[0];
    for (const QString &k : kKnown)
        if (t == k)
            return k;
    return t.toString();
}

// The workbook's relationships: the part of each id, and the part of the shared texts.
struct Relationships {
    QHash<QString, QString> targets;
    QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
};

std::optional<Relationships> relationships(Parts &parts, QString *error)
{
    const QString partName = QStringLiteral("xl/_rels/workbook.xml.rels");
    const std::optional<QByteArray> part = parts.get(partName, true, error);
    if (!part)
        return std::nullopt;
    Relationships out;
    QXmlStreamReader x(*part);
    while (!x.atEnd()) {
        readToken(x);
        if (x.isStartElement() && x.name() == u"Relationship") {
            QString target = x.attributes().value(QLatin1String("Target")).toString();
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            target = QDir::cleanPath(target);
            out.targets.insert(x.attributes().value(QLatin1String("Id")).toString(), target);
            if (x.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/sharedStrings")))
                out.sharedPart = target;
        }
    }
    if (partFailed(*part, partName, x, error))
        return std::nullopt;
    return out;
}

// The workbook part: its sheet names in workbook order, each with its part (by the
// relationships where they name it, else sheet1.xml ... in that order), and its names of
// cell blocks.
struct WorkbookPart {
    QStringList names, parts;
    QVector<XlsxRange> ranges;
};

std::optional<WorkbookPart> workbookPart(Parts &parts, const Relationships &rels, QString *error)
{
    const QString partName = QStringLiteral("xl/workbook.xml");
    const std::optional<QByteArray> part = parts.get(partName, true, error);
    if (!part)
        return std::nullopt;
    WorkbookPart out;
    QXmlStreamReader x(*part);
    while (!x.atEnd()) {
        readToken(x);
        if (x.isStartElement() && x.name() == u"definedName") {
            const QString name = x.attributes().value(QLatin1String("name")).toString();
            const bool local = x.attributes().hasAttribute(QLatin1String("localSheetId"));
            const QString ref = x.readElementText();
            if (!local && !name.startsWith(QLatin1String("_xlnm.")))
                if (auto r = rangeOf(name, ref))
                    out.ranges << *r;
        } else if (x.isStartElement() && x.name() == u"sheet") {
            out.names << x.attributes().value(QLatin1String("name")).toString();
            QString rel;
            for (const QXmlStreamAttribute &a : x.attributes())
                if (a.name() == u"id")
                    rel = a.value().toString();
            out.parts << rels.targets.value(rel, QStringLiteral("xl/worksheets/sheet%1.xml").arg(out.names.size()));
        }
    }
    if (partFailed(*part, partName, x, error))
        return std::nullopt;
    return out;
}

// How one sheet is read: up to which row (0-based, exclusive), with the progress told
// before each row.
struct SheetRead {
    int rowLimit = kMaxRows;
    const std::function<bool(qint64, qint64)> &progress;
    qsizetype cellsBefore = 0; // of the sheets read before it
    // Not empty: the cells are handed here, not kept.
    const std::function<void(int, int, XlsxCell &&)> &cells;
};

// A sheet's cells and column widths from its part, read in pieces so that the part is
// never held as text of twice its size. A reference outside the sheet, or a shared text
// the table lacks, is a damaged part.
std::optional<XlsxSheet> sheetOf(const QString &name, const QByteArray &part, const QStringList &shared,
                                 const SheetRead &how, int *formulaCount, QString *error)
{
    XlsxSheet sheet;
    sheet.name = name;
    QBuffer in;
    in.setData(part);
    in.open(QIODevice::ReadOnly);
    QXmlStreamReader x(&in);
    QPair<int, int> at{0, 0};
    // A row or cell may leave out its reference: it follows the one before.
    int row = -1, nextColumn = 0;
    int widthsUpTo = 0; // the last column (from 1) a width is given for
    XlsxCell cell;
    qsizetype handed = 0; // cells handed to how.cells
    bool inCell = false, inPhonetic = false;
    QString damaged;
    bool done = false;
    while (!x.atEnd() && damaged.isEmpty() && !done) {
        readToken(x);
        if (x.isStartElement()) {
            if (x.name() == u"row") {
                if (how.progress && !how.progress(std::min<qint64>(in.pos(), part.size()), part.size())) {
                    damaged = kXlsxCancelled;
                    break;
                }
                const QString r = x.attributes().value(QLatin1String("r")).toString();
                const std::optional<int> n = r.isEmpty() ? std::optional<int>(row + 1) : rowOf(r);
                if (!n || *n >= kMaxRows)
                    damaged = kBadRow.arg(sheet.name);
                else if (*n >= how.rowLimit)
                    done = true;
                else
                    row = *n;
                nextColumn = 0;
            } else if (x.name() == u"c") {
                inCell = true;
                cell = XlsxCell{};
                const QString r = x.attributes().value(QLatin1String("r")).toString();
                const auto ref = r.isEmpty() ? std::optional<QPair<int, int>>({qMax(row, 0), nextColumn}) : cellOf(r);
                if (!ref || ref->second >= kMaxColumns) {
                    damaged = kBadCell.arg(sheet.name);
                    break;
                }
                if (ref->first >= how.rowLimit) {
                    done = true;
                    break;
                }
                at = *ref;
                nextColumn = at.second + 1;
                row = at.first;
                cell.type = cellType(x.attributes().value(QLatin1String("t")));
                cell.style = x.attributes().value(QLatin1String("s")).toInt();
            } else if (x.name() == u"col") {
                // Column ranges follow each other without overlapping: of a range over
                // columns given already only those after them count, so that a range
                // repeated many times costs nothing.
                const int mn = x.attributes().value(QLatin1String("min")).toInt(),
                          mx = qMin(x.attributes().value(QLatin1String("max")).toInt(), kMaxColumns);
                const double width = x.attributes().value(QLatin1String("width")).toDouble();
                for (int c = qMax(mn, widthsUpTo + 1); c <= mx; ++c)
                    sheet.colWidths[c - 1] = width;
                widthsUpTo = qMax(widthsUpTo, mx);
            } else if (inCell && x.name() == u"f") {
                cell.formula = true;
                ++*formulaCount;
            } else if (inCell && x.name() == u"v") {
                cell.cached = true;
                const QString v = x.readElementText();
                if (cell.type == u"s") {
                    const std::optional<QString> text = sharedText(shared, v);
                    if (!text)
                        damaged = kBadSharedText.arg(sheet.name);
                    cell.value = text.value_or(QString());
                } else {
                    cell.value = cell.type == u"str" ? unescapedText(v) : v;
                }
            } else if (inCell && x.name() == u"rPh") {
                inPhonetic = true;
            } else if (inCell && x.name() == u"t" && !inPhonetic) {
                cell.value += unescapedText(x.readElementText());
            }
        } else if (x.isEndElement() && x.name() == u"rPh") {
            inPhonetic = false;
        } else if (x.isEndElement() && x.name() == u"c") {
            if (how.cells) {
                how.cells(at.first, at.second, std::move(cell));
                ++handed;
            } else {
                sheet.cells.insert(at, cell);
            }
            inCell = false;
            if (how.cellsBefore + handed + sheet.cells.size() > kMaxCells)
                damaged = kXlsxTooLarge;
        }
    }
    if (damaged.isEmpty() && !done && x.hasError())
        damaged = kBadSheet.arg(sheet.name);
    if (!damaged.isEmpty()) {
        if (error)
            *error = damaged;
        return std::nullopt;
    }
    return sheet;
}

// Which sheets a read takes (indexes into the workbook's list) and up to which row.
struct Chosen {
    QVector<int> sheets;
    int rowLimit = kMaxRows;
};

// Every sheet, or the one that `only` names: the sheet of that name, else the sheet of
// the block of that name.
std::optional<Chosen> chosenSheets(const WorkbookPart &wb, const XlsxReadOptions &o)
{
    Chosen out;
    if (o.only.isEmpty()) {
        for (int s = 0; s < wb.names.size(); ++s)
            out.sheets << s;
        return out;
    }
    if (const qsizetype s = wb.names.indexOf(o.only); s >= 0) {
        out.sheets << int(s);
        out.rowLimit = o.firstRowOnly ? 1 : kMaxRows;
        return out;
    }
    for (const XlsxRange &r : wb.ranges)
        if (r.name == o.only) {
            const qsizetype s = wb.names.indexOf(r.sheet);
            if (s < 0)
                continue;
            out.sheets << int(s);
            out.rowLimit = o.firstRowOnly ? r.top + 1 : kMaxRows;
            return out;
        }
    return std::nullopt;
}

} // namespace

std::optional<XlsxSheetList> readXlsxSheetList(const QString &path, QString *error)
{
    QString why;
    // The parts as large as a read of one sheet takes them (handing its cells over): a
    // listing that held its sheets to a part kept whole refused, as too large, a workbook
    // whose sheet that read takes.
    std::optional<Parts> parts = Parts::open(path, false, &why, kMaxHandedPart);
    std::optional<Relationships> rels;
    std::optional<WorkbookPart> wb;
    if (parts && (rels = relationships(*parts, &why)))
        wb = workbookPart(*parts, *rels, &why);
    if (!wb) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return XlsxSheetList{wb->names, wb->ranges};
}

std::optional<XlsxBook> readXlsx(const QString &path, QString *error) { return readXlsx(path, {}, error); }

std::optional<XlsxBook> readXlsx(const QString &path, const XlsxReadOptions &options, QString *error)
{
    const auto fail = [&](const QString &why) -> std::optional<XlsxBook> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString why;
    const bool handing = !options.only.isEmpty() && options.cells;
    std::optional<Parts> parts = Parts::open(path, options.only.isEmpty(), &why, handing ? kMaxHandedPart : kMaxPart);
    if (!parts)
        return fail(why);
    const std::optional<Relationships> rels = relationships(*parts, &why);
    if (!rels)
        return fail(why);
    std::optional<QStringList> shared;
    // A read handing its cells over keeps no shared texts' part beside their list.
    if (const auto part = parts->get(rels->sharedPart, !handing, &why))
        shared = sharedStrings(*part, rels->sharedPart, &why);
    if (!shared)
        return fail(why);
    const std::optional<WorkbookPart> wb = workbookPart(*parts, *rels, &why);
    if (!wb)
        return fail(why);
    const std::optional<Chosen> chosen = chosenSheets(*wb, options);
    if (!chosen)
        return fail(kXlsxNoSheet);
    // The styles tell which numbers are dates; a reader of one sheet keeps them as well.
    // Damaged, they would tell it of some styles only, and dates would read as numbers.
    const QString stylesName = QStringLiteral("xl/styles.xml");
    const std::optional<QByteArray> styles = parts->get(stylesName, true, &why);
    if (!styles || !wellFormed(*styles, stylesName, &why))
        return fail(why);

    const std::function<void(int, int, XlsxCell &&)> handed = handing ? options.cells : nullptr;
    XlsxBook book;
    book.ranges = wb->ranges;
    qsizetype cells = 0;
    for (int s : chosen->sheets) {
        const SheetRead how{chosen->rowLimit, options.progress, cells, handed};
        std::optional<XlsxSheet> sheet;
        if (const auto part = parts->get(wb->parts[s], false, &why))
            sheet = sheetOf(wb->names[s], *part, *shared, how, &book.formulaCount, &why);
        if (!sheet)
            return fail(why);
        cells += sheet->cells.size();
        book.sheets.append(std::move(*sheet));
    }
    book.files = std::move(parts->files);
    return book;
}

} // namespace vendrel::client
