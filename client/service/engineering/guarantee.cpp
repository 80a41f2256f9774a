// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand: one number box, one date and two buttons over the caller's row fit
// none of the frames.
#include "client/service/engineering/guarantee.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"
#include "common/decimal.h"

#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace vendrel::client::engineering {

namespace {
// The places of the order's money columns.
constexpr int kMoneyPlaces = 2;
} // namespace

// The dialog runs this when the amount box loses focus and again on saving, so the text compared
// and sent has always passed through it.
QString guaranteeAmount(const QString &typed)
{
    double v = 0;
    if (!frames::toNumber(typed, &v) || v < 0)
        return QStringLiteral("0");
    return frames::typedNumberText(typed);
}

// Gives the number that is put back into the caller's row after a save; a text that neither
// reading accepts becomes 0.
double guaranteeStored(const QString &amount)
{
    // A text Decimal does not read ("1e3") is read as the number box reads it.
    std::optional<Decimal> d = Decimal::fromText(amount, kMoneyPlaces);
    // The detour through a double is taken only when the direct reading failed, so ordinary
    // amounts never pass through binary rounding before Decimal sees them.
    if (double v = 0; !d && frames::toNumber(amount, &v))
        d = Decimal::fromText(frames::numberText(v), kMoneyPlaces);
    return d.value_or(Decimal()).toDouble();
}

// Builds the assignment list for the server, holding only what differs. With "100" and 2024-05-01
// stored, "200" and 2024-05-02 give guarantee=200,guaranteedate='2024-05-02'; an unchanged pair
// gives an empty string. The amount goes in without quotes, so it must already be number text as
// guaranteeAmount returns it. Amounts are compared as text, so "100.0" differs from "100".
QString guaranteeChanges(const QString &storedAmount, const QDate &storedDay, const QString &amount, const QDate &day)
{
    QStringList set;
    if (amount != storedAmount)
        set << QStringLiteral("guarantee=") + amount;
    // Without a stored day the date is written even if the user left the proposed day alone.
    if (!storedDay.isValid() || storedDay != day)
        set << QStringLiteral("guaranteedate='") + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    return set.join(QLatin1Char(','));
}

namespace {

const QString kFailed = QStringLiteral("更新服务进度失败！");

// Edits the guarantee of the current row in the RowSet that the caller passes as the property
// DataSource1. The row is read on first show, the differences go to the server, and the row is
// updated only after the write succeeded.
class GuaranteeDialog : public frames::FrameWindow {
public:
    // Only the controls are built here. The caller can set DataSource1 only on a finished object,
    // so reading the row waits for showEvent.
    explicit GuaranteeDialog(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_EP_Guarantee"));
        setWindowTitle(QStringLiteral("质保金"));
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
        auto *lay = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        m_amount = new QLineEdit(QStringLiteral("0"), this);
        m_amount->setObjectName(QStringLiteral("Edit1"));
        m_amount->installEventFilter(this);
        m_day = new QDateEdit(this);
        m_day->setObjectName(QStringLiteral("DateTimePicker1"));
        m_day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_day->setCalendarPopup(true);
        m_day->installEventFilter(this);
        form->addRow(QStringLiteral("质保金："), m_amount);
        form->addRow(QStringLiteral("有效期限："), m_day);
        const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("BitBtn1"), QStringLiteral("BitBtn2"),
                                                        QStringLiteral("确定(&O)"), false);
        m_ok = buttons.ok;
        lay->addLayout(form);
        lay->addLayout(buttons.row);
        connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
        resize(353, 197);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        // A later show must not reload the row, or it would overwrite what the user has typed.
        if (m_shown)
            return;
        m_shown = true;
        if (RowSet *rows = callerRows(); rows && rows->currentRow() >= 0) {
            m_id = rows->fieldValue(u"engineeringid").toLongLong();
            const QVariant amount = rows->fieldValue(u"guarantee");
            // A null amount is kept as an empty text, distinct from "0", so saving "0" on such a
            // row still counts as a change.
            m_storedAmount = amount.isNull() ? QString() : frames::numberText(amount.toDouble());
            m_storedDay = rows->fieldValue(u"guaranteedate").toDate();
        }
        m_amount->setText(m_storedAmount);
        // Today is only a proposal: m_storedDay stays invalid, which makes guaranteeChanges send
        // the date.
        m_day->setDate(m_storedDay.isValid() ? m_storedDay : workstationToday());
        m_amount->setFocus();
        m_amount->end(false);
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The event is not consumed here and goes on to the box, which needs it for its own focus
        // handling.
        if (o == m_amount && e->type() == QEvent::FocusOut)
            m_amount->setText(guaranteeAmount(m_amount->text()));
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (o == m_amount)
                    m_day->setFocus();
                else if (o == m_day)
                    m_ok->setFocus();
                // Enter moves from amount to date to the OK button; returning true keeps the key
                // from the box itself.
                return o == m_amount || o == m_day;
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

private:
    // Null when the property is unset or holds another class, so both users test the result before
    // reading the row.
    RowSet *callerRows() const { return qobject_cast<RowSet *>(property("DataSource1").value<QObject *>()); }

    void save()
    {
        // Cleaned again because saving must not depend on the box having lost focus first.
        m_amount->setText(guaranteeAmount(m_amount->text()));
        const QDate day = m_day->date();
        const QString set = guaranteeChanges(m_storedAmount, m_storedDay, m_amount->text(), day);
        // Nothing changed: the dialog closes without a server call, and "saved" stays unset.
        if (set.isEmpty()) {
            close();
            return;
        }
        QVariant in = requestOf({QStringLiteral("2"), QStringLiteral("2"), QString::number(m_id), set,
                                 QString::number(clientContext().currentStaffId()), QStringLiteral("2")});
        const frames::WriteAnswer a =
            frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.ISRP_EditBill(in, res); });
        ClearBatch();
        // After a failed write the dialog stays open with the typed values, and the caller's row
        // is untouched.
        if (!frames::reportWrite(this, a, kFailed))
            return;
        // The row set is fetched anew after the server call instead of holding a pointer across
        // it.
        if (RowSet *rows = callerRows(); rows && rows->currentRow() >= 0) {
            rows->setValue(rows->currentRow(), u"guarantee", guaranteeStored(m_amount->text()));
            rows->setValue(rows->currentRow(), u"guaranteedate", day);
            // Comes after both values are set, so that it covers the amount and the date together.
            rows->acceptChanges();
        }
        // Set before closing, so the caller can tell a completed write from a cancelled or
        // unchanged dialog.
        setProperty("saved", true);
        close();
    }

    QLineEdit *m_amount;
    QDateEdit *m_day;
    QPushButton *m_ok;
    qint64 m_id = 0;
    // These two keep the values as loaded; guaranteeChanges measures the boxes against them.
    QString m_storedAmount;
    QDate m_storedDay;
    bool m_shown = false;
};

const frames::DialogRegistrar<GuaranteeDialog> guaranteeDialog([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_EP_Guarantee");
    info.caption = QStringLiteral("质保金");
    info.reachedFrom = QStringLiteral("TForm_EP_Finish");
    return info;
}());

} // namespace

} // namespace vendrel::client::engineering
