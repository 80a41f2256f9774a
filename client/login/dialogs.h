// The login dialogs: choice of account set, operator login (login, change of
// operator, unlock), server-connection settings, reconnect with its countdown, and
// the discount authorisation. Each is shown modally by its caller, which reads the
// result from the session's state or the dialog's public fields.
#pragma once

#include "client/session/clientsession.h"
#include "client/session/localfiles.h"
#include "client/session/netutil.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vendrel::client {

// A dialog that ends only through its buttons (the window's close is ignored).
class ButtonOnlyDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void reject() override; // Esc / title-bar close: ignored unless allowed
protected:
    void closeEvent(QCloseEvent *e) override;
    bool m_mayClose = false;
    void finish(int r);
};

// "选择帐套"
class AccountLoginDialog : public ButtonOnlyDialog {
    Q_OBJECT
public:
    AccountLoginDialog(ClientSession &s, LocalFiles &files, QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }
    QCheckBox *defaultBox() const { return m_box; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    int defaultAccountSetId() const { return m_default; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void load();
    void rowChanged();
    void boxClicked();
    void accept() override;
    ClientSession &m_s;
    LocalFiles &m_files;
    QTableWidget *m_grid;
    QCheckBox *m_box;
    QPushButton *m_ok, *m_cancel;
    int m_default = 0;
    bool m_loaded = false;
    bool m_listRead = false; // the server answered the list (empty or not)
};

// "选择操作员" / "离开锁定"
class UserLoginDialog : public ButtonOnlyDialog {
    Q_OBJECT
public:
    enum Mode { Login = 1, ChangeOperator = 2, Unlock = 3 };
    UserLoginDialog(ClientSession &s, LocalFiles &files, Mode mode, QWidget *parent = nullptr);
    Mode mode() const { return m_mode; }
    bool continueSession() const { return m_continue; }
    QComboBox *operatorBox() const { return m_combo; }
    QLineEdit *passwordEdit() const { return m_pwd; }
    QCheckBox *rememberBox() const { return m_remember; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fill();
    void login();
    void cancel();
    void refocus();
    ClientSession &m_s;
    LocalFiles &m_files;
    Mode m_mode;
    bool m_continue = true;
    bool m_filled = false;
    QComboBox *m_combo;
    QLineEdit *m_pwd;
    QCheckBox *m_remember;
    QPushButton *m_ok, *m_cancel;
};

// "服务器配置"
class SrvConfigDialog : public QDialog {
    Q_OBJECT
public:
    SrvConfigDialog(ClientSession &s, LocalFiles &files, HttpPoster post = HttpPostForm, QWidget *parent = nullptr);
    QLineEdit *addressEdit() const { return m_addr; }
    QLineEdit *passwordEdit() const { return m_pwd; }
    QLineEdit *portEdit() const { return m_port; }
    QCheckBox *serviceBox() const { return m_service; }
    QLineEdit *userIdEdit() const { return m_user; }
    QLineEdit *authCodeEdit() const { return m_code; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void save();
    ClientSession &m_s;
    LocalFiles &m_files;
    HttpPoster m_post;
    QLineEdit *m_addr, *m_pwd, *m_port, *m_user, *m_code;
    QCheckBox *m_service;
    QPushButton *m_ok, *m_cancel;
};

// "重新连接服务器"
class ReconnectDialog : public ButtonOnlyDialog {
    Q_OBJECT
public:
    explicit ReconnectDialog(ClientSession &s, QWidget *parent = nullptr);
    int countdown() const { return m_countdown; }
    QLabel *secondsLabel() const { return m_seconds; }
    QPushButton *manualButton() const { return m_manual; }
    QPushButton *exitButton() const { return m_exit; }
    QTimer *timer() const { return m_timer; }
    // One second of the countdown (Timer1); the automatic attempt follows 0.
    void tick();
    // True when the dialog ended the program.
    bool endedApplication() const { return m_ended; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool attempt(bool *reported);
    void automatic();
    void manual();
    void quit();
    ClientSession &m_s;
    int m_countdown = 65;
    bool m_ended = false;
    bool m_leaving = false; // asked to log in again, the operator took the exit
    QLabel *m_seconds;
    QPushButton *m_manual, *m_exit;
    QTimer *m_timer;
};

// "折扣授权" / "授权打印" / "授权销售"
class DiscAccreditDialog : public QDialog {
    Q_OBJECT
public:
    DiscAccreditDialog(ClientSession &s, int accreditMode, QWidget *parent = nullptr);
    int accreditMode = 0;
    bool accredited = false;
    qint64 authoriserId = 0;
    double discountLimit = 0;
    int accreditGranted = 0;
    QComboBox *authoriserBox() const { return m_combo; }
    QLineEdit *passwordEdit() const { return m_pwd; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *exitButton() const { return m_exit; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void confirm();
    ClientSession &m_s;
    QComboBox *m_combo;
    QLineEdit *m_pwd;
    QPushButton *m_ok, *m_exit;
    bool m_filled = false;
};

} // namespace vendrel::client
