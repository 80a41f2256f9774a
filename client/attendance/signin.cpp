// SPDX-License-Identifier: GPL-3.0-or-later
// 考勤签到: staff sign on (上班) or off (下班) with their attendance password, and see
// today's rows (今日签到情况); and
// 考勤密码 (TForm_OA_Checkingin_pwd), which changes or resets an attendance password.
//
// Rules: the server checks the password (kept hashed), records the time by its own
// clock and answers the refusal text, which is shown unchanged; showing the window
// prepares the past days on the server, silently, and so does the first sign of a new
// day in a window left open (a desk that stays open opened no absence of the days it
// stood open through). A change needs the old password (none while none was ever
// set); a reset needs its right, which the server checks. The server writes the
// operation log of both. Passwords travel as typed.
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/main/formregistry.h"
#include "client/session/appsrvdisp.h"
#include "common/text.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace vendrel::client::attendance {
namespace {

using namespace vendrel::client::frames;

const QString kStaffCondition = QStringLiteral(" a.useflag=0 and a.checkingin=1");

WriteAnswer checkingin(const QStringList &request)
{
    return callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariantList l;
        for (const QString &s : request)
            l << s;
        QVariant in = l;
        return d.OA_Checkingin(in, res);
    });
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit *passwordBox(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// Both windows are frame windows for their keys: Enter on a focused button presses it,
// Esc closes.
class PasswordDialog : public FrameWindow {
public:
    explicit PasswordDialog(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_OA_Checkingin_pwd"));
        setWindowTitle(QStringLiteral("考勤密码"));
        m_staff = new QComboBox(this);
        m_staff->setObjectName(QStringLiteral("ComboBox1"));
        m_old = passwordBox(this, "Edit1");
        m_new = passwordBox(this, "Edit2");
        m_again = passwordBox(this, "Edit3");
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("姓名："), m_staff);
        form->addRow(QStringLiteral("旧密码："), m_old);
        form->addRow(QStringLiteral("新密码："), m_new);
        form->addRow(QStringLiteral("重复新密码："), m_again);
        auto *ok = button(this, "BitBtn1", QStringLiteral("确定(&O)"));
        auto *reset = button(this, "SpeedButton1", QStringLiteral("重置密码为空"));
        auto *exit = button(this, "BitBtn2", QStringLiteral("退出(&C)"));
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(reset);
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(exit);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, [this] { change(); });
        connect(reset, &QPushButton::clicked, this, [this] { resetPassword(); });
        connect(exit, &QPushButton::clicked, this, &QDialog::reject);
        // Enter walks the name, the three passwords and then 确定.
        (new EnterChain(this))->chain({m_staff, m_old, m_new, m_again, ok});
        FillComboFromQuery(0, m_staff, 35, kStaffCondition, QStringLiteral("name"), QStringLiteral("staffid"));
        m_staff->setCurrentIndex(-1);
    }

private:
    bool staffChosen()
    {
        if (m_staff->currentIndex() > 0 && ComboItemId(m_staff) > 0)
            return true;
        ShowMessage(this, QStringLiteral("姓名不能为空！"));
        m_staff->setFocus();
        return false;
    }
    void change()
    {
        if (!staffChosen())
            return;
        if (m_new->text() != m_again->text()) {
            ShowMessage(this, QStringLiteral("两次新密码不一致，请重新输入！"));
            m_new->setFocus();
            return;
        }
        if (vendrel::textWidth(m_new->text()) > 50) {
            ShowMessage(this, QStringLiteral("新密码内容太长，请重新输入！"));
            m_new->setFocus();
            return;
        }
        const WriteAnswer a =
            checkingin({"4", QString::number(ComboItemId(m_staff)), m_old->text(), m_new->text()});
        if (!reportWrite(this, a, QStringLiteral("修改失败！旧密码错误！"), QStringLiteral("修改失败！旧密码错误！"))) {
            m_staff->setFocus();
            return;
        }
        ShowMessage(this, QStringLiteral("修改成功！"));
        m_staff->setCurrentIndex(0);
        m_old->clear();
        m_new->clear();
        m_again->clear();
        m_staff->setFocus();
    }
    void resetPassword()
    {
        if (!staffChosen())
            return;
        const WriteAnswer a = checkingin({"5", QString::number(ComboItemId(m_staff))});
        if (!reportWrite(this, a, QStringLiteral("重置失败！"), QStringLiteral("重置失败！"))) {
            m_staff->setFocus();
            return;
        }
        ShowMessage(this, QStringLiteral("重置成功！"));
    }

    QComboBox *m_staff;
    QLineEdit *m_old, *m_new, *m_again;
};

// The banner across the top of a window without a title bar: dragged with the left
// button, it moves its window as a title bar would.
class DragBanner : public QLabel {
public:
    DragBanner(const QString &text, QWidget *parent) : QLabel(text, parent) {}

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_grab = e->globalPosition().toPoint() - window()->pos();
        QLabel::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_grab && (e->buttons() & Qt::LeftButton))
            window()->move(e->globalPosition().toPoint() - *m_grab);
        QLabel::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_grab.reset();
        QLabel::mouseReleaseEvent(e);
    }

private:
    std::optional<QPoint> m_grab; // where the press took the window, from its corner
};

// A window of 550 by 350 without a border: its banner moves it, 退出 and Esc close it.
class SignWindow : public FrameWindow {
public:
    explicit SignWindow(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_OA_Checkingin_sign"));
        setWindowTitle(QStringLiteral("考勤签到"));
        setWindowFlag(Qt::FramelessWindowHint);
        setFixedSize(550, 350);
        auto *banner = new DragBanner(QStringLiteral("考勤签到"), this);
        banner->setObjectName(QStringLiteral("Image1"));
        banner->setFixedHeight(48);
        banner->setAlignment(Qt::AlignCenter);
        banner->setStyleSheet(QStringLiteral("QLabel { background: rgb(49, 106, 197); color: white; "
                                             "font-size: 18px; font-weight: bold; }"));
        m_kind = new QComboBox(this);
        m_kind->setObjectName(QStringLiteral("ComboBox2"));
        m_kind->addItems({QStringLiteral("上班"), QStringLiteral("下班")});
        m_staff = new QComboBox(this);
        m_staff->setObjectName(QStringLiteral("ComboBox1"));
        m_password = passwordBox(this, "Edit1");
        auto *ok = button(this, "BitBtn1", QStringLiteral("确定(&O)"));
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("签到类别："), m_kind);
        form->addRow(QStringLiteral("姓名："), m_staff);
        form->addRow(QStringLiteral("密码："), m_password);
        form->addRow(QString(), ok);
        auto *today = button(this, "SpeedButton2", QStringLiteral("今日签到情况"));
        auto *password = button(this, "SpeedButton3", QStringLiteral("考勤密码"));
        password->setToolTip(QStringLiteral("设置修改考勤密码"));
        auto *import = button(this, "SpeedButton4", QStringLiteral("导入考勤明细"));
        import->setToolTip(QStringLiteral("导入考勤明细"));
        auto *exit = button(this, "SpeedButton1", QStringLiteral("退出"));
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(today);
        bottom->addWidget(password);
        bottom->addWidget(import);
        bottom->addStretch();
        bottom->addWidget(exit);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(banner);
        auto *body = new QVBoxLayout;
        body->setContentsMargins(9, 9, 9, 9);
        body->addLayout(form);
        body->addStretch();
        body->addLayout(bottom);
        layout->addLayout(body, 1);
        connect(ok, &QPushButton::clicked, this, [this] { sign(); });
        connect(today, &QPushButton::clicked, this, [this] {
            runRegisteredForm(this, QStringLiteral("TForm_OA_Checkingin_today"), {}, QStringLiteral("今日签到情况"));
        });
        connect(password, &QPushButton::clicked, this, [this] {
            PasswordDialog d(this);
            d.exec();
        });
        connect(import, &QPushButton::clicked, this,
                [this] { ShowMessage(this, NotAvailableText(QStringLiteral("导入考勤明细"))); });
        connect(exit, &QPushButton::clicked, this, &QWidget::close);
        connect(m_kind, &QComboBox::activated, this, [this] { m_staff->setFocus(); });
        connect(m_staff, &QComboBox::activated, this, [this] { m_password->setFocus(); });
        // Enter walks the sign kind and the name to the password, where it signs.
        (new EnterChain(this))->chain({m_kind, m_staff, m_password});
        connect(m_password, &QLineEdit::returnPressed, this, [this] { sign(); });
        FillComboFromQuery(0, m_staff, 35, kStaffCondition, QStringLiteral("name"), QStringLiteral("staffid"));
        prepareDays();
        m_staff->setCurrentIndex(0);
        m_staff->setFocus();
    }

private:
    // The past days' rows on the server; whatever happens, signing goes on.
    void prepareDays()
    {
        m_preparedOn = workstationToday();
        (void)checkingin({"0", "0", "0", ""});
    }
    void sign()
    {
        if (m_staff->currentIndex() <= 0 || ComboItemId(m_staff) <= 0) {
            ShowMessage(this, QStringLiteral("姓名不能为空！"));
            m_staff->setFocus();
            return;
        }
        if (workstationToday() != m_preparedOn)
            prepareDays();
        const WriteAnswer a = checkingin(
            {"1", QString::number(m_kind->currentIndex()), QString::number(ComboItemId(m_staff)), m_password->text()});
        if (!reportWrite(this, a, QStringLiteral("该员工【考勤签到】失败！"), QStringLiteral("考勤签到失败！"))) {
            return;
        }
        m_staff->setCurrentIndex(0);
        m_password->clear();
        m_staff->setFocus();
        ShowMessage(this, QStringLiteral("签到成功！"));
    }

    QComboBox *m_kind, *m_staff;
    QLineEdit *m_password;
    QDate m_preparedOn; // the workstation's day of the last preparation
};

const DialogRegistrar<SignWindow> signWindow([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_OA_Checkingin_sign");
    info.caption = QStringLiteral("考勤签到");
    info.query = 35;
    return info;
}());

const DialogRegistrar<PasswordDialog> passwordDialog([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_OA_Checkingin_pwd");
    info.caption = QStringLiteral("考勤密码");
    info.query = 35;
    info.reachedFrom = QStringLiteral("TForm_OA_Checkingin_sign");
    return info;
}());

} // namespace
} // namespace vendrel::client::attendance
