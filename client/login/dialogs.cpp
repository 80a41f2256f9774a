/*
 * Carries a user from an unconnected client to a working session and back to one after a break.
 * The windows here set up the server, choose an account set, log an operator in, and reconnect;
 * one more asks another member of staff for an authorisation. They share the ClientSession state,
 * and its fields for the set and the operator are filled once the server has accepted the choice.
 * A new connection has to pass the check and have its account set entered again before an
 * operator's login can be made or continued on it. The button-only windows close through finish(),
 * while the others are ordinary dialogs.
 */
#include "dialogs.h"

#include "client/common/messages.h"
#include "common/protocol.h"
#include "platform/widgets/busycursor.h"
#include "shell.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace vendrel::client {

namespace {
const QString kOk = QStringLiteral("确定(&O)");
const QString kCancel = QStringLiteral("取消(&C)");
const QString kSaveFailed = QStringLiteral("保存失败！");
// The server's answer to a wrong password or an operator who may not log in.
const QString kWrongPasswordText = QStringLiteral("该用户姓名或密码错误，请重新输入！");

// Matches the main Enter key and the one on the keypad, on the press alone. The type is tested
// first because the cast is valid only for a key event.
bool isEnter(QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent *>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

// The staff who may log in, after an empty first item with id 0. False when the list
// could not be read.
bool fillStaff(ClientSession &s, QComboBox *combo)
{
    const widgets::BusyCursor busy;
    combo->clear();
    // Added before the read, so that a failed read still leaves one item and index 0 stays valid
    // for the callers.
    combo->addItem(QString(), qint64(0));
    QVector<ClientSession::Staff> staff;
    if (!s.staffList(&staff))
        return false;
    for (const auto &st : staff)
        combo->addItem(st.name, st.id);
    return true;
}

// The login of the operator who stays, continued on the new connection; when the
// server no longer holds it open (it started again since), he logs in again as after
// a reconnect. False (the reason shown) when he is not in.
bool continueLogin(ClientSession &s, QWidget *parent)
{
    // The account set must already be entered on this connection; both callers run
    // ReenterAccountSet() first.
    const auto r = s.resume();
    if (r.status == S_OK_)
        return true;
    // Where a login hook is installed, its answer is the result and the server's message is not
    // shown; the message is for the case without a hook.
    if (shellHooks().loginAgain)
        return shellHooks().loginAgain();
    ShowMessage(parent, r.message);
    return false;
}
} // namespace

// ---------------------------------------------------------------- ButtonOnlyDialog

void ButtonOnlyDialog::reject()
{
    // Escape reaches a QDialog as reject(), so it is swallowed here until finish() has opened the
    // way.
    if (m_mayClose)
        QDialog::reject();
}

// Covers a close asked for by the window system, which the missing close button alone does not
// prevent. An ignored event leaves the window up.
void ButtonOnlyDialog::closeEvent(QCloseEvent *e)
{
    if (m_mayClose)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

// The one way out for the dialogs built on this class. The flag goes up before done(), so that a
// close or reject arriving on the way out is no longer held back.
void ButtonOnlyDialog::finish(int r)
{
    m_mayClose = true;
    done(r);
}

// ---------------------------------------------------------------- AccountLoginDialog

AccountLoginDialog::AccountLoginDialog(ClientSession &s, LocalFiles &files, QWidget *parent)
    : ButtonOnlyDialog(parent), m_s(s), m_files(files)
{
    setWindowTitle(QStringLiteral("选择帐套"));
    // CustomizeWindowHint with the title hint alone gives a title bar without a close button, in
    // keeping with a dialog that its own buttons must end.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_grid = new QTableWidget(0, 1, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("帐套名称")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setAlternatingRowColors(true);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { alternate-background-color: rgb(231,242,245); }"
                                         "QTableWidget::item:selected { background: rgb(49,106,197); color: white; }"));
    m_box = new QCheckBox(QStringLiteral("设置当前帐套为默认帐套"), this);
    m_ok = new QPushButton(kOk, this);
    // Enter on the list (which passes the key on) enters the set of the row.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(kCancel, this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_box);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_grid);
    lay->addLayout(bottom);
    resize(420, 300);

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { rowChanged(); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    // Bound to clicked and not toggled: rowChanged() sets the box from code, which emits no
    // clicked, so moving through the list never writes the default.
    connect(m_box, &QCheckBox::clicked, this, [this] { boxClicked(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The flag is cleared before the dialog ends, so the state already says that no set is
        // entered when the caller goes on.
        m_s.state().accountSetLoggedIn = false;
        finish(Rejected);
    });
}

// The list is read at the first show, not in the constructor, so the window is there as parent for
// messages. The flag is set before load(), and a later show keeps the list and the chosen row.
void AccountLoginDialog::showEvent(QShowEvent *e)
{
    ButtonOnlyDialog::showEvent(e);
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
}

// Reads the account sets into the table anew; accept() calls it again whenever the list has turned
// out stale or unread.
void AccountLoginDialog::load()
{
    m_default = m_files.dbid();
    m_grid->setRowCount(0);
    RowPacket rows;
    {
        const widgets::BusyCursor busy;
        // Remembered apart from the row count, as an empty table can mean no sets or a failed
        // read. accept() makes a new connection only for the second.
        m_listRead = m_s.accountSets(&rows);
    }
    const int id = rows.fieldIndex(QStringLiteral("sysinfoid"));
    const int name = rows.fieldIndex(QStringLiteral("accountname"));
    // A field that is not in the packet gives a negative index. After a failed read or an answer
    // without these columns the table just stays empty.
    if (id >= 0 && name >= 0) {
        m_grid->setRowCount(int(rows.rows.size()));
        for (int r = 0; r < rows.rows.size(); ++r) {
            auto *item = new QTableWidgetItem(rows.rows[r][name].toString());
            // The id travels with the item under UserRole; rowChanged(), boxClicked() and accept()
            // take it from there, so the row number never has to match the packet.
            item->setData(Qt::UserRole, rows.rows[r][id].toLongLong());
            m_grid->setItem(r, 0, item);
        }
    }
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
    // Called directly too, since an empty table brings no change of cell and the box would keep
    // its old tick.
    rowChanged();
    m_ok->setFocus();
}

// Makes the box show whether the current row is the remembered default, without saving anything.
void AccountLoginDialog::rowChanged()
{
    const int r = m_grid->currentRow();
    if (m_grid->rowCount() == 0 || r < 0) {
        m_box->setChecked(false);
        return;
    }
    // An id of 0 stands for no default. With m_default 3 the row of set 3 shows a tick and the row
    // of set 5 none; with m_default 0 no row shows one.
    m_box->setChecked(m_grid->item(r, 0)->data(Qt::UserRole).toLongLong() == m_default && m_default != 0);
}

void AccountLoginDialog::boxClicked()
{
    const int r = m_grid->currentRow();
    if (m_grid->rowCount() == 0 || r < 0) {
        m_box->setChecked(false);
        return;
    }
    const int row = int(m_grid->item(r, 0)->data(Qt::UserRole).toLongLong());
    // The box has already flipped when clicked arrives, so isChecked() is the new wish: ticking it
    // on set 3 stores 3, clearing it stores 0.
    const int chosen = m_box->isChecked() ? row : 0;
    // A choice config.ini did not take is told, and the box shows again what is remembered.
    if (!m_files.setDbid(chosen)) {
        ShowMessage(this, kSaveFailed);
        m_box->setChecked(row == m_default && m_default != 0);
        return;
    }
    // Changed only after the file took the value, which is what lets the failure branch above work
    // out the old tick from it.
    m_default = chosen;
}

// OK and a double click both end here. The dialog closes only when the server has entered the very
// set the row names; every other path returns with the window still up. It leaves through
// finish(), which calls done() and so does not come back into accept().
void AccountLoginDialog::accept()
{
    if (m_grid->rowCount() == 0 && !m_listRead) {
        // The list was not read (the connection had broken, as when the server started
        // again): it is read again on a connection made anew, for the user to choose
        // from; a server still away says so itself.
        {
            const widgets::BusyCursor busy;
            // The new connection is made only when the check of the present one fails; if both
            // fail the user stays in the dialog and can press OK again.
            if (!CheckServerConnection(m_s, false, this) && !ConnectAndCheckServer(m_s, this))
                return;
        }
        load();
        // Rows have now arrived, but none was picked by the user, so he must press OK once more.
        // With still no rows the code goes on to the message below.
        if (m_grid->rowCount() > 0)
            return;
    }
    const int r = m_grid->currentRow();
    if (m_grid->rowCount() == 0 || r < 0) {
        ShowMessage(this, QStringLiteral("当前系统没有可使用的帐套，请到服务器上新增！"));
        return;
    }
    const int id = int(m_grid->item(r, 0)->data(Qt::UserRole).toLongLong());
    const widgets::BusyCursor busy;
    try {
        // A connection that broke while the dialog was up is made again (and checked:
        // the server serves nothing on a connection that has not passed the check).
        if (!CheckServerConnection(m_s, false, this) && !ConnectAndCheckServer(m_s, this))
            return;
        // The login may throw ServerCallError when the call itself fails, or answer with a status;
        // the first gets the dialog's own text, the second the server's.
        const auto a = m_s.loginAccount(id);
        if (a.status != S_OK_) {
            ShowMessage(this, a.message);
            return;
        }
        // The set was taken out of use since the list was read: the server entered its
        // only other set instead. The list is read again for the user to choose from.
        if (a.name != m_grid->item(r, 0)->text()) {
            ShowMessage(this, kAccountSetGoneText.arg(m_grid->item(r, 0)->text()));
            load();
            return;
        }
    } catch (const ServerCallError &) {
        ShowMessage(this, QStringLiteral("登陆帐套失败！"));
        return;
    }
    // The session state is written last, after both the status and the name have been checked, so
    // a refused set leaves the earlier values alone.
    auto &st = m_s.state();
    st.accountSetName = m_grid->item(r, 0)->text();
    st.accountSetLoggedIn = true;
    st.currentAccountSetId = id;
    finish(Accepted);
}

// ---------------------------------------------------------------- UserLoginDialog

UserLoginDialog::UserLoginDialog(ClientSession &s, LocalFiles &files, Mode mode, QWidget *parent)
    : ButtonOnlyDialog(parent), m_s(s), m_files(files), m_mode(mode)
{
    setWindowTitle(mode == Unlock ? QStringLiteral("离开锁定") : QStringLiteral("选择操作员"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *picture = new QLabel(this);
    const QString pic = files.programFolder() + QStringLiteral("/sysimages/4.jpg");
    // The picture is decoration: without the file the label stays empty and the dialog works the
    // same.
    if (QFile::exists(pic))
        picture->setPixmap(QPixmap(pic).scaled(360, 90, Qt::KeepAspectRatioByExpanding));
    m_combo = new QComboBox(this);
    m_combo->setMaxVisibleItems(20);
    m_combo->setEditable(false);
    m_pwd = new QLineEdit(this);
    m_pwd->setEchoMode(QLineEdit::Password);
    // Only the operator is remembered; a password never is.
    m_remember = new QCheckBox(QStringLiteral("记住操作员"), this);
    m_ok = new QPushButton(kOk, this);
    m_cancel = new QPushButton(kCancel, this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操作员："), m_combo);
    form->addRow(QStringLiteral("密   码："), m_pwd);
    form->addRow(QString(), m_remember);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(picture);
    lay->addLayout(form);
    lay->addLayout(buttons);

    // The filter sees Enter before QDialog can turn it into a click on a default button, which
    // would log in while the user is still choosing an operator.
    m_combo->installEventFilter(this);
    m_pwd->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, [this] { login(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
}

// Filled once, on the first show: a second show must not throw away the chosen operator or read
// the staff again.
void UserLoginDialog::showEvent(QShowEvent *e)
{
    ButtonOnlyDialog::showEvent(e);
    if (!m_filled) {
        m_filled = true;
        fill();
    }
}

void UserLoginDialog::fill()
{
    // Unlocking belongs to the operator who is logged in, so the list holds him alone and is
    // disabled. login() then finds his id as the current data, just as in the other modes, and no
    // staff list is read.
    if (m_mode == Unlock) {
        m_combo->clear();
        m_combo->addItem(m_s.state().op.name, m_s.state().op.staffId);
        m_combo->setCurrentIndex(0);
        m_combo->setEnabled(false);
        m_remember->hide();
        m_pwd->setFocus();
        return;
    }
    m_combo->setEnabled(true);
    m_remember->show();
    const qint64 user = m_files.rememberedUser();
    // A list that could not be read over a connection broken meanwhile (the server
    // started again) is read on a new one; the login makes one in any case.
    if (!fillStaff(m_s, m_combo) && !CheckServerConnection(m_s, false, this) && ConnectAndCheckServer(m_s, this)) {
        try {
            // The staff list is asked for only after the account set has been entered on the new
            // connection. If that fails, the list keeps its empty item and the user can still try
            // from the buttons.
            if (ReenterAccountSet(m_s).status == S_OK_)
                fillStaff(m_s, m_combo);
        } catch (const ServerCallError &) {
        }
    }
    // The value 0 means that nobody is remembered. It is not looked up, because the empty first
    // item carries 0 as its data and would match.
    const int remembered = user != 0 ? m_combo->findData(user) : -1;
    // The remembered operator, else the only one the list offers (after its empty item).
    const int preselected = remembered > 0 ? remembered : m_combo->count() == 2 ? 1 : 0;
    m_combo->setCurrentIndex(preselected);
    // Ticked for a remembered operator found in the list, not for one preselected because he is
    // the only one; that choice is saved only if the user ticks the box.
    m_remember->setChecked(remembered > 0);
    if (preselected > 0)
        m_pwd->setFocus();
    else
        m_combo->setFocus();
}

// Enter in the list moves on to the password, and Enter there logs in. Returning true consumes the
// key; all other events go on to the base class.
bool UserLoginDialog::eventFilter(QObject *o, QEvent *e)
{
    if (isEnter(e)) {
        if (o == m_combo) {
            m_pwd->setFocus();
            return true;
        }
        if (o == m_pwd) {
            login();
            return true;
        }
    }
    return ButtonOnlyDialog::eventFilter(o, e);
}

// After a refusal the user starts again at the operator, except when unlocking, where the disabled
// list cannot take the focus.
void UserLoginDialog::refocus()
{
    if (m_combo->isEnabled())
        m_combo->setFocus();
    else
        m_pwd->setFocus();
}

// Serves three modes with one path: a fresh connection, the account set entered again, the
// operator's request, then the state. The short path for an unchanged operator comes first.
// Failures return before the operator's fields are touched, apart from the token that Login mode
// sets in advance.
void UserLoginDialog::login()
{
    auto &st = m_s.state();
    // The empty first item has no text, so this also catches a user who has not chosen anyone.
    if (m_combo->currentText().isEmpty()) {
        ShowMessage(this, QStringLiteral("操作员不能为空，请重新选择！"));
        m_combo->setFocus();
        return;
    }
    const qint64 chosen = m_combo->currentData().toLongLong();
    const QString chosenName = m_combo->currentText();
    const widgets::BusyCursor busy;

    if (m_mode == ChangeOperator && chosen == st.op.staffId) {
        // The same operator stays: a fresh connection, his login continued.
        if (!ConnectAndCheckServer(m_s, this))
            return;
        try {
            const auto a = ReenterAccountSet(m_s);
            if (a.status != S_OK_) {
                ShowMessage(this, a.message);
                return;
            }
            // continueLogin() has shown its own reason by the time it answers false, so nothing is
            // added here.
            if (!continueLogin(m_s, this))
                return;
        } catch (const ServerCallError &) {
            ShowMessage(this, QStringLiteral("登陆错误！"));
            return;
        }
        st.connectionLost = false;
        finish(Accepted);
        return;
    }

    // In Login mode the token goes straight into the state. In ChangeOperator mode it waits in
    // newToken until the server has accepted, so that a refused change leaves the present operator
    // with the token of his own login. Unlock makes none and passes an empty string.
    QString newToken;
    if (m_mode == Login)
        st.op.sessionToken = NewLoginToken();
    else if (m_mode == ChangeOperator)
        newToken = NewLoginToken();

    ClientSession::OperatorAnswer a;
    try {
        if (!ConnectAndCheckServer(m_s, this)) {
            refocus();
            return;
        }
        // This connection is new, so the set chosen earlier has to be entered on it before an
        // operator can log in.
        const auto acc = ReenterAccountSet(m_s);
        if (acc.status != S_OK_) {
            ShowMessage(this, acc.message);
            refocus();
            return;
        }
        const LoginAction action = m_mode == Login ? LoginAction::Login
                                   : m_mode == ChangeOperator ? LoginAction::Change
                                                              : LoginAction::Unlock;
        a = m_s.loginOperator(m_s.loginRequest(action, chosen, m_pwd->text(), chosenName, newToken));
    } catch (const ServerCallError &) {
        ShowMessage(this, QStringLiteral("登陆错误！"));
        refocus();
        return;
    }
    if (a.status != S_OK_) {
        ShowMessage(this, a.message);
        // Outcome 1 with a status other than OK is a notice and not a refusal: the message is
        // shown and the login goes on. With another outcome the same status ends the attempt.
        if (a.outcome != 1) {
            refocus();
            return;
        }
    }
    st.op.roleText = a.roleText;
    st.op.rightCodes = a.rightCodes;
    // Outcome 1 is the server's own answer that the operator works as administrator
    // until one is set up.
    st.op.administrator = a.administrator || (a.outcome == 1 && a.status != S_OK_);
    st.op.defaultProvinceId = a.provinceId;
    st.op.defaultCityId = a.cityId;
    st.op.staffId = chosen;
    // The record read for the login before (another operator, or another set's) is not
    // his; an unlock is the same login and keeps it.
    if (m_mode != Unlock)
        st.op.forgetRecord();
    // Comes after forgetRecord(); in the reverse order the record just read would be thrown away.
    m_s.readOperatorRecord();
    // Under outcome 1 with a status other than OK, the name is replaced by the request to set up
    // an administrator, so it stands wherever the state's operator name is shown.
    st.op.name = a.outcome == 1 && a.status != S_OK_ ? QStringLiteral("请设置系统管理员！") : chosenName;
    // The change is accepted, so the token held back above now replaces the one of the operator
    // before.
    if (m_mode == ChangeOperator)
        st.op.sessionToken = newToken;
    // An unlock answers a secret only when it had to record a new login (the server's
    // restart ended the old one): a later reconnect continues that one.
    if (m_mode != Unlock || !a.resumeSecret.isEmpty())
        st.op.resumeSecret = a.resumeSecret;
    // An unlock hides the box and is no choice of operator, so it leaves the remembered one as it
    // is. Logging in with the box clear stores 0 and forgets him.
    if (m_mode != Unlock)
        m_files.setRememberedUser(m_remember->isChecked() ? chosen : 0);
    m_pwd->clear();
    st.operatorLoggedIn = true;
    // The operator is in on a connection that has just passed the check: a break found
    // before (while no reconnect was offered) is over, and the exit logs him out again.
    st.connectionLost = false;
    // Published after the fields above are complete, so that what is passed on is the new operator
    // throughout and not a mixture of two.
    PublishSession(m_s);
    finish(Accepted);
}

// Ends with Rejected in all modes, so the result alone does not say whether the session can go on.
// For ChangeOperator and Unlock that is told by m_continue, which is cleared here when it cannot.
void UserLoginDialog::cancel()
{
    auto &st = m_s.state();
    switch (m_mode) {
    case Login:
        st.operatorLoggedIn = false;
        break;
    case ChangeOperator: {
        // The operator who stays goes on, on a fresh connection.
        const widgets::BusyCursor busy;
        // The earlier operator counts as staying only if all three steps succeed: connection,
        // account set, continued login. A failure in one of them clears m_continue, and
        // connectionLost is reset only at the end of the chain.
        if (ConnectAndCheckServer(m_s, this)) {
            try {
                const auto a = ReenterAccountSet(m_s);
                if (a.status != S_OK_) {
                    ShowMessage(this, a.message);
                    m_continue = false;
                } else if (!continueLogin(m_s, this)) {
                    m_continue = false;
                } else {
                    st.connectionLost = false;
                }
            } catch (const ServerCallError &) {
                m_continue = false;
            }
        } else {
            m_continue = false;
        }
        break;
    }
    case Unlock:
        // Leaving a locked session means leaving the program, so it is asked first. On No the
        // function returns without finish() and the dialog stays up.
        if (!AskYesNo(this, QStringLiteral("是否确定退出【%1】？").arg(QString::fromUtf8(kAppTitle))))
            return;
        m_continue = false;
        break;
    }
    finish(Rejected);
}

// ---------------------------------------------------------------- SrvConfigDialog

SrvConfigDialog::SrvConfigDialog(ClientSession &s, LocalFiles &files, HttpPoster post, QWidget *parent)
    : QDialog(parent), m_s(s), m_files(files), m_post(std::move(post))
{
    setWindowTitle(QStringLiteral("服务器配置"));
    // This window keeps its close button: it derives from QDialog directly, so Escape and the
    // title bar can end it as well.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_addr = new QLineEdit(this);
    m_pwd = new QLineEdit(this);
    m_pwd->setEchoMode(QLineEdit::Password);
    m_port = new QLineEdit(this);
    m_service = new QCheckBox(QStringLiteral("启用动态IP解析服务"), this);
    m_user = new QLineEdit(this);
    m_code = new QLineEdit(this);
    m_code->setEchoMode(QLineEdit::Password);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);

    auto *g1 = new QGroupBox(QStringLiteral("连接服务器信息"), this);
    auto *l1 = new QVBoxLayout(g1);
    auto *addrCaption = new QHBoxLayout;
    addrCaption->addWidget(new QLabel(QStringLiteral("服务器地址："), g1));
    auto *hint = new QLabel(QStringLiteral("(服务器IP或域名)"), g1);
    hint->setStyleSheet(QStringLiteral("color: gray;"));
    addrCaption->addWidget(hint);
    addrCaption->addStretch();
    l1->addLayout(addrCaption);
    l1->addWidget(m_addr);
    l1->addWidget(new QLabel(QStringLiteral("服务器密码："), g1));
    l1->addWidget(m_pwd);
    l1->addWidget(new QLabel(QStringLiteral("服务器端口："), g1));
    l1->addWidget(m_port);
    auto *g2 = new QGroupBox(this);
    auto *l2 = new QVBoxLayout(g2);
    l2->addWidget(m_service);
    l2->addWidget(new QLabel(QStringLiteral("识别码："), g2));
    l2->addWidget(m_user);
    l2->addWidget(new QLabel(QStringLiteral("验证码："), g2));
    l2->addWidget(m_code);
    auto *right = new QVBoxLayout;
    right->addWidget(m_ok);
    right->addWidget(m_cancel);
    right->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(g1);
    left->addWidget(g2);
    auto *lay = new QHBoxLayout(this);
    lay->addLayout(left);
    lay->addLayout(right);

    // With no saved configuration the fields stay empty for the user to fill in.
    if (const auto row = m_files.readSrvConfig()) {
        m_addr->setText(row->srvAdr);
        m_pwd->setText(row->connPwd);
        m_service->setChecked(row->ipService);
        m_user->setText(row->userId);
        m_code->setText(row->authCode);
    }
    // The port shown is the one of the session state and not the one in the saved row.
    m_port->setText(QString::number(m_s.state().serverPort));
    for (QLineEdit *e : {m_addr, m_pwd, m_port, m_user, m_code})
        e->installEventFilter(this);
    m_addr->setFocus();
    connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_s.state().serverConnected = false;
        reject();
    });
}

// Enter walks through the fields in the order they have on the screen and saves at the last.
bool SrvConfigDialog::eventFilter(QObject *o, QEvent *e)
{
    if (isEnter(e)) {
        QLineEdit *order[] = {m_addr, m_pwd, m_port, m_user, m_code};
        // Four steps for five fields, as the last has no successor: i = 2 is the port and moves to
        // m_user, i = 3 moves to m_code. A fifth round would read past the array.
        for (int i = 0; i < 4; ++i)
            if (o == order[i]) {
                order[i + 1]->setFocus();
                return true;
            }
        if (o == m_code) {
            save();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Checks the input, asks the address service if it is switched on, connects, and writes the
// configuration only after the server has accepted the connection. Settings that do not work are
// therefore not saved, and the dialog stays open for correction.
void SrvConfigDialog::save()
{
    auto &st = m_s.state();
    // Returns nothing, which lets the checks below show a text, set the focus and leave in one
    // statement.
    auto stop = [this](QLineEdit *focus, const QString &text) {
        ShowMessage(this, text);
        focus->setFocus();
    };
    if (m_addr->text().trimmed().isEmpty())
        return stop(m_addr, QStringLiteral("请重新输入服务器地址！"));
    // The address service, the name look-up, the connection and the check.
    const widgets::BusyCursor busy;
    // An empty password is not refused here: the server decides, and one that keeps
    // no connection password accepts it.
    bool ok = false;
    const int port = m_port->text().trimmed().toInt(&ok);
    // Text that is no number clears ok; 0 and 70000 parse but lie outside the range. What passes
    // fits into quint16, so the cast below loses nothing.
    if (!ok || port < 1 || port > 65535)
        return stop(m_port, QStringLiteral("服务器端口应为整数！"));
    st.serverPort = quint16(port);
    if (m_service->isChecked()) {
        if (m_user->text().trimmed().isEmpty())
            return stop(m_user, QStringLiteral("请重新输入解析服务识别码！"));
        const auto a = RequestServerAddress(m_post, m_files.directoryUrl(), m_user->text().trimmed(), m_code->text());
        if (a.kind == DirectoryAnswer::Reject)
            return stop(m_user, QStringLiteral("验证失败，请重新输入解析服务识别码和验证码！"));
        if (a.kind != DirectoryAnswer::Address)
            return stop(m_user, QStringLiteral("获取IP失败！"));
        // The address found replaces the text of the field, so it is the one resolved, connected
        // to and later saved.
        m_addr->setText(a.address);
    }
    // connectAndCheck() is given no arguments, so address, port and password are put into the
    // state before it is called. The state gets the resolved IP, while the saved row keeps the
    // text of the field: a host name stays a name and is looked up afresh each time this dialog
    // saves.
    st.serverAddress = ResolveHostToIp(m_addr->text().trimmed());
    st.connectionPassword = m_pwd->text();
    const auto outcome = m_s.connectAndCheck();
    // A refused empty password gets a request to enter one; a refused password that was typed gets
    // the general message for the outcome.
    if (outcome == ClientSession::ConnectOutcome::BadPassword && m_pwd->text().isEmpty())
        return stop(m_pwd, QStringLiteral("请重新输入服务器密码！"));
    if (outcome != ClientSession::ConnectOutcome::Ok) {
        ShowMessage(this, ClientSession::connectMessage(outcome));
        if (outcome == ClientSession::ConnectOutcome::BadPassword)
            m_pwd->setFocus();
        return;
    }
    try {
        SrvConfigRow row;
        row.srvAdr = m_addr->text().trimmed();
        row.connPwd = st.connectionPassword;
        row.port = port;
        row.ipService = m_service->isChecked();
        row.userId = m_user->text().trimmed();
        row.authCode = m_code->text();
        m_files.writeSrvConfig(row);
        // The state takes over the address service settings only after the file was written; an
        // exception from the write skips these lines.
        st.ipServiceOn = row.ipService;
        st.ipServiceUserId = row.userId;
        st.ipServiceAuthCode = row.authCode;
        st.directoryUrl = m_files.directoryUrl();
    } catch (const std::exception &) {
        // A configuration that could not be written counts as not connected, and the user stays in
        // the dialog.
        st.serverConnected = false;
        ShowMessage(this, ClientSession::connectMessage(ClientSession::ConnectOutcome::Unreachable));
        return;
    }
    st.serverConnected = true;
    accept();
}

// ---------------------------------------------------------------- ReconnectDialog

ReconnectDialog::ReconnectDialog(ClientSession &s, QWidget *parent) : ButtonOnlyDialog(parent), m_s(s)
{
    setWindowTitle(QStringLiteral("重新连接服务器"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *lay = new QVBoxLayout(this);
    for (const char *t : {"客户端由于某些意外（如网络中断、服务器意外", "停止服务、服务器强制退出）而中断了与服务器的连",
                          "接，因此在使用系统功能前，您必须与服务器重新取", "得连接。"}) {
        auto *l = new QLabel(QString::fromUtf8(t), this);
        l->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
        lay->addWidget(l);
    }
    auto *row = new QHBoxLayout;
    // Only the text shown until the first tick; from then on the label follows m_countdown.
    m_seconds = new QLabel(QStringLiteral("65"), this);
    m_seconds->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    row->addWidget(m_seconds);
    row->addWidget(new QLabel(QStringLiteral("秒后系统将重新连接服务器，请耐心等候。"), this));
    row->addStretch();
    lay->addLayout(row);
    m_manual = new QPushButton(QStringLiteral("手动连接"), this);
    // Stays off until the automatic attempt has failed and the user has chosen to try by hand.
    m_manual->setEnabled(false);
    m_exit = new QPushButton(QStringLiteral("退出系统"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_manual);
    buttons->addWidget(m_exit);
    lay->addLayout(buttons);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    connect(m_manual, &QPushButton::clicked, this, [this] { manual(); });
    connect(m_exit, &QPushButton::clicked, this, [this] { quit(); });

    // Merely building this dialog marks the connection as lost and stops the main timers. A
    // successful attempt() undoes both, so one must not be created without being shown.
    m_s.state().connectionLost = true;
    stopMainTimers(true);
}

void ReconnectDialog::showEvent(QShowEvent *e)
{
    ButtonOnlyDialog::showEvent(e);
    m_timer->start();
}

// The number is lowered before it is tested, so 0 is still displayed for a second. From 1 the next
// tick shows 0, and the one after that reaches -1 and starts the attempt.
void ReconnectDialog::tick()
{
    --m_countdown;
    if (m_countdown >= 0) {
        m_seconds->setText(QString::number(m_countdown));
        return;
    }
    // Stopped before the attempt, because the messages and dialogs opened from it run their own
    // event loops, in which further ticks would start it again.
    m_timer->stop();
    automatic();
}

// Makes one complete attempt: connection, account set, then the operator's login. Returns true
// after closing the dialog. On false, *reported says whether the user has already been told or has
// decided for himself, so that the caller does not add a second message.
bool ReconnectDialog::attempt(bool *reported)
{
    *reported = false;
    setWindowTitle(QStringLiteral("正在重新连接，请稍候......"));
    auto &st = m_s.state();
    // The wait cursor while the attempt talks to the server, not over the login dialog.
    std::optional<widgets::BusyCursor> busy;
    busy.emplace();
    try {
        if (!ConnectAndCheckServer(m_s, this)) {
            *reported = true;
            return false;
        }
        const auto a = ReenterAccountSet(m_s);
        if (a.status != S_OK_) {
            ShowMessage(this, a.message);
            *reported = true;
            return false;
        }
        // The operator's login goes on on the new connection: no new login. When it
        // cannot be continued, the operator logs in again.
        if (st.operatorLoggedIn && st.op.staffId > 0 && !st.op.sessionToken.isEmpty()) {
            const auto r = m_s.resume();
            if (r.status != S_OK_) {
                busy.reset();
                if (!shellHooks().loginAgain) {
                    ShowMessage(this, r.message);
                    *reported = true;
                    return false;
                }
                if (!shellHooks().loginAgain()) {
                    // He took the exit rather than log in again: his login, should the
                    // server still hold it open, is closed and nothing more is asked.
                    busy.emplace();
                    m_s.logout();
                    m_leaving = true;
                    *reported = true;
                    return false;
                }
            }
        }
    } catch (const ServerCallError &) {
        // *reported is still false on this path: a call that threw has shown the user nothing yet.
        return false;
    }
    // Reached only when every step has succeeded, so the main timers do not start on a connection
    // that still lacks its set or its operator.
    startMainTimers(true);
    st.connectionLost = false;
    finish(Accepted);
    return true;
}

// Runs once, when the countdown ends. Whether a reason was shown does not matter here, since the
// question about a manual attempt is asked in either case.
void ReconnectDialog::automatic()
{
    bool reported = false;
    if (attempt(&reported))
        return;
    // The operator has already chosen to leave in the login dialog, so he is not asked again.
    if (m_leaving)
        return quit();
    if (AskYesNo(this, QStringLiteral("自动连接服务器失败！是否手动连接服务器？"))) {
        // Enter then tries the connection: the focus was on 退出系统, the only button
        // enabled until now.
        m_manual->setEnabled(true);
        m_manual->setFocus();
    } else
        quit();
}

// A single try by hand: if it fails the program ends. The closing message is left out where
// attempt() has already shown a reason or the user chose the exit.
void ReconnectDialog::manual()
{
    bool reported = false;
    if (attempt(&reported))
        return;
    if (!reported && !m_leaving)
        ShowMessage(this, QStringLiteral("手动连接服务器失败，系统将退出！"));
    quit();
}

// The order matters: the timer is stopped so that no tick starts a new attempt, the session is
// disconnected, and m_ended is set before finish() so that code resuming after the dialog can see
// it. Ending the application comes last.
void ReconnectDialog::quit()
{
    m_timer->stop();
    m_s.disconnect();
    m_ended = true;
    finish(Rejected);
    endApplication();
}

// ---------------------------------------------------------------- DiscAccreditDialog

DiscAccreditDialog::DiscAccreditDialog(ClientSession &s, int mode, QWidget *parent)
    : QDialog(parent), accreditMode(mode), m_s(s)
{
    m_combo = new QComboBox(this);
    m_combo->setMaxVisibleItems(20);
    m_pwd = new QLineEdit(this);
    m_pwd->setEchoMode(QLineEdit::Password);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_exit = new QPushButton(QStringLiteral("退出(&C)"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("授权人："), m_combo);
    form->addRow(QStringLiteral("登陆密码："), m_pwd);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    m_combo->installEventFilter(this);
    m_pwd->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void DiscAccreditDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The title is chosen on showing and not in the constructor, so it follows the value
    // accreditMode has by then. Modes other than 3 and 4 are discount authorisations.
    setWindowTitle(accreditMode == 3   ? QStringLiteral("授权打印")
                   : accreditMode == 4 ? QStringLiteral("授权销售")
                                       : QStringLiteral("折扣授权"));
    if (!m_filled) {
        m_filled = true;
        // The result is not needed: after a failed read the list has only its empty item, and
        // confirm() refuses that.
        fillStaff(m_s, m_combo);
        m_combo->setCurrentIndex(0);
        m_combo->setFocus();
    }
}

bool DiscAccreditDialog::eventFilter(QObject *o, QEvent *e)
{
    if (isEnter(e)) {
        if (o == m_combo) {
            m_pwd->setFocus();
            return true;
        }
        if (o == m_pwd) {
            // Unlike in the login dialog, Enter in the password does not confirm at once; it moves
            // to the button, and a second Enter presses it.
            m_ok->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Has the server check the authoriser and his password, then reads his record for the discount
// limits, and leaves the answer in the dialog's result fields. These are written only after both
// steps have succeeded, so a refusal leaves them as they were.
void DiscAccreditDialog::confirm()
{
    const QString refused = QStringLiteral("该授权人不存在或者登陆密码错误！");
    if (m_combo->currentText().isEmpty()) {
        ShowMessage(this, QStringLiteral("授权人不能为空，请重新选择！"));
        m_combo->setFocus();
        return;
    }
    const qint64 id = m_combo->currentData().toLongLong();
    const widgets::BusyCursor busy;
    ClientSession::AccreditAnswer a;
    try {
        a = m_s.discAccredit(id, m_pwd->text(), accreditMode);
    } catch (const ServerCallError &) {
        ShowMessage(this, QStringLiteral("获取授权失败！"));
        return;
    }
    if (a.status != S_OK_) {
        // A wrong password or an unknown authoriser has the dialog's own text; any other
        // refusal the server's (one held off after repeated failures: when to try again).
        ShowMessage(this, a.message.isEmpty() || a.message == kWrongPasswordText ? refused : a.message);
        m_pwd->setFocus();
        return;
    }
    // The window takes no input while the record is read. It is enabled again before the result is
    // judged, as a disabled field could not take the focus.
    setEnabled(false);
    RowPacket row;
    // A failed query and an answer without rows are treated alike, as an authoriser who does not
    // exist.
    const bool found = m_s.runQuery(35, QStringLiteral(" a.staffid=") + QString::number(id), &row) && !row.rows.isEmpty();
    setEnabled(true);
    if (!found) {
        ShowMessage(this, refused);
        m_pwd->setFocus();
        return;
    }
    const double d1 = row.value(0, QStringLiteral("lowdisc1")).toDouble();
    const double d2 = row.value(0, QStringLiteral("lowdisc2")).toDouble();
    // Split so that whole codes are compared: "2702402-2702502" gives two entries, and a longer
    // code that merely contains one of them does not match.
    const QStringList codes = a.rightCodes.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    switch (accreditMode) {
    case 0: discountLimit = d1; break;
    case 1: discountLimit = d2; break;
    // The stricter reading of two limits: with 0.9 and 0.8 the result is 0.8.
    case 2: discountLimit = d2 < d1 ? d2 : d1; break;
    // The two codes work in opposite directions. Here 2702402 withholds the grant, so an
    // authoriser without it gives 1; in mode 4 he must have 2702502 to give 1. An administrator
    // gives 1 in both. Someone holding only 2702402 gives 0 in both.
    case 3: accreditGranted = !a.administrator && codes.contains(QStringLiteral("2702402")) ? 0 : 1; break;
    case 4: accreditGranted = a.administrator || codes.contains(QStringLiteral("2702502")) ? 1 : 0; break;
    default: break;
    }
    authoriserId = id;
    // Says that the authoriser was confirmed, not that the right was given: in modes 3 and 4 it is
    // true even with accreditGranted at 0, so both have to be looked at.
    accredited = true;
    m_pwd->clear();
    accept();
}

} // namespace vendrel::client
