/*
 * AskText goes to the handler last installed, held in one unlocked function-local static, and
 * opens Qt's modal input box only while that is empty.
 */
#include "client/print/textinput.h"

#include <QInputDialog>

namespace vendrel::client {

namespace {
TextInputHandler &handler()
{
    static TextInputHandler h;
    return h;
}
} // namespace

TextInputHandler setTextInputHandler(TextInputHandler h)
{
    TextInputHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

std::optional<QString> AskText(QWidget *parent, const QString &caption, const QString &prompt,
                               const QString &defaultText)
{
    if (handler())
        return handler()(parent, caption, prompt, defaultText);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    // OK on an empty box gives an empty text, not nullopt; only ok tells it from a cancel.
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace vendrel::client
