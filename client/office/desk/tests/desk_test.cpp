// SPDX-License-Identifier: GPL-3.0-or-later
// The service desk's forms: the search conditions and step texts without widgets, and
// the job lists and the taken-over records against a real server on both backends.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/main/formregistry.h"
#include "client/main/mainwindow.h"
#include "client/print/printreport.h"
#include "client/service/steps/tests/printfolder.h"
#include "client/session/localfiles.h"
#include "client/testing/filemodes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

using namespace frametest;
using vendrel::client::frames::PagedList;
namespace office = vendrel::client::office;

namespace {

// The search condition is built as plain SQL text, so each case compares the whole string, leading
// and trailing blanks included. A flag beside the text says that nothing was typed, and then the
// mode does not matter: the condition is 1=1. A name mode looks in both the name and the name code
// of its joined table, which is why c, e, f and g stand in the expected texts.
TEST(JobSearch, EachModeNamesItsColumnsAndAnEmptyTextListsAll)
{
    // The text arrives with its quotes already doubled: 王''五 comes out as it went in, so the
    // condition adds no escaping of its own for them. The state mode turns the words typed into
    // state numbers: 处理 gives state 1, 已 fits the names of 0, 1 and 2, and 取消 fits none. No match
    // yields 1=0, an empty list, where an empty in () would be a syntax error.
    struct Case {
        const char *mode, *text, *expected;
    } cases[] = {
        {"按单据编号查询", "", " 1=1"},
        {"按单据编号查询", "J1", " a.billcode like '%J1%' escape '\\' "},
        {"按客户名称查询", "王''五", " (c.name like '%王''五%' escape '\\' or c.namecode like '%王''五%' escape '\\') "},
        {"按处理人查询", "张", " (e.name like '%张%' escape '\\' or e.namecode like '%张%' escape '\\') "},
        {"按审核人查询", "张", " (f.name like '%张%' escape '\\' or f.namecode like '%张%' escape '\\') "},
        {"按处理意见查询", "换", " a.advice like '%换%' escape '\\' "},
        {"按处理结果查询", "好", " (g.name like '%好%' escape '\\' or g.namecode like '%好%' escape '\\') "},
        {"按单据状态查询", "处理", " a.billstate in (1)"},
        {"按单据状态查询", "已", " a.billstate in (0,1,2)"},
        {"按单据状态查询", "取消", " 1=0"},
    };
    // The mode and text are added to the failure message, since all cases share one expectation
    // line.
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(office::jobSearchCondition(QString::fromUtf8(c.mode), text, text.isEmpty()),
                  QString::fromUtf8(c.expected))
            << c.mode << " " << c.text;
    }
    // The flag adds five modes. Both counts are tied to the mode list, so a mode added or dropped
    // has to be reflected here, and tests that search by mode index depend on the order too.
    EXPECT_EQ(office::jobModes(false).size(), 11); // and 显示全部
    EXPECT_EQ(office::jobModes(true).size(), 16);
}

// This text becomes the set list of an update, so a comma is allowed between two parts and nowhere
// else. An empty advice and a result id of 0 both mean not given, and with neither the text is
// empty. Here the function doubles quotes itself, unlike the search condition above: 换'件 comes out
// as 换''件, so a caller must pass the advice as typed.
TEST(JobSearch, HandlingTextHoldsWhatWasGivenWithoutATrailingComma)
{
    EXPECT_EQ(office::jobHandlingText(QString(), 0), QString());
    EXPECT_EQ(office::jobHandlingText(QString(), 3), QStringLiteral("telresultid=3"));
    EXPECT_EQ(office::jobHandlingText(QStringLiteral("换'件"), 0), QStringLiteral("advice='换''件'"));
    EXPECT_EQ(office::jobHandlingText(QStringLiteral("x"), 3), QStringLiteral("advice='x',telresultid=3"));
}

// The numbers are the positions in the period box of the job query. Style 23 writes a date as
// yyyy-mm-dd; style 120 cut to seven characters leaves yyyy-mm, so a job of 2013-11-20 compares as
// 2013-11 for the month. Both sides are converted by the database and today comes from getdate(),
// so the workstation's clock has no part in it.
TEST(JobSearch, PeriodsCompareDayAndMonthOfTheRegistrationWithTheServers)
{
    EXPECT_EQ(office::jobPeriodCondition(0),
              QStringLiteral(" convert(varchar(20),a.billdate,23)=convert(varchar(20),getdate(),23)"));
    EXPECT_EQ(office::jobPeriodCondition(1),
              QStringLiteral(" convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)"));
    // Positions 2 and 3 split the jobs by state, not by date: state 2 is an approved job, so 2
    // lists what is still open and 3 what has ended. Position 4 holds for every positive key and
    // so sets no limit.
    EXPECT_EQ(office::jobPeriodCondition(2), QStringLiteral(" a.billstate<>2"));
    EXPECT_EQ(office::jobPeriodCondition(3), QStringLiteral(" a.billstate=2"));
    EXPECT_EQ(office::jobPeriodCondition(4), QStringLiteral(" a.jobdetailid>0"));
}

// The result is still a pattern: the %1 in the middle is a place for the search text, with a
// wildcard on either side. Filled by QString::arg with 张, '%%1%' becomes '%张%'. Several columns
// are joined with or, and the bracket keeps that or together when another condition is joined with
// and.
TEST(LegacySearch, OneColumnOrABracketOfAll)
{
    EXPECT_EQ(office::legacySearch({QStringLiteral("客户名称")}), QStringLiteral(" a.客户名称 like '%%1%' escape '\\'"));
    EXPECT_EQ(office::legacySearch({QStringLiteral("客户"), QStringLiteral("地址")}),
              QStringLiteral(" (a.客户 like '%%1%' escape '\\' or a.地址 like '%%1%' escape '\\')"));
}

// Values from the database pass through two languages on their way into the map page, the markup
// of the info window and the script that carries it, and each needs its own escaping. The rows
// below are chosen so that a missing layer shows: a quote, a backslash, tags and an ampersand.
TEST(WorkOrderMap, ValuesStayTextInsideTheScriptAndEachAddressIsOneCall)
{
    // The function adds the enclosing single quotes itself. Quote and backslash get a backslash in
    // front, and the angle brackets become \x3c and \x3e, because a literal </script> inside a
    // string would end the page's script element whatever the quotes around it say.
    EXPECT_EQ(office::javaScriptText(QStringLiteral("王'五\\</script>")), QStringLiteral("'王\\'五\\\\\\x3c/script\\x3e'"));
    vendrel::client::RowSet rows;
    rows.setFields({{QStringLiteral("billcode"), vendrel::FieldType::String, 50},
                    {QStringLiteral("by_adr"), vendrel::FieldType::String, 50},
                    {QStringLiteral("by_billtype"), vendrel::FieldType::String, 50},
                    {QStringLiteral("by_worktype"), vendrel::FieldType::String, 50},
                    {QStringLiteral("by_customer"), vendrel::FieldType::String, 50}});
    rows.appendRow({QStringLiteral("W1"), QStringLiteral("汉口'路"), QStringLiteral("安装"), QStringLiteral("上门"),
                    QStringLiteral("<b>王</b>")});
    // A work order without an address has no place on the map. This row must yield no call, so the
    // three rows make two calls.
    rows.appendRow({QStringLiteral("W2"), QString(), QStringLiteral("维修"), QString(), QString()});
    rows.appendRow({QStringLiteral("W3"), QStringLiteral("武昌\\1"), QStringLiteral("维修"), QStringLiteral("<清洗>&检修"),
                    QString()});
    // The info window's texts are escaped for markup first and for script second. In W3, < becomes
    // &lt; and then \x26lt\x3b, so the script string holds &lt; again when it runs and the window
    // shows a plain <. In the reverse order the browser would see the script escapes as text.
    const QString script = office::mapScript(rows);
    // The work type heads the info window's markup too: its text stays text.
    EXPECT_TRUE(script.endsWith(QStringLiteral("'维修','(\\x26lt\\x3b清洗\\x26gt\\x3b\\x26amp\\x3b检修)')")))
        << script.toStdString();
    EXPECT_EQ(script.count(QStringLiteral("AdrGetPoint(")), 2);
    // The one semicolon stands between the two calls, with none after the last. The count also
    // proves that the semicolons of the markup entities were written as \x3b, since a raw one
    // would raise it.
    EXPECT_EQ(script.count(QLatin1Char(';')), 1);
    EXPECT_TRUE(script.startsWith(QStringLiteral("AdrGetPoint('汉口\\'路',"))) << script.toStdString();
    // The customer's markup is text: &lt;b&gt; written as script escapes.
    EXPECT_TRUE(script.contains(QStringLiteral("\\x26lt\\x3bb\\x26gt\\x3b王"))) << script.toStdString();
    // The address 武昌\1 keeps its backslash by having it doubled. Left single, the script would
    // read \1 as an escape and look for another address.
    EXPECT_TRUE(script.contains(QStringLiteral("'武昌\\\\1'"))) << script.toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral("<b>")));
    // The city's place occurs twice in this small template, so that a replacement of just the
    // first one shows. The city goes in as a quoted script string, while the calls go in as they
    // are, being script already.
    const QString page = office::mapPage(QStringLiteral("#searchcity#|#defaultinfo#|#searchcity#"), QString(),
                                         QStringLiteral("武汉市"), script);
    EXPECT_TRUE(page.startsWith(QStringLiteral("'武汉市'|AdrGetPoint(")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("|'武汉市'")));
}

// A call record's recording file reaches the player as a file: a name that reads as an
// option (any operator may record a call with any file name) is not taken as one.
TEST(CallRecords, TheRecordingReachesThePlayerAsAFileNeverAsAnOption)
{
    // The expected list starts with the program, followed by its arguments. With nothing
    // configured the program is aplay; otherwise the configured line is split at its blanks, so
    // mpv --no-video yields two entries before the file. A relative name is made absolute against
    // the current folder: -C becomes a path beginning with a slash, which no player reads as an
    // option.
    struct Case {
        const char *configured, *file;
        QStringList expected;
    } cases[] = {
        {"", "/rec/2013年/11月/20日/0.wav", {"aplay", "/rec/2013年/11月/20日/0.wav"}},
        {"mpv --no-video", "/rec/1.wav", {"mpv", "--no-video", "/rec/1.wav"}},
        {"", "-C", {"aplay", QDir::current().absoluteFilePath(QStringLiteral("-C"))}},
        {"mpv", "--script=/tmp/x.lua", {"mpv", QDir::current().absoluteFilePath(QStringLiteral("--script=/tmp/x.lua"))}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(office::playerCommand(QString::fromUtf8(c.configured), QString::fromUtf8(c.file)), c.expected)
            << c.file;
}

// The rule's types are filled from the companies ticked in a picker. The two row sets have
// different columns on purpose: the picked one has the tick, the rule's own one has the key of its
// detail row. Types are recognised by their ids, and the rows already in the rule count as
// present.
TEST(SmsRules, TickedCompaniesAddEachTypeOnceCustomerTypeFirst)
{
    using vendrel::FieldType;
    vendrel::client::RowSet picked;
    picked.setFields({{QStringLiteral("selectflag"), FieldType::Boolean, 0},
                      {QStringLiteral("customertypeid"), FieldType::Integer, 0},
                      {QStringLiteral("by_customertype"), FieldType::String, 50},
                      {QStringLiteral("providertypeid"), FieldType::Integer, 0},
                      {QStringLiteral("by_providertype"), FieldType::String, 50}});
    // Each row is one company, with 0 standing for a type it does not have. The order matters: the
    // second company can bring in its provider type because the first has already brought customer
    // type 3, and the fifth then finds provider type 7 present.
    struct Row {
        bool ticked;
        int customerType;
        const char *customerName;
        int providerType;
        const char *providerName;
    } rows[] = {
        {true, 3, "VIP", 0, ""},
        {true, 3, "VIP", 7, "厂商A"},  // its customer type is there: its provider type comes in
        {false, 4, "普通", 0, ""},    // not ticked
        {true, 0, "", 0, ""},          // no type: nothing
        {true, 0, "", 7, "厂商A"},     // that provider type is there already
        {true, 5, "批发", 0, ""},
    };
    for (const Row &r : rows)
        picked.appendRow({r.ticked, r.customerType, QString::fromUtf8(r.customerName), r.providerType,
                          QString::fromUtf8(r.providerName)});
    vendrel::client::RowSet types;
    types.setFields({{QStringLiteral("smstacticsdetailid"), FieldType::Integer, 0},
                     {QStringLiteral("customertypeid"), FieldType::Integer, 0},
                     {QStringLiteral("by_customertype"), FieldType::String, 50},
                     {QStringLiteral("providertypeid"), FieldType::Integer, 0},
                     {QStringLiteral("by_providertype"), FieldType::String, 50}});
    // A type the rule already has, so that the last ticked company, also of type 5, adds nothing.
    // The untyped columns are null here, as the new rows are expected to have them.
    types.appendRow({1, 5, QStringLiteral("批发"), QVariant(), QVariant()}); // saved before
    office::addRuleTypes(types, picked);
    QStringList out;
    for (int r = 0; r < types.rowCount(); ++r)
        out << types.value(r, u"by_customertype").toString() + QLatin1Char('/') +
                   types.value(r, u"by_providertype").toString();
    // Each entry reads customer type, slash, provider type. Of six companies two rows remain to be
    // added, VIP from the first and 厂商A from the second, and both go behind the saved 批发.
    EXPECT_EQ(out, (QStringList{QStringLiteral("批发/"), QStringLiteral("VIP/"), QStringLiteral("/厂商A")}));
    // Row 2 is the provider's row. Its customer type has to be null and not 0, because 0 would be
    // stored as an id that points to nothing.
    EXPECT_TRUE(types.value(2, u"customertypeid").isNull()); // one of the two ids per row
}

// A scripted form in place of a registered one for its scope; the one before comes back at its end.
class ScriptedForm {
public:
    // The form registered before is looked up while the members are set up, hence before the body
    // puts the scripted factory in its place. In the other order the lookup would find the
    // scripted one, and the destructor would leave it registered for the tests that follow.
    ScriptedForm(QString formClass, vendrel::client::FormFactory factory)
        : m_class(std::move(formClass)), m_before(vendrel::client::FormRegistry::find(QString(), m_class))
    {
        vendrel::client::FormRegistry::registerForm(m_class, std::move(factory));
    }
    // Registrations outlive a test, so they are undone here even when an ASSERT leaves the test
    // early. An empty former factory means that nothing was registered under the name, and then
    // the name is removed instead of being registered with an empty factory. Scopes for the same
    // form class have to end in reverse order.
    ~ScriptedForm()
    {
        if (m_before)
            vendrel::client::FormRegistry::registerForm(m_class, m_before);
        else
            vendrel::client::FormRegistry::unregisterForm(m_class);
    }
    // A copy would put the former form back at its own end, while the other object's scope still
    // runs.
    ScriptedForm(const ScriptedForm &) = delete;
    ScriptedForm &operator=(const ScriptedForm &) = delete;

private:
    // Must stay declared before m_before. Members are initialised in the order of declaration, and
    // the lookup for m_before reads m_class, since by then formClass has been moved from.
    QString m_class;
    vendrel::client::FormFactory m_before;
};

// The quick add of a customer: an empty dialog that the test's driver answers, the
// arguments it was opened with kept in seen.
const QString kQuickAdd = QStringLiteral("TForm_AA_CustomerItem_Edit2");
// The factory keeps the pointer, not the map, so the map has to live as long as the registration:
// a test declares it before its ScriptedForm. With no pointer the arguments are dropped.
vendrel::client::FormFactory quickAddDialog(QVariantMap *seen = nullptr)
{
    return [seen](const vendrel::client::FormRequest &r, QWidget *owner) -> QWidget * {
        if (seen)
            *seen = r.args;
        auto *d = new QDialog(owner);
        d->setObjectName(kQuickAdd);
        return d;
    };
}

// The fixture for the forms that need a server. Its helpers write rows straight into the database,
// past the forms and their checks, so a test can start from any state; the forms are then opened
// through the registry by their class names and driven through their controls' object names. The
// expected messages are compared word for word through h, which also holds the queued answers to
// questions and the drivers that act inside modal dialogs.
class DeskForms : public AreaFormTest {
protected:
    // Makes a job with a type and a customer of its own, both new at each call, so two jobs share
    // neither. The type is named after the job's code, and the customers all carry the name 王五.
    // The registration time is fixed at 2013-11-20 09:00: a test that lists today's jobs has to
    // set the server's clock to that day or change billdate afterwards. State 0 waits for
    // handling, 1 for approval, 2 has ended.
    qint64 job(int state, const QString &code, const QString &content)
    {
        const qint64 type = add("insert into aa_jobtype (name) values (?)", {code}, "jobtypeid");
        const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        return add("insert into oa_jobdetail (billcode, billdate, billstate, content, jobtypeid, customerid, opid) "
                   "values (?, ?, ?, ?, ?, ?, 1)",
                   {code, QDateTime(QDate(2013, 11, 20), QTime(9, 0)), state, content, type, customer}, "jobdetailid");
    }
    // The codes come in the order of the list. Tests where the order is of no interest sort them
    // before comparing.
    QStringList codes(PagedList &list) { return column(list.rows(), QStringLiteral("billcode")); }
    // An open repair work order of the repair order, with the operator its technician.
    qint64 myWork(const char *code, qint64 repair)
    {
        // Bill type 1 makes referbillid point to a repair order; for an installation the type is 0
        // and the key belongs to another table.
        const qint64 w = add("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                             "values (?, 1, 0, ?, '2013-11-20 10:00:00')",
                             {QString::fromLatin1(code), repair}, "workdetailid");
        // This row puts the order into the operator's own list. Without it the order exists but
        // 我的工单 does not show it.
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)",
                     {w, vendrel::client::clientContext().currentStaffId()});
        return w;
    }
};

// One job is followed through both forms: handling moves it from state 0 to 1, approval from 1 to
// 2. Each step is checked twice, in the list, which must lose the job, and in the database, so
// that a list refreshed without a stored change would fail.
TEST_P(DeskForms, HandlingMovesTheJobToApprovalAndApprovalEndsIt)
{
    const qint64 id = job(0, QStringLiteral("J1"), QStringLiteral("空调不制冷"));
    // Already handled, so the handling list must leave it out; it waits for the approval part
    // further down.
    job(1, QStringLiteral("J2"), QString());
    const qint64 result = add("insert into aa_telresult (name) values ('已解决')", {}, "telresultid");
    auto handling = open<PagedList>(QStringLiteral("TForm_OA_Job_Result"));
    ASSERT_TRUE(handling);
    EXPECT_EQ(codes(*handling), QStringList{QStringLiteral("J1")});
    ASSERT_NE(handling->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo1")), nullptr);
    EXPECT_EQ(handling->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo1"))->toPlainText(), QStringLiteral("空调不制冷"));

    auto *advice = handling->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(advice, nullptr);
    // 51 Chinese characters, 102 bytes in GBK, are more than the advice may hold. The refusal has
    // to come before anything is stored, which the state still being 0 proves.
    advice->setPlainText(QString(51, QChar(0x4e00)));
    h.clear();
    trigger(handling.get(), QStringLiteral("N1"));
    EXPECT_EQ(h.last(), QStringLiteral("处理意见太长！"));
    EXPECT_EQ(count("select billstate from oa_jobdetail where jobdetailid = ?", {id}), 0);

    // The quote travels through the whole way, from the box over the update text into the column,
    // and has to come back single.
    advice->setPlainText(QStringLiteral("换'压缩机"));
    auto *box = handling->findChild<vendrel::client::frames::PickerCombo *>(QStringLiteral("ComboBox2"));
    ASSERT_NE(box, nullptr);
    // A result typed and not picked (处理完成's key leaves the focus in the box) is settled
    // as leaving the box settles it before the question: answered No, the job stays where
    // it was and the box holds no name it does not hold as a choice.
    frametest::typeUnpicked(box, QStringLiteral("已解"));
    h.clear();
    h.answers.push_back(QMessageBox::No);
    trigger(handling.get(), QStringLiteral("N1"));
    // One message in all is the confirmation question. A second one would mean that settling the
    // box asked something itself or that the job went on after the No.
    EXPECT_EQ(h.shown.size(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(box->currentText(), QString());
    EXPECT_EQ(count("select billstate from oa_jobdetail where jobdetailid = ?", {id}), 0);

    // Now the result is a real choice with its id, so the same command goes through and stores
    // both advice and result.
    box->setChosen(result, QStringLiteral("已解决"));
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    trigger(handling.get(), QStringLiteral("N1"));
    EXPECT_EQ(h.last(), QStringLiteral("【处理完成】成功，转入【事务审核】中！")) << h.texts().join('|').toStdString();
    EXPECT_TRUE(handling->rows().isEmpty());
    EXPECT_TRUE(advice->toPlainText().isEmpty());
    EXPECT_EQ(server->scalar("select advice from oa_jobdetail where jobdetailid = ?", {id}).toString(),
              QStringLiteral("换'压缩机"));
    EXPECT_EQ(count("select telresultid from oa_jobdetail where jobdetailid = ?", {id}), result);

    // J2 was put into state 1 by hand and has no handling time yet. One-digit minutes and seconds
    // are chosen so that the field's format shows its leading zeros: 14:05:09.
    server->exec("update oa_jobdetail set resultdate = ? where billcode = 'J2'",
                 {QDateTime(QDate(2013, 11, 21), QTime(14, 5, 9))});
    auto approval = open<PagedList>(QStringLiteral("TForm_OA_Job_Finish"));
    ASSERT_TRUE(approval);
    EXPECT_EQ(codes(*approval).size(), 2);
    EXPECT_EQ(codes(*approval).first(), QStringLiteral("J2"));
    EXPECT_EQ(text(approval.get(), QStringLiteral("DBEdit3")), QStringLiteral("2013-11-21 14:05:09"));
    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    // The command works on the current row, which is J2 at the top. J1, moved here by the handling
    // above, is the row that remains.
    trigger(approval.get(), QStringLiteral("N1"));
    EXPECT_EQ(h.last(), QStringLiteral("【审核通过】成功！")) << h.texts().join('|').toStdString();
    EXPECT_EQ(approval->rows().rowCount(), 1);
}

// 处理结果 of 事务处理: a pick keeps the focus in the box; Enter with the list hidden goes
// on to 处理完成, handling nothing.
TEST_P(DeskForms, AResultPickStaysInItsBoxAndEnterGoesToHandling)
{
    job(0, QStringLiteral("J1"), QStringLiteral("空调不制冷"));
    const qint64 result = add("insert into aa_telresult (name) values ('已解决')", {}, "telresultid");
    auto handling = open<PagedList>(QStringLiteral("TForm_OA_Job_Result"));
    ASSERT_TRUE(handling);
    handling->activateWindow();
    QApplication::processEvents(); // the list puts the focus into its search box once shown
    auto *box = handling->findChild<vendrel::client::frames::PickerCombo *>(QStringLiteral("ComboBox2"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    // The popup loads the results; the row is then located and taken as a click in the list would
    // take it.
    box->showPopup();
    ASSERT_TRUE(box->rows().locate(u"telresultid", result));
    box->pick();
    EXPECT_EQ(box->chosenId(), result);
    // The focus may be on the box itself or on the line edit inside it, so both are accepted.
    QWidget *focused = handling->focusWidget();
    EXPECT_TRUE(focused && (focused == box || box->isAncestorOf(focused))) << "the pick stays in 处理结果";
    ASSERT_TRUE(focused);
    h.clear();
    // The key goes to the widget that really has the focus. It has to arrive at BitBtn1 without
    // pressing it: no message appears and J1 is still on the list.
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_TRUE(handling->focusWidget());
    EXPECT_EQ(handling->focusWidget()->objectName().toStdString(), "BitBtn1");
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(codes(*handling), QStringList{QStringLiteral("J1")});
}

// Enter in the period box of 事务查询 and 电话查询 goes to the search modes, and Enter there
// to the search text.
TEST_P(DeskForms, EnterWalksFromThePeriodToTheSearchText)
{
    // Both lists name their period box, mode box and search text alike, so one walk serves for the
    // two.
    for (const char *form : {"TForm_OA_Job_Query1", "TForm_OA_TelQuery1"}) {
        SCOPED_TRACE(form);
        auto list = open<PagedList>(QString::fromLatin1(form));
        ASSERT_TRUE(list);
        list->activateWindow();
        // The list moves the focus into its search text once shown. That has to be over before the
        // test sets the focus, or it would undo it.
        QApplication::processEvents();
        auto *period = list->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
        ASSERT_TRUE(period);
        period->setFocus();
        for (const char *next : {"ComboBox1", "Edit1"}) {
            ASSERT_TRUE(list->focusWidget());
            // Each Enter is sent to wherever the last one led, so a wrong stop also spoils the
            // steps behind it.
            QTest::keyClick(list->focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(list->focusWidget());
            EXPECT_EQ(list->focusWidget()->objectName().toStdString(), std::string(next));
        }
    }
}

// Workstation and server stand on the same day here, the day job() gives its rows. J0 is moved
// back to October, so it is missing from the opening list and appears once the period covers all.
TEST_P(DeskForms, TheQueryOpensOnTodaysJobsAndSearchesWithinThePeriod)
{
    const vendrel::client::ClockStandsStill clock(QDate(2013, 11, 20));
    server->clock().set(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    job(0, QStringLiteral("J1"), QStringLiteral("x"));
    const qint64 old = job(2, QStringLiteral("J0"), QStringLiteral("y"));
    server->exec("update oa_jobdetail set billdate = '2013-10-01 08:00:00' where jobdetailid = ?", {old});
    auto query = open<PagedList>(QStringLiteral("TForm_OA_Job_Query1"));
    ASSERT_TRUE(query);
    EXPECT_EQ(codes(*query), QStringList{QStringLiteral("J1")});
    auto *period = query->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_NE(period, nullptr);
    // Setting the index does not emit activated, which Qt keeps for a choice by the user. It is
    // emitted by hand, because the list is read again on that signal.
    period->setCurrentIndex(4);
    emit period->activated(4);
    EXPECT_EQ(codes(*query).size(), 2);
    // The search keeps to the chosen period, now all jobs. 审核 fits the name of state 2, which J0
    // has and J1 has not.
    searchList(query.get(), 0, QStringLiteral("审核")); // 按单据状态查询
    EXPECT_EQ(codes(*query), QStringList{QStringLiteral("J0")});
}

// 删除 of 事务查询 takes a job not yet approved off the list; an approved one has ended and
// the server's refusal is shown, the row kept.
TEST_P(DeskForms, TheQueryDeletesAJobUntilItIsApproved)
{
    // Both jobs carry today's date, so the query lists them on opening without a change of period.
    const vendrel::client::ClockStandsStill clock(QDate(2013, 11, 20));
    server->clock().set(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    const qint64 handled = job(1, QStringLiteral("J1"), QStringLiteral("x"));
    const qint64 approved = job(2, QStringLiteral("J2"), QStringLiteral("y"));
    auto query = open<PagedList>(QStringLiteral("TForm_OA_Job_Query1"));
    ASSERT_TRUE(query);
    ASSERT_EQ(codes(*query).size(), 2);
    // The refused deletion goes first, since it has to leave both rows for the second case. Both
    // answer the question with Yes: what stops the first is the state of the job, not the
    // operator.
    const struct {
        qint64 id;
        const char *told;
        int left;
    } cases[] = {{approved, "该事务单已审核，不能删除！", 2}, {handled, "【删除】成功！", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told);
        // The row is located anew in each round, as the command deletes the current row and the
        // list may have been read again in between.
        ASSERT_TRUE(query->rows().locate(u"jobdetailid", c.id));
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        trigger(query.get(), QStringLiteral("MenuItem1"));
        EXPECT_EQ(h.last(), QString::fromUtf8(c.told)) << h.texts().join('|').toStdString();
        EXPECT_EQ(query->rows().rowCount(), c.left);
    }
    EXPECT_EQ(count("select count(*) from oa_jobdetail where jobdetailid = ?", {approved}), 1);
    EXPECT_EQ(count("select count(*) from oa_jobdetail where jobdetailid = ?", {handled}), 0);
}

// 今日业务, 本月业务, 今日工单 and the call records' periods are the server's day: a
// workstation whose clock is still on the day before (or a month before) lists what the
// server dates today.
TEST_P(DeskForms, TodaysJobsAndWorkOrdersAreThoseOfTheServersDay)
{
    // The two clocks are fifteen minutes apart but on different days and in different months,
    // 23:50 on 30 November and 00:05 on 1 December. Any list that took its day from the
    // workstation would show J1, W1 or 027-1, and each expectation below would fail.
    const vendrel::client::ClockStandsStill clock(QDateTime(QDate(2013, 11, 30), QTime(23, 50)));
    server->clock().set(QDateTime(QDate(2013, 12, 1), QTime(0, 5)));
    const qint64 before = job(0, QStringLiteral("J1"), QStringLiteral("x"));
    const qint64 after = job(1, QStringLiteral("J2"), QStringLiteral("y"));
    server->exec("update oa_jobdetail set billdate = '2013-11-30 23:40:00' where jobdetailid = ?", {before});
    server->exec("update oa_jobdetail set billdate = '2013-12-01 00:01:00' where jobdetailid = ?", {after});
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 repair =
        add("insert into rp_repair (billcode, billstate, customerid) values ('R1', 0, ?)", {customer}, "repairid");
    // The first pair is spelled out so that the braces of the second take its type. These work
    // orders get no technician, which today's list does not ask for.
    for (const auto &[code, date] : {std::pair{"W1", "2013-11-30 23:40:00"}, {"W2", "2013-12-01 00:01:00"}})
        add("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) values (?, 1, 0, ?, ?)",
            {QString::fromLatin1(code), repair, QString::fromLatin1(date)}, "workdetailid");

    auto query = open<PagedList>(QStringLiteral("TForm_OA_Job_Query1"));
    ASSERT_TRUE(query);
    EXPECT_EQ(codes(*query), QStringList{QStringLiteral("J2")});
    auto *period = query->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_NE(period, nullptr);
    period->setCurrentIndex(1); // 本月业务: December's
    emit period->activated(1);
    EXPECT_EQ(codes(*query), QStringList{QStringLiteral("J2")});
    // A search within today's jobs; the window left open past the server's next midnight
    // lists the new day's.
    period->setCurrentIndex(0);
    emit period->activated(0);
    // The code J fits both jobs, so J2 alone proves that the period still holds during the search.
    searchList(query.get(), 1, QStringLiteral("J")); // 按单据编号查询
    EXPECT_EQ(codes(*query), QStringList{QStringLiteral("J2")});
    // One second past the next midnight on the server, the same window is asked for today again.
    // Both jobs are now of earlier days and the list is empty, so the day is determined at each
    // reading and not kept from the opening.
    server->clock().set(QDateTime(QDate(2013, 12, 2), QTime(0, 0, 1)));
    emit period->activated(0);
    EXPECT_TRUE(codes(*query).isEmpty());
    // Back to 1 December, since the call records and work orders below are expected as of that
    // day.
    server->clock().set(QDateTime(QDate(2013, 12, 1), QTime(0, 5)));

    for (const auto &[telno, date] : {std::pair{"027-1", "2013-11-30 23:40:00"}, {"027-2", "2013-12-01 00:01:00"}})
        server->exec("insert into oa_teldetail (billdate, telno, opid, billstate) values (?, ?, 1, 0)",
                     {QString::fromLatin1(date), QString::fromLatin1(telno)});
    auto calls = open<PagedList>(QStringLiteral("TForm_OA_TelQuery1"));
    ASSERT_TRUE(calls);
    EXPECT_EQ(column(calls->rows(), QStringLiteral("telno")), QStringList{QStringLiteral("027-2")});
    auto *callPeriod = calls->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_NE(callPeriod, nullptr);
    callPeriod->setCurrentIndex(1); // this month: December's
    emit callPeriod->activated(1);
    EXPECT_EQ(column(calls->rows(), QStringLiteral("telno")), QStringList{QStringLiteral("027-2")});

    auto today = open<PagedList>(QStringLiteral("TForm_OA_Todaywork"));
    ASSERT_TRUE(today);
    EXPECT_EQ(codes(*today), QStringList{QStringLiteral("W2")});
    // The two date boxes start on the server's day as well. From the workstation's clock they
    // would show 30 November and the list would not match them.
    for (const char *name : {"DateTimePicker1", "DateTimePicker2"}) {
        auto *e = today->findChild<QDateEdit *>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->date(), QDate(2013, 12, 1)) << name;
    }
}

// A sale and its lines are joined through ID, not through the 业务编号 shown: the line's 单据编号 holds 77
// for S1. S2 has no lines at all.
TEST_P(DeskForms, TakenOverSalesShowTheirLines)
{
    server->exec("insert into lg_sale (业务编号, ID, 客户名称) values ('S1', '77', '张三')");
    server->exec("insert into lg_sale (业务编号, ID, 客户名称) values ('S2', '78', '李四')");
    // The doubled quote is SQL, the stored key is A'1. It ends up inside the condition that reads
    // the lines, where an unescaped quote would break the statement.
    server->exec("insert into lg_sale (业务编号, ID, 客户名称) values ('S3', 'A''1', '王五')");
    server->exec("insert into lg_saledetail (商品名称, 单据编号) values ('空调', '77')");
    server->exec("insert into lg_saledetail (商品名称, 单据编号) values ('冰箱', 'A''1')");
    auto sales = open<PagedList>(QStringLiteral("TForm_OA_Dunwyck_Sale"));
    ASSERT_TRUE(sales);
    EXPECT_EQ(sales->rows().rowCount(), 3);
    // A key holding a quote still finds its lines.
    for (int r = 0; r < sales->rows().rowCount(); ++r)
        if (sales->rows().value(r, QStringLiteral("业务编号")).toString() == QStringLiteral("S3"))
            sales->rows().setCurrentRow(r);
    // The lines belong to the sale that is current, so the row has to be chosen before they are
    // read. One line, 冰箱, excludes that the lines of S1 came along.
    const vendrel::client::RowSet *lines = sales->tabRows(0);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(column(*lines, QStringLiteral("商品名称")), QStringList{QStringLiteral("冰箱")});
    // Position 2 is the mode for the customer's name.
    searchList(sales.get(), 2, QStringLiteral("张")); // 按客户名称查询
    EXPECT_EQ(column(sales->rows(), QStringLiteral("业务编号")), QStringList{QStringLiteral("S1")});
    searchList(sales.get(), 2, QStringLiteral("%"));  // a typed % matches itself
    EXPECT_TRUE(sales->rows().isEmpty());
}

// 我的工单's buttons run its commands; 修改单据 says what its dialog changes, 其它操作
// pops up the list's menu.
TEST_P(DeskForms, MyWorkOrdersHaveTheirButtonsAndTheEditButtonExplainsItself)
{
    // The button and the menu entry have to be the very same action, compared by pointer. That way
    // enabling, text and handler cannot differ between the two.
    auto my = open<PagedList>(QStringLiteral("TForm_OA_Mywork"));
    ASSERT_TRUE(my);
    for (const auto &[button, command] : {std::pair{"SpdEdit", "N1"}, {"SpdFinish", "N2"}, {"SpdCancel", "N3"}}) {
        auto *b = my->findChild<QToolButton *>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        EXPECT_EQ(b->defaultAction(), my->command(QString::fromLatin1(command))) << button;
    }
    auto *edit = my->findChild<QToolButton *>(QStringLiteral("SpdEdit"));
    // A tip left by an earlier test is removed first, so that the one found afterwards comes from
    // this event.
    vendrel::client::DestroyCurrentBalloonTip();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(edit, &enter);
    ASSERT_FALSE(vendrel::client::CurrentBalloonTip().isNull());
    EXPECT_EQ(vendrel::client::CurrentBalloonTip()->text(),
              QStringLiteral("修改派工单、服务项目、使用配件、技术员信息"));
    auto *others = my->findChild<QToolButton *>(QStringLiteral("SpdOperator"));
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(others->text(), QStringLiteral("其它操作"));
}

// Two lists over the same work orders with different rules: 我的工单 goes by technician and open state
// whatever the date, 今日工单 by date whoever does the work. The three orders are set so that each
// rule has something to leave out.
TEST_P(DeskForms, MyWorkOrdersAreTheOpenOnesIWorkOnAndTodaysAreByDateAndTechnician)
{
    const vendrel::client::ClockStandsStill clock(QDate(2013, 11, 20));
    server->clock().set(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    const qint64 me = vendrel::client::clientContext().currentStaffId();
    const qint64 other = add("insert into aa_staff (tablecode, name, technician) values ('T2', '李工', 1)", {}, "staffid");
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 repair = add("insert into rp_repair (billcode, billstate, customerid, adr) values ('R1', 0, ?, '汉口')",
                              {customer}, "repairid");
    // Technician, state and date are free here, where myWork fixes the first two; all orders hang
    // on one repair order, whose address the list has to show.
    auto work = [&](const char *code, qint64 technician, int state, const char *date) {
        const qint64 w = add("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                             "values (?, 1, ?, ?, ?)",
                             {QString::fromLatin1(code), state, repair, QString::fromLatin1(date)}, "workdetailid");
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
        return w;
    };
    // W1 meets both rules. W2 is another technician's, so it is missing from the operator's list
    // but appears in today's. W3 is cancelled and of the day before, so neither list has it.
    const qint64 mine = work("W1", me, 0, "2013-11-20 10:00:00");
    work("W2", other, 0, "2013-11-20 11:00:00");
    work("W3", me, 20, "2013-11-19 09:00:00");
    server->exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, 30, 0)", {mine});

    auto my = open<PagedList>(QStringLiteral("TForm_OA_Mywork"));
    ASSERT_TRUE(my);
    EXPECT_EQ(codes(*my), QStringList{QStringLiteral("W1")});
    EXPECT_EQ(column(my->rows(), QStringLiteral("by_adr")), QStringList{QStringLiteral("汉口")});
    const vendrel::client::RowSet *services = my->tabRows(0);
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->rowCount(), 1);
    searchList(my.get(), 7, QStringLiteral("王五")); // 按客户名称查询 keeps to my open work orders
    EXPECT_EQ(codes(*my), QStringList{QStringLiteral("W1")});
    // 打印: the batch print of each kind, with the current (repair) work order only under
    // its own kind.
    QVector<QVariantMap> batches;
    // The factory writes into the local list of arguments, so it is taken out of the registry
    // again right after the two prints.
    vendrel::client::FormRegistry::registerForm(
        QStringLiteral("TForm_AA_Dispatch_Print1"),
        [&](const vendrel::client::FormRequest &r, QWidget *o) -> QWidget * {
            batches << r.args;
            return new QWidget(o);
        });
    trigger(my.get(), QStringLiteral("N8")); // 安装派工单(批量)
    trigger(my.get(), QStringLiteral("N9")); // 维修派工单(批量)
    vendrel::client::FormRegistry::unregisterForm(QStringLiteral("TForm_AA_Dispatch_Print1"));
    ASSERT_EQ(batches.size(), 2);
    // The current order is a repair. The installation batch therefore gets kind 0 and a work order
    // id of 0, the repair batch kind 1 and the id of W1, ready chosen.
    EXPECT_EQ(batches[0].value(QStringLiteral("OrderKind")).toInt(), 0);
    EXPECT_EQ(batches[0].value(QStringLiteral("WorkDetailId")).toLongLong(), 0);
    EXPECT_EQ(batches[1].value(QStringLiteral("OrderKind")).toInt(), 1);
    EXPECT_EQ(batches[1].value(QStringLiteral("WorkDetailId")).toLongLong(), mine);

    auto today = open<PagedList>(QStringLiteral("TForm_OA_Todaywork"));
    ASSERT_TRUE(today);
    QStringList got = codes(*today);
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    // An open work order is written in red, a cancelled one in fuchsia, selected or not.
    vendrel::client::RowSet states;
    // The colours are asked from the list's own painter with made-up rows, since the open list has
    // no cancelled order to look at. State 0 is open, 20 cancelled and 1 completed.
    vendrel::RowPacket p;
    p.fields.append({QStringLiteral("billstate"), vendrel::FieldType::Integer});
    p.rows = {{0}, {20}, {1}};
    states.load(p);
    using vendrel::client::frames::PaintedRowStyle;
    const auto &painter = today->declaration().painter;
    EXPECT_EQ(PaintedRowStyle::coloursOf(painter, states, 0, false).text, QColor(Qt::red));
    EXPECT_EQ(PaintedRowStyle::coloursOf(painter, states, 0, true).text, QColor(Qt::red));
    EXPECT_EQ(PaintedRowStyle::coloursOf(painter, states, 1, false).text, QColor(Qt::magenta));
    EXPECT_EQ(PaintedRowStyle::coloursOf(painter, states, 1, true).text, QColor(Qt::magenta));
    // An invalid colour means that the painter has no wish for this row, and the usual text colour
    // applies.
    EXPECT_FALSE(PaintedRowStyle::coloursOf(painter, states, 2, false).text.isValid());
}

// A double click on the service items of 我的工单 edits the current work order, as 修改单据
// does.
TEST_P(DeskForms, ADoubleClickOnMyServiceItemsEditsTheWorkOrder)
{
    // The scripted editor records what it was opened with. The order's id in its arguments proves
    // that the click on a service row leads to the work order above it and not to the service
    // row's own key.
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 repair = add("insert into rp_repair (billcode, billstate, customerid) values ('R1', 0, ?)", {customer},
                              "repairid");
    const qint64 w = myWork("W1", repair);
    server->exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, 30, 0)", {w});
    QVector<QVariantMap> edits;
    ScriptedForm edit(QStringLiteral("TForm_AA_Dispatch_Edit1"), [&](const vendrel::client::FormRequest &r, QWidget *o) {
        edits << r.args;
        return new QDialog(o);
    });
    auto my = open<PagedList>(QStringLiteral("TForm_OA_Mywork"));
    ASSERT_TRUE(my);
    auto *grid = my->findChild<vendrel::client::DataGrid *>(QStringLiteral("DBGridEh2"));
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->rowSet()->rowCount(), 1);
    // The signal is emitted directly, which spares finding the pixel position of the cell.
    emit grid->view()->doubleClicked(grid->view()->model()->index(0, 0));
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0].value(QStringLiteral("WorkDetailId")).toLongLong(), w);
}

// 确认完工 of 我的工单 reads the list again when the dialog reports a completion, and 上门里程
// opens on the order's mileage and reads the list again after a save.
TEST_P(DeskForms, MyWorkOrdersAreReadAgainAfterACompletionAndAMileage)
{
    // The mileage of 12 stands on the repair order, not on the work orders, so both W1 and W2 show
    // it.
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 repair = add("insert into rp_repair (billcode, billstate, customerid, road) values ('R1', 0, ?, 12)",
                              {customer}, "repairid");
    auto work = [&](const char *code) { return myWork(code, repair); };
    const qint64 first = work("W1");
    work("W2");
    auto my = open<PagedList>(QStringLiteral("TForm_OA_Mywork"));
    ASSERT_TRUE(my);
    QStringList got = codes(*my);
    got.sort();
    ASSERT_EQ(got, (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));

    // The completion dialog, scripted: it completes the current work order as the real one does.
    std::optional<ScriptedForm> completion;
    // Built in place because a ScriptedForm cannot be copied, and held in an optional so that it
    // can end right after the command, ahead of the rest of the test.
    completion.emplace(QStringLiteral("TForm_AA_Dispatch_Edit2"),
                       [&](const vendrel::client::FormRequest &r, QWidget *o) -> QWidget * {
                           server->exec("update aa_workdetail set billstate = 1 where workdetailid = ?",
                                        {r.args.value(QStringLiteral("WorkDetailId"))});
                           auto *w = new QWidget(o);
                           // The two properties are how a dialog reports back to the list: they
                           // say that it did something, and the list reads its rows again.
                           w->setProperty("Processed", true);
                           w->setProperty("saved", true);
                           return w;
                       });
    // The order of the two rows is not fixed, so W1 is looked for by its key. Otherwise the dialog
    // might complete W2 and the check below would fail for the wrong reason.
    for (int r = 0; r < my->rows().rowCount(); ++r)
        if (my->rows().value(r, QStringLiteral("workdetailid")).toLongLong() == first)
            my->rows().setCurrentRow(r);
    trigger(my.get(), QStringLiteral("N2"));
    completion.reset();
    EXPECT_EQ(codes(*my), QStringList{QStringLiteral("W2")}) << "a completed work order leaves the list";

    // The mileage dialog, scripted: it finds the current mileage where it is told and saves another.
    QString shown;
    const ScriptedForm mileage(
        QStringLiteral("TForm_AA_ISRP_Edit1"), [&](const vendrel::client::FormRequest &r, QWidget *o) -> QWidget * {
            // The dialog does not get the mileage as a value. It gets the list's rows as an object
            // and the name of a column, and reads that field of the current row.
            const auto *rows =
                qobject_cast<vendrel::client::RowSet *>(r.args.value(QStringLiteral("listRows")).value<QObject *>());
            if (rows)
                shown = rows->fieldValue(r.args.value(QStringLiteral("ShownColumn")).toString()).toString();
            // Storing 15 while the list still shows 12 makes the new reading visible: the value
            // can reach the list from the server alone.
            server->exec("update rp_repair set road = 15 where repairid = ?", {repair});
            auto *w = new QWidget(o);
            w->setProperty("Changed", true);
            w->setProperty("saved", true);
            return w;
        });
    trigger(my.get(), QStringLiteral("N5"));
    // Compared as a number, so that 12 and 12.00 count as equal whichever backend wrote them.
    EXPECT_EQ(shown.toDouble(), 12);
    // value(0) on an empty list gives an empty text, which becomes 0. A vanished row thus fails
    // the comparison instead of ending the run.
    EXPECT_EQ(column(my->rows(), QStringLiteral("by_road")).value(0).toDouble(), 15) << "read again after the save";
}

// 取消派工 of 我的工单 through the real cancel-reason dialog: the reason chosen there and
// its remark are stored on the current work order, which leaves the list; left without
// a reason, nothing changes. Reason and work-order keys differ, so that one read for the
// other shows.
TEST_P(DeskForms, MyWorkOrderIsCancelledWithTheReasonChosenInTheRealDialog)
{
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 repair = add("insert into rp_repair (billcode, billstate, customerid) values ('R1', 0, ?)", {customer},
                              "repairid");
    // Three reasons for two work orders, and the last reason is the one chosen, so that its key
    // does not meet that of W1. The ASSERT below stops the test if they are equal after all, since
    // then a mix-up could not be seen.
    for (const char *name : {"客户不修了", "重复登记", "已自行处理"})
        add("insert into aa_cancel (name) values (?)", {QString::fromUtf8(name)}, "cancelid");
    const qint64 reason = server->scalar("select cancelid from aa_cancel where name = '已自行处理'").toLongLong();
    auto work = [&](const char *code) { return myWork(code, repair); };
    work("W0");
    const qint64 cancelled = work("W1");
    ASSERT_NE(cancelled, reason);
    auto my = open<PagedList>(QStringLiteral("TForm_OA_Mywork"));
    ASSERT_TRUE(my);
    ASSERT_TRUE(my->rows().locate(u"workdetailid", cancelled));
    // Queues what the command will meet, a Yes for its question and a driver for the dialog, and
    // then runs it. Both have to be queued before the trigger, because the dialog is modal and the
    // call returns after it has closed. A null reason stands for leaving through the second
    // button.
    const auto cancel = [&](const char *chosen) {
        h.answers.push_back(QMessageBox::Yes);
        h.drivers.push_back([chosen](QDialog *d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("TForm_AA_Cancel"));
            d->show();
            QApplication::processEvents();
            if (!chosen) {
                press(d, QStringLiteral("BitBtn2"));
                return d->result();
            }
            auto *reasons = d->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
            // findText gives -1 for a name that is not in the list, and that index selects
            // nothing. A reason missing from the dialog therefore shows in the stored value.
            reasons->setCurrentIndex(reasons->findText(QString::fromUtf8(chosen)));
            d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("客户来电"));
            press(d, QStringLiteral("BitBtn1"));
            return d->result();
        });
        trigger(my.get(), QStringLiteral("N3"));
    };
    // The column's name is put into the text, as a parameter can stand for values but not for
    // names; the key stays a parameter.
    const auto stored = [&](const char *column) {
        return server->scalar(QStringLiteral("select %1 from aa_workdetail where workdetailid = ?").arg(QLatin1String(column)),
                              {cancelled});
    };
    // Left without a reason although the question was answered Yes. The column is empty then,
    // which reads as 0.
    cancel(nullptr);
    EXPECT_EQ(my->rows().rowCount(), 2);
    EXPECT_EQ(stored("cancelid").toLongLong(), 0);

    cancel("已自行处理");
    EXPECT_EQ(stored("cancelid").toLongLong(), reason) << h.texts().join('|').toStdString();
    EXPECT_EQ(stored("uncomment").toString(), QStringLiteral("客户来电"));
    EXPECT_EQ(codes(*my), QStringList{QStringLiteral("W0")});
}

// 导出Excel of the office lists tests the office area's export code (09), not its print code
// (06).
TEST_P(DeskForms, ExportOfTheOfficeListsNeedsTheExportRight)
{
    // Each form has its own group of codes, and within a group the last two digits tell the right.
    // Browse is needed to open the form at all.
    const struct {
        const char *form, *browse, *print, *exportRight;
    } cases[] = {
        {"TForm_OA_Sms_Query1", "2401402", "2401406", "2401409"},
        {"TForm_OA_SmsTactics", "2403102", "2403106", "2403109"},
        {"TForm_OA_Dunwyck_Sale", "2402502", "2402506", "2402509"},
        {"TForm_OA_Todaywork", "2402402", "2402406", "2402409"},
        {"TForm_OA_SmsCase", "2401202", "2401206", "2401209"},
        {"TForm_OA_Job_Result", "2400802", "2400806", "2400809"},
        {"TForm_OA_Job_Finish", "2400902", "2400906", "2400909"},
    };
    int operators = 0;
    for (const auto &c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.form) + (held ? " with" : " without") + " the export right");
            // The print right is given in both rounds. If export were tied to it, the action would
            // be enabled in the round without 09 as well, and that round would fail.
            QStringList rights{QString::fromLatin1(c.browse), QString::fromLatin1(c.print)};
            if (held)
                rights << QString::fromLatin1(c.exportRight);
            // Each round logs in an operator of a new name, so no rights are left from the one
            // before. Seven forms in two rounds make fourteen of them.
            loginOperator(rights, QStringLiteral("操作员%1").arg(++operators));
            auto list = open<QWidget>(QString::fromLatin1(c.form));
            ASSERT_TRUE(list);
            EXPECT_EQ(enabled(list.get(), QStringLiteral("export")), held);
        }
    }
}

// 派工单 of 我的工单 prints the current work order on the slip of its kind, through the
// print library and the server's print data.
TEST_P(DeskForms, TheDispatchSlipPrintsTheCurrentWorkOrderOnItsKindsReport)
{
    // The same command has to find its way to two reports: a repair order prints as kind 4 on
    // report 502, an installation as kind 5 on report 600. What decides is the bill type of the
    // current work order.
    const qint64 me = vendrel::client::clientContext().currentStaffId();
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const struct {
        int billType, printKind, report;
        const char *order, *code;
    } cases[] = {{1, 4, 502, "rp_repair", "WX-1"}, {0, 5, 600, "is_install", "AZ-1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        // Takes the order of the first round out of the operator's list. The second round then has
        // one row again, which is the current one without any selecting.
        server->exec(QStringLiteral("delete from aa_worktechnician"));
        // Table and key column differ between repairs and installations, while the columns written
        // are named alike in both, so one statement serves with the table's name put in.
        const qint64 order = add(QStringLiteral("insert into %1 (billcode, billstate, customerid, adr) "
                                                "values (?, 0, ?, '汉口')")
                                     .arg(QLatin1String(c.order)),
                                 {QString::fromLatin1(c.code), customer},
                                 c.billType == 0 ? QStringLiteral("installid") : QStringLiteral("repairid"));
        const qint64 w = add("insert into aa_workdetail (billcode, billtype, billstate, referbillid) values (?, ?, 0, ?)",
                             {QString::fromLatin1(c.code) + QStringLiteral("-P"), c.billType, order},
                             "workdetailid");
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, me});
        auto my = open<PagedList>(QStringLiteral("TForm_OA_Mywork"));
        ASSERT_TRUE(my);
        ASSERT_EQ(codes(*my), QStringList{QString::fromLatin1(c.code) + QStringLiteral("-P")});
        steptest::PrintFolder printer(session.get(), c.printKind, c.report);
        trigger(my.get(), QStringLiteral("N7")); // 派工单
        // The three requests carry the same work order id after their part numbers 0, 1 and 2. A
        // print that asked for the parts of another order, or in another sequence, would differ
        // here.
        EXPECT_EQ(printer.requests(), (QStringList{QStringLiteral("0:%1:").arg(w), QStringLiteral("1:%1:").arg(w),
                                                   QStringLiteral("2:%1:").arg(w)}))
            << "the work order with its service and goods lines: " << h.texts().join('|').toStdString();
        // The data being asked for does not prove a print, so the file written has to have some
        // content too.
        EXPECT_GT(QFileInfo(printer.pdf()).size(), 0) << h.texts().join('|').toStdString();
    }
}

// The first call belongs to a customer on file and is of today; the second has no customer, a
// contact of its own and a date in October. The opening list therefore holds the first alone, and
// the period of all adds the second.
TEST_P(DeskForms, CallRecordsOpenOnTodayAndSearchCustomerContactAndType)
{
    const vendrel::client::ClockStandsStill clock(QDate(2013, 11, 20));
    server->clock().set(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    const qint64 customer = add("insert into aa_company (name, customer, linkman) values ('王五', 1, '赵六')", {}, "companyid");
    const qint64 type = add("insert into aa_teltype (name) values ('报修')", {}, "teltypeid");
    server->exec("insert into oa_teldetail (billdate, telno, customerid, teltypeid, opid, billstate) values "
                 "('2013-11-20 09:00:00', '027-1', ?, ?, 1, 0)",
                 {customer, type});
    server->exec("insert into oa_teldetail (billdate, telno, linkman, opid, billstate) values "
                 "('2013-10-02 09:00:00', '027-2', '赵七', 1, 1)");
    auto calls = open<PagedList>(QStringLiteral("TForm_OA_TelQuery1"));
    ASSERT_TRUE(calls);
    EXPECT_EQ(column(calls->rows(), QStringLiteral("telno")), QStringList{QStringLiteral("027-1")});
    auto *period = calls->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_NE(period, nullptr);
    period->setCurrentIndex(4);
    emit period->activated(4);
    EXPECT_EQ(calls->rows().rowCount(), 2);
    // Mode 0 searches the number, 1 the customer, 2 the contact and 3 the type of the call. The
    // contact is found in two places: 赵六 is stored with the customer, 赵七 with the call itself. For
    // numbers the separators do not count on either side, so 0271 finds 027-1, and the full-width
    // ０２７２ is read as 0272 and finds 027-2.
    struct Case {
        int mode;
        const char *text, *telno;
    } cases[] = {{1, "王五", "027-1"},
                 {2, "赵六", "027-1"},
                 {2, "赵七", "027-2"},
                 {3, "报修", "027-1"},
                 // A number typed with blanks, dashes or in full-width finds the call however
                 // the line reported it.
                 {0, "0271", "027-1"},
                 {0, "027 2", "027-2"},
                 {0, "(027)-1", "027-1"},
                 {0, "０２７２", "027-2"}};
    for (const Case &c : cases) {
        searchList(calls.get(), c.mode, QString::fromUtf8(c.text));
        EXPECT_EQ(column(calls->rows(), QStringLiteral("telno")), QStringList{QString::fromLatin1(c.telno)}) << c.text;
    }
    searchList(calls.get(), 0, QStringLiteral("02%"));
    EXPECT_EQ(calls->rows().rowCount(), 0) << "a % typed is a character like any other";
    // Choosing the number mode after a search keeps the list it found: only 显示全部
    // lists again.
    searchList(calls.get(), 2, QStringLiteral("赵七"));
    auto *mode = calls->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    ASSERT_NE(mode, nullptr);
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    EXPECT_EQ(column(calls->rows(), QStringLiteral("telno")), QStringList{QStringLiteral("027-2")});
}

// 默认播放器 hands the desktop a call's recording, a wave file the main window made; a
// record naming any other file (one written before the server kept to wave files, or
// by a client of its own) is not handed over, so that no program or script a record
// names runs on the operator's machine.
TEST_P(DeskForms, TheDefaultPlayerOpensOnlyARecordingsWaveFile)
{
    // Three calls of today with different files: a recording whose suffix is in capitals, a
    // desktop file and a program under a Windows path. The capitals make sure that the suffix is
    // compared without regard to case.
    const vendrel::client::ClockStandsStill clock(QDate(2013, 11, 20));
    server->clock().set(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    for (const char *file : {"/rec/2013年/11月/20日/0.WAV", "/tmp/x.desktop", "C:\\Windows\\System32\\calc.exe"})
        server->exec("insert into oa_teldetail (billdate, telno, opid, billstate, recordfile) values "
                     "('2013-11-20 09:00:00', '027-1', 1, 0, ?)",
                     {QString::fromUtf8(file)});
    QStringList opened;
    // The opener is replaced by one that notes the file and starts nothing. It refers to the local
    // list above and so has to be replaced by the former one before the test ends.
    const vendrel::client::UrlOpener old = vendrel::client::setDesktopUrlOpener([&](const QUrl &u) {
        opened << u.toLocalFile();
        return true;
    });
    auto calls = open<PagedList>(QStringLiteral("TForm_OA_TelQuery1"));
    ASSERT_TRUE(calls);
    ASSERT_EQ(calls->rows().rowCount(), 3);
    // The command is given for every row, so the single entry afterwards means that two of the
    // three were turned away.
    for (int row = 0; row < 3; ++row) {
        calls->rows().setCurrentRow(row);
        trigger(calls.get(), QStringLiteral("N3"));
    }
    vendrel::client::setDesktopUrlOpener(old);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/rec/2013年/11月/20日/0.WAV")});
}

// A message whose answer is lost after the server queued it, edited before it is sent
// again: the same message, refused, and one is queued.
TEST_P(DeskForms, AMessageEditedAfterItsAnswerWasLostIsNotQueuedTwice)
{
    // The scene puts itself between client and server, so that the request arrives and the answer
    // does not. The client cannot tell this from a request that was never run, and the operator
    // will naturally press again.
    frametest::LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto sms =
        open<QWidget>(QStringLiteral("TForm_OA_Sms_Send1"), {{QStringLiteral("Edit5"), QStringLiteral("13912345678")}});
    ASSERT_TRUE(sms);
    auto *text = sms->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(text, nullptr);
    text->setPlainText(QStringLiteral("明天上门"));
    // The box must keep its text here, unlike after a success, because the operator has not been
    // told that the message was queued.
    ASSERT_TRUE(scene.lose(vendrel::OA_Mysms, [&] { press(sms.get(), QStringLiteral("BitBtn2")); }));
    EXPECT_EQ(h.last(), lostAnswerText());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("明天上门")) << "the message stays in the box";
    text->setPlainText(QStringLiteral("明天上午上门"));
    h.clear();
    // The text differs from the first attempt, yet the server must recognise the attempt and
    // refuse it. If the edit made it a new message, the customer would get both.
    press(sms.get(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"));
    EXPECT_EQ(count("select count(*) from oa_sms"), 1);
    // The queue holds the first wording. The edited one was refused and must not have replaced it.
    EXPECT_EQ(server->scalar("select content from oa_sms").toString(), QStringLiteral("明天上门"));
}

TEST_P(DeskForms, TheSingleDialogQueuesTheWholeTextAsTyped)
{
    // The blanks around the number are cut off on sending, as the queue is searched below for the
    // bare number.
    auto sms = open<QWidget>(QStringLiteral("TForm_OA_Sms_Send1"), {{QStringLiteral("Edit5"), QStringLiteral(" 13912345678 ")}});
    ASSERT_TRUE(sms);
    auto *text = sms->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(text, nullptr);
    // The limit is 500 bytes of the GBK text: 251 Chinese characters are too long. 251
    // emoji are 251 bytes there but 502 UTF-16 units, more than the queue holds.
    QString emoji;
    for (int i = 0; i < 251; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    // Three ways to be too long: 251 Chinese characters are 502 bytes, 501 letters are 501 bytes,
    // and the emoji pass the byte limit with 251 but need 2 units each, 502 in all. The last one
    // fails a check that counts GBK bytes alone.
    for (const QString &tooLong : {QString(251, QChar(0x4e00)), QString(501, QLatin1Char('x')), emoji}) {
        text->setPlainText(tooLong);
        h.clear();
        press(sms.get(), QStringLiteral("BitBtn2"));
        EXPECT_EQ(h.last(), QStringLiteral("发送内容不能超过500个字符，请重新输入！")) << tooLong.size();
    }
    // Nothing but a line break counts as empty, so the text is trimmed for this check.
    text->setPlainText(QStringLiteral("\r\n"));
    h.clear();
    press(sms.get(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(h.last(), QStringLiteral("发送内容不能为空，请重新输入！"));
    EXPECT_EQ(count("select count(*) from oa_sms"), 0);

    // 71 characters are more than the 70 that fit a single Chinese SMS, and the quote tests the
    // way into the table. The text must still make one row.
    text->setPlainText(QStringLiteral("王'五") + QString(68, QLatin1Char('x'))); // 71 characters
    h.clear();
    press(sms.get(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(h.last(), QStringLiteral("加入发送队列成功！")) << h.texts().join('|').toStdString();
    EXPECT_TRUE(text->toPlainText().isEmpty());
    // One queue row with the whole text: the SMS agent cuts it into joined parts.
    EXPECT_EQ(count("select count(*) from oa_sms where mobile = '13912345678' and billstate = 0"), 1);
    EXPECT_EQ(server->scalar("select content from oa_sms order by smsid").toString(),
              QStringLiteral("王'五") + QString(68, QLatin1Char('x')));
    // 250 Chinese characters (500 bytes) pass, and so do 500 letters.
    text->setPlainText(QString(250, QChar(0x4e00)));
    // Exactly at the limit. A success empties the box, so each following message starts from a
    // fresh text.
    press(sms.get(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(count("select count(*) from oa_sms"), 2);
    // The newest row is read through the descending key, where the first check above read the
    // oldest.
    EXPECT_EQ(server->scalar("select content from oa_sms order by smsid desc").toString(), QString(250, QChar(0x4e00)));
    text->setPlainText(QString(500, QLatin1Char('x')));
    press(sms.get(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(count("select count(*) from oa_sms"), 3);
    // 250 emoji fill the queue's 500 units and go whole.
    emoji.chop(2);
    // Cutting off two units removes one whole emoji, since each is a surrogate pair: 502 less 2 is
    // 500. The comparison with the stored text shows that no pair was split.
    text->setPlainText(emoji);
    h.clear();
    press(sms.get(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(h.last(), QStringLiteral("加入发送队列成功！"));
    EXPECT_EQ(server->scalar("select content from oa_sms order by smsid desc").toString(), emoji);
}

// A number wider than the queue's column (20 bytes: two numbers typed in one box, a
// name beside the number) is refused by name before anything is sent; 20 digits go.
TEST_P(DeskForms, TheSingleDialogRefusesANumberTooLongForTheQueue)
{
    // The first number is 23 characters long. The second has 17 characters but 23 bytes, 11 digits
    // and 6 Chinese characters of two bytes, so a limit that counted characters would let it pass.
    // Twenty digits fill the column exactly.
    const struct {
        QString number;
        bool queued;
    } cases[] = {{QStringLiteral("13912345678,13812345678"), false},
                 {QStringLiteral("13912345678张先生的手机"), false},
                 {QString(20, QLatin1Char('9')), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        // The queue is emptied in each round, so that the counts belong to the number under test.
        server->exec("delete from oa_sms");
        auto sms = open<QWidget>(QStringLiteral("TForm_OA_Sms_Send1"), {{QStringLiteral("Edit5"), c.number}});
        ASSERT_TRUE(sms);
        sms->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("机器已修好"));
        h.clear();
        press(sms.get(), QStringLiteral("BitBtn2"));
        EXPECT_EQ(h.last(),
                  c.queued ? QStringLiteral("加入发送队列成功！") : QStringLiteral("目标号码太长，请重新输入！"));
        EXPECT_EQ(count("select count(*) from oa_sms where mobile = ?", {c.number}), c.queued ? 1 : 0);
        // The text goes when the message was queued and stays after a refusal, so that correcting
        // the number is enough to send it.
        EXPECT_EQ(sms->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText().isEmpty(), c.queued);
    }
}

// 短信派工 as the control desks open it, on their WorkDetailId: the work order's own
// technicians with a usable number are offered, ticked, and the ticked ones queued;
// with none ticked it says so and queues nothing.
TEST_P(DeskForms, TheDispatchDialogQueuesForTheTechniciansOfTheDesksWorkOrder)
{
    // myWork makes the operator a technician of both orders, and three more are added: 张工 with a
    // number, 王工 without one, and 李工 with a number but on the other order. 张工 alone is to be
    // offered, so a wrong join, a missing check of the number or a wrong order id each changes the
    // count.
    const qint64 repair = add("insert into rp_repair (billcode, billstate) values ('R1', 0)", {}, "repairid");
    const qint64 work = myWork("W1", repair), otherWork = myWork("W2", repair);
    auto technician = [&](const char *code, const char *name, const char *mobile, qint64 on) {
        const qint64 id =
            add("insert into aa_staff (tablecode, name, mobile, technician) values (?, ?, ?, 1)",
                {QString::fromLatin1(code), QString::fromUtf8(name), QString::fromLatin1(mobile)}, "staffid");
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {on, id});
    };
    technician("T1", "张工", "13912345678", work);
    technician("T2", "王工", "", work);
    technician("T3", "李工", "13812345678", otherWork);

    auto sms = open<QWidget>(QStringLiteral("TForm_OA_Sms_Send3"),
                             {{QStringLiteral("OrderKind"), 1}, {QStringLiteral("WorkDetailId"), work}});
    ASSERT_TRUE(sms);
    auto *list = sms->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("技术员"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("发送号码"));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("张工"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("13912345678"));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    auto *text = sms->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(text, nullptr);

    // The one entry starts ticked, so the tick has to be taken away to reach the refusal.
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    text->setPlainText(QStringLiteral("请上门"));
    h.clear();
    press(sms.get(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(h.last(), QStringLiteral("请选择技术员！"));
    EXPECT_EQ(count("select count(*) from oa_sms"), 0);

    // The text typed before the refusal is still in the box and is queued as it stands, which the
    // content in the last check confirms.
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    h.clear();
    press(sms.get(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(h.last(), QStringLiteral("加入发送队列成功！"));
    EXPECT_EQ(count("select count(*) from oa_sms"), 1);
    EXPECT_EQ(
        count("select count(*) from oa_sms where mobile = '13912345678' and content = ?", {QStringLiteral("请上门")}),
        1);
}
// Enter goes from the number to the templates and on into the text (the dispatch
// dialog from its templates into the text), queueing nothing.
TEST_P(DeskForms, EnterGoesFromTheNumberThroughTheTemplatesIntoTheText)
{
    // The first name of a path is where the focus is put, the others are the stops expected after
    // one Enter each. The dispatch dialog has no step for a number, its recipients being in a
    // list.
    const struct {
        const char *form;
        QStringList path;
    } cases[] = {{"TForm_OA_Sms_Send1", {"Edit5", "ComboBox4", "Memo1"}}, {"TForm_OA_Sms_Send3", {"ComboBox4", "Memo1"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto sms = open<QWidget>(QString::fromLatin1(c.form), {{QStringLiteral("Edit5"), QStringLiteral("13912345678")}});
        ASSERT_TRUE(sms);
        sms->activateWindow();
        sms->findChild<QWidget *>(c.path.first())->setFocus();
        // Starts at 1, because the first stop was set and not reached by a key.
        for (qsizetype i = 1; i < c.path.size(); ++i) {
            ASSERT_TRUE(sms->focusWidget());
            QTest::keyClick(sms->focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(sms->focusWidget());
            EXPECT_EQ(sms->focusWidget()->objectName().toStdString(), c.path[i].toStdString());
        }
    }
    EXPECT_EQ(count("select count(*) from oa_sms"), 0);
}

TEST_P(DeskForms, TheMassDialogTakesTheTickedRowsWithAUsableNumber)
{
    // Declared before the dialog, which gets a pointer to it, so it is destroyed after the dialog.
    vendrel::client::RowSet source;
    source.setFields({{QStringLiteral("selectflag"), vendrel::FieldType::Boolean, 0},
                      {QStringLiteral("name"), vendrel::FieldType::String, 50},
                      {QStringLiteral("linkman"), vendrel::FieldType::String, 50},
                      {QStringLiteral("phone"), vendrel::FieldType::String, 50},
                      {QStringLiteral("mobile"), vendrel::FieldType::String, 50}});
    // The recipients are 甲 with his mobile and 丁, who has a mobile number in his telephone column.
    // 乙 is ticked but has a landline alone, and 丙 has a mobile but no tick. The name taken over is
    // the contact's, hence 张一 and not 甲.
    source.appendRow({true, QStringLiteral("甲"), QStringLiteral("张一"), QStringLiteral("027-1"), QStringLiteral("17712345678")});
    source.appendRow({true, QStringLiteral("乙"), QStringLiteral("张二"), QStringLiteral("027-2"), QString()});
    source.appendRow({false, QStringLiteral("丙"), QStringLiteral("张三"), QString(), QStringLiteral("13912345678")});
    source.appendRow({true, QStringLiteral("丁"), QStringLiteral("张四"), QStringLiteral("14712345678"), QString()});
    auto mass = open<QWidget>(QStringLiteral("TForm_OA_Sms_Send2"),
                              {{QStringLiteral("AllRows"), false},
                               {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&source)}});
    ASSERT_TRUE(mass);
    auto *rows = mass->findChild<vendrel::client::RowSet *>(QStringLiteral("ClientDataSet1"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(column(*rows, QStringLiteral("name")), (QStringList{QStringLiteral("张一"), QStringLiteral("张四")}));
    mass->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("通知"));
    // Queues one message per recipient. The recipients stay on the list afterwards, which the
    // deletion below makes use of.
    trigger(mass.get(), QStringLiteral("N4"));
    EXPECT_EQ(count("select count(*) from oa_sms"), 2);

    // A double click on a recipient takes him off the list, as 删除 does, once confirmed.
    auto *grid = mass->findChild<vendrel::client::DataGrid *>(QStringLiteral("DBGridEh1"));
    ASSERT_NE(grid, nullptr);
    // The row is made current as a real click would do, since the signal emitted by hand does not
    // move it.
    rows->setCurrentRow(1);
    h.clear();
    h.answers.push_back(QMessageBox::No);
    emit grid->view()->doubleClicked(grid->view()->model()->index(1, 0));
    EXPECT_EQ(h.last(), QStringLiteral("是否确定删除数据？"));
    EXPECT_EQ(rows->rowCount(), 2);
    h.answers.push_back(QMessageBox::Yes);
    emit grid->view()->doubleClicked(grid->view()->model()->index(1, 0));
    EXPECT_EQ(column(*rows, QStringLiteral("name")), QStringList{QStringLiteral("张一")});
}

TEST_P(DeskForms, TheSmsQuerySendsAFailedMessageAgain)
{
    const vendrel::client::ClockStandsStill clock(QDate(2013, 11, 20));
    server->clock().set(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    // State 2 with three attempts is a message that has failed. Sending again means putting it
    // back to the start of the queue, not adding a second one.
    const qint64 id = add("insert into oa_sms (mobile, content, billstate, sendtimes, opid, createdate) values "
                          "('13912345678', 'x', 2, 3, ?, ?)",
                          {vendrel::client::clientContext().currentStaffId(), QDateTime(QDate(2013, 11, 20), QTime(9, 0))}, "smsid");
    auto query = open<PagedList>(QStringLiteral("TForm_OA_Sms_Query1"));
    ASSERT_TRUE(query);
    ASSERT_EQ(query->rows().rowCount(), 1);
    h.clear();
    trigger(query.get(), QStringLiteral("resend"));
    EXPECT_EQ(h.last(), QStringLiteral("重新发送成功！")) << h.texts().join('|').toStdString();
    // The sum is 0 when both state and attempts were set back. A state reset alone would leave 3.
    EXPECT_EQ(count("select billstate + sendtimes from oa_sms where smsid = ?", {id}), 0);
}

// 删除 takes the current message out of the queue and off the list (its right first);
// 发送, 回复 and 删除 are buttons, and the message's text stands under the list.
TEST_P(DeskForms, TheSmsQueryDeletesAMessageAndShowsItsText)
{
    const vendrel::client::ClockStandsStill clock(QDate(2013, 11, 20));
    server->clock().set(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    // Messages are written as the operator's own and with today's date, because the list shows his
    // messages of the day when it opens.
    const auto queue = [&](const char *mobile, const QString &text) {
        return add("insert into oa_sms (mobile, content, billstate, sendtimes, opid, createdate) values "
                   "(?, ?, 0, 0, ?, ?)",
                   {QString::fromLatin1(mobile), text, vendrel::client::clientContext().currentStaffId(),
                    QDateTime(QDate(2013, 11, 20), QTime(9, 0))},
                   "smsid");
    };
    const qint64 first = queue("13912345678", QStringLiteral("您的空调已修好"));
    const qint64 second = queue("13912345679", QStringLiteral("明天上门"));
    auto query = open<PagedList>(QStringLiteral("TForm_OA_Sms_Query1"));
    ASSERT_TRUE(query);
    ASSERT_EQ(query->rows().rowCount(), 2);
    for (const char *button : {"SpBtSend", "SpBtReply", "SpBtDelete"})
        EXPECT_NE(query->findChild<QToolButton *>(QString::fromLatin1(button)), nullptr) << button;
    auto *memo = query->findChild<QPlainTextEdit *>(QStringLiteral("contentMemo"));
    ASSERT_NE(memo, nullptr);
    // The text under the list follows the current row, so making a row current has to change it.
    query->rows().locate(u"smsid", first);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("您的空调已修好"));

    // The cases are ordered so that the row survives until the last one: first no right, then the
    // right with a No, then with a Yes. Without the right the operator must not even be asked, so
    // the first text shown is the refusal although a Yes lies ready.
    const struct {
        bool right;
        QMessageBox::StandardButton answer;
        const char *shown;
        int left;
    } cases[] = {{false, QMessageBox::Yes, "您没有此项权限，请联系管理员！", 2},
                 {true, QMessageBox::No, "是否确定删除数据？", 2},
                 {true, QMessageBox::Yes, "是否确定删除数据？", 1}};
    int operators = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.right ? "with" : "without") + " the right, answered " +
                     (c.answer == QMessageBox::Yes ? "Yes" : "No"));
        QStringList rights{QStringLiteral("2401402")};
        if (c.right)
            rights << QStringLiteral("2401405");
        // The window stays open while the operator changes, so the right has to be looked up at
        // the moment of the command and not when the list was opened.
        loginOperator(rights, QStringLiteral("短信员%1").arg(++operators));
        // The messages on the list are his own: another operator's are never his to delete.
        server->exec("update oa_sms set opid = ?", {vendrel::client::clientContext().currentStaffId()});
        query->rows().locate(u"smsid", first);
        h.clear();
        h.answers.push_back(c.answer);
        trigger(query.get(), QStringLiteral("delete"));
        EXPECT_EQ(h.texts().value(0), QString::fromUtf8(c.shown)) << h.texts().join('|').toStdString();
        EXPECT_EQ(count("select count(*) from oa_sms"), c.left) << h.texts().join('|').toStdString();
        EXPECT_EQ(query->rows().rowCount(), c.left);
    }
    // With the first message gone, the second becomes current and its text appears under the list
    // without any selecting.
    EXPECT_EQ(column(query->rows(), QStringLiteral("smsid")), QStringList{QString::number(second)});
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("明天上门"));
}

// The days are the server's: a workstation whose clock is still on the day before lists
// what the server dates today, yesterday and this month.
TEST_P(DeskForms, TheSmsQueryTreeHoldsTheDaysUnderEachBox)
{
    // The server is five minutes into 20 November while the workstation stands on the 19th. Taken
    // from the workstation, 今天 would hold the messages of yesterday.
    const vendrel::client::ClockStandsStill clock(QDate(2013, 11, 19));
    server->clock().set(QDateTime(QDate(2013, 11, 20), QTime(0, 5)));
    const qint64 me = vendrel::client::clientContext().currentStaffId();
    // A message that was not received gets a null date of receipt, since an invalid QDateTime
    // stands for it here.
    auto sms = [&](const char *mobile, int state, const QDateTime &created, const QDateTime &received) {
        server->exec("insert into oa_sms (mobile, content, billstate, sendtimes, opid, createdate, recdate) values "
                     "(?, 'x', ?, 0, ?, ?, ?)",
                     {QString::fromLatin1(mobile), state, me, created, received.isValid() ? QVariant(received) : QVariant()});
    };
    const QDateTime today(QDate(2013, 11, 20), QTime(9, 0)), yesterday(QDate(2013, 11, 19), QTime(9, 0));
    // States 1 and 3 separate the sent from the received ones: 3 and 4 were written yesterday and
    // have a date of receipt. Number 4 was received in November of the year before, so a
    // comparison by month without the year would take it for this month.
    sms("1", 1, today, {});
    sms("2", 1, yesterday, {});
    sms("3", 3, yesterday, today);
    sms("4", 3, yesterday, QDateTime(QDate(2012, 11, 5), QTime(9, 0))); // November a year earlier
    auto query = open<PagedList>(QStringLiteral("TForm_OA_Sms_Query1"));
    ASSERT_TRUE(query);
    auto *tree = query->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    QStringList shape;
    for (int i = 0; i < 2; ++i) {
        QStringList days;
        for (int j = 0; j < root->child(i)->childCount(); ++j)
            days << root->child(i)->child(j)->text(0);
        shape << root->child(i)->text(0) + QLatin1Char(':') + days.join(QLatin1Char(','));
    }
    EXPECT_EQ(shape, (QStringList{QStringLiteral("收件箱:今天,昨天,本月"), QStringLiteral("发件箱:今天,昨天,本月")}));
    // The tree opens on today's messages of 发件箱, and the list has to agree with the node marked.
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("今天"));
    EXPECT_EQ(tree->currentItem()->parent()->text(0), QStringLiteral("发件箱"));
    EXPECT_EQ(column(query->rows(), QStringLiteral("mobile")), QStringList{QStringLiteral("1")});
    // Box 0 goes by the date of receipt and holds the received messages; box 1 goes by the date of
    // writing and holds all four. So number 3 is in 收件箱 for this month and in 发件箱 for yesterday. A
    // day of -1 chooses the box with no limit of date.
    struct Case {
        int box, day; // day -1: the box itself
        QStringList mobiles;
    } cases[] = {{0, 2, {"3"}}, {0, -1, {"3", "4"}}, {1, 1, {"2", "3", "4"}}, {1, -1, {"1", "2", "3", "4"}}};
    for (const Case &c : cases) {
        QTreeWidgetItem *node = c.day < 0 ? root->child(c.box) : root->child(c.box)->child(c.day);
        tree->setCurrentItem(node);
        // Making a node current does not emit itemClicked, so the click is emitted as well.
        emit tree->itemClicked(node, 0);
        QStringList got = column(query->rows(), QStringLiteral("mobile"));
        got.sort();
        EXPECT_EQ(got, c.mobiles) << c.box << " " << c.day;
    }
}

// A data folder of this run alone: the runs of a test on the two backends go in parallel
// processes, and the test-mode data folder lies under the user's home, which both share
// (one run read the page the other was writing).
struct OwnDataFolder {
    QTemporaryDir home;
    // Read by the member initialiser, thus before the constructor's body changes the variable.
    const QByteArray savedHome = qgetenv("HOME");
    OwnDataFolder()
    {
        // Qt derives the test-mode folder from HOME at each query, so the variable has to be
        // changed before a form asks for its data folder. The object is therefore the first thing
        // a test declares.
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
    }
    // The body runs before the temporary folder is removed, so HOME does not point to a folder
    // that is gone.
    ~OwnDataFolder() { qputenv("HOME", savedHome); }
    OwnDataFolder(const OwnDataFolder &) = delete;
    OwnDataFolder &operator=(const OwnDataFolder &) = delete;
};

// The page is read back from the file that was handed over for the browser, so both the writing
// and the address passed on are covered. Opening the form is enough to produce it.
TEST_P(DeskForms, TheMapWritesItsPageAndHandsItToTheBrowser)
{
    const OwnDataFolder data;
    const qint64 me = vendrel::client::clientContext().currentStaffId();
    const qint64 repair = add("insert into rp_repair (billcode, billstate, adr) values ('R1', 0, '汉口')", {}, "repairid");
    const qint64 w = add("insert into aa_workdetail (billcode, billtype, billstate, referbillid) values ('W1', 1, 0, ?)",
                         {repair}, "workdetailid");
    server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, me});
    h.clear();
    auto map = open<QWidget>(QStringLiteral("TForm_OA_ServiceMap"));
    ASSERT_TRUE(map);
    ASSERT_EQ(h.opened.size(), 1);
    QFile page(h.opened.first().toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("AdrGetPoint('汉口'"))) << text.left(200).toStdString();
    EXPECT_TRUE(page.fileName().endsWith(QStringLiteral("Mynavigation/mymap.html")));
    // The markers lie beside the page where it looks for them: one picture per order kind.
    const QDir markers(QFileInfo(page.fileName()).dir().filePath(QStringLiteral("mymapimg")));
    QVector<QImage> pictures;
    for (const QString &f : {QStringLiteral("sico1.png"), QStringLiteral("sico2.png")}) {
        EXPECT_TRUE(text.contains(QLatin1String("\"") + f + QLatin1Char('"'))) << f.toStdString();
        // A file that is missing or unreadable gives a null image of size 0 by 0, so the check of
        // the size covers its existence too.
        pictures << QImage(markers.filePath(f));
        EXPECT_EQ(pictures.last().size(), QSize(14, 13)) << f.toStdString();
    }
    // Two equal pictures would have passed all checks above, yet repairs and installations could
    // not be told apart on the map.
    EXPECT_NE(pictures[0], pictures[1]);
    h.clear();
    press(map.get(), QStringLiteral("BitBtn2")); // no province chosen
    EXPECT_EQ(h.last(), QStringLiteral("省不能为空，请重新选择！"));
}

// The map's page names the technician's customers with their telephones and addresses:
// it is for the user alone under a desktop's usual umask, also where an older run left
// a page readable by others.
TEST_P(DeskForms, TheMapsPageIsForTheUserAlone)
{
    const OwnDataFolder data;
    const qint64 me = vendrel::client::clientContext().currentStaffId();
    const qint64 repair =
        add("insert into rp_repair (billcode, billstate, adr) values ('R1', 0, '汉口')", {}, "repairid");
    const qint64 w =
        add("insert into aa_workdetail (billcode, billtype, billstate, referbillid) values ('W1', 1, 0, ?)", {repair},
            "workdetailid");
    server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, me});
    // Under this umask a file created in the usual way has mode 0644. Mode 0600 can then come from
    // the code that writes the page alone, and not from the settings of the machine that runs the
    // test.
    const vendrel::client::testing::UmaskHeld usual(022);
    for (const bool olderPage : {false, true}) {
        SCOPED_TRACE(olderPage ? "over an older page" : "a new page");
        h.clear();
        auto map = open<QWidget>(QStringLiteral("TForm_OA_ServiceMap"));
        ASSERT_TRUE(map);
        ASSERT_EQ(h.opened.size(), 1);
        const QString page = h.opened.first().toLocalFile();
        EXPECT_EQ(vendrel::client::testing::fileMode(page), 0600);
        // Opens the page to others for the second round, which finds it lying there. Writing into
        // an existing file keeps its mode, so the form has to narrow it explicitly.
        ASSERT_EQ(::chmod(QFile::encodeName(page).constData(), 0644), 0);
    }
}

// 保存我的工作区域: the work area goes to the operator's record and, through the main
// window, into the session; the next login brings it back and the map shows it again.
TEST_P(DeskForms, TheWorkAreaSavedOnTheMapComesBackAtTheNextLogin)
{
    const OwnDataFolder data;
    QTemporaryDir folder;
    // The provinces and cities come from a database file in the data folder, which is copied so
    // that the test works on a folder of its own.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VENDREL_CITY_DB), folder.filePath(QStringLiteral("city.db"))));
    vendrel::client::PrintHost &host = vendrel::client::printHost();
    const QString savedFolder = host.dataFolder;
    host.dataFolder = folder.path();
    vendrel::client::LocalFiles files(folder.path(), folder.filePath(QStringLiteral("secrets")));
    files.open();
    // Used twice, once per login. The program folder lies in the session's state, so it has to be
    // set again for the second session before the window is built.
    auto mainWindow = [&] {
        session->state().programFolder = folder.path();
        vendrel::client::TForm_main::Options o;
        o.showLoadingWindow = false;
        auto w = std::make_unique<vendrel::client::TForm_main>(*session, files, o);
        w->show();
        return w;
    };
    auto box = [](QWidget *map, const char *name) { return map->findChild<QComboBox *>(QLatin1String(name)); };
    // Chooses as a user does: index first, then the signal that reacts to it. The city is looked
    // up after the province has been chosen and reacted to.
    auto choose = [](QComboBox *b, const QString &text) {
        const int i = b->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        b->setCurrentIndex(i);
        emit b->activated(i);
    };

    // The main window has to exist while the map saves, as it carries the new work area into the
    // session.
    auto main = mainWindow();
    auto map = open<QWidget>(QStringLiteral("TForm_OA_ServiceMap"));
    ASSERT_TRUE(map);
    QComboBox *province = box(map.get(), "ComboBox1");
    QComboBox *city = box(map.get(), "ComboBox2");
    ASSERT_TRUE(province && city);
    EXPECT_EQ(province->currentText(), QString()) << "no work area yet";
    choose(province, QStringLiteral("浙江省"));
    choose(city, QStringLiteral("杭州市"));
    // The ids are taken from the boxes, not written down here, so the test does not depend on the
    // numbering in the city file.
    const int provinceId = int(province->currentData().toLongLong());
    const int cityId = int(city->currentData().toLongLong());
    ASSERT_GT(provinceId, 0);
    ASSERT_GT(cityId, 0);
    h.clear();
    press(map.get(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！")) << h.texts().join('|').toStdString();
    const qint64 me = vendrel::client::clientContext().currentStaffId();
    EXPECT_EQ(count("select workproid from aa_staff where staffid = ?", {me}), provinceId);
    EXPECT_EQ(count("select workcityid from aa_staff where staffid = ?", {me}), cityId);
    // The running session has to know the new area at once, without another login.
    EXPECT_EQ(session->state().op.defaultProvinceId, provinceId);
    EXPECT_EQ(session->state().op.defaultCityId, cityId);

    // A save whose answer never came may have been stored: it is told as such, neither
    // as failed nor as done; one that never reached the server failed.
    using Loss = vendrel::client::testing::ScriptedCalls::Loss;
    // What counts is whether the server may have run the update. A lost request cannot have
    // changed anything, so it is a failure; in the other two the update may stand, and the
    // operator has to be told that the result is open.
    const struct {
        Loss loss;
        QString shown;
    } losses[] = {{Loss::Request, QStringLiteral("保存失败！")},
                  {Loss::Answer, vendrel::client::lostAnswerText()},
                  {Loss::AfterRun, vendrel::client::lostAnswerText()}};
    for (const auto &l : losses) {
        SCOPED_TRACE(l.shown.toStdString());
        vendrel::client::testing::ScriptedCalls calls(*session);
        calls.breakOn(vendrel::AA_Update1, 1, l.loss);
        h.clear();
        press(map.get(), QStringLiteral("BitBtn2"));
        // The whole list of messages is compared, so a success or failure shown in addition to the
        // right text is noticed.
        EXPECT_EQ(h.texts(), QStringList{l.shown});
    }
    // Map and main window go before the session they work on is replaced.
    map.reset();
    main.reset();

    QString why;
    session->logout();
    session = server->loginAdministrator(&why);
    ASSERT_TRUE(session) << why.toStdString();
    // These values were read from the operator's record at login; nothing of the old session is
    // left to supply them.
    EXPECT_EQ(session->state().op.defaultProvinceId, provinceId);
    EXPECT_EQ(session->state().op.defaultCityId, cityId);
    main = mainWindow();
    map = open<QWidget>(QStringLiteral("TForm_OA_ServiceMap"));
    ASSERT_TRUE(map);
    EXPECT_EQ(box(map.get(), "ComboBox1")->currentText(), QStringLiteral("浙江省"));
    EXPECT_EQ(box(map.get(), "ComboBox2")->currentText(), QStringLiteral("杭州市"));
    map.reset();
    main.reset();
    // The print host is shared by the whole process, so its folder is set back from the temporary
    // one.
    host.dataFolder = savedFolder;
}

// A new job whose save's answer is lost after the server wrote it, its content changed
// before it is saved again: the same save, refused, and one job stands.
TEST_P(DeskForms, ANewJobChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    using vendrel::client::testing::LiveServer;
    const qint64 type = add("insert into aa_jobtype (name) values ('投诉')", {}, "jobtypeid");
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    // From here on a new connection goes through the relay, hence the login that follows. The
    // login takes the existing session object, so forms opened on it keep working.
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    auto box = [&](const char *name) {
        return reg->findChild<vendrel::client::frames::PickerCombo *>(QString::fromLatin1(name));
    };
    box("BoxRepairmode")->setChosen(type, QStringLiteral("投诉"));
    box("BoxCustomer")->setChosen(customer, QStringLiteral("王五"));
    reg->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("空调不制冷"));
    // The loss is set for the save alone and after the boxes are filled, so that the loading of
    // the form is not disturbed.
    relay.loseAnswerOf(vendrel::AA_EditBill);
    h.clear();
    press(reg.get(), QStringLiteral("BitBtn1"));
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.last(), vendrel::client::lostAnswerText());
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), 1) << "the server wrote it";
    // Losing the answer cost the connection as well. The form stays open across the new login, and
    // with it the attempt it has to repeat.
    ASSERT_TRUE(login());
    reg->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("空调不制冷，漏水"));
    h.clear();
    press(reg.get(), QStringLiteral("BitBtn1"));
    // The save is recognised although the content has changed. The server keeps what it wrote the
    // first time, and the operator is told to look it up instead of finding two jobs.
    EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"))
        << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), 1);
    EXPECT_EQ(server->scalar("select content from oa_jobdetail").toString(), QStringLiteral("空调不制冷"));
    reg.reset();
    // The form is closed first, then new connections go straight to the server again, before the
    // relay ends.
    server->pointClientsAt(0);
}

TEST_P(DeskForms, RegistrationNeedsTypeAndCustomerAndTakesTheHandedOverCaller)
{
    const qint64 type = add("insert into aa_jobtype (name) values ('投诉')", {}, "jobtypeid");
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    h.clear();
    // The checks come one at a time and in a fixed order, type before customer, so each press
    // shows the first thing missing.
    press(reg.get(), QStringLiteral("BitBtn1"));
    EXPECT_EQ(h.last(), QStringLiteral("事务类别不能为空！"));
    auto box = [&](const char *name) {
        return reg->findChild<vendrel::client::frames::PickerCombo *>(QString::fromLatin1(name));
    };
    box("BoxRepairmode")->setChosen(type, QStringLiteral("投诉"));
    h.clear();
    press(reg.get(), QStringLiteral("BitBtn1"));
    EXPECT_EQ(h.last(), QStringLiteral("客户名称不能为空！"));

    // The desk's handover: a registered customer keeps 正式客户.
    QWidget mainWindow;
    // The widget is not passed to the form, which has to find it by this object name and read the
    // caller from its property. It stands in for the main window, where the desk leaves him.
    mainWindow.setObjectName(QStringLiteral("TForm_main"));
    mainWindow.setProperty("CallerData", QVariantMap{{QStringLiteral("customerId"), customer},
                                                     {QStringLiteral("customerName"), QStringLiteral("王五")},
                                                     {QStringLiteral("linkman"), QStringLiteral("赵'六")},
                                                     {QStringLiteral("phone"), QStringLiteral("13912345678")},
                                                     {QStringLiteral("adr"), QStringLiteral("汉口")}});
    // Reached as the main window reaches it: the item 导入来电信息 of the window's PopupMenu1.
    QAction *import = nullptr;
    for (QAction *a : reg->findChild<QMenu *>(QStringLiteral("PopupMenu1"))->actions())
        if (a->text() == QStringLiteral("导入来电信息"))
            import = a;
    ASSERT_TRUE(import);
    import->trigger();
    EXPECT_EQ(box("BoxCustomer")->chosenId(), customer);
    EXPECT_EQ(text(reg.get(), QStringLiteral("Edit7")), QStringLiteral("赵'六"));
    box("BoxRepairmode")->setChosen(type, QStringLiteral("投诉"));
    reg->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("空调'不制冷"));
    // The contact, phone and address within their columns' bytes, a Chinese character two;
    // a longer one is named before anything is sent.
    const struct {
        // Each text is just past its column: 26 Chinese characters are 52 bytes, 51 digits are 51,
        // and 101 Chinese characters are 202. The first and last would pass a limit that counted
        // characters against the same number.
        const char *box;
        QString typed, message;
    } tooLong[] = {{"Edit7", QString(26, QChar(0x8d75)), QStringLiteral("联系人太长！")},
                   {"Edit8", QString(51, QLatin1Char('1')), QStringLiteral("电话太长！")},
                   {"Edit11", QString(101, QChar(0x8def)), QStringLiteral("地址太长！")}};
    for (const auto &t : tooLong) {
        SCOPED_TRACE(t.box);
        auto *edit = reg->findChild<QLineEdit *>(QString::fromLatin1(t.box));
        // The good value is put back after each round, so the next refusal can come from the next
        // box alone. The focus has to land in the box that is named.
        const QString kept = edit->text();
        edit->setText(t.typed);
        h.clear();
        press(reg.get(), QStringLiteral("BitBtn1"));
        EXPECT_EQ(h.last(), t.message);
        EXPECT_EQ(reg->focusWidget(), edit);
        edit->setText(kept);
    }
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), 0);
    h.clear();
    press(reg.get(), QStringLiteral("BitBtn1"));
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！")) << h.texts().join('|').toStdString();
    // Quotes in contact and content went through a save and are compared in the database. State 0
    // makes the job appear in the handling list.
    EXPECT_EQ(count("select count(*) from oa_jobdetail where billstate = 0 and customerid = ? and linkman = '赵''六' "
                    "and content = '空调''不制冷' and phone = '13912345678'",
                    {customer}),
              1);
    EXPECT_EQ(box("BoxCustomer")->chosenId(), 0); // a new job after the save
}

// Enter walks the registration with its lists hidden: 事务类别 → 客户名称 (联系人 for the
// temporary customer, whose box is locked) → 联系人 → 联系电话 → 地址 → 客户欠款 → 业务部门 →
// 业务员 → 制单人 → 备注 → 事务内容, saving nothing on the way; choosing 正式客户 again goes
// into the customer box.
TEST_P(DeskForms, EnterWalksTheRegistrationToTheContent)
{
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    reg->activateWindow();
    const struct {
        bool temporary;
        QStringList path;
    } cases[] = {
        {false,
         {"BoxCustomer", "Edit7", "Edit8", "Edit11", "Edit6", "BoxDepartment", "BoxSalesman", "EditOP", "Edit2",
          "Memo1"}},
        {true, {"Edit7", "Edit8"}},
    };
    // The focus is often on an unnamed child, so the search climbs to the nearest named parent;
    // with no focus at all it yields an empty name, which matches no stop.
    auto named = [](QWidget *w) {
        // A list box's line edit stands for its box.
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName().toStdString() : std::string();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.temporary);
        // A new form for each round undoes the choice of customer kind made in the one before.
        press(reg.get(), QStringLiteral("BitBtn4")); // 新单
        if (c.temporary)
            press(reg.get(), QStringLiteral("RadioButton2"));
        QWidget *at = reg->findChild<QWidget *>(QStringLiteral("BoxRepairmode"));
        at->setFocus();
        h.clear();
        // One key per stop, with no list opened. The closing check on the messages proves that no
        // Enter set off a check or a save.
        for (const QString &next : c.path) {
            ASSERT_TRUE(reg->focusWidget());
            QTest::keyClick(reg->focusWidget(), Qt::Key_Return);
            EXPECT_EQ(named(reg->focusWidget()), next.toStdString());
        }
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
    press(reg.get(), QStringLiteral("RadioButton1")); // back to 正式客户: into its box
    EXPECT_EQ(named(reg->focusWidget()), "BoxCustomer");
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), 0);
}

// The rules list is read again after its editor: the template's text and the type names
// are the server's, and the row that was current stays current.
TEST_P(DeskForms, TheSmsRulesAreReadAgainAfterTheEditor)
{
    // Two templates, so that the change from one to the other is visible in the text. The second
    // rule in the table gives the list another row to which the current one could wrongly move.
    const qint64 before =
        add("insert into oa_smscase (name, content) values ('完工', '您的机器已修好')", {}, "smscaseid");
    const qint64 after = add("insert into oa_smscase (name, content) values ('回访', '欢迎再次光临')", {}, "smscaseid");
    const qint64 vip = add("insert into aa_customertype (name) values ('VIP')", {}, "customertypeid");
    add("insert into oa_smstactics (billtype, smscaseid, useflag) values (1, ?, 0)", {before}, "smstacticsid");
    const qint64 rule =
        add("insert into oa_smstactics (billtype, smscaseid, useflag) values (0, ?, 0)", {before}, "smstacticsid");
    auto list = open<vendrel::client::frames::CatalogueList>(QStringLiteral("TForm_OA_SmsTactics"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().rowCount(), 2);
    ASSERT_TRUE(list->rows().locate(u"smstacticsid", rule));
    // What a save of the editor leaves on the server: another template, one more type.
    h.drivers.push_back([&](QDialog *) {
        server->exec("update oa_smstactics set smscaseid = ? where smstacticsid = ?", {after, rule});
        server->exec("insert into oa_smstacticsdetail (smstacticsid, customertypeid) values (?, ?)", {rule, vip});
        return 0;
    });
    trigger(list.get(), QStringLiteral("edit"));
    EXPECT_EQ(h.dialogsRun.size(), 1);
    EXPECT_EQ(list->rows().fieldValue(u"smstacticsid").toLongLong(), rule);
    EXPECT_EQ(list->rows().fieldValue(u"by_content").toString(), QStringLiteral("欢迎再次光临"));
    EXPECT_EQ(list->rows().fieldValue(u"by_customertype").toString(), QStringLiteral("VIP"));
}

// 增加明细 of a rule through the real 选择客商: the category of the customer ticked there is
// saved with the rule. Category and company keys differ, so that one read for the other
// shows.
TEST_P(DeskForms, ARulesCustomerTypeComesFromTheRealPartnerPicker)
{
    const qint64 text = add("insert into oa_smscase (name, content) values ('完工', '您的机器已修好')", {}, "smscaseid");
    add("insert into aa_customertype (name, levelcode) values ('普通', '01')", {}, "customertypeid");
    const qint64 vip = add("insert into aa_customertype (name, levelcode) values ('VIP', '02')", {}, "customertypeid");
    // These three are no customers. They push the company keys past those of the two categories,
    // and they must not be offered by the picker.
    for (int i = 0; i < 3; ++i)
        add("insert into aa_company (name, customer) values ('散客', 0)", {}, "companyid");
    const qint64 company = add("insert into aa_company (name, customer, customertypeid, useflag) values ('大客户', 1, ?, 0)",
                               {vip}, "companyid");
    ASSERT_NE(company, vip);
    const qint64 rule =
        add("insert into oa_smstactics (billtype, smscaseid, useflag) values (0, ?, 0)", {text}, "smstacticsid");
    auto list = open<vendrel::client::frames::CatalogueList>(QStringLiteral("TForm_OA_SmsTactics"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->rows().locate(u"smstacticsid", rule));
    QStringList offered;
    // The driver of the editor queues that of the picker, since the second dialog opens from
    // within the first. It has to be queued before addRow, which does not return until the picker
    // has closed.
    h.drivers.push_back([&](QDialog *editor) {
        h.drivers.push_back([&](QDialog *picker) {
            EXPECT_EQ(picker->objectName(), QStringLiteral("TForm_AA_CustomerProvider_Select1"));
            picker->show();
            QApplication::processEvents();
            auto *customers = picker->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->widget(0);
            auto *page = qobject_cast<PagedList *>(customers);
            // Returns instead of asserting, because a fatal assertion of googletest needs a
            // function without a result. The empty list of offered names then fails the test
            // further down.
            if (!page)
                return int(QDialog::Rejected);
            offered = column(page->rows(), QStringLiteral("name"));
            // The tick goes to the row made current by its key. The command then hands the ticked
            // company back, and the editor turns it into its category.
            if (page->rows().locate(u"companyid", company))
                page->setMark(page->rows().currentRow(), true);
            trigger(page, QStringLiteral("confirm"));
            return int(QDialog::Accepted);
        });
        editor->findChild<QAction *>(QStringLiteral("addRow"))->trigger();
        press(editor, QStringLiteral("saveExit"));
        return editor->result();
    });
    trigger(list.get(), QStringLiteral("edit"));
    EXPECT_EQ(offered, QStringList{QStringLiteral("大客户")});
    // The detail row must hold the category's key. With the company's key in its place the count
    // would be 0, as the two were made different.
    EXPECT_EQ(server->scalar("select count(*) from oa_smstacticsdetail where smstacticsid = ? and customertypeid = ?",
                             {rule, vip})
                  .toLongLong(),
              1)
        << h.texts().join('|').toStdString();
}

// A typed name that is no customer is offered to the quick add (name and telephone split
// by the dialog, the form's address along); the salesmen listed are the chosen
// department's; 在线帮助？ searches the form's caption.
// A customer picked in 客户名称 brings his contact, his telephone and mobile joined, and his
// debt as a plain number (客户欠款 1234567.5, not 1.23457e+06).
TEST_P(DeskForms, APickedCustomerBringsHisContactPhonesAndDebt)
{
    using vendrel::client::frames::PickerCombo;
    const qint64 qian = add("insert into aa_company (name, customer, useflag, linkman, phone, mobile, adr, balance) "
                            "values ('钱七', 1, 0, '钱''八', '027-1', '13912345678', '江汉路', 1234567.5)",
                            {}, "companyid");
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    reg->show();
    auto *customer = reg->findChild<PickerCombo *>(QStringLiteral("BoxCustomer"));
    ASSERT_NE(customer, nullptr);
    customer->setFocus();
    // setText does not emit textEdited, which Qt keeps for typing, and the search hangs on that
    // signal.
    customer->lineEdit()->setText(QStringLiteral("钱七"));
    emit customer->lineEdit()->textEdited(QStringLiteral("钱七"));
    // The matches arrive some time after the typing. Enter picks from the list, so it has to be
    // visible with its one row first.
    QTRY_VERIFY_WITH_TIMEOUT(customer->frameVisible() && customer->rows().rowCount() == 1, 10000);
    QTest::keyClick(customer->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(customer->chosenId(), qian);
    EXPECT_EQ(text(reg.get(), QStringLiteral("Edit7")), QStringLiteral("钱'八"));
    // Both numbers go into the one telephone box, joined by a comma.
    EXPECT_EQ(text(reg.get(), QStringLiteral("Edit8")), QStringLiteral("027-1,13912345678"));
    EXPECT_EQ(text(reg.get(), QStringLiteral("Edit11")), QStringLiteral("江汉路"));
    EXPECT_EQ(text(reg.get(), QStringLiteral("Edit6")), QStringLiteral("1234567.5"));
}

// 保存新增 (its key leaves the focus in the box) settles a customer typed and not picked
// as leaving the box does: the offer of a new customer answered No stops the save, the
// box emptied and focused and nothing sent; answered Yes, the job is saved with the
// customer just added.
TEST_P(DeskForms, RegistrationSettlesATypedCustomerBeforeItsSave)
{
    using vendrel::client::frames::PickerCombo;
    const qint64 type = add("insert into aa_jobtype (name) values ('投诉')", {}, "jobtypeid");
    const qint64 added = add("insert into aa_company (name, customer) values ('张三', 1)", {}, "companyid");
    const ScriptedForm quickAdd(kQuickAdd, quickAddDialog());
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    reg->show();
    QApplication::setActiveWindow(reg.get());
    reg->findChild<PickerCombo *>(QStringLiteral("BoxRepairmode"))->setChosen(type, QStringLiteral("投诉"));
    auto *customer = reg->findChild<PickerCombo *>(QStringLiteral("BoxCustomer"));
    ASSERT_NE(customer, nullptr);
    // Leaves the box with text and no choice, and does not wait for the list. That is the state in
    // which the save key finds it when the operator does not leave the box.
    auto typeIntoCustomer = [&] {
        customer->setFocus();
        customer->lineEdit()->setText(QStringLiteral("张三"));
        emit customer->lineEdit()->textEdited(QStringLiteral("张三"));
        ASSERT_EQ(customer->chosenId(), 0);
    };

    typeIntoCustomer();
    h.clear();
    h.answers = {QMessageBox::No};
    trigger(reg.get(), QStringLiteral("save"));
    // One message in all: after the No there must be neither a complaint about the empty customer
    // nor a word of a save.
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("该客户资料不存在，是否新增？")});
    EXPECT_EQ(customer->currentText(), QString());
    QWidget *f = QApplication::focusWidget();
    EXPECT_TRUE(f && (f == customer || customer->isAncestorOf(f)));
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), 0);

    typeIntoCustomer();
    h.clear();
    h.answers = {QMessageBox::Yes};
    // The driver answers for the quick add through the properties the form reads. The id is that
    // of a company that exists, so the job saved next refers to a real row.
    h.drivers.push_back([added](QDialog *d) {
        d->setProperty("saved", true);
        d->setProperty("companyId", added);
        d->setProperty("Edit1", QStringLiteral("张三"));
        return int(QDialog::Accepted);
    });
    trigger(reg.get(), QStringLiteral("save"));
    // The order counts: the customer is settled first, and the same press then goes on to save.
    EXPECT_EQ(h.texts(), (QStringList{QStringLiteral("该客户资料不存在，是否新增？"), QStringLiteral("保存成功！")}));
    EXPECT_EQ(count("select count(*) from oa_jobdetail where customerid = ?", {added}), 1);
}

TEST_P(DeskForms, RegistrationAddsATypedCustomerAndListsTheDepartmentsSalesmen)
{
    using vendrel::client::frames::PickerCombo;
    QVariantMap seen;
    const ScriptedForm quickAdd(kQuickAdd, quickAddDialog(&seen));
    auto reg = open<QWidget>(QStringLiteral("TForm_OA_Job_Reg"));
    ASSERT_TRUE(reg);
    reg->show();
    auto box = [&](const char *name) { return reg->findChild<PickerCombo *>(QString::fromLatin1(name)); };
    // Types and waits until the drop-down list shows, for ten seconds at most, since it opens with
    // a delay.
    auto typeInto = [](PickerCombo *b, const QString &t) {
        b->setFocus();
        b->lineEdit()->setText(t);
        emit b->lineEdit()->textEdited(t);
        ASSERT_TRUE(QTest::qWaitFor([&] { return b->frameVisible(); }, 10000));
        QApplication::processEvents();
    };
    // Sends the box the event it would get on a Tab, without moving the focus, so the reaction to
    // leaving can be tested apart from where the focus goes.
    auto leave = [](QWidget *w) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &out);
    };
    // The address is entered first, because the form has to pass it along to the quick add, where
    // it arrives as Edit3.
    reg->findChild<QLineEdit *>(QStringLiteral("Edit11"))->setText(QStringLiteral("西街2号"));
    PickerCombo *customer = box("BoxCustomer");
    ASSERT_NE(customer, nullptr);
    h.drivers.push_back([](QDialog *d) {
        d->setProperty("saved", true);
        // An id that belongs to no row. The box therefore has it from the dialog's answer and not
        // from a search.
        d->setProperty("companyId", 4242);
        d->setProperty("Edit1", QStringLiteral("张三"));
        d->setProperty("Edit2", QStringLiteral("张三"));
        d->setProperty("Edit3", QStringLiteral("西街2号"));
        d->setProperty("Edit4", QStringLiteral("13900001111"));
        return int(QDialog::Accepted);
    });
    // Name and telephone are typed in one go. The form hands them over unsplit as typed, and gets
    // them back apart, the contact for Edit7 and the number for Edit8.
    typeInto(customer, QStringLiteral("张三13900001111"));
    h.answers.push_back(QMessageBox::Yes);
    leave(customer);
    EXPECT_EQ(h.texts().value(0), QStringLiteral("该客户资料不存在，是否新增？")) << h.texts().join('|').toStdString();
    EXPECT_EQ(seen.value(QStringLiteral("typed")).toString(), QStringLiteral("张三13900001111"));
    EXPECT_EQ(seen.value(QStringLiteral("Edit3")).toString(), QStringLiteral("西街2号"));
    EXPECT_TRUE(seen.value(QStringLiteral("CheckBox1")).toBool());
    EXPECT_EQ(customer->chosenId(), 4242);
    EXPECT_EQ(customer->currentText(), QStringLiteral("张三"));
    EXPECT_EQ(text(reg.get(), QStringLiteral("Edit7")), QStringLiteral("张三"));
    EXPECT_EQ(text(reg.get(), QStringLiteral("Edit8")), QStringLiteral("13900001111"));
    // Declined: the box is emptied.
    h.clear();
    h.answers.push_back(QMessageBox::No);
    typeInto(customer, QStringLiteral("无名氏"));
    leave(customer);
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("该客户资料不存在，是否新增？")});
    EXPECT_EQ(customer->currentText(), QString());
    EXPECT_EQ(customer->chosenId(), 0);

    // One salesman per department, with a shared first character, so the same typing finds both or
    // one depending on the department.
    const qint64 north = add("insert into aa_department (name) values ('北区')", {}, "departmentid");
    const qint64 south = add("insert into aa_department (name) values ('南区')", {}, "departmentid");
    add("insert into aa_staff (tablecode, name, salesman, useflag, departmentid) values ('S1', '李北', 1, 0, ?)",
        {north}, "staffid");
    add("insert into aa_staff (tablecode, name, salesman, useflag, departmentid) values ('S2', '李南', 1, 0, ?)",
        {south}, "staffid");
    PickerCombo *salesman = box("BoxSalesman");
    auto listed = [&] {
        QStringList out;
        for (int r = 0; r < salesman->rows().rowCount(); ++r)
            out << salesman->rows().value(r, u"name").toString();
        return out;
    };
    // The list is asked for a moment after the typing: wait for its rows to be the ones
    // wanted (the caller compares what is listed then, which says whether they came).
    auto listedAfterTyping = [&](const QStringList &want) {
        // Typing the same text again asks for the list anew, which is what makes a changed
        // department take effect.
        typeInto(salesman, QStringLiteral("李"));
        (void)QTest::qWaitFor([&] { return listed() == want; }, 10000);
        return listed();
    };
    const QStringList both{QStringLiteral("李北"), QStringLiteral("李南")};
    EXPECT_EQ(listedAfterTyping(both), both);
    // Nothing in the salesman box was touched, yet the next search has to be limited to 南区.
    box("BoxDepartment")->setChosen(south, QStringLiteral("南区"));
    EXPECT_EQ(listedAfterTyping({QStringLiteral("李南")}), QStringList{QStringLiteral("李南")});

    for (const char *link : {"Panel_HintCustomer", "Panel_HintAdr"})
        EXPECT_NE(reg->findChild<QLabel *>(QString::fromLatin1(link)), nullptr) << link;
    QStringList searched;
    // The windows are shared by the whole process, and the replacement refers to a local list. The
    // former function is therefore put back right after the click.
    const auto saved = vendrel::client::sharedWindows().knowledgeRetrieval;
    vendrel::client::sharedWindows().knowledgeRetrieval = [&searched](const QString &t) { searched << t; };
    auto *help = reg->findChild<QLabel *>(QStringLiteral("Label5"));
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    vendrel::client::sharedWindows().knowledgeRetrieval = saved;
    EXPECT_EQ(searched, QStringList{QStringLiteral("事务登记")});
}

// The work happens inside the dialog's driver, and the results are copied to variables outside, as
// the dialog may be gone once the command returns.
TEST_P(DeskForms, ATemplatesPlaceholderButtonsInsertAtTheCaret)
{
    auto list = open<QWidget>(QStringLiteral("TForm_OA_SmsCase"));
    ASSERT_TRUE(list);
    QString content;
    int buttons = 0;
    h.drivers.push_back([&](QDialog *d) {
        auto *box = d->findChild<QPlainTextEdit *>(QStringLiteral("content"));
        EXPECT_NE(box, nullptr);
        if (!box)
            return 0;
        buttons = int(d->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^insertText\\d+$"))).size());
        box->setPlainText(QStringLiteral("您好，的机器已修好"));
        QTextCursor at = box->textCursor();
        // Position 3 lies behind 您好，, in the middle of the text. An insertion at the end or at the
        // start would give another sentence.
        at.setPosition(3);
        box->setTextCursor(at);
        // The first insertion has to leave the caret behind itself. Had it stayed at 3, the date
        // would stand before the name.
        d->findChild<QPushButton *>(QStringLiteral("insertText1"))->click();  // <客户名称>
        d->findChild<QPushButton *>(QStringLiteral("insertText13"))->click(); // <购买日期>
        content = box->toPlainText();
        return 0;
    });
    trigger(list.get(), QStringLiteral("add"));
    // Button 13 is the last one, so the count also guards the numbering used for the two clicks.
    EXPECT_EQ(buttons, 13);
    EXPECT_EQ(content, QStringLiteral("您好，<客户名称><购买日期>的机器已修好"));
}

// Gives the TEST_P cases above their backends. Without an instantiation googletest has no
// parameter to run them with.
VENDREL_LIVE_BACKENDS(DeskForms);

} // namespace
