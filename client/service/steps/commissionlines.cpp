// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_Dispatchdetail_Edit1 (修改提成、奖惩明细): the commission lines (提成明细) and
// the reward and penalty lines (奖惩明细) of one bill, or one reward line of no bill
// ("其它单", ReferBillType 20), in two grids of query 87; lines are added by choosing
// staff (TForm_AA_Staff_Select3), roles picked with TForm_AA_Roletype_Select1, and both
// grids saved in one DP_EditBill2 call. Hand-written: two editable grids of one record
// with their own add, role pick and save fit no frame.
//
// Arguments: "ReferBillType" (0 sale, 1 installation, 2 repair, 3 engineering order, 20
// other), "DataSource1" or "listRows" (the caller's RowSet, whose current row is the
// bill: its key column, billcode and billdate), "DispatchDetailId" (ReferBillType 20:
// the line, 0 for a new one). Result: the property "Changed" (also "saved").
//
// The reference kind, bill and operator of a line are the server's: the dialog never
// sends them. The save carries the version of each line it changes or deletes as it was
// read: a line written since (another clerk's save, the commissions computed again) is
// refused with nothing written, and the dialog reads the lines again. A save whose
// answer was lost keeps its key: the next save carries it, so that new lines the server
// already wrote are never written a second time (the clerk may have changed a figure
// since); told the first save went through, the dialog closes as saved.
#include "commissionlines.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/framecore.h"
#include "client/frames/querydesk.h"
#include "client/session/appsrvdisp.h"
#include "common/billversion.h"
#include "platform/net/socketconnection.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::steps {

namespace {

const QString kCaption = QStringLiteral("修改提成、奖惩明细");
const QString kKey = QStringLiteral("dispatchdetailid");
// What the server answers a save sent again after its answer was lost, when it had
// carried out the first.
const QString kDoneBefore = QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！");
constexpr int kOtherBill = 20;

struct BillKind {
    int referBillType;
    const char *label;
    const char *key;
};
const BillKind kBillKinds[] = {{0, "销售单", "saleid"},
                               {1, "安装单", "installid"},
                               {2, "维修单", "repairid"},
                               {3, "工程单", "engineeringid"},
                               {kOtherBill, "其它单", nullptr}};

const BillKind *billKind(int referBillType)
{
    for (const BillKind &k : kBillKinds)
        if (k.referBillType == referBillType)
            return &k;
    return nullptr;
}

} // namespace

QString commissionLinesCondition(int lineKind, int referBillType, qint64 referBillId, qint64 dispatchDetailId)
{
    if (referBillType == kOtherBill)
        return QStringLiteral(" a.dispatchdetailid=%1").arg(dispatchDetailId);
    return QStringLiteral(" a.billtype=%1 and a.referbilltype=%2 and a.referbillid=%3")
        .arg(lineKind)
        .arg(referBillType)
        .arg(referBillId);
}

NewLineRole newLineRole(int referBillType)
{
    if (referBillType == 0 || referBillType == 3)
        return {1, QStringLiteral("业务员")};
    return {2, QStringLiteral("技术员")};
}

namespace {

// What a chooser of another area handed back (the staff and role choosers): nothing
// when it was not confirmed, else the ticked rows of its "ClientDataSet1" or its
// current row.
QVector<QVariantMap> chosenRows(QWidget *chooser, bool ticked)
{
    QVector<QVariantMap> out;
    if (!chooser || !chooser->property("saved").toBool())
        return out;
    auto *rows = chooser->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows || !rows->isActive())
        return out;
    auto rowAt = [rows](int r) {
        QVariantMap m;
        for (int f = 0; f < rows->fieldCount(); ++f)
            m.insert(rows->field(f).name.toLower(), rows->value(r, f));
        return m;
    };
    if (!ticked) {
        if (rows->currentRow() >= 0)
            out << rowAt(rows->currentRow());
        return out;
    }
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->value(r, u"selectflag").toBool())
            out << rowAt(r);
    return out;
}

// One page: its line kind (0 commission, 1 reward or penalty), rows and grid.
struct LinePage {
    int lineKind = 0;
    RowSet *rows = nullptr;
    DataGrid *grid = nullptr;
};

class CommissionLinesDialog : public QDialog {
public:
    CommissionLinesDialog(const QVariantMap &args, QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_AA_Dispatchdetail_Edit1"));
        setWindowTitle(kCaption);
        setMinimumSize(835, 500);
        m_referBillType = args.value(QStringLiteral("ReferBillType")).toInt();
        m_dispatchDetailId = args.value(QStringLiteral("DispatchDetailId")).toLongLong();
        m_bills = qobject_cast<RowSet *>(
            args.value(QStringLiteral("DataSource1"), args.value(QStringLiteral("listRows"))).value<QObject *>());
        setProperty("Changed", false);
        setProperty("saved", false);
        build();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        opening();
    }

private:
    void build()
    {
        auto *heading = new QWidget(this);
        heading->setObjectName(QStringLiteral("Panel2"));
        m_kind = new QLabel(heading);
        m_kind->setObjectName(QStringLiteral("Label25"));
        QFont big = m_kind->font();
        big.setBold(true);
        big.setPointSize(big.pointSize() + 4);
        m_kind->setFont(big);
        m_dateLabel = new QLabel(QStringLiteral("  单据时间："), heading);
        m_dateLabel->setObjectName(QStringLiteral("Panel4"));
        m_date = new QLineEdit(heading);
        m_date->setObjectName(QStringLiteral("DB_BillDateTime"));
        m_date->setReadOnly(true);
        m_codeLabel = new QLabel(QStringLiteral("  单据单号："), heading);
        m_codeLabel->setObjectName(QStringLiteral("Panel5"));
        m_code = new QLineEdit(heading);
        m_code->setObjectName(QStringLiteral("Edit1"));
        m_code->setReadOnly(true);
        auto *top = new QHBoxLayout(heading);
        top->addWidget(m_kind);
        top->addStretch();
        top->addWidget(m_dateLabel);
        top->addWidget(m_date);
        top->addWidget(m_codeLabel);
        top->addWidget(m_code);
        connect(m_date, &QLineEdit::returnPressed, m_code, qOverload<>(&QWidget::setFocus));
        connect(m_code, &QLineEdit::returnPressed, this, [this] { currentPage().grid->view()->setFocus(); });

        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));
        m_commission = page(0, QStringLiteral("TabSheet1"), QStringLiteral("提成明细"), 2, {"SpeedButton1", "SpeedButton3"});
        m_reward = page(1, QStringLiteral("TabSheet2"), QStringLiteral("奖惩明细"), 3, {"SpeedButton2", "SpeedButton4"});

        auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
        save->setObjectName(QStringLiteral("BitBtn1"));
        auto *quit = new QPushButton(QStringLiteral("退出(&C)"), this);
        quit->setObjectName(QStringLiteral("BitBtn3"));
        for (QPushButton *b : {save, quit})
            b->setAutoDefault(false);
        connect(save, &QPushButton::clicked, this, [this] { saveLines(); });
        connect(quit, &QPushButton::clicked, this, &QDialog::reject);
        auto *bottom = new QHBoxLayout;
        bottom->addStretch();
        bottom->addWidget(save);
        bottom->addWidget(quit);

        auto *lay = new QVBoxLayout(this);
        lay->addWidget(heading);
        lay->addWidget(m_pages, 1);
        lay->addLayout(bottom);
        resize(835, 500);
    }

    LinePage page(int lineKind, const QString &name, const QString &caption, int number, const QStringList &buttons)
    {
        auto *sheet = new QWidget(m_pages);
        sheet->setObjectName(name);
        LinePage p;
        p.lineKind = lineKind;
        p.rows = new RowSet(this);
        p.rows->setObjectName(QStringLiteral("ClientDataSet%1").arg(number));
        p.grid = new DataGrid(sheet);
        p.grid->setObjectName(QStringLiteral("DBGridEh%1").arg(number));
        p.grid->setRowSet(p.rows);
        p.grid->setEditable(true);
        p.grid->setTitleClickSort(false);
        p.grid->setEvenRowColour(true);
        p.grid->setColumns(lineColumns());
        p.grid->view()->setToolTip(frames::kGridHint);

        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("PopupMenu%1").arg(number));
        const QString suffix = lineKind == 0 ? QStringLiteral("Commission") : QStringLiteral("Reward");
        QAction *add = command(menu, QStringLiteral("add") + suffix, QStringLiteral("新增明细"),
                               QKeySequence(Qt::CTRL | Qt::Key_N), [this, p] { addLines(p); });
        QAction *del = command(menu, QStringLiteral("delete") + suffix, QStringLiteral("删除明细"),
                               QKeySequence(Qt::CTRL | Qt::Key_D), [this, p] { deleteLine(p); });
        command(menu, QStringLiteral("deleteAll") + suffix, QStringLiteral("全部删除"),
                QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this, p] { deleteAllLines(p); });
        command(menu, QStringLiteral("role") + suffix, QStringLiteral("选择角色"), QKeySequence(),
                [this, p] { pickRole(p); });
        for (QAction *a : menu->actions())
            p.grid->view()->addAction(a);
        p.grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(p.grid->view(), &QWidget::customContextMenuRequested, this,
                [menu, p](const QPoint &at) { menu->popup(p.grid->view()->viewport()->mapToGlobal(at)); });
        // The role cell's button (and a double click on it) picks the role.
        frames::CellButtons::install(
            p.grid, {{QStringLiteral("by_roletype"), QStringLiteral("选择角色"), [this, p](int) { pickRole(p); }}});
        new EnterMovesToNextCell(p.grid->view());
        connect(p.grid->view(), &QAbstractItemView::doubleClicked, this, [this, p](const QModelIndex &i) {
            if (i.isValid() && p.grid->column(i.column()).field == QLatin1String("by_roletype"))
                pickRole(p);
        });
        connect(p.rows, &RowSet::valueChanged, this, [this, p](int row, int) { completeLine(p, row); });

        auto *bar = new QHBoxLayout;
        bar->addWidget(button(sheet, buttons.value(0), add));
        bar->addWidget(button(sheet, buttons.value(1), del));
        bar->addStretch();
        auto *lay = new QVBoxLayout(sheet);
        lay->addLayout(bar);
        lay->addWidget(p.grid, 1);
        m_pages->addTab(sheet, caption);
        return p;
    }

    static QVector<GridColumn> lineColumns()
    {
        auto column = [](const char *field, const char *title, int width, bool readOnly) {
            GridColumn c = GridColumn::of(QString::fromLatin1(field), QString::fromUtf8(title), width);
            c.readOnly = readOnly;
            return c;
        };
        QVector<GridColumn> cols{column("by_staffno", "工号", 100, true), column("by_staff", "姓名", 100, true),
                                 column("billdate", "日期", 85, false),   column("by_roletype", "角色", 100, true),
                                 column("amount", "金额", 100, false),    column("remark", "备注", 200, false)};
        cols[0].footer = FooterKind::Text;
        cols[0].footerText = QStringLiteral("合计");
        cols[0].footerBold = true;
        cols[0].footerAlignment = Qt::AlignCenter;
        cols[2].dateFormat = QStringLiteral("yyyy-MM-dd");
        cols[4].footer = FooterKind::Sum;
        return cols;
    }

    QAction *command(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &keys,
                     std::function<void()> run)
    {
        return AddMenuCommand(this, menu, name, caption, keys, std::move(run));
    }

    static QToolButton *button(QWidget *parent, const QString &name, QAction *action)
    {
        auto *b = new QToolButton(parent);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setText(action->text());
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
        return b;
    }

    LinePage &currentPage() { return m_pages->currentIndex() == 1 ? m_reward : m_commission; }

    void opening()
    {
        const BillKind *k = billKind(m_referBillType);
        m_kind->setText(k ? QString::fromUtf8(k->label) : QString());
        const bool hasBill = m_bills && m_bills->isActive() && m_bills->currentRow() >= 0;
        if (m_referBillType == kOtherBill) {
            for (QWidget *w : std::initializer_list<QWidget *>{m_dateLabel, m_date, m_codeLabel, m_code})
                w->hide();
            m_pages->setTabVisible(0, false);
            m_pages->setCurrentIndex(1);
        } else if (hasBill && k) {
            m_referBillId = m_bills->fieldValue(QString::fromLatin1(k->key)).toLongLong();
            m_code->setText(m_bills->fieldValue(u"billcode").toString());
            const QDateTime at = m_bills->fieldValue(u"billdate").toDateTime();
            m_date->setText(at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
        }
        readLines();
        currentPage().grid->view()->setFocus();
    }

    void readLines()
    {
        for (LinePage *p : {&m_commission, &m_reward}) {
            OpenQuery(*p->rows, queryRequest(0, 0, 87, 1,
                                             commissionLinesCondition(p->lineKind, m_referBillType, m_referBillId,
                                                                      m_dispatchDetailId)));
        }
    }

    // The versions of the lines on file the save changes or deletes, as they were read.
    QString readVersions() const
    {
        QStringList out;
        for (const LinePage *p : {&m_commission, &m_reward}) {
            const int key = p->rows->fieldIndex(kKey),
                      version = p->rows->fieldIndex(QString::fromLatin1(billversion::kColumn));
            if (key < 0 || version < 0)
                continue;
            for (const RowSet::Change &c : p->rows->changes()) {
                const qint64 line = p->rows->originalValue(c.storageRow, key).toLongLong();
                if (line > 0 && (c.kind == RowStatus::Modified || c.kind == RowStatus::Deleted))
                    out << QStringLiteral("%1:%2").arg(line).arg(
                        p->rows->originalValue(c.storageRow, version).toLongLong());
            }
        }
        return out.join(QLatin1Char(','));
    }

    // Adds one line per staff member ticked in the staff chooser.
    void addLines(const LinePage &p)
    {
        if (!p.rows->isActive())
            return;
        const std::unique_ptr<QWidget> chooser =
            frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Staff_Select3"), {}, QStringLiteral("选择员工"));
        const QVector<QVariantMap> staff = chosenRows(chooser.get(), true);
        if (staff.isEmpty())
            return;
        const NewLineRole role = newLineRole(m_referBillType);
        const QDateTime today(workstationToday(), QTime(0, 0));
        m_appending = true;
        p.rows->disableControls();
        for (const QVariantMap &s : staff) {
            const int row = p.rows->appendRow();
            p.rows->setValue(row, u"billtype", p.lineKind);
            p.rows->setValue(row, u"billdate", today);
            p.rows->setValue(row, u"staffid", s.value(QStringLiteral("staffid")));
            p.rows->setValue(row, u"by_staff", s.value(QStringLiteral("name")));
            p.rows->setValue(row, u"by_staffno", s.value(QStringLiteral("tablecode")));
            p.rows->setValue(row, u"roletypeid", role.id);
            p.rows->setValue(row, u"by_roletype", role.name);
            p.rows->setValue(row, u"amount", 0);
        }
        p.rows->enableControls();
        m_appending = false;
    }

    // A line whose date was cleared gets today's.
    void completeLine(const LinePage &p, int row)
    {
        if (m_appending || row < 0 || row >= p.rows->rowCount())
            return;
        if (p.rows->value(row, u"billdate").isNull())
            p.rows->setValue(row, u"billdate", QDateTime(workstationToday(), QTime(0, 0)));
    }

    void pickRole(const LinePage &p)
    {
        const int row = p.rows->currentRow();
        if (row < 0 || p.rows->value(row, u"staffid").toLongLong() <= 0)
            return;
        const std::unique_ptr<QWidget> chooser =
            frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Roletype_Select1"), {}, QStringLiteral("选择角色"));
        const QVector<QVariantMap> role = chosenRows(chooser.get(), false);
        if (role.isEmpty())
            return;
        p.rows->setValue(row, u"roletypeid", role.first().value(QStringLiteral("roletypeid")));
        p.rows->setValue(row, u"by_roletype", role.first().value(QStringLiteral("name")));
    }

    void deleteLine(const LinePage &p)
    {
        if (!p.rows->isActive() || p.rows->isEmpty() || !AskYesNo(this, frames::kAskDelete))
            return;
        p.rows->deleteRow(p.rows->currentRow());
    }

    void deleteAllLines(const LinePage &p)
    {
        if (!p.rows->isActive() || p.rows->isEmpty() || !AskYesNo(this, frames::kAskDeleteAll))
            return;
        p.rows->disableControls();
        while (!p.rows->isEmpty())
            p.rows->deleteRow(0);
        p.rows->enableControls();
    }

    // Both grids in one DP_EditBill2: the commission lines' changes first.
    void saveLines()
    {
        // An amount still being typed in its cell is part of its line (Alt+S keeps the
        // focus in the cell).
        for (LinePage *p : {&m_commission, &m_reward})
            p->grid->commitOpenEditor();
        ClearBatch();
        QStringList counts[3];
        for (LinePage *p : {&m_commission, &m_reward}) {
            BuildDetailChangeLists(*p->rows, kKey);
            counts[0] << QString::number(detailBatch().insertCount);
            counts[1] << QString::number(detailBatch().updateCount);
            counts[2] << QString::number(detailBatch().deleteCount);
        }
        const QStringList inserted = detailBatch().insertStrings(), updated = detailBatch().updateStrings(),
                          deleted = detailBatch().deleteStrings();
        if (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty()) {
            ClearBatch();
            reject();
            return;
        }
        const QString versions = readVersions();
        const bool resent = m_saveKey.unknown();
        const frames::WriteAnswer a = frames::callServer(m_saveKey, [&](AppSrvDisp &d, QVariant &res) {
            QVariant master = requestOf({m_referBillType, m_referBillId, clientContext().currentStaffId(), versions});
            QVariant insCount = requestArray(counts[0]), ins = requestArray(inserted);
            QVariant updCount = requestArray(counts[1]), upd = requestArray(updated);
            QVariant delCount = requestArray(counts[2]), del = requestArray(deleted);
            return d.DP_EditBill2(master, insCount, ins, updCount, upd, delCount, del, res);
        });
        ClearBatch();
        if (!frames::reportWrite(this, a, frames::kSaveFailed)) {
            // What the clerk changed was changed over the lines as they were: the lines as
            // they are now take their place.
            if (!a.raised && a.message == billversion::kBillChangedMeanwhile)
                readLines();
            // The save whose answer was lost went through: its lines are on file, and the
            // caller reads them again.
            if (!a.raised && resent && a.message == kDoneBefore) {
                setProperty("Changed", true);
                setProperty("saved", true);
                accept();
            }
            return;
        }
        setProperty("Changed", true);
        setProperty("saved", true);
        accept();
    }

    int m_referBillType = 0;
    qint64 m_referBillId = 0;
    qint64 m_dispatchDetailId = 0;
    QPointer<RowSet> m_bills;
    QLabel *m_kind = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLineEdit *m_date = nullptr;
    QLabel *m_codeLabel = nullptr;
    QLineEdit *m_code = nullptr;
    QTabWidget *m_pages = nullptr;
    LinePage m_commission, m_reward;
    net::NewRecordKey m_saveKey; // the save's key, kept while its answer is lost
    bool m_appending = false;
    bool m_shown = false;
};

const frames::DialogRegistrar<CommissionLinesDialog> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_Dispatchdetail_Edit1");
    info.caption = kCaption;
    info.query = 87;
    info.condition = QStringLiteral(" a.dispatchdetailid=0");
    info.columns = {"by_staffno", "by_staff", "billdate", "by_roletype", "amount", "remark", "staffid",
                    "roletypeid", "billtype"};
    info.reachedFrom = QStringLiteral("TForm_SS_Sale_Query1, TForm_IS_Finish, TForm_RP_Finish, TForm_EP_Finish, "
                                      "TForm_EP_Engineering_Query, TForm_OA_Dispatchdetail2");
    return info;
}());

} // namespace

} // namespace vendrel::client::steps
