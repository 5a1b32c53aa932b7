#pragma once

#include "shells/shell_pages.h"

#include "cores/app_core.h"
#include "cores/authenticated_core.h"
#include "cores/server_core.h"
#include "cores/session_core_follower.h"

#include "desktop_window_utils/desktop_window_utils.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>
#include <string>

namespace lorvo_app {

// What an AppLoader builds its shells with. Every member may stay empty.
struct AppLoaderOptions {
  AuthenticatedCoreServices coreServices = defaultAuthenticatedCoreServices();
  // nullptr: DesktopWindowUtils on the registry's window service.
  std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils;
  LoginPages loginPages = defaultLoginPages();
  AuthenticatedPages authenticatedPages = defaultAuthenticatedPages();
};

// Follows the session of one server core and shows the shell for it: LoadingApp until the
// session has been read, LoginApp (with a new login core, the window at 450 x 600) when signed
// out, AuthenticatedApp (with a new signed-in core, once built) when signed in. A renewed session
// with the same id keeps the signed-in core; of overlapping signed-in builds only the newest is
// shown. Removing the loader drops every build still running: nothing it would show reaches the
// screen. A sign-in whose session the keychain refused (it is kept for this run only) is told to
// the user by a warning toast that stays until closed, in the toast root above the loader (without
// one, in a log line); so is a session the server refused to renew, which has ended (signed out,
// the stored session deleted). A signed-in core whose database cannot be used (a newer program's,
// no database) shows UnusableDatabaseApp, the file untouched until the user chooses a new history
// (then the core is built again) or signs out. Made inside the app and server cores' providers.
// Main thread.
class AppLoader : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSignedOutWidth = 450;
  static constexpr int kSignedOutHeight = 600;

  // The toast of a sign-in that is not remembered; `reason` is the keychain's.
  static QString notRememberedTitle();
  static QString notRememberedText(const std::string &reason);
  // The toast of a session the server refused to renew; `status` is the refusal's HTTP status.
  static QString sessionEndedTitle();
  static QString sessionEndedText(int status);

  AppLoader(std::shared_ptr<AppCore> appCore, std::shared_ptr<ServerCore> serverCore,
            QWidget *parent, AppLoaderOptions options = {});
  ~AppLoader() override;

  const std::shared_ptr<ServerCore> &serverCore() const { return serverCore_; }
  // The shell shown now (a LoadingApp, LoginApp or AuthenticatedApp).
  QWidget *shell() const { return shell_; }
  const SessionCoreView &shown() const { return follower_->shown(); }
  // True while a signed-in core is being built.
  bool isBuilding() const { return follower_->isBuilding(); }

private:
  void show(const SessionCoreView &view);
  // A signed-in build that failed: a database that cannot be used shows its page (at the
  // signed-out size); any other failure goes to the uncaught-error handler.
  void buildFailed(std::exception_ptr error);
  void replaceShell(QWidget *next);
  void tellNotRemembered(const std::string &reason);
  void tellSessionEnded(int status);
  // A warning toast that stays until closed, in the toast root above the loader; without one,
  // `logLine` is logged instead.
  void showLastingWarning(const QString &title, const QString &text, const QString &logLine);

  std::shared_ptr<AppCore> appCore_;
  std::shared_ptr<ServerCore> serverCore_;
  AppLoaderOptions options_;
  QPointer<QWidget> shell_;
  std::unique_ptr<SessionCoreFollower> follower_;
};

} // namespace lorvo_app
