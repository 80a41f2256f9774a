// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflowdiagram.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace vendrel::client {

namespace {

const QColor kLine(13, 114, 146);
const QColor kBoxTop(255, 255, 255);
const QColor kBoxBottom(206, 219, 239);
const QColor kHub(255, 243, 205);
const QColor kHover(217, 83, 25);

// Positions are fractions from 0 to 1 of the area that placeSteps() leaves for box centres, with y
// growing downwards.
WorkflowStep step(const char *code, double x, double y) { return {QString::fromLatin1(code), QPointF(x, y)}; }
WorkflowStep lookup(const char *code, double x, double y)
{
    WorkflowStep s = step(code, x, y);
    s.lookup = true;
    return s;
}
WorkflowArrow arrow(const char *from, const char *to) { return {QString::fromLatin1(from), QString::fromLatin1(to)}; }

// A hub in the middle and the steps that lead to it on a ring around it, in order.
Workflow ring(const char *hub, std::initializer_list<const char *> around)
{
    Workflow w;
    WorkflowStep h = step(hub, 0.5, 0.5);
    h.hub = true;
    w.steps.append(h);
    const int n = int(around.size());
    int i = 0;
    for (const char *code : around) {
        // The first step sits at the top and the rest follow clockwise, as y grows downwards. With
        // four steps, i = 1 gives angle 0 and so the point (0.95, 0.5), at the right. The radii
        // 0.45 and 0.42 keep the ring within the 0 to 1 range.
        const double a = -M_PI / 2 + 2 * M_PI * i / n;
        w.steps.append(step(code, 0.5 + 0.45 * std::cos(a), 0.5 + 0.42 * std::sin(a)));
        w.arrows.append(arrow(code, hub));
        ++i;
    }
    return w;
}

QVector<Workflow> makeWorkflows()
{
    // The index is the section number. Sections 0 and 1 stay empty, and the size has to exceed the
    // highest index assigned below, 8. Arrows refer to steps by code, so a code has to be spelt
    // the same in both lists.
    QVector<Workflow> all(9);
    // Repair: registered, dispatched (or sent to the factory and back), checked,
    // settled, audited.
    all[2].steps = {step("#WXDJ", 0.0, 0.3),   step("#WXDD", 0.33, 0.3), step("#WXZJ", 0.67, 0.3),
                    step("#WXJS", 1.0, 0.3),   step("#WXSH", 1.0, 0.75), step("#FCSXCL", 0.5, 0.75),
                    lookup("#WXCX", 0.0, 0.75)};
    all[2].arrows = {arrow("#WXDJ", "#WXDD"), arrow("#WXDD", "#WXZJ"),   arrow("#WXZJ", "#WXJS"),
                     arrow("#WXJS", "#WXSH"), arrow("#WXDD", "#FCSXCL"), arrow("#FCSXCL", "#WXZJ")};
    // Installation: registered, dispatched, settled, audited.
    all[3].steps = {step("#AZDJ", 0.0, 0.35), step("#AZDD", 0.33, 0.35), step("#AZJS", 0.67, 0.35),
                    step("#AZSH", 1.0, 0.35), lookup("#AZCX", 0.0, 0.8)};
    all[3].arrows = {arrow("#AZDJ", "#AZDD"), arrow("#AZDD", "#AZJS"), arrow("#AZJS", "#AZSH")};
    // Delivery: registered, dispatched, audited.
    all[4].steps = {step("#PSDJ", 0.1, 0.35), step("#PSDD", 0.5, 0.35), step("#PSSH", 0.9, 0.35),
                    lookup("#PSCX", 0.1, 0.8)};
    all[4].arrows = {arrow("#PSDJ", "#PSDD"), arrow("#PSDD", "#PSSH")};
    // Purchasing: ordered, received, delivered on.
    all[5].steps = {step("#CGDD", 0.1, 0.35), step("#CGKD", 0.5, 0.35), step("#PSGL", 0.9, 0.35),
                    lookup("#CGCX", 0.1, 0.8)};
    all[5].arrows = {arrow("#CGDD", "#CGKD"), arrow("#CGKD", "#PSGL")};
    // Sales: the order, sold retail or wholesale; goods delivered and installed, dealers
    // reconciled.
    all[6].steps = {step("#XSDD", 0.0, 0.4),   step("#LSKD", 0.33, 0.15), step("#PFKD", 0.33, 0.65),
                    step("#PSGL", 0.67, 0.15), step("#AZGL", 1.0, 0.15),  step("#DZKD", 0.67, 0.65),
                    lookup("#XSCX", 0.0, 0.95)};
    all[6].arrows = {arrow("#XSDD", "#LSKD"), arrow("#XSDD", "#PFKD"), arrow("#LSKD", "#PSGL"),
                     arrow("#PFKD", "#PSGL"), arrow("#PSGL", "#AZGL"), arrow("#PFKD", "#DZKD")};
    // Stock: every bill changes the stock in the middle.
    all[7] = ring("#ZKC", {"#QTCRK", "#DBGL", "#PDGL", "#CZGL", "#BFFX", "#CBTJ", "#FPHX", "#QJSQ", "#LYGL", "#XLHLR"});
    // Accounts: every bill shows in the receipts and payments in the middle.
    all[8] = ring("#SFKCX", {"#SKKD", "#YHZZ", "#FKKD", "#YSYFDC"});
    return all;
}

// Where the line from the centre of a box towards a point leaves the box.
QPointF borderPoint(const QRectF &r, bool ellipse, const QPointF &towards)
{
    const QPointF c = r.center();
    const QPointF d = towards - c;
    const double hw = r.width() / 2, hh = r.height() / 2;
    // With both centres on the same spot there is no direction, and the divisions below would be
    // by zero.
    if (qFuzzyIsNull(d.x()) && qFuzzyIsNull(d.y()))
        return c;
    double t;
    // t is the share of the way to the target at which the border is met. For the ellipse it
    // solves the ellipse equation along the line. For a box the nearer of the two sides counts: a
    // 100 by 40 box and a target 200 right and 40 down give min(50/200, 20/40) = 0.25, a point 50
    // right and 10 down, on the right edge. The 1e9 rules out a side the line runs parallel to.
    if (ellipse)
        t = 1.0 / std::sqrt((d.x() / hw) * (d.x() / hw) + (d.y() / hh) * (d.y() / hh));
    else
        t = std::min(qFuzzyIsNull(d.x()) ? 1e9 : hw / std::fabs(d.x()),
                     qFuzzyIsNull(d.y()) ? 1e9 : hh / std::fabs(d.y()));
    return c + d * t;
}

} // namespace

const Workflow &SectionWorkflow(int section)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A section out of range gets the empty workflow, which yields a diagram without steps.
    static const QVector<Workflow> all = makeWorkflows();
    static const Workflow none;
    return section >= 0 && section < all.size() ? all[section] : none;
}

// Bridges steps that are left out, so that the remaining ones stay connected. With #WXDD hidden in
// the repair flow, the walk from #WXDJ passes through it and yields #WXDJ to #WXZJ and #WXDJ to
// #FCSXCL. A shown step ends its branch of the walk, as the arrows beyond it are found when its
// own turn comes.
QVector<WorkflowArrow> ShownArrows(const Workflow &flow, const QSet<QString> &shown)
{
    QVector<WorkflowArrow> out;
    for (const WorkflowStep &s : flow.steps) {
        if (!shown.contains(s.code))
            continue;
        // Walk on through left-out steps until shown ones are reached.
        QVector<QString> todo{s.code};
        // Marking visited codes ends the walk even if arrows form a circle, and starting with the
        // step itself prevents an arrow from a step back to itself.
        QSet<QString> seen{s.code};
        while (!todo.isEmpty()) {
            const QString at = todo.takeFirst();
            for (const WorkflowArrow &a : flow.arrows) {
                if (a.from != at || seen.contains(a.to))
                    continue;
                seen.insert(a.to);
                if (shown.contains(a.to)) {
                    const WorkflowArrow found{s.code, a.to};
                    // Within one walk a target is met once already; this check matters if a code
                    // stands twice among the steps.
                    if (!out.contains(found))
                        out.append(found);
                } else {
                    todo.append(a.to);
                }
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- a step

WorkflowStepButton::WorkflowStepButton(const WorkflowStep &step, const QString &caption, QWidget *parent)
    : QAbstractButton(parent), m_step(step)
{
    // The object name is the code without its first character, the "#" in the codes above.
    setObjectName(step.code.mid(1));
    setText(caption);
    setToolTip(caption);
    setCursor(Qt::PointingHandCursor);
    // The step can be reached by the Tab key, while a mouse click does not move the focus to it
    // and so leaves no focus outline behind.
    setFocusPolicy(Qt::TabFocus);
}

QSize WorkflowStepButton::sizeHint() const { return {110, 40}; }

void WorkflowStepButton::enterEvent(QEnterEvent *e)
{
    // paintEvent() takes its colours from this flag, so a change has to be followed by a repaint.
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void WorkflowStepButton::leaveEvent(QEvent *e)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void WorkflowStepButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is drawn centred on the rectangle's edge. The thickest pen, 2.5 while pressed,
    // reaches 1.25 outwards, so an inset of 1.5 keeps it from being clipped.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPen pen(m_hover || hasFocus() ? kHover : kLine, isDown() ? 2.5 : 1.5);
    if (m_step.lookup)
        pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    if (m_step.hub) {
        p.setBrush(kHub);
        p.drawEllipse(r);
    } else {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, kBoxTop);
        g.setColorAt(1, isDown() ? kBoxBottom.darker(110) : kBoxBottom);
        p.setBrush(g);
        p.drawRoundedRect(r, r.height() / 5, r.height() / 5);
    }
    QFont f = font();
    f.setBold(m_step.hub);
    p.setFont(f);
    p.setPen(m_hover ? kHover : QColor(40, 40, 40));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text());
}

// ---------------------------------------------------------------- the diagram

WorkflowDiagram::WorkflowDiagram(const Workflow &flow, const std::function<QString(const QString &)> &caption,
                                 const std::function<bool(const QString &)> &shown,
                                 std::function<void(const QString &)> activate, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WorkflowDiagram"));
    // Which steps are offered is asked once, here; a later change in the answers of shown() does
    // not alter an existing diagram.
    QSet<QString> offered;
    for (const WorkflowStep &s : flow.steps) {
        if (!shown(s.code))
            continue;
        offered.insert(s.code);
        auto *b = new WorkflowStepButton(s, caption(s.code), this);
        // The lambda owns copies of the callback and the code, as the caller's flow and function
        // may be gone by the time of a click.
        connect(b, &QAbstractButton::clicked, this, [activate, code = s.code] { activate(code); });
        m_buttons.append(b);
    }
    // Has to wait until the loop is done, because bridging a hidden step needs the full set of
    // offered ones.
    m_arrows = ShownArrows(flow, offered);
}

QSize WorkflowDiagram::minimumSizeHint() const { return {420, 220}; }

// Answers null for a step that was not offered, so callers have to check.
WorkflowStepButton *WorkflowDiagram::button(const QString &code) const
{
    for (WorkflowStepButton *b : m_buttons)
        if (b->step().code == code)
            return b;
    return nullptr;
}

void WorkflowDiagram::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeSteps();
}

void WorkflowDiagram::placeSteps()
{
    const double margin = 12;
    const double w = std::max(1, width()), h = std::max(1, height());
    // Box sizes grow with the widget between fixed limits: at a width of 420 the 71.4 computed is
    // raised to 76, and from 1000 on it stays at 170. The font follows the box height, so a box 48
    // high gets 17 pixels.
    const double bw = std::clamp(w * 0.17, 76.0, 170.0);
    const double bh = std::clamp(h * 0.12, 30.0, 56.0);
    QFont f = font();
    f.setPixelSize(int(std::clamp(bh * 0.36, 11.0, 18.0)));
    for (WorkflowStepButton *b : m_buttons) {
        const WorkflowStep &s = b->step();
        const double sw = s.hub ? bw * 1.3 : bw, sh = s.hub ? bh * 1.6 : bh;
        // Centres keep every box inside the widget at any size.
        const double x = margin + bw * 0.65 + s.at.x() * std::max(0.0, w - 2 * margin - bw * 1.3);
        const double y = margin + bh * 0.8 + s.at.y() * std::max(0.0, h - 2 * margin - bh * 1.6);
        b->setFont(f);
        b->setGeometry(QRectF(x - sw / 2, y - sh / 2, sw, sh).toRect());
    }
    // The arrows are drawn by the diagram itself, so moving the buttons alone would leave them at
    // their old places.
    update();
}

void WorkflowDiagram::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double width = std::clamp(this->height() / 200.0, 1.5, 3.0);
    p.setPen(QPen(kLine, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The head grows with the line: a height of 400 gives a width of 2 and a head 12 long.
    const double head = width * 4 + 4;
    for (const WorkflowArrow &a : m_arrows) {
        const WorkflowStepButton *from = button(a.from), *to = button(a.to);
        if (!from || !to)
            continue;
        const QRectF rf = from->geometry(), rt = to->geometry();
        // Both ends aim at the other box's centre, so the visible line is the part of the
        // centre-to-centre line between the two borders.
        const QPointF start = borderPoint(rf, from->step().hub, rt.center());
        const QPointF end = borderPoint(rt, to->step().hub, rf.center());
        const QLineF line(start, end);
        // Boxes that nearly touch leave no room for the head, which would then reach back into the
        // box the arrow comes from.
        if (line.length() < head)
            continue;
        p.setBrush(Qt::NoBrush);
        p.drawLine(line);
        // The angle points from the tip back to the start, so turning it by 0.4 radians, about 23
        // degrees, to either side places the two rear corners of the head behind the tip.
        const double angle = std::atan2(start.y() - end.y(), start.x() - end.x());
        QPainterPath tip;
        tip.moveTo(end);
        tip.lineTo(end + QPointF(std::cos(angle + 0.4) * head, std::sin(angle + 0.4) * head));
        tip.lineTo(end + QPointF(std::cos(angle - 0.4) * head, std::sin(angle - 0.4) * head));
        tip.closeSubpath();
        p.setBrush(kLine);
        p.drawPath(tip);
    }
}

} // namespace vendrel::client
