// SPDX-License-Identifier: GPL-3.0-or-later
// The record editor's requests and checks without widgets: the exact texts the server
// receives for inserts and updates, and the order of the field checks.
#include "client/frames/recordeditor.h"
#include "common/billversion.h"
#include "common/decimal.h"
#include "frametest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTabWidget>
#include <cmath>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

EditorDecl worktypeEditor()
{
    return {.fields = {{.field = "name",
                        .label = "类别：",
                        .maxBytes = 50,
                        .required = true,
                        .unique = true,
                        .tooLongText = "类别内容太长，请重新输入！"},
                       {.field = "namecode", .derivedFrom = "name"},
                       {.field = "dispatchamount",
                        .label = "提成金额：",
                        .kind = FieldKind::Number,
                        .initial = "0",
                        .omitWhenEmpty = true},
                       {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check}}};
}

} // namespace

TEST(EditorRequests, InsertNamesEveryFieldWithQuotesDoubledAndTheDuplicateCheck)
{
    const EditorDecl e = worktypeEditor();
    const QStringList v = withDerived(e.fields, {"O'Neil上门", "", "12.5", "-1"});
    EXPECT_EQ(texts(insertRequest(e, "aa_worktype", "worktypeid", v)),
              (QStringList{"aa_worktype", "name,namecode,dispatchamount,useflag", "'O''Neil上门','O''NeilSM',12.5,-1",
                           "name='O''Neil上门'", "类别", "worktypeid", ""}));
    // An empty amount is left out of the insert.
    const QStringList noAmount = withDerived(e.fields, {"A", "", "", "0"});
    EXPECT_EQ(texts(insertRequest(e, "aa_worktype", "worktypeid", noAmount))[1], "name,namecode,useflag");
}

TEST(EditorRequests, UpdateSendsOnlyWhatChanged)
{
    const EditorDecl e = worktypeEditor();
    const QStringList was = withDerived(e.fields, {"上门", "", "0", "0"});
    struct Case {
        QStringList now;
        QString set;
        QString duplicate;
    } cases[] = {
        {{"上门", "", "0", "-1"}, "useflag=-1", "worktypeid<0"},
        {{"上门", "", "3", "0"}, "dispatchamount=3", "worktypeid<0"},
        {{"It's", "", "0", "0"}, "name='It''s',namecode='It''s'", "name='It''s'"},
        {{"上门", "", "0", "0"}, "", "worktypeid<0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.join('|').toStdString());
        const QStringList now = withDerived(e.fields, c.now);
        const QStringList req = texts(updateRequest(e, "aa_worktype", "worktypeid", 7, now, was));
        EXPECT_EQ(req, (QStringList{"aa_worktype", c.set, "worktypeid=7", c.duplicate, "worktypeid=7", "0", ""}));
    }
}

TEST(EditorRequests, ChecksRunInFieldOrderWithTheirMessages)
{
    const EditorDecl e = worktypeEditor();
    const QString fifty = QString(25, QChar(0x4E0A));
    struct Case {
        QStringList values;
        QString message;
        int field;
    } cases[] = {
        {{"", "", "x", "0"}, "类别不能为空！", 0},
        {{fifty, "", "1", "0"}, "", -1},
        {{fifty + "a", "", "1", "0"}, "类别内容太长，请重新输入！", 0},
        {{" ", "", "abc", "0"}, "提成金额应为数字，请重新输入！", 2},
        {{"a", "", "", "0"}, "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values.join('|').toStdString());
        int field = 99;
        EXPECT_EQ(checkFields(e, c.values, &field), c.message);
        EXPECT_EQ(field, c.field);
    }
}

TEST(EditorRequests, BytesCountAsTheSystemCodePage)
{
    EXPECT_EQ(codePageBytes("abc"), 3);
    EXPECT_EQ(codePageBytes("上门a"), 5);
    EXPECT_EQ(codePageBytes(""), 0);
}

// The editor's controls without a server: number boxes rewrite their text in the
// general form on leaving, Enter moves to the next field and from the last field to
// the first enabled button, and a refused field's page is shown.
TEST(EditorControls, NumbersNormaliseEnterMovesOnAndTheRefusedPageIsShown)
{
    EditorDecl e{.fields = {{.field = "name", .label = "名称：", .maxBytes = 10, .required = true},
                            {.field = "amount", .label = "金额：", .kind = FieldKind::Number, .normalise = true},
                            {.field = "remark", .label = "备注：", .maxBytes = 10, .required = true, .page = 1}},
                 .pages = {"基本", "其它"}};
    RecordEditor ed(e, ListBinding{}, 0, nullptr);
    ed.show();
    auto *amount = ed.findChild<QLineEdit *>("amount");
    amount->setText("1.50");
    emit amount->editingFinished();
    EXPECT_EQ(amount->text(), "1.5");

    auto *name = ed.findChild<QLineEdit *>("name");
    name->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(name, &enter);
    EXPECT_EQ(ed.focusWidget(), amount);
    auto *remark = ed.findChild<QLineEdit *>("remark");
    QApplication::sendEvent(remark, &enter);
    // No rights: 保存新增 and 保存退出 are disabled, 取消退出 takes the focus.
    EXPECT_EQ(ed.focusWidget(), ed.findChild<QPushButton *>("cancelExit"));

    Headless h;
    name->setText("x");
    ed.saveRecord(0);
    EXPECT_EQ(h.last(), "备注不能为空！");
    EXPECT_EQ(ed.findChild<QTabWidget *>("PageControl1")->currentIndex(), 1);
    EXPECT_EQ(ed.focusWidget(), remark);
}

// Numbers leave the client as parsed values in the C locale (also when typed in the
// operator's comma locale) and are compared as numbers; a value equal to insertOmits
// is left out of an insert; a list's empty item is no value (nullText); whole numbers
// must fit the integer columns.
TEST(EditorRequests, NumbersAndListsWithoutAValue)
{
    const EditorDecl e{.fields = {{.field = "name", .label = "名称：", .required = true, .unique = true},
                                  {.field = "rate", .label = "比例：", .kind = FieldKind::Number, .insertOmits = "1"},
                                  {.field = "days", .label = "天数：", .kind = FieldKind::Integer},
                                  {.field = "accountid",
                                   .label = "账户：",
                                   .kind = FieldKind::Lookup,
                                   .omitWhenEmpty = true,
                                   .lookupQuery = 22,
                                   .nullText = "NULL"}}};
    EXPECT_EQ(texts(insertRequest(e, "t", "tid", {"a", "1.00", "7", "0"})).mid(1, 2),
              (QStringList{"name,days", "'a',7"}));
    EXPECT_EQ(texts(insertRequest(e, "t", "tid", {"a", "0.80", "0", "5"})).mid(1, 2),
              (QStringList{"name,rate,days,accountid", "'a',0.8,0,5"}));
    EXPECT_EQ(setList(e, {"a", "1.00", "7", "0"}, {"a", "1", "7", "5"}), "accountid=NULL");
    {
        QLocale::setDefault(QLocale(QLocale::German));
        double v = 0;
        EXPECT_TRUE(toNumber("0,8", &v));
        EXPECT_DOUBLE_EQ(v, 0.8);
        EXPECT_EQ(sqlValue(e.fields[1], "0,8"), "0.8");
        QLocale::setDefault(QLocale::c());
    }
    EXPECT_FALSE(toNumber("inf"));
    struct Case {
        QStringList values;
        int field;
    } cases[] = {{{"a", "1", "2147483648", "0"}, 2}, {{"a", "1", "2.5", "0"}, 2}, {{"a", "-0.5", "-3", "0"}, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values.join('|').toStdString());
        int field = 99;
        checkFields(e, c.values, &field);
        EXPECT_EQ(field, c.field);
    }
}

// A typed number is one number for every reader: the editor's checks and requests, a
// grid cell and the text a number box keeps, also in full width from a Chinese input
// method or with a copied money cell's currency sign; a text none can read is refused
// by all of them, never read as a part of it.
TEST(TypedNumbers, EveryReaderReadsOneTextAsOneNumber)
{
    const EditorDecl e{.fields = {{.field = "name", .label = "名称：", .required = true},
                                  {.field = "amount", .label = "金额：", .kind = FieldKind::Number}}};
    vendrel::RowPacket p;
    p.fields = {{"amount", vendrel::FieldType::Decimal, 0}};
    p.rows = {{7.0}};
    const struct {
        QString typed;
        std::optional<double> value; // none: refused
        QString kept;                // the text a number box keeps
    } cases[] = {
        {QStringLiteral("12.50"), 12.5, QStringLiteral("12.50")},
        {QStringLiteral("1,200"), 1200, QStringLiteral("1200")},
        {QStringLiteral("1.200"), 1.2, QStringLiteral("1.200")},
        {QStringLiteral("１２．５"), 12.5, QStringLiteral("12.5")},
        {QStringLiteral("￥１，２００．００"), 1200, QStringLiteral("1200")},
        {QStringLiteral("¥1,200.05"), 1200.05, QStringLiteral("1200.05")},
        {QStringLiteral(" +8 "), 8, QStringLiteral("+8")},
        {QStringLiteral("－３"), -3, QStringLiteral("-3")},
        {QStringLiteral("12元"), std::nullopt, {}},
        {QStringLiteral("1,2"), std::nullopt, {}},
        {QStringLiteral("1 200"), std::nullopt, {}},
        {QStringLiteral("¥"), std::nullopt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        double v = -1;
        EXPECT_EQ(toNumber(c.typed, &v), c.value.has_value());
        EXPECT_EQ(typedNumberText(c.typed), c.kept);
        int field = 99;
        const QString why = checkFields(e, {"a", c.typed}, &field);
        RowSet rs;
        rs.load(p);
        EXPECT_EQ(rs.setValue(0, u"amount", c.typed), c.value.has_value());
        if (c.value) {
            EXPECT_DOUBLE_EQ(v, *c.value);
            EXPECT_EQ(field, -1) << why.toStdString();
            EXPECT_EQ(texts(insertRequest(e, "t", "tid", {"a", c.typed})).value(2), "'a'," + numberText(*c.value));
            EXPECT_DOUBLE_EQ(rs.value(0, u"amount").toDouble(), *c.value);
            // The kept text is what Decimal reads for the bill's sums.
            ASSERT_TRUE(vendrel::Decimal::fromText(c.kept));
            EXPECT_EQ(*vendrel::Decimal::fromText(c.kept), *vendrel::Decimal::fromText(numberText(*c.value)));
        } else {
            EXPECT_EQ(field, 1);
            EXPECT_EQ(why, "金额应为数字，请重新输入！");
            EXPECT_DOUBLE_EQ(rs.value(0, u"amount").toDouble(), 7.0);
        }
    }
}

// The text of a number that goes into a request or a condition: the server and Decimal
// read it back as the same number, so it never has an exponent, and a whole number a
// double holds exactly keeps every digit.
TEST(TypedNumbers, ANumberSentIsWrittenWithoutExponent)
{
    const struct {
        double value;
        QString text;
    } cases[] = {
        {0.00001, QStringLiteral("0.00001")},
        {-0.00005, QStringLiteral("-0.00005")},
        {1e15, QStringLiteral("1000000000000000")},
        {1234567890123456.0, QStringLiteral("1234567890123456")},
        {0.1 + 0.2, QStringLiteral("0.3")},
        {1200.05, QStringLiteral("1200.05")},
        {-3, QStringLiteral("-3")},
        {-0.0, QStringLiteral("0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(numberText(c.value), c.text);
        if (std::fabs(c.value) < 1e13) // within the money range Decimal holds
            EXPECT_TRUE(vendrel::Decimal::fromText(numberText(c.value)));
    }
    // A typed rate of a few hundred-thousandths reaches the insert request as typed.
    const EditorDecl e{.fields = {{.field = "name", .label = "名称："},
                                  {.field = "rate", .label = "比率：", .kind = FieldKind::Number}}};
    EXPECT_EQ(texts(insertRequest(e, "t", "tid", {"a", "0.00005"})).value(2), QStringLiteral("'a',0.00005"));
}

// The header of a bill save carries the version the form read in its own element, after
// every family's tail ([12] to [15]) and before the closing empty element; a save of a
// new bill, or of a form whose header query reads no version, carries none.
TEST(BillRequests, TheVersionTravelsInItsOwnElementAfterTheFamiliesTails)
{
    BillDecl d;
    d.family = 1;
    d.kind = 1;
    d.key = "saleid";
    const auto request = [&](const QStringList &tail, std::optional<qint64> version) {
        return texts(billMasterRequest(d, 0, 9, QString(), QString(), 0, 0, 0, true, tail, version));
    };
    struct Case {
        const char *what;
        QStringList tail;
        std::optional<qint64> version;
        QStringList after; // from [12] on
    } cases[] = {
        {"no tail, no version", {}, std::nullopt, {"", ""}},
        {"no tail", {}, 0, {"", "", "", "", "0", ""}},
        {"a sale's tail", {"5", "2", "", "8"}, 41, {"5", "2", "", "8", "41", ""}},
        {"a sale's tail, no version", {"5", "2", "", "8"}, std::nullopt, {"5", "2", "", "8", ""}},
        {"a tail reaching the version's element", {"1", "2", "3", "4", "5"}, 41, {"1", "2", "3", "4", "5", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList r = request(c.tail, c.version);
        ASSERT_GE(r.size(), 13);
        EXPECT_EQ(r.mid(0, 4), (QStringList{"1", "1", "0", "9"}));
        EXPECT_EQ(r.value(11), "1");
        EXPECT_EQ(r.mid(12), c.after);
        if (c.version)
            EXPECT_EQ(r.value(vendrel::billversion::kSaveElement) == QString::number(*c.version), c.tail.size() <= 4);
    }
}
