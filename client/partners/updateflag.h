// SPDX-License-Identifier: GPL-3.0-or-later
// 更新标志 (TForm_AA_UpdateFlag): sets or clears chosen yes/no flags on every ticked row
// of the calling directory, one AA_Update1 per row. FlagKind 0 customers and 1
// manufacturers and shops (aa_company), any other value goods (aa_goods). The caller
// sets FlagKind, SelectedCount and listRows (its RowSet, whose rows carry selectflag,
// tablecode and the key) and refreshes when the dialog's Changed (also "confirmed") is
// set.
//
// Rules: only the columns of the kind's flag table are ever named, each as 0 or 1;
// 家电下乡 is oldchangenew and 以旧换新 is countryside, as in the record editor; the
// stamps are the server's.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVector>

namespace vendrel::client::partners {

struct FlagColumn {
    QString caption;
    QString column;
};

// The flags of a kind, in the order of the dialog's grid and of the SET list.
const QVector<FlagColumn> &flagTable(int kind);

// One row of the dialog: whether the flag is to be updated (需更新) and to what (更新结果).
struct FlagChoice {
    bool update = false;
    bool value = false;
};

// The SET list of the chosen flags ("customer=1,shop=0"), empty when none is chosen.
QString flagSetList(int kind, const QVector<FlagChoice> &choices);
// AA_Update1 of one record of the kind with that SET list.
QVariantList flagUpdateRequest(int kind, qint64 id, const QString &set);

} // namespace vendrel::client::partners
