// SPDX-License-Identifier: GPL-3.0-or-later
// 系统设置: the account set's settings row (56 columns, the table in adminlogic.cpp) on
// the pages "基本设置" and "其它设置", and the bill-number rules on "自定义编号"; one
// AA_EditBill of the settings family 100 sends the changed columns and the changed
// rule rows. The storage folders are plain folder names under the server's storage
// root; the "..." chooser only helps to type one.
//
// Hand-written: a settings record with a rule grid fits no frame.
#include "client/admin/adminforms.h"
#include "client/admin/adminlogic.h"
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vendrel::client::admin {

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kFolderCaption = QStringLiteral("请选择存放图片的目录");
const QString kFolderEmpty = QStringLiteral("路径不能为空，请重新选择！");
const QString kFolderTooLong = QStringLiteral("路径太长，请重新选择！");
// The limit counts bytes as frames::codePageBytes measures them, not characters, and chooseFolder
// compares with >, so a name of exactly 100 bytes still passes and 101 is refused.
constexpr int kFolderBytes = 100;

// A pick list that may also be typed into; the row check corrects what is not in it.
class PickListDelegate : public QStyledItemDelegate {
public:
    // The list is fixed when the delegate is made; buildRules gives the grid's view as parent, so
    // the view owns its delegates.
    PickListDelegate(QStringList items, QObject *parent) : QStyledItemDelegate(parent), m_items(std::move(items)) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *c = new QComboBox(parent);
        // Being editable lets free text reach setModelData; checkRow then replaces a value that
        // checkBillRule does not accept.
        c->setEditable(true);
        c->addItems(m_items);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // On an editable box setCurrentText puts the text in the edit line even if no item
        // matches, so a stored value outside the list is shown as it is.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The text is written, not the index of an item, because a typed value has no index. The
        // write raises the rule row's valueChanged, which starts the row check.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList m_items;
};

// Holds two independent sets of changes. The settings are compared as a whole: load() keeps the
// values as read in m_stored, current() reads the controls back, and settingsSetText finds the
// difference. The rules are edited in m_rules itself, and BuildDetailChangeLists takes their
// changes from there. Both parts travel in one call from save(), so neither is written without the
// other being sent.
class SettingsDialog : public QDialog {
public:
    SettingsDialog(const QDate &today, QWidget *owner)
        : QDialog(owner), m_today(today), m_settings(new RowSet(this)), m_rules(new RowSet(this)),
          m_grid(new DataGrid(this))
    {
        setObjectName(QStringLiteral("TForm_XT_Config"));
        setWindowTitle(QStringLiteral("系统设置"));
        auto *pages = new QTabWidget(this);
        pages->setObjectName(QStringLiteral("PageControl1"));
        QWidget *basic = new QWidget(pages), *other = new QWidget(pages), *rules = new QWidget(pages);
        basic->setObjectName(QStringLiteral("TabSheet1"));
        rules->setObjectName(QStringLiteral("TabSheet2"));
        other->setObjectName(QStringLiteral("TabSheet3"));
        pages->addTab(basic, QStringLiteral("基本设置"));
        pages->addTab(rules, QStringLiteral("自定义编号"));
        pages->addTab(other, QStringLiteral("其它设置"));
        // Has to come before load(), which finds the controls through m_controls to fill them.
        buildControls(basic, other);
        buildRules(rules);

        auto *ok = dialogButton(QStringLiteral("确定(&O)"), QStringLiteral("BitBtn1"), this);
        auto *cancel = dialogButton(QStringLiteral("取消(&C)"), QStringLiteral("BitBtn2"), this);
        connect(ok, &QPushButton::clicked, this, [this] { save(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(pages, 1);
        lay->addLayout(buttonRow({ok, cancel}));
        resize(760, 560);
        load();
        pages->setCurrentIndex(0);
        if (QWidget *first = m_controls.value(QStringLiteral("pagecount")))
            first->setFocus();
    }

private:
    void buildControls(QWidget *basic, QWidget *other)
    {
        // Maps page and group name to the form layout of that group's box, so the box is made
        // once, when its first setting is reached.
        QHash<QString, QFormLayout *> groups;
        QVector<QGroupBox *> basicGroups, otherGroups;
        const auto groupOf = [&](const SettingField &f) {
            // The page number is part of the key, so groups with one name on two pages stay two
            // boxes: 功能选项1 on page 0 would have the key "0功能选项1".
            const QString key = QString::number(f.page) + f.group;
            if (QFormLayout *l = groups.value(key))
                return l;
            // Page 0 is the basic page; any other number lands on the other page.
            QWidget *page = f.page == 0 ? basic : other;
            auto *box = new QGroupBox(f.group, page);
            auto *l = new QFormLayout(box);
            groups.insert(key, l);
            (f.page == 0 ? basicGroups : otherGroups) << box;
            return l;
        };
        // The controls are made group by group, in the order the groups first appear,
        // so that Tab goes through one group before the next: the table lists the
        // settings in the row's order, in which some groups come back after others.
        QStringList groupOrder;
        for (const SettingField &f : settingFields())
            if (const QString key = QString::number(f.page) + f.group; !groupOrder.contains(key))
                groupOrder << key;
        // Keeps pointers into the settings table, so settingFields() must hand out one lasting
        // table and not a fresh copy at each call.
        QVector<const SettingField *> ordered;
        for (const QString &key : groupOrder)
            for (const SettingField &f : settingFields())
                if (QString::number(f.page) + f.group == key)
                    ordered << &f;
        QStringList folders;
        for (const SettingField *field : ordered) {
            const SettingField &f = *field;
            QFormLayout *l = groupOf(f);
            QWidget *control = nullptr;
            switch (f.kind) {
            case SettingKind::Integer:
            case SettingKind::Real:
            case SettingKind::WholeReal: {
                auto *e = new QLineEdit(l->parentWidget());
                // Runs when the box is left or Enter is pressed: a page count typed as "0" turns
                // into "30". The handler refers to the table entry itself and lives as long as the
                // box, which is a second reason why the table must not move or go away. setText
                // does not raise editingFinished, so the handler does not call itself.
                connect(e, &QLineEdit::editingFinished, this, [e, &f] { e->setText(normaliseSetting(f, e->text())); });
                control = e;
                l->addRow(f.caption, e);
                break;
            }
            case SettingKind::Check: {
                auto *c = new QCheckBox(f.caption, l->parentWidget());
                control = c;
                // The check box carries its own caption, so it takes the whole row and has no
                // label beside it.
                l->addRow(c);
                break;
            }
            case SettingKind::Memo: {
                auto *m = new QPlainTextEdit(l->parentWidget());
                m->setMaximumHeight(60);
                control = m;
                l->addRow(f.caption, m);
                break;
            }
            case SettingKind::Folder: {
                // The edit and its button share one small widget, since a form row holds a single
                // field. Only the edit goes into m_controls, so setControl and current() treat a
                // folder like any other line edit.
                auto *row = new QWidget(l->parentWidget());
                auto *h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                auto *e = new QLineEdit(row);
                auto *pick = new QToolButton(row);
                pick->setObjectName(f.column + QStringLiteral("Button"));
                pick->setText(QStringLiteral("..."));
                pick->setToolTip(QStringLiteral("选择路径"));
                h->addWidget(e);
                h->addWidget(pick);
                // A copy of the name for the handler, which runs long after this pass of the loop
                // has ended.
                const QString column = f.column;
                connect(pick, &QToolButton::clicked, this, [this, column] { chooseFolder(column); });
                folders << f.column;
                control = e;
                l->addRow(f.caption, row);
                break;
            }
            }
            control->setObjectName(f.column);
            // From here on the column name is the one link between a table entry and its widget;
            // load, save and the folder chooser all look the widget up by it.
            m_controls.insert(f.column, control);
        }
        // The columns are balanced by the size hints of the boxes, which grow with each row, so
        // this waits until all rows are in.
        stackInColumns(basic, basicGroups);
        stackInColumns(other, otherGroups);
    }

    // A page's groups in two columns, each group under the column that is lower so far:
    // the long list of 功能选项1 then has the folders' group beside it rather than under
    // it, and the dialog stays within a screen 768 pixels high.
    static void stackInColumns(QWidget *page, const QVector<QGroupBox *> &groups)
    {
        auto *row = new QHBoxLayout(page);
        QVBoxLayout *columns[2] = {new QVBoxLayout, new QVBoxLayout};
        int heights[2] = {0, 0};
        for (QGroupBox *box : groups) {
            // A tie goes to the left. With groups 300, 100 and 150 high, the first goes left, the
            // second right, and the third right as well because 100 is less than 300; the columns
            // end at 300 and 250.
            const int c = heights[1] < heights[0] ? 1 : 0;
            columns[c]->addWidget(box);
            heights[c] += box->sizeHint().height();
        }
        for (QVBoxLayout *c : columns) {
            // The stretch takes up the spare height below the last box, so the boxes stay together
            // at the top of the column.
            c->addStretch(1);
            row->addLayout(c, 1);
        }
    }

    void buildRules(QWidget *page)
    {
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rules);
        // billtype and example are not editable here: example is written by checkRow. The key
        // billconfigid has no column, yet it must be in the row set, because both the row check
        // and the change lists use it.
        QVector<GridColumn> cols = frames::gridColumns(
            {{.field = "billtype", .title = "单据类型", .width = 100},
             {.field = "billmark", .title = "单据代号", .width = 70, .editable = true},
             {.field = "codetype", .title = "编号方式", .width = 80, .editable = true},
             {.field = "separator", .title = "分隔符", .width = 60, .editable = true},
             {.field = "startno", .title = "起始编号", .width = 90, .editable = true},
             {.field = "example", .title = "例子", .width = 180},
             {.field = "departmentlimit", .title = "编号按部门生成", .width = 100, .editable = true}});
        m_grid->setColumns(cols);
        m_grid->setEditable(true);
        m_grid->setTitleClickSort(false);
        QTableView *v = m_grid->view();
        // The numbers 2, 3 and 4 are positions in the column list above (codetype, separator,
        // startno). If a column is moved or inserted there, they must follow.
        v->setItemDelegateForColumn(2, new PickListDelegate(kBillCodeTypes, v));
        v->setItemDelegateForColumn(3, new PickListDelegate(kBillSeparators, v));
        v->setItemDelegateForColumn(4, new PickListDelegate(kBillStartNumbers, v));
        new EnterMovesToNextCell(v);
        // Fires for every changed field, including those that checkRow itself writes; checkRow
        // sorts out which ones matter.
        connect(m_rules, &RowSet::valueChanged, this, [this](int row, int field) { checkRow(row, field); });
        auto *lay = new QVBoxLayout(page);
        lay->addWidget(m_grid);
    }

    // The row check of a rule row whose mark, code type, separator or start number
    // changed: corrections and the example, as checkBillRule makes them.
    void checkRow(int row, int field)
    {
        // m_checking is set while the corrections are being written. Without it each correction
        // would raise valueChanged and start another check inside the running one.
        if (m_checking || row < 0 || row >= m_rules->rowCount())
            return;
        const QString name = m_rules->field(field).name.toLower();
        // A change of departmentlimit or of the example itself ends here, as neither has a part in
        // the check.
        if (name != QLatin1String("billmark") && name != QLatin1String("codetype") &&
            name != QLatin1String("separator") && name != QLatin1String("startno"))
            return;
        m_checking = true;
        BillRuleRow r;
        r.billconfigid = m_rules->value(row, u"billconfigid").toLongLong();
        r.billmark = m_rules->value(row, u"billmark").toString();
        r.codetype = m_rules->value(row, u"codetype").toString();
        r.separator = m_rules->value(row, u"separator").toString();
        r.startno = m_rules->value(row, u"startno").toString();
        // With the day 2009-12-03, mark CD, code type 季度, separator "-" and start number "1", the
        // answer is code type 自定义, start number "0001" and example "CD-0001".
        const BillRuleRow c = checkBillRule(r, m_today);
        // Writes only what differs, so a cell that was right is left untouched. The mark is read
        // for the check but never written back.
        const auto put = [&](const char16_t *column, const QString &v) {
            if (m_rules->value(row, QStringView(column)).toString() != v)
                m_rules->setValue(row, QStringView(column), v);
        };
        put(u"codetype", c.codetype);
        put(u"startno", c.startno);
        put(u"separator", c.separator);
        put(u"example", c.example);
        m_checking = false;
    }

    void load()
    {
        // If the query fails or gives no row, m_accountSetId stays 0, the controls stay empty and
        // save() ends before it sends anything.
        if (OpenQuery(*m_settings, queryRequest(0, 0, 133, 1, QString())) && !m_settings->isEmpty()) {
            m_accountSetId = m_settings->value(0, u"accountsetid").toLongLong();
            for (const SettingField &f : settingFields()) {
                const QVariant v = m_settings->value(0, f.column);
                // The value is kept as the server gave it, while the control gets its shown form.
                // settingsSetText has to compare the two kinds, for example a stored 0.17 with the
                // text "0.17".
                m_stored.insert(f.column, v);
                setControl(f, shownSetting(f, v));
            }
        }
        // Disabling and enabling belong together: the grid is cut off from the row set while the
        // rules are read in, and joined again whatever the result.
        m_rules->disableControls();
        OpenQuery(*m_rules, queryRequest(0, 0, 132, 1, QString()));
        m_rules->enableControls();
    }

    void setControl(const SettingField &f, const QString &shown)
    {
        // The widget's class decides, not f.kind, so numbers and folders share the line edit
        // branch. A check box is ticked for the text "-1" and for no other; current() gives back
        // "-1" and "0" to match.
        QWidget *w = m_controls.value(f.column);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(shown);
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            c->setChecked(shown == QLatin1String("-1"));
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setPlainText(shown);
    }

    // Gives every value as text keyed by column, the form that firstTooLongSetting,
    // normaliseSetting and settingsSetText work on. It only reads the controls and may be called
    // at any time.
    QVariantMap current() const
    {
        QVariantMap out;
        for (const SettingField &f : settingFields()) {
            QWidget *w = m_controls.value(f.column);
            if (auto *e = qobject_cast<QLineEdit *>(w))
                out.insert(f.column, e->text());
            else if (auto *c = qobject_cast<QCheckBox *>(w))
                out.insert(f.column, c->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"));
            else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                out.insert(f.column, m->toPlainText());
        }
        return out;
    }

    void chooseFolder(const QString &column)
    {
        QLineEdit *field = qobject_cast<QLineEdit *>(m_controls.value(column));
        const QString chosen = GetExistingDirectory(this, kFolderCaption);
        // An empty answer means that no folder was chosen; the old name then stays.
        if (chosen.isEmpty() || !field)
            return;
        const QString name = folderName(chosen);
        if (name.isEmpty()) {
            ShowMessage(this, kFolderEmpty);
            field->setFocus();
            return;
        }
        if (frames::codePageBytes(name) > kFolderBytes) {
            ShowMessage(this, kFolderTooLong);
            field->setFocus();
            return;
        }
        field->setText(name);
        // Leads the focus from one folder to the next, so the four can be chosen in turn.
        // installpic has no successor; the lookup then finds no control and the focus stays on its
        // own box.
        static const QHash<QString, QString> next = {{QStringLiteral("staffpic"), QStringLiteral("goodspic")},
                                                     {QStringLiteral("goodspic"), QStringLiteral("repairpic")},
                                                     {QStringLiteral("repairpic"), QStringLiteral("installpic")}};
        if (QWidget *n = m_controls.value(next.value(column)))
            n->setFocus();
        else
            field->setFocus();
    }

    // Ends the editing of a rule cell, so the row check has run on it.
    void postRuleRow()
    {
        QWidget *focus = QApplication::focusWidget();
        // Focus on a child of the grid other than the view means that a cell editor may be open.
        // Taking the focus away makes the delegate commit the text through setModelData, and the
        // row check follows from that.
        if (focus && m_grid->isAncestorOf(focus) && focus != m_grid->view())
            m_grid->view()->setFocus();
    }

    void save()
    {
        // Must come first: text still in an open cell editor is not yet in m_rules and would be
        // missing from the change lists below.
        postRuleRow();
        QVariantMap now = current();
        // The answer is an index into settingFields(), or -1 when all texts fit. The dialog stays
        // open with the focus on the box at fault.
        if (const int bad = firstTooLongSetting(now); bad >= 0) {
            const SettingField &f = settingFields()[bad];
            ShowMessage(this, f.tooLong);
            m_controls.value(f.column)->setFocus();
            return;
        }
        // Does not rely on editingFinished having run for each box. The result goes both into the
        // map and into the control, so what is sent is also what the user sees if the save fails.
        for (const SettingField &f : settingFields())
            if (f.kind == SettingKind::Integer || f.kind == SettingKind::Real || f.kind == SettingKind::WholeReal) {
                const QString n = normaliseSetting(f, now.value(f.column).toString());
                now.insert(f.column, n);
                setControl(f, n);
            }
        if (m_accountSetId <= 0)
            return; // the settings record was never read: nothing can be saved
        const QString set = settingsSetText(m_stored, now);
        // The batch is shared through detailBatch(), so it is emptied before it is filled, and
        // again on each way out below, to leave no rows for the next form that uses it.
        ClearBatch();
        BuildDetailChangeLists(*m_rules, QStringLiteral("billconfigid"));
        const DetailBatch &b = detailBatch();
        // With nothing to write the dialog closes as if cancelled: no call to the server, and no
        // "saved" property.
        if (set.isEmpty() && b.insertCount + b.updateCount + b.deleteCount == 0) {
            ClearBatch();
            reject();
            return;
        }
        // The third element is "2" when there is a SET text and "0" when only rule rows changed.
        // The three counts must agree with the lists built next, so both are taken from the same
        // batch.
        QVariant master = requestOf(
            {QStringLiteral("100"), QStringLiteral("0"), set.isEmpty() ? QStringLiteral("0") : QStringLiteral("2"),
             m_accountSetId, QStringLiteral("accountsetid"), QString(), set, qint64(b.insertCount),
             qint64(b.updateCount), qint64(b.deleteCount), clientContext().currentStaffId(), QStringLiteral("0")});
        QVariant ins = requestArray(b.insertStrings()), upd = requestArray(b.updateStrings()),
                 del = requestArray(b.deleteStrings());
        const frames::WriteAnswer a =
            frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_EditBill(master, ins, upd, del, res); });
        // Only after the call, as b refers to this batch. After a failure nothing is lost: m_rules
        // and m_stored are unchanged, and another save builds the lists afresh.
        ClearBatch();
        if (!frames::reportWrite(this, a, kSaveFailed))
            return;
        // Set before accept(), so that code which reacts to the closing of the dialog can already
        // read it.
        setProperty("saved", true);
        accept();
    }

    QDate m_today;
    RowSet *m_settings;
    RowSet *m_rules;
    DataGrid *m_grid;
    QHash<QString, QWidget *> m_controls;
    // The settings as read, the base for finding the changed columns; save() does not update it,
    // since the dialog closes after a successful write.
    QVariantMap m_stored;
    // The key of the settings row; 0 means that no row has been read.
    qint64 m_accountSetId = 0;
    bool m_checking = false;
};

QStringList settingColumns()
{
    QStringList out;
    for (const SettingField &f : settingFields())
        out << f.column;
    return out;
}

// The initialiser runs during the program's static initialisation and calls settingColumns(), so
// settingFields() must already work that early.
const bool registered = registerForm(
    {.formClass = "TForm_XT_Config", .caption = "系统设置", .query = 133, .columns = settingColumns()},
    [](const FormRequest &r, QWidget *owner) -> QWidget * {
        // The rules' examples show the codes as the server draws them, by its
        // day: the workstation's clock may be a day off.
        const QDate today = r.args.value(QStringLiteral("today")).toDate();
        // The day, the settings and the code rules wait for no answer of one another.
        QList<ListRead> reads{queryRead(queryRequest(0, 0, 133, 1, QString())),
                              queryRead(queryRequest(0, 0, 132, 1, QString()))};
        if (!today.isValid())
            reads << serverTodayRead();
        // Must live until the dialog is constructed, because load() runs inside the constructor
        // and asks for the same two queries. If their arguments change there, they must change
        // here too.
        const ReadAhead ahead(std::move(reads));
        // The day handed over by the caller comes first, then the server's, and the workstation's
        // only if the server gives none.
        return new SettingsDialog(today.isValid() ? today : serverToday().value_or(workstationToday()), owner);
    });

} // namespace

} // namespace vendrel::client::admin
