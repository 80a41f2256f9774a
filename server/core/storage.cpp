#include "storage.h"

#include "appserver.h"
#include "session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QUuid>

namespace vendrel::server::storage {

namespace {

const char *const kDefaultFolders[] = {"repairpic", "installpic", "goodspic", "staffpic", "sharedoc", "contractdoc"};

QString settingsColumn(int kind) { return QString::fromLatin1(kDefaultFolders[kind]); }

} // namespace

bool validKind(int kind) { return kind >= RepairPicture && kind <= ContractDocument; }

QString root(const AppServer &app)
{
    const QDir home(app.options().home);
    QString r = QProcessEnvironment::systemEnvironment().value(QStringLiteral("VENDREL_STORAGE_ROOT"));
    if (r.isEmpty())
        r = app.options().storageRoot.trimmed();
    if (r.isEmpty()) {
        r = home.filePath(QStringLiteral("files"));
        // Servers set up before the setting existed keep their files where they are.
        const QString older = home.filePath(QStringLiteral("storage"));
        if (!QFileInfo::exists(r) && QFileInfo(older).isDir())
            r = older;
    }
    return QDir::cleanPath(home.absoluteFilePath(r));
}

namespace {
constexpr qint64 kDefaultMaxBytes = qint64(64) * 1024 * 1024;

qint64 environmentMaxBytes()
{
    bool ok = false;
    const qint64 n =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("VENDREL_STORAGE_MAX_BYTES")).toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}
} // namespace

qint64 maxFileBytes(const AppServer &app)
{
    if (const qint64 n = environmentMaxBytes())
        return n;
    return app.options().storageMaxBytes > 0 ? app.options().storageMaxBytes : kDefaultMaxBytes;
}

qint64 maxFileBytes()
{
    const qint64 n = environmentMaxBytes();
    return n > 0 ? n : kDefaultMaxBytes;
}

bool isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name.size() > 100 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.unicode() < 0x20
            || ch.unicode() == 0x7f)
            return false;
    }
    return !name.contains(QLatin1String(".."));
}

bool underRoot(const AppServer &app, const QString &path)
{
    const QString r = root(app);
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p.startsWith(r + QLatin1Char('/'));
}

QString folder(const AppServer &app, const Session &s, db::Connection &db, int kind)
{
    if (!validKind(kind))
        throw StorageError(QStringLiteral("no storage folder for kind %1").arg(kind));
    const QString account = s.accountDbName();
    if (!isSafeFileName(account))
        throw StorageError(QStringLiteral("the account set has no usable folder name"));
    QString sub;
    const RowPacket p = db.query(QStringLiteral("select %1 from xt_accountset order by accountsetid").arg(settingsColumn(kind)),
                                 {}, 1);
    if (!p.rows.isEmpty())
        sub = p.rows.first().value(0).toString().trimmed();
    // Older settings hold folders written as "\name\": keep the bare name.
    while (sub.startsWith(QLatin1Char('\\')) || sub.startsWith(QLatin1Char('/')))
        sub.remove(0, 1);
    while (sub.endsWith(QLatin1Char('\\')) || sub.endsWith(QLatin1Char('/')))
        sub.chop(1);
    if (!isSafeFileName(sub))
        sub = settingsColumn(kind);
    const QString f = QDir::cleanPath(root(app) + QLatin1Char('/') + account + QLatin1Char('/') + sub);
    if (!underRoot(app, f + QStringLiteral("/x")))
        throw StorageError(QStringLiteral("storage folder outside the root"));
    return f;
}

QString picturePath(const QString &folder, qint64 picId) { return folder + QStringLiteral("/%1.jpg").arg(picId); }
QString documentPath(const QString &folder, qint64 rowId) { return folder + QStringLiteral("/%1").arg(rowId); }

FileChanges::FileChanges(const AppServer &app) : m_maxBytes(maxFileBytes(app)) {}

FileChanges::~FileChanges() { discard(); }

void FileChanges::write(const QString &path, const QByteArray &bytes)
{
    const qint64 cap = m_maxBytes > 0 ? m_maxBytes : maxFileBytes();
    if (bytes.size() > cap)
        throw StorageError(QStringLiteral("file larger than %1 bytes").arg(cap));
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw StorageError(QStringLiteral("cannot create the storage folder"));
    const QString temp = info.absolutePath() + QStringLiteral("/.tmp-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        f.remove();
        throw StorageError(QStringLiteral("cannot write the file"));
    }
    f.close();
    m_ops.push_back({path, temp});
}

void FileChanges::remove(const QString &path) { m_ops.push_back({path, QString()}); }

bool FileChanges::commit(QStringList *failures)
{
    bool ok = true;
    for (const Op &op : m_ops) {
        if (op.temp.isEmpty()) {
            if (QFile::exists(op.path) && !QFile::remove(op.path)) {
                ok = false;
                if (failures)
                    *failures << QFileInfo(op.path).fileName();
            }
            continue;
        }
        QFile::remove(op.path);
        if (!QFile::rename(op.temp, op.path)) {
            QFile::remove(op.temp);
            ok = false;
            if (failures)
                *failures << QFileInfo(op.path).fileName();
        }
    }
    m_ops.clear();
    return ok;
}

void FileChanges::discard()
{
    for (const Op &op : m_ops)
        if (!op.temp.isEmpty())
            QFile::remove(op.temp);
    m_ops.clear();
}

} // namespace vendrel::server::storage
