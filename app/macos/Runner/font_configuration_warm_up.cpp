/*
 * Starts fontconfig's initialisation on a background thread when at least three CPUs are usable,
 * otherwise returns an empty, non-joinable thread; a failed affinity query counts as one CPU.
 */
#include "font_configuration_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <sched.h>

namespace {

int cpusOfThisProcess() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

} // namespace

std::jthread readFontConfigurationMeanwhile() {
  if (cpusOfThisProcess() < 3) {
    return {};
  }
  return std::jthread([] { FcInit(); });
}
