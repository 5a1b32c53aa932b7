/*
 * Lays out the header row: room for the window buttons, a home button with the round logo and
 * product name, a middle widget that takes the spare width, and an optional settings button. The
 * header's brightness starts from the options and then follows the context. stripColor picks the
 * band colour for a brightness.
 */
#include "frames/desktop_header.h"

#include "frames/app_logo.h"
#include "frames/header_icon.h"
#include "frames/header_tappable.h"

#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/themes.h"

#include <QHBoxLayout>

namespace lorvo_app {

// If the header height, its vertical padding or the button height changes without the others, the
// build fails here.
static_assert(DesktopHeader::kHeight - 2 * DesktopHeader::kVerticalPadding ==
                  HeaderTappable::kHeight,
              "the header buttons fill the strip but for its vertical padding");

using zorpa_components::Brightness;
namespace colors = zorpa_components::colors;

namespace {

// Returns the home button's content and hands back its name label through nameOut, so the header
// can keep it as productName_.
QWidget *homeButtonContent(Brightness brightness, QLabel **nameOut) {
  auto *content = new QWidget;
  auto *row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new AppLogo(DesktopHeader::kLogoRadius), 0, Qt::AlignVCenter);
  row->addWidget(new zorpa_components::Gap(8));
  auto *name = new QLabel(QStringLiteral("Lorvo"));
  name->setObjectName(QStringLiteral("desktopHeaderProductName"));
  QFont font = name->font();
  font.setPixelSize(DesktopHeader::kNameSize);
  font.setWeight(QFont::Bold);
  name->setFont(font);
  HeaderTappable::colourText(name, brightness);
  row->addWidget(name, 0, Qt::AlignVCenter);
  *nameOut = name;
  return content;
}

} // namespace

DesktopHeader::DesktopHeader(DesktopHeaderOptions options, QWidget *parent)
    : QWidget(parent), brightness_(options.brightness) {
  setObjectName(QStringLiteral("desktopHeader"));
  setFixedHeight(kHeight);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(kPadding, kVerticalPadding, kPadding, kVerticalPadding);
  row->setSpacing(0);
  // A blank gap reserves room at the left for the window's own buttons.
  row->addWidget(new zorpa_components::Gap(kWindowButtonsSpace));

  zorpa_components::TappableOptions home;
  home.padding = QMargins(2, 2, 2, 2);
  home.cornerRadius = zorpa_components::CornerRadii::all(8);
  // The home button is always built, but it has a tooltip and an action only when a home action is
  // given.
  if (options.homeAction) {
    home.tooltipText = QStringLiteral("Zur Startseite");
  }
  home.onTap = std::move(options.homeAction);
  homeButton_ = new zorpa_components::SimpleTappable(
      std::move(home), homeButtonContent(brightness_, &productName_), this);
  homeButton_->setObjectName(QStringLiteral("desktopHeaderHome"));
  row->addWidget(homeButton_);

  row->addWidget(new zorpa_components::Gap(4));
  // Without a middle widget an empty one takes the spare width; a name the caller already gave it
  // is kept.
  middle_ = options.middle != nullptr ? options.middle : new QWidget;
  if (middle_->objectName().isEmpty()) {
    middle_->setObjectName(QStringLiteral("desktopHeaderMiddle"));
  }
  row->addWidget(middle_, 1);
  row->addWidget(new zorpa_components::Gap(4));

  // The settings button and its trailing gap exist only when a settings action is given, and a
  // header built from empty options has neither.
  if (options.settingsAction) {
    settingsButton_ = new HeaderTappable(brightness_, QStringLiteral("Einstellungen"),
                                         std::move(options.settingsAction), HeaderTappable::kHeight,
                                         new HeaderIcon(HeaderGlyph::settings, brightness_), this);
    settingsButton_->setObjectName(QStringLiteral("desktopHeaderSettings"));
    row->addWidget(settingsButton_);
    row->addWidget(new zorpa_components::Gap(4));
  }
  // Only brightness_ is updated here; the labels and buttons built above follow the brightness
  // themselves.
  zorpa_components::followBrightness(this, brightness_,
                                     [this](Brightness now) { brightness_ = now; });
}

// A dark strip takes the bar background of the Cupertino theme, and a light strip takes the
// scaffold background.
QColor DesktopHeader::stripColor(Brightness brightness) {
  const auto themes = zorpa_components::ThemeSet::forBrightness(brightness);
  return brightness == Brightness::dark ? themes.cupertino->barBackgroundColor
                                        : themes.cupertino->scaffoldBackgroundColor;
}

} // namespace lorvo_app
