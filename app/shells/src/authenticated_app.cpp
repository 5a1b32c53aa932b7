#include "shells/authenticated_app.h"

#include "frames/provided_slot.h"

#include "zorpa_components/date_format.h"

#include <QVBoxLayout>

namespace lorvo_app {

AuthenticatedApp::AuthenticatedApp(
    std::shared_ptr<AuthenticatedCore> core, QWidget *parent, AuthenticatedPages pages,
    std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils)
    : ThemedShell(std::move(windowUtils), parent), core_(std::move(core)),
      pages_(std::move(pages)) {
  setObjectName(QStringLiteral("authenticatedApp"));
  QWidget *slot = providedSlot(core_->blocDefiners(), this);
  hotkeyFocus_ = new HotkeyFocusHandled(slot);
  fillSlot(slot, hotkeyFocus_);
  auto *appSlot = new QWidget(hotkeyFocus_);
  hotkeyFocus_->setChild(appSlot);
  mountApp(appSlot, [this] {
    auto *host = new PageHost([this](PageHost &placed) {
      if (&placed != host_) {
        return;
      }
      NavigationBloc &navigation = NavigationBloc::of(&placed);
      showState(navigation.state.value());
      navigation.state.listenChanges(&placed,
                                     [this](const NavigationState &state) { showState(state); });
    });
    // The kit root makes its home view again for every named route; the first one is the page
    // host of the shell.
    if (!host_) {
      host_ = host;
    }
    return host;
  });
  applyDateLocale();
  // The dictation's error toasts show on the toast root above this shell.
  if (auto toasts = std::dynamic_pointer_cast<KitDictationToasts>(core_->dictationBloc->toasts())) {
    toasts->setContext(this);
  }
}

void AuthenticatedApp::applyDateLocale() {
  // The language tag alone ("de", "en") of the language the interface speaks: a desktop locale
  // that the kit does not speak (C, French) shows German texts, so its dates are German too.
  zorpa_components::setDefaultDateLocale(QLocale(lorvoApp()->resolvedLocale().languageCode));
}

void AuthenticatedApp::showState(const NavigationState &state) {
  state_ = state;
  if (host_) {
    host_->showPage(pages_ ? pages_(state) : PageFactory{});
  }
}

void AuthenticatedApp::lookChanged() {
  applyDateLocale();
  // Pages take their colours and texts when they are made: show the page again in the new look.
  showState(state_);
}

} // namespace lorvo_app
