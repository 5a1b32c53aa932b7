#pragma once

#include "lorvo_db/app_session.h"
#include "lorvo_db/recording.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;

namespace lorvo_app {

class RecordingTile;

// The recordings as a chat: a scrolling area that starts at the bottom, where the newest
// recording sits above a gap of 16, older ones following upwards, each tile with a gap of 10
// below it, at most 800 wide with 16 on either side. It watches the table "recordings" of
// DictationBloc's database (one application session's rows, or all), and shows "Keine
// Aufnahmen gefunden." while there are none or none have arrived.
//
// Tiles are built lazily: only those within the shown area (and half a screen around it) exist,
// and those far out of view are dropped again. A changed list keeps the tile of every row that
// did not change, so a new dictation builds one tile. Heights of rows not yet shown are
// estimated from those measured.
//
// The vertical scroll bar's value is the distance from the bottom: 0 shows the newest
// recording, so a scroll controller that moves to 0 shows it. Main thread.
class HistorySliverList : public QAbstractScrollArea {
  Q_OBJECT
public:
  static constexpr int kBottomGap = 16;
  static constexpr int kTileGap = 10;
  static constexpr int kTopGap = 16;
  static constexpr int kMaxWidth = 800;
  static constexpr int kSidePadding = 16;

  // Finds DictationBloc above `parent`; without a session every recording is listed.
  HistorySliverList(std::optional<lorvo_db::AppSessionId> session, QWidget *parent);
  ~HistorySliverList() override;

  // A view above the oldest recording (the home page's permission warning), `gapBelow` above
  // it; it scrolls with the list. Ownership passes on.
  void setTopSection(QWidget *section, int gapBelow);

  // Shows `rows` (oldest first, as the watch delivers them). The watch calls this; a benchmark
  // may call it directly.
  void setRecordings(const std::vector<lorvo_db::Recording> &rows);

  bool hasReceivedList() const { return received_; }
  int rowCount() const { return int(entries_.size()); }
  // Row `index` counted from the newest (0).
  const lorvo_db::Recording &rowAt(int index) const { return entries_[std::size_t(index)].row; }
  // The row with `id` as shown now; none when it is not in the list.
  std::optional<lorvo_db::Recording> recordingWithId(const lorvo_db::RecordingId &id) const;
  // The tile of row `index`, or nullptr while it is not built.
  RecordingTile *tileAt(int index) const;
  // The tiles that exist now, newest first.
  std::vector<RecordingTile *> builtTiles() const;
  // How many tiles were built since the list was made.
  int tilesBuilt() const { return tilesBuilt_; }
  QLabel *emptyText() const { return emptyText_; }
  // The total height of the content (estimated for rows not yet measured).
  int contentHeight() const { return contentHeight_; }

protected:
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct Entry {
    lorvo_db::Recording row;
    QPointer<RecordingTile> tile;
    int height = -1;
    int measuredAtWidth = -1;
  };

  void relayout();
  void layoutPass();
  int estimatedHeight() const;
  // Drops the tile; its measured height stays, so that rows above it keep their places.
  void dropTile(Entry &entry);
  void forgetHeight(Entry &entry);

  std::vector<Entry> entries_; // newest first
  bool received_ = false;
  QLabel *emptyText_ = nullptr;
  QPointer<QWidget> topSection_;
  int topSectionGap_ = 0;
  int tilesBuilt_ = 0;
  int contentHeight_ = 0;
  std::int64_t measuredTotal_ = 0;
  int measuredCount_ = 0;
  bool layingOut_ = false;
};

} // namespace lorvo_app
