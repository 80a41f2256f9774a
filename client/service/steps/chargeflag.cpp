// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_Chargeflag_Select1 (选择结算方式): three fixed rows 保外 / 保内 / 免费; the
// current row starts on the first; a double click confirms. Properties "Picked" and
// "PickedRow" (1 to 3; the caller stores PickedRow − 1 as the line's charge flag).
// Hand-written: a fixed grid of three rows fits no frame.
#include "client/frames/framecore.h"

#include <QFont>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendrel::client::steps {
namespace {

const QStringList kFlags = {QStringLiteral("保外"), QStringLiteral("保内"), QStringLiteral("免费")};
const QColor kEvenRow(0xEE, 0xF8, 0xF8); // F8F8EE

class ChargeFlagChooser : public QDialog {
public:
    explicit ChargeFlagChooser(QWidget *owner) : QDialog(owner), m_grid(new QTableWidget(3, 2, this))
    {
        setObjectName(QStringLiteral("TForm_AA_Chargeflag_Select1"));
        setWindowTitle(QStringLiteral("选择结算方式"));
        setProperty("Picked", false);
        setProperty("PickedRow", 1);
        m_grid->setObjectName(QStringLiteral("StringGrid1"));
        m_grid->setToolTip(QStringLiteral("双击选择结算类别"));
        m_grid->setHorizontalHeaderLabels({QStringLiteral("序"), QStringLiteral("结算方式")});
        m_grid->verticalHeader()->hide();
        m_grid->setColumnWidth(0, 25);
        m_grid->setColumnWidth(1, 180);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QFont bold = m_grid->font();
        bold.setBold(true);
        for (int r = 0; r < kFlags.size(); ++r) {
            m_grid->setRowHeight(r, 30);
            auto *number = new QTableWidgetItem(QString::number(r + 1));
            number->setTextAlignment(Qt::AlignCenter);
            number->setBackground(palette().button());
            auto *flag = new QTableWidgetItem(kFlags[r]);
            flag->setTextAlignment(Qt::AlignCenter);
            flag->setFont(bold);
            if ((r + 1) % 2 == 0)
                flag->setBackground(kEvenRow);
            m_grid->setItem(r, 0, number);
            m_grid->setItem(r, 1, flag);
        }
        m_grid->setCurrentCell(0, 1);
        connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
            if (row >= 0)
                setProperty("PickedRow", row + 1);
        });
        connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
            setProperty("Picked", true);
            setProperty("saved", true);
            accept();
        });
        (new QVBoxLayout(this))->addWidget(m_grid);
        resize(230, 160);
    }

private:
    QTableWidget *m_grid;
};

const struct Registration {
    Registration()
    {
        frames::FormInfo info;
        info.formClass = QStringLiteral("TForm_AA_Chargeflag_Select1");
        info.frame = QStringLiteral("dialog");
        info.caption = QStringLiteral("选择结算方式");
        info.reachedFrom = QStringLiteral("the work-order lines of TForm_AA_Dispatch and TForm_AA_Dispatch_Edit1");
        info.factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new ChargeFlagChooser(owner); };
        frames::registerDeclaredForm(info);
    }
} registration;

} // namespace
} // namespace vendrel::client::steps
