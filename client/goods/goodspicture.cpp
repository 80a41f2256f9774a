// SPDX-License-Identifier: GPL-3.0-or-later
// 产品图片 (TForm_AA_GoodsItem_Pic1): the stored picture of one goods (argument
// goodsId), fetched through AA_ViewPic, centred and scaled; nothing is written. Any
// failure leaves the picture empty without a message; the label names the picture
// the server answered, if any. Written by hand: a picture, no rows.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vendrel::client::goods {

namespace {

constexpr int kGoodsPicture = 2;

class GoodsPicture : public frames::FrameWindow {
public:
    GoodsPicture(const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_goodsId(args.value(QStringLiteral("goodsId")).toLongLong())
    {
        setObjectName(QStringLiteral("TForm_AA_GoodsItem_Pic1"));
        setWindowTitle(QStringLiteral("产品图片"));
        setMinimumSize(600, 400);
        auto *v = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        m_name = new QLabel(QStringLiteral("图片名称："), this);
        m_name->setObjectName(QStringLiteral("Label1"));
        top->addWidget(m_name, 1);
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);
        auto *quit = new QPushButton(QStringLiteral("退出"), this);
        quit->setObjectName(QStringLiteral("SpeedButton1"));
        quit->setAutoDefault(false);
        connect(quit, &QPushButton::clicked, this, [this] { close(); });
        top->addWidget(quit);
        v->addLayout(top);
        m_image = new QLabel(this);
        m_image->setObjectName(QStringLiteral("Image1"));
        m_image->setAlignment(Qt::AlignCenter);
        m_image->setStyleSheet(QStringLiteral("background: gray"));
        // The space decides the picture's size, not the picture the space's: the window
        // shrinks again after it grew.
        m_image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        v->addWidget(m_image, 1);
        resize(600, 400);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        QVariant bytes;
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({QString::number(kGoodsPicture), QString::number(m_goodsId), QString()});
            return d.AA_ViewPic(in, bytes, res);
        });
        clientContext().lastSrvResult = a.ok ? 0 : 1;
        QImage img;
        if (a.ok && a.text(0).toInt() != 0 && img.loadFromData(bytes.toByteArray(), "JPG"))
            m_picture = QPixmap::fromImage(img);
        fitPicture();
        m_name->setText(QStringLiteral("图片名称：") + a.text(2));
    }

    void resizeEvent(QResizeEvent *e) override
    {
        FrameWindow::resizeEvent(e);
        fitPicture();
    }

private:
    // The picture fills the space it has, whole, as the window is resized.
    void fitPicture()
    {
        if (m_picture.isNull())
            return;
        layout()->activate();
        m_image->setPixmap(m_picture.scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    QPixmap m_picture;
    qint64 m_goodsId;
    QLabel *m_name;
    QLabel *m_image;
    bool m_shown = false;
};

const frames::DialogRegistrar<GoodsPicture> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_GoodsItem_Pic1");
    info.caption = QStringLiteral("产品图片");
    info.reachedFrom = QStringLiteral("TForm_AA_GoodsItem");
    return info;
}());

} // namespace

} // namespace vendrel::client::goods
