// The administration windows of the server program. Each is a thin layer over the
// logic classes of server/admin: it collects the input, calls one command and shows
// its answer. Message boxes and file choosers go through Prompts, so that tests can
// answer them.
#pragma once

#include "server/admin/accountsets.h"
#include "server/admin/loginlog.h"
#include "server/admin/querydebugger.h"
#include "server/admin/settings.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QRadioButton;
class QCheckBox;
class QStatusBar;

namespace vendrel::server::admin::ui {

struct Prompts {
    // "提示" boxes and "询问" questions; file choosers (empty = cancelled).
    static std::function<void(QWidget *, const QString &caption, const QString &text)> info;
    static std::function<bool(QWidget *, const QString &caption, const QString &text)> ask;
    static std::function<QString(QWidget *, const QString &caption, const QString &proposed, const QString &filter, bool save)> file;
    static std::function<QString(QWidget *, const QString &caption)> folder;
};
void info(QWidget *w, const QString &text, const QString &caption = QStringLiteral("提示"));
bool ask(QWidget *w, const QString &text, const QString &caption = QStringLiteral("询问"));

// Runs a window's step that reaches a database, under the wait cursor. A failure (a
// database gone, a lost connection) never leaves the step into the event loop, which
// would end the server: it is logged once (kWindowErrorCode, where) and shown as
// kDatabaseFailed with its text. Answers whether the step ran through.
inline const QString kDatabaseFailed = QStringLiteral("操作失败！详细信息：");
// A setting of the window that config.ini could not keep.
inline const QString kSettingFailed = QStringLiteral("设置失败！");
bool attempt(QWidget *w, ErrorLog *log, const QString &where, const std::function<void()> &step);
inline bool attempt(QWidget *w, const AdminEnv &env, const QString &where, const std::function<void()> &step)
{
    return attempt(w, env.log, where, step);
}

// The colours of the server program's read-only grids: every row with an even row number
// (counted from 1) on RGB(238,248,248), the selected row on RGB(49,106,197) in white, or
// in its own text colour where a row has one (the red of a login that ended without its
// logout stays red when selected).
void paintGridRows(QTableWidget *grid);

// "新增帐套".
class CreateSetDialog : public QDialog {
    Q_OBJECT
public:
    CreateSetDialog(AccountSetAdmin &admin, QWidget *parent = nullptr);
    bool saved() const { return m_saved; }
    QLineEdit *nameBox, *dbBox, *loginBox, *pwBox, *pw2Box;
    void accept() override;

private:
    AccountSetAdmin &m_admin;
    bool m_saved = false;
};

// "修改数据库帐号和密码".
class ChangeLoginDialog : public QDialog {
    Q_OBJECT
public:
    ChangeLoginDialog(AccountSetAdmin &admin, int sysinfoId, QWidget *parent = nullptr);
    bool saved() const { return m_saved; }
    QLineEdit *loginBox, *login2Box, *pwBox, *pw2Box;
    void accept() override;

private:
    AccountSetAdmin &m_admin;
    int m_id;
    bool m_saved = false;
};

// "复制帐套基础数据".
class CopyDataDialog : public QDialog {
    Q_OBJECT
public:
    CopyDataDialog(AccountSetAdmin &admin, QWidget *parent = nullptr);
    QComboBox *sourceBox, *targetBox;
    void accept() override;

private:
    AccountSetAdmin &m_admin;
};

// "自动备份".
class ScheduleDialog : public QDialog {
    Q_OBJECT
public:
    ScheduleDialog(const AdminEnv &env, const AccountSetRow &row, QWidget *parent = nullptr);
    bool saved() const { return m_saved; }
    QTimeEdit *timeBox;
    QLineEdit *folderBox;
    void chooseFolder();
    void accept() override;

private:
    AdminEnv m_env;
    int m_id;
    QTime m_shownTime;
    QString m_shownFolder;
    bool m_saved = false;
};

// "帐套管理".
class AccountSetWindow : public QDialog {
    Q_OBJECT
public:
    AccountSetWindow(AdminEnv env, QWidget *parent = nullptr);
    void reload();
    int currentId() const;
    QTableWidget *grid;
    // The commands, also reachable from the tool bar and the context menu.
    void createSet();
    void deleteSet();
    void copyData();
    void changeLogin();
    void setDisabled(bool disabled);
    void backupNow();
    void schedule();
    void restore();
    void shrink();
    void attach();

private:
    AccountSetAdmin m_admin;
    QList<AccountSetRow> m_rows;
};

// "数据库配置".
class DbConfigDialog : public QDialog {
    Q_OBJECT
public:
    DbConfigDialog(LocalConfig &local, const QString &systemDbName, QWidget *parent = nullptr);
    bool saved() const { return m_saved; }
    QRadioButton *sqliteChoice, *pgChoice;
    QLineEdit *dataDirBox, *hostBox, *portBox, *userBox, *pwBox;
    QLabel *waitNote;
    void accept() override;

private:
    LocalConfig &m_local;
    QString m_systemDbName;
    bool m_saved = false;
};

// "端口设置".
class PortDialog : public QDialog {
    Q_OBJECT
public:
    PortDialog(LocalConfig &local, QWidget *parent = nullptr);
    bool saved() const { return m_saved; }
    QLineEdit *portBox, *pwBox, *pw2Box;
    QCheckBox *clearBox;
    void accept() override;

private:
    LocalConfig &m_local;
    bool m_saved = false;
};

// "动态IP解析服务".
class AddressServiceDialog : public QDialog {
    Q_OBJECT
public:
    AddressServiceDialog(LocalConfig &local, const HostPrefs &prefs, QWidget *parent = nullptr);
    bool saved() const { return m_saved; }
    QLineEdit *idBox, *codeBox;
    // Why the service will not be used whatever is stored (no directory address, or one
    // the code would reach in the clear); null when it will.
    QLabel *directoryNote = nullptr;
    void enableService();
    void disableService();

private:
    LocalConfig &m_local;
    bool m_saved = false;
};

// "在线升级设置".
class UpdateSettingsDialog : public QDialog {
    Q_OBJECT
public:
    UpdateSettingsDialog(const QString &home, QWidget *parent = nullptr);
    bool saved() const { return m_saved; }
    QRadioButton *choices[3];
    void accept() override;

private:
    QString m_home;
    bool m_saved = false;
};

// "查询调试器".
class QueryDebuggerWindow : public QDialog {
    Q_OBJECT
public:
    QueryDebuggerWindow(AdminEnv env, QWidget *parent = nullptr);
    QComboBox *setBox;
    QPlainTextEdit *editor;
    QTableWidget *resultGrid;
    QPlainTextEdit *errorMemo;
    QTabWidget *tabs;
    QLabel *statusText;
    QLabel *caretText;
    void runBatch();
    void newText();
    void openFile();
    void saveFile();
    void saveFileAs();
    void findNext(const QString &needle);
    void replaceAll(const QString &needle, const QString &replacement);
    // 替换 of the replace window: the first occurrence in the whole text, selected and
    // replaced; none left, "已完成替换文档".
    void replaceOnce(const QString &needle, const QString &replacement);
    // "替换" (Ctrl+R): the replace window, beside the editor, with its find and replace
    // texts and its buttons 查找下一个, 替换, 全部替换 and 取消.
    QDialog *showReplace();

private:
    QueryDebugger m_debugger;
    QString m_lastFind;
    QDialog *m_replace = nullptr;
    struct EditItem {
        QAction *action;
        bool changesText;
    };
    QPlainTextEdit *m_box = nullptr; // the focused one of editor and errorMemo
    QList<EditItem> m_editItems;     // 撤消 … 删除 of the 编辑 menu
};

// "登陆日志".
class LoginLogWindow : public QDialog {
    Q_OBJECT
public:
    LoginLogWindow(AdminEnv env, QWidget *parent = nullptr);
    ~LoginLogWindow() override;
    QTableWidget *grid;
    // Reads the newest page again; the older pages follow as the grid is scrolled to its end.
    void reload();
    void clearLog();

private:
    void fetchMore();
    void append(const QList<LoginLogRow> &rows);
    AdminEnv m_env;
    qint64 m_oldestLogId = 0;
    bool m_more = false;
};

// "关于".
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const QString &home, QWidget *parent = nullptr);
};

} // namespace vendrel::server::admin::ui
