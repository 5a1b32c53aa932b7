/*
 * Builds the details page of one recording. The constructor binds the body to the details
 * component's controller subject: it shows a progress indicator while there is no controller or it
 * is closed, and otherwise calls buildBody. It then wraps the body in the signed-in frame whose
 * back action calls goBack. buildBody stacks sliver sections: a header with the download action,
 * the player, the metadata, the transcript field and the training state. The latter two follow the
 * recording row. Callbacks hold the controller weakly and the page through QPointer, so taps that
 * arrive after the recording or page is gone do nothing.
 */
#include "screens/recording_details/recording_details_page.h"

#include "lorvo_components/lorvo_colors.h"

#include "screens/recording_controls/glyph_icon.h"
#include "screens/recording_controls/page_frame.h"
#include "screens/recording_controls/rounded_surface.h"
#include "screens/recording_controls/screen_text.h"
#include "screens/recording_details/audio_player_widget.h"
#include "screens/training/training_submission_modal.h"

#include "blocs/navigation/navigation_bloc.h"
#include "blocs/recording_details/recording_details_bloc.h"

#include "frames/adaptive_progress_indicator.h"
#include "runtime/tasks.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/date_format.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/sections.h"
#include "zorpa_components/slivers.h"
#include "zorpa_components/styled_textfield.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/tiles.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QPointer>
#include <QTextDocument>
#include <QVBoxLayout>

namespace lorvo_app {

namespace colors = zorpa_components::colors;

namespace {

QWidget *gap(int size) {
  return new zorpa_components::SliverGap(size);
}

QWidget *section(QWidget *child) {
  return new zorpa_components::LimitedSliverPadded(child);
}

// The transcript as plain text, as typed: the document's paragraphs joined with line feeds,
// no-break spaces kept.
QString plainTranscript(const QTextDocument &document) {
  // toRawText keeps no-break spaces and the Unicode paragraph and line separators, which are then
  // mapped to line feeds.
  QString text = document.toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

QWidget *downloadAction(const std::shared_ptr<RecordingDetailsController> &controller) {
  zorpa_components::TappableOptions options;
  options.padding = QMargins(4, 4, 4, 4);
  options.cornerRadius = zorpa_components::CornerRadii::all(8);
  options.tooltipText = QStringLiteral("Herunterladen");
  // Held weakly so the button does not keep a closed recording's controller alive; a tap after it
  // is gone does nothing.
  std::weak_ptr<RecordingDetailsController> weak = controller;
  options.onTap = [weak] {
    if (auto open = weak.lock()) {
      runtime::fireAndForget(open->saveFile(), "saving the recording file");
    }
  };
  auto *button = new zorpa_components::SimpleTappable(options, new GlyphIcon(Glyph::download, 20));
  button->setObjectName(QStringLiteral("download_button"));
  return button;
}

QWidget *playerSection(RecordingDetailsController &controller) {
  return new zorpa_utils::DataSubjectBuilder<std::shared_ptr<RecordingAudioPlayer>>(
      controller.player,
      [](QWidget *context, const std::shared_ptr<RecordingAudioPlayer> &player) -> QWidget * {
        // Anything that is not a PlatformRecordingPlayback, null included, shows a progress
        // indicator instead of a player.
        auto playback = std::dynamic_pointer_cast<PlatformRecordingPlayback>(player);
        if (!playback) {
          return centeredProgressIndicator();
        }
        auto *card =
            RoundedSurface::card(context, new AudioPlayerWidget(playback), QMargins(8, 8, 8, 8));
        card->setObjectName(QStringLiteral("playerCard"));
        return card;
      });
}

QWidget *statusTile(const QString &name, Glyph glyph, QColor background, const QString &title) {
  zorpa_components::TileOptions options;
  options.leading = new zorpa_components::TileCircleAvatar(new GlyphIcon(glyph, 18, colors::white),
                                                           std::move(background), 16);
  options.title = zorpa_components::tileText(title);
  auto *tile = new zorpa_components::Tile(options);
  tile->setObjectName(name);
  return tile;
}

} // namespace

QString recordingMetadataText(const QDateTime &createdAt, std::chrono::milliseconds duration) {
  return QStringLiteral("Erstellt am ") +
         zorpa_components::buildDateTimeText(createdAt, QStringLiteral("dd. MMMM yyyy, HH:mm")) +
         QStringLiteral(", Dauer: ") + QString::number(duration.count()) + QStringLiteral(" ms");
}

RecordingDetailsPage::RecordingDetailsPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("recordingDetailsPage"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The component is looked up from this page, so it must be provided by an ancestor of `parent`.
  RecordingDetailsBloc &details = RecordingDetailsBloc::of(this);
  auto *body = new zorpa_utils::DataSubjectBuilder<std::shared_ptr<RecordingDetailsController>>(
      details.controller,
      [this](QWidget *context,
             const std::shared_ptr<RecordingDetailsController> &controller) -> QWidget * {
        // A closed controller is treated like a missing one, so a closing recording shows the
        // loading state rather than its stale body.
        if (!controller || controller->isClosed()) {
          auto *waiting = centeredProgressIndicator();
          waiting->setObjectName(QStringLiteral("recordingDetailsLoading"));
          return waiting;
        }
        return buildBody(context, controller);
      },
      this);
  // The back action may run after the page is deleted; the QPointer then turns it into a no-op.
  QPointer<RecordingDetailsPage> self(this);
  frame_ = signedInPageFrame(
      QStringLiteral("Fürs Training freigeben"), body,
      [self] {
        if (self) {
          self->goBack();
        }
      },
      this);
  layout->addWidget(frame_);
}

void RecordingDetailsPage::goBack() {
  // Both components outlive the page; the page itself may be replaced by goBack.
  NavigationBloc &navigation = NavigationBloc::of(this);
  RecordingDetailsBloc &details = RecordingDetailsBloc::of(this);
  navigation.goBack();
  // Runs after navigation, with the reference fetched beforehand, since the page may already be
  // replaced.
  details.clearData();
}

QWidget *
RecordingDetailsPage::buildBody(QWidget *context,
                                const std::shared_ptr<RecordingDetailsController> &controller) {
  // The scroll view is parented to the builder's context, so it goes away when the body is
  // rebuilt.
  auto *scroll = new zorpa_components::SliverScrollView({}, context);
  scroll->setObjectName(QStringLiteral("recordingDetailsScroll"));
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->addSliver(gap(16));
  scroll->addSliver(section(new zorpa_components::SectionHeaderWithActions(
      QStringLiteral("Aufzeichnung"), {downloadAction(controller)})));
  scroll->addSliver(gap(8));
  scroll->addSliver(section(playerSection(*controller)));
  scroll->addSliver(gap(8));

  auto *metadata = new zorpa_utils::DataSubjectBuilder<lorvo_db::Recording>(
      controller->recording, [](QWidget *, const lorvo_db::Recording &row) {
        auto *label = plainLabel(
            recordingMetadataText(
                row.createdAt, std::chrono::duration_cast<std::chrono::milliseconds>(row.duration)),
            12);
        lorvo_components::text_colors::paintFollowing(label,
                                                      &lorvo_components::text_colors::secondary);
        label->setObjectName(QStringLiteral("recordingMetadata"));
        return label;
      });
  scroll->addSliver(section(metadata));
  scroll->addSliver(gap(16));
  scroll->addSliver(section(new zorpa_components::SectionHeader(QStringLiteral("Transkript"))));
  scroll->addSliver(gap(8));

  // The field keeps its own text while the user types; the stored row is not fed back into it.
  QTextDocument *document = controller->transcript();
  // A controller without a transcript document starts the field empty.
  const QString initial = document ? plainTranscript(*document) : QString();
  auto *text = new zorpa_components::TextEditingController(initial, scroll);
  std::weak_ptr<RecordingDetailsController> weak = controller;
  zorpa_components::StyledTextfieldOptions fieldOptions;
  fieldOptions.maxLines = std::nullopt;
  fieldOptions.minLines = 3;
  fieldOptions.keyboardType = zorpa_components::KeyboardType::multiline;
  // Shared by every call of the handler. Text equal to the last value seen is dropped, so a
  // repeated notification does not reach onTextChanged again.
  auto lastText = std::make_shared<QString>(initial);
  fieldOptions.onChanged = [weak, lastText](const QString &value) {
    auto open = weak.lock();
    if (!open || value == *lastText) {
      return;
    }
    *lastText = value;
    // The controller's document is brought in step with the field before the controller is told of
    // the change.
    if (QTextDocument *transcript = open->transcript()) {
      transcript->setPlainText(value);
    }
    open->onTextChanged(value);
  };
  auto *field = new zorpa_components::StyledTextfield(text, fieldOptions);
  field->setObjectName(QStringLiteral("transcriptField"));
  scroll->addSliver(section(field));
  scroll->addSliver(gap(16));

  std::shared_ptr<TrainingSubmissionModal> training =
      std::dynamic_pointer_cast<TrainingSubmissionModal>(controller->trainingModal());
  QPointer<RecordingDetailsPage> self(this);
  auto *trainingState = new zorpa_utils::DataSubjectBuilder<lorvo_db::Recording>(
      controller->recording,
      [training, self](QWidget *context, const lorvo_db::Recording &row) -> QWidget * {
        // A new box is built for every recording row emitted, so a status change replaces the form
        // with the matching tile.
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 8, 0, 8);
        switch (row.status) {
        case lorvo_db::RecordingStatus::submitted:
          column->addWidget(statusTile(QStringLiteral("trainingSubmittedTile"), Glyph::check,
                                       lorvo_components::icon_colors::greenBadge(),
                                       QStringLiteral("Zum Training freigegeben")));
          break;
        case lorvo_db::RecordingStatus::cancelled:
          column->addWidget(statusTile(QStringLiteral("trainingCancelledTile"), Glyph::cancel,
                                       colors::red500, QStringLiteral("Nicht freigegeben")));
          break;
        case lorvo_db::RecordingStatus::waiting:
          if (training) {
            // Done leaves the page: the form has no route of its own to close here.
            column->addWidget(training->buildBody(context, [self] {
              if (self) {
                self->goBack();
              }
            }));
          }
          break;
        }
        return box;
      });
  scroll->addSliver(section(trainingState));
  scroll->addSliver(gap(32));
  return scroll;
}

} // namespace lorvo_app
