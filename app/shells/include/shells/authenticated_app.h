#pragma once

#include "shells/hotkey_focus_handled.h"
#include "shells/page_host.h"
#include "shells/shell_pages.h"
#include "shells/themed_shell.h"

#include "cores/authenticated_core.h"

#include <memory>

namespace lorvo_app {

// The signed-in shell: provides the signed-in core's components, lets key presses in the window
// drive the hotkey, shows the page of the navigation's state (a new page object for every
// state published), sets the date-formatting language to the language the interface speaks
// ("de" or "en", whatever the desktop's locale) and points the dictation's toasts at itself.
// Made inside the app and server cores' providers and below a toast root.
class AuthenticatedApp : public ThemedShell {
  Q_OBJECT
public:
  AuthenticatedApp(
      std::shared_ptr<AuthenticatedCore> core, QWidget *parent,
      AuthenticatedPages pages = defaultAuthenticatedPages(),
      std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils = nullptr);

  const std::shared_ptr<AuthenticatedCore> &core() const { return core_; }
  PageHost *pageHost() const { return host_; }
  HotkeyFocusHandled *hotkeyFocus() const { return hotkeyFocus_; }

protected:
  void lookChanged() override;

private:
  void showState(const NavigationState &state);
  void applyDateLocale();

  std::shared_ptr<AuthenticatedCore> core_;
  AuthenticatedPages pages_;
  NavigationState state_ = HomeNavigationState{};
  QPointer<PageHost> host_;
  HotkeyFocusHandled *hotkeyFocus_ = nullptr;
};

} // namespace lorvo_app
