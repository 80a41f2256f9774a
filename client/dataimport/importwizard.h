// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of the two data-import wizards (基础数据导入, 业务数据导入), written by hand
// (three pages stacked in one place fit no frame): page 1 the kind, the import case, the
// workbook (.xlsx) and its sheet; page 2 the pairs of sheet columns ("文件字段") and
// system fields ("系统字段"), the kind's required fields drawn red and needed before a
// run; page 3 the run (importrun.h) with its success and error lists, exported by their
// popup menu. Buttons 上一步, 下一步, 完成 and 取消; during a run every control that could
// change the pairs or the page is disabled, the keep-alive timer stops, the window cannot
// be closed, and 停止 ends the run after the row in hand.
//
// A wizard declares its kinds and its import-case box, adds its controls under the sheet
// box (firstPageGrid) and overrides what differs: the pairs made from the sheet's
// headings, the fields still to pair, and the header value of its rows.
#pragma once

#include "client/dataimport/importrun.h"
#include "client/frames/framecore.h"

#include <QVector>
#include <memory>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::dataimport {

struct WizardDecl {
    QString formClass;
    QString caption;
    QVector<int> kinds; // the kind box (ComboBox3) in order; the first is chosen at opening
    QString caseBox;    // object name of the import-case box ("2、请选择导入方案：")
};

inline const QString kNoFileChosen = QStringLiteral("请选择您要导入的文件！");
inline const QString kFileMissing = QStringLiteral("您要导入的文件不存在，请重新选择！");
inline const QString kFileBad = QStringLiteral("您要导入的文件错误，请重新选择！");
inline const QString kFileUnreadable = QStringLiteral("您要导入的文件无法读取，请关闭正在使用它的程序后重新选择！");
inline const QString kFileTooLarge = QStringLiteral("您要导入的文件太大，请分成几个文件后重新导入！");
inline const QString kFileNotXlsx =
    QStringLiteral("您要导入的文件是Excel 97-2003工作簿或已加密，请用Excel另存为不加密的.xlsx工作簿后重新选择！");
inline const QString kSheetMissing = QStringLiteral("您要导入的工作表不存在，请重新选择！");
inline const QString kSheetNoHeadings = QStringLiteral("您要导入的工作表第一行没有列标题，请重新选择！");
inline const QString kNoSheet = QStringLiteral("请选择您要导入的工作表！");
inline const QString kNoPairs = QStringLiteral("匹配结果不能为空，请重新添加！");
inline const QString kRequiredLeft = QStringLiteral("红色字段为必选项，请重新添加！");
inline const QString kNoFileField = QStringLiteral("请选择文件字段！");
inline const QString kNoSystemField = QStringLiteral("请选择系统字段！");
inline const QString kStopped = QStringLiteral("导入已停止，第%1行起的数据未导入！");
inline const QString kConnectionLost = QStringLiteral("与服务器的连接已中断，导入已停止，第%1行起的数据未导入！");

// What the user is told of a workbook that could not be read, by the reader's reason
// (xlsxreader.h): what the user can mend is said, a damaged or foreign file is kFileBad.
QString workbookRefusal(const QString &reason);

// The system-field list's delegate: a required field (red) stays red also when it is
// the selected or focused entry. The template editor's list uses it too.
void keepRequiredRed(QListWidget *systemFields);

// 选择文件 of the import windows: an existing file the user picks under `filter`, shown
// in `path`; empty when none was picked or it does not exist (said, the focus in `path`).
QString ChooseImportFile(QWidget *parent, QLineEdit *path, const QString &filter);
// The same for a workbook, its sheets listed in `sheets` with none chosen and the focus
// there; false when nothing was picked or the workbook has no sheet to read (said).
bool ChooseWorkbook(QWidget *parent, QLineEdit *path, QComboBox *sheets);
// After a sheet was refused when read, for the reader's reason: when the workbook no
// longer holds the chosen sheet (it changed since it was chosen), `sheets` lists the
// workbook's sheets anew with none chosen (emptied when it cannot be listed any more).
// True when the user can choose a sheet there again.
bool sheetsListedAnew(const QString &reason, const QString &path, QComboBox *sheets);

// 下一步's read of the chosen sheet: under a busy cursor, and with a progress window
// whose 取消 stops the read between rows when it takes a while. Stopped, it answers none
// with kXlsxCancelled as the reason, which the windows answer with no message.
std::optional<ImportSheet> readSheetShowingProgress(QWidget *parent, const QString &path, const QString &sheet,
                                                    QString *why);

// 添加: the selected file field and the selected system field leave their lists as one
// pair of `pairs`; false, with its message, while either is not selected.
bool PairSelectedFields(QWidget *parent, QListWidget *fileFields, QListWidget *systemFields, QTreeWidget *pairs);
// A pair taken back (a double click): its two fields return to their lists.
void UnpairFields(QTreeWidgetItem *pair, QListWidget *fileFields, QListWidget *systemFields);

class ImportWizard : public frames::FrameWindow {
public:
    ImportWizard(const WizardDecl &decl, QWidget *owner);
    ~ImportWizard() override;

    int kind() const { return m_kind; }

protected:
    // A new kind was chosen.
    virtual void kindChosen() {}
    // The pairs made from the sheet's headings before the saved pairs apply (names
    // paired here leave both lists).
    virtual QVector<ImportPair> headingPairs(const QStringList &headings) const = 0;
    // The system fields still to pair, in list order, given the pairs made.
    virtual QStringList systemFields(const QVector<ImportPair> &paired) const;
    // The fields drawn red and needed before a run.
    virtual QStringList requiredFields() const;
    // The run's settings of the wizard's own (fourth header value, basic list).
    virtual void completeSettings(RunSettings &s) const = 0;
    // After 添加: the basic-data wizard selects the first system field only.
    virtual bool selectFileFieldAfterAdd() const { return false; }

    qint64 importCaseId() const { return m_caseId; }
    // Page 1's grid: a wizard adds its rows under the sheet box (from row 4 on).
    QGridLayout *firstPageGrid() const { return m_grid; }
    bool canClose() override;

private:
    void buildPages();
    void showPage(int page);
    void openWorkbook();
    void nextFromFirstPage();
    void applySavedPairs();
    void nextFromPairs();
    void back();
    void addPair();
    void autoPair();
    void removePair();
    void pair(const QString &fileField, const QString &systemField);
    void colourSystemFields();
    void startRun();
    void rowsDone(const QVector<RowOutcome> &outcomes);
    void runEnded(const RunEnd &e);
    void lockForRun(bool locked);
    void exportList(bool successes);
    QString programFolder() const;

    const WizardDecl &m_d;
    int m_kind = 0;
    qint64 m_caseId = 0;
    int m_page = 1;
    std::shared_ptr<const ImportSheet> m_sheet;
    // The request keys of the sheet's rows whose answers were lost, for the next run.
    std::shared_ptr<RowKeys> m_rowKeys;
    std::unique_ptr<ImportRun> m_run;

    QWidget *m_picture = nullptr, *m_page1 = nullptr, *m_page2 = nullptr, *m_page3 = nullptr;
    QComboBox *m_kinds = nullptr, *m_cases = nullptr, *m_sheets = nullptr;
    QLineEdit *m_path = nullptr;
    QListWidget *m_fileFields = nullptr, *m_systemFields = nullptr;
    QTreeWidget *m_pairs = nullptr, *m_succeeded = nullptr, *m_failed = nullptr;
    QPushButton *m_prior = nullptr, *m_next = nullptr, *m_finish = nullptr, *m_cancel = nullptr, *m_stop = nullptr;
    QWidget *m_add = nullptr, *m_autoPair = nullptr;
    QProgressBar *m_progress = nullptr;
    QGridLayout *m_grid = nullptr;
    QTimer *m_keepAlive = nullptr;
    RowSet *m_casePairs = nullptr;
};

} // namespace vendrel::client::dataimport
