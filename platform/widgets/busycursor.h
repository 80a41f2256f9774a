// SPDX-License-Identifier: GPL-3.0-or-later
// The wait cursor over every window of the program while one step blocks its GUI thread
// (a long server call on the wire, a backup): set when the guard is made, taken back
// when it goes, also when the step throws. Guards nest as Qt's override cursors do. Off
// the GUI thread, or without a GUI application, a guard does nothing. A message box
// shown inside the step puts a CursorStepAside around itself: the user answers it
// with the ordinary cursor, and the step's cursor comes back afterwards.
//
//   const BusyCursor busy;
//   const CallStatus st = server->call(AA_InitData, args);
#pragma once

#include <QCursor>
#include <QList>

namespace vendrel::widgets {

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_set = false;
};

// Takes every override cursor down while it lives and puts them back, in their order,
// when it goes. Off the GUI thread it does nothing.
class CursorStepAside {
public:
    CursorStepAside();
    ~CursorStepAside();
    CursorStepAside(const CursorStepAside &) = delete;
    CursorStepAside &operator=(const CursorStepAside &) = delete;

private:
    QList<QCursor> m_taken; // the top one first
};

} // namespace vendrel::widgets
