// The client-wide values the shared helpers read and write: the server, the logged-in
// operator, the last status and result of a helper's call, and the shared row sets of
// the data module (CltCDS1 ...). Main thread only. The client session
// fills it at login and after every reconnect; tests fill it with a fake server.
#pragma once

#include "client/common/rowset.h"
#include "client/common/servercalls.h"

#include <QSet>
#include <QString>
#include <QVariant>

namespace vendrel::client {

struct OperatorInfo {
    qint64 staffId = 0;         // CurrentStaffId
    QString roleText;           // OperatorRoleText: group names joined by "/"
    QString rightCodes;         // OperatorRightCodes: 7-digit codes joined by "-"
    bool administrator = false; // the explicit flag of the login result
    bool storeRestricted = false; // StoreRestriction: a non-administrator with stores assigned
    qint64 defaultStoreId = 0;    // DefaultStoreId: a store-bound operator's first store (a good-goods
    QString defaultStoreName;     // store before a waste store), with its name; 0 and empty otherwise
    QString name;               // CurrentStaffName
};

class ClientContext {
public:
    ServerCalls *server = nullptr;
    qint32 lastSrvResult = 0; // LastSrvResult: status of the last call that stores it
    QVariant srvResult;       // SrvResult: the result argument of the last call

    // Shared row sets: a set holds the rows of the last helper that
    // filled it; callers read them at once.
    RowSet cltCDS1;    // FillComboFromQuery
    RowSet cltCDS2;    // QuerySharedDataset2, QueryGoodsPrices, one-off look-ups
    RowSet cltCDS3;    // forms of other subsystems
    RowSet cltCDS4;    // grid column layouts
    RowSet cltCDSTree; // FillCategoryTree

    const OperatorInfo &op() const { return m_op; }
    void setOperator(const OperatorInfo &op);
    void clearOperator() { setOperator({}); }
    qint64 currentStaffId() const { return m_op.staffId; }
    // The operator's right codes as a set (exact codes, not substrings).
    bool holdsRightCode(const QString &code) const { return m_codes.contains(code); }

private:
    OperatorInfo m_op;
    QSet<QString> m_codes;
};

ClientContext &clientContext();

} // namespace vendrel::client
