/*
 * Counts the connection with the app for as long as the session lives, and remembers which account
 * set it has open. No connection is kept here: account() asks the app for one at each call.
 */
#include "session.h"

#include "appserver.h"

namespace vendrel::server {

Session::Session(AppServer &a, quint64 i, QString peer, quint16 port)
    : app(a), id(i), peerAddress(std::move(peer)), peerPort(port)
{
    app.addClient(+1);
}

Session::~Session()
{
    app.clearLoggedIn(this);
    closeAccount();
    app.addClient(-1);
}

db::Connection &Session::account()
{
    if (!m_hasAccount)
        throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("no account set is open on this connection"));
    // A set deleted meanwhile is not made again as an empty file by the next call.
    return app.existingConnection(m_account);
}

void Session::openAccount(const db::ConnectionSettings &s, int accountId, const QString &dbName)
{
    // The old set is closed first, so if existingConnection throws, the session is left with none
    // open.
    closeAccount();
    app.existingConnection(s);
    m_account = s;
    m_hasAccount = true;
    m_accountId = accountId;
    m_accountDb = dbName;
}

void Session::closeAccount()
{
    m_hasAccount = false;
    m_account = {};
    m_accountId = -1;
    m_accountDb.clear();
    // The last read's rows go with the set; querySrv and the login state stay.
    queryClt = {};
}

} // namespace vendrel::server
