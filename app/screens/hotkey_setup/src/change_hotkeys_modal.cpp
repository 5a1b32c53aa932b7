/*
 * Builds and runs the modal for choosing a new dictation hotkey. open creates a
 * SetupHotkeysListenerBloc that is already listening, pauses dictation through HotkeyCapturePause
 * while it listens, and shows an adaptive modal that provides the bloc to buildContent.
 * HotkeyInputArea holds the focus, forwards every key press and release to the bloc, and rebuilds
 * its card whenever the bloc's hotkeys or listening flag change. Save pops the route with the
 * bloc's current hotkeys, which becomes open's result; Reset publishes the default and stops
 * listening.
 */
#include "screens/hotkey_setup/change_hotkeys_modal.h"

#include "screens/hotkey_setup/hotkey_capture_pause.h"
#include "screens/hotkey_setup/window_key_event.h"

#include "blocs/hotkey/parse_hotkey.h"
#include "lorvo_components/lorvo_colors.h"
#include "lorvo_components/lorvo_icons.h"
#include "runtime/tasks.h"
#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/button.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/tiles.h"
#include "zorpa_modals/adaptive_cupertino_modal.h"
#include "zorpa_modals/cupertino_modal_page_container.h"
#include "zorpa_modals/modal_route.h"
#include "zorpa_utils/combined_data_subject_builder.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace lorvo_app {
namespace {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
using zorpa_components::Brightness;
namespace colors = zorpa_components::colors;

// A centred text in one of the product's text colours, kept for the shown brightness. One line:
// the hotkey's box is the widest line of the card anyway, and a wrapping label's height is
// guessed from a width of its own, which changed with the hotkey's text and moved the buttons.
QLabel *text(const QString &content, int pixelSize, QFont::Weight weight,
             lorvo_components::text_colors::Choice color) {
  auto *label = new QLabel(content);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(false);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  // The label comes back from paintFollowing, which keeps its colour in step with the shown
  // brightness.
  return lorvo_components::text_colors::paintFollowing(label, color);
}

// The bordered box with the hotkey's display text; blue when highlighted, grey otherwise.
class HotKeyTile : public QWidget {
public:
  HotKeyTile(const std::vector<LogicalKeyId> &keys, bool highlighted, QWidget *context)
      : highlighted_(highlighted) {
    setObjectName(QStringLiteral("hotkeyText"));
    // A pointer to the colour choice, as text() takes it: accent for the highlighted tile,
    // secondary otherwise.
    const auto color = highlighted ? &lorvo_components::text_colors::accent
                                   : &lorvo_components::text_colors::secondary;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    // parseHotkey turns the key list into the text the tile shows.
    label_ = text(QString::fromStdString(parseHotkey(keys)), 16, QFont::DemiBold, color);
    label_->setObjectName(QStringLiteral("hotkeyDisplayText"));
    layout->addWidget(label_);
    const Brightness brightness = zorpa_components::ComponentsContextExtension::brightness(context);
    // Painted once for the brightness at construction, then again on every change through
    // followBrightness, with update() so the new colours are drawn.
    paintFor(brightness);
    zorpa_components::followBrightness(this, brightness, [this](Brightness now) {
      paintFor(now);
      update();
    });
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1.5));
    painter.setBrush(fill_);
    // Inset by one pixel on each side so the 1.5 px border is not clipped at the widget's edge;
    // the corners have radius 8.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  }

private:
  void paintFor(Brightness brightness) {
    const bool dark = brightness == Brightness::dark;
    // A highlighted tile ignores brightness and gets a 12% blue fill in both light and dark; an
    // unhighlighted one gets 20% grey500 in dark and 25% grey400 in light.
    fill_ = highlighted_ ? colors::withOpacity(colors::blue500, 0.12)
            : dark       ? colors::withOpacity(colors::grey500, 0.2)
                         : colors::withOpacity(colors::grey400, 0.25);
    border_ = highlighted_ ? colors::blue500 : colors::grey500;
  }

  bool highlighted_;
  QLabel *label_;
  QColor fill_;
  QColor border_;
};

// The card's content while listening: the growing microphone, two prompts and the captured keys in
// a highlighted tile.
QWidget *listeningView(const std::vector<LogicalKeyId> &keys, QWidget *context) {
  auto *view = new QWidget;
  view->setObjectName(QStringLiteral("newHotkeyTile"));
  auto *layout = new QVBoxLayout(view);
  layout->setSpacing(8);
  layout->addWidget(new AnimatedListeningIndicator, 0, Qt::AlignCenter);
  layout->addWidget(text(QStringLiteral("Auf Hotkey lauschen..."), 18, QFont::DemiBold,
                         &lorvo_components::text_colors::accent));
  layout->addWidget(text(QStringLiteral("Drücke eine Tastenkombination"), 14, QFont::Normal,
                         &lorvo_components::text_colors::secondary));
  layout->addWidget(new HotKeyTile(keys, true, context), 0, Qt::AlignCenter);
  return view;
}

// The card's content while not listening: a keyboard icon, a tap hint and the current hotkey in a
// grey tile.
QWidget *currentView(const std::vector<LogicalKeyId> &keys, QWidget *context) {
  auto *view = new QWidget;
  view->setObjectName(QStringLiteral("currentHotkeyTile"));
  auto *layout = new QVBoxLayout(view);
  layout->setSpacing(8);
  auto *keyboard = lorvo_components::icon_colors::paintFollowing(
      new zorpa_components::Icon(icon(Glyph::keyboard), 40), &lorvo_components::icon_colors::grey);
  keyboard->setObjectName(QStringLiteral("hotkeyKeyboardIcon"));
  layout->addWidget(keyboard, 0, Qt::AlignCenter);
  layout->addWidget(text(QStringLiteral("Tap to set hotkey"), 14, QFont::Normal,
                         &lorvo_components::text_colors::secondary));
  layout->addWidget(new HotKeyTile(keys, false, context), 0, Qt::AlignCenter);
  return view;
}

QWidget *modalActions(SetupHotkeysListenerBloc &bloc) {
  auto *actions = new QWidget;
  auto *layout = new QHBoxLayout(actions);
  layout->setContentsMargins(16, 16, 16, 0);
  // Both buttons get stretch 1, so they share the row equally.
  layout->setSpacing(12);
  // Reset publishes the default and stops listening, so the card rebuilds into the current view
  // showing the default.
  auto *reset = new zorpa_components::Button(
      QStringLiteral("Reset to Default"), std::nullopt, [&bloc] { bloc.resetToDefault(); },
      zorpa_components::ButtonType::outline);
  reset->setObjectName(QStringLiteral("hotkeyResetButton"));
  // Guards the Save callback: once the actions widget is destroyed, pressing Save pops nothing.
  QPointer<QWidget> context(actions);
  auto *save = new zorpa_components::Button(
      QStringLiteral("Save"), std::nullopt,
      [&bloc, context] {
        if (context) {
          // The value popped is what open's show call completes with, so Save returns the last
          // acceptable combination even while the bloc is still listening.
          zorpa_modals::ModalRouteView::popRoute(context, bloc.hotkeys.value());
        }
      },
      zorpa_components::ButtonType::primary);
  save->setObjectName(QStringLiteral("hotkeySaveButton"));
  layout->addWidget(reset, 1);
  layout->addWidget(save, 1);
  return actions;
}

} // namespace

AnimatedListeningIndicator::AnimatedListeningIndicator(QWidget *parent)
    : QWidget(parent), scale_(0.8, std::chrono::milliseconds(600), this, [this] { update(); }) {
  setObjectName(QStringLiteral("listeningIndicator"));
  setFixedSize(sizeHint());
}

void AnimatedListeningIndicator::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Jumping back first makes each show replay the growth from 0.8 instead of staying at 1.2 from
  // an earlier show.
  scale_.jumpTo(0.8);
  scale_.animateTo(1.2);
}

QColor AnimatedListeningIndicator::color() const {
  return lorvo_components::icon_colors::blue(
      zorpa_components::ComponentsContextExtension::brightness(this));
}

void AnimatedListeningIndicator::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // At scale 1.2 the side is 48, the widget's fixed size of 40 * 6 / 5, so the largest microphone
  // just fills it; at 0.8 it is 32, centred with 8 px all round.
  const double side = kSize * scale_.value();
  const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
  zorpa_components::icons::paint(painter, box, icon(Glyph::microphone), color());
}

HotkeyInputArea::HotkeyInputArea(SetupHotkeysListenerBloc &bloc, QWidget *parent)
    : QWidget(parent), bloc_(bloc) {
  setObjectName(QStringLiteral("hotkeyInputArea"));
  // StrongFocus lets the area take the keyboard focus, which its key handlers need to receive any
  // key.
  setFocusPolicy(Qt::StrongFocus);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  // Rebuilds the card from both values together whenever either the captured hotkeys or the
  // listening flag changes.
  auto *builder = new zorpa_utils::CombinedDataSubjectBuilder<std::vector<LogicalKeyId>, bool>(
      bloc_.hotkeys, bloc_.isListening,
      [this](QWidget *context, const std::vector<LogicalKeyId> &keys, bool listening) -> QWidget * {
        // Held in a box of its own: the card's tile names and styles the view it is given.
        auto *content = new QWidget;
        auto *contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(0, 0, 0, 0);
        contentLayout->addWidget(listening ? listeningView(keys, context)
                                           : currentView(keys, context));
        // Both views take the height of the taller listening view, so the buttons below stay
        // where they are when listening starts or stops.
        const std::unique_ptr<QWidget> measured(listeningView(keys, context));
        // The measuring copy of the listening view exists only for its height and is deleted at
        // the end of the builder call.
        content->setMinimumHeight(measured->sizeHint().height());
        auto *card = new zorpa_components::TileGradientCard(content, [this, listening] {
          // A tap while listening stops the capture; otherwise it starts it and takes the focus so
          // the next keys reach this area.
          if (listening) {
            bloc_.stopListening();
          } else {
            bloc_.startListening();
            setFocus(Qt::OtherFocusReason);
          }
        });
        card->tile()->setObjectName(QStringLiteral("hotkeyCard"));
        // The card's tappable must not take the keys away from the capture.
        card->tile()->setFocusPolicy(Qt::NoFocus);
        if (listening) {
          // Deferred to the event loop so it runs after the builder has put the new card in place;
          // this keeps the focus on the area after each rebuild while listening, including the
          // first one when the modal opens already listening.
          runtime::postToLoop(this, [this] { setFocus(Qt::OtherFocusReason); });
        }
        return card;
      },
      this);
  layout->addWidget(builder);
}

bool HotkeyInputArea::event(QEvent *event) {
  // Tab and Backtab are keys to capture here, not focus moves.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      if (auto captured = capturedKeyEventFrom(*key)) {
        bloc_.handleRawKeyEvent(*captured);
      }
      return true;
    }
  }
  return QWidget::event(event);
}

void HotkeyInputArea::keyPressEvent(QKeyEvent *event) {
  if (auto captured = capturedKeyEventFrom(*event)) {
    bloc_.handleRawKeyEvent(*captured);
  }
  // Accepted even when nothing was captured, so no key press goes on to the parent widgets.
  event->accept();
}

void HotkeyInputArea::keyReleaseEvent(QKeyEvent *event) {
  if (auto captured = capturedKeyEventFrom(*event)) {
    bloc_.handleRawKeyEvent(*captured);
  }
  // Releases are accepted the same way, whether or not they were captured.
  event->accept();
}

QWidget *ChangeHotkeysModal::buildContent(QWidget *context) {
  auto *title = new QLabel(QString::fromUtf8(kTitle));
  QFont font = title->font();
  font.setPixelSize(20);
  font.setBold(true);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  // At 20 bold the title is wider than a sheet's header leaves it: it takes a second line.
  title->setWordWrap(true);
  // Found through the provider that open's modal places above `context`; buildContent needs that
  // provider to be there.
  SetupHotkeysListenerBloc &bloc = SetupHotkeysListenerBloc::of(context);
  auto *body = new QWidget;
  body->setObjectName(QStringLiteral("changeHotkeysModal"));
  auto *layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new HotkeyInputArea(bloc, body));
  layout->addWidget(modalActions(bloc));
  // The trailing stretch keeps the card and the buttons at the top when the sheet is taller than
  // they are.
  layout->addStretch(1);
  return new zorpa_modals::CupertinoModalPageContainer(title, body);
}

QCoro::Task<std::optional<std::vector<LogicalKeyId>>>
ChangeHotkeysModal::open(QWidget *context) const {
  // The bloc starts from the current hotkey, so Save returns it unchanged if no acceptable
  // combination has been captured yet.
  auto bloc = SetupHotkeysListenerBloc::create(hotkeys_);
  // Listening starts before the pause is built, so the pause takes its holds in its constructor.
  bloc->startListening();
  // Until the modal closes: the keys pressed while it listens are the new hotkey, not dictation.
  const HotkeyCapturePause pause(*bloc, HotkeyCapturePause::dictationPausesAbove(context));
  zorpa_modals::AdaptiveCupertinoModal modal{
      {zorpa_utils::BlocDefiner<SetupHotkeysListenerBloc>(bloc)},
      [](QWidget *inner, bool) { return buildContent(inner); }};
  // Empty when the modal closes other than by Save; otherwise the list that Save passed to
  // popRoute.
  std::optional<std::vector<LogicalKeyId>> saved =
      co_await zorpa_modals::AdaptiveCupertinoModal::show<std::vector<LogicalKeyId>>(context,
                                                                                     modal);
  // On return the pause is destroyed before the bloc, in reverse order of declaration, so its
  // subscription to the bloc's listening flag ends while the bloc still exists, and dictation is
  // no longer paused.
  co_return saved;
}

} // namespace lorvo_app
