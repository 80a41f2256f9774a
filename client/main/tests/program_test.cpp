// The program's own registration (what main() calls) against a real login: every menu
// command whose form the build contains opens that form, so that no form can be built
// and left unreachable.
#include "client/login/shell.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/menutable.h"
#include "client/main/program.h"
#include "client/print/printreport.h"
#include "mainfixture.h"
#include "reallogin.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::RealLogin;

namespace vendrel::client::testing {
extern const char *const kBuiltForms[];
}

namespace {

bool isForm(const QWidget *w, const QString &formClass)
{
    return w && (w->objectName() == formClass ||
                 QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1) == formClass);
}

QSet<QString> builtForms()
{
    QSet<QString> s;
    for (const char *const *f = vendrel::client::testing::kBuiltForms; *f; ++f)
        s.insert(QString::fromLatin1(*f));
    return s;
}

} // namespace

TEST(ClientProgram, EveryMenuCommandWhoseFormIsBuiltOpensIt)
{
    RegisterClientProgram();
    RealLogin r;
    ASSERT_TRUE(r.start()) << r.why.toStdString();
    vendrel::client::testing::Messages msgs;
    printHost().dataFolder = r.dir.path(); // print.mdb of the test's own
    std::unique_ptr<QWidget> main(createMainWindow(r.s, *r.files));
    auto *w = qobject_cast<TForm_main *>(main.get());
    ASSERT_NE(w, nullptr) << "the program opens its main window";
    w->show();

    const QSet<QString> built = builtForms();
    ASSERT_TRUE(built.contains(QStringLiteral("TForm_PR_PrintConfig")));
    int opened = 0;
    for (const MenuEntry &e : menuTable()) {
        if (e.kind != MenuKind::Command || e.form.isEmpty())
            continue;
        SCOPED_TRACE((e.name + QLatin1Char(' ') + e.caption + QLatin1Char(' ') + e.form).toStdString());
        const bool registered = FormRegistry::has(e.name, e.form);
        if (built.contains(e.form))
            EXPECT_TRUE(registered) << "built but unreachable";
        if (!registered)
            continue;
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            seen = seen || isForm(d, e.form);
            d->done(QDialog::Rejected);
        });
        poll.start();
        w->runCommand(e.name);
        poll.stop();
        for (QMdiSubWindow *sub : w->mdiArea()->subWindowList())
            if (isForm(sub->widget(), e.form)) {
                seen = true;
                delete sub;
            }
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && isForm(top, e.form)) {
                seen = true;
                top->close();
            }
        EXPECT_TRUE(seen) << "the command opened its form";
        opened += seen ? 1 : 0;
    }
    EXPECT_GE(opened, 4) << "报表配置, 快递单设置, 升级日志, 关于";
    EXPECT_FALSE(msgs.texts().contains(NotAvailableText(QStringLiteral("报表配置"))));
    w->close();
    printHost().dataFolder.clear();
}
