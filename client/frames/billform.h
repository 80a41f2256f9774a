// SPDX-License-Identifier: GPL-3.0-or-later
// The bill form frame: the header fields and one detail grid of a bill, saved through
// AA_EditBill (the header as columns and values for a new bill or as the SET list of
// its changed fields, the rows as the three change lists), audited with the save,
// un-audited and deleted through AA_NoPassDelBill, printed through the declaration's
// print hook. An audited bill (state not 0) is shown read-only, and so is a bill
// opened view-only (billOpening, framecore.h): it is never saved, audited, un-audited
// or deleted.
//
// Rules: a save with nothing changed and no audit sends nothing; the change lists are
// cleared after every save, whatever its outcome; after a successful save the bill is
// read again from the server (code, state and totals are the server's).
#pragma once

#include "client/frames/framecore.h"

class QTabWidget;

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::frames {

class DetailGrid;

// ReqMaster of AA_EditBill (0..13).
QVariantList billMasterRequest(const BillDecl &b, int headerMode, qint64 billId, const QString &columns,
                               const QString &values, int inserts, int updates, int deletes, bool audit);

class BillForm : public FrameWindow {
    Q_OBJECT
public:
    BillForm(const BillDecl &decl, const BillOpening &opening, QWidget *owner);

    qint64 billId() const { return m_id; }
    bool viewOnly() const { return m_viewOnly; }
    QString billCode() const { return m_code; }
    bool audited() const { return m_state != 0; }
    DetailGrid &detail() { return *m_detail; }
    QStringList values() const;
    bool isChanged() const;

    bool save(bool audit = false);
    bool unaudit();
    bool deleteBill();

protected:
    bool canClose() override;
    void showEvent(QShowEvent *e) override;

private:
    void load();
    void applyState();
    bool billCall(int op);

    BillDecl m_decl;
    EditorDecl m_header; // the header fields as an editor declaration (requests)
    Rights m_rights;
    qint64 m_id;
    bool m_viewOnly; // opened to be looked at: nothing is written
    QString m_code;
    int m_state = 0;
    QStringList m_remembered;
    QVector<QWidget *> m_controls;
    DetailGrid *m_detail;
    bool m_loaded = false;
};

struct BillRegistrar {
    explicit BillRegistrar(BillDecl decl);
};

} // namespace vendrel::client::frames
