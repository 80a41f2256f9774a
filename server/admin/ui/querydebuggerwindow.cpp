#include "windows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

namespace vendrel::server::admin::ui {

QueryDebuggerWindow::QueryDebuggerWindow(AdminEnv env, QWidget *parent) : QDialog(parent), m_debugger(env)
{
    setWindowTitle(QStringLiteral("查询调试器"));
    resize(900, 600);
    auto *menus = new QMenuBar;
    QMenu *file = menus->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("新增"), QKeySequence::New, this, &QueryDebuggerWindow::newText);
    file->addAction(QStringLiteral("打开"), QKeySequence::Open, this, &QueryDebuggerWindow::openFile);
    file->addAction(QStringLiteral("保存"), QKeySequence::Save, this, &QueryDebuggerWindow::saveFile);
    file->addAction(QStringLiteral("另存为"), QKeySequence(QStringLiteral("Ctrl+Alt+S")), this, &QueryDebuggerWindow::saveFileAs);
    file->addAction(QStringLiteral("退出"), this, &QDialog::reject);
    editor = new QPlainTextEdit;
    QMenu *edit = menus->addMenu(QStringLiteral("编辑"));
    // The edit items act on the focused box, the SQL editor or the error memo (read-only:
    // only copied from and selected); with the focus elsewhere they are off, so that
    // Ctrl+C copies the result grid's cell.
    const struct {
        const char16_t *text;
        QKeySequence keys;
        std::function<void(QPlainTextEdit *)> step;
        bool changesText;
    } items[] = {
        {u"撤消", QKeySequence::Undo, &QPlainTextEdit::undo, true},
        {u"剪切", QKeySequence::Cut, &QPlainTextEdit::cut, true},
        {u"复制", QKeySequence::Copy, &QPlainTextEdit::copy, false},
        {u"粘贴", QKeySequence::Paste, &QPlainTextEdit::paste, true},
        {u"全选", QKeySequence::SelectAll, &QPlainTextEdit::selectAll, false},
        {u"删除", QKeySequence(QStringLiteral("Shift+Del")),
         [](QPlainTextEdit *box) { box->textCursor().removeSelectedText(); }, true},
    };
    for (const auto &i : items) {
        QAction *a =
            edit->addAction(QString::fromUtf16(i.text), i.keys, this, [this, step = i.step, changes = i.changesText] {
                if (m_box && !(changes && m_box->isReadOnly()))
                    step(m_box);
            });
        m_editItems.append({a, i.changesText});
    }
    edit->addAction(QStringLiteral("查找"), QKeySequence::Find, this, [this] {
        const QString t = QInputDialog::getText(this, QStringLiteral("查找"), QStringLiteral("查找内容："), QLineEdit::Normal, m_lastFind);
        if (!t.isEmpty())
            findNext(t);
    });
    edit->addAction(QStringLiteral("重复查找"), QKeySequence(Qt::Key_F3), this, [this] {
        if (!m_lastFind.isEmpty())
            findNext(m_lastFind);
    });
    edit->addAction(QStringLiteral("替换"), QKeySequence(QStringLiteral("Ctrl+R")), this, [this] { showReplace(); });

    auto *bar = new QToolBar;
    bar->addAction(QStringLiteral("运行(F5)"), QKeySequence(Qt::Key_F5), this, &QueryDebuggerWindow::runBatch);
    setBox = new QComboBox;
    setBox->setMaxVisibleItems(20);
    attempt(this, env, windowTitle(), [this] {
        for (const auto &s : m_debugger.accountSets())
            setBox->addItem(s.second, s.first);
    });
    bar->addSeparator();
    bar->addWidget(setBox);
    addActions(bar->actions());

    resultGrid = new QTableWidget;
    resultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    paintGridRows(resultGrid);
    errorMemo = new QPlainTextEdit;
    errorMemo->setReadOnly(true);
    tabs = new QTabWidget;
    tabs->addTab(resultGrid, QStringLiteral("查询内容"));
    tabs->addTab(errorMemo, QStringLiteral("错误信息"));
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(editor);
    split->addWidget(tabs);
    auto *status = new QStatusBar;
    statusText = new QLabel;
    caretText = new QLabel;
    status->addWidget(statusText, 3);
    status->addWidget(caretText, 1);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { caretText->setText(TextFind::caretText(editor->toPlainText(), editor->textCursor().position())); });

    auto *v = new QVBoxLayout(this);
    v->setMenuBar(menus);
    v->addWidget(bar);
    v->addWidget(split);
    v->addWidget(status);
    m_box = editor;
    // The menu bar (Alt), a menu or another window taking the focus leaves the items as
    // they were.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || now->window() != this || qobject_cast<QMenuBar *>(now))
            return;
        m_box = now == editor || now == errorMemo ? qobject_cast<QPlainTextEdit *>(now) : nullptr;
        for (const EditItem &i : m_editItems)
            i.action->setEnabled(m_box && !(i.changesText && m_box->isReadOnly()));
    });
    editor->setFocus();
}

void QueryDebuggerWindow::runBatch()
{
    const int id = setBox->currentIndex() >= 0 ? setBox->currentData().toInt() : 0;
    const QString sql = editor->toPlainText();
    QueryRun r = m_debugger.run(id, sql, false);
    if (r.needsWriteConfirmation) {
        if (!ask(this, QStringLiteral("要执行的语句会修改帐套数据，是否确定执行？")))
            return;
        r = m_debugger.run(id, sql, true);
    }
    if (!r.message.isEmpty()) {
        info(this, r.message);
        return;
    }
    resultGrid->clear();
    resultGrid->setRowCount(0);
    resultGrid->setColumnCount(0);
    errorMemo->clear();
    if (!r.error.isEmpty()) {
        errorMemo->appendPlainText(r.error);
        tabs->setCurrentWidget(errorMemo);
    } else if (r.hasRows) {
        resultGrid->setColumnCount(int(r.rows.fields.size()));
        QStringList heads;
        for (const auto &f : r.rows.fields)
            heads << f.name;
        resultGrid->setHorizontalHeaderLabels(heads);
        resultGrid->setRowCount(int(r.rows.rows.size()));
        for (int i = 0; i < r.rows.rows.size(); ++i)
            for (int c = 0; c < r.rows.fields.size(); ++c)
                resultGrid->setItem(i, c, new QTableWidgetItem(r.rows.rows[i][c].toString()));
        for (int c = 0; c < r.rows.fields.size(); ++c)
            resultGrid->setColumnWidth(c, 80);
        if (r.truncated)
            errorMemo->appendPlainText(QStringLiteral("结果超过 %1 行，只显示前 %1 行。").arg(kDebuggerMaxRows));
        tabs->setCurrentWidget(resultGrid);
    } else if (r.ok) {
        errorMemo->appendPlainText(QStringLiteral("影响行数：%1").arg(r.affected));
    }
    statusText->setText(r.status);
}

void QueryDebuggerWindow::newText() { editor->clear(); }

void QueryDebuggerWindow::openFile()
{
    const QString f = Prompts::file(this, QStringLiteral("打开"), QueryDebugger::rememberedFile(), QStringLiteral("(*.txt) (*.txt *.TXT)"), false);
    if (f.isEmpty())
        return;
    try {
        const TextFile loaded = QueryDebugger::loadText(f);
        editor->setPlainText(loaded.text);
        QueryDebugger::setRememberedFile(f, loaded.encoding);
        editor->moveCursor(QTextCursor::Start);
    } catch (const std::exception &e) {
        info(this, QString::fromUtf8(e.what()));
    }
}

void QueryDebuggerWindow::saveFile()
{
    if (QueryDebugger::rememberedFile().isEmpty()) {
        saveFileAs();
        return;
    }
    try {
        QueryDebugger::saveText(QueryDebugger::rememberedFile(), editor->toPlainText(),
                                QueryDebugger::rememberedEncoding());
    } catch (const std::exception &e) {
        info(this, QString::fromUtf8(e.what()));
    }
}

void QueryDebuggerWindow::saveFileAs()
{
    const QString f = Prompts::file(this, QStringLiteral("另存为"), QStringLiteral(".txt"), QStringLiteral("(*.txt) (*.txt *.TXT)"), true);
    if (f.isEmpty())
        return;
    QueryDebugger::setRememberedFile(f);
    saveFile();
}

void QueryDebuggerWindow::findNext(const QString &needle)
{
    m_lastFind = needle;
    const QTextCursor cur = editor->textCursor();
    const int from = cur.hasSelection() ? cur.selectionEnd() : cur.position();
    const int at = TextFind::findNext(editor->toPlainText(), needle, from);
    if (at < 0) {
        Prompts::info(this, QStringLiteral("查询调试器"), QStringLiteral("已完成搜索文档"));
        return;
    }
    QTextCursor c = editor->textCursor();
    c.setPosition(at);
    c.setPosition(at + int(needle.size()), QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    editor->setFocus();
}

void QueryDebuggerWindow::replaceAll(const QString &needle, const QString &replacement)
{
    m_lastFind = needle;
    QString text = editor->toPlainText();
    const QTextCursor cur = editor->textCursor();
    const int from = cur.hasSelection() ? cur.selectionStart() : cur.position();
    if (TextFind::replaceAll(text, needle, replacement, from) > 0) {
        QTextCursor all = editor->textCursor();
        all.select(QTextCursor::Document);
        all.insertText(text); // one undo step
    }
    Prompts::info(this, QStringLiteral("查询调试器"), QStringLiteral("已完成替换文档"));
}

void QueryDebuggerWindow::replaceOnce(const QString &needle, const QString &replacement)
{
    m_lastFind = needle;
    const int at = TextFind::findNext(editor->toPlainText(), needle, 0);
    if (at < 0) {
        Prompts::info(m_replace ? m_replace : static_cast<QWidget *>(this), QStringLiteral("查询调试器"),
                      QStringLiteral("已完成替换文档"));
        return;
    }
    QTextCursor c = editor->textCursor();
    c.setPosition(at);
    c.setPosition(at + int(needle.size()), QTextCursor::KeepAnchor);
    c.insertText(replacement);
    editor->setTextCursor(c);
}

QDialog *QueryDebuggerWindow::showReplace()
{
    if (!m_replace) {
        m_replace = new QDialog(this);
        m_replace->setObjectName(QStringLiteral("ReplaceDialog"));
        m_replace->setWindowTitle(QStringLiteral("替换"));
        auto *findBox = new QLineEdit(m_replace);
        findBox->setObjectName(QStringLiteral("findText"));
        auto *replaceBox = new QLineEdit(m_replace);
        replaceBox->setObjectName(QStringLiteral("replaceText"));
        auto *grid = new QGridLayout(m_replace);
        grid->addWidget(new QLabel(QStringLiteral("查找内容："), m_replace), 0, 0);
        grid->addWidget(findBox, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("替换为："), m_replace), 1, 0);
        grid->addWidget(replaceBox, 1, 1);
        const struct {
            const char16_t *text;
            std::function<void()> step;
        } buttons[] = {
            {u"查找下一个",
             [this, findBox] {
                 if (!findBox->text().isEmpty())
                     findNext(findBox->text());
             }},
            {u"替换",
             [this, findBox, replaceBox] {
                 if (!findBox->text().isEmpty())
                     replaceOnce(findBox->text(), replaceBox->text());
             }},
            {u"全部替换",
             [this, findBox, replaceBox] {
                 if (!findBox->text().isEmpty())
                     replaceAll(findBox->text(), replaceBox->text());
             }},
            {u"取消", [this] { m_replace->hide(); }},
        };
        int row = 0;
        for (const auto &b : buttons) {
            auto *button = new QPushButton(QString::fromUtf16(b.text), m_replace);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, m_replace, b.step);
            grid->addWidget(button, row++, 2);
        }
    }
    auto *findBox = m_replace->findChild<QLineEdit *>(QStringLiteral("findText"));
    if (findBox->text().isEmpty())
        findBox->setText(m_lastFind);
    m_replace->show();
    m_replace->raise();
    findBox->setFocus();
    return m_replace;
}

} // namespace vendrel::server::admin::ui
