// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of the system-administration forms, kept apart from their widgets so
// that they are tested without them: the marks of the rights editor and its batch
// rules, the company record's checks and SET list, the settings table with its
// normalisation and SET text, the bill-number rule check and preview, the address of
// the question search, and the tool bar's rows.
#pragma once

#include "common/billcode.h"
#include "common/rightcodes.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace vendrel::client::admin {

// ---------------------------------------------------------------- rights editor

// The marks of one rights group over every cell of the table of right codes: the
// codes it held when loaded or last saved, the codes the editor shows now, and so
// which cells changed. Codes that name no cell are never taken in: they stay in the
// group untouched, since nothing sends them.
class RightsMarks {
public:
    void clear();
    // The group's codes as read; answers how many of them name a cell.
    int load(const QStringList &codes);
    bool marked(const rightcodes::Cell &c) const;
    bool changed(const rightcodes::Cell &c) const;
    void set(const rightcodes::Cell &c, bool on);
    void toggle(const rightcodes::Cell &c) { set(c, !marked(c)); }
    bool hasChanges() const { return m_loaded != m_edited; }
    // The changed cells' codes, each list ascending.
    QStringList granted() const;
    QStringList revoked() const;
    // After a successful save: what is shown is what the group holds.
    void accept() { m_loaded = m_edited; }

private:
    QSet<QString> m_loaded, m_edited;
};

enum class RightsBatch { AddAll, ClearAll, AddRow, ClearRow, AddColumn, ClearColumn };
// The cells a batch command changes in an area: item is the current row's item (0
// none), column the current operation column (0 none; 1 is the area's first
// operation). 添加所有权限 leaves each item's last operation.
QVector<rightcodes::Cell> batchCells(RightsBatch op, int area, int item, int column);
bool batchSets(RightsBatch op);

// ---------------------------------------------------------------- company record

struct CompanyField {
    QString column;
    QString box; // object name of its box
    QString label;
    int maxBytes;
    QString tooLong;
};
const QVector<CompanyField> &companyFields();
// The first box that is too long (its index), -1 when all fit.
int firstTooLong(const QVector<CompanyField> &fields, const QStringList &texts);
// The SET list of the boxes whose text differs from the value loaded, in the table's
// order: column='text' with quotes doubled, joined by ",".
QString companySetList(const QStringList &loaded, const QStringList &texts);

// ---------------------------------------------------------------- settings

enum class SettingKind {
    Integer,   // a whole number
    Real,      // a decimal number, shown in its general form
    WholeReal, // shown as a whole number, accepted as a decimal and rounded
    Check,     // a box: -1 ticked, 0 not
    Memo,      // warranty terms
    Folder,    // a storage folder: one folder name under the server's storage root
};

struct SettingField {
    QString column;
    int page = 0; // 0 "基本设置", 2 "其它设置"
    QString group;
    QString caption;
    SettingKind kind = SettingKind::Integer;
    bool positive = false; // numbers: must be above 0 (else at least 0)
    QString fallback;      // numbers: what an unacceptable text becomes
    int maxBytes = 0;      // texts: 0 no check at save
    QString tooLong;
};
// The 56 settings columns in the order of the save (and of the SET text).
const QVector<SettingField> &settingFields();
const SettingField *settingField(const QString &column);

// The text of a numeric field when the focus leaves it.
QString normaliseSetting(const SettingField &f, const QString &text);
// A stored value as the dialog shows it.
QString shownSetting(const SettingField &f, const QVariant &stored);
bool checkedSetting(const QVariant &stored);
// The SET text of the changed columns: current holds, per column, the box's text
// ("-1"/"0" for a check box, numbers already normalised).
QString settingsSetText(const QVariantMap &stored, const QVariantMap &current);
// The first text whose length fails its check (index into settingFields()), -1 when none.
int firstTooLongSetting(const QVariantMap &current);
// The last name of a chosen folder, without separators ("D:\pic\" -> "pic").
QString folderName(const QString &chosen);

// ---------------------------------------------------------------- bill-number rules

struct BillRuleRow {
    qint64 billconfigid = 0;
    QString billmark, codetype, separator, startno, example;
};
// The row check before a row is kept: the rule as the server keeps it (an unknown
// code type becomes "自定义", an unknown start number "0001", rows 16 and 21 take "-"
// as separator when they have none) and, as its example, the first code the server
// draws by it today (common/billcode.h).
BillRuleRow checkBillRule(BillRuleRow r, const QDate &today);

// ---------------------------------------------------------------- question search

// The search page's address with path "/s" and the query wd = text + " site:" +
// domain, percent-encoded; invalid when a setting is empty or the page is not an
// http or https address.
QUrl questionAddress(const QString &searchPage, const QString &text, const QString &supportSite);

// ---------------------------------------------------------------- tool bar

inline constexpr int kToolbarEntries = 15;
inline const QString kSeparatorItem = QStringLiteral("N0");
struct ToolEntry {
    QString caption;
    QString item; // the menu command's item name; "N0" a separator
    int image = -1;
    bool separator() const { return item == kSeparatorItem; }
};
// The column and value lists of the rows of an operator's tool bar, btnno from 0.
QStringList toolbarColumnLists(int n);
QStringList toolbarValueLists(const QVector<ToolEntry> &entries, qint64 staffId);

inline const QString kToolbarFull = QStringLiteral("当前工具按钮不能超过15个！");
inline const QString kSeparatorCaption = QStringLiteral("分隔符");

// The two lists of the tool-bar dialog: the commands that can still be placed (the
// separator always first and always there) and the tool bar's entries in order.
struct ToolbarLists {
    QVector<ToolEntry> available;
    QVector<ToolEntry> toolbar;
};
// The menu's commands a tool bar can offer, in menu order: the commands of the top
// menus and of their sub-menus (never a menu itself, a separator line or a deeper
// level), visible with every menu above them, and not in `placed`.
QVector<ToolEntry> menuCommands(const std::function<bool(const QString &item)> &visible, const QSet<QString> &placed);
// 添加: the available entry at index onto the tool bar (a command with the first
// picture; the separator stays available). Answers the refusal text, empty when done.
QString addToToolbar(ToolbarLists &l, int index);
// 删除: the tool-bar entry at index goes back (a command to the end of the available
// list, a separator nowhere).
void removeFromToolbar(ToolbarLists &l, int index);
// 上移 (by -1) and 下移 (by +1); answers the entry's new index.
int moveOnToolbar(ToolbarLists &l, int index, int by);
// A drag of entry `index` of one list dropped on row `row` of a list (row beyond the
// end: at the end): within a list it moves, from the available list it places,
// from the tool bar to the available list it takes the entry off. Answers the
// refusal text, empty when done.
QString dragEntry(ToolbarLists &l, bool fromToolbar, int index, bool toToolbar, int row);

} // namespace vendrel::client::admin
