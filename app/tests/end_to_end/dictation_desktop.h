#pragma once

// The desktop of a signed-in Lorvo user, made of the test session's real services: its X server,
// D-Bus and keyring, its audio server, and the development backend in this process. A second
// program holds a focused text field whose clipboard copy is the user's earlier clipboard.
// Lorvo runs as its own process with private folders, and dictations are made the way a user
// makes them: the hotkey held with XTest while audio plays into the audio server.
//
// Every step throws DesktopError, saying what did not happen, when it fails.
#include "display_timeline.h"
#include "x11_helpers.h"

#include "dev_backend/dev_backend.h"

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lorvo_end_to_end {

struct DesktopError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The transcript that the development backend answers every upload with.
inline constexpr const char *kTranscript = "Dies ist ein Testdiktat.";
inline constexpr const char *kEarlierClipboard = "Vorher kopiert";

// One dictation as the desktop saw it.
struct Dictation {
  // The transcription request as the backend received it.
  dev_backend::LoggedRequest upload;
  // The field's text and the clipboard once the transcript arrived (or the time ran out).
  typefill_x11::TargetField::Report field;
  // From the key release to the paste call, seen as Lorvo taking the clipboard for the
  // transcript (after the call has saved the earlier clipboard: an upper bound), and the share
  // of it that the backend spent between the upload's arrival and its answer.
  std::chrono::milliseconds releaseToPaste{0};
  std::chrono::microseconds serverAnswer{0};
};

// What Lorvo's main thread spent over a span, per second of it.
struct MainThreadUse {
  double wakeUpsPerSecond = 0;
  double cpuMsPerSecond = 0;
};

struct RecordingRow {
  std::int64_t durationMs = 0;
};

class DictationDesktop {
public:
  // True when this session has the X server and the audio server the desktop needs.
  static bool available();

  DictationDesktop();
  ~DictationDesktop();
  DictationDesktop(const DictationDesktop &) = delete;
  DictationDesktop &operator=(const DictationDesktop &) = delete;

  // Starts Lorvo, with `environment` added to the user's, and waits until it has loaded the
  // signed-in user.
  void startLorvo(const QProcessEnvironment &environment = QProcessEnvironment());
  // Holds the hotkey for `speaking` once a recording has started, while `speechWav` plays, then
  // releases it and waits for the transcript in the field. `halfway` runs when half of
  // `speaking` has passed.
  Dictation dictate(const QString &speechWav, std::chrono::milliseconds speaking,
                    const std::function<void()> &halfway = {});
  // Presses the hotkey until a recording is asked for, holds it for `held` and releases it, until
  // the display has delivered the release; answers the path of the recording's file.
  QString holdHotkey(std::chrono::milliseconds held);
  // The same, holding the hotkey while `meanwhile` runs.
  QString holdHotkeyWhile(const std::function<void()> &meanwhile);
  // How many transcription requests the backend has received.
  std::size_t uploads() const;
  // Closes Lorvo's window as the window manager's close button does; answers its exit code.
  int stopLorvo();

  // How often Lorvo's main thread woke per second over `span`, counted as its voluntary context
  // switches (each wake-up ends in one when the thread waits again); this process runs its
  // event loop meanwhile, so the backend answers.
  double mainThreadWakeUpsPerSecond(std::chrono::milliseconds span);
  // Its wake-ups and its CPU time (user and system, from /proc) over `span`.
  MainThreadUse mainThreadUse(std::chrono::milliseconds span);
  // The development backend's address.
  std::string backendUrl() const { return backend_.baseUrl(); }
  // Lorvo's process id while it runs.
  qint64 lorvoProcessId() const { return lorvo_.processId(); }

  // The history's rows, read from Lorvo's database (after stopLorvo).
  std::vector<RecordingRow> recordings() const;
  // Speaks `text` into the WAV file `name` of the user's folder; answers its path.
  QString writeSpeech(const QString &name, const QString &text) const;
  typefill_x11::TargetField &target() { return *target_; }

private:
  QString recordingsFolder() const;
  // Presses the hotkey until a recording starts: a new program may not listen to the keyboard
  // yet, and a press nobody hears starts nothing. Answers the recording's file.
  QString pressUntilRecording();

  std::string display_;
  dev_backend::DevBackend backend_;
  QTemporaryDir home_;
  class StoredSession;
  std::unique_ptr<StoredSession> session_;
  std::unique_ptr<typefill_x11::TargetField> target_;
  std::unique_ptr<DisplayTimeline> timeline_;
  QProcess lorvo_;
};

} // namespace lorvo_end_to_end
