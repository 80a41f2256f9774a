// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/fieldcontrols.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/recordeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

namespace vendrel::client::frames {

namespace {

// A date that may be empty: a tick box before the date edit; unticked, no date.
class ClearableDate : public QWidget {
public:
    ClearableDate(const QString &field, QWidget *parent) : QWidget(parent)
    {
        m_tick = new QCheckBox(this);
        // The tick has a name of its own because makeFieldControl gives the bare field name to the
        // whole widget: for "buydate" the tick is "buydateCheck".
        m_tick->setObjectName(field + QStringLiteral("Check"));
        m_date = new QDateEdit(this);
        m_date->setCalendarPopup(true);
        m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(m_tick);
        row->addWidget(m_date, 1);
        // The focus goes to the date when there is one, else to the tick (a disabled date
        // takes none): a save refused for the missing date leaves the clerk on the tick.
        setFocusProxy(m_tick);
        QObject::connect(m_tick, &QCheckBox::toggled, this, [this](bool on) {
            m_date->setEnabled(on);
            setFocusProxy(on ? static_cast<QWidget *>(m_date) : m_tick);
        });
        // A new check box is unticked and toggled fires only on a change, so the handler above has
        // not run yet and the disabled start is set here.
        m_date->setEnabled(false);
    }
    QString text() const
    {
        return m_tick->isChecked() ? m_date->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    void setText(const QString &text)
    {
        // Only the first ten characters count, so "2024-05-01 08:30:00" is read as 2024-05-01; an
        // empty or unreadable text gives an invalid date.
        const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        // A QDateEdit ignores an invalid date and would keep the one of the previous record, so
        // without a date it gets today. That day stays out of text() until the box is ticked.
        m_date->setDate(d.isValid() ? d : workstationToday());
        // Through the toggled handler this also enables or disables the date and moves the focus
        // proxy.
        m_tick->setChecked(d.isValid());
    }

private:
    QCheckBox *m_tick;
    QDateEdit *m_date;
};

// A list of a numbered query's rows after an empty item with the id 0: filled when it
// is made, or (lookupOnDropDown) each time it is opened. A refill selects the item of
// the value shown before, or none when that value is no longer offered.
class LookupList : public QComboBox {
public:
    LookupList(const EditorField &f, QWidget *parent) : QComboBox(parent), m_field(f)
    {
        setEditable(false);
        setMaxVisibleItems(20);
        if (!f.lookupOnDropDown)
            fill();
        // activated comes only from a choice by the user, not from setCurrentIndex, so a refill or
        // a loaded value does not change the list this one follows.
        if (!f.follows.isEmpty())
            QObject::connect(this, &QComboBox::activated, this, [this](int i) { setLeader(i); });
    }
    void showPopup() override
    {
        // The refill must come before the base call, which opens the popup with the items present
        // at that moment.
        if (m_field.lookupOnDropDown)
            fill();
        QComboBox::showPopup();
    }

private:
    // Kept apart from Qt::UserRole, where currentData() finds the item's own id.
    static constexpr int kLeaderRole = Qt::UserRole + 1;
    // The list this one follows (named after its field), or null.
    QComboBox *leader() const
    {
        return m_field.follows.isEmpty() ? nullptr : window()->findChild<QComboBox *>(m_field.follows);
    }
    QString condition() const
    {
        // No leader, no item shown and the empty item all count as 0 and leave the list's own
        // condition alone. Otherwise the id replaces %1 and the piece is appended as it stands, so
        // it must bring its own joining word: " and departmentid=%1" with id 7 adds " and
        // departmentid=7".
        const QComboBox *l = leader();
        const qint64 id = l && l->currentIndex() >= 0 ? l->currentData().toLongLong() : 0;
        return id == 0 ? m_field.lookupCondition
                       : m_field.lookupCondition + QString(m_field.followCondition).arg(id);
    }
    void fill()
    {
        // No item at all and the empty item with id 0 are different states: the first comes back
        // as index -1, the second as the item whose id is 0.
        const bool had = currentIndex() >= 0;
        const qint64 was = had ? currentData().toLongLong() : 0;
        FillComboFromQuery(0, this, m_field.lookupQuery, condition(), m_field.lookupText,
                           m_field.lookupId.isEmpty() ? m_field.field : m_field.lookupId);
        if (!m_field.follows.isEmpty()) {
            // The rows stay in the shared rows the list was filled from, one item each
            // after the empty one.
            const RowSet &rs = clientContext().cltCDS1;
            const int col = rs.fieldIndex(m_field.follows);
            // Item 0 is the empty one, so row r belongs to item r + 1: three rows mark items 1 to
            // 3 of four. This must run right after the fill, before other code reuses the shared
            // rows. Without the followed column nothing is marked, and setLeader then changes
            // nothing.
            for (int r = 0; col >= 0 && r < rs.rowCount() && r + 1 < count(); ++r)
                setItemData(r + 1, rs.value(r, col), kLeaderRole);
        }
        setCurrentIndex(had ? itemOfValue(this, was) : -1);
    }
    void setLeader(int item)
    {
        QComboBox *l = leader();
        // The empty item carries no leader value, so choosing it leaves the followed list as it
        // is; so does a row whose value is null.
        const QVariant v = itemData(item, kLeaderRole);
        if (!l || !v.isValid() || v.isNull())
            return;
        // A leader that does not offer the value, for instance one filled on opening and not
        // opened yet, keeps its selection. Setting its index does not emit activated, so the
        // change does not travel on to a list that the leader itself follows.
        const int at = itemOfValue(l, v.toLongLong());
        if (at >= 0)
            l->setCurrentIndex(at);
    }
    EditorField m_field;
};

} // namespace

RefilledCombo::RefilledCombo(std::function<void(QComboBox *)> fill, QWidget *parent)
    : QComboBox(parent), m_fill(std::move(fill))
{
    // Must come before setCompleter: making the box editable creates its line edit and a default
    // completer, which the later call removes so that typed text is not completed from the items.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(10);
}

void RefilledCombo::showPopup()
{
    // Saved before the fill because clearing and adding items may change the text in the box; it
    // is put back before the popup opens.
    const QString text = currentText();
    m_fill(this);
    setEditText(text);
    QComboBox::showPopup();
}

int itemOfValue(const QComboBox *combo, qint64 value)
{
    // The first match wins when a value occurs twice. An item without data converts to 0 and so
    // matches the value 0.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toLongLong() == value)
            return i;
    return -1;
}

void repairNumber(const EditorField &f, QLineEdit *box)
{
    double v = 0;
    // A whole number survives the trip through qint64 unchanged: 3.0 passes, while 2.5 fails and
    // becomes "0" in an Integer box but stays in a Number box. A text that passes is left as
    // typed.
    const bool ok = toNumber(box->text(), &v) && (f.kind != FieldKind::Integer || v == double(qint64(v)));
    if (!ok || v < 0)
        box->setText(QStringLiteral("0"));
}

void showOnlyItem(QWidget *control, const QString &text, qint64 value)
{
    auto *cb = qobject_cast<QComboBox *>(control);
    if (!cb)
        return;
    // The single item carries the value as its data, so controlText answers with it before the
    // list was ever read, and a LookupList filled on opening takes it as the value to select
    // again.
    cb->clear();
    cb->addItem(text, QVariant(value));
    cb->setCurrentIndex(0);
}

void markNeeded(QLabel *caption) { caption->setStyleSheet(QStringLiteral("color: red")); }

QLabel *fieldCaptionLabel(const EditorField &f, QWidget *parent)
{
    auto *label = new QLabel(f.label, parent);
    label->setObjectName(QStringLiteral("label_") + f.field);
    if (f.redLabel)
        markNeeded(label);
    return label;
}

QWidget *makeFieldControl(const EditorField &f, QWidget *parent)
{
    if (!f.derivedFrom.isEmpty())
        return nullptr;
    QWidget *c = nullptr;
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Number:
    case FieldKind::Integer: {
        auto *e = new QLineEdit(parent);
        // A text that does not convert is left alone here, so that a later check or the repair
        // below still sees what was typed.
        if (f.normalise)
            QObject::connect(e, &QLineEdit::editingFinished, e, [e] {
                double v = 0;
                if (toNumber(e->text(), &v))
                    e->setText(numberText(v));
            });
        // Slots run in the order they were connected, so with both options the number is rewritten
        // first and judged second. Setting the text from code does not emit editingFinished, so
        // neither handler triggers the other.
        if (f.zeroWhenInvalid)
            QObject::connect(e, &QLineEdit::editingFinished, e, [e, f] { repairNumber(f, e); });
        c = e;
        break;
    }
    case FieldKind::Memo:
        c = new QPlainTextEdit(parent);
        break;
    case FieldKind::Check:
        c = new QCheckBox(captionOfLabel(f.label), parent);
        break;
    case FieldKind::Choice: {
        auto *cb = new QComboBox(parent);
        cb->setEditable(false);
        for (const Choice &ch : f.choices)
            cb->addItem(ch.text, ch.value);
        c = cb;
        break;
    }
    case FieldKind::Date: {
        if (f.clearable) {
            c = new ClearableDate(f.field, parent);
            break;
        }
        auto *d = new QDateEdit(parent);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        c = d;
        break;
    }
    case FieldKind::Lookup: {
        c = new LookupList(f, parent);
        break;
    }
    case FieldKind::Tree: {
        PickerProfile p = PickerProfile::tree(f.treeKind, f.field, QStringLiteral("该类别不存在，请重新选择！"));
        p.widthTimes = 2;
        p.size = {0, 100};
        c = new PickerCombo(p, parent);
        break;
    }
    }
    // A following list finds its leader by this name. It is set after the constructor has run, so
    // a list filled while being made cannot be found under it yet.
    c->setObjectName(f.field);
    c->setEnabled(!f.readOnly);
    return c;
}

std::unique_ptr<ReadAhead> readLookupsAhead(const QList<EditorField> &fields)
{
    return std::make_unique<ReadAhead>(lookupReads(fields));
}

QList<ListRead> lookupReads(const QList<EditorField> &fields)
{
    QList<ListRead> reads;
    for (const EditorField &f : fields) {
        // A list filled on opening asks for nothing while the controls are made, so it has no read
        // to bring forward.
        if (f.kind != FieldKind::Lookup || f.lookupOnDropDown)
            continue;
        // A list that follows another is made with its own condition: the other shows
        // no item yet.
        reads.append(queryRead(queryRequest(0, 0, f.lookupQuery, 1, f.lookupCondition)));
    }
    return reads;
}

QString controlText(const QWidget *c)
{
    // ClearableDate has no Q_OBJECT macro, which qobject_cast needs, hence dynamic_cast.
    if (auto *d = dynamic_cast<const ClearableDate *>(c))
        return d->text();
    if (auto *p = qobject_cast<const PickerCombo *>(c))
        return QString::number(p->chosenId());
    if (auto *e = qobject_cast<const QLineEdit *>(c))
        return e->text();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(c))
        return m->toPlainText();
    if (auto *b = qobject_cast<const QCheckBox *>(c))
        return b->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
    // No item gives an empty text while the empty item gives "0"; setControlText turns them back
    // into index -1 and the item with id 0.
    if (auto *cb = qobject_cast<const QComboBox *>(c))
        return cb->currentIndex() < 0 ? QString() : QString::number(cb->currentData().toInt());
    if (auto *d = qobject_cast<const QDateEdit *>(c))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    // A null pointer fails every cast above and ends here with an empty text, which covers derived
    // fields that have no control.
    return {};
}

// The counterpart of controlText, with wider input: a check box is ticked by "1" as well as "-1",
// and a list that lacks the value shows no item. A picker given an id other than 0 keeps the text
// it shows, since only the id arrives here. A plain date cannot be empty, so an empty text sets
// today, while a clearable one is unticked.
void setControlText(QWidget *c, const QString &text)
{
    if (auto *d = dynamic_cast<ClearableDate *>(c)) {
        d->setText(text);
        return;
    }
    if (auto *e = qobject_cast<QLineEdit *>(c))
        e->setText(text);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(c))
        m->setPlainText(text);
    else if (auto *b = qobject_cast<QCheckBox *>(c))
        b->setChecked(text != QLatin1String("0") && !text.isEmpty());
    else if (auto *p = qobject_cast<PickerCombo *>(c))
        p->setChosen(text.toLongLong(), text.toLongLong() == 0 ? QString() : p->currentText());
    else if (auto *cb = qobject_cast<QComboBox *>(c))
        cb->setCurrentIndex(text.isEmpty() ? -1 : itemOfValue(cb, text.toLongLong()));
    else if (auto *d = qobject_cast<QDateEdit *>(c))
        d->setDate(text.isEmpty() ? workstationToday() : QDate::fromString(text, QStringLiteral("yyyy-MM-dd")));
}

// The text a control shows for a value of the list's row.
QString textOfValue(const EditorField &f, const QVariant &v)
{
    switch (f.kind) {
    case FieldKind::Lookup:
    case FieldKind::Tree:
        // Null becomes "0", the id of a lookup list's empty item, so a row without a value selects
        // that item instead of none.
        return QString::number(v.isNull() ? 0 : v.toLongLong());
    case FieldKind::Number:
        return v.isNull() ? QString() : numberText(v.toDouble());
    case FieldKind::Integer:
    case FieldKind::Choice:
        return v.isNull() ? QString() : QString::number(v.toLongLong());
    case FieldKind::Check:
        // The word "true" converts to the number 0, so a flag that arrives as text needs the
        // second test.
        return v.toLongLong() != 0 || v.toString() == QLatin1String("true") ? QStringLiteral("-1")
                                                                            : QStringLiteral("0");
    case FieldKind::Date:
        // A null or unreadable value gives an invalid date, whose text is empty.
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return v.toString();
}

// The value a save writes into the list's row.
QVariant rowValueOf(const EditorField &f, const QString &text)
{
    switch (f.kind) {
    case FieldKind::Number: {
        double v = 0;
        // A text that is no number is stored as null, not as 0, so textOfValue shows it as an
        // empty box afterwards.
        return toNumber(text, &v) ? QVariant(v) : QVariant();
    }
    case FieldKind::Lookup:
    case FieldKind::Tree:
    case FieldKind::Integer:
    case FieldKind::Choice:
        // Only an empty text becomes null; "0" is stored as the number 0, so the choice with value
        // 0 and the empty lookup item are kept as values.
        return text.isEmpty() ? QVariant() : QVariant(text.toLongLong());
    case FieldKind::Check:
        // The row holds 1 where the control's text is "-1"; textOfValue turns any number but 0
        // back into "-1", so the round trip keeps the tick.
        return text == QLatin1String("0") ? 0 : 1;
    case FieldKind::Date:
        return text.isEmpty() ? QVariant() : QVariant(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")));
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return text;
}

} // namespace vendrel::client::frames
