#include "zorpa_components/brightness_follower.h"

#include "zorpa_components/kit_context.h"

#include <QEvent>
#include <QWidget>

namespace zorpa_components {

namespace {

// Watches the events that may bring another brightness: a new parent of the widget itself, a
// palette that reached it from above (a root's palette follows its brightness and is inherited
// when a subtree is placed under it), and showing (a subtree placed where the palettes happen to
// be equal still shows the right colours).
class BrightnessFollower : public QObject {
public:
  BrightnessFollower(QWidget *widget, Brightness shown, std::function<void(Brightness)> apply)
      : QObject(widget), widget_(widget), apply_(std::move(apply)), shown_(shown) {
    widget->installEventFilter(this);
    refresh();
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == widget_) {
      switch (event->type()) {
      case QEvent::ParentChange:
      case QEvent::PaletteChange:
      case QEvent::Show:
        refresh();
        break;
      default:
        break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  void refresh() {
    if (KitScope::nearest(widget_) == nullptr) {
      return;
    }
    const Brightness now = ComponentsContextExtension::brightness(widget_);
    if (now == shown_) {
      return;
    }
    // Stored first: applying may change the widget's palette, which comes back here.
    shown_ = now;
    apply_(now);
  }

  QWidget *widget_;
  std::function<void(Brightness)> apply_;
  Brightness shown_;
};

} // namespace

void followBrightness(QWidget *widget, Brightness shown, std::function<void(Brightness)> apply) {
  new BrightnessFollower(widget, shown, std::move(apply));
}

} // namespace zorpa_components
