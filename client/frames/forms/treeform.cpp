// SPDX-License-Identifier: GPL-3.0-or-later
// The classification tree form of the menu entries "客户分类", "厂商/商场分类", "产品分类",
// "项目分类", "知识库分类" and "资产分类" (arguments pickMode, treeKind, keyField,
// tableName, caption) and of the class fields' "..." buttons and the batch class
// updates in pick mode (showStartUpdate shows "开始更新").
#include "client/frames/categorytree.h"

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
        // The tree kind decides the table and key (no form for another kind);
        // tableName and keyField only select one of the six trees when no kind is given.
        info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            const QVariantMap &a = r.args;
            if (a.contains(QStringLiteral("treeKind")) && !treeKindInfo(a.value(QStringLiteral("treeKind")).toInt()))
                return nullptr;
            auto *f = new CategoryTreeForm(*treeKindInfo(26), a.value(QStringLiteral("pickMode")).toBool(), owner);
            if (!a.contains(QStringLiteral("treeKind"))) {
                f->setKeyField(a.value(QStringLiteral("keyField")).toString());
                f->setTableName(a.value(QStringLiteral("tableName")).toString());
            }
            f->setTreeKind(a.value(QStringLiteral("treeKind"), f->treeKind()).toInt());
            const QString caption = a.value(QStringLiteral("caption"), r.caption).toString();
            if (!caption.isEmpty())
                f->setWindowTitle(caption);
            f->setShowStartUpdate(a.value(QStringLiteral("showStartUpdate")).toBool() ||
                                  a.value(QStringLiteral("startUpdate")).toBool());
            return f;
        };
        registerDeclaredForm(info);

        // The node editor, opened by the tree form: arguments treeKind, nodeEditMode (0
        // sibling, 1 child, 2 modify), parentId and parentText, and for a modify nodeId,
        // name, code and oldLevelcode; property "saved" after a save.
        FormInfo node;
        node.formClass = QStringLiteral("TForm_AA_Tree_Edit");
        node.frame = QStringLiteral("editor");
        node.caption = QStringLiteral("分类资料");
        node.args = {{QStringLiteral("treeKind"), 28}, {QStringLiteral("nodeEditMode"), 1}};
        node.reachedFrom = QStringLiteral("TForm_AA_Tree");
        node.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            const QVariantMap &a = r.args;
            const TreeKindInfo *k = treeKindInfo(a.value(QStringLiteral("treeKind")).toInt());
            const int mode = a.value(QStringLiteral("nodeEditMode")).toInt();
            if (!k || mode < TreeNodeEditor::Sibling || mode > TreeNodeEditor::Modify)
                return nullptr;
            TreeNodeEditor::Node n;
            n.id = a.value(QStringLiteral("nodeId")).toLongLong();
            n.parentId = a.value(QStringLiteral("parentId"), -1).toLongLong();
            n.parentText = a.value(QStringLiteral("parentText")).toString();
            n.name = a.value(QStringLiteral("name")).toString();
            n.code = a.value(QStringLiteral("code")).toString();
            n.levelcode = a.value(QStringLiteral("oldLevelcode")).toString();
            return new TreeNodeEditor(*k, TreeNodeEditor::Mode(mode), n, owner);
        };
        registerDeclaredForm(node);
    }
} treeForm;
} // namespace

} // namespace vendrel::client::frames
