// The input box of the print dialogs, through one replaceable handler so that the
// dialogs can be answered headless in tests.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vendrel::client {

// Answers the text entered, or nothing when the box was cancelled.
using TextInputHandler = std::function<std::optional<QString>(QWidget *parent, const QString &caption,
                                                              const QString &prompt, const QString &defaultText)>;

// Installs a handler (an empty one restores the real input box); answers the old one.
TextInputHandler setTextInputHandler(TextInputHandler handler);

std::optional<QString> AskText(QWidget *parent, const QString &caption, const QString &prompt,
                               const QString &defaultText = {});

} // namespace vendrel::client
