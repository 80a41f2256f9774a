// SPDX-License-Identifier: GPL-3.0-or-later
// 数据导入模板 (TForm_AA_InToData_Sample), written by hand (two field lists paired into a
// grid fit no frame): for an import case and kind, the pairs of a workbook column
// ("文件字段") and a field of the system ("系统字段") that the import wizards apply when the
// case is chosen there. The column headings come from a sample workbook (.xlsx) and
// sheet; each pair added or removed is written to the server at once, which keeps a
// system field paired once per case and kind.
#include "client/dataimport/importkinds.h"
#include "client/dataimport/importwizard.h"

#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::dataimport {

namespace {

using frames::FrameWindow;
using frames::WriteAnswer;

// Builds one window around two field lists and a grid, with the server's rows as the reference.
// Choosing a case runs reload(), which opens the stored pairs, refills the system fields and, with
// a sheet chosen, the headings, then strikes the paired names out of both lists. addPair() and
// deletePair() call the server first and touch the screen after a reported success, so a refused
// write leaves lists and grid as they were. The kind box sets m_kind alone; m_shownKind follows at
// the next reload and governs every write until then.
const QString kNoCase = QStringLiteral("请选择导入方案！");
const QString kAddFailed = QStringLiteral("添加失败！");
const QString kTable = QStringLiteral("aa_inputcasedetail");
// Both the kind box and the members m_kind and m_shownKind start from this code, so the three
// agree before anything is chosen.
constexpr int kFirstKind = 7; // 安装业务

// A name leaves its list when it is paired and returns when the pair is deleted; strikeOutPairs()
// restores that split whenever a list has been refilled. Code that fills either list must
// therefore call it afterwards.
class TemplateEditor : public FrameWindow {
public:
    explicit TemplateEditor(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_AA_InToData_Sample"));
        setWindowTitle(QStringLiteral("数据导入模板"));
        auto *lay = new QVBoxLayout(this);
        auto *head = new QGridLayout;
        m_kinds = new QComboBox(this);
        m_kinds->setObjectName(QStringLiteral("ComboBox3"));
        for (const ImportKind &k : importKinds())
            m_kinds->addItem(k.caption, k.code);
        // The code stored as item data is looked up here, so the opening choice does not depend on
        // where that kind stands in importKinds().
        m_kinds->setCurrentIndex(m_kinds->findData(kFirstKind));
        m_cases = new QComboBox(this);
        m_cases->setObjectName(QStringLiteral("ComboBox2"));
        auto *file = new QPushButton(QStringLiteral("3、请选择文件："), this);
        file->setObjectName(QStringLiteral("Panel_HintDoc"));
        file->setFlat(true);
        // A push button in a Qt dialog is auto-default unless told otherwise, and Enter in another
        // field could then open the file choice.
        file->setAutoDefault(false);
        file->setStyleSheet(QStringLiteral("color: blue"));
        file->setToolTip(QStringLiteral("点击选择导入文件"));
        m_path = new QLineEdit(this);
        m_path->setObjectName(QStringLiteral("Edit1"));
        m_path->setReadOnly(true);
        m_sheets = new QComboBox(this);
        m_sheets->setObjectName(QStringLiteral("ComboBox1"));
        head->addWidget(new QLabel(QStringLiteral("1、请选择模板类别："), this), 0, 0);
        head->addWidget(m_kinds, 0, 1);
        head->addWidget(new QLabel(QStringLiteral("2、请选择导入方案："), this), 1, 0);
        head->addWidget(m_cases, 1, 1);
        head->addWidget(file, 2, 0);
        head->addWidget(m_path, 2, 1);
        head->addWidget(new QLabel(QStringLiteral("4、请选择工作表："), this), 3, 0);
        head->addWidget(m_sheets, 3, 1);
        lay->addLayout(head);

        auto *lists = new QHBoxLayout;
        // The lambda adds each column to `lists` as it is called, so the order of the calls is the
        // order on screen. It captures by reference and must not outlive the constructor.
        const auto listBox = [&](const char *name, const QString &caption) {
            auto *column = new QVBoxLayout;
            column->addWidget(new QLabel(caption, this));
            auto *box = new QListWidget(this);
            box->setObjectName(QString::fromLatin1(name));
            column->addWidget(box, 1);
            lists->addLayout(column, 1);
            return box;
        };
        m_fileFields = listBox("ListBox1", QStringLiteral("文件字段："));
        m_systemFields = listBox("ListBox2", QStringLiteral("系统字段："));
        keepRequiredRed(m_systemFields);
        auto *add = new QToolButton(this);
        add->setObjectName(QStringLiteral("SpeedButton2"));
        add->setText(QStringLiteral("添加"));
        lists->addWidget(add);
        auto *pairs = new QVBoxLayout;
        pairs->addWidget(new QLabel(QStringLiteral("匹配结果(双击表格删除)："), this));
        m_pairs = new RowSet(this);
        m_pairs->setObjectName(QStringLiteral("ClientDataSet2"));
        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("DBGridEh2"));
        m_grid->setRowSet(m_pairs);
        m_grid->setColumns({GridColumn::of(QStringLiteral("txtfld"), QStringLiteral("文件字段"), 140),
                            GridColumn::of(QStringLiteral("sysfld"), QStringLiteral("系统字段"), 140)});
        m_grid->setEvenRowColour(true);
        m_grid->setToolTip(frames::kGridHint);
        pairs->addWidget(m_grid, 1);
        lists->addLayout(pairs, 2);
        lay->addLayout(lists, 1);

        auto *bottom = new QHBoxLayout;
        bottom->addStretch();
        auto *quit = new QPushButton(QStringLiteral("退出(&C)"), this);
        quit->setObjectName(QStringLiteral("BitBtn1"));
        quit->setAutoDefault(false);
        bottom->addWidget(quit);
        lay->addLayout(bottom);

        addCommand(QStringLiteral("N1"), QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D),
                   [this] { removePair(); });
        addCommand(QStringLiteral("N2"), QStringLiteral("全部删除"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                   [this] { removeAll(); });
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);
        attachPopup(m_grid->view());

        // Storing the kind without a reload leaves the pairs on screen as they are; shownKind()
        // keeps answering for the kind they were loaded with.
        connect(m_kinds, &QComboBox::activated, this, [this] { m_kind = m_kinds->currentData().toInt(); });
        // activated is sent for a user's choice even when the same entry is picked again, so
        // picking the current case once more loads it for a newly chosen kind.
        connect(m_cases, &QComboBox::activated, this, [this] { reload(); });
        connect(m_sheets, &QComboBox::activated, this, [this] {
            if (!m_sheets->currentText().isEmpty()) {
                // readHeadings() puts in the sheet's full headings, those already paired included,
                // so the pairs must be struck out again right after it.
                readHeadings();
                strikeOutPairs();
            }
        });
        connect(file, &QPushButton::clicked, this, [this] { openWorkbook(); });
        connect(add, &QToolButton::clicked, this, [this] { addPair(); });
        connect(quit, &QPushButton::clicked, this, [this] { close(); });
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] { removePair(); });

        // The box shows the case's name and carries its inputcaseid, the id reload() takes through
        // ComboItemId.
        FillComboFromQuery(0, m_cases, 158, QString(), QStringLiteral("name"), QStringLiteral("inputcaseid"));
        resize(760, 520);
    }

private:
    // The kind of the lists and pairs on screen: the one of the last reload, whatever
    // the kind box shows since.
    const ImportKind &shownKind() const
    {
        // A code that importKind() does not know falls back to the first kind, so callers can use
        // the reference without a check; importKinds() must not be empty for this.
        const ImportKind *k = importKind(m_shownKind);
        return k ? *k : importKinds().first();
    }

    // 选择文件: a workbook and its sheets, none chosen yet.
    void openWorkbook() { ChooseWorkbook(this, m_path, m_sheets); }

    // The chosen sheet's headings as the file fields; a sheet that cannot be read gives
    // none, without a word.
    void readHeadings()
    {
        m_fileFields->clear();
        m_fileFields->addItems(sheetHeadings(m_path->text(), m_sheets->currentText()));
    }

    // The case's pairs of the kind, its system fields, the sheet's headings, less what is
    // paired.
    void reload()
    {
        // From here on m_case is the case that addPair() writes to, so it has to change together
        // with the pairs loaded below.
        m_case = ComboItemId(m_cases);
        m_newPairKey.forget(); // a pair whose add was lost shows among the stored ones now
        m_pairs->close();
        // Kind 7 and case 12 give the condition " a.typeflag=7 and a.inputcaseid=12". When the
        // query fails the set is closed, and the isActive() checks in the other methods then pass
        // over the pairs.
        if (!OpenQuery(*m_pairs,
                       queryRequest(0, 0, 159, 1,
                                    QStringLiteral(" a.typeflag=%1 and a.inputcaseid=%2").arg(m_kind).arg(m_case))))
            m_pairs->close();
        // Must come before the loop: both the fields listed and the red colour in addSystemField()
        // are taken from shownKind().
        m_shownKind = m_kind;
        m_systemFields->clear();
        for (const QString &f : shownKind().fields())
            addSystemField(f);
        if (!m_sheets->currentText().isEmpty())
            readHeadings();
        strikeOutPairs();
    }

    static void takeFirst(QListWidget *list, const QString &name)
    {
        // The match is exact and heeds case, and one entry goes per call: with two columns headed
        // alike and one of them paired, the second stays to be paired. takeItem() hands the item
        // over to the caller, hence the delete.
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            delete list->takeItem(list->row(found.first()));
    }

    static void selectFirst(QListWidget *list)
    {
        // An empty list keeps no current entry, which addPair() then answers with its message.
        if (list->count() > 0)
            list->setCurrentRow(0);
    }

    void strikeOutPairs()
    {
        // A name that is not in its list is passed over, so running this again over lists already
        // struck out does no harm.
        if (m_pairs->isActive())
            for (int r = 0; r < m_pairs->rowCount(); ++r) {
                takeFirst(m_fileFields, m_pairs->value(r, u"txtfld").toString());
                takeFirst(m_systemFields, m_pairs->value(r, u"sysfld").toString());
            }
        selectFirst(m_fileFields);
        selectFirst(m_systemFields);
    }

    // A system field at the end of its list, red when the shown kind requires it.
    void addSystemField(const QString &field)
    {
        auto *item = new QListWidgetItem(field, m_systemFields);
        // The colour is worked out anew for each entry, so a field coming back from a deleted pair
        // is red again without the pair having kept it.
        if (shownKind().required.contains(field))
            item->setForeground(QColor(255, 0, 0));
    }

    void giveBack(const QString &fileField, const QString &systemField)
    {
        // Both names go to the end of their lists, not to the places they were taken from.
        m_fileFields->addItem(fileField);
        addSystemField(systemField);
    }

    void addPair()
    {
        // m_case stays 0 until a case has been loaded, and a pair cannot be stored without one.
        if (m_case == 0) {
            ShowMessage(this, kNoCase);
            return;
        }
        QListWidgetItem *file = m_fileFields->currentItem();
        QListWidgetItem *field = m_systemFields->currentItem();
        if (!file) {
            ShowMessage(this, kNoFileField);
            return;
        }
        if (!field) {
            ShowMessage(this, kNoSystemField);
            return;
        }
        // The texts are copied because they are still needed for the grid row after the server has
        // answered.
        const QString txt = file->text(), sys = field->text();
        // The pairs on screen are those of the kind they were loaded for.
        const int kindShown = m_shownKind;
        // The key goes along with the call so that an add whose answer was lost can be told from a
        // new one when it is repeated; reload() drops it.
        const WriteAnswer a = frames::callServer(m_newPairKey, [&](AppSrvDisp &d, QVariant &res) {
            // The names are joined on after arg() has run, so a heading containing "%1" is not
            // taken for a placeholder. Kind 7 and case 12 give the values "7,12," followed by the
            // two literals. The condition holds kind, case and system field but not the file
            // field, since it is the system field that may be paired once.
            QVariant in =
                requestOf({kTable, QStringLiteral("typeflag,inputcaseid,txtfld,sysfld"),
                           QStringLiteral("%1,%2,").arg(kindShown).arg(m_case) + SqlLiteral(txt) + QLatin1Char(',') +
                               SqlLiteral(sys),
                           QStringLiteral("typeflag=%1 and inputcaseid=%2 and sysfld=").arg(kindShown).arg(m_case) +
                               SqlLiteral(sys),
                           QStringLiteral("系统字段"), QStringLiteral("inputcasedetailid")});
            return d.AA_Insert1(in, res);
        });
        if (!frames::reportWrite(this, a, kAddFailed))
            return;
        // appendRow() takes values by position, so these five must stand in the order of the
        // query's columns. The first is the new record's id, which deletePair() reads back by
        // name.
        if (m_pairs->isActive())
            m_pairs->appendRow({a.number(1), kindShown, m_case, txt, sys});
        delete m_fileFields->takeItem(m_fileFields->row(file));
        delete m_systemFields->takeItem(m_systemFields->row(field));
        selectFirst(m_fileFields);
        selectFirst(m_systemFields);
    }

    // The pair of that row off the server; its names back to the lists.
    bool deletePair(int r)
    {
        const qint64 id = m_pairs->value(r, u"inputcasedetailid").toLongLong();
        const WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({kTable, QStringLiteral("inputcasedetailid=%1").arg(id)});
            return d.AA_Delete1(in, res);
        });
        if (!frames::reportWrite(this, a, frames::kDeleteFailed))
            return false;
        // The names are read from the row, so this has to happen before deleteRow(); afterwards r
        // would mean another row or none.
        giveBack(m_pairs->value(r, u"txtfld").toString(), m_pairs->value(r, u"sysfld").toString());
        m_pairs->deleteRow(r);
        // The server has already deleted the record, so the local deletion is settled at once and
        // not left as a pending change.
        m_pairs->acceptChanges();
        return true;
    }

    void removePair()
    {
        // With no open set or no current row r is negative, and the question is not asked at all.
        const int r = m_pairs->isActive() ? m_pairs->currentRow() : -1;
        if (r < 0 || !AskYesNo(this, frames::kAskDelete))
            return;
        deletePair(r);
    }

    void removeAll()
    {
        if (!m_pairs->isActive())
            return;
        // Row 0 is taken each time because the rest move up after a deletion. A failed delete
        // leaves its row in place, so the loop has to stop there or it would try the same row for
        // ever.
        while (!m_pairs->isEmpty())
            if (!deletePair(0))
                return; // the pairs deleted before stay deleted
    }

    QComboBox *m_kinds = nullptr, *m_cases = nullptr, *m_sheets = nullptr;
    QLineEdit *m_path = nullptr;
    QListWidget *m_fileFields = nullptr, *m_systemFields = nullptr;
    RowSet *m_pairs = nullptr;
    DataGrid *m_grid = nullptr;
    // m_kind is what the kind box says, m_shownKind what the screen was loaded for; writes use the
    // second.
    int m_kind = kFirstKind;
    int m_shownKind = kFirstKind;
    qint64 m_case = 0;
    net::NewRecordKey m_newPairKey; // the key of the pair's add whose answer was lost
};

// The lambda is called on the spot and the object registers the window during static
// initialisation. It has to stay below kTable, since objects of one source file are initialised in
// their order of definition.
const frames::DialogRegistrar<TemplateEditor> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_InToData_Sample");
    info.caption = QStringLiteral("数据导入模板");
    info.query = 159;
    info.condition = QStringLiteral(" a.typeflag=7 and a.inputcaseid=0");
    info.columns = {QStringLiteral("inputcasedetailid"), QStringLiteral("txtfld"), QStringLiteral("sysfld")};
    info.table = kTable;
    info.key = QStringLiteral("inputcasedetailid");
    return info;
}());

} // namespace

} // namespace vendrel::client::dataimport
