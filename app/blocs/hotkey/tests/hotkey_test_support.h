/*
 * Test doubles for the hotkey component. One is a dictation that logs each start and stop call as
 * a string and can be told to make start throw. The other is a key-value store held in a std::map,
 * whose coroutines finish without waiting. storeSettings writes serialized settings under
 * "app_settings" before a settings component is made, so that component can load them.
 */
#pragma once

#include "blocs/hotkey/hotkey_dictation.h"

#include "lorvo_db/app_settings.h"
#include "zorpa_utils/key_value_store.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace lorvo_app::hotkey_testing {

// Records the calls that the hotkey makes.
class RecordingDictation : public HotkeyDictation {
public:
  QCoro::Task<> startRecording() override {
    calls.push_back("start");
    // The call is logged before the throw, so a failed start still shows up as "start".
    if (failStart) {
      throw std::runtime_error("the recorder is busy");
    }
    co_return;
  }
  QCoro::Task<> stopRecording(bool isKeyUpEvent) override {
    // The flag decides the text, so tests can tell a stop on key release from any other stop.
    calls.push_back(isKeyUpEvent ? "stop key-up" : "stop");
    co_return;
  }

  std::vector<std::string> calls;
  bool failStart = false;
};

// Settings in memory, read at once.
class MemoryStore : public zorpa_utils::KeyValueStore {
public:
  QCoro::Task<std::optional<std::string>> getString(std::string key) override {
    auto it = values.find(key);
    // A missing key reads as nullopt.
    std::optional<std::string> value =
        it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    co_return value;
  }
  QCoro::Task<> setString(std::string key, std::string value) override {
    values[key] = std::move(value);
    co_return;
  }
  QCoro::Task<> removeValue(std::string key) override {
    values.erase(key);
    co_return;
  }

  void storeSettings(const lorvo_db::AppSettings &settings) {
    values["app_settings"] = settings.toData().dump();
  }

  std::map<std::string, std::string> values;
};

} // namespace lorvo_app::hotkey_testing
