#pragma once

#include <QLoggingCategory>

namespace engine {

// The engine's lines: channels, the message bus and streams ("lorvo.engine").
Q_DECLARE_LOGGING_CATEGORY(lcEngine)

} // namespace engine
