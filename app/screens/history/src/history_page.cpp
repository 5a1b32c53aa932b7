/*
 * Builds the history screen as a column: the recording list on top and the record bar in a card
 * below it, wrapped in a signed-in page frame titled "Historie" whose back action goes back in the
 * navigation.
 */
#include "screens/history/history_page.h"

#include "screens/history/history_sliver_list.h"
#include "screens/recording_controls/page_frame.h"
#include "screens/recording_controls/recording_container.h"
#include "screens/recording_controls/rounded_surface.h"

#include "blocs/navigation/navigation_bloc.h"

#include <QPointer>
#include <QVBoxLayout>

namespace lorvo_app {

HistoryPage::HistoryPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("historyPage"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto *body = new QWidget(this);
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // No session is passed on to the list's recording stream, which gets std::nullopt.
  list_ = new HistorySliverList(std::nullopt, body);
  // Stretch 1 gives the list all spare height, so the bar area keeps its natural height at the
  // bottom.
  column->addWidget(list_, 1);
  auto *bar = new RecordingContainer(false, RecordBarSurface::card, body);
  auto *barArea = new QWidget(body);
  auto *barLayout = new QVBoxLayout(barArea);
  barLayout->setContentsMargins(8, 8, 8, 8);
  barLayout->addWidget(RoundedSurface::card(this, bar));
  column->addWidget(barArea);

  // The frame's back callback may run after the page is destroyed; the QPointer makes it do
  // nothing then instead of looking up navigation from a dead widget.
  QPointer<HistoryPage> self(this);
  frame_ = signedInPageFrame(
      QStringLiteral("Historie"), body,
      [self] {
        if (self) {
          NavigationBloc::of(self).goBack();
        }
      },
      this);
  layout->addWidget(frame_);
}

} // namespace lorvo_app
