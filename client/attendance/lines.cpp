// SPDX-License-Identifier: GPL-3.0-or-later
// 员工提成明细 (commission lines, billtype 0) and 员工奖惩明细 (reward and penalty lines,
// billtype 1) of a range of business days, of everyone or of one staff member, and
// the advanced query (TForm_OA_GroupCondition) by the appointment or approval dates
// of the lines' installation or repair orders. A line opens its source bill
// read-only; reward lines of no order (referbilltype 20 and above) are added and
// changed through the commission editor and deleted here.
//
// Rules: days are [from, to + 1 day); a list opens on the server's day; a new range,
// node or advanced query starts at page 1; negative amounts are red. The server refuses deleting any line of an order.
#include "client/attendance/attendancerows.h"

#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/session/appsrvdisp.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QAction>
#include <QToolButton>

#include <array>

namespace vendrel::client::attendance {
namespace {

using namespace vendrel::client::frames;

const QString kGroupClass = QStringLiteral("TForm_OA_GroupCondition");
const QString kRewardEditor = QStringLiteral("TForm_AA_Dispatchdetail_Edit1");
constexpr int kHandLine = 20; // the editor's kind of a line of no order (其它单)

PagedList &listOf(FrameWindow &w) { return static_cast<PagedList &>(w); }

// The advanced query: the appointment dates and the approval dates of the line's
// installation or repair order, each ticked to count, each opening on the month so far. ConditionText stays empty
// unless 确定 closes it; then it is never empty (" and 1=1" with no box ticked: every
// line of the kind, whatever its date).
class GroupCondition : public QDialog {
public:
    explicit GroupCondition(QWidget *owner) : QDialog(owner)
    {
        setObjectName(kGroupClass);
        setWindowTitle(QStringLiteral("高级查询"));
        setProperty("ConditionText", QString());
        auto *grid = new QGridLayout;
        const struct {
            const char *box, *caption, *from, *to;
        } rows[] = {{"CheckBox1", "预约日期", "DateTimePicker1", "DateTimePicker2"},
                    {"CheckBox2", "审核日期", "DateTimePicker3", "DateTimePicker4"}};
        // Each range opens on the month so far: its first day to today, the server's day.
        const QDate today = serverToday().value_or(workstationToday());
        const QDate first(today.year(), today.month(), 1);
        int r = 0;
        for (const auto &row : rows) {
            auto *box = new QCheckBox(QString::fromUtf8(row.caption), this);
            box->setObjectName(QString::fromLatin1(row.box));
            grid->addWidget(box, r, 0);
            int c = 1;
            for (const char *name : {row.from, row.to}) {
                auto *e = new QDateEdit(name == row.from ? first : today, this);
                e->setObjectName(QString::fromLatin1(name));
                e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                e->setCalendarPopup(true);
                grid->addWidget(e, r, c++);
                if (c == 2)
                    grid->addWidget(new QLabel(QStringLiteral("至"), this), r, c++);
            }
            ++r;
        }
        auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
        ok->setObjectName(QStringLiteral("BitBtn1"));
        auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
        cancel->setObjectName(QStringLiteral("BitBtn2"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        layout->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, [this] {
            setProperty("ConditionText", condition());
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

private:
    QDate date(const char *name) const { return findChild<QDateEdit *>(QString::fromLatin1(name))->date(); }
    bool ticked(const char *name) const { return findChild<QCheckBox *>(QString::fromLatin1(name))->isChecked(); }
    // Either order's column within its days: " and ((ei.c>=.. and ei.c<..) or (er.c>=.. and er.c<..))".
    QString range(const QString &column, const char *from, const char *to) const
    {
        return QStringLiteral(" and ((%1) or (%2))")
            .arg(dateRangeCondition(QStringLiteral("ei.") + column, date(from), date(to)).trimmed(),
                 dateRangeCondition(QStringLiteral("er.") + column, date(from), date(to)).trimmed());
    }
    QString condition() const
    {
        QString c = QStringLiteral(" and 1=1");
        if (ticked("CheckBox1"))
            c += range(QStringLiteral("ordertime"), "DateTimePicker1", "DateTimePicker2");
        if (ticked("CheckBox2"))
            c += range(QStringLiteral("empdate"), "DateTimePicker3", "DateTimePicker4");
        return c;
    }
};

QString kindPart(int billType) { return QStringLiteral(" and a.billtype=%1").arg(billType); }
QString staffPart(const TreeNode *node) { return node ? QStringLiteral(" and a.staffid=%1").arg(node->id) : QString(); }

// The source bill of the current line, view-only, by its kind.
void openSource(FrameWindow &w, int wanted)
{
    const RowSet &rows = listOf(w).rows();
    const int kind = rows.fieldValue(u"referbilltype").toInt();
    const qint64 id = rows.fieldValue(u"referbillid").toLongLong();
    if (kind != wanted || id <= 0)
        return;
    switch (kind) {
    case 0:
        openBill(&w,
                 rows.fieldValue(u"by_billtype").toString() == QStringLiteral("零售")
                     ? QStringLiteral("TForm_SS_Sale1_Edit1")
                     : QStringLiteral("TForm_SS_Sale2_Edit1"),
                 {.kind = 3, .id = id, .viewOnly = true}, QStringLiteral("销售明细"));
        break;
    case 1:
        openBill(&w, QStringLiteral("TForm_IS_Detail"), {.kind = 14, .id = id, .viewOnly = true},
                 QStringLiteral("安装明细"));
        break;
    case 2:
        openBill(&w, QStringLiteral("TForm_RP_Detail"), {.kind = 13, .id = id, .viewOnly = true},
                 QStringLiteral("维修明细"));
        break;
    default: break;
    }
}

void advancedQuery(FrameWindow &w, int billType)
{
    PagedList &list = listOf(w);
    const auto d = runRegisteredForm(&w, kGroupClass, {}, QStringLiteral("高级查询"));
    const QString extra = d ? d->property("ConditionText").toString() : QString();
    if (extra.isEmpty())
        return;
    const std::optional<TreeNode> node = list.selectedNode();
    list.setCondition(QStringLiteral(" a.billtype=%1").arg(billType) + extra +
                      staffPart(node && !node->root ? &*node : nullptr));
    list.page(Paging::Action::First); // a new condition starts at page 1
}

QVector<Column> lineColumns()
{
    return {{.field = "billdate", .title = "日期", .width = 80, .display = Display::Date, .footer = FooterKind::Text,
             .footerText = "合计"},
            {.field = "by_staffno", .title = "工号", .width = 60},
            {.field = "by_staffname", .title = "姓名", .width = 70},
            {.field = "by_roletype", .title = "角色", .width = 70},
            {.field = "by_billcode", .title = "业务编号", .width = 110},
            {.field = "by_billtype", .title = "业务类别", .width = 60},
            {.field = "amount", .title = "金额", .width = 70, .display = Display::Number, .footer = FooterKind::Sum},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "by_linkman", .title = "联系人", .width = 70},
            {.field = "by_phone", .title = "联系电话", .width = 90},
            {.field = "by_adr", .title = "地址", .width = 150},
            {.field = "by_brand", .title = "品牌", .width = 70},
            {.field = "by_repairtype", .title = "类别", .width = 70},
            {.field = "by_repairmodal", .title = "型号", .width = 80},
            {.field = "by_sn1", .title = "序列号1", .width = 90},
            {.field = "by_sn2", .title = "序列号2", .width = 90},
            {.field = "by_servicemode", .title = "服务方式", .width = 80, .sortable = false},
            {.field = "remark", .title = "备注", .width = 150}};
}

// The commands opening the source bills are named after their popup items.
PagedListDecl lineList(const QString &formClass, const QString &caption, int billType, const QString &exportRight,
                       const std::array<const char *, 3> &sourceCommands)
{
    PagedListDecl d{.formClass = formClass,
                    .caption = caption,
                    .query = 126,
                    .table = QStringLiteral("aa_dispatchdetail"),
                    .key = QStringLiteral("dispatchdetailid"),
                    .codeField = QStringLiteral("by_billcode"),
                    .columns = lineColumns(),
                    .searchModes = {{.caption = QStringLiteral("查询"), .condition = QStringLiteral("%1")}},
                    .markField = QString(),
                    .minimumSize = QSize(835, 500),
                    .readOnly = true,
                    .modeBox = false,
                    .searchText = false,
                    .listTree = {.query = 35,
                                 .condition = QStringLiteral(" a.useflag=0"),
                                 .idField = QStringLiteral("staffid"),
                                 .nodeCondition = QStringLiteral("a.staffid=%1"),
                                 .caption = QStringLiteral("姓名")},
                    .exportRight = exportRight};
    d.painter = {.stripe = QColor(231, 242, 245), .text = [](const RowSet &rows, int row) {
                     return rows.value(row, u"amount").toDouble() < 0 ? QColor(Qt::red) : QColor();
                 }};
    // The server's day, the day it dates the lines by (the workstation's when the server
    // does not tell it), read with the list's tree; the lines of that day, which the server
    // finds by its own day, go with them.
    d.condition = QStringLiteral(" 1=1") + kindPart(billType);
    d.openingSearch = QStringLiteral("today");
    d.readsAhead = [] { return QList<ListRead>{serverTodayRead()}; };
    d.opening = [](PagedList &list) {
        // The lists' own word for the export.
        if (QAction *exportRows = list.command(frames::cmd::exportRows))
            exportRows->setText(QStringLiteral("导出"));
        const QDate today = serverToday().value_or(workstationToday());
        for (const char *name : {"DateTimePicker1", "DateTimePicker2"})
            if (auto *e = list.findChild<QDateEdit *>(QString::fromLatin1(name)))
                e->setDate(today);
    };
    d.extendTop = [billType](PagedList &list, QBoxLayout *bar) {
        QWidget *top = bar->parentWidget();
        int at = addDayRange(bar, QStringLiteral("业务日期："));
        auto *advanced = new QToolButton(top);
        advanced->setObjectName(QStringLiteral("SpeedButton4"));
        advanced->setText(QStringLiteral("高级查询"));
        bar->insertWidget(at++, advanced);
        QObject::connect(advanced, &QToolButton::clicked, &list, [&list, billType] { advancedQuery(list, billType); });
    };
    auto condition = [billType](const PagedList &list, const TreeNode *node) {
        return pickedDays(list, node) + kindPart(billType);
    };
    d.nodeCondition = condition;
    d.searchCondition = [condition](const PagedList &list, const QString &, const TreeNode *node) {
        return condition(list, node);
    };
    d.commands = {{.name = sourceCommands[0], .caption = "销售明细", .run = [](FrameWindow &w) { openSource(w, 0); }},
                  {.name = sourceCommands[1], .caption = "安装明细", .run = [](FrameWindow &w) { openSource(w, 1); }},
                  {.name = sourceCommands[2], .caption = "维修明细", .run = [](FrameWindow &w) { openSource(w, 2); }}};
    d.doubleClicked = [](PagedList &list) {
        if (!list.rows().isEmpty())
            openSource(list, list.rows().fieldValue(u"referbilltype").toInt());
    };
    // Of the three source commands only the one of the current line's kind is open: a
    // line of an engineering order or of no order opens none, nor does an empty list.
    d.rowChanged = [sourceCommands](PagedList &list) {
        const int kind = list.rows().isEmpty() ? -1 : list.rows().fieldValue(u"referbilltype").toInt();
        for (int k = 0; k < 3; ++k)
            list.setCommandEnabled(QString::fromLatin1(sourceCommands[size_t(k)]), kind == k);
    };
    return d;
}

bool handLine(const RowSet &rows) { return rows.fieldValue(u"referbilltype").toInt() >= kHandLine; }

// 新增 (editing 0) or 修改 (1) of a reward line of no order through the commission editor.
void editReward(FrameWindow &w, bool editing)
{
    PagedList &list = listOf(w);
    if (editing && !handLine(list.rows()))
        return;
    QVariantMap args{{QStringLiteral("ReferBillType"), kHandLine},
                     {QStringLiteral("SourceKind"), kHandLine},
                     {QStringLiteral("DispatchDetailId"),
                      editing ? list.rows().fieldValue(u"dispatchdetailid").toLongLong() : 0}};
    const auto d = runRegisteredForm(&w, kRewardEditor, args, QStringLiteral("奖惩明细"));
    if (d && (d->property("saved").toBool() || d->property("Saved").toBool()))
        list.refresh();
}

// The server refuses every line of an order, whatever the client sends.
void deleteReward(FrameWindow &w)
{
    RowSet &rows = listOf(w).rows();
    if (!handLine(rows) || !AskYesNo(&w, kAskDelete))
        return;
    const QString cond = QStringLiteral("dispatchdetailid=") + QString::number(rows.fieldValue(u"dispatchdetailid").toLongLong());
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({QStringLiteral("aa_dispatchdetail"), cond});
        return d.AA_Delete1(in, res);
    });
    if (!reportWrite(&w, a, QStringLiteral("删除失败！")))
        return;
    rows.deleteRow(rows.currentRow());
    rows.acceptChanges();
}

PagedListDecl rewardList()
{
    PagedListDecl d = lineList(QStringLiteral("TForm_OA_Dispatchdetail2"), QStringLiteral("员工奖惩明细"), 1,
                               QStringLiteral("2401609"), {"N8", "N9", "N10"});
    d.table = QStringLiteral("aa_dispatchdetail");
    // The reward list shows no 服务方式.
    d.columns.removeIf([](const Column &c) { return c.field == QLatin1String("by_servicemode"); });
    d.commands.prepend({.name = "N6", .caption = "删除", .shortcut = QKeySequence(QStringLiteral("Ctrl+D")),
                        .right = QStringLiteral("2401605"), .run = deleteReward});
    d.commands.prepend({.name = "N5", .caption = "修改", .shortcut = QKeySequence(QStringLiteral("Ctrl+E")),
                        .right = QStringLiteral("2401604"), .run = [](FrameWindow &w) { editReward(w, true); }});
    d.commands.prepend({.name = "N4", .caption = "新增", .shortcut = QKeySequence(QStringLiteral("Ctrl+N")),
                        .right = QStringLiteral("2401603"), .needsRow = false,
                        .run = [](FrameWindow &w) { editReward(w, false); }});
    d.topButtons = {{QStringLiteral("N4"), QStringLiteral("SpBtAdd")},
                    {QStringLiteral("N5"), QStringLiteral("SpBtEdit")},
                    {QStringLiteral("N6"), QStringLiteral("SpBtDelete")}};
    // 修改 and 删除 only on lines of no order, and only with their rights (their buttons
    // with them).
    d.rowChanged = [sources = d.rowChanged](PagedList &list) {
        sources(list);
        const bool hand = !list.rows().isEmpty() && handLine(list.rows());
        for (const auto &[name, right] : {std::pair{"N5", "2401604"}, std::pair{"N6", "2401605"}})
            if (auto *a = list.findChild<QAction *>(QString::fromLatin1(name)))
                a->setEnabled(hand && HasRight(QString::fromLatin1(right)));
    };
    return d;
}

const PagedListRegistrar commission(lineList(QStringLiteral("TForm_OA_Dispatchdetail1"), QStringLiteral("员工提成明细"), 0,
                                             QStringLiteral("2401509"), {"N4", "N5", "N6"}));
const PagedListRegistrar rewards(rewardList());

const DialogRegistrar<GroupCondition> groupCondition([] {
    FormInfo info;
    info.formClass = kGroupClass;
    info.caption = QStringLiteral("高级查询");
    info.reachedFrom = QStringLiteral("TForm_OA_Dispatchdetail1");
    return info;
}());

} // namespace
} // namespace vendrel::client::attendance
