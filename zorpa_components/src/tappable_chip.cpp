/*
 * Builds a rounded chip with an icon and a text inside a Tappable that shrinks while pressed. The
 * builder underlines the text while the chip is hovered. The chip's background is the given colour
 * when there is one, or else a default that depends on brightness. refreshBackground pushes that
 * colour to the tappable at construction and again on each brightness change.
 */
#include "zorpa_components/tappable_chip.h"

#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace zorpa_components {

QColor TappableChip::defaultBackground(Brightness brightness) {
  // The default is grey500 at half opacity when dark and grey400 at half opacity otherwise.
  return colors::withOpacity(brightness == Brightness::dark ? colors::grey500 : colors::grey400,
                             0.5);
}

TappableChip::TappableChip(char32_t icon, QString text, std::function<void()> onTap,
                           std::optional<QColor> background, std::optional<BorderSide> border,
                           QWidget *parent)
    : QWidget(parent), background_(std::move(background)) {
  setObjectName(QStringLiteral("tappableChip"));
  TappableOptions options;
  options.backgroundColor = background_;
  options.border = std::move(border);
  options.cornerRadius = CornerRadii::all(8);
  options.pressScale = true;
  options.onTap = std::move(onTap);
  options.tooltipAnchor = Anchor::bottomCenter;
  options.childAnchor = Anchor::topCenter;
  // Icon and text are captured by value because Tappable calls this builder again on every hover
  // or focus change.
  tappable_ = new Tappable(std::move(options), [icon, text](QWidget *, bool hovered, bool) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addSpacing(4);
    layout->addWidget(new Icon(icon, kIconSize));
    layout->addSpacing(4);
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("chipText"));
    QFont font = label->font();
    font.setPixelSize(kTextSize);
    font.setUnderline(hovered);
    label->setFont(font);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A minimum width of 0 lets the label shrink below its text when the row is tight.
    label->setMinimumWidth(0);
    layout->addWidget(label, 1);
    layout->addSpacing(4);
    // The Maximum horizontal policy keeps the row no wider than its content.
    row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    const int textWidth = label->fontMetrics().horizontalAdvance(text);
    // Adds up the row's parts: the two 4-pixel margins, three 4-pixel spacings, the icon and the
    // text, plus 2. For example, a 16-pixel icon and 60-pixel text give at most 98.
    row->setMaximumWidth(4 + 4 + kIconSize + 4 + textWidth + 4 + 4 + 2);
    return row;
  });
  tappable_->setObjectName(QStringLiteral("tappableChipTappable"));
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(tappable_);
  // The options carry no colour when background_ is unset, so this call fills in the default
  // before the first paint.
  refreshBackground();
  followBrightness(this, ComponentsContextExtension::brightness(this),
                   [this](Brightness) { refreshBackground(); });
}

QColor TappableChip::backgroundColor() const {
  // Brightness is read on every call, so the default follows theme changes.
  return background_.value_or(defaultBackground(ComponentsContextExtension::brightness(this)));
}

void TappableChip::refreshBackground() {
  tappable_->setBackgroundColor(backgroundColor());
}

} // namespace zorpa_components
