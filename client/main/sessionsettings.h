// The account set's business settings and the company record, read at login into
// client-wide copies that every form consults. NULL columns read as false, 0 or the
// empty text; a failed read leaves everything at those values.
#pragma once

#include "client/common/clock.h"
#include "client/common/servercalls.h"

#include <QDate>
#include <QString>
#include <functional>

namespace vendrel::client {

struct SessionSettings {
    bool printview = false;
    double salerate = 0;
    double purchaserate = 0;
    int sysidlemin = 0;
    int repairtimelimit = 0;
    int installtimelimit = 0;
    QString repairremark;
    QString installremark;
    QString saleremark;
    bool hidezerostock = false;
    bool showbarcode = false;
    bool defaultprint = false;
    bool installrefersale = false;
    bool selectstore = false;
    bool autorefreshdata = false;
    bool irneedvisit = false;
    bool saleshop = false;
    bool showprompt = false;
    bool royaltydisplay = false;
    bool notnullsn = false;
    QString initializationdate;
    bool twocost = false;
    bool promotionplan = false;
    bool allowenddateedit = false;
    bool hidenegativestock = false;
    QString memberuser;
    // The member password at the provider's portal is never read into the client; only
    // whether one is stored.
    bool memberPasswordStored = false;
};

struct CompanyRecord {
    QString username; // company name
    QString phone;
    QString fax;
    QString zip;
    QString adr;
    QString linkman;
};

SessionSettings &sessionSettings();
CompanyRecord &companyRecord();

struct LoadOutcome {
    bool settingsRead = false;
    bool companyRead = false;
    bool workDateRefreshed = false; // AA_UpdateDate was sent
};

// Query 107 into the shared row set CltCDS2 and the settings, XT_LoginSrv 1 and the
// company row of "DSPSrv", then the work date when initializationdate is not the
// server's today (query 1330; `today`, the workstation's, only when the server does not
// tell its day). Replaces every value (nothing is merged).
LoadOutcome LoadSessionSettings(const QDate &today = workstationToday());
// The reads of LoadSessionSettings as it makes them, the company row with its call (for
// a ReadAhead).
QList<ListRead> sessionSettingsReads();

// AA_UpdateDate [0, CurrentStaffId]: the server brings the account set's daily work
// forward. Shows the server's message ("提示") on a refusal, "刷新失败！" when the call
// never ran. Answers whether it succeeded.
bool RefreshWorkDate(QWidget *parent = nullptr);

} // namespace vendrel::client
