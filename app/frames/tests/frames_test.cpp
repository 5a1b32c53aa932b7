// The desktop header, its buttons and the page frames, with the navigation and user components
// they drive.
#include "frames_fixture.h"

#include "frames/adaptive_progress_indicator.h"
#include "frames/app_logo.h"
#include "frames/authenticated_desktop_container.h"
#include "frames/authenticated_desktop_header.h"
#include "frames/desktop_container.h"
#include "frames/desktop_header.h"
#include "frames/header_tappable.h"
#include "frames/login_desktop_container.h"
#include "frames/markdown_asset_page.h"

#include "zorpa_components/navigator.h"
#include "zorpa_components/optional_tooltip.h"
#include "zorpa_components/themes.h"

#include "testing/contrast.h"

#include <QLabel>
#include <QTest>

#include <variant>

namespace {

using namespace lorvo_app;
using shells_test::FramesFixture;
using testing_support::drainEvents;
using zorpa_components::Brightness;
using zorpa_components::OptionalTooltip;

// The click lands at (4, 4) inside the widget, and draining runs whatever the click posted; the
// ASSERT leaves only this helper.
void click(QWidget *widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4));
  drainEvents();
}

// Tells "no tooltip controller" (nullopt) apart from a controller whose text is empty.
std::optional<QString> tooltipOf(const QWidget *widget) {
  const auto *controller = OptionalTooltip::of(widget);
  return controller == nullptr ? std::nullopt : std::optional<QString>(controller->text());
}

class FramesTest : public FramesFixture {
protected:
  // The states are applied in order and events are drained once at the end; the tests below rely
  // on the earlier states lying under the last one in the history.
  void open(std::vector<NavigationState> pages) {
    for (const NavigationState &state : pages) {
      navigation->changeState(state);
    }
    drainEvents();
  }
  const NavigationState &shown() const { return navigation->state.value(); }
};

struct HeaderTappableCase {
  Brightness brightness;
  bool hasAction;
  // Expected alpha of the background: 179 when the button has an action, 255 (opaque) without one.
  int alpha;
  QColor foreground;
};

TEST_F(FramesTest, HeaderButtonsAreGreyAndTranslucentOnlyWithAnAction) {
  const std::vector<HeaderTappableCase> cases{
      {Brightness::light, true, 179, Qt::black},
      {Brightness::light, false, 255, Qt::black},
      {Brightness::dark, true, 179, Qt::white},
      {Brightness::dark, false, 255, Qt::white},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "dark " << (c.brightness == Brightness::dark) << " action " << c.hasAction);
    // A header button takes the brightness of the root it is placed under.
    makeApp(c.brightness);
    int taps = 0;
    auto *button = place(new HeaderTappable(
        c.brightness, "Hilfe", c.hasAction ? std::function<void()>([&taps] { ++taps; }) : nullptr,
        std::nullopt, new QLabel("x")));
    // Dereferenced without a check, so the test requires the background colour to be set with and
    // without an action.
    const QColor background = *button->options().backgroundColor;
    EXPECT_EQ(background.alpha(), c.alpha);
    // A light grey on a light theme, a dark grey on a dark one.
    EXPECT_EQ(background.lightness() > 128, c.brightness == Brightness::light);
    EXPECT_EQ(HeaderTappable::foregroundFor(c.brightness), c.foreground);
    EXPECT_EQ(button->height(), HeaderTappable::kHeight);
    EXPECT_EQ(tooltipOf(button), "Hilfe");
    click(button);
    // Without an action the click must reach no handler, so the count stays 0.
    EXPECT_EQ(taps, c.hasAction ? 1 : 0);
    EXPECT_EQ(button->isInteractive(), c.hasAction);
    delete button;
  }
}

// The header's texts and icons read on its buttons, seen over the page, in both brightnesses.
TEST(HeaderColours, TextsAndIconsOnTheHeaderButtonsAreReadable) {
  // Needs no fixture and no root: only the static colour functions are used. 2 brightnesses by 2
  // page colours by 2 action states gives 8 contrast checks, each on the translucent background
  // composited over the page.
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    const auto themes = zorpa_components::ThemeSet::forBrightness(brightness);
    for (const QColor &page :
         {themes.cupertino->scaffoldBackgroundColor, themes.designKit->background}) {
      for (const bool hasAction : {true, false}) {
        const QColor button =
            testing_support::over(HeaderTappable::backgroundFor(brightness, hasAction), page);
        EXPECT_GE(testing_support::contrast(HeaderTappable::foregroundFor(brightness), button),
                  testing_support::kBodyTextContrast)
            << "dark " << (brightness == Brightness::dark) << " action " << hasAction << " on "
            << page.name().toStdString();
      }
    }
  }
}

struct DesktopHeaderCase {
  bool home;
  bool settings;
};

TEST_F(FramesTest, TheLogoTooltipAndTheSettingsButtonFollowTheGivenActions) {
  makeApp();
  for (const auto &c :
       std::vector<DesktopHeaderCase>{{false, false}, {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(testing::Message() << "home " << c.home << " settings " << c.settings);
    int homeTaps = 0;
    int settingsTaps = 0;
    DesktopHeaderOptions options;
    options.brightness = Brightness::light;
    if (c.home) {
      options.homeAction = [&homeTaps] { ++homeTaps; };
    }
    if (c.settings) {
      options.settingsAction = [&settingsTaps] { ++settingsTaps; };
    }
    auto *header = place(new DesktopHeader(std::move(options)));
    EXPECT_EQ(header->height(), DesktopHeader::kHeight);
    EXPECT_EQ(tooltipOf(header->homeButton()),
              c.home ? std::optional<QString>("Zur Startseite") : std::nullopt);
    ASSERT_EQ(header->settingsButton() != nullptr, c.settings);
    // The home button is clicked even without an action, to show the click then does nothing.
    click(header->homeButton());
    EXPECT_EQ(homeTaps, c.home ? 1 : 0);
    if (c.settings) {
      EXPECT_EQ(tooltipOf(header->settingsButton()), "Einstellungen");
      EXPECT_EQ(header->settingsButton()->size(), QSize(32, 32));
      // The settings button is the last thing in the row, 4 from the padding's end.
      EXPECT_EQ(header->settingsButton()->geometry().right(),
                header->width() - 1 - DesktopHeader::kPadding - 4);
      click(header->settingsButton());
      EXPECT_EQ(settingsTaps, 1);
    }
    delete header;
  }
}

TEST_F(FramesTest, TheProductNameIsBoldBlackOnLightAndWhiteOnDark) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    makeApp(brightness);
    DesktopHeaderOptions options;
    options.brightness = brightness;
    auto *header = place(new DesktopHeader(std::move(options)));
    QLabel *name = header->productName();
    EXPECT_EQ(name->text(), "Lorvo");
    EXPECT_EQ(name->font().pixelSize(), 14);
    EXPECT_EQ(name->font().weight(), QFont::Bold);
    EXPECT_EQ(name->palette().color(QPalette::WindowText),
              brightness == Brightness::light ? QColor(Qt::black) : QColor(Qt::white));
    // The logo stands 48 + 4 + 2 from the left: after the window buttons' space, the padding of
    // the row and the padding of the home button.
    const auto *logo = header->findChild<AppLogo *>();
    ASSERT_NE(logo, nullptr);
    // 4 + 48 + 2 = 54 pixels from the header's left edge.
    EXPECT_EQ(logo->mapTo(header, QPoint(0, 0)).x(), 4 + 48 + 2);
    EXPECT_EQ(logo->size(), QSize(20, 20));
    // Resetting the root destroys this header with the page before the next brightness is tried.
    app.reset();
  }
}

struct FeedbackCase {
  const char *name;
  // Which page the header is told it is on; nullopt means none.
  std::optional<NavigationState> headerState;
  NavigationState expected;
};

TEST_F(FramesTest, TheFeedbackButtonGoesBackOnlyOnTheFeedbackPage) {
  const std::vector<FeedbackCase> cases{
      {"feedback page", NavigationState{FeedbackNavigationState{}}, HistoryNavigationState{}},
      {"history page", NavigationState{HistoryNavigationState{}}, FeedbackNavigationState{}},
      {"no state", std::nullopt, FeedbackNavigationState{}},
  };
  makeApp();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with feedback shown on top of history, so "go back" lands on history.
    open({HistoryNavigationState{}, FeedbackNavigationState{}});
    auto *header = place(new AuthenticatedDesktopHeader(c.headerState, page));
    EXPECT_EQ(tooltipOf(header->feedbackButton()), "Feedback");
    EXPECT_EQ(header->feedbackButton()->size(), QSize(32, 32));
    click(header->feedbackButton());
    // Told it is on the feedback page, the button goes back to history; told anything else, or
    // nothing, it opens feedback.
    EXPECT_EQ(shown(), c.expected);
    delete header;
    // Puts home on show before the next case reopens history and feedback.
    navigation->changeState(HomeNavigationState{}, false);
  }
}

// The three buttons of the signed-in header stand whole inside the strip, on one line: none is
// cut by the row it sits in.
TEST_F(FramesTest, TheSignedInHeaderButtonsStandWholeOnOneLine) {
  makeApp();
  auto *header = place(new AuthenticatedDesktopHeader(std::nullopt, page));
  const std::vector<QWidget *> buttons{header->feedbackButton(), header->accountButton(),
                                       header->header()->settingsButton()};
  const QRect strip = header->rect();
  for (QWidget *button : buttons) {
    ASSERT_NE(button, nullptr);
    SCOPED_TRACE(button->objectName().toStdString());
    const QRect placed(button->mapTo(header, QPoint(0, 0)), button->size());
    EXPECT_EQ(placed.height(), HeaderTappable::kHeight);
    EXPECT_TRUE(strip.contains(placed)) << "cut by the strip";
    EXPECT_EQ(placed.top(), DesktopHeader::kVerticalPadding);
    // Every parent up to the header is tall enough for the whole button.
    for (QWidget *parent = button->parentWidget(); parent != header;
         parent = parent->parentWidget()) {
      EXPECT_TRUE(
          parent->rect().contains(QRect(button->mapTo(parent, QPoint(0, 0)), button->size())))
          << "cut by " << parent->objectName().toStdString();
    }
  }
}

TEST_F(FramesTest, TheAccountButtonGoesBackOnlyWhenTheAccountPageIsShown) {
  makeApp();
  auto *header = place(new AuthenticatedDesktopHeader(std::nullopt, page));
  EXPECT_EQ(tooltipOf(header->accountButton()), "Account");

  open({HistoryNavigationState{}});
  click(header->accountButton());
  // From history, the account button opens the account page.
  EXPECT_EQ(shown(), NavigationState{AccountNavigationState{}});
  // Now the account page is shown: the same button goes back to the history.
  click(header->accountButton());
  EXPECT_EQ(shown(), NavigationState{HistoryNavigationState{}});
}

TEST_F(FramesTest, SettingsAndHomeAlwaysAddAPageToTheHistory) {
  makeApp();
  auto *header = place(new AuthenticatedDesktopHeader(std::nullopt, page));
  ASSERT_NE(header->header()->settingsButton(), nullptr);
  EXPECT_EQ(tooltipOf(header->header()->homeButton()), "Zur Startseite");

  open({HistoryNavigationState{}});
  click(header->header()->settingsButton());
  EXPECT_EQ(shown(), NavigationState{SettingsNavigationState{}});
  navigation->goBack();
  drainEvents();
  EXPECT_EQ(shown(), NavigationState{HistoryNavigationState{}});

  click(header->header()->homeButton());
  EXPECT_EQ(shown(), NavigationState{HomeNavigationState{}});
  navigation->goBack();
  drainEvents();
  EXPECT_EQ(shown(), NavigationState{HistoryNavigationState{}});

  // Also when that page is shown already: settings twice, then back, is settings again.
  click(header->header()->settingsButton());
  click(header->header()->settingsButton());
  navigation->goBack();
  drainEvents();
  // Two settings clicks pushed two entries, so one step back still shows settings.
  EXPECT_EQ(shown(), NavigationState{SettingsNavigationState{}});
  // The streamed message is evaluated only when the expectation fails, so front() is reached only
  // with a non-empty vector.
  EXPECT_TRUE(failures.empty()) << failures.front();
}

struct AccountNameCase {
  std::string serverName;
  QString shown;
};

TEST_F(FramesTest, TheAccountButtonShowsTheUsersNameOrQuestionMarks) {
  for (const auto &c :
       std::vector<AccountNameCase>{{"Ada Lovelace", "Ada Lovelace"}, {"", "???"}}) {
    SCOPED_TRACE(c.serverName);
    makeApp(Brightness::light, c.serverName);
    auto *header = place(new AuthenticatedDesktopHeader(std::nullopt, page));
    waitForUser();
    EXPECT_EQ(header->accountButton()->shownName(), c.shown);
    EXPECT_EQ(header->accountButton()->nameLabel()->text(), c.shown);
    // No user (signed out meanwhile, or not read yet).
    user->user.add(std::nullopt);
    drainEvents();
    EXPECT_EQ(header->accountButton()->nameLabel()->text(), "???");
    app.reset();
  }
}

TEST_F(FramesTest, ALongNameIsCutWithAnEllipsisInsideTheHeader) {
  // 200 wide letters are far more than the 450-pixel window can hold, which forces the elision.
  makeApp(Brightness::light, std::string(200, 'W'));
  auto *header = place(new AuthenticatedDesktopHeader(std::nullopt, page));
  waitForUser();
  QLabel *label = header->accountButton()->nameLabel();
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  // The whole header still fits the window, the settings button included.
  EXPECT_LE(header->header()->settingsButton()->geometry().right(), header->width());
  // The shortened name must not push the account button over the feedback button.
  EXPECT_GE(header->accountButton()->geometry().left(),
            header->feedbackButton()->geometry().right());
}

TEST_F(FramesTest, TheSignedInFrameGoesBackByItsOwnActionOrThroughNavigation) {
  makeApp();
  open({HistoryNavigationState{}, AccountNavigationState{}});

  AuthenticatedDesktopContainerOptions withoutAction;
  withoutAction.title = "Account";
  withoutAction.navigationState = AccountNavigationState{};
  withoutAction.body = new QLabel("Inhalt");
  auto *frame = place(new AuthenticatedDesktopContainer(std::move(withoutAction), page));
  EXPECT_EQ(frame->header()->height(), DesktopHeader::kHeight);
  // Without its own back action the frame goes back through navigation, from account to history.
  click(frame->page()->header()->backButton());
  EXPECT_EQ(shown(), NavigationState{HistoryNavigationState{}});
  delete frame;

  int backs = 0;
  auto *trailing = new QLabel("Mehr");
  AuthenticatedDesktopContainerOptions withAction;
  withAction.title = "Verlauf";
  withAction.actions = {trailing};
  withAction.backAction = [&backs] { ++backs; };
  withAction.body = new QLabel("Inhalt");
  frame = place(new AuthenticatedDesktopContainer(std::move(withAction), page));
  click(frame->page()->header()->backButton());
  EXPECT_EQ(backs, 1);
  // With its own action, the back click only runs the action; navigation still shows history.
  EXPECT_EQ(shown(), NavigationState{HistoryNavigationState{}});
  // Actions passed in the options end up in the page header's actions row.
  EXPECT_TRUE(frame->page()->header()->actionsRow()->isAncestorOf(trailing));
}

TEST_F(FramesTest, TheSignedOutFrameOpensSettingsAndReturnsToTheOverview) {
  makeApp();
  int backs = 0;
  LoginDesktopContainerOptions options;
  options.title = "Anmelden";
  options.backAction = [&backs] { ++backs; };
  options.body = new QLabel("Formular");
  auto *frame = place(new LoginDesktopContainer(std::move(options), page));
  EXPECT_EQ(tooltipOf(frame->header()->homeButton()), "Zur Startseite");

  // The signed-out frame drives the login navigation, not the main one: settings opens the login
  // settings, and home returns to the overview.
  click(frame->header()->settingsButton());
  EXPECT_EQ(loginNavigation->state.value(), LoginState::settings);
  click(frame->header()->homeButton());
  EXPECT_EQ(loginNavigation->state.value(), LoginState::overview);
  click(frame->page()->header()->backButton());
  EXPECT_EQ(backs, 1);
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(FramesTest, TheHeaderStripTakesTheBarColourOnDarkAndThePageColourOnLight) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    makeApp(brightness);
    DesktopContainerOptions options;
    options.title = "Einstellungen";
    options.body = new QLabel("Inhalt");
    auto *frame = place(new DesktopContainer(std::move(options), page));
    const QImage picture = frame->grab().toImage();
    const auto themes = zorpa_components::ThemeSet::forBrightness(brightness);
    const QColor expected = brightness == Brightness::dark
                                ? themes.cupertino->barBackgroundColor
                                : themes.cupertino->scaffoldBackgroundColor;
    // A point of the strip left of the logo, in the window buttons' space. The bar colour is
    // slightly translucent, so allow for what shows through.
    const QColor seen(picture.pixel(20, 18));
    // A tolerance of 4 per channel allows for what shows through the translucent bar colour.
    EXPECT_NEAR(seen.red(), expected.red(), 4);
    EXPECT_NEAR(seen.green(), expected.green(), 4);
    EXPECT_NEAR(seen.blue(), expected.blue(), 4);
    app.reset();
  }
}

TEST_F(FramesTest, EveryDocumentLoadsIntoItsPageAfterAProgressIndicator) {
  makeApp();
  ASSERT_EQ(markdownDocuments().size(), 4u);
  for (const MarkdownDocument &document : markdownDocuments()) {
    SCOPED_TRACE(document.assetPath.toStdString());
    auto *docPage = MarkdownAssetPage::withTitle(document.title, document.assetPath, page);
    EXPECT_NE(docPage->progressIndicator(), nullptr);
    // Before it is placed, the page shows only the indicator; place() drains events, after which
    // the document must have replaced it.
    EXPECT_EQ(docPage->document(), nullptr);
    place(docPage);
    ASSERT_NE(docPage->document(), nullptr);
    EXPECT_EQ(docPage->progressIndicator(), nullptr);
    // The document is the bundled text, starting with its heading.
    EXPECT_TRUE(docPage->document()->markdown().startsWith("# ")) << document.title.toStdString();
    EXPECT_GT(docPage->document()->markdown().size(), 200);
    // No actions in the header: no tooltip on the logo, no settings button.
    EXPECT_EQ(docPage->header()->settingsButton(), nullptr);
    EXPECT_EQ(tooltipOf(docPage->header()->homeButton()), std::nullopt);
    auto *title = docPage->page()->header()->middle();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(qobject_cast<QLabel *>(title)->text(), document.title);
    delete docPage;
  }
  EXPECT_EQ(markdownDocuments()[0].title, "Über uns");
  EXPECT_EQ(markdownDocuments()[3].assetPath, "assets/tos.md");
}

TEST_F(FramesTest, AMissingDocumentKeepsTheIndicatorAndTheBackButtonStillClosesThePage) {
  makeApp();
  // No parent: the page is pushed onto the root's navigator instead of being placed.
  auto *docPage = MarkdownAssetPage::withTitle("Fehlt", "assets/missing.md");
  zorpa_components::Navigator *navigator = app->navigator();
  auto closed = navigator->pushPage(docPage);
  drainEvents();
  ASSERT_EQ(navigator->currentPage(), docPage);
  EXPECT_EQ(docPage->document(), nullptr);
  auto *indicator = docPage->findChild<AdaptiveProgressIndicator *>();
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->isVisible());
  // It spins on the clock while shown.
  const int phase = indicator->phase();
  clock->advance(AdaptiveProgressIndicator::kStep);
  // One step of the clock moves the indicator one spoke on, wrapping round: a phase of kSpokes - 1
  // becomes 0.
  EXPECT_EQ(indicator->phase(), (phase + 1) % AdaptiveProgressIndicator::kSpokes);

  const int pages = navigator->pageCount();
  click(docPage->page()->header()->backButton());
  // The back button pops the page, leaving one page fewer.
  EXPECT_EQ(navigator->pageCount(), pages - 1);
}

TEST_F(FramesTest, AssetsOutsideTheBundleAreNotRead) {
  for (const QString path :
       {"", "/etc/passwd", "../assets/about.md", "assets/../assets/tos.md", "assets/none.md"}) {
    EXPECT_EQ(MarkdownAssetPage::readAsset(path), std::nullopt) << path.toStdString();
  }
  EXPECT_NE(MarkdownAssetPage::readAsset("assets/imprint.md"), std::nullopt);
}

TEST_F(FramesTest, TheLogoIsTheProductImageInACircle) {
  makeApp();
  for (double radius : {10.0, 32.0}) {
    auto *logo = place(new AppLogo(radius));
    // A radius of 10 gives a 20 by 20 logo, and 32 gives 64 by 64.
    const int side = static_cast<int>(2 * radius);
    EXPECT_EQ(logo->size(), QSize(side, side));
    ASSERT_FALSE(logo->image().isNull());
    QImage picture(logo->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    logo->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // The centre is drawn fully opaque, while the corner (0, 0) lies outside the circle and stays
    // transparent.
    EXPECT_EQ(qAlpha(picture.pixel(side / 2, side / 2)), 255);
    // Outside the circle nothing is drawn.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    delete logo;
  }
}

} // namespace
