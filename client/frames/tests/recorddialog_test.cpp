// SPDX-License-Identifier: GPL-3.0-or-later
// The common ground of the hand-written record dialogs without a server: a save written
// into the caller's rows leaves the saved record the list's current row, also in a list
// sorted by a title click, where the saved values move the row.
#include "client/common/rowset.h"
#include "client/frames/recorddialog.h"
#include "frametest.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

// A hand-written editor of one name: a save goes straight into the caller's rows (the
// server's part is not what is tested here), a new record under the next free id.
class NameDialog : public RecordDialog {
public:
    NameDialog(RowSet *rows, int editMode) : RecordDialog(rows, editMode, nullptr)
    {
        auto *outer = new QHBoxLayout(this);
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("name"));
        outer->addWidget(m_name);
        addSideButtons(outer);
    }
    bool isChanged() const override { return m_name->text() != m_shown; }
    bool saveRecord(int mode) override
    {
        const qint64 id = mode == 0 ? m_rows->rowCount() + 1 : m_rows->fieldValue(u"id").toLongLong();
        writeIntoCallerRow(mode, {{QStringLiteral("id"), id}, {QStringLiteral("name"), m_name->text()}});
        showAfterSave(mode);
        return true;
    }

protected:
    void prepare() override { setSaveRights(true, true); }
    void showRecord(int mode) override
    {
        if (mode == 1)
            m_name->setText(m_rows->fieldValue(u"name").toString());
        if (mode == 0)
            m_name->clear();
        m_shown = m_name->text();
    }

private:
    QLineEdit *m_name;
    QString m_shown;
};

// b, c, d, e (ids 1 to 4), sorted by name.
void sortedNames(RowSet &rows)
{
    rows.setFields(
        {{QStringLiteral("id"), vendrel::FieldType::Integer}, {QStringLiteral("name"), vendrel::FieldType::String}});
    qint64 id = 0;
    for (const char *n : {"b", "c", "d", "e"})
        rows.appendRow({++id, QString::fromLatin1(n)});
    rows.acceptChanges();
    rows.sortBy(rows.fieldIndex(u"name"), Qt::AscendingOrder);
}

} // namespace

// 保存退出 of a renamed record, 保存新增 of a record that sorts first, and 后一记录 after a
// change saved on the question: the list's current row is the record just saved (and
// the step goes on from it), never the row that came to stand at its old place.
TEST(RecordDialogRows, TheSavedRecordStaysCurrentInASortedList)
{
    struct Case {
        const char *what;
        int editMode;
        const char *button;
        const char *typed;
        qint64 currentId;
        QStringList names; // the list in its sorted order afterwards
    } cases[] = {
        {"保存退出 moves the row to the end", 1, "BitBtn2", "z", 2, {"b", "d", "e", "z"}},
        {"保存新增 sorts the new row first", 0, "BitBtn1", "a", 5, {"a", "b", "c", "d", "e"}},
        {"后一记录 after saving on the question", 1, "SpeedButton2", "z", 2, {"b", "d", "e", "z"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RowSet rows;
        sortedNames(rows);
        rows.setCurrentRow(1); // c
        Headless h;
        h.answers = {QMessageBox::Yes};
        NameDialog d(&rows, c.editMode);
        d.show();
        d.findChild<QLineEdit *>(QStringLiteral("name"))->setText(QString::fromLatin1(c.typed));
        press(&d, QString::fromLatin1(c.button));
        EXPECT_EQ(column(rows, QStringLiteral("name")), c.names);
        EXPECT_EQ(rows.fieldValue(u"id").toLongLong(), c.currentId);
        EXPECT_FALSE(rows.hasChanges());
        if (d.isVisible())
            EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("name"))->text(),
                      c.editMode == 0 ? QString() : rows.fieldValue(u"name").toString());
    }
}
