// SPDX-License-Identifier: GPL-3.0-or-later
// What the catalogues of this area share: search conditions in which typed % and _
// match themselves, the tree of the machine types in use that lists and choosers of
// models and troubles filter by, and the code of a record that the server may draw.
#pragma once

#include "client/frames/framecore.h"

#include <QStringList>
#include <initializer_list>

namespace vendrel::client::catalogues {

// "column like '%text%' escape '\'" over a text quoted and escaped by likeText.
inline QString like(const QString &column, const QString &text)
{
    return column + QStringLiteral(" like '%") + text + QStringLiteral("%'") + frames::kLikeEscape;
}

// The text in any of the columns: "c1 like ... or c2 like ...".
inline QString likeAny(std::initializer_list<const char *> columns, const QString &text)
{
    QStringList any;
    for (const char *c : columns)
        any << like(QString::fromLatin1(c), text);
    return any.join(QStringLiteral(" or "));
}

// The tree of the machine types in use (query 48) at a list's left: a type selects its
// rows ("a.repairtypeid=…"), and 新增 proposes it.
inline frames::PagedListDecl withMachineTypeTree(frames::PagedListDecl d)
{
    d.listTree = {.query = 48,
                  .condition = QStringLiteral(" a.useflag=0"),
                  .idField = QStringLiteral("repairtypeid"),
                  .nodeCondition = QStringLiteral("a.repairtypeid=%1"),
                  .caption = QStringLiteral("机器类别")};
    d.treeDefault = QStringLiteral("repairtypeid");
    return d;
}

// The code (编号) of a record that the server numbers while 系统默认编号 is ticked: a
// blank code counts as empty; the insert tests it for duplicates.
inline QVector<frames::EditorField> codeFields()
{
    using frames::EditorField;
    using frames::FieldKind;
    return {{.field = QStringLiteral("tablecode"),
             .label = QStringLiteral("编号："),
             .maxBytes = 50,
             .required = true,
             .blankIsEmpty = true,
             .unique = true,
             .omitWhenEmpty = true,
             .emptyText = QStringLiteral("编号不能为空！"),
             .tooLongText = QStringLiteral("编号太长，请重新输入！")},
            {.field = QStringLiteral("autonumber"),
             .label = QStringLiteral("系统默认编号"),
             .kind = FieldKind::Check,
             .initial = QStringLiteral("-1"),
             .local = true}};
}

} // namespace vendrel::client::catalogues
