// SPDX-License-Identifier: GPL-3.0-or-later
// The workflow of a business section on the navigation page, painted with Qt: the
// steps as boxes in the order of the work with arrows between them (a stock or money
// hub as an ellipse the other steps lead to), scaled to the page. Each step is a
// button named after its anchor ("WXDJ") that runs the step's menu command; a step
// whose menu command the operator does not see is left out, and the arrows that ran
// through it join its neighbours instead.
#pragma once

#include <QAbstractButton>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

namespace vendrel::client {

struct WorkflowStep {
    QString code;        // the anchor of the step, "#WXDJ"
    QPointF at;          // centre in the diagram, both coordinates from 0 to 1
    bool hub = false;    // the centre the other steps lead to (drawn as an ellipse)
    bool lookup = false; // a query over the whole flow: drawn apart, no arrows
};

struct WorkflowArrow {
    QString from, to; // anchors
    bool operator==(const WorkflowArrow &) const = default;
};

struct Workflow {
    QVector<WorkflowStep> steps;
    QVector<WorkflowArrow> arrows;
};

// The workflow of a navigation section (2 to 8); empty for the others.
const Workflow &SectionWorkflow(int section);

// The arrows between the steps that are shown: an arrow into or out of a left-out step
// is carried through it to the shown steps on its other side (each pair once).
QVector<WorkflowArrow> ShownArrows(const Workflow &flow, const QSet<QString> &shown);

class WorkflowStepButton : public QAbstractButton {
    Q_OBJECT
public:
    WorkflowStepButton(const WorkflowStep &step, const QString &caption, QWidget *parent);
    const WorkflowStep &step() const { return m_step; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    WorkflowStep m_step;
    bool m_hover = false;
};

class WorkflowDiagram : public QWidget {
    Q_OBJECT
public:
    // caption: the caption of a step's code; shown: whether a step is offered;
    // activate: runs a step's code when it is clicked.
    WorkflowDiagram(const Workflow &flow, const std::function<QString(const QString &)> &caption,
                    const std::function<bool(const QString &)> &shown, std::function<void(const QString &)> activate,
                    QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void placeSteps();
    WorkflowStepButton *button(const QString &code) const;
    QVector<WorkflowStepButton *> m_buttons;
    QVector<WorkflowArrow> m_arrows;
};

} // namespace vendrel::client
