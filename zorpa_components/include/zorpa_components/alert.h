/*
 * Declares the kit's inline alert and its colours. colorsFor maps a style and a DesignKitTheme to
 * a foreground, border and background set, and currentColors reports the set in use now. The title
 * label is always created, while the subtitle label exists only when a subtitle is given.
 */
#pragma once

#include "zorpa_components/themes.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace zorpa_components {

enum class AlertStyle { primary, destructive };

struct AlertColors {
  QColor foreground;
  QColor border;
  QColor background;
  // Defaulted equality compares all three colours memberwise.
  bool operator==(const AlertColors &) const = default;
};

// The design kit's inline alert: the alert icon, the title and, when given, the subtitle.
class Alert : public QWidget {
  Q_OBJECT
public:
  Alert(QString title, std::optional<QString> subtitle, AlertStyle style = AlertStyle::primary,
        QWidget *parent = nullptr);

  AlertStyle style() const { return style_; }
  QLabel *titleLabel() const { return title_; }
  // nullptr without a subtitle.
  QLabel *subtitleLabel() const { return subtitle_; }
  AlertColors currentColors() const;
  static AlertColors colorsFor(AlertStyle style, const DesignKitTheme &theme);

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void refreshTextColors();

  AlertStyle style_;
  QLabel *title_;
  QLabel *subtitle_ = nullptr;
};

} // namespace zorpa_components
