// The program-wide values of the client: where the server is, what the last server
// check answered, which account set and which operator are in, and the flags of the
// connection and login. Main thread only.
#pragma once

#include "common/workregion.h"

#include <QString>
#include <QtGlobal>

namespace vendrel::client {

inline constexpr qint64 kClientVersion = 2013111301;
inline constexpr int kClientSchemaVersion = 93;
inline constexpr const char *kAppTitle = "Norvale客户端v3.3";

struct OperatorState {
    qint64 staffId = 0;       // CurrentStaffId
    QString name;             // OperatorName
    QString roleText;         // OperatorRoleText
    QString rightCodes;       // OperatorRightCodes, 7-digit codes joined by "-"
    bool administrator = false; // explicit flag of the login result, never read from the role text
    QString sessionToken;     // key of the server's login record
    QString resumeSecret;     // given by the server at login; continues the login on a
                              // new connection. Kept in memory only, never stored or logged.
    // Ids of the division list city.db (an imported list's are twelve-digit codes).
    qint64 defaultProvinceId = kFallbackWorkProvinceId;
    qint64 defaultCityId = kFallbackWorkCityId;
    qint64 departmentId = 0;
    QString departmentName;
    double lowDiscount1 = 0;
    double lowDiscount2 = 0;
    bool departmentScoped = false;
    bool storeScoped = false;
    qint64 storeId = 0;
    QString storeName;

    // Forgets the operator's record (department, discounts, scopes, default store), as
    // read after a login, so that what a new login cannot read of his stays empty.
    void forgetRecord()
    {
        const OperatorState none;
        departmentId = none.departmentId;
        departmentName = none.departmentName;
        lowDiscount1 = none.lowDiscount1;
        lowDiscount2 = none.lowDiscount2;
        departmentScoped = none.departmentScoped;
        storeScoped = none.storeScoped;
        storeId = none.storeId;
        storeName = none.storeName;
    }
};

struct ClientState {
    QString programFolder;

    // Where the server is.
    QString serverAddress;
    quint16 serverPort = 3002;
    QString connectionPassword; // never logged or shown
    bool ipServiceOn = false;
    QString ipServiceUserId;
    QString ipServiceAuthCode;  // never logged or shown
    QString directoryUrl;       // the address directory's base URL (config.ini)

    QString localHostName;
    QString clientAddress;

    // The last server check.
    int serverStarted = 0;
    int serverPasswordOk = 0;
    qint64 serverVersion = 0;

    bool serverConnected = false;
    bool accountSetLoggedIn = true;
    bool operatorLoggedIn = true;
    bool mainWindowUp = false;
    bool connectionLost = false;

    int currentAccountSetId = 0;
    QString accountSetName;

    OperatorState op;

    QString welcomeText1;
    QString welcomeText2;
    void setWelcomeTexts()
    {
        welcomeText1 = QStringLiteral("欢迎使用");
        welcomeText2 = QStringLiteral("欢迎使用");
    }
};

} // namespace vendrel::client
