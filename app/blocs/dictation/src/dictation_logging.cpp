#include "dictation_logging.h"

namespace lorvo_app {

// Defines lcDictation, the category that every printed dictation line goes through.
Q_LOGGING_CATEGORY(lcDictation, "lorvo.dictation")

} // namespace lorvo_app
