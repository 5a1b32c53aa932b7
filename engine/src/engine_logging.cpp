/*
 * Defines the lcEngine logging category that the engine's qCWarning calls write to.
 */
#include "engine/engine_logging.h"

namespace engine {

Q_LOGGING_CATEGORY(lcEngine, "lorvo.engine")

} // namespace engine
