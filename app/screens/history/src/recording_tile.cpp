/*
 * Builds a RecordingTile as a HoverPopup2 with three builders, each holding its own copy of the
 * row: a date badge above, an action row below and the transcript card as body. Every tap handler
 * is wrapped by onCurrentRecording. At click time it looks the row up by id in the enclosing
 * HistorySliverList, else in the tile, and it does nothing when the widget or the row is gone.
 * Pop-up actions also hide the pop-ups before acting. The action row depends on the status: a
 * training button for waiting rows, a badge for submitted or cancelled ones, then copy and delete
 * through RecordingActions.
 */
#include "screens/history/recording_tile.h"

#include "screens/history/history_sliver_list.h"
#include "screens/history/recording_actions.h"
#include "screens/recording_controls/glyph_icon.h"
#include "screens/recording_controls/rounded_surface.h"
#include "screens/recording_controls/screen_text.h"

#include "blocs/navigation/navigation_bloc.h"
#include "blocs/recording_details/recording_details_bloc.h"

#include "lorvo_components/lorvo_colors.h"
#include "runtime/tasks.h"
#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/date_format.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/optional_tooltip.h"
#include "zorpa_components/rounded_box.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace lorvo_app {

namespace colors = zorpa_components::colors;
using zorpa_components::Brightness;
using zorpa_components::ComponentsContextExtension::brightness;

namespace {

constexpr int kTextSize = 13;

// The recording with `id` as the list around `context` shows it at this moment (a tile on its
// own: the tile's row); none when it is gone. Every action of a tile looks its row up so, at
// the click, instead of acting on a copy taken when its view was built.
std::optional<lorvo_db::Recording> currentRecording(QWidget *context,
                                                    const lorvo_db::RecordingId &id) {
  // The list is asked first because its entries follow every stream update, while a tile's copy
  // dates from when the tile was built.
  for (QWidget *widget = context; widget != nullptr; widget = widget->parentWidget()) {
    if (auto *list = qobject_cast<HistorySliverList *>(widget)) {
      return list->recordingWithId(id);
    }
  }
  for (QWidget *widget = context; widget != nullptr; widget = widget->parentWidget()) {
    if (auto *tile = qobject_cast<RecordingTile *>(widget)) {
      // A tile found for another id gives no row rather than the wrong one.
      return tile->recording().id == id ? std::optional(tile->recording()) : std::nullopt;
    }
  }
  return std::nullopt;
}

// Runs `action` with the current row of `id` while `context` lives and the row is there.
std::function<void()>
onCurrentRecording(QWidget *context, lorvo_db::RecordingId id,
                   std::function<void(QWidget *, lorvo_db::Recording)> action) {
  // A QPointer lets the closure outlive the widget; the id and action are moved in, so each
  // handler owns them.
  return [weak = QPointer<QWidget>(context), id = std::move(id), action = std::move(action)] {
    if (!weak) {
      return;
    }
    // A row deleted since the tile was built makes the tap a no-op.
    if (std::optional<lorvo_db::Recording> row = currentRecording(weak, id)) {
      action(weak, std::move(*row));
    }
  };
}

// The transcript card: a tappable with the transcript at 13 pt; a tap copies it.
QWidget *transcriptCard(QWidget *context, const lorvo_db::Recording &recording, bool hovering) {
  auto *text = foregroundLabel(RecordingActions::transcriptOf(recording), kTextSize, context);
  text->setObjectName(QStringLiteral("recordingTranscript"));
  text->setWordWrap(true);
  // No selection by mouse or keyboard on the transcript text.
  text->setTextInteractionFlags(Qt::NoTextInteraction);
  auto *column = new QWidget;
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(0);
  layout->addWidget(text);
  layout->addSpacing(4);

  zorpa_components::TappableOptions options;
  options.padding = QMargins(8, 8, 8, 8);
  options.cornerRadius = zorpa_components::CornerRadii::all(8);
  // The row is looked up when tapped, so the copy takes the text the row holds then.
  options.onTap = onCurrentRecording(context, recording.id,
                                     [](QWidget *at, const lorvo_db::Recording &current) {
                                       RecordingActions::copyToClipboard(at, current);
                                     });
  auto *tappable = new zorpa_components::SimpleTappable(options, column);
  tappable->setObjectName(QStringLiteral("recordingTileTap"));
  auto *card =
      RoundedSurface::card(context, tappable, QMargins(),
                           zorpa_components::BorderSide{RecordingTile::borderColor(hovering), 1});
  card->setObjectName(QStringLiteral("recordingCard"));
  return card;
}

QWidget *dateBadge(const lorvo_db::Recording &recording) {
  auto *label = plainLabel(
      zorpa_components::buildDateTimeText(recording.createdAt, QStringLiteral("dd.MM.yyyy HH:mm")),
      10, colors::white);
  label->setObjectName(QStringLiteral("recordingDate"));
  return new RoundedSurface(label, colors::blue500, std::nullopt, 8, QMargins(4, 4, 4, 4));
}

QWidget *popupActionButton(QWidget *context, const QString &name, QWidget *icon,
                           const QString &label, std::function<void()> onTap) {
  auto *content = new QWidget;
  auto *row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(icon);
  row->addWidget(foregroundLabel(label, 12, context));
  zorpa_components::TappableOptions options;
  options.padding = QMargins(8, 4, 8, 4);
  options.cornerRadius = zorpa_components::CornerRadii::all(8);
  // Starting colour for the brightness at build time; followBrightness below repaints it whenever
  // the brightness changes.
  options.backgroundColor = RecordingTile::actionBackground(brightness(context));
  options.onTap = std::move(onTap);
  auto *button = new zorpa_components::SimpleTappable(options, content);
  zorpa_components::followBrightness(button, brightness(context), [button](Brightness now) {
    button->setBackgroundColor(RecordingTile::actionBackground(now));
  });
  button->setObjectName(name);
  // The label doubles as the accessible name, so the button is named even though it holds an icon.
  button->setAccessibleName(label);
  return button;
}

// A 24 px circle with a white 16 px glyph on a blue rounded surface; the tooltip says what the
// status means.
QWidget *statusBadge(const QString &name, Glyph glyph, QColor background, const QString &tooltip) {
  auto *circle = new zorpa_components::TileCircleAvatar(new GlyphIcon(glyph, 16, colors::white),
                                                        std::move(background), 10);
  circle->setFixedSize(24, 24);
  auto *surface =
      new RoundedSurface(circle, colors::blue500, std::nullopt, 8, QMargins(2, 2, 2, 2));
  surface->setObjectName(name);
  surface->setToolTip(tooltip);
  return surface;
}

QWidget *bottomActions(QWidget *context, const lorvo_db::Recording &recording,
                       const std::function<void()> &hide) {
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addStretch(1);
  // Without a colour of their own the icons take the foreground of the brightness they are
  // painted under. Each action hides the pop-ups first, then acts on the row as it is now.
  const auto hiding = [hide](std::function<void(QWidget *, lorvo_db::Recording)> action) {
    // `at` is checked again after hide(), because hiding the pop-ups can take that widget with it;
    // the action then runs only on a living widget.
    return [hide, action = std::move(action)](QWidget *at, lorvo_db::Recording current) {
      QPointer<QWidget> weak = at;
      hide();
      if (weak) {
        action(weak, std::move(current));
      }
    };
  };
  // Only waiting rows can be sent to training; the other two statuses show a badge in the button's
  // place.
  switch (recording.status) {
  case lorvo_db::RecordingStatus::waiting:
    layout->addWidget(popupActionButton(
        context, QStringLiteral("trainingButton"), new GlyphIcon(Glyph::send, 12),
        QStringLiteral("Training"),
        onCurrentRecording(
            context, recording.id, hiding([](QWidget *at, const lorvo_db::Recording &current) {
              // The load is started without waiting for it, and the navigation changes at once;
              // the details page receives the recording once the load finishes.
              runtime::fireAndForget(RecordingDetailsBloc::of(at).loadRecording(current.id),
                                     "opening a recording");
              NavigationBloc::of(at).changeState(RecordingDetailsNavigationState{});
            }))));
    break;
  case lorvo_db::RecordingStatus::submitted:
    layout->addWidget(statusBadge(QStringLiteral("submittedBadge"), Glyph::check,
                                  lorvo_components::icon_colors::greenBadge(),
                                  QStringLiteral("Zum Training eingereicht")));
    break;
  case lorvo_db::RecordingStatus::cancelled:
    layout->addWidget(statusBadge(QStringLiteral("cancelledBadge"), Glyph::cancel, colors::red500,
                                  QStringLiteral("Nicht fürs Training freigegeben")));
    break;
  }
  layout->addWidget(popupActionButton(
      context, QStringLiteral("copyButton"),
      new zorpa_components::Icon(zorpa_components::icons::copy, 12), QStringLiteral("Kopieren"),
      onCurrentRecording(context, recording.id,
                         hiding([](QWidget *at, const lorvo_db::Recording &current) {
                           RecordingActions::copyToClipboard(at, current);
                         }))));
  layout->addWidget(popupActionButton(
      context, QStringLiteral("deleteButton"),
      new zorpa_components::Icon(zorpa_components::icons::deleteOutline, 12),
      QStringLiteral("Löschen"),
      onCurrentRecording(
          context, recording.id, hiding([](QWidget *at, lorvo_db::Recording current) {
            // Fire and forget: the tile may be removed by the stream once the row is gone, and the
            // coroutine holds its own database and file store. Its true or false result is not
            // used.
            runtime::fireAndForget(RecordingActions::deleteRecording(at, std::move(current)),
                                   "deleting a recording");
          }))));
  return row;
}

} // namespace

// The builders below capture `row` by value, so each holds its own copy of the recording
// independent of recording_.
RecordingTile::RecordingTile(lorvo_db::Recording recording, QWidget *parent)
    : QWidget(parent), recording_(std::move(recording)) {
  setObjectName(QStringLiteral("recordingTile"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const lorvo_db::Recording &row = recording_;
  popup_ = new zorpa_components::HoverPopup2(
      [row](QWidget *, std::function<void()>) { return dateBadge(row); },
      [row](QWidget *context, std::function<void()> hide) {
        return bottomActions(context, row, hide);
      },
      [row](QWidget *context, bool hovering) { return transcriptCard(context, row, hovering); },
      this);
  layout->addWidget(popup_);
}

QColor RecordingTile::borderColor(bool hovering) {
  return hovering ? colors::blue500 : colors::grey500;
}

QColor RecordingTile::actionBackground(Brightness brightness) {
  // One fixed colour for dark brightness, another for every other brightness.
  return brightness == Brightness::dark ? QColor(0xFF424242) : QColor(0xFFE0E0E0);
}

int RecordingTile::heightForWidth(int width) const {
  // The height comes from the layout around the hover popup; the list measures each row with this
  // call at its content width.
  return layout()->totalHeightForWidth(width);
}

QSize RecordingTile::sizeHint() const {
  return layout()->totalSizeHint();
}

} // namespace lorvo_app
