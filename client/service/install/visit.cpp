// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_Visit (回访客户): the return visit of the caller's current order, saved through
// AA_EditBill (family 5, kind = the order kind: 1 installation, 2 repair); the dialog can
// walk the caller's rows (前一记录, 后一记录, and on after a save) so that one opening
// visits many orders. The server judges the visit on its order and marks the order
// visited; the dialog answers "saved" once a visit was saved.
//
// Arguments: "DataSource1" or "listRows" (the caller's RowSet, its current row the
// order), "OrderKind" or "billtype" (0 delivery, 1 installation, 2 repair).
//
// 回访内容 is a tick tree of the results catalogue: the titles in use (query 55) with
// their contents (query 56) below; only a content under a title can be ticked, one per
// title. Each ticked content becomes one row of the visit.
// Hand-written: a dialog over another form's rows fits no frame.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"
#include "client/session/clientsession.h"
#include "common/changelists.h"
#include "platform/net/socketconnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QAction>
#include <QHash>

namespace vendrel::client::install {

namespace {

const QString kCaption = QStringLiteral("回访客户");
const QString kFailed = QStringLiteral("回访失败！");
const QString kGoOn = QStringLiteral("本单回访完成，是否继续回访下一单？");
constexpr int kTextBytes = 500;
constexpr int kPersonBytes = 50;

// The order's key and viewer by kind.
struct OrderOf {
    const char *key;
    const char *viewer;
};
OrderOf orderOf(int kind)
{
    switch (kind) {
    case 0: return {"expressid", "TForm_EX_Detail"};
    case 1: return {"installid", "TForm_IS_Detail"};
    default: return {"repairid", "TForm_RP_Detail"};
    }
}

// The read a lookup list of the dialog makes as it is filled.
ListRead lookupRead(int query, const QString &condition) { return queryRead(queryRequest(0, 0, query, 1, condition)); }

class VisitDialog : public QDialog {
public:
    VisitDialog(const QVariantMap &args, QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_AA_Visit"));
        setWindowTitle(kCaption);
        m_rows = qobject_cast<RowSet *>(
            args.value(QStringLiteral("DataSource1"), args.value(QStringLiteral("listRows"))).value<QObject *>());
        m_kind = args.value(QStringLiteral("OrderKind"), args.value(QStringLiteral("billtype"), 2)).toInt();
        setProperty("saved", false);
        // The three lookup lists below go together; each takes its answer as it is made.
        const ReadAhead lookups({lookupRead(25, QString()),
                                 lookupRead(36, QStringLiteral(" a.useflag=0 and a.visit=1")),
                                 lookupRead(14, QString())});

        auto *grid = new QGridLayout;
        int row = 0;
        auto edit = [&](const char *name, const char *caption, bool readOnly) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(name));
            e->setReadOnly(readOnly);
            grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
            grid->addWidget(e, row++, 1);
            return e;
        };
        auto combo = [&](const char *name, const char *caption, int query, const QString &condition, const char *id) {
            auto *c = new QComboBox(this);
            c->setObjectName(QString::fromLatin1(name));
            FillComboFromQuery(0, c, query, condition, QStringLiteral("name"), QString::fromLatin1(id));
            grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
            grid->addWidget(c, row++, 1);
            return c;
        };
        auto memo = [&](const char *name, const char *caption) {
            auto *m = new QPlainTextEdit(this);
            m->setObjectName(QString::fromLatin1(name));
            m->setFixedHeight(48);
            grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
            grid->addWidget(m, row++, 1);
            return m;
        };
        m_customer = edit("Edit1", "客户名称：", true);
        m_linkman = edit("Edit2", "联系人：", true);
        m_phone = edit("Edit3", "联系电话：", true);
        m_adr = edit("Edit4", "地址：", true);
        m_code = edit("Edit5", "业务单号：", true);
        m_needVisit = new QCheckBox(QStringLiteral("需回访标志"), this);
        m_needVisit->setObjectName(QStringLiteral("CheckBox1"));
        m_needVisit->setEnabled(false);
        grid->addWidget(m_needVisit, row++, 1);
        m_visitCode = edit("Edit6", "回访单号：", true);
        m_date = new QDateEdit(this);
        m_date->setObjectName(QStringLiteral("DateTimePicker1"));
        m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_date->setCalendarPopup(true);
        grid->addWidget(new QLabel(QStringLiteral("回访日期："), this), row, 0);
        grid->addWidget(m_date, row++, 1);
        m_department = combo("ComboBox1", "回访部门：", 25, QString(), "departmentid");
        m_visitor = combo("ComboBox2", "回访员：", 36, QStringLiteral(" a.useflag=0 and a.visit=1"), "staffid");
        // The visitors' departments, which a visitor chosen brings along (one without a
        // department leaves the chosen one).
        const RowSet &staff = clientContext().cltCDS1;
        for (int r = 0; r < staff.rowCount(); ++r)
            m_visitorDepartment.insert(
                staff.value(r, u"staffid").toLongLong(),
                {staff.value(r, u"departmentid").toLongLong(), staff.value(r, u"by_department").toString()});
        connect(m_visitor, &QComboBox::currentIndexChanged, this, [this] {
            const auto it = m_visitorDepartment.constFind(ComboItemId(m_visitor));
            if (it != m_visitorDepartment.constEnd() && it->first > 0)
                choose(m_department, it->first, it->second);
        });
        m_type = combo("ComboBox3", "回访形式：", 14, QString(), "visittypeid");
        m_person = edit("Edit7", "被回访人：", false);
        m_advice = memo("Memo1", "客户意见：");
        m_remark = memo("Memo2", "备注：");
        m_tree = new QTreeWidget(this);
        m_tree->setObjectName(QStringLiteral("TreeView1"));
        m_tree->setHeaderHidden(true);
        m_tree->setToolTip(QStringLiteral("单击右键操作"));
        m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto treeCommand = [this](const char *name, const char *caption, auto run) {
            auto *a = new QAction(QString::fromUtf8(caption), m_tree);
            a->setObjectName(QString::fromLatin1(name));
            connect(a, &QAction::triggered, this, run);
            m_tree->addAction(a);
            return a;
        };
        treeCommand("N1", "刷新", [this] { buildTree(); })->setShortcut(QKeySequence(Qt::Key_F5));
        treeCommand("N2", "展开全部", [this] { m_tree->expandAll(); });
        treeCommand("N3", "只显示第一级", [this] { m_tree->collapseAll(); });
        connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { ticked(item); });
        grid->addWidget(new QLabel(QStringLiteral("回访内容："), this), row, 0);
        grid->addWidget(m_tree, row++, 1);

        auto button = [this](const char *name, const char *caption) {
            auto *b = new QPushButton(QString::fromUtf8(caption), this);
            b->setObjectName(QString::fromLatin1(name));
            b->setAutoDefault(false);
            return b;
        };
        auto *detail = button("BitBtn3", "业务明细");
        auto *prior = button("BitBtn4", "前一记录(&B)");
        auto *next = button("BitBtn5", "后一记录(&N)");
        auto *ok = button("BitBtn1", "确定(&O)");
        auto *cancel = button("BitBtn2", "取消(&C)");
        auto *buttons = new QHBoxLayout;
        for (QPushButton *b : {detail, prior, next})
            buttons->addWidget(b);
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(grid);
        lay->addLayout(buttons);

        // Enter walks the boxes down to 客户意见 (a memo takes Enter as a new line);
        // nothing else would take it, the dialog having no default button.
        (new EnterChain(this))
            ->chain({m_customer, m_linkman, m_phone, m_adr, m_code, m_visitCode, m_date, m_department, m_visitor,
                     m_type, m_person, m_advice});

        connect(detail, &QPushButton::clicked, this, [this] { showOrder(); });
        connect(prior, &QPushButton::clicked, this, [this] { move(-1); });
        connect(next, &QPushButton::clicked, this, [this] { move(1); });
        connect(ok, &QPushButton::clicked, this, [this] { save(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        // The tree's titles and contents and the visit code's preview go together.
        const ReadAhead opening({queryRead(titlesRequest()), queryRead(contentsRequest()), billCodePreviewRead(16)});
        buildTree();
        loadRow();
    }

private:
    bool hasOrder() const { return m_rows && m_rows->isActive() && !m_rows->isEmpty() && m_rows->currentRow() >= 0; }
    QString field(const char16_t *name) const { return hasOrder() ? m_rows->fieldValue(name).toString() : QString(); }

    // The current row of the caller into the boxes; the visit's own boxes afresh, the
    // visit type kept from the order before.
    void loadRow()
    {
        m_newVisitKey.forget(); // another visit: a lost save of the last one is not its own
        m_customer->setText(field(u"by_customer"));
        m_linkman->setText(field(u"linkman"));
        m_phone->setText(field(u"phone"));
        m_adr->setText(field(u"adr"));
        m_code->setText(field(u"billcode"));
        m_needVisit->setChecked(hasOrder() && m_rows->fieldValue(u"needvisit").toInt() != 0);
        m_orderId = hasOrder() ? m_rows->fieldValue(QString::fromLatin1(orderOf(m_kind).key)).toLongLong() : 0;
        m_date->setDate(workstationToday());
        m_person->setText(m_linkman->text());
        m_advice->clear();
        m_remark->clear();
        untickAll();
        m_visitCode->setText(PreviewBillCode(16));
        // The department and the visitor are the operator's own, listed or not; the
        // visit type stays.
        {
            const QSignalBlocker quiet(m_visitor);
            choose(m_visitor, clientContext().currentStaffId(), clientContext().op().name);
        }
        if (auto *session = dynamic_cast<ClientSession *>(clientContext().server))
            choose(m_department, session->state().op.departmentId, session->state().op.departmentName);
        m_department->setFocus();
    }

    // Selects the item of the id in a box, adding it under its name when the box's list
    // does not hold it; the empty item for none.
    static void choose(QComboBox *box, qint64 id, const QString &name)
    {
        int at = id > 0 ? box->findData(QVariant(id)) : 0;
        if (at < 0) {
            box->addItem(name, QVariant(id));
            at = box->count() - 1;
        }
        box->setCurrentIndex(at);
    }

    static QVariantList titlesRequest() { return queryRequest(0, 0, 55, 0, QStringLiteral(" useflag=0")); }
    static QVariantList contentsRequest() { return queryRequest(0, 0, 56, 0, QStringLiteral(" ")); }

    // Titles in use on the first level, each content under its title; a content whose
    // title is stopped or gone stays on the first level, where it cannot be ticked.
    void buildTree()
    {
        const QSignalBlocker quiet(m_tree);
        m_tree->clear();
        QHash<qint64, QTreeWidgetItem *> titles;
        RowSet rows;
        const QVariantList titlesRead = titlesRequest(), contentsRead = contentsRequest();
        const ReadAhead both({queryRead(titlesRead), queryRead(contentsRead)});
        if (OpenQuery(rows, titlesRead))
            for (int r = 0; r < rows.rowCount(); ++r) {
                auto *t = node(rows.value(r, u"name").toString(), rows.value(r, u"visittitleid").toLongLong());
                m_tree->addTopLevelItem(t);
                titles.insert(t->data(0, Qt::UserRole).toLongLong(), t);
            }
        if (OpenQuery(rows, contentsRead))
            for (int r = 0; r < rows.rowCount(); ++r) {
                QTreeWidgetItem *c =
                    node(rows.value(r, u"name").toString(), rows.value(r, u"visitcontentid").toLongLong());
                if (QTreeWidgetItem *t = titles.value(rows.value(r, u"visittitleid").toLongLong()))
                    t->addChild(c);
                else
                    m_tree->addTopLevelItem(c);
            }
        m_tree->collapseAll();
    }

    static QTreeWidgetItem *node(const QString &name, qint64 id)
    {
        auto *n = new QTreeWidgetItem(QStringList{name});
        n->setData(0, Qt::UserRole, id);
        n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
        n->setCheckState(0, Qt::Unchecked);
        return n;
    }

    // Titles and contents without a title never stay ticked; a content ticked unticks
    // the other contents of its title.
    void ticked(QTreeWidgetItem *item)
    {
        const QSignalBlocker quiet(m_tree);
        QTreeWidgetItem *title = item->parent();
        if (!title || item->childCount() > 0) {
            item->setCheckState(0, Qt::Unchecked);
            return;
        }
        if (item->checkState(0) != Qt::Checked)
            return;
        for (int i = 0; i < title->childCount(); ++i)
            if (title->child(i) != item)
                title->child(i)->setCheckState(0, Qt::Unchecked);
    }

    void untickAll()
    {
        const QSignalBlocker quiet(m_tree);
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            (*it)->setCheckState(0, Qt::Unchecked);
    }

    // One visit row per ticked content, top to bottom.
    QVector<InsertedRow> tickedRows() const
    {
        QVector<InsertedRow> out;
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            if ((*it)->parent() && (*it)->checkState(0) == Qt::Checked)
                out.append({QStringLiteral("visitcontentid"), QString::number((*it)->data(0, Qt::UserRole).toLongLong()),
                            QStringLiteral("visitdetailid=0"), QString(), QStringLiteral("visitdetailid")});
        return out;
    }

    void move(int step)
    {
        if (!hasOrder())
            return;
        if (step < 0)
            m_rows->prior();
        else
            m_rows->next();
        loadRow();
    }

    void showOrder()
    {
        if (hasOrder())
            frames::openBill(this, QString::fromLatin1(orderOf(m_kind).viewer), {.id = m_orderId, .viewOnly = true},
                             QStringLiteral("业务明细"));
    }

    // The first missing or too long input: its message and the field to focus.
    bool refused()
    {
        const std::pair<bool, std::pair<QWidget *, const char *>> checks[] = {
            {ComboItemId(m_department) <= 0, {m_department, "回访部门不能为空，请重新选择！"}},
            {ComboItemId(m_visitor) <= 0, {m_visitor, "回访员不能为空，请重新选择！"}},
            {ComboItemId(m_type) <= 0, {m_type, "回访形式不能为空，请重新选择！"}},
            {m_person->text().trimmed().isEmpty(), {m_person, "被回访人不能为空，请重新输入！"}},
            // The column's bytes: the server refuses a longer name as a failure.
            {frames::codePageBytes(m_person->text()) > kPersonBytes, {m_person, "被回访人内容太长，请重新输入！"}},
            {frames::codePageBytes(m_advice->toPlainText()) > kTextBytes, {m_advice, "客户意见内容太长，请重新输入！"}},
            {frames::codePageBytes(m_remark->toPlainText()) > kTextBytes, {m_remark, "备注内容太长，请重新输入！"}},
        };
        for (const auto &[failed, what] : checks)
            if (failed) {
                ShowMessage(this, QString::fromUtf8(what.second));
                what.first->setFocus();
                return true;
            }
        return false;
    }

    void save()
    {
        if (!hasOrder() || refused())
            return;
        const auto quoted = [](const QString &s) { return QLatin1Char('\'') + QuoteSql(s) + QLatin1Char('\''); };
        QStringList columns{QStringLiteral("billdate"), QStringLiteral("departmentid"), QStringLiteral("visitmanid"),
                            QStringLiteral("visittypeid"), QStringLiteral("linkman")};
        QStringList values{quoted(m_date->date().toString(QStringLiteral("yyyy-MM-dd"))),
                           QString::number(ComboItemId(m_department)), QString::number(ComboItemId(m_visitor)),
                           QString::number(ComboItemId(m_type)), quoted(m_person->text())};
        if (!m_advice->toPlainText().isEmpty()) {
            columns << QStringLiteral("advice");
            values << quoted(m_advice->toPlainText());
        }
        if (!m_remark->toPlainText().isEmpty()) {
            columns << QStringLiteral("remark");
            values << quoted(m_remark->toPlainText());
        }
        columns << QStringLiteral("referbillid") << QStringLiteral("billtype");
        values << QString::number(m_orderId) << QString::number(m_kind);
        const QVector<InsertedRow> rows = tickedRows();
        QVariant master = requestOf({QStringLiteral("5"), m_kind, QStringLiteral("1"), QStringLiteral("0"),
                                     QStringLiteral("visitid"), columns.join(QLatin1Char(',')),
                                     values.join(QLatin1Char(',')), int(rows.size()), 0, 0,
                                     clientContext().currentStaffId(), QStringLiteral("0")});
        QVariant ins = requestArray(flattenInserted(rows)), upd = requestArray({}), del = requestArray({});
        const frames::WriteAnswer a = frames::callServer(
            m_newVisitKey, [&](AppSrvDisp &d, QVariant &res) { return d.AA_EditBill(master, ins, upd, del, res); });
        ClearBatch();
        if (!frames::reportWrite(this, a, kFailed))
            return;
        setProperty("saved", true);
        if (AskYesNo(this, kGoOn)) {
            move(1);
            return;
        }
        accept();
    }

    QPointer<RowSet> m_rows;
    int m_kind = 2;
    qint64 m_orderId = 0;
    bool m_shown = false;
    QLineEdit *m_customer, *m_linkman, *m_phone, *m_adr, *m_code, *m_visitCode, *m_person;
    QHash<qint64, std::pair<qint64, QString>> m_visitorDepartment; // staff id: department id, name
    QCheckBox *m_needVisit;
    QDateEdit *m_date;
    QComboBox *m_department, *m_visitor, *m_type;
    QPlainTextEdit *m_advice, *m_remark;
    QTreeWidget *m_tree;
    net::NewRecordKey m_newVisitKey; // the new visit's save's key, kept while its answer is lost
};

const frames::DialogRegistrar<VisitDialog> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_Visit");
    info.caption = kCaption;
    info.reachedFrom = QStringLiteral("TForm_IS_Charge, TForm_RP_Charge");
    return info;
}());

} // namespace

} // namespace vendrel::client::install
