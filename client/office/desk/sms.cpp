// SPDX-License-Identifier: GPL-3.0-or-later
// Text messages: the sending dialogs (one number, the ticked rows of a list, the
// technicians of a work order), which queue through OA_Mysms; the templates and the
// automatic rules; and the SMS query over the queue. Nothing here sends a message: the
// SMS agent reads the queue (docs/sms-queue.md).
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/helplink.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/session/appsrvdisp.h"
#include "common/sms.h"
#include "common/text.h"
#include "platform/net/socketconnection.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace vendrel::client::office {

namespace {

using frames::Column;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;
using frames::WriteAnswer;

const QString kNoRight = QStringLiteral("您没有此项权限，请联系管理员！");
const QString kNoText = QStringLiteral("发送内容不能为空，请重新输入！");
const QString kTooLong = QStringLiteral("发送内容不能超过500个字符，请重新输入！");
const QString kQueued = QStringLiteral("加入发送队列成功！");
const QString kSendFailed = QStringLiteral("发送失败！");
const QString kNoTechnician = QStringLiteral("请选择技术员！");
const QString kSplitHint = QStringLiteral("提示：超过70个字符系统将自动拆分为多条短信发送！");
const QString kDeleteAsk = QStringLiteral("是否确定删除数据？");
const QString kDeleteFailed = QStringLiteral("删除失败！");
const QString kResent = QStringLiteral("重新发送成功！");
const QString kSaveFailed = QStringLiteral("保存失败！");
constexpr int kMaxBytes = 500;

// The opener's values of the thirteen placeholders: PlaceholderTexts, else the three a
// list knows (CustomerName, Linkman, Adr).
QStringList placeholderValues(const QVariantMap &args)
{
    QStringList values = args.value(QStringLiteral("PlaceholderTexts")).toStringList();
    values.resize(13);
    for (const auto &[index, name] : {std::pair{0, "CustomerName"}, std::pair{1, "Linkman"}, std::pair{3, "Adr"}})
        if (values[index].isEmpty())
            values[index] = args.value(QString::fromLatin1(name)).toString();
    return values;
}

} // namespace

// The checks of a message before it is queued: the text without line breaks, empty
// when it may go (its refusal in *why otherwise). A text of blanks alone is empty: it
// would reach the customer as a blank message. The limit counts the text's GBK
// bytes, a Chinese character two, while the dialog's counter counts characters: 250
// Chinese characters go, 251 do not. A character GBK lacks (an emoji) is one byte
// there but may be two UTF-16 units, and the queue holds 500 units: a text over that
// is too long as well, told here rather than refused by the server without a reason.
QString smsText(const QString &typed, QString *why)
{
    QString text = typed;
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (text.trimmed().isEmpty())
        *why = kNoText;
    else if (toGbk(text).size() > kMaxBytes || text.size() > kMaxBytes)
        *why = kTooLong;
    else
        why->clear();
    return text;
}

namespace {

// OA_Mysms action 0: the text and the numbers as typed (the server stores them so), with
// the key of the dialog's message: a message whose answer was lost is sent again with
// it, edited or not, and never queued twice.
WriteAnswer queueSms(net::NewRecordKey &key, const QString &text, const QStringList &numbers)
{
    return frames::callServer(key, [&](AppSrvDisp &d, QVariant &result) {
        QVariant master = requestOf({QStringLiteral("0"), QStringLiteral("0"), QString::number(numbers.size()), text,
                                     QString::number(clientContext().currentStaffId()), QStringLiteral("0"), QString()});
        QVariant detail = requestArray(numbers);
        return d.OA_Mysms(master, detail, result);
    });
}

// The text of a dialog's box checked and queued for the numbers: a refusal of the
// checks is shown with the focus in the box, the server's with its message; once queued
// the box is emptied for the next message.
enum class Queued { NotSent, Refused, Done };
Queued queueFrom(QWidget *dialog, QPlainTextEdit *box, const QStringList &numbers, net::NewRecordKey &key)
{
    QString why;
    const QString text = smsText(box->toPlainText(), &why);
    if (!why.isEmpty()) {
        ShowMessage(dialog, why);
        box->setFocus();
        return Queued::NotSent;
    }
    if (!frames::reportWrite(dialog, queueSms(key, text, numbers), kSendFailed))
        return Queued::Refused;
    box->clear();
    ShowMessage(dialog, kQueued);
    return Queued::Done;
}

// The shared part of the single and the dispatch dialog: template box, text, counter,
// send and close.
class SmsDialog : public FrameWindow {
public:
    SmsDialog(const QString &name, const QString &caption, const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_values(placeholderValues(args))
    {
        setObjectName(name);
        setWindowTitle(caption);
        m_templates = new QComboBox(this);
        m_templates->setObjectName(QStringLiteral("ComboBox4"));
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QStringLiteral("Memo1"));
        m_counter = new QLabel(QStringLiteral("0"), this);
        m_counter->setObjectName(QStringLiteral("Label3"));
        m_counter->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        connect(m_text, &QPlainTextEdit::textChanged, this,
                [this] { m_counter->setText(QString::number(CountWideChars(m_text->toPlainText()))); });
        connect(m_templates, &QComboBox::activated, this, [this] { takeTemplate(); });
        addCommand(QStringLiteral("send"), QStringLiteral("发送(&S)"), QKeySequence(), [this] { send(); }, false);
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false)
            ->setText(QStringLiteral("退出(&C)"));
        enterMovesTo(m_templates, m_text);
    }

protected:
    // Enter in `from` moves the focus to `to`.
    void enterMovesTo(QWidget *from, QWidget *to) { m_enter->link(from, to); }

    QWidget *body()
    {
        auto *w = new QWidget(this);
        auto *grid = new QGridLayout(w);
        grid->addWidget(new QLabel(QStringLiteral("模板名称："), w), 0, 0);
        grid->addWidget(m_templates, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("发送内容："), w), 1, 0, Qt::AlignTop);
        grid->addWidget(m_text, 1, 1);
        auto *count = new QHBoxLayout;
        count->addWidget(new QLabel(QStringLiteral("字符数："), w));
        count->addWidget(m_counter);
        count->addStretch();
        grid->addLayout(count, 2, 1);
        grid->addWidget(new QLabel(kSplitHint, w), 3, 1);
        return w;
    }
    QBoxLayout *buttons()
    {
        auto *bar = new QHBoxLayout;
        bar->addStretch();
        bar->addWidget(commandButton(QStringLiteral("send"), QStringLiteral("BitBtn2"), this));
        bar->addWidget(commandButton(frames::cmd::close, QStringLiteral("BitBtn1"), this));
        return bar;
    }
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (!m_loaded) {
            m_loaded = true;
            FillComboFromQuery(0, m_templates, 162, QString(), QStringLiteral("name"), QStringLiteral("smscaseid"));
            m_templates->setCurrentIndex(-1);
            loaded();
        }
    }
    virtual void loaded() {}
    // The numbers to send to, empty (after its own message) when there are none.
    virtual std::optional<QStringList> numbers() = 0;
    virtual void refused() {}

    QComboBox *m_templates;
    QPlainTextEdit *m_text;
    QLabel *m_counter;

private:
    void takeTemplate()
    {
        const qint64 id = ComboItemId(m_templates);
        if (id <= 0)
            return;
        if (!QuerySharedDataset2(162, QStringLiteral(" (smscaseid=%1)").arg(id)))
            return;
        const RowSet &rows = clientContext().cltCDS2;
        if (!rows.isEmpty())
            m_text->setPlainText(sms::fillTemplate(rows.value(0, QStringLiteral("content")).toString(), m_values));
    }
    void send()
    {
        const std::optional<QStringList> to = numbers();
        if (to && queueFrom(this, m_text, *to, m_newSmsKey) == Queued::Refused)
            refused();
    }

    QStringList m_values;
    net::NewRecordKey m_newSmsKey; // the message's key, kept while its answer is lost
    bool m_loaded = false;
    EnterChain *m_enter = new EnterChain(this);
};

// TForm_OA_Sms_Send1 "发送短信": one number (Edit5, as the opener wrote it).
class SingleSms : public SmsDialog {
public:
    SingleSms(const QVariantMap &args, QWidget *owner)
        : SmsDialog(QStringLiteral("TForm_OA_Sms_Send1"), QStringLiteral("发送短信"), args, owner)
    {
        m_number = new QLineEdit(this);
        m_number->setObjectName(QStringLiteral("Edit5"));
        m_number->setText(args.value(QStringLiteral("Edit5"), args.value(QStringLiteral("mobile"))).toString());
        enterMovesTo(m_number, m_templates);
        auto *lay = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("手机号码："), this));
        top->addWidget(m_number, 1);
        lay->addLayout(top);
        lay->addWidget(body(), 1);
        QBoxLayout *bar = buttons();
        // 在线帮助？: the knowledge base searched for the dialog's caption.
        auto *help = NewHelpLink(this, QStringLiteral("Label5"), [this] { ShowKnowledgeRetrieval(windowTitle()); });
        help->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
        bar->insertWidget(0, help);
        lay->addLayout(bar);
        resize(420, 300);
    }

protected:
    std::optional<QStringList> numbers() override
    {
        const QString number = m_number->text().trimmed();
        if (number.isEmpty()) {
            ShowMessage(this, sms::kNoNumber);
            m_number->setFocus();
            return std::nullopt;
        }
        if (textWidth(number) > sms::kNumberBytes) {
            ShowMessage(this, sms::kNumberTooLong);
            m_number->setFocus();
            return std::nullopt;
        }
        return QStringList{number};
    }
    void refused() override { m_number->setFocus(); }

private:
    QLineEdit *m_number;
};

// TForm_OA_Sms_Send3 "短信派工": the ticked technicians of work order WorkDetailId, the key
// the control desks name their work orders by.
class DispatchSms : public SmsDialog {
public:
    DispatchSms(const QVariantMap &args, QWidget *owner)
        : SmsDialog(QStringLiteral("TForm_OA_Sms_Send3"), QStringLiteral("短信派工"), args, owner),
          m_workOrder(args.value(QStringLiteral("WorkDetailId")).toLongLong())
    {
        m_list = new QTreeWidget(this);
        m_list->setObjectName(QStringLiteral("ListView1"));
        m_list->setRootIsDecorated(false);
        m_list->setHeaderLabels({QStringLiteral("技术员"), QStringLiteral("发送号码")});
        m_list->setColumnWidth(0, 100);
        m_list->setColumnWidth(1, 120);
        // Both columns whole: a technician's mobile number is never cut.
        m_list->setMinimumWidth(m_list->columnWidth(0) + m_list->columnWidth(1) + 2 * m_list->frameWidth() + 2);
        auto *lay = new QVBoxLayout(this);
        auto *split = new QHBoxLayout;
        split->addWidget(m_list);
        split->addWidget(body(), 1);
        lay->addLayout(split, 1);
        lay->addLayout(buttons());
        resize(560, 300);
    }

protected:
    void loaded() override
    {
        RowSet rows;
        if (!OpenQuery(rows, queryRequest(0, 0, 163, 1, QStringLiteral("workdetailid=%1").arg(m_workOrder))))
            return;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QString number = ExtractMobileNumber(rows.value(r, QStringLiteral("phone")).toString() +
                                                       QLatin1Char(',') + rows.value(r, QStringLiteral("mobile")).toString());
            if (number.isEmpty())
                continue;
            auto *item = new QTreeWidgetItem(m_list, {rows.value(r, QStringLiteral("name")).toString(), number});
            item->setData(0, Qt::UserRole, number);
            item->setCheckState(0, Qt::Checked);
        }
    }
    std::optional<QStringList> numbers() override
    {
        if (m_list->topLevelItemCount() == 0)
            return std::nullopt;
        QStringList out;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
                out << m_list->topLevelItem(i)->data(0, Qt::UserRole).toString();
        if (out.isEmpty()) {
            ShowMessage(this, kNoTechnician);
            return std::nullopt;
        }
        return out;
    }

private:
    qint64 m_workOrder;
    QTreeWidget *m_list;
};

// TForm_OA_Sms_Send2 "群发短信": the usable numbers of the opener's rows (every row with
// AllRows, else the ticked ones), named by the row's name or its contact.
class MassSms : public FrameWindow {
public:
    MassSms(const QVariantMap &args, QWidget *owner) : FrameWindow(owner), m_rows(new RowSet(this))
    {
        setObjectName(QStringLiteral("TForm_OA_Sms_Send2"));
        setWindowTitle(QStringLiteral("群发短信"));
        setMinimumSize(530, 400);
        m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
        m_rows->setFields({{QStringLiteral("name"), FieldType::String, 100}, {QStringLiteral("namecode"), FieldType::String, 50}});
        const auto *source = qobject_cast<const RowSet *>(args.value(QStringLiteral("listRows")).value<QObject *>());
        const bool all = args.value(QStringLiteral("AllRows"), args.value(QStringLiteral("allRows"))).toBool();
        if (source)
            fill(*source, all);
        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(frames::gridColumns({{.field = "name", .title = "名称", .width = 125},
                                                {.field = "namecode", .title = "号码", .width = 120}}));
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QStringLiteral("Memo1"));
        m_counter = new QLabel(QStringLiteral("字符数：0"), this);
        m_counter->setObjectName(QStringLiteral("StatusBar1"));
        connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
            m_counter->setText(QStringLiteral("字符数：") + QString::number(CountWideChars(m_text->toPlainText())));
        });
        addCommand(QStringLiteral("N4"), QStringLiteral("加入到发送队列"), QKeySequence(), [this] { send(); });
        addCommand(QStringLiteral("N17"), QStringLiteral("删除"), QKeySequence(), [this] { removeRow(); });
        addStandardCommand(frames::cmd::close, [this] { close(); });
        attachPopup(m_grid->view());
        // A double click on a recipient is 删除.
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] { removeRow(); });
        auto *lay = new QVBoxLayout(this);
        auto *split = new QHBoxLayout;
        split->addWidget(m_grid, 1);
        auto *right = new QVBoxLayout;
        right->addWidget(new QLabel(QStringLiteral("短信内容"), this));
        right->addWidget(m_text, 1);
        split->addLayout(right, 1);
        lay->addLayout(split, 1);
        auto *status = new QHBoxLayout;
        status->addWidget(m_counter);
        status->addWidget(new QLabel(kSplitHint, this), 1);
        status->addWidget(commandButton(QStringLiteral("N4"), QStringLiteral("BitBtn2"), this));
        lay->addLayout(status);
        resize(600, 420);
    }

private:
    void fill(const RowSet &source, bool all)
    {
        const bool marks = source.fieldIndex(u"selectflag") >= 0;
        for (int r = 0; r < source.rowCount(); ++r) {
            if (!all && !(marks && source.value(r, u"selectflag").toBool()))
                continue;
            const QString number = ExtractMobileNumber(source.value(r, u"phone").toString() + QLatin1Char(',') +
                                                       source.value(r, u"mobile").toString());
            if (number.isEmpty())
                continue;
            m_rows->appendRow({source.value(r, all ? u"name" : u"linkman"), number});
        }
        m_rows->acceptChanges();
    }
    void removeRow()
    {
        if (m_rows->isEmpty() || !AskYesNo(this, kDeleteAsk))
            return;
        m_rows->deleteRow(m_rows->currentRow());
        m_rows->acceptChanges();
    }
    void send()
    {
        if (m_rows->isEmpty())
            return;
        QStringList numbers;
        for (int r = 0; r < m_rows->rowCount(); ++r)
            numbers << m_rows->value(r, u"namecode").toString();
        queueFrom(this, m_text, numbers, m_newSmsKey);
    }

    RowSet *m_rows;
    net::NewRecordKey m_newSmsKey; // the message's key, kept while its answer is lost
    DataGrid *m_grid;
    QPlainTextEdit *m_text;
    QLabel *m_counter;
};

const frames::DialogRegistrar<SingleSms> single(frames::FormInfo{.formClass = "TForm_OA_Sms_Send1",
                                                                 .caption = "发送短信",
                                                                 .query = 162,
                                                                 .columns = {"smscaseid", "name", "content"}});
const frames::DialogRegistrar<MassSms> mass(frames::FormInfo{
    .formClass = "TForm_OA_Sms_Send2",
    .caption = "群发短信",
    .reachedFrom = "the customer, provider and staff lists (群发短信, 发送短信 with ticked rows)"});
const frames::DialogRegistrar<DispatchSms> dispatch(frames::FormInfo{
    .formClass = "TForm_OA_Sms_Send3",
    .caption = "短信派工",
    .query = 163,
    .condition = "workdetailid=0",
    .columns = {"name", "mobile", "phone"},
    .args = {{QStringLiteral("WorkDetailId"), 0}},
    .reachedFrom = "the repair and installation control desks (短信派工)"});

// ---------------------------------------------------------------- templates and rules

const frames::CatalogueRegistrar templates({
    .formClass = "TForm_OA_SmsCase",
    .caption = "短信模板",
    .query = 162,
    .table = "oa_smscase",
    .key = "smscaseid",
    .rightItem = "24012",
    .columns = {{.field = "name", .title = "名称", .width = 100}, {.field = "content", .title = "内容", .width = 270}},
    .editor = {.formClass = "TForm_OA_SmsCase_Edit1",
               .fields = {{.field = "name", .label = "名称：", .maxBytes = 50, .required = true, .unique = true},
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "content",
                           .label = "内容：",
                           .kind = frames::FieldKind::Memo,
                           .maxBytes = 500,
                           .insertTexts = sms::placeholders()}},
               .size = {420, 400}},
    .exportRight = QStringLiteral("2401209"), // the office area's 06 is 打印, 09 导出
});

const QStringList kMoments = {QStringLiteral("维修完工"), QStringLiteral("安装完工"), QStringLiteral("销售审核"),
                              QStringLiteral("配送审核"), QStringLiteral("维修登记")};

// 增加明细 of a rule's types: the types of the companies ticked in 选择客商.
void pickTypes(RowSet &types, QWidget *owner)
{
    auto w = frames::runRegisteredForm(owner, QStringLiteral("TForm_AA_CustomerProvider_Select1"), {},
                                       QStringLiteral("选择客商"));
    if (!w || !w->property("Confirmed").toBool())
        return;
    if (const auto *picked = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1")))
        addRuleTypes(types, *picked);
}

frames::CatalogueDecl rulesDecl()
{
    frames::CatalogueDecl d{.formClass = QStringLiteral("TForm_OA_SmsTactics"),
                            .caption = QStringLiteral("短信策略"),
                            .query = 212,
                            .table = QStringLiteral("oa_smstactics"),
                            .key = QStringLiteral("smstacticsid"),
                            .rightItem = QStringLiteral("24031"),
                            .columns = {{.field = "by_billtype", .title = "推送时机", .width = 80},
                                        {.field = "by_customertype", .title = "客商类别", .width = 100},
                                        {.field = "by_name", .title = "模版名称", .width = 80},
                                        {.field = "by_content", .title = "模版内容", .width = 270}},
                            .redText = frames::flagSet(QStringLiteral("useflag")),
                            .minimumSize = {577, 418}};
    QVector<frames::Choice> moments;
    for (int i = 0; i < kMoments.size(); ++i)
        moments.append({kMoments[i], i});
    d.editor = {.formClass = QStringLiteral("TForm_AA_OA_SmsTactics_Edit"),
                .fields = {{.field = "billtype",
                            .label = "推送时机：",
                            .kind = frames::FieldKind::Choice,
                            .required = true,
                            .choices = moments,
                            .initial = kMoments.first()},
                           {.field = "smscaseid",
                            .label = "内容模版：",
                            .kind = frames::FieldKind::Lookup,
                            .required = true,
                            .emptyText = "内容模版不能为空！",
                            .lookupQuery = 162,
                            .displayField = "by_name",
                            .enterToSave = true},
                           {.field = "useflag", .label = "停用标志", .kind = frames::FieldKind::Check}},
                .save = frames::SaveMethod::MultiTable,
                .details = {{.table = QStringLiteral("oa_smstacticsdetail"),
                             .key = QStringLiteral("smstacticsdetailid"),
                             .link = QStringLiteral("smstacticsid"),
                             .query = 213,
                             .columns = {{.field = "by_customertype", .title = "客户类别", .width = 150},
                                         {.field = "by_providertype", .title = "厂商类别", .width = 150}},
                             .title = QStringLiteral("客商类别"),
                             .addRows = pickTypes}},
                .size = {460, 360}};
    d.calculated = {frames::namedValues(QStringLiteral("by_billtype"), QStringLiteral("billtype"), kMoments + QStringList{QString()})};
    d.exportRight = QStringLiteral("2403109"); // the office area's 06 is 打印, 09 导出
    // The template's text and the type names are the server's joins: read again.
    d.reloadAfterEditor = true;
    return d;
}

const frames::CatalogueRegistrar rules(rulesDecl());

// ---------------------------------------------------------------- the SMS query

// The tree's nodes in order: the inbox and its days under it, the operator's outbox
// and its days under it.
const QStringList kBoxes = {QStringLiteral("收件箱"), QStringLiteral("今天"), QStringLiteral("昨天"),
                            QStringLiteral("本月"),   QStringLiteral("发件箱"), QStringLiteral("今天"),
                            QStringLiteral("昨天"),   QStringLiteral("本月")};
constexpr int kOutboxToday = 6; // the node selected when the list opens

PagedList &listOf(FrameWindow &w) { return static_cast<PagedList &>(w); }

void resend(FrameWindow &w)
{
    RowSet &rows = listOf(w).rows();
    if (!HasRight(QStringLiteral("2401404"))) {
        ShowMessage(&w, kNoRight);
        return;
    }
    const int state = rows.fieldValue(u"billstate").toInt();
    if (state != 2 && state != 4)
        return;
    const QString where = QStringLiteral("smsid=") + rows.fieldValue(u"smsid").toString();
    const WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &result) {
        QVariant in = requestOf({QStringLiteral("oa_sms"), QStringLiteral("billstate=0,sendtimes=0"), where,
                                 QStringLiteral("smsid<0"), where, QStringLiteral("0")});
        return d.AA_Update1(in, result);
    });
    if (!frames::reportWrite(&w, a, kSaveFailed))
        return;
    ShowMessage(&w, kResent);
    listOf(w).refresh();
}

// 删除: the current message leaves the queue (the right is the command's); a success
// drops the row from the list without asking the server again.
void removeSms(FrameWindow &w)
{
    RowSet &rows = listOf(w).rows();
    if (rows.currentRow() < 0 || !AskYesNo(&w, kDeleteAsk))
        return;
    const QString where = QStringLiteral("smsid=") + rows.fieldValue(u"smsid").toString();
    const WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &result) {
        QVariant in = requestOf({QStringLiteral("oa_sms"), where});
        return d.AA_Delete1(in, result);
    });
    if (!frames::reportWrite(&w, a, kDeleteFailed))
        return;
    rows.deleteRow(rows.currentRow());
    rows.acceptChanges();
}

void writeSms(FrameWindow &w, bool reply)
{
    RowSet &rows = listOf(w).rows();
    if (reply && rows.isEmpty())
        return;
    if (!HasRight(QStringLiteral("2401403"))) {
        ShowMessage(&w, kNoRight);
        return;
    }
    QVariantMap args;
    if (reply)
        args.insert(QStringLiteral("Edit5"), rows.fieldValue(u"mobile"));
    frames::runRegisteredForm(&w, QStringLiteral("TForm_OA_Sms_Send1"), args, QStringLiteral("发送短信"));
}

frames::PagedListDecl queryDecl()
{
    frames::PagedListDecl d{
        .formClass = QStringLiteral("TForm_OA_Sms_Query1"),
        .caption = QStringLiteral("短信查询"),
        .query = 161,
        .table = QStringLiteral("oa_sms"),
        .key = QStringLiteral("smsid"),
        .codeField = QStringLiteral("mobile"),
        .rightItem = QStringLiteral("24014"),
        .columns = {{.field = "by_billtype", .title = "设备类型", .width = 70},
                    {.field = "by_billstate", .title = "短信状态", .width = 70},
                    {.field = "by_op", .title = "发送人", .width = 70},
                    {.field = "createdate", .title = "生成时间", .width = 130, .display = Display::DateTime},
                    {.field = "senddate", .title = "发送时间", .width = 130, .display = Display::DateTime},
                    {.field = "mobile", .title = "手机号码", .width = 100},
                    {.field = "by_mobilename", .title = "姓名", .width = 80, .sortable = false},
                    {.field = "recdate", .title = "接收时间", .width = 130, .display = Display::DateTime}},
        .redText = [](const RowSet &rows, int row) { return rows.value(row, u"billstate").toInt() == 2; },
        .searchModes = {{.caption = QStringLiteral("按手机号码查询"),
                         .condition = QStringLiteral(" a.mobile like '%%1%' escape '\\' ")},
                        {.caption = QStringLiteral("按短信内容查询"),
                         .condition = QStringLiteral(" a.content like '%%1%' escape '\\' ")},
                        {.caption = QStringLiteral("模糊查询"),
                         .condition = QStringLiteral(
                             " (a.mobile like '%%1%' escape '\\' or a.content like '%%1%' escape '\\') ")},
                        {.caption = QStringLiteral("显示全部")}},
        .markField = QString(),
        .minimumSize = {820, 500},
        .readOnly = true,
        .likeEscape = true,
        .exportRight = QStringLiteral("2401409")}; // the office area's 06 is 打印, 09 导出
    for (int i = 0; i < kBoxes.size(); ++i)
        d.listTree.fixedNodes.append({kBoxes[i], QStringLiteral(" 1=1"), i % 4 == 0 ? 0 : i / 4 * 4 + 1});
    d.listTree.caption = QStringLiteral("类别");
    d.commands = {{.name = "send",
                   .caption = "发送",
                   .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N),
                   .needsRow = false,
                   .run = [](FrameWindow &w) { writeSms(w, false); }},
                  {.name = "reply",
                   .caption = "回复",
                   .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
                   .run = [](FrameWindow &w) { writeSms(w, true); }},
                  {.name = "delete",
                   .caption = "删除",
                   .shortcut = QKeySequence(Qt::CTRL | Qt::Key_D),
                   .right = "2401405",
                   .run = removeSms},
                  {.name = "resend", .caption = "重新发送", .run = resend}};
    // 发送, 回复 and 删除 as buttons of the top bar; the message's text under the list.
    d.extendTop = [](PagedList &list, QBoxLayout *bar) {
        for (const auto &[command, button] :
             {std::pair{"send", "SpBtSend"}, std::pair{"reply", "SpBtReply"}, std::pair{"delete", "SpBtDelete"}})
            bar->addWidget(list.commandButton(QString::fromLatin1(command), QString::fromLatin1(button), &list));
    };
    d.contentField = QStringLiteral("content");
    // The node's condition is made when it is used: its days are today's.
    d.nodeCondition = [](const PagedList &, const frames::TreeNode *node) {
        return smsBoxCondition(node ? int(node->id) - 1 : 5, clientContext().currentStaffId());
    };
    d.searchCondition = [](const PagedList &list, const QString &text, const frames::TreeNode *node) {
        const auto *mode = list.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        const int m = mode ? mode->currentIndex() : 0;
        const auto *edit = list.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        QString cond = QStringLiteral(" 1=1");
        if (edit && !edit->text().isEmpty() && m >= 0 && m < 3)
            cond = QString(list.declaration().searchModes[m].condition).replace(QStringLiteral("%1"), text);
        return cond + QStringLiteral(" and") +
               smsBoxCondition(node ? int(node->id) - 1 : 5, clientContext().currentStaffId());
    };
    d.opening = [](PagedList &list) {
        list.selectNode(kOutboxToday);
        list.setCondition(smsBoxCondition(kOutboxToday - 1, clientContext().currentStaffId()));
    };
    return d;
}

const frames::PagedListRegistrar smsQuery(queryDecl());

} // namespace

void addRuleTypes(RowSet &types, const RowSet &picked)
{
    auto has = [&](QStringView field, qint64 id) {
        for (int r = 0; r < types.rowCount(); ++r)
            if (types.value(r, field).toLongLong() == id)
                return true;
        return false;
    };
    types.disableControls();
    for (int r = 0; r < picked.rowCount(); ++r) {
        if (!picked.value(r, u"selectflag").toBool())
            continue;
        const qint64 customerType = picked.value(r, u"customertypeid").toLongLong();
        const qint64 providerType = picked.value(r, u"providertypeid").toLongLong();
        const char *id = nullptr, *name = nullptr;
        qint64 value = 0;
        if (customerType >= 1 && !has(u"customertypeid", customerType)) {
            id = "customertypeid", name = "by_customertype", value = customerType;
        } else if (providerType > 0 && !has(u"providertypeid", providerType)) {
            id = "providertypeid", name = "by_providertype", value = providerType;
        } else {
            continue;
        }
        const int row = types.appendRow();
        types.setValue(row, QString::fromLatin1(id), value);
        types.setValue(row, QString::fromLatin1(name), picked.value(r, QString::fromLatin1(name)));
    }
    types.enableControls();
}

QString smsBoxCondition(int node, qint64 op)
{
    // The days are the server's (getdate() is its clock); 本月 is this year's month.
    const bool inbox = node < 4;
    const QString box = inbox ? QStringLiteral("a.billstate=3") : QStringLiteral("a.opid=%1").arg(op);
    const QString date = inbox ? QStringLiteral("a.recdate") : QStringLiteral("a.createdate");
    QString day;
    switch (node % 4) {
    case 1:
        day = QStringLiteral(" and convert(varchar(20),%1,23)=convert(varchar(20),getdate(),23)");
        break;
    case 2:
        day = QStringLiteral(" and convert(varchar(20),%1,23)=convert(varchar(20),getdate()-1,23)");
        break;
    case 3:
        day = QStringLiteral(" and convert(varchar(7),%1,120)=convert(varchar(7),getdate(),120)");
        break;
    default:
        break;
    }
    return QStringLiteral(" (") + box + day.arg(date) + QLatin1Char(')');
}

} // namespace vendrel::client::office
