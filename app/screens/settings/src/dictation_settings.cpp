/*
 * Builds the dictation part of the settings screen from five tiles. Each tile hosts a builder that
 * re-creates its row from the data it watches: the stored app settings, the HID connection map, or
 * the dictation bloc's device list and selected id. Rows that open a modal hold a QPointer to
 * themselves and start the modal as a fire-and-forget coroutine, so a row deleted by a rebuild
 * ignores late taps. Confirmed changes go through changeAppSettings with only the touched field
 * set. buildDictationSection fixes the order in which the tiles appear.
 */
#include "screens/settings/dictation_settings.h"

#include "lorvo_components/lorvo_colors.h"

#include "screens/common/screen_parts.h"
#include "screens/common/select_tile.h"
#include "screens/common/settings_change.h"
#include "screens/common/settings_section.h"

#include "screens/hotkey_setup/change_hotkeys_modal.h"

#include "blocs/dictation/dictation_bloc.h"
#include "blocs/hid/hid_bloc.h"
#include "blocs/hid/supported_hid_device.h"
#include "blocs/hotkey/parse_hotkey.h"
#include "lorvo_components/lorvo_icons.h"
#include "lorvo_db/app_settings_bloc.h"
#include "lorvo_db/app_settings_builder.h"
#include "runtime/tasks.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/gradient_card.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/tiles.h"
#include "zorpa_modals/modal_route.h"
#include "zorpa_modals/select_modal.h"
#include "zorpa_utils/combined_data_subject_builder.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lorvo_app {
namespace {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
using lorvo_db::AppSettings;
using zorpa_components::TextStyle;
namespace parts = screen_parts;

// Every tile subtitle here uses this label; the secondary text colour is passed by address to
// paintFollowing, not as a colour value.
QLabel *greySubtitle(const QString &text) {
  return lorvo_components::text_colors::paintFollowing(parts::label(text, TextStyle{}),
                                                       &lorvo_components::text_colors::secondary);
}

// Zero margins let the single builder child fill its host edge to edge.
QVBoxLayout *plainLayout(QWidget *host) {
  auto *layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

// Wraps trailing content in a gradient card with 8 px horizontal and 4 px vertical padding; the
// object name goes on the card, not on the content.
QWidget *chip(QWidget *content, const QString &name) {
  auto *card = new zorpa_components::ZorpaGradientCard(content, QMargins(8, 4, 8, 4), 8);
  card->setObjectName(name);
  return card;
}

QLabel *trailingText(const QString &text, const QString &name) {
  auto *label = new parts::BoundedTextLabel(text);
  label->setObjectName(name);
  return label;
}

// Opens the hotkey editor seeded with the given keys and runs it detached under the label "the
// hotkey setup". The coroutine lambda captures nothing and takes everything as parameters, so the
// key vector is moved into its frame and outlives this call.
void openHotkeyModal(QWidget *context, std::vector<lorvo_db::LogicalKeyId> current) {
  auto &settings = lorvo_db::AppSettingsBloc::of(context);
  runtime::fireAndForget(
      [](QPointer<QWidget> from, lorvo_db::AppSettingsBloc &bloc,
         std::vector<lorvo_db::LogicalKeyId> keys) -> QCoro::Task<> {
        const auto saved = co_await ChangeHotkeysModal(std::move(keys)).open(from);
        // An empty result leaves the settings untouched; otherwise hotkeys is the only field
        // changed.
        if (saved) {
          changeAppSettings(bloc, {.hotkeys = *saved});
        }
      }(context, settings, std::move(current)),
      "the hotkey setup");
}

} // namespace

// The row is rebuilt by AppSettingsBuilder from each settings value it delivers, so the keys
// captured for the tap come from the record the row was built from.
HotkeySettingsTile::HotkeySettingsTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hotkeySettingsTile"));
  plainLayout(this)->addWidget(new lorvo_db::AppSettingsBuilder(
      [](QWidget *, const std::optional<AppSettings> &settings) -> QWidget * {
        // With no settings record yet the key list is empty, and the chip shows whatever
        // parseHotkey returns for no keys.
        const std::vector<lorvo_db::LogicalKeyId> keys =
            settings ? settings->hotkeys : std::vector<lorvo_db::LogicalKeyId>{};
        auto *text = parts::label(QString::fromStdString(parseHotkey(keys)),
                                  TextStyle{.pixelSize = 12, .weight = QFont::Bold});
        // No wrapping keeps the key combination on one line inside the chip.
        text->setWordWrap(false);
        text->setObjectName(QStringLiteral("hotkeyChipText"));
        zorpa_components::TileOptions tile;
        tile.title = zorpa_components::tileText(QStringLiteral("Hotkey"));
        tile.subtitle = greySubtitle(QStringLiteral("Der Hotkey für die Diktierfunktion"));
        tile.trailing =
            chip(parts::row({text, new zorpa_components::Icon(icon(Glyph::edit), 14)}, 4),
                 QStringLiteral("hotkeyChip"));
        tile.showArrow = true;
        auto *row = new zorpa_components::Tile(tile);
        // The tap holds a QPointer rather than the raw row, so a tap after the row was deleted
        // does nothing; the keys are copied into the closure.
        QPointer<QWidget> self(row);
        row->setOnTap([self, keys] {
          if (self) {
            openHotkeyModal(self, keys);
          }
        });
        row->setObjectName(QStringLiteral("hotkeyTileRow"));
        return row;
      },
      this));
}

// Reports whether a supported dictation device is connected, rebuilding from the HID bloc's
// connectionMap.
SupportedDevicesTile::SupportedDevicesTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("supportedDevicesTile"));
  auto &hid = HidBloc::of(this);
  plainLayout(this)->addWidget(new zorpa_utils::DataSubjectBuilder<std::map<std::string, bool>>(
      hid.connectionMap,
      [](QWidget *, const std::map<std::string, bool> &connected) -> QWidget * {
        // Map keys are decimal "vendorId:productId"; for example, vendor 2321 with product 13
        // looks up "2321:13". The first device in SupportedHidDevices::all() order whose entry
        // exists and is true wins, and an entry holding false counts as not connected.
        std::optional<SupportedHidDevice> found;
        for (const auto &device : SupportedHidDevices::all()) {
          const auto entry = connected.find(std::to_string(device.vendorId) + ":" +
                                            std::to_string(device.productId));
          if (entry != connected.end() && entry->second) {
            found = device;
            break;
          }
        }
        zorpa_components::TileOptions tile;
        tile.title = zorpa_components::tileText(QStringLiteral("Diktiergerät"));
        auto *subtitle =
            greySubtitle(found ? QStringLiteral("Bereit zum Diktieren")
                               : QStringLiteral("Kein unterstütztes Diktiergerät erkannt"));
        tile.subtitle = parts::column({subtitle});
        subtitle->setObjectName(QStringLiteral("supportedDeviceStatus"));
        // With a match, the trailing chip shows a green check and the device name; otherwise only
        // a grey crossed-out microphone icon is shown.
        if (found) {
          auto *name = parts::label(QString::fromStdString(found->name),
                                    TextStyle{.pixelSize = 12, .weight = QFont::Bold});
          name->setWordWrap(false);
          name->setObjectName(QStringLiteral("supportedDeviceName"));
          auto *check = lorvo_components::icon_colors::paintFollowing(
              new zorpa_components::Icon(icon(Glyph::checkCircle), 16),
              &lorvo_components::icon_colors::green);
          tile.trailing = chip(parts::row({check, name}, 4), QStringLiteral("supportedDeviceChip"));
        } else {
          tile.trailing = lorvo_components::icon_colors::paintFollowing(
              new zorpa_components::Icon(icon(Glyph::microphoneOff), 20),
              &lorvo_components::icon_colors::grey);
          tile.trailing->setObjectName(QStringLiteral("noSupportedDeviceIcon"));
        }
        return new zorpa_components::Tile(tile);
      },
      this));
}

// Shows the selected microphone, rebuilt when either the device list or the selected id changes.
InputDeviceToggleTile::InputDeviceToggleTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("inputDeviceToggleTile"));
  auto &dictation = DictationBloc::of(this);
  using Devices = std::vector<platform::AudioInputDevice>;
  plainLayout(this)->addWidget(
      new zorpa_utils::CombinedDataSubjectBuilder<Devices, std::optional<QString>>(
          dictation.inputDevices, dictation.selectedInputDeviceId,
          [](QWidget *, const Devices &devices,
             const std::optional<QString> &selected) -> QWidget * {
            // Shows "Standard" when nothing is selected or the selected id is not in the list. The
            // loop does not stop at a match, so if several devices share the id, the last one's
            // label wins.
            QString shown = QStringLiteral("Standard");
            if (selected) {
              for (const auto &device : devices) {
                if (QString::fromStdString(device.id) == *selected) {
                  shown = QString::fromStdString(device.label);
                }
              }
            }
            zorpa_components::TileOptions tile;
            tile.title = zorpa_components::tileText(QStringLiteral("Mikrofon"));
            tile.subtitle = greySubtitle(QStringLiteral("Dein aktuell ausgewähltes Mikrofon"));
            tile.trailing = trailingText(shown, QStringLiteral("inputDeviceName"));
            tile.showArrow = true;
            auto *row = new zorpa_components::Tile(tile);
            QPointer<QWidget> self(row);
            // Same QPointer guard as the hotkey row; the picker coroutine runs detached.
            row->setOnTap([self] {
              if (self) {
                runtime::fireAndForget(openSelectInputDeviceModal(self), "the input-device picker");
              }
            });
            row->setObjectName(QStringLiteral("inputDeviceTileRow"));
            return row;
          },
          this));
}

// Lets the user pick an input device from a live list. It starts a device reload without waiting
// for it, so the preselection is found in the list as it is now, while the modal listens to
// inputDevices and picks up the reloaded list. A picked device is stored by id.
QCoro::Task<> openSelectInputDeviceModal(QWidget *context) {
  using Device = platform::AudioInputDevice;
  auto &dictation = DictationBloc::of(context);
  auto &settings = lorvo_db::AppSettingsBloc::of(context);
  runtime::fireAndForget(dictation.reloadInputDevices(), "reading the input devices");

  // The preselection comes from the stored inputDeviceId, not from the bloc's
  // selectedInputDeviceId. It stays empty when there is no record, no stored id, or no device with
  // that id.
  std::optional<Device> current;
  const auto &record = settings.appSettings.value();
  if (record && record->inputDeviceId) {
    for (const auto &device : dictation.inputDevices.value()) {
      if (QString::fromStdString(device.id) == *record->inputDeviceId) {
        current = device;
      }
    }
  }
  // Adapts the bloc's inputDevices subject to the modal's stream; the subscription is tied to the
  // lifetime the modal passes in.
  zorpa_modals::SelectItemsStream<Device> stream{
      [&dictation](runtime::LifetimeRef owner,
                   zorpa_modals::SelectItemsStream<Device>::Callback callback) {
        return dictation.inputDevices.listen(std::move(owner), std::move(callback));
      }};
  auto header = [&dictation, &settings](QWidget *headerContext) -> QWidget * {
    const auto &texts = zorpa_components::ComponentsContextExtension::cl(headerContext);
    // Builds one compact header button: an icon and an unwrapped label. Its tap is guarded by a
    // QPointer, and run receives the button itself as the widget to act from.
    auto action = [](char32_t glyph, const QString &text, const QString &name,
                     std::function<void(QWidget *)> run) {
      zorpa_components::TappableOptions options;
      options.padding = QMargins(6, 4, 6, 4);
      options.cornerRadius = zorpa_components::CornerRadii::all(8);
      auto *button = new zorpa_components::Tappable(options, [glyph, text](QWidget *, bool, bool) {
        // One line, never narrower than its words: the modal's title gives way instead.
        auto *label = parts::label(text);
        label->setWordWrap(false);
        return parts::row({new zorpa_components::Icon(glyph, 16), label}, 4);
      });
      QPointer<QWidget> self(button);
      button->setOnTap([self, run] {
        if (self) {
          run(self);
        }
      });
      button->setObjectName(name);
      return button;
    };
    return parts::row(
        {action(icon(Glyph::restore), texts.reset(), QStringLiteral("inputDeviceResetButton"),
                [&settings](QWidget *from) {
                  changeAppSettings(settings,
                                    {.inputDeviceId = zorpa_utils::SelectedValue<QString>()});
                  zorpa_modals::ModalRouteView::popRoute(from);
                }),
         action(zorpa_components::icons::refresh, texts.refresh(),
                QStringLiteral("inputDeviceRefreshButton"),
                [&dictation](QWidget *) {
                  runtime::fireAndForget(dictation.reloadInputDevices(),
                                         "reading the input devices");
                })},
        4);
  };
  auto modal = zorpa_modals::SelectModal<Device>::fromStream(
      stream,
      [](QWidget *, const Device &device, std::optional<bool>,
         const std::optional<std::vector<Device>> &currentValues,
         std::function<void()> onTap) -> QWidget * {
        // A row is marked current only when it equals the first of the current values, and no row
        // is marked when there are none. For example, a preselected device A marks only A's row.
        const bool isCurrent =
            currentValues && !currentValues->empty() && currentValues->front() == device;
        // Row ids are "inputDevice_" plus the device id; for example, id mic1 gives
        // "inputDevice_mic1".
        return SelectTile::choiceRow(
            QStringLiteral("inputDevice_") + QString::fromStdString(device.id),
            QString::fromStdString(device.label), std::nullopt, isCurrent, std::move(onTap));
      },
      current, header);
  // Suspends until the modal closes.
  const std::optional<Device> picked = co_await modal.open(context);
  if (picked) {
    // Only the picked device's id is stored, wrapped in a SelectedValue.
    changeAppSettings(settings, {.inputDeviceId = zorpa_utils::SelectedValue<QString>(
                                     QString::fromStdString(picked->id))});
  }
}

AutoPasteTypeToggleTile::AutoPasteTypeToggleTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("autoPasteTypeToggleTile"));
  plainLayout(this)->addWidget(new lorvo_db::AppSettingsBuilder(
      [](QWidget *context, const std::optional<AppSettings> &settings) -> QWidget * {
        auto &bloc = lorvo_db::AppSettingsBloc::of(context);
        SelectTile::Options options;
        options.title = QStringLiteral("Automatisches Einfügen");
        options.modalTitle = QStringLiteral("Einfügemodus auswählen");
        options.narrowTrailing = true;
        // Each choice's position is its stored AutoPasteType value: onPicked casts the index
        // straight to the enum and current casts it back. Reordering this list therefore changes
        // what stored values mean; for example, "Keines" at index 2 stores AutoPasteType value 2.
        options.choices = {
            {QStringLiteral("cursorViaClipboard"),
             QStringLiteral("Aktueller Cursor (mittels Zwischenablage)"),
             QStringLiteral("Fügt den Text an der aktuellen Cursorposition ein, indem er zuerst in "
                            "die Zwischenablage kopiert wird. (Standard)")},
            {QStringLiteral("clipboard"), QStringLiteral("Zwischenablage"),
             QStringLiteral("Fügt den Text in die Zwischenablage ein.")},
            {QStringLiteral("none"), QStringLiteral("Keines"),
             QStringLiteral("Kein automatisches Einfügen.")},
            {QStringLiteral("cursorLegacy"), QStringLiteral("Aktueller Cursor (Legacy)"),
             QStringLiteral("Fügt den Text Buchstabe für Buchstabe an der aktuellen Cursorposition "
                            "ein. (Legacy-Methode)")},
        };
        // Without a settings record, no choice is marked current.
        if (settings) {
          options.current = static_cast<std::size_t>(settings->autoPasteType);
        }
        // The closure holds a reference to the bloc found through the builder's context.
        options.onPicked = [&bloc](std::size_t index) {
          changeAppSettings(bloc, {.autoPasteType = static_cast<lorvo_db::AutoPasteType>(index)});
        };
        return new SelectTile(options);
      },
      this));
}

LanguageModeToggleTile::LanguageModeToggleTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("languageModeToggleTile"));
  plainLayout(this)->addWidget(new lorvo_db::AppSettingsBuilder(
      [](QWidget *context, const std::optional<AppSettings> &settings) -> QWidget * {
        auto &bloc = lorvo_db::AppSettingsBloc::of(context);
        SelectTile::Options options;
        options.title = QStringLiteral("Sprachmodus");
        options.modalTitle = QStringLiteral("Sprachmodus auswählen");
        // Same index-to-enum rule as auto-paste: "Alle Sprachen" at index 0 stores LanguageMode
        // value 0, and "Deutsch" at index 1 stores value 1.
        options.choices = {
            {QStringLiteral("all"), QStringLiteral("Alle Sprachen"),
             QStringLiteral("Alle Sprachen sind aktiviert. Dies kann zu schlechteren "
                            "Transkriptionen, insbesondere bei kurzen Aufnahmen, führen.")},
            {QStringLiteral("german"), QStringLiteral("Deutsch"),
             QStringLiteral("Nur Deutsch ist aktiviert. Dadurch werden bessere "
                            "Transkriptionsergebnisse erzielt.")},
        };
        if (settings) {
          options.current = static_cast<std::size_t>(settings->languageMode);
        }
        options.onPicked = [&bloc](std::size_t index) {
          changeAppSettings(bloc, {.languageMode = static_cast<lorvo_db::LanguageMode>(index)});
        };
        return new SelectTile(options);
      },
      this));
}

// Each tile gets context as its parent, and the tile constructors use it when they look up blocs
// with of(this); the list order is the on-screen order.
QWidget *buildDictationSection(QWidget *context) {
  return new SettingsSection(QStringLiteral("Diktieren"),
                             {new HotkeySettingsTile(context), new SupportedDevicesTile(context),
                              new InputDeviceToggleTile(context),
                              new AutoPasteTypeToggleTile(context),
                              new LanguageModeToggleTile(context)});
}

} // namespace lorvo_app
