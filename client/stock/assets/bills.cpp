// SPDX-License-Identifier: GPL-3.0-or-later
// 资产入库 and 借用、归还开单 with their editors and lists: the asset receipts (family 2,
// kind 10; server queries 183 and 184) and the borrow/return bills (kind 11; 185 and
// 186), which lend to any member of staff in use, or name none. Both remarks hold 500
// bytes. Rows come from the asset picker 选择资产: an asset already on the bill gets one
// more, a new one starts at one (a receipt's price at 0). The server sets amounts and
// the total and moves the assets' counts in store and on loan at the audit. The
// editors send their changed header columns like every stock editor. Neither bill has
// a print of its own. A receipt's provider box also finds a manufacturer by address or
// telephone, and offers the quick add for a name not on file.
#include "client/common/helplink.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/formdecl.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/stock/stockbill.h"
#include "common/decimal.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

using namespace vendrel::client::frames;
using vendrel::Decimal;
using vendrel::client::RowSet;
namespace stock = vendrel::client::stock;
namespace client = vendrel::client;

const QString kPicker = QStringLiteral("TForm_ST_AssetsItem_Select1");
const QString kProvider = QStringLiteral("providerid");
const QString kAskNewProvider = QStringLiteral("该厂商资料不存在，是否新增？");
constexpr int kRemarkBytes = 500; // both bills' remarks

// The ticked assets of the picker onto the bill; the highlighted row counts only when it
// is ticked, so a confirmation without ticks adds nothing.
void takeAssets(BillForm &f, bool priced)
{
    if (!stock::rowsEditable(f))
        return;
    auto picker = runRegisteredForm(&f, kPicker, {}, QStringLiteral("选择资产"));
    if (!picker || !picker->property("Confirmed").toBool())
        return;
    const auto *picked = picker->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!picked)
        return;
    QList<int> chosen;
    for (int r = 0; r < picked->rowCount(); ++r)
        if (picked->value(r, u"selectflag").toBool())
            chosen << r;
    RowSet &rows = f.detail().rows();
    for (int p : chosen) {
        const qint64 asset = picked->value(p, u"assetsid").toLongLong();
        int r = -1;
        for (int k = 0; k < rows.rowCount() && r < 0; ++k)
            if (rows.value(k, u"assetsid").toLongLong() == asset)
                r = k;
        if (r >= 0) {
            rows.setValue(r, u"qty", rows.value(r, u"qty").toDouble() + 1);
        } else {
            r = rows.appendRow();
            rows.setValue(r, u"assetsid", asset);
            rows.setValue(r, u"by_goodsno", picked->value(p, u"tablecode"));
            rows.setValue(r, u"by_goodsname", picked->value(p, u"name"));
            rows.setValue(r, u"by_goodsmodal", picked->value(p, u"assetsmodal"));
            rows.setValue(r, u"by_goodsunit", picked->value(p, u"by_goodsunit"));
            rows.setValue(r, u"qty", 1);
            if (priced)
                rows.setValue(r, u"newprice", 0);
        }
        f.postRow(r);
        rows.setCurrentRow(r);
    }
}

QVector<Command> rowCommands(bool priced)
{
    QVector<Command> out = stock::rowCommands({.barcode = false});
    for (Command &c : out)
        if (c.name == QStringLiteral("addRows"))
            c.run = [priced](FrameWindow &w) { takeAssets(static_cast<BillForm &>(w), priced); };
    return out;
}

// The strip under the rows: 新增明细 and 删除明细 (no barcode: assets carry none the
// scanner finds), and on an entry its link 在线帮助？, which searches the knowledge base
// for the form's caption.
QWidget *rowStrip(BillForm &f, const char *helpLink)
{
    QWidget *strip = stock::rowStrip(f, {.barcode = false});
    if (!helpLink)
        return strip;
    auto *help = client::NewHelpLink(strip, QString::fromLatin1(helpLink),
                                     [&f] { client::ShowKnowledgeRetrieval(f.windowTitle()); });
    if (auto *lay = qobject_cast<QBoxLayout *>(strip->layout()))
        lay->addWidget(help);
    return strip;
}

QString amountOf(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    // As the save stores it, of the quantity to 2 places.
    const Decimal qty = Decimal::fromVariant(rows.value(row, u"qty")).rounded(Decimal::kQuantityPlaces);
    rows.setValue(row, u"amount", stock::rowAmount(qty, rows.value(row, u"newprice")).toDouble());
    return {};
}

// The receipt's rows (priced) count 入库数量 under a 合计; a borrow or return counts 数量
// alone.
QVector<Column> rowColumns(bool priced)
{
    QVector<Column> c;
    c << (priced ? Column{.field = "by_goodsno",
                          .title = "编号",
                          .width = 100,
                          .footer = client::FooterKind::Text,
                          .footerText = "合计"}
                 : Column{.field = "by_goodsno", .title = "编号", .width = 100})
      << Column{.field = "by_goodsname", .title = "名称", .width = 120}
      << Column{.field = "by_goodsmodal", .title = "规格型号", .width = 80}
      << Column{.field = "by_goodsunit", .title = "单位", .width = 40}
      << Column{.field = "qty",
                .title = priced ? "入库数量" : "数量",
                .width = 55,
                .footer = client::FooterKind::Sum,
                .editable = true};
    if (priced)
        c << Column{.field = "newprice", .title = "单价", .width = 60, .editable = true}
          << Column{.field = "amount", .title = "金额", .width = 70, .footer = client::FooterKind::Sum};
    c << Column{.field = "remark", .title = "备注", .width = priced ? 150 : 200, .editable = true};
    return c;
}

// A save the server refused puts the focus on the bill's first box.
// ---------------------------------------------------------------- receipts

void receiptFieldChanged(BillForm &f, const QString &field)
{
    stock::salesmanBringsDepartment(f, field);
    if (field != kProvider)
        return;
    // A provider picked brings his own department and salesman.
    const PickerCombo *box = f.picker(kProvider);
    const QVariantMap row = box ? box->chosenRow() : QVariantMap{};
    if (box && box->chosenId() != 0 && row.value(QStringLiteral("companyid")).toLongLong() == box->chosenId()) {
        f.setChosen(QStringLiteral("departmentid"), row.value(QStringLiteral("departmentid")).toLongLong(),
                    row.value(QStringLiteral("by_department")).toString());
        f.setChosen(QStringLiteral("salesmanid"), row.value(QStringLiteral("salesmanid")).toLongLong(),
                    row.value(QStringLiteral("by_salesman")).toString());
    }
}

// The manufacturers in use but the own company (1): a typed text in the name, initials,
// code, address, telephone or mobile, or in name or initials run together with a number.
QString providerCondition(const QString &typed)
{
    static const QString base = QStringLiteral("a.useflag=0 and a.provider=1 and a.companyid>1");
    if (typed.isEmpty())
        return base;
    return companyTextSearch(QLatin1Char('%') + likeText(typed) + QLatin1Char('%')) + QStringLiteral(" and ") + base;
}

// The box left with a typed name not on file: the quick add with the provider role on
// yes; a saved provider fills the box, else it is emptied.
void offerNewProvider(BillForm &f, PickerCombo &box)
{
    const QString typed = box.currentText();
    std::optional<QuickAddedCustomer> made;
    if (!typed.isEmpty() && client::AskYesNo(&f, kAskNewProvider, QStringLiteral("询问")))
        made = quickAddProvider(&f, typed);
    f.setChosen(kProvider, made ? made->id : 0, made ? made->name : QString());
}

// The provider box of a receipt: a pick on no row moves on to the freight mode without a
// message, the box left unchosen offers the quick add.
BillPicker receiptProviderBox()
{
    return {.field = kProvider,
            .profile =
                [](BillForm &f) {
                    PickerProfile p =
                        PickerProfile::companies(CompanyColumns::Partner, providerCondition(QString()), QString());
                    p.widthTimes = 2;
                    p.condition = [](const QString &typed, qint64 chosen) {
                        return typed.isEmpty() && chosen != 0 ? QStringLiteral("(a.companyid=%1)").arg(chosen)
                                                              : providerCondition(typed);
                    };
                    p.leftUnchosen = [&f](PickerCombo &box) { offerNewProvider(f, box); };
                    return p;
                },
            .next = QStringLiteral("trafficid")};
}

BillDecl receiptBill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    return BillDecl{
        .formClass = entry ? "TForm_ST_AssetsIn" : "TForm_ST_AssetsIn_Edit1",
        .caption = entry ? "资产入库" : "修改单据",
        .heading = "资产入库",
        .family = 2,
        .kind = 10,
        .table = "st_assetsin",
        .key = "assetsinid",
        .query = 183,
        .header = stock::codeAndDate() +
                  QVector<EditorField>{
                      {.field = "providerid", .label = "厂商名称：", .displayField = "by_provider"},
                      {.field = "trafficid",
                       .label = "货运方式：",
                       .kind = FieldKind::Lookup,
                       .lookupQuery = 7,
                       .lookupId = "trafficid",
                       .displayField = "by_traffic",
                       .nullText = "NULL"},
                      {.field = "express", .label = "货运单号：", .maxBytes = 20, .tooLongText = "货运单号太长！"},
                      {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
                      {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
                  } +
                  stock::makerAndRemark(kRemarkBytes),
        .detail = {.table = "st_assetsindetail",
                   .key = "assetsindetailid",
                   .link = "assetsinid",
                   .query = 184,
                   .columns = rowColumns(true),
                   .title = "入库明细"},
        .rightItem = "22027",
        .auditRight = "2202707",
        .unauditRight = "2202808",
        .rightsOnClick = !entry,
        .mode = mode,
        .pickers = {receiptProviderBox(), stock::departmentBox(), stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .commands = rowCommands(true),
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                stock::startBill(f);
                stock::focusField(f, kProvider);
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                stock::titleByState(f, header);
                stock::focusField(f, kProvider);
            },
        .fieldChanged = receiptFieldChanged,
        .rowPost = amountOf,
        .beforeSave = stock::rowsRequired,
        .refusalFocus = kProvider,
        .panel = [entry](BillForm &f) { return rowStrip(f, entry ? "Label3" : nullptr); },
        .reachedFrom = entry ? "" : "TForm_ST_AssetsIn_Query, TForm_RE_ST_Assets_Detail1",
        .codeKind = 32,
        // One layout of the rows for the entry and its editor, under the entry's title.
        .ownColumns = true,
        .columnsSavedAs = "资产入库",
    };
}

const BillRegistrar receiptEntry(receiptBill(BillMode::Entry));
const BillRegistrar receiptEditor(receiptBill(BillMode::Edit));

// ---------------------------------------------------------------- borrow and return

BillDecl borrowBill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    return BillDecl{
        .formClass = entry ? "TForm_ST_Assets_Inout" : "TForm_ST_Assets_Inout_Edit1",
        .caption = entry ? "借用、归还开单" : "修改单据",
        .heading = "借用、归还开单",
        .family = 2,
        .kind = 11,
        .table = "st_assetsborrow",
        .key = "assetsborrowid",
        .query = 185,
        .header = stock::codeAndDate() +
                  QVector<EditorField>{
                      {.field = "billtype",
                       .label = "单据类型：",
                       .kind = FieldKind::Choice,
                       .choices = {{"资产借用", 0}, {"资产归还", 1}},
                       .initial = "0"},
                      {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
                      {.field = "salesmanid", .label = "申请人：", .displayField = "by_salesman"},
                  } +
                  stock::makerAndRemark(kRemarkBytes),
        .detail = {.table = "st_assetsborrowdetail",
                   .key = "assetsborrowdetailid",
                   .link = "assetsborrowid",
                   .query = 186,
                   .columns = rowColumns(false),
                   .title = "明细"},
        .rightItem = "22029",
        .auditRight = "2202907",
        .unauditRight = "2203008",
        .rightsOnClick = !entry,
        .mode = mode,
        .pickers = {stock::departmentBox(), stock::applicantBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .commands = rowCommands(false),
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                stock::startBill(f);
                stock::focusField(f, QStringLiteral("billtype"));
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                stock::titleByState(f, header);
                stock::focusField(f, QStringLiteral("departmentid"));
            },
        .fieldChanged = [](BillForm &f, const QString &field) { stock::salesmanBringsDepartment(f, field); },
        // Department and applicant may be empty.
        .beforeSave = stock::rowsRequired,
        .refusalFocus = "departmentid",
        .panel = [entry](BillForm &f) { return rowStrip(f, entry ? "Label1" : nullptr); },
        .reachedFrom = entry ? "" : "TForm_ST_Assets_Inout_Query, TForm_RE_ST_Stock_Detail1",
        .codeKind = 35,
        .ownColumns = true,
        .columnsSavedAs = "借用、归还开单",
    };
}

const BillRegistrar borrowEntry(borrowBill(BillMode::Entry));
const BillRegistrar borrowEditor(borrowBill(BillMode::Edit));

// ---------------------------------------------------------------- the lists
// After an audit or an un-audit the bill's rows are read again: they show what the
// server moved, not what was loaded before another clerk's last change.

// "按资产编号查询" matches the asset's code and "按资产名称查询" its name or initials.
QVector<SearchMode> searchModes(const QVector<std::pair<QString, QString>> &named, const QString &rowsTable,
                                const QString &key)
{
    QVector<SearchMode> modes = stock::billSearchModes(named, rowsTable, key);
    const auto assetMode = [&](const char *caption, const char *test) {
        return SearchMode{
            .caption = QString::fromUtf8(caption),
            .condition = QStringLiteral(" exists (select 1 from %1 x left join st_assets y on y.assetsid = x.assetsid "
                                        "where x.%2 = a.%2 and (%3))")
                             .arg(rowsTable, key, QString::fromLatin1(test))};
    };
    // The goods modes of the stock lists become the asset modes.
    for (SearchMode &m : modes) {
        if (m.caption.contains(QStringLiteral("产品编号")))
            m = assetMode("按资产编号查询", "y.tablecode like '%%1%'");
        else if (m.caption.contains(QStringLiteral("产品名称")))
            m = assetMode("按资产名称查询", "y.name like '%%1%' or y.namecode like '%%1%'");
        else if (m.caption.contains(QStringLiteral("规格")))
            m = assetMode("按资产规格查询", "y.assetsmodal like '%%1%'");
    }
    return modes;
}

// The receipts are also found by their freight mode (e) and freight-bill number, after
// the salesman.
QVector<SearchMode> receiptSearchModes()
{
    QVector<SearchMode> modes = searchModes({{QStringLiteral("按业务部门查询"), QStringLiteral("f")},
                                             {QStringLiteral("按业务员查询"), QStringLiteral("g")},
                                             {QStringLiteral("按货运方式查询"), QStringLiteral("e")}},
                                            QStringLiteral("st_assetsindetail"), QStringLiteral("assetsinid"));
    int at = 0;
    while (at < modes.size() && modes[at].caption != QStringLiteral("按货运方式查询"))
        ++at;
    modes.insert(at + 1, SearchMode{.caption = QStringLiteral("按货运单查询"),
                                    .condition = QStringLiteral(" a.express like '%%1%'")});
    return modes;
}

// A list's rows of a bill: read only, 数量 and (a receipt's) 金额 summed without a 合计
// under the code.
QVector<Column> listRowColumns(bool priced)
{
    QVector<Column> rows = rowColumns(priced);
    for (Column &c : rows) {
        c.editable = false;
        if (c.field == QStringLiteral("by_goodsno"))
            c.footer = client::FooterKind::None;
        else if (c.field == QStringLiteral("qty"))
            c.title = QStringLiteral("数量"), c.width = 60;
        else if (c.field == QStringLiteral("newprice"))
            c.width = 65;
        else if (c.field == QStringLiteral("remark"))
            c.width = 200;
    }
    return rows;
}

// The titles sort the bills, but those of the provider, the freight, the freight-bill
// number and the total (receipts) and of the bill's type (borrow/return bills).
BillListDecl receiptList()
{
    const QVector<Column> rows = listRowColumns(true);
    BillListDecl d{
        .list = {.formClass = "TForm_ST_AssetsIn_Query",
                 .caption = "资产入库查询",
                 .query = 183,
                 .key = "assetsinid",
                 .rightItem = "22028",
                 .columns = {{.field = "billcode", .title = "单据编号", .width = 125},
                             {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
                             {.field = "by_provider", .title = "厂商名称", .width = 120, .sortable = false},
                             {.field = "by_traffic", .title = "货运方式", .width = 80, .sortable = false},
                             {.field = "express", .title = "货运单号", .width = 80, .sortable = false},
                             {.field = "by_department", .title = "业务部门", .width = 70},
                             {.field = "by_salesman", .title = "业务员", .width = 70},
                             {.field = "totalamount",
                              .title = "总金额",
                              .width = 60,
                              .display = Display::Number,
                              .sortable = false},
                             {.field = "by_op", .title = "制单人", .width = 70},
                             {.field = "empdate", .title = "审核时间", .width = 125},
                             {.field = "by_emp", .title = "审核人", .width = 70},
                             {.field = "remark", .title = "备注", .width = 200}},
                 .searchModes = receiptSearchModes()},
        .family = 2,
        .kind = 10,
        .noun = "资产入库单",
        .rows = {.caption = "入库明细", .query = 184, .columns = rows},
        .reloadTabAfterAudit = true,
        .editorClass = "TForm_ST_AssetsIn_Edit1",
        .auditRight = "2202807",
        .unauditRight = "2202808",
        .deleteRight = "2202805",
        .logKind = 27,
    };
    // 在线帮助 in the menu and as the link under the side buttons.
    d.list.commands << helpCommand();
    d.list.popupOrder = billListPopupOrder();
    d.list.sideHelpLink = "Label3";
    d.list.exportRight = QStringLiteral("2202809"); // the area's 06 is 打印, 09 导出
    return d;
}

BillListDecl borrowList()
{
    const QVector<Column> rows = listRowColumns(false);
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Assets_Inout_Query",
                 .caption = "借用、归还查询",
                 .query = 185,
                 .key = "assetsborrowid",
                 .rightItem = "22030",
                 .columns = {{.field = "by_billtype", .title = "单据类型", .width = 60, .sortable = false},
                             {.field = "billcode", .title = "单据编号", .width = 125},
                             {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
                             {.field = "by_department", .title = "业务部门", .width = 70},
                             {.field = "by_salesman", .title = "申请人", .width = 70},
                             {.field = "by_op", .title = "制单人", .width = 70},
                             {.field = "empdate", .title = "审核时间", .width = 125},
                             {.field = "by_emp", .title = "审核人", .width = 70},
                             {.field = "remark", .title = "备注", .width = 200}},
                 .searchModes = searchModes({{QStringLiteral("按业务部门查询"), QStringLiteral("d")},
                                             {QStringLiteral("按申请人查询"), QStringLiteral("e")}},
                                            QStringLiteral("st_assetsborrowdetail"), QStringLiteral("assetsborrowid"))},
        .family = 2,
        .kind = 11,
        .noun = "资产借用归还单",
        .rows = {.caption = "明细", .query = 186, .columns = rows},
        // The operator's choice of the rows' columns (我的配置列), under the list's caption.
        .ownRowColumns = true,
        .reloadTabAfterAudit = true,
        .editorClass = "TForm_ST_Assets_Inout_Edit1",
        .auditRight = "2203007",
        .unauditRight = "2203008",
        .deleteRight = "2203005",
        .logKind = 28,
    };
    // 在线帮助 in the menu and as the link under the side buttons.
    d.list.commands << helpCommand();
    d.list.popupOrder = billListPopupOrder();
    d.list.sideHelpLink = "Label3";
    d.list.exportRight = QStringLiteral("2203009"); // the area's 06 is 打印, 09 导出
    return d;
}

const BillListRegistrar receipts(receiptList());
const BillListRegistrar borrows(borrowList());

} // namespace
