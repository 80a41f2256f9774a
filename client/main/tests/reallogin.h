// A client logged in at a real server on loopback: the server core on a thread of its
// own, the client's files in a temporary folder, the session through the account set
// and the operator login, ready for a main window over it.
#pragma once

#include "client/main/mainwindow.h"
#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "client/session/netutil.h"
#include "common/protocol.h"
#include "platform/db/database.h"
#include "platform/testing/serverthread.h"
#include "server/core/testing/serverfixture.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace vendrel::client::testing {

using vendrel::server::testing::ServerFixture;

// A client logged in as operator 1 (administrator) at a real server on loopback.
struct RealLogin {
    std::unique_ptr<ServerFixture> fx;
    std::unique_ptr<vendrel::testing::ServerThread> host;
    QTemporaryDir dir;
    std::unique_ptr<LocalFiles> files;
    ClientSession s;
    ClientSession::AccountAnswer account;
    QString why;
    // Runs on the prepared account set before the client logs in.
    std::function<void()> beforeLogin;

    bool start()
    {
        ServerFixture::Options o;
        o.openAccount = false;
        o.operatorIn = false;
        fx = ServerFixture::create(db::Backend::SQLite, o, &why);
        if (!fx)
            return false;
        fx->prepareForLogin(QStringLiteral("pw"));
        if (beforeLogin)
            beforeLogin();
        host = fx->startHost();
        files = std::make_unique<LocalFiles>(dir.path(), dir.filePath(QStringLiteral("secrets")));
        files->open();
        auto &st = s.state();
        st.programFolder = dir.path();
        st.serverAddress = QStringLiteral("127.0.0.1");
        st.serverPort = host->port();
        s.setTimeouts(2000, 10000);
        if (s.connectAndCheck(&why) != ClientSession::ConnectOutcome::Ok)
            return false;
        account = s.loginAccount(0);
        if (account.status != S_OK_)
            return why = account.message, false;
        st.accountSetName = account.name;
        st.op.sessionToken = NewLoginToken();
        const auto a =
            s.loginOperator(s.loginRequest(LoginAction::Login, 1, QStringLiteral("pw"), QStringLiteral("x"), {}));
        if (a.status != S_OK_)
            return why = a.message, false;
        st.op.staffId = 1;
        st.op.name = QStringLiteral("管理员");
        st.op.roleText = a.roleText;
        st.op.rightCodes = a.rightCodes;
        st.op.administrator = a.administrator;
        st.op.resumeSecret = a.resumeSecret;
        st.op.defaultProvinceId = a.provinceId;
        st.op.defaultCityId = a.cityId;
        st.serverConnected = true;
        st.mainWindowUp = true;
        return true;
    }
    std::unique_ptr<db::Connection> accountDb()
    {
        return db::Connection::open(fx->app().databaseSettings(fx->accountDbName()),
                                    db::uniqueConnectionName(QStringLiteral("rl")));
    }
    std::unique_ptr<TForm_main> open()
    {
        TForm_main::Options opt;
        opt.showLoadingWindow = false;
        auto w = std::make_unique<TForm_main>(s, *files, opt);
        w->show();
        return w;
    }
};

} // namespace vendrel::client::testing
