/*
 * Turns messages into bytes and back: each part is a 4-byte big-endian length and its bytes, and
 * the kind's field count, from requestFields or replyFields, fixes how many parts make one
 * message. MessageReader buffers appended bytes, and next consumes them only once a whole message
 * is there, so a partial one waits for the next append; an overlong length or an unknown kind
 * marks the reader malformed until clear.
 */
#include "secure_store_protocol.h"

namespace platform::secure_store_protocol {
namespace {

constexpr std::size_t kLengthBytes = 4;

std::uint32_t lengthAt(const std::string &buffer, std::size_t at) {
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    // Big-endian: the bytes 00 00 01 02 give 258.
    length = (length << 8) | static_cast<unsigned char>(buffer[at + i]);
  }
  return length;
}

} // namespace

std::optional<std::size_t> requestFields(std::string_view kind) {
  if (kind == kRead || kind == kRemove) {
    return 3;
  }
  if (kind == kWrite) {
    return 4;
  }
  return std::nullopt;
}

std::optional<std::size_t> replyFields(std::string_view kind) {
  if (kind == kValue || kind == kFailed) {
    return 2;
  }
  if (kind == kAbsent || kind == kDone) {
    return 1;
  }
  return std::nullopt;
}

std::string encodeMessage(const std::vector<std::string_view> &parts) {
  std::string message;
  for (const std::string_view part : parts) {
    const auto length = static_cast<std::uint32_t>(part.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
      message.push_back(static_cast<char>((length >> shift) & 0xff));
    }
    message.append(part);
  }
  return message;
}

std::optional<std::vector<std::string>> MessageReader::next() {
  if (malformed_) {
    return std::nullopt;
  }
  std::vector<std::string> parts;
  std::size_t at = 0;
  std::optional<std::size_t> wanted; // parts of the message, once its kind is known
  while (!wanted || parts.size() < *wanted) {
    // The checks below never move `at` past the buffer's end, so these unsigned differences cannot
    // wrap.
    if (buffer_.size() - at < kLengthBytes) {
      return std::nullopt;
    }
    const std::uint32_t length = lengthAt(buffer_, at);
    // Checked before waiting for the field's bytes, so a prefix of FF FF FF FF fails at once
    // instead of waiting for 4 GiB.
    if (length > kLongestField) {
      malformed_ = true;
      return std::nullopt;
    }
    if (buffer_.size() - at - kLengthBytes < length) {
      return std::nullopt;
    }
    parts.emplace_back(buffer_, at + kLengthBytes, length);
    at += kLengthBytes + length;
    if (!wanted) {
      const std::optional<std::size_t> fields = fieldsOf_(parts.front());
      if (!fields) {
        malformed_ = true;
        return std::nullopt;
      }
      // The kind plus its fields: a read request has 1 + 3 = 4 parts.
      wanted = 1 + *fields;
    }
  }
  buffer_.erase(0, at);
  return parts;
}

void MessageReader::clear() {
  buffer_.clear();
  malformed_ = false;
}

} // namespace platform::secure_store_protocol
