/*
 * Builds the error text for a type the decoder has no factory for, naming the type and where to
 * register one.
 */
#include "lorvo_server/custom_json_decoder.h"

namespace lorvo_server {

std::string CustomJsonDecoder::missingFactoryMessage(std::string_view typeName) {
  const std::string type(typeName);
  return "Could not find factory for type " + type + ". Is '" + type + ": " + type +
         ".fromJsonFactory' included in the CustomJsonDecoder instance creation in bootstrapper?";
}

} // namespace lorvo_server
