// SPDX-License-Identifier: GPL-3.0-or-later
// The classification tree form of the menu entries "客户分类", "厂商/商场分类", "产品分类",
// "项目分类", "知识库分类" and "资产分类" (arguments pickMode, treeKind, caption) and of the
// class fields' "..." buttons in pick mode.
#include "client/frames/categorytree.h"

#include <QToolButton>

namespace vendrel::client::frames {

namespace {
const struct TreeFormRegistrar {
    TreeFormRegistrar()
    {
        FormInfo info;
        info.formClass = QStringLiteral("TForm_AA_Tree");
        info.frame = QStringLiteral("tree");
        info.caption = QStringLiteral("分类");
        info.query = 26;
        info.columns = {QStringLiteral("customertypeid"), QStringLiteral("parentid"), QStringLiteral("name"),
                        QStringLiteral("levelcode"), QStringLiteral("tablecode")};
        info.table = QStringLiteral("aa_customertype");
        info.key = QStringLiteral("customertypeid");
        info.fields = {{.field = QStringLiteral("name"), .maxBytes = 50},
                       {.field = QStringLiteral("tablecode"), .maxBytes = 50}};
        info.rightItem = QStringLiteral("02001");
        info.args = {{QStringLiteral("pickMode"), 0}, {QStringLiteral("treeKind"), 26}};
        info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            const TreeKindInfo *k = treeKindInfo(r.args.value(QStringLiteral("treeKind"), 26).toInt());
            if (!k)
                return nullptr;
            TreeKindInfo kind = *k;
            const QString caption = r.args.value(QStringLiteral("caption")).toString();
            if (!caption.isEmpty())
                kind.caption = caption;
            auto *f = new CategoryTreeForm(kind, r.args.value(QStringLiteral("pickMode")).toInt() != 0, owner);
            if (r.args.value(QStringLiteral("startUpdate")).toBool())
                f->findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->setVisible(true);
            return f;
        };
        registerDeclaredForm(info);
    }
} treeForm;
} // namespace

} // namespace vendrel::client::frames
