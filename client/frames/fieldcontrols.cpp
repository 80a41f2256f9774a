// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/fieldcontrols.h"

#include "client/frames/framecore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

namespace vendrel::client::frames {

QWidget *makeFieldControl(const EditorField &f, QWidget *parent)
{
    if (!f.derivedFrom.isEmpty())
        return nullptr;
    QWidget *c = nullptr;
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Number:
    case FieldKind::Integer: {
        auto *e = new QLineEdit(parent);
        if (f.normalise)
            QObject::connect(e, &QLineEdit::editingFinished, e, [e] {
                double v = 0;
                if (toNumber(e->text(), &v))
                    e->setText(numberText(v));
            });
        c = e;
        break;
    }
    case FieldKind::Memo:
        c = new QPlainTextEdit(parent);
        break;
    case FieldKind::Check:
        c = new QCheckBox(captionOfLabel(f.label), parent);
        break;
    case FieldKind::Choice: {
        auto *cb = new QComboBox(parent);
        cb->setEditable(false);
        for (const Choice &ch : f.choices)
            cb->addItem(ch.text, ch.value);
        c = cb;
        break;
    }
    case FieldKind::Date: {
        auto *d = new QDateEdit(parent);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        c = d;
        break;
    }
    }
    c->setObjectName(f.field);
    c->setEnabled(!f.readOnly);
    return c;
}

QString controlText(const QWidget *c)
{
    if (auto *e = qobject_cast<const QLineEdit *>(c))
        return e->text();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(c))
        return m->toPlainText();
    if (auto *b = qobject_cast<const QCheckBox *>(c))
        return b->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
    if (auto *cb = qobject_cast<const QComboBox *>(c))
        return cb->currentIndex() < 0 ? QString() : QString::number(cb->currentData().toInt());
    if (auto *d = qobject_cast<const QDateEdit *>(c))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    return {};
}

void setControlText(QWidget *c, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(c))
        e->setText(text);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(c))
        m->setPlainText(text);
    else if (auto *b = qobject_cast<QCheckBox *>(c))
        b->setChecked(text != QLatin1String("0") && !text.isEmpty());
    else if (auto *cb = qobject_cast<QComboBox *>(c))
        cb->setCurrentIndex(text.isEmpty() ? -1 : cb->findData(text.toInt()));
    else if (auto *d = qobject_cast<QDateEdit *>(c))
        d->setDate(text.isEmpty() ? QDate::currentDate() : QDate::fromString(text, QStringLiteral("yyyy-MM-dd")));
}

// The text a control shows for a value of the list's row.
QString textOfValue(const EditorField &f, const QVariant &v)
{
    switch (f.kind) {
    case FieldKind::Number:
        return v.isNull() ? QString() : numberText(v.toDouble());
    case FieldKind::Integer:
    case FieldKind::Choice:
        return v.isNull() ? QString() : QString::number(v.toLongLong());
    case FieldKind::Check:
        return v.toLongLong() != 0 || v.toString() == QLatin1String("true") ? QStringLiteral("-1")
                                                                            : QStringLiteral("0");
    case FieldKind::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return v.toString();
}

// The value a save writes into the list's row.
QVariant rowValueOf(const EditorField &f, const QString &text)
{
    switch (f.kind) {
    case FieldKind::Number:
        return text.isEmpty() ? QVariant() : QVariant(QLocale::c().toDouble(text.trimmed()));
    case FieldKind::Integer:
    case FieldKind::Choice:
        return text.isEmpty() ? QVariant() : QVariant(text.toLongLong());
    case FieldKind::Check:
        return text == QLatin1String("0") ? 0 : 1;
    case FieldKind::Date:
        return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return text;
}

} // namespace vendrel::client::frames
