#pragma once

#include <QByteArray>

#include <string>
#include <string_view>

namespace lorvo_server {

// True for a media type such as "audio/aac" or "text/plain; charset=utf-8": a type and a subtype
// made of token characters, then parameters of the form name=token or name="quoted text".
bool isMediaType(std::string_view text);

// A multipart/form-data body, its parts in the order they were added.
class MultipartFormData {
public:
  // A body with a random boundary.
  MultipartFormData();
  explicit MultipartFormData(QByteArray boundary);

  // A text field. A value that is not plain ASCII gets "Content-Type: text/plain; charset=utf-8".
  void addField(const std::string &name, const std::string &value);
  // A file part. Throws std::invalid_argument when `contentType` is not a media type, or when
  // `name` or `fileName` holds a character that cannot stand in a quoted header value (a
  // control character, a double quote or a backslash).
  void addFile(const std::string &name, const std::string &fileName, const std::string &contentType,
               const QByteArray &data);

  // "multipart/form-data; boundary=<boundary>", the request's content type.
  QByteArray contentType() const;
  // The body with its closing delimiter.
  QByteArray body() const;
  const QByteArray &boundary() const { return boundary_; }

private:
  void beginPart(const std::string &name);

  QByteArray boundary_;
  QByteArray parts_;
};

} // namespace lorvo_server
