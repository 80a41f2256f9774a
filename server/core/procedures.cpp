/*
 * Carries a call of a named procedure from its parameters to its answer. ProcArgs gathers the
 * typed values; callProcedure finds the body in the process-wide registry, checks text widths,
 * wraps the values in a ProcCall, runs the body and packs what it left there into a ProcResult.
 * Procedure names ignore case, whereas parameter names must match exactly.
 */
#include "procedures.h"

#include "admission.h"
#include "appserver.h"
#include "common/text.h"
#include "tableregistry.h"

namespace vendrel::server {

// Only records the declared size; the width is tested later, in callProcedure.
ProcArgs &ProcArgs::text(const QString &name, const QString &value, int size)
{
    m_params.push_back({name, ParamType::String, size, value});
    return *this;
}

ProcArgs &ProcArgs::integer(const QString &name, qint64 value)
{
    m_params.push_back({name, ParamType::Integer, 4, value});
    return *this;
}

ProcArgs &ProcArgs::real(const QString &name, double value)
{
    m_params.push_back({name, ParamType::Float, 8, value});
    return *this;
}

ProcArgs &ProcArgs::bytes(const QString &name, const QByteArray &value)
{
    m_params.push_back({name, ParamType::Bytes, 0, value});
    return *this;
}

// Keeps names and values only. The declared types and sizes are dropped here, so they have to be
// checked from args before the body runs.
ProcCall::ProcCall(db::Connection &d, const ProcArgs &args, QString msg, Session *s, AppServer *a)
    : db(d), session(s), app(a), message(std::move(msg))
{
    m_inputs.reserve(args.params().size());
    for (const auto &p : args.params())
        m_inputs.emplace_back(p.name, p.value);
}

// The pointer leads into m_inputs, which nothing changes after the constructor, so it holds as
// long as the call object.
const QVariant *ProcCall::input(const QString &name) const
{
    for (auto it = m_inputs.crbegin(); it != m_inputs.crend(); ++it)
        if (it->first == name)
            return &it->second;
    return nullptr;
}

QDateTime ProcCall::now() const { return app ? app->clock().now() : systemClock()->now(); }

QDateTime ProcCall::today() const { return now().date().startOfDay(); }

qint64 ProcCall::actingOp() const { return session ? actingOperator(*session) : -1; }

bool ProcCall::onFile(const char *table, const char *key, qint64 id) const
{
    // An id of 0 or less answers without a query. The table and key names become part of the SQL
    // text and only the id is bound, so the names must be constants of the code, not input.
    return id > 0 && db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?")
                                   .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                               {id})
                             .toLongLong() > 0;
}

bool ProcCall::has(const QString &name) const { return input(name) != nullptr; }

QVariant ProcCall::in(const QString &name) const
{
    // Only an absent parameter throws. One that is present with a null value is returned as it is,
    // and the typed readers below turn it into an empty text or 0.
    const QVariant *v = input(name);
    if (!v)
        throw std::invalid_argument("procedure parameter missing: " + name.toStdString());
    return *v;
}

QString ProcCall::text(const QString &name) const { return in(name).toString(); }
qint64 ProcCall::integer(const QString &name) const { return in(name).toLongLong(); }
double ProcCall::real(const QString &name) const { return in(name).toDouble(); }

ProcedureRegistry &ProcedureRegistry::instance()
{
    // Built on first use, because the static registrars of other source files may run in any order
    // before main.
    static ProcedureRegistry r;
    return r;
}

// Adding a name again, in whatever case, replaces the earlier body.
void ProcedureRegistry::add(const QString &name, ProcFn fn) { m_procs.emplace(name.toLower(), std::move(fn)); }

const ProcFn *ProcedureRegistry::find(const QString &name) const
{
    auto it = m_procs.constFind(name.toLower());
    // The pointer leads into the hash, so it must not be kept across a later add, which may move
    // the entries.
    return it == m_procs.constEnd() ? nullptr : &*it;
}

QStringList ProcedureRegistry::names() const { return m_procs.keys(); }

ProcResult callProcedure(const QString &name, db::Connection &db, const ProcArgs &args, const QString &message,
                         Session *session, AppServer *app)
{
    const ProcFn *fn = ProcedureRegistry::instance().find(name);
    if (!fn)
        throw std::out_of_range("no such procedure: " + name.toStdString());
    return callProcedure(*fn, db, args, message, session, app);
}

ProcResult callProcedure(const ProcFn &fn, db::Connection &db, const ProcArgs &args, const QString &message,
                         Session *session, AppServer *app)
{
    for (const auto &p : args.params()) {
        // The limit is in bytes with wide characters counting 2: at size 20, ten of them pass and
        // eleven, 22 bytes, are refused. Size 0 skips the test.
        if (p.type == ParamType::String && p.size > 0 && textWidth(p.value.toString()) > p.size)
            throw ParameterError(QStringLiteral("%1: the value is longer than %2 bytes").arg(p.name).arg(p.size));
    }
    ProcCall call(db, args, message, session, app);
    // Its SET lists' values read no column that a list withholds from its operator.
    const gate::ScopedWithheld withheld(tables::withheldFrom(session, db));
    ProcResult r;
    // A refusal, any value but 0, still hands back message, outputs and rows. An exception from
    // the body passes through to the caller and no result is made.
    r.ret = fn(call);
    // An overlong message is cut rather than refused, unlike an overlong input.
    r.message = truncateText(call.message, 200);
    r.outputs = call.outputs();
    r.rows = std::move(call.rows);
    return r;
}

} // namespace vendrel::server
