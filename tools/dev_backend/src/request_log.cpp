/*
 * Looks up header fields and splits multipart bodies so that a logged request can be examined part
 * by part. findHeader and LoggedRequest::part both return the first match in list order: header
 * names match without regard to case, part names must match exactly. parseMultipart takes the
 * boundary from the Content-Type parameters. It then walks the body from one delimiter to the
 * next, reading each part's header lines, its name and filename from Content-Disposition, and its
 * data. Any break in that structure yields nullopt for the whole body, never a partial list.
 */
#include "dev_backend/request_log.h"

#include <QList>

namespace dev_backend {

namespace {

// The value of `parameter` in a header value such as `form-data; name="file"; filename="a"`.
std::optional<QByteArray> headerParameter(const QByteArray &value, const QByteArray &parameter) {
  const QList<QByteArray> pieces = value.split(';');
  // Piece 0 is the main value, such as `form-data`, so only the pieces after it are parameters.
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    const QByteArray piece = pieces[i].trimmed();
    const qsizetype equals = piece.indexOf('=');
    // Only the parameter's name is lowercased before comparing, so callers must pass `parameter`
    // in lowercase, as both callers here do.
    if (equals < 0 || piece.left(equals).trimmed().toLower() != parameter) {
      continue;
    }
    QByteArray text = piece.mid(equals + 1).trimmed();
    // One pair of surrounding quotes is removed, with no unescaping: `filename="a"` gives `a`,
    // while `filename=a` is returned as it stands.
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) {
      text = text.mid(1, text.size() - 2);
    }
    return text;
  }
  return std::nullopt;
}

} // namespace

std::optional<QByteArray> findHeader(const HeaderList &headers, const QByteArray &name) {
  for (const auto &[fieldName, value] : headers) {
    if (fieldName.compare(name, Qt::CaseInsensitive) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

// The pointer points into `parts` and stays valid only while that vector is not changed.
const MultipartPart *LoggedRequest::part(const QByteArray &name) const {
  for (const auto &candidate : parts) {
    if (candidate.name == name) {
      return &candidate;
    }
  }
  return nullptr;
}

std::optional<std::vector<MultipartPart>> parseMultipart(const QByteArray &contentType,
                                                         const QByteArray &body) {
  if (!contentType.trimmed().toLower().startsWith("multipart/")) {
    return std::nullopt;
  }
  const auto boundary = headerParameter(contentType, "boundary");
  if (!boundary || boundary->isEmpty()) {
    return std::nullopt;
  }
  // Any preamble before the first delimiter is skipped by the indexOf below.
  const QByteArray delimiter = "--" + *boundary;
  qsizetype position = body.indexOf(delimiter);
  if (position < 0) {
    return std::nullopt;
  }
  std::vector<MultipartPart> parts;
  while (true) {
    position += delimiter.size();
    // `--` right after a delimiter closes the body, so a body whose first delimiter is the closing
    // one gives an empty list.
    if (body.mid(position, 2) == "--") {
      return parts;
    }
    if (body.mid(position, 2) != "\r\n") {
      return std::nullopt;
    }
    position += 2;
    const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
    // The CRLF before the next delimiter belongs to the delimiter, not to the data, so it is
    // searched together with it and left out of `part.data`.
    const qsizetype next = body.indexOf("\r\n" + delimiter, position);
    // A blank line that comes only after the next delimiter means this part has no header end of
    // its own, so the body is malformed.
    if (headersEnd < 0 || next < 0 || headersEnd > next) {
      return std::nullopt;
    }
    MultipartPart part;
    // Lines are split on `\n` and trimmed, which also removes each `\r`. Lines with no colon, or
    // with the colon first, are skipped.
    for (const QByteArray &line : body.mid(position, headersEnd - position).split('\n')) {
      const QByteArray trimmed = line.trimmed();
      const qsizetype colon = trimmed.indexOf(':');
      if (colon <= 0) {
        continue;
      }
      part.headers.emplace_back(trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed());
    }
    if (const auto disposition = findHeader(part.headers, "content-disposition")) {
      part.name = headerParameter(*disposition, "name").value_or(QByteArray());
      part.fileName = headerParameter(*disposition, "filename");
    }
    part.contentType = findHeader(part.headers, "content-type");
    // The data runs from just past the blank line up to the CRLF before the next delimiter. For
    // `...\r\n\r\nAUDIO\r\n--b` it is `AUDIO`.
    part.data = body.mid(headersEnd + 4, next - (headersEnd + 4));
    parts.push_back(std::move(part));
    // This points at the next `--` delimiter, so the `+= delimiter.size()` at the top of the loop
    // steps over it.
    position = next + 2;
  }
}

} // namespace dev_backend
