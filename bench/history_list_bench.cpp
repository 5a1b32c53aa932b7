// Opening the history with 10,000 recordings (the watched query's first result, the lazily built
// tiles and the first painted frame) and scrolling it frame by frame. Aim on this machine: the
// first frame within 100 ms, no scrolling frame over 16 ms ("max_frame_ms" counter).
//
// The reference, in the same run: a plain scroll area of the same window size holding a column
// of word-wrapped labels with the same texts (everything built up front), scrolled the same way.
// The program prints the ratio of the history's frames to it.
//
// Runs on Qt's offscreen platform: QT_QPA_PLATFORM=offscreen build/bin/lorvo_history_bench

#include "screens/history/history_sliver_list.h"

#include "blocs/dictation/dictation_bloc.h"
#include "engine/service_registry.h"
#include "lorvo_db/app_database.h"
#include "lorvo_db/app_settings_bloc.h"
#include "lorvo_db/db_utils.h"
#include "lorvo_db/recording_file_store.h"
#include "lorvo_db/sqlite_connection.h"
#include "platform/audio/simulated_audio_recorder.h"
#include "platform/preferences/simulated_preferences.h"
#include "zorpa_components/app.h"
#include "zorpa_utils/bloc_definer.h"
#include "zorpa_utils/io_file_store.h"
#include "zorpa_utils/multi_bloc_provider.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int kRows = 10'000;
// Enough labels for the reference's 2000 steps of 120 pixels to scroll without wrapping round
// more often than the history does.
constexpr int kReferenceRows = 3'000;

template <typename T> T await(QCoro::Task<T> &&task) {
  std::optional<T> result;
  auto done = [](QCoro::Task<T> inner, std::optional<T> &out) -> QCoro::Task<> {
    out = co_await std::move(inner);
  }(std::move(task), result);
  while (!result) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return std::move(*result);
}

// Row i's transcript: one to three lines.
std::string dictationText(int i) {
  std::string text = "Diktat " + std::to_string(i) + ": ";
  for (int words = 0; words < 5 + (i % 4) * 12; ++words) {
    text += "Wort ";
  }
  return text;
}

// A signed-in session's storage with kRows recordings of one to three lines each.
struct History {
  History() {
    engine::ServiceRegistry::global().install<platform::AudioRecorderPlatform>(
        std::make_shared<platform::SimulatedAudioRecorderPlatform>());
    auto connection =
        lorvo_db::DbUtils::openSqliteDatabase(QStringLiteral("bench_db"), folder.path());
    database = std::make_shared<lorvo_db::AppDatabase>(connection);
    session = await(database->appSessionsDao().insertAppSession({}));
    auto filling = connection->write({"recordings"}, [](lorvo_db::SqliteConnection &db) {
      lorvo_db::SqliteTransaction transaction(db);
      auto insert = db.prepare("INSERT INTO recordings (id, cloud_recording_id, session_id, model, "
                               "generated_text, status, file_type, duration) "
                               "VALUES (?, ?, 1, 'model', ?, 'waiting', 'aacLc', 2500)");
      for (int i = 0; i < kRows; ++i) {
        const std::string id = lorvo_db::RecordingId::generate().id.toStdString();
        insert.bindAll({id, id, dictationText(i)});
        insert.run();
        insert.reset();
      }
      transaction.commit();
      return true;
    });
    await(std::move(filling));
    fileStore = std::make_shared<lorvo_db::RecordingFileStore>(
        std::make_shared<zorpa_utils::IOFileStore>(folder.filePath("files").toStdString()));
    settings = std::make_shared<lorvo_db::AppSettingsBloc>(
        std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(
            "lorvo_app_settings_v1", std::make_shared<platform::SimulatedPreferences>()));
    dictation =
        std::make_shared<lorvo_app::DictationBloc>(database, session, settings, nullptr, fileStore);
  }

  // A shown kit root of 450 by 600 with the providers, ready for a list.
  std::unique_ptr<zorpa_components::App> makeWindow(QWidget **host) {
    auto app = std::make_unique<zorpa_components::App>(
        QString(), zorpa_components::Brightness::light, [this, host] {
          auto *page = new QWidget;
          new QVBoxLayout(page);
          page->layout()->setContentsMargins(0, 0, 0, 0);
          *host = page;
          return new zorpa_utils::MultiBlocProvider(
              {zorpa_utils::BlocDefiner<lorvo_app::DictationBloc>(dictation)}, page);
        });
    app->resize(450, 600);
    app->show();
    QCoreApplication::processEvents();
    return app;
  }

  QTemporaryDir folder;
  std::shared_ptr<lorvo_db::AppDatabase> database;
  lorvo_db::AppSession session;
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore;
  std::shared_ptr<lorvo_db::AppSettingsBloc> settings;
  std::shared_ptr<lorvo_app::DictationBloc> dictation;
};

History &history() {
  static History shared;
  return shared;
}

// From making the list to its first painted frame with all rows known.
void BM_HistoryFirstFrame(benchmark::State &state) {
  History &data = history();
  QWidget *host = nullptr;
  auto window = data.makeWindow(&host);
  for (auto _ : state) {
    auto *list = new lorvo_app::HistorySliverList(std::nullopt, host);
    host->layout()->addWidget(list);
    list->show();
    while (list->rowCount() < kRows) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const QPixmap frame = window->grab();
    benchmark::DoNotOptimize(frame);
    state.PauseTiming();
    delete list;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_HistoryFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// Scroll steps of 120 pixels (a wheel notch), each with the frame it paints, over the whole
// area and round again; the worst and the mean frame as counters.
void scrollFrames(benchmark::State &state, QAbstractScrollArea *area) {
  QScrollBar *bar = area->verticalScrollBar();
  double worst = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    if (bar->value() >= bar->maximum()) {
      bar->setValue(0);
    } else {
      bar->setValue(bar->value() + 120);
    }
    // The frame as the window shows it: painted into the window's backing store.
    area->viewport()->repaint();
    QCoreApplication::processEvents();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    worst = std::max(worst, ms);
  }
  state.counters["max_frame_ms"] = worst;
}

// The reference: the same texts as plain labels in a column, all built before the first step.
void BM_PlainLabelsScrollFrame(benchmark::State &state) {
  History &data = history();
  QWidget *host = nullptr;
  auto window = data.makeWindow(&host);
  auto *area = new QScrollArea(host);
  area->setWidgetResizable(true);
  auto *column = new QWidget;
  auto *layout = new QVBoxLayout(column);
  layout->setSpacing(10);
  for (int i = 0; i < kReferenceRows; ++i) {
    auto *label = new QLabel(QString::fromStdString(dictationText(i)));
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  area->setWidget(column);
  host->layout()->addWidget(area);
  area->show();
  QCoreApplication::processEvents();
  scrollFrames(state, area);
}
BENCHMARK(BM_PlainLabelsScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(2000);

// One scroll step of 120 pixels (a wheel notch) and the frame it paints, over the whole list.
void BM_HistoryScrollFrame(benchmark::State &state) {
  History &data = history();
  QWidget *host = nullptr;
  auto window = data.makeWindow(&host);
  auto *list = new lorvo_app::HistorySliverList(std::nullopt, host);
  host->layout()->addWidget(list);
  list->show();
  while (list->rowCount() < kRows) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  scrollFrames(state, list);
  state.counters["tiles_built"] = list->tilesBuilt();
}
BENCHMARK(BM_HistoryScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(2000);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("BM_HistoryScrollFrame", "BM_PlainLabelsScrollFrame",
                      "history scroll frame / plain labels, mean");
  reporter.printCounterRatio("BM_HistoryScrollFrame:max_frame_ms",
                             "BM_PlainLabelsScrollFrame:max_frame_ms",
                             "history scroll frame / plain labels, worst");
  benchmark::Shutdown();
  return 0;
}
