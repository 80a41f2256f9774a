// SPDX-License-Identifier: GPL-3.0-or-later
// Font and colour choosers (a note's display style), replaceable like the other
// services of the forms (messages.h) so that a flow runs headless in tests. The
// standard font chooser keeps the colour it was given.
#pragma once

#include <QColor>
#include <QFont>
#include <functional>
#include <optional>

class QWidget;

namespace vendrel::client {

struct FontChoice {
    QFont font;
    QColor colour;
};
// Answer the choice, or nothing when cancelled.
using FontChooser = std::function<std::optional<FontChoice>(QWidget *parent, const FontChoice &initial)>;
FontChooser setFontChooser(FontChooser chooser);
std::optional<FontChoice> ChooseFont(QWidget *parent, const FontChoice &initial);
using ColourChooser = std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)>;
ColourChooser setColourChooser(ColourChooser chooser);
std::optional<QColor> ChooseColour(QWidget *parent, const QColor &initial);

} // namespace vendrel::client
