#include "notices.h"

#include "client/common/clientcontext.h"
#include "common/protocol.h"
#include "formregistry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vendrel::client {

NoticePrompt::NoticePrompt(const Notice &n, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_notice(n)
{
    setObjectName(QStringLiteral("TForm_OA_Notice_Prompt"));
    setWindowTitle(QStringLiteral("内部消息"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(302, 201);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(206, 219, 239));
    setPalette(pal);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 6, 8, 6);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(n.title);
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);
    auto *from = new QLabel(this);
    from->setTextFormat(Qt::PlainText);
    from->setText(QStringLiteral("发送人：") + n.senderName + QStringLiteral("    ") + n.sendTime);
    m_content = new QPlainTextEdit(this);
    m_content->setReadOnly(true);
    m_content->setPlainText(n.content);
    m_content->setFocusPolicy(Qt::ClickFocus);
    auto *close = new QPushButton(QStringLiteral("我知道啦"), this);
    close->setObjectName(QStringLiteral("BtnKnown"));
    close->setFocusPolicy(Qt::ClickFocus);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    lay->addWidget(m_title);
    lay->addWidget(from);
    lay->addWidget(m_content, 1);
    lay->addWidget(close, 0, Qt::AlignRight);
}

NoticeCenter::NoticeCenter(QObject *parent) : QObject(parent) {}

namespace {

// The send dialogs shown without owner: those the pop-ups' 回复 opened.
QList<QWidget *> replyWindows()
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && w->objectName() == QLatin1String("TForm_OA_Notice_SendReply"))
            out << w;
    return out;
}

} // namespace

// The open pop-up is a window of its own, without owner: it goes with the main window
// that showed it (one destroyed without being closed first left it open for good),
// and shows no next message; so do the replies its pop-ups opened.
NoticeCenter::~NoticeCenter()
{
    // The question out uses the window's connection: it ends before the window goes.
    joinPoll();
    if (QWidget *w = m_open.data()) {
        disconnect(w, nullptr, this, nullptr);
        delete w;
    }
    for (QWidget *w : replyWindows())
        delete w;
}

void NoticeCenter::joinPoll()
{
    if (m_poll.joinable())
        m_poll.join();
}

bool NoticeCenter::poll()
{
    ClientContext &ctx = clientContext();
    if (!ctx.server || m_polling)
        return false;
    joinPoll(); // the last question's thread, which has answered
    m_closedDuringPoll.clear();
    ServerCalls *server = ctx.server;
    const QString me = QString::number(ctx.currentStaffId());
    const quint64 generation = m_generation;
    m_polling = true;
    m_poll = std::thread([this, server, me, generation] {
        QVariantList request{QStringLiteral("2"), me, QString(), QString(), QStringLiteral("1"), QStringLiteral("0")};
        QVariantList recipients{me};
        QVariantList args{QVariant(request), QVariant(recipients), QVariant()};
        QString err;
        const CallStatus st = server->call(OA_OPnotice, args, &err);
        const int status = int(st);
        const QVariantList result = args;
        // Dropped with the centre when it has gone meanwhile (it waits for this thread).
        QMetaObject::invokeMethod(
            this, [this, generation, status, result] { answered(generation, status, result); }, Qt::QueuedConnection);
    });
    return true;
}

void NoticeCenter::answered(quint64 generation, int status, const QVariantList &args)
{
    m_polling = false;
    joinPoll();
    // Asked for a login that has gone since (the re-login tear-down reset the centre).
    if (generation != m_generation)
        return;
    ClientContext &ctx = clientContext();
    const CallStatus st = CallStatus(status);
    ctx.lastSrvResult = statusCode(st);
    ctx.srvResult = args.value(2);
    if (st != CallStatus::Ok)
        return;
    const QVariantList r = args.value(2).toList();
    Notice n;
    n.title = r.value(0).toString();
    n.content = r.value(1).toString();
    n.senderId = r.value(2).toString().toLongLong();
    n.senderName = r.value(3).toString();
    n.sendTime = r.value(4).toString();
    n.id = r.value(5).toString().toLongLong();
    // A message whose pop-up closed while the question was out (its 我知道啦 marked it
    // read after the server had fetched it) is not shown again; one closed unread by its
    // timer comes again at a later poll.
    if (m_closedDuringPoll.contains(n.id))
        return;
    deliver(n);
}

bool NoticeCenter::pending(qint64 noticeId) const
{
    if (noticeId == 0)
        return false;
    if (m_open && m_openId == noticeId)
        return true;
    for (const Notice &q : m_queue)
        if (q.id == noticeId)
            return true;
    return false;
}

void NoticeCenter::markRead(qint64 noticeId)
{
    ClientContext &ctx = clientContext();
    if (!ctx.server || noticeId == 0)
        return;
    const QString me = QString::number(ctx.currentStaffId());
    QVariantList request{QStringLiteral("1"), me, QString(), QString(), QStringLiteral("1"), QString::number(noticeId)};
    QVariantList recipients{me};
    QVariantList args{QVariant(request), QVariant(recipients), QVariant()};
    QString err;
    // A failure leaves the message unread: the poll brings it again once its pop-up
    // has closed.
    ctx.lastSrvResult = statusCode(ctx.server->call(OA_OPnotice, args, &err));
}

void NoticeCenter::deliver(const Notice &n)
{
    if (pending(n.id))
        return;
    m_queue.enqueue(n);
    if (!m_open)
        showNext();
}

QList<QPointer<QWidget>> NoticeCenter::hideReplies()
{
    QList<QPointer<QWidget>> hidden;
    for (QWidget *w : replyWindows())
        if (w->isVisible()) {
            w->hide();
            hidden << w;
        }
    return hidden;
}

void NoticeCenter::reset(bool closeReplies)
{
    ++m_generation;
    if (closeReplies)
        for (QWidget *w : replyWindows())
            w->close();
    m_queue.clear();
    m_openId = 0;
    if (QWidget *w = m_open.data()) {
        m_open.clear();
        w->close();
    }
}

void NoticeCenter::showNext()
{
    if (m_open || m_queue.isEmpty())
        return;
    const Notice n = m_queue.dequeue();
    QPointer<QWidget> focus = QApplication::focusWidget();

    QWidget *w = nullptr;
    // The registered prompt marks the message read by its buttons; closed by its timer the
    // message stays unread and comes again. The stand-in marks it read when it opens.
    bool standIn = false;
    if (makePrompt)
        w = makePrompt(n);
    if (!w) {
        if (FormFactory f = FormRegistry::find(QString(), QStringLiteral("TForm_OA_Notice_Prompt"))) {
            FormRequest req;
            req.formClass = QStringLiteral("TForm_OA_Notice_Prompt");
            req.args = {{QStringLiteral("title"), n.title},           {QStringLiteral("content"), n.content},
                        {QStringLiteral("senderId"), n.senderId},     {QStringLiteral("senderName"), n.senderName},
                        {QStringLiteral("sendTime"), n.sendTime},     {QStringLiteral("noticeId"), n.id}};
            w = f(req, nullptr);
        }
    }
    if (!w) {
        w = new NoticePrompt(n);
        standIn = true;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    m_open = w;
    m_openId = n.id;
    // The next waiting message shows when this one has gone.
    // A poll out meanwhile may have fetched it before it was marked read: its answer is
    // no news.
    const qint64 id = n.id;
    connect(w, &QObject::destroyed, this, [this, id] {
        if (m_polling && id != 0)
            m_closedDuringPoll.insert(id);
        QMetaObject::invokeMethod(
            this, [this] { showNext(); }, Qt::QueuedConnection);
    });
    w->move(position);
    w->show();
    if (standIn)
        markRead(n.id);
    emit shown(w);

    if (focus) {
        focus->activateWindow();
        focus->setFocus();
    } else if (mainWindow && mainWindow->isVisible()) {
        QApplication::alert(mainWindow, 0);
    }
}

QPoint NoticePromptPosition()
{
    QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return {0, 0};
    const QRect all = s->geometry();
    const QRect avail = s->availableGeometry();
    const int taskbar = all.height() - avail.height();
    return {all.width() - 302, all.height() - taskbar - 201};
}

} // namespace vendrel::client
