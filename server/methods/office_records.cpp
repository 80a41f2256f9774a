// Attendance (OA_Checkingin), the month's salaries (OA_CreateSalary) and shared
// documents (OA_ShareDoc).
#include "service_common.h"

#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/storage.h"

#include <QFileInfo>

#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::service;

namespace {

const QString kSignPasswordTooLong = QStringLiteral("考勤密码内容太长，请重新输入！");
const QString kOldPasswordTooLong = QStringLiteral("旧密码内容太长，请重新输入！");
const QString kNewPasswordTooLong = QStringLiteral("新密码内容太长，请重新输入！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长，请重新输入！");

// A text of the request and the bytes its procedure takes, with the refusal of a longer one.
struct TextLimit {
    QString text;
    int bytes;
    const QString &refusal;
};

// The refusal of the first text beyond its limit; empty when all fit.
QString overLimit(std::initializer_list<TextLimit> limits)
{
    for (const TextLimit &l : limits)
        if (textWidth(l.text) > l.bytes)
            return l.refusal;
    return {};
}

} // namespace

// OA_Checkingin: [0] action: 0 prepare the days; 1 sign on (0) or off (1) [1] for the
// staff member [2] with his attendance password [3]; 2 approve the absence row [1]
// with the kind [2], the deduction [3], the remark [4] and the operator [5]; 3 delete
// the absence row [1] by the operator [2]; 4 change the attendance password of the
// staff member [1] from [2] to [3]; 5 reset it [1] to the empty password. Passwords
// travel as typed. The session's operator acts; the rules check his rights. Modes 4
// and 5 write the operation log. Result 0..1: [0] message. The log line of a
// failure never holds request values. A text beyond what its procedure takes (a
// sign's password of 50 bytes, an old password of 128, a new one of 50, a remark of
// 100, as the desk counts them) is refused before anything runs: no password is
// checked, no failure counted and nothing logged.
VENDREL_METHOD(OA_Checkingin)
{
    const Request r = c.request(0);
    const qint32 action = r.integer(0);
    const qint64 op = actingOperator(c.session);
    QString rule, defaultText, tooLong;
    ProcArgs args;
    switch (action) {
    case 0: rule = QStringLiteral("oa_checkingin_today"); break;
    case 1:
        rule = QStringLiteral("oa_checkingin_sign");
        defaultText = QStringLiteral("考勤签到失败！");
        args.integer(QStringLiteral("@iFlag"), r.integer(1))
            .integer(QStringLiteral("@staffid"), r.integer(2))
            .text(QStringLiteral("@strPWD"), r.text(3), 50);
        tooLong = overLimit({{r.text(3), 50, kSignPasswordTooLong}});
        break;
    case 2:
        rule = QStringLiteral("oa_checkingin_pass");
        defaultText = QStringLiteral("缺勤审核失败！");
        args.integer(QStringLiteral("@iTbid"), r.integer(1))
            .integer(QStringLiteral("@absenceid"), r.integer(2))
            .real(QStringLiteral("@dAmount"), r.real(3))
            .text(QStringLiteral("@strBZ"), r.text(4), 100);
        tooLong = overLimit({{r.text(4), 100, kRemarkTooLong}});
        (void)r.integer(5);
        args.integer(QStringLiteral("@iOperatorid"), op);
        break;
    case 3:
        rule = QStringLiteral("oa_checkingin_delete");
        defaultText = QStringLiteral("缺勤删除失败！");
        args.integer(QStringLiteral("@iTbid"), r.integer(1));
        (void)r.integer(2);
        args.integer(QStringLiteral("@iOperatorid"), op);
        break;
    case 4:
        rule = QStringLiteral("oa_checkingin_pwd");
        defaultText = QStringLiteral("修改失败！");
        args.integer(QStringLiteral("@staffid"), r.integer(1))
            .text(QStringLiteral("@strOld"), r.text(2), 128)
            .text(QStringLiteral("@strNew"), r.text(3), 128);
        tooLong = overLimit({{r.text(3), 50, kNewPasswordTooLong}, {r.text(2), 128, kOldPasswordTooLong}});
        break;
    case 5:
        rule = QStringLiteral("oa_checkingin_pwdreset");
        defaultText = QStringLiteral("重置失败！");
        args.integer(QStringLiteral("@staffid"), r.integer(1));
        break;
    default: break;
    }
    Result res(1);
    if (rule.isEmpty()) {
        return refuse(c, res, 1, 10027, QStringLiteral("unknown action %1 refused").arg(action));
    }
    if (!tooLong.isEmpty()) {
        res.set(0, tooLong);
        c.answer(1, res);
        return E_FAIL_;
    }
    QString refusal; // a wrong password: refused after the commit that keeps its count
    qint32 st = runWrite(c, WriteSpec{10027, defaultText, QString()}, [&](WriteTx &tx) {
        const ProcResult out = servicerules::run(tx, rule, args);
        refusal = out.output(QStringLiteral("@strRefusal")).toString();
        if (!refusal.isEmpty())
            return;
        if (action == 4 || action == 5)
            tx.runUnchecked(QStringLiteral("xt_insertlog"),
                            ProcArgs()
                                .integer(QStringLiteral("@iFlag"), 25)
                                .integer(QStringLiteral("@iOperatorid"), op)
                                .integer(QStringLiteral("@iTbid"), 0)
                                .text(QStringLiteral("@strContent"), out.output(QStringLiteral("@strLog")).toString(), 200));
    });
    if (st == S_OK_ && !refusal.isEmpty()) {
        c.message = refusal;
        st = E_FAIL_;
    }
    res.set(0, action == 0 ? QString() : c.message);
    c.answer(1, res);
    return st;
}

// OA_CreateSalary(iYear, iMonth): computes the salary rows of the month. Status only.
VENDREL_METHOD(OA_CreateSalary)
{
    const qint32 year = c.intArg(0), month = c.intArg(1);
    return runWrite(c, WriteSpec{10028, QString(), QString()}, [&](WriteTx &tx) {
        servicerules::run(tx, QStringLiteral("oa_calcsalary"),
                          ProcArgs().integer(QStringLiteral("@iYear"), year).integer(QStringLiteral("@iMonth"), month));
    });
}

namespace {

// The longest file name of a shared document, in bytes as the editor counts them.
constexpr int kFileNameBytes = 50;

// The name part of a file name as the client sends it: a drive or folder in front
// of it is dropped.
QString bareFileName(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), std::max(name.lastIndexOf(QLatin1Char('\\')),
                                                                                 name.lastIndexOf(QLatin1Char(':'))));
    return name.mid(cut + 1);
}

// Whether a bare file name may name a document. It is the document's label only (the
// file is kept under the document's id) and the name the client fetches it under
// into a folder of its own, so two dots in a row within it are harmless; "." and
// "..", control characters and more than kFileNameBytes are not.
bool documentNameFits(const QString &name)
{
    return storage::isBareDocumentName(name) && textWidth(name) <= kFileNameBytes;
}

// The type of a file name as a document is listed with: its extension with the dot,
// in capitals ("" when it has none).
QString fileTypeOf(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty())
        return QStringLiteral("");
    QString type = QLatin1Char('.') + suffix;
    for (QChar &ch : type)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 'a' + 'A');
    return type;
}

// The size of a document as it is listed: its whole kilobytes, then "K".
QString fileSizeText(qint64 bytes) { return QString::number(bytes / 1024) + QLatin1Char('K'); }

} // namespace

// OA_ShareDoc: [0] action (0 add, 1 change, 2 delete), [1] column list (add), [2]
// value list (add) or SET list (change), [3] the file's name (add and delete), [4] the
// document id (0 when adding); vDoc the file's bytes (add). The file is kept under
// the document's id in the account set's shared-document folder, where AA_ViewPic
// finds it; files change only after the commit. The row's file name, type and size
// are those of the file kept, whatever the lists say of them. Result 0..2: [0]
// message ("保存失败！" or "删除失败！" on any failure), [1] the document id (0 on
// failure).
VENDREL_METHOD(OA_ShareDoc)
{
    const Request r = c.request(0);
    const qint32 action = r.integer(0);
    const QString columns = r.text(1), values = r.text(2);
    const QString fileName = bareFileName(r.text(3));
    const qint32 docId = r.integer(4);
    const QString defaultText = action == 0 || action == 1 ? QStringLiteral("保存失败！") : QStringLiteral("删除失败！");
    Result res(2);
    res.set(1, QStringLiteral("0"));
    QByteArray bytes;
    if (action == 0) {
        bytes = c.bytesArg(1);
        QString why;
        if (!documentNameFits(fileName))
            why = QStringLiteral("file name refused");
        else if (bytes.size() > storage::maxFileBytes(c.app))
            why = QStringLiteral("document larger than %1 bytes refused").arg(storage::maxFileBytes(c.app));
        if (!why.isEmpty()) {
            logRefusal(c, 10029, why);
            res.set(0, defaultText);
            c.answer(2, res);
            return E_FAIL_;
        }
    }
    storage::FileChanges files(c.app);
    qint64 id = docId;
    const qint32 st = runWrite(c, WriteSpec{10029, defaultText, QString()}, [&](WriteTx &tx) {
        const ProcResult out = tx.run(QStringLiteral("oa_sharedoc_edit"),
                                      ProcArgs()
                                          .integer(QStringLiteral("@iFlag"), action)
                                          .text(QStringLiteral("@strFldName"), columns, 500)
                                          .text(QStringLiteral("@strFldContent"), values, 2000)
                                          .integer(QStringLiteral("@iTbid"), docId));
        id = inout(out, QStringLiteral("@iTbid"), docId).toLongLong();
        if (action == 0) {
            // The row shows the name the file was sent under, its type and the size kept.
            tx.db().exec(
                QStringLiteral("update oa_sharedoc set filename = ?, filetype = ?, filesize = ? where sharedocid = ?"),
                {fileName, fileTypeOf(fileName), fileSizeText(bytes.size()), id});
            const QString folder = storage::folder(c.app, c.session, tx.db(), storage::SharedDocument);
            files.write(tx.db(), storage::documentPath(folder, id), bytes);
        } else if (action == 2) {
            const QString folder = storage::folder(c.app, c.session, tx.db(), storage::SharedDocument);
            files.remove(storage::documentPath(folder, docId));
        }
    });
    if (st == S_OK_) {
        QStringList failures;
        if (!files.commit(&failures))
            logRefusal(c, 10029, QStringLiteral("document file not changed: ") + failures.join(QLatin1Char(',')));
        res.set(0, QString());
        res.set(1, id);
    } else {
        files.discard();
        res.set(0, defaultText);
    }
    c.answer(2, res);
    return st;
}
