// Grid sort: a title click sorts on that column, alternating
// ascending and descending through one process-wide direction shared by all grids;
// the sort is dropped before every requery.
#pragma once

#include <QString>

namespace vendrel::client {

class DataGrid;
class RowSet;

// NextSortDirection: "" at start, then "降序" or "升序", the direction of the next click.
QString &NextSortDirection();

// Sorts the grid's rows on the column's field; nothing happens (not even to
// NextSortDirection) when the grid has no rows or the field is calculated or absent.
void SortGridByColumn(DataGrid *grid, int column);
// Drops the sort: the rows return to the order the server sent them in.
void ClearGridSort(RowSet &rs);

// Excel's column names: 1 "A" ... 26 "Z", 27 "AA", 702 "ZZ", 703 "AAA"; "" below 1.
QString ExcelColumnLetters(int n);

} // namespace vendrel::client
