// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/pictureslot.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/sentfiles.h"
#include "client/frames/framecore.h"
#include "client/frames/savefile.h"
#include "client/session/appsrvdisp.h"
#include "common/filename.h"
#include "common/wholefile.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

namespace vendrel::client::frames {

namespace {
const QString kImportFailed = QStringLiteral("导入的图片有误，请重新导入！");
const QString kExportFailed = QStringLiteral("导出的图片有误，请重新导出！");
const QString kFilter = QStringLiteral("JPEG (*.jpg *.JPG *.jpeg *.JPEG)");
const QString kPictureWord = QStringLiteral("图片"); // as the refusal of a file too large names it
} // namespace

QString exportFileName(const QString &chosen)
{
    // The ending is tested without regard to letter case, so "a.JPG" is kept as it is, while
    // "a.png" becomes "a.png.jpg".
    if (chosen.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive) ||
        chosen.endsWith(QStringLiteral(".jpeg"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".jpg");
}

namespace {
// The part of a stored name after its last "/" or "\".
QString lastPart(const QString &storedName)
{
    // lastIndexOf gives -1 when a separator is missing, so the larger of the two is the later
    // separator. For "a/b\c.jpg" they stand at 1 and 3 and the part from 4 is "c.jpg"; with
    // neither, -1 + 1 = 0 keeps the whole name.
    return storedName.mid(
        std::max(storedName.lastIndexOf(QLatin1Char('/')), storedName.lastIndexOf(QLatin1Char('\\'))) + 1);
}
} // namespace

QString offeredExportName(const QString &storedName) { return fileNameFromText(lastPart(storedName)); }

QString choosePictureExport(QWidget *owner, const QString &storedName)
{
    return chooseSaveFile(owner, QStringLiteral("导出"), lastPart(storedName), QString(), kFilter, exportFileName);
}

PictureSlot::PictureSlot(int kind, QLabel *image, QWidget *owner, QString defaultName)
    : m_kind(kind), m_image(image), m_owner(owner), m_defaultName(std::move(defaultName))
{
}

void PictureSlot::clear()
{
    // The kind, the widgets and the default name stay, so the same slot can go on to another
    // record.
    m_image->clear();
    m_stored.clear();
    m_shown.clear();
    m_name.clear();
    m_storedId = 0;
    m_changed = false;
}

void PictureSlot::load(qint64 recordId)
{
    // Clearing first means that a failed or empty answer leaves the slot as for a new record: the
    // stored id is 0, and a later import is sent as a new picture.
    clear();
    QVariant bytes;
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({QString::number(m_kind), QString::number(recordId)});
        return d.AA_ViewPic(in, bytes, res);
    });
    clientContext().lastSrvResult = a.ok ? 0 : 1;
    // Field 0 of the answer must be a number other than 0; text that is no number counts as 0 too
    // and ends the load with an empty box.
    if (!a.ok || a.text(0).toInt() == 0)
        return;
    m_storedId = a.number(1);
    m_name = a.text(2);
    m_stored = bytes.toByteArray();
    // The id and m_stored stay even when the bytes cannot be decoded. The box is then empty, but
    // an import still replaces the stored picture (action 1) instead of adding one.
    setImage(m_stored);
}

void PictureSlot::setImage(const QByteArray &bytes)
{
    QImage img;
    if (bytes.isEmpty() || !img.loadFromData(bytes, "JPG")) {
        m_image->clear();
        m_shown.clear();
        return;
    }
    // m_shown keeps the bytes as they came, so export and save never carry the scaled pixmap. Only
    // the label gets that, fitted to its size at this moment: an 800x400 picture in a 200x200 box
    // is drawn 200x100.
    m_shown = bytes;
    m_image->setPixmap(QPixmap::fromImage(img).scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PictureSlot::importFile()
{
    const QString path = GetOpenFileName(m_owner, QStringLiteral("导入"), QString(), kFilter);
    if (path.isEmpty())
        return;
    // The size is checked before the file is read, so a file that is too large is not taken into
    // memory.
    if (const std::optional<QString> tooLarge = tooLargeToSend(path, kPictureWord)) {
        ShowMessage(m_owner, *tooLarge);
        return;
    }
    QFile f(path);
    QImage img;
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // A file that cannot be opened has given empty bytes and ends here as well. The decoding is
    // tried before setImage because setImage empties the box on failure; this way a bad file
    // leaves the present picture in place.
    if (bytes.isEmpty() || !img.loadFromData(bytes, "JPG")) {
        ShowMessage(m_owner, kImportFailed);
        return;
    }
    setImage(bytes);
    m_name = QFileInfo(path).fileName();
    // Importing the stored bytes again after some other import takes the change back, and the save
    // then has no picture step.
    m_changed = m_storedId <= 0 || bytes != m_stored;
}

void PictureSlot::remove()
{
    if (m_shown.isEmpty())
        return;
    m_image->clear();
    m_shown.clear();
    // Over a stored picture, m_storedId and m_stored are kept: request() needs the id for the
    // removal, and importing the same bytes afterwards is recognised as no change.
    if (m_storedId <= 0) {
        m_changed = false;
        m_name.clear();
    } else {
        m_changed = true;
    }
}

void PictureSlot::exportFile()
{
    if (m_shown.isEmpty())
        return;
    const QString path = choosePictureExport(m_owner, m_name);
    if (path.isEmpty())
        return;
    // Whole or not at all: a picture the disk took only in part is told, and a file that
    // was under the name stays.
    if (!saveWholeFile(path, m_shown))
        ShowMessage(m_owner, kExportFailed);
}

void PictureSlot::request(int mode, qint64 recordId, const QString &op, QVariant *names, QVariant *data) const
{
    const QString name = m_name.isEmpty() ? m_defaultName : m_name;
    const QString kind = QString::number(m_kind);
    if (mode == 0) {
        *names = requestOf({kind, "0", "0", "0", shown() ? name : QString(), op});
        // When nothing is shown *data is not touched, so it keeps what the caller put in it.
        if (shown())
            *data = m_shown;
        return;
    }
    if (!m_changed) {
        *names = requestOf({"", "", "", "", "", ""});
        return;
    }
    // With no stored id the action is 0; with stored id 57 it is 1 while a picture is shown and 2
    // when the box is empty. Without a stored picture m_changed is true only after an import,
    // because remove() resets it, so action 0 has a picture to send.
    const int action = m_storedId <= 0 ? 0 : shown() ? 1 : 2;
    *names = requestOf({kind, QString::number(action), QString::number(recordId), QString::number(m_storedId), name, op});
    if (shown())
        *data = m_shown;
}

// Call this before anything resets m_changed: for a changed record that flag decides whether the
// answered id is taken. An unchanged one keeps its id whatever was answered.
void PictureSlot::saved(int mode, qint64 answeredPicId)
{
    if (mode == 0) {
        m_storedId = shown() ? answeredPicId : 0;
    } else if (m_changed) {
        // A replacement answers the picture it stored: a new one where another clerk
        // had removed the stored one meanwhile.
        m_storedId = shown() ? (answeredPicId > 0 ? answeredPicId : m_storedId) : 0;
    }
    // Later imports are compared with what was just saved, no longer with what was loaded.
    m_stored = m_shown;
    m_changed = false;
}

QWidget *picturePage(QWidget *owner, int kind, const QString &defaultName, const std::array<const char *, 3> &buttons,
                     std::unique_ptr<PictureSlot> *slot, const QString &boxStyle)
{
    auto *page = new QWidget(owner);
    auto *v = new QVBoxLayout(page);
    auto *image = new QLabel(page);
    image->setObjectName(QStringLiteral("Image1"));
    image->setAlignment(Qt::AlignCenter);
    image->setMinimumSize(200, 200);
    if (!boxStyle.isEmpty())
        image->setStyleSheet(boxStyle);
    *slot = std::make_unique<PictureSlot>(kind, image, owner, defaultName);
    // The buttons keep this bare pointer, so the object in *slot must live as long as they can be
    // clicked. The connections end when the button or the owner is destroyed.
    PictureSlot *picture = slot->get();
    v->addWidget(image, 1);
    auto *h = new QHBoxLayout;
    // The order here must match that of the names in buttons: entry 0 names the import button, 1
    // the removal, 2 the export.
    const std::array<std::pair<const char *, void (PictureSlot::*)()>, 3> actions{
        {{"导入", &PictureSlot::importFile}, {"删除", &PictureSlot::remove}, {"导出", &PictureSlot::exportFile}}};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto *b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(buttons[i]));
        b->setText(QString::fromUtf8(actions[i].first));
        QObject::connect(b, &QToolButton::clicked, owner, [picture, run = actions[i].second] { (picture->*run)(); });
        h->addWidget(b);
    }
    h->addStretch();
    v->addLayout(h);
    return page;
}

} // namespace vendrel::client::frames
