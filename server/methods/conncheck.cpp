// AA_CheckConn: the liveness probe. Touches nothing and answers the status of the
// connection's last call (0 before any call).
#include "server/core/frame.h"

VENDREL_METHOD(AA_CheckConn)
{
    return c.session.lastStatus;
}
