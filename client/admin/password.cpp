// SPDX-License-Identifier: GPL-3.0-or-later
// 更改登录密码: the operator's own password, changed or cleared through the server's
// own password action (XT_LoginOP action 5: the connection's operator, the old and
// the new password as typed), which checks the old one like a login and writes the
// password and its operation-log line in one transaction. No password becomes SQL
// text, and the reset asks first and needs the old password too.
//
// Hand-written: a dialog of three password boxes and one server action.
#include "client/admin/adminforms.h"
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::admin {

namespace {

const QString kMismatch = QStringLiteral("两次新密码不一致，请重新输入！");
const QString kTooLong = QStringLiteral("新密码内容太长，请重新输入！");
const QString kChangeFailed = QStringLiteral("修改失败！旧密码错误！");
const QString kResetFailed = QStringLiteral("重置失败！");
const QString kNotChanged = QStringLiteral("修改失败！"); // the server's plain failure
const QString kResetDone = QStringLiteral("重置成功！");
const QString kAskReset = QStringLiteral("是否确定将登陆密码重置为空？");
constexpr int kPasswordBytes = 50;

class PasswordDialog : public QDialog {
public:
    explicit PasswordDialog(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_XT_UserChangePWD"));
        setWindowTitle(QStringLiteral("更改登录密码"));
        m_name = box(QStringLiteral("Edit1"), false);
        m_name->setReadOnly(true);
        m_name->setBackgroundRole(QPalette::Button);
        m_name->setText(clientContext().op().name);
        m_old = box(QStringLiteral("Edit2"), true);
        m_new = box(QStringLiteral("Edit3"), true);
        m_repeat = box(QStringLiteral("Edit4"), true);
        auto *grid = new QGridLayout;
        const QString labels[] = {QStringLiteral("姓名："), QStringLiteral("旧密码："), QStringLiteral("新密码："),
                                  QStringLiteral("重复新密码：")};
        const QLineEdit *boxes[] = {m_name, m_old, m_new, m_repeat};
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(new QLabel(labels[i], this), i, 0);
            grid->addWidget(const_cast<QLineEdit *>(boxes[i]), i, 1);
        }
        auto *ok = dialogButton(QStringLiteral("确定(&O)"), QStringLiteral("BitBtn1"), this);
        auto *quit = dialogButton(QStringLiteral("退出(&C)"), QStringLiteral("BitBtn2"), this);
        auto *reset = dialogButton(QStringLiteral("重置密码为空"), QStringLiteral("SpeedButton1"), this);
        reset->setFlat(true);
        connect(m_name, &QLineEdit::returnPressed, m_old, [this] { m_old->setFocus(); });
        connect(m_old, &QLineEdit::returnPressed, m_new, [this] { m_new->setFocus(); });
        connect(m_new, &QLineEdit::returnPressed, m_repeat, [this] { m_repeat->setFocus(); });
        connect(m_repeat, &QLineEdit::returnPressed, ok, [ok] { ok->setFocus(); });
        connect(ok, &QPushButton::clicked, this, [this] { change(); });
        connect(quit, &QPushButton::clicked, this, &QDialog::reject);
        connect(reset, &QPushButton::clicked, this, [this] { resetPassword(); });
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(reset);
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(quit);
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(grid);
        lay->addLayout(buttons);
        setFixedSize(330, 200);
        m_old->setFocus();
    }

private:
    QLineEdit *box(const QString &name, bool secret)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        return e;
    }

    // Action 5 of XT_LoginOP: the operator, the reset mark, the old and the new
    // password as typed. Empty when done, else what the dialog says: its own text
    // (`failed`), or the server's when it held the operator off after repeated failures
    // (his right old password is refused too, until the time it tells).
    QString send(const QString &newPassword, bool reset, const QString &failed)
    {
        const qint64 me = clientContext().currentStaffId();
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariantList r = requestArray(9);
            r[0] = QStringLiteral("5");
            r[1] = QString::number(me);
            r[2] = reset ? QStringLiteral("1") : QString();
            r[3] = m_old->text();
            r[8] = newPassword;
            QVariant in = r;
            return d.XT_LoginOP(in, res);
        });
        if (a.ok)
            return QString();
        const QString said = a.raised ? QString() : a.text(1);
        return said.isEmpty() || said == kChangeFailed || said == kNotChanged ? failed : said;
    }

    void change()
    {
        if (m_new->text() != m_repeat->text()) {
            ShowMessage(this, kMismatch);
            m_new->setFocus();
            return;
        }
        if (frames::codePageBytes(m_new->text()) > kPasswordBytes) {
            ShowMessage(this, kTooLong);
            m_new->setFocus();
            return;
        }
        if (const QString why = send(m_new->text(), false, kChangeFailed); !why.isEmpty()) {
            ShowMessage(this, why);
            m_name->setFocus();
            return;
        }
        setProperty("saved", true);
        accept();
    }

    void resetPassword()
    {
        if (!AskYesNo(this, kAskReset))
            return;
        if (const QString why = send(QString(), true, kResetFailed); !why.isEmpty()) {
            ShowMessage(this, why);
            m_name->setFocus();
            return;
        }
        ShowMessage(this, kResetDone);
    }

    QLineEdit *m_name;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_repeat;
};

const bool registered =
    registerForm({.formClass = "TForm_XT_UserChangePWD", .caption = "更改登录密码"},
                 [](const FormRequest &, QWidget *owner) -> QWidget * { return new PasswordDialog(owner); });

} // namespace

} // namespace vendrel::client::admin
