// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/stock/serialentry.h"
#include "client/common/devicefile.h"

#include "client/common/textutil.h"
#include "common/serialtext.h"

#include <QRegularExpression>

#include <limits>
#include <optional>

namespace vendrel::client::stock {

namespace {

// Decides which serial numbers may join a bill row and turns the accepted ones into the text
// arrays of a save request. The entry functions take typed text, a numeric range or file lines,
// test each value against a shared UsedNumbers and record what they accept in it at once, so a
// value also clashes with those accepted earlier in the same call. Their answer carries the new
// rows, the values passed over and a refusal; the caller appends the rows. Before a save, the
// refusal functions compare counts with quantities, and then the header and row builders lay out
// the request by position.
const QString kTooMany = QStringLiteral("已生成和将要生成的序列号之和大于实际使用数量，请重新填写！");
const QString kTooManyTyped = QStringLiteral("已输入和将要输入的序列号之和大于实际使用数量，请重新填写！");
const QString kInvisible1 = QStringLiteral("序列号1中含有不可见的字符，请重新填写！");
const QString kInvisible2 = QStringLiteral("序列号2中含有不可见的字符，请重新填写！");
constexpr int kMaxBytes = 100;

// Measured as the server keeps the number (vendrel::keptSerial).
bool tooLong(const QString &s) { return toGbk(keptSerial(s)).size() > kMaxBytes; }

// A number of blanks only (ideographic ones too) is no number.
bool blank(const QString &s) { return s.trimmed().isEmpty(); }

// A character no list shows, in the number as the server keeps it (a tab, a line break
// inside it): the save would refuse it.
bool invisible(const QString &s) { return serialHasInvisible(keptSerial(s)); }

// Why a generated value is passed over, or empty.
QString fault(const QString &value, bool first, const UsedNumbers &used)
{
    // A comma is the separator of joined second numbers (see secondPieces), so a value holding one
    // would later fall apart into two. Blank values are not tested here: a generated value has at
    // least one digit, and typeSerials filters blanks before it calls.
    if (value.contains(QLatin1Char(',')))
        return QStringLiteral("，含有逗号字符！");
    if (invisible(value))
        return QStringLiteral("，含有不可见的字符！");
    if (tooLong(value))
        return QStringLiteral("，太长！");
    // Both branches give the same answer now, as firstUsed passes on to secondUsed; the flag keeps
    // the two roles apart for the caller.
    if (first ? used.firstUsed(value) : used.secondUsed(value))
        return QStringLiteral("，重复！");
    return {};
}

// A bound of a generated range: a whole number of any length, typed in digits (an input
// method's full-width ones too), as its digits without leading zeros. A twenty-digit
// number (a SIM card's) ranges as a short one does; a sign is no part of a serial number.
std::optional<QString> bound(const QString &text)
{
    // Width is changed first and blanks trimmed after, so the digit test below sees the bare
    // number.
    const QString t = halfWidthSerial(text).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The test is on '0' to '9' and not on QChar::isDigit, which also accepts digits of other
    // scripts; next() does arithmetic on the Latin-1 code and needs these ten characters.
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    qsizetype zeros = 0;
    // The last digit is left alone even when it is zero: "007" gives "7", and "000" gives "0"
    // rather than an empty text. Without leading zeros, below() can compare by length first.
    while (zeros + 1 < t.size() && t.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return t.mid(zeros);
}

// a < b for bounds.
bool below(const QString &a, const QString &b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

// b - a for bounds a <= b; one that a whole number cannot hold counts as the largest,
// more than any row's quantity.
qint64 difference(const QString &a, const QString &b)
{
    // Subtraction digit by digit from the right, with a shorter a read as if padded with zeros.
    // 1000 - 998: 0-8 is -8, written 2 with a borrow; 0-1-9 is -10, written 0 with a borrow,
    // twice; 1-1 is 0. The result "0002" reads as 2.
    QString d(b.size(), QLatin1Char('0'));
    int borrow = 0;
    for (qsizetype i = b.size() - 1, j = a.size() - 1; i >= 0; --i, --j) {
        // v lies between -10 and 9, so adding 10 when it is negative always gives one digit.
        int v = b.at(i).digitValue() - borrow - (j >= 0 ? a.at(j).digitValue() : 0);
        borrow = v < 0 ? 1 : 0;
        d[i] = QChar(QLatin1Char(char('0' + v + 10 * borrow)));
    }
    // The conversion fails only when the difference itself is too large, not the bounds: two
    // twenty-digit bounds nine apart still give 9.
    bool ok = false;
    const qint64 v = d.toLongLong(&ok);
    return ok ? v : std::numeric_limits<qint64>::max();
}

// The bound one above n.
QString next(QString n)
{
    // Works from the right: a 9 becomes 0 and carries on, another digit goes up by one and ends
    // the walk. "199" gives "200"; "99" turns to "00" and gets a 1 in front, "100". An empty text
    // gives "1", which generateSerials meets when there are no second numbers and does not use.
    for (qsizetype i = n.size() - 1; i >= 0; --i) {
        if (n.at(i) != QLatin1Char('9')) {
            n[i] = QChar(QLatin1Char(char(n.at(i).toLatin1() + 1)));
            return n;
        }
        n[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + n;
}

SerialEntryResult refused(const QString &why, const char *focus)
{
    // The answer has no rows, so a caller that gets it before anything was recorded has nothing to
    // undo. The focus is a field's name as text, which the editor maps to its own widget.
    SerialEntryResult r;
    r.refusal = why;
    r.focus = QString::fromLatin1(focus);
    return r;
}

QString numbered(const QString &prefix, const QString &n, int width, const QString &suffix)
{
    // Padding does not shorten: width 3 makes "7" into "007" but leaves "1000" as it is.
    return prefix + n.rightJustified(width, QLatin1Char('0')) + suffix;
}

// A line up to its first blank.
QString cut(const QString &line)
{
    // Looks for the plain space only, so a tab stays in the number and is met by the
    // invisible-character test. A line that begins with a space comes out empty, and the import
    // then skips it.
    const int blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

} // namespace

// Numbers are held in the form the server compares them in (vendrel::comparableSerial).
void UsedNumbers::addFirst(const QString &sn1) { m_first << comparableSerial(sn1); }

// Nothing is checked here; callers ask secondUsed first. The list may hold a number twice if it is
// added twice.
void UsedNumbers::addSecond(const QString &sn2) { m_second << comparableSerial(sn2); }

// A first number clashes with a second number too: the save refuses a number that
// stands as another unit's second number of the goods.
bool UsedNumbers::firstUsed(const QString &sn1) const { return secondUsed(sn1); }

bool UsedNumbers::secondUsed(const QString &sn2) const
{
    // Converted once, then looked up in both lists, so spellings the server takes as equal are
    // found as equal here.
    const QString c = comparableSerial(sn2);
    return m_first.contains(c) || m_second.contains(c);
}

// Takes out one occurrence: a number recorded twice stays in use until it is removed twice. A
// number not recorded changes nothing.
void UsedNumbers::removeFirst(const QString &sn1) { m_first.removeOne(comparableSerial(sn1)); }

// Like removeFirst, on the second numbers' own list, so a number must be removed in the role it
// was added in.
void UsedNumbers::removeSecond(const QString &sn2) { m_second.removeOne(comparableSerial(sn2)); }

// All bounds and counts are tested before the first value is made, so a refusal leaves used as it
// was. After that point a bad value is listed and passed over, and the others still go in.
SerialEntryResult generateSerials(const SerialRange &g, int rowsNow, int rowQty, UsedNumbers &used)
{
    const auto start1 = bound(g.start1);
    if (!start1)
        return refused(QStringLiteral("序列号1起始有误，请重新填写！"), "start1");
    const auto end1 = bound(g.end1);
    if (!end1)
        return refused(QStringLiteral("序列号1截止有误，请重新填写！"), "end1");
    if (below(*end1, *start1))
        return refused(QStringLiteral("序列号1起始和截止有误，请重新填写！"), "start1");
    // Counted without adding to the span, which may be as large as a number holds.
    const qint64 span1 = difference(*start1, *end1);
    // The range makes span1 + 1 values, so this is span1 + 1 > rowQty - rowsNow written without
    // the addition. With quantity 10 and 4 rows, 1 to 6 (span 5) passes and 1 to 7 (span 6) is
    // refused.
    if (span1 >= qint64(rowQty) - rowsNow)
        return refused(kTooMany, "start1");
    QString start2;
    qint64 span2 = -1; // -1: no second numbers
    // Both bounds must be filled for second numbers to be made; with either one empty the rows get
    // first numbers alone, without a message.
    if (!g.start2.trimmed().isEmpty() && !g.end2.trimmed().isEmpty()) {
        const auto s2 = bound(g.start2);
        if (!s2)
            return refused(QStringLiteral("序列号2起始有误，请重新填写！"), "start2");
        const auto e2 = bound(g.end2);
        if (!e2)
            return refused(QStringLiteral("序列号2截止有误，请重新填写！"), "end2");
        if (below(*e2, *s2))
            return refused(QStringLiteral("序列号2起始和截止有误，请重新填写！"), "start2");
        // More second numbers than first would have no row to go to. Fewer are accepted, and the
        // later rows stay without one.
        if (difference(*s2, *e2) > span1)
            return refused(QStringLiteral("序列号2所生成数量大于序列号1数量，请重新填写！"), "end2");
        start2 = *s2;
        span2 = difference(*s2, *e2);
    }
    // The width is taken from the texts as typed, because bound() has dropped the leading zeros:
    // 0001 to 12 has width 4 and makes 0001 up to 0012.
    const int width1 = int(std::max(g.start1.size(), g.end1.size()));
    const int width2 = int(std::max(g.start2.size(), g.end2.size()));
    SerialEntryResult r;
    QString n1 = *start1, n2 = start2;
    // Both numbers step on each turn, a continue included, so pairs keep their offset: with starts
    // 5 and 50, if 6 is passed over, 7 still gets 52. Counting i instead of comparing n1 makes the
    // end exact.
    for (qint64 i = 0; i <= span1; ++i, n1 = next(n1), n2 = next(n2)) {
        const QString sn1 = numbered(g.prefix1, n1, width1, g.suffix1);
        if (const QString why = fault(sn1, true, used); !why.isEmpty()) {
            r.listed << QStringLiteral("序列号1：") + sn1 + why;
            continue;
        }
        // Recorded before the second number is tested, so a second number equal to its own first
        // number counts as used.
        used.addFirst(sn1);
        SerialRow row{sn1, {}};
        if (i <= span2) {
            const QString sn2 = numbered(g.prefix2, n2, width2, g.suffix2);
            // A second number passed over does not cost the row, which goes in with its first
            // number alone.
            if (const QString why = fault(sn2, false, used); !why.isEmpty()) {
                r.listed << QStringLiteral("序列号2：") + sn2 + why;
            } else {
                used.addSecond(sn2);
                row.sn2 << sn2;
            }
        }
        r.rows << row;
    }
    return r;
}

SerialEntryResult importSerials(const QStringList &firstLines, const QStringList *secondLines, int rowsNow, int rowQty,
                                UsedNumbers &used)
{
    SerialEntryResult r;
    int rows = rowsNow;
    // One index serves both files, so a skipped first line also skips the second file's line of
    // that index and later pairs stay together.
    for (int i = 0; i < firstLines.size(); ++i) {
        const QString sn1 = cut(firstLines[i]);
        if (sn1.trimmed().isEmpty())
            continue; // an empty line is no serial number
        // Returns a copy of r with the rows gathered so far; used holds those rows too, so the
        // caller must append them even when there is a refusal.
        const auto stop = [&](const QString &why, const char *focus) {
            r.refusal = why;
            r.focus = QString::fromLatin1(focus);
            return r;
        };
        if (sn1.contains(QLatin1Char(',')))
            return stop(QStringLiteral("序列号1中含有逗号字符，请查询！"), "file1");
        if (invisible(sn1))
            return stop(QStringLiteral("序列号1中含有不可见的字符，请查询！"), "file1");
        if (rows + 1 > rowQty)
            return stop(kTooManyTyped, "file1");
        if (used.firstUsed(sn1))
            return stop(QStringLiteral("序列号1：") + sn1 + QStringLiteral("，重复！"), "file1");
        // The first number is recorded and its row added before its second number is read. A
        // refused second number therefore stops the import with that row kept, without it.
        used.addFirst(sn1);
        ++rows;
        r.rows << SerialRow{sn1, {}};
        // value(i) gives an empty text past the end, so a second file shorter than the first
        // leaves the remaining rows without second numbers.
        const QString sn2 = secondLines ? cut(secondLines->value(i)) : QString();
        if (sn2.trimmed().isEmpty())
            continue;
        if (sn2.contains(QLatin1Char(',')))
            return stop(QStringLiteral("序列号2中含有逗号字符，请查询！"), "file2");
        if (invisible(sn2))
            return stop(QStringLiteral("序列号2中含有不可见的字符，请查询！"), "file2");
        if (used.secondUsed(sn2))
            return stop(QStringLiteral("序列号2：") + sn2 + QStringLiteral("，重复！"), "file2");
        used.addSecond(sn2);
        r.rows.last().sn2 << sn2;
    }
    return r;
}

SerialEntryResult typeSerial(const QString &sn1, const QString *sn2, int rowsNow, int rowQty, UsedNumbers &used)
{
    // The tests from here to the quantity change nothing, so the user can correct the text and
    // enter it again.
    if (blank(sn1))
        return refused(QStringLiteral("序列号1不能为空，请重新填写！"), "sn1");
    if (sn1.contains(QLatin1Char(',')))
        return refused(QStringLiteral("序列号1中含有逗号字符，请重新填写！"), "sn1");
    if (invisible(sn1))
        return refused(kInvisible1, "sn1");
    if (tooLong(sn1))
        return refused(QStringLiteral("序列号1太长，请重新填写！"), "sn1");
    if (sn2 && sn2->contains(QLatin1Char(',')))
        return refused(QStringLiteral("序列号2中含有逗号字符，请重新填写！"), "sn2");
    if (sn2 && invisible(*sn2))
        return refused(kInvisible2, "sn2");
    if (sn2 && tooLong(*sn2))
        return refused(QStringLiteral("序列号2太长，请重新填写！"), "sn2");
    if (rowsNow + 1 > rowQty)
        return refused(kTooManyTyped, "sn2");
    if (used.firstUsed(sn1))
        return refused(QStringLiteral("序列号1：") + sn1 + QStringLiteral("，重复！"), "");
    // As in the generator, recorded first so that a second number equal to sn1 is found in use and
    // listed.
    used.addFirst(sn1);
    SerialEntryResult r;
    r.rows << SerialRow{sn1, {}};
    if (sn2 && !blank(*sn2)) {
        if (used.secondUsed(*sn2)) {
            r.listed << QStringLiteral("序列号2：") + *sn2 + QStringLiteral("，重复！");
        } else {
            used.addSecond(*sn2);
            r.rows.last().sn2 << *sn2;
        }
    }
    return r;
}

QString withoutLineEnd(const QString &text)
{
    // Static, so the expression is built once. The removal works on a copy because remove()
    // changes the text in place.
    static const QRegularExpression end(QStringLiteral("(\r\n|\r|\n)$"));
    return QString(text).remove(end);
}

QStringList numbersOfField(const QString &text)
{
    static const QRegularExpression ends(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lines = withoutLineEnd(text).split(ends);
    // A single line goes back as it is, even blank, so that the caller's own test for an empty
    // number can answer.
    if (lines.size() == 1)
        return lines;
    QStringList out;
    for (const QString &l : lines)
        if (!blank(l))
            out << l;
    // The list is never empty, so callers may count on one entry: a paste of blank lines gives one
    // empty text.
    return out.isEmpty() ? QStringList{QString()} : out;
}

SerialEntryResult typeSerials(const QString &sn1Text, const QString *sn2Text, int rowsNow, int rowQty,
                              UsedNumbers &used)
{
    static const QRegularExpression ends(QStringLiteral("\r\n|\r|\n"));
    const QStringList firsts = withoutLineEnd(sn1Text).split(ends);
    QVector<int> numbered; // the lines that hold a number
    for (int i = 0; i < firsts.size(); ++i)
        if (!blank(firsts[i]))
            numbered << int(i);
    // split() returns at least one piece, so first() exists even for an empty field; typeSerial
    // then refuses the blank.
    if (numbered.size() <= 1) {
        const QString sn1 = numbered.isEmpty() ? firsts.first() : firsts[numbered.first()];
        const QString sn2 = sn2Text ? withoutLineEnd(*sn2Text) : QString();
        return typeSerial(sn1, sn2Text ? &sn2 : nullptr, rowsNow, rowQty, used);
    }
    // Counts each number typed, including those that would be passed over below, and refuses
    // before any is recorded.
    if (rowsNow + numbered.size() > rowQty)
        return refused(kTooManyTyped, "sn1");
    // Without a second field this list is empty and value(i) below gives an empty text for each
    // row.
    const QStringList seconds = sn2Text ? withoutLineEnd(*sn2Text).split(ends) : QStringList();
    SerialEntryResult r;
    r.several = true;
    for (int i : numbered) {
        const QString &sn1 = firsts[i];
        if (const QString why = fault(sn1, true, used); !why.isEmpty()) {
            r.listed << QStringLiteral("序列号1：") + sn1 + why;
            continue;
        }
        used.addFirst(sn1);
        r.rows << SerialRow{sn1, {}};
        const QString sn2 = seconds.value(i);
        if (blank(sn2))
            continue;
        if (const QString why = fault(sn2, false, used); !why.isEmpty()) {
            r.listed << QStringLiteral("序列号2：") + sn2 + why;
        } else {
            used.addSecond(sn2);
            r.rows.last().sn2 << sn2;
        }
    }
    return r;
}

// Only answers; used is not changed, so the caller must call addSecond after accepting the number.
QString secondNumberRefusal(const QString &sn2, const UsedNumbers &used)
{
    if (blank(sn2))
        return QStringLiteral("序列号2不能为空，请重新填写！");
    if (sn2.contains(QLatin1Char(',')))
        return QStringLiteral("序列号2中含有逗号字符，请重新填写！");
    if (invisible(sn2))
        return kInvisible2;
    if (tooLong(sn2))
        return QStringLiteral("序列号2太长，请重新填写！");
    if (used.secondUsed(sn2))
        return QStringLiteral("序列号2：") + sn2 + QStringLiteral("，重复！");
    return {};
}

QString serialAcceptRefusal(int rowCount, int rowQty, bool inbound)
{
    // For a quantity of 5, a list of 6 is refused here and one of 3 by the next test, while 5 and
    // 0 pass. An empty list is allowed so that a row's numbers can be taken away again.
    if (rowCount > rowQty)
        return inbound ? QStringLiteral("进库的序列号大于实际使用数量，请重新填写！")
                       : QStringLiteral("将离库的序列号大于实际使用数量，请重新填写！");
    if (rowCount > 0 && rowCount != rowQty)
        return inbound ? QStringLiteral("进库的序列号与实际使用数量不符，请重新填写！")
                       : QStringLiteral("将离库的序列号与实际使用数量不符，请重新填写！");
    return {};
}

QString serialDisplayText(const QVector<std::pair<QString, QString>> &firstWithSeconds)
{
    QStringList parts;
    // The two-argument arg() fills both places in one pass, so a "%2" inside sn1 is not taken for
    // a place to fill.
    for (const auto &[sn1, sn2] : firstWithSeconds)
        parts << (sn2.isEmpty() ? QStringLiteral("[%1]").arg(sn1) : QStringLiteral("[%1,%2]").arg(sn1, sn2));
    return parts.join(QStringLiteral("、"));
}

QStringList secondPieces(const QString &joined) { return joined.split(QLatin1Char(','), Qt::SkipEmptyParts); }

QString serialSaveRefusal(const QString &remark, const QVector<SerialBillRow> &rows,
                          const QVector<SerialRecord> &records)
{
    // Counted in GBK bytes, where a Chinese character takes two: fifty of them fill the limit.
    if (toGbk(remark).size() > 100)
        return QStringLiteral("备注内容太长！");
    if (rows.isEmpty())
        return QStringLiteral("明细不能为空，请新增！");
    // Row by row, so that numbers of one row never make up for another's, and a
    // fractional quantity never matches any count.
    for (const SerialBillRow &row : rows) {
        // Each comparison adds 1 or 0, so n is the number of records naming this row by type, bill
        // and detail together.
        int n = 0;
        for (const SerialRecord &rec : records)
            n += rec.type == row.type && rec.bill == row.bill && rec.detail == row.detail;
        if (double(n) != row.qty)
            return QStringLiteral("明细数量与序列号数量不符，请编辑！");
    }
    // The loop above misses a record that names no row. With three records, one of them naming no
    // row, quoted is 2 against 3 and the bill is refused.
    int quoted = 0;
    for (const SerialRecord &rec : records)
        for (const SerialBillRow &row : rows)
            quoted += rec.type == row.type && rec.bill == row.bill && rec.detail == row.detail;
    if (quoted != records.size())
        return QStringLiteral("明细数量与序列号数量不符，请编辑！");
    return {};
}

namespace {

QString literal(const QString &s)
{
    // Doubles quotes inside the text, as SQL asks: it's becomes 'it''s'. Without this a quote in a
    // remark or serial number would end the literal early.
    return QLatin1Char('\'') + QString(s).replace(QStringLiteral("'"), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

QStringList serialSaveHeader(bool inbound, const QString &remark, const QDate &today, qint64 staffId, int records)
{
    QString columns = QStringLiteral("billdate,opid,billtype");
    QString values = literal(today.toString(QStringLiteral("yyyy-MM-dd"))) + QLatin1Char(',') +
                     QString::number(staffId) + QLatin1Char(',') +
                     (inbound ? QStringLiteral("0") : QStringLiteral("1"));
    // Columns and values must grow together, since they are matched by position.
    if (!remark.isEmpty()) {
        columns += QStringLiteral(",remark");
        values += QLatin1Char(',') + literal(remark);
    }
    // The entries are read by position, so none may be left out. The record count stands in the
    // eighth entry for inbound and in the ninth for outbound, with 0 in the other.
    return {QStringLiteral("2"),
            QStringLiteral("9"),
            QStringLiteral("1"),
            QStringLiteral("0"),
            QStringLiteral("goodssnid"),
            columns,
            values,
            QString::number(inbound ? records : 0),
            QString::number(inbound ? 0 : records),
            QStringLiteral("0"),
            QString::number(staffId),
            QStringLiteral("1"),
            QString()};
}

QStringList serialSaveRows(const QVector<SerialRecord> &records, bool inbound)
{
    // One flat list: two inbound records give ten entries, two outbound ones eight. An empty entry
    // still has to be sent to keep the positions.
    QStringList out;
    for (const SerialRecord &r : records) {
        // The serial texts are added after the arg() calls, so a % inside a number cannot be taken
        // for a place to fill.
        if (inbound) {
            // The record keeps its second-number text too: the serial query shows it.
            out << QStringLiteral("inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1,sn2")
                << QStringLiteral("%1,%2,%3,%4,").arg(r.type).arg(r.bill).arg(r.detail).arg(r.goods) + literal(r.sn1) +
                       QLatin1Char(',') + literal(r.sn2)
                << QStringLiteral("goodssn1detailid=0") << r.sn2 << QStringLiteral("goodssn1detailid");
        } else {
            out << QStringLiteral("outreferbillid=%1,outreferbilltype=%2,outreferdetailid=%3")
                       .arg(r.bill)
                       .arg(r.type)
                       .arg(r.detail)
                << r.sn2id << QString::number(r.id) << QStringLiteral("goodssn1detailid=%1").arg(r.id);
        }
    }
    return out;
}

bool readDeviceFile(const QString &path, QStringList *lines, QString *refusal)
{
    const auto refuse = [&](const QString &why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    // Cleared first, because an empty refusal together with false is how the caller knows that the
    // file could not be opened.
    if (refusal)
        refusal->clear();
    const DeviceFile f = readDeviceText(path);
    // On either failure *lines is left untouched.
    if (!f.opened)
        return false;
    if (!f.refusal.isEmpty())
        return refuse(f.refusal);
    // A line break at the end of the file gives one more, empty line, which the import skips.
    static const QRegularExpression ends(QStringLiteral("\r\n|\r|\n"));
    *lines = f.text.split(ends);
    return true;
}

} // namespace vendrel::client::stock
