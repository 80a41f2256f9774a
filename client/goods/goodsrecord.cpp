// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/goods/goodsrecord.h"

#include "client/common/textutil.h"
#include "client/frames/recorddialog.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace vendrel::client::goods {

namespace {

using K = GoodsKind;

constexpr GoodsColumn kColumns[] = {
    {"name", K::Text},
    {"tablecode", K::Code},
    {"fullname", K::Text},
    {"providerno", K::Text},
    {"goodsflag", K::FixedList},
    {"dispatchflag", K::FixedList},
    {"goodstypeid", K::Lookup},
    {"producingarea", K::Text},
    {"goodsmodal", K::Text},
    {"unitid", K::Lookup},
    {"brandid", K::Lookup},
    {"gradeid", K::Lookup},
    {"colorid", K::Lookup},
    {"dispatchamount", K::Number},
    {"dispatchrate", K::Number},
    {"prebatesflag", K::FixedList},
    {"prebatesamount", K::Number},
    {"prebatesrate", K::Number},
    {"srebatesflag", K::FixedList},
    {"srebatesamount", K::Number},
    {"srebatesrate", K::Number},
    {"providerdays", K::Whole},
    {"providerid", K::Lookup},
    {"storeid", K::Lookup},
    {"barcode", K::Text},
    {"usedevice", K::Text},
    {"remark", K::Text},
    {"pprice", K::Number},
    {"sprice", K::Number},
    {"highprice", K::Number},
    {"lowprice", K::Number},
    {"lprice1", K::Number},
    {"lprice2", K::Number},
    {"lprice3", K::Number},
    {"lprice4", K::Number},
    {"lprice5", K::Number},
    {"providerprice", K::Number},
    {"expressprice1", K::Number},
    {"expressprice2", K::Number},
    {"highsubsidy", K::Number},
    {"highchange", K::Number},
    {"highenvironmental", K::Number},
    {"warningdays", K::Whole},
    {"userdef1", K::Text},
    {"userdef2", K::Text},
    {"userdef3", K::Text},
    {"userdef4", K::Text},
    {"userdef5", K::Text},
    {"useflag", K::Flag},
    {"losestock", K::Flag},
    {"dismounting", K::Flag},
    {"pull", K::Flag},
    {"deliver", K::Flag},
    {"install", K::Flag},
    {"qift", K::Flag},
    {"checksn", K::Flag},
};

// The checks of a save after the full name and the code, in their order (pages 0
// 基本信息, 2 自定义); a limit of -1: the lookup must be chosen.
constexpr frames::FieldCheck kChecks[] = {
    {"Edit3", "name", 100, u"产品简称太长，请重新输入！", 0},
    {"Edit19", "providerno", 50, u"原厂编号太长，请重新输入！", 0},
    {"BoxProducingarea", "producingarea", 100, u"产地太长，请重新输入！", 0},
    {"Edit4", "goodsmodal", 100, u"规格型号太长，请重新输入！", 0},
    {"BoxStock1", "storeid", -1, u"默认仓库不能为空，请重新输入！", 0},
    {"Edit7", "barcode", 50, u"条码太长，请重新输入！", 0},
    {"Edit23", "usedevice", 500, u"适用机型太长，请重新输入！", 0},
    {"Edit8", "remark", 500, u"备注太长，请重新输入！", 0},
    {"ZDY1", "userdef1", 50, u"产品自定义1太长，请重新输入！", 2},
    {"ZDY2", "userdef2", 50, u"产品自定义2太长，请重新输入！", 2},
    {"ZDY3", "userdef3", 50, u"产品自定义3太长，请重新输入！", 2},
    {"ZDY4", "userdef4", 50, u"产品自定义4太长，请重新输入！", 2},
    {"ZDY5", "userdef5", 50, u"产品自定义5太长，请重新输入！", 2},
};

double number(const QString &text)
{
    double v = 0;
    frames::toNumber(text, &v);
    return v;
}

// The number as it leaves: a plain decimal as typed ("0.00" stays), any other text
// that reads as a finite number in its general form, anything else 0.
QString numberValue(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    const QString t = text.trimmed();
    if (plain.match(t).hasMatch())
        return t;
    double v = 0;
    if (frames::toNumber(t, &v) && std::isfinite(v))
        return frames::numberText(v);
    return QStringLiteral("0");
}

QString wholeValue(const QString &text) { return QString::number(typedWholeNumber(text).value_or(0)); }

bool differs(GoodsKind kind, const QString &a, const QString &b)
{
    switch (kind) {
    case K::Number:
        return number(a) != number(b);
    case K::Whole:
        return wholeValue(a) != wholeValue(b);
    case K::Lookup:
        return a.toLongLong() != b.toLongLong();
    case K::FixedList:
        return !a.isEmpty() && a != b;
    default:
        return a != b;
    }
}

QString stampText(const QString &stamp) { return SqlLiteral(stamp); }

} // namespace

std::span<const GoodsColumn> goodsColumns() { return kColumns; }

GoodsKind goodsKindOf(const QString &column)
{
    for (const GoodsColumn &c : kColumns)
        if (column == QLatin1String(c.column))
            return c.kind;
    return K::Text;
}

GoodsRecord blankGoods(qint64 presetClass)
{
    GoodsRecord r;
    for (const GoodsColumn &c : kColumns) {
        QString v;
        switch (c.kind) {
        case K::FixedList:
        case K::Lookup:
        case K::Number:
        case K::Whole:
        case K::Flag:
            v = QStringLiteral("0");
            break;
        default:
            break;
        }
        r.insert(QString::fromLatin1(c.column), v);
    }
    r[QStringLiteral("goodstypeid")] = QString::number(presetClass);
    return r;
}

bool sameGoods(const GoodsRecord &a, const GoodsRecord &b) { return frames::sameValues(a, b, kColumns, differs); }

GoodsRecord withModeValues(GoodsRecord r)
{
    struct ModeColumns {
        const char *mode, *amount, *rate;
    };
    static constexpr ModeColumns kModes[] = {{"dispatchflag", "dispatchamount", "dispatchrate"},
                                             {"prebatesflag", "prebatesamount", "prebatesrate"},
                                             {"srebatesflag", "srebatesamount", "srebatesrate"}};
    for (const ModeColumns &m : kModes) {
        const QString mode = r.value(QString::fromLatin1(m.mode));
        if (mode != u"0" && mode != u"1" && mode != u"2")
            continue;
        if (mode != u"1")
            r.insert(QString::fromLatin1(m.amount), QStringLiteral("0"));
        if (mode != u"2")
            r.insert(QString::fromLatin1(m.rate), QStringLiteral("0"));
    }
    return r;
}

GoodsCheck checkGoods(const GoodsRecord &r, int mode, bool autoCode)
{
    const QString full = r.value(QStringLiteral("fullname"));
    const QString code = r.value(QStringLiteral("tablecode"));
    if (full.isEmpty())
        return {QStringLiteral("产品全称不能为空！"), QStringLiteral("Edit1")};
    if (frames::codePageBytes(full) > 100)
        return {QStringLiteral("产品全称太长，请重新输入！"), QStringLiteral("Edit1")};
    if (code.trimmed().isEmpty() && (mode != 0 || !autoCode))
        return {QStringLiteral("产品编号不能为空！"), QStringLiteral("Edit2")};
    if (frames::codePageBytes(code) > 50)
        return {QStringLiteral("产品编号太长，请重新输入！"), QStringLiteral("Edit2")};
    for (const frames::FieldCheck &c : kChecks) {
        const QString v = r.value(QString::fromLatin1(c.column));
        const bool bad = c.bytes < 0 ? v.toLongLong() == 0 : frames::codePageBytes(v) > c.bytes;
        if (bad)
            return {QString::fromUtf16(c.message), QString::fromLatin1(c.control), c.page};
    }
    return {};
}

QString numberText(GoodsKind kind, const QString &column, const QString &typed)
{
    if (kind == K::Whole) {
        const std::optional<qint64> n = typedWholeNumber(typed);
        if (!n || (*n < 0 && column == QLatin1String("providerdays")))
            return QStringLiteral("0");
        return QString::number(*n);
    }
    return frames::toNumber(typed) ? frames::typedNumberText(typed) : QStringLiteral("0");
}

GoodsLists goodsInsertLists(const GoodsRecord &r, bool autoCode, const QString &stamp, qint64 op)
{
    frames::InsertListBuilder lists;
    bool drawCode = false;
    for (const GoodsColumn &c : kColumns) {
        const QString col = QString::fromLatin1(c.column);
        const QString v = r.value(col);
        switch (c.kind) {
        case K::Text:
            if (!v.isEmpty())
                lists.addText(col, v);
            break;
        case K::Code:
            if (!v.isEmpty())
                lists.add(col, SqlLiteral(v));
            else
                drawCode = autoCode;
            break;
        case K::FixedList:
            // The goods kind's items all have a text; the mode lists' first item has none.
            if (!v.isEmpty() && (col == QLatin1String("goodsflag") || v != QLatin1String("0")))
                lists.add(col, SqlLiteral(v));
            break;
        case K::Lookup:
            if (v.toLongLong() != 0)
                lists.add(col, QString::number(v.toLongLong()));
            break;
        case K::Number:
            if (v != QLatin1String("0") && numberValue(v) != QLatin1String("0"))
                lists.add(col, numberValue(v));
            break;
        case K::Whole:
            if (wholeValue(v) != QLatin1String("0"))
                lists.add(col, wholeValue(v));
            break;
        case K::Flag:
            if (v == QLatin1String("1"))
                lists.add(col, QStringLiteral("-1"));
            break;
        }
    }
    lists.add(QStringLiteral("updatetime"), stampText(stamp));
    lists.add(QStringLiteral("updateopid"), QString::number(op));
    return lists.lists(drawCode);
}

QString goodsSetList(const GoodsRecord &now, const GoodsRecord &snapshot, const QString &stamp, qint64 op)
{
    QStringList parts;
    for (const GoodsColumn &c : kColumns) {
        const QString col = QString::fromLatin1(c.column);
        const QString v = now.value(col);
        if (!differs(c.kind, v, snapshot.value(col)))
            continue;
        switch (c.kind) {
        case K::Text:
        case K::Code:
            frames::addTextChange(&parts, col, v);
            break;
        case K::FixedList:
            parts << col + QLatin1Char('=') + SqlLiteral(v);
            break;
        case K::Lookup:
            parts << col + QLatin1Char('=') +
                         (v.toLongLong() == 0 ? QStringLiteral("NULL") : QString::number(v.toLongLong()));
            break;
        case K::Number:
            parts << col + QLatin1Char('=') + numberValue(v);
            break;
        case K::Whole:
            parts << col + QLatin1Char('=') + wholeValue(v);
            break;
        case K::Flag:
            parts << col + QLatin1Char('=') + (v == QLatin1String("1") ? QStringLiteral("-1") : QStringLiteral("0"));
            break;
        }
    }
    if (parts.isEmpty())
        return {};
    parts << QStringLiteral("updatetime=") + stampText(stamp) << QStringLiteral("updateopid=") + QString::number(op);
    return parts.join(QLatin1Char(','));
}

QString goodsDuplicateCondition(const GoodsRecord &now, const GoodsRecord *snapshot)
{
    const QString kept = snapshot ? snapshot->value(QStringLiteral("tablecode")) : QString();
    return frames::duplicateCodeCondition(now.value(QStringLiteral("tablecode")), snapshot ? &kept : nullptr,
                                          QStringLiteral("goodsid"));
}

} // namespace vendrel::client::goods
