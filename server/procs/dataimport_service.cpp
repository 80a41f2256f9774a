// SPDX-License-Identifier: GPL-3.0-or-later
// Import of the service records: customers' machines (aa_inputdevice) and
// installation and repair orders (aa_inputbusiness). A machine is written as the
// device editor writes one (see dataimport_rows.h); an order is registered by the
// order kind's own registration (is_createbill, rp_createbill), so that its code,
// state, operator and column limits are those of an order typed in.
//
// Rules:
// - A machine's customer is the customer in use with that code ("客户编号【…】不存在！");
//   without a code the machine belongs to the walk-in customer (临时客户), and the row's
//   customer name becomes the machine's contact when the row names none. Its model is
//   found by name under its brand and machine category (brand and category found or added
//   in their lists) and added when missing and the operator may add models; a stopped
//   model is refused as a missing one. The model is required ("型号不能为空！"); the shop
//   must be a shop in use ("购买商场【…】不存在！").
//   A first serial number belongs to one machine ("【SN1】已存在，请重新输入！"). 机器状态
//   is 保外, 保内 or 维保 (or 0 to 2), 保外 when empty; anything else refuses the row
//   ("机器状态【…】不正确！").
// - An order's customer is the customer of that name and usual telephone, one in use before
//   a stopped one; when none has both, a customer is made with the row's contact, telephone and address and a
//   code of the customers' series (the customer add right 0200203 is needed then), its
//   initials cut to their 50 bytes. The customer's name is required ("客户名称不能为空，
//   请重新选择！"), and so is the machine's brand, as the registration and the order's
//   editor require it ("机器品牌不能为空，请重新选择！").
// - The order's category is the kind's class by its caption (安装: 保外, 保内, 免费;
//   维修: 保外, 保内, 售前, 免费, or their numbers); an unknown one is refused
//   ("安装类别不正确！", "维修类别不正确！"); an empty one is 保外. The service mode, source,
//   priority, department, brand and machine category are found by name and added to
//   their lists when missing and the operator may add there; the salesman must be a
//   salesman in service ("业务员【…】不存在！"). A code already given to an order of the
//   kind is refused ("【单据编号】已存在，请重新输入！"); an empty code is drawn by the
//   registration.
// - The time limit and the performance points go to the registration as typed, which
//   refuses a figure below 0 ("【时限】不能小于0！") as it does for an order typed in.
// - An order is registered with the row's registration time (now when empty). Its
//   service progress (服务进度), found by name in its list and added when missing and
//   the operator may add there, is set by the kind's progress change, with that
//   change's right.
// - A historical order (@iOldFlag 1) is work done before: once registered it is closed
//   by the kind's own steps, dispatch done, to audit and audit passed, each with its
//   right, scope and state checks, so that it ends audited like a finished order; no
//   settlement, stock or money moves with it, and no message goes to its customer. A
//   repair whose repair mode asks for a quality check cannot be closed so and is
//   refused ("维修方式需要质检，不能导入为历史业务！").
#include "server/procs/dataimport_rows.h"

#include "common/namecode.h"
#include "common/text.h"
#include "server/core/servicerules.h"
#include "server/schema/walkin.h"

using namespace vendrel;
using namespace vendrel::server;
namespace di = vendrel::server::dataimport;

namespace {

const di::List kBrands{"aa_brand", "brandid", "品牌"};
const di::List kMachineTypes{"aa_repairtype", "repairtypeid", "机器类别"};
const di::List kSources{"aa_source", "sourceid", "单据来源"};
const di::List kPriorities{"aa_priority", "priorityid", "优先级"};
const di::List kDepartments{"aa_department", "departmentid", "业务部门"};
const di::List kInstallModes{"aa_installmode", "installmodeid", "安装方式"};
const di::List kRepairModes{"aa_repairmode", "repairmodeid", "维修方式"};
const di::List kServicePlans{"aa_serviceplan", "serviceplanid", "服务进度"};

const QString kNeedsQc = QStringLiteral("维修方式需要质检，不能导入为历史业务！");
const QString kNoBrand = QStringLiteral("机器品牌不能为空，请重新选择！");

constexpr int kCustomerSeries = 1;
constexpr int kNameCodeBytes = 50; // aa_company.namecode

QString in(ProcCall &p, const char *name) { return p.text(QString::fromLatin1(name)).trimmed(); }

int choice(const QString &text, const QStringList &captions)
{
    if (const qsizetype at = captions.indexOf(text); at >= 0)
        return int(at);
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 0 && n < captions.size() ? n : -1;
}

// The machine editor's customer and shop boxes list the companies in use: a stopped one
// is none to name.
qint64 shop(ProcCall &p, const QString &name)
{
    return di::existing(p, QStringLiteral("aa_company"), QStringLiteral("companyid"), QStringLiteral("name"), name,
                        QStringLiteral("购买商场"), QStringLiteral("shop <> 0 and useflag = 0"));
}

// The salesman box of the registration lists the salesmen in service: a namesake who left,
// or who sells nothing, never stands for him.
qint64 staff(ProcCall &p, const QString &name)
{
    return di::existing(p, QStringLiteral("aa_staff"), QStringLiteral("staffid"), QStringLiteral("name"), name,
                        QStringLiteral("业务员"), QStringLiteral("salesman = 1 and useflag = 0"));
}

// The customer of the order: by name and usual telephone, else a new one.
qint64 orderCustomer(ProcCall &p)
{
    const QString name = in(p, "@strCustomer"), phone = in(p, "@strPhone");
    if (name.isEmpty())
        di::refuse(p, QStringLiteral("客户名称不能为空，请重新选择！"));
    // A customer in use before a stopped namesake of the same telephone (an old record
    // kept for its history), who takes only the orders no customer in use can.
    const QString same = QStringLiteral("customer <> 0 and coalesce(phone,'') = ") + di::literal(phone);
    for (const QString &among : {same + QStringLiteral(" and useflag = 0"), same})
        if (const qint64 id = di::find(p, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                                       QStringLiteral("name"), name, among))
            return id;
    di::requireRight(p, QStringLiteral("0200203"));
    const QString code = di::drawCode(p, kCustomerSeries, QStringLiteral("aa_company"), QStringLiteral("tablecode"));
    di::Row r;
    // The order's customer name holds 100 bytes, the initials' column 50: the initials of
    // a longer name (a name in Latin letters is its own initials) are cut to the column.
    r.text("tablecode", code)
        .text("name", name)
        .text("namecode", truncateText(nameCode(name), kNameCodeBytes))
        .text("fullname", name)
        .integer("customer", 1)
        .text("linkman", in(p, "@strCustomerLinkman"))
        .text("phone", phone)
        .text("adr", in(p, "@strCustomerAdr"))
        .text("startdate", p.now().date().toString(QStringLiteral("yyyy-MM-dd")));
    return di::insert(p, QStringLiteral("aa_company"), QStringLiteral("companyid"), r,
                      QStringLiteral("tablecode=") + di::literal(code), QStringLiteral("编号"));
}

struct OrderKind {
    const char *rule;
    const char *table;
    const char *categoryCaption;
    QStringList classes;
    const di::List *modes;
    const char *modeColumn;
    const char *contentColumn;
    const char *changeRule; // the progress change and the closing steps
    const char *stepRule;
    const char *key;
    int progressAction;      // 服务进度 of an order in dispatch
    QList<int> closingSteps; // dispatch done, to audit, audit passed
    int qcState;             // where dispatch done leaves an order for its quality check (-1: none)
};

const OrderKind &orderKind(qint64 flag)
{
    static const OrderKind install{.rule = "is_createbill",
                                   .table = "is_install",
                                   .categoryCaption = "安装类别",
                                   .classes = {"保外", "保内", "免费"},
                                   .modes = &kInstallModes,
                                   .modeColumn = "installmodeid",
                                   .contentColumn = "installcontent",
                                   .changeRule = "is_editbill",
                                   .stepRule = "is_processbill",
                                   .key = "installid",
                                   .progressAction = 1,
                                   .closingSteps = {5, 18, 21},
                                   .qcState = -1};
    static const OrderKind repair{.rule = "rp_createbill",
                                  .table = "rp_repair",
                                  .categoryCaption = "维修类别",
                                  .classes = {"保外", "保内", "售前", "免费"},
                                  .modes = &kRepairModes,
                                  .modeColumn = "repairmodeid",
                                  .contentColumn = "trouble",
                                  .changeRule = "rp_editbill",
                                  .stepRule = "rp_processbill",
                                  .key = "repairid",
                                  .progressAction = 1,
                                  .closingSteps = {8, 23, 26},
                                  .qcState = 1};
    return flag == 7 ? install : repair;
}

// Runs a change or step rule of the order kind on the new order; its refusal refuses
// the row.
void orderRule(ProcCall &p, const char *rule, const ProcArgs &args)
{
    const ProcResult out = servicerules::runInside(p, QString::fromLatin1(rule), args);
    if (out.ret != 0)
        di::refuse(p, out.message);
}

// The order's service progress, by the kind's progress change.
void setProgress(ProcCall &p, const OrderKind &k, qint64 order, qint64 plan)
{
    if (plan == 0)
        return;
    orderRule(p, k.changeRule,
              ProcArgs()
                  .integer(QStringLiteral("@iFlag"), k.progressAction)
                  .integer(QStringLiteral("@iTbid"), order)
                  .text(QStringLiteral("@strFldContent"), QStringLiteral("serviceplanid=%1").arg(plan), 0));
}

// A historical order taken through the steps that finish an order, without messages to
// its customer.
void close(ProcCall &p, const OrderKind &k, qint64 order)
{
    for (const int step : k.closingSteps) {
        orderRule(p, k.stepRule,
                  ProcArgs()
                      .integer(QStringLiteral("@iFlag"), step)
                      .integer(QStringLiteral("@iTbid"), order)
                      .integer(QStringLiteral("@iOperatorid"), p.integer(QStringLiteral("@iOperatorid")))
                      .integer(QStringLiteral("@iChanged"), 0)
                      .integer(QStringLiteral("@iQuiet"), 1));
        // A repair mode with a quality check leaves the repair at the check.
        if (step == k.closingSteps.first() && k.qcState >= 0 &&
            p.db.scalar(QStringLiteral("select billstate from %1 where %2 = ?")
                            .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                        {order})
                    .toInt() == k.qcState)
            di::refuse(p, kNeedsQc);
    }
}

} // namespace

VENDREL_PROCEDURE(aa_inputdevice)
{
    return di::importRow(p, [&] {
        const QString modelName = in(p, "@strModal");
        if (modelName.isEmpty())
            di::refuse(p, QStringLiteral("型号不能为空！"));
        const QString code = in(p, "@strno");
        const qint64 customer = code.isEmpty()
                                    ? schema::kWalkInCustomer
                                    : di::existing(p, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                                                   QStringLiteral("tablecode"), code, QStringLiteral("客户编号"),
                                                   QStringLiteral("customer <> 0 and useflag = 0"));
        const qint64 brand = di::entry(p, kBrands, in(p, "@strBrand"));
        const qint64 type = di::entry(p, kMachineTypes, in(p, "@strType"));
        const QString stateText = in(p, "@strDevicestate");
        const int state = stateText.isEmpty() ? 0 : choice(stateText, {"保外", "保内", "维保"});
        if (state < 0)
            di::refuse(p, QStringLiteral("机器状态【") + stateText + QStringLiteral("】不正确！"));
        // The walk-in customer's record names nobody: a walk-in's name stays on the machine
        // as its contact when the row names none.
        QString linkman = in(p, "@strCustomerLinkman");
        if (linkman.isEmpty() && customer == schema::kWalkInCustomer)
            linkman = in(p, "@strname");
        di::Row r;
        r.integer("customerid", customer)
            .id("repairmodalid", di::model(p, modelName, brand, type))
            .id("shopid", shop(p, in(p, "@strShop")))
            .text("linkman", linkman)
            .text("phone", in(p, "@strPhone"))
            .text("adr", in(p, "@strCustomerAdr"))
            .text("face", in(p, "@strFace"))
            .text("sn1", in(p, "@strGoodsSN1"))
            .text("sn2", in(p, "@strGoodsSN2"))
            .text("buydate", in(p, "@strSaleDate"))
            .text("invoiceno", in(p, "@strInoviceno"))
            .text("producedate", in(p, "@strProductDate"))
            .text("installdate", in(p, "@strInstallData"))
            .text("providerenddate", in(p, "@strWar1"))
            .text("repairenddate", in(p, "@strWar2"))
            .integer("devicestate", state)
            .text("remark", in(p, "@strRemark"));
        di::insert(p, QStringLiteral("aa_devicedetail"), QStringLiteral("devicedetailid"), r);
    });
}

VENDREL_PROCEDURE(aa_inputbusiness)
{
    return di::importRow(p, [&] {
        const qint64 flag = p.integer(QStringLiteral("@iFlag"));
        if (flag != 7 && flag != 8)
            throw std::invalid_argument("aa_inputbusiness: not an order kind");
        const OrderKind &k = orderKind(flag);
        const QString category = in(p, "@strBillflag");
        const int billType = category.isEmpty() ? 0 : choice(category, k.classes);
        if (billType < 0)
            di::refuse(p, QString::fromUtf8(k.categoryCaption) + QStringLiteral("不正确！"));
        const QString code = in(p, "@strBillcode");
        if (!code.isEmpty() &&
            p.db.scalar(QStringLiteral("select count(*) from %1 where billcode = ?").arg(QString::fromLatin1(k.table)),
                        {code})
                    .toLongLong() > 0)
            di::refuse(p, QStringLiteral("【单据编号】已存在，请重新输入！"));
        const qint64 customer = orderCustomer(p);
        // The registration and the order's editor require the machine's brand.
        const QString brandName = in(p, "@strGoodsBand");
        if (brandName.isEmpty())
            di::refuse(p, kNoBrand);
        const qint64 brand = di::entry(p, kBrands, brandName);
        const qint64 type = di::entry(p, kMachineTypes, in(p, "@strGoodsType"));
        di::Row r;
        r.integer("customerid", customer)
            .id(QString::fromLatin1(k.modeColumn), di::entry(p, *k.modes, in(p, "@strServiceFlag")))
            .integer("billtype", billType)
            .text("billdate", in(p, "@strBilldate"))
            .text("ordertime", in(p, "@strRecDate"))
            .text("myno", in(p, "@strMycode"))
            .id("sourceid", di::entry(p, kSources, in(p, "@strSource")))
            .id("priorityid", di::entry(p, kPriorities, in(p, "@strBilllevel")))
            .id("departmentid", di::entry(p, kDepartments, in(p, "@strDepartment")))
            .id("salesmanid", staff(p, in(p, "@strSaleman")))
            .text("remark", in(p, "@strRemark"))
            .text("linkman", in(p, "@strCustomerLinkman"))
            .text("phone", in(p, "@strPhone"))
            .text("adr", in(p, "@strCustomerAdr"))
            .id("brandid", brand)
            .id("repairtypeid", type)
            .id("repairmodalid", di::model(p, in(p, "@strGoodsModal"), brand, type))
            .text("face", in(p, "@strFace"))
            .text("sn1", in(p, "@strGoodsSN1"))
            .text("sn2", in(p, "@strGoodsSN2"))
            .text(QString::fromLatin1(k.contentColumn), in(p, "@strConnect"))
            .text("affix", in(p, "@strAccessory"))
            .id("shopid", shop(p, in(p, "@strShop")))
            .text("shopno", in(p, "@strShopno"))
            .text("buydate", in(p, "@strSaleDate"))
            .text("buyinvoiceno", in(p, "@strInoviceno"))
            .text("producedate", in(p, "@strProductDate"))
            .text("installdate", in(p, "@strInstallDate"))
            .number("timelimit", p.real(QStringLiteral("@dTimeLimit")))
            .number("performancepoint", p.real(QStringLiteral("@dPoint")));
        const qint64 plan = di::entry(p, kServicePlans, in(p, "@strSeverPlan"));
        const bool historical = p.integer(QStringLiteral("@iOldFlag")) != 0;
        const ProcResult out = servicerules::runInside(
            p, QString::fromLatin1(k.rule),
            ProcArgs()
                .integer(QStringLiteral("@iOperatorid"), p.integer(QStringLiteral("@iOperatorid")))
                .text(QStringLiteral("@strFldName"), r.columns(), 0)
                .text(QStringLiteral("@strFldContent"), r.values(), 0)
                .text(QStringLiteral("@strBillid"), code, 50)
                .integer(QStringLiteral("@iTbid"), 0)
                .integer(QStringLiteral("@iQuiet"), historical ? 1 : 0));
        if (out.ret != 0)
            di::refuse(p, out.message);
        const qint64 order = out.output(QStringLiteral("@iTbid")).toLongLong();
        setProgress(p, k, order, plan);
        if (historical)
            close(p, k, order);
    });
}
