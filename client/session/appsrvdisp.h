// The client's call layer: one method per server method, each calling by its fixed
// DISPID through ServerCalls. Variant parameters are passed by reference and come back
// as the server left them (the out parameters hold the server's answer); INT
// parameters are plain integers. Every method answers the server's status (0 success,
// anything else failure). A call that never ran on the server (not connected,
// connection lost, time-out, a request the server could not read) throws
// ServerCallError, which the call site's guard turns into its own failure text.
//
// The layer keeps no state of its own: SrvResult and LastSrvResult belong to the
// caller (the session keeps the main thread's pair), so a worker thread may use the
// same object with a result Variant of its own.
#pragma once

#include "client/common/servercalls.h"

#include <QVariant>
#include <stdexcept>

namespace vendrel::client {

class ServerCallError : public std::runtime_error {
public:
    ServerCallError(CallStatus status, const QString &text);
    CallStatus status() const { return m_status; }
    QString text() const { return m_text; }
    // The connection is gone (as opposed to a call the server refused to read).
    bool broken() const { return noAnswer(m_status); }
    // ... and the call never reached the server, so it surely did not run.
    bool unsent() const { return m_status == CallStatus::Unsent; }
    // What the operator is told: text() is the transport's own reason, in English.
    QString shownText() const;

private:
    CallStatus m_status;
    QString m_text;
};

// A request array with bounds 0..n: n + 1 empty texts.
QVariantList requestArray(int n);
// A request array of the given values; numbers become their decimal text.
QVariantList requestArray(std::initializer_list<QVariant> values);
// Element i of a result array as text ("" when missing).
QString resultText(const QVariant &result, int i);
// Element i as an integer (0 when missing or not a number).
qint64 resultInt(const QVariant &result, int i);

class AppSrvDisp {
public:
    AppSrvDisp() = default;
    explicit AppSrvDisp(ServerCalls *calls) : m_calls(calls) {}
    void bind(ServerCalls *calls) { m_calls = calls; }
    void release() { m_calls = nullptr; }
    bool bound() const { return m_calls != nullptr; }

    using V = QVariant;

    qint32 AA_Insert1(V &vInData, V &vResult);                                   // 301
    qint32 AA_Update1(V &vInData, V &vResult);                                   // 302
    qint32 AA_Delete1(V &vInData, V &vResult);                                   // 303
    qint32 AA_Query(V &vInData, V &vResult);                                     // 304
    qint32 AA_Tree1(int iFlag, V &vInsertData, V &vUpdateData, V &vDeleteData, V &vResult); // 305
    qint32 AA_Insert2(V &vInData, V &vResult);                                   // 306
    qint32 AA_MutliTB(int iUpdateFlag, int iUpdateMaster, V &vPicName, V &vPicData, V &vCreateBiilid,
                      V &vMasterInsert, V &vMasertUpdate, int iDetailTbCount, V &vDetailTbName,
                      V &vDetailInsertCount, V &vDetailInsert, V &vDetailUpdateCount, V &vDetailUpdate,
                      V &vDetailDeleteCount, V &vDetailDelete, V &vResult);      // 307
    qint32 AA_ViewPic(V &vInData, V &vPicData, V &vResult);                      // 308
    qint32 XT_CreateBill(V &vInData, V &vResult);                                // 309
    qint32 AA_NoPassDelBill(V &vInData, V &vResult);                             // 310
    qint32 AA_EditBill(V &vMaster, V &vDetailInsert, V &vDetailUpdate, V &vDetailDelete, V &vResult); // 311
    qint32 XT_SearchSet(V &vInData, V &vResult);                                 // 312
    qint32 AA_GetPrice(V &vInData);                                              // 313
    qint32 AA_Insert3(V &vInData);                                               // 314
    qint32 AC_EditBill(V &vMaster, V &vDetail, V &vResult);                      // 315
    qint32 ISRP_CreateBill(V &vMaster, V &vDetail1, V &vDetail2, V &vResult);    // 316
    qint32 DP_EditBill1(V &vMaster, V &vDetailInsertCount, V &vDetailInsert, V &vDetailUpdateCount,
                        V &vDetailUpdate, V &vDetailDeleteCount, V &vDetailDelete, V &vResult); // 317
    qint32 ISRP_EditBill(V &vInData, V &vResult);                                // 318
    qint32 ISRP_Charge(V &vMaster1, V &vMaster2, V &vResult);                    // 319
    qint32 DP_EditBill2(V &vMaster, V &vDetailInsertCount, V &vDetailInsert, V &vDetailUpdateCount,
                        V &vDetailUpdate, V &vDetailDeleteCount, V &vDetailDelete, V &vResult); // 320
    qint32 AA_EditPic(V &vInData, V &vPicData, V &vResult);                      // 321
    qint32 RP_BackEditBill(V &vMaster, V &vDetail, V &vResult);                  // 322
    qint32 OA_OPnotice(V &vMaster, V &vDetail, V &vResult);                      // 323
    qint32 XT_CheckSrvState(V &vInData, V &vResult);                             // 324
    qint32 XT_LoginAccount(int iTbid, V &vResult);                               // 325
    qint32 XT_LoginSrv(int iFlag);                                               // 326
    qint32 XT_LoginOP(V &vInData, V &vResult);                                   // 327
    qint32 Srv_update1(V &vInData, V &vResult);                                  // 328
    qint32 AC_StartBalance(V &vMaster, V &vDetail1, V &vDetail2, V &vDetail3);   // 329
    qint32 OA_Checkingin(V &vInData, V &vResult);                                // 330
    qint32 OA_CreateSalary(int iYear, int iMonth);                               // 331
    qint32 OA_ShareDoc(V &vInData, V &vDoc, V &vResult);                         // 332
    qint32 AA_CheckFormula(V &vInData);                                          // 333
    qint32 AA_ColConfig(V &vMaster, V &vDetail, V &vResult);                     // 334
    qint32 AA_InitData(int iFlag);                                               // 335
    // Only the print library sends this one, through the client's connection.
    qint32 PR_Print(V &vInData);                                                 // 336
    qint32 RE_AllReport(V &vInData);                                             // 337
    qint32 AA_InputData(V &vInData1, V &vInData2, V &vInData3, V &vResult);      // 338
    qint32 AA_CheckConn();                                                       // 339
    qint32 XT_Authority2(V &vInData, V &vInsert, V &vDelete, V &vResult);        // 340
    qint32 XT_Authority1(V &vInData, V &vResult);                                // 341
    qint32 OA_Mysms(V &vMaster, V &vDetail, V &vResult);                         // 342
    qint32 AA_UpdateDate(V &vInData, V &vResult);                                // 343
    qint32 XT_DiscAccredit(V &vInData, V &vResult);                              // 344
    qint32 AA_Authorization(V &vInData, V &vResult);                             // 345
    qint32 AA_EditBillDoc(V &vMaster, V &vDetailInsert, V &vDetailUpdate, V &vDetailDelete, V &vTempDoc,
                          V &vResult);                                           // 346
    qint32 AA_BaddebtAnnul(V &vInData, V &vResult);                              // 347
    qint32 AA_ContractType(V &vInData, V &vResult);                              // 348
    qint32 OA_MyQuery(V &vInData, V &vResult);                                   // 349
    qint32 RE_Detail2(V &vInData, V &vResult);                                   // 350

private:
    template <typename... A>
    qint32 invoke(int dispid, A &...a);

    ServerCalls *m_calls = nullptr;
};

} // namespace vendrel::client
