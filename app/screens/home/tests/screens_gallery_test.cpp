// Pictures of the home, history and recording details pages in light and dark, German and
// English, written to <build>/gallery/ for review.
#include "screen_fixture.h"

#include "screens/history/history_page.h"
#include "screens/history/history_sliver_list.h"
#include "screens/home/home_page.h"
#include "screens/recording_controls/audio_record_button.h"
#include "screens/recording_details/platform_recording_playback.h"
#include "screens/recording_details/recording_details_page.h"
#include "screens/training/training_submission_modal.h"

#include "zorpa_components/date_format.h"

#include "testing/clipped_text.h"

#include <QDir>
#include <QImage>
#include <QScreen>

#include <functional>

namespace lorvo_app::testing {
namespace {

using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;
using zorpa_components::Brightness;

struct Look {
  Brightness brightness;
  const char *locale;
  QString suffix() const {
    return QStringLiteral("%1_%2")
        .arg(brightness == Brightness::light ? "light" : "dark")
        .arg(QString::fromLatin1(locale));
  }
};

const std::vector<Look> kLooks = {{Brightness::light, "de"},
                                  {Brightness::dark, "de"},
                                  {Brightness::light, "en"},
                                  {Brightness::dark, "en"}};

class ScreensGalleryTest : public ScreenTest {
protected:
  ScreensGalleryTest() {
    detailsServices.makePlayer = PlatformRecordingPlayback::factory();
    detailsServices.makeTrainingModal = TrainingSubmissionModal::factory();
  }
  QString galleryFile(const QString &name) const {
    const QByteArray base = qgetenv("LORVO_TEST_BINARY_DIR");
    return (base.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(base)) +
           QStringLiteral("/gallery/") + name + QStringLiteral(".png");
  }
  // Saves the picture and checks that it shows something of the page's brightness.
  void capture(const QString &name, Brightness brightness) {
    settle();
    testing_support::expectWholeTexts(app.get(), name.toStdString());
    saveGalleryPicture(name);
    const QImage picture(galleryFile(name));
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() - 4);
    if (brightness == Brightness::dark) {
      EXPECT_LT(middle.lightness(), 128) << name.toStdString();
    } else {
      EXPECT_GT(middle.lightness(), 128) << name.toStdString();
    }
  }
  ~ScreensGalleryTest() override { zorpa_components::setDefaultDateLocale(QLocale()); }
  // Month names as the signed-in shell shows them for the chosen language.
  static void useDateLocaleOf(const Look &look) {
    zorpa_components::setDefaultDateLocale(QLocale(QString::fromLatin1(look.locale)));
  }
  void addSampleRecordings(int count) {
    const QStringList texts = {
        "Bitte schick mir die Unterlagen bis Freitag.",
        "Termin mit dem Team am Dienstag um zehn Uhr, danach Mittagessen in der Kantine und "
        "anschließend die Besprechung der Quartalszahlen.",
        "Einkaufsliste: Milch, Brot, Kaffee.",
    };
    for (int i = 0; i < count; ++i) {
      addRecording(texts[i % texts.size()] + QStringLiteral(" (%1)").arg(i + 1));
    }
  }
};

TEST_F(ScreensGalleryTest, HomeInBothLayouts) {
  addSampleRecordings(4);
  for (const Look &look : kLooks) {
    changeSettings({.homePageType = lorvo_db::HomePageType::expanded});
    auto *home = static_cast<HomePage *>(
        mount([](QWidget *parent) { return new HomePage(parent); }, look.brightness, look.locale));
    ASSERT_TRUE(waitUntil([&] { return home->list() && home->list()->rowCount() == 4; }));
    capture("home_full_" + look.suffix(), look.brightness);

    changeSettings({.homePageType = lorvo_db::HomePageType::small});
    settle();
    app->resize(320, 120);
    capture("home_compact_" + look.suffix(), look.brightness);
  }
}

// The home and history pages while a recording runs, in light and dark. The record bar on the
// screen, where the level views repainted only what changed over what they showed before, looks
// as the page painted whole, and the level history's background as what the bar stands on.
TEST_F(ScreensGalleryTest, HomeAndHistoryWhileRecording) {
  hearALevelChangingAtEveryReading();
  changeSettings({.homePageType = lorvo_db::HomePageType::expanded});
  const auto recordButton = [&] { return find<AudioRecordButton>("recordButton"); };
  struct Page {
    const char *name;
    std::function<QWidget *(QWidget *)> build;
  };
  const std::vector<Page> pages = {
      {"home", [](QWidget *parent) { return new HomePage(parent); }},
      {"history", [](QWidget *parent) { return new HistoryPage(parent); }},
  };
  for (const Page &page : pages) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
      const Look look{brightness, "de"};
      const QString name = QStringLiteral("%1_recording_%2").arg(page.name).arg(look.suffix());
      SCOPED_TRACE(name.toStdString());
      mount(page.build, brightness, look.locale);
      ASSERT_NE(recordButton(), nullptr);
      if (!recordButton()->showsRecording()) {
        click(recordButton());
      }
      ASSERT_TRUE(waitUntil([&] { return recordButton() && recordButton()->showsRecording(); }));
      for (int step = 0; step < 3 * 40; ++step) {
        clock->advance(25ms);
        drainEvents();
      }
      QWidget *history = find("amplitudeHistory");
      ASSERT_NE(history, nullptr);
      capture(name, brightness);
      QWidget *bar = find("recordingContainer");
      const QRect area(bar->mapTo(app.get(), QPoint()), bar->size());
      const QImage whole = app->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
      QImage onScreen;
      EXPECT_TRUE(waitUntil([&] {
        onScreen = app->screen()
                       ->grabWindow(app->winId(), area.x(), area.y(), area.width(), area.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
        return onScreen == whole;
      })) << "the record bar on the screen differs from the page painted whole";
      onScreen.save(galleryFile(name + QStringLiteral("_bar_on_screen")));
      // The history's top left corner, above its bars, and the bar's margin just above it.
      const QPoint corner = history->mapTo(bar, QPoint());
      EXPECT_EQ(onScreen.pixelColor(corner), onScreen.pixelColor(corner - QPoint(0, 2)));
    }
  }
}

TEST_F(ScreensGalleryTest, HistoryEmptyAndWithTwoHundredRows) {
  for (const Look &look : kLooks) {
    mount([](QWidget *parent) { return new HistoryPage(parent); }, look.brightness, look.locale);
    capture("history_empty_" + look.suffix(), look.brightness);
  }
  std::vector<lorvo_db::Recording> rows;
  for (int i = 0; i < 200; ++i) {
    lorvo_db::Recording row;
    row.id = lorvo_db::RecordingId::generate();
    row.generatedText =
        QStringLiteral("Diktat %1: ").arg(i + 1) + QStringLiteral("ein Satz ").repeated(1 + i % 5);
    row.createdAt = QDateTime(QDate(2025, 2, 3), QTime(14, 7));
    rows.push_back(row);
  }
  for (const Look &look : kLooks) {
    auto *page = static_cast<HistoryPage *>(mount(
        [](QWidget *parent) { return new HistoryPage(parent); }, look.brightness, look.locale));
    page->list()->setRecordings(rows);
    drainEvents();
    ASSERT_EQ(page->list()->rowCount(), 200);
    saveGalleryPicture("history_200_" + look.suffix());
    EXPECT_FALSE(QImage(galleryFile("history_200_" + look.suffix())).isNull());
  }
}

TEST_F(ScreensGalleryTest, RecordingDetailsWithTheTrainingForm) {
  const auto recording = addRecording("Bitte schick mir die Unterlagen bis Freitag.",
                                      QString("Bitte schick mir die Unterlagen bis Freitag!"));
  for (const Look &look : kLooks) {
    useDateLocaleOf(look);
    mount([](QWidget *parent) { return new RecordingDetailsPage(parent); }, look.brightness,
          look.locale);
    runTask(details->loadRecording(recording.id));
    ASSERT_TRUE(waitUntil([&] { return find("audioPlayer") != nullptr; }));
    capture("recording_details_" + look.suffix(), look.brightness);
  }
}

} // namespace
} // namespace lorvo_app::testing
