// SPDX-License-Identifier: GPL-3.0-or-later
// 应收应付查询 and 坏账注销查询: the partners (query 57, tree 全部 / 客户 / 厂商 / 物流)
// with, in the lower tabs 应收明细 and 应付明细, the open items of the current partner
// (query 58): those not written off, or only the written-off ones. From an item the
// operator writes it off (坏账注销) or undoes that (撤销) through AA_BaddebtAnnul, edits its
// reminder date and remark (修改信息, the dialog 修改单据), exports a list or opens the
// item's source. The partner list prints as report 803.
//
// Rules:
// - The items' scope (own items, departments) is the server's: the client sends the
//   partner, the side and the state only.
// - A write-off or its undo removes the item from its tab; the partner list is then read
//   again on the same page, the same partner current when it is still listed.
// - A tab's items open their source by the tab's side, whatever the item's billtype.
#include "client/common/clock.h"
#include "client/finance/cash.h"
#include "client/finance/drilldown.h"
#include "client/finance/finance.h"

#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/frames/querydesk.h"
#include "client/frames/recorddialog.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

#include <QBoxLayout>
#include <QToolButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vendrel::client::finance {

namespace {

using frames::Column;
using frames::Command;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;

// Builds two partner lists from one declaration function, whose writtenOff flag picks the filters,
// columns, commands and rights, and registers them with the dialog that edits an item's note. The
// side, 0 or 1, ties the parts together: it is the position of the lower tab, the billtype in the
// tab's condition and a value in the write-off request. Commands act on the current row of that
// tab's row set. The dialog receives the same row set, compares the note as loaded with the note
// as edited, saves the difference and writes the result back into the row.
const QString kAskWriteOff = QStringLiteral("是否确定要坏账注销吗？");
const QString kWriteOffFailed = QStringLiteral("注销失败！");
const QString kEditorClass = QStringLiteral("TForm_AC_Counteract_Query1_Edit");
const QString kEditorCaption = QStringLiteral("修改单据");
const QString kRemarkTooLong = QStringLiteral("备注太长，请重新输入！");
const QString kTabHint = QStringLiteral("单击右键导出明细");
// The limit is in bytes of the code page, not in characters: where a Chinese character takes two
// bytes, 50 of them fill it.
constexpr int kRemarkBytes = 100;

// One amount other than 0 is enough: a partner with balance 0 and ar 500 is listed. The brackets
// keep the "or" terms together when a search puts its own condition and an "and" before them.
const QString kOpenAmounts = QStringLiteral("(a.balance<>0 or a.ar<>0 or a.ap<>0)");
// Being an exists test, it lists a partner once however many written-off items he has. It does not
// look at the side, so one of the two tabs may be empty.
const QString kWrittenOff =
    QStringLiteral("exists(select 1 from ac_counteract x where a.companyid=x.companyid and x.baddebt=1)");

// The two forms differ in their items (written off or not) and the commands on them.
struct ItemsKind {
    bool writtenOff;
    QString formClass;
};

// 坏账注销 (on 0) or 撤销 (on 1) of the current item of a tab.
void writeOff(PagedList &list, int side, bool undo)
{
    RowSet &rows = *list.tabRows(side);
    if (!AskYesNo(&list, kAskWriteOff))
        return;
    // The item's own key is sent, not the number of the bill behind it. Writing off receivable 512
    // sends "0", "0", "512" and an empty string; undoing it changes the first element to "1".
    const QString id = rows.fieldValue(u"counteractid").toString();
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = QVariantList{undo ? QStringLiteral("1") : QStringLiteral("0"), QString::number(side), id, QString()};
        return d.AA_BaddebtAnnul(in, res);
    });
    // After a failed call the row stays in the tab and nothing is read again, so the operator
    // still has the item before him.
    if (!frames::reportWrite(&list, a, kWriteOffFailed))
        return;
    // The server has already changed the item's state, so this only takes the row out of the local
    // set: its new baddebt value no longer meets the tab's condition.
    rows.deleteRow(rows.currentRow());
    rows.acceptChanges();
    list.refresh();
}

void editNote(PagedList &list, int side)
{
    // The dialog gets a pointer to the tab's row set, not a copy: it reads the current row from it
    // and puts the saved date and remark back there, so the tab needs no new read. The mode 1 is
    // the one the dialog's constructor also passes on.
    frames::runRegisteredForm(&list, kEditorClass,
                              {{QStringLiteral("editMode"), 1},
                               {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(list.tabRows(side))}},
                              kEditorCaption);
}

QVector<Column> itemColumns(bool writtenOff)
{
    // Both tabs of a form share these columns. Only the title of by_shouldamount depends on the
    // form, since the open part of a written-off item is shown as the bad debt.
    return {{.field = "by_billtype", .title = "单据类别", .sortable = false, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "billcode", .title = "单据编号", .width = 120, .sortable = false},
            {.field = "by_op", .title = "制单人", .sortable = false},
            {.field = "billdate", .title = "单据日期", .width = 130, .display = Display::DateTime, .sortable = false},
            moneyColumn("totalamount", "总金额"),
            moneyColumn("referamount", "已结算金额"),
            moneyColumn("by_shouldamount", writtenOff ? "坏账金额" : "未结算金额"),
            {.field = "warndate", .title = "提醒日期", .width = 90, .display = Display::Date, .sortable = false},
            {.field = "remark", .title = "备注", .width = 150, .sortable = false}};
}

// The commands of one side's tab: 修改信息 and 坏账注销, or 撤销; then the export.
QVector<Command> tabCommands(bool writtenOff, int side)
{
    const bool receivable = side == 0;
    QVector<Command> out;
    // Ties an action to its side. Side and function pointer are captured by value because the
    // command runs long after tabCommands has returned. The cast relies on these commands being
    // declared on a PagedList only.
    auto on = [side](void (*act)(PagedList &, int)) {
        return [side, act](FrameWindow &f) { act(static_cast<PagedList &>(f), side); };
    };
    if (writtenOff) {
        // N3 is also the name of the print command, but that one exists only when writtenOff is
        // false, so the two never meet in one form.
        out << Command{.name = receivable ? "N3" : "N4", .caption = "撤销", .right = "2301111",
                       .run = on([](PagedList &l, int s) { writeOff(l, s, true); })};
    } else {
        out << Command{.name = receivable ? "N9" : "N10", .caption = "修改信息", .right = "2300604",
                       .run = on(editNote)}
            << Command{.name = receivable ? "N7" : "N8", .caption = "坏账注销", .right = "2300611",
                       .run = on([](PagedList &l, int s) { writeOff(l, s, false); })};
    }
    // Exports the grid of this side's tab, not the partner list, yet under the same right as the
    // list's own export: 2301109 for written-off items, 2300609 otherwise.
    out << Command{.name = receivable ? "MenuItem4" : "MenuItem1",
                   .caption = receivable ? "应收明细导出Excel" : "应付明细导出Excel",
                   .right = writtenOff ? "2301109" : "2300609",
                   .run = [side](FrameWindow &f) { FrameWindow::exportGrid(static_cast<PagedList &>(f).tabGrid(side)); }};
    return out;
}

frames::LowerTab itemTab(bool writtenOff, int side)
{
    const bool receivable = side == 0;
    return {.name = receivable ? "TabSheet1" : "TabSheet2",
            .caption = receivable ? "应收明细" : "应付明细",
            .query = 58,
            .conditionOf =
                [writtenOff, side](PagedList &list) {
                    // Reads the current partner at the time of the call, so the condition follows
                    // the list. Partner 17 in the payables tab of the open items gives
                    // a.companyid=17, a.billtype=1 and a.baddebt=0; a null companyid becomes 0.
                    return itemCondition(list.rows().fieldValue(u"companyid").toLongLong(), side, writtenOff);
                },
            .key = "counteractid",
            .columns = itemColumns(writtenOff),
            .rowsName = receivable ? "ClientDataSet2" : "ClientDataSet3",
            .gridName = receivable ? "DBGridEh2" : "DBGridEh3",
            .hint = kTabHint,
            .commands = tabCommands(writtenOff, side),
            .popupName = receivable ? "PopupMenu2" : "PopupMenu3",
            .painter = {.stripe = frames::childStripe()},
            .doubleClicked =
                [side](PagedList &list) {
                    RowSet &rows = *list.tabRows(side);
                    // What opens is the bill the item refers to, hence referbillid and not
                    // counteractid.
                    openSource(&list, side == 0 ? Side::Receivable : Side::Payable,
                               rows.fieldValue(u"chargetype").toInt(), rows.fieldValue(u"referbillid").toLongLong());
                }};
}

void printList(FrameWindow &form)
{
    // The report is given the list's condition, not its rows, so a change to that condition also
    // changes what is printed.
    PrintReport(0, 0, static_cast<PagedList &>(form).listCondition(), 803, &form);
}

// 打印 on the bar and 打印清单 in the menu: one command under two captions, the button
// following the command's enabled state.
QToolButton *printButton(PagedList &list, QWidget *parent)
{
    // The command must exist, as it is used below without a null check. partnerList adds N3 only
    // when writtenOff is false, and extendTop calls this function under the same test; the two
    // have to stay in step.
    QAction *print = list.command(QStringLiteral("N3"));
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("SpeedButton1"));
    b->setAutoRaise(true);
    b->setText(QStringLiteral("打印"));
    // The changed signal tells of later changes only, so the starting state is copied by hand.
    b->setEnabled(print->isEnabled());
    QObject::connect(print, &QAction::changed, b, [b, print] { b->setEnabled(print->isEnabled()); });
    // The click goes through the action, so button and menu run the same command, and a disabled
    // action ignores the trigger.
    QObject::connect(b, &QToolButton::clicked, print, &QAction::trigger);
    return b;
}

frames::PagedListDecl partnerList(bool writtenOff)
{
    const QString base = writtenOff ? QLatin1Char(' ') + kWrittenOff : QLatin1Char(' ') + kOpenAmounts;
    // The inner %1 is the place of the typed text and the outer percent signs are SQL wildcards:
    // 88 becomes like '%88%'. The two name tests need their brackets, since "and" binds tighter
    // than "or" once the suffix follows.
    QVector<frames::SearchMode> modes = {
        {.caption = "按客户编号查询", .condition = " a.tablecode like '%%1%'"},
        {.caption = "按客户简称查询", .condition = " (a.name like '%%1%' or a.namecode like '%%1%')"},
        {.caption = "按联系人查询", .condition = " a.linkman like '%%1%'"},
        {.caption = "按常用电话查询", .condition = " a.phone like '%%1%'"},
        {.caption = "按手机号码查询", .condition = " a.mobile like '%%1%'"},
        {.caption = "按传真查询", .condition = " a.fax like '%%1%'"}};
    // These modes compare for equality, so 100 finds an amount of 100 and not 1000. The value
    // stands unquoted in the SQL, which is why they are marked as numbers. The written-off list
    // has no amount columns and goes without them.
    if (!writtenOff)
        modes << frames::SearchMode{.caption = "按应收款查询", .condition = " a.ar=%1", .number = true,
                                    .notNumberText = "应收款应为数字，请重新输入！"}
              << frames::SearchMode{.caption = "按应付款查询", .condition = " a.ap=%1", .number = true,
                                    .notNumberText = "实应款应为数字，请重新输入！"}
              << frames::SearchMode{.caption = "按往来余款查询", .condition = " a.balance=%1", .number = true,
                                    .notNumberText = "往来余款应为数字，请重新输入！"};
    modes << frames::SearchMode{.caption = "显示全部", .listCondition = base};
    QVector<Column> columns = {{.field = "tablecode", .title = "编号", .width = 90, .footer = FooterKind::Text,
                                .footerText = "合计"},
                               {.field = "name", .title = "名称", .width = 150},
                               {.field = "linkman", .title = "联系人"},
                               {.field = "phone", .title = "常用电话", .width = 100},
                               {.field = "mobile", .title = "手机号码", .width = 100},
                               {.field = "fax", .title = "传真", .width = 100}};
    QVector<Command> commands;
    if (!writtenOff) {
        columns << moneyColumn("ar", "应收款") << moneyColumn("ap", "应付款") << moneyColumn("balance", "往来余款");
        commands << Command{.name = "N3", .caption = "打印清单", .right = "2300606", .run = printList};
    }
    // The same test serves as the opening condition and, after " and ", as the search suffix, so
    // that a search stays among the partners the list is meant to show. Change both together.
    return {
        .formClass = writtenOff ? "TForm_AC_BadDebt_Query" : "TForm_AC_Counteract_Query1",
        .caption = writtenOff ? "坏账注销查询" : "应收应付查询",
        .query = 57,
        .condition = base,
        .searchSuffix = QStringLiteral(" and ") + (writtenOff ? kWrittenOff : kOpenAmounts),
        .table = "aa_company",
        .key = "companyid",
        .rightItem = writtenOff ? "23011" : "23006",
        .columns = columns,
        .searchModes = modes,
        .markField = "",
        .commands = commands,
        .readOnly = true,
        .listTree = {.caption = "类别",
                     .fixedNodes = {{"客户", "a.customer=1"}, {"厂商", "a.provider=1"}, {"物流", "a.express=1"}}},
        .exportRight = writtenOff ? "2301109" : "2300609",
        .stripe = frames::listStripe(),
        .extendTop =
            [writtenOff](PagedList &list, QBoxLayout *bar) {
                if (!writtenOff)
                    bar->addWidget(printButton(list, bar->parentWidget()));
            },
        .lowerTabs = {itemTab(writtenOff, 0), itemTab(writtenOff, 1)},
        .popupName = "AutoResfreshPop1",
    };
}

// The registrars are built during static initialisation, which runs from top to bottom within a
// file. The string constants used by partnerList and itemTab must therefore stay above these
// lines, or they would be read before they are constructed.
const frames::PagedListRegistrar openItems(partnerList(false));
const frames::PagedListRegistrar badDebts(partnerList(true));

// ---------------------------------------------------------------- 修改单据

// The reminder date (ticked: a date, unticked: none) and the remark of the caller's
// current item, saved through AA_Update1 with the changed columns only.
class ItemNoteDialog : public frames::RecordDialog {
public:
    ItemNoteDialog(const QVariantMap &args, QWidget *owner)
        : RecordDialog(frames::recordOpening(args).rows, 1, owner), m_tick(new QCheckBox(QStringLiteral("提醒日期："), this)),
          m_date(new QDateEdit(this)), m_remark(new QLineEdit(this))
    {
        setObjectName(kEditorClass);
        setWindowTitle(kEditorCaption);
        m_tick->setObjectName(QStringLiteral("Label4"));
        m_date->setObjectName(QStringLiteral("DateTimePicker1"));
        m_date->setCalendarPopup(true);
        m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_remark->setObjectName(QStringLiteral("Edit1"));
        auto *outer = new QHBoxLayout(this);
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel1"));
        auto *grid = new QGridLayout(panel);
        grid->addWidget(m_tick, 0, 0);
        grid->addWidget(m_date, 0, 1);
        auto *label = new QLabel(QStringLiteral("备注："), panel);
        label->setObjectName(QStringLiteral("Label1"));
        grid->addWidget(label, 1, 0);
        grid->addWidget(m_remark, 1, 1);
        outer->addWidget(panel, 1);
        addSideButtons(outer);
        // The dialog edits an item that already exists and never creates one, so saving and going
        // on to a new record has no place here.
        m_saveNew->hide();
        connect(m_tick, &QCheckBox::toggled, m_date, &QWidget::setEnabled);
        addToEnterChain(m_date);
        addToEnterChain(m_remark);
    }

    // Asks the same function that builds the SET list, so "changed" means exactly "something to
    // send". A remark altered and then typed back counts as unchanged.
    bool isChanged() const override { return itemNoteSet(m_loaded, edited()).has_value(); }

    bool saveRecord(int) override
    {
        const ItemNote now = edited();
        // Checked before the comparison, so a remark over the limit stops the save even when only
        // the date was changed.
        if (frames::codePageBytes(now.remark) > kRemarkBytes) {
            ShowMessage(this, kRemarkTooLong);
            m_remark->setFocus();
            return false;
        }
        const std::optional<QString> set = itemNoteSet(m_loaded, now);
        // With nothing to send, the save counts as done and the server is not called.
        if (!set)
            return true;
        const QString own = QStringLiteral("counteractid=") + QString::number(m_id);
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            // The condition on the key goes in twice, as third and fifth element. For item 512
            // with its date removed, the SET list is warndate=NULL and both conditions are
            // counteractid=512.
            QVariant in = QVariantList{QStringLiteral("ac_counteract"), *set, own, QStringLiteral("counteractid<0"), own,
                                       QStringLiteral("0"), QString()};
            return d.AA_Update1(in, res);
        });
        if (!frames::reportWrite(this, a, frames::kSaveFailed)) {
            m_remark->setFocus();
            return false;
        }
        // Runs only after the server has accepted the save, so a refused one leaves the tab's row
        // as it was. A removed date is written as a null value, which showRecord later reads as no
        // date.
        writeIntoCallerRow(1, {{QStringLiteral("warndate"),
                                now.date.isEmpty() ? QVariant() : QVariant(QDate::fromString(now.date, Qt::ISODate))},
                               {QStringLiteral("remark"), now.remark}});
        showAfterSave(1);
        return true;
    }

protected:
    // The same right as the 修改信息 command, tested again here because the dialog is opened by its
    // class name and not only shown by that command's code.
    void prepare() override { m_saveExit->setEnabled(HasRight(QStringLiteral("2300604"))); }

    void showRecord(int) override
    {
        // Without a row the boxes stay empty and m_id keeps its 0.
        if (!m_rows || m_rows->isEmpty())
            return;
        m_id = m_rows->fieldValue(u"counteractid").toLongLong();
        const QDate d = m_rows->fieldValue(u"warndate").toDate();
        m_tick->setChecked(d.isValid());
        // Set by hand because toggled fires only on a change: a new box is already unticked, so
        // for an item without a date the signal would not come and the date box would stay
        // enabled.
        m_date->setEnabled(d.isValid());
        // Without a reminder date, today is only the starting value for when the box is ticked;
        // edited() ignores it until then.
        m_date->setDate(d.isValid() ? d : workstationToday());
        m_remark->setText(m_rows->fieldValue(u"remark").toString());
        // Taken from the boxes after all of them are filled, not from the row, so that both sides
        // of the later comparison have passed through the same formatting. Taken earlier, an
        // untouched item would look changed.
        m_loaded = edited();
        m_remark->setFocus();
    }

private:
    ItemNote edited() const
    {
        // The format is part of the contract: itemNoteSet puts this text between quotes as it is,
        // and saveRecord parses it back as an ISO date.
        return {m_tick->isChecked() ? m_date->date().toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                m_remark->text()};
    }

    QCheckBox *m_tick;
    QDateEdit *m_date;
    QLineEdit *m_remark;
    qint64 m_id = 0;
    ItemNote m_loaded;
};

// editNote finds the dialog by this class name, so both use kEditorClass.
const frames::DialogRegistrar<ItemNoteDialog> noteEditor(frames::recordDialogInfo(
    kEditorClass, kEditorCaption, QStringLiteral("ac_counteract"), QStringLiteral("counteractid"),
    QStringLiteral("TForm_AC_Counteract_Query1")));

} // namespace

} // namespace vendrel::client::finance
