// SPDX-License-Identifier: GPL-3.0-or-later
// The customer history TForm_AA_CustomerHistory: see history.cpp.
#pragma once

#include "client/frames/framecore.h"
#include "client/frames/historytabs.h"

// Declares a window bound to one customer id, whose row sets callers reach, load or open in detail
// by tab number.
class QTabWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::customers {

using frames::HistoryDetail;
using frames::HistoryTab;
using frames::historyDetail;
using frames::historyTabs;

class CustomerHistory : public frames::FrameWindow {
    Q_OBJECT
public:
    CustomerHistory(qint64 customerId, QWidget *owner);
    RowSet &rows(int tab);
    void load(int tab);
    void openDetail(int tab);

protected:
    void showEvent(QShowEvent *e) override;

private:
    qint64 m_customerId;
    bool m_started = false;
    QTabWidget *m_pages;
    // Plain pointers: destroying the vector deletes none of the row sets, so their lifetime must
    // be managed apart from it.
    QVector<RowSet *> m_rows;
};

} // namespace vendrel::client::customers
