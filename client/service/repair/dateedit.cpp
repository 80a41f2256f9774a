// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/repair/dateedit.h"

#include "client/common/clock.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vendrel::client::repair {

namespace {
// The blank value: below every date the forms hold.
const QDateTime kBlank(QDate(1900, 1, 1), QTime(0, 0));
} // namespace

NullableDateEdit::NullableDateEdit(bool withTime, QWidget *parent) : QDateTimeEdit(parent), m_withTime(withTime)
{
    setDisplayFormat(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setMinimumDateTime(kBlank);
    setSpecialValueText(QStringLiteral(" "));
    setBlank();
}

bool NullableDateEdit::isBlank() const { return dateTime() <= kBlank; }

void NullableDateEdit::setBlank() { setDateTime(kBlank); }

void NullableDateEdit::setValue(const QDateTime &value)
{
    if (value.isValid() && value > kBlank)
        setDateTime(value);
    else
        setBlank();
}

QString NullableDateEdit::valueText() const
{
    if (isBlank())
        return QString();
    return dateTime().toString(m_withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
}

void NullableDateEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        setBlank();
        e->accept();
        return;
    }
    // A blank editor starts from today when the user steps its date.
    if (isBlank() && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down))
        setDateTime(workstationNow());
    // Typing into a blank editor writes over today's date from its first section: typed
    // over the blank the text never became a date, and the editor kept no value.
    if (isBlank() && !e->text().isEmpty() && e->text().at(0).isPrint()) {
        setDateTime(QDateTime(workstationToday(), QTime(0, 0)));
        setSelectedSection(sectionAt(0));
    }
    // A separator typed where the editor has just moved on by itself (a full year, a
    // month past 1) is the one already passed: taken again, it skipped a section.
    if (e->text().size() == 1 && e->text().at(0).isPrint() && !e->text().at(0).isDigit()) {
        const QLineEdit *line = lineEdit();
        const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        if (at > 0 && line->text().at(at - 1) == e->text().at(0)) {
            e->accept();
            return;
        }
    }
    QDateTimeEdit::keyPressEvent(e);
}

} // namespace vendrel::client::repair
