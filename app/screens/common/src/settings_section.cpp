/*
 * Builds a titled group of settings tiles: a section header above a rounded card that stacks the
 * given tiles without spacing. Null entries in tiles are skipped. The title is also stored in the
 * widget property sectionTitle. The width is capped at kMaxContentWidth.
 */
#include "screens/common/settings_section.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/rounded_box.h"
#include "zorpa_components/sections.h"
#include "zorpa_components/themes.h"

#include <QPainter>
#include <QVBoxLayout>

namespace lorvo_app {
namespace {

// The card behind the tiles, in the theme's card colour.
class SectionCard : public QWidget {
public:
  SectionCard() { setObjectName(QStringLiteral("settingsSectionCard")); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The theme is looked up from this widget on every paint, so the card's colour follows the
    // theme at its next repaint.
    const auto &theme = zorpa_components::ComponentsContextExtension::materialTheme(this);
    zorpa_components::paintRoundedBox(
        painter, QRectF(rect()), zorpa_components::CornerRadii::all(12), theme.cardTheme.color);
  }
};

} // namespace

SettingsSection::SettingsSection(QString title, std::vector<QWidget *> tiles, QWidget *parent)
    : QWidget(parent), title_(std::move(title)) {
  setObjectName(QStringLiteral("settingsSection"));
  setProperty("sectionTitle", title_);
  setMaximumWidth(zorpa_components::kMaxContentWidth);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // 8 pixels between the section header and the card.
  layout->setSpacing(8);
  layout->addWidget(new zorpa_components::SectionHeader(title_));
  card_ = new SectionCard;
  auto *column = new QVBoxLayout(card_);
  // 4 above and below the tiles inside the card and none at the sides, so the tiles reach the
  // card's edges.
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(0);
  for (QWidget *tile : tiles) {
    if (tile != nullptr) {
      column->addWidget(tile);
    }
  }
  layout->addWidget(card_);
}

void SettingsSection::paintEvent(QPaintEvent *event) {
  QWidget::paintEvent(event);
}

} // namespace lorvo_app
