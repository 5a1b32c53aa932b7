#pragma once

#include "lorvo_db/app_settings_enums.h"

#include <QWidget>

#include <optional>

namespace lorvo_app {

class HistorySliverList;

// Where a signed-in user dictates. The settings' home page type chooses the layout: the full
// one (header, this session's recordings opening at the newest, with the permission warning
// above the oldest, and the record bar) or the compact one (header, a gap of 8 and the record
// bar with its history button). Only a change of the type builds the page again. Drags that
// start on the page end here. Finds its components above `parent`.
class HomePage : public QWidget {
  Q_OBJECT
public:
  explicit HomePage(QWidget *parent);

  lorvo_db::HomePageType shownType() const { return *shown_; }
  // The recording list of the full layout (nullptr in the compact one).
  HistorySliverList *list() const { return list_; }

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  // The page background of the theme, as under every other page.
  void paintEvent(QPaintEvent *event) override;

private:
  void show(lorvo_db::HomePageType type);
  QWidget *buildFull();
  QWidget *buildCompact();

  std::optional<lorvo_db::HomePageType> shown_;
  QWidget *content_ = nullptr;
  HistorySliverList *list_ = nullptr;
};

} // namespace lorvo_app
