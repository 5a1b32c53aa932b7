/*
 * Drives the kit's widgets through KitFixture. Each ComponentsTest builds an app in SetUp, adds
 * widgets with place(), and then steers the pointer, the keys and the fixture clock with hover,
 * unhover, pressKey and advance before checking widget state. Static helpers need no app, so plain
 * TEST cases check them: corner radii, gradient styles, alert colours, geometries and date text.
 * Package info and URL opening are installed in the global ServiceRegistry, which outlives each
 * test, so a test that installs one removes it again. The hover pop-up tests require that at most
 * one row shows pop-ups, and that hiding, destroying or covering a row leaves no overlay entry
 * behind.
 */
#include "kit_fixture.h"

#include "zorpa_components/alert.h"
#include "zorpa_components/app_version_text.h"
#include "zorpa_components/button.h"
#include "zorpa_components/date_format.h"
#include "zorpa_components/gradient_card.h"
#include "zorpa_components/hover_popup.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/markdown_text.h"
#include "zorpa_components/overlay.h"
#include "zorpa_components/page_container.h"
#include "zorpa_components/sections.h"
#include "zorpa_components/slivers.h"
#include "zorpa_components/styled_textfield.h"
#include "zorpa_components/tappable_chip.h"
#include "zorpa_components/tappable_text_span.h"
#include "zorpa_components/tiles.h"

#include "engine/service_registry.h"
#include "platform/package_info/simulated_package_info.h"
#include "platform/url_opener/url_opener_platform.h"
#include "runtime/tasks.h"
#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>

#include <utility>

namespace {

using namespace zorpa_components;

// Each test of this fixture starts from an app made with makeApp's default arguments; the
// trailing-text test relies on that app being light until it switches to dark.
class ComponentsTest : public kit_test::KitFixture {
protected:
  void SetUp() override { makeApp(); }
};

TEST_F(ComponentsTest, TileCornersFollowTheTopAndBottomFlags) {
  // cornersFor(top, bottom, radius) fills the first two radii for top and the last two for bottom;
  // with neither flag the result equals a default CornerRadii.
  EXPECT_EQ(Tile::cornersFor(true, false, 8), (CornerRadii{8, 8, 0, 0}));
  EXPECT_EQ(Tile::cornersFor(false, true, 8), (CornerRadii{0, 0, 8, 8}));
  EXPECT_EQ(Tile::cornersFor(false, false, 8), (CornerRadii{}));
  TileOptions options;
  options.title = tileText("Titel");
  options.roundTop = true;
  options.onTap = [] {};
  auto *tile = place(new Tile(options));
  // Only roundTop is set here, so the 8 seen in the first two corners is the tile's default
  // radius.
  EXPECT_EQ(tile->options().cornerRadius, (CornerRadii{8, 8, 0, 0}));
  // A tile with an onTap handler does not press-scale, unlike the chip and the symbol action
  // checked below.
  EXPECT_FALSE(tile->options().pressScale);
}

TEST_F(ComponentsTest, DisabledTileShowsAHalfTransparentArrowAndIgnoresClicks) {
  int taps = 0;
  TileOptions options;
  options.title = tileText("Gesperrt");
  options.onTap = [&taps] { ++taps; };
  options.showArrow = true;
  options.enabled = false;
  auto *tile = place(new Tile(options));
  ASSERT_NE(tile->arrow(), nullptr);
  const QColor divider = lightMaterialTheme().dividerColor;
  // Only the alpha is compared: the disabled arrow carries the divider colour at half its opacity.
  EXPECT_EQ(tile->arrow()->color().alpha(), colors::withOpacity(divider, 0.5).alpha());
  EXPECT_FALSE(tile->isInteractive());
  QTest::mouseClick(tile, Qt::LeftButton);
  // Hovering after the click checks that a disabled tile also gets no hover overlay colour.
  hover(tile);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(tile->overlayColor(), colors::transparent);

  // The options are reused with only title and enabled changed, so both tiles share the same taps
  // counter and the enabled one must bring it to exactly 1.
  options.title = tileText("Offen");
  options.enabled = true;
  auto *enabled = place(new Tile(options));
  // Enabled, the arrow uses the divider colour at full strength.
  EXPECT_EQ(enabled->arrow()->color(), divider);
  QTest::mouseClick(enabled, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

TEST_F(ComponentsTest, TrailingTextIsBoldFifteenInTheThemeContrastColour) {
  TileOptions options;
  options.title = tileText("Sprache");
  options.trailing = new QLabel("Deutsch");
  auto *tile = place(new Tile(options));
  // The tile restyles the QLabel handed in as trailing, so it is looked up inside trailingArea
  // rather than used through the original pointer.
  auto *trailing = tile->trailingArea()->findChild<QLabel *>();
  ASSERT_NE(trailing, nullptr);
  EXPECT_EQ(trailing->font().pixelSize(), Tile::kTrailingTextSize);
  EXPECT_EQ(trailing->font().weight(), QFont::Bold);
  EXPECT_EQ(trailing->palette().color(QPalette::WindowText), colors::black);
  // The brightness change reaches the label's palette only after pending events are processed,
  // hence the drain before the check.
  app_->setBrightness(Brightness::dark);
  testing_support::drainEvents();
  EXPECT_EQ(trailing->palette().color(QPalette::WindowText), colors::white);
}

TEST_F(ComponentsTest, SwitchTileReportsTheOppositeValueWherePressed) {
  std::vector<bool> changes;
  for (bool value : {true, false}) {
    SwitchTileOptions options;
    options.title = "Schwebend";
    options.value = value;
    options.onChanged = [&changes](bool next) { changes.push_back(next); };
    auto *row = place(new SwitchTile(options));
    ASSERT_NE(row->switchControl(), nullptr);
    // The switch lets mouse events pass through, so a click on the switch and a click on the title
    // both reach the row.
    EXPECT_TRUE(row->switchControl()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // On the switch itself, then on the title.
    const QPoint onSwitch = row->switchControl()->mapTo(row, QPoint(3, 3));
    QTest::mouseClick(row, Qt::LeftButton, {}, onSwitch);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    // Neither click changes the switch, so both report the opposite of options.value.
    EXPECT_EQ(row->switchControl()->value(), value) << "the row keeps no value of its own";
  }
  // Worked trace: with value true each of the two clicks reports false; with value false each
  // reports true, giving false, false, true, true.
  EXPECT_EQ(changes, (std::vector<bool>{false, false, true, true}));
}

TEST_F(ComponentsTest, SectionHeadersUseSixteenPointsSemiBold) {
  auto *header = place(new PaddedSectionHeader("Allgemein"));
  // The header text is 16 px DemiBold, with 16 px left and right margins and none above or below.
  EXPECT_EQ(header->header()->font().pixelSize(), 16);
  EXPECT_EQ(header->header()->font().weight(), QFont::DemiBold);
  EXPECT_EQ(header->layout()->contentsMargins(), QMargins(16, 0, 16, 0));
}

// styleFor is static and needs no app. It takes the scheme, the strengths and the hover and press
// flags.
TEST(GradientCard, RestHoverAndPressedLevels) {
  const ColorScheme &scheme = lightMaterialTheme().colorScheme;
  const QColor c = *scheme.primaryContainer;
  const QColor p = scheme.primary;
  // Default strengths. At rest the levels are 0.3 and 0.1 of the container colour, 0.1 of primary
  // and 1.0 for the fourth value. Hovered, the container levels grow by 1.3 (0.39, 0.13), primary
  // goes to 0.2 and the fourth value to 1.5. Pressed, the container levels grow by 1.5 (0.45,
  // 0.15), primary goes to 0.3 and the fourth value to 2.0.
  const GradientCardStrengths strengths;
  const std::tuple<bool, bool, GradientCardStyle> rows[] = {
      {false,
       false,
       {colors::withOpacity(c, 0.3), colors::withOpacity(c, 0.1), colors::withOpacity(p, 0.1),
        1.0}},
      {true,
       false,
       {colors::withOpacity(c, 0.39), colors::withOpacity(c, 0.13), colors::withOpacity(p, 0.2),
        1.5}},
      {true,
       true,
       {colors::withOpacity(c, 0.45), colors::withOpacity(c, 0.15), colors::withOpacity(p, 0.3),
        2.0}},
  };
  for (const auto &[hovered, pressed, style] : rows) {
    EXPECT_EQ(ZorpaGradientCard::styleFor(scheme, strengths, hovered, pressed), style);
  }
  ColorScheme withoutContainer = scheme;
  // Without a primaryContainer the gradient start falls back to primary at the same 0.3 level.
  withoutContainer.primaryContainer.reset();
  EXPECT_EQ(ZorpaGradientCard::styleFor(withoutContainer, strengths, false, false).gradientStart,
            colors::withOpacity(p, 0.3));
}

// A destructive alert is framed in the destructive colour; its text is a red of that family
// that stays readable on the page (the contrast test checks the ratio).
TEST(AlertColors, DestructiveIsFramedInTheDestructiveColourWithAReadableRedText) {
  struct Case {
    const DesignKitTheme &theme;
    QColor text;
  };
  const Case cases[] = {{lightDesignKitTheme(), colors::argb(0xFFB91C1C)},
                        {darkDesignKitTheme(), colors::argb(0xFFF87171)}};
  for (const Case &c : cases) {
    // The destructive colours are taken from the theme: border from destructive, background from
    // the page background, and a fixed foreground per brightness.
    const AlertColors destructive = Alert::colorsFor(AlertStyle::destructive, c.theme);
    EXPECT_EQ(destructive.border, c.theme.destructive);
    EXPECT_EQ(destructive.foreground, c.text);
    EXPECT_EQ(destructive.background, c.theme.background);
    // A primary alert, by contrast, uses the theme's ordinary foreground.
    EXPECT_EQ(Alert::colorsFor(AlertStyle::primary, c.theme).foreground, c.theme.foreground);
  }
  // With no subtitle the alert creates no subtitle label at all, so the accessor returns null
  // rather than an empty label.
  Alert withoutSubtitle("Titel", std::nullopt);
  EXPECT_EQ(withoutSubtitle.subtitleLabel(), nullptr);
  Alert withSubtitle("Titel", QString("Mehr"), AlertStyle::destructive);
  ASSERT_NE(withSubtitle.subtitleLabel(), nullptr);
  EXPECT_EQ(withSubtitle.subtitleLabel()->text(), "Mehr");
}

class FixedPackageInfo : public PackageInfoSource {
public:
  // Answers after 50 ms, as a platform call would.
  QCoro::Task<PackageInfo> packageInfo() override {
    // The delay runs on runtime::Clock::current(), so the fixture's advance() decides when this
    // answer arrives.
    co_await runtime::Clock::current().delay(std::chrono::milliseconds(50));
    co_return PackageInfo{"1.2.3", "45"};
  }
};

TEST_F(ComponentsTest, VersionTextIsEmptyUntilTheInformationArrives) {
  auto *text = place(new AppVersionText(std::make_shared<FixedPackageInfo>()));
  // At 49 ms the delay has not ended, so the widget must still show nothing and report not loaded.
  advance(49);
  EXPECT_TRUE(text->text().isEmpty());
  EXPECT_FALSE(text->isLoaded());
  advance(1);
  // After the 50th millisecond the text is filled in asynchronously, so the test waits for
  // isLoaded instead of checking at once.
  EXPECT_TRUE(testing_support::waitUntil([text] { return text->isLoaded(); }));
  // The text format is "Version: " + version + " (" + build + ")" followed by a newline.
  EXPECT_EQ(text->text(), "Version: 1.2.3 (45)\n");
  EXPECT_TRUE(text->alignment() & Qt::AlignLeft);
}

TEST_F(ComponentsTest, VersionTextReadsThePackageInformationServiceOfTheRegistry) {
  auto &services = engine::ServiceRegistry::global();
  auto info = std::make_shared<platform::SimulatedPackageInfo>(
      platform::PackageInfo{QStringLiteral("3.4.5"), QStringLiteral("678")});
  services.install<platform::PackageInfoPlatform>(info);
  // With no source passed, AppVersionText takes its package information from the
  // PackageInfoPlatform in the global registry.
  auto *text = place(new AppVersionText());
  EXPECT_TRUE(testing_support::waitUntil([text] { return text->isLoaded(); }));
  EXPECT_EQ(text->text(), "Version: 3.4.5 (678)\n");
  // One widget asks the service exactly once.
  EXPECT_EQ(info->calls(), 1);
  // The registry is global, so the service is removed before the next test runs.
  services.remove<platform::PackageInfoPlatform>();
}

TEST_F(ComponentsTest, VersionTextWithoutAServiceStaysEmptyAndReportsTheMissingService) {
  // Removing first makes sure no service is left installed by an earlier test.
  engine::ServiceRegistry::global().remove<platform::PackageInfoPlatform>();
  std::vector<std::string> failures;
  // A failed load is reported to the uncaught-error handler and does not surface as an exception
  // here; the scoped handler collects the described errors for the duration of this test.
  runtime::ScopedUncaughtErrorHandler handler(
      [&failures](std::exception_ptr error, const std::string &) {
        failures.push_back(runtime::describeError(error));
      });
  auto *text = place(new AppVersionText());
  // The failure arrives asynchronously, so the test waits for the first report.
  EXPECT_TRUE(testing_support::waitUntil([&failures] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{"no package information service is installed"});
  EXPECT_TRUE(text->text().isEmpty());
  EXPECT_FALSE(text->isLoaded());
}

// Installs a SimulatedUrlOpener in the global registry for each test and removes it in TearDown
// before the base fixture's teardown, so no opener survives into other tests.
class MarkdownTest : public ComponentsTest {
protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    opener_ = std::make_shared<platform::SimulatedUrlOpener>();
    engine::ServiceRegistry::global().install<platform::UrlOpenerPlatform>(opener_);
  }
  void TearDown() override {
    engine::ServiceRegistry::global().remove<platform::UrlOpenerPlatform>();
    ComponentsTest::TearDown();
  }
  std::shared_ptr<platform::SimulatedUrlOpener> opener_;
};

TEST_F(MarkdownTest, OnlyWebAndMailLinksWithATargetAreOpened) {
  auto *text = place(new MarkdownText("# Titel\n\n[Seite](https://example.org) und [leer]()"));
  EXPECT_EQ(text->toPlainText().contains("Titel"), true);
  // activateLink returns whether the link was opened. Only http, https and mailto targets are
  // accepted. Empty, file, javascript and relative targets are refused.
  const std::pair<const char *, bool> cases[] = {
      {"https://example.org/a", true},    {"http://example.org", true},
      {"mailto:hilfe@example.org", true}, {"", false},
      {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
      {"relative/page.md", false},
  };
  for (const auto &[target, opened] : cases) {
    SCOPED_TRACE(target);
    EXPECT_EQ(text->activateLink(target), opened);
  }
  // The opener is called after events are processed, hence the drain before counting.
  testing_support::drainEvents();
  // The three accepted links are recorded in the order they were activated, so index 0 is the
  // https link, index 1 the http link and index 2 the mailto link.
  ASSERT_EQ(opener_->opened().size(), 3u);
  EXPECT_EQ(opener_->opened()[0], QUrl("https://example.org/a"));
  EXPECT_EQ(opener_->opened()[2], QUrl("mailto:hilfe@example.org"));
}

TEST_F(MarkdownTest, TextIsScaledAndTheBodyDoesNotScroll) {
  const int base = QFontInfo(QApplication::font()).pixelSize();
  auto *text = place(new MarkdownText("Ein Absatz."));
  // The body font is the application font scaled by 1.2 and rounded; for a 13 px base, 15.6 rounds
  // to 16.
  EXPECT_EQ(text->font().pixelSize(), static_cast<int>(std::lround(base * 1.2)));
  EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Scrolling is off and heightForWidth is positive, so the text takes the height of its content
  // instead of scrolling.
  EXPECT_GT(text->heightForWidth(300), 0);
}

TEST_F(ComponentsTest, ObscuredFieldMasksWithBulletsAndReportsChangesAndSubmit) {
  TextEditingController controller;
  std::vector<QString> changes;
  QString submitted;
  StyledTextfieldOptions options;
  options.label = new QLabel("Passwort");
  options.obscureText = true;
  options.onChanged = [&changes](const QString &text) { changes.push_back(text); };
  options.onSubmitted = [&submitted](const QString &text) { submitted = text; };
  auto *field = place(new StyledTextfield(&controller, options));
  ASSERT_NE(field->lineEdit(), nullptr);
  field->lineEdit()->setFocus();
  // Each key fires onChanged with the whole text so far, giving one entry per typed character.
  QTest::keyClicks(field->lineEdit(), "geh");
  EXPECT_EQ(controller.text(), "geh");
  // The field shows one U+2022 bullet per character, while the controller keeps the real text.
  EXPECT_EQ(field->displayText(), QString(3, QChar(0x2022)));
  EXPECT_EQ(changes, (std::vector<QString>{"g", "ge", "geh"}));
  // Return submits the current text through onSubmitted.
  pressKey(field->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(submitted, "geh");
  // The binding runs both ways: setting the controller's text updates the line edit.
  controller.setText("neu");
  EXPECT_EQ(field->lineEdit()->text(), "neu");
}

TEST_F(ComponentsTest, ChipUsesTheThemeGreyUnlessGivenAColourAndUnderlinesOnHover) {
  // The default background is a grey per brightness at half opacity; the light one applies here
  // because the fixture app is light.
  EXPECT_EQ(TappableChip::defaultBackground(Brightness::dark),
            colors::withOpacity(colors::argb(0xFF9E9E9E), 0.5));
  EXPECT_EQ(TappableChip::defaultBackground(Brightness::light),
            colors::withOpacity(colors::argb(0xFFBDBDBD), 0.5));
  int taps = 0;
  auto *chip = place(new TappableChip(icons::copy, "Kopieren", [&taps] { ++taps; }));
  EXPECT_EQ(chip->tappable()->options().backgroundColor,
            TappableChip::defaultBackground(Brightness::light));
  EXPECT_TRUE(chip->tappable()->options().pressScale);
  EXPECT_EQ(chip->layout()->contentsMargins(), QMargins(4, 4, 4, 4));
  // The underline appears on the label named chipText only after the hover is processed.
  hover(chip->tappable());
  testing_support::drainEvents();
  auto *text = chip->tappable()->child()->findChild<QLabel *>("chipText");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->font().underline());
  QTest::mouseClick(chip->tappable(), Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  // A colour passed as the last argument replaces the theme default.
  auto *red = place(new TappableChip(
      icons::copy, "Rot", [] {}, colors::red500));
  EXPECT_EQ(red->backgroundColor(), colors::red500);
}

TEST(DateFormat, UnicodePatternsInGermanAndEnglish) {
  // The 45 ms part shows up as ".045" through the SSS pattern.
  const QDateTime time(QDate(2024, 3, 5), QTime(9, 7, 3, 45));
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  // Quoted text such as 'T' is copied literally, and a doubled quote inside quotes yields one
  // apostrophe. A single h prints the hour without padding, and a prints the AM/PM marker.
  const std::tuple<const char *, QLocale, const char *> rows[] = {
      {"dd.MM.yyyy HH:mm", german, "05.03.2024 09:07"},
      {"dd.MM.yyyy", german, "05.03.2024"},
      {"dd. MMMM yyyy, HH:mm", german, "05. März 2024, 09:07"},
      {"dd. MMMM yyyy, HH:mm", english, "05. March 2024, 09:07"},
      {"yyyy-MM-dd'T'HH:mm:ss.SSS", english, "2024-03-05T09:07:03.045"},
      {"h:mm a", english, "9:07 AM"},
      {"'o''clock' H", english, "o'clock 9"},
  };
  for (const auto &[pattern, locale, expected] : rows) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(buildDateTimeText(time, pattern, locale), QString::fromUtf8(expected));
  }
  // Without a locale argument, buildDateTimeText uses the default set by setDefaultDateLocale.
  // That default is global, so English stays set after this test.
  setDefaultDateLocale(german);
  EXPECT_EQ(buildDateTimeText(time, "MMMM"), QString::fromUtf8("März"));
  setDefaultDateLocale(english);
  EXPECT_EQ(buildDateTimeText(time, "MMMM"), "March");
}

TEST(LimitedContainerPadded, BoxIsLimitedPaddedAndAligned) {
  const QMargins sides(16, 0, 16, 0);
  // Wide area: 800 box centred with the padding around it.
  EXPECT_EQ(LimitedContainerPadded::childGeometry(QSize(1000, 500), QSize(100, 40), 800,
                                                  std::nullopt, Qt::AlignTop | Qt::AlignHCenter,
                                                  sides, false),
            QRect((1000 - 832) / 2 + 16, 0, 800, 40));
  // Narrow area: the box takes what the padding leaves.
  EXPECT_EQ(LimitedContainerPadded::childGeometry(QSize(450, 500), QSize(100, 40), 800,
                                                  std::nullopt, Qt::AlignTop | Qt::AlignHCenter,
                                                  sides, false),
            QRect(16, 0, 418, 40));
  // A popup of at most 800 by 750 with 32 all round in a 1000 by 1000 window.
  EXPECT_EQ(LimitedContainerPadded::childGeometry(QSize(1000, 1000), QSize(), 800, 750,
                                                  Qt::AlignCenter, QMargins(32, 32, 32, 32), true),
            QRect(100, 125, 800, 750));
}

TEST_F(ComponentsTest, GapIsASquareAndLimitedContainerCapsTheWidth) {
  Gap gap(10);
  // Gap(n) is n by n.
  EXPECT_EQ(gap.size(), QSize(10, 10));
  auto *limited = place(new LimitedContainer(new QLabel("Wert"), 100));
  EXPECT_LE(limited->width(), 100);
}

TEST_F(ComponentsTest, LazyListShowsItemsInReverseAndBuildsOnlyWhatIsNeeded) {
  // Reversed, entry e maps to item count - 1 - e, so 0 gives 2 and 2 gives 0; without reverse the
  // index is unchanged.
  EXPECT_EQ(LazyItemList::itemIndexForEntry(0, 3, true), 2);
  EXPECT_EQ(LazyItemList::itemIndexForEntry(2, 3, true), 0);
  EXPECT_EQ(LazyItemList::itemIndexForEntry(1, 3, false), 1);

  // The 10 appears as each entry's bottom margin, and true reverses the order.
  auto *short_list = SliverBodyListItems<QString>::create(
      {"a", "b", "c"}, [](QWidget *, const QString &item) { return new QLabel(item); }, 10, true);
  auto *view = place(new SliverScrollView({short_list}));
  view->setFixedHeight(300);
  testing_support::drainEvents();
  // Three short rows fit in 300 px, so all of them are built.
  ASSERT_EQ(short_list->builtCount(), 3);
  std::vector<QString> shown;
  for (int i = 0; i < 3; ++i) {
    shown.push_back(short_list->entryWidget(i)->findChild<QLabel *>()->text());
    EXPECT_EQ(short_list->entryWidget(i)->layout()->contentsMargins().bottom(), 10);
  }
  EXPECT_EQ(shown, (std::vector<QString>{"c", "b", "a"}));

  int built = 0;
  std::vector<int> items(1000);
  // 1000 rows of 40 px in a 200 px view: only rows near the visible part may be built at first,
  // and scrolling to the end must build more.
  auto *long_list = SliverBodyListItems<int>::create(items, [&built](QWidget *, const int &) {
    ++built;
    auto *row = new QLabel("row");
    row->setFixedHeight(40);
    return row;
  });
  auto *longView = place(new SliverScrollView({long_list}));
  longView->setFixedHeight(200);
  testing_support::drainEvents();
  EXPECT_GT(built, 0);
  EXPECT_LT(built, 100) << "only the first screens are built";
  const int before = built;
  longView->verticalScrollBar()->setValue(longView->verticalScrollBar()->maximum());
  testing_support::drainEvents();
  EXPECT_GT(built, before);
}

TEST_F(ComponentsTest, PageHeaderMiddleAndBackButtonFollowTheirParameters) {
  PageContainerOptions bare;
  auto *empty = place(new PageContainer(bare));
  // With no title, builder or back action, the header has neither middle widget nor back button,
  // yet keeps its fixed height.
  EXPECT_EQ(empty->header()->middle(), nullptr);
  EXPECT_EQ(empty->header()->backButton(), nullptr);
  EXPECT_EQ(empty->header()->height(), PageHeader::kHeight);

  PageContainerOptions titled;
  titled.title = QString("Einstellungen");
  // When both a title and a builder are given, the title wins and the builder's label is not used.
  titled.titleBuilder = [](QWidget *) { return new QLabel("nicht benutzt"); };
  // Even an empty back action makes the back button appear.
  titled.backAction = PageHeaderBackAction{};
  auto *page = place(new PageContainer(titled));
  auto *title = qobject_cast<QLabel *>(page->header()->middle());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->objectName(), "pageHeaderTitle");
  EXPECT_NE(page->header()->backButton(), nullptr);

  PageContainerOptions built;
  // Without a title, the builder's widget becomes the middle.
  built.titleBuilder = [](QWidget *) { return new QLabel("gebaut"); };
  auto *withBuilder = place(new PageContainer(built));
  EXPECT_EQ(qobject_cast<QLabel *>(withBuilder->header()->middle())->text(), "gebaut");
}

TEST_F(ComponentsTest, BackButtonCallsTheCallbackWithItsContextElsePopsTheRoute) {
  QWidget *calledWith = nullptr;
  PageContainerOptions withCallback;
  withCallback.backAction = PageHeaderBackAction{[&calledWith](QWidget *c) { calledWith = c; }};
  auto *page = place(new PageContainer(withCallback));
  QTest::mouseClick(page->header()->backButton(), Qt::LeftButton);
  // The callback receives the header as its context widget.
  EXPECT_EQ(calledWith, page->header());

  PageContainerOptions popping;
  // An empty back action pops the route instead.
  popping.backAction = PageHeaderBackAction{};
  auto *pushed = new PageContainer(popping);
  auto task = app_->navigator()->pushPage(pushed);
  testing_support::drainEvents();
  // Space activates the back button like a click.
  pressKey(pushed->header()->backButton(), Qt::Key_Space);
  // The popped page's task ends with no value, and the navigator is back to its one page.
  EXPECT_FALSE(testing_support::runTask(std::move(task)).has_value());
  EXPECT_EQ(app_->navigator()->pageCount(), 1);
}

TEST_F(ComponentsTest, SymbolActionIsAPressScaledIconButtonWithATooltip) {
  int taps = 0;
  auto *action =
      place(new PageHeaderSymbolAction(icons::refresh, "Aktualisieren", [&taps] { ++taps; }));
  // The symbol action has 4 px padding on all sides, 8 px corners, press-scaling, and a tooltip
  // with its label; its child is a 24 px icon in the light theme's black.
  EXPECT_EQ(action->options().padding, QMargins(4, 4, 4, 4));
  EXPECT_EQ(action->options().cornerRadius, CornerRadii::all(8));
  EXPECT_TRUE(action->options().pressScale);
  ASSERT_NE(OptionalTooltip::of(action), nullptr);
  EXPECT_EQ(OptionalTooltip::of(action)->text(), "Aktualisieren");
  auto *icon = action->child();
  ASSERT_NE(qobject_cast<Icon *>(icon), nullptr);
  EXPECT_EQ(qobject_cast<Icon *>(icon)->iconSize(), 24);
  EXPECT_EQ(qobject_cast<Icon *>(icon)->color(), colors::black);
  pressKey(action, Qt::Key_Return);
  EXPECT_EQ(taps, 1);
}

TEST_F(ComponentsTest, TextSpansCallTheirActionAndPlainTextDoesNot) {
  int taps = 0;
  // Span indices follow the list order: 0 plain, 1 tappable, 2 plain.
  auto *paragraph = place(new TextParagraph(
      {PlainTextSpan{"Ich akzeptiere die ", {}},
       TappableTextSpan{"Nutzungsbedingungen", TextStyle{{}, {}, {}, true}, [&taps] { ++taps; }},
       PlainTextSpan{" <b>", {}}}));
  // The tappable span is rendered as a link with target "span:<index>". Span text is HTML-escaped,
  // so "<b>" appears as text.
  EXPECT_TRUE(paragraph->text().contains("href=\"span:1\""));
  EXPECT_TRUE(paragraph->text().contains("&lt;b&gt;")) << "span text is escaped";
  // Activating the plain span 0 or the out-of-range index 7 does nothing, so only span 1 counts.
  paragraph->activateSpan(0);
  paragraph->activateSpan(1);
  paragraph->activateSpan(7);
  EXPECT_EQ(taps, 1);
  // The linkActivated signal takes the same route as activateSpan.
  emit paragraph->linkActivated("span:1");
  EXPECT_EQ(taps, 2);
}

TEST(HoverPopupGeometry, PopupsSitAtTheCornersOfTheChild) {
  const QRect child(40, 100, 300, 50);
  // The top pop-up sits at the child's top-left moved by (-8, -16): 40 - 8 = 32 and 100 - 16 = 84.
  EXPECT_EQ(HoverPopup2::topPopupGeometry(child, QSize(60, 20)), QRect(32, 84, 60, 20));
  // Right-aligned with the child, within it.
  EXPECT_EQ(HoverPopup2::bottomPopupGeometry(child, QSize(450, 600), QSize(80, 30)),
            QRect(340 - 80, 134, 80, 30));
  // A child reaching the overlay's edge: 8 from that edge.
  EXPECT_EQ(
      HoverPopup2::bottomPopupGeometry(QRect(0, 100, 450, 50), QSize(450, 600), QSize(80, 30)),
      QRect(450 - 8 - 80, 134, 80, 30));
}

TEST_F(ComponentsTest, HoverPopupsBridgeTheGapAndHideTenMillisecondsAfterLeaving) {
  std::vector<bool> childHovering;
  // The builders are the top pop-up, the bottom pop-up (handed the hide action) and the row's
  // child (handed the hover flag).
  auto *row =
      place(new HoverPopup2([](QWidget *, std::function<void()>) { return new QLabel("oben"); },
                            [](QWidget *, std::function<void()> hide) {
                              return new Button("Schließen", std::nullopt, std::move(hide));
                            },
                            [&childHovering](QWidget *, bool hovering) {
                              childHovering.push_back(hovering);
                              return new QLabel("Zeile");
                            }));
  hover(row);
  ASSERT_TRUE(row->isShowingPopups());
  EXPECT_TRUE(row->isHovering());
  QWidget *top = row->topPopup();
  ASSERT_NE(top, nullptr);
  // The pop-ups are positioned in the navigator's coordinates, so the row's rectangle is mapped
  // there first.
  const QRect child(row->mapTo(app_->navigator(), QPoint(0, 0)), row->size());
  EXPECT_EQ(top->pos(), QPoint(child.x() - 8, child.y() - 16));

  // Straight from the row into a pop-up: still open after the delay.
  unhover(row);
  hover(top);
  // 20 ms is past the 10 ms delay: moving straight into a pop-up counts as still hovering.
  advance(20);
  EXPECT_TRUE(row->isShowingPopups());
  EXPECT_TRUE(row->isHovering());
  // Leaving both hides them 10 ms later.
  unhover(top);
  // After 9 ms the pop-ups are still shown; they go at the 10th.
  advance(9);
  EXPECT_TRUE(row->isShowingPopups());
  advance(1);
  EXPECT_FALSE(row->isShowingPopups());
  EXPECT_FALSE(row->isHovering());
  // Each change of hovering rebuilds the child: on, off (left the row), on (in the pop-up), off.
  EXPECT_EQ(childHovering, (std::vector<bool>{false, true, false, true, false}));

  // The hide action handed to a pop-up closes both.
  hover(row);
  // The close button lives in the bottom pop-up, whose builder passed it the row's hide action.
  auto *close = row->bottomPopup()->findChild<Button *>();
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_FALSE(row->isShowingPopups());
}

// Runs `onHide` when the widget it watches is hidden.
class OnHide : public QObject {
public:
  OnHide(std::function<void()> onHide, QObject *parent) : QObject(parent), onHide_(onHide) {}

protected:
  // Returning false lets the Hide event continue to the watched object.
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Hide) {
      onHide_();
    }
    return false;
  }

private:
  std::function<void()> onHide_;
};

// The hide action handed to a pop-up closes both at once, also with the pointer still on the
// row: they stay closed until the pointer leaves and comes back, and however the row then goes,
// no pop-up is left behind.
TEST_F(ComponentsTest, AfterTheHideActionThePopupsStayClosedUntilThePointerComesBack) {
  struct Case {
    const char *what;
    std::function<void(HoverPopup2 *)> leave;
  };
  const Case cases[] = {
      {"the pointer leaves the row",
       [this](HoverPopup2 *row) {
         // Unhovering and then waiting the full 10 ms delay lets the row end its hover.
         unhover(row);
         advance(10);
       }},
      {"the row is hidden (another page)", [](HoverPopup2 *row) { row->hide(); }},
      {"the row is destroyed", [](HoverPopup2 *row) { delete row; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // QPointer becomes null when the third case deletes the row, so the later delete row.data()
    // deletes nothing.
    QPointer<HoverPopup2> row =
        place(new HoverPopup2([](QWidget *, std::function<void()>) { return new QLabel("oben"); },
                              [](QWidget *, std::function<void()> hide) {
                                return new Button("Löschen", std::nullopt, std::move(hide));
                              },
                              [](QWidget *, bool) { return new QLabel("Zeile"); }));
    Overlay *overlay = Overlay::of(row);
    ASSERT_NE(overlay, nullptr);
    hover(row);
    // Two overlay entries: the top and the bottom pop-up.
    ASSERT_EQ(overlay->entries().size(), 2u);
    QTest::mouseClick(row->bottomPopup()->findChild<Button *>(), Qt::LeftButton);
    testing_support::drainEvents();
    EXPECT_FALSE(row->isShowingPopups()) << "closed with the pointer still on the row";
    EXPECT_TRUE(row->isHovering()) << "the row keeps its hovered look";
    // Hovering again without leaving first must not reopen the pop-ups.
    hover(row);
    advance(20);
    EXPECT_FALSE(row->isShowingPopups()) << "not reopened while the pointer stays";
    // Leaving for the full delay and coming back clears the closed state.
    unhover(row);
    advance(10);
    hover(row);
    ASSERT_TRUE(row->isShowingPopups()) << "back on the row: open again";
    ASSERT_EQ(overlay->entries().size(), 2u);

    c.leave(row);
    testing_support::drainEvents();
    // However the row goes, both overlay entries are gone.
    EXPECT_TRUE(overlay->entries().empty()) << "no pop-up is left behind";
    // Any pop-up region widget left in the navigator must be invisible.
    for (QWidget *region : app_->navigator()->findChildren<QWidget *>("hoverPopupRegion")) {
      EXPECT_FALSE(region->isVisible());
    }
    delete row.data();
    testing_support::drainEvents();
  }
}

// Hover comes from the real pointer, whatever moved: rows that move under a still pointer, a
// pointer that jumps over rows in one move, a modal barrier that opens and closes. At most one
// row's pop-ups are open, and they sit at the row under the pointer.
TEST_F(ComponentsTest, OnlyTheRowUnderThePointerShowsItsPopupsWhateverMoved) {
  std::vector<QPointer<HoverPopup2>> rows;
  auto *column = new QWidget;
  auto *layout = new QVBoxLayout(column);
  for (int i = 0; i < 4; ++i) {
    auto *row =
        new HoverPopup2([](QWidget *, std::function<void()>) { return new QLabel("oben"); },
                        [](QWidget *, std::function<void()>) { return new QLabel("unten"); },
                        [i](QWidget *, bool) { return new QLabel(QString("Zeile %1").arg(i)); });
    row->setFixedHeight(60);
    layout->addWidget(row);
    rows.emplace_back(row);
  }
  layout->addStretch(1);
  place(column);
  // Returns the indices of the living rows that currently show pop-ups.
  const auto open = [&] {
    std::vector<int> shown;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] && rows[i]->isShowingPopups()) {
        shown.push_back(int(i));
      }
    }
    return shown;
  };
  // True when the row's top pop-up sits at the row's top-left in navigator coordinates, moved by
  // (-8, -16).
  const auto topPopupSitsOn = [&](int index) {
    const QRect child(rows[std::size_t(index)]->mapTo(app_->navigator(), QPoint(0, 0)),
                      rows[std::size_t(index)]->size());
    QWidget *top = rows[std::size_t(index)]->topPopup();
    return top != nullptr &&
           top->mapTo(app_->navigator(), QPoint(0, 0)) == child.topLeft() + QPoint(-8, -16);
  };

  // One jump from the first row to the last, over the two between.
  hover(rows[0]);
  EXPECT_EQ(open(), std::vector<int>{0});
  hover(rows[3]);
  // Moving to another row closes the previous row's pop-ups without waiting for the 10 ms delay,
  // and the static showing() reports the single open row.
  EXPECT_EQ(open(), std::vector<int>{3}) << "the row left closes at once";
  EXPECT_EQ(HoverPopup2::showing(), rows[3].data());

  // A row inserted above moves the rows down under the still pointer.
  hover(rows[1]);
  ASSERT_EQ(open(), std::vector<int>{1});
  const QPoint pointer = QCursor::pos();
  auto *inserted = new QLabel("neu");
  // The inserted label is one row plus one spacing tall, so every row moves down exactly one slot
  // and row 0 ends up under the pointer.
  inserted->setFixedHeight(rows[1]->height() + layout->spacing());
  layout->insertWidget(0, inserted);
  inserted->show();
  testing_support::drainEvents();
  advance(10);
  testing_support::drainEvents();
  // The pointer itself never moved; only the layout did.
  ASSERT_EQ(QCursor::pos(), pointer);
  QWidget *under = QApplication::widgetAt(pointer);
  // On failure, the message names the widget found under the pointer.
  EXPECT_EQ(open(), std::vector<int>{0}) << "the row now under the pointer; under it: "
                                         << (under ? under->metaObject()->className() : "nothing")
                                         << " " << (under ? under->objectName().toStdString() : "");
  ASSERT_TRUE(topPopupSitsOn(0));
  // Removed again: the rows move back up, and the pop-ups with them.
  delete inserted;
  testing_support::drainEvents();
  advance(10);
  EXPECT_EQ(open(), std::vector<int>{1});
  EXPECT_TRUE(topPopupSitsOn(1));
  // Moved by a few pixels only: still the same row, its pop-ups follow it.
  layout->setContentsMargins(0, 20, 0, 0);
  testing_support::drainEvents();
  EXPECT_EQ(open(), std::vector<int>{1});
  EXPECT_TRUE(topPopupSitsOn(1));

  // A barrier over everything (a modal) closes them; when it goes, the row under the pointer
  // shows its own again.
  auto *barrier = new QWidget(app_->navigator());
  barrier->setGeometry(app_->navigator()->rect());
  barrier->show();
  barrier->raise();
  testing_support::drainEvents();
  advance(10);
  EXPECT_TRUE(open().empty());
  delete barrier;
  testing_support::drainEvents();
  // Once the barrier is deleted, the row under the pointer reopens without waiting for the delay.
  EXPECT_EQ(open(), std::vector<int>{1});

  unhover(rows[1]);
  advance(10);
  EXPECT_TRUE(open().empty());
}

// Carries no state; it only has to be found by RowTestBloc::of from below a provider.
class RowTestBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(RowTestBloc)
};

// A history row's child looks its component up on every build; while the row's parents are
// destroyed, the provider is no longer found and the lookup throws.
TEST_F(ComponentsTest, AHoveredPopupRowIsNotRebuiltWhileItsProviderIsDestroyed) {
  struct Case {
    const char *what;
    std::function<void(zorpa_utils::BlocProvider *)> end;
  };
  const Case cases[] = {
      {"the provider is deleted", [](zorpa_utils::BlocProvider *provider) { delete provider; }},
      {"the provider is hidden, then deleted",
       [](zorpa_utils::BlocProvider *provider) {
         provider->hide();
         delete provider;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<bool> builds;
    auto *provider = new zorpa_utils::BlocProvider(
        zorpa_utils::BlocDefiner<RowTestBloc>(std::make_shared<RowTestBloc>()));
    // Built below its provider, as the history list builds its rows.
    auto *row = new HoverPopup2([](QWidget *, std::function<void()>) { return new QLabel("oben"); },
                                nullptr,
                                [&builds](QWidget *context, bool hovering) {
                                  // This lookup throws when no provider is found above the
                                  // context, which is why the row must not rebuild while the
                                  // provider is being destroyed.
                                  RowTestBloc::of(context);
                                  builds.push_back(hovering);
                                  return new QLabel("Zeile");
                                },
                                provider);
    provider->setChild(row);
    place(provider);
    hover(row);
    ASSERT_TRUE(row->isHovering());
    ASSERT_TRUE(row->isShowingPopups());
    // Ending the provider while the row is hovered must not trigger a child build that would
    // throw.
    EXPECT_NO_THROW(c.end(provider));
    testing_support::drainEvents();
    // Only two builds happen: the resting one at placement and the hovered one; none happens
    // during teardown.
    EXPECT_EQ(builds, (std::vector<bool>{false, true}));
  }
}

TEST_F(ComponentsTest, AHoverPopupHiddenWhileHoveredShowsItsRestingChildAgain) {
  std::vector<bool> builds;
  auto *row = place(
      new HoverPopup2([](QWidget *, std::function<void()>) { return new QLabel("oben"); }, nullptr,
                      [&builds](QWidget *, bool hovering) {
                        builds.push_back(hovering);
                        return new QLabel("Zeile");
                      }));
  hover(row);
  // Hiding a hovered row clears hover and pop-ups without rebuilding the child while it is hidden.
  row->hide();
  EXPECT_FALSE(row->isShowingPopups());
  EXPECT_FALSE(row->isHovering());
  EXPECT_EQ(builds, (std::vector<bool>{false, true})) << "no rebuild while hidden";
  row->show();
  // Showing it again builds the resting child once.
  EXPECT_EQ(builds, (std::vector<bool>{false, true, false}));
}

} // namespace
