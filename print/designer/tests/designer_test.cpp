#include "print/designer/designer.h"

#include "print/engine/layout.h"
#include "print/engine/preview.h"
#include "print/engine/testing/testdata.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::report;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Designer, SavesAndReloadsATemplateUnchanged)
{
    QTemporaryDir dir;
    for (const QString &source : {QStringLiteral(VENDREL_TEMPLATES_DIR "/ss_sale_out.json"),
                                  QStringLiteral(VENDREL_TEMPLATES_DIR "/express_00.json"),
                                  QStringLiteral(VENDREL_TEMPLATES_DIR "/aa_goods_label.json")}) {
        const QString path = dir.filePath(QStringLiteral("t.json"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(source, path));
        const QByteArray before = readFile(path);
        QString err;
        auto t = loadTemplate(path, &err);
        ASSERT_TRUE(t) << err.toStdString();
        DesignerDialog d(path, *t, nullptr);
        EXPECT_FALSE(d.isModified());
        ASSERT_TRUE(d.save(&err)) << err.toStdString();
        EXPECT_EQ(readFile(path), before) << source.toStdString();
        auto back = loadTemplate(path, &err);
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == *t);
    }
}

TEST(Designer, EditsAreSavedAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bill.json"));
    const ReportData data = test::billData(3);
    DesignerDialog d(path, test::billTemplate(), &data);
    const int summary = 4;
    ASSERT_EQ(d.reportTemplate().bands[summary].type, BandType::Summary);

    const int obj = d.addObject(summary, ObjectType::Text, QRectF(10.2, 1.1, 30, 6));
    ASSERT_GE(obj, 0);
    EXPECT_TRUE(d.isModified());
    EXPECT_EQ(d.reportTemplate().bands[summary].objects[obj].rect, QRectF(10, 1, 30, 6)) << "snapped to 0.5 mm";
    EXPECT_TRUE(d.setObjectText(summary, obj, QStringLiteral("制单：")));
    d.select(summary, obj);
    EXPECT_TRUE(d.bindField(QStringLiteral("frxDBDataset1"), QStringLiteral("billcode")));
    EXPECT_EQ(d.reportTemplate().bands[summary].objects[obj].text, QStringLiteral("制单：[frxDBDataset1.\"billcode\"]"));
    EXPECT_TRUE(d.moveObject(summary, obj, QPointF(100.3, 8.8)));
    EXPECT_TRUE(d.resizeObject(summary, obj, QSizeF(50.2, 7)));
    EXPECT_EQ(d.reportTemplate().bands[summary].objects[obj].rect, QRectF(100.5, 9, 50, 7));

    // A band and a field bound into it as a new text object.
    const int group = d.addBand(BandType::GroupHeader);
    EXPECT_EQ(d.reportTemplate().bands[group].type, BandType::GroupHeader);
    EXPECT_LT(group, 4) << "placed among the data bands";
    d.select(group, -1);
    EXPECT_TRUE(d.bindField(QStringLiteral("frxDBDataset2"), QStringLiteral("goodsname")));
    EXPECT_EQ(d.reportTemplate().bands[group].objects.size(), 1);
    EXPECT_TRUE(d.setBandHeight(group, 8.2));

    QString err;
    ASSERT_TRUE(d.save(&err)) << err.toStdString();
    EXPECT_FALSE(d.isModified());
    auto back = loadTemplate(path, &err);
    ASSERT_TRUE(back) << err.toStdString();
    EXPECT_TRUE(*back == d.reportTemplate());

    // Delete the object and the band again; a band moves among the others.
    d.select(summary + 1, obj);
    EXPECT_TRUE(d.deleteSelected());
    d.select(group, -1);
    EXPECT_TRUE(d.deleteSelected());
    EXPECT_TRUE(d.reportTemplate().bands == test::billTemplate().bands);
    EXPECT_TRUE(d.moveBand(0, 1));
    EXPECT_EQ(d.reportTemplate().bands[1].type, BandType::ReportTitle);
    EXPECT_FALSE(d.moveBand(0, -1));
}

TEST(Designer, DraggingWithTheMouseMovesAnObjectOnTheGrid)
{
    QTemporaryDir dir;
    DesignerDialog d(dir.filePath(QStringLiteral("t.json")), test::billTemplate(), nullptr);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    const int band = 1, obj = 0; // page header, BillCode at (0, 0, 95, 7)
    const QRectF before = d.reportTemplate().bands[band].objects[obj].rect;
    QGraphicsView *v = d.view();
    const QPointF sceneCenter = d.sceneTopLeft(band, obj) + QPointF(20 * DesignerDialog::kScale, 3 * DesignerDialog::kScale);
    const QPoint from = v->mapFromScene(sceneCenter);
    const QPoint to = from + QPoint(int(10 * DesignerDialog::kScale), 0);
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, from);
    EXPECT_EQ(d.selectedBand(), band);
    EXPECT_EQ(d.selectedObject(), obj);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), v->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(v->viewport(), &move);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, to);
    QCoreApplication::processEvents();
    const QRectF after = d.reportTemplate().bands[band].objects[obj].rect;
    EXPECT_DOUBLE_EQ(after.x(), before.x() + 10);
    EXPECT_DOUBLE_EQ(after.y(), before.y());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(d.isModified());
}

// A template the loader would refuse is never written: saved, it could be neither
// printed nor opened in the designer again. The file on disk stays as it was.
TEST(Designer, ATemplateThatCouldNotBeReadBackIsNotSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bill.json"));
    QString err;
    ASSERT_TRUE(saveTemplate(test::billTemplate(), path, &err)) << err.toStdString();
    const QByteArray before = readFile(path);
    const struct {
        const char *what;
        std::function<void(ReportTemplate &)> spoil;
        const char *named;
    } cases[] = {
        {"a data band without its data set",
         [](ReportTemplate &t) {
             for (Band &b : t.bands)
                 if (isDataBand(b.type))
                     b.dataSet.clear();
         },
         "数据集"},
        {"margins as wide as the paper",
         [](ReportTemplate &t) {
             t.page.width = 20;
             t.page.left = t.page.right = 10;
         },
         "页边距"},
        {"a group without a condition",
         [](ReportTemplate &t) {
             Band g;
             g.type = BandType::GroupHeader;
             g.name = QStringLiteral("GroupHeader1");
             t.bands.insert(0, g);
         },
         "分组条件"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t = test::billTemplate();
        c.spoil(t);
        DesignerDialog d(path, t, nullptr);
        err.clear();
        EXPECT_FALSE(d.save(&err));
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.named))) << err.toStdString();
        EXPECT_EQ(readFile(path), before);
        ASSERT_TRUE(loadTemplate(path, &err)) << err.toStdString();
    }
}

// The canvas is built again only once control returns from an edit (its items may be in
// their own mouse event); a paint that comes first, as an expose can, finds the items of
// before the edit. A band added before the data band leaves the data band's items naming
// objects of the new, empty band: they draw nothing rather than what lies past its end.
TEST(Designer, ACanvasPaintedBeforeItIsRebuiltDrawsNoObjectThatIsGone)
{
    QTemporaryDir dir;
    DesignerDialog d(dir.filePath(QStringLiteral("bill.json")), test::billTemplate(), nullptr);
    QCoreApplication::processEvents();
    auto *view = d.findChild<QGraphicsView *>();
    ASSERT_TRUE(view);
    QGraphicsScene *scene = view->scene();
    const auto paint = [scene] {
        QImage img(scene->sceneRect().size().toSize(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        scene->render(&p);
    };
    const int master = 3;
    ASSERT_EQ(d.reportTemplate().bands[master].type, BandType::MasterData);
    ASSERT_EQ(d.addBand(BandType::ColumnHeader), master) << "before the data band";
    ASSERT_TRUE(d.reportTemplate().bands[master].objects.isEmpty());
    paint();
    ASSERT_TRUE(d.deleteSelected());
    paint();
    QCoreApplication::processEvents();
    paint();
    EXPECT_EQ(d.reportTemplate().bands.size(), 6);
}

// A detail band's header goes just before it and its footer just after it, so that the
// report lays out as it stands.
TEST(Designer, ADetailBandsHeaderAndFooterFrameIt)
{
    QTemporaryDir dir;
    ReportTemplate t = test::billTemplate();
    const int master = 3;
    ASSERT_EQ(t.bands[master].type, BandType::MasterData);
    Band detail = t.bands[master];
    detail.type = BandType::DetailData;
    detail.name = QStringLiteral("DetailData1");
    t.bands.insert(master + 1, detail);
    const ReportData data = test::billData(3);
    DesignerDialog d(dir.filePath(QStringLiteral("bill.json")), t, &data);
    EXPECT_EQ(d.addBand(BandType::DetailFooter), master + 2);
    EXPECT_EQ(d.addBand(BandType::DetailHeader), master + 1);
    QStringList types;
    for (const Band &b : d.reportTemplate().bands)
        types << bandTypeName(b.type);
    EXPECT_EQ(types.mid(master, 4), (QStringList{"masterData", "detailHeader", "detailData", "detailFooter"}));
    QString err;
    EXPECT_TRUE(layoutReport(d.reportTemplate(), data, LayoutOptions{}, &err)) << err.toStdString();
}

// A field bound into a band becomes a new text object, selected, whose panel shows the
// field: an edit of its text there goes on from the field, not from a placeholder.
TEST(Designer, AFieldBoundIntoABandIsWhatItsPanelEdits)
{
    QTemporaryDir dir;
    const ReportData data = test::billData(3);
    DesignerDialog d(dir.filePath(QStringLiteral("bill.json")), test::billTemplate(), &data);
    const int summary = 4;
    d.select(summary, -1);
    ASSERT_TRUE(d.bindField(QStringLiteral("frxDBDataset1"), QStringLiteral("billcode")));
    const QString ref = QStringLiteral("[frxDBDataset1.\"billcode\"]");
    const QList<QPlainTextEdit *> texts = d.findChildren<QPlainTextEdit *>();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->toPlainText(), ref);
    texts[0]->moveCursor(QTextCursor::End);
    texts[0]->insertPlainText(QStringLiteral("号"));
    EXPECT_EQ(d.reportTemplate().bands[summary].objects[d.selectedObject()].text, ref + QStringLiteral("号"));
}

// Focus that only passes through the property panel writes nothing. Each box finishes
// its editing on leaving it: one that shows the value it was given leaves the template
// as it was and unmodified, also where the template holds a value beyond the box's
// usual steps (200 copies, 20 form columns, a 120-point font, 0.125 mm lines).
TEST(Designer, APropertyLeftAsItWasShownChangesNothing)
{
    QTemporaryDir dir;
    ReportTemplate t = test::billTemplate();
    const int header = 1, master = 3;
    ASSERT_EQ(t.bands[master].type, BandType::MasterData);
    t.print.copies = 200;
    t.bands[master].autoColumns = 20;
    t.bands[master].columns = 2;
    t.bands[master].columnGap = 3.25;
    ReportObject &code = t.bands[header].objects[0];
    ASSERT_EQ(code.type, ObjectType::Text);
    code.font.size = 120;
    code.frame.width = 0.125;
    DesignerDialog d(dir.filePath(QStringLiteral("bill.json")), t, nullptr);
    auto *scroll = d.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll && scroll->widget());
    QWidget *panel = scroll->widget();
    const struct {
        const char *what;
        int band, object;
    } selections[] = {{"the page", -1, -1}, {"a band", master, -1}, {"an object", header, 0}};
    for (const auto &s : selections) {
        SCOPED_TRACE(s.what);
        d.select(s.band, s.object);
        const auto boxes = panel->findChildren<QAbstractSpinBox *>(Qt::FindDirectChildrenOnly);
        const auto lines = panel->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(boxes.isEmpty());
        ASSERT_FALSE(lines.isEmpty());
        for (QAbstractSpinBox *b : boxes)
            Q_EMIT b->editingFinished();
        for (QLineEdit *l : lines)
            Q_EMIT l->editingFinished();
        EXPECT_FALSE(d.isModified());
        EXPECT_TRUE(d.reportTemplate() == t);
    }
    EXPECT_EQ(d.reportTemplate().print.copies, 200);
    EXPECT_EQ(d.reportTemplate().bands[master].autoColumns, 20);
    EXPECT_EQ(d.reportTemplate().bands[header].objects[0].font.size, 120);

    // A value typed is written, up to what the template holds.
    d.select(-1, -1);
    auto *copies = panel->findChild<QSpinBox *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(copies);
    copies->setValue(300);
    Q_EMIT copies->editingFinished();
    EXPECT_EQ(d.reportTemplate().print.copies, 300);
    EXPECT_TRUE(d.isModified());

    // The band's columns (the only box showing 2).
    d.select(master, -1);
    QSpinBox *columns = nullptr;
    for (QSpinBox *b : panel->findChildren<QSpinBox *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->value() == 2)
            columns = b;
    ASSERT_TRUE(columns);
    columns->setValue(3);
    Q_EMIT columns->editingFinished();
    EXPECT_EQ(d.reportTemplate().bands[master].columns, 3);
}

// The preview shows the print date and time of the clock the designer was handed (the
// caller's), not the machine's.
TEST(Designer, ThePreviewReadsTheClockItWasHanded)
{
    QTemporaryDir dir;
    ReportTemplate t = test::billTemplate();
    t.bands[0].height = 22; // the report title, which gets a line more
    t.bands[0].objects << test::text(QStringLiteral("PrintedAt"), 0, 15, 190, 6, QStringLiteral("打印时间：[Now]"));
    const ReportData data = test::billData(3);
    auto shownAt = [&](const QDateTime &at) {
        DesignerDialog d(dir.filePath(QStringLiteral("bill.json")), t, &data, nullptr, [at] { return at; });
        QImage page;
        QTimer poll; // the preview is shown inside preview()'s own event loop
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<PreviewDialog *>(QApplication::activeModalWidget());
            const QLabel *view = preview ? preview->findChild<QLabel *>(QStringLiteral("pageView")) : nullptr;
            if (!view || view->pixmap().isNull())
                return;
            page = view->pixmap().toImage();
            poll.stop();
            preview->accept();
        });
        poll.start();
        d.preview();
        return page;
    };
    const QDateTime morning(QDate(2031, 5, 6), QTime(7, 8, 9));
    const QImage first = shownAt(morning);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(shownAt(morning), first) << "the same moment shows the same page";
    EXPECT_NE(shownAt(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))), first);
}

// The designer's preview is bound as a print is: a report past the pages one print may
// have, or over data sets whose rows the job cut at what the template's pages can show,
// tells the bound instead of showing an incomplete or endless preview; within it the
// preview shows.
TEST(Designer, ThePreviewIsBoundAsAPrintIs)
{
    QTemporaryDir dir;
    struct Case {
        const char *what;
        int rows;
        PreviewBound bound;
        bool shown;
    } const cases[] = {
        {"within the bound", 3, {2, {}}, true},
        {"past the pages", 200, {2, {}}, false},
        {"rows cut by the job", 3, {1000, {dataSetName(2)}}, false},
        {"no bound", 200, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ReportData data = test::billData(c.rows);
        DesignerDialog d(dir.filePath(QStringLiteral("bill.json")), test::billTemplate(), &data, nullptr, {}, c.bound);
        bool previewShown = false;
        QString told;
        QTimer poll; // the preview and the message are shown inside preview()'s own event loop
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                told = box->text();
                box->accept();
            } else if (auto *preview = qobject_cast<PreviewDialog *>(modal)) {
                previewShown = true;
                preview->accept();
            }
        });
        poll.start();
        d.preview();
        EXPECT_EQ(previewShown, c.shown);
        EXPECT_EQ(told, c.shown ? QString() : tooManyPagesText(c.bound.maxPages));
    }
}
