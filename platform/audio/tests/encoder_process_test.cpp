#include "../src/encoder_process/encoder_process.h"
#include "../src/linux/media_probe.h"

#include "audio_test_support.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace platform::audio_detail {
namespace {

using namespace std::chrono_literals;

std::vector<std::int16_t> tone(int samples) {
  std::vector<std::int16_t> pcm(std::size_t(samples), 0);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = std::int16_t(8000 * std::sin(2 * std::numbers::pi * 440 * double(i) / 16000));
  }
  return pcm;
}

std::string failureOf(const std::function<void()> &step) {
  try {
    step();
  } catch (const AudioError &error) {
    return error.what();
  }
  return "no error";
}

class EncoderProcessTest : public ::testing::Test {
protected:
  std::string path(const char *name) const { return folder.filePath(name).toStdString(); }
  // An executable script in the test's folder.
  std::string script(const char *name, const char *body) const {
    const QString file = folder.filePath(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("#!/bin/sh\n") + body + "\n");
    out.close();
    out.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    return file.toStdString();
  }
  QTemporaryDir folder;
};

// The encoder's process writes what it was given and finishes the file at the end of its input,
// with samples handed over in pieces that split sample frames; the file is this side's no more.
TEST_F(EncoderProcessTest, EncodesWhatItIsGivenAndFinishesTheFile) {
  const struct {
    AudioEncoder encoder;
    int channels;
    const char *codec;
  } cases[] = {
      {AudioEncoder::aacLc, 1, "aac"},
      {AudioEncoder::wav, 2, "pcm_s16le"},
      {AudioEncoder::flac, 1, "flac"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.codec);
    const std::string file = path(c.codec);
    EncoderProcess encoder(std::make_unique<RecordingFile>(file), c.encoder, 16000, c.channels,
                           96000);
    const auto pcm = tone(16000 * c.channels); // one second
    for (std::size_t at = 0; at < pcm.size(); at += 333) {
      encoder.write(std::span(pcm).subspan(at, std::min<std::size_t>(333, pcm.size() - at)));
    }
    encoder.finish();
    const MediaInfo info = probeMedia([&] {
      QFile in(QString::fromStdString(file));
      EXPECT_TRUE(in.open(QIODevice::ReadOnly));
      return in.readAll();
    }());
    EXPECT_EQ(info.codec, c.codec);
    EXPECT_EQ(info.channels, c.channels);
    ASSERT_TRUE(info.duration);
    EXPECT_NEAR(std::chrono::duration<double>(*info.duration).count(), 1.0, 0.07);
  }
}

// What goes wrong in or with the encoder's process reaches the recording as a message for the
// user: at its start, at the next hand-over, or at the finish.
TEST_F(EncoderProcessTest, ItsFailuresAreClear) {
  EXPECT_EQ(failureOf([&] {
              EncoderProcess(std::make_unique<RecordingFile>(path("a.m4a")), AudioEncoder::aacLc,
                             16000, 1, 96000, path("missing-encoder"));
            }),
            "The audio encoder cannot be started: " + path("missing-encoder") +
                ": No such file or directory");
  EXPECT_EQ(failureOf([&] {
              EncoderProcess(std::make_unique<RecordingFile>(path("b.m4a")), AudioEncoder::aacLc,
                             4000, 1, 96000);
            }),
            "Unsupported recording format: 4000 Hz, 1 channels");

  const struct {
    const char *name;
    const char *body;
    std::string message;
  } ended[] = {
      {"exits", "exit 3",
       "The recording could not be finished: the audio encoder exited with "
       "status 3"},
      {"crashes", "kill -SEGV $$",
       "The recording could not be finished: the audio encoder was ended by signal 11 "
       "(Segmentation fault)"},
      {"reports", "cat >/dev/null; printf 'finish-failed\\tThe index could not be written\\n'",
       "The index could not be written"},
      {"ends quietly", "exit 0",
       "The recording could not be finished: the audio encoder ended without finishing the file"},
  };
  for (const auto &c : ended) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name) + ".m4a";
    EncoderProcess encoder(std::make_unique<RecordingFile>(file), AudioEncoder::aacLc, 16000, 1,
                           96000, script(c.name, c.body));
    EXPECT_EQ(failureOf([&] { encoder.finish(); }), c.message);
  }
}

// An encoder's process that hangs (it takes no audio, or takes it all and never finishes) is
// killed and waited for at its deadline, and the failure says what happened.
TEST_F(EncoderProcessTest, AnEncoderThatHangsIsEndedAtItsDeadline) {
  const EncoderProcess::Deadlines deadlines{300ms, 300ms};
  const auto second = tone(16000);
  const struct {
    const char *name;
    const char *body;
    bool handOverFails;
    std::string message;
  } hangs[] = {
      {"takes nothing", "exec sleep 3600", true,
       "The audio encoder took no audio for 0.3 s and was ended"},
      {"never finishes", "cat >/dev/null; exec sleep 3600", false,
       "The audio encoder did not finish the file within 0.3 s and was ended"},
  };
  for (const auto &c : hangs) {
    SCOPED_TRACE(c.name);
    EncoderProcess encoder(std::make_unique<RecordingFile>(path(c.name) + ".m4a"),
                           AudioEncoder::aacLc, 16000, 1, 96000, script(c.name, c.body), deadlines);
    const pid_t pid = encoder.processId();
    std::string failure = "no error";
    // A minute of audio is far more than the process's input holds.
    for (int i = 0; i < 60 && failure == "no error"; ++i) {
      failure = failureOf([&] { encoder.write(second); });
    }
    if (!c.handOverFails) {
      EXPECT_EQ(failure, "no error");
      const auto begin = std::chrono::steady_clock::now();
      failure = failureOf([&] { encoder.finish(); });
      EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
    }
    EXPECT_EQ(failure, c.message);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "the process was waited for";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(failureOf([&] { encoder.finish(); }), c.message) << "and stays lost";
  }
}

// An encoder that cannot set itself up (here: the disk is full before the first byte) says so
// at the next hand-over, and the finish fails with the same message.
TEST_F(EncoderProcessTest, AFailedSetUpIsToldAtTheNextHandOverAndAtTheFinish) {
  audio_test::SmallFileSystem disk(16 * 1024);
  if (!disk.mounted()) {
    if (testing_support::underCi()) {
      FAIL() << "CI=true but no small file system: " << disk.error();
    }
    GTEST_SKIP() << disk.error();
  }
  ASSERT_TRUE(disk.fillUp());
  const std::string file = disk.path("take.m4a");
  EncoderProcess encoder(std::make_unique<RecordingFile>(file), AudioEncoder::aacLc, 16000, 1,
                         96000);
  const auto pcm = tone(1024);
  std::string message;
  EXPECT_TRUE(testing_support::waitUntil([&] {
    message = failureOf([&] { encoder.write(pcm); });
    return message != "no error";
  }));
  const std::string refused = file + ": No space left on device";
  EXPECT_EQ(message.rfind("Cannot ", 0), 0u) << message;
  EXPECT_TRUE(message.ends_with(refused)) << message;
  EXPECT_EQ(failureOf([&] { encoder.finish(); }), message);
}

} // namespace
} // namespace platform::audio_detail
