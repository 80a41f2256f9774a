// Courier waybills: the length rules and the insert request, the dialog's regions,
// receivers and Enter order, recording and printing a waybill, and its history.
#include "printfixture.h"

#include "client/frames/tests/answerlosingrelay.h"
#include "client/testing/scriptedcalls.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/print/expressdialog.h"
#include "client/session/appsrvdisp.h"
#include "common/protocol.h"
#include "platform/db/database.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// Builds the small division table that the region cases read. A row hangs from its parent through
// upid: 西湖区 (330106) has upid 3301, which is 杭州市, and that has upid 33, which is 浙江省. First-level
// rows have upid 0.
void makeCityDb(const QString &folder)
{
    auto c = db::Connection::open({db::Backend::SQLite, QDir(folder).filePath(QStringLiteral("city.db"))},
                                  db::uniqueConnectionName(QStringLiteral("citytest")));
    c->exec(QStringLiteral("create table District (id integer, name varchar(50), level integer, upid integer)"));
    // 浙江省 goes in first and 西湖区 before 上城区, so a list shown in insertion order would fail the
    // pinyin order the cases expect.
    c->execScript(QStringLiteral(
        "insert into District values (33, '浙江省', 1, 0);\n"
        "insert into District values (32, '江苏省', 1, 0);\n"
        "insert into District values (11, '北京市', 1, 0);\n"
        "insert into District values (3301, '杭州市', 2, 33);\n"
        "insert into District values (3302, '宁波市', 2, 33);\n"
        "insert into District values (3201, '南京市', 2, 32);\n"
        "insert into District values (330106, '西湖区', 3, 3301);\n"
        "insert into District values (330102, '上城区', 3, 3301);\n"
        "insert into District values (320102, '玄武区', 3, 3201)"));
}

// Reads the entries in list order with the empty one included, so one comparison checks content,
// order and the presence of that entry.
QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Serves both as the dialog's window title and as the formname key under which the remembered
// template is stored. The stored row is looked up by this text, so the two have to stay equal.
const QString kCaption = QStringLiteral("快递单套打");

// The waybill dialog over a real server behind a scripted double: the remembered
// template (XT_SearchSet) and the recorded waybills (AA_Insert1) reach the server
// unless a case makes it misbehave; the print of kind 10 is watched.
class ExpressTest : public PrintTest {
protected:
    // The order matters: the base fixture provides the session, the server and the folder that the
    // steps below use.
    void SetUp() override
    {
        PrintTest::SetUp();
        // Returning from the base SetUp does not stop this one, so a skipped or failed base has to
        // be checked before session and folder are dereferenced.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Wraps the live session by reference, which is why TearDown resets it before the base
        // class takes the session down.
        calls = std::make_unique<ScriptedCalls>(*session);
        // Index 3 is the template the cases start from. It shows up again as report number 1003 in
        // the insert and print requests.
        remember(3);
        makeCityDb(folder->path());
        // Province and city ids of the table above: 33 and 3301 preselect 浙江省 and 杭州市 in the
        // sender block.
        printHost().workRegion = [] { return std::pair<int, int>{33, 3301}; };
    }
    void TearDown() override
    {
        calls.reset();
        PrintTest::TearDown();
    }
    // The template the server remembers for the operator's waybill dialog.
    void remember(int index)
    {
        // Deleting first leaves one row per operator and caption, so a case can call this again to
        // replace the index that SetUp stored.
        server->exec(QStringLiteral("delete from aa_opcustomquery where opid = ? and formname = ?"),
                     {operatorId(), kCaption});
        server->exec(QStringLiteral("insert into aa_opcustomquery (opid, formname, indexid) values (?, ?, ?)"),
                     {operatorId(), kCaption, index});
    }
    // The requests that stored the template (XT_SearchSet with 1 first).
    QVector<QStringList> saved() const
    {
        // The other XT_SearchSet calls, such as the one that reads the template, are left out.
        // value() gives an empty text for a missing argument, so a call without arguments is
        // passed over and does not crash the case.
        QVector<QStringList> out;
        for (const ScriptedCalls::Call &c : calls->callsOf(XT_SearchSet))
            if (c.args.value(0).toStringList().value(0) == QLatin1String("1"))
                out << c.args.value(0).toStringList();
        return out;
    }
    // One entry per insert request sent, whether or not the server took it. In an entry, element 1
    // is the column list and element 2 the matching value list.
    QVector<QStringList> inserts() const
    {
        QVector<QStringList> out;
        for (const ScriptedCalls::Call &c : calls->callsOf(AA_Insert1))
            out << c.args.value(0).toStringList();
        return out;
    }

    std::unique_ptr<ScriptedCalls> calls;
};

// A waybill that passes the length check as it stands, with every address field empty, so a case
// sets only what it is about.
Waybill sample()
{
    Waybill w;
    w.templateIndex = 3;
    w.backId = 55;
    w.operatorId = 7;
    w.date = QDate(2024, 5, 6);
    return w;
}

} // namespace

// Field numbers are positions in the dialog's Enter order. The receiver block takes 0 to 7 and the
// sender block starts at 8, so the address, fifth in its block, is 4 for the receiver and 8 + 4 =
// 12 for the sender.
TEST(Waybill, LengthsCountGbkBytesAndTheFirstTooLongFieldWins)
{
    struct Case {
        const char *what;
        std::function<void(Waybill &)> set;
        int field; // -1: accepted
        const char *message;
    };
    // A Latin letter is one byte in GBK and a Chinese character two, so this is exactly 100 bytes,
    // while 25 Chinese characters make 50.
    const QString a100(100, QLatin1Char('a'));
    const std::vector<Case> cases{
        {"all empty", [](Waybill &) {}, -1, ""},
        {"receiver address of 100 bytes", [&](Waybill &w) { w.receiver.adr = a100; }, -1, ""},
        {"receiver address of 101 bytes", [&](Waybill &w) { w.receiver.adr = a100 + "b"; }, 4, "收件方地址太长，请重新输入！"},
        {"sender address of 50 bytes", [](Waybill &w) { w.sender.adr = QString(25, QChar(0x4E2D)); }, -1, ""},
        {"sender address of 51 bytes", [](Waybill &w) { w.sender.adr = QString(51, QLatin1Char('x')); }, 12,
         "寄件方地址太长，请重新输入！"},
        {"ten Chinese characters are 20 bytes", [](Waybill &w) { w.receiver.zip = QString(10, QChar(0x4E2D)); }, -1, ""},
        {"eleven are 22", [](Waybill &w) { w.receiver.zip = QString(11, QChar(0x4E2D)); }, 6, "收件方邮编太长，请重新输入！"},
        {"receiver checked before sender",
         [](Waybill &w) {
             // Both fields are one byte over, 21 against 20 and 51 against 50. The expected answer
             // is field 7 and not 8, which pins the order of the check.
             w.sender.country = QString(21, QLatin1Char('x'));
             w.receiver.phone = QString(51, QLatin1Char('1'));
         },
         7, "收件人电话太长，请重新输入！"},
        {"sender person", [](Waybill &w) { w.sender.linkman = QString(26, QChar(0x738B)); }, 13, "寄件人太长，请重新输入！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Waybill w = sample();
        c.set(w);
        const auto r = checkWaybillLengths(w);
        if (c.field < 0) {
            EXPECT_FALSE(r.has_value());
            // An accepted waybill yields no value, so the checks below, which dereference the
            // result, must not run for it.
            continue;
        }
        // Has to be an ASSERT: going on with an empty optional would dereference nothing.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->field, c.field);
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
    }
}

// The column and value lists must stay in step, so a field left empty is missing from both.
TEST(Waybill, TheInsertRequestWritesOnlyFilledFieldsWithQuotesDoubled)
{
    Waybill w = sample();
    // With no address text only the four fixed columns remain. The first value is 1000 plus the
    // template index, here 1000 + 3 = 1003.
    EXPECT_EQ(waybillInsertRequest(w),
              (QVariantList{"aa_expressprint", "recid,backid,opid,billdate", "1003,55,7,'2024-05-06'",
                            "expressprintid<0", "", "expressprintid"}));
    w.receiver.linkman = QStringLiteral("O'Brien");
    w.receiver.adr = QStringLiteral("文三路1号");
    w.sender.phone = QStringLiteral("0571-1");
    const QVariantList r = waybillInsertRequest(w);
    // The columns follow the fields' fixed order and not the order of assignment: the address
    // comes before the person, though the person was set first.
    EXPECT_EQ(r[1].toString(), QStringLiteral("recid,backid,opid,billdate,collectionadr,collectionlinkman,mailingphone"));
    // The values travel as SQL literals inside one text, so the quote in O'Brien has to be doubled
    // or it would end the literal early.
    EXPECT_EQ(r[2].toString(), QStringLiteral("1003,55,7,'2024-05-06','文三路1号','O''Brien','0571-1'"));
}

// Covers what prepare() puts into the dialog before the operator touches it, and what closing it
// sends back.
TEST_P(ExpressTest, OpensWithTheRememberedTemplateTheWorkRegionAndTheCompany)
{
    folder->texts.company.linkman = QStringLiteral("王经理");
    TForm_PR_Express dlg;
    dlg.setBackId(55);
    dlg.prepare();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("快递单套打"));
    EXPECT_EQ(items(dlg.templateBox()), waybillTemplateNames());
    EXPECT_EQ(dlg.templateBox()->currentIndex(), 3);
    EXPECT_EQ(dlg.templateBox()->maxVisibleItems(), 14);

    // Provinces in pinyin order after an empty entry, in both blocks.
    const QStringList provinces{"", "北京市", "江苏省", "浙江省"};
    EXPECT_EQ(items(dlg.receiverProvince()), provinces);
    EXPECT_EQ(items(dlg.senderProvince()), provinces);
    EXPECT_EQ(dlg.senderProvince()->currentText(), QStringLiteral("浙江省"));
    EXPECT_EQ(dlg.receiverProvince()->currentText(), QString());
    // The receiver's city list holds the cities of the work province although the receiver's
    // province shows the empty entry. Only the sender block has its province and city chosen.
    EXPECT_EQ(items(dlg.receiverCity()), (QStringList{"", "杭州市", "宁波市"}));
    EXPECT_EQ(dlg.senderCity()->currentText(), QStringLiteral("杭州市"));
    EXPECT_EQ(items(dlg.senderDistrict()), (QStringList{"", "上城区", "西湖区"}));
    EXPECT_EQ(dlg.senderDistrict()->currentText(), QString());

    EXPECT_EQ(dlg.senderAdr()->text(), QStringLiteral("杭州市西湖区文三路1号"));
    EXPECT_EQ(dlg.senderPerson()->text(), QStringLiteral("王经理"));
    EXPECT_EQ(dlg.senderZip()->text(), QStringLiteral("310000"));
    EXPECT_EQ(dlg.senderPhone()->text(), QStringLiteral("0571-88886666"));
    EXPECT_EQ(items(dlg.receiverPerson()), QStringList{""});
    // This is the dialog's own record of its focused child, which Qt keeps even while the window
    // is not shown or active.
    EXPECT_EQ(dlg.focusWidget(), dlg.receiverCountry());

    // Closing in any way remembers the template under the caption.
    dlg.templateBox()->setCurrentIndex(5);
    // Cancelling stores the template too, so the choice does not depend on a waybill being
    // printed.
    dlg.reject();
    ASSERT_EQ(saved().size(), 1);
    // The stored index is the newly chosen 5, not the remembered 3.
    EXPECT_EQ(saved()[0], (QStringList{"1", QString::number(operatorId()), "快递单套打", "5", ""}));
    // The double lets this call through, so the row on the real server has to change as well.
    EXPECT_EQ(server
                  ->scalar(QStringLiteral("select indexid from aa_opcustomquery where opid = ? and formname = ?"),
                           {operatorId(), kCaption})
                  .toInt(),
              5);
}

// Bad remembered data must not stop the dialog from opening. It then opens without a template or a
// region, and confirming is what gets refused.
TEST_P(ExpressTest, ARememberedIndexOutsideTheTemplatesSelectsNoneAndAnUnknownRegionNothing)
{
    remember(20);
    // Neither id is in the division table, so no province or city can be preselected.
    printHost().workRegion = [] { return std::pair<int, int>{99, 9901}; };
    TForm_PR_Express dlg;
    dlg.prepare();
    EXPECT_EQ(dlg.templateBox()->currentIndex(), -1);
    EXPECT_EQ(dlg.senderProvince()->currentText(), QString());
    // After prepare() a list without divisions still has its empty entry. Choosing the empty
    // province later removes that one too, as the next case shows.
    EXPECT_EQ(items(dlg.senderCity()), QStringList{""});
    EXPECT_EQ(items(dlg.receiverDistrict()), QStringList{""});
    // No template: nothing is saved or printed.
    EXPECT_FALSE(dlg.confirm());
    // The missing template is the only message, and no insert request has gone out by then.
    EXPECT_EQ(dialogs->texts(), QStringList{"打印模版不能为空！"});
    EXPECT_TRUE(inserts().isEmpty());
}

// Each choice refills the list directly below it and empties the ones further down, so a county of
// the old province cannot stay selectable.
TEST_P(ExpressTest, ChoosingARegionListsTheOnesBelowIt)
{
    TForm_PR_Express dlg;
    dlg.prepare();
    QComboBox *prov = dlg.receiverProvince(), *city = dlg.receiverCity(), *county = dlg.receiverDistrict();

    prov->setCurrentIndex(prov->findText(QStringLiteral("江苏省")));
    EXPECT_EQ(items(city), (QStringList{"", "南京市"}));
    // The new province has filled the cities, but no city is chosen yet, so the county list has no
    // entry at all, not even the empty one.
    EXPECT_EQ(county->count(), 0);
    city->setCurrentIndex(1);
    EXPECT_EQ(items(county), (QStringList{"", "玄武区"}));

    // The empty entry empties both lists, without an empty entry left in them.
    prov->setCurrentIndex(0);
    EXPECT_EQ(city->count(), 0);
    EXPECT_EQ(county->count(), 0);

    // Typed text that names no province is no choice; one that names it chooses it.
    prov->setCurrentIndex(prov->findText(QStringLiteral("浙江省")));
    EXPECT_EQ(items(city), (QStringList{"", "杭州市", "宁波市"}));
    // A prefix of a name does not match: 浙江 clears the cities, while the full 江苏省 typed below
    // fills them as if picked from the list.
    prov->setEditText(QStringLiteral("浙江"));
    EXPECT_EQ(city->count(), 0);
    prov->setEditText(QStringLiteral("江苏省"));
    EXPECT_EQ(items(city), (QStringList{"", "南京市"}));

    // The sender block is not touched by the receiver's choices.
    EXPECT_EQ(dlg.senderCity()->currentText(), QStringLiteral("杭州市"));
}

// Follows one waybill the whole way: the insert request, the stored row, the print request made
// with the new record's id, and the PDF.
TEST_P(ExpressTest, RecordsThenPrintsTheWaybillAndCloses)
{
    // The 1003 belongs to template 3. It is set before the dialog is confirmed, since confirming
    // is what prints.
    bills->watch(10, 1003);
    TForm_PR_Express dlg;
    // A fixed day keeps billdate in the expected request independent of the clock.
    dlg.today = [] { return QDate(2025, 6, 15); };
    dlg.setBackId(55);
    dlg.prepare();
    // The apostrophe sends a doubled quote through the real server, and the stored name is
    // compared further down with a single one.
    dlg.receiverPerson()->setEditText(QStringLiteral("李四's"));
    dlg.receiverAdr()->setText(QStringLiteral("南京市玄武区中山路8号"));
    // The company's telephone was filled in by prepare(). Clearing it must drop mailingphone from
    // the request rather than send an empty text.
    dlg.senderPhone()->clear();
    ASSERT_TRUE(dlg.confirm()) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const qint64 recorded =
        server->scalar(QStringLiteral("select expressprintid from aa_expressprint where backid = 55")).toLongLong();
    EXPECT_GT(recorded, 0);
    // The id the dialog keeps must be the one the server gave the row, because the print request
    // is built from it.
    EXPECT_EQ(dlg.savedId(), recorded);

    const auto sent = inserts();
    ASSERT_EQ(sent.size(), 1);
    const QString today = QStringLiteral("2025-06-15");
    const QString op = QString::number(operatorId());
    // No receiver region and no sender district were chosen, so their columns are missing too.
    EXPECT_EQ(sent[0][1], QStringLiteral("recid,backid,opid,billdate,collectionadr,collectionlinkman,"
                                         "mailingprovince,mailingcity,mailingadr,mailinglinkman,mailingzip"));
    // The operator's id is the second argument and goes in unquoted, while the date is the first
    // and stands between quotes.
    EXPECT_EQ(
        sent[0][2],
        QStringLiteral("1003,55,%2,'%1','南京市玄武区中山路8号','李四''s','浙江省','杭州市','杭州市西湖区文三路1号',"
                       "'王经理','310000'")
            .arg(today, op));
    EXPECT_EQ(server
                  ->scalar(QStringLiteral("select collectionlinkman from aa_expressprint where expressprintid = ?"),
                           {recorded})
                  .toString(),
              QStringLiteral("李四's"));

    // Printed with the new record and the template's report number.
    const auto reqs = bills->requests();
    ASSERT_EQ(reqs.size(), 1);
    // Fields in order: print kind 10, report number 1003, data set index 0, the new record's id,
    // an empty text and the operator.
    EXPECT_EQ(reqs[0], (QStringList{"10", "1003", "0", QString::number(recorded), "", op}));
    EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->texts().join('|').toStdString();
    ASSERT_TRUE(QFileInfo::exists(folder->pdf()));
    // The text of the PDF can be read only where pdftotext is installed. Elsewhere the case is
    // content with the file being there.
    if (havePdfToText()) {
        const QString text = pdfText(folder->pdf());
        EXPECT_TRUE(text.contains(QStringLiteral("李四"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("中山路8号")));
    }
    // Accepting the dialog stores the template as cancelling does, here with the index unchanged
    // at 3.
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved()[0].value(3), QStringLiteral("3"));
}

// The server holds a waybill to the dialog's byte limits whoever sends it: a text the
// column's width takes in characters but that is over its limit in bytes is refused
// with the dialog's message, and nothing is written.
TEST_P(ExpressTest, TheServerHoldsAWaybillToTheDialogsLimits)
{
    // One character but two bytes in GBK, so a count of characters and a count of bytes give
    // different answers in the cases below.
    const QString zh = QStringLiteral("浙");
    const struct {
        const char *what;
        std::function<void(Waybill &)> fill;
        const char *refusal; // nullptr: stored
    } cases[] = {
        {"receiver province of 11 characters, 22 bytes", [&](Waybill &w) { w.receiver.province = zh.repeated(11); },
         "收件方州省太长，请重新输入！"},
        {"receiver address of 51 characters, 102 bytes", [&](Waybill &w) { w.receiver.adr = zh.repeated(51); },
         "收件方地址太长，请重新输入！"},
        {"sender address of 26 characters, 52 bytes", [&](Waybill &w) { w.sender.adr = zh.repeated(26); },
         "寄件方地址太长，请重新输入！"},
        {"sender telephone of 26 characters", [&](Waybill &w) { w.sender.phone = zh.repeated(26); },
         "寄件人电话太长，请重新输入！"},
        {"sender address of 50 bytes, other fields at their limits",
         [&](Waybill &w) {
             // Each text sits exactly on its limit: 25 characters are 50 bytes, 50 are 100 and 10
             // are 20. One more character in any of them would be refused.
             w.sender.adr = zh.repeated(25);
             w.receiver.adr = zh.repeated(50);
             w.receiver.province = zh.repeated(10);
         },
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the table first makes the row count below speak for this case alone.
        server->exec(QStringLiteral("delete from aa_expressprint"));
        Waybill w = sample();
        w.operatorId = operatorId();
        c.fill(w);
        // The request is built and sent without the dialog, so its own length check has no part in
        // the result and a refusal has to come from the server.
        QVariant request = waybillInsertRequest(w), result;
        AppSrvDisp disp(clientContext().server);
        const qint32 status = disp.AA_Insert1(request, result);
        const int rows = server->scalar(QStringLiteral("select count(*) from aa_expressprint")).toInt();
        if (c.refusal) {
            // On refusal the message is the first element of the result list, the same text the
            // dialog shows for that field.
            EXPECT_NE(status, 0);
            EXPECT_EQ(result.toList().value(0).toString(), QString::fromUtf8(c.refusal));
            EXPECT_EQ(rows, 0);
        } else {
            EXPECT_EQ(status, 0) << result.toList().value(0).toString().toStdString();
            EXPECT_EQ(rows, 1);
        }
    }
}

// A save whose answer never came may have been recorded: it is told as such, neither as
// failed nor as done, and prints nothing.
TEST_P(ExpressTest, ARefusedOrFailedSaveKeepsTheDialogOpenAndPrintsNothing)
{
    using Loss = ScriptedCalls::Loss;
    struct Case {
        const char *what;
        std::function<void(ScriptedCalls &)> insert;
        QString shown;
        // Rows the server holds after the attempt. It is 1 only where the insert ran and its
        // answer was lost afterwards.
        int written = 0;
    };
    // The two cases with a lost answer expect the same text although one wrote a row and the other
    // did not, because the client cannot tell them apart. A success that names no record counts as
    // a failed save, since there would be nothing to print.
    const std::vector<Case> cases{
        {"refused", [](ScriptedCalls &c) { c.refuse(AA_Insert1, QStringLiteral("返厂单已删除！")); }, "返厂单已删除！"},
        {"the server had closed the connection", [](ScriptedCalls &c) { c.breakOn(AA_Insert1, 1, Loss::Request); },
         "保存失败！"},
        {"no answer", [](ScriptedCalls &c) { c.breakOn(AA_Insert1, 1, Loss::Answer); }, lostAnswerText()},
        {"recorded, the answer lost", [](ScriptedCalls &c) { c.breakOn(AA_Insert1, 1, Loss::AfterRun); },
         lostAnswerText(), 1},
        {"success without a record", [](ScriptedCalls &c) { c.answer(AA_Insert1, QVariantList{QString()}); },
         "保存失败！"},
    };
    bills->watch(10, 1003);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new one each round, so the texts compared below are this case's only.
        Headless shown;
        // Comes before the case's own script is set, so that the round does not start with what
        // the last one left.
        calls->clear();
        c.insert(*calls);
        TForm_PR_Express dlg;
        dlg.setBackId(55);
        dlg.prepare();
        dlg.receiverAdr()->setText(QStringLiteral("中山路8号"));
        EXPECT_FALSE(dlg.confirm());
        EXPECT_EQ(shown.texts(), QStringList{c.shown});
        // What the operator typed has to survive the failure, so that the save can be tried again
        // without entering it anew.
        EXPECT_EQ(dlg.receiverAdr()->text(), QStringLiteral("中山路8号"));
        EXPECT_TRUE(bills->requests().isEmpty());
        EXPECT_TRUE(saved().isEmpty()) << "still open";
        EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from aa_expressprint")).toInt(), c.written);
        // The case whose answer was lost after the run leaves a row behind, which would spoil the
        // count of the next round.
        server->exec(QStringLiteral("delete from aa_expressprint"));
    }
}

// A waybill whose save's answer is lost after the server wrote it, its address changed
// before it is confirmed again: the same save, refused, one waybill and no print.
TEST_P(ExpressTest, AWaybillChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    // Stands between the client and the server, so the insert really runs while its answer does
    // not arrive.
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    // The session has to log in again for its calls to travel through the relay.
    ASSERT_TRUE(login());
    bills->watch(10, 1003);
    TForm_PR_Express dlg;
    dlg.setBackId(55);
    dlg.prepare();
    dlg.receiverAdr()->setText(QStringLiteral("中山路8号"));
    // Asked for only now, after login and prepare(), so that the dialog opens normally and the
    // loss hits the save.
    relay.loseAnswerOf(AA_Insert1);
    {
        Headless shown;
        EXPECT_FALSE(dlg.confirm());
        ASSERT_EQ(relay.lost(), 1);
        EXPECT_EQ(shown.texts(), QStringList{lostAnswerText()});
    }
    EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from aa_expressprint")).toInt(), 1)
        << "the server wrote it";
    // The connection went down with the answer, so a second confirm needs a new login.
    ASSERT_TRUE(login());
    // The request now differs from the first one in its text. The refusal below therefore shows
    // that the save is recognised by something other than its content.
    dlg.receiverAdr()->setText(QStringLiteral("中山路9号"));
    {
        Headless shown;
        EXPECT_FALSE(dlg.confirm());
        EXPECT_EQ(shown.texts(), QStringList{QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！")});
    }
    EXPECT_EQ(server->scalar(QStringLiteral("select count(*) from aa_expressprint")).toInt(), 1);
    EXPECT_TRUE(bills->requests().isEmpty());
    // The relay ends with this case, so clients must not be left pointing at its port.
    server->pointClientsAt(0);
}

// The limit for the sender's address is 50 bytes and this one has 51. The dialog stays open with
// the cursor in the offending field, and nothing is sent.
TEST_P(ExpressTest, ATooLongFieldIsShownAndFocused)
{
    TForm_PR_Express dlg;
    dlg.prepare();
    dlg.senderAdr()->setText(QString(51, QLatin1Char('x')));
    EXPECT_FALSE(dlg.confirm());
    EXPECT_EQ(dialogs->texts(), QStringList{"寄件方地址太长，请重新输入！"});
    EXPECT_EQ(dlg.focusWidget(), dlg.senderAdr());
    EXPECT_TRUE(inserts().isEmpty());
}

// Covers the three starting points of fillFromReceiver(): a chosen receiver, none chosen, and no
// receivers at all.
TEST_P(ExpressTest, LeavingTheReceiverFillsOnlyEmptyFields)
{
    TForm_PR_Express dlg;
    dlg.setReceivers(packet({"linkman", "backdetailid", "adr", "phone"},
                            {{QStringLiteral("张三"), qint64(501), QStringLiteral("一号路"), QStringLiteral("111")},
                             {QStringLiteral("李四"), qint64(502), QStringLiteral("二号路"), QStringLiteral("222")}}));
    dlg.prepare();
    EXPECT_EQ(items(dlg.receiverPerson()), (QStringList{"", "张三", "李四"}));
    // Entry 0 is the empty one, so entry 2 is the second receiver. Its item data carries the
    // backdetailid.
    EXPECT_EQ(dlg.receiverPerson()->itemData(2).toLongLong(), 502);

    dlg.receiverPerson()->setCurrentIndex(2);
    // Typed before the fill, so it must win over the receiver's own 222, while the empty address
    // is taken from the receiver.
    dlg.receiverPhone()->setText(QStringLiteral("999"));
    dlg.fillFromReceiver();
    EXPECT_EQ(dlg.receiverAdr()->text(), QStringLiteral("二号路"));
    EXPECT_EQ(dlg.receiverPhone()->text(), QStringLiteral("999"));

    // Nothing chosen: the first receiver.
    TForm_PR_Express first;
    first.setReceivers(packet({"linkman", "backdetailid", "adr", "phone"},
                              {{QStringLiteral("张三"), qint64(501), QStringLiteral("一号路"), QStringLiteral("111")}}));
    first.prepare();
    first.fillFromReceiver();
    EXPECT_EQ(first.receiverAdr()->text(), QStringLiteral("一号路"));
    EXPECT_EQ(first.receiverPhone()->text(), QStringLiteral("111"));

    // Without receivers nothing is offered and nothing filled.
    TForm_PR_Express none;
    none.prepare();
    none.fillFromReceiver();
    EXPECT_EQ(none.receiverAdr()->text(), QString());
    // The single entry left is the empty one.
    EXPECT_EQ(none.receiverPerson()->count(), 1);
}

// The order is checked by position and then walked with real key presses, so the list and the
// actual focus moves cannot drift apart.
TEST_P(ExpressTest, EnterMovesThroughBothBlocksToOk)
{
    TForm_PR_Express dlg;
    dlg.prepare();
    const QList<QWidget *> order = dlg.entryOrder();
    ASSERT_EQ(order.size(), 16);
    EXPECT_EQ(order[0], dlg.receiverCountry());
    EXPECT_EQ(order[5], dlg.receiverPerson());
    EXPECT_EQ(order[8], dlg.senderCountry());
    EXPECT_EQ(order[15], dlg.senderPhone());
    // Each press must land on the next field, and the one in the last field, at index 15, on the
    // OK button.
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(order[i], Qt::Key_Return);
        EXPECT_EQ(dlg.focusWidget(), i + 1 < order.size() ? order[i + 1] : dlg.okButton()) << i;
    }
    // Enter in a box never adds its text to the list, and never pressed "确定".
    EXPECT_EQ(dlg.receiverCountry()->count(), 0);
    EXPECT_TRUE(inserts().isEmpty());
}

// Needs a live server and an operator but none of the printing set-up, hence the plainer base
// class.
class ExpressHistoryTest : public LiveServerTest {};

TEST_P(ExpressHistoryTest, ListsTheShipmentsWaybillsAndExportsOnlyWithTheRight)
{
    // The browse right of 发货收货查询, whose 打印历史 opens the list, without its export.
    loginOperator({QStringLiteral("2100102")});
    const QStringList columns = waybillColumns();
    QStringList values;
    // Each value carries its column's position, so v12 under mailingadr shows that it is the
    // thirteenth name in waybillColumns().
    for (int i = 0; i < 16; ++i)
        values << QStringLiteral("'v%1'").arg(i);
    server->exec(
        QStringLiteral("insert into aa_expressprint (backid, opid, billdate, %1) values (55, ?, '2024-05-06', %2)")
            .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
        {clientContext().currentStaffId()});
    // Belongs to another shipment and must not appear in the list, which is why one row is
    // expected below.
    server->exec(QStringLiteral("insert into aa_expressprint (backid, opid) values (56, 1)"));
    ScriptedCalls calls(*session);
    Headless dialogs;

    TForm_PR_Express_Query1 dlg;
    dlg.setBackId(55);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("明细"));
    ASSERT_TRUE(dlg.refresh());
    const auto q = calls.callsOf(AA_Query);
    ASSERT_EQ(q.size(), 1);
    // Only the first five elements are compared. The third is the query number 187 and the fifth
    // the filter, whose leading space is part of the expected text.
    EXPECT_EQ(q[0].args.value(0).toStringList().mid(0, 5), (QStringList{"0", "0", "187", "1", " a.backid=55"}));
    ASSERT_EQ(dlg.rows().rowCount(), 1);
    EXPECT_EQ(dlg.rows().value(0, u"mailingadr").toString(), QStringLiteral("v12"));
    // The print date and the operator come first, then the 16 waybill columns. A waybill column
    // therefore sits two places further on: mailingadr, number 12, is grid column 14.
    ASSERT_EQ(dlg.grid()->columnCount(), 18);
    EXPECT_EQ(dlg.grid()->column(0).title, QStringLiteral(" 打印日期"));
    EXPECT_EQ(dlg.grid()->column(1).field, QStringLiteral("by_op"));
    EXPECT_EQ(dlg.grid()->column(14).title, QStringLiteral("寄件方地址"));
    EXPECT_EQ(dlg.grid()->column(14).field, QStringLiteral("mailingadr"));

    // The operator logged in with the browse right alone, so the list opens but the export ends in
    // the message about rights.
    dlg.exportRows();
    EXPECT_EQ(dialogs.texts(), QStringList{"您没有此项权限，请联系管理员！"});
}

// Checks that the fill happens by itself when the focus leaves the box. The earlier case called
// fillFromReceiver() directly.
TEST_P(ExpressTest, LeavingTheReceiverBoxFillsTheAddress)
{
    TForm_PR_Express dlg;
    dlg.setReceivers(packet({"linkman", "backdetailid", "adr", "phone"},
                            {{QStringLiteral("张三"), qint64(501), QStringLiteral("一号路"), QStringLiteral("111")}}));
    dlg.show();
    // Real focus changes need an active window, which some platforms do not give a test, so the
    // case is skipped there rather than failed.
    if (!QTest::qWaitForWindowActive(&dlg))
        GTEST_SKIP() << "no active window on this platform";
    dlg.receiverPerson()->setFocus();
    QTest::keyClick(dlg.receiverPerson(), Qt::Key_Return); // moves on to the post code
    EXPECT_EQ(QApplication::focusWidget(), dlg.receiverZip());
    EXPECT_EQ(dlg.receiverAdr()->text(), QStringLiteral("一号路"));
    EXPECT_EQ(dlg.receiverPhone()->text(), QStringLiteral("111"));
    dlg.reject();
}

// The divisions shipped in city.db: every province, the work region preselected, and
// the grouping levels that municipalities and province-governed counties hang from.
TEST_P(ExpressTest, TheShippedDivisionsFillTheListsAndPreselectTheWorkRegion)
{
    const QString cityDb = QDir(folder->path()).filePath(QStringLiteral("city.db"));
    // The small table from SetUp has to go first, because QFile::copy does not overwrite an
    // existing file.
    ASSERT_TRUE(QFile::remove(cityDb));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VENDREL_CITY_DB), cityDb));
    // This table uses six-digit ids at every level, so the short ids from SetUp would select
    // nothing here.
    printHost().workRegion = [] { return std::pair<int, int>{330000, 330100}; };
    TForm_PR_Express dlg;
    dlg.prepare();
    EXPECT_EQ(dlg.senderProvince()->count(), 35) << "34 divisions of the first level and the empty entry";
    EXPECT_EQ(dlg.senderProvince()->currentText(), QStringLiteral("浙江省"));
    EXPECT_EQ(dlg.senderCity()->currentText(), QStringLiteral("杭州市"));
    EXPECT_EQ(dlg.senderDistrict()->count(), 14);
    // Index 0 is the empty entry and -1 means not found, so a real match is at least 1.
    EXPECT_GE(dlg.senderDistrict()->findText(QStringLiteral("西湖区")), 1);

    struct Case {
        const char *province, *city;
        int counties; // entries below the city, the empty one not counted
        const char *county;
    } const cases[] = {
        {"北京市", "市辖区", 16, "东城区"},
        {"重庆市", "县", 12, "城口县"},
        {"海南省", "省直辖县级行政区划", 15, "琼海市"},
        {"新疆维吾尔自治区", "自治区直辖县级行政区划", 11, "石河子市"},
        {"广东省", "东莞市", 0, nullptr},
    };
    QComboBox *prov = dlg.receiverProvince(), *city = dlg.receiverCity(), *county = dlg.receiverDistrict();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.province);
        // The province has to be chosen before the city, since that choice is what fills the city
        // list.
        prov->setCurrentIndex(prov->findText(QString::fromUtf8(c.province)));
        city->setCurrentIndex(city->findText(QString::fromUtf8(c.city)));
        // A name missing from the list gives -1 from findText() and so no selection. Stopping here
        // names the real cause instead of a wrong county count.
        ASSERT_GT(city->currentIndex(), 0);
        // One entry is the empty one. For 东莞市 that leaves 1 - 1 = 0 counties, and there is no name
        // to look for.
        EXPECT_EQ(county->count() - 1, c.counties);
        if (c.county)
            EXPECT_GT(county->findText(QString::fromUtf8(c.county)), 0);
    }
}

// Parameterised tests do not run until their suite is instantiated, so each fixture needs a line
// of its own.
VENDREL_LIVE_BACKENDS(ExpressTest);
VENDREL_LIVE_BACKENDS(ExpressHistoryTest);
