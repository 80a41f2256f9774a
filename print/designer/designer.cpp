/*
 * Edits a report template in a window with a canvas of bands and objects, a tree of data fields, a
 * toolbar and a property panel. Edits are made in the dialog's own copy, m_t, which save() writes
 * to m_path. Canvas items and property boxes find their target by band and object number, so both
 * are rebuilt after either list changes. The selected numbers, m_selBand and m_selObject, decide
 * what the panel shows and what adding and deleting act on, with -1 for none. changed() marks the
 * template as modified and queues the redraw of the canvas.
 */
#include "designer.h"

#include "print/engine/barcode.h"
#include "print/engine/layout.h"
#include "print/engine/messagebox.h"
#include "print/engine/preview.h"
#include "print/engine/render.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::report {

namespace {

constexpr double S = DesignerDialog::kScale;

// Order of the bands for inserting: addBand() puts a new one after the last band of the same or a
// lower rank. The group, master and detail bands share rank 3, as their type alone does not settle
// their order.
int bandRank(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return 0;
    case BandType::PageHeader: return 1;
    case BandType::ColumnHeader: return 2;
    case BandType::GroupHeader:
    case BandType::MasterData:
    case BandType::DetailData:
    case BandType::DetailHeader:
    case BandType::DetailFooter:
    case BandType::GroupFooter: return 3;
    case BandType::ColumnFooter: return 4;
    case BandType::Summary: return 5;
    case BandType::PageFooter: return 6;
    }
    return 3;
}

QString bandCaption(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return QStringLiteral("报表标题");
    case BandType::PageHeader: return QStringLiteral("页眉");
    case BandType::ColumnHeader: return QStringLiteral("栏头");
    case BandType::MasterData: return QStringLiteral("主数据");
    case BandType::DetailData: return QStringLiteral("明细数据");
    case BandType::DetailHeader:
        return QStringLiteral("明细页眉");
    case BandType::DetailFooter:
        return QStringLiteral("明细页脚");
    case BandType::GroupHeader: return QStringLiteral("分组页眉");
    case BandType::GroupFooter: return QStringLiteral("分组页脚");
    case BandType::ColumnFooter: return QStringLiteral("栏脚");
    case BandType::PageFooter: return QStringLiteral("页脚");
    case BandType::Summary: return QStringLiteral("报表合计");
    }
    return {};
}

QString objectCaption(ObjectType t)
{
    switch (t) {
    case ObjectType::Text: return QStringLiteral("文本");
    case ObjectType::Line: return QStringLiteral("线条");
    case ObjectType::Box: return QStringLiteral("矩形框");
    case ObjectType::Picture: return QStringLiteral("图片");
    case ObjectType::CheckBox: return QStringLiteral("复选框");
    case ObjectType::Barcode: return QStringLiteral("条码");
    }
    return {};
}

// A font for painting on the canvas at kScale scene units per mm.
QFont canvasFont(const ReportTemplate &t, const FontSpec &f, const QPaintDevice *device)
{
    QFont font = resolveFont(t, f);
    const double dpi = device ? device->logicalDpiY() : 96.0;
    // A point is 25.4/72 mm, so 10 pt is about 3.53 mm or 3.53 * S scene units. The last factor
    // undoes the device's own scaling of points: at 96 dpi the font is set to 2.65 * S pt, which
    // the device draws 3.53 * S pixels high. Without a device 96 dpi is assumed.
    font.setPointSizeF(font.pointSizeF() * (S * 25.4 / 72.0) * 72.0 / dpi);
    return font;
}

} // namespace

// ---------------------------------------------------------------- canvas items

class ObjectItem : public QGraphicsRectItem {
public:
    ObjectItem(DesignerDialog *d, int band, int index, const QRectF &sceneRect)
        : QGraphicsRectItem(0, 0, sceneRect.width(), sceneRect.height()), m_d(d), m_band(band), m_index(index)
    {
        // The place is kept in pos() and the size in rect(), which starts at 0,0: a drag changes
        // only the first and a resize only the second, and mouseReleaseEvent() hands both to the
        // dialog.
        setPos(sceneRect.topLeft());
        setFlags(ItemIsSelectable | ItemIsMovable);
        setAcceptHoverEvents(true);
        // Order on the canvas: band areas at 0, the page's background picture at 0.5, captions at
        // 1, objects on top at 2.
        setZValue(2);
    }

    int band() const { return m_band; }
    int index() const { return m_index; }

protected:
    // Draws the object as it is stored, with expressions unevaluated, straight from the template
    // at each paint. Only the rectangle comes from the item, so that it can follow the mouse
    // before the template is changed.
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const ReportTemplate &t = m_d->reportTemplate();
        // Painted after an edit and before the canvas is built again (an expose comes first),
        // the item may name an object that is gone: it draws nothing until it is replaced.
        if (m_band >= t.bands.size() || m_index >= t.bands[m_band].objects.size())
            return;
        const ReportObject &o = t.bands[m_band].objects[m_index];
        const QRectF r = rect();
        if (!o.fillColor.isEmpty())
            p->fillRect(r, QColor::fromString(o.fillColor));
        QPen guide(QColor(170, 170, 170), 0, Qt::DotLine);
        QPen ink(o.color.isEmpty() ? QColor(Qt::black) : QColor::fromString(o.color), std::max(1.0, o.lineWidth * S));
        switch (o.type) {
        case ObjectType::Text: {
            if (!o.frame.any()) {
                p->setPen(guide);
                p->drawRect(r);
            }
            p->setFont(canvasFont(t, o.font, p->device()));
            p->setPen(ink.color());
            int flags = Qt::TextWordWrap;
            flags |= o.halign == HAlign::Center ? Qt::AlignHCenter : o.halign == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
            flags |= o.valign == VAlign::Top ? Qt::AlignTop : o.valign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
            QString shown = o.text;
            if (shown.isEmpty() && !o.name.isEmpty())
                shown = QStringLiteral("<%1>").arg(o.name);
            // The clip keeps long text inside the object and must end before the frame is drawn,
            // whose pen reaches half its width beyond the rectangle.
            p->save();
            p->setClipRect(r);
            p->drawText(r.adjusted(kTextPadX * S, 0, -kTextPadX * S, 0), flags, shown);
            p->restore();
            break;
        }
        case ObjectType::Line:
            p->setPen(ink);
            p->drawLine(QPointF(0, 0), QPointF(r.width(), r.height()));
            break;
        case ObjectType::Box:
            p->setPen(ink);
            p->drawRect(r);
            break;
        case ObjectType::Picture: {
            const QImage img = QImage::fromData(o.image);
            if (!img.isNull()) {
                p->drawImage(r, img);
            } else {
                p->setPen(guide);
                p->drawRect(r);
                p->drawText(r, Qt::AlignCenter, o.text.isEmpty() ? QStringLiteral("图片") : o.text);
            }
            break;
        }
        case ObjectType::CheckBox: {
            const double side = std::min(r.width(), r.height()) * 0.8;
            p->setPen(ink);
            p->drawRect(QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side));
            break;
        }
        case ObjectType::Barcode: {
            // The object's text is an expression without a value here, so the bars are those of a
            // fixed sample and only show where the barcode will stand.
            const QVector<int> w = code128Widths(QStringLiteral("123456789012"));
            int modules = 0;
            for (int x : w)
                modules += x;
            double x = 0;
            // The total of the widths is spread over the full object width; max() avoids a
            // division by zero for an empty list. The entries alternate between bar and gap,
            // starting with a bar: widths 2, 1, 3 fill modules 0 to 2, leave one free and fill 3
            // to 6.
            const double mw = r.width() / std::max(1, modules);
            for (int k = 0; k < w.size(); ++k) {
                if (k % 2 == 0)
                    p->fillRect(QRectF(x, 0, w[k] * mw, r.height() * 0.7), Qt::black);
                x += w[k] * mw;
            }
            p->setPen(Qt::black);
            p->setFont(canvasFont(t, o.font, p->device()));
            p->drawText(QRectF(0, r.height() * 0.7, r.width(), r.height() * 0.3), Qt::AlignCenter, o.text);
            break;
        }
        }
        if (o.frame.any()) {
            p->setPen(QPen(o.frame.color.isEmpty() ? QColor(Qt::black) : QColor::fromString(o.frame.color),
                           std::max(1.0, o.frame.width * S)));
            if (o.frame.top) p->drawLine(r.topLeft(), r.topRight());
            if (o.frame.bottom) p->drawLine(r.bottomLeft(), r.bottomRight());
            if (o.frame.left) p->drawLine(r.topLeft(), r.bottomLeft());
            if (o.frame.right) p->drawLine(r.topRight(), r.bottomRight());
        }
        if (isSelected()) {
            p->setPen(QPen(QColor(49, 106, 197), 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
            p->fillRect(handle(), QColor(49, 106, 197));
        }
    }

    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        // Read before the base class handles the press and selects the item: the first press on an
        // object therefore selects or moves it, and only one that was already selected can be
        // resized by its corner.
        m_resizing = isSelected() && handle().adjusted(-2, -2, 2, 2).contains(e->pos());
        m_pressSize = rect().size();
        m_pressPos = e->scenePos();
        QGraphicsRectItem::mousePressEvent(e);
        // select() changes selection marks and the panel but does not rebuild the scene, so this
        // item survives its own event handler.
        m_d->select(m_band, m_index);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (m_resizing) {
            // Measured from the press, not from the last move: an object 40 mm wide pulled 3 mm to
            // the right becomes 43 mm wide. The smallest size is 1 mm by 0.5 mm. The base class is
            // left out, as it would move the item.
            const QPointF d = e->scenePos() - m_pressPos;
            prepareGeometryChange();
            setRect(0, 0, std::max(S, m_pressSize.width() + d.x()), std::max(S * 0.5, m_pressSize.height() + d.y()));
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(e);
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override
    {
        QGraphicsRectItem::mouseReleaseEvent(e);
        m_resizing = false;
        // Comes also after a plain click, so objectDragged() has to cope with an unchanged place
        // and size.
        m_d->objectDragged(m_band, m_index, pos(), rect().size());
    }

private:
    QRectF handle() const
    {
        const QRectF r = rect();
        return QRectF(r.right() - 6, r.bottom() - 6, 6, 6);
    }

    DesignerDialog *m_d;
    int m_band, m_index;
    bool m_resizing = false;
    QSizeF m_pressSize;
    QPointF m_pressPos;
};

// Used twice per band, for the caption strip and for the area below it, so that a press on either
// selects the band itself (object -1). The rectangle is in scene coordinates, as the item stays at
// position 0,0.
class BandItem : public QGraphicsRectItem {
public:
    BandItem(DesignerDialog *d, int band, const QRectF &r) : QGraphicsRectItem(r), m_d(d), m_band(band)
    {
        setZValue(0);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        m_d->select(m_band, -1);
        e->accept();
    }

private:
    DesignerDialog *m_d;
    int m_band;
};

// ---------------------------------------------------------------- the dialog

DesignerDialog::DesignerDialog(const QString &path, const ReportTemplate &t, const ReportData *data, QWidget *parent,
                               std::function<QDateTime()> clock, PreviewBound bound)
    : QDialog(parent), m_path(path), m_t(t), m_data(data), m_clock(std::move(clock)), m_bound(std::move(bound))
{
    ensureCjkFont();
    setWindowTitle(QStringLiteral("报表设计 - ") + (t.name.isEmpty() ? path : t.name));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1200, 800);

    auto *bar = new QToolBar(this);
    bar->addAction(QStringLiteral("保存"), this, [this] {
        QString err;
        if (!save(&err))
            report::showInformation(this, QStringLiteral("保存失败！") + err);
    })->setShortcut(QKeySequence::Save);
    bar->addAction(QStringLiteral("预览"), this, &DesignerDialog::preview);
    bar->addSeparator();
    auto addObj = [this](ObjectType type, double w, double h) {
        // The selected band gets the object, else the first one; without bands there is nowhere to
        // put it. It starts in the band's top left corner, sizes in mm; a line with height 0 is
        // horizontal.
        const int band = m_selBand >= 0 ? m_selBand : (m_t.bands.isEmpty() ? -1 : 0);
        if (band < 0) {
            report::showInformation(this, QStringLiteral("请先添加带区！"));
            return;
        }
        addObject(band, type, QRectF(0, 0, w, h));
    };
    bar->addAction(QStringLiteral("文本"), this, [=] { addObj(ObjectType::Text, 40, 6); });
    bar->addAction(QStringLiteral("线条"), this, [=] { addObj(ObjectType::Line, 40, 0); });
    bar->addAction(QStringLiteral("矩形框"), this, [=] { addObj(ObjectType::Box, 40, 10); });
    bar->addAction(QStringLiteral("图片"), this, [=] { addObj(ObjectType::Picture, 30, 20); });
    bar->addAction(QStringLiteral("复选框"), this, [=] { addObj(ObjectType::CheckBox, 5, 5); });
    bar->addAction(QStringLiteral("条码"), this, [=] { addObj(ObjectType::Barcode, 50, 15); });
    auto *bandMenu = new QMenu(this);
    for (BandType bt : {BandType::ReportTitle, BandType::PageHeader, BandType::ColumnHeader, BandType::GroupHeader,
                        BandType::MasterData, BandType::DetailHeader, BandType::DetailData, BandType::DetailFooter,
                        BandType::GroupFooter, BandType::ColumnFooter, BandType::Summary, BandType::PageFooter})
        bandMenu->addAction(bandCaption(bt), this, [this, bt] { addBand(bt); });
    auto *bandButton = new QToolButton(this);
    bandButton->setText(QStringLiteral("添加带区"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    bar->addAction(QStringLiteral("带区上移"), this, [this] { moveBand(m_selBand, -1); });
    bar->addAction(QStringLiteral("带区下移"), this, [this] { moveBand(m_selBand, 1); });
    bar->addAction(QStringLiteral("删除"), this, &DesignerDialog::deleteSelected)->setShortcut(QKeySequence::Delete);
    bar->addAction(QStringLiteral("页面设置"), this, [this] { select(-1, -1); });
    bar->addSeparator();
    // Goes the same way as Escape and the window's close button, through reject() with its
    // question about unsaved changes.
    bar->addAction(QStringLiteral("关闭"), this, &DesignerDialog::reject);

    m_fields = new QTreeWidget(this);
    m_fields->setHeaderLabels({QStringLiteral("数据集 / 字段"), QStringLiteral("类型")});
    m_fields->header()->setStretchLastSection(true);
    m_fields->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item->parent())
            bindField(item->parent()->text(0), item->text(0));
    });

    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setBackgroundBrush(QColor(128, 128, 128));
    m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_props = new QWidget(this);
    m_form = new QFormLayout(m_props);
    auto *propScroll = new QScrollArea(this);
    propScroll->setWidget(m_props);
    propScroll->setWidgetResizable(true);
    propScroll->setMinimumWidth(280);

    auto *split = new QSplitter(this);
    split->addWidget(m_fields);
    split->addWidget(m_view);
    split->addWidget(propScroll);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 700, 300});

    m_status = new QLabel(this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(bar);
    lay->addWidget(split, 1);
    lay->addWidget(m_status);

    fillFieldTree();
    rebuildScene();
    rebuildProperties();
}

DesignerDialog::~DesignerDialog() = default;

void DesignerDialog::fillFieldTree()
{
    m_fields->clear();
    if (!m_data)
        return;
    for (const QString &name : m_data->names()) {
        auto *top = new QTreeWidgetItem(m_fields, {name});
        // Indexed by the numeric value of the field type, so the order must follow the
        // enumeration, and a type added there needs an entry here; value 0 has no caption.
        static const char *const types[] = {"", "文本", "整数", "浮点", "金额", "日期时间", "日期", "逻辑", "二进制"};
        for (const FieldDesc &f : m_data->find(name)->fields)
            new QTreeWidgetItem(top, {f.name, QString::fromUtf8(types[int(f.type)])});
        top->setExpanded(true);
    }
}

// Top of a band's area in mm, below its caption strip; object positions count from here. Each
// earlier band takes its strip, its height and a gap of 1 mm: after a first band of 10 mm the
// second starts at 2 * kBandTitle + 11.
double DesignerDialog::bandTop(int band) const
{
    double y = 0;
    for (int i = 0; i < band; ++i)
        y += kBandTitle + m_t.bands[i].height + 1;
    return y + kBandTitle;
}

QPointF DesignerDialog::sceneTopLeft(int band, int object) const
{
    const ReportObject &o = m_t.bands[band].objects[object];
    return QPointF(o.rect.x() * S, (bandTop(band) + o.rect.y()) * S);
}

void DesignerDialog::rebuildScene()
{
    // While set, select() keeps off the scene's items. clear() deletes them all, so this must not
    // run inside an item's event handler; changed() and objectDragged() queue it for that reason.
    m_rebuilding = true;
    m_scene->clear();
    const double width = (m_t.page.width - m_t.page.left - m_t.page.right) * S;
    double bottom = 0;
    const QImage background = QImage::fromData(m_t.page.background);
    for (int b = 0; b < m_t.bands.size(); ++b) {
        const Band &band = m_t.bands[b];
        const double top = bandTop(b) * S;
        QString caption = bandCaption(band.type);
        if (!band.name.isEmpty())
            caption += QStringLiteral("：") + band.name;
        if (!band.dataSet.isEmpty())
            caption += QStringLiteral("  [%1]").arg(band.dataSet);
        if (!band.autoLayout.isEmpty())
            caption += band.autoLayout == QLatin1String("table") ? QStringLiteral("  自动列") : QStringLiteral("  自动表单");
        auto *strip = new BandItem(this, b, QRectF(0, top - kBandTitle * S, width, kBandTitle * S));
        strip->setBrush(b == m_selBand && m_selObject < 0 ? QColor(200, 215, 240) : QColor(225, 225, 225));
        strip->setPen(Qt::NoPen);
        m_scene->addItem(strip);
        auto *label = m_scene->addSimpleText(caption);
        label->setPos(2, top - kBandTitle * S + 2);
        label->setZValue(1);
        label->setAcceptedMouseButtons(Qt::NoButton);
        auto *area = new BandItem(this, b, QRectF(0, top, width, band.height * S));
        area->setBrush(Qt::white);
        area->setPen(QPen(QColor(190, 190, 190), 0));
        m_scene->addItem(area);
        if (b == 0 && !background.isNull()) {
            // The picture stands for the whole sheet, stretched to the paper size, and the first
            // band's area starts at the margins: with 10 mm left and 15 mm top it is placed 10 * S
            // further left and 15 * S higher. It lines up with that band only, because the strips
            // push later ones down.
            auto *bg = m_scene->addPixmap(QPixmap::fromImage(background.scaled(
                int(m_t.page.width * S), int(m_t.page.height * S), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
            bg->setPos(-m_t.page.left * S, top - m_t.page.top * S);
            bg->setOpacity(0.5);
            bg->setZValue(0.5);
            bg->setAcceptedMouseButtons(Qt::NoButton);
        }
        for (int i = 0; i < band.objects.size(); ++i) {
            const ReportObject &o = band.objects[i];
            // At least one scene unit each way, so that a line of height 0 still has a surface to
            // paint and to click.
            QRectF r(o.rect.x() * S, top + o.rect.y() * S, std::max(1.0, o.rect.width() * S), std::max(1.0, o.rect.height() * S));
            auto *item = new ObjectItem(this, b, i, r);
            m_scene->addItem(item);
            if (b == m_selBand && i == m_selObject)
                item->setSelected(true);
        }
        bottom = top + band.height * S;
    }
    m_scene->setSceneRect(-10, -10, width + 20, bottom + 40);
    m_rebuilding = false;
    m_status->setText(QStringLiteral("%1    %2").arg(m_path, m_modified ? QStringLiteral("已修改") : QString()));
}

void DesignerDialog::changed()
{
    // The panel is not rebuilt here: its boxes call this from their own signals, and a rebuild
    // would delete the box that is still sending. A caller that changes a value shown in the panel
    // has to rebuild it itself.
    m_modified = true;
    // Items may be in the middle of their own mouse event: rebuild when control returns.
    QTimer::singleShot(0, this, [this] { rebuildScene(); });
    m_status->setText(QStringLiteral("%1    已修改").arg(m_path));
}

// Null for numbers out of range, with -1 the usual one when nothing is selected. The pointer leads
// into the band's list and holds only until a band or object is added, moved or removed.
ReportObject *DesignerDialog::object(int band, int obj)
{
    if (band < 0 || band >= m_t.bands.size() || obj < 0 || obj >= m_t.bands[band].objects.size())
        return nullptr;
    return &m_t.bands[band].objects[obj];
}

int DesignerDialog::addBand(BandType type)
{
    Band b;
    b.type = type;
    b.height = type == BandType::MasterData || type == BandType::DetailData ? 6 : 10;
    int n = 1;
    // The type's name with a capital first letter and the lowest free number: with numbers 1 and 3
    // in use the new band gets 2.
    const QString base = bandTypeName(type).left(1).toUpper() + bandTypeName(type).mid(1);
    auto taken = [this](const QString &name) {
        for (const Band &x : m_t.bands)
            if (x.name == name)
                return true;
        return false;
    };
    while (taken(base + QString::number(n)))
        ++n;
    b.name = base + QString::number(n);
    // A data band starts with a data set: the first one at hand, or the first standard name when
    // the designer runs without data.
    if (isDataBand(type) && m_data && !m_data->names().isEmpty())
        b.dataSet = m_data->names().first();
    else if (isDataBand(type))
        b.dataSet = dataSetName(1);
    if (type == BandType::GroupHeader)
        b.condition = QStringLiteral("1");
    // After the last band whose rank is not higher. With page header (1), master data (3) and page
    // footer (6), a column header (2) goes to index 1 and a detail band (3) to index 2; a report
    // title (0) goes to index 0.
    int at = 0;
    for (int i = 0; i < m_t.bands.size(); ++i)
        if (bandRank(m_t.bands[i].type) <= bandRank(type))
            at = i + 1;
    // By rank alone a group header would land behind the master band, since both rank 3. The first
    // master band counts; without one the place by rank stays.
    if (type == BandType::GroupHeader) // before the data band it groups
        for (int i = 0; i < m_t.bands.size(); ++i)
            if (m_t.bands[i].type == BandType::MasterData) {
                at = i;
                break;
            }
    // A header takes the index of the last detail band and pushes it down, a footer the one after
    // it: with that band at index 2 they go to 2 and 3. Without a detail band the place by rank
    // stays.
    if (type == BandType::DetailHeader || type == BandType::DetailFooter) // next to the last detail band
        for (int i = int(m_t.bands.size()) - 1; i >= 0; --i)
            if (m_t.bands[i].type == BandType::DetailData) {
                at = type == BandType::DetailHeader ? i : i + 1;
                break;
            }
    m_t.bands.insert(at, b);
    m_selBand = at;
    m_selObject = -1;
    changed();
    rebuildProperties();
    return at;
}

int DesignerDialog::addObject(int band, ObjectType type, const QRectF &rect)
{
    if (band < 0 || band >= m_t.bands.size())
        return -1;
    ReportObject o;
    o.type = type;
    QRectF r(snap(rect.x()), snap(rect.y()), snap(rect.width()), snap(rect.height()));
    o.rect = r;
    int n = 1;
    const QString base = objectTypeName(type).left(1).toUpper() + objectTypeName(type).mid(1);
    while (m_t.findObject(base + QString::number(n)))
        ++n;
    o.name = base + QString::number(n);
    // For check boxes and barcodes the text is an expression, which is why the barcode's digits
    // stand in quotes.
    if (type == ObjectType::Text)
        o.text = QStringLiteral("文本");
    else if (type == ObjectType::CheckBox)
        o.text = QStringLiteral("1");
    else if (type == ObjectType::Barcode)
        o.text = QStringLiteral("'123456'");
    m_t.bands[band].objects.append(o);
    m_selBand = band;
    m_selObject = int(m_t.bands[band].objects.size()) - 1;
    changed();
    rebuildProperties();
    return m_selObject;
}

void DesignerDialog::select(int band, int obj)
{
    // An unknown band becomes none, and an unknown object becomes the band itself. The band is
    // tested first, so that bands[band] is not read with -1.
    if (band >= m_t.bands.size())
        band = -1;
    if (band < 0 || obj >= m_t.bands[band].objects.size())
        obj = -1;
    if (band == m_selBand && obj == m_selObject)
        return;
    m_selBand = band;
    m_selObject = obj;
    // Called from an item's press handler, so the marks are set on the existing items; a rebuild
    // would delete the one that is calling.
    if (!m_rebuilding)
        for (QGraphicsItem *i : m_scene->items())
            if (auto *oi = dynamic_cast<ObjectItem *>(i))
                oi->setSelected(oi->band() == band && oi->index() == obj);
    rebuildProperties();
}

bool DesignerDialog::moveObject(int band, int obj, const QPointF &topLeft)
{
    ReportObject *o = object(band, obj);
    if (!o)
        return false;
    // Keeps the left edge at least 1 mm inside the right margin: a page 210 mm wide with margins
    // of 10 gives 189. Margins wider than the paper make it negative, 20 - 100 - 100 - 1 = -181;
    // max() then puts it at 0, since std::clamp needs a lower bound not above the upper one.
    const double maxX = m_t.page.width - m_t.page.left - m_t.page.right - 1;
    const double x = std::clamp(snap(topLeft.x()), 0.0, std::max(0.0, maxX));
    const double y = std::clamp(snap(topLeft.y()), 0.0, std::max(0.0, m_t.bands[band].height - 0.5));
    // Compared after snapping, so a drag that snaps back to the old place is no edit, and
    // objectDragged() learns that from the result.
    if (o->rect.topLeft() == QPointF(x, y))
        return false;
    o->rect.moveTopLeft(QPointF(x, y));
    changed();
    if (band == m_selBand && obj == m_selObject)
        rebuildProperties();
    return true;
}

bool DesignerDialog::resizeObject(int band, int obj, const QSizeF &size)
{
    ReportObject *o = object(band, obj);
    if (!o)
        return false;
    // The template format holds sizes up to 2000 mm; a larger one could not be read back.
    const QSizeF s(std::clamp(snap(size.width()), 0.0, 2000.0), std::clamp(snap(size.height()), 0.0, 2000.0));
    if (o->rect.size() == s)
        return false;
    o->rect.setSize(s);
    changed();
    if (band == m_selBand && obj == m_selObject)
        rebuildProperties();
    return true;
}

void DesignerDialog::objectDragged(int band, int obj, const QPointF &sceneTopLeft, const QSizeF &sceneSize)
{
    const ReportObject *o = object(band, obj);
    if (!o)
        return;
    // Takes off the scale and then the band's offset: an item dropped at 20 * S, (bandTop(band) +
    // 3) * S lies at 20, 3 in its band. The object stays in its band wherever it is dropped;
    // moveObject() limits the place to it.
    const QPointF mm(sceneTopLeft.x() / S, sceneTopLeft.y() / S - bandTop(band));
    const bool moved = moveObject(band, obj, mm);
    // rebuildScene() gives a line of height 0 an item one scene unit high. Taken at its word, that
    // unit could turn a horizontal line into a sloping one, so the height stays 0 here. o is still
    // valid, as moveObject() changes only the rectangle.
    const bool sized = o->type == ObjectType::Line && o->rect.height() == 0
                           ? resizeObject(band, obj, QSizeF(sceneSize.width() / S, 0))
                           : resizeObject(band, obj, QSizeF(sceneSize.width() / S, sceneSize.height() / S));
    // The template is unchanged, but the item may stand off its place, for example after a drag
    // past the limits.
    if (!moved && !sized)
        QTimer::singleShot(0, this, [this] { rebuildScene(); }); // snap the item back
}

bool DesignerDialog::setObjectText(int band, int obj, const QString &text)
{
    ReportObject *o = object(band, obj);
    // Setting the same text is no edit. The panel is left as it is, so a caller that changes the
    // selected object has to rebuild it, as bindField() does.
    if (!o || o->text == text)
        return false;
    o->text = text;
    changed();
    return true;
}

bool DesignerDialog::setBandHeight(int band, double height)
{
    if (band < 0 || band >= m_t.bands.size())
        return false;
    m_t.bands[band].height = std::clamp(snap(height), 1.0, 2000.0); // what the template format holds
    changed();
    return true;
}

bool DesignerDialog::bindField(const QString &dataSet, const QString &field)
{
    // A quote in a field name is doubled, since quotes enclose the name: field a"b of set D gives
    // [D."a""b"].
    QString f = field;
    f.replace(u'"', QStringLiteral("\"\""));
    const QString ref = QStringLiteral("[%1.\"%2\"]").arg(dataSet, f);
    if (ReportObject *o = object(m_selBand, m_selObject); o && o->type == ObjectType::Text) {
        // The default text is a mere filler and is replaced; other text stays and the reference is
        // added at its end, so two fields bound in a row stand side by side.
        o->text = o->text == QLatin1String("文本") ? ref : o->text + ref;
        changed();
        rebuildProperties();
        return true;
    }
    if (m_selBand < 0)
        return false;
    // No text object is selected, so a new one goes to the right of the band's rightmost object,
    // 30 mm wide and at most 6 mm high: before snapping, a band of 10 mm gives 6 and one of 5 mm
    // gives 5.
    Band &b = m_t.bands[m_selBand];
    double x = 0;
    for (const ReportObject &o : b.objects)
        x = std::max(x, o.rect.right());
    const int idx = addObject(m_selBand, ObjectType::Text, QRectF(x, 0, 30, std::min(b.height, 6.0)));
    if (idx < 0)
        return false;
    setObjectText(m_selBand, idx, ref);
    // The panel was built with the new object's "文本": an edit there would start from it
    // and drop the field.
    rebuildProperties();
    return true;
}

bool DesignerDialog::deleteSelected()
{
    if (m_selBand < 0 || m_selBand >= m_t.bands.size())
        return false;
    if (m_selObject >= 0)
        m_t.bands[m_selBand].objects.removeAt(m_selObject);
    else
        m_t.bands.removeAt(m_selBand);
    // The numbers behind the removed entry have moved up by one, so the old selection would name a
    // neighbour or nothing.
    m_selBand = -1;
    m_selObject = -1;
    changed();
    rebuildProperties();
    return true;
}

bool DesignerDialog::moveBand(int band, int delta)
{
    // Both ends are checked: without a selection band is -1, and moving down would give the valid
    // target 0. The order by bandRank() is not enforced here, so bands can be put in another
    // sequence by hand.
    const int to = band + delta;
    if (band < 0 || band >= m_t.bands.size() || to < 0 || to >= m_t.bands.size())
        return false;
    m_t.bands.move(band, to);
    m_selBand = to;
    m_selObject = -1;
    changed();
    rebuildProperties();
    return true;
}

bool DesignerDialog::save(QString *err)
{
    if (!saveTemplate(m_t, m_path, err))
        return false;
    // Only after a successful write: a failed one leaves the mark, and closing the window asks
    // again.
    m_modified = false;
    m_status->setText(QStringLiteral("%1    已保存").arg(m_path));
    return true;
}

void DesignerDialog::preview()
{
    if (!m_bound.cutDataSets.isEmpty()) {
        report::showInformation(this, tooManyPagesText(m_bound.maxPages));
        return;
    }
    const ReportData empty;
    QString err;
    LayoutOptions options;
    if (m_clock)
        options.now = m_clock();
    options.maxPages = m_bound.maxPages;
    bool tooManyPages = false;
    auto laid = layoutReport(m_t, m_data ? *m_data : empty, options, &err, &tooManyPages);
    // Tested before the general case, because a report over the page limit is not a faulty
    // template and gets its own message.
    if (!laid && tooManyPages) {
        report::showInformation(this, tooManyPagesText(m_bound.maxPages));
        return;
    }
    if (!laid) {
        report::showInformation(this, QStringLiteral("报表模板有误：") + err);
        return;
    }
    PreviewDialog dlg(*laid, m_t.name, this);
    dlg.exec();
}

void DesignerDialog::reject()
{
    // Yes saves and closes, No closes without saving, Cancel stays. A failed save stays too, so
    // that the edits are not lost with the window.
    if (m_modified) {
        const auto answer = report::askQuestion(this, QStringLiteral("报表已修改，是否保存？"),
                                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes) {
            QString err;
            if (!save(&err)) {
                report::showInformation(this, QStringLiteral("保存失败！") + err);
                return;
            }
        }
    }
    QDialog::reject();
}

void DesignerDialog::pickImage(bool background)
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                      QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
    if (file.isEmpty())
        return;
    QImage img(file);
    if (img.isNull()) {
        report::showInformation(this, QStringLiteral("图片无法读取！"));
        return;
    }
    // Stored as PNG whatever was picked, so the template holds one format and no reference to the
    // file.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    if (background) {
        m_t.page.background = png;
    } else if (ReportObject *o = object(m_selBand, m_selObject)) {
        o->image = png;
    }
    changed();
}

// ---------------------------------------------------------------- property panel

void DesignerDialog::rebuildProperties()
{
    // removeRow() also deletes the row's widgets, and their connections with them. Then one of
    // three panels is built: the selected object's, the selected band's, or the page's when
    // nothing is selected.
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);

    // A box finishes its editing whenever the focus leaves it: one that still shows what
    // it was given writes nothing, also where the template holds more than the box can
    // show or finer than its steps.
    auto number = [this](double value, double min, double max, auto apply) {
        auto *w = new QDoubleSpinBox(m_props);
        // The range comes before the value, since setValue() limits to the range in force: by
        // default that ends at 99.99 and would cut a paper width of 210.
        w->setRange(min, max);
        w->setDecimals(2);
        w->setSingleStep(0.5);
        w->setValue(value);
        // shown is read back from the box, so it is already rounded and limited: 12.346 shows as
        // 12.35, and leaving the box untouched keeps 12.346 in the template.
        connect(w, &QDoubleSpinBox::editingFinished, this, [this, w, apply, shown = w->value()] {
            if (w->value() == shown)
                return;
            apply(w->value());
            changed();
        });
        return w;
    };
    auto whole = [this](int value, int min, int max, auto apply) {
        auto *w = new QSpinBox(m_props);
        w->setRange(min, max);
        w->setValue(value);
        connect(w, &QSpinBox::editingFinished, this, [this, w, apply, shown = w->value()] {
            if (w->value() == shown)
                return;
            apply(w->value());
            changed();
        });
        return w;
    };
    auto line = [this](const QString &value, auto apply) {
        auto *w = new QLineEdit(value, m_props);
        // value is copied into the handler: the parameter can refer to a string in the template,
        // which may change or go away before the box does.
        connect(w, &QLineEdit::editingFinished, this, [this, w, apply, value] {
            if (w->text() == value)
                return;
            apply(w->text());
            changed();
        });
        return w;
    };
    auto check = [this](const QString &caption, bool value, auto apply) {
        auto *w = new QCheckBox(caption, m_props);
        // Set before the connection is made: toggled fires on changes by code too, and filling the
        // panel would otherwise count as an edit.
        w->setChecked(value);
        connect(w, &QCheckBox::toggled, this, [this, apply](bool on) {
            apply(on);
            changed();
        });
        return w;
    };
    auto choice = [this](const QStringList &items, int current, auto apply) {
        auto *w = new QComboBox(m_props);
        w->addItems(items);
        w->setCurrentIndex(current);
        // activated fires only on the user's choice, so filling the box is no edit.
        connect(w, &QComboBox::activated, this, [this, apply](int i) {
            apply(i);
            changed();
        });
        return w;
    };
    // What the template format holds.
    const double maxMm = 2000, maxFontSize = 500;
    const int maxCopies = 999, maxAutoColumns = 50, maxBandColumns = 20;

    if (ReportObject *o = object(m_selBand, m_selObject)) {
        const int b = m_selBand, i = m_selObject;
        // Handlers outlive this call, and o may not: the object is looked up by its numbers each
        // time. That holds only while the numbers stand for the same object, which is why adding,
        // moving and deleting rebuild the panel.
        auto obj = [this, b, i]() -> ReportObject & { return m_t.bands[b].objects[i]; };
        m_form->addRow(QStringLiteral("类型"), new QLabel(objectCaption(o->type), m_props));
        m_form->addRow(QStringLiteral("名称"), line(o->name, [obj](const QString &v) { obj().name = v.trimmed(); }));
        // moveLeft and moveTop keep the size; setLeft would shift the edge alone and change the
        // width.
        m_form->addRow(QStringLiteral("左"), number(o->rect.x(), 0, maxMm, [obj](double v) { obj().rect.moveLeft(snap(v)); }));
        m_form->addRow(QStringLiteral("上"), number(o->rect.y(), 0, maxMm, [obj](double v) { obj().rect.moveTop(snap(v)); }));
        m_form->addRow(QStringLiteral("宽"), number(o->rect.width(), 0, maxMm, [obj](double v) { obj().rect.setWidth(snap(v)); }));
        m_form->addRow(QStringLiteral("高"), number(o->rect.height(), 0, maxMm, [obj](double v) { obj().rect.setHeight(snap(v)); }));
        if (o->type != ObjectType::Line && o->type != ObjectType::Box) {
            auto *text = new QPlainTextEdit(o->text, m_props);
            text->setMaximumHeight(90);
            text->setToolTip(QStringLiteral("文本中的 [表达式] 打印时求值，例如 [frxDBDataset1.\"billcode\"]、"
                                            "[SUM(<frxDBDataset2.\"amount\">)]、[AmtToCN(...)]、[Page]"));
            // Written at each keystroke, so the canvas follows the typing; the panel is left
            // alone, which keeps the cursor in its place.
            connect(text, &QPlainTextEdit::textChanged, this, [this, obj, text] {
                obj().text = text->toPlainText();
                m_modified = true;
                QTimer::singleShot(0, this, [this] { rebuildScene(); });
            });
            m_form->addRow(o->type == ObjectType::Text ? QStringLiteral("文本") : QStringLiteral("表达式"), text);
        }
        if (o->type == ObjectType::Text || o->type == ObjectType::Barcode) {
            auto *family = new QFontComboBox(m_props);
            // An empty family means the report's default font. Picking the default stores empty
            // again, so the object follows when the default is changed later.
            family->setCurrentFont(QFont(o->font.family.isEmpty() ? m_t.fontFamily : o->font.family));
            connect(family, &QFontComboBox::currentFontChanged, this, [this, obj](const QFont &f) {
                obj().font.family = f.family() == m_t.fontFamily ? QString() : f.family();
                changed();
            });
            m_form->addRow(QStringLiteral("字体"), family);
            // Size 0 likewise means the default: with a default of 10, an object of size 12 set to
            // 10 stores 0.
            m_form->addRow(QStringLiteral("字号"),
                           number(o->font.size > 0 ? o->font.size : m_t.fontSize, 4, maxFontSize,
                                  [obj, this](double v) { obj().font.size = v == m_t.fontSize ? 0 : v; }));
            auto *styles = new QWidget(m_props);
            auto *sl = new QHBoxLayout(styles);
            sl->setContentsMargins(0, 0, 0, 0);
            sl->addWidget(check(QStringLiteral("粗体"), o->font.bold, [obj](bool v) { obj().font.bold = v; }));
            sl->addWidget(check(QStringLiteral("斜体"), o->font.italic, [obj](bool v) { obj().font.italic = v; }));
            sl->addWidget(check(QStringLiteral("下划线"), o->font.underline, [obj](bool v) { obj().font.underline = v; }));
            m_form->addRow(QStringLiteral("字形"), styles);
        }
        if (o->type == ObjectType::Text) {
            // The index is cast straight to the enumeration and back, so the captions must stand
            // in the order of its values; the same goes for the vertical alignment and the stretch
            // mode below.
            m_form->addRow(QStringLiteral("水平对齐"), choice({QStringLiteral("左"), QStringLiteral("居中"), QStringLiteral("右")},
                                                          int(o->halign), [obj](int v) { obj().halign = HAlign(v); }));
            m_form->addRow(QStringLiteral("垂直对齐"), choice({QStringLiteral("上"), QStringLiteral("居中"), QStringLiteral("下")},
                                                          int(o->valign), [obj](int v) { obj().valign = VAlign(v); }));
            m_form->addRow(QString(), check(QStringLiteral("自动换行"), o->wordWrap, [obj](bool v) { obj().wordWrap = v; }));
            m_form->addRow(QStringLiteral("伸展"), choice({QStringLiteral("固定高度"), QStringLiteral("随文本增高"),
                                                         QStringLiteral("随文本增高并与带区等高")},
                                                        int(o->stretch), [obj](int v) { obj().stretch = Stretch(v); }));
            auto *format = new QComboBox(m_props);
            format->setEditable(true);
            format->addItems({QString(), QStringLiteral("number:2"), QStringLiteral("number:2,"), QStringLiteral("number:0"),
                              QStringLiteral("date:yyyy-MM-dd"), QStringLiteral("datetime:yyyy-MM-dd HH:mm")});
            format->setCurrentText(o->format);
            // The list offers samples, and other formats can be typed. No redraw is queued,
            // because the canvas shows the raw text, which the format does not touch.
            connect(format, &QComboBox::currentTextChanged, this, [this, obj](const QString &v) {
                obj().format = v.trimmed();
                m_modified = true;
            });
            m_form->addRow(QStringLiteral("显示格式"), format);
            m_form->addRow(QString(), check(QStringLiteral("零值不显示"), o->hideZero, [obj](bool v) { obj().hideZero = v; }));
        }
        if (o->type != ObjectType::Line) {
            auto *frame = new QWidget(m_props);
            auto *fl = new QHBoxLayout(frame);
            fl->setContentsMargins(0, 0, 0, 0);
            fl->addWidget(check(QStringLiteral("左"), o->frame.left, [obj](bool v) { obj().frame.left = v; }));
            fl->addWidget(check(QStringLiteral("上"), o->frame.top, [obj](bool v) { obj().frame.top = v; }));
            fl->addWidget(check(QStringLiteral("右"), o->frame.right, [obj](bool v) { obj().frame.right = v; }));
            fl->addWidget(check(QStringLiteral("下"), o->frame.bottom, [obj](bool v) { obj().frame.bottom = v; }));
            m_form->addRow(QStringLiteral("边框"), frame);
            m_form->addRow(QStringLiteral("边框宽(mm)"), number(o->frame.width, 0.05, 5, [obj](double v) { obj().frame.width = v; }));
            m_form->addRow(QStringLiteral("底色"), line(o->fillColor, [obj](const QString &v) { obj().fillColor = v.trimmed(); }));
        }
        m_form->addRow(QStringLiteral("颜色"), line(o->color, [obj](const QString &v) { obj().color = v.trimmed(); }));
        if (o->type == ObjectType::Line || o->type == ObjectType::Box || o->type == ObjectType::CheckBox)
            m_form->addRow(QStringLiteral("线宽(mm)"), number(o->lineWidth, 0.05, 5, [obj](double v) { obj().lineWidth = v; }));
        if (o->type == ObjectType::Picture) {
            auto *pick = new QPushButton(QStringLiteral("载入图片…"), m_props);
            connect(pick, &QPushButton::clicked, this, [this] { pickImage(false); });
            m_form->addRow(QString(), pick);
            m_form->addRow(QString(), check(QStringLiteral("保持比例"), o->keepAspect, [obj](bool v) { obj().keepAspect = v; }));
        }
        if (o->type == ObjectType::Barcode)
            m_form->addRow(QString(), check(QStringLiteral("显示文字"), o->showText, [obj](bool v) { obj().showText = v; }));
        return;
    }

    if (m_selBand >= 0 && m_selBand < m_t.bands.size()) {
        const int b = m_selBand;
        // Looks the band up by number each time, for the same reason as obj above; bd serves only
        // while the panel is built.
        auto band = [this, b]() -> Band & { return m_t.bands[b]; };
        const Band &bd = m_t.bands[b];
        m_form->addRow(QStringLiteral("带区"), new QLabel(bandCaption(bd.type), m_props));
        m_form->addRow(QStringLiteral("名称"), line(bd.name, [band](const QString &v) { band().name = v.trimmed(); }));
        m_form->addRow(QStringLiteral("高度(mm)"), number(bd.height, 1, 2000, [band](double v) { band().height = snap(v); }));
        // The empty entry stands for no data set. The standard names are added after those of the
        // data, without doubles, so that a band can be bound while no data is loaded.
        QStringList sets{QString()};
        if (m_data)
            sets << m_data->names();
        for (int k = 1; k <= kMaxDataSets; ++k)
            if (!sets.contains(dataSetName(k)))
                sets << dataSetName(k);
        auto *ds = new QComboBox(m_props);
        ds->addItems(sets);
        // A name that is not in the list leaves the first, empty entry showing. The template keeps
        // its name nonetheless, because activated reacts only to a choice by the user.
        ds->setCurrentText(bd.dataSet);
        connect(ds, &QComboBox::activated, this, [this, band, ds](int) {
            band().dataSet = ds->currentText();
            changed();
        });
        m_form->addRow(QStringLiteral("数据集"), ds);
        if (bd.type == BandType::DetailData) {
            m_form->addRow(QStringLiteral("主表字段"), line(bd.masterField, [band](const QString &v) { band().masterField = v.trimmed(); }));
            m_form->addRow(QStringLiteral("明细字段"), line(bd.detailField, [band](const QString &v) { band().detailField = v.trimmed(); }));
        }
        if (bd.type == BandType::GroupHeader)
            m_form->addRow(QStringLiteral("分组条件"), line(bd.condition, [band](const QString &v) { band().condition = v; }));
        m_form->addRow(QString(), check(QStringLiteral("新页开始"), bd.startNewPage, [band](bool v) { band().startNewPage = v; }));
        if (isDataBand(bd.type)) {
            m_form->addRow(QStringLiteral("分栏数"),
                           whole(bd.columns, 1, maxBandColumns, [band](int v) { band().columns = v; }));
            m_form->addRow(QStringLiteral("分栏间距(mm)"),
                           number(bd.columnGap, 0, 2000, [band](double v) { band().columnGap = snap(v); }));
        }
        if (bd.type == BandType::PageHeader || bd.type == BandType::PageFooter)
            m_form->addRow(QString(), check(QStringLiteral("第一页打印"), bd.printOnFirstPage, [band](bool v) { band().printOnFirstPage = v; }));
        // An unknown layout name shows as the first entry and is kept until the user picks one.
        // Index 1 is table, 2 is form, and 0 stores an empty string.
        m_form->addRow(QStringLiteral("自动布局"),
                       choice({QStringLiteral("无"), QStringLiteral("表格（按字段生成列）"), QStringLiteral("表单（字段：值）")},
                              bd.autoLayout == QLatin1String("table") ? 1 : bd.autoLayout == QLatin1String("form") ? 2 : 0,
                              [band](int v) {
                                  band().autoLayout = v == 1 ? QStringLiteral("table") : v == 2 ? QStringLiteral("form") : QString();
                              }));
        m_form->addRow(QStringLiteral("表单列数"),
                       whole(bd.autoColumns, 1, maxAutoColumns, [band](int v) { band().autoColumns = v; }));
        // Shown as one comma-separated line and split again when edited: "a,,b , c" gives a, b and
        // c.
        m_form->addRow(QStringLiteral("排除字段"), line(bd.autoExclude.join(QStringLiteral(", ")), [band](const QString &v) {
                           QStringList l;
                           for (const QString &s : v.split(u',', Qt::SkipEmptyParts))
                               l << s.trimmed();
                           band().autoExclude = l;
                       }));
        return;
    }

    // The page and the report.
    PageSetup &p = m_t.page;
    m_form->addRow(QStringLiteral("报表名称"), line(m_t.name, [this](const QString &v) { m_t.name = v; }));
    m_form->addRow(QStringLiteral("纸张名称"), line(p.paper, [this](const QString &v) { m_t.page.paper = v.trimmed(); }));
    m_form->addRow(QStringLiteral("纸宽(mm)"), number(p.width, 20, maxMm, [this](double v) { m_t.page.width = v; }));
    m_form->addRow(QStringLiteral("纸高(mm)"), number(p.height, 20, maxMm, [this](double v) { m_t.page.height = v; }));
    m_form->addRow(QStringLiteral("左边距"), number(p.left, 0, 100, [this](double v) { m_t.page.left = v; }));
    m_form->addRow(QStringLiteral("上边距"), number(p.top, 0, 100, [this](double v) { m_t.page.top = v; }));
    m_form->addRow(QStringLiteral("右边距"), number(p.right, 0, 100, [this](double v) { m_t.page.right = v; }));
    m_form->addRow(QStringLiteral("下边距"), number(p.bottom, 0, 100, [this](double v) { m_t.page.bottom = v; }));
    // Objects with an empty family or size 0 take these two defaults, so a change here reaches all
    // of them at once.
    m_form->addRow(QStringLiteral("默认字体"), line(m_t.fontFamily, [this](const QString &v) { m_t.fontFamily = v.trimmed(); }));
    m_form->addRow(QStringLiteral("默认字号"),
                   number(m_t.fontSize, 4, maxFontSize, [this](double v) { m_t.fontSize = v; }));
    // The canvas does not draw these offsets. They may be negative, unlike the margins, to shift
    // either way.
    m_form->addRow(QStringLiteral("套打偏移X"), number(p.offsetX, -50, 50, [this](double v) { m_t.page.offsetX = v; }));
    m_form->addRow(QStringLiteral("套打偏移Y"), number(p.offsetY, -50, 50, [this](double v) { m_t.page.offsetY = v; }));
    auto *bg = new QPushButton(QStringLiteral("载入套打底图…"), m_props);
    connect(bg, &QPushButton::clicked, this, [this] { pickImage(true); });
    m_form->addRow(QString(), bg);
    auto *clearBg = new QPushButton(QStringLiteral("清除底图"), m_props);
    // Without bytes rebuildScene() gets a null image and leaves the picture out.
    connect(clearBg, &QPushButton::clicked, this, [this] {
        m_t.page.background.clear();
        changed();
    });
    m_form->addRow(QString(), clearBg);
    m_form->addRow(QString(), check(QStringLiteral("打印底图"), p.printBackground, [this](bool v) { m_t.page.printBackground = v; }));
    m_form->addRow(QStringLiteral("打印机"), line(m_t.print.printer, [this](const QString &v) { m_t.print.printer = v.trimmed(); }));
    m_form->addRow(QStringLiteral("份数"),
                   whole(m_t.print.copies, 1, maxCopies, [this](int v) { m_t.print.copies = v; }));
    m_form->addRow(QString(), check(QStringLiteral("打印前显示打印对话框"), m_t.print.showDialog,
                                    [this](bool v) { m_t.print.showDialog = v; }));
}

} // namespace vendrel::report
