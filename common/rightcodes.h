// SPDX-License-Identifier: GPL-3.0-or-later
// The right codes: every permission of the system is a seven-digit text naming an area
// (two digits, 01-32), an item of that area (three digits, from 001) and an operation on
// the item (two digits, from 02: the area's first operation is 02, its second 03 ...).
// Every item of an area has every operation of that area. The table is compiled in, not
// stored: the rights editor shows it, the server grants only codes it knows, and tests
// walk it. A code outside the table (area above 32, item or operation beyond its area's
// count) names no cell; whoever holds one keeps it untouched.
//
// Two areas are special: 26 (menus) has one operation, "隐藏", whose code hides a whole
// top menu; 27 (restrictions) has one operation, "限制", whose code limits an operator
// who is not an administrator (2702502 alone grants instead).
//
//   rightcodes::codeOf({22, 2, 3})               // "2200204": 仓库管理 / 产品目录 / 修改
//   rightcodes::cellOf(u"3000123")->column       // 22: area 30's 22nd operation, 隐藏
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace vendrel::rightcodes {

inline constexpr int kMenuArea = 26;
inline constexpr int kRestrictionArea = 27;

struct Area {
    QStringView caption;
    std::span<const QStringView> items;      // item 1 first
    std::span<const QStringView> operations; // operation column 1 (code operation 02) first
};

// The 32 areas in the order of the rights editor's area tree (area 1 first).
std::span<const Area> areas();

// A cell of the table; each number counts from 1. The code's operation is column + 1.
struct Cell {
    int area = 0;
    int item = 0;
    int column = 0;
    bool operator==(const Cell &) const = default;
};

// The code of a cell; empty when the cell lies outside the table.
QString codeOf(const Cell &cell);
// The cell a code names; nothing for a text that is not seven digits naming a cell.
std::optional<Cell> cellOf(QStringView code);
bool isKnown(QStringView code);

} // namespace vendrel::rightcodes
