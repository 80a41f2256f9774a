#include "aboutbox.h"

#include "client/session/clientstate.h"
#include "weblinks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vendrel::client {

TForm_About::TForm_About(const QString &programFolder, const QString &webHost, QWidget *parent)
    : QDialog(parent), m_folder(programFolder), m_webHost(webHost)
{
    setObjectName(QStringLiteral("TForm_About"));
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(394, 233);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(24, 90, 24, 16);
    auto add = [&](int row, const QString &name, const QString &caption, QLabel **valueOut, const QString &value) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        auto *v = new QLabel(this);
        v->setTextFormat(Qt::PlainText);
        v->setText(value);
        grid->addWidget(l, row, 0);
        grid->addWidget(v, row, 1);
        if (valueOut)
            *valueOut = v;
    };
    auto *notice = new QLabel(QStringLiteral("版权所有 2011-2013 Norvale"), this);
    notice->setObjectName(QStringLiteral("Label3"));
    grid->addWidget(notice, 0, 0, 1, 2);
    add(1, QStringLiteral("Label6"), QStringLiteral("官方网站："), &m_web, webHost);
    m_web->setObjectName(QStringLiteral("Label9"));
    m_web->setToolTip(QStringLiteral("访问官方网站"));
    m_web->setCursor(Qt::PointingHandCursor);
    add(2, QStringLiteral("Label8"), QStringLiteral("联系电话："), nullptr, QString());
    add(3, QStringLiteral("Label1"), QStringLiteral("Email："), nullptr, QString());
    add(4, QStringLiteral("Label5"), QStringLiteral("版本："), &m_version, QStringLiteral("3.3.0.1"));
    m_version->setObjectName(QStringLiteral("Label7"));
    // A click on the web address opens it (the label has no click signal of its own).
    m_web->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_web->setTextFormat(Qt::RichText);
    const QUrl u = WebAddress(webHost);
    m_web->setText(u.isValid() ? QStringLiteral("<a href=\"%1\">%2</a>")
                                     .arg(u.toString(QUrl::FullyEncoded).toHtmlEscaped(), webHost.toHtmlEscaped())
                               : webHost.toHtmlEscaped());
    m_web->setOpenExternalLinks(false);
    connect(m_web, &QLabel::linkActivated, this, [this](const QString &) { OpenWebAddress(m_webHost, this); });
}

QString TForm_About::VersionText(const QString &fileVersion)
{
    const QString v = fileVersion.trimmed().isEmpty() ? QStringLiteral("3.2.0.1") : fileVersion.trimmed();
    return v + QStringLiteral("(%1-%2)").arg(kClientVersion).arg(kClientSchemaVersion);
}

void TForm_About::showEvent(QShowEvent *e)
{
    const QString file = m_folder + QStringLiteral("/sysimages/4.jpg");
    m_customPicture = QFileInfo::exists(file) && m_picture.load(file);
    if (!m_customPicture)
        m_picture = QPixmap();
    m_version->setText(VersionText(QCoreApplication::applicationVersion()));
    QDialog::showEvent(e);
}

void TForm_About::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        p.drawPixmap(rect(), m_picture);
    } else {
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(49, 106, 197));
        g.setColorAt(0.35, QColor(206, 219, 239));
        g.setColorAt(1, Qt::white);
        p.fillRect(rect(), g);
        p.setPen(Qt::white);
        QFont f = font();
        f.setPointSize(16);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 16, width(), 50), Qt::AlignCenter, QString::fromUtf8(kAppTitle));
    }
    QDialog::paintEvent(e);
}

TForm_UpdateLog::TForm_UpdateLog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm_UpdateLog"));
    setWindowTitle(QStringLiteral("升级日志"));
    setFixedSize(496, 291);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setBackgroundRole(QPalette::Button);
    QPalette pal = m_memo->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m_memo->setPalette(pal);
    m_memo->setPlainText(ReleaseHistory());
    lay->addWidget(m_memo);
}

QString TForm_UpdateLog::ReleaseHistory()
{
    return QStringLiteral("版本号：2013111301\n"
                          "1、部分细节调整\n"
                          "\n"
                          "版本号：2013101281\n"
                          "1、修正合同有现收金额时不能申请问题\n"
                          "2、修正维修和安装用件对锁定占用库存功能影响\n"
                          "\n"
                          "版本号：2011072901\n"
                          "1、Norvale正式发布\n");
}

} // namespace vendrel::client
