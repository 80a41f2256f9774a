// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/repair/deskpickers.h"

#include "client/common/textutil.h"
#include "client/frames/framecore.h"

#include <QFormLayout>
#include <QLabel>

namespace vendrel::client::repair {

using frames::PickerCombo;
using frames::PickerProfile;

// Builds the lookup profiles for the repair dialogs and the row of three header boxes that uses
// them. Each profile holds the query, the id column, the condition to search with and the message
// for an entry that does not exist. The salesman profile asks for the department whenever it
// builds its condition, so the two boxes stay linked without a stored copy of the id.
PickerProfile trafficProfile()
{
    PickerProfile p = PickerProfile::oneColumn(7, QStringLiteral("trafficid"), QStringLiteral("该货运方式不存在，请重新选择！"));
    p.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%')");
    return p;
}

PickerProfile departmentProfile()
{
    return PickerProfile::oneColumn(25, QStringLiteral("departmentid"), QStringLiteral("该业务部门不存在，请重新选择！"));
}

PickerProfile salesmanProfile(std::function<qint64()> department)
{
    // The condition has three cases. Typed text searches the salesmen in use, within the
    // department if there is one. A chosen id is looked up alone: id 12 gives "(a.staffid=12)",
    // without department or useflag, so an existing choice is still found after either has
    // changed. With neither, the whole list is offered, narrowed by " and a.departmentid=4" for
    // department 4.
    PickerProfile p = PickerProfile::staff(QStringLiteral("a.useflag=0 and a.salesman=1"),
                                           QStringLiteral("该业务员不存在，请重新选择！"));
    p.idColumn = QStringLiteral("a.staffid");
    p.condition = [department](const QString &typed, qint64 chosen) {
        const qint64 d = department ? department() : 0;
        const QString inDepartment = d > 0 ? QStringLiteral(" and a.departmentid=") + QString::number(d) : QString();
        if (!typed.isEmpty()) {
            return frames::likeFilled(QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode "
                                                     "like '%%1%') and a.salesman=1 and a.useflag=0"),
                                      typed) +
                   inDepartment;
        }
        if (chosen != 0)
            return QStringLiteral("(a.staffid=") + QString::number(chosen) + QLatin1Char(')');
        return QStringLiteral(" a.useflag=0 and a.salesman=1") + inDepartment;
    };
    return p;
}

PickerProfile qcProfile()
{
    PickerProfile p =
        PickerProfile::staff(QStringLiteral("a.useflag=0 and a.qc=1"), QStringLiteral("该业务员不存在，请重新选择！"));
    p.idColumn = QStringLiteral("a.staffid");
    p.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like '%%1%')");
    return p;
}

HeaderBoxes addHeaderBoxes(QWidget *parent, QFormLayout *form, std::function<QWidget *()> afterSalesman)
{
    HeaderBoxes b;
    b.traffic = new PickerCombo(trafficProfile(), parent);
    b.traffic->setObjectName(QStringLiteral("BoxTraffic"));
    b.department = new PickerCombo(departmentProfile(), parent);
    b.department->setObjectName(QStringLiteral("BoxDepartment"));
    // The lambdas capture the plain pointers and not b, which is a local variable and gone once
    // this function returns.
    PickerCombo *department = b.department;
    b.salesman = new PickerCombo(salesmanProfile([department] { return department->chosenId(); }), parent);
    b.salesman->setObjectName(QStringLiteral("BoxSalesman"));
    form->addRow(new QLabel(QStringLiteral("货运方式："), parent), b.traffic);
    form->addRow(new QLabel(QStringLiteral("业务部门："), parent), b.department);
    form->addRow(new QLabel(QStringLiteral("业务员："), parent), b.salesman);
    PickerCombo *salesman = b.salesman;
    b.traffic->setNextField([department] { return department; });
    b.department->setNextField([salesman] { return salesman; });
    b.salesman->setNextField(std::move(afterSalesman));
    // Passing department as the context object ends the connection when that box is destroyed, so
    // the lambda cannot reach a deleted widget.
    QObject::connect(b.salesman, &PickerCombo::picked, department, [department, salesman] {
        const QVariantMap row = salesman->chosenRow();
        department->setChosen(row.value(QStringLiteral("departmentid")).toLongLong(),
                              row.value(QStringLiteral("by_department")).toString());
    });
    return b;
}

} // namespace vendrel::client::repair
