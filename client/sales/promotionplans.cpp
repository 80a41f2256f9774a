// SPDX-License-Identifier: GPL-3.0-or-later
// The promotion plans: 方案开单 (TForm_PP_PromotionPlan) and its editor
// (TForm_PP_PromotionPlan_Edit1) on the bill form frame, and 方案查询
// (TForm_SP_PromotionPlan_Query) on the bill list frame with the goods rows below, 审核,
// 反审核, 删除 and 停用 / 启用 of an audited plan.
//
// The forms: by goods (rows from the goods chooser, each goods once, price 0 and
// discount 1) or by brand (brand, price and discount in the header); switching to 按品牌
// with rows asks first and drops them, switching a saved plan back to 按产品 shows its
// stored rows again; a salesman's pick replaces the department.
//
// Rules: one server procedure tells the actions by the kind: un-audit kind 1, delete
// kind 2, 停用 kind 3 and 启用 kind 4 (the last three as operation 5). The fourth button
// reads "启用" for a plan out of use (useflag 1), which is painted fuchsia, also when
// selected; a done 停用 or 启用 reloads the list. The server checks each action's right.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/goodsstrip.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
#include "client/sales/quotepicker.h"
#include "client/sales/salebill.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QColor>
#include <QDateTime>
#include <QLabel>

#include <optional>

namespace vendrel::client::sales {

using frames::BillForm;
using frames::Column;
using frames::Display;
using frames::EditorField;
using frames::FieldKind;
using frames::PagedList;
using vendrel::client::FooterKind;

namespace {

constexpr int kPlanQuery = 204, kPlanRowsQuery = 205;
constexpr int kPromotionArea = 5;
constexpr int kStopKind = 3, kRestartKind = 4;
const QColor kFuchsia(0xFF, 0x00, 0xFF);
const QString kStop = QStringLiteral("停用"), kRestart = QStringLiteral("启用");
const QString kAnyDepartment = QStringLiteral("*适用部门为空时，此方案适合全部销售单");

bool outOfUse(const RowSet &rows, int row) { return rows.value(row, u"useflag").toInt() != 0; }

bool rowOutOfUse(PagedList &list) { return !list.rows().isEmpty() && outOfUse(list.rows(), list.rows().currentRow()); }

// 停用 or 启用 of the current audited plan by its useflag.
void switchUse(PagedList &list)
{
    RowSet &rows = list.rows();
    if (rows.isEmpty() || rows.fieldValue(u"billstate").toInt() == 0)
        return;
    const bool restart = rowOutOfUse(list);
    const QString action = restart ? kRestart : kStop;
    if (!AskYesNo(&list, QStringLiteral("是否确定【%1】该单据？").arg(action)))
        return;
    const qint64 id = rows.fieldValue(u"promotionplanid").toLongLong();
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &s, QVariant &res) {
        QVariant in = requestOf({QString::number(kPromotionArea), QStringLiteral("5"),
                                 QString::number(restart ? kRestartKind : kStopKind), QString::number(id),
                                 QString::number(clientContext().currentStaffId())});
        return s.AA_NoPassDelBill(in, res);
    });
    if (frames::reportWrite(&list, a, action + QStringLiteral("失败！")))
        list.refresh();
}

// The fourth action by the current plan: only for an audited one, named by its useflag.
void applyUseAction(PagedList &list)
{
    const bool audited = !list.rows().isEmpty() && list.rows().fieldValue(u"billstate").toInt() != 0;
    list.setCommandEnabled(QStringLiteral("switchUse"), audited && HasRight(QStringLiteral("0400904")));
    if (!list.rows().isEmpty())
        if (QAction *a = list.command(QStringLiteral("switchUse")))
            a->setText(rowOutOfUse(list) ? kRestart : kStop);
}

QString planRowsExist(const char *match)
{
    return QStringLiteral(" exists (select 1 from sp_promotionplandetail x left join aa_goods y on x.goodsid=y.goodsid "
                          "where a.promotionplanid=x.promotionplanid and %1)")
        .arg(QString::fromLatin1(match));
}

QVector<frames::SearchMode> planSearchModes()
{
    return {
        {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
        {.caption = "按制单人查询", .condition = nameSearch("b")},
        {.caption = "按促销方式查询", .condition = " dbo.aa_getbilltype(30,a.billtype) like '%%1%'"},
        {.caption = "按促销类型查询", .condition = " dbo.aa_getbilltype(30,a.promotiontype+2) like '%%1%'"},
        {.caption = "按开始时间查询", .condition = " convert(varchar,a.startdate,20) like '%%1%'"},
        {.caption = "按截至时间查询", .condition = " convert(varchar,a.enddate,20) like '%%1%'"},
        {.caption = "按适用品牌查询", .condition = nameSearch("f")},
        {.caption = "按适用部门查询", .condition = nameSearch("d")},
        {.caption = "按业务员查询", .condition = nameSearch("e")},
        {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%'"},
        {.caption = "按审核人查询", .condition = nameSearch("c")},
        {.caption = "按备注查询", .condition = " a.remark like '%%1%'"},
        {.caption = "按产品编号查询", .condition = planRowsExist("y.tablecode like '%%1%'")},
        {.caption = "按产品名称查询", .condition = planRowsExist("(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按产品规格查询", .condition = planRowsExist("y.goodsmodal like '%%1%'")},
        {.caption = "显示全部"},
    };
}

// The state (单据状态) stays in the rows, not in a column: the text colour shows it.
QVector<Column> planColumns()
{
    return {{.field = "by_billtype", .title = "促销方式", .width = 60},
            {.field = "by_promotiontype", .title = "促销类型", .width = 60},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 80},
            {.field = "startdate", .title = "开始时间", .width = 120},
            {.field = "enddate", .title = "截至时间", .width = 120},
            {.field = "by_band", .title = "适用品牌", .width = 80},
            {.field = "price", .title = "单价", .width = 40, .sortable = false},
            {.field = "disc", .title = "折扣", .width = 40, .sortable = false},
            {.field = "by_department", .title = "适用部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 80},
            {.field = "empdate", .title = "审核时间", .width = 125},
            {.field = "by_emp", .title = "审核人", .width = 80},
            {.field = "remark", .title = "备注", .width = 200},
            {.field = "useflag", .title = "停用", .width = 40, .display = Display::Check, .sortable = false}};
}

QVector<Column> planRows()
{
    return {{.field = "by_goodsno", .title = "编号", .width = 100, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
            {.field = "by_goodsunit", .title = "单位", .width = 40},
            {.field = "price", .title = "单价", .width = 60, .footer = FooterKind::Sum},
            {.field = "disc", .title = "折扣", .width = 60}};
}

// Unaudited plans red, plans out of use fuchsia (selected too).
frames::RowPainter planPainter()
{
    return {.stripe = frames::listStripe(),
            .colours = {{.when = outOfUse, .brush = kFuchsia, .selectedToo = true}},
            .text = [](const RowSet &rows, int row) {
                return rows.value(row, u"billstate").toInt() == 0 ? QColor(Qt::red) : QColor();
            },
            .selectionText = [](const RowSet &rows, int row) {
                return rows.value(row, u"billstate").toInt() == 0 ? QColor(Qt::red) : QColor(Qt::white);
            }};
}

const frames::BillListRegistrar list({
    .list = {.formClass = "TForm_SP_PromotionPlan_Query",
             .caption = "方案查询",
             .query = kPlanQuery,
             .key = "promotionplanid",
             .rightItem = "04009",
             .columns = planColumns(),
             .searchModes = planSearchModes(),
             .commands = {{.name = "switchUse",
                           .caption = "停用",
                           .right = "0400904",
                           .run = [](frames::FrameWindow &w) { switchUse(static_cast<PagedList &>(w)); }}},
             .painter = planPainter(),
             .sideButtons = {{QStringLiteral("switchUse"), QStringLiteral("BitBtn4")}},
             .popupOrder = {"audit", "unaudit", frames::kPopupSeparator, "switchUse", "deleteBill",
                            frames::kPopupSeparator, "export", frames::kPopupSeparator, "editBill", "operationLog",
                            "refresh", frames::kPopupSeparator, "close"}},
    .family = 8,
    .kind = 0,
    .area = kPromotionArea,
    .unauditKind = 1,
    .deleteKind = 2,
    .deleteOperation = 5,
    .noun = "单据",
    .rows = {.caption = "产品明细", .query = kPlanRowsQuery, .columns = planRows()},
    .editorClass = "TForm_PP_PromotionPlan_Edit1",
    .auditRight = "0400907",
    .unauditRight = "0400908",
    .deleteRight = "0400905",
    .logKind = 30,
    .actionsApplied = applyUseAction,
});

// ---------------------------------------------------------------- the form and the editor

const QString kPromotionType = QStringLiteral("promotiontype");
const QString kStart = QStringLiteral("startdate"), kEnd = QStringLiteral("enddate");
const QString kDisc = QStringLiteral("disc");
const QString kBrand = QStringLiteral("brandid"), kDepartment = QStringLiteral("departmentid"),
              kSalesman = QStringLiteral("salesmanid");
const QString kAskByBrand = QStringLiteral("切换为按品牌将清空明细，是否继续？");
const QString kNoStart = QStringLiteral("开始时间不能为空，请重新选择！");
const QString kNoEnd = QStringLiteral("截至时间不能为空，请重新选择！");
const QString kBadPeriod = QStringLiteral("时间不正确，请重新选择！");
const QString kNoSalesman = QStringLiteral("业务员不能为空，请重新选择！");
const QString kNoBrand = QStringLiteral("品牌不能为空，请重新选择！");
const QString kNoRows = QStringLiteral("明细不能为空，请新增！");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr int kPlanBillKind = 38; // GetNewBillCode's kind of promotion plans

bool byBrand(BillForm &f) { return f.value(kPromotionType).toInt() == 1; }

// A time box left with a readable time shows it as "yyyy-mm-dd hh:mm:ss", the form it is
// saved in; any other text stays for the save's check to name.
void tidyPlanTime(BillForm &f, const QString &field)
{
    if (const std::optional<QDateTime> t = typedDateTime(f.value(field)))
        f.setValue(field, t->toString(kTimeFormat));
}

// 折扣 left with a text that is no number, or a negative one, shows "1" (no discount).
void repairPlanDisc(BillForm &f) { f.setValue(kDisc, sanitisedAmount(f.value(kDisc), QStringLiteral("1"))); }

// The enabling of the plan type: rows by goods, brand, price and discount by brand; none
// on a plan only looked at or audited.
void applyPlanType(BillForm &f)
{
    const bool brand = byBrand(f), open = frames::billRowsEditable(f);
    for (const QString &field : {kBrand, QStringLiteral("price"), QStringLiteral("disc")})
        if (QWidget *w = f.control(field))
            w->setEnabled(brand && open);
    f.detail().setEnabled(!brand && open);
    for (const char *c : {"N1", "N3", "N4"})
        if (QAction *a = f.command(QString::fromLatin1(c)))
            a->setEnabled(!brand && open);
}

// To 按品牌 with rows: asked first, the rows dropped. Back to 按产品: a saved plan shows its
// stored rows again (the rows dropped or edited since are given up); a new plan has none.
void planTypeChanged(BillForm &f)
{
    if (byBrand(f) && !f.detail().rows().isEmpty()) {
        if (!AskYesNo(&f, kAskByBrand, QStringLiteral("询问"))) {
            f.setValue(kPromotionType, QStringLiteral("0"));
            return applyPlanType(f);
        }
        RowSet &rows = f.detail().rows();
        while (!rows.isEmpty())
            rows.deleteRow(rows.rowCount() - 1);
    } else if (!byBrand(f) && f.billId() > 0 && frames::billRowsEditable(f)) {
        f.reloadRows();
    }
    applyPlanType(f);
}

void planFieldChanged(BillForm &f, const QString &field)
{
    if (field == kPromotionType) {
        planTypeChanged(f);
    } else if (field == kDisc) {
        repairPlanDisc(f);
    } else if (field == kStart || field == kEnd) {
        tidyPlanTime(f, field);
    } else if (field == kSalesman) {
        const QVariantMap row = f.picker(kSalesman)->chosenRow();
        if (f.picker(kSalesman)->chosenId() != 0 && row.contains(QStringLiteral("departmentid")))
            f.setChosen(kDepartment, row.value(QStringLiteral("departmentid")).toLongLong(),
                        row.value(QStringLiteral("by_department")).toString());
    }
}

// 新增明细: the ticked goods not on the plan yet, at price 0 and discount 1.
void addPlanGoods(BillForm &f)
{
    if (byBrand(f))
        return;
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_GoodsItem_Select1"),
                                       {{QStringLiteral("useStore"), false}, {QStringLiteral("BrandFilter"), 0}},
                                       QStringLiteral("选择产品"));
    takeChosenRows(f, w.get(),
                   {.confirmed = QStringLiteral("picked"),
                    .tick = QStringLiteral("selectflag"),
                    .key = QStringLiteral("goodsid"),
                    .columns = {{QStringLiteral("by_goodsno"), QStringLiteral("tablecode")},
                                {QStringLiteral("by_goodsname"), QStringLiteral("name")},
                                {QStringLiteral("by_goodsmodal"), QStringLiteral("goodsmodal")},
                                {QStringLiteral("by_goodsunit"), QStringLiteral("by_goodsunit")}},
                    .fixed = {{QStringLiteral("price"), 0}, {QStringLiteral("disc"), 1}}});
}

void startPlan(BillForm &f)
{
    f.setValue(QStringLiteral("by_op"), clientContext().op().name);
    applyPlanType(f);
}

void loadPlan(BillForm &f, const RowSet &head)
{
    for (const QString &field : {kStart, kEnd}) {
        const QDateTime t = head.value(0, field).toDateTime();
        if (t.isValid())
            f.setValue(field, t.toString(kTimeFormat));
    }
    applyPlanType(f);
}

// The checks before the frame's of 备注, in the order the clerk meets them: the two
// times (an empty one is missing, one that reads as no time is as wrong as a start not
// before the end) and the salesman; 折扣 is put right first, as when it is left.
QString checkPlanHeader(BillForm &f, bool, QString *field)
{
    repairPlanDisc(f);
    std::optional<QDateTime> times[2];
    const struct {
        const QString &field, &missing;
    } boxes[] = {{kStart, kNoStart}, {kEnd, kNoEnd}};
    for (int i = 0; i < 2; ++i) {
        const QString typed = f.value(boxes[i].field).trimmed();
        times[i] = typedDateTime(typed);
        if (!times[i]) {
            *field = boxes[i].field;
            return typed.isEmpty() ? boxes[i].missing : kBadPeriod;
        }
        f.setValue(boxes[i].field, times[i]->toString(kTimeFormat));
    }
    if (*times[0] >= *times[1]) {
        *field = kStart;
        return kBadPeriod;
    }
    if (f.value(kSalesman).toLongLong() == 0) {
        *field = kSalesman;
        return kNoSalesman;
    }
    return {};
}

// After the remark: the brand of a plan by brand, the rows (the grid takes the focus) of
// one by goods.
QString checkPlanRows(BillForm &f, bool, QString *field)
{
    if (byBrand(f) && f.value(kBrand).toLongLong() == 0) {
        *field = kBrand;
        return kNoBrand;
    }
    if (!byBrand(f) && f.detail().rows().isEmpty()) {
        *field = frames::kDetailField;
        return kNoRows;
    }
    return {};
}

// Under the rows, in grey: a plan without a department is for every sale bill.
QWidget *departmentNote(BillForm &f)
{
    auto *note = new QLabel(kAnyDepartment, &f);
    note->setObjectName(QStringLiteral("LabelDepartmentNote"));
    note->setStyleSheet(QStringLiteral("color: gray"));
    return note;
}

// The two times are typed as "yyyy-mm-dd hh:mm:ss" (the frame has no date-time box).
QVector<EditorField> planHeader()
{
    return {
        {.field = "billtype",
         .label = "促销方式：",
         .redLabel = true,
         .kind = FieldKind::Choice,
         .choices = {{"按单价", 0}, {"按折扣", 1}},
         .initial = "按单价"},
        {.field = kPromotionType,
         .label = "促销类型：",
         .redLabel = true,
         .kind = FieldKind::Choice,
         .choices = {{"按产品", 0}, {"按品牌", 1}},
         .initial = "按产品"},
        {.field = kStart, .label = "开始时间：", .redLabel = true, .maxBytes = 19, .note = "yyyy-mm-dd hh:mm:ss"},
        {.field = kEnd, .label = "截至时间：", .redLabel = true, .maxBytes = 19},
        {.field = kBrand, .label = "品牌：", .kind = FieldKind::Lookup, .displayField = "by_brand"},
        {.field = "price",
         .label = "单价：",
         .kind = FieldKind::Number,
         .initial = "0",
         .zeroWhenInvalid = true,
         .repairBeforeSave = true},
        {.field = kDisc, .label = "折扣：", .kind = FieldKind::Number, .initial = "1"}, // repairPlanDisc
        {.field = kDepartment, .label = "适用部门：", .kind = FieldKind::Lookup, .displayField = "by_department"},
        {.field = kSalesman, .label = "业务员：", .kind = FieldKind::Lookup, .displayField = "by_salesman"},
        {.field = "remark",
         .label = "备注说明：",
         .maxBytes = 100,
         .omitWhenEmpty = true,
         .tooLongText = "备注内容太长！"},
        {.field = "by_op", .label = "制单人：", .readOnly = true, .local = true},
        {.field = "billdate", .label = "  制单日期：", .kind = FieldKind::Date},
        {.field = "billcode", .label = "  单据编号：", .readOnly = true},
    };
}

QVector<Column> planFormRows()
{
    QVector<Column> c = planRows();
    for (Column &col : c)
        col.editable = col.field == QLatin1String("price") || col.field == QLatin1String("disc");
    return c;
}

QVector<frames::BillPicker> planPickers()
{
    return {frames::oneColumnBox(kBrand, 4, QStringLiteral("该品牌不存在，请重新选择！"), QStringLiteral("price")),
            frames::oneColumnBox(kDepartment, 25, QStringLiteral("该业务部门不存在，请重新选择！"),
                                 QStringLiteral("salesmanid")),
            frames::salesmanBox(QStringLiteral("remark"))};
}

frames::BillDecl planBill(bool edit)
{
    frames::BillDecl d{
        .formClass = edit ? "TForm_PP_PromotionPlan_Edit1" : "TForm_PP_PromotionPlan",
        .caption = edit ? "修改单据" : "方案开单",
        .family = 8,
        .kind = 0,
        .area = kPromotionArea,
        .table = "sp_promotionplan",
        .key = "promotionplanid",
        .query = kPlanQuery,
        .header = planHeader(),
        .detail = {.table = "sp_promotionplandetail",
                   .key = "promotionplandetailid",
                   .link = "promotionplanid",
                   .query = kPlanRowsQuery,
                   .columns = planFormRows()},
        .rightItem = "04008",
        .auditRight = "0400807",
        .rightsOnClick = true,
        .mode = edit ? frames::BillMode::Edit : frames::BillMode::Entry,
        .pickers = planPickers(),
        .headerColumns = 4,
        .viewOnlyCaption = edit ? "单据明细" : "",
        .minimumSize = {835, 500},
        .newBill = startPlan,
        .loaded = loadPlan,
        .fieldChanged = planFieldChanged,
        .beforeSave = checkPlanRows,
        .beforeFieldChecks = checkPlanHeader,
        // After the server's refusal the clerk goes on from 促销方式.
        .refusalFocus = "billtype",
        .panel = departmentNote,
        .reachedFrom = edit ? "TForm_SP_PromotionPlan_Query" : "",
        .codeKind = kPlanBillKind,
    };
    d.commands << frames::Command{.name = "N1",
                                  .caption = "新增明细",
                                  .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N),
                                  .needsRow = false,
                                  .run = [](frames::FrameWindow &w) {
                                      if (auto *f = qobject_cast<BillForm *>(&w))
                                          addPlanGoods(*f);
                                  }};
    return d;
}

const frames::BillRegistrar planEntry(planBill(false));
const frames::BillRegistrar planEditor(planBill(true), QStringLiteral("TForm_SP_PromotionPlan_Query"));

} // namespace

} // namespace vendrel::client::sales
