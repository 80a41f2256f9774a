// Stored procedures as server-side C++ over portable SQL. A procedure is called by
// name with named parameters and answers "@Return" (0 done, anything else refuses),
// "@strMsg" (a reason or a note, at most 200 bytes) and its named outputs. It runs
// inside the transaction of the method that called it and never commits itself.
//
// Procedures register themselves once per process:
//   VENDREL_PROCEDURE(aa_example) { ... return 0; }   // body sees `ProcCall &p`
#pragma once

#include "common/rowpacket.h"
#include "platform/db/database.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vendrel::server {

class AppServer;
class Session;

// Declared type of a parameter; a text longer than its size is refused before the
// procedure runs, as the database would refuse it.
enum class ParamType { String, Integer, Float, Bytes, DateTime };

struct ProcParam {
    QString name;        // "@strBillid"
    ParamType type = ParamType::String;
    int size = 0;        // bytes of a string (wide characters count 2); 0: unbounded
    QVariant value;
};

// The inputs of one procedure call, in the order the method creates them.
class ProcArgs {
public:
    ProcArgs &text(const QString &name, const QString &value, int size);
    ProcArgs &integer(const QString &name, qint64 value);
    ProcArgs &real(const QString &name, double value);
    ProcArgs &bytes(const QString &name, const QByteArray &value);
    const std::vector<ProcParam> &params() const { return m_params; }

private:
    std::vector<ProcParam> m_params;
};

// What a procedure body sees.
class ProcCall {
public:
    ProcCall(db::Connection &db, const ProcArgs &args, QString message, Session *session, AppServer *app);

    db::Connection &db;
    const db::Dialect &dialect() const { return db.dialect(); }
    Session *session; // the calling connection (null for administration tasks)
    AppServer *app;
    // The time by the server's clock (the machine's when there is no server).
    QDateTime now() const;
    // The midnight of the server's day: the stamp of a business date (a day column).
    QDateTime today() const;
    // The operator the call acts for, as the maker, auditor or writer columns name him:
    // the acting operator of the session (actingOperator), -1 for the server's own work.
    qint64 actingOp() const;
    // Whether table holds the row whose key column is id (never for an id of 0 or less).
    bool onFile(const char *table, const char *key, qint64 id) const;

    bool has(const QString &name) const;
    QVariant in(const QString &name) const; // throws std::invalid_argument when missing
    QString text(const QString &name) const;
    qint64 integer(const QString &name) const;
    double real(const QString &name) const;

    // "@strMsg": starts as the message left by the call's previous procedure.
    QString message;
    void out(const QString &name, const QVariant &value) { m_outputs.insert(name, value); }
    const QHash<QString, QVariant> &outputs() const { return m_outputs; }

    // Rows of a query procedure (what the provider "DSPClt" hands out afterwards).
    RowPacket rows;

    // Convenience: set the message and answer a refusal value.
    int refuse(const QString &reason, int code = 1)
    {
        message = reason;
        return code;
    }

private:
    const QVariant *input(const QString &name) const;
    // A procedure has a handful of parameters: a list searched from its end (a name
    // given twice counts with its last value) costs less than a hash built per call.
    std::vector<std::pair<QString, QVariant>> m_inputs;
    QHash<QString, QVariant> m_outputs;
};

using ProcFn = std::function<int(ProcCall &)>;

class ProcedureRegistry {
public:
    static ProcedureRegistry &instance();
    void add(const QString &name, ProcFn fn);
    const ProcFn *find(const QString &name) const;
    QStringList names() const;

private:
    QHash<QString, ProcFn> m_procs;
};

struct ProcRegistrar {
    ProcRegistrar(const char *name, ProcFn fn) { ProcedureRegistry::instance().add(QString::fromLatin1(name), std::move(fn)); }
};

#define VENDREL_PROCEDURE(name)                                                                  \
    static int vendrel_proc_##name(::vendrel::server::ProcCall &p);                                \
    static const ::vendrel::server::ProcRegistrar vendrel_proc_reg_##name(#name, vendrel_proc_##name); \
    static int vendrel_proc_##name(::vendrel::server::ProcCall &p)

// The answer of one procedure call.
struct ProcResult {
    int ret = 0;
    QString message;
    QHash<QString, QVariant> outputs;
    RowPacket rows;
    QVariant output(const QString &name) const { return outputs.value(name); }
};

// A parameter value that breaks its declaration (too long, wrong type).
class ParameterError : public std::runtime_error {
public:
    explicit ParameterError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Runs a registered procedure. Throws ParameterError, std::out_of_range (unknown
// name), db::DbError or whatever the body throws.
ProcResult callProcedure(const QString &name, db::Connection &db, const ProcArgs &args, const QString &message,
                         Session *session, AppServer *app);
// The same with the procedure found beforehand (ProcedureRegistry::find), for a
// caller that runs one procedure for many rows.
ProcResult callProcedure(const ProcFn &fn, db::Connection &db, const ProcArgs &args, const QString &message,
                         Session *session, AppServer *app);

} // namespace vendrel::server
