// Text delivery on the real X11 backends, into the field of a second process with a
// clipboard-history program running: the time from a clipboard paste call until the text is in
// the field, and typing speed in characters per second. Run inside the test session, e.g.
//   tools/with_test_session.sh env
//   TYPEFILL_TARGET_FIELD_HELPER=build/bin/typefill_target_field_helper \
//     TYPEFILL_CLIPBOARD_HISTORY_HELPER=build/bin/typefill_clipboard_history_helper \
//     build/bin/lorvo_delivery_bench
#include "x11_delivery_platform.h"
#include "x11_helpers.h"

#include "typefill_native/delivery_platform.h"
#include "typefill_native/typefill_plugin.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "platform/system_log/simulated_system_log_platform.h"

#include "testing/event_loop.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

struct Desktop {
  Desktop() : target(true) {
    platform = typefill_x11::x11DeliveryPlatform();
    typefill::TypefillPlugin::registerWith(engine.registrarForPlugin("TypefillPlugin"), platform);
    history.start("TYPEFILL_CLIPBOARD_HISTORY_HELPER", {}, "ready");
  }
  std::shared_ptr<typefill::DeliveryPlatform> platform;
  engine::ServiceRegistry services;
  engine::Engine engine{services};
  typefill_x11::HelperProcess history;
  typefill_x11::TargetField target;
};

Desktop *desktop = nullptr;

std::string textOf(const std::string &piece, std::size_t characters) {
  QString text;
  const QString unit = QString::fromStdString(piece);
  while (text.toUcs4().size() < qsizetype(characters)) {
    text += unit;
  }
  const QList<uint> ucs4 = text.toUcs4().mid(0, qsizetype(characters));
  return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData()), ucs4.size())
      .toStdString();
}

// `count` consecutive ideographs, none of which the keyboard map carries.
std::string ideographs(int count) {
  std::u32string text;
  for (int i = 0; i < count; ++i) {
    text += char32_t(U'\u4E00' + char32_t(i));
  }
  return QString::fromStdU32String(text).toStdString();
}

struct Delivered {
  double seconds = 0;     // from the call until the field holds the text
  double callSeconds = 0; // from the call until it answered
};

// Delivers and waits until the field announces the text's length.
Delivered deliverAndWait(const char *method, const std::string &text) {
  desktop->target.focus();
  desktop->target.clear();
  const std::size_t length = QString::fromStdString(text).size();
  engine::MethodChannel channel("typefill", desktop->engine.appMessenger());
  const auto start = std::chrono::steady_clock::now();
  auto reply = std::make_shared<std::optional<engine::MethodReply>>();
  auto answered = std::make_shared<std::chrono::steady_clock::time_point>();
  channel.invokeMethod(method, engine::ValueMap{{"text", text}},
                       [reply, answered](const engine::MethodReply &r) {
                         *reply = r;
                         *answered = std::chrono::steady_clock::now();
                       });
  const bool arrived = desktop->target.awaitLength(length, std::chrono::seconds(30));
  const auto end = std::chrono::steady_clock::now();
  testing_support::waitUntil([&] { return reply->has_value(); }, std::chrono::seconds(10));
  if (!arrived) {
    const bool answeredTrue = reply->has_value() &&
                              (*reply)->kind == engine::MethodReply::Kind::Success &&
                              (*reply)->value == engine::Value(true);
    std::fprintf(stderr, "the field did not announce %zu characters; the call answered %s\n",
                 length, answeredTrue ? "true" : "false or failed");
  }
  return {std::chrono::duration<double>(end - start).count(),
          std::chrono::duration<double>(*answered - start).count()};
}

// Median of 25 clipboard pastes, each from the call until the field holds the text.
void ClipboardPasteUntilTheTextIsInTheField(benchmark::State &state) {
  const std::string text = "Diktat über X11: Grüße aus Köln, 東京の天気は晴れ。";
  for (auto _ : state) {
    std::vector<double> times;
    for (int i = 0; i < 25; ++i) {
      times.push_back(deliverAndWait("pasteIntoCursorViaClipboard", text).seconds);
    }
    std::sort(times.begin(), times.end());
    state.SetIterationTime(times[times.size() / 2]);
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
    state.counters["min_ms"] = times.front() * 1000;
    state.counters["max_ms"] = times.back() * 1000;
  }
}
BENCHMARK(ClipboardPasteUntilTheTextIsInTheField)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void TypingSpeed(benchmark::State &state, const std::string &piece, std::size_t characters) {
  const std::string text = textOf(piece, characters);
  double seconds = 0;
  double callSeconds = 0;
  for (auto _ : state) {
    const Delivered taken = deliverAndWait("pasteIntoCursor", text);
    seconds += taken.seconds;
    callSeconds += taken.callSeconds;
    state.SetIterationTime(taken.seconds);
  }
  state.counters["chars_per_s"] =
      benchmark::Counter(double(characters) * double(state.iterations()) / seconds);
  // The typing's own share: the call answers once its last key is pressed.
  state.counters["call_chars_per_s"] =
      benchmark::Counter(double(characters) * double(state.iterations()) / callSeconds);
}
BENCHMARK_CAPTURE(TypingSpeed, German5000,
                  std::string("Grüße aus München, Ärger über Öl und Straßen. "), 5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(
    TypingSpeed, Cjk5000,
    std::string("東京都の天気は晴れです。中文文本和日本語のテキスト、한국어도 있습니다。"), 5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// 600 characters cycling through 60 different ideographs, more than three times the spare key
// codes of Xvfb: every chunk maps keys again whose last press is still recent.
BENCHMARK_CAPTURE(TypingSpeed, SixtyDifferentIdeographs600, ideographs(60), 600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  if (!typefill_x11::useTestDisplay()) {
    std::fprintf(stderr,
                 "LORVO_TEST_X11_DISPLAY is not set; run inside tools/with_test_session.sh\n");
    return 2;
  }
  QApplication app(argc, argv);
  desktop = new Desktop;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete desktop;
  return 0;
}
