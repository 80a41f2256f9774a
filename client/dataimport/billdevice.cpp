// SPDX-License-Identifier: GPL-3.0-or-later
// 从盘点机导入单据明细 (TForm_AA_InToData_Txt1): the counted goods of a stocktaking bill from
// the text file a stocktaking device writes (a line per scanned goods: its barcode and
// counted quantity), over the bill-row import frame; counts only. Page 1 the file's format
// (the barcode's and the quantity's field positions, the separator), the file and the
// counted store; page 2 the rows taken and the failures. Every line is data, named by its
// line number and shown whole in its failure line.
//
// 下一步 reads the file and shows the rows; 完成 takes the rows shown on page 2, and on
// page 1 reads the file as it now stands and closes when the read ran to its end.
#include "client/common/devicefile.h"
#include "client/common/messages.h"
#include "client/dataimport/billrows.h"
#include "client/dataimport/importrun.h"
#include "client/dataimport/importwizard.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vendrel::client::dataimport {

namespace {

const QString kSamePositions = QStringLiteral("条码列位置与数量列位置重复，请重新输入！");
const QString kNoSeparator = QStringLiteral("分隔符号不能为空，请重新输入！");

const BillRowImport::Decl kDecl{
    .formClass = QStringLiteral("TForm_AA_InToData_Txt1"),
    .caption = QStringLiteral("从盘点机导入单据明细"),
    .key = {.noun = QStringLiteral("条码"),
            .goods = QStringLiteral("barcode"),
            .column = QStringLiteral("by_goodsbarcode")},
    .keyTitle = QStringLiteral("条码"),
    .errorList = QStringLiteral("ListView1"),
};

// The window counts only, whatever mode it is given.
QVariantMap countArguments(QVariantMap args)
{
    args.insert(QStringLiteral("mode"), 0);
    return args;
}

class DeviceRowImport : public BillRowImport {
public:
    DeviceRowImport(const QVariantMap &args, QWidget *owner) : BillRowImport(kDecl, countArguments(args), owner)
    {
        m_first = newPage("Panel1");
        auto *g = new QGridLayout(m_first);
        auto *format = new QGroupBox(QStringLiteral("文件格式设置"), m_first);
        format->setObjectName(QStringLiteral("GroupBox1"));
        auto *f = new QGridLayout(format);
        m_barcodeAt = setting(f, 0, "Edit2", QStringLiteral("条码列位置："), QStringLiteral("1"));
        m_quantityAt = setting(f, 1, "Edit3", QStringLiteral("数量列位置："), QStringLiteral("2"));
        m_separator = setting(f, 2, "Edit4", QStringLiteral("分隔符号："), QStringLiteral(","));
        g->addWidget(format, 0, 0, 1, 2);
        addFileRow(g, 1);
        addTemplateLabel(g, 2);
        addStoreRow(g, 3);
        g->setRowStretch(4, 1);
        m_result = newResultPage("Panel2");

        connect(m_barcodeAt, &QLineEdit::editingFinished, this, [this] { leavePosition(m_barcodeAt, 1); });
        connect(m_quantityAt, &QLineEdit::editingFinished, this, [this] { leavePosition(m_quantityAt, 2); });
        connect(m_separator, &QLineEdit::editingFinished, this, [this] { leaveSeparator(); });
        // Enter: 条码列位置 → 数量列位置 → 分隔符号 → the file's "..." (Enter in the file box, as
        // clicked into: the store box, or 完成).
        connect(m_barcodeAt, &QLineEdit::returnPressed, m_quantityAt, [this] { m_quantityAt->setFocus(); });
        connect(m_quantityAt, &QLineEdit::returnPressed, m_separator, [this] { m_separator->setFocus(); });
        connect(m_separator, &QLineEdit::returnPressed, this, [this] { focusFileChoice(); });
        connect(fileBox(), &QLineEdit::returnPressed, this, [this] {
            if (storeBox()->isEnabled())
                storeBox()->setFocus();
            else
                finishButton()->setFocus();
        });

        showFirstPage();
    }

protected:
    void chooseFile() override
    {
        if (ChooseImportFile(this, fileBox(), QStringLiteral("文本文件(*.txt)")).isEmpty())
            return;
        if (storeBox()->isEnabled())
            storeBox()->setFocus();
        else
            cancelButton()->setFocus();
    }

    void next() override
    {
        if (currentPage() != m_first || !readFile())
            return;
        showPage(m_result);
        priorButton()->setEnabled(true);
        nextButton()->setEnabled(false);
    }

    void back() override { showFirstPage(); }

    void finish() override
    {
        if (currentPage() == m_result || readFile())
            accepted();
    }

private:
    QLineEdit *setting(QGridLayout *g, int row, const char *name, const QString &label, const QString &initial)
    {
        auto *edit = new QLineEdit(initial, g->parentWidget());
        edit->setObjectName(QString::fromLatin1(name));
        g->addWidget(new QLabel(label, g->parentWidget()), row, 0);
        g->addWidget(edit, row, 1);
        return edit;
    }

    void showFirstPage()
    {
        showPage(m_first);
        priorButton()->setEnabled(false);
        nextButton()->setEnabled(true);
        finishButton()->setEnabled(true);
    }

    // A position is a whole number from 1; anything else gives the box its default.
    static int position(QLineEdit *box, int fallback)
    {
        bool ok = false;
        int n = box->text().toInt(&ok);
        if (!ok || n < 1)
            n = fallback;
        box->setText(QString::number(n));
        return n;
    }

    // The box left: its position repaired, the same position in both boxes refused.
    bool leavePosition(QLineEdit *box, int fallback)
    {
        if (m_checking)
            return true;
        position(box, fallback);
        if (m_barcodeAt->text() != m_quantityAt->text())
            return true;
        refuse(box, kSamePositions);
        return false;
    }

    bool leaveSeparator()
    {
        if (m_checking || !m_separator->text().isEmpty())
            return true;
        refuse(m_separator, kNoSeparator);
        return false;
    }

    // The message shown once, the focus back in the box (its own loss of focus to the
    // message checks nothing again).
    void refuse(QLineEdit *box, const QString &text)
    {
        m_checking = true;
        ShowMessage(this, text);
        box->setFocus();
        m_checking = false;
    }

    // The settings as a read uses them: the positions repaired, and refused when they
    // are the same, an empty separator refused.
    bool settingsHold()
    {
        position(m_barcodeAt, 1);
        position(m_quantityAt, 2);
        return leavePosition(m_quantityAt, 2) && leaveSeparator();
    }

    bool refuseFile(const QString &why)
    {
        ShowMessage(this, why);
        focusFileChoice();
        return false;
    }

    // The file read whole, every line a row; false when the settings or the file are
    // refused (also a file too large for a device's) or a quantity was no number.
    bool readFile()
    {
        if (!settingsHold() || !fileChosen())
            return false;
        // A NUL in a device file's text would carry to the server in its barcodes.
        const DeviceFile file = readDeviceText(fileBox()->text());
        if (!file.opened)
            return refuseFile(kFileUnreadable);
        if (!file.refusal.isEmpty())
            return refuseFile(file.refusal);
        const QStringList lines = deviceTextLines(file.text);
        const int barcodeAt = m_barcodeAt->text().toInt(), quantityAt = m_quantityAt->text().toInt();
        QVector<ReadRow> rows;
        for (int n = 0; n < lines.size(); ++n) {
            const DeviceLine l = deviceLine(lines[n], m_separator->text(), barcodeAt, quantityAt);
            rows << ReadRow{.number = n + 1, .key = l.barcode, .value = l.quantity, .text = shownText(lines[n])};
        }
        return takeRows(rows);
    }

    QWidget *m_first = nullptr, *m_result = nullptr;
    QLineEdit *m_barcodeAt = nullptr, *m_quantityAt = nullptr, *m_separator = nullptr;
    bool m_checking = false;
};

const frames::DialogRegistrar<DeviceRowImport> registration([] {
    frames::FormInfo info;
    info.formClass = kDecl.formClass;
    info.caption = kDecl.caption;
    info.query = 99;
    info.condition = QStringLiteral(" a.balid=0");
    info.columns = {QStringLiteral("goodsid"), QStringLiteral("qty"), QStringLiteral("accqty")};
    info.args = {{QStringLiteral("mode"), 0}};
    info.reachedFrom = QStringLiteral("TForm_ST_Bal, TForm_ST_Bal_Edit1");
    return info;
}());

} // namespace

} // namespace vendrel::client::dataimport
