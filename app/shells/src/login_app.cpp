#include "shells/login_app.h"

#include "frames/provided_slot.h"

namespace lorvo_app {

LoginApp::LoginApp(std::shared_ptr<LoginCore> core, QWidget *parent, LoginPages pages,
                   std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils)
    : ThemedShell(std::move(windowUtils), parent), core_(std::move(core)),
      pages_(std::move(pages)) {
  setObjectName(QStringLiteral("loginApp"));
  QWidget *slot = providedSlot(core_->blocDefiners(), this);
  mountApp(slot, [this] {
    auto *host = new PageHost([this](PageHost &placed) {
      if (&placed != host_) {
        return;
      }
      LoginNavigationBloc &navigation = LoginNavigationBloc::of(&placed);
      showState(navigation.state.value());
      navigation.state.listenChanges(&placed, [this](LoginState state) { showState(state); });
    });
    // The kit root makes its home view again for every named route; the first one is the page
    // host of the shell.
    if (!host_) {
      host_ = host;
    }
    return host;
  });
}

void LoginApp::showState(LoginState state) {
  state_ = state;
  if (host_) {
    host_->showPage(pages_ ? pages_(state) : PageFactory{});
  }
}

void LoginApp::lookChanged() {
  // Pages take their colours and texts when they are made: show the page again in the new look.
  showState(state_);
}

} // namespace lorvo_app
