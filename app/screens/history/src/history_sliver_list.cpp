/*
 * A scroll list of recordings that lays its rows out from the bottom up and builds tiles only near
 * the view. Each list from the database stream goes to setRecordings. It keeps the tile of every
 * row that is unchanged by id and value, and stores the rows in reverse, so entry 0 is placed
 * lowest. relayout runs layoutPass until the scroll value stops moving. Each pass places every
 * entry by its measured height, or by the average of the measured ones, and builds, hides or drops
 * tiles by their distance from the view. The scroll bar's value is the distance scrolled up from
 * the bottom, and its range follows the content height of the last pass.
 */
#include "screens/history/history_sliver_list.h"

#include "screens/history/recording_tile.h"
#include "screens/recording_controls/screen_text.h"

#include "blocs/dictation/dictation_bloc.h"

#include "zorpa_components/kit_context.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <unordered_map>

namespace lorvo_app {

namespace {
// Height assumed for unmeasured rows until at least one tile has been measured.
constexpr int kDefaultRowHeight = 52;
}

HistorySliverList::HistorySliverList(std::optional<lorvo_db::AppSessionId> session, QWidget *parent)
    : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("historyList"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // Value 0 is the bottom: the handle sits at the bottom there, and the wheel and keys move
  // the way the content does.
  verticalScrollBar()->setInvertedAppearance(true);
  verticalScrollBar()->setInvertedControls(true);
  verticalScrollBar()->setSingleStep(20);

  emptyText_ = foregroundLabel(QStringLiteral("Keine Aufnahmen gefunden."), 14, parent);
  // Moved into the viewport so that layoutPass places it with the same geometry rules as the
  // tiles.
  emptyText_->setParent(viewport());
  emptyText_->setObjectName(QStringLiteral("historyEmptyText"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);

  // Every list the stream delivers replaces the entries; until the first arrives, received_ stays
  // false.
  DictationBloc::of(this).database()->recordingsDao().streamRecordings(session).listen(
      this, [this](const std::vector<lorvo_db::Recording> &rows) { setRecordings(rows); });
  // A first pass before any rows arrive shows the empty text and sets the range for an empty list.
  relayout();
}

HistorySliverList::~HistorySliverList() = default;

// Replaces any earlier section, which is deleted later; nullptr only removes it. The event filter
// lets a layout request of the section trigger a relayout, so a change in its height moves it.
void HistorySliverList::setTopSection(QWidget *section, int gapBelow) {
  if (topSection_) {
    topSection_->deleteLater();
  }
  topSection_ = section;
  topSectionGap_ = gapBelow;
  if (section != nullptr) {
    section->setParent(viewport());
    section->installEventFilter(this);
    section->show();
  }
  relayout();
}

void HistorySliverList::setRecordings(const std::vector<lorvo_db::Recording> &rows) {
  received_ = true;
  // Old entries keyed by id, so each incoming row finds its previous tile and height without a
  // linear search.
  std::unordered_map<QString, Entry> previous;
  previous.reserve(entries_.size());
  for (Entry &entry : entries_) {
    previous.emplace(entry.row.id.id, std::move(entry));
  }
  std::vector<Entry> next;
  next.reserve(rows.size());
  // Reverse walk: the stream's last row becomes entry 0, which layoutPass places at the bottom.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    auto found = previous.find(row->id.id);
    // Only an identical row keeps its tile and measured height; a changed row must be built and
    // measured again.
    if (found != previous.end() && found->second.row == *row) {
      next.push_back(std::move(found->second));
      previous.erase(found);
    } else {
      if (found != previous.end()) {
        // The row changed (an edit, a training submission): only its tile is built again.
        dropTile(found->second);
        forgetHeight(found->second);
        previous.erase(found);
      }
      // No tile and no height yet; layoutPass builds and measures it once it comes near the view.
      next.push_back(Entry{*row, nullptr, -1, -1});
    }
  }
  // Rows missing from the new list lose their tiles, and their heights leave the running average.
  for (auto &[id, gone] : previous) {
    dropTile(gone);
    forgetHeight(gone);
  }
  entries_ = std::move(next);
  relayout();
}

std::optional<lorvo_db::Recording>
HistorySliverList::recordingWithId(const lorvo_db::RecordingId &id) const {
  for (const Entry &entry : entries_) {
    if (entry.row.id == id) {
      return entry.row;
    }
  }
  return std::nullopt;
}

RecordingTile *HistorySliverList::tileAt(int index) const {
  // index must be in [0, rowCount); there is no range check. The result is nullptr while that
  // entry has no built tile.
  return entries_[std::size_t(index)].tile.data();
}

std::vector<RecordingTile *> HistorySliverList::builtTiles() const {
  std::vector<RecordingTile *> tiles;
  for (const Entry &entry : entries_) {
    if (entry.tile) {
      tiles.push_back(entry.tile);
    }
  }
  return tiles;
}

void HistorySliverList::dropTile(Entry &entry) {
  if (entry.tile) {
    entry.tile->hide();
    // Later: the tile may be inside one of its own handlers (a tap that deleted its row).
    entry.tile->deleteLater();
    entry.tile = nullptr;
  }
}

void HistorySliverList::forgetHeight(Entry &entry) {
  // Only measured entries were added to the totals, so only those are subtracted, which keeps the
  // average consistent.
  if (entry.measuredAtWidth > 0) {
    measuredTotal_ -= entry.height;
    --measuredCount_;
  }
  entry.height = -1;
  entry.measuredAtWidth = -1;
}

int HistorySliverList::estimatedHeight() const {
  // Integer mean of the measured heights, e.g. tiles of 40 and 65 give 105 / 2 = 52.
  return measuredCount_ > 0 ? int(measuredTotal_ / measuredCount_) : kDefaultRowHeight;
}

void HistorySliverList::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void HistorySliverList::scrollContentsBy(int, int) {
  // The deltas are ignored: every position is computed again from the scroll value, so nothing is
  // moved by pixel scrolling.
  relayout();
}

bool HistorySliverList::viewportEvent(QEvent *event) {
  // A tile or label in the viewport that asks for a new layout, for example after a height change,
  // triggers a full relayout.
  if (event->type() == QEvent::LayoutRequest) {
    relayout();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool HistorySliverList::eventFilter(QObject *watched, QEvent *event) {
  if (watched == topSection_ && event->type() == QEvent::LayoutRequest) {
    relayout();
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void HistorySliverList::relayout() {
  // Guards against re-entry, since setGeometry, show and setRange inside a pass can send events
  // that call relayout again.
  if (layingOut_) {
    return;
  }
  layingOut_ = true;
  // A pass can change the range (rows measured), and the range the value: lay out again until
  // the value stands.
  for (int pass = 0; pass < 3; ++pass) {
    const int before = verticalScrollBar()->value();
    layoutPass();
    if (verticalScrollBar()->value() == before) {
      break;
    }
  }
  layingOut_ = false;
}

void HistorySliverList::layoutPass() {
  const int viewportHeight = viewport()->height();
  const int viewportWidth = viewport()->width();
  // Content is centred, at most kMaxWidth wide, and never narrower than 0 when the viewport is
  // smaller than the side padding.
  const int contentWidth = std::max(0, std::min(kMaxWidth, viewportWidth - 2 * kSidePadding));
  const int x = (viewportWidth - contentWidth) / 2;
  const int offset = verticalScrollBar()->value();
  // Distances from the bottom of the content.
  const int buildFrom = offset - viewportHeight / 2;
  const int buildTo = offset + viewportHeight + viewportHeight / 2;
  // Keep band: one full viewport beyond each edge, -600 to 1200 in the same example. Only tiles
  // outside it are deleted, so small scrolls back and forth do not rebuild tiles.
  const int keepFrom = offset - viewportHeight;
  const int keepTo = offset + 2 * viewportHeight;
  // A widget whose bottom is `bottom` above the content's bottom and that is `height` high.
  auto place = [&](QWidget *widget, int bottom, int height) {
    // Converts bottom-up distances to viewport y. A 50 high tile at bottom 8, in a 600 high
    // viewport at offset 0, gets y = 600 - 58 + 0 = 542; scrolling up by 100 moves it to 642.
    widget->setGeometry(x, viewportHeight - (bottom + height) + offset, contentWidth, height);
  };

  int position = kBottomGap;
  if (entries_.empty()) {
    const int height = emptyText_->heightForWidth(contentWidth);
    place(emptyText_, position, height);
    emptyText_->show();
    position += height;
  } else {
    emptyText_->hide();
  }

  const int estimate = estimatedHeight();
  for (Entry &entry : entries_) {
    const int bottom = position + kTileGap;
    // A height measured at another width no longer counts, so a resize falls back to the estimate
    // until the tile is measured again.
    int height = entry.measuredAtWidth == contentWidth ? entry.height : estimate;
    const bool wanted = bottom + height >= buildFrom && bottom <= buildTo;
    if (wanted) {
      if (!entry.tile) {
        entry.tile = new RecordingTile(entry.row, viewport());
        ++tilesBuilt_;
      }
      // Measured at most once per width. The old height is removed from the totals before the new
      // one is added, and it is kept at least 1.
      if (entry.measuredAtWidth != contentWidth) {
        forgetHeight(entry);
        entry.height = std::max(1, entry.tile->heightForWidth(contentWidth));
        entry.measuredAtWidth = contentWidth;
        measuredTotal_ += entry.height;
        ++measuredCount_;
      }
      height = entry.height;
      place(entry.tile, bottom, height);
      entry.tile->show();
    } else if (entry.tile && (bottom + height < keepFrom || bottom > keepTo)) {
      dropTile(entry);
    } else if (entry.tile) {
      // Kept for scrolling back, but neither moved nor painted while out of view.
      entry.tile->hide();
    }
    // Unbuilt rows advance the position by the estimate, so the content height and range change as
    // rows get measured; relayout repeats the pass for that.
    position = bottom + height;
  }

  if (topSection_) {
    position += topSectionGap_;
    // A section without height-for-width falls back to its size hint; negative heights count as 0.
    const int height = topSection_->hasHeightForWidth() ? topSection_->heightForWidth(contentWidth)
                                                        : topSection_->sizeHint().height();
    place(topSection_, position, std::max(0, height));
    position += std::max(0, height);
  }
  position += kTopGap;
  contentHeight_ = position;

  QScrollBar *bar = verticalScrollBar();
  bar->setPageStep(viewportHeight);
  // The range is the content above the view, e.g. content 1000 in a 600 viewport gives 0..400, and
  // 0..0 when everything fits.
  bar->setRange(0, std::max(0, contentHeight_ - viewportHeight));
}

} // namespace lorvo_app
