// Remembered search fields (XT_SearchSet), price and serial-number rows
// (AA_GetPrice), member points (AA_Insert3), pictures and documents (AA_ViewPic,
// AA_EditPic), the company record (Srv_update1), column choices (AA_ColConfig) and
// the maintenance of an account set (AA_InitData, AA_UpdateDate).
#include "data_common.h"

#include "common/text.h"
#include "platform/db/changes.h"
#include "platform/db/transaction.h"
#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/refusals.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"
#include "server/procs/service_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::data::naming;

// Operation-log lines of the account set as a whole (no record): the clearing.
constexpr int kSystemLogKind = 0;

// XT_SearchSet: [0] 0 read, 1 store; [1] operator (the session's operator is used);
// [2] window caption; [3] index. Result 0..1: [0] the index ("0" on failure). The
// window's key is its caption's first 50 bytes, as the key column holds it: a longer
// caption is remembered under them rather than failing at every opening and closing.
VENDREL_METHOD(XT_SearchSet)
{
    const Request r = c.request(0);
    const qint32 flag = r.integer(0);
    (void)r.integer(1);
    const qint32 index = r.integer(3);
    const QString form = truncateText(r.text(2), 50);
    Result res(1);
    qint64 answer = 0;
    WriteSpec spec{10012, QString(), QString()};
    spec.keepMessage = true;
    const qint32 st = runWrite(c, spec, [&](WriteTx &tx) {
        const ProcResult out = tx.run(QStringLiteral("aa_opcustomquery"),
                                      ProcArgs()
                                          .integer(QStringLiteral("@iFlag"), flag)
                                          .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session))
                                          .text(QStringLiteral("@strForm"), form, 50)
                                          .integer(QStringLiteral("@iIndex"), index));
        answer = out.output(QStringLiteral("@iIndex")).toLongLong();
    });
    c.message.clear();
    res.set(0, st == S_OK_ ? answer : 0);
    c.answer(1, res);
    return st;
}

namespace {

// The serial-number layouts of stock (mode 2) and engineering documents (other
// modes) are procedures of those areas. Until an area registers its procedure the
// call fails with one log line saying so: an empty success would hand the forms a
// layout without their fields.
void requireSerialProcedure(const QString &proc, qint32 mode)
{
    if (!ProcedureRegistry::instance().find(proc))
        throw std::runtime_error(QStringLiteral("AA_GetPrice mode %1: serial-number rows are not available yet "
                                                "(no procedure %2 registered)")
                                     .arg(mode)
                                     .arg(proc)
                                     .toStdString());
}

} // namespace

// AA_GetPrice: [0] mode, [1]..[5] the lookup's arguments, [6] operator (the
// session's operator is used). The rows go to the provider "DSPClt"; status only.
VENDREL_METHOD(AA_GetPrice)
{
    const Request r = c.request(0);
    qint32 a[7];
    for (int i = 0; i < 7; ++i)
        a[i] = r.integer(i);
    QString proc;
    ProcArgs args;
    switch (a[0]) {
    case 0:
    case 1:
        proc = a[0] == 0 ? QStringLiteral("aa_getprice1") : QStringLiteral("aa_getprice2");
        for (int i = 1; i <= 5; ++i)
            args.integer(QStringLiteral("@i%1").arg(i), a[i]);
        args.integer(QStringLiteral("@iOperatorid"), actingOperator(c.session));
        break;
    case 2: proc = QStringLiteral("tt_st_goodssn_create"); args.integer(QStringLiteral("@i1"), a[1]); break;
    case 3: proc = QStringLiteral("aa_getprice3"); break;
    default: proc = QStringLiteral("tt_ep_goodssn_create"); args.integer(QStringLiteral("@i1"), a[1]); break;
    }
    const bool serial = a[0] == 2 || a[0] > 3 || a[0] < 0;
    return runQuery(c, QuerySpec{10013, QString()}, [&](db::Connection &db) {
        if (serial)
            requireSerialProcedure(proc, a[0]);
        return queryProcedure(c, db, proc, args);
    });
}

// AA_Insert3: a manual adjustment of a customer's points: [0] kind (0 add, 1 take
// off), [1] customer, [4] points; [2] document kind, [3] document id, [5] document code
// and [6] date are passed on but the procedure keeps a manual adjustment's own; [7]
// operator (the session's operator is written). Status only.
VENDREL_METHOD(AA_Insert3)
{
    const Request r = c.request(0);
    const qint32 flag = r.integer(0), company = r.integer(1), billType = r.integer(2), billId = r.integer(3);
    const double qty = r.real(4);
    const QString code = r.text(5), date = r.text(6);
    (void)r.integer(7);
    return runWrite(c, WriteSpec{10014, QString(), QString()}, [&](WriteTx &tx) {
        tx.run(QStringLiteral("aa_createintegraldetail"), ProcArgs()
                                                              .integer(QStringLiteral("@iFlag"), flag)
                                                              .integer(QStringLiteral("@icompanyid"), company)
                                                              .integer(QStringLiteral("@referbilltype"), billType)
                                                              .integer(QStringLiteral("@referbillid"), billId)
                                                              .real(QStringLiteral("@qty"), qty)
                                                              .text(QStringLiteral("@billcode"), code, 50)
                                                              .text(QStringLiteral("@billdate"), date, 50)
                                                              .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session)));
    });
}

namespace {

// Whether a share list names the staff member (whole names only). The editor joins
// the names with "、"; a list typed by hand may part them with commas or semicolons
// instead (blanks are not taken as marks: a name may hold one). Blanks around a name
// count on neither side: a member's name is kept as typed, a blank at its end included,
// and the staff chooser joins the names as they are kept.
bool namedIn(const QString &name, const QString &shareUsers)
{
    static const QRegularExpression marks(QStringLiteral("[、,，;；]"));
    const QString member = name.trimmed();
    if (member.isEmpty())
        return false;
    for (const QString &piece : shareUsers.split(marks))
        if (piece.trimmed() == member)
            return true;
    return false;
}

// A shared document is fetched by an administrator, its uploader, anyone while its
// share list is empty, and an operator the list names.
bool maySeeDocument(CallContext &c, db::Connection &db, const QVariant &uploader, const QString &shareUsers)
{
    const tables::Operator who = tables::operatorOf(&c.session, db);
    if (who.administrator || (!uploader.isNull() && uploader.toLongLong() == who.id) || shareUsers.trimmed().isEmpty())
        return true;
    return namedIn(db.scalar(QStringLiteral("select name from aa_staff where staffid = ?"), {who.id}).toString(),
                   shareUsers);
}

// A picture of a repair (kind 0) or installation (1) order is shown to those who may
// change it: whom the order list shows the order, or who work on one of its work
// orders; a picture of no order of the kind on file is shown to no one.
bool maySeeOrderPicture(CallContext &c, db::Connection &db, int kind, const QVariant &order)
{
    if (order.isNull())
        return false;
    const orders::OrderKind &k =
        orders::kindOf(kind == storage::RepairPicture ? orders::Kind::Repair : orders::Kind::Installation);
    return orders::reachesOrderPictures(db, &c.session, k, order.toLongLong());
}

} // namespace

// AA_ViewPic: [0] kind 0..5, [1] id. vPicData: the file's bytes when one was found;
// result 0..3: [0] "1" found / "0", [1] the row's id, [2] its display name. A picture
// or document the operator may not see answers as one that is not there. The row is read
// again, and its file read, under the file's hold: a save that replaced the file has then
// moved it into place, so that the name answered is that of the bytes.
VENDREL_METHOD(AA_ViewPic)
{
    const Request r = c.request(0);
    const qint32 kind = r.integer(0);
    const qint32 id = r.integer(1);
    Result res(3);
    res.set(0, QStringLiteral("0"));
    res.set(1, QStringLiteral("0"));
    qint32 st = S_OK_;
    try {
        if (!storage::validKind(kind))
            throw storage::StorageError(QStringLiteral("no storage for kind %1").arg(kind));
        db::Connection &db = c.account();
        const QString folder = storage::folder(c.app, c.session, db, kind);
        // The rows asked for, and each row by its own id with its owner (goods, staff).
        static const char *const queries[] = {"select picid from aa_pic where picid = ?",
                                              "select picid from aa_pic where picid = ?",
                                              "select picid from aa_pic where goodsid = ? order by picid",
                                              "select picid from aa_pic where staffid = ? order by picid",
                                              "select sharedocid from oa_sharedoc where sharedocid = ?",
                                              "select draftcontractid from oa_draftcontract where draftcontractid = ?"};
        static const char *const byRow[] = {
            "select picid, name, repairid from aa_pic where picid = ?",
            "select picid, name, installid from aa_pic where picid = ?",
            "select picid, name, goodsid from aa_pic where picid = ?",
            "select picid, name, staffid from aa_pic where picid = ?",
            "select sharedocid, filename, opid, shareuser from oa_sharedoc where sharedocid = ?",
            "select draftcontractid, filename from oa_draftcontract where draftcontractid = ?"};
        const RowPacket rows = db.query(QString::fromLatin1(queries[kind]), {id});
        for (const auto &listed : rows.rows) {
            const qint64 rowId = listed.value(0).toLongLong();
            const QString path = kind <= 3 ? storage::picturePath(folder, rowId) : storage::documentPath(folder, rowId);
            const storage::FileReadHold hold(path);
            const RowPacket now = db.query(QString::fromLatin1(byRow[kind]), {rowId}, 1);
            if (now.rows.isEmpty())
                continue;
            const auto &row = now.rows[0];
            if ((kind == storage::GoodsPicture || kind == storage::StaffPicture) && row.value(2).toLongLong() != id)
                continue;
            if ((kind == storage::RepairPicture || kind == storage::InstallPicture) &&
                !maySeeOrderPicture(c, db, kind, row.value(2)))
                break;
            if (kind == storage::SharedDocument && !maySeeDocument(c, db, row.value(2), row.value(3).toString()))
                break;
            // A contract's document goes to those whom the contract list shows the contract.
            if (kind == storage::ContractDocument &&
                !vendrel::server::bills::listShows(db, &c.session, 209, QStringLiteral("draftcontractid"), rowId))
                break;
            res.set(1, rowId);
            res.set(2, row.value(1).toString());
            QFile f(path);
            if (!f.exists())
                continue;
            if (f.size() > storage::maxFetchedBytes(c.app) || !f.open(QIODevice::ReadOnly))
                throw storage::StorageError(QStringLiteral("the stored file cannot be read"));
            const QByteArray bytes = f.readAll();
            if (f.error() != QFileDevice::NoError)
                throw storage::StorageError(QStringLiteral("the stored file cannot be read"));
            c.answer(1, QVariant(bytes));
            res.set(0, QStringLiteral("1"));
            break;
        }
    } catch (const std::exception &e) {
        logFailure(c, 10008, e, QString());
        st = E_FAIL_;
    }
    c.answer(2, res);
    return st;
}

namespace {

const QString kNotJpeg = QStringLiteral("图片有误，只能保存JPEG格式的图片！");
const QString kPictureNameTooLong = QStringLiteral("图片名称太长，请修改文件名后重新导入！");

// Bytes of a text in the system code page (ASCII 1, anything else 2).
int codePageBytes(const QString &s)
{
    int n = 0;
    for (QChar ch : s)
        n += ch.unicode() < 0x80 ? 1 : 2;
    return n;
}

} // namespace

// AA_EditPic: pictures of a repair (kind 0) or installation (1) order: [1] action
// 0 add, 1 replace, 2 delete one, 3 delete all; [2] order id, [3] picture id, [4]
// picture name, [5] operator. vPicData: the JPEG bytes (add and replace). Result
// 0..2: [0] message, [1] picture id. Files change only after the commit.
// Only holders of one of the kind's 图片管理 codes (or administrators) change
// pictures, only of an order on file that his order list shows him or on one of whose
// work orders he works (aa_picconfig);
// only whole JPEG pictures within the server's file size are stored.
VENDREL_METHOD(AA_EditPic)
{
    const Request r = c.request(0);
    const qint32 kind = r.integer(0), action = r.integer(1), order = r.integer(2), pic = r.integer(3);
    const QString name = r.text(4);
    (void)r.integer(5);
    const QString defaultText = QStringLiteral("更新【图片】失败！");
    Result res(2);
    qint64 picId = pic;
    auto refused = [&](const QString &reason, const QString &message) {
        res.set(1, picId);
        return refuse(c, res, 2, 10021, reason, message);
    };
    if ((kind != 0 && kind != 1) || action < 0 || action > 3)
        return refused(QStringLiteral("kind %1 / action %2 refused").arg(kind).arg(action), defaultText);
    try {
        const tables::Operator who = tables::operatorOf(&c.session, c.account());
        const QStringList &codes = data::orderPictureRights(kind);
        if (!std::any_of(codes.begin(), codes.end(), [&](const QString &code) { return who.holds(code); }))
            return refused(QStringLiteral("operator %1 may not change pictures of kind %2").arg(who.id).arg(kind),
                           kNoRight);
    } catch (const std::exception &e) {
        return refused(QStringLiteral("the operator's rights could not be read: ") +
                           QString::fromUtf8(e.what()).left(100),
                      defaultText);
    }
    const QByteArray bytes = action <= 1 ? c.bytesArg(1) : QByteArray();
    if (action <= 1) {
        if (bytes.size() > storage::maxFileBytes(c.app))
            return refused(QStringLiteral("picture of %1 bytes refused: above the file limit").arg(bytes.size()),
                           data::kPictureTooLarge);
        if (!storage::isJpegPicture(bytes))
            return refused(QStringLiteral("picture refused: not a JPEG picture"), kNotJpeg);
        if (codePageBytes(name) > 50)
            return refused(QStringLiteral("picture name refused: longer than 50 bytes"), kPictureNameTooLong);
    }
    storage::FileChanges files(c.app);
    const qint32 st = runWrite(c, WriteSpec{10021, defaultText, QString()}, [&](WriteTx &tx) {
        const QString folder = storage::folder(c.app, c.session, tx.db(), kind);
        QList<qint64> all;
        if (action == 3) {
            const RowPacket rows = tx.db().query(
                QStringLiteral("select picid from aa_pic where %1 = ?").arg(kind == 0 ? QStringLiteral("repairid") : QStringLiteral("installid")),
                {order});
            for (const auto &row : rows.rows)
                all << row.value(0).toLongLong();
        }
        const ProcResult out = tx.run(QStringLiteral("aa_picconfig"),
                                      ProcArgs()
                                          .integer(QStringLiteral("@iFlag1"), kind)
                                          .integer(QStringLiteral("@iFlag2"), action)
                                          .text(QStringLiteral("@strPicName"), name, 50)
                                          .integer(QStringLiteral("@iTbid1"), order)
                                          .integer(QStringLiteral("@iTbid2"), pic)
                                          .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session)));
        if (action == 0)
            picId = out.output(QStringLiteral("@iTbid2")).toLongLong();
        switch (action) {
        case 0:
        case 1:
            files.write(tx.db(), storage::picturePath(folder, picId), bytes);
            break;
        case 2: files.remove(storage::picturePath(folder, picId)); break;
        default:
            for (qint64 id : all)
                files.remove(storage::picturePath(folder, id));
        }
    });
    if (st == S_OK_) {
        QStringList failures;
        if (!files.commit(&failures))
            logRefusal(c, 10021, QStringLiteral("picture file not changed: ") + failures.join(QLatin1Char(',')));
    } else {
        files.discard();
        if (action == 0)
            picId = pic;
    }
    res.set(0, c.message);
    res.set(1, picId);
    c.answer(2, res);
    return st;
}

// The company record's SET list: nine boxes of up to 100 bytes, quotes doubled.
constexpr int kCompanySetBytes = 4000;

// Srv_update1 (administrators only): [0] a SET list of the company record's
// columns with literal values. Result 0..1: [0] why a box was refused (one beyond its
// bytes), or "保存失败！" on any other failure.
VENDREL_METHOD(Srv_update1)
{
    const Request r = c.request(0);
    const QString set = r.text(0);
    Result res(1);
    qint32 st = E_FAIL_;
    if (!tables::operatorOf(&c.session, c.account()).administrator) {
        logRefusal(c, 10025, QStringLiteral("refused: not an administrator"));
    } else {
        WriteSpec spec{10025, QStringLiteral("保存失败！"), QString()};
        spec.systemDb = true;
        st = runWrite(c, spec, naming(c, [&](WriteTx &tx) {
                          tx.run(QStringLiteral("xt_update1"), ProcArgs().text(QStringLiteral("@strContent"), set, kCompanySetBytes));
                      }));
    }
    res.set(0, st == S_OK_ ? QString() : c.message.isEmpty() ? QStringLiteral("保存失败！") : c.message);
    c.answer(1, res);
    return st;
}

// The longest grid name kept: a bill's row grid is named by its rows' table, and some
// of those are beyond 20 characters (st_disreconditiondetail).
constexpr int kGridNameBytes = 50;
// A column's field name as an own column choice keeps it.
constexpr int kFieldNameBytes = 50;

// AA_ColConfig: vMaster [0] form, [1] grid, [2] number of vDetail elements (three
// per column), [3] operator (the session's operator is stored), [4] the grid's field
// names in column order joined by "," (empty or absent from older clients); vDetail
// triples of index, hidden flag and width. All columns are saved or none, and a save
// replaces the whole choice: the columns kept from a longer grid of an earlier save
// go. An operator bound by the restriction 2700802 (no own column choices) is
// refused, as the dialog refuses him.
VENDREL_METHOD(AA_ColConfig)
{
    const Request m = c.request(0);
    const QString form = m.text(0), grid = m.text(1);
    const qint32 count = m.integer(2);
    (void)m.integer(3);
    Result res(1);
    try {
        const tables::Operator who = tables::operatorOf(&c.session, c.account());
        if (who.restrictedBy(QStringLiteral("2700802")))
            return refuse(c, res, 2, 10037,
                          QStringLiteral("operator %1 refused: bound by the restriction 2700802").arg(who.id), kNoRight);
    } catch (const std::exception &e) {
        return refuse(c, res, 2, 10037,
                      QStringLiteral("the operator's rights could not be read: ") + QString::fromUtf8(e.what()).left(100),
                      QStringLiteral("保存失败！"));
    }
    const QStringList fields = m.has(4) ? m.text(4).split(QLatin1Char(',')) : QStringList();
    const qint64 op = actingOperator(c.session);
    const qint32 st = runWrite(c, WriteSpec{10037, QStringLiteral("保存失败！"), QString()}, [&](WriteTx &tx) {
        const Request d = c.request(1);
        for (qint32 i = 0; i < count; i += 3) {
            const qint32 index = d.integer(i), hidden = d.integer(i + 1), width = d.integer(i + 2);
            // A name no field has (longer than a field's) is stored as none.
            QString field = fields.value(index).trimmed();
            if (textWidth(field) > kFieldNameBytes)
                field.clear();
            tx.run(QStringLiteral("aa_colconfig"), ProcArgs()
                                                       .integer(QStringLiteral("@iOperatorid"), op)
                                                       .text(QStringLiteral("@strformname"), form, 50)
                                                       .text(QStringLiteral("@strgridname"), grid, kGridNameBytes)
                                                       .integer(QStringLiteral("@indexid"), index)
                                                       .integer(QStringLiteral("@ilength"), width)
                                                       .integer(QStringLiteral("@ivisible"), hidden)
                                                       .text(QStringLiteral("@strfieldname"), field, kFieldNameBytes));
        }
        if (count > 0)
            tx.db().exec(QStringLiteral("delete from aa_colconfig where opid = ? and formname = ? and gridname = ? and "
                                        "indexid >= ?"),
                         {op, form, grid, (count + 2) / 3});
    });
    res.set(0, st == S_OK_ ? QString() : QStringLiteral("保存失败！"));
    c.answer(2, res);
    return st;
}

namespace {

const QString kClearFailed = QStringLiteral("清空数据失败！");
const QString kOthersIn = QStringLiteral("清空数据失败！以下操作员正在使用本帐套，请先让其退出：");
const QString kNoBackup = QStringLiteral("清空数据失败！帐套数据未能备份，未作任何清除。");
const QString kWrittenMeanwhile = QStringLiteral("清空数据失败！备份期间帐套数据有改动，未作任何清除，请重新清空。");

// The write transactions committed to the account set so far, counted under its write
// lock: every write that committed before is in the count, and none is halfway.
quint64 committedWrites(db::Connection &db)
{
    db::Transaction lock(db);
    return db::ChangeCounters::instance().committedWrites(db::databaseKey(db.settings()));
}

} // namespace

// AA_InitData: iFlag 0 name codes, 1 clear the business data, 2 store rows of the
// goods, 3 key counters, 4 machine models of complete machines. Clearing and
// re-keying are for administrators only; the goods tasks need the right to change
// goods (2200204). Clearing is refused while another connection is logged in to the
// same account set (before the backup, and again once the write lock is held, for a
// login made while it was taken), and runs only after the host took a backup of the account set;
// it is refused too when anything was written to the set while the backup was taken (by
// someone who logged in and out meanwhile, say), since the backup may not hold it; it
// writes an operation-log line naming the backup. Result 0..0: [0] empty, or why
// the task was refused or failed (for a clearing refused for live sessions, the names
// of their operators).
VENDREL_METHOD(AA_InitData)
{
    const qint32 flag = c.intArg(0);
    static const char *const procs[] = {"aa_initnamecode", "xt_cleardata", "aa_initpartstore", "xt_inittablekey",
                                        "aa_initgoodsmodal"};
    Result res(0);
    const auto refuse = [&](const QString &logged, const QString &why) {
        logRefusal(c, 10031, logged);
        res.set(0, why);
        c.answer(1, res);
        return E_FAIL_;
    };
    if ((flag == 1 || flag == 3) && !tables::operatorOf(&c.session, c.account()).administrator)
        return refuse(QStringLiteral("kind %1 refused: not an administrator").arg(flag), kNoRight);
    QString backup;
    quint64 writesBeforeBackup = 0;
    if (flag == 1) {
        if (const QStringList others = c.app.loggedInOperators(c.session.accountDbName(), &c.session);
            !others.isEmpty()) {
            return refuse(QStringLiteral("clearing refused: logged in to the account set: %1")
                              .arg(others.join(QStringLiteral("、")).left(200)),
                          kOthersIn + others.join(QStringLiteral("、")));
        }
        QString why;
        try {
            writesBeforeBackup = committedWrites(c.account());
        } catch (const std::exception &e) {
            return refuse(QStringLiteral("clearing refused: the account set could not be locked: %1")
                              .arg(QString::fromUtf8(e.what()).left(200)),
                          kClearFailed);
        }
        backup = c.app.backupAccount(c.session.accountDbName(), &why);
        if (backup.isEmpty())
            return refuse(QStringLiteral("clearing refused: no backup: %1").arg(why.left(200)), kNoBackup);
    }
    // The pictures of the cleared orders keep their files: the backup taken before holds
    // their rows and no file, and a restore of it would find them gone.
    QStringList lateOthers;        // logged in while the backup was taken
    bool writtenMeanwhile = false; // written to while the backup was taken
    const qint32 st = runWrite(c, WriteSpec{10031, QString(), QString()}, [&](WriteTx &tx) {
        // Whoever logged in while the backup was being taken may have written what it
        // does not hold, and the clearing would take that with no copy left; so may one
        // who logged in, wrote and logged out again meanwhile, whom no login list shows
        // any more. The write lock is held from the transaction's start, so no one
        // writes after these checks.
        if (flag == 1) {
            lateOthers = c.app.loggedInOperators(c.session.accountDbName(), &c.session);
            if (!lateOthers.isEmpty())
                throw Refusal();
            writtenMeanwhile = db::ChangeCounters::instance().committedWrites(db::databaseKey(tx.db().settings())) !=
                               writesBeforeBackup;
            if (writtenMeanwhile)
                throw Refusal();
        }
        if (flag < 0 || flag > 4)
            throw std::invalid_argument(QStringLiteral("AA_InitData: no maintenance task %1").arg(flag).toStdString());
        if ((flag == 2 || flag == 4) &&
            !tables::operatorOf(&c.session, tx.db()).holds(QStringLiteral("2200204")))
            throw tables::WriteRefused(QStringLiteral("AA_InitData: kind %1 refused: the operator may not change goods").arg(flag));
        ProcArgs args;
        if (flag == 1)
            args.integer(QStringLiteral("@iFlag"), 1);
        tx.run(QString::fromLatin1(procs[flag]), args);
        if (flag == 1)
            tx.runUnchecked(QStringLiteral("xt_insertlog"),
                            ProcArgs()
                                .integer(QStringLiteral("@iFlag"), kSystemLogKind)
                                .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session))
                                .integer(QStringLiteral("@iTbid"), 0)
                                .text(QStringLiteral("@strContent"),
                                      (QStringLiteral("【") + c.session.operatorName + QStringLiteral("】清空了帐套数据，备份文件：") +
                                       QFileInfo(backup).fileName())
                                          .left(200),
                                      200));
    });
    if (!lateOthers.isEmpty())
        return refuse(QStringLiteral("clearing refused: logged in while the backup was taken: %1")
                          .arg(lateOthers.join(QStringLiteral("、")).left(200)),
                      kOthersIn + lateOthers.join(QStringLiteral("、")));
    if (writtenMeanwhile)
        return refuse(QStringLiteral("clearing refused: the account set was written while the backup was taken"),
                      kWrittenMeanwhile);
    res.set(0, st == S_OK_ ? QString() : (flag == 1 ? kClearFailed : QString()));
    c.answer(1, res);
    return st;
}


// AA_UpdateDate: [0] run flag (0 runs the day's start of the account set, anything
// else fails without a log line), [1] operator. Result 0..1: [0] always empty.
VENDREL_METHOD(AA_UpdateDate)
{
    const Request r = c.request(0);
    const qint32 run = r.integer(0);
    (void)r.integer(1);
    Result res(1);
    qint32 st = E_FAIL_;
    if (run == 0) {
        WriteSpec spec{10038, QString(), QString()};
        spec.keepMessage = true;
        st = runWrite(c, spec, [&](WriteTx &tx) {
            tx.run(QStringLiteral("aa_updatedate"),
                   ProcArgs()
                       .integer(QStringLiteral("@iFlag1"), run)
                       .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session)));
        });
    }
    c.message.clear();
    c.answer(1, res);
    return st;
}
