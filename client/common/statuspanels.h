// A status bar of text panels (the list forms' status bar with "总记录：", "总页数：",
// "当前页："): panel i is a label; RunPagedQuery writes panels 0 to 2.
#pragma once

#include <QStatusBar>
#include <QVector>

class QLabel;

namespace vendrel::client {

class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanels(int panels = 3, QWidget *parent = nullptr, int panelWidth = 150);
    int panelCount() const { return int(m_panels.size()); }
    void setPanelText(int i, const QString &text);
    QString panelText(int i) const;
    QLabel *panel(int i) const { return m_panels.value(i); }

private:
    QVector<QLabel *> m_panels;
};

} // namespace vendrel::client
