// SPDX-License-Identifier: GPL-3.0-or-later
// 车辆档案: the company's vehicles page by page, searched by one of their fields (vehicles
// in use only), stopped vehicles in red and listed apart, with the vehicle editor on
// two pages; and the vehicle chooser of the delivery bills (vehicles in use, narrowed
// by department, one search over their texts). The server stamps the vehicle's author
// and changes, holds its texts to their limits and a plate to one vehicle, and keeps a
// vehicle that delivery bills name.
#include "client/common/clientcontext.h"
#include "client/frames/pagedlist.h"
#include "client/frames/billlist.h"
#include "client/frames/framecore.h"
#include "client/frames/recordeditor.h"

#include <QBoxLayout>
#include <QComboBox>

#include <algorithm>

namespace vendrel::client::office {
namespace {

using namespace vendrel::client::frames;

// A vehicle's text: its column, caption (label and search entry), limit in bytes,
// too-long message and editor page (0 基本信息, 1 人员信息).
struct VehicleText {
    // The column name is read as Latin-1 and the caption as UTF-8 when the editor field is built,
    // so the column name must stay plain ASCII.
    const char *field, *caption;
    // The limit counts bytes, not characters, so Chinese text reaches it after fewer characters
    // than Latin text does.
    int maxBytes;
    const char *tooLong;
    int page;
};
// The editor takes its text fields from this table, but the archive's search entries, the list
// columns and the chooser's search each name the columns again. A new text therefore also needs
// its place in the editor's order list and, where it should be listed or searched, an entry in
// those lists.
const VehicleText kTexts[] = {
    {"vehicletype", "车型", 50, "车型太长，请重新输入！", 0},
    {"appearance", "外观", 50, "外观太长，请重新输入！", 0},
    {"color", "颜色", 20, "颜色太长，请重新输入！", 0},
    {"frameno", "车架号", 50, "车架号太长，请重新输入！", 0},
    {"transportationno", "运输证号", 50, "运输证号太长，请重新输入！", 0},
    {"engineno", "发动机号", 50, "发动机号太长，请重新输入！", 0},
    {"qualifiedno", "合格证号", 50, "合格证号太长，请重新输入！", 0},
    {"remark", "备注", 500, "备注太长！", 0},
    {"linkman", "联系人", 50, "联系人太长，请重新输入！", 1},
    {"phone", "电话", 50, "电话太长，请重新输入！", 1},
    {"adr", "地址", 100, "地址太长，请重新输入！", 1},
    {"driver", "驾驶员", 50, "驾驶员太长，请重新输入！", 1},
    {"driverphone", "驾驶员电话", 50, "驾驶员电话太长，请重新输入！", 1},
    {"licenseno", "驾驶证号", 50, "驾驶证号太长，请重新输入！", 1},
    {"permissionvehicle", "准驾车型", 50, "准驾车型太长，请重新输入！", 1},
    {"vehicleno", "档案编号", 50, "档案编号太长，请重新输入！", 1},
    {"userdef1", "自定义1", 50, "自定义1太长，请重新输入！", 1},
    {"userdef2", "自定义2", 50, "自定义2太长，请重新输入！", 1},
    {"userdef3", "自定义3", 50, "自定义3太长，请重新输入！", 1},
    {"userdef4", "自定义4", 50, "自定义4太长，请重新输入！", 1},
    {"userdef5", "自定义5", 50, "自定义5太长，请重新输入！", 1},
};

// Fields are collected by kind (plate and author, texts, dates, mileage, lookups, stop flag), then
// sorted into the record's order, and the check order is read off the sorted list. The three steps
// depend on that sequence: a field pushed after the sort would stay at the end, and one pushed
// after the check loop would have its length left out of checkOrder.
EditorDecl vehicleEditor()
{
    EditorDecl e;
    e.formClass = QStringLiteral("TForm_OA_Vehicle_Edit1");
    e.caption = QStringLiteral("车辆档案");
    e.pages = {QStringLiteral("基本信息"), QStringLiteral("人员信息")};
    e.size = {620, 460};
    e.updateLog = true;
    // The nameField here is the same by_op column that the read-only 制单人 field shows.
    e.newRowStamp = {.opField = "opid", .nameField = "by_op", .dateField = "billdate"};
    e.fields.push_back(
        {.field = "carno", .label = "车牌号码：", .redLabel = true, .maxBytes = 50, .tooLongText = "车牌号码太长！"});
    // Who entered the vehicle: the operator for a new one.
    e.fields.push_back({.field = "by_op", .label = "制单人：", .readOnly = true});
    // A row such as vehicletype becomes a field on page 0 labelled 车型： with a limit of 50 bytes.
    // The full-width colon is added here, so captions in the table carry none and can also name
    // the field elsewhere.
    for (const VehicleText &t : kTexts) {
        EditorField f;
        f.field = QString::fromLatin1(t.field);
        f.label = QString::fromUtf8(t.caption) + QStringLiteral("：");
        f.kind = FieldKind::Text; // 备注 too: one line, which Enter leaves for the next field
        f.maxBytes = t.maxBytes;
        f.tooLongText = QString::fromUtf8(t.tooLong);
        f.page = t.page;
        // The address is the one text with a chooser form behind it; the text is taken from that
        // form's addressText property. The test is on the column name, so renaming adr in the
        // table would silently drop the button.
        if (f.field == QLatin1String("adr")) {
            f.pickForm = QStringLiteral("TForm_AA_Adr_Select1");
            f.pickProperty = QStringLiteral("addressText");
            f.pickCaption = QStringLiteral("选择地址");
            f.pickButton = QStringLiteral("Panel5");
            f.pickHint = QStringLiteral("点击选择详细地址");
        }
        e.fields.push_back(f);
    }
    // The dates differ only in column and label. They are pushed together here but end up
    // scattered among the texts, for example shoppingdate between engineno and qualifiedno,
    // because the sort below decides their place.
    const struct {
        const char *field, *label;
    } dates[] = {{"shoppingdate", "购买日期："},      {"repairdate", "最近维修："},
                 {"maintenancedate", "最近保养："},   {"nextmaintenancedate", "下次保养："},
                 {"quarterdetection", "季检日期："},  {"annualinspection", "年检日期："}};
    for (const auto &d : dates)
        e.fields.push_back(
            {.field = d.field, .label = d.label, .kind = FieldKind::Date, .omitWhenEmpty = true, .clearable = true});
    e.fields.push_back({.field = "maintenancemileage",
                        .label = "保养里程：",
                        .kind = FieldKind::Number,
                        .initial = "0",
                        .zeroWhenInvalid = true,
                        .repairBeforeSave = true});
    // The column holds the department's id while by_department holds the name that is shown; the
    // archive list shows the same by_department field. Query 25 also fills the department tree of
    // the chooser.
    e.fields.push_back({.field = "departmentid",
                        .label = "业务部门：",
                        .kind = FieldKind::Lookup,
                        .page = 1,
                        .lookupQuery = 25,
                        .lookupId = "departmentid",
                        .displayField = "by_department",
                        .nullText = "NULL"});
    // The follow condition starts with " and" because it extends the lookup condition: with
    // department 7 chosen the two read a.useflag=0 and a.salesman=1 and a.departmentid=7. Changing
    // one of the texts must keep them joinable, and salesmen who are stopped or belong to another
    // department stay out of the choice.
    e.fields.push_back({.field = "salesmanid",
                        .label = "业务员：",
                        .kind = FieldKind::Lookup,
                        .page = 1,
                        .lookupQuery = 36,
                        .lookupCondition = " a.useflag=0 and a.salesman=1",
                        .lookupId = "staffid",
                        .displayField = "by_salesman",
                        .nullText = "NULL",
                        .lookupOnDropDown = true,
                        .follows = "departmentid",
                        .followCondition = " and a.departmentid=%1"});
    // Pushed last, yet the sort places it right after remark, as the last field before those of
    // the second page.
    e.fields.push_back({.field = "useflag", .label = "停用标志", .kind = FieldKind::Check, .enterSkips = true});
    // The record's order: the pages' layout, the walk of Enter (the stop flag passed over)
    // and the insert's columns.
    static const QStringList order{"carno",
                                   "by_op",
                                   "vehicletype",
                                   "appearance",
                                   "color",
                                   "frameno",
                                   "transportationno",
                                   "engineno",
                                   "shoppingdate",
                                   "qualifiedno",
                                   "repairdate",
                                   "maintenancedate",
                                   "maintenancemileage",
                                   "nextmaintenancedate",
                                   "quarterdetection",
                                   "annualinspection",
                                   "remark",
                                   "useflag",
                                   "linkman",
                                   "phone",
                                   "adr",
                                   "driver",
                                   "driverphone",
                                   "licenseno",
                                   "permissionvehicle",
                                   "vehicleno",
                                   "departmentid",
                                   "salesmanid",
                                   "userdef1",
                                   "userdef2",
                                   "userdef3",
                                   "userdef4",
                                   "userdef5"};
    // A field missing from the order list gets index -1 and would jump ahead of the plate, so each
    // new field needs an entry there. The list is static, which lets the lambda use it without a
    // capture. The fields of page 1 form one unbroken run from linkman to userdef5; a name put on
    // the wrong side of that run would mix the pages in the Enter walk.
    std::stable_sort(e.fields.begin(), e.fields.end(), [](const EditorField &a, const EditorField &b) {
        return order.indexOf(a.field) < order.indexOf(b.field);
    });
    // The texts are checked in the order of the record's texts, 备注 last.
    for (const EditorField &f : e.fields)
        if (f.maxBytes > 0 && f.field != QLatin1String("remark"))
            e.checkOrder << f.field;
    // The loop above passed remark over so that it can be appended here; otherwise it would be
    // checked before linkman, where the sorted order has it.
    e.checkOrder << QStringLiteral("remark");
    return e;
}

// It begins with " and" because it is only ever appended to another condition. It must also stay
// above the registrars: objects of one source file are initialized from top to bottom, and
// archive() and chooser() copy this string while their registrars are being built.
const QString kInUse = QStringLiteral(" and a.useflag=0");

// The entries are offered in the order they are pushed. Each search condition keeps one marker,
// %1, for the typed text, and the aliases are those of query 206: a the vehicle, b its author, c
// the department, d the salesman.
QVector<SearchMode> archiveModes()
{
    // Joined by plain concatenation, so %1 survives for the search text. For a.carno the result is
    // a.carno like '%%1%' escape '\'; typing A12 turns the pattern into '%A12%', which finds the
    // text anywhere in the plate.
    auto like = [](const QString &column) {
        return QLatin1Char(' ') + column + QStringLiteral(" like '%%1%' escape '\\'");
    };
    // People and departments are found by name or by name code. The call to arg fills %1 with the
    // alias and puts a literal %1 where %2 stood, so alias b gives b.name like '%%1%' or
    // b.namecode like '%%1%', both waiting for the same typed text. The parentheses keep the "or"
    // together when another condition follows.
    auto names = [](const QString &alias) {
        return QStringLiteral(" (%1.name like '%%2%' escape '\\' or %1.namecode like '%%2%' escape '\\')")
            .arg(alias, QStringLiteral("%1"));
    };
    QVector<SearchMode> m;
    auto add = [&m](const QString &caption, const QString &condition) {
        m.push_back({.caption = caption, .condition = condition});
    };
    add(QStringLiteral("按车牌号查询"), like(QStringLiteral("a.carno")));
    add(QStringLiteral("按制单人查询"), names(QStringLiteral("b")));
    add(QStringLiteral("按制单日期查询"), like(QStringLiteral("a.billdate")));
    // Caption and column of the vehicle's own fields. Dates and mileage are matched as text like
    // the rest, so part of a value is enough: 5 finds the mileages 50 and 1500.
    const char *const plain[][2] = {
        {"车型", "vehicletype"},         {"颜色", "color"},           {"外观", "appearance"},
        {"车架号", "frameno"},           {"发动机号", "engineno"},    {"联系人", "linkman"},
        {"电话", "phone"},               {"地址", "adr"},             {"驾驶员", "driver"},
        {"驾驶员电话", "driverphone"},   {"驾驶证号", "licenseno"},   {"准驾车型", "permissionvehicle"},
        {"档案编号", "vehicleno"},       {"运输证号", "transportationno"}, {"合格证号", "qualifiedno"},
        {"购买日期", "shoppingdate"},    {"最近维修日期", "repairdate"}, {"最近保养日期", "maintenancedate"},
        {"保养里程", "maintenancemileage"}, {"下次保养日期", "nextmaintenancedate"},
        {"季检日期", "quarterdetection"}, {"年检日期", "annualinspection"}};
    // The row for vehicletype yields the entry 按车型查询 with the condition a.vehicletype like '%%1%'.
    for (const auto &p : plain)
        add(QStringLiteral("按") + QString::fromUtf8(p[0]) + QStringLiteral("查询"),
            like(QStringLiteral("a.") + QString::fromLatin1(p[1])));
    add(QStringLiteral("按业务部门查询"), names(QStringLiteral("c")));
    add(QStringLiteral("按业务员查询"), names(QStringLiteral("d")));
    // The number is filled into the column name before like() adds its own %1, so i = 1 gives
    // a.userdef1 like '%%1%'. Filling it in afterwards would use up the marker meant for the typed
    // text.
    for (int i = 1; i <= 5; ++i)
        add(QStringLiteral("按自定义%1查询").arg(i), like(QStringLiteral("a.userdef%1").arg(i)));
    add(QStringLiteral("按备注查询"), like(QStringLiteral("a.remark")));
    // These two last entries set a listCondition instead of a search condition. As a search
    // condition, a.useflag=1 would be followed by the suffix a.useflag=0, and no row could meet
    // both.
    m.push_back({.caption = "已停用标志", .listCondition = " a.useflag=1"});
    m.push_back({.caption = "显示全部", .listCondition = " a.useflag=0"});
    return m;
}

QVector<Column> vehicleColumns()
{
    return {{.field = "carno", .title = "车牌号", .width = 80},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "billdate", .title = "制单日期", .width = 80},
            {.field = "vehicletype", .title = "车型", .width = 80},
            {.field = "color", .title = "颜色", .width = 50},
            {.field = "appearance", .title = "外观", .width = 60},
            {.field = "frameno", .title = "车架号", .width = 100},
            {.field = "engineno", .title = "发动机号", .width = 100},
            {.field = "linkman", .title = "联系人", .width = 70},
            {.field = "phone", .title = "电话", .width = 90},
            {.field = "adr", .title = "地址", .width = 150},
            {.field = "driver", .title = "驾驶员", .width = 70},
            {.field = "driverphone", .title = "驾驶员电话", .width = 90},
            {.field = "licenseno", .title = "驾驶证号", .width = 100},
            {.field = "permissionvehicle", .title = "准驾车型", .width = 60},
            {.field = "vehicleno", .title = "档案编号", .width = 80},
            {.field = "transportationno", .title = "运输证号", .width = 80},
            {.field = "qualifiedno", .title = "合格证号", .width = 80},
            {.field = "by_department", .title = "业务部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "shoppingdate", .title = "购买日期", .width = 80},
            {.field = "repairdate", .title = "最近维修", .width = 80},
            {.field = "maintenancedate", .title = "最近保养", .width = 80},
            {.field = "maintenancemileage", .title = "保养里程", .width = 70},
            {.field = "nextmaintenancedate", .title = "下次保养", .width = 80},
            {.field = "quarterdetection", .title = "季检日期", .width = 80},
            {.field = "annualinspection", .title = "年检日期", .width = 80},
            {.field = "by_useflag", .title = "停用", .width = 40, .sortable = false},
            {.field = "remark", .title = "备注", .width = 150},
            {.field = "userdef1", .title = "自定义1", .width = 70},
            {.field = "userdef2", .title = "自定义2", .width = 70},
            {.field = "userdef3", .title = "自定义3", .width = 70},
            {.field = "userdef4", .title = "自定义4", .width = 70},
            {.field = "userdef5", .title = "自定义5", .width = 70}};
}

// Shared by the archive and the trip list, so both queries have to deliver useflag. A value that
// is empty or no number converts to 0 and leaves the row in its normal colour; any other number
// but 0 makes it red.
bool stopped(const RowSet &rows, int row) { return rows.value(row, u"useflag").toInt() != 0; }

PagedListDecl archive()
{
    PagedListDecl d;
    d.formClass = QStringLiteral("TForm_OA_Vehicle");
    d.caption = QStringLiteral("车辆档案");
    d.query = 206;
    // It opens on every vehicle, the stopped ones (in red) among those in use; searches
    // and 显示全部 find vehicles in use, 已停用标志 the stopped ones.
    d.condition = QString();
    d.searchSuffix = kInUse;
    d.table = QStringLiteral("oa_vehicle");
    d.key = QStringLiteral("vehicleid");
    d.codeField = QStringLiteral("carno");
    d.rightItem = QStringLiteral("24026");
    d.exportRight = QStringLiteral("2402609");
    d.columns = vehicleColumns();
    // The flag is shown as words: 0 gives an empty cell and 1 gives 是. The 停用 column built from it
    // is marked as not sortable.
    d.calculated = {namedValues("by_useflag", "useflag", {"", "是"})};
    d.redText = stopped;
    d.searchModes = archiveModes();
    d.markField = QString();
    // Goes together with the escape '\' clause that the search conditions carry; changing one
    // without the other would make typed % and _ act as wildcards or break the escaping.
    d.likeEscape = true;
    d.deleteAll = true;
    d.editor = vehicleEditor();
    return d;
}

// The declaration is built during static initialization, before the application object can be
// relied on, so archive() and what it calls may fill in data but must not create widgets.
const PagedListRegistrar vehicles(archive());

// The chooser: vehicles in use (vehicle 1 too), by department, one search over the
// plate, the people and the vehicle's texts, its five user fields among them.
PagedListDecl chooser()
{
    PagedListDecl d;
    d.formClass = QStringLiteral("TForm_OA_Vehicle_Select1");
    d.caption = QStringLiteral("选择车辆");
    d.minimumSize = {635, 500};
    d.query = 206;
    // Stopped vehicles are kept out on three separate paths: this condition for the opening list,
    // searchSuffix for a search and nodeCondition for a department in the tree. A change to the
    // rule has to reach all three.
    d.condition = QStringLiteral(" a.useflag=0");
    d.table = QStringLiteral("oa_vehicle");
    d.key = QStringLiteral("vehicleid");
    d.codeField = QStringLiteral("carno");
    d.rightItem = QStringLiteral("24026");
    d.columns = {{.field = "carno", .title = "车牌号码", .width = 90},
                 {.field = "driver", .title = "驾驶员", .width = 80},
                 {.field = "driverphone", .title = "驾驶员电话", .width = 100},
                 {.field = "vehicletype", .title = "车型", .width = 80},
                 {.field = "by_regdate", .title = "最近配送时间", .width = 130, .display = Display::DateTime}};
    d.markField = QString();
    // There is a single search mode, so there is nothing to choose between.
    d.modeBox = false;
    d.likeEscape = true;
    d.readOnly = true;
    d.child = false;
    d.pick = Pick::Single;
    d.searchSuffix = kInUse;
    d.searchLabel = QStringLiteral("模糊查询：");
    d.searchRefocuses = true;
    // One term for each column, all with the same marker. QString::arg replaces every occurrence
    // of a marker, so one typed text fills all of them.
    QStringList parts;
    for (const char *c : {"carno", "vehicletype", "appearance", "color", "frameno", "transportationno", "engineno",
                          "qualifiedno", "remark", "linkman", "phone", "adr", "driver", "driverphone", "licenseno",
                          "permissionvehicle", "vehicleno", "userdef1", "userdef2", "userdef3", "userdef4",
                          "userdef5"})
        parts << QStringLiteral("a.") + QString::fromLatin1(c) + QStringLiteral(" like '%%1%' escape '\\'");
    // Author, department and salesman are matched by name alone here, whereas the archive's
    // searches also look at the name code.
    parts << QStringLiteral("b.name like '%%1%' escape '\\'") << QStringLiteral("c.name like '%%1%' escape '\\'")
          << QStringLiteral("d.name like '%%1%' escape '\\'");
    // The parentheses are essential, since "and" binds tighter than "or". Without them the tests
    // on vehicleid and on useflag would apply to the d.name term alone, and a stopped vehicle
    // whose plate matches would be offered.
    d.searchModes = {{.caption = "模糊查询",
                      .condition = QStringLiteral(" (") + parts.join(QStringLiteral(" or ")) +
                                   QStringLiteral(") and a.vehicleid>0")}};
    // Choosing department 3 lists by a.departmentid=3 and a.useflag=0.
    d.listTree = {.query = 25,
                  .idField = "departmentid",
                  .nodeCondition = " a.departmentid=%1 and a.useflag=0",
                  .caption = "部门"};
    d.reachedFrom = QStringLiteral("TForm_EX_Express_Edit1");
    return d;
}

const PagedListRegistrar vehicleChooser(chooser());

// 出车情况: the delivery orders that name a vehicle, of today, this month (both by the
// server's date) or all time, under the period box; every search keeps the period.
const char *const kPeriods[] = {"今日业务", "本月业务", "全部业务"};

// The box is looked up by its object name, and both callers put the result directly behind "and"
// without a blank, so the returned text has to bring its own separator.
QString tripPeriod(const PagedList &list)
{
    const auto *box = list.findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    // The index follows the order of kPeriods: 0 gives period 0, 1 gives 1 and 2 gives 4. Without
    // a box, or with nothing selected (index -1), the result is today's period, never an unlimited
    // list.
    const int i = box ? box->currentIndex() : 0;
    // The bill lists' periods: 0 today, 1 this month, 4 all.
    return billServerPeriodCondition(i == 1 ? 1 : i == 2 ? 4 : 0, QStringLiteral("expressid"));
}

// The aliases differ from those of the archive: in query 207 a is the delivery order, b the
// vehicle and c the customer. Entries copied from archiveModes() would therefore search the wrong
// table.
QVector<SearchMode> tripModes()
{
    QVector<SearchMode> m;
    auto add = [&m](const char *caption, const QString &condition) {
        m.push_back({.caption = QString::fromUtf8(caption), .condition = condition});
    };
    // Column and marker are filled in by one call: a.billcode gives a.billcode like '%%1%' escape
    // '\', with %1 left for the typed text.
    auto like = [](const char *column) {
        return QStringLiteral(" %1 like '%%2%' escape '\\'").arg(QString::fromLatin1(column), QStringLiteral("%1"));
    };
    add("按服务单号查询", like("a.billcode"));
    add("按制单日期查询", like("a.billdate"));
    add("按车牌号查询", like("b.carno"));
    add("按车型查询", like("b.vehicletype"));
    add("按颜色查询", like("b.color"));
    add("按客户名称查询", QStringLiteral(" (c.name like '%%1%' escape '\\' or c.namecode like '%%1%' escape '\\')"));
    add("按客户联系人查询", like("a.linkman"));
    add("按客户电话查询", like("a.phone"));
    add("按客户地址查询", like("a.adr"));
    add("按驾驶员查询", like("b.driver"));
    add("按驾驶员电话查询", like("b.driverphone"));
    add("按驾驶证号查询", like("b.licenseno"));
    add("按准驾车型查询", like("b.permissionvehicle"));
    // The first arg replaces %1 with the number, the second replaces the remaining %2 with a
    // literal %1. For i = 2 the condition ends up as b.userdef2 like '%%1%'; swapping the two
    // calls would put the number into the pattern and the marker into the column name.
    for (int i = 1; i <= 5; ++i)
        m.push_back(
            {.caption = QStringLiteral("按自定义%1查询").arg(i),
             .condition = QStringLiteral(" b.userdef%1 like '%%2%' escape '\\'").arg(i).arg(QStringLiteral("%1"))});
    add("按备注查询", like("b.remark"));
    // A search in 显示全部 lists the period, typed text or not.
    m.push_back({.caption = QStringLiteral("显示全部"), .textIgnored = true});
    return m;
}

void addPeriodBox(PagedList &list, QBoxLayout *bar)
{
    auto *box = new QComboBox(&list);
    // tripPeriod() finds the box by this name, so the two must match. findChild searches all
    // levels below the list, which keeps the lookup working when the layout gives the box another
    // parent inside the window.
    box->setObjectName(QStringLiteral("ComboBox2"));
    // Adding the first entry to an empty combo box selects it, so the list starts with 今日业务, the
    // same period tripPeriod() falls back to when it finds no box.
    for (const char *p : kPeriods)
        box->addItem(QString::fromUtf8(p));
    bar->insertWidget(0, box);
    if (QAction *exportRows = list.command(cmd::exportRows))
        exportRows->setText(QStringLiteral("导出"));
    // A new period lists the period alone: the search typed before is dropped.
    QObject::connect(box, &QComboBox::activated, &list, [&list] { list.reload(); });
    leadToSearchModes(list, box);
}

// Serves both the 明细 command and the double click, so the two open the same form for the same
// order.
void showTrip(PagedList &list)
{
    // An empty list has no order to show, so the form is not opened without an id.
    if (list.rows().isEmpty())
        return;
    runRegisteredForm(&list, QStringLiteral("TForm_EX_Detail"),
                      {{QStringLiteral("ExpressId"), list.rows().fieldValue(u"expressid")}}, list.windowTitle());
}

PagedListDecl trips()
{
    PagedListDecl d;
    d.formClass = QStringLiteral("TForm_OA_Vehicle_Query");
    d.caption = QStringLiteral("出车情况");
    d.query = 207;
    // An always true term that lets a further condition be attached with "and"; opening replaces
    // it with the same term followed by the period.
    d.condition = QStringLiteral(" 1=1");
    d.table = QStringLiteral("ex_express");
    d.key = QStringLiteral("expressid");
    d.codeField = QStringLiteral("by_billcode");
    d.rightItem = QStringLiteral("24027");
    d.exportRight = QStringLiteral("2402709");
    const std::pair<const char *, const char *> columns[] = {
        {"by_billtype", "单据类型"}, {"by_billcode", "服务单号"}, {"by_billdate", "制单时间"},
        {"by_customer", "客户名称"}, {"by_linkman", "客户联系人"}, {"by_phone", "客户电话"},
        {"by_adr", "客户地址"},      {"carno", "车牌号"},          {"vehicletype", "车型"},
        {"color", "颜色"},           {"driver", "驾驶员"},         {"driverphone", "驾驶员电话"},
        {"licenseno", "驾驶证号"},   {"permissionvehicle", "准驾车型"}, {"by_useflag", "停用"},
        {"remark", "备注"},          {"userdef1", "自定义1"},      {"userdef2", "自定义2"},
        {"userdef3", "自定义3"},     {"userdef4", "自定义4"},      {"userdef5", "自定义5"}};
    for (const auto &[field, title] : columns)
        d.columns.push_back({.field = QString::fromLatin1(field), .title = QString::fromUtf8(title)});
    d.calculated = {namedValues("by_useflag", "useflag", {"", "是"})};
    d.redText = stopped;
    d.searchModes = tripModes();
    d.markField = QString();
    d.likeEscape = true;
    d.readOnly = true;
    // The cast is unchecked: N1 may run only on a window that really is a PagedList, which holds
    // as long as the command is declared for this list.
    d.commands = {{.name = "N1",
                   .caption = "明细",
                   .shortcut = QKeySequence(Qt::CTRL | Qt::Key_M),
                   .run = [](FrameWindow &w) { showTrip(static_cast<PagedList &>(w)); }}};
    // N1 must match the name of the command declared above.
    d.topButtons = {{"N1", "BitBtn1"}, {cmd::exportRows, "BitBtn2"}};
    d.doubleClicked = showTrip;
    d.opening = [](PagedList &list) { list.setCondition(QStringLiteral(" 1=1 and") + tripPeriod(list)); };
    // Worked out from the box at the moment it is called, so a search uses the period selected
    // then and not the one the list was opened with.
    d.conditionSuffix = [](PagedList &list) { return QStringLiteral(" and") + tripPeriod(list); };
    d.extendTop = addPeriodBox;
    return d;
}

const PagedListRegistrar vehicleTrips(trips());

} // namespace
} // namespace vendrel::client::office
