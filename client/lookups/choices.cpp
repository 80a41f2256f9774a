// SPDX-License-Identifier: GPL-3.0-or-later
// Two small dialogs that other subsystems open by class, written by hand: neither
// shows a list or a record of a table, so no frame fits them.
//
// TForm_AA_BasicChoice "基本选项": the basic choices of a service order about to be made
// from another record. Argument or property OrderKind (0 repair, 1 installation);
// results as properties: Confirmed (bool), ServiceModeId (never 0 when confirmed),
// BillType (the category's value: 保外 0, 保内 1, 售前 2, 免费 3 for repairs; 保外 0,
// 保内 1, 免费 2 for installations), PriorityId (0: none), TimeLimit and Points (the
// numbers of 时限(天) and 业绩点, never negative).
//
// TForm_AA_FaceAffix_Select1 "选择外观资料" / "选择附件资料": argument or property PickKind
// (0 appearances, 1 accessories); result PickedText, the ticked names in list order
// joined by "、" (empty when nothing was ticked or the dialog was left), and Confirmed.
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::lookups {
namespace {

using namespace vendrel::client::frames;

// The & marks the shortcut letter, so Alt+O and Alt+C click these buttons. Both dialogs below
// share the two texts.
const QString kConfirm = QStringLiteral("确定(&O)");
const QString kLeave = QStringLiteral("退出(&C)");

// What changes with the kind of order.
struct OrderKindTexts {
    // Used twice: as the captions showEvent puts before the boxes, and as the start of the
    // refusals in confirm, as in 维修方式不能为空！
    QString modeLabel, typeLabel;
    int modeQuery;
    QString modeKey;
    QVector<Choice> categories;
};

// Any kind but 1 gives the repair texts. Both sets are function statics, so a returned reference
// stays valid. The same category can carry another number per kind: 免费 is 3 for repairs but 2 for
// installations.
const OrderKindTexts &kindTexts(int orderKind)
{
    static const OrderKindTexts repair{
        "维修方式", "维修类别", 69, "repairmodeid", {{"保外", 0}, {"保内", 1}, {"售前", 2}, {"免费", 3}}};
    static const OrderKindTexts install{
        "安装方式", "安装类别", 17, "installmodeid", {{"保外", 0}, {"保内", 1}, {"免费", 2}}};
    return orderKind == 1 ? install : repair;
}

// The id of an editable drop-down's choice: the item whose text is the box's text; 0
// for none (nothing picked, the empty item, or a typed text that is no item).
qint64 chosenId(const QComboBox *box)
{
    // The search goes by text because typing in an editable box can leave its current index on an
    // earlier item. When two items have the same text, the first one's id is returned.
    const int i = box->findText(box->currentText(), Qt::MatchExactly);
    return i < 0 ? 0 : box->itemData(i).toLongLong();
}

// A non-negative number in a box: the number, or 0 for anything else.
double boxNumber(const QLineEdit *box)
{
    // confirm() needs this check besides the one in numberBox(): the button's shortcut can click
    // it while a number box keeps the focus, before editingFinished has run. A "-3" still standing
    // there is then handed out as 0.
    double v = 0;
    return toNumber(box->text(), &v) && v >= 0 ? v : 0;
}

// The constructor builds empty boxes, the first show reads OrderKind and fills them, and confirm()
// writes the results as properties. OrderKind therefore has to be set before the dialog is first
// shown; a later change has no effect.
class BasicChoice : public FrameWindow {
public:
    explicit BasicChoice(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_AA_BasicChoice"));
        setWindowTitle(QStringLiteral("基本选项"));
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        // The results exist from the start, so an opener reads zeros and Confirmed false when the
        // dialog is left by 退出. Within the class only confirm() changes them.
        for (const char *p : {"ServiceModeId", "BillType", "PriorityId"})
            setProperty(p, 0);
        setProperty("Confirmed", false);
        setProperty("TimeLimit", 0.0);
        setProperty("Points", 0.0);

        auto *form = new QFormLayout;
        // These two captions stay empty until showEvent, since their texts depend on the kind of
        // order.
        m_modeLabel = label(QStringLiteral("Label11"));
        m_typeLabel = label(QStringLiteral("Label34"));
        m_mode = combo(QStringLiteral("BoxInstallmode"), true);
        // The category is the one box that takes no typed text, so confirm() can judge it by its
        // index, while the other two go through chosenId().
        m_type = combo(QStringLiteral("BoxBillType"), false);
        m_priority = combo(QStringLiteral("BoxPriority"), true);
        m_days = numberBox(QStringLiteral("Edit12"));
        m_points = numberBox(QStringLiteral("Edit14"));
        form->addRow(m_modeLabel, m_mode);
        form->addRow(m_typeLabel, m_type);
        form->addRow(label(QStringLiteral("Label6"), QStringLiteral("优先级：")), m_priority);
        form->addRow(label(QStringLiteral("Label28"), QStringLiteral("时限(天)：")), m_days);
        form->addRow(label(QStringLiteral("Label8"), QStringLiteral("业绩点：")), m_points);

        m_ok = button(QStringLiteral("BitBtn1"), kConfirm);
        auto *leave = button(QStringLiteral("BitBtn2"), kLeave);
        connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
        connect(leave, &QPushButton::clicked, this, [this] { close(); });
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_ok);
        buttons->addWidget(leave);
        auto *lay = new QVBoxLayout(this);
        // Both inner layouts were made without a parent; adding them to the dialog's own layout
        // passes their ownership on.
        lay->addLayout(form);
        lay->addLayout(buttons);
        // The order in which Enter walks the boxes, read by eventFilter. A new input box has to be
        // entered here to take part.
        m_enterOrder = {m_mode, m_type, m_priority, m_days, m_points};
    }

    void confirm()
    {
        // Both checks come before the first setProperty, so a refusal leaves all results as they
        // were and the dialog open.
        const OrderKindTexts &k = kindTexts(m_kind);
        const qint64 mode = chosenId(m_mode);
        // A typed text that matches no item also counts as empty and is refused here.
        if (mode == 0) {
            ShowMessage(this, k.modeLabel + QStringLiteral("不能为空！"));
            m_mode->setFocus();
            return;
        }
        // The index is tested, not the value, because 0 is a valid category (保外).
        if (m_type->currentIndex() < 0) {
            ShowMessage(this, k.typeLabel + QStringLiteral("不能为空！"));
            m_type->setFocus();
            return;
        }
        setProperty("ServiceModeId", mode);
        setProperty("BillType", m_type->currentData().toInt());
        // The priority is optional: an unknown typed text gives 0 without a message, unlike the
        // mode above.
        setProperty("PriorityId", chosenId(m_priority));
        setProperty("TimeLimit", boxNumber(m_days));
        setProperty("Points", boxNumber(m_points));
        setProperty("Confirmed", true);
        accept();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        // A dialog can be shown more than once. Without this guard a second show would append the
        // categories again, making eight of the four repair ones, and reset what the user had
        // chosen.
        if (m_shown)
            return;
        m_shown = true;
        // Read here and not in the constructor, because makeDialog sets the arguments only after
        // construction. A missing or unknown value becomes 0, repair.
        m_kind = property("OrderKind").toInt() == 1 ? 1 : 0;
        const OrderKindTexts &k = kindTexts(m_kind);
        m_modeLabel->setText(k.modeLabel);
        m_typeLabel->setText(k.typeLabel);
        FillComboFromQuery(0, m_mode, k.modeQuery, QString(), QStringLiteral("name"), k.modeKey);
        for (const Choice &c : k.categories)
            m_type->addItem(c.text, c.value);
        // Qt makes the first item added to an empty box current, which would silently stand for
        // 保外. With -1 the user has to pick a category before confirm() accepts.
        m_type->setCurrentIndex(-1);
        FillComboFromQuery(0, m_priority, 64, QString(), QStringLiteral("name"), QStringLiteral("priorityid"));
        m_priority->setCurrentIndex(-1);
        m_priority->setEditText(QString());
        // The mode starts on its first item. If the query brought none, the index stays at -1 and
        // confirm() refuses.
        m_mode->setCurrentIndex(0);
        m_mode->setFocus();
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                for (int i = 0; i < m_enterOrder.size(); ++i) {
                    auto *combo = qobject_cast<QComboBox *>(m_enterOrder[i]);
                    // An editable box is matched by itself and by its line edit, as both carry
                    // this filter and either may receive the key.
                    if (o != m_enterOrder[i] && !(combo && o == combo->lineEdit()))
                        continue;
                    // With five boxes, Enter in the second (i = 1) goes to the priority, and in
                    // the last (i = 4) to 确定, since 5 is no longer below the size.
                    QWidget *next = i + 1 < m_enterOrder.size() ? m_enterOrder[i + 1] : m_ok;
                    next->setFocus();
                    // The key is swallowed, so the box itself never sees Enter. A number box is
                    // still tidied, because losing the focus emits editingFinished.
                    return true;
                }
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

private:
    QLabel *label(const QString &name, const QString &text = QString())
    {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    }
    QComboBox *combo(const QString &name, bool editable)
    {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(editable);
        c->setMaxVisibleItems(20);
        if (editable) {
            // Keeps typed texts out of the item list, so chosenId() compares with the loaded items
            // only.
            c->setInsertPolicy(QComboBox::NoInsert);
            // lineEdit() is null for a box that is not editable, so this has to stay inside the
            // condition and after setEditable.
            c->lineEdit()->installEventFilter(this);
        }
        c->installEventFilter(this);
        return c;
    }
    // 时限(天) and 业绩点: a text that is no number, or a negative one, becomes "0" when the
    // box is left.
    QLineEdit *numberBox(const QString &name)
    {
        auto *e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(name);
        e->installEventFilter(this);
        connect(e, &QLineEdit::editingFinished, e, [e] {
            double v = 0;
            // setText does not emit editingFinished, so the correction cannot call itself again.
            if (!toNumber(e->text(), &v) || v < 0)
                e->setText(QStringLiteral("0"));
        });
        return e;
    }
    QPushButton *button(const QString &name, const QString &caption)
    {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default otherwise, and Enter could then click one
        // instead of moving between the boxes.
        b->setAutoDefault(false);
        return b;
    }

    // Always 0 or 1, fixed at the first show; confirm() uses it to word its refusals.
    int m_kind = 0;
    bool m_shown = false;
    QLabel *m_modeLabel, *m_typeLabel;
    QComboBox *m_mode, *m_type, *m_priority;
    QLineEdit *m_days, *m_points;
    QPushButton *m_ok;
    QVector<QWidget *> m_enterOrder;
};

// The appearance and accessory picker.
class FaceAffixPicker : public FrameWindow {
public:
    // Only the empty window is built here. Title, header and rows depend on PickKind, which is set
    // after construction, so they wait for showEvent.
    explicit FaceAffixPicker(QWidget *owner)
        : FrameWindow(owner), m_rows(new RowSet(this)), m_list(new QTreeWidget(this))
    {
        setObjectName(QStringLiteral("TForm_AA_FaceAffix_Select1"));
        setMinimumSize(380, 500);
        setProperty("PickedText", QString());
        // PickedText is empty both after leaving and after confirming without a tick; Confirmed
        // tells the two apart.
        setProperty("Confirmed", false);
        m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
        m_list->setObjectName(QStringLiteral("ListView1"));
        m_list->setColumnCount(1);
        m_list->setRootIsDecorated(false);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->header()->setStretchLastSection(true);
        auto *side = new QWidget(this);
        side->setObjectName(QStringLiteral("Panel1"));
        auto *buttons = new QVBoxLayout(side);
        auto *ok = new QPushButton(kConfirm, side);
        ok->setObjectName(QStringLiteral("BitBtn1"));
        auto *leave = new QPushButton(kLeave, side);
        leave->setObjectName(QStringLiteral("BitBtn2"));
        buttons->addWidget(ok);
        buttons->addWidget(leave);
        buttons->addStretch();
        connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
        connect(leave, &QPushButton::clicked, this, [this] { close(); });
        auto *lay = new QHBoxLayout(this);
        lay->addWidget(m_list, 1);
        lay->addWidget(side);
        resize(380, 500);
    }

    void confirm()
    {
        QStringList ticked;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
                ticked << m_list->topLevelItem(i)->text(0);
        // With the first and third of three names ticked, A and C, the result is "A、C". No tick
        // gives an empty text and is not refused.
        setProperty("PickedText", ticked.join(QStringLiteral("、")));
        setProperty("Confirmed", true);
        accept();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        // Filling the list again on a later show would drop the user's ticks.
        if (m_shown)
            return;
        m_shown = true;
        const bool accessories = property("PickKind").toInt() == 1;
        setWindowTitle(accessories ? QStringLiteral("选择附件资料") : QStringLiteral("选择外观资料"));
        m_list->setHeaderLabels({accessories ? QStringLiteral("附件") : QStringLiteral("外观")});
        m_list->clear();
        // A failed query leaves the list empty.
        if (!OpenQuery(*m_rows, queryRequest(0, 0, accessories ? 11 : 10, 1, QString())))
            return;
        for (int r = 0; r < m_rows->rowCount(); ++r) {
            // Blank names are skipped, so list positions need not match rows: if the second of
            // three rows is blank, the second item comes from the third row. confirm() therefore
            // reads the item's text and not m_rows.
            const QString name = m_rows->value(r, u"name").toString().trimmed();
            if (name.isEmpty())
                continue;
            auto *item = new QTreeWidgetItem(m_list, {name});
            // This also makes the tick box appear: an item without a check state shows none.
            item->setCheckState(0, Qt::Unchecked);
        }
    }

private:
    RowSet *m_rows;
    QTreeWidget *m_list;
    bool m_shown = false;
};

// Arguments of the request become the dialog's public fields.
template <typename Dialog> QWidget *makeDialog(const FormRequest &r, QWidget *owner)
{
    auto *d = new Dialog(owner);
    // Runs after the constructor, so an argument replaces a default set there, and before the
    // first show, where the kind is read.
    for (auto it = r.args.cbegin(); it != r.args.cend(); ++it)
        d->setProperty(it.key().toUtf8().constData(), it.value());
    return d;
}

// The constructor registers both dialogs while the program's static objects are built; the object
// itself holds no data.
const struct DialogRegistrar {
    DialogRegistrar()
    {
        registerDeclaredForm({.formClass = QStringLiteral("TForm_AA_BasicChoice"),
                              .frame = QStringLiteral("dialog"),
                              .caption = QStringLiteral("基本选项"),
                              .query = 64,
                              .columns = {QStringLiteral("priorityid"), QStringLiteral("name")},
                              .args = {{QStringLiteral("OrderKind"), 0}},
                              .reachedFrom = QStringLiteral("the due service-plan warnings (转维修登记, 转安装登记)"),
                              .factory = makeDialog<BasicChoice>});
        // The query and caption given here are those of PickKind 0; for accessories showEvent
        // switches to query 11 and its own title.
        registerDeclaredForm({.formClass = QStringLiteral("TForm_AA_FaceAffix_Select1"),
                              .frame = QStringLiteral("dialog"),
                              .caption = QStringLiteral("选择外观资料"),
                              .query = 10,
                              .columns = {QStringLiteral("faceid"), QStringLiteral("name")},
                              .args = {{QStringLiteral("PickKind"), 0}},
                              .reachedFrom = QStringLiteral("the repair and installation forms (机器外观, 附件)"),
                              .factory = makeDialog<FaceAffixPicker>});
    }
} dialogs;

} // namespace
} // namespace vendrel::client::lookups
