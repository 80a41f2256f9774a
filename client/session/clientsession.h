// The client's one session with VendrelSrv (the data module of the client): the
// connection, the bound call layer, the shared result and status of the main thread,
// the request slots, and the routines that connect, check and log in. Everything but
// call() and fetch() belongs to the main thread; call() and fetch() may also be used
// from a worker thread (the connection serialises the calls).
#pragma once

#include "appsrvdisp.h"
#include "client/common/servercalls.h"
#include "clientstate.h"
#include "common/rowpacket.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>

namespace vendrel::net {
class SocketConnection;
class CallKeys;
class CallRecorder;
}

namespace vendrel::client {

// The twelve process-wide request Variants in which forms build their requests.
struct RequestSlots {
    QVariant ReqPicName, ReqPicData, ReqCreateBillId, ReqMasterInsert, ReqMaster, ReqDetailTables,
        ReqDetailInsertCounts, ReqDetailInserts, ReqDetailUpdateCounts, ReqDetailUpdates, ReqDetailDeleteCounts,
        ReqDetailDeletes;
    // After a bill save: everything but ReqPicName and ReqCreateBillId.
    void clearBatch();
};

// Actions of XT_LoginOP.
enum class LoginAction : int { Logout = -1, Login = 1, Change = 2, Unlock = 3, Resume = 4 };

class ClientSession : public ServerCalls {
public:
    ClientSession();
    ~ClientSession() override;
    ClientSession(const ClientSession &) = delete;
    ClientSession &operator=(const ClientSession &) = delete;

    ClientState &state() { return m_state; }
    const ClientState &state() const { return m_state; }

    // AppSrvDisp: bound while a connection is open, released otherwise.
    AppSrvDisp &disp() { return m_disp; }
    QVariant srvResult;       // SrvResult
    qint32 lastSrvResult = 0; // LastSrvResult
    RequestSlots req;
    qint64 currentStaffId() const { return m_state.op.staffId; }

    // ---- ServerCalls (any thread)
    CallStatus call(int dispid, QVariantList &args, QString *error = nullptr) override;
    bool fetch(const QString &provider, RowPacket *out, QString *error = nullptr) override;
    bool fetchColumns(const QString &provider, RowColumns *out, QString *error = nullptr) override;
    // The rows of "DSPClt" come in the call's own answer (the server writes them behind it).
    CallStatus callThenFetchColumns(int dispid, QVariantList &args, const QString &provider,
                                    const std::function<bool()> &wanted, RowColumns *rows, bool *rowsRead,
                                    QString *error = nullptr, QString *rowsError = nullptr) override;
    // The reads go out together on the connection: one round trip.
    void readAll(QList<ListRead> &reads) override;

    // ---- connection
    // Time-outs of new connections (ms).
    void setTimeouts(int connectMs, int callMs);
    // The open connection (null when there is none), for the print library, which
    // makes its own calls on it.
    std::shared_ptr<net::SocketConnection> connection() const
    {
        std::lock_guard lock(m_connMutex);
        return m_conn;
    }
    bool connected() const;
    // The requests and round trips of this session's connections, for the tests that
    // pin what an action costs over a slow link.
    net::CallRecorder &callRecorder() { return *m_recorder; }
    // Closes the connection and releases AppSrvDisp (a fresh, unconnected session).
    void disconnect();
    // Opens a new connection to serverAddress:serverPort and binds AppSrvDisp,
    // without the server check. False with the reason.
    bool open(QString *error = nullptr);

    enum class ConnectOutcome { Ok, Unreachable, ServiceStopped, BadPassword };
    // Always starts from a new connection; checks the server with XT_CheckSrvState
    // and fills serverStarted, serverPasswordOk and serverVersion. On every failure
    // the session is left unconnected.
    ConnectOutcome connectAndCheck(QString *detail = nullptr);
    // The message shown for an outcome (empty for Ok).
    static QString connectMessage(ConnectOutcome o);

    // AA_CheckConn: true when the server answered (whatever its status); false sets
    // connectionLost. lastSrvResult gets the status.
    bool checkConnection();

    // ---- logins (throw ServerCallError when the call never ran)
    struct AccountAnswer {
        qint32 status = 0;
        int kind = 0;
        QString name;
        QString message;
    };
    // XT_LoginAccount; lastSrvResult := status; srvResult holds the result.
    AccountAnswer loginAccount(int accountSetId);
    // XT_LoginSrv 0 and the rows of "DSPSrv" (sysinfoid, accountname). False (and no
    // rows) when either fails.
    bool accountSets(RowPacket *out);

    struct OperatorAnswer {
        qint32 status = 0;
        int outcome = 3;
        QString message;
        QString roleText;
        QString rightCodes;
        qint64 provinceId = kFallbackWorkProvinceId;
        qint64 cityId = kFallbackWorkCityId;
        bool administrator = false;
        QString resumeSecret; // login, change, an unlock that recorded a login: continues it after a reconnect
    };
    // The LoginRequest of an action (bounds 0..9, or 0..10 when wide).
    QVariantList loginRequest(LoginAction action, qint64 chosenId, const QString &password, const QString &chosenName,
                              const QString &newToken, bool wide = false) const;
    OperatorAnswer loginOperator(const QVariantList &request);
    // Logs the current operator out; failures (also a lost connection) are ignored.
    void logout(bool wide = false);
    // Continues the current operator's login on this (new) connection with the
    // login token and the resume secret of the login; nothing is asked of the user.
    OperatorAnswer resume();

    // The staff who may log in: AA_Query 35 ("a.loginflag=1 and a.useflag=0"), then
    // "DSPClt" (staffid, name). False when the list cannot be read.
    struct Staff {
        qint64 id = 0;
        QString name;
    };
    bool staffList(QVector<Staff> *out);
    // Reads the logged-in operator's department, discounts, scopes and store
    // (queries 35, 153 and 146); values it cannot read stay as they were.
    void readOperatorRecord();

    struct AccreditAnswer {
        qint32 status = 0;
        QString roleText;
        QString rightCodes;
        bool administrator = false;
        QString message;
    };
    // mode: the dialog's (0-2 a lent discount, 3 a reprint, 4 a sale below the minimum
    // price); the server keeps the approval for that purpose only.
    AccreditAnswer discAccredit(qint64 staffId, const QString &password, int mode = 0);
    // One AA_Query (all rows) and its rows through "DSPClt". False when the query
    // failed or the rows could not be read.
    bool runQuery(int queryNumber, const QString &condition, RowPacket *out);

    // Shown by CheckServerConnection(true) when the connection is lost; answers
    // whether the connection came back. Installed by the login dialogs.
    std::function<bool(ClientSession &)> reconnectUi;
    // Told on the main thread when a call or a fetch finds the open connection broken
    // (the server went away); connectionLost is set before. The main window offers
    // the reconnect here. Calls that fail while it runs do not call it again.
    std::function<void(ClientSession &)> connectionBroken;

private:
    void reportBroken();
    // The connection, or null with the reason.
    std::shared_ptr<net::SocketConnection> liveConnection(QString *error) const;
    template <typename Rows>
    bool fetchWith(const QString &provider, Rows *out, QString *error,
                   bool (net::SocketConnection::*get)(const QString &, Rows *, QString *));
    ClientState m_state;
    bool m_reportingBroken = false;
    AppSrvDisp m_disp;
    mutable std::mutex m_connMutex; // guards m_conn (the pointer, not the calls)
    std::shared_ptr<net::SocketConnection> m_conn;
    // The request keys of this session's calls, kept across its connections: a save
    // sent again after its answer was lost carries its first key.
    std::shared_ptr<net::CallKeys> m_callKeys;
    std::shared_ptr<net::CallRecorder> m_recorder;
    int m_connectMs = 5000;
    int m_callMs = 120000;
};

// The flag of a result element that answers yes/no as "1"/"0".
bool resultFlag(const QVariant &result, int i);

} // namespace vendrel::client
