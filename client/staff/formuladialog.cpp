// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand: a grid of variable and operator buttons over a text box fits no
// frame.
#include "client/staff/formuladialog.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::staff {

namespace {

using C = VariableColour;

// The repair, installation and sales dialog: four rows of eight buttons.
constexpr FormulaVariable kVariables[] = {
    {u"制单人", "SpeedButton19", C::Role},
    {u"派工人", "SpeedButton20", C::Role, true, true, false},
    {u"技术员", "SpeedButton21", C::Role, true, true, false},
    {u"回访员", "SpeedButton34", C::Role, true, true, false},
    {u"业务员", "SpeedButton35", C::Role},
    {u"保外单", "SpeedButton12", C::Category, true, true, false},
    {u"保内单", "SpeedButton13", C::Category, true, true, false},
    {u"免费单", "SpeedButton14", C::Category, true, true, false},
    {u"返修单", "SpeedButton15", C::Category, true, false, false},
    {u"超期单", "SpeedButton16", C::Category, true, true, false},
    {u"售前单", "SpeedButton36", C::Category, true, false, false},
    {u"销售出库", "SpeedButton37", C::Category, false, false, true},
    {u"销售退货", "SpeedButton38", C::Category, false, false, true},
    {u"业务总额", "SpeedButton1", C::Figure},
    {u"保外金额", "SpeedButton2", C::Figure, true, true, false},
    {u"保内金额", "SpeedButton3", C::Figure, true, true, false},
    {u"业务毛利", "SpeedButton5", C::Figure},
    {u"服务费用", "SpeedButton6", C::Figure, true, true, false},
    {u"配件费用", "SpeedButton7", C::Figure, true, true, false},
    {u"配件成本", "SpeedButton8", C::Figure, true, true, false},
    {u"业绩点", "SpeedButton9", C::Figure, true, true, false},
    {u"工单类别", "SpeedButton10", C::Figure, true, true, false},
    {u"服务项目", "SpeedButton11", C::Figure, true, true, false},
    {u"里程补贴", "SpeedButton28", C::Figure, true, true, false},
    {u"其它费用", "SpeedButton4", C::Figure, true, true, false},
    {u"派工单数量", "SpeedButton39", C::Figure, true, true, false},
    {u"回访单数量", "SpeedButton40", C::Figure, true, true, false},
    {u"技术等级", "SpeedButton41", C::Figure, true, true, false},
    {u"产品明细", "SpeedButton18", C::Figure},
    {u"额外成本", "SpeedButton42", C::Figure, true, true, false},
    {u"超期天", "SpeedButton17", C::Green, true, true, false},
    {u"回访奖惩", "SpeedButton33", C::Green, true, true, false},
};

// The engineering dialog: rows of eight, eight and seven buttons, none disabled.
constexpr FormulaVariable kEngineering[] = {
    {u"制单人", "SpeedButton19", C::Role},   {u"派工人", "SpeedButton20", C::Role},
    {u"技术员", "SpeedButton21", C::Role},   {u"业务员", "SpeedButton35", C::Role},
    {u"业务总额", "SpeedButton1", C::Figure}, {u"合同金额", "SpeedButton2", C::Figure},
    {u"施工金额", "SpeedButton3", C::Figure}, {u"业务毛利", "SpeedButton5", C::Figure},
    {u"合同毛利", "SpeedButton12", C::Figure}, {u"施工毛利", "SpeedButton13", C::Figure},
    {u"工单类别", "SpeedButton10", C::Figure}, {u"服务项目", "SpeedButton11", C::Figure},
    {u"服务费用", "SpeedButton6", C::Figure}, {u"设备费用", "SpeedButton28", C::Figure},
    {u"配件费用", "SpeedButton7", C::Figure}, {u"设备成本", "SpeedButton9", C::Figure},
    {u"配件成本", "SpeedButton8", C::Figure}, {u"设备明细", "SpeedButton14", C::Figure},
    {u"产品明细", "SpeedButton18", C::Figure}, {u"其它费用", "SpeedButton4", C::Figure},
    {u"派工单数量", "SpeedButton39", C::Figure}, {u"技术等级", "SpeedButton41", C::Figure},
    {u"额外成本", "SpeedButton42", C::Figure},
};

// An operator button: text is both its label and what a click inserts, button is its object name,
// and width is in pixels.
struct Operator {
    const char *text;
    const char *button;
    int width;
};
constexpr Operator kOperators[] = {
    {"+", "SpeedButton22", 72}, {"-", "SpeedButton23", 72}, {"*", "SpeedButton24", 72},
    {"/", "SpeedButton25", 72}, {"(", "SpeedButton26", 72}, {")", "SpeedButton27", 72},
    {"[", "SpeedButton29", 30}, {"]", "SpeedButton30", 30}, {"{", "SpeedButton31", 30},
    {"}", "SpeedButton32", 30},
};

// Each entry becomes a label of its own without word wrap, so the sentences are broken by hand
// where the lines end.
const char16_t *const kHelp[] = {
    u"*红色代表提成对象的角色，粉色代表提成的单据类别；比如当提成对象的角色为“制单人”时，<制单人>=1，否则为0，",
    u"当单据类别为“保外单”时，<保外单>=1,否则为0；比如提成公式<制单人>*<保外单>*<业务总额>*0.05 表示对“制单",
    u"人”在“保外单“时按照实际维修业务总额的5%进行提成。",
};

// The characters a formula may hold once its variables are replaced. The angle brackets are
// missing on purpose of the screening: a name in brackets that matched no variable keeps them and
// is refused. Blanks and line breaks inside the formula are refused too.
const QString kAllowed = QStringLiteral("0123456789()*+-/.[]{}");

QString colourStyle(VariableColour c)
{
    switch (c) {
    case C::Role: return QStringLiteral("color: red");
    case C::Category: return QStringLiteral("color: fuchsia");
    case C::Green: return QStringLiteral("color: green");
    case C::Figure: break;
    }
    return QString();
}

} // namespace

// The spans point into constant tables, so they stay valid for the whole run. Kinds other than the
// engineering one share a table, and variableEnabled then tells them apart.
std::span<const FormulaVariable> formulaVariables(int kind)
{
    if (kind == kEngineeringFormula)
        return kEngineering;
    return kVariables;
}

bool variableEnabled(const FormulaVariable &v, int kind)
{
    switch (kind) {
    case kEngineeringFormula: return true;
    case 0: return v.inRepair;
    case 1: return v.inInstallation;
    default: return v.inSales;
    }
}

// Cuts blanks and control characters up to U+0020 from both ends, but not wider Unicode spaces
// such as U+3000. Text made only of such characters gives an empty string, because from then runs
// up to to.
QString trimFormula(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 0x20)
        --to;
    return text.mid(from, to - from);
}

// Turns each known variable into the number 0.1, so that plain arithmetic is left:
// <制单人>*<业务总额>*0.05 becomes 0.1*0.1*0.05. A name must match its caption exactly, brackets
// included, or it stays as typed.
QString substituteVariables(const QString &formula, int kind)
{
    QString out = formula;
    // This walks the whole table, so a variable whose button is disabled for this kind is replaced
    // as well.
    for (const FormulaVariable &v : formulaVariables(kind))
        out.replace(QLatin1Char('<') + QString::fromUtf16(v.caption) + QLatin1Char('>'), QStringLiteral("0.1"));
    return out;
}

// Returns the message for the first character refused, or an empty string. Characters outside
// ASCII are looked for through the whole text first, so in "a中" the message names 中, although the
// letter a comes earlier and is not allowed either.
QString screenFormula(const QString &substituted)
{
    // A surrogate pair is one character.
    const QList<uint> chars = substituted.toUcs4();
    for (uint c : chars)
        if (c >= 0x80)
            return QStringLiteral("您输入的提成公式含有非法字符【%1】，请重新输入！")
                .arg(QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1));
    // Every character is below 0x80 by now, so narrowing it to char16_t loses nothing.
    for (uint c : chars)
        if (!kAllowed.contains(QChar(char16_t(c))))
            return QStringLiteral("您输入的提成公式含有非法运算符【%1】，请重新输入！").arg(QChar(char16_t(c)));
    return QString();
}

// Finds a variable with a digit or a point directly beside it. It needs the formula before
// substitution: 2<业务总额> becomes 20.1, an ordinary number in which the missing operator no longer
// shows. Two variables side by side are not caught here, as a bracket is no number character.
bool variableAgainstNumber(const QString &formula, int kind)
{
    const auto isNumberChar = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
    };
    for (const FormulaVariable &v : formulaVariables(kind)) {
        const QString token = QLatin1Char('<') + QString::fromUtf16(v.caption) + QLatin1Char('>');
        // The search goes on behind the token just found, so each occurrence is tested, not only
        // the first.
        for (qsizetype at = formula.indexOf(token); at >= 0; at = formula.indexOf(token, at + token.size())) {
            const qsizetype after = at + token.size();
            // The two bounds keep a token at the very start or end of the formula from reading
            // outside the string.
            if ((at > 0 && isNumberChar(formula.at(at - 1))) ||
                (after < formula.size() && isNumberChar(formula.at(after))))
                return true;
        }
    }
    return false;
}

// A form kind other than 0 wins. With 0 the kind comes from the formulaKind argument, and a
// missing argument again gives 0. The text is set here, before the first show, because showEvent
// takes it as the formula to compare with.
FormulaDialog::FormulaDialog(const int &formKind, const QVariantMap &args, QWidget *owner)
    : FormulaDialog(formKind == 0 ? args.value(QStringLiteral("formulaKind")).toInt() : formKind, owner)
{
    setFormula(args.value(QStringLiteral("formula")).toString());
}

// Kinds other than 0, 1 and the engineering one are stored as 2, so 7 is treated like 2. This
// matches the default branch of variableEnabled.
FormulaDialog::FormulaDialog(int kind, QWidget *owner)
    : FrameWindow(owner), m_kind(kind == kEngineeringFormula || kind == 0 || kind == 1 ? kind : 2),
      m_edit(new QPlainTextEdit(this))
{
    setObjectName(kind == kEngineeringFormula ? QStringLiteral("TForm_AA_Staff_Formula2")
                                              : QStringLiteral("TForm_AA_Staff_Formula"));
    setWindowTitle(QStringLiteral("提成公式"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setFixedHeight(kind == kEngineeringFormula ? 153 : 180);
    auto *grid = new QGridLayout(top);
    grid->setSpacing(8);
    const auto vars = formulaVariables(kind);
    int i = 0;
    for (const FormulaVariable &v : vars) {
        const QString caption = QString::fromUtf16(v.caption);
        auto *b = new QToolButton(top);
        b->setObjectName(QString::fromLatin1(v.button));
        b->setText(caption);
        b->setFixedSize(72, 26);
        b->setStyleSheet(colourStyle(v.colour));
        // The caption is captured by value, since the loop's copy is gone when the click comes.
        // The brackets are added in the form substituteVariables looks for.
        connect(b, &QToolButton::clicked, this,
                [this, caption] { insertText(QLatin1Char('<') + caption + QLatin1Char('>')); });
        // Eight buttons to a row: the tenth has i = 9 and lands in row 1, column 1, both counted
        // from 0.
        grid->addWidget(b, i / 8, i % 8);
        ++i;
    }
    // Rounds up to the first row below the variables: 32 buttons give 39 / 8 = 4, and 23 give 30 /
    // 8 = 3, where the short third row is row 2.
    const int operatorRow = (int(vars.size()) + 7) / 8;
    auto *ops = new QHBoxLayout;
    for (const Operator &o : kOperators) {
        auto *b = new QToolButton(top);
        b->setObjectName(QString::fromLatin1(o.button));
        b->setText(QString::fromLatin1(o.text));
        b->setFixedSize(o.width, 26);
        b->setStyleSheet(QStringLiteral("color: blue"));
        const QString text = QString::fromLatin1(o.text);
        connect(b, &QToolButton::clicked, this, [this, text] { insertText(text); });
        ops->addWidget(b);
    }
    ops->addStretch();
    // The operators sit in a layout of their own across all eight columns, so their narrower
    // buttons do not have to follow the column widths.
    grid->addLayout(ops, operatorRow, 0, 1, 8);
    outer->addWidget(top);

    m_edit->setObjectName(QStringLiteral("RichEdit1"));
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(m_edit, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    bottom->setFixedHeight(105);
    auto *b = new QVBoxLayout(bottom);
    for (const char16_t *line : kHelp) {
        auto *l = new QLabel(QString::fromUtf16(line), bottom);
        l->setStyleSheet(QStringLiteral("color: gray"));
        b->addWidget(l);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), bottom);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), bottom);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    b->addLayout(buttons);
    outer->addWidget(bottom);
    connect(ok, &QPushButton::clicked, this, [this] { acceptFormula(); });
    // Cancelling runs no check, so a formula that would be refused can still be abandoned.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_accepted = false;
        close();
    });
    addStandardCommand(
        frames::cmd::close, [this] { close(); }, false);
    resize(652, 375);
}

void FormulaDialog::setFormula(const QString &text) { m_edit->setPlainText(text); }

QString FormulaDialog::formula() const { return m_edit->toPlainText(); }

// The setup belongs to the first show only. Without the m_started guard a later show would clear
// m_accepted and take a half-edited text as the original.
void FormulaDialog::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    if (m_started)
        return;
    m_started = true;
    for (const FormulaVariable &v : formulaVariables(m_kind))
        if (auto *b = findChild<QToolButton *>(QString::fromLatin1(v.button)))
            b->setEnabled(variableEnabled(v, m_kind));
    m_accepted = false;
    // Kept untrimmed, while acceptFormula compares it with trimmed text. A formula that arrived
    // with blanks at its ends therefore counts as changed and is checked.
    m_shown = formula();
    m_edit->setFocus();
    m_edit->moveCursor(QTextCursor::End);
}

// Inserts at the cursor and replaces a selection if there is one. The focus goes back to the text
// box so that typing can continue after a click on a button.
void FormulaDialog::insertText(const QString &text)
{
    m_edit->insertPlainText(text);
    m_edit->setFocus();
}

void FormulaDialog::acceptFormula()
{
    const QString text = formula();
    // The limit is in bytes of the code page, not in characters, and is applied to the text before
    // trimming, so blanks at the ends count too.
    if (frames::codePageBytes(text) > kFormulaMaxBytes) {
        ShowMessage(this, kFormulaTooLong);
        return;
    }
    const QString trimmed = trimFormula(text);
    // An unchanged formula is accepted without screening or a server call, so the dialog can be
    // confirmed even if an old formula would not pass today.
    if (trimmed != m_shown && !checkFormula(trimmed))
        return;
    // The flag and the property are set before accept() ends the dialog, so they are in place for
    // whoever reads them then. formula() still returns the text untrimmed.
    m_accepted = true;
    setProperty("saved", true);
    accept();
}

// The local tests come first and the server is asked last, so a formula refused here costs no
// call. Each refusal shows its message, and the false result keeps the dialog open with the text
// as it was.
bool FormulaDialog::checkFormula(const QString &trimmed)
{
    // Clearing a formula is no formula to check: the staff record keeps none.
    if (trimmed.isEmpty())
        return true;
    const QString substituted = substituteVariables(trimmed, m_kind);
    if (const QString why = screenFormula(substituted); !why.isEmpty()) {
        ShowMessage(this, why);
        return false;
    }
    // The server sees only the substituted text, in which such a variable has become
    // part of a number.
    if (variableAgainstNumber(trimmed, m_kind)) {
        ShowMessage(this, kFormulaInvalid);
        return false;
    }
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &) {
        QVariant request = QVariantList{substituted, QString()};
        return d.AA_CheckFormula(request);
    });
    // Written only when the server has been asked. A formula refused by the local tests leaves the
    // earlier value standing.
    clientContext().lastSrvResult = a.ok ? 0 : 1;
    // Whatever made the answer not ok, the user sees the same general message.
    if (!a.ok) {
        ShowMessage(this, kFormulaInvalid);
        return false;
    }
    return true;
}

namespace {

// Initialising this constant is what registers the dialog's two form classes; the value itself
// carries nothing.
const bool registered = [] {
    // Two registrations cover all kinds: the constructor takes 0 as leave to read formulaKind from
    // the arguments, so repair, installation and sales share one form class.
    for (int kind : {0, kEngineeringFormula}) {
        frames::FormInfo info;
        info.formClass = kind == 0 ? QStringLiteral("TForm_AA_Staff_Formula") : QStringLiteral("TForm_AA_Staff_Formula2");
        info.caption = QStringLiteral("提成公式");
        info.reachedFrom = QStringLiteral("TForm_AA_Staff_Edit");
        frames::DialogRegistrar<FormulaDialog>(info, kind);
    }
    return true;
}();

} // namespace

} // namespace vendrel::client::staff
