// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of a read-only order viewer: a bar with 刷新 (ToolButton2) and 退出
// (ToolButton4) above its pages. 刷新 runs `refresh`, 退出 closes the window. And the
// viewer's grids: one over its rows with the declared columns, 合计 in the first
// column's footer when a column has a footer, sorted by a click on a title where asked.
// The header's boxes are read-only line edits named after their fields, each wide enough
// for a whole date and time, filled from the first row of the header's rows.
#pragma once

#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPair>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QGridLayout;
class QLineEdit;

namespace vendrel::client::frames {

inline void placeViewerPages(QWidget *window, QWidget *pages, std::function<void()> refresh)
{
    auto *bar = new QHBoxLayout;
    auto *refreshButton = new QToolButton(window);
    refreshButton->setObjectName(QStringLiteral("ToolButton2"));
    refreshButton->setText(QStringLiteral("刷新"));
    auto *quit = new QToolButton(window);
    quit->setObjectName(QStringLiteral("ToolButton4"));
    quit->setText(QStringLiteral("    退出    "));
    bar->addWidget(refreshButton);
    bar->addWidget(quit);
    bar->addStretch();
    auto *lay = new QVBoxLayout(window);
    lay->addLayout(bar);
    lay->addWidget(pages, 1);
    QObject::connect(refreshButton, &QToolButton::clicked, window, std::move(refresh));
    QObject::connect(quit, &QToolButton::clicked, window, [window] { window->close(); });
}

// A read-only box of a viewer's page, at least as wide as its font needs for a whole
// date and time: four columns of boxes in a window of the viewers' width otherwise cut
// the year's first digits off a time.
inline QLineEdit *viewerBox(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    const QFontMetrics fm = e->fontMetrics();
    // The frame and margins around the text, as the box's own size hint counts them
    // around 17 'x', and the room a line box keeps for its cursor.
    const int chrome = e->sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17;
    const int cursor = 1 + e->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, e);
    e->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("2026-12-28 23:59:59")) + chrome + cursor);
    return e;
}

enum class TitleSort { Off, On };

inline DataGrid *viewerGrid(const char *name, RowSet &rows, const QVector<Column> &columns, QWidget *parent,
                            TitleSort sort = TitleSort::On)
{
    auto *g = new DataGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setRowSet(&rows);
    g->setColumns(gridColumns(columns));
    for (const Column &c : columns)
        if (c.footer != FooterKind::None) {
            g->setColumnFooter(0, FooterKind::Text, QStringLiteral("合计"), true, Qt::AlignCenter);
            break;
        }
    if (sort == TitleSort::On) {
        QObject::connect(g, &DataGrid::titleClicked, g, [g](int c) { SortGridByColumn(g, c); });
        g->setTitleClickSort(false);
    }
    return g;
}

// The columns of a viewer's grid from "title|field|width" items (width 80 unless told);
// the summed fields get a sum in their footer.
QVector<Column> viewerColumns(std::initializer_list<const char *> items,
                              std::initializer_list<const char *> summed = {});

// How a box shows a number: to two places, or as the rows hold it (up to 15 digits).
enum class ViewerNumbers { TwoPlaces, AsHeld };
// A cell as a box shows it: nothing for none, a time of midnight as its date alone.
QString viewerText(const QVariant &value, ViewerNumbers numbers = ViewerNumbers::TwoPlaces);

// The header's boxes from caption-and-field pairs, perLine pairs a line, each box named
// prefix+field and listed in `made` with its field; a pair with an empty field leaves its
// place free.
using ViewerBoxes = QVector<QPair<QString, QLineEdit *>>;
QGridLayout *viewerBoxes(const QVector<QPair<const char *, const char *>> &boxes, QWidget *parent, ViewerBoxes *made,
                         int perLine = 4, const QString &prefix = QString());
// The boxes show the first row of the header; all empty when there is none.
void fillViewerBoxes(const ViewerBoxes &boxes, const RowSet &header, ViewerNumbers numbers = ViewerNumbers::TwoPlaces);

// A viewer's rows loaded from a numbered query, their grid held still while they come.
void loadViewerRows(RowSet &rows, int query, const QString &condition);
// The lines of the current work order on the tab shown (0 its service items, query 81;
// 1 its parts, query 82); without a current work order both stay closed.
void loadWorkOrderLines(const RowSet &workOrders, RowSet &services, RowSet &parts, int tab);

} // namespace vendrel::client::frames
