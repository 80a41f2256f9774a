/*
 * Sorts a grid's row set by a clicked column and turns column numbers into spreadsheet letters.
 * The shared direction flips only after sortBy succeeds, so a click that sorts nothing leaves the
 * next one unchanged.
 */
#include "gridsort.h"

#include "datagrid.h"

namespace vendrel::client {

QString &NextSortDirection()
{
    static QString dir;
    return dir;
}

void SortGridByColumn(DataGrid *grid, int column)
{
    RowSet *rs = grid ? grid->rowSet() : nullptr;
    if (!rs || rs->rowCount() == 0 || column < 0 || column >= grid->columnCount())
        return;
    const int f = grid->model()->fieldOfColumn(column);
    if (f < 0 || rs->isCalculated(f))
        return;
    // The empty text at start sorts ascending.
    const bool descending = NextSortDirection() == QStringLiteral("降序");
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (!rs->sortBy(f, order))
        return;
    NextSortDirection() = descending ? QStringLiteral("升序") : QStringLiteral("降序");
    grid->showSortIndicator(column, order);
}

void ClearGridSort(RowSet &rs)
{
    rs.clearSort();
}

QString ExcelColumnLetters(int n)
{
    QString out;
    while (n > 0) {
        // Letters have no zero, hence n - 1: 28 gives "B", then 1 gives "A", so "AB".
        const int r = (n - 1) % 26;
        out.prepend(QChar(u'A' + r));
        n = (n - 1) / 26;
    }
    return out;
}

} // namespace vendrel::client
