// SPDX-License-Identifier: GPL-3.0-or-later
// Shared documents: the editor of a document's upload and share list, and the steps
// the list and its tests share.
#pragma once

#include "platform/net/socketconnection.h"

#include <QDialog>
#include <QVariantMap>

class QLineEdit;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::office {

// The size text of a document: whole kilobytes and "K" (1023 bytes are "0K").
QString documentSizeText(qint64 bytes);
// The letters a to z in upper case, every other character as it is.
QString upperAscii(const QString &text);
// The SET list of a change: the changed columns only, in the order share name, share
// list, remark; empty when nothing changed.
QString sharedocChanges(const QString &oldName, const QString &oldUsers, const QString &oldRemark,
                        const QString &name, const QString &users, const QString &remark);
// 打开: fetches the row's document into `folder` under its base name, for the user alone
// (writeFetchedDocument), and opens it with the desktop's program; answers the local path, empty when nothing was
// fetched (the server answers a document only to those it is shared with).
QString openSharedDocument(QWidget *parent, const RowSet &rows, int row, const QString &folder);

// 编辑资料: arguments editMode (0 a new document, 1 the list's current row) and
// listRows (the list's rows, into which a save is written).
class SharedocEditor : public QDialog {
    Q_OBJECT
public:
    SharedocEditor(const QVariantMap &args, QWidget *owner);
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *pathBox() const { return m_path; }
    QLineEdit *usersBox() const { return m_users; }
    QLineEdit *remarkBox() const { return m_remark; }
    void setFile(const QString &path);
    void chooseFile();
    void chooseUsers();
    void save();

private:
    // The name, type and size text of the file at the path, which becomes the chosen one.
    void describeFile(const QString &path);

    int m_mode = 0;
    qint64 m_id = 0;
    RowSet *m_rows = nullptr;
    QString m_fileName, m_fileType, m_fileSize;
    QString m_chosenPath; // the file the name, type and size describe
    QLineEdit *m_name, *m_path, *m_users, *m_remark;
    net::NewRecordKey m_newKey; // the new document's upload key, kept while its answer is lost
};

} // namespace vendrel::client::office
