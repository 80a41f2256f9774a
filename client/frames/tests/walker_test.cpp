// SPDX-License-Identifier: GPL-3.0-or-later
// The form walker: every declared form of every area, opened offscreen against a real
// server with a fresh account set. For each form: its query answers and its rows hold
// every declared column; every editor field is a column of the table written, text
// fields with a byte limit that the column holds; every command is bound; an operator
// without rights finds the writing commands disabled, and the rights the lists' writing
// commands test and the rights that open a form are the ones the server writes the
// table and answers the rows with; the form closes without a message. Then every
// form used over a few seeded rows of each table (refreshed, paged, sorted, a row
// chosen, its viewer, editor and new record left, the commands that write nothing
// run), every question answered No: no crash, no hang, no server error-log line,
// no "not available yet" text, no message that is empty or a database's own text, no
// question to save a row opened and left untouched, no Qt warning of a bad model index
// or a missing slot; the same as an operator with browse rights only (held to a store,
// a department and his own business, his lists scoped so) and as one without rights.
// And the coverage of the menu: every form class of the menu table is
// registered or on the not-yet list, no listed class is registered, and every
// registered form is reached from the menu or says from where.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/billlist.h"
#include "client/frames/framecore.h"
#include "client/frames/querydesk.h"
#include "client/frames/recordeditor.h"
#include "client/main/formregistry.h"
#include "client/main/menutable.h"
#include "client/main/printing.h"
#include "client/print/printreport.h"
#include "client/reports/reportframe.h"
#include "client/session/directlogin.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "server/core/clock.h"
#include "server/core/gatecache.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/serverfixture.h"
#include "server/queries/catalogue.h"
#include "shippeddata.h"
#include "walkrows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <utility>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServer;
using vendrel::client::testing::LiveServerTest;
using vendrel::client::testing::plainCaption;
using vendrel::client::testing::seedFormRows;
using vendrel::client::testing::Use;
using vendrel::client::testing::useOf;

using vendrel::client::testing::ShippedDataFolder;

namespace {

QSet<QString> menuForms()
{
    QSet<QString> out;
    for (const MenuEntry &e : menuTable())
        if (e.kind == MenuKind::Command && !e.form.isEmpty())
            out.insert(e.form);
    return out;
}

// The not-yet list: one form class a line.
QStringList notYet() { return readFormsFile(QStringLiteral(VENDREL_FORMS_NOT_YET)).value_or(QStringList()); }

bool isTextKind(FieldKind k) { return k == FieldKind::Text || k == FieldKind::Memo; }

const QStringList kWritingCommands = {cmd::add, cmd::edit, cmd::remove, cmd::removeAll, cmd::exportRows};

class FormWalker : public LiveServerTest {
protected:
    // The forms find the shipped regions file where the program keeps it.
    ShippedDataFolder m_data;
    // The form as its menu entry makes it, not yet shown.
    static std::unique_ptr<QWidget> makeForm(const FormInfo &info)
    {
        return vendrel::client::testing::makeFromTheMenu(info);
    }
    std::unique_ptr<QWidget> openForm(const FormInfo &info)
    {
        std::unique_ptr<QWidget> w = makeForm(info);
        if (w)
            w->show();
        return w;
    }
    // The walk through the forms (below): a few rows seeded in every table the forms
    // list or write, then the forms that take accepts (all without it) used as the
    // published session's operator.
    void walkForms(const std::function<bool(const FormInfo &)> &take = {});
    Headless h;
};

// ---------------------------------------------------------------- the walk through the forms

// Qt's warnings of a bad model index or a missing slot or signal, while installed.
class QtWarnings {
public:
    QtWarnings()
    {
        s_list = &m_list;
        s_previous = qInstallMessageHandler(&QtWarnings::record);
    }
    ~QtWarnings()
    {
        qInstallMessageHandler(s_previous);
        s_list = nullptr;
        s_previous = nullptr;
    }
    QStringList take() { return std::exchange(m_list, {}); }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        const bool index = msg.contains(u"index", Qt::CaseInsensitive) && msg.contains(u"model", Qt::CaseInsensitive);
        const bool wiring = msg.contains(u"No such slot") || msg.contains(u"No such signal") ||
                            msg.contains(u"QObject::connect");
        if (s_list && type != QtDebugMsg && type != QtInfoMsg && (index || wiring))
            *s_list << msg;
        if (s_previous)
            s_previous(type, context, msg);
    }
    static inline QStringList *s_list = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_list;
};

// A hang guard: a step that has not handed over to the next one within the limit ends
// the run with the form and the step on stderr (a crash says as much by itself).
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void at(const QString &form, const QString &step)
    {
        std::lock_guard lock(m_mutex);
        m_where = (form + QStringLiteral(": ") + step).toStdString();
        if (m_trace)
            std::fprintf(stderr, "walk %s\n", m_where.c_str());
        ++m_steps;
        m_wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            const quint64 steps = m_steps;
            if (m_wake.wait_for(lock, m_limit, [&] { return m_done || m_steps != steps; }))
                continue;
            std::fprintf(stderr, "the form walk hangs at %s\n", m_where.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }
    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_where;
    quint64 m_steps = 0;
    bool m_done = false;
    bool m_trace = qEnvironmentVariableIsSet("VENDREL_WALK_TRACE");
    std::thread m_thread;
};

} // namespace

TEST_P(FormWalker, OpensEveryDeclaredForm)
{
    ASSERT_FALSE(FormCatalogue::all().isEmpty());
    auto gate = server::gatecache::forConnection(server->account());
    for (const FormInfo &info : FormCatalogue::all()) {
        SCOPED_TRACE(info.formClass.toStdString());
        h.clear();
        // The query answers, with every declared column.
        RowSet rows;
        if (info.query > 0) {
            ASSERT_TRUE(OpenQuery(rows, queryRequest(1, 0, info.query, 1, info.condition)));
            for (const QString &c : info.columns)
                EXPECT_GE(rows.fieldIndex(c), 0) << "column " << c.toStdString() << " of query " << info.query;
        }
        // Editor fields are columns of the table, text fields within the column's size.
        if (!info.table.isEmpty()) {
            const gate::Catalogue::Table *t = gate->catalogue().table(info.table.toLower());
            ASSERT_NE(t, nullptr) << "table " << info.table.toStdString();
            EXPECT_NE(t->column(info.key.toLower()), nullptr) << "key " << info.key.toStdString();
            for (const EditorField &f : info.fields) {
                const gate::Column *c = t->column(f.field.toLower());
                // A box only shown (never sent) may show a column of the list's row that the
                // table does not hold (the author's name): it is one of the query's columns.
                if (!c && f.readOnly) {
                    if (info.query > 0)
                        EXPECT_GE(rows.fieldIndex(f.field), 0) << "shown field " << f.field.toStdString();
                    continue;
                }
                ASSERT_NE(c, nullptr) << "field " << f.field.toStdString();
                if (isTextKind(f.kind) && f.derivedFrom.isEmpty() && !f.readOnly && c->size > 0) {
                    EXPECT_GT(f.maxBytes, 0) << "field " << f.field.toStdString() << " needs a byte limit";
                    EXPECT_LE(f.maxBytes, c->size) << "field " << f.field.toStdString();
                }
            }
        }
        // Opened, every command bound, closed without a message.
        auto w = openForm(info);
        ASSERT_TRUE(w);
        for (QAction *a : w->findChildren<QAction *>())
            if (!a->isSeparator() && !a->objectName().isEmpty() && a->property("bound").isValid())
                EXPECT_TRUE(a->property("bound").toBool()) << "command " << a->objectName().toStdString();
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_P(FormWalker, WritingCommandsNeedTheirRights)
{
    loginOperator({});
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.rightItem.isEmpty())
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        std::unique_ptr<QWidget> w = makeForm(info);
        ASSERT_TRUE(w);
        for (QAction *a : w->findChildren<QAction *>())
            if (kWritingCommands.contains(a->objectName()))
                EXPECT_FALSE(a->isEnabled()) << "command " << a->objectName().toStdString();
    }
}

// The rights a list's 新增, 修改, 删除 and 全部删除 test are rights the server writes its
// table with: a clerk holding the code the list tests is not refused the write, nor is
// a clerk holding the server's code refused by the list (the generic writes go by the
// table's rule; a rule naming every operator takes any code).
TEST_P(FormWalker, ListCommandsTestRightsTheServerWritesTheirTableWith)
{
    namespace tables = server::tables;
    const struct {
        QString command;
        QString Rights::*code;
        QStringList tables::Rule::*allowed;
    } kCommands[] = {{cmd::add, &Rights::add, &tables::Rule::add},
                     {cmd::edit, &Rights::change, &tables::Rule::change},
                     {cmd::remove, &Rights::remove, &tables::Rule::remove},
                     {cmd::removeAll, &Rights::remove, &tables::Rule::remove}};
    int checked = 0;
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.table.isEmpty() || info.rightItem.isEmpty())
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        std::unique_ptr<QWidget> w = makeForm(info);
        ASSERT_TRUE(w);
        const tables::Rule *rule = tables::Registry::instance().find(info.table.toLower());
        const Rights rights = Rights::item(info.rightItem);
        for (const auto &c : kCommands) {
            if (!w->findChild<QAction *>(c.command))
                continue;
            ++checked;
            ASSERT_NE(rule, nullptr) << "table " << info.table.toStdString() << " has no rule";
            const QStringList &allowed = rule->*c.allowed;
            EXPECT_TRUE(allowed.contains(rights.*c.code) || allowed.contains(tables::kAnyOperator))
                << c.command.toStdString() << " tests " << (rights.*c.code).toStdString() << ", the server writes "
                << info.table.toStdString() << " for " << allowed.join(QLatin1Char(',')).toStdString();
        }
    }
    EXPECT_GT(checked, 100);
}

// A form whose rows a numbered query keeps to the holders of some rights is opened by
// one of them: its menu entry's right and its own browse right are rights the query
// answers, so that no clerk is offered a list whose rows he is then refused.
TEST(FormRights, TheRightsThatOpenAFormAreRightsItsQueryAnswers)
{
    int checked = 0;
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.query <= 0)
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        const server::queries::Entry *e = server::queries::Catalogue::instance().find(info.query);
        ASSERT_NE(e, nullptr) << "query " << info.query;
        if (e->readRights.isEmpty())
            continue;
        QStringList opening;
        if (!info.rightItem.isEmpty())
            opening << Rights::item(info.rightItem).browse;
        for (const MenuEntry &m : menuTable())
            if (m.form == info.formClass && m.check == CheckKind::Right)
                opening << m.code;
        for (const QString &code : opening) {
            ++checked;
            EXPECT_TRUE(e->readRights.contains(code))
                << "opened by " << code.toStdString() << ", query " << info.query << " answers "
                << e->readRights.join(QLatin1Char(',')).toStdString();
        }
    }
    EXPECT_GT(checked, 5);
}

// A list's system layout, made with every account set, holds the list's declared
// columns in order with the standard values as the user values; a form number that no
// list declares has no columns. On a difference the message lists the declaration as
// rows of the server's table of system columns.
TEST_P(FormWalker, SystemLayoutsHoldTheListsDeclaredColumns)
{
    QMap<int, QVector<Column>> declared;
    QMap<int, QString> declaredBy;
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.layoutForm <= 0 || info.testOnly)
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        if (declared.contains(info.layoutForm)) {
            const QVector<Column> &first = declared.value(info.layoutForm);
            EXPECT_EQ(first.size(), info.layoutColumns.size()) << "form number " << info.layoutForm << " is also "
                                                                 << declaredBy.value(info.layoutForm).toStdString();
            continue;
        }
        declared.insert(info.layoutForm, info.layoutColumns);
        declaredBy.insert(info.layoutForm, info.formClass);
    }
    ASSERT_FALSE(declared.isEmpty());
    RowSet layouts;
    ASSERT_TRUE(OpenQuery(layouts, queryRequest(0, 0, 142, 1, QStringLiteral(" a.gridid<100"))));
    QSet<int> systemForms;
    for (int r = 0; r < layouts.rowCount(); ++r)
        systemForms.insert(layouts.value(r, u"formid").toInt());
    for (int form : systemForms) {
        SCOPED_TRACE("form number " + std::to_string(form));
        RowSet rows;
        ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 143, 1, QStringLiteral(" a.gridid=") + QString::number(form))));
        QStringList seeded, expected, table;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const auto v = [&](const char16_t *f) { return rows.value(r, QStringView(f)).toString(); };
            seeded << QStringList{v(u"fieldenname"), v(u"fieldchname"), v(u"fieldwidth"), v(u"defaultorder"),
                                  v(u"defaultvisible"), v(u"userdefname"), v(u"fielduserwidth"), v(u"userorder"),
                                  v(u"isvisible")}
                          .join(QLatin1Char('|'));
        }
        const QVector<Column> cols = declared.value(form);
        for (int i = 0; i < cols.size(); ++i) {
            const Column &c = cols[i];
            const QString title = c.title.isEmpty() ? c.field : c.title, width = QString::number(c.width),
                          order = QString::number(i + 1);
            expected << QStringList{c.field, title, width, order, QStringLiteral("1"), title, width, order,
                                    QStringLiteral("1")}
                            .join(QLatin1Char('|'));
            table << QStringLiteral("    {%1, \"%2\", \"%3\", %4},").arg(form).arg(c.field, title).arg(c.width);
        }
        EXPECT_EQ(seeded, expected) << (cols.isEmpty() ? QStringLiteral("no list declares this form number")
                                                       : declaredBy.value(form) + QStringLiteral(" declares:\n") +
                                                             table.join(QLatin1Char('\n')))
                                           .toStdString();
    }
    for (auto it = declared.cbegin(); it != declared.cend(); ++it)
        EXPECT_TRUE(systemForms.contains(it.key())) << "no system layout of form number " << it.key();
}

namespace {

// Whether a message shown to the operator is a database's or a driver's own text (or
// none at all) rather than one of the program's: what a refusal must never show.
bool unreadable(const QString &text)
{
    static const QRegularExpression raw(
        QStringLiteral("error|sql|syntax|constraint|violat|exception|no such|relation|column|duplicate key|"
                       "driver|unique|null value|permission denied"),
        QRegularExpression::CaseInsensitiveOption);
    return text.trimmed().isEmpty() || raw.match(text).hasMatch();
}

} // namespace

void FormWalker::walkForms(const std::function<bool(const FormInfo &)> &take)
{
    // The forms the program registers itself (the work orders' advanced query), for the
    // walk only: the coverage test reads the areas' forms.
    struct ProgramForms {
        QStringList before = FormRegistry::formClasses();
        ProgramForms() { RegisterPrintForms(); }
        ~ProgramForms()
        {
            for (const QString &f : FormRegistry::formClasses())
                if (!before.contains(f))
                    FormRegistry::unregisterForm(f);
        }
    } programForms;
    // The workstation's clock and the server's on the day of the last seeded row, so that
    // the lists of today and of this month show rows.
    const QDateTime now(QDate(2026, 1, 3), QTime(12, 0));
    const ClockStandsStill clock(now);
    server->clock().set(now);
    QTemporaryDir files;
    int logLines = int(server->fixture().errorLogLines().size());
    QtWarnings warnings;
    Watchdog watchdog(std::chrono::seconds(120));
    h.unanswered = QMessageBox::No;
    int exported = 0;
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.testOnly || (take && !take(info)))
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        h.clear();
        qsizetype said = 0; // the messages shown before the step
        const auto step = [&](const QString &what) {
            if (qEnvironmentVariableIsSet("VENDREL_WALK_TRACE"))
                for (; said < h.shown.size(); ++said)
                    std::fprintf(stderr, "walk %s said %s\n", qPrintable(info.formClass), qPrintable(h.shown[said].text));
            watchdog.at(info.formClass, what);
        };
        step(QStringLiteral("open"));
        std::unique_ptr<QWidget> owned = openForm(info);
        ASSERT_TRUE(owned);
        QPointer<QWidget> w = owned.get();
        QApplication::processEvents();
        const auto run = [&](QAction *a) {
            if (!w || !a || !a->isEnabled())
                return;
            step(a->objectName() + QLatin1Char('=') + a->text());
            h.files = {QDir(files.path()).filePath(QStringLiteral("walk%1.xlsx").arg(++exported))};
            a->trigger();
            QApplication::processEvents();
        };
        const auto named = [&](const QString &name) { return w ? w->findChild<QAction *>(name) : nullptr; };
        const auto commands = [&](Use use) {
            QVector<QPointer<QAction>> out;
            if (w)
                for (QAction *a : w->findChildren<QAction *>())
                    if (!a->isSeparator() && !a->objectName().isEmpty() && useOf(plainCaption(a)) == use)
                        out << a;
            return out;
        };
        run(named(cmd::refresh));
        for (const char *page : {"next", "last", "first"})
            run(named(QString::fromLatin1(page)));
        // Each grid shown sorted by each visible column, twice; then a row chosen.
        if (w)
            for (const QPointer<DataGrid> grid : w->findChildren<DataGrid *>()) {
                if (!grid || !grid->isVisible())
                    continue;
                step(QStringLiteral("sort %1 of %2 rows").arg(grid->objectName()).arg(grid->model()->rowCount()));
                for (int c : grid->visibleColumns())
                    for (int twice = 0; twice < 2 && grid; ++twice) {
                        emit grid->view()->horizontalHeader()->sectionClicked(c);
                        QApplication::processEvents();
                    }
                if (grid && grid->model()->rowCount() > 0 && !grid->visibleColumns().isEmpty()) {
                    step(QStringLiteral("choose a row of ") + grid->objectName());
                    const int row = std::min(1, grid->model()->rowCount() - 1);
                    grid->view()->setCurrentIndex(grid->model()->index(row, grid->visibleColumns().first()));
                    QApplication::processEvents();
                }
            }
        // Each page of each tab control shown (a list's lower tabs load their rows).
        if (w)
            for (const QPointer<QTabWidget> tabs : w->findChildren<QTabWidget *>()) {
                for (int i = 0; tabs && tabs->isVisible() && i < tabs->count(); ++i) {
                    step(QStringLiteral("page %1 of %2").arg(tabs->tabText(i), tabs->objectName()));
                    tabs->setCurrentIndex(i);
                    QApplication::processEvents();
                }
                if (tabs && tabs->count() > 0)
                    tabs->setCurrentIndex(0);
            }
        // A record opened on a stored row and left untouched closes without asking to be saved.
        for (const QPointer<QAction> &a : commands(Use::Viewer)) {
            const QStringList before = h.texts();
            const QString caption = a ? a->text() : QString();
            run(a);
            const QStringList said = h.texts().mid(before.size());
            EXPECT_FALSE(said.contains(kAskSaveChanges))
                << caption.toStdString() << " of an untouched row asks to save";
        }
        for (const QPointer<QAction> &a : commands(Use::New))
            run(a);
        for (const QPointer<QAction> &a : commands(Use::Look))
            if (a && a->objectName() != cmd::refresh)
                run(a);
        for (const QPointer<QAction> &a : commands(Use::Export))
            run(a);
        // A list's search in each of its modes with a text that needs quoting.
        if (QPointer<QComboBox> modes = w ? w->findChild<QComboBox *>(QStringLiteral("ComboBox1")) : nullptr) {
            QLineEdit *text = w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            QAction *search = named(QStringLiteral("search"));
            for (int i = 0; text && search && modes && i < modes->count(); ++i) {
                modes->setCurrentIndex(i);
                text->setText(QStringLiteral("walk'1%_"));
                run(search);
                if (!w)
                    break;
            }
        }
        step(QStringLiteral("close"));
        if (w)
            w->close();
        QApplication::processEvents();
        if (!w) // the form deleted itself on closing
            (void)owned.release();
        owned.reset();
        for (const QString &text : h.texts()) {
            EXPECT_FALSE(text.contains(u"功能尚未开放")) << text.toStdString();
            EXPECT_FALSE(unreadable(text)) << "shown: \"" << text.toStdString() << '"';
        }
        step(QStringLiteral("closed"));
        const QStringList bad = warnings.take();
        EXPECT_TRUE(bad.isEmpty()) << bad.join(QLatin1Char('\n')).toStdString();
        const QStringList log = server->fixture().errorLogLines().mid(logLines);
        EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
        logLines += int(log.size());
    }
}

namespace {

// Whether a non-administrator reaches the form: all but those the menu opens for
// administrators only (the server refuses their reads to anyone else, as requests the
// program never sends).
bool forOperators(const FormInfo &info)
{
    if (!info.reachedFrom.isEmpty())
        return true;
    bool inMenu = false, open = false;
    for (const MenuEntry &e : menuTable())
        if (e.kind == MenuKind::Command && e.form == info.formClass) {
            inMenu = true;
            open = open || e.hide != u"admin";
        }
    return !inMenu || open;
}

// The keys of a numbered query's rows as the published session's operator reads them,
// those whose column holds the value only when a column is given.
QList<qint64> keysOf(int query, const QString &condition, const QString &key, const QString &column = {},
                     const QVariant &value = {})
{
    RowSet rows;
    if (!OpenQuery(rows, queryRequest(0, 0, query, 1, condition)))
        return {-1};
    QList<qint64> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (column.isEmpty() || rows.value(r, column).toLongLong() == value.toLongLong())
            out << rows.value(r, key).toLongLong();
    return out;
}

} // namespace

// Every declared form used as an administrator would look around in it, over a few rows
// in every table the forms list or write: refreshed; a list paged to the next, last and
// first page, sorted by each visible column of each grid shown (twice), a row chosen, each
// page of its tabs shown, its viewer or editor opened and left, a new record started and
// left; then every command that writes nothing (查询, 刷新, 高级查询 and such dialogs, 导出
// into a file of the test's folder, 操作日志, 在线帮助), and a list's search in each mode
// with a text that needs quoting. Every question is answered No, every modal dialog closed as
// the user's Esc would. Nothing crashes or hangs, the server logs no error, no command
// says it is not there yet, Qt warns of no bad model index and no missing slot.
//
// Left out, as they write or reach out of the program: 保存, 审核 and their kin, 删除,
// 全部删除, the batch updates (更新…, 批量调价), the workflow steps of the service and
// engineering desks (派工, 完工, 结算 …), the quoting menus (引用…, whose pickers take
// rows into a bill), 打印 (prints through the print library and counts the print on the
// bill), 发送短信 and other messages (sent through the SMS gateway), imports (从Excel导入 …),
// 播放录音 (runs a player), the pickers' 确定 (hands rows back to no caller) and a double
// click on a row (the batch dialogs run their step on it).
TEST_P(FormWalker, UsesEveryDeclaredForm)
{
    seedFormRows(*server);
    walkForms();
}

// The same walk as operators who are not administrators, over the same rows. One holds
// only the browse rights of the forms (no right to add, change, delete, audit or export),
// is held to one store and one department and sees only his own business as salesman and
// as technician; the other holds no right code at all. Every refusal either meets is the
// program's readable text; the lists the server scopes show him only his store's, his own
// or (without the own-business restriction) his department's rows. The forms the menu
// opens for administrators only are left out; the operator without rights walks a third.
TEST_P(FormWalker, UsesEveryDeclaredFormAsAnOperatorWithBrowseRightsOnly)
{
    seedFormRows(*server);
    QSet<QString> browse = {QStringLiteral("2700202"), QStringLiteral("2700302")};
    for (const FormInfo &info : FormCatalogue::all())
        if (!info.rightItem.isEmpty())
            browse.insert(Rights::item(info.rightItem).browse);
    for (const MenuEntry &e : menuTable())
        if (e.check == CheckKind::Right && e.code.endsWith(u"02")) // not the restrictions of its entries
            browse.insert(e.code);
    const QString pw = QStringLiteral("op-pw");
    const qint64 op = server->addOperator(QStringLiteral("浏览员"), pw, browse.values());
    const qint64 store =
        server->insert(QStringLiteral("insert into aa_store (name, namecode, useflag) values ('walk store', 'WS', 0)"),
                       {}, QStringLiteral("storeid"));
    const qint64 department = server->insert(
        QStringLiteral("insert into aa_department (name, namecode, useflag) values ('walk department', 'WD', 0)"), {},
        QStringLiteral("departmentid"));
    server->exec(QStringLiteral("insert into aa_staffstore (staffid, storeid) values (?, ?)"), {op, store});
    server->exec(QStringLiteral("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)"),
                 {op, department});
    // Among the seeded rows one stock row of his store, one sale of his (of another
    // department) and one sale of his department (another salesman's).
    const auto first = [&](const char *sql) { return server->scalar(QString::fromLatin1(sql)).toLongLong(); };
    server->exec(QStringLiteral("update aa_partstore set storeid=? where partstoreid=?"),
                 {store, first("select min(partstoreid) from aa_partstore")});
    const qint64 ownSale = first("select min(saleid) from ss_sale"),
                 departmentSale = first("select max(saleid) from ss_sale");
    ASSERT_NE(ownSale, departmentSale);
    server->exec(QStringLiteral("update ss_sale set salesmanid=? where saleid=?"), {op, ownSale});
    server->exec(QStringLiteral("update ss_sale set departmentid=? where saleid=?"), {department, departmentSale});
    const QString stockCondition = FormCatalogue::find(QStringLiteral("TForm_AA_GoodsItem_PartStock"))->condition;
    const QList<qint64> storeRows =
        keysOf(116, stockCondition, QStringLiteral("partstoreid"), QStringLiteral("storeid"), store);
    ASSERT_EQ(storeRows.size(), 1);
    ASSERT_EQ(keysOf(59, QString(), QStringLiteral("saleid")).size(), 3);

    QString why;
    session->logout();
    session = server->login(op, pw, &why);
    ASSERT_TRUE(session) << why.toStdString();
    walkForms(forOperators);
    EXPECT_EQ(keysOf(116, stockCondition, QStringLiteral("partstoreid")), storeRows);
    EXPECT_EQ(keysOf(59, QString(), QStringLiteral("saleid")), QList<qint64>{ownSale});
    // Without the own-business restriction his department's orders.
    server->exec(QStringLiteral("delete from xt_authoritydetail where tablecode='2700202'"));
    session->logout();
    session = server->login(op, pw, &why);
    ASSERT_TRUE(session) << why.toStdString();
    EXPECT_EQ(keysOf(59, QString(), QStringLiteral("saleid")), QList<qint64>{departmentSale});
}

TEST_P(FormWalker, UsesEveryDeclaredFormAsAnOperatorWithoutRights)
{
    seedFormRows(*server);
    loginOperator({});
    // A fixed third of the forms, every third in the catalogue's order, so that the
    // walks stay short: without rights most of the forms refuse alike.
    int n = 0;
    walkForms([&n](const FormInfo &info) { return forOperators(info) && n++ % 3 == 0; });
}

VENDREL_LIVE_BACKENDS(FormWalker);

TEST(FormCoverage, EveryMenuFormIsRegisteredOrNotYetAndEveryFormIsReached)
{
    const QSet<QString> menu = menuForms();
    const QStringList pending = notYet();
    const QSet<QString> pendingSet(pending.begin(), pending.end());
    QStringList missing, stale;
    for (const QString &form : menu)
        if (!FormRegistry::has(QString(), form) && !pendingSet.contains(form))
            missing << form;
    for (const QString &form : pending)
        if (FormRegistry::has(QString(), form))
            stale << form;
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "neither registered nor on the not-yet list: "
                                   << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(stale.isEmpty()) << "registered, take them off the not-yet list: "
                                 << stale.join(QLatin1Char(' ')).toStdString();
    for (const FormInfo &info : FormCatalogue::all())
        if (!info.testOnly)
            EXPECT_TRUE(menu.contains(info.formClass) || !info.reachedFrom.isEmpty())
                << info.formClass.toStdString() << " is reached from no menu entry and says from nowhere";
}

