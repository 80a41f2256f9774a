// SPDX-License-Identifier: GPL-3.0-or-later
// 调度完成, 转入审核 and 审核通过: the ticked installation or repair orders move one step,
// one ISRP_EditBill each ([kind, "0", order, "", operator, action]); the server decides
// the state that follows. A repair order that the server sends to quality check says
// so in its answer: its line reads "转入质检", every other dispatch done "转入结算".
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/servicebatch.h"
#include "client/service/steps/ordercolumns.h"
#include "client/session/appsrvdisp.h"

#include <QBoxLayout>
#include <QLabel>

namespace vendrel::client::steps {
namespace {

using frames::ServiceBatchDecl;
using frames::ServiceBatchDialog;
using frames::WriteAnswer;

// Dispatch done of a repair order leaves the open waste-return requisition of its
// in-warranty parts (the server's step): the dialog says so for repair orders.
const QString kDispatchDoneHint = QStringLiteral("提示：调度完成后，保内配件将自动生成退废品单(领用查询中)");

struct StepMove {
    const char *formClass;
    const char *caption;
    int installState, repairState;
    int installAction, repairAction;
    const char *stepText; // after "(" + code
    const char *failurePrefix;
    bool scoped;
    const char *reachedFrom;
};

const StepMove kMoves[] = {
    {"TForm_AA_Control_Finish1", "调度完成", 0, 0, 5, 8, ")转入结算", "完成失败！(", true,
     "TForm_IS_Control, TForm_RP_Control"},
    {"TForm_AA_Charge_Finish1", "转入审核", 1, 2, 18, 23, ")转入审核", "转审核失败！(", true,
     "TForm_IS_Charge, TForm_RP_Charge"},
    {"TForm_AA_Finish_Finish1", "审核通过", 2, 3, 21, 26, ")审核通过", "审核失败！(", false,
     "TForm_IS_Finish, TForm_RP_Finish"},
};

WriteAnswer sendMove(const StepMove &m, ServiceBatchDialog &d, int row)
{
    const int kind = d.orderKind();
    const QVariantList request = requestOf({kind, 0, d.keyOf(row), QString(), clientContext().currentStaffId(),
                                            kind == 1 ? m.repairAction : m.installAction});
    return frames::callServer([&request](AppSrvDisp &disp, QVariant &result) {
        QVariant in = request;
        return disp.ISRP_EditBill(in, result);
    });
}

ServiceBatchDecl moveDecl(const StepMove &m)
{
    ServiceBatchDecl d{
        .formClass = QString::fromLatin1(m.formClass),
        .caption = QString::fromUtf8(m.caption),
        .queries = {75, 89, 0},
        .stateCondition =
            [&m](int kind) {
                return QStringLiteral(" a.billstate=%1").arg(kind == 1 ? m.repairState : m.installState);
            },
        .searchCondition = [](int, const QString &quoted) { return orderSearch(quoted); },
        .columns = orderColumns(),
        .adjustColumns = titleOrderColumns,
        .scoped = m.scoped,
        .send = [&m](ServiceBatchDialog &d, int row) { return sendMove(m, d, row); },
        .successText = QString::fromUtf8(m.stepText),
        .failurePrefix = QString::fromUtf8(m.failurePrefix),
        .reachedFrom = QString::fromLatin1(m.reachedFrom),
    };
    return d;
}

// The member's red rows: dispatch done without technician, audit passed with a cancel reason.
frames::RowTest textEmpty(const char *field, bool empty)
{
    return [field = QString::fromLatin1(field), empty](const RowSet &rows, int row) {
        return rows.value(row, field).toString().isEmpty() == empty;
    };
}

struct Registration {
    Registration()
    {
        ServiceBatchDecl done = moveDecl(kMoves[0]);
        done.redText = textEmpty("by_technician", true);
        // The answer of a repair order that goes to quality check is not empty.
        done.send = [](ServiceBatchDialog &d, int row) {
            WriteAnswer a = sendMove(kMoves[0], d, row);
            d.setProperty("lastAnswer", a.message);
            return a;
        };
        done.successLine = [](ServiceBatchDialog &d, int row) {
            const bool toQc = d.orderKind() == 1 && !d.property("lastAnswer").toString().isEmpty();
            return QLatin1Char('(') + d.billCode(row) +
                   (toQc ? QStringLiteral(")转入质检") : QStringLiteral(")转入结算"));
        };
        done.build = [](ServiceBatchDialog &d, QVBoxLayout *lay) {
            auto *hint = new QLabel(kDispatchDoneHint, &d);
            hint->setObjectName(QStringLiteral("Panel2"));
            hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lay->addWidget(hint);
        };
        done.adjustColumns = [](ServiceBatchDialog &d) {
            titleOrderColumns(d);
            if (auto *hint = d.findChild<QLabel *>(QStringLiteral("Panel2")))
                hint->setVisible(d.orderKind() == 1);
        };
        frames::ServiceBatchRegistrar{done};
        frames::ServiceBatchRegistrar{moveDecl(kMoves[1])};
        ServiceBatchDecl passed = moveDecl(kMoves[2]);
        passed.redText = textEmpty("by_cancel", false);
        frames::ServiceBatchRegistrar{passed};
    }
} registration;

} // namespace
} // namespace vendrel::client::steps
