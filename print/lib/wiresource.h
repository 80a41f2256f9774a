// The data source of a print job over the client's server connection: PR_Print prepares
// one data set on the server, the provider DSPClt hands its rows over.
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

private:
    net::SocketConnection *m_conn;
};

} // namespace vendrel::print
