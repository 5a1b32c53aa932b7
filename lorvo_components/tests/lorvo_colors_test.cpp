#include "lorvo_components/lorvo_colors.h"

#include "zorpa_components/app.h"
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

// A label painted with a product colour takes the colour of the root it is placed under, and
// changes with the root's brightness.
TEST(LorvoTextColours, APaintedLabelFollowsTheBrightnessOfItsRoot) {
  auto *label = text_colors::paintFollowing(new QLabel("Hinweis"), &text_colors::error);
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
  for (const Brightness brightness : {Brightness::light, Brightness::dark, Brightness::light}) {
    app->setBrightness(brightness);
    testing_support::drainEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), text_colors::error(brightness));
  }
}

} // namespace
