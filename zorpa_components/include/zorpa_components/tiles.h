#pragma once

#include "zorpa_components/tappable.h"
#include "zorpa_components/themes.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zorpa_components {

class ZorpaGradientCard;

// A label for the title or subtitle of a tile.
QLabel *tileText(const QString &text, QWidget *parent = nullptr);

// The chevron at the end of a tile: the theme's divider colour, half transparent when disabled,
// with 2 of space before it.
class TileArrowIndicator : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSize = 16;
  static constexpr int kSpaceBefore = 2;
  explicit TileArrowIndicator(bool enabled, QWidget *parent = nullptr);
  bool isIndicatorEnabled() const { return enabled_; }
  QColor color() const;
  static QColor colorFor(const MaterialTheme &theme, bool enabled);
  QSize sizeHint() const override { return {kSize + kSpaceBefore, kSize}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool enabled_;
};

// A circle of `background` with `radius` holding an icon.
class TileCircleAvatar : public QWidget {
  Q_OBJECT
public:
  TileCircleAvatar(QWidget *icon, QColor background, int radius = 16, QWidget *parent = nullptr);
  QColor background() const { return background_; }
  int radius() const { return radius_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor background_;
  int radius_;
};

struct TileOptions {
  QWidget *leading = nullptr;
  QWidget *title = nullptr;
  QWidget *subtitle = nullptr;
  QWidget *trailing = nullptr;
  std::function<void()> onTap;
  bool showArrow = false;
  bool roundTop = false;
  bool roundBottom = false;
  double radius = 8;
  bool enabled = true;
};

// A list row: leading view, title and subtitle, and a trailing area (the trailing view, a gap
// of 2 and the arrow). The whole row is a tappable without padding or press scale; a disabled
// tile shows no highlight and cannot be clicked.
class Tile : public SimpleTappable {
  Q_OBJECT
public:
  static constexpr int kTrailingTextSize = 15;
  static constexpr int kTrailingGap = 2;

  explicit Tile(TileOptions options, QWidget *parent = nullptr);

  bool isTileEnabled() const { return enabled_; }
  QWidget *trailingArea() const { return trailingArea_; }
  TileArrowIndicator *arrow() const { return arrow_; }
  QWidget *row() const { return row_; }

  // The corners of a tile with these flags.
  static CornerRadii cornersFor(bool roundTop, bool roundBottom, double radius);
  // The trailing text colour: white on a dark theme, black on a light one.
  static QColor trailingTextColor(Brightness brightness);

protected:
  void changeEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  static TappableOptions tappableOptions(const TileOptions &options);
  static QWidget *buildRow(const TileOptions &options, QWidget **trailingArea,
                           TileArrowIndicator **arrow);
  void refreshTrailingColor();

  bool enabled_;
  QWidget *row_ = nullptr;
  QWidget *trailingArea_ = nullptr;
  TileArrowIndicator *arrow_ = nullptr;
};

// A tile on a card of the theme, all four corners rounded.
class TileCard : public QWidget {
  Q_OBJECT
public:
  TileCard(QWidget *title, QWidget *subtitle, QWidget *trailing, std::function<void()> onTap,
           bool showArrow = false, double radius = 8, bool enabled = true,
           QWidget *parent = nullptr);
  Tile *tile() const { return tile_; }
  double radius() const { return radius_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  Tile *tile_;
  double radius_;
};

// A gradient card (inner padding 0) holding a tile whose subtitle is the content.
class TileGradientCard : public QWidget {
  Q_OBJECT
public:
  TileGradientCard(QWidget *content, std::function<void()> onTap, double radius = 12,
                   bool enabled = true, QWidget *parent = nullptr);
  Tile *tile() const { return tile_; }
  ZorpaGradientCard *card() const { return card_; }

private:
  Tile *tile_;
  ZorpaGradientCard *card_;
};

// The display-only switch of a switch row.
class KitSwitch : public QWidget {
  Q_OBJECT
public:
  explicit KitSwitch(bool value, bool enabled = true, QWidget *parent = nullptr);
  bool value() const { return value_; }
  QSize sizeHint() const override { return {44, 26}; }
  static QColor trackColor(bool value, Brightness brightness);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool value_;
  bool enabled_;
};

enum class TileControlAffinity { leading, trailing, platform };

struct SwitchTileOptions {
  QString title;
  std::optional<QString> subtitle;
  bool value = false;
  bool enabled = true;
  std::function<void(bool)> onChanged;
  bool roundTop = false;
  bool roundBottom = false;
  TileControlAffinity controlAffinity = TileControlAffinity::trailing;
};

// A tile with a switch at the trailing end; a click anywhere calls on-changed with the opposite
// of the value. The row keeps no value: the caller rebuilds it with the new one.
class SwitchTile : public Tile {
  Q_OBJECT
public:
  explicit SwitchTile(SwitchTileOptions options, QWidget *parent = nullptr);
  KitSwitch *switchControl() const { return switch_; }
  bool value() const { return value_; }

private:
  static TileOptions tileOptions(const SwitchTileOptions &options, KitSwitch *control);
  KitSwitch *switch_;
  bool value_;
};

} // namespace zorpa_components
