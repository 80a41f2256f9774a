// SPDX-License-Identifier: GPL-3.0-or-later
// The spreadsheet import (AA_InputData) over the real dispatcher, both backends: how a
// row's cells become its procedure's inputs (captions, conversions, cuts, defaults),
// the refusals and failures with their messages and log lines, the rights, and what
// each kind's procedure writes, by the same rules as a record typed in.
#include "common/protocol.h"
#include "server/core/admission.h"
#include "server/core/procedures.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kNoRight = QStringLiteral("您没有此项权限，请联系管理员！");

class DataImportTest : public MethodTest {
protected:
    void TearDown() override
    {
        for (auto it = m_replaced.cbegin(); it != m_replaced.cend(); ++it)
            ProcedureRegistry::instance().add(it.key(), it.value());
        MethodTest::TearDown();
    }

    // One row: header [kind, n, operator, category or history flag, row number].
    Answer importRow(int kind, const QStringList &captions, const QStringList &cells, int category = 0, int row = 2)
    {
        const QStringList header{QString::number(kind), QString::number(captions.size()), QStringLiteral("1"),
                                 QString::number(category), QString::number(row)};
        return call(AA_InputData, {texts(header), texts(captions + QStringList{QString()}),
                                   texts(cells + QStringList{QString()}), QVariant()});
    }

    // The procedure as registered, or one that fails as a missing one does.
    static ProcFn realOrMissing(const QString &proc)
    {
        if (const ProcFn *real = ProcedureRegistry::instance().find(proc))
            return *real;
        return [proc](ProcCall &) -> int { throw std::out_of_range("no such procedure: " + proc.toStdString()); };
    }

    // Puts a recorder in place of the procedure: it keeps the inputs of its last call
    // and answers ret with message.
    void record(const QString &proc, int ret = 0, const QString &message = QString())
    {
        if (!m_replaced.contains(proc))
            m_replaced.insert(proc, realOrMissing(proc));
        ProcedureRegistry::instance().add(proc, [this, ret, message](ProcCall &p) {
            m_seen.clear();
            for (const QString &name : m_names)
                if (p.has(name))
                    m_seen.insert(name, p.in(name));
            ++m_calls;
            if (!message.isEmpty())
                p.message = message;
            return ret;
        });
    }
    // The inputs a recorder keeps.
    void watch(const QStringList &names) { m_names = names; }
    QVariant seen(const QString &name) const { return m_seen.value(name); }

    QHash<QString, ProcFn> m_replaced;
    QStringList m_names;
    QHash<QString, QVariant> m_seen;
    int m_calls = 0;
};

// ------------------------------------------------------------------ the method

TEST_P(DataImportTest, EachCellBecomesItsInputByItsClass)
{
    struct Case {
        const char *what;
        int kind;
        QStringList captions, cells;
        const char *input;
        QVariant expected;
    };
    const QString longModels = QString(300, QChar(0x673A)); // 600 bytes
    const Case cases[] = {
        {"a price", 0, {"参考进价"}, {"12.5"}, "@dPPrice", 12.5},
        {"an empty price", 0, {"参考售价"}, {""}, "@dSPrice", 0.0},
        {"an unmapped price", 0, {}, {}, "@dSPrice", 0.0},
        {"a flag 1", 0, {"赠品标志"}, {"1"}, "@qift", 1},
        {"a flag 2", 0, {"赠品标志"}, {"2"}, "@qift", 1},
        {"a flag 0", 0, {"赠品标志"}, {"0"}, "@qift", 0},
        {"an unmapped flag", 0, {}, {}, "@checksn", 0},
        {"the full name as the short one", 0, {"产品全称"}, {"冰箱"}, "@strname", "冰箱"},
        {"the short name", 0, {"产品全称", "产品简称"}, {"冰箱", "冰"}, "@strname", "冰"},
        {"the full name beside the short", 0, {"产品全称", "产品简称"}, {"冰箱", "冰"}, "@strfullname", "冰箱"},
        {"a short name of blanks", 0, {"产品全称", "产品简称"}, {"冰箱", "   "}, "@strname", "冰箱"},
        {"a customer's short name of wide blanks",
         1,
         {"全称", "简称"},
         {"张三商行", "\u3000\u3000"},
         "@strname",
         "张三商行"},
        {"a long text cut", 0, {"适用机型"}, {longModels}, "@strusedevice", longModels.left(250)},
        {"the later of two columns", 0, {"品牌", "品牌"}, {"甲", "乙"}, "@strBrand", "乙"},
        {"a caption with a blank", 0, {"品牌 "}, {"甲"}, "@strBrand", ""},
        {"a caption of another kind", 0, {"默认厂商"}, {"甲"}, "@strBrand", ""},
        {"service: no commission", 5, {"名称"}, {"清洗"}, "@dispatchamount", 0.0},
        {"service: the type as text", 5, {"业务类型"}, {"维修"}, "@typeflag", "维修"},
        {"customer: no discount", 1, {}, {}, "@ddiscService", 1.0},
        {"customer: a discount", 1, {"销售折扣"}, {"0.9"}, "@ddiscSales", 0.9},
        {"customer: a post code cut", 1, {"邮编"}, {"1234567890123"}, "@strZip", "1234567890"},
        {"customer: a birthday as typed", 1, {"出生日期"}, {"1980/1/2"}, "@strBirthday", "1980/1/2"},
        {"customer: credit days", 1, {"信用天数"}, {"30"}, "@dCreditDays", 30},
        {"customer: no manufacturer area", 1, {"厂商区域"}, {"华南"}, "@strArea", ""},
        {"manufacturer: no customer area", 3, {"客户区域"}, {"华南"}, "@strArea", ""},
        {"manufacturer: its area", 3, {"客户区域", "厂商区域"}, {"华北", "华南"}, "@strArea", "华南"},
        {"device: a purchase date", 4, {"购买日期"}, {"2012-3-4"}, "@strSaleDate", "2012-03-04"},
        {"device: an installation time dropped", 4, {"安装日期"}, {"2012-3-4 10:30"}, "@strInstallData", "2012-03-04"},
        {"device: slashes", 4, {"维保截止"}, {"2013/5/1"}, "@strWar2", "2013-05-01"},
        {"device: a time in a date dropped", 4, {"保内截止"}, {"2013-5-1 10:00"}, "@strWar1", "2013-05-01"},
        {"an empty flag", 0, {"赠品标志"}, {""}, "@qift", 0},
        {"an empty date", 4, {"购买日期"}, {""}, "@strSaleDate", ""},
        {"customer: an empty discount", 1, {"服务折扣"}, {""}, "@ddiscService", 1.0},
        {"device: no customer code", 4, {"客户编号"}, {""}, "@strno", ""},
        {"model: a warranty", 9, {"保修期"}, {"365"}, "@providerdays", 365},
        {"model: a fee", 9, {"信息费"}, {"1000.5"}, "@infoamount", 1000.5},
        {"trouble: a remark cut", 10, {"备注"}, {QString(150, QLatin1Char('x'))}, "@strRemark", QString(100, 'x')},
        {"installation: the repair category", 7, {"维修类别"}, {"空调"}, "@strBillflag", "空调"},
        {"repair: the later of a pair", 8, {"维修方式", "安装方式"}, {"上门", "送修"}, "@strServiceFlag", "送修"},
        {"order: a registration time", 8, {"登记时间"}, {"2013-11-13 9:05"}, "@strBilldate", "2013-11-13 09:05:00"},
        {"order: a registration day", 8, {"登记时间"}, {"2013-11-13"}, "@strBilldate", "2013-11-13 00:00:00"},
        {"order: a purchase date", 7, {"购买日期"}, {"2013-1-2"}, "@strSaleDate", "2013-01-02"},
        {"order: a purchase time", 7, {"购买日期"}, {"2013-1-2 8:30"}, "@strSaleDate", "2013-01-02 08:30:00"},
        {"order: a time limit", 8, {"时限"}, {"24"}, "@dTimeLimit", 24.0},
        {"order: a category cut", 8, {"维修类别"}, {"空调器维修类别甲"}, "@strBillflag", "空调器维修"},
        {"order: its kind", 8, {}, {}, "@iFlag", 8},
    };
    const char *procs[] = {"aa_inputgoods",
                           "aa_inputcustomer",
                           "aa_inputbasicdata",
                           "aa_inputprovider",
                           "aa_inputdevice",
                           "aa_inputservice",
                           nullptr,
                           "aa_inputbusiness",
                           "aa_inputbusiness",
                           "aa_inputrepairmodal",
                           "aa_inputtrouble"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        record(QString::fromLatin1(procs[c.kind]));
        watch({QString::fromLatin1(c.input)});
        const Answer a = importRow(c.kind, c.captions, c.cells);
        ASSERT_EQ(a.status, S_OK_);
        const QVariant v = seen(QString::fromLatin1(c.input));
        ASSERT_TRUE(v.isValid());
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
        else if (c.expected.typeId() == QMetaType::Int)
            EXPECT_EQ(v.toLongLong(), c.expected.toLongLong());
        else
            EXPECT_EQ(v.toString(), c.expected.toString());
    }
}

// A number, flag or date typed wrong refuses the row naming it: no default is written
// in its place.
TEST_P(DataImportTest, ACellThatDoesNotConvertRefusesTheRow)
{
    struct Case {
        const char *what;
        int kind;
        QStringList captions, cells;
        const char *message;
    };
    const Case cases[] = {
        {"a price of letters", 0, {"参考进价"}, {"abc"}, "参考进价【abc】不正确！"},
        {"a price no column holds", 0, {"参考售价"}, {"1e14"}, "参考售价【1e14】不正确！"},
        {"the largest price a column holds", 0, {"参考售价"}, {"-99999999999999.99"}, nullptr},
        {"credit no column holds", 1, {"信用金额"}, {"1e300"}, "信用金额【1e300】不正确！"},
        {"credit days past a whole number", 1, {"信用天数"}, {"1e30"}, "信用天数【1e30】不正确！"},
        {"the most credit days", 1, {"信用天数"}, {"2147483647"}, nullptr},
        {"a time limit no column holds", 8, {"时限"}, {"1e20"}, "时限【1e20】不正确！"},
        {"a flag word", 0, {"赠品标志"}, {"是"}, "赠品标志【是】不正确！"},
        {"a discount of letters", 1, {"服务折扣"}, {"x"}, "服务折扣【x】不正确！"},
        {"credit days of letters", 1, {"信用天数"}, {"abc"}, "信用天数【abc】不正确！"},
        {"a day first", 4, {"保内截止"}, {"31/12/2013"}, "保内截止【31/12/2013】不正确！"},
        {"no such day", 4, {"购买日期"}, {"2013-2-30"}, "购买日期【2013-2-30】不正确！"},
        // Before 1900 is no date the forms show (theirs is blank) nor one a workbook holds.
        {"a year typed short", 4, {"购买日期"}, {"0213-5-1"}, "购买日期【0213-5-1】不正确！"},
        {"a day before 1900", 4, {"保内截止"}, {"1899-12-31"}, "保内截止【1899-12-31】不正确！"},
        {"the first day of 1900", 4, {"保内截止"}, {"1900-1-1"}, nullptr},
        {"a registration in year 1", 8, {"登记时间"}, {"0001-01-01 08:00"}, "登记时间【0001-01-01 08:00】不正确！"},
        {"the last day on the calendar", 8, {"预约时间"}, {"9999-12-31 23:59:59"}, nullptr},
        {"a warranty of letters", 9, {"保修期"}, {"abc"}, "保修期【abc】不正确！"},
        {"a registration of words", 8, {"登记时间"}, {"昨天"}, "登记时间【昨天】不正确！"},
        {"a time limit of letters", 8, {"时限"}, {"abc"}, "时限【abc】不正确！"},
        {"the later of a pair", 8, {"安装方式", "维修类别"}, {"上门", "x"}, nullptr},
    };
    record(QStringLiteral("aa_inputgoods"));
    for (const char *proc : {"aa_inputcustomer", "aa_inputdevice", "aa_inputrepairmodal", "aa_inputbusiness"})
        record(QString::fromLatin1(proc));
    const int logs = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_calls = 0;
        const Answer a = importRow(c.kind, c.captions, c.cells);
        if (!c.message) {
            EXPECT_EQ(a.status, S_OK_) << "the cell converts";
            continue;
        }
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(m_calls, 0) << "the procedure does not run";
    }
    EXPECT_EQ(logLines(), logs) << "a refusal, not a failure";
}

// The refusal of a cell that does not convert is a message the clerk reads: a cell of a
// megabyte is shown by its first 50 characters. A figure, date or flag holding a NUL is
// refused as every cell holding one, also where Qt would read the digits before the NUL.
TEST_P(DataImportTest, ACellThatDoesNotConvertIsNamedInAMessageAClerkReads)
{
    const QString nul = QStringLiteral("1") + QChar(0) + QStringLiteral("2");
    const QString megabyte = QString(40, QLatin1Char('1')) + QString(1024 * 1024, QLatin1Char('x'));
    const QString fifty(50, QLatin1Char('x'));
    const QString nulText = QStringLiteral("含有不能保存的字符，请修改后重新导入！");
    struct Case {
        const char *what;
        int kind;
        QString caption, cell, message;
    };
    const Case cases[] = {
        {"a price of a megabyte", 0, "参考售价", megabyte, "参考售价【" + megabyte.left(50) + "…】不正确！"},
        {"a date of a megabyte", 4, "购买日期", megabyte, "购买日期【" + megabyte.left(50) + "…】不正确！"},
        {"a price of fifty characters", 0, "参考售价", fifty, "参考售价【" + fifty + "】不正确！"},
        {"a price cut between the halves of a character", 0, "参考售价",
         QString(49, QLatin1Char('x')) + QStringLiteral("😀😀"),
         "参考售价【" + QString(49, QLatin1Char('x')) + "…】不正确！"},
        {"a price holding a NUL", 0, "参考售价", nul, "参考售价" + nulText},
        {"a date holding a NUL", 4, "购买日期", QStringLiteral("2013-1-1") + QChar(0), "购买日期" + nulText},
        {"a flag holding a NUL", 0, "赠品标志", nul, "赠品标志" + nulText},
        {"credit days holding a NUL", 1, "信用天数", nul, "信用天数" + nulText},
    };
    for (const char *proc : {"aa_inputgoods", "aa_inputcustomer", "aa_inputdevice"})
        record(QString::fromLatin1(proc));
    const int logs = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_calls = 0;
        const Answer a = importRow(c.kind, {c.caption}, {c.cell});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(m_calls, 0) << "the procedure does not run";
    }
    EXPECT_EQ(logLines(), logs) << "a refusal, not a failure";
}

// A cell that names a record (a list entry, a store, a salesman, a customer, a model or a
// code) and is longer than its input refuses the row: cut, it would name another record
// or add one under a name nobody typed.
TEST_P(DataImportTest, ANameLongerThanItsInputRefusesTheRowRatherThanNamingAnother)
{
    acc().exec("insert into aa_store (name) values ('总仓')");
    const QString code50(50, QLatin1Char('C'));
    acc().exec("insert into aa_company (tablecode, name, customer) values (?, '张三', 1)", {code50});
    acc().exec("insert into aa_priority (name) values ('特急上门优')");
    acc().exec("insert into aa_brand (name) values ('北极')");
    const QString longBrand = QString(30, QChar(0x5317)); // 60 bytes
    struct Case {
        const char *what;
        int kind;
        QStringList captions, cells;
        const char *message; // nullptr: imported
    };
    const Case cases[] = {
        {"a priority beyond its 10 bytes",
         8,
         {"维修类别", "客户名称", "优先级"},
         {"保外", "李四", "特急上门优先处理"},
         "优先级太长，请重新输入！"},
        {"a priority of its 10 bytes",
         8,
         {"维修类别", "客户名称", "机器品牌", "优先级"},
         {"保外", "李四", "北极", "特急上门优"},
         nullptr},
        {"a goods brand", 0, {"产品编号", "产品全称", "品牌"}, {"P1", "冰箱", longBrand}, "品牌太长，请重新输入！"},
        {"a device's customer code",
         4,
         {"客户编号", "型号"},
         {code50 + QStringLiteral("X"), "KFR-35"},
         "客户编号太长，请重新输入！"},
        {"a customer's code", 1, {"编号", "全称"}, {QString(51, QLatin1Char('K')), "王五"}, "编号太长，请重新输入！"},
        {"an order's customer",
         7,
         {"安装类别", "客户名称"},
         {"保外", QString(51, QChar(0x5F20))},
         "客户名称太长，请重新输入！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = importRow(c.kind, c.captions, c.cells);
        if (!c.message) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            continue;
        }
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count("select count(*) from aa_priority"), 1) << "no priority under a cut name";
    EXPECT_EQ(count("select count(*) from rp_repair r join aa_priority p on p.priorityid = r.priorityid "
                    "where p.name = '特急上门优'"),
              1);
    EXPECT_EQ(count("select count(*) from aa_brand where name <> '北极'"), 0);
    EXPECT_EQ(count("select count(*) from aa_goods"), 0);
    EXPECT_EQ(count("select count(*) from aa_devicedetail"), 0)
        << "not the machine of the customer " << code50.toStdString();
    EXPECT_EQ(count("select count(*) from aa_company where name = '王五' or name like '张张%'"), 0);
    EXPECT_EQ(count("select count(*) from is_install"), 0);
}

// A NUL character (a workbook writes one as _x0000_) is no text the database keeps: the
// row is refused naming its column, nothing written and nothing logged.
TEST_P(DataImportTest, ACellHoldingANulCharacterRefusesTheRow)
{
    acc().exec("insert into aa_store (name) values ('总仓')");
    const QString nul = QStringLiteral("冰") + QChar(0) + QStringLiteral("箱");
    struct Case {
        const char *what;
        int kind;
        QStringList captions, cells;
        const char *message;
    };
    const Case cases[] = {
        {"a goods name", 0, {"产品编号", "产品全称"}, {"P1", nul}, "产品全称含有不能保存的字符，请修改后重新导入！"},
        {"a goods short name",
         0,
         {"产品编号", "产品全称", "产品简称"},
         {"P1", "冰箱", nul},
         "产品简称含有不能保存的字符，请修改后重新导入！"},
        {"a remark", 10, {"编号", "名称", "备注"}, {"T1", "不制冷", nul}, "备注含有不能保存的字符，请修改后重新导入！"},
        {"a lookup entry", 2, {"1"}, {nul}, "名称含有不能保存的字符，请修改后重新导入！"},
        {"an order's customer",
         8,
         {"维修类别", "客户名称"},
         {"保外", nul},
         "客户名称含有不能保存的字符，请修改后重新导入！"},
    };
    const int logs = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = importRow(c.kind, c.captions, c.cells);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(logLines(), logs);
    EXPECT_EQ(count("select count(*) from aa_goods"), 0);
    EXPECT_EQ(count("select count(*) from aa_trouble"), 0);
    EXPECT_EQ(count("select count(*) from aa_color"), 0);
    EXPECT_EQ(count("select count(*) from rp_repair"), 0);
}

// A code or a name is one line that users type and search: a cell holding a line break, a
// tab or another control character there refuses the row as the editors' writes refuse
// such a text, and nothing of the row is written; the next row goes on.
TEST_P(DataImportTest, ACodeOrANameHoldingAControlCharacterRefusesTheRow)
{
    acc().exec("insert into aa_store (name) values ('总仓')");
    const QString kIllegal = QStringLiteral("输入内容含有非法字符，请重新输入！");
    struct Case {
        const char *what;
        int kind;
        QStringList captions, cells;
    };
    const Case cases[] = {
        {"a goods code with a line break", 0, {"产品编号", "产品全称"}, {"P\n1", "冰箱"}},
        {"a goods name with a tab", 0, {"产品编号", "产品全称"}, {"P1", "冰\t箱"}},
        {"a goods short name with a line break", 0, {"产品编号", "产品全称", "产品简称"}, {"P1", "冰箱", "冰\r\n箱"}},
        {"a customer code with an escape",
         1,
         {"编号", "全称"},
         {"C\x1b"
          "Z",
          "甲"}},
        {"a customer name with a line break", 1, {"编号", "全称"}, {"C1", "张\n三"}},
        {"a lookup entry with a tab", 2, {"1"}, {"红\t色"}},
        {"a trouble code with a line break", 10, {"编号", "名称"}, {"T\n1", "不制冷"}},
        {"a trouble name with a tab", 10, {"编号", "名称"}, {"T1", "不\t制冷"}},
        {"a model with a line break", 9, {"型号", "品牌", "类别"}, {"KFR\n35", "北极", "空调"}},
        {"an order's new customer with a line break", 8, {"维修类别", "客户名称"}, {"保外", "张\n三"}},
    };
    const int logs = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = importRow(c.kind, c.captions, c.cells);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), kIllegal);
    }
    EXPECT_EQ(logLines(), logs) << "the clerk's to mend: not logged";
    for (const char *table : {"aa_goods", "aa_trouble", "aa_color", "aa_repairmodal", "rp_repair"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(count("select count(*) from aa_company where name like '%张%' or tablecode like 'C%'"), 0);
    // Blanks inside a code or name are the clerk's and pass; the next row goes on.
    EXPECT_EQ(importRow(0, {"产品编号", "产品全称", "默认仓库"}, {"P 1", "冰 箱", "总仓"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode = 'P 1'"), 1);
}

TEST_P(DataImportTest, TheCategoryTheHistoryFlagAndTheSessionsOperatorArePassed)
{
    record(QStringLiteral("aa_inputgoods"));
    watch({"@iGoodsFlag", "@iOperatorid"});
    ASSERT_EQ(importRow(0, {}, {}, 17).status, S_OK_);
    EXPECT_EQ(seen("@iGoodsFlag").toLongLong(), 17);
    EXPECT_EQ(seen("@iOperatorid").toLongLong(), fx->session().operatorId) << "not the id the client names";
    record(QStringLiteral("aa_inputbusiness"));
    watch({"@iOldFlag"});
    ASSERT_EQ(importRow(7, {}, {}, 1).status, S_OK_);
    EXPECT_EQ(seen("@iOldFlag").toLongLong(), 1);
}

TEST_P(DataImportTest, ALookupEntryTravelsAsALiteralAndTheLastColumnCounts)
{
    record(QStringLiteral("aa_inputbasicdata"));
    watch({"@iFlag", "@strName"});
    ASSERT_EQ(importRow(2, {"1"}, {"红色"}).status, S_OK_);
    EXPECT_EQ(seen("@iFlag").toLongLong(), 1);
    EXPECT_EQ(seen("@strName").toString(), QStringLiteral("'红色'"));
    ASSERT_EQ(importRow(2, {"3", "8"}, {"O'Neil", "华南"}).status, S_OK_);
    EXPECT_EQ(seen("@iFlag").toLongLong(), 8);
    EXPECT_EQ(seen("@strName").toString(), QStringLiteral("'华南'"));
    ASSERT_EQ(importRow(2, {"3"}, {"O'Neil"}).status, S_OK_);
    EXPECT_EQ(seen("@strName").toString(), QStringLiteral("'O''Neil'"));
    // An entry goes whole, never cut to a name nobody typed; one beyond the widest list's
    // 100 bytes is refused before the procedure runs.
    ASSERT_EQ(importRow(2, {"0"}, {QString(30, QChar(0x5355))}).status, S_OK_);
    EXPECT_EQ(seen("@strName").toString(), QLatin1Char('\'') + QString(30, QChar(0x5355)) + QLatin1Char('\''));
    const int calls = m_calls;
    const Answer tooLong = importRow(2, {"21"}, {QString(51, QChar(0x4EA7))});
    EXPECT_EQ(tooLong.status, E_FAIL_);
    EXPECT_EQ(tooLong.result.value(0), QStringLiteral("名称太长，请重新输入！"));
    EXPECT_EQ(m_calls, calls);
}

TEST_P(DataImportTest, AProcedureRefusalAnswersItsMessageWithoutALogLine)
{
    record(QStringLiteral("aa_inputtrouble"), 1, QStringLiteral("编号重复"));
    const int before = logLines();
    const Answer a = importRow(10, {"编号"}, {"T1"});
    EXPECT_EQ(a.status, E_FAIL_);
    ASSERT_EQ(a.result.size(), 2);
    EXPECT_EQ(a.result[0], QStringLiteral("编号重复"));
    EXPECT_EQ(a.result[1], QString());
    EXPECT_EQ(logLines(), before);
}

TEST_P(DataImportTest, AFailureAnswersAnEmptyMessageAndLogsTheRowNumber)
{
    record(QStringLiteral("aa_inputtrouble")); // keeps the registered one for the tear-down
    ProcedureRegistry::instance().add(QStringLiteral("aa_inputtrouble"),
                                      [](ProcCall &) -> int { throw std::runtime_error("trouble table locked"); });
    const int before = logLines();
    const Answer a = importRow(10, {"编号"}, {"T1"}, 0, 57);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QString());
    const QStringList lines = fx->errorLogLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_TRUE(
        lines.last().startsWith(QStringLiteral("错误代码：10034\t错误信息：trouble table locked\t行数(57)\t时间：")))
        << lines.last().toStdString();
}

TEST_P(DataImportTest, AMalformedRequestFailsWithOneLogLine)
{
    record(QStringLiteral("aa_inputtrouble"));
    struct Case {
        const char *what;
        QVariantList args;
    };
    const Case cases[] = {
        {"a kind of letters", {texts({"x", "0", "1", "0", "9"}), texts({""}), texts({""}), QVariant()}},
        {"fewer cells than columns",
         {texts({"10", "3", "1", "0", "9"}), texts({"编号", "名称", "备注"}), texts({"T1"}), QVariant()}},
        {"an unknown kind", {texts({"6", "0", "1", "0", "9"}), texts({""}), texts({""}), QVariant()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_calls = 0;
        const int before = logLines();
        const Answer a = call(AA_InputData, c.args);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.size(), 2);
        EXPECT_EQ(m_calls, 0);
        const QStringList lines = fx->errorLogLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_TRUE(lines.last().contains(QStringLiteral("\t行数(9)")));
    }
}

// The row number is the client's: a text of a megabyte in its place is named by a
// short prefix, not written whole into the log line, and a tab in it does not start a
// field of its own (a time of the client's choosing).
TEST_P(DataImportTest, AClientsRowNumberIsCutAndForgesNoFieldInTheLogLine)
{
    const struct {
        const char *what;
        QString row, shown;
    } cases[] = {
        {"a megabyte", QString(1024 * 1024, QLatin1Char('7')), QString(40, QLatin1Char('7')) + QStringLiteral("...")},
        {"a forged time", QStringLiteral("9)\t时间：1999-01-01 00:00:00"),
         QStringLiteral("9) 时间：1999-01-01 00:00:00")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = logLines();
        const Answer a = call(AA_InputData, {texts({"x", "0", "1", "0", c.row}), texts({""}), texts({""}), QVariant()});
        EXPECT_EQ(a.status, E_FAIL_);
        const QStringList lines = fx->errorLogLines();
        ASSERT_EQ(lines.size(), before + 1);
        const QString line = lines.last();
        EXPECT_TRUE(line.contains(QStringLiteral("\t行数(") + c.shown + QStringLiteral(")\t时间：")))
            << line.left(200).toStdString();
        EXPECT_EQ(line.count(QStringLiteral("\t时间：")), 1) << line.left(200).toStdString();
        EXPECT_LT(line.size(), 300);
    }
}

TEST_P(DataImportTest, AnOperatorNeedsTheImportRightOfTheKind)
{
    record(QStringLiteral("aa_inputtrouble"));
    record(QStringLiteral("aa_inputbusiness"));
    // 2700402 and 2700502 are restrictions: their holders may not import that data.
    const qint64 noBusiness = operatorWith({"2700502"}), noMaster = operatorWith({"2700402"});
    actAs(noBusiness);
    EXPECT_EQ(importRow(10, {}, {}).status, S_OK_);
    const Answer refused = importRow(8, {}, {});
    EXPECT_EQ(refused.status, E_FAIL_);
    EXPECT_EQ(refused.result.value(0), kNoRight);
    actAs(noMaster);
    EXPECT_EQ(importRow(8, {}, {}).status, S_OK_);
    EXPECT_EQ(importRow(10, {}, {}).result.value(0), kNoRight);
    actAs(operatorWith({}));
    EXPECT_EQ(importRow(10, {}, {}).status, S_OK_) << "no restriction: both";
    EXPECT_EQ(importRow(8, {}, {}).status, S_OK_);
}

TEST_P(DataImportTest, TwoConnectionsImportEachInItsOwnTransaction)
{
    auto other = fx->newSession();
    other->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    server::bindOperator(*other, 1, QStringLiteral("管理员"), true, QString());
    const auto row = [&](Session &s, const QString &code, const QString &name) {
        return call(
            s, AA_InputData,
            {texts({"10", "2", "1", "0", "3"}), texts({"编号", "名称", ""}), texts({code, name, ""}), QVariant()});
    };
    ASSERT_EQ(row(fx->session(), "T1", "不制冷").status, S_OK_);
    const Answer refused = row(*other, "T1", "漏水");
    const Answer written = row(fx->session(), "T2", "漏水");
    EXPECT_EQ(refused.status, E_FAIL_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("【编号】已存在，请重新输入！"));
    EXPECT_EQ(written.status, S_OK_);
    EXPECT_EQ(written.result.value(0), QString()) << "the other connection's message stays its own";
    EXPECT_EQ(row(*other, "T3", "异响").status, S_OK_) << "a refused row leaves its connection usable";
    EXPECT_EQ(count("select count(*) from aa_trouble"), 3);
}

// ------------------------------------------------------------------ lookup entries

TEST_P(DataImportTest, ALookupEntryJoinsItsList)
{
    EXPECT_EQ(importRow(2, {"1"}, {"红色"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_color where name = '红色' and namecode = 'HS'"), 1);
    EXPECT_EQ(importRow(2, {"6"}, {"O'Neil出库"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_inouttype where name = 'O''Neil出库' and typeflag = 1"), 1);
    const Answer again = importRow(2, {"1"}, {"红色"});
    EXPECT_EQ(again.status, E_FAIL_);
    EXPECT_EQ(again.result.value(0), QStringLiteral("【名称】已存在，请重新输入！"));
    EXPECT_EQ(importRow(2, {"22"}, {"X"}).result.value(0), QStringLiteral("基础信息类别不存在！"));
    // An entry without a name names nothing to look up.
    const Answer unnamed = importRow(2, {"1"}, {""});
    EXPECT_EQ(unnamed.status, E_FAIL_);
    EXPECT_EQ(unnamed.result.value(0), QStringLiteral("名称不能为空！"));
    EXPECT_EQ(count("select count(*) from aa_color"), 1);
    EXPECT_EQ(importRow(2, {}, {}).status, E_FAIL_) << "no column: no list";
    // An entry fills its list's names whole (50 bytes, 产地列表 100); a longer one is
    // refused rather than added cut.
    const QString colour50(25, QChar(0x7EA2)), colour52(26, QChar(0x7EFF)), origin100(50, QChar(0x4EA7));
    EXPECT_EQ(importRow(2, {"1"}, {colour50}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_color where name = ?", {colour50}), 1);
    const Answer tooLong = importRow(2, {"1"}, {colour52});
    EXPECT_EQ(tooLong.status, E_FAIL_);
    EXPECT_EQ(tooLong.result.value(0), QStringLiteral("名称太长，请重新输入！"));
    EXPECT_EQ(count("select count(*) from aa_color"), 2);
    EXPECT_EQ(importRow(2, {"21"}, {origin100}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_producingarea where name = ?", {origin100}), 1);
}

TEST_P(DataImportTest, ALookupEntryNeedsTheListsAddRight)
{
    actAs(operatorWith({}));
    const Answer a = importRow(2, {"0"}, {"台"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), kNoRight);
    EXPECT_EQ(count("select count(*) from aa_unit where name = '台'"), 0);
    actAs(operatorWith({"0100103"}));
    EXPECT_EQ(importRow(2, {"0"}, {"台"}).status, S_OK_);
}

// ------------------------------------------------------------------ goods and service items

TEST_P(DataImportTest, AGoodsRowWritesTheGoodsAsTheEditorDoesAndMovesNoStock)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 type =
        acc().insert("insert into aa_goodstype (name, levelcode) values ('冰箱类', '0001')", {}, "goodstypeid");
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('北极')", {}, "brandid");
    const Answer a = importRow(
        0,
        {"产品编号", "产品全称", "产品简称", "默认仓库", "单位", "品牌", "属性", "参考售价", "成本价", "赠品标志",
         "序列号管理标志", "备注"},
        {"P001", "北极双门冰箱", "双门冰箱", "总仓", "台", "北极", "整机", "1999.5", "1500", "1", "0", "O'Neil"},
        int(type));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket rows = acc().query(
        "select name, fullname, namecode, goodstypeid, storeid, brandid, unitid, goodsflag, sprice, costprice, qift, "
        "checksn, remark, goodstock, updateopid from aa_goods where tablecode = 'P001'");
    ASSERT_EQ(rows.rows.size(), 1);
    const auto &r = rows.rows.first();
    EXPECT_EQ(r[0].toString(), QStringLiteral("双门冰箱"));
    EXPECT_EQ(r[1].toString(), QStringLiteral("北极双门冰箱"));
    EXPECT_EQ(r[2].toString(), QStringLiteral("SMBX"));
    EXPECT_EQ(r[3].toLongLong(), type);
    EXPECT_EQ(r[4].toLongLong(), store);
    EXPECT_EQ(r[5].toLongLong(), brand) << "an existing brand is found";
    EXPECT_EQ(r[6].toLongLong(), count("select unitid from aa_unit where name = '台'")) << "a new unit is added";
    EXPECT_EQ(r[7].toInt(), 1);
    EXPECT_DOUBLE_EQ(r[8].toDouble(), 1999.5);
    EXPECT_DOUBLE_EQ(r[9].toDouble(), 0) << "the cost price is the stock ledger's";
    EXPECT_EQ(r[10].toInt(), 1);
    EXPECT_EQ(r[11].toInt(), 0);
    EXPECT_EQ(r[12].toString(), QStringLiteral("O'Neil"));
    EXPECT_DOUBLE_EQ(r[13].toDouble(), 0);
    EXPECT_EQ(r[14].toLongLong(), fx->session().operatorId) << "the server's stamp";
    EXPECT_EQ(count("select count(*) from aa_partstore"), 0);
    EXPECT_EQ(count("select count(*) from st_stockjournal"), 0);
}

TEST_P(DataImportTest, AGoodsRowIsRefusedWithTheRuleItBreaks)
{
    acc().exec("insert into aa_store (name) values ('总仓')");
    ASSERT_EQ(importRow(0, {"产品编号", "产品全称", "默认仓库"}, {"P001", "冰箱", "总仓"}).status, S_OK_);
    struct Case {
        const char *what;
        QStringList captions, cells;
        int category;
        const char *message;
    };
    const Case cases[] = {
        {"a code taken",
         {"产品编号", "产品全称", "默认仓库"},
         {"P001", "洗衣机", "总仓"},
         0,
         "【产品编号】已存在，请重新输入！"},
        {"no name", {"产品编号"}, {"P002"}, 0, "产品全称不能为空！"},
        {"an unknown store",
         {"产品编号", "产品全称", "默认仓库"},
         {"P003", "彩电", "分仓"},
         0,
         "默认仓库【分仓】不存在！"},
        {"an unknown category", {"产品编号", "产品全称"}, {"P004", "彩电"}, 999, "所选类别不存在，请重新选择！"},
        {"an unknown kind of goods",
         {"产品编号", "产品全称", "默认仓库", "属性"},
         {"P005", "彩电", "总仓", "成品"},
         0,
         "属性【成品】不正确！"},
        {"a kind of goods beyond the numbers",
         {"产品编号", "产品全称", "默认仓库", "属性"},
         {"P005", "彩电", "总仓", "4"},
         0,
         "属性【4】不正确！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = logLines();
        const Answer a = importRow(0, c.captions, c.cells, c.category);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), before);
    }
    EXPECT_EQ(count("select count(*) from aa_goods"), 1);
}

// What the goods and company editors require holds for an imported row, and the store
// or salesman a row names is one in use: a salesman who left never stands for his
// namesake in service.
TEST_P(DataImportTest, ARowWithoutWhatItsEditorRequiresOrNamingWhatIsStoppedIsRefused)
{
    const qint64 store = acc().insert("insert into aa_store (name, useflag) values ('总仓', 0)", {}, "storeid");
    acc().exec("insert into aa_store (name, useflag) values ('旧仓', 1)");
    acc().exec("insert into aa_staff (tablecode, name, salesman, useflag) values ('Y1', '王五', 1, 1), "
               "('Y2', '李四', 1, 1), ('Y3', '赵六', 0, 0)");
    const qint64 li = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('Y4', '李四', 1, 0)", {}, "staffid");
    struct Case {
        const char *what;
        int kind;
        QStringList captions, cells;
        const char *message;
    };
    const Case cases[] = {
        {"a goods with its short name alone",
         0,
         {"产品编号", "产品简称", "默认仓库"},
         {"P1", "冰箱", "总仓"},
         "产品全称不能为空！"},
        {"a goods without its store", 0, {"产品编号", "产品全称"}, {"P2", "冰箱"}, "默认仓库不能为空，请重新输入！"},
        {"a goods with an empty store cell",
         0,
         {"产品编号", "产品全称", "默认仓库"},
         {"P3", "冰箱", " "},
         "默认仓库不能为空，请重新输入！"},
        {"a goods in a stopped store",
         0,
         {"产品编号", "产品全称", "默认仓库"},
         {"P4", "冰箱", "旧仓"},
         "默认仓库【旧仓】不存在！"},
        {"a customer with its short name alone", 1, {"编号", "简称"}, {"C1", "甲"}, "客户全称不能为空！"},
        {"a manufacturer with its short name alone", 3, {"编号", "简称"}, {"M1", "北极"}, "厂商全称不能为空！"},
        {"a customer's salesman who left",
         1,
         {"编号", "全称", "业务员"},
         {"C2", "乙", "王五"},
         "业务员【王五】不存在！"},
        {"an order's salesman who left",
         8,
         {"客户名称", "机器品牌", "业务员"},
         {"丙", "北极", "王五"},
         "业务员【王五】不存在！"},
        {"an order's salesman who sells nothing",
         8,
         {"客户名称", "机器品牌", "业务员"},
         {"丙", "北极", "赵六"},
         "业务员【赵六】不存在！"},
    };
    const int logs = logLines();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = importRow(c.kind, c.captions, c.cells);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(logLines(), logs);
    EXPECT_EQ(count("select count(*) from aa_goods"), 0);
    EXPECT_EQ(count("select count(*) from aa_company where tablecode in ('C1', 'C2', 'M1') or name = '丙'"), 0);
    EXPECT_EQ(count("select count(*) from rp_repair"), 0);

    ASSERT_EQ(importRow(0, {"产品编号", "产品全称", "默认仓库"}, {"P5", "冰箱", "总仓"}).status, S_OK_);
    EXPECT_EQ(count("select storeid from aa_goods where tablecode = 'P5'"), store);
    const Answer customer = importRow(1, {"编号", "全称", "业务员"}, {"C3", "丁", "李四"});
    ASSERT_EQ(customer.status, S_OK_) << customer.result.value(0).toStdString();
    EXPECT_EQ(count("select salesmanid from aa_company where tablecode = 'C3'"), li) << "the salesman in service";
    const Answer order = importRow(8, {"客户名称", "机器品牌", "业务员"}, {"丁", "北极", "李四"});
    ASSERT_EQ(order.status, S_OK_) << order.result.value(0).toStdString();
    EXPECT_EQ(count("select salesmanid from rp_repair"), li);
}

TEST_P(DataImportTest, AnEmptyCodeDrawsTheCatalogueSeries)
{
    acc().exec("insert into aa_store (name) values ('总仓')");
    ASSERT_EQ(importRow(0, {"产品全称", "默认仓库"}, {"冰箱", "总仓"}).status, S_OK_);
    ASSERT_EQ(importRow(5, {"名称"}, {"清洗"}).status, S_OK_);
    ASSERT_EQ(importRow(10, {"名称"}, {"不制冷"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_goods where tablecode like 'CP%'"), 1);
    EXPECT_EQ(count("select count(*) from aa_service where tablecode like 'FW%'"), 1);
    EXPECT_EQ(count("select count(*) from aa_trouble where tablecode like 'GZ%'"), 1);
}

TEST_P(DataImportTest, TheGoodsRightsAndTheListsRightsHold)
{
    acc().exec("insert into aa_store (name) values ('总仓')");
    actAs(operatorWith({}));
    EXPECT_EQ(importRow(0, {"产品编号", "产品全称"}, {"P1", "冰箱"}).result.value(0), kNoRight);
    actAs(operatorWith({"2200203"}));
    EXPECT_EQ(importRow(0, {"产品编号", "产品全称", "默认仓库", "单位"}, {"P1", "冰箱", "总仓", "台"}).result.value(0),
              QStringLiteral("单位【台】不存在！"));
    acc().exec("insert into aa_unit (name) values ('台')");
    EXPECT_EQ(importRow(0, {"产品编号", "产品全称", "默认仓库", "单位"}, {"P1", "冰箱", "总仓", "台"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_unit"), 1);
}

TEST_P(DataImportTest, AServiceItemRowWritesTheItem)
{
    const qint64 type =
        acc().insert("insert into aa_servicetype (name, levelcode) values ('上门', '0001')", {}, "servicetypeid");
    const Answer a = importRow(5, {"编号", "名称", "业务类型", "对客户收费", "对厂商收费"},
                               {"S1", "清洗", "维修", "80", ""}, int(type));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket rows = acc().query(
        "select name, typeflag, customeramount, provideramount, dispatchamount, servicetypeid from aa_service "
        "where tablecode = 'S1'");
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0][0].toString(), QStringLiteral("清洗"));
    EXPECT_EQ(rows.rows[0][1].toInt(), 1);
    EXPECT_DOUBLE_EQ(rows.rows[0][2].toDouble(), 80);
    EXPECT_DOUBLE_EQ(rows.rows[0][3].toDouble(), 0);
    EXPECT_DOUBLE_EQ(rows.rows[0][4].toDouble(), 0);
    EXPECT_EQ(rows.rows[0][5].toLongLong(), type);
    EXPECT_EQ(importRow(5, {"编号", "名称"}, {"S1", "检测"}).result.value(0),
              QStringLiteral("【编号】已存在，请重新输入！"));
    EXPECT_EQ(importRow(5, {"编号", "名称", "业务类型"}, {"S3", "检测", "送修"}).result.value(0),
              QStringLiteral("业务类型【送修】不正确！"));
    ASSERT_EQ(importRow(5, {"编号", "名称", "业务类型"}, {"S4", "检测", ""}).status, S_OK_);
    EXPECT_EQ(count("select typeflag from aa_service where tablecode = 'S4'"), 2) << "不限 when empty";
    EXPECT_EQ(count("select count(*) from aa_service where tablecode = 'S3'"), 0);
    actAs(operatorWith({}));
    EXPECT_EQ(importRow(5, {"编号", "名称"}, {"S2", "检测"}).result.value(0), kNoRight);
}

// ------------------------------------------------------------------ customers and manufacturers

TEST_P(DataImportTest, ACustomerRowWritesACustomerWithTheEditorsRules)
{
    const qint64 type =
        acc().insert("insert into aa_customertype (name, levelcode) values ('零售', '0001')", {}, "customertypeid");
    const qint64 salesman = acc().insert("insert into aa_staff (tablecode, name) values ('Y1', '王五')", {}, "staffid");
    const Answer a =
        importRow(1, {"全称", "客户区域", "业务员", "出生日期", "常用电话", "邮编", "服务折扣", "信用天数", "会员卡号"},
                  {"张三家电", "华南", "王五", "1980/1/2", "0755-1", "1234567890123", "0.9", "30", "M01"}, int(type));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket rows = acc().query(
        "select tablecode, name, fullname, customer, provider, customertypeid, areaid, salesmanid, birthday, phone, "
        "zip, "
        "srate1, srate2, creditdays, membercode, ar, startdate from aa_company where fullname = '张三家电'");
    ASSERT_EQ(rows.rows.size(), 1);
    const auto &r = rows.rows.first();
    EXPECT_EQ(r[0].toString(), QStringLiteral("KH0001")) << "the customers' series";
    EXPECT_EQ(r[1].toString(), QStringLiteral("张三家电")) << "the full name as the short one";
    EXPECT_EQ(r[3].toInt(), 1);
    EXPECT_EQ(r[4].toInt(), 0);
    EXPECT_EQ(r[5].toLongLong(), type);
    EXPECT_EQ(r[6].toLongLong(), count("select areaid from aa_area where name = '华南'"));
    EXPECT_EQ(r[7].toLongLong(), salesman);
    EXPECT_EQ(r[8].toDateTime().date(), QDate(1980, 1, 2));
    EXPECT_EQ(r[10].toString(), QStringLiteral("1234567890"));
    EXPECT_DOUBLE_EQ(r[11].toDouble(), 0.9);
    EXPECT_DOUBLE_EQ(r[12].toDouble(), 1) << "no sales discount: none";
    EXPECT_EQ(r[13].toInt(), 30);
    EXPECT_EQ(r[14].toString(), QStringLiteral("M01"));
    EXPECT_DOUBLE_EQ(r[15].toDouble(), 0);
    EXPECT_FALSE(r[16].isNull());
}

TEST_P(DataImportTest, ACustomerRowIsRefusedWithTheRuleItBreaks)
{
    ASSERT_EQ(importRow(1, {"编号", "全称"}, {"C1", "甲"}).status, S_OK_);
    struct Case {
        const char *what;
        QStringList captions, cells;
        const char *message;
    };
    const Case cases[] = {
        {"a code taken", {"编号", "全称"}, {"C1", "乙"}, "【编号】已存在，请重新输入！"},
        {"no name", {"编号"}, {"C2"}, "客户全称不能为空！"},
        {"an unknown salesman", {"编号", "全称", "业务员"}, {"C3", "丙", "赵六"}, "业务员【赵六】不存在！"},
        {"a birthday in words",
         {"编号", "全称", "出生日期"},
         {"C5", "戊", "1980年1月2日"},
         "出生日期【1980年1月2日】不正确！"},
        {"a birthday with dots",
         {"编号", "全称", "出生日期"},
         {"C5", "戊", "1980.1.2"},
         "出生日期【1980.1.2】不正确！"},
        {"a birthday no calendar has",
         {"编号", "全称", "出生日期"},
         {"C5", "戊", "1980-2-30"},
         "出生日期【1980-2-30】不正确！"},
        {"a birthday before 1900",
         {"编号", "全称", "出生日期"},
         {"C5", "戊", "0980-1-2"},
         "出生日期【0980-1-2】不正确！"},
        {"a discount below 0", {"编号", "全称", "服务折扣"}, {"C5", "戊", "-0.1"}, "【服务折扣】不能小于0！"},
        {"a sales discount below 0", {"编号", "全称", "销售折扣"}, {"C5", "戊", "-1"}, "【销售折扣】不能小于0！"},
        {"credit below 0", {"编号", "全称", "信用金额"}, {"C5", "戊", "-500"}, "【信用金额】不能小于0！"},
        {"credit days below 0", {"编号", "全称", "信用天数"}, {"C5", "戊", "-30"}, "【信用天数】不能小于0！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = importRow(1, c.captions, c.cells);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count("select count(*) from aa_company where customer <> 0"), 2) << "the walk-in customer and C1";
    actAs(operatorWith({"0200503"}));
    EXPECT_EQ(importRow(1, {"编号", "全称"}, {"C4", "丁"}).result.value(0), kNoRight) << "a partner's right only";
}

TEST_P(DataImportTest, AManufacturerRowWritesAPartnerWithItsBrand)
{
    const Answer a = importRow(3, {"编号", "全称", "简称", "厂商品牌", "客户区域"},
                               {"", "北极电器有限公司", "北极", "北极", "华南"});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket rows = acc().query(
        "select companyid, tablecode, name, provider, customer, areaid from aa_company where name = '北极'");
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0][1].toString(), QStringLiteral("CS0001"));
    EXPECT_EQ(rows.rows[0][3].toInt(), 1);
    EXPECT_EQ(rows.rows[0][4].toInt(), 0);
    EXPECT_TRUE(rows.rows[0][5].isNull()) << "a customer's area is not the manufacturer's";
    EXPECT_EQ(
        count("select count(*) from aa_brandtype t join aa_brand b on b.brandid = t.brandid where t.companyid = ? "
              "and b.name = '北极'",
              {rows.rows[0][0]}),
        1);
    actAs(operatorWith({"0200203"}));
    EXPECT_EQ(importRow(3, {"编号", "全称"}, {"M2", "南极"}).result.value(0), kNoRight);
}

// ------------------------------------------------------------------ machines, models and troubles

TEST_P(DataImportTest, ADeviceRowWritesTheMachineOfItsCustomer)
{
    const qint64 customer =
        acc().insert("insert into aa_company (tablecode, name, customer) values ('C1', '张三', 1)", {}, "companyid");
    const Answer a = importRow(
        4, {"客户编号", "型号", "品牌", "类别", "序列号1", "购买日期", "安装日期", "保内截止", "机器状态", "最近维修"},
        {"C1", "KFR-35", "北极", "空调", "SN001", "2012-3-4", "2012-3-4 10:30", "", "保内", "2013-1-1"});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket rows = acc().query(
        "select d.customerid, m.name, b.name, t.name, d.buydate, d.installdate, d.providerenddate, d.devicestate "
        "from aa_devicedetail d join aa_repairmodal m on m.repairmodalid = d.repairmodalid "
        "join aa_brand b on b.brandid = m.brandid join aa_repairtype t on t.repairtypeid = m.repairtypeid "
        "where d.sn1 = 'SN001'");
    ASSERT_EQ(rows.rows.size(), 1);
    const auto &r = rows.rows.first();
    EXPECT_EQ(r[0].toLongLong(), customer);
    EXPECT_EQ(r[1].toString(), QStringLiteral("KFR-35"));
    EXPECT_EQ(r[2].toString(), QStringLiteral("北极"));
    EXPECT_EQ(r[3].toString(), QStringLiteral("空调"));
    EXPECT_EQ(r[4].toDateTime().date(), QDate(2012, 3, 4));
    EXPECT_EQ(r[5].toDateTime().date(), QDate(2012, 3, 4));
    EXPECT_TRUE(r[6].isNull());
    EXPECT_EQ(r[7].toInt(), 1);
    // The same model again is found, not added.
    ASSERT_EQ(importRow(4, {"型号", "品牌", "类别", "序列号1"}, {"KFR-35", "北极", "空调", "SN002"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_repairmodal"), 1);
    EXPECT_EQ(count("select customerid from aa_devicedetail where sn1 = 'SN002'"), 1) << "临时客户";
}

// A machine without a customer code belongs to the walk-in customer, whose record names
// nobody: the row's customer name stays on the machine as its contact, unless the row
// names a contact of its own; a customer on record keeps his own name.
TEST_P(DataImportTest, AWalkInMachineKeepsTheNameOfItsCustomer)
{
    acc().exec("insert into aa_company (tablecode, name, customer) values ('C1', '张三', 1)");
    struct Case {
        const char *what;
        QStringList captions, cells;
        const char *sn, *linkman;
        qint64 customer;
    };
    const Case cases[] = {
        {"a walk-in's name", {"型号", "序列号1", "客户名称", "联系电话"}, {"X1", "W1", "李四", "138"}, "W1", "李四", 1},
        {"a walk-in's contact",
         {"型号", "序列号1", "客户名称", "联系人"},
         {"X1", "W2", "李四", "王五"},
         "W2",
         "王五",
         1},
        {"a customer on record", {"客户编号", "型号", "序列号1", "客户名称"}, {"C1", "X1", "W3", "张三"}, "W3", "", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = importRow(4, c.captions, c.cells);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const RowPacket rows = acc().query(
            "select coalesce(linkman, ''), customerid from aa_devicedetail where sn1 = ?", {QString::fromLatin1(c.sn)});
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.rows[0][0].toString(), QString::fromUtf8(c.linkman));
        EXPECT_EQ(rows.rows[0][1].toLongLong(), c.customer);
    }
}

TEST_P(DataImportTest, ADeviceRowIsRefusedWithTheRuleItBreaks)
{
    ASSERT_EQ(importRow(4, {"型号", "序列号1"}, {"X1", "SN1"}).status, S_OK_);
    // Stopped: the machine editor's boxes do not offer them.
    acc().exec("insert into aa_company (tablecode, name, customer, useflag) values ('C8', '停用客户', 1, 1)");
    acc().exec("insert into aa_company (tablecode, name, shop, useflag) values ('S8', '旧商场', 1, 1)");
    acc().exec("insert into aa_repairmodal (name, useflag) values ('X0', 1)");
    struct Case {
        const char *what;
        QStringList captions, cells;
        const char *message;
    };
    const Case cases[] = {
        {"a serial number taken", {"型号", "序列号1"}, {"X1", "SN1"}, "【SN1】已存在，请重新输入！"},
        {"no model", {"序列号1"}, {"SN2"}, "型号不能为空！"},
        {"an unknown customer", {"客户编号", "型号"}, {"C9", "X1"}, "客户编号【C9】不存在！"},
        {"an unknown shop", {"型号", "购买商场"}, {"X1", "大商场"}, "购买商场【大商场】不存在！"},
        {"a stopped customer", {"客户编号", "型号"}, {"C8", "X1"}, "客户编号【C8】不存在！"},
        {"a stopped shop", {"型号", "购买商场"}, {"X1", "旧商场"}, "购买商场【旧商场】不存在！"},
        {"a stopped model", {"型号"}, {"X0"}, "型号【X0】不存在！"},
        {"an unknown state", {"型号", "机器状态"}, {"X1", "延保"}, "机器状态【延保】不正确！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = importRow(4, c.captions, c.cells);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count("select count(*) from aa_devicedetail"), 1);
    actAs(operatorWith({"0100703"}));
    EXPECT_EQ(importRow(4, {"型号"}, {"X1"}).result.value(0), kNoRight) << "no device right";
    actAs(operatorWith({"0200303"}));
    EXPECT_EQ(importRow(4, {"型号"}, {"X2"}).result.value(0), QStringLiteral("型号【X2】不存在！")) << "no model right";
}

TEST_P(DataImportTest, AModelRowAndATroubleRowJoinTheirCatalogues)
{
    ASSERT_EQ(
        importRow(9, {"型号", "品牌", "类别", "信息费", "保修期"}, {"KFR-35", "北极", "空调", "1000.5", "365"}).status,
        S_OK_);
    EXPECT_EQ(count("select providerdays from aa_repairmodal where name = 'KFR-35'"), 365);
    EXPECT_EQ(count("select count(*) from aa_repairmodal where infoamount = 1000.5"), 1);
    EXPECT_EQ(importRow(9, {"型号", "品牌", "类别"}, {"KFR-35", "北极", "空调"}).result.value(0),
              QStringLiteral("【型号】已存在，请重新输入！"));
    EXPECT_EQ(importRow(9, {"型号", "品牌"}, {"KFR-35", "南极"}).status, S_OK_) << "another brand's model";
    ASSERT_EQ(importRow(10, {"编号", "名称", "维修措施", "机器类别"}, {"T1", "不制冷", "加氟", "空调"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_trouble t join aa_repairtype r on r.repairtypeid = t.repairtypeid "
                    "where t.tablecode = 'T1' and t.repairmeasure = '加氟' and r.name = '空调'"),
              1);
    EXPECT_EQ(importRow(10, {"编号", "名称"}, {"T1", "漏水"}).result.value(0),
              QStringLiteral("【编号】已存在，请重新输入！"));
}

// ------------------------------------------------------------------ orders

TEST_P(DataImportTest, AnOrderRowRegistersAnOrderOfItsKind)
{
    const Answer a = importRow(
        8,
        {"维修类别", "客户名称", "机器品牌", "联系电话", "地址", "登记时间", "机器型号", "报称故障", "时限",
         "单据编号"},
        {"保内", "张三", "北极", "13800000000", "深圳", "2013-11-13 9:05", "KFR-35", "不制冷", "24", "WX-IMP-1"});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const RowPacket rows = acc().query(
        "select r.billtype, r.billstate, r.billdate, r.trouble, r.timelimit, r.opid, c.name, c.phone, c.customer, "
        "c.tablecode from rp_repair r join aa_company c on c.companyid = r.customerid where r.billcode = 'WX-IMP-1'");
    ASSERT_EQ(rows.rows.size(), 1);
    const auto &r = rows.rows.first();
    EXPECT_EQ(r[0].toInt(), 1);
    EXPECT_EQ(r[1].toInt(), 0);
    EXPECT_EQ(r[2].toDateTime(), QDateTime(QDate(2013, 11, 13), QTime(9, 5)));
    EXPECT_EQ(r[3].toString(), QStringLiteral("不制冷"));
    EXPECT_DOUBLE_EQ(r[4].toDouble(), 24);
    EXPECT_EQ(r[5].toLongLong(), fx->session().operatorId);
    EXPECT_EQ(r[6].toString(), QStringLiteral("张三"));
    EXPECT_EQ(r[7].toString(), QStringLiteral("13800000000"));
    EXPECT_EQ(r[8].toInt(), 1);
    EXPECT_EQ(r[9].toString(), QStringLiteral("KH0001")) << "a new customer with a drawn code";
    // The same customer by name and telephone; an installation order with a drawn code.
    ASSERT_EQ(importRow(7, {"安装类别", "客户名称", "机器品牌", "联系电话", "安装内容"},
                        {"免费", "张三", "北极", "13800000000", "挂机"}, 1)
                  .status,
              S_OK_);
    EXPECT_EQ(count("select count(*) from aa_company where name = '张三'"), 1);
    EXPECT_EQ(
        count("select count(*) from is_install where billtype = 2 and installcontent = '挂机' and billcode <> ''"), 1);
}

// Of a customer in use and a stopped namesake with the same telephone, the order goes to the
// one in use, whichever was filed first; the stopped one takes an order only alone.
TEST_P(DataImportTest, AnOrdersCustomerIsTheOneInUseBeforeAStoppedNamesake)
{
    const qint64 stopped = acc().insert("insert into aa_company (tablecode, name, fullname, phone, customer, useflag) "
                                        "values ('C1', '张三', '张三', '138', 1, 1)",
                                        {}, "companyid");
    const qint64 inUse = acc().insert("insert into aa_company (tablecode, name, fullname, phone, customer, useflag) "
                                      "values ('C2', '张三', '张三', '138', 1, 0)",
                                      {}, "companyid");
    const qint64 alone = acc().insert("insert into aa_company (tablecode, name, fullname, phone, customer, useflag) "
                                      "values ('C3', '李四', '李四', '139', 1, 1)",
                                      {}, "companyid");
    for (const auto &[name, phone, code, customer] :
         {std::tuple{"张三", "138", "W1", inUse}, std::tuple{"李四", "139", "W2", alone}}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(importRow(8, {"客户名称", "联系电话", "机器品牌", "单据编号"}, {name, phone, "北极", code}, 1).status,
                  S_OK_);
        EXPECT_EQ(count("select customerid from rp_repair where billcode = ?", {QString::fromUtf8(code)}), customer);
    }
    EXPECT_NE(stopped, inUse);
    EXPECT_EQ(count("select count(*) from aa_company where customer <> 0"), 4) << "no customer made";
}

// A new customer's name may take the order's 100 bytes; its initials (a Latin name is its
// own) are cut to the 50 their column holds, rather than failing the row.
TEST_P(DataImportTest, AnOrdersNewCustomerWithALongLatinNameKeepsInitialsThatFit)
{
    const QString name = QStringLiteral("Shenzhen Northpole Electric Appliance Trading Co Ltd"); // 52 letters
    const int lines = logLines();
    const Answer a = importRow(8, {"客户名称", "机器品牌"}, {name, "北极"});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(logLines(), lines);
    const RowPacket rows = acc().query("select name, namecode from aa_company where name = ?", {name});
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0][1].toString(), name.left(50));
}

TEST_P(DataImportTest, AnOrderRowIsRefusedWithTheRuleItBreaks)
{
    ASSERT_EQ(importRow(8, {"客户名称", "机器品牌", "单据编号"}, {"张三", "北极", "W1"}).status, S_OK_);
    acc().exec("insert into aa_repairmodal (name, brandid, useflag) select 'X0', brandid, 1 from aa_brand");
    struct Case {
        const char *what;
        int kind;
        QStringList captions, cells;
        const char *message;
    };
    const Case cases[] = {
        {"a code taken",
         8,
         {"客户名称", "机器品牌", "单据编号"},
         {"李四", "北极", "W1"},
         "【单据编号】已存在，请重新输入！"},
        {"no customer", 8, {"联系电话"}, {"1"}, "客户名称不能为空，请重新选择！"},
        {"no brand", 8, {"客户名称"}, {"李四"}, "机器品牌不能为空，请重新选择！"},
        {"a stopped model", 8, {"客户名称", "机器品牌", "机器型号"}, {"李四", "北极", "X0"}, "型号【X0】不存在！"},
        {"a brand of blanks", 7, {"客户名称", "机器品牌"}, {"李四", " "}, "机器品牌不能为空，请重新选择！"},
        {"an unknown category", 7, {"安装类别", "客户名称", "机器品牌"}, {"售前", "李四", "北极"}, "安装类别不正确！"},
        {"an unknown salesman",
         7,
         {"业务员", "客户名称", "机器品牌"},
         {"赵六", "李四", "北极"},
         "业务员【赵六】不存在！"},
        {"a time limit below 0", 8, {"客户名称", "机器品牌", "时限"}, {"李四", "北极", "-2"}, "【时限】不能小于0！"},
        {"points below 0", 7, {"客户名称", "机器品牌", "业绩点"}, {"李四", "北极", "-0.5"}, "【业绩点】不能小于0！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = importRow(c.kind, c.captions, c.cells);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count("select count(*) from aa_company where name = '李四'"), 0) << "rolled back with its order";
    actAs(operatorWith({"0200203"}));
    EXPECT_EQ(importRow(8, {"客户名称", "机器品牌"}, {"王五", "北极"}).result.value(0), kNoRight)
        << "no repair registration right";
    actAs(operatorWith({"1400103"}));
    EXPECT_EQ(importRow(8, {"客户名称", "机器品牌"}, {"王五", "北极"}).result.value(0), kNoRight)
        << "a new customer needs the customer right";
    EXPECT_EQ(importRow(8, {"客户名称", "机器品牌"}, {"张三", "北极"}).status, S_OK_) << "a known customer does not";
}

// The service progress is set by the progress change of the kind; a historical order is
// closed by the kind's steps, audited, with no message to its customer.
TEST_P(DataImportTest, AnOrderRowSetsItsProgressAndAHistoricalOrderEndsAudited)
{
    const qint64 text =
        acc().insert("insert into oa_smscase (name, content) values ('通知', '<客户名称>您好')", {}, "smscaseid");
    for (int moment : {0, 1, 4}) // repair done, installation done, repair registered
        acc().exec("insert into oa_smstactics (billtype, smscaseid, useflag) values (?, ?, 0)", {moment, text});
    struct Case {
        const char *what;
        int kind;
        int history;
        const char *code;
        const char *table;
        int state;
        bool audited;
        int messages;
    };
    const Case cases[] = {
        {"a new repair", 8, 0, "WX-NEW", "rp_repair", 0, false, 1},
        {"a historical repair", 8, 1, "WX-OLD", "rp_repair", 4, true, 0},
        {"a new installation", 7, 0, "AZ-NEW", "is_install", 0, false, 0},
        {"a historical installation", 7, 1, "AZ-OLD", "is_install", 3, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("delete from oa_sms");
        const Answer a = importRow(c.kind, {"客户名称", "机器品牌", "联系电话", "单据编号", "服务进度"},
                                   {"张三", "北极", "13800000000", QString::fromLatin1(c.code), "已完工"}, c.history);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const RowPacket rows =
            acc().query(QStringLiteral("select o.billstate, o.auditid, o.enddate, s.name from %1 o left join "
                                       "aa_serviceplan s on s.serviceplanid = o.serviceplanid where o.billcode = ?")
                            .arg(QString::fromLatin1(c.table)),
                        {QString::fromLatin1(c.code)});
        ASSERT_EQ(rows.rows.size(), 1);
        const auto &r = rows.rows.first();
        EXPECT_EQ(r[0].toInt(), c.state);
        EXPECT_EQ(!r[1].isNull() && r[1].toLongLong() == fx->session().operatorId, c.audited);
        EXPECT_EQ(!r[2].isNull(), c.audited) << "the end of dispatch";
        EXPECT_EQ(r[3].toString(), QStringLiteral("已完工"));
        EXPECT_EQ(count("select count(*) from oa_sms"), c.messages);
    }
    EXPECT_EQ(count("select count(*) from aa_serviceplan where name = '已完工'"), 1) << "added once, then found";
}

TEST_P(DataImportTest, AHistoricalOrderIsClosedOnlyAsTheStepsAllow)
{
    acc().exec("insert into aa_repairmode (name, qc) values ('送检', 1)");
    acc().exec("insert into aa_serviceplan (name) values ('待处理')");
    acc().exec("insert into aa_brand (name) values ('北极')");
    const Answer qc = importRow(8, {"客户名称", "机器品牌", "维修方式"}, {"张三", "北极", "送检"}, 1);
    EXPECT_EQ(qc.status, E_FAIL_);
    EXPECT_EQ(qc.result.value(0), QStringLiteral("维修方式需要质检，不能导入为历史业务！"));
    // Registration and progress, but not the closing steps.
    actAs(operatorWith({"1400103", "1500108", "0200203"}));
    EXPECT_EQ(importRow(8, {"客户名称", "机器品牌", "服务进度"}, {"张三", "北极", "待处理"}).status, S_OK_);
    const Answer old = importRow(8, {"客户名称", "机器品牌"}, {"张三", "北极"}, 1);
    EXPECT_EQ(old.status, E_FAIL_);
    EXPECT_EQ(old.result.value(0), kNoRight);
    actAs(operatorWith({"1400103", "0200203"}));
    EXPECT_EQ(importRow(8, {"客户名称", "机器品牌", "服务进度"}, {"张三", "北极", "待处理"}).result.value(0), kNoRight)
        << "the progress needs its right";
    EXPECT_EQ(count("select count(*) from rp_repair"), 1) << "the refused rows rolled back";
}

// ------------------------------------------------------------------ the templates

// A template pair names the sheet's column by its heading (文件字段, 100 characters) as
// the template editor sends it: a longer heading is the operator's to mend, refused in
// his words with nothing written and no error-log line, on both backends alike.
TEST_P(DataImportTest, ATemplatePairsHeadingLongerThanItsColumnIsRefused)
{
    acc().exec("insert into aa_inputcase (name) values ('月度导入')");
    const QString caseId = QString::number(count("select max(inputcaseid) from aa_inputcase"));
    const auto pair = [&](const QString &heading, const QString &field) {
        return simple(AA_Insert1, {"aa_inputcasedetail", "typeflag,inputcaseid,txtfld,sysfld",
                                   QStringLiteral("7,%1,'%2','%3'").arg(caseId, heading, field),
                                   QStringLiteral("typeflag=7 and inputcaseid=%1 and sysfld='%2'").arg(caseId, field),
                                   "系统字段", "inputcasedetailid", ""});
    };
    const struct {
        const char *what;
        QString heading;
        bool saved;
    } cases[] = {
        {"101 characters", QString(101, QChar(0x8868)), false},
        {"101 letters", QString(101, QLatin1Char('h')), false},
        {"100 characters", QString(100, QChar(0x8868)), true},
    };
    const QString fields[] = {QStringLiteral("客户名称"), QStringLiteral("机器品牌"), QStringLiteral("安装类别")};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const qint64 before = count("select count(*) from aa_inputcasedetail");
        const Answer a = pair(c.heading, fields[n++]);
        EXPECT_EQ(a.status, c.saved ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.saved ? QString() : QStringLiteral("输入内容太长，请重新输入！"))
            << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select count(*) from aa_inputcasedetail"), before + (c.saved ? 1 : 0));
        EXPECT_EQ(logLines(), lines);
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, DataImportTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
