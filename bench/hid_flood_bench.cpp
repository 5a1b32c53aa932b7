// HID devices that flood: the longest turn of the event loop while the host reads a device as
// fast as it delivers and the application's channel client takes every event. Reported as the
// manual time (the longest gap between two firings of a timer of no interval) with the events
// taken per second. Each case runs for two seconds:
//   build/bin/lorvo_hid_bench
#include "hidraw_facts.h"
#include "hidraw_input_session.h"

#include "lorvo_native_tools/method_channel_lorvo_native_tools.h"
#include "lorvo_native_tools_native/usb_hid_listener_plugin.h"

#include "engine/engine.h"
#include "testing/event_loop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kVendor = 1;
constexpr std::int64_t kProduct = 2;

platform::HidProperties benchProperties() {
  return {{platform::hid_property::kVendorId, kVendor},
          {platform::hid_property::kProductId, kProduct}};
}

// The one device of the machine.
class OneDeviceSystem : public platform::HidPlatform {
public:
  explicit OneDeviceSystem(std::shared_ptr<platform::HidDevice> device)
      : device_(std::move(device)) {}
  std::vector<std::shared_ptr<platform::HidDevice>> devices() override { return {device_}; }
  engine::Stream<platform::HidDeviceChange> &deviceChanges() override { return changes_; }

private:
  std::shared_ptr<platform::HidDevice> device_;
  engine::Stream<platform::HidDeviceChange> changes_;
};

// A device whose reports come from a thread writing to a sequenced-packet socket as fast as
// the socket takes them: one report per read, as from /dev/hidrawN.
class FloodingDevice : public platform::HidDevice {
public:
  FloodingDevice(Bytes descriptor, std::vector<Bytes> reports)
      : descriptor_(std::move(descriptor)) {
    ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_);
    writer_ = std::thread([this, reports = std::move(reports)] {
      for (std::size_t i = 0; !stopping_; ++i) {
        const Bytes &report = reports[i % reports.size()];
        if (::send(fds_[1], report.data(), report.size(), MSG_NOSIGNAL) < 0) {
          return;
        }
      }
    });
  }
  ~FloodingDevice() override {
    stopping_ = true;
    ::shutdown(fds_[1], SHUT_RDWR);
    writer_.join();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

  platform::HidProperties properties() const override { return benchProperties(); }
  std::string node() const override { return "/dev/hidraw-bench"; }
  std::unique_ptr<platform::HidInputSession> openInput(platform::HidStatus &status) override {
    status = platform::HidStatus::success();
    return std::make_unique<platform::hidraw::HidrawInputSession>(::dup(fds_[0]), node(),
                                                                  descriptor_);
  }
  platform::HidStatus sendOutputReport(std::uint8_t, std::span<const std::uint8_t>) override {
    return platform::HidStatus::failure(platform::HidStep::Send, -1, "not sent");
  }

private:
  Bytes descriptor_;
  int fds_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::thread writer_;
};

// A variable item of `count` one-bit values: every value of the next report changes.
Bytes buttonsDescriptor(std::uint16_t count) {
  return {0x05,
          0x09,
          0x19,
          0x01,
          0x29,
          0x08,
          0x15,
          0x00,
          0x25,
          0x01,
          0x75,
          0x01,
          0x96,
          static_cast<std::uint8_t>(count),
          static_cast<std::uint8_t>(count >> 8),
          0x81,
          0x02};
}

// What the application takes from one listen, counted.
template <typename T> struct Counted {
  std::unique_ptr<lorvo_native_tools::ChannelStream<T>> stream;
  runtime::Lifetime counting; // declared last: ends first
};

template <typename T>
std::shared_ptr<void> counted(std::unique_ptr<lorvo_native_tools::ChannelStream<T>> stream,
                              std::int64_t &events) {
  auto taken = std::make_shared<Counted<T>>();
  stream->values().listen(taken->counting, [&events](const T &) { ++events; });
  taken->stream = std::move(stream);
  return taken;
}

// Runs the host plug-in on `device` and listens on `channel` through the application's channel
// client for two seconds; reports the longest turn of the loop.
template <typename Listen>
void measureLongestTurn(benchmark::State &state, std::shared_ptr<platform::HidDevice> device,
                        Listen listen) {
  for (auto _ : state) {
    engine::ServiceRegistry services;
    engine::Engine engine(services);
    auto system = std::make_shared<OneDeviceSystem>(device);
    auto plugin = lorvo_native_tools::UsbHidListenerPlugin::registerWith(
        engine.registrarForPlugin("LorvoNativeToolsPlugin"), system);
    lorvo_native_tools::MethodChannelLorvoNativeTools client(engine.appMessenger());
    std::int64_t events = 0;
    auto subscription = listen(client, events);

    QTimer turns;
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    QObject::connect(&turns, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, now - last);
      last = now;
    });
    turns.start(0);
    const Clock::time_point begin = Clock::now();
    testing_support::waitUntil([&] { return Clock::now() - begin >= 2s; }, 10s);
    turns.stop();
    state.SetIterationTime(std::chrono::duration<double>(longest).count());
    state.counters["events_per_s"] = double(events) / 2.0;
    subscription.reset();
    testing_support::drainEvents();
  }
}

void ElementValuesAtTheDecodingBudget(benchmark::State &state) {
  constexpr std::uint16_t kValues = platform::hid_descriptor::kMaxValuesPerReport;
  const Bytes ones(kValues / 8, 0xFF);
  const Bytes zeros(kValues / 8, 0x00);
  auto device =
      std::make_shared<FloodingDevice>(buttonsDescriptor(kValues), std::vector<Bytes>{ones, zeros});
  measureLongestTurn(state, device, [](auto &client, std::int64_t &events) {
    return counted(client.listenUsbHid(kVendor, kProduct), events);
  });
}
BENCHMARK(ElementValuesAtTheDecodingBudget)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void ReportsOfANodeThatNeverRunsDry(benchmark::State &state) {
  platform::hidraw::HidrawFacts facts;
  facts.node = "/dev/zero";
  facts.hidId = "0003:00000001:00000002";
  facts.reportDescriptor = buttonsDescriptor(8);
  measureLongestTurn(state, platform::hidraw::makeHidrawDevice(std::move(facts)),
                     [](auto &client, std::int64_t &events) {
                       return counted(client.listenUsbHidReports(kVendor, kProduct), events);
                     });
}
BENCHMARK(ReportsOfANodeThatNeverRunsDry)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
