// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/engineering/deskparts.h"

#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"

#include <QBoxLayout>
#include <QPushButton>

namespace vendrel::client::engineering {

// Builds the pieces that the engineering desks share: the parameters of their order kind, their
// search list, an extra search button, the SET text of a cancellation and the switches for the
// work-order commands. The functions keep no state between calls; they answer a value or change
// the declaration handed to them. A cancellation runs through cancelReason, which asks in a
// dialog, and on to cancelText, which turns the answer into SQL. addAdvancedSearch wraps the
// extendTop hook, so it has to be called before the list runs that hook.
desks::DeskKind engineeringDeskKind()
{
    return {.stepKind = 2,
            .progressKind = 3,
            .pictureKind = 2,
            .logKind = 29,
            .amountOrderType = 3,
            .key = "engineeringid",
            .viewer = "TForm_EP_Detail",
            .viewerCaption = "工程明细",
            .groupCondition = QString()};
}

// The letters a, b, d, g, h, j and k are table aliases, so these conditions fit a query that
// defines the same ones; x, y and z are local to the subqueries. Serial, work-order and technician
// searches use exists, which keeps an order with several matching lines to one row.
QVector<frames::SearchMode> orderSearchModes()
{
    // In QString::arg terms '%%1%' is a percent sign, the marker %1 and another percent sign, so
    // abc gives '%abc%'.
    auto mode = [](const char *caption, const char *condition) {
        return frames::SearchMode{.caption = QString::fromUtf8(caption), .condition = QString::fromUtf8(condition)};
    };
    return {
        mode("按制单人查询", " (b.name like '%%1%' or b.namecode like '%%1%')"),
        mode("按服务进度查询", " (g.name like '%%1%' or g.namecode like '%%1%')"),
        mode("按服务单号查询", " a.billcode like '%%1%'"),
        mode("按客户名称查询", " (d.name like '%%1%' or d.namecode like '%%1%')"),
        mode("按联系人查询", " a.linkman like '%%1%'"),
        mode("按联系电话查询", " a.phone like '%%1%'"),
        mode("按地址查询", " a.adr like '%%1%'"),
        mode("按序列号1查询",
             " exists (select 1 from ep_engineeringdetail x where a.engineeringid=x.engineeringid and x.sn1 like '%%1%')"),
        mode("按序列号2查询",
             " exists (select 1 from ep_engineeringdetail x where a.engineeringid=x.engineeringid and x.sn2 like '%%1%')"),
        mode("按业务部门查询", " (j.name like '%%1%' or j.namecode like '%%1%')"),
        mode("按业务员查询", " (h.name like '%%1%' or h.namecode like '%%1%')"),
        mode("按取消原因查询", " (k.name like '%%1%' or k.namecode like '%%1%')"),
        mode("按单据备注查询", " a.remark like '%%1%'"),
        mode("按派工单号查询", " exists (select 1 from aa_workdetail x where a.engineeringid=x.referbillid and "
                               "x.billtype=2 and x.billcode like '%%1%')"),
        mode("按技术员查询",
             " exists (select 1 from aa_workdetail x left join aa_worktechnician y on x.workdetailid=y.workdetailid "
             "left join aa_staff z on y.technicianid=z.staffid where a.engineeringid=x.referbillid and x.billtype=2 "
             "and (z.name like '%%1%' or z.namecode like '%%1%'))"),
        mode("模糊查询", " (a.billcode like '%%1%' or (b.name like '%%1%' or b.namecode like '%%1%') or a.linkman "
                         "like '%%1%' or a.phone like '%%1%' or a.adr like '%%1%' or (h.name like '%%1%' or "
                         "h.namecode like '%%1%') or (j.name like '%%1%' or j.namecode like '%%1%') or (k.name like "
                         "'%%1%' or k.namecode like '%%1%') or a.remark like '%%1%')"),
        {.caption = QStringLiteral("显示全部")},
    };
}

void addAdvancedSearch(frames::PagedListDecl &decl, int deskKind, const QString &stateFilter)
{
    // The hook already set is copied and run first, so the buttons it adds are in the bar when the
    // position is worked out.
    const auto top = decl.extendTop;
    decl.extendTop = [top, deskKind, stateFilter](frames::PagedList &desk, QBoxLayout *bar) {
        if (top)
            top(desk, bar);
        // Without a SpeedButton3 the new button goes to the end; with one at index 2 it is
        // inserted at 3. Spacers and nested layouts answer a null widget and are passed over.
        int afterSearch = bar->count();
        for (int i = 0; i < bar->count(); ++i)
            if (QWidget *w = bar->itemAt(i)->widget(); w && w->objectName() == QLatin1String("SpeedButton3"))
                afterSearch = i + 1;
        auto *advanced = new QPushButton(QStringLiteral("高级查询"), bar->parentWidget());
        advanced->setObjectName(QStringLiteral("SpeedButton4"));
        advanced->setAutoDefault(false);
        QFont bold = advanced->font();
        bold.setBold(true);
        advanced->setFont(bold);
        advanced->setStyleSheet(QStringLiteral("color: blue"));
        bar->insertWidget(afterSearch, advanced);
        // With desk as the context object the connection ends when the desk is destroyed, so the
        // captured reference is not used after that.
        QObject::connect(advanced, &QPushButton::clicked, &desk, [&desk, deskKind, stateFilter] {
            const std::unique_ptr<QWidget> d =
                desks::openForm(desk, QStringLiteral("TForm_EP_Engineering_GroupCondition"),
                                {{QStringLiteral("DeskKind"), deskKind}}, QStringLiteral("高级查询"));
            const QString condition = d ? d->property("ConditionText").toString() : QString();
            if (condition.isEmpty())
                return;
            // The filter must bring its own leading space: condition "A" and filter " B" give "A
            // and B".
            desk.setCondition(stateFilter.isEmpty() ? condition : condition + QStringLiteral(" and") + stateFilter);
            desk.page(frames::Paging::Action::First);
        });
    };
}

// Reason 7 with the remark late gives cancelid=7,uncomment='late'.
QString cancelText(qint64 reasonId, const QString &remark)
{
    return QStringLiteral("cancelid=") + QString::number(reasonId) + QStringLiteral(",uncomment='") +
           QuoteSql(remark) + QLatin1Char('\'');
}

// A dialog that could not be opened and one left without a choice both end as reason 0, and so as
// nullopt.
std::optional<QString> cancelReason(frames::PagedList &desk)
{
    const std::unique_ptr<QWidget> d = desks::openForm(desk, QStringLiteral("TForm_AA_Cancel"),
                                                       {{QStringLiteral("EditCurrentRow"), false},
                                                        {QStringLiteral("ForInstallation"), false}},
                                                       QStringLiteral("取消原因"));
    const qint64 reason = d ? d->property("CancelId").toLongLong() : 0;
    if (reason <= 0)
        return std::nullopt;
    return cancelText(reason, d->property("CancelRemark").toString());
}

// State 0 allows editing, completing and cancelling; state 1 keeps the complete command but
// captions it as its reversal; another state, such as 20, leaves just sms on.
WorkOrderActions workOrderActions(bool hasWorkOrder, int billState)
{
    WorkOrderActions a;
    if (!hasWorkOrder)
        return a;
    a.sms = true;
    if (billState == 0) {
        a.edit = a.complete = a.cancel = true;
    } else if (billState == 1) {
        a.complete = true;
        a.completeCaption = QStringLiteral("反确认完工");
    }
    return a;
}

} // namespace vendrel::client::engineering
