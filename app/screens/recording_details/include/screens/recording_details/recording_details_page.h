#pragma once

#include <QWidget>

#include <memory>

namespace zorpa_components {
class TextEditingController;
}

namespace lorvo_app {

class RecordingDetailsController;

// The page "Fürs Training freigeben" of one recording, opened from a history tile: the audio
// with its player and a download action, the creation time and duration, the editable
// transcript (saved 250 ms after the last change, and when the page's back action closes the
// recording), and the training state with the submission form while the recording waits. It
// follows RecordingDetailsBloc: a progress indicator until the recording is open. Its back
// action goes back and closes the recording. Finds its components above `parent`.
class RecordingDetailsPage : public QWidget {
  Q_OBJECT
public:
  explicit RecordingDetailsPage(QWidget *parent);

  QWidget *frame() const { return frame_; }
  // Goes back, then closes the open recording (saving a pending transcript edit).
  void goBack();

private:
  QWidget *buildBody(QWidget *context,
                     const std::shared_ptr<RecordingDetailsController> &controller);

  QWidget *frame_ = nullptr;
};

// "Erstellt am 03. Februar 2025, 14:07, Dauer: 5234 ms" for the creation time and duration.
QString recordingMetadataText(const QDateTime &createdAt, std::chrono::milliseconds duration);

} // namespace lorvo_app
