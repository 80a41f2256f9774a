// SPDX-License-Identifier: GPL-3.0-or-later
// Drop-down pickers: a combo box of an entry form whose list is a small grid of rows
// from the server, searched as the user types. One profile per use says the query,
// the id column, the columns shown, the base and search conditions and the message
// when nothing fits; three ready profiles cover the one-column, two-column and tree
// frames.
//
// Behaviour of a PickerCombo:
// - its drop-down (showPopup) opens the frame, a second one closes it without a query;
//   with a row chosen the frame lists that row only, else the base condition's rows;
// - typing resets the chosen id to 0 and searches after a short pause (one request at
//   a time; a keystroke during a request searches again when it is answered); a row
//   whose code, name or initials is the typed text in full becomes the current row;
//   letters and digits typed in full width (ｂｘ) are sought in half width when nothing
//   holds them as typed;
// - Up/Down, PageUp/PageDown and Home/End move in the visible frame (with the frame
//   hidden Home and End are the text's); Enter or a click picks, Enter with the frame
//   hidden moves on; Esc and Tab hide the frame; a click anywhere else hides it;
// - Esc with the frame hidden gives back the choice the typing started from (the
//   text and id last picked or set, an empty box for none) and goes no further; with
//   the box holding that choice it goes on to the window (which closes);
// - a list that grows without bound comes a page at a time: scrolling or moving to
//   its last row fetches the next page of the same condition and appends it, the
//   current row and the typed text staying, until a page comes back short; a new list
//   (a search, a drop-down) starts again at page 1; Enter on a search's list whose
//   rows loaded so far hold none that is the typed text in full, more pages following
//   and the clerk not having moved in it, asks once for the rows that are, lists them
//   first and takes the first;
// - a pick with no row shows the profile's message (none: the frame hides and the
//   focus moves on); leaving with no choice clears the text, unless the text is the
//   value (freeText) or the profile checks the typed name itself (leftUnchosen);
//   another window activated (a message box, another program) is no leaving.
#pragma once

#include "client/frames/formdecl.h"

#include <QComboBox>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <optional>

class QTimer;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {

class PickerCombo;

// The columns of the company list (query 44): named by the host, never guessed from
// the condition (a searched text may hold anything).
enum class CompanyColumns {
    Customer, // "name" 100, "adr" 400, horizontal scroll bar
    Partner,  // manufacturers and shops, logistics companies: "tablecode" 60, "name" 300
};

struct PickerProfile {
    int query = 0;                              // query number (a tree: its tree kind)
    QString idField;                            // the chosen row's id column
    QString textField = QStringLiteral("name"); // shown in the box after a pick
    QVector<Column> columns;
    QString baseCondition; // the list with nothing typed or chosen
    QString searchCondition = QStringLiteral(" (name like '%%1%' or namecode like '%%1%')");
    QString notFoundText; // "该类别不存在，请重新选择！"; empty: a pick on no row hides the frame and moves on
    QSize size{180, 100};  // the height of the drop-down frame (its width is the box's)
    int widthTimes = 1;    // the frame is this many times as wide as the box
    RowTest redText;               // rows written in red, also when selected
    bool horizontalScroll = false; // the grid's horizontal scroll bar
    // The operator's StoreRestriction applies: only the stores assigned to him are
    // listed (withOwnStores). A view filter; the server judges the bills that name
    // a store.
    bool ownStoresOnly = false;
    // The id column as the query's conditions name it ("a.companyid"); idField when empty.
    QString idColumn;
    // The text is the value (a producing area): no id, leaving keeps any text, a pick
    // takes the text, the drop-down lists the rows of exactly that text.
    bool freeText = false;
    // Leaving the box with text but nothing picked: called instead of clearing the text
    // (the exact-name check that may add the typed name to its table).
    std::function<void(PickerCombo &box)> leftUnchosen;
    // The condition of every list request when the list depends on other boxes of the
    // form (the salesmen of the chosen department): called with the typed text (empty
    // on opening and for an emptied box) and the chosen id (0 unless a chosen row is
    // listed on opening). Replaces the base, search and chosen conditions.
    std::function<QString(const QString &typed, qint64 chosen)> condition;
    // The list of a box the user emptied by typing, where it differs from the list the
    // drop-down opens with nothing chosen (the programmes in use, against all of them).
    std::optional<QString> emptiedCondition;

    // One column "name" stretched over the grid. Query 24 (stores): red rows for
    // stores of waste goods ("typeflag" not 0), only the operator's own stores.
    static PickerProfile oneColumn(int query, const QString &idField, const QString &notFound);
    static PickerProfile twoColumn(int query, const QString &idField, const QString &notFound,
                                   const QString &first = QStringLiteral("tablecode"), int firstWidth = 60,
                                   const QString &second = QStringLiteral("name"), int secondWidth = 100);
    static PickerProfile tree(int treeKind, const QString &idField, const QString &notFound);
    // The shared lists almost every entry form drops down: staff (query 36; "tablecode"
    // 60, "name" 100), companies (query 44 with the host's base condition and
    // columns) and stores (query 24, one column).
    static PickerProfile staff(const QString &baseCondition, const QString &notFound);
    static PickerProfile companies(CompanyColumns columns, const QString &baseCondition, const QString &notFound);
    static PickerProfile stores(const QString &baseCondition, const QString &notFound);
    // The salesmen in use (staff, query 36), of the department department() answers
    // when it is above 0; a typed text searches name, initials and code.
    static PickerProfile salesmen(std::function<qint64()> department);
};

inline constexpr int kStoresQuery = 24;
// The condition of a store list (alias a the store) narrowed to the operator's own
// stores while his StoreRestriction is on: " exists(select 1 from aa_staffstore aa
// where aa.storeid=a.storeid and aa.staffid=<CurrentStaffId>)", joined by " and" to a
// condition; unchanged otherwise.
QString withOwnStores(const QString &condition);

// The lists of a picker that grow with the years (goods 43, companies 44, devices 74,
// and the machine models 49 and 76, which the data import fills by the ten thousand):
// a drop-down or a search fetches their first page only (the account set's page size,
// uncounted), so that a million customers never reach one combo box, and the next page
// when the clerk reaches the last row; typing narrows the list. Every other picker list
// is small and comes whole.
bool listGrowsWithoutBound(int query);

// The search condition of a profile for a typed text (filled in by likeFilled: a typed
// % or _ matches itself), or the base condition for an empty text.
QString pickerCondition(const PickerProfile &p, const QString &typed);
// The condition that lists the chosen row only.
QString chosenCondition(const PickerProfile &p, qint64 id);

class PickerCombo : public QComboBox {
    Q_OBJECT
public:
    PickerCombo(const PickerProfile &profile, QWidget *parent = nullptr);
    ~PickerCombo() override;

    qint64 chosenId() const { return m_chosen; }
    // Where the focus goes after a pick, after Enter with the frame hidden and after a
    // pick on no row without message (null or a null answer: the next control).
    void setNextField(std::function<QWidget *()> next) { m_next = std::move(next); }
    // Where the focus goes after a pick when that is not where Enter goes (none: the same).
    void setPickedField(std::function<QWidget *()> next) { m_afterPick = std::move(next); }
    // Sets the chosen row as a loaded record does (id and its text).
    void setChosen(qint64 id, const QString &text);
    // The row of the choice as last picked (its columns); empty when none was picked, or
    // when the choice was set since (setChosen) to another id.
    QVariantMap chosenRow() const { return m_row; }
    bool frameVisible() const;
    QWidget *frame() const;
    RowSet &rows() { return *m_rows; }
    // The pause between a keystroke and its search (ms).
    void setSearchDelay(int ms);
    static int &defaultSearchDelay();

    void showPopup() override;
    void hidePopup() override;
    // Enter: the search still waiting for the typed text runs first, then its current
    // row is taken.
    void pick();
    // A click on a row of the list shown: that row is taken, whatever was typed since.
    void pickRow(int row);
    // What leaving the box does, for a save that leaves the focus in it (a bar's button,
    // a shortcut): the list hidden, and a typed text that was not picked handed to the
    // profile's leftUnchosen or cleared, so that the box holds a choice or nothing.
    // False when a save must not go on: the profile's own check (a quick add, a new
    // customer, which may ask) ended without a choice, the box then cleared (a No) or
    // still showing the typed text.
    bool settle();

signals:
    void picked(qint64 id);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void typed(const QString &text);
    void runSearch();
    // The current row as the choice (the profile's message when there is none).
    void takeCurrent();
    // A code, name or pinyin initials typed in full (letter case aside) names its row:
    // that row is made current, so that Enter takes it rather than the list's first row
    // (冰箱门 listed before 冰箱 when 冰箱 is typed). Without such a row the first stays
    // and the answer is false.
    bool currentOnExactMatch(const QString &typed);
    // A paged search's rows that are the typed text in full, fetched when Enter finds
    // none loaded, and listed first (their own pages skip them later).
    void bringExactRowsForward(const QString &condition, const QString &typed);
    void query(const QString &condition);
    // The next page of the list shown, appended, when the last row is reached.
    void reachedRow(int row);
    void scrolled(int value);
    void fetchNextPage(quint64 list);
    void appendPage(const RowSet &page);
    void moveBy(int rows);
    void place();
    void hideFrame();
    void moveOn(bool picked = false);
    // Esc with the frame hidden: the kept choice back; false when the box holds it.
    bool restoreChoice();
    QString listCondition(const QString &typed, qint64 chosen) const;

    PickerProfile m_profile;
    qint64 m_chosen = 0;
    QVariantMap m_row;
    RowSet *m_rows;
    QPointer<QWidget> m_frame;
    DataGrid *m_grid = nullptr;
    QTimer *m_timer;
    bool m_busy = false;
    // The list shown, paged: its condition, the pages fetched (0: a list that came
    // whole or ended), the rows of its first page (a shorter page is its last), the
    // sort key of its last row (empty: the next page goes by number) and its record
    // count when the server kept one (-1: unknown). m_list counts the lists shown: a
    // page asked for one list is never appended to a later one.
    QString m_pagedCondition;
    int m_pages = 0;
    int m_firstPageRows = 0;
    QString m_lastKey;
    qint64 m_records = -1;
    quint64 m_list = 0;
    // The ids of the rows a search listed first (bringExactRowsForward), the text the
    // list was searched for, and whether the clerk moved in the list since it came.
    QSet<qint64> m_broughtForward;
    QString m_searched;
    bool m_moved = false;
    bool m_pageQueued = false;
    bool m_pending = false;
    bool m_settingText = false;
    // The choice as last picked or set (setChosen), which Esc gives back: typing
    // resets m_chosen but not these.
    qint64 m_keptId = 0;
    QString m_keptText;
    QVariantMap m_keptRow;
    std::function<QWidget *()> m_next, m_afterPick;
};

// Settles the pickers of a window or a part of it (PickerCombo::settle) one after another
// before a save or an action that reads their choices: a button's key, a shortcut and a
// question's Yes leave the focus in a box, so that a name typed and not picked would go
// out as no choice. False at the first box whose own check ended without a choice: the
// page that holds it is shown and it takes the focus. Pickers of other windows held
// inside it (a chooser it keeps) are passed over.
bool settlePickers(QWidget *within);

// A company typed into a box: the like pattern (escaped by likeText, or holding %1 for a
// picker's text) in the name, initials, code, address, telephone or mobile, or in the
// name or initials run together with the telephone or mobile:
// " (a.name like 'P' escape '\' or ... or a.namecode+a.mobile like 'P' escape '\')".
QString companyTextSearch(const QString &pattern);

} // namespace vendrel::client::frames
