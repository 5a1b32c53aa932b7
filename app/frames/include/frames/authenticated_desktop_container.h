#pragma once

#include "frames/authenticated_desktop_header.h"

#include "blocs/navigation/navigation_state.h"

#include "zorpa_components/page_container.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace lorvo_app {

struct AuthenticatedDesktopContainerOptions {
  QString title;
  // Shown at the end of the page header.
  std::vector<QWidget *> actions;
  // The state of the page, for the header (see AuthenticatedDesktopHeader).
  std::optional<NavigationState> navigationState;
  // Without one the back button calls NavigationBloc::goBack.
  std::function<void()> backAction;
  QWidget *body = nullptr;
};

// The frame of the signed-in pages: the signed-in header strip above the kit's page container.
// Finds NavigationBloc and UserBloc above its parent, so it is made inside their providers.
class AuthenticatedDesktopContainer : public QWidget {
  Q_OBJECT
public:
  AuthenticatedDesktopContainer(AuthenticatedDesktopContainerOptions options, QWidget *parent);

  AuthenticatedDesktopHeader *header() const { return header_; }
  zorpa_components::PageContainer *page() const { return page_; }

private:
  AuthenticatedDesktopHeader *header_ = nullptr;
  zorpa_components::PageContainer *page_ = nullptr;
};

} // namespace lorvo_app
