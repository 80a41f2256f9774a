// SPDX-License-Identifier: GPL-3.0-or-later
// The goods list's actions on its ticked goods and on all goods: the batch changes of
// class, attribute, brand and price formula (one AA_Update1 per ticked row, the rows
// that succeed unticked, the failures listed by code), the goods flags, the labels of
// the current goods or of the whole list, and the store rows and machine models that
// the server initialises.
#pragma once

#include "client/frames/formdecl.h"

#include <QVector>

namespace vendrel::client::goods {

QVector<frames::Command> goodsBatchCommands();

} // namespace vendrel::client::goods
