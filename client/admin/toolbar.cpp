// SPDX-License-Identifier: GPL-3.0-or-later
// 工具栏配置: every operator puts his own tool bar together from the main menu's
// commands and separators (at most 15 entries; the server refuses more), with a
// picture of the main window's button images for each command (修改图片); 保存
// replaces his rows through ISRP_CreateBill kind 2 and the main window builds the
// tool bar again.
//
// Hand-written: two lists with drag and drop between them fit no frame.
#include "client/admin/adminforms.h"
#include "client/admin/adminlogic.h"
#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/main/mainwindow.h"
#include "client/main/menutable.h"
#include "client/session/appsrvdisp.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::admin {

namespace {

// Holds the operator's tool bar as two plain lists in m_lists, the entries on offer and those
// placed, and treats both tree widgets as views of them. A button or a drop changes m_lists,
// mostly through helpers such as addToToolbar and dragEntry, and refill() then draws both views
// anew. Opening the dialog loads the operator's stored rows. Nothing is written to the server
// before the save button, so leaving by the quit button drops the changes. The form registers
// itself under its class name at program start.
const QString kSaveFailed = QStringLiteral("保存失败！");
constexpr int kButtonImages = 32;

// The main window's button pictures (index -1: none).
QVector<QIcon> buttonImages(const QString &programFolder)
{
    QVector<QIcon> out;
    // A missing file still adds an empty icon, so a position in the result is always the image
    // number: 7.png sits at index 7 even when 3.png is absent.
    for (int i = 0; i < kButtonImages; ++i) {
        const QString file = programFolder + QStringLiteral("/sysimages/toolbar/%1.png").arg(i);
        out << (QFileInfo::exists(file) ? QIcon(file) : QIcon());
    }
    return out;
}

// TForm_XT_Toolsbarconfig_Edit1 "修改图片": no picture or one of the images.
class PictureChooser : public QDialog {
public:
    PictureChooser(const QVector<QIcon> &images, int currentImage, QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_XT_Toolsbarconfig_Edit1"));
        setWindowTitle(QStringLiteral("修改图片"));
        m_box = new QComboBox(this);
        m_box->setObjectName(QStringLiteral("ComboBoxEx1"));
        m_box->addItem(QStringLiteral("无"));
        for (int i = 0; i < images.size(); ++i)
            m_box->addItem(images[i], QString::number(i + 1));
        // Entry 0 is "no picture", so image n stands at entry n + 1: -1 selects entry 0 and image
        // 4 selects entry 5, labelled "5". A stored number beyond the pictures is held at the last
        // entry; with 32 images, 40 gives 41, clamped to 32.
        m_box->setCurrentIndex(std::clamp(currentImage + 1, 0, int(m_box->count()) - 1));
        auto *ok = dialogButton(QStringLiteral("确定(&O)"), QStringLiteral("BitBtn1"), this);
        auto *cancel = dialogButton(QStringLiteral("取消(&C)"), QStringLiteral("BitBtn2"), this);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("图片样式："), this));
        lay->addWidget(m_box);
        lay->addLayout(buttonRow({ok, cancel}));
        setFixedSize(347, 165);
        connect(ok, &QPushButton::clicked, this, [this] {
            chosenEntry = m_box->currentIndex();
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    // Stays -2 unless the OK button was pressed. The combo box itself can only report -1 or more,
    // so the caller can tell a cancelled dialog from the choice of no picture, which is 0.
    int chosenEntry = -2;

private:
    QComboBox *m_box;
};

// Declared ahead because the list keeps a pointer to the dialog while the dialog creates the
// lists; the list's bodies therefore follow after both classes.
class ToolbarConfig;

// A list of the dialog that hands drops between the two lists to it.
class EntryList : public QTreeWidget {
public:
    EntryList(ToolbarConfig *dialog, bool toolbar, QWidget *parent);

protected:
    void dropEvent(QDropEvent *e) override;

private:
    ToolbarConfig *m_dialog;
    bool m_toolbar;
};

// The widgets never hold state of their own that matters: row i of a view is entry i of the
// matching vector in m_lists. Every change must therefore end in refill(), or row() would index
// the wrong entry.
class ToolbarConfig : public QDialog {
public:
    ToolbarConfig(TForm_main *main, QWidget *owner) : QDialog(owner), m_main(main)
    {
        setObjectName(QStringLiteral("TForm_XT_Toolsbarconfig"));
        setWindowTitle(QStringLiteral("工具栏配置"));
        m_images = buttonImages(main ? main->programFolder() : QString());
        m_available = new EntryList(this, false, this);
        m_available->setObjectName(QStringLiteral("ListView1"));
        m_toolbar = new EntryList(this, true, this);
        m_toolbar->setObjectName(QStringLiteral("ListView2"));
        m_add = dialogButton(QStringLiteral("添加(&A)"), QStringLiteral("SpeedButton1"), this);
        m_remove = dialogButton(QStringLiteral(" 删除(&R)"), QStringLiteral("SpeedButton2"), this);
        m_up = dialogButton(QStringLiteral("上移(&U)"), QStringLiteral("SpeedButton3"), this);
        m_down = dialogButton(QStringLiteral("下移(&D)"), QStringLiteral("SpeedButton4"), this);
        m_picture = dialogButton(QStringLiteral("修改图片"), QStringLiteral("SpeedButton5"), this);
        auto *save = dialogButton(QStringLiteral("保存(&S)"), QStringLiteral("BitBtn1"), this);
        auto *quit = dialogButton(QStringLiteral("退出(&C)"), QStringLiteral("BitBtn3"), this);

        auto *middle = new QVBoxLayout;
        middle->addStretch();
        middle->addWidget(m_add);
        middle->addWidget(m_remove);
        middle->addStretch();
        auto *right = new QVBoxLayout;
        right->addStretch();
        right->addWidget(m_up);
        right->addWidget(m_down);
        right->addWidget(m_picture);
        right->addStretch();
        auto *left = new QVBoxLayout;
        left->addWidget(new QLabel(QStringLiteral("可用工具栏按钮："), this));
        left->addWidget(m_available);
        auto *current = new QVBoxLayout;
        auto *title = new QHBoxLayout;
        title->addWidget(new QLabel(QStringLiteral("当前工具栏按钮："), this));
        title->addWidget(new QLabel(QStringLiteral("(不能超过15个)"), this));
        current->addLayout(title);
        current->addWidget(m_toolbar);
        auto *lists = new QHBoxLayout;
        lists->addLayout(left);
        lists->addLayout(middle);
        lists->addLayout(current);
        lists->addLayout(right);
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(lists, 1);
        lay->addLayout(buttonRow({save, quit}));
        setFixedSize(569, 397);

        connect(m_available, &QTreeWidget::currentItemChanged, this, [this] { selected(false); });
        connect(m_toolbar, &QTreeWidget::currentItemChanged, this, [this] { selected(true); });
        connect(m_add, &QPushButton::clicked, this, [this] {
            // An empty answer means the entry was added. Otherwise the text is shown and the views
            // are not redrawn, so the selection stays where it was.
            if (const QString why = addToToolbar(m_lists, row(m_available)); !why.isEmpty())
                ShowMessage(this, why);
            else
                refill(-1, -1);
        });
        connect(m_remove, &QPushButton::clicked, this, [this] {
            removeFromToolbar(m_lists, row(m_toolbar));
            refill(-1, -1);
        });
        connect(m_up, &QPushButton::clicked, this, [this] { move(-1); });
        connect(m_down, &QPushButton::clicked, this, [this] { move(+1); });
        connect(m_picture, &QPushButton::clicked, this, [this] { choosePicture(); });
        connect(save, &QPushButton::clicked, this, [this] { saveToolbar(); });
        connect(quit, &QPushButton::clicked, this, &QDialog::reject);
        // Must come last: it ends in refill(), which uses both lists, the pictures and all five
        // edit buttons.
        load();
    }

    // A drop between or within the lists (EntryList::dropEvent).
    void drop(bool toToolbar, int at)
    {
        // The source list was noted at the mouse press, and its current row is the dragged entry.
        // Both are read before refill() clears the selection.
        const bool fromToolbar = m_dragFromToolbar;
        const int index = row(fromToolbar ? m_toolbar : m_available);
        if (const QString why = dragEntry(m_lists, fromToolbar, index, toToolbar, at); !why.isEmpty()) {
            ShowMessage(this, why);
            return;
        }
        refill(-1, -1);
    }
    void dragStarted(bool fromToolbar) { m_dragFromToolbar = fromToolbar; }

private:
    static int row(const QTreeWidget *list)
    {
        QTreeWidgetItem *i = list->currentItem();
        return i ? list->indexOfTopLevelItem(i) : -1;
    }

    // Without a main window there is nobody to ask, and every command counts as visible.
    bool visible(const QString &item) const { return !m_main || m_main->itemVisible(item); }

    // The operator's rows (query 109); rows whose command the menu lacks, and a command's
    // rows after its first, are skipped.
    void load()
    {
        m_lists.toolbar.clear();
        QSet<QString> placed;
        // If the query fails the tool bar starts empty, and the list on offer is still built
        // below.
        if (QuerySharedDataset2(109, QStringLiteral(" opid=") + QString::number(clientContext().currentStaffId()))) {
            RowSet &rs = clientContext().cltCDS2;
            for (int r = 0; r < rs.rowCount(); ++r) {
                const QString item = rs.value(r, u"menuitem").toString().trimmed();
                // Separators are recognised by their flag before any menu lookup and are not
                // entered in placed, so several of them may stand on one tool bar.
                if (rs.value(r, u"btnflag").toInt() != 0) {
                    m_lists.toolbar.append({kSeparatorCaption, kSeparatorItem, -1});
                    continue;
                }
                const MenuEntry *e = menuEntry(item);
                // A command stored twice is placed once: the lists hold each command in one
                // place, so that taking it off offers it again and leaves none behind.
                if (!e || e->kind != MenuKind::Command || e->depth < 1 || e->depth > 2 || placed.contains(e->name))
                    continue;
                // Caption and name come from the menu table, so a caption changed there shows here
                // without touching the stored row. visible() is not asked for stored commands,
                // only for those on offer.
                m_lists.toolbar.append({e->caption, e->name, rs.value(r, u"imageno").toInt()});
                placed.insert(e->name);
            }
            rs.close();
        }
        // The separator is put first in the offered list whatever the tool bar already holds.
        m_lists.available = {{kSeparatorCaption, kSeparatorItem, -1}};
        m_lists.available += menuCommands([this](const QString &item) { return visible(item); }, placed);
        refill(-1, -1);
    }

    void fill(QTreeWidget *list, const QVector<ToolEntry> &entries, bool pictures, int current)
    {
        list->clear();
        for (const ToolEntry &e : entries) {
            // The second column carries the command's name and is hidden by EntryList's
            // constructor.
            auto *item = new QTreeWidgetItem(list, {e.caption, e.item});
            // An image number outside the loaded pictures shows no icon, but the entry keeps the
            // number and it is saved again unchanged.
            if (pictures && e.image >= 0 && e.image < m_images.size())
                item->setIcon(0, m_images[e.image]);
        }
        if (current >= 0 && current < list->topLevelItemCount()) {
            list->setCurrentItem(list->topLevelItem(current));
            list->scrollToItem(list->topLevelItem(current));
        } else {
            list->setCurrentItem(nullptr);
        }
    }

    void refill(int available, int toolbar)
    {
        // Clearing a tree and setting its current item both emit currentItemChanged. The flag
        // makes selected() ignore these, as it would otherwise switch buttons on while the views
        // are half built.
        m_filling = true;
        fill(m_available, m_lists.available, false, available);
        fill(m_toolbar, m_lists.toolbar, true, toolbar);
        m_filling = false;
        for (QPushButton *b : {m_add, m_remove, m_up, m_down, m_picture})
            b->setEnabled(false);
        // The signal for the new current row was swallowed above, so the buttons are set by hand.
        // If the index lies past the end, fill() has left no current row and selected() returns
        // with the buttons still disabled.
        if (toolbar >= 0)
            selected(true);
    }

    // The buttons follow the list whose current row changed last: a toolbar row enables remove,
    // up, down and, unless it is a separator, the picture, while an offered row enables add alone.
    void selected(bool inToolbar)
    {
        if (m_filling)
            return;
        QTreeWidget *list = inToolbar ? m_toolbar : m_available;
        const int i = row(list);
        if (i < 0)
            return;
        m_add->setEnabled(!inToolbar);
        m_remove->setEnabled(inToolbar);
        m_up->setEnabled(inToolbar);
        m_down->setEnabled(inToolbar);
        m_picture->setEnabled(inToolbar && !m_lists.toolbar[i].separator());
    }

    void move(int by)
    {
        const int i = row(m_toolbar);
        if (i < 0)
            return;
        // The index returned by moveOnToolbar becomes the current row, so the selection survives
        // the redraw.
        refill(-1, moveOnToolbar(m_lists, i, by));
    }

    void choosePicture()
    {
        const int i = row(m_toolbar);
        if (i < 0 || m_lists.toolbar[i].separator())
            return;
        PictureChooser d(m_images, m_lists.toolbar[i].image, this);
        RunDialog(&d);
        if (d.chosenEntry == -2)
            return;
        // Reverses the shift made in PictureChooser: entry 0 stores -1, entry 5 stores image 4.
        // Only the list in memory changes here.
        m_lists.toolbar[i].image = d.chosenEntry - 1;
        refill(-1, i);
    }

    void saveToolbar()
    {
        const int n = int(m_lists.toolbar.size());
        // Checked before the request is built, so a list that is too long costs no call to the
        // server. An empty tool bar passes and is sent with a count of 0.
        if (n > kToolbarEntries) {
            ShowMessage(this, kToolbarFull);
            return;
        }
        const qint64 me = clientContext().currentStaffId();
        QVariant head = requestOf({QStringLiteral("2"), n, me});
        // Columns and values are built for the same n entries and must stay in step with the count
        // in the head.
        QVariant columns = requestArray(toolbarColumnLists(n)),
                 values = requestArray(toolbarValueLists(m_lists.toolbar, me));
        const frames::WriteAnswer a = frames::callServer(
            [&](AppSrvDisp &d, QVariant &res) { return d.ISRP_CreateBill(head, columns, values, res); });
        // After a failure the dialog stays open with its lists untouched, so the operator can save
        // again.
        if (!frames::reportWrite(this, a, kSaveFailed))
            return;
        // Set before accept(), so code that runs when the dialog finishes already finds the mark.
        setProperty("saved", true);
        accept();
    }

    TForm_main *m_main;
    QVector<QIcon> m_images;
    ToolbarLists m_lists;
    EntryList *m_available;
    EntryList *m_toolbar;
    QPushButton *m_add, *m_remove, *m_up, *m_down, *m_picture;
    // True only while refill() redraws the views.
    bool m_filling = false;
    bool m_dragFromToolbar = false;
};

EntryList::EntryList(ToolbarConfig *dialog, bool toolbar, QWidget *parent)
    : QTreeWidget(parent), m_dialog(dialog), m_toolbar(toolbar)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    hideColumn(1);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Makes a plain drag propose a move; dropEvent() later replaces the action so that Qt itself
    // moves nothing.
    setDefaultDropAction(Qt::MoveAction);
    // The press comes before any drag that starts from the row, so the dialog knows the source
    // list by the time a drop arrives.
    connect(this, &QTreeWidget::itemPressed, this, [this] { m_dialog->dragStarted(m_toolbar); });
}

void EntryList::dropEvent(QDropEvent *e)
{
    e->ignore();
    // Drags from other widgets or from another program have no EntryList as source and stay
    // ignored.
    if (!dynamic_cast<EntryList *>(e->source()))
        return;
    // The row under the mouse; below the last row, the end of the list.
    const QModelIndex at = indexAt(e->position().toPoint());
    // With three rows, a drop on the second passes 1 and a drop below the last passes 3.
    m_dialog->drop(m_toolbar, at.isValid() ? at.row() : topLevelItemCount());
    // After a drag that ends as a move, Qt's item view removes the selected rows from the source
    // list. The dialog has already redrawn both views by now, so that removal would take rows out
    // of the new contents; reporting IgnoreAction prevents it.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
}

// The constant exists for its initialiser, which registers the form before main() runs. A request
// without a main window falls back to MainWindow().
const bool registered = registerForm({.formClass = "TForm_XT_Toolsbarconfig", .caption = "工具栏配置"},
                                     [](const FormRequest &r, QWidget *owner) -> QWidget * {
                                         return new ToolbarConfig(r.main ? r.main : MainWindow(), owner);
                                     });

} // namespace

} // namespace vendrel::client::admin
