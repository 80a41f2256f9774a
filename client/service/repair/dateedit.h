// SPDX-License-Identifier: GPL-3.0-or-later
// A date (or date and time) editor of the repair forms that may be blank: blank
// stands for no value (a NULL column); Backspace or Delete blanks it, picking or
// typing a date shows it again.
#pragma once

#include <QDateTimeEdit>

namespace vendrel::client::repair {

class NullableDateEdit : public QDateTimeEdit {
public:
    NullableDateEdit(bool withTime, QWidget *parent);
    bool isBlank() const;
    void setBlank();
    // An invalid value blanks the editor.
    void setValue(const QDateTime &value);
    // The value as SQL text ("yyyy-MM-dd", with the time "yyyy-MM-dd hh:mm:ss"); empty
    // when blank.
    QString valueText() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_withTime;
};

} // namespace vendrel::client::repair
