#pragma once

#include "shells/page_host.h"

#include "blocs/navigation/navigation_state.h"
#include "cores/authenticated_core.h"

namespace lorvo_app {

// Which page each navigation state shows. A state whose page this build does not have maps to
// an empty factory (the shell then shows nothing for it).
using LoginPages = std::function<PageFactory(LoginState state)>;
using AuthenticatedPages = std::function<PageFactory(const NavigationState &state)>;

// The signed-out pages: overview, e-mail sign-in, e-mail sign-up, and the settings page without
// the signed-in sections, whose back action returns to the overview.
LoginPages defaultLoginPages();
// The signed-in pages: home, history, recording details, feedback (done: back), account, and the
// settings page with the account and privacy sections, whose back action goes back.
AuthenticatedPages defaultAuthenticatedPages();
// The signed-in core's player of the details page and its training modal.
AuthenticatedCoreServices defaultAuthenticatedCoreServices();

} // namespace lorvo_app
