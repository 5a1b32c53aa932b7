/*
 * Shared fixture for the recording-control screen tests. The constructor fills in the details
 * services from the fixture's fakes. mount creates the blocs on its first call and then builds a
 * fresh App whose page host sits inside the bloc providers and a toast root. Helpers drive the
 * pointer, add database rows that come with a silent WAVE file on disk, feed a simulated
 * microphone and record a dictation with the button. settle() alternates event draining with
 * database round trips so pending work is delivered. idleWakeUps counts timer activity over a
 * span, and saveGalleryPicture writes a screenshot of the app.
 */
#include "screen_fixture.h"

#include <QCursor>
#include <QScreen>

#include "zorpa_components/kit_locale.h"
#include "zorpa_utils/bloc_definer.h"
#include "zorpa_utils/multi_bloc_provider.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QVBoxLayout>
#include <QtEndian>

#include <cmath>

namespace lorvo_app::testing {

using testing_support::drainEvents;
using testing_support::runTask;

namespace {

// 16-bit mono PCM WAVE of `seconds` of silence at 8 kHz.
QByteArray silentWave(int seconds) {
  const quint32 rate = 8000;
  // Two bytes per sample at 8000 samples a second; for example, 5 s gives 80000 data bytes.
  const quint32 dataSize = rate * 2 * quint32(seconds);
  QByteArray bytes;
  auto put32 = [&](quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
  };
  auto put16 = [&](quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
  };
  bytes.append("RIFF");
  // The RIFF size counts everything after these first 8 bytes: "WAVE", the 24-byte fmt chunk and
  // the 8-byte data header make 36, plus the data.
  put32(36 + dataSize);
  bytes.append("WAVEfmt ");
  // fmt chunk of 16 bytes: PCM format 1, one channel, the rate, a byte rate of rate * 2, a block
  // align of 2 and 16 bits per sample.
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  bytes.append("data");
  put32(dataSize);
  // Zero samples are silence in 16-bit PCM.
  bytes.append(QByteArray(int(dataSize), '\0'));
  return bytes;
}

} // namespace

ScreenTest::ScreenTest() {
  // These must be filled before the first mount, because mount builds the details bloc from
  // detailsServices.
  detailsServices.database = database;
  detailsServices.backend = backendBloc;
  detailsServices.fileStore = fileStore;
  detailsServices.fileDialog = fileDialog;
}

ScreenTest::~ScreenTest() {
  // The app goes first, and its queued deletions are drained while the other fixture members still
  // exist.
  app.reset();
  drainEvents();
}

QWidget *ScreenTest::mount(const std::function<QWidget *(QWidget *parent)> &build,
                           zorpa_components::Brightness brightness, const QString &locale) {
  // The blocs are made only on the first mount; a later mount in the same test reuses them,
  // together with the state they hold.
  if (!dictation) {
    dictation = makeBloc();
    navigation = std::make_shared<NavigationBloc>(settingsBloc, windowUtils);
    details = std::make_shared<RecordingDetailsBloc>(detailsServices);
    permission = std::make_shared<PermissionBloc>(permissionAnswers);
    user = std::make_shared<UserBloc>(backendBloc);
  }
  // The previous app is destroyed and its events drained before the new one is built.
  app.reset();
  drainEvents();
  app = std::make_unique<zorpa_components::App>(
      QString(), brightness,
      [this] {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("testPageHost"));
        // host is set inside this page builder, and the built widget is added to host once the app
        // is shown.
        host = page;
        new QVBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        auto *providers = new zorpa_utils::MultiBlocProvider(
            {zorpa_utils::BlocDefiner<lorvo_db::AppSettingsBloc>(settingsBloc),
             zorpa_utils::BlocDefiner<PermissionBloc>(permission),
             zorpa_utils::BlocDefiner<UserBloc>(user),
             zorpa_utils::BlocDefiner<NavigationBloc>(navigation),
             zorpa_utils::BlocDefiner<DictationBloc>(dictation),
             zorpa_utils::BlocDefiner<RecordingDetailsBloc>(details)},
            page);
        pageToasts = new zorpa_components::ToastRoot(providers);
        return pageToasts;
      },
      zorpa_components::KitLocale::parse(locale));
  // 450x600 is the size the app starts with before the widget is built into it.
  app->resize(450, 600);
  app->show();
  drainEvents();
  QWidget *built = build(host);
  host->layout()->addWidget(built);
  built->show();
  settle();
  return built;
}

lorvo_db::Recording ScreenTest::addRecording(const QString &generatedText,
                                             std::optional<QString> editedText) {
  // Each row gets a new id, a fixed 5234 ms duration and the given generated text.
  const lorvo_db::RecordingId id = lorvo_db::RecordingId::generate();
  auto companion = lorvo_db::RecordingsTableCompanion::insert(
      lorvo_db::CloudRecordingId{id.id}, session.id, QStringLiteral("whisper-test"), generatedText,
      lorvo_db::RecordingFileType::aacLc, std::chrono::milliseconds(5234), id);
  lorvo_db::Recording row = runTask(database->recordingsDao().insertRecording(companion));
  if (editedText) {
    lorvo_db::RecordingsTableCompanion edit;
    edit.id = id;
    edit.editedText = editedText;
    runTask(database->recordingsDao().updateRecording(edit));
    // With edited text, the row is updated and read back, so the returned row carries the edit.
    row = *runTask(database->recordingsDao().getRecording(id));
  }
  QFile file(recordingFilePath(row));
  // A file that fails to open is reported without stopping the test.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(silentWave(5));
  file.close();
  settle();
  return row;
}

QString ScreenTest::recordingFilePath(const lorvo_db::Recording &recording) const {
  return QString::fromStdString(
      fileStore->getRecordingPath(lorvo_db::RecordingExtension::fileReference(recording)));
}

void ScreenTest::hearALevelChangingAtEveryReading() {
  recorders->setInput(platform::SimulatedAudioInput(
      [](std::int64_t index) {
        // The amplitude steps every 1200 samples (75 ms at 16 kHz) and is never below 500. For
        // example, samples 0 to 1199 get 500, 1200 to 2399 get 8419, and 3600 to 4799 get 500 +
        // 23757 % 20000 = 4257.
        const double amplitude = 500 + double((index / 1200) * 7919 % 20000);
        // 0.157 radians per sample gives a sine that repeats about every 40 samples.
        return std::int16_t(amplitude * std::sin(double(index) * 0.157));
      },
      16000));
}

void ScreenTest::dictateWithButton() {
  click(find("recordButton"));
  // The method waits until recording has actually started, records for one second, stops, lets the
  // stop pause pass, and accepts either finished or error as the end.
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return dictation->controller().dictationController().isRecording.value(); }));
  settle();
  advance(std::chrono::seconds(1));
  click(find("recordButton"));
  advance(DictationRecordingController::kStopPause);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return dictation->controller().status.value() == DictationRecordingStatus::finished ||
           dictation->controller().status.value() == DictationRecordingStatus::error;
  }));
  settle();
}

void ScreenTest::click(QWidget *widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  drainEvents();
}

void ScreenTest::hover(QWidget *widget) {
  ASSERT_NE(widget, nullptr);
  // Hover follows the real pointer: onto the middle of what is shown of the widget.
  QCursor::setPos(widget->mapToGlobal(shownMiddle(widget)));
  drainEvents();
}

void ScreenTest::unhover(QWidget *widget) {
  ASSERT_NE(widget, nullptr);
  // The widget is only checked for null; the pointer is parked away from everything.
  parkPointer();
}

QPoint ScreenTest::shownMiddle(const QWidget *widget) {
  const QRect shown = widget->visibleRegion().boundingRect();
  // When none of the widget is visible, the middle of its whole rectangle is used instead.
  return shown.isEmpty() ? widget->rect().center() : shown.center();
}

void ScreenTest::parkPointer() {
  // Beyond the screens and every window, wherever they are.
  QRect windows = QGuiApplication::primaryScreen()->virtualGeometry();
  for (QWidget *window : QApplication::topLevelWidgets()) {
    windows |= window->frameGeometry();
  }
  // 100 pixels beyond the bottom right of the union of the screens and all windows, so no widget
  // lies under the pointer.
  QCursor::setPos(windows.bottomRight() + QPoint(100, 100));
  drainEvents();
}

void ScreenTest::settle() {
  // Watched queries run on the database's worker; a round trip through it lets every query
  // queued before it deliver.
  for (int i = 0; i < 3; ++i) {
    // Three rounds, so that work caused by one round's deliveries gets a round trip of its own;
    // the lookup of id "x" is only used for that round trip.
    drainEvents();
    runTask(database->recordingsDao().getRecording(lorvo_db::RecordingId{QStringLiteral("x")}));
  }
  drainEvents();
}

std::size_t ScreenTest::idleWakeUps(std::chrono::milliseconds span) {
  std::size_t wakeUps = 0;
  if (app) {
    // Each Qt timer on the app or its children with an interval no longer than the span is counted
    // once. For example, a 1000 ms timer over a 1000 ms span adds 1, whatever it fires. The fake
    // clock's timers that fire during the advance are added on top.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QList<QObject *> objects = app->findChildren<QObject *>();
    objects.append(app.get());
    for (QObject *object : objects) {
      for (const auto &timer : dispatcher->registeredTimers(object)) {
        if (std::chrono::milliseconds(timer.interval) <= span) {
          ++wakeUps;
        }
      }
    }
  }
  const std::size_t firedBefore = clock->firedTimers();
  advance(span);
  return wakeUps + (clock->firedTimers() - firedBefore);
}

void ScreenTest::saveGalleryPicture(const QString &name) {
  // Pictures go to gallery/<name>.png under LORVO_TEST_BINARY_DIR, or under the current directory
  // when that variable is empty or unset.
  const QByteArray base = qgetenv("LORVO_TEST_BINARY_DIR");
  const QString dir = (base.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(base)) +
                      QStringLiteral("/gallery");
  QDir().mkpath(dir);
  // Pending events are drained first, so the grab shows the latest layout and paints.
  drainEvents();
  const QImage picture = app->grab().toImage();
  EXPECT_FALSE(picture.isNull());
  EXPECT_TRUE(picture.save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
}

} // namespace lorvo_app::testing
