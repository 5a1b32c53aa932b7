/*
 * Under CI only when the CI environment variable is exactly "true".
 */
#include "testing/test_session.h"

#include <cstdlib>
#include <cstring>

namespace testing_support {

bool underCi() {
  const char *ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

} // namespace testing_support
