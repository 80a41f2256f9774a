// SPDX-License-Identifier: GPL-3.0-or-later
// 收款开单 / 付款开单 (TForm_AC_Cash, one form in two variants chosen by cashFormKind) and
// 修改单据 (TForm_AC_Cash_Edit1, the same declaration opened on a saved bill), the
// open-item picker 选择单据 (TForm_AC_Counteract_Select1), and the rebate bills'
// entry and editor (TForm_AC_Rebate, TForm_AC_Rebate_Edit1). The cash bills' rows come
// only from the picker; their amounts are clamped to the items' open parts; the server
// checks everything again.
#include "client/finance/cash.h"
#include "client/finance/drilldown.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/helplink.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/billfields.h"
#include "client/frames/billform.h"
#include "client/frames/chooser.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
#include "client/print/printreport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace vendrel::client::finance {

namespace {

using namespace frames;

const QString kPickerClass = QStringLiteral("TForm_AC_Counteract_Select1");
const QString kAllocate = QStringLiteral("自动分配");
const QString kClearAllocation = QStringLiteral("清除分配");
const QString kAskNewCompany = QStringLiteral("该单位资料不存在，是否新增？");
const QString kNoCompanyFirst = QStringLiteral("请先选择往来单位！");
const QString kAskDeleteRow = QStringLiteral("是否确定删除数据？");
const QString kAskDeleteRows = QStringLiteral("是否确定删除所有数据？");

// 往来余款: the partner's balance the form shows beside the partner, never saved.
EditorField balanceField()
{
    return {.field = QStringLiteral("by_balance"),
            .label = QStringLiteral("往来余款："),
            .maxBytes = 30,
            .initial = QStringLiteral("0"),
            .readOnly = true,
            .local = true};
}

// What differs between a receipt (0) and a payment (1).
struct CashVariant {
    int kind;
    const char *caption, *typeLabel, *amountLabel, *paidLabel, *amountField, *paidField;
    QVector<Choice> types;
    const char *rightItem, *auditRight, *printRight, *printBox, *amountZero, *rowsDiffer;
    int codeKind, report;
};

const CashVariant &variant(int kind)
{
    static const CashVariant v[2] = {
        {0, "收款开单", "收款类型：", "应收款：", "实收款：", "aramount", "factaramount",
         {{.text = "应收款", .value = 0}, {.text = "预收款", .value = 1}, {.text = "其它收款", .value = 2}},
         "23001", "2300107", "2300106", "打印收款单", "应收金额不能小于等于零！",
         "收款金额与单据明细不符，请修改单据明细中的本次结算！", 11, 400},
        {1, "付款开单", "付款类型：", "应付款：", "实付款：", "apamount", "factapamount",
         {{.text = "应付款", .value = 3}, {.text = "预付款", .value = 4}, {.text = "其它付款", .value = 5}},
         "23002", "2300207", "2300206", "打印付款单", "应付金额不能小于等于零！",
         "付款金额与单据明细不符，请修改单据明细中的本次结算！", 12, 401},
    };
    return v[kind == 1 ? 1 : 0];
}

Decimal amountOf(const QString &text) { return Decimal::fromText(text.trimmed()).value_or(Decimal()); }
Decimal amountOf(const QVariant &v) { return Decimal::fromVariant(v); }

// The row set's amounts of a column.
Decimal columnSum(const RowSet &rows, const char16_t *field)
{
    Decimal sum;
    for (int r = 0; r < rows.rowCount(); ++r)
        sum += amountOf(rows.value(r, field));
    return sum;
}

QPushButton *allocationButton(BillForm &f) { return f.findChild<QPushButton *>(QStringLiteral("BitBtn5")); }

// The three amounts: 应收款 = 实收款 + 优惠金额, none negative (a discount above the amount
// raises it); a text that is no number or negative becomes 0.
void keepAmounts(BillForm &f, const CashVariant &v, const QString &field)
{
    const QString amountField = QString::fromLatin1(v.amountField), paidField = QString::fromLatin1(v.paidField);
    auto read = [&](const QString &name) {
        const std::optional<Decimal> d = Decimal::fromText(f.value(name).trimmed());
        if (!d || d->isNegative()) {
            f.setValue(name, QStringLiteral("0"));
            return Decimal();
        }
        return *d;
    };
    Decimal amount = read(amountField), discount = read(QStringLiteral("discamount")), paid = read(paidField);
    if (field == paidField)
        amount = paid + discount;
    else
        paid = amount - discount;
    if (paid.isNegative()) {
        paid = Decimal();
        amount = discount;
    }
    f.setValue(amountField, amount.toString());
    f.setValue(paidField, paid.toString());
}

// The type a bill settles open items by: 应收款 / 应付款. A transfer between accounts
// loaded into the editor (types 6, 7) is none of the box's items: its value is empty.
bool settlesItems(BillForm &f)
{
    const QString type = f.value(QStringLiteral("chargetype")).trimmed();
    return !type.isEmpty() && type.toInt() % 3 == 0;
}

// The detail is open on 应收款 / 应付款 only; the other types clear and lock it. A bill
// that is only looked at keeps its rows as they are, and 业务明细 still opens their
// sources (it only looks, too).
void applyType(BillForm &f)
{
    const bool settles = settlesItems(f);
    if (!settles) {
        RowSet &rows = f.detail().rows();
        for (int r = rows.rowCount() - 1; r >= 0; --r)
            rows.deleteRow(r);
    }
    f.detail().setEditable(settles && !f.audited() && !f.viewOnly());
    for (const char *name : {"addRows", "deleteRow", "deleteRows"})
        f.setCommandEnabled(QString::fromLatin1(name), settles && !f.audited() && !f.viewOnly());
    f.setCommandEnabled(QStringLiteral("sourceBill"), settles);
    if (QPushButton *b = allocationButton(f))
        b->setEnabled(settles && !f.audited() && !f.viewOnly());
}

void clearRows(BillForm &f)
{
    RowSet &rows = f.detail().rows();
    for (int r = rows.rowCount() - 1; r >= 0; --r)
        rows.deleteRow(r);
}

// 新增明细: the ticked open items of the partner not yet in the grid, amount 0.
void addRows(BillForm &f, int side)
{
    // The picker lists the partner's open items: a name typed in the box and not picked is
    // settled first (新增明细's key leaves the focus there).
    if (!settleBoxes(f, {QStringLiteral("companyid")}))
        return;
    const qint64 company = f.value(QStringLiteral("companyid")).toLongLong();
    if (company <= 0) {
        ShowMessage(&f, kNoCompanyFirst);
        if (QWidget *w = f.control(QStringLiteral("companyid")))
            w->setFocus();
        return;
    }
    const auto picker = runRegisteredForm(&f, kPickerClass, {{QStringLiteral("companyid"), company},
                                                            {QStringLiteral("billtype"), side}},
                                          QStringLiteral("选择单据"));
    if (!picker || !picker->property("Confirmed").toBool())
        return;
    appendPicked(f.detail().rows(), picker->property("chosenRows").toList());
}

void allocate(BillForm &f, const CashVariant &v)
{
    RowSet &rows = f.detail().rows();
    QPushButton *button = allocationButton(f);
    if (rows.isEmpty() || !button)
        return;
    const int current = rows.currentRow();
    const QString amountField = QString::fromLatin1(v.amountField);
    if (button->text() == kAllocate) {
        QVector<Decimal> open, settled;
        for (int r = 0; r < rows.rowCount(); ++r) {
            open << amountOf(rows.value(r, u"by_shouldamount"));
            settled << amountOf(rows.value(r, u"amount"));
        }
        const Allocation a = autoAllocate(open, settled, amountOf(f.value(amountField)));
        for (int r = 0; r < rows.rowCount(); ++r)
            if (amountOf(rows.value(r, u"amount")) != a.amounts[r])
                rows.setValue(r, u"amount", a.amounts[r].toString());
        f.setValue(amountField, a.total.toString());
        keepAmounts(f, v, amountField);
        button->setText(kClearAllocation);
    } else {
        for (int r = 0; r < rows.rowCount(); ++r)
            rows.setValue(r, u"amount", QStringLiteral("0"));
        for (const QString &name : {amountField, QStringLiteral("discamount"), QString::fromLatin1(v.paidField)})
            f.setValue(name, QStringLiteral("0"));
        button->setText(kAllocate);
    }
    if (current >= 0 && current < rows.rowCount())
        rows.setCurrentRow(current);
}

// The items of 0 a save dropped from the rows (dropZeroRows).
const char *const kDroppedRows = "droppedZeroRows";

// The checks of a save in the order the clerk meets them: the partner, the amount and the
// account first (checkCashHeader), then the frame's checks of the texts' lengths, then the
// rows (checkCashRows). Rows of 0 count as rows there (items picked and not yet given an
// amount make the sum differ, they do not empty the detail) and are dropped only once the
// checks passed: they settle nothing, and the server takes none; a refused save gives
// them back.
QString checkCashHeader(BillForm &f, const CashVariant &v, QString *field)
{
    const QString typeText = f.value(QStringLiteral("chargetype")).trimmed();
    const bool transfer = typeText.isEmpty(); // 6, 7: between two accounts, no partner, no rows
    const int type = typeText.toInt() % 3;
    if (!transfer && type != 2 && f.value(QStringLiteral("companyid")).toLongLong() <= 0) {
        *field = QStringLiteral("companyid");
        return QStringLiteral("往来单位不能为空，请重新选择！");
    }
    const Decimal amount = amountOf(f.value(QString::fromLatin1(v.amountField)));
    if (!amount.isPositive()) {
        *field = QString::fromLatin1(v.amountField);
        return QString::fromUtf8(v.amountZero);
    }
    if (f.value(QStringLiteral("chargeaccountid")).toLongLong() <= 0) {
        *field = QStringLiteral("chargeaccountid");
        return QStringLiteral("结算账户不能为空，请重新选择！");
    }
    return {};
}

QString checkCashRows(BillForm &f, const CashVariant &v, QString *field)
{
    RowSet &rows = f.detail().rows();
    if (settlesItems(f)) {
        if (rows.isEmpty()) {
            *field = kDetailField;
            return QStringLiteral("明细不能为空，请新增！");
        }
        if (columnSum(rows, u"amount") != amountOf(f.value(QString::fromLatin1(v.amountField))))
            return QString::fromUtf8(v.rowsDiffer);
    }
    f.setProperty(kDroppedRows, dropZeroRows(rows));
    return {};
}

// A refused save (or one that failed on the way) gives the bill back the items of 0 it
// dropped, where they stood, so that the clerk finds the rows he picked; a saved bill
// forgets them.
void restoreDroppedRows(BillForm &f, bool saved)
{
    const QVariantList dropped = f.property(kDroppedRows).toList();
    f.setProperty(kDroppedRows, QVariant());
    if (!saved)
        restoreRows(f.detail().rows(), dropped, QStringLiteral("cashdetailid"), QStringLiteral("cashid"));
}

// A partner box: companies in use; a name that is not on file may be added on leaving.
PickerProfile companyProfile(BillForm &f, bool quickAdd)
{
    PickerProfile p = PickerProfile::companies(CompanyColumns::Partner, QStringLiteral("a.useflag=0"), QString());
    p.idColumn = QStringLiteral("a.companyid");
    p.searchCondition = partnerSearchCondition();
    if (quickAdd)
        p.leftUnchosen = [&f](PickerCombo &box) {
            const QString typed = box.currentText();
            std::optional<QuickAddedCustomer> made;
            if (!typed.isEmpty() && AskYesNo(&f, kAskNewCompany, QStringLiteral("询问")))
                made = quickAddCustomer(&f, typed, QString(), false);
            f.setChosen(QStringLiteral("companyid"), made ? made->id : 0, made ? made->name : QString());
            f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
        };
    return p;
}

// A one-column box of a lookup table; condition: fixed clause of every list.
BillPicker oneColumn(const char *field, int query, const char *notFound, const char *next, QString fixed = {})
{
    return {.field = QString::fromLatin1(field),
            .profile =
                [=](BillForm &) {
                    PickerProfile p = PickerProfile::oneColumn(query, QString::fromLatin1(field), QString::fromUtf8(notFound));
                    if (!fixed.isEmpty()) {
                        p.baseCondition = fixed;
                        p.searchCondition += QStringLiteral(" and") + fixed;
                    }
                    return p;
                },
            .next = QString::fromLatin1(next)};
}

// The boxes a picked partner fills from its row of query 44: its invoice kind, settlement
// method, department and salesman (an id of 0 empties the box). Only a row of that partner
// fills them; a partner added on the spot has none.
void proposeFromPartner(BillForm &f, const QVariantMap &row, qint64 partner)
{
    static const struct {
        const char *id, *name;
    } kProposed[] = {{"invoiceid", "by_invoice"},
                     {"chargetypeid", "by_chargetype"},
                     {"departmentid", "by_department"},
                     {"salesmanid", "by_salesman"}};
    if (partner <= 0 || row.value(QStringLiteral("companyid")).toLongLong() != partner)
        return;
    for (const auto &p : kProposed)
        f.setChosen(QString::fromLatin1(p.id), row.value(QString::fromLatin1(p.id)).toLongLong(),
                    row.value(QString::fromLatin1(p.name)).toString());
}

// A pick that fills other boxes: the partner its balance, invoice kind, settlement method,
// department and salesman, the method its account, the salesman his department.
void picked(BillForm &f, const CashVariant &v, const QString &field)
{
    PickerCombo *box = f.picker(field);
    const QVariantMap row = box ? box->chosenRow() : QVariantMap();
    if (field == QLatin1String("companyid")) {
        // The rows belong to one partner: another one (or none) starts them afresh.
        const qint64 now = box ? box->chosenId() : 0;
        if (now != f.property("rowsPartner").toLongLong() || now <= 0) {
            clearRows(f);
            f.setValue(QStringLiteral("by_balance"),
                       now > 0 ? amountOf(row.value(QStringLiteral("balance"))).toString() : QStringLiteral("0"));
            proposeFromPartner(f, row, now);
        }
        f.setProperty("rowsPartner", now);
    } else if (field == QLatin1String("chargetypeid") && row.value(QStringLiteral("chargeaccountid")).toLongLong() > 0) {
        f.setChosen(QStringLiteral("chargeaccountid"), row.value(QStringLiteral("chargeaccountid")).toLongLong(),
                    row.value(QStringLiteral("by_chargeaccount")).toString());
    } else if (field == QLatin1String("salesmanid") && row.value(QStringLiteral("departmentid")).toLongLong() > 0) {
        f.setChosen(QStringLiteral("departmentid"), row.value(QStringLiteral("departmentid")).toLongLong(),
                    row.value(QStringLiteral("by_department")).toString());
    } else if (field == QLatin1String("chargetype")) {
        applyType(f);
    } else if (field == QLatin1String(v.amountField) || field == QLatin1String("discamount") ||
               field == QLatin1String(v.paidField)) {
        keepAmounts(f, v, field);
    }
}

// A saved bill keeps its partner, and an audited one is only looked at; false when the
// bill was not read.
bool openedSaved(BillForm &f, const RowSet &header)
{
    if (QWidget *w = f.control(QStringLiteral("companyid")))
        w->setEnabled(false);
    if (header.isEmpty())
        return false;
    if (header.value(0, u"billstate").toInt() != 0)
        f.setWindowTitle(QStringLiteral("单据明细"));
    return true;
}

// The document the item of a settlement row stems from, read-only.
void openRowSource(BillForm &f, int r)
{
    const RowSet &rows = f.detail().rows();
    if (r >= 0 && r < rows.rowCount())
        openSource(&f, sideOf(rows.value(r, u"by_referbilltype").toInt()), rows.value(r, u"by_referchargetype").toInt(),
                   rows.value(r, u"by_referbillid").toLongLong());
}

// Under the rows: 新增明细 and 删除明细, the only way to the open items, then 自动分配;
// a bill being entered has its 在线帮助？ there. On a bill being entered a double click
// on a row (but on the cell typed into) opens its item's source as 业务明细 does; the
// editor's rows open theirs through 业务明细 only.
QWidget *allocationPanel(BillForm &f, const CashVariant &v, bool editor)
{
    if (!editor)
        QObject::connect(f.detail().grid()->view(), &QAbstractItemView::doubleClicked, &f,
                         [&f](const QModelIndex &cell) {
                             // A double click on 本次结算 is the clerk's way into the cell.
                             if (cell.isValid() && !(cell.flags() & Qt::ItemIsEditable))
                                 openRowSource(f, cell.row());
                         });
    auto *panel = new QWidget(&f);
    panel->setObjectName(QStringLiteral("Panel9"));
    auto *bar = new QHBoxLayout(panel);
    bar->setContentsMargins(0, 0, 0, 0);
    // The rows' popup is the bill's own too: 新增明细 through the picker (Insert types no
    // row in), 删除明细 and 全部删除 each after its question, then 业务明细.
    f.detail().takeRowsFrom(f.command(QStringLiteral("addRows")), {f.command(QStringLiteral("sourceBill"))});
    bar->addWidget(f.commandButton(QStringLiteral("addRows"), QStringLiteral("SpeedButton1"), panel));
    bar->addWidget(f.commandButton(QStringLiteral("deleteRow"), QStringLiteral("SpeedButton2"), panel));
    if (!editor) {
        // 在线帮助？: the knowledge base searched for the form's caption.
        auto *help = NewHelpLink(panel, QStringLiteral("Label18"), [&f] { ShowKnowledgeRetrieval(f.windowTitle()); });
        bar->addWidget(help);
    }
    bar->addStretch();
    auto *button = new QPushButton(kAllocate, panel);
    button->setObjectName(QStringLiteral("BitBtn5"));
    // Not the window's default button: Enter in a box that does not take it (the print
    // check box) would allocate, and a second Enter clear the amounts.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, &f, [&f, &v] { allocate(f, v); });
    bar->addWidget(button);
    return panel;
}

BillDecl cashBill(const CashVariant &v, bool editor)
{
    const QString amountField = QString::fromLatin1(v.amountField), paidField = QString::fromLatin1(v.paidField);
    BillDecl d{
        .formClass = editor ? "TForm_AC_Cash_Edit1" : "TForm_AC_Cash",
        .caption = editor ? "修改单据" : v.caption,
        .heading = v.caption,
        .family = 3,
        .kind = v.kind,
        .table = "ac_cash",
        .key = "cashid",
        .query = 46,
        .header =
            {{.field = "billdate", .label = "  制单日期：", .kind = FieldKind::Date},
             {.field = "billcode", .label = "  单据编号：", .maxBytes = 50, .readOnly = true, .local = true},
             {.field = "chargetype",
              .label = v.typeLabel,
              .kind = FieldKind::Choice,
              .choices = v.types,
              .initial = QString::number(v.types.first().value),
              .lockedWhenSaved = true},
             {.field = "companyid", .label = "往来单位：", .kind = FieldKind::Lookup, .displayField = "by_company"},
             balanceField(),
             {.field = amountField, .label = v.amountLabel, .kind = FieldKind::Number, .initial = "0"},
             {.field = "discamount", .label = "优惠金额：", .kind = FieldKind::Number, .initial = "0"},
             {.field = paidField, .label = v.paidLabel, .kind = FieldKind::Number, .initial = "0"},
             frames::chargeTypeField(),
             {.field = "chargeaccountid",
              .label = "结算账户：",
              .kind = FieldKind::Lookup,
              .displayField = "by_chargeaccount"},
             frames::invoiceKindField(),
             frames::invoiceNoField(),
             {.field = "checkno",
              .label = "支票号码：",
              .maxBytes = 50,
              .omitWhenEmpty = true,
              .tooLongText = "支票号码太长！"},
             {.field = "docno",
              .label = "凭证号码：",
              .maxBytes = 50,
              .omitWhenEmpty = true,
              .tooLongText = "凭证号码太长！"},
             {.field = "chargeitemid",
              .label = "结算项目：",
              .kind = FieldKind::Lookup,
              .displayField = "by_chargeitem"},
             frames::departmentField(),
             frames::salesmanField(),
             frames::remarkField(),
             {.field = "by_op", .label = "制单人：", .maxBytes = 50, .readOnly = true, .local = true}},
        .insertValues = {{.field = "billtype", .value = QString::number(v.kind)}},
        .detail = {.table = "ac_cashdetail",
                   .key = "cashdetailid",
                   .link = "cashid",
                   .query = 45,
                   .columns = settlementColumns(true, true),
                   .title = "结算明细"},
        .rightItem = v.rightItem,
        .auditRight = v.auditRight,
        .rightsOnClick = true,
        .mode = editor ? BillMode::Edit : BillMode::Entry,
        .pickers = {{.field = "companyid",
                     .profile = [editor](BillForm &f) { return companyProfile(f, !editor); },
                     .next = amountField},
                    oneColumn("chargetypeid", 23, "该结算方式不存在，请重新选择！", "chargeaccountid"),
                    oneColumn("chargeaccountid", 22, "该结算账户不存在，请重新选择！", "invoiceid", " useflag=0"),
                    oneColumn("invoiceid", 13, "该发票类别不存在，请重新选择！", "invoiceno"),
                    oneColumn("chargeitemid", 21, "该结算项目不存在，请重新选择！", "departmentid",
                              QStringLiteral(" typeflag=%1").arg(v.kind)),
                    oneColumn("departmentid", 25, "该业务部门不存在，请重新选择！", "salesmanid"),
                    frames::salesmanBox(QStringLiteral("remark"))},
        .headerColumns = 3,
        .firstFocus = "companyid", // a bill starts at its partner
        .viewOnlyCaption = "单据明细",
        .printRight = editor ? "" : v.printRight,
        .printBoxCaption = v.printBox,
        .minimumSize = {835, 500},
        .newBill =
            [&v](BillForm &f) {
                f.setValue(QStringLiteral("by_op"), clientContext().op().name);
                f.setProperty("rowsPartner", 0);
                if (QPushButton *b = allocationButton(f))
                    b->setText(kAllocate);
                applyType(f);
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                if (!openedSaved(f, header))
                    return;
                f.setProperty("rowsPartner", header.value(0, u"companyid"));
                applyType(f);
            },
        .fieldChanged = [&v](BillForm &f, const QString &field) { picked(f, v, field); },
        .rowPost =
            [](BillForm &f, int row) {
                RowSet &rows = f.detail().rows();
                if (rows.value(row, u"counteractid").toLongLong() <= 0) {
                    rows.deleteRow(row); // rows come from the picker only
                    return QString();
                }
                const Decimal open = amountOf(rows.value(row, u"by_shouldamount"));
                const Decimal typed = amountOf(rows.value(row, u"amount"));
                const Decimal kept = clampSettlement(typed, open);
                if (kept != typed)
                    rows.setValue(row, u"amount", kept.toString());
                return QString();
            },
        .beforeSave = [&v](BillForm &f, bool, QString *field) { return checkCashRows(f, v, field); },
        .beforeFieldChecks = [&v](BillForm &f, bool, QString *field) { return checkCashHeader(f, v, field); },
        // A save the server refused (or that failed on the way) leaves the clerk at the
        // amount, where the bill's figures start.
        .answered = [](BillForm &f, bool, const WriteAnswer &a) { restoreDroppedRows(f, a.ok); },
        .refusalFocus = amountField,
        .panel = [&v, editor](BillForm &f) { return allocationPanel(f, v, editor); },
        .reachedFrom = editor ? "TForm_AC_Cash_Query1, the open-item drill-downs" : "",
        .codeKind = v.codeKind,
    };
    if (!editor)
        d.print = [&v](qint64 id, QWidget *parent) { PrintReport(0, int(id), QString(), v.report, parent); };
    const int side = v.kind;
    d.commands = {
        {.name = "addRows",
         .caption = "新增明细",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N),
         .needsRow = false,
         .run = [side](FrameWindow &w) { addRows(static_cast<BillForm &>(w), side); }},
        {.name = "deleteRow",
         .caption = "删除明细",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_D),
         .run =
             [](FrameWindow &w) {
                 auto &f = static_cast<BillForm &>(w);
                 RowSet &rows = f.detail().rows();
                 if (!rows.isEmpty() && rows.currentRow() >= 0 && AskYesNo(&f, kAskDeleteRow))
                     rows.deleteRow(rows.currentRow());
             }},
        {.name = "deleteRows",
         .caption = "全部删除",
         .shortcut = QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         .run =
             [](FrameWindow &w) {
                 auto &f = static_cast<BillForm &>(w);
                 if (!f.detail().rows().isEmpty() && AskYesNo(&f, kAskDeleteRows))
                     clearRows(f);
             }},
        {.name = "sourceBill",
         .caption = "业务明细",
         .run =
             [](FrameWindow &w) {
                 auto &f = static_cast<BillForm &>(w);
                 openRowSource(f, f.detail().rows().currentRow());
             }},
    };
    return d;
}

// The kind of a saved cash bill, for its editor.
int savedCashKind(const QVariantMap &args)
{
    const qint64 id = billOpeningOf(BillDecl{.key = "cashid"}, args).id;
    RowSet head;
    if (id <= 0 || !OpenQuery(head, queryRequest(0, 0, 46, 1, QStringLiteral(" a.cashid=%1").arg(id))) || head.isEmpty())
        return 0;
    return head.value(0, u"billtype").toInt();
}

const BillRegistrar cashEntry({cashBill(variant(0), false), cashBill(variant(1), false)},
                              [](const QVariantMap &args) { return args.value(QStringLiteral("cashFormKind")).toInt(); });
const BillRegistrar cashEditor({cashBill(variant(0), true), cashBill(variant(1), true)}, savedCashKind);

// 选择单据: the open items of one partner and side, not settled, not audited, not written off.
const ChooserRegistrar openItemPicker({
    .formClass = "TForm_AC_Counteract_Select1",
    .caption = "选择单据",
    .query = 58,
    .key = "counteractid",
    .columns = {{.field = "by_selectflag",
                 .title = "选中",
                 .width = 40,
                 .display = Display::Check,
                 .footer = FooterKind::Text,
                 .footerText = "合计"},
                {.field = "by_billtype", .title = "单据类别", .width = 90},
                {.field = "billcode", .title = "单据编号", .width = 120},
                {.field = "by_op", .title = "制单人", .width = 70},
                {.field = "billdate", .title = "单据日期", .width = 90, .display = Display::Date},
                moneyColumn("totalamount", "总金额", 80),
                moneyColumn("referamount", "已结算金额", 80),
                moneyColumn("by_shouldamount", "未结算金额", 80),
                {.field = "warndate", .title = "提醒日期", .width = 90, .display = Display::Date},
                {.field = "remark", .title = "备注", .width = 150}},
    .multi = true,
    .markField = "by_selectflag",
    .emptyChoiceText = "",
    .stripe = listStripe(),
    .searchLabel = "模糊查询：",
    .searchButton = "查询(&F)",
    .loadRows =
        [](ChooserDialog &d, RowSet &rows) {
            const qint64 company = d.property("companyid").toLongLong();
            const int side = d.property("billtype").toInt();
            const ChooserSearch &s = d.lastSearch();
            return OpenQuery(rows, queryRequest(0, 0, 58, 1,
                                                s.done ? openItemSearchCondition(company, side, s.text, s.from, s.to)
                                                       : openItemCondition(company, side)));
        },
    .minimumSize = {835, 500},
    .markButtons = true,
    .openRow =
        [](ChooserDialog &d, int row) {
            const RowSet &rows = d.rows();
            openSource(&d, sideOf(rows.value(row, u"billtype").toInt()), rows.value(row, u"chargetype").toInt(),
                       rows.value(row, u"referbillid").toLongLong());
        },
    .dateRangeCaption = "制单日期",
    .reachedFrom = "TForm_AC_Cash, TForm_AC_Cash_Edit1, TForm_AC_Counteract_hedging",
});

// ---------------------------------------------------------------- rebate bills

QVector<Choice> rebateChoices()
{
    QVector<Choice> out;
    for (bool payable : {false, true})
        for (const RebateKind &k : rebateKinds(payable))
            out << Choice{.text = QString::fromUtf8(k.caption), .value = k.number};
    return out;
}

// The kind box offers the kinds of the chosen side; keep selects the kind shown (the
// first of the side when it is not one of them).
void fillRebateKinds(BillForm &f, bool payable, int keep = -1)
{
    auto *box = qobject_cast<QComboBox *>(f.control(QStringLiteral("billtype")));
    if (!box)
        return;
    const QSignalBlocker quiet(box);
    box->clear();
    int index = 0;
    for (const RebateKind &k : rebateKinds(payable)) {
        if (k.number == keep)
            index = box->count();
        box->addItem(QString::fromUtf8(k.caption), k.number);
    }
    box->setCurrentIndex(index);
}

// An amount box left with no number or a negative one shows 0.
void normaliseAmount(BillForm &f, const QString &field)
{
    const std::optional<Decimal> d = Decimal::fromText(f.value(field).trimmed());
    if (!d || d->isNegative())
        f.setValue(field, QStringLiteral("0"));
}

QString checkRebate(BillForm &f, QString *field)
{
    if (f.value(QStringLiteral("companyid")).toLongLong() <= 0) {
        *field = QStringLiteral("companyid");
        return QStringLiteral("往来单位不能为空，请重新选择！");
    }
    const Decimal total = amountOf(f.value(QStringLiteral("totalamount")));
    if (!total.isPositive()) {
        *field = QStringLiteral("totalamount");
        return QStringLiteral("返利金额必须大于零，请重新输入");
    }
    if (amountOf(f.value(QStringLiteral("payamount"))) > total) {
        *field = QStringLiteral("payamount");
        return QStringLiteral("现结金额大于返利金额，请重新输入");
    }
    return {};
}

BillDecl rebateBill(bool editor)
{
    return {
        .formClass = editor ? "TForm_AC_Rebate_Edit1" : "TForm_AC_Rebate",
        .caption = editor ? "修改单据" : "补充返利开单",
        .heading = "补充返利开单",
        .family = 3,
        .kind = 2,
        .table = "ac_rebate",
        .key = "rebateid",
        .query = 156,
        .header = {{.field = "side",
                    .label = "返利方向：",
                    .kind = FieldKind::Choice,
                    .choices = {{.text = "计应收", .value = 0}, {.text = "计应付", .value = 1}},
                    .initial = "0",
                    .local = true},
                   {.field = "billtype",
                    .label = "单据类型：",
                    .kind = FieldKind::Choice,
                    .choices = rebateChoices(),
                    .initial = "0"},
                   {.field = "billdate", .label = "  制单日期：", .kind = FieldKind::Date},
                   {.field = "billcode", .label = "  单据编号：", .maxBytes = 50, .readOnly = true, .local = true},
                   {.field = "companyid",
                    .label = "往来单位：",
                    .redLabel = true,
                    .kind = FieldKind::Lookup,
                    .displayField = "by_company"},
                   balanceField(),
                   {.field = "totalamount",
                    .label = "返利金额：",
                    .redLabel = true,
                    .kind = FieldKind::Number,
                    .initial = "0"},
                   {.field = "payamount", .label = "现结金额：", .kind = FieldKind::Number, .initial = "0"},
                   frames::chargeTypeField(),
                   frames::invoiceKindField(),
                   frames::invoiceNoField(),
                   frames::departmentField(),
                   frames::salesmanField(),
                   {.field = "by_op", .label = "制单人：", .maxBytes = 50, .readOnly = true, .local = true},
                   frames::remarkField()},
        .rightItem = "23009",
        .auditRight = "2300907",
        .rightsOnClick = true,
        .mode = editor ? BillMode::Edit : BillMode::Entry,
        .pickers = {{.field = "companyid",
                     .profile = [editor](BillForm &f) { return companyProfile(f, !editor); },
                     .next = "totalamount"},
                    oneColumn("chargetypeid", 23, "该结算方式不存在，请重新选择！", "invoiceid"),
                    oneColumn("invoiceid", 13, "该发票类别不存在，请重新选择！", "invoiceno"),
                    oneColumn("departmentid", 25, "该业务部门不存在，请重新选择！", "salesmanid"),
                    frames::salesmanBox(QStringLiteral("remark"))},
        .headerColumns = 2,
        .viewOnlyCaption = "单据明细",
        .minimumSize = {600, 360},
        // A new bill (after a save, on 新单(&N)) keeps the side and the kind of the last one.
        .newBill =
            [](BillForm &f) {
                f.setValue(QStringLiteral("by_op"), clientContext().op().name);
                f.setProperty("proposedPartner", 0);
                const QVariant kept = f.property("keptKind");
                const bool payable = kept.isValid() && rebateIsPayable(kept.toInt());
                f.setValue(QStringLiteral("side"), payable ? QStringLiteral("1") : QStringLiteral("0"));
                fillRebateKinds(f, payable, kept.isValid() ? kept.toInt() : -1);
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                if (!openedSaved(f, header))
                    return;
                f.setProperty("proposedPartner", header.value(0, u"companyid"));
                const int kind = header.value(0, u"billtype").toInt();
                f.setValue(QStringLiteral("side"), rebateIsPayable(kind) ? QStringLiteral("1") : QStringLiteral("0"));
                fillRebateKinds(f, rebateIsPayable(kind), kind);
            },
        .fieldChanged =
            [](BillForm &f, const QString &field) {
                if (field == QLatin1String("side"))
                    fillRebateKinds(f, f.value(field) == QLatin1String("1"));
                if (field == QLatin1String("side") || field == QLatin1String("billtype"))
                    f.setProperty("keptKind", f.value(QStringLiteral("billtype")).toInt());
                else if (field == QLatin1String("totalamount") || field == QLatin1String("payamount"))
                    normaliseAmount(f, field);
                else if (field == QLatin1String("companyid")) {
                    PickerCombo *box = f.picker(field);
                    const qint64 now = box ? box->chosenId() : 0;
                    f.setValue(QStringLiteral("by_balance"),
                               now > 0 ? amountOf(box->chosenRow().value(QStringLiteral("balance"))).toString()
                                       : QStringLiteral("0"));
                    // Leaving the box of the partner just picked keeps what the clerk chose since.
                    if (now != f.property("proposedPartner").toLongLong())
                        proposeFromPartner(f, box ? box->chosenRow() : QVariantMap(), now);
                    f.setProperty("proposedPartner", now);
                }
            },
        // The partner and the amounts are checked before the texts' lengths.
        .beforeFieldChecks = [](BillForm &f, bool, QString *field) { return checkRebate(f, field); },
        // A save the server refused (or that failed on the way) leaves the clerk at the amount.
        .refusalFocus = "totalamount",
        .reachedFrom = editor ? "TForm_AC_Rebate_Query1, the open-item drill-downs" : "",
        .codeKind = 31,
    };
}

const BillRegistrar rebateEntry(rebateBill(false));
const BillRegistrar rebateEditor(rebateBill(true));

} // namespace

} // namespace vendrel::client::finance
