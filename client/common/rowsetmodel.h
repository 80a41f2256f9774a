// The Qt item model over a RowSet, with the grid's columns: each model column is one
// grid column (a field, its title, width, visibility, format and footer). Without
// columns of its own the model shows every field, titled by its name.
#pragma once

#include "client/common/rowset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QPointer>

namespace vendrel::client {

enum class FooterKind { None, Sum, Count, Avg, Min, Max, Text };

struct GridColumn {
    QString field;      // field name in the row set
    QString title;      // title caption (the field name when empty)
    int width = 80;     // pixels
    bool visible = true;
    bool readOnly = false;
    Qt::Alignment alignment = {};                   // 0: numbers right, others left
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    QColor titleColour;                             // the title's text (invalid: the header's own)
    int decimals = -1;                              // numbers: places (-1 shortest)
    bool thousands = false;                         // numbers: group separators
    QString dateFormat;                             // dates: Qt format (empty: yyyy-MM-dd[ HH:mm:ss])
    FooterKind footer = FooterKind::None;
    QString footerText;                             // FooterKind::Text
    QString footerOncePer;                          // Sum: one row per value of this field (RowSet::aggregate)
    bool footerBold = false;
    Qt::Alignment footerAlignment = {};             // 0: like the column
    int footerDecimals = -1;                        // sums/averages: places (-1: like the column, else 2)
    // When set, the column shows no text: this picture in rows whose value is above 0
    // (a printed work order), nothing in the others.
    QIcon mark;
    // Shown as a check box whatever the field's type: a flag kept as 0 and 1 (a number
    // as the query delivers it) is ticked when not 0, and a tick writes 1 or 0.
    bool check = false;

    static GridColumn of(const QString &field, const QString &title = {}, int width = 80)
    {
        GridColumn c;
        c.field = field;
        c.title = title;
        c.width = width;
        return c;
    }
};

class RowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowSetModel(QObject *parent = nullptr);

    void setRowSet(RowSet *rs);
    RowSet *rowSet() const { return m_rs; }

    // Grid columns. An empty list shows every field.
    void setColumns(const QVector<GridColumn> &cols);
    const QVector<GridColumn> &columns() const { return m_cols; }
    bool hasOwnColumns() const { return m_own; }
    GridColumn &column(int c) { return m_cols[c]; }
    const GridColumn &column(int c) const { return m_cols[c]; }
    int fieldOfColumn(int c) const; // row set field index, -1 when the field is absent
    // Column data changed outside setColumns (title, format, footer): refresh.
    void columnsChanged();

    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }
    // Records with an even record number get the light background.
    void setEvenRowColour(bool on);
    static QColor evenRowColour() { return QColor(231, 242, 245); }

    // The cell's text as the grid shows it (and the export writes it).
    QString cellText(int row, int column) const;
    // Whether the column shows numbers as text (a number field, no check box, no picture).
    bool showsFigures(int column) const;
    // The texts among which the widest cell of a figure column lies: its lowest and its
    // highest figure as the column shows them (a column of no places of its own: with as
    // many places as its most precise line shows). One pass over the numbers, no text per
    // row. Empty for other columns and without rows.
    QStringList widestFigureTexts(int column) const;
    // The footer text of a column (empty when it has no footer).
    QString footerText(int column) const;
    QVariant footerValue(int column) const;
    // Sums that stand in for the rows' own in the Sum footers of their fields (a paged
    // list's sums over all its rows, not its page); empty: the rows' own again.
    void setFooterSums(const QVariantMap &byField);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void footersChanged();

private:
    // The column shows its field as a check box (a boolean field, or a declared check).
    bool isCheck(int column, int field) const;
    void rebuildDefaultColumns();
    void resolveFields();
    void onValueChanged(int row, int field);

    QPointer<RowSet> m_rs;
    QVector<GridColumn> m_cols;
    QVector<int> m_fieldOf;
    bool m_own = false;
    bool m_editable = false;
    bool m_evenColour = true;
    QList<QMetaObject::Connection> m_conns;
    QVariantMap m_footerSums; // by lower-case field
};

} // namespace vendrel::client
