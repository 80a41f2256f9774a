#include "frame.h"
#include "gatecache.h"
#include "requestkeys.h"
#include "stockledger.h"
#include "tableregistry.h"
#include "workerpool.h"

#include "common/text.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vendrel::server {

// ----------------------------------------------------------------- request / result

QString Request::text(int i) const
{
    if (!has(i))
        throw MalformedRequest(QStringLiteral("the request has no element %1").arg(i));
    return m_e[i];
}

qint32 Request::integer(int i) const
{
    bool ok = false;
    const qint64 v = wholeNumber(text(i).trimmed(), &ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw MalformedRequest(QStringLiteral("request element %1 is not an integer").arg(i));
    return qint32(v);
}

double Request::real(int i) const
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text(i).trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        throw MalformedRequest(QStringLiteral("request element %1 is not a number").arg(i));
    return v;
}

void Result::set(int i, const QString &v)
{
    if (i < 0 || i >= m_e.size())
        throw std::out_of_range("result element out of bounds");
    m_e[i] = v;
}

QVariant Result::toVariant() const
{
    QVariantList out;
    out.reserve(m_e.size());
    for (const auto &s : m_e)
        out.append(s);
    return out;
}

// ----------------------------------------------------------------- call context

CallContext::CallContext(AppServer &a, Session &s, const MethodInfo &i, QVariantList &arguments)
    : app(a), session(s), info(i), args(arguments)
{
}

namespace {
QString elementText(const QVariant &v, bool *ok)
{
    *ok = true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::LongLong:
    case QMetaType::Int: return QString::number(v.toLongLong());
    case QMetaType::Double: return QLocale::c().toString(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        if (v.isNull())
            return QString();
        *ok = false;
        return QString();
    }
}
} // namespace

Request CallContext::request(int arg) const
{
    if (arg < 0 || arg >= args.size())
        throw MalformedRequest(QStringLiteral("parameter %1 is missing").arg(arg + 1));
    const QVariant &v = args[arg];
    if (v.typeId() != QMetaType::QVariantList)
        throw MalformedRequest(QStringLiteral("parameter %1 is not an array").arg(arg + 1));
    QStringList out;
    const QVariantList list = v.toList();
    out.reserve(list.size());
    for (const auto &e : list) {
        bool ok;
        out.append(elementText(e, &ok));
        if (!ok)
            throw MalformedRequest(QStringLiteral("parameter %1 holds an element that is not text").arg(arg + 1));
    }
    return Request(std::move(out));
}

qint32 CallContext::intArg(int arg) const
{
    if (arg < 0 || arg >= args.size())
        throw MalformedRequest(QStringLiteral("parameter %1 is missing").arg(arg + 1));
    const QVariant &v = args[arg];
    bool ok = false;
    qint64 n = 0;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        n = v.toLongLong();
        ok = true;
    } else if (v.typeId() == QMetaType::QString) {
        n = wholeNumber(v.toString().trimmed(), &ok);
    }
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        throw MalformedRequest(QStringLiteral("parameter %1 is not an integer").arg(arg + 1));
    return qint32(n);
}

QByteArray CallContext::bytesArg(int arg) const
{
    if (arg < 0 || arg >= args.size())
        throw MalformedRequest(QStringLiteral("parameter %1 is missing").arg(arg + 1));
    const QVariant &v = args[arg];
    if (v.isNull())
        return {};
    if (v.typeId() != QMetaType::QByteArray)
        throw MalformedRequest(QStringLiteral("parameter %1 is not a byte array").arg(arg + 1));
    return v.toByteArray();
}

QString CallContext::context(const Request &r, std::initializer_list<int> elements, const QString &sep)
{
    QStringList parts;
    for (int i : elements) {
        const QString t = r.has(i) ? r.elements()[i].trimmed() : QString();
        bool ok = false;
        const qint64 n = wholeNumber(t, &ok);
        parts << (ok ? QString::number(n) : contextText(t));
    }
    return QStringLiteral("\t标准信息：") + parts.join(sep);
}

void logFailure(CallContext &c, int code, const std::exception &e, const QString &context)
{
    const auto *dbe = dynamic_cast<const db::DbError *>(&e);
    const QString text = dbe ? dbe->text() : QString::fromUtf8(e.what());
    c.app.errorLog().write(code, text, context);
}

void logRefusal(CallContext &c, int code, const QString &reason, const QString &context)
{
    c.app.errorLog().write(code, QString::fromLatin1(c.info.name) + QStringLiteral(": ") + reason, context);
}

qint32 refuse(CallContext &c, Result &res, int resultArg, int code, const QString &reason, const QString &message,
              const QString &context)
{
    logRefusal(c, code, reason, context);
    if (!message.isEmpty())
        res.set(0, message);
    c.answer(resultArg, res);
    return E_FAIL_;
}

// ----------------------------------------------------------------- write pattern

ProcResult WriteTx::run(const QString &proc, const ProcArgs &args)
{
    ProcResult r = callProcedure(proc, m_db, args, m_c.message, &m_c.session, &m_c.app);
    m_c.message = r.message;
    if (r.ret != 0)
        throw Refusal();
    return r;
}

ProcResult WriteTx::runUnchecked(const QString &proc, const ProcArgs &args)
{
    return callProcedure(proc, m_db, args, m_c.message, &m_c.session, &m_c.app);
}

namespace {
// The time getdate() stands for in the client's fragments of a call: the server's, by
// its clock (never the database's own), unless a caller has set one already.
QDateTime callTime(const CallContext &c)
{
    const QDateTime set = gate::ScopedNow::current();
    return set.isValid() ? set : c.now();
}

// A keyed write's commit failed because the connection was lost: on PostgreSQL the
// commit may have reached the database and only its confirmation been lost on the way
// back, and a clerk told "failed" would save a second bill. The key's row, read on a
// new connection to the same database, tells: there, the write committed. The broken
// connection is no longer usable, so the call's next connection to that database is a
// new one (the broken one is retired and closes when the call ends). No new connection
// to be had, or the read failing, leaves it unknown: the write counts as failed, as
// before. On SQLite a commit has no connection to lose: it returns or fails without
// committing, and nothing is looked up.
bool committedAfterAll(CallContext &c, const WriteSpec &spec, const db::Connection &lost, const db::DbError &e)
{
    if (!e.connectionLost() || !lost.dialect().isPostgres())
        return false;
    try {
        db::Connection &fresh = spec.systemDb ? c.system() : c.account();
        if (&fresh == &lost)
            return false;
        return RequestAnswers::written(fresh, spec.systemDb, c.session.accountId(), c.requestKeyOperator, c.requestKey);
    } catch (const std::exception &) {
        return false;
    }
}
} // namespace

qint32 runWrite(CallContext &c, const WriteSpec &spec, const std::function<void(WriteTx &)> &body)
{
    const gate::ScopedNow now(callTime(c));
    c.message.clear();
    db::Connection *db = nullptr;
    bool failed = false;
    // A keyed call's write: its key goes in first, unless an earlier write of the call
    // committed it.
    const bool keyed = !c.requestKey.isEmpty() && !c.requestKeyWritten;
    const QByteArray keyId =
        keyed ? RequestAnswers::identity(c.session.accountId(), c.requestKeyOperator, c.requestKey) : QByteArray();
    bool answeredBefore = false;
    bool pending = false;
    // A change of rights or of a member's login inside the body is told once it is
    // committed: the body's own checks keep the rights the operator came with.
    tables::RightsChangeScope rights;
    try {
        db = spec.systemDb ? &c.system() : &c.account();
        if (keyed)
            c.app.requestAnswers().beforeKeyedWrite();
        {
            // Waiting for another call's write, this call leaves its worker's place to
            // the calls behind it: a read waits for no write.
            const WorkerPool::WaitScope waiting;
            db->begin();
        }
        if (keyed && !c.app.requestAnswers().take(*db, spec.systemDb, c.session.accountId(), c.requestKeyOperator,
                                                  c.requestKey)) {
            answeredBefore = true;
            throw Refusal();
        }
        WriteTx tx(c, *db);
        // Reserved stock is checked once the whole call has moved what it moves.
        const stock::LockedStock locked;
        body(tx);
        if (const QString why = locked.refusal(*db); !why.isEmpty()) {
            c.message = why;
            throw Refusal();
        }
        if (tx.nothingChanged()) {
            // Nothing to keep: no commit to write, and no key for a call that did nothing.
            db->rollback();
        } else {
            if (keyed) {
                // A call sent again from now on waits for this one's answer.
                c.app.requestAnswers().pending(keyId);
                pending = true;
            }
            try {
                db->commit();
            } catch (const db::DbError &e) {
                // Committed after all: the call goes on as a success from here.
                if (!keyed || !committedAfterAll(c, spec, *db, e))
                    throw;
            }
            c.requestKeyWritten = keyed || c.requestKeyWritten;
            pending = false;
            rights.committed();
        }
    } catch (const Refusal &) {
        failed = true;
        if (db)
            db->rollback();
    } catch (const tables::RightRefused &e) {
        // A right the operator lacks, on whichever road the write came: he reads that,
        // never the method's default text.
        failed = true;
        if (db)
            db->rollback();
        c.message = e.message();
        if (e.logged())
            logFailure(c, spec.errorCode, e, spec.context);
    } catch (const LoggedRefusal &e) {
        failed = true;
        if (db)
            db->rollback();
        c.message = e.message();
        logFailure(c, spec.errorCode, e, spec.context);
    } catch (const ValueBeyondColumn &e) {
        // A text longer than its column or a number beyond it, typed by the clerk:
        // his to mend, answered as such and not logged.
        failed = true;
        if (db)
            db->rollback();
        c.message = e.message();
    } catch (const std::exception &e) {
        failed = true;
        if (db)
            db->rollback();
        // A computed text that the database found longer than its column (an opinion
        // appended once too often) is as much the clerk's as a typed one.
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        if (dbe && dbe->tooLong()) {
            c.message = kTextTooLong;
        } else if (dbe && dbe->unstorable()) {
            // A NUL pasted into a text the method binds itself (an SMS, a number): the
            // clerk's to mend, as a control character of a code is.
            c.message = tables::kControlInText;
        } else {
            logFailure(c, spec.errorCode, e, spec.context);
            if (spec.systemDb && dbe && dbe->connectionLost())
                c.app.resetSystemConnection();
        }
    } catch (...) {
        failed = true;
        if (db)
            db->rollback();
        c.app.errorLog().write(spec.errorCode, QStringLiteral("unknown error"), spec.context);
    }
    if (pending)
        c.app.requestAnswers().abandoned(keyId);
    if (answeredBefore)
        throw AnsweredBefore();
    if (!failed)
        return S_OK_;
    if (c.message.isEmpty() && !spec.keepMessage)
        c.message = spec.defaultText;
    return E_FAIL_;
}

// ----------------------------------------------------------------- query pattern

qint32 runQuery(CallContext &c, const QuerySpec &spec, const std::function<RowPacket(db::Connection &)> &body)
{
    const gate::ScopedNow now(callTime(c));
    c.session.queryClt = {};
    try {
        db::Connection &db = spec.systemDb ? c.system() : c.account();
        c.session.queryClt = body(db);
        return S_OK_;
    } catch (const std::exception &e) {
        if (spec.log)
            logFailure(c, spec.errorCode, e, spec.context);
        if (spec.systemDb)
            if (auto *dbe = dynamic_cast<const db::DbError *>(&e); dbe && dbe->connectionLost())
                c.app.resetSystemConnection();
    } catch (...) {
        if (spec.log)
            c.app.errorLog().write(spec.errorCode, QStringLiteral("unknown error"), spec.context);
    }
    return E_FAIL_;
}

RowPacket queryProcedure(CallContext &c, db::Connection &db, const QString &proc, const ProcArgs &args, ProcResult *result)
{
    ProcResult r = callProcedure(proc, db, args, QString(), &c.session, &c.app);
    RowPacket rows = std::move(r.rows);
    if (result)
        *result = std::move(r);
    return rows;
}

// ----------------------------------------------------------------- registry

MethodRegistry &MethodRegistry::instance()
{
    static MethodRegistry r;
    return r;
}

void MethodRegistry::add(int dispid, MethodFn fn, MethodRuns runs)
{
    m_methods.emplace(dispid, std::move(fn));
    if (runs == MethodRuns::InMemory)
        m_inMemory.insert(dispid);
    else
        m_inMemory.remove(dispid);
}

MethodFn MethodRegistry::replace(int dispid, MethodFn fn)
{
    MethodFn old = m_methods.value(dispid);
    m_inMemory.remove(dispid);
    if (fn)
        m_methods.emplace(dispid, std::move(fn));
    else
        m_methods.remove(dispid);
    return old;
}

QString clipped(const QString &text)
{
    constexpr int kShown = 40;
    const QString shown = leftCharacters(text, kShown);
    return shown.size() == text.size() ? text : shown + QStringLiteral("...");
}

QString contextText(const QString &text) { return clipped(text).replace(QLatin1Char('\t'), QLatin1Char(' ')); }

QList<int> MethodRegistry::dispids() const
{
    QList<int> out = m_methods.keys();
    std::sort(out.begin(), out.end());
    return out;
}

const MethodFn *MethodRegistry::find(int dispid) const
{
    auto it = m_methods.constFind(dispid);
    return it == m_methods.constEnd() ? nullptr : &*it;
}

} // namespace vendrel::server
