// SPDX-License-Identifier: GPL-3.0-or-later
// 修改单据 (TForm_AA_Dispatch_Edit1): one dispatched work order, its header, texts and
// lines, saved in one DP_EditBill1 (action 1) with the SET text of the header columns
// that changed and the change lists of the three line lists; nothing changed, no call.
// A work order no longer open is shown read-only as "单据明细"; one gone meanwhile (or
// out of the operator's reach) says so and the dialog closes, and so does one whose
// header or lines could not be read (the server down): nothing to show or save. Hand-written: a header,
// three line lists and one save call fit no frame.
//
// Arguments: OrderKind, WorkDetailId, BrandId (the goods picker's brand),
// ContractServiceType (not given: no contract); result property "Changed". The save
// carries the version of the work order as read: one written since (another editor, a
// completion) is refused with nothing written, and the dialog reads it again.
#include "client/service/steps/workordereditor.h"

#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/pickers.h"
#include "client/service/steps/workorderlines.h"
#include "common/billversion.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vendrel::client::steps {

QString workOrderSet(int orderKind, const WorkOrderHeader &loaded, const WorkOrderHeader &now)
{
    QStringList parts;
    auto text = [&parts](const char *column, const QString &was, const QString &is) {
        if (was != is)
            parts << QString::fromLatin1(column) + QStringLiteral("='") + QuoteSql(is) + QLatin1Char('\'');
    };
    text("billdate", loaded.billdate, now.billdate);
    if (loaded.worktypeid != now.worktypeid)
        parts << QStringLiteral("worktypeid=") + QString::number(now.worktypeid);
    text("remark", loaded.remark, now.remark);
    if (orderKind == 1)
        text("checktrouble", loaded.checktrouble, now.checktrouble);
    text("repairmeasure", loaded.repairmeasure, now.repairmeasure);
    return parts.join(QLatin1Char(','));
}

namespace {

const QString kCaption = QStringLiteral("修改单据");
const QString kReadOnlyCaption = QStringLiteral("单据明细");
const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kWorkGone = QStringLiteral("该派工单不存在，请刷新后重试！");
const int kHeaderQueries[] = {78, 91, 195};

class WorkOrderEditor : public QDialog {
public:
    explicit WorkOrderEditor(QWidget *owner) : QDialog(owner), m_header(new RowSet(this))
    {
        setObjectName(QStringLiteral("TForm_AA_Dispatch_Edit1"));
        setWindowTitle(kCaption);
        setProperty("Changed", false);
        setMinimumSize(835, 500);
        auto *lay = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("  派工单号："), this));
        m_code = lineEdit("Edit1", top);
        m_code->setReadOnly(true);
        top->addWidget(new QLabel(QStringLiteral("  派工时间："), this));
        m_time = lineEdit("DB_BillDateTime", top);
        lay->addLayout(top);
        auto *second = new QHBoxLayout;
        second->addWidget(new QLabel(QStringLiteral("工单类别："), this));
        frames::PickerProfile types = frames::PickerProfile::oneColumn(
            20, QStringLiteral("worktypeid"), QStringLiteral("该工单类别不存在，请重新选择！"));
        types.baseCondition = QStringLiteral(" a.useflag=0");
        types.searchCondition = QStringLiteral(" a.useflag=0 and (a.name like '%%1%' or a.namecode like '%%1%')");
        m_workType = new frames::PickerCombo(types, this);
        m_workType->setObjectName(QStringLiteral("BoxWorktype"));
        second->addWidget(m_workType);
        second->addWidget(new QLabel(QStringLiteral("工单备注："), this));
        m_remark = lineEdit("Edit2", second);
        second->addWidget(new QLabel(QStringLiteral("工单状态："), this));
        m_state = lineEdit("Edit4", second);
        m_state->setReadOnly(true);
        lay->addLayout(second);
        connect(m_time, &QLineEdit::returnPressed, m_workType, [this] { m_workType->setFocus(); });
        m_lines = new WorkOrderLines(LineSettings{}, this);
        lay->addWidget(m_lines, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
        m_save->setObjectName(QStringLiteral("BitBtn1"));
        m_save->setAutoDefault(false);
        auto *quit = new QPushButton(QStringLiteral("退出(&C)"), this);
        quit->setObjectName(QStringLiteral("BitBtn3"));
        quit->setAutoDefault(false);
        buttons->addWidget(m_save);
        buttons->addWidget(quit);
        lay->addLayout(buttons);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        connect(quit, &QPushButton::clicked, this, &QDialog::reject);
        resize(835, 560);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        if (m_loaded)
            return;
        m_loaded = true;
        load();
    }

private:
    QLineEdit *lineEdit(const char *name, QBoxLayout *into)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        into->addWidget(e, 1);
        return e;
    }
    int kind() const { return property("OrderKind").toInt(); }
    QString header(const char *field) const { return m_header->fieldValue(QString::fromLatin1(field)).toString(); }

    void load()
    {
        const int k = kind();
        const qint64 id = property("WorkDetailId").toLongLong();
        const QVariantList headerRequest = queryRequest(0, 0, kHeaderQueries[k >= 0 && k <= 1 ? k : 2], 1,
                                                        QStringLiteral(" a.workdetailid=") + QString::number(id));
        // The header, the three lists and their saved column choices go together; the
        // lists take their answers.
        const QString layoutName = QStringLiteral("派工单") + QString::number(k);
        QList<ListRead> reads = WorkOrderLines::openReads(id);
        reads.prepend(queryRead(headerRequest));
        reads << m_lines->columnLayoutReads(layoutName);
        const ReadAhead ahead(std::move(reads));
        const bool read = OpenQuery(*m_header, headerRequest);
        LineSettings &s = m_lines->settings();
        const QVariant contract = property("ContractServiceType");
        s.contractType = contract.isValid() ? contract.toInt() : kNoContract;
        s.priceKind = 4;
        s.goodsBrandFilter = property("BrandId").toInt();
        m_lines->setOrderKind(k);
        const bool linesRead = m_lines->open(id);
        m_lines->offerColumnLayouts(layoutName);
        if (!read || !linesRead) {
            closeSaying(frames::kBillNotLoaded);
            return;
        }
        if (m_header->isEmpty()) {
            if (id > 0)
                closeSaying(kWorkGone);
            return;
        }
        const int flag =
            k == 2 ? 1 : defaultChargeFlag(k, m_header->fieldValue(QStringLiteral("by_orderbilltype")).toInt());
        s.defaultFlag = [flag] { return flag; };
        s.serviceDisc = m_header->fieldValue(QStringLiteral("by_srate1")).toDouble();
        s.goodsDisc = m_header->fieldValue(QStringLiteral("by_srate2")).toDouble();
        s.partnerId = m_header->fieldValue(QStringLiteral("by_customerid")).toLongLong();
        const QString column = GetPriceFieldName(m_header->fieldValue(QStringLiteral("by_sprice")).toInt());
        s.goodsPriceColumn = [column](int) { return column; };
        m_loadedHeader = {valueText(m_header->fieldValue(QStringLiteral("billdate")), FieldType::DateTime, -1, false,
                                    kWorkTimeFormat),
                          m_header->fieldValue(QStringLiteral("worktypeid")).toLongLong(), header("remark"),
                          header("checktrouble"), header("repairmeasure")};
        m_version.reset();
        if (const int v = m_header->fieldIndex(QString::fromLatin1(billversion::kColumn)); v >= 0)
            m_version = m_header->value(0, v).toLongLong();
        m_code->setText(header("billcode"));
        m_state->setText(header("by_billstate"));
        m_time->setText(m_loadedHeader.billdate);
        m_workType->setChosen(m_loadedHeader.worktypeid, header("by_worktype"));
        m_remark->setText(m_loadedHeader.remark);
        if (k == 1) {
            m_lines->troubleText()->setPlainText(m_loadedHeader.checktrouble);
            m_lines->measureText()->setPlainText(m_loadedHeader.repairmeasure);
        } else {
            m_lines->logText()->setPlainText(m_loadedHeader.repairmeasure);
        }
        m_remark->setFocus();
        m_remark->end(false);
        if (m_header->fieldValue(QStringLiteral("billstate")).toInt() != 0) {
            m_save->setEnabled(false);
            setWindowTitle(kReadOnlyCaption);
        }
    }

    // The work order was removed since the list showed it, or could not be read: nothing
    // to show or save. The dialog says why and closes once it runs (it may be opening
    // modally).
    void closeSaying(const QString &why)
    {
        m_save->setEnabled(false);
        QMetaObject::invokeMethod(
            this,
            [this, why] {
                ShowMessage(this, why);
                reject();
            },
            Qt::QueuedConnection);
    }

    bool refuse(const QString &text, QWidget *focus)
    {
        ShowMessage(this, text);
        if (focus)
            focus->setFocus();
        return false;
    }

    bool check(const std::optional<QDateTime> &time)
    {
        if (!time)
            return refuse(kNoWorkTime, m_time);
        if (m_workType->chosenId() == 0)
            return refuse(kNoWorkType, m_workType);
        if (frames::codePageBytes(m_remark->text()) > kWorkRemarkBytes)
            return refuse(kWorkRemarkTooLong, m_remark);
        if (!m_lines->checkTexts())
            return false;
        if (m_lines->rows(LineList::Technicians).isEmpty())
            return refuse(kNoTechnician, nullptr);
        return true;
    }

    void save()
    {
        if (!m_header->isActive() || m_header->isEmpty())
            return;
        // 保存's key leaves the focus in the box: a work type typed and not picked is settled
        // first, never taken for the type the order had.
        if (!frames::settlePickers(this))
            return;
        const std::optional<QDateTime> time = typedDateTime(m_time->text());
        if (!check(time))
            return;
        const bool repair = kind() == 1;
        const WorkOrderHeader now{time->toString(kWorkTimeFormat), m_workType->chosenId(), m_remark->text(),
                                  repair ? m_lines->troubleText()->toPlainText() : QString(),
                                  repair ? m_lines->measureText()->toPlainText() : m_lines->logText()->toPlainText()};
        const QString set = workOrderSet(kind(), m_loadedHeader, now);
        const DispatchRows rows = m_lines->changes();
        if (set.isEmpty() && rows.isEmpty()) {
            ClearBatch();
            accept();
            return;
        }
        const frames::WriteAnswer a = sendDispatch({.orderKind = kind(),
                                                    .mode = set.isEmpty() ? HeaderMode::Keep : HeaderMode::Change,
                                                    .workDetailId = property("WorkDetailId").toLongLong(),
                                                    .values = set,
                                                    .lists = 3,
                                                    .action = DispatchAction::Change,
                                                    .version = m_version},
                                                   rows);
        if (!frames::reportWrite(this, a, kSaveFailed)) {
            // Written since it was read: what the clerk changed was changed over the work order
            // as it was; the work order as it is now takes its place.
            if (!a.raised && a.message == billversion::kBillChangedMeanwhile)
                load();
            return;
        }
        setProperty("Changed", true);
        setProperty("saved", true);
        accept();
    }

    RowSet *m_header;
    QLineEdit *m_code;
    QLineEdit *m_time;
    frames::PickerCombo *m_workType;
    QLineEdit *m_remark;
    QLineEdit *m_state;
    WorkOrderLines *m_lines;
    QPushButton *m_save;
    WorkOrderHeader m_loadedHeader;
    std::optional<qint64> m_version; // the work order's version as read
    bool m_loaded = false;
};

const frames::DialogRegistrar<WorkOrderEditor> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_Dispatch_Edit1");
    info.caption = kCaption;
    info.args = {{QStringLiteral("OrderKind"), 1}, {QStringLiteral("WorkDetailId"), 0}};
    info.reachedFrom = QStringLiteral("TForm_IS_Control, TForm_RP_Control, TForm_EP_Control, TForm_OA_Mywork, "
                                      "TForm_ST_GoodsSN_Query1, TForm_ST_GoodsSN_Select1");
    return info;
}());

} // namespace
} // namespace vendrel::client::steps
