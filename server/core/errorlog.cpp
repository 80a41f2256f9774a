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

ErrorLog::ErrorLog(QString folder) : m_folder(std::move(folder)) {}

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
    QFile f(fileFor(day));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(bytes);
}

void ErrorLog::write(int code, const QString &message, const QString &context)
{
    write(line(code, message, context));
}

} // namespace vendrel::server
