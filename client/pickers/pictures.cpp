// SPDX-License-Identifier: GPL-3.0-or-later
// 图片管理 (TForm_AA_Picconfig): the JPEG pictures of one repair order
// ("pictureKind" 0) or installation order (1) given by "billId", one at a time with
// the counters "总张数：" and "当前张：", paged with 首张 上一张 下一张 尾张, and added,
// replaced, deleted, deleted all and exported. The files live on the server
// (AA_ViewPic, AA_EditPic); the list is query 88. The callers test their 图片管理 right;
// the server tests it again for every change. Hand-written: a picture box with its
// own paging fits none of the list frames.
//
// A file is decoded before it is sent: what does not decode as a JPEG picture is
// refused with the dialog's message and never reaches the server. The box shows the
// current row's picture or nothing: a row whose file is missing (or that could not be
// fetched) empties it, so that nothing exports another row's bytes under its name.
// Replace, delete and delete all need a current row (a row whose file is missing is
// replaced or deleted as any other); export needs a shown picture.
#include "client/pickers/pickerforms.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/sentfiles.h"
#include "client/common/statuspanels.h"
#include "client/frames/framecore.h"
#include "client/frames/pictureslot.h"
#include "client/session/appsrvdisp.h"
#include "common/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::frames {

QVariantList pictureEditRequest(int pictureKind, PictureEdit mode, qint64 billId, qint64 picId, const QString &name,
                                qint64 staffId)
{
    return requestOf({pictureKind, int(mode), billId, picId, name, staffId});
}

PageButtons pageButtons(int total, int current)
{
    PageButtons b;
    b.first = b.prior = total > 1 && current > 1;
    b.next = b.last = total > 1 && current < total;
    return b;
}

namespace {

const QString kCaption = QStringLiteral("图片管理");
const QString kPictureWord = QStringLiteral("图片"); // as the refusal of a file too large names it
const QString kTotal = QStringLiteral("总张数：");
const QString kCurrent = QStringLiteral("当前张：");
const QString kPictureName = QStringLiteral("图片名称：");
const QString kName = QStringLiteral("名称：");
const QString kAddFailed = QStringLiteral("新增的图片有误，请重新导入！");
const QString kReplaceFailed = QStringLiteral("修改的图片有误，请重新导入！");
const QString kDeleteFailed = QStringLiteral("删除图片失败！");
const QString kExportFailed = QStringLiteral("导出的图片有误，请重新导出！");
const QString kAskDeletePicture = QStringLiteral("是否确定删除图片？");
const QString kAskDeleteAll = QStringLiteral("是否确定全部删除图片？");
const QString kFilter = QStringLiteral("JPEG (*.jpg *.JPG *.jpeg *.JPEG)");
constexpr int kPicturesQuery = 88;

// The picture box: the image centred and scaled to the box, keeping its proportions.
class PictureBox : public QLabel {
public:
    explicit PictureBox(QWidget *parent) : QLabel(parent)
    {
        setAlignment(Qt::AlignCenter);
        setMinimumSize(1, 1);
    }
    void setImage(const QImage &image)
    {
        m_image = image;
        rescale();
    }
    const QImage &image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        rescale();
    }

private:
    void rescale()
    {
        if (m_image.isNull()) {
            setPixmap(QPixmap());
            return;
        }
        const QImage scaled = m_image.width() > width() || m_image.height() > height()
                                  ? m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                  : m_image;
        setPixmap(QPixmap::fromImage(scaled));
    }
    QImage m_image;
};

class PictureDialog : public FrameWindow {
public:
    PictureDialog(const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_kind(args.value(QStringLiteral("pictureKind")).toInt() == 1 ? 1 : 0),
          m_billId(args.value(QStringLiteral("billId")).toLongLong()), m_rows(new RowSet(this)),
          m_box(new PictureBox(this)), m_panels(new StatusPanels(3, this, 105))
    {
        setObjectName(QStringLiteral("TForm_AA_Picconfig"));
        setWindowTitle(kCaption);
        setMinimumSize(620, 400);
        m_box->setObjectName(QStringLiteral("Image1"));
        m_box->setToolTip(kGridHint);
        m_box->setContextMenuPolicy(Qt::CustomContextMenu);
        m_box->setStyleSheet(QStringLiteral("background-color: gray;"));
        m_panels->setObjectName(QStringLiteral("StatusBar1"));
        m_panels->panel(2)->setMinimumWidth(150);

        addCommand(QStringLiteral("addPicture"), QStringLiteral("新增图片"), QKeySequence(Qt::CTRL | Qt::Key_N),
                   [this] { addPicture(); });
        addCommand(QStringLiteral("replacePicture"), QStringLiteral("修改图片"), QKeySequence(Qt::CTRL | Qt::Key_E),
                   [this] { replacePicture(); });
        addCommand(QStringLiteral("deletePicture"), QStringLiteral("删除图片"), QKeySequence(Qt::CTRL | Qt::Key_D),
                   [this] { deletePicture(); });
        addStandardCommand(cmd::removeAll, [this] { deleteAll(); });
        addCommand(QStringLiteral("exportPicture"), QStringLiteral("导出"), QKeySequence(Qt::CTRL | Qt::Key_S),
                   [this] { exportPicture(); });
        addStandardCommand(cmd::refresh, [this] { loadList(); });
        addStandardCommand(cmd::close, [this] { close(); });
        connect(m_box, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { popup()->popup(m_box->mapToGlobal(p)); });

        auto *lay = new QVBoxLayout(this);
        auto *bar = new QHBoxLayout;
        for (const auto &[command, object] : {std::pair{QStringLiteral("addPicture"), QStringLiteral("ToolButton1")},
                                              {QStringLiteral("replacePicture"), QStringLiteral("ToolButton2")},
                                              {QStringLiteral("deletePicture"), QStringLiteral("ToolButton3")},
                                              {QStringLiteral("exportPicture"), QStringLiteral("ToolButton4")}})
            bar->addWidget(commandButton(command, object, this));
        bar->addStretch();
        bar->addWidget(commandButton(cmd::close, QStringLiteral("ToolButton5"), this));
        lay->addLayout(bar);
        lay->addWidget(m_box, 1);
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(m_panels, 1);
        const std::pair<QString, QString> pages[] = {{QStringLiteral("firstPicture"), QStringLiteral("首张")},
                                                     {QStringLiteral("priorPicture"), QStringLiteral("上一张")},
                                                     {QStringLiteral("nextPicture"), QStringLiteral("下一张")},
                                                     {QStringLiteral("lastPicture"), QStringLiteral("尾张")}};
        for (int i = 0; i < 4; ++i) {
            m_pages[i] = new QPushButton(pages[i].second, this);
            m_pages[i]->setObjectName(pages[i].first);
            m_pages[i]->setAutoDefault(false);
            bottom->addWidget(m_pages[i]);
            connect(m_pages[i], &QPushButton::clicked, this, [this, i] { page(i); });
        }
        lay->addLayout(bottom);
        resize(612, 366);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_loaded)
            return;
        m_loaded = true;
        loadList();
    }

private:
    QString ownerColumn() const { return m_kind == 0 ? QStringLiteral("repairid") : QStringLiteral("installid"); }
    bool pictureShown() const { return !m_box->image().isNull(); }
    QString currentName() const { return m_rows->fieldValue(u"name").toString(); }

    void showCounters()
    {
        const int total = m_rows->rowCount();
        m_panels->setPanelText(0, kTotal + QString::number(total));
        m_panels->setPanelText(1, kCurrent + QString::number(total ? m_rows->recNo() : 0));
        const PageButtons b = pageButtons(total, m_rows->recNo());
        m_pages[0]->setEnabled(b.first);
        m_pages[1]->setEnabled(b.prior);
        m_pages[2]->setEnabled(b.next);
        m_pages[3]->setEnabled(b.last);
    }

    void loadList()
    {
        m_rows->disableControls();
        OpenQuery(*m_rows, queryRequest(0, 0, kPicturesQuery, 1,
                                        QLatin1Char(' ') + QStringLiteral("a.") + ownerColumn() + QLatin1Char('=') +
                                            QString::number(m_billId)));
        m_rows->enableControls();
        m_rows->first();
        showCounters();
        m_panels->setPanelText(2, kPictureName);
        if (m_rows->rowCount() > 0)
            showCurrent();
    }

    // The current row's picture from the server; a missing file or a failed call
    // empties the box: what it showed is another row's.
    void showCurrent()
    {
        const qint64 pic = m_rows->fieldValue(u"picid").toLongLong();
        QVariant bytes, result;
        clearBox();
        try {
            AppSrvDisp disp(clientContext().server);
            QVariant in = requestOf({m_kind, pic}); // [0] kind, [1] picture; element 2 stays empty
            if (disp.AA_ViewPic(in, bytes, result) == 0 && resultText(result, 0).toInt() != 0) {
                const QByteArray data = bytes.toByteArray();
                const QImage image = QImage::fromData(data, "JPEG");
                if (!image.isNull()) {
                    m_box->setImage(image);
                    m_bytes = data;
                }
            }
        } catch (const ServerCallError &) {
            // No answer: nothing of this row to show.
        }
        m_panels->setPanelText(2, kName + currentName());
    }

    void page(int which)
    {
        switch (which) {
        case 0:
            m_rows->first();
            break;
        case 1:
            m_rows->prior();
            break;
        case 2:
            m_rows->next();
            break;
        default:
            m_rows->last();
            break;
        }
        showCounters();
        showCurrent();
    }

    // The chosen file decoded as a JPEG picture; false (nothing sent, and said so) when
    // it is too large to send, or cannot be read or decoded (failed).
    bool readPicture(const QString &path, QByteArray *bytes, QImage *image, const QString &failed)
    {
        if (const std::optional<QString> tooLarge = tooLargeToSend(path, kPictureWord)) {
            ShowMessage(this, *tooLarge);
            return false;
        }
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            *bytes = f.readAll();
            *image = QImage::fromData(*bytes, "JPEG");
        }
        if (image->isNull())
            ShowMessage(this, failed);
        return !image->isNull();
    }

    WriteAnswer sendEdit(PictureEdit mode, qint64 picId, const QString &name, const QByteArray &bytes)
    {
        return callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = pictureEditRequest(m_kind, mode, m_billId, picId, name, clientContext().currentStaffId());
            QVariant data = bytes;
            return d.AA_EditPic(in, data, res);
        });
    }

    void addPicture()
    {
        const QString path = GetOpenFileName(this, QStringLiteral("新增图片"), QString(), kFilter);
        if (path.isEmpty())
            return;
        QByteArray bytes;
        QImage image;
        if (!readPicture(path, &bytes, &image, kAddFailed))
            return;
        const QString name = QFileInfo(path).fileName();
        const WriteAnswer a = sendEdit(PictureEdit::Add, 0, name, bytes);
        if (!reportWrite(this, a, kAddFailed))
            return;
        const qint64 picId = a.number(1);
        if (m_rows->isActive()) {
            const int row = m_rows->appendRow();
            m_rows->setValue(row, u"picid", picId);
            m_rows->setValue(row, u"name", name);
            m_rows->setValue(row, ownerColumn(), m_billId);
            m_rows->acceptChanges();
            m_rows->last();
        } else {
            // The list never loaded: fetched now with the new picture, which stays the
            // current one (the load showed the first).
            loadList();
            if (!m_rows->locate(u"picid", picId))
                m_rows->last();
        }
        m_box->setImage(image);
        m_bytes = bytes;
        showCounters();
        m_panels->setPanelText(2, kPictureName + name);
    }

    void replacePicture()
    {
        if (m_rows->isEmpty())
            return;
        const QString path = GetOpenFileName(this, QStringLiteral("修改图片"), QString(), kFilter);
        if (path.isEmpty())
            return;
        QByteArray bytes;
        QImage image;
        if (!readPicture(path, &bytes, &image, kReplaceFailed))
            return;
        const QString name = QFileInfo(path).fileName();
        const WriteAnswer a = sendEdit(PictureEdit::Replace, m_rows->fieldValue(u"picid").toLongLong(), name, bytes);
        if (!reportWrite(this, a, kReplaceFailed))
            return;
        m_box->setImage(image);
        m_bytes = bytes;
        m_rows->setValue(m_rows->currentRow(), u"name", name);
        m_rows->acceptChanges();
        m_panels->setPanelText(2, kPictureName + name);
    }

    void deletePicture()
    {
        if (m_rows->isEmpty() || !AskYesNo(this, kAskDeletePicture))
            return;
        const WriteAnswer a = sendEdit(PictureEdit::Delete, m_rows->fieldValue(u"picid").toLongLong(), QString(), {});
        if (!reportWrite(this, a, kDeleteFailed))
            return;
        clearBox();
        m_rows->deleteRow(m_rows->currentRow());
        m_rows->acceptChanges();
        showCounters();
        if (m_rows->isEmpty())
            m_panels->setPanelText(2, kPictureName);
        else
            showCurrent();
    }

    void deleteAll()
    {
        if (m_rows->isEmpty() || !AskYesNo(this, kAskDeleteAll))
            return;
        const WriteAnswer a =
            sendEdit(PictureEdit::DeleteAll, m_rows->fieldValue(u"picid").toLongLong(), QString(), {});
        if (!reportWrite(this, a, kDeleteFailed))
            return;
        clearBox();
        while (!m_rows->isEmpty())
            m_rows->deleteRow(0);
        m_rows->acceptChanges();
        showCounters();
        m_panels->setPanelText(2, kPictureName);
    }

    // The shown picture's file as it was fetched or added, under the chosen name.
    void exportPicture()
    {
        if (!pictureShown())
            return;
        const QString path = choosePictureExport(this, currentName());
        if (path.isEmpty())
            return;
        // Whole or not at all: a picture the disk took only in part is told, and a file
        // that was under the name stays.
        if (!saveWholeFile(path, m_bytes))
            ShowMessage(this, kExportFailed);
    }

    void clearBox()
    {
        m_box->setImage(QImage());
        m_bytes.clear();
    }

    int m_kind;
    qint64 m_billId;
    RowSet *m_rows;
    PictureBox *m_box;
    StatusPanels *m_panels;
    QPushButton *m_pages[4] = {};
    QByteArray m_bytes; // the shown picture's file
    bool m_loaded = false;
};

const DialogRegistrar<PictureDialog> pictures([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_Picconfig");
    info.caption = kCaption;
    info.query = kPicturesQuery;
    info.condition = QStringLiteral(" a.repairid=0");
    info.columns = {QStringLiteral("picid"), QStringLiteral("name"), QStringLiteral("repairid"),
                    QStringLiteral("installid")};
    info.reachedFrom = QStringLiteral("the 图片管理 entries of the installation, repair and my-work desks");
    info.args = {{QStringLiteral("pictureKind"), 0}, {QStringLiteral("billId"), 0}};
    return info;
}());

} // namespace
} // namespace vendrel::client::frames
