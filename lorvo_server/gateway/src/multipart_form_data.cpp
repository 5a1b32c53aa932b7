/*
 * Builds multipart/form-data bodies and checks media types. isMediaType walks the text with one
 * cursor through readToken, skipBlanks and readQuotedString, each advancing `at` and reporting a
 * match. MultipartFormData appends each part's delimiter, headers and content to parts_ as it is
 * added; body() only appends the closing delimiter, so parts keep their call order.
 */
#include "lorvo_server_gateway/multipart_form_data.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace lorvo_server {

namespace {

// Letters, digits and fifteen symbols; '/', ';', '=', '"', blanks and bytes from 0x80 are not
// token characters.
bool isTokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Reads a token at `at`; false when there is none.
bool readToken(std::string_view text, std::size_t &at) {
  const std::size_t start = at;
  while (at < text.size() && isTokenCharacter(text[at])) {
    ++at;
  }
  return at > start;
}

void skipBlanks(std::string_view text, std::size_t &at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
    ++at;
  }
}

// Leaves `at` after the closing quote. A backslash takes the next byte whatever it is; tabs and
// bytes from 0x80 pass, while other control bytes, DEL or text ending before the closing quote
// give false.
bool readQuotedString(std::string_view text, std::size_t &at) {
  if (at >= text.size() || text[at] != '"') {
    return false;
  }
  for (++at; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') {
      ++at;
      return true;
    }
    if (c == '\\') {
      ++at;
      if (at >= text.size()) {
        return false;
      }
      continue;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7f) {
      return false;
    }
  }
  return false;
}

void requireHeaderSafe(const std::string &text, const char *what) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '"' || c == '\\') {
      throw std::invalid_argument(std::string(what) + " cannot be written into a part header");
    }
  }
}

bool isAscii(const std::string &text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

QByteArray randomBoundary() {
  QByteArray random(24, Qt::Uninitialized);
  // 24 random bytes, filled as six 32-bit words, give 48 hex digits, so every boundary has 63
  // characters.
  QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()),
                                        random.size() / sizeof(quint32));
  return "lorvo-boundary-" + random.toHex();
}

} // namespace

bool isMediaType(std::string_view text) {
  std::size_t at = 0;
  if (!readToken(text, at) || at >= text.size() || text[at] != '/') {
    return false;
  }
  ++at;
  if (!readToken(text, at)) {
    return false;
  }
  // Each round reads one "; name=value" parameter, with blanks allowed around ";" but not around
  // "="; for "text/plain; charset=utf-8" one round reads "charset" and "utf-8", and the next finds
  // the end. A trailing ";" fails, since no name follows.
  while (true) {
    skipBlanks(text, at);
    if (at == text.size()) {
      return true;
    }
    if (text[at] != ';') {
      return false;
    }
    ++at;
    skipBlanks(text, at);
    if (!readToken(text, at) || at >= text.size() || text[at] != '=') {
      return false;
    }
    ++at;
    if (!readToken(text, at) && !readQuotedString(text, at)) {
      return false;
    }
  }
}

MultipartFormData::MultipartFormData() : MultipartFormData(randomBoundary()) {}

MultipartFormData::MultipartFormData(QByteArray boundary) : boundary_(std::move(boundary)) {}

void MultipartFormData::beginPart(const std::string &name) {
  requireHeaderSafe(name, "A field name");
  parts_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" +
            QByteArray::fromStdString(name) + "\"";
}

void MultipartFormData::addField(const std::string &name, const std::string &value) {
  beginPart(name);
  if (!isAscii(value)) {
    parts_ += "\r\nContent-Type: text/plain; charset=utf-8";
  }
  parts_ += "\r\n\r\n" + QByteArray::fromStdString(value) + "\r\n";
}

void MultipartFormData::addFile(const std::string &name, const std::string &fileName,
                                const std::string &contentType, const QByteArray &data) {
  // Both checks, and beginPart's name check, run before anything is appended, so a throw leaves
  // the body as it was.
  if (!isMediaType(contentType)) {
    throw std::invalid_argument("Not a media type: " + contentType);
  }
  requireHeaderSafe(fileName, "A file name");
  beginPart(name);
  parts_ += "; filename=\"" + QByteArray::fromStdString(fileName) +
            "\"\r\nContent-Type: " + QByteArray::fromStdString(contentType) + "\r\n\r\n" + data +
            "\r\n";
}

QByteArray MultipartFormData::contentType() const {
  return "multipart/form-data; boundary=" + boundary_;
}

QByteArray MultipartFormData::body() const {
  // parts_ is left unchanged, so parts added after this call still come before the closing
  // delimiter of a later call.
  return parts_ + "--" + boundary_ + "--\r\n";
}

} // namespace lorvo_server
