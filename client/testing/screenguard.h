// SPDX-License-Identifier: GPL-3.0-or-later
// What a clerk would call broken in a window as it stands on his screen: read from the
// window's visible widgets, one line a fault. The controls' own insides (a combo box's
// line, a grid's headers, a spin box's buttons) and what a scroll area, a splitter or a
// stacked page lays out are their own business and are not read.
#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

namespace vendrel::client::testing {

// A clerk's screen: its size, what a maximised window has of it (all but its title bar
// and the task bar), and the room a child window has in the main window shown maximised
// (under the menus, the tool bar and the tabs; the main window's tests hold the main
// window to it).
struct Screen {
    const char *name;
    QSize size, maximised, childArea;
};
// A dealer's laptops: the smaller and the wider.
inline constexpr Screen kLaptop{"1366x768", {1366, 768}, {1366, 698}, {1366, 620}};
inline constexpr Screen kWideLaptop{"1920x1080", {1920, 1080}, {1920, 1010}, {1920, 930}};
inline constexpr Screen kScreens[] = {kLaptop, kWideLaptop};
// The most a tree beside a grid takes of a window's width at its opening size.
inline constexpr int kSideWidth = 200;

// The faults of a shown window on a screen of that size: the window larger than the
// screen, a label's or a button's text wider or taller than the widget, a widget out of
// its parent, a command's button scrolled out of sight, two sibling controls
// overlapping, a box narrower than the text or the date it shows, a grid column
// narrower than its title or a title showing its band separator, a grid whose columns
// would fit in its window shown cut, a list of a few columns left too narrow for them, a
// tree beside a grid wider than kSideWidth while the grid has to scroll, a window with
// nothing in it.
QStringList faultsOf(QWidget &window, QSize screen);
inline QStringList faultsOf(QWidget &window, const Screen &screen) { return faultsOf(window, screen.size); }

// Where Tab, pressed from the box the shown window opens at, goes back up to a box
// above at the left of the one it leaves, one line each: a clerk's Tab walks the boxes
// along their line, on to a box below, or up to the top of the next column at the right.
// Makes the window the active one.
QStringList tabJumps(QWidget &window);

} // namespace vendrel::client::testing
