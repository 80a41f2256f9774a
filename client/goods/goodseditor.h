// SPDX-License-Identifier: GPL-3.0-or-later
// The goods editor TForm_AA_GoodsItem_Edit ("产品资料"): one goods record of the
// caller's list with its drop-down lookups, its stock limits per store, its parts and
// its picture, saved through AA_MutliTB in one server transaction and written into the
// caller's row (the caller does not reload). Opened by class with the arguments
// editMode (0 new, 1 the caller's current row), listRows (the caller's RowSet) and, for
// a new record, treeNodeId (the goods class to preset).
//
// Rules of the dialog:
// - 保存新增 (add right 2200203) always stores what is shown as a new record, with only
//   the grid rows added since loading; 保存退出 (change right 2200204) saves in the
//   dialog's mode and closes; 取消退出 closes without asking.
// - With "复制基本信息" ticked, a 保存新增 leaves everything but the code on screen for
//   the next copy; else the dialog is blank again.
// - Closing, Esc and 前一记录/后一记录 ask "当前数据已更改，是否保存？" when the record,
//   the picture, the parts or (changing a record) the store limits changed, unless the
//   save button of the mode is disabled. Numbers are compared as numbers.
// - A picture counts as changed when its size or content differs from the stored one.
// - Unit, brand, grade and colour take a typed name that is in no list into their
//   table when the user agrees and holds the basic-data add right; class, default
//   manufacturer and default store must be picked; the producing area is free text.
#pragma once

#include "client/frames/pictureslot.h"
#include "client/frames/recorddialog.h"
#include "client/goods/goodsrecord.h"
#include "platform/net/socketconnection.h"

#include <QHash>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vendrel::client {
class RowSet;
class DataGrid;
} // namespace vendrel::client

namespace vendrel::client::frames {
class PickerCombo;
}

namespace vendrel::client::goods {

class GoodsEditor : public frames::RecordDialog {
    Q_OBJECT
public:
    GoodsEditor(RowSet *list, int editMode, qint64 presetClassId, QWidget *owner);
    // Opened by class (recordOpening): the preset node is the goods class.
    GoodsEditor(const QVariantMap &args, QWidget *owner);

    qint64 goodsId() const { return m_goodsId; }
    GoodsRecord record() const;
    bool isChanged() const override;

    bool saveRecord(int mode) override;

    // The store grid (ClientDataSet2) and the parts grid (ClientDataSet3).
    RowSet &stores() { return *m_stores; }
    RowSet &parts() { return *m_parts; }
    // Parts picked through the goods picker; the current part removed, or all of them.
    void addParts();
    void removePart();
    void removeAllParts();
    // The storage place of the current store row through the storage-place picker.
    void chooseStorageArea();

    frames::PictureSlot &picture() { return *m_picture; }

protected:
    void prepare() override;
    bool takesEnter(QWidget *w) const override;
    void enterPressed(QWidget *w) override;

private:
    void build();
    QWidget *buildBasicPage();
    QWidget *buildPricePage();
    QWidget *buildCustomPage();
    QWidget *buildStorePage();
    QWidget *buildPartsPage();
    QWidget *buildPicturePage();
    void showRecord(int mode) override;
    void setRecord(const GoodsRecord &r, const QHash<QString, QString> &lookupTexts);
    GoodsRecord rowRecord(int row, QHash<QString, QString> *lookupTexts) const;
    void loadGrids();
    void applyAmountOrRate(QComboBox *mode);
    void addOnTheFly(frames::PickerCombo &box);
    // The "..." beside the class: the class tree; the model's label: the machine models,
    // whose pick gives the model and its brand.
    void chooseClass();
    void chooseModel();
    frames::RecordSave saveRequest(int mode, const GoodsRecord &r) const;
    // The saved record as the caller's row holds it (code: a code the server drew).
    QVector<QPair<QString, QVariant>> rowValues(int mode, const GoodsRecord &r, const QString &code) const;

    qint64 m_presetClass;
    QString m_presetClassName;
    qint64 m_goodsId = 0;
    GoodsRecord m_snapshot;

    std::unique_ptr<frames::PictureSlot> m_picture;
    // The save keys of the names added on the fly, by box, kept while an add's answer is lost.
    QHash<QString, net::NewRecordKey> m_addKeys;

    QCheckBox *m_autoCode = nullptr, *m_copy = nullptr;
    QLabel *m_updateLog = nullptr;
    RowSet *m_stores = nullptr, *m_parts = nullptr;
    DataGrid *m_storeGrid = nullptr, *m_partGrid = nullptr;
};

} // namespace vendrel::client::goods
