#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the secure store talks to its keyring helper (`lorvo_secure_store`, beside the executable).
//
// The helper takes no arguments. Standard input carries requests, standard output one reply per
// request, in the order of the requests. A message is a kind, an id and the fields that kind
// has; the kind, the id and each field are sent as a 4-byte big-endian length and that many
// bytes, so fields may hold newlines, NUL bytes or any UTF-8. A reply carries the id of its
// request, so that a reply sent before its request was read answers nothing. Requests:
//   read   <id> <service> <key>           replies value <id> <value>, or absent <id>
//   write  <id> <service> <key> <value>   replies done <id>
//   remove <id> <service> <key>           replies done <id> (an absent key too)
// Any request may instead reply failed <id> <message>: the keyring's reason, for the user.
// The helper ends when its input ends. A malformed request ends it with a line on standard error
// and a non-zero status; a field longer than kLongestField is malformed.
namespace platform::secure_store_protocol {

inline constexpr const char *kExecutableName = "lorvo_secure_store";
inline constexpr std::uint32_t kLongestField = 1u << 20;

inline constexpr std::string_view kRead = "read";
inline constexpr std::string_view kWrite = "write";
inline constexpr std::string_view kRemove = "remove";

inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kAbsent = "absent";
inline constexpr std::string_view kDone = "done";
inline constexpr std::string_view kFailed = "failed";

// The number of fields after the kind of a request, or of a reply, the id among them; nullopt for
// an unknown kind.
std::optional<std::size_t> requestFields(std::string_view kind);
std::optional<std::size_t> replyFields(std::string_view kind);

// `parts` (the kind first) as one message.
std::string encodeMessage(const std::vector<std::string_view> &parts);

// Splits received bytes into messages of the kinds that `fieldsOf` knows.
class MessageReader {
public:
  using FieldsOf = std::optional<std::size_t> (*)(std::string_view kind);
  explicit MessageReader(FieldsOf fieldsOf) : fieldsOf_(fieldsOf) {}

  void append(std::string_view bytes) { buffer_.append(bytes); }
  // The next complete message (the kind first), or nullopt when more bytes are needed or the
  // bytes are malformed (then malformed() is true and stays so).
  std::optional<std::vector<std::string>> next();
  bool malformed() const { return malformed_; }
  // Whether bytes of an incomplete message are held.
  bool holdsPart() const { return !buffer_.empty(); }
  void clear();

private:
  FieldsOf fieldsOf_;
  std::string buffer_;
  bool malformed_ = false;
};

} // namespace platform::secure_store_protocol
