// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/desks/servicedesk.h"

#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/servicebatch.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QBoxLayout>
#include <QFont>
#include <QMenu>
#include <QPushButton>

namespace vendrel::client::desks {

using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {


PagedList &deskOf(FrameWindow &form) { return static_cast<PagedList &>(form); }

void advancedQuery(PagedList &desk, const DeskKind &kind, int position)
{
    const std::unique_ptr<QWidget> dialog =
        openForm(desk, kind.groupCondition, {{QStringLiteral("FixedBillState"), position}}, QStringLiteral("高级查询"));
    const QString condition = dialog ? dialog->property("ConditionText").toString() : QString();
    if (condition.isEmpty())
        return;
    desk.setCondition(condition);
    desk.page(frames::Paging::Action::First);
}

// 高级查询 after the search button; 其它操作 and 打印 at the right.
void extendTop(PagedList &desk, QBoxLayout *bar, const ServiceDesk &d)
{
    QWidget *top = bar->parentWidget();
    // The bar's buttons are no dialog defaults: Enter in the search box searches only.
    auto button = [top](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, top);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    if (!d.kind.groupCondition.isEmpty()) {
        auto *advanced = button(QStringLiteral("高级查询"), "SpeedButton4");
        QFont bold = advanced->font();
        bold.setBold(true);
        advanced->setFont(bold);
        advanced->setStyleSheet(QStringLiteral("color: blue"));
        bar->addWidget(advanced);
        const DeskKind kind = d.kind;
        const int position = d.stateBoxPosition;
        QObject::connect(advanced, &QPushButton::clicked, &desk,
                         [&desk, kind, position] { advancedQuery(desk, kind, position); });
    }
    bar->addStretch();
    auto *others = button(QStringLiteral("其它操作"), "SpdOperator");
    bar->addWidget(others);
    QObject::connect(others, &QPushButton::clicked, &desk,
                     [&desk, others] { PopupBelowControl(others, desk.popup()); });

    auto *menu = new QMenu(&desk);
    menu->setObjectName(d.printMenuName);
    for (const DeskPrint &p : d.prints) {
        QAction *a = menu->addAction(p.caption);
        a->setObjectName(p.name);
        const auto run = p.run;
        QObject::connect(a, &QAction::triggered, &desk, [&desk, run] { run(desk); });
    }
    auto *print = button(QStringLiteral("打印"), "SpeedButton1");
    bar->addWidget(print);
    const QString right = d.printRight;
    if (d.printRun) {
        const auto run = d.printRun;
        QObject::connect(print, &QPushButton::clicked, &desk, [&desk, run] { run(desk); });
        return;
    }
    QObject::connect(print, &QPushButton::clicked, &desk, [&desk, print, menu, right] {
        if (menu->isEmpty())
            return;
        if (right.isEmpty() || CheckRight(right, &desk))
            PopupBelowControl(print, menu);
    });
}

// The items every desk shares, after its own.
QVector<Command> deskCommands(const ServiceDesk &d)
{
    const DeskKind kind = d.kind;
    QVector<Command> out = d.ownCommands;
    out << viewerCommand(kind);
    if (d.progressAction > 0) {
        const int action = d.progressAction;
        out << Command{.name = "progress",
                       .caption = "服务进度",
                       .right = d.progressRight,
                       .run = [kind, action](FrameWindow &f) {
                           PagedList &desk = deskOf(f);
                           openForm(desk, QStringLiteral("TForm_AA_Serviceplan_Select1"),
                                    {{QStringLiteral("orderKind"), kind.progressKind},
                                     {QStringLiteral("progressAction"), action},
                                     {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&desk.rows())}},
                                    QStringLiteral("服务进度"));
                       }};
    }
    out += d.afterProgress;
    if (d.pictures)
        out << picturesCommand(kind, d.pictureRight);
    if (d.sms)
        out << smsCommand();
    if (d.operationLog)
        out << operationLogCommand(kind);
    const QString caption = d.caption;
    out << Command{.name = "help",
                   .caption = "在线帮助",
                   .needsRow = false,
                   .run = [caption](FrameWindow &) { ShowKnowledgeRetrieval(caption); },
                   .afterExport = true};
    return out;
}

} // namespace

QString escapedPatterns(const QString &condition)
{
    QString out = condition;
    return out.replace(QStringLiteral("%%1%'"), QStringLiteral("%%1%'") + frames::kLikeEscape);
}

QVector<frames::SearchMode> deskSearchModes(QVector<frames::SearchMode> modes, const QString &stateFilter)
{
    for (frames::SearchMode &m : modes) {
        if (m.condition.isEmpty()) {
            m.listCondition = stateFilter;
            continue;
        }
        m.condition = escapedPatterns(m.condition);
        m.escapeLike = true;
    }
    return modes;
}

frames::PagedListDecl deskDeclaration(const ServiceDesk &d)
{
    frames::RowPainter painter = d.painter;
    if (!painter.stripe.isValid())
        painter.stripe = QColor(231, 242, 245);
    auto doubleClicked = d.doubleClicked;
    if (!doubleClicked) {
        const DeskKind kind = d.kind;
        doubleClicked = [kind](PagedList &desk) { openViewer(desk, kind); };
    }
    return {
        .formClass = d.formClass,
        .caption = d.caption,
        .query = d.query,
        .condition = d.stateFilter,
        .searchSuffix = QStringLiteral(" and") + d.stateFilter,
        .table = d.table,
        .key = d.kind.key,
        .codeField = QStringLiteral("billcode"),
        .columns = d.columns,
        .searchModes = deskSearchModes(d.searchModes, d.stateFilter),
        .markField = QString(),
        .layoutForm = d.layoutForm,
        .commands = deskCommands(d),
        .readOnly = true,
        .extendTop = [d](PagedList &desk, QBoxLayout *bar) { extendTop(desk, bar, d); },
        .doubleClicked = doubleClicked,
        .rowChanged = d.updateActions,
        .painter = painter,
        .lowerTabs = d.lowerTabs,
        .popupName = QStringLiteral("AutoResfreshPop1"),
        .below = d.below,
        .sideButtons = d.sideButtons,
    };
}

ServiceDeskRegistrar::ServiceDeskRegistrar(const ServiceDesk &desk)
{
    frames::PagedListRegistrar registrar(deskDeclaration(desk));
}

std::function<void(FrameWindow &)> onDesk(void (*f)(PagedList &desk))
{
    return [f](FrameWindow &form) { f(deskOf(form)); };
}

qint64 currentOrder(PagedList &desk)
{
    return desk.rows().isEmpty() ? 0 : desk.rows().fieldValue(desk.declaration().key).toLongLong();
}

std::unique_ptr<QWidget> openForm(PagedList &desk, const QString &formClass, const QVariantMap &args,
                                  const QString &caption)
{
    return frames::runRegisteredForm(&desk, formClass, args, caption);
}

bool runStepDialog(PagedList &desk, const QString &formClass, QVariantMap args, const QString &caption)
{
    args.insert(QStringLiteral("OrderId"), currentOrder(desk));
    args.insert(QStringLiteral("DeleteDS"), QVariant::fromValue<QObject *>(&desk.rows()));
    bool processed = false;
    desk.whileRefreshing([&] {
        const std::unique_ptr<QWidget> dialog = openForm(desk, formClass, args, caption);
        processed = dialog && dialog->property("Processed").toBool();
        // The dialog removed or updated the rows it moved; the reload shows the server's values.
        if (processed)
            desk.refresh();
    });
    return processed;
}

frames::WriteAnswer sendStep(PagedList &desk, const QString &text, int action, int orderKind)
{
    const QVariantList request = requestOf({orderKind, text.isEmpty() ? 0 : 2, currentOrder(desk), text,
                                            clientContext().currentStaffId(), action});
    return frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = request;
        return disp.ISRP_EditBill(in, result);
    });
}

bool confirmedStep(PagedList &desk, const QString &question, const QString &text, int action, const QString &failed,
                   int orderKind)
{
    if (!question.isEmpty() && !AskYesNo(&desk, question))
        return false;
    const frames::WriteAnswer a = sendStep(desk, text, action, orderKind);
    ClearBatch();
    return frames::reportWrite(&desk, a, failed);
}

bool stepOff(PagedList &desk, const QString &question, int action, const QString &failed, int orderKind)
{
    if (!confirmedStep(desk, question, QString(), action, failed, orderKind))
        return false;
    dropCurrent(desk);
    return true;
}

void dropCurrent(PagedList &desk)
{
    RowSet &rows = desk.rows();
    if (rows.isEmpty())
        return;
    rows.deleteRow(rows.currentRow());
    rows.acceptChanges();
}

QStringList smsPlaceholders(const RowSet &rows, int row)
{
    QStringList out;
    for (const char *f : {"by_customer", "linkman", "phone", "adr", "ordertime", "by_brand", "by_repairtype",
                          "by_repairmodal", "sn1", "sn2", "", "trouble", "buydate"})
        out << (*f ? rows.value(row, QString::fromLatin1(f)).toString() : QString());
    return out;
}

void openViewer(PagedList &desk, const DeskKind &kind)
{
    frames::openBill(&desk, kind.viewer, {.id = currentOrder(desk), .viewOnly = true}, kind.viewerCaption);
}

Command viewerCommand(const DeskKind &kind, const QString &name)
{
    return {.name = name, .caption = kind.viewerCaption, .run = [kind](FrameWindow &f) {
                openViewer(deskOf(f), kind);
            }};
}

Command picturesCommand(const DeskKind &kind, const QString &right, const QString &name)
{
    return {.name = name, .caption = QStringLiteral("图片管理"), .right = right, .run = [kind](FrameWindow &f) {
                PagedList &desk = deskOf(f);
                openForm(desk, QStringLiteral("TForm_AA_Picconfig"),
                         {{QStringLiteral("pictureKind"), kind.pictureKind}, {QStringLiteral("billId"), currentOrder(desk)}},
                         QStringLiteral("图片管理"));
            }};
}

Command smsCommand(const QString &name)
{
    return {.name = name, .caption = QStringLiteral("发送短信"), .run = [](FrameWindow &f) {
                PagedList &desk = deskOf(f);
                RowSet &rows = desk.rows();
                const QStringList texts = smsPlaceholders(rows, rows.currentRow());
                openForm(desk, QStringLiteral("TForm_OA_Sms_Send1"),
                         {{QStringLiteral("Edit5"), ExtractMobileNumber(rows.fieldValue(u"phone").toString())},
                          {QStringLiteral("PlaceholderTexts"), texts},
                          {QStringLiteral("CustomerName"), texts.value(0)},
                          {QStringLiteral("Linkman"), texts.value(1)},
                          {QStringLiteral("Adr"), texts.value(3)}},
                         QStringLiteral("发送短信"));
            }};
}

Command operationLogCommand(const DeskKind &kind, const QString &name)
{
    return {.name = name,
            .caption = QStringLiteral("操作日志"),
            .shortcut = QKeySequence(Qt::CTRL | Qt::Key_L),
            .run = [kind](FrameWindow &f) { ShowOperationLog(currentOrder(deskOf(f)), kind.logKind); }};
}

Command amountCommand(const QString &name, const QString &caption, const QString &right, int amountKind,
                      const DeskKind &kind)
{
    return {.name = name, .caption = caption, .right = right, .run = [kind, amountKind, caption](FrameWindow &f) {
                PagedList &desk = deskOf(f);
                openForm(desk, QStringLiteral("TForm_AA_ISRP_Edit1"),
                         {{QStringLiteral("OrderType"), kind.amountOrderType},
                          {QStringLiteral("AmountKind"), amountKind},
                          {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&desk.rows())}},
                         caption);
            }};
}

} // namespace vendrel::client::desks
