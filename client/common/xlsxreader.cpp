// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/xlsxreader.h"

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

// No part of a workbook the import windows read comes near this; a larger one is no
// workbook of ours (or a package built to exhaust memory).
constexpr quint32 kMaxPart = 64u << 20;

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
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

constexpr int kMaxColumns = 16384; // XFD, the last column a sheet has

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

std::optional<QMap<QString, QByteArray>> unzip(const QByteArray &zip, QString *error)
{
    auto fail = [&](const char *why) -> std::optional<QMap<QString, QByteArray>> {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    qsizetype eocd = -1;
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 22 - 65535; --i)
        if (u32(zip, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0)
        return fail("no end of central directory");
    const int entries = u16(zip, eocd + 10);
    qsizetype p = u32(zip, eocd + 16);
    QMap<QString, QByteArray> files;
    for (int e = 0; e < entries; ++e) {
        if (p + 46 > zip.size() || u32(zip, p) != 0x02014b50)
            return fail("bad central directory");
        const int method = u16(zip, p + 10);
        const quint32 csize = u32(zip, p + 20), usize = u32(zip, p + 24);
        const int nlen = u16(zip, p + 28), xlen = u16(zip, p + 30), clen = u16(zip, p + 32);
        const quint32 local = u32(zip, p + 42);
        if (p + 46 + nlen > zip.size())
            return fail("bad central directory");
        const QString name = QString::fromUtf8(zip.mid(p + 46, nlen));
        p += 46 + nlen + xlen + clen;
        if (quint64(local) + 30 > quint64(zip.size()) || u32(zip, local) != 0x04034b50)
            return fail("bad local header");
        const qsizetype data = local + 30 + u16(zip, local + 26) + u16(zip, local + 28);
        if (quint64(data) + csize > quint64(zip.size()) || usize > kMaxPart)
            return fail("bad entry size");
        const QByteArray raw = zip.mid(data, csize);
        if (method == 0) {
            files.insert(name, raw);
        } else if (method == 8) {
            auto out = inflateRaw(raw, usize);
            if (!out)
                return fail("inflate failed");
            files.insert(name, *out);
        } else {
            return fail("unknown compression");
        }
    }
    return files;
}

std::optional<XlsxBook> readXlsx(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    auto files = unzip(f.readAll(), error);
    if (!files)
        return std::nullopt;
    XlsxBook book;
    book.files = *files;
    // Shared strings (when a writer uses them).
    QStringList shared;
    {
        QXmlStreamReader x(book.files.value(QStringLiteral("xl/sharedStrings.xml")));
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
    }
    // Sheet names in workbook order, each with its part: by the workbook's relationships
    // where it names them, else sheet1.xml ... in that order.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(book.files.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"Relationship") {
                QString target = x.attributes().value(QLatin1String("Target")).toString();
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
    }
    QStringList names, parts;
    {
        QXmlStreamReader x(book.files.value(QStringLiteral("xl/workbook.xml")));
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
    }
    for (int s = 0; s < names.size(); ++s) {
        XlsxSheet sheet;
        sheet.name = names[s];
        QXmlStreamReader x(book.files.value(parts[s]));
        QPair<int, int> at{0, 0};
        // A row or cell may leave out its reference: it follows the one before.
        int row = -1, nextColumn = 0;
        XlsxCell cell;
        bool inCell = false, inPhonetic = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == u"row") {
                    const QString r = x.attributes().value(QLatin1String("r")).toString();
                    row = r.isEmpty() ? row + 1 : r.toInt() - 1;
                    nextColumn = 0;
                } else if (x.name() == u"c") {
                    inCell = true;
                    cell = XlsxCell{};
                    const QString r = x.attributes().value(QLatin1String("r")).toString();
                    at = r.isEmpty() ? QPair<int, int>{qMax(row, 0), nextColumn} : cellRef(r);
                    nextColumn = at.second + 1;
                    row = at.first;
                    cell.type = x.attributes().value(QLatin1String("t")).toString();
                    if (cell.type.isEmpty())
                        cell.type = QStringLiteral("n");
                    cell.style = x.attributes().value(QLatin1String("s")).toInt();
                } else if (x.name() == u"col") {
                    const int mn = x.attributes().value(QLatin1String("min")).toInt(), mx = x.attributes().value(QLatin1String("max")).toInt();
                    for (int c = qMax(mn, 1); c <= qMin(mx, kMaxColumns); ++c)
                        sheet.colWidths[c - 1] = x.attributes().value(QLatin1String("width")).toDouble();
                } else if (inCell && x.name() == u"f") {
                    cell.formula = true;
                    ++book.formulaCount;
                } else if (inCell && x.name() == u"v") {
                    const QString v = x.readElementText();
                    cell.value = cell.type == u"s" ? shared.value(v.toInt()) : cell.type == u"str" ? unescapedText(v) : v;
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
        if (x.hasError()) {
            if (error)
                *error = x.errorString();
            return std::nullopt;
        }
        book.sheets.append(sheet);
    }
    return book;
}

} // namespace vendrel::client
