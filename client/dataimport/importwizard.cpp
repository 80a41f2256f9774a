// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/dataimport/importwizard.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/xlsxreader.h"
#include "client/dataimport/importkinds.h"
#include "client/main/mainwindow.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace vendrel::client::dataimport {

namespace {

// Drives a three-page import of a workbook sheet: the first page picks kind, case, file and sheet,
// the second pairs file headings with system fields, the third runs the import and lists the
// outcome of the rows. Leaving page 1 reads the sheet into m_sheet and seeds the pairs; leaving
// page 2 turns the pair tree into RunSettings and starts an ImportRun, which reports back through
// rowsDone and runEnded. An unpaired name stands in its list box and a paired one in the tree, so
// required fields still in the list block the run. A timer keeps the server connection in use
// except while a run is going. The free functions for choosing, reading and pairing take their
// widgets as arguments and hold no wizard state.
constexpr int kKeepAliveMs = 30000;
const QString kSuccessFile = QStringLiteral("InDataSuccess.txt");
const QString kErrorFile = QStringLiteral("InDataError.txt");
const QString kExportFailed = QStringLiteral("文件%1无法写入，导出失败！");
const QString kReadingSheet = QStringLiteral("正在读取工作表，请稍候");
const QString kCancelRead = QStringLiteral("取消");
// A read that is over sooner shows no window; the bar moves in thousandths.
constexpr int kProgressAfterMs = 500;
// The dialog's range is fixed at 0 to 1000 whatever the sheet's size, so row counts are scaled to
// it and the bar needs at most about a thousand updates for a long sheet.
constexpr int kProgressSteps = 1000;

// Selected or focused entries keep the red of a required field.
class RequiredFieldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option first, since it would otherwise overwrite the palette.
    // Selected text is drawn with HighlightedText, which ignores an item's own foreground, so the
    // colour is copied there. An item without a foreground keeps the style's normal selection
    // colour.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant fg = index.data(Qt::ForegroundRole);
        if (fg.isValid())
            option->palette.setColor(QPalette::HighlightedText, fg.value<QBrush>().color());
    }
};

QTreeWidget *resultList(const char *name, const QString &column, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels({column});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true); // one line a row: a long list is laid out without measuring each
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setToolTip(QStringLiteral("单击右键导出"));
    return list;
}

// Reads column 0 from top to bottom, so exported lines keep the order in which the outcomes were
// added.
QStringList entries(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

void selectFirst(QListWidget *list)
{
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// The first entry that equals the name byte for byte.
QListWidgetItem *findExact(QListWidget *list, const QString &name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name)
            return list->item(i);
    return nullptr;
}

struct ReasonMessage {
    const QString &reason;
    const QString &message;
};
const ReasonMessage kReasonMessages[] = {{kXlsxUnreadable, kFileUnreadable},
                                         {kXlsxTooLarge, kFileTooLarge},
                                         {kXlsxCompound, kFileNotXlsx},
                                         {kXlsxNoSheet, kSheetMissing}};

} // namespace

// Turns a reader's reason into the text shown to the user. The reasons are compared as whole
// strings, and one that is not in the table, an empty one included, gives the general kFileBad.
QString workbookRefusal(const QString &reason)
{
    for (const ReasonMessage &r : kReasonMessages)
        if (r.reason == reason)
            return r.message;
    return kFileBad;
}

void keepRequiredRed(QListWidget *systemFields)
{
    // A view does not take ownership of its delegate, so the list is also made its parent and
    // deletes it at the end.
    systemFields->setItemDelegate(new RequiredFieldDelegate(systemFields));
}

ImportWizard::ImportWizard(const WizardDecl &decl, QWidget *owner) : FrameWindow(owner), m_d(decl)
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // value(0) yields 0 for an empty list instead of failing. The kind is set here directly
    // because the combo box reports only choices made by the user.
    m_kind = decl.kinds.value(0);
    buildPages();

    m_keepAlive = new QTimer(this);
    m_keepAlive->setObjectName(QStringLiteral("MailTM"));
    m_keepAlive->setInterval(kKeepAliveMs);
    // The result is stored only when the call returns; on a ServerCallError lastSrvResult keeps
    // its former value. The exception must be caught here, since it may not pass through Qt's
    // event loop.
    connect(m_keepAlive, &QTimer::timeout, this, [] {
        ClientContext &cx = clientContext();
        try {
            cx.lastSrvResult = AppSrvDisp(cx.server).AA_CheckConn();
        } catch (const ServerCallError &) {
            // Only keeps the connection in use; a failed tick changes nothing.
        }
    });
    m_keepAlive->start();

    FillComboFromQuery(0, m_cases, 158, QString(), QStringLiteral("name"), QStringLiteral("inputcaseid"));
    m_cases->setCurrentIndex(0);
    m_cases->setFocus();
}

ImportWizard::~ImportWizard() = default; // a run still going is stopped and waited for

// The cancel button's enabled state doubles as the sign that a run is going: lockForRun disables
// it for the length of a run, which also refuses closing. A null button, before the pages are
// built, does not hold the window open.
bool ImportWizard::canClose() { return !m_cancel || m_cancel->isEnabled(); }

// ---------------------------------------------------------------- the pages

void ImportWizard::buildPages()
{
    // The three pages sit side by side in one layout and are shown or hidden by showPage, so there
    // is no stacked widget that tracks the current page; m_page does that.
    auto *lay = new QVBoxLayout(this);
    auto *pages = new QHBoxLayout;
    lay->addLayout(pages, 1);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Panel4"));
    m_picture->setFixedWidth(160);
    // The member is held as a plain widget type, so the cast is needed to reach the frame setting
    // of the label just created.
    static_cast<QLabel *>(m_picture)->setFrameShape(QFrame::StyledPanel);
    pages->addWidget(m_picture);

    m_page1 = new QWidget(this);
    m_page1->setObjectName(QStringLiteral("Panel1"));
    auto *g = m_grid = new QGridLayout(m_page1);
    m_kinds = new QComboBox(m_page1);
    m_kinds->setObjectName(QStringLiteral("ComboBox3"));
    m_kinds->setMaxVisibleItems(20);
    // A code without a known ImportKind gets no entry. The code travels as the item's data, so
    // reading the choice back does not depend on its position or caption.
    for (int code : m_d.kinds)
        if (const ImportKind *k = importKind(code))
            m_kinds->addItem(k->caption, code);
    m_kinds->setCurrentIndex(0);
    m_cases = new QComboBox(m_page1);
    m_cases->setObjectName(m_d.caseBox);
    m_cases->setMaxVisibleItems(20);
    m_path = new QLineEdit(m_page1);
    m_path->setObjectName(QStringLiteral("Edit1"));
    m_path->setReadOnly(true);
    auto *browse = new QToolButton(m_page1);
    browse->setObjectName(QStringLiteral("SpeedButton1"));
    browse->setText(QStringLiteral("..."));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(browse);
    m_sheets = new QComboBox(m_page1);
    m_sheets->setObjectName(QStringLiteral("ComboBox1"));
    m_sheets->setMaxVisibleItems(20);
    g->addWidget(new QLabel(QStringLiteral("1、请选择模板类别："), m_page1), 0, 0);
    g->addWidget(m_kinds, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("2、请选择导入方案："), m_page1), 1, 0);
    g->addWidget(m_cases, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("3、请选择文件："), m_page1), 2, 0);
    g->addLayout(fileRow, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("4、请选择工作表："), m_page1), 3, 0);
    g->addWidget(m_sheets, 3, 1);
    // Stretch on a row below the four used ones takes up the spare height and keeps the inputs
    // together at the top.
    g->setRowStretch(10, 1);
    pages->addWidget(m_page1, 1);

    m_page2 = new QWidget(this);
    m_page2->setObjectName(QStringLiteral("Panel2"));
    auto *p2 = new QVBoxLayout(m_page2);
    p2->addWidget(new QLabel(QStringLiteral("请选择系统和文件字段进行匹配："), m_page2));
    auto *lists = new QHBoxLayout;
    // Each call appends its captioned column to the row, so the order of the calls is the order on
    // screen, from left to right.
    const auto listBox = [&](const char *name, const QString &caption) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(caption, m_page2));
        auto *box = new QListWidget(m_page2);
        box->setObjectName(QString::fromLatin1(name));
        column->addWidget(box, 1);
        lists->addLayout(column, 1);
        return box;
    };
    m_fileFields = listBox("ListBox1", QStringLiteral("文件字段："));
    m_systemFields = listBox("ListBox2", QStringLiteral("系统字段："));
    keepRequiredRed(m_systemFields);
    auto *buttons = new QVBoxLayout;
    auto *add = new QToolButton(m_page2);
    add->setObjectName(QStringLiteral("SpeedButton2"));
    add->setText(QStringLiteral("添加"));
    auto *autoPair = new QToolButton(m_page2);
    autoPair->setObjectName(QStringLiteral("SpeedButton3"));
    autoPair->setText(QStringLiteral("自动匹配"));
    m_add = add;
    m_autoPair = autoPair;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(autoPair);
    buttons->addStretch();
    lists->addLayout(buttons);
    auto *pairColumn = new QVBoxLayout;
    pairColumn->addWidget(new QLabel(QStringLiteral("匹配结果："), m_page2));
    m_pairs = new QTreeWidget(m_page2);
    m_pairs->setObjectName(QStringLiteral("ListView1"));
    m_pairs->setHeaderLabels({QStringLiteral("文件字段"), QStringLiteral("系统字段")});
    m_pairs->setRootIsDecorated(false);
    m_pairs->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pairs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pairs->setToolTip(QStringLiteral("双击删除"));
    pairColumn->addWidget(m_pairs, 1);
    lists->addLayout(pairColumn, 2);
    p2->addLayout(lists, 1);
    pages->addWidget(m_page2, 1);

    m_page3 = new QWidget(this);
    m_page3->setObjectName(QStringLiteral("Panel3"));
    auto *p3 = new QVBoxLayout(m_page3);
    m_succeeded = resultList("ListView3", QStringLiteral("成功信息"), m_page3);
    m_failed = resultList("ListView2", QStringLiteral("错误信息"), m_page3);
    p3->addWidget(new QLabel(QStringLiteral("以下成功导入的单据："), m_page3));
    p3->addWidget(m_succeeded, 1);
    p3->addWidget(new QLabel(QStringLiteral("以下由于错误未成功导入的单据："), m_page3));
    p3->addWidget(m_failed, 1);
    pages->addWidget(m_page3, 1);
    // Each command is bound to its list by the flag, so what gets exported depends on the command
    // chosen and not on the list that was clicked.
    addCommand(QStringLiteral("exportSuccess"), QStringLiteral("导出成功信息(Txt)"), {}, [this] { exportList(true); });
    addCommand(QStringLiteral("exportErrors"), QStringLiteral("导出错误信息(Txt)"), {}, [this] { exportList(false); });
    attachPopup(m_succeeded);
    attachPopup(m_failed);

    auto *bottom = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    bottom->addWidget(m_progress, 1);
    const auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    m_stop = button("BitBtn5", QStringLiteral("停止"));
    m_prior = button("BitBtn1", QStringLiteral("上一步"));
    m_next = button("BitBtn2", QStringLiteral("下一步"));
    m_finish = button("BitBtn3", QStringLiteral("完成"));
    m_cancel = button("BitBtn4", QStringLiteral("取消"));
    lay->addLayout(bottom);

    m_casePairs = new RowSet(this);
    m_casePairs->setObjectName(QStringLiteral("ClientDataSet1"));

    // activated fires for a choice by the user and not for setCurrentIndex, so filling the box
    // above does not run this handler.
    connect(m_kinds, &QComboBox::activated, this, [this] {
        m_kind = m_kinds->currentData().toInt();
        kindChosen();
    });
    connect(m_cases, &QComboBox::activated, this, [this] { m_caseId = ComboItemId(m_cases); });
    connect(browse, &QToolButton::clicked, this, [this] { openWorkbook(); });
    connect(add, &QToolButton::clicked, this, [this] { addPair(); });
    // The explicit this is required: inside this function the bare name autoPair means the local
    // button pointer, which hides the method.
    connect(autoPair, &QToolButton::clicked, this, [this] { this->autoPair(); });
    connect(m_pairs, &QTreeWidget::itemDoubleClicked, this, [this] { removePair(); });
    // Next is disabled on page 3, so any page other than 1 means the pairs page here.
    connect(m_next, &QPushButton::clicked, this, [this] { m_page == 1 ? nextFromFirstPage() : nextFromPairs(); });
    connect(m_prior, &QPushButton::clicked, this, [this] { back(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { close(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
    // Stopping is only a request. The button goes dead after one press, and the other controls
    // stay locked until runEnded arrives.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->stop();
        m_stop->setEnabled(false);
    });

    // Must come after all the pages and buttons are built, because showPage touches them without
    // null checks.
    showPage(1);
    resize(720, 420);
}

// Page 1 with the picture; page 2 the pairs; page 3 the run. The progress bar shows only
// on page 3.
void ImportWizard::showPage(int page)
{
    m_page = page;
    m_picture->setVisible(page == 1);
    m_page1->setVisible(page == 1);
    m_page2->setVisible(page == 2);
    m_page3->setVisible(page == 3);
    m_prior->setEnabled(page != 1);
    m_next->setEnabled(page != 3);
    m_finish->setEnabled(page == 3);
    m_progress->setVisible(page == 3);
    // Stop is hidden on each page change, page 3 included; lockForRun brings it back for a run and
    // therefore has to be called after showPage.
    m_stop->setVisible(false);
}

// ---------------------------------------------------------------- page 1

QString ChooseImportFile(QWidget *parent, QLineEdit *path, const QString &filter)
{
    // An empty result covers both a cancelled dialog and a file that does not exist; the message
    // for the second has already been shown, so callers just return. The path box changes only
    // when the file exists.
    const QString chosen = GetOpenFileName(parent, QStringLiteral("打开"), {}, filter);
    if (chosen.isEmpty())
        return {};
    if (!QFileInfo::exists(chosen)) {
        ShowMessage(parent, kFileMissing);
        path->setFocus();
        return {};
    }
    path->setText(chosen);
    return chosen;
}

bool ChooseWorkbook(QWidget *parent, QLineEdit *path, QComboBox *sheets)
{
    const QString chosen = ChooseImportFile(parent, path, QStringLiteral("Excel files(*.xlsx)"));
    if (chosen.isEmpty())
        return false;
    QString why;
    const QStringList names = sheetNames(chosen, &why);
    if (names.isEmpty()) {
        ShowMessage(parent, workbookRefusal(why));
        path->setFocus();
        return false;
    }
    sheets->clear();
    sheets->addItems(names);
    // Adding items to an empty combo box selects the first one. Resetting to -1 makes the user
    // pick a sheet, and the empty currentText is what nextFromFirstPage tests for.
    sheets->setCurrentIndex(-1);
    sheets->setFocus();
    return true;
}

// Handles a workbook whose sheet names changed after they were listed. Only the missing-sheet
// reason triggers a new listing; true means there are names to choose from, so the caller puts the
// focus on the sheet box and otherwise on the path.
bool sheetsListedAnew(const QString &reason, const QString &path, QComboBox *sheets)
{
    if (reason != kXlsxNoSheet)
        return false;
    const QStringList names = sheetNames(path);
    sheets->clear();
    sheets->addItems(names);
    sheets->setCurrentIndex(-1);
    return !names.isEmpty();
}

void ImportWizard::openWorkbook() { ChooseWorkbook(this, m_path, m_sheets); }

std::optional<ImportSheet> readSheetShowingProgress(QWidget *parent, const QString &path, const QString &sheet,
                                                    QString *why)
{
    QProgressDialog progress(kReadingSheet, kCancelRead, 0, kProgressSteps, parent);
    progress.setObjectName(QStringLiteral("readProgress"));
    progress.setWindowTitle(parent->windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kProgressAfterMs);
    // With these two off, reaching the maximum neither hides nor resets the dialog; it disappears
    // when this function returns.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // While the window shows, its bar handles the events: 取消 is seen between rows.
    const auto onRow = [&progress, shown = -1](qint64 done, qint64 total) mutable {
        const int step = total > 0 ? int(done * kProgressSteps / total) : 0;
        if (step != shown)
            progress.setValue(shown = step);
        return !progress.wasCanceled();
    };
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    std::optional<ImportSheet> read = readImportSheet(path, sheet, why, onRow);
    QGuiApplication::restoreOverrideCursor();
    return read;
}

// Checks the inputs in page order and puts the focus on the one at fault. Whichever check or read
// fails, the wizard stays on page 1; page 2 is reached only with a sheet that has headings, so the
// later steps can use m_sheet without testing it.
void ImportWizard::nextFromFirstPage()
{
    if (m_path->text().isEmpty()) {
        ShowMessage(this, kNoFileChosen);
        m_path->setFocus();
        return;
    }
    if (!QFileInfo::exists(m_path->text())) {
        ShowMessage(this, kFileMissing);
        m_path->setFocus();
        return;
    }
    if (m_sheets->currentText().isEmpty()) {
        ShowMessage(this, kNoSheet);
        m_sheets->setFocus();
        return;
    }
    // The results of an earlier read go before the new one starts, so a failed or cancelled read
    // cannot leave pairs or rows of the former sheet behind.
    m_fileFields->clear();
    m_systemFields->clear();
    m_pairs->clear();
    m_sheet.reset();
    m_rowKeys.reset();
    QString why;
    auto sheet = readSheetShowingProgress(this, m_path->text(), m_sheets->currentText(), &why);
    // The user cancelled the read, so no message is needed; the path and the chosen sheet stay as
    // they are for another try.
    if (!sheet && why == kXlsxCancelled) {
        m_sheets->setFocus();
        return;
    }
    if (!sheet) {
        ShowMessage(this, workbookRefusal(why));
        if (sheetsListedAnew(why, m_path->text(), m_sheets))
            m_sheets->setFocus();
        else
            m_path->setFocus();
        return;
    }
    if (sheet->headings.isEmpty()) {
        ShowMessage(this, kSheetNoHeadings);
        m_sheets->setFocus();
        return;
    }
    // The sheet becomes constant and shared, so the wizard and a run can hold the same rows. The
    // row keys are made new with each sheet read and handed to each run over it, so they outlast a
    // single run when the user goes back and starts again.
    m_sheet = std::make_shared<const ImportSheet>(std::move(*sheet));
    m_rowKeys = std::make_shared<RowKeys>();
    const QVector<ImportPair> paired = headingPairs(m_sheet->headings);
    // Both list boxes are still empty here, so pair only adds rows to the tree; the lists are then
    // filled with what was left unpaired.
    for (const ImportPair &p : paired)
        pair(p.fileField, p.systemField);
    for (const QString &h : m_sheet->headings)
        if (std::none_of(paired.begin(), paired.end(), [&](const ImportPair &p) { return p.fileField == h; }))
            m_fileFields->addItem(h);
    m_systemFields->addItems(systemFields(paired));
    colourSystemFields();
    showPage(2);
    // Has to follow the filling of the lists, since a saved pair counts only if both names are
    // still in them. The first entries are selected last because pairing removes items.
    applySavedPairs();
    selectFirst(m_fileFields);
    selectFirst(m_systemFields);
}

// The case's saved pairs whose column is still unpaired in the sheet and whose field is
// still unpaired; the others are skipped.
void ImportWizard::applySavedPairs()
{
    const QString condition = QStringLiteral(" a.typeflag=%1 and a.inputcaseid=%2").arg(m_kind).arg(m_caseId);
    if (!OpenQuery(*m_casePairs, queryRequest(0, 0, 159, 1, condition)))
        return;
    // pair takes both names out of the lists, so a later saved row that repeats either name
    // usually fails the lookup and is skipped. A query that fails leaves just the pairs found from
    // the headings.
    for (int r = 0; r < m_casePairs->rowCount(); ++r) {
        const QString txt = m_casePairs->value(r, u"txtfld").toString();
        const QString sys = m_casePairs->value(r, u"sysfld").toString();
        if (findExact(m_fileFields, txt) && findExact(m_systemFields, sys))
            pair(txt, sys);
    }
}

// ---------------------------------------------------------------- page 2

QStringList ImportWizard::requiredFields() const
{
    const ImportKind *k = importKind(m_kind);
    return k ? k->required : QStringList();
}

// Keeps the kind's own field order and leaves out fields already paired; an unknown kind gives an
// empty list.
QStringList ImportWizard::systemFields(const QVector<ImportPair> &paired) const
{
    QStringList out;
    const ImportKind *k = importKind(m_kind);
    if (!k)
        return out;
    for (const QString &f : k->fields())
        if (std::none_of(paired.begin(), paired.end(), [&](const ImportPair &p) { return p.systemField == f; }))
            out << f;
    return out;
}

void ImportWizard::colourSystemFields()
{
    const QStringList required = requiredFields();
    for (int i = 0; i < m_systemFields->count(); ++i) {
        QListWidgetItem *item = m_systemFields->item(i);
        if (required.contains(item->text()))
            item->setForeground(QColor(255, 0, 0));
        else
            item->setData(Qt::ForegroundRole, QVariant());
    }
}

// The pair made; both names leave their lists where they stand.
void ImportWizard::pair(const QString &fileField, const QString &systemField)
{
    new QTreeWidgetItem(m_pairs, {fileField, systemField});
    // takeItem hands the item over to the caller, so it must be deleted here. A name not found in
    // its list is passed over, which lets this be used before the lists are filled.
    if (QListWidgetItem *f = findExact(m_fileFields, fileField))
        delete m_fileFields->takeItem(m_fileFields->row(f));
    if (QListWidgetItem *s = findExact(m_systemFields, systemField))
        delete m_systemFields->takeItem(m_systemFields->row(s));
}

bool PairSelectedFields(QWidget *parent, QListWidget *fileFields, QListWidget *systemFields, QTreeWidget *pairs)
{
    QListWidgetItem *file = fileFields->currentItem();
    QListWidgetItem *field = systemFields->currentItem();
    // A list can have a current item that is not selected, so both are tested; otherwise an entry
    // the user does not see marked could be paired.
    if (!file || !file->isSelected()) {
        ShowMessage(parent, kNoFileField);
        return false;
    }
    if (!field || !field->isSelected()) {
        ShowMessage(parent, kNoSystemField);
        return false;
    }
    // The texts are copied into the tree before the items that hold them are deleted.
    new QTreeWidgetItem(pairs, {file->text(), field->text()});
    delete fileFields->takeItem(fileFields->row(file));
    delete systemFields->takeItem(systemFields->row(field));
    return true;
}

void UnpairFields(QTreeWidgetItem *pair, QListWidget *fileFields, QListWidget *systemFields)
{
    if (!pair)
        return;
    // The names return to the end of their lists, not to their former places. Deleting the tree
    // item also removes its row, so its texts are read first.
    fileFields->addItem(pair->text(0));
    systemFields->addItem(pair->text(1));
    delete pair;
}

void ImportWizard::addPair()
{
    if (!PairSelectedFields(this, m_fileFields, m_systemFields, m_pairs))
        return;
    // The hook decides whether the file list's selection goes back to the top; the system list
    // always starts again at its first entry.
    if (selectFileFieldAfterAdd())
        selectFirst(m_fileFields);
    selectFirst(m_systemFields);
}

// Exact names only (case and blanks count); repeated as often as the longer list is long,
// so that a name stepped over after a removal is found on a later pass.
void ImportWizard::autoPair()
{
    // The count is taken before pairing shrinks the lists. With A, B and C in both, the first pass
    // pairs A, the rest move up, index 1 is now C and gets paired, and B is found on the second
    // pass.
    const int passes = std::max(m_fileFields->count(), m_systemFields->count());
    for (int n = 0; n < passes; ++n)
        for (int s = 0; s < m_systemFields->count(); ++s)
            if (QListWidgetItem *f = findExact(m_fileFields, m_systemFields->item(s)->text()))
                pair(f->text(), m_systemFields->item(s)->text());
}

void ImportWizard::removePair()
{
    QTreeWidgetItem *p = m_pairs->currentItem();
    if (!p)
        return;
    UnpairFields(p, m_fileFields, m_systemFields);
    // The returned field is a new item without a colour, so the required ones have to be marked
    // red again.
    colourSystemFields();
}

void ImportWizard::nextFromPairs()
{
    if (m_pairs->topLevelItemCount() == 0) {
        ShowMessage(this, kNoPairs);
        return;
    }
    const QStringList required = requiredFields();
    // Fields still in this list are unpaired, so finding one required name is enough to refuse.
    // The user stays on page 2.
    for (int i = 0; i < m_systemFields->count(); ++i)
        if (required.contains(m_systemFields->item(i)->text())) {
            ShowMessage(this, kRequiredLeft);
            return;
        }
    startRun();
}

// Going back to page 2 keeps the pairs, so the same sheet can be run again. From page 1, Next
// reads the sheet anew and rebuilds them.
void ImportWizard::back()
{
    if (m_page == 3) {
        showPage(2);
    } else if (m_page == 2) {
        showPage(1);
    }
}

// ---------------------------------------------------------------- page 3: the run

QString ImportWizard::programFolder() const { return MainWindow() ? MainWindow()->programFolder() : printDataFolder(); }

void ImportWizard::startRun()
{
    RunSettings s;
    s.kind = m_kind;
    s.operatorId = clientContext().currentStaffId();
    s.logFolder = programFolder();
    for (int i = 0; i < m_pairs->topLevelItemCount(); ++i)
        s.pairs << ImportPair{m_pairs->topLevelItem(i)->text(0), m_pairs->topLevelItem(i)->text(1)};
    // Called once the common settings and the pairs are in place, so it can build on them before
    // they are handed to the run.
    completeSettings(s);

    m_succeeded->clear();
    m_failed->clear();
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty sheet gets a maximum
    // of 1, which runEnded then fills.
    m_progress->setRange(0, std::max<int>(int(m_sheet->rows.size()), 1));
    m_progress->setValue(0);
    showPage(3);
    // The periodic check pauses while the run is going, and runEnded starts it again.
    m_keepAlive->stop();
    lockForRun(true);
    m_run = std::make_unique<ImportRun>(s, m_sheet, clientContext().server, this,
                                        RunCallbacks{.rows = [this](const QVector<RowOutcome> &o) { rowsDone(o); },
                                                     .end = [this](const RunEnd &e) { runEnded(e); }},
                                        m_rowKeys);
    // Started only after m_run is set, so the stop button has a run to act on.
    m_run->start();
}

// Each list takes the batch's lines in one insertion: the view lays its rows out once a
// batch, not once a row.
void ImportWizard::rowsDone(const QVector<RowOutcome> &outcomes)
{
    QList<QTreeWidgetItem *> succeeded, failed;
    for (const RowOutcome &o : outcomes) {
        // Only rows that reached the server carry a status worth keeping; a row refused beforehand
        // leaves lastSrvResult alone. The last sent row of the batch wins.
        if (o.sent)
            clientContext().lastSrvResult = o.status;
        (o.ok ? succeeded : failed) << new QTreeWidgetItem(QStringList{o.line});
    }
    m_succeeded->addTopLevelItems(succeeded);
    m_failed->addTopLevelItems(failed);
    // Advances by the whole batch, failures included, so the bar counts rows handled and not rows
    // imported.
    m_progress->setValue(m_progress->value() + int(outcomes.size()));
}

void ImportWizard::runEnded(const RunEnd &e)
{
    lockForRun(false);
    // Unlocking enables all the listed controls, Next among them, but page 3 has no following
    // page, so it is switched off again afterwards.
    m_next->setEnabled(false);
    m_keepAlive->start();
    if (e.sent == 0 && m_sheet->rows.isEmpty())
        m_progress->setValue(m_progress->maximum());
    // A position above 0 means the run ended early; the message gives that position and tells a
    // lost connection from a stop.
    if (e.stoppedAt > 0)
        ShowMessage(this, (e.connectionLost ? kConnectionLost : kStopped).arg(e.stoppedAt));
}

// The controls that could change the pairs, the lists or the page, and the closing.
void ImportWizard::lockForRun(bool locked)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_prior, m_next, m_finish, m_cancel, m_add, m_autoPair,
                                                       m_fileFields, m_systemFields, m_pairs, m_succeeded, m_failed})
        w->setEnabled(!locked);
    // Stop is the counterpart of the locked controls: visible and usable only during a run, and
    // enabled afresh for each one after an earlier press disabled it.
    m_stop->setVisible(locked);
    m_stop->setEnabled(locked);
}

// The list's entries beside the program, opened with the desktop's text viewer; an empty
// list writes nothing. A file that cannot be written is named in a message.
void ImportWizard::exportList(bool successes)
{
    const QStringList lines = entries(successes ? m_succeeded : m_failed);
    if (lines.isEmpty())
        return;
    const QString path = QDir(programFolder()).filePath(successes ? kSuccessFile : kErrorFile);
    if (!writeResultFile(path, lines)) {
        ShowMessage(this, kExportFailed.arg(QDir::toNativeSeparators(path)));
        return;
    }
    OpenDesktopUrl(QUrl::fromLocalFile(path));
}

} // namespace vendrel::client::dataimport
