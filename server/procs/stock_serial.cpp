// SPDX-License-Identifier: GPL-3.0-or-later
// Serial bills (family 2, kind 9), saved and audited in one call.
//
// The bill save inserts an inbound bill's serial records as its rows (st_editsn answers
// each record's id in @insnid) and each second number (SN2) of a record as a row of
// "sn2,ingoodssn1detailid"; an outbound bill marks chosen records in stock with its out
// row ("outreferbilltype=..,outreferbillid=..,outreferdetailid=..,outgoodssnid=<bill>"
// on "goodssn1detailid=<id>") and their SN2 records ("outgoodssn1detailid=<record>" on
// "goodssn2detailid=<id>").
//
// The audit (also the check step of every save, so that no serial bill stays open)
// checks the whole bill: each quoted row is an audited movement of goods with checksn 1
// in the bill's direction (serials::movementRows) in one of the operator's stores, not
// serialised in that direction by
// another bill, with a whole quantity equal to its number of records; inbound numbers
// are unique per goods among the records in stock (case-insensitive, in one width:
// full-width forms are kept half-width; blanks at the end no part of a number and
// dropped), hold no comma nor a character no list shows (a tab, a no-break blank) and
// take at most 100 bytes; a second
// number equals no number in stock of that goods (a second number of a record gone out
// is not in stock); outbound records are in stock, of the row's goods, chosen once, with
// second numbers of their own, and all their second numbers leave with them. An inbound record's list
// of second numbers (sn2) is the server's, made from the second numbers saved with it.
// The bill's remark takes at most 100 bytes (a Chinese character two). A stock bill
// whose movement a serial record names is not un-audited.
#include "server/procs/stock_serial.h"

#include "common/decimal.h"
#include "common/serialtext.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/procedures.h"
#include "server/core/session.h"
#include "server/core/stockledger.h"
#include "server/core/tableregistry.h"

#include <QRegularExpression>

namespace vendrel::server::serials {

namespace {

constexpr int kSeries = 42;

const QString kNoBill = QStringLiteral("单据不存在，请刷新后重试！");
const QString kBadAction = QStringLiteral("操作类型错误！");
const QString kBadType = QStringLiteral("单据类型错误！");
const QString kAlreadyAudited = QStringLiteral("单据已审核！");
using bills::kNoRows;
const QString kNoRecord = QStringLiteral("序列号记录不存在，请刷新后重试！");
const QString kNoMovement = QStringLiteral("引用的业务明细不存在或未审核！");
const QString kNotSerialised = QStringLiteral("产品【%1】不需要录入序列号！");
const QString kAlreadyDone = QStringLiteral("业务单据【%1】的产品【%2】已录入序列号！");
const QString kFraction = QStringLiteral("产品【%1】的数量不是整数，不能录入序列号！");
const QString kCount = QStringLiteral("产品【%1】的数量为%2，序列号个数为%3，请检查！");
const QString kEmpty = QStringLiteral("序列号不能为空！");
const QString kComma = QStringLiteral("序列号【%1】不能包含逗号！");
const QString kInvisible = QStringLiteral("序列号【%1】含有不可见的字符！");
const QString kTooLong = QStringLiteral("序列号【%1】超过100个字节！");
const QString kExists = QStringLiteral("序列号【%1】已存在！");
const QString kGone = QStringLiteral("序列号【%1】已出库！");
const QString kTwice = QStringLiteral("序列号【%1】重复选择！");
const QString kOtherGoods = QStringLiteral("序列号【%1】不是产品【%2】的序列号！");
const QString kNotItsSn2 = QStringLiteral("第二序列号【%1】不属于所选序列号【%2】！");
const QString kSerialised = QStringLiteral("该单据已录入序列号，不能反审核！");
const QString kSn2TooLong = QStringLiteral("序列号【%1】的第二序列号超过2000个字符！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
// The remark's width in bytes as the entry counts them (st_goodssn.remark).
constexpr int kRemarkBytes = 100;
// The width of a record's list of second numbers (st_goodssn1detail.sn2).
constexpr qsizetype kSn2ListChars = 2000;

bills::BillTables tables()
{
    return {QStringLiteral("st_goodssn"),
            QStringLiteral("goodssnid"),
            QStringLiteral("st_goodssn1detail"),
            QStringLiteral("goodssn1detailid"),
            {QStringLiteral("billcode"), QStringLiteral("billstate"), QStringLiteral("empid"), QStringLiteral("empdate")},
            {QStringLiteral("billstate"), QStringLiteral("outreferbilltype"), QStringLiteral("outreferbillid"),
             QStringLiteral("outreferdetailid"), QStringLiteral("outgoodssnid")}};
}

// Bytes as the system code page counts them: ASCII 1, every other character 2.
int systemBytes(const QString &s)
{
    int n = 0;
    for (const QChar c : s)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

// A number as it is kept (vendrel::keptSerial): in one width, without the blanks at its
// end. Two numbers are the same in the form vendrel::comparableSerial gives; numbers on
// file are compared in it as they stand, so that one saved in full width before clashes
// with its half-width form.
QString withoutTrailingBlanks(const QString &s) { return vendrel::keptSerial(s); }
QString comparable(const QString &s) { return vendrel::comparableSerial(s); }

struct Head {
    int type = 0;
    int state = 0;
    QString remark;
};

Head head(ProcCall &p, qint64 id)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select billtype, billstate, remark from st_goodssn where goodssnid = ?"), {id});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoBill);
    return {r.rows.first().value(0).toInt(), r.rows.first().value(1).toInt(), r.rows.first().value(2).toString()};
}

int create(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const QString code = bills::drawBillCode(p, kSeries);
        const qint64 id = bills::insertHeader(p, tables(), {QStringLiteral("billcode"), QStringLiteral("billstate")},
                                              {code, 0});
        const int type = head(p, id).type;
        if (type != 0 && type != 1)
            throw bills::BillRefused(kBadType);
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

// "'text',id" for the columns "sn2,ingoodssn1detailid": an SN2 piece and its record.
// The values are read by their place, so the list names those two columns in that order
// and no other: a list naming them the other way round would file a number as a record.
void insertSn2(ProcCall &p, qint64 id)
{
    const gate::Fragment columns =
        bills::gateOf(p.db)->columnList(QStringLiteral("st_goodssn2detail"), p.text(QStringLiteral("@strFldName")));
    if (!columns || columns.names.size() != 2 ||
        columns.names[0].compare(QLatin1String("sn2"), Qt::CaseInsensitive) != 0 ||
        columns.names[1].compare(QLatin1String("ingoodssn1detailid"), Qt::CaseInsensitive) != 0)
        throw bills::BillRefused(kBadAction);
    static const QRegularExpression form(QStringLiteral("^'((?:[^']|'')*)',(\\d+)$"));
    const auto m = form.match(p.text(QStringLiteral("@strFldContent")));
    if (!m.hasMatch())
        throw bills::BillRefused(kBadAction);
    // Kept without the blanks at its end, and refused here by its bytes as at the audit:
    // past its column it would fail the insert.
    const QString sn2 = withoutTrailingBlanks(m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")));
    if (systemBytes(sn2) > 100)
        throw bills::BillRefused(kTooLong.arg(sn2));
    const qint64 record = m.captured(2).toLongLong();
    if (p.db.scalar(QStringLiteral("select count(*) from st_goodssn1detail where goodssn1detailid = ? and goodssnid = ?"),
                    {record, id})
            .toLongLong() == 0)
        throw bills::BillRefused(kNoRecord);
    p.db.exec(QStringLiteral("insert into st_goodssn2detail (ingoodssn1detailid, sn2, outgoodssn1detailid, billstate) "
                             "values (?, ?, 0, 0)"),
              {record, sn2});
}

// "<key>=<whole number>" as a row condition.
qint64 keyOf(const QString &condition, const QString &key)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\w+)\\s*=\\s*(\\d+)\\s*$"));
    const auto m = form.match(condition);
    if (!m.hasMatch() || m.captured(1).compare(key, Qt::CaseInsensitive) != 0)
        return 0;
    return m.captured(2).toLongLong();
}

// The out row marked on a chosen record: only the out triple and this bill.
void markRecord(ProcCall &p, qint64 id, qint64 record)
{
    static const QRegularExpression piece(QStringLiteral("^\\s*(\\w+)\\s*=\\s*(-?\\d+)\\s*$"));
    static const QStringList allowed{QStringLiteral("outreferbilltype"), QStringLiteral("outreferbillid"),
                                     QStringLiteral("outreferdetailid"), QStringLiteral("outgoodssnid")};
    QHash<QString, qint64> set;
    for (const QString &s : p.text(QStringLiteral("@strFldContent")).split(QLatin1Char(','))) {
        const auto m = piece.match(s);
        const QString column = m.captured(1).toLower();
        if (!m.hasMatch() || !allowed.contains(column) || set.contains(column))
            throw bills::BillRefused(kBadAction);
        set.insert(column, m.captured(2).toLongLong());
    }
    if (set.size() != allowed.size() || set.value(QStringLiteral("outgoodssnid")) != id)
        throw bills::BillRefused(kBadAction);
    const RowPacket r = p.db.query(
        QStringLiteral("select sn1, billstate, outgoodssnid from st_goodssn1detail where goodssn1detailid = ?"), {record});
    if (r.rows.isEmpty())
        throw bills::BillRefused(kNoRecord);
    const QString sn1 = r.rows.first().value(0).toString();
    if (r.rows.first().value(1).toInt() != 0)
        throw bills::BillRefused(kGone.arg(sn1));
    if (r.rows.first().value(2).toLongLong() == id)
        throw bills::BillRefused(kTwice.arg(sn1));
    p.db.exec(QStringLiteral("update st_goodssn1detail set outreferbilltype = ?, outreferbillid = ?, outreferdetailid = "
                             "?, outgoodssnid = ? where goodssn1detailid = ?"),
              {set.value(QStringLiteral("outreferbilltype")), set.value(QStringLiteral("outreferbillid")),
               set.value(QStringLiteral("outreferdetailid")), id, record});
}

// A second number leaves with its own record, chosen on this bill. A refusal names the
// second number and the record it was chosen with: a row may hold many.
void markSn2(ProcCall &p, qint64 id, qint64 sn2)
{
    const qint64 record = keyOf(p.text(QStringLiteral("@strFldContent")), QStringLiteral("outgoodssn1detailid"));
    const RowPacket s =
        p.db.query(QStringLiteral("select s.sn2, s.ingoodssn1detailid, s.billstate from st_goodssn2detail s where "
                                  "s.goodssn2detailid = ?"),
                   {sn2});
    const RowPacket r = p.db.query(
        QStringLiteral("select sn1, outgoodssnid from st_goodssn1detail where goodssn1detailid = ?"), {record});
    if (s.rows.isEmpty() || r.rows.isEmpty())
        throw bills::BillRefused(kNoRecord);
    const QString text = s.rows.first().value(0).toString();
    if (s.rows.first().value(1).toLongLong() != record || r.rows.first().value(1).toLongLong() != id)
        throw bills::BillRefused(kNotItsSn2.arg(text, r.rows.first().value(0).toString()));
    if (s.rows.first().value(2).toInt() != 0)
        throw bills::BillRefused(kGone.arg(text));
    p.db.exec(QStringLiteral("update st_goodssn2detail set outgoodssn1detailid = ? where goodssn2detailid = ?"),
              {record, sn2});
}

int edit(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        if (head(p, id).state != 0)
            throw bills::BillRefused(QStringLiteral("单据已审核，不能修改！"));
        const int flag = p.integer(QStringLiteral("@iFlag2"));
        if (flag == 1 && p.text(QStringLiteral("@strFldName")).contains(QStringLiteral("ingoodssn1detailid"))) {
            insertSn2(p, id);
        } else if (flag == 1) {
            if (head(p, id).type != 0)
                throw bills::BillRefused(kBadAction);
            p.out(QStringLiteral("@insnid"), bills::insertDetail(p, tables()));
        } else if (flag == 2) {
            const QString condition = p.text(QStringLiteral("@strCondition"));
            if (const qint64 sn2 = keyOf(condition, QStringLiteral("goodssn2detailid")); sn2 > 0)
                markSn2(p, id, sn2);
            else if (const qint64 record = keyOf(condition, QStringLiteral("goodssn1detailid"));
                     record > 0 && head(p, id).type == 1)
                markRecord(p, id, record);
            else
                throw bills::BillRefused(kBadAction);
        } else {
            throw bills::BillRefused(kBadAction);
        }
        return 0;
    });
}

// ---------------------------------------------------------------- the audit

struct Quoted {
    int type = 0;
    qint64 bill = 0, row = 0, goods = 0;
    QString goodsName, billCode;
    int records = 0;
};

QString direction(bool inbound) { return inbound ? QStringLiteral("in") : QStringLiteral("out"); }

// The quoted rows of the bill with their number of records.
QList<Quoted> quotedRows(ProcCall &p, qint64 id, bool inbound)
{
    const QString d = direction(inbound);
    const RowPacket r = p.db.query(
        QStringLiteral("select %1referbilltype, %1referbillid, %1referdetailid, count(*) from st_goodssn1detail where "
                       "%2 = ? group by %1referbilltype, %1referbillid, %1referdetailid")
            .arg(d, inbound ? QStringLiteral("goodssnid") : QStringLiteral("outgoodssnid")),
        {id});
    QList<Quoted> out;
    for (const auto &row : r.rows)
        out << Quoted{.type = row.value(0).toInt(),
                      .bill = row.value(1).toLongLong(),
                      .row = row.value(2).toLongLong(),
                      .records = int(row.value(3).toLongLong())};
    return out;
}

// A quoted row: an audited movement of serialised goods of the direction, not serialised
// yet by another bill, with as many records as its whole quantity; the goods of every
// record its own.
void checkQuoted(ProcCall &p, qint64 id, bool inbound, Quoted &q)
{
    const RowPacket m = p.db.query(
        QStringLiteral("select a.by_goodsid, a.by_qty, a.by_billcode, b.name, b.checksn, a.by_storeid from (%1) a join "
                       "aa_goods b on "
                       "b.goodsid = a.by_goodsid where a.by_referbilltype = ? and a.by_referbillid = ? and "
                       "a.by_referdetailid = ?")
            .arg(movementRows(inbound)),
        {q.type, q.bill, q.row});
    if (m.rows.size() != 1)
        throw bills::BillRefused(kNoMovement);
    const auto &mv = m.rows.first();
    q.goods = mv.value(0).toLongLong();
    q.billCode = mv.value(2).toString();
    q.goodsName = mv.value(3).toString();
    if (mv.value(4).toInt() != 1)
        throw bills::BillRefused(kNotSerialised.arg(q.goodsName));
    // The numbers of a store's movements are its storekeepers' to enter.
    if (const QString why = stock::storeRefusal(p, mv.value(5).toLongLong()); !why.isEmpty())
        throw bills::BillRefused(why);
    const QString d = direction(inbound);
    const QString mine = inbound ? QStringLiteral("goodssnid") : QStringLiteral("outgoodssnid");
    if (p.db.scalar(QStringLiteral("select count(*) from st_goodssn1detail where %1referbilltype = ? and %1referbillid = "
                                   "? and %1referdetailid = ? and %2 <> ?")
                        .arg(d, mine),
                    {q.type, q.bill, q.row, id})
            .toLongLong() > 0)
        throw bills::BillRefused(kAlreadyDone.arg(q.billCode, q.goodsName));
    const Decimal qty = Decimal::fromVariant(mv.value(1));
    if (!(qty == qty.rounded(0)))
        throw bills::BillRefused(kFraction.arg(q.goodsName));
    if (!(Decimal::fromInt(q.records) == qty))
        throw bills::BillRefused(kCount.arg(q.goodsName, qty.rounded(0).toString()).arg(q.records));
    const RowPacket other = p.db.query(
        QStringLiteral("select sn1 from st_goodssn1detail where %1 = ? and %2referbilltype = ? and %2referbillid = ? and "
                       "%2referdetailid = ? and goodsid <> ?")
            .arg(mine, d),
        {id, q.type, q.bill, q.row, q.goods});
    if (!other.rows.isEmpty())
        throw bills::BillRefused(kOtherGoods.arg(other.rows.first().value(0).toString(), q.goodsName));
}

// The bill's numbers and second numbers are kept half-width and lose the blanks at
// their end, before they are checked and listed; numbers of other bills stay as filed.
void trimNumbers(ProcCall &p, qint64 id)
{
    for (const auto &row :
         p.db.query(QStringLiteral("select goodssn1detailid, sn1 from st_goodssn1detail where goodssnid = ?"), {id})
             .rows) {
        const QString sn1 = row.value(1).toString();
        if (const QString kept = withoutTrailingBlanks(sn1); kept != sn1)
            p.db.exec(QStringLiteral("update st_goodssn1detail set sn1 = ? where goodssn1detailid = ?"),
                      {kept, row.value(0)});
    }
    for (const auto &row : p.db.query(QStringLiteral("select s.goodssn2detailid, s.sn2 from st_goodssn2detail s join "
                                                     "st_goodssn1detail r on r.goodssn1detailid = s.ingoodssn1detailid "
                                                     "where r.goodssnid = ?"),
                                      {id})
                               .rows) {
        const QString sn2 = row.value(1).toString();
        if (const QString kept = withoutTrailingBlanks(sn2); kept != sn2)
            p.db.exec(QStringLiteral("update st_goodssn2detail set sn2 = ? where goodssn2detailid = ?"),
                      {kept, row.value(0)});
    }
}

// Inbound numbers: present, every character one a list shows, no comma, at most 100 bytes, unique per goods among the
// records in stock; second numbers clash with no number in stock of the goods. Blanks
// at the end of a number on file count no more than at the end of a new one.
void checkInboundNumbers(ProcCall &p, qint64 id)
{
    trimNumbers(p, id);
    const RowPacket r = p.db.query(
        QStringLiteral("select goodssn1detailid, goodsid, sn1 from st_goodssn1detail where goodssnid = ?"), {id});
    // The numbers and second numbers of each goods of the bill in stock or on this bill,
    // in the form they compare in, with how often each stands (the number itself counts
    // once). Read once per goods: the database cannot fold the widths.
    QHash<qint64, QHash<QString, int>> numbersOf;
    auto standing = [&](qint64 goods, const QString &number) {
        auto known = numbersOf.find(goods);
        if (known == numbersOf.end()) {
            QHash<QString, int> counts;
            for (const char *sql :
                 {"select sn1 from st_goodssn1detail where goodsid = ? and (billstate = 0 or goodssnid = ?)",
                  "select s.sn2 from st_goodssn2detail s join st_goodssn1detail r on r.goodssn1detailid = "
                  "s.ingoodssn1detailid where r.goodsid = ? and ((s.billstate = 0 and r.billstate = 0) or "
                  "r.goodssnid = ?)"})
                for (const auto &row : p.db.query(QString::fromLatin1(sql), {goods, id}).rows)
                    ++counts[comparable(row.value(0).toString())];
            known = numbersOf.insert(goods, counts);
        }
        return known->value(comparable(number));
    };
    auto checkNumber = [&](qint64 goods, const QString &number) {
        if (number.trimmed().isEmpty())
            throw bills::BillRefused(kEmpty);
        if (vendrel::serialHasInvisible(number))
            throw bills::BillRefused(kInvisible.arg(number));
        if (number.contains(QLatin1Char(',')))
            throw bills::BillRefused(kComma.arg(number));
        if (systemBytes(number) > 100)
            throw bills::BillRefused(kTooLong.arg(number));
        if (standing(goods, number) > 1)
            throw bills::BillRefused(kExists.arg(number));
    };
    for (const auto &row : r.rows) {
        const qint64 goods = row.value(1).toLongLong();
        checkNumber(goods, row.value(2).toString());
        for (const auto &s : p.db.query(QStringLiteral("select sn2 from st_goodssn2detail where ingoodssn1detailid = ?"),
                                        {row.value(0)})
                                 .rows)
            checkNumber(goods, s.value(0).toString());
    }
}

// Each inbound record lists its second numbers (sn2, joined by ",") as the server
// wrote them: the entry sends them apart from the record, which it saves without that
// list, and a list a client sent would not be the record's own.
void listSecondNumbers(ProcCall &p, qint64 id)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select goodssn1detailid, sn1 from st_goodssn1detail where goodssnid = ?"), {id});
    for (const auto &row : r.rows) {
        QStringList list;
        for (const auto &s : p.db.query(QStringLiteral("select sn2 from st_goodssn2detail where ingoodssn1detailid = ? "
                                                       "order by goodssn2detailid"),
                                        {row.value(0)})
                                 .rows)
            list << s.value(0).toString();
        const QString text = list.join(QLatin1Char(','));
        if (text.size() > kSn2ListChars)
            throw bills::BillRefused(kSn2TooLong.arg(row.value(1).toString()));
        p.db.exec(QStringLiteral("update st_goodssn1detail set sn2 = ? where goodssn1detailid = ?"), {text, row.value(0)});
    }
}

int audit(ProcCall &p)
{
    return bills::guarded(p, [&] {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const Head h = head(p, id);
        // The check step of a save audits the bill, and the save's audit step that follows
        // finds it audited by this very call; a bill audited before is refused.
        const QString auditedNow = QStringLiteral("st_goodssn.audited:%1").arg(id);
        if (h.state != 0) {
            if (bills::callMemo().contains(auditedNow))
                return 0;
            throw bills::BillRefused(kAlreadyAudited);
        }
        // The database's column counts characters on PostgreSQL and nothing on SQLite.
        if (textWidth(h.remark) > kRemarkBytes)
            throw bills::BillRefused(kRemarkTooLong);
        const bool inbound = h.type == 0;
        QList<Quoted> quoted = quotedRows(p, id, inbound);
        if (quoted.isEmpty())
            throw bills::BillRefused(kNoRows);
        for (Quoted &q : quoted)
            checkQuoted(p, id, inbound, q);
        if (inbound) {
            checkInboundNumbers(p, id);
            listSecondNumbers(p, id);
        } else {
            p.db.exec(QStringLiteral("update st_goodssn1detail set billstate = 1 where outgoodssnid = ?"), {id});
            // Every second number of a leaving record leaves with it, chosen or not (only the
            // chosen ones name it as the record they went out with): one left "in stock"
            // could never be chosen again and would clash with the unit coming back.
            p.db.exec(QStringLiteral("update st_goodssn2detail set billstate = 1 where ingoodssn1detailid in (select "
                                     "goodssn1detailid from st_goodssn1detail where outgoodssnid = ?)"),
                      {id});
        }
        bills::stampAudited(p, QStringLiteral("st_goodssn"), QStringLiteral("goodssnid"), id);
        bills::callMemo().insert(auditedNow, true);
        return 0;
    });
}

// ---------------------------------------------------------------- the empty layouts

// tt_st_goodssn_create: @i1 0 the bill rows' layout, 1 the serial records' (key first).
RowPacket layout(int which)
{
    const auto field = [](const char *name, FieldType type, int size = 0) {
        return FieldDesc{QString::fromLatin1(name), type, size};
    };
    RowPacket rows;
    if (which == 0)
        rows.fields = {field("referbilltype", FieldType::Integer), field("referbillid", FieldType::Integer),
                       field("referdetailid", FieldType::Integer), field("goodsid", FieldType::Integer),
                       field("by_referbillname", FieldType::String, 50), field("by_referbillcode", FieldType::String, 50),
                       field("by_goodsno", FieldType::String, 50),       field("by_goodsname", FieldType::String, 100),
                       field("by_goodsmodal", FieldType::String, 100),   field("by_goodsunit", FieldType::String, 20),
                       field("by_qty", FieldType::Decimal),              field("by_sn", FieldType::String, 2000)};
    else
        rows.fields = {field("goodssn1detailid", FieldType::Integer), field("inreferbilltype", FieldType::Integer),
                       field("inreferbillid", FieldType::Integer),    field("inreferdetailid", FieldType::Integer),
                       field("outreferbilltype", FieldType::Integer), field("outreferbillid", FieldType::Integer),
                       field("outreferdetailid", FieldType::Integer), field("goodsid", FieldType::Integer),
                       field("sn1", FieldType::String, 100),          field("sn2", FieldType::String, 2000),
                       field("sn2id", FieldType::String, 2000),       field("goodssn2detailid", FieldType::Integer),
                       field("outgoodssn2detailid", FieldType::Integer)};
    return rows;
}

// ---------------------------------------------------------------- the reversal guard

// The serial codes of a stock bill's movements, and how its id is kept: a work order's
// lines are kept by their work order line (aa_workdetail), the rest by the bill id.
QString namedBy(db::Connection &db, int family, int kind, qint64 billId)
{
    QString codes;
    QString bill = QStringLiteral("= ?");
    if (family == bills::Stock) {
        switch (kind) {
        case 0: codes = QStringLiteral("1, 2, 3, 10, 11"); break;
        case 2: codes = QStringLiteral("5"); break;
        case 3: codes = QStringLiteral("6, 7"); break;
        case 8: codes = QStringLiteral("9"); break;
        default: return QString();
        }
    } else if (family == 50 && (kind == 0 || kind == 1)) {
        codes = QString::number(12 + kind);
        bill = QStringLiteral("in (select workdetailid from aa_workdetail where referbillid = ? and billtype = %1)")
                   .arg(kind);
    } else {
        return QString();
    }
    const qint64 n =
        db.scalar(QStringLiteral("select count(*) from st_goodssn1detail where (inreferbilltype in (%1) and inreferbillid "
                                 "%2) or (outreferbilltype in (%1) and outreferbillid %2 and billstate = 1)")
                      .arg(codes, bill),
                  {billId, billId})
            .toLongLong();
    return n > 0 ? kSerialised : QString();
}

const stock::GuardRegistrar guard("serial numbers", namedBy);

const bool registered = (registerSerialKind(), true);

} // namespace

void registerSerialKind()
{
    auto &procs = ProcedureRegistry::instance();
    procs.add(QStringLiteral("st_goodssn_create"), create);
    procs.add(bills::kSerialProcedure, edit);
    procs.add(QStringLiteral("st_goodssn_audit"), audit);
    procs.add(QStringLiteral("tt_st_goodssn_create"), [](ProcCall &p) {
        p.rows = layout(int(p.integer(QStringLiteral("@i1"))));
        return 0;
    });
    bills::registerKind(bills::Stock, bills::kSerialKind, bills::Step::Create, QStringLiteral("st_goodssn_create"));
    bills::registerKind(bills::Stock, bills::kSerialKind, bills::Step::Edit, bills::kSerialProcedure);
    bills::registerKind(bills::Stock, bills::kSerialKind, bills::Step::Check, QStringLiteral("st_goodssn_audit"));
    bills::registerKind(bills::Stock, bills::kSerialKind, bills::Step::Audit, QStringLiteral("st_goodssn_audit"));
    // 序列号录入 saves and audits in one call under 2202307.
    const QStringList save{QStringLiteral("2202307")};
    tables::Registry::instance().add(
        tables::BillRule{.family = bills::Stock, .kind = bills::kSerialKind, .add = save, .change = save, .audit = save});
}

QString movementRows(bool inbound, bool inJournalOrder)
{
    const PartnerColumns partner = partnerColumns(QStringLiteral("p"), true);
    // Each journal line of a bill row that crossed the company's border, by its code, with
    // the partner of the document or of the work order's order.
    return QStringLiteral(
               "select j.stockjournalid as by_journalid, "
               "case when j.family = 50 then 12 + j.kind when j.kind = 0 then (case when io.referbilltype = 0 then 10 "
               "when io.referbilltype in (1, 21) then 1 when io.referbilltype in (2, 22) then 2 "
               "when io.referbilltype in (3, 23) then 3 else 11 end) when j.kind = 2 then 5 "
               "when j.kind = 3 then 6 + dc.billtype else 9 end as by_referbilltype, "
               "case when j.family = 50 then gd.workdetailid else j.billid end as by_referbillid, "
               "j.detailid as by_referdetailid, j.goodsid as by_goodsid, j.storeid as by_storeid, "
               "abs(j.qty) as by_qty, "
               "case when j.family = 50 then (case when j.kind = 0 then '安装工单' else '维修工单' end) "
               "when j.kind = 0 then (case when io.referbilltype = 0 then (case when io.billtype = 0 then '其他入库' "
               "else '其他出库' end) when io.referbilltype in (1, 21) then '采购' when io.referbilltype in (2, 22) "
               "then "
               "'零售' when io.referbilltype in (3, 23) then '批发' else '配送工程' end) when j.kind = 2 then '盘点' "
               "when j.kind = 3 then (case when dc.billtype = 0 then '拆卸' else '组装' end) else '退废品' end "
               "as by_billname, "
               "coalesce(io.billcode, bl.billcode, dc.billcode, dr.billcode, wd.billcode) as by_billcode, "
               "coalesce(io.billdate, bl.billdate, dc.billdate, dr.billdate, wd.billdate) as by_billdate, "
               "%2 as by_company, %3 as by_linkman, %4 as by_phone, %5 as by_invoiceno "
               "from st_stockjournal j "
               "left join st_inout io on j.family = 2 and j.kind = 0 and io.inoutid = j.billid "
               "left join st_bal bl on j.family = 2 and j.kind = 2 and bl.balid = j.billid "
               "left join st_discombin dc on j.family = 2 and j.kind = 3 and dc.discombinid = j.billid "
               "left join st_draw dr on j.family = 2 and j.kind = 8 and dr.drawid = j.billid "
               "left join aa_goodsdetail gd on j.family = 50 and gd.goodsdetailid = j.detailid "
               "left join aa_workdetail wd on wd.workdetailid = gd.workdetailid "
               "%6 "
               "where j.qty %1 0 and ((%7 = 2 and (j.kind in (0, 2, 3) or (j.kind = 8 and dr.billtype = 2 and "
               "j.qty > 0))) or (%7 = 50 and j.kind in (0, 1)))")
        .arg(inbound ? QStringLiteral(">") : QStringLiteral("<"), partner.name, partner.linkman, partner.phone,
             partner.invoiceno, partnerJoins(QStringLiteral("io"), QStringLiteral("p"), QStringLiteral("wd")),
             inJournalOrder ? QStringLiteral("+j.family") : QStringLiteral("j.family"));
}

QString partnerJoins(const QString &inout, const QString &prefix, const QString &work)
{
    QString joins = QStringLiteral("left join ss_sale %2sa on %1.referbilltype in (2, 3, 22, 23) and %2sa.saleid = "
                                   "%1.referbillid left join pp_purchase %2pu on %1.referbilltype in (1, 21) and "
                                   "%2pu.purchaseid = %1.referbillid ")
                        .arg(inout, prefix);
    QString partner = QStringLiteral("%1sa.customerid, %1pu.providerid").arg(prefix);
    if (!work.isEmpty()) {
        joins += QStringLiteral("left join ex_express %2xe on %1.referbilltype in (4, 5, 24, 25) and %2xe.expressid = "
                                "%1.referbillid left join ep_engineering %2pe on %1.referbilltype = 26 and "
                                "%2pe.engineeringid = %1.referbillid left join is_install %2wi on %3.billtype = 0 and "
                                "%2wi.installid = %3.referbillid left join rp_repair %2wr on %3.billtype = 1 and "
                                "%2wr.repairid = %3.referbillid ")
                     .arg(inout, prefix, work);
        partner += QStringLiteral(", %1xe.customerid, %1pe.customerid, %1wi.customerid, %1wr.customerid").arg(prefix);
    }
    return joins + QStringLiteral("left join aa_company %1co on %1co.companyid = coalesce(%2)").arg(prefix, partner);
}

PartnerColumns partnerColumns(const QString &prefix, bool withOrders)
{
    // At most one document of a row joins: its own contact and phone come first.
    QStringList documents{QStringLiteral("sa")};
    if (withOrders)
        documents << QStringLiteral("xe") << QStringLiteral("pe") << QStringLiteral("wi") << QStringLiteral("wr");
    QString linkman, phone;
    for (const QString &d : documents) {
        linkman += QStringLiteral("nullif(%1%2.linkman, ''), ").arg(prefix, d);
        phone += QStringLiteral("nullif(%1%2.phone, ''), ").arg(prefix, d);
        if (d == QLatin1String("wi") || d == QLatin1String("wr") || d == QLatin1String("xe"))
            phone += QStringLiteral("nullif(%1%2.mobile, ''), ").arg(prefix, d);
    }
    QString invoice = QStringLiteral("%1sa.invoiceno, %1pu.invoiceno, ").arg(prefix);
    if (withOrders)
        invoice += QStringLiteral("%1xe.invoiceno, %1pe.invoiceno, %1wi.invoiceno, %1wr.invoiceno, ").arg(prefix);
    return {QStringLiteral("coalesce(%1co.name, '')").arg(prefix),
            QStringLiteral("coalesce(%2%1co.linkman, '')").arg(prefix, linkman),
            QStringLiteral("coalesce(%2%1co.phone, %1co.mobile, '')").arg(prefix, phone),
            QStringLiteral("coalesce(%2'')").arg(invoice)};
}

} // namespace vendrel::server::serials
