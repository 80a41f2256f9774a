// SPDX-License-Identifier: GPL-3.0-or-later
// The wait cursor over every window of the program while one step blocks its GUI thread
// (a long server call on the wire, a backup): set when the guard is made, taken back
// when it goes, also when the step throws. Guards nest as Qt's override cursors do. Off
// the GUI thread, or without a GUI application, a guard does nothing.
//
//   const BusyCursor busy;
//   const CallStatus st = server->call(AA_InitData, args);
#pragma once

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

} // namespace vendrel::widgets
