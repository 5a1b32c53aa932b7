#pragma once

#include "frames/desktop_container.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace lorvo_app {

struct LoginDesktopContainerOptions {
  QString title;
  // Shown at the end of the page header.
  std::vector<QWidget *> actions;
  // Run by the page's back button.
  std::function<void()> backAction;
  QWidget *body = nullptr;
};

// The frame of the signed-out pages: a DesktopContainer whose settings button opens the
// signed-out settings page and whose home button returns to the login overview
// (LoginNavigationBloc, found above the frame when a button is tapped).
class LoginDesktopContainer : public DesktopContainer {
  Q_OBJECT
public:
  explicit LoginDesktopContainer(LoginDesktopContainerOptions options, QWidget *parent = nullptr);

private:
  LoginDesktopContainer(LoginDesktopContainerOptions options, QWidget *parent,
                        std::shared_ptr<QPointer<QWidget>> frame);
};

} // namespace lorvo_app
