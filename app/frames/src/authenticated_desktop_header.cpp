/*
 * Builds the signed-in header: a DesktopHeader whose middle row carries a feedback button and an
 * account button, and whose settings and home buttons push navigation states. The feedback and
 * account buttons toggle: when their page is current they go back, otherwise they push it. The
 * feedback button decides this from the navigation state given at construction, while the account
 * button reads the bloc's current state at tap time. The account button shows the user's name from
 * UserBloc, cut with an ellipsis when the header is narrow.
 */
#include "frames/authenticated_desktop_header.h"

#include "frames/header_icon.h"

#include "blocs/navigation/navigation_bloc.h"
#include "blocs/user/user_bloc.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_components/layout.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace lorvo_app {

using zorpa_components::Brightness;

namespace {

// One line of text, cut with an ellipsis when narrower than the text; it may shrink to nothing.
class ElidedNameLabel : public QLabel {
public:
  ElidedNameLabel() {
    setObjectName(QStringLiteral("accountButtonName"));
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  void setFullText(QString text) {
    full_ = std::move(text);
    elide();
    updateGeometry();
  }
  QString fullText() const { return full_; }
  // For example, a name measuring 80.3 pixels rounds up to 81 and is reported as 82 wide.
  QSize sizeHint() const override {
    // Rounded up, with a pixel to spare: eliding measures in fractions of a pixel.
    const int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(full_)));
    return {width + 1, QLabel::sizeHint().height()};
  }
  // A minimum width of 0 lets the layout squeeze the label completely; elide then shows as much as
  // fits.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
  // The elided text depends on the width, so every resize cuts the full text again.
  void resizeEvent(QResizeEvent *event) override {
    QLabel::resizeEvent(event);
    elide();
  }

private:
  void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, width())); }

  QString full_;
};

// The name label's object name is what the account button's constructor uses to find it after this
// content has been handed to the base class.
QWidget *accountContent(Brightness brightness) {
  auto *content = new QWidget;
  auto *row = new QHBoxLayout(content);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(0);
  row->addWidget(new zorpa_components::Gap(4));
  row->addWidget(new HeaderIcon(HeaderGlyph::accountCircle, brightness), 0, Qt::AlignVCenter);
  row->addWidget(new zorpa_components::Gap(4));
  auto *name = new ElidedNameLabel;
  HeaderTappable::colourText(name, brightness);
  // Stretch 1 makes the name take, and give up first, any width the button gains or loses.
  row->addWidget(name, 1, Qt::AlignVCenter);
  row->addWidget(new zorpa_components::Gap(4));
  return content;
}

} // namespace

AuthenticatedAccountButton::AuthenticatedAccountButton(Brightness brightness, QWidget *parent)
    : HeaderTappable(
          brightness, QStringLiteral("Account"),
          [this] {
            NavigationBloc &navigation = NavigationBloc::of(this);
            // The state is read at tap time, so the toggle stays right after navigation changes.
            if (std::holds_alternative<AccountNavigationState>(navigation.state.value())) {
              navigation.goBack();
            } else {
              navigation.changeState(AccountNavigationState{});
            }
          },
          std::nullopt, accountContent(brightness), parent) {
  setObjectName(QStringLiteral("headerAccountButton"));
  // The label is reached through findChild because it was built inside accountContent before this
  // object existed.
  auto *name = findChild<ElidedNameLabel *>(QStringLiteral("accountButtonName"));
  nameLabel_ = name;
  // The button may shrink below its natural width; the name is cut then.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setMinimumWidth(0);
  // kNoName shows until the first user arrives, and again whenever the user is absent or has an
  // empty name.
  name->setFullText(kNoName);
  // The listener is tied to this button, and the label it updates is a child of the button.
  UserBloc::of(this).user.listen(this, [name](const std::optional<lorvo_server::AuthUser> &user) {
    name->setFullText(user && !user->name.empty() ? QString::fromStdString(user->name) : kNoName);
  });
}

QString AuthenticatedAccountButton::shownName() const {
  // The cast relies on nameLabel_ having been set to the ElidedNameLabel found in the constructor.
  return static_cast<const ElidedNameLabel *>(nameLabel_)->fullText();
}

AuthenticatedDesktopHeader::AuthenticatedDesktopHeader(
    std::optional<NavigationState> navigationState, QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("authenticatedDesktopHeader"));
  // The brightness is read from the context once, here, and passed on to every child built below.
  const Brightness brightness = zorpa_components::ComponentsContextExtension::brightness(this);

  // The middle row: the feedback and account buttons at its right end, only as wide as needed.
  auto *middle = new QWidget(this);
  middle->setObjectName(QStringLiteral("desktopHeaderMiddle"));
  auto *row = new QHBoxLayout(middle);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The leading stretch pushes both buttons to the row's right end.
  row->addStretch(1);
  // Captured once: a header built while the feedback page is current makes its button go back.
  const bool onFeedbackPage =
      navigationState && std::holds_alternative<FeedbackNavigationState>(*navigationState);
  feedbackButton_ = new HeaderTappable(
      brightness, QStringLiteral("Feedback"),
      [this, onFeedbackPage] {
        NavigationBloc &navigation = NavigationBloc::of(this);
        if (onFeedbackPage) {
          navigation.goBack();
        } else {
          navigation.changeState(FeedbackNavigationState{});
        }
      },
      HeaderTappable::kHeight, new HeaderIcon(HeaderGlyph::feedback, brightness), middle);
  feedbackButton_->setObjectName(QStringLiteral("headerFeedbackButton"));
  row->addWidget(feedbackButton_);
  row->addWidget(new zorpa_components::Gap(4));
  accountButton_ = new AuthenticatedAccountButton(brightness, middle);
  row->addWidget(accountButton_);

  DesktopHeaderOptions options;
  options.brightness = brightness;
  options.middle = middle;
  // Both always add a page to the history, also when that page is shown already.
  options.settingsAction = [this] {
    NavigationBloc::of(this).changeState(SettingsNavigationState{});
  };
  options.homeAction = [this] { NavigationBloc::of(this).changeState(HomeNavigationState{}); };
  header_ = new DesktopHeader(std::move(options), this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(header_);
  // The header's height matches the strip's fixed height, DesktopHeader::kHeight.
  setFixedHeight(DesktopHeader::kHeight);
}

} // namespace lorvo_app
