#pragma once

#include <QWidget>

namespace lorvo_app {

class HistorySliverList;

// The page "Historie": every recording of the table as a chat-like list that opens at the
// newest, and the record bar on a card below it. Its back action goes back in the navigation.
// Finds its components above `parent`.
class HistoryPage : public QWidget {
  Q_OBJECT
public:
  explicit HistoryPage(QWidget *parent);

  HistorySliverList *list() const { return list_; }
  QWidget *frame() const { return frame_; }

private:
  HistorySliverList *list_ = nullptr;
  QWidget *frame_ = nullptr;
};

} // namespace lorvo_app
