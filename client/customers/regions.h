// SPDX-License-Identifier: GPL-3.0-or-later
// The address picker and the import of the division list into city.db: see regions.cpp.
//
// The import reads a UTF-8 CSV of id,name,level,upid (a heading line is allowed):
// every id once, levels 1 (province) to 4 (town), each upid the id of a region one
// level up. A file that breaks a rule is refused with the line that breaks it and the
// old city.db stays; a good one is written to a new file beside city.db and renamed
// over it.
#pragma once

#include "client/frames/framecore.h"

#include <QPair>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vendrel::client {
class DistrictBook;
struct District;
} // namespace vendrel::client

namespace vendrel::client::customers {

bool importRegions(const QString &csvPath, const QString &cityDbPath, QString *error);
// The command line's --import-regions: the outcome on stdout / stderr, 0 on success.
int runRegionImport(const QString &csvPath, const QString &cityDbPath);

class AddressPicker : public frames::FrameWindow {
    Q_OBJECT
public:
    // workRegion: the operator's work province and city (ids of city.db).
    AddressPicker(const QString &cityDbPath, QPair<qint64, qint64> workRegion, QWidget *owner);
    ~AddressPicker() override;

    QComboBox *list(int level) const;
    // Picks the region of that name in a level's list, as the operator does.
    void choose(int level, const QString &name);
    QString addressText() const;
    bool confirmed() const { return m_confirmed; }
    void confirm();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fill(int level, const QVector<District> &rows);
    void clearFrom(int level);
    void picked(int listIndex, int index);

    std::unique_ptr<DistrictBook> m_book;
    QPair<qint64, qint64> m_work;
    QVector<QComboBox *> m_lists;
    QLineEdit *m_street;
    QPushButton *m_ok;
    bool m_confirmed = false;
    bool m_started = false;
};

} // namespace vendrel::client::customers
