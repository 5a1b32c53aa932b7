#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

#include <optional>

namespace lorvo_app {

// A label that shows `text` exactly as given (never read as rich text), at `pixelSize`, in
// `color` when given.
QLabel *plainLabel(const QString &text, int pixelSize, std::optional<QColor> color = std::nullopt,
                   QFont::Weight weight = QFont::Normal, QWidget *parent = nullptr);

} // namespace lorvo_app
