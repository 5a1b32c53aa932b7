#include "shells/shell_pages.h"

namespace lorvo_app {

LoginPages defaultLoginPages() {
  return [](LoginState) { return PageFactory{}; };
}

AuthenticatedPages defaultAuthenticatedPages() {
  return [](const NavigationState &) { return PageFactory{}; };
}

} // namespace lorvo_app
