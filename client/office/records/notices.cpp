// SPDX-License-Identifier: GPL-3.0-or-later
// 内部消息: the operator's received and sent messages in two folders (收件箱, 发件箱,
// each with 今天, 昨天 and 本月), the current message's text under the list, unread
// received messages in red; a click in 已读 of such a row marks it read. 新增 and 回复
// open the send dialog, which sends one message to the ticked operators at once.
// The server writes and marks the messages (OA_OPnotice) and deletes only the
// operator's own copies.
#include "notices.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/session/appsrvdisp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWindow>

namespace vendrel::client::office {

using namespace vendrel::client::frames;

namespace {

// Both the list declaration and the two delete requests take the table's name from here, so they
// cannot drift apart.
const QString kNoticeTable = QStringLiteral("oa_notice");

// The staff id as bare digits, read from the context at every call and not kept, because the lists
// and conditions built here take it as text.
QString me() { return QString::number(clientContext().currentStaffId()); }

// A window of its own (the prompt, a reply opened from it) that a modal dialog of the
// program blocks stands beside that dialog, which leaves it free to take input.
void standBesideModal(QWidget *w)
{
    // A widget has a window handle only once its native window exists; before that there is
    // nothing to attach. The last test keeps a window that is itself the modal one from becoming
    // its own parent.
    if (QWindow *modal = QGuiApplication::modalWindow(); modal && w->windowHandle() && modal != w->windowHandle())
        w->windowHandle()->setTransientParent(modal);
}

// The request of OA_OPnotice: mode, operator, title, content, count and id.
QVariantList noticeRequest(const QString &mode, const QString &title, const QString &content, const QString &count,
                           const QString &id)
{
    // The positions carry the meaning. Mode "0" sends: title and content are filled, the count is
    // the number of recipients and the id is "0". Mode "1" marks one message read: title and
    // content are empty, the count is "1" and the id is the message's.
    return {mode, me(), title, content, count, id};
}

} // namespace

// Turns a tree node's id into the list's condition: 1 to 4 are the received messages, 5 to 8 the
// sent ones, and within each four come everything, today, yesterday and this month. Node 7 for
// operator 12 is the sent side, and (7 - 1) % 4 = 2 picks yesterday, giving flag=0, senderid=12
// and the date of getdate()-1.
QString noticeFolderCondition(int node, qint64 staffId)
{
    // An id outside the tree gives no condition at all. The check also guards the index below:
    // node 0 would give -1 % 4 = -1, which lies before the array.
    if (node < 1 || node > 8)
        return QString();
    // The flag tells the two copies of a message apart: 1 is the recipient's, matched by recerid,
    // and 0 the sender's, matched by senderid. The head opens a bracket that each tail must close.
    const bool inbox = node <= 4;
    const QString head = inbox ? QStringLiteral(" (a.flag=1 and a.recerid=") : QStringLiteral(" (a.flag=0 and a.senderid=");
    // Dates are compared as text, by the database server's clock. Style 23 gives yyyy-mm-dd, so
    // the time of day drops out; the first seven characters of style 120 give yyyy-mm.
    static const QString tails[] = {
        QStringLiteral(")"),
        QStringLiteral(" and convert(varchar(20),a.senddate,23)=convert(varchar(20),getdate(),23))"),
        QStringLiteral(" and convert(varchar(20),a.senddate,23)=convert(varchar(20),getdate()-1,23))"),
        // Year and month: the same month of another year is another month.
        QStringLiteral(" and convert(varchar(7),a.senddate,120)=convert(varchar(7),getdate(),120))"),
    };
    return head + QString::number(staffId) + tails[(node - 1) % 4];
}

// Makes a list condition fit a request that names the table without an alias: " (a.flag=1 and
// a.recerid=12)" becomes " (flag=1 and recerid=12)". It is a plain text replacement, so it suits
// conditions like those of noticeFolderCondition, where "a." occurs only as the alias.
QString withoutAlias(const QString &condition)
{
    QString out = condition;
    out.replace(QStringLiteral("a."), QString());
    return out;
}

// The quote becomes part of the reply's own text, so it counts towards the 500 bytes that send()
// allows. The closing rule and its newline alone take 56 of them.
QString quotedReply(const QString &sender, const QString &sendTime, const QString &content)
{
    return QStringLiteral("--------------------------回复-------------------------\n") + QStringLiteral("【") + sender +
           QStringLiteral("】在【") + sendTime + QStringLiteral("】给您发来了新消息... ...\n") + content +
           QLatin1Char('\n') + QString(55, QLatin1Char('-')) + QLatin1Char('\n');
}

// Marks one received message read on the server. The list and the prompt both go through here, and
// both act further only on true: the list then changes its row, the prompt then opens a reply.
bool AcknowledgeNotice(qint64 noticeId)
{
    // An id missing from the prompt's arguments converts to 0 and ends here, without a call to the
    // server.
    if (noticeId <= 0)
        return false;
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = noticeRequest(QStringLiteral("1"), QString(), QString(), QStringLiteral("1"),
                                    QString::number(noticeId));
        // The recipients' list holds just the operator himself, in step with the count "1" in the
        // request.
        QVariant to = QVariantList{me()};
        return d.OA_OPnotice(in, to, res);
    });
    return a.ok;
}

// ---------------------------------------------------------------- the send dialog

NoticeSendDialog::NoticeSendDialog(const QVariantMap &args, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TForm_OA_Notice_SendReply"));
    setWindowTitle(QStringLiteral("发送消息"));
    // openSendDialog keeps the dialog on the stack, where deletion on close would free memory that
    // was never allocated. The prompt, which creates its reply with new, turns the attribute on
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(680, 450);
    // -1, also when the argument is absent, is a new message; 0 is a reply from the list and 1 a
    // reply from the prompt. The dialog treats 0 and 1 alike.
    m_mode = args.value(QStringLiteral("replyMode"), -1).toInt();
    // Without a senderId this is 0, and loadRecipients() then ticks nobody.
    m_replyTo = args.value(QStringLiteral("senderId")).toLongLong();

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setHeaderLabels({QStringLiteral("收件人"), QStringLiteral("状态"), QStringLiteral("ID")});
    m_list->setRootIsDecorated(false);
    // The three columns within the list's third of the window: a name, a state of two
    // characters, an id.
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 60);
    m_list->setColumnWidth(2, 40);
    m_list->setToolTip(QStringLiteral("单击右键操作"));
    // With this policy Qt builds the right-click menu from the actions added to the widget, so
    // whatever addAction adds below appears there with no further handler.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto addAction = [this](const QString &caption, QKeySequence key, auto fn) {
        auto *act = new QAction(caption, m_list);
        act->setShortcut(key);
        connect(act, &QAction::triggered, this, fn);
        m_list->addAction(act);
    };
    addAction(QStringLiteral("全选"), QKeySequence(), [this] { tickAll(true); });
    addAction(QStringLiteral("全不选"), QKeySequence(), [this] { tickAll(false); });
    addAction(QStringLiteral("刷新"), QKeySequence(Qt::Key_F5), [this] { loadRecipients(); });

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("Edit1"));
    m_title->setToolTip(QStringLiteral("消息标题"));
    m_content = new QPlainTextEdit(this);
    m_content->setObjectName(QStringLiteral("Memo1"));
    m_content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *right = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("标题："), this));
    titleRow->addWidget(m_title, 1);
    right->addLayout(titleRow);
    right->addWidget(new QLabel(QStringLiteral("＊发送内容不能超过500字符"), this));
    right->addWidget(m_content, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(right, 2);

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // In a dialog push buttons are auto-default, and Enter in the title field would press one
        // of them. Switching that off keeps Enter from sending or closing by accident.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *all = button(QStringLiteral("SpeedButton1"), QStringLiteral("全选"));
    QPushButton *none = button(QStringLiteral("SpeedButton2"), QStringLiteral("全不选"));
    QPushButton *ok = button(QStringLiteral("BitBtn1"), QStringLiteral("确定(&O)"));
    QPushButton *quit = button(QStringLiteral("BitBtn2"), QStringLiteral("退出(&C)"));
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(ok, &QPushButton::clicked, this, &NoticeSendDialog::send);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(all);
    bottom->addWidget(none);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(quit);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addLayout(bottom);

    // This needs the list widget, m_mode and m_replyTo in place, since it ticks the sender being
    // answered while it fills the list.
    loadRecipients();
    // Only a reply starts with text. Title and quote stay editable, and send() checks them just
    // like typed ones.
    if (m_mode == 0 || m_mode == 1) {
        m_title->setText(QStringLiteral("回复---") + args.value(QStringLiteral("title")).toString());
        m_content->setPlainText(quotedReply(args.value(QStringLiteral("senderName")).toString(),
                                            args.value(QStringLiteral("sendTime")).toString(),
                                            args.value(QStringLiteral("content")).toString()));
    }
    m_title->setFocus();
}

// Fills the list afresh from the server, at opening and on 刷新. Ticks the operator has set are lost
// on a refresh; in a reply the original sender is ticked again.
void NoticeSendDialog::loadRecipients()
{
    m_list->clear();
    RowSet rows;
    // Asks for those who may log in, leaving out the operator himself, so he cannot tick himself
    // as a recipient.
    OpenQuery(rows, queryRequest(0, 0, 35, 1, QStringLiteral(" loginflag=1 and staffid<>") + me()));
    for (int r = 0; r < rows.rowCount(); ++r) {
        // One who was stopped keeps his login flag but logs in no more: the server
        // refuses a message to him, and with him ticked (全选) it goes to nobody.
        if (rows.value(r, u"useflag").toInt() != 0)
            continue;
        const qint64 id = rows.value(r, u"staffid").toLongLong();
        const bool online = rows.value(r, u"loginstate").toInt() != 0;
        // The id goes into the third column as text, and recipients() reads it back from there; a
        // change of column order has to be made in both places.
        auto *item = new QTreeWidgetItem(m_list, {rows.value(r, u"name").toString(),
                                                 online ? QStringLiteral("在线") : QStringLiteral("离线"),
                                                 QString::number(id)});
        // The test for a positive id keeps a reply that came without a senderId, where m_replyTo
        // is 0, from matching a row whose id reads as 0.
        const bool tick = (m_mode == 0 || m_mode == 1) && id == m_replyTo && id > 0;
        // Setting a state, even unchecked, is what gives the item its check box.
        item->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
    }
}

bool NoticeSendDialog::event(QEvent *e)
{
    // A reply opened from the prompt has no owner: a modal dialog open meanwhile would
    // hold it until it closes.
    if (e->type() == QEvent::WindowBlocked && !parentWidget())
        standBesideModal(this);
    // The event still goes to QDialog, whose own handling must not be lost.
    return QDialog::event(e);
}

void NoticeSendDialog::tickAll(bool on)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// The ids of the ticked operators as text, in the order of the list; empty when nobody is ticked,
// which send() refuses.
QStringList NoticeSendDialog::recipients() const
{
    QStringList out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out << m_list->topLevelItem(i)->text(2);
    return out;
}

// Checks the input in a fixed order and stops at the first failure, naming it and, for a text
// field, moving the focus there. Nothing reaches the server until all checks pass. Only an
// accepted send closes the dialog; otherwise the text and ticks stay for another try.
void NoticeSendDialog::send()
{
    // Taken once, so the count in the request and the list of ids sent with it always agree.
    const QStringList to = recipients();
    const QString title = m_title->text();
    const QString content = m_content->toPlainText();
    // The lambda returns nothing, which lets a check refuse and leave send() in a single return
    // statement.
    auto refuse = [this](const QString &text, QWidget *focus) {
        ShowMessage(this, text);
        if (focus)
            focus->setFocus();
    };
    if (to.isEmpty())
        return refuse(QStringLiteral("请选择收件人！"), nullptr);
    if (title.isEmpty())
        return refuse(QStringLiteral("标题不能为空！"), m_title);
    // The limit is in bytes of the code page, not in characters. Where a Chinese character takes
    // two bytes, 25 of them make 50 and pass, while 26 make 52 and are refused.
    if (codePageBytes(title) > 50)
        return refuse(QStringLiteral("标题内容太长，请重新输入！"), m_title);
    if (content.isEmpty())
        return refuse(QStringLiteral("发送内容不能为空！"), m_content);
    // Measured before the quotes are doubled below, so an apostrophe counts once: "it's" is 4
    // bytes here although 5 characters are sent.
    if (codePageBytes(content) > 500)
        return refuse(QStringLiteral("发送内容太长，请重新输入！"), m_content);
    // Doubles single quotes, the way SQL writes one inside a literal: it's becomes it''s. The
    // parameter is a copy because replace() works in place, and the typed text must stay as it is.
    auto doubled = [](QString t) { return t.replace(QLatin1Char('\''), QStringLiteral("''")); };
    // The key is a member of the dialog and not a local of this call, so pressing 确定 again after a
    // failure passes the same member.
    const WriteAnswer a = callServer(m_newKey, [&](AppSrvDisp &d, QVariant &res) {
        QVariant in = noticeRequest(QStringLiteral("0"), doubled(title), doubled(content), QString::number(to.size()),
                                    QStringLiteral("0"));
        QVariantList ids;
        for (const QString &id : to)
            ids << id;
        QVariant detail = ids;
        return d.OA_OPnotice(in, detail, res);
    });
    if (a.ok) {
        ShowMessage(this, QStringLiteral("消息发送成功！"));
        // Both marks are set before accept() ends the dialog, so that whoever looks at it after it
        // closes already finds them.
        m_sent = true;
        setProperty("saved", true);
        accept();
        return;
    }
    // A send refused tells why in [6]; one carried out before its answer was lost, sent
    // again, is told so in [0].
    if (a.raised)
        ShowMessage(this, writeFailureText(a, QStringLiteral("发送失败！")));
    else if (!a.text(6).isEmpty())
        ShowMessage(this, a.text(6));
    else
        ShowMessage(this, a.message.isEmpty() ? QStringLiteral("发送消息失败！") : a.message);
    // The dialog stays open after a failure, with the cursor back in the title.
    m_title->setFocus();
}


// ---------------------------------------------------------------- the prompt

namespace {

// The prompt's constructor reads both times, so a change through setTimings reaches only prompts
// made later. By default a prompt closes itself after 15 seconds.
int g_closeDelayMs = 15000;
int g_fadeStepMs = 20;
// One player serves all prompts. A QPointer turns null when its object is deleted, so neither this
// nor g_reply can be left pointing at a destroyed one.
QPointer<QProcess> g_sound;
QPointer<QWidget> g_reply;

void stopSound()
{
    if (QProcess *p = g_sound.data()) {
        // Cleared before the process is killed, so that a call arriving meanwhile finds nothing
        // left to stop.
        g_sound.clear();
        p->kill();
        // Gives the killed player up to one second to end before its object goes; the caller is
        // held for that time at most.
        p->waitForFinished(1000);
        p->deleteLater();
    }
}

// notice.wav beside the program through the configured player; nothing without the file.
void playNoticeSound()
{
    // A new message silences the sound of the one before it, so two never play together.
    stopSound();
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString file = dir.filePath(QStringLiteral("notice.wav"));
    if (!QFileInfo::exists(file))
        return;
    QSettings ini(dir.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    const QString configured = ini.value(QStringLiteral("Device/Player")).toString().trimmed();
    // The setting may carry arguments: "aplay -q" splits into the program aplay and the argument
    // -q, and the sound file is added last. No shell is involved, so a path with spaces stays one
    // argument.
    QStringList command = QProcess::splitCommand(configured.isEmpty() ? QStringLiteral("aplay") : configured);
    // takeFirst() below needs at least one element.
    if (command.isEmpty())
        return;
    command << file;
    // Owned by the application and not by a prompt. A player that ends by itself keeps its object
    // until the next stopSound().
    auto *p = new QProcess(qApp);
    const QString program = command.takeFirst();
    p->start(program, command);
    g_sound = p;
}

} // namespace

void NoticePromptWindow::setTimings(int closeDelayMs, int fadeStepMs)
{
    g_closeDelayMs = closeDelayMs;
    g_fadeStepMs = fadeStepMs;
}

// Null before the first reply and again once that reply has closed, because it deletes itself on
// closing.
QWidget *NoticePromptWindow::lastReply() { return g_reply.data(); }

// The owner passed in is ignored: the prompt is a top-level window that frees itself on closing.
// It shows the message, fades in, and closes by its timer unless a button is pressed first.
NoticePromptWindow::NoticePromptWindow(const QVariantMap &args, QWidget *)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_args(args)
{
    setObjectName(QStringLiteral("TForm_OA_Notice_Prompt"));
    setWindowTitle(QStringLiteral("新消息"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The prompt comes up unasked, so it must not take the keyboard focus from the field the
    // operator is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(300, 200);
    // Starts fully transparent; the fade timer below raises the opacity step by step.
    setWindowOpacity(0);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setFixedHeight(48);
    picture->setText(QStringLiteral("  新消息"));
    // A label does not paint its background by default, and the blue set in the palette would not
    // show without this.
    picture->setAutoFillBackground(true);
    QPalette pal = picture->palette();
    pal.setColor(QPalette::Window, QColor(0, 66, 118));
    pal.setColor(QPalette::WindowText, Qt::white);
    picture->setPalette(pal);
    picture->installEventFilter(this);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Memo1"));
    m_text->setReadOnly(true);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->viewport()->setCursor(Qt::PointingHandCursor);
    m_text->setFocusPolicy(Qt::ClickFocus);
    QFont f(QStringLiteral("Tahoma"));
    f.setBold(true);
    m_text->setFont(f);
    QPalette tp = m_text->palette();
    tp.setColor(QPalette::Text, QColor(0, 66, 118));
    m_text->setPalette(tp);
    const QString greeting = QStringLiteral("Hi,") + clientContext().op().name + QStringLiteral(",【") +
                             args.value(QStringLiteral("senderName")).toString() + QStringLiteral("】在【") +
                             args.value(QStringLiteral("sendTime")).toString() +
                             QStringLiteral("】给您发来了新消息... ...");
    m_text->setPlainText(greeting + QLatin1Char('\n') + args.value(QStringLiteral("title")).toString() +
                         QLatin1Char('\n') + args.value(QStringLiteral("content")).toString());
    // With no margins or spacing the text gets 200 - 48 - 32 = 120 pixels of height, so the
    // tooltip offers the whole message at once.
    m_text->setToolTip(m_text->toPlainText());

    auto *known = new QPushButton(QStringLiteral("我知道啦"), this);
    known->setObjectName(QStringLiteral("SpeedButton2"));
    known->setToolTip(QStringLiteral("确认收到消息"));
    known->setFocusPolicy(Qt::NoFocus);
    auto *reply = new QPushButton(QStringLiteral("回复"), this);
    reply->setObjectName(QStringLiteral("SpeedButton1"));
    reply->setToolTip(QStringLiteral("回复信息"));
    reply->setFocusPolicy(Qt::NoFocus);
    connect(known, &QPushButton::clicked, this, [this] { acknowledge(false); });
    connect(reply, &QPushButton::clicked, this, [this] { acknowledge(true); });
    auto *panel = new QWidget(this);
    panel->setFixedHeight(32);
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addWidget(known);
    buttons->addStretch(1);
    buttons->addWidget(reply);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(picture);
    lay->addWidget(m_text, 1);
    lay->addWidget(panel);

    auto *fade = new QTimer(this);
    fade->setObjectName(QStringLiteral("ABTM"));
    connect(fade, &QTimer::timeout, this, [this, fade] {
        // Counting from 0, 85 steps of 3 reach 255; the next gives 258, is cut back to 255 and
        // stops the timer. At 20 ms a step the fade takes about 1.7 seconds.
        m_fade += 3;
        if (m_fade > 255) {
            m_fade = 255;
            fade->stop();
        }
        setWindowOpacity(m_fade / 255.0);
    });
    fade->start(g_fadeStepMs);
    auto *closing = new QTimer(this);
    // closeEvent finds the timer by this name, so the two must change together.
    closing->setObjectName(QStringLiteral("Timer1"));
    closing->setSingleShot(true);
    // Closing by the timer does not acknowledge the message, which stays unread on the server.
    connect(closing, &QTimer::timeout, this, &QWidget::close);
    closing->start(g_closeDelayMs);

    playNoticeSound();
}

NoticePromptWindow::~NoticePromptWindow() = default;

void NoticePromptWindow::acknowledge(bool reply)
{
    // A prompt is answered once. closeEvent sets the same mark, so a second click, or one after
    // the timer has closed the window, does nothing.
    if (m_handled)
        return;
    m_handled = true;
    // The window disappears at once, before the server is asked. Deletion on close is deferred to
    // the event loop, so m_args can still be read further down.
    close();
    // The call stands left of the ||, so both buttons mark the message read; only 回复 goes on, and
    // only when the server has accepted the mark.
    if (!AcknowledgeNotice(m_args.value(QStringLiteral("noticeId")).toLongLong()) || !reply)
        return;
    QVariantMap args = m_args;
    args.insert(QStringLiteral("replyMode"), 1);
    // The prompt is about to be deleted and cannot own the reply. With no owner and nobody waiting
    // for it, the dialog has to free itself on closing, which reverses what its constructor set.
    auto *dialog = new NoticeSendDialog(args, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The operator can go on working in the program while he writes the reply.
    dialog->setModal(false);
    dialog->show();
    g_reply = dialog;
}

bool NoticePromptWindow::event(QEvent *e)
{
    // A modal dialog of the program (the notepad, an editor) would hold the prompt's
    // buttons until it closes, and the prompt would go by its timer unread.
    if (e->type() == QEvent::WindowBlocked)
        standBesideModal(this);
    return QWidget::event(e);
}

bool NoticePromptWindow::eventFilter(QObject *o, QEvent *e)
{
    // The borderless prompt moves by its picture.
    if (e->type() == QEvent::MouseButtonPress) {
        // Remembers where in the window the mouse took hold. With the prompt at (100, 100) and a
        // press at (130, 110) this is (30, 10); moving to (150, 120) then puts the window at (120,
        // 110), still held at the same point.
        m_dragFrom = static_cast<QMouseEvent *>(e)->globalPosition().toPoint() - pos();
        return true;
    }
    // A move event has no button of its own, so the held ones are asked through buttons(). Only
    // the left button drags.
    if (e->type() == QEvent::MouseMove && (static_cast<QMouseEvent *>(e)->buttons() & Qt::LeftButton)) {
        move(static_cast<QMouseEvent *>(e)->globalPosition().toPoint() - m_dragFrom);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// Every closing passes here, by button or by timer, so the clearing up stands in one place.
void NoticePromptWindow::closeEvent(QCloseEvent *e)
{
    // Keeps a click that arrives after the closing from acknowledging the message.
    m_handled = true;
    if (auto *t = findChild<QTimer *>(QStringLiteral("Timer1")))
        t->stop();
    stopSound();
    QWidget::closeEvent(e);
}

namespace {

// ---------------------------------------------------------------- the list

const QString kFolders[] = {QStringLiteral("收件箱"), QStringLiteral("今天"), QStringLiteral("昨天"),
                            QStringLiteral("本月"),   QStringLiteral("发件箱"), QStringLiteral("今天"),
                            QStringLiteral("昨天"),   QStringLiteral("本月")};

// State 0 with a non-zero flag, that is, the recipient's copy not yet read. It decides both the
// red text and whether a click counts, so the red rows are just those a click can mark; sent
// messages never qualify.
bool unreadReceived(const RowSet &rows, int row)
{
    return rows.value(row, u"state").toInt() == 0 && rows.value(row, u"flag").toInt() != 0;
}

// The two folders at the top, each with its three periods; the node ids stay 1 to 8.
void arrangeFolders(QTreeWidget *tree)
{
    // Expects the tree with its single root. Once rearranged it has two roots, so a second call
    // changes nothing.
    if (!tree || tree->topLevelItemCount() != 1)
        return;
    // Taking the root and its children out of the tree hands them to this function. The children
    // must be detached before the root is deleted, or they would be deleted with it.
    QTreeWidgetItem *root = tree->takeTopLevelItem(0);
    const QList<QTreeWidgetItem *> nodes = root->takeChildren();
    delete root;
    QTreeWidgetItem *folder = nullptr;
    for (int i = 0; i < nodes.size(); ++i) {
        // Positions 0 and 4 are the folders 收件箱 and 发件箱; 1 to 3 and 5 to 7 go under the folder
        // last met.
        if (i % 4 == 0) {
            folder = nodes[i];
            tree->addTopLevelItem(folder);
        } else if (folder) {
            folder->addChild(nodes[i]);
        }
    }
    tree->expandAll();
}

void openSendDialog(FrameWindow &form, const QVariantMap &args)
{
    // The dialog lives on the stack until RunDialog returns, which is why its constructor switches
    // deletion on close off.
    NoticeSendDialog dialog(args, &form);
    RunDialog(&dialog);
}

void readClicked(PagedList &list, const QModelIndex &index)
{
    RowSet &rows = list.rows();
    const int row = index.row();
    // Only column 0, 已读, reacts; a click elsewhere just selects. Sent and already read messages
    // are left alone.
    if (index.column() != 0 || row < 0 || row >= rows.rowCount() || !unreadReceived(rows, row))
        return;
    // The server comes first: if it does not accept, the row stays red and unread as before.
    if (!AcknowledgeNotice(rows.value(row, u"noticeid").toLongLong()))
        return;
    rows.setValue(row, u"state", 1);
    // The server stamps the reading with its own moment (the workstation's only when it
    // does not answer).
    rows.setValue(row, u"recdate", serverNow().value_or(workstationNow()));
    // The server already holds this change, so the row must not count as an edit still to be
    // saved.
    rows.acceptChanges();
}

PagedListDecl noticeList()
{
    // The declaration is built while the program's statics are set up, before anyone has logged
    // in. The operator's id is therefore asked for only inside the lambdas, which run later.
    PagedListDecl d;
    d.formClass = QStringLiteral("TForm_OA_Notice");
    d.caption = QStringLiteral("内部消息");
    d.query = 117;
    d.table = kNoticeTable;
    d.key = QStringLiteral("noticeid");
    d.codeField = QStringLiteral("title");
    d.rightItem = QStringLiteral("24022");
    d.exportRight = QStringLiteral("2402202"); // 导出Excel asks no right beyond the list's own (06 is 打印)
    d.readOnly = true;
    d.markField = QString();
    d.modeBox = false;
    d.columns = {{.field = "by_state", .title = "已读", .width = 40, .sortable = false},
                 {.field = "by_sender", .title = "发件人", .width = 80},
                 {.field = "senddate", .title = "发件时间", .width = 130},
                 {.field = "title", .title = "标题", .width = 250},
                 {.field = "by_recer", .title = "收件人", .width = 80},
                 {.field = "recdate", .title = "收件时间", .width = 130}};
    // The state is the index into the names: 0 shows nothing, 1 the tick.
    d.calculated = {namedValues("by_state", "state", {"", "√"})};
    d.redText = unreadReceived;
    d.listTree.caption = QStringLiteral("类别");
    // The order of kFolders gives the nodes their ids 1 to 8, on which noticeFolderCondition and
    // arrangeFolders rely; a folder added or moved must be followed in both.
    for (const QString &name : kFolders)
        d.listTree.fixedNodes.push_back({name, QString()});
    // By the clicked node's id (the folders stand at the top, as roots of the tree).
    d.nodeCondition = [](const PagedList &list, const TreeNode *) {
        return noticeFolderCondition(int(listTreeNodeId(list.tree()->currentItem())),
                                     clientContext().currentStaffId());
    };
    d.contentField = QStringLiteral("content");
    d.opening = [](PagedList &list) {
        // The tree is rearranged before a node is chosen. The list then opens on node 2, the
        // messages received today, with the selection and the condition set to match.
        arrangeFolders(list.tree());
        for (QTreeWidgetItemIterator it(list.tree()); *it; ++it)
            if (listTreeNodeId(*it) == 2)
                list.tree()->setCurrentItem(*it);
        list.setCondition(noticeFolderCondition(2, clientContext().currentStaffId()));
        // The list is also the connection's context object, so the connection ends with it and the
        // captured reference is not used afterwards.
        QObject::connect(list.grid()->view(), &QTableView::clicked, &list,
                         [&list](const QModelIndex &index) { readClicked(list, index); });
    };
    d.commands = {
        {.name = "N1", .caption = "新增", .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N), .needsRow = false,
         .run = [](FrameWindow &form) { openSendDialog(form, {{QStringLiteral("replyMode"), -1}}); }},
        {.name = "N2",
         .caption = "回复",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
         .run =
             [](FrameWindow &form) {
                 // The commands belong to this declaration, whose frame is a PagedList, so the
                 // cast holds.
                 auto &list = static_cast<PagedList &>(form);
                 RowSet &rows = list.rows();
                 const int row = rows.currentRow();
                 if (row < 0)
                     return;
                 // A copy with flag 0 is one the operator sent himself, and there is no sender to
                 // answer.
                 if (rows.value(row, u"flag").toInt() == 0) {
                     ShowMessage(&form, QStringLiteral("该消息由您发出，不需回复！"));
                     return;
                 }
                 // The keys are those the dialog's constructor reads: senderId ticks the
                 // recipient, and the others fill title and quote. The time is formatted here
                 // because quotedReply puts it in as it stands.
                 openSendDialog(
                     form, {{QStringLiteral("replyMode"), 0},
                            {QStringLiteral("senderId"), rows.value(row, u"senderid")},
                            {QStringLiteral("title"), rows.value(row, u"title")},
                            {QStringLiteral("content"), rows.value(row, u"content")},
                            {QStringLiteral("senderName"), rows.value(row, u"by_sender")},
                            {QStringLiteral("sendTime"),
                             rows.value(row, u"senddate").toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))}});
             }},
        {.name = "N3",
         .caption = "删除",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_D),
         .run =
             [](FrameWindow &form) {
                 auto &list = static_cast<PagedList &>(form);
                 RowSet &rows = list.rows();
                 const int row = rows.currentRow();
                 // The row is tested first, so no question is asked when nothing is selected.
                 if (row < 0 || !AskYesNo(&form, QStringLiteral("是否确定删除数据？")))
                     return;
                 const QString id = rows.value(row, u"noticeid").toString();
                 const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
                     QVariant in = requestOf({kNoticeTable, QStringLiteral("noticeid=") + id});
                     return d.AA_Delete1(in, res);
                 });
                 // The row leaves the list only after the server has deleted the message; on a
                 // refusal the list still shows it.
                 if (!reportWrite(&form, a, QStringLiteral("删除失败！")))
                     return;
                 rows.deleteRow(row);
                 rows.acceptChanges();
             }},
        {.name = "N4",
         .caption = "全部删除",
         .shortcut = QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         .run =
             [](FrameWindow &form) {
                 auto &list = static_cast<PagedList &>(form);
                 RowSet &rows = list.rows();
                 if (rows.isEmpty() || !AskYesNo(&form, QStringLiteral("是否确定删除所有数据？")))
                     return;
                 // The folder's condition names the bare table; the server deletes only the
                 // operator's own copies of it, on every page.
                 const QString condition = withoutAlias(list.listCondition());
                 const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
                     // The condition follows the chosen node: with 今天 under 收件箱 open, only the
                     // messages received today are asked for, not the whole folder.
                     QVariant in = requestOf({kNoticeTable, condition});
                     return d.AA_Delete1(in, res);
                 });
                 if (!reportWrite(&form, a, QStringLiteral("删除失败！")))
                     return;
                 // Runs from the last row to the first, since each deletion shifts the rows after
                 // it. Counting up over three rows would delete the first, skip the second and
                 // then run past the end.
                 for (int r = rows.rowCount() - 1; r >= 0; --r)
                     rows.deleteRow(r);
                 rows.acceptChanges();
             }},
    };
    return d;
}

// Registers the list during static initialisation. Objects of one source file are set up in the
// order they stand, so kNoticeTable and kFolders, defined above, are ready when noticeList() uses
// them.
const PagedListRegistrar notices(noticeList());

// The dialog is registered under its own class name too, besides being created directly by the
// list's commands and the prompt.
const DialogRegistrar<NoticeSendDialog> sendDialog([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_OA_Notice_SendReply");
    info.caption = QStringLiteral("发送消息");
    info.query = 35;
    info.reachedFrom = QStringLiteral("TForm_OA_Notice TForm_OA_Notice_Prompt");
    return info;
}());

// The prompt is made and shown by the main window's message poll.
void registerPrompt()
{
    FormInfo info;
    info.formClass = QStringLiteral("TForm_OA_Notice_Prompt");
    info.frame = QStringLiteral("window");
    info.caption = QStringLiteral("新消息");
    info.reachedFrom = QStringLiteral("TForm_main");
    info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * { return new NoticePromptWindow(r.args, owner); };
    registerDeclaredForm(info);
}
// A function can run at namespace scope only as part of an initialiser. registerPrompt() returns
// nothing, so the comma expression supplies the value.
const bool promptRegistered = (registerPrompt(), true);

} // namespace
} // namespace vendrel::client::office
