#pragma once

#include "lorvo_db/unusable_database.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace zorpa_components {
class Button;
}

namespace lorvo_app {

struct UnusableDatabasePageOptions {
  // The full path of the file that cannot be used.
  QString file;
  lorvo_db::UnusableDatabaseReason reason = lorvo_db::UnusableDatabaseReason::notADatabase;
  // The name the file gets when the user starts with a new history.
  QString asideName;
  std::function<void()> startNewHistory;
  std::function<void()> signOut;
};

// The page shown instead of the signed-in pages when the history database cannot be used: which
// file and why, what starting with a new history does to it, and the two ways on, a new history
// and signing out. In the language and brightness of the kit root above it.
class UnusableDatabasePage : public QWidget {
  Q_OBJECT
public:
  explicit UnusableDatabasePage(UnusableDatabasePageOptions options, QWidget *parent = nullptr);

  zorpa_components::Button *startNewHistoryButton() const { return startNewHistory_; }
  zorpa_components::Button *signOutButton() const { return signOut_; }

  // `path` with a break opportunity after every "/", so that a long path wraps in a narrow
  // window; the breaks are zero-width spaces.
  static QString wrappablePath(const QString &path);

private:
  zorpa_components::Button *startNewHistory_ = nullptr;
  zorpa_components::Button *signOut_ = nullptr;
};

} // namespace lorvo_app
