// "会员资料": the member name (and a new password) of the company at the provider's
// portal, kept in the account-set settings. The stored password is never read back
// into the client: the box starts empty and a password is sent only when one is typed.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QLabel;

namespace vendrel::client {

class TForm_MembershipInformation : public QDialog {
    Q_OBJECT
public:
    TForm_MembershipInformation(const QString &portalUrl, QWidget *parent = nullptr);
    QLineEdit *nameEdit() const { return m_name; }        // Edit1
    QLineEdit *passwordEdit() const { return m_pwd; }     // Edit2
    QPushButton *saveButton() const { return m_save; }    // BitBtn2 "保存退出(&A)"
    QPushButton *cancelButton() const { return m_cancel; } // BitBtn3 "取消退出(&C)"
    // 1 when the user chose "取消退出", else 0.
    int result = 0;

    // The SET list of the save ("memberuser='...'" and, when a password was typed,
    // ",memberpwd='...'").
    static QString SetList(const QString &name, const QString &password);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void save();
    QString m_portal;
    QLineEdit *m_name;
    QLineEdit *m_pwd;
    QPushButton *m_save;
    QPushButton *m_cancel;
    QLabel *m_register;
    bool m_loaded = false;
};

} // namespace vendrel::client
