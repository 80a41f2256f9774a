// SPDX-License-Identifier: GPL-3.0-or-later
// 考勤设置: the work time of each weekday, the deduction bands for late arrival and early
// leave, and the absence types, each a catalogue list on a tab of one window, with
// their editors TForm_OA_Checkingin_time, _late and _absence.
//
// Rules: opening needs 2400102; adding, changing and deleting need 2400103, 2400104 and
// 2400105 on every tab. Times of day are typed as hh:mm:ss (24-hour clock) and compared
// as text: the start not after the end. A band's start minute is not after its end
// minute, and amounts are not negative. Bands may overlap and absence types may share a
// name: only the weekday is unique. Weekday 6 is 星期天 in the list and the editor.
// The server holds the same checks (and one work time per weekday) whatever is sent.
#include "client/common/helplink.h"
#include "client/common/queryhelpers.h"
#include "client/common/uihelpers.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/recordeditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>

namespace vendrel::client::attendance {
namespace {

using namespace vendrel::client::frames;

const QString kWindowClass = QStringLiteral("TForm_OA_Checkingin_config");
const QString kRightItem = QStringLiteral("24001");

const QStringList &weekdays()
{
    static const QStringList names = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
    return names;
}

const QString kNotAmount = QStringLiteral("扣款金额应为数字！");
const QString kNegativeAmount = QStringLiteral("扣款金额应为大于等于【0】的数字！");

bool isTimeOfDay(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
    return re.match(t).hasMatch();
}

QString checkTimes(const RecordEditor &e, QString *field)
{
    for (const char *f : {"starttime", "endtime"}) {
        if (!isTimeOfDay(e.value(QString::fromLatin1(f)))) {
            *field = QString::fromLatin1(f);
            return QStringLiteral("时间格式不正确，请输入 hh:mm:ss！");
        }
    }
    if (e.value(QStringLiteral("starttime")) > e.value(QStringLiteral("endtime"))) {
        *field = QStringLiteral("starttime");
        return QStringLiteral("上下班时间有误，请重新输入！");
    }
    return {};
}

// 截止分钟 below 起始分钟, in 扣款金额's turn (after both minutes' own checks, before the
// amount's and the remark's).
QString checkBand(const RecordEditor &e, QString *field)
{
    if (e.value(QStringLiteral("startmin")).toDouble() > e.value(QStringLiteral("endmin")).toDouble()) {
        *field = QStringLiteral("startmin");
        return QStringLiteral("起始分钟与截止分钟有误！");
    }
    return {};
}

EditorField remarkField()
{
    return {.field = "remark",
            .label = "备注：",
            .caption = "备注",
            .maxBytes = 100,
            .tooLongText = "备注内容太长，请重新输入！"};
}

// The deduction of a lateness band or an absence type: a number (an empty box is none),
// not below 0.
EditorField amountField()
{
    return {.field = "amount",
            .label = "扣款金额(元)：",
            .kind = FieldKind::Number,
            .caption = "扣款金额",
            .required = true,
            .initial = "0",
            .emptyText = kNotAmount,
            .notNumberText = kNotAmount,
            .negativeText = kNegativeAmount};
}

CatalogueDecl workTimes()
{
    QVector<Choice> days;
    for (int i = 0; i < weekdays().size(); ++i)
        days.append({weekdays()[i], i});
    return {.formClass = kWindowClass,
            .caption = "考勤设置",
            .query = 119,
            .table = "oa_checkingin_time",
            .key = "checkingin_timeid",
            .rightItem = kRightItem,
            .columns = {{.field = "by_week", .title = "星期", .width = 80},
                        {.field = "starttime", .title = "上班时间", .width = 100},
                        {.field = "endtime", .title = "下班时间", .width = 100},
                        {.field = "remark", .title = "备注", .width = 200}},
            .minimumSize = {576, 346},
            .editor = {.formClass = "TForm_OA_Checkingin_time",
                       .caption = "时间设置",
                       .fields = {{.field = "week",
                                   .label = "星期：",
                                   .kind = FieldKind::Choice,
                                   .caption = "星期",
                                   .unique = true,
                                   .choices = days,
                                   .initial = weekdays().first()},
                                  {.field = "starttime",
                                   .label = "上班时间：",
                                   .caption = "上班时间",
                                   .maxBytes = 8,
                                   .required = true,
                                   .initial = "09:00:00"},
                                  {.field = "endtime",
                                   .label = "下班时间：",
                                   .caption = "下班时间",
                                   .maxBytes = 8,
                                   .required = true,
                                   .initial = "17:00:00"},
                                  remarkField()},
                       .beforeSave = checkTimes,
                       .beforeSaveAt = "remark"},
            .exportRight = "2400109"}; // the office area's 06 is 打印, 09 导出
}

CatalogueDecl lateBands()
{
    CatalogueDecl d = workTimes();
    d.query = 120;
    d.table = QStringLiteral("oa_checkingin_late");
    d.key = QStringLiteral("checkingin_lateid");
    d.columns = {{.field = "by_typeflag", .title = "类别", .width = 80},
                 {.field = "startmin", .title = "起始分钟", .width = 80},
                 {.field = "endmin", .title = "截止分钟", .width = 80},
                 {.field = "amount", .title = "扣款金额", .width = 80},
                 {.field = "remark", .title = "备注", .width = 180}};
    d.editor = {.formClass = "TForm_OA_Checkingin_late",
                .caption = "迟到早退设置",
                .fields = {{.field = "typeflag",
                            .label = "类别：",
                            .kind = FieldKind::Choice,
                            .caption = "类别",
                            .choices = {{"迟到", 0}, {"早退", 1}},
                            .initial = "迟到"},
                           {.field = "startmin",
                            .label = "起始分钟：",
                            .kind = FieldKind::Integer,
                            .caption = "起始分钟",
                            .required = true,
                            .initial = "0",
                            .notNumberText = "起始分钟应为整数！",
                            .negativeText = "起始分钟应为大于等于【0】的整数！"},
                           {.field = "endmin",
                            .label = "截止分钟：",
                            .kind = FieldKind::Integer,
                            .caption = "截止分钟",
                            .required = true,
                            .initial = "0",
                            .notNumberText = "截止分钟应为整数！",
                            .negativeText = "截止分钟应为大于等于【0】的整数！"},
                           amountField(),
                           remarkField()},
                .beforeSave = checkBand,
                .beforeSaveAt = "amount"};
    return d;
}

CatalogueDecl absenceTypes()
{
    CatalogueDecl d = workTimes();
    d.query = 121;
    d.table = QStringLiteral("oa_checkingin_absence");
    d.key = QStringLiteral("checkingin_absenceid");
    d.columns = {{.field = "name", .title = "类别", .width = 120},
                 {.field = "amount", .title = "扣款金额", .width = 80},
                 {.field = "remark", .title = "备注", .width = 240}};
    d.editor = {.formClass = "TForm_OA_Checkingin_absence",
                .caption = "缺勤设置",
                .fields = {{.field = "name", .label = "类别：", .caption = "类别", .maxBytes = 50, .required = true},
                           {.field = "namecode", .derivedFrom = "name"},
                           amountField(),
                           remarkField()}};
    return d;
}

// The window: the three lists switched by the tabs above them.
class SettingsWindow : public CatalogueList {
public:
    explicit SettingsWindow(QWidget *owner) : CatalogueList(workTimes(), owner)
    {
        auto *tabs = new QTabBar(this);
        tabs->setObjectName(QStringLiteral("PageControl1"));
        tabs->setShape(QTabBar::RoundedWest);
        for (const char *t : {"作息时间设置", "迟到早退设置", "缺勤设置"})
            tabs->addTab(QString::fromUtf8(t));
        connect(tabs, &QTabBar::currentChanged, this, [this](int i) {
            switchTo(i == 0 ? workTimes() : i == 1 ? lateBands() : absenceTypes());
        });
        setSidePanel(tabs);
        addBottomBar();
    }

private:
    // Under the tabs: the link 在线帮助？ (the knowledge base searched for the window's
    // caption) and 退出(&C), which closes the window in place of the list's own 退出.
    void addBottomBar()
    {
        auto *bottom = new QWidget(this);
        bottom->setObjectName(QStringLiteral("Panel2"));
        auto *bar = new QHBoxLayout(bottom);
        bar->setContentsMargins(4, 4, 4, 4);
        auto *help = NewHelpLink(bottom, QStringLiteral("Label1"), [this] { ShowKnowledgeRetrieval(windowTitle()); });
        bar->addWidget(help);
        bar->addStretch();
        auto *exit = new QPushButton(QStringLiteral("退出(&C)"), bottom);
        exit->setObjectName(QStringLiteral("BitBtn1"));
        exit->setAutoDefault(false);
        connect(exit, &QPushButton::clicked, this, &QWidget::close);
        bar->addWidget(exit);
        if (auto *own = findChild<QWidget *>(QStringLiteral("SpBtClose")))
            own->hide();
        layout()->addWidget(bottom);
    }
};

const struct SettingsRegistrar {
    SettingsRegistrar()
    {
        FormInfo window = formInfoOf(workTimes(), QStringLiteral("catalogue"));
        window.factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new SettingsWindow(owner); };
        registerDeclaredForm(window);
    }
} settings;

} // namespace
} // namespace vendrel::client::attendance
