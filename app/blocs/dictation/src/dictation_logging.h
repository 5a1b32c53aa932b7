#pragma once

#include <QLoggingCategory>

namespace lorvo_app {

// The dictation's lines ("lorvo.dictation"): what it printed before it had a category, unchanged.
Q_DECLARE_LOGGING_CATEGORY(lcDictation)

} // namespace lorvo_app
