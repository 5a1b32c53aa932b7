#pragma once

#include "lorvo_server/http_types.h"

#include <QByteArray>

namespace lorvo_server {

// The standard reason phrase of an HTTP status code (RFC 9110 and the registered extensions),
// or an empty text for a code without one.
QByteArray standardReasonPhrase(int statusCode);

// The reply's own reason phrase when it has one, else the standard phrase of its status.
// HTTP/2 and HTTP/3 carry no reason phrase, and HTTP/1.1 servers may send an empty one.
QByteArray reasonPhraseOrStandard(const RawHttpResponse &response);

} // namespace lorvo_server
