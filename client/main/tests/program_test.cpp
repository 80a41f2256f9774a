// The program's own registration (what main() calls) against a real login: every menu
// command whose form the build contains opens that form, so that no form can be built
// and left unreachable.
#include "client/login/shell.h"
#include "client/main/formcheck.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/main/menutable.h"
#include "client/main/program.h"
#include "client/print/expressdialog.h"
#include "client/print/printreport.h"
#include "mainfixture.h"
#include "print/lib/printconfig.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace vendrel::client::testing {
extern const char *const kBuiltForms[];
}

namespace {

QSet<QString> builtForms()
{
    QSet<QString> s;
    for (const char *const *f = vendrel::client::testing::kBuiltForms; *f; ++f)
        s.insert(QString::fromLatin1(*f));
    return s;
}

class ClientProgram : public RealMainTest {};

} // namespace

TEST_P(ClientProgram, EveryMenuCommandWhoseFormIsBuiltOpensIt)
{
    RegisterClientProgram();
    vendrel::client::testing::Messages msgs; // answers the logout's question at the end
    printHost().dataFolder = dir.path(); // print.mdb of the test's own
    std::unique_ptr<QWidget> main(createMainWindow(*session, *files));
    auto *w = qobject_cast<TForm_main *>(main.get());
    ASSERT_NE(w, nullptr) << "the program opens its main window";
    w->show();

    const QSet<QString> built = builtForms();
    ASSERT_TRUE(built.contains(QStringLiteral("TForm_PR_PrintConfig")));
    // A built form that a menu command names but the program does not register, or a
    // command that opens nothing or another window than its form, fails.
    QStringList builtMenuForms;
    for (const MenuEntry &e : menuTable())
        if (e.kind == MenuKind::Command && built.contains(e.form) && !builtMenuForms.contains(e.form))
            builtMenuForms << e.form;
    const FormCheck c = checkMenuForms(*w, builtMenuForms);
    EXPECT_TRUE(c.failures.isEmpty()) << c.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(c.opened.size(), 4) << "报表配置, 快递单设置, 升级日志, 关于";
    EXPECT_FALSE(c.opened.filter(QStringLiteral("TForm_PR_PrintConfig")).isEmpty());
    w->close();
    printHost().dataFolder.clear();
}

// As the return-to-factory forms will: the waybill dialog through the registry, after
// a real login whose work region preselects the sender; recorded on the server and
// printed by the print library through the program's print host.
TEST_P(ClientProgram, AWaybillIsRecordedAndPrintedThroughTheProgramsPrintHost)
{
    RegisterClientProgram();
    server->exec(QStringLiteral("update aa_staff set workproid=330000, workcityid=330100 where staffid=1"));
    loginAgain();
    vendrel::client::testing::Messages msgs;

    // The program's folder: print definitions, the delivered templates, the divisions.
    QTemporaryDir folder;
    QString err;
    ASSERT_TRUE(print::PrintConfigStore::open(folder.path(), &err)) << err.toStdString();
    const QDir templates(QStringLiteral(VENDREL_TEMPLATES_DIR));
    QDir().mkpath(folder.filePath(QStringLiteral("Print")));
    for (const QString &f : templates.entryList({QStringLiteral("*.json")}, QDir::Files))
        QFile::copy(templates.filePath(f), folder.filePath(QStringLiteral("Print/") + f));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VENDREL_CITY_DB), folder.filePath(QStringLiteral("city.db"))));
    PrintHost &host = printHost();
    host.libraryFolder = QStringLiteral(VENDREL_PRINT_LIBRARY_DIR);
    host.dataFolder = folder.path();
    host.outputFile = folder.filePath(QStringLiteral("waybill.pdf"));

    std::unique_ptr<QWidget> main(createMainWindow(*session, *files));
    main->show();
    ASSERT_TRUE(bool(host.connection)) << "the login published the print host";

    FormRequest req;
    req.formClass = QStringLiteral("TForm_PR_Express");
    req.args = {{QStringLiteral("backid"), 60}};
    FormFactory make = FormRegistry::find(QString(), req.formClass);
    ASSERT_TRUE(bool(make));
    std::unique_ptr<QWidget> form(make(req, main.get()));
    auto *dlg = qobject_cast<TForm_PR_Express *>(form.get());
    ASSERT_NE(dlg, nullptr);
    dlg->prepare();
    EXPECT_EQ(dlg->senderProvince()->currentText(), QStringLiteral("浙江省"));
    EXPECT_EQ(dlg->senderCity()->currentText(), QStringLiteral("杭州市"));
    EXPECT_GT(dlg->senderDistrict()->count(), 1);

    dlg->templateBox()->setCurrentIndex(3);
    dlg->receiverProvince()->setCurrentIndex(dlg->receiverProvince()->findText(QStringLiteral("广东省")));
    dlg->receiverAdr()->setText(QStringLiteral("天河路1号"));
    dlg->receiverPhone()->setText(QStringLiteral("020-1234"));
    ASSERT_TRUE(dlg->confirm()) << msgs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(server->account()
                  .scalar(QStringLiteral("select collectionadr from aa_expressprint where expressprintid=?"),
                           {dlg->savedId()})
                  .toString(),
              QStringLiteral("天河路1号"));
    ASSERT_GT(QFileInfo(host.outputFile).size(), 0) << "printed";
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {host.outputFile, QStringLiteral("-")});
        p.waitForFinished(60000);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("天河路1号")));
    }

    form.reset();
    main->close();
    EXPECT_FALSE(bool(host.connection)) << "cleared when the login ended";
    host.libraryFolder.clear();
    host.dataFolder.clear();
    host.outputFile.clear();
}

VENDREL_LIVE_BACKENDS(ClientProgram);
