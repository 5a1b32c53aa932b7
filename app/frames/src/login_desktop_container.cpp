/*
 * Builds the signed-out frame on DesktopContainer. Its header actions need the frame itself to
 * find LoginNavigationBloc, and the frame exists only after the base has been built from those
 * actions. So the public constructor creates an empty shared QPointer, the options' lambdas
 * capture it, and the private constructor points it at this once the base exists. A QPointer turns
 * null when its widget is destroyed, so taps after that do nothing.
 */
#include "frames/login_desktop_container.h"

#include "blocs/navigation/navigation_bloc.h"

#include <QPointer>

namespace lorvo_app {

namespace {

// The header's actions find LoginNavigationBloc above the frame, which exists only once the
// frame is made: they read it from `frame`, set in the constructor.
DesktopContainerOptions signedOutOptions(LoginDesktopContainerOptions options,
                                         std::shared_ptr<QPointer<QWidget>> frame) {
  DesktopContainerOptions result;
  result.title = std::move(options.title);
  result.actions = std::move(options.actions);
  result.body = options.body;
  result.backAction =
      zorpa_components::PageHeaderBackAction{[back = std::move(options.backAction)](QWidget *) {
        if (back) {
          back();
        }
      }};
  result.settingsAction = [frame] {
    // A tap that arrives while the pointer is still unset or already null is ignored.
    if (*frame) {
      LoginNavigationBloc::of(*frame).changeState(LoginState::settings);
    }
  };
  result.homeAction = [frame] {
    if (*frame) {
      LoginNavigationBloc::of(*frame).changeState(LoginState::overview);
    }
  };
  return result;
}

} // namespace

LoginDesktopContainer::LoginDesktopContainer(LoginDesktopContainerOptions options, QWidget *parent)
    : LoginDesktopContainer(std::move(options), parent, std::make_shared<QPointer<QWidget>>()) {}

LoginDesktopContainer::LoginDesktopContainer(LoginDesktopContainerOptions options, QWidget *parent,
                                             std::shared_ptr<QPointer<QWidget>> frame)
    : DesktopContainer(signedOutOptions(std::move(options), frame), parent) {
  setObjectName(QStringLiteral("loginDesktopContainer"));
  *frame = this;
}

} // namespace lorvo_app
