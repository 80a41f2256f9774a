// The menu bar of the main window as data: every top menu, sub-menu, separator and
// command with its item name (stored in the operators' tool-bar rows), caption, the
// check its command makes, how its window is shown, the caption of that window, the
// form class, the form's arguments, the code that hides the entry, and its shortcut.
#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

namespace vendrel::client {

enum class MenuKind { TopMenu, SubMenu, Separator, Command };

// The check a command makes before it opens anything.
enum class CheckKind {
    None,        // every operator
    Right,       // HasRight(code)
    Admin,       // administrators only
    Restriction, // refused when the area-27 restriction binds the operator
};

// How the command's window is shown.
enum class WindowKind {
    None,      // the command does something else (a routine of the main window)
    Modal,     // created, run modally, freed
    Child,     // MDI child, one per caption, with its tab
    Single,    // one top-level window at a time, raised when asked again
    NewWindow, // a new top-level window at every use
};

struct MenuEntry {
    MenuKind kind = MenuKind::Command;
    QString name;         // N29
    QString caption;      // 维修登记
    QString parent;       // item name of the menu that holds it; empty for top menus
    int depth = 0;        // 0 top menu, 1 entry of a top menu, 2 entry of a sub-menu
    CheckKind check = CheckKind::None;
    QString code;         // the right or restriction code of the check
    WindowKind window = WindowKind::None;
    QString childCaption; // the caption of the window it opens (Child, Single)
    QString form;         // the form class
    QVariantMap args;     // arguments set on the form before it is shown
    // Hiding by rights: a top menu's area-26 code, an entry's hide code, "admin"
    // (hidden from every non-administrator) or "!code" (hidden when NOT held).
    QString hide;
    QKeySequence shortcut;
    bool special = false; // the command runs a routine of its own (not only the pattern)
};

// All entries in menu order (a parent before its entries).
const QVector<MenuEntry> &menuTable();
const MenuEntry *menuEntry(const QString &name);
// The names of the command entries.
QStringList commandNames();

} // namespace vendrel::client
