// The data source of a print job over the client's server connection: PR_Print prepares
// one data set on the server, the provider DSPClt hands its rows over. A bounded read
// bounds both: the server neither builds nor sends the rows past the bound.
#pragma once

#include "print/engine/data.h"

namespace vendrel::net {
class SocketConnection;
}

namespace vendrel::print {

class WirePrintDataSource : public report::PrintDataSource {
public:
    explicit WirePrintDataSource(net::SocketConnection *connection) : m_conn(connection) {}
    bool fetch(const report::PrintDataRequest &request, RowPacket *rows, QString *error) override;
    // Asks the server for one row more than maxRows: it sends no more than that.
    bool fetchAtMost(const report::PrintDataRequest &request, qsizetype maxRows, RowPacket *rows, bool *more,
                     QString *error) override;

private:
    // PR_Print, then the rows (all of them, maxRows -1).
    bool read(const report::PrintDataRequest &request, qint64 maxRows, RowPacket *rows, QString *error);

    net::SocketConnection *m_conn;
};

} // namespace vendrel::print
