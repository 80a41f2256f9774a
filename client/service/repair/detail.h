// SPDX-License-Identifier: GPL-3.0-or-later
// 维修明细 (TForm_RP_Detail) and 安装明细 (TForm_IS_Detail): one repair or installation order
// read-only, in eight tabs loaded when they are chosen (基本信息, 维修工单 / 安装工单 with the work orders' service items and parts, 回访信息,
// 结算信息, 提成明细, 奖惩明细, 图片信息, 操作日志). Argument: the order id. The picture list is
// fetched on the first visit of its tab only; each picture is asked of the server as it
// is shown. The order's costs and profit come from the server, which hides them from an
// operator under the restriction (2702002, installations 2701902 the profit); the form
// hides their boxes from him too.
#pragma once

#include "client/frames/framecore.h"
#include "client/service/repair/orderfamily.h"

#include <QVector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace vendrel::client {
class RowSet;
class StatusPanels;
} // namespace vendrel::client

namespace vendrel::client::repair {

class RepairDetail : public frames::FrameWindow {
public:
    RepairDetail(qint64 orderId, QWidget *owner, OrderFamily family = OrderFamily::Repair);
    // Opened as a bill (billOpening, framecore.h): the order of "billId"; always read-only.
    RepairDetail(const QVariantMap &args, QWidget *owner, OrderFamily family = OrderFamily::Repair);

    RowSet &rows(const QString &name) const;
    void loadTab(int index);
    void loadWorkOrderItems(int index);
    // The link buttons of the picture tab: 0 首张, 1 上一张, 2 下一张, 3 尾张.
    void pagePictures(int which);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QWidget *infoTab(const QVector<QPair<const char *, const char *>> &boxes, const QString &prefix, QWidget *parent);
    void fillBoxes();
    void loadPictureList();
    void showPictureCounters();
    void showCurrentPicture();

    qint64 m_repairId;
    OrderFamily m_family;
    QTabWidget *m_pages;
    QTabWidget *m_workPages;
    QLabel *m_image;
    StatusPanels *m_pictureStatus;
    QVector<QToolButton *> m_pictureButtons;
    QPlainTextEdit *m_visitContent;
    QVector<QPair<QString, QLineEdit *>> m_boxes;
    QVector<QPair<QString, QCheckBox *>> m_flags;
    bool m_started = false;
    bool m_picturesLoaded = false;
};

} // namespace vendrel::client::repair
