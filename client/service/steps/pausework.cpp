// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_DispatchingStagnation (派工停滞 / 停滞启用): pauses a running work order or
// restarts a paused one with one AA_Update1 of aa_workdetail; the server counts the
// hours of the pause, refuses a restart before the pause and a completion while
// paused. Hand-written: a time and a reason with their own save fit no frame.
//
// Arguments: "DialogCaption" (the desk command's caption), "RestartMode" (0 pause, 1
// restart: the row's pauseflag), "DataSource1" or "listRows" (the desk's work-order
// RowSet; its current row is the work order, whose pause columns the dialog writes
// back). Result: the property "Changed" (also "saved").
#include "pausework.h"

#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::steps {

namespace {

// saveExit compares the refusal with this text to decide which box gets the focus, so it must stay
// different from the two time messages.
const QString kReasonTooLong = QStringLiteral("备注内容太长，请重新输入！");
const QString kNoRestartTime = QStringLiteral("启用时间不能为空！");
const QString kNoPauseTime = QStringLiteral("停滞时间不能为空！");
// Shared by reading the typed time, showing the stored one and writing the SET text, so what the
// box shows can be read back unchanged.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Counted in code-page bytes, not characters: where a Chinese character takes two bytes, 50 of
// them fill the limit.
constexpr int kReasonBytes = 100;

} // namespace

QDateTime pauseTime(const QString &typedTime)
{
    const QString t = typedTime.trimmed();
    QDateTime at = QDateTime::fromString(t, kTimeFormat);
    // The full format is tried first. A time typed as 08:30 fails it and is read here as 08:30:00;
    // text that fits neither format leaves the result invalid, which checkPauseEntries refuses.
    if (!at.isValid())
        at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    return at;
}

// Reports the first refusal only, the reason before the time. An empty reason passes, since it has
// 0 bytes.
QString checkPauseEntries(bool restart, const QString &reason, const QString &typedTime)
{
    if (frames::codePageBytes(reason) > kReasonBytes)
        return kReasonTooLong;
    if (!pauseTime(typedTime).isValid())
        return restart ? kNoRestartTime : kNoPauseTime;
    return QString();
}

// Expects a valid time, so checkPauseEntries has to pass first. Each piece ends with a comma,
// which lets the optional pieces be added in any combination.
QString pauseSetText(bool restart, const QDateTime &at, const QString &reason, const QString &loadedReason)
{
    const QString time = at.toString(kTimeFormat);
    QString set;
    // One arg() call fills both %1 marks. The hours are added from the stored pausedate, so a
    // restart must leave that column alone. datediff(hh, ...) counts the hour boundaries passed:
    // 08:59 to 09:01 adds 1, 09:01 to 09:59 adds 0.
    if (restart)
        set = QStringLiteral("restartdate='%1',pauseflag=0,pausehours=pausehours+datediff(hh,pausedate,'%1'),").arg(time);
    else
        set = QStringLiteral("pausedate='%1',pauseqty=pauseqty+1,pauseflag=1,").arg(time);
    // A reason that was not edited stays out of the statement. At a restart, clearing a loaded
    // reason counts as a change and writes an empty one.
    if (reason != loadedReason)
        set += QStringLiteral("pause='") + QuoteSql(reason) + QStringLiteral("',");
    // Clears the restart time of an earlier pause, which would otherwise stand beside the new
    // pausedate.
    if (!restart)
        set += QStringLiteral("restartdate=null,");
    // Both branches above end in a comma, so there is one to remove even when no optional piece
    // was added.
    set.chop(1);
    return set;
}

namespace {

// The constructor takes the arguments and builds the widgets, and the first show loads the work
// order. saveExit checks the entries, sends one update, copies the result into the desk's row and
// closes. Until the server has accepted the update, neither the desk's row nor the result
// properties change.
class PauseWorkDialog : public QDialog {
public:
    PauseWorkDialog(const QVariantMap &args, QWidget *owner)
        : QDialog(owner), m_time(new QLineEdit(this)), m_reason(new QLineEdit(this))
    {
        setObjectName(QStringLiteral("TForm_AA_DispatchingStagnation"));
        m_restart = args.value(QStringLiteral("RestartMode")).toInt() != 0;
        m_caption = args.value(QStringLiteral("DialogCaption")).toString();
        // "listRows" is read when "DataSource1" is absent from the arguments, not when it is
        // present but empty. The cast gives null for anything that is not a RowSet, so later uses
        // test m_rows.
        m_rows = qobject_cast<RowSet *>(
            args.value(QStringLiteral("DataSource1"), args.value(QStringLiteral("listRows"))).value<QObject *>());
        setWindowTitle(m_caption.isEmpty() ? QStringLiteral("派工停滞") : m_caption);
        // Set at the start so that a cancelled dialog answers false rather than an unset property.
        setProperty("Changed", false);
        setProperty("saved", false);

        m_time->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
        m_time->setPlaceholderText(QStringLiteral("YYYY-MM-DD HH:NN:SS"));
        m_reason->setObjectName(QStringLiteral("Edit1"));
        m_workOrder.setObjectName(QStringLiteral("ClientDataSet2"));
        auto *save = new QPushButton(QStringLiteral("保存退出(&A)"), this);
        save->setObjectName(QStringLiteral("BitBtn2"));
        auto *quit = new QPushButton(QStringLiteral("取消退出(&C)"), this);
        quit->setObjectName(QStringLiteral("BitBtn3"));
        // Push buttons in a QDialog are auto-default, so Enter in one of the boxes would otherwise
        // press one of them.
        for (QPushButton *b : {save, quit})
            b->setAutoDefault(false);
        connect(save, &QPushButton::clicked, this, [this] { saveExit(); });
        connect(quit, &QPushButton::clicked, this, &QDialog::reject);

        auto *panel = new QVBoxLayout;
        panel->addWidget(new QLabel(QStringLiteral("日期时间："), this));
        panel->addWidget(m_time);
        panel->addWidget(new QLabel(QStringLiteral("备注："), this));
        panel->addWidget(m_reason);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(save);
        buttons->addWidget(quit);
        buttons->addStretch();
        auto *lay = new QHBoxLayout(this);
        lay->addLayout(panel, 1);
        lay->addLayout(buttons);
        setFixedSize(348, 168);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        // A show event can come more than once; loading again would overwrite what the operator
        // has typed.
        if (m_shown)
            return;
        m_shown = true;
        const bool hasRow = m_rows && m_rows->isActive() && m_rows->currentRow() >= 0;
        // A restart starts from the reason given at the pause, and a pause from an empty one. The
        // value is kept so that pauseSetText can tell whether the operator changed it.
        m_loadedReason = m_restart && hasRow ? m_rows->fieldValue(u"pause").toString() : QString();
        m_reason->setText(m_loadedReason);
        m_workId = hasRow ? m_rows->fieldValue(u"workdetailid").toLongLong() : 0;
        // Without a row the id is 0 and nothing is queried. The set then stays closed, and
        // saveExit refuses to write.
        if (m_workId > 0)
            OpenQuery(m_workOrder, queryRequest(0, 0, 91, 1, QStringLiteral(" a.workdetailid=%1").arg(m_workId)));
        // The stored time of the mode's column, which the operator edits.
        const QDateTime stored = storedTime(m_restart ? u"restartdate" : u"pausedate");
        // A restart that follows a pause usually starts with an empty box, because the pause set
        // restartdate to null; the operator has to type the time.
        m_time->setText(stored.isValid() ? stored.toString(kTimeFormat) : QString());
        m_time->setFocus();
    }

private:
    QDateTime storedTime(QStringView column) const
    {
        return m_workOrder.isActive() && !m_workOrder.isEmpty() ? m_workOrder.value(0, column).toDateTime()
                                                                : QDateTime();
    }

    void saveExit()
    {
        if (const QString why = checkPauseEntries(m_restart, m_reason->text(), m_time->text()); !why.isEmpty()) {
            ShowMessage(this, why);
            (why == kReasonTooLong ? m_reason : m_time)->setFocus();
            return;
        }
        // A work order that was not loaded has nothing to pause or restart.
        if (!m_workOrder.isActive() || m_workOrder.isEmpty()) {
            ShowMessage(this, frames::kSaveFailed);
            return;
        }
        // Cannot be invalid here: the check above has parsed the same text.
        const QDateTime at = pauseTime(m_time->text());
        const QString self = QStringLiteral("workdetailid=%1").arg(m_workId);
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({QStringLiteral("aa_workdetail"),
                                     pauseSetText(m_restart, at, m_reason->text(), m_loadedReason), self,
                                     QStringLiteral("workdetailid<0"), self, QStringLiteral("0")});
            return d.AA_Update1(in, res);
        });
        // After a failure the dialog stays open with its entries, so the operator can try again or
        // cancel.
        if (!frames::reportWrite(this, a, frames::kSaveFailed)) {
            m_reason->setFocus();
            return;
        }
        writeBack(at);
        setProperty("Changed", true);
        setProperty("saved", true);
        accept();
    }

    // The desk's row as the server now has it (the desk requeries anyway).
    void writeBack(const QDateTime &at)
    {
        // The desk may have closed its list in the meantime; the QPointer is then null and there
        // is nothing to update.
        if (!m_rows || m_rows->currentRow() < 0)
            return;
        const int row = m_rows->currentRow();
        m_rows->setValue(row, u"pause", m_reason->text());
        // pausehours is not set here, because its new value is worked out in the update itself.
        if (m_restart) {
            m_rows->setValue(row, u"restartdate", at);
            m_rows->setValue(row, u"pauseflag", 0);
        } else {
            m_rows->setValue(row, u"pausedate", at);
            // An empty QVariant mirrors the restartdate=null of the update.
            m_rows->setValue(row, u"restartdate", QVariant());
            m_rows->setValue(row, u"pauseqty", m_rows->value(row, u"pauseqty").toInt() + 1);
            m_rows->setValue(row, u"pauseflag", 1);
        }
        m_rows->acceptChanges();
    }

    QLineEdit *m_time;
    QLineEdit *m_reason;
    RowSet m_workOrder;
    // Owned by the desk, not by this dialog.
    QPointer<RowSet> m_rows;
    QString m_caption, m_loadedReason;
    // 0 stands for no work order; the row must have a positive id to be loaded.
    qint64 m_workId = 0;
    bool m_restart = false;
    bool m_shown = false;
};

// The lambda is called on the spot, so the form is registered while the program's statics are
// initialised, before a desk can ask for it.
const frames::DialogRegistrar<PauseWorkDialog> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_DispatchingStagnation");
    info.caption = QStringLiteral("派工停滞");
    info.reachedFrom = QStringLiteral("TForm_RP_Control");
    return info;
}());

} // namespace

} // namespace vendrel::client::steps
