// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand: three small nested dialogs over a grid or two boxes, each with its
// own buttons, fit none of the frames.
#include "client/service/engineering/serials.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"
#include "common/billversion.h"
#include "common/serialtext.h"
#include "platform/net/socketconnection.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vendrel::client::engineering {

namespace {

// Gives a whole SQL literal including the outer apostrophes, so callers must add none. An empty
// number becomes ''.
QString quoted(const QString &text) { return QLatin1Char('\'') + QuoteSql(text) + QLatin1Char('\''); }

} // namespace

// The first failing check decides the message, and no value means both numbers pass. The second
// number may be empty and may contain commas; just its length is tested. The control is given by
// object name, which SerialEditor::save() looks up to set the focus.
std::optional<SerialRefusal> checkSerial(const QString &sn1, const QString &sn2)
{
    // The conditions are evaluated while the table is built, before the loop looks at any of them,
    // so they must stay free of side effects. The lengths are in code page bytes: 100 pass, 101
    // are refused.
    const struct {
        bool failed;
        const char *message, *control;
    } checks[] = {
        {sn1.isEmpty(), "序列号1不能为空！", "Edit1"},
        {sn1.contains(QLatin1Char(',')), "序列号1中含有逗号字符，请查询！", "Edit1"},
        {frames::codePageBytes(sn1) > 100, "序列号1太长，请重新输入！", "Edit1"},
        {frames::codePageBytes(sn2) > 100, "序列号2太长，请重新输入！", "Edit2"},
    };
    for (const auto &c : checks)
        if (c.failed)
            return SerialRefusal{QString::fromUtf8(c.message), QString::fromLatin1(c.control)};
    return std::nullopt;
}

// With A1 and B1 stored and A1 and B2 typed, the set is "sn2=" with the kept form of B2, the
// duplicate condition is "engineeringsnid<0" and the saved pair still holds A1. When neither text
// differs the set is empty, which save() takes as nothing to send.
SerialChange serialChange(const QString &oldSn1, const QString &oldSn2, const QString &sn1, const QString &sn2)
{
    // What was typed decides what changed: a number filed in another width before stays
    // as filed while only the other one is edited.
    const SerialNumbers saved{sn1 != oldSn1 ? keptSerial(sn1) : oldSn1, sn2 != oldSn2 ? keptSerial(sn2) : oldSn2};
    QStringList set;
    if (sn1 != oldSn1)
        set << QStringLiteral("sn1=") + quoted(saved.sn1);
    if (sn2 != oldSn2)
        set << QStringLiteral("sn2=") + quoted(saved.sn2);
    // The duplicate condition looks for sn1 just when sn1 changed, and in the form that will be
    // stored. An unchanged sn1 would match the row being edited. A changed sn2 is not checked for
    // duplicates.
    return {set.join(QLatin1Char(',')),
            sn1 != oldSn1 ? QStringLiteral("sn1=") + quoted(saved.sn1) : QStringLiteral("engineeringsnid<0"), saved};
}

// The values cover sn1 and sn2 only. save() appends the line id and the order id, so this text
// must stay first and in that order.
SerialInsert serialInsert(const QString &sn1, const QString &sn2)
{
    // Both numbers are converted before anything is built from them, so the stored value, the
    // duplicate condition and the row on screen use one form.
    const SerialNumbers saved{keptSerial(sn1), keptSerial(sn2)};
    return {quoted(saved.sn1) + QLatin1Char(',') + quoted(saved.sn2), QStringLiteral("sn1=") + quoted(saved.sn1),
            saved};
}

namespace {

const QString kTable = QStringLiteral("ep_engineeringsn");
const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kDeleteFailed = QStringLiteral("删除失败！");
const QString kTooMany = QStringLiteral("序列号大于实际数量，请重新填写！");
const QString kAskDelete = QStringLiteral("是否确定删除数据？");
const QString kAskDeleteAll = QStringLiteral("是否确定删除所有数据？");
const QString kAskSave = QStringLiteral("当前数据已更改，是否保存？");

// The grid belongs to its parent and only displays the rows it is given; the row set stays with
// the window that created it.
DataGrid *makeGrid(QWidget *parent, RowSet *rows, const QVector<frames::Column> &columns)
{
    auto *g = new DataGrid(parent);
    g->setObjectName(QStringLiteral("DBGridEh2"));
    g->setRowSet(rows);
    g->setColumns(frames::gridColumns(columns));
    return g;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog, an auto-default button can be pressed by Enter from a line edit. These windows
    // use Enter to move to the next box or to start the search, so that is turned off here.
    b->setAutoDefault(false);
    return b;
}

// The window's class and caption, and its list (ClientDataSet2).
RowSet *listWindow(frames::FrameWindow &w, const char *formClass, const QString &caption)
{
    w.setObjectName(QString::fromLatin1(formClass));
    w.setWindowTitle(caption);
    // The rows are a child of the window and go when it goes, which is why SerialEditor, working
    // on another window's rows, holds them through a QPointer.
    auto *rows = new RowSet(&w);
    rows->setObjectName(QStringLiteral("ClientDataSet2"));
    return rows;
}

// An attached grid is held off while the rows are replaced. The result of OpenQuery is not
// examined, so the controls are enabled again whether or not the query succeeded.
void loadRows(RowSet &rows, int query, const QString &condition)
{
    ClearGridSort(rows);
    rows.disableControls();
    OpenQuery(rows, queryRequest(0, 0, query, 1, condition));
    rows.enableControls();
}

// The serial rows of one goods line (query 201), as the line's window lists them.
void loadLineRows(RowSet &rows, const QVariant &order, const QVariant &line)
{
    loadRows(rows, 201,
             QStringLiteral(" engineeringid=") + order.toString() + QStringLiteral(" and engineeringdetailid=") +
                 line.toString());
}

// ---------------------------------------------------------------- one row

class SerialEditor : public frames::FrameWindow {
public:
    // Adds or edits one serial row of a goods line, working on the row set of the window that
    // opened it. The order, the line, the mode and the rows come as dynamic properties, which is
    // why they are read in showEvent() and later, not here.
    explicit SerialEditor(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_EP_Engineering_EditSN2"));
        setWindowTitle(QStringLiteral("添加序列号"));
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
        auto *lay = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        m_sn1 = new QLineEdit(this);
        m_sn1->setObjectName(QStringLiteral("Edit1"));
        m_sn2 = new QLineEdit(this);
        m_sn2->setObjectName(QStringLiteral("Edit2"));
        form->addRow(QStringLiteral("序列号1："), m_sn1);
        form->addRow(QStringLiteral("序列号2："), m_sn2);
        lay->addLayout(form);
        auto *steps = new QHBoxLayout;
        QPushButton *back = button(this, "SpeedButton1", QStringLiteral("前一记录(&B)"));
        QPushButton *next = button(this, "SpeedButton2", QStringLiteral("后一记录(&N)"));
        steps->addWidget(back);
        steps->addWidget(next);
        steps->addStretch();
        lay->addLayout(steps);
        auto *bar = new QHBoxLayout;
        m_saveAdd = button(this, "BitBtn1", QStringLiteral("保存新增(&S)"));
        QPushButton *saveClose = button(this, "BitBtn2", QStringLiteral("保存退出(&A)"));
        QPushButton *cancel = button(this, "BitBtn3", QStringLiteral("取消退出(&C)"));
        bar->addStretch();
        bar->addWidget(m_saveAdd);
        bar->addWidget(saveClose);
        bar->addWidget(cancel);
        lay->addLayout(bar);
        // Enter walks from the first box to the second and then to 保存新增, so a further key press on
        // that button saves the pair.
        connect(m_sn1, &QLineEdit::returnPressed, m_sn2, [this] { m_sn2->setFocus(); });
        connect(m_sn2, &QLineEdit::returnPressed, m_saveAdd, [this] { m_saveAdd->setFocus(); });
        connect(back, &QPushButton::clicked, this, [this] { step(-1); });
        connect(next, &QPushButton::clicked, this, [this] { step(1); });
        // Passes false in either mode: this button stores the boxes as a new row even when the
        // window was opened to edit one. 保存退出 below follows EditMode instead.
        connect(m_saveAdd, &QPushButton::clicked, this, [this] { save(false); });
        connect(saveClose, &QPushButton::clicked, this, [this] {
            // A successful save leaves the boxes equal to the old values, so the close that
            // follows has no change to ask about. A failed one keeps the window open.
            if (save(editing()))
                close();
        });
        connect(cancel, &QPushButton::clicked, this, [this] {
            // Set before close(), because canClose() reads the flag to let the window go without
            // asking about unsaved text.
            m_cancelled = true;
            close();
        });
        resize(360, 170);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        // A window can receive more than one show event. Filling the boxes again on a later one
        // would throw away what has been typed.
        if (m_shown)
            return;
        m_shown = true;
        // The cast gives null when the property is missing or is no RowSet. The methods below test
        // for that, so the editor can still insert a number without a list to show it in.
        m_rows = qobject_cast<RowSet *>(property("DataSource1").value<QObject *>());
        fill(editing() ? Fill::Edit : Fill::Empty);
        m_cancelled = false;
    }

    // Answers both for closing and for step(), which asks it before moving to another row. Yes
    // goes on only if the save succeeds, No drops the typed text, and anything else stays where it
    // is.
    bool canClose() override
    {
        if (m_cancelled || !changed())
            return true;
        switch (AskYesNoCancel(this, kAskSave)) {
        case QMessageBox::Yes: return save(editing());
        case QMessageBox::No: return true;
        default: return false;
        }
    }

private:
    enum class Fill { Empty, Edit, Saved };

    // A missing property reads as 0, so the editor inserts unless told otherwise. step() switches
    // the mode to 1 later on.
    bool editing() const { return property("EditMode").toInt() == 1; }
    bool changed() const { return m_sn1->text() != m_oldSn1 || m_sn2->text() != m_oldSn2; }
    // The tests go from the pointer to the rows to the position; each relies on the one before it.
    bool hasRow() const { return m_rows && !m_rows->isEmpty() && m_rows->currentRow() >= 0; }

    // Empty boxes for a new number; the current row's numbers to edit; after a save of
    // an edit the old values follow the saved ones, and the boxes show them as filed.
    void fill(Fill mode)
    {
        // With no current row, the modes other than Empty leave the boxes and the old values
        // untouched. Otherwise both come from the same row, so changed() is false straight
        // afterwards.
        if (mode == Fill::Empty) {
            m_sn1->clear();
            m_sn2->clear();
            m_oldSn1.clear();
            m_oldSn2.clear();
        } else if (hasRow()) {
            if (mode == Fill::Edit || mode == Fill::Saved) {
                m_sn1->setText(m_rows->fieldValue(u"sn1").toString());
                m_sn2->setText(m_rows->fieldValue(u"sn2").toString());
            }
            m_oldSn1 = m_rows->fieldValue(u"sn1").toString();
            m_oldSn2 = m_rows->fieldValue(u"sn2").toString();
        }
        m_sn1->setFocus();
        // Moves the cursor behind the text without selecting it, so the next key adds to the
        // number and does not replace it.
        m_sn1->end(false);
    }

    // Returns false so that save() can report and fail in one statement. `focus` is used without a
    // test and must not be null.
    bool refuse(const QString &message, QWidget *focus)
    {
        ShowMessage(this, message);
        focus->setFocus();
        return false;
    }

    // Saves the boxes as a new row (edit false) or into the current row.
    bool save(bool edit)
    {
        // Reads the boxes once, then checks, sends, updates the shared rows and refills the boxes,
        // in that order. True means the boxes hold nothing left to save; false leaves the window
        // open.
        const QString sn1 = m_sn1->text(), sn2 = m_sn2->text();
        // The control names must stay equal to the object names given in the constructor. An
        // unknown name would make findChild() return null, which refuse() cannot take.
        if (const auto r = checkSerial(sn1, sn2))
            return refuse(r->message, findChild<QWidget *>(r->control));
        if (edit && !hasRow())
            return false;
        // Taken before the call, since readAgain() replaces the rows and needs the id to find the
        // same one again.
        qint64 id = edit ? m_rows->fieldValue(u"engineeringsnid").toLongLong() : 0;
        frames::WriteAnswer a;
        SerialNumbers saved;
        if (edit) {
            const SerialChange c = serialChange(m_oldSn1, m_oldSn2, sn1, sn2);
            // Nothing changed counts as saved: no request goes out and 保存退出 can close.
            if (c.set.isEmpty())
                return true;
            saved = c.saved;
            const QString self = QStringLiteral("engineeringsnid=") + QString::number(id);
            // The row's version as read: a row another clerk changed since is refused.
            const QVariant read = m_rows->fieldValue(QString::fromLatin1(billversion::kColumn));
            // The entries go by position. These six are followed, when the row has a version, by
            // five empty ones and then the version, which makes it the twelfth. Without a version
            // the request ends after six.
            QStringList request{kTable, c.set, self, c.duplicate, self, QStringLiteral("0")};
            if (read.isValid() && !read.isNull())
                request << QString() << QString() << QString() << QString() << QString() << read.toString();
            QVariant in = requestArray(request);
            a = frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_Update1(in, res); });
        } else {
            const SerialInsert n = serialInsert(sn1, sn2);
            saved = n.saved;
            QVariant in = requestOf({kTable, QStringLiteral("sn1,sn2,engineeringdetailid,engineeringid"),
                                     n.values + QLatin1Char(',') + property("EngineeringDetailId").toString() +
                                         QLatin1Char(',') + property("EngineeringId").toString(),
                                     n.duplicate, QStringLiteral("序列号1"), QStringLiteral("engineeringsnid")});
            a = frames::callServer(m_newSerialKey, [&](AppSrvDisp &d, QVariant &res) { return d.AA_Insert1(in, res); });
            // Read before a.ok is known, but the failure branch uses the id only for an edit,
            // where it came from the row.
            id = a.number(1);
        }
        ClearBatch();
        if (!a.ok) {
            refuse(frames::writeFailureText(a, kSaveFailed), m_sn1);
            // The message comes first, because readAgain() overwrites what was typed. Other
            // failures leave the boxes alone, so the same numbers can be corrected or sent again.
            if (edit && !a.raised && a.message == billversion::kBillChangedMeanwhile)
                readAgain(id);
            return false;
        }
        // Must run before fill(): after an edit, fill() takes the boxes and the old values from
        // the shared row, which still has the earlier numbers until now. A new row gets version 0,
        // an edited one the version from the answer.
        mirror(edit, id, saved.sn1, saved.sn2, edit ? a.text(1) : QStringLiteral("0"));
        // After an insert the boxes are empty and the window is ready for the next number.
        fill(edit ? Fill::Saved : Fill::Empty);
        return true;
    }

    // A row changed since it was read: the line's rows read again, the boxes showing the
    // row as it is now (the clerk's numbers were typed over the row as it was).
    void readAgain(qint64 id)
    {
        if (!m_rows)
            return;
        // The reload replaces the rows and with them the version, so the next save is judged
        // against the row as it is now.
        loadLineRows(*m_rows, property("EngineeringId"), property("EngineeringDetailId"));
        // If the row is gone from the line, the boxes keep the typed numbers and nothing is
        // refilled.
        if (m_rows->locate(u"engineeringsnid", id))
            fill(Fill::Edit);
    }

    // The shared rows show the saved row at once, its numbers as filed and its version
    // as the server answered it (none: as it was).
    void mirror(bool edit, qint64 id, const QString &sn1, const QString &sn2, const QString &version)
    {
        // The save is already done on the server at this point, so having no list to update is no
        // failure and the method just returns.
        if (!m_rows)
            return;
        // Applies to a new row alone, which needs an open list to be appended to. For an edit,
        // save() has already made sure of a current row.
        if (!edit && !m_rows->isActive())
            return;
        const int r = edit ? m_rows->currentRow() : m_rows->appendRow();
        if (r < 0)
            return;
        m_rows->setValue(r, u"engineeringsnid", id);
        m_rows->setValue(r, u"sn1", sn1);
        m_rows->setValue(r, u"sn2", sn2);
        // The version is written only if the query delivered that column. Keeping it current lets
        // the same row be edited again without being taken for one changed elsewhere.
        if (!version.isEmpty() && m_rows->fieldIndex(QString::fromLatin1(billversion::kColumn)) >= 0)
            m_rows->setValue(r, QString::fromLatin1(billversion::kColumn), version.toLongLong());
        m_rows->acceptChanges();
        // Puts the position back on the edited row, from which fill() reads next.
        if (edit)
            m_rows->setCurrentRow(r);
    }

    void step(int by)
    {
        // The row test comes first, so an empty list does not bring up the question about unsaved
        // text.
        if (!hasRow() || !canClose())
            return;
        // Must follow canClose(), which uses the mode to choose between insert and update. Set any
        // earlier, a new number saved on the way would be written over the current row.
        setProperty("EditMode", 1);
        m_newSerialKey.forget(); // another row: a lost save of the new number is not its own
        // Stops at both ends: with five rows, a step forward from row 4 stays at 4, and a step
        // back from row 0 stays at 0. The count is at least one here, as std::clamp needs an upper
        // bound not below the lower.
        const int to = std::clamp(m_rows->currentRow() + by, 0, m_rows->rowCount() - 1);
        m_rows->setCurrentRow(to);
        fill(Fill::Edit);
    }

    QLineEdit *m_sn1;
    QLineEdit *m_sn2;
    QPushButton *m_saveAdd;
    // The rows belong to the window that opened this one. The pointer turns null if they are
    // destroyed first.
    QPointer<RowSet> m_rows;
    // The numbers as last read from the row, or empty for a new one. changed() and serialChange()
    // compare the boxes with these, so they must be renewed after a save.
    QString m_oldSn1, m_oldSn2;
    net::NewRecordKey m_newSerialKey; // the new number's save's key, kept while its answer is lost
    bool m_cancelled = false;
    bool m_shown = false;
};

// ---------------------------------------------------------------- the rows of one line

class LineSerials : public frames::FrameWindow {
public:
    // Lists the serial rows of one goods line and opens SerialEditor on them. The buttons refer to
    // the commands by name; 全部删除 and 刷新 get no button here and are reached through their keys or
    // the popup.
    explicit LineSerials(QWidget *owner) : FrameWindow(owner)
    {
        m_rows = listWindow(*this, "TForm_EP_Engineering_EditSN1", QStringLiteral("添加序列号"));
        auto *lay = new QVBoxLayout(this);
        auto *bar = new QHBoxLayout;
        addCommand(QStringLiteral("N1"), QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N),
                   [this] { edit(0); });
        addCommand(QStringLiteral("N2"), QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E),
                   [this] { edit(1); });
        addCommand(QStringLiteral("N3"), QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D),
                   [this] { remove(false); });
        addCommand(QStringLiteral("N4"), QStringLiteral("全部删除"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                   [this] { remove(true); });
        addPopupSeparator();
        addCommand(QStringLiteral("N6"), QStringLiteral("刷新"), QKeySequence(Qt::Key_F5), [this] { load(); });
        bar->addWidget(commandButton(QStringLiteral("N1"), QStringLiteral("SpBtAdd"), this));
        bar->addWidget(commandButton(QStringLiteral("N2"), QStringLiteral("SpBtEdit"), this));
        bar->addWidget(commandButton(QStringLiteral("N3"), QStringLiteral("SpBtDelete"), this));
        m_qty = new QLabel(this);
        m_qty->setObjectName(QStringLiteral("Label11"));
        bar->addWidget(m_qty);
        bar->addStretch();
        QPushButton *quit = button(this, "SpeedButton4", QStringLiteral("退出"));
        bar->addWidget(quit);
        lay->addLayout(bar);
        m_grid = makeGrid(this, m_rows,
                          {{.field = "sn1", .title = "序列号1", .width = 200},
                           {.field = "sn2", .title = "序列号2", .width = 200}});
        attachPopup(m_grid->view());
        lay->addWidget(m_grid, 1);
        // Goes through leave() and not straight to close(), so that the quantity is tested first.
        connect(quit, &QPushButton::clicked, this, [this] { leave(); });
        resize(450, 470);
        setMinimumSize(450, 470);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        // The opener hands over the finished label text, so no quantity is formatted here. It has
        // to be set before the window is shown.
        m_qty->setText(property("Label11").toString());
        load();
    }

private:
    // True also when the list is open but has no current row, so a caller that gets false may read
    // the current row's fields.
    bool empty() const { return !m_rows->isActive() || m_rows->isEmpty() || m_rows->currentRow() < 0; }

    void load() { loadLineRows(*m_rows, property("EngineeringId"), property("EngineeringDetailId")); }

    void edit(int mode)
    {
        // 修改 on an empty list ends here, before the right is looked at. 新增 needs no row.
        if (mode == 1 && empty())
            return;
        // Adding and editing are separate rights, so the one asked for depends on the mode.
        if (!allowed(mode == 0 ? QStringLiteral("3000110") : QStringLiteral("3000111")))
            return;
        // The row set itself is passed, as a QObject pointer, so the editor writes saved rows
        // straight into this list and no reload follows. The names must match the properties
        // SerialEditor reads.
        frames::runRegisteredForm(this, QStringLiteral("TForm_EP_Engineering_EditSN2"),
                                  {{QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(m_rows)},
                                   {QStringLiteral("EngineeringId"), property("EngineeringId")},
                                   {QStringLiteral("EngineeringDetailId"), property("EngineeringDetailId")},
                                   {QStringLiteral("EditMode"), mode}},
                                  QStringLiteral("添加序列号"));
    }

    void remove(bool all)
    {
        // Evaluated from left to right: a row must exist, then the right, and the question comes
        // last, so nobody is asked to confirm a deletion that could not be carried out.
        if (empty() || !allowed(QStringLiteral("3000112")) || !AskYesNo(this, all ? kAskDeleteAll : kAskDelete))
            return;
        // All: the line's numbers, by the line the window lists (a row added here has only
        // its own id and numbers).
        const QString which =
            all ? QStringLiteral("engineeringdetailid=") + property("EngineeringDetailId").toString() +
                      QStringLiteral(" and engineeringid=") + property("EngineeringId").toString()
                : QStringLiteral("engineeringsnid=") + m_rows->fieldValue(u"engineeringsnid").toString();
        // One row goes as it was read: one another clerk changed since is kept.
        const QVariant read = all ? QVariant() : m_rows->fieldValue(QString::fromLatin1(billversion::kColumn));
        // Table and condition, then the version as a third entry if one row is deleted and it has
        // a version. Row 57 at version 3 gives ep_engineeringsn, engineeringsnid=57, 3.
        QStringList request{kTable, which};
        if (read.isValid() && !read.isNull())
            request << read.toString();
        QVariant in = requestArray(request);
        const frames::WriteAnswer a =
            frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_Delete1(in, res); });
        ClearBatch();
        if (!frames::reportWrite(this, a, kDeleteFailed)) {
            // After a refusal because the row changed, the list is read again so that it shows the
            // current numbers and a repeated delete sends the current version.
            if (!a.raised && a.message == billversion::kBillChangedMeanwhile)
                load();
            return;
        }
        // The server has deleted by now, so the rows are removed locally without a new query. The
        // grid is held off meanwhile, as the loop takes out one row at a time.
        m_rows->disableControls();
        if (all) {
            // The rows move up after each removal, so index 0 is the next one until none is left.
            while (!m_rows->isEmpty())
                m_rows->deleteRow(0);
        } else {
            m_rows->deleteRow(m_rows->currentRow());
        }
        m_rows->acceptChanges();
        m_rows->enableControls();
    }

    // 退出: no more serial rows than the line's quantity.
    void leave()
    {
        // With a quantity of 3, three rows may stay and a fourth keeps the window open with the
        // message. A list that could not be opened is not counted.
        if (m_rows->isActive() && m_rows->rowCount() > property("LineQty").toInt()) {
            ShowMessage(this, kTooMany);
            return;
        }
        close();
    }

    RowSet *m_rows;
    DataGrid *m_grid;
    QLabel *m_qty;
    bool m_shown = false;
};

// ---------------------------------------------------------------- the lines of an order

class OrderSerials : public frames::FrameWindow {
public:
    // Shows the goods lines of one order with their serial numbers and opens LineSerials for the
    // current one. The command and a double click both lead to editLine(), the button and Enter
    // both to search().
    explicit OrderSerials(QWidget *owner) : FrameWindow(owner)
    {
        m_rows = listWindow(*this, "TForm_EP_Engineeringsn", QStringLiteral("序列号明细"));
        auto *lay = new QVBoxLayout(this);
        auto *bar = new QHBoxLayout;
        bar->addWidget(new QLabel(QStringLiteral("模糊查询："), this));
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("Edit1"));
        bar->addWidget(m_search);
        QPushButton *find = button(this, "BitBtn4", QStringLiteral("查询(&F)"));
        bar->addWidget(find);
        addCommand(QStringLiteral("N5"), QStringLiteral("编辑序列号"), QKeySequence(), [this] { editLine(); });
        bar->addWidget(commandButton(QStringLiteral("N5"), QStringLiteral("SpeedButton2"), this));
        bar->addStretch();
        lay->addLayout(bar);
        m_grid = makeGrid(this, m_rows,
                          {{.field = "by_goodsno", .title = "编号", .width = 100},
                           {.field = "by_goodsname", .title = "名称", .width = 120},
                           {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
                           {.field = "by_goodsunit", .title = "单位", .width = 40},
                           {.field = "qty", .title = "数量", .width = 60, .footer = FooterKind::Sum},
                           {.field = "sn1", .title = "序列号1", .width = 200},
                           {.field = "sn2", .title = "序列号2", .width = 150}});
        attachPopup(m_grid->view());
        lay->addWidget(m_grid, 1);
        auto *bottom = new QHBoxLayout;
        bottom->addStretch();
        QPushButton *quit = button(this, "BitBtn3", QStringLiteral("退出(&C)"));
        bottom->addWidget(quit);
        lay->addLayout(bottom);
        connect(find, &QPushButton::clicked, this, [this] { search(); });
        connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
        connect(m_grid->view(), &QTableView::doubleClicked, this, [this] { editLine(); });
        connect(quit, &QPushButton::clicked, this, [this] { close(); });
        resize(835, 500);
        setMinimumSize(835, 500);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        // Built here and not in the constructor, because EngineeringId is set as a property after
        // the window has been created.
        m_condition = own();
        load();
        m_search->setFocus();
    }

private:
    QString own() const { return QStringLiteral(" a.engineeringid=") + property("EngineeringId").toString(); }
    // Uses the condition last built, so a reload after editing a line keeps the search that is on
    // screen.
    void load() { loadRows(*m_rows, 194, m_condition); }

    // The alternatives sit in one pair of brackets behind the order's own condition. Without the
    // brackets, "or" would let in matching lines of other orders.
    void search()
    {
        const QString typed = m_search->text();
        // Starts again from the order's condition, so a new search replaces the previous one and
        // does not narrow it. An empty box brings back the order's full list.
        m_condition = own();
        // The text quoted, and escaped in the patterns so that a typed % or _ matches itself.
        if (!typed.isEmpty())
            m_condition += frames::likeFilled(
                QStringLiteral(" and (b.tablecode like '%%1%' or (b.name like '%%1%' or b.namecode like "
                               "'%%1%') or b.goodsmodal like '%%1%' or c.name like '%%1%' or s.name like "
                               "'%%1%' or aa_getengineeringsn(0,"
                               "a.engineeringdetailid) like '%%1%' or aa_getengineeringsn(1,"
                               "a.engineeringdetailid) like '%%1%')"),
                typed);
        load();
    }

    void editLine()
    {
        if (!m_rows->isActive() || m_rows->isEmpty() || m_rows->currentRow() < 0)
            return;
        // Passed on in two forms: as text for the label, and cut to a whole number for the limit.
        // A quantity of 2.5 is shown with its fraction and allows two serial rows.
        const QVariant qty = m_rows->fieldValue(u"qty");
        frames::runRegisteredForm(this, QStringLiteral("TForm_EP_Engineering_EditSN1"),
                                  {{QStringLiteral("Label11"), QStringLiteral("数量：") + frames::numberText(qty.toDouble())},
                                   {QStringLiteral("LineQty"), int(qty.toDouble())},
                                   {QStringLiteral("EngineeringId"), property("EngineeringId")},
                                   {QStringLiteral("EngineeringDetailId"), m_rows->fieldValue(u"engineeringdetailid")}},
                                  QStringLiteral("添加序列号"));
        // Read before load(), which replaces the rows. The id is used because a row position could
        // point to another line afterwards.
        const qint64 line = m_rows->fieldValue(u"engineeringdetailid").toLongLong();
        load();
        m_rows->locate(u"engineeringdetailid", line);
    }

    RowSet *m_rows;
    DataGrid *m_grid;
    QLineEdit *m_search;
    // The order's condition plus the current search. It is kept between loads so that load() can
    // repeat it.
    QString m_condition;
    bool m_shown = false;
};

// The caption contains Chinese and is therefore read as UTF-8. The three zero arguments are
// defaults that stand in until an opener supplies real ids.
frames::FormInfo infoOf(const char *formClass, const char *caption, int query, const char *from)
{
    frames::FormInfo info;
    info.formClass = QString::fromLatin1(formClass);
    info.caption = QString::fromUtf8(caption);
    info.query = query;
    info.reachedFrom = QString::fromUtf8(from);
    // Its openers name the order (and the line with its quantity).
    info.args = {{QStringLiteral("EngineeringId"), 0},
                 {QStringLiteral("EngineeringDetailId"), 0},
                 {QStringLiteral("LineQty"), 0}};
    return info;
}

// The class names registered here are the keys that runRegisteredForm() is given above: editLine()
// asks for the EditSN1 form and LineSerials::edit() for EditSN2. A name changed in one place must
// be changed in the other.
const frames::DialogRegistrar<OrderSerials> orderSerials(
    infoOf("TForm_EP_Engineeringsn", "序列号明细", 194, "TForm_EP_Control, TForm_EP_EditBill"));
const frames::DialogRegistrar<LineSerials> lineSerials(
    infoOf("TForm_EP_Engineering_EditSN1", "添加序列号", 201, "TForm_EP_Engineeringsn"));
// The query is 0 because the editor has no list of its own and works on the rows it is handed.
const frames::DialogRegistrar<SerialEditor> serialEditor(
    infoOf("TForm_EP_Engineering_EditSN2", "添加序列号", 0, "TForm_EP_Engineering_EditSN1"));

} // namespace

} // namespace vendrel::client::engineering
