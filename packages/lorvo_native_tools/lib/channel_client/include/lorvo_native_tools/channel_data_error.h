#pragma once

#include <stdexcept>

namespace lorvo_native_tools {

// Data from a native-tools channel that does not have the form its record needs: a missing or
// ill-typed key, a value out of range. The message names the record and the key.
class ChannelDataError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace lorvo_native_tools
