#pragma once

namespace testing_support {

// True when the tests run under CI (CI=true). There, a test that needs a service of the test
// session (the display, the session bus, the keyring, the audio server) fails when the service is
// missing instead of skipping.
bool underCi();

} // namespace testing_support
