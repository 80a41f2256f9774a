// SPDX-License-Identifier: GPL-3.0-or-later
// The state machine of service orders: one action table per order kind (action code
// -> states it starts from, state it leads to, the columns its change text may set,
// the rights of the desk commands that send it, its effect), the change rules that
// apply an action's SET text (is_editbill, rp_editbill, ep_editbill2), the step rules
// that take the action (is_processbill, rp_processbill, ep_processbill2), the
// settlement batch (aa_createbatchcharge) and the creation of orders
// (is_createbill, rp_createbill).
//
// Business rules:
// - The client never writes a state, a total, a settlement flag or a column outside
//   the action's list: a change text is read item by item (Gate::assignments), each
//   item must be a literal for one of the action's columns; amounts are >= 0 and
//   figures a stored amount holds (below 10^14). A value its column cannot take (a
//   text too long, a number beyond the column, a text that is no number or no day) is
//   refused as the clerk's to mend, in the words of every other SET list.
// - The order editor (actions 0 and 200) sets only the columns of its form and holds
//   an installation or repair order's values to the kind's column rules
//   (install_create.cpp), an engineering order's header to its own
//   (judgeEngineeringHeader).
// - An engineering order's date stays a day when the editor sets it (a time of day
//   sent with it is dropped, as the entry drops it); so do its contract's end (enddate,
//   never emptied, the empty date text included) and the day its guarantee money runs
//   until (guaranteedate), which a change never empties.
// - The editor keeps the parties that booked money names: a repair order's manufacturer
//   once its machine was shipped to him (backstate 2 or 3), the information-fee party
//   once that fee is settled (an engineering order's is edited in construction, where
//   it is settled); undo the settlement first. The editor of the desks after dispatch
//   (200) keeps a repair or installation order's serial number 1 as well.
// - An action code sent from several desks (the order editor's save, 200) has one
//   entry per desk, each with the states it starts from and its own rights; a change
//   naming a column of another desk's entry (an engineering order's 质保金 or mileage,
//   both action 2) is refused as an order that moved on.
// - Every change and step checks, in this order: the operator holds the right of the
//   desk command that sends the action (a technician of the order's work orders acts
//   where the desk tests none), the order lies inside his data scope, and the order
//   is in a state the action starts from.
// - A quality check (pass or reject) takes the QC person its change text names; a
//   check sent without its change is refused, whoever an earlier check left on the order.
//   Its opinion is added to those the order carries: one entry holds the 500 bytes the
//   dialogs let be typed, with its brackets, and the order's opinions 4000 bytes, so
//   that an order checked again and again can still be rejected.
// - A settlement's method and invoice kind are on file, as the settlement dialogs' boxes
//   list them (no invoice kind is none).
// - Settlements run only in the kind's settlement state, never for cancelled orders,
//   with the settlement's flag 0 (undo: 1); the amounts are recomputed from the
//   service and goods lines of the order's work orders that are not cancelled.
// - A settlement of a repair or installation order with its customer, its manufacturer or
//   its information-fee party, and an information fee of an engineering order, are dated
//   the day the dialog sent; one sent without a day (the empty date text included) is
//   dated at the server's now, never 1900-01-01.
// - An engineering order is settled in any number of periods, one settlement record
//   each: a period is taken while the flag is already 1, its paid amount within the
//   total less what earlier periods paid; undoing a record clears the flag only when
//   no record is left. A record names a settlement method on file, an invoice kind on
//   file or none, and the day it was settled on (a time of day sent with it dropped).
// - The manufacturer's total (service + goods + other + road subsidy + carfare -
//   discount) is never below 0. An amount of a change, and a settlement's total, lie
//   below 10^14 (what a stored figure holds, Decimal::storable).
// - Cancelling needs a reason, one of the cancel reasons (aa_cancel), and a remark of at
//   most 200 bytes (kCancelRemarkWidth), cancels the order's
//   open work orders (their lines leave what the customer and the manufacturer owe),
//   takes back an engineering order's settled information fee with its payable (refused
//   once a cash bill settled part of it),
//   removes the automatic commission lines an earlier move to audit left and
//   sends the order to the audit desk; passing the audit then ends it in 20 instead of 4,
//   and such an order can no longer be un-audited.
// - The move to audit computes the order's automatic commission lines; sending it back
//   from audit (返回结算, 返回施工) removes them, as a cancel does: the salary sheet sums
//   every line of its month, and the work is not done until the next move to audit
//   computes them again. Lines entered by hand at the audit desk stay. The audit desk's
//   editor that puts another salesman on an order, or changes a figure the lines of a
//   repair or installation order are worked out from (order type, repeat mark,
//   performance points, time limit, registration time), computes them again for its
//   members as they then are.
// - Passing the audit names the auditor and the time (auditid, auditdate; repair and
//   installation orders also empid, empdate); un-auditing takes them back.
// - Deleting (only entered or cancelled orders, a repair order neither waiting for its
//   shipment to the manufacturer nor there, nor carried by a ship, receive or pick-up
//   bill, whose row would name an order that is gone, nor one whose customer's money stands
//   booked on an account: a prepayment or a settlement's cash) removes the work orders with their
//   lines, the commission and reward lines (computed or entered by hand), the
//   return visits of a repair or installation order and the picture rows; the step
//   answers the removed pictures in @strPics so that their files go once the deletion
//   committed. A repair or installation order whose part lines a requisition quotes
//   (a 领良品 draw of the dispatch desk, an audited or scrapped waste return) stays:
//   the requisition's rows would name lines that are gone.
// - The road subsidy of a repair or installation order is the subsidy of its
//   manufacturer's band that its road falls in: taken by 上门里程, and again when the
//   order editor names another manufacturer for a mileage above 0.
// - In-warranty settlement of a repair order takes a settlement date no earlier than
//   the first day its manufacturer allows (the brand's period after the end of
//   dispatch, as the order lists show it), unless the order is marked forced.
// - Account-set settings: with serviceitem a repair order's dispatch is done only while
//   each of its work orders that is not cancelled carries a service line; with
//   backrepairdispatch it is sent to the manufacturer only with such a work order; with
//   repairdays above 0 its audit pass gives its machine the maintenance warranty (the
//   day its dispatch was done plus those days, at most a hundred years); with updatecustomer the contacts a
//   registration or the order editor writes into a repair or installation order
//   become its customer's (customers_contacts.h). Neither for the import of
//   historical orders (@iQuiet 1): their machines and customers come with their own
//   rows, and their dispatch is done on the day of the import.
// - A registration of a clerk kept to his departments names one of them (a department
//   left empty or not his is refused by its cause, as a new bill is); for another
//   salesman it may be.
// - Each step writes one line to the operation log of the kind.
// - The registration and the steps that complete an order queue their automatic
//   messages, except for a call of the server's own with @iQuiet 1 (the import of
//   historical orders); no client call sets it.
// - Settlements, their undos, the factory fee, a change of party and a deletion bring
//   the order's open items and account bookings in line (service_ledger.cpp) in the
//   same transaction; a refusal of the ledger fails the step.
// - The goods leaving or coming back, a settlement that recomputes a total, a cancel
//   (its work orders with it), the mileage (its road subsidy), the extra cost and the
//   information fee recompute the material cost and margin of a repair or installation
//   order (service_margin.cpp) in the same transaction.
#include "service_engine.h"

#include "common/datetext.h"
#include "common/serialtext.h"
#include "common/text.h"
#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"
#include "server/core/refusals.h"
#include "server/core/servicerules.h"
#include "server/procs/customers_contacts.h"
#include "server/procs/office_smsrules.h"
#include "server/procs/stock_draw.h"
#include "server/queries/service_rows.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <array>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::orders;

namespace {

const QString kUnknownAction = QStringLiteral("不支持的操作！");
const QString kBadChange = QStringLiteral("修改内容不正确，请检查后重试！");
const QString kColumnRefused = QStringLiteral("该操作不能修改【%1】！");
const QString kNegative = QStringLiteral("【%1】不能小于0！");
const QString kTooLarge = QStringLiteral("【%1】太大！");
const QString kTotalTooLarge = QStringLiteral("服务单【%1】的结算金额太大！");
const QString kInvoiceTooLong = QStringLiteral("发票号不能超过50个字符！");
const QString kCancelRemarkTooLong = QStringLiteral("备注内容太长！");
const QString kNoChargeType = QStringLiteral("结算方式不能为空！");
const QString kNoChargeDate = QStringLiteral("结算日期不能为空！");
const QString kPaidTooMuch = QStringLiteral("服务单【%1】的本次现结不能大于应收金额！");
const QString kProviderDiscount = QStringLiteral("服务单【%1】的厂商优惠金额不能大于结算金额！");
const QString kCustomerDiscount = QStringLiteral("服务单【%1】的优惠金额不能大于结算金额！");
const QString kCancelled = QStringLiteral("服务单【%1】已取消，不能进行该操作！");
const QString kSettled = QStringLiteral("服务单【%1】已结算，不能进行该操作！");
const QString kNotSettled = QStringLiteral("服务单【%1】还未结算！");
const QString kNoCancelReason = QStringLiteral("请选择取消原因！");
const QString kNoProvider = QStringLiteral("服务单【%1】没有保内厂商，不能进行该操作！");
const QString kNoInfoParty = QStringLiteral("服务单【%1】没有信息费单位，不能结算信息费！");
const QString kNotVisited = QStringLiteral("服务单【%1】还未回访，不能保内结算！");
const QString kReceived = QStringLiteral("服务单【%1】已收款，不能删除！");
const QString kReceivedEngineering = QStringLiteral("工程单【%1】已收款，不能删除！");
const QString kSettledOnVisit = QStringLiteral("服务单【%1】已保内结算，不能删除回访单！");
const QString kBeforeChargeStart = QStringLiteral("服务单【%1】未到厂商允许结算起始日期（%2），不能保内结算！");
const QString kWrongUndo = QStringLiteral("服务单【%1】的结算对象已改变，请刷新后重试！");
const QString kBackState = QStringLiteral("服务单【%1】的返厂状态已改变，请刷新后重试！");
const QString kAtTheFactory = QStringLiteral("服务单【%1】正在返厂送修中，请先收货或取消送修！");
const QString kManufacturerFixed = QStringLiteral("服务单【%1】已返厂送修，不能修改保内厂商！");
const QString kInfoPartyFixed = QStringLiteral("服务单【%1】的信息费已结算，不能修改信息费结算对象！");
const QString kSerialFixed = QStringLiteral("服务单【%1】已调度完成，不能修改序列号1！");
const QString kNoBatch = QStringLiteral("结算必须通过批量结算进行！");
const QString kEmptyBatch = QStringLiteral("没有需要结算的服务单！");
const QString kBatchOfCustomers = QStringLiteral("一次只能结算同一客户的服务单！");
const QString kLocked = QStringLiteral("您没有调度完成后修改单据的权限！");
const QString kNoSettlement = QStringLiteral("该结算记录不存在，请刷新后重试！");
const QString kNoVisit = QStringLiteral("该回访单不存在，请刷新后重试！");
const QString kToQc = QStringLiteral("转入质检");
const QString kQcTooLong = QStringLiteral("质检意见太长！");
const QString kNoQcPerson = QStringLiteral("请选择质检员！");
const QString kNoQcAdvice = QStringLiteral("质检意见不能为空！");
// The opinions an order carries (rp_repair.qcadvice), and one check's entry: the 500
// bytes the dialogs let be typed with its brackets and the rejection's tag "(质检驳回)".
constexpr int kQcAdviceBytes = 4000;
constexpr int kQcEntryBytes = 500 + 12;
const QString kNoCustomer = QStringLiteral("客户名称不能为空，请重新选择！");
const QString kCustomerNotListed = QStringLiteral("该客户名称不存在，请重新选择！");
const QString kNoInfoFeeParty = QStringLiteral("该信息费结算对象不存在，请重新选择！");
const QString kNoBillDate = QStringLiteral("签订日期不能为空！");
const QString kNoEndDate = QStringLiteral("截止日期不能为空！");
const QString kDatesWrong = QStringLiteral("签订日期与截至日期不正确！");
const QString kLinkmanTooLong = QStringLiteral("联系人太长！");
const QString kPhoneTooLong = QStringLiteral("联系电话太长！");
const QString kShopNoTooLong = QStringLiteral("厂商单号太长！");
const QString kAddressTooLong = QStringLiteral("地址太长！");
const QString kRemarkTooLong = QStringLiteral("备注太长！");
const QString kWorkWithoutService = QStringLiteral("派工单【%1】没有服务项目，不能调度完成！");
const QString kNoProgress = QStringLiteral("服务进度不能为空，请重新选择！");
const QString kProgressGone = QStringLiteral("该服务进度不存在，请重新选择！");
const QString kNoGuaranteeDate = QStringLiteral("有效期限不能为空！");

constexpr int kStay = -1;
constexpr int kCancelledState = 20;

enum class Effect {
    None,
    DispatchDone, // repair: to quality check when the repair mode asks for it, else to settlement
    ToAudit,
    Back,         // only while no settlement is done
    NotCancelled, // refused for cancelled orders
    LeaveAudit,   // back from audit, refused for cancelled orders: the automatic commissions go
    Cancel,
    Pass,    // ends in 4, a cancelled order in 20
    Unaudit, // back to audit, the auditor taken back
    Delete,
    QcPass,         // appends the opinion to qcadvice
    QcReject,       // appends the opinion to qcadvice
    RoadSubsidy,    // the provider's band of the road
    SendToFactory,  // backstate 0 -> 1
    FactoryFee,     // backchargeflag set, once the machine is back (backstate 3)
    CancelSending,  // backstate 1 -> 0
    SettleCustomer, // through a settlement batch
    SettleProvider,
    SettleInfo,
    UndoCustomer,
    UndoProvider,
    UndoInfo,
    UndoRecord,     // engineering: one settlement record
    ToConstruction, // engineering: the rows without delivery leave by a generated stock-out bill
    DeleteVisit,    // one return visit of the order ([2] names the visit)
};

enum class Columns {
    None,
    Editor,       // the order editor's columns
    EditorLocked, // the same without the parties (after dispatch)
    Progress,
    Road,
    Guarantee,
    InfoAmount,
    OtherCost,
    Cancel,
    Provider,
    Info,
    Customer,
    RunningTotals, // engineering settlement: x=x+number on the four running totals
    Qc,
    BackAmount,
};

struct Action {
    int code;
    QList<int> from;
    int to;
    Columns columns;
    QStringList rights;      // any of them lets the operator through
    Effect effect;
    const char *name;        // the operation-log text
    bool technician = false; // a technician of the order's work orders may act too
    int chargeObject = -1;   // undo codes: 0 the party is the manufacturer, 1 another
};

using Table = QList<Action>;

const Table &repairActions()
{
    static const Table t = {
        {0, {0}, kStay, Columns::Editor, {"1500103"}, Effect::None, "修改服务单"},
        {200, {2}, kStay, Columns::EditorLocked, {"1700102"}, Effect::None, "修改服务单"},
        {200, {3}, kStay, Columns::EditorLocked, {"1800102"}, Effect::None, "修改服务单"},
        // The quality-check desk's order editor: orders waiting for the check, its own right.
        {200, {1}, kStay, Columns::EditorLocked, {"1600102"}, Effect::None, "修改服务单"},
        {1, {0}, kStay, Columns::Progress, {"1500108"}, Effect::None, "服务进度"},
        {29, {1}, kStay, Columns::Progress, {"1600105"}, Effect::None, "服务进度"},
        {22, {2}, kStay, Columns::Progress, {"1700113"}, Effect::None, "服务进度"},
        {24, {3}, kStay, Columns::Progress, {"1800106"}, Effect::None, "服务进度"},
        // 上门里程 of the dispatch desk, and of the technicians' own-work desk (我的工单), which
        // tests no right: a technician of the order's work orders sets it too.
        {2, {0}, kStay, Columns::Road, {"1500109"}, Effect::RoadSubsidy, "上门里程", true},
        {3, {0}, kStay, Columns::InfoAmount, {"1500110"}, Effect::None, "信息费"},
        {4, {0}, kStay, Columns::OtherCost, {"1500111"}, Effect::None, "额外成本"},
        {5, {0}, kStay, Columns::None, {"1500105"}, Effect::SendToFactory, "返厂送修"},
        {6, {0}, kStay, Columns::BackAmount, {"2000105"}, Effect::FactoryFee, "送修结算"},
        {7, {0}, kStay, Columns::None, {"2000106"}, Effect::CancelSending, "取消送修"},
        {8, {0}, 2, Columns::None, {"1500106"}, Effect::DispatchDone, "调度完成"},
        {9, {1}, 2, Columns::Qc, {"1600103"}, Effect::QcPass, "质检完成"},
        {10, {1}, 0, Columns::Qc, {"1600104"}, Effect::QcReject, "质检驳回"},
        {11, {2}, kStay, Columns::Customer, {"1700105"}, Effect::SettleCustomer, "保外结算"},
        {12, {2}, kStay, Columns::Provider, {"1700107"}, Effect::SettleProvider, "保内结算"},
        {14, {2}, kStay, Columns::Info, {"1700109"}, Effect::SettleInfo, "信息费结算"},
        {16, {2}, kStay, Columns::None, {"1700106"}, Effect::UndoCustomer, "保外反结算"},
        {17, {2}, kStay, Columns::None, {"1700108"}, Effect::UndoProvider, "保内反结算", false, 0},
        {18, {2}, kStay, Columns::None, {"1700108"}, Effect::UndoProvider, "保内反结算", false, 1},
        {19, {2}, kStay, Columns::None, {"1700110"}, Effect::UndoInfo, "信息费反结算", false, 0},
        {20, {2}, kStay, Columns::None, {"1700110"}, Effect::UndoInfo, "信息费反结算", false, 1},
        {21, {2}, 0, Columns::None, {"1700112"}, Effect::Back, "返回调度"},
        {23, {2}, 3, Columns::None, {"1700111"}, Effect::ToAudit, "转入审核"},
        {25, {3}, 2, Columns::None, {"1800104"}, Effect::LeaveAudit, "返回结算"},
        {26, {3}, 4, Columns::None, {"1800103"}, Effect::Pass, "审核通过"},
        {27, {4}, 3, Columns::None, {"1900103"}, Effect::Unaudit, "反审核"},
        {28, {0, kCancelledState}, kStay, Columns::None, {"1900104"}, Effect::Delete, "删除单据"},
        {30, {2}, kStay, Columns::None, {"1700104"}, Effect::DeleteVisit, "删除回访单"},
        {100, {0}, 3, Columns::Cancel, {"1500107"}, Effect::Cancel, "取消维修"},
    };
    return t;
}

const Table &installationActions()
{
    static const Table t = {
        {0, {0}, kStay, Columns::Editor, {"1000103"}, Effect::None, "修改服务单"},
        {200, {1}, kStay, Columns::EditorLocked, {"1100102"}, Effect::None, "修改服务单"},
        {200, {2}, kStay, Columns::EditorLocked, {"1200102"}, Effect::None, "修改服务单"},
        {1, {0}, kStay, Columns::Progress, {"1000107"}, Effect::None, "服务进度"},
        {17, {1}, kStay, Columns::Progress, {"1100112"}, Effect::None, "服务进度"},
        {19, {2}, kStay, Columns::Progress, {"1200106"}, Effect::None, "服务进度"},
        {2, {0}, kStay, Columns::Road, {"1000108"}, Effect::RoadSubsidy, "上门里程", true}, // also 我的工单
        {3, {0}, kStay, Columns::InfoAmount, {"1000109"}, Effect::None, "信息费"},
        {4, {0}, kStay, Columns::OtherCost, {"1000110"}, Effect::None, "额外成本"},
        {5, {0}, 1, Columns::None, {"1000105"}, Effect::DispatchDone, "调度完成"},
        {6, {1}, kStay, Columns::Customer, {"1100104"}, Effect::SettleCustomer, "保外结算"},
        {7, {1}, kStay, Columns::Provider, {"1100106"}, Effect::SettleProvider, "保内结算"},
        {9, {1}, kStay, Columns::Info, {"1100108"}, Effect::SettleInfo, "信息费结算"},
        {11, {1}, kStay, Columns::None, {"1100105"}, Effect::UndoCustomer, "保外反结算"},
        {12, {1}, kStay, Columns::None, {"1100107"}, Effect::UndoProvider, "保内反结算", false, 0},
        {13, {1}, kStay, Columns::None, {"1100107"}, Effect::UndoProvider, "保内反结算", false, 1},
        {14, {1}, kStay, Columns::None, {"1100109"}, Effect::UndoInfo, "信息费反结算", false, 0},
        {15, {1}, kStay, Columns::None, {"1100109"}, Effect::UndoInfo, "信息费反结算", false, 1},
        {16, {1}, 0, Columns::None, {"1100111"}, Effect::Back, "返回调度"},
        {18, {1}, 2, Columns::None, {"1100110"}, Effect::ToAudit, "转入审核"},
        {20, {2}, 1, Columns::None, {"1200104"}, Effect::LeaveAudit, "返回结算"},
        {21, {2}, 3, Columns::None, {"1200103"}, Effect::Pass, "审核通过"},
        {22, {3}, 2, Columns::None, {"1300103"}, Effect::Unaudit, "反审核"},
        {23, {0, kCancelledState}, kStay, Columns::None, {"1300104"}, Effect::Delete, "删除单据"},
        {24, {1}, kStay, Columns::None, {"1100103"}, Effect::DeleteVisit, "删除回访单"},
        {100, {0}, 2, Columns::Cancel, {"1000106"}, Effect::Cancel, "取消安装"},
    };
    return t;
}

const Table &engineeringActions()
{
    static const Table t = {
        {0, {2}, kStay, Columns::Editor, {"3000103"}, Effect::None, "修改服务单"},
        {200, {3}, kStay, Columns::EditorLocked, {"3100103"}, Effect::None, "修改服务单"},
        {1, {2}, kStay, Columns::Progress, {"3000114"}, Effect::None, "服务进度"},
        {19, {3}, kStay, Columns::Progress, {"3100108"}, Effect::None, "服务进度"},
        // 质保金 of the audit desk, on orders not cancelled; the mileage of the technicians'
        // own-work desk while the order is in construction.
        {2, {3}, kStay, Columns::Guarantee, {"3100106"}, Effect::NotCancelled, "质保金"},
        {2, {2}, kStay, Columns::Road, {"3100106"}, Effect::None, "上门里程", true},
        {4, {2}, kStay, Columns::OtherCost, {"3000117"}, Effect::None, "额外成本"},
        {6, {1}, 2, Columns::None, {"2900106"}, Effect::ToConstruction, "转入施工"},
        {3, {2}, 3, Columns::None, {"3000107"}, Effect::ToAudit, "施工完成"},
        {5, {2}, kStay, Columns::RunningTotals, {"3000104"}, Effect::SettleCustomer, "工期结算"},
        {8, {2}, kStay, Columns::None, {"3000105"}, Effect::UndoRecord, "工期反结算"},
        {7, {2}, kStay, Columns::Info, {"3000115"}, Effect::SettleInfo, "信息费结算"},
        {9, {2}, kStay, Columns::None, {"3000116"}, Effect::UndoInfo, "信息费反结算"},
        {10, {3}, 2, Columns::None, {"3100105"}, Effect::LeaveAudit, "返回施工"},
        {11, {3}, 4, Columns::None, {"3100104"}, Effect::Pass, "审核通过"},
        {12, {4}, 3, Columns::None, {"3200103"}, Effect::Unaudit, "反审核"},
        {13, {0, kCancelledState}, kStay, Columns::None, {"3200104"}, Effect::Delete, "删除单据"},
        {100, {2}, 3, Columns::Cancel, {"3000108"}, Effect::Cancel, "取消工程"},
    };
    return t;
}

const Table &actionsOf(Kind kind)
{
    switch (kind) {
    case Kind::Installation: return installationActions();
    case Kind::Repair: return repairActions();
    case Kind::Engineering: break;
    }
    return engineeringActions();
}

const Action *findAction(Kind kind, int code)
{
    for (const Action &a : actionsOf(kind))
        if (a.code == code)
            return &a;
    return nullptr;
}

// An action code sent from several desks has one entry per desk, each with its states
// and rights: the entry whose states hold the order's state, else the first (whose
// state test then refuses).
const Action *forState(Kind kind, const Action *first, int state)
{
    for (const Action &a : actionsOf(kind))
        if (a.code == first->code && a.from.contains(state))
            return &a;
    return first;
}

QStringList columnsOf(Kind kind, Columns c);

// Whether another desk's entry of the action's code sets the column: a change meant for
// an order in that desk's state (the audit desk's 质保金 on an order sent back to
// construction meanwhile) then finds the order moved, not a column it may not set.
bool anotherDesksColumn(Kind kind, const Action &taken, const QString &column)
{
    for (const Action &a : actionsOf(kind))
        if (a.code == taken.code && &a != &taken && columnsOf(kind, a.columns).contains(column))
            return true;
    return false;
}

// ------------------------------------------------------------------ columns

const QStringList kEngineeringEditor = {"name",       "customerid",     "linkman",  "phone",   "adr",  "remark",
                                        "departmentid", "salesmanid", "providerinfoid", "billdate", "enddate", "shopno"};
const QStringList kParties = {"customerid", "shopid", "providerid", "providerinfoid"};

// The columns of a change text that the margin of an order is worked out from.
const QSet<QString> kMarginInputs = {"othercostamount", "providerinfoamount", "backamount"};

// Columns whose value is an amount or a count that is never below 0.
const QSet<QString> kNonNegative = {
    "road", "providerinfoamount", "othercostamount", "providerotheramount", "providerroadsubsidyamount",
    "providercarfareamount", "providerdiscamount", "customerotheramount", "customerpayamount", "customerdiscamount",
    "backamount", "guarantee", "timelimit", "performancepoint", "factamount"};

} // namespace

namespace vendrel::server::orders {

QString figureCaption(const QString &column)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("road"), QStringLiteral("上门里程")},
        {QStringLiteral("providerinfoamount"), QStringLiteral("信息费")},
        {QStringLiteral("othercostamount"), QStringLiteral("额外成本")},
        {QStringLiteral("providerotheramount"), QStringLiteral("其它费用")},
        {QStringLiteral("providerroadsubsidyamount"), QStringLiteral("里程补贴")},
        {QStringLiteral("providercarfareamount"), QStringLiteral("交通费")},
        {QStringLiteral("providerdiscamount"), QStringLiteral("优惠金额")},
        {QStringLiteral("customerotheramount"), QStringLiteral("其它费用")},
        {QStringLiteral("customerpayamount"), QStringLiteral("本次现结")},
        {QStringLiteral("customerdiscamount"), QStringLiteral("优惠金额")},
        {QStringLiteral("backamount"), QStringLiteral("送修费用")},
        {QStringLiteral("guarantee"), QStringLiteral("质保金")},
        {QStringLiteral("timelimit"), QStringLiteral("时限")},
        {QStringLiteral("performancepoint"), QStringLiteral("业绩点")},
        {QStringLiteral("factamount"), QStringLiteral("应结金额")}};
    return captions.value(column.toLower(), column);
}

} // namespace vendrel::server::orders

namespace {

// The order editor's columns: an engineering order's header, else the columns of the
// kind's rules (install_create.cpp) that the editor sets.
QStringList editorColumns(Kind kind) { return kind == Kind::Engineering ? kEngineeringEditor : editedColumns(kind); }

QStringList columnsOf(Kind kind, Columns c)
{
    switch (c) {
    case Columns::None: return {};
    case Columns::Editor: return editorColumns(kind);
    case Columns::EditorLocked: {
        QStringList l = editorColumns(kind);
        for (const QString &p : kParties)
            l.removeAll(p);
        return l;
    }
    case Columns::Progress: return {"serviceplanid", "serviceplanremark"};
    case Columns::Road: return {"road"};
    case Columns::Guarantee:
        return {"guarantee", "guaranteedate"};
    case Columns::InfoAmount: return {"providerinfoamount"};
    case Columns::OtherCost: return {"othercostamount"};
    case Columns::Cancel: return {"cancelid", "uncomment"};
    case Columns::Provider:
        return {"providerotheramount", "providerroadsubsidyamount", "providercarfareamount", "providerdiscamount",
                "providerchargedate", "strongcharge"};
    case Columns::Info: return {"providerinfoamount", "providerinfochargedate"};
    case Columns::Customer:
        return {"invoiceid",          "invoiceno",         "chargetypeid",      "chargedate",
                "customerotheramount", "customerpayamount", "customerdiscamount", "batchchargeid"};
    case Columns::RunningTotals:
        return {"customerotheramount", "customerpayamount", "customerdiscamount", "pastsettlementamount",
                "batchchargeid"};
    case Columns::Qc: return {"qcid", "qcadvice", "qcdate"};
    case Columns::BackAmount: return {"backamount"};
    }
    return {};
}

// ------------------------------------------------------------------ checks

QString code(const Order &o) { return o.value("billcode").toString(); }

// The columns of the order that an action's change and step read besides its code,
// state and cancel reason.
QStringList columnsFor(const Action &a)
{
    static const QStringList kProvider =
        QStringLiteral("providerchargeflag providerid visited providerotheramount providerroadsubsidyamount "
                       "providercarfareamount providerdiscamount strongcharge brandid enddate billdate "
                       "providerchargedate")
            .split(QLatin1Char(' '));
    switch (a.effect) {
    case Effect::None:
    case Effect::ToConstruction:
    case Effect::NotCancelled:
    case Effect::LeaveAudit:
    case Effect::Pass:
    case Effect::Unaudit:
    case Effect::Delete:
    case Effect::UndoRecord:
        return {};
    case Effect::DeleteVisit:
        return {"providerchargeflag"};
    case Effect::ToAudit:
        return commissionColumns();
    case Effect::DispatchDone:
        return {"repairmodeid"};
    case Effect::Back:
        return {"customerchargeflag", "providerchargeflag", "providerinfoamountchargeflag"};
    case Effect::Cancel:
        return {"uncomment", "providerinfoamountchargeflag"};
    case Effect::QcPass:
    case Effect::QcReject:
        return {"qcadvice", "qcid"};
    case Effect::RoadSubsidy:
        return {"providerid", "road"};
    case Effect::SendToFactory:
    case Effect::CancelSending:
    case Effect::FactoryFee:
        return {"providerid", "backstate", "backchargeflag"};
    case Effect::SettleCustomer:
    case Effect::UndoCustomer:
        return {"customerchargeflag"};
    case Effect::SettleProvider:
        return kProvider;
    case Effect::SettleInfo:
        return {"providerinfoamountchargeflag", "providerinfoid"};
    case Effect::UndoProvider:
        return {"providerchargeflag", "chargeobject1"};
    case Effect::UndoInfo:
        return {"providerinfoamountchargeflag", "chargeobject2"};
    }
    return {};
}

// The right, scope and state test of every change and step; empty when the
// operator may take the action on the order.
QString access(ProcCall &p, const OrderKind &k, const Action &a, const Order &o)
{
    const tables::Operator who = actor(p);
    bool allowed = false;
    for (const QString &r : a.rights)
        allowed = allowed || who.holds(r);
    if (!allowed && a.technician)
        allowed = isTechnician(p, k, o.id);
    if (!allowed)
        return kNoRight;
    if (a.columns == Columns::EditorLocked && !who.administrator && !k.editLock.isEmpty() &&
        who.codes.contains(k.editLock))
        return kLocked;
    if (!inScope(p, k, o.id))
        return kOutOfScope;
    if (!a.from.contains(o.state))
        return kWrongState.arg(code(o));
    return QString();
}

bool isOpenBatch(ProcCall &p, qint64 batch)
{
    return p.db.scalar(QStringLiteral("select count(*) from aa_batchcharge where batchchargeid = ? and closeflag = 0"),
                       {batch})
               .toLongLong() > 0;
}

// The settlement method and the invoice kind a settlement names, as the settlement
// dialogs' boxes list them: on file (no invoice kind is none). The refusal of one that is
// not, empty for any other column. A method not on file was refused only when something
// was paid by it, and the order named it on.
QString settlementLookup(ProcCall &p, const QString &column, const QVariant &value)
{
    for (const bills::HeaderLookup *l : {&bills::lookups::kChargeType, &bills::lookups::kInvoice}) {
        if (column != QLatin1String(l->column))
            continue;
        const qint64 id = value.isValid() && !value.isNull() ? value.toLongLong() : 0;
        if (id == 0 && l == &bills::lookups::kInvoice)
            return QString();
        return p.onFile(l->table, l->key, id) ? QString() : l->message;
    }
    return QString();
}

// One item of a change text judged for the action: empty when it may be written.
QString judgeItem(ProcCall &p, const Action &a, const QStringList &allowed, const gate::Assignment &item)
{
    const QString column = item.column.toLower();
    if (!allowed.contains(column))
        return kColumnRefused.arg(column);
    if (a.columns == Columns::RunningTotals && column != QLatin1String("batchchargeid")) {
        // x = x + number: the server recomputes the totals from the settlement records.
        if (item.kind != gate::Assignment::Kind::Formula || item.base.toLower() != column || item.op != QLatin1Char('+'))
            return kBadChange;
        return QString();
    }
    if (item.kind != gate::Assignment::Kind::Value)
        return kBadChange;
    if (kNonNegative.contains(column)) {
        if (!item.value.isValid())
            return kNegative.arg(figureCaption(column));
        // Held as every stored figure is (below 10^14): a larger one would reach the
        // order's totals and its open item wrapped.
        const std::optional<Decimal> v = Decimal::fromStored(item.value);
        if (!v)
            return kTooLarge.arg(figureCaption(column));
        if (v->isNegative())
            return kNegative.arg(figureCaption(column));
    }
    if (column == QLatin1String("invoiceno") && textWidth(item.value.toString()) > 50)
        return kInvoiceTooLong;
    if (column == QLatin1String("uncomment") && textWidth(item.value.toString()) > kCancelRemarkWidth)
        return kCancelRemarkTooLong;
    if (column == QLatin1String("chargetypeid") && item.value.toLongLong() <= 0)
        return kNoChargeType;
    if (const QString why = settlementLookup(p, column, item.value); !why.isEmpty())
        return why;
    if (column == QLatin1String("batchchargeid") && !isOpenBatch(p, item.value.toLongLong()))
        return kNoBatch;
    if (column == QLatin1String("serviceplanid"))
        return progressRefusal(p, item.value);
    return QString();
}

int refuseWith(ProcCall &p, const QString &why) { return p.refuse(why); }

// Whether the step's call ran the change rule before it (@iChanged).
bool followsChange(ProcCall &p)
{
    return p.has(QStringLiteral("@iChanged")) && p.integer(QStringLiteral("@iChanged")) != 0;
}

// The header editor of an engineering order (actions 0 and 200): the customer is the
// one the order holds or a customer in use other than company 1, the department and the
// salesman are on file as the entry holds them, the information-fee party a provider marked
// for information fees, the date is never emptied, the contract's end stays after its
// sign date as the entry holds it, and the texts keep their widths.
QString judgeEngineeringHeader(ProcCall &p, qint64 orderId, const gate::Assignment &item)
{
    static const QHash<QString, std::pair<int, QString>> widths = {
        {QStringLiteral("linkman"), {50, kLinkmanTooLong}}, {QStringLiteral("phone"), {50, kPhoneTooLong}},
        {QStringLiteral("shopno"), {50, kShopNoTooLong}},   {QStringLiteral("adr"), {100, kAddressTooLong}},
        {QStringLiteral("remark"), {500, kRemarkTooLong}}};
    const QString column = item.column.toLower();
    const bool none = !item.value.isValid() || item.value.isNull();
    if (const auto w = widths.constFind(column); w != widths.constEnd())
        return textWidth(item.value.toString()) > w->first ? w->second : QString();
    if (column == QLatin1String("billdate"))
        return none || bills::noBillDate(item.value) ? kNoBillDate : QString();
    if (column == QLatin1String("enddate")) {
        const QDate end = none || bills::noBillDate(item.value) ? QDate() : vendrel::dayOf(item.value);
        if (!end.isValid())
            return kNoEndDate;
        const QDate start = vendrel::dayOf(
            p.db.scalar(QStringLiteral("select startdate from ep_engineering where engineeringid = ?"), {orderId}));
        return start.isValid() && start >= end ? kDatesWrong : QString();
    }
    if (column == QLatin1String("customerid")) {
        if (none || item.value.toLongLong() <= 1)
            return kNoCustomer;
        // The customer the order holds stays, though he left or lost the flag since; one
        // put there is one the customer box lists.
        if (p.db.scalar(
                    QStringLiteral("select count(*) from ep_engineering where engineeringid = ? and customerid = ?"),
                    {orderId, item.value})
                .toLongLong() > 0)
            return QString();
        return p.db.scalar(QStringLiteral("select count(*) from aa_company where companyid = ? and customer = 1 and "
                                          "useflag = 0"),
                           {item.value})
                           .toLongLong() > 0
                   ? QString()
                   : kCustomerNotListed;
    }
    // The department on file, the salesman one in use with the salesman flag, as the
    // entry's boxes list them; the one the order holds stays, though he left since.
    for (const bills::HeaderLookup *l : {&bills::lookups::kDepartment, &bills::lookups::kSalesman}) {
        if (column != QLatin1String(l->column) || none || item.value.toLongLong() == 0)
            continue;
        if (p.db.scalar(QStringLiteral("select count(*) from ep_engineering where engineeringid = ? and %1 = ?")
                            .arg(QLatin1String(l->column)),
                        {orderId, item.value})
                .toLongLong() > 0)
            return QString();
        QString sql = QStringLiteral("select count(*) from %1 x where x.%2 = ?")
                          .arg(QLatin1String(l->table), QLatin1String(l->key));
        if (l->role)
            sql += QStringLiteral(" and ") + QLatin1String(l->role);
        return p.db.scalar(sql, {item.value}).toLongLong() > 0 ? QString() : l->message;
    }
    if (column == QLatin1String("providerinfoid") && !none)
        return p.db.scalar(QStringLiteral("select count(*) from aa_company where companyid = ? and provider = 1 and "
                                          "ichargeflag2 = 1"),
                           {item.value})
                           .toLongLong() > 0
                   ? QString()
                   : kNoInfoFeeParty;
    return QString();
}

// ------------------------------------------------------------------ settlement sums

// One side's (customer or provider) service, goods and total amounts of an order.
void writeTotals(ProcCall &p, const OrderKind &k, qint64 id, const QString &side, const LineTotals &t,
                 const Decimal &total)
{
    p.db.exec(QStringLiteral("update %1 set %3serviceamount = ?, %3goodsamount = ?, %3totalamount = ? where %2 = ?")
                  .arg(k.table, k.key, side),
              {t.service.toVariant(), t.goods.toVariant(), total.toVariant(), id});
}

// The customer's totals of a repair or installation order from its lines: its service
// and goods lines charged to the customer, plus the other amount, less the discount.
Decimal writeCustomerTotals(ProcCall &p, const OrderKind &k, qint64 id, const QVariant &other, const QVariant &discount)
{
    const LineTotals t = lineTotals(p, k, id, 0);
    const Decimal total = t.service + t.goods + Decimal::fromVariant(other) - Decimal::fromVariant(discount);
    writeTotals(p, k, id, QStringLiteral("customer"), t, total);
    return total;
}

// An engineering order's customer totals: the service and goods lines of its work
// orders charged to the customer, and customertotalamount, the contract's amount due with
// both. The periods' extra charges, discounts and payments are its settlement records'
// (recomputeEngineering). Answers the total.
Decimal writeEngineeringTotals(ProcCall &p, const OrderKind &k, qint64 id)
{
    const LineTotals t = lineTotals(p, k, id, 0);
    const Decimal contract = Decimal::fromVariant(
        p.db.scalar(QStringLiteral("select factamount from %1 where %2 = ?").arg(k.table, k.key), {id}));
    const Decimal total = contract + t.service + t.goods;
    writeTotals(p, k, id, QStringLiteral("customer"), t, total);
    return total;
}

// The manufacturer's: its lines, plus the other amount, the road subsidy and the
// carfare, less the discount.
Decimal providerTotal(const LineTotals &t, const Decimal &other, const Decimal &road, const Decimal &carfare,
                      const Decimal &discount)
{
    return t.service + t.goods + other + road + carfare - discount;
}

// At the settlement: the totals again; the discount may not exceed the other amounts (a
// negative total), and the paid amount must lie within the total.
QString recomputeCustomer(ProcCall &p, const OrderKind &k, qint64 id)
{
    const RowPacket r = p.db.query(QStringLiteral("select customerotheramount, customerdiscamount, customerpayamount, "
                                                  "billcode from %1 where %2 = ?")
                                       .arg(k.table, k.key),
                                   {id}, 1);
    const auto &row = r.rows.first();
    const Decimal paid = Decimal::fromVariant(row.value(2));
    const Decimal total = writeCustomerTotals(p, k, id, row.value(0), row.value(1));
    if (!Decimal::storable(total))
        return kTotalTooLarge.arg(row.value(3).toString());
    if (total.isNegative())
        return kCustomerDiscount.arg(row.value(3).toString());
    if (paid < Decimal() || paid > total)
        return kPaidTooMuch.arg(row.value(3).toString());
    return QString();
}

} // namespace

QString vendrel::server::orders::progressRefusal(ProcCall &p, const QVariant &id)
{
    if (!id.isValid() || id.isNull() || id.toLongLong() <= 0)
        return kNoProgress;
    return p.onFile("aa_serviceplan", "serviceplanid", id.toLongLong()) ? QString() : kProgressGone;
}

void vendrel::server::orders::removeVisits(ProcCall &p, int visitKind, qint64 orderId)
{
    p.db.exec(QStringLiteral("delete from aa_visitdetail where visitid in (select visitid from aa_visit where "
                             "billtype = ? and referbillid = ?)"),
              {visitKind, orderId});
    p.db.exec(QStringLiteral("delete from aa_visit where billtype = ? and referbillid = ?"), {visitKind, orderId});
}

QVariant vendrel::server::orders::roadBand(ProcCall &p, const QVariant &providerId, const QVariant &road,
                                           const char *column)
{
    // No trip (a mileage of 0, as an order has before its mileage is entered) has no band.
    if (providerId.isNull() || providerId.toLongLong() <= 0 || !Decimal::fromVariant(road).isPositive())
        return QVariant();
    const RowPacket r =
        p.db.query(QStringLiteral("select %1 from aa_roadsubsidy where providerid = ? and startroad <= ? "
                                  "and endroad >= ? order by startroad desc, roadsubsidyid")
                       .arg(QString::fromLatin1(column)),
                   {providerId, road, road}, 1);
    return r.rows.isEmpty() ? QVariant() : r.rows.first().value(0);
}

void vendrel::server::orders::keepSettlementTotals(ProcCall &p, const OrderKind &k, qint64 id)
{
    if (k.kind == Kind::Engineering) {
        writeEngineeringTotals(p, k, id);
        return;
    }
    const RowPacket r = p.db.query(QStringLiteral("select customerotheramount, customerdiscamount, customerchargeflag, "
                                                  "providerotheramount, providerroadsubsidyamount, "
                                                  "providercarfareamount, providerdiscamount, providerchargeflag "
                                                  "from %1 where %2 = ?")
                                       .arg(k.table, k.key),
                                   {id}, 1);
    if (r.rows.isEmpty())
        return;
    const auto &row = r.rows.first();
    // A settled side keeps its amounts as they were settled.
    if (row.value(2).toInt() == 0)
        writeCustomerTotals(p, k, id, row.value(0), row.value(1));
    if (row.value(7).toInt() == 0) {
        const LineTotals t = lineTotals(p, k, id, 1);
        writeTotals(p, k, id, QStringLiteral("provider"), t,
                    providerTotal(t, Decimal::fromVariant(row.value(3)), Decimal::fromVariant(row.value(4)),
                                  Decimal::fromVariant(row.value(5)), Decimal::fromVariant(row.value(6))));
    }
}

namespace {

// The manufacturer's totals of a repair or installation order from its lines; the
// discount may not exceed the other amounts (a negative total), as on the customer side.
QString recomputeProvider(ProcCall &p, const OrderKind &k, const Order &o)
{
    const LineTotals t = lineTotals(p, k, o.id, 1);
    const Decimal total = providerTotal(t, o.amount("providerotheramount"), o.amount("providerroadsubsidyamount"),
                                        o.amount("providercarfareamount"), o.amount("providerdiscamount"));
    if (!Decimal::storable(total))
        return kTotalTooLarge.arg(code(o));
    if (total.isNegative())
        return kProviderDiscount.arg(code(o));
    writeTotals(p, k, o.id, QStringLiteral("provider"), t, total);
    return QString();
}

// A settlement record's method and invoice kind, as the dialog's boxes take them from
// their lists: the method on file, the invoice kind on file or none. A record naming
// others was kept, shown without its method and booked on no account when it paid
// nothing.
QString recordNames(ProcCall &p, const QVariant &method, const QVariant &invoice)
{
    if (method.toLongLong() <= 0)
        return kNoChargeType;
    if (const QString why = settlementLookup(p, QStringLiteral("chargetypeid"), method); !why.isEmpty())
        return why;
    return settlementLookup(p, QStringLiteral("invoiceid"), invoice);
}

// A settlement record's settlement date is the day the dialog picked: never none (nor
// the empty date text), a time of day sent with it dropped.
QString recordDay(ProcCall &p, qint64 record, const QVariant &stored)
{
    const QDate day = bills::noBillDate(stored) ? QDate() : vendrel::dayOf(stored);
    if (!day.isValid())
        return kNoChargeDate;
    const QDateTime midnight(day, QTime(0, 0));
    if (vendrel::timeOf(stored) != midnight)
        p.db.exec(
            QStringLiteral("update ep_engineeringsettlement set chargedate = ? where engineeringsettlementid = ?"),
            {midnight, record});
    return QString();
}

// An engineering order's running totals from its settlement records; the record of
// the batch (when given) must keep the paid amount within what is left to pay (the
// order's amount and lines, plus the records' extra charges, less their discounts and
// what was paid before), and the discounts within the rest.
QString recomputeEngineering(ProcCall &p, const OrderKind &k, qint64 id, qint64 batch)
{
    const Order o = *loadOrder(p, k, id, {"payamount"});
    // Written at once: a refusal below takes the whole settlement back.
    const Decimal total = writeEngineeringTotals(p, k, id);
    auto sum = [&](const char *column, const QString &filter, const QVariantList &params) {
        return Decimal::fromVariant(p.db.scalar(QStringLiteral("select coalesce(sum(%1), 0) from "
                                                               "ep_engineeringsettlement where engineeringid = ?")
                                                        .arg(QString::fromLatin1(column)) +
                                                    filter,
                                                QVariantList{id} + params));
    };
    if (batch > 0) {
        const RowPacket r = p.db.query(QStringLiteral("select customerotheramount, customerpayamount, "
                                                      "customerdiscamount, chargetypeid, invoiceno, invoiceid, "
                                                      "chargedate, engineeringsettlementid from "
                                                      "ep_engineeringsettlement where engineeringid = ? and "
                                                      "batchchargeid = ?"),
                                       {id, batch});
        if (r.rows.size() != 1)
            return kNoBatch;
        const auto &row = r.rows.first();
        for (int i = 0; i < 3; ++i) {
            if (Decimal::fromVariant(row.value(i)) < Decimal())
                return kNegative.arg(figureCaption(r.fields[i].name));
            if (!Decimal::fromStored(row.value(i)))
                return kTooLarge.arg(figureCaption(r.fields[i].name));
        }
        if (const QString why = recordNames(p, row.value(3), row.value(5)); !why.isEmpty())
            return why;
        if (textWidth(row.value(4).toString()) > 50)
            return kInvoiceTooLong;
        if (const QString why = recordDay(p, row.value(7).toLongLong(), row.value(6)); !why.isEmpty())
            return why;
        const Decimal past = sum("customerpayamount", QStringLiteral(" and batchchargeid <> ?"), {batch});
        // What the order comes to, as its receivable counts it: every period's extra
        // charge and discount, this one's too.
        const Decimal owed = total + sum("customerotheramount", QString(), {}) - sum("customerdiscamount", QString(), {});
        if (!Decimal::storable(owed))
            return kTotalTooLarge.arg(code(o));
        if (owed.isNegative())
            return kCustomerDiscount.arg(code(o));
        // The prepayment taken with the order counts as paid before every period. A
        // period that pays nothing and gives a discount is refused for its discount.
        const Decimal pays = Decimal::fromVariant(row.value(1));
        if (pays > owed - past - o.amount("payamount"))
            return (pays.isZero() && Decimal::fromVariant(row.value(2)).isPositive() ? kCustomerDiscount : kPaidTooMuch)
                .arg(code(o));
    }
    const Decimal paid = sum("customerpayamount", QString(), {});
    p.db.exec(QStringLiteral("update ep_engineering set customerotheramount = ?, customerpayamount = ?, "
                             "customerdiscamount = ?, pastsettlementamount = ? where engineeringid = ?"),
              {sum("customerotheramount", QString(), {}).toVariant(), paid.toVariant(),
               sum("customerdiscamount", QString(), {}).toVariant(), paid.toVariant(), id});
    return QString();
}

// ------------------------------------------------------------------ change rules

// The change of a quality check names its QC person, and a rejection its opinion.
QString qcNamed(const Action &a, const gate::Assignments &list)
{
    if (a.effect != Effect::QcPass && a.effect != Effect::QcReject)
        return QString();
    bool person = false, advice = false;
    for (const gate::Assignment &item : list.items) {
        const QString column = item.column.toLower();
        person = person || column == QLatin1String("qcid"); // its value is checked with the item
        advice = advice || (column == QLatin1String("qcadvice") && !item.value.toString().trimmed().isEmpty());
    }
    if (!person)
        return kNoQcPerson;
    return a.effect == Effect::QcReject && !advice ? kNoQcAdvice : QString();
}

// The parties that money booked for an order names stay while it stands: the
// manufacturer of a repair order whose machine was shipped to him (his ship and receive
// bills list the order, its factory fee is owed to him), and the information-fee party
// of a settled fee (its payable is his). The refusal of an editor's item that names
// another, empty when it may be written.
QString fixedParty(ProcCall &p, const OrderKind &k, const Order &o, const gate::Assignment &item)
{
    const QString column = item.column.toLower();
    const bool manufacturer = column == QLatin1String("providerid");
    if (manufacturer ? k.kind != Kind::Repair : column != QLatin1String("providerinfoid"))
        return QString();
    const RowPacket r = p.db.query(
        QStringLiteral("select %1, %2 from %3 where %4 = ?")
            .arg(column, manufacturer ? QStringLiteral("backstate") : QStringLiteral("providerinfoamountchargeflag"),
                 k.table, k.key),
        {o.id}, 1);
    if (r.rows.isEmpty())
        return QString();
    const qint64 named = item.value.isValid() && !item.value.isNull() ? item.value.toLongLong() : 0;
    if (r.rows.first().value(0).toLongLong() == named)
        return QString();
    const int held = r.rows.first().value(1).toInt();
    if (manufacturer)
        return held == 2 || held == 3 ? kManufacturerFixed.arg(code(o)) : QString();
    return held != 0 ? kInfoPartyFixed.arg(code(o)) : QString();
}

// The editor of the desks after dispatch keeps the machine's serial number 1 as it keeps
// the parties: the work, its parts and the manufacturer's settlement were done on that
// machine, and a repair order's audit gives its warranty to the machine of that number.
// The number the order holds, sent again in any form it is kept in, is no change.
QString lockedSerial(ProcCall &p, const OrderKind &k, const Action &a, const Order &o, const gate::Assignment &item)
{
    if (a.columns != Columns::EditorLocked || item.column.toLower() != QLatin1String("sn1"))
        return QString();
    const QString held =
        p.db.scalar(QStringLiteral("select sn1 from %1 where %2 = ?").arg(k.table, k.key), {o.id}).toString();
    const QString named = item.value.isValid() && !item.value.isNull() ? item.value.toString() : QString();
    return keptSerial(named) == keptSerial(held) ? QString() : kSerialFixed.arg(code(o));
}

// A repair or installation order made from a bill row that binds its customer (a
// sale-out or delivery row, a contract) stays that customer's: the refusal of a
// change of its customer to anyone else.
QString leavesQuotedCustomer(ProcCall &p, const OrderKind &k, qint64 id, const QVariant &customer)
{
    if (k.kind != Kind::Repair && k.kind != Kind::Installation)
        return QString();
    const RowPacket r = p.db.query(
        QStringLiteral("select referbilltype, referbillid from %1 where %2 = ?").arg(k.table, k.key), {id}, 1);
    if (r.rows.isEmpty())
        return QString();
    return quotedCustomerRefusal(p, r.rows.first().value(0).toInt(), r.rows.first().value(1).toLongLong(), customer);
}

// The road subsidy of a repair or installation order not yet settled with its
// manufacturer: the subsidy of the band of its manufacturer that its road falls in, 0
// without one. The subsidy is part of what the manufacturer owes.
void keepRoadSubsidy(ProcCall &p, const OrderKind &k, qint64 id)
{
    if (k.kind == Kind::Engineering)
        return;
    const RowPacket r = p.db.query(
        QStringLiteral("select providerid, road, providerchargeflag from %1 where %2 = ?").arg(k.table, k.key), {id},
        1);
    if (r.rows.isEmpty() || r.rows.first().value(2).toInt() != 0)
        return;
    const QVariant band = roadBand(p, r.rows.first().value(0), r.rows.first().value(1), "subsidyamount");
    p.db.exec(QStringLiteral("update %1 set providerroadsubsidyamount = ? where %2 = ?").arg(k.table, k.key),
              {band.isNull() ? QVariant(0) : band, id});
    keepSettlementTotals(p, k, id);
}

// Whether a change text sets the column.
bool names(const gate::Assignments &list, const char *column)
{
    for (const gate::Assignment &item : list.items)
        if (item.column.toLower() == QLatin1String(column))
            return true;
    return false;
}

// The state an order of the kind is audited in: where its move to audit takes it.
int auditState(Kind kind)
{
    for (const Action &a : actionsOf(kind))
        if (a.effect == Effect::ToAudit)
            return a.to;
    return -1;
}

// The columns of an order in audit that its members' commission lines are worked out
// from and that the audit desk's editor may still set: the salesman of every kind, and
// of a repair or installation order the order type, the repeat mark, the performance
// points and the time limit with the registration time (the lateness).
const char *const kAuditedInputs[] = {"salesmanid",       "billtype",  "repeatrepair",
                                      "performancepoint", "timelimit", "billdate"};

// The commission inputs of an order in audit whose editor's change names one of them,
// read before and after the change: the move to audit gave the automatic commission
// lines to the members the order then had by the figures it then had, and an order
// corrected in audit earns the lines the next move to audit would give it (lines
// entered by hand stay). Nothing for a cancelled order, which earns none.
std::optional<QStringList> auditedInputs(ProcCall &p, const OrderKind &k, const Action &a, const Order &o,
                                         const gate::Assignments &list)
{
    if (a.columns != Columns::EditorLocked || o.state != auditState(k.kind) || o.integer("cancelid") > 0)
        return std::nullopt;
    QStringList named;
    for (const char *column : kAuditedInputs)
        if ((k.kind != Kind::Engineering || qstrcmp(column, "salesmanid") == 0) && names(list, column))
            named << QString::fromLatin1(column);
    if (named.isEmpty())
        return std::nullopt;
    const RowPacket r = p.db.query(
        QStringLiteral("select %1 from %2 where %3 = ?").arg(named.join(QStringLiteral(", ")), k.table, k.key), {o.id},
        1);
    QStringList values;
    for (int i = 0; i < named.size(); ++i) {
        const QVariant v = r.rows.isEmpty() ? QVariant() : r.rows.first().value(i);
        values << (v.isNull() || (named[i] == QLatin1String("salesmanid") && v.toLongLong() == 0)
                       ? QString()
                       : QStringLiteral("=") + v.toString());
    }
    return values;
}

// The refusal of a list the gate refused: a text longer than its column (named) with
// the field's message, as one beyond its bytes: the form's, or a step's own (the cancel
// remark, the invoice number, the QC opinions), else the text of an input longer than
// its column (a progress remark typed at a desk); anything else (a number beyond its
// column) kBadChange.
QString beyondColumn(Kind kind, const QString &column)
{
    if (column.isEmpty())
        return kBadChange;
    if (const QString why = tooLongText(kind, column); !why.isEmpty())
        return why;
    static const QHash<QString, QString> steps{{QStringLiteral("uncomment"), kCancelRemarkTooLong},
                                               {QStringLiteral("invoiceno"), kInvoiceTooLong},
                                               {QStringLiteral("qcadvice"), kQcTooLong}};
    return steps.value(column.toLower(), kTextTooLong);
}

// Why a change text was refused: a value its column cannot take (a text too long, a
// number beyond the column, no number, no day, a NUL) is the clerk's to mend and says so.
QString refusedList(Kind kind, const gate::Assignments &list)
{
    if (list.tooLongAt >= 0)
        return beyondColumn(kind, list.tooLongColumn);
    if (list.tooLargeAt >= 0)
        return kNumberTooLarge;
    if (list.notNumberAt >= 0)
        return kNotANumber;
    if (list.notDateAt >= 0)
        return kNotADate;
    if (list.unstorableAt >= 0)
        return tables::kControlInText;
    return kBadChange;
}

// Why a registration's row was refused: what its column cannot take, as for a change
// text, and a character no column stores (a NUL); a list of no other fault the gate
// refused (its form) kBadChange.
QString refusedRow(Kind kind, const gate::Fragment &row)
{
    if (row.tooLongAt >= 0)
        return beyondColumn(kind, row.tooLongColumn);
    if (row.tooLargeAt >= 0)
        return kNumberTooLarge;
    if (row.notNumberAt >= 0)
        return kNotANumber;
    if (row.notDateAt >= 0)
        return kNotADate;
    if (row.unstorableAt >= 0)
        return tables::kControlInText;
    return kBadChange;
}

// Applies the change text of an action to an order (the operator id that comes in
// as the message is dropped; the rule answers its own text); the serial numbers it
// sets are filed as kept.
int changeOrder(ProcCall &p, Kind kind)
{
    p.message.clear();
    const OrderKind &k = kindOf(kind);
    const Action *a = findAction(kind, int(p.integer(QStringLiteral("@iFlag"))));
    if (!a)
        return refuseWith(p, kUnknownAction);
    const std::optional<Order> o = loadOrder(p, k, p.integer(QStringLiteral("@iTbid")), columnsFor(*a));
    if (!o)
        return refuseWith(p, kNoOrder);
    a = forState(kind, a, o->state);
    if (const QString why = access(p, k, *a, *o); !why.isEmpty())
        return refuseWith(p, why);
    auto g = gatecache::forConnection(p.db);
    const gate::Assignments list = g->assignments(k.table, p.text(QStringLiteral("@strFldContent")));
    if (!list)
        return refuseWith(p, refusedList(kind, list));
    const QStringList allowed = columnsOf(kind, a->columns);
    QStringList parts;
    QVariantList params;
    qint64 batch = 0;
    bool margin = a->effect == Effect::SettleCustomer; // the customer's total is recomputed
    for (const gate::Assignment &item : list.items) {
        if (!allowed.contains(item.column.toLower()) && anotherDesksColumn(kind, *a, item.column.toLower()))
            return refuseWith(p, kWrongState.arg(code(*o)));
        if (const QString why = judgeItem(p, *a, allowed, item); !why.isEmpty())
            return refuseWith(p, why);
        if (a->columns == Columns::Editor || a->columns == Columns::EditorLocked)
            if (const QString why = kind == Kind::Engineering ? judgeEngineeringHeader(p, o->id, item)
                                                              : judgeEdited(p, kind, item.column, item.value, o->id);
                !why.isEmpty())
                return refuseWith(p, why);
        if (a->columns == Columns::Editor || a->columns == Columns::EditorLocked)
            if (const QString why = fixedParty(p, k, *o, item); !why.isEmpty())
                return refuseWith(p, why);
        if (const QString why = lockedSerial(p, k, *a, *o, item); !why.isEmpty())
            return refuseWith(p, why);
        const QString column = item.column.toLower();
        if (column == QLatin1String("customerid"))
            if (const QString why = leavesQuotedCustomer(p, k, o->id, item.value); !why.isEmpty())
                return refuseWith(p, why);
        margin = margin || kMarginInputs.contains(column);
        if (a->columns == Columns::RunningTotals && column != QLatin1String("batchchargeid"))
            continue; // recomputed below
        if (column == QLatin1String("batchchargeid"))
            batch = item.value.toLongLong();
        if (a->columns == Columns::Qc && column == QLatin1String("qcadvice")) {
            // Every opinion, passed or rejected, is added to what the order already
            // carries (each comes bracketed); none is cut short.
            const QString joined = o->value("qcadvice").toString() + item.value.toString();
            if (textWidth(item.value.toString()) > kQcEntryBytes || textWidth(joined) > kQcAdviceBytes)
                return refuseWith(p, kQcTooLong);
            parts << QStringLiteral("qcadvice = ?");
            params << joined;
            continue;
        }
        // The guarantee runs until a day: the dialog's picked day, a time of day sent with
        // it dropped; a guarantee always runs until one.
        if (column == QLatin1String("guaranteedate")) {
            const QDate day = item.value.isValid() && !item.value.isNull() && !bills::noBillDate(item.value)
                                  ? vendrel::dayOf(item.value)
                                  : QDate();
            if (!day.isValid())
                return refuseWith(p, kNoGuaranteeDate);
            parts << p.db.dialect().quoteIdent(column) + QStringLiteral(" = ?");
            params << QDateTime(day, QTime(0, 0));
            continue;
        }
        // An engineering contract ends on a day, as its entry keeps it (judged above).
        if (kind == Kind::Engineering && column == QLatin1String("enddate") &&
            (a->columns == Columns::Editor || a->columns == Columns::EditorLocked)) {
            parts << p.db.dialect().quoteIdent(column) + QStringLiteral(" = ?");
            params << QDateTime(vendrel::dayOf(item.value), QTime(0, 0));
            continue;
        }
        // The QC box lists the staff in use with the QC flag.
        if (a->columns == Columns::Qc && column == QLatin1String("qcid") &&
            p.db.scalar(QStringLiteral("select count(*) from aa_staff where staffid = ? and qc = 1 and useflag = 0"),
                        {item.value})
                    .toLongLong() == 0)
            return refuseWith(p, kNoQcPerson);
        parts << p.db.dialect().quoteIdent(column) + QStringLiteral(" = ") + item.sql;
        params += item.params;
    }
    if (a->effect == Effect::SettleCustomer && batch <= 0)
        return refuseWith(p, kNoBatch);
    if (const QString why = qcNamed(*a, list); !why.isEmpty())
        return refuseWith(p, why);
    const std::optional<QStringList> inputsBefore = auditedInputs(p, k, *a, *o, list);
    if (!parts.isEmpty()) {
        params << o->id;
        p.db.exec(QStringLiteral("update %1 set %2 where %3 = ?").arg(k.table, parts.join(QStringLiteral(", ")), k.key),
                  params);
        QStringList named;
        for (const gate::Assignment &item : list.items)
            named << item.column;
        tables::keepSerials(p.db, k.table, k.key, named, {o->id});
        // An engineering order's date is a day, as its entry keeps it.
        if (kind == Kind::Engineering && names(list, "billdate"))
            bills::keepDayOf(p, k.table, k.key, o->id);
    }
    if (a->effect == Effect::SettleCustomer) {
        if (o->integer("cancelid") > 0)
            return refuseWith(p, kCancelled.arg(code(*o)));
        // An engineering order is settled in periods, each a record of its own: its
        // flag only says that at least one record exists.
        if (kind != Kind::Engineering && o->integer("customerchargeflag") != 0)
            return refuseWith(p, kSettled.arg(code(*o)));
        const QString why = kind == Kind::Engineering ? recomputeEngineering(p, k, o->id, batch)
                                                      : recomputeCustomer(p, k, o->id);
        if (!why.isEmpty())
            return refuseWith(p, why);
    }
    // The road subsidy is the band of the order's manufacturer: another manufacturer
    // takes its own band's for the mileage entered (an order without one has none yet,
    // as when it was registered).
    if ((a->columns == Columns::Editor || a->columns == Columns::EditorLocked) && names(list, "providerid") &&
        Decimal::fromVariant(
            p.db.scalar(QStringLiteral("select road from %1 where %2 = ?").arg(k.table, k.key), {o->id}))
            .isPositive()) {
        keepRoadSubsidy(p, k, o->id);
        margin = true;
    }
    if (margin)
        keepMargin(p, k, o->id);
    if (inputsBefore && *auditedInputs(p, k, *a, *o, list) != *inputsBefore)
        computeCommissions(p, k, *loadOrder(p, k, o->id, commissionColumns()));
    // The editor may move the order to another party: its items follow, and so does the
    // stock bill an engineering order in construction generated.
    if (a->columns == Columns::Editor || a->columns == Columns::EditorLocked) {
        if (const QString why = syncLedger(p, k, o->id); !why.isEmpty())
            return refuseWith(p, why);
        if (kind == Kind::Engineering && (names(list, "departmentid") || names(list, "salesmanid")))
            engineeringStockFollows(p, o->id);
        if (kind != Kind::Engineering) {
            QStringList named;
            for (const gate::Assignment &item : list.items)
                named << item.column;
            customercontacts::carry(p, k.table, k.key, o->id, named);
        }
    }
    return 0;
}

// ------------------------------------------------------------------ step rules

void setColumns(ProcCall &p, const OrderKind &k, qint64 id, const QString &set, const QVariantList &params)
{
    p.db.exec(QStringLiteral("update %1 set %2 where %3 = ?").arg(k.table, set, k.key), params + QVariantList{id});
}

void setState(ProcCall &p, const OrderKind &k, qint64 id, int state)
{
    // Every step writes it: the statement of each kind is written once.
    static const auto texts = [] {
        std::array<QString, 3> out;
        for (int kind = 0; kind < 3; ++kind) {
            const OrderKind &of = kindOf(Kind(kind));
            out[kind] = QStringLiteral("update %1 set billstate = ? where %2 = ?").arg(of.table, of.key);
        }
        return out;
    }();
    p.db.exec(texts[int(k.kind)], {state, id});
}

QString workOrders(const OrderKind &k)
{
    return QStringLiteral("select workdetailid from aa_workdetail where billtype = %1 and referbillid = ?")
        .arg(k.workBilltype);
}

// The commission lines' reference kind of an order kind (DP_EditBill2's numbering).
int referKind(const OrderKind &k) { return int(k.kind) == 0 ? 1 : int(k.kind) == 1 ? 2 : 3; }

// Removes the automatic commission lines of the order, which its move to audit computed:
// an order that leaves audit for an earlier step, or is cancelled, earns them no more,
// and the salary sheet sums every line of its month. Lines entered by hand stay. So do
// the computed lines a clerk corrected (autoflag 2) of an order that only leaves audit:
// the next move to audit keeps them in place of its members' computed lines; a
// cancelled order earns nothing computed, corrected or not.
enum class Corrected { Stay, Go };
void dropAutomaticCommissions(ProcCall &p, const OrderKind &k, qint64 id, Corrected corrected)
{
    p.db.exec(
        QStringLiteral("delete from aa_dispatchdetail where autoflag %1 and referbilltype = ? and "
                       "referbillid = ?")
            .arg(corrected == Corrected::Go ? QStringLiteral("in (1, 2)") : QStringLiteral("= 1 and billtype = 0")),
        {referKind(k), id});
}

// The visits' billtype of a repair or installation order's return visits (aa_visit).
int visitKindOf(const OrderKind &k) { return k.kind == Kind::Installation ? 1 : 2; }

void deleteOrder(ProcCall &p, const OrderKind &k, qint64 id)
{
    for (const char *t : {"aa_servicedetail", "aa_goodsdetail", "aa_worktechnician"})
        p.db.exec(QStringLiteral("delete from %1 where workdetailid in (").arg(QString::fromLatin1(t)) +
                      workOrders(k) + QLatin1Char(')'),
                  {id});
    p.db.exec(QStringLiteral("delete from aa_workdetail where billtype = ? and referbillid = ?"), {k.workBilltype, id});
    // Its commission and reward lines, the computed ones and those entered at the audit desk:
    // a salary counts every line, whatever became of its order.
    p.db.exec(QStringLiteral("delete from aa_dispatchdetail where referbilltype = ? and referbillid = ?"),
              {referKind(k), id});
    if (k.kind == Kind::Engineering) {
        p.db.exec(QStringLiteral("delete from ep_engineeringdetail where engineeringid = ?"), {id});
        p.db.exec(QStringLiteral("delete from ep_engineeringsettlement where engineeringid = ?"), {id});
        // The serial numbers are unique over all orders: a deleted order's free them.
        p.db.exec(QStringLiteral("delete from ep_engineeringsn where engineeringid = ?"), {id});
        p.db.exec(QStringLiteral("delete from ep_engineeringruler where billid = ?"), {id});
    } else {
        // The picture files go after the commit (the method removes what @strPics names).
        QStringList pictures;
        const RowPacket rows = p.db.query(QStringLiteral("select picid from aa_pic where %1 = ?").arg(k.key), {id});
        for (const auto &row : rows.rows)
            pictures << row.value(0).toString();
        p.out(QStringLiteral("@strPics"), pictures.join(QLatin1Char(',')));
        p.db.exec(QStringLiteral("delete from aa_pic where %1 = ?").arg(k.key), {id});
        removeVisits(p, visitKindOf(k), id);
    }
    p.db.exec(QStringLiteral("delete from %1 where %2 = ?").arg(k.table, k.key), {id});
}

// The settlement checks shared by the settle and undo steps: the order is not
// cancelled and the settlement's flag is as the step needs it.
QString settlementState(const Order &o, const char *flag, int wanted)
{
    if (o.integer("cancelid") > 0)
        return kCancelled.arg(code(o));
    if (o.integer(flag) != wanted)
        return wanted == 0 ? kSettled.arg(code(o)) : kNotSettled.arg(code(o));
    return QString();
}

// Marks the order settled through flag and dates the settlement: the day its dialog sent;
// none, or the empty date text (1900-01-01, what a '' is stored as), is the server's now,
// never a settlement of 1900.
void markSettled(ProcCall &p, const OrderKind &k, qint64 id, const char *flag, const char *dateColumn)
{
    const QString date = QString::fromLatin1(dateColumn);
    const bool now = bills::noBillDate(
        p.db.scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(date, k.table, k.key), {id}));
    setColumns(p, k, id,
               QStringLiteral("%1 = 1").arg(QLatin1String(flag)) +
                   (now ? QStringLiteral(", %1 = ?").arg(date) : QString()),
               now ? QVariantList{p.now()} : QVariantList{});
}

// A repair order's manufacturer takes in-warranty settlement from the first day its
// list shows (by_chargestart: the brand's period after the end of dispatch); an
// earlier settlement date is refused unless the order is marked for forced
// settlement. Installation orders have neither the date nor the mark.
QString beforeChargeStart(ProcCall &p, const OrderKind &k, const Order &o)
{
    if (k.kind != Kind::Repair || o.integer("strongcharge") != 0)
        return QString();
    const QDate start =
        queries::servicerows::chargeStart(p.db, o.integer("brandid"), o.value("enddate"), o.value("billdate"));
    if (!start.isValid())
        return QString();
    // An undated settlement is dated now (markSettled).
    const QVariant typed = o.value("providerchargedate");
    const QDate day = bills::noBillDate(typed) ? p.now().date() : vendrel::dayOf(typed);
    return day < start ? kBeforeChargeStart.arg(code(o), start.toString(QStringLiteral("yyyy-MM-dd"))) : QString();
}

// A repair order whose machine waits for its shipment to the manufacturer or is there
// (backstate 1 or 2) stays in dispatch, and stays: only there are it shipped, received or
// taken off the road, and its ship bill names it.
QString atTheFactory(ProcCall &p, const OrderKind &k, const Order &o)
{
    if (k.kind != Kind::Repair)
        return QString();
    const int back = p.db.scalar(QStringLiteral("select backstate from rp_repair where repairid = ?"), {o.id}).toInt();
    return back == 1 || back == 2 ? kAtTheFactory.arg(code(o)) : QString();
}

// With the setting serviceitem every work order of a repair order that is not
// cancelled carries a service line when its dispatch is done: one left open (never
// completed, or reopened and its lines deleted) would end the repair without one.
QString workWithoutService(ProcCall &p, const OrderKind &k, const Order &o)
{
    if (k.kind != Kind::Repair || setting(p, "serviceitem") == 0)
        return QString();
    const RowPacket r = p.db.query(QStringLiteral("select w.billcode from aa_workdetail w where w.billtype = ? and "
                                                  "w.referbillid = ? and w.billstate <> 20 and not exists (select 1 "
                                                  "from aa_servicedetail s where s.workdetailid = w.workdetailid) "
                                                  "order by w.workdetailid"),
                                   {k.workBilltype, o.id}, 1);
    return r.rows.isEmpty() ? QString() : kWorkWithoutService.arg(r.rows.first().value(0).toString());
}

// Takes the effect of a step on one order; answers the refusal text, empty when done.
// `to` may be changed by the effect.
QString applyEffect(ProcCall &p, const OrderKind &k, const Action &a, const Order &o, int &to)
{
    const qint64 id = o.id;
    switch (a.effect) {
    case Effect::None:
        return QString();
    case Effect::ToConstruction:
        return engineeringStockOut(p, id);
    case Effect::ToAudit:
        if (k.kind == Kind::Engineering)
            if (const QString why = engineeringUndelivered(p, id, EngineeringStep::ToAudit); !why.isEmpty())
                return why;
        if (k.kind == Kind::Engineering)
            if (const QString why = stockOut(p, k, id); !why.isEmpty())
                return why;
        computeCommissions(p, k, o);
        return QString();
    case Effect::DispatchDone:
        if (const QString why = atTheFactory(p, k, o); !why.isEmpty())
            return why;
        if (const QString why = workWithoutService(p, k, o); !why.isEmpty())
            return why;
        if (const QString why = stockOut(p, k, id); !why.isEmpty())
            return why;
        // The in-warranty parts taken out come back as waste: open bills for the storekeeper,
        // one for each technician who hands his in.
        if (k.kind == Kind::Repair)
            stockdraw::makeWasteReturn(p, id);
        if (k.kind == Kind::Repair &&
            p.db.scalar(QStringLiteral("select qc from aa_repairmode where repairmodeid = ?"), {o.integer("repairmodeid")})
                    .toLongLong() != 0) {
            to = 1;
            p.message = kToQc;
        }
        return QString();
    case Effect::Back:
        for (const char *f : {"customerchargeflag", "providerchargeflag", "providerinfoamountchargeflag"})
            if (o.integer(f) != 0)
                return kSettled.arg(code(o));
        return QString();
    case Effect::NotCancelled:
        return o.integer("cancelid") > 0 ? kCancelled.arg(code(o)) : QString();
    case Effect::LeaveAudit:
        if (o.integer("cancelid") > 0)
            return kCancelled.arg(code(o));
        dropAutomaticCommissions(p, k, id, Corrected::Stay);
        return QString();
    case Effect::Cancel:
        if (const QString why = atTheFactory(p, k, o); !why.isEmpty())
            return why;
        if (o.integer("cancelid") <= 0 ||
            p.db.scalar(QStringLiteral("select count(*) from aa_cancel where cancelid = ?"), {o.integer("cancelid")})
                    .toLongLong() == 0)
            return kNoCancelReason;
        if (k.kind == Kind::Engineering) {
            if (const QString why = engineeringDeliveryStands(p, id); !why.isEmpty())
                return why;
            if (const QString why = engineeringStockRemoved(p, id); !why.isEmpty())
                return why;
            // An engineering order is settled in construction, where it is cancelled: what it
            // owes its information provider goes with it (a cancelled order is never settled
            // or un-settled again), refused by the ledger once a cash bill paid some of it.
            if (o.integer("providerinfoamountchargeflag") != 0) {
                setColumns(p, k, id, QStringLiteral("providerinfoamountchargeflag = 0"), {});
                if (const QString why = syncLedger(p, k, id, Settlement::Info); !why.isEmpty())
                    return why;
            }
        }
        p.db.exec(QStringLiteral("update aa_workdetail set billstate = 20, cancelid = ?, uncomment = ? where "
                                 "billtype = ? and referbillid = ? and billstate = 0"),
                  {o.integer("cancelid"), o.value("uncomment"), k.workBilltype, id});
        // The lines of the work orders cancelled with it are owed no more.
        keepSettlementTotals(p, k, id);
        // Nor are the commissions an earlier move to audit computed (lines an order sent
        // back before they went with the move may still hold): a cancelled order earns
        // none, and its lines are no longer edited at the audit desk.
        dropAutomaticCommissions(p, k, id, Corrected::Go);
        return QString();
    case Effect::Pass:
        if (o.integer("cancelid") > 0) {
            to = kCancelledState;
            return QString();
        }
        if (k.kind == Kind::Engineering)
            return engineeringUndelivered(p, id, EngineeringStep::Pass);
        return QString();
    case Effect::Unaudit:
        return QString();
    case Effect::Delete:
        if (k.kind == Kind::Engineering)
            if (const QString why = engineeringDeliveries(p, id); !why.isEmpty())
                return why;
        if (const QString why = atTheFactory(p, k, o); !why.isEmpty())
            return why;
        if (k.kind == Kind::Repair)
            if (const QString why = carriedByBackBill(p, id, code(o)); !why.isEmpty())
                return why;
        if (k.kind == Kind::Repair)
            if (const QString why = stockdraw::dropWasteReturns(p, id, true); !why.isEmpty())
                return why;
        // Requisitions quoting its part lines would name lines that are gone.
        if (k.kind != Kind::Engineering)
            if (const QString why = stockdraw::quotingRequisition(p, k.kind == Kind::Repair ? 2 : 1, id, code(o));
                !why.isEmpty())
                return why;
        if (const QString why = stockBack(p, k, id); !why.isEmpty())
            return why;
        deleteOrder(p, k, id);
        to = kStay;
        return QString();
    case Effect::QcPass:
    case Effect::QcReject:
        // The QC person is the one this call's change named (qcNamed): a step sent
        // without its change would take the one an earlier check left on the order.
        if (!followsChange(p) ||
            p.db.scalar(QStringLiteral("select count(*) from aa_staff where staffid = ? and qc = 1 and useflag = 0"),
                        {o.value("qcid")})
                    .toLongLong() == 0)
            return kNoQcPerson;
        return QString();
    case Effect::RoadSubsidy:
        keepRoadSubsidy(p, k, id);
        return QString();
    case Effect::SendToFactory:
        if (o.integer("providerid") <= 0)
            return kNoProvider.arg(code(o));
        if (o.integer("backstate") != 0)
            return kBackState.arg(code(o));
        if (const QString why = withoutInternalDispatch(p, id, code(o)); !why.isEmpty())
            return why;
        setColumns(p, k, id, QStringLiteral("backstate = 1"), {});
        return QString();
    case Effect::CancelSending:
        if (o.integer("backstate") != 1)
            return kBackState.arg(code(o));
        setColumns(p, k, id, QStringLiteral("backstate = 0"), {});
        return QString();
    case Effect::FactoryFee:
        // The fee is owed only for a machine that came back from the manufacturer.
        if (o.integer("backstate") != 3)
            return kBackState.arg(code(o));
        if (o.integer("backchargeflag") != 0)
            return kSettled.arg(code(o));
        setColumns(p, k, id, QStringLiteral("backchargeflag = 1"), {});
        return QString();
    case Effect::SettleProvider: {
        if (const QString why = settlementState(o, "providerchargeflag", 0); !why.isEmpty())
            return why;
        if (o.integer("providerid") <= 0)
            return kNoProvider.arg(code(o));
        if (setting(p, "irneedvisit") != 0 && o.integer("visited") == 0)
            return kNotVisited.arg(code(o));
        if (const QString why = beforeChargeStart(p, k, o); !why.isEmpty())
            return why;
        if (const QString why = recomputeProvider(p, k, o); !why.isEmpty())
            return why;
        markSettled(p, k, id, "providerchargeflag", "providerchargedate");
        return QString();
    }
    case Effect::SettleInfo:
        if (const QString why = settlementState(o, "providerinfoamountchargeflag", 0); !why.isEmpty())
            return why;
        if (o.integer("providerinfoid") <= 0)
            return kNoInfoParty.arg(code(o));
        markSettled(p, k, id, "providerinfoamountchargeflag", "providerinfochargedate");
        return QString();
    case Effect::UndoCustomer:
        if (const QString why = settlementState(o, "customerchargeflag", 1); !why.isEmpty())
            return why;
        // An unsettled order belongs to no settlement batch: the batch's sheet no longer lists it.
        setColumns(p, k, id, QStringLiteral("customerchargeflag = 0, batchchargeid = null"), {});
        return QString();
    case Effect::UndoProvider:
        if (const QString why = settlementState(o, "providerchargeflag", 1); !why.isEmpty())
            return why;
        if ((o.integer("chargeobject1") != 0 ? 1 : 0) != a.chargeObject)
            return kWrongUndo.arg(code(o));
        setColumns(p, k, id, QStringLiteral("providerchargeflag = 0"), {});
        return QString();
    case Effect::UndoInfo:
        if (const QString why = settlementState(o, "providerinfoamountchargeflag", 1); !why.isEmpty())
            return why;
        if (a.chargeObject >= 0 && (o.integer("chargeobject2") != 0 ? 1 : 0) != a.chargeObject)
            return kWrongUndo.arg(code(o));
        setColumns(p, k, id, QStringLiteral("providerinfoamountchargeflag = 0"), {});
        return QString();
    case Effect::SettleCustomer:
    case Effect::UndoRecord:
    case Effect::DeleteVisit:
        break; // steps of their own
    }
    return QString();
}

// The step of a settlement batch: every order the batch tagged is settled with the
// customer, and the batch is closed.
int settleBatch(ProcCall &p, const OrderKind &k, const Action &a, qint64 batch)
{
    if (!isOpenBatch(p, batch))
        return refuseWith(p, kNoBatch);
    // Engineering orders already settled in an earlier period are settled again.
    const QString unsettled = k.kind == Kind::Engineering ? QString() : QStringLiteral(" and customerchargeflag = 0");
    const RowPacket ids = p.db.query(
        QStringLiteral("select %1 from %2 where batchchargeid = ?%3").arg(k.key, k.table, unsettled), {batch});
    if (ids.rows.isEmpty())
        return refuseWith(p, kEmptyBatch);
    // A batch is one customer's: its settlement sheet and its receipt name him alone.
    if (p.db.scalar(QStringLiteral("select count(distinct coalesce(customerid, 0)) from %1 where batchchargeid = ?%2")
                        .arg(k.table, unsettled),
                    {batch})
            .toLongLong() > 1)
        return refuseWith(p, kBatchOfCustomers);
    for (const auto &row : ids.rows) {
        const qint64 id = row.value(0).toLongLong();
        if (k.kind == Kind::Engineering)
            setColumns(p, k, id, QStringLiteral("customerchargeflag = 1"), {});
        else
            markSettled(p, k, id, "customerchargeflag", "chargedate");
        if (const QString why = syncLedger(p, k, id, Settlement::Customer); !why.isEmpty())
            return refuseWith(p, why);
        logStep(p, k, id, QString::fromUtf8(a.name));
    }
    p.db.exec(QStringLiteral("update aa_batchcharge set billtype = ?, closeflag = 1 where batchchargeid = ?"),
              {int(k.kind), batch});
    p.message.clear();
    return 0;
}

// Engineering: takes back one settlement record (the step's id names the record).
int undoRecord(ProcCall &p, const OrderKind &k, const Action &a, qint64 recordId)
{
    const qint64 id = p.db.scalar(QStringLiteral("select engineeringid from ep_engineeringsettlement where "
                                                 "engineeringsettlementid = ?"),
                                  {recordId})
                          .toLongLong();
    const std::optional<Order> o = id > 0 ? loadOrder(p, k, id, columnsFor(a)) : std::nullopt;
    if (!o)
        return refuseWith(p, kNoSettlement);
    if (const QString why = access(p, k, a, *o); !why.isEmpty())
        return refuseWith(p, why);
    if (o->integer("cancelid") > 0)
        return refuseWith(p, kCancelled.arg(code(*o)));
    if (const QString why = unbookRecord(p, recordId); !why.isEmpty())
        return refuseWith(p, why);
    p.db.exec(QStringLiteral("delete from ep_engineeringsettlement where engineeringsettlementid = ?"), {recordId});
    // The order names the batch of its last record left (batch ids only grow), none
    // when none is left: the batch taken back settles it no more.
    p.db.exec(QStringLiteral("update ep_engineering set batchchargeid = (select max(s.batchchargeid) from "
                             "ep_engineeringsettlement s where s.engineeringid = ?) where engineeringid = ?"),
              {id, id});
    recomputeEngineering(p, k, id, 0);
    const qint64 left =
        p.db.scalar(QStringLiteral("select count(*) from ep_engineeringsettlement where engineeringid = ?"), {id})
            .toLongLong();
    if (left == 0)
        setColumns(p, k, id, QStringLiteral("customerchargeflag = 0"), {});
    if (const QString why = syncLedger(p, k, id, Settlement::Customer); !why.isEmpty())
        return refuseWith(p, why);
    logStep(p, k, id, QString::fromUtf8(a.name));
    p.message.clear();
    return 0;
}

// One return visit of an order deleted with its result rows (删除回访单 of the settlement
// desks): the visit of the kind's own (visits billtype 1 installation, 2 repair), judged
// on its order; the order stays visited while another visit is left. Under irneedvisit
// the in-warranty settlement stands on a visit: while it is settled, its last visit stays
// (保内反结算 first).
int deleteVisit(ProcCall &p, const OrderKind &k, const Action &a, qint64 visitId)
{
    const int visitKind = visitKindOf(k);
    const qint64 id = p.db.scalar(QStringLiteral("select referbillid from aa_visit where visitid = ? and billtype = ?"),
                                  {visitId, visitKind})
                          .toLongLong();
    const std::optional<Order> o = id > 0 ? loadOrder(p, k, id, columnsFor(a)) : std::nullopt;
    if (!o)
        return refuseWith(p, kNoVisit);
    if (const QString why = access(p, k, a, *o); !why.isEmpty())
        return refuseWith(p, why);
    if (setting(p, "irneedvisit") != 0 && o->integer("providerchargeflag") != 0 &&
        p.db.scalar(QStringLiteral("select count(*) from aa_visit where billtype = ? and referbillid = ?"),
                    {visitKind, id})
                .toLongLong() <= 1)
        return refuseWith(p, kSettledOnVisit.arg(code(*o)));
    p.db.exec(QStringLiteral("delete from aa_visitdetail where visitid = ?"), {visitId});
    p.db.exec(QStringLiteral("delete from aa_visit where visitid = ?"), {visitId});
    const qint64 left = p.db.scalar(QStringLiteral("select count(*) from aa_visit where billtype = ? and referbillid = ?"),
                                    {visitKind, id})
                            .toLongLong();
    if (left == 0)
        setColumns(p, k, id, QStringLiteral("visited = 0"), {});
    logStep(p, k, id, QString::fromUtf8(a.name));
    p.message.clear();
    return 0;
}

// Whether a move goes back before the goods left their stores: to dispatch
// (engineering: from audit back to construction).
bool returnsStock(const OrderKind &k, int from, int to)
{
    if (to == kStay || to == from)
        return false;
    return k.kind == Kind::Engineering ? from == 3 && to == 2 : to == 0;
}

// The end of dispatch of a repair or installation order (its completion time and who
// finished the dispatch): written by dispatch done, cleared by every move back to
// dispatch. An engineering order's enddate is its contract's end, typed in the editor.
void markCompletion(ProcCall &p, const OrderKind &k, const Action &a, qint64 id, int to)
{
    if (k.kind == Kind::Engineering)
        return;
    if (a.effect == Effect::DispatchDone)
        setColumns(p, k, id, QStringLiteral("enddate = ?, endempid = ?"), {p.now(), p.actingOp()});
    else if (to == 0)
        setColumns(p, k, id, QStringLiteral("enddate = null, endempid = null"), {});
}

// With the setting repairdays above 0, a repair order that passes its audit gives its
// machine the maintenance warranty: the day its dispatch was done (the day of the pass
// when it has none) plus those days. The order and the customer's machines of its
// first serial number take that end unless theirs is later (a warranty is never
// shortened); a machine out of warranty (保外) moves to the maintenance state (维保).
// A cancelled order gives nothing. An audit un-done leaves the warranty given.
// A setting of more than a hundred years (up to the largest integer, which the settings
// row holds) gives a hundred years: a later end is no day a date column holds, and
// PostgreSQL failed the pass while SQLite filed a date no list reads.
void giveMaintenance(ProcCall &p, const OrderKind &k, qint64 id)
{
    constexpr qint64 kMostDays = 36500;
    const double setting = accountSetting(p.db, QStringLiteral("repairdays")).toDouble();
    const qint64 days = setting >= double(kMostDays) ? kMostDays : qRound64(setting);
    if (days <= 0)
        return;
    const RowPacket r =
        p.db.query(QStringLiteral("select enddate, repairenddate, customerid, sn1 from rp_repair where repairid = ?"),
                   {id}, 1);
    const auto &row = r.rows.first();
    QDate finished = vendrel::dayOf(row.value(0));
    if (!finished.isValid())
        finished = p.now().date();
    const QDate end = finished.addDays(days);
    const QDateTime endAt(end, QTime(0, 0));
    const QDate typed = vendrel::dayOf(row.value(1));
    if (!typed.isValid() || typed < end)
        setColumns(p, k, id, QStringLiteral("repairenddate = ?"), {endAt});
    // The machine lists join a machine to its repairs by customer and the very number.
    const QString sn = row.value(3).toString();
    if (sn.trimmed().isEmpty())
        return;
    // The number as the order holds it, or as numbers are kept (a machine filed since).
    const RowPacket machines = p.db.query(QStringLiteral("select devicedetailid, repairenddate, devicestate from "
                                                         "aa_devicedetail where customerid = ? and sn1 in (?, ?)"),
                                          {row.value(2), sn, keptSerial(sn)});
    const qint64 op = p.actingOp();
    for (const auto &m : machines.rows) {
        const QDate has = vendrel::dayOf(m.value(1));
        if (has.isValid() && has >= end)
            continue;
        p.db.exec(QStringLiteral("update aa_devicedetail set repairenddate = ?, devicestate = ?, updatetime = ?, "
                                 "updateopid = ? where devicedetailid = ?"),
                  {endAt, m.value(2).toInt() == 0 ? 2 : m.value(2).toInt(), p.now(), op, m.value(0)});
    }
}

// The settlement a step changes, if any: a settlement or its undo, the factory fee, or
// an engineering order's move (passing, ending, un-auditing: its receivable).
std::optional<Settlement> settlementOf(const OrderKind &k, const Action &a, int from, int to)
{
    switch (a.effect) {
    case Effect::SettleProvider:
    case Effect::UndoProvider:
        return Settlement::Provider;
    case Effect::SettleInfo:
    case Effect::UndoInfo:
        return Settlement::Info;
    case Effect::UndoCustomer:
        return Settlement::Customer;
    case Effect::FactoryFee:
        return Settlement::FactoryFee;
    default:
        if (k.kind == Kind::Engineering && to != kStay && to != from)
            return Settlement::Customer;
        return std::nullopt;
    }
}

// Whether a step moves an input of the order's margin: its goods leave or come back, a
// total is recomputed (the road subsidy of the mileage too), or its open work orders are
// cancelled with it.
bool movesMargin(const OrderKind &k, const Action &a, int from, int to)
{
    switch (a.effect) {
    case Effect::DispatchDone:
    case Effect::SettleProvider:
    case Effect::Cancel:
    case Effect::RoadSubsidy:
        return true;
    default:
        return returnsStock(k, from, to);
    }
}

// Whether the call asks that no message goes to the customer (@iQuiet 1): the import
// of historical orders, work done long ago.
bool quiet(ProcCall &p) { return p.has(QStringLiteral("@iQuiet")) && p.integer(QStringLiteral("@iQuiet")) != 0; }

// The automatic messages of the steps that complete an order: a repair order's
// 调度完成 (action 8) that takes it to settlement, or its 质检完成 (action 9) where its
// repair mode wants the check (a machine the check may still send back is not repaired
// yet); an installation order's action 5. `to` is the state the step leaves the order in.
void queueMessages(ProcCall &p, Kind kind, int action, int to, qint64 id)
{
    if (quiet(p))
        return;
    if (kind == Kind::Repair && (action == 8 || action == 9) && to == 2)
        smsrules::queue(p, smsrules::Moment::RepairDone, smsrules::OrderTable::Repair, id);
    else if (kind == Kind::Installation && action == 5)
        smsrules::queue(p, smsrules::Moment::InstallationDone, smsrules::OrderTable::Installation, id);
}

int stepOrder(ProcCall &p, Kind kind)
{
    p.message.clear();
    const OrderKind &k = kindOf(kind);
    const Action *a = findAction(kind, int(p.integer(QStringLiteral("@iFlag"))));
    if (!a)
        return refuseWith(p, kUnknownAction);
    const qint64 id = p.integer(QStringLiteral("@iTbid"));
    // A settlement batch's id is no order's: its call takes the settlement alone.
    const bool batchCall = p.has(QStringLiteral("@iBatch")) && p.integer(QStringLiteral("@iBatch")) != 0;
    if (batchCall != (a->effect == Effect::SettleCustomer))
        return refuseWith(p, kUnknownAction);
    if (a->effect == Effect::SettleCustomer)
        return settleBatch(p, k, *a, id);
    if (a->effect == Effect::UndoRecord)
        return undoRecord(p, k, *a, id);
    if (a->effect == Effect::DeleteVisit)
        return deleteVisit(p, k, *a, id);
    const std::optional<Order> o = loadOrder(p, k, id, columnsFor(*a));
    if (!o)
        return refuseWith(p, kNoOrder);
    a = forState(kind, a, o->state);
    if (const QString why = access(p, k, *a, *o); !why.isEmpty())
        return refuseWith(p, why);
    if (a->effect == Effect::Delete) {
        // Money the customer paid for it (a prepayment, a settlement's cash) is in the till:
        // deleting the order would take its receipt off the books.
        if (holdsReceipts(p, k, id))
            return refuseWith(p, (k.kind == Kind::Engineering ? kReceivedEngineering : kReceived).arg(code(*o)));
        // A deleted order's items go first (refused once a cash bill or write-off touched one).
        if (const QString why = syncLedger(p, k, id, Settlement::All, true); !why.isEmpty())
            return refuseWith(p, why);
    }
    int to = a->to;
    if (const QString why = applyEffect(p, k, *a, *o, to); !why.isEmpty())
        return refuseWith(p, why);
    if (returnsStock(k, o->state, to))
        if (const QString why = stockBack(p, k, id); !why.isEmpty())
            return refuseWith(p, why);
    if (a->effect == Effect::Delete)
        return 0;
    if (to != kStay && to != o->state) {
        setState(p, k, id, to);
        markCompletion(p, k, *a, id, to);
        if (a->effect == Effect::Pass) {
            // The order lists show the auditor of repair and installation orders as
            // empid / empdate.
            const qint64 op = p.actingOp();
            if (k.kind == Kind::Engineering)
                setColumns(p, k, id, QStringLiteral("auditid = ?, auditdate = ?"), {op, p.now()});
            else
                setColumns(p, k, id, QStringLiteral("auditid = ?, auditdate = ?, empid = ?, empdate = ?"),
                           {op, p.now(), op, p.now()});
            if (k.kind == Kind::Repair && to != kCancelledState && !quiet(p))
                giveMaintenance(p, k, id);
        }
        // An order back in audit has no auditor (an engineering order's empid is its confirm).
        if (a->effect == Effect::Unaudit)
            setColumns(p, k, id,
                       k.kind == Kind::Engineering
                           ? QStringLiteral("auditid = null, auditdate = null")
                           : QStringLiteral("auditid = null, auditdate = null, empid = null, empdate = null"),
                       {});
    }
    if (movesMargin(k, *a, o->state, to))
        keepMargin(p, k, id);
    if (const std::optional<Settlement> which = settlementOf(k, *a, o->state, to))
        if (const QString why = syncLedger(p, k, id, *which); !why.isEmpty())
            return refuseWith(p, why);
    logStep(p, k, id, QString::fromUtf8(a->name));
    queueMessages(p, kind, a->code, to, id);
    return 0;
}

// ------------------------------------------------------------------ creation

// Columns of an order that no registration sets: states, settlements, totals, the
// version and what later steps write.
const QSet<QString> kServerKept = {"billcode",
                                   "billstate",
                                   "opid",
                                   "opdate",
                                   "cancelid",
                                   "uncomment",
                                   "qcid",
                                   "qcdate",
                                   "qcadvice",
                                   "empid",
                                   "empdate",
                                   "enddate",
                                   "endempid",
                                   "visited",
                                   "deliveryed",
                                   "profitamount",
                                   "goodscostamount",
                                   "batchchargeid",
                                   "backstate",
                                   "backchargeflag",
                                   "backamount",
                                   "auditid",
                                   "auditdate",
                                   "customerchargeflag",
                                   "customertotalamount",
                                   "customerserviceamount",
                                   "customergoodsamount",
                                   "customerotheramount",
                                   "customerpayamount",
                                   "customerdiscamount",
                                   "invoiceid",
                                   "invoiceno",
                                   "chargetypeid",
                                   "chargedate",
                                   "providerchargeflag",
                                   "providertotalamount",
                                   "providerserviceamount",
                                   "providergoodsamount",
                                   "providerotheramount",
                                   "providerroadsubsidyamount",
                                   "providercarfareamount",
                                   "providerdiscamount",
                                   "providerchargedate",
                                   "providerinfoamountchargeflag",
                                   "providerinfochargedate",
                                   "totalamount",
                                   "billversion" /* billversion::kColumn */};

QString drawCode(ProcCall &p, int series)
{
    const ProcResult r = callProcedure(QStringLiteral("xt_createbillid"), p.db,
                                       ProcArgs()
                                           .integer(QStringLiteral("@iBillid"), series)
                                           .integer(QStringLiteral("@iPost"), 1)
                                           .integer(QStringLiteral("@iOperatorid"), p.actingOp()),
                                       QString(), p.session, p.app);
    if (r.ret != 0)
        throw Refusal();
    return r.output(QStringLiteral("@strBillid")).toString();
}

// One order of a registration: the row's columns and values pass the fragment gate;
// the server sets the code (shared by the orders of one call: the first draws it),
// the state, the maker and, with notnullsn, a serial number for a machine without one;
// the machine's serial numbers are filed as kept (Ａ００１ is A001).
int createOrder(ProcCall &p, Kind kind, const char *right)
{
    const OrderKind &k = kindOf(kind);
    if (!actor(p).holds(QString::fromLatin1(right)))
        return refuseWith(p, kNoRight);
    auto g = gatecache::forConnection(p.db);
    const gate::Fragment row =
        g->insertRow(k.table, p.text(QStringLiteral("@strFldName")), p.text(QStringLiteral("@strFldContent")));
    if (!row)
        return refuseWith(p, refusedRow(kind, row));
    for (const QString &n : row.names)
        if (kServerKept.contains(n.toLower()) || n.toLower() == k.key)
            return refuseWith(p, kColumnRefused.arg(n.toLower()));
    if (const QString why = refuseCreatedColumns(kind, row.names); !why.isEmpty())
        return refuseWith(p, why);
    QVariantList given;
    for (int i = 0; i < row.names.size(); ++i) {
        const int at = row.valueParams.value(i, -1);
        given << (at >= 0 ? row.params.value(at) : QVariant());
    }
    if (const QString why = refuseCreatedValues(kind, row.names, given); !why.isEmpty())
        return refuseWith(p, why);
    QString billCode = p.text(QStringLiteral("@strBillid")).trimmed();
    if (billCode.isEmpty())
        billCode = drawCode(p, k.codeSeries);
    const qint64 id = p.db.insert(QStringLiteral("insert into ") + k.table + QLatin1Char(' ') + row.sql, row.params, k.key);
    tables::keepSerials(p.db, k.table, k.key, row.names, {id});
    const qint64 op = p.actingOp();
    // A registration without its time, or with an empty date text (1900-01-01), is
    // registered at the server's now.
    const bool timed = row.names.contains(QStringLiteral("billdate"), Qt::CaseInsensitive) &&
                       !bills::noBillDate(p.db.scalar(
                           QStringLiteral("select billdate from %1 where %2 = ?").arg(k.table, k.key), {id}));
    if (timed)
        setColumns(p, k, id, QStringLiteral("billcode = ?, billstate = 0, opid = ?, opdate = ?"),
                   {billCode, op, p.now()});
    else
        setColumns(p, k, id, QStringLiteral("billcode = ?, billstate = 0, opid = ?, opdate = ?, billdate = ?"),
                   {billCode, op, p.now(), p.now()});
    // A registration sends a ticked flag as 1 or, from its machine grid, -1: either is
    // stored as 1.
    setColumns(p, k, id,
               QStringLiteral("needdelivery = case when needdelivery <> 0 then 1 else 0 end, "
                              "needvisit = case when needvisit <> 0 then 1 else 0 end, "
                              "repeatrepair = case when repeatrepair <> 0 then 1 else 0 end"),
               {});
    // A refusal rolls the call back, this row included.
    if (const QString why = checkCreated(p, k, id); !why.isEmpty())
        return refuseWith(p, why);
    // A clerk kept to his departments registers no order his desks would never list him
    // (one for another salesman of them is his to register, as a new bill is).
    if (const QString why = bills::newOutsideDepartments(p.db, p.session, k.query, k.key, id); !why.isEmpty())
        return refuseWith(p, why);
    if (!quiet(p))
        customercontacts::carry(p, k.table, k.key, id, row.names);
    if (k.snSeries > 0 && setting(p, "notnullsn") != 0) {
        const QString sn = p.db.scalar(QStringLiteral("select sn1 from %1 where %2 = ?").arg(k.table, k.key), {id})
                               .toString()
                               .trimmed();
        if (sn.isEmpty())
            setColumns(p, k, id, QStringLiteral("sn1 = ?"), {drawCode(p, k.snSeries)});
    }
    logStep(p, k, id, QStringLiteral("新增"));
    if (kind == Kind::Repair && !quiet(p))
        smsrules::queue(p, smsrules::Moment::RepairRegistered, smsrules::OrderTable::Repair, id);
    p.out(QStringLiteral("@strBillid"), billCode);
    p.out(QStringLiteral("@iTbid"), id);
    p.message.clear();
    return 0;
}

} // namespace

// Creation: the registration forms' new orders (维修登记 / 安装登记 新增).
VENDREL_SERVICE_RULE(rp_createbill) { return createOrder(p, Kind::Repair, "1400103"); }
VENDREL_SERVICE_RULE(is_createbill) { return createOrder(p, Kind::Installation, "0900103"); }

// Changes: @iFlag the action, @iTbid the order, @strFldContent the SET text.
VENDREL_SERVICE_RULE(rp_editbill) { return changeOrder(p, Kind::Repair); }
VENDREL_SERVICE_RULE(is_editbill) { return changeOrder(p, Kind::Installation); }
VENDREL_SERVICE_RULE(ep_editbill2) { return changeOrder(p, Kind::Engineering); }

// Steps: @iFlag the action, @iTbid the order (a settlement: the batch; engineering
// undo 8: the settlement record), @iOperatorid (the session's operator acts).
VENDREL_SERVICE_RULE(rp_processbill) { return stepOrder(p, Kind::Repair); }
VENDREL_SERVICE_RULE(is_processbill) { return stepOrder(p, Kind::Installation); }
VENDREL_SERVICE_RULE(ep_processbill2) { return stepOrder(p, Kind::Engineering); }

// aa_createbatchcharge: opens a settlement batch for the calling operator and
// answers its id in @iTbid; the settlement step closes it.
VENDREL_SERVICE_RULE(aa_createbatchcharge)
{
    const qint64 op = p.actingOp();
    const qint64 id = p.db.insert(QStringLiteral("insert into aa_batchcharge (billdate, opid, closeflag) values (?, ?, 0)"),
                                  {p.now(), op}, QStringLiteral("batchchargeid"));
    p.out(QStringLiteral("@iTbid"), id);
    return 0;
}
