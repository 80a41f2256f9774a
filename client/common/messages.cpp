/*
 * Sends each message and question through one function, show, which either withholds it, hands it
 * to the installed handler or runs a real box. The handler and the count of withholders are shared
 * by the whole process.
 */
#include "messages.h"

#include "platform/widgets/busycursor.h"

namespace vendrel::client {

namespace {
MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

// A count, not a flag, so that nested MessagesWithheld objects keep boxes away until the last one
// goes.
int &withheld()
{
    static int n = 0;
    return n;
}

QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                 const QString &text, QMessageBox::StandardButtons buttons)
{
    // Tested before the handler, which therefore sees nothing either. A question that also offers
    // Cancel is answered No.
    if (withheld() > 0)
        return buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
    // A box shown during a step under the wait cursor is answered with the ordinary one.
    const widgets::CursorStepAside aside;
    if (handler())
        return handler()(parent, icon, caption, text, buttons);
    QMessageBox box(icon, caption, text, buttons, parent);
    ApplyButtonTexts(box);
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

MessagesWithheld::MessagesWithheld() { ++withheld(); }

MessagesWithheld::~MessagesWithheld() { --withheld(); }

MessageHandler setMessageHandler(MessageHandler h)
{
    // The old handler is moved out and handed back, so the caller can install it again afterwards.
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

void ShowMessage(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, QMessageBox::Information, caption, text, QMessageBox::Ok);
}

bool AskYesNo(QWidget *parent, const QString &text, const QString &caption)
{
    // Closing the box without choosing counts as no.
    return show(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton AskYesNoCancel(QWidget *parent, const QString &text, const QString &caption)
{
    return show(parent, QMessageBox::Question, caption, text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

} // namespace vendrel::client
