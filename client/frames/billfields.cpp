// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/billfields.h"

namespace vendrel::client::frames {

namespace {

// A bill that lists this field among its pickers loads the box with the id from field and the text
// from display, so both must name columns of the bill's header query.
EditorField lookup(const char *field, const char *label, const char *display)
{
    return {.field = QString::fromUtf8(field),
            .label = QString::fromUtf8(label),
            .kind = FieldKind::Lookup,
            .displayField = QString::fromUtf8(display)};
}

EditorField text(const char *field, const char *label, int maxBytes, const char *tooLong)
{
    // Designated initializers must keep the order in which EditorField declares its members; those
    // left out, such as the kind, take their defaults.
    return {.field = QString::fromUtf8(field),
            .label = QString::fromUtf8(label),
            .maxBytes = maxBytes,
            .omitWhenEmpty = true,
            .tooLongText = QString::fromUtf8(tooLong)};
}

} // namespace

EditorField chargeTypeField() { return lookup("chargetypeid", "结算方式：", "by_chargetype"); }
EditorField invoiceKindField() { return lookup("invoiceid", "发票类别：", "by_invoice"); }
EditorField invoiceNoField() { return text("invoiceno", "发票号码：", 50, "发票号码太长！"); }
// The picker from salesmanBox looks this box up by the name departmentid; under another name it
// would get department 0.
EditorField departmentField() { return lookup("departmentid", "业务部门：", "by_department"); }
EditorField salesmanField() { return lookup("salesmanid", "业务员：", "by_salesman"); }
EditorField remarkField() { return text("remark", "备注：", 100, "备注内容太长！"); }

} // namespace vendrel::client::frames
