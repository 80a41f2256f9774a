/*
 * Builds the navigation page: a column of section buttons, a stack with one page per section, and
 * a second tab that links to the online office. Reminder links, report links and workflow steps
 * carry a short code starting with "#", and a click on one of them ends in activateCode, which
 * opens a reminder list or runs a menu command of the main window. The constant tables at the top
 * drive both the building of the pages and the handling of clicks, so a new link is mostly a new
 * row. Section n always sits at stack index n - 1 and its button in slot n - 1. Each visit of
 * section 1 reloads the reminder counts and requests the news again, whose answer arrives later
 * through signals.
 */
#include "navigationpage.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"
#include "common/protocol.h"
#include "formregistry.h"
#include "mainwindow.h"
#include "weblinks.h"
#include "workflowdiagram.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vendrel::client {

namespace {

// One button of the left column. The order of the rows is the order on screen and is independent
// of the section numbers.
struct SectionInfo {
    // From 1 to 8 and unique: it gives the button's slot, the page's index in the stack and the
    // object names "a" and "sub" plus the number.
    int number;
    const char16_t *title;
    const char *hideCode; // area-26 code that hides the section from non-administrators
};
// The left column in its order.
const SectionInfo kSections[] = {
    {1, u"系统提醒", nullptr},  {5, u"采购管理", "2600302"}, {6, u"销售管理", "2600402"}, {4, u"配送管理", "2600502"},
    {3, u"安装管理", "2600602"}, {2, u"维修管理", "2600702"}, {7, u"仓库管理", "2600802"}, {8, u"账款管理", "2600902"},
};

// Ties a link code of a section to the menu item it runs. The same row serves two uses, told apart
// by whether a text is given.
struct CodeLink {
    int section;
    // Starts with "#" and is used as the link's target; without the first character it becomes the
    // widget's object name.
    const char *code;
    // Item name as in the menu table. Rights and the window to open come from there, so this table
    // repeats neither.
    const char *item;
    const char16_t *text; // report links carry a text; workflow steps show the item's caption
};
// A code may appear under two sections, as "#PSGL" does under 5 and 6, but then it has to name the
// same item, because a click passes on the code without its section.
const CodeLink kCodes[] = {
    {2, "#WXDJ", "N29", nullptr},   {2, "#WXDD", "N37", nullptr},    {2, "#WXZJ", "N85", nullptr},
    {2, "#WXJS", "N86", nullptr},   {2, "#WXSH", "N90", nullptr},    {2, "#WXCX", "N92", nullptr},
    {2, "#FCSXCL", "N84", nullptr}, {2, "#WXBB1", "N188", u"维修日报表"}, {2, "#WXBB2", "N223", u"维修月报表"},
    {2, "#WXBB3", "N265", u"维修汇总表"}, {2, "#WXBB4", "N190", u"维修明细表"},
    {3, "#AZDJ", "N152", nullptr},  {3, "#AZDD", "N153", nullptr},   {3, "#AZJS", "N154", nullptr},
    {3, "#AZSH", "N157", nullptr},  {3, "#AZCX", "N168", nullptr},   {3, "#AZBB1", "N191", u"安装日报表"},
    {3, "#AZBB2", "N224", u"安装月报表"}, {3, "#AZBB3", "N193", u"安装汇总表"}, {3, "#AZBB4", "N266", u"安装明细表"},
    {4, "#PSDJ", "N149", nullptr},  {4, "#PSDD", "N173", nullptr},   {4, "#PSSH", "N243", nullptr},
    {4, "#PSCX", "N231", nullptr},  {4, "#PSBB1", "N233", u"配送日报表"}, {4, "#PSBB2", "N226", u"配送月报表"},
    {4, "#PSBB3", "N281", u"配送汇总表"}, {4, "#PSBB4", "N282", u"配送明细表"},
    {5, "#CGDD", "N46", nullptr},   {5, "#CGKD", "N49", nullptr},    {5, "#CGCX", "N51", nullptr},
    {5, "#PSGL", "N149", nullptr},  {5, "#CGBB1", "N194", u"采购月份分析报表"}, {5, "#CGBB2", "N169", u"采购价格波动分析"},
    {5, "#CGBB3", "N196", u"采购订单汇总表"}, {5, "#CGBB4", "N199", u"采购入库汇总表"},
    {5, "#CGBB5", "N202", u"采购退货汇总表"}, {5, "#CGBB6", "N292", u"采购返利汇总表"},
    {6, "#DZKD", "N239", nullptr},  {6, "#LSKD", "N55", nullptr},    {6, "#PFKD", "N242", nullptr},
    {6, "#XSDD", "N52", nullptr},   {6, "#XSCX", "N57", nullptr},    {6, "#PSGL", "N149", nullptr},
    {6, "#AZGL", "N152", nullptr},  {6, "#XSBB1", "N204", u"销售日报表"}, {6, "#XSBB2", "N89", u"销售月报表"},
    {6, "#XSBB3", "N93", u"销售排行榜"}, {6, "#XSBB4", "N115", u"销售单品分析"},
    {6, "#XSBB5", "N206", u"销售订单汇总表"}, {6, "#XSBB6", "N209", u"销售出库汇总表"},
    {6, "#XSBB7", "N214", u"销售退货汇总表"}, {6, "#XSBB8", "N144", u"销售返利汇总表"},
    {6, "#XSBB9", "N147", u"换新/下乡对帐汇总表"},
    {7, "#QTCRK", "N156", nullptr}, {7, "#DBGL", "N76", nullptr},    {7, "#PDGL", "N80", nullptr},
    {7, "#CZGL", "N124", nullptr},  {7, "#BFFX", "N118", nullptr},   {7, "#CBTJ", "N121", nullptr},
    {7, "#FPHX", "N158", nullptr},  {7, "#QJSQ", "N163", nullptr},   {7, "#LYGL", "N81", nullptr},
    {7, "#XLHLR", "N73", nullptr},  {7, "#ZKC", "N65", nullptr},     {7, "#CKBB1", "N269", u"库存汇总表"},
    {7, "#CKBB2", "N216", u"库存状况分布"}, {7, "#CKBB3", "N218", u"入库汇总表"}, {7, "#CKBB4", "N221", u"出库汇总表"},
    {8, "#YSYFDC", "N289", nullptr}, {8, "#SKKD", "N107", nullptr},  {8, "#FKKD", "N108", nullptr},
    {8, "#YHZZ", "N125", nullptr},  {8, "#SFKCX", "N106", nullptr},  {8, "#ZKBB1", "N256", u"收支日报表"},
    {8, "#ZKBB2", "N257", u"收支月报表"}, {8, "#ZKBB3", "N247", u"收款单汇总表"}, {8, "#ZKBB4", "N250", u"付款单汇总表"},
    {8, "#ZKBB5", "N295", u"应收应付对帐表"}, {8, "#ZKBB6", "N262", u"应收应付帐龄表"},
};

// One link of the reminders page together with what is needed to count it and to open its list.
struct Reminder {
    // From 1 to 5; group minus one picks the title and the row of the layout array, so a sixth
    // group needs both enlarged.
    int group;
    int line; // line within the group
    const char16_t *text;
    const char *code;
    // Column of the one-row counts report that holds this reminder's number.
    const char *column;
    const char *restriction; // area-27 right, or null
    const char *daysSetting; // column of the settings row, or null
    const char *form;
    const char16_t *caption; // null: the list's own caption
    // Passed to the form as "kind" when it is 0 or more. It lets two reminders share a form, as
    // the lower and upper stock limits do with 0 and 1.
    int kind;                // -1: none
};
// Within a group and line the links stand in the order of these rows. Line numbers run from 0 to
// 2, the size of the layout array in buildReminders.
const Reminder kReminders[] = {
    {1, 0, u"今日预约维修", "#jryywx", "TodayBookingMaint", "2700902", "repairorderahead", "TForm_RE_RP_Detail2", u"今日预约维修", -1},
    {1, 0, u"超期维修", "#cqwx", "ExtendMaint", "2700902", nullptr, "TForm_RE_RP_Detail2", u"超期维修", -1},
    {1, 0, u"超期预约维修", "#cqyuwx", "ExtendBookingMaint", "2700902", nullptr, "TForm_RE_RP_Detail2", u"超期预约维修", -1},
    {1, 1, u"今日预约安装", "#jryyaz", "TodayBookingInstall", "2701002", "installorderahead", "TForm_RE_IS_Detail2", u"今日预约安装", -1},
    {1, 1, u"超期安装", "#cqaz", "ExtendInstall", "2701002", nullptr, "TForm_RE_IS_Detail2", u"超期安装", -1},
    {1, 1, u"超期预约安装", "#cqyuaz", "ExtendBookingInstall", "2701002", nullptr, "TForm_RE_IS_Detail2", u"超期预约安装", -1},
    {1, 2, u"今日预约配送", "#jryyps", "TodayBookingExp", "2701102", nullptr, "TForm_RE_EX_Detail2", u"今日预约配送", -1},
    {1, 2, u"预警服务配件", "#yjfwpj", "WarningServiceParts", nullptr, nullptr, "TForm_RE_SE_Detail2", u"预警服务配件", -1},
    {2, 0, u"到/过期采购订单明细", "#dqcgdd", "PurOrdersDue", "2701202", "ppahead", "TForm_RE_PP_Order_Detail2", u"到/过期采购订单明细", -1},
    {2, 0, u"到/过期销售订单明细", "#dqxsdd", "SalesOrdersDue", "2701302", "ssahead", "TForm_RE_SS_Order_Detail2", u"到/过期销售订单明细", -1},
    {2, 1, u"销售订货到货明细", "#xsdhdd", "SaleOrderIn", "2701202", nullptr, "TForm_RE_SS_Order_Detail2", u"销售订货到货明细", -1},
    {3, 0, u"低于最小库存", "#dyzxkc", "LessStore", "2701402", nullptr, "TForm_AA_GoodsItem_PartStock3", u"低于最小库存", 0},
    {3, 0, u"高于最大库存", "#gyzdkc", "MoreStore", "2701402", nullptr, "TForm_AA_GoodsItem_PartStock3", u"高于最大库存", 1},
    {4, 0, u"到/过期应收款", "#dqysk", "ReceivDue", "2701502", nullptr, "TForm_AC_Counteract_Query2", u"到/超期应收款", 0},
    {4, 0, u"到/过期应付款", "#dqyfk", "PayDue", "2701602", nullptr, "TForm_AC_Counteract_Query2", u"到/超期应付款", 1},
    {5, 0, u"保内到/超期机器", "#bndqjq", "FacWarExpair", nullptr, nullptr, "TForm_AA_Devicedetail2", u"保内到/超期机器", 0},
    {5, 0, u"维保到/超期机器", "#wbdqjq", "SrvWarExpair", nullptr, nullptr, "TForm_AA_Devicedetail2", u"维内到/超期机器", 1},
    {5, 1, u"员工生日提醒", "#ygsr", "StaffBirthday", nullptr, nullptr, "TForm_AA_Staff2", nullptr, -1},
    {5, 1, u"客户生日提醒", "#khsr", "CustomerBirthday", nullptr, nullptr, "TForm_AA_CustomerItem2", nullptr, -1},
    {5, 2, u"到/超期促销拜访", "#cxbf", "PromotionalVisitDue", "2702302", nullptr, "TForm_AA_VisitPromotional_Detail2", u"到/超期促销拜访", -1},
};

// Null means that the code is no reminder, which activateCode uses to tell the two kinds of links
// apart.
const Reminder *findReminder(const QString &code)
{
    for (const Reminder &r : kReminders)
        if (code == QLatin1String(r.code))
            return &r;
    return nullptr;
}

// The most days ahead a days setting counts for, as the server's reminder counts take it.
constexpr int kMostDaysAhead = 36500;

// The most of the provider's news page that is read.
constexpr qint64 kNewsBytes = 65536;

// Gives an empty string for null, since text and caption may be missing in the tables.
QString u16(const char16_t *s) { return s ? QString::fromUtf16(s) : QString(); }

const char16_t *const kGroupTitles[5] = {u"服务提醒", u"订单提醒", u"库存提醒", u"账款提醒", u"其他提醒"};

} // namespace

// The order of the steps matters: buttons first, then the pages, then the hiding by rights, and
// showSection(1) last, because it uses the button, the stack, the reminder labels and the news
// label. The main window may be null; the page is then built with default texts.
TForm_Welcome::TForm_Welcome(TForm_main *main, QWidget *parent) : QWidget(parent), m_main(main)
{
    setObjectName(QStringLiteral("TForm_Welcome"));
    setWindowTitle(TForm_main::kNavigationCaption);
    resize(818, 440);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(m_tabs);

    auto *sheet1 = new QWidget;
    sheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *row = new QHBoxLayout(sheet1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *left = new QWidget(sheet1);
    left->setObjectName(QStringLiteral("left"));
    left->setFixedWidth(150);
    left->setAutoFillBackground(true);
    QPalette pal = left->palette();
    pal.setColor(QPalette::Window, QColor(0x0d, 0x72, 0x92));
    left->setPalette(pal);
    auto *col = new QVBoxLayout(left);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(0);
    m_stack = new QStackedWidget(sheet1);
    // Sized beforehand because the buttons are created in screen order (1, 5, 6, 4 and so on) but
    // stored by section number.
    m_navButtons.resize(8);
    auto *group = new QButtonGroup(this);
    // Checking one button releases the former one, so showSection need not uncheck anything.
    group->setExclusive(true);

    for (const SectionInfo &s : kSections) {
        auto *b = new QToolButton(left);
        b->setObjectName(QStringLiteral("a%1").arg(s.number));
        b->setText(u16(s.title));
        b->setCheckable(true);
        b->setFixedSize(150, 42);
        b->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 14px; border: none; }"
                                        "QToolButton:checked { background: rgb(206,219,239); color: rgb(13,114,146); }"));
        group->addButton(b);
        m_navButtons[s.number - 1] = b;
        // Copied into a local so that the handler keeps the number itself and not a reference to
        // the loop's row.
        const int n = s.number;
        connect(b, &QToolButton::clicked, this, [this, n] { showSection(n); });
        col->addWidget(b);
    }
    col->addStretch(1);
    // Added by ascending number, not in the order of the column, which is what makes index n - 1
    // hold for the stack.
    for (int n = 1; n <= 8; ++n)
        m_stack->addWidget(n == 1 ? buildReminders() : buildSection(n));
    showSectionsByRights();
    row->addWidget(left);
    row->addWidget(m_stack, 1);
    m_tabs->addTab(sheet1, TForm_main::kNavigationCaption);

    auto *sheet2 = new QWidget;
    sheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *l2 = new QVBoxLayout(sheet2);
    // Serves as link text and as tab caption; the link is rich text, so the name is escaped there,
    // while the tab takes it as it is.
    const QString officeName = main ? main->providerSettings().officeName : QStringLiteral("在线办公");
    auto *officeLink = new QLabel(sheet2);
    officeLink->setText(QStringLiteral("<a href=\"office\">%1</a>").arg(officeName.toHtmlEscaped()));
    // Goes through the same menu command as the help menu's entry, so both behave alike.
    connect(officeLink, &QLabel::linkActivated, this, [this](const QString &) {
        if (m_main)
            m_main->runCommand(QStringLiteral("N1810"));
    });
    l2->addWidget(officeLink, 0, Qt::AlignCenter);
    m_tabs->addTab(sheet2, officeName);

    showSection(1);
}

// Section hiding follows the rights of the operator logged in now.
void TForm_Welcome::showSectionsByRights()
{
    const bool admin = clientContext().op().administrator;
    // The code works as a prohibition: a non-administrator who holds 2600302 does not see section
    // 5, while one without it does. Administrators see all sections, and section 1 has no code and
    // always stays.
    for (const SectionInfo &s : kSections)
        m_navButtons[s.number - 1]->setVisible(!(!admin && s.hideCode && HasRight(QString::fromLatin1(s.hideCode))));
}

// Brings the page in line with the rights after they have changed. Sections 2 to 8 are built anew,
// since their diagrams ask for visibility while being built; the reminders page is kept, because
// m_reminderLinks points to its labels.
void TForm_Welcome::applyRights()
{
    showSectionsByRights();
    // The steps of each section are those the menus show now.
    for (int n = 2; n <= 8; ++n) {
        QWidget *old = m_stack->widget(n - 1);
        // The new page goes in before the old one is taken out, so the pages behind it return to
        // their index. Both calls can change the current page of the stack, hence the restoring
        // below.
        m_stack->insertWidget(n - 1, buildSection(n));
        m_stack->removeWidget(old);
        // Taking a page out of the stack does not delete it. The deletion waits for the event
        // loop, so a handler still running in the old page can finish.
        old->deleteLater();
    }
    // A section still allowed is shown again without another request to the server. If it has just
    // been hidden, the reminders take its place, and showSection then reloads them.
    if (m_current >= 1 && sectionShown(m_current))
        m_stack->setCurrentIndex(m_current - 1);
    else
        showSection(1);
}

// Works in two passes over kReminders: the first lays out titles and the lines that have at least
// one reminder, the second puts the links into those lines. The counts are empty until
// refreshReminders fills them in.
QWidget *TForm_Welcome::buildReminders()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sub1"));
    auto *row = new QHBoxLayout(page);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    // All null at first; a line without reminders stays null, which the loop adding the stretch
    // below has to test.
    QHBoxLayout *lines[5][3] = {};
    int gridRow = 0;
    for (int g = 0; g < 5; ++g) {
        auto *title = new QLabel(u16(kGroupTitles[g]), page);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        grid->addWidget(title, gridRow++, 0);
        for (int l = 0; l < 3; ++l) {
            bool used = false;
            for (const Reminder &r : kReminders)
                used = used || (r.group == g + 1 && r.line == l);
            if (!used)
                continue;
            lines[g][l] = new QHBoxLayout;
            lines[g][l]->setSpacing(18);
            grid->addLayout(lines[g][l], gridRow++, 0);
        }
    }
    for (const Reminder &r : kReminders) {
        auto *link = new QLabel(page);
        const QString code = QString::fromLatin1(r.code);
        link->setObjectName(code.mid(1));
        link->setTextFormat(Qt::RichText);
        link->setText(QStringLiteral("<a href=\"%1\" style=\"color:#666\">%2</a><span style=\"color:red\">()</span>")
                          .arg(code, u16(r.text).toHtmlEscaped()));
        connect(link, &QLabel::linkActivated, this, [this](const QString &c) { activateCode(c); });
        // Kept under the code with its "#", the key that refreshReminders and reminderText look
        // up.
        m_reminderLinks.insert(code, link);
        lines[r.group - 1][r.line]->addWidget(link);
    }
    // Comes after all links have been added, so that the spare width lies to the right of them.
    for (auto &g : lines)
        for (auto *l : g)
            if (l)
                l->addStretch(1);
    // Why the counts are missing when the server refused them (the page loads them by
    // itself: one line here, never a box per visit).
    m_reminderNote = new QLabel(page);
    m_reminderNote->setObjectName(QStringLiteral("reminderNote"));
    m_reminderNote->setStyleSheet(QStringLiteral("color:red"));
    m_reminderNote->hide();
    grid->addWidget(m_reminderNote, gridRow++, 0);
    // The empty row after the last one takes the spare height and keeps the lines together at the
    // top.
    grid->setRowStretch(gridRow, 1);
    row->addLayout(grid, 1);

    auto *newsBox = new QVBoxLayout;
    auto *newsTitle = new QLabel(QStringLiteral("最新信息"), page);
    m_news = new QLabel(page);
    m_news->setObjectName(QStringLiteral("aj_div"));
    // The text comes from a web page, so it is shown literally; markup left in it is not
    // interpreted.
    m_news->setTextFormat(Qt::PlainText);
    m_news->setWordWrap(true);
    m_news->setFixedWidth(196);
    m_news->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    newsBox->addWidget(newsTitle);
    newsBox->addWidget(m_news, 1);
    row->addLayout(newsBox);
    return page;
}

// Builds the page of a section from 2 to 8: the workflow diagram and beside it the report links.
// Report links are listed whatever the rights are, and a click on a hidden one has no effect;
// steps are filtered here already.
QWidget *TForm_Welcome::buildSection(int section)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sub%1").arg(section));
    auto *row = new QHBoxLayout(page);
    auto *reports = new QVBoxLayout;
    reports->addWidget(new QLabel(QStringLiteral("相关报表"), page));
    for (const CodeLink &c : kCodes) {
        // Rows without a text are workflow steps and are drawn by the diagram instead.
        if (c.section != section || !c.text)
            continue;
        const QString code = QString::fromLatin1(c.code);
        auto *link = new QLabel(page);
        link->setObjectName(code.mid(1));
        link->setText(QStringLiteral("<a href=\"%1\" style=\"color:#666\">· %2</a>").arg(code, u16(c.text)));
        connect(link, &QLabel::linkActivated, this, [this](const QString &cd) { activateCode(cd); });
        reports->addWidget(link);
    }
    reports->addStretch(1);
    // The steps of the work, each under its menu command's caption; a step the
    // operator's menus do not show is left out.
    const auto itemOf = [section](const QString &code) {
        for (const CodeLink &c : kCodes)
            if (c.section == section && code == QLatin1String(c.code))
                return QString::fromLatin1(c.item);
        return QString();
    };
    // The caption comes from the menu table, so a renamed command is renamed here too. A code that
    // leads to no entry shows itself without the "#", which makes a wrong row visible.
    const auto caption = [itemOf](const QString &code) {
        const MenuEntry *e = menuEntry(itemOf(code));
        return e ? e->caption : code.mid(1);
    };
    // Without a main window there are no rights to ask for, and all steps are shown.
    const auto shown = [this, itemOf](const QString &code) { return !m_main || m_main->itemVisible(itemOf(code)); };
    auto *flow = new WorkflowDiagram(SectionWorkflow(section), caption, shown,
                                     [this](const QString &code) { activateCode(code); }, page);
    row->addWidget(flow, 1);
    row->addLayout(reports);
    return page;
}

bool TForm_Welcome::sectionShown(int section) const
{
    // Asks isHidden and not isVisible: the latter is also false while the whole page is not on
    // screen, which would make each section look forbidden.
    return section >= 1 && section <= 8 && !m_navButtons[section - 1]->isHidden();
}

// Numbers outside 1 to 8 are ignored and leave the current section as it is. Hiding is not tested
// here; callers that depend on it ask sectionShown first.
void TForm_Welcome::showSection(int section)
{
    if (section < 1 || section > 8)
        return;
    m_current = section;
    // Checking a button from code does not emit clicked, so this does not call showSection again.
    m_navButtons[section - 1]->setChecked(true);
    m_stack->setCurrentIndex(section - 1);
    // The reminders are fresh at every visit of their section.
    if (section == 1) {
        refreshReminders();
        fetchNews();
    }
}

namespace {
// The fixed arguments of the counts report, kept in one place so that remindersRead describes the
// same request that refreshReminders sends.
QVariantList remindersRequest()
{
    return {QStringLiteral("100"), QStringLiteral("0"), QString(), QString(), QString(), QString(), QString()};
}
} // namespace

ListRead TForm_Welcome::remindersRead()
{
    ListRead r;
    r.dispid = RE_AllReport;
    // The inner list is wrapped in a QVariant so that it remains one argument; passed bare, its
    // seven values could be taken for seven arguments.
    r.args = QVariantList{QVariant(remindersRequest())};
    return r;
}

// Fetches all counts with one request and rewrites the links. True means that a row arrived; a
// successful answer without rows counts as a failure here.
bool TForm_Welcome::refreshReminders()
{
    ++m_reminderCalls;
    RowSet row;
    QString refusal;
    const bool ok = OpenReport(row, remindersRequest(), &refusal) && !row.isEmpty();
    // A refusal text is displayed below the reminders, and an empty one hides the note left by an
    // earlier failure.
    if (m_reminderNote) {
        m_reminderNote->setText(refusal);
        m_reminderNote->setVisible(!refusal.isEmpty());
    }
    for (const Reminder &r : kReminders) {
        QLabel *link = m_reminderLinks.value(QString::fromLatin1(r.code));
        if (!link)
            continue;
        // Without a row the counts stay open ("(-)") rather than showing stale ones.
        const QString count = ok ? row.value(0, QString::fromLatin1(r.column)).toString() : QStringLiteral("-");
        // A link is rebuilt as a whole, with three outcomes: a value of 7 shows (7), an empty
        // value in a received row shows (0), and a missing row shows (-).
        link->setText(QStringLiteral("<a href=\"%1\" style=\"color:#666\">%2</a><span style=\"color:red\">(%3)</span>")
                          .arg(QString::fromLatin1(r.code), u16(r.text).toHtmlEscaped(),
                               (count.isEmpty() && ok ? QStringLiteral("0") : count).toHtmlEscaped()));
    }
    return ok;
}

// Gives the link as the user reads it, with the markup taken away and the count in brackets at the
// end. An unknown code gives an empty string.
QString TForm_Welcome::reminderText(const QString &code) const
{
    QLabel *l = m_reminderLinks.value(code);
    return l ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : QString();
}

QString TForm_Welcome::newsText() const { return m_news ? m_news->text() : QString(); }

// Starts the request and returns at once; the label shows a waiting text until the answer or an
// error arrives. Calling it again replaces a request still under way, so the latest one decides
// what is shown.
void TForm_Welcome::fetchNews()
{
    if (!m_news)
        return;
    // The handlers are disconnected before the abort, because abort emits finished and would run
    // them for a request nobody waits for. As they would also have released the reply, that has to
    // be done here.
    if (QNetworkReply *older = m_newsReply.data()) {
        m_newsReply.clear();
        older->disconnect(this);
        older->abort();
        older->deleteLater();
    }
    const QString host = m_main ? m_main->providerSettings().newsUrl : QString();
    const QUrl base = WebAddress(host);
    if (!base.isValid()) {
        m_news->setText(QStringLiteral("无法获取最新信息..."));
        return;
    }
    m_news->setText(QStringLiteral("正在获取最新信息..."));
    // Created at first use and kept for later visits; the page owns it.
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    // The trailing slash of the base is removed because the path added here begins with one.
    QNetworkRequest req(QUrl(base.toString(QUrl::StripTrailingSlash) + QStringLiteral("/production/update.ashx?id=20")));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded;"));
    // Ten seconds without any transfer end the request with an error, so the waiting text does not
    // stay for good.
    req.setTransferTimeout(10000);
    // bounded excludes its limit, so the number sent is between 0 and 10000.
    QNetworkReply *reply =
        m_net->post(req, QByteArray("n=") + QByteArray::number(QRandomGenerator::global()->bounded(10001)));
    m_newsReply = reply;
    QPointer<QLabel> news = m_news;
    // Shared by both signals below and effective once per reply: the first call clears
    // m_newsReply, and a later one, or one from a replaced reply, finds a different value and
    // leaves the label alone.
    const auto answered = [this, reply, news] {
        if (m_newsReply != reply || !news)
            return;
        m_newsReply.clear();
        // Without an answer the attribute is missing and converts to 0, which counts as failed
        // like any status other than 200.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            news->setText(QStringLiteral("获取最新信息失败..."));
            return;
        }
        news->setText(NewsText(reply->rawHeader("Content-Type"), reply->read(kNewsBytes)));
    };
    connect(reply, &QNetworkReply::finished, this, [reply, answered] {
        // The deletion happens later in the event loop, so the reply can still be read in the next
        // call. It stands outside answered so that a reply that is no longer current is released
        // too.
        reply->deleteLater();
        answered();
    });
    // A reply keeps all it receives until it is read: a longer page, or one that never
    // ends, is shown by its beginning and given up there rather than held while it comes.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, answered](qint64 received, qint64) {
        if (received <= kNewsBytes)
            return;
        // The text has to be taken before the abort, which closes the reply and reports an error.
        // The abort then emits finished, where answered does nothing more and the reply is
        // released.
        answered();
        reply->abort();
    });
}

// Finds the character set, decodes the bytes and reduces the page to its text. The header counts
// before the page's own declaration: "charset=GB2312" becomes gb2312 and is decoded as GBK, while
// a missing or unknown name is read as UTF-8.
QString TForm_Welcome::NewsText(const QByteArray &contentType, const QByteArray &body)
{
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString charset = charsetRe.match(QString::fromLatin1(contentType)).captured(1);
    // The declaration is searched in the first 1024 bytes. Reading them as Latin-1 works before
    // the encoding is known, as each byte maps to one character.
    if (charset.isEmpty()) // the page's own <meta ... charset=...>
        charset = charsetRe.match(QString::fromLatin1(body.left(1024))).captured(1);
    charset = charset.toLower();
    const bool gbk = charset == QLatin1String("gb2312") || charset == QLatin1String("gbk") ||
                     charset == QLatin1String("gb18030") || charset == QLatin1String("x-gbk");
    QString html = gbk ? fromGbk(body) : QString::fromUtf8(body);
    // Shown as plain text: scripts and styles go with their contents.
    static const QRegularExpression blocks(QStringLiteral("<(script|style)[^>]*>.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    // The match ends at the first closing tag of the same name, so text between two scripts is
    // kept.
    html.remove(blocks);
    return QTextDocumentFragment::fromHtml(html).toPlainText().trimmed();
}

// Gives the SQL condition that a reminder's list is opened with. The order detail codes return
// text beginning with "and", the others a bare condition, so the receiving form must join it
// accordingly. The number of days, an integer, is the one value inserted. Codes not listed return
// an empty string, and openReminder then passes no condition.
QString TForm_Welcome::ReminderCondition(const QString &code, int days)
{
    const QString n = QString::number(days);
    // With days = 3 it selects open bills booked for today up to three days ahead; with 0, today's
    // alone. Earlier bookings belong to the overdue codes below.
    if (code == QLatin1String("#jryywx") || code == QLatin1String("#jryyaz"))
        return QStringLiteral(" a.billstate=0 and ((datediff(day,convert(varchar,getdate(),23),a.ordertime) between 0 and ") +
               n + QStringLiteral("))");
    // A time limit of 0 means none and is left out. With a limit of 3 days, a bill four days old
    // is overdue and one of three days is not yet.
    if (code == QLatin1String("#cqwx") || code == QLatin1String("#cqaz"))
        return QStringLiteral(
            " a.billstate=0 and a.timelimit>0 and datediff(d,a.billdate,convert(varchar,getdate(),20))>timelimit");
    if (code == QLatin1String("#cqyuwx") || code == QLatin1String("#cqyuaz"))
        return QStringLiteral(" a.billstate=0 and a.ordertime>0 and datediff(d,a.ordertime,convert(varchar,getdate(),20))>0");
    if (code == QLatin1String("#jryyps"))
        return QStringLiteral(" a.billstate=0 and convert(varchar,a.ordertime,23)=convert(varchar,getdate(),23)");
    // Takes lines due within the given days and, through the second part, those whose date has
    // passed, however long ago.
    if (code == QLatin1String("#dqcgdd") || code == QLatin1String("#dqxsdd"))
        return QStringLiteral(" and a.billstate=1 and ((datediff(day,convert(varchar,getdate(),23),a.revdate) between 0 "
                              "and ") +
               n +
               QStringLiteral(") or (datediff(day,convert(varchar,getdate(),23),a.revdate)<0)) and b.notqty>0 and "
                              "b.escqty=0");
    if (code == QLatin1String("#xsdhdd"))
        return QStringLiteral(" and t.awoke=0 and t.referbilltype=1 and exists(select 1 from pp_orderdetail b1 where "
                              "b.orderdetailid=b1.referbillid and b1.referbilltype=2 and exists(select 1 from "
                              "pp_purchasedetail c left join pp_purchase d on c.purchaseid=d.purchaseid where "
                              "c.referbillid=b1.orderdetailid and c.referbilltype=1 and d.billtype=0))");
    // A minimum of 0 stands for no limit, so such rows never count as short; the maximum below is
    // treated the same way.
    if (code == QLatin1String("#dyzxkc"))
        return QStringLiteral(" a.minstock<>0 and a.minstock>a.stock and b.useflag=0 and d.useflag=0");
    if (code == QLatin1String("#gyzdkc"))
        return QStringLiteral(" a.maxstock<>0 and a.maxstock<stock  and b.useflag=0 and d.useflag=0");
    if (code == QLatin1String("#cxbf")) // the reminders not yet confirmed whose day has come
        return QStringLiteral(" a.awoke=0 and a.reminddate<=getdate()");
    return {};
}

// Opens the list behind a reminder. The checks run from the cheapest on: restriction, settings,
// form class; a failing one ends the call before a window exists. The window blocks the
// application either way, but a dialog is waited for here, while another widget is shown and the
// call returns.
void TForm_Welcome::openReminder(const QString &code)
{
    const Reminder *r = findReminder(code);
    if (!r)
        return;
    // The restriction is asked at the click, as the reminder links are displayed to all operators.
    if (r->restriction && RestrictionApplies(QString::fromLatin1(r->restriction))) {
        ShowMessage(this, kNoRightText);
        return;
    }
    int days = 0;
    // The settings are read again at each opening, so a changed number of days takes effect at
    // once. If the query fails, nothing is opened.
    if (r->daysSetting) {
        if (!QuerySharedDataset2(133, QString()))
            return;
        RowSet &rs = clientContext().cltCDS2;
        // As the server counts the reminder: a negative setting is 0 days ahead, and no
        // more than a hundred years are.
        days =
            rs.isEmpty() ? 0 : std::clamp(rs.value(0, QString::fromLatin1(r->daysSetting)).toInt(), 0, kMostDaysAhead);
        // The row set belongs to the client context and is shared, so it is closed as soon as the
        // number has been taken from it.
        rs.close();
    }
    // Falls back to the link's text, so that the messages below can name the list even when it
    // keeps its own caption.
    const QString caption = r->caption ? u16(r->caption) : u16(r->text);
    FormFactory f = FormRegistry::find(QString(), QString::fromLatin1(r->form));
    if (!f) {
        ShowMessage(this, NotAvailableText(caption));
        return;
    }
    FormRequest req;
    req.formClass = QString::fromLatin1(r->form);
    // Left empty for the two birthday lists, whose forms then keep the title they give themselves.
    req.caption = r->caption ? caption : QString();
    req.main = m_main;
    const QString cond = ReminderCondition(code, days);
    if (!cond.isEmpty())
        req.args.insert(QStringLiteral("condition"), cond);
    if (r->kind >= 0)
        req.args.insert(QStringLiteral("kind"), r->kind);
    // Passed also when it is 0, so the form can tell a setting of 0 days from a reminder without
    // such a setting.
    if (r->daysSetting)
        req.args.insert(QStringLiteral("days"), days);
    if (code == QLatin1String("#xsdhdd"))
        req.args.insert(QStringLiteral("confirmButton"), true);
    QWidget *w = f(req, this);
    // A registered factory can still return null, and the operator then gets the same message as
    // for an unknown form.
    if (!w) {
        ShowMessage(this, NotAvailableText(caption));
        return;
    }
    if (r->caption)
        w->setWindowTitle(caption);
    if (auto *d = qobject_cast<QDialog *>(w)) {
        // The attribute is switched off because the dialog is deleted by hand after exec; with it
        // on, the dialog would be deleted twice.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->exec();
        delete d;
    } else {
        // Makes the widget a window of its own even if it has a parent; otherwise it would appear
        // inside this page. Changing the flag hides a widget, so show has to come last.
        w->setWindowFlag(Qt::Window, true);
        // Nobody waits for this window, so it frees itself when closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
    }
}

// Common target of all "#" links and diagram steps. Reminders are tried first, then the menu
// links; an unknown code has no effect.
void TForm_Welcome::activateCode(const QString &code)
{
    if (findReminder(code)) {
        openReminder(code);
        return;
    }
    // The first row with the code decides, whatever section the click came from.
    for (const CodeLink &c : kCodes) {
        if (code != QLatin1String(c.code))
            continue;
        const QString item = QString::fromLatin1(c.item);
        // A link whose menu entry the operator does not see does nothing.
        if (m_main && m_main->itemVisible(item))
            m_main->runCommand(item);
        return;
    }
}

// Refuses to close until m_mayClose is set, so the page stays while the operator works and goes
// when its owner permits it.
void TForm_Welcome::closeEvent(QCloseEvent *e)
{
    if (m_mayClose)
        e->accept();
    else
        e->ignore();
}

void TForm_Welcome::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
}

} // namespace vendrel::client
