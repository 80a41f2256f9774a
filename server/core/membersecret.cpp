#include "membersecret.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sodium.h>
#include <stdexcept>
#include <unistd.h>

namespace vendrel::server::membersecret {

namespace {
const QString kPrefix = QStringLiteral("m1:");
constexpr int kKeyBytes = crypto_secretbox_KEYBYTES;

void ready()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
}
} // namespace

namespace {

// The threads of this process make the key one at a time.
std::mutex g_making;

// The key in the file at path; nothing when there is no file. Throws when it is there
// but cannot be read or is no key.
std::optional<QByteArray> readKey(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("member key not readable");
    const QByteArray key = f.readAll();
    if (key.size() != kKeyBytes)
        throw std::runtime_error("member key damaged");
    return key;
}

// A new file in folder holding bytes, on disk; its path, or empty when it cannot be
// written.
QString writtenBeside(const QString &folder, const QByteArray &bytes)
{
    QByteArray tag(8, Qt::Uninitialized);
    randombytes_buf(tag.data(), size_t(tag.size()));
    const QString path = QDir(folder).filePath(QStringLiteral(".member.key.") + QString::fromLatin1(tag.toHex()));
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(name.constData());
        return {};
    }
    return path;
}

} // namespace

QByteArray keyOf(const QString &home)
{
    ready();
    const QString path = QDir(home).filePath(QStringLiteral("member.key"));
    const std::lock_guard lock(g_making);
    if (std::optional<QByteArray> kept = readKey(path))
        return *kept;
    QDir().mkpath(home);
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    // The whole key is on disk before it takes its name, and it takes the name only
    // where no other process made the key meanwhile (a link never replaces a file):
    // whoever came second reads the first's key. A key replaced would leave what was
    // sealed with it unreadable for ever.
    const QString written = writtenBeside(home, key);
    if (written.isEmpty())
        throw std::runtime_error("member key not written");
    const int linked = ::link(QFile::encodeName(written).constData(), QFile::encodeName(path).constData());
    const int why = errno;
    ::unlink(QFile::encodeName(written).constData());
    if (linked != 0) {
        if (why == EEXIST)
            if (std::optional<QByteArray> kept = readKey(path))
                return *kept;
        throw std::runtime_error("member key not written");
    }
    // Its name on disk too: a power cut right after a password was sealed with it
    // would otherwise take the key and leave the database's sealed password.
    const int dir = ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) {
        if (dir >= 0)
            ::close(dir);
        throw std::runtime_error("member key not written");
    }
    ::close(dir);
    return key;
}

QString protect(const QString &plain, const QByteArray &key)
{
    if (plain.isEmpty())
        return {};
    if (key.size() != kKeyBytes)
        throw std::runtime_error("member key damaged");
    ready();
    const QByteArray message = plain.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(message.data()),
                          size_t(message.size()), nonce, reinterpret_cast<const unsigned char *>(key.data()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

bool isProtected(const QString &stored) { return stored.startsWith(kPrefix); }

bool reveal(const QString &stored, const QByteArray &key, QString *plain)
{
    if (!isProtected(stored)) {
        *plain = stored;
        return true;
    }
    plain->clear();
    if (key.size() != kKeyBytes)
        return false;
    ready();
    const QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    const int head = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (box.size() < head)
        return false;
    QByteArray message(box.size() - head, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(key.data())) != 0)
        return false;
    *plain = QString::fromUtf8(message);
    return true;
}

} // namespace vendrel::server::membersecret
