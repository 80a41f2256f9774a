// Service orders: creating a batch of installation or repair orders (and an
// operator's tool bar) (ISRP_CreateBill), moving one order a step (ISRP_EditBill) and
// settling several orders of one customer together (ISRP_Charge). What a step means
// is the rule of the order kind's area (server/core/servicerules.h); these methods
// fix the order of the calls, what travels from one call to the next and the answers.
#include "service_common.h"

#include "common/billversion.h"
#include "server/core/admission.h"
#include "server/core/storage.h"
#include "server/procs/bill_versions.h"

#include <QDate>
#include <QSet>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::service;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kChargeFailed = QStringLiteral("结算失败！");
const QString kRecordOfAnotherOrder = QStringLiteral("结算记录的工程单与结算的工程单不一致！");
const QString kOrderTwice = QStringLiteral("服务单【%1】在本次结算中重复！");

struct OrderRules {
    const char *create; // null: the kind has no creation here
    const char *change;
    const char *step;
    const char *table, *key;
};

// Rules by order kind: 0 installation, 1 repair, 2 engineering.
const OrderRules *orderRules(qint32 kind)
{
    static const OrderRules kinds[] = {
        {"is_createbill", "is_editbill", "is_processbill", "is_install", "installid"},
        {"rp_createbill", "rp_editbill", "rp_processbill", "rp_repair", "repairid"},
        {nullptr, "ep_editbill2", "ep_processbill2", "ep_engineering", "engineeringid"},
    };
    return kind >= 0 && kind <= 2 ? &kinds[kind] : nullptr;
}

// The size of a registration's value list. Its texts at the form's byte limits take
// about 1700 bytes, and twice that when they are made of quotes, which double; with its
// dates and ids the list keeps room beyond that.
constexpr int kCreateValuesBytes = 8000;

ProcArgs createArgs(qint64 op, const QString &columns, const QString &values, const QString &code, qint64 id)
{
    return ProcArgs()
        .integer(QStringLiteral("@iOperatorid"), op)
        .text(QStringLiteral("@strFldName"), columns, 500)
        .text(QStringLiteral("@strFldContent"), values, kCreateValuesBytes)
        .text(QStringLiteral("@strBillid"), code, 50)
        .integer(QStringLiteral("@iTbid"), id);
}

// The size of a change's SET text. The order editor's longest list (all 37 columns,
// every text at its byte limit and made of quotes, which double) takes about 4300
// bytes; the text keeps room beyond that.
constexpr int kChangeTextBytes = 8000;

ProcArgs changeArgs(qint32 action, qint64 orderId, const QString &set)
{
    return ProcArgs()
        .integer(QStringLiteral("@iFlag"), action)
        .integer(QStringLiteral("@iTbid"), orderId)
        .text(QStringLiteral("@strFldContent"), set, kChangeTextBytes);
}

// changed: the change rule ran before the step in this call, so that a step that
// takes its data from the change text can tell one sent without it.
ProcArgs stepArgs(qint32 action, qint64 id, qint64 op, bool changed)
{
    return ProcArgs()
        .integer(QStringLiteral("@iFlag"), action)
        .integer(QStringLiteral("@iTbid"), id)
        .integer(QStringLiteral("@iOperatorid"), op)
        .integer(QStringLiteral("@iChanged"), changed ? 1 : 0);
}

// The step of a settlement batch: @iTbid names the batch, and only a settlement may take it.
ProcArgs batchStepArgs(qint32 action, qint64 batch, qint64 op)
{
    return stepArgs(action, batch, op, true).integer(QStringLiteral("@iBatch"), 1);
}

} // namespace

constexpr int kToolbarEntries = 15;
const QString kToolbarFull = QStringLiteral("当前工具按钮不能超过15个！");

// ISRP_CreateBill: header [0] kind (0 installation orders, 1 repair orders, 2 the
// operator's tool bar, at most 15 rows), [1] row count n, [2] operator (the
// session's operator acts);
// vDetail1/vDetail2 the column and value list of each row. Each row's code and id go
// into the next row's call. Result 0..3: [0] message, [1] the last row's code, [2] its
// id ("0" on failure and when no row ran).
VENDREL_METHOD(ISRP_CreateBill)
{
    const Request h = c.request(0);
    const qint32 kind = h.integer(0);
    const qint32 n = h.integer(1);
    (void)h.integer(2);
    const qint64 op = actingOperator(c.session);
    const QString context = CallContext::context(h, {0}, QString());
    Result res(3);
    res.set(2, QStringLiteral("0"));
    if (kind < 0 || kind > 2) {
        return refuse(c, res, 3, 10016, QStringLiteral("unknown kind %1 refused").arg(kind), kSaveFailed, context);
    }
    // A tool bar holds at most 15 entries, separators counted.
    if (kind == 2 && n > kToolbarEntries) {
        res.set(0, kToolbarFull);
        c.answer(3, res);
        return E_FAIL_;
    }
    QString code;
    qint64 id = 1;
    int ran = 0;
    const qint32 st = runWrite(c, WriteSpec{10016, kSaveFailed, context}, [&](WriteTx &tx) {
        const Request columns = optionalArray(c, 1), values = optionalArray(c, 2);
        if (kind == 2)
            tx.run(QStringLiteral("aa_toolsbarconfig"), createArgs(op, QString(), QString(), QString(), 0));
        for (int i = 0; i < n; ++i) {
            // A button with an empty column list would be taken for the reset, and clear the
            // buttons this call has added before it.
            if (kind == 2 && columns.text(i).trimmed().isEmpty())
                throw MalformedRequest(QStringLiteral("tool bar row %1 has no column list").arg(i));
            const ProcArgs args = createArgs(op, columns.text(i), values.text(i), code, id);
            const ProcResult r = kind == 2 ? tx.run(QStringLiteral("aa_toolsbarconfig"), args)
                                           : servicerules::run(tx, QString::fromLatin1(orderRules(kind)->create), args);
            code = inout(r, QStringLiteral("@strBillid"), code).toString();
            id = inout(r, QStringLiteral("@iTbid"), id).toLongLong();
            ++ran;
        }
    });
    if (st == S_OK_) {
        res.set(0, QString());
        if (ran > 0) {
            res.set(1, code);
            res.set(2, id);
        }
    } else {
        // A rule's refusal says why (a column, a limit, an over-registered bill row);
        // any other failure left the default text.
        res.set(0, c.message);
    }
    c.answer(3, res);
    return st;
}

namespace {

// The files of the pictures a deleted order had (ids joined by ","), removed once the
// deletion committed: repair pictures of repair orders, installation pictures of
// installation orders.
void removePictures(CallContext &c, WriteTx &tx, qint32 kind, const QString &ids, storage::FileChanges &files)
{
    if (ids.isEmpty() || (kind != 0 && kind != 1))
        return;
    const QString folder =
        storage::folder(c.app, c.session, tx.db(), kind == 1 ? storage::RepairPicture : storage::InstallPicture);
    for (const QString &id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        files.remove(storage::picturePath(folder, id.toLongLong()));
}

} // namespace

// ISRP_EditBill: [0] order kind, [1] mode (0 or 1 step only, otherwise change
// first), [2] order id, [3] SET list of the change, [4] operator (the session's
// operator acts), [5] action code, passed unchanged to the kind's rules, [6] the
// version of the order the caller read (empty: none; a call acts on the order as
// stored). The change rule gets the operator id as its incoming message, the step
// whether the change ran. An order written since the caller read it is refused,
// nothing written (common/billversion.h). Result 0..1: [0] message, [1] the order's
// version after the call, when the caller sent the one it read.
VENDREL_METHOD(ISRP_EditBill)
{
    const Request r = c.request(0);
    const qint32 kind = r.integer(0), mode = r.integer(1), orderId = r.integer(2);
    const QString set = r.text(3);
    (void)r.integer(4);
    const qint32 action = r.integer(5);
    std::optional<qint64> read;
    const bool versionRead = bills::versionOf(r.elements(), billversion::kOrderEditElement, &read);
    const qint64 op = actingOperator(c.session);
    const QString context = CallContext::context(r, {0, 1, 5}, QStringLiteral("---"));
    Result res(1);
    const OrderRules *rules = orderRules(kind);
    if (!rules) {
        return refuse(c, res, 1, 10018, QStringLiteral("unknown order kind %1 refused").arg(kind), kSaveFailed,
                      context);
    }
    const bills::VersionedHeader *versioned = bills::versionedOrder(kind);
    if (!versionRead || (read && !versioned))
        return refuse(c, res, 1, 10018, QStringLiteral("order version refused"), kSaveFailed, context);
    const QString operatorText = QString::number(op);
    storage::FileChanges files(c.app);
    QVariant version;
    const qint32 st = runWrite(c, WriteSpec{10018, kSaveFailed, context}, [&](WriteTx &tx) {
        if (versioned) {
            if (const QString why = bills::staleRefusal(tx.db(), *versioned, orderId, read); !why.isEmpty()) {
                c.message = why;
                throw Refusal();
            }
        }
        if (mode != 0 && mode != 1) {
            c.message = operatorText;
            servicerules::run(tx, QString::fromLatin1(rules->change), changeArgs(action, orderId, set));
        }
        c.message.clear();
        const ProcResult step = servicerules::run(tx, QString::fromLatin1(rules->step),
                                                  stepArgs(action, orderId, op, mode != 0 && mode != 1));
        removePictures(c, tx, kind, step.output(QStringLiteral("@strPics")).toString(), files);
        if (versioned && read)
            version =
                tx.db().scalar(QStringLiteral("select %1 from %2 where %3 = ?")
                                   .arg(QString::fromLatin1(billversion::kColumn),
                                        QString::fromLatin1(versioned->table), QString::fromLatin1(versioned->key)),
                               {orderId});
    });
    // A change that failed without a word of its own leaves the operator id it was
    // given as its message: never answered as one.
    if (st != S_OK_ && c.message == operatorText)
        c.message = kSaveFailed;
    if (st == S_OK_) {
        QStringList failures;
        if (!files.commit(&failures))
            logRefusal(c, 10018, QStringLiteral("picture file not removed: ") + failures.join(QLatin1Char(',')));
    } else {
        files.discard();
    }
    res.set(0, c.message);
    if (st == S_OK_ && version.isValid() && !version.isNull())
        res.set(1, version.toLongLong());
    c.answer(1, res);
    return st;
}

// ISRP_Charge: header [0] order kind, [1] number of orders n, [2] operator (the
// session's operator acts), [3] action code; vMaster2 the orders: kinds 0 and 1 two
// strings each (SET list, order id), kind 2 three (SET list, order id, value list of
// the settlement record). Opens a settlement batch, tags every order with it and
// lets the step rule close the batch. Result 0..2: [0] message, [1] batch id ("0" on
// failure).
VENDREL_METHOD(ISRP_Charge)
{
    const Request h = c.request(0);
    const qint32 kind = h.integer(0), n = h.integer(1);
    (void)h.integer(2);
    const qint32 action = h.integer(3);
    const qint64 op = actingOperator(c.session);
    const QString context = CallContext::context(h, {0, 3}, QStringLiteral("---"));
    Result res(2);
    res.set(1, QStringLiteral("0"));
    const OrderRules *rules = orderRules(kind);
    if (!rules) {
        return refuse(c, res, 2, 10019, QStringLiteral("unknown order kind %1 refused").arg(kind), kChargeFailed,
                      context);
    }
    qint64 batch = 0;
    const qint32 st = runWrite(c, WriteSpec{10019, kChargeFailed, context}, [&](WriteTx &tx) {
        const Request rows = optionalArray(c, 1);
        // The batch must exist before any order is tagged with it.
        const ProcResult b = servicerules::run(tx, QStringLiteral("aa_createbatchcharge"),
                                               ProcArgs().integer(QStringLiteral("@iTbid"), 0));
        batch = inout(b, QStringLiteral("@iTbid"), 0).toLongLong();
        if (batch <= 0)
            throw std::runtime_error("the settlement batch was given no id");
        const QString tag = QStringLiteral(",batchchargeid=") + QString::number(batch);
        // Each order is settled once in a batch: a second row for it would write its
        // settlement again (an engineering order a second record of the same period).
        QSet<qint32> seen;
        const auto once = [&](qint32 orderId) {
            if (!seen.contains(orderId)) {
                seen.insert(orderId);
                return;
            }
            logRefusal(c, 10019, QStringLiteral("order %1 sent twice in one settlement refused").arg(orderId), context);
            c.message = kOrderTwice.arg(
                tx.db()
                    .scalar(QStringLiteral("select billcode from %1 where %2 = ?")
                                .arg(QString::fromLatin1(rules->table), QString::fromLatin1(rules->key)),
                            {orderId})
                    .toString());
            throw Refusal();
        };
        for (int i = 0; i < n; ++i) {
            if (kind == 2) {
                const QString set = rows.text(3 * i);
                const qint32 orderId = rows.integer(3 * i + 1);
                const QString today = c.now().date().toString(QStringLiteral("yyyy-MM-dd"));
                const QString values = rows.text(3 * i + 2) + QStringLiteral(",'") + today + QStringLiteral("',") +
                                       QString::number(batch);
                const ProcResult inserted =
                    tx.run(QStringLiteral("aa_insert1"),
                           ProcArgs()
                               .text(QStringLiteral("@strTbName"), QStringLiteral("ep_engineeringsettlement"), 50)
                               .text(QStringLiteral("@strFldName"),
                                     QStringLiteral("invoiceid,invoiceno,chargetypeid,chargedate,customerotheramount,"
                                                    "customerpayamount,customerdiscamount,engineeringid,opid,billdate,"
                                                    "batchchargeid"),
                                     500)
                               .text(QStringLiteral("@strFldContent"), values, 4000)
                               .text(QStringLiteral("@strCondition"), QStringLiteral("engineeringsettlementid<0"), 500)
                               .text(QStringLiteral("@strRepeat"), QString(), 50)
                               .text(QStringLiteral("@strTbid"), QStringLiteral("engineeringsettlementid"), 50));
                // The value list names the record's order itself: it must be the order that is
                // checked and tagged here, or the record would book money on an order nobody checked.
                const qint64 record = inout(inserted, QStringLiteral("@iTbid"), 0).toLongLong();
                const qint64 recordOrder = tx.db()
                                               .scalar(QStringLiteral("select engineeringid from "
                                                                      "ep_engineeringsettlement where "
                                                                      "engineeringsettlementid = ?"),
                                                       {record})
                                               .toLongLong();
                if (recordOrder != orderId) {
                    logRefusal(c, 10019,
                               QStringLiteral("settlement record of order %1 sent for order %2 refused")
                                   .arg(recordOrder)
                                   .arg(orderId),
                               context);
                    c.message = kRecordOfAnotherOrder;
                    throw Refusal();
                }
                once(orderId);
                servicerules::run(tx, QString::fromLatin1(rules->change), changeArgs(action, orderId, set + tag));
            } else {
                const QString set = rows.text(2 * i);
                const qint32 orderId = rows.integer(2 * i + 1);
                once(orderId);
                servicerules::run(tx, QString::fromLatin1(rules->change), changeArgs(action, orderId, set + tag));
            }
        }
        servicerules::run(tx, QString::fromLatin1(rules->step), batchStepArgs(action, batch, op));
    });
    res.set(0, c.message);
    if (st == S_OK_)
        res.set(1, batch);
    c.answer(2, res);
    return st;
}
