// SPDX-License-Identifier: GPL-3.0-or-later
// The texts the price dialogs send, without widgets: the formula of the batch price
// change (TForm_AA_GoodsFormula) and the stored price rules (TForm_AA_GoodsItem_Adjust2).
// The server checks both again and computes the prices itself; these only build what
// the dialogs ask for.
//
//   formulaText("sprice", "pprice", '-', "-1")   -> "sprice=pprice+1"
//   ruleFormula({"参考售价", "成本单价", "*", "1.2"}) -> "sprice=isnull(costprice,0)*1.2"
#pragma once

#include <QString>
#include <QVector>

namespace vendrel::client::goods {

// A price of the lists: its caption and its column of aa_goods.
struct PriceEntry {
    QString caption;
    QString column;
};

// The formula builder's lists: the prices to adjust and the bases, in list order.
// With two costs the builder adjusts 保外成本价 (costprice2) too and names the cost
// 保内成本价.
QVector<PriceEntry> formulaTargets(bool twoCosts);
QVector<PriceEntry> formulaBases(bool twoCosts);
// "加" "+", "减" "-", "乘" "*", "除" "/".
QVector<PriceEntry> formulaOperators();

// The operand as it stays in its field: a plain decimal as typed, any other number in
// its plain form, anything else "0".
QString operandText(const QString &typed);
// The builder's SET item: target=base, operator and operand with no blanks. A negative
// operand of "+" or "-" flips the operator ("减" -1 adds 1, so that no "--" starts a
// comment); a negative operand of "*" or "/" stands in brackets.
QString formulaText(const QString &target, const QString &base, const QString &op, const QString &operand);

// The first refusal of the builder's 确定 and the control it focuses (0 price, 1 base,
// 2 operator, 3 operand); empty when the formula may be built.
struct FormulaRefusal {
    QString message;
    int control = -1;
};
FormulaRefusal checkFormula(int target, int base, int op, const QString &opSign, const QString &operand);

// ---------------------------------------------------------------- stored rules

// The captions of the stored rules: the 14 prices that may be adjusted, then 成本单价
// and 最新进价, which may only be bases.
QVector<PriceEntry> ruleCaptions();
inline constexpr int kAdjustableRuleCaptions = 14;
// The column of a caption; a caption not in the list gives sprice.
QString ruleColumn(const QString &caption);
// The rule editor's operand when it leaves its field: not a number or negative gives "0";
// places beyond the four a rule keeps are rounded half up, as the stored rule holds it.
inline constexpr int kRuleOperandPlaces = 4;
QString ruleOperandText(const QString &typed);

struct PriceRule {
    QString target; // caption of the price to adjust
    QString base;   // caption of the base price
    QString op;     // "+" or "*"
    QString operand;
    bool ticked = true;
};
// target column + "=isnull(" + base column + ",0)" + operator + operand.
QString ruleFormula(const PriceRule &r);
// The values of a new rule, in the order selectflag,pricename1,pricename2,separator,price,formula.
QString ruleValues(const PriceRule &r);
// Whether a shown rule differs from the rule it started from.
bool ruleChanged(const PriceRule &now, const PriceRule &start);
// The SET list of a changed rule: the changed fields, always the formula last.
QString ruleSetList(const PriceRule &now, const PriceRule &start);
// One rule per price: the caption when it changed, else a condition no row meets.
QString ruleDuplicate(const PriceRule &now, const PriceRule &start);

} // namespace vendrel::client::goods
