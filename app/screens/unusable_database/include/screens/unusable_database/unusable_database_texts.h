#pragma once

#include "lorvo_db/unusable_database.h"

#include <QString>

class QWidget;

namespace lorvo_app {

// The texts of the page shown when the history database cannot be used, and of its two
// toasts, in German or English.
class UnusableDatabaseTexts {
public:
  virtual ~UnusableDatabaseTexts() = default;

  // The texts in the language of the kit root above `context` (German without one).
  static const UnusableDatabaseTexts &of(const QWidget *context);
  // "en" gives English, any other language German (the kit's first language).
  static const UnusableDatabaseTexts &forLanguage(const QString &languageCode);

  virtual QString pageTitle() const = 0;
  // The headline above the path of the file.
  virtual QString fileCannotBeUsed() const = 0;
  virtual QString reason(lorvo_db::UnusableDatabaseReason reason) const = 0;
  // What starting with a new history does; `asideName` is the name the file will get.
  virtual QString wayOn(const QString &asideName) const = 0;
  virtual QString startNewHistory() const = 0;
  virtual QString signOut() const = 0;
  // The toast when the file could not be moved; `why` is the system's reason.
  virtual QString setAsideFailedTitle() const = 0;
  virtual QString setAsideFailedText(const QString &why) const = 0;
  // The toast once the file is moved; `asidePath` is where it is now.
  virtual QString newHistoryTitle() const = 0;
  virtual QString newHistoryText(const QString &asidePath) const = 0;
};

} // namespace lorvo_app
