/*
 * Shows a finished layout one page at a time and prints or exports it from a toolbar. The buttons,
 * shortcuts, page box and zoom list lead to setPage, setZoom or fitWidth, which change the
 * zero-based page index or the zoom factor and end in render, where the page image is drawn anew.
 * Printing and exporting work from the laid-out report and not from the image on screen, so the
 * zoom has no effect on them.
 */
#include "preview.h"

#include "messagebox.h"
#include "render.h"

#include "common/filename.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vendrel::report {

PreviewDialog::PreviewDialog(const LaidReport &report, const QString &title, QWidget *parent)
    : QDialog(parent), m_report(report), m_title(title)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - ") + title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(900, 760);

    auto *bar = new QToolBar(this);
    bar->addAction(QStringLiteral("打印"), this, &PreviewDialog::printReport)->setShortcut(QKeySequence::Print);
    bar->addAction(QStringLiteral("导出PDF"), this, &PreviewDialog::exportPdf);
    bar->addAction(QStringLiteral("导出图片"), this, &PreviewDialog::exportImages);
    bar->addSeparator();
    bar->addAction(QStringLiteral("首页"), this, [this] { setPage(0); });
    bar->addAction(QStringLiteral("上页"), this, [this] { setPage(m_page - 1); })->setShortcut(Qt::Key_PageUp);
    m_pageBox = new QSpinBox(this);
    // The box counts from 1 while m_page counts from 0. An empty report still gets the range 1 to
    // 1.
    m_pageBox->setRange(1, std::max<int>(1, int(m_report.pages.size())));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(QStringLiteral(" / %1 ").arg(m_report.pages.size()), this);
    bar->addWidget(m_pageCount);
    bar->addAction(QStringLiteral("下页"), this, [this] { setPage(m_page + 1); })->setShortcut(Qt::Key_PageDown);
    bar->addAction(QStringLiteral("末页"), this, [this] { setPage(int(m_report.pages.size()) - 1); });
    bar->addSeparator();
    m_zoomBox = new QComboBox(this);
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // The value 0 marks the page width entry: the handler below takes any value above 0 as a zoom
    // factor and otherwise calls fitWidth.
    m_zoomBox->addItem(QStringLiteral("页宽"), 0.0);
    m_zoomBox->setCurrentIndex(2);
    bar->addWidget(m_zoomBox);
    bar->addAction(QStringLiteral("放大"), this, [this] { setZoom(m_zoom * 1.25); })->setShortcut(QKeySequence::ZoomIn);
    bar->addAction(QStringLiteral("缩小"), this, [this] { setZoom(m_zoom / 1.25); })->setShortcut(QKeySequence::ZoomOut);
    bar->addSeparator();
    bar->addAction(QStringLiteral("关闭"), this, &QDialog::accept);

    m_view = new QLabel(this);
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar);
    lay->addWidget(m_scroll, 1);

    // Typing 3 in the box asks for index 2.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setPage(v - 1); });
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const double z = m_zoomBox->itemData(i).toDouble();
        if (z > 0)
            setZoom(z);
        else
            fitWidth();
    });
    // The first page is drawn directly, because setPage returns without drawing when the index
    // does not change.
    render();
}

void PreviewDialog::setPage(int index)
{
    // The buttons pass m_page - 1 or m_page + 1 unchecked and rely on this clamp: on the last of 5
    // pages, index 5 becomes 4 and nothing is redrawn. For an empty report the inner max keeps the
    // upper bound at 0, as std::clamp needs bounds in order.
    index = std::clamp(index, 0, std::max(0, int(m_report.pages.size()) - 1));
    if (index == m_page)
        return;
    m_page = index;
    render();
}

void PreviewDialog::setZoom(double zoom)
{
    // Repeated steps of 1.25 stop here: 7.5 enlarged once would be 9.375 and becomes 8.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    render();
}

// Sets the zoom once from the present viewport width; resizing the window later does not call it
// again. At zoom 1 a millimetre takes 96 / 25.4 pixels, so a 210 mm page is about 794 wide, and a
// viewport of 900 less the margin of 24 gives a zoom of about 1.10.
void PreviewDialog::fitWidth()
{
    const double avail = m_scroll->viewport()->width() - 24;
    setZoom(avail / (m_report.pageWidth() * 96 / 25.4));
}

void PreviewDialog::render()
{
    // The box follows m_page however the page was changed. Without the blocker, setValue would
    // emit valueChanged and call setPage again from inside the drawing.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_page + 1);
    if (m_report.pages.isEmpty()) {
        m_view->setText(QStringLiteral("（空报表）"));
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Resolution in device pixels: zoom 1.5 on a screen with ratio 2 asks for 288 dpi, which keeps
    // the page sharp there.
    const double dpi = 96 * m_zoom * ratio;
    QImage img = renderPageImage(m_report, m_page, dpi, true);
    // A page too large for an image at this zoom comes at a lower resolution; it still shows at the zoom's size.
    const double drawn = img.dotsPerMeterX() * 0.0254;
    // If 288 dpi was asked for at ratio 2 but 144 drawn, the ratio becomes 1: half the pixels,
    // each shown twice as large, fill the same space. The one per cent of slack is for the image
    // storing whole dots per metre, which rarely gives back the exact dpi.
    img.setDevicePixelRatio(drawn < dpi * 0.99 ? ratio * drawn / dpi : ratio);
    m_view->setPixmap(QPixmap::fromImage(img));
}

// Answers true only when the pages were printed. Cancelling the dialog answers false without a
// message and leaves m_error and m_printed as they were.
bool PreviewDialog::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    const ReportTemplate &t = *m_report.tpl;
    if (!t.print.printer.isEmpty())
        printer.setPrinterName(t.print.printer);
    // The template's printer, copies and page are set before the dialog opens, so it starts from
    // them and the user can still change them. A copy count of 0 or less becomes 1.
    printer.setCopyCount(std::max(1, t.print.copies));
    setupPrinterPage(t, printer);
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, int(m_report.pages.size()));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    QString err;
    if (!printPages(m_report, printer, &err)) {
        m_error = err;
        report::showInformation(this, QStringLiteral("打印失败：") + err);
        return false;
    }
    m_printed = true;
    return true;
}

bool PreviewDialog::exportPdf()
{
    const QString path =
        getSaveFileName(this, QStringLiteral("导出PDF"), fileNameFromText(m_title, QStringLiteral(".pdf")),
                        QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    QString err;
    // The namespace is needed: inside the class, plain exportPdf names this method and hides the
    // free function. The same goes for exportImages below.
    if (!report::exportPdf(m_report, path, m_title, &err)) {
        report::showInformation(this, QStringLiteral("导出失败：") + err);
        return false;
    }
    return true;
}

bool PreviewDialog::exportImages()
{
    const QString png = QStringLiteral("PNG (*.png)"), jpeg = QStringLiteral("JPEG (*.jpg)");
    QString filter;
    const QString chosen =
        getSaveFileName(this, QStringLiteral("导出图片"), fileNameFromText(m_title, QStringLiteral(".png")),
                        png + QStringLiteral(";;") + jpeg, &filter);
    if (chosen.isEmpty())
        return false;
    // A name typed without a suffix takes the one of the chosen kind.
    QString path = chosen;
    // Only a name with no suffix at all is completed: "bill" becomes "bill.png", but "bill.v2"
    // already has the suffix "v2" and stays. Any filter other than the JPEG one, an empty one
    // included, gives PNG.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png");
    // The dialog asked before replacing the file it was given; the files named here
    // (the suffix added, or a page number for each page) are replaced only when the
    // user says so.
    const QStringList files = imageFileNames(path, int(m_report.pages.size()));
    const bool replaces =
        std::any_of(files.begin(), files.end(), [&](const QString &f) { return f != chosen && QFileInfo::exists(f); });
    // One question covers all the files, and it comes before the first is written, so an answer
    // other than Yes leaves the existing ones untouched.
    if (replaces && askQuestion(this, QStringLiteral("文件已存在，是否覆盖？"), QMessageBox::Yes | QMessageBox::No) !=
                        QMessageBox::Yes)
        return false;
    QString err;
    if (!report::exportImages(m_report, path, 200, nullptr, &err)) {
        report::showInformation(this, QStringLiteral("导出失败：") + err);
        return false;
    }
    return true;
}

} // namespace vendrel::report
