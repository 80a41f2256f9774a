/*
 * Holds the dialogs of the administration windows and the helpers they share for messages,
 * questions and guarded work. The constructors build the forms and fill in current values; an
 * accept() override hands the typed text to a function elsewhere that checks and stores it. On
 * refusal the dialog stays open with a message, and where the result names a field, the focus goes
 * there. On success m_saved tells the opener whether to read its data again. Messages, questions
 * and file choices go through the replaceable functions in Prompts, and attempt() reports a step
 * that breaks off.
 */
#include "windows.h"

#include "platform/widgets/busycursor.h"
#include "platform/widgets/enterchain.h"
#include "server/admin/hostruntime.h"
#include "server/admin/schedule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vendrel::server::admin::ui {

// The Prompts members are variables holding functions, so another function can be assigned to
// answer in place of the real message box or file dialog. Code here should go through them rather
// than call QMessageBox or QFileDialog directly.
std::function<void(QWidget *, const QString &, const QString &)> Prompts::info =
    [](QWidget *w, const QString &caption, const QString &text) { QMessageBox::information(w, caption, text); };
// No is the default button, so a hasty Enter does not confirm, and any answer other than Yes
// counts as a refusal.
std::function<bool(QWidget *, const QString &, const QString &)> Prompts::ask = [](QWidget *w, const QString &caption,
                                                                                   const QString &text) {
    return QMessageBox::question(w, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
};
// save decides between a dialog for a new file name and one that picks an existing file. Both give
// a null string when the user cancels, which callers catch with isEmpty().
std::function<QString(QWidget *, const QString &, const QString &, const QString &, bool)> Prompts::file =
    [](QWidget *w, const QString &caption, const QString &proposed, const QString &filter, bool save) {
        return save ? QFileDialog::getSaveFileName(w, caption, proposed, filter)
                    : QFileDialog::getOpenFileName(w, caption, proposed, filter);
    };
std::function<QString(QWidget *, const QString &)> Prompts::folder = [](QWidget *w, const QString &caption) {
    return QFileDialog::getExistingDirectory(w, caption);
};

// An empty text shows no box, so callers can pass on a result's message without testing it, and a
// command with nothing to say stays silent.
void info(QWidget *w, const QString &text, const QString &caption)
{
    if (!text.isEmpty())
        Prompts::info(w, caption, text);
}

bool ask(QWidget *w, const QString &text, const QString &caption) { return Prompts::ask(w, caption, text); }

namespace {
// Colours grid rows while painting, without storing colours in the items: a tint for every second
// row, a fixed highlight, and selected text that keeps the cell's own colour.
class GridRowColours : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &index) const override
    {
        // The base class has to run first: it fills the option from the model and would overwrite
        // the colours set below.
        QStyledItemDelegate::initStyleOption(o, index);
        // The tint applies only where the cell brings no background of its own. Rows count from 0,
        // so row 1 is tinted and row 2 is not.
        if (o->backgroundBrush.style() == Qt::NoBrush && index.row() % 2 == 1)
            o->backgroundBrush = QColor(238, 248, 248);
        o->palette.setColor(QPalette::Highlight, QColor(49, 106, 197));
        // A cell with its own text colour keeps it when selected: red text stays red on the blue
        // highlight, while a cell without one turns white.
        const QVariant own = index.data(Qt::ForegroundRole);
        o->palette.setColor(QPalette::HighlightedText,
                            own.isValid() ? qvariant_cast<QBrush>(own).color() : QColor(Qt::white));
    }
};
} // namespace

// setItemDelegate() does not take ownership, so the grid is made the delegate's parent and deletes
// it when it goes.
void paintGridRows(QTableWidget *grid) { grid->setItemDelegate(new GridRowColours(grid)); }

// Runs step through guarded() and shows a message if it failed. True means that step ran to its
// end, not that the command was granted: callers catch the command's own result in a captured
// variable and test it separately.
bool attempt(QWidget *w, ErrorLog *log, const QString &where, const std::function<void()> &step)
{
    // A backup, restore or copy of a large set holds the window for minutes: the wait
    // cursor shows that it works.
    AdminResult r;
    {
        const widgets::BusyCursor busy;
        r = guarded(log, kWindowErrorCode, where, step);
    }
    // The message comes after the inner block, where the busy cursor has already ended; otherwise
    // the user would have to answer the box under a wait cursor.
    if (!r.ok)
        info(w, kDatabaseFailed + r.message);
    return r.ok;
}

namespace {
// The settings dialogs know only the settings file; the server's error log lies in
// the same folder.
bool attemptSettings(QWidget *w, LocalConfig &local, const std::function<void()> &step)
{
    // attempt() gets only a pointer to this log, which is enough because it finishes before the
    // local object goes out of scope.
    ErrorLog log(local.home() + QStringLiteral("/ErrorLog"));
    return attempt(w, &log, w->windowTitle(), step);
}
} // namespace

namespace {
// Makes a line edit without a parent; the layout it is added to hands it to the dialog. With
// masked set, the typed characters are hidden.
QLineEdit *box(bool masked = false)
{
    auto *e = new QLineEdit;
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// Makes a button pair with the dialog's own captions. accept() is virtual, so connecting to
// QDialog::accept still runs the override of the dialog passed in, which does the checking and
// saving.
QDialogButtonBox *okCancel(QDialog *d, const QString &ok, const QString &cancel)
{
    auto *b = new QDialogButtonBox;
    b->addButton(ok, QDialogButtonBox::AcceptRole);
    b->addButton(cancel, QDialogButtonBox::RejectRole);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

// Finds the button that ends an Enter chain by its role, since okCancel() returns only the box.
// Gives null if the box has no accept button; the boxes from okCancel() have one.
QPushButton *acceptButton(QDialogButtonBox *b)
{
    for (QAbstractButton *button : b->buttons())
        if (b->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton *>(button);
    return nullptr;
}

// Enter in a box moves the focus to the next box of the chain, and from the last box to
// the chain's button, where a further Enter presses it. Without it the dialog takes
// Enter for its default button and runs its command on what is typed so far.
void enterMovesOn(QDialog *d, const QList<QWidget *> &chain) { (new widgets::EnterChain(d))->chain(chain); }

QLabel *redNote(const QString &t)
{
    auto *l = new QLabel(t);
    l->setStyleSheet(QStringLiteral("color: red"));
    return l;
}
} // namespace

CreateSetDialog::CreateSetDialog(AccountSetAdmin &admin, QWidget *parent) : QDialog(parent), m_admin(admin)
{
    setWindowTitle(QStringLiteral("新增帐套"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("帐套名称："), nameBox = box());
    form->addRow(QStringLiteral("数据库名称："), dbBox = box());
    form->addRow(QStringLiteral("系统管理员帐号："), loginBox = box());
    form->addRow(QStringLiteral("系统管理员密码："), pwBox = box(true));
    form->addRow(QStringLiteral("重复系统管理员密码："), pw2Box = box(true));
    loginBox->setText(QStringLiteral("系统管理员"));
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(redNote(QStringLiteral("1、数据库名称只能包含字母、数字和下划线，\n不能包含汉字或全角字符！\n2、系统管理员是新帐套的第一个操作员。")));
    auto *buttons = okCancel(this, QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)"));
    v->addWidget(buttons);
    // The order of this list is the order in which Enter moves, so a new box must be entered here
    // as well as in the form.
    enterMovesOn(this, {nameBox, dbBox, loginBox, pwBox, pw2Box, acceptButton(buttons)});
}

// Passes both passwords to create(), which judges the input; nothing is compared here. If create()
// refuses, the dialog stays open with the typed text, so the user can correct one field and try
// again.
void CreateSetDialog::accept()
{
    // Making a new set's database takes seconds: the wait cursor shows that it works.
    const auto o = [&] {
        // The cursor object lives only inside this lambda, which is called on the spot, so the
        // wait cursor is gone before the result's message appears.
        const widgets::BusyCursor busy;
        return m_admin.create({nameBox->text(), dbBox->text(), loginBox->text(), pwBox->text(), pw2Box->text()});
    }();
    info(this, o.result.message);
    if (!o.result.ok) {
        // Fields other than name, database name and administrator login end up at the first
        // password box.
        QLineEdit *focus = o.focus == AccountSetAdmin::Field::Name ? nameBox
            : o.focus == AccountSetAdmin::Field::DbName            ? dbBox
            : o.focus == AccountSetAdmin::Field::AdminLogin        ? loginBox
                                                                   : pwBox;
        focus->setFocus();
        return;
    }
    m_saved = true;
    QDialog::accept();
}

ChangeLoginDialog::ChangeLoginDialog(AccountSetAdmin &admin, int sysinfoId, QWidget *parent)
    : QDialog(parent), m_admin(admin), m_id(sysinfoId)
{
    setWindowTitle(QStringLiteral("修改数据库帐号和密码"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("新数据库登陆帐号："), loginBox = box());
    form->addRow(QStringLiteral("重复数据库登陆帐号："), login2Box = box());
    form->addRow(QStringLiteral("新数据库登陆密码："), pwBox = box(true));
    form->addRow(QStringLiteral("重复数据库登陆密码："), pw2Box = box(true));
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    auto *buttons = okCancel(this, QStringLiteral("确定(&O)"), QStringLiteral("退出(&C)"));
    v->addWidget(buttons);
    enterMovesOn(this, {loginBox, login2Box, pwBox, pw2Box, acceptButton(buttons)});
}

// Both copies of login and password go to changeLogin() unchecked. Two failures are kept apart:
// attempt() reports a call that broke off, and r.message explains a refusal. In both cases the
// dialog stays open and m_saved is not set.
void ChangeLoginDialog::accept()
{
    AdminResult r;
    if (!attempt(this, m_admin.env(), windowTitle(), [&] {
            r = m_admin.changeLogin(m_id, loginBox->text(), login2Box->text(), pwBox->text(), pw2Box->text());
        }))
        return;
    if (!r.ok) {
        info(this, r.message);
        return;
    }
    m_saved = true;
    QDialog::accept();
}

CopyDataDialog::CopyDataDialog(AccountSetAdmin &admin, QWidget *parent) : QDialog(parent), m_admin(admin)
{
    setWindowTitle(QStringLiteral("复制帐套基础数据"));
    sourceBox = new QComboBox;
    targetBox = new QComboBox;
    targetBox->setMaxVisibleItems(20);
    // The first entry of both lists is blank with id 0, so the dialog opens with nothing chosen
    // and the user must pick source and target deliberately.
    for (QComboBox *c : {sourceBox, targetBox}) {
        c->addItem(QString(), 0);
    }
    // The set's id travels as item data beside its name. If reading the list fails, the dialog
    // still opens, with the blank entry and whatever was added before.
    attempt(this, m_admin.env(), windowTitle(), [this] {
        for (const AccountSetRow &r : m_admin.list(true))
            for (QComboBox *c : {sourceBox, targetBox})
                c->addItem(r.name, r.id);
    });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("将源帐套基础数据："), sourceBox);
    form->addRow(QStringLiteral("复制到目标帐套："), targetBox);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(okCancel(this, QStringLiteral("确定(&O)"), QStringLiteral("退出(&C)")));
}

void CopyDataDialog::accept()
{
    const int src = sourceBox->currentData().toInt(), dst = targetBox->currentData().toInt();
    // The warning that the target will be emptied appears only for a usable pair, such as 3 and 5.
    // For 0 and 5, or 3 and 3, it is skipped and copyBasicData() is called at once, so the user
    // sees its message instead of a pointless question.
    if (src > 0 && dst > 0 && src != dst
        && !ask(this, QStringLiteral("是否确定复制帐套基础数据？复制前，系统将自动【清空目标帐套】的【所有数据】！")))
        return;
    AdminResult r;
    if (!attempt(this, m_admin.env(), windowTitle(), [&] { r = m_admin.copyBasicData(src, dst); }))
        return;
    info(this, r.message);
    // The dialog closes only after a successful copy; otherwise the choice stays for another try.
    if (r.ok)
        QDialog::accept();
}

// Keeps the time and folder as first shown beside the editable boxes, because saveSchedule() takes
// both the old and the new values.
ScheduleDialog::ScheduleDialog(const AdminEnv &env, const AccountSetRow &row, QWidget *parent)
    : QDialog(parent), m_env(env), m_id(row.id)
{
    setWindowTitle(QStringLiteral("自动备份"));
    // A set without a valid backup time is shown as 00:00:00, and that is also the old value
    // passed on when saving.
    m_shownTime = row.backupTime.isValid() ? row.backupTime : QTime(0, 0);
    m_shownFolder = row.backupPath;
    timeBox = new QTimeEdit(m_shownTime);
    timeBox->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    folderBox = new QLineEdit(m_shownFolder);
    folderBox->setStyleSheet(QStringLiteral("color: blue"));
    auto *choose = new QPushButton(QStringLiteral("..."));
    choose->setToolTip(QStringLiteral("选择路径"));
    connect(choose, &QPushButton::clicked, this, &ScheduleDialog::chooseFolder);
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("每天：")), 0, 0);
    g->addWidget(timeBox, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("数据自动备份到服务器电脑上")), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("路径：")), 1, 0);
    g->addWidget(folderBox, 1, 1);
    g->addWidget(choose, 1, 2);
    auto *v = new QVBoxLayout(this);
    v->addLayout(g);
    auto *note = new QLabel(QStringLiteral("*备份由服务器程序按时执行，服务器程序须一直运行！\n*路径为空时不自动备份。"));
    note->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    v->addWidget(note);
    auto *buttons = okCancel(this, QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)"));
    v->addWidget(buttons);
    enterMovesOn(this, {timeBox, folderBox, acceptButton(buttons)});
}

void ScheduleDialog::chooseFolder()
{
    const QString f = Prompts::folder(this, QStringLiteral("请选择一个文件夹:"));
    // Null means that the folder dialog was cancelled; the box then keeps its text.
    if (f.isNull())
        return;
    QString norm;
    // Takes the folder in the form that checkChosenFolder() writes to norm, not as picked. This
    // only fills the box; nothing is stored until accept().
    const AdminResult r = checkChosenFolder(f, &norm);
    if (!r.ok) {
        info(this, r.message);
        return;
    }
    folderBox->setText(norm);
}

void ScheduleDialog::accept()
{
    const ScheduleSave s = saveSchedule(m_env, m_id, timeBox->time(), folderBox->text(), m_shownTime, m_shownFolder);
    info(this, s.result.message);
    // The focus moves to the folder box only if the result blames the folder; otherwise it stays
    // where it was.
    if (!s.result.ok) {
        if (s.focusFolder)
            folderBox->setFocus();
        return;
    }
    // An accepted schedule need not have been written: saved may be false though the result is ok.
    // The dialog closes in both cases, but the opener reloads only after a real save.
    m_saved = s.saved;
    QDialog::accept();
}

DbConfigDialog::DbConfigDialog(LocalConfig &local, const QString &systemDbName, QWidget *parent)
    : QDialog(parent), m_local(local), m_systemDbName(systemDbName)
{
    setWindowTitle(QStringLiteral("数据库配置"));
    // If the settings cannot be read, f keeps its default values and the dialog opens with those
    // after the error message.
    DbForm f;
    attemptSettings(this, local, [&] { f = currentDbForm(local); });
    sqliteChoice = new QRadioButton(QStringLiteral("嵌入式数据库（本机数据文件夹）"));
    pgChoice = new QRadioButton(QStringLiteral("PostgreSQL 数据库服务器"));
    (f.backend == db::Backend::PostgreSQL ? pgChoice : sqliteChoice)->setChecked(true);
    auto *form = new QFormLayout;
    form->addRow(sqliteChoice);
    form->addRow(QStringLiteral("数据文件夹："), dataDirBox = box());
    form->addRow(pgChoice);
    form->addRow(QStringLiteral("服务器地址："), hostBox = box());
    form->addRow(QStringLiteral("端口："), portBox = box());
    form->addRow(QStringLiteral("数据库登陆帐号："), userBox = box());
    form->addRow(QStringLiteral("数据库登陆密码："), pwBox = box(true));
    dataDirBox->setText(f.dataDir);
    dataDirBox->setPlaceholderText(QStringLiteral("（默认：服务器目录下的 data）"));
    hostBox->setText(f.host);
    portBox->setText(f.port);
    userBox->setText(f.user);
    pwBox->setText(f.password);
    waitNote = redNote(QStringLiteral("请耐心等待，验证可能需要几分钟..."));
    waitNote->hide();
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(waitNote);
    auto *buttons = okCancel(this, QStringLiteral("确定"), QStringLiteral("取消"));
    v->addWidget(buttons);
    // The two backend buttons are left out of the chain, so Enter runs through the text boxes
    // alone, the data folder first.
    enterMovesOn(this, {dataDirBox, hostBox, portBox, userBox, pwBox, acceptButton(buttons)});
}

// Collects the fields of both backends, whichever is chosen, and leaves the checking to
// saveDbSettings(). That call blocks the window, hence the note and the disabled dialog around it.
void DbConfigDialog::accept()
{
    DbForm f;
    f.backend = pgChoice->isChecked() ? db::Backend::PostgreSQL : db::Backend::SQLite;
    f.dataDir = dataDirBox->text();
    f.host = hostBox->text();
    f.port = portBox->text();
    f.user = userBox->text();
    f.password = pwBox->text();
    waitNote->show();
    // Disabling comes before processEvents(), which paints the note but also delivers waiting
    // clicks and keys: a second press of the button would otherwise start accept() again inside
    // this one.
    setEnabled(false);
    QApplication::processEvents();
    DbSave s;
    const bool ran = attemptSettings(this, m_local, [&] { s = saveDbSettings(m_local, f, m_systemDbName); });
    // Must come before the returns below, or a failed save would leave the dialog dead. setFocus()
    // also needs an enabled box to take effect.
    setEnabled(true);
    waitNote->hide();
    if (!ran)
        return;
    if (!s.saved) {
        info(this, s.result.message);
        // A focus value not listed here leads to the password box.
        QLineEdit *focus = s.focus == DbSave::Focus::Host ? hostBox
            : s.focus == DbSave::Focus::Port             ? portBox
            : s.focus == DbSave::Focus::User             ? userBox
            : s.focus == DbSave::Focus::DataDir          ? dataDirBox
                                                         : pwBox;
        focus->setFocus();
        return;
    }
    m_saved = true;
    QDialog::accept();
}

PortDialog::PortDialog(LocalConfig &local, QWidget *parent) : QDialog(parent), m_local(local)
{
    setWindowTitle(QStringLiteral("端口设置"));
    // As the read may fail, c starts with its defaults, and the port shown is then the default
    // one.
    SrvConfig c;
    attemptSettings(this, local, [&] { c = local.srvConfig(); });
    auto *form = new QFormLayout;
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(portBox = box());
    portRow->addWidget(redNote(QStringLiteral("(如修改，请重启服务器)")));
    form->addRow(QStringLiteral("服务端口号："), portRow);
    form->addRow(QStringLiteral("新密码："), pwBox = box(true));
    form->addRow(QStringLiteral("重复新密码："), pw2Box = box(true));
    form->addRow(clearBox = new QCheckBox(QStringLiteral("不使用连接密码")));
    portBox->setText(QString::number(c.port));
    // The settings hold a hash of the connection password, so the box cannot show it. The
    // placeholder says whether one is set, and that leaving the box empty keeps it.
    pwBox->setPlaceholderText(c.connectionPasswordHash.isEmpty() ? QStringLiteral("（未设置）") : QStringLiteral("（不修改请留空）"));
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    auto *buttons = okCancel(this, QStringLiteral("确定(&O)"), QStringLiteral("退出(&C)"));
    v->addWidget(buttons);
    enterMovesOn(this, {portBox, pwBox, pw2Box, acceptButton(buttons)});
}

void PortDialog::accept()
{
    // The port goes along as typed text, so savePortSettings() has to turn it into a number and
    // can refuse it. The first three values are filled by position and depend on the order of the
    // fields in PortForm.
    PortForm f{portBox->text(), pwBox->text(), pw2Box->text()};
    f.clearPassword = clearBox->isChecked();
    PortSave s;
    if (!attemptSettings(this, m_local, [&] { s = savePortSettings(m_local, f); }))
        return;
    // A refused port puts the focus on the port box; any other refusal puts it on the first
    // password box.
    if (!s.saved) {
        info(this, s.result.message);
        (s.focus == PortSave::Focus::Port ? portBox : pwBox)->setFocus();
        return;
    }
    m_saved = true;
    QDialog::accept();
}

// Shows the stored identity and code, and a red note if the service address is missing or not
// acceptable. The note does not block the buttons: settings can still be stored while the address
// is wrong.
AddressServiceDialog::AddressServiceDialog(LocalConfig &local, const HostPrefs &prefs, QWidget *parent)
    : QDialog(parent), m_local(local)
{
    setWindowTitle(QStringLiteral("动态IP解析服务"));
    SrvConfig c;
    attemptSettings(this, local, [&] { c = local.srvConfig(); });
    auto *group = new QGroupBox(QStringLiteral("提示"));
    auto *gl = new QVBoxLayout(group);
    gl->addWidget(new QLabel(QStringLiteral("对于没有自己的固定IP(一般宽带用户都是动态分配的)需采用远程\n"
                                            "连接的用户，可以申请我们的动态IP解析服务。服务生效后，远程客户\n"
                                            "端只需输入识别码和验证码即可跨互联网连接到服务器上。")));
    if (!prefs.servicePageUrl.isEmpty()) {
        // The address goes into rich text, once as the link target and once as its caption, so it
        // is escaped first: an & or a quote in it would otherwise break the markup.
        auto *link = new QLabel(QStringLiteral("详见：<a href=\"%1\"><b>%1</b></a>").arg(prefs.servicePageUrl.toHtmlEscaped()));
        link->setOpenExternalLinks(true);
        gl->addWidget(link);
    }
    if (prefs.directoryUrl.isEmpty())
        gl->addWidget(directoryNote = redNote(
                          QStringLiteral("未设置解析服务地址（config.ini 的 Network/DirectoryUrl），服务不会启用。")));
    else if (!acceptableServiceUrl(QUrl(prefs.directoryUrl)))
        // The report carries the identity and code in its address: never in the clear.
        gl->addWidget(directoryNote = redNote(QStringLiteral(
                          "解析服务地址（config.ini 的 Network/DirectoryUrl）不是 https 地址，服务不会启用。")));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("识别码："), idBox = box());
    form->addRow(QStringLiteral("验证码："), codeBox = box(true));
    // Once a settings row exists, its id is shown even if it is empty; the default from prefs
    // serves only when there is no row yet.
    idBox->setText(c.hasRow ? c.userId : prefs.defaultUserId);
    codeBox->setText(c.authCode);
    auto *on = new QPushButton(QStringLiteral("开启服务(&O)"));
    auto *off = new QPushButton(QStringLiteral("取消服务(&C)"));
    auto *close = new QPushButton(QStringLiteral("退出(&E)"));
    connect(on, &QPushButton::clicked, this, &AddressServiceDialog::enableService);
    connect(off, &QPushButton::clicked, this, &AddressServiceDialog::disableService);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(on);
    buttons->addWidget(off);
    buttons->addWidget(close);
    // The code is typed last: Enter there leads to 取消服务, never straight into 开启服务.
    enterMovesOn(this, {idBox, codeBox, off});
    auto *v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addLayout(form);
    v->addLayout(buttons);
}

void AddressServiceDialog::enableService()
{
    AddressSave s;
    if (!attemptSettings(this, m_local, [&] { s = enableAddressService(m_local, idBox->text(), codeBox->text()); }))
        return;
    // A refusal puts the focus on the identity box, whichever of the two values was at fault.
    if (!s.saved) {
        info(this, s.result.message);
        idBox->setFocus();
        return;
    }
    m_saved = true;
    accept();
}

void AddressServiceDialog::disableService()
{
    if (!ask(this, QStringLiteral("是否确定取消动态IP解析服务？")))
        return;
    // The saved flag is taken straight from the result. The dialog closes once the step has run
    // through, and m_saved tells the opener whether anything was stored.
    if (!attemptSettings(this, m_local, [this] { m_saved = disableAddressService(m_local).saved; }))
        return;
    accept();
}

// The position of a button in choices is the number stored as the update mode: 0 for no upgrade, 1
// for a tray hint, 2 for a popup. Reordering the texts would therefore change the meaning of
// settings already saved.
UpdateSettingsDialog::UpdateSettingsDialog(const QString &home, QWidget *parent) : QDialog(parent), m_home(home)
{
    setWindowTitle(QStringLiteral("在线升级设置"));
    auto *group = new QGroupBox(QStringLiteral("升级类型"));
    auto *gl = new QVBoxLayout(group);
    const QString texts[3] = {QStringLiteral("有新版本时，不升级"), QStringLiteral("有新版本时，在托盘提示"),
                              QStringLiteral("有新版本时，弹出提示")};
    for (int i = 0; i < 3; ++i)
        gl->addWidget(choices[i] = new QRadioButton(texts[i]));
    // The loaded mode is used directly as an index, so HostPrefs::load() must give a value from 0
    // to 2.
    choices[HostPrefs::load(home).autoUpdate]->setChecked(true);
    auto *v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addWidget(new QLabel(QStringLiteral("服务器只检查并提示新版本，不会自动下载或安装程序。")));
    v->addWidget(okCancel(this, QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)")));
}

void UpdateSettingsDialog::accept()
{
    // Turns the checked button back into its number: with the third one checked, mode ends as 2.
    // If none were checked it would stay 0.
    int mode = 0;
    for (int i = 0; i < 3; ++i)
        if (choices[i]->isChecked())
            mode = i;
    // If the mode cannot be stored, the dialog stays open with the choice as made and m_saved
    // unset.
    if (!saveUpdateMode(m_home, mode)) {
        info(this, kSettingFailed);
        return;
    }
    m_saved = true;
    QDialog::accept();
}

// Shows the version and, if there is one, a picture from the home folder.
AboutDialog::AboutDialog(const QString &home, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于"));
    auto *v = new QVBoxLayout(this);
    const QString pic = QDir(home).filePath(QStringLiteral("sysimages/4.jpg"));
    // The picture is optional: without the file no label is added, so no empty space remains above
    // the version.
    if (QFile::exists(pic)) {
        auto *l = new QLabel;
        l->setPixmap(QPixmap(pic));
        v->addWidget(l);
    }
    v->addWidget(new QLabel(QStringLiteral("版本：") + versionText(QCoreApplication::applicationVersion())));
    auto *b = new QDialogButtonBox(QDialogButtonBox::Close);
    // Qt gives the standard Close button the reject role, so a click arrives as rejected(), not
    // accepted().
    connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(b);
}

} // namespace vendrel::server::admin::ui
