// SPDX-License-Identifier: GPL-3.0-or-later
#include "directlogin.h"

#include "client/session/clientsession.h"
#include "client/session/netutil.h"
#include "common/protocol.h"

#include <QFile>

namespace vendrel::client {

bool openFirstAccountSet(ClientSession &s, QString *why)
{
    if (s.connectAndCheck(why) != ClientSession::ConnectOutcome::Ok)
        return false;
    const auto acc = s.loginAccount(0);
    if (acc.status != S_OK_) {
        *why = QStringLiteral("account set: ") + acc.message;
        return false;
    }
    s.state().accountSetName = acc.name;
    return true;
}

bool logInOperator(ClientSession &s, qint64 staffId, const QString &name, const QString &password, QString *why)
{
    ClientState &st = s.state();
    st.op.sessionToken = NewLoginToken();
    const auto a = s.loginOperator(s.loginRequest(LoginAction::Login, staffId, password, name, {}));
    if (a.status != S_OK_) {
        *why = QStringLiteral("operator: ") + a.message;
        return false;
    }
    st.op.staffId = staffId;
    st.op.name = name;
    st.op.roleText = a.roleText;
    st.op.rightCodes = a.rightCodes;
    st.op.administrator = a.administrator;
    st.op.resumeSecret = a.resumeSecret;
    st.op.defaultProvinceId = a.provinceId;
    st.op.defaultCityId = a.cityId;
    return true;
}

std::optional<QStringList> readFormsFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line).section(QLatin1Char('#'), 0, 0).trimmed();
        if (!l.isEmpty())
            out << l;
    }
    return out;
}

} // namespace vendrel::client
