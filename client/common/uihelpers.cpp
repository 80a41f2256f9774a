/*
 * Supplies the shared behaviour of the client's windows: one-line pasting, dialog buttons, menus,
 * balloon tips, clickable panels, a progress window and Enter-key movement in tables. Much of it
 * works through event filters that are owned by the widget or application they watch and so go
 * away with it. Hint balloons share one current tip, which is destroyed before the next is made. A
 * progress run creates its window, advances it from the working loop and deletes it at the end of
 * its scope.
 */
#include "uihelpers.h"
#include "helplink.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <algorithm>

namespace vendrel::client {

// Answers null when there is no application object or no catalogue loads. Otherwise the
// application owns the translator, and the caller must not delete it while it is in use.
QTranslator *InstallChineseTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // "qt" gathers the catalogues of the modules (qtbase, qtserialport ...).
    auto *t = new QTranslator(app);
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Without this the unused translator would stay a child of the application until exit.
        delete t;
        return nullptr;
    }
    QCoreApplication::installTranslator(t);
    return t;
}

// Each run of line breaks and tabs between other characters becomes one space, and runs at either
// end vanish: "\r\nA\r\nB\n" gives "A B". Ordinary spaces are copied as they are.
QString singleLineText(const QString &pasted)
{
    const auto breaks = [](QChar c) {
        return c == u'\r' || c == u'\n' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    QString out;
    out.reserve(pasted.size());
    bool gap = false;
    for (const QChar c : pasted) {
        if (breaks(c)) {
            // The space is only noted here and written when another character follows, which is
            // what drops trailing breaks. An empty output means the breaks are leading ones.
            gap = !out.isEmpty();
            continue;
        }
        if (gap)
            out += u' ';
        gap = false;
        out += c;
    }
    return out;
}

namespace {

void pasteOneLine(QLineEdit *box)
{
    const QString text = singleLineText(QGuiApplication::clipboard()->text());
    // Inserting an empty text still deletes the selection, so an empty clipboard is passed on only
    // when something is selected.
    if (!text.isEmpty() || box->hasSelectedText())
        box->insert(text);
}

// Installed on the application, this filter sees the events of its objects before they do.
// Returning true replaces the box's own paste or menu; returning false leaves the event to Qt.
class SingleLinePaste : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The cheap test comes first because almost all events of the program pass through here.
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ContextMenu)
            return false;
        // An editable combo box (a picker) takes the keys for its line edit.
        auto *combo = qobject_cast<QComboBox *>(o);
        auto *box = combo && combo->isEditable() ? combo->lineEdit() : qobject_cast<QLineEdit *>(o);
        if (!box)
            return false;
        if (e->type() == QEvent::KeyPress) {
            // A read-only box must not be changed, and a box with the kPastesLines property
            // handles line breaks itself, so both keep their own key handling.
            if (!static_cast<QKeyEvent *>(e)->matches(QKeySequence::Paste) || box->isReadOnly() ||
                box->property(kPastesLines).toBool())
                return false;
            pasteOneLine(box);
            return true;
        }
        // A menu event sent to the combo box itself is left to it, as is one for a box whose menu
        // policy was changed, so that custom menus survive.
        if (combo || box->contextMenuPolicy() != Qt::DefaultContextMenu || box->property(kPastesLines).toBool())
            return false;
        showMenu(box, static_cast<QContextMenuEvent *>(e)->globalPos());
        return true;
    }

private:
    // The box's standard menu, as the box shows it, with its paste item (the one
    // connected to the box's paste) pasting one line. Qt connects the item by the
    // names of the signal and the slot.
    static void showMenu(QLineEdit *box, const QPoint &at)
    {
        QMenu *menu = box->createStandardContextMenu();
        if (!menu)
            return;
        // disconnect answers true only when it broke a connection, so it both recognises the paste
        // item and removes its stock action. The string form and the pointer form are both tried
        // because each matches only connections made its own way. If neither matches, the menu
        // stays as Qt built it.
        for (QAction *a : menu->actions())
            if (QObject::disconnect(a, SIGNAL(triggered()), box, SLOT(paste())) ||
                QObject::disconnect(a, &QAction::triggered, box, &QLineEdit::paste))
                QObject::connect(a, &QAction::triggered, box, [box] { pasteOneLine(box); });
        // popup returns at once, so the menu has to free itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    }
};

} // namespace

// The application owns the filter. Deleting the returned object ends the special pasting;
// installing a second one is not needed.
QObject *installSingleLinePaste(QApplication *app)
{
    auto *filter = new SingleLinePaste(app);
    app->installEventFilter(filter);
    return filter;
}

// Returns the row without a parent, so the caller must put it into a layout. The OK button is left
// unconnected for the caller to wire.
DialogButtons MakeDialogButtons(QWidget *dialog, const QString &okName, const QString &cancelName,
                                const QString &okText, bool autoDefault)
{
    DialogButtons b;
    b.row = new QHBoxLayout;
    b.ok = new QPushButton(okText, dialog);
    b.ok->setObjectName(okName);
    b.cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    b.cancel->setObjectName(cancelName);
    b.row->addStretch();
    for (QPushButton *p : {b.ok, b.cancel}) {
        // Push buttons in a QDialog are auto-default from the start, so Enter in a field could
        // press one; false turns that off for both buttons.
        if (!autoDefault)
            p->setAutoDefault(false);
        b.row->addWidget(p);
    }
    // close() goes through the dialog's closeEvent, so a dialog that asks before closing also asks
    // on Cancel.
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    return b;
}

// The menu owns the action, while the dialog is the context of the connection, so run is no longer
// called once the dialog is gone. run must hold a callable, since calling an empty std::function
// throws.
QAction *AddMenuCommand(QWidget *dialog, QMenu *menu, const QString &name, const QString &caption,
                        const QKeySequence &keys, std::function<void()> run)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(a, &QAction::triggered, dialog, std::move(run));
    return a;
}

// Returns the requested point without waiting for a choice; Qt may shift the menu to keep it on
// the screen. A null control or menu gives the point (0, 0) and opens nothing.
QPoint PopupBelowControl(QWidget *control, QMenu *menu)
{
    if (!control || !menu)
        return {};
    const QPoint at = control->mapToGlobal(QPoint(0, control->height()));
    menu->popup(at);
    return at;
}

// ---------------------------------------------------------------- balloon tips

namespace {
// One counter for all tips, raised in the BalloonTip constructor and lowered in its destructor,
// which liveCount reports.
int &liveTips()
{
    static int n = 0;
    return n;
}

// Black counts as "no colour given", just like an invalid colour, and the alpha part is ignored. A
// tip asked for black text therefore gets the tooltip palette's text colour.
bool isSystemColour(const QColor &c)
{
    return !c.isValid() || (c.rgb() & 0xFFFFFF) == 0;
}

// Hint-control filter: shows the control's balloon when the mouse enters it.
class HintBalloonFilter : public QObject {
public:
    HintBalloonFilter(QWidget *control, QString text, QWidget *form)
        : QObject(control), m_text(std::move(text)), m_form(form)
    {
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A new tip is made at each entry. Its constructor finds the pointer already over the
        // control and starts the wake-up delay itself.
        if (e->type() == QEvent::Enter)
            ShowHintBalloon(static_cast<QWidget *>(o), m_text, m_form);
        return false;
    }

private:
    QString m_text;
    // Guarded because the form may be destroyed before the control; the tip is then made without a
    // parent.
    QPointer<QWidget> m_form;
};

// Serves both hover panels and plain click panels. Events are only observed, so the panel still
// handles them itself.
class HintPanelFilter : public QObject {
public:
    HintPanelFilter(QWidget *panel, std::function<void()> onClick, bool hover)
        : QObject(panel), m_click(std::move(onClick)), m_hover(hover)
    {
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *w = static_cast<QWidget *>(o);
        switch (e->type()) {
        case QEvent::Enter:
        // Movement counts as well as entry, so a panel that appears under a resting pointer is
        // highlighted at the next move.
        case QEvent::MouseMove:
            if (m_hover) {
                SetHintPanelBold(true, w);
                w->setCursor(Qt::PointingHandCursor);
            }
            break;
        case QEvent::Leave:
            if (m_hover) {
                SetHintPanelBold(false, w);
                w->unsetCursor();
            }
            break;
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(e);
            // As with a button, dragging out of the panel before releasing cancels the click. The
            // callback may be empty.
            if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint()) && m_click)
                m_click();
            break;
        }
        default: break;
        }
        return false;
    }

private:
    std::function<void()> m_click;
    bool m_hover;
};
} // namespace

// Builds the tip hidden; it appears only through popup, after the wake-up delay. An icon number
// outside 0 to 3 is replaced by 0.
BalloonTip::BalloonTip(QWidget *control, int icon, const QString &text, const QString &title, QColor background,
                       QColor textColour, QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), m_control(control),
      m_icon(icon >= 0 && icon <= 3 ? icon : 0)
{
    ++liveTips();
    // Showing the tip must not take the keyboard focus from the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMaximumWidth(kMaxWidth);
    m_bg = isSystemColour(background) ? QToolTip::palette().color(QPalette::ToolTipBase) : background;
    m_fg = isSystemColour(textColour) ? QToolTip::palette().color(QPalette::ToolTipText) : textColour;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_bg);
    pal.setColor(QPalette::WindowText, m_fg);
    setPalette(pal);

    auto *lay = new QGridLayout(this);
    lay->setContentsMargins(8, 6, 8, 6);
    m_iconLabel = new QLabel(this);
    m_title = new QLabel(title.left(255), this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setWordWrap(true);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    lay->addWidget(m_iconLabel, 0, 0);
    lay->addWidget(m_title, 0, 1);
    lay->addWidget(m_text, 1, 0, 1, 2);
    // An empty title shows no title line and no icon.
    const bool withTitle = !title.isEmpty();
    m_title->setVisible(withTitle);
    QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
    if (m_icon == Warning)
        sp = QStyle::SP_MessageBoxWarning;
    else if (m_icon == Error)
        sp = QStyle::SP_MessageBoxCritical;
    if (withTitle && m_icon != NoIcon)
        m_iconLabel->setPixmap(style()->standardIcon(sp).pixmap(16, 16));
    m_iconLabel->setVisible(withTitle && m_icon != NoIcon);

    // Two single-shot timers drive the tip: m_wake delays the showing, and m_hide, started by
    // popup, ends it after kAutoHideMs.
    m_wake = new QTimer(this);
    m_wake->setSingleShot(true);
    m_wake->setInterval(std::max(0, style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay)));
    connect(m_wake, &QTimer::timeout, this, &BalloonTip::popup);
    m_hide = new QTimer(this);
    m_hide->setSingleShot(true);
    m_hide->setInterval(kAutoHideMs);
    connect(m_hide, &QTimer::timeout, this, &QWidget::hide);

    if (control) {
        control->installEventFilter(this);
        // When the pointer is already inside, no further Enter event can be relied on, so the
        // delay starts now.
        if (control->underMouse())
            m_wake->start();
    }
}

BalloonTip::~BalloonTip()
{
    --liveTips();
}

int BalloonTip::liveCount() { return liveTips(); }

QString BalloonTip::text() const { return m_text->text(); }
QString BalloonTip::title() const { return m_title->text(); }
bool BalloonTip::showsTitle() const { return !m_title->text().isEmpty(); }
QColor BalloonTip::backgroundColour() const { return m_bg; }
QColor BalloonTip::textColour() const { return m_fg; }

void BalloonTip::popup()
{
    if (!m_control)
        return;
    adjustSize();
    if (width() > kMaxWidth) {
        // A narrower tip wraps into more lines, so the height is computed again for the maximum
        // width; the old height would cut off text.
        const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kMaxWidth) : height();
        resize(kMaxWidth, h);
    }
    // The offset keeps the tip clear of the pointer. Near the right or bottom edge it is pulled
    // back: with a right edge at 1919 and a width of 200, x is at most 1719.
    QPoint at = QCursor::pos() + QPoint(2, 16);
    if (const QScreen *s = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect r = s->availableGeometry();
        at.setX(std::min(at.x(), r.right() - width()));
        at.setY(std::min(at.y(), r.bottom() - height()));
    }
    move(at);
    show();
    raise();
    // Starting a running timer restarts it, so each showing gets the full time.
    m_hide->start();
}

bool BalloonTip::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_control) {
        switch (e->type()) {
        case QEvent::Enter: m_wake->start(); break;
        case QEvent::Leave:
        // A press, like leaving or hiding the control, also cancels a tip still waiting to appear.
        // It then takes a new Enter to bring it back.
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            m_wake->stop();
            hide();
            break;
        default: break;
        }
    }
    return false;
}

void BalloonTip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(m_bg);
    p.setPen(m_fg);
    // The outline is drawn one pixel beyond the rectangle's width and height, so the rectangle is
    // shrunk by one to keep the right and bottom lines visible.
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 6, 6);
}

// The parent frees the tip if there is one; without a parent the caller must pass it to
// DestroyBalloonTip.
BalloonTip *ShowBalloonTip(QWidget *control, int icon, const QString &text, const QString &title,
                           QColor background, QColor textColour, QWidget *parent)
{
    return new BalloonTip(control, icon, text, title, background, textColour, parent);
}

// Deletes at once rather than through the event loop, so pointers to the tip are dead on return.
// Null is accepted.
void DestroyBalloonTip(BalloonTip *tip)
{
    delete tip;
}

// The guarded pointer becomes null by itself when the tip's parent form destroys it, so later
// callers do not meet a dangling pointer.
QPointer<BalloonTip> &CurrentBalloonTip()
{
    static QPointer<BalloonTip> tip;
    return tip;
}

// Destroying the previous tip first keeps at most one hint balloon alive. The empty title
// suppresses title line and icon, and the invalid colours select the tooltip palette.
BalloonTip *ShowHintBalloon(QWidget *control, const QString &text, QWidget *form)
{
    DestroyCurrentBalloonTip();
    CurrentBalloonTip() = ShowBalloonTip(control, BalloonTip::Information, text, QString(), QColor(), QColor(), form);
    return CurrentBalloonTip();
}

void DestroyCurrentBalloonTip()
{
    if (BalloonTip *t = CurrentBalloonTip())
        DestroyBalloonTip(t);
    CurrentBalloonTip() = nullptr;
}

// Meant to be called once per control: another call adds a second filter and does not replace the
// first text.
void InstallHintBalloon(QWidget *control, const QString &text, QWidget *form)
{
    if (control)
        control->installEventFilter(new HintBalloonFilter(control, text, form));
}

// ---------------------------------------------------------------- hint panels

void SetHintPanelBold(bool bold, QWidget *panel)
{
    if (!panel)
        return;
    // The other styles are cleared as well, so after the pointer leaves the panel has a plain
    // font, not necessarily the one it had before.
    QFont f = panel->font();
    f.setBold(bold);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    panel->setFont(f);
}

void InstallHintPanel(QWidget *panel, std::function<void()> onClick)
{
    if (!panel)
        return;
    // Without tracking, move events arrive only while a mouse button is held down.
    panel->setMouseTracking(true);
    panel->installEventFilter(new HintPanelFilter(panel, std::move(onClick), true));
}

// A QLabel has no clicked signal for plain text, so the hint panel filter supplies both the click
// and the link-like hover look.
QLabel *NewHelpLink(QWidget *parent, const QString &objectName, std::function<void()> onClick)
{
    auto *help = new QLabel(QStringLiteral("在线帮助？"), parent);
    help->setObjectName(objectName);
    InstallHintPanel(help, std::move(onClick));
    return help;
}

// With hover off, the panel's font and cursor are never touched.
void InstallPanelClick(QWidget *panel, std::function<void()> onClick)
{
    if (panel)
        panel->installEventFilter(new HintPanelFilter(panel, std::move(onClick), false));
}

// ---------------------------------------------------------------- progress window

ProgressWindow::ProgressWindow(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint)
{
    setObjectName(QStringLiteral("Form_Importprocess"));
    setWindowTitle(QStringLiteral("处理中...请耐心等待"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    setFixedSize(338, 67);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setGeometry(0, 24, 338, 17);
    // An empty range shows Qt's busy animation until start sets a real maximum.
    m_bar->setRange(0, 0);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    // Centred on the owner's screen when it has one, otherwise on the primary screen.
    if (const QScreen *s = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// Must come before step, as it sets the maximum, the grain and the paint clock. It may be called
// again for another pass; a maximum of 0 or less shows the busy animation.
void ProgressWindow::start(int maximum, const QString &caption)
{
    m_bar->setRange(0, std::max(0, maximum));
    m_bar->setValue(0);
    m_value = 0;
    // The smallest advance worth drawing, about one pixel of the bar: 10000 steps on a width of
    // 338 give 29, while 100 steps give 0, raised to 1.
    m_grain = std::max<qint64>(1, maximum / std::max(1, m_bar->width()));
    setWindowTitle(caption);
    show();
    raise();
    // The job holds the GUI thread, so the window is painted only if events are handled here. User
    // input is held back so that no click starts another action meanwhile, but timers and queued
    // calls do run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_paint.start();
}

// m_value counts every step while the bar lags behind, so small steps add up: with a grain of 29,
// the first 28 single steps only count and the 29th moves the bar. Reaching the maximum always
// updates it.
void ProgressWindow::step(int by)
{
    m_value = std::min<qint64>(m_bar->maximum(), m_value + by);
    if (m_value - m_bar->value() < m_grain && m_value < m_bar->maximum())
        return;
    m_bar->setValue(int(m_value));
    // Handling events costs far more than a step, so it happens at most once in 50 ms.
    if (!m_paint.isValid() || m_paint.elapsed() >= 50) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_paint.restart();
    }
}

void ProgressWindow::closeEvent(QCloseEvent *e)
{
    e->ignore(); // only its owner frees it
}

void ProgressWindow::keyPressEvent(QKeyEvent *e)
{
    e->accept(); // no Esc, no Alt+F4 through the keyboard
}

// Without a QApplication, as in a console program, no window is made and the other methods do
// nothing, so the same job can run there.
ProgressRun::ProgressRun(QWidget *owner, int maximum, const QString &caption)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_win = new ProgressWindow(owner);
        m_win->start(maximum, caption);
    }
}

// Deleting directly does not pass through closeEvent, and it also happens when the job leaves by
// an early return or an exception.
ProgressRun::~ProgressRun()
{
    delete m_win;
}

void ProgressRun::step(int by)
{
    if (m_win)
        m_win->step(by);
}

void ProgressRun::setCaption(const QString &caption)
{
    if (m_win)
        m_win->setWindowTitle(caption);
}

// The delegates are gathered once, here, so the view's model and column delegates must be set
// beforehand; ones set later are not connected.
EnterMovesToNextCell::EnterMovesToNextCell(QTableView *view, std::function<void()> pastEnd)
    : QObject(view), m_view(view), m_pastEnd(std::move(pastEnd))
{
    view->installEventFilter(this);
    const auto afterEditor = [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
        // This is the hint the standard delegate gives for Enter. Tab and Escape give other hints
        // and keep their usual effect.
        if (hint == QAbstractItemDelegate::SubmitModelCache)
            QMetaObject::invokeMethod(
                this, [this] { moveOn(); }, Qt::QueuedConnection);
    };
    QList<QAbstractItemDelegate *> delegates{view->itemDelegate()};
    // A delegate shared by several columns is listed once, since a double connection would move
    // two cells for one Enter.
    for (int c = 0; view->model() && c < view->model()->columnCount(); ++c)
        if (QAbstractItemDelegate *d = view->itemDelegateForColumn(c); d && !delegates.contains(d))
            delegates << d;
    for (QAbstractItemDelegate *d : delegates)
        connect(d, &QAbstractItemDelegate::closeEditor, this, afterEditor);
}

bool EnterMovesToNextCell::eventFilter(QObject *o, QEvent *e)
{
    // While an editor is open, Enter belongs to it, and the move follows from its closeEditor
    // signal instead.
    if (o != m_view || e->type() != QEvent::KeyPress || editing())
        return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    moveOn();
    return true;
}

// Editors are direct children of the viewport. Hidden ones are ignored, because a closed editor
// can linger until the event loop deletes it.
bool EnterMovesToNextCell::editing() const
{
    const auto editors = m_view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return std::any_of(editors.begin(), editors.end(), [](const QWidget *w) { return w->isVisible(); });
}

void EnterMovesToNextCell::moveOn()
{
    const QAbstractItemModel *m = m_view->model();
    const QModelIndex at = m_view->currentIndex();
    if (!m || !at.isValid())
        return;
    // Gives the first visible column from c on, or columnCount when there is none.
    const auto shownFrom = [&](int c) {
        while (c < m->columnCount() && m_view->isColumnHidden(c))
            ++c;
        return c;
    };
    int row = at.row();
    int column = shownFrom(at.column() + 1);
    // Past the last visible column the move wraps to the next row: with column 1 of three hidden,
    // Enter goes from (0,0) to (0,2) and then to (1,0).
    if (column >= m->columnCount()) {
        ++row;
        column = shownFrom(0);
        // The callback may append a row. rowCount is read again below, so a new row is entered at
        // once; without one the current cell stays. The callback must not replace the model, as m
        // is still used.
        if (row >= m->rowCount() && m_pastEnd)
            m_pastEnd();
    }
    if (row < m->rowCount() && column < m->columnCount())
        m_view->setCurrentIndex(m->index(row, column));
}

} // namespace vendrel::client
