#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace hid_test {

// Reads a descriptor test file: hexadecimal bytes separated by blanks, '#' starts a comment.
inline std::vector<std::uint8_t> readHexFile(const std::string &name) {
  std::ifstream file(std::string(HID_TEST_DATA_DIR) + "/" + name);
  if (!file) {
    throw std::runtime_error("cannot read test data " + name);
  }
  std::vector<std::uint8_t> bytes;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    while (words >> word) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
  }
  return bytes;
}

} // namespace hid_test
