#pragma once

#include "zorpa_components/tappable.h"

#include <QWidget>

namespace zorpa_modals {

// A round button with the close icon (8 of space around it); a tap closes the current route
// without a value.
class CupertinoModalCloseButton : public zorpa_components::SimpleTappable {
  Q_OBJECT
public:
  explicit CupertinoModalCloseButton(char32_t icon = 0, QWidget *parent = nullptr);
};

// The frame of adaptive-modal content: on black (dark) or white (light), a header with the
// close button and the title centred (by default 18 points, weight 400; a title label with a
// font of its own keeps it; 32 of space left and right), and
// the body filling the rest with 16 of space below it.
class CupertinoModalPageContainer : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeaderPadding = 16;
  static constexpr int kTitleSidePadding = 32;
  static constexpr int kTitlePixelSize = 18;
  static constexpr int kBodyBottomSpace = 16;

  CupertinoModalPageContainer(QWidget *title, QWidget *body, QWidget *parent = nullptr);

  CupertinoModalCloseButton *closeButton() const { return closeButton_; }
  QWidget *title() const { return title_; }
  QWidget *body() const { return body_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  CupertinoModalCloseButton *closeButton_;
  QWidget *title_;
  QWidget *body_;
};

} // namespace zorpa_modals
