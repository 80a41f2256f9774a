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
// An operator who has left, may no longer log in or was deleted since his login is
// served the login calls alone (reads and writes alike are refused with the methods'
// default texts), until he logs out or his flags allow him again.
std::optional<QString> admitCall(Session &s, int dispid);

// The query number of the login dialog's operator list (staff who may log in).
inline constexpr int kLoginStaffQuery = 35;

// ---------------------------------------------------------------- repeated failures

// Failure counts by key, in a table of bounded size. A key is blocked after
// freeFailures failures for firstBlockMs, doubling with every further failure up to
// maxBlockMs. A key that holds no block and has not failed for forgetMs is forgotten.
// A full table first drops forgotten keys, then the least recently failed keys that
// hold no block, and blocked keys only when nothing else is left: never all at once.
// Times are steady milliseconds. Not thread-safe (LoginThrottle guards it).
struct FailurePolicy {
    int freeFailures = 5;
    qint64 firstBlockMs = 1000;
    qint64 maxBlockMs = 5 * 60 * 1000;
    qint64 forgetMs = 15 * 60 * 1000;
    int capacity = 20000;
};

class FailureTable {
public:
    using Policy = FailurePolicy;
    explicit FailureTable(const Policy &p) : m_p(p) {}

    // Milliseconds left of the key's block at now (0: not blocked).
    qint64 blockedFor(const QString &key, qint64 now) const;
    // The key's failures that still count at now.
    int failures(const QString &key, qint64 now) const;
    // Counts one failure at now and answers the key's failures.
    int failed(const QString &key, qint64 now);
    void clear(const QString &key) { m_entries.remove(key); }
    // Starts a check of the key unless the failures it counts and the checks of it under way
    // already take every free failure (past a block: unless one is under way): 0 when it
    // started, else the milliseconds to wait.
    // Checks sent at once would otherwise all pass the block that none of them has yet
    // earned. Every started check ends (endCheck) after its failure or pass is counted.
    qint64 startCheck(const QString &key, qint64 now);
    void endCheck(const QString &key);
    // Whether a refusal of the key at now, for refusedForMs, is to be told (written to the
    // error log): the first of a block, and of other refusals one for each refusedForMs, so
    // that a guesser who keeps trying does not fill the log. Kept in a table of the same size.
    bool tellRefusal(const QString &key, qint64 now, qint64 refusedForMs);
    int size() const { return int(m_entries.size()); }

private:
    struct Entry {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 until = 0;
    };
    bool forgotten(const Entry &e, qint64 now) const;
    void makeRoom(qint64 now);
    Policy m_p;
    QHash<QString, Entry> m_entries;
    QHash<QString, int> m_checks; // checks under way
    QHash<QString, qint64> m_told; // refusals told: until when the next goes untold
};

// The slowing down of login attempts, one per server.
// - Operator passwords count per (account set, operator, address): after the free
//   failures only that pair is refused for a while, without a check. The operator's
//   failures from every address together slow down each further check of his
//   password, wherever it comes from, by a delay that grows and is capped at
//   kMaxDelayMs: a guesser elsewhere never locks him out.
// - Connection passwords count per address, only while the server has one: a right
//   one always passes; wrong ones beyond the free failures are answered late.
// - Resume secrets count per address like operator passwords.
// An address is the peer's IPv4 address, or the /64 prefix of an IPv6 one. Times are
// steady milliseconds of the server's clock. Thread-safe.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr qint64 kFirstDelayMs = 250;
    static constexpr qint64 kMaxDelayMs = 4000;

    struct Verdict {
        qint64 refusedForMs = 0; // > 0: refused without a check; may try again after this
        qint64 delayMs = 0;      // answer no sooner than this
        bool tell = false;       // a refusal to be written to the error log (FailureTable::tellRefusal)
        bool busy = false;       // refused only because other checks of the key are under way, not blocked
        bool refused() const { return refusedForMs > 0; }
    };
    struct Limits {
        FailurePolicy pairs;     // (account set, operator, address)
        FailurePolicy operators; // (account set, operator), for the delay only
        FailurePolicy addresses; // connection passwords, for the delay only
        FailurePolicy resumes;   // resume secrets by address
    };
    LoginThrottle();
    explicit LoginThrottle(const Limits &limits);

    // A check that is not refused is under way until operatorCheckEnded (on every way out of
    // the check, after its failure or pass was counted).
    Verdict beforeOperatorCheck(const QString &accountSet, qint64 staffId, const QString &peer, qint64 now);
    // Answers the delay of the failed check's answer.
    qint64 operatorFailed(const QString &accountSet, qint64 staffId, const QString &peer, qint64 now);
    void operatorPassed(const QString &accountSet, qint64 staffId, const QString &peer);
    void operatorCheckEnded(const QString &accountSet, qint64 staffId, const QString &peer);

    // A check that is not refused is under way until resumeCheckEnded.
    Verdict beforeResume(const QString &peer, qint64 now);
    void resumeFailed(const QString &peer, qint64 now);
    void resumePassed(const QString &peer);
    void resumeCheckEnded(const QString &peer);

    // Answers the delay of the failed check's answer.
    qint64 connectionPasswordFailed(const QString &peer, qint64 now);
    void connectionPasswordPassed(const QString &peer);

    // Whether a refusal of a pair (tell set) whose operator does not exist or may not log in is to be told: the first
    // of each address in the longest block. Ids cost a guesser nothing; each new one would earn its own line.
    bool tellUnknownOperatorRefusal(const QString &peer, qint64 now);

    // Whether a failure of an account-set login at now is to be written to the error log:
    // the first of its key (the account set and the kind of failure), then one for each
    // kAccountLoginQuietMs, so that a client that calls again and again, before any
    // operator login, does not fill the day's log with the same line.
    static constexpr qint64 kAccountLoginQuietMs = 60 * 1000;
    bool tellAccountLoginFailure(const QString &key, qint64 now);

    // The delay that failures beyond the free ones earn.
    static qint64 delayFor(int failures);

private:
    mutable std::mutex m_mutex;
    FailureTable m_pairs, m_operators, m_addresses, m_resumes;
    FailureTable m_unknownTold; // refusals told by address (tellUnknownOperatorRefusal)
    FailureTable m_accountLoginTold; // account-set login failures told (tellAccountLoginFailure)
    qint64 m_unknownQuietMs;
};

// The address a peer is counted under: IPv4 as it is (also when seen through an IPv6
// socket), IPv6 by its /64 prefix.
QString throttleAddress(const QString &peer);

LoginThrottle &loginThrottle(AppServer &app);

// Failed checks a connection may make before it is closed.
inline constexpr int kFailuresPerConnection = 5;
// Counts a failed check of the session's connection; the fifth closes it after its answer.
void countFailedCheck(Session &s);

// "Too many failures" with the seconds to wait.
QString tooManyFailuresText(qint64 retryAfterMs);
// What a refused check tells the clerk: the block his failures earned, or (busy) that
// checks of the same operator from the same address are already under way, as when
// several logins are sent at once and none has failed.
QString refusedCheckText(qint64 retryAfterMs, bool busy);

// The connection comes from this machine.
bool isLoopback(const Session &s);

// ---------------------------------------------------------------- operators and rights

inline const QString kAdministratorRole = QStringLiteral("系统管理员");

struct OperatorRights {
    QString role;      // "系统管理员", or the names of the ordinary groups joined by "/"
    QString codes;     // the right codes of the groups joined by "-" (empty for administrators)
    bool administrator = false; // member of a group with sysflag 1
};
// The role text and right-code list of an operator: the codes of the groups he is a
// member of that still exist. Throws db::DbError.
OperatorRights buildRightsTexts(db::Connection &acc, qint64 staffId);
// Removes the codes and memberships of groups that no longer exist (a group's delete
// takes them along). Throws db::DbError.
void dropDeletedGroupRows(db::Connection &acc);
// Whether any staff member belongs to a group with sysflag 1.
bool anyAdministrator(db::Connection &acc);

// ---------------------------------------------------------------- the last administrator

// The refusal of a write that would leave an account set without an administrator.
inline const QString kLastAdministratorText = QStringLiteral("不能删除、停用或取消登录最后一个系统管理员！");

// Staff who may log in and belong to a group with sysflag 1.
qint64 activeAdministrators(db::Connection &acc);

// The table registry holds every write to the staff and rights tables to the rule
// that an account set keeps at least one active administrator (server/schema/staff.cpp).

// Staff who may log in: useflag 0 and loginflag set.
bool mayLogIn(db::Connection &acc, qint64 staffId);

// The first-administrator bootstrap of an account set, recorded once when the set is
// made: open only for a set made without an administrator, closed for good at the
// first login that finds one. No later emptiness of the staff or rights tables opens
// it again.
bool administratorBootstrapOpen(db::Connection &acc);
void closeAdministratorBootstrap(db::Connection &acc);

// What a password check answers.
struct PasswordCheck {
    enum class Outcome { Accepted, Wrong, TooManyFailures };
    Outcome outcome = Outcome::Wrong;
    qint64 retryAfterMs = 0; // TooManyFailures: how long the pair stays refused
    bool busy = false;       // TooManyFailures only because other checks of the pair are under way
    bool accepted() const { return outcome == Outcome::Accepted; }
};

// The password check of an operator on the session's account set: typed is the
// password as typed (quotes not doubled). A null stored password accepts anything,
// the empty one only the empty text; an administrator without a password passes
// only from the server machine; an operator who may not log in fails like an unknown
// one. Old clear passwords become hashes when they pass. While the (account set,
// operator, address) pair is blocked the answer is TooManyFailures without a check,
// and the first such answer of a block writes one error-log line with logCode (of an
// operator who does not exist or may not log in, only the first of the address in the
// longest block).
// Failures count on the connection (countFailedCheck) and may set the session's
// answer delay. Throws db::DbError.
PasswordCheck checkOperatorLogin(Session &s, qint64 staffId, const QString &typed, int logCode);

// Binds an operator to the session (stage OperatorIn) and forgets it again. readAt:
// the rights generation (tables::rightsGeneration) taken before the login read the
// operator's flags and groups, so that a change committed while the login ran is
// read again at his first call; 0 takes the current one.
void bindOperator(Session &s, qint64 staffId, const QString &name, bool administrator, const QString &loginToken,
                  quint64 readAt = 0);
void dropOperator(Session &s);
// The SMS agent's login: binds the session as its account set's agent (stage AgentIn);
// the newest agent of a set is the one whose queue actions count.
void bindSmsAgent(Session &s);
// Whether the session is the newest agent bound for its account set.
bool isNewestSmsAgent(const Session &s);
// The messages the set's agents took and have not reported on, by the connection that took them: noted at a take,
// forgotten at the report on it.
void noteSmsClaim(const Session &s, qint64 smsId);
void forgetSmsClaim(const Session &s, qint64 smsId);
// Whether the set's newest agent took the message and has not reported on it.
bool claimedByNewestSmsAgent(const Session &s, qint64 smsId);
// The login token of the session's login record (empty when none).
QString sessionLoginToken(const Session &s);
// A login record was closed by a logout or a change of operator (its logout time set): a
// connection still bound under its token, as one the client left open elsewhere, serves
// its operator no more from its next call on (only the login calls, as after a logout
// there). Counted for the whole process.
void loginRecordClosed(AppServer &app);

// The operator a call acts for: always the operator bound to the session, whatever
// id the request names (-1 when none is bound).
qint64 actingOperator(const Session &s);

// ---------------------------------------------------------------- discount approvals

// What a successful XT_DiscAccredit leaves in the session: an approval of its purpose,
// taken once. One operator's windows each keep their own: a proof in one sales window
// neither replaces nor is spent by another window's proof of the same purpose. The
// purpose follows the dialog's mode: a lent lowest discount (modes 0 to 2), a sale
// below the minimum price (mode 4), a reprint (mode 3).
enum class ApprovalPurpose { LowestDiscount = 1, BelowMinimumPrice = 2, Reprint = 3 };
ApprovalPurpose approvalPurposeOfMode(int dialogMode);
struct DiscountApproval {
    qint64 authoriserId = -1;
    QString roleText;
    QString rightCodes;
    bool administrator = false;
    QDateTime at;
    ApprovalPurpose purpose = ApprovalPurpose::LowestDiscount;
    bool holds(const QString &rightCode) const;
};
inline constexpr qint64 kApprovalValiditySecs = 30 * 60;

void recordDiscountApproval(Session &s, const DiscountApproval &a);
// An approval of this authoriser for the purpose (his oldest), removed from the
// session; nothing when he has none younger than kApprovalValiditySecs, or when he may
// no longer log in (left, login taken away, deleted: the approval is spent all the
// same). Its role, codes and administrator flag are his as they are now. Approvals of
// other authorisers and of other purposes stay. Throws db::DbError.
std::optional<DiscountApproval> takeDiscountApproval(Session &s, qint64 authoriserId,
                                                     ApprovalPurpose purpose = ApprovalPurpose::LowestDiscount);
// The authoriser of the session's newest approval for the purpose, -1 when there is
// none (a step that names no authoriser, as a reprint, takes the approval of whoever
// gave it just before).
qint64 approvalAuthoriser(const Session &s, ApprovalPurpose purpose);

} // namespace vendrel::server
