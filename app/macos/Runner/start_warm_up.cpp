/*
 * Each warm-up starts on its own std::jthread, which is returned so the caller chooses when to
 * join.
 */
#include "start_warm_up.h"

#include <QDBusConnection>

#include <fontconfig/fontconfig.h>

std::jthread readFontConfigurationMeanwhile() {
  return std::jthread([] { FcInit(); });
}

std::jthread connectSessionBusMeanwhile() {
  return std::jthread([] { QDBusConnection::sessionBus(); });
}
