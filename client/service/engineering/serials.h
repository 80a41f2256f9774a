// SPDX-License-Identifier: GPL-3.0-or-later
// 序列号明细 (TForm_EP_Engineeringsn), the serial rows of one goods line
// (TForm_EP_Engineering_EditSN1) and the editor of one row (TForm_EP_Engineering_EditSN2):
// the serial numbers of an engineering order's goods, written through AA_Insert1,
// AA_Update1 and AA_Delete1 on ep_engineeringsn. The decisions of the row editor,
// without widgets: its checks and the change of an edited row. The server judges
// every write again (the order in construction, 序列号1 unique over the table, at most
// the line's quantity). The row editor's change and the line window's 删除 of one row
// carry the version of the row as the line's window read it: a row another clerk changed
// since is refused with nothing written, and the rows are read again (the editor showing
// the row as it is now).
#pragma once

#include <QString>
#include <optional>

namespace vendrel::client::engineering {

struct SerialRefusal {
    QString message;
    QString control; // "Edit1" or "Edit2"
};
// The first check the two numbers fail: 序列号1 present, without a comma, within 100
// bytes; 序列号2 within 100 bytes.
std::optional<SerialRefusal> checkSerial(const QString &sn1, const QString &sn2);

// The numbers of a row as the server files them (vendrel::keptSerial: Ａ００１ is A001),
// so that the editor sends and shows what is stored.
struct SerialNumbers {
    QString sn1, sn2;
};

// The change of an edited row: the SET list of the changed numbers as filed (empty:
// nothing changed), the duplicate condition (sn1 when it changed, else none) and the
// row's numbers once saved (a number not changed stays as it was).
struct SerialChange {
    QString set;
    QString duplicate;
    SerialNumbers saved;
};
SerialChange serialChange(const QString &oldSn1, const QString &oldSn2, const QString &sn1, const QString &sn2);

// A new row: its column values "'sn1','sn2'" as filed, its duplicate condition and its
// numbers once saved.
struct SerialInsert {
    QString values;
    QString duplicate;
    SerialNumbers saved;
};
SerialInsert serialInsert(const QString &sn1, const QString &sn2);

} // namespace vendrel::client::engineering
