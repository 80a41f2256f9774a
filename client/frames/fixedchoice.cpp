// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/fixedchoice.h"

#include "client/common/datagrid.h"
#include "client/frames/framecore.h"

#include <QDialog>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace vendrel::client::frames {
namespace {

// Turns a FixedChoiceDecl into a registered form that shows the choices as rows and hands back the
// one picked. The registrar moves the declaration into shared read-only storage, which the factory
// and each dialog it makes keep alive. The dialog holds the chosen row in a dynamic property
// instead of a member: moving in the grid writes it, and confirming reads it back. The caller
// reads the result from those properties, with the confirmed flag telling a choice from a mere
// move.
const QColor kEvenRow(0xEE, 0xF8, 0xF8); // F8F8EE

class FixedChoiceDialog : public QDialog {
public:
    FixedChoiceDialog(std::shared_ptr<const FixedChoiceDecl> decl, QWidget *owner)
        : QDialog(owner), m_decl(std::move(decl)), m_grid(new QTableWidget(int(m_decl->choices.size()), 2, this))
    {
        setObjectName(m_decl->formClass);
        setWindowTitle(m_decl->caption);
        // setProperty takes a plain char pointer, so these named arrays keep the bytes alive for
        // the calls; the handler below copies its array because it outlives the constructor.
        const QByteArray confirmed = m_decl->confirmedProperty.toLatin1();
        const QByteArray chosen = m_decl->chosenProperty.toLatin1();
        setProperty(confirmed.constData(), false);
        setProperty(chosen.constData(), m_decl->startOnFirst ? 1 : 0);
        m_grid->setObjectName(QStringLiteral("StringGrid1"));
        m_grid->setToolTip(QStringLiteral("双击选择结算类别"));
        m_grid->setHorizontalHeaderLabels({QStringLiteral("序"), m_decl->title});
        m_grid->verticalHeader()->hide();
        m_grid->setColumnWidth(0, 25);
        m_grid->setColumnWidth(1, 180);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        leaveRowsAtTheirEnds(m_grid);
        m_grid->setStyleSheet(QStringLiteral("QTableWidget { selection-background-color: rgb(49, 106, 197); "
                                             "selection-color: white; }"));
        QFont bold = m_grid->font();
        bold.setBold(true);
        for (int r = 0; r < m_decl->choices.size(); ++r) {
            m_grid->setRowHeight(r, 30);
            auto *number = new QTableWidgetItem(QString::number(r + 1));
            number->setTextAlignment(Qt::AlignCenter);
            number->setBackground(palette().button());
            auto *choice = new QTableWidgetItem(m_decl->choices[r]);
            choice->setTextAlignment(Qt::AlignCenter);
            choice->setFont(bold);
            // Rows count from 1 here, so the first tinted row is index 1, the one numbered 2.
            if ((r + 1) % 2 == 0)
                choice->setBackground(kEvenRow);
            m_grid->setItem(r, 0, number);
            m_grid->setItem(r, 1, choice);
        }
        // The handler is connected only after this, so the start row does not reach it; the chosen
        // property was already set to 1 above for that case.
        if (m_decl->startOnFirst && !m_decl->choices.isEmpty())
            m_grid->setCurrentCell(0, 1);
        else
            m_grid->setCurrentCell(-1, -1);
        connect(m_grid, &QTableWidget::currentCellChanged, this, [this, chosen](int row) {
            // The index is -1 when the grid loses its current cell; the last chosen row then
            // stays. Index 2 is stored as 3, which leaves 0 free to mean no choice.
            if (row >= 0)
                setProperty(chosen.constData(), row + 1);
        });
        // Only a data row chosen confirms: a double click elsewhere chooses nothing.
        connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });
        // Enter on the row the arrows reached takes it as a double click does: the
        // keyboard's only way to choose.
        m_grid->installEventFilter(this);
        (new QVBoxLayout(this))->addWidget(m_grid);
        resize(230, 160);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_grid && e->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(e);
            // Enter on the number pad carries KeypadModifier, so that bit is masked out before the
            // test; with Ctrl, Shift or Alt the key goes on to the normal handling.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                choose();
                return true;
            }
        }
        return QDialog::eventFilter(o, e);
    }

private:
    void choose()
    {
        const int row = property(m_decl->chosenProperty.toLatin1().constData()).toInt();
        if (row < 1)
            return;
        // The flag is set before the hook runs, so the hook finds a confirmed dialog and can add
        // its results; accept() comes last because it closes the dialog and the caller reads the
        // properties after it.
        setProperty(m_decl->confirmedProperty.toLatin1().constData(), true);
        if (m_decl->confirmed)
            m_decl->confirmed(*this, row);
        setProperty("saved", true);
        accept();
    }

    std::shared_ptr<const FixedChoiceDecl> m_decl;
    QTableWidget *m_grid;
};

} // namespace

FixedChoiceRegistrar::FixedChoiceRegistrar(FixedChoiceDecl decl)
{
    auto kept = std::make_shared<const FixedChoiceDecl>(std::move(decl));
    FormInfo info;
    info.formClass = kept->formClass;
    info.frame = QStringLiteral("dialog");
    info.caption = kept->caption;
    info.reachedFrom = kept->reachedFrom;
    // The shared pointer is captured by value because the registrar's parameter is gone by the
    // time a form is opened.
    info.factory = [kept](const FormRequest &, QWidget *owner) -> QWidget * {
        return new FixedChoiceDialog(kept, owner);
    };
    registerDeclaredForm(info);
}

} // namespace vendrel::client::frames
