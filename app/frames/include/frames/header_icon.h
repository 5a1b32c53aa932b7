#pragma once

#include "zorpa_components/colors.h"

#include <QWidget>

namespace lorvo_app {

// The symbols of the header buttons, drawn as vector shapes.
enum class HeaderGlyph { settings, feedback, accountCircle };

// A square symbol of the header, black on a light and white on a dark theme.
class HeaderIcon : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSize = 16;

  HeaderIcon(HeaderGlyph glyph, zorpa_components::Brightness brightness, QWidget *parent = nullptr);

  HeaderGlyph glyph() const { return glyph_; }
  QColor color() const;
  QSize sizeHint() const override { return {kSize, kSize}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  HeaderGlyph glyph_;
  zorpa_components::Brightness brightness_;
};

} // namespace lorvo_app
