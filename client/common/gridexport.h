// Export of a grid: the grid's visible columns in grid order,
// with their titles, into an .xlsx workbook written by libxlsxwriter (sheets of
// 1,048,576 rows with the title row, named "数据段1", "数据段2" ...), or, when the
// workbook cannot be written, into the CSV file ("导出数据.csv", else
// "导出数据<n>.csv" with the first free n). Cell texts are always written as text,
// never as formulas (in the CSV a text beginning with = + - @ gets a leading ').
// A workbook counts as written only when it reads back with every row; both files are
// written under a temporary name and take their own only when whole, so that a failed
// export leaves no part of a file and keeps a file of the chosen name as it was.
// The progress window lets timers and posted events run while it shows: when one of
// them closes the list or loads it again, the export stops and writes no file.
#pragma once

#include <QString>

class QWidget;

namespace vendrel::client {

class DataGrid;

struct ExportOptions {
    QString folder;             // empty: exportFolder()
    QString fileName;           // a full path: used as it is instead of the numbered name
    bool openAfter = true;      // open the file with the desktop's program for it
    bool forceCsv = false;      // write the CSV file directly
    int rowsPerSheet = 1048576; // Excel's sheet size, title row included
    bool showProgress = true;   // the progress window (with a GUI application)
};

struct ExportResult {
    bool ok = false;
    bool csv = false; // the CSV fallback was written
    QString path;
    int sheets = 0;
    int rows = 0;
    QString error;
    bool noRows = false; // the grid had none: nothing to write, nothing failed
    QString folder;      // where the file went, or was to go
    int cutTexts = 0;    // the workbook's text cells cut at its limit of 32,767 characters
    bool listChanged = false; // the list was closed or loaded again meanwhile: stopped, no file written
};

// Nothing happens (ok false, no file) when the grid has no rows.
ExportResult ExportGridToExcel(DataGrid *grid, const ExportOptions &options = {});
// An export of rows that wrote no file (neither the workbook nor the CSV) tells the user
// so, naming the folder ("导出失败！…"), or that it stopped since the list was closed or
// loaded again; true when it did.
bool SayIfExportFailed(QWidget *parent, const ExportResult &result);
// A workbook written with texts cut at a cell's limit tells the user how many; true when it did.
bool SayIfTextsWereCut(QWidget *parent, const ExportResult &result);

// Where exports go unless told: the program's folder when it is writable, else the
// user's documents folder. May be set by the client at start-up.
QString &exportFolder();
// folder + "/" + base + ext when free, else base + n + ext with the first free n >= 1.
QString nextFreeFileName(const QString &folder, const QString &base, const QString &ext);

} // namespace vendrel::client
