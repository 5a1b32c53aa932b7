#pragma once

#include "zorpa_components/colors.h"

#include <QColor>
#include <QFont>
#include <QLabel>

#include <optional>

namespace lorvo_app {

// A label that shows `text` exactly as given (never read as rich text), at `pixelSize`, in
// `color` when given.
QLabel *plainLabel(const QString &text, int pixelSize, std::optional<QColor> color = std::nullopt,
                   QFont::Weight weight = QFont::Normal, QWidget *parent = nullptr);

// The colour of plain text on the recording screens: white on a dark theme, black on a light one.
QColor plainForeground(zorpa_components::Brightness brightness);

// A plainLabel in the plain foreground of the brightness of the root it is placed under; until it
// is placed, of `context`'s.
QLabel *foregroundLabel(const QString &text, int pixelSize, const QWidget *context,
                        QFont::Weight weight = QFont::Normal);

} // namespace lorvo_app
