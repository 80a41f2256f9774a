// SPDX-License-Identifier: GPL-3.0-or-later
// The commission formula dialogs: TForm_AA_Staff_Formula (repair, installation and
// sales formulas, by formula kind) and TForm_AA_Staff_Formula2 (engineering). A
// formula is arithmetic over variables written "<" caption ">"; a button per variable
// and operator inserts at the caret. 确定 accepts an unchanged formula as it is; a
// changed one is checked first: at most 500 bytes, every variable of the dialog put
// as 0.1, no double-byte character and no character but digits, the point, the four
// operators and the three bracket pairs left, then the server's check of what remains.
#pragma once

#include "client/frames/framecore.h"

#include <QString>
#include <QStringList>
#include <span>

class QPlainTextEdit;

namespace vendrel::client::staff {

// What a variable is, as its caption's colour says: a role of the commission's
// subject (red), a category of the bill (fuchsia), a figure (default) or a
// reward-like figure (green).
enum class VariableColour { Role, Category, Figure, Green };

struct FormulaVariable {
    const char16_t *caption;
    const char *button; // object name of its button
    VariableColour colour;
    bool inRepair = true, inInstallation = true, inSales = true;
};

// The dialog's kinds: 0 repair, 1 installation, 2 sales (any other value acts as 2),
// and the engineering dialog.
inline constexpr int kEngineeringFormula = -1;

// The variables of a dialog in the order of its buttons (the engineering dialog's when
// kind is kEngineeringFormula, else all 32 of the other dialog).
std::span<const FormulaVariable> formulaVariables(int kind);
// Whether a variable's button is enabled in a kind.
bool variableEnabled(const FormulaVariable &v, int kind);

// The text without its leading and trailing blanks and control characters.
QString trimFormula(const QString &text);
// Every "<caption>" of the dialog's variables, enabled or not, replaced by "0.1".
QString substituteVariables(const QString &formula, int kind);
// The message of the first character the two scans refuse in a substituted formula
// (a double-byte character first, over the whole text; then any character outside the
// digits, the point, + - * / and the three bracket pairs); empty when none.
QString screenFormula(const QString &substituted);
// Whether a variable of the dialog stands directly against a digit or a point, as in
// "5<业务总额>" or "<业务总额>5": replaced by "0.1" it merges with that number into
// another ("50.1", "0.15"), which the server's check accepts although the formula has
// no operator there and cannot be computed.
bool variableAgainstNumber(const QString &formula, int kind);

inline const QString kFormulaTooLong = QStringLiteral("提成公式内容太长，请重新输入！");
inline const QString kFormulaInvalid = QStringLiteral("您输入的提成公式有误，请重新输入！");
inline constexpr int kFormulaMaxBytes = 500;

class FormulaDialog : public frames::FrameWindow {
    Q_OBJECT
public:
    // kind: 0, 1 or 2, or kEngineeringFormula for the engineering dialog.
    FormulaDialog(int kind, QWidget *owner);
    // Opened by class: the form's own kind (kEngineeringFormula), or with 0 the caller's
    // "formulaKind"; the caller's "formula" is shown.
    FormulaDialog(const int &formKind, const QVariantMap &args, QWidget *owner);

    int kind() const { return m_kind; }
    void setFormula(const QString &text);
    QString formula() const;
    bool accepted() const { return m_accepted; }

    // 确定: the length test, then the check of a changed formula; closes on success.
    void acceptFormula();
    // The check of a trimmed formula; false after its message was shown.
    bool checkFormula(const QString &trimmed);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void insertText(const QString &text);

    int m_kind;
    QPlainTextEdit *m_edit;
    QString m_shown;
    bool m_accepted = false;
    bool m_started = false;
};

} // namespace vendrel::client::staff
