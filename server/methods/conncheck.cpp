// AA_CheckConn: the liveness probe. Touches nothing and answers the status of the
// connection's last call (0 before any call); it runs in memory, on the network thread.
#include "server/core/frame.h"

namespace {

qint32 checkConn(vendrel::server::CallContext &c) { return c.session.lastStatus; }

const vendrel::server::MethodRegistrar checkConnRegistrar(vendrel::AA_CheckConn, checkConn,
                                                          vendrel::server::MethodRuns::InMemory);

} // namespace
