// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard in a frame's window, on a window of plain boxes: it opens at the first
// box that takes typing, Tab and Shift+Tab pass over read-only boxes, a multi-line box
// hands Tab on, Esc in a list embedded in another window closes that window, Enter
// presses the focused button, a command held to a grid runs by its key only there, and
// Alt+Down presses the button of a grid cell.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/framecore.h"
#include "frametest.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using frametest::keyIn;
using vendrel::client::FormRequest;
using vendrel::client::frames::DialogRegistrar;
using vendrel::client::frames::FormCatalogue;
using vendrel::client::frames::FormInfo;
using vendrel::client::frames::FrameWindow;

namespace {

std::string focusName()
{
    const QWidget *f = QApplication::focusWidget();
    return f ? f->objectName().toStdString() : std::string("<nothing>");
}

template <typename T> T *box(QWidget *window, const char *name, bool readOnly = false)
{
    auto *w = new T(window);
    w->setObjectName(QString::fromLatin1(name));
    w->setReadOnly(readOnly);
    window->layout()->addWidget(w);
    return w;
}

// A hand-written dialog (no frame window) of plain boxes, opening on a read-only one.
class PlainDialog : public QDialog {
public:
    explicit PlainDialog(QWidget *owner) : QDialog(owner)
    {
        new QVBoxLayout(this);
        box<QLineEdit>(this, "code", true)->setFocus();
        box<QLineEdit>(this, "name");
        box<QDoubleSpinBox>(this, "total", true);
        box<QPlainTextEdit>(this, "memo");
        box<QLineEdit>(this, "remark");
        auto *ok = new QPushButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("ok"));
        layout()->addWidget(ok);
    }
};

const DialogRegistrar<PlainDialog> plainDialog([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_Test_KeysPlainDialog");
    info.testOnly = true;
    return info;
}());

} // namespace

TEST(FrameKeys, TabGoesOverReadOnlyBoxesAndOnFromAMultiLineBox)
{
    FrameWindow w(nullptr);
    new QVBoxLayout(&w);
    QLineEdit *code = box<QLineEdit>(&w, "code", true);
    box<QLineEdit>(&w, "name");
    box<QDoubleSpinBox>(&w, "total", true);
    auto *memo = box<QPlainTextEdit>(&w, "memo");
    box<QLineEdit>(&w, "remark");
    auto *ok = new QPushButton(QStringLiteral("确定"), &w);
    ok->setObjectName(QStringLiteral("ok"));
    w.layout()->addWidget(ok);
    code->setFocus(); // a shown value has the focus as the window opens
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    EXPECT_EQ(focusName(), "name") << "the window opens at the first box that takes typing";

    for (const char *expected : {"memo", "remark", "ok", "name"}) {
        keyIn(Qt::Key_Tab);
        EXPECT_EQ(focusName(), expected) << "Tab";
    }
    EXPECT_EQ(memo->toPlainText(), "") << "Tab in the multi-line box typed no tab";
    for (const char *expected : {"ok", "remark", "memo", "name"}) {
        keyIn(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focusName(), expected) << "Shift+Tab";
    }
}

TEST(FrameKeys, EscInAListEmbeddedInAWindowClosesThatWindow)
{
    FrameWindow outer(nullptr);
    new QVBoxLayout(&outer);
    auto *list = new FrameWindow(&outer);
    list->setWindowFlags(Qt::Widget);
    new QVBoxLayout(list);
    auto *search = box<QLineEdit>(list, "search");
    outer.layout()->addWidget(list);
    outer.show();
    QApplication::setActiveWindow(&outer);
    search->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(focusName(), "search");
    keyIn(Qt::Key_Escape);
    EXPECT_FALSE(outer.isVisible());
}

TEST(FrameKeys, ACommandHeldToTheGridRunsByItsKeyThereAndLeavesTheKeyToTheBoxes)
{
    FrameWindow w(nullptr);
    new QVBoxLayout(&w);
    QLineEdit *remark = box<QLineEdit>(&w, "remark");
    auto *grid = new QTableWidget(2, 2, &w);
    grid->setObjectName(QStringLiteral("grid"));
    w.layout()->addWidget(grid);
    auto *ok = new QPushButton(QStringLiteral("确定"), &w);
    ok->setObjectName(QStringLiteral("ok"));
    w.layout()->addWidget(ok);
    int cleared = 0;
    w.addCommand(QStringLiteral("deleteRows"), QStringLiteral("全部删除"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                 [&] { ++cleared; });
    w.holdCommandTo(QStringLiteral("deleteRows"), grid);
    ASSERT_NE(w.command(QStringLiteral("deleteRows")), nullptr) << "the window still finds its command";
    EXPECT_FALSE(w.actions().contains(w.command(QStringLiteral("deleteRows"))));
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();

    remark->setText(QStringLiteral("备注"));
    remark->selectAll();
    remark->setFocus();
    QApplication::processEvents();
    keyIn(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(remark->text(), QString()) << "Shift+Del cuts in the line";
    ok->setFocus();
    QApplication::processEvents();
    keyIn(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(cleared, 0) << "nor from a button";
    grid->setFocus();
    QApplication::processEvents();
    keyIn(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(cleared, 1) << "the key runs the command in the grid";
    w.command(QStringLiteral("deleteRows"))->trigger();
    EXPECT_EQ(cleared, 2);
}

// Enter on a focused button presses it (the Enter chains of the record windows end on
// the save buttons), and only that button; Enter in a box does not press a button.
TEST(FrameKeys, EnterPressesTheFocusedButton)
{
    FrameWindow w(nullptr);
    new QVBoxLayout(&w);
    QLineEdit *name = box<QLineEdit>(&w, "name");
    int saved = 0, cancelled = 0;
    const auto button = [&w](const char *objectName, const char *caption, int *count) {
        auto *b = new QPushButton(QString::fromUtf8(caption), &w);
        b->setObjectName(QString::fromLatin1(objectName));
        b->setAutoDefault(false);
        w.layout()->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, &w, [count] { ++*count; });
        return b;
    };
    QPushButton *save = button("save", "保存新增(&S)", &saved);
    QPushButton *cancel = button("cancel", "取消退出(&C)", &cancelled);
    w.show();
    QApplication::setActiveWindow(&w);
    name->setFocus();
    QApplication::processEvents();
    keyIn(Qt::Key_Return);
    EXPECT_EQ(saved + cancelled, 0) << "Enter in a box presses no button";
    save->setFocus();
    QApplication::processEvents();
    keyIn(Qt::Key_Return);
    EXPECT_EQ(saved, 1);
    keyIn(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(saved, 2) << "the keypad's Enter too";
    EXPECT_EQ(cancelled, 0);
    save->setEnabled(false);
    cancel->setFocus();
    QApplication::processEvents();
    keyIn(Qt::Key_Return);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(saved, 2);
}

TEST(FrameKeys, AHandWrittenDialogGoesByTheKeyboardAsAFrameWindowDoes)
{
    const FormInfo *info = FormCatalogue::find(QStringLiteral("TForm_Test_KeysPlainDialog"));
    ASSERT_NE(info, nullptr);
    FormRequest r;
    r.formClass = info->formClass;
    std::unique_ptr<QWidget> w(info->factory(r, nullptr));
    ASSERT_TRUE(w);
    w->show();
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();
    EXPECT_EQ(focusName(), "name") << "the dialog opens at the first box that takes typing";
    const std::vector<std::string> forth = {"memo", "remark", "ok", "name"};
    for (const std::string &next : forth) {
        keyIn(Qt::Key_Tab);
        EXPECT_EQ(focusName(), next);
    }
    // The box turned read-only after the dialog opened is passed too.
    w->findChild<QLineEdit *>(QStringLiteral("remark"))->setReadOnly(true);
    const std::vector<std::string> back = {"ok", "memo", "name"};
    for (const std::string &next : back) {
        keyIn(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focusName(), next);
    }
}

// The "…" button of a cell (a line's 仓库, 单价) is pressed by Alt+Down in its cell, as
// a box's list drops down: from the cell, also from the cell being typed into, whose
// text goes to the row first. Cells without a button, other keys and the button of
// another column run nothing, and the grid's own keys stay its own.
TEST(FrameKeys, AltDownPressesTheButtonOfTheCurrentCell)
{
    using vendrel::client::DataGrid;
    using vendrel::client::GridColumn;
    using vendrel::client::RowSet;
    using vendrel::client::frames::CellButtons;
    FrameWindow w(nullptr);
    new QVBoxLayout(&w);
    RowSet rows;
    rows.setFields({{QStringLiteral("goods")}, {QStringLiteral("store")}, {QStringLiteral("price")}});
    for (const char *goods : {"电视", "冰箱"})
        rows.setValue(rows.appendRow(), u"goods", QString::fromUtf8(goods));
    auto *grid = new DataGrid(&w);
    w.layout()->addWidget(grid);
    grid->setRowSet(&rows);
    GridColumn store = GridColumn::of(QStringLiteral("store"));
    store.readOnly = true;
    grid->setColumns({GridColumn::of(QStringLiteral("goods")), store, GridColumn::of(QStringLiteral("price"))});
    grid->setEditable(true);
    QStringList pressed;
    CellButtons::install(
        grid, {{.field = QStringLiteral("store"),
                .hint = QStringLiteral("选择仓库"),
                .run = [&](int row) { pressed << QStringLiteral("store %1").arg(row); }},
               {.field = QStringLiteral("price"), .hint = QStringLiteral("选择单价"), .run = [&](int row) {
                    pressed << QStringLiteral("price %1 %2").arg(row).arg(rows.value(row, u"price").toString());
                }}});
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    QTableView *view = grid->view();
    const QAbstractItemModel *m = view->model();
    view->setFocus();

    view->setCurrentIndex(m->index(1, grid->findColumn(QStringLiteral("store"))));
    keyIn(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("store 1")});
    EXPECT_EQ(view->currentIndex().row(), 1) << "Alt+Down is no move to the next row";

    pressed.clear();
    view->setCurrentIndex(m->index(0, grid->findColumn(QStringLiteral("goods"))));
    keyIn(Qt::Key_Tab);
    EXPECT_EQ(view->currentIndex(), m->index(0, grid->findColumn(QStringLiteral("store"))))
        << "Tab still goes on to the next cell";
    view->setCurrentIndex(m->index(0, grid->findColumn(QStringLiteral("goods"))));
    keyIn(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(pressed, QStringList{}) << "a cell without a button";

    view->setCurrentIndex(m->index(0, grid->findColumn(QStringLiteral("price"))));
    QTest::keyClicks(view, QStringLiteral("1"));
    ASSERT_NE(view->indexWidget(view->currentIndex()), nullptr) << "typing opens the cell";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    keyIn(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("price 0 12")}) << "the typed text is the row's before the button";
    EXPECT_EQ(view->indexWidget(view->currentIndex()), nullptr) << "the cell is closed";
    EXPECT_TRUE(view->hasFocus()) << "the focus is " << focusName();
}
