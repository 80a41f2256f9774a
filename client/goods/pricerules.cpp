// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/goods/pricerules.h"

#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "common/decimal.h"

#include <QRegularExpression>

namespace vendrel::client::goods {

namespace {

// Builds the texts for two price dialogs without touching any widget or the database: a bare
// "target=base op operand" for the batch change, and SQL fragments for stored rules. One shared
// price list feeds the builder's target and base lists and the rule captions, so its order and
// length matter to all three. Typed operands go through operandText, and for rules on through
// ruleOperandText, before they reach any formula. The batch path is checkFormula, then
// formulaText; the rule path compares the shown rule with its starting state and writes the fields
// that differ along with a rebuilt formula. The refusal messages below belong to checkFormula.
const QString kNoTarget = QStringLiteral("调价字段不能为空！");
const QString kNoBase = QStringLiteral("调价参考字段不能为空！");
const QString kNoOperator = QStringLiteral("加减符号不能为空！");
const QString kNoOperand = QStringLiteral("参数不能为空！");
const QString kDivideByZero = QStringLiteral("不能除零！");

// The prices both lists of the builder share, from 参考进价 to 换新补贴.
const QVector<PriceEntry> &sharedPrices()
{
    // Fourteen entries, and ruleCaptions depends on that: it renames the entry at index 13, so an
    // insertion or a new order here must be matched there and in kAdjustableRuleCaptions.
    static const QVector<PriceEntry> list = {
        {"参考进价", "pprice"},      {"参考售价", "sprice"},          {"最高进价", "highprice"},
        {"最低售价", "lowprice"},    {"批发价1", "lprice1"},          {"批发价2", "lprice2"},
        {"批发价3", "lprice3"},      {"批发价4", "lprice4"},          {"批发价5", "lprice5"},
        {"保内价", "providerprice"}, {"厂商配送价", "expressprice1"}, {"物流配送价", "expressprice2"},
        {"下乡补贴", "highsubsidy"}, {"换新补贴", "highchange"},
    };
    return list;
}

const QRegularExpression &plainDecimal()
{
    // Accepts "12", "-1.5", "5." and ".5", but no plus sign, exponent or blank. The pattern is
    // compiled once and kept for later calls.
    static const QRegularExpression re(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return re;
}

// A number without exponent, at most 6 decimals, no trailing zeros.
QString plainNumber(double v)
{
    // 1.5 becomes "1.500000" and is cut back to "1.5"; 100 becomes "100.000000". The zero loop
    // stops at the point, so the zeros of 100 itself are kept, and the point goes afterwards.
    QString s = QString::number(v, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // A tiny negative such as -0.0000001 is printed as "-0.000000" and cut to "-0". It is turned
    // into "0" so that formulaText does not take it for a negative operand.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString flag(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }

} // namespace

QVector<PriceEntry> formulaTargets(bool twoCosts)
{
    // This is a copy, so the entries appended below do not reach the static list. The result has
    // 15 entries, or 16 with two costs.
    QVector<PriceEntry> list = sharedPrices();
    if (twoCosts)
        list.push_back({QStringLiteral("保外成本价"), QStringLiteral("costprice2")});
    list.push_back({QStringLiteral("节能补贴"), QStringLiteral("highenvironmental")});
    return list;
}

QVector<PriceEntry> formulaBases(bool twoCosts)
{
    // The cost comes first here, so a base index is one higher than the index of the same shared
    // price in formulaTargets. Only the caption of the cost depends on twoCosts; the column stays
    // costprice.
    QVector<PriceEntry> list{
        {twoCosts ? QStringLiteral("保内成本价") : QStringLiteral("成本价"), QStringLiteral("costprice")}};
    list += sharedPrices();
    list.push_back({QStringLiteral("节能补贴"), QStringLiteral("highenvironmental")});
    return list;
}

QVector<PriceEntry> formulaOperators()
{
    return {{QStringLiteral("加"), QStringLiteral("+")},
            {QStringLiteral("减"), QStringLiteral("-")},
            {QStringLiteral("乘"), QStringLiteral("*")},
            {QStringLiteral("除"), QStringLiteral("/")}};
}

QString operandText(const QString &typed)
{
    const QString t = typed.trimmed();
    // A plain decimal is returned as typed, so "1.50" keeps its zero and more than six places
    // survive. Only other spellings of a number go through plainNumber and its six places.
    if (plainDecimal().match(t).hasMatch())
        return t;
    double v = 0;
    return frames::toNumber(t, &v) ? plainNumber(v) : QStringLiteral("0");
}

QString formulaText(const QString &target, const QString &base, const QString &op, const QString &operand)
{
    // "-" with "-1" becomes "+" with "1", and "+" with "-2" becomes "-" with "2". "*" with "-2"
    // keeps its sign and gives "*(-2)", since turning the operator round would change the result
    // there.
    QString sign = op;
    QString value = operandText(operand);
    if (value.startsWith(QLatin1Char('-'))) {
        if (sign == QLatin1String("+") || sign == QLatin1String("-")) {
            sign = sign == QLatin1String("+") ? QStringLiteral("-") : QStringLiteral("+");
            value = value.mid(1);
        } else {
            value = QLatin1Char('(') + value + QLatin1Char(')');
        }
    }
    return target + QLatin1Char('=') + base + sign + value;
}

FormulaRefusal checkFormula(int target, int base, int op, const QString &opSign, const QString &operand)
{
    // The checks run in the order of the controls, so the first gap from the left is the one
    // reported. The three indexes count as unset when negative, as the current index of a combo
    // box without a choice is -1.
    if (target < 0)
        return {kNoTarget, 0};
    if (base < 0)
        return {kNoBase, 1};
    if (op < 0)
        return {kNoOperator, 2};
    if (operand.trimmed().isEmpty())
        return {kNoOperand, 3};
    // Any zero divides by zero ("0.0" and "00" too), not only the text "0".
    double v = 0;
    // The test uses the text that formulaText will write, so an operand that operandText turns
    // into "0" is refused as a divisor too, not just a typed zero.
    if (opSign == QLatin1String("/") && frames::toNumber(operandText(operand), &v) && v == 0)
        return {kDivideByZero, 3};
    // An empty message with control -1 means that nothing was refused.
    return {};
}

// ---------------------------------------------------------------- stored rules

QVector<PriceEntry> ruleCaptions()
{
    // The rename changes this copy alone; the builder's lists keep 换新补贴. The two bases are
    // appended after the 14 adjustable prices, so a dialog can offer the first
    // kAdjustableRuleCaptions entries as targets.
    QVector<PriceEntry> list = sharedPrices();
    list[13].caption = QStringLiteral("以旧换新"); // the rules name highchange so
    list.push_back({QStringLiteral("成本单价"), QStringLiteral("costprice")});
    list.push_back({QStringLiteral("最新进价"), QStringLiteral("by_newprice")});
    return list;
}

QString ruleColumn(const QString &caption)
{
    // Captions are compared exactly. The builder's own caption 换新补贴 is not in this list, so it
    // would fall through to sprice like any unknown text.
    for (const PriceEntry &e : ruleCaptions())
        if (e.caption == caption)
            return e.column;
    return QStringLiteral("sprice");
}

QString ruleOperandText(const QString &typed)
{
    // Negative operands end here as "0", so ruleFormula needs neither the sign change nor the
    // brackets of formulaText.
    const QString t = operandText(typed);
    if (t.startsWith(QLatin1Char('-')))
        return QStringLiteral("0");
    // A rule keeps its operand to four places, and its formula with the operand kept:
    // the rule list and the batch it runs use the figure the stored rule holds.
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    // "1.2345" has 7 - 1 - 1 = 5 characters less one, that is 4 places, and is returned unchanged.
    // Texts with no point or few places skip the rounding and keep their spelling.
    if (point < 0 || t.size() - point - 1 <= kRuleOperandPlaces)
        return t;
    // Rounding works on the decimal text and not on a double, so a binary fraction cannot tip a
    // half the wrong way. If the text does not convert, it is used unrounded.
    const std::optional<Decimal> kept = Decimal::fromText(t, kRuleOperandPlaces);
    return kept ? kept->toString() : t;
}

QString ruleFormula(const PriceRule &r)
{
    // isnull makes an empty base price count as 0; without it the whole expression would be null
    // in SQL.
    return ruleColumn(r.target) + QStringLiteral("=isnull(") + ruleColumn(r.base) + QStringLiteral(",0)") + r.op +
           ruleOperandText(r.operand);
}

QString ruleValues(const PriceRule &r)
{
    // The order must stay that of the insert's column list given in the header. Texts are quoted
    // through QuoteSql, while the flag and the operand go in as bare numbers.
    return flag(r.ticked) + QStringLiteral(",'") + QuoteSql(r.target) + QStringLiteral("','") + QuoteSql(r.base) +
           QStringLiteral("','") + QuoteSql(r.op) + QStringLiteral("',") + ruleOperandText(r.operand) +
           QStringLiteral(",'") + QuoteSql(ruleFormula(r)) + QLatin1Char('\'');
}

bool ruleChanged(const PriceRule &now, const PriceRule &start)
{
    // Operands are compared as numbers after rounding, so "1.2" and "1.20", or two texts that
    // agree to four places, are no change.
    double a = 0, b = 0;
    frames::toNumber(ruleOperandText(now.operand), &a);
    frames::toNumber(ruleOperandText(start.operand), &b);
    return now.target != start.target || now.base != start.base || now.op != start.op || now.ticked != start.ticked ||
           a != b;
}

QString ruleSetList(const PriceRule &now, const PriceRule &start)
{
    // Each changed field adds its item with a trailing comma, and the formula closes the list
    // without one. The result is therefore never empty and never ends in a comma: a new operator
    // alone gives separator='*',formula='...'.
    QString set;
    if (now.target != start.target)
        set += QStringLiteral("pricename1='") + QuoteSql(now.target) + QStringLiteral("',");
    if (now.base != start.base)
        set += QStringLiteral("pricename2='") + QuoteSql(now.base) + QStringLiteral("',");
    if (now.op != start.op)
        set += QStringLiteral("separator='") + QuoteSql(now.op) + QStringLiteral("',");
    // This is the same numeric comparison as in ruleChanged; the two must agree, or a rule could
    // count as changed without its new price being written.
    double a = 0, b = 0;
    frames::toNumber(ruleOperandText(now.operand), &a);
    frames::toNumber(ruleOperandText(start.operand), &b);
    if (a != b)
        set += QStringLiteral("price=") + ruleOperandText(now.operand) + QLatin1Char(',');
    if (now.ticked != start.ticked)
        set += QStringLiteral("selectflag=") + flag(now.ticked) + QLatin1Char(',');
    return set + QStringLiteral("formula='") + QuoteSql(ruleFormula(now)) + QLatin1Char('\'');
}

QString ruleDuplicate(const PriceRule &now, const PriceRule &start)
{
    // With the target unchanged, a search for its caption would find the rule's own stored row and
    // report it as a duplicate of itself.
    return now.target != start.target ? QStringLiteral("pricename1='") + QuoteSql(now.target) + QLatin1Char('\'')
                                      : QStringLiteral("goodsadjustconfigid<0");
}

} // namespace vendrel::client::goods
