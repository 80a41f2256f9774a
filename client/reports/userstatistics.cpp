// SPDX-License-Identifier: GPL-3.0-or-later
// 自定义统计 (TForm_RE_MY_Query, menu 统计报表): the saved statements (oa_myquery, query
// 211) chosen in 方案名称, the chosen one's SQL shown read-only, and 查询 running it on the
// server (OA_MyQuery with the scheme's id: the server reads the stored text, passes it
// through its gate and runs it read-only, never a text the client sends) into a grid of
// whatever columns it answers; 新增, 修改 and 删除 of schemes and 导出 by their rights
// (2403003, 2403004, 2403005, 2403009). Its editor TForm_RE_MY_Query_Edit is the record
// editor frame over oa_myquery. Written by hand: no frame has a grid whose columns come
// from the rows.
//
// Rules:
// - 查询 and 刷新 do nothing while no scheme (or the empty first item) is chosen, or when
//   the scheme is gone; a failed run shows "查询失败！" and leaves the grid empty, without
//   the columns of the run before.
// - Each run shows one column per field of the answer, 80 wide, titled with its name, over
//   an empty footer row.
// - The list of schemes is filled at the opening and again after 删除's question, Yes or
//   No (the SQL box emptied); a failed delete keeps it as it was. After the editor it is
//   filled again with the chosen scheme still chosen, so that what the editor added or
//   renamed shows at once and the SQL box shows the statement as saved.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::reports {

namespace {

using namespace frames;

const QString kFormClass = QStringLiteral("TForm_RE_MY_Query");
const QString kEditorClass = QStringLiteral("TForm_RE_MY_Query_Edit");
const QString kCaption = QStringLiteral("自定义统计");
const QString kRunFailed = QStringLiteral("查询失败！");
const QString kAskDelete = QStringLiteral("是否确定删除数据？");
const QString kDeleteFailed = QStringLiteral("删除失败！");
constexpr int kSchemes = 211;
const QString kQuery = QStringLiteral("query");

const EditorDecl kSchemeEditor = {
    .formClass = kEditorClass,
    .caption = kCaption,
    .fields = {{.field = "name",
                .label = "方案名称：",
                .maxBytes = 50,
                .required = true,
                .unique = true,
                .emptyText = "方案名称不能为空！",
                .tooLongText = "方案名称太长，请重新输入！"},
               {.field = "namecode", .derivedFrom = "name"},
               {.field = "mysql",
                .label = "SQL语句：",
                .kind = FieldKind::Memo,
                .maxBytes = 2000,
                .required = true,
                .emptyText = "SQL语句不能为空！",
                .tooLongText = "SQL语句太长，请重新输入！"}},
    .afterInsert = AfterInsert::NewMode,
    .size = {520, 360},
    .insertOrder = {"name", "namecode", "mysql"},
};

const EditorRegistrar schemeEditor({.editor = kSchemeEditor,
                                    .table = "oa_myquery",
                                    .key = "myqueryid",
                                    .rightItem = "24030",
                                    .caption = kCaption,
                                    .reachedFrom = kFormClass});

class UserStatistics : public FrameWindow {
public:
    explicit UserStatistics(QWidget *owner)
        : FrameWindow(owner), m_scheme(new RowSet(this)), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
    {
        setObjectName(kFormClass);
        setWindowTitle(kCaption);
        m_scheme->setObjectName(QStringLiteral("CltCDS2"));
        m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
        addCommand(
            cmd::add, QStringLiteral("新增"), {}, [this] { openEditor(0); }, false);
        addCommand(
            cmd::edit, QStringLiteral("修改"), {}, [this] { openEditor(1); }, false);
        addCommand(
            cmd::remove, QStringLiteral("删除"), {}, [this] { removeScheme(); }, false);
        addCommand(
            cmd::exportRows, QStringLiteral("导出"), {}, [this] { exportRows(); }, false);
        addCommand(
            kQuery, QStringLiteral("查询"), {}, [this] { run(); }, false);
        addCommand(cmd::refresh, QStringLiteral("刷新"), QKeySequence(Qt::Key_F5), [this] { run(); });
        addPopupSeparator();
        addCommand(cmd::close, QStringLiteral("退出"), QKeySequence(Qt::Key_Escape), [this] { close(); });

        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(filterPanel());
        auto *right = new QWidget(this);
        auto *col = new QVBoxLayout(right);
        col->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QHBoxLayout;
        bar->addWidget(commandButton(cmd::add, QStringLiteral("SpBtAdd"), right));
        bar->addWidget(commandButton(cmd::edit, QStringLiteral("SpBtEdit"), right));
        bar->addWidget(commandButton(cmd::remove, QStringLiteral("SpBtDelete"), right));
        bar->addStretch(1);
        bar->addWidget(commandButton(cmd::exportRows, QStringLiteral("SpeedButton2"), right));
        bar->addWidget(commandButton(cmd::close, QStringLiteral("SpBtClose"), right));
        col->addLayout(bar);
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rows);
        m_grid->setEditable(false);
        m_grid->setEvenRowColour(true);
        m_grid->setTitleClickSort(false);
        m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
        attachPopup(m_grid->view());
        col->addWidget(m_grid, 1);
        outer->addWidget(right, 1);
        setMinimumSize(835, 500);
        resize(835, 500);
        fillSchemes();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        m_box->setFocus();
    }

private:
    QWidget *filterPanel()
    {
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel1"));
        panel->setFixedWidth(220);
        auto *lay = new QVBoxLayout(panel);
        auto *check = new QCheckBox(QStringLiteral("方案名称："), panel);
        check->setObjectName(QStringLiteral("CheckBox1"));
        check->setChecked(true);
        check->setEnabled(false);
        lay->addWidget(check);
        m_box = new QComboBox(panel);
        m_box->setObjectName(QStringLiteral("ComboBox1"));
        m_box->setMaxVisibleItems(20);
        connect(m_box, &QComboBox::currentIndexChanged, this, [this] { showChosen(); });
        lay->addWidget(m_box);
        lay->addWidget(new QLabel(QStringLiteral("SQL语句"), panel));
        m_sql = new QPlainTextEdit(panel);
        m_sql->setObjectName(QStringLiteral("Memo1"));
        m_sql->setReadOnly(true);
        m_sql->setLineWrapMode(QPlainTextEdit::NoWrap); // a statement keeps its lines; both scroll bars
        m_sql->setStyleSheet(QStringLiteral("background: #d4d0c8"));
        lay->addWidget(m_sql, 1);
        lay->addWidget(commandButton(kQuery, QStringLiteral("SpeedButton3"), panel));
        return panel;
    }

    // The schemes after the empty first item, none chosen; the SQL box emptied.
    void fillSchemes()
    {
        const QSignalBlocker quiet(m_box);
        m_box->clear();
        FillComboFromQuery(0, m_box, kSchemes, QString(), QStringLiteral("name"), QStringLiteral("myqueryid"));
        m_box->setCurrentIndex(-1);
        m_sql->clear();
    }

    qint64 chosenId() const { return m_box->currentIndex() > 0 ? ComboItemId(m_box) : 0; }

    // The scheme's row into CltCDS2; false when it cannot be read or is gone.
    bool readScheme(qint64 id)
    {
        m_scheme->close();
        const QVariantList request{QStringLiteral("0"),
                                   QStringLiteral("0"),
                                   QString::number(kSchemes),
                                   QStringLiteral("1"),
                                   QStringLiteral(" a.myqueryid=%1").arg(id),
                                   QString()};
        return RunQuery(request) == 0 && OpenDataset(*m_scheme) && !m_scheme->isEmpty();
    }

    void showChosen()
    {
        const qint64 id = chosenId();
        if (id > 0 && readScheme(id))
            m_sql->setPlainText(m_scheme->fieldValue(u"mysql").toString());
    }

    void run()
    {
        const qint64 id = chosenId();
        if (id <= 0 || !readScheme(id))
            return;
        ClearGridSort(*m_rows);
        m_rows->disableControls();
        m_rows->close();
        const QString scheme = QString::number(m_scheme->fieldValue(u"myqueryid").toLongLong());
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
            QVariant in = requestOf({scheme, QStringLiteral("0"), QString::number(kSchemes), QStringLiteral("1"),
                                     QStringLiteral(" a.myqueryid=") + scheme, QString()});
            return d.OA_MyQuery(in, result);
        });
        const bool opened = a.ok && OpenDataset(*m_rows);
        if (opened)
            showFields();
        m_rows->enableControls();
        if (!opened) {
            // Nothing of the last run stays: its titles over no rows read as this
            // statement's columns with nothing found.
            m_rows->close();
            m_grid->setColumns({});
            ShowMessage(this, kRunFailed);
            m_box->setFocus();
        }
    }

    // One column per field of the answer, in its order.
    void showFields()
    {
        QVector<GridColumn> columns;
        for (int f = 0; f < m_rows->fieldCount(); ++f) {
            GridColumn c = GridColumn::of(m_rows->field(f).name, m_rows->field(f).name, 80);
            c.readOnly = true;
            c.footer = FooterKind::Text; // an empty footer row under the columns
            columns << c;
        }
        m_grid->setColumns(columns);
    }

    void openEditor(int mode)
    {
        if (mode == 1 && chosenId() <= 0)
            return;
        if (!allowed(mode == 0 ? QStringLiteral("2403003") : QStringLiteral("2403004")))
            return;
        if (mode == 1 && !readScheme(chosenId()))
            return;
        const qint64 chosen = chosenId();
        runRegisteredForm(this, kEditorClass,
                          {{QStringLiteral("EditMode"), mode},
                           {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_scheme)}},
                          kCaption);
        refillKeeping(chosen);
    }

    // The list again with the scheme that was chosen chosen again, its SQL as it now
    // stands: a scheme the editor added or renamed shows at once.
    void refillKeeping(qint64 id)
    {
        fillSchemes();
        for (int i = 1; i < m_box->count(); ++i)
            if (ComboItemId(m_box, i) == id) {
                m_box->setCurrentIndex(i);
                return;
            }
    }

    void removeScheme()
    {
        const qint64 id = chosenId();
        if (id <= 0 || !allowed(QStringLiteral("2403005")))
            return;
        if (AskYesNo(this, kAskDelete)) {
            const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
                QVariant in =
                    requestOf({QStringLiteral("oa_myquery"), QStringLiteral("myqueryid=%1").arg(id), QString()});
                return d.AA_Delete1(in, result);
            });
            if (!reportWrite(this, a, kDeleteFailed))
                return;
        }
        fillSchemes();
    }

    void exportRows()
    {
        if (allowed(QStringLiteral("2403009")))
            exportGrid(m_grid);
    }

    RowSet *m_scheme;
    RowSet *m_rows;
    DataGrid *m_grid;
    QComboBox *m_box = nullptr;
    QPlainTextEdit *m_sql = nullptr;
};

const DialogRegistrar<UserStatistics> registration([] {
    FormInfo info;
    info.formClass = kFormClass;
    info.caption = kCaption;
    return info;
}());

} // namespace

} // namespace vendrel::client::reports
