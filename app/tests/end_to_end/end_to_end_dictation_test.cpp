// One dictation as a user makes it, with no simulated platform: Lorvo runs on the test session's
// X server, D-Bus, keyring and audio server against the development backend, and a second
// program holds the focused text field. The transcript must arrive in that field, the user's
// earlier clipboard must be back, the upload must be an MPEG-4 audio file, and the history must
// hold the recording with its length, even when the recording's encoder's process is killed or
// hangs. A microphone that is slow to start must still stop at the release that came while it
// started.
#include "dictation_desktop.h"
#include "slow_microphone.h"

#include "testing/event_loop.h"
#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <vector>

// Fails under CI=true, and skips elsewhere, when this session has no X server or audio server.
#define REQUIRE_DICTATION_DESKTOP()                                                                \
  do {                                                                                             \
    if (!DictationDesktop::available()) {                                                          \
      if (testing_support::underCi()) {                                                            \
        FAIL() << "no X server or audio server: run the tests inside tools/with_test_session.sh";  \
      }                                                                                            \
      GTEST_SKIP() << "no X server or audio server in this session";                               \
    }                                                                                              \
  } while (false)

namespace lorvo_end_to_end {
namespace {

using namespace std::chrono_literals;

bool holdsMpeg4Audio(const dev_backend::LoggedRequest &upload) {
  for (const auto &part : upload.parts) {
    if (part.data.size() > 12 && part.data.mid(4, 4) == "ftyp") {
      return true;
    }
  }
  return false;
}

TEST(EndToEnd, AHeldHotkeyDictatesIntoAnotherProgramsFieldAndKeepsTheClipboard) {
  REQUIRE_DICTATION_DESKTOP();
  try {
    DictationDesktop desktop;
    const QString speech = desktop.writeSpeech("speech.wav", "Dies ist ein Testdiktat.");

    desktop.startLorvo();
    const Dictation dictation = desktop.dictate(speech, 2s);
    EXPECT_EQ(dictation.field.text, kTranscript);
    EXPECT_EQ(dictation.field.clipboard, kEarlierClipboard);
    EXPECT_TRUE(holdsMpeg4Audio(dictation.upload)) << "the upload holds no MPEG-4 audio file";
    // Measured, not judged: speed is the benchmark's matter.
    std::printf("key release to paste call: %lld ms, of which the backend's answer %lld us\n",
                static_cast<long long>(dictation.releaseToPaste.count()),
                static_cast<long long>(dictation.serverAnswer.count()));

    EXPECT_EQ(desktop.stopLorvo(), 0) << "closing the window ends Lorvo with 0";
    const std::vector<RecordingRow> rows = desktop.recordings();
    ASSERT_EQ(rows.size(), 1u) << "the history holds one recording";
    // Held for two seconds from the start of the recording, and cut 50 ms after the release. The
    // audio server may deliver the first samples some time after the start, and a loaded machine
    // may handle the release late: the bounds take a length in seconds or a recording that goes
    // on after the release, not the speed of the machine.
    EXPECT_GE(rows[0].durationMs, 1000);
    EXPECT_LE(rows[0].durationMs, 3500);
  } catch (const DesktopError &error) {
    FAIL() << error.what();
  }
}

// The processes `parent` has started and not yet waited for, whose name is `name`.
std::vector<pid_t> childrenNamed(qint64 parent, const QString &name) {
  std::vector<pid_t> found;
  const QDir tasks(QString("/proc/%1/task").arg(parent));
  for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile list(tasks.filePath(task + "/children"));
    if (!list.open(QIODevice::ReadOnly)) {
      continue;
    }
    for (const QString &child :
         QString::fromLatin1(list.readAll()).split(' ', Qt::SkipEmptyParts)) {
      QFile comm("/proc/" + child + "/comm");
      if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toLatin1()) {
        found.push_back(pid_t(child.toInt()));
      }
    }
  }
  return found;
}

// The length of the uploaded audio as the ffprobe command line reads it, in milliseconds; -1
// when it reads none.
std::int64_t uploadedMilliseconds(const dev_backend::LoggedRequest &upload, const QString &folder) {
  for (const auto &part : upload.parts) {
    if (part.data.size() > 12 && part.data.mid(4, 4) == "ftyp") {
      const QString file = folder + "/upload.m4a";
      QFile out(file);
      if (!out.open(QIODevice::WriteOnly) || out.write(part.data) != part.data.size()) {
        return -1;
      }
      out.close();
      QProcess probe;
      probe.start("ffprobe",
                  {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
      if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        return -1;
      }
      bool ok = false;
      const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
      return ok ? std::int64_t(seconds * 1000) : -1;
    }
  }
  return -1;
}

// The encoder's process of a recording, killed or stopped (so that it hangs) while the user
// speaks: the dictation goes on as any other, with all of its audio uploaded, the transcript
// delivered and the recording stored.
TEST(EndToEnd, ADictationWhoseEncoderIsKilledOrHangsEndsAsAnyOther) {
  REQUIRE_DICTATION_DESKTOP();
  try {
    DictationDesktop desktop;
    const QString speech = desktop.writeSpeech("speech.wav", "Dies ist ein Testdiktat.");
    QTemporaryDir folder;
    desktop.startLorvo();
    std::vector<std::int64_t> uploaded;
    for (const int signal : {SIGKILL, SIGSTOP}) {
      SCOPED_TRACE(signal);
      desktop.target().clear();
      bool signalled = false;
      const Dictation dictation = desktop.dictate(speech, 2s, [&] {
        const auto encoders = childrenNamed(desktop.lorvoProcessId(), "lorvo_audio_enc");
        signalled = encoders.size() == 1 && ::kill(encoders[0], signal) == 0;
      });
      EXPECT_TRUE(signalled) << "the recording's encoder's process was found";
      EXPECT_EQ(dictation.field.text, kTranscript);
      EXPECT_EQ(dictation.field.clipboard, kEarlierClipboard);
      uploaded.push_back(uploadedMilliseconds(dictation.upload, folder.path()));
    }
    EXPECT_EQ(desktop.stopLorvo(), 0);
    const std::vector<RecordingRow> rows = desktop.recordings();
    ASSERT_EQ(rows.size(), 2u) << "the history holds both recordings";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // As in a dictation where nothing happens: two seconds held, the machine's lag on top.
      EXPECT_GE(rows[i].durationMs, 1000);
      EXPECT_LE(rows[i].durationMs, 3500);
      EXPECT_NEAR(double(uploaded[i]), double(rows[i].durationMs), 200.0)
          << "the uploaded file plays as long as the recording";
    }
  } catch (const DesktopError &error) {
    FAIL() << error.what();
  }
}

// A microphone that takes long to deliver its first audio: the user presses the hotkey, holds it
// for less time than the microphone takes, and lets go. The microphone must stop as soon as it
// has started, instead of recording on until the next press. (Should Lorvo handle the release
// only after the first audio, the stop is an ordinary one and the test cannot tell the fault.)
TEST(EndToEnd, AReleaseWhileTheMicrophoneStartsStopsItOnceItHasStarted) {
  REQUIRE_DICTATION_DESKTOP();
  try {
    SlowMicrophone microphone;
    ASSERT_TRUE(microphone.ready()) << "the audio server took no pipe source";
    DictationDesktop desktop;
    QProcessEnvironment environment;
    environment.insert("PULSE_SOURCE", QString::fromStdString(microphone.name()));
    desktop.startLorvo(environment);

    // Held past the tap time, and released while the microphone has delivered nothing yet.
    const QString file = desktop.holdHotkey(400ms);
    ASSERT_TRUE(microphone.feed(200ms));
    // A finished MPEG-4 file ends with its index; a recording that goes on has none yet.
    const auto finished = [&] {
      QFile recording(file);
      return recording.open(QIODevice::ReadOnly) && recording.readAll().contains("moov");
    };
    EXPECT_TRUE(testing_support::waitUntil(finished, 30s))
        << "the microphone records on after the release";
    EXPECT_EQ(desktop.uploads(), 0u) << "nothing was recorded before the release";

    EXPECT_EQ(desktop.stopLorvo(), 0);
    EXPECT_TRUE(desktop.recordings().empty());
  } catch (const DesktopError &error) {
    FAIL() << error.what();
  }
}

} // namespace
} // namespace lorvo_end_to_end
