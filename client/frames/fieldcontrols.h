// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of declared fields (line edit, memo, check box, fixed list, date) and
// their values as texts: what a control shows, what a save sends and what goes back
// into a list's row. Shared by the record editor and the bill form.
#pragma once

#include "client/common/readahead.h"
#include "client/frames/formdecl.h"

#include <QComboBox>
#include <QVariant>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QWidget;

namespace vendrel::client::frames {

// The control of a field, named after it (null for a derived field).
QWidget *makeFieldControl(const EditorField &f, QWidget *parent);
// The reads of the lookup lists that the fields' controls fill as they are made, sent
// together (one round trip where each list waited for the one before): keep it while
// the controls are made; each list then takes its answer from it.
std::unique_ptr<ReadAhead> readLookupsAhead(const QList<EditorField> &fields);
// Those reads, for a form that sends them with reads of its own.
QList<ListRead> lookupReads(const QList<EditorField> &fields);
// The caption of a box, named "label_" + field; a box the record or bill needs
// (EditorField::redLabel) has it in red.
QLabel *fieldCaptionLabel(const EditorField &f, QWidget *parent);
// Draws a caption in red: the mark of a box that must be filled.
void markNeeded(QLabel *caption);
// A list filled when it is opened shows only this item (a loaded row's value before
// the list is opened, or the empty item of a new record).
void showOnlyItem(QWidget *control, const QString &text, qint64 value);
// A control's value as text: a check box "-1" or "0", a list its item's value, a
// date "yyyy-MM-dd".
QString controlText(const QWidget *control);
void setControlText(QWidget *control, const QString &text);
// The text a control shows for a value of a row.
QString textOfValue(const EditorField &f, const QVariant &v);
// The value a save writes back into a row.
QVariant rowValueOf(const EditorField &f, const QString &text);
// The item of a list that carries the value; -1 when none does.
int itemOfValue(const QComboBox *combo, qint64 value);
// The leaving rule of a number box (zeroWhenInvalid): a text that is no number (for an
// Integer field no whole number) or a negative number becomes "0".
void repairNumber(const EditorField &f, QLineEdit *box);

// A free-text box whose list is refilled from its table each time it opens: the list's
// items never replace the typed text on opening, and a typed text is kept as it is.
class RefilledCombo : public QComboBox {
public:
    RefilledCombo(std::function<void(QComboBox *)> fill, QWidget *parent);
    void showPopup() override;

private:
    std::function<void(QComboBox *)> m_fill;
};

} // namespace vendrel::client::frames
