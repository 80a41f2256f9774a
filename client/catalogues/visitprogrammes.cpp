// SPDX-License-Identifier: GPL-3.0-or-later
// 促销拜访方案: the promotional-visit programmes, each a code and a name with a list of
// steps (a number of days and a remark). The list (TForm_AA_VisitProgramme) shows one
// row per step (query 189) beside the tree of the programmes in use (query 188); its
// editor (TForm_AA_VisitProgramme_Edit) saves a programme with its steps through
// AA_MutliTB; a step is asked for by the small dialog TForm_AA_VisitProgramme_Select1.
//
// Rules of this file:
// - 删除 deletes the current step only; its programme stays, also without steps;
// - 全部删除 deletes the programme of the current row, then every step of every
//   programme; a programme that a promotional-visit bill names is refused by the
//   server before anything is deleted; the tree is read again only after the editor;
// - a step whose number of days the programme already has is not added, silently;
// - a programme is saved only with at least one step.
#include "client/common/messages.h"
#include "client/common/nodechoice.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::catalogues {

namespace {

using namespace vendrel::client::frames;

const QString kListClass = QStringLiteral("TForm_AA_VisitProgramme");
const QString kStepClass = QStringLiteral("TForm_AA_VisitProgramme_Select1");
const QString kCaption = QStringLiteral("促销拜访方案");
const QString kStepCaption = QStringLiteral("设置期限天数");
const QString kRightItem = QStringLiteral("01020");
const QString kStepTable = QStringLiteral("aa_visitprogrammedetail");
const QString kProgrammeTable = QStringLiteral("aa_visitprogramme");
const QString kProgrammeKey = QStringLiteral("visitprogrammeid");
const QString kNoSteps = QStringLiteral("明细不能为空，请新增！");
const QString kAskDeleteAll = QStringLiteral("是否确定删除所有数据？");
const QString kDeleteFailed = QStringLiteral("删除失败！");
constexpr int kProgrammeQuery = 188;
constexpr int kStepQuery = 189;

// The list's condition for a programme node (0: none or the root) and the search text:
// the node's programme, and with a text its steps whose code, name, remark or
// initials hold it.
QString programmeCondition(qint64 programme, const QString &text, bool search)
{
    const QString node = QStringLiteral("a.visitprogrammeid=") + QString::number(programme);
    if (!search)
        return programme > 0 ? QLatin1Char(' ') + node : QString();
    // The typed text quoted, and escaped in the patterns so that a typed % or _ matches itself.
    return (programme > 0 ? node : QStringLiteral("1=1")) +
           frames::likeFilled(QStringLiteral(" and (b.billcode like '%%1%' or b.name like '%%1%' or a.remark like "
                                             "'%%1%' or b.namecode like '%%1%')"),
                              text);
}

// 设置期限天数: the days (any whole number; a text that is none becomes 0 on leaving
// the box) and the remark of one step. Results: Confirmed, StepDays, StepRemark.
class StepDialog : public QDialog {
public:
    explicit StepDialog(QWidget *owner) : QDialog(owner)
    {
        setObjectName(kStepClass);
        setWindowTitle(kStepCaption);
        setProperty("Confirmed", false);
        auto *grid = new QGridLayout(this);
        m_days = new QLineEdit(QStringLiteral("0"), this);
        m_days->setObjectName(QStringLiteral("Edit1"));
        m_remark = new QLineEdit(this);
        m_remark->setObjectName(QStringLiteral("Edit2"));
        grid->addWidget(new QLabel(QStringLiteral("天数："), this), 0, 0);
        grid->addWidget(m_days, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 0);
        grid->addWidget(m_remark, 1, 1);
        m_ok = button(QStringLiteral("BitBtn1"), QStringLiteral("确定"));
        QPushButton *cancel = button(QStringLiteral("BitBtn2"), QStringLiteral("取消"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_ok);
        buttons->addWidget(cancel);
        grid->addLayout(buttons, 2, 0, 1, 2);
        connect(m_days, &QLineEdit::editingFinished, this, [this] { repairDays(); });
        connect(m_ok, &QPushButton::clicked, this, [this] {
            repairDays();
            setProperty("Confirmed", true);
            setProperty("StepDays", typedInt(m_days->text()));
            setProperty("StepRemark", m_remark->text());
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, [this] {
            setProperty("Confirmed", false);
            reject();
        });
        m_days->installEventFilter(this);
        m_remark->installEventFilter(this);
        m_days->setFocus();
        resize(260, 120);
    }

protected:
    // Enter goes from 天数 to 备注 and from 备注 to 确定.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (o == m_days) {
                    repairDays();
                    m_remark->setFocus();
                } else {
                    m_ok->setFocus();
                }
                return true;
            }
        }
        return QDialog::eventFilter(o, e);
    }

private:
    QPushButton *button(const QString &name, const QString &caption)
    {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    }
    void repairDays() { m_days->setText(QString::number(typedInt(m_days->text()))); }

    QLineEdit *m_days;
    QLineEdit *m_remark;
    QPushButton *m_ok;
};

const DialogRegistrar<StepDialog> stepDialog(FormInfo{
    .formClass = kStepClass, .caption = kStepCaption, .reachedFrom = "TForm_AA_VisitProgramme_Edit (新增期限)"});

// 新增期限: a step from the dialog, unless the programme has its number of days already.
void addStep(RowSet &steps, QWidget *owner)
{
    auto w = runRegisteredForm(owner, kStepClass, {}, kStepCaption);
    if (!w || !w->property("Confirmed").toBool())
        return;
    const int days = w->property("StepDays").toInt();
    for (int r = 0; r < steps.rowCount(); ++r)
        if (steps.value(r, u"reminderdate").toInt() == days)
            return;
    const int row = steps.appendRow();
    steps.setValue(row, QStringLiteral("reminderdate"), days);
    steps.setValue(row, QStringLiteral("remark"), w->property("StepRemark").toString());
}

QString needsSteps(const RecordEditor &editor, QString *field)
{
    *field = kStepTable; // the refusal puts the focus in the steps
    const auto *steps = editor.findChild<DetailGrid *>(kStepTable);
    return steps && const_cast<DetailGrid *>(steps)->rows().isEmpty() ? kNoSteps : QString();
}

const EditorDecl kEditor = {
    .formClass = "TForm_AA_VisitProgramme_Edit",
    .caption = kCaption,
    .fields = {{.field = "name",
                .label = "名称：",
                .maxBytes = 100,
                .required = true,
                .emptyText = "名称不能为空！",
                .tooLongText = "名称太长，请重新输入！"},
               {.field = "billcode",
                .label = "编号：",
                .maxBytes = 50,
                .required = true,
                .unique = true,
                .emptyText = "编号不能为空！",
                .tooLongText = "编号太长，请重新输入！",
                .enterDetail = kStepTable},
               {.field = "namecode", .derivedFrom = "name"},
               {.field = "useflag", .label = "停用", .kind = FieldKind::Check, .insertOmits = "0"}},
    .afterInsert = AfterInsert::NewMode,
    .save = SaveMethod::MultiTable,
    .details = {{.table = kStepTable,
                 .key = "visitprogrammedetailid",
                 .link = kProgrammeKey,
                 .query = kStepQuery,
                 .columns = {{.field = "reminderdate", .title = "提醒期限", .width = 200},
                             {.field = "remark", .title = "备注", .width = 300}},
                 .title = "期限列表",
                 .addRows = addStep,
                 .addCaption = "新增期限",
                 .deleteCaption = "删除期限"}},
    .beforeSave = needsSteps,
    .size = {560, 400},
    .insertOrder = {"name", "namecode", "billcode", "useflag"},
};

CatalogueDecl steps(const QString &condition)
{
    return {.formClass = kListClass,
            .caption = kCaption,
            .query = kStepQuery,
            .condition = condition,
            .table = kStepTable,
            .key = "visitprogrammedetailid",
            .rightItem = kRightItem,
            .columns = {{.field = "billcode", .title = "编号", .width = 125},
                        {.field = "name", .title = "名称", .width = 180},
                        {.field = "reminderdate", .title = "阶段列表", .width = 80},
                        {.field = "remark", .title = "备注", .width = 240}},
            .minimumSize = {835, 500},
            .editor = kEditor,
            .reloadAfterEditor = true,
            .editorTable = kProgrammeTable,
            .editorKey = kProgrammeKey,
            .child = true};
}

const ListTree kProgrammes{
    .query = kProgrammeQuery, .condition = QStringLiteral("a.useflag=0"), .idField = kProgrammeKey};

class ProgrammeList : public CatalogueList {
public:
    explicit ProgrammeList(QWidget *owner) : CatalogueList(steps(QString()), owner)
    {
        auto *tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("PageControl1"));
        tabs->setMaximumWidth(200);
        m_tree = new QTreeWidget(tabs);
        m_tree->setObjectName(QStringLiteral("TreeView1"));
        m_tree->setHeaderHidden(true);
        tabs->addTab(m_tree, QStringLiteral("名称"));
        chooseByCurrentNode(
            m_tree, [this](QTreeWidgetItem *item) { listSteps(programmeCondition(listTreeNodeId(item), {}, false)); });
        setSidePanel(tabs);

        if (auto *bar = qobject_cast<QHBoxLayout *>(findChild<QWidget *>(QStringLiteral("Panel1"))->layout())) {
            m_search = new QLineEdit(this);
            m_search->setObjectName(QStringLiteral("Edit1"));
            addCommand(
                QStringLiteral("search"), QStringLiteral("查询"), {}, [this] { search(); }, false);
            connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
            bar->insertWidget(0, new QLabel(QStringLiteral("模糊查询："), this));
            bar->insertWidget(1, m_search);
            bar->insertWidget(2, commandButton(QStringLiteral("search"), QStringLiteral("SpBtSearch"), this));
        }
        fillListTree(m_tree, kProgrammes);
    }

    void deleteAll() override
    {
        if (rows().isEmpty() || !allowed(Rights::item(kRightItem).remove) || !AskYesNo(this, kAskDeleteAll))
            return;
        const QString programme = kProgrammeKey + QLatin1Char('=') + rows().fieldValue(kProgrammeKey).toString();
        // The programme first: while a promotional-visit bill names it the server refuses,
        // and no step is deleted.
        const QVariantList requests[] = {requestOf({kProgrammeTable, programme}), requestOf({kStepTable, QString()})};
        for (const QVariantList &request : requests) {
            const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
                QVariant in = request;
                return d.AA_Delete1(in, res);
            });
            if (!reportWrite(this, a, kDeleteFailed))
                return;
        }
        rows().disableControls();
        while (!rows().isEmpty())
            rows().deleteRow(0);
        rows().acceptChanges();
        rows().enableControls();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        CatalogueList::showEvent(e);
        if (m_search)
            m_search->setFocus();
    }
    void editorClosed() override { fillListTree(m_tree, kProgrammes); }

private:
    void listSteps(const QString &condition) { switchTo(steps(condition)); }
    void search()
    {
        listSteps(programmeCondition(listTreeNodeId(m_tree->currentItem()), m_search->text(), true));
        m_search->setFocus();
        m_search->end(false);
    }

    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_search = nullptr;
};

const struct ProgrammeListRegistrar {
    ProgrammeListRegistrar()
    {
        FormInfo window = formInfoOf(steps(QString()), QStringLiteral("catalogue"));
        window.factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new ProgrammeList(owner); };
        registerDeclaredForm(window);
    }
} programmeList;

} // namespace

} // namespace vendrel::client::catalogues
