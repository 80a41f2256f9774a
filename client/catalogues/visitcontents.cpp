// SPDX-License-Identifier: GPL-3.0-or-later
// 回访内容: the return-visit results catalogue. Left, the titles (the questions a visit
// asks, query 55) as a tree under "全部" with 编辑标题 and its menu; right, the contents
// (the possible results with their reward or penalty, query 56) of the chosen title.
// Two editors: one title (TForm_AA_Visitcontenttitle_Edit) and one content
// (TForm_AA_Visitcontent_Edit, walking the list).
//
// Rules of this file:
// - a content's result is unique within its title (its duplicate condition names both);
// - 新增 proposes the title chosen in the tree; the root proposes none;
// - the tree is loaded again after every run of the title editor and every title delete,
//   the contents are not (their editor writes its saves into the list);
// - 全部删除 of the contents empties the whole catalogue's contents, whichever title shows.
#include "client/common/messages.h"
#include "client/common/nodechoice.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/pagedlist.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"

#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::catalogues {

namespace {

using namespace vendrel::client::frames;

const QString kContentClass = QStringLiteral("TForm_AA_Visitcontent");
const QString kRightItem = QStringLiteral("01014");
const QString kTitleTable = QStringLiteral("aa_visittitle");
const QString kTitleKey = QStringLiteral("visittitleid");
const QString kChooseTitleToChange = QStringLiteral("请选择要修改的回访标题！");
const QString kChooseTitleToDelete = QStringLiteral("请选择要删除的回访标题！");
const QString kAskDelete = QStringLiteral("是否确定删除数据？");
const QString kAskDeleteAll = QStringLiteral("是否确定删除所有数据？");
const QString kDeleteFailed = QStringLiteral("删除失败！");
constexpr int kTitleQuery = 55;
constexpr int kContentQuery = 56;

const EditorDecl kTitleEditor = {
    .formClass = "TForm_AA_Visitcontenttitle_Edit",
    .caption = "编辑标题",
    .fields = {{.field = "name",
                .label = "回访标题：",
                .maxBytes = 100,
                .required = true,
                .unique = true,
                .emptyText = "输入内容不能为空！",
                .tooLongText = "输入内容太长，请重新输入！"},
               {.field = "namecode", .derivedFrom = "name"},
               {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check}},
    .insertOrder = {"name", "namecode", "useflag"},
    .enterSkipsChecks = true, // Enter in the name goes to the save buttons
};

const EditorRegistrar titleEditor({.editor = kTitleEditor,
                                   .table = "aa_visittitle",
                                   .key = "visittitleid",
                                   .rightItem = "01014",
                                   .caption = "编辑标题",
                                   .reachedFrom = "回访内容"});

// The content editor proposing a title (0: none) for a new content.
EditorDecl contentEditor(qint64 defaultTitle)
{
    return {
        .formClass = "TForm_AA_Visitcontent_Edit",
        .caption = "回访内容",
        .fields = {{.field = "name",
                    .label = "结果：",
                    .maxBytes = 50,
                    .required = true,
                    .unique = true,
                    .emptyText = "输入内容不能为空！",
                    .tooLongText = "输入内容太长，请重新输入！"},
                   {.field = "amount",
                    .label = "奖惩金额：",
                    .kind = FieldKind::Number,
                    .initial = "0",
                    .notNumberText = "奖惩金额应为数字，请重新输入！",
                    .note = "(负数为罚款)"},
                   // The column holds 500 bytes: a longer remark is refused before it is sent.
                   {.field = "remark", .label = "备注：", .maxBytes = 500, .tooLongText = "备注太长，请重新输入！"},
                   {.field = "visittitleid",
                    .label = "回访标题：",
                    .kind = FieldKind::Lookup,
                    .required = true,
                    .initial = QString::number(defaultTitle),
                    .emptyText = "回访标题不能为空！",
                    .lookupQuery = kTitleQuery,
                    .lookupId = "visittitleid",
                    .displayField = "by_visittitle",
                    .enterSkips = true},
                   {.field = "namecode", .derivedFrom = "name"}},
        .afterInsert = AfterInsert::NewMode,
        .size = {360, 230},
        .insertOrder = {"name", "amount", "remark", "visittitleid", "namecode"},
        .setOrder = {"name", "remark", "amount", "visittitleid"},
        .uniqueWith = {"visittitleid"},
    };
}

const EditorRegistrar contentEditorForm({.editor = contentEditor(0),
                                         .table = "aa_visitcontent",
                                         .key = "visitcontentid",
                                         .rightItem = "01014",
                                         .caption = "回访内容",
                                         .reachedFrom = "回访内容"});

// The contents of one title (0: every title).
CatalogueDecl contents(qint64 title)
{
    return {.formClass = kContentClass,
            .caption = "回访内容",
            .query = kContentQuery,
            .condition = title > 0 ? QStringLiteral(" a.visittitleid=") + QString::number(title) : QString(),
            .table = "aa_visitcontent",
            .key = "visitcontentid",
            .rightItem = kRightItem,
            .columns = {{.field = "name", .title = "结果", .width = 150},
                        {.field = "amount", .title = "奖惩金额", .width = 80, .display = Display::Number},
                        {.field = "remark", .title = "备注", .width = 300}},
            .minimumSize = {650, 500},
            .editor = contentEditor(title)};
}

const ListTree kTitles{.query = kTitleQuery, .condition = QStringLiteral(" "), .idField = kTitleKey};

class VisitCatalogue : public CatalogueList {
public:
    explicit VisitCatalogue(QWidget *owner) : CatalogueList(contents(0), owner)
    {
        auto *panel = new QWidget(this);
        panel->setMaximumWidth(200);
        auto *lay = new QVBoxLayout(panel);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *edit = new QToolButton(panel);
        edit->setObjectName(QStringLiteral("SpeedButton1"));
        edit->setText(QStringLiteral("编辑标题"));
        edit->setPopupMode(QToolButton::InstantPopup);
        edit->setMenu(titleMenu());
        lay->addWidget(edit);
        auto *tabs = new QTabWidget(panel);
        tabs->setObjectName(QStringLiteral("PageControl1"));
        m_tree = new QTreeWidget(tabs);
        m_tree->setObjectName(QStringLiteral("TreeView1"));
        m_tree->setHeaderHidden(true);
        tabs->addTab(m_tree, QStringLiteral("回访标题"));
        lay->addWidget(tabs, 1);
        chooseByCurrentNode(m_tree, [this](QTreeWidgetItem *item) { switchTo(contents(listTreeNodeId(item))); });
        setSidePanel(panel);
        fillListTree(m_tree, kTitles);
    }

private:
    QMenu *titleMenu()
    {
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("PopupMenu2"));
        const struct {
            const char *name, *caption;
            void (VisitCatalogue::*run)();
        } items[] = {{"N_TitleAdd", "新增", &VisitCatalogue::addTitle},
                     {"N_TitleEdit", "修改", &VisitCatalogue::editTitle},
                     {"N_TitleDelete", "删除", &VisitCatalogue::deleteTitle},
                     {"N_TitleDeleteAll", "全部删除", &VisitCatalogue::deleteAllTitles},
                     {"N_TitleRefresh", "刷新", &VisitCatalogue::reloadTitles}};
        for (const auto &i : items) {
            QAction *a = menu->addAction(QString::fromUtf8(i.caption));
            a->setObjectName(QString::fromLatin1(i.name));
            connect(a, &QAction::triggered, this, i.run);
        }
        return menu;
    }

    Rights rights() const { return Rights::item(kRightItem); }
    qint64 selectedTitle() const { return listTreeNodeId(m_tree->currentItem()); }
    void reloadTitles() { fillListTree(m_tree, kTitles); }

    // The title editor on the selected title's row (mode 1) or on nothing (mode 0).
    void runTitleEditor(int mode)
    {
        RowSet title;
        if (mode == 1 && !OpenQuery(title, queryRequest(0, 0, kTitleQuery, 1,
                                                        QStringLiteral(" visittitleid=") +
                                                            QString::number(selectedTitle()))))
            return;
        RecordEditor::run(kTitleEditor, {mode == 1 ? &title : nullptr, kTitleTable, kTitleKey, rights(), {}, {}}, mode,
                          this);
        reloadTitles();
    }
    void addTitle()
    {
        if (allowed(rights().add))
            runTitleEditor(0);
    }
    void editTitle()
    {
        if (!allowed(rights().change))
            return;
        if (selectedTitle() <= 0) {
            ShowMessage(this, kChooseTitleToChange);
            return;
        }
        runTitleEditor(1);
    }
    // Deletes titles by the condition (empty: every title); the tree follows a success
    // and a No.
    void removeTitles(const QString &ask, const QString &condition)
    {
        if (!AskYesNo(this, ask)) {
            reloadTitles();
            return;
        }
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({kTitleTable, condition});
            return d.AA_Delete1(in, res);
        });
        if (reportWrite(this, a, kDeleteFailed))
            reloadTitles();
    }
    void deleteTitle()
    {
        if (!allowed(rights().remove))
            return;
        if (selectedTitle() <= 0) {
            ShowMessage(this, kChooseTitleToDelete);
            return;
        }
        removeTitles(kAskDelete, kTitleKey + QLatin1Char('=') + QString::number(selectedTitle()));
    }
    void deleteAllTitles()
    {
        if (allowed(rights().remove))
            removeTitles(kAskDeleteAll, QString());
    }

    QTreeWidget *m_tree = nullptr;
};

const struct VisitCatalogueRegistrar {
    VisitCatalogueRegistrar()
    {
        FormInfo window = formInfoOf(contents(0), QStringLiteral("catalogue"));
        window.factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new VisitCatalogue(owner); };
        registerDeclaredForm(window);
    }
} visitCatalogue;

} // namespace

} // namespace vendrel::client::catalogues
