// Pieces shared by the service-order, work-order and office methods: the change-log
// text, the detail row lists of a grid save, and the bookkeeping of how a write
// failed (a refusal answers a default text of its own kind, an error another one).
#pragma once

#include "server/core/frame.h"
#include "server/core/servicerules.h"

#include <QStringList>
#include <functional>

namespace vendrel::server::service {

// A change-log text built from fragments such as "【新增】技术员、", in the order the
// writes happen; text() drops the trailing "、" (one whole character).
class ChangeLog {
public:
    void add(const QString &fragment) { m_text += fragment; }
    bool isEmpty() const { return m_text.isEmpty(); }
    QString text() const
    {
        return m_text.endsWith(QStringLiteral("、")) ? m_text.chopped(1) : m_text;
    }

private:
    QString m_text;
};

// A request array parameter that may also come as an empty Variant (a grid with no
// changes): an empty array then.
inline Request optionalArray(const CallContext &c, int arg)
{
    if (arg < int(c.args.size()) && (c.args[arg].isNull() || !c.args[arg].isValid()))
        return Request();
    return c.request(arg);
}

// One row array of a grid save read from front to back; a missing element throws
// MalformedRequest, which fails the write (rolled back and logged).
class RowCursor {
public:
    explicit RowCursor(Request r) : m_r(std::move(r)) {}
    QString next() { return m_r.text(m_pos++); }
    void skip(int n)
    {
        for (int i = 0; i < n; ++i)
            (void)next();
    }

private:
    Request m_r;
    int m_pos = 0;
};

// How a write ended, for methods whose default text depends on it.
enum class Ending { Done, Refused, Failed };

// Wraps a write body so that the caller learns whether it was refused or failed.
inline std::function<void(WriteTx &)> noting(Ending &ending, std::function<void(WriteTx &)> body)
{
    return [&ending, body = std::move(body)](WriteTx &tx) {
        ending = Ending::Done;
        try {
            body(tx);
        } catch (const Refusal &) {
            ending = Ending::Refused;
            throw;
        } catch (...) {
            ending = Ending::Failed;
            throw;
        }
    };
}

// An input/output parameter after the call: what the rule wrote, else what went in.
inline QVariant inout(const ProcResult &r, const QString &name, const QVariant &in)
{
    auto it = r.outputs.constFind(name);
    return it == r.outputs.constEnd() ? in : *it;
}

// Single quotes doubled by the client for an SQL literal, turned back into one.
inline QString unquoteSql(QString s)
{
    s.replace(QStringLiteral("''"), QStringLiteral("'"));
    return s;
}

} // namespace vendrel::server::service
