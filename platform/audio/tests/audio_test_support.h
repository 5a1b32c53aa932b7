#pragma once

#include "testing/test_session.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio_test {

// True when the test session's audio server is reachable (PULSE_SERVER is set). Without it a
// test fails under CI=true and is skipped elsewhere: call through REQUIRE_AUDIO_SERVER().
bool audioServerConfigured();

// Decodes the first audio stream of a file into mono 16-bit samples (libavcodec).
std::vector<std::int16_t> decodeToPcm(const std::string &path);
double peakDbfs(const std::vector<std::int16_t> &samples);

// Runs a command of the test session (pactl, paplay, espeak-ng) and returns its standard output;
// fails the test when it cannot run or exits with an error.
std::string runTool(const std::string &program, const std::vector<std::string> &arguments);

} // namespace platform::audio_test

#define REQUIRE_AUDIO_SERVER()                                                                     \
  do {                                                                                             \
    if (!::platform::audio_test::audioServerConfigured()) {                                        \
      if (::testing_support::underCi()) {                                                          \
        FAIL() << "CI=true but no audio server: run the tests in tools/with_test_session.sh";      \
      }                                                                                            \
      GTEST_SKIP() << "no audio server (PULSE_SERVER is not set)";                                 \
    }                                                                                              \
  } while (false)
