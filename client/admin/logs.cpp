// SPDX-License-Identifier: GPL-3.0-or-later
// 系统日志, every operation-log line page by page with one search over the bill code,
// the time, the text and the operator's name and initials; and 操作日志, the lines of
// one record, which the list forms open for their selected row (ShowOperationLog).
#include "client/admin/adminforms.h"
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::admin {

namespace {

using frames::Column;
using frames::Display;

// The search's LIKE patterns escape the typed %, _ and \ (SearchMode::escapeLike).
const QString kSearch = QStringLiteral(
    "(a.billcode like '%%1%' escape '\\' or a.opdate like '%%1%' escape '\\' or a.opcontent like '%%1%' escape '\\' "
    "or b.namecode like '%%1%' escape '\\' or b.name like '%%1%' escape '\\')");

const frames::PagedListRegistrar sysLog({
    .formClass = "TForm_XT_SysLog",
    .caption = "系统日志",
    .query = 47,
    .key = "oplogid",
    .columns = {{.field = "by_op", .title = "操作员", .width = 80},
                {.field = "opdate", .title = "操作时间", .width = 140, .display = Display::DateTime},
                {.field = "billcode", .title = "单据编号", .width = 130},
                {.field = "opcontent", .title = "事件", .width = 400}},
    .searchModes = {{.caption = "查询", .condition = kSearch, .escapeLike = true}},
    .markField = "",
    .refreshRelocates = false,
    .readOnly = true,
    .modeBox = false,
});

// TForm_XT_OPlog "操作日志": modal, the lines of record BillId of kind LogKind.
// Hand-written: a read-only list of one query with no paging, search or editor.
class OperationLog : public frames::FrameWindow {
public:
    OperationLog(qint64 billId, int logKind, QWidget *owner)
        : FrameWindow(owner), m_billId(billId), m_kind(logKind), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
    {
        setObjectName(QStringLiteral("TForm_XT_OPlog"));
        setWindowTitle(QStringLiteral("操作日志"));
        setMinimumSize(430, 500);
        addStandardCommand(frames::cmd::exportRows, [this] { exportGrid(m_grid); });
        addStandardCommand(frames::cmd::refresh, [this] { load(); });
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(
            frames::gridColumns({{.field = "by_op", .title = "操作员", .width = 80},
                                 {.field = "opdate", .title = "操作时间", .width = 140, .display = Display::DateTime},
                                 {.field = "opcontent", .title = "操作事件", .width = 300}}));
        connect(m_grid, &DataGrid::titleClicked, this, [this](int c) { SortGridByColumn(m_grid, c); });
        m_grid->setTitleClickSort(false);
        attachPopup(m_grid->view());
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(m_grid, 1);
        auto *bar = new QHBoxLayout;
        bar->addStretch();
        bar->addWidget(commandButton(frames::cmd::close, QStringLiteral("SpBtClose"), this));
        lay->addLayout(bar);
        resize(520, 500);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (!m_loaded) {
            m_loaded = true;
            load();
        }
    }

private:
    void load()
    {
        m_rows->disableControls();
        OpenQuery(*m_rows, queryRequest(0, 0, 47, 1,
                                        QStringLiteral(" billid=") + QString::number(m_billId) +
                                            QStringLiteral(" and logflag=") + QString::number(m_kind)));
        m_rows->enableControls();
    }

    qint64 m_billId;
    int m_kind;
    RowSet *m_rows;
    DataGrid *m_grid;
    bool m_loaded = false;
};

const bool registered = [] {
    sharedWindows().operationLog = [](qint64 recordId, int logKind) {
        OperationLog w(recordId, logKind, nullptr);
        RunDialog(&w);
    };
    return registerForm({.formClass = "TForm_XT_OPlog",
                         .caption = "操作日志",
                         .query = 47,
                         .condition = " billid=0 and logflag=4",
                         .columns = {"by_op", "opdate", "opcontent"},
                         .args = {{QStringLiteral("billId"), 0}, {QStringLiteral("logKind"), 4}},
                         .reachedFrom = "the 操作日志 entries of the list forms (ShowOperationLog)"},
                        [](const FormRequest &r, QWidget *owner) -> QWidget * {
                            return new OperationLog(r.args.value(QStringLiteral("billId")).toLongLong(),
                                                    r.args.value(QStringLiteral("logKind")).toInt(), owner);
                        });
}();

} // namespace

} // namespace vendrel::client::admin
