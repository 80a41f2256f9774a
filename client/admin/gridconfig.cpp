// SPDX-License-Identifier: GPL-3.0-or-later
// 表格布局: the column layouts of the list forms. The window lists the layouts of one
// window name (form number), the column rows of the current layout and the operators
// it is given to; own layouts (keys from 100) are made with 新增布局 (the server copies
// the form's system columns into it), edited with 保存列 (also the column rows removed
// with Ctrl+Delete), reset with 恢复默认值 and
// deleted with their columns and assignments (the server's cascade). System layouts
// (keys below 100) are only looked at. The dialog 设置操作员 gives a layout to
// operators or moves an assignment to another operator.
//
// Hand-written: three related lists with their own writes fit no frame.
#include "client/admin/adminforms.h"
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::admin {

namespace {

using frames::callServer;
using frames::Display;
using frames::WriteAnswer;

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kSaved = QStringLiteral("保存成功！");
const QString kResetFailed = QStringLiteral("恢复失败！");
const QString kReset = QStringLiteral("恢复成功！");
const QString kNameEmpty = QStringLiteral("布局名称不能为空！");
const QString kNameTooLong = QStringLiteral("布局名称太长，请重新输入！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长，请重新输入！");
const QString kNoOperator = QStringLiteral("操作员不能为空！");
// Keys below this belong to system layouts. The same 100 is also written out in the condition
// texts of windowsRequest() and of the registration at the end, so the three must change together.
constexpr qint64 kOwnLayouts = 100;

// The fixed-column count as typed: a whole number of at least 0, else 1.
QString fixedColumns(const QString &text)
{
    // toInt() yields 0 for text it cannot read, so ok has to be tested as well as the range. " 3 "
    // becomes "3", "007" becomes "7" and "0" stays "0", while "", "abc" and "-2" all become "1".
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 ? QString::number(n) : QStringLiteral("1");
}

// ---------------------------------------------------------------- 新增布局

class LayoutHeaderDialog : public QDialog {
public:
    // The caller runs the dialog, then looks at saved and reads newGridId and the three getters;
    // the boxes keep their texts after accept(), so the dialog object must outlive that reading.
    LayoutHeaderDialog(int formId, const QString &formName, QWidget *owner)
        : QDialog(owner), m_formId(formId), m_formName(formName)
    {
        setObjectName(QStringLiteral("TForm_XT_Gridconfig_Edit1"));
        setWindowTitle(QStringLiteral("新增布局"));
        m_name = edit(QStringLiteral("Edit1"), QString());
        m_fixed = edit(QStringLiteral("Edit2"), QStringLiteral("0"));
        m_remark = edit(QStringLiteral("Edit3"), QString());
        auto *save = dialogButton(QStringLiteral("保存(&S)"), QStringLiteral("BitBtn2"), this);
        auto *cancel = dialogButton(QStringLiteral("取消(&C)"), QStringLiteral("BitBtn3"), this);
        auto *lay = new QVBoxLayout(this);
        for (const auto &[label, e] :
             {std::pair{"布局名称：", m_name}, std::pair{"固定列数：", m_fixed}, std::pair{"备注：", m_remark}}) {
            lay->addWidget(new QLabel(QString::fromUtf8(label), this));
            lay->addWidget(e);
        }
        lay->addLayout(buttonRow({save, cancel}));
        setFixedSize(347, 198);
        connect(m_name, &QLineEdit::returnPressed, this, [this] { m_fixed->setFocus(); });
        connect(m_fixed, &QLineEdit::returnPressed, this, [this] { m_remark->setFocus(); });
        connect(m_remark, &QLineEdit::returnPressed, save, [save] { save->setFocus(); });
        // The box corrects itself when the focus leaves it or Return is pressed, so the user sees
        // the number that will be stored.
        connect(m_fixed, &QLineEdit::editingFinished, this,
                [this] { m_fixed->setText(fixedColumns(m_fixed->text())); });
        connect(save, &QPushButton::clicked, this, [this] { saveLayout(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        m_name->setFocus();
    }

    // Set only after the server has taken the layout; every other way out of the dialog leaves it
    // false.
    bool saved = false;
    // The gridid the server gave the new layout, valid only when saved is true.
    qint64 newGridId = 0;
    QString name() const { return m_name->text(); }
    // After a save the text has been through fixedColumns(), so the conversion cannot fail here.
    int fixed() const { return m_fixed->text().toInt(); }
    QString remark() const { return m_remark->text(); }

private:
    QLineEdit *edit(const QString &name, const QString &text)
    {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(name);
        return e;
    }

    // The result is false in every case, which lets saveLayout() show the message, place the focus
    // and leave in one statement.
    bool refuse(const QString &text, QLineEdit *focus)
    {
        ShowMessage(this, text);
        focus->setFocus();
        return false;
    }

    bool saveLayout()
    {
        // Normalised once more because a save can start while the focus is still in the box,
        // before editingFinished has run. The text goes unquoted into the value list below, so it
        // must be a plain number by then.
        m_fixed->setText(fixedColumns(m_fixed->text()));
        const QString name = m_name->text();
        if (name.isEmpty())
            return refuse(kNameEmpty, m_name);
        // The limit counts bytes in the code page, not characters: at two bytes a character, 25
        // characters make 50 and pass, and 26 make 52 and are refused.
        if (frames::codePageBytes(name) > 50)
            return refuse(kNameTooLong, m_name);
        if (frames::codePageBytes(m_remark->text()) > 100)
            return refuse(kRemarkTooLong, m_remark);
        const QString form = QString::number(m_formId);
        const WriteAnswer a = callServer(m_newLayoutKey, [&](AppSrvDisp &d, QVariant &res) {
            // The values must stand in the order of the column list before them. The texts go
            // through SqlLiteral(); the form number and the fixed columns are digits already. The
            // condition after them pairs the name with the form number, so the same layout name in
            // another window does not match it.
            QVariant in =
                requestOf({QStringLiteral("xt_grid"), QStringLiteral("name,formname,formid,remark,fixedcols"),
                           SqlLiteral(name) + QLatin1Char(',') + SqlLiteral(m_formName) + QLatin1Char(',') + form +
                               QLatin1Char(',') + SqlLiteral(m_remark->text()) + QLatin1Char(',') + m_fixed->text(),
                           QStringLiteral("name=") + SqlLiteral(name) + QStringLiteral(" and formid=") + form,
                           QStringLiteral("布局名称"), QStringLiteral("gridid")});
            return d.AA_Insert1(in, res);
        });
        // After a failed write the dialog stays open with its texts, and a further attempt passes
        // the same m_newLayoutKey again.
        if (!frames::reportWrite(this, a, kSaveFailed)) {
            m_name->setFocus();
            return false;
        }
        newGridId = a.number(1);
        saved = true;
        accept();
        return true;
    }

    int m_formId;
    QString m_formName;
    net::NewRecordKey m_newLayoutKey; // the new layout's save's key, kept while its answer is lost
    QLineEdit *m_name;
    QLineEdit *m_fixed;
    QLineEdit *m_remark;
};

// ---------------------------------------------------------------- 设置操作员

class AssignmentDialog : public QDialog {
public:
    // An editMode of 1 changes the assignment in the current row of operators; 0 makes new ones.
    // The dialog writes its results straight into that row set, which belongs to the window, so
    // the window's list follows without being read again.
    AssignmentDialog(int editMode, qint64 gridId, RowSet *operators, QWidget *owner)
        : QDialog(owner), m_mode(editMode), m_gridId(gridId), m_rows(operators)
    {
        setObjectName(QStringLiteral("TForm_XT_Gridconfig_Edit2"));
        setWindowTitle(editMode == 1 ? QStringLiteral("修改") : QStringLiteral("设置操作员"));
        m_staff = new QComboBox(this);
        m_staff->setObjectName(QStringLiteral("ComboBox1"));
        m_staff->setMaxVisibleItems(20);
        // cltCDS1 is a row set shared by the whole client, so its rows are copied into the box and
        // it is closed at once. If the query fails the box stays empty, chosen() gives 0 and
        // saveAssignment() refuses to save.
        if (OpenQuery(clientContext().cltCDS1, queryRequest(0, 0, 35, 1, QStringLiteral(" a.useflag=0")))) {
            RowSet &rs = clientContext().cltCDS1;
            for (int r = 0; r < rs.rowCount(); ++r)
                m_staff->addItem(rs.value(r, u"name").toString(), rs.value(r, u"staffid").toLongLong());
            rs.close();
        }
        m_prior = dialogButton(QStringLiteral("前一记录(&B)"), QStringLiteral("SpeedButton1"), this);
        m_next = dialogButton(QStringLiteral("后一记录(&N)"), QStringLiteral("SpeedButton2"), this);
        m_save = dialogButton(QStringLiteral("保存(&S)"), QStringLiteral("BitBtn1"), this);
        auto *quit = dialogButton(QStringLiteral("退出(&C)"), QStringLiteral("BitBtn2"), this);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("操作员："), this));
        lay->addWidget(m_staff);
        auto *buttons = new QHBoxLayout;
        for (QPushButton *b : {m_prior, m_next, m_save, quit})
            buttons->addWidget(b);
        lay->addLayout(buttons);
        setFixedSize(341, 141);
        connect(m_save, &QPushButton::clicked, this, [this] { saveAssignment(); });
        // This goes through the override below, as Escape and the title bar's close button do, so
        // each of these ways out asks about an unsaved choice.
        connect(quit, &QPushButton::clicked, this, [this] { reject(); });
        connect(m_prior, &QPushButton::clicked, this, [this] { step(-1); });
        connect(m_next, &QPushButton::clicked, this, [this] { step(+1); });

        // For a change, the operator and key of the current row are the starting point that
        // changed() compares with. An operator absent from the list gives index -1, an empty box.
        // For a new assignment both numbers keep their initial 0.
        if (m_mode == 1) {
            m_remembered = m_rows->fieldValue(u"opid").toLongLong();
            m_rowId = m_rows->fieldValue(u"griduserid").toLongLong();
            m_staff->setCurrentIndex(m_staff->findData(m_remembered));
        } else {
            m_staff->setCurrentIndex(m_staff->count() > 0 ? 0 : -1);
        }
        setEditing(true);
        m_staff->setFocus();
    }

    // With Yes the dialog closes only if the save succeeded; a refused or failed save leaves it
    // open with the choice still there. Cancel, or closing the question, falls to the default
    // branch and changes nothing.
    void reject() override
    {
        if (!changed()) {
            QDialog::reject();
            return;
        }
        switch (AskYesNoCancel(this, frames::kAskSaveChanges)) {
        case QMessageBox::Yes:
            if (saveAssignment())
                QDialog::reject();
            return;
        case QMessageBox::No:
            QDialog::reject();
            return;
        default:
            return;
        }
    }

private:
    // 0 stands for no choice, which is why saveAssignment() accepts only positive keys.
    qint64 chosen() const { return m_staff->currentIndex() < 0 ? 0 : m_staff->currentData().toLongLong(); }
    // The caption of the save button is the only record of the state. The text here must equal the
    // one setEditing() sets, or the dialog would never count as editing.
    bool editing() const { return m_save->text() == QStringLiteral("保存(&S)"); }
    // While browsing nothing can be unsaved. While editing, the choice is compared with the stored
    // operator: with m_remembered at 7, picking 9 counts as a change and going back to 7 does not.
    bool changed() const { return editing() && chosen() != m_remembered; }

    // The dialog is in one of two states. While editing, the operator can be picked and the record
    // buttons are off, so step() cannot overwrite an unsaved choice; while browsing it is the
    // other way round, and the save button starts the next edit.
    void setEditing(bool on)
    {
        m_staff->setEnabled(on);
        m_prior->setEnabled(!on);
        m_next->setEnabled(!on);
        m_save->setText(on ? QStringLiteral("保存(&S)")
                           : (m_mode == 0 ? QStringLiteral("新增(&A)") : QStringLiteral("修改(&E)")));
    }

    // Only the sign of by counts. The operator and key are read again from whichever row is
    // current after the move, so the box, m_remembered and m_rowId describe the same row.
    void step(int by)
    {
        if (m_rows->isEmpty())
            return;
        m_newKey.forget(); // a lost save of a new assignment is not this row's
        by < 0 ? m_rows->prior() : m_rows->next();
        m_remembered = m_rows->fieldValue(u"opid").toLongLong();
        m_rowId = m_rows->fieldValue(u"griduserid").toLongLong();
        m_staff->setCurrentIndex(m_staff->findData(m_remembered));
    }

    // One button serves both states. While browsing, a click only opens the editing and returns
    // true with nothing written; while editing, it checks and stores. reject() calls this only
    // when changed() holds, thus while editing, so true means stored there.
    bool saveAssignment()
    {
        if (!editing()) {
            // A new assignment starts from an empty box and zero keys; a change keeps the operator
            // shown and lets the user pick another.
            if (m_mode == 0) {
                m_staff->setCurrentIndex(-1);
                m_remembered = m_rowId = 0;
                m_newKey.forget(); // the next assignment is a record of its own
            }
            setEditing(true);
            m_staff->setFocus();
            return true;
        }
        const qint64 op = chosen();
        if (op <= 0) {
            ShowMessage(this, kNoOperator);
            m_staff->setFocus();
            return false;
        }
        const QString opText = QString::number(op), grid = QString::number(m_gridId);
        // Matches an assignment of this operator to this same layout; both kinds of write send it
        // along.
        const QString duplicate = QStringLiteral("opid=") + opText + QStringLiteral(" and gridid=") + grid;
        if (m_mode == 1) {
            // The operator is the stored one, so there is nothing to send and the dialog just goes
            // back to browsing.
            if (op == m_remembered) {
                setEditing(false);
                return true;
            }
            // Read from the current row because writeRow() below changes that same row: the
            // server's record and the local one must be the same assignment.
            m_rowId = m_rows->fieldValue(u"griduserid").toLongLong();
            const QString own = QStringLiteral("griduserid=") + QString::number(m_rowId);
            const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
                QVariant in = requestOf({QStringLiteral("xt_griduser"), QStringLiteral("opid=") + opText, own,
                                         duplicate, own, QStringLiteral("0")});
                return d.AA_Update1(in, res);
            });
            // Leaving here keeps the row set, m_remembered and the editing state untouched, so
            // another operator can be picked and the save tried again.
            if (!frames::reportWrite(this, a, kSaveFailed))
                return false;
            writeRow(m_rows->currentRow(), op);
        } else {
            const WriteAnswer a = callServer(m_newKey, [&](AppSrvDisp &d, QVariant &res) {
                QVariant in = requestOf({QStringLiteral("xt_griduser"), QStringLiteral("opid,gridid"),
                                         opText + QLatin1Char(',') + grid, duplicate, QStringLiteral("操作员"),
                                         QStringLiteral("griduserid")});
                return d.AA_Insert1(in, res);
            });
            if (!frames::reportWrite(this, a, kSaveFailed))
                return false;
            // The new key must be in m_rowId before writeRow() runs, since writeRow() puts m_rowId
            // into the row. deleteOperator() later finds the record on the server by that value.
            m_rowId = a.number(1);
            writeRow(m_rows->appendRow(), op);
        }
        // The stored operator is the new base for changed(), so quitting straight after a save
        // asks nothing.
        m_remembered = op;
        setEditing(false);
        return true;
    }

    // Brings the local row in line with what the server has just stored; call it only after a
    // successful write. by_op takes the box's current text, so the box must still show op.
    void writeRow(int row, qint64 op)
    {
        m_rows->setValue(row, u"griduserid", m_rowId);
        m_rows->setValue(row, u"gridid", m_gridId);
        m_rows->setValue(row, u"opid", op);
        m_rows->setValue(row, u"by_op", m_staff->currentText());
        // The server already holds these values, so the row must not stay marked as a pending
        // change.
        m_rows->acceptChanges();
        m_rows->setCurrentRow(row);
    }

    // 0 makes new assignments and 1 changes existing ones; it stays fixed for the life of the
    // dialog.
    int m_mode;
    qint64 m_gridId;
    // Borrowed from the window and not deleted here.
    RowSet *m_rows;
    QComboBox *m_staff;
    QPushButton *m_prior, *m_next, *m_save;
    // The operator stored in the record shown, 0 while a new assignment is not yet saved.
    qint64 m_remembered = 0;
    // The griduserid of the record shown, 0 while a new assignment is not yet saved.
    qint64 m_rowId = 0;
    net::NewRecordKey m_newKey; // the new assignment's save's key, kept while its answer is lost
};

// ---------------------------------------------------------------- the window

class GridConfig : public frames::FrameWindow {
public:
    // The row sets and grids are children of the window and go with it. The constructor fills only
    // the list of windows; layouts, columns and operators are read at the first showing.
    GridConfig(int formId, QWidget *owner)
        : FrameWindow(owner), m_formId(formId), m_layouts(new RowSet(this)), m_columns(new RowSet(this)),
          m_operators(new RowSet(this)), m_layoutGrid(new DataGrid(this)), m_columnGrid(new DataGrid(this)),
          m_operatorGrid(new DataGrid(this))
    {
        setObjectName(QStringLiteral("TForm_XT_Gridconfig"));
        setWindowTitle(QStringLiteral("表格布局"));
        setMinimumSize(835, 530);
        // The first text of each entry is the command's handle: pane() asks for its button by it
        // and layoutChanged() switches it on and off by it. A renamed command has to change in
        // those places too.
        const struct {
            const char *name, *caption, *button;
            void (GridConfig::*run)();
        } commands[] = {{"addLayout", "新增布局", "SpeedButton5", &GridConfig::addLayout},
                        {"deleteLayout", "删除布局", "SpeedButton6", &GridConfig::deleteLayout},
                        {"saveColumns", "保存列", "SpBtAdd", &GridConfig::saveColumns},
                        {"resetColumns", "恢复默认值", "SpeedButton4", &GridConfig::resetColumns},
                        {"addOperator", "新增", "SpeedButton1", &GridConfig::addOperator},
                        {"editOperator", "修改", "SpeedButton2", &GridConfig::editOperator},
                        {"deleteOperator", "删除", "SpeedButton3", &GridConfig::deleteOperator}};
        // The member pointer is copied into the closure because the table is local to the
        // constructor, while the commands run long after it has gone.
        for (const auto &c : commands)
            addCommand(
                QString::fromLatin1(c.name), QString::fromUtf8(c.caption), {}, [this, run = c.run] { (this->*run)(); },
                false);
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);

        // The windows and the layouts of the chosen one wait for no answer of each other:
        // they go together, the layouts kept for the first showing (not after the event
        // loop ran on: a window shown later reads anew).
        m_opening =
            std::make_unique<ReadAhead>(QList<ListRead>{queryRead(windowsRequest()), queryRead(layoutsRequest())});
        // If the window is shown before the event loop turns, showEvent() has already taken the
        // pointer and this reset finds it null. Having the window as context, the timer does
        // nothing once the window is destroyed.
        if (m_opening->waiting() > 0)
            QTimer::singleShot(0, this, [this] { m_opening.reset(); });
        m_windows = new QComboBox(this);
        m_windows->setObjectName(QStringLiteral("BoxBillType"));
        m_windows->setMaxVisibleItems(12);
        // The request comes from the same function as the one sent ahead, so the two cannot drift
        // apart. Each system layout returned gives one entry, with its form number as the item's
        // data.
        if (OpenQuery(clientContext().cltCDS1, windowsRequest())) {
            RowSet &rs = clientContext().cltCDS1;
            for (int r = 0; r < rs.rowCount(); ++r)
                m_windows->addItem(rs.value(r, u"formname").toString(), rs.value(r, u"formid").toInt());
            rs.close();
        }
        m_windows->setCurrentIndex(m_windows->findData(m_formId));
        // activated is sent for the user's choice only, not for setCurrentIndex(), so the
        // preselection above starts no read.
        connect(m_windows, &QComboBox::activated, this, [this](int i) {
            m_formId = m_windows->itemData(i).toInt();
            loadLayouts();
        });

        setupGrid(m_layoutGrid, m_layouts, QStringLiteral("DBGridEh1"),
                  {{.field = "name", .title = "布局名称", .width = 100},
                   {.field = "fixedcols", .title = "固定列数", .width = 60},
                   {.field = "remark", .title = "备注", .width = 120}});
        frames::RowStyle::install(m_layoutGrid, [](const RowSet &rs, int row) {
            return rs.value(row, u"gridid").toLongLong() < kOwnLayouts;
        });
        // The four editable columns are the ones resetColumns() puts back to their defaults. They
        // can be edited only while layoutChanged() has the whole grid set editable, which it does
        // for own layouts.
        setupGrid(m_columnGrid, m_columns, QStringLiteral("DBGridEh2"),
                  {{.field = "fieldchname", .title = "字段名", .width = 100},
                   {.field = "userorder", .title = "自定义|序号", .width = 40, .editable = true},
                   {.field = "userdefname", .title = "自定义|标题", .width = 100, .editable = true},
                   {.field = "fielduserwidth", .title = "自定义|列宽", .width = 60, .editable = true},
                   {.field = "isvisible", .title = "自定义|显示", .width = 40, .editable = true}});
        // The grid's own delete key: the column leaves the layout with the next 保存列.
        auto *removeColumn = new QAction(QStringLiteral("删除"), m_columnGrid);
        removeColumn->setObjectName(QStringLiteral("deleteColumn"));
        removeColumn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
        // Ctrl+Delete works only with the focus in the column grid or one of its children, such as
        // an open cell editor; pressed in the layouts or the operators it removes no column.
        removeColumn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_columnGrid->addAction(removeColumn);
        connect(removeColumn, &QAction::triggered, this, [this] { deleteColumn(); });
        setupGrid(m_operatorGrid, m_operators, QStringLiteral("DBGridEh3"),
                  {{.field = "by_op", .title = "操作员", .width = 135}});

        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("窗口名称："), this));
        top->addWidget(m_windows);
        top->addStretch();
        top->addWidget(commandButton(frames::cmd::close, QStringLiteral("SpBtClose"), this));
        auto *split = new QSplitter(this);
        split->addWidget(pane(QStringLiteral("布局名称"), {"addLayout", "deleteLayout"}, m_layoutGrid));
        split->addWidget(pane(QStringLiteral("列设置"), {"saveColumns", "resetColumns"}, m_columnGrid));
        split->addWidget(
            pane(QStringLiteral("操作员"), {"addOperator", "editOperator", "deleteOperator"}, m_operatorGrid));
        // When the window is made wider, the extra width goes to the column pane.
        split->setStretchFactor(1, 1);
        // The column settings are the window's work: they show whole, the operators take
        // their one column, the layouts what is left (their 备注 scrolls).
        // The column grid's rows (one a column of the list) scroll: its scroll bar too.
        const int columnsPane = paneWidth(m_columnGrid) + 20, operatorsPane = paneWidth(m_operatorGrid);
        // If the grids take the widths given above, the columns need 340 + 50 + 20 = 410 and the
        // operators 135 + 50 = 185, which leaves 835 - 595 = 240 for the layouts.
        split->setSizes({835 - columnsPane - operatorsPane, columnsPane, operatorsPane});
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(top);
        lay->addWidget(split, 1);
        resize(835, 530);

        // A reset moves to its current row right after: that layout's columns and
        // operators are read once.
        connect(m_layouts, &RowSet::currentChanged, this, [this](int) {
            if (layoutId() != m_shownLayout)
                layoutChanged();
        });
        // Runs even when the same layout is current again, because a fresh list needs fresh
        // columns and operators, and an empty one must clear them and switch the commands off.
        connect(m_layouts, &RowSet::resetDone, this, [this] { layoutChanged(); });
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (!m_shown) {
            m_shown = true;
            // Moved into a local so that the answers read ahead live until loadLayouts() is done
            // and are then dropped. If the timer was quicker this is null, and loadLayouts() asks
            // the server itself.
            const std::unique_ptr<ReadAhead> ahead = std::move(m_opening);
            loadLayouts();
        }
    }

private:
    void setupGrid(DataGrid *grid, RowSet *rows, const QString &name, const QVector<frames::Column> &columns)
    {
        grid->setObjectName(name);
        grid->setRowSet(rows);
        grid->setColumns(frames::gridColumns(columns));
        grid->setTitleClickSort(false);
    }

    // The width of a pane that shows its grid's columns whole: theirs, the grid's frame
    // and the group box's margins.
    static int paneWidth(const DataGrid *grid)
    {
        int width = 0;
        for (int c : grid->visibleColumns())
            width += grid->columnWidth(c);
        return width + 50;
    }

    QWidget *pane(const QString &caption, std::initializer_list<const char *> commands, DataGrid *grid)
    {
        auto *box = new QGroupBox(caption, this);
        auto *l = new QVBoxLayout(box);
        auto *bar = new QHBoxLayout;
        // These are object names for the buttons, looked up by command name; the table is built
        // once, at the first call.
        static const QHash<QString, QString> buttons = {
            {"addLayout", "SpeedButton5"},     {"deleteLayout", "SpeedButton6"}, {"saveColumns", "SpBtAdd"},
            {"resetColumns", "SpeedButton4"},  {"addOperator", "SpeedButton1"},  {"editOperator", "SpeedButton2"},
            {"deleteOperator", "SpeedButton3"}};
        for (const char *c : commands)
            bar->addWidget(commandButton(QString::fromLatin1(c), buttons.value(QString::fromLatin1(c)), box));
        bar->addStretch();
        l->addLayout(bar);
        l->addWidget(grid, 1);
        return box;
    }

    // 0 for an empty list lies below kOwnLayouts, so ownLayout() is false then and the handlers
    // that test it stop without a check of their own.
    qint64 layoutId() const { return m_layouts->isEmpty() ? 0 : m_layouts->fieldValue(u"gridid").toLongLong(); }
    bool ownLayout() const { return layoutId() >= kOwnLayouts; }

    static QVariantList windowsRequest() { return queryRequest(0, 0, 142, 1, QStringLiteral(" a.gridid<100")); }
    // Selects by window alone, so the list holds system and own layouts together; the key tells
    // them apart later.
    QVariantList layoutsRequest() const
    {
        return queryRequest(0, 0, 142, 1, QStringLiteral(" a.formid=") + QString::number(m_formId));
    }
    QVariantList columnsRequest() const
    {
        return queryRequest(0, 0, 143, 1, QStringLiteral(" a.gridid=") + QString::number(layoutId()));
    }
    QVariantList operatorsRequest() const
    {
        return queryRequest(0, 0, 144, 1, QStringLiteral(" a.gridid=") + QString::number(layoutId()));
    }
    // Fills a row set from a query; a failed query leaves it closed.
    void load(RowSet *rows, const QVariantList &request)
    {
        // Keeps the attached grid from following the row set while it is being refilled. The
        // query's result is not passed on: callers tell a failed read from an empty one by
        // isActive().
        rows->disableControls();
        OpenQuery(*rows, request);
        rows->enableControls();
    }
    void loadLayouts() { load(m_layouts, layoutsRequest()); }
    void loadColumns() { load(m_columns, columnsRequest()); }
    void loadOperators() { load(m_operators, operatorsRequest()); }

    void layoutChanged()
    {
        // There are three cases. With no layouts all seven commands are off; with a system layout
        // only 新增布局 is on; with an own layout everything is on and the column grid can be edited.
        const bool any = m_layouts->isActive() && !m_layouts->isEmpty();
        const bool own = any && ownLayout();
        for (const char *c :
             {"deleteLayout", "saveColumns", "resetColumns", "addOperator", "editOperator", "deleteOperator"})
            setCommandEnabled(QString::fromLatin1(c), own);
        setCommandEnabled(QStringLiteral("addLayout"), any);
        m_columnGrid->setEditable(own);
        // Set before the reads below, so that a currentChanged for this same layout is passed over
        // by the handler in the constructor.
        m_shownLayout = any ? layoutId() : 0;
        // Closing both row sets keeps the previous layout's columns and operators from standing
        // beside an empty list.
        if (!any) {
            m_columns->close();
            m_operators->close();
            return;
        }
        // The layout's columns and its operators together.
        const ReadAhead both({queryRead(columnsRequest()), queryRead(operatorsRequest())});
        loadColumns();
        loadOperators();
    }

    // Ends the editing of a column cell.
    void postColumns()
    {
        // A cell being edited has its own editor widget inside the grid. Moving the focus to the
        // view makes that editor hand over its text, which would otherwise be missing from
        // m_columns. With the focus elsewhere, or on the view itself, there is no editor to end.
        QWidget *focus = QApplication::focusWidget();
        if (focus && m_columnGrid->isAncestorOf(focus) && focus != m_columnGrid->view())
            m_columnGrid->view()->setFocus();
    }

    void saveColumns()
    {
        if (!ownLayout() || !m_columns->isActive() || m_columns->isEmpty())
            return;
        postColumns();
        // Must come after postColumns(), or an edit still open in a cell would not count and the
        // save would be skipped.
        if (!m_columns->hasChanges())
            return;
        const QString id = QString::number(layoutId()), own = QStringLiteral("gridid=") + id;
        // The batch is shared by the client, so leftovers are cleared before it is filled and it
        // is emptied again after the call. b refers to that shared batch, so it must not be read
        // past the second ClearBatch().
        ClearBatch();
        BuildDetailChangeLists(*m_columns, QStringLiteral("griddetailid"));
        const DetailBatch &b = detailBatch();
        // There is a single detail table, xt_griddetail, so names and the three counts have one
        // element each, beside the lists of insert, update and delete strings.
        QVariant pic = requestArray(6), picData, create = requestOf({0, 0, clientContext().currentStaffId()}),
                 master = requestArray(6),
                 update = requestOf(
                     {QStringLiteral("xt_grid"), QString(), own, QString(), own, QStringLiteral("gridid"), id}),
                 names = requestArray(QStringList{QStringLiteral("xt_griddetail")}),
                 ic = requestArray(QStringList{QString::number(b.insertCount)}), ins = requestArray(b.insertStrings()),
                 uc = requestArray(QStringList{QString::number(b.updateCount)}), upd = requestArray(b.updateStrings()),
                 dc = requestArray(QStringList{QString::number(b.deleteCount)}), del = requestArray(b.deleteStrings());
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            return d.AA_MutliTB(1, 0, pic, picData, create, master, update, 1, names, ic, ins, uc, upd, dc, del, res);
        });
        ClearBatch();
        // On failure the changes stay pending in m_columns, so the same save can be tried again.
        if (!frames::reportWrite(this, a, kSaveFailed))
            return;
        ShowMessage(this, kSaved);
        // Reading anew replaces the pending changes with what the server now holds.
        loadColumns();
    }

    void deleteColumn()
    {
        // Ctrl+Delete is a plain action of the grid, not one of the commands layoutChanged()
        // switches, so it also arrives for system layouts and empty lists; this test is what stops
        // it there.
        if (!ownLayout() || !m_columns->isActive() || m_columns->isEmpty())
            return;
        postColumns();
        if (!AskYesNo(this, frames::kAskDelete))
            return;
        // No acceptChanges() here, unlike in deleteLayout(): the deletion has to stay pending for
        // BuildDetailChangeLists() to find it at the next save.
        m_columns->deleteRow(m_columns->currentRow());
    }

    void resetColumns()
    {
        if (!ownLayout() || !m_columns->isActive() || m_columns->isEmpty())
            return;
        postColumns();
        // One update for all column rows of the layout, worked out by the server from the defaults
        // in each row: with fieldwidth 80 and fielduserwidth 120, the width becomes 80 again. It
        // changes existing rows only, so columns already removed and saved do not return.
        const QString own = QStringLiteral("gridid=") + QString::number(layoutId());
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({QStringLiteral("xt_griddetail"),
                                     QStringLiteral("userdefname=fieldchname,fielduserwidth=fieldwidth,"
                                                    "userorder=defaultorder,isvisible=defaultvisible"),
                                     own, QStringLiteral("gridid<0"), own, QStringLiteral("0")});
            return d.AA_Update1(in, res);
        });
        ShowMessage(this, a.ok ? kReset : kResetFailed);
        // The new values exist only on the server, so they have to be read; unsaved edits in the
        // grid give way to them. After a failure the grid keeps its edits.
        if (a.ok)
            loadColumns();
    }

    void addLayout()
    {
        LayoutHeaderDialog d(m_formId, m_windows->currentText(), this);
        RunDialog(&d);
        if (!d.saved)
            return;
        // The row is filled with the display held back, so the grid does not show it half written.
        m_layouts->disableControls();
        const int row = m_layouts->appendRow();
        m_layouts->setValue(row, u"gridid", d.newGridId);
        m_layouts->setValue(row, u"formid", m_formId);
        m_layouts->setValue(row, u"formname", m_windows->currentText());
        m_layouts->setValue(row, u"name", d.name());
        m_layouts->setValue(row, u"fixedcols", d.fixed());
        m_layouts->setValue(row, u"remark", d.remark());
        // The layout is already stored on the server; without this the row would count as an
        // unsaved insertion.
        m_layouts->acceptChanges();
        m_layouts->enableControls();
        m_layouts->setCurrentRow(row);
        // Called outright so that the new layout's columns are read and the commands set whether
        // or not setCurrentRow() reported a move.
        layoutChanged();
    }

    void deleteLayout()
    {
        // The question comes up only for an own layout, since the first test ends the expression
        // for any other.
        if (!ownLayout() || !AskYesNo(this, frames::kAskDelete))
            return;
        const qint64 id = layoutId();
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({QStringLiteral("xt_grid"), QStringLiteral("gridid=") + QString::number(id)});
            return d.AA_Delete1(in, res);
        });
        if (!frames::reportWrite(this, a, frames::kDeleteFailed))
            return;
        // The local row goes only once the server has deleted its record, and acceptChanges()
        // keeps it from lingering as a pending deletion. Afterwards another layout is current or
        // none is left; layoutChanged() handles both.
        m_layouts->deleteRow(m_layouts->currentRow());
        m_layouts->acceptChanges();
        layoutChanged();
    }

    void runAssignment(int mode)
    {
        // A change needs an assignment to work on; a new one may be made while the list is empty.
        if (!ownLayout() || (mode == 1 && (!m_operators->isActive() || m_operators->isEmpty())))
            return;
        // The dialog edits m_operators directly, so nothing is read again after it closes.
        AssignmentDialog d(mode, layoutId(), m_operators, this);
        RunDialog(&d);
    }
    void addOperator() { runAssignment(0); }
    void editOperator() { runAssignment(1); }

    void deleteOperator()
    {
        if (!ownLayout() || !m_operators->isActive() || m_operators->isEmpty() || !AskYesNo(this, frames::kAskDelete))
            return;
        const qint64 id = m_operators->fieldValue(u"griduserid").toLongLong();
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in =
                requestOf({QStringLiteral("xt_griduser"), QStringLiteral("griduserid=") + QString::number(id)});
            return d.AA_Delete1(in, res);
        });
        if (!frames::reportWrite(this, a, frames::kDeleteFailed))
            return;
        m_operators->deleteRow(m_operators->currentRow());
        m_operators->acceptChanges();
    }

    // The window name chosen at present; it follows the box and decides which layouts are read and
    // where a new one is stored.
    int m_formId;
    RowSet *m_layouts, *m_columns, *m_operators;
    DataGrid *m_layoutGrid, *m_columnGrid, *m_operatorGrid;
    QComboBox *m_windows;
    // Limits the first load to the first showing; hiding the window and showing it again keeps the
    // lists as they are.
    bool m_shown = false;
    qint64 m_shownLayout = 0; // the layout whose columns and operators are shown
    std::unique_ptr<ReadAhead> m_opening;
};

// Initialising this constant at program start is what registers the form. The query number and
// condition equal those of windowsRequest(), so both should be changed together.
const bool registered =
    registerForm({.formClass = "TForm_XT_Gridconfig",
                  .caption = "表格布局",
                  .query = 142,
                  .condition = " a.gridid<100",
                  .columns = {"gridid", "formid", "formname", "name", "fixedcols", "remark"},
                  .args = {{QStringLiteral("selectedWindow"), 1}}},
                 [](const FormRequest &r, QWidget *owner) -> QWidget * {
                     // Without a selectedWindow argument the window opens on form number 1, the
                     // same default the registration gives.
                     return new GridConfig(r.args.value(QStringLiteral("selectedWindow"), 1).toInt(), owner);
                 });

} // namespace

} // namespace vendrel::client::admin
