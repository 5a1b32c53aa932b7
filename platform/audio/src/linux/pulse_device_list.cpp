/*
 * Lists the audio server's input devices through connections made by the supplied connector,
 * either once per call or continuously. list() opens a fresh connection on the audio pool and
 * awaits its device list. changes() creates a DeviceWatcher on its first call, and the watcher
 * connects on the pool. After that, each source change posts a pool task that reads the list and
 * publishes it to the shared stream.
 */
#include "pulse_device_list.h"

#include "audio_pool.h"

#include "engine/async.h"

#include <QLoggingCategory>
#include <QThreadPool>

#include <mutex>

namespace platform::audio_detail {
namespace {

Q_LOGGING_CATEGORY(lcAudioDevices, "lorvo.platform.audio")

} // namespace

// Follows the sources on its own server connection and publishes the list after each change.
class DeviceWatcher : public std::enable_shared_from_this<DeviceWatcher> {
public:
  DeviceWatcher(std::optional<std::string> server, SourceConnector connect,
                std::shared_ptr<engine::Stream<std::vector<AudioInputDevice>>> stream)
      : server_(std::move(server)), connect_(std::move(connect)), stream_(std::move(stream)) {}

  // Runs on the audio pool.
  void connect() {
    // The lock is held through the connect and the watch registration, so a publishList posted by
    // an early change waits until connection_ is set.
    std::lock_guard lock(mutex_);
    try {
      connection_ = connect_(server_);
      // The server's callback and the pool task hold only a weak pointer, so they never keep the
      // watcher alive; once it is gone, pending changes are dropped.
      std::weak_ptr<DeviceWatcher> weak = weak_from_this();
      connection_->watchSources([weak] {
        // On the server connection's thread: list from a pool thread (a blocking call is not
        // allowed on that thread).
        audioPool()->start([weak] {
          if (auto self = weak.lock()) {
            self->publishList();
          }
        });
      });
    } catch (const std::exception &error) {
      qCWarning(lcAudioDevices, "Audio input devices are not followed: %s", error.what());
      // connect runs once per watcher, so after a failed connect every later publishList returns
      // at once and the stream never publishes.
      connection_.reset();
    }
  }

  void publishList() {
    std::lock_guard lock(mutex_);
    if (!connection_) {
      return;
    }
    try {
      stream_->publish(connection_->inputDevices());
    } catch (const std::exception &error) {
      qCWarning(lcAudioDevices, "Audio input devices could not be listed: %s", error.what());
    }
  }

private:
  std::mutex mutex_;
  std::optional<std::string> server_;
  SourceConnector connect_;
  std::shared_ptr<engine::Stream<std::vector<AudioInputDevice>>> stream_;
  std::unique_ptr<SourceConnection> connection_;
};

PulseDeviceList::PulseDeviceList(std::optional<std::string> server, SourceConnector connect)
    : server_(std::move(server)), connect_(std::move(connect)),
      changes_(std::make_shared<engine::Stream<std::vector<AudioInputDevice>>>()) {}

PulseDeviceList::~PulseDeviceList() = default;

QCoro::Task<std::vector<AudioInputDevice>> PulseDeviceList::list() {
  // Copies of the server and connector are captured, so the pool task never touches this object;
  // each call makes its own connection.
  auto listing = engine::runOn(audioPool(), [server = server_, connect = connect_] {
    return connect(server)->inputDevices();
  });
  std::vector<AudioInputDevice> devices = co_await std::move(listing);
  co_return devices;
}

engine::Stream<std::vector<AudioInputDevice>> &PulseDeviceList::changes() {
  // The watcher is made only once. The pool task holds its own shared pointer to it, so the
  // watcher stays alive until connect returns.
  if (!watcher_) {
    watcher_ = std::make_shared<DeviceWatcher>(server_, connect_, changes_);
    audioPool()->start([watcher = watcher_] { watcher->connect(); });
  }
  return *changes_;
}

} // namespace platform::audio_detail
