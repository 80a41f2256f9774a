// The client row set: our stand-in for a client data set. It holds the
// field descriptions and rows of one rows packet, a view over them (filter and sort),
// a current record, calculated fields, and the user's pending changes (a change log
// from which the detail change lists of a bill save are built).
//
// Rows are addressed two ways: a *row* is a position in the current view (what a grid
// shows, 0-based; the record number is row + 1), a *storage row* is the row's fixed
// place in the set (server order, inserted rows after the loaded ones). Deleted rows
// leave the view but keep their storage row until the changes are accepted or
// cancelled, so that their keys can be sent.
#pragma once

#include "common/decimal.h"
#include "common/rowcolumns.h"
#include "common/rowpacket.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace vendrel::client {

enum class RowStatus : quint8 {
    Unchanged,
    Inserted,
    Modified,
    Deleted,   // a loaded row the user deleted (its key is sent)
    Discarded, // a row inserted and deleted again (nothing is sent)
};

enum class Aggregate { Sum, Count, Avg, Min, Max };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // text starts with the value
};

class RowSet : public QObject {
    Q_OBJECT
public:
    using Filter = std::function<bool(const RowSet &, int storageRow)>;
    using Calculator = std::function<QVariant(const RowSet &, int storageRow)>;

    explicit RowSet(QObject *parent = nullptr);
    ~RowSet() override;

    // ---- open and close
    // Replaces fields and rows with the packet's; drops sort, filter and pending
    // changes; keeps calculated fields whose names do not clash with a data field. The
    // current record becomes the first row. The rows are kept by column (RowColumns):
    // a packet read that way is moved in, no copy of the cells.
    void load(RowColumns columns);
    void load(RowPacket packet);
    // An open, empty row set with these fields (a new bill's detail grid).
    void setFields(QVector<FieldDesc> fields);
    // Closed: no fields, no rows (calculated fields are kept for the next load).
    void close();
    bool isActive() const { return m_active; }
    // Removes every calculated field.
    void clearCalculatedFields();

    // ---- fields (data fields first, then calculated ones)
    int fieldCount() const { return int(m_fields.size()); }
    int dataFieldCount() const { return m_dataFields; }
    const FieldDesc &field(int f) const { return m_fields[f]; }
    const QVector<FieldDesc> &fields() const { return m_fields; }
    int fieldIndex(QStringView name) const; // case-insensitive, -1 when absent
    bool isCalculated(int f) const { return f >= m_dataFields && f < fieldCount(); }
    // Adds a field computed from the other fields of a row; answers its index. It takes
    // the place of a data field of the same name in lookups by name.
    int addCalculatedField(const FieldDesc &desc, Calculator calc);

    // ---- rows in the view
    int rowCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.isEmpty(); }
    int storageCount() const { return m_rowCount; }
    int storageRow(int row) const { return m_view[row]; }
    int rowOfStorage(int storageRow) const; // -1 when not in the view
    QVariant value(int row, int f) const { return storageValue(m_view[row], f); }
    QVariant value(int row, QStringView fieldName) const;
    QVariant storageValue(int storageRow, int f) const;
    QVector<QVariant> storageValues(int storageRow) const; // the data fields' values
    // Every field of a view row, calculated ones too, by its name in lower case: a row as
    // a form takes it over from a chooser or a lookup.
    QVariantMap rowValues(int row) const;

    // ---- current record
    int currentRow() const { return m_current; } // -1 when the view is empty
    void setCurrentRow(int row);
    int recNo() const { return m_current + 1; }
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof || m_view.isEmpty(); }
    bool bof() const { return m_bof || m_view.isEmpty(); }
    QVariant fieldValue(QStringView fieldName) const; // of the current record

    // ---- locate
    // The first view row from `from` on whose field equals the value; -1 when none.
    int find(int f, const QVariant &value, LocateOptions o = {}, int from = 0) const;
    bool locate(QStringView fieldName, const QVariant &value, LocateOptions o = {});

    // ---- filter (rows for which the filter answers false leave the view)
    void setFilter(Filter filter);
    // Rows where the text of one of the fields contains `text` (case-insensitive);
    // an empty text removes the filter.
    void setTextFilter(const QStringList &fieldNames, const QString &text);
    void clearFilter();
    bool isFiltered() const { return bool(m_filter); }

    // ---- sort (one sort at a time; text sorts by pinyin through ICU's "zh"
    // collation, case-insensitive; nulls first ascending; ties keep server order)
    bool sortBy(int f, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSort(); // back to server order
    int sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // ---- aggregates over the rows in the view (nulls are skipped; Count counts
    // non-null values; Sum/Avg of an empty set: 0 and null). A Sum with oncePer, a
    // field, counts one row per value of that field (rows that repeat one record's
    // figures, as a line on each of its receipts); rows whose oncePer is null all count.
    QVariant aggregate(int f, Aggregate a, int oncePer = -1) const;
    double sum(int f, int oncePer = -1) const;

    // The figures of a number field over the rows in the view, each as a grid column of
    // `places` shows it (rounded half up; -1: as it is, which a sum footer adds before it
    // rounds the sum once): their sum, added exactly in decimal; with places -1,
    // the most places a figure needs (up to its last digit that is not 0; else 0). Nulls
    // are skipped; oncePer counts as in aggregate.
    // `exact` is false when a figure is none a decimal of four places holds (beyond
    // 10^14, more places in a shortest column): `sum` then counts only the others.
    struct Figures {
        qint64 count = 0;
        Decimal sum;
        int places = 0;
        bool exact = true;
    };
    Figures figures(int f, int places, int oncePer = -1) const;
    // Only the lowest and highest figure of a number field in the view, and, when asked,
    // the most places one shows as it is: what the width of its column needs, at the
    // cost of one pass over the numbers.
    struct Spread {
        qint64 count = 0;
        double low = 0, high = 0;
        int places = 0;
    };
    Spread spread(int f, bool places) const;

    // ---- editing
    // Sets a field of a view row, converted to the field's type (false, and nothing
    // changes, when the value cannot be converted or the field is calculated). An empty
    // text in a text field that a loaded row holds null keeps the null.
    bool setValue(int row, int f, const QVariant &value);
    bool setValue(int row, QStringView fieldName, const QVariant &value);
    int insertRow(int row);  // a new empty row before `row` (at the end when row == rowCount()); becomes current
    int appendRow();
    int appendRow(const QVector<QVariant> &values); // values of the data fields in order
    bool deleteRow(int row);
    RowStatus status(int storageRow) const { return m_status[storageRow]; }
    QVariant originalValue(int storageRow, int f) const; // as loaded
    bool isFieldChanged(int storageRow, int f) const;

    // ---- change log
    bool hasChanges() const { return !m_changeOrder.isEmpty(); }
    int changeCount() const { return int(m_changeOrder.size()); }
    struct Change {
        RowStatus kind;
        int storageRow;
        bool operator==(const Change &) const = default;
    };
    // Pending changes in the order the rows were first changed (inserted, modified
    // and deleted rows; a modified row whose fields all came back to their loaded
    // values and a discarded row are left out).
    QVector<Change> changes() const;
    void acceptChanges(); // after a successful save: the current values become the loaded ones
    void cancelChanges(); // back to the loaded rows

    // ---- grouping of notifications (DisableControls / EnableControls)
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

signals:
    void aboutToReset();
    void resetDone();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void valueChanged(int row, int field);
    void currentChanged(int row);

private:
    // Drops the rows whose status is `drop` (and discarded ones), marks the rest
    // unchanged and forgets the change log; the current row stays when it is kept.
    void settleChanges(RowStatus drop);
    struct Calc {
        FieldDesc desc;
        Calculator fn;
    };
    void beginReset();
    void endReset();
    void rebuildView();
    void applySort();
    void rebuildFieldIndex();
    void markChanged(int storageRow);
    void setCurrentInternal(int row, bool notify);
    QVariant convert(int f, const QVariant &v, bool *ok) const;
    void setRow(int storageRow, const QVector<QVariant> &values);
    void invalidateKeys(int f);
    // Calls fn(storageRow) for every row in the view, in storage order (rows lie in
    // memory in that order, so long scans stay cache-friendly after a sort).
    template <typename Fn>
    void forEachInView(Fn fn) const;
    // Whether each storage row counts in a sum once per value of field oncePer (all
    // rows for oncePer < 0).
    std::vector<bool> countedOncePer(int oncePer) const;

    bool m_active = false;
    QVector<FieldDesc> m_fields;
    int m_dataFields = 0;
    QVector<Calc> m_calcs;
    QHash<QString, int> m_fieldIndex; // lower-case name -> index

    std::vector<CellColumn> m_cols; // one per data field
    int m_rowCount = 0;
    QVector<RowStatus> m_status;
    QHash<int, QVector<QVariant>> m_original; // storage row -> loaded values (modified or deleted rows)
    QVector<int> m_changeOrder;               // storage rows in first-change order
    QVector<int> m_view;

    Filter m_filter;
    int m_sortField = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    struct KeyCache;
    std::unique_ptr<KeyCache> m_keys;

    int m_current = -1;
    bool m_eof = false;
    bool m_bof = false;
    int m_disabled = 0;
};

// A figure shown at `places` as a column of that scale stores it: its shortest text
// rounded half up (1.005 shows 1.01, where its binary value, just below, would show
// 1.00); the figure itself when places is -1.
double shownFigure(double value, int places);
// The same as a decimal, exact: nothing for a value that is no figure of 14 whole digits
// and four places at most (places -1: the value as it is).
std::optional<Decimal> shownDecimal(double value, int places);
// A number's text with a comma between each group of three whole digits ("-1,234.50").
QString withThousands(const QString &number);
// The text form of a value as the grids show it: integers in decimal, numbers with
// `decimals` places (-1: the shortest exact form), dates "yyyy-MM-dd", date-times
// "yyyy-MM-dd HH:mm:ss" (or `dateFormat`), booleans "True"/"False", null "".
QString valueText(const QVariant &v, FieldType t, int decimals = -1, bool thousands = false,
                  const QString &dateFormat = {});

} // namespace vendrel::client
