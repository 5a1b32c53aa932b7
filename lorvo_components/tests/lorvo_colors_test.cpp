#include "lorvo_components/lorvo_colors.h"

#include "zorpa_components/app.h"
#include "zorpa_components/gradient_card.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/themes.h"

#include "testing/contrast.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace lorvo_components;
using zorpa_components::Brightness;

// The product's text colours read as body text on every background they stand on, in both
// brightnesses: the page, the kit's background and a card.
TEST(LorvoTextColours, ReadableOnThePageAndOnCards) {
  struct Choice {
    const char *what;
    text_colors::Choice color;
  };
  const Choice choices[] = {{"secondary", &text_colors::secondary},
                            {"accent", &text_colors::accent},
                            {"error", &text_colors::error}};
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    const auto themes = zorpa_components::ThemeSet::forBrightness(brightness);
    const std::pair<const char *, QColor> backgrounds[] = {
        {"page", themes.cupertino->scaffoldBackgroundColor},
        {"kit background", themes.designKit->background},
        {"card", themes.material->cardTheme.color},
        {"secondary", themes.designKit->secondary}};
    for (const Choice &choice : choices) {
      for (const auto &[where, background] : backgrounds) {
        const QColor text = choice.color(brightness);
        EXPECT_GE(testing_support::contrast(text, background), testing_support::kBodyTextContrast)
            << choice.what << " " << text.name().toStdString() << " on " << where << " "
            << background.name().toStdString();
      }
    }
  }
}

// The product's icon colours read as icons on every background they stand on, in both
// brightnesses: the page, the kit's background, a card, the light-blue fill of a highlighted box
// and both ends of a gradient card, each seen over the page.
TEST(LorvoIconColours, ReadableOnThePageCardsAndFills) {
  struct Choice {
    const char *what;
    icon_colors::Choice color;
  };
  const Choice choices[] = {
      {"grey", &icon_colors::grey}, {"blue", &icon_colors::blue}, {"green", &icon_colors::green}};
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    const auto themes = zorpa_components::ThemeSet::forBrightness(brightness);
    const zorpa_components::GradientCardStyle gradient =
        zorpa_components::ZorpaGradientCard::styleFor(themes.material->colorScheme, {}, false,
                                                      false);
    std::vector<std::pair<std::string, QColor>> backgrounds{
        {"card", themes.material->cardTheme.color}, {"secondary", themes.designKit->secondary}};
    for (const auto &[page, pageColour] :
         {std::pair{"page", themes.cupertino->scaffoldBackgroundColor},
          std::pair{"kit background", themes.designKit->background}}) {
      backgrounds.emplace_back(page, pageColour);
      backgrounds.emplace_back(std::string("light-blue fill on the ") + page,
                               testing_support::over(accentFill(brightness), pageColour));
      backgrounds.emplace_back(std::string("gradient start on the ") + page,
                               testing_support::over(gradient.gradientStart, pageColour));
      backgrounds.emplace_back(std::string("gradient end on the ") + page,
                               testing_support::over(gradient.gradientEnd, pageColour));
    }
    for (const Choice &choice : choices) {
      for (const auto &[where, background] : backgrounds) {
        const QColor icon = choice.color(brightness);
        EXPECT_GE(testing_support::contrast(icon, background),
                  testing_support::kLargeTextOrIconContrast)
            << choice.what << " " << icon.name().toStdString() << " on " << where << " "
            << background.name().toStdString();
      }
    }
  }
}

// A white icon reads on each fill of the round badges and avatars: the green badge, and the
// kit's red and blue that the cancelled and the dictated marks use.
TEST(LorvoIconColours, AWhiteIconReadsOnEveryBadge) {
  const std::pair<const char *, QColor> badges[] = {{"green badge", icon_colors::greenBadge()},
                                                    {"red", zorpa_components::colors::red500},
                                                    {"blue", zorpa_components::colors::blue500}};
  for (const auto &[what, fill] : badges) {
    EXPECT_GE(testing_support::contrast(Qt::white, fill), testing_support::kLargeTextOrIconContrast)
        << what << " " << fill.name().toStdString();
  }
}

// A label or an icon painted with a product colour takes the colour of the root it is placed
// under, and changes with the root's brightness.
TEST(LorvoTextColours, APaintedLabelFollowsTheBrightnessOfItsRoot) {
  auto *label = text_colors::paintFollowing(new QLabel("Hinweis"), &text_colors::error);
  auto *icon = icon_colors::paintFollowing(
      new zorpa_components::Icon(zorpa_components::icons::check, 20), &icon_colors::green);
  QWidget *page = nullptr;
  auto app = std::make_unique<zorpa_components::App>(QString(), Brightness::light, [&page] {
    page = new QWidget;
    new QVBoxLayout(page);
    return page;
  });
  app->show();
  testing_support::drainEvents();
  ASSERT_NE(page, nullptr);
  page->layout()->addWidget(label);
  page->layout()->addWidget(icon);
  for (const Brightness brightness : {Brightness::light, Brightness::dark, Brightness::light}) {
    app->setBrightness(brightness);
    testing_support::drainEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), text_colors::error(brightness));
    EXPECT_EQ(icon->color(), icon_colors::green(brightness));
  }
}

} // namespace
