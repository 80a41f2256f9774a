#include "membersecret.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <sodium.h>
#include <stdexcept>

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

QByteArray keyOf(const QString &home)
{
    ready();
    const QString path = QDir(home).filePath(QStringLiteral("member.key"));
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("member key not readable");
        const QByteArray key = f.readAll();
        if (key.size() != kKeyBytes)
            throw std::runtime_error("member key damaged");
        return key;
    }
    QDir().mkpath(home);
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("member key not written");
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(key) != key.size() || !out.commit())
        throw std::runtime_error("member key not written");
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
