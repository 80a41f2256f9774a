// SPDX-License-Identifier: GPL-3.0-or-later
// A list exported to a workbook and imported again, as a clerk corrects his customers or
// goods in a spreadsheet: the records come back as they were, field by field, through
// the list's own export and the import's reading of the sheet and its server procedure
// (codes with leading zeros, long numbers kept as texts, dates, figures, Chinese and
// emoji, texts a spreadsheet would take for a formula or an escape, empty and null
// cells, lookups named by their text). The columns are paired as the import wizard's
// 自动匹配 pairs them, plus the pairs a clerk's case adds for the list captions the
// import names otherwise.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/rowset.h"
#include "client/dataimport/importkinds.h"
#include "client/dataimport/importrun.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"

#include <QDate>
#include <QEventLoop>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::dataimport;
using frametest::AreaFormTest;
using vendrel::client::frames::PagedList;

namespace {

// The texts a list shows of its records: by the record's code, then by column title.
using Shown = QMap<QString, QMap<QString, QString>>;

struct Trip {
    const char *list;                 // the list's form class
    int kind;                         // the import kind
    const char *codeField;            // the list's field of the record's code
    QHash<QString, QString> caseAdds; // list caption -> import field, for names that differ
    QStringList notCarried;           // list captions no field of the import takes
    // What a record shows after the trip where it is meant to differ, by code and caption.
    QHash<QPair<QString, QString>, QString> changed;
};

class RoundTrip : public AreaFormTest {
protected:
    qint64 row(const QString &table, const QString &key, const QVariantMap &values)
    {
        QStringList cols, marks;
        QVariantList params;
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            marks << QStringLiteral("?");
            params << it.value();
        }
        return add("insert into " + table + " (" + cols.join(", ") + ") values (" + marks.join(", ") + ")", params,
                   key);
    }

    // The list opened afresh, its records as shown.
    Shown shown(const Trip &t, QStringList *titles = nullptr)
    {
        auto list = frametest::open<PagedList>(QString::fromLatin1(t.list));
        EXPECT_TRUE(list);
        if (!list)
            return {};
        const RowSetModel *m = list->grid()->model();
        Shown out;
        for (int r = 0; r < list->rows().rowCount(); ++r) {
            QMap<QString, QString> fields;
            for (int c : list->grid()->visibleColumns()) {
                const GridColumn &gc = m->column(c);
                const QString title = gc.title.isEmpty() ? gc.field : gc.title;
                if (titles && r == 0)
                    *titles << title;
                fields.insert(title, m->cellText(r, c));
            }
            out.insert(list->rows().value(r, QString::fromLatin1(t.codeField)).toString(), fields);
        }
        return out;
    }

    // The list exported as its 导出Excel writes it.
    QString exported(const Trip &t)
    {
        auto list = frametest::open<PagedList>(QString::fromLatin1(t.list));
        EXPECT_TRUE(list);
        if (!list)
            return {};
        const ExportResult r = ExportGridToExcel(
            list->grid(),
            {.fileName = dir.filePath(QStringLiteral("list.xlsx")), .openAfter = false, .showProgress = false});
        EXPECT_TRUE(r.ok && !r.csv) << r.error.toStdString();
        return r.path;
    }

    // The headings paired as 自动匹配 pairs them (the same name), then the case's own.
    static QVector<ImportPair> pairs(const Trip &t, const ImportSheet &sheet)
    {
        QVector<ImportPair> out;
        const QStringList fields = importKind(t.kind)->fields();
        for (const QString &h : sheet.headings)
            if (fields.contains(h))
                out << ImportPair{h, h};
            else if (t.caseAdds.contains(h))
                out << ImportPair{h, t.caseAdds.value(h)};
        return out;
    }

    // The workbook's first sheet imported, one row a call as the wizard's run sends them;
    // the failure lines.
    QStringList imported(const Trip &t, const QString &path, qint64 category)
    {
        QString why;
        const QStringList names = sheetNames(path, &why);
        EXPECT_FALSE(names.isEmpty()) << why.toStdString();
        auto sheet = readImportSheet(path, names.value(0), &why);
        EXPECT_TRUE(sheet) << why.toStdString();
        if (!sheet)
            return {QStringLiteral("unread")};
        RunSettings s{.kind = t.kind,
                      .operatorId = clientContext().currentStaffId(),
                      .fourth = category,
                      .pairs = pairs(t, *sheet),
                      .logFolder = dir.path()};
        QEventLoop loop;
        QObject context;
        RunEnd end;
        bool ended = false;
        ImportRun run(s, std::make_shared<const ImportSheet>(*sheet), clientContext().server, &context,
                      {.rows = [](const QVector<RowOutcome> &) {},
                       .end =
                           [&](const RunEnd &e) {
                               end = e;
                               ended = true;
                               loop.quit();
                           }});
        run.start();
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        if (!ended)
            loop.exec();
        EXPECT_TRUE(ended);
        EXPECT_EQ(end.sent, sheet->rows.size());
        return end.failed;
    }

    // Exported, deleted with the entries of the lists its lookups name (as in a second account
    // set: the import adds them again by their names), imported and listed again: each
    // record as it was shown.
    void expectRoundTrip(const Trip &t, const QStringList &deletions, qint64 category)
    {
        QStringList titles;
        const Shown before = shown(t, &titles);
        ASSERT_FALSE(before.isEmpty());
        const QString path = exported(t);
        for (const QString &d : deletions)
            server->exec(d);
        ASSERT_TRUE(shown(t).isEmpty());
        EXPECT_EQ(imported(t, path, category), QStringList());
        const Shown after = shown(t);
        ASSERT_EQ(after.keys(), before.keys());
        for (const QString &code : before.keys())
            for (const QString &title : titles) {
                if (t.notCarried.contains(title))
                    continue;
                EXPECT_EQ(after[code][title], t.changed.value({code, title}, before[code][title]))
                    << "record " << code.toStdString() << ", column " << title.toStdString();
            }
    }

    QTemporaryDir dir;
};

} // namespace

// A time the workstation's clock stamped into a row (a record confirmed or handed out on
// a desk) keeps its milliseconds, which the grid does not show: the workbook holds the
// second the grid shows, so that the import reads that second and that day rather than
// a second rounded up (into the next day in a day's last half second).
TEST(RoundTripValues, ATimeStampComesBackAsTheListShowsIt)
{
    struct Case {
        QDateTime stored;
        const char *shown;
    };
    const Case cases[] = {
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 600)), "2024-02-29 23:59:59"},
        {QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0, 500)), "2024-03-01 12:00:00"},
        {QDateTime(QDate(2024, 3, 1), QTime(8, 30, 15, 999)), "2024-03-01 08:30:15"},
        {QDateTime(QDate(1900, 2, 28), QTime(23, 59, 59, 999)), "1900-02-28 23:59:59"},
    };
    RowSet rs;
    rs.setFields({FieldDesc{.name = QStringLiteral("at"), .type = FieldType::DateTime}});
    for (const Case &c : cases)
        rs.appendRow({c.stored});
    DataGrid grid;
    grid.setRowSet(&rs);
    GridColumn at = GridColumn::of(QStringLiteral("at"), QStringLiteral("登记时间"));
    at.dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    grid.setColumns({at});
    QTemporaryDir dir;
    const ExportResult r = ExportGridToExcel(
        &grid, {.fileName = dir.filePath(QStringLiteral("at.xlsx")), .openAfter = false, .showProgress = false});
    ASSERT_TRUE(r.ok && !r.csv) << r.error.toStdString();
    const auto sheet = readImportSheet(r.path, sheetNames(r.path).value(0));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows.size(), std::size(cases));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(grid.model()->cellText(i, 0), QString::fromLatin1(cases[i].shown));
        EXPECT_EQ(sheet->rows[i].cells.value(0), QString::fromLatin1(cases[i].shown));
    }
}

// The customer directory: the bank account's column is 帐号 in the list and 账号 in the
// import, which a case pairs. The tick, points and the three flags are no field of the
// import.
TEST_P(RoundTrip, CustomersComeBackFieldByField)
{
    const qint64 retail = row("aa_customertype", "customertypeid", {{"name", "零售"}, {"levelcode", "0001"}});
    const qint64 area = row("aa_area", "areaid", {{"name", "城东😀"}});
    const qint64 source = row("aa_source", "sourceid", {{"name", "老客户介绍"}});
    const qint64 traffic = row("aa_traffic", "trafficid", {{"name", "自提"}});
    const qint64 invoice = row("aa_invoice", "invoiceid", {{"name", "增值税发票"}});
    const qint64 charge = row("aa_chargetype", "chargetypeid", {{"name", "月结"}});
    const qint64 salesman = row("aa_staff", "staffid", {{"tablecode", "0007"}, {"name", "王五"}, {"useflag", 0}});
    row("aa_company", "companyid",
        {{"customer", 1},
         {"tablecode", "00123"},
         {"fullname", "甲家电😀有限公司"},
         {"name", "甲家电"},
         {"customertypeid", retail},
         {"areaid", area},
         {"sourceid", source},
         {"trafficid", traffic},
         {"salesmanid", salesman},
         {"invoiceid", invoice},
         {"chargetypeid", charge},
         {"linkman", "张三"},
         {"birthday", QDateTime(QDate(1980, 2, 29), QTime(0, 0))},
         {"phone", "057188886666"},
         {"mobile", "13800138000"},
         {"zip", "050000"},
         {"adr", "石家庄市 中山路1号"},
         {"e_mail", "a_b@x.cn"},
         {"qq", "012345678901234567"},
         {"url", "http://x.cn/?a=1&b=2"},
         {"bank", "工商银行"},
         {"bankno", "6222020200112233445"},
         {"taxno", "91330100MA28XXXX1K"},
         {"creditamount", 12345.67},
         {"creditdays", 30},
         {"srate1", 0.95},
         {"srate2", 0.885},
         {"userdef1", "=1+1"},
         {"userdef2", "_x0041_"},
         {"userdef3", "1.3800138E10"},
         {"userdef4", ""},
         {"membercode", "000888"},
         {"remark", "一行\n二行"}});
    // Nulls wherever the import allows one.
    row("aa_company", "companyid",
        {{"customer", 1}, {"tablecode", "C-2"}, {"fullname", "乙"}, {"name", "乙"}, {"customertypeid", retail}});

    expectRoundTrip({.list = "TForm_AA_CustomerItem",
                     .kind = 1,
                     .codeField = "tablecode",
                     .caseAdds = {{"帐号", "账号"}},
                     .notCarried = {"选中", "积分余额", "会员标志", "回访标志", "停用标志"},
                     // The export writes every text on one line.
                     .changed = {{{"00123", "备注"}, "一行 二行"}}},
                    {"delete from aa_company where customer = 1 and companyid > 1", "delete from aa_area",
                     "delete from aa_source", "delete from aa_traffic", "delete from aa_invoice",
                     "delete from aa_chargetype"},
                    retail);
}

// The goods catalogue: its code and names are 编号, 全称 and 简称 in the list and
// 产品编号, 产品全称 and 产品简称 in the import, which a case pairs. The tick, the
// subsidies and the 停用 flag are no field of the import; 默认厂商 the server's goods
// import takes no value from.
TEST_P(RoundTrip, GoodsComeBackFieldByField)
{
    standInStoreList();
    const qint64 type = row("aa_goodstype", "goodstypeid",
                            {{"name", "家电"}, {"tablecode", "A"}, {"levelcode", "0001"}, {"parentid", -1}});
    const qint64 unit = row("aa_unit", "unitid", {{"name", "台"}});
    const qint64 brand = row("aa_brand", "brandid", {{"name", "海尔"}});
    const qint64 grade = row("aa_grade", "gradeid", {{"name", "一等品"}});
    const qint64 colour = row("aa_color", "colorid", {{"name", "白色"}});
    const qint64 store = row("aa_store", "storeid", {{"name", "东仓"}, {"typeflag", 0}, {"useflag", 0}});
    row("aa_goods", "goodsid",
        {{"tablecode", "000789"},
         {"fullname", "海尔冰箱 BCD-215😀"},
         {"name", "冰箱"},
         {"goodstypeid", type},
         {"providerno", "0012"},
         {"producingarea", "青岛"},
         {"goodsmodal", "BCD-215/A"},
         {"unitid", unit},
         {"brandid", brand},
         {"gradeid", grade},
         {"colorid", colour},
         {"storeid", store},
         {"pprice", 1999.99},
         {"sprice", 2599},
         {"highprice", 0.3},
         {"lowprice", 1234567.89},
         {"lprice1", 0.01},
         {"lprice2", 100},
         {"providerprice", 12.5},
         {"expressprice1", 3},
         {"barcode", "6901234567890"},
         {"userdef1", "00"},
         {"userdef2", "-5"},
         {"remark", "样机 \"展厅\""}});
    row("aa_goods", "goodsid",
        {{"tablecode", "G-2"}, {"fullname", "洗衣机"}, {"name", "洗衣机"}, {"goodstypeid", type}, {"storeid", store}});

    expectRoundTrip({.list = "TForm_AA_GoodsItem",
                     .kind = 0,
                     .codeField = "tablecode",
                     .caseAdds = {{"编号", "产品编号"}, {"全称", "产品全称"}, {"简称", "产品简称"}},
                     .notCarried = {"选中", "默认厂商", "最高下乡补贴", "最高以旧换新", "节能补贴", "停用标志"}},
                    {"delete from aa_goods where goodsid > 0", "delete from aa_unit", "delete from aa_brand",
                     "delete from aa_grade", "delete from aa_color"},
                    type);
}

// The machine archive: the customer by its code, the model by its name under its brand
// and category, the shop by its name, the dates of the day as the list shows them. Its
// last repair and the number of repairs are the repairs' own.
TEST_P(RoundTrip, MachinesComeBackFieldByField)
{
    const qint64 customer = row("aa_company", "companyid",
                                {{"customer", 1}, {"tablecode", "00123"}, {"fullname", "甲家电"}, {"name", "甲家电"}});
    const qint64 shop = row("aa_company", "companyid", {{"shop", 1}, {"tablecode", "S1"}, {"name", "国美😀"}});
    const qint64 brand = row("aa_brand", "brandid", {{"name", "格力"}});
    const qint64 type = row("aa_repairtype", "repairtypeid", {{"name", "空调"}});
    const qint64 model =
        row("aa_repairmodal", "repairmodalid", {{"name", "KFR-35GW"}, {"brandid", brand}, {"repairtypeid", type}});
    row("aa_devicedetail", "devicedetailid",
        {{"customerid", customer},
         {"repairmodalid", model},
         {"shopid", shop},
         {"linkman", "张三"},
         {"phone", "013800138000"},
         {"adr", "中山路1号"},
         {"face", "白色"},
         {"sn1", "000123456789012345678"},
         {"sn2", "1.5E3"},
         {"buydate", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))}, // a time the list does not show
         {"invoiceno", "00004567"},
         {"producedate", QDateTime(QDate(1999, 12, 31), QTime(0, 0))},
         {"installdate", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
         {"providerenddate", QDateTime(QDate(2027, 2, 28), QTime(0, 0))},
         {"repairenddate", QDateTime(QDate(2030, 1, 1), QTime(0, 0))},
         {"devicestate", 2},
         {"remark", "=SUM(A1)"}});
    row("aa_devicedetail", "devicedetailid", {{"customerid", customer}, {"repairmodalid", model}, {"sn1", "SN-2"}});

    expectRoundTrip(
        {.list = "TForm_AA_Devicedetail", .kind = 4, .codeField = "sn1", .notCarried = {"最近维修", "维修次数"}},
        {"delete from aa_devicedetail", "delete from aa_repairmodal", "delete from aa_brand",
         "delete from aa_repairtype"},
        0);
}

// The service items: 业务类型 is shown by its name and imported by it, each of the three.
TEST_P(RoundTrip, ServiceItemsComeBackFieldByField)
{
    const qint64 type = row("aa_servicetype", "servicetypeid",
                            {{"name", "上门"}, {"tablecode", "A"}, {"levelcode", "0001"}, {"parentid", -1}});
    const struct {
        const char *code;
        int typeflag;
        QVariant customer, provider, dispatch, remark;
    } items[] = {
        {"001", 0, 80.5, 0.01, 12, "含😀材料"}, {"002", 1, 0, 1e9, 0.3, QVariant()}, {"0003", 2, {}, {}, {}, ""}};
    for (const auto &i : items)
        row("aa_service", "serviceid",
            {{"tablecode", i.code},
             {"name", QStringLiteral("项目") + QString::fromLatin1(i.code)},
             {"servicetypeid", type},
             {"typeflag", i.typeflag},
             {"customeramount", i.customer.isValid() ? i.customer : 0},
             {"provideramount", i.provider.isValid() ? i.provider : 0},
             {"dispatchamount", i.dispatch.isValid() ? i.dispatch : 0},
             {"remark", i.remark}});

    expectRoundTrip({.list = "TForm_AA_Serviceitem", .kind = 5, .codeField = "tablecode", .notCarried = {"停用标志"}},
                    {"delete from aa_service"}, type);
}

VENDREL_LIVE_BACKENDS(RoundTrip);
