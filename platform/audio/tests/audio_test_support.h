#pragma once

#include "testing/test_session.h"

#include <QProcess>
#include <QTemporaryDir>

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

// A file system of a few kilobytes (tmpfs) on a folder of its own, for as long as the object
// lives: a disk that fills up during a recording. Mounting needs root, which the test session
// has; without it `error()` says why.
class SmallFileSystem {
public:
  explicit SmallFileSystem(std::size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem &) = delete;
  SmallFileSystem &operator=(const SmallFileSystem &) = delete;

  bool mounted() const { return mounted_; }
  const std::string &error() const { return error_; }
  std::string path(const std::string &name) const;
  // Writes a file that takes every byte left; true when the disk is full.
  bool fillUp() const;

private:
  QTemporaryDir folder_;
  bool mounted_ = false;
  std::string error_;
};

// An audio server of the test's own, which the test may kill (the test session's server serves
// every test of the run): PulseAudio on a private socket with a sine source as its default
// source. Started by the constructor, which waits until it answers; `error()` says why not.
class PrivateAudioServer {
public:
  PrivateAudioServer();
  ~PrivateAudioServer();
  PrivateAudioServer(const PrivateAudioServer &) = delete;
  PrivateAudioServer &operator=(const PrivateAudioServer &) = delete;

  bool running() const { return process_.state() == QProcess::Running; }
  const std::string &error() const { return error_; }
  // The address a client connects to ("unix:<socket>").
  std::string address() const;
  // Ends the server at once, as a crash would, and waits until it is gone.
  void kill();

private:
  QTemporaryDir folder_;
  QProcess process_;
  std::string error_;
};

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
