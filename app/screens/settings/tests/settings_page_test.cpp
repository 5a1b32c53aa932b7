// The settings page as a user drives it, on the cores the start-up builds: its sections in both
// shells, settings that are stored and read back after a restart, the hotkey, the input
// devices, the dictation microphone, the permissions, the training consent and the pages it
// opens.
#include "screen_fixture.h"

#include "lorvo_components/lorvo_colors.h"
#include "zorpa_components/app.h"

#include "screens/common/welcome_lorvo_text.h"
#include "screens/hotkey_setup/window_key_event.h"
#include "screens/settings/information_settings.h"
#include "screens/settings/licences.h"
#include "screens/settings/settings_page.h"

#include "blocs/hotkey/logical_keys.h"
#include "blocs/navigation/navigation_bloc.h"
#include "frames/markdown_asset_page.h"
#include "lorvo_db/app_settings_bloc.h"
#include "platform/key_monitors/linux_key_codes.h"
#include "zorpa_components/markdown_text.h"
#include "zorpa_components/tiles.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <map>

namespace lorvo_app::screen_test {
namespace {

namespace keys = logical_keys;
using lorvo_db::AppSettings;
using testing_support::drainEvents;

class SettingsPageTest : public ScreenTest {
protected:
  // Builds the signed-out shell: no dictation, account or privacy sections, and its back action
  // returns the login flow to the overview.
  void showSignedOut() {
    buildCores();
    auto login = loginCore();
    show(definers(login->blocDefiners()), [login](QWidget *parent) {
      return new SettingsPage(
          SettingsPageOptions{
              .backAction =
                  [login] { login->loginNavigationBloc->changeState(LoginState::overview); }},
          parent);
    });
  }

  // Builds the signed-in shell with dictation, the account section on top and the privacy section.
  // Its back action goes back in the signed-in navigation.
  void showSignedIn() {
    buildCores();
    auto core = signIn();
    show(definers(core->blocDefiners()), [core](QWidget *parent) {
      return new SettingsPage(
          SettingsPageOptions{.showDictation = true,
                              .topSection = &SettingsPage::accountSection,
                              .extraSection = &SettingsPage::privacySection,
                              .backAction = [core] { core->navigationBloc->goBack(); }},
          parent);
    });
  }

  // The section titles and the permission block, top to bottom.
  std::vector<QString> sectionOrder() const {
    std::vector<std::pair<int, QString>> shown;
    // Each block is keyed by its y offset within the page, so sorting gives screen order whatever
    // order the widgets were created in.
    for (QWidget *section : findAll("settingsSection")) {
      shown.emplace_back(section->mapTo(page(), QPoint()).y(),
                         section->property("sectionTitle").toString());
    }
    // The permission block has no section title, so it is listed under the marker
    // "<Berechtigungen>".
    if (auto *permissions = find("permissionSection")) {
      shown.emplace_back(permissions->mapTo(page(), QPoint()).y(), "<Berechtigungen>");
    }
    // The pairs sort by y first; title only breaks ties between blocks at the same height.
    std::sort(shown.begin(), shown.end());
    std::vector<QString> titles;
    for (const auto &entry : shown) {
      titles.push_back(entry.second);
    }
    return titles;
  }

  QString labelText(const QString &name) const {
    auto *label = find<QLabel>(name);
    // A missing label yields "<missing name>", so an equality check fails with the label's name in
    // its message.
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
  }

  // The settings a fresh settings component reads from the same preferences, as after a
  // restart of the program.
  AppSettings settingsAfterRestart() {
    // A new key-value store over the same simulated preferences, so only what was actually stored
    // shows up here.
    lorvo_db::AppSettingsBloc restarted(
        std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(
            lorvo_db::AppSettingsBloc::kStorePrefix, preferences));
    // Waits until the restarted component has loaded and its data equals the stored JSON.
    // Otherwise defaults read before loading finishes could pass the check.
    EXPECT_TRUE(waitFor([&] {
      return restarted.appSettings.value().has_value() &&
             restarted.appSettings.value()->toData() ==
                 nlohmann::ordered_json::parse(storedSettings());
    }));
    return restarted.appSettings.value().value_or(AppSettings{});
  }

  void pressInModal(int qtKey, quint32 scanCode) {
    QWidget *target = QApplication::focusWidget();
    // Fails unless the hotkey input area holds focus, so the keys below go to the modal and not to
    // some other widget.
    ASSERT_EQ(target, find("hotkeyInputArea"));
    // Press and release carry the given native scan code, for example the left-control code
    // together with Key_Control.
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, scanCode, 0, 0);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, scanCode, 0, 0);
    QApplication::sendEvent(target, &release);
    drainEvents();
  }
};

TEST_F(SettingsPageTest, TheSignedOutShellShowsNoDictationAccountOrPrivacySections) {
  showSignedOut();
  // Besides the permission block, only the App, Weiteres and Updates sections appear, in that
  // order.
  EXPECT_EQ(sectionOrder(),
            (std::vector<QString>{"App", "<Berechtigungen>", "Weiteres", "Updates"}));
  // The version label comes from the package info the fixture installs, so it waits for that read
  // to finish.
  EXPECT_TRUE(
      waitFor([&] { return labelText("appVersionText").startsWith("Version: 1.4.0 (27)"); }));
}

TEST_F(SettingsPageTest, TheSignedInShellShowsAccountFirstAndPrivacyAfterThePermissions) {
  showSignedIn();
  EXPECT_EQ(sectionOrder(), (std::vector<QString>{"Account", "App", "Diktieren", "<Berechtigungen>",
                                                  "Datenschutz", "Weiteres", "Updates"}));
}

TEST_F(SettingsPageTest, ASettingChangedOnThePageIsStoredAndReadBackAfterARestart) {
  struct Case {
    std::string name;
    std::function<void(SettingsPageTest &)> act;
    std::function<bool(const AppSettings &)> holds;
  };
  // The cases run one after another on a single page, so each later case sees the changes of the
  // earlier ones. Each checks the live settings and then a restarted read.
  const std::vector<Case> cases = {
      {"floating switch", [](auto &t) { t.tap("floatingWindowSwitch"); },
       [](const AppSettings &s) { return s.floating; }},
      {"translucent switch", [](auto &t) { t.tap("translucentWindowSwitch"); },
       [](const AppSettings &s) { return !s.translucent; }},
      {"dark theme", [](auto &t) { t.tap("themeModeDark"); },
       [](const AppSettings &s) { return s.themeMode == lorvo_db::AppThemeMode::dark; }},
      {"compact home page",
       [](auto &t) {
         // A select tile opens a modal with rows named selectRow_<value>; tapping a row picks that
         // value.
         t.tap("homePageTypeToggleTile/selectTile");
         t.tap("selectRow_small");
       },
       [](const AppSettings &s) { return s.homePageType == lorvo_db::HomePageType::small; }},
      {"no auto-paste",
       [](auto &t) {
         t.tap("autoPasteTypeToggleTile/selectTile");
         t.tap("selectRow_none");
       },
       [](const AppSettings &s) { return s.autoPasteType == lorvo_db::AutoPasteType::none; }},
      {"all languages",
       [](auto &t) {
         t.tap("languageModeToggleTile/selectTile");
         t.tap("selectRow_all");
       },
       [](const AppSettings &s) { return s.languageMode == lorvo_db::LanguageMode::all; }},
  };
  showSignedIn();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    c.act(*this);
    // The live component must reach the new value before the stored text is read back.
    EXPECT_TRUE(waitFor([&] { return c.holds(settings()); }));
    EXPECT_TRUE(c.holds(settingsAfterRestart()));
  }
  // The tiles show what was chosen.
  EXPECT_EQ(find("autoPasteTypeToggleTile")->findChild<QLabel *>("selectTileValue")->text(),
            "Keines");
  // Only the chosen theme option is marked as selected.
  EXPECT_TRUE(find("themeModeDark")->property("selected").toBool());
  EXPECT_FALSE(find("themeModeSystem")->property("selected").toBool());
}

TEST_F(SettingsPageTest, TheCurrentChoiceCannotBePickedAndClosingChangesNothing) {
  showSignedOut();
  const std::string before = storedSettings();
  // The home page type starts as expanded here, so that row is the current choice.
  tap("homePageTypeToggleTile/selectTile");
  auto *current = find<zorpa_components::Tile>("selectRow_expanded");
  ASSERT_NE(current, nullptr);
  // The current choice is shown with a mark but cannot be tapped, while the other rows can.
  EXPECT_FALSE(current->isInteractive());
  EXPECT_NE(current->findChild<QWidget *>("currentChoiceMark"), nullptr);
  EXPECT_TRUE(find<zorpa_components::Tile>("selectRow_small")->isInteractive());
  navigator()->pop();
  settle();
  // After the modal is popped its rows are gone, and neither the live nor the stored settings have
  // changed.
  EXPECT_EQ(find("selectRow_small"), nullptr);
  EXPECT_EQ(settings().homePageType, lorvo_db::HomePageType::expanded);
  EXPECT_EQ(storedSettings(), before);
}

TEST_F(SettingsPageTest, TheHotkeyIsCapturedSavedAndShown) {
  showSignedIn();
  // Right Super is the hotkey shown before anything is captured.
  EXPECT_EQ(labelText("hotkeyChipText"), QString::fromUtf8("Super (Rechts)"));
  tap("hotkeyTileRow");
  ASSERT_NE(find("changeHotkeysModal"), nullptr);
  // Left Control, then K, are captured as a two-key combination.
  pressInModal(Qt::Key_Control, platform::x11_key_codes::kControlLeft);
  pressInModal(Qt::Key_K, 45);
  tap("hotkeySaveButton");
  EXPECT_TRUE(waitFor([&] {
    // The keys are stored as logical ids: the left control key followed by the character 'k'.
    return settings().hotkeys == std::vector<lorvo_db::LogicalKeyId>{keys::kControlLeft, 'k'};
  }));
  EXPECT_EQ(settingsAfterRestart().hotkeys,
            (std::vector<lorvo_db::LogicalKeyId>{keys::kControlLeft, 'k'}));
  // The chip names each captured key, joined by " + ".
  EXPECT_EQ(labelText("hotkeyChipText"), "Strg (Links) + K");
  // The hotkey component follows the stored keys.
  EXPECT_TRUE(waitFor([&] {
    return authenticatedCore->hotkeyBloc->controller.hotkey.value() ==
           std::optional(hotkeyFromLogicalKeys({keys::kControlLeft, 'k'}));
  }));
}

TEST_F(SettingsPageTest, ClosingTheHotkeyModalKeepsTheHotkey) {
  showSignedIn();
  tap("hotkeyTileRow");
  // A key is captured but never saved, because the modal is closed instead.
  pressInModal(Qt::Key_Shift, platform::x11_key_codes::kShiftRight);
  navigator()->pop();
  settle();
  // The stored hotkey stays right Meta, and the chip still shows its earlier label.
  EXPECT_EQ(settings().hotkeys, (std::vector<lorvo_db::LogicalKeyId>{keys::kMetaRight}));
  EXPECT_EQ(labelText("hotkeyChipText"), QString::fromUtf8("Super (Rechts)"));
}

TEST_F(SettingsPageTest, TheInputDevicePickerListsTheDevicesAndStoresThePick) {
  recorders->setInputDevices(
      {{"usb-headset", "USB Headset"}, {"built-in", "Eingebautes Mikrofon"}});
  showSignedIn();
  // "Standard" is shown while no input device is stored.
  EXPECT_EQ(labelText("inputDeviceName"), "Standard");
  tap("inputDeviceTileRow");
  // Each device id becomes a row named inputDevice_<id>. The list loads asynchronously, so the
  // test waits for the first row.
  ASSERT_TRUE(waitFor([&] { return find("inputDevice_usb-headset") != nullptr; }));
  ASSERT_NE(find("inputDevice_built-in"), nullptr);
  EXPECT_EQ(find("inputDevice_usb-headset")->findChild<QLabel *>("tileTitle")->text(),
            "USB Headset");
  // A device that appears while the picker is open is listed.
  recorders->setInputDevices({{"usb-headset", "USB Headset"},
                              {"built-in", "Eingebautes Mikrofon"},
                              {"dock", "Dock-Mikrofon"}});
  // The open picker only picks up the new device after the refresh button is tapped.
  tap("inputDeviceRefreshButton");
  ASSERT_TRUE(waitFor([&] { return find("inputDevice_dock") != nullptr; }));
  tap("inputDevice_usb-headset");
  // Picking a row stores the device's id, not its display name.
  EXPECT_TRUE(waitFor([&] { return settings().inputDeviceId == QString("usb-headset"); }));
  EXPECT_EQ(settingsAfterRestart().inputDeviceId, QString("usb-headset"));
  EXPECT_TRUE(waitFor([&] { return labelText("inputDeviceName") == "USB Headset"; }));

  // The current device is marked and cannot be picked; "Zurücksetzen" goes back to the default.
  tap("inputDeviceTileRow");
  ASSERT_TRUE(waitFor([&] { return find("inputDevice_usb-headset") != nullptr; }));
  // Once stored, the picked device's row cannot be tapped again.
  EXPECT_FALSE(find<zorpa_components::Tile>("inputDevice_usb-headset")->isInteractive());
  tap("inputDeviceResetButton");
  // Reset clears the stored id, closes the picker, and the tile falls back to "Standard".
  EXPECT_TRUE(waitFor([&] { return !settings().inputDeviceId.has_value(); }));
  EXPECT_EQ(find("inputDevice_usb-headset"), nullptr) << "the picker closed";
  EXPECT_TRUE(waitFor([&] { return labelText("inputDeviceName") == "Standard"; }));
}

TEST_F(SettingsPageTest, TheDictationMicrophoneTileFollowsAttachedDevices) {
  showSignedIn();
  EXPECT_EQ(labelText("supportedDeviceStatus"), "Kein unterstütztes Diktiergerät erkannt");
  EXPECT_NE(find("noSupportedDeviceIcon"), nullptr);
  namespace key = platform::hid_property;
  // The first device's vendor and product ids are not recognised, so the status stays unchanged.
  auto other = hid->attach(platform::HidProperties{{key::kVendorId, std::int64_t{1133}},
                                                   {key::kProductId, std::int64_t{49271}}});
  settle();
  EXPECT_EQ(labelText("supportedDeviceStatus"), "Kein unterstütztes Diktiergerät erkannt");
  // The second device, with an interface number as well, is recognised; the tile shows ready and
  // the device's name.
  auto microphone = hid->attach(platform::HidProperties{{key::kVendorId, std::int64_t{2321}},
                                                        {key::kProductId, std::int64_t{3100}},
                                                        {key::kInterfaceNumber, std::int64_t{4}}});
  EXPECT_TRUE(
      waitFor([&] { return labelText("supportedDeviceStatus") == "Bereit zum Diktieren"; }));
  EXPECT_EQ(labelText("supportedDeviceName"), "Philips SpeechMike III");
  // Detaching it returns the tile to the not-detected status.
  hid->detach(microphone);
  EXPECT_TRUE(waitFor([&] {
    return labelText("supportedDeviceStatus") == "Kein unterstütztes Diktiergerät erkannt";
  }));
}

TEST_F(SettingsPageTest, PermissionRowsAskForTheGrantsAndRefreshShowsNewAnswers) {
  permissions->accessibility = true;
  permissions->microphone = false;
  showSignedOut();
  auto badge = [&](const char *row) -> QString {
    auto *view = find(row);
    if (!view) {
      return "<none>";
    }
    return view->findChild<QWidget *>("permissionGranted") ? "granted" : "missing";
  };
  EXPECT_EQ(badge("microphonePermissionRow"), "missing");
  EXPECT_EQ(badge("accessibilityPermissionRow"), "granted");
  // The two taps record their requests in order: the microphone request first, then opening the
  // accessibility settings.
  tap("microphonePermissionRow");
  tap("accessibilityPermissionRow");
  EXPECT_EQ(permissions->requests,
            (std::vector<std::string>{"microphone", "accessibility settings"}));
  // The rows do not reload; the header's refresh does.
  permissions->microphone = true;
  settle();
  // The microphone row still shows the old answer after settling, because the rows do not requery
  // by themselves.
  EXPECT_EQ(badge("microphonePermissionRow"), "missing");
  tap("permissionsRefreshButton");
  EXPECT_TRUE(waitFor([&] { return badge("microphonePermissionRow") == "granted"; }));
}

// Why accessibility is missing (here: a Wayland session) stands below its row until it is
// granted.
TEST_F(SettingsPageTest, AMissingAccessibilityGrantShowsItsReason) {
  const QString wayland = QStringLiteral(
      "In einer Wayland-Sitzung erreichen Hotkeys, Einfügen und Tippen nur X11-Programme.");
  permissions->accessibility = false;
  permissions->microphone = false;
  permissions->reasons = {wayland.toStdString(), wayland.toStdString()};
  showSignedOut();
  // The reason label sits inside the accessibility row and is found with an "outer/inner" path.
  EXPECT_EQ(labelText("accessibilityPermissionRow/accessibilityPermissionRowReason"), wayland);
  EXPECT_NE(find("accessibilityPermissionRow/permissionMissing"), nullptr);
  // The microphone has no reason to show.
  EXPECT_EQ(find("microphonePermissionRow/microphonePermissionRowReason"), nullptr);

  permissions->accessibility = true;
  tap("permissionsRefreshButton");
  EXPECT_TRUE(
      waitFor([&] { return find("accessibilityPermissionRow/permissionGranted") != nullptr; }));
  // Once access is granted, the reason label is gone from the whole window, not only from its row.
  EXPECT_EQ(find("accessibilityPermissionRowReason"), nullptr);
}

// The hotkey modal and the permission rows below it keep the colours of the shown brightness
// when the appearance changes while they are open.
TEST_F(SettingsPageTest, TheHotkeyModalAndThePermissionRowsFollowTheBrightnessWhileShown) {
  const QString wayland = QStringLiteral("Nur X11-Programme.");
  permissions->accessibility = false;
  permissions->reasons = {wayland.toStdString(), wayland.toStdString()};
  showSignedIn();
  tap("hotkeyTileRow");
  ASSERT_NE(find("changeHotkeysModal"), nullptr);
  const auto textColour = [&](const QString &name) {
    auto *label = find<QLabel>(name);
    return label ? label->palette().color(QPalette::WindowText) : QColor();
  };
  // Dark, light, then dark again switches the brightness both ways while the modal stays open.
  for (const auto brightness :
       {zorpa_components::Brightness::dark, zorpa_components::Brightness::light,
        zorpa_components::Brightness::dark}) {
    SCOPED_TRACE(brightness == zorpa_components::Brightness::dark ? "dark" : "light");
    kitRoot()->setBrightness(brightness);
    settle();
    // The hotkey text uses the accent colour while the modal is listening (newHotkeyTile shown)
    // and the secondary colour otherwise.
    const bool listening = find("newHotkeyTile") != nullptr;
    EXPECT_EQ(textColour("hotkeyDisplayText"),
              listening ? lorvo_components::text_colors::accent(brightness)
                        : lorvo_components::text_colors::secondary(brightness));
    EXPECT_EQ(textColour("accessibilityPermissionRow/accessibilityPermissionRowReason"),
              lorvo_components::text_colors::error(brightness));
  }
}

TEST_F(SettingsPageTest, TheTrainingConsentShowsWhatTheBackendConfirms) {
  showSignedIn();
  auto *consent = find<zorpa_components::SwitchTile>("trainingConsentSwitch");
  ASSERT_NE(consent, nullptr);
  EXPECT_FALSE(consent->value());
  // press rather than tap, so the clock does not move and the success toast can still be seen
  // before it times out.
  press("trainingConsentSwitch");
  EXPECT_TRUE(waitFor([&] {
    auto *shown = find<zorpa_components::SwitchTile>("trainingConsentSwitch");
    return shown && shown->value();
  }));
  const auto updates = backend.requestsTo(dev_backend::paths::kUpdateUserSettings);
  // Exactly one update request is made, and its body carries only the consent field.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(updates[0].body.toStdString()),
            nlohmann::json::parse(R"({"use_recordings_for_training": true})"));
  EXPECT_TRUE(backend.account(kEmail)->useRecordingsForTraining);
  // The success toast appears exactly once.
  EXPECT_TRUE(waitFor([&] {
    const auto titles = toastTitles();
    return std::count(titles.begin(), titles.end(), "Einstellungen erfolgreich aktualisiert") == 1;
  }));

  // A refused update keeps the switch and says so.
  backend.scriptNext(dev_backend::paths::kUpdateUserSettings, {.status = 500});
  press("trainingConsentSwitch");
  EXPECT_TRUE(waitFor([&] {
    const auto titles = toastTitles();
    return std::count(titles.begin(), titles.end(),
                      "Fehler beim Aktualisieren der Einstellungen") == 1;
  }));
  // After the failure the switch stays on, and the backend account keeps the consent from the
  // first update.
  EXPECT_TRUE(find<zorpa_components::SwitchTile>("trainingConsentSwitch")->value());
  EXPECT_TRUE(backend.account(kEmail)->useRecordingsForTraining);
}

TEST_F(SettingsPageTest, TheAccountTileShowsTheUserAndOpensTheAccountPage) {
  showSignedIn();
  EXPECT_EQ(labelText("accountTileName"), "Anna Beispiel");
  EXPECT_EQ(labelText("accountTileEmail"), kEmail);
  tap("accountTileRow");
  // Tapping the tile changes the signed-in navigation state to the account state.
  EXPECT_TRUE(std::holds_alternative<AccountNavigationState>(
      authenticatedCore->navigationBloc->state.value()));
}

TEST_F(SettingsPageTest, TheInformationTilesOpenTheirPagesAboveTheShell) {
  showSignedOut();
  struct Case {
    const char *tile;
    const char *page;
    QString expectedAsset;
  };
  // Each tile opens a page with its own object name; only document pages carry a markdown asset
  // path to check.
  const Case cases[] = {
      {"tosTile", "documentPage", "assets/tos.md"},
      {"privacyPolicyTile", "documentPage", "assets/privacy_policy.md"},
      {"imprintTile", "documentPage", "assets/imprint.md"},
      {"aboutTile", "documentPage", "assets/about.md"},
      {"infoTile", "infoPage", {}},
      {"licensesTile", "licensesPage", {}},
      {"advancedTile", "advancedSettingsPage", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tile);
    // Each tap must push exactly one page, and popping it must restore the starting count before
    // the next case runs.
    const int before = navigator()->pageCount();
    tap(c.tile);
    ASSERT_EQ(navigator()->pageCount(), before + 1);
    QWidget *shown = navigator()->currentPage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectName(), c.page);
    if (!c.expectedAsset.isEmpty()) {
      auto *document = qobject_cast<MarkdownAssetPage *>(shown);
      ASSERT_NE(document, nullptr);
      EXPECT_EQ(document->assetPath(), c.expectedAsset);
    }
    navigator()->pop();
    settle();
    EXPECT_EQ(navigator()->pageCount(), before);
  }
}

TEST_F(SettingsPageTest, TheInfoPageShowsTheWelcomeTextAndTheLicencesNameTheProgram) {
  showSignedOut();
  tap("infoTile");
  auto *paragraphs = navigator()->currentPage()->findChild<QLabel *>("welcomeParagraphs");
  ASSERT_NE(paragraphs, nullptr);
  // The info page shows the whole welcome text, which starts with the greeting checked below.
  EXPECT_EQ(paragraphs->text(), WelcomeLorvoText::text());
  EXPECT_TRUE(paragraphs->text().startsWith("Schön, dass Sie Lorvo nutzen."));
  navigator()->pop();
  settle();
  tap("licensesTile");
  auto *licences = navigator()->currentPage()->findChild<zorpa_components::MarkdownText *>();
  ASSERT_NE(licences, nullptr);
  // The licences page's markdown starts with the program's own heading.
  EXPECT_TRUE(licences->markdown().startsWith("# Lorvo"));

  // Every library names a licence whose whole text the page shows, each licence once.
  const std::map<std::string, const char *> wording = {
      {"LGPL-3.0", "GNU LESSER GENERAL PUBLIC LICENSE Version 3, 29 June 2007"},
      {"GPL-3.0", "GNU GENERAL PUBLIC LICENSE Version 3, 29 June 2007"},
      {"LGPL-2.1", "GNU LESSER GENERAL PUBLIC LICENSE Version 2.1, February 1999"},
      {"MIT", "Permission is hereby granted, free of charge"},
      {"BSD-2-Clause", "Redistributions in binary form must reproduce"},
      {"public-domain-sqlite", "May you do good and not evil."},
  };
  // The shipped licence count must equal the number of map entries, and each library's licence id
  // must be a key. A new licence therefore fails here until its phrase is added.
  ASSERT_EQ(shippedLicences().size(), wording.size());
  for (const LicensedLibrary &library : licensedLibraries()) {
    SCOPED_TRACE(library.name);
    EXPECT_TRUE(licences->markdown().contains(QString::fromUtf8(library.name)));
    EXPECT_TRUE(wording.contains(library.licenceId)) << library.licenceId;
  }
  for (const auto &[id, phrase] : wording) {
    SCOPED_TRACE(id);
    // Each licence text has its own label, named licenceText_<id>.
    auto *text = navigator()->currentPage()->findChild<QLabel *>(QStringLiteral("licenceText_") +
                                                                 QString::fromStdString(id));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QString::fromUtf8(phrase)))
        << text->text().left(200).toStdString();
  }
  // The long texts are whole, not a summary (the GPL ends with its last section).
  EXPECT_TRUE(navigator()
                  ->currentPage()
                  ->findChild<QLabel *>("licenceText_GPL-3.0")
                  ->text()
                  .contains("Interpretation of Sections 15 and 16."));
}

TEST_F(SettingsPageTest, TheAdvancedPageSwitchesPostProcessing) {
  showSignedOut();
  // Post-processing starts switched on, so tapping the switch turns it off.
  ASSERT_TRUE(settings().enablePostProcessing);
  tap("advancedTile");
  tap("postProcessingSwitch");
  EXPECT_TRUE(waitFor([&] { return !settings().enablePostProcessing; }));
  // The off state is stored and survives a restarted read. The switch on the advanced page also
  // shows it.
  EXPECT_FALSE(settingsAfterRestart().enablePostProcessing);
  auto *shown =
      navigator()->currentPage()->findChild<zorpa_components::SwitchTile *>("postProcessingSwitch");
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->value());
}

TEST_F(SettingsPageTest, CheckForUpdatesAsksTheUpdateServiceInTheForeground) {
  showSignedOut();
  tap("checkForUpdatesTile");
  EXPECT_TRUE(waitFor([&] {
    // Tapping the tile makes exactly one foreground check and no background check.
    return std::count(updater->calls().begin(), updater->calls().end(), "checkForUpdates") == 1;
  }));
  EXPECT_EQ(
      std::count(updater->calls().begin(), updater->calls().end(), "checkForUpdatesInBackground"),
      0);
}

TEST_F(SettingsPageTest, TheLogoOfTheSignedOutPageReturnsToTheOverview) {
  showSignedOut();
  // The login flow is moved to the settings state first, so returning to the overview is a visible
  // change.
  loginCore_->loginNavigationBloc->changeState(LoginState::settings);
  // The home button belongs to the page's desktop header; activating it directly skips the
  // tappable checks that tap makes.
  auto *home = page()->findChild<DesktopHeader *>()->homeButton();
  ASSERT_NE(home, nullptr);
  home->activate();
  settle();
  EXPECT_EQ(loginCore_->loginNavigationBloc->state.value(), LoginState::overview);
}

} // namespace
} // namespace lorvo_app::screen_test
