// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of a hand-written record editor (a goods picture, a staff photo): the
// stored picture's id, name and bytes, what the picture box shows, and what the
// one-call save (AA_MutliTB) must do with it.
//
// Rules:
// - Loading asks AA_ViewPic for the record's picture; any failure (status, decoding)
//   leaves the box empty without a word.
// - 导入 takes a JPEG file ("导入的图片有误，请重新导入！" for anything else); over no
//   stored picture it is a change, over a stored one only when its bytes differ (the
//   same picture again is none; one that merely shares the stored one's first bytes
//   is).
// - 删除 over no stored picture forgets the import; over a stored one it is a change
//   (the save removes it). 导出 writes the shown bytes as choosePictureExport names
//   the file ("导出的图片有误，请重新导出！" when the file cannot be written).
// - The save: a new record sends the shown picture, if any; a change sends action 0
//   (new), 1 (replace) or 2 (remove) only when the picture changed, else an empty
//   name (no picture step).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>

class QLabel;
class QWidget;

namespace vendrel::client::frames {

class PictureSlot {
public:
    // kind: the server's picture kind (2 goods, 3 staff); defaultName names a picture
    // that came without a file name.
    PictureSlot(int kind, QLabel *image, QWidget *owner, QString defaultName);

    void load(qint64 recordId);
    // A new record: nothing stored, nothing shown.
    void clear();
    void importFile();
    void remove();
    void exportFile();

    bool changed() const { return m_changed; }
    bool shown() const { return !m_shown.isEmpty(); }
    qint64 storedId() const { return m_storedId; }

    // vPicName and vPicData of a save: mode 0 a new record, otherwise a change of
    // recordId by the operator op.
    void request(int mode, qint64 recordId, const QString &op, QVariant *names, QVariant *data) const;
    // After a successful save: the shown picture is the stored one (its picture id as
    // the server answered it).
    void saved(int mode, qint64 answeredPicId);

private:
    void setImage(const QByteArray &bytes);

    int m_kind;
    QLabel *m_image;
    QWidget *m_owner;
    QString m_defaultName;
    qint64 m_storedId = 0;
    QString m_name;
    QByteArray m_stored; // the stored picture as loaded
    QByteArray m_shown;  // what the box shows
    bool m_changed = false;
};

// The file an export writes: the chosen path, with ".jpg" appended unless it ends in
// ".jpg" or ".jpeg" in any letter case.
QString exportFileName(const QString &chosen);

// The name 导出 offers for a stored picture: the last part of the stored name (after
// "/" or "\") as fileNameFromText makes it a bare file name (no control characters).
// A picture's name is whatever a workstation sent, and one holding a folder
// ("../../x.jpg", "/home/u/x.jpg") would otherwise open the dialog in that folder.
QString offeredExportName(const QString &storedName);

// The file 导出 of a picture writes, asked for by chooseSaveFile (offering
// offeredExportName of the stored name): exportFileName of the chosen path. The dialog
// asked before replacing the file it was given; a file under the name with ".jpg"
// added is only replaced when the user says so ("文件已存在，是否覆盖？"). Empty
// when nothing is to be written.
QString choosePictureExport(QWidget *owner, const QString &storedName);

// The picture page of a record editor: the box (Image1, in the style given) over 导入
// 删除 导出, the three buttons named as given; the slot over the box, which the buttons
// run, is made into *slot with the owner's kind and default name.
QWidget *picturePage(QWidget *owner, int kind, const QString &defaultName, const std::array<const char *, 3> &buttons,
                     std::unique_ptr<PictureSlot> *slot, const QString &boxStyle = QString());

} // namespace vendrel::client::frames
