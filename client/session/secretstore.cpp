#include "secretstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vendrel::client {

SecretStore::SecretStore(QString path, QString scope) : m_path(std::move(path)), m_scope(std::move(scope)) {}

QString SecretStore::defaultPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Vendrel/client-secrets");
}

QString SecretStore::scopedKey(const QString &key) const
{
    const QByteArray h = QCryptographicHash::hash(QDir::cleanPath(m_scope).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(h.toHex().left(16)) + QLatin1Char('/') + key;
}

namespace {
QJsonObject readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}
} // namespace

QString SecretStore::value(const QString &key) const
{
    return readAll(m_path).value(scopedKey(key)).toString();
}

bool SecretStore::setValue(const QString &key, const QString &value) { return setValues({{key, value}}); }

bool SecretStore::setValues(const QList<QPair<QString, QString>> &values)
{
    QJsonObject all = readAll(m_path);
    for (const auto &[key, value] : values) {
        if (value.isEmpty())
            all.remove(scopedKey(key));
        else
            all.insert(scopedKey(key), value);
    }
    const QByteArray bytes = QJsonDocument(all).toJson(QJsonDocument::Compact);

    const QString dir = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(dir))
        return false;
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // Write a new file with mode 0600 from its creation on, then put it in place.
    const QByteArray tmp = QFile::encodeName(m_path + QStringLiteral(".new"));
    ::unlink(tmp.constData());
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype off = 0;
    bool ok = true;
    while (off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + off, size_t(bytes.size() - off));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        off += n;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(tmp.constData(), QFile::encodeName(m_path).constData()) == 0;
    if (!ok)
        ::unlink(tmp.constData());
    return ok;
}

} // namespace vendrel::client
