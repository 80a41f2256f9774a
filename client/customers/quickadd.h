// SPDX-License-Identifier: GPL-3.0-or-later
// The quick add of a company (TForm_AA_CustomerItem_Edit2): see quickadd.cpp.
#pragma once

#include "client/frames/framecore.h"
#include "platform/net/socketconnection.h"

#include <QDateTime>
#include <QPair>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vendrel::client::customers {

struct QuickAddRecord {
    QString name, linkman, phone, adr;
    bool roles[5] = {false, false, false, false, false}; // customer, provider, shop, express, member
    qint64 customerTypeId = 0;
};

struct QuickAddRequest {
    QString columns; // ends in "tablecode": the server appends the drawn code
    QString values;
    int series = 0;
};

// A caller's typed company text as name and telephone: ASCII digits and "-" are the
// telephone's, everything else the name's.
QPair<QString, QString> splitTypedCompany(const QString &typed);
// The column and value lists of the insert and the numbering series of its roles.
QuickAddRequest quickAddLists(const QuickAddRecord &r, const QDateTime &now, qint64 op);
// The first refusal of a save (a role's add right, the texts, no role ticked) and the
// box to focus (empty: none); empty when the save may go.
QString checkQuickAdd(const QuickAddRecord &r, QString *control);

class QuickAddDialog : public frames::FrameWindow {
    Q_OBJECT
public:
    explicit QuickAddDialog(QWidget *owner);
    void apply(const QVariantMap &args);
    QuickAddRecord record() const;
    bool save();
    bool saved() const { return m_saved; }
    qint64 companyId() const { return m_companyId; }
    void pickCategory();
    void pickAddress();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QCheckBox *box(int role) const;
    QLineEdit *edit(const QString &name) const;
    void showCategory();

    bool m_saved = false;
    qint64 m_companyId = 0;
    // The new company's save's key, kept while its answer is lost (frames::callServer).
    net::NewRecordKey m_newCompanyKey;
    qint64 m_customerTypeId = 0;
    QLabel *m_typeLabel;
    QLineEdit *m_type;
    QToolButton *m_typeButton;
    QPushButton *m_save;
};

} // namespace vendrel::client::customers
