// SPDX-License-Identifier: GPL-3.0-or-later
// The price dialogs, written by hand (a few lists and buttons, no frame's rows):
// - TForm_AA_GoodsFormula (批量调价): builds one price formula and answers it as
//   FormulaText, empty when cancelled; the goods list applies it to its ticked goods.
// - TForm_AA_GoodsItem_Adjust1 (批量调价): the stored price rules; the ticked rules in one
//   SET list go to every ticked goods of the opener's list (arguments selectedCount,
//   list: the opener's PagedList), one AA_Update1 per goods; answers adjusted.
// - TForm_AA_GoodsItem_Adjust2 (调价设置): one rule, new (EditMode 0) or the current row
//   of the rule list (EditMode 1, rules: the RowSet of the list).
// The server checks the formulas and rules again and computes every price itself.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/batch.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/goods/pricerules.h"
#include "client/main/sessionsettings.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace vendrel::client::goods {

namespace {

using frames::FrameWindow;

const QString kNoRules = QStringLiteral("调价设置不能为空，请新增！");
const QString kNoRuleTicked = QStringLiteral("需调价价格未选择，请选择！");
const QString kAskContinue = QStringLiteral("当前产品调价已操作成功，是否继续操作？");
const QString kRuleNoTarget = QStringLiteral("请选择需调价的价格！");
const QString kRuleNoBase = QStringLiteral("请选择使用的基准价格！");
const QString kRuleNoOperator = QStringLiteral("请选择运算符！");
const QString kRuleTable = QStringLiteral("aa_goodsadjustconfig");
constexpr int kRuleQuery = 157;

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QComboBox *comboOf(QWidget *parent, const char *name, const QVector<PriceEntry> &entries)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMaxVisibleItems(20);
    for (const PriceEntry &e : entries)
        c->addItem(e.caption, e.column);
    return c;
}

// ---------------------------------------------------------------- the formula builder

class FormulaDialog : public FrameWindow {
public:
    explicit FormulaDialog(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_AA_GoodsFormula"));
        setWindowTitle(QStringLiteral("批量调价"));
        const bool twoCosts = sessionSettings().twocost;
        auto *lay = new QVBoxLayout(this);
        auto *row = new QHBoxLayout;
        m_target = comboOf(this, "ComboBox1", formulaTargets(twoCosts));
        row->addWidget(m_target);
        row->addWidget(new QLabel(QStringLiteral("="), this));
        m_base = comboOf(this, "ComboBox2", formulaBases(twoCosts));
        row->addWidget(m_base);
        m_op = comboOf(this, "ComboBox3", formulaOperators());
        row->addWidget(m_op);
        m_operand = new QLineEdit(QStringLiteral("0"), this);
        m_operand->setObjectName(QStringLiteral("Edit1"));
        row->addWidget(m_operand);
        lay->addLayout(row);
        auto *buttons = new QHBoxLayout;
        QPushButton *ok = button(this, "BitBtn1", "确定(&O)");
        QPushButton *cancel = button(this, "BitBtn2", "取消(&C)");
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        lay->addLayout(buttons);
        for (QComboBox *c : {m_target, m_base, m_op})
            c->setCurrentIndex(-1);
        connect(m_operand, &QLineEdit::editingFinished, this,
                [this] { m_operand->setText(operandText(m_operand->text())); });
        connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
        connect(cancel, &QPushButton::clicked, this, [this] {
            setProperty("FormulaText", QString());
            close();
        });
        m_ok = ok;
        for (QWidget *w : std::initializer_list<QWidget *>{m_target, m_base, m_op, m_operand})
            w->installEventFilter(this);
        setProperty("FormulaText", QString());
    }

protected:
    // Enter moves from the price on to the base, the operator, the operand and then 确定.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                QWidget *const order[] = {m_target, m_base, m_op, m_operand, m_ok};
                for (int i = 0; i < 4; ++i)
                    if (o == order[i]) {
                        if (o == m_operand)
                            m_operand->setText(operandText(m_operand->text()));
                        order[i + 1]->setFocus();
                        return true;
                    }
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

private:
    void confirm()
    {
        const QString sign = m_op->currentIndex() < 0 ? QString() : m_op->currentData().toString();
        const FormulaRefusal r = checkFormula(m_target->currentIndex(), m_base->currentIndex(), m_op->currentIndex(),
                                              sign, m_operand->text());
        if (!r.message.isEmpty()) {
            ShowMessage(this, r.message);
            QWidget *const controls[] = {m_target, m_base, m_op, m_operand};
            controls[r.control]->setFocus();
            return;
        }
        m_operand->setText(operandText(m_operand->text()));
        setProperty("FormulaText", formulaText(m_target->currentData().toString(), m_base->currentData().toString(),
                                               sign, m_operand->text()));
        close();
    }

    QComboBox *m_target;
    QComboBox *m_base;
    QComboBox *m_op;
    QLineEdit *m_operand;
    QPushButton *m_ok = nullptr;
};

// ---------------------------------------------------------------- the rule editor

class RuleEditor : public FrameWindow {
public:
    // Opened by class: EditMode, and DataSource2 the adjustment's rule rows.
    RuleEditor(const QVariantMap &args, QWidget *owner)
        : RuleEditor(args.value(QStringLiteral("EditMode")).toInt(),
                     qobject_cast<RowSet *>(args.value(QStringLiteral("DataSource2")).value<QObject *>()), owner)
    {
    }
    RuleEditor(int editMode, RowSet *rules, QWidget *owner) : FrameWindow(owner), m_mode(editMode), m_rules(rules)
    {
        setObjectName(QStringLiteral("TForm_AA_GoodsItem_Adjust2"));
        setWindowTitle(QStringLiteral("调价设置"));
        const QVector<PriceEntry> captions = ruleCaptions();
        auto *lay = new QVBoxLayout(this);
        auto *form = new QHBoxLayout;
        m_target = comboOf(this, "ComboBox1", captions.mid(0, kAdjustableRuleCaptions));
        m_base = comboOf(this, "ComboBox2", captions);
        m_op = comboOf(this, "ComboBox3",
                       {{QStringLiteral("+"), QStringLiteral("+")}, {QStringLiteral("*"), QStringLiteral("*")}});
        m_operand = new QLineEdit(this);
        m_operand->setObjectName(QStringLiteral("Edit1"));
        m_ticked = new QCheckBox(QStringLiteral("需调价"), this);
        m_ticked->setObjectName(QStringLiteral("CheckBox1"));
        for (QWidget *w : std::initializer_list<QWidget *>{m_target, m_base, m_op, m_operand, m_ticked})
            form->addWidget(w);
        lay->addLayout(form);
        auto *buttons = new QHBoxLayout;
        m_saveNew = button(this, "BitBtn1", "保存新增(&S)");
        m_saveClose = button(this, "BitBtn2", "保存退出(&A)");
        m_cancel = button(this, "BitBtn3", "取消退出(&C)");
        buttons->addStretch();
        for (QPushButton *b : {m_saveNew, m_saveClose, m_cancel})
            buttons->addWidget(b);
        lay->addLayout(buttons);
        connect(m_operand, &QLineEdit::editingFinished, this,
                [this] { m_operand->setText(ruleOperandText(m_operand->text())); });
        connect(m_saveNew, &QPushButton::clicked, this, [this] { save(0); });
        connect(m_saveClose, &QPushButton::clicked, this, [this] {
            if (save(m_mode)) {
                m_saved = true;
                close();
            }
        });
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            m_cancelled = true;
            close();
        });
        for (QWidget *w : std::initializer_list<QWidget *>{m_target, m_base, m_op, m_operand})
            w->installEventFilter(this);
        if (m_mode == 1 && m_rules && m_rules->currentRow() >= 0)
            display(storedRule());
        else
            display(defaults());
        m_start = shown();
        m_target->setFocus();
    }

protected:
    // Enter moves from the price on to the base, the operator, the operand and then the
    // first enabled button.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                QWidget *const order[] = {m_target, m_base, m_op, m_operand};
                for (int i = 0; i < 3; ++i)
                    if (o == order[i]) {
                        order[i + 1]->setFocus();
                        return true;
                    }
                if (o == m_operand) {
                    m_operand->setText(ruleOperandText(m_operand->text()));
                    for (QPushButton *b : {m_saveNew, m_saveClose, m_cancel})
                        if (b->isEnabled()) {
                            b->setFocus();
                            break;
                        }
                    return true;
                }
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

    bool canClose() override
    {
        if (m_saved || m_cancelled || !ruleChanged(shown(), m_start))
            return true;
        if (!(m_mode == 0 ? m_saveNew : m_saveClose)->isEnabled())
            return true;
        switch (AskYesNoCancel(this, frames::kAskSaveChanges)) {
        case QMessageBox::Yes:
            return save(m_mode);
        case QMessageBox::No:
            return true;
        default:
            return false;
        }
    }

private:
    static PriceRule defaults()
    {
        return {QStringLiteral("参考售价"), QStringLiteral("成本单价"), QStringLiteral("*"), QStringLiteral("1.2"),
                true};
    }
    PriceRule storedRule() const
    {
        const RowSet &r = *m_rules;
        const int row = r.currentRow();
        double operand = r.value(row, u"price").toDouble();
        return {r.value(row, u"pricename1").toString(), r.value(row, u"pricename2").toString(),
                r.value(row, u"separator").toString(), frames::numberText(operand),
                r.value(row, u"selectflag").toBool()};
    }
    void display(const PriceRule &r)
    {
        m_target->setCurrentIndex(m_target->findText(r.target));
        m_base->setCurrentIndex(m_base->findText(r.base));
        m_op->setCurrentIndex(m_op->findText(r.op));
        m_operand->setText(r.operand);
        m_ticked->setChecked(r.ticked);
    }
    PriceRule shown() const
    {
        return {m_target->currentText(), m_base->currentText(), m_op->currentText(), m_operand->text(),
                m_ticked->isChecked()};
    }

    // Saves the shown rule as new (mode 0) or as a change of the current row (mode 1).
    bool save(int mode)
    {
        const struct {
            QComboBox *box;
            const QString &message;
        } required[] = {{m_target, kRuleNoTarget}, {m_base, kRuleNoBase}, {m_op, kRuleNoOperator}};
        for (const auto &r : required)
            if (r.box->currentIndex() < 0) {
                ShowMessage(this, r.message);
                r.box->setFocus();
                return false;
            }
        m_operand->setText(ruleOperandText(m_operand->text()));
        const PriceRule now = shown();
        const bool change = mode == 1 && m_rules && m_rules->currentRow() >= 0;
        if (change && !ruleChanged(now, m_start))
            return true;
        qint64 id = change ? m_rules->fieldValue(u"goodsadjustconfigid").toLongLong() : 0;
        const frames::WriteAnswer a = change ? update(now, id) : insert(now);
        if (!a.ok) {
            frames::reportWrite(this, a, frames::kSaveFailed);
            m_target->setFocus();
            return false;
        }
        if (!change)
            id = a.number(1);
        putInList(now, id, !change);
        if (change) {
            m_start = now;
        } else {
            display(defaults());
            m_start = shown();
        }
        m_target->setFocus();
        return true;
    }
    frames::WriteAnswer update(const PriceRule &now, qint64 id)
    {
        const QString own = QStringLiteral("goodsadjustconfigid=") + QString::number(id);
        return frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf(
                {kRuleTable, ruleSetList(now, m_start), own, ruleDuplicate(now, m_start), own, QStringLiteral("0")});
            return d.AA_Update1(in, res);
        });
    }
    frames::WriteAnswer insert(const PriceRule &now)
    {
        return frames::callServer(m_newRuleKey, [&](AppSrvDisp &d, QVariant &res) {
            QVariant in =
                requestOf({kRuleTable, QStringLiteral("selectflag,pricename1,pricename2,separator,price,formula"),
                           ruleValues(now), ruleDuplicate(now, {}), QStringLiteral("需调价的价格"),
                           QStringLiteral("goodsadjustconfigid")});
            return d.AA_Insert1(in, res);
        });
    }
    // The list shows the stored rule without a reload.
    void putInList(const PriceRule &r, qint64 id, bool append)
    {
        if (!m_rules || !m_rules->isActive())
            return;
        const int row = append ? m_rules->appendRow() : m_rules->currentRow();
        m_rules->setValue(row, u"goodsadjustconfigid", id);
        m_rules->setValue(row, u"pricename1", r.target);
        m_rules->setValue(row, u"pricename2", r.base);
        m_rules->setValue(row, u"separator", r.op);
        m_rules->setValue(row, u"price", ruleOperandText(r.operand).toDouble());
        m_rules->setValue(row, u"selectflag", r.ticked);
        m_rules->setValue(row, u"formula", ruleFormula(r));
    }

    int m_mode;
    QPointer<RowSet> m_rules;
    PriceRule m_start;
    net::NewRecordKey m_newRuleKey; // the new rule's save's key, kept while its answer is lost
    bool m_saved = false;
    bool m_cancelled = false;
    QComboBox *m_target;
    QComboBox *m_base;
    QComboBox *m_op;
    QLineEdit *m_operand;
    QCheckBox *m_ticked;
    QPushButton *m_saveNew;
    QPushButton *m_saveClose;
    QPushButton *m_cancel;
};

// ---------------------------------------------------------------- the batch adjustment

class AdjustDialog : public FrameWindow {
public:
    // Opened by class: list (the paged list whose ticked rows are adjusted) and selectedCount.
    AdjustDialog(const QVariantMap &args, QWidget *owner)
        : AdjustDialog(qobject_cast<frames::PagedList *>(args.value(QStringLiteral("list")).value<QObject *>()),
                       args.value(QStringLiteral("selectedCount")).toInt(), owner)
    {
    }
    AdjustDialog(frames::PagedList *list, int selected, QWidget *owner) : FrameWindow(owner), m_list(list)
    {
        setObjectName(QStringLiteral("TForm_AA_GoodsItem_Adjust1"));
        setWindowTitle(QStringLiteral("批量调价"));
        m_rules = new RowSet(this);
        m_rules->setObjectName(QStringLiteral("ClientDataSet2"));
        auto *lay = new QVBoxLayout(this);
        auto *tabs = new QTabWidget(this);
        auto *page = new QWidget(tabs);
        auto *pageLay = new QVBoxLayout(page);
        auto *top = new QHBoxLayout;
        QPushButton *add = button(page, "btnAdd", "新增");
        QPushButton *edit = button(page, "btnEdit", "修改");
        QPushButton *remove = button(page, "btnDelete", "删除");
        for (QPushButton *b : {add, edit, remove})
            top->addWidget(b);
        top->addStretch();
        pageLay->addLayout(top);
        m_grid = new DataGrid(page);
        m_grid->setObjectName(QStringLiteral("DBGrid1"));
        m_grid->setColumns(frames::gridColumns(
            {{.field = "selectflag",
              .title = "需调价",
              .width = 50,
              .display = frames::Display::Check,
              .sortable = false},
             {.field = "pricename1", .title = "需调价的价格", .width = 100},
             {.field = "pricename2", .title = "使用基准价格", .width = 100},
             {.field = "separator", .title = "运算符", .width = 50},
             {.field = "price", .title = "运算值", .width = 70, .display = frames::Display::Number}}));
        m_grid->setEvenRowColour(true);
        m_grid->setRowSet(m_rules);
        // Ticked rules stand out as marked rows do.
        frames::RowStyle::install(m_grid, {}, [this](int row) { return m_rules->value(row, u"selectflag").toBool(); });
        pageLay->addWidget(m_grid);
        tabs->addTab(page, QStringLiteral("调价设置"));
        lay->addWidget(tabs);
        auto *label = new QLabel(QStringLiteral("您选择了%1条产品记录进行调价。").arg(selected), this);
        label->setObjectName(QStringLiteral("Label1"));
        lay->addWidget(label);
        auto *buttons = new QHBoxLayout;
        QPushButton *start = button(this, "BitBtn1", "开始调价(&O)");
        QPushButton *cancel = button(this, "BitBtn2", "取消(&C)");
        buttons->addStretch();
        buttons->addWidget(start);
        buttons->addWidget(cancel);
        lay->addLayout(buttons);
        connect(add, &QPushButton::clicked, this, [this] { editRule(0); });
        connect(edit, &QPushButton::clicked, this, [this] { editRule(1); });
        connect(m_grid->view(), &QTableView::doubleClicked, this, [this] { editRule(1); });
        connect(m_grid->view(), &QTableView::clicked, this, [this](const QModelIndex &i) { toggle(i); });
        // Space ticks the current rule as a click on its tick does.
        m_grid->setMarkKey(true);
        connect(m_grid, &DataGrid::markKeyPressed, this,
                [this](int row) { toggle(m_grid->view()->model()->index(row, 0)); });
        connect(remove, &QPushButton::clicked, this, [this] { removeRule(); });
        connect(start, &QPushButton::clicked, this, [this] { run(); });
        connect(cancel, &QPushButton::clicked, this, [this] { close(); });
        setProperty("adjusted", false);
        resize(520, 360);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        OpenQuery(*m_rules, queryRequest(0, 0, kRuleQuery, 1, QString()));
    }

private:
    // A click on the first column ticks or unticks the rule in the list only.
    void toggle(const QModelIndex &i)
    {
        if (!i.isValid() || i.column() != 0 || !m_rules->isActive())
            return;
        m_rules->setValue(i.row(), u"selectflag", !m_rules->value(i.row(), u"selectflag").toBool());
    }
    void editRule(int mode)
    {
        if (mode == 1 && (!m_rules->isActive() || m_rules->isEmpty()))
            return;
        RuleEditor editor(mode, m_rules, this);
        RunDialog(&editor);
    }
    void removeRule()
    {
        if (!m_rules->isActive() || m_rules->isEmpty() || !AskYesNo(this, frames::kAskDelete))
            return;
        const QString own =
            QStringLiteral("goodsadjustconfigid=") + m_rules->fieldValue(u"goodsadjustconfigid").toString();
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({kRuleTable, own});
            return d.AA_Delete1(in, res);
        });
        if (!frames::reportWrite(this, a, frames::kDeleteFailed))
            return;
        m_rules->deleteRow(m_rules->currentRow());
    }
    // The ticked rules' formulas in list order; empty when none is ticked.
    QString tickedFormulas() const
    {
        QStringList f;
        for (int r = 0; r < m_rules->rowCount(); ++r)
            if (m_rules->value(r, u"selectflag").toBool())
                f << m_rules->value(r, u"formula").toString();
        return f.join(QLatin1Char(','));
    }
    void run()
    {
        if (!m_rules->isActive() || m_rules->isEmpty()) {
            ShowMessage(this, kNoRules);
            return;
        }
        const QString formulas = tickedFormulas();
        if (formulas.isEmpty()) {
            ShowMessage(this, kNoRuleTicked);
            return;
        }
        if (!m_list) {
            setProperty("adjusted", true);
            close();
            return;
        }
        frames::PagedList &list = *m_list;
        RowSet &rows = list.rows();
        const auto code = [&rows](int row) { return rows.value(row, u"tablecode").toString(); };
        frames::BatchStep step;
        step.send = [&](int row) {
            const QString own = QStringLiteral("goodsid=") + rows.value(row, u"goodsid").toString();
            const QString set = formulas + QStringLiteral(",updatetime='") + workstationStamp() +
                                QStringLiteral("',updateopid=") + QString::number(clientContext().currentStaffId());
            return frames::callServer([&](AppSrvDisp &d, QVariant &res) {
                QVariant in = requestOf(
                    {QStringLiteral("aa_goods"), set, own, QStringLiteral(" goodsid<0"), own, QStringLiteral("0")});
                return d.AA_Update1(in, res);
            });
        };
        step.successLine = code;
        step.failureLine = [&](int row, const QString &) {
            return QStringLiteral("需调价价格重复(") + code(row) + QLatin1Char(')');
        };
        step.raisedLine = [&](int row) { return QStringLiteral("调价失败！(") + code(row) + QLatin1Char(')'); };
        step.after = frames::AfterSuccess::Unmark;
        step.returnToCurrent = true;
        const frames::BatchOutcome o = frames::runBatch(
            this, rows, [&](int storage) { return list.isMarked(rows.rowOfStorage(storage)); }, step,
            [&](int storage) { list.setMark(rows.rowOfStorage(storage), false); });
        setProperty("adjusted", true);
        const bool stay = !o.allDone() ? frames::showBatchResult(frames::BatchResultDialog::Use::Report, o, this)
                          : sessionSettings().showprompt ? AskYesNo(this, kAskContinue)
                                                         : false;
        if (!stay)
            close();
    }

    QPointer<frames::PagedList> m_list;
    RowSet *m_rules;
    DataGrid *m_grid;
    bool m_shown = false;
};

// ---------------------------------------------------------------- registration

frames::FormInfo dialogInfo(const char *formClass, const char *caption, QVariantMap args)
{
    frames::FormInfo info;
    info.formClass = QString::fromLatin1(formClass);
    info.caption = QString::fromUtf8(caption);
    info.args = std::move(args);
    info.reachedFrom = QStringLiteral("产品目录（批量调价）、总库存（批量调价）");
    return info;
}

const frames::DialogRegistrar<FormulaDialog> formulaDialog(dialogInfo("TForm_AA_GoodsFormula", "批量调价", {}));
const frames::DialogRegistrar<AdjustDialog> adjustRun(dialogInfo("TForm_AA_GoodsItem_Adjust1", "批量调价",
                                                              {{QStringLiteral("selectedCount"), 0}}));
const frames::DialogRegistrar<RuleEditor> ruleEditor(dialogInfo("TForm_AA_GoodsItem_Adjust2", "调价设置",
                                                           {{QStringLiteral("EditMode"), 0}}));

} // namespace

} // namespace vendrel::client::goods
