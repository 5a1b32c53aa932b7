#pragma once

#include <stdexcept>
#include <string>

namespace zorpa_utils {

// A call made in a state that does not allow it (e.g. a store created before the platform
// service it needs was installed).
class StateError : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// A failed store or file operation; what() says which operation on which key or path.
class StoreError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace zorpa_utils
