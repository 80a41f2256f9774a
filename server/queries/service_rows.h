// SPDX-License-Identifier: GPL-3.0-or-later
// The computed columns of the service lists, filled for the rows of one answer only
// (Entry::completeRows): the technicians of an order's or a work order's open work
// (by_technician), the time an order, a delivery order or a work order has been in hand
// (by_workhours), the first day its manufacturer takes in-warranty settlement
// (by_chargestart), and whether an order's pictures were uploaded (by_uploadingpic).
//
// The time in hand runs from registration (a work order: dispatch) to the end of
// dispatch, else to now by the server's clock; a work order's paused hours do not
// count and a cancelled one shows none. It reads "5小时", "2天3小时", or only the days
// from 24 hours on when the settings ask for it (showtimes).
#pragma once

#include "common/rowpacket.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vendrel::db {
class Connection;
}

namespace vendrel::server::queries::servicerows {

void completeRepairs(db::Connection &db, RowPacket &rows);
void completeInstallations(db::Connection &db, RowPacket &rows);
void completeEngineering(db::Connection &db, RowPacket &rows);
void completeWorkOrders(db::Connection &db, RowPacket &rows);
void completeDeliveries(db::Connection &db, RowPacket &rows);

// The text of a time in hand of whole hours.
QString handTime(qint64 hours, bool daysOnly);

// The first day of in-warranty settlement: the day dispatch ended (else the day of
// registration) plus the brand's settlement period, of at most a hundred years (a
// period near the largest integer, which the brand's column holds, would give a day of
// no date the lists read); null without a period.
QDate chargeStart(const QDateTime &ended, const QDateTime &registered, int periodDays);
// The same for one order, as its list shows it: its brand's period, its end of
// dispatch and registration as the database answers them.
QDate chargeStart(db::Connection &db, qint64 brandId, const QVariant &ended, const QVariant &registered);

} // namespace vendrel::server::queries::servicerows
