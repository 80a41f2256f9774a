// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/billform.h"

#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/detailgrid.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <deque>

namespace vendrel::client::frames {

namespace {
const QString kAskDeleteBill = QStringLiteral("是否确定删除当前单据？");
}

QVariantList billMasterRequest(const BillDecl &b, int headerMode, qint64 billId, const QString &columns,
                               const QString &values, int inserts, int updates, int deletes, bool audit)
{
    return requestOf({QString::number(b.family), QString::number(b.kind), QString::number(headerMode),
                      QString::number(billId), b.key, columns, values, QString::number(inserts),
                      QString::number(updates), QString::number(deletes),
                      QString::number(clientContext().currentStaffId()),
                      audit ? QStringLiteral("1") : QStringLiteral("0"), QString()});
}

BillForm::BillForm(const BillDecl &decl, const BillOpening &opening, QWidget *owner)
    : FrameWindow(owner), m_decl(decl), m_rights(Rights::item(decl.rightItem)), m_id(opening.id),
      m_viewOnly(opening.viewOnly),
      m_detail(new DetailGrid(decl.detail, this))
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    m_header.fields = decl.header;
    m_header.insertValues = decl.insertValues;
    addCommand(QStringLiteral("save"), QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });
    addCommand(QStringLiteral("audit"), QStringLiteral("审核"), {}, [this] {
        if (allowed(m_decl.auditRight))
            save(true);
    });
    addCommand(QStringLiteral("unaudit"), QStringLiteral("反审核"), {}, [this] {
        if (allowed(m_decl.unauditRight))
            unaudit();
    });
    addStandardCommand(cmd::remove, [this] {
        if (allowed(m_rights.remove))
            deleteBill();
    });
    if (decl.print)
        addCommand(QStringLiteral("print"), QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
            if (m_id > 0)
                m_decl.print(m_id, this);
        });
    addStandardCommand(
        cmd::close, [this] { close(); }, false);

    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    for (const QString &c : {QStringLiteral("save"), QStringLiteral("audit"), QStringLiteral("unaudit"), cmd::remove,
                             QStringLiteral("print"), cmd::close})
        if (command(c))
            bar->addWidget(commandButton(c, c + QStringLiteral("Button"), this));
    bar->addStretch();
    lay->addLayout(bar);
    auto *form = new QFormLayout;
    for (const EditorField &f : decl.header) {
        QWidget *c = makeFieldControl(f, this);
        m_controls << c;
        if (c)
            form->addRow(f.kind == FieldKind::Check ? QString() : f.label, c);
    }
    lay->addLayout(form);
    lay->addWidget(m_detail, 1);
    resize(640, 480);
    // Commands follow the rights from the start, before the bill is loaded.
    applyState();
}

void BillForm::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    if (m_loaded)
        return;
    m_loaded = true;
    load();
}

QStringList BillForm::values() const
{
    QStringList out;
    for (const QWidget *c : m_controls)
        out << controlText(c);
    return withDerived(m_decl.header, out);
}

bool BillForm::isChanged() const { return values() != m_remembered || m_detail->hasChanges(); }

void BillForm::load()
{
    m_state = 0;
    m_code.clear();
    if (m_id > 0) {
        RowSet head;
        OpenQuery(head, queryRequest(0, 0, m_decl.query, 1,
                                     QStringLiteral("a.") + m_decl.key + QLatin1Char('=') + QString::number(m_id)));
        if (!head.isEmpty()) {
            for (int i = 0; i < m_decl.header.size(); ++i)
                if (m_controls[i])
                    setControlText(m_controls[i], textOfValue(m_decl.header[i], head.value(0, m_decl.header[i].field)));
            m_code = head.value(0, m_decl.codeField).toString();
            m_state = head.value(0, m_decl.stateField).toInt();
        }
    } else {
        for (int i = 0; i < m_decl.header.size(); ++i)
            if (m_controls[i])
                setControlText(m_controls[i], m_decl.header[i].initial);
    }
    m_detail->load(m_id);
    m_remembered = values();
    applyState();
}

void BillForm::applyState()
{
    const bool open = m_state == 0 && !m_viewOnly;
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_controls[i])
            m_controls[i]->setEnabled(open && !m_decl.header[i].readOnly);
    m_detail->setEditable(open);
    const bool mayWrite = m_id == 0 ? (m_rights.add.isEmpty() || HasRight(m_rights.add))
                                    : (m_rights.change.isEmpty() || HasRight(m_rights.change));
    setCommandEnabled(QStringLiteral("save"), open && mayWrite);
    setCommandEnabled(QStringLiteral("audit"), open && (m_decl.auditRight.isEmpty() || HasRight(m_decl.auditRight)));
    setCommandEnabled(QStringLiteral("unaudit"),
                      m_state != 0 && !m_viewOnly && (m_decl.unauditRight.isEmpty() || HasRight(m_decl.unauditRight)));
    setCommandEnabled(cmd::remove, open && m_id > 0 && (m_rights.remove.isEmpty() || HasRight(m_rights.remove)));
    setCommandEnabled(QStringLiteral("print"), m_id > 0);
}

bool BillForm::save(bool audit)
{
    if (m_state != 0 || m_viewOnly)
        return false;
    const QStringList now = values();
    int bad = -1;
    QString why = checkFields(m_header, now, &bad);
    if (why.isEmpty()) {
        m_detail->dropEmptyRows();
        why = m_detail->validate();
    }
    if (!why.isEmpty()) {
        ShowMessage(this, why);
        if (bad >= 0 && m_controls.value(bad))
            m_controls[bad]->setFocus();
        return false;
    }
    QString columns, assignments;
    if (m_id == 0) {
        const QVariantList ins = insertRequest(m_header, m_decl.table, m_decl.key, now);
        columns = ins.value(1).toString();
        assignments = ins.value(2).toString();
    } else {
        assignments = setList(m_header, now, m_remembered);
    }
    ClearBatch();
    m_detail->buildChangeLists();
    const DetailBatch &b = detailBatch();
    if (m_id > 0 && assignments.isEmpty() && b.insertCount + b.updateCount + b.deleteCount == 0 && !audit) {
        ClearBatch();
        return true; // nothing to save
    }
    QVariant master = billMasterRequest(m_decl, m_id == 0 ? 1 : 2, m_id, columns, assignments, b.insertCount,
                                        b.updateCount, b.deleteCount, audit);
    QVariant ins = requestArray(b.insertStrings()), upd = requestArray(b.updateStrings()),
             del = requestArray(b.deleteStrings());
    const WriteAnswer a =
        callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_EditBill(master, ins, upd, del, res); });
    ClearBatch();
    if (!reportWrite(this, a, kSaveFailed))
        return false;
    if (m_id == 0)
        m_id = a.number(2);
    load();
    setProperty("saved", true);
    return true;
}

bool BillForm::billCall(int op)
{
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({QString::number(m_decl.area >= 0 ? m_decl.area : m_decl.family), QString::number(op),
                                 QString::number(m_decl.kind), QString::number(m_id),
                                 QString::number(clientContext().currentStaffId())});
        return d.AA_NoPassDelBill(in, res);
    });
    return reportWrite(this, a, op == 1 ? kDeleteFailed : kSaveFailed);
}

bool BillForm::unaudit()
{
    if (m_state == 0 || m_id == 0 || m_viewOnly || !billCall(0))
        return false;
    load();
    return true;
}

bool BillForm::deleteBill()
{
    if (m_id == 0 || m_state != 0 || m_viewOnly || !AskYesNo(this, kAskDeleteBill))
        return false;
    if (!billCall(1))
        return false;
    m_id = 0;
    setProperty("saved", true);
    load();
    return true;
}

bool BillForm::canClose()
{
    if (m_state != 0 || m_viewOnly || !isChanged())
        return true;
    switch (AskYesNoCancel(this, kAskSaveChanges)) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

BillRegistrar::BillRegistrar(BillDecl decl)
{
    static std::deque<BillDecl> kept;
    kept.push_back(std::move(decl));
    const BillDecl *d = &kept.back();
    FormInfo info;
    info.formClass = d->formClass;
    info.frame = QStringLiteral("bill");
    info.caption = d->caption;
    info.query = d->query;
    for (const EditorField &f : d->header)
        info.columns << f.field;
    info.columns << d->codeField << d->stateField;
    info.table = d->table;
    info.key = d->key;
    info.fields = d->header;
    info.rightItem = d->rightItem;
    info.testOnly = d->testOnly;
    info.reachedFrom = d->reachedFrom;
    info.factory = [d](const FormRequest &r, QWidget *owner) -> QWidget * {
        return new BillForm(*d, billOpening(r.args), owner);
    };
    registerDeclaredForm(info);
}

} // namespace vendrel::client::frames
