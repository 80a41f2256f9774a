// The report designer: opens a template, shows its bands on the page, lets the user
// place, move and resize objects, edit their properties and expressions, bind fields of
// the data sets, preview with the job's data and save the template back to its file.
// Templates hold expressions only, never scripts.
#pragma once

#include "print/engine/data.h"
#include "print/engine/template.h"

#include <QDateTime>
#include <QDialog>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <functional>

class QGraphicsScene;
class QGraphicsView;
class QTreeWidget;
class QTreeWidgetItem;
class QFormLayout;
class QWidget;
class QLabel;

namespace vendrel::report {

// The bound of the designer's preview, as a print's: at most maxPages pages (0: none),
// and the data sets whose rows were cut at what the template's pages can show (the
// print job reads no more), which a preview would show incompletely.
struct PreviewBound {
    int maxPages = 0;
    QStringList cutDataSets;
};

class DesignerDialog : public QDialog {
    Q_OBJECT
public:
    // path: the file that "保存" writes; data: the job's data sets (fields to bind, the
    // preview), may be null; clock: what the preview's print date and time are read
    // from (unset: the system's clock); bound: what the preview may show, past which it
    // tells the bound as a print does.
    DesignerDialog(const QString &path, const ReportTemplate &t, const ReportData *data, QWidget *parent = nullptr,
                   std::function<QDateTime()> clock = {}, PreviewBound bound = {});
    ~DesignerDialog() override;

    const ReportTemplate &reportTemplate() const { return m_t; }
    QString path() const { return m_path; }
    bool isModified() const { return m_modified; }
    QGraphicsView *view() const { return m_view; }

    // Editing, as the tool bar, the mouse and the property panel do it.
    int addBand(BandType type);                              // answers the band's index
    int addObject(int band, ObjectType type, const QRectF &rect); // answers the object's index
    void select(int band, int object);                       // object -1: the band; band -1: the page
    int selectedBand() const { return m_selBand; }
    int selectedObject() const { return m_selObject; }
    bool moveObject(int band, int object, const QPointF &topLeft); // mm within the band, snapped
    bool resizeObject(int band, int object, const QSizeF &size);   // mm, snapped
    bool setObjectText(int band, int object, const QString &text);
    bool setBandHeight(int band, double height);
    // Puts [dataSet."field"] into the selected text object, or a new text object into the
    // selected band when no text object is selected.
    bool bindField(const QString &dataSet, const QString &field);
    bool deleteSelected();
    bool moveBand(int band, int delta);
    // The page position (scene coordinates) of an object's top-left corner, for the view.
    QPointF sceneTopLeft(int band, int object) const;

    bool save(QString *err);
    void preview();

    static double snap(double mm) { return std::round(mm * 2.0) / 2.0; } // 0.5 mm grid
    static constexpr double kScale = 4.0;       // scene units per mm at 100 %
    static constexpr double kBandTitle = 5.0;   // mm of each band's caption strip

protected:
    void reject() override; // asks to save changes

private:
    friend class ObjectItem;
    void rebuildScene();
    void rebuildProperties();
    void fillFieldTree();
    void changed();
    double bandTop(int band) const; // mm from the top of the canvas to the band's area
    void objectDragged(int band, int object, const QPointF &sceneTopLeft, const QSizeF &sceneSize);
    ReportObject *object(int band, int obj);
    void pickImage(bool background);

    QString m_path;
    ReportTemplate m_t;
    const ReportData *m_data;
    std::function<QDateTime()> m_clock;
    PreviewBound m_bound;
    bool m_modified = false;
    int m_selBand = -1, m_selObject = -1;
    bool m_rebuilding = false;

    QGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QTreeWidget *m_fields = nullptr;
    QWidget *m_props = nullptr;
    QFormLayout *m_form = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace vendrel::report
