/*
 * Shows the print definitions in a read-only grid and runs three commands on its selected row.
 * reload() opens the store on first need, reads the definitions of the dialog's kind and loads
 * them into m_rows, which the grid displays and from which the commands take the template file
 * name and RecID. Editing and restoring a template work on files and leave the rows alone; only a
 * new title goes to the store and then into the row. A failed open or read closes the rows, and
 * selectedRow() then answers -1, which ends a command at once.
 */
#include "client/print/printconfigdialog.h"

#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/print/printreport.h"
#include "client/print/textinput.h"
#include "print/lib/printconfig.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

namespace vendrel::client {

namespace {

// Shared by editReport() for a missing working template and by restoreDefault() for a missing
// delivered copy.
const QString kNoTemplate = QStringLiteral("报表文件不存在或丢失！");

// RecID has to stay the first field, because reload() reads it by index 0; each row lists its
// values in the order of the fields.
RowPacket packetOf(const QVector<print::PrintDefinition> &defs)
{
    RowPacket p;
    p.fields = {{QStringLiteral("RecID"), FieldType::Integer, 0},
                {QStringLiteral("DefaultName"), FieldType::String, 0},
                {QStringLiteral("MydefineName"), FieldType::String, 0},
                {QStringLiteral("PrintFile"), FieldType::String, 0}};
    for (const print::PrintDefinition &d : defs)
        p.rows.append({QVariant(qint64(d.recId)), d.defaultName, d.mydefineName, d.printFile});
    return p;
}

} // namespace

TForm_PR_PrintConfig::TForm_PR_PrintConfig(Kind kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    setObjectName(kind == Kind::Reports ? QStringLiteral("TForm_PR_PrintConfig") : QStringLiteral("TForm_PR_PrintConfig2"));
    setWindowTitle(kind == Kind::Reports ? QStringLiteral("报表配置") : QStringLiteral("快递单设置"));
    resize(520, 420);

    m_grid = new DataGrid(this);
    m_grid->setRowSet(&m_rows);
    m_grid->setColumns({GridColumn::of(QStringLiteral("DefaultName"), QStringLiteral("默认标题"), 100),
                        GridColumn::of(QStringLiteral("MydefineName"), QStringLiteral("自定义标题"), 100),
                        GridColumn::of(QStringLiteral("PrintFile"), QStringLiteral("文件名称"), 120)});
    m_grid->setEditable(false);
    m_grid->setTitleClickSort(false);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    m_edit = new QPushButton(QStringLiteral("编辑报表"), this);
    m_restore = new QPushButton(QStringLiteral("恢复默认"), this);
    m_title = new QPushButton(QStringLiteral("编辑自定义标题"), this);
    m_close = new QPushButton(QStringLiteral("退出(&C)"), this);
    // A QDialog makes its push buttons auto-default, so Enter pressed in the grid could otherwise
    // trigger one of the commands.
    for (QPushButton *b : {m_edit, m_restore, m_title, m_close})
        b->setAutoDefault(false);
    connect(m_edit, &QPushButton::clicked, this, &TForm_PR_PrintConfig::editReport);
    connect(m_restore, &QPushButton::clicked, this, &TForm_PR_PrintConfig::restoreDefault);
    connect(m_title, &QPushButton::clicked, this, &TForm_PR_PrintConfig::editTitle);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_edit, m_restore, m_title, m_close})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    reload();
}

// Defaulted here and not in the header, where PrintConfigStore is only declared: unique_ptr needs
// the complete type to delete the store.
TForm_PR_PrintConfig::~TForm_PR_PrintConfig() = default;

void TForm_PR_PrintConfig::reload()
{
    QString err;
    // The store is kept once opened; after a failed open the next call tries again.
    if (!m_store)
        m_store = print::PrintConfigStore::open(printDataFolder(), &err);
    if (!m_store) {
        m_rows.close();
        ShowMessage(this, QStringLiteral("打开打印配置文件失败！") + (err.isEmpty() ? QString() : QStringLiteral("\n") + err));
        return;
    }
    QVector<print::PrintDefinition> defs;
    if (m_kind == Kind::Reports) {
        // Everything outside the waybill numbers, in two reads. The upper bound has to be
        // exclusive for the two kinds not to overlap: 1000 belongs to the waybills, 1100 to the
        // reports again. The second read is left out after an error, so the first error text
        // survives.
        defs = m_store->definitions(INT_MIN, 1000, &err);
        if (err.isEmpty())
            defs += m_store->definitions(1100, INT_MAX, &err);
    } else {
        defs = m_store->definitions(1000, 1100, &err);
    }
    if (!err.isEmpty()) {
        m_rows.close();
        ShowMessage(this, QStringLiteral("读取打印配置失败！\n") + err);
        return;
    }
    // The selection is remembered by RecID before load() replaces the rows, since a row's index
    // may differ after the read; 0 means there is nothing to return to.
    const int keep = m_rows.isActive() && m_rows.currentRow() >= 0 ? m_rows.value(m_rows.currentRow(), 0).toInt() : 0;
    m_rows.load(packetOf(defs));
    if (keep)
        m_rows.locate(u"RecID", QVariant(qint64(keep)));
}

int TForm_PR_PrintConfig::selectedRow() const
{
    if (!m_rows.isActive() || m_rows.isEmpty())
        return -1;
    // With rows but no current one, the commands act on the first row.
    return m_rows.currentRow() >= 0 ? m_rows.currentRow() : 0;
}

void TForm_PR_PrintConfig::editReport()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString file = m_rows.value(row, u"PrintFile").toString();
    if (file.isEmpty()) {
        ShowMessage(this, QStringLiteral("请选择您要编辑的报表！"));
        return;
    }
    // A missing template is reported here, before PrintReport() has to load the print library.
    // PrintReport() shows its own failures, so its answer is not looked at below.
    if (!QFileInfo(print::templateFilePath(printDataFolder(), file)).isFile()) {
        ShowMessage(this, kNoTemplate);
        return;
    }
    // The designer saves to the file only; the row stays as it is.
    PrintReport(1, 0, QString(), m_rows.value(row, u"RecID").toInt(), this);
}

void TForm_PR_PrintConfig::restoreDefault()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (m_kind == Kind::Reports && !AskYesNo(this, QStringLiteral("是否确定恢复默认报表？")))
        return;
    const QString file = m_rows.value(row, u"PrintFile").toString();
    if (file.isEmpty()) {
        ShowMessage(this, QStringLiteral("请选择您要恢复的报表！"));
        return;
    }
    QString err;
    // The delivered copy is written beside the working template and renamed into
    // place: a failed copy leaves the working template as it was.
    switch (print::restoreDefaultTemplate(printDataFolder(), file, &err)) {
    case print::RestoreResult::Restored:
        ShowMessage(this, QStringLiteral("恢复成功！"));
        break;
    case print::RestoreResult::NoBackup:
        ShowMessage(this, kNoTemplate);
        break;
    case print::RestoreResult::Failed:
        ShowMessage(this, QStringLiteral("恢复失败！"));
        break;
    }
}

void TForm_PR_PrintConfig::editTitle()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (!AskYesNo(this, QStringLiteral("是否确定修改自定义标题？")))
        return;
    const std::optional<QString> text =
        AskText(this, QStringLiteral("修改自定义标题"), QStringLiteral("请输入自定义标题"), QString());
    if (!text || text->isEmpty()) {
        ShowMessage(this, QStringLiteral("自定义标题不能为空！"));
        return;
    }
    const int recId = m_rows.value(row, u"RecID").toInt();
    QString err;
    // The store is written before the row, so a failed save leaves the grid showing the old title.
    if (!m_store || !m_store->setTitle(recId, *text, &err)) {
        ShowMessage(this, QStringLiteral("保存失败！") + (err.isEmpty() ? QString() : QStringLiteral("\n") + err));
        return;
    }
    // The grid shows the stored title; nothing stays pending.
    m_rows.setValue(row, u"MydefineName", *text);
    m_rows.acceptChanges();
}

} // namespace vendrel::client
