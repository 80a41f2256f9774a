// SPDX-License-Identifier: GPL-3.0-or-later
// The basic-choices dialog and the appearance picker as their openers use them: the
// results they hand back, their checks, leaving rules and texts.
#include "client/common/messages.h"
#include "client/main/formregistry.h"
#include "lookupstest.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>

using namespace vendrel;
using namespace lookupstest;

namespace {

// Each test builds a dialog through the form registry, queues a lambda in h.drivers that plays the
// user, and starts the dialog with RunDialog. The lambda fills boxes and presses buttons by object
// name, then returns the dialog's result. run hands the closed dialog back still alive, so the
// test can read Confirmed and the other result properties from it afterwards. Messages raised on
// the way are read from h, which the fixture shares between all dialogs of one test.
class Choices : public LookupForms {
protected:
    // Opens a dialog by class with the arguments, runs the driver, answers the dialog's
    // properties.
    std::unique_ptr<QWidget> run(const QString &formClass, const QVariantMap &args, Headless::Driver driver)
    {
        FormRequest r;
        r.formClass = formClass;
        r.args = args;
        std::unique_ptr<QWidget> w(FormRegistry::find({}, formClass)(r, nullptr));
        auto *d = qobject_cast<QDialog *>(w.get());
        EXPECT_NE(d, nullptr);
        // ASSERT_NE can't be used in a function that returns a value, so the failed cast is
        // recorded above and the function leaves here before RunDialog gets a null.
        if (!d)
            return w;
        // Queued before RunDialog, which is handed only the dialog and gets no driver of its own.
        h.drivers.push_back(std::move(driver));
        RunDialog(d);
        return w;
    }
    static QComboBox *box(QDialog *d, const char *name) { return d->findChild<QComboBox *>(name); }
    static QString labelText(QDialog *d, const char *name) { return d->findChild<QLabel *>(name)->text(); }
    // The control with the focus (an editable list, not its line edit).
    static QWidget *focused(QDialog *d)
    {
        // The dialog's own focusWidget also answers when its window is not the active one. An
        // editable list gives its line edit here, whose parent is the list; anything else, null
        // included, passes through unchanged.
        QWidget *f = d->focusWidget();
        return f && qobject_cast<QComboBox *>(f->parentWidget()) ? f->parentWidget() : f;
    }
    static void enter(QWidget *w)
    {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

} // namespace

// By kind of order: the labels, the categories with their values (免费 is 3 for repairs,
// 2 for installations), the required mode and category, the optional priority.
TEST_P(Choices, BasicChoicesByKindOfOrder)
{
    // The id is kept to compare with PriorityId in the last confirmed run.
    const qint64 urgent = seed("aa_priority", "priorityid", "紧急");
    const struct {
        int kind;
        const char *mode, *type;
        QStringList categories;
        int free;
    } kinds[] = {{0, "维修方式", "维修类别", {"保外", "保内", "售前", "免费"}, 3},
                 {1, "安装方式", "安装类别", {"保外", "保内", "免费"}, 2}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        // Drops the messages of the previous kind, so the list compared below holds this round's
        // three only.
        h.clear();
        auto w = run("TForm_AA_BasicChoice", {{"OrderKind", k.kind}}, [&](QDialog *d) {
            EXPECT_EQ(labelText(d, "Label11"), k.mode);
            EXPECT_EQ(labelText(d, "Label34"), k.type);
            QComboBox *mode = box(d, "BoxInstallmode"), *type = box(d, "BoxBillType"), *prio = box(d, "BoxPriority");
            QStringList categories;
            for (int i = 0; i < type->count(); ++i) {
                categories << type->itemText(i);
                // A category's value is its position in the list. That is why 免费 is 3 with four
                // categories and 2 where 售前 is absent.
                EXPECT_EQ(type->itemData(i).toInt(), i);
            }
            EXPECT_EQ(categories, k.categories);
            // Nothing is preselected, so the check for a missing category can be reached below.
            EXPECT_EQ(type->currentIndex(), -1);
            // Another entry stands at 0, ahead of the seeded priority. This driver never touches
            // the box, and PriorityId comes out as 0.
            EXPECT_EQ(prio->findText("紧急"), 1);
            EXPECT_EQ(focused(d), mode);
            mode->addItem("上门", 7); // a service mode of the opener's kind
            press(d, "BitBtn1");
            // Text that matches no item is refused just like an empty box: same message, and the
            // focus is back on the mode.
            mode->setEditText("不存在的方式");
            press(d, "BitBtn1");
            EXPECT_EQ(focused(d), mode);
            // With a listed mode the first check passes, and the next press stops at the category
            // instead.
            mode->setCurrentIndex(mode->findText("上门"));
            press(d, "BitBtn1");
            EXPECT_EQ(focused(d), type);
            type->setCurrentIndex(k.categories.indexOf("免费"));
            press(d, "BitBtn1");
            return d->result();
        });
        const QString mode = QString::fromUtf8(k.mode), type = QString::fromUtf8(k.type);
        // Three refused presses give three messages in order: mode empty, mode unknown, category
        // missing. The fourth press adds none.
        EXPECT_EQ(h.texts(), (QStringList{mode + "不能为空！", mode + "不能为空！", type + "不能为空！"}));
        EXPECT_TRUE(w->property("Confirmed").toBool());
        EXPECT_EQ(w->property("ServiceModeId").toLongLong(), 7);
        EXPECT_EQ(w->property("BillType").toInt(), k.free);
        EXPECT_EQ(w->property("PriorityId").toLongLong(), 0) << "no priority chosen is none";
    }
    // 保外 (0) is a category like the others; a chosen priority is handed back.
    auto w = run("TForm_AA_BasicChoice", {{"OrderKind", 0}}, [&](QDialog *d) {
        box(d, "BoxInstallmode")->addItem("送修", 9);
        // The item just added is the last one, whatever the list held before.
        box(d, "BoxInstallmode")->setCurrentIndex(box(d, "BoxInstallmode")->count() - 1);
        // Index 0 is a real choice and must not be taken for the -1 of an untouched list.
        box(d, "BoxBillType")->setCurrentIndex(0);
        box(d, "BoxPriority")->setCurrentIndex(1);
        press(d, "BitBtn1");
        return d->result();
    });
    EXPECT_TRUE(w->property("Confirmed").toBool());
    EXPECT_EQ(w->property("BillType").toInt(), 0);
    EXPECT_EQ(w->property("PriorityId").toLongLong(), urgent);
    // 退出 hands back nothing.
    w = run("TForm_AA_BasicChoice", {{"OrderKind", 1}}, [&](QDialog *d) {
        press(d, "BitBtn2");
        return d->result();
    });
    EXPECT_FALSE(w->property("Confirmed").toBool());
}

// 时限(天) and 业绩点: leaving the box, what is no number or a negative number becomes
// "0"; Enter goes mode, category, priority, 时限, 业绩点, 确定.
TEST_P(Choices, BasicChoicesNumbersAndEnterOrder)
{
    // The last case is a well-formed number too large for a double, and it is treated like text
    // that is no number.
    const struct {
        const char *typed, *left;
    } cases[] = {{"abc", "0"}, {"-1", "0"}, {"", "0"}, {"2.5", "2.5"}, {"3", "3"}, {"1e400", "0"}};
    auto w = run("TForm_AA_BasicChoice", {}, [&](QDialog *d) {
        for (const char *name : {"Edit12", "Edit14"}) {
            auto *e = d->findChild<QLineEdit *>(name);
            EXPECT_EQ(e->text(), "0");
            for (const auto &c : cases) {
                e->setText(QString::fromUtf8(c.typed));
                // setText does not emit editingFinished, so the signal is raised by hand to stand
                // for leaving the box.
                emit e->editingFinished();
                EXPECT_EQ(e->text(), QString::fromUtf8(c.left)) << name << " " << c.typed;
            }
        }
        // The last case left "0" in both boxes. Two different values are set so that TimeLimit and
        // Points could not be swapped unnoticed.
        d->findChild<QLineEdit *>("Edit12")->setText("2.5");
        d->findChild<QLineEdit *>("Edit14")->setText("3");
        QStringList order;
        QWidget *at = box(d, "BoxInstallmode");
        for (int i = 0; i < 5; ++i) {
            auto *combo = qobject_cast<QComboBox *>(at);
            // focused answers the list itself, but a user's key would arrive in its line edit, so
            // Enter is sent there when the list is editable.
            enter(combo && combo->isEditable() ? combo->lineEdit() : at);
            // The walk continues from wherever the focus really went. The fifth Enter lands on
            // BitBtn1, which gets no Enter itself, so the dialog stays open for the steps below.
            at = focused(d);
            order << at->objectName();
        }
        EXPECT_EQ(order, (QStringList{"BoxBillType", "BoxPriority", "Edit12", "Edit14", "BitBtn1"}));
        // Mode and category are both required, so they are filled in before the dialog can be
        // confirmed.
        box(d, "BoxInstallmode")->addItem("上门", 7);
        box(d, "BoxInstallmode")->setCurrentIndex(box(d, "BoxInstallmode")->count() - 1);
        box(d, "BoxBillType")->setCurrentIndex(1);
        press(d, "BitBtn1");
        return d->result();
    });
    EXPECT_TRUE(w->property("Confirmed").toBool());
    EXPECT_DOUBLE_EQ(w->property("TimeLimit").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(w->property("Points").toDouble(), 3);
}

// The picker lists the trimmed names that are not blank and hands back the ticked ones
// in list order joined by "、"; nothing ticked, or 退出, hands back nothing.
TEST_P(Choices, AppearancePickerTextAndBlankNames)
{
    for (const char *n : {"划痕", "  ", "", " 凹陷 ", "破损"})
        server->exec("insert into aa_face (name) values (?)", {QString::fromUtf8(n)});
    // PickKind 1 lists this table, PickKind 0 the one filled above.
    server->exec("insert into aa_affix (name) values ('遥控器')");
    // Rows are positions in the shown list, not in the table: of the five names inserted, two are
    // blank, so 破损 is row 2.
    auto tick = [](QDialog *d, const QList<int> &rows) {
        auto *list = d->findChild<QTreeWidget *>("ListView1");
        for (int r : rows)
            list->topLevelItem(r)->setCheckState(0, Qt::Checked);
    };
    QStringList shown;
    auto w = run("TForm_AA_FaceAffix_Select1", {{"PickKind", 0}}, [&](QDialog *d) {
        auto *list = d->findChild<QTreeWidget *>("ListView1");
        EXPECT_EQ(d->windowTitle(), "选择外观资料");
        EXPECT_EQ(list->headerItem()->text(0), "外观");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown << list->topLevelItem(i)->text(0);
        // Leaves out the middle row, so the joined text must skip 凹陷.
        tick(d, {0, 2});
        press(d, "BitBtn1");
        return d->result();
    });
    EXPECT_EQ(shown, (QStringList{"划痕", "凹陷", "破损"}));
    EXPECT_EQ(w->property("PickedText").toString(), "划痕、破损");
    EXPECT_TRUE(w->property("Confirmed").toBool());

    w = run("TForm_AA_FaceAffix_Select1", {{"PickKind", 0}}, [&](QDialog *d) {
        press(d, "BitBtn1");
        return d->result();
    });
    EXPECT_EQ(w->property("PickedText").toString(), "");
    w = run("TForm_AA_FaceAffix_Select1", {{"PickKind", 1}}, [&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "选择附件资料");
        EXPECT_EQ(d->findChild<QTreeWidget *>("ListView1")->headerItem()->text(0), "附件");
        // A row is ticked before 退出, which shows that the tick is discarded and not merely absent.
        tick(d, {0});
        press(d, "BitBtn2");
        return d->result();
    });
    EXPECT_EQ(w->property("PickedText").toString(), "");
    EXPECT_FALSE(w->property("Confirmed").toBool());
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

// googletest runs TEST_P bodies only for a suite that has been instantiated, so the fixture must
// be named here.
VENDREL_LIVE_BACKENDS(Choices);
