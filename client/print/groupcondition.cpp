/*
 * Builds the SQL filter for a dispatch list from a dialog of ticked conditions. The controls are
 * read into a plain DispatchConditionValues, and a free function turns that into text, so the SQL
 * can be produced without a dialog. One table of text conditions drives the dialog rows, the
 * reading of the controls and the SQL, so the three stay in step. Confirming stores the finished
 * condition before the dialog closes; the cancel button clears it.
 */
#include "client/print/groupcondition.h"

#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vendrel::client {

namespace {

// Year first with fixed widths, the same shape as SQL Server's conversion style 23, so comparing
// the texts gives the same order as comparing the dates.
QString day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// " and (convert(varchar,col,23)>='from' and convert(varchar,col,23)<='to')": both
// end days included, the dates compared as texts.
QString dateRange(const QString &column, const QDate &from, const QDate &to)
{
    // The conversion drops the time of day. A bill written late on the last day therefore still
    // equals the end date and is included.
    const QString c = QStringLiteral("convert(varchar,%1,23)").arg(column);
    return QStringLiteral(" and (%1>='%2' and %1<='%3')").arg(c, day(from), day(to));
}

// The text as typed anywhere in the column: a typed % or _ matches itself.
QString like(const QString &column, const QString &text) { return column + likeContains(QuoteSql(text)); }

// The text conditions in the dialog's order: caption, columns searched (one or a name
// and its pinyin code).
struct TextCondition {
    // UTF-8 text that serves as the visible label and, once converted, as the name by which the
    // controls are found.
    const char *caption;
    // Pointers to members: the row says which tick and which text of a DispatchConditionValues it
    // concerns, so a single loop can read or write them for the whole table.
    bool DispatchConditionValues::*on;
    QString DispatchConditionValues::*text;
    const char *column;
    const char *codeColumn; // nullptr: the column alone
};

// A row added here yields a checkbox, an input and a condition without further code. Captions must
// stay unique, since the controls are looked up by them, and the column prefixes must be aliases
// known to the query that receives the condition.
const TextCondition kCustomerAndMachine[] = {
    {"客户名称", &DispatchConditionValues::customer, &DispatchConditionValues::customerText, "f.name", "f.namecode"},
    {"联系人", &DispatchConditionValues::linkman, &DispatchConditionValues::linkmanText, "e.linkman", nullptr},
    {"联系电话", &DispatchConditionValues::phone, &DispatchConditionValues::phoneText, "e.phone", nullptr},
    {"地址", &DispatchConditionValues::adr, &DispatchConditionValues::adrText, "e.adr", nullptr},
    {"机器品牌", &DispatchConditionValues::brand, &DispatchConditionValues::brandText, "g.name", "g.namecode"},
    {"机器类别", &DispatchConditionValues::category, &DispatchConditionValues::categoryText, "h.name", "h.namecode"},
    {"机器型号", &DispatchConditionValues::model, &DispatchConditionValues::modelText, "i.name", "i.namecode"},
    {"序列号1", &DispatchConditionValues::sn1, &DispatchConditionValues::sn1Text, "e.sn1", nullptr},
    {"序列号2", &DispatchConditionValues::sn2, &DispatchConditionValues::sn2Text, "e.sn2", nullptr},
    {"附件", &DispatchConditionValues::affix, &DispatchConditionValues::affixText, "e.affix", nullptr},
    {"单据备注", &DispatchConditionValues::remark, &DispatchConditionValues::remarkText, "a.remark", nullptr},
};

// These texts double as object names for check() and edit(), so creation and lookup must use the
// same constants.
const QString kBillDate = QStringLiteral("派工时间");
const QString kOrderTime = QStringLiteral("预约日期");
const QString kBillCode = QStringLiteral("派工单号");
const QString kWorkType = QStringLiteral("工单类别");
const QString kTechnician = QStringLiteral("技术员");

} // namespace

QString BuildDispatchCondition(const DispatchConditionValues &v)
{
    QString c = QStringLiteral(" a.billstate=0");
    if (v.billDate)
        c += dateRange(QStringLiteral("a.billdate"), v.billFrom, v.billTo);
    if (v.orderTime)
        c += dateRange(QStringLiteral("e.ordertime"), v.orderFrom, v.orderTo);
    // A ticked box with nothing typed counts as no condition.
    if (v.billCode && !v.billCodeText.isEmpty())
        c += QStringLiteral(" and (%1)").arg(like(QStringLiteral("a.billcode"), v.billCodeText));
    // The lists' empty entry (id 0) names no work type and no technician: no condition.
    if (v.workType && v.workTypeId > 0)
        c += QStringLiteral(" and (a.worktypeid=%1)").arg(v.workTypeId);
    // Asks whether the technician is among those assigned to the job. With exists, a job with
    // several technicians still appears once, where a join could repeat it.
    if (v.technician && v.technicianId > 0)
        c += QStringLiteral(" and exists (select 1 from aa_worktechnician x where a.workdetailid=x.workdetailid and "
                            "x.technicianid=%1)")
                 .arg(v.technicianId);
    for (const TextCondition &t : kCustomerAndMachine) {
        const QString &text = v.*(t.text);
        if (!(v.*(t.on)) || text.isEmpty())
            continue;
        QString f = like(QString::fromLatin1(t.column), text);
        if (t.codeColumn)
            f += QStringLiteral(" or ") + like(QString::fromLatin1(t.codeColumn), text);
        // The brackets are essential for the two-column searches: and binds tighter than or, so
        // without them a hit on the pinyin code would let a row through regardless of the
        // conditions before it.
        c += QStringLiteral(" and (%1)").arg(f);
    }
    return c;
}

TForm_PR_GroupCondition::TForm_PR_GroupCondition(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm_PR_GroupCondition"));
    setWindowTitle(QStringLiteral("高级查询"));

    auto *grid = new QGridLayout;
    int row = 0;
    // Adds one dialog row and returns its checkbox. With a second widget the two form a from-to
    // range in one cell. The row counter is captured by reference, which is fine because the
    // lambda is used only inside this constructor.
    auto addCheck = [this, grid, &row](const QString &caption, QWidget *a, QWidget *b = nullptr) {
        auto *box = new QCheckBox(caption, this);
        // The caption becomes the object name that check() searches for.
        box->setObjectName(caption);
        grid->addWidget(box, row, 0);
        if (b) {
            auto *h = new QHBoxLayout;
            h->addWidget(a);
            h->addWidget(new QLabel(QStringLiteral("至"), this));
            h->addWidget(b);
            grid->addLayout(h, row, 1);
        } else {
            grid->addWidget(a, row, 1);
        }
        ++row;
        return box;
    };
    auto dateEdit = [this] {
        auto *d = new QDateEdit(this);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    auto textEdit = [this](const QString &caption) {
        auto *e = new QLineEdit(this);
        // The suffix keeps the input's name apart from its checkbox, and edit() appends the same
        // one.
        e->setObjectName(caption + QStringLiteral("Edit"));
        return e;
    };

    m_billFrom = dateEdit();
    m_billTo = dateEdit();
    m_orderFrom = dateEdit();
    m_orderTo = dateEdit();
    m_workType = new QComboBox(this);
    m_technician = new QComboBox(this);
    // The dispatch date is the one condition ticked from the start, so an untouched dialog limits
    // the result to the range set by resetDates().
    addCheck(kBillDate, m_billFrom, m_billTo)->setChecked(true);
    addCheck(kOrderTime, m_orderFrom, m_orderTo);
    addCheck(kBillCode, textEdit(kBillCode));
    addCheck(kWorkType, m_workType);
    addCheck(kTechnician, m_technician);
    for (const TextCondition &t : kCustomerAndMachine) {
        const QString caption = QString::fromUtf8(t.caption);
        addCheck(caption, textEdit(caption));
    }

    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    connect(m_ok, &QPushButton::clicked, this, &TForm_PR_GroupCondition::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &TForm_PR_GroupCondition::cancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Both lists are loaded once, at construction, and are not read again when the dialog is
    // reopened.
    FillComboFromQuery(0, m_workType, 20, QString(), QStringLiteral("name"), QStringLiteral("worktypeid"));
    FillComboFromQuery(0, m_technician, 35, QStringLiteral(" a.useflag=0 and a.technician=1"),
                       QStringLiteral("name"), QStringLiteral("staffid"));

    resetDates();
    // Ties the dialog to the layout's preferred size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TForm_PR_GroupCondition::~TForm_PR_GroupCondition() = default;

// Finds the box by caption among the dialog's direct children, which works because the checkboxes
// are created with the dialog as parent. An unknown caption gives null, and values() uses the
// result unchecked, so captions must match exactly.
QCheckBox *TForm_PR_GroupCondition::check(const QString &caption) const
{
    return findChild<QCheckBox *>(caption, Qt::FindDirectChildrenOnly);
}

QLineEdit *TForm_PR_GroupCondition::edit(const QString &caption) const
{
    return findChild<QLineEdit *>(caption + QStringLiteral("Edit"), Qt::FindDirectChildrenOnly);
}

// Sets both ranges to run from the first of the month to the given day: on the 17th, from the 1st
// to the 17th. On the first of a month each range covers a single day.
void TForm_PR_GroupCondition::resetDates(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    m_billFrom->setDate(first);
    m_orderFrom->setDate(first);
    m_billTo->setDate(today);
    m_orderTo->setDate(today);
}

// Each opening by the program starts with fresh date ranges, while ticks, texts and list choices
// stay as they were. Restoring a minimised window is spontaneous and leaves the dates alone.
void TForm_PR_GroupCondition::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        resetDates();
}

// Reads the inputs whether or not their boxes are ticked; BuildDispatchCondition() decides by the
// ticks what counts.
DispatchConditionValues TForm_PR_GroupCondition::values() const
{
    DispatchConditionValues v;
    v.billDate = check(kBillDate)->isChecked();
    v.billFrom = m_billFrom->date();
    v.billTo = m_billTo->date();
    v.orderTime = check(kOrderTime)->isChecked();
    v.orderFrom = m_orderFrom->date();
    v.orderTo = m_orderTo->date();
    v.billCode = check(kBillCode)->isChecked();
    // Blanks around a typed, pasted or scanned text are no part of what is sought.
    v.billCodeText = edit(kBillCode)->text().trimmed();
    v.workType = check(kWorkType)->isChecked();
    v.workTypeId = ComboItemId(m_workType);
    v.technician = check(kTechnician)->isChecked();
    v.technicianId = ComboItemId(m_technician);
    for (const TextCondition &t : kCustomerAndMachine) {
        const QString caption = QString::fromUtf8(t.caption);
        // Writes through the member pointers of the table row, the counterpart of the reading loop
        // in BuildDispatchCondition().
        v.*(t.on) = check(caption)->isChecked();
        v.*(t.text) = edit(caption)->text().trimmed();
    }
    return v;
}

void TForm_PR_GroupCondition::confirm()
{
    // Stored before accept(), so the condition is ready by the time the dialog closes.
    m_condition = BuildDispatchCondition(values());
    accept();
}

void TForm_PR_GroupCondition::cancel()
{
    // Removes what an earlier confirmation may have left. Since a confirmed condition is never
    // empty, an empty one tells the two outcomes apart.
    m_condition.clear();
    reject();
}

} // namespace vendrel::client
