// SPDX-License-Identifier: GPL-3.0-or-later
#include "formcheck.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/menutable.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <functional>

namespace vendrel::client {

namespace {

// The names a window can show its form class by: its object name and its class.
QStringList formNamesOf(const QWidget *w)
{
    if (!w)
        return {};
    return {w->objectName(), QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1)};
}

// Answers every message as the cautious user does: "no" to a question, "cancel" where
// there is no "no", else the only button; records the text.
class CautiousAnswers {
public:
    QStringList texts;
    QStringList dialogForms; // names of the dialogs run through RunDialog (answered "cancel")
    CautiousAnswers()
    {
        m_oldMessages = setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                                                 QMessageBox::StandardButtons buttons) {
            texts << text;
            for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
                if (buttons & b)
                    return b;
            return QMessageBox::NoButton;
        });
        m_oldRunner = setDialogRunner([this](QDialog *d) {
            dialogForms << formNamesOf(d);
            return int(QDialog::Rejected);
        });
        m_oldFiles = setFileDialogHandler([](QWidget *, FileDialogKind, const QString &, const QString &,
                                             const QString &) { return QString(); });
        m_oldUrls = setDesktopUrlOpener([](const QUrl &) { return true; });
    }
    ~CautiousAnswers()
    {
        setMessageHandler(m_oldMessages);
        setDialogRunner(m_oldRunner);
        setFileDialogHandler(m_oldFiles);
        setDesktopUrlOpener(m_oldUrls);
    }
    CautiousAnswers(const CautiousAnswers &) = delete;
    CautiousAnswers &operator=(const CautiousAnswers &) = delete;

private:
    MessageHandler m_oldMessages;
    DialogRunner m_oldRunner;
    FileDialogHandler m_oldFiles;
    UrlOpener m_oldUrls;
};

QMdiArea *mdiOf(TForm_main &w) { return w.findChild<QMdiArea *>(QStringLiteral("MDIClient")); }

QSet<QWidget *> visibleTopLevels()
{
    QSet<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            out.insert(top);
    return out;
}

// How a window that a command opened was shown.
enum class Shown { Modal, Child, Window };

Shown shownAs(const QWidget *w)
{
    if (qobject_cast<const QMdiSubWindow *>(w->parentWidget()))
        return Shown::Child;
    if (qobject_cast<const QDialog *>(w) && w->isModal())
        return Shown::Modal;
    return Shown::Window;
}

QString shownText(Shown s)
{
    switch (s) {
    case Shown::Modal:
        return QStringLiteral("a modal dialog");
    case Shown::Child:
        return QStringLiteral("a child window");
    case Shown::Window:
        break;
    }
    return QStringLiteral("a window of its own");
}

// How the menu table says the command shows its form.
Shown shownFor(WindowKind kind)
{
    switch (kind) {
    case WindowKind::Modal:
        return Shown::Modal;
    case WindowKind::Child:
        return Shown::Child;
    case WindowKind::Single:
    case WindowKind::NewWindow:
    case WindowKind::None:
        break;
    }
    return Shown::Window;
}

// The visible top-level windows that show this form.
QList<QWidget *> windowsOf(const QString &form)
{
    QList<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && formNamesOf(top).contains(form))
            out << top;
    return out;
}

// What one command opened: any window (a modal dialog, a child window or a window of
// its own), whether one of them was the command's form, and what was wrong with the
// way it was shown.
struct Opened {
    bool any = false;
    bool ownForm = false;
    QStringList wrong;
};

// A second use of a command whose window is open, minimised first: a child window or
// the single window comes back (a child maximised) and nothing new opens; a command
// of new windows opens one more.
void useAgain(TForm_main &w, const MenuEntry &e, QStringList &wrong)
{
    QMdiArea *mdi = mdiOf(w);
    if (e.window == WindowKind::Child && mdi) {
        QMdiSubWindow *first = mdi->currentSubWindow();
        QTabBar *tabs = w.findChild<QTabBar *>(QStringLiteral("PageControlEx"));
        const QString tab = TForm_main::TabCaption(e.childCaption);
        if (!first || !first->widget() || !formNamesOf(first->widget()).contains(e.form)) {
            wrong << QStringLiteral("its window is not the active child");
            return;
        }
        if (first->windowTitle() != e.childCaption)
            wrong << QStringLiteral("its window is captioned \"%1\"").arg(first->windowTitle());
        if (!tabs || tabs->currentIndex() < 0 || tabs->tabText(tabs->currentIndex()) != tab)
            wrong << QStringLiteral("its tab is not the current one");
        const int children = mdi->subWindowList().size();
        const int tabCount = tabs ? tabs->count() : 0;
        first->showMinimized();
        w.FindOrActivateChild(TForm_main::kNavigationCaption);
        w.runCommand(e.name);
        if (mdi->subWindowList().size() != children || (tabs && tabs->count() != tabCount))
            wrong << QStringLiteral("a second use opened a second window");
        else if (mdi->currentSubWindow() != first || !first->isMaximized())
            wrong << QStringLiteral("a second use did not bring its minimised window back");
    } else if (e.window == WindowKind::Single) {
        const QList<QWidget *> open = windowsOf(e.form);
        if (open.size() != 1) {
            wrong << QStringLiteral("%1 windows of it are open").arg(open.size());
            return;
        }
        if (open.first()->windowTitle() != e.childCaption)
            wrong << QStringLiteral("its window is captioned \"%1\"").arg(open.first()->windowTitle());
        open.first()->showMinimized();
        w.runCommand(e.name);
        const QList<QWidget *> again = windowsOf(e.form);
        if (again.size() != 1)
            wrong << QStringLiteral("a second use opened a second window");
        else if (again.first()->isMinimized())
            wrong << QStringLiteral("a second use did not bring its minimised window back");
    } else if (e.window == WindowKind::NewWindow) {
        const int open = windowsOf(e.form).size();
        w.runCommand(e.name);
        if (windowsOf(e.form).size() != open + 1)
            wrong << QStringLiteral("a second use did not open another window");
    }
}

// Runs one command (twice: also its second use) and closes what it opened again.
Opened runAndClose(TForm_main &w, const MenuEntry &e, bool twice)
{
    Opened seen;
    runClosingWhatOpens(
        mdiOf(w),
        [&] {
            w.runCommand(e.name);
            if (twice)
                useAgain(w, e, seen.wrong);
        },
        [&](const QWidget *window) {
            seen.any = true;
            if (!formNamesOf(window).contains(e.form))
                return;
            seen.ownForm = true;
            const Shown s = shownAs(window);
            if (e.window != WindowKind::None && s != shownFor(e.window))
                seen.wrong << QStringLiteral("shown as ") + shownText(s) + QStringLiteral(", not as ") +
                                  shownText(shownFor(e.window));
            // A form told its caption (the classification trees) bears it.
            const QString caption = e.args.value(QStringLiteral("caption")).toString();
            if (!caption.isEmpty() && window->windowTitle() != caption)
                seen.wrong << QStringLiteral("its window is captioned \"%1\"").arg(window->windowTitle());
        });
    seen.wrong.removeDuplicates();
    return seen;
}

// The menu bar as the table gives it: every item under its menu and in its place,
// with its caption and its key.
void checkMenuBar(TForm_main &w, QStringList &failures)
{
    QHash<QString, QStringList> built;
    const std::function<void(const QList<QAction *> &, const QString &)> walk = [&](const QList<QAction *> &items,
                                                                                    const QString &menu) {
        for (QAction *a : items) {
            if (a->property("windowList").toBool())
                continue;
            built[menu] << a->objectName();
            const MenuEntry *e = menuEntry(a->objectName());
            if (!e) {
                failures << a->objectName() + QStringLiteral(" \"") + a->text() +
                                QStringLiteral("\": not in the menu table");
                continue;
            }
            if (e->kind == MenuKind::Separator ? !a->isSeparator() : a->text() != e->caption)
                failures << e->name + QStringLiteral(" is captioned \"") + a->text() + QStringLiteral("\", not \"") +
                                e->caption + QLatin1Char('"');
            if (a->shortcut() != e->shortcut)
                failures << e->name + QStringLiteral(" has the key \"") + a->shortcut().toString() +
                                QStringLiteral("\", not \"") + e->shortcut.toString() + QLatin1Char('"');
            if ((e->kind == MenuKind::TopMenu || e->kind == MenuKind::SubMenu) != bool(a->menu()))
                failures << e->name + QStringLiteral(": a menu and a command mixed up");
            if (a->menu())
                walk(a->menu()->actions(), a->objectName());
        }
    };
    walk(w.menuBar()->actions(), QString());
    QHash<QString, QStringList> expected;
    for (const MenuEntry &e : menuTable())
        expected[e.parent] << e.name;
    QStringList menus = expected.keys() + built.keys();
    menus.removeDuplicates();
    menus.sort();
    for (const QString &menu : menus)
        if (built.value(menu) != expected.value(menu))
            failures << (menu.isEmpty() ? QStringLiteral("the menu bar") : menu) + QStringLiteral(" holds ") +
                            built.value(menu).join(QLatin1Char(' ')) + QStringLiteral(", not ") +
                            expected.value(menu).join(QLatin1Char(' '));
}

// The menus of an operator of no administrator role: holding nothing he sees every
// entry but the administrators' and those that need a code he lacks; holding one hide
// code he loses the menu or the entry it names. The logged-in operator's menus are
// back afterwards.
void checkHiding(TForm_main &w, QStringList &failures)
{
    ClientContext &ctx = clientContext();
    const OperatorInfo loggedIn = ctx.op();
    const auto holding = [&](const QString &codes) {
        OperatorInfo op = loggedIn;
        op.administrator = false;
        op.roleText = QStringLiteral("业务员");
        op.rightCodes = codes;
        ctx.setOperator(op);
        w.ApplyMenuRights();
    };
    holding(QString());
    for (const MenuEntry &e : menuTable()) {
        const bool needsMore = e.hide == QLatin1String("admin") || e.hide.startsWith(QLatin1Char('!'));
        if (w.itemVisible(e.name) == needsMore)
            failures << e.name + QLatin1Char(' ') + e.caption +
                            (needsMore ? QStringLiteral(": shown") : QStringLiteral(": hidden")) +
                            QStringLiteral(" to an operator who holds no code");
    }
    for (const MenuEntry &e : menuTable()) {
        if (e.hide.isEmpty() || e.hide == QLatin1String("admin"))
            continue;
        const bool unless = e.hide.startsWith(QLatin1Char('!'));
        const QString code = unless ? e.hide.mid(1) : e.hide;
        holding(code);
        if (w.itemVisible(e.name) != unless)
            failures << e.name + QLatin1Char(' ') + e.caption +
                            (unless ? QStringLiteral(": hidden") : QStringLiteral(": shown")) +
                            QStringLiteral(" to an operator who holds only ") + code;
    }
    ctx.setOperator(loggedIn);
    w.ApplyMenuRights();
}

// The command's check, run as an operator of no administrator role who holds nothing
// and as one who holds only the command's code: a right opens only for the one who
// holds it, a restriction binds only the one who holds it, an administrator's command
// opens for neither. The logged-in operator is back afterwards.
void checkRights(TForm_main &w, const MenuEntry &e, CautiousAnswers &answers, FormCheck &out)
{
    struct Case {
        QString codes;
        bool opens;
    };
    QVector<Case> cases;
    switch (e.check) {
    case CheckKind::None:
        return;
    case CheckKind::Right:
        cases = {{QString(), false}, {e.code, true}};
        break;
    case CheckKind::Admin:
        cases = {{QString(), false}};
        break;
    case CheckKind::Restriction:
        cases = {{QString(), true}, {e.code, false}};
        break;
    }
    ClientContext &ctx = clientContext();
    const OperatorInfo loggedIn = ctx.op();
    const QString what = e.name + QLatin1Char(' ') + e.caption + QLatin1Char(' ') + e.form;
    for (const Case &c : cases) {
        OperatorInfo op = loggedIn;
        op.administrator = false;
        op.roleText = QStringLiteral("业务员");
        op.rightCodes = c.codes;
        ctx.setOperator(op);
        answers.texts.clear();
        answers.dialogForms.clear();
        const Opened opened = runAndClose(w, e, false);
        ctx.setOperator(loggedIn);
        const QString who = c.codes.isEmpty() ? QStringLiteral("an operator who holds no code")
                                              : QStringLiteral("an operator who holds only ") + c.codes;
        const bool refused = answers.texts.contains(kNoRightText);
        const bool ownForm = opened.ownForm || answers.dialogForms.contains(e.form);
        if (c.opens && refused)
            out.failures << what + QStringLiteral(": refused to ") + who;
        else if (c.opens && !e.form.isEmpty() && !ownForm)
            out.failures << what + QStringLiteral(": did not open for ") + who;
        else if (!c.opens && !refused)
            out.failures << what + QStringLiteral(": not refused to ") + who;
        else if (!c.opens && (opened.any || !answers.dialogForms.isEmpty()))
            out.failures << what + QStringLiteral(": refused to ") + who + QStringLiteral(" but opened a window");
    }
}

} // namespace

void runClosingWhatOpens(QMdiArea *mdi, const std::function<void()> &run,
                         const std::function<void(const QWidget *)> &opened)
{
    const QList<QMdiSubWindow *> childrenBefore = mdi ? mdi->subWindowList() : QList<QMdiSubWindow *>();
    const QSet<QWidget *> topsBefore = visibleTopLevels();
    // A modal dialog runs its own loop inside the command: it is closed from there.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        opened(d);
        d->done(QDialog::Rejected);
    });
    poll.start();
    run();
    poll.stop();
    if (mdi)
        for (QMdiSubWindow *sub : mdi->subWindowList())
            if (!childrenBefore.contains(sub)) {
                opened(sub->widget());
                delete sub;
            }
    for (QWidget *top : visibleTopLevels())
        if (!topsBefore.contains(top)) {
            opened(top);
            QPointer<QWidget> guard(top);
            top->close();
            if (guard && !guard->testAttribute(Qt::WA_DeleteOnClose))
                guard->deleteLater();
        }
    QApplication::processEvents();
}

FormCheck checkMenuForms(TForm_main &w, const QStringList &expectedForms)
{
    FormCheck out;
    for (const QString &form : expectedForms)
        if (!FormRegistry::has(QString(), form))
            out.failures << form + QStringLiteral(": registered in the sources, missing from the program");
    checkMenuBar(w, out.failures);
    checkHiding(w, out.failures);

    CautiousAnswers answers;
    for (const MenuEntry &e : menuTable()) {
        if (e.kind != MenuKind::Command)
            continue;
        const bool hasForm = !e.form.isEmpty() && FormRegistry::has(e.name, e.form);
        // The checks of the commands that run a routine of their own are tried too
        // (their questions are answered no).
        if (!hasForm) {
            if (e.form.isEmpty())
                checkRights(w, e, answers, out);
            continue;
        }
        const QString what = e.name + QLatin1Char(' ') + e.caption + QLatin1Char(' ') + e.form;
        answers.texts.clear();
        answers.dialogForms.clear();
        const Opened opened = runAndClose(w, e, true);
        const bool any = opened.any || !answers.dialogForms.isEmpty();
        const bool ownForm = opened.ownForm || answers.dialogForms.contains(e.form);
        for (const QString &t : answers.texts)
            out.messages << what + QStringLiteral(": ") + t;
        bool refused = false;
        for (const QString &t : answers.texts)
            refused = refused || t == NotAvailableText(e.caption) || t == NotAvailableText(e.childCaption) ||
                      t == kNoRightText;
        if (refused)
            out.failures << what + QStringLiteral(": refused (") + answers.texts.join(QLatin1Char('|')) + QLatin1Char(')');
        else if (!any)
            out.failures << what + QStringLiteral(": opened nothing");
        else if (!ownForm)
            out.failures << what + QStringLiteral(": opened another window than its form");
        else if (!opened.wrong.isEmpty())
            out.failures << what + QStringLiteral(": ") + opened.wrong.join(QStringLiteral("; "));
        else
            out.opened << what;
        checkRights(w, e, answers, out);
    }
    return out;
}

} // namespace vendrel::client
