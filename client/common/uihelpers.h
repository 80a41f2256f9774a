// Shared UI helpers and the progress window: menus popped up
// under a control, Enter moving the focus on, balloon tips over hint controls, hint panels that turn bold under
// the mouse, and one modeless progress window for long batch operations.
#pragma once

#include "platform/widgets/enterchain.h"

#include <QColor>
#include <QKeySequence>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QApplication;
class QHBoxLayout;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QLabel;
class QTimer;
class QTranslator;

namespace vendrel::client {

// Loads Qt's own Chinese translations (standard buttons, file and print dialogs) into
// the application and answers the translator (owned by the application); null when
// they are not installed (qt6-translations-l10n).
QTranslator *InstallChineseTranslations();

// A pasted text as a one-line box takes it: the line end a spreadsheet's copied cell
// carries (and any other break or tab at either end) is dropped, and each run of line
// breaks and tabs between lines or cells becomes one space. A one-line box cannot be
// typed such characters; kept, they would end up in a saved name or phone number, or
// make a search find nothing.
QString singleLineText(const QString &pasted);

// Makes every one-line box of the application (QLineEdit, a grid cell's editor, an
// editable combo box) paste singleLineText of the clipboard, by the Paste keys and by
// the line edit's own context menu alike; the box's read-only state, validator and
// length limit still apply. A box whose property kPastesLines is true pastes the text
// with its lines, for a caller that takes a pasted column line by line (the serial
// numbers' fields). The program installs it once on the application. Answers the
// filter, the application's child: deleting it takes it off.
QObject *installSingleLinePaste(QApplication *app);
inline constexpr char kPastesLines[] = "pastesLines";

// The 确定/取消 row of a small dialog: both buttons at the right (a caller may put a
// label in front with row->insertWidget(0, ...)), with the dialog's object names;
// 取消 closes the dialog, the caller connects the other. Without autoDefault, Enter
// is left to the dialog's own keys.
struct DialogButtons {
    QHBoxLayout *row = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};
DialogButtons MakeDialogButtons(QWidget *dialog, const QString &okName, const QString &cancelName,
                                const QString &okText = QStringLiteral("确定(&O)"), bool autoDefault = true);

// A command of a dialog's popup menu: named, with its short-cut working while the focus
// is anywhere in the dialog, running `run` in the dialog's context.
QAction *AddMenuCommand(QWidget *dialog, QMenu *menu, const QString &name, const QString &caption,
                        const QKeySequence &keys, std::function<void()> run);

// Pops the menu up with its top-left corner under the control's bottom-left corner;
// answers that point (global coordinates).
QPoint PopupBelowControl(QWidget *control, QMenu *menu);

// ---------------------------------------------------------------- balloon tips

class BalloonTip : public QWidget {
    Q_OBJECT
public:
    enum Icon { NoIcon = 0, Information = 1, Warning = 2, Error = 3 };
    BalloonTip(QWidget *control, int icon, const QString &text, const QString &title, QColor background,
               QColor textColour, QWidget *parent);
    ~BalloonTip() override;

    QWidget *control() const { return m_control; }
    bool hasTool() const { return !m_control.isNull(); }
    int icon() const { return m_icon; }
    QString text() const;
    QString title() const;
    bool showsTitle() const;
    QColor backgroundColour() const;
    QColor textColour() const;
    static constexpr int kAutoHideMs = 30000;
    static constexpr int kMaxWidth = 835;
    static int liveCount(); // tips in existence

    // Shows the tip now at the cursor (as the hover delay would).
    void popup();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QPointer<QWidget> m_control;
    int m_icon;
    QLabel *m_title;
    QLabel *m_iconLabel;
    QLabel *m_text;
    QTimer *m_wake;
    QTimer *m_hide;
    QColor m_bg;
    QColor m_fg;
};

// Makes a tip for the control: it shows after the usual hover delay while the mouse
// is over the control and hides after 30 s. Icons 0 to 3 (none, information,
// warning, error), any other value none; the icon shows only beside a non-empty
// title. A colour that is invalid or 0 (black) keeps the system's. Owned by parent.
BalloonTip *ShowBalloonTip(QWidget *control, int icon, const QString &text, const QString &title,
                           QColor background, QColor textColour, QWidget *parent);
void DestroyBalloonTip(BalloonTip *tip);

// CurrentBalloonTip: the one tip that may exist at a time (none when destroyed).
QPointer<BalloonTip> &CurrentBalloonTip();
// The convention of hint controls: destroy the current tip, then make the control's
// (icon 1, no title, system colours, owned by the form).
BalloonTip *ShowHintBalloon(QWidget *control, const QString &text, QWidget *form);
void DestroyCurrentBalloonTip();
// Calls ShowHintBalloon whenever the mouse enters the control.
void InstallHintBalloon(QWidget *control, const QString &text, QWidget *form);

// ---------------------------------------------------------------- hint panels

// Exactly bold (flag) or exactly regular (no italic, underline or strike-out).
void SetHintPanelBold(bool bold, QWidget *panel);
// Mouse over: bold and the hand cursor; leave: regular and the default cursor;
// click: onClick.
void InstallHintPanel(QWidget *panel, std::function<void()> onClick);
// A click on a panel that is no link (no bold, no hand): onClick.
void InstallPanelClick(QWidget *panel, std::function<void()> onClick);

// ---------------------------------------------------------------- progress window

inline const QString kProgressProcessing = QStringLiteral("正在处理数据，请稍候");
inline const QString kProgressImporting = QStringLiteral("正在导入数据，请稍候");
inline const QString kProgressExporting = QStringLiteral("正在导出数据，请稍候");
inline const QString kProgressExcel = QStringLiteral("正在处理Excel表格，请稍候");

// TForm_Importprocess: caption "处理中...请耐心等待", client area 338 x 67, centred on
// the screen, no close box; ProgressBar1 338 x 17 at (0, 24). It cannot be closed by
// the operator; its owner frees it.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *owner = nullptr);
    QProgressBar *progressBar() const { return m_bar; }
    // Minimum 0, maximum max, the caption, shown without a modal run.
    void start(int maximum, const QString &caption);
    // Advances the bar (repaints at most every 50 ms, user input stays queued).
    void step(int by = 1);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QProgressBar *m_bar;
    QElapsedTimer m_paint;
    qint64 m_value = 0;   // the count stepped so far
    qint64 m_grain = 1;   // the bar moves when the count has grown by about one pixel
};

// The progress convention as one object: made with the owner, freed when it goes out
// of scope (also when the operation stops early). No window without a GUI application.
class ProgressRun {
public:
    ProgressRun(QWidget *owner, int maximum, const QString &caption);
    ~ProgressRun();
    ProgressRun(const ProgressRun &) = delete;
    ProgressRun &operator=(const ProgressRun &) = delete;
    void step(int by = 1);
    void setCaption(const QString &caption);
    ProgressWindow *window() const { return m_win; }

private:
    // Gone with its owner, when that closes while the run goes on.
    QPointer<ProgressWindow> m_win;
};

// Enter in a linked widget moves the focus to the widget its link names (see
// platform/widgets/enterchain.h).
using vendrel::widgets::EnterChain;

// Enter in a grid's view moves to the next shown cell of the row, from the row's last
// cell to the next row's first; in a cell being edited it keeps the text and moves on
// too. From the last row's last cell it runs pastEnd, where given, and moves on into
// the row that added, if any. Watches the view (and the delegates it has when made)
// and lives as long as it.
//
//   new EnterMovesToNextCell(grid->view()); // after the view's delegates are set
class EnterMovesToNextCell : public QObject {
public:
    explicit EnterMovesToNextCell(QTableView *view, std::function<void()> pastEnd = {});

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // A cell's editor is open: a shown child of the viewport (Enter there is the editor's).
    bool editing() const;
    void moveOn();

    QTableView *m_view;
    std::function<void()> m_pastEnd;
};

} // namespace vendrel::client
