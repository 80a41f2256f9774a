// SPDX-License-Identifier: GPL-3.0-or-later
// 工单地图: the operator's work orders (query 138) as markers of a web map centred on his
// work city. No browser is embedded: the window writes the page mymap.html into
// Mynavigation under the user's data folder and hands it to the desktop's browser; the
// page's script asks the map service (config.ini [Service] MapApi, MapKey) to place each
// address; the marker pictures lie beside the page in mymapimg. The window also keeps the
// operator's work area (province and city of city.db).
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/fetchedfiles.h"
#include "client/common/loadingwindow.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/main/mainwindow.h"
#include "client/print/districts.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"
#include "common/wholefile.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <optional>

namespace vendrel::client::office {

namespace {

const QString kNoProvince = QStringLiteral("省不能为空，请重新选择！");
const QString kNoCity = QStringLiteral("市不能为空，请重新选择！");
const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kSaved = QStringLiteral("保存成功！");
const QString kNotRead = QStringLiteral("读取派工单失败，请重试！");

// The page: #mapapi# the service's script address, #searchcity# the city (a quoted
// script text), #defaultinfo# the generated calls.
const char *const kPage = R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8" />
<title></title>
<style type="text/css">html,body{margin:0;padding:0; width:100%; height:100%; overflow:hidden;}</style>
<script type="text/javascript" src="#mapapi#"></script>
</head>
<body scroll="no">
<div style="width:100%;height:100%" id="dituContent"></div>
<script type="text/javascript">
function initMap(){ createMap(); setMapEvent(); addMapControl(); }
function createMap(){ var map = new BMap.Map("dituContent"); map.centerAndZoom(#searchcity#, 9); window.map = map; }
function setMapEvent(){ map.enableDragging(); map.enableScrollWheelZoom(); map.enableDoubleClickZoom(); map.enableKeyboard(); }
function addMapControl(){
  map.addControl(new BMap.NavigationControl({anchor:BMAP_ANCHOR_TOP_LEFT,type:BMAP_NAVIGATION_CONTROL_LARGE}));
  map.addControl(new BMap.OverviewMapControl({anchor:BMAP_ANCHOR_BOTTOM_RIGHT,isOpen:true}));
  map.addControl(new BMap.ScaleControl({anchor:BMAP_ANCHOR_BOTTOM_LEFT}));
}
function AdrGetPoint(address, info, type, worktype){
  var geo = new BMap.Geocoder();
  geo.getPoint(address, function(point){
    if (point) { addMarker(point, info, type, worktype); return; }
    var search = new BMap.LocalSearch(#searchcity#, {onSearchComplete: function(results){
      if (search.getStatus() == BMAP_STATUS_SUCCESS && results.getPoi(0)) addMarker(results.getPoi(0).point, info, type, worktype);
    }});
    search.search(address);
  }, #searchcity#);
}
function addMarker(point, info, type, worktype){
  var picture = type == "安装" ? "sico2.png" : "sico1.png";
  var icon = new BMap.Icon("mymapimg/" + picture, new BMap.Size(14, 13), {imageOffset: new BMap.Size(0, 0), infoWindowAnchor: new BMap.Size(0, 0)});
  var marker = new BMap.Marker(point, {icon: icon});
  var box = new BMap.InfoWindow("<h4 style='margin:0 0 5px 0;padding:0.2em 0;color:#ff0000'>" + type + worktype + "</h4><p style='margin:0;line-height:1.5;font-size:13px'>" + info + "</p>");
  map.addOverlay(marker);
  marker.addEventListener("click", function(){ this.openInfoWindow(box); });
}
initMap();
</script>
<script type="text/javascript">#defaultinfo#</script>
</body>
</html>
)";

// The divisions beside the program, where the address picker reads them.
QString cityDbPath() { return QDir(printDataFolder()).filePath(QStringLiteral("city.db")); }

// The markers the page places: a pin of the order kind's colour, 14 × 13 pixels as the
// page sizes them.
struct Marker {
    const char *file;
    QRgb colour;
};
const Marker kMarkers[] = {{"sico1.png", qRgb(0xd9, 0x30, 0x25)},  // 维修
                           {"sico2.png", qRgb(0x1f, 0x6f, 0xd1)}}; // 安装

QImage markerPicture(QRgb colour)
{
    QImage image(14, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pin;
    pin.moveTo(7, 12.5);
    pin.cubicTo(4, 8.5, 2, 7, 2, 5);
    pin.arcTo(QRectF(2, 0.5, 10, 9), 180, -180);
    pin.cubicTo(12, 7, 10, 8.5, 7, 12.5);
    p.setPen(QPen(QColor(colour).darker(150), 1));
    p.setBrush(QColor(colour));
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(7, 5), 1.8, 1.8);
    return image;
}

// Writes the marker pictures that are missing into folder; a picture the user put there
// stays.
bool writeMarkers(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const Marker &m : kMarkers) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(m.file));
        if (QFileInfo::exists(path))
            continue;
        // Whole or not at all: a cut-off picture left under its name would pass for the
        // marker from then on.
        const QImage picture = markerPicture(m.colour);
        if (!saveWholeFile(path, [&picture](QIODevice &out) { return picture.save(&out, "PNG"); }))
            return false;
    }
    return true;
}

void fill(QComboBox *box, const QVector<District> &items, qint64 selected)
{
    box->clear();
    box->addItem(QString(), qint64(0));
    for (const District &d : items)
        box->addItem(d.name, d.id);
    box->setCurrentIndex(std::max(0, box->findData(selected)));
}

// TForm_OA_ServiceMap "工单地图". Written by hand: a window of two boxes and a page file,
// no list.
class ServiceMap : public frames::FrameWindow {
public:
    explicit ServiceMap(QWidget *owner) : FrameWindow(owner), m_book(cityDbPath())
    {
        setObjectName(QStringLiteral("TForm_OA_ServiceMap"));
        setWindowTitle(QStringLiteral("工单地图"));
        setMinimumSize(835, 500);
        m_province = new QComboBox(this);
        m_province->setObjectName(QStringLiteral("ComboBox1"));
        m_city = new QComboBox(this);
        m_city->setObjectName(QStringLiteral("ComboBox2"));
        m_status = new QLabel(this);
        m_status->setObjectName(QStringLiteral("Label1"));
        connect(m_province, &QComboBox::activated, this, [this] {
            const qint64 id = m_province->currentData().toLongLong();
            if (id <= 0) {
                m_city->clear();
                return;
            }
            fill(m_city, m_book.children(2, id), -1);
            m_city->setFocus();
        });
        addCommand(QStringLiteral("refresh"), QStringLiteral("刷新"), QKeySequence(Qt::Key_F5), [this] {
            if (checked())
                build();
        });
        addCommand(QStringLiteral("saveArea"), QStringLiteral("保存我的工作区域"), QKeySequence(), [this] { saveArea(); });
        addStandardCommand(frames::cmd::close, [this] { close(); });
        auto *lay = new QVBoxLayout(this);
        auto *bar = new QHBoxLayout;
        bar->addWidget(new QLabel(QStringLiteral("省："), this));
        bar->addWidget(m_province);
        bar->addWidget(new QLabel(QStringLiteral("市："), this));
        bar->addWidget(m_city);
        bar->addWidget(commandButton(QStringLiteral("refresh"), QStringLiteral("BitBtn1"), this));
        bar->addWidget(commandButton(QStringLiteral("saveArea"), QStringLiteral("BitBtn2"), this));
        bar->addStretch();
        bar->addWidget(commandButton(frames::cmd::close, QStringLiteral("BitBtn3"), this));
        lay->addLayout(bar);
        lay->addWidget(m_status, 1, Qt::AlignTop);
    }

    // The page file written by the last build.
    QString pagePath() const
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("Mynavigation/mymap.html"));
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        // The work area as the server holds it.
        qint64 province = 0, city = 0;
        if (QuerySharedDataset2(36, QStringLiteral(" a.staffid=%1").arg(clientContext().currentStaffId())) &&
            !clientContext().cltCDS2.isEmpty()) {
            province = clientContext().cltCDS2.value(0, QStringLiteral("workproid")).toLongLong();
            city = clientContext().cltCDS2.value(0, QStringLiteral("workcityid")).toLongLong();
        }
        fill(m_province, m_book.provinces(), province);
        if (province > 0)
            fill(m_city, m_book.children(2, province), city);
        build();
    }

private:
    bool checked()
    {
        if (m_province->currentText().isEmpty()) {
            ShowMessage(this, kNoProvince);
            m_province->setFocus();
            return false;
        }
        if (m_city->currentText().isEmpty()) {
            ShowMessage(this, kNoCity);
            m_city->setFocus();
            return false;
        }
        return true;
    }

    void build()
    {
        // Over the read and the page's writing; gone before the browser is handed the page.
        std::optional<LoadingWindow> loading(std::in_place);
        RowSet rows;
        // A read that failed is no map without work orders: the page is left as it was and
        // the operator told.
        if (!OpenQuery(rows, queryRequest(0, 0, 138, 1,
                                          QStringLiteral(" exists (select 1 from aa_worktechnician aa where "
                                                         "a.workdetailid=aa.workdetailid and aa.technicianid=%1)")
                                              .arg(clientContext().currentStaffId())))) {
            loading.reset();
            m_status->setText(kNotRead);
            ShowMessage(this, kNotRead);
            return;
        }
        QSettings ini(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("config.ini")),
                      QSettings::IniFormat);
        QString api = ini.value(QStringLiteral("Service/MapApi")).toString();
        const QString key = ini.value(QStringLiteral("Service/MapKey")).toString();
        if (!key.isEmpty())
            api += (api.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QStringLiteral("ak=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(key));
        const QString page = mapPage(QString::fromUtf8(kPage), api.toHtmlEscaped(), m_city->currentText(), mapScript(rows));
        const QString path = pagePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The page names the technician's customers with their telephones and addresses,
        // and holds the map service's key: for the user alone, also a page an older run left.
        if (!writeOwnFile(path, page.toUtf8())) {
            m_status->setText(QStringLiteral("不能写入 ") + path);
            return;
        }
        // Without its pictures the page still places the orders.
        const QString markers = QFileInfo(path).dir().filePath(QStringLiteral("mymapimg"));
        m_status->setText(writeMarkers(markers) ? QStringLiteral("工单：%1").arg(rows.rowCount())
                                                : QStringLiteral("不能写入 ") + markers);
        loading.reset();
        OpenDesktopUrl(QUrl::fromLocalFile(path));
    }

    void saveArea()
    {
        if (!checked())
            return;
        const QString where = QStringLiteral("staffid=%1").arg(clientContext().currentStaffId());
        const QString set = QStringLiteral("workproid=%1,workcityid=%2")
                                .arg(m_province->currentData().toLongLong())
                                .arg(m_city->currentData().toLongLong());
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &result) {
            QVariant in = requestOf({QStringLiteral("aa_staff"), set, where, QStringLiteral("staffid<0"), where,
                                     QStringLiteral("0")});
            return d.AA_Update1(in, result);
        });
        if (!frames::reportWrite(this, a, kSaveFailed, kSaveFailed)) {
            m_province->setFocus();
            return;
        }
        if (TForm_main *m = MainWindow())
            m->setWorkRegion(m_province->currentData().toLongLong(), m_city->currentData().toLongLong());
        ShowMessage(this, kSaved);
    }

    DistrictBook m_book;
    QComboBox *m_province, *m_city;
    QLabel *m_status;
    bool m_shown = false;
};

const frames::DialogRegistrar<ServiceMap> registration(frames::FormInfo{
    .formClass = "TForm_OA_ServiceMap",
    .caption = "工单地图",
    .query = 138,
    .condition = " a.workdetailid=0",
    .columns = {"billcode", "by_adr", "by_billtype", "by_worktype", "by_customer", "by_linkman", "by_phone", "by_road"}});

} // namespace

QString javaScriptText(const QString &text)
{
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '<': out += QStringLiteral("\\x3c"); break; // never "</script>" inside the script
        case '>': out += QStringLiteral("\\x3e"); break;
        case '&': out += QStringLiteral("\\x26"); break;
        case ';': out += QStringLiteral("\\x3b"); break; // the calls alone are joined by ";"
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case 0x2028: out += QStringLiteral("\\u2028"); break;
        case 0x2029: out += QStringLiteral("\\u2029"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('\'');
}

QString mapScript(const RowSet &rows)
{
    QStringList calls;
    for (int r = 0; r < rows.rowCount(); ++r) {
        auto v = [&](const char *f) { return rows.value(r, QString::fromLatin1(f)).toString(); };
        if (v("by_adr").trimmed().isEmpty())
            continue;
        // The info window's text is markup: the row's values are escaped as text first.
        const QString info = QStringLiteral("派工单号：") + v("billcode").toHtmlEscaped() + QStringLiteral("<br/>") +
                             QStringLiteral("客户名称：") + v("by_customer").toHtmlEscaped() + QStringLiteral("<br/>") +
                             QStringLiteral("联系人：") + v("by_linkman").toHtmlEscaped() + QStringLiteral("<br/>") +
                             QStringLiteral("联系电话：") + v("by_phone").toHtmlEscaped() + QStringLiteral("<br/>") +
                             QStringLiteral("地址：") + v("by_adr").toHtmlEscaped() + QStringLiteral("<br/>") +
                             QStringLiteral("里程：") + v("by_road").toHtmlEscaped() + QStringLiteral("<br/>");
        // The type texts head the info window's markup as well.
        calls << QStringLiteral("AdrGetPoint(%1,%2,%3,%4)")
                     .arg(javaScriptText(v("by_adr")), javaScriptText(info),
                          javaScriptText(v("by_billtype").toHtmlEscaped()),
                          javaScriptText(QLatin1Char('(') + v("by_worktype").toHtmlEscaped() + QLatin1Char(')')));
    }
    return calls.join(QLatin1Char(';'));
}

QString mapPage(const QString &templ, const QString &api, const QString &city, const QString &script)
{
    QString page = templ;
    page.replace(QStringLiteral("#mapapi#"), api);
    page.replace(QStringLiteral("#searchcity#"), javaScriptText(city));
    page.replace(QStringLiteral("#defaultinfo#"), script);
    return page;
}

} // namespace vendrel::client::office
