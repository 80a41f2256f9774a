// The preview window: the laid-out pages at a zoom, page by page, with printing and
// export to PDF and images.
#pragma once

#include "layout.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace vendrel::report {

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(const LaidReport &report, const QString &title, QWidget *parent = nullptr);

    int pageIndex() const { return m_page; }
    double zoom() const { return m_zoom; }
    void setPage(int index);
    void setZoom(double zoom); // 1.0 = real size on a 96 dpi screen
    // Set when the user printed from the preview; false with the reason when that failed.
    bool printed() const { return m_printed; }
    QString lastError() const { return m_error; }

public slots:
    bool printReport();   // print dialog, then the printer
    bool exportPdf();     // asks for a file name
    bool exportImages();  // asks for a file name

private:
    void render();
    void fitWidth();

    const LaidReport &m_report;
    QString m_title;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_printed = false;
    QString m_error;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoomBox = nullptr;
};

} // namespace vendrel::report
