#include "membership.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"
#include "common/protocol.h"
#include "sessionsettings.h"
#include "weblinks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vendrel::client {

TForm_MembershipInformation::TForm_MembershipInformation(const QString &portalUrl, QWidget *parent)
    : QDialog(parent), m_portal(portalUrl)
{
    setObjectName(QStringLiteral("TForm_MembershipInformation"));
    setWindowTitle(QStringLiteral("会员资料"));
    setFixedSize(347, 169);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("会员名："), this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密码："), this), 1, 0);
    m_pwd = new QLineEdit(this);
    m_pwd->setObjectName(QStringLiteral("Edit2"));
    m_pwd->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_pwd, 1, 1);
    m_register = new QLabel(this);
    m_register->setObjectName(QStringLiteral("Label14"));
    m_register->setText(QStringLiteral("<a href=\"reg\" style=\"color:blue\">新用户注册？</a>"));
    m_register->setToolTip(QStringLiteral("新用户注册"));
    connect(m_register, &QLabel::linkActivated, this, [this](const QString &) {
        const QUrl base = WebAddress(m_portal);
        if (!base.isValid()) {
            OpenWebAddress(m_portal, this, QStringLiteral("PortalUrl"));
            return;
        }
        OpenWebAddress(base.resolved(QUrl(QStringLiteral("/default/reg.aspx"))).toString(), this);
    });
    grid->addWidget(m_register, 2, 1, Qt::AlignRight);
    auto *buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("保存退出(&A)"), this);
    m_save->setObjectName(QStringLiteral("BitBtn2"));
    m_cancel = new QPushButton(QStringLiteral("取消退出(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtn3"));
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(m_save, &QPushButton::clicked, this, &TForm_MembershipInformation::save);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        result = 1;
        reject();
    });
    m_name->installEventFilter(this);
    m_pwd->installEventFilter(this);
}

QString TForm_MembershipInformation::SetList(const QString &name, const QString &password)
{
    QString set = QStringLiteral("memberuser=") + SqlLiteral(name);
    if (!password.isEmpty())
        set += QStringLiteral(",memberpwd=") + SqlLiteral(password);
    return set;
}

void TForm_MembershipInformation::showEvent(QShowEvent *e)
{
    if (!m_loaded) {
        m_loaded = true;
        result = 0;
        RowSet &rs = clientContext().cltCDS2;
        if (OpenQuery(rs, queryRequest(0, 0, 133, 1, QString())) && !rs.isEmpty())
            m_name->setText(rs.value(0, QStringLiteral("memberuser")).toString());
        else
            m_name->setText(sessionSettings().memberuser);
        // The row held the stored password: it does not stay in the client.
        rs.close();
        m_pwd->clear();
        if (sessionSettings().memberPasswordStored)
            m_pwd->setPlaceholderText(QStringLiteral("（已保存，不修改请留空）"));
        m_name->setFocus();
    }
    QDialog::showEvent(e);
}

bool TForm_MembershipInformation::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == m_name)
                m_pwd->setFocus();
            else if (o == m_pwd)
                m_save->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TForm_MembershipInformation::save()
{
    const QString name = m_name->text();
    const QString pwd = m_pwd->text();
    if (toGbk(name).size() > 50) {
        ShowMessage(this, QStringLiteral("会员名太长，请重新输入！"));
        m_name->setFocus();
        return;
    }
    if (toGbk(pwd).size() > 20) {
        ShowMessage(this, QStringLiteral("密码太长，请重新输入！"));
        m_pwd->setFocus();
        return;
    }
    ClientContext &ctx = clientContext();
    QVariantList request{QStringLiteral("xt_accountset"), SetList(name, pwd), QStringLiteral("accountsetid>0"),
                         QStringLiteral("accountsetid<0"), QStringLiteral("accountsetid>0"), QStringLiteral("0"),
                         QString()};
    QVariantList args{QVariant(request), QVariant()};
    QString err;
    const CallStatus st = ctx.server ? ctx.server->call(AA_Update1, args, &err) : CallStatus::Unsent;
    ctx.lastSrvResult = statusCode(st);
    ctx.srvResult = args.value(1);
    if (st == CallStatus::Refused) {
        ShowMessage(this, args.value(1).toList().value(0).toString());
        m_name->setFocus();
        return;
    }
    if (st != CallStatus::Ok) {
        ShowMessage(this, unansweredWriteText(st, QStringLiteral("保存失败！")));
        m_name->setFocus();
        return;
    }
    sessionSettings().memberuser = name;
    if (!pwd.isEmpty())
        sessionSettings().memberPasswordStored = true;
    m_pwd->clear();
    result = 0;
    accept();
}

} // namespace vendrel::client
