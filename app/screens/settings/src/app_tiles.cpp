/*
 * Builds the tiles of the "App" settings section. Each tile fills itself with an
 * AppSettingsBuilder, which calls a builder lambda with the current optional AppSettings and
 * replaces the tile's row with the lambda's result. Every lambda wires its control to
 * changeAppSettings on the AppSettingsBloc found from the builder's context, and each change names
 * only its own field. The theme tile uses three joined tappable buttons, the home page tile a
 * SelectTile, and the three switch tiles share settingsSwitch, driven by a SwitchDescription of
 * read and write functions.
 */
#include "screens/settings/app_tiles.h"

#include "screens/common/select_tile.h"
#include "screens/common/settings_change.h"

#include "lorvo_components/lorvo_icons.h"
#include "lorvo_db/app_settings_bloc.h"
#include "lorvo_db/app_settings_builder.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace lorvo_app {
namespace {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
using lorvo_db::AppSettings;
using lorvo_db::AppThemeMode;
using lorvo_db::HomePageType;
namespace colors = zorpa_components::colors;

void fill(QWidget *host, lorvo_db::AppSettingsBuilder::Builder builder) {
  // With zero margins, the host adds no space around the row the builder produces.
  auto *layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  // The builder is parented to the host, and the builder function is moved into it because it is
  // called again on each settings change.
  layout->addWidget(new lorvo_db::AppSettingsBuilder(std::move(builder), host));
}

// The selected flags of [light, dark, system] for `mode`.
std::array<bool, 3> themeModeSelection(std::optional<AppThemeMode> mode) {
  // With no settings loaded, "System" counts as chosen, so exactly one of the three flags is
  // always true.
  const AppThemeMode shown = mode.value_or(AppThemeMode::system);
  return {shown == AppThemeMode::light, shown == AppThemeMode::dark, shown == AppThemeMode::system};
}

QWidget *themeButtons(QWidget *context, const std::optional<AppSettings> &settings) {
  static constexpr AppThemeMode kModes[] = {AppThemeMode::light, AppThemeMode::dark,
                                            AppThemeMode::system};
  static constexpr const char *kNames[] = {"themeModeLight", "themeModeDark", "themeModeSystem"};
  // Missing settings are passed on as nullopt, so the system button shows as selected while
  // loading.
  const auto selected =
      themeModeSelection(settings ? std::optional(settings->themeMode) : std::nullopt);
  auto &bloc = lorvo_db::AppSettingsBloc::of(context);
  auto *group = new QWidget;
  group->setObjectName(QStringLiteral("themeModeButtons"));
  auto *layout = new QHBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < 3; ++i) {
    zorpa_components::TappableOptions options;
    options.padding = QMargins(10, 4, 10, 4);
    options.height = 32;
    // Only the outer ends are rounded, so the three buttons read as one bar: i = 0 gives {12, 0,
    // 0, 12}, i = 1 gives all 0 and i = 2 gives {0, 12, 12, 0}.
    const double left = i == 0 ? 12 : 0;
    const double right = i == 2 ? 12 : 0;
    options.cornerRadius = {left, right, right, left};
    options.border = zorpa_components::BorderSide{colors::withOpacity(colors::grey500, 0.5), 1};
    if (selected[static_cast<std::size_t>(i)]) {
      options.backgroundColor = colors::blue500;
    }
    const AppThemeMode mode = kModes[i];
    // The tap sends a change with only themeMode set, capturing the mode by value and the bloc by
    // reference.
    options.onTap = [&bloc, mode] { changeAppSettings(bloc, {.themeMode = mode}); };
    const bool isSelected = selected[static_cast<std::size_t>(i)];
    auto *button = new zorpa_components::Tappable(
        options, [i, isSelected](QWidget *inner, bool, bool) -> QWidget * {
          // The selected button draws white on blue; the others use white or black, chosen by
          // onBrightness from the surroundings of the inner widget.
          const QColor foreground =
              isSelected ? colors::white
                         : zorpa_components::ComponentsContextExtension::onBrightness(
                               inner, colors::white, colors::black);
          // Index 2 is the bold "System" label; index 0 is the sun icon and index 1 the moon.
          if (i == 2) {
            auto *label = new QLabel(QStringLiteral("System"));
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, foreground);
            label->setPalette(palette);
            return label;
          }
          return new zorpa_components::Icon(icon(i == 0 ? Glyph::sun : Glyph::moon), 18,
                                            foreground);
        });
    button->setObjectName(QString::fromLatin1(kNames[i]));
    // The selection is also stored as a widget property, so it can be read without looking at
    // colours.
    button->setProperty("selected", isSelected);
    layout->addWidget(button);
  }
  return group;
}

// Describes one boolean setting: `read` takes its value from the settings, and `write` builds a
// change that sets only that field.
struct SwitchDescription {
  QString name;
  QString title;
  QString subtitle;
  std::function<bool(const AppSettings &)> read;
  std::function<AppSettings::Changes(bool)> write;
};

QWidget *settingsSwitch(QWidget *context, const std::optional<AppSettings> &settings,
                        const SwitchDescription &described) {
  zorpa_components::SwitchTileOptions options;
  options.title = described.title;
  options.subtitle = described.subtitle;
  // Without settings the switch shows off, whatever is stored.
  options.value = settings && described.read(*settings);
  // Without settings a change would be dropped; the switch shows but does nothing.
  options.enabled = settings.has_value();
  if (settings) {
    auto &bloc = lorvo_db::AppSettingsBloc::of(context);
    // `write` is copied into the handler, so the description does not have to outlive the switch;
    // the bloc is kept by reference.
    options.onChanged = [&bloc, write = described.write](bool value) {
      changeAppSettings(bloc, write(value));
    };
  }
  auto *tile = new zorpa_components::SwitchTile(options);
  tile->setObjectName(described.name);
  return tile;
}

void fillSwitch(QWidget *host, SwitchDescription described) {
  // The description is captured by value because the builder runs again on every settings change,
  // long after fillSwitch has returned.
  fill(host, [described](QWidget *context, const std::optional<AppSettings> &settings) {
    return settingsSwitch(context, settings, described);
  });
}

} // namespace

ThemeModeToggleTile::ThemeModeToggleTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("themeModeToggleTile"));
  fill(this, [](QWidget *context, const std::optional<AppSettings> &settings) -> QWidget * {
    zorpa_components::TileOptions tile;
    tile.title = zorpa_components::tileText(QStringLiteral("Erscheinungsbild"));
    tile.trailing = themeButtons(context, settings);
    return new zorpa_components::Tile(tile);
  });
}

HomePageTypeToggleTile::HomePageTypeToggleTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("homePageTypeToggleTile"));
  fill(this, [](QWidget *context, const std::optional<AppSettings> &settings) -> QWidget * {
    auto &bloc = lorvo_db::AppSettingsBloc::of(context);
    SelectTile::Options options;
    options.title = QStringLiteral("Ansicht");
    options.modalTitle = QStringLiteral("Ansicht auswählen");
    options.choices = {
        {QStringLiteral("expanded"), QStringLiteral("Standard"),
         QStringLiteral("volle Oberfläche")},
        {QStringLiteral("small"), QStringLiteral("Kompakt"),
         QStringLiteral("reduzierte Ansicht, platzsparend")},
    };
    if (settings) {
      // The enum value is used directly as the choice index, so the order of `choices` must match
      // the HomePageType values ("expanded" first, then "small").
      options.current = static_cast<std::size_t>(settings->homePageType);
    }
    options.onPicked = [&bloc](std::size_t index) {
      // The inverse cast of the picked index back to HomePageType relies on the same order of
      // choices.
      changeAppSettings(bloc, {.homePageType = static_cast<HomePageType>(index)});
    };
    return new SelectTile(options);
  });
}

FloatingWindowToggleTile::FloatingWindowToggleTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("floatingWindowToggleTile"));
  // The name, title, subtitle, a getter for `floating` and a change that sets only `floating` make
  // up the description for the shared switch.
  fillSwitch(this, {QStringLiteral("floatingWindowSwitch"), QStringLiteral("Immer im Vordergrund"),
                    QStringLiteral("Lorvo bleibt über anderen Fenstern sichtbar."),
                    [](const AppSettings &s) { return s.floating; },
                    [](bool v) { return AppSettings::Changes{.floating = v}; }});
}

TranslucentWindowToggleTile::TranslucentWindowToggleTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("translucentWindowToggleTile"));
  fillSwitch(this,
             {QStringLiteral("translucentWindowSwitch"), QStringLiteral("Durchscheinendes Fenster"),
              QStringLiteral("Der Hintergrund wird durchscheinend."),
              [](const AppSettings &s) { return s.translucent; },
              [](bool v) { return AppSettings::Changes{.translucent = v}; }});
}

TranscriptPostProcessingToggleTile::TranscriptPostProcessingToggleTile(QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("transcriptPostProcessingToggleTile"));
  fillSwitch(this,
             {QStringLiteral("postProcessingSwitch"), QStringLiteral("Transkript Post-Processing"),
              QStringLiteral("Automatisches Prozessieren von Ausdrücken wie \"neue Zeile\" "
                             "oder \"Punkt\" in das entsprechende Zeichen."),
              [](const AppSettings &s) { return s.enablePostProcessing; },
              [](bool v) { return AppSettings::Changes{.enablePostProcessing = v}; }});
}

} // namespace lorvo_app
