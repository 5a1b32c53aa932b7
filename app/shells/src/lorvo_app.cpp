/*
 * Wraps the kit's app root with the shell look: the brightness, and a kit locale parsed from the
 * Qt locale's name, set at construction and again on each look change.
 */
#include "shells/lorvo_app.h"

namespace lorvo_app {

zorpa_components::KitLocale LorvoApp::kitLocaleOf(const QLocale &locale) {
  return zorpa_components::KitLocale::parse(locale.name());
}

LorvoApp::LorvoApp(const ShellLook &look, HomeBuilder home, QWidget *parent)
    : App(QString(), look.brightness, std::move(home), kitLocaleOf(look.locale), parent) {
  setObjectName(QStringLiteral("lorvoApp"));
}

void LorvoApp::setLook(const ShellLook &look) {
  if (look.brightness != brightness()) {
    setBrightness(look.brightness);
  }
  setLocale(kitLocaleOf(look.locale));
}

} // namespace lorvo_app
