// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand: a grid of fixed flags and a batch over the caller's rows fit none of
// the frames. The flags live in a local row set (no query).
#include "client/partners/updateflag.h"

#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/batch.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/main/sessionsettings.h"
#include "client/session/appsrvdisp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vendrel::client::partners {

namespace {

using frames::FrameWindow;

// Shown by runUpdate() when no 需更新 box is ticked; the dialog then stays open.
const QString kNoFlagChosen = QStringLiteral("需更新标志未选择，请选择！");
const QString kAskContinue = QStringLiteral("当前记录更新已操作成功，是否继续操作？");

// Kinds 0 and 1 share aa_company and its companyid key; any other number is treated as goods, here
// and in flagTable().
bool isCompanyKind(int kind) { return kind == 0 || kind == 1; }

} // namespace

// The position of an entry is its identity: row r of the dialog's grid, choices()[r] and entry r
// here are the same flag, so a new flag needs no other change. The tables are function statics, so
// the returned reference stays valid after the call.
const QVector<FlagColumn> &flagTable(int kind)
{
    static const QVector<FlagColumn> customers = {{"同为厂商标志", "provider"},
                                                  {"同为物流标志", "express"},
                                                  {"回访标志", "visit"},
                                                  {"会员标志", "memberflag"},
                                                  {"停用标志", "useflag"}};
    // 家电下乡标志 is kept in oldchangenew and 以旧换新标志 in countryside, the reverse of what the column
    // names suggest. The record editor stores them the same way, so swapping the pair here would
    // make the two disagree.
    static const QVector<FlagColumn> partners = {{"同为客户标志", "customer"},
                                                 {"安装保内结算标志", "ichargeflag1"},
                                                 {"安装信息费结算标志", "ichargeflag2"},
                                                 {"维修保内结算标志", "specialrepair"},
                                                 {"维修信息费结算标志", "rchargeflag2"},
                                                 {"家电下乡标志", "oldchangenew"},
                                                 {"以旧换新标志", "countryside"},
                                                 {"商场标志", "shop"},
                                                 {"停用标志", "useflag"}};
    // The column is spelled qift in aa_goods, and the text goes into the update as it stands.
    static const QVector<FlagColumn> goods = {{"需拉货标志", "pull"},
                                              {"需送货标志", "deliver"},
                                              {"需安装标志", "install"},
                                              {"赠品标志", "qift"},
                                              {"拆卸组装标志", "dismounting"},
                                              {"允许负库存标志", "losestock"},
                                              {"序列号管理标志", "checksn"},
                                              {"停用标志", "useflag"}};
    return kind == 0 ? customers : kind == 1 ? partners : goods;
}

// Pairs choices with the table by position and stops at the shorter of the two, so a short list
// leaves the remaining flags alone. For kind 1, {{false, true}, {true, false}} gives
// "ichargeflag1=0": the first entry is not to be updated, so its value is ignored. With nothing to
// update the result is empty, which runUpdate() takes as no choice made.
QString flagSetList(int kind, const QVector<FlagChoice> &choices)
{
    const QVector<FlagColumn> &table = flagTable(kind);
    QStringList parts;
    for (int i = 0; i < table.size() && i < choices.size(); ++i)
        if (choices[i].update)
            parts << table[i].column + (choices[i].value ? QStringLiteral("=1") : QStringLiteral("=0"));
    return parts.join(QLatin1Char(','));
}

// Builds the arguments of AA_Update1 for one record. Kind 1, id 7 and "shop=1" give aa_company,
// shop=1, companyid=7, " companyid<0", companyid=7 and 0, then the empty last element that
// requestOf adds. The set list is passed on as SQL text, so it should come from flagSetList(),
// whose column names are fixed.
QVariantList flagUpdateRequest(int kind, qint64 id, const QString &set)
{
    const QString key = isCompanyKind(kind) ? QStringLiteral("companyid") : QStringLiteral("goodsid");
    const QString table = isCompanyKind(kind) ? QStringLiteral("aa_company") : QStringLiteral("aa_goods");
    const QString own = key + QLatin1Char('=') + QString::number(id);
    return requestOf({table, set, own, QLatin1Char(' ') + key + QStringLiteral("<0"), own, "0"});
}

namespace {

// The caller passes its rows and the flag kind as dynamic properties, which are read on the first
// show and again when the update runs. The ticks are collected in m_flags, turned into one set
// list, and that list is sent once for each ticked row of the caller.
class UpdateFlagDialog : public FrameWindow {
public:
    explicit UpdateFlagDialog(QWidget *owner) : FrameWindow(owner), m_flags(new RowSet(this))
    {
        setObjectName(QStringLiteral("TForm_AA_UpdateFlag"));
        setWindowTitle(QStringLiteral("更新标志"));
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        auto *lay = new QVBoxLayout(this);
        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("DBGridEh2"));
        m_grid->setRowSet(m_flags);
        // The rows must stay in flagTable() order, because choices() passes them on by position.
        m_grid->setTitleClickSort(false);
        m_count = new QLabel(QStringLiteral("您选择了0条记录进行更新。"), this);
        m_count->setObjectName(QStringLiteral("Label2"));
        const DialogButtons buttons =
            MakeDialogButtons(this, QStringLiteral("BitBtn4"), QStringLiteral("BitBtn1"), QStringLiteral("开始更新(&O)"));
        buttons.row->insertWidget(0, m_count);
        lay->addWidget(m_grid);
        lay->addLayout(buttons.row);
        connect(buttons.ok, &QPushButton::clicked, this, [this] { runUpdate(); });
        connect(m_grid->view(), &QAbstractItemView::pressed, this, [this](const QModelIndex &i) { toggle(i); });
        // Space turns over the tick of the current cell, 需更新 unless it stands in 更新结果.
        m_grid->setMarkKey(true);
        connect(m_grid, &DataGrid::markKeyPressed, this, [this](int row) {
            const QModelIndex at = m_grid->view()->currentIndex();
            // Space in column 2 acts on 更新结果; from the name or 需更新 it acts on column 0. With no
            // current cell the sibling is an invalid index, which toggle() ignores.
            toggle(at.sibling(row, at.column() == 2 ? 2 : 0));
        });
        resize(440, 340);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        // Show events can come again, for instance after the window was hidden. Filling the table
        // a second time would disturb the ticks already made.
        if (m_shown)
            return;
        m_shown = true;
        fillFlagTable();
        // The count is only the caller's figure for display; the batch picks its rows by their own
        // marks.
        m_count->setText(QStringLiteral("您选择了%1条记录进行更新。").arg(property("SelectedCount").toInt()));
    }

private:
    // An unset property reads as 0, which selects the customers' flags.
    int kind() const { return property("FlagKind").toInt(); }
    // The rows remain the caller's. The result is null when the property is missing or holds
    // another kind of object.
    RowSet *callerRows() const
    {
        return qobject_cast<RowSet *>(property("listRows").value<QObject *>());
    }
    // The list whose marks the rows carry (its selectflag computed from them), when the
    // caller is one.
    frames::PagedList *callerList() const
    {
        return qobject_cast<frames::PagedList *>(property("listForm").value<QObject *>());
    }

    void fillFlagTable()
    {
        m_flags->setFields({{QStringLiteral("selectflag"), FieldType::Boolean},
                            {QStringLiteral("name"), FieldType::String},
                            {QStringLiteral("namecode"), FieldType::String},
                            {QStringLiteral("qc"), FieldType::Boolean}});
        for (const FlagColumn &f : flagTable(kind()))
            m_flags->appendRow({false, f.caption, f.column, false});
        m_flags->acceptChanges();
        m_flags->first();
        GridColumn need = GridColumn::of(QStringLiteral("selectflag"), QStringLiteral("需更新"), 100);
        GridColumn name = GridColumn::of(QStringLiteral("name"), QStringLiteral("标志名称"), 195);
        GridColumn result = GridColumn::of(QStringLiteral("qc"), QStringLiteral("更新结果"), 100);
        // The grid must not edit these cells itself: toggle() writes the ticks straight into the
        // row set.
        need.readOnly = name.readOnly = result.readOnly = true;
        m_grid->setColumns({need, name, result});
    }

    // A click in 需更新 or 更新结果 turns that tick over.
    void toggle(const QModelIndex &i)
    {
        // The name column does not toggle, and neither does an invalid index, whose column is -1.
        if (m_flags->isEmpty() || (i.column() != 0 && i.column() != 2))
            return;
        const QString field = i.column() == 0 ? QStringLiteral("selectflag") : QStringLiteral("qc");
        m_flags->setValue(i.row(), field, !m_flags->value(i.row(), field).toBool());
        m_flags->acceptChanges();
    }

    // Includes the unticked flags too, since leaving one out would shift every later flag onto the
    // wrong column.
    QVector<FlagChoice> choices() const
    {
        QVector<FlagChoice> out;
        for (int r = 0; r < m_flags->rowCount(); ++r)
            out << FlagChoice{m_flags->value(r, u"selectflag").toBool(), m_flags->value(r, u"qc").toBool()};
        return out;
    }

    void runUpdate()
    {
        const QString set = flagSetList(kind(), choices());
        if (set.isEmpty()) {
            ShowMessage(this, kNoFlagChosen);
            return;
        }
        RowSet *rows = callerRows();
        if (!rows)
            return;
        const int k = kind();
        const QString key = isCompanyKind(k) ? QStringLiteral("companyid") : QStringLiteral("goodsid");
        frames::BatchStep step;
        // The same set list goes to each row; only the id differs, read from the row as it is
        // sent.
        step.send = [rows, k, key, set](int row) {
            QVariant in = flagUpdateRequest(k, rows->value(row, key).toLongLong(), set);
            return frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_Update1(in, res); });
        };
        step.successLine = [rows](int row) { return rows->value(row, u"tablecode").toString(); };
        // The server's own message is left out here because the batch adds it, as in
        // 更新标志失败(C1)：保存失败！
        step.failureLine = [rows](int row, const QString &) {
            return QStringLiteral("更新标志失败(") + rows->value(row, u"tablecode").toString() + QLatin1Char(')');
        };
        step.raisedLine = [rows](int row) {
            return QStringLiteral("更新标志失败！(") + rows->value(row, u"tablecode").toString() + QLatin1Char(')');
        };
        step.after = frames::AfterSuccess::Unmark;
        step.returnToCurrent = true;
        // Without a selectflag column the index is -1 and no row counts as marked.
        const int mark = rows->fieldIndex(QStringLiteral("selectflag"));
        // A list's marks are its own (the rows' selectflag only shows them): a row done is
        // unticked there, so that a further run of this dialog leaves it alone.
        const QPointer<frames::PagedList> list = callerList();
        const frames::BatchOutcome o = frames::runBatch(
            this, *rows, [rows, mark](int storage) { return mark >= 0 && rows->storageValue(storage, mark).toBool(); },
            step,
            [rows, list](int storage) {
                // The batch reports storage positions, while setMark() and setValue() take row
                // numbers, hence rowOfStorage(). The list is used only when it shows these very
                // rows; otherwise the tick is cleared in the row set itself.
                if (list && &list->rows() == rows) {
                    list->setMark(rows->rowOfStorage(storage), false);
                    return;
                }
                rows->setValue(rows->rowOfStorage(storage), u"selectflag", 0);
                rows->acceptChanges();
            });
        // Set once the batch has run, even if some rows failed, since others may have been written
        // and the caller has to learn of it.
        setProperty("Changed", true);
        setProperty("confirmed", true);
        // After a failure the report is shown and the dialog closes without offering to continue;
        // refused rows keep their tick in the caller's list.
        if (!o.allDone()) {
            frames::showBatchResult(frames::BatchResultDialog::Use::Report, o, this);
            close();
            return;
        }
        // Answering yes keeps the dialog open with its flag ticks as they were, though the rows
        // already done are no longer marked.
        if (sessionSettings().showprompt && AskYesNo(this, kAskContinue))
            return;
        close();
    }

    RowSet *m_flags;
    DataGrid *m_grid;
    QLabel *m_count;
    bool m_shown = false;
};

// Constructing this object makes the dialog available by its form class, which is how callers open
// it.
const frames::DialogRegistrar<UpdateFlagDialog> updateFlag([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_UpdateFlag");
    info.caption = QStringLiteral("更新标志");
    info.args = {{QStringLiteral("FlagKind"), 1}, {QStringLiteral("SelectedCount"), 0}};
    info.reachedFrom = QStringLiteral("客户目录（更新客户标志）、厂商/商场目录（更新厂商标志）、产品目录（更新产品标志）");
    return info;
}());

} // namespace
} // namespace vendrel::client::partners
