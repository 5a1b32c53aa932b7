/*
 * Checks the kit's theme records, its per-language texts, and how widgets pick up brightness and
 * locale from the app root. Palette and card values are compared with fixed ARGB tables for each
 * brightness. The localization tests parse locale strings with KitLocale::parse and check lookup,
 * the delegate and the fallback order of resolveLocale. The AppRoot fixture builds an app through
 * makeApp and places widgets under it. Placed widgets are then checked as the root's brightness or
 * locale changes. The contrast test measures every foreground/background pair the kit draws
 * against the readability bars from testing_support, and it lists the pairs the design keeps below
 * the bar.
 */
#include "kit_fixture.h"

#include "zorpa_components/alert.h"
#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/button.h"
#include "zorpa_components/components_localizations.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/markdown_text.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/tappable_chip.h"
#include "zorpa_components/themes.h"
#include "zorpa_components/tiles.h"

#include "testing/contrast.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

using namespace zorpa_components;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One expected palette entry: a role name for the failure trace, a pointer to the QColor member of
// DesignKitTheme, and the ARGB value expected in the light and in the dark theme. The member
// pointer lets one loop check the same field on both theme records.
struct PaletteRow {
  const char *role;
  QColor DesignKitTheme::*member;
  quint32 light;
  quint32 dark;
};

TEST(DesignKitTheme, PaletteMatchesTheTableForBothBrightnesses) {
  const PaletteRow rows[] = {
      {"barrier", &DesignKitTheme::barrier, 0x33000000, 0x7A000000},
      {"background", &DesignKitTheme::background, 0xFFFFFFFF, 0xFF09090B},
      {"foreground", &DesignKitTheme::foreground, 0xFF09090B, 0xFFFAFAFA},
      {"primary", &DesignKitTheme::primary, 0xFF2196F3, 0xFF2196F3},
      {"primaryForeground", &DesignKitTheme::primaryForeground, 0xFFFAFAFA, 0xFFFAFAFA},
      {"secondary", &DesignKitTheme::secondary, 0xFFF4F4F5, 0xFF27272A},
      {"secondaryForeground", &DesignKitTheme::secondaryForeground, 0xFF18181B, 0xFFFAFAFA},
      {"muted", &DesignKitTheme::muted, 0xFFF4F4F5, 0xFF27272A},
      {"mutedForeground", &DesignKitTheme::mutedForeground, 0xFF71717A, 0xFFA1A1AA},
      {"destructive", &DesignKitTheme::destructive, 0xFFEF4444, 0xFF7F1D1D},
      {"destructiveForeground", &DesignKitTheme::destructiveForeground, 0xFFFAFAFA, 0xFFFAFAFA},
      {"error", &DesignKitTheme::error, 0xFFEF4444, 0xFF7F1D1D},
      {"errorForeground", &DesignKitTheme::errorForeground, 0xFFFAFAFA, 0xFFFAFAFA},
      {"border", &DesignKitTheme::border, 0xFFE4E4E7, 0xFF27272A},
  };
  // rgba() includes alpha, so translucent roles such as barrier (0x33… light, 0x7A… dark) are
  // checked for their opacity as well as their colour.
  for (const PaletteRow &row : rows) {
    SCOPED_TRACE(row.role);
    // The .* operator applies the row's member pointer to the record returned by
    // lightDesignKitTheme(), reading that one field.
    EXPECT_EQ((lightDesignKitTheme().*row.member).rgba(), row.light);
    EXPECT_EQ((darkDesignKitTheme().*row.member).rgba(), row.dark);
  }
  // The hover and disabled factors are not in the table because both brightnesses must share the
  // same values.
  for (const DesignKitTheme *theme : {&lightDesignKitTheme(), &darkDesignKitTheme()}) {
    EXPECT_DOUBLE_EQ(theme->hoverLighten, 0.075);
    EXPECT_DOUBLE_EQ(theme->hoverDarken, 0.05);
    EXPECT_DOUBLE_EQ(theme->disabledOpacity, 0.5);
  }
}

TEST(MaterialTheme, CardThemeIsFlatWithRadiusEight) {
  EXPECT_EQ(lightMaterialTheme().cardTheme.color.rgba(), 0xFFF2F2F7u);
  EXPECT_EQ(lightMaterialTheme().cardTheme.surfaceTint.rgba(), 0xFFF2F2F7u);
  EXPECT_EQ(darkMaterialTheme().cardTheme.color.rgba(), 0xFF1C1C1Eu);
  EXPECT_EQ(darkMaterialTheme().cardTheme.surfaceTint.rgba(), 0xFF1C1C1Eu);
  // Elevation, margin and radius do not depend on brightness, so one loop checks both records.
  for (const MaterialTheme *theme : {&lightMaterialTheme(), &darkMaterialTheme()}) {
    EXPECT_EQ(theme->cardTheme.elevation, 0);
    EXPECT_EQ(theme->cardTheme.margin, 0);
    EXPECT_EQ(theme->cardTheme.radius, 8);
  }
  EXPECT_EQ(lightMaterialTheme().colorScheme.brightness, Brightness::light);
  EXPECT_EQ(darkMaterialTheme().colorScheme.brightness, Brightness::dark);
  // Created once and shared.
  EXPECT_EQ(&lightMaterialTheme(), &lightMaterialTheme());
}

TEST(CupertinoTheme, PrimaryIsBlackOnLightAndWhiteOnDark) {
  EXPECT_EQ(lightCupertinoTheme().brightness, Brightness::light);
  EXPECT_EQ(lightCupertinoTheme().primaryColor.rgba(), 0xFF000000u);
  EXPECT_EQ(darkCupertinoTheme().brightness, Brightness::dark);
  EXPECT_EQ(darkCupertinoTheme().primaryColor.rgba(), 0xFFFFFFFFu);
}

// The order is: the Cupertino theme's own brightness, then the general scheme's, then dark. For
// example, light Cupertino over dark Material gives light. A Cupertino theme with nullopt
// brightness defers to the Material scheme. With nothing to consult, the result is dark.
TEST(EffectiveBrightness, OwnBrightnessThenGeneralSchemeThenDark) {
  // Aggregate initialisation whose first field, the brightness, is left empty so that
  // effectiveBrightness must look further.
  const CupertinoTheme withoutBrightness{std::nullopt, colors::black, {}, {}};
  EXPECT_EQ(effectiveBrightness(&lightCupertinoTheme(), &darkMaterialTheme()), Brightness::light);
  EXPECT_EQ(effectiveBrightness(&withoutBrightness, &lightMaterialTheme()), Brightness::light);
  EXPECT_EQ(effectiveBrightness(&withoutBrightness, &darkMaterialTheme()), Brightness::dark);
  EXPECT_EQ(effectiveBrightness(&withoutBrightness, nullptr), Brightness::dark);
  EXPECT_EQ(effectiveBrightness(nullptr, nullptr), Brightness::dark);
}

// Expected texts of one locale, one field for each of the nine ComponentsLocalizations getters
// checked below.
struct TextsRow {
  const char *locale;
  const char *close, *confirmAction, *deleteText, *ok, *cancel, *select, *refresh, *reset, *done;
};

// The country part is ignored, and KitLocale::parse accepts both "_" and "-" as separators. Note
// that English "Ok" and German "OK" differ in case, which lets other tests tell the two tables
// apart.
TEST(ComponentsLocalizations, LookupGivesTheLanguageTextsWhateverTheCountry) {
  const TextsRow german = {"de",        "Schließen", "Aktion bestätigen", "Löschen",      "OK",
                           "Abbrechen", "Auswählen", "Aktualisieren",     "Zurücksetzen", "Fertig"};
  const TextsRow english = {"en",     "Close",  "Confirm action", "Delete", "Ok",
                            "Cancel", "Select", "Refresh",        "Reset",  "Done"};
  const std::pair<const char *, const TextsRow *> cases[] = {
      {"de", &german},  {"de_AT", &german},  {"de-CH", &german},
      {"en", &english}, {"en_GB", &english}, {"en_US", &english},
  };
  for (const auto &[locale, texts] : cases) {
    SCOPED_TRACE(locale);
    const ComponentsLocalizations &found = lookupComponentsLocalizations(KitLocale::parse(locale));
    // The expected texts hold non-ASCII characters such as "ß" and "ü", so they are decoded with
    // fromUtf8 before comparison.
    EXPECT_EQ(found.close(), QString::fromUtf8(texts->close));
    EXPECT_EQ(found.confirmAction(), QString::fromUtf8(texts->confirmAction));
    EXPECT_EQ(found.deleteText(), QString::fromUtf8(texts->deleteText));
    EXPECT_EQ(found.ok(), QString::fromUtf8(texts->ok));
    EXPECT_EQ(found.cancel(), QString::fromUtf8(texts->cancel));
    EXPECT_EQ(found.select(), QString::fromUtf8(texts->select));
    EXPECT_EQ(found.refresh(), QString::fromUtf8(texts->refresh));
    EXPECT_EQ(found.reset(), QString::fromUtf8(texts->reset));
    EXPECT_EQ(found.done(), QString::fromUtf8(texts->done));
  }
}

// Any language without texts makes lookup throw UnsupportedLocaleError. Both the deprecated "iw"
// and its replacement "he" fail.
TEST(ComponentsLocalizations, UnsupportedLanguageFailsWithTheLocaleInTheMessage) {
  for (const char *locale : {"fr", "fr_FR", "iw", "he"}) {
    SCOPED_TRACE(locale);
    try {
      lookupComponentsLocalizations(KitLocale::parse(locale));
      // Reached only if lookup returned normally, which must count as a failure rather than pass
      // silently.
      FAIL() << "lookup should fail";
    } catch (const UnsupportedLocaleError &error) {
      // The expected prefix embeds the locale as KitLocale renders it through toString, not the
      // raw input string, so "fr_FR" is compared in its parsed form.
      EXPECT_THAT(error.what(),
                  StartsWith("ComponentsLocalizations.delegate failed to load unsupported "
                             "locale \"" +
                             KitLocale::parse(locale).toString().toStdString() + "\"."));
    }
  }
}

// isSupported judges the canonical language code. So "iw" (canonically "he") and "in" (canonically
// "id") are rejected, and an empty string is too.
TEST(ComponentsLocalizations, DelegateSupportsExactlyGermanAndEnglishAfterCanonicalisation) {
  const ComponentsLocalizations::Delegate &delegate = ComponentsLocalizations::delegate();
  const std::pair<const char *, bool> cases[] = {
      {"de", true},  {"de_AT", true}, {"en_US", true}, {"fr", false},
      {"iw", false}, {"in", false},   {"", false},
  };
  for (const auto &[locale, supported] : cases) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(delegate.isSupported(KitLocale::parse(locale)), supported);
  }
  // A freshly constructed delegate does not ask for a reload.
  EXPECT_FALSE(delegate.shouldReload(ComponentsLocalizations::Delegate()));
  EXPECT_EQ(delegate.load(KitLocale::parse("en")).localeName(), "en");
}

// Only deprecated codes are mapped; a current code such as "de" comes back unchanged.
TEST(CanonicalLanguageCode, DeprecatedCodesAreReplaced) {
  EXPECT_EQ(canonicalLanguageCode("iw"), "he");
  EXPECT_EQ(canonicalLanguageCode("in"), "id");
  EXPECT_EQ(canonicalLanguageCode("mo"), "ro");
  EXPECT_EQ(canonicalLanguageCode("de"), "de");
}

// An explicitly chosen locale wins over any system list. Without one, the system languages are
// tried in order and the first supported one is taken, so "fr_FR" is skipped for "en_GB". With no
// supported entry, or an empty list, the result is German.
TEST(ResolveLocale, ChosenLocaleElseSystemLanguageElseGerman) {
  // Turns a list of locale names into the vector of parsed KitLocales that resolveLocale expects.
  const auto locales = [](std::initializer_list<const char *> names) {
    std::vector<KitLocale> result;
    for (const char *name : names) {
      result.push_back(KitLocale::parse(name));
    }
    return result;
  };
  EXPECT_EQ(resolveLocale(KitLocale::parse("en"), locales({"de_DE"})).languageCode, "en");
  EXPECT_EQ(resolveLocale(KitLocale::parse("de"), locales({"en_US"})).languageCode, "de");
  EXPECT_EQ(resolveLocale(std::nullopt, locales({"en_US"})).languageCode, "en");
  EXPECT_EQ(resolveLocale(std::nullopt, locales({"fr_FR", "en_GB"})).languageCode, "en");
  EXPECT_EQ(resolveLocale(std::nullopt, locales({"fr_FR"})).languageCode, "de");
  EXPECT_EQ(resolveLocale(std::nullopt, {}).languageCode, "de");
}

class AppRoot : public kit_test::KitFixture {
protected:
  // The system-locales override is static, so it is cleared here before the base teardown to keep
  // one test's override from reaching the next.
  void TearDown() override {
    App::setSystemLocalesOverride(std::nullopt);
    KitFixture::TearDown();
  }
};

// cl reads the texts of the locale the app resolves at call time, so a setLocale is visible on the
// next call without rebuilding the page.
TEST_F(AppRoot, ClGivesTheTextsOfTheResolvedLocale) {
  makeApp(Brightness::light, KitLocale::parse("en"));
  EXPECT_EQ(ComponentsContextExtension::cl(page()).cancel(), "Cancel");
  app_->setLocale(KitLocale::parse("de"));
  EXPECT_EQ(ComponentsContextExtension::cl(page()).cancel(), "Abbrechen");

  // The override must be in place before setLocale(nullopt), because resolution reads the system
  // list at that moment.
  App::setSystemLocalesOverride(std::vector<KitLocale>{KitLocale::parse("en_US")});
  app_->setLocale(std::nullopt);
  EXPECT_EQ(ComponentsContextExtension::cl(page()).ok(), "Ok");
  App::setSystemLocalesOverride(std::vector<KitLocale>{KitLocale::parse("fr_FR")});
  app_->setLocale(std::nullopt);
  // "fr_FR" is unsupported, so resolution falls back to German, whose "OK" differs from English
  // "Ok".
  EXPECT_EQ(ComponentsContextExtension::cl(page()).ok(), "OK");
}

// Outside a root, cl throws logic_error while ComponentsLocalizations::of returns nullptr, so code
// that can do without texts should use of.
TEST_F(AppRoot, ClWithoutRootThrowsAndOnBrightnessFollowsTheRoot) {
  QWidget orphan;
  EXPECT_THROW(ComponentsContextExtension::cl(&orphan), std::logic_error);
  EXPECT_EQ(ComponentsLocalizations::of(&orphan), nullptr);
  // Without any theme the brightness counts as dark.
  EXPECT_EQ(ComponentsContextExtension::onBrightness(&orphan, 1, 2), 1);

  makeApp(Brightness::light);
  EXPECT_EQ(ComponentsContextExtension::onBrightness(page(), QString("dark"), QString("light")),
            "light");
  app_->setBrightness(Brightness::dark);
  EXPECT_EQ(ComponentsContextExtension::onBrightness(page(), QString("dark"), QString("light")),
            "dark");
  // After switching to dark, both the design-kit theme seen by the page and the page's QPalette
  // text colour follow the root.
  EXPECT_EQ(ComponentsContextExtension::designKitTheme(page()).background.rgba(), 0xFF09090Bu);
  EXPECT_EQ(page()->palette().color(QPalette::WindowText).rgba(), 0xFFFAFAFAu);
}

// Any route name yields a fresh page named homePage. The task returned by pushNamed completes only
// after the pushed page is popped, so it is run to the end after pop().
TEST_F(AppRoot, EveryNamedRouteShowsANewHomeView) {
  makeApp();
  QWidget *first = page();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->objectName(), "homePage");
  auto pushed = app_->navigator()->pushNamed("/anything/at/all");
  // The push is processed through the event loop, so events are drained before page() is read.
  testing_support::drainEvents();
  EXPECT_NE(page(), first);
  EXPECT_EQ(page()->objectName(), "homePage");
  EXPECT_EQ(app_->navigator()->pageCount(), 2);
  app_->navigator()->pop();
  testing_support::runTask(std::move(pushed));
  EXPECT_EQ(page(), first);
}

} // namespace

namespace {

// A tappable whose icon colour is chosen from the brightness its builder sees: black on a light
// and white on a dark root.
Tappable *brightnessTappable() {
  TappableOptions options;
  options.onTap = [] {};
  // The builder receives the context it is built in; its icon colour is read from onBrightness
  // there, so the colour reflects whatever brightness that context sees at build time.
  return new Tappable(options, [](QWidget *context, bool, bool) -> QWidget * {
    return new Icon(
        icons::check, 18,
        ComponentsContextExtension::onBrightness(context, colors::white, colors::black));
  });
}

// Assumes the tappable's child is the Icon built above; qobject_cast yields nullptr for any other
// child.
QRgb iconColor(const Tappable *tappable) {
  return qobject_cast<const Icon *>(tappable->child())->color().rgba();
}

} // namespace

// Views are built before they are placed, where a context counts as dark; their colours must
// follow the root once they are placed, however deep the placed subtree holds them, and when the
// root's brightness changes.
TEST_F(AppRoot, ColoursChosenFromTheBrightnessFollowPlacementAndChanges) {
  struct Case {
    const char *name;
    bool nested; // the view sits in a container that is placed, not placed itself
  };
  // Both cases run the same steps. makeApp at the start and app_.reset() at the end give each case
  // a fresh root.
  for (const Case &c : {Case{"placed itself", false}, Case{"placed in a container", true}}) {
    SCOPED_TRACE(c.name);
    makeApp(Brightness::light);
    std::vector<Brightness> applied;
    auto *tappable = brightnessTappable();
    auto *follower = new QWidget;
    // The follower starts from the brightness its unplaced widget reports and records each
    // brightness applied afterwards, so the vector shows exactly when changes reach it.
    followBrightness(follower, ComponentsContextExtension::brightness(follower),
                     [&applied](Brightness now) { applied.push_back(now); });
    QWidget *placed = tappable;
    if (c.nested) {
      auto *container = new QWidget;
      auto *layout = new QVBoxLayout(container);
      layout->addWidget(tappable);
      layout->addWidget(follower);
      placed = container;
    } else {
      // When not nested, the follower is a child of the tappable, so placing the tappable places
      // both.
      follower->setParent(tappable);
    }
    // Before placement the context counts as dark, so the builder picked white.
    EXPECT_EQ(iconColor(tappable), colors::white.rgba()) << "unplaced counts as dark";
    EXPECT_TRUE(applied.empty()) << "nothing is applied outside a root";

    // Placement under a light root rebuilds the icon black and applies light to the follower once.
    place(placed);
    EXPECT_EQ(iconColor(tappable), colors::black.rgba());
    EXPECT_EQ(applied, std::vector<Brightness>{Brightness::light});

    app_->setBrightness(Brightness::dark);
    // Brightness changes reach placed views through events, so they are drained before colours are
    // read.
    testing_support::drainEvents();
    EXPECT_EQ(iconColor(tappable), colors::white.rgba());
    app_->setBrightness(Brightness::light);
    testing_support::drainEvents();
    EXPECT_EQ(iconColor(tappable), colors::black.rgba());
    EXPECT_EQ(applied,
              (std::vector<Brightness>{Brightness::light, Brightness::dark, Brightness::light}));

    // Taken off and placed again (a page shown again after going back) keeps the right colours,
    // and a placement under the same brightness applies nothing again.
    placed->setParent(nullptr);
    place(placed);
    EXPECT_EQ(iconColor(tappable), colors::black.rgba());
    // Still three entries: placing again under the same brightness applied nothing new.
    EXPECT_EQ(applied.size(), 3u);
    // Deleting the placed widget also frees the tappable and follower it owns in both cases.
    delete placed;
    app_.reset();
  }
}

// A view built with a parent already under a dark root keeps its colours: nothing is rebuilt.
TEST_F(AppRoot, AViewBuiltInPlaceIsNotBuiltAgain) {
  makeApp(Brightness::dark);
  auto *tappable = place(brightnessTappable());
  // The child pointer is kept to show that placing again under the same dark root reuses the built
  // child instead of rebuilding it.
  const QWidget *child = tappable->child();
  tappable->setParent(nullptr);
  place(tappable);
  EXPECT_EQ(tappable->child(), child);
  EXPECT_EQ(iconColor(tappable), colors::white.rgba());
}

using testing_support::contrast;
using testing_support::over;
// Required contrast ratios, taken from testing_support so that every test uses the same bars.
constexpr double kBodyText = testing_support::kBodyTextContrast;
constexpr double kLargeTextOrIcon = testing_support::kLargeTextOrIconContrast;

// The texts and icons of the kit's views against the backgrounds they stand on, from the theme
// records, in both brightnesses.
TEST(Contrast, KitTextsAndIconsAreReadableOnTheirBackgrounds) {
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    // The theme set gives the page background (Cupertino scaffold), the card colour (Material) and
    // the kit palette for this brightness.
    const ThemeSet themes = ThemeSet::forBrightness(brightness);
    const DesignKitTheme &kit = *themes.designKit;
    const QColor page = themes.cupertino->scaffoldBackgroundColor;
    const QColor card = themes.material->cardTheme.color;
    // The chip's default background may be translucent, so it is composited over the page with
    // over() and contrast is measured against the colour actually seen.
    const QColor chip = over(TappableChip::defaultBackground(brightness), page);
    // The same rule brightnessTappable uses: black icons on light and white on dark.
    const QColor iconDefault = brightness == Brightness::light ? colors::black : colors::white;
    struct Pair {
      const char *what;
      QColor foreground;
      QColor background;
      double needed;
    };
    const Pair pairs[] = {
        {"text on the page", kit.foreground, page, kBodyText},
        {"text on the kit background", kit.foreground, kit.background, kBodyText},
        {"muted text on the page", kit.mutedForeground, page, kBodyText},
        {"secondary text on secondary", kit.secondaryForeground, kit.secondary, kBodyText},
        {"Markdown link on the page", MarkdownText::linkColorFor(brightness), page, kBodyText},
        {"tile trailing text on a card", Tile::trailingTextColor(brightness), card, kBodyText},
        {"icon on the page", iconDefault, page, kLargeTextOrIcon},
        {"icon on a card", iconDefault, card, kLargeTextOrIcon},
        {"icon on a chip", iconDefault, chip, kLargeTextOrIcon},
        {"tile arrow on a card", TileArrowIndicator::colorFor(*themes.material, true), card,
         kLargeTextOrIcon},
        {"alert text", Alert::colorsFor(AlertStyle::primary, kit).foreground,
         Alert::colorsFor(AlertStyle::primary, kit).background, kBodyText},
        {"destructive alert text", Alert::colorsFor(AlertStyle::destructive, kit).foreground,
         Alert::colorsFor(AlertStyle::destructive, kit).background, kBodyText},
    };
    // Copied into a vector so the button pairs built below can be appended.
    std::vector<Pair> checked(std::begin(pairs), std::end(pairs));
    // Each button's label and icon on its own background, at rest and hovered; a translucent
    // background is seen over the page.
    const std::pair<ButtonType, std::string> types[] = {{ButtonType::primary, "primary"},
                                                        {ButtonType::secondary, "secondary"},
                                                        {ButtonType::outline, "outline"},
                                                        {ButtonType::destructive, "destructive"}};
    // Pair holds a const char*, so its names must outlive the check. The reservation of 4 types ×
    // 2 hover states × 2 entries = 16 keeps the vector from reallocating and so keeps every
    // c_str() pointer valid.
    std::vector<std::string> names;
    names.reserve(std::size(types) * 4);
    for (const auto &[type, name] : types) {
      for (const bool hovered : {false, true}) {
        const ButtonColors button = Button::colorsFor(type, kit, hovered);
        // The button fill is seen over the page, so label and icon are measured against that
        // composite.
        const QColor under = over(button.background, page);
        const std::string state = hovered ? " hovered" : "";
        names.push_back(name + " button label" + state);
        checked.push_back({names.back().c_str(), button.foreground, under, kBodyText});
        names.push_back(name + " button icon" + state);
        checked.push_back({names.back().c_str(), Button::iconColorFor(type, brightness), under,
                           kLargeTextOrIcon});
      }
    }
    // Pairs whose colours are fixed by the design: the palette of the design kit gives the
    // button fills (blue 500, the destructive reds), the near-white label on them and the hover
    // change, the button's icon is white on them, and the tile's arrow is the divider colour of
    // the general scheme generated from blue 500. They stay below the bar and are listed, so
    // that a palette change that mends one shows up here and the entry goes.
    const std::set<std::string> belowTheBar =
        brightness == Brightness::light
            ? std::set<std::string>{"tile arrow on a card", "primary button label",
                                    "primary button label hovered", "destructive button label",
                                    "destructive button label hovered"}
            : std::set<std::string>{"tile arrow on a card", "primary button label",
                                    "primary button label hovered", "primary button icon hovered"};
    // A pair listed in belowTheBar must stay below its bar, and any other pair must reach it. An
    // entry that becomes readable therefore fails and must be removed from the list.
    for (const Pair &pair : checked) {
      const double ratio = contrast(pair.foreground, pair.background);
      const std::string shown = std::string(pair.what) + ": " +
                                pair.foreground.name(QColor::HexArgb).toStdString() + " on " +
                                pair.background.name().toStdString();
      // Membership is by exact name, including the " hovered" suffix built above.
      if (belowTheBar.count(pair.what) != 0) {
        EXPECT_LT(ratio, pair.needed) << "now readable, no longer an exception: " << shown;
      } else {
        EXPECT_GE(ratio, pair.needed) << shown;
      }
    }
  }
}
