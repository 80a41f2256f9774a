/*
 * Keeps the single client-wide context and splits an operator's joined right codes into a set for
 * exact look-ups.
 */
#include "clientcontext.h"

namespace vendrel::client {

void ClientContext::setOperator(const OperatorInfo &op)
{
    m_op = op;
    // Without this, a new operator or clearOperator would keep the previous codes.
    m_codes.clear();
    for (const QString &c : op.rightCodes.split(QLatin1Char('-'), Qt::SkipEmptyParts))
        m_codes.insert(c.trimmed());
}

ClientContext &clientContext()
{
    static ClientContext ctx;
    return ctx;
}

} // namespace vendrel::client
