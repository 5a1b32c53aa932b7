#pragma once

#include "shells/shell_look.h"

#include "zorpa_components/app.h"

#include <QLocale>

namespace lorvo_app {

// The kit's root view as every shell uses it: no title, no extra texts, the given brightness and
// language, `home` as its home view.
class LorvoApp : public zorpa_components::App {
  Q_OBJECT
public:
  LorvoApp(const ShellLook &look, HomeBuilder home, QWidget *parent = nullptr);

  // Changes brightness and language in place; the pages stay.
  void setLook(const ShellLook &look);

  // The kit's form of a language ("de_DE" -> de_DE).
  static zorpa_components::KitLocale kitLocaleOf(const QLocale &locale);
};

} // namespace lorvo_app
