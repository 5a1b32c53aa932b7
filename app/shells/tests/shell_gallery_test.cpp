// Pictures of the signed-in pages as the program places them, in light and dark, German and
// English: built by the shell's own page factories, shown again after going back, after each of a
// tile's pop-up actions (the details page, the delete confirmation) and at the compact size.
// Written to <build>/gallery/ for review; each placement also checks that the colours are those
// of the shown brightness and that every text stands whole.
#include "shells_fixture.h"

#include "frames/desktop_header.h"
#include "frames/header_tappable.h"
#include "shells/authenticated_app.h"
#include "shells/page_host.h"

#include "blocs/dictation/dictation_bloc.h"
#include "blocs/navigation/navigation_bloc.h"
#include "lorvo_db/recording.h"
#include "screens/history/recording_tile.h"
#include "screens/recording_controls/rounded_surface.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_modals/modal_route.h"

#include "testing/clipped_text.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

namespace {

using namespace lorvo_app;
using shells_test::ShellsFixture;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;
using zorpa_components::Brightness;

QString galleryDir() {
  const QByteArray base = qgetenv("LORVO_TEST_BINARY_DIR");
  const QString dir = (base.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(base)) +
                      QStringLiteral("/gallery");
  QDir().mkpath(dir);
  return dir;
}

// Two seconds of 16-bit mono silence at 8 kHz as a WAVE file, for the player of the details page.
QByteArray silentWave() {
  const quint32 dataSize = 8000 * 2 * 2;
  QByteArray bytes;
  auto put = [&bytes](quint32 value, int size) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, size);
  };
  bytes.append("RIFF");
  put(36 + dataSize, 4);
  bytes.append("WAVEfmt ");
  for (const auto &[value, size] : std::initializer_list<std::pair<quint32, int>>{
           {16, 4}, {1, 2}, {1, 2}, {8000, 4}, {16000, 4}, {2, 2}, {16, 2}}) {
    put(value, size);
  }
  bytes.append("data");
  put(dataSize, 4);
  bytes.append(QByteArray(int(dataSize), '\0'));
  return bytes;
}

struct Look {
  Brightness brightness;
  QLocale::Language language;
  std::string name() const {
    return std::string(brightness == Brightness::dark ? "dark" : "light") +
           (language == QLocale::English ? "_en" : "_de");
  }
};

class ShellGallery : public ShellsFixture, public ::testing::WithParamInterface<Look> {
protected:
  QString suffix() const { return QString::fromStdString(GetParam().name()); }
  Brightness brightness() const { return GetParam().brightness; }
  QWidget *page() const {
    auto *shell = shownShell<AuthenticatedApp>();
    return shell == nullptr ? nullptr : shell->pageHost()->page();
  }
  template <typename T = QWidget> T *find(const QString &name) const {
    return root->findChild<T *>(name);
  }
  // Waits until the shell shows the page named `name` and lets what it starts finish.
  void waitForPage(const QString &name) {
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr && page()->objectName() == name; }))
        << name.toStdString();
    drainEvents();
  }
  void click(const QString &name) {
    auto *widget = find(name);
    ASSERT_NE(widget, nullptr) << name.toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    drainEvents();
  }
  // Sends the pointer onto the first tile and waits for its pop-up actions.
  void hoverTile() {
    auto *tile = find<RecordingTile>("recordingTile");
    ASSERT_NE(tile, nullptr);
    QCursor::setPos(tile->hoverPopup()->mapToGlobal(tile->hoverPopup()->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return find("trainingButton") != nullptr; }));
    drainEvents();
  }
  // Saves the window and checks the colours that followed the brightness: every header text
  // and card of the shown page, and the page's own background at the bottom edge; and that no
  // text of the window is cut.
  void capture(const QString &name) {
    drainEvents();
    testing_support::expectWholeTexts(host.get(), name.toStdString() + "_" + GetParam().name());
    const QImage picture = host->grab().toImage();
    const QString path = galleryDir() + "/shell_" + name + "_" + suffix() + ".png";
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    const QColor bottom = picture.pixelColor(picture.width() / 2, picture.height() - 2);
    if (brightness() == Brightness::dark) {
      EXPECT_LT(bottom.lightness(), 128) << name.toStdString();
    } else {
      EXPECT_GT(bottom.lightness(), 128) << name.toStdString();
    }
    for (QLabel *text : host->findChildren<QLabel *>(QStringLiteral("desktopHeaderProductName"))) {
      EXPECT_EQ(text->palette().color(QPalette::WindowText),
                HeaderTappable::foregroundFor(brightness()))
          << name.toStdString();
    }
    const QColor card =
        zorpa_components::ComponentsContextExtension::materialTheme(page()).cardTheme.color;
    for (auto *surface : host->findChildren<RoundedSurface *>()) {
      const QString surfaceName = surface->objectName();
      if (surfaceName == QLatin1String("playerCard") ||
          surfaceName == QLatin1String("recordingCard")) {
        EXPECT_EQ(surface->fill(), card) << name.toStdString() << " " << surfaceName.toStdString();
      }
    }
  }
  lorvo_db::Recording addRecording(const QString &text) {
    DictationBloc &dictation = DictationBloc::of(page());
    const lorvo_db::RecordingId id = lorvo_db::RecordingId::generate();
    auto row = runTask(dictation.database()->recordingsDao().insertRecording(
        lorvo_db::RecordingsTableCompanion::insert(
            lorvo_db::CloudRecordingId{id.id}, dictation.session().id,
            QStringLiteral("whisper-test"), text, lorvo_db::RecordingFileType::aacLc,
            std::chrono::milliseconds(2000), id)));
    QFile file(QString::fromStdString(
        dictation.fileStore()->getRecordingPath(lorvo_db::RecordingExtension::fileReference(row))));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(silentWave());
    return row;
  }
};

TEST_P(ShellGallery, SignedInPagesAsTheProgramPlacesThem) {
  systemBrightness = brightness();
  systemLocale = QLocale(GetParam().language);
  mountRoot(lorvo_app::AppLoaderOptions{});
  ASSERT_TRUE(waitForSignedOutRoot());
  capture("login_overview");
  signIn();
  ASSERT_NE(waitForShell<AuthenticatedApp>(), nullptr);
  waitForPage("homePage");
  addRecording(QStringLiteral("Bitte schick mir die Unterlagen bis Freitag."));
  ASSERT_TRUE(waitUntil([&] { return find<RecordingTile>("recordingTile") != nullptr; }));
  capture("home");

  // The tile's pop-ups; its delete action opens the confirmation, which is cancelled; then its
  // "Training" action opens the details page.
  hoverTile();
  capture("home_tile_hovered");
  click("deleteButton");
  // Pictures are taken of the modal at rest, and after its closing animation has ended.
  ASSERT_TRUE(waitUntil([&] {
    auto *route = find<zorpa_modals::ModalRouteView>(QString());
    return find("modalCancelButton") != nullptr && route != nullptr && !route->isAnimating();
  }));
  capture("home_delete_modal");
  click("modalCancelButton");
  ASSERT_TRUE(waitUntil(
      [&] { return find("modalCancelButton") == nullptr && find("modalExitGhost") == nullptr; }));
  ASSERT_NE(find<RecordingTile>("recordingTile"), nullptr) << "cancelled: the recording stays";
  capture("home_after_delete_modal");
  hoverTile();
  click("trainingButton");
  waitForPage("recordingDetailsPage");
  ASSERT_TRUE(waitUntil([&] { return find("playerCard") != nullptr; }));
  capture("details_after_tile_action");

  // Shown again after going back from the settings and from the feedback page.
  click("desktopHeaderSettings");
  waitForPage("settingsPage");
  capture("settings");
  NavigationBloc::of(page()).goBack();
  waitForPage("recordingDetailsPage");
  ASSERT_TRUE(waitUntil([&] { return find("playerCard") != nullptr; }));
  capture("details_after_settings");
  click("headerFeedbackButton");
  waitForPage("feedbackPage");
  capture("feedback");
  NavigationBloc::of(page()).goBack();
  waitForPage("recordingDetailsPage");
  ASSERT_TRUE(waitUntil([&] { return find("playerCard") != nullptr; }));
  capture("details_after_feedback");

  // The compact home page in the window size the shell asks for.
  NavigationBloc::of(page()).changeState(HomeNavigationState{});
  waitForPage("homePage");
  runTask(core->appSettingsBloc->updateAppSettingsBuilder([](const lorvo_db::AppSettings &s) {
    lorvo_db::AppSettings changed = s;
    changed.homePageType = lorvo_db::HomePageType::small;
    return changed;
  }));
  ASSERT_TRUE(waitUntil([&] { return find("homeCompactLayout") != nullptr; }));
  host->resize(NavigationBloc::windowSizeFor(HomeNavigationState{}, lorvo_db::HomePageType::small));
  capture("home_compact");
  EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Looks, ShellGallery,
                         ::testing::Values(Look{Brightness::light, QLocale::German},
                                           Look{Brightness::dark, QLocale::German},
                                           Look{Brightness::light, QLocale::English},
                                           Look{Brightness::dark, QLocale::English}),
                         [](const auto &info) { return info.param.name(); });

} // namespace
