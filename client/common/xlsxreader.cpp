// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/xlsxreader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtEndian>
#include <zlib.h>

namespace vendrel::client {

namespace {
quint16 u16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// A sheet of 50,000 rows by some thirty columns comes near this; a larger part is
// refused as too large (the windows ask for the file to be split) rather than read into
// many times its size in memory, as is a package built to exhaust memory.
constexpr quint32 kMaxPart = 64u << 20;
// All parts together, and the package file itself: entries of the central directory may
// share one compressed part, so that a small file states any number of large parts.
constexpr quint64 kMaxPackage = 256u << 20;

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
    if (outSize < 0 || quint64(outSize) > kMaxPart)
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
std::optional<QVector<ZipEntry>> zipEntries(const QByteArray &zip, QString *why)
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
        *why = kNoDirectory;
        if (quint64(local) + 30 > quint64(zip.size()) || u32(zip, local) != 0x04034b50)
            return std::nullopt;
        z.data = local + 30 + u16(zip, local + 26) + u16(zip, local + 28);
        *why = kBadPart;
        if (quint64(z.data) + z.csize > quint64(zip.size()) || (z.method == 0 && z.csize != z.usize))
            return std::nullopt;
        total += z.usize;
        *why = kXlsxTooLarge;
        if (z.usize > kMaxPart || total > kMaxPackage)
            return std::nullopt;
        entries << z;
    }
    return entries;
}

} // namespace

std::optional<QMap<QString, QByteArray>> unzip(const QByteArray &zip, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<QMap<QString, QByteArray>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString why;
    const std::optional<QVector<ZipEntry>> entries = zipEntries(zip, &why);
    if (!entries)
        return fail(why);
    QMap<QString, QByteArray> files;
    for (const ZipEntry &z : *entries) {
        const QByteArray raw = zip.mid(z.data, z.csize);
        std::optional<QByteArray> out;
        if (z.method == 0)
            out = raw;
        else if (z.method == 8)
            out = inflateRaw(raw, z.usize);
        else
            return fail(kUnknownCompression);
        if (!out)
            return fail(kBadPart);
        // A spoiled byte of a stored part (or one that still inflates) is caught here.
        if (quint32(crc32(0, reinterpret_cast<const Bytef *>(out->constData()), uInt(out->size()))) != z.crc)
            return fail(kBadChecksum);
        files.insert(z.name, *out);
    }
    return files;
}

namespace {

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

// A part by its name, which a package compares without regard to case.
QByteArray partOf(const XlsxBook &book, const QString &name)
{
    if (const auto it = book.files.constFind(name); it != book.files.cend())
        return *it;
    for (auto it = book.files.cbegin(); it != book.files.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return *it;
    return {};
}

// The shared texts (when a writer uses them), in their order.
std::optional<QStringList> sharedStrings(const XlsxBook &book, const QString &partName, QString *error)
{
    const QByteArray part = partOf(book, partName);
    QXmlStreamReader x(part);
    QStringList shared;
    QString cur;
    bool inSi = false, inPhonetic = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"si") {
            inSi = true;
            cur.clear();
        } else if (x.name() == u"rPh") {
            // The reading of the text (a phonetic run) is no part of the text.
            inPhonetic = x.isStartElement();
        } else if (x.isStartElement() && x.name() == u"t" && inSi && !inPhonetic) {
            cur += unescapedText(x.readElementText());
        } else if (x.isEndElement() && x.name() == u"si") {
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

} // namespace

std::optional<XlsxBook> readXlsx(const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) -> std::optional<XlsxBook> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(kXlsxUnreadable);
    if (quint64(f.size()) > kMaxPackage)
        return fail(kXlsxTooLarge);
    auto files = unzip(f.readAll(), error);
    if (!files)
        return std::nullopt;
    XlsxBook book;
    book.files = *files;
    // Sheet names in workbook order, each with its part: by the workbook's relationships
    // where it names them, else sheet1.xml ... in that order; the shared texts likewise.
    QHash<QString, QString> targets;
    QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
    {
        const QString partName = QStringLiteral("xl/_rels/workbook.xml.rels");
        const QByteArray part = partOf(book, partName);
        QXmlStreamReader x(part);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"Relationship") {
                QString target = x.attributes().value(QLatin1String("Target")).toString();
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                target = QDir::cleanPath(target);
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(), target);
                if (x.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/sharedStrings")))
                    sharedPart = target;
            }
        }
        if (partFailed(part, partName, x, error))
            return std::nullopt;
    }
    const std::optional<QStringList> shared = sharedStrings(book, sharedPart, error);
    if (!shared)
        return std::nullopt;
    QStringList names, parts;
    {
        const QString partName = QStringLiteral("xl/workbook.xml");
        const QByteArray part = partOf(book, partName);
        QXmlStreamReader x(part);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"definedName") {
                const QString name = x.attributes().value(QLatin1String("name")).toString();
                const bool local = x.attributes().hasAttribute(QLatin1String("localSheetId"));
                const QString ref = x.readElementText();
                if (!local && !name.startsWith(QLatin1String("_xlnm.")))
                    if (auto r = rangeOf(name, ref))
                        book.ranges << *r;
            } else if (x.isStartElement() && x.name() == u"sheet") {
                names << x.attributes().value(QLatin1String("name")).toString();
                QString rel;
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == u"id")
                        rel = a.value().toString();
                parts << targets.value(rel, QStringLiteral("xl/worksheets/sheet%1.xml").arg(names.size()));
            }
        }
        if (partFailed(part, partName, x, error))
            return std::nullopt;
    }
    for (int s = 0; s < names.size(); ++s) {
        XlsxSheet sheet;
        sheet.name = names[s];
        QXmlStreamReader x(partOf(book, parts[s]));
        QPair<int, int> at{0, 0};
        // A row or cell may leave out its reference: it follows the one before.
        int row = -1, nextColumn = 0;
        int widthsUpTo = 0; // the last column (from 1) a width is given for
        XlsxCell cell;
        bool inCell = false, inPhonetic = false;
        // A reference outside the sheet, or a shared text the table lacks, is a damaged part.
        QString damaged;
        while (!x.atEnd() && damaged.isEmpty()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == u"row") {
                    const QString r = x.attributes().value(QLatin1String("r")).toString();
                    const std::optional<int> n = r.isEmpty() ? std::optional<int>(row + 1) : rowOf(r);
                    if (!n || *n >= kMaxRows)
                        damaged = kBadRow.arg(sheet.name);
                    else
                        row = *n;
                    nextColumn = 0;
                } else if (x.name() == u"c") {
                    inCell = true;
                    cell = XlsxCell{};
                    const QString r = x.attributes().value(QLatin1String("r")).toString();
                    const auto ref =
                        r.isEmpty() ? std::optional<QPair<int, int>>({qMax(row, 0), nextColumn}) : cellOf(r);
                    if (!ref || ref->second >= kMaxColumns) {
                        damaged = kBadCell.arg(sheet.name);
                        break;
                    }
                    at = *ref;
                    nextColumn = at.second + 1;
                    row = at.first;
                    cell.type = x.attributes().value(QLatin1String("t")).toString();
                    if (cell.type.isEmpty())
                        cell.type = QStringLiteral("n");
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
                    ++book.formulaCount;
                } else if (inCell && x.name() == u"v") {
                    cell.cached = true;
                    const QString v = x.readElementText();
                    if (cell.type == u"s") {
                        const std::optional<QString> text = sharedText(*shared, v);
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
                sheet.cells.insert(at, cell);
                inCell = false;
            }
        }
        if (!damaged.isEmpty())
            return fail(damaged);
        if (x.hasError())
            return fail(kBadSheet.arg(sheet.name));
        book.sheets.append(sheet);
    }
    return book;
}

} // namespace vendrel::client
