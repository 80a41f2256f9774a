#include "errorlog.h"

#include <QDir>
#include <QFile>

namespace vendrel::server {

namespace {
QString oneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}
} // namespace

ErrorLog::ErrorLog(QString folder, std::shared_ptr<const Clock> clock)
    : m_folder(std::move(folder)), m_clock(clockOrSystem(std::move(clock)))
{
}

QString ErrorLog::line(int code, const QString &message, const QString &context, const QDateTime &at)
{
    return QStringLiteral("错误代码：") + QString::number(code) + QStringLiteral("\t错误信息：") + oneLine(message)
           + oneLine(context) + QStringLiteral("\t时间：") + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
           + QStringLiteral("\r\n");
}

QString ErrorLog::fileFor(const QDate &day) const
{
    return m_folder + QLatin1Char('/') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

void ErrorLog::write(const QString &text, const QDate &day)
{
    const QByteArray bytes = text.toUtf8();
    std::lock_guard lock(m_mutex);
    QDir().mkpath(m_folder);
    QFile f(fileFor(day.isValid() ? day : m_clock->now().date()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(bytes);
}

void ErrorLog::write(int code, const QString &message, const QString &context)
{
    const QDateTime at = m_clock->now();
    write(line(code, message, context, at), at.date());
}

} // namespace vendrel::server
