#pragma once

#include "shells/themed_shell.h"

namespace lorvo_app {

// Shown while the server core or the session is not ready: a progress indicator in the
// middle, in the settings' brightness and language. No header, no actions.
class LoadingApp : public ThemedShell {
  Q_OBJECT
public:
  explicit LoadingApp(
      QWidget *parent,
      std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils = nullptr);
};

} // namespace lorvo_app
