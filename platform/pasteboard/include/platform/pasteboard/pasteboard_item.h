#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using PasteboardBytes = std::vector<std::uint8_t>;

// One item of a pasteboard: its representations, each a type (a MIME type on Linux) and, unless
// its owner only promised it, the bytes. Types keep the order in which they were added.
class PasteboardItem {
public:
  struct Representation {
    std::string type;
    std::optional<PasteboardBytes> data; // nullopt: promised, not available now
    bool operator==(const Representation &) const = default;
  };

  std::vector<std::string> types() const;
  // nullopt when the item lacks the type or only promised its data.
  std::optional<PasteboardBytes> dataForType(const std::string &type) const;

  // Adds the type or replaces its data in place. False (and nothing set) for an empty type.
  bool setData(const std::string &type, PasteboardBytes data);
  // The UTF-8 bytes of `text` as the data of `type`.
  bool setString(const std::string &type, const std::string &text);
  // Lists the type without data, as a program does that provides it only on request.
  bool setPromised(const std::string &type);

  const std::vector<Representation> &representations() const { return representations_; }
  bool operator==(const PasteboardItem &) const = default;

private:
  std::vector<Representation> representations_;
};

} // namespace platform
