// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_VolumeDiscount_Edit3 (优惠劵明细): the coupon lines of one sale (query 169),
// opened by 销售查询's 修改优惠卷明细. Lines come only from the coupon chooser
// (TForm_AA_VolumeDiscount_Edit2), one per coupon kind; 删除明细 and 全部删除 drop them in
// the client, and 保存 sends all changes in one DP_EditBill2 (kind 21). Hand-written: a
// read-only grid of one record's lines saved by DP_EditBill2 fits no frame.
//
// Arguments: "DataSource1" or "listRows" (the caller's RowSet, whose current row gives
// saleid), else "SaleId". Result: the property "Saved" (also "Changed" and "saved").
//
// The sale a line belongs to, its state and the operator are the server's: an inserted
// line names its coupon kind only.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace vendrel::client::catalogues {

namespace {

// Every edit stays in the dialog's own row set until the save turns the set's changes into one
// server call. The constructor takes the caller's arguments and builds the widgets, and the first
// show settles which sale is meant and loads its lines. Adding and deleting then touch only that
// row set, so leaving without a save drops the edits. The save goes through a change batch that
// lives outside the dialog, and it must be cleared, filled, copied and cleared again in that
// order.
const QString kFormClass = QStringLiteral("TForm_AA_VolumeDiscount_Edit3");
const QString kCaption = QStringLiteral("优惠劵明细");
const QString kChooserClass = QStringLiteral("TForm_AA_VolumeDiscount_Edit2");
// Two ids must be kept apart: this one is the key of a line and goes to BuildDetailChangeLists,
// while kCoupon names the coupon kind and decides what counts as a duplicate.
const QString kKey = QStringLiteral("salevolumeid");
const QString kCoupon = QStringLiteral("volumediscountid");
const QString kLinesKind = QStringLiteral("21");
constexpr int kLinesQuery = 169;

// The rows a confirmed multi chooser ticked; nothing when it was not confirmed.
QVariantList tickedRows(const QWidget *chooser)
{
    // A property that was never set reads as false, so a chooser without "Confirmed" counts as
    // cancelled.
    if (!chooser || !chooser->property("Confirmed").toBool())
        return {};
    return chooser->property("chosenRows").toList();
}

class CouponLinesDialog : public QDialog {
public:
    CouponLinesDialog(const QVariantMap &args, QWidget *owner) : QDialog(owner)
    {
        setObjectName(kFormClass);
        setWindowTitle(kCaption);
        setMinimumSize(680, 420);
        // "listRows" is read only when the key "DataSource1" is absent; a "DataSource1" that holds
        // no RowSet gives null, and the sale then comes from "SaleId".
        m_sales = qobject_cast<RowSet *>(
            args.value(QStringLiteral("DataSource1"), args.value(QStringLiteral("listRows"))).value<QObject *>());
        m_saleId = args.value(QStringLiteral("SaleId")).toLongLong();
        // Dynamic property names are case-sensitive, so "Saved" and "saved" are two properties.
        // All start false, which is what a caller reads after a cancel.
        for (const char *name : {"Saved", "Changed", "saved"})
            setProperty(name, false);
        build();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        // A dialog can be shown more than once, for example after being hidden. Without this guard
        // the query would run again and replace unsaved lines.
        if (m_shown)
            return;
        m_shown = true;
        // The caller's row is read at the first show, not in the constructor, and wins over
        // "SaleId". With no current row the argument stands, or 0 if none was given.
        if (m_sales && m_sales->isActive() && m_sales->currentRow() >= 0)
            m_saleId = m_sales->fieldValue(u"saleid").toLongLong();
        m_lines->clearSort();
        // For sale 57 the condition becomes " a.saleid=57".
        OpenQuery(*m_lines, queryRequest(0, 0, kLinesQuery, 1, QStringLiteral(" a.saleid=%1").arg(m_saleId)));
        m_grid->view()->setFocus();
    }

private:
    void build()
    {
        m_lines = new RowSet(this);
        m_lines->setObjectName(QStringLiteral("ClientDataSet2"));
        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_lines);
        m_grid->setTitleClickSort(false);
        m_grid->setEvenRowColour(true);
        m_grid->setColumns(columns());

        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("PopupMenu1"));
        QAction *add = command(menu, QStringLiteral("addLines"), QStringLiteral("新增明细"),
                               QKeySequence(Qt::CTRL | Qt::Key_N), [this] { addLines(); });
        QAction *del = command(menu, QStringLiteral("deleteLine"), QStringLiteral("删除明细"),
                               QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deleteLine(); });
        command(menu, QStringLiteral("deleteAllLines"), QStringLiteral("全部删除"),
                QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this] { deleteAllLines(); });
        // The view must own the actions too, so that their shortcuts work while the popup menu is
        // closed.
        for (QAction *a : menu->actions())
            m_grid->view()->addAction(a);
        m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        // A scroll area reports this position in viewport coordinates, so it is mapped from the
        // viewport; mapping from the view would shift the menu by the size of the headers.
        connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
                [this, menu](const QPoint &at) { menu->popup(m_grid->view()->viewport()->mapToGlobal(at)); });

        auto *bar = new QHBoxLayout;
        // The buttons trigger the menu actions instead of calling the methods, so button, menu
        // entry and shortcut share one caption and one path.
        bar->addWidget(button(QStringLiteral("BitBtn1"), add->text(), [add] { add->trigger(); }));
        bar->addWidget(button(QStringLiteral("BitBtn2"), del->text(), [del] { del->trigger(); }));
        bar->addStretch();
        bar->addWidget(button(QStringLiteral("BitBtn3"), QStringLiteral("保存(&S)"), [this] { saveLines(); }));
        bar->addWidget(button(QStringLiteral("BitBtn4"), QStringLiteral("退出(&C)"), [this] { reject(); }));
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(bar);
        lay->addWidget(m_grid, 1);
        resize(680, 420);
    }

    static QVector<GridColumn> columns()
    {
        auto column = [](const char *field, const char *title, int width) {
            GridColumn c = GridColumn::of(QString::fromLatin1(field), QString::fromUtf8(title), width);
            // Cells cannot be typed into, so the lines change only by the add and delete commands.
            c.readOnly = true;
            return c;
        };
        QVector<GridColumn> cols{column("by_name", "名称", 150), column("by_price", "金额", 100),
                                 column("by_remark", "备注", 200)};
        // The footers are set by position: reordering the columns above would put the sum under
        // the wrong one.
        cols[0].footer = FooterKind::Text;
        cols[0].footerText = QStringLiteral("合计");
        cols[1].footer = FooterKind::Sum;
        return cols;
    }

    QAction *command(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &keys,
                     std::function<void()> run)
    {
        return AddMenuCommand(this, menu, name, caption, keys, std::move(run));
    }

    QPushButton *button(const QString &name, const QString &caption, std::function<void()> run)
    {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(run));
        return b;
    }

    // Ids are compared as integers, so text "7" equals number 7, and a null or non-numeric id
    // counts as 0. The scan covers unsaved lines as well as loaded ones.
    bool holds(const QVariant &coupon) const
    {
        for (int r = 0; r < m_lines->rowCount(); ++r)
            if (m_lines->value(r, kCoupon).toLongLong() == coupon.toLongLong())
                return true;
        return false;
    }

    // One line per ticked coupon kind the sale does not hold yet.
    void addLines()
    {
        if (!m_lines->isActive())
            return;
        const std::unique_ptr<QWidget> chooser = frames::runRegisteredForm(this, kChooserClass, {}, kCaption);
        const QVariantList ticked = tickedRows(chooser.get());
        // Nothing between this call and enableControls may return early, or the controls would
        // stay disabled.
        m_lines->disableControls();
        for (const QVariant &v : ticked) {
            const QVariantMap c = v.toMap();
            // The check runs against the growing set, so a kind ticked twice is also added once:
            // with 3 and 5 held and 5, 8, 8 ticked, only one line for 8 is appended.
            if (holds(c.value(kCoupon)))
                continue;
            const int row = m_lines->appendRow();
            m_lines->setValue(row, kCoupon, c.value(kCoupon));
            // The chooser's fields lack the "by_" prefix of the lines' query; copying them here
            // lets the grid show the new line without a reload.
            m_lines->setValue(row, u"by_name", c.value(QStringLiteral("name")));
            m_lines->setValue(row, u"by_price", c.value(QStringLiteral("price")));
            m_lines->setValue(row, u"by_remark", c.value(QStringLiteral("remark")));
        }
        m_lines->enableControls();
    }

    void deleteLine()
    {
        // The question comes last, so the user is asked only when there is a line to delete.
        if (!m_lines->isActive() || m_lines->isEmpty() || m_lines->currentRow() < 0 ||
            !AskYesNo(this, frames::kAskDelete))
            return;
        m_lines->deleteRow(m_lines->currentRow());
    }

    void deleteAllLines()
    {
        if (!m_lines->isActive() || m_lines->isEmpty() || !AskYesNo(this, frames::kAskDeleteAll))
            return;
        m_lines->disableControls();
        // Rows move up after each deletion, so row 0 is deleted until none is left; a rising index
        // would skip every second row.
        while (!m_lines->isEmpty())
            m_lines->deleteRow(0);
        m_lines->enableControls();
    }

    // Every change in one DP_EditBill2; nothing changed closes without a call.
    void saveLines()
    {
        if (!m_lines->isActive())
            return;
        // The batch is shared, so leftovers from an earlier use must go before the changes are
        // collected.
        ClearBatch();
        BuildDetailChangeLists(*m_lines, kKey);
        const DetailBatch &b = detailBatch();
        if (b.insertCount == 0 && b.updateCount == 0 && b.deleteCount == 0) {
            ClearBatch();
            // Closing by reject leaves the result properties false, so the caller sees that
            // nothing was saved.
            reject();
            return;
        }
        // One count for each kind of change, in the order insert, update, delete that the call
        // below relies on: two new lines and one deleted give "2", "0", "1".
        const QStringList counts[3] = {
            {QString::number(b.insertCount)}, {QString::number(b.updateCount)}, {QString::number(b.deleteCount)}};
        // b refers to the shared batch, so its strings are copied out before the server call and
        // the clearing that follows.
        const QStringList inserted = b.insertStrings(), updated = b.updateStrings(), deleted = b.deleteStrings();
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant master = requestOf({kLinesKind, QString::number(m_saleId), clientContext().currentStaffId()});
            QVariant insCount = requestArray(counts[0]), ins = requestArray(inserted);
            QVariant updCount = requestArray(counts[1]), upd = requestArray(updated);
            QVariant delCount = requestArray(counts[2]), del = requestArray(deleted);
            return d.DP_EditBill2(master, insCount, ins, updCount, upd, delCount, del, res);
        });
        ClearBatch();
        // After a failed save the dialog stays open with its lines intact, and another save
        // collects the changes afresh from the row set.
        if (!frames::reportWrite(this, a, frames::kSaveFailed))
            return;
        for (const char *name : {"Saved", "Changed", "saved"})
            setProperty(name, true);
        accept();
    }

    // The caller owns this row set; the QPointer turns null if it is destroyed before the dialog
    // is shown.
    QPointer<RowSet> m_sales;
    qint64 m_saleId = 0;
    RowSet *m_lines = nullptr;
    DataGrid *m_grid = nullptr;
    bool m_shown = false;
};

// The lambda runs during static initialisation and reads the constants above, so it must stay
// below them in this file. The condition given here is not the one the dialog loads with;
// showEvent builds its own from the sale id.
const frames::DialogRegistrar<CouponLinesDialog> registration([] {
    frames::FormInfo info;
    info.formClass = kFormClass;
    info.caption = kCaption;
    info.query = kLinesQuery;
    info.condition = QStringLiteral(" a.saleid=0");
    info.columns = {"salevolumeid", "volumediscountid", "by_name", "by_price", "by_remark"};
    info.reachedFrom = QStringLiteral("TForm_SS_Sale_Query1");
    return info;
}());

} // namespace

} // namespace vendrel::client::catalogues
