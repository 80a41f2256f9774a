// Courier waybills: the length rules and the insert request, the dialog's regions,
// receivers and Enter order, recording and printing a waybill, and its history.
#include "fakecalls.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/print/expressdialog.h"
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

void makeCityDb(const QString &folder)
{
    auto c = db::Connection::open({db::Backend::SQLite, QDir(folder).filePath(QStringLiteral("city.db"))},
                                  db::uniqueConnectionName(QStringLiteral("citytest")));
    c->exec(QStringLiteral("create table District (id integer, name varchar(50), level integer, upid integer)"));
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

QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The remembered template (XT_SearchSet), the saved records (AA_Insert1).
struct Server {
    FakeCalls calls;
    int remembered = 3;
    QVector<QStringList> saved;    // XT_SearchSet op 1 requests
    std::function<CallStatus(QVariantList &)> insert = [](QVariantList &args) {
        args[1] = QVariantList{QString(), QStringLiteral("77")};
        return CallStatus::Ok;
    };

    Server()
    {
        calls.handlers[XT_SearchSet] = [this](QVariantList &args) {
            const QStringList r = args[0].toStringList();
            if (r.value(0) == QLatin1String("1"))
                saved << r;
            args[1] = QVariantList{QString::number(remembered)};
            return CallStatus::Ok;
        };
        calls.handlers[AA_Insert1] = [this](QVariantList &args) { return insert(args); };
    }
};

struct Fixture {
    Server server;
    ScopedCalls scoped{&server.calls};
    PrintFolder folder;
    ScopedDialogs dialogs;

    Fixture()
    {
        makeCityDb(folder.path());
        printHost().workRegion = [] { return std::pair<int, int>{33, 3301}; };
    }
};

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

TEST(Waybill, LengthsCountGbkBytesAndTheFirstTooLongFieldWins)
{
    struct Case {
        const char *what;
        std::function<void(Waybill &)> set;
        int field; // -1: accepted
        const char *message;
    };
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
            continue;
        }
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->field, c.field);
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
    }
}

TEST(Waybill, TheInsertRequestWritesOnlyFilledFieldsWithQuotesDoubled)
{
    Waybill w = sample();
    EXPECT_EQ(waybillInsertRequest(w),
              (QVariantList{"aa_expressprint", "recid,backid,opid,billdate", "1003,55,7,'2024-05-06'",
                            "expressprintid<0", "", "expressprintid"}));
    w.receiver.linkman = QStringLiteral("O'Brien");
    w.receiver.adr = QStringLiteral("文三路1号");
    w.sender.phone = QStringLiteral("0571-1");
    const QVariantList r = waybillInsertRequest(w);
    EXPECT_EQ(r[1].toString(), QStringLiteral("recid,backid,opid,billdate,collectionadr,collectionlinkman,mailingphone"));
    EXPECT_EQ(r[2].toString(), QStringLiteral("1003,55,7,'2024-05-06','文三路1号','O''Brien','0571-1'"));
}

TEST(ExpressDialog, OpensWithTheRememberedTemplateTheWorkRegionAndTheCompany)
{
    Fixture f;
    f.folder.texts.company.linkman = QStringLiteral("王经理");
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
    EXPECT_EQ(items(dlg.receiverCity()), (QStringList{"", "杭州市", "宁波市"}));
    EXPECT_EQ(dlg.senderCity()->currentText(), QStringLiteral("杭州市"));
    EXPECT_EQ(items(dlg.senderDistrict()), (QStringList{"", "上城区", "西湖区"}));
    EXPECT_EQ(dlg.senderDistrict()->currentText(), QString());

    EXPECT_EQ(dlg.senderAdr()->text(), QStringLiteral("杭州市西湖区文三路1号"));
    EXPECT_EQ(dlg.senderPerson()->text(), QStringLiteral("王经理"));
    EXPECT_EQ(dlg.senderZip()->text(), QStringLiteral("310000"));
    EXPECT_EQ(dlg.senderPhone()->text(), QStringLiteral("0571-88886666"));
    EXPECT_EQ(items(dlg.receiverPerson()), QStringList{""});
    EXPECT_EQ(dlg.focusWidget(), dlg.receiverCountry());

    // Closing in any way remembers the template under the caption.
    dlg.templateBox()->setCurrentIndex(5);
    dlg.reject();
    ASSERT_EQ(f.server.saved.size(), 1);
    EXPECT_EQ(f.server.saved[0], (QStringList{"1", "7", "快递单套打", "5", ""}));
}

TEST(ExpressDialog, ARememberedIndexOutsideTheTemplatesSelectsNoneAndAnUnknownRegionNothing)
{
    Fixture f;
    f.server.remembered = 20;
    printHost().workRegion = [] { return std::pair<int, int>{99, 9901}; };
    TForm_PR_Express dlg;
    dlg.prepare();
    EXPECT_EQ(dlg.templateBox()->currentIndex(), -1);
    EXPECT_EQ(dlg.senderProvince()->currentText(), QString());
    EXPECT_EQ(items(dlg.senderCity()), QStringList{""});
    EXPECT_EQ(items(dlg.receiverDistrict()), QStringList{""});
    // No template: nothing is saved or printed.
    EXPECT_FALSE(dlg.confirm());
    EXPECT_EQ(f.dialogs.texts(), QStringList{"打印模版不能为空！"});
    EXPECT_TRUE(f.server.calls.callsOf(AA_Insert1).isEmpty());
}

TEST(ExpressDialog, ChoosingARegionListsTheOnesBelowIt)
{
    Fixture f;
    TForm_PR_Express dlg;
    dlg.prepare();
    QComboBox *prov = dlg.receiverProvince(), *city = dlg.receiverCity(), *county = dlg.receiverDistrict();

    prov->setCurrentIndex(prov->findText(QStringLiteral("江苏省")));
    EXPECT_EQ(items(city), (QStringList{"", "南京市"}));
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
    prov->setEditText(QStringLiteral("浙江"));
    EXPECT_EQ(city->count(), 0);
    prov->setEditText(QStringLiteral("江苏省"));
    EXPECT_EQ(items(city), (QStringList{"", "南京市"}));

    // The sender block is not touched by the receiver's choices.
    EXPECT_EQ(dlg.senderCity()->currentText(), QStringLiteral("杭州市"));
}

TEST(ExpressDialog, RecordsThenPrintsTheWaybillAndCloses)
{
    Fixture f;
    // Data set 1 of the waybill print kind: the recorded row as the server reads it back.
    {
        QStringList fields{"expressprintid", "billdate"};
        fields << waybillColumns();
        QVector<QVariant> row{qint64(77), QStringLiteral("2024-05-06")};
        for (int i = 0; i < 16; ++i)
            row << QString();
        row[2 + 4] = QStringLiteral("南京市玄武区中山路8号");
        row[2 + 5] = QStringLiteral("李四");
        row[2 + 13] = QStringLiteral("王经理");
        f.folder.server().setFirstDataSet(10, packet(fields, {row}));
    }
    TForm_PR_Express dlg;
    dlg.setBackId(55);
    dlg.prepare();
    dlg.receiverPerson()->setEditText(QStringLiteral("李四's"));
    dlg.receiverAdr()->setText(QStringLiteral("南京市玄武区中山路8号"));
    dlg.senderPhone()->clear();
    ASSERT_TRUE(dlg.confirm()) << f.dialogs.texts().join('|').toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.savedId(), 77);

    const auto inserts = f.server.calls.callsOf(AA_Insert1);
    ASSERT_EQ(inserts.size(), 1);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(inserts[0].request[1], QStringLiteral("recid,backid,opid,billdate,collectionadr,collectionlinkman,"
                                                    "mailingprovince,mailingcity,mailingadr,mailinglinkman,mailingzip"));
    EXPECT_EQ(inserts[0].request[2],
              QStringLiteral("1003,55,7,'%1','南京市玄武区中山路8号','李四''s','浙江省','杭州市','杭州市西湖区文三路1号',"
                             "'王经理','310000'")
                  .arg(today));

    // Printed with the new record and the template's report number.
    const auto reqs = f.folder.server().requests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0], (QStringList{"10", "1003", "0", "77", "", "7", ""}));
    EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QFileInfo::exists(f.folder.pdf()));
    if (havePdfToText()) {
        const QString text = pdfText(f.folder.pdf());
        EXPECT_TRUE(text.contains(QStringLiteral("李四"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("中山路8号")));
    }
    ASSERT_EQ(f.server.saved.size(), 1);
    EXPECT_EQ(f.server.saved[0].value(3), QStringLiteral("3"));
}

TEST(ExpressDialog, ARefusedOrFailedSaveKeepsTheDialogOpenAndPrintsNothing)
{
    struct Case {
        const char *what;
        std::function<CallStatus(QVariantList &)> insert;
        const char *shown;
    };
    const std::vector<Case> cases{
        {"refused",
         [](QVariantList &args) {
             args[1] = QVariantList{QStringLiteral("返厂单已删除！"), QStringLiteral("0")};
             return CallStatus::Refused;
         },
         "返厂单已删除！"},
        {"connection lost", [](QVariantList &) { return CallStatus::Broken; }, "保存失败！"},
        {"success without a record", [](QVariantList &) { return CallStatus::Ok; }, "保存失败！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.server.insert = c.insert;
        TForm_PR_Express dlg;
        dlg.setBackId(55);
        dlg.prepare();
        dlg.receiverAdr()->setText(QStringLiteral("中山路8号"));
        EXPECT_FALSE(dlg.confirm());
        EXPECT_EQ(f.dialogs.texts(), QStringList{QString::fromUtf8(c.shown)});
        EXPECT_EQ(dlg.receiverAdr()->text(), QStringLiteral("中山路8号"));
        EXPECT_TRUE(f.folder.server().requests().isEmpty());
        EXPECT_TRUE(f.server.saved.isEmpty()) << "still open";
    }
}

TEST(ExpressDialog, ATooLongFieldIsShownAndFocused)
{
    Fixture f;
    TForm_PR_Express dlg;
    dlg.prepare();
    dlg.senderAdr()->setText(QString(51, QLatin1Char('x')));
    EXPECT_FALSE(dlg.confirm());
    EXPECT_EQ(f.dialogs.texts(), QStringList{"寄件方地址太长，请重新输入！"});
    EXPECT_EQ(dlg.focusWidget(), dlg.senderAdr());
    EXPECT_TRUE(f.server.calls.callsOf(AA_Insert1).isEmpty());
}

TEST(ExpressDialog, LeavingTheReceiverFillsOnlyEmptyFields)
{
    Fixture f;
    TForm_PR_Express dlg;
    dlg.setReceivers(packet({"linkman", "backdetailid", "adr", "phone"},
                            {{QStringLiteral("张三"), qint64(501), QStringLiteral("一号路"), QStringLiteral("111")},
                             {QStringLiteral("李四"), qint64(502), QStringLiteral("二号路"), QStringLiteral("222")}}));
    dlg.prepare();
    EXPECT_EQ(items(dlg.receiverPerson()), (QStringList{"", "张三", "李四"}));
    EXPECT_EQ(dlg.receiverPerson()->itemData(2).toLongLong(), 502);

    dlg.receiverPerson()->setCurrentIndex(2);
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
    EXPECT_EQ(none.receiverPerson()->count(), 1);
}

TEST(ExpressDialog, EnterMovesThroughBothBlocksToOk)
{
    Fixture f;
    TForm_PR_Express dlg;
    dlg.prepare();
    const QList<QWidget *> order = dlg.entryOrder();
    ASSERT_EQ(order.size(), 16);
    EXPECT_EQ(order[0], dlg.receiverCountry());
    EXPECT_EQ(order[5], dlg.receiverPerson());
    EXPECT_EQ(order[8], dlg.senderCountry());
    EXPECT_EQ(order[15], dlg.senderPhone());
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(order[i], Qt::Key_Return);
        EXPECT_EQ(dlg.focusWidget(), i + 1 < order.size() ? order[i + 1] : dlg.okButton()) << i;
    }
    // Enter in a box never adds its text to the list, and never pressed "确定".
    EXPECT_EQ(dlg.receiverCountry()->count(), 0);
    EXPECT_TRUE(f.server.calls.callsOf(AA_Insert1).isEmpty());
}

TEST(ExpressHistory, ListsTheShipmentsWaybillsAndExportsOnlyWithTheRight)
{
    FakeCalls calls;
    ScopedCalls scoped(&calls);
    clientContext().setOperator({7, QString(), QStringLiteral("0100101"), false});
    ScopedDialogs dialogs;
    QStringList fields{"expressprintid", "billdate", "by_op"};
    fields << waybillColumns();
    QVector<QVariant> row{qint64(1), QStringLiteral("2024-05-06"), QStringLiteral("王经理")};
    for (int i = 0; i < 16; ++i)
        row << QStringLiteral("v%1").arg(i);
    calls.queries[187] = packet(fields, {row});

    TForm_PR_Express_Query1 dlg;
    dlg.setBackId(55);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("明细"));
    ASSERT_TRUE(dlg.refresh());
    const auto q = calls.callsOf(AA_Query);
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q[0].request.mid(0, 5), (QStringList{"0", "0", "187", "1", " a.backid=55"}));
    EXPECT_EQ(dlg.rows().rowCount(), 1);
    ASSERT_EQ(dlg.grid()->columnCount(), 18);
    EXPECT_EQ(dlg.grid()->column(0).title, QStringLiteral(" 打印日期"));
    EXPECT_EQ(dlg.grid()->column(1).field, QStringLiteral("by_op"));
    EXPECT_EQ(dlg.grid()->column(14).title, QStringLiteral("寄件方地址"));
    EXPECT_EQ(dlg.grid()->column(14).field, QStringLiteral("mailingadr"));

    dlg.exportRows();
    EXPECT_EQ(dialogs.texts(), QStringList{"您没有此项权限，请联系管理员！"});
}

TEST(ExpressDialog, LeavingTheReceiverBoxFillsTheAddress)
{
    Fixture f;
    TForm_PR_Express dlg;
    dlg.setReceivers(packet({"linkman", "backdetailid", "adr", "phone"},
                            {{QStringLiteral("张三"), qint64(501), QStringLiteral("一号路"), QStringLiteral("111")}}));
    dlg.show();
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
TEST(ExpressDialog, TheShippedDivisionsFillTheListsAndPreselectTheWorkRegion)
{
    Server server;
    ScopedCalls scoped{&server.calls};
    PrintFolder folder;
    ScopedDialogs dialogs;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VENDREL_CITY_DB), QDir(folder.path()).filePath(QStringLiteral("city.db"))));
    printHost().workRegion = [] { return std::pair<int, int>{330000, 330100}; };
    TForm_PR_Express dlg;
    dlg.prepare();
    EXPECT_EQ(dlg.senderProvince()->count(), 35) << "34 divisions of the first level and the empty entry";
    EXPECT_EQ(dlg.senderProvince()->currentText(), QStringLiteral("浙江省"));
    EXPECT_EQ(dlg.senderCity()->currentText(), QStringLiteral("杭州市"));
    EXPECT_EQ(dlg.senderDistrict()->count(), 14);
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
        prov->setCurrentIndex(prov->findText(QString::fromUtf8(c.province)));
        city->setCurrentIndex(city->findText(QString::fromUtf8(c.city)));
        ASSERT_GT(city->currentIndex(), 0);
        EXPECT_EQ(county->count() - 1, c.counties);
        if (c.county)
            EXPECT_GT(county->findText(QString::fromUtf8(c.county)), 0);
    }
}
