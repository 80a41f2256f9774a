// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_Cancel (取消原因): the reason of a cancellation, one of the cancel reasons
// (query 12) with a free remark. Pick mode hands the chosen reason back to the desk
// that cancels (properties "CancelId" and "CancelRemark"; CancelId 0 when left without
// 确定). Edit mode changes the reason stored on the caller's current repair or
// installation order through AA_Update1 and writes it, with the reason's name, into the
// caller's row.
// Hand-written: a two-box dialog with its own save fits no frame.
//
// Arguments, in either spelling of the callers' public fields: "EditMode" or
// "EditCurrentRow" (edit mode), "InstallFlag" or "ForInstallation" (an installation
// order), "DataSource1" or "listRows" (the caller's RowSet, whose current row is the
// order, with its key, cancelid and uncomment).
#include "cancelreason.h"

#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::steps {

namespace {

const QString kCaption = QStringLiteral("取消原因");
const QString kNoReason = QStringLiteral("取消原因不能为空，请重新选择！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
constexpr int kRemarkBytes = 100;

bool flagArgument(const QVariantMap &args, const char *name, const char *otherName)
{
    const QVariant v = args.value(QString::fromLatin1(name), args.value(QString::fromLatin1(otherName)));
    return v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0;
}

} // namespace

QVariantList cancelReasonUpdate(bool installation, qint64 orderId, qint64 cancelId, const QString &remark)
{
    const QString key = installation ? QStringLiteral("installid") : QStringLiteral("repairid");
    const QString self = key + QLatin1Char('=') + QString::number(orderId);
    return requestOf({installation ? QStringLiteral("is_install") : QStringLiteral("rp_repair"),
                      QStringLiteral("uncomment='") + QuoteSql(remark) + QStringLiteral("',cancelid=") +
                          QString::number(cancelId),
                      self, key + QStringLiteral("<0"), self, QStringLiteral("0")});
}

QString checkCancelReason(qint64 cancelId, const QString &remark)
{
    if (cancelId <= 0)
        return kNoReason;
    if (frames::codePageBytes(remark) > kRemarkBytes)
        return kRemarkTooLong;
    return QString();
}

namespace {

class CancelReasonDialog : public QDialog {
public:
    CancelReasonDialog(const QVariantMap &args, QWidget *owner)
        : QDialog(owner), m_reasons(new QComboBox(this)), m_remark(new QLineEdit(this)),
          m_ok(new QPushButton(QStringLiteral("确定(&O)"), this)), m_cancel(new QPushButton(QStringLiteral("取消(&C)"), this))
    {
        setObjectName(QStringLiteral("TForm_AA_Cancel"));
        setWindowTitle(kCaption);
        m_editMode = flagArgument(args, "EditMode", "EditCurrentRow");
        m_installation = flagArgument(args, "InstallFlag", "ForInstallation");
        m_rows = qobject_cast<RowSet *>(
            args.value(QStringLiteral("DataSource1"), args.value(QStringLiteral("listRows"))).value<QObject *>());
        setProperty("CancelId", qint64(0));
        setProperty("CancelRemark", QString());
        setProperty("saved", false);

        m_reasons->setObjectName(QStringLiteral("ComboBox2"));
        m_reasons->setMaxVisibleItems(20);
        m_remark->setObjectName(QStringLiteral("Edit1"));
        m_ok->setObjectName(QStringLiteral("BitBtn1"));
        m_cancel->setObjectName(QStringLiteral("BitBtn2"));
        m_ok->setAutoDefault(false);
        m_cancel->setAutoDefault(false);
        FillComboFromQuery(0, m_reasons, 12, QString(), QStringLiteral("name"), QStringLiteral("cancelid"));

        auto *boxes = new QGridLayout;
        boxes->addWidget(new QLabel(QStringLiteral("取消原因："), this), 0, 0);
        boxes->addWidget(m_reasons, 0, 1);
        boxes->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 0);
        boxes->addWidget(m_remark, 1, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_ok);
        buttons->addWidget(m_cancel);
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(boxes);
        lay->addLayout(buttons);
        setFixedSize(347, 165);

        m_reasons->installEventFilter(this);
        m_remark->installEventFilter(this);
        connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        if (m_editMode && hasOrder()) {
            const qint64 stored = m_rows->fieldValue(u"cancelid").toLongLong();
            const int at = stored > 0 ? m_reasons->findData(QVariant(stored)) : -1;
            m_reasons->setCurrentIndex(at);
            m_remark->setText(m_rows->fieldValue(u"uncomment").toString());
        } else {
            m_reasons->setCurrentIndex(0);
        }
        m_reasons->setFocus();
    }

    // Enter in either box moves to 确定(&O) without pressing it.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_ok->setFocus();
                return true;
            }
        }
        return QDialog::eventFilter(watched, e);
    }

private:
    bool hasOrder() const { return m_rows && m_rows->isActive() && m_rows->currentRow() >= 0; }

    void confirm()
    {
        const qint64 cancelId = m_reasons->currentText().isEmpty() ? 0 : ComboItemId(m_reasons);
        const QString remark = m_remark->text();
        if (const QString why = checkCancelReason(cancelId, remark); !why.isEmpty()) {
            ShowMessage(this, why);
            (why == kNoReason ? static_cast<QWidget *>(m_reasons) : m_remark)->setFocus();
            return;
        }
        if (m_editMode && !saveToOrder(cancelId, remark)) {
            m_reasons->setFocus();
            return;
        }
        if (!m_editMode) {
            setProperty("CancelId", cancelId);
            setProperty("CancelRemark", remark);
        }
        setProperty("saved", true);
        accept();
    }

    // Edit mode: the order's reason on the server, then in the caller's row.
    bool saveToOrder(qint64 cancelId, const QString &remark)
    {
        if (!hasOrder()) {
            ShowMessage(this, frames::kSaveFailed);
            return false;
        }
        const QString key = m_installation ? QStringLiteral("installid") : QStringLiteral("repairid");
        const qint64 orderId = m_rows->fieldValue(key).toLongLong();
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = cancelReasonUpdate(m_installation, orderId, cancelId, remark);
            return d.AA_Update1(in, res);
        });
        if (!frames::reportWrite(this, a, frames::kSaveFailed))
            return false;
        const int row = m_rows->currentRow();
        m_rows->setValue(row, u"uncomment", remark);
        m_rows->setValue(row, u"cancelid", cancelId);
        // The lists show the reason by its name (by_cancel): it follows the new reason.
        m_rows->setValue(row, u"by_cancel", m_reasons->currentText());
        m_rows->acceptChanges(); // the caller's copy only: the server has it already
        return true;
    }

    QComboBox *m_reasons;
    QLineEdit *m_remark;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPointer<RowSet> m_rows;
    bool m_editMode = false;
    bool m_installation = false;
    bool m_shown = false;
};

const frames::DialogRegistrar<CancelReasonDialog> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_Cancel");
    info.caption = kCaption;
    info.reachedFrom = QStringLiteral("TForm_RP_Control, TForm_IS_Control, TForm_EP_Control, TForm_OA_Mywork, "
                                      "TForm_EX_Control, TForm_RP_Query1, TForm_IS_Query1");
    return info;
}());

} // namespace

} // namespace vendrel::client::steps
