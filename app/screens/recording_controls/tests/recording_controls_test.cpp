#include "screen_fixture.h"

#include "screens/recording_controls/amplitude_history.h"
#include "screens/recording_controls/audio_record_button.h"
#include "screens/recording_controls/audio_record_status_container.h"
#include "screens/recording_controls/recording_container.h"
#include "screens/recording_controls/recording_time_display.h"
#include "screens/recording_controls/rotation_widget_container.h"

#include "zorpa_components/themes.h"

#include "testing/contrast.h"

#include <QImage>
#include <QLabel>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace lorvo_app::testing {
namespace {

using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

std::vector<double> ramp(int count) {
  std::vector<double> levels;
  for (int i = 0; i < count; ++i) {
    levels.push_back(double(i) / count);
  }
  return levels;
}

TEST(AmplitudeListTest, TheNewestLevelIsInTheLastSlotAndSlotsFillFromTheRight) {
  struct Case {
    const char *name;
    std::optional<std::vector<double>> levels;
    int emptySlots;
    std::optional<double> lastSlot;
    std::optional<double> firstFilled;
  };
  const std::vector<double> thirty = ramp(30);
  const std::vector<double> many = ramp(250);
  const std::vector<Case> cases = {
      {"no list yet", std::nullopt, 100, std::nullopt, std::nullopt},
      {"an empty list", std::vector<double>{}, 100, std::nullopt, std::nullopt},
      {"30 levels", thirty, 70, thirty.back(), thirty.front()},
      {"exactly 100", ramp(100), 0, ramp(100).back(), 0.0},
      {"250 levels: the last 100", many, 0, many.back(), many[150]},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto bars = generateAmplitudeList(c.levels);
    ASSERT_EQ(bars.size(), 100u);
    int empty = 0;
    while (empty < 100 && !bars[std::size_t(empty)]) {
      ++empty;
    }
    EXPECT_EQ(empty, c.emptySlots) << "empty bars are all on the left";
    EXPECT_EQ(std::count(bars.begin(), bars.end(), std::nullopt), c.emptySlots);
    EXPECT_EQ(bars.back(), c.lastSlot);
    if (c.firstFilled) {
      EXPECT_EQ(bars[std::size_t(empty)], c.firstFilled);
    }
  }
}

TEST(AmplitudeListTest, BarHeightsAreClampedBetweenTwoAndTwentyFour) {
  struct Case {
    std::optional<double> level;
    double height;
  };
  for (const Case &c : std::vector<Case>{
           {std::nullopt, 2}, {0.0, 2}, {0.05, 2}, {0.5, 10}, {1.0, 20}, {1.3, 24}, {5.0, 24}}) {
    SCOPED_TRACE(c.level ? *c.level : -1);
    EXPECT_DOUBLE_EQ(AmplitudeHistory::barHeight(c.level), c.height);
  }
  EXPECT_EQ(AmplitudeHistory::barColor(std::nullopt, zorpa_components::Brightness::dark),
            zorpa_components::colors::grey500);
  EXPECT_EQ(AmplitudeHistory::barColor(0.5, zorpa_components::Brightness::dark), QColor(Qt::white));
  EXPECT_EQ(AmplitudeHistory::barColor(0.5, zorpa_components::Brightness::light),
            QColor(Qt::black));
}

// A change of the bars repaints only the columns of the slots that changed, whole pixels around
// them even where a slot is not a whole number of pixels wide. Painted there over what it showed
// before, the history looks as if painted whole; on its surface's colour, as the transparent
// history does over that colour.
TEST(AmplitudeHistoryTest, RepaintsTheChangedSlotsAndLooksAsOnItsSurface) {
  using Levels = zorpa_utils::DataSubject<std::optional<std::vector<double>>>;
  using zorpa_components::Brightness;
  struct Case {
    const char *name;
    Brightness brightness;
    int width;
    std::vector<double> after;
    QRegion changed;
  };
  // Before: 0.5 and 0.6 in the last two slots.
  const std::vector<Case> cases = {
      {"the same levels", Brightness::light, 300, {0.5, 0.6}, QRegion()},
      {"one more level shifts the bars",
       Brightness::light,
       300,
       {0.5, 0.6, 0.9},
       QRegion(291, 0, 9, 24)},
      {"slots of 2.5 pixels", Brightness::dark, 250, {0.5, 0.6, 0.9}, QRegion(242, 0, 8, 24)},
      {"only the newest level changes", Brightness::dark, 250, {0.5, 1.0}, QRegion(247, 0, 3, 24)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QColor> page = surfaceColor(RecordBarSurface::page, c.brightness);
    ASSERT_TRUE(page);
    Levels levels(std::vector<double>{0.5, 0.6});
    AmplitudeHistory opaque(levels, c.brightness, page);
    AmplitudeHistory transparent(levels, c.brightness);
    opaque.resize(c.width, AmplitudeHistory::kHeight);
    transparent.resize(c.width, AmplitudeHistory::kHeight);
    EXPECT_TRUE(opaque.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(transparent.testAttribute(Qt::WA_OpaquePaintEvent));
    drainEvents();
    const auto whole = [&](AmplitudeHistory &history) {
      QImage image(history.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(*page);
      history.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
      return image;
    };
    QImage shown = whole(opaque);
    const auto before = opaque.shownSlots();
    levels.add(c.after);
    drainEvents();
    const QRegion changed =
        AmplitudeHistory::changedColumns(before, opaque.shownSlots(), opaque.width());
    EXPECT_EQ(changed, c.changed);
    if (!changed.isEmpty()) {
      // render() puts the top left of the region at the offset given.
      opaque.render(&shown, changed.boundingRect().topLeft(), changed, QWidget::RenderFlags());
    }
    EXPECT_TRUE(shown == whole(opaque)) << "a repaint of the changed columns shows all changes";
    EXPECT_TRUE(whole(opaque) == whole(transparent)) << "the same as on the surface";
  }
  EXPECT_EQ(surfaceColor(RecordBarSurface::unknown, Brightness::light), std::nullopt);
  EXPECT_EQ(surfaceColor(RecordBarSurface::card, Brightness::dark),
            zorpa_components::darkMaterialTheme().cardTheme.color);
}

TEST(RecordingTimeTest, MinutesAndSecondsRoundDownAndPadToTwoDigits) {
  struct Case {
    std::chrono::microseconds elapsed;
    const char *text;
  };
  for (const Case &c : std::vector<Case>{
           {0us, "00:00"},
           {9s, "00:09"},
           {59s + 999999us, "00:59"},
           {60s, "01:00"},
           {1h + 5min + 7s, "65:07"},
           {100min + 1s, "100:01"},
       }) {
    EXPECT_EQ(formatRecordingTime(c.elapsed), QString::fromLatin1(c.text));
  }
}

// The icons of the record bar read on what they stand on, in both brightnesses: the time dot on
// the page, the history icon on its half-transparent button, the record button's icon on its
// fill.
TEST(RecordBarColours, TheIconsReadOnTheirBackgrounds) {
  using zorpa_components::Brightness;
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    const auto themes = zorpa_components::ThemeSet::forBrightness(brightness);
    const QColor historyIcon = brightness == Brightness::dark ? Qt::white : Qt::black;
    for (const QColor &page :
         {themes.cupertino->scaffoldBackgroundColor, themes.designKit->background}) {
      struct Pair {
        std::string what;
        QColor icon;
        QColor background;
      };
      const std::vector<Pair> pairs{
          {"recording dot", RecordingTimeDisplay::dotColorFor(true, brightness), page},
          {"resting dot", RecordingTimeDisplay::dotColorFor(false, brightness), page},
          {"history icon", historyIcon,
           testing_support::over(RecordingContainer::historyButtonBackground(brightness), page)},
          {"record button icon recording", Qt::white,
           testing_support::over(AudioRecordButton::backgroundFor(true), page)},
          {"record button icon resting", Qt::white,
           testing_support::over(AudioRecordButton::backgroundFor(false), page)}};
      // The record button is fixed as a white icon on green at 70 % or red at 30 % opacity;
      // over a light page both stay below the bar. They are listed so that a change that mends
      // them shows up here and the entry goes.
      const std::set<std::string> belowTheBar =
          brightness == Brightness::light
              ? std::set<std::string>{"record button icon recording", "record button icon resting"}
              : std::set<std::string>{};
      for (const Pair &pair : pairs) {
        const double ratio = testing_support::contrast(pair.icon, pair.background);
        const std::string shown = pair.what + ": " + pair.icon.name().toStdString() + " on " +
                                  pair.background.name().toStdString();
        if (belowTheBar.count(pair.what) != 0) {
          EXPECT_LT(ratio, testing_support::kLargeTextOrIconContrast)
              << "now readable, no longer an exception: " << shown;
        } else {
          EXPECT_GE(ratio, testing_support::kLargeTextOrIconContrast) << shown;
        }
      }
    }
  }
}

// Counts the paint events of the widgets of each object name, whichever instance gets them, and
// of each widget on its own.
class PaintCounter : public QObject {
public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int of(const QString &name) const {
    auto it = paints_.find(name);
    return it == paints_.end() ? 0 : it->second;
  }
  std::string summary() const {
    std::string text;
    for (const auto &[name, count] : paints_) {
      text += (name.isEmpty() ? QStringLiteral("<unnamed>") : name).toStdString() + " " +
              std::to_string(count) + ", ";
    }
    return text;
  }
  int all() const {
    int sum = 0;
    for (const auto &[name, count] : paints_) {
      sum += count;
    }
    return sum;
  }
  // The widget that got the most paints, leaving out those named in `except`, with its count.
  std::pair<QString, int> busiestBut(const std::set<QString> &except) const {
    std::pair<QString, int> busiest{QString(), 0};
    for (const auto &[widget, paints] : perWidget_) {
      if (except.count(paints.first) == 0 && paints.second > busiest.second) {
        busiest = paints;
      }
    }
    return busiest;
  }
  void reset() {
    paints_.clear();
    perWidget_.clear();
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint) {
      ++paints_[watched->objectName()];
      auto &paints = perWidget_[watched];
      paints.first = watched->objectName().isEmpty()
                         ? QString::fromLatin1(watched->metaObject()->className())
                         : watched->objectName();
      ++paints.second;
    }
    return false;
  }

private:
  std::map<QString, int> paints_;
  // A widget's name (or class, if it has none) when last painted and its paints; the pointer is
  // only a key.
  std::map<const QObject *, std::pair<QString, int>> perWidget_;
};

class RecordBarTest : public ScreenTest {
protected:
  RecordingContainer *mountBar(bool historyButton = false) {
    return static_cast<RecordingContainer *>(mount([&](QWidget *parent) {
      return new RecordingContainer(historyButton, RecordBarSurface::page, parent);
    }));
  }
  QString statusText() const {
    auto *label = find<QLabel>("recordingStatusText");
    return label ? label->text() : QStringLiteral("<none>");
  }
  AudioRecordButton *button() const { return find<AudioRecordButton>("recordButton"); }
};

TEST_F(RecordBarTest, IdleShowsTheInstructionWithTheConfiguredHotkey) {
  mountBar();
  auto *instruction = find<QLabel>("recordingInstructionText");
  ASSERT_NE(instruction, nullptr);
  EXPECT_EQ(instruction->text(),
            "Klicke den Aufnahme-Button oder halte Super (Rechts) gedrückt, um "
            "die Transkription starten");
  EXPECT_EQ(find("amplitudeHistory"), nullptr);
  EXPECT_EQ(button()->options().tooltipText, "Aufnahme starten");
  EXPECT_FALSE(button()->showsRecording());
  EXPECT_EQ(button()->levelMeter(), nullptr);
  EXPECT_EQ(find("historyButton"), nullptr) << "only the compact layout has it";

  changeSettings({.hotkeys = std::vector<lorvo_db::LogicalKeyId>{lorvo_db::kRightCommandKey,
                                                                 lorvo_db::LogicalKeyId('a')}});
  settle();
  EXPECT_EQ(
      find<QLabel>("recordingInstructionText")->text(),
      "Klicke den Aufnahme-Button oder halte Super (Rechts) + A gedrückt, um die Transkription "
      "starten");
}

// The status area standing on its own (built before it is placed, then shown while the
// appearance changes) keeps its texts in the colour of the shown brightness, and its level history
// paints the page's colour of that brightness.
TEST_F(RecordBarTest, TheStatusAreaFollowsTheBrightnessWhileShown) {
  mount([&](QWidget *parent) {
    return new AudioRecordStatusContainer(false, dictation->controller(),
                                          zorpa_components::Brightness::dark,
                                          RecordBarSurface::page, parent);
  });
  const auto textColour = [&](const QString &name) {
    auto *label = find<QLabel>(name);
    return label ? label->palette().color(QPalette::WindowText) : QColor();
  };
  struct Step {
    zorpa_components::Brightness brightness;
    QColor instruction;
    QColor error;
  };
  const Step steps[] = {{zorpa_components::Brightness::light, Qt::black, QColor(0xFFC62828)},
                        {zorpa_components::Brightness::dark, Qt::white, QColor(0xFFF87171)},
                        {zorpa_components::Brightness::light, Qt::black, QColor(0xFFC62828)}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.brightness == zorpa_components::Brightness::dark ? "dark" : "light");
    dictation->controller().status.add(DictationRecordingStatus::initial);
    app->setBrightness(step.brightness);
    settle();
    EXPECT_EQ(textColour("recordingInstructionText"), step.instruction);
    dictation->controller().status.add(DictationRecordingStatus::error);
    settle();
    EXPECT_EQ(textColour("recordingStatusText"), step.error);
    auto *history = find<AmplitudeHistory>("amplitudeHistory");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->background(), zorpa_components::ThemeSet::forBrightness(step.brightness)
                                         .cupertino->scaffoldBackgroundColor);
    EXPECT_TRUE(history->testAttribute(Qt::WA_OpaquePaintEvent));
  }
}

TEST_F(RecordBarTest, AButtonDictationShowsItsCourseAndStoresTheRow) {
  mountBar();
  click(button());
  ASSERT_TRUE(waitUntil([&] { return button() && button()->showsRecording(); }));
  EXPECT_EQ(button()->options().tooltipText, "Aufnahme stoppen");
  EXPECT_NE(button()->levelMeter(), nullptr) << "the level meter shows while recording";
  EXPECT_EQ(statusText(), "Aufnahme läuft...");
  auto *time = find<RecordingTimeDisplay>("recordingTime");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->dotColor(), zorpa_components::colors::red500);

  advance(1200ms);
  EXPECT_EQ(find<RecordingTimeDisplay>("recordingTime")->text(), "00:01");
  auto *history = find<AmplitudeHistory>("amplitudeHistory");
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->shownSlots().back().has_value()) << "levels arrive every 75 ms";

  click(button());
  advance(DictationRecordingController::kStopPause);
  ASSERT_TRUE(waitUntil([&] {
    return dictation->controller().status.value() == DictationRecordingStatus::finished;
  }));
  settle();
  EXPECT_EQ(statusText(), "Aufnahme beendet");
  EXPECT_FALSE(button()->showsRecording());
  EXPECT_EQ(find<RecordingTimeDisplay>("recordingTime")->dotColor(),
            RecordingTimeDisplay::dotColorFor(false, zorpa_components::Brightness::light));
  ASSERT_TRUE(waitUntil([&] { return storedRecordings().size() == 1; }));
  EXPECT_EQ(storedRecordings().front().generatedText, "Guten Morgen");
}

// While recording, the record bar repaints what changed and nothing else: the level meter and the
// level history at most once per level reading (75 ms), and only when what they show changed;
// the time once a second. The time display wakes the program once a second, not on every frame.
TEST_F(RecordBarTest, ARecordingRepaintsOnlyWhatChanged) {
  hearALevelChangingAtEveryReading();
  mountBar();
  click(button());
  ASSERT_TRUE(waitUntil([&] { return button() && button()->showsRecording(); }));
  advance(1000ms);
  drainEvents();
  ASSERT_NE(find("lorvoAudioVuMeter"), nullptr);
  ASSERT_TRUE(find("lorvoAudioVuMeter")->isVisible());

  constexpr int kSeconds = 10;
  const int readings = kSeconds * 1000 / 75 + 1;
  PaintCounter paints;
  const std::size_t firedBefore = clock->firedTimers();
  for (int step = 0; step < kSeconds * 40; ++step) {
    advance(25ms); // finer than the readings, so that a repaint could happen between any two
    drainEvents();
  }
  const std::size_t wakeUps = clock->firedTimers() - firedBefore;
  std::printf("per second of recording: %.1f wake-ups, %.1f paints in the record bar (level meter "
              "%.1f, level history %.1f, time %.1f)\n",
              double(wakeUps) / kSeconds, double(paints.all()) / kSeconds,
              double(paints.of("lorvoAudioVuMeter")) / kSeconds,
              double(paints.of("amplitudeHistory")) / kSeconds,
              double(paints.of("recordingTimeText")) / kSeconds);
  std::printf("paints in %d s: %s\n", kSeconds, paints.summary().c_str());
  EXPECT_LE(paints.of("lorvoAudioVuMeter"), readings);
  EXPECT_GE(paints.of("lorvoAudioVuMeter"), readings / 2) << "the meter follows the level";
  EXPECT_LE(paints.of("amplitudeHistory"), readings);
  EXPECT_GE(paints.of("amplitudeHistory"), readings / 2) << "the history follows the levels";
  EXPECT_GE(paints.of("recordingTimeText"), kSeconds - 1);
  EXPECT_LE(paints.of("recordingTimeText"), kSeconds + 1);
  // The level views paint their own background: what lies behind them repaints only with the
  // time's text, once a second. The microphone drawn over the meter repaints with the meter where
  // the meter's change lies under it.
  EXPECT_LE(paints.of("recordButtonIcon"), paints.of("lorvoAudioVuMeter"));
  const auto [busiest, busiestPaints] =
      paints.busiestBut({"lorvoAudioVuMeter", "recordButtonIcon", "amplitudeHistory"});
  EXPECT_LE(busiestPaints, kSeconds + 1)
      << busiest.toStdString() << " repaints with the levels; " << paints.summary();
  // The recorder's level readings, the time's seconds, and nothing on every frame.
  EXPECT_LE(wakeUps, std::size_t(readings + kSeconds + 2));
  const auto &stopwatch = dictation->controller().dictationController().stopwatch();
  EXPECT_EQ(find<RecordingTimeDisplay>("recordingTime")->text(),
            formatRecordingTime(stopwatch.elapsed()));

  // A steady level: once the 100 bars hold it (the smoothing settles within about 60 readings),
  // neither view has anything new to show.
  // A square wave: every window of a reading holds the same samples but for their order.
  recorders->setInput(platform::SimulatedAudioInput(
      [](std::int64_t index) { return std::int16_t((index / 20) % 2 == 0 ? 3000 : -3000); },
      16000));
  advance(15s);
  drainEvents();
  paints.reset();

  for (int step = 0; step < 5 * 40; ++step) {
    advance(25ms);
    drainEvents();
  }
  EXPECT_EQ(paints.of("lorvoAudioVuMeter"), 0) << paints.summary();
  EXPECT_EQ(paints.of("amplitudeHistory"), 0) << paints.summary();
  EXPECT_GE(paints.of("recordingTimeText"), 4);
  EXPECT_LE(paints.busiestBut({}).second, 5 + 1) << paints.summary();
  EXPECT_EQ(find<RecordingTimeDisplay>("recordingTime")->text(),
            formatRecordingTime(stopwatch.elapsed()));
}

TEST_F(RecordBarTest, ATooShortRecordingExplainsItselfWhenTapped) {
  mountBar();
  click(button());
  ASSERT_TRUE(waitUntil([&] { return button() && button()->showsRecording(); }));
  advance(100ms);
  click(button());
  ASSERT_TRUE(waitUntil(
      [&] { return dictation->controller().status.value() == DictationRecordingStatus::error; }));
  settle();
  EXPECT_EQ(statusText(), "Fehler bei der Aufnahme");
  click(find("recordingErrorButton"));
  advance(500ms);
  auto *message = find<QLabel>("infoModalMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(),
            "Die Aufnahme war zu kurz. Bitte versuche es erneut und sprich etwas länger.");
  EXPECT_EQ(recordingErrorMessage(nullptr),
            "Ein unbekannter Fehler ist aufgetreten. Bitte versuche es erneut.");
}

TEST_F(RecordBarTest, TheConvertingStatusTurnsItsArrowEveryTwoSeconds) {
  mountBar();
  dictation->controller().status.add(DictationRecordingStatus::converting);
  settle();
  auto *turning = find<RotationWidgetContainer>("convertingIndicator");
  ASSERT_NE(turning, nullptr);
  EXPECT_TRUE(turning->isTurning());
  advance(500ms);
  EXPECT_NEAR(turning->angle(), 90, 10);
  advance(1500ms);
  EXPECT_LT(turning->angle(), 20) << "one whole turn in 2 s";
  dictation->controller().status.add(DictationRecordingStatus::loadingData);
  settle();
  EXPECT_EQ(statusText(), "loadingData");
}

TEST_F(RecordBarTest, TheCompactHistoryButtonOpensTheHistoryInTheLargeWindow) {
  mountBar(true);
  auto *history = find("historyButton");
  ASSERT_NE(history, nullptr);
  windowUtils->sizes.clear();
  click(history);
  EXPECT_EQ(navigation->state.value(), NavigationState{HistoryNavigationState{}});
  ASSERT_FALSE(navigation->history().empty());
  EXPECT_EQ(navigation->history().back(), NavigationState{HistoryNavigationState{}});
  drainEvents();
  ASSERT_FALSE(windowUtils->sizes.empty());
  EXPECT_EQ(windowUtils->sizes.back(), QSize(450, 600));
}

// No blur is drawn behind a toast here: over a running recording in the compact window (the bars,
// the timer and the green record button beneath), the toast shows exactly as over a flat fill,
// and its title and subtitle read at 4.5:1 on its own background, in both brightnesses.
TEST_F(RecordBarTest, AToastOverTheRecordBarHidesWhatIsBeneathAndItsTextsRead) {
  using zorpa_components::Brightness;
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    mount(
        [&](QWidget *parent) {
          return new RecordingContainer(false, RecordBarSurface::page, parent);
        },
        brightness);
    app->resize(320, 120);
    click(button());
    ASSERT_TRUE(waitUntil([&] { return button() && button()->showsRecording(); }));
    advance(1200ms);
    zorpa_components::ToastBuilder::showSimpleToast(
        button(), QStringLiteral("Error during recording"),
        QStringLiteral("Exception: Failed to create transcript: Unauthorized"));
    advance(500ms);
    drainEvents();
    ASSERT_EQ(pageToasts->toasts().size(), 1u);
    zorpa_components::GlassyToast *toast = pageToasts->toasts().front();
    const QRect toastArea(toast->mapTo(app.get(), QPoint(0, 0)), toast->size());
    const QRect buttonArea(button()->mapTo(app.get(), QPoint(0, 0)), button()->size());
    ASSERT_TRUE(toastArea.intersects(buttonArea)) << "the toast lies over the record bar";

    const QImage shown = app->grab(toastArea).toImage().convertToFormat(QImage::Format_RGB32);
    QImage flat(toast->size(), QImage::Format_RGB32);
    flat.fill(Qt::magenta);
    toast->render(&flat);
    // Inside the rounded corners every pixel is the toast's own.
    const int inset = int(toast->style().radius);
    int differing = 0;
    for (int y = inset; y < toast->height() - inset; ++y) {
      for (int x = inset; x < toast->width() - inset; ++x) {
        const QColor a = shown.pixelColor(x, y);
        const QColor b = flat.pixelColor(x, y);
        differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                 std::abs(a.blue() - b.blue()) >
                             12
                         ? 1
                         : 0;
      }
    }
    EXPECT_EQ(differing, 0) << "the record bar shows through the toast";

    // Left of the icon, halfway down: the toast's background as shown.
    const QColor background = shown.pixelColor(7, toast->height() / 2);
    EXPECT_EQ(background, toast->style().background);
    EXPECT_GE(testing_support::contrast(toast->style().titleColor, background),
              testing_support::kBodyTextContrast);
    EXPECT_GE(testing_support::contrast(toast->style().subtitleColor, background),
              testing_support::kBodyTextContrast);

    toast->dismiss();
    click(button());
    advance(DictationRecordingController::kStopPause);
    ASSERT_TRUE(waitUntil([&] {
      const auto status = dictation->controller().status.value();
      return status == DictationRecordingStatus::finished ||
             status == DictationRecordingStatus::error;
    }));
    settle();
  }
}

} // namespace
} // namespace lorvo_app::testing
