// SPDX-License-Identifier: GPL-3.0-or-later
// The customer birthday and warranty reminders: see reminders.cpp.
#pragma once

#include "client/frames/framecore.h"

#include <QSet>
#include <QVariantList>

namespace vendrel::client {
class DataGrid;
class RowSet;
} // namespace vendrel::client

namespace vendrel::client::customers {

// The customers whose birthday falls from the server's today to days ahead (below 0
// counting as 0, beyond a year as a year: every birthday).
QString customerBirthdayCondition(int days);
// The devices in use of a warranty kind (0 the manufacturer's, 1 the dealer's) whose
// end lies within days ahead of the server's today or before it.
QString warrantyCondition(int kind, int days);
// The rows of a reminder written in red, by the server's today: today's birthdays, or
// the warranties of the kind that have ended.
QString birthdayTodayCondition();
QString warrantyEndedCondition(int kind);
// The AA_Update1 requests that move the expired devices of a kind to their next state.
QVector<QVariantList> warrantyRefreshRequests(int kind, qint64 op);

class ReminderList : public frames::FrameWindow {
    Q_OBJECT
public:
    enum class Kind { Birthdays, ProviderWarranty, RepairWarranty };
    ReminderList(Kind kind, QWidget *owner);

    RowSet &rows() { return *m_rows; }
    void load();
    void sendSms();
    bool refreshStates();
    bool isMarked(int row) const;
    void setMark(int row, bool on);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void loadRed(int query);

    Kind m_kind;
    RowSet *m_rows;
    DataGrid *m_grid;
    QSet<int> m_marks; // storage rows
    QSet<qint64> m_red; // keys of the rows in red, as the server's date chose them
    bool m_loaded = false;
};

} // namespace vendrel::client::customers
