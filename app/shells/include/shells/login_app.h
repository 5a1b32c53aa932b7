#pragma once

#include "shells/page_host.h"
#include "shells/shell_pages.h"
#include "shells/themed_shell.h"

#include "cores/login_core.h"

#include <memory>

namespace lorvo_app {

// The signed-out shell: provides the login core's components and shows the page of the login
// navigation's state. Made inside the app and server cores' providers.
class LoginApp : public ThemedShell {
  Q_OBJECT
public:
  LoginApp(std::shared_ptr<LoginCore> core, QWidget *parent, LoginPages pages = defaultLoginPages(),
           std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils = nullptr);

  const std::shared_ptr<LoginCore> &core() const { return core_; }
  PageHost *pageHost() const { return host_; }

protected:
  void lookChanged() override;

private:
  void showState(LoginState state);

  std::shared_ptr<LoginCore> core_;
  LoginPages pages_;
  LoginState state_ = LoginState::overview;
  QPointer<PageHost> host_;
};

} // namespace lorvo_app
