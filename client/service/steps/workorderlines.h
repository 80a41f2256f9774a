// SPDX-License-Identifier: GPL-3.0-or-later
// WorkOrderLines: the line editor of a work order, shared by the dispatch dialog and
// the work-order editor. Three lists (technicians, service items, goods) of queries
// 79, 81 and 82, the texts (construction log; faults and measures), the pickers that
// add lines, the charge flag of each line with its re-pricing from the catalogue, and
// the amount rule when a line is posted. Lines come only from the pickers; prices are
// read-only to an operator under the restriction 2702102. The choosers of a line are
// buttons in its cells: 结算方式 (service and goods lines), 仓库 and both 单价 (goods
// lines). Nothing is written: the host sends changes() with its own call.
#pragma once

#include "client/service/steps/dispatchcalls.h"
#include "client/service/steps/linerules.h"

#include "client/common/servercalls.h"

#include <QHash>
#include <QSet>
#include <QTabWidget>
#include <QVariantMap>
#include <functional>

class QMenu;
class QPlainTextEdit;

namespace vendrel::client {
class DataGrid;
class RowSet;
} // namespace vendrel::client

namespace vendrel::client::steps {

struct LineSettings {
    int orderKind = 0;
    int contractType = kNoContract;
    // Taken afresh before every add.
    std::function<int()> defaultFlag = [] { return 0; };
    double serviceDisc = 1.0;
    double goodsDisc = 1.0;
    qint64 partnerId = 0;
    // The goods price column of an add with this flag ("sprice", "" none, "historyprice").
    std::function<QString(int addFlag)> goodsPriceColumn = [](int) { return QString(); };
    int priceKind = 4;
    int goodsBrandFilter = 0;
};

enum class LineList { Technicians = 0, Services = 1, Goods = 2 };

class WorkOrderLines : public QTabWidget {
    Q_OBJECT
public:
    WorkOrderLines(LineSettings settings, QWidget *parent);

    // Loads the lists of a work order (0: empty lists of a new one); false when one
    // of the three queries failed (the host then must not save).
    bool open(qint64 workDetailId);
    // The reads open(workDetailId) makes, for a host that sends them ahead with its own.
    static QList<ListRead> openReads(qint64 workDetailId);
    bool isOpen() const { return m_open; }
    LineSettings &settings() { return m_settings; }
    // The order kind, known when the host opens: repair work orders keep faults and
    // measures, the others a construction log.
    void setOrderKind(int kind);

    RowSet &rows(LineList list) const;
    DataGrid *grid(LineList list) const;
    QPlainTextEdit *logText() const { return m_log; }
    QPlainTextEdit *troubleText() const { return m_trouble; }
    QPlainTextEdit *measureText() const { return m_measure; }

    // The pickers' ticked rows appended (what the add commands do after the picker).
    void appendTechnicians(const QVector<QVariantMap> &picked);
    void appendServices(const QVector<QVariantMap> &picked);
    void appendGoods(const QVector<QVariantMap> &picked);
    // A line's new charge flag (the 结算方式 button): set by hand, re-priced from the
    // catalogue record of its item.
    void setChargeFlag(LineList list, int row, int flag);
    // A picked price for oldprice (or newprice); ignored under the price restriction.
    void setPickedPrice(int row, bool discounted, double price);
    // A goods line's store (the 选择仓库 button); only for a line with goods. Whether the
    // operator may take goods from it is the server's, when the stock moves.
    void setStore(int row, qint64 storeId, const QString &name);

    // The operator's own columns of the three grids under one layout name: the saved
    // choice applied now, and "我的配置列" (technicians) / "配置我的列" (services, goods)
    // at the end of each grid's pop-up menu.
    void offerColumnLayouts(const QString &layoutName);
    // The reads of the saved choices offerColumnLayouts applies (for a ReadAhead).
    QList<ListRead> columnLayoutReads(const QString &layoutName) const;

    // The texts within 500 bytes each (faults and measures of a repair work order, else
    // the log); else the refusal of the first too long, its page in front and the
    // text focused, and false.
    bool checkTexts();

    // The amount rule of every line edited since its last post.
    void post();
    // The lines whose flag was not set by hand take the flag of an order's defaults
    // and their catalogue price (the dispatch of several orders).
    void repriceFor(int defaultFlag, int contractType);
    // The grid changes of the three lists (after a post).
    DispatchRows changes();
    bool pricesLocked() const { return m_pricesLocked; }

private:
    QWidget *listPage(LineList list, const QString &name, const QString &caption);
    void addFromPicker(LineList list);
    void removeCurrent(LineList list);
    void removeAll(LineList list);
    void pickChargeFlag(LineList list);
    void pickTroubles(bool measuresOnly);
    void pickGoodsPrice(bool discounted);
    void pickStore();
    // Base price and discount of a line under a flag, from its item's catalogue record.
    void price(LineList list, int row, int flag, const QVariantMap &item);
    void snapshot(LineList list, int storageRow);
    void postRow(LineList list, int storageRow);
    // The catalogue record of a line's item: the picker's row, or query 53 / 43.
    QVariantMap itemOf(LineList list, int row);

    LineSettings m_settings;
    RowSet *m_rows[3];
    DataGrid *m_grids[3];
    QMenu *m_menus[3] = {};
    QPlainTextEdit *m_log;
    QPlainTextEdit *m_trouble;
    QPlainTextEdit *m_measure;
    bool m_open = false;
    bool m_appending = false;
    bool m_pricesLocked = false;
    QString m_goodsColumn;              // the price column of the last goods add
    QHash<int, QVariantMap> m_items[3]; // by storage row: the item's catalogue record
    QHash<int, Amounts> m_before[3];    // by storage row: the values at the last post
    QSet<int> m_byHand[3];              // storage rows whose flag the operator set
};

// The rows a picker of another area handed back (its "ClientDataSet1" rows with
// selectflag set), when it was confirmed ("picked" or "Confirmed").
QVector<QVariantMap> pickedRows(QWidget *picker);

} // namespace vendrel::client::steps
