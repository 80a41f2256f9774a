// The login stages of a connection and what they allow, the operator bound to a
// session, operators' rights texts, the connection password, the slowing down of
// repeated failures and the single-use discount approvals.
//
// A session moves Connected -> PasswordChecked (XT_CheckSrvState with the right
// connection password) -> AccountOpen (XT_LoginAccount) -> OperatorIn (XT_LoginOP).
// Before OperatorIn only the login calls and the login dialog's operator list are
// served; a wrong connection password leaves only XT_CheckSrvState.
#pragma once

#include "session.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace vendrel::server {

class AppServer;
class Dispatcher;

// Installs the stage checks and the pre-login operator list on a dispatcher.
void installLoginAdmission(Dispatcher &d);

// The refusal text of a call the session may not make yet, or nothing to let it run.
std::optional<QString> admitCall(const Session &s, int dispid);

// The query number of the login dialog's operator list (staff who may log in).
inline constexpr int kLoginStaffQuery = 35;

// ---------------------------------------------------------------- repeated failures

// Counts consecutive failures per key (an operator, a peer address). After
// kFreeFailures failures a key is blocked for a while that doubles with every further
// failure, up to kMaxBlockMs; a success clears the key.
class FailureThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr qint64 kFirstBlockMs = 1000;
    static constexpr qint64 kMaxBlockMs = 5 * 60 * 1000;

    bool blocked(const QString &key) const;
    void failed(const QString &key);
    void succeeded(const QString &key);
    // For tests: the clock in milliseconds.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

private:
    struct Entry {
        int failures = 0;
        qint64 until = 0;
    };
    qint64 now() const;
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    std::function<qint64()> m_now;
};

FailureThrottle &loginThrottle(AppServer &app);
// Throttle keys.
QString operatorKey(const Session &s, qint64 staffId);
QString peerKey(const Session &s);

// The connection comes from this machine.
bool isLoopback(const Session &s);

// ---------------------------------------------------------------- operators and rights

inline const QString kAdministratorRole = QStringLiteral("系统管理员");

struct OperatorRights {
    QString role;      // "系统管理员", or the names of the ordinary groups joined by "/"
    QString codes;     // the right codes of the groups joined by "-" (empty for administrators)
    bool administrator = false; // member of a group with sysflag 1
};
// The role text and right-code list of an operator. Throws db::DbError.
OperatorRights buildRightsTexts(db::Connection &acc, qint64 staffId);
// Whether any staff member belongs to a group with sysflag 1.
bool anyAdministrator(db::Connection &acc);

// The password check of an operator on the session's account set: typed is the
// password as typed (quotes not doubled). A null stored password accepts anything,
// the empty one only the empty text; an administrator without a password passes
// only from the server machine. Old clear passwords become hashes when they pass.
// While the operator or the peer address is blocked by repeated failures the answer
// is false without a check. Throws db::DbError.
bool checkOperatorPassword(Session &s, qint64 staffId, const QString &typed);

// Binds an operator to the session (stage OperatorIn) and forgets it again.
void bindOperator(Session &s, qint64 staffId, const QString &name, bool administrator, const QString &loginToken);
void dropOperator(Session &s);
// The login token of the session's login record (empty when none).
QString sessionLoginToken(const Session &s);

// The operator a call acts for: always the operator bound to the session, whatever
// id the request names (-1 when none is bound).
qint64 actingOperator(const Session &s);

// ---------------------------------------------------------------- discount approvals

// What a successful XT_DiscAccredit leaves in the session: one approval, taken once.
struct DiscountApproval {
    qint64 authoriserId = -1;
    QString roleText;
    QString rightCodes;
    bool administrator = false;
    QDateTime at;
    bool holds(const QString &rightCode) const;
};
inline constexpr qint64 kApprovalValiditySecs = 30 * 60;

void recordDiscountApproval(Session &s, const DiscountApproval &a);
// The approval of this authoriser, removed from the session; nothing when there is
// none, it names another authoriser or it is older than kApprovalValiditySecs.
std::optional<DiscountApproval> takeDiscountApproval(Session &s, qint64 authoriserId);

} // namespace vendrel::server
