// Renders every kit component in light and dark, German and English, and writes the pictures to
// <build>/gallery/ for review.
#include "kit_fixture.h"

#include "zorpa_components/alert.h"
#include "zorpa_components/app_version_text.h"
#include "zorpa_components/button.h"
#include "zorpa_components/date_format.h"
#include "zorpa_components/gradient_card.h"
#include "zorpa_components/hover_popup.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/markdown_text.h"
#include "zorpa_components/page_container.h"
#include "zorpa_components/sections.h"
#include "zorpa_components/slivers.h"
#include "zorpa_components/styled_textfield.h"
#include "zorpa_components/tappable_chip.h"
#include "zorpa_components/tappable_text_span.h"
#include "zorpa_components/tiles.h"
#include "zorpa_components/toast.h"

#include "lorvo_components/lorvo_asset.h"

#include "testing/clipped_text.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>

namespace {

using namespace zorpa_components;

// Answers at once, with no clock delay, so the gallery's version text loads without advancing
// time.
class StaticPackageInfo : public PackageInfoSource {
public:
  QCoro::Task<PackageInfo> packageInfo() override { co_return PackageInfo{"1.2.3", "45"}; }
};

QString galleryDir() {
  // The environment variable selects the output base, falling back to the working directory; the
  // gallery subfolder is created if missing.
  const QByteArray base = qgetenv("LORVO_TEST_BINARY_DIR");
  const QString dir = (base.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(base)) +
                      QStringLiteral("/gallery");
  QDir().mkpath(dir);
  return dir;
}

// Packs the widgets left to right with 8 px spacing and 4 px above and below; the trailing stretch
// keeps them at their natural width. The layout takes the widgets as children of the returned
// container.
QWidget *row(std::vector<QWidget *> widgets) {
  auto *container = new QWidget;
  auto *layout = new QHBoxLayout(container);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(8);
  for (QWidget *widget : widgets) {
    layout->addWidget(widget);
  }
  layout->addStretch(1);
  return container;
}

QWidget *tile(const QString &title, const QString &subtitle, QWidget *trailing, bool arrow,
              bool top, bool bottom, bool enabled = true) {
  TileOptions options;
  options.leading =
      new TileCircleAvatar(new Icon(icons::info, 18, colors::white), colors::blue500, 16);
  options.title = tileText(title);
  // An empty subtitle gives no subtitle widget at all.
  options.subtitle = subtitle.isEmpty() ? nullptr : tileText(subtitle);
  options.trailing = trailing;
  options.showArrow = arrow;
  options.roundTop = top;
  options.roundBottom = bottom;
  options.enabled = enabled;
  options.onTap = [] {};
  return new Tile(options);
}

// One page with every component, its texts in the root's language.
QWidget *galleryPage(QWidget *context, bool german) {
  // Kit texts come from the localizations found through the context, while the german flag picks
  // only the gallery's own strings.
  const ComponentsLocalizations &texts = ComponentsContextExtension::cl(context);
  std::vector<QWidget *> items;
  items.push_back(new PaddedSectionHeader(german ? "Knöpfe" : "Buttons"));
  items.push_back(new SectionPadding(row({
      new Button(
          texts.ok(), std::nullopt, [] {}, ButtonType::primary),
      new Button(
          texts.cancel(), std::nullopt, [] {}, ButtonType::secondary),
      new Button(
          texts.refresh(), icons::refresh, [] {}, ButtonType::outline),
  })));
  items.push_back(new SectionPadding(row({
      new Button(
          texts.deleteText(), icons::deleteOutline, [] {}, ButtonType::destructive),
      new Button(texts.done(), std::nullopt, nullptr, ButtonType::primary),
  })));
  items.push_back(new SectionHeaderWithActions(
      german ? "Kacheln" : "Tiles",
      {new PageHeaderSymbolAction(icons::copy, texts.select(), [] {})}));
  items.push_back(new SectionPadding(
      tile(german ? "Sprache" : "Language", german ? "Sprache der Oberfläche" : "Screen language",
           new QLabel(german ? "Deutsch" : "English"), true, true, false)));
  items.push_back(new SectionPadding(
      tile(german ? "Gesperrt" : "Locked", QString(), nullptr, true, false, false, false)));
  SwitchTileOptions on;
  on.title = german ? "Schwebendes Fenster" : "Floating window";
  on.subtitle = german ? "Immer im Vordergrund" : "Always on top";
  on.value = true;
  on.onChanged = [](bool) {};
  items.push_back(new SectionPadding(new SwitchTile(on)));
  SwitchTileOptions off = on;
  off.title = german ? "Durchscheinend" : "Translucent";
  off.value = false;
  off.roundBottom = true;
  items.push_back(new SectionPadding(new SwitchTile(off)));
  items.push_back(new SectionPadding(new TileCard(
      tileText(german ? "Konto" : "Account"), tileText("user@example.org"), nullptr, [] {}, true)));
  items.push_back(new SectionPadding(
      new TileGradientCard(tileText(german ? "Aufnahme vom Morgen" : "Morning recording"), [] {})));
  items.push_back(new SectionPadding(
      new ZorpaGradientCard(new QLabel(german ? "Verlaufskarte" : "Gradient card"))));
  items.push_back(new PaddedSectionHeader(german ? "Hinweise" : "Notices"));
  items.push_back(new SectionPadding(new Alert(texts.confirmAction(),
                                               german ? "Diese Aktion kann nicht rückgängig "
                                                        "gemacht werden."
                                                      : "This cannot be undone.",
                                               AlertStyle::primary)));
  items.push_back(
      new SectionPadding(new Alert(texts.deleteText(), std::nullopt, AlertStyle::destructive)));
  StyledTextfieldOptions email;
  email.label = new QLabel("E-Mail");
  email.hint = QString("name@example.org");
  auto *field = new StyledTextfield(new TextEditingController("user@example.org", context), email);
  items.push_back(new SectionPadding(field));
  StyledTextfieldOptions password;
  password.label = new QLabel(german ? "Passwort" : "Password");
  password.obscureText = true;
  items.push_back(new SectionPadding(
      new StyledTextfield(new TextEditingController("geheim", context), password)));
  items.push_back(new SectionPadding(row({
      new TappableChip(icons::copy, german ? "Kopieren" : "Copy", [] {}),
      new TappableChip(
          icons::check, "OK", [] {}, colors::withOpacity(colors::green500, 0.4)),
  })));
  items.push_back(new SectionPadding(
      new TextParagraph({PlainTextSpan{german ? "Ich akzeptiere die " : "I accept the ", {}},
                         TappableTextSpan{german ? "Nutzungsbedingungen" : "terms of use",
                                          TextStyle{{}, {}, colors::blue500, true}, [] {}}})));
  items.push_back(new SectionPadding(new MarkdownText(
      german ? "**Markdown** mit [Link](https://example.org) und einer Liste:\n\n- eins\n- zwei"
             : "**Markdown** with a [link](https://example.org) and a list:\n\n- one\n- two")));
  items.push_back(new SectionPadding(
      new QLabel(buildDateTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7)),
                                   "dd. MMMM yyyy, HH:mm", QLocale(german ? "de_DE" : "en_US")))));
  // StaticPackageInfo makes the version text ready without waiting on the clock.
  items.push_back(new SectionPadding(new AppVersionText(std::make_shared<StaticPackageInfo>())));
  auto *logo = new QLabel;
  logo->setPixmap(
      QPixmap::fromImage(lorvo_components::LorvoAsset::logo().toAssetImage().load(QSize(48, 48))));
  items.push_back(new SectionPadding(logo));
  // Every kit text is joined in one wrapped label, so the text check covers each translation.
  auto *kitTexts = new QLabel(QStringList{texts.close(), texts.confirmAction(), texts.deleteText(),
                                          texts.ok(), texts.cancel(), texts.select(),
                                          texts.refresh(), texts.reset(), texts.done()}
                                  .join(" · "));
  kitTexts->setWordWrap(true);
  items.push_back(new SectionPadding(kitTexts));

  auto *body = new SliverScrollView({new SliverColumn(items, CrossAxisAlignment::stretch)});
  PageContainerOptions options;
  options.title = german ? "Komponenten" : "Components";
  options.body = body;
  // A back action with an empty callback shows the back button without navigating anywhere.
  options.backAction = PageHeaderBackAction{[](QWidget *) {}};
  options.actions = {new PageHeaderSymbolAction(icons::refresh, texts.refresh(), [] {})};
  return new PageContainer(options);
}

struct Variant {
  Brightness brightness;
  const char *language;
};

class Gallery : public kit_test::KitFixture, public ::testing::WithParamInterface<Variant> {};

TEST_P(Gallery, RendersEveryComponent) {
  const Variant variant = GetParam();
  const bool german = QString(variant.language) == "de";
  // The app is made here rather than in SetUp, because its brightness and locale depend on the
  // parameter.
  makeApp(variant.brightness, KitLocale::parse(variant.language));
  app_->resize(450, 1900);
  // The page takes its texts from the fixture's page context, whose locale was set by makeApp.
  auto *pageView = galleryPage(page(), german);
  place(pageView);
  // The grab must include the version line, so the test waits until it has loaded.
  ASSERT_TRUE(testing_support::waitUntil([pageView] {
    auto *version = pageView->findChild<AppVersionText *>();
    return version != nullptr && version->isLoaded();
  }));
  // Show the hover, focus and press looks on one tappable each.
  auto tiles = pageView->findChildren<Tile *>();
  ASSERT_FALSE(tiles.empty());
  // The first tile gets the hover look, and the first button gets keyboard focus.
  hover(tiles.front());
  auto buttons = pageView->findChildren<Button *>();
  ASSERT_FALSE(buttons.empty());
  buttons.front()->setFocus(Qt::TabFocusReason);
  // The fixture clock moves 300 ms ahead before the grab.
  advance(300);
  testing_support::drainEvents();

  const QString suffix = QStringLiteral("%1_%2").arg(
      variant.brightness == Brightness::light ? "light" : "dark", variant.language);
  // The whole-text check and the picture share a name built from brightness and language, for
  // example components_light_de.
  testing_support::expectWholeTexts(app_.get(), "components_" + suffix.toStdString());
  const QImage image = app_->grab().toImage();
  const QString path = galleryDir() + "/components_" + suffix + ".png";
  ASSERT_TRUE(image.save(path));
  // The page is painted in its theme's page colour, and the texts are in the root's language.
  const QColor pageColor =
      ThemeSet::forBrightness(variant.brightness).cupertino->scaffoldBackgroundColor;
  // A point 2 px in and 4 px below the page header lies in the page body, where the pixel must
  // match the scaffold colour of that brightness's Cupertino theme.
  const QPoint inside = pageView->mapTo(app_.get(), QPoint(2, PageHeader::kHeight + 4));
  EXPECT_EQ(QColor(image.pixel(inside)).rgb(), pageColor.rgb());
  EXPECT_NE(pageView->findChild<Button *>()->label(), german ? "Ok" : "OK");
  EXPECT_TRUE(QFileInfo(path).size() > 0);

  // Overlays: toasts of every type, a hover pop-up and a tooltip.
  ToastRoot root;
  root.resize(450, 600);
  // The fixture gives up ownership so the toast root can hold the app as its child.
  auto *app = app_.release();
  root.setChild(app);
  root.show();
  testing_support::drainEvents();
  for (ToastType type :
       {ToastType::success, ToastType::info, ToastType::warning, ToastType::error}) {
    // Info toasts have no details line; the last argument is false only for the error toast.
    ToastBuilder::showGlassyToast(root, german ? "Einstellungen gespeichert" : "Settings saved",
                                  type == ToastType::info ? std::nullopt
                                                          : std::optional<QString>("Details"),
                                  type, type != ToastType::error);
  }
  auto *popup = new HoverPopup2(
      [](QWidget *, std::function<void()>) {
        return row({new TappableChip(icons::copy, "Kopieren", [] {})});
      },
      [](QWidget *, std::function<void()> hide) {
        return new Button("Schließen", icons::close, std::move(hide), ButtonType::secondary);
      },
      [](QWidget *, bool hovering) { return new QLabel(hovering ? "hovering" : "row"); });
  popup->setFixedHeight(60);
  // The pop-up row goes first in the current page's layout, which is cast to QBoxLayout.
  static_cast<QBoxLayout *>(app->navigator()->currentPage()->layout())->insertWidget(0, popup);
  testing_support::drainEvents();
  hover(popup);
  // The one pointer is on the row: the tooltip shows through the keyboard focus.
  auto *symbol = pageView->findChild<PageHeaderSymbolAction *>();
  symbol->setFocus(Qt::TabFocusReason);
  advance(300);
  testing_support::drainEvents();
  EXPECT_TRUE(popup->isShowingPopups());
  EXPECT_EQ(root.toasts().size(), 4u);
  testing_support::expectWholeTexts(&root, "overlays_" + suffix.toStdString());
  ASSERT_TRUE(root.grab().toImage().save(galleryDir() + "/overlays_" + suffix + ".png"));
  // The root gets a new child before the app is deleted, so the stack-allocated root never keeps
  // the deleted app as its child.
  root.setChild(new QWidget);
  delete app;
}

// Four runs: light and dark, each in German and English.
INSTANTIATE_TEST_SUITE_P(
    LightDarkGermanEnglish, Gallery,
    ::testing::Values(Variant{Brightness::light, "de"}, Variant{Brightness::light, "en"},
                      Variant{Brightness::dark, "de"}, Variant{Brightness::dark, "en"}),
    [](const ::testing::TestParamInfo<Variant> &info) {
      // The test name joins brightness and language, for example dark_en.
      return std::string(info.param.brightness == Brightness::light ? "light_" : "dark_") +
             info.param.language;
    });

} // namespace
