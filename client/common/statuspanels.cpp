/*
 * Fills a status bar with a fixed row of sunken labels whose texts are set and read by zero-based
 * index.
 */
#include "statuspanels.h"

#include <QLabel>

namespace vendrel::client {

StatusPanels::StatusPanels(int panels, QWidget *parent, int panelWidth) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    for (int i = 0; i < panels; ++i) {
        auto *l = new QLabel(this);
        l->setMinimumWidth(panelWidth);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Only the last panel stretches, taking the spare width.
        addWidget(l, i + 1 == panels ? 1 : 0);
        m_panels.append(l);
    }
}

void StatusPanels::setPanelText(int i, const QString &text)
{
    // An index out of range yields null, so the text is dropped.
    if (QLabel *l = m_panels.value(i))
        l->setText(text);
}

QString StatusPanels::panelText(int i) const
{
    const QLabel *l = m_panels.value(i);
    return l ? l->text() : QString();
}

} // namespace vendrel::client
