// SPDX-License-Identifier: GPL-3.0-or-later
// 维修质检 (TForm_RP_QC): the repair orders waiting for the quality check, on the service
// desk helper, with the current order's reported fault, checked fault and repair
// measure under the list; and its two dialogs: 质检通过 (TForm_RP_QC_Finish1, a member of
// the service batch frame: date, quality checker, opinion; action 9 per ticked order)
// and 质检驳回 (TForm_RP_QC_Finish2, written by hand: one order, the opinion required,
// action 10; a refusal keeps it open). The server appends every opinion to the order's
// and checks the checker and the length again.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/servicebatch.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/deskpickers.h"
#include "client/service/repair/desks.h"
#include "client/service/steps/ordercolumns.h"
#include "client/session/appsrvdisp.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vendrel::client::repair {

using frames::FrameWindow;
using frames::PagedList;
using frames::PickerCombo;
using frames::ServiceBatchDialog;

namespace {

// Registers a desk and its two dialogs during static initialisation and connects them by form
// class name. Passing and rejecting both end in ISRP_EditBill with the same list of values, apart
// from the opinion text and the action at the end. The pass dialog checks its header once, keeps
// the resulting text in a property and sends it for one row at a time. The reject dialog checks
// and sends by itself, then leaves its outcome in two properties that the desk reads after it
// closes, to drop the row or read the list again. Widgets are found by object name, so the names
// set while building must match those looked up later.
const QString kRejectFailed = QStringLiteral("质检驳回失败！");

// The commands receive the window as a FrameWindow and the cast is unchecked, so this may be used
// only in handlers of this desk, which is a PagedList.
PagedList &deskOf(FrameWindow &form) { return static_cast<PagedList &>(form); }

// Starts at the workstation's current day. checkPassHeader finds the box by the name given here,
// while the reject dialog keeps a pointer to it.
QDateEdit *dateBox(QWidget *parent)
{
    auto *date = new QDateEdit(workstationToday(), parent);
    date->setObjectName(QStringLiteral("DateTimePicker1"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    return date;
}

// Both dialogs use this picker with one profile, so they offer the same people. The pass dialog
// finds it again by its name, to read the choice and to set the focus when it opens.
PickerCombo *qcBox(QWidget *parent)
{
    auto *box = new PickerCombo(qcProfile(), parent);
    box->setObjectName(QStringLiteral("BoxSalesman"));
    return box;
}

QLabel *required(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    frames::markNeeded(l);
    return l;
}

// ---------------------------------------------------------------- 质检通过

// The header under the tool bar: date, checker, opinion.
void buildPassHeader(ServiceBatchDialog &d, QVBoxLayout *lay)
{
    auto *panel = new QWidget(&d);
    panel->setObjectName(QStringLiteral("Panel6"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(QStringLiteral("质检日期："), panel));
    row->addWidget(dateBox(panel));
    row->addWidget(required(QStringLiteral("质检员："), panel));
    PickerCombo *qc = qcBox(panel);
    row->addWidget(qc);
    row->addWidget(new QLabel(QStringLiteral("质检意见："), panel));
    auto *opinion = new QLineEdit(panel);
    opinion->setObjectName(QStringLiteral("Edit2"));
    row->addWidget(opinion, 1);
    // Tells the picker which field follows it, so that entry goes on from the checker to the
    // opinion.
    qc->setNextField([opinion] { return opinion; });
    lay->addWidget(panel);
    qc->setFocus();
}

// The header check; the SET text is built once for the whole run.
bool checkPassHeader(ServiceBatchDialog &d)
{
    // The three widgets are used without a test, so buildPassHeader must have run on this dialog
    // and the names must match those it gives.
    auto *qc = d.findChild<PickerCombo *>(QStringLiteral("BoxSalesman"));
    auto *opinion = d.findChild<QLineEdit *>(QStringLiteral("Edit2"));
    auto *date = d.findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"));
    // The last argument is false for a pass, where the opinion may stay empty, and true for a
    // rejection, which requires one.
    const QString why = qcCheck(qc->chosenId(), opinion->text(), false);
    // Without a chosen checker, an id of 0 or below, the focus goes to the picker; any other
    // refusal is taken to be about the opinion and sends it there.
    if (!why.isEmpty()) {
        ShowMessage(&d, why);
        (qc->chosenId() <= 0 ? static_cast<QWidget *>(qc) : opinion)->setFocus();
        return false;
    }
    // The callbacks of the registrar are free functions without a place for state, so the text
    // travels to sendPass as a property of the dialog. Every order of the run gets the same
    // checker, opinion and date.
    d.setProperty("qcText", qcText(qc->chosenId(), opinion->text(), date->date(), false));
    return true;
}

// Sends a single order, the one whose key stands in the given row, and relies on checkPassHeader
// having stored qcText. The position of each value in the list matters, as the server receives
// them without names.
frames::WriteAnswer sendPass(ServiceBatchDialog &d, int row)
{
    const QVariantList request = requestOf(
        {1, 2, d.keyOf(row), d.property("qcText").toString(), clientContext().currentStaffId(), 9});
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        // The copy is made inside the lambda, so a call starts from the unchanged request and
        // cannot alter it through its argument.
        QVariant in = request;
        return disp.ISRP_EditBill(in, result);
    });
    // Comes after the call whatever its outcome, as in the reject dialog; the answer is already
    // kept in a.
    ClearBatch();
    return a;
}

// Limits its list to the same bill state as the desk, so it offers orders from the set the desk
// shows. The second table after the columns replaces the captions of two of them. The success text
// begins with a closing bracket and the failure prefix ends with an opening one: they are
// fragments to be joined to other text, so the brackets have to stay.
const frames::ServiceBatchRegistrar passDialog({
    .formClass = "TForm_RP_QC_Finish1",
    .caption = "质检通过",
    .queries = {0, 89, 0},
    .stateCondition = [](int) { return QStringLiteral(" a.billstate=1"); },
    .searchCondition = [](int, const QString &quoted) { return steps::orderSearch(quoted); },
    .columns = repairColumnsOf({"by_priority", "by_repairmode", "by_workhours",  "by_serviceplan", "serviceplanremark",
                                "by_billtype", "billcode",      "by_customer",   "linkman",        "phone",
                                "adr",         "by_brand",      "by_repairtype", "by_repairmodal", "sn1",
                                "sn2",         "face",          "affix",         "by_shop",        "shopno",
                                "buydate",     "buyinvoiceno",  "producedate",   "installdate",    "by_op",
                                "billdate",    "ordertime",     "myno",          "by_department",  "by_salesman",
                                "timelimit",   "needvisit",     "remark"},
                               {{"by_op", "操作员"}, {"needvisit", "需回访标志"}}),
    .build = buildPassHeader,
    .preCheck = checkPassHeader,
    .send = sendPass,
    .successText = ")转入结算",
    .failurePrefix = "质检通过失败！(",
    // The QC person first.
    .opened = [](ServiceBatchDialog &d) { d.findChild<QWidget *>(QStringLiteral("BoxSalesman"))->setFocus(); },
    .doubleClick = frames::BatchDoubleClick::Confirm,
    .reachedFrom = "TForm_RP_QC",
});

// ---------------------------------------------------------------- 质检驳回

class RejectDialog : public FrameWindow {
public:
    // A missing OrderId converts to 0. The order is fixed for the life of the dialog, so a second
    // try after a failure concerns the same one.
    RejectDialog(const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_order(args.value(QStringLiteral("OrderId")).toLongLong())
    {
        setObjectName(QStringLiteral("TForm_RP_QC_Finish2"));
        setWindowTitle(QStringLiteral("质检驳回"));
        // Stays false when the dialog is cancelled, and the desk then leaves its row in place.
        setProperty("Processed", false);
        auto *lay = new QHBoxLayout(this);
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel6"));
        auto *form = new QFormLayout(panel);
        m_date = dateBox(panel);
        form->addRow(new QLabel(QStringLiteral("质检日期："), panel), m_date);
        m_qc = qcBox(panel);
        form->addRow(required(QStringLiteral("质检员："), panel), m_qc);
        m_opinion = new QPlainTextEdit(panel);
        m_opinion->setObjectName(QStringLiteral("Memo1"));
        form->addRow(required(QStringLiteral("质检意见："), panel), m_opinion);
        m_qc->setNextField([this] { return m_opinion; });
        lay->addWidget(panel, 1);
        auto *buttons = new QVBoxLayout;
        auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
        ok->setObjectName(QStringLiteral("BitBtn1"));
        // Keeps Enter in the date or checker box from clicking the button before the opinion has
        // been written.
        ok->setAutoDefault(false);
        auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
        cancel->setObjectName(QStringLiteral("BitBtn2"));
        cancel->setAutoDefault(false);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        buttons->addStretch();
        lay->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
        connect(cancel, &QPushButton::clicked, this, [this] { close(); });
        setFixedSize(347 + 100, 263);
    }

protected:
    // Opened on the QC person, as the pass dialog.
    void showEvent(QShowEvent *e) override
    {
        // The base class handles the event first, so that the focus set next is the one that
        // remains.
        FrameWindow::showEvent(e);
        m_qc->setFocus();
    }

private:
    // Settles the checker, checks the entries, sends, then reports. Each early return leaves the
    // dialog open with what was typed, and only a write reported as successful closes it.
    void confirm()
    {
        // 确定's key leaves the focus in the box: a QC inspector typed and not picked is settled
        // first, as leaving the box settles it.
        if (!frames::settlePickers(this))
            return;
        const QString opinion = m_opinion->toPlainText();
        // Has to follow the settling above, since a typed name has no id to check until then.
        const QString why = qcCheck(m_qc->chosenId(), opinion, true);
        if (!why.isEmpty()) {
            ShowMessage(this, why);
            (m_qc->chosenId() <= 0 ? static_cast<QWidget *>(m_qc) : m_opinion)->setFocus();
            return;
        }
        const QVariantList request = requestOf({1, 2, m_order, qcText(m_qc->chosenId(), opinion, m_date->date(), true),
                                                clientContext().currentStaffId(), 10});
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
            QVariant in = request;
            return disp.ISRP_EditBill(in, result);
        });
        ClearBatch();
        if (!frames::reportWrite(this, a, kRejectFailed)) {
            // Stays open for another try or 取消; one whose answer never came may have been
            // taken, so that the desk reads its list again once the dialog is closed.
            if (a.unanswered)
                setProperty("AnswerLost", true);
            return;
        }
        // An earlier try may have left AnswerLost set. reject() looks at Processed first, so a
        // later success still drops the row and does not read the list again.
        setProperty("Processed", true);
        accept();
    }

    // Order to be rejected, taken from the OrderId argument. The pointers after it refer to
    // widgets owned by the panel through their Qt parent, so nothing here deletes them.
    qint64 m_order;
    QDateEdit *m_date;
    PickerCombo *m_qc;
    QPlainTextEdit *m_opinion;
};

// The lambda is called on the spot to build the description the registrar needs. It declares
// OrderId with 0 as its default, the same value the constructor arrives at when the argument is
// absent.
const frames::DialogRegistrar<RejectDialog> rejectDialog([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_RP_QC_Finish2");
    info.caption = QStringLiteral("质检驳回");
    info.reachedFrom = QStringLiteral("TForm_RP_QC");
    info.args = {{QStringLiteral("OrderId"), 0}};
    return info;
}());

// ---------------------------------------------------------------- the desk

void pass(PagedList &desk)
{
    // No order is handed over: the dialog lists the waiting orders through its own state
    // condition, and the user ticks them there.
    desks::runStepDialog(desk, QStringLiteral("TForm_RP_QC_Finish1"), {{QStringLiteral("OrderKind"), 1}},
                         QStringLiteral("质检通过"));
}

void reject(PagedList &desk)
{
    // The pointer keeps the closed dialog alive so that its properties can still be read, and
    // deletes it at the end of this function. A null result means there is nothing to evaluate.
    const std::unique_ptr<QWidget> d =
        desks::openForm(desk, QStringLiteral("TForm_RP_QC_Finish2"),
                        {{QStringLiteral("OrderId"), desks::currentOrder(desk)}}, QStringLiteral("质检驳回"));
    // A confirmed rejection removes just the current row, without asking the server for the list.
    // With a lost answer the desk cannot know whether the order moved on, so it reads the whole
    // list again. A cancelled dialog or a plain refusal changes nothing.
    if (d && d->property("Processed").toBool())
        desks::dropCurrent(desk);
    else if (d && d->property("AnswerLost").toBool())
        desk.refresh();
}

// The three texts of the current order under the list.
QWidget *texts(PagedList &desk, QWidget *parent)
{
    auto *pages = new QTabWidget(parent);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto *sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("TabSheet2"));
    auto *row = new QHBoxLayout(sheet);
    row->setContentsMargins(0, 0, 0, 0);
    // Only the empty boxes are made here; updateActions fills them by these names. The order is
    // that on screen, so DBMemo3 stands between DBMemo1 and DBMemo2.
    const std::pair<const char *, const char *> memos[] = {
        {"报称故障：", "DBMemo1"}, {"检测故障：", "DBMemo3"}, {"维修措施：", "DBMemo2"}};
    for (const auto &[caption, name] : memos) {
        row->addWidget(new QLabel(QString::fromUtf8(caption), sheet));
        auto *memo = new QPlainTextEdit(sheet);
        memo->setObjectName(QString::fromLatin1(name));
        memo->setReadOnly(true);
        row->addWidget(memo, 1);
    }
    pages->addTab(sheet, QStringLiteral("报称故障、检测故障、维修措施"));
    pages->setMaximumHeight(180);
    // The desk parameter is there because the function serves as the desk's below callback;
    // nothing in it depends on the desk.
    Q_UNUSED(desk);
    return pages;
}

// Does more than switch commands: it also copies the texts of the current order into the memos, so
// they follow the selection only as far as this is called after a change.
void updateActions(PagedList &desk)
{
    // An empty list disables both commands, so neither dialog can be started from them without an
    // order, and it blanks the memos instead of leaving the texts of the last order.
    const bool has = !desk.rows().isEmpty();
    desk.setCommandEnabled(QStringLiteral("N1"), has);
    desk.setCommandEnabled(QStringLiteral("N3"), has);
    const std::pair<const char *, const char16_t *> memos[] = {
        {"DBMemo1", u"trouble"}, {"DBMemo3", u"by_checktrouble"}, {"DBMemo2", u"by_repairmeasure"}};
    // A memo that is not found is skipped, so this can also run while the area under the list has
    // not been built.
    for (const auto &[name, field] : memos)
        if (auto *memo = desk.findChild<QPlainTextEdit *>(QString::fromLatin1(name)))
            memo->setPlainText(has ? desk.rows().fieldValue(field).toString() : QString());
}

// The names N1 and N3 tie the parts together: updateActions enables the commands by them, and
// sideButtons connects them to BitBtn1 and BitBtn2. Both have a right of their own, while N7 is
// declared without one. The state filter is the same condition as in the pass dialog and should be
// changed together with it.
const desks::ServiceDeskRegistrar qcDesk({
    .formClass = "TForm_RP_QC",
    .caption = "维修质检",
    .stateFilter = " a.billstate=1",
    .stateBoxPosition = 1,
    .layoutForm = 13,
    .columns = deskColumns(DeskColumns::Common),
    .searchModes = deskSearchModes(false),
    .ownCommands =
        {{.name = "N7", .caption = "修改单据", .run = [](FrameWindow &f) { editAfterDispatch(deskOf(f)); }},
         {.name = "N1", .caption = "质检通过", .right = "1600103", .run = [](FrameWindow &f) { pass(deskOf(f)); }},
         {.name = "N3", .caption = "质检驳回", .right = "1600104", .run = [](FrameWindow &f) { reject(deskOf(f)); }}},
    .progressRight = "1600105",
    .progressAction = 29,
    .pictureRight = "1600106",
    .operationLog = false,
    .below = texts,
    .updateActions = updateActions,
    .sideButtons = {{"N1", "BitBtn1"}, {"N3", "BitBtn2"}},
    .helpLink = true,
});

} // namespace

} // namespace vendrel::client::repair
