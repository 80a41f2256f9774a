// The bill save (AA_EditBill), the contract save with its document (AA_EditBillDoc)
// and the un-audit and delete of bills (AA_NoPassDelBill). The methods know no
// table: the procedures come from the bill registry by family, kind and step, and
// the client's fragments reach the database only through those procedures, which
// pass them through the fragment gate.
//
// One save, in one transaction: the header (create or change), the deleted, the
// inserted and the changed detail rows (stock serial-number bills with their serial
// rows), the stores the save put on rows the operator picks them for, the kind's check
// of the written bill, the change-log entry of a changed bill,
// the entry of a sales discount authoriser, the audit, and for a contract its document.
// The first refusal or error rolls back everything; a document file is put in place only
// after the commit.
#include "data_common.h"

#include "common/billversion.h"
#include "common/changelists.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/stockledger.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"
#include "server/procs/bill_versions.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kAuditFailed = QStringLiteral("审核失败！");
const QString kAccredit = QStringLiteral("E_Accredit");
const QString kBadDocumentName = QStringLiteral("文档名称不正确，请重新选择文档！");
const QString kDocumentNameTooLong = QStringLiteral("文件名称太长，请修改文件名称！");
const QString kNoDocument = QStringLiteral("文档内容不能为空，请重新选择文档！");
const QString kStoreNotOperators = QStringLiteral("您没有仓库【%1】的操作权限！");

// A document above the largest file the server keeps (storage::maxFileBytes), with the
// limit in whole megabytes or kilobytes where it is one ("64M", "512K"), else in bytes.
QString documentTooLarge(qint64 limit)
{
    const QString size = limit % (1024 * 1024) == 0 ? QString::number(limit / (1024 * 1024)) + QLatin1Char('M')
                         : limit % 1024 == 0        ? QString::number(limit / 1024) + QLatin1Char('K')
                                                    : QString::number(limit) + QStringLiteral("字节");
    return QStringLiteral("文档大小不能超过%1，请重新选择文档！").arg(size);
}
using bills::kOutOfScope;
constexpr int kContractDelete = 2; // the contracts' un-audit request names its action by the kind
// The settings row's SET list holds up to 56 columns, three warranty terms of 500
// bytes among them, with their quotes doubled.
constexpr int kSettingsSetBytes = 8000;

bool isNonZeroInteger(const QString &s)
{
    bool ok = false;
    const qint64 v = wholeNumber(s.trimmed(), &ok);
    return ok && v != 0;
}

QString quotedLiteral(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// A bill of a kind whose rule names its list is one that list shows the operator;
// refused otherwise (nothing of the call is kept). A bill another operator deleted
// meanwhile, or an id that names no bill (0 or below), is refused as gone, not as a
// right the operator lacks.
// After a header change (written) the refusal names what the change put outside.
void keepToScope(CallContext &c, WriteTx &tx, const tables::BillRule *rule, qint64 id, bool written = false)
{
    if (!rule || rule->list <= 0)
        return;
    const QString key = QString::fromLatin1(rule->listKey);
    if (id <= 0 || !bills::listShows(tx.db(), &c.session, rule->list, key, id)) {
        c.message = id <= 0 || !bills::listHolds(tx.db(), rule->list, key, id) ? bills::kBillGone
                    : written ? bills::savedOutOfScope(tx.db(), &c.session, rule->list, key, id)
                              : kOutOfScope;
        throw Refusal();
    }
}

// Every write of a bill on file raises its version first (server/procs/bill_versions.h).
// A caller that read the bill at version `read` writes only while the bill is still
// that version: otherwise the bill was written since (or is gone) and nothing of the
// call is kept. Without a version the call acts on the bill as stored.
void keepToVersion(CallContext &c, WriteTx &tx, const bills::VersionedHeader *header, qint64 id,
                   std::optional<qint64> read)
{
    if (!header || id <= 0)
        return;
    if (!read) {
        bills::raiseVersion(tx.db(), *header, id, read);
        return;
    }
    if (const QString why = bills::staleRefusal(tx.db(), *header, id, read); !why.isEmpty()) {
        c.message = why;
        throw Refusal();
    }
}

// The rows of the bills whose store their writer picks row by row in the entry form,
// from a chooser that offers only the stores he is bound to (aa_staffstore): sale and
// sale-return bills, delivery orders (every step kind of the family) and engineering
// orders. The purchase
// and stock bills' row procedures ask each row's store themselves. A row quoting another bill's row (referbilltype not
// 0) names the store it took over with the quote and is not asked. kAnyKind: every kind of the family.
constexpr int kAnyKind = -1;
struct ChosenStores {
    int family;
    int kind;
    const char *table, *key, *bill;
    bool quotes = true; // whether the rows hold referbilltype
};
const ChosenStores kChosenStores[] = {
    {bills::Sales, 1, "ss_saledetail", "saledetailid", "saleid"},
    {bills::Delivery, kAnyKind, "ex_expressdetail", "expressdetailid", "expressid"},
    {bills::Engineering, 0, "ep_engineeringdetail", "engineeringdetailid", "engineeringid", false},
};

const ChosenStores *chosenStores(int family, int kind)
{
    for (const ChosenStores &s : kChosenStores)
        if (s.family == family && (s.kind == kAnyKind || s.kind == kind))
            return &s;
    return nullptr;
}

// The store of each asked row of the bill, by row id.
QHash<qint64, qint64> rowStores(db::Connection &db, const ChosenStores *s, qint64 billId)
{
    QHash<qint64, qint64> out;
    if (!s || billId <= 0)
        return out;
    const RowPacket rows =
        db.query(QStringLiteral("select %1, storeid from %2 where %3 = ?%4")
                     .arg(QString::fromLatin1(s->key), QString::fromLatin1(s->table), QString::fromLatin1(s->bill),
                          s->quotes ? QStringLiteral(" and coalesce(referbilltype, 0) = 0") : QString()),
                 {billId});
    for (const auto &r : rows.rows)
        out.insert(r.value(0).toLongLong(), r.value(1).toLongLong());
    return out;
}

// A store the save puts on an asked row (a new row, or a row whose store it changed) is
// one the operator may use; refused otherwise, naming the store of the first such row.
// Rows the save left keep their store, so that a bill whose store was taken from its
// writer since is still saved. A store not on file is left to the kind's own checks.
void keepToOperatorStores(CallContext &c, WriteTx &tx, const ChosenStores *s, qint64 billId,
                          const QHash<qint64, qint64> &before)
{
    if (!s)
        return;
    const QHash<qint64, qint64> after = rowStores(tx.db(), s, billId);
    QList<qint64> ids = after.keys();
    std::sort(ids.begin(), ids.end());
    QSet<qint64> asked;
    for (const qint64 id : ids) {
        const qint64 store = after.value(id);
        const auto was = before.constFind(id);
        if (store <= 0 || (was != before.constEnd() && *was == store) || asked.contains(store))
            continue;
        asked.insert(store);
        if (stock::storeAllowed(tx.db(), &c.session, store))
            continue;
        const QVariant name = tx.db().scalar(QStringLiteral("select name from aa_store where storeid = ?"), {store});
        if (name.isNull())
            continue;
        c.message = kStoreNotOperators.arg(name.toString());
        throw Refusal();
    }
}

// Pieces of a comma-separated list; empty pieces are skipped, pieces are not trimmed.
QStringList pieces(const QString &list)
{
    QStringList out;
    for (const QString &p : list.split(QLatin1Char(',')))
        if (!p.isEmpty())
            out << p;
    return out;
}

qint64 integerPiece(const QString &s, const char *what)
{
    bool ok = false;
    const qint64 v = wholeNumber(s.trimmed(), &ok);
    if (!ok)
        throw std::runtime_error(std::string(what) + " is not an integer");
    return v;
}

struct Header {
    qint32 family = 0, kind = 0, mode = 0, billId = 0;
    QString key, columns, values;
    qint32 inserted = 0, updated = 0, deleted = 0, audit = 0;
    qint32 authoriser = 0;
    qint32 waiver = 0; // [15] of a sales save: who waives the minimum price
    QString document;
    std::optional<qint64> version; // the version the caller read, of a bill on file
};

// The save shared by AA_EditBill (document false) and AA_EditBillDoc.
qint32 saveBill(CallContext &c, bool document)
{
    const Request r = c.request(0);
    Header h;
    h.family = r.integer(0);
    h.kind = r.integer(1);
    h.mode = r.integer(2);
    if (h.mode != 1 && h.mode != 2)
        h.mode = 0;
    h.billId = r.integer(3);
    h.key = r.text(4);
    h.columns = r.text(5);
    h.values = r.text(6);
    h.inserted = r.integer(7);
    h.updated = r.integer(8);
    h.deleted = r.integer(9);
    (void)r.integer(10); // the operator named by the client: the session's operator acts
    h.audit = r.integer(11);
    if (document)
        h.document = r.text(12);
    else if (h.family == bills::Sales && r.has(12) && !r.text(12).trimmed().isEmpty())
        h.authoriser = r.integer(12); // a lent lowest discount, also for a save of changed rows alone
    // [13] and [14] mean nothing to the server (the retail entry sends "2" and "").
    if (!document && h.family == bills::Sales && r.has(15) && !r.text(15).trimmed().isEmpty())
        h.waiver = r.integer(15); // who waives the minimum price, proven just before
    const bool versionRead = bills::versionOf(r.elements(), billversion::kSaveElement, &h.version);

    // AA_EditBillDoc numbers contracts 0; everything else names no family there.
    const int family = document ? (h.family == 0 ? int(bills::Contracts) : -1) : h.family;
    const int code = document ? 10041 : 10011;
    const QString context = CallContext::context(r, {0, 2}, QStringLiteral("---"));
    const int resultArg = document ? 5 : 4;
    Result res(document ? 2 : 3);
    const QString defaultText = h.audit != 0 ? kAuditFailed : kSaveFailed;
    const bool serial = !document && family == bills::Stock && h.kind == bills::kSerialKind;
    const bool settings = family == bills::Settings;

    const QString createProc = bills::procedureFor(family, h.kind, bills::Step::Create);
    const QString editProc = bills::procedureFor(family, h.kind, bills::Step::Edit);
    const QString auditProc = bills::procedureFor(family, h.kind, bills::Step::Audit);
    const QString checkProc = bills::procedureFor(family, h.kind, bills::Step::Check);
    // Why the save is refused before any step runs, and what the operator reads then
    // (empty: the default text).
    QString rejected, rejectedText;
    if (!bills::knownFamily(family))
        rejected = QStringLiteral("unknown bill family %1").arg(h.family);
    else if (h.inserted < 0 || h.updated < 0 || h.deleted < 0)
        rejected = QStringLiteral("negative row count");
    else if (!versionRead)
        rejected = QStringLiteral("bill version is no whole number");
    else if (h.mode == 1 && createProc.isEmpty())
        rejected = QStringLiteral("family %1 creates no bills").arg(family);
    else if (h.audit != 0 && auditProc.isEmpty())
        rejected = QStringLiteral("family %1 has no audit").arg(family);
    else if ((h.mode == 2 || h.updated > 0 || (!settings && (h.inserted > 0 || h.deleted > 0))) && editProc.isEmpty())
        rejected = QStringLiteral("family %1 has no change procedure").arg(family);
    else if (const tables::BillRefusal why = tables::billSaveRefusal(
                 c.session, family, h.kind, h.mode,
                 h.updated > 0 || h.inserted > 0 || h.deleted > 0 || !h.document.isEmpty(), h.audit != 0);
             why.refused()) {
        rejected = why.reason;
        rejectedText = why.text;
    }
    if (rejected.isEmpty() && document && !h.document.isEmpty()) {
        // The document's name is a bare file name: nothing the client sends names a
        // place of its own choosing.
        if (!storage::isBareDocumentName(h.document)) {
            c.message = kBadDocumentName;
            rejected = QStringLiteral("document name refused");
        } else if (textWidth(h.document) > 50) {
            c.message = kDocumentNameTooLong;
            rejected = QStringLiteral("document name too long");
        } else if (c.args.value(4).typeId() != QMetaType::QByteArray) {
            c.message = kNoDocument;
            rejected = QStringLiteral("no document content");
        } else if (const qint64 limit = storage::maxFileBytes(c.app); c.bytesArg(4).size() > limit) {
            // Refused before any step runs, not by the file's write once the rows are written.
            c.message = documentTooLarge(limit);
            rejected = QStringLiteral("document of %1 bytes refused: above the file limit").arg(c.bytesArg(4).size());
        }
        if (!rejected.isEmpty()) {
            res.set(2, h.mode == 1 ? 0 : h.billId);
            return refuse(c, res, resultArg, code, rejected, c.message, context);
        }
    }
    if (!rejected.isEmpty()) {
        c.message = rejectedText.isEmpty() ? defaultText : rejectedText;
        res.set(2, h.mode == 1 ? 0 : h.billId);
        return refuse(c, res, resultArg, code, rejected, c.message, context);
    }

    // A discount authoriser counts only when this session's caller proved him with
    // XT_DiscAccredit just before; the approval is used up by the save.
    std::optional<DiscountApproval> approval;
    qint64 authoriser = 0;
    if (h.authoriser > 0) {
        approval = takeDiscountApproval(c.session, h.authoriser);
        if (approval)
            authoriser = h.authoriser;
    }
    bills::setAuthoriser(c.session, authoriser);
    // A waiver of the minimum price holds for this request only, and only with an
    // approval of that purpose proven just before by an authoriser who may give it.
    bills::PriceWaiver waiver;
    std::optional<DiscountApproval> waiverApproval;
    if (h.waiver > 0) {
        waiverApproval = takeDiscountApproval(c.session, h.waiver, ApprovalPurpose::BelowMinimumPrice);
        const bool proven = waiverApproval && waiverApproval->holds(QStringLiteral("2702502"));
        waiver = {proven ? bills::PriceWaiver::State::Proven : bills::PriceWaiver::State::Unproven, h.waiver};
    }
    bills::setPriceWaiver(c.session, waiver);

    const qint64 op = actingOperator(c.session);
    qint64 billId = h.billId;
    QString billCode;
    QString accredit;
    // Only a contract's document writes a file; the size limit is read only then.
    std::optional<storage::FileChanges> files;
    if (document)
        files.emplace(c.app);

    // The change procedure of the family with the parameters of one step.
    auto editArgs = [&](int flag1, int flag2, const QString &names, const QString &content, const QString &condition) {
        ProcArgs a;
        a.integer(QStringLiteral("@iFlag1"), flag1)
            .integer(QStringLiteral("@iFlag2"), flag2)
            .integer(QStringLiteral("@iTbid"), billId)
            .text(QStringLiteral("@strFldName"), names, 500)
            .text(QStringLiteral("@strFldContent"), content, settings ? kSettingsSetBytes : 2000)
            .text(QStringLiteral("@strCondition"), condition, 50)
            .integer(QStringLiteral("@iOperatorid"), op);
        if (serial)
            a.integer(QStringLiteral("@insnid"), -1);
        return a;
    };
    // A row procedure: "@Return" 1 for an inserted or changed row asks for a
    // discount authoriser (E_Accredit) and fails the save like any refusal. It is
    // found once for all the rows of the bill.
    const ProcFn *rowProc = nullptr;
    auto runRow = [&](WriteTx &tx, const ProcArgs &a, bool mayAskAuthoriser) {
        if (!rowProc && !(rowProc = ProcedureRegistry::instance().find(editProc)))
            throw std::out_of_range("no such procedure: " + editProc.toStdString());
        ProcResult out = callProcedure(*rowProc, tx.db(), a, c.message, &c.session, &c.app);
        c.message = out.message;
        if (out.ret == bills::kNeedsAuthoriser && mayAskAuthoriser && !document)
            accredit = kAccredit;
        if (out.ret != 0)
            throw Refusal();
        return out;
    };
    auto serialRow = [&](WriteTx &tx, int flag2, const QString &names, const QString &content, const QString &condition) {
        tx.run(bills::kSerialProcedure, ProcArgs()
                                            .integer(QStringLiteral("@iFlag1"), h.kind)
                                            .integer(QStringLiteral("@iFlag2"), flag2)
                                            .integer(QStringLiteral("@iTbid"), billId)
                                            .text(QStringLiteral("@strFldName"), names, 500)
                                            .text(QStringLiteral("@strFldContent"), content, 2000)
                                            .text(QStringLiteral("@strCondition"), condition, 50)
                                            .integer(QStringLiteral("@iOperatorid"), op)
                                            .integer(QStringLiteral("@insnid"), 0));
    };

    WriteSpec spec{code, QString(), context};
    spec.keepMessage = true;
    const tables::BillRule *rule = tables::Registry::instance().findBill(family, h.kind);
    const bills::VersionedHeader *versioned = bills::versionedHeader(family, h.kind);
    const ChosenStores *stores = document ? nullptr : chosenStores(family, h.kind);
    const qint32 st = runWrite(c, spec, data::naming(c, [&](WriteTx &tx) {
        const bills::CallScope scope(tx.db());
        if (h.mode != 1) {
            keepToScope(c, tx, rule, billId);
            keepToVersion(c, tx, versioned, billId, h.version);
        }
        const QHash<qint64, qint64> storesBefore =
            h.mode == 1 ? QHash<qint64, qint64>() : rowStores(tx.db(), stores, billId);
        QString changes;
        if (h.mode == 1) {
            const ProcResult out = tx.run(createProc, ProcArgs()
                                                          .integer(QStringLiteral("@iFlag"), h.kind)
                                                          .integer(QStringLiteral("@iOperatorid"), op)
                                                          .text(QStringLiteral("@strFldName"), h.columns, 500)
                                                          .text(QStringLiteral("@strFldContent"), h.values, 2000)
                                                          .text(QStringLiteral("@strBillid"), QString(), 50)
                                                          .integer(QStringLiteral("@iTbid"), h.billId));
            billCode = out.output(QStringLiteral("@strBillid")).toString();
            billId = out.output(QStringLiteral("@iTbid")).toLongLong();
        } else if (h.mode == 2) {
            tx.run(editProc, editArgs(h.kind, 0, QString(), h.values, QString()));
            changes += settings ? QStringLiteral("【修改】基本设置、") : QStringLiteral("【修改】主信息、");
        } else if (document && !h.document.isEmpty()) {
            // A contract's new document is a change of its header, logged as one: a
            // document replaced alone left no trace in the contract's operation log.
            changes += QStringLiteral("【修改】主信息、");
        }

        // Settings carry only changed rows (the bill-number rules).
        if (h.deleted > 0 && !settings) {
            const auto rows = parseDeleted(c.request(3).elements(), h.deleted);
            if (!rows)
                throw std::runtime_error("the deleted rows are fewer than their count");
            for (const DeletedRow &d : *rows)
                runRow(tx, editArgs(h.kind, 3, QString(), QString(), d.condition), false);
            if (h.mode != 1)
                changes += QStringLiteral("【删除】明细、");
        }
        if (h.inserted > 0 && !settings) {
            const auto rows = parseInserted(c.request(1).elements(), h.inserted);
            if (!rows)
                throw std::runtime_error("the inserted rows are fewer than their count");
            // Row procedures that need no row written before the next one hand their rows
            // to the batch, written together before the changed rows and the check step.
            bills::RowBatch batch(tx.db());
            for (const InsertedRow &row : *rows) {
                const ProcResult out = runRow(tx,
                                              editArgs(h.kind, 1, row.columns + QLatin1Char(',') + h.key,
                                                       row.values + QLatin1Char(',') + QString::number(billId), QString()),
                                              true);
                if (serial) {
                    const qint64 detailId = out.output(QStringLiteral("@insnid")).toLongLong();
                    for (const QString &sn : pieces(row.extra))
                        serialRow(tx, 1, QStringLiteral("sn2,ingoodssn1detailid"),
                                  quotedLiteral(sn) + QLatin1Char(',') + QString::number(detailId), QString());
                }
            }
            batch.write();
            if (h.mode != 1)
                changes += QStringLiteral("【新增】明细、");
        }
        if (h.updated > 0) {
            const auto rows = parseUpdated(c.request(2).elements(), h.updated);
            if (!rows)
                throw std::runtime_error("the changed rows are fewer than their count");
            for (const UpdatedRow &row : *rows) {
                QString set = row.setList;
                if (serial)
                    set += QStringLiteral(",outgoodssnid=") + QString::number(billId);
                runRow(tx, editArgs(settings ? 1 : h.kind, 2, QString(), set, row.condition), true);
                if (serial) {
                    const QStringList out = pieces(row.keyId);
                    if (!out.isEmpty()) {
                        const qint64 outDetail = integerPiece(row.keyZero, "the serial bill's detail row");
                        for (const QString &sn : out)
                            serialRow(tx, 2, QString(), QStringLiteral("outgoodssn1detailid=%1").arg(outDetail),
                                      QStringLiteral("goodssn2detailid=%1").arg(integerPiece(sn, "a serial row id")));
                    }
                }
            }
            if (h.mode != 1)
                changes += settings ? QStringLiteral("【修改】自定义编号、") : QStringLiteral("【修改】明细、");
        }

        keepToOperatorStores(c, tx, stores, billId, storesBefore);
        // The check step may check the rows the save wrote, so it may ask for an
        // authoriser as a row step does.
        if (!checkProc.isEmpty() && (h.mode != 0 || h.inserted > 0 || h.updated > 0 || h.deleted > 0)) {
            const ProcResult out = tx.runUnchecked(checkProc, ProcArgs()
                                                                  .integer(QStringLiteral("@iFlag"), h.kind)
                                                                  .integer(QStringLiteral("@iTbid"), billId)
                                                                  .integer(QStringLiteral("@iOperatorid"), op));
            c.message = out.message;
            if (out.ret == bills::kNeedsAuthoriser && !document)
                accredit = kAccredit;
            if (out.ret != 0)
                throw Refusal();
        }
        if (!changes.isEmpty()) {
            changes.chop(1); // the last "、"
            tx.runUnchecked(QStringLiteral("xt_updatelog"), ProcArgs()
                                                                .integer(QStringLiteral("@iFlag1"), family)
                                                                .integer(QStringLiteral("@iFlag2"), h.kind)
                                                                .integer(QStringLiteral("@iTbid"), billId)
                                                                .integer(QStringLiteral("@iOperatorid"), op)
                                                                .text(QStringLiteral("@strContent"), changes, 200));
        }
        if (authoriser > 0 && h.mode == 1)
            tx.runUnchecked(QStringLiteral("xt_updatelog"), ProcArgs()
                                                                .integer(QStringLiteral("@iFlag1"), family)
                                                                .integer(QStringLiteral("@iFlag2"), h.kind)
                                                                .integer(QStringLiteral("@iTbid"), billId)
                                                                .integer(QStringLiteral("@iOperatorid"), authoriser)
                                                                .text(QStringLiteral("@strContent"),
                                                                      QStringLiteral("销售折扣授权"), 200));
        // A changed bill stays where its writer sees it. A new one may be entered for
        // another salesman, as ever, but not outside the departments its writer is kept
        // to: he would never find it again in his list.
        if (h.mode == 2)
            keepToScope(c, tx, rule, billId, true);
        else if (h.mode == 1 && rule && rule->list > 0) {
            const QString cause = bills::newOutsideDepartments(tx.db(), &c.session, rule->list,
                                                               QString::fromLatin1(rule->listKey), billId);
            if (!cause.isEmpty()) {
                c.message = cause;
                throw Refusal();
            }
        }
        // The document goes with the bill as saved, before an audit closes it.
        if (document && !h.document.isEmpty()) {
            // The document lies under the contract's id in the contract-document
            // folder, so that no contract's document replaces another's; the contract's
            // row keeps the name the client gave it, with its type and size.
            const QByteArray bytes = c.bytesArg(4);
            const QString folder = storage::folder(c.app, c.session, tx.db(), storage::ContractDocument);
            files->write(tx.db(), storage::documentPath(folder, billId), bytes);
            tx.run(QStringLiteral("oa_contractdoc"), ProcArgs()
                                                         .integer(QStringLiteral("@iTbid"), billId)
                                                         .text(QStringLiteral("@strFileName"), h.document, 50)
                                                         .integer(QStringLiteral("@iSize"), bytes.size()));
        }
        if (h.audit != 0) {
            c.message.clear();
            tx.run(auditProc, ProcArgs()
                                  .integer(QStringLiteral("@iFlag"), h.kind)
                                  .integer(QStringLiteral("@iTbid"), billId)
                                  .integer(QStringLiteral("@iOperatorid"), op));
        }
    }));
    bills::clearAuthoriser(c.session);
    bills::clearPriceWaiver(c.session);

    if (st == S_OK_) {
        QStringList failures;
        if (files && !files->commit(&failures))
            logRefusal(c, code, QStringLiteral("document file not stored: ") + failures.join(QLatin1Char(',')), context);
    } else {
        if (files)
            files->discard();
        // Neither approval is used up by a failed save: the clerk's save repeated once
        // the bill is mended finds them as they were.
        if (approval)
            recordDiscountApproval(c.session, *approval);
        if (waiverApproval)
            recordDiscountApproval(c.session, *waiverApproval);
        if (c.message.isEmpty() || isNonZeroInteger(c.message))
            c.message = defaultText;
    }
    res.set(0, c.message);
    res.set(1, st == S_OK_ ? billCode : QString());
    res.set(2, st != S_OK_ && h.mode == 1 ? 0 : billId);
    if (!document)
        res.set(3, accredit);
    c.answer(resultArg, res);
    return st;
}

} // namespace

// AA_EditBill: vMaster (the bill header; [16] the version of a bill on file the caller
// read, empty: none), vDetailInsert, vDetailUpdate, vDetailDelete; result 0..3: [0]
// message, [1] new bill code, [2] bill id, [3] "E_Accredit" when a row asked for a
// discount authoriser.
VENDREL_METHOD(AA_EditBill) { return saveBill(c, false); }

// AA_EditBillDoc: AA_EditBill for contracts ([0] 0) with [12] the document's file
// name and vTempDoc its bytes; result 0..2.
VENDREL_METHOD(AA_EditBillDoc) { return saveBill(c, true); }

// AA_NoPassDelBill: [0] area (0 purchasing, 1 sales, 2 stock, 3 cash, 4 engineering,
// 5 promotion plans, 6 contracts), [1] 0 un-audit, 1 delete or 2 scrap (promotion plans
// and contracts tell their action by the kind; a scrap names the scrap step's kind, as
// 12 折废 and 13 反折废 of the stock area), [2] kind, [3] bill id, [4] operator, [5] the
// version of the bill the caller read (empty: none; common/billversion.h). Result 0..1:
// [0] message.
VENDREL_METHOD(AA_NoPassDelBill)
{
    const Request r = c.request(0);
    const qint32 area = r.integer(0), operation = r.integer(1), kind = r.integer(2), id = r.integer(3);
    (void)r.integer(4);
    std::optional<qint64> version;
    const bool versionRead = bills::versionOf(r.elements(), billversion::kUnauditElement, &version);
    Result res(1);
    const std::optional<int> family = bills::familyOfUnauditArea(area);
    const bool oneProcedure = family && (*family == bills::Promotion || *family == bills::Contracts);
    const bool scrap = !oneProcedure && operation == 2;
    const bills::Step step = operation == 0 ? bills::Step::Unaudit : scrap ? bills::Step::Scrap : bills::Step::Delete;
    const tables::BillOp op =
        operation == 0 ? tables::BillOp::Unaudit : scrap ? tables::BillOp::Scrap : tables::BillOp::Delete;
    QString proc;
    if (family && (oneProcedure || operation == 0 || operation == 1 || scrap))
        proc = bills::procedureFor(*family, oneProcedure ? 0 : kind, step);
    // A scrap step names its own failure (12 折废, 13 反折废); anything else keeps the
    // un-audit's or the delete's.
    const QString defaultText = operation == 0           ? QStringLiteral("反审核失败！")
                                : !scrap || proc.isEmpty() ? QStringLiteral("删除失败！")
                                : kind == 13               ? QStringLiteral("反折废失败！")
                                                           : QStringLiteral("折废失败！");
    const QString context = CallContext::context(r, {0, 1}, QStringLiteral("---"));
    const tables::BillRefusal refused =
        proc.isEmpty()
            ? tables::BillRefusal{QStringLiteral("no procedure for area %1 operation %2").arg(area).arg(operation)}
        : !versionRead ? tables::BillRefusal{QStringLiteral("bill version is no whole number")}
                       : tables::billRefusal(c.session, *family, oneProcedure ? 0 : kind, {op});
    if (refused.refused())
        return refuse(c, res, 1, 10010, refused.reason, refused.text.isEmpty() ? defaultText : refused.text, context);
    // A scrap step's kind may be another bill's (12 is also a transfer application's):
    // it keeps to its bill's scope itself.
    const tables::BillRule *rule =
        scrap ? nullptr : tables::Registry::instance().findBill(*family, oneProcedure ? 0 : kind);
    const bills::VersionedHeader *versioned =
        scrap ? nullptr : bills::versionedHeader(*family, oneProcedure ? 0 : kind);
    // A deleted contract takes its stored document with it, once the delete committed.
    std::optional<storage::FileChanges> files;
    if (*family == bills::Contracts && kind == kContractDelete)
        files.emplace(c.app);
    const qint32 st = runWrite(c, WriteSpec{10010, defaultText, context}, data::naming(c, [&](WriteTx &tx) {
                                   keepToScope(c, tx, rule, id);
                                   keepToVersion(c, tx, versioned, id, version);
                                   tx.run(proc, ProcArgs()
                                                    .integer(QStringLiteral("@iFlag"), kind)
                                                    .integer(QStringLiteral("@iTbid"), id)
                                                    .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session)));
                                   if (files)
                                       files->remove(storage::documentPath(
                                           storage::folder(c.app, c.session, tx.db(), storage::ContractDocument), id));
                               }));
    if (files) {
        QStringList failures;
        if (st == S_OK_ && !files->commit(&failures))
            logRefusal(c, 10010, QStringLiteral("document file not removed: ") + failures.join(QLatin1Char(',')),
                       context);
        else if (st != S_OK_)
            files->discard();
    }
    res.set(0, c.message);
    c.answer(1, res);
    return st;
}
