#pragma once

#include "shells/page_host.h"
#include "shells/themed_shell.h"

#include "lorvo_db/unusable_database.h"
#include "zorpa_auth/zorpa_auth_login_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace lorvo_app {

// The shell shown instead of the signed-in one when its database cannot be used: the page that
// says which file and why, in the settings' brightness and language. "Start with a new history"
// moves the file aside (nothing is deleted; a toast says where it went) and then calls
// `onSetAside`, which builds the signed-in core again on a new database; a move that fails is
// told in a toast that stays, and the file stays where it was. "Sign out" signs out through the
// server core's login controller. The file is not touched until the user chooses. Made inside
// the app and server cores' providers. Main thread.
class UnusableDatabaseApp : public ThemedShell {
  Q_OBJECT
public:
  UnusableDatabaseApp(
      const lorvo_db::UnusableDatabaseError &error, zorpa_auth::ZorpaAuthLoginController login,
      std::function<void()> onSetAside, QWidget *parent,
      std::shared_ptr<lorvo_native_tools::DesktopWindowUtilsInterface> windowUtils = nullptr);

  QString file() const { return file_; }
  lorvo_db::UnusableDatabaseReason reason() const { return reason_; }
  PageHost *pageHost() const { return host_; }
  // True while the file is being moved aside.
  bool isSettingAside() const { return settingAside_; }

protected:
  void lookChanged() override;

private:
  void showPage();
  void startNewHistory();
  static QCoro::Task<> setAside(QPointer<UnusableDatabaseApp> self, QString file);

  QString file_;
  lorvo_db::UnusableDatabaseReason reason_;
  zorpa_auth::ZorpaAuthLoginController login_;
  std::function<void()> onSetAside_;
  bool settingAside_ = false;
  QPointer<PageHost> host_;
};

} // namespace lorvo_app
