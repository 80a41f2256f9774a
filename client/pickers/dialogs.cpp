// SPDX-License-Identifier: GPL-3.0-or-later
// Two small dialogs other areas open by form class:
// - TForm_AA_ShowBillInfo, the batch result dialog of the frames: arguments
//   "succeeded" and "failed" (the lines of the two lists) and "report" (true: the
//   report use, caption "提示" and "退出(&C)" alone; else the question "是否继续当前操作？"
//   with "是(&O)"/"否(&C)"); property "confirmed" after it closed.
// - TForm_AA_Servicetype_Select1 (选择服务方式), the service mode of a contract's device
//   row: three fixed rows 全免 / 免材料费 / 免服务费; a double click on a row confirms;
//   properties "confirmed" and "chosenRow" (1 to 3; the caller stores chosenRow − 1,
//   also given as "serviceType"). Hand-written: a fixed grid of three rows fits no
//   frame.
#include "client/frames/batch.h"
#include "client/frames/framecore.h"

#include <QFont>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vendrel::client::frames {
namespace {

const QStringList kServiceModes = {QStringLiteral("全免"), QStringLiteral("免材料费"), QStringLiteral("免服务费")};
const QColor kEvenRow(238, 248, 248);

class ServiceModeChooser : public QDialog {
public:
    explicit ServiceModeChooser(QWidget *owner) : QDialog(owner), m_grid(new QTableWidget(3, 2, this))
    {
        setObjectName(QStringLiteral("TForm_AA_Servicetype_Select1"));
        setWindowTitle(QStringLiteral("选择服务方式"));
        setProperty("confirmed", false);
        setProperty("chosenRow", 0);
        m_grid->setObjectName(QStringLiteral("StringGrid1"));
        m_grid->setToolTip(QStringLiteral("双击选择结算类别"));
        m_grid->setHorizontalHeaderLabels({QStringLiteral("序"), QStringLiteral("服务方式")});
        m_grid->verticalHeader()->hide();
        m_grid->setColumnWidth(0, 25);
        m_grid->setColumnWidth(1, 180);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setStyleSheet(QStringLiteral("QTableWidget { selection-background-color: rgb(49, 106, 197); "
                                             "selection-color: white; }"));
        QFont bold = m_grid->font();
        bold.setBold(true);
        for (int r = 0; r < kServiceModes.size(); ++r) {
            m_grid->setRowHeight(r, 30);
            auto *number = new QTableWidgetItem(QString::number(r + 1));
            number->setTextAlignment(Qt::AlignCenter);
            number->setBackground(palette().button());
            auto *mode = new QTableWidgetItem(kServiceModes[r]);
            mode->setTextAlignment(Qt::AlignCenter);
            mode->setFont(bold);
            if ((r + 1) % 2 == 0)
                mode->setBackground(kEvenRow);
            m_grid->setItem(r, 0, number);
            m_grid->setItem(r, 1, mode);
        }
        m_grid->setCurrentCell(-1, -1);
        connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
            if (row >= 0)
                setProperty("chosenRow", row + 1); // the title row counts as row 0
        });
        // Only a data row chosen confirms: a double click elsewhere chooses nothing.
        connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
            const int chosen = property("chosenRow").toInt();
            if (chosen < 1)
                return;
            setProperty("confirmed", true);
            setProperty("serviceType", chosen - 1);
            setProperty("saved", true);
            accept();
        });
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(m_grid);
        resize(230, 160);
    }

private:
    QTableWidget *m_grid;
};

const struct DialogsRegistrar {
    DialogsRegistrar()
    {
        // Not in the walker's catalogue: the dialog closes only by its buttons, which
        // the walker's close would not press.
        FormRegistry::registerForm(
            QStringLiteral("TForm_AA_ShowBillInfo"), [](const FormRequest &r, QWidget *owner) -> QWidget * {
                const bool report = r.args.value(QStringLiteral("report")).toBool();
                auto *d =
                    new BatchResultDialog(report ? BatchResultDialog::Use::Report : BatchResultDialog::Use::Question,
                                          r.args.value(QStringLiteral("succeeded")).toStringList(),
                                          r.args.value(QStringLiteral("failed")).toStringList(), owner);
                d->setProperty("confirmed", false);
                return d;
            });

        FormInfo mode;
        mode.formClass = QStringLiteral("TForm_AA_Servicetype_Select1");
        mode.frame = QStringLiteral("dialog");
        mode.caption = QStringLiteral("选择服务方式");
        mode.reachedFrom = QStringLiteral("the device rows of the draft contracts");
        mode.factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new ServiceModeChooser(owner); };
        registerDeclaredForm(mode);
    }
} dialogs;

} // namespace
} // namespace vendrel::client::frames
