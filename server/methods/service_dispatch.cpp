// Work orders (DP_EditBill1), commission, reward and coupon rows (DP_EditBill2) and
// shipments of repair orders to and from the manufacturer (RP_BackEditBill). The
// rules of each step belong to the business areas (server/core/servicerules.h);
// these methods walk the grid changes in their fixed order, write the change log and
// answer.
#include "service_common.h"

#include "common/billversion.h"
#include "server/core/admission.h"
#include "server/procs/bill_versions.h"

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::service;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kNoOrders = QStringLiteral("您还未选择服务单！");

// The default text of a work-order action whose rule refused without a message.
QString dispatchDefault(qint32 action)
{
    switch (action) {
    case 0: return QStringLiteral("派工失败！");
    case 2: return QStringLiteral("完工失败！");
    case 3: return QStringLiteral("取消失败！");
    default: return kSaveFailed;
    }
}

// The detail lists of a work order, numbered from 1.
QString workListName(int t)
{
    switch (t) {
    case 1: return QStringLiteral("技术员");
    case 2: return QStringLiteral("服务项目");
    case 3: return QStringLiteral("使用配件");
    default: return QStringLiteral("明细");
    }
}

qint32 countOf(const Request &counts, int i) { return counts.integer(i); }

// The versions of lines a caller read: "line:version" joined by ','. False for a text
// of another form or a version no line can hold.
bool lineVersions(const QString &text, QList<std::pair<qint64, qint64>> *out)
{
    out->clear();
    if (text.trimmed().isEmpty())
        return true;
    for (const QString &pair : text.split(QLatin1Char(','))) {
        const QStringList parts = pair.split(QLatin1Char(':'));
        std::optional<qint64> version;
        bool ok = false;
        const qint64 line = parts.value(0).trimmed().toLongLong(&ok);
        if (parts.size() != 2 || !ok || line <= 0 || !bills::versionOf({parts[1]}, 0, &version) || !version)
            return false;
        out->append({line, *version});
    }
    return true;
}

// The size of a work order's value or SET text. Its header texts at the dialogs' byte
// limits (remark, fault, measure, cancel remark) take 1200 bytes, and twice that when
// they are made of quotes, which double; the text keeps room beyond that.
constexpr int kWorkTextBytes = 8000;

} // namespace

// DP_EditBill1: header [0] order kind, [1] mode (0 header unchanged, 1 create the
// work order, else change it with the SET list [4]), [2] work-order id, [3] column
// list and [4] value list of a new work order, [5] number of detail lists (1
// technicians, 2 service items, 3 parts used), [6] operator (the session's operator
// acts), [7] dispatch action, [8] the version of the work order the caller read
// (empty: none; common/billversion.h). Then the count and row arrays of the grid
// changes (inserted rows five strings, updated four, deleted one; one running position
// per array across the lists). A dispatch (action 0) comes only with its new work
// order (mode 1). Every call on a work order on file raises its version first: one
// sent with a version the work order no longer holds is refused, nothing written.
// Result 0..1: [0] message.
VENDREL_METHOD(DP_EditBill1)
{
    const Request h = c.request(0);
    const qint32 kind = h.integer(0), mode = h.integer(1);
    qint64 workId = h.integer(2);
    const QString columns = h.text(3), values = h.text(4);
    const qint32 lists = h.integer(5);
    (void)h.integer(6);
    const qint32 action = h.integer(7);
    std::optional<qint64> read;
    const bool versionRead = bills::versionOf(h.elements(), billversion::kWorkEditElement, &read);
    const qint64 op = actingOperator(c.session);
    const QString context = CallContext::context(h, {0, 1, 7}, QStringLiteral("---"));
    Result res(1);
    if (!versionRead || (read && mode == 1))
        return refuse(c, res, 7, 10017, QStringLiteral("work order version refused"), dispatchDefault(action), context);
    // A dispatch makes its work order: on one already made it would change the header
    // and lines under the dispatch right, which are the change right's.
    if (action == 0 && mode != 1)
        return refuse(c, res, 7, 10017, QStringLiteral("a dispatch without its new work order refused"),
                      dispatchDefault(action), context);
    Ending ending = Ending::Done;
    WriteSpec spec{10017, QString(), context};
    spec.keepMessage = true;
    const qint32 st = runWrite(c, spec, noting(ending, [&](WriteTx &tx) {
        const Request insCount = optionalArray(c, 1), updCount = optionalArray(c, 3), delCount = optionalArray(c, 5);
        RowCursor ins(optionalArray(c, 2)), upd(optionalArray(c, 4)), del(optionalArray(c, 6));
        ChangeLog log;
        if (mode != 1 && workId > 0) {
            const bills::VersionedHeader &work = bills::versionedWorkOrder();
            if (!read)
                bills::raiseVersion(tx.db(), work, workId, read);
            else if (const QString why = bills::staleRefusal(tx.db(), work, workId, read); !why.isEmpty()) {
                c.message = why;
                throw Refusal();
            }
        }
        auto write = [&](int f1, int f2, int f3, const QString &name, const QString &content, const QString &cond) {
            servicerules::run(tx, QStringLiteral("dp_editbill1"),
                              ProcArgs()
                                  .integer(QStringLiteral("@iFlag1"), f1)
                                  .integer(QStringLiteral("@iFlag2"), f2)
                                  .integer(QStringLiteral("@iFlag3"), f3)
                                  .integer(QStringLiteral("@iAction"), action)
                                  .integer(QStringLiteral("@iNew"), mode == 1 ? 1 : 0)
                                  .integer(QStringLiteral("@iTbid"), workId)
                                  .text(QStringLiteral("@strFldName"), name, 500)
                                  .text(QStringLiteral("@strFldContent"), content, kWorkTextBytes)
                                  .text(QStringLiteral("@strCondition"), cond, 50));
        };
        if (mode == 1) {
            const ProcResult r = servicerules::run(tx, QStringLiteral("dp_createbill"),
                                                   ProcArgs()
                                                       .integer(QStringLiteral("@iOperatorid"), op)
                                                       .text(QStringLiteral("@strFldName"), columns, 500)
                                                       .text(QStringLiteral("@strFldContent"), values, kWorkTextBytes)
                                                       .text(QStringLiteral("@strBillid"), QString(), 50)
                                                       .integer(QStringLiteral("@iNew"), 1)
                                                       .integer(QStringLiteral("@iTbid"), workId));
            workId = inout(r, QStringLiteral("@iTbid"), workId).toLongLong();
        } else if (mode != 0) {
            write(0, 0, 0, QString(), values, QString());
            log.add(QStringLiteral("【修改】派工单、"));
        }
        for (int t = 1; t <= lists; ++t) {
            const QString list = workListName(t);
            qint32 n = countOf(delCount, t - 1);
            for (int k = 0; k < n; ++k)
                write(1, t, 2, QString(), QString(), del.next());
            if (n > 0 && mode != 1)
                log.add(QStringLiteral("【删除】") + list + QStringLiteral("、"));
            n = countOf(insCount, t - 1);
            for (int k = 0; k < n; ++k) {
                const QString rowColumns = ins.next(), rowValues = ins.next();
                ins.skip(3);
                write(1, t, 0, rowColumns + QStringLiteral(",workdetailid"),
                      rowValues + QLatin1Char(',') + QString::number(workId), QString());
            }
            if (n > 0 && mode != 1)
                log.add(QStringLiteral("【新增】") + list + QStringLiteral("、"));
            n = countOf(updCount, t - 1);
            for (int k = 0; k < n; ++k) {
                const QString set = upd.next();
                upd.skip(2);
                write(1, t, 1, QString(), set, upd.next());
            }
            if (n > 0 && mode != 1)
                log.add(QStringLiteral("【修改】") + list + QStringLiteral("、"));
        }
        if (!log.isEmpty())
            tx.runUnchecked(QStringLiteral("xt_updatelog"),
                            ProcArgs()
                                .integer(QStringLiteral("@iFlag1"), kind == 0 ? 10 : kind == 1 ? 11 : 29)
                                .integer(QStringLiteral("@iFlag2"), 1)
                                .integer(QStringLiteral("@iTbid"), workId)
                                .integer(QStringLiteral("@iOperatorid"), op)
                                .text(QStringLiteral("@strContent"), log.text(), 200));
        servicerules::run(tx, QStringLiteral("dp_processbill"),
                          ProcArgs()
                              .integer(QStringLiteral("@iFlag1"), kind)
                              .integer(QStringLiteral("@iFlag2"), action)
                              .integer(QStringLiteral("@iNew"), mode == 1 ? 1 : 0)
                              .integer(QStringLiteral("@iTbid"), workId)
                              .integer(QStringLiteral("@iOperatorid"), op));
    }));
    if (st != S_OK_ && c.message.isEmpty())
        c.message = ending == Ending::Refused ? dispatchDefault(action) : kSaveFailed;
    res.set(0, c.message);
    c.answer(7, res);
    return st;
}

namespace {

struct RefKind {
    qint32 kind;
    int lists;
    const char *key;
    int logFlag1, logFlag2; // -1: no change log
};

// The records commission and reward rows belong to. Engineering orders log under
// their work orders' area.
const RefKind *refKind(qint32 kind)
{
    static const RefKind kinds[] = {
        {0, 2, "referbillid", 1, 1},   {1, 2, "referbillid", 10, 0}, {2, 2, "referbillid", 11, 0},
        {3, 2, "referbillid", 29, 0},  {20, 2, "referbillid", 22, 22}, {21, 1, "saleid", -1, -1},
    };
    for (const auto &k : kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

} // namespace

// DP_EditBill2: header [0] reference kind (0 sale, 1 installation order, 2 repair
// order, 3 engineering order, 20 reward and penalty sheet, 21 coupon rows of a sale),
// [1] the record's id, [2] operator (the session's operator acts), [3] the versions of
// the commission and reward lines the call changes or deletes as the caller read them
// ("line:version" joined by ','; empty: none; common/billversion.h); then the grid
// changes of list 0 (commissions, or coupons) and list 1 (rewards and penalties). A line
// of the record written since its version was read refuses the call, nothing written.
// Result 0..1: [0] message.
VENDREL_METHOD(DP_EditBill2)
{
    const Request h = c.request(0);
    const qint32 kind = h.integer(0), refId = h.integer(1);
    (void)h.integer(2);
    const qint64 op = actingOperator(c.session);
    const QString context = CallContext::context(h, {0}, QString());
    Result res(1);
    const RefKind *k = refKind(kind);
    if (!k) {
        return refuse(c, res, 7, 10020, QStringLiteral("unknown reference kind %1 refused").arg(kind), kSaveFailed,
                      context);
    }
    QList<std::pair<qint64, qint64>> read;
    if (!lineVersions(h.elements().value(billversion::kLineVersionsElement), &read) || (!read.isEmpty() && kind == 21))
        return refuse(c, res, 7, 10020, QStringLiteral("line versions refused"), kSaveFailed, context);
    const QString key = QString::fromLatin1(k->key);
    const qint32 st = runWrite(c, WriteSpec{10020, kSaveFailed, context}, [&](WriteTx &tx) {
        // Each line read is raised while it holds the version read and is one of the
        // record's own; a line gone meanwhile is refused as gone by its write.
        const QString own = kind == 20 ? QStringLiteral("referbilltype >= 20 and referbillid = 0")
                                       : QStringLiteral("referbilltype = %1 and referbillid = ?").arg(kind);
        for (const auto &[line, version] : read) {
            QVariantList params{line, version};
            if (kind != 20)
                params << refId;
            if (tx.db().exec(QStringLiteral("update aa_dispatchdetail set %1 = %1 + 1 where dispatchdetailid = ? and "
                                            "%1 = ? and ")
                                     .arg(QString::fromLatin1(billversion::kColumn)) +
                                 own,
                             params) > 0)
                continue;
            if (tx.db()
                    .scalar(QStringLiteral("select count(*) from aa_dispatchdetail where dispatchdetailid = ? and ") +
                                own,
                            QVariantList{line} + params.mid(2))
                    .toLongLong() > 0) {
                c.message = billversion::kBillChangedMeanwhile;
                throw Refusal();
            }
        }
        const Request insCount = optionalArray(c, 1), updCount = optionalArray(c, 3), delCount = optionalArray(c, 5);
        RowCursor ins(optionalArray(c, 2)), upd(optionalArray(c, 4)), del(optionalArray(c, 6));
        ChangeLog log;
        auto write = [&](int f2, const QString &name, const QString &content, const QString &cond) {
            servicerules::run(tx, QStringLiteral("dp_editbill2"),
                              ProcArgs()
                                  .integer(QStringLiteral("@iFlag1"), kind)
                                  .integer(QStringLiteral("@iFlag2"), f2)
                                  .integer(QStringLiteral("@iTbid"), refId)
                                  .text(QStringLiteral("@strFldName"), name, 500)
                                  .text(QStringLiteral("@strFldContent"), content, 2000)
                                  .text(QStringLiteral("@strCondition"), cond, 50));
        };
        for (int t = 0; t < k->lists; ++t) {
            const QString list = t == 0 ? QStringLiteral("提成明细") : QStringLiteral("奖惩明细");
            qint32 n = delCount.integer(t);
            for (int i = 0; i < n; ++i)
                write(2, QString(), QString(), del.next());
            if (n > 0)
                log.add(QStringLiteral("【删除】") + list + QStringLiteral("、"));
            n = insCount.integer(t);
            for (int i = 0; i < n; ++i) {
                const QString rowColumns = ins.next(), rowValues = ins.next();
                ins.skip(3);
                write(0, rowColumns + QLatin1Char(',') + key, rowValues + QLatin1Char(',') + QString::number(refId),
                      QString());
            }
            if (n > 0)
                log.add(QStringLiteral("【新增】") + list + QStringLiteral("、"));
            n = updCount.integer(t);
            for (int i = 0; i < n; ++i) {
                const QString set = upd.next();
                upd.skip(2);
                write(1, QString(), set, upd.next());
            }
            if (n > 0)
                log.add(QStringLiteral("【修改】") + list + QStringLiteral("、"));
        }
        if (!log.isEmpty() && k->logFlag1 >= 0)
            tx.runUnchecked(QStringLiteral("xt_updatelog"),
                            ProcArgs()
                                .integer(QStringLiteral("@iFlag1"), k->logFlag1)
                                .integer(QStringLiteral("@iFlag2"), k->logFlag2)
                                .integer(QStringLiteral("@iTbid"), refId)
                                .integer(QStringLiteral("@iOperatorid"), op)
                                .text(QStringLiteral("@strContent"), log.text(), 200));
    });
    res.set(0, c.message);
    c.answer(7, res);
    return st;
}

// RP_BackEditBill: [0] movement (0 to the manufacturer, 1 back from the
// manufacturer, 2 to the customers), [1] column list and [2] value list of the
// shipment bill, [3] number n of repair orders, [4] operator (the session's operator
// acts); vDetail the n repair order ids. Result 0..1: [0] message, [1] the new
// shipment bill's id ("0" on failure: nothing of a failed shipment remains).
VENDREL_METHOD(RP_BackEditBill)
{
    const Request h = c.request(0);
    const qint32 kind = h.integer(0);
    const QString columns = h.text(1), values = h.text(2);
    const qint32 n = h.integer(3);
    (void)h.integer(4);
    const qint64 op = actingOperator(c.session);
    const QString context = CallContext::context(h, {0}, QString());
    const QString defaultText = kind == 1 ? QStringLiteral("收货失败！") : QStringLiteral("发货失败！");
    Result res(1);
    res.set(1, QStringLiteral("0"));
    if (kind < 0 || kind > 2) {
        return refuse(c, res, 2, 10021, QStringLiteral("unknown movement %1 refused").arg(kind), defaultText, context);
    }
    if (n < 1) {
        return refuse(c, res, 2, 10021, QStringLiteral("a bill without orders refused"), kNoOrders, context);
    }
    // The count names every order sent: a request carrying more would ship the first n
    // and leave the others behind under a bill reported as made.
    const Request sent = optionalArray(c, 1);
    for (int i = n; i < sent.size(); ++i)
        if (!sent.text(i).trimmed().isEmpty())
            return refuse(c, res, 2, 10021, QStringLiteral("a bill of %1 orders carrying more refused").arg(n),
                          defaultText, context);
    qint64 billId = 0;
    auto createArgs = [&](int flag, const QString &cols, const QString &vals) {
        return ProcArgs()
            .integer(QStringLiteral("@iFlag"), flag)
            .integer(QStringLiteral("@iKind"), kind)
            .integer(QStringLiteral("@iOperatorid"), op)
            .text(QStringLiteral("@strFldName"), cols, 500)
            .text(QStringLiteral("@strFldContent"), vals, 2000)
            .text(QStringLiteral("@strBillid"), QString(), 50)
            .integer(QStringLiteral("@iTbid"), 0);
    };
    const qint32 st = runWrite(c, WriteSpec{10021, defaultText, context}, [&](WriteTx &tx) {
        const ProcResult r = servicerules::run(tx, QStringLiteral("rp_bk_createbill"), createArgs(0, columns, values));
        billId = inout(r, QStringLiteral("@iTbid"), 0).toLongLong();
        if (billId <= 0)
            throw std::runtime_error("the shipment bill was given no id");
        for (int i = 0; i < n; ++i) {
            const qint32 repairId = sent.integer(i);
            servicerules::run(tx, QStringLiteral("rp_bk_createbill"),
                              createArgs(1, QStringLiteral("backid,repairid"),
                                         QString::number(billId) + QLatin1Char(',') + QString::number(repairId)));
            servicerules::run(tx, QStringLiteral("rp_bk_processbill"),
                              ProcArgs()
                                  .integer(QStringLiteral("@iFlag"), kind)
                                  .integer(QStringLiteral("@iTbid1"), billId)
                                  .integer(QStringLiteral("@iTbid2"), repairId)
                                  .integer(QStringLiteral("@iOperatorid"), op));
        }
    });
    res.set(0, c.message);
    if (st == S_OK_)
        res.set(1, billId);
    c.answer(2, res);
    return st;
}
