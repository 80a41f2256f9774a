// Secrets of the client (connection password, the directory service's verification
// code): one small file that only the user can read (0600 in a 0700 folder), never
// beside the program where other users of the machine could read it. Values are kept
// per program folder, so two installations do not share them. Nothing here is ever
// logged.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace vendrel::client {

class SecretStore {
public:
    // path: the secrets file; scope: the key prefix (the program folder).
    SecretStore(QString path, QString scope);

    // ~/.config/Vendrel/client-secrets (the user's private settings folder).
    static QString defaultPath();

    QString value(const QString &key) const;
    // Writes the whole file again with mode 0600; false when it could not be written
    // (the file then holds what it held). An empty value removes the key.
    bool setValue(const QString &key, const QString &value);
    // The same for several keys in one write: all of them or none.
    bool setValues(const QList<QPair<QString, QString>> &values);
    QString path() const { return m_path; }

private:
    QString scopedKey(const QString &key) const;
    QString m_path;
    QString m_scope;
};

} // namespace vendrel::client
