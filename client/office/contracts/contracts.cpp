// SPDX-License-Identifier: GPL-3.0-or-later
// The contracts: 合同拟订 (TForm_OA_DraftContract) and its editor
// (TForm_OA_DraftContract_Edit1) on the bill form frame, saved with the contract's
// document through AA_EditBillDoc; 合同查询 (TForm_OA_DraftContract_Query) on the bill
// list frame with 审核, 反审核, 删除, 打印 (print 1100), 修改单据 and 打开文档; and the
// contract picker 引用合同 (TForm_OA_DraftContract_Select1) of the repair, installation
// and retail sale registrations on the quoting picker.
//
// The forms: a sales contract (销售合同) lists goods from the goods chooser at the
// customer's price level, a repair or installation contract (维修合同, 安装合同) the
// customer's machines from the device chooser, each once; switching the type drops the
// rows and shows the type's columns; the editor keeps the type. A customer's pick fills
// his contact, terms and settlement data. The document (选择文档) is read whole at the
// save and sent by its upper-case file name; a stored one is only replaced, never sent
// again.
//
// Rules: the server keeps the code, the state, the approver and the document's name,
// type and size, and checks every save, approval, unapproval and deletion by its own
// right code; the picker lists only approved contracts of the caller's type in force
// on the server's day.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/fetchedfiles.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/sentfiles.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/otheroperations.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/quotepicker.h"
#include "client/frames/rowstyle.h"
#include "client/main/mainwindow.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>

namespace vendrel::client::office {

using frames::BillForm;
using frames::Column;
using frames::Display;
using frames::EditorField;
using frames::FieldKind;
using frames::PagedList;
using frames::PickerCombo;
using vendrel::client::FooterKind;

namespace {

constexpr int kContractQuery = 209, kRowsQuery = 210;
constexpr int kOfficeArea = 6;
constexpr int kContractBillKind = 39; // GetNewBillCode's kind of contracts
constexpr int kContractPrint = 1100;
constexpr int kSalesContract = 0;

const QString kBillType = QStringLiteral("billtype");
const QString kCustomer = QStringLiteral("customerid"), kSalesman = QStringLiteral("salesmanid"),
              kDepartment = QStringLiteral("departmentid");
const QString kStart = QStringLiteral("startdate"), kEnd = QStringLiteral("enddate");
const QString kNumber = QStringLiteral("contractno");
const QString kNoNumber = QStringLiteral("合同编号！");
const QString kDocument = QStringLiteral("Edit6");
const QString kDocumentWord = QStringLiteral("文档"); // as the refusal of a file too large names it
const QString kChooseDocument = QStringLiteral("Panel_HintDocButton");
const QString kChooseDocumentTip = QStringLiteral("点击选择文档");
const QString kNoStart = QStringLiteral("生效日期不能为空，请重新选择！");
const QString kNoEnd = QStringLiteral("截至日期不能为空，请重新选择！");
const QString kBadPeriod = QStringLiteral("时间不正确，请重新选择！");
const QString kNoSalesman = QStringLiteral("业务员不能为空，请重新选择！");
const QString kNoDocument = QStringLiteral("文档不存在，请重新选择！");
const QString kDocNameTooLong = QStringLiteral("文件名称太长，请修改文件名称！");
const QString kDocTypeTooLong = QStringLiteral("文件类型太长！");
const QString kDocSizeTooLong = QStringLiteral("文件大小太长！");
const QString kNoRows = QStringLiteral("明细不能为空，请新增！");
const QString kNoSerial = QStringLiteral("序列号1不能为空！");
const QString kChooseCustomer = QStringLiteral("请先选择客户名称！");
const QString kAskDeleteRow = QStringLiteral("是否确定删除数据？");
const QString kAskDeleteAll = QStringLiteral("是否确定删除所有数据？");
constexpr int kQuickAddedPriceIndex = 2; // a quick-added customer's goods prices: sprice

bool salesContract(BillForm &f) { return f.value(kBillType).toInt() == kSalesContract; }
void focusAfterFailure(BillForm &f);

// ---------------------------------------------------------------- the document

// The chosen document of this save, kept on the form: its path, upper-case name and
// extension (with the dot), and the size text.
struct ChosenDocument {
    QString path, name, type, size;
};

ChosenDocument documentOf(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return {path, info.fileName().toUpper(), suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper(),
            QString::number(info.size() / 1024) + QLatin1Char('K')};
}

QString chosenPath(const BillForm &f) { return f.property("documentPath").toString(); }

void chooseDocument(BillForm &f)
{
    const QString path = GetOpenFileName(&f, QStringLiteral("选择文档"));
    if (path.isEmpty())
        return;
    if (const std::optional<QString> tooLarge = tooLargeToSend(path, kDocumentWord)) {
        ShowMessage(&f, *tooLarge);
        return;
    }
    f.setProperty("documentPath", path);
    if (auto *box = f.findChild<QLineEdit *>(kDocument))
        box->setText(path);
    f.detail().grid()->setFocus();
}

frames::BillDocument sentDocument(BillForm &f)
{
    const QString path = chosenPath(f);
    if (path.isEmpty())
        return {};
    // A file that grew too large since it was chosen is not read.
    if (const std::optional<QString> tooLarge = tooLargeToSend(path, kDocumentWord)) {
        focusAfterFailure(f);
        return {.unreadable = true, .refusal = *tooLarge};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        focusAfterFailure(f);
        return {.unreadable = true};
    }
    return {.name = documentOf(path).name, .bytes = file.readAll()};
}

// ---------------------------------------------------------------- the rows

// The goods columns of a sales contract, the machine columns of the others.
bool goodsColumn(const QString &field)
{
    static const QStringList goods = {"by_no", "by_name", "by_brand", "by_repairtype", "by_modal", "by_unit"};
    return goods.contains(field);
}
bool machineColumn(const QString &field)
{
    static const QStringList machine = {"serviceqty", "by_servicetype", "by_repairmodal",
                                        "by_face",    "by_sn1",         "by_sn2"};
    return machine.contains(field);
}

void showTypeColumns(BillForm &f)
{
    const bool sales = salesContract(f);
    const QVector<Column> &columns = f.detail().declaration().columns;
    for (int c = 0; c < columns.size(); ++c) {
        const QString &field = columns[c].field;
        f.detail().grid()->setColumnVisible(c, goodsColumn(field) ? sales : machineColumn(field) ? !sales : true);
    }
}

QString serviceTypeName(int type)
{
    return type == 0 ? QStringLiteral("全免") : type == 1 ? QStringLiteral("免材料费") : QStringLiteral("免服务费");
}

bool holds(const RowSet &rows, const QString &key, const QVariant &id)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, key).toLongLong() == id.toLongLong())
            return true;
    return false;
}

// A new row of the chooser's row: the ids and texts copied, both prices, no service
// limit, 全免.
void appendRow(BillForm &f, const QVector<std::pair<QString, QVariant>> &values, double price)
{
    RowSet &rows = f.detail().rows();
    const int r = rows.appendRow();
    for (const auto &[field, v] : values)
        if (rows.fieldIndex(field) >= 0)
            rows.setValue(r, field, v);
    rows.setValue(r, u"oldprice", price);
    rows.setValue(r, u"newprice", price);
    rows.setValue(r, u"serviceqty", 0);
    rows.setValue(r, u"servicetype", 0);
    rows.setValue(r, u"by_servicetype", serviceTypeName(0));
    f.postRow(r);
}

// A goods row's price: the customer's history price, his level's column, or 0.
double goodsPrice(BillForm &f, const RowSet &picked, int r, qint64 customer)
{
    const QString field = GetPriceFieldName(f.property("priceIndex").toInt());
    if (field.isEmpty())
        return 0;
    if (field == QLatin1String("historyprice")) {
        if (!QueryGoodsPrices(0, 3, 0, picked.value(r, u"goodsid").toLongLong(), customer))
            return 0;
        return clientContext().cltCDS2.isEmpty() ? 0 : clientContext().cltCDS2.value(0, u"price").toDouble();
    }
    return picked.fieldIndex(field) >= 0 ? picked.value(r, field).toDouble() : 0;
}

void addGoods(BillForm &f, qint64 customer)
{
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_GoodsItem_Select1"),
                                       {{QStringLiteral("useStore"), false}, {QStringLiteral("BrandFilter"), 0}},
                                       QStringLiteral("选择产品"));
    const RowSet *picked = w ? w->findChild<RowSet *>(QStringLiteral("ClientDataSet1")) : nullptr;
    if (!picked || !w->property("picked").toBool())
        return;
    RowSet &rows = f.detail().rows();
    rows.disableControls();
    for (int r = 0; r < picked->rowCount(); ++r) {
        if (!picked->value(r, u"selectflag").toBool() ||
            holds(rows, QStringLiteral("goodsid"), picked->value(r, u"goodsid")))
            continue;
        appendRow(f,
                  {{QStringLiteral("goodsid"), picked->value(r, u"goodsid")},
                   {QStringLiteral("by_no"), picked->value(r, u"tablecode")},
                   {QStringLiteral("by_name"), picked->value(r, u"name")},
                   {QStringLiteral("by_brand"), picked->value(r, u"by_goodsbrand")},
                   {QStringLiteral("by_repairtype"), picked->value(r, u"by_goodstype")},
                   {QStringLiteral("by_modal"), picked->value(r, u"goodsmodal")},
                   {QStringLiteral("by_unit"), picked->value(r, u"by_goodsunit")}},
                  goodsPrice(f, *picked, r, customer));
    }
    rows.enableControls();
}

void addMachines(BillForm &f, qint64 customer)
{
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Devicedetail_Select1"),
                                       {{QStringLiteral("CustomerId"), customer}}, QStringLiteral("选择机器档案"));
    auto *list = qobject_cast<PagedList *>(w.get());
    if (!list || !list->property("Confirmed").toBool())
        return;
    const RowSet &picked = list->rows();
    RowSet &rows = f.detail().rows();
    for (int r = 0; r < picked.rowCount(); ++r) {
        if (!list->isMarked(r) || holds(rows, QStringLiteral("devicedetailid"), picked.value(r, u"devicedetailid")))
            continue;
        appendRow(f,
                  {{QStringLiteral("devicedetailid"), picked.value(r, u"devicedetailid")},
                   {QStringLiteral("by_repairmodal"), picked.value(r, u"by_repairmodal")},
                   {QStringLiteral("by_face"), picked.value(r, u"face")},
                   {QStringLiteral("by_sn1"), picked.value(r, u"sn1")},
                   {QStringLiteral("by_sn2"), picked.value(r, u"sn2")}},
                  0);
    }
}

// 新增明细: goods or machines by the contract's type, once the customer is chosen.
void addRows(BillForm &f)
{
    // The machines listed are the customer's, the goods priced for him: a name typed in the
    // box and not picked is settled first (新增明细's key leaves the focus there).
    if (!frames::settleBoxes(f, {kCustomer}))
        return;
    const qint64 customer = f.value(kCustomer).toLongLong();
    if (customer == 0) {
        ShowMessage(&f, kChooseCustomer);
        if (QWidget *box = f.control(kCustomer))
            box->setFocus();
        return;
    }
    if (salesContract(f))
        addGoods(f, customer);
    else
        addMachines(f, customer);
}

void deleteRows(BillForm &f, bool all)
{
    RowSet &rows = f.detail().rows();
    if (rows.isEmpty() || !AskYesNo(&f, all ? kAskDeleteAll : kAskDeleteRow, QStringLiteral("询问")))
        return;
    if (!all)
        return f.detail().deleteCurrentRow();
    rows.disableControls();
    while (!rows.isEmpty())
        rows.deleteRow(rows.rowCount() - 1);
    rows.enableControls();
}

// The service mode of a machine row through 选择服务方式.
void chooseServiceType(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    if (row < 0 || row >= rows.rowCount() || rows.value(row, u"devicedetailid").toLongLong() <= 0 || f.audited() ||
        f.viewOnly())
        return;
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Servicetype_Select1"), {},
                                       QStringLiteral("选择服务方式"));
    if (!w || !w->property("confirmed").toBool())
        return;
    const int type = w->property("serviceType").toInt();
    rows.setValue(row, u"servicetype", type);
    rows.setValue(row, u"by_servicetype", serviceTypeName(type));
    f.postRow(row);
}

// ---------------------------------------------------------------- the header

// A customer's row: his contact, terms and settlement data (none where he has none, so
// that nothing of another customer stays); his price level for goods. The drop-down
// names his department departmentid, the customer chooser by_departmentid.
void takeCustomerRow(BillForm &f, const QVariantMap &row, const QString &departmentField)
{
    auto chosen = [&](const QString &field, const QString &idField, const char *text) {
        const qint64 id = qMax<qint64>(0, row.value(idField).toLongLong());
        f.setChosen(field, id, id > 0 ? row.value(QString::fromLatin1(text)).toString() : QString());
    };
    chosen(QStringLiteral("invoiceid"), QStringLiteral("invoiceid"), "by_invoice");
    chosen(QStringLiteral("chargetypeid"), QStringLiteral("chargetypeid"), "by_chargetype");
    chosen(kDepartment, departmentField, "by_department");
    chosen(kSalesman, kSalesman, "by_salesman");
    for (const char *field : {"linkman", "fax", "adr", "e_mail", "content"})
        f.setValue(QString::fromLatin1(field), row.value(QString::fromLatin1(field)).toString());
    f.setValue(QStringLiteral("phone"), frames::customerPhoneText(row.value(QStringLiteral("phone")).toString(),
                                                                  row.value(QStringLiteral("mobile")).toString()));
    f.setProperty("priceIndex", row.value(QStringLiteral("sprice")).toInt());
}

void takeCustomer(BillForm &f)
{
    const QVariantMap row = f.picker(kCustomer)->chosenRow();
    if (!row.isEmpty())
        takeCustomerRow(f, row, kDepartment);
}

bool headerEditable(BillForm &f) { return !f.audited() && !f.viewOnly(); }

// The link panel 客户名称: the customer chooser; his row as a pick's.
void chooseContractCustomer(BillForm &f)
{
    if (!headerEditable(f))
        return;
    const std::optional<QVariantMap> row = frames::chooseCustomer(&f);
    if (!row)
        return;
    f.setChosen(kCustomer, row->value(QStringLiteral("companyid")).toLongLong(),
                row->value(QStringLiteral("name")).toString());
    takeCustomerRow(f, *row, QStringLiteral("by_departmentid"));
    if (auto *box = qobject_cast<QComboBox *>(f.control(kCustomer))) {
        box->setFocus();
        if (QLineEdit *e = box->lineEdit())
            e->end(false);
    }
}

// Leaving the customer box with a typed name that is not on file: the quick add (a
// customer and member) when the clerk wants it, at the price level 2; else the box is
// cleared.
void offerNewCustomer(BillForm &f, PickerCombo &box)
{
    if (frames::offerNewCustomer(f, box, kCustomer, true))
        f.setProperty("priceIndex", kQuickAddedPriceIndex);
}

// The label of 客户名称 becomes the link panel of the customer chooser.
void installCustomerLink(BillForm &f)
{
    auto *label = f.findChild<QLabel *>(QStringLiteral("label_customerid"));
    if (!label)
        return;
    label->setObjectName(QStringLiteral("Panel_HintCustomer"));
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setAlignment(Qt::AlignCenter);
    InstallHintBalloon(label, QStringLiteral("点击查询详细客户资料"), &f);
    BillForm *form = &f;
    InstallHintPanel(label, [form] { chooseContractCustomer(*form); });
}

// After a refused or failed save the clerk starts again at the contract's type, or in
// the editor (whose type is fixed) at its number.
void focusAfterFailure(BillForm &f)
{
    QWidget *type = f.control(kBillType);
    QWidget *target = type && type->isEnabled() ? type : f.control(kNumber);
    if (target)
        target->setFocus();
}

void contractFieldChanged(BillForm &f, const QString &field)
{
    if (field == kBillType) {
        f.reloadRows(); // a new contract's: none
        showTypeColumns(f);
    } else if (field == kCustomer) {
        takeCustomer(f);
    } else if (field == kSalesman) {
        const QVariantMap row = f.picker(kSalesman)->chosenRow();
        if (f.picker(kSalesman)->chosenId() != 0 && row.value(kDepartment).toLongLong() > 0)
            f.setChosen(kDepartment, row.value(kDepartment).toLongLong(),
                        row.value(QStringLiteral("by_department")).toString());
    }
}

void installServiceButton(BillForm &f)
{
    if (f.property("serviceButton").toBool())
        return;
    f.setProperty("serviceButton", true);
    installCustomerLink(f);
    f.detail().setFocusProxy(f.detail().grid()); // the customer's Enter goes on to the rows
    // The contact's last box (E_mial) goes on to the rows as well, past the read-only
    // document box and the other page's terms.
    BillForm *form = &f;
    if (QWidget *mail = f.control(QStringLiteral("e_mail")))
        (new EnterChain(&f))->link(mail, [form] { return static_cast<QWidget *>(form->detail().grid()); });
    frames::CellButtons::install(f.detail().grid(), {{QStringLiteral("by_servicetype"), QStringLiteral("选择服务方式"),
                                                      [form](int row) { chooseServiceType(*form, row); }}});
}

// 条款内容 keeps a few lines of the terms in sight and scrolls the rest, so that the rows
// under the header keep the height of the form.
void fitTerms(BillForm &f)
{
    if (auto *terms = qobject_cast<QPlainTextEdit *>(f.control(QStringLiteral("content"))))
        terms->setMaximumHeight(4 * terms->fontMetrics().lineSpacing() + 2 * terms->frameWidth() + 8);
}

void startContract(BillForm &f)
{
    f.setValue(QStringLiteral("by_op"), clientContext().op().name);
    f.setProperty("documentPath", QString());
    installServiceButton(f);
    fitTerms(f);
    showTypeColumns(f);
    if (QWidget *type = f.control(kBillType))
        type->setFocus();
}

void loadContract(BillForm &f, const RowSet &head)
{
    f.setValue(QStringLiteral("by_op"), head.value(0, u"by_op").toString());
    f.setProperty("documentPath", QString());
    // Goods added to a loaded contract take its customer's price level, as on the
    // drafting form: at level 0 they came in at 0, which a sale quoting the contract sells at.
    f.setProperty("priceIndex", head.value(0, u"by_sprice").toInt());
    if (auto *box = f.findChild<QLineEdit *>(kDocument))
        box->setText(head.value(0, u"filename").toString());
    if (QWidget *type = f.control(kBillType))
        type->setEnabled(false); // a contract keeps its type
    installServiceButton(f);
    fitTerms(f);
    showTypeColumns(f);
    if (auto *number = qobject_cast<QLineEdit *>(f.control(QStringLiteral("contractno")))) {
        number->setFocus();
        number->end(false);
    }
}

// The checks before the header fields' lengths, in the form's order: the number, the
// period, the salesman and a document chosen for this save.
QString contractFirstChecks(BillForm &f, bool, QString *field)
{
    const QDate start = QDate::fromString(f.value(kStart), QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(f.value(kEnd), QStringLiteral("yyyy-MM-dd"));
    const auto at = [field](const QString &where, const QString &why) {
        *field = where;
        return why;
    };
    if (f.value(kNumber).isEmpty())
        return at(kNumber, kNoNumber);
    if (!start.isValid())
        return at(kStart, kNoStart);
    if (!end.isValid())
        return at(kEnd, kNoEnd);
    if (start >= end)
        return at(kStart, kBadPeriod);
    if (f.value(kSalesman).toLongLong() == 0)
        return at(kSalesman, kNoSalesman);
    if (const QString path = chosenPath(f); !path.isEmpty()) {
        const ChosenDocument d = documentOf(path);
        const QString why = !QFileInfo::exists(path)             ? kNoDocument
                            : frames::codePageBytes(d.name) > 50 ? kDocNameTooLong
                            : frames::codePageBytes(d.type) > 50 ? kDocTypeTooLong
                            : frames::codePageBytes(d.size) > 50 ? kDocSizeTooLong
                                                                 : QString();
        // The document box is read-only: 选择文档 takes the focus, to choose again.
        if (!why.isEmpty())
            if (QWidget *choose = f.findChild<QWidget *>(kChooseDocument))
                choose->setFocus();
        return why;
    }
    return {};
}

// The checks after the header fields' lengths: the rows, which then take the focus.
// A price or a number of services emptied in its cell is one of 0, as the footers sum it
// and a new row is stored (a change would send it as none, which the row cannot hold).
QString postContractRow(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    for (const char16_t *field : {u"oldprice", u"newprice", u"serviceqty"})
        if (rows.fieldIndex(QStringView(field)) >= 0 &&
            rows.value(row, QStringView(field)).toString().trimmed().isEmpty())
            rows.setValue(row, QStringView(field), 0);
    return {};
}

QString beforeContractSave(BillForm &f, bool, QString *field)
{
    RowSet &rows = f.detail().rows();
    const QString why = rows.rowCount() == 0 ? kNoRows
                        : !salesContract(f) && rows.currentRow() >= 0 && rows.fieldValue(u"by_sn1").toString().isEmpty()
                            ? kNoSerial
                            : QString();
    if (!why.isEmpty())
        *field = frames::kDetailField;
    return why;
}

QVector<EditorField> contractHeader()
{
    auto text = [](const char *field, const char *label, int bytes, const char *tooLong) {
        return EditorField{.field = QString::fromLatin1(field),
                           .label = QString::fromUtf8(label),
                           .maxBytes = bytes,
                           .omitWhenEmpty = true,
                           .tooLongText = QString::fromUtf8(tooLong)};
    };
    auto box = [](const char *field, const char *label, const char *display) {
        return EditorField{.field = QString::fromLatin1(field),
                           .label = QString::fromUtf8(label),
                           .kind = FieldKind::Lookup,
                           .displayField = QString::fromLatin1(display)};
    };
    return {
        {.field = "billdate", .label = "  制单日期：", .kind = FieldKind::Date},
        {.field = "billcode", .label = "  单据编号：", .readOnly = true},
        {.field = "by_op", .label = "  制单人：", .readOnly = true, .local = true},
        {.field = kBillType,
         .label = "合同类型：",
         .kind = FieldKind::Choice,
         .choices = {{"销售合同", 0}, {"维修合同", 1}, {"安装合同", 2}},
         .initial = "销售合同"},
        {.field = kNumber,
         .label = "合同编号：",
         .maxBytes = 20,
         .required = true,
         .emptyText = kNoNumber,
         .tooLongText = "合同编号太长！"},
        {.field = kStart, .label = "生效日期：", .kind = FieldKind::Date},
        {.field = kEnd, .label = "截至日期：", .kind = FieldKind::Date},
        box("customerid", "客户名称：", "by_customer"),
        text("linkman", "代表：", 50, "代表太长！"),
        text("phone", "电话：", 50, "电话太长！"),
        text("fax", "传真：", 50, "传真太长！"),
        {.field = "adr",
         .label = "地址：",
         .maxBytes = 100,
         .omitWhenEmpty = true,
         .tooLongText = "地址太长！",
         .pickForm = "TForm_AA_Adr_Select1",
         .pickProperty = "addressText",
         .pickCaption = "选择地址",
         .pickButton = "Panel_HintAdr",
         .pickHint = "点击选择详细地址"},
        text("e_mail", "E_mial：", 50, "E_mail太长！"),
        {.field = kDocument, .label = "选择文档：", .readOnly = true, .local = true},
        {.field = "content",
         .label = "条款内容：",
         .kind = FieldKind::Memo,
         .maxBytes = 4000,
         .omitWhenEmpty = true,
         .tooLongText = "条款内容太长！"},
        box("salesmanid", "业务员：", "by_salesman"),
        box("departmentid", "业务部门：", "by_department"),
        {.field = "amount",
         .label = "费用合计：",
         .kind = FieldKind::Number,
         .initial = "0",
         .zeroWhenInvalid = true,
         .repairBeforeSave = true,
         .insertOmits = "0"},
        {.field = "nowamount",
         .label = "现结金额：",
         .kind = FieldKind::Number,
         .initial = "0",
         .zeroWhenInvalid = true,
         .repairBeforeSave = true,
         .insertOmits = "0"},
        box("invoiceid", "发票类别：", "by_invoice"),
        text("invoiceno", "发票号码：", 50, "发票号码太长！"),
        box("chargetypeid", "结算方式：", "by_chargetype"),
        {.field = "chargedate", .label = "结算日期：", .kind = FieldKind::Date},
        text("remark", "备注：", 500, "备注内容太长！"),
    };
}

// The rows' columns in the grid's order; the cells a user types are editable.
QVector<Column> rowColumns(bool editable)
{
    QVector<Column> c{
        {.field = "by_no", .title = "编号", .width = 100, .footer = FooterKind::Text, .footerText = "合计"},
        {.field = "by_name", .title = "名称", .width = 120},
        {.field = "oldprice", .title = "原价", .width = 60, .footer = FooterKind::Sum},
        {.field = "newprice", .title = "现价", .width = 60, .footer = FooterKind::Sum},
        {.field = "affix", .title = "附件", .width = 100},
        {.field = "serviceqty", .title = "服务次数", .width = 60},
        {.field = "by_servicetype", .title = "服务方式", .width = 70},
        {.field = "remark", .title = "备注", .width = 150},
        {.field = "by_brand", .title = "品牌", .width = 70},
        {.field = "by_repairtype", .title = "类别", .width = 70},
        {.field = "by_modal", .title = "规格型号", .width = 90},
        {.field = "by_unit", .title = "单位", .width = 40},
        {.field = "by_repairmodal", .title = "机器型号", .width = 90},
        {.field = "by_face", .title = "机器外观", .width = 70},
        {.field = "by_sn1", .title = "序列号1", .width = 100},
        {.field = "by_sn2", .title = "序列号2", .width = 100}};
    static const QStringList typed = {"oldprice", "newprice", "affix", "serviceqty", "remark"};
    for (Column &col : c)
        col.editable = editable && typed.contains(col.field);
    return c;
}

QVector<frames::BillPicker> contractPickers()
{
    frames::BillPicker customer{.field = kCustomer,
                                .profile =
                                    [](BillForm &f) {
                                        frames::PickerProfile p = frames::PickerProfile::companies(
                                            frames::CompanyColumns::Customer,
                                            QStringLiteral("a.useflag=0 and a.customer=1 and a.companyid>1"),
                                            QString());
                                        p.leftUnchosen = [&f](PickerCombo &box) { offerNewCustomer(f, box); };
                                        return p;
                                    },
                                .next = QStringLiteral("oa_draftcontractdetail")};
    const frames::BillPicker salesman = frames::salesmanBox(kDepartment);
    return {customer, salesman,
            frames::oneColumnBox(kDepartment, 25, QStringLiteral("该业务部门不存在，请重新选择！"),
                                 QStringLiteral("amount")),
            frames::oneColumnBox(QStringLiteral("invoiceid"), 13, QStringLiteral("该发票类别不存在，请重新选择！"),
                                 QStringLiteral("invoiceno")),
            frames::oneColumnBox(QStringLiteral("chargetypeid"), 23, QStringLiteral("该结算方式不存在，请重新选择！"),
                                 QStringLiteral("chargedate"))};
}

// The strip under the rows: 新增明细, 删除明细 and 选择文档, and on the drafting form the
// note on the service count.
QWidget *rowStrip(BillForm &f, bool edit)
{
    auto *strip = new QWidget(&f);
    auto *lay = new QHBoxLayout(strip);
    lay->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char *, const char *> buttons[] = {
        {"N1", "SpeedButton1"}, {"N3", "SpeedButton2"}, {"Panel_HintDoc", "Panel_HintDocButton"}};
    for (const auto &[command, name] : buttons)
        lay->addWidget(f.commandButton(QString::fromLatin1(command), QString::fromLatin1(name), strip));
    InstallHintBalloon(strip->findChild<QWidget *>(kChooseDocument), kChooseDocumentTip, &f);
    if (!edit) {
        auto *note = new QLabel(QStringLiteral("*服务次数为0时，不限次数，按合同有效期来。"), strip);
        note->setStyleSheet(QStringLiteral("color: gray"));
        lay->addWidget(note);
    }
    lay->addStretch();
    return strip;
}

frames::BillDecl contractBill(bool edit)
{
    frames::BillDecl d{
        .formClass = edit ? "TForm_OA_DraftContract_Edit1" : "TForm_OA_DraftContract",
        .caption = edit ? "修改单据" : "合同拟订",
        .heading = "合同拟订",
        .family = 9,
        .kind = 0,
        .area = kOfficeArea,
        .table = "oa_draftcontract",
        .key = "draftcontractid",
        .query = kContractQuery,
        .header = contractHeader(),
        .detail = {.table = "oa_draftcontractdetail",
                   .key = "draftcontractdetailid",
                   .link = "draftcontractid",
                   .query = kRowsQuery,
                   .columns = rowColumns(true)},
        .rightItem = edit ? "24029" : "24028", // add 2402803, change 2402904
        .auditRight = edit ? "2402907" : "2402807",
        .rightsOnClick = true,
        .mode = edit ? frames::BillMode::Edit : frames::BillMode::Entry,
        .pickers = contractPickers(),
        .headerColumns = 4,
        .minimumSize = {835, 500},
        .newBill = startContract,
        .loaded = loadContract,
        .fieldChanged = contractFieldChanged,
        .rowPost = postContractRow,
        .beforeSave = beforeContractSave,
        .beforeFieldChecks = contractFirstChecks,
        .answered =
            [](BillForm &f, bool, const frames::WriteAnswer &a) {
                if (!a.ok)
                    focusAfterFailure(f);
            },
        .document = sentDocument,
        .panel = [edit](BillForm &f) { return rowStrip(f, edit); },
        .reachedFrom = edit ? "TForm_OA_DraftContract_Query" : "",
        .codeKind = kContractBillKind,
    };
    auto command = [](const char *name, const char *caption, QKeySequence keys, void (*run)(BillForm &)) {
        return frames::Command{.name = QString::fromLatin1(name),
                               .caption = QString::fromUtf8(caption),
                               .shortcut = keys,
                               .needsRow = false,
                               .run = [run](frames::FrameWindow &w) {
                                   if (auto *f = qobject_cast<BillForm *>(&w); f && !f->audited() && !f->viewOnly())
                                       run(*f);
                               }};
    };
    d.commands << command("N1", "新增明细", QKeySequence(Qt::CTRL | Qt::Key_N), addRows)
               << command("N3", "删除明细", QKeySequence(Qt::CTRL | Qt::Key_D),
                          [](BillForm &f) { deleteRows(f, false); })
               << command("N4", "全部删除", QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                          [](BillForm &f) { deleteRows(f, true); })
               << command("Panel_HintDoc", "选择文档", {}, chooseDocument);
    return d;
}

const frames::BillRegistrar draft(contractBill(false));
const frames::BillRegistrar editor(contractBill(true), QStringLiteral("TForm_OA_DraftContract_Query"));

// ---------------------------------------------------------------- the query and the picker

QString rowsExist(const char *table, const char *join, const char *match)
{
    return QStringLiteral(" exists (select 1 from oa_draftcontractdetail x left join %1 y on x.%2=y.%2 where "
                          "a.draftcontractid=x.draftcontractid and %3)")
        .arg(QString::fromLatin1(table), QString::fromLatin1(join), QString::fromLatin1(match));
}

QVector<frames::SearchMode> contractSearchModes()
{
    return {
        {.caption = "按合同类型查询", .condition = " dbo.aa_getbilltype(32,a.billtype) like '%%1%'"},
        {.caption = "按合同编号查询", .condition = " a.contractno like '%%1%'"},
        {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
        {.caption = "按制单人查询", .condition = frames::nameSearch("b")},
        {.caption = "按开始日期查询", .condition = " convert(varchar,a.startdate,20) like '%%1%'"},
        {.caption = "按截至日期查询", .condition = " convert(varchar,a.enddate,20) like '%%1%'"},
        {.caption = "按客户名称查询", .condition = frames::nameSearch("c")},
        {.caption = "按法人查询", .condition = " a.linkman like '%%1%'"},
        {.caption = "按电话查询", .condition = " a.phone like '%%1%'"},
        {.caption = "按传真查询", .condition = " a.fax like '%%1%'"},
        {.caption = "按地址查询", .condition = " a.adr like '%%1%'"},
        {.caption = "按E_mail查询", .condition = " a.e_mail like '%%1%'"},
        {.caption = "按部门查询", .condition = frames::nameSearch("d")},
        {.caption = "按业务员查询", .condition = frames::nameSearch("e")},
        {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%'"},
        {.caption = "按审核人查询", .condition = frames::nameSearch("f")},
        {.caption = "按发票类型查询", .condition = frames::nameSearch("g")},
        {.caption = "按发票号码查询", .condition = " a.invoiceno like '%%1%'"},
        {.caption = "按结算方式查询", .condition = frames::nameSearch("h")},
        {.caption = "按结算日期查询", .condition = " convert(varchar,a.chargedate,23) like '%%1%'"},
        {.caption = "按条款内容查询", .condition = " a.content like '%%1%'"},
        {.caption = "按备注查询", .condition = " a.remark like '%%1%'"},
        {.caption = "按产品编号查询", .condition = rowsExist("aa_goods", "goodsid", "y.tablecode like '%%1%'")},
        {.caption = "按产品名称查询",
         .condition = rowsExist("aa_goods", "goodsid", "(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按产品规格查询", .condition = rowsExist("aa_goods", "goodsid", "y.goodsmodal like '%%1%'")},
        {.caption = "按机器序列号1查询",
         .condition = rowsExist("aa_devicedetail", "devicedetailid", "y.sn1 like '%%1%'")},
        {.caption = "按机器序列号2查询",
         .condition = rowsExist("aa_devicedetail", "devicedetailid", "y.sn2 like '%%1%'")},
        {.caption = "显示全部"},
    };
}

QVector<Column> contractColumns()
{
    return {{.field = "by_billtype", .title = "合同类型", .width = 60},
            {.field = "contractno", .title = "合同编号", .width = 100},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "startdate", .title = "开始日期", .width = 70, .display = Display::Date},
            {.field = "enddate", .title = "截至日期", .width = 70, .display = Display::Date},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "linkman", .title = "法人", .width = 60, .sortable = false},
            {.field = "phone", .title = "电话", .width = 90, .sortable = false},
            {.field = "fax", .title = "传真", .width = 90, .sortable = false},
            {.field = "adr", .title = "地址", .width = 150, .sortable = false},
            {.field = "e_mail", .title = "E_mail", .width = 100, .sortable = false},
            {.field = "amount", .title = "应结金额", .width = 70, .sortable = false},
            {.field = "nowamount", .title = "现结金额", .width = 70, .sortable = false},
            {.field = "by_invoice", .title = "发票类型", .width = 70, .sortable = false},
            {.field = "invoiceno", .title = "发票号码", .width = 90, .sortable = false},
            {.field = "by_chargetype", .title = "结算方式", .width = 70, .sortable = false},
            {.field = "chargedate", .title = "结算日期", .width = 70, .display = Display::Date, .sortable = false},
            {.field = "by_department", .title = "业务部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 125},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "content", .title = "条款内容", .width = 200, .sortable = false},
            {.field = "remark", .title = "备注", .width = 200}};
}

// Unapproved contracts red, also when selected.
frames::RowPainter contractPainter()
{
    auto open = [](const RowSet &rows, int row) { return rows.value(row, u"billstate").toInt() == 0; };
    return {.stripe = frames::listStripe(),
            .text = [open](const RowSet &rows, int row) { return open(rows, row) ? QColor(Qt::red) : QColor(); },
            .selectionText = [open](const RowSet &rows,
                                    int row) { return open(rows, row) ? QColor(Qt::red) : QColor(Qt::white); }};
}

bool printContract(PagedList &list, qint64 id)
{
    return PrintReport(0, int(id), QString(), kContractPrint, &list).done();
}

// 打开文档: the stored document into the client's Tmp folder, under the name part
// only of the name the server answers with it, then opened by the desktop.
void openDocument(PagedList &list)
{
    const RowSet &rows = list.rows();
    const QString name = rows.fieldValue(u"filename").toString();
    if (rows.isEmpty() || name.isEmpty())
        return;
    QVariant bytes;
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({QStringLiteral("5"), rows.fieldValue(u"draftcontractid").toString()});
        return d.AA_ViewPic(in, bytes, res);
    });
    if (!a.ok || a.text(0).toInt() == 0)
        return;
    // The server names the bytes it answers: another clerk may have replaced the
    // document, a PDF for a Word file, since the list was read.
    const QString answered = a.text(2);
    const QString target =
        writeFetchedDocument(clientTmpFolder(), answered.isEmpty() ? name : answered, bytes.toByteArray());
    if (!target.isEmpty())
        OpenDesktopUrl(QUrl::fromLocalFile(target));
}

// 其它操作 after 打印: the list's popup menu under the button.
void addOtherActions(PagedList &list, QBoxLayout *bar)
{
    bar->addWidget(frames::otherOperationsButton(list, QStringLiteral("SpdOperator"), bar->parentWidget()));
}

void applyDocumentAction(PagedList &list)
{
    const bool stored = !list.rows().isEmpty() && !list.rows().fieldValue(u"filename").toString().isEmpty();
    list.setCommandEnabled(QStringLiteral("N7"), stored);
}

const frames::BillListRegistrar query({
    .list = {.formClass = "TForm_OA_DraftContract_Query",
             .caption = "合同查询",
             .query = kContractQuery,
             .key = "draftcontractid",
             .rightItem = "24029",
             .columns = contractColumns(),
             .searchModes = contractSearchModes(),
             .commands = {{.name = "N7",
                           .caption = "打开文档",
                           .run = [](frames::FrameWindow &w) { openDocument(static_cast<PagedList &>(w)); }}},
             .exportRight = "2402902", // 导出Excel asks no right beyond the list's own (06 is 打印)
             .extendTop = addOtherActions,
             .painter = contractPainter()},
    .family = 9,
    .kind = 0,
    .area = kOfficeArea,
    .unauditKind = 1,
    .deleteKind = 2,
    .deleteOperation = 5,
    .noun = "单据",
    .rows = {.caption = "产品明细", .query = kRowsQuery, .columns = rowColumns(false)},
    .editorClass = "TForm_OA_DraftContract_Edit1",
    .auditRight = "2402907",
    .unauditRight = "2402908",
    .deleteRight = "2402905",
    .printRight = "2402906",
    .print = printContract,
    .logKind = 31,
    .actionsApplied = applyDocumentAction,
});

// The picker's contracts: approved, of the caller's type (ContractType, or ContractKind),
// in force on the server's day, by which the registrations' saves take a contract (a
// workstation whose clock is a day off would offer a contract that the save refuses and
// hide one that it takes): its first day not after that day, its last not before.
QString pickableContracts(const QWidget &picker)
{
    const QVariant type =
        picker.property("ContractType").isValid() ? picker.property("ContractType") : picker.property("ContractKind");
    return QStringLiteral(" and a.billstate=1 and a.billtype=%1 and "
                          "convert(varchar,a.startdate,23)<=convert(varchar,getdate(),23) and "
                          "convert(varchar,a.enddate,23)>=convert(varchar,getdate(),23)")
        .arg(type.toInt());
}

QVector<frames::SearchMode> pickerSearchModes()
{
    QVector<frames::SearchMode> m = contractSearchModes();
    return m;
}

const frames::QuotePickerRegistrar picker({
    .formClass = "TForm_OA_DraftContract_Select1",
    .caption = "引用合同",
    .headers = {.query = kContractQuery,
                .key = "draftcontractid",
                .columns = contractColumns(),
                .searchModes = pickerSearchModes(),
                .painter = contractPainter()},
    .clause = pickableContracts,
    .rowsQuery = kRowsQuery,
    .rowsCondition = " a.draftcontractid=%1",
    .rowsCaption = "产品明细",
    .rowColumns = rowColumns(false),
    .reachedFrom = "TForm_SS_Sale1, TForm_RP_Reg and TForm_IS_Reg",
    .walkerArgs = {{"ContractType", 1}},
    .pickOnHeaderDoubleClick = true,
});

} // namespace

} // namespace vendrel::client::office
