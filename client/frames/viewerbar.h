// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of a read-only order viewer: a bar with 刷新 (ToolButton2) and 退出
// (ToolButton4) above its pages. 刷新 runs `refresh`, 退出 closes the window. And the
// viewer's grids: one over its rows with the declared columns, 合计 in the first
// column's footer when a column has a footer, sorted by a click on a title where asked.
#pragma once

#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"

#include <QBoxLayout>
#include <QToolButton>
#include <QWidget>

#include <functional>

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

} // namespace vendrel::client::frames
