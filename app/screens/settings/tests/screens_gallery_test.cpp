// Renders every page and modal of the settings, account, feedback and login screens in light
// and dark, German and English, into <build>/gallery/ for review.
#include "screen_fixture.h"

#include "screens/account/account_page.h"
#include "screens/feedback/feedback_page.h"
#include "screens/login/login_overview_page.h"
#include "screens/login/sign_in_email_page.h"
#include "screens/login/sign_up_email_page.h"
#include "screens/settings/settings_page.h"

#include "zorpa_components/styled_textfield.h"

#include "testing/clipped_text.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>

namespace lorvo_app::screen_test {
namespace {

QString galleryDir() {
  // The base is LORVO_TEST_BINARY_DIR, or the working directory when that variable is unset or
  // empty; "/gallery" is appended and created if it is missing.
  const QByteArray base = qgetenv("LORVO_TEST_BINARY_DIR");
  const QString dir = (base.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(base)) +
                      QStringLiteral("/gallery");
  QDir().mkpath(dir);
  return dir;
}

// A rendering variant. suffix() gives, for example, "_dark_en" for dark English and "_light_de"
// for light German.
struct Look {
  zorpa_components::Brightness brightness;
  const char *language;
  QString suffix() const {
    return QStringLiteral("_%1_%2").arg(
        brightness == zorpa_components::Brightness::light ? "light" : "dark", language);
  }
};

// The four looks: both brightnesses in German first, then both in English.
constexpr Look kLooks[] = {{zorpa_components::Brightness::light, "de"},
                           {zorpa_components::Brightness::dark, "de"},
                           {zorpa_components::Brightness::light, "en"},
                           {zorpa_components::Brightness::dark, "en"}};

class ScreensGallery : public ScreenTest {
protected:
  // Saves the window and checks that it shows something on the page's own background, and that
  // every text of the window stands whole at the window's fixed width.
  void save(const QString &name, const Look &look) {
    testing_support::expectWholeTexts(page()->window(),
                                      name.toStdString() + look.suffix().toStdString());
    // grab renders the whole window, including any modal open on top of the page.
    const QImage picture = page()->window()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Must match the 450 by 600 size that show gives the window.
    EXPECT_EQ(picture.size(), QSize(450, 600));
    // For example, "terms" in the light German look is saved as screens_terms_light_de.png.
    const QString path = galleryDir() + "/screens_" + name + look.suffix() + ".png";
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
  }
};

TEST_F(ScreensGallery, SignedOutPagesAndModals) {
  // A single input device is simulated for the signed-out run.
  recorders->setInputDevices({{"usb", "USB Headset"}});
  buildCores();
  auto login = loginCore();
  for (const Look &look : kLooks) {
    SCOPED_TRACE(look.suffix().toStdString());
    show(
        definers(login->blocDefiners()), [](QWidget *p) { return new LoginOverviewPage(p); },
        look.brightness, look.language);
    // Saved before the terms are accepted. Accepting them next lets the same page show the
    // overview for the second image.
    save("terms", look);
    change({.acceptedAppTerms = true});
    save("login_overview", look);
    tap("instanceCard");
    save("server_choice_modal", look);
    // The terms are reset so the next look starts on the terms again.
    change({.acceptedAppTerms = false});

    show(
        definers(login->blocDefiners()), [](QWidget *p) { return new SignInEmailPage(p); },
        look.brightness, look.language);
    // Tapping sign-in on a freshly built page, with nothing entered, captures the page showing its
    // error.
    tap("signInButton");
    save("sign_in_with_error", look);
    show(
        definers(login->blocDefiners()), [](QWidget *p) { return new SignUpEmailPage(p); },
        look.brightness, look.language);
    save("sign_up", look);
    show(
        definers(login->blocDefiners()),
        [](QWidget *p) { return new SettingsPage(SettingsPageOptions{}, p); }, look.brightness,
        look.language);
    save("settings_signed_out", look);
    tap("infoTile");
    save("info_page", look);
  }
}

TEST_F(ScreensGallery, SignedInPagesAndModals) {
  // Two devices, so the input device picker has more than one row to render.
  recorders->setInputDevices({{"usb", "USB Headset"}, {"built-in", "Eingebautes Mikrofon"}});
  buildCores();
  auto core = signIn();
  for (const Look &look : kLooks) {
    SCOPED_TRACE(look.suffix().toStdString());
    show(
        definers(core->blocDefiners()),
        [](QWidget *p) {
          return new SettingsPage(
              SettingsPageOptions{.showDictation = true,
                                  .topSection = &SettingsPage::accountSection,
                                  .extraSection = &SettingsPage::privacySection},
              p);
        },
        look.brightness, look.language);
    save("settings_signed_in", look);
    tap("hotkeyTileRow");
    save("hotkey_setup_modal", look);
    // Closes the modal, so the next tap starts from the settings page again.
    navigator()->pop();
    settle();
    tap("inputDeviceTileRow");
    // The device list loads asynchronously, so the image waits for the usb row; a timeout here is
    // not checked.
    waitFor([&] { return find("inputDevice_usb") != nullptr; });
    save("input_device_picker", look);
    navigator()->pop();
    settle();
    tap("autoPasteTypeToggleTile/selectTile");
    save("auto_paste_modal", look);

    show(
        definers(core->blocDefiners()), [](QWidget *p) { return new AccountPage(p); },
        look.brightness, look.language);
    save("account", look);
    // Copied out first, so the lambda captures the component itself rather than the fixture.
    auto backendBloc = serverCore->backendBloc;
    show(
        definers(core->blocDefiners()),
        [backendBloc](QWidget *p) {
          return new FeedbackPage(
              backendBloc, [] {}, p);
        },
        look.brightness, look.language);
    save("feedback", look);
  }
}

} // namespace
} // namespace lorvo_app::screen_test
