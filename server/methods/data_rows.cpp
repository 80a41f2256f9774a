// The generic row methods (AA_Insert1, AA_Update1, AA_Delete1), the numbered query
// (AA_Query), tree nodes (AA_Tree1), numbered inserts (AA_Insert2) and the
// multi-table save (AA_MutliTB). Client texts reach the database only through the
// procedures, which pass them through the fragment gate.
#include "data_common.h"

#include "common/billversion.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/refusals.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"
#include "server/procs/bill_versions.h"
#include "server/queries/report_figures.h"

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::data::naming;
namespace tables = vendrel::server::tables;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kNumberingFailed = QStringLiteral("自动创建编号失败，请手动输入编号！");

// The row procedures' arguments. A duplicate condition holds a whole text of its row
// ("name='…'" of a 500-byte content, "name='…' or tablecode='…'"), every quote doubled:
// the conditions are sized for the widest text column of a catalogue twice over, so
// that no text a form allows is refused for its condition's length.
constexpr int kConditionBytes = 4000;
// A row's value list (an insert's values, a change's SET list) holds every text the row's
// forms allow at its widest, every quote doubled: the longest (a knowledge-base entry of
// 4,000 bytes beside its title) and its fields' quotes, as a bill's master list does.
constexpr int kValueBytes = 16000;

ProcArgs insertArgs(const QString &table, const QString &columns, const QString &values, const QString &dupCondition,
                    const QString &caption, const QString &key)
{
    return ProcArgs()
        .text(QStringLiteral("@strTbName"), table, 50)
        .text(QStringLiteral("@strFldName"), columns, 500)
        .text(QStringLiteral("@strFldContent"), values, kValueBytes)
        .text(QStringLiteral("@strCondition"), dupCondition, kConditionBytes)
        .text(QStringLiteral("@strRepeat"), caption, 50)
        .text(QStringLiteral("@strTbid"), key, 50);
}

ProcArgs updateArgs(const QString &table, const QString &set, int setSize, const QString &own, const QString &dup,
                    const QString &condition)
{
    return ProcArgs()
        .text(QStringLiteral("@strTbName"), table, 50)
        .text(QStringLiteral("@strFldContent"), set, setSize)
        .text(QStringLiteral("@strCheckid"), own, kConditionBytes)
        .text(QStringLiteral("@strCheckFld"), dup, kConditionBytes)
        .text(QStringLiteral("@strCondition"), condition, kConditionBytes);
}

ProcArgs deleteArgs(const QString &table, const QString &condition)
{
    return ProcArgs()
        .text(QStringLiteral("@strTbName"), table, 50)
        .text(QStringLiteral("@strCondition"), condition, 1000);
}

// The body of a generic write: the table registry's rules of every table it writes
// hold after its last write, or the call is refused with the rule's text.
std::function<void(WriteTx &)> ruled(CallContext &c, std::function<void(WriteTx &)> body)
{
    return naming(c, [&c, body = std::move(body)](WriteTx &tx) {
        tables::WriteScope scope;
        body(tx);
        if (const QString why = scope.finish(tx.db()); !why.isEmpty()) {
            c.message = why;
            throw Refusal();
        }
    });
}

// Draws a code of a numbering series inside the call's transaction; a refusal
// answers the numbering's own text.
QString drawCode(CallContext &c, WriteTx &tx, qint32 series)
{
    try {
        const ProcResult r = tx.run(QStringLiteral("xt_createbillid"),
                                    ProcArgs()
                                        .text(QStringLiteral("@iBillid"), QString::number(series), 4)
                                        .text(QStringLiteral("@iPost"), QStringLiteral("1"), 4)
                                        .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session)));
        return r.output(QStringLiteral("@strBillid")).toString();
    } catch (const Refusal &) {
        c.message = kNumberingFailed;
        throw;
    }
}

// A code of the series that no row of the table holds in the column, also in full
// width (ＫＨ０００１ for KH0001, a code typed in an input method's full-width mode,
// which the companies' codes count as the same): a drawn code that a typed one took
// already draws the next, in the same transaction (a refusal would roll the series
// back and every later draw would meet the same code). The table must be declared and
// the column known to the gate; otherwise the first code drawn is answered and the
// insert's own checks judge it.
// The full-width form of a code's letters, digits and signs (A, 0, - as Ａ, ０, －).
QString fullWidth(const QString &code)
{
    QString out = code;
    for (QChar &ch : out)
        if (ch.unicode() > 0x20 && ch.unicode() < 0x7F)
            ch = QChar(char16_t(ch.unicode() + 0xFEE0));
    return out;
}

QString drawFreeCode(CallContext &c, WriteTx &tx, qint32 series, const QString &table, const QString &column)
{
    constexpr int kMaxDraws = 1000;
    QString code = drawCode(c, tx, series);
    if (!tables::Registry::instance().find(table.trimmed()))
        return code;
    auto g = gatecache::forConnection(tx.db());
    const gate::Catalogue::Table *t = g->catalogue().table(table.trimmed().toLower());
    const gate::Column *col = t ? t->column(column.trimmed().toLower()) : nullptr;
    if (!col)
        return code;
    const db::Dialect &d = tx.db().dialect();
    const QString taken = QStringLiteral("select count(*) from %1 where %2 in (?, ?)")
                              .arg(d.quoteIdent(t->name), d.quoteIdent(col->name));
    const auto held = [&](const QString &c) { return tx.db().scalar(taken, {c, fullWidth(c)}).toLongLong() > 0; };
    for (int n = 1; held(code); ++n) {
        if (n >= kMaxDraws) {
            c.message = kNumberingFailed;
            throw Refusal();
        }
        code = drawCode(c, tx, series);
    }
    return code;
}

QString quoted(const QString &code)
{
    QString q = code;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral(",'") + q + QLatin1Char('\'');
}

// The client's duplicate condition of a record whose code the server draws, without
// the test of the empty code box ("tablecode=''", the editors' test of the code they
// did not give): a record on file without a code would otherwise refuse every drawn
// code as a duplicate. Any other condition stays as sent.
QString withoutEmptyCode(const QString &clientCondition, const QString &column)
{
    QString bare = clientCondition;
    bare.remove(QLatin1Char(' '));
    return bare.compare(column + QStringLiteral("=''"), Qt::CaseInsensitive) == 0 ? QString() : clientCondition;
}

// The duplicate condition of a master row whose code the server drew: the client's
// condition (made before the code existed) or the code column, the last of the column
// list, holding the drawn code, so that a code already taken is refused before the
// insert with the duplicate message.
QString drawnCodeDuplicate(const QString &clientCondition, const QString &columns, const QString &code)
{
    const QString column = columns.section(QLatin1Char(','), -1).trimmed();
    const QString mine = column + QLatin1Char('=') + quoted(code).mid(1);
    return withoutEmptyCode(clientCondition, column).trimmed().isEmpty()
               ? mine
               : QLatin1Char('(') + clientCondition + QStringLiteral(") or ") + mine;
}

} // namespace

// AA_Insert1: [0] table, [1] columns, [2] values, [3] duplicate condition, [4] its
// caption, [5] key column. Result 0..2: [0] message, [1] the new key ("0" on failure).
// What a table takes from whom is the table registry's (server/core/tableregistry.h).
VENDREL_METHOD(AA_Insert1)
{
    const Request r = c.request(0);
    QString e[6];
    for (int i = 0; i < 6; ++i)
        e[i] = r.text(i);
    Result res(2);
    qint64 id = 0;
    const qint32 st = runWrite(c, WriteSpec{10001, kSaveFailed, QString()}, ruled(c, [&](WriteTx &tx) {
                                   const ProcResult out = tx.run(
                                       QStringLiteral("aa_insert1"),
                                       insertArgs(e[0], e[1], e[2], e[3], e[4], e[5]));
                                   id = out.output(QStringLiteral("@iTbid")).toLongLong();
                               }));
    res.set(0, c.message);
    res.set(1, st == S_OK_ ? id : 0);
    c.answer(1, res);
    return st;
}

// The log kinds whose lines the server alone writes, in the calls that do what they
// tell: the clearing of the account set (0), the rights groups (23) and the passwords
// (25). A line of a client's text under them would be read as the server's.
namespace {
bool serverLogKind(qint32 kind) { return kind == 0 || kind == 23 || kind == 25; }
} // namespace

// AA_Update1: [0] table, [1] SET list, [2] own-row condition, [3] duplicate
// condition, [4] update condition, [5] log flag; with [5] = 1 also [6] log kind,
// [7] operator (the session's operator is written), [8] record id, [9] log text; a
// kind the server alone writes is refused (serverLogKind), nothing written.
// A lone change: a table may limit what it assigns by the kind of the rows
// (tables::LoneChange).
// A batch of marked rows changed alike adds [10] their keys ("5,8,13"), with [2] and
// [4] empty and [5] 0: one transaction, each row's duplicate test with itself as the
// own row; any refusal writes none of them.
// A change of one row of a table that keeps versions of its rows may add [11] the version
// of the row its writer read (common/billversion.h; [10] empty): a row written since is
// refused with "单据已被修改，请刷新后重试！", nothing written; result [1] holds the row's
// version after the call.
VENDREL_METHOD(AA_Update1)
{
    const Request r = c.request(0);
    QString e[5];
    for (int i = 0; i < 5; ++i)
        e[i] = r.text(i);
    const bool logged = r.integer(5) == 1;
    const bool batch = r.has(10) && !r.text(10).trimmed().isEmpty();
    if (batch && logged)
        throw MalformedRequest(QStringLiteral("AA_Update1: a batch writes no log line"));
    qint32 kind = 0, record = 0;
    QString text;
    if (logged) {
        kind = r.integer(6);
        (void)r.integer(7);
        record = r.integer(8);
        text = r.text(9);
    }
    Result res(1);
    if (logged && serverLogKind(kind))
        return refuse(c, res, 1, 10003, QStringLiteral("log line of kind %1 refused: the server writes them").arg(kind),
                      kSaveFailed, QString());
    std::optional<qint64> read;
    if (!bills::versionOf(r.elements(), billversion::kRowChangeElement, &read))
        return refuse(c, res, 1, 10003, QStringLiteral("row version refused"), kSaveFailed, QString());
    QVariant version;
    const qint32 st = runWrite(c, WriteSpec{10003, kSaveFailed, QString()}, ruled(c, [&](WriteTx &tx) {
                                   const tables::LoneChangeScope lone;
                                   ProcArgs args = updateArgs(e[0], e[1], kValueBytes, e[2], e[3], e[4]);
                                   if (batch)
                                       args.text(QStringLiteral("@strKeys"), r.text(10), 0);
                                   if (read)
                                       args.text(QStringLiteral("@strVersion"), QString::number(*read), 0);
                                   version =
                                       tx.run(QStringLiteral("aa_update1"), args).output(QStringLiteral("@iVersion"));
                                   if (logged)
                                       tx.runUnchecked(QStringLiteral("xt_insertlog"),
                                                       ProcArgs()
                                                           .integer(QStringLiteral("@iFlag"), kind)
                                                           .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session))
                                                           .integer(QStringLiteral("@iTbid"), record)
                                                           .text(QStringLiteral("@strContent"), text, 200));
                               }));
    res.set(0, c.message);
    if (st == S_OK_ && version.isValid() && !version.isNull())
        res.set(1, version.toLongLong());
    c.answer(1, res);
    return st;
}

// AA_Delete1: [0] table, [1] condition of the rows to delete. The picture files of
// deleted goods and staff go once the deletion committed. The delete of one row of a
// table that keeps versions of its rows may add [2] the version of the row its writer
// read (common/billversion.h): a row written since is refused with "单据已被修改，请刷新
// 后重试！", nothing deleted.
VENDREL_METHOD(AA_Delete1)
{
    const Request r = c.request(0);
    const QString table = r.text(0), condition = r.text(1);
    Result res(1);
    std::optional<qint64> read;
    if (!bills::versionOf(r.elements(), billversion::kRowDeleteElement, &read))
        return refuse(c, res, 1, 10004, QStringLiteral("row version refused"), QStringLiteral("删除失败！"), QString());
    storage::FileChanges files(c.app);
    const qint32 st =
        runWrite(c, WriteSpec{10004, QStringLiteral("删除失败！"), QString()}, ruled(c, [&](WriteTx &tx) {
                     ProcArgs args = deleteArgs(table, condition);
                     if (read)
                         args.text(QStringLiteral("@strVersion"), QString::number(*read), 0);
                     const ProcResult out = tx.run(QStringLiteral("aa_delete1"), args);
                     storage::removePictureFiles(c.app, c.session, tx.db(),
                                                 out.output(QStringLiteral("@strPics")).toString(), files);
                 }));
    if (st == S_OK_) {
        QStringList failures;
        if (!files.commit(&failures))
            logRefusal(c, 10004, QStringLiteral("picture file not removed: ") + failures.join(QLatin1Char(',')));
    } else {
        files.discard();
    }
    res.set(0, c.message);
    c.answer(1, res);
    return st;
}

// AA_Query: [0] paging flag, [1] mode, [2] query number, [3] page, [4] condition;
// [5] a search of the query by name (empty: none) and [6] its text, built by the
// server (queries::Search). Paged lists may add [7] the counts (0 with the page, 1
// the page alone, 2 the counts alone), [8] the step (0 page [3] by offset, 1 the page
// after the row whose sort key is [9], 2 the page before it, 3 the last page) and
// [9] that key, as [3] of an earlier answer gave it.
// The rows go to the provider "DSPClt"; result 0..2: with paging [0] page count and
// [1] record count. A request with [7] has result 0..3: [0] and [1] empty when the
// counts were neither asked for nor kept from an earlier count of the same list, [2]
// and [3] the sort keys of the page's first and last rows (empty for a query without a
// sort key). The counts alone (2) have result 0..4: [4] the list's footer sums over all
// its rows, a JSON object by field (queries::Entry::sums), empty for a list without
// them. On SQLite the real cells are the decimals they stand for (report_figures.h).
// A query whose rows need a right the operator lacks (queries::Entry::readRights) fails
// with the refusal as [0], no rows and no error-log line.
VENDREL_METHOD(AA_Query)
{
    const Request r = c.request(0);
    const qint32 paged = r.integer(0), mode = r.integer(1), number = r.integer(2), page = r.integer(3);
    const QString condition = r.text(4);
    const QString search = r.has(5) ? r.text(5) : QString();
    const QString searchText = !search.isEmpty() && r.has(6) ? r.text(6) : QString();
    const bool stepped = r.has(7) && !r.text(7).trimmed().isEmpty();
    const qint32 count = stepped ? r.integer(7) : 0, step = stepped && r.has(8) ? r.integer(8) : 0;
    const QString key = stepped && r.has(9) ? r.text(9) : QString();
    // A stepped page (not the counts alone) also answers whether rows follow it and
    // whether it is the list's first page.
    const bool steppedPage = stepped && count != 2;
    Result res(stepped ? (count == 2 ? 4 : 6) : 2);
    ProcResult out;
    const qint32 st = runQuery(c, QuerySpec{10002, CallContext::context(r, {1, 2}, QStringLiteral("-"))},
                               [&](db::Connection &db) {
                                   ProcArgs args;
                                   args.integer(QStringLiteral("@iFlag"), paged)
                                       .integer(QStringLiteral("@iMode"), mode)
                                       .integer(QStringLiteral("@iQueryNo"), number)
                                       .integer(QStringLiteral("@iPage"), page)
                                       .text(QStringLiteral("@strCondition"), condition, 0)
                                       .text(QStringLiteral("@strSearch"), search, 50)
                                       .text(QStringLiteral("@strSearchText"), searchText, 0);
                                   if (stepped)
                                       args.integer(QStringLiteral("@iCount"), count)
                                           .integer(QStringLiteral("@iStep"), step)
                                           .text(QStringLiteral("@strKey"), key, 2000);
                                   try {
                                       RowPacket rows =
                                           queryProcedure(c, db, QStringLiteral("aa_querytable"), args, &out);
                                       if (!db.dialect().isPostgres())
                                           queries::exactFigures(rows);
                                       return rows;
                                   } catch (const FragmentRefused &e) {
                                       throw FragmentRefused(QStringLiteral("AA_Query: ") + e.text());
                                   }
                               });
    if (st == S_OK_ && out.ret != 0) {
        // A list closed to the operator: the refusal as [0], nothing logged.
        res.set(0, out.message);
        c.answer(1, res);
        return E_FAIL_;
    }
    if (st == S_OK_ && paged != 0) {
        if (out.output(QStringLiteral("@iCounted")).toInt() != 0) {
            res.set(0, out.output(QStringLiteral("@iPageCount")).toLongLong());
            res.set(1, out.output(QStringLiteral("@iCounts")).toLongLong());
        }
        if (stepped) {
            res.set(2, out.output(QStringLiteral("@strFirstKey")).toString());
            res.set(3, out.output(QStringLiteral("@strLastKey")).toString());
            if (count == 2)
                res.set(4, out.output(QStringLiteral("@strSums")).toString());
            if (steppedPage) {
                res.set(5, out.output(QStringLiteral("@iRowsAfter")).toLongLong());
                res.set(6, out.output(QStringLiteral("@iFirstPage")).toLongLong());
            }
        }
    }
    c.answer(1, res);
    return st;
}

// AA_Tree1: iFlag 0 adds a node (vInsertData), 1 changes one (vUpdateData), 2
// clears the tree (vDeleteData). Any other flag is refused: clearing a whole tree
// takes its own flag.
VENDREL_METHOD(AA_Tree1)
{
    const qint32 flag = c.intArg(0);
    Result res(1);
    if (flag != 0 && flag != 1 && flag != 2) {
        return refuse(c, res, 4, 10004, QStringLiteral("unknown flag %1 refused").arg(flag), QStringLiteral("删除失败！"));
    }
    const Request r = c.request(flag == 0 ? 1 : flag == 1 ? 2 : 3);
    ProcArgs args;
    QString proc;
    QString defaultText;
    if (flag == 0) {
        proc = QStringLiteral("aa_inserttree");
        defaultText = QStringLiteral("新增失败！");
        // A node of a 50-byte name and a 50-byte code, every apostrophe doubled, fits.
        args.text(QStringLiteral("@strTbName"), r.text(0), 50)
            .text(QStringLiteral("@strFldContent"), r.text(1), 400)
            .text(QStringLiteral("@strCondition"), r.text(2), 200)
            .text(QStringLiteral("@strTbid"), r.text(3), 50)
            .integer(QStringLiteral("@iParentid"), r.integer(4));
    } else if (flag == 1) {
        proc = QStringLiteral("aa_updatetree");
        defaultText = QStringLiteral("更新失败！");
        args.integer(QStringLiteral("@iFlag"), r.integer(0))
            .text(QStringLiteral("@strTbName"), r.text(1), 100)
            .text(QStringLiteral("@strFldContent"), r.text(2), 500)
            .text(QStringLiteral("@strCheckFld"), r.text(3), 200)
            .text(QStringLiteral("@strTbid"), r.text(4), 50)
            .integer(QStringLiteral("@iTbid"), r.integer(5))
            .integer(QStringLiteral("@iParentid"), r.integer(6));
    } else {
        proc = QStringLiteral("aa_deletetree");
        defaultText = QStringLiteral("删除失败！");
        args.text(QStringLiteral("@strTbName"), r.text(0), 50);
    }
    const qint32 st = runWrite(c, WriteSpec{10004, defaultText, QString()},
                               ruled(c, [&](WriteTx &tx) { tx.run(proc, args); }));
    res.set(0, c.message);
    c.answer(4, res);
    return st;
}

// AA_Insert2: AA_Insert1's [0] to [5], [6] 1 draws the record code of series [7]
// (appended to the values), [8] operator. Result 0..3: [0] message, [1] new key,
// [2] the drawn code (empty when the insert failed: a rolled-back code is no code).
VENDREL_METHOD(AA_Insert2)
{
    const Request r = c.request(0);
    QString e[6];
    for (int i = 0; i < 6; ++i)
        e[i] = r.text(i);
    const bool draw = r.integer(6) != 0;
    const qint32 series = r.integer(7);
    (void)r.integer(8);
    Result res(3);
    qint64 id = 0;
    QString code;
    const qint32 st = runWrite(c, WriteSpec{10005, kSaveFailed, QString()}, ruled(c, [&](WriteTx &tx) {
                                   QString values = e[2], duplicate = e[3];
                                   if (draw) {
                                       const QString column = e[1].section(QLatin1Char(','), -1).trimmed();
                                       code = drawFreeCode(c, tx, series, e[0], column);
                                       values += quoted(code);
                                       duplicate = withoutEmptyCode(duplicate, column);
                                   }
                                   const ProcResult out = tx.run(QStringLiteral("aa_insert1"),
                                                                 insertArgs(e[0], e[1], values, duplicate, e[4], e[5]));
                                   id = out.output(QStringLiteral("@iTbid")).toLongLong();
                               }));
    res.set(0, c.message);
    res.set(1, st == S_OK_ ? id : 0);
    res.set(2, st == S_OK_ ? code : QString());
    c.answer(1, res);
    return st;
}

// ------------------------------------------------------------------ AA_MutliTB

namespace {

// The lists of a multi-table save: the longest record editors' lists (every column of
// a goods record at its limit, each quote doubled) pass.
constexpr int kSaveColumns = 2000, kSaveValues = 16000, kSaveSet = 16000, kSaveCondition = 1000;

ProcArgs saveInsertArgs(const QString &table, const QString &columns, const QString &values, const QString &dupCondition,
                        const QString &caption, const QString &key)
{
    return ProcArgs()
        .text(QStringLiteral("@strTbName"), table, 50)
        .text(QStringLiteral("@strFldName"), columns, kSaveColumns)
        .text(QStringLiteral("@strFldContent"), values, kSaveValues)
        .text(QStringLiteral("@strCondition"), dupCondition, kSaveCondition)
        .text(QStringLiteral("@strRepeat"), caption, 50)
        .text(QStringLiteral("@strTbid"), key, 50);
}

ProcArgs saveUpdateArgs(const QString &table, const QString &set, const QString &own, const QString &dup,
                        const QString &condition)
{
    return ProcArgs()
        .text(QStringLiteral("@strTbName"), table, 50)
        .text(QStringLiteral("@strFldContent"), set, kSaveSet)
        .text(QStringLiteral("@strCheckid"), own, kSaveCondition)
        .text(QStringLiteral("@strCheckFld"), dup, kSaveCondition)
        .text(QStringLiteral("@strCondition"), condition, kSaveCondition);
}

// The picture's file name as the picture row keeps it (aa_pic.name), in bytes.
constexpr int kPictureNameBytes = 50;
const QString kPictureFailed = QStringLiteral("图片错误，请重新导入！");
const QString kPictureNameTooLong = QStringLiteral("图片名称太长，请修改文件名后重新导入！");

// The picture step of a multi-table save: the picture row through aa_picconfig,
// the file staged in files (moved into place after the commit).
struct PictureStep {
    qint32 kind = 0, action = 0, picId = 0, op = 0;
    QString name;
};

struct PictureFailure {};
struct PictureNameTooLong {};
struct PictureTooLarge {};
struct PictureGone {};

// Whether picture picId is still one of owner's (of the owner column of kind).
bool ownersPicture(db::Connection &db, qint32 kind, qint64 picId, qint64 owner)
{
    static const char *const owners[] = {"repairid", "installid", "goodsid", "staffid"};
    return db.scalar(QStringLiteral("select count(*) from aa_pic where picid = ? and %1 = ?")
                         .arg(QLatin1String(owners[kind])),
                     {picId, owner})
               .toLongLong() > 0;
}

// Whose pictures a record's save changes, by picture kind: the order pictures need
// one of their desks' "图片管理" codes, as AA_EditPic does; a goods picture or a staff
// photo belongs to the record saved with it (the master of this save, the same id) and
// needs the right to add that record (a new one) or to change it.
struct PictureOwner {
    const char *table = nullptr; // the master the picture belongs to; null: an order, any
    QStringList add, change;
};

PictureOwner pictureOwner(qint32 kind)
{
    switch (kind) {
    case 0:
    case 1: return {nullptr, data::orderPictureRights(kind), data::orderPictureRights(kind)};
    case 2: return {"aa_goods", {QStringLiteral("2200203")}, {QStringLiteral("2200204")}};
    default: return {"aa_staff", {QStringLiteral("0101703")}, {QStringLiteral("0101704")}};
    }
}

// Throws tables::WriteRefused when this picture is not the saved record's (the method's
// default text and one log line, nothing written), and tables::RightRefused when the
// operator may not change it (kNoRight and one log line).
void checkPictureOwner(CallContext &c, db::Connection &db, const PictureStep &ps, bool newRecord,
                       const QString &masterTable, qint64 masterId, qint64 owner)
{
    const PictureOwner o = pictureOwner(ps.kind);
    if (o.table && (masterTable.trimmed().compare(QLatin1String(o.table), Qt::CaseInsensitive) != 0 || owner != masterId))
        throw tables::WriteRefused(QStringLiteral("picture of kind %1 refused: it belongs to the %2 record saved with it")
                                       .arg(ps.kind)
                                       .arg(QLatin1String(o.table)));
    const tables::Operator who = tables::operatorOf(&c.session, db);
    if (!tables::allows(newRecord ? o.add : o.change, who))
        throw tables::RightRefused(
            QStringLiteral("operator %1 may not change pictures of kind %2").arg(who.id).arg(ps.kind), kNoRight, true);
    // A member's photo is his record: a save that changes only the photo reaches only
    // the members a change of the record reaches (an administrator's photo only by
    // administrators, an operator bound to departments only those of his departments).
    if (!newRecord && ps.kind == 3)
        if (const tables::Rule *rule = tables::Registry::instance().find(QLatin1String(o.table))) {
            ProcCall p(db, ProcArgs(), QString(), &c.session, &c.app);
            gate::Fragment where;
            where.ok = true;
            where.sql = QStringLiteral("staffid = ?");
            where.params = {masterId};
            (void)tables::boundCondition(p, *rule, tables::Op::Change, where);
            if (const QString why = tables::runCheck(p, *rule, rule->checkBefore, tables::Op::Change,
                                                     QStringLiteral("staffid"), {}, {masterId});
                !why.isEmpty())
                throw tables::RightRefused(
                    QStringLiteral("operator %1 may not change the photo of member %2").arg(who.id).arg(masterId), why,
                    true);
        }
}

const QString kRecordGone = QStringLiteral("该记录不存在，请刷新后重试！");

// Whether the master a change of a record's save names is gone: a row of a declared
// table that its key column (one the gate knows) does not find. Another clerk may have
// deleted the record while the editor was open; its detail rows or picture would then
// belong to no record, and the record that next took its key would show them as its own.
bool masterGone(db::Connection &db, const QString &table, const QString &key, qint64 id)
{
    if (!tables::Registry::instance().find(table.trimmed()))
        return false;
    const gate::Catalogue::Table *t = gatecache::forConnection(db)->catalogue().table(table.trimmed().toLower());
    const gate::Column *col = t ? t->column(key.trimmed().toLower()) : nullptr;
    if (!col)
        return false;
    const db::Dialect &d = db.dialect();
    return db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?")
                         .arg(d.quoteIdent(t->name), d.quoteIdent(col->name)),
                     {id})
               .toLongLong() == 0;
}

} // namespace

// AA_MutliTB: a master row with the rows of its detail tables in one transaction:
// new (numbering, master insert, detail inserts) or changed (master update, then per
// detail table its deletes, inserts and updates), and an optional picture. The detail
// rows are the master's: the server appends its key to every insert, and refuses a
// change or delete that selects another record's rows (tables::DetailScope); the
// master's own change selects that record alone, by the same scope. The
// picture is the record's too: a goods picture or staff photo only of the master saved
// (checkPictureOwner), with its rights also when nothing else is saved (a staff photo
// then only of a member whose record the operator may change); a replacement of a
// picture the record no longer has (removed by another clerk meanwhile) stores the
// picture as a new one, and a removal of it does nothing. Result 0..4:
// [0] message, [1] master id, [2] drawn code, [3] picture id.
VENDREL_METHOD(AA_MutliTB)
{
    const qint32 updateFlag = c.intArg(0);
    const qint32 updateMaster = c.intArg(1);
    Result res(4);
    qint64 masterId = 0;
    QString code;
    qint64 picId = 0;
    QString pictureRefusal; // the answer of a failed picture step
    storage::FileChanges files(c.app);

    WriteSpec spec{10007, kSaveFailed, QString()};
    spec.keepMessage = true; // a refusal answers the procedure's text, even an empty one
    bool refused = false;
    const qint32 st = runWrite(c, spec, ruled(c, [&](WriteTx &tx) {
        try {
            QString masterKey, masterTable;
            if (updateFlag == 0) {
                const Request nb = c.request(4);
                if (nb.integer(0) != 0) {
                    (void)nb.integer(2);
                    code = drawFreeCode(c, tx, nb.integer(1), c.request(5).text(0),
                                        c.request(5).text(1).section(QLatin1Char(','), -1));
                }
                const Request m = c.request(5);
                QString values = m.text(2);
                QString duplicate = m.text(3);
                if (!code.isEmpty()) {
                    values += quoted(code);
                    duplicate = drawnCodeDuplicate(duplicate, m.text(1), code);
                }
                masterKey = m.text(5);
                masterTable = m.text(0);
                const ProcResult out = tx.run(QStringLiteral("aa_insert1"),
                                              saveInsertArgs(m.text(0), m.text(1), values, duplicate, m.text(4), masterKey));
                masterId = out.output(QStringLiteral("@iTbid")).toLongLong();
            } else {
                const Request m = c.request(6);
                masterKey = m.text(5);
                masterTable = m.text(0);
                masterId = m.integer(6);
                if (masterGone(tx.db(), masterTable, masterKey, masterId)) {
                    c.message = kRecordGone;
                    throw Refusal();
                }
                if (updateMaster != 0) {
                    // The change is of this one record: a condition that selects another
                    // row of its table (every goods, or another clerk's record) is refused.
                    const tables::DetailScope record(masterTable, masterKey, masterId, false, masterTable);
                    tx.run(QStringLiteral("aa_update1"), saveUpdateArgs(m.text(0), m.text(1), m.text(2), m.text(3), m.text(4)));
                }
            }

            const qint32 tables = c.intArg(7);
            if (tables > 0) {
                const Request names = c.request(8);
                const Request insCount = c.request(9);
                const Request ins = c.request(10);
                int ii = 0, ui = 0, di = 0;
                for (int t = 0; t < tables; ++t) {
                    const QString table = names.text(t);
                    const QString link = table.trimmed().compare(QStringLiteral("aa_devicedetail"), Qt::CaseInsensitive) == 0
                                             ? QStringLiteral("customerid")
                                             : masterKey;
                    const tables::DetailScope detail(table, link, masterId, updateFlag == 0, masterTable);
                    auto insertRows = [&] {
                        const qint32 n = insCount.integer(t);
                        for (int k = 0; k < n; ++k, ii += 5) {
                            const QString key = ins.text(ii + 4);
                            tx.run(QStringLiteral("aa_insert1"),
                                   saveInsertArgs(table, ins.text(ii) + QLatin1Char(',') + link,
                                                  ins.text(ii + 1) + QLatin1Char(',') + QString::number(masterId),
                                                  key + QStringLiteral("=0"), ins.text(ii + 3), key));
                        }
                    };
                    if (updateFlag == 0) {
                        insertRows();
                        continue;
                    }
                    const Request delCount = c.request(13), del = c.request(14);
                    for (qint32 k = 0, n = delCount.integer(t); k < n; ++k, ++di)
                        tx.run(QStringLiteral("aa_delete1"), deleteArgs(table, del.text(di)));
                    insertRows();
                    const Request updCount = c.request(11), upd = c.request(12);
                    for (qint32 k = 0, n = updCount.integer(t); k < n; ++k, ui += 4)
                        tx.run(QStringLiteral("aa_update1"), saveUpdateArgs(table, upd.text(ui), upd.text(ui + 1),
                                                                            upd.text(ui + 2), upd.text(ui + 3)));
                }
            }

            const Request pic = c.request(2);
            if (!pic.text(4).isEmpty()) {
                PictureStep ps;
                ps.kind = pic.integer(0);
                ps.action = pic.integer(1);
                const qint64 owner = updateFlag == 0 ? masterId : pic.integer(2);
                ps.picId = pic.integer(3);
                ps.name = pic.text(4);
                (void)pic.integer(5);
                picId = ps.picId;
                try {
                    if (ps.kind < 0 || ps.kind > 3 || ps.action < 0 || ps.action > 2)
                        throw PictureFailure();
                    checkPictureOwner(c, tx.db(), ps, updateFlag == 0, masterTable, masterId, owner);
                    if (ps.action != 2 && textWidth(ps.name) > kPictureNameBytes)
                        throw PictureNameTooLong();
                    const QString folder = storage::folder(c.app, c.session, tx.db(), ps.kind);
                    // Another clerk may have removed the record's picture since this editor
                    // read it: a replacement is then the record's new picture, and a
                    // removal finds nothing left to remove.
                    if (ps.action != 0 && !ownersPicture(tx.db(), ps.kind, ps.picId, owner)) {
                        if (ps.action == 2)
                            throw PictureGone();
                        ps.action = 0;
                    }
                    const ProcResult out = tx.run(QStringLiteral("aa_picconfig"),
                                                  ProcArgs()
                                                      .integer(QStringLiteral("@iFlag1"), ps.kind)
                                                      .integer(QStringLiteral("@iFlag2"), ps.action)
                                                      .text(QStringLiteral("@strPicName"), ps.name, 50)
                                                      .integer(QStringLiteral("@iTbid1"), owner)
                                                      .integer(QStringLiteral("@iTbid2"), ps.picId)
                                                      .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session)));
                    if (ps.action == 0)
                        picId = out.output(QStringLiteral("@iTbid2")).toLongLong();
                    const QString path = storage::picturePath(folder, picId);
                    if (ps.action == 2) {
                        files.remove(path);
                    } else {
                        // A whole JPEG picture within the server's file limit, as AA_EditPic
                        // stores them: a start marker alone would store bytes no viewer shows.
                        const QByteArray bytes = c.bytesArg(3);
                        if (bytes.size() > storage::maxFileBytes(c.app))
                            throw PictureTooLarge();
                        if (!storage::isJpegPicture(bytes))
                            throw PictureFailure();
                        files.write(tx.db(), path, bytes);
                    }
                } catch (const FragmentRefused &) {
                    throw;
                } catch (const PictureGone &) {
                    // Nothing of the picture is left to change.
                } catch (const PictureTooLarge &) {
                    pictureRefusal = data::kPictureTooLarge;
                    throw Refusal();
                } catch (const PictureNameTooLong &) {
                    // A name its row cannot hold: the picture itself may be sound, so the
                    // text says what to do, as AA_EditPic's does.
                    pictureRefusal = kPictureNameTooLong;
                    throw Refusal();
                } catch (...) {
                    // Any failure of the picture step, a refusal included, fails the
                    // save with the picture text and no log line.
                    pictureRefusal = kPictureFailed;
                    throw Refusal();
                }
            }
        } catch (const Refusal &) {
            refused = true;
            throw;
        }
    }));
    if (st == S_OK_) {
        QStringList failures;
        if (!files.commit(&failures))
            logRefusal(c, 10007, QStringLiteral("picture file not stored: ") + failures.join(QLatin1Char(',')));
    } else {
        files.discard();
        if (!pictureRefusal.isEmpty()) {
            c.message = pictureRefusal;
        } else if (!refused && c.message.isEmpty()) {
            c.message = kSaveFailed;
        }
    }
    res.set(0, c.message);
    res.set(1, masterId);
    res.set(2, st == S_OK_ ? code : QString());
    res.set(3, picId);
    c.answer(15, res);
    return st;
}
