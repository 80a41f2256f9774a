#include "wiresource.h"

#include "common/protocol.h"
#include "platform/net/socketconnection.h"

namespace vendrel::print {

bool WirePrintDataSource::fetch(const report::PrintDataRequest &request, RowPacket *rows, QString *error)
{
    return read(request, -1, rows, error);
}

bool WirePrintDataSource::fetchAtMost(const report::PrintDataRequest &request, qsizetype maxRows, RowPacket *rows,
                                      bool *more, QString *error)
{
    maxRows = std::max<qsizetype>(0, maxRows);
    if (!read(request, qint64(maxRows) + 1, rows, error))
        return false;
    *more = rows->rows.size() > maxRows;
    if (*more)
        rows->rows.resize(maxRows);
    return true;
}

bool WirePrintDataSource::read(const report::PrintDataRequest &request, qint64 maxRows, RowPacket *rows, QString *error)
{
    if (!m_conn || !m_conn->connected()) {
        if (error)
            *error = QStringLiteral("没有连接到服务器");
        return false;
    }
    // A bounded read tells the server its bound in the request's eighth text too, so that
    // the rows past it are never built; the rows request bounds what is sent as well.
    QStringList elements = request.toArray();
    if (maxRows >= 0)
        elements << QString::number(maxRows);
    QVariantList args{QVariant(elements)};
    qint32 status = E_FAIL_;
    QString err;
    // The call's own reason (English) is not shown; the operator is told what happened.
    if (const auto r = m_conn->invoke(PR_Print, args, &status, &err); r != net::SocketConnection::CallResult::Ok) {
        if (error)
            *error = net::callFailureText(r);
        return false;
    }
    if (status != S_OK_) {
        // A print closed to the operator comes back with the server's refusal in [6].
        constexpr int kRefusal = 6;
        const QString refusal = args.value(0).toList().value(kRefusal).toString();
        if (error)
            *error = !refusal.isEmpty() ? refusal
                                        : QStringLiteral("服务器未能准备打印数据（打印类别 %1）").arg(request.kind);
        return false;
    }
    const QString provider = QString::fromLatin1(kProviderClt);
    if (!(maxRows < 0 ? m_conn->getRecords(provider, rows, &err) : m_conn->getRecords(provider, maxRows, rows, &err))) {
        if (error)
            *error = net::callFailureText(m_conn->connected() ? net::SocketConnection::CallResult::Fault
                                                              : net::SocketConnection::CallResult::TransportError);
        return false;
    }
    return true;
}

} // namespace vendrel::print
